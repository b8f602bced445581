/*
 * Names and converts colours and gives TFont its class info and Assign. One table maps colour
 * values to identifiers, and both lookups scan it front to back. A value shared by a role and its
 * aliases therefore prints as the first name, while every alias still reads back to its value.
 * ColorToText falls back to "$" plus eight hex digits, and TextToColor reads the names or any
 * 32-bit number that TryStrToInt64 accepts. ColorToRGB turns negative role colours into fixed RGB
 * values through the 14-entry role table.
 */
#include "VortaGraphics.h"

#include <cstdio>

#include "exceptions.h"
#include "format.h"
#include "text.h"

namespace {

struct ColorIdent {
  TColor value;
  const char* name;
};

// The identifier table: plain colours, clNone, clDefault, the current roles, three groups of
// roles, then the aliases. Lookups take the first match.
const ColorIdent kColorIdents[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clNone, "clNone"}, {clDefault, "clDefault"},
    {-11, "clBackground"}, {-13, "clHighlight"}, {-14, "clHighlightText"}, {-1, "clForeground"},
    {-2, "clButton"}, {-3, "clLight"}, {-4, "clMidlight"}, {-5, "clDark"}, {-6, "clMid"},
    {-7, "clText"}, {-8, "clBrightText"}, {-9, "clButtonText"}, {-10, "clBase"}, {-12, "clShadow"},
    {-33, "clNormalForeground"}, {-34, "clNormalButton"}, {-35, "clNormalLight"},
    {-36, "clNormalMidlight"}, {-37, "clNormalDark"}, {-38, "clNormalMid"}, {-39, "clNormalText"},
    {-40, "clNormalBrightText"}, {-41, "clNormalButtonText"}, {-42, "clNormalBase"},
    {-43, "clNormalBackground"}, {-44, "clNormalShadow"}, {-45, "clNormalHighlight"},
    {-46, "clNormalHighlightedText"},
    {-65, "clDisabledForeground"}, {-66, "clDisabledButton"}, {-67, "clDisabledLight"},
    {-68, "clDisabledMidlight"}, {-69, "clDisabledDark"}, {-70, "clDisabledMid"},
    {-71, "clDisabledText"}, {-72, "clDisabledBrightText"}, {-73, "clDisabledButtonText"},
    {-74, "clDisabledBase"}, {-75, "clDisabledBackground"}, {-76, "clDisabledShadow"},
    {-77, "clDisabledHighlight"}, {-78, "clDisabledHighlightedText"},
    {-97, "clActiveForeground"}, {-98, "clActiveButton"}, {-99, "clActiveLight"},
    {-100, "clActiveMidlight"}, {-101, "clActiveDark"}, {-102, "clActiveMid"},
    {-103, "clActiveText"}, {-104, "clActiveBrightText"}, {-105, "clActiveButtonText"},
    {-106, "clActiveBase"}, {-107, "clActiveBackground"}, {-108, "clActiveShadow"},
    {-109, "clActiveHighlight"}, {-110, "clActiveHighlightedText"},
    {-2, "clScrollBar"}, {-110, "clActiveCaption"}, {-78, "clInactiveCaption"}, {-6, "clMenu"},
    {-10, "clWindow"}, {-13, "clWindowFrame"}, {-9, "clMenuText"}, {-7, "clWindowText"},
    {-14, "clCaptionText"}, {-109, "clActiveBorder"}, {-77, "clInactiveBorder"},
    {-6, "clAppWorkSpace"}, {-2, "clBtnFace"}, {-5, "clBtnShadow"}, {-3, "clGrayText"},
    {-9, "clBtnText"}, {-78, "clInactiveCaptionText"}, {-99, "clBtnHighlight"},
    {-6, "cl3DDkShadow"}, {-4, "cl3DLight"}, {-7, "clInfoText"}, {clInfoBk, "clInfoBk"},
    {-14, "clHighlightedText"},
};

// Fixed colours of the 14 palette roles, in role order: Foreground, Button, Light, Midlight,
// Dark, Mid, Text, BrightText, ButtonText, Base, Background, Shadow, Highlight, HighlightedText.
const TColor kRoleColors[14] = {clBlack, clWhite,  0xFFFFFF, 0xE0E0E0, 0x808080, 0xA0A0A0, clBlack,
                                clWhite, clBlack,  clWhite,  clWhite,  0x404040, clNavy,   clWhite};

}  // namespace

const TClassInfo& TFont::StaticClassInfo() {
  // TFont registers only its name and parent class.
  static const TClassInfo info("TFont", &TObject::StaticClassInfo());
  return info;
}

void TFont::Assign(const TObject& source) {
  const auto* f = dynamic_cast<const TFont*>(&source);
  // Only a TFont source is accepted; anything else raises EAssignError.
  if (!f) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  Style = f->Style;
  Size = f->Size;
  Color = f->Color;
  Charset = f->Charset;
  Name = f->Name;
}

bool ColorToIdentName(TColor color, std::string& ident) {
  // The first match wins: -2 prints as "clButton", not as "clScrollBar" or "clBtnFace".
  for (const auto& e : kColorIdents)
    if (e.value == color) {
      ident = e.name;
      return true;
    }
  return false;
}

bool IdentNameToColor(std::string_view ident, TColor& color) {
  for (const auto& e : kColorIdents)
    if (SameText(ident, e.name)) {
      color = e.value;
      return true;
    }
  return false;
}

std::string ColorToText(TColor color) {
  std::string ident;
  if (ColorToIdentName(color, ident)) return ident;
  char buf[16];
  // An unnamed colour prints as "$" and the eight upper-case hex digits of its 32-bit value:
  // 0x123456 gives "$00123456".
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(static_cast<std::uint32_t>(color)));
  return buf;
}

TColor TextToColor(std::string_view text) {
  TColor c;
  if (IdentNameToColor(text, c)) return c;
  std::int64_t v;
  // The whole signed and unsigned 32-bit range is accepted; the cast through uint32 keeps the bit
  // pattern of values above INT32_MAX.
  if (TryStrToInt64(text, v) && v >= INT32_MIN && v <= static_cast<std::int64_t>(UINT32_MAX))
    return static_cast<TColor>(static_cast<std::uint32_t>(v));
  // Anything that is neither a name nor a 32-bit number raises EConvertError, which
  // LoadFontFromIni catches.
  throw EConvertError(Format("'%s' is not a valid integer value", {std::string(text)}));
}

TColor ColorToRGB(TColor color, TColor fallback) {
  // clNone and clDefault have no colour of their own and take the RGB part of the fallback.
  if (color == clNone || color == clDefault) return fallback & 0xFFFFFF;
  if (color < 0) {
    // Roles repeat every 32 values across the groups: -1, -33, -65 and -97 all give role 0,
    // Foreground, and -45 gives 44 % 32 = 12, Highlight (clNavy).
    int role = (-color - 1) % 32;
    if (role < 14) return kRoleColors[role];
    // Role numbers 14 to 31 have no table entry and give the fallback.
    return fallback & 0xFFFFFF;
  }
  // Plain colours keep only their low 24 bits.
  return color & 0xFFFFFF;
}
