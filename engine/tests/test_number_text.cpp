// Every reader of the server's number texts over one table of texts, with what each answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "VortaCommon.h"
#include "dbf/VortaDBF.h"
#include "locale.h"
#include "numfmt.h"

namespace {

// "{c*n}" in a table text stands for n bytes c, so that long digit runs stay readable.
std::string Expand(std::string_view s) {
  // Walks the text once. At a "{" followed by a byte, "*" and at least one more byte, it reads the
  // count up to the next "}" with stoi and appends the byte that many times. Then i jumps to the
  // brace, which the loop's increment steps past. Example: "1.{0*15}1" becomes "1.", fifteen zeros
  // and "1". Any other brace is copied as it stands.
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '{' && i + 3 < s.size() && s[i + 2] == '*') {
      const std::size_t close = s.find('}', i);
      out.append(static_cast<std::size_t>(std::stoi(std::string(s.substr(i + 3, close - i - 3)))), s[i + 1]);
      i = close;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Prints with %.17g, because seventeen significant digits tell any two doubles apart, so the table
// records a reader's exact double rather than a rounded one. Example: 0.1 prints as
// 0.10000000000000001, which the table keeps as "0.1{0*15}1".
std::string Double(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Starts from FormatSettings() and clears the thousand separator, so the given separator is the
// only one the readers accept. This is why "1,000" fails everywhere with "." and reads as 1 with
// ",".
TFormatSettings Settings(char separator) {
  TFormatSettings fs = FormatSettings();
  fs.DecimalSeparator = separator;
  fs.ThousandSeparator.clear();
  return fs;
}

// The exact value: sign, significant digits and the exponent of the point before them.
std::string Decimal(std::string_view text, char separator) {
  // Reads the text into a TDecimal and prints sign, ".", the digit string, "e" and the exponent,
  // so the value is 0.digits × 10^exponent. Example: "-007.50" gives "-.75e1", that is -0.75 × 10
  // = -7.5.
  TDecimal d;
  if (!TryParseDecimal(text, separator, d)) return "no";
  // NaN and the infinities carry no digits, so they are printed by kind alone. The table shows a
  // zero coming back with no digits and a plus sign, even from "-0" or "-0.00".
  switch (d.Kind) {
    case TDecimal::dkNaN: return "NaN";
    case TDecimal::dkPosInf: return "+Inf";
    case TDecimal::dkNegInf: return "-Inf";
    default: break;
  }
  // Digits is written as it stands, and the table shows it without leading or trailing zeros:
  // "007" gives "+.7e1" and "0e400" gives "+.e0".
  return std::string(d.Negative ? "-" : "+") + "." + d.Digits + "e" + std::to_string(d.Exponent);
}

// The double that TryStrToFloat reads, or "no" when it fails. The table shows it accepting
// surrounding blanks and failing on overflow, as for "1e400", while "1e-400" comes back as 0.
std::string Float(std::string_view text, char separator) {
  double v = 0;
  return TryStrToFloat(text, v, Settings(separator)) ? Double(v) : "no";
}

// The formatter's text for the pattern and wholeOnly, or "no" when it refuses the text. out starts
// empty, so the result is only what this call appended. Answers asks with the general pattern "",
// with wholeOnly set, and with "0.00".
std::string Formatted(std::string_view pattern, std::string_view text, bool wholeOnly, char separator) {
  std::string out;
  return TryAppendFormatNumberText(out, pattern, text, wholeOnly, Settings(separator)) ? out : "no";
}

// A DBF numeric field of width 12 with 2 decimals. Answers puts it in brackets so its left padding
// shows, as in "[        1.50]" (eight blanks and four characters). The field keeps "." even when
// the text used ",", as the comma cases show.
std::string DBFField(std::string_view text, char separator) {
  std::string out;
  return DBFPlainNumberText(text, separator, 12, 2, out) ? out : "no";
}

// The whole and decimal digit counts as "whole,decimals". A minus counts toward the whole part, so
// "-1" gives "2,0" while "123.45" gives "3,2". A text starting or ending at the separator, such as
// ".5", gives "no".
std::string DBFSize(std::string_view text, char separator) {
  int whole = 0, decimals = 0;
  return DBFPlainNumberSize(text, separator, whole, decimals) ? std::to_string(whole) + "," + std::to_string(decimals)
                                                              : "no";
}

// What each reader answers for a text: its exact value, its double, the fast formatter (general,
// whole numbers only, two decimals), DBF's field of 12 with 2 decimals and its size, and with "."
// alone the engine's double (default 99) and its test of a plain number.
std::string Answers(std::string_view text, char separator) {
  // Joins the answers with " | " in a fixed order, and every expected string in the tables must
  // follow that order column by column.
  std::string a = Decimal(text, separator) + " | " + Float(text, separator) + " | " +
                  Formatted("", text, false, separator) + " | " + Formatted("", text, true, separator) + " | " +
                  Formatted("0.00", text, false, separator) + " | [" + DBFField(text, separator) + "] | " +
                  DBFSize(text, separator);
  // StrToDoubleDef and IsPlainNumber take no separator, so they run only for ".", and the comma
  // cases have two columns fewer. They differ from TryStrToFloat on trailing blanks: "12  " gives
  // 12 there but the default 99 here, while "  12" gives 12 in both.
  if (separator == '.')
    a += " | " + Double(StrToDoubleDef(text, 99)) + " | " + (IsPlainNumber(text) ? "plain" : "-");
  return a;
}

struct Case {
  const char* text;     // "{c*n}" stands for n bytes c
  const char* answers;  // as Answers gives them, "{c*n}" the same
};

// Recorded from the readers as they stood before they shared one reader of the text; since then the general
// formatter keeps the minus of a negative zero, as the server prints a float's.
const Case kPointCases[] = {
    {"0", "+.e0 | 0 | 0 | 0 | 0.00 | [        0.00] | 1,0 | 0 | plain"},
    {"1", "+.1e1 | 1 | 1 | 1 | 1.00 | [        1.00] | 1,0 | 1 | plain"},
    {"-1", "-.1e1 | -1 | -1 | -1 | -1.00 | [       -1.00] | 2,0 | -1 | plain"},
    {"+1", "+.1e1 | 1 | no | no | no | [no] | no | 1 | -"},
    {"-0", "+.e0 | 0 | -0 | 0 | 0.00 | [no] | 1,0 | -0 | plain"},
    {"+0", "+.e0 | 0 | no | no | no | [no] | no | 0 | -"},
    {"00", "+.e0 | 0 | 0 | 0 | 0.00 | [no] | 1,0 | 0 | plain"},
    {"007", "+.7e1 | 7 | 7 | 7 | 7.00 | [no] | 1,0 | 7 | plain"},
    {"-007.50", "-.75e1 | -7.5 | -7.5 | no | -7.50 | [no] | 2,1 | -7.5 | plain"},
    {"123.45", "+.12345e3 | 123.45 | 123.45 | no | 123.45 | [      123.45] | 3,2 | 123.45 | plain"},
    {"-123.45", "-.12345e3 | -123.45 | -123.45 | no | -123.45 | [     -123.45] | 4,2 | -123.45 | plain"},
    {".5", "+.5e0 | 0.5 | 0.5 | no | 0.50 | [no] | no | 0.5 | plain"},
    {"-.5", "-.5e0 | -0.5 | -0.5 | no | -0.50 | [no] | no | -0.5 | plain"},
    {"+.5", "+.5e0 | 0.5 | no | no | no | [no] | no | 0.5 | -"},
    {"5.", "+.5e1 | 5 | 5 | no | 5.00 | [no] | no | 5 | plain"},
    {"-5.", "-.5e1 | -5 | -5 | no | -5.00 | [no] | no | -5 | plain"},
    {".", "no | no | no | no | no | [no] | no | 99 | -"},
    {"-", "no | no | no | no | no | [no] | no | 99 | -"},
    {"+", "no | no | no | no | no | [no] | no | 99 | -"},
    {"", "no | no | no | no | no | [no] | no | 99 | -"},
    {" ", "no | no | no | no | no | [no] | no | 99 | -"},
    {"  12", "+.12e2 | 12 | no | no | no | [no] | no | 12 | -"},
    {"12  ", "+.12e2 | 12 | no | no | no | [no] | no | 99 | -"},
    {" 12 ", "+.12e2 | 12 | no | no | no | [no] | no | 99 | -"},
    {"\x09""12", "+.12e2 | 12 | no | no | no | [no] | no | 12 | -"},
    {"12\x09""", "+.12e2 | 12 | no | no | no | [no] | no | 99 | -"},
    {"\x0a""12\x0d""", "+.12e2 | 12 | no | no | no | [no] | no | 99 | -"},
    {"1 2", "no | no | no | no | no | [no] | no | 99 | -"},
    {"--1", "no | no | no | no | no | [no] | no | 99 | -"},
    {"+-1", "no | no | no | no | no | [no] | no | 99 | -"},
    {"-+1", "no | no | no | no | no | [no] | no | 99 | -"},
    {"1-", "no | no | no | no | no | [no] | no | 99 | -"},
    {"1e5", "+.1e6 | 100000 | no | no | no | [no] | no | 100000 | plain"},
    {"1E5", "+.1e6 | 100000 | no | no | no | [no] | no | 100000 | plain"},
    {"1e+5", "+.1e6 | 100000 | no | no | no | [no] | no | 100000 | plain"},
    {"1e-5", "+.1e-4 | 1.{0*15}1e-05 | no | no | no | [no] | no | 1.{0*15}1e-05 | plain"},
    {"-1.5e3", "-.15e4 | -1500 | no | no | no | [no] | no | -1500 | plain"},
    {".5e1", "+.5e1 | 5 | no | no | no | [no] | no | 5 | plain"},
    {"5.e1", "+.5e2 | 50 | no | no | no | [no] | no | 50 | plain"},
    {"1e", "no | no | no | no | no | [no] | no | 99 | -"},
    {"1e+", "no | no | no | no | no | [no] | no | 99 | -"},
    {"1e-", "no | no | no | no | no | [no] | no | 99 | -"},
    {"e5", "no | no | no | no | no | [no] | no | 99 | -"},
    {".e5", "no | no | no | no | no | [no] | no | 99 | -"},
    {"1e5.5", "no | no | no | no | no | [no] | no | 99 | -"},
    {"1e0", "+.1e1 | 1 | no | no | no | [no] | no | 1 | plain"},
    {"1e-400", "+.1e-399 | 0 | no | no | no | [no] | no | 0 | plain"},
    {"1e400", "+.1e401 | no | no | no | no | [no] | no | 99 | plain"},
    {"-1e400", "-.1e401 | no | no | no | no | [no] | no | 99 | plain"},
    {"-1e-400", "-.1e-399 | 0 | no | no | no | [no] | no | -0 | plain"},
    {"0e400", "+.e0 | 0 | no | no | no | [no] | no | 0 | plain"},
    {"1e{9*12}", "no | no | no | no | no | [no] | no | 99 | plain"},
    {"1e-{9*12}", "no | 0 | no | no | no | [no] | no | 0 | plain"},
    {"{0*30}1e-330", "+.1e-329 | 0 | no | no | no | [no] | no | 0 | plain"},
    {"0.{0*400}1", "+.1e-400 | 0 | no | no | 0.00 | [no] | 1,401 | 99 | plain"},
    {"1{0*400}", "+.1e401 | no | no | no | no | [no] | 401,0 | 99 | plain"},
    {"{9*18}", "+.{9*18}e18 | 1e+18 | {9*18} | {9*18} | {9*18}.00 | [no] | 18,0 | 1e+18 | plain"},
    {"{9*19}", "+.{9*19}e19 | 1e+19 | {9*19} | no | {9*19}.00 | [no] | 19,0 | 1e+19 | plain"},
    {"9223372036854775807", "+.9223372036854775807e19 | 9.2233720368547758e+18 | 9223372036854775807 | no | 9223372036854775807.00 | [no] | 19,0 | 9.2233720368547758e+18 | plain"},
    {"-9223372036854775808", "-.9223372036854775808e19 | -9.2233720368547758e+18 | -9223372036854775808 | no | -9223372036854775808.00 | [no] | 20,0 | -9.2233720368547758e+18 | plain"},
    {"{0*20}1", "+.1e1 | 1 | 1 | 1 | 1.00 | [no] | 1,0 | 1 | plain"},
    {"{9*61}", "+.{9*61}e61 | 9.{9*15}5e+60 | {9*61} | no | {9*61}.00 | [no] | 61,0 | 9.{9*15}5e+60 | plain"},
    {"{9*62}", "+.{9*62}e62 | 1e+62 | {9*62} | no | {9*62}.00 | [no] | 62,0 | 1e+62 | plain"},
    {"{9*63}", "+.{9*63}e63 | 1.{0*15}1e+63 | no | no | no | [no] | 63,0 | 1.{0*15}1e+63 | plain"},
    {"-{9*62}", "-.{9*62}e62 | -1e+62 | -{9*62} | no | -{9*62}.00 | [no] | 63,0 | -1e+62 | plain"},
    {"0.{9*61}", "+.{9*61}e0 | 1 | 0.{9*61} | no | 1.00 | [no] | 1,61 | 1 | plain"},
    {"0.{9*62}", "+.{9*62}e0 | 1 | 0.{9*62} | no | 1.00 | [no] | 1,62 | 1 | plain"},
    {"1.{0*61}", "+.1e1 | 1 | 1 | no | 1.00 | [no] | 1,0 | 1 | plain"},
    {"{0*70}1", "+.1e1 | 1 | 1 | 1 | 1.00 | [no] | 1,0 | 1 | plain"},
    {"1.{5*70}", "+.1{5*70}e1 | 1.{5*15}6 | no | no | 1.56 | [no] | 1,70 | 1.{5*15}6 | plain"},
    {"0.005", "+.5e-2 | 0.005{0*15}1 | 0.005 | no | 0.01 | [no] | 1,3 | 0.005{0*15}1 | plain"},
    {"0.004", "+.4e-2 | 0.004{0*15}1 | 0.004 | no | 0.00 | [no] | 1,3 | 0.004{0*15}1 | plain"},
    {"-0.005", "-.5e-2 | -0.005{0*15}1 | -0.005 | no | -0.01 | [no] | 2,3 | -0.005{0*15}1 | plain"},
    {"-0.004", "-.4e-2 | -0.004{0*15}1 | -0.004 | no | 0.00 | [no] | 2,3 | -0.004{0*15}1 | plain"},
    {"0.995", "+.995e0 | 0.995 | 0.995 | no | 1.00 | [no] | 1,3 | 0.995 | plain"},
    {"9.995", "+.9995e1 | 9.994{9*12}2 | 9.995 | no | 10.00 | [no] | 1,3 | 9.994{9*12}2 | plain"},
    {"-9.995", "-.9995e1 | -9.994{9*12}2 | -9.995 | no | -10.00 | [no] | 2,3 | -9.994{9*12}2 | plain"},
    {"99.999", "+.99999e2 | 99.998{9*11}5 | 99.999 | no | 100.00 | [no] | 2,3 | 99.998{9*11}5 | plain"},
    {"0.00", "+.e0 | 0 | 0 | no | 0.00 | [        0.00] | 1,0 | 0 | plain"},
    {"-0.00", "+.e0 | 0 | -0 | no | 0.00 | [no] | 1,0 | -0 | plain"},
    {"-0.000001", "-.1e-5 | -9.{9*15}5e-07 | -0.000001 | no | 0.00 | [no] | 2,6 | -9.{9*15}5e-07 | plain"},
    {"1.125", "+.1125e1 | 1.125 | 1.125 | no | 1.13 | [no] | 1,3 | 1.125 | plain"},
    {"1.135", "+.1135e1 | 1.135 | 1.135 | no | 1.14 | [no] | 1,3 | 1.135 | plain"},
    {"2.5", "+.25e1 | 2.5 | 2.5 | no | 2.50 | [        2.50] | 1,1 | 2.5 | plain"},
    {"0.1", "+.1e0 | 0.1{0*15}1 | 0.1 | no | 0.10 | [        0.10] | 1,1 | 0.1{0*15}1 | plain"},
    {"0.30000000000000004", "+.3{0*15}4e0 | 0.3{0*15}4 | 0.3{0*15}4 | no | 0.30 | [no] | 1,17 | 0.3{0*15}4 | plain"},
    {"123456789012.34", "+.12345678901234e12 | 123456789012.34 | 123456789012.34 | no | 123456789012.34 | [no] | 12,2 | 123456789012.34 | plain"},
    {"1234567890123.4", "+.12345678901234e13 | 1234567890123.3999 | 1234567890123.4 | no | 1234567890123.40 | [no] | 13,1 | 1234567890123.3999 | plain"},
    {"-99999999.99", "-.{9*10}e8 | -99999999.989999995 | -99999999.99 | no | -99999999.99 | [-99999999.99] | 9,2 | -99999999.989999995 | plain"},
    {"999999999.99", "+.{9*11}e9 | 999999999.99000001 | 999999999.99 | no | 999999999.99 | [999999999.99] | 9,2 | 999999999.99000001 | plain"},
    {"-999999999.99", "-.{9*11}e9 | -999999999.99000001 | -999999999.99 | no | -999999999.99 | [no] | 10,2 | -999999999.99000001 | plain"},
    {"9999999999.99", "+.{9*12}e10 | {9*10}.9899998 | {9*10}.99 | no | {9*10}.99 | [no] | 10,2 | {9*10}.9899998 | plain"},
    {"1,5", "no | no | no | no | no | [no] | no | 99 | -"},
    {"1,000", "no | no | no | no | no | [no] | no | 99 | -"},
    {"1.000,5", "no | no | no | no | no | [no] | no | 99 | -"},
    {"0x10", "no | no | no | no | no | [no] | no | 99 | -"},
    {"1_000", "no | no | no | no | no | [no] | no | 99 | -"},
    {"NaN", "NaN | nan | no | no | no | [no] | no | 99 | -"},
    {"nan", "NaN | nan | no | no | no | [no] | no | 99 | -"},
    {"NAN", "NaN | nan | no | no | no | [no] | no | 99 | -"},
    {"-NaN", "no | no | no | no | no | [no] | no | 99 | -"},
    {"+NaN", "no | no | no | no | no | [no] | no | 99 | -"},
    {" NaN ", "NaN | nan | no | no | no | [no] | no | 99 | -"},
    {"Infinity", "+Inf | inf | no | no | no | [no] | no | 99 | -"},
    {"-Infinity", "-Inf | -inf | no | no | no | [no] | no | 99 | -"},
    {"+Infinity", "+Inf | inf | no | no | no | [no] | no | 99 | -"},
    {"infinity", "+Inf | inf | no | no | no | [no] | no | 99 | -"},
    {"INF", "+Inf | inf | no | no | no | [no] | no | 99 | -"},
    {"-inf", "-Inf | -inf | no | no | no | [no] | no | 99 | -"},
    {"inf", "+Inf | inf | no | no | no | [no] | no | 99 | -"},
    {" -Infinity ", "-Inf | -inf | no | no | no | [no] | no | 99 | -"},
    {"Infinit", "no | no | no | no | no | [no] | no | 99 | -"},
    {"Infinityx", "no | no | no | no | no | [no] | no | 99 | -"},
    {"in", "no | no | no | no | no | [no] | no | 99 | -"},
    {"abc", "no | no | no | no | no | [no] | no | 99 | -"},
    {"1a", "no | no | no | no | no | [no] | no | 99 | -"},
    {"1.2.3", "no | no | no | no | no | [no] | no | 99 | -"},
    {"\xd9""\xa1""", "no | no | no | no | no | [no] | no | 99 | -"},
    {"1\xc2""\xa0""", "no | no | no | no | no | [no] | no | 99 | -"},
    {"{9*60}.125", "+.{9*60}125e60 | 9.{9*15}5e+59 | no | no | {9*60}.13 | [no] | 60,3 | 9.{9*15}5e+59 | plain"},
    {"{9*61}.125", "+.{9*61}125e61 | 9.{9*15}5e+60 | no | no | no | [no] | 61,3 | 9.{9*15}5e+60 | plain"},
    {"{9*62}.5", "+.{9*62}5e62 | 1e+62 | no | no | no | [no] | 62,1 | 1e+62 | plain"},
    {"0.{0*59}125", "+.125e-59 | 1.25e-60 | 0.{0*59}125 | no | 0.00 | [no] | 1,62 | 1.25e-60 | plain"},
    {"0.{0*60}125", "+.125e-60 | 1.25e-61 | no | no | 0.00 | [no] | 1,63 | 1.25e-61 | plain"},
    {"-{0*5}", "+.e0 | 0 | -0 | 0 | 0.00 | [no] | 1,0 | -0 | plain"},
    {"1{0*18}", "+.1e19 | 1e+18 | 1{0*18} | no | 1{0*18}.00 | [no] | 19,0 | 1e+18 | plain"},
    {"{0*5}.{0*5}", "+.e0 | 0 | 0 | no | 0.00 | [no] | 1,0 | 0 | plain"},
    {"-.{0*3}", "+.e0 | 0 | -0 | no | 0.00 | [no] | no | -0 | plain"},
    {"12.3456789", "+.123456789e2 | 12.345678899999999 | 12.3456789 | no | 12.35 | [no] | 2,7 | 12.345678899999999 | plain"},
};

// The same readers with "," as the separator. "." is now refused, and "1,000" reads as one because
// no thousand separator is set. Exponents still work, as in "1,5e3".
const Case kCommaCases[] = {
    {"1,5", "+.15e1 | 1.5 | 1,5 | no | 1,50 | [        1.50] | 1,1"},
    {"-1,5", "-.15e1 | -1.5 | -1,5 | no | -1,50 | [       -1.50] | 2,1"},
    {"1.5", "no | no | no | no | no | [no] | no"},
    {",5", "+.5e0 | 0.5 | 0,5 | no | 0,50 | [no] | no"},
    {"5,", "+.5e1 | 5 | 5 | no | 5,00 | [no] | no"},
    {"1,5e3", "+.15e4 | 1500 | no | no | no | [no] | no"},
    {"1,000", "+.1e1 | 1 | 1 | no | 1,00 | [no] | 1,0"},
    {"1.000,5", "no | no | no | no | no | [no] | no"},
    {"-0,00", "+.e0 | 0 | -0 | no | 0,00 | [no] | 1,0"},
    {"1,995", "+.1995e1 | 1.995{0*12}1 | 1,995 | no | 2,00 | [no] | 1,3"},
};

// Both sides of each case are expanded before the comparison, but the failure message streams the
// text as written, so a failing row is named as it stands in its table rather than as its long
// expanded run.
TEST(NumberTextTable, EveryReaderAnswersAsBefore) {
  for (const Case& c : kPointCases) EXPECT_EQ(Answers(Expand(c.text), '.'), Expand(c.answers)) << c.text;
  // The comma table's expected strings end at the DBF size, matching the shorter line that Answers
  // builds for ",".
  for (const Case& c : kCommaCases) EXPECT_EQ(Answers(Expand(c.text), ','), Expand(c.answers)) << c.text;
}

}  // namespace
