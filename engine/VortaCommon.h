// Conversions shared by the exporters, the export item model, the option pages and the console:
// INI helpers for characters and fonts, lenient number reading, page sizes and measures in
// inches, millimetres and points (1/72 inch), numbered file names.
// None of these functions holds state.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include "VortaGraphics.h"
#include "locale.h"

class TIniFile;

enum TVortaUnits { unInch, unMillimeter, unDot };

enum TVortaPageFormat {
  pfLetter,
  pfLegal,
  pfA3,
  pfA4,
  pfA5,
  pfB5_JIS,
  pfUS_Std_Fanfold,
  pfFanfold,
  pfUser
};

// Erases every section of the INI object.
void ClearIniFile(TIniFile& ini);

// The character itself for codes 33 to 127, else "#" and the decimal code ("#9", "#160").
std::string CharToText(char ch);
// Inverse of CharToText: "" -> 0; one character -> itself; "#n" -> the low 8 bits of n (0 when n
// is not a number); anything else -> 0.
char TextToChar(std::string_view text);

// Keys FontName, FontBold, FontItalic, FontUnderline, FontStrikeOut, FontSize, FontColor,
// FontCharset, in that order.
void SaveFontToIni(const TFont& font, TIniFile& ini, std::string_view section);
// Reads the keys written by SaveFontToIni; each missing (or unreadable) key takes the value of
// defaults.
void LoadFontFromIni(TFont& font, const TFont& defaults, const TIniFile& ini, std::string_view section);

// A plain decimal number with "." (blanks before it allowed, optional sign, digits, optional
// fraction, optional exponent); anything else, trailing blanks included, gives def.
double StrToDoubleDef(std::string_view s, double def);

// Points from inches / millimetres: the whole part, truncated toward zero. A result that is a
// whole number of points up to representation error (25.4 mm, 0.5 in) keeps that number.
int InchToDot(double inches);
int MMToDot(double millimetres);
double DotToInch(double points);
double DotToMM(double points);
// x rounded to n decimals, ties to the even digit.
double RoundToDigits(int n, double x);
int UnitsToDot(TVortaUnits units, double value);
// Inches rounded to 2 decimals, millimetres to a whole number, points unchanged.
double DotToUnits(TVortaUnits units, double points);

// Page size in inches; values outside the enumeration give A4.
double PageFormatWidth(TVortaPageFormat format);
double PageFormatHeight(TVortaPageFormat format);

// FileName with Number (at least Digits digits, zero-padded) inserted before the extension:
// ("report.html", 7, 3) -> "report007.html". A negative number keeps its sign first ("-007").
std::string NumberedFileName(std::string_view fileName, int number, int digits);

// R + 256*G + 65536*B, each part modulo 256.
TColor MakeRGB(int r, int g, int b);

// Every occurrence of find (ASCII case ignored), left to right without overlap, replaced.
std::string ReplaceTextAll(std::string_view text, std::string_view find, std::string_view replacement);

// The default separator of the CSV and clipboard exporters.
char ListSeparator();

// A number text of the data layer or of a display format in plain form: every thousands separator
// of fs removed and its decimal separator replaced by "." ("1.234,5" -> "1234.5" under a German
// locale). Other characters stay.
std::string PlainNumberText(std::string_view text, const TFormatSettings& fs = FormatSettings());
// True when text is a plain decimal number: optional "-", digits with at most one "." (and a digit
// on at least one side of it), optional exponent ("E" or "e", optional sign, digits).
bool IsPlainNumber(std::string_view text);

class TStream;
// Inserts text into the stream at byte offset: the bytes behind it move up by the text's length, a
// piece (1 MiB, or the text's length when longer) at a time from the end backwards; the position is
// then the new end of the stream. The exception "VirtualAlloc failed! :-(" when no piece can be had;
// an offset outside the stream is refused.
void InsertStreamText(TStream& stream, std::int64_t offset, std::string_view text);

// Several texts inserted the same way, each at its offset in the document as it stands, in one pass:
// the bytes behind them move once. The offsets go up; texts at one offset go in in the order given.
struct TStreamInsert {
  std::int64_t Offset;
  std::string_view Text;
};
void InsertStreamTexts(TStream& stream, std::initializer_list<TStreamInsert> inserts);
