/*
 * Tests a date and time library whose TDateTime is a double: the whole part counts days from
 * 1899-12-30 and the fraction is the time of day. The tests cover encoding, decoding and validity
 * checks, FormatDateTime with every pattern token under several TFormatSettings, and
 * TryStrToDateTime. They also check that formatted text reads back, and that server dates after
 * year 9999 are recognised but never converted. The helpers At and Iso, and the three settings
 * builders, are shared by all of the tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "datetime.h"
#include "exceptions.h"

namespace {

// EncodeDate and EncodeTime throw EConvertError on invalid fields, so At throws too rather than
// returning a sentinel. For a negative day, ComposeDateTime moves away from zero: At(1899, 12, 29,
// 6) is -1.25, not -0.75.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
}

// Day-month-year settings with "," as decimal separator.
TFormatSettings GermanStyle() {
  // Only the listed fields change; everything else keeps the defaults that the other tests rely
  // on.
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = ".";
  fs.DateSeparator = '.';
  fs.ShortDateFormat = "dd.mm.yyyy";
  fs.LongDateFormat = "dddd, d. mmmm yyyy";
  // The name arrays are zero-based: index 2 holds month 3.
  fs.LongMonthNames[2] = "M\xC3\xA4rz";
  // Day names are indexed by DayOfWeek minus one, so Tuesday (DayOfWeek 3) sits at index 2.
  fs.LongDayNames[2] = "Dienstag";
  return fs;
}

// Month-day-year settings with a 12-hour clock.
TFormatSettings UsStyle() {
  TFormatSettings fs;
  fs.DateSeparator = '/';
  fs.ShortDateFormat = "mm/dd/yyyy";
  // With "ampm" in the pattern, hours print on a 12-hour clock: 14 becomes "02 PM".
  fs.ShortTimeFormat = "hh:nn ampm";
  fs.LongTimeFormat = "hh:nn:ss ampm";
  return fs;
}

// Year-month-day with unit words after the fields.
TFormatSettings UnitStyle() {
  TFormatSettings fs;
  // Bytes that are not pattern letters are copied literally without quotes, and the round-trip
  // test expects the parser to match them back.
  fs.ShortDateFormat = "yyyy\xE5\xB9\xB4mm\xE6\x9C\x88" "dd\xE6\x97\xA5";     // yyyy年mm月dd日
  fs.LongTimeFormat = "hh\xE6\x99\x82nn\xE5\x88\x86ss\xE7\xA7\x92";          // hh時nn分ss秒
  fs.ShortTimeFormat = "hh\xE6\x99\x82nn\xE5\x88\x86";
  return fs;
}

// Iso gives fixed-width text under default settings, so comparing two strings compares values to
// the millisecond.
std::string Iso(TDateTime dt) { return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", dt, TFormatSettings()); }

TEST(DateTime, DayCountsOfKnownDates) {
  // Day 0 is 1899-12-30, so 1899-12-31 is 1 and 1900-01-01 is 2.
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2024, 1, 1), 45292.0);
  EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
  // Dates before day 0 have negative counts.
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
  // A time is the fraction of 24 hours: 12:00 is 0.5.
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  // DayOfWeek runs from 1 for Sunday to 7 for Saturday.
  EXPECT_EQ(DayOfWeek(0), 7);                       // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);  // Monday
  // The fraction 0.9 does not push the value onto the next day, so it is still Tuesday (3).
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5) + 0.9), 3);
}

TEST(DateTime, InvalidDatesAndTimes) {
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
  // 1900 is not a leap year because it is divisible by 100 but not by 400; 2000 is divisible by
  // 400, so it is.
  EXPECT_FALSE(IsValidDate(1900, 2, 29));
  EXPECT_FALSE(IsValidDate(2023, 2, 29));
  EXPECT_FALSE(IsValidDate(0, 1, 1));
  EXPECT_FALSE(IsValidDate(10000, 1, 1));
  EXPECT_FALSE(IsValidDate(2024, 13, 1));
  EXPECT_FALSE(IsValidDate(2024, 4, 31));
  TDateTime t = -1;
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, t));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, t));
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, t));
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
}

// Every valid day from 0001-01-01 to 9999-12-31 must get the previous count plus one, which is
// 3652059 days in all, so no gaps or duplicates can hide. Day numbers up to 31 in every month are
// tried, and invalid ones are skipped through TryEncodeDate.
TEST(DateTime, EveryDayOfTheCalendarRoundTrips) {
  double expected = EncodeDate(1, 1, 1);
  for (int y = 1; y <= 9999; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= 31; ++d) {
        TDateTime dt = 0;
        if (!TryEncodeDate(y, m, d, dt)) continue;
        ASSERT_EQ(dt, expected) << y << "-" << m << "-" << d;
        int yy = 0, mm = 0, dd = 0;
        // Adding 0.75 checks that a time of day never changes the decoded date.
        DecodeDate(ComposeDateTime(dt, 0.75), yy, mm, dd);
        ASSERT_TRUE(yy == y && mm == m && dd == d) << y << "-" << m << "-" << d;
        expected += 1;
      }
    }
  }
}

TEST(DateTime, NegativeCountsAddTheTimeOfDay) {
  int y, m, d, h, n, s, ms;
  // For -1.25 the whole part -1 gives 1899-12-29, and the fraction's size, 0.25, gives 06:00.
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, n, s, ms);
  // Packs the year, month and day into one number so that a single comparison checks all three.
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(At(1899, 12, 29, 6), -1.25);
  // A negative day takes its time away from zero, while a positive day adds it (next line).
  EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
  EXPECT_EQ(ComposeDateTime(2, 0.25), 2.25);
  EXPECT_EQ(Iso(At(1, 1, 1, 23, 59, 59, 999)), "0001-01-01 23:59:59.999");
}

TEST(DateTime, TimeIsRoundedToTheMillisecondButStaysOnItsDay) {
  int h, n, s, ms;
  DecodeTime(EncodeTime(13, 45, 30, 123), h, n, s, ms);
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 134530123);
  // Just short of midnight stays on its day.
  TDateTime late = EncodeDate(2024, 3, 5) + (86400000.0 - 0.2) / 86400000.0;
  EXPECT_EQ(Iso(late), "2024-03-05 23:59:59.999");
  // On the last day of the calendar, rolling over would reach year 10000, which is out of range.
  EXPECT_EQ(Iso(EncodeDate(9999, 12, 31) + (86400000.0 - 0.2) / 86400000.0), "9999-12-31 23:59:59.999");
}

struct DateFormatCase {
  const char* pattern;
  const char* expected;
};

TEST(FormatDateTime, EveryToken) {
  const TFormatSettings fs;
  // The fixed value is 2024-03-05 14:07:09.045. In the cases below, "m" right after an hour field
  // means minutes ("h:m" gives "14:7"), and "/" prints as the default DateSeparator "-".
  const TDateTime dt = At(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
  // "am/pm" and "a/p" follow the case written in the pattern, but "ampm" uses the locale strings.
  // A marker only switches to a 12-hour clock for hours before it ("ampm h" gives "PM 14").
  // Unknown letters are copied as they are, and an unclosed quote runs to the end of the pattern.
  const DateFormatCase cases[] = {
      {"yyyy-mm-dd", "2024-03-05"},
      {"yy", "24"},
      {"y", "24"},
      {"yyyy", "2024"},
      {"d", "5"},
      {"dd", "05"},
      {"ddd", "Tue"},
      {"dddd", "Tuesday"},
      {"ddddd", "2024-03-05"},
      {"dddddd", "Tuesday, 5 March 2024"},
      {"m", "3"},
      {"mm", "03"},
      {"mmm", "Mar"},
      {"mmmm", "March"},
      {"h", "14"},
      {"hh", "14"},
      {"n", "7"},
      {"nn", "07"},
      {"s", "9"},
      {"ss", "09"},
      {"z", "45"},
      {"zzz", "045"},
      {"hh:nn:ss.zzz", "14:07:09.045"},
      {"h:m", "14:7"},
      {"hh:mm", "14:07"},
      {"mm/dd hh:mm", "03-05 14:07"},
      {"hh 'h' mm", "14 h 07"},
      {"hh:nn mm", "14:07 03"},
      {"h:nn ampm", "2:07 PM"},
      {"h:nn am/pm", "2:07 pm"},
      {"h:nn AM/PM", "2:07 PM"},
      {"h:nn a/p", "2:07 p"},
      {"h:nn A/P", "2:07 P"},
      {"hh ampm", "02 PM"},
      {"ampm h", "PM 14"},
      {"h 'am/pm'", "14 am/pm"},
      {"c", "2024-03-05 14:07:09"},
      {"", "2024-03-05 14:07:09"},
      {"t", "14:07"},
      {"tt", "14:07:09"},
      {"aaa", "Tue"},
      {"aaaa", "Tuesday"},
      {"dd/mm/yyyy", "05-03-2024"},
      {"'Day' d", "Day 5"},
      {"\"hh\" hh", "hh 14"},
      {"yyyy 'year", "2024 year"},
      {"d-x-q", "5-x-q"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, dt, fs), c.expected) << c.pattern;
}

TEST(FormatDateTime, MidnightNoonAndEarlyYears) {
  const TFormatSettings fs;
  // Under "c" the time part is left out when it is exactly midnight.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5), fs), "2024-03-05");
  // On the 12-hour clock, hour 0 prints as 12 AM and hour 12 prints as 12 PM.
  EXPECT_EQ(FormatDateTime("h ampm", EncodeDate(2024, 3, 5), fs), "12 AM");
  EXPECT_EQ(FormatDateTime("h ampm", At(2024, 3, 5, 12), fs), "12 PM");
  EXPECT_EQ(FormatDateTime("h:nn a/p", At(2024, 3, 5, 0, 30), fs), "12:30 a");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDate(44, 3, 15), fs), "0044-03-15");
  EXPECT_EQ(FormatDateTime("yy", EncodeDate(2005, 1, 1), fs), "05");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25, fs), "1899-12-29 06:00");
  // A time-only value still prints day 0 under "c", because its time is not zero.
  EXPECT_EQ(FormatDateTime("c", EncodeTime(8, 30, 0, 0), fs), "1899-12-30 08:30:00");
}

TEST(FormatDateTime, LocaleSeparatorsNamesAndFormats) {
  const TDateTime dt = At(2024, 3, 5, 14, 7, 9, 45);
  TFormatSettings de = GermanStyle();
  EXPECT_EQ(FormatDateTime("c", dt, de), "05.03.2024 14:07:09");
  EXPECT_EQ(FormatDateTime("dddddd", dt, de), "Dienstag, 5. M\xC3\xA4rz 2024");
  // Under these settings "/" prints as the DateSeparator ".".
  EXPECT_EQ(FormatDateTime("dd/mm/yy", dt, de), "05.03.24");
  de.TimeSeparator = '.';
  // ":" in a pattern prints as the TimeSeparator.
  EXPECT_EQ(FormatDateTime("hh:nn", dt, de), "14.07");
  const TFormatSettings us = UsStyle();
  // "c" joins ShortDateFormat and LongTimeFormat with a space, so the US settings give 12-hour
  // time.
  EXPECT_EQ(FormatDateTime("c", dt, us), "03/05/2024 02:07:09 PM");
  EXPECT_EQ(FormatDateTime("t", dt, us), "02:07 PM");
  TFormatSettings own;
  own.TimeAMString = "vorm.";
  own.TimePMString = "nachm.";
  EXPECT_EQ(FormatDateTime("h:nn ampm", At(2024, 3, 5, 9, 5), own), "9:05 vorm.");
}

// A locale pattern that refers to itself stops: the reference writes nothing, the rest stands.
TEST(FormatDateTime, SelfReferringFormatsStop) {
  TFormatSettings fs;
  fs.LongTimeFormat = "tt";
  // Inside LongTimeFormat, "tt" refers to itself and writes nothing, which leaves only the
  // trailing space.
  EXPECT_EQ(FormatDateTime("c", At(2024, 3, 5, 1), fs), "2024-03-05 ");
  EXPECT_EQ(FormatDateTime("yyyy tt", At(2024, 3, 5, 1), fs), "2024 ");
  fs.ShortDateFormat = "c";
  // Both locale patterns now refer back, so nothing remains of the nested expansions except their
  // separating spaces.
  EXPECT_EQ(FormatDateTime("c", At(2024, 3, 5, 1), fs), "  ");
}

struct ParseCase {
  const char* text;
  bool ok;
  const char* iso;  // the value as yyyy-mm-dd hh:nn:ss.zzz
};

// v starts at -12345, so a success that writes nothing shows up as a wrong Iso text. ASSERT_EQ
// returns only from this helper, so the caller's later CheckParse calls still run.
void CheckParse(const ParseCase* cases, std::size_t n, const TFormatSettings& fs) {
  for (std::size_t i = 0; i < n; ++i) {
    const ParseCase& c = cases[i];
    TDateTime v = -12345;
    ASSERT_EQ(TryStrToDateTime(c.text, v, fs), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(Iso(v), c.iso) << c.text;
    }
  }
}

// Expected outcomes: digits below the millisecond are cut, not rounded (".0456" gives 045). Zone
// offsets and "Z" are accepted but do not shift the value. A time alone lands on day 0. "T" with
// nothing after it, a bare hour, a trailing dot, 24:00, BC and bare numbers all fail.
TEST(StrToDateTime, IsoTextAndTheDefaultFormat) {
  const ParseCase cases[] = {
      {"2024-03-05", true, "2024-03-05 00:00:00.000"},
      {"  2024-03-05  ", true, "2024-03-05 00:00:00.000"},
      {"2024-03-05 14:07:09", true, "2024-03-05 14:07:09.000"},
      {"2024-03-05T14:07:09.045", true, "2024-03-05 14:07:09.045"},
      {"2024-03-05 14:07", true, "2024-03-05 14:07:00.000"},
      {"2024-03-05 14:07:09.0456", true, "2024-03-05 14:07:09.045"},
      {"2024-03-05 14:07:09.0454", true, "2024-03-05 14:07:09.045"},
      {"2024-03-05 14:07:09.5", true, "2024-03-05 14:07:09.500"},
      {"2024-03-05 14:07:09.123456+05:30", true, "2024-03-05 14:07:09.123"},
      {"2024-03-05 14:07:09+01", true, "2024-03-05 14:07:09.000"},
      {"2024-03-05 14:07:09-0530", true, "2024-03-05 14:07:09.000"},
      {"2024-03-05T14:07:09Z", true, "2024-03-05 14:07:09.000"},
      {"1883-11-18 12:03:58-07:52:58", true, "1883-11-18 12:03:58.000"},
      // digits below the millisecond are cut, never carried into the second, day or year
      {"2024-03-05 23:59:59.9996", true, "2024-03-05 23:59:59.999"},
      {"2024-03-05T23:59:59.9996", true, "2024-03-05 23:59:59.999"},
      {"9999-12-31 23:59:59.999999", true, "9999-12-31 23:59:59.999"},
      {"9999-12-31 23:59:59.999999+00", true, "9999-12-31 23:59:59.999"},
      {"2024-03-05 14:07:59.9999", true, "2024-03-05 14:07:59.999"},
      {"23:59:59.999999", true, "1899-12-30 23:59:59.999"},
      {"23:59:59.9996+02", true, "1899-12-30 23:59:59.999"},
      {"0001-01-01 00:00:00", true, "0001-01-01 00:00:00.000"},
      {"9999-12-31 23:59:59.999", true, "9999-12-31 23:59:59.999"},
      {"1899-12-29 06:00", true, "1899-12-29 06:00:00.000"},
      {"2024/3/5", true, "2024-03-05 00:00:00.000"},
      {"2024-03-05 2:07 PM", true, "2024-03-05 14:07:00.000"},
      // a time alone
      {"14:07", true, "1899-12-30 14:07:00.000"},
      {"14:07:09.25", true, "1899-12-30 14:07:09.250"},
      {"2:07 PM", true, "1899-12-30 14:07:00.000"},
      {"2:07 pm", true, "1899-12-30 14:07:00.000"},
      {"12:00 AM", true, "1899-12-30 00:00:00.000"},
      {"12:30 PM", true, "1899-12-30 12:30:00.000"},
      {"14:07:09+02", true, "1899-12-30 14:07:09.000"},
      // values that do not convert
      {"", false, ""},
      {"infinity", false, ""},
      {"-infinity", false, ""},
      {"0044-03-15 BC", false, ""},
      {"0044-03-15 12:00:00 BC", false, ""},
      {"2024-02-30", false, ""},
      {"2024-13-01", false, ""},
      {"0000-01-01", false, ""},
      {"10000-01-01", false, ""},
      {"24:00:00", false, ""},
      {"24:00:00+00", false, ""},
      {"2024-03-05 24:00:00", false, ""},
      {"12:60", false, ""},
      {"13:00 PM", false, ""},
      {"2024-03-05 14:07 xyz", false, ""},
      {"2024-03-05T", false, ""},
      {"2024-03-05 14", false, ""},
      {"2024-03-05 14:07:09.", false, ""},
      {"2024-03-05 14:07:09+99:00", false, ""},
      {"2024-03-05 14:07:09+01:", false, ""},
      {"2024-03-05X14:07", false, ""},
      {"42", false, ""},
      {"4.2", false, ""},
      {"abc", false, ""},
      {"2024-03", false, ""},
  };
  CheckParse(cases, std::size(cases), TFormatSettings());
}

TEST(StrToDateTime, LocaleOrderAndSeparators) {
  // The day-month-year order accepts ".", "/" and "-" as date separators, reads the two-digit year
  // 24 as 2024, takes a comma before the fraction, and still reads ISO text.
  const ParseCase dmy[] = {
      {"05.03.2024", true, "2024-03-05 00:00:00.000"},
      {"5.3.2024 14:07", true, "2024-03-05 14:07:00.000"},
      {"05/03/2024 14:07:09,5", true, "2024-03-05 14:07:09.500"},
      {"05-03-2024", true, "2024-03-05 00:00:00.000"},
      {"05.03.24", true, "2024-03-05 00:00:00.000"},
      {"2024-03-05 14:07:09.25", true, "2024-03-05 14:07:09.250"},
      {"31.02.2024", false, ""},
      {"05.03", false, ""},
      {"05.03.2024 14:07:09,", false, ""},
  };
  CheckParse(dmy, std::size(dmy), GermanStyle());
  // Month comes first here, so month 13 fails.
  const ParseCase mdy[] = {
      {"03/05/2024 2:07:09 PM", true, "2024-03-05 14:07:09.000"},
      {"3/5/2024", true, "2024-03-05 00:00:00.000"},
      {"12/31/2024 12:00 AM", true, "2024-12-31 00:00:00.000"},
      {"13/05/2024", false, ""},
  };
  CheckParse(mdy, std::size(mdy), UsStyle());
  // The unit bytes must match the pattern; a trailing ":" or a date without a day fails.
  const ParseCase units[] = {
      {"2024\xE5\xB9\xB4" "03\xE6\x9C\x88" "05\xE6\x97\xA5", true, "2024-03-05 00:00:00.000"},
      {"2024\xE5\xB9\xB4" "03\xE6\x9C\x88" "05\xE6\x97\xA5 14\xE6\x99\x82" "07\xE5\x88\x86" "09\xE7\xA7\x92",
       true, "2024-03-05 14:07:09.000"},
      {"14\xE6\x99\x82" "07\xE5\x88\x86", true, "1899-12-30 14:07:00.000"},
      {"2024/03/05 14:07", true, "2024-03-05 14:07:00.000"},
      {"2024-03-05 14:07:09", true, "2024-03-05 14:07:09.000"},
      {"14:07:", false, ""},
      {"2024\xE5\xB9\xB4" "03", false, ""},
  };
  CheckParse(units, std::size(units), UnitStyle());
  TFormatSettings hu;
  // Dots followed by spaces, with a trailing dot, still allow a compact "2024.03.05".
  hu.ShortDateFormat = "yyyy. mm. dd.";
  const ParseCase dotted[] = {
      {"2024. 03. 05.", true, "2024-03-05 00:00:00.000"},
      {"2024. 03. 05. 14:07", true, "2024-03-05 14:07:00.000"},
      {"2024.03.05", true, "2024-03-05 00:00:00.000"},
  };
  CheckParse(dotted, std::size(dotted), hu);
}

TEST(StrToDateTime, FormattedTextReadsBack) {
  // Each settings object formats its ShortDateFormat and LongTimeFormat joined by a space, then
  // must read the text back to the same value. The values include both ends of the calendar, a
  // negative day and a leap day.
  const TFormatSettings settings[] = {TFormatSettings(), GermanStyle(), UsStyle(), UnitStyle()};
  const TDateTime values[] = {At(2024, 3, 5, 14, 7, 9), At(1, 1, 1), At(9999, 12, 31, 23, 59, 59),
                              At(1899, 12, 29, 6), At(1970, 1, 1, 0, 0, 1), At(2000, 2, 29, 12)};
  for (const auto& fs : settings) {
    for (TDateTime v : values) {
      const std::string text = FormatDateTime(fs.ShortDateFormat + " " + fs.LongTimeFormat, v, fs);
      TDateTime back = 0;
      ASSERT_TRUE(TryStrToDateTime(text, back, fs)) << text;
      EXPECT_EQ(Iso(back), Iso(v)) << text;
    }
  }
}

TEST(StrToDateTime, FailureMessage) {
  try {
    StrToDateTime("infinity", TFormatSettings());
    FAIL();
  } catch (const EConvertError& e) {
    // The failure message quotes the input text exactly as it was given.
    EXPECT_STREQ(e.what(), "'infinity' is not a valid date and time");
  }
  // Noon on day 0 parses to exactly 0.5.
  EXPECT_EQ(StrToDateTime("1899-12-30 12:00", TFormatSettings()), 0.5);
}

// The server prints years of any length (dates up to 5874897): such a date or time stamp is known for
// what it is, and no day count is read from it.
TEST(ServerDateText, YearsAfter9999AreKnownAndNotReadAsADay) {
  struct Case {
    const char* text;
    bool after9999;
  };
  const Case cases[] = {
      {"10000-01-02", true},
      {"12000-03-04 05:06:07", true},
      {"12000-03-04 05:06:07.25", true},
      {"12000-03-04 05:06:07+00", true},
      {"294276-12-31 23:59:59.999999+05:30", true},
      {"5874897-12-31", true},  // the last day of the date type
      {"12000-02-29", true},   // a leap year
      {"10100-02-29", false},  // none
      {"10000-13-01", false},
      {"10000-01-32", false},
      {"10000-01-02x", false},
      {"10000-01-02 5:06", false},
      {"9999-12-31", false},
      {"09999-12-31", false},
      {"infinity", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsServerDateTextAfterYear9999(c.text), c.after9999) << c.text;
    TDateTime v = 0;
    // Only texts recognised as after 9999 are required to fail parsing; the others are checked
    // only for recognition.
    if (c.after9999) {
      EXPECT_FALSE(TryStrToDateTime(c.text, v, TFormatSettings())) << c.text;
    }
  }
}

}  // namespace
