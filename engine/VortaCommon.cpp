/*
 * Stateless helpers shared by the exporters: INI round trips for characters and fonts, lenient
 * number reading, conversions between inches, millimetres and points (1/72 inch), page sizes,
 * numbered file names, case-blind replacement and inserting text into the middle of a stream. The
 * unit functions chain together. UnitsToDot goes through InchToDot or MMToDot and the shared
 * WholePoints rounding, while DotToUnits goes through DotToInch or DotToMM and then RoundToDigits.
 * LoadFontFromIni reads back exactly the keys SaveFontToIni writes, falling back to a defaults
 * font key by key. InsertStreamText is the single-insert case of InsertStreamTexts, which checks
 * every offset before it moves any byte.
 */
#include "VortaCommon.h"

#include <algorithm>
#include <iterator>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <system_error>

#include "exceptions.h"
#include "format.h"
#include "inifile.h"
#include "stringlist.h"
#include "streams.h"
#include "servernumber.h"
#include "text.h"

void ClearIniFile(TIniFile& ini) {
  TStringList sections;
  // The section names are copied into their own list first, so erasing a section never changes the
  // list being walked.
  ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) ini.EraseSection(sections[i]);
}

std::string CharToText(char ch) {
  const auto code = static_cast<unsigned char>(ch);
  // Space (32), control codes and bytes above 127 are written as numbers so they stay visible in
  // the text: a tab gives "#9" and a space gives "#32".
  if (code >= 33 && code <= 127) return std::string(1, ch);
  return "#" + std::to_string(code);
}

char TextToChar(std::string_view text) {
  if (text.empty()) return '\0';
  // A single character is taken as it is, even "#"; only texts of two or more characters are read
  // as "#n".
  if (text.size() == 1) return text[0];
  if (text[0] != '#') return '\0';
  std::int64_t n = 0;
  if (!TryStrToInt64(text.substr(1), n)) return '\0';
  // Only the low byte counts: "#300" gives 300 & 0xFF = 44, a comma, and "#-1" wraps the same way
  // to 255.
  return static_cast<char>(static_cast<unsigned char>(static_cast<std::uint64_t>(n) & 0xFF));
}

void SaveFontToIni(const TFont& font, TIniFile& ini, std::string_view section) {
  ini.WriteString(section, "FontName", font.Name);
  ini.WriteBool(section, "FontBold", font.HasStyle(fsBold));
  ini.WriteBool(section, "FontItalic", font.HasStyle(fsItalic));
  ini.WriteBool(section, "FontUnderline", font.HasStyle(fsUnderline));
  ini.WriteBool(section, "FontStrikeOut", font.HasStyle(fsStrikeOut));
  ini.WriteInteger(section, "FontSize", font.Size);
  ini.WriteString(section, "FontColor", ColorToText(font.Color));
  ini.WriteInteger(section, "FontCharset", font.Charset);
}

void LoadFontFromIni(TFont& font, const TFont& defaults, const TIniFile& ini, std::string_view section) {
  // Values are gathered in a scratch font and copied into font field by field only at the end.
  TFont f;
  f.Name = ini.ReadString(section, "FontName", defaults.Name);
  f.SetStyle(fsBold, ini.ReadBool(section, "FontBold", defaults.HasStyle(fsBold)));
  f.SetStyle(fsItalic, ini.ReadBool(section, "FontItalic", defaults.HasStyle(fsItalic)));
  f.SetStyle(fsUnderline, ini.ReadBool(section, "FontUnderline", defaults.HasStyle(fsUnderline)));
  f.SetStyle(fsStrikeOut, ini.ReadBool(section, "FontStrikeOut", defaults.HasStyle(fsStrikeOut)));
  f.Size = ini.ReadInteger(section, "FontSize", defaults.Size);
  // The colour starts at the default so that a failed conversion below leaves it there.
  f.Color = defaults.Color;
  const std::string colorText = ini.ReadString(section, "FontColor", ColorToText(defaults.Color));
  try {
    f.Color = TextToColor(colorText);
  } catch (const EConvertError&) {
    // A colour that is neither a name nor a number keeps the default, like every other key.
  }
  const int charset = ini.ReadInteger(section, "FontCharset", defaults.Charset);
  // Charset is a byte, so a stored 300 or -1 falls back to the default instead of being truncated.
  f.Charset = (charset >= 0 && charset <= 255) ? static_cast<std::uint8_t>(charset) : defaults.Charset;
  // Only these five fields are copied; any other state of font is left as it was.
  font.Name = f.Name;
  font.Style = f.Style;
  font.Size = f.Size;
  font.Color = f.Color;
  font.Charset = f.Charset;
}

double StrToDoubleDef(std::string_view s, double def) {
  // Only spaces and tabs may come first; an empty or all-blank string gives def.
  const std::size_t first = s.find_first_not_of(" \t");
  TServerNumber n;
  // Readings that are not finite give def.
  if (first == std::string_view::npos || !ReadServerNumber(s.substr(first), '.', n) || !n.Finite()) return def;
  double value = 0;
  const std::errc ec = ServerNumberToDouble(n, value);
  if (ec == std::errc::result_out_of_range) {
    // Too small a number is zero; too large a one has no value and gives the default.
    if (!n.Exponent.empty() && n.Exponent[0] == '-') return n.Negative() ? -0.0 : 0.0;
    return def;
  }
  return ec == std::errc() ? value : def;
}

namespace {

// The whole part toward zero, except that a value within representation error of a whole
// number is that number (12.7 mm is 36 points, not 35).
int WholePoints(long double r) {
  // NaN has no whole part and maps to 0.
  if (std::isnan(r)) return 0;
  const long double nearest = std::nearbyint(r);
  long double whole = std::trunc(r);
  // The tolerance is relative, 1e-9 of the number's size, with 1e-9 as its floor. For example 12.7
  // mm is 12.7 / 25.4 * 72 = 35.99999… points, which lies within tolerance of 36, so the result is
  // 36.
  if (std::fabs(r - nearest) <= 1e-9L * std::fmax(1.0L, std::fabs(nearest))) whole = nearest;
  // Infinities and values outside int range clamp to INT_MAX or INT_MIN instead of overflowing the
  // cast.
  if (whole >= static_cast<long double>(INT_MAX)) return INT_MAX;
  if (whole <= static_cast<long double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(whole);
}

}  // namespace

int InchToDot(double inches) { return WholePoints(static_cast<long double>(inches) * 72.0L); }

int MMToDot(double millimetres) {
  return WholePoints(static_cast<long double>(millimetres) / 25.4L * 72.0L);
}

// No rounding is done here; DotToUnits does it.
double DotToInch(double points) { return static_cast<double>(static_cast<long double>(points) / 72.0L); }

double DotToMM(double points) {
  return static_cast<double>(static_cast<long double>(points) / 72.0L * 25.4L);
}

double RoundToDigits(int n, double x) {
  // nearbyint rounds under the default mode: to nearest, ties to even. A negative n divides by an
  // exact power of ten so that ties stay ties (1250 to hundreds is 1200).
  const long double scale = std::pow(10.0L, static_cast<long double>(n < 0 ? -n : n));
  const long double v = static_cast<long double>(x);
  // For n=2 and x=3.14159, 314.159 rounds to 314, giving 3.14.
  if (n >= 0) return static_cast<double>(std::nearbyint(v * scale) / scale);
  return static_cast<double>(std::nearbyint(v / scale) * scale);
}

int UnitsToDot(TVortaUnits units, double value) {
  switch (units) {
    case unInch: return InchToDot(value);
    case unMillimeter: return MMToDot(value);
    case unDot: break;
  }
  // Points are truncated toward zero, so 12.9 gives 12. Because the value is truncated first,
  // WholePoints never snaps it upward, so 11.9999999999 gives 11. Values outside the enumeration
  // land here too.
  return WholePoints(std::trunc(static_cast<long double>(value)));
}

double DotToUnits(TVortaUnits units, double points) {
  switch (units) {
    case unInch: return RoundToDigits(2, DotToInch(points));
    case unMillimeter: return RoundToDigits(0, DotToMM(points));
    case unDot: break;
  }
  // Points pass through unrounded, and a value outside the enumeration is treated as points as
  // well.
  return points;
}

namespace {

struct PageSize {
  double width, height;
};

// Sizes are in inches, width first. pfUser has no size of its own and reports A4, as does any
// value outside the enumeration.
PageSize PageSizeOf(TVortaPageFormat format) {
  switch (format) {
    case pfLetter: return {8.5, 11};
    case pfLegal: return {8.5, 14};
    case pfA3: return {11.69, 16.54};
    case pfA4: return {8.27, 11.69};
    case pfA5: return {5.83, 8.27};
    case pfB5_JIS: return {7.17, 10.12};
    // US standard fanfold is wider than it is tall: 14.88 by 11.
    case pfUS_Std_Fanfold: return {14.88, 11};
    case pfFanfold: return {8.5, 12};
    case pfUser: return {8.27, 11.69};
  }
  return {8.27, 11.69};
}

}  // namespace

double PageFormatWidth(TVortaPageFormat format) { return PageSizeOf(format).width; }
double PageFormatHeight(TVortaPageFormat format) { return PageSizeOf(format).height; }

std::string NumberedFileName(std::string_view fileName, int number, int digits) {
  const std::size_t slash = fileName.rfind('/');
  const std::size_t dot = fileName.rfind('.');
  std::size_t extPos = fileName.size();
  // The extension starts at the last dot only when that dot follows the last slash, so
  // "dir.v2/report" gets the number at its end.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) extPos = dot;
  if (digits < 0) digits = 0;
  // The number is widened to long long so that negating INT_MIN does not overflow.
  const long long n = number;
  std::string num = std::to_string(n < 0 ? -n : n);
  // digits is only a minimum: ("a.txt", 1234, 2) gives "a1234.txt".
  if (num.size() < static_cast<std::size_t>(digits)) num.insert(0, digits - num.size(), '0');
  std::string result(fileName.substr(0, extPos));
  if (n < 0) result += '-';
  result += num;
  result += fileName.substr(extPos);
  return result;
}

TColor MakeRGB(int r, int g, int b) {
  // Each part keeps its low byte, so 256 gives 0 and -1 gives 255. For example (255, 128, 0) is
  // 255 + 32768 = 0x0080FF.
  auto part = [](int v) { return static_cast<TColor>(static_cast<unsigned>(v) & 0xFFu); };
  return part(r) + 256 * part(g) + 65536 * part(b);
}

std::string ReplaceTextAll(std::string_view text, std::string_view find, std::string_view replacement) {
  // Empty text gives an empty result, even when find is empty.
  if (text.empty()) return {};
  if (find.empty()) return std::string(text);
  // Matching is done on lowercased copies, but the pieces copied into the result come from the
  // original text, so text outside the matches keeps its case.
  const std::string lowText = LowerCase(text);
  const std::string lowFind = LowerCase(find);
  std::string result;
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = lowText.find(lowFind, pos);
    if (hit == std::string::npos) break;
    result.append(text.substr(pos, hit - pos));
    result.append(replacement);
    // The search resumes after the match, so matches never overlap: in "aaa", replacing "aa" with
    // "b" gives "ba".
    pos = hit + find.size();
  }
  result.append(text.substr(pos));
  return result;
}

char ListSeparator() { return ','; }

std::string PlainNumberText(std::string_view text, const TFormatSettings& fs) {
  std::string s(text);
  // With an empty thousands separator nothing is removed.
  if (!fs.ThousandSeparator.empty()) s = StringReplaceAll(s, fs.ThousandSeparator, "");
  if (fs.DecimalSeparator != '.') {
    for (char& c : s)
      if (c == fs.DecimalSeparator) c = '.';
  }
  return s;
}

bool IsPlainNumber(std::string_view s) {
  TServerNumber n;
  // A leading "+" is read but rejected, so only unsigned numbers and numbers with "-" pass.
  return ReadServerNumber(s, '.', n) && n.Finite() && n.Sign != '+';
}

void InsertStreamText(TStream& s, std::int64_t offset, std::string_view text) {
  InsertStreamTexts(s, {{offset, text}});
}

void InsertStreamTexts(TStream& s, std::initializer_list<TStreamInsert> inserts) {
  const std::int64_t size = s.Size();
  std::int64_t last = 0, total = 0;
  for (const TStreamInsert& insert : inserts) {
    // All offsets are checked before any byte moves. Offsets must not decrease, and an offset
    // equal to the size appends.
    if (insert.Offset < last || insert.Offset > size)
      throw Exception(Format("Cannot insert at offset %d of a document of %d bytes", {insert.Offset, size}));
    last = insert.Offset;
    total += static_cast<std::int64_t>(insert.Text.size());
  }
  // An empty list passes the checks and leaves both the stream and its position unchanged.
  if (inserts.size() == 0) return;
  // The bytes behind each offset move up by the texts up to it, from the document's end backwards:
  // no piece is overwritten before it has been read, and inserting near the start of a large document
  // holds one piece, not the rest of the document.
  const std::int64_t piece = std::max<std::int64_t>(1 << 20, total);
  std::string buffer;
  try {
    // The buffer needs no more than the bytes behind the first offset, capped at one piece.
    buffer.resize(static_cast<std::size_t>(std::min(size - inserts.begin()->Offset, piece)));
  } catch (const std::bad_alloc&) {
    throw Exception("VirtualAlloc failed! :-(");
  }
  // shift starts at the sum of all text lengths, because the bytes after the last offset move by
  // all of them.
  std::int64_t shift = total, end = size;
  for (auto insert = std::rbegin(inserts); insert != std::rend(inserts); ++insert) {
    for (std::int64_t start; end > insert->Offset; end = start) {
      // With a 3 MiB stream and one 10-byte insert at 0, the pieces [2 MiB, 3 MiB), then [1, 2),
      // then [0, 1) each move up 10 bytes, in that order.
      start = std::max(insert->Offset, end - piece);
      const auto n = static_cast<std::size_t>(end - start);
      s.Seek(start, TSeekOrigin::soBeginning);
      s.ReadBuffer(buffer.data(), n);
      s.Seek(start + shift, TSeekOrigin::soBeginning);
      s.WriteBuffer(buffer.data(), n);
    }
    // Once this offset's tail has moved, shift drops by this text's length; that spot is where the
    // text goes, and the bytes before it now move only by the remaining texts.
    shift -= static_cast<std::int64_t>(insert->Text.size());
    // When two texts share an offset, the later one is written first at the higher spot, so the
    // texts end up in the order given.
    s.Seek(insert->Offset + shift, TSeekOrigin::soBeginning);
    s.WriteBuffer(insert->Text.data(), insert->Text.size());
  }
  // The position is left at the new end, which is the old size plus all text lengths.
  s.Seek(size + total, TSeekOrigin::soBeginning);
}
