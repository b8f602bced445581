/*
 * Defines the value types behind the XLS export's formatting: the colour palette and its texts,
 * fonts, borders, fills, alignments, the cell formats built from them, field formats, their
 * collections and the export options. Copying goes through Assign, which takes only the type's own
 * class (a font also takes a TFont) and otherwise throws EAssignError via CannotAssign. Each type
 * publishes its properties through a static TClassInfo built on first use, with TObject or
 * TxlsFormat as parent. Formats are saved to and loaded from INI sections, where ordinals outside
 * their range fall back to defaults and colours travel as texts. AssignFromXF copies a registry XF
 * back into a cell format.
 */
#include "XlsFormats.h"

#include "XlsFormatRegistry.h"
#include "exceptions.h"
#include "format.h"
#include "inifile.h"
#include "text.h"

namespace {

// A colour's position in this table is its TxlsColor ordinal, and both XlsPalette and
// ColorToXlsColor index it that way. The second value of each entry is the one ColorToXlsColor
// compares against a TColor.
const TxlsPaletteEntry kPalette[XlsColorCount] = {
    {"clrBlack", 0x000000, 8},          {"clrBrown", 0x003399, 60},
    {"clrOliveGreen", 0x003333, 59},    {"clrDarkGreen", 0x003300, 58},
    {"clrDarkTeal", 0x663300, 56},      {"clrDarkBlue", 0x800000, 18},
    {"clrIndigo", 0x993333, 62},        {"clrGray80Percent", 0x333333, 63},
    {"clrDarkRed", 0x000080, 16},       {"clrOrange", 0x0066FF, 53},
    {"clrDarkYellow", 0x008080, 19},    {"clrGreen", 0x008000, 17},
    {"clrTeal", 0x808000, 21},          {"clrBlue", 0xFF0000, 12},
    {"clrBlueGray", 0x996666, 54},      {"clrGray50Percent", 0x808080, 23},
    {"clrRed", 0x0000FF, 10},           {"clrLightOrange", 0x0099FF, 52},
    {"clrLime", 0x00CC99, 50},          {"clrSeaGreen", 0x669933, 57},
    {"clrAqua", 0xCCCC33, 49},          {"clrLightBlue", 0xFF6633, 48},
    {"clrViolet", 0x800080, 20},        {"clrGray40Percent", 0x969696, 55},
    {"clrPink", 0xFF00FF, 14},          {"clrGold", 0x00CCFF, 51},
    {"clrYellow", 0x00FFFF, 13},        {"clrBrightGreen", 0x00FF00, 11},
    {"clrTurquoise", 0xFFFF00, 15},     {"clrSkyBlue", 0xFFCC00, 40},
    {"clrPlum", 0x663399, 61},          {"clrGray25Percent", 0xC0C0C0, 22},
    {"clrRose", 0xCC99FF, 45},          {"clrTan", 0x99CCFF, 47},
    {"clrLightYellow", 0x99FFFF, 43},   {"clrLihtGreen", 0xCCFFCC, 42},
    {"clrLightTurquoise", 0xFFFFCC, 41}, {"clrPaleBlue", 0xFFCC99, 44},
    {"clrLavender", 0xFF99CC, 46},      {"clrWhite", 0xFFFFFF, 9},
};

// Marked noreturn, so callers may dereference their cast pointer right after an if (!p)
// CannotAssign(...) without an else. The message names the source class first and the target class
// second.
[[noreturn]] void CannotAssign(const TObject& source, const TObject& target) {
  throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), target.ClassName()}));
}

// An ordinal read from an INI file: the key's default when it lies outside 0..count-1.
int ReadOrdinal(const TIniFile& ini, std::string_view section, std::string_view key, int def, int count) {
  int v = ini.ReadInteger(section, key, def);
  // A stored value outside the range is replaced by the default. For example, with count 4 a
  // stored 4 or -1 yields def, while 3 is kept.
  return (v >= 0 && v < count) ? v : def;
}

TxlsColor ReadColor(const TIniFile& ini, std::string_view section, std::string_view key, std::string_view def) {
  // The text is turned into a TColor and then into the first palette entry with that colour. A
  // colour that is not in the palette becomes clrBlack, as do the defaults if their names do not
  // match an entry.
  return StringToXlsColor(ini.ReadString(section, key, def));
}

// Property helpers.
template <class C, class G, class S>
TPropInfo IntProp(const char* name, TTypeKind kind, G get, S set) {
  // Fixes the value type to int, so every setter built here receives an int and casts it to the
  // field's enum or integer type.
  return MakeProp<C, int>(name, kind, get, set);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Palette and colour texts
// ---------------------------------------------------------------------------------------------

const TxlsPaletteEntry& XlsPalette(TxlsColor color) {
  int i = static_cast<int>(color);
  // An ordinal outside 0..XlsColorCount-1 falls back to entry 0 (clrBlack) instead of reading past
  // the table.
  return kPalette[(i >= 0 && i < XlsColorCount) ? i : 0];
}

// This is the form SaveToIni writes colours in, and LoadFromIni reads them back through
// StringToXlsColor.
std::string XlsColorToString(TxlsColor color) { return ColorToText(XlsScreenColor(color)); }

// A linear search that returns the first palette entry with an equal colour. No match gives
// clrBlack, so colours outside the palette are not kept.
TxlsColor ColorToXlsColor(TColor color) {
  for (int i = 0; i < XlsColorCount; ++i)
    if (kPalette[i].Color == color) return static_cast<TxlsColor>(i);
  return clrBlack;
}

TxlsColor StringToXlsColor(std::string_view text) { return ColorToXlsColor(TextToColor(text)); }

// ---------------------------------------------------------------------------------------------
// TxlsFont
// ---------------------------------------------------------------------------------------------

void TxlsFont::SetDefault() {
  // WorkbookIndex is reset here, but Assign and IsEqual leave it out, so it is not part of a
  // font's value.
  Size = 10;
  Style = 0;
  Color = clrBlack;
  Script = fscNone;
  Underline = fulNone;
  Charset = 1;
  Name = "adobe-helvetica";
  WorkbookIndex = 0;
}

void TxlsFont::SetStyle(TxlsFontStyle s, bool on) {
  // Only the bit of the given style changes and the other style bits stay as they are. This is why
  // LoadFromIni can set bold, italic and strike-out one at a time.
  Style = on ? static_cast<TxlsFontStyles>(Style | XlsStyleBit(s))
             : static_cast<TxlsFontStyles>(Style & ~XlsStyleBit(s));
}

void TxlsFont::Assign(const TObject& source) {
  // Copying from another xls font takes the seven value fields but not WorkbookIndex. Assigning a
  // font to itself returns at once.
  if (const auto* f = dynamic_cast<const TxlsFont*>(&source)) {
    if (f == this) return;
    Size = f->Size;
    Style = f->Style;
    Color = f->Color;
    Script = f->Script;
    Underline = f->Underline;
    Charset = f->Charset;
    Name = f->Name;
    return;
  }
  // A TFont is translated rather than copied: the style bits are rebuilt from zero, any underline
  // becomes single, and Script is reset. Colours are mapped through kMap, so a TFont colour
  // missing from that map (any custom RGB, for example) ends up clrBlack.
  if (const auto* f = dynamic_cast<const TFont*>(&source)) {
    static const struct { TColor from; TxlsColor to; } kMap[] = {
        {clMaroon, clrDarkRed}, {clRed, clrRed},       {clGreen, clrGreen},
        {clOlive, clrDarkYellow}, {clLime, clrBrightGreen}, {clYellow, clrYellow},
        {clNavy, clrDarkBlue},  {clPurple, clrViolet}, {clTeal, clrTeal},
        {clGray, clrGray50Percent}, {clSilver, clrGray25Percent}, {clBlue, clrBlue},
        {clFuchsia, clrPink},   {clAqua, clrTurquoise}, {clWhite, clrWhite},
    };
    Size = f->Size;
    Style = 0;
    SetStyle(xfsBold, f->HasStyle(fsBold));
    SetStyle(xfsItalic, f->HasStyle(fsItalic));
    SetStyle(xfsStrikeOut, f->HasStyle(fsStrikeOut));
    Underline = f->HasStyle(fsUnderline) ? fulSingle : fulNone;
    Color = clrBlack;
    // The loop has no break, so if two rows had the same source colour the last one would win.
    for (const auto& m : kMap)
      if (m.from == f->Color) Color = m.to;
    Script = fscNone;
    Charset = f->Charset;
    Name = f->Name;
    return;
  }
  CannotAssign(source, *this);
}

// Compares the seven value fields and ignores WorkbookIndex. The registry's font list relies on
// this equality when it looks for an existing font.
bool TxlsFont::IsEqual(const TxlsFont& o) const {
  return Size == o.Size && Style == o.Style && Color == o.Color && Script == o.Script &&
         Underline == o.Underline && Charset == o.Charset && Name == o.Name;
}

const TClassInfo& TxlsFont::StaticClassInfo() {
  // The lambda runs only on the first call, and the language makes that one-time static
  // initialisation thread-safe. Later calls return the same object.
  static const TClassInfo info = [] {
    TClassInfo ci("TxlsFont", &TObject::StaticClassInfo());
    using C = TxlsFont;
    ci.Add(IntProp<C>("Size", TTypeKind::tkInteger, [](const C& o) { return o.Size; },
                      [](C& o, int v) { o.Size = v; }));
    ci.Add(IntProp<C>("Style", TTypeKind::tkInteger, [](const C& o) { return int(o.Style); },
                      [](C& o, int v) { o.Style = static_cast<TxlsFontStyles>(v & 7); }));
    ci.Add(IntProp<C>("Color", TTypeKind::tkEnumeration, [](const C& o) { return int(o.Color); },
                      [](C& o, int v) { o.Color = static_cast<TxlsColor>(v); }));
    ci.Add(IntProp<C>("Script", TTypeKind::tkEnumeration, [](const C& o) { return int(o.Script); },
                      [](C& o, int v) { o.Script = static_cast<TxlsFontScript>(v); }));
    ci.Add(IntProp<C>("Underline", TTypeKind::tkEnumeration, [](const C& o) { return int(o.Underline); },
                      [](C& o, int v) { o.Underline = static_cast<TxlsFontUnderline>(v); }));
    // The value is narrowed to one byte, so 300 is stored as 44 (300 - 256).
    ci.Add(IntProp<C>("Charset", TTypeKind::tkInteger, [](const C& o) { return int(o.Charset); },
                      [](C& o, int v) { o.Charset = static_cast<std::uint8_t>(v); }));
    ci.Add(MakeProp<C, std::string>("Name", TTypeKind::tkString, [](const C& o) { return o.Name; },
                                    [](C& o, const std::string& v) { o.Name = v; }));
    return ci;
  }();
  return info;
}

// ---------------------------------------------------------------------------------------------
// TxlsBorder, TxlsBorders, TxlsFill, TxlsAlignment
// ---------------------------------------------------------------------------------------------

void TxlsBorder::Assign(const TObject& source) {
  const auto* b = dynamic_cast<const TxlsBorder*>(&source);
  // CannotAssign throws, so b is non-null from here on.
  if (!b) CannotAssign(source, *this);
  Style = b->Style;
  Color = b->Color;
}

const TClassInfo& TxlsBorder::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TxlsBorder", &TObject::StaticClassInfo());
    using C = TxlsBorder;
    ci.Add(IntProp<C>("Style", TTypeKind::tkEnumeration, [](const C& o) { return int(o.Style); },
                      [](C& o, int v) { o.Style = static_cast<TxlsBorderStyle>(v); }));
    ci.Add(IntProp<C>("Color", TTypeKind::tkEnumeration, [](const C& o) { return int(o.Color); },
                      [](C& o, int v) { o.Color = static_cast<TxlsColor>(v); }));
    return ci;
  }();
  return info;
}

void TxlsBorders::SetDefault() {
  // Resets all six sides, the two diagonals included.
  for (auto& b : b_) b.SetDefault();
}

void TxlsBorders::Assign(const TObject& source) {
  const auto* b = dynamic_cast<const TxlsBorders*>(&source);
  if (!b) CannotAssign(source, *this);
  // The six sides are copied one by one in TxlsBorderSide order, each through TxlsBorder::Assign,
  // which copies style and colour.
  for (int i = 0; i < 6; ++i) b_[i].Assign(b->b_[i]);
}

bool TxlsBorders::IsEqual(const TxlsBorders& o) const {
  for (int i = 0; i < 6; ++i)
    if (!b_[i].IsEqual(o.b_[i])) return false;
  return true;
}

// True when at least one of the six sides has a style other than bstNone; colours are not looked
// at. IsDefault uses this, so a coloured border with no style still counts as default.
bool TxlsBorders::AnyStyle() const {
  for (const auto& b : b_)
    if (b.Style != bstNone) return true;
  return false;
}

const TClassInfo& TxlsBorders::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TxlsBorders", &TObject::StaticClassInfo());
    using C = TxlsBorders;
    // The names follow the TxlsBorderSide ordinals, since side i is cast straight from the loop
    // index.
    static const char* const kNames[6] = {"Left", "Right", "Top", "Bottom", "DiagDown", "DiagUp"};
    for (int i = 0; i < 6; ++i) {
      auto side = static_cast<TxlsBorderSide>(i);
      // One class property per side. The getter casts away const to give the property system a
      // mutable pointer, and the setter ignores a null value.
      ci.Add(MakeProp<C, TxlsBorder*>(
          kNames[i], TTypeKind::tkClass,
          [side](const C& o) { return const_cast<TxlsBorder*>(&o.Side(side)); },
          [side](C& o, TxlsBorder* v) { if (v) o.SetSide(side, *v); }));
    }
    return ci;
  }();
  return info;
}

void TxlsFill::Assign(const TObject& source) {
  // Copies background, pattern and foreground; any other type throws.
  const auto* f = dynamic_cast<const TxlsFill*>(&source);
  if (!f) CannotAssign(source, *this);
  Background = f->Background;
  Pattern = f->Pattern;
  Foreground = f->Foreground;
}

const TClassInfo& TxlsFill::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TxlsFill", &TObject::StaticClassInfo());
    using C = TxlsFill;
    ci.Add(IntProp<C>("Background", TTypeKind::tkEnumeration, [](const C& o) { return int(o.Background); },
                      [](C& o, int v) { o.Background = static_cast<TxlsColor>(v); }));
    ci.Add(IntProp<C>("Pattern", TTypeKind::tkEnumeration, [](const C& o) { return int(o.Pattern); },
                      [](C& o, int v) { o.Pattern = static_cast<TxlsPattern>(v); }));
    ci.Add(IntProp<C>("Foreground", TTypeKind::tkEnumeration, [](const C& o) { return int(o.Foreground); },
                      [](C& o, int v) { o.Foreground = static_cast<TxlsColor>(v); }));
    return ci;
  }();
  return info;
}

void TxlsAlignment::Assign(const TObject& source) {
  // Copies the horizontal and vertical alignment only.
  const auto* a = dynamic_cast<const TxlsAlignment*>(&source);
  if (!a) CannotAssign(source, *this);
  Horizontal = a->Horizontal;
  Vertical = a->Vertical;
}

const TClassInfo& TxlsAlignment::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TxlsAlignment", &TObject::StaticClassInfo());
    using C = TxlsAlignment;
    ci.Add(IntProp<C>("Horizontal", TTypeKind::tkEnumeration, [](const C& o) { return int(o.Horizontal); },
                      [](C& o, int v) { o.Horizontal = static_cast<TxlsHorizontalAlignment>(v); }));
    ci.Add(IntProp<C>("Vertical", TTypeKind::tkEnumeration, [](const C& o) { return int(o.Vertical); },
                      [](C& o, int v) { o.Vertical = static_cast<TxlsVerticalAlignment>(v); }));
    return ci;
  }();
  return info;
}

// ---------------------------------------------------------------------------------------------
// TxlsFormat
// ---------------------------------------------------------------------------------------------

void TxlsFormat::SetDefault() {
  // Resets every part, then the wrap flag.
  font_.SetDefault();
  borders_.SetDefault();
  fill_.SetDefault();
  alignment_.SetDefault();
  Wrap = false;
}

void TxlsFormat::Assign(const TObject& source) {
  const auto* f = dynamic_cast<const TxlsFormat*>(&source);
  if (!f) CannotAssign(source, *this);
  // The self-check comes after the type check, so assigning a format to itself is a no-op and
  // never throws.
  if (f == this) return;
  font_.Assign(f->font_);
  borders_.Assign(f->borders_);
  fill_.Assign(f->fill_);
  alignment_.Assign(f->alignment_);
  Wrap = f->Wrap;
}

std::string TxlsFormat::GetDisplayName() const {
  // When the format sits in a TxlsFormats collection whose owner's class, or any ancestor of it,
  // is named "TVortaXLS", the name comes from its position. For example, index 2 gives
  // "StripStyle_2". In every other case the class name is used.
  if (collection_ && dynamic_cast<const TxlsFormats*>(collection_) && collection_->GetOwner()) {
    for (const TClassInfo* c = &collection_->GetOwner()->ClassInfo(); c; c = c->Parent())
      if (c->ClassName() == "TVortaXLS") return "StripStyle_" + IntToStr(Index());
  }
  return ClassName();
}

// Takes the font only when the XF has one, and otherwise keeps the current font. Borders, fill and
// wrap are always copied. The XF's alignment and number format are not taken.
void TxlsFormat::AssignFromXF(const TxlsXFormat& xf) {
  if (xf.Font) font_.Assign(*xf.Font);
  borders_.Assign(xf.Borders);
  fill_.Assign(xf.Fill);
  Wrap = xf.Wrap;
}

bool TxlsFormat::IsDefault() const {
  // Every listed value must match: an arial 10-point plain black font with no script or underline
  // and charset 1, no border style on any side, a white fill with no pattern, general/bottom
  // alignment and no wrap.
  return font_.Size == 10 && font_.Style == 0 && font_.Color == clrBlack && font_.Script == fscNone &&
         font_.Underline == fulNone && font_.Charset == 1 && font_.Name == "arial" &&
         !borders_.AnyStyle() && fill_.Background == clrWhite && fill_.Pattern == ptNone &&
         fill_.Foreground == clrWhite && alignment_.Horizontal == halGeneral &&
         alignment_.Vertical == valBottom && !Wrap;
}

bool TxlsFormat::IsEqual(const TxlsFormat* other) const {
  // A null pointer is never equal. Otherwise the font, borders, fill, alignment and wrap flag must
  // all match.
  if (!other) return false;
  return font_.IsEqual(other->font_) && borders_.IsEqual(other->borders_) && fill_.IsEqual(other->fill_) &&
         alignment_.IsEqual(other->alignment_) && Wrap == other->Wrap;
}

// Writes only the top, bottom, left and right borders, not the diagonals, and leaves out Script,
// Charset and Wrap. Ordinals are written as integers and colours as palette texts.
void TxlsFormat::SaveToIni(TIniFile& ini, std::string_view section) const {
  ini.WriteString(section, "FontName", font_.Name);
  ini.WriteInteger(section, "FontSize", font_.Size);
  ini.WriteString(section, "FontColor", XlsColorToString(font_.Color));
  ini.WriteBool(section, "FontBold", font_.HasStyle(xfsBold));
  ini.WriteBool(section, "FontItalic", font_.HasStyle(xfsItalic));
  ini.WriteBool(section, "FontStrikeOut", font_.HasStyle(xfsStrikeOut));
  ini.WriteInteger(section, "FontUnderline", font_.Underline);
  ini.WriteInteger(section, "HorAlignment", alignment_.Horizontal);
  ini.WriteInteger(section, "VertAlignment", alignment_.Vertical);
  ini.WriteInteger(section, "BorderTop", borders_.Top().Style);
  ini.WriteString(section, "BorderTopColor", XlsColorToString(borders_.Top().Color));
  ini.WriteInteger(section, "BorderBottom", borders_.Bottom().Style);
  ini.WriteString(section, "BorderBottomColor", XlsColorToString(borders_.Bottom().Color));
  ini.WriteInteger(section, "BorderLeft", borders_.Left().Style);
  ini.WriteString(section, "BorderLeftColor", XlsColorToString(borders_.Left().Color));
  ini.WriteInteger(section, "BorderRight", borders_.Right().Style);
  ini.WriteString(section, "BorderRightColor", XlsColorToString(borders_.Right().Color));
  ini.WriteInteger(section, "FillPattern", fill_.Pattern);
  ini.WriteString(section, "FillBackground", XlsColorToString(fill_.Background));
  ini.WriteString(section, "FillForeground", XlsColorToString(fill_.Foreground));
}

void TxlsFormat::LoadFromIni(const TIniFile& ini, std::string_view section) {
  // A missing key takes the default given in each call. Script, Charset, Wrap and the diagonal
  // borders are left as they were. The font size is read without a range check.
  font_.Name = ini.ReadString(section, "FontName", "arial");
  font_.Size = ini.ReadInteger(section, "FontSize", 10);
  font_.Color = ReadColor(ini, section, "FontColor", "clBlack");
  font_.SetStyle(xfsBold, ini.ReadBool(section, "FontBold", false));
  font_.SetStyle(xfsItalic, ini.ReadBool(section, "FontItalic", false));
  font_.SetStyle(xfsStrikeOut, ini.ReadBool(section, "FontStrikeOut", false));
  // Out-of-range integers from the file fall back through ReadOrdinal to the defaults, so every
  // enum read below holds a valid ordinal.
  font_.Underline = static_cast<TxlsFontUnderline>(
      ReadOrdinal(ini, section, "FontUnderline", fulNone, XlsFontUnderlineCount));
  alignment_.Horizontal = static_cast<TxlsHorizontalAlignment>(
      ReadOrdinal(ini, section, "HorAlignment", halGeneral, XlsHorAlignCount));
  alignment_.Vertical = static_cast<TxlsVerticalAlignment>(
      ReadOrdinal(ini, section, "VertAlignment", valBottom, XlsVertAlignCount));
  borders_.Top().Style = static_cast<TxlsBorderStyle>(ReadOrdinal(ini, section, "BorderTop", bstNone, XlsBorderStyleCount));
  borders_.Top().Color = ReadColor(ini, section, "BorderTopColor", "clBlack");
  borders_.Bottom().Style = static_cast<TxlsBorderStyle>(ReadOrdinal(ini, section, "BorderBottom", bstNone, XlsBorderStyleCount));
  borders_.Bottom().Color = ReadColor(ini, section, "BorderBottomColor", "clBlack");
  borders_.Left().Style = static_cast<TxlsBorderStyle>(ReadOrdinal(ini, section, "BorderLeft", bstNone, XlsBorderStyleCount));
  borders_.Left().Color = ReadColor(ini, section, "BorderLeftColor", "clBlack");
  borders_.Right().Style = static_cast<TxlsBorderStyle>(ReadOrdinal(ini, section, "BorderRight", bstNone, XlsBorderStyleCount));
  borders_.Right().Color = ReadColor(ini, section, "BorderRightColor", "clBlack");
  fill_.Pattern = static_cast<TxlsPattern>(ReadOrdinal(ini, section, "FillPattern", ptNone, XlsPatternCount));
  fill_.Background = ReadColor(ini, section, "FillBackground", "clWhite");
  fill_.Foreground = ReadColor(ini, section, "FillForeground", "clBlack");
}

const TClassInfo& TxlsFormat::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TxlsFormat", &TObject::StaticClassInfo());
    using C = TxlsFormat;
    // The Font setter passes the pointer on to SetFont unchanged, while the other three object
    // setters ignore null.
    ci.Add(MakeProp<C, TxlsFont*>("Font", TTypeKind::tkClass,
                                  [](const C& o) { return const_cast<TxlsFont*>(&o.Font()); },
                                  [](C& o, TxlsFont* v) { o.SetFont(v); }));
    ci.Add(MakeProp<C, TxlsBorders*>("Borders", TTypeKind::tkClass,
                                     [](const C& o) { return const_cast<TxlsBorders*>(&o.Borders()); },
                                     [](C& o, TxlsBorders* v) { if (v) o.SetBorders(*v); }));
    ci.Add(MakeProp<C, TxlsFill*>("Fill", TTypeKind::tkClass,
                                  [](const C& o) { return const_cast<TxlsFill*>(&o.Fill()); },
                                  [](C& o, TxlsFill* v) { if (v) o.SetFill(*v); }));
    ci.Add(MakeProp<C, TxlsAlignment*>("Alignment", TTypeKind::tkClass,
                                       [](const C& o) { return const_cast<TxlsAlignment*>(&o.Alignment()); },
                                       [](C& o, TxlsAlignment* v) { if (v) o.SetAlignment(*v); }));
    // Wrap is a published property, even though the INI round trip does not store it.
    ci.Add(MakeProp<C, bool>("Wrap", TTypeKind::tkBool, [](const C& o) { return o.Wrap; },
                             [](C& o, bool v) { o.Wrap = v; }));
    return ci;
  }();
  return info;
}

// ---------------------------------------------------------------------------------------------
// TxlsFieldFormat
// ---------------------------------------------------------------------------------------------

void TxlsFieldFormat::SetDefault() {
  // Resets the inherited format first, then the field-specific values: no aggregate, width 0 and
  // no field name.
  TxlsFormat::SetDefault();
  Aggregate = aggNone;
  Width = 0;
  FieldName.clear();
}

void TxlsFieldFormat::Assign(const TObject& source) {
  // The field values are copied only when the source is a field format. A plain TxlsFormat source
  // still passes on to the base Assign, which updates only the format parts and keeps FieldName,
  // Aggregate and Width.
  if (const auto* f = dynamic_cast<const TxlsFieldFormat*>(&source)) {
    // Returning here also skips the base Assign, so self-assignment changes nothing.
    if (f == this) return;
    FieldName = f->FieldName;
    Aggregate = f->Aggregate;
    Width = f->Width;
  }
  TxlsFormat::Assign(source);
}

std::string TxlsFieldFormat::GetDisplayName() const {
  // An empty field name falls back to the base rule (strip style name or class name).
  return FieldName.empty() ? TxlsFormat::GetDisplayName() : FieldName;
}

void TxlsFieldFormat::SaveToIni(TIniFile& ini, std::string_view section) const {
  TxlsFormat::SaveToIni(ini, section);
  // Only Aggregate is added to the base keys; FieldName and Width are not stored.
  ini.WriteInteger(section, "Aggregate", Aggregate);
}

void TxlsFieldFormat::LoadFromIni(const TIniFile& ini, std::string_view section) {
  TxlsFormat::LoadFromIni(ini, section);
  // Aggregate is range-checked like the other ordinals, with aggNone as the fallback.
  Aggregate = static_cast<TxlsAggregate>(ReadOrdinal(ini, section, "Aggregate", aggNone, XlsAggregateCount));
}

const TClassInfo& TxlsFieldFormat::StaticClassInfo() {
  static const TClassInfo info = [] {
    // TxlsFormat is the parent, so the inherited format properties are found through the parent
    // chain and are not added again here.
    TClassInfo ci("TxlsFieldFormat", &TxlsFormat::StaticClassInfo());
    using C = TxlsFieldFormat;
    ci.Add(MakeProp<C, std::string>("FieldName", TTypeKind::tkString, [](const C& o) { return o.FieldName; },
                                    [](C& o, const std::string& v) { o.FieldName = v; }));
    ci.Add(IntProp<C>("Width", TTypeKind::tkInteger, [](const C& o) { return o.Width; },
                      [](C& o, int v) { o.Width = v; }));
    ci.Add(IntProp<C>("Aggregate", TTypeKind::tkEnumeration, [](const C& o) { return int(o.Aggregate); },
                      [](C& o, int v) { o.Aggregate = static_cast<TxlsAggregate>(v); }));
    return ci;
  }();
  return info;
}

// ---------------------------------------------------------------------------------------------
// Collections
// ---------------------------------------------------------------------------------------------

void TxlsFormats::Assign(const TObject& source) {
  const auto* f = dynamic_cast<const TxlsFormats*>(&source);
  if (!f) CannotAssign(source, *this);
  AssignItems(*f);
}

bool TxlsFormats::IsEqual(const TxlsFormats& a, const TxlsFormats& b) {
  // Order matters: the formats are compared pairwise by position, so the same formats in a
  // different order are unequal.
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i)
    if (!a[i].IsEqual(&b[i])) return false;
  return true;
}

const TClassInfo& TxlsFormats::StaticClassInfo() {
  static const TClassInfo info("TxlsFormats", &TObject::StaticClassInfo());
  return info;
}

void TxlsFieldFormats::Assign(const TObject& source) {
  const auto* f = dynamic_cast<const TxlsFieldFormats*>(&source);
  if (!f) CannotAssign(source, *this);
  AssignItems(*f);
}

// The search ignores letter case (SameText) and returns the first match, or -1 when no field
// format has that name.
int TxlsFieldFormats::IndexOf(std::string_view fieldName) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i).FieldName, fieldName)) return i;
  return -1;
}

const TClassInfo& TxlsFieldFormats::StaticClassInfo() {
  static const TClassInfo info("TxlsFieldFormats", &TObject::StaticClassInfo());
  return info;
}

// A caption format is the default format with the bold bit set.
void MakeCaptionFormat(TxlsFormat& format) {
  format.SetDefault();
  format.Font().SetStyle(xfsBold, true);
}

// ---------------------------------------------------------------------------------------------
// TXLSOptions
// ---------------------------------------------------------------------------------------------

TXLSOptions::TXLSOptions() { MakeCaptionFormat(captions_); }

void TXLSOptions::SetSheetTitle(std::string_view value) {
  // An empty title is stored as "Sheet1", so after any call the stored title is never empty. The
  // early return skips the work when the value is unchanged.
  if (value == sheetTitle_) return;
  sheetTitle_ = value.empty() ? std::string("Sheet1") : std::string(value);
}

void TXLSOptions::Assign(const TObject& source) {
  const auto* o = dynamic_cast<const TXLSOptions*>(&source);
  if (!o) CannotAssign(source, *this);
  if (o == this) return;
  PageHeader = o->PageHeader;
  PageFooter = o->PageFooter;
  // Goes through the setter, so the empty-title rule also holds for copies.
  SetSheetTitle(o->sheetTitle_);
  header_.Assign(o->header_);
  captions_.Assign(o->captions_);
  data_.Assign(o->data_);
  aggregate_.Assign(o->aggregate_);
  footer_.Assign(o->footer_);
}

const TClassInfo& TXLSOptions::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TXLSOptions", &TObject::StaticClassInfo());
    using C = TXLSOptions;
    ci.Add(MakeProp<C, std::string>("PageHeader", TTypeKind::tkString, [](const C& o) { return o.PageHeader; },
                                    [](C& o, const std::string& v) { o.PageHeader = v; }));
    ci.Add(MakeProp<C, std::string>("PageFooter", TTypeKind::tkString, [](const C& o) { return o.PageFooter; },
                                    [](C& o, const std::string& v) { o.PageFooter = v; }));
    ci.Add(MakeProp<C, std::string>("SheetTitle", TTypeKind::tkString, [](const C& o) { return o.SheetTitle(); },
                                    [](C& o, const std::string& v) { o.SetSheetTitle(v); }));
    using Getter = TxlsFormat& (C::*)();
    // The five format properties share one getter shape, so each is built from a member-function
    // pointer here and not written out by hand.
    static const struct { const char* name; Getter get; } kFormats[] = {
        {"HeaderFormat", &C::HeaderFormat},       {"CaptionsFormat", &C::CaptionsFormat},
        {"DataFormat", &C::DataFormat},           {"AggregateFormat", &C::AggregateFormat},
        {"FooterFormat", &C::FooterFormat},
    };
    for (const auto& f : kFormats) {
      Getter get = f.get;
      // The getter casts the const object to mutable so it can call the non-const accessor. The
      // setter copies the given format into the existing one with Assign, ignores null, and never
      // replaces the owned object.
      ci.Add(MakeProp<C, TxlsFormat*>(
          f.name, TTypeKind::tkClass, [get](const C& o) { return &(const_cast<C&>(o).*get)(); },
          [get](C& o, TxlsFormat* v) { if (v) (o.*get)().Assign(*v); }));
    }
    return ci;
  }();
  return info;
}
