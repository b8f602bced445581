// Font record and colour identifiers shared by both programs.
// Colours are 32-bit values $00BBGGRR (red in the low byte); negative values name the roles of
// a desktop palette; clNone and clDefault are special values.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "properties.h"

using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clNone = 0x1FFFFFFF, clDefault = 0x20000000, clInfoBk = 0xE1FFFF;

// Font style bits.
enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

class TFont : public TObject {
public:
  TFontStyles Style = 0;
  std::int32_t Size = 0;
  TColor Color = 0;
  std::uint8_t Charset = 0;
  std::string Name;

  bool HasStyle(TFontStyle s) const { return (Style & s) != 0; }
  void SetStyle(TFontStyle s, bool on) { Style = on ? (Style | s) : (Style & ~s); }
  // Copies Style, Size, Color, Charset and Name from another font; anything else raises
  // EAssignError "Cannot assign a <class> to a TFont".
  void Assign(const TObject& source);
  bool operator==(const TFont& o) const {
    return Style == o.Style && Size == o.Size && Color == o.Color && Charset == o.Charset && Name == o.Name;
  }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// The identifier of the first table entry with that value, else "$" and eight upper-case
// hexadecimal digits of the 32-bit pattern.
std::string ColorToText(TColor color);
// The value of the identifier (without regard to case), else the text as an integer (decimal,
// or hexadecimal after "$"/"0x"); EConvertError "'%s' is not a valid integer value" otherwise.
TColor TextToColor(std::string_view text);
bool ColorToIdentName(TColor color, std::string& ident);
bool IdentNameToColor(std::string_view ident, TColor& color);
// A colour as fixed RGB ($00BBGGRR) for writers: plain colours unchanged (the high byte
// cleared); clNone and clDefault give `fallback` (black where text is drawn, white for a
// background); role colours resolve to fixed values: text roles black, background roles white,
// the shading roles fixed greys, the highlight navy.
TColor ColorToRGB(TColor color, TColor fallback = clBlack);
