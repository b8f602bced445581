// Dates and time stamps the server prints under each DateStyle, read back into the ISO text.
#include <gtest/gtest.h>

#include <string>

#include "PgDateStyle.h"

namespace {

// One case: the DateStyle setting as the server reports it, a value as the server prints it under
// that setting, and the ISO text expected back.
struct StyleCase {
  const char* reported;
  const char* text;
  const char* iso;  // "-" where the text is not read
};

class DateStyleTexts : public ::testing::TestWithParam<StyleCase> {};

// The output starts as "<" to prove that the routine appends and keeps the existing text.
TEST_P(DateStyleTexts, ReadBackIntoTheIsoText) {
  const StyleCase& c = GetParam();
  std::string out = "<";
  // The reported setting is parsed first. Its form and its day-first flag decide how the printed
  // text is read.
  const bool read = AppendIsoDateText(TPgDateStyle::FromReport(c.reported), c.text, out);
  // On success the output must be "<" plus the ISO text. A case marked "-" must fail to read.
  EXPECT_EQ(read ? out : "-", std::string(c.iso) == "-" ? "-" : "<" + std::string(c.iso)) << c.reported << ": " << c.text;
  // A rejected text must leave the output untouched, with nothing half-appended. The rejected
  // cases include a two-digit year, a time zone suffix, missing seconds, "BCE", a misspelled
  // month, the day-first Postgres order under MDY, an empty text and an unknown form.
  if (!read) EXPECT_EQ(out, "<");
}

// The texts as the server prints them (PostgreSQL 15) for the 1 February 2024 and its neighbours.
INSTANTIATE_TEST_SUITE_P(
    Server, DateStyleTexts,
    ::testing::Values(
        StyleCase{"ISO, MDY", "2024-02-01", "2024-02-01"},
        StyleCase{"SQL, DMY", "01/02/2024", "2024-02-01"},
        StyleCase{"SQL, MDY", "02/01/2024", "2024-02-01"},
        StyleCase{"SQL, YMD", "02/01/2024", "2024-02-01"},  // SQL prints the month first unless DMY
        StyleCase{"SQL, DMY", "01/02/0044 BC", "0044-02-01 BC"},
        StyleCase{"SQL, DMY", "31/12/5874897", "5874897-12-31"},
        StyleCase{"SQL, DMY", "01/02/2024 13:05:09.25", "2024-02-01 13:05:09.25"},
        StyleCase{"SQL, MDY", "02/01/2000 13:05:09 BC", "2000-02-01 13:05:09 BC"},
        StyleCase{"SQL, DMY", "infinity", "infinity"},
        StyleCase{"SQL, DMY", "-infinity", "-infinity"},
        StyleCase{"German, YMD", "01.02.2024", "2024-02-01"},
        StyleCase{"German, MDY", "05.01.12000 00:00:00", "12000-01-05 00:00:00"},
        StyleCase{"German, DMY", "29.02.0001 00:00:00.5 BC", "0001-02-29 00:00:00.5 BC"},
        StyleCase{"Postgres, DMY", "01-02-2024", "2024-02-01"},
        StyleCase{"Postgres, MDY", "02-01-0044 BC", "0044-02-01 BC"},
        StyleCase{"Postgres, DMY", "Thu 01 Feb 13:05:09.25 2024", "2024-02-01 13:05:09.25"},
        StyleCase{"Postgres, MDY", "Thu Feb 01 13:05:09 2000 BC", "2000-02-01 13:05:09 BC"},
        StyleCase{"Postgres, YMD", "Wed Jan 05 00:00:00 12000", "12000-01-05 00:00:00"},
        StyleCase{"Postgres, MDY", "Tue Dec 31 23:59:59.999999 2024", "2024-12-31 23:59:59.999999"},
        // not the style's texts
        StyleCase{"SQL, DMY", "2024-02-01", "-"},
        StyleCase{"SQL, DMY", "01.02.2024", "-"},
        StyleCase{"SQL, DMY", "01/02/24", "-"},
        StyleCase{"SQL, DMY", "01/02/2024 13:05:09.25 UTC", "-"},
        StyleCase{"SQL, DMY", "01/02/2024 13:05", "-"},
        StyleCase{"German, DMY", "01.02.2024 BCE", "-"},
        StyleCase{"Postgres, MDY", "Thu Fbr 01 13:05:09 2024", "-"},
        StyleCase{"Postgres, MDY", "Thu 01 Feb 13:05:09 2024", "-"},
        StyleCase{"Postgres, MDY", "Thu Feb 01 13:05:09.25 2024 CET", "-"},
        StyleCase{"Postgres, MDY", "", "-"},
        StyleCase{"Nonsense, DMY", "01/02/2024", "-"}));

// Parsing of the DateStyle report: the form name and the order name must match exactly, including
// case. A form name alone, or an empty text, gives Unknown.
TEST(DateStyleReport, NamesTheFormAndTheOrder) {
  struct Case {
    const char* reported;
    TPgDateStyle::TForm form;
    bool dayFirst;
  };
  const Case cases[] = {{"ISO, YMD", TPgDateStyle::ISO, false},       {"ISO, DMY", TPgDateStyle::ISO, true},
                        {"SQL, DMY", TPgDateStyle::SQL, true},        {"SQL, MDY", TPgDateStyle::SQL, false},
                        {"German, DMY", TPgDateStyle::German, true},  {"Postgres, YMD", TPgDateStyle::Postgres, false},
                        {"SQL", TPgDateStyle::Unknown, false},        {"sql, dmy", TPgDateStyle::Unknown, true},
                        {"", TPgDateStyle::Unknown, false}};
  for (const Case& c : cases) {
    // "sql, dmy" is Unknown because the match is case-sensitive. Its day-first flag is not
    // checked.
    const TPgDateStyle st = TPgDateStyle::FromReport(c.reported);
    EXPECT_EQ(st.Form, c.form) << c.reported;
    // DayFirst is checked only when the form is known, since for Unknown it carries no checked
    // meaning.
    if (st.Form != TPgDateStyle::Unknown) EXPECT_EQ(st.DayFirst, c.dayFirst) << c.reported;
    // The raw reported text is kept unchanged in every case, including unknown ones.
    EXPECT_EQ(st.Reported, c.reported);
  }
}

}  // namespace
