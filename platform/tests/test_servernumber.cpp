/*
 * Tests reading a server's number text into a TServerNumber and what is derived from it.
 * ReadServerNumber splits the text into views of sign, whole digits, decimal separator, fraction
 * and exponent under a separator the caller gives, and also recognises NaN and the infinities.
 * Exp10 and SignificantWhole are then taken from a read, and ServerNumberToDouble turns it into a
 * double and reports a range error. Parts writes a read out as one line, so every case is checked
 * as a single string.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <system_error>

#include "servernumber.h"

namespace {

// A view written out: kind, then sign, whole digits, "." when a separator is written, fraction
// digits and "e" with the exponent's text.
std::string Parts(std::string_view text, char separator) {
  TServerNumber n;
  // "no" stands for a refused text, so refused and read texts share one column of expected parts.
  if (!ReadServerNumber(text, separator, n)) return "no";
  switch (n.Kind) {
    case TServerNumber::snNaN: return "NaN";
    // A written "+" is kept: std::string(0, c) is empty, so "Infinity" gives "Inf" and "+inf"
    // gives "+Inf".
    case TServerNumber::snPosInf: return std::string(n.Sign ? 1 : 0, n.Sign) + "Inf";
    case TServerNumber::snNegInf: return "-Inf";
    default: break;
  }
  // Sign is 0 when no sign was written. The brackets show an empty part, e.g. ".5" gives "[].[5]"
  // and "42" gives "[42][]".
  std::string s = n.Sign ? std::string(1, n.Sign) : "";
  s += "[" + std::string(n.Whole) + "]";
  if (n.Point) s += ".";
  s += "[" + std::string(n.Fraction) + "]";
  // The exponent view keeps its own sign, so "1e+300" is written as "e+300".
  if (!n.Exponent.empty()) s += "e" + std::string(n.Exponent);
  return s;
}

TEST(ServerNumber, SplitsTheTextIntoViewsOfItsParts) {
  struct Case {
    const char* text;
    char separator;
    const char* parts;
  };
  const Case cases[] = {
      {"-123.45", '.', "-[123].[45]"}, {"42", '.', "[42][]"},           {"+0", '.', "+[0][]"},
      {".5", '.', "[].[5]"},           {"5.", '.', "[5].[]"},         {"007.50", '.', "[007].[50]"},
      {"1e+300", '.', "[1][]e+300"},   {"-2.5E-3", '.', "-[2].[5]e-3"}, {"1,5", ',', "[1].[5]"},
      {"1.5", ',', "no"},              {"1,5", '.', "no"},            {"NaN", '.', "NaN"},
      {"nan", '.', "NaN"},             {"-NaN", '.', "no"},           {"Infinity", '.', "Inf"},
      {"+inf", '.', "+Inf"},           {"-Infinity", '.', "-Inf"},    {"Infinit", '.', "no"},
      {"", '.', "no"},                 {".", '.', "no"},              {"-", '.', "no"},
      {"1e", '.', "no"},               {"1e+", '.', "no"},            {".e1", '.', "no"},
      {" 1", '.', "no"},               {"1 ", '.', "no"},             {"--1", '.', "no"},
      {"1.2.3", '.', "no"},            {"0x1", '.', "no"},            {"1e5.", '.', "no"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parts(c.text, c.separator), c.parts) << c.text;
    // Each view lies inside the text itself.
    TServerNumber n;
    // Only finite reads with whole digits are checked. The pointer test shows the views point into
    // the caller's text rather than into storage of their own.
    if (ReadServerNumber(c.text, c.separator, n) && n.Finite() && !n.Whole.empty()) {
      const std::string_view text(c.text);
      EXPECT_TRUE(n.Whole.data() >= text.data() && n.Whole.data() < text.data() + text.size()) << c.text;
    }
  }
}

TEST(ServerNumber, ExponentAndSignificantWhole) {
  // Exponents past this cap are only known to be at least this large.
  constexpr long long kCapped = 1000000000;
  struct Case {
    const char* text;
    long long exp10;
    const char* significant;
  };
  // SignificantWhole drops leading zeros and leaves out the fraction: "000120.5" gives "120", and
  // "0" and ".5e3" give "".
  const Case cases[] = {{"1", 0, "1"},       {"0", 0, ""},        {"000120.5", 0, "120"}, {"1e-07", -7, "1"},
                        {"1e+12", 12, "1"}, {"5E0", 0, "5"},     {".5e3", 3, ""},         {"1e99999999999", kCapped, "1"}};
  for (const Case& c : cases) {
    TServerNumber n;
    ASSERT_TRUE(ReadServerNumber(c.text, '.', n)) << c.text;
    if (c.exp10 == kCapped)
      EXPECT_GE(n.Exp10(), kCapped) << c.text;  // past the cap only "very large" is kept
    else
      EXPECT_EQ(n.Exp10(), c.exp10) << c.text;
    EXPECT_EQ(n.SignificantWhole(), c.significant) << c.text;
  }
}

TEST(ServerNumber, ToDoubleRoundsCorrectlyAndTellsOutOfRange) {
  struct Case {
    const char* text;
    char separator;
    double value;  // NaN: out of range
  };
  const double out = std::nan("");
  // 9007199254740993 is 2^53 + 1, which no double holds. It lies halfway between two doubles and
  // rounds to the even one, 2^53. 1e309 is above the largest double, and -1e-400 is below the
  // smallest subnormal, so both are reported as out of range.
  const Case cases[] = {{"0.1", '.', 0.1},  {"-2,5", ',', -2.5},     {".5e1", '.', 5},   {"5.", '.', 5},
                        {"1e308", '.', 1e308}, {"1e309", '.', out},  {"-1e-400", '.', out},
                        {"9007199254740993", '.', 9007199254740992.0}, {"0.30000000000000004", '.', 0.30000000000000004}};
  for (const Case& c : cases) {
    TServerNumber n;
    ASSERT_TRUE(ReadServerNumber(c.text, c.separator, n)) << c.text;
    double v = 0;
    const std::errc ec = ServerNumberToDouble(n, v);
    // A NaN in the value column marks an expected range error. std::isnan is needed because NaN
    // never compares equal to anything.
    if (std::isnan(c.value)) {
      EXPECT_EQ(ec, std::errc::result_out_of_range) << c.text;
    } else {
      EXPECT_EQ(ec, std::errc()) << c.text;
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
