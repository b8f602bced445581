// Numbers as decimal digits, number patterns and float text conversions.
//
// Formatting works from the decimal digits of a value's text and rounds half away from zero:
// FormatFloat("0.00", "1.005") gives "1.01"; a binary double is first turned into its shortest
// exact decimal text (0.285 -> "0.285" -> "0.29"). No digit of a 64-bit integer or of a numeric
// is lost.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "locale.h"

// A decimal number: value = (Negative ? -1 : 1) * 0.Digits * 10^Exponent, Digits without
// leading or trailing zeros (empty for zero).
struct TDecimal {
  enum TKind { dkFinite, dkNaN, dkPosInf, dkNegInf };
  TKind Kind = dkFinite;
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;

  bool IsZero() const { return Kind == dkFinite && Digits.empty(); }
  static TDecimal FromInt64(std::int64_t v);
  static TDecimal FromDouble(double v);  // shortest text that reads back as v
  double ToDouble() const;
  // Plain decimal text with "." and every digit, no grouping, no exponent ("-1234.5", "0.001",
  // "NaN", "Infinity", "-Infinity").
  std::string ToPlainText(char decimalSeparator = '.') const;
};

// Reads a number text: optional blanks, optional sign, digits with at most one decimalSeparator,
// optional exponent (E/e, sign, digits), optional trailing blanks; also "NaN", "Infinity",
// "-Infinity" (and "inf"/"-inf", any case). No grouping separators. False for anything else.
bool TryParseDecimal(std::string_view text, char decimalSeparator, TDecimal& value);

// Number patterns: up to three sections separated by ";" (positive; negative; zero), each with
// "0" (required digit), "#" (optional digit), "." (the decimal separator's place), "," (grouping
// with the thousands separator when it stands in the integer part), "E+"/"E-"/"e+"/"e-" followed
// by "0"s (exponent), text in '...' or "..." copied as written, any other character copied.
// An empty pattern gives the general form (FloatToStr of a double; every digit of a decimal).
// NaN, Infinity and -Infinity format as those words; a result that rounds to zero never shows a
// minus sign.
std::string FormatFloat(std::string_view pattern, const TDecimal& value,
                        const TFormatSettings& fs = FormatSettings());
std::string FormatFloat(std::string_view pattern, double value,
                        const TFormatSettings& fs = FormatSettings());
std::string FormatFloat(std::string_view pattern, std::int64_t value,
                        const TFormatSettings& fs = FormatSettings());
inline std::string FormatFloat(std::string_view pattern, int value, const TFormatSettings& fs = FormatSettings()) {
  return FormatFloat(pattern, static_cast<std::int64_t>(value), fs);
}
// The same, appended to out (no temporary text per value).
void AppendFormatFloat(std::string& out, std::string_view pattern, const TDecimal& value,
                       const TFormatSettings& fs = FormatSettings());
void AppendFormatFloat(std::string& out, std::string_view pattern, std::int64_t value,
                       const TFormatSettings& fs = FormatSettings());

// The common case of the two above, straight from a number text: a text "[-]digits[<sep>digits]"
// (sep the decimal separator; wholeOnly: an integer text of at most 18 digits) formatted through
// an empty pattern or one section of "0", "#", "," and "." appends what AppendFormatFloat appends
// for the text's value and gives true. Any other text or pattern (blanks, "+", exponents, NaN,
// sections, literal text, long numbers) appends nothing and gives false.
bool TryAppendFormatNumberText(std::string& out, std::string_view pattern, std::string_view text, bool wholeOnly,
                               const TFormatSettings& fs = FormatSettings());

// General form with 15 significant digits and the locale's decimal separator; scientific
// ("1.5E20", "1E-5") outside the plain range, as the run-time library prints it.
std::string FloatToStr(double value, const TFormatSettings& fs = FormatSettings());
// Text to double with the locale's decimal separator (no grouping), blanks around allowed.
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& fs = FormatSettings());
// EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view text, const TFormatSettings& fs = FormatSettings());
