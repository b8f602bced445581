// What every date pattern token writes, and what the server's date and time texts are read as,
// recorded as tables of expected lines (tests/data/date_goldens.txt): day counts and server texts
// under every token in four locales, and the reading of texts with infinity, BC, years after 9999,
// 24:00:00, offsets and fractions of one to six digits.
//
// After a deliberate change of output, VANTORY_WRITE_GOLDEN=<file> writes the lines the code gives
// now to <file> (the test still compares them with the recorded ones).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "datetime.h"
#include "test_locales.h"

namespace {

// Locales that differ in everything a pattern writes: separators (none at all too), names, day
// period words and the locale's own patterns.
std::vector<std::pair<std::string, TFormatSettings>> Locales() {
  std::vector<std::pair<std::string, TFormatSettings>> r;
  r.emplace_back("C", TFormatSettings());
  TFormatSettings de = GermanSettings();
  de.LongDateFormat = "dddd, d. mmmm yyyy";
  de.ShortTimeFormat = "hh:nn";
  r.emplace_back("de", de);
  TFormatSettings us;
  us.DateSeparator = '/';
  us.ShortDateFormat = "m/d/yyyy";
  us.LongDateFormat = "dddd, mmmm d, yyyy";
  us.LongTimeFormat = "h:nn:ss ampm";
  us.ShortTimeFormat = "h:nn ampm";
  r.emplace_back("us", us);
  TFormatSettings ja;
  ja.DateSeparator = '\0';
  ja.TimeSeparator = '\0';
  ja.ShortDateFormat = "yyyy/mm/dd";
  ja.LongTimeFormat = "hh\xE6\x99\x82nn\xE5\x88\x86ss\xE7\xA7\x92";  // hh時nn分ss秒
  ja.TimeAMString = "\xE5\x8D\x88\xE5\x89\x8D";                      // 午前
  ja.TimePMString = "\xE5\x8D\x88\xE5\x90\x8E";                      // 午後
  r.emplace_back("ja", ja);
  return r;
}

// Every token and run length, alone and in the patterns exports use.
const char* const kPatterns[] = {
    "y", "yy", "yyy", "yyyy", "yyyyy", "m", "mm", "mmm", "mmmm", "mmmmm", "d", "dd", "ddd", "dddd", "ddddd",
    "dddddd", "h", "hh", "hhh", "n", "nn", "nnn", "s", "ss", "sss", "z", "zz", "zzz", "zzzz", "t", "tt", "c", "",
    "h:m", "hh:mm:ss", "h am/pm", "hh AM/PM", "h a/p", "h A/P", "hh ampm", "aaa", "aaaa", "a", "am/pm hh",
    "hh:nn am/pm hh", "h:nn a/p h:nn", "h:nn:ss am/pm", "m/d/yyyy", "m/d/yy h:nn am/pm", "dddd d mmmm yyyy",
    "dddd, d mmmm yyyy", "dd.mm.yyyy", "yyyy-mm-dd", "yyyy-mm-dd hh:nn", "yyyy-mm-dd hh:nn:ss",
    "yyyy/mm/dd", "hh:nn:ss.zzz", "yyyymmddhhnnsszzz", "'yyyy' \"hh\" yyyy", "x-q yyyy m e", "'open",
    "yyyy-mm-dd'T'hh:nn:ss.zzz", "d/m/yyyy h:n:s.z", "ddddd t", "dddddd tt"};

// Day counts of dates and times with something to show: years of one to four digits, both sides of
// 1899-12-30, midnight, noon, the hours after them, the last millisecond, days beyond the years 1
// to 9999, and no date at all.
std::vector<TDateTime> DayCounts() {
  auto at = [](int y, int mo, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
    return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, n, s, ms));
  };
  return {at(2024, 3, 5, 14, 7, 9, 123), at(2024, 3, 5),          at(2005, 1, 9, 0, 0, 0, 1),
          at(1999, 12, 31, 12, 0, 0, 50),  at(1, 1, 1),             at(45, 6, 7, 1, 2, 3, 400),
          at(999, 10, 11, 11, 59, 59, 999), at(9999, 12, 31, 23, 59, 59, 999), at(1899, 12, 30, 12),
          at(1899, 12, 29, 6, 30),         at(1900, 2, 28, 13, 0, 0, 5),       at(2000, 2, 29, 23, 1, 2),
          0.25,                            3e6,                     -1e6,
          std::nan(""),                    1e12};
}

// The server's texts of dates, times, time stamps with and without zones, and texts that are
// not its form.
const char* const kServerTexts[] = {
    "2024-03-05", "2024-03-05 14:07", "2024-03-05 14:07:09", "2024-03-05 14:07:09.1", "2024-03-05 14:07:09.12",
    "2024-03-05 14:07:09.123", "2024-03-05 14:07:09.1234", "2024-03-05 14:07:09.12345",
    "2024-03-05 14:07:09.123456", "2024-03-05 00:00:00.000001", "2024-03-05 12:30:00", "2024-03-05 23:59:59.999999",
    "0001-01-01", "0045-06-07 01:02:03.4", "9999-12-31 23:59:59.999", "1899-12-30 12:00", "1899-12-29 06:30",
    "2000-02-29", "2023-02-29", "2024-13-01", "0000-01-01", "2024-03-05 14:07:09+01", "2024-03-05 14:07:09.5-08",
    "2024-03-05 14:07:09+05:30", "2024-03-05 14:07:09.123456+00", "2024-03-05T14:07:09", "2024-03-05 14:07:09Z",
    "14:07:09", "14:07:09.123456", "14:07", "14:07:09+01", "14:07:09.25-05:30", "00:00:00", "24:00:00",
    "24:00:00+00", "24:00:00-05:30", "24:00:01", "2024-03-05 24:00:00", "infinity", "-infinity", "Infinity",
    "0044-03-15 BC", "0044-03-15 14:07:09 BC", "0044-03-15 14:07:09+00 BC", "10000-01-02", "12000-03-04 05:06:07",
    "12000-03-04 05:06:07.25", "294276-12-31 23:59:59.999999+05:30", "12000-02-29", "10100-02-29",
    "10000-01-02 5:06", "09999-12-31", " 2024-03-05", "2024-03-05 ", "2024-03-5", "2024/03/05", "2024-03-05 14:07:",
    "2024-03-05 14:07:09.", "20240305", "", "yesterday"};

std::string Shown(TDateTime v) {
  if (std::isnan(v)) return "nan";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9f", v);
  return buf;
}

// One line per locale, pattern and value: what AppendFormatDateTime writes for a day count and
// what AppendFormatDateTimeText writes for a server text ("-" where it declines).
void FormattedLines(std::vector<std::string>& lines) {
  for (const auto& [name, fs] : Locales()) {
    for (const char* p : kPatterns) {
      for (TDateTime v : DayCounts())
        lines.push_back(name + " | " + p + " | " + Shown(v) + " | " + FormatDateTime(p, v, fs));
      for (const char* text : kServerTexts) {
        std::string out;
        const bool read = AppendFormatDateTimeText(out, p, text, fs);
        lines.push_back(name + " | " + p + " | '" + text + "' | " + (read ? out : "-"));
      }
    }
  }
}

// One line per locale and server text: the day count read from it, its calendar date as read in
// place, and whether it is a date after the year 9999.
void ReadLines(std::vector<std::string>& lines) {
  for (const auto& [name, fs] : Locales()) {
    for (const char* text : kServerTexts) {
      TDateTime v = 0;
      const bool read = TryStrToDateTime(text, v, fs);
      int y = 0, m = 0, d = 0;
      const bool day = TryReadServerDate(text, y, m, d, fs);
      char date[32] = "-";
      if (day) std::snprintf(date, sizeof date, "%d-%d-%d", y, m, d);
      lines.push_back(name + " | '" + text + "' | " + (read ? FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v) : "-") +
                      " | " + date + " | " + (IsServerDateTextAfterYear9999(text) ? "after 9999" : "-"));
    }
  }
}

std::vector<std::string> RecordedLines() {
  const char* dir = std::getenv("VANTORY_SOURCE_DIR");
  std::ifstream in(std::string(dir ? dir : ".") + "/platform/tests/data/date_goldens.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(DateGoldens, EveryTokenAndServerTextGivesTheRecordedText) {
  std::vector<std::string> lines;
  FormattedLines(lines);
  ReadLines(lines);
  if (const char* path = std::getenv("VANTORY_WRITE_GOLDEN")) {
    std::ofstream out(path);
    for (const std::string& line : lines) out << line << '\n';
  }
  const std::vector<std::string> recorded = RecordedLines();
  ASSERT_EQ(lines.size(), recorded.size()) << "set VANTORY_SOURCE_DIR to the source tree";
  int shown = 0;
  for (std::size_t i = 0; i < lines.size() && shown < 20; ++i) {
    if (lines[i] == recorded[i]) continue;
    ADD_FAILURE() << "line " << i + 1 << "\n  recorded: " << recorded[i] << "\n  now:      " << lines[i];
    ++shown;
  }
}

}  // namespace
