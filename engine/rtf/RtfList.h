// The head of an RTF document: its first line's values, the font table and the colour table.
// The RTF writer inserts entries into already written tables, so every text here has an exact,
// predictable length.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VortaGraphics.h"

// Text for RTF: "\", "{" and "}" escaped; every line break (CR LF, CR or LF) as "\line ", TAB as
// "\tab "; other control characters as their control pictures (U+2400 + code, DEL U+2421) and
// every character beyond ASCII as "\uN?" (N the UTF-16 code unit as a signed 16-bit number,
// characters beyond the BMP as two units); an invalid UTF-8 byte counts as the Latin-1 character
// of its value. The result is plain ASCII.
std::string RTFText(std::string_view utf8);
// The same appended to out.
void AppendRTFText(std::string& out, std::string_view utf8);
// The most bytes RTF text makes of one byte ("\\u9216?" of a control character).
inline constexpr std::size_t kRTFTextMostPerByte = 7;
// The same written at out, which has room for kRTFTextMostPerByte bytes a byte of utf8; returns the
// end of what was written.
char* WriteRTFText(char* out, std::string_view utf8);
// A font name for the font table: RTFText, and ";" (which ends the name there) as "\'3b".
std::string RTFFontName(std::string_view utf8);

// Values of the document's first line.
class TRTFHeader {
public:
  TRTFHeader(int version, std::string charSet, int defaultFont, int defaultTab)
      : DefaultFont(defaultFont), Version(version), DefaultTab(defaultTab), CharSet(std::move(charSet)) {}

  int DefaultFont;
  int Version;
  int DefaultTab;
  std::string CharSet;

  // 19 + the decimal texts of Version, DefaultFont and DefaultTab + CharSet: the first line's
  // length without its closing CR LF and minus one.
  int HeaderTextLength() const;
};

// One font entry: "{\f<Index>\f<Family> <Name>;}".
class TRTFFontTableItem {
public:
  TRTFFontTableItem(int index, std::string family, std::string name)
      : Index(index), Family(std::move(family)), Name(std::move(name)) {}
  int Index;
  std::string Family;  // "nil" in this system
  std::string Name;    // UTF-8; written through RTFFontName
  std::string Text() const;
};

class TRTFFontTable {
public:
  void Add(std::unique_ptr<TRTFFontTableItem> item) { items_.push_back(std::move(item)); }
  int Count() const { return static_cast<int>(items_.size()); }
  TRTFFontTableItem& Items(int i) const;
  // Position of the first entry whose name equals name (ASCII case ignored), -1 if none.
  int IndexOfName(std::string_view name) const;
  // The greatest Index + 1; 0 for an empty table.
  int NextIndex() const;
  // 11 + the total length of the entries' texts.
  int TextLength() const;

private:
  std::vector<std::unique_ptr<TRTFFontTableItem>> items_;
};

// One colour entry: "\red<R>\green<G>\blue<B>;".
class TRTFColorTableItem {
public:
  TRTFColorTableItem(int red, int green, int blue) : Red(red), Green(green), Blue(blue) {}
  // Red from the lowest byte, green the second, blue the third; the top byte is ignored.
  explicit TRTFColorTableItem(TColor color)
      : Red(color & 0xFF), Green((color >> 8) & 0xFF), Blue((color >> 16) & 0xFF) {}
  int Red, Green, Blue;
  std::string Text() const;
  // Red + Green * 256 + Blue * 65536.
  TColor Color() const { return Red + Green * 256 + Blue * 65536; }
};

class TRTFColorTable {
public:
  void Add(std::unique_ptr<TRTFColorTableItem> item) { items_.push_back(std::move(item)); }
  int Count() const { return static_cast<int>(items_.size()); }
  TRTFColorTableItem& Items(int i) const;
  // Position of the first entry whose colour value equals color (all 32 bits), -1 if none.
  int IndexOfColor(TColor color) const;
  int LastIndex() const { return Count() - 1; }
  // 12 + the total length of the entries' texts.
  int TextLength() const;

private:
  std::vector<std::unique_ptr<TRTFColorTableItem>> items_;
};
