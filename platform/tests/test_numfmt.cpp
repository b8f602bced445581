/*
 * Tests decimal number formatting and parsing. TDecimal holds a number as a digit string, an
 * exponent, a sign and a kind, and TryParseDecimal, FromInt64 and FromDouble build it.
 * FormatFloat, FloatToStr, TryStrToFloat and StrToFloat turn values to and from text under a
 * TFormatSettings. Table-driven cases pin rounding, grouping, pattern sections, scientific
 * notation, quoted text and the special values. Round trips then check that doubles survive text
 * conversion under both a dot and a comma decimal separator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "exceptions.h"
#include "numfmt.h"

namespace {

// The defaults: '.' as the decimal separator and ',' as the thousands separator.
TFormatSettings DotSettings() { return TFormatSettings(); }

TFormatSettings CommaSettings() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = ".";
  return fs;
}

// Always parses with '.', and a table entry that fails to parse is reported against its text.
TDecimal Dec(const char* text) {
  TDecimal d;
  EXPECT_TRUE(TryParseDecimal(text, '.', d)) << text;
  return d;
}

struct FormatCase {
  const char* pattern;
  const char* value;  // decimal text
  const char* expected;
};

// Decimal values: every digit of the text counts, rounding half away from zero.
const FormatCase kDecimalCases[] = {
    // rounding
    {"0.00", "1.005", "1.01"},
    {"0.00", "0.285", "0.29"},
    {"0.00", "9.995", "10.00"},
    {"0.00", "0.995", "1.00"},
    {"0.00", "0.0049", "0.00"},
    {"0.00", "0.005", "0.01"},
    {"0.00", "-0.005", "-0.01"},
    {"0", "0.5", "1"},
    {"0", "2.5", "3"},
    {"0", "-2.5", "-3"},
    {"0", "0.49999999999999999999", "0"},
    {"#,##0", "999.5", "1,000"},
    {"0.000", "123456789.123456789123", "123456789.123"},
    // no negative zero
    {"0.00", "-0.001", "0.00"},
    {"0", "-0.4", "0"},
    {"#,##0.00", "-0", "0.00"},
    // grouping, digits never lost
    {"#,##0.00", "1234567.891", "1,234,567.89"},
    {"#,###,##0.00", "12345678901234567.891", "12,345,678,901,234,567.89"},
    {"#,###,##0", "1234567", "1,234,567"},
    {"#,##0.00", "-1234.567", "-1,234.57"},
    {"#,##0", "123", "123"},
    {"#,##0", "1000", "1,000"},
    {"#,##0.00", "1e20", "100,000,000,000,000,000,000.00"},
    {"0.00", "1e-400", "0.00"},
    {"#,##0.00", "0.5", "0.50"},
    // required and optional digits
    {"000", "7", "007"},
    {"#.##", "0", ""},
    {"#.##", "0.5", ".5"},
    {"0.##", "5", "5"},
    {"0.##", "5.1", "5.1"},
    {"0.0#", "1.5", "1.5"},
    {"0.0#", "1", "1.0"},
    {"0.0#", "1.256", "1.26"},
    {".00", "12.5", "12.50"},
    {"#", "123456", "123456"},
    {"00.00", "1.5", "01.50"},
    // sections
    {"#,##0.00;(#,##0.00)", "-1234.5", "(1,234.50)"},
    {"#,##0.00;(#,##0.00)", "1234.5", "1,234.50"},
    {"#,##0.00;(#,##0.00);'zero'", "0", "zero"},
    {"#,##0.00;(#,##0.00);'zero'", "0.004", "zero"},
    {"#,##0.00;(#,##0.00);'zero'", "-0.004", "zero"},
    {"0.00;;'zero'", "-1.5", "-1.50"},
    {"0.00;;'zero'", "0", "zero"},
    {"0.00;-0.0", "-1.25", "-1.3"},
    {"0.0;(0.0)", "-0.04", "0.0"},
    // scientific
    {"0.00E+00", "12345", "1.23E+04"},
    {"0.00E+00", "-12345", "-1.23E+04"},
    {"0.00E+00", "0.00012345", "1.23E-04"},
    {"0.00E-00", "12345", "1.23E04"},
    {"0.00E-00", "0.00012345", "1.23E-04"},
    {"0.0E+0", "99999", "1.0E+5"},
    {"00.00E+00", "12345", "12.35E+03"},
    {"0.00e+00", "0", "0.00e+00"},
    {"0.###E+000", "1.5", "1.5E+000"},
    {"0.00E+00", "1e123", "1.00E+123"},
    // quoted and literal text
    {"'$'#,##0.00", "1234.5", "$1,234.50"},
    {"'$'0.00", "-5", "-$5.00"},
    {"\"Total: \"0", "42", "Total: 42"},
    {"0 'items;x'", "3", "3 items;x"},
    {"0 'E+00'", "3", "3 E+00"},
    {"(000) 000-0000", "5551234567", "(555) 123-4567"},
    {"0%", "5", "5%"},
    {"0.00 \"EUR\"", "2", "2.00 EUR"},
    {"0 'open", "3", "3 open"},
    // special values
    {"0.00", "NaN", "NaN"},
    {"#,##0", "Infinity", "Infinity"},
    {"#,##0;(#,##0)", "-Infinity", "-Infinity"},
    // empty pattern: every digit
    {"", "12345678901234567.891", "12345678901234567.891"},
    {"", "-0.000123", "-0.000123"},
};

// Values go through Dec, so every digit is exact: 1.005 really ends in 5 and rounds up to 1.01,
// and 0.49999999999999999999 stays below a half and gives 0.
TEST(FormatFloat, DecimalCases) {
  const TFormatSettings fs = DotSettings();
  // A value that rounds to zero loses its minus sign. # places with nothing to show print nothing,
  // so #.## formats 0 as an empty string. % is literal and does not scale, an unclosed quote runs
  // to the end of the pattern, the minus goes before leading literal text ("-$5.00"), and NaN and
  // the infinities ignore the pattern.
  for (const auto& c : kDecimalCases) {
    // A third section is chosen when the value rounds to zero under the first, so 0.004 and -0.004
    // give zero. An empty second section falls back to the first with a minus, and a second
    // section with its own minus gets no extra one. E+ always shows the exponent sign and E- only
    // a minus. 99999 under 0.0E+0 rounds to 10.0 and becomes 1.0E+5.
    EXPECT_EQ(FormatFloat(c.pattern, Dec(c.value), fs), c.expected) << c.pattern << " | " << c.value;
  }
}

// Patterns keep '.' and ',' as placeholders; only the separators written to the output follow the
// settings.
TEST(FormatFloat, CommaDecimalAndPointThousands) {
  const TFormatSettings fs = CommaSettings();
  const FormatCase cases[] = {
      {"#,##0.00", "1234567.891", "1.234.567,89"},
      {"#,##0.00;(#,##0.00)", "-1234.5", "(1.234,50)"},
      {"0.00E+00", "12345", "1,23E+04"},
      {"0.##", "0.5", "0,5"},
      {"", "-1234.5", "-1234,5"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.pattern, Dec(c.value), fs), c.expected) << c.pattern;
  EXPECT_EQ(FormatFloat("0.00", 1234.5, fs), "1234,50");
  EXPECT_EQ(FormatFloat("", 1234.5, fs), "1234,5");
}

TEST(FormatFloat, ThousandSeparatorMayBeEmptyOrSeveralBytes) {
  TFormatSettings fs;
  fs.ThousandSeparator = "";
  // An empty separator turns grouping off, and a multi-byte separator is inserted whole.
  EXPECT_EQ(FormatFloat("#,##0.00", Dec("1234567.5"), fs), "1234567.50");
  fs.ThousandSeparator = "\xE2\x80\xAF";  // narrow no-break space
  EXPECT_EQ(FormatFloat("#,##0", Dec("1234567"), fs), "1\xE2\x80\xAF" "234\xE2\x80\xAF" "567");
}

// 2.675 is held as a double just below 2.675, yet it gives 2.68, since the rounding follows the
// shortest text that reads back as that double.
TEST(FormatFloat, DoublesUseTheirShortestText) {
  const TFormatSettings fs;
  EXPECT_EQ(FormatFloat("0.00", 0.285, fs), "0.29");
  EXPECT_EQ(FormatFloat("0.00", 1.005, fs), "1.01");
  EXPECT_EQ(FormatFloat("0.00", 2.675, fs), "2.68");
  EXPECT_EQ(FormatFloat("0.00", -0.001, fs), "0.00");
  EXPECT_EQ(FormatFloat("0.00", -0.0, fs), "0.00");
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, fs), "1,234.50");
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN(), fs), "NaN");
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::infinity(), fs), "Infinity");
  EXPECT_EQ(FormatFloat("0.00", -std::numeric_limits<double>::infinity(), fs), "-Infinity");
  // An empty pattern gives the general form of a double.
  EXPECT_EQ(FormatFloat("", 0.1 + 0.2, fs), "0.3");
  EXPECT_EQ(FormatFloat("", 1.5e20, fs), "1.5E20");
}

TEST(FormatFloat, Int64KeepsEveryDigit) {
  const TFormatSettings fs;
  // All 19 digits survive; a double would turn INT64_MAX into ...808.
  EXPECT_EQ(FormatFloat("#,##0", INT64_MIN, fs), "-9,223,372,036,854,775,808");
  EXPECT_EQ(FormatFloat("#,##0", INT64_MAX, fs), "9,223,372,036,854,775,807");
  EXPECT_EQ(FormatFloat("", INT64_MAX, fs), "9223372036854775807");
  EXPECT_EQ(FormatFloat("0.00", std::int64_t{-42}, fs), "-42.00");
  EXPECT_EQ(FormatFloat("#,##0", 1234567, fs), "1,234,567");  // a plain int
  // #,### shows nothing for zero, while a final 0 placeholder forces one digit.
  EXPECT_EQ(FormatFloat("#,###", std::int64_t{0}, fs), "");
  EXPECT_EQ(FormatFloat("#,###,##0", std::int64_t{0}, fs), "0");
  EXPECT_EQ(FormatFloat("(000) 000-0000", std::int64_t{5551234567}, fs), "(555) 123-4567");
}

// Large values switch to an exponent once the integer part needs more than 15 digits:
// 123456789012345 stays plain, and 1e15 becomes 1E15. 0.0001 stays plain while 1e-5 does not. The
// exponent has no plus sign and no leading zeros, and longer values round to 15 digits.
TEST(FloatToStr, GeneralFormWithFifteenDigits) {
  const TFormatSettings fs;
  struct Case { double value; const char* expected; };
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {-1.5, "-1.5"},
      {0.1 + 0.2, "0.3"},
      {100.0, "100"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {0.0001, "0.0001"},
      {1e-5, "1E-5"},
      {-2.5e-7, "-2.5E-7"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {2.0 / 3.0, "0.666666666666667"},
      {123456789.123456789, "123456789.123457"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value, fs), c.expected) << c.expected;
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN(), fs), "NaN");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity(), fs), "-Infinity");
  EXPECT_EQ(FloatToStr(1.5, CommaSettings()), "1,5");
  EXPECT_EQ(FloatToStr(2.5e-7, CommaSettings()), "2,5E-7");
}

// Blanks around the text are trimmed and a leading + is allowed. Only the given decimal separator
// is accepted, so thousands separators, hex, a second point, inner blanks or trailing text fail.
// NaN and Inf are read case-insensitively, but NaN takes no sign.
TEST(TDecimal, ParseTable) {
  struct Case { const char* text; char sep; bool ok; const char* plain; };
  const Case cases[] = {
      {"  -1234.5  ", '.', true, "-1234.5"},
      {"+0.001", '.', true, "0.001"},
      {"1.5e3", '.', true, "1500"},
      {"1.5E-3", '.', true, "0.0015"},
      {"1e+2", '.', true, "100"},
      {"00012.3400", '.', true, "12.34"},
      {".5", '.', true, "0.5"},
      {"5.", '.', true, "5"},
      {"-0", '.', true, "0"},
      {"-0.000", '.', true, "0"},
      {"0e999999999999", '.', true, "0"},
      {"12345678901234567890.123456789", '.', true, "12345678901234567890.123456789"},
      {"1,5", ',', true, "1.5"},
      {"NaN", '.', true, "NaN"},
      {"nan", '.', true, "NaN"},
      {"Infinity", '.', true, "Infinity"},
      {"-Infinity", '.', true, "-Infinity"},
      {"INF", '.', true, "Infinity"},
      {"-inf", '.', true, "-Infinity"},
      {"", '.', false, ""},
      {"   ", '.', false, ""},
      {"-", '.', false, ""},
      {".", '.', false, ""},
      {"1e", '.', false, ""},
      {"1e+", '.', false, ""},
      {"1,5", '.', false, ""},
      {"1.5", ',', false, ""},
      {"1.2.3", '.', false, ""},
      {"1 2", '.', false, ""},
      {"1,234", '.', false, ""},
      {"0x10", '.', false, ""},
      {"abc", '.', false, ""},
      {"1.5x", '.', false, ""},
      {"-NaN", '.', false, ""},
      {"Infinityx", '.', false, ""},
      {"--1", '.', false, ""},
  };
  for (const auto& c : cases) {
    TDecimal d;
    ASSERT_EQ(TryParseDecimal(c.text, c.sep, d), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      // ToPlainText writes the normalized value: zeros at either end are removed, exponents are
      // expanded, and negative zero is written as 0.
      EXPECT_EQ(d.ToPlainText(), c.plain) << c.text;
    }
  }
}

TEST(TDecimal, DigitsAndExponentAreNormalized) {
  TDecimal d = Dec("0.001");
  EXPECT_EQ(d.Digits, "1");
  EXPECT_EQ(d.Exponent, -2);
  d = Dec("-1234.50");
  EXPECT_EQ(d.Digits, "12345");
  EXPECT_EQ(d.Exponent, 4);
  EXPECT_TRUE(d.Negative);
  d = Dec("-0.0");
  EXPECT_TRUE(d.IsZero());
  EXPECT_FALSE(d.Negative);
  EXPECT_EQ(Dec("1.5").ToPlainText(','), "1,5");

  d = TDecimal::FromInt64(1000);
  EXPECT_EQ(d.Digits, "1");
  EXPECT_EQ(d.Exponent, 4);
  EXPECT_EQ(TDecimal::FromInt64(INT64_MIN).ToPlainText(), "-9223372036854775808");
  EXPECT_TRUE(TDecimal::FromInt64(0).IsZero());

  // FromDouble keeps the shortest text that reads back as the double, so 0.1 gives the single
  // digit 1.
  d = TDecimal::FromDouble(0.1);
  EXPECT_EQ(d.Digits, "1");
  EXPECT_EQ(d.Exponent, 0);
  d = TDecimal::FromDouble(5e-324);
  EXPECT_EQ(d.Digits, "5");
  EXPECT_EQ(d.Exponent, -323);
  d = TDecimal::FromDouble(-0.0);
  EXPECT_TRUE(d.IsZero());
  EXPECT_FALSE(d.Negative);
  EXPECT_EQ(TDecimal::FromDouble(std::nan("")).Kind, TDecimal::dkNaN);
  EXPECT_EQ(TDecimal::FromDouble(-HUGE_VAL).Kind, TDecimal::dkNegInf);
  EXPECT_EQ(TDecimal::FromDouble(-HUGE_VAL).ToPlainText(), "-Infinity");
}

TEST(TDecimal, DoublesRoundTripThroughTheirShortestText) {
  const double values[] = {0.0,    0.1,     1.0 / 3.0, -2.5e-300, 1.7976931348623157e308, 5e-324,
                           123.45, 1e21,    -987654321.125, 0.285, 4.35, 2.2250738585072014e-308};
  for (double v : values) {
    TDecimal d = TDecimal::FromDouble(v);
    EXPECT_EQ(d.ToDouble(), v) << d.ToPlainText();
    TDecimal back;
    ASSERT_TRUE(TryParseDecimal(d.ToPlainText(), '.', back));
    EXPECT_EQ(back.ToDouble(), v);
  }
  EXPECT_TRUE(std::isinf(Dec("1e400").ToDouble()));
  EXPECT_EQ(Dec("1e-400").ToDouble(), 0.0);
  EXPECT_EQ(Dec("-12.5").ToDouble(), -12.5);
}

TEST(StrToFloat, ReadsTheLocaleDecimalSeparator) {
  const TFormatSettings dot = DotSettings(), comma = CommaSettings();
  struct Case { const char* text; bool commaSettings; bool ok; double value; };
  const Case cases[] = {
      {"1.5", false, true, 1.5},
      {" -2.5e3 ", false, true, -2500.0},
      {"0.1", false, true, 0.1},
      {"+7", false, true, 7.0},
      {".25", false, true, 0.25},
      {"1e-400", false, true, 0.0},
      {"-0.0", false, true, 0.0},
      {"1,5", true, true, 1.5},
      {"1.234,5", true, false, 0},
      {"1,5", false, false, 0},
      {"1.5", true, false, 0},
      {"1e400", false, false, 0},
      {"", false, false, 0},
      {"12abc", false, false, 0},
      {"1,234.5", false, false, 0},
  };
  for (const auto& c : cases) {
    // v starts at -99, so a success that never writes v fails the value check.
    double v = -99;
    ASSERT_EQ(TryStrToFloat(c.text, v, c.commaSettings ? comma : dot), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(v, c.value) << c.text;
    if (v == 0) {
      // "-0.0" must come back as +0.
      EXPECT_FALSE(std::signbit(v)) << c.text;
    }
  }
  double v = 0;
  // A long digit string must give the same double as std::strtod.
  ASSERT_TRUE(TryStrToFloat("123456789012345678901234567890.5", v, dot));
  EXPECT_EQ(v, std::strtod("123456789012345678901234567890.5", nullptr));
  ASSERT_TRUE(TryStrToFloat("NaN", v, dot));
  EXPECT_TRUE(std::isnan(v));
  ASSERT_TRUE(TryStrToFloat("-Infinity", v, dot));
  EXPECT_TRUE(std::isinf(v) && v < 0);
  EXPECT_EQ(StrToFloat("2,5", comma), 2.5);
  // StrToFloat throws EConvertError naming the text when it does not convert; FAIL catches the
  // case where nothing is thrown.
  try {
    StrToFloat("x1", dot);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'x1' is not a valid floating point value");
  }
}

TEST(StrToFloat, FloatTextRoundTripsUnderEitherSeparator) {
  // FloatToStr keeps 15 significant digits, so the text read back may differ from x in its last
  // bits; EXPECT_DOUBLE_EQ allows a few units in the last place.
  for (const TFormatSettings& fs : {DotSettings(), CommaSettings()}) {
    for (double x : {1.5, -0.000123, 98765.4321, 1e-7, 3.14159265358979}) {
      double back = 0;
      ASSERT_TRUE(TryStrToFloat(FloatToStr(x, fs), back, fs)) << FloatToStr(x, fs);
      EXPECT_DOUBLE_EQ(back, x);
    }
  }
}

}  // namespace
