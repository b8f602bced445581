// The direct paths of number patterns, date patterns and date parsing give what the general
// ones give: plain number sections, scanned date patterns kept between calls, and the server's
// ISO date and time stamp texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "datetime.h"
#include "numfmt.h"
#include "text.h"
#include "test_locales.h"

namespace {

// The pattern with an empty quoted text after each non-empty section, which writes nothing but
// makes the section take the general walk.
std::string WithEmptyQuotes(const std::string& pattern) {
  std::string r, section;
  auto flush = [&] {
    r += section;
    if (!section.empty()) r += "''";
    section.clear();
  };
  for (char c : pattern) {
    if (c == ';') {
      flush();
      r += ';';
    } else {
      section += c;
    }
  }
  flush();
  return r;
}

std::vector<TFormatSettings> NumberLocales() {
  TFormatSettings dot;
  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = ".";
  TFormatSettings none;
  none.ThousandSeparator = "";
  TFormatSettings wide;
  wide.ThousandSeparator = "\xE2\x80\xAF";  // narrow no-break space
  return {dot, comma, none, wide};
}

TEST(DirectPaths, PlainNumberSectionsMatchTheGeneralWalk) {
  const char* patterns[] = {"0",        "#",          "#,##0",      "#,###,##0.00", "0.00",    ".00",
                            "#.##",     "000,000.0#", "0.0.0",      ",",            ".",       "#,##0;(#,##0)",
                            "0.00;;0",  "#;#;",       "00000",      "#,#",          ".##,#",   "0,000.000##"};
  const char* values[] = {"0",      "0.5",   "-0.5", "1234567.891", "-0.004", "999.995", "1e20", "123",
                          "-98765", "0.001", "7",    "-1234.5678",  "1e-20",  "99999.999"};
  for (const TFormatSettings& fs : NumberLocales()) {
    for (const char* p : patterns) {
      const std::string general = WithEmptyQuotes(p);
      for (const char* v : values) {
        TDecimal d;
        ASSERT_TRUE(TryParseDecimal(v, '.', d)) << v;
        EXPECT_EQ(FormatFloat(p, d, fs), FormatFloat(general, d, fs)) << p << " " << v;
        std::string out = "x";
        AppendFormatFloat(out, p, d, fs);
        EXPECT_EQ(out, "x" + FormatFloat(p, d, fs)) << p << " " << v;
      }
      for (std::int64_t v : {std::int64_t{0}, std::int64_t{-7}, std::int64_t{1234567890123}}) {
        EXPECT_EQ(FormatFloat(p, v, fs), FormatFloat(general, v, fs)) << p << " " << v;
        std::string out = "x";
        AppendFormatFloat(out, p, v, fs);
        EXPECT_EQ(out, "x" + FormatFloat(p, v, fs)) << p << " " << v;
      }
    }
  }
}

// A number text in the locale's form: "." of the written text becomes the decimal separator.
std::string InLocale(std::string text, const TFormatSettings& fs) {
  for (char& c : text)
    if (c == '.') c = fs.DecimalSeparator;
  return text;
}

TEST(DirectPaths, NumberTextsFormatAsTheirValuesDo) {
  // Single elements, exact bytes; nullptr where the text or the pattern is left to the general path.
  const struct {
    const char* pattern;
    const char* text;
    bool whole;
    const char* expected;
  } cases[] = {
      {"#,###,##0", "1234567", true, "1,234,567"},
      {"#,###,##0", "-9223372036854775", true, "-9,223,372,036,854,775"},
      {"#,###,##0", "-0", true, "0"},
      {"#,###,##0", "000042", true, "42"},
      {"#,###,##0", "9223372036854775807", true, nullptr},  // 19 digits
      {"#,###,##0", "1.5", true, nullptr},
      {"#,###,##0", "+5", true, nullptr},
      {"#,###,##0", " 5", true, nullptr},
      {"#,###,##0.00", "34456.64", false, "34,456.64"},
      {"#,###,##0.00", "142.857142857143", false, "142.86"},
      {"#,###,##0.00", "-999999.995", false, "-1,000,000.00"},
      {"#,###,##0.00", "-0.004", false, "0.00"},
      {"#,###,##0.00", ".5", false, "0.50"},
      {"#,###,##0.00", "5.", false, "5.00"},
      {"#,###,##0.00", "1e-05", false, nullptr},
      {"#,###,##0.00", "NaN", false, nullptr},
      {"#,###,##0.00", "-Infinity", false, nullptr},
      {"#,###,##0.00", "1,5", false, nullptr},
      {"#,###,##0.00", "-", false, nullptr},
      {"#,###,##0.00", "", false, nullptr},
      {"", "-0012.3400", false, "-12.34"},
      {"", "0.000", false, "0"},
      // A float's negative zero: its sign as the server's text and under optional decimals only.
      {"", "-0", false, "-0"},
      {"0.###", "-0", false, "-0"},
      {"0.##############################", "-0.000", false, "-0"},
      {"0.###", "-0.0001", false, "0"},
      {"0.###", "-0", true, "0"},
      {"0.00", "-0", false, "0.00"},
      {"#,###,##0.00", "-0", false, "0.00"},
      {"#.##", "-0", false, ""},
      {"#.##", "0.001", false, ""},
      {"0.00;(0.00)", "-1.5", false, nullptr},
      {"0.00 'EUR'", "1.5", false, nullptr},
      {"0.0E+00", "1.5", false, nullptr},
  };
  for (const auto& c : cases) {
    std::string out = "<";
    const bool fast = TryAppendFormatNumberText(out, c.pattern, c.text, c.whole);
    EXPECT_EQ(fast, c.expected != nullptr) << c.pattern << " " << c.text;
    EXPECT_EQ(out, std::string("<") + (c.expected ? c.expected : "")) << c.pattern << " " << c.text;
  }

  // Every pattern and text in every locale: where the direct path takes the text, it writes what
  // the value read by the general reader writes through the general formatter and the general walk.
  const char* patterns[] = {"",         "#,###,##0",   "#,###,##0.00", "0",      "#",         "#,##0",
                            "0.00",     ".00",         "#.##",         "000,000.0#", "0.0.0",  ",",
                            ".",        "00000",       "#,#",          ".##,#",  "0,000.000##", "0.000000000000",
                            "#,##0;(#,##0)", "0.00;;0", "#;#;",        "0.00 'x'", "0.0E+00"};
  std::vector<std::string> texts = {
      "0",          "-0",         "00",         "7",           "-7",           "123",          "1000",
      "999999",     "-999.5",     "0.5",        "-0.5",        ".5",           "5.",           "-.5",
      "0.004",      "0.005",      "-0.005",     "0.0049",      "0.995",        "9.995",        "99999.995",
      "1234567.891", "-1234.5678", "12345678901234567.891",    "9223372036854775807",        "-9223372036854775808",
      "999999999999999999",       "123456789012345678",      "0000123",      "0.000000000000000000000001", "00000000000000000000000000042",
      "142.857142857143",         "-0.0000000000005",        "0.49999999999999999999",     "1e5",
      "1E-5",       "+5",         " 5",         "5 ",          "NaN",          "Infinity",     "-Infinity",
      "1,234",      "",           "-",          ".",           "1.2.3",        "abc",          "0x10",
      std::string(61, '9') + ".5", std::string(70, '1'), "0." + std::string(70, '9')};
  int taken = 0;
  for (const TFormatSettings& fs : NumberLocales()) {
    for (const char* p : patterns) {
      for (const std::string& written : texts) {
        for (const std::string& text : {InLocale(written, fs), written}) {
          for (bool whole : {false, true}) {
            std::string fast = "<";
            if (!TryAppendFormatNumberText(fast, p, text, whole, fs)) {
              EXPECT_EQ(fast, "<") << p << " " << text;
              continue;
            }
            ++taken;
            std::string general = "<";
            if (whole) {
              std::int64_t v = 0;
              ASSERT_TRUE(TryStrToInt64(text, v)) << text;
              AppendFormatFloat(general, p, v, fs);
            } else {
              TDecimal d;
              ASSERT_TRUE(TryParseDecimal(text, fs.DecimalSeparator, d)) << text;
              AppendFormatFloat(general, p, d, fs);
              // A decimal holds no sign of zero; the server's text of a float's negative zero keeps it.
              if (!*p && text[0] == '-' && text.find_first_of("123456789") == std::string::npos) general.insert(1, "-");
              if (*p) {
                EXPECT_EQ(fast, "<" + FormatFloat(WithEmptyQuotes(p), d, fs)) << p << " " << text;
              }
            }
            EXPECT_EQ(fast, general) << p << " " << text << " " << whole;
          }
        }
      }
    }
  }
  EXPECT_GT(taken, 2000);
}

TEST(DirectPaths, ADecimalReadAgainHoldsOnlyTheNewValue) {
  const struct {
    const char* text;
    bool ok;
    TDecimal::TKind kind;
    bool negative;
    const char* digits;
    int exponent;
  } steps[] = {
      {"-12345678901234567890.5", true, TDecimal::dkFinite, true, "123456789012345678905", 20},
      {"1200.00", true, TDecimal::dkFinite, false, "12", 4},
      {"abc", false, TDecimal::dkFinite, false, "12", 4},             // unchanged
      {"1e2000000000", false, TDecimal::dkFinite, false, "12", 4},    // exponent out of range: unchanged
      {"-0.000", true, TDecimal::dkFinite, false, "", 0},
      {"-0.00120", true, TDecimal::dkFinite, true, "12", -2},
      {"-Infinity", true, TDecimal::dkNegInf, false, "", 0},
      {"0.14285714285714285", true, TDecimal::dkFinite, false, "14285714285714285", 0},
      {"NaN", true, TDecimal::dkNaN, false, "", 0},
  };
  TDecimal d;
  for (const auto& step : steps) {
    EXPECT_EQ(TryParseDecimal(step.text, '.', d), step.ok) << step.text;
    EXPECT_EQ(d.Kind, step.kind) << step.text;
    EXPECT_EQ(d.Negative, step.negative) << step.text;
    EXPECT_EQ(d.Digits, step.digits) << step.text;
    EXPECT_EQ(d.Exponent, step.exponent) << step.text;
  }
}

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
}

TEST(DirectPaths, DatePatternsStayRightWhileTheCacheTurnsOver) {
  // More patterns than the cache holds, each referring to locale patterns that are scanned while it
  // is in use ("c", "ddddd", "t").
  const TDateTime dt = At(2024, 3, 5, 14, 7, 9, 45);
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 20; ++k) {
      TFormatSettings fs;
      const std::string tag = "'" + std::to_string(k) + "'";
      fs.ShortDateFormat = "yyyy/mm/dd" + tag;
      fs.LongTimeFormat = "hh:nn:ss" + tag;
      fs.ShortTimeFormat = "h:n" + tag;
      const std::string k_ = std::to_string(k);
      EXPECT_EQ(FormatDateTime("c" + tag, dt, fs), "2024-03-05" + k_ + " 14:07:09" + k_ + k_);
      EXPECT_EQ(FormatDateTime("ddddd t" + tag, dt, fs), "2024-03-05" + k_ + " 14:7" + k_ + k_);
      std::string out = "at ";
      AppendFormatDateTime(out, "yyyy-mm-dd hh:nn:ss.zzz am/pm" + tag, dt, fs);
      EXPECT_EQ(out, "at 2024-03-05 02:07:09.045 pm" + k_);
    }
  }
}

TEST(DirectPaths, NumberOnlyDatePatternsMatchTheGeneralWalk) {
  // A day name after the pattern makes it take the general walk; the part before it must not change.
  const char* patterns[] = {"yyyy-mm-dd", "yyyy-mm-dd hh:nn",       "yy/m/d h:n:s", "d.m.yyyy",    "hh:mm",
                            "h:m",        "hh:nn:ss.zzz",           "z zz zzz",      "'Day' d",     "yyyyy mmm",
                            "\"at\" hh",  "dd/mm/yyyy hh:nn:ss.zzz", "y",             "x-q yyyy m"};
  const TDateTime values[] = {At(2024, 3, 5, 14, 7, 9, 45), At(44, 3, 15), At(9999, 12, 31, 23, 59, 59, 999),
                              At(1899, 12, 30), -1.25, At(2000, 1, 1, 0, 0, 0, 5)};
  TFormatSettings dots;
  dots.DateSeparator = '.';
  dots.TimeSeparator = '.';
  TFormatSettings none;
  none.DateSeparator = '\0';
  none.TimeSeparator = '\0';
  for (const TFormatSettings& fs : {TFormatSettings(), dots, none}) {
    for (const char* p : patterns) {
      for (TDateTime v : values) {
        const std::string general = FormatDateTime(std::string(p) + "'|'ddd", v, fs);
        EXPECT_EQ(FormatDateTime(p, v, fs) + "|" + FormatDateTime("ddd", v, fs), general) << p << " " << v;
      }
    }
  }
}

// Long time formats whose field text could read the ":" of a time stamp in its own way.
std::vector<TFormatSettings> TimeLocales() {
  std::vector<TFormatSettings> r(1);
  TFormatSettings dots;
  dots.TimeSeparator = '.';
  dots.LongTimeFormat = "hh.nn.ss";
  r.push_back(dots);
  TFormatSettings letters;
  letters.LongTimeFormat = "hh'h'nn'm'ss's'";
  r.push_back(letters);
  TFormatSettings units;
  units.LongTimeFormat = "hh\xE6\x99\x82nn\xE5\x88\x86ss\xE7\xA7\x92";  // hh時nn分ss秒
  r.push_back(units);
  TFormatSettings noDateSep;
  noDateSep.DateSeparator = '\0';
  noDateSep.LongTimeFormat = "hh/nn/ss";
  r.push_back(noDateSep);
  TFormatSettings twoChars;
  twoChars.LongTimeFormat = "hh:0nn:ss";
  r.push_back(twoChars);
  TFormatSettings ampm;
  ampm.LongTimeFormat = "hh:nn:ss ampm";
  r.push_back(ampm);
  return r;
}

TEST(DirectPaths, IsoTimeStampsReadAsTheGeneralParserReadsThem) {
  // The same text with "T" before the time takes the general parser.
  const char* texts[] = {"2024-03-05 14:07:09",       "2024-03-05 14:07",         "2024-03-05 00:00:00.5",
                         "2024-02-29 23:59:59.9996",  "2024-03-05 14:07:09.0454", "2024-03-05 14:07:09.123456",
                         "2023-02-29 10:00:00",       "2024-03-05 24:00:00",      "2024-03-05 23:60",
                         "2024-03-05 12:34:61",       "2024-03-05 1:07:09",       "2024-03-05 14:07:09.",
                         "2024-03-05 14:07:09.x",     "2024-13-05 10:00",         "0001-01-01 00:00:00",
                         "9999-12-31 23:59:59.999",   "2024-03-05 14:07:009",     "2024-03-05 14:07:09 ",
                         "2024-03-05 14:07:09.5Z"};
  for (const TFormatSettings& fs : TimeLocales()) {
    for (const char* text : texts) {
      std::string general = text;
      general[10] = 'T';
      TDateTime direct = -1, reference = -1;
      const bool ok = TryStrToDateTime(text, direct, fs);
      ASSERT_EQ(ok, TryStrToDateTime(general, reference, fs)) << fs.LongTimeFormat << " " << text;
      if (ok) {
        EXPECT_EQ(direct, reference) << fs.LongTimeFormat << " " << text;
      }
    }
  }
}

TEST(DirectPaths, IsoDatesReadAsDayCounts) {
  const struct {
    const char* text;
    bool ok;
    TDateTime value;
  } cases[] = {{"2000-01-02", true, At(2000, 1, 2)},  {"1899-12-30", true, 0},
               {"1600-02-29", true, At(1600, 2, 29)}, {"1900-02-29", false, 0},
               {"2024-3-05", true, At(2024, 3, 5)},               {"20240305", false, 0}};
  for (const auto& c : cases) {
    TDateTime v = -1;
    ASSERT_EQ(TryStrToDateTime(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(DirectPaths, ServerDateTextsFormatAsTheirDayCountsDo) {
  // Every pattern kind (numbers, names, markers, the locale's own patterns) over texts across the
  // calendar, times of every digit count, and texts that are not the server's form.
  const char* patterns[] = {"yyyy-mm-dd hh:nn", "",     "c",     "dddddd tt", "d/m/yy h:n:s.z am/pm",
                            "dddd mmmm aaa",    "ddddd t", "hh:nn:ss.zzz", "yyyy"};
  std::vector<std::string> texts = {"0001-01-01",          "0001-01-01 00:00:00.001", "1899-12-30 12:00",
                                    "1899-12-29 23:59:59.999", "9999-12-31 23:59:59.999", "2024-02-29 00:00:00",
                                    "2024-03-05 14:07:09.123456", "2024-03-05 14:07:09.5",
                                    // not the server's form: false, nothing appended
                                    "2024-03-05T14:07", " 2024-03-05", "2024-03-05 14:07:09 ", "infinity",
                                    "24:00:00", "2023-02-29", "2024-03-05 24:00:00", "1999-01-08 BC"};
  // Days spread over the calendar, each with a time of its own.
  for (int k = 0; k < 400; ++k) {
    const int year = 1 + (k * 2477) % 9999, month = 1 + k % 12, day = 1 + (k * 7) % 28;
    const int ms = static_cast<int>(static_cast<long long>(k) * 7919993 % 86400000);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, ms / 3600000,
                  ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    texts.push_back(buf);
  }
  // Where the direct path declines (another text, or a locale whose time format could read the ":"
  // in its own way) it appends nothing and the general path decides.
  const std::vector<TFormatSettings> locales = TimeLocales();
  for (std::size_t l = 0; l < locales.size(); ++l) {
    const TFormatSettings& fs = locales[l];
    for (const char* p : patterns) {
      for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::string& text = texts[t];
        std::string direct = "<";
        const bool ok = AppendFormatDateTimeText(direct, p, text, fs);
        const bool serverForm = t < 8 || t >= 16;
        if (l == 0) EXPECT_EQ(ok, serverForm) << p << " " << text;
        if (!serverForm) EXPECT_FALSE(ok) << fs.LongTimeFormat << " " << p << " " << text;
        if (!ok) {
          EXPECT_EQ(direct, "<");
          continue;
        }
        TDateTime v = 0;
        ASSERT_TRUE(TryStrToDateTime(text, v, fs)) << text;
        EXPECT_EQ(direct, "<" + FormatDateTime(p, v, fs)) << fs.LongTimeFormat << " " << p << " " << text;
      }
    }
  }
}

// Locales that differ in everything a date pattern writes: separators (none at all too), names,
// day period words, and long time formats the server's texts are read under.
std::vector<TFormatSettings> PatternLocales() {
  std::vector<TFormatSettings> r(1);
  r.push_back(GermanSettings());
  TFormatSettings us;
  us.DateSeparator = '/';
  us.ShortDateFormat = "m/d/yyyy";
  us.LongTimeFormat = "h:nn:ss ampm";
  us.ShortTimeFormat = "h:nn ampm";
  r.push_back(us);
  TFormatSettings none;
  none.DateSeparator = '\0';
  none.TimeSeparator = '\0';
  none.TimeAMString = "\xE5\x8D\x88\xE5\x89\x8D";  // 午前
  none.TimePMString = "\xE5\x8D\x88\xE5\x90\x8E";  // 午後
  r.push_back(none);
  TFormatSettings longNames;  // names that do not fit the room a value is first written into
  longNames.LongMonthNames.fill(std::string(300, 'M'));
  longNames.LongDayNames.fill(std::string(120, 'D'));
  r.push_back(longNames);
  return r;
}

TEST(DirectPaths, ServerTextsUnderEveryPatternTokenMatchTheGeneralPath) {
  // Every token and run length of the date patterns, alone and in the usual patterns, over dates
  // across the years 1 to 9999 with fractions of every length, hours around noon and midnight, and
  // texts without seconds or without a time.
  const std::string patterns[] = {
      "yyyy-mm-dd", "yyyy-mm-dd hh:nn", "hh:nn", "hh:nn:ss", "dd.mm.yyyy", "m/d/yy h:nn am/pm", "dddd, d mmmm yyyy",
      "y", "yy", "yyy", "yyyy", "yyyyy", "m", "mm", "mmm", "mmmm", "mmmmm", "d", "dd", "ddd", "dddd", "ddddd",
      "dddddd", "h", "hh", "hhh", "n", "nn", "nnn", "s", "ss", "sss", "z", "zz", "zzz", "zzzz", "t", "tt", "c", "",
      "h:m", "hh:mm:ss", "h am/pm", "hh AM/PM", "h a/p", "h A/P", "hh ampm", "aaa", "aaaa", "a", "am/pm hh",
      "hh:nn am/pm hh", "h:nn a/p h:nn", "yyyy/mm/dd", "hh:nn:ss.zzz", "yyyymmddhhnnsszzz", "'yyyy' \"hh\" yyyy",
      "x-q yyyy m e", "'open", "yyyy-mm-dd'T'hh:nn:ss.zzz", "d/m/yyyy h:n:s.z", "'" + std::string(300, 'x') + "' yyyy"};
  std::vector<std::string> texts;
  for (int k = 0; k < 400; ++k) {
    const int year = 1 + (k * 2477) % 9999, month = 1 + k % 12, day = 1 + (k * 7) % 28 + (k % 5 == 0 ? 3 : 0);
    const int ms = static_cast<int>(static_cast<long long>(k) * 7919993 % 86400000);
    char date[16], stamp[48];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, std::min(day, 28 + (month != 2) * 2));
    std::snprintf(stamp, sizeof stamp, "%s %02d:%02d:%02d", date, (k % 3 == 0 ? k % 24 : ms / 3600000),
                  ms / 60000 % 60, ms / 1000 % 60);
    std::string fraction = std::to_string(ms % 1000 + 1000).substr(1) + "0456";
    switch (k % 4) {
      case 0: texts.push_back(date); break;
      case 1: texts.push_back(std::string(stamp, 16)); break;        // no seconds
      case 2: texts.push_back(stamp); break;
      default: texts.push_back(std::string(stamp) + "." + fraction.substr(0, 1 + k % 6)); break;
    }
  }
  for (const char* t : {"0001-01-01", "9999-12-31 23:59:59.999999", "2024-02-29 12:00", "2024-03-05 00:00:00.05",
                        "1899-12-30 11:59:59.9", "1899-12-29 13:00:00.005"})
    texts.push_back(t);
  // Texts the server writes that no day count holds, and texts not in its form, go the general way.
  const char* others[] = {"infinity", "-infinity", "0044-03-15 BC", "2024-03-05 14:07:09 BC", "2024-03-05 14:07:09+01",
                          "0000-01-01", "2024-02-30", "2024-03-05 24:00", "2024-03-05T14:07", "2024-03-05 14:07:",
                          "2024/03/05", "2024-03-5", "2024-03-05 14:07:09.", "24:00:00", "14:07:09", ""};
  for (const TFormatSettings& fs : PatternLocales()) {
    for (const std::string& p : patterns) {
      for (const char* text : others) {
        std::string direct = "<";
        EXPECT_FALSE(AppendFormatDateTimeText(direct, p, text, fs)) << p << " " << text;
        EXPECT_EQ(direct, "<");
      }
      for (const std::string& text : texts) {
        std::string direct = "<";
        // Without a time separator the locale could read a time stamp's ":" in its own way: the
        // general path decides those.
        const bool declined = fs.TimeSeparator == '\0' && text.size() > 10;
        ASSERT_EQ(AppendFormatDateTimeText(direct, p, text, fs), !declined) << p << " " << text;
        std::string general = "<";
        if (!declined) {
          TDateTime v = 0;
          ASSERT_TRUE(TryStrToDateTime(text, v, fs)) << text;
          AppendFormatDateTime(general, p, v, fs);
        }
        ASSERT_EQ(direct, general) << fs.ShortDateFormat << " | " << p << " | " << text;
      }
    }
  }
}

}  // namespace
