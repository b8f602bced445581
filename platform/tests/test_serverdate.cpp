// Reading the server's date and time texts into their parts.
#include <gtest/gtest.h>

#include <string>

#include "serverdate.h"

namespace {

// The parts of a text as one line: kind, date, era, time, seconds, fraction, mark and offset.
std::string Parts(const TServerDateText& t) {
  static const char* const kinds[] = {"date", "time", "stamp", "infinity", "-infinity"};
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s %d-%d-%d/%d%s %d:%d:%d%s .%s mark'%c' %s%d", kinds[t.Kind], t.Year, t.Month,
                t.Day, t.YearDigits, t.BC ? " BC" : "", t.Hour, t.Min, t.Sec, t.HasSeconds ? "s" : "",
                std::string(t.Fraction).c_str(), t.TimeMark ? t.TimeMark : '_', t.HasOffset ? "off" : "",
                t.OffsetSeconds);
  return buf;
}

TEST(ServerDateText, ReadsEveryFormTheServerPrints) {
  struct Case {
    const char* text;
    const char* parts;  // "-" where the text is not read
    bool beyond;        // no day count holds it
  };
  const Case cases[] = {
      {"2024-03-05", "date 2024-3-5/4 0:0:0 . mark'_' 0", false},
      {"0001-01-01", "date 1-1-1/4 0:0:0 . mark'_' 0", false},
      {"2024-03-05 14:07", "stamp 2024-3-5/4 14:7:0 . mark' ' 0", false},
      {"2024-03-05 14:07:09", "stamp 2024-3-5/4 14:7:9s . mark' ' 0", false},
      {"2024-03-05T14:07:09", "stamp 2024-3-5/4 14:7:9s . mark'T' 0", false},
      {"2024-03-05 14:07:09.1", "stamp 2024-3-5/4 14:7:9s .1 mark' ' 0", false},
      {"2024-03-05 14:07:09.123456", "stamp 2024-3-5/4 14:7:9s .123456 mark' ' 0", false},
      {"2024-03-05 14:07:09.5+01", "stamp 2024-3-5/4 14:7:9s .5 mark' ' off3600", false},
      {"2024-03-05 14:07:09-05:30", "stamp 2024-3-5/4 14:7:9s . mark' ' off-19800", false},
      {"1900-01-01 00:00:00+00:09:21", "stamp 1900-1-1/4 0:0:0s . mark' ' off561", false},
      {"14:07:09.25", "time 0-0-0/0 14:7:9s .25 mark'_' 0", false},
      {"14:07:09-08", "time 0-0-0/0 14:7:9s . mark'_' off-28800", false},
      {"24:00:00", "time 0-0-0/0 24:0:0s . mark'_' 0", true},
      {"24:00:00+05:30", "time 0-0-0/0 24:0:0s . mark'_' off19800", true},
      {"infinity", "infinity 0-0-0/0 0:0:0 . mark'_' 0", true},
      {"-infinity", "-infinity 0-0-0/0 0:0:0 . mark'_' 0", true},
      {"0044-03-15 BC", "date 44-3-15/4 BC 0:0:0 . mark'_' 0", true},
      {"0044-03-15 14:07:09+00 BC", "stamp 44-3-15/4 BC 14:7:9s . mark' ' off0", true},
      {"12000-02-29", "date 12000-2-29/5 0:0:0 . mark'_' 0", true},
      {"5874897-12-31", "date 5874897-12-31/7 0:0:0 . mark'_' 0", true},
      {"294276-12-31 23:59:59.999999+05:30", "stamp 294276-12-31/6 23:59:59s .999999 mark' ' off19800", true},
      // The 29 February of the years before Christ the server counts as leap years (N BC is the year
      // 1 - N), in every form.
      {"0001-02-29 BC", "date 1-2-29/4 BC 0:0:0 . mark'_' 0", true},
      {"0005-02-29 BC", "date 5-2-29/4 BC 0:0:0 . mark'_' 0", true},
      {"0401-02-29 BC", "date 401-2-29/4 BC 0:0:0 . mark'_' 0", true},
      {"4713-02-29 BC", "date 4713-2-29/4 BC 0:0:0 . mark'_' 0", true},
      {"0001-02-29 00:00 BC", "stamp 1-2-29/4 BC 0:0:0 . mark' ' 0", true},
      {"0005-02-29 00:00:00.5 BC", "stamp 5-2-29/4 BC 0:0:0s .5 mark' ' 0", true},
      {"0005-02-29T23:59:59.999999 BC", "stamp 5-2-29/4 BC 23:59:59s .999999 mark'T' 0", true},
      {"4713-02-29 00:00:00+00 BC", "stamp 4713-2-29/4 BC 0:0:0s . mark' ' off0", true},
      {"0009-02-29 12:30:00.25-05:30 bc", "stamp 9-2-29/4 BC 12:30:0s .25 mark' ' off-19800", true},
      {"0004-02-29", "date 4-2-29/4 0:0:0 . mark'_' 0", false},
      // years before Christ without a 29 February: 2 BC, 4 BC, 101 BC (the year -100)
      {"0002-02-29 BC", "-", false},    {"0004-02-29 BC", "-", false},     {"0101-02-29 00:00:00 BC", "-", false},
      {"0001-02-30 BC", "-", false},    {"0001-04-31 BC", "-", false},     {"0003-02-29", "-", false},
      // not the server's texts
      {"10100-02-29", "-", false},      {"09999-12-31", "-", false},       {"2023-02-29", "-", false},
      {"0000-01-01", "-", false},       {"2024-13-01", "-", false},        {"2024-03-05 24:00:00", "-", false},
      {"24:00:01", "-", false},         {"24:00", "-", false},             {"24:00:00.5", "-", false},
      {"24:00:00+", "-", false},        {"2024-03-05 14:60", "-", false},  {"2024-03-05 14:07:", "-", false},
      {"2024-03-05 14:07:09.", "-", false}, {"2024-03-05 1:07", "-", false}, {"14:07 BC", "-", false},
      {"2024-03-05 ", "-", false},      {" 2024-03-05", "-", false},       {"2024-3-05", "-", false},
      {"2024-03-05 14:07:09+1", "-", false}, {"2024-03-05 14:07:09+01:60", "-", false},
      {"12345678-01-01", "-", false},    {"infinityx", "-", false},         {"", "-", false},
      {"2024-02-30", "-", false},       {"2023-02-29 00:00:00", "-", false}, {"2024-03-05 23:59:60", "-", false},
      {"2024-0a-05", "-", false},       {"2024-03-05X14:07", "-", false},  {"2024-03-05 14:07:9x", "-", false},
      {"2024-03-05 14:07:09.1a", "-", false}, {"2024-03-05T24:00:00", "-", false}, {"2024/03/05", "-", false}};
  for (const Case& c : cases) {
    TServerDateText t;
    const bool read = ReadServerDateText(c.text, t);
    EXPECT_EQ(read ? Parts(t) : "-", c.parts) << c.text;
    if (read) {
      EXPECT_EQ(t.IsBeyondDayCounts(), c.beyond) << c.text;
    }
    // The common forms are read inline, straight through; the general reading of every form agrees.
    TServerDateText general;
    EXPECT_EQ(ReadOtherServerDateText(c.text, general) ? Parts(general) : "-", c.parts) << c.text;
    // The common reading alone takes exactly the plain dates and stamps without an offset.
    TServerDateText common;
    const bool plain = read && t.IsPlainDate() && !t.HasOffset;
    EXPECT_EQ(ReadCommonServerDateText(c.text, common) ? Parts(common) : "-", plain ? c.parts : "-") << c.text;
  }
}

}  // namespace
