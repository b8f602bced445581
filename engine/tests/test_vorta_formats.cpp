/*
 * Tests the formatting layer. It covers TVortaFormats' defaults and setters and the currency
 * format built from the locale. It checks the mapping of field types to column types and SQL type
 * names, and how FormatValue and AppendFormattedValue format numbers, dates, times and other
 * types. GuessColType and the null text in exported cells are checked too. Locale-dependent checks
 * first install TFormatSettings through a ScopedFormatSettings object for their scope. Commas
 * fixes '.' as the decimal separator and ',' as the thousands separator, so the expected texts are
 * set by the test and not by the machine.
 */
#include <gtest/gtest.h>

#include "Vorta.h"
#include "dbf/VortaDBF.h"
#include "exceptions.h"
#include "locale.h"
#include "vorta_test_util.h"

namespace {
TFormatSettings Commas() {
  TFormatSettings fs;
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ",";
  return fs;
}
// Wraps a text in angle brackets. Passed as the escape callback, it shows in the expected output
// where it ran, and that it ran exactly once per value.
std::string Upper(const std::string& s) { return "<" + s + ">"; }
}  // namespace

// An empty float format brings back the default rather than being stored. SetNullString trims
// spaces and tabs from both ends. ResetFormats restores the boolean texts but keeps the null text.
// Assign copies the null text from another TVortaFormats, and raises EAssignError for an unrelated
// TFont source.
TEST(Formats, SettersRestoreDefaultsAndTrimNull) {
  TVortaFormats f;
  f.SetFloatFormat("0.0");
  f.SetFloatFormat("");
  EXPECT_EQ(f.FloatFormat(), "#,###,##0.00");
  f.SetNullString("  NULL \t");
  EXPECT_EQ(f.NullString(), "NULL");
  f.SetBooleanTrue("Yes");
  f.ResetFormats();
  EXPECT_EQ(f.BooleanTrue(), "true");
  EXPECT_EQ(f.NullString(), "NULL");  // ResetFormats leaves the NULL text
  TVortaFormats g;
  g.Assign(f);
  EXPECT_EQ(g.NullString(), "NULL");
  TFont font;
  EXPECT_THROW(g.Assign(font), EAssignError);
}

// CurrencyFormat picks the symbol's place: 0 before, 1 after, 2 before with a space, 3 after with
// a space. An out-of-range 9 gives an empty format. "Kr." is wrapped in double quotes while "$" is
// not.
TEST(Formats, DefaultCurrencyFormatByPositionAndQuoting) {
  struct Case { std::string symbol; int pos; std::string expected; };
  const Case cases[] = {
      {"$", 0, "$#,###,##0.00"},       {"$", 1, "#,###,##0.00$"},
      {"$", 2, "$ #,###,##0.00"},      {"$", 3, "#,###,##0.00 $"},
      {"$", 9, ""},                    {"Kr.", 3, "#,###,##0.00 \"Kr.\""},
      {"\xE2\x82\xAC", 3, "#,###,##0.00 \xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    TFormatSettings fs;
    fs.CurrencyString = c.symbol;
    fs.CurrencyFormat = c.pos;
    // A fresh scope on each pass, so each case's symbol and position are the only ones in force
    // while DefaultCurrencyFormat reads them.
    ScopedFormatSettings scope(fs);
    EXPECT_EQ(TVortaFormats::DefaultCurrencyFormat(), c.expected) << c.symbol << c.pos;
  }
}

TEST(Formats, ColTypeNamesAndFieldTypes) {
  EXPECT_EQ(ColTypeName(ectLargeInt), "Integer");
  EXPECT_EQ(ColTypeName(ectBoolean), "Boolean");
  EXPECT_EQ(ColTypeName(ectUnknown), "Unknown");
  // Setting the 0x80 bit on a type does not change the name it gets.
  EXPECT_EQ(ColTypeName(0x80 | ectDate), "Date");
  TMemDataSet ds;
  struct Case { TFieldType ft; TVortaColType ct; const char* sql; };
  // A blob maps to the string column type, but its SQL name stays BLOB. BCD becomes a float column
  // but NUMERIC in SQL, and fixed char is unknown to both mappings.
  const Case cases[] = {
      {ftString, ectString, "VARCHAR(12)"},      {ftMemo, ectString, "TEXT"},
      {ftBlob, ectString, "BLOB"},            {ftSmallint, ectInteger, "INTEGER"},
      {ftLargeint, ectLargeInt, "BIGINT"},    {ftBoolean, ectBoolean, "BOOLEAN"},
      {ftFloat, ectFloat, "DOUBLE PRECISION"}, {ftBCD, ectFloat, "NUMERIC"},
      {ftCurrency, ectCurrency, "NUMERIC"}, {ftDate, ectDate, "DATE"},
      {ftTime, ectTime, "TIME"},              {ftDateTime, ectDateTime, "TIMESTAMP"},
      {ftTimeStamp, ectDateTime, "TIMESTAMP"}, {ftFixedChar, ectUnknown, "UNKNOWN"},
      {ftFmtMemo, ectUnknown, "TEXT"},
  };
  for (const auto& c : cases) {
    // Every case adds a field of size 12, which shows up in VARCHAR(12) for the sized string.
    TField& f = ds.AddFieldDef("f", c.ft, 12);
    EXPECT_EQ(FieldTypeToColType(&f), c.ct) << FieldTypeName(c.ft);
    EXPECT_EQ(FieldSQLType(&f), c.sql) << FieldTypeName(c.ft);
  }
  // A null field pointer gives the unknown type instead of failing.
  EXPECT_EQ(FieldTypeToColType(nullptr), ectUnknown);
  // A string without a size is text; a field that knows its source's type gives that type.
  EXPECT_EQ(FieldSQLType(&ds.AddFieldDef("unsized", ftString, 0)), "TEXT");
  // A field's own SQLType text, when set, is returned as it stands instead of the name mapped from
  // its field type.
  TField& zoned = ds.AddFieldDef("zoned", ftDateTime);
  zoned.SQLType = "timestamp(3) with time zone";
  EXPECT_EQ(FieldSQLType(&zoned), "timestamp(3) with time zone");
}

struct ValueCase {
  const char* text;
  const char* format;
  TVortaColType type;
  const char* expected;
};

class FormatValueCases : public ::testing::TestWithParam<ValueCase> {};

// Every row of the table runs under Commas with Upper as the escape callback.
TEST_P(FormatValueCases, Formats) {
  ScopedFormatSettings scope(Commas());
  const auto& c = GetParam();
  EXPECT_EQ(FormatValue(c.text, c.format, c.type, Upper), c.expected) << c.text << " / " << c.format;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatValueCases,
    ::testing::Values(
        ValueCase{"1234567", "#,###,##0", ectInteger, "<1,234,567>"},
        ValueCase{"1234.5", "#,###,##0.00", ectFloat, "<1,234.50>"},
        ValueCase{"abc", "#,##0", ectInteger, "<0>"},                       // not a number counts as 0
        ValueCase{"9223372036854775807", "#,##0", ectLargeInt, "<9,223,372,036,854,775,807>"},
        ValueCase{"3000000000", "0", ectInteger, "<3000000000>"},           // 64-bit even for integers
        ValueCase{"12345678901234567.891", "#,###,##0.00", ectFloat, "<12,345,678,901,234,567.89>"},
        ValueCase{"0.285", "0.00", ectFloat, "<0.29>"},
        ValueCase{"-0.001", "0.00", ectFloat, "<0.00>"},
        ValueCase{"NaN", "0.00", ectFloat, "<NaN>"},
        ValueCase{"-Infinity", "0.00", ectCurrency, "<-Infinity>"},
        ValueCase{"-1234.5", "$#,##0.00", ectCurrency, "<-$1,234.50>"},
        ValueCase{"2024-02-01", "dd.mm.yyyy", ectDate, "<01.02.2024>"},
        ValueCase{"13:05:09", "hh:nn:ss", ectTime, "<13:05:09>"},
        ValueCase{"2024-02-01 13:05:09.25+02", "yyyy-mm-dd hh:nn:ss.zzz", ectDateTime,
                  "<2024-02-01 13:05:09.250>"},
        ValueCase{"infinity", "dd.mm.yyyy", ectDate, "<infinity>"},         // keeps its text
        ValueCase{"0044-03-15 BC", "dd.mm.yyyy", ectDate, "<0044-03-15 BC>"},
        ValueCase{"24:00:00", "hh:nn:ss", ectTime, "<24:00:00>"},             // the end of the day
        ValueCase{"24:00:00+00", "hh:nn:ss", ectTime, "<24:00:00+00>"},
        ValueCase{"24:00:00-05:30", "hh:nn:ss", ectTime, "<24:00:00-05:30>"},
        ValueCase{"5874897-12-31", "dd.mm.yyyy", ectDate, "<5874897-12-31>"},  // the date type's last day
        ValueCase{"294276-12-31 23:59:59.999999+05:30", "dd.mm.yyyy", ectDateTime,
                  "<294276-12-31 23:59:59.999999+05:30>"},
        ValueCase{"23:59:59.9996", "hh:nn:ss.zzz", ectTime, "<23:59:59.999>"},   // never the next day
        ValueCase{"1900-02-28 12:00", "yyyy-mm-dd hh:nn", ectDateTime, "<1900-02-28 12:00>"},
        ValueCase{"a<b", "", ectString, "<a<b>"},
        ValueCase{"True", "", ectBoolean, "<True>"},                        // escaped, not formatted
        ValueCase{"x", "", ectUnknown, "<x>"}));

// A nullptr escape callback is accepted. "24:00:01", "24:00:00x" and "24:00:00+" are refused with
// the date-and-time message, though a bare 24:00:00 is kept, as the table shows.
TEST(FormatValue, UnconvertibleTextsRaise) {
  ScopedFormatSettings scope(Commas());
  try {
    FormatValue("1,5x", "0.00", ectFloat, nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1,5x' is not a valid floating point value");
  }
  for (const char* text : {"yesterday", "24:00:01", "24:00:00x", "24:00:00+"}) {
    try {
      FormatValue(text, "", ectTime, nullptr);
      FAIL() << text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid date and time");
    }
  }
}

// A data set's texts are the server's: its reader alone decides, so a text in a locale's short form
// (what a DateStyle other than ISO prints) is refused, never read with day and month in the locale's
// order. A user's typed text in a list view or string grid is read by the locale's formats.
TEST(FormatValue, ServerTextsAreReadByTheServerReaderAlone) {
  TFormatSettings fs = Commas();
  fs.ShortDateFormat = "dd/mm/yyyy";
  fs.DateSeparator = '/';
  ScopedFormatSettings scope(fs);
  struct Case {
    const char* text;
    const char* server;  // "!" where refused
    const char* typed;
  };
  // Under a dd/mm/yyyy locale, the Typed reader takes 01/02/2024 day first, as 1 February, while
  // the Server reader refuses it. An ISO text with a T separator and an offset is read by both
  // readers with the offset dropped. BC and infinity texts are kept by both.
  const Case cases[] = {
      {"01/02/2024", "!", "2024-02-01"},
      {"01/02/2024 13:05:09", "!", "2024-02-01"},
      {"2024-02-01", "2024-02-01", "2024-02-01"},
      {"2024-02-01T13:05:09+05:30", "2024-02-01", "2024-02-01"},
      {"0001-02-29 BC", "0001-02-29 BC", "0001-02-29 BC"},
      {"infinity", "infinity", "infinity"},
  };
  for (const Case& c : cases) {
    // Each text goes through both TDateTexts modes, and a refusal is recorded as "!" so it can be
    // compared with the expected column.
    for (TDateTexts dates : {TDateTexts::Server, TDateTexts::Typed}) {
      std::string out;
      try {
        AppendFormattedValue(c.text, "yyyy-mm-dd", ectDateTime, out, dates);
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), "'" + std::string(c.text) + "' is not a valid date and time");
        out = "!";
      }
      EXPECT_EQ(out, dates == TDateTexts::Server ? c.server : c.typed) << c.text;
    }
  }
}

// The format string keeps ',' for grouping and '.' for decimals, and the output uses the locale's
// own separators. The input "1234,5" is read with the locale's comma as the decimal separator.
TEST(FormatValue, CommaDecimalLocale) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = ".";
  ScopedFormatSettings scope(fs);
  EXPECT_EQ(FormatValue("1234,5", "#,##0.00", ectFloat, nullptr), "1.234,50");
  EXPECT_EQ(FormatValue("1234567", "#,##0", ectInteger, nullptr), "1.234.567");
}

// Boolean texts are matched without regard to case ("TRUE" against "true"), and an empty sample
// counts as a string.
TEST(GuessColType, Samples) {
  ScopedFormatSettings scope(Commas());
  EXPECT_EQ(GuessColType("42", "true", "false"), ectInteger);
  EXPECT_EQ(GuessColType("4.2", "true", "false"), ectFloat);
  EXPECT_EQ(GuessColType("TRUE", "true", "false"), ectBoolean);
  EXPECT_EQ(GuessColType("", "true", "false"), ectString);
  EXPECT_EQ(GuessColType("12:30:00", "true", "false"), ectTime);
  EXPECT_EQ(GuessColType("2024-01-02", "true", "false"), ectDate);
  EXPECT_EQ(GuessColType("2024-01-02 10:00", "true", "false"), ectDateTime);
  EXPECT_EQ(GuessColType("hello", "true", "false"), ectString);
}

// The null text replaces a null value in every column, whether Formatted is on or off. Only with
// Formatted on does 1234 get its thousands separator.
TEST(CellValue, NullTextWinsEvenUnformattedAndValuesFormatOnce) {
  ScopedFormatSettings scope(Commas());
  TMemDataSet ds;
  ds.AddFieldDef("N", ftInteger);
  ds.AddFieldDef("S", ftString, 5);
  ds.AppendRow({std::nullopt, "x"});
  ds.AppendRow({"1234", std::nullopt});
  ds.Open();
  TRecordingExporter e;
  e.DataSet = &ds;
  e.AllowCaptions = false;
  e.Formats.SetNullString("NULL");
  EXPECT_EQ(e.Run(), "D0:NULL|x\r\nD1:1234|NULL\r\n");
  e.Formatted = true;
  EXPECT_EQ(e.Run(), "D0:NULL|x\r\nD1:1,234|NULL\r\n");
}

// The server's texts of dates, times and time stamps as the date, time and date-time columns give
// them: formatted, kept as they stand where no day count holds them (infinity, BC, years after 9999,
// the end of the day), or refused; and the eight digits of a DBF date field where the text gives one.
TEST(FormatValue, ServerDateTextsGiveTheRecordedTexts) {
  struct Case {
    const char* text;
    const char* formatted;  // "!" where the text is refused
    const char* dbfDate;    // "-" where the text gives no date digits of its own
  };
  // Notes on the table: fractions beyond three digits are cut, not rounded (.123456 gives .123). A
  // time alone gets the date 30 December 1899. Offsets, including one with seconds, are dropped
  // from the formatted text, and any offset or T separator means no DBF digits. A bare 24:00:00 is
  // kept as text, but after a date it is refused. BC leap days are kept for 1, 5, 401 and 4713 BC
  // and refused for 2 and 101 BC. Years above 9999 are kept, except the refused 10100-02-29.
  const Case cases[] = {
      {"2024-03-05", "Tuesday 5 March 2024 12:00:00.000 am", "20240305"},
      {"2024-03-05 14:07", "Tuesday 5 March 2024 2:07:00.000 pm", "20240305"},
      {"2024-03-05 14:07:09", "Tuesday 5 March 2024 2:07:09.000 pm", "20240305"},
      {"2024-03-05 14:07:09.1", "Tuesday 5 March 2024 2:07:09.100 pm", "20240305"},
      {"2024-03-05 14:07:09.12", "Tuesday 5 March 2024 2:07:09.120 pm", "20240305"},
      {"2024-03-05 14:07:09.123", "Tuesday 5 March 2024 2:07:09.123 pm", "20240305"},
      {"2024-03-05 14:07:09.1234", "Tuesday 5 March 2024 2:07:09.123 pm", "20240305"},
      {"2024-03-05 14:07:09.12345", "Tuesday 5 March 2024 2:07:09.123 pm", "20240305"},
      {"2024-03-05 14:07:09.123456", "Tuesday 5 March 2024 2:07:09.123 pm", "20240305"},
      {"2024-03-05 23:59:59.999999", "Tuesday 5 March 2024 11:59:59.999 pm", "20240305"},
      {"0001-01-01", "Monday 1 January 0001 12:00:00.000 am", "00010101"},
      {"9999-12-31 23:59:59.999", "Friday 31 December 9999 11:59:59.999 pm", "99991231"},
      {"1899-12-29 06:30", "Friday 29 December 1899 6:30:00.000 am", "18991229"},
      {"2024-03-05 14:07:09+01", "Tuesday 5 March 2024 2:07:09.000 pm", "-"},
      {"2024-03-05 14:07:09.5-08", "Tuesday 5 March 2024 2:07:09.500 pm", "-"},
      {"2024-03-05 14:07:09+05:30", "Tuesday 5 March 2024 2:07:09.000 pm", "-"},
      {"2024-03-05 14:07:09.123456+00", "Tuesday 5 March 2024 2:07:09.123 pm", "-"},
      {"1900-01-01 00:00:00+00:09:21", "Monday 1 January 1900 12:00:00.000 am", "-"},
      {"14:07:09", "Saturday 30 December 1899 2:07:09.000 pm", "-"},
      {"14:07:09.123456", "Saturday 30 December 1899 2:07:09.123 pm", "-"},
      {"14:07", "Saturday 30 December 1899 2:07:00.000 pm", "-"},
      {"14:07:09+01", "Saturday 30 December 1899 2:07:09.000 pm", "-"},
      {"14:07:09.25-05:30", "Saturday 30 December 1899 2:07:09.250 pm", "-"},
      {"00:00:00", "Saturday 30 December 1899 12:00:00.000 am", "-"},
      {"24:00:00", "24:00:00", "-"},
      {"24:00:00+00", "24:00:00+00", "-"},
      {"24:00:00-05:30", "24:00:00-05:30", "-"},
      {"24:00:00+05:30:15", "24:00:00+05:30:15", "-"},
      {"0001-02-29 BC", "0001-02-29 BC", "-"},
      {"0005-02-29 00:00:00.5 BC", "0005-02-29 00:00:00.5 BC", "-"},
      {"0401-02-29T23:59:59.999999 BC", "0401-02-29T23:59:59.999999 BC", "-"},
      {"4713-02-29 00:00:00+00 BC", "4713-02-29 00:00:00+00 BC", "-"},
      {"0002-02-29 BC", "!", "-"},
      {"0101-02-29 00:00 BC", "!", "-"},
      {"24:00:01", "!", "-"},
      {"2024-03-05 24:00:00", "!", "-"},
      {"infinity", "infinity", "-"},
      {"-infinity", "-infinity", "-"},
      {"0044-03-15 BC", "0044-03-15 BC", "-"},
      {"0044-03-15 14:07:09 BC", "0044-03-15 14:07:09 BC", "-"},
      {"0044-03-15 14:07:09+00 BC", "0044-03-15 14:07:09+00 BC", "-"},
      {"4713-11-24 BC", "4713-11-24 BC", "-"},
      {"10000-01-02", "10000-01-02", "-"},
      {"12000-03-04 05:06:07", "12000-03-04 05:06:07", "-"},
      {"12000-03-04 05:06:07.25", "12000-03-04 05:06:07.25", "-"},
      {"294276-12-31 23:59:59.999999+05:30", "294276-12-31 23:59:59.999999+05:30", "-"},
      {"12000-02-29", "12000-02-29", "-"},
      {"10100-02-29", "!", "-"},
      {"2023-02-29", "!", "-"},
      {"0000-01-01", "!", "-"},
      {"2024-03-05T14:07:09", "Tuesday 5 March 2024 2:07:09.000 pm", "-"},
      {"2024-03-05 14:07:", "!", "-"},
      {"yesterday", "!", "-"},
      {"", "!", "-"},
  };
  // Each text is given to the date, time and date-time column types in turn, and all three must
  // give the same recorded text.
  ScopedFormatSettings scope(Commas());
  for (const Case& c : cases) {
    for (TVortaColType type : {ectDate, ectTime, ectDateTime}) {
      std::string out;
      try {
        AppendFormattedValue(c.text, "dddd d mmmm yyyy h:nn:ss.zzz am/pm", type, out);
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.what(), "'" + std::string(c.text) + "' is not a valid date and time") << c.text;
        out = "!";
      }
      EXPECT_EQ(out, c.formatted) << c.text;
    }
    std::string digits;
    // DBFServerDate returns false where no digits are expected. Otherwise it fills the eight
    // yyyymmdd digits, which only plain dates and date-times with no offset or T separator give
    // here.
    EXPECT_EQ(DBFServerDate(c.text, digits) ? digits : "-", c.dbfDate) << c.text;
  }
}
