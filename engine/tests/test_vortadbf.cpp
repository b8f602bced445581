/*
 * Exercises the DBF export as a whole and its helpers one by one: the header and 32-byte field
 * descriptors, how each column type becomes an N, C, D, L or M field, when a column widens or
 * turns into text or a memo with a warning, the memo file's 512-byte blocks, the code page file,
 * the decimal point under another locale, and what is left after a stop or an error. Fixture tests
 * export a dataset into a fresh folder, decode the bytes with the little-endian readers below and
 * read the table back with ReadDbf. Helper tests demand that each fast path, where it accepts a
 * text, gives what the general path gives.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "own_file_export.h"
#include "dbf/VortaDBF.h"
#include "datetime.h"
#include "exceptions.h"
#include "files.h"
#include "inifile.h"
#include "locale.h"
#include "streams.h"
#include "test_vortadbf_util.h"
#include "text_export_fixtures.h"
#include "text_export_util.h"

using namespace dbftest;
using textexport::Export;
using textexport::TempFolderTest;

namespace {

// Each test gets its own temporary folder, dir_, and runs under the plain format settings that
// locale_ holds for the test's whole life.
class DBFTest : public TempFolderTest {
protected:
  DBFTest() : TempFolderTest("dbf") {}

  // Exports ds into dir/name.dbf and returns the path.
  std::string RunToFile(TVortaDBF& e, TDataSet& ds, const std::string& name = "t") {
    // Execute throws on failure; the returned name is the one set here, for reading the bytes
    // back.
    e.DataSet = &ds;
    e.FileName = dir_ + "/" + name + ".dbf";
    e.Execute();
    return e.FileName;
  }
  // The same into the test's own file, which keeps what a failed export wrote.
  std::string RunIntoOwnFile(TVortaDBF& e, TDataSet& ds, const std::string& name = "t") {
    // Tests that expect a throw use this and then read the partial table from e.FileName.
    e.DataSet = &ds;
    e.FileName = dir_ + "/" + name + ".dbf";
    ExportIntoOwnFile(e);
    return e.FileName;
  }
  // The memo file sits beside the table with the extension changed to .dbt, the same name
  // MemoFileName gives in the settings test.
  std::string MemoOf(const std::string& path) { return ChangeFileExt(path, ".dbt"); }

  ScopedFormatSettings locale_{textexport::PlainSettings()};
};

// s.at throws std::out_of_range on a file shorter than expected, so a truncated file fails the
// test instead of reading past the string.
unsigned U8(const std::string& s, std::size_t at) { return static_cast<unsigned char>(s.at(at)); }
// Low byte first: bytes 0xA1 0x00 read as 161.
unsigned LE16(const std::string& s, std::size_t at) { return U8(s, at) | (U8(s, at + 1) << 8); }
unsigned LE32(const std::string& s, std::size_t at) { return LE16(s, at) | (LE16(s, at + 2) << 16); }

// The descriptor of field k as (name, type, offset, length, decimals) text, and checks its zero bytes.
std::string Descriptor(const std::string& file, int k) {
  // Descriptors follow the 32-byte main header, 32 bytes each: bytes 0-10 the name padded with
  // zeros (byte 10 always zero, so ten characters at most), 11 the type letter, 12-15 the field's
  // offset counted after the record's deletion flag, 16 the length, 17 the decimals, 18-31 zeros.
  // "PRICE N 41 15.4" reads as name, type, offset 41, length 15, 4 decimals.
  const std::size_t at = 32 + 32 * static_cast<std::size_t>(k);
  std::string name;
  for (std::size_t i = at; i < at + 11 && file[i]; ++i) name += file[i];
  EXPECT_EQ(U8(file, at + 10), 0u) << "byte 10 of descriptor " << k;
  for (std::size_t i = at + name.size(); i < at + 11; ++i) EXPECT_EQ(U8(file, i), 0u) << "name fill " << k;
  for (std::size_t i = at + 18; i < at + 32; ++i) EXPECT_EQ(U8(file, i), 0u) << "reserved " << k;
  return name + " " + file[at + 11] + " " + std::to_string(LE32(file, at + 12)) + " " +
         std::to_string(U8(file, at + 16)) + "." + std::to_string(U8(file, at + 17));
}

// The bytes of record r (deletion flag included).
std::string Record(const std::string& file, int r) {
  // Records follow the header directly, each as long as the length at byte 10: record 2 of the
  // price list starts at 161 + 2 * 67 = 295.
  const std::size_t headerLen = LE16(file, 8), recordLen = LE16(file, 10);
  return file.substr(headerLen + static_cast<std::size_t>(r) * recordLen, recordLen);
}

// Expected values in the form ReadDbf returns them: a type tag and the value as text; B gives "T"
// or "F", None a field with no value.
DbfValue S(const std::string& s) { return {"str", s}; }
DbfValue I(const std::string& s) { return {"int", s}; }
DbfValue F(const std::string& s) { return {"float", s}; }
DbfValue D(const std::string& s) { return {"date", s}; }
DbfValue B(bool b) { return {"bool", b ? "T" : "F"}; }
DbfValue None() { return {"none", ""}; }

// ------------------------------------------------------------------------------------------------
// The header and its descriptors

TEST_F(DBFTest, PriceListHeaderDescriptorsAndMemoFileAsTheFormatDescribesThem) {
  // Four columns and three rows: first byte 0x83 with a memo file, today's date, a count of 3, a
  // header of 32 + 4 * 32 + 1 = 161 bytes and records of 1 + 11 + 30 + 15 + 10 = 67; LE32 at 10
  // reads that length together with the two zero bytes after it.
  auto ds = PriceList();
  TVortaDBF e;
  const std::string path = RunToFile(e, *ds);
  const std::string f = ReadBytes(path);
  ASSERT_GE(f.size(), 161u);
  EXPECT_EQ(U8(f, 0), 0x83u);
  EXPECT_TRUE(IsTodaysDate(f));
  EXPECT_EQ(LE32(f, 4), 3u);
  EXPECT_EQ(LE16(f, 8), 161u);
  EXPECT_EQ(LE32(f, 10), 67u);
  for (std::size_t i = 14; i < 32; ++i) EXPECT_EQ(U8(f, i), 0u) << i;
  EXPECT_EQ(Descriptor(f, 0), "ID N 0 11.0");
  EXPECT_EQ(Descriptor(f, 1), "NAME C 11 30.0");
  EXPECT_EQ(Descriptor(f, 2), "PRICE N 41 15.4");
  EXPECT_EQ(Descriptor(f, 3), "NOTE M 56 10.0");
  // 0x0D ends the descriptors; after the three records one 0x1A byte ends the file.
  EXPECT_EQ(U8(f, 160), 0x0Du);
  EXPECT_EQ(f.size(), 161u + 3 * 67 + 1);
  EXPECT_EQ(U8(f, f.size() - 1), 0x1Au);
  // A blank deletion flag, then the number right-aligned with four decimals, the text left-aligned
  // and padded, and the memo field holding its memo's first block number right-aligned in ten
  // places.
  EXPECT_EQ(Record(f, 0), std::string(" ") + "          1" + "pen" + std::string(27, ' ') + "        12.5000" +
                              "         1");
  EXPECT_TRUE(std::filesystem::exists(MemoOf(path)));
  // Table and memo file are also compared with the stored golden copies.
  ExpectDbfGolden(f, "dbf/pricelist.dbf", ReadBytes(MemoOf(path)), "dbf/pricelist.dbt");
}

TEST_F(DBFTest, EmptyTableStillHasHeaderDescriptorsAndEndMark) {
  auto ds = textexport::MakeRows(0);
  TVortaDBF e;
  const std::string path = RunToFile(e, *ds);
  const std::string f = ReadBytes(path);
  // MakeRows(0) still gives two fields: 32 + 2 * 32 + 1 header bytes and the end mark, no record;
  // without a memo field the first byte is 0x03 and no .dbt is written.
  ASSERT_EQ(f.size(), 32u + 2 * 32 + 1 + 1);
  EXPECT_EQ(U8(f, 0), 0x03u);
  EXPECT_EQ(LE32(f, 4), 0u);
  EXPECT_EQ(U8(f, 96), 0x0Du);
  EXPECT_EQ(U8(f, 97), 0x1Au);
  EXPECT_FALSE(std::filesystem::exists(MemoOf(path)));
  const DbfTable t = ReadDbf(path);
  EXPECT_EQ(t.NumRecords, 0);
  EXPECT_TRUE(t.Records.empty());
}

// DBFFieldName turns a column name into a field name, given the column's position for the FIELDn
// fallback; MakeDBFFieldNamesUnique then renames later duplicates. A suffix "_1", "_2" replaces
// the end of a ten-byte name so it still fits (CUSTOMER_A, CUSTOMER_1, CUSTOMER_2), and a suffixed
// name meeting one already taken gets a further suffix, "a_1" becoming A_1_1.
TEST(DBFNames, NamesAreCapitalLettersCutToTenBytesAndMadeUnique) {
  struct Case {
    std::vector<std::string> columns;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{"customer_address_line"}, {"CUSTOMER_A"}},
      {{"id", "Name", "x1"}, {"ID", "NAME", "X1"}},
      // Names are ASCII: every other character, however many bytes it has, is one "_".
      {{"x\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"}, {"X_____"}},
      {{"stra\xc3\x9f" "enname"}, {"STRA_ENNAM"}},
      // A name left without an ASCII letter or digit is "FIELD" and the column's number.
      {{"\xd0\xb8\xd0\xbc\xd1\x8f", "pr\xc3\xa9nom", "a b", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
       {"FIELD1", "PR_NOM", "A_B", "FIELD4"}},
      {{"", "_", "-.-", "x"}, {"FIELD1", "FIELD2", "FIELD3", "X"}},
      // ... still unique, and so is a column that has that name itself.
      {{"field2", "\xe5\x90\x8d\xe5\x89\x8d"}, {"FIELD2", "FIELD2_1"}},
      {{"a-b", "a.b", "1st"}, {"A_B", "A_B_1", "1ST"}},
      {{"customer_address_line1", "customer_address_line2", "Customer_A"}, {"CUSTOMER_A", "CUSTOMER_1", "CUSTOMER_2"}},
      {{"a", "A", "a_1"}, {"A", "A_1", "A_1_1"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    // names.size() + 1 is the column's 1-based position, so the fourth column without a usable
    // character becomes FIELD4.
    for (const auto& col : c.columns) names.push_back(DBFFieldName(col, static_cast<int>(names.size()) + 1));
    MakeDBFFieldNamesUnique(names);
    EXPECT_EQ(names, c.names) << c.columns[0];
    for (const auto& n : names) {
      EXPECT_LE(n.size(), 10u);
      // Whatever the input, each name is at most ten bytes of capital letters, digits and
      // underscores.
      for (char ch : n) EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_') << n;
    }
  }
}

TEST_F(DBFTest, ColumnsNamedInOtherScriptsReadBackWithReadableUniqueNames) {
  // The first two names keep no ASCII letter or digit and become FIELD1 and FIELD2; the values
  // read back unchanged under the new names.
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("\xd0\xb8\xd0\xbc\xd1\x8f", ftString, 5);          // имя
  ds->AddFieldDef("\xe5\x90\x8d\xe5\x89\x8d", ftString, 5);          // 名前
  ds->AddFieldDef("\xe5\x90\x8d\xe5\x89\x8d" "2", ftString, 5);      // a digit is left: "__2"
  ds->AppendRow({std::string("a"), std::string("b"), std::string("c")});
  ds->Open();
  TVortaDBF e;
  const DbfTable t = ReadDbf(RunToFile(e, *ds));
  std::vector<std::string> names;
  for (const DbfField& f : t.Fields) names.push_back(f.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"FIELD1", "FIELD2", "__2"}));
  ASSERT_EQ(t.Records.size(), 1u);
  EXPECT_EQ(t.Records[0], (std::vector<DbfValue>{S("a"), S("b"), S("c")}));
}

TEST_F(DBFTest, LargeObjectColumnsGetNoFieldWhereverTheyStand) {
  // The blob column is left out whether it is first, in the middle or last, even though
  // ExportedFields names it, and the other two keep their order: a header of 32 + 2 * 32 + 1 = 97
  // bytes and records of flag, 5 and 5 bytes.
  for (int blobAt = 0; blobAt < 3; ++blobAt) {
    SCOPED_TRACE(blobAt);
    auto ds = std::make_unique<TMemDataSet>();
    std::vector<std::string> names;
    for (int i = 0, k = 0; i < 3; ++i) {
      if (i == blobAt) ds->AddFieldDef("BIN", ftBlob);
      else ds->AddFieldDef(k++ == 0 ? "A" : "B", ftString, 5);
    }
    TMemDataSet::Row row;
    // k counts only the string columns, so the first gets "aa" and the second "bb" wherever the
    // blob stands.
    for (int i = 0, k = 0; i < 3; ++i) row.push_back(i == blobAt ? std::string("\\xdeadbeef") : std::string(k++ == 0 ? "aa" : "bb"));
    ds->AppendRow(row);
    ds->Open();
    TVortaDBF e;
    e.ExportedFields.Clear();
    for (int i = 0; i < 3; ++i) e.ExportedFields.Add(ds->Fields(i).FieldName);  // named: in the column model
    const std::string f = Export(e, *ds);
    EXPECT_EQ(LE16(f, 8), 32u * 2 + 33);
    EXPECT_EQ(Descriptor(f, 0), "A C 0 5.0");
    EXPECT_EQ(Descriptor(f, 1), "B C 5 5.0");
    EXPECT_EQ(Record(f, 0), " aa   bb   ");
  }
}

// ------------------------------------------------------------------------------------------------
// Values

TEST(DBFNumbers, NumbersFitTheirFieldWithADecimalPoint) {
  struct Case {
    const char* text;
    int length, decimals;
    const char* field;
  };
  // DBFNumberText rounds half away from zero on the decimal digits, drops a negative zero and
  // right-aligns. When the whole part leaves too little room it gives up decimals (12345678901.5
  // keeps three to fill 15), then the point, rounding to a whole number; when even the whole part
  // does not fit it writes an exponent form as long as the field. NaN and the infinities are their
  // words, right-aligned.
  const Case cases[] = {
      {"12.5", 15, 4, "        12.5000"},
      {"0", 15, 4, "         0.0000"},
      {"-0.00001", 15, 4, "         0.0000"},   // no negative zero
      {"0.00005", 15, 4, "         0.0001"},    // half away from zero, from the decimal digits
      {"-1234.56785", 15, 4, "     -1234.5679"},
      {"9999999999.9999", 15, 4, "9999999999.9999"},
      {"12345678901.5", 15, 4, "12345678901.500"},  // fewer decimals when the number is long
      {"99999999999999.99", 15, 4, "100000000000000"},
      {"-12345678901234.5", 15, 4, "-12345678901235"},
      {"1e20", 15, 4, "1.000000000E+20"},       // the whole part alone does not fit
      {"-123456789012345678", 15, 4, "-1.23456789E+17"},
      {"1e-300", 15, 4, "         0.0000"},
      {"1.7976931348623157e308", 15, 4, "1.79769313E+308"},
      {"NaN", 15, 4, "            NaN"},
      {"Infinity", 15, 4, "       Infinity"},
      {"-Infinity", 15, 4, "      -Infinity"},
      {"2147483647", 11, 0, " 2147483647"},
      {"-2147483648", 11, 0, "-2147483648"},
      {"9223372036854775807", 20, 0, " 9223372036854775807"},
      {"-9223372036854775808", 20, 0, "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    TDecimal d;
    ASSERT_TRUE(TryParseDecimal(c.text, '.', d)) << c.text;
    EXPECT_EQ(DBFNumberText(d, c.length, c.decimals), c.field) << c.text;
    std::string plain;
    // DBFPlainNumberText may decline a text; where it accepts one it must give the same field.
    if (DBFPlainNumberText(c.text, '.', c.length, c.decimals, plain)) {
      EXPECT_EQ(plain, c.field) << c.text;
    }
  }
}

// Plain number texts are written without converting them: the same field text as the general way,
// which every other text takes.
TEST(DBFNumbers, PlainNumberTextsGiveTheGeneralWaysField) {
  struct Case { const char* text; int length; int decimals; bool plain; };
  // The fast path takes only texts already in their written form: an optional '-', no leading
  // zeros, digits on both sides of a point, no exponent, plus sign or spaces, no negative zero, no
  // more decimals than the field has and a whole part that fits. "1.23456" at four decimals needs
  // rounding and is declined; "142.857142857143" is declined at 11 decimals and taken at 15.
  const Case cases[] = {
      {"12.5", 15, 4, true},        {"0", 15, 4, true},           {"0", 11, 0, true},
      {"-7", 11, 0, true},          {"-0.5", 15, 4, true},        {"123.4567", 15, 4, true},
      {"1234567890", 10, 0, true},  {"12345678901", 10, 0, false}, {"9999999999.9999", 15, 4, true},
      {"12345678901.5", 15, 4, false}, {"1.23456", 15, 4, false}, {"1.5", 11, 0, false},
      {"-0", 11, 0, false},         {"-0.000", 15, 4, false},     {"007", 11, 0, false},
      {"00.5", 15, 4, false},       {".5", 15, 4, false},         {"5.", 15, 4, false},
      {"1e5", 15, 4, false},        {"+5", 11, 0, false},         {" 5", 11, 0, false},
      {"5 ", 11, 0, false},         {"-", 11, 0, false},          {"1,5", 15, 4, false},
      {"142.857142857143", 20, 11, false}, {"142.857142857143", 20, 15, true},
      {"-9223372036854775808", 20, 0, true}, {"99999.99", 15, 2, true},
  };
  for (const auto& c : cases) {
    std::string plain;
    const bool fast = DBFPlainNumberText(c.text, '.', c.length, c.decimals, plain);
    EXPECT_EQ(fast, c.plain) << c.text;
    TDecimal d;
    if (fast && TryParseDecimal(c.text, '.', d)) {
      EXPECT_EQ(plain, DBFNumberText(d, c.length, c.decimals)) << c.text;
    }
    // Written into a blank field of a record in place: the same bytes, the record's other bytes
    // untouched; the field stays blank where the text takes the general way.
    const std::string before = "<" + std::string(static_cast<std::size_t>(c.length), ' ') + ">";
    // The field sits between '<' and '>' so a write past either end of the length shows in the
    // comparison.
    std::string record = before;
    EXPECT_EQ(DBFPlainNumberField(c.text, '.', c.length, c.decimals, record.data() + 1), c.plain) << c.text;
    EXPECT_EQ(record, c.plain ? "<" + plain + ">" : before) << c.text;
  }
  std::string plain;
  // The separator passed in is the one read in the text; the field gets a point.
  EXPECT_TRUE(DBFPlainNumberText("3,25", ',', 15, 4, plain));  // the separator in force
  EXPECT_EQ(plain, "         3.2500");
}

TEST(DBFNumbers, DatesAreTheirEightDigits) {
  for (const char* text : {"2024-01-18 08:20:01.5", "0001-01-01", "0099-12-31", "0999-02-28", "9999-12-31 23:59:59.999999",
                           "2000-02-29", "1899-12-30", "1970-01-01 12:00"}) {
    TDateTime value = 0;
    ASSERT_TRUE(TryStrToDateTime(text, value)) << text;
    std::string out = "x";
    AppendDBFDate(out, value);
    EXPECT_EQ(out, "x" + FormatDateTime("yyyymmdd", value)) << text;
  }
}

// Dates in the server's form take their digits from the text: the same as reading the value and
// writing its date, and only where that reading accepts the text; every other text takes the
// general way. A time format that reads its fields with other text than ":" leaves time stamps
// to the general way.
TEST(DBFNumbers, ServerDatesGiveTheGeneralWaysDigits) {
  // Texts around each edge: leap days in century years, months, days, hours, minutes and seconds
  // out of range, fractions cut short or followed by letters, other separators, extra spaces,
  // signs, BC, infinity and time zones.
  const std::vector<std::string> texts = {
      "2024-01-18", "2024-01-18 08:20:01.5", "2024-01-18 08:20:01", "2024-01-18 08:20", "0001-01-01",
      "9999-12-31", "9999-12-31 23:59:59.999999", "9999-12-31 23:59:59.9999999999", "2000-02-29", "1900-02-29",
      "2023-02-29", "2024-00-10", "2024-13-01", "2024-04-31", "0000-01-01", "2024-01-18 24:00", "2024-01-18 23:60",
      "2024-01-18 23:59:60", "2024-01-18 23:59:59.", "2024-01-18 23:59:59.5x", "2024-01-18T08:20", "2024-01-18 8:20",
      "2024-01-18  08:20", "2024-01-18 08:20:1", "2024-1-18", " 2024-01-18", "2024-01-18 ", "2024-01-18 BC",
      "0044-03-15 BC", "infinity", "-infinity", "2024-01-18 08:20:01+01", "2024/01/18", "18.01.2024", "",
      "2024-01-18 08:20:01.123456", "1970-01-01 00:00:00", "-024-01-18", "+024-01-18", "2024-01- 8",
      "2024-0a-18", "2024--1-18", "2024:01:18", "2024-01-1x", "1600-02-29", "1700-02-29", "2024-02-30",
      "2024-06-31", "2024-12-32", "18-01-2024", "01.18.2024"};
  // Three settings: the defaults, a LongTimeFormat whose fields are separated by other text than
  // ':', and a day-first date format also using '-'. Only under the second is direct false, so
  // stamps with a time go the general way there.
  TFormatSettings stamps;
  TFormatSettings unitWords;
  unitWords.LongTimeFormat = "hh\xE6\x99\x82nn\xE5\x88\x86ss\xE7\xA7\x92";
  TFormatSettings dayFirst;
  dayFirst.ShortDateFormat = "dd-mm-yyyy";
  dayFirst.DateSeparator = '-';
  for (const TFormatSettings* fs : {&stamps, &unitWords, &dayFirst}) {
    ScopedFormatSettings locale(*fs);
    const bool direct = fs != &unitWords;
    for (const std::string& text : texts) {
      std::string fast = "x";
      const bool read = DBFServerDate(text, fast);
      // DBFServerDateField fills the eight bytes between the marks when it accepts and leaves them
      // blank otherwise.
      std::string field = "<        >";
      EXPECT_EQ(DBFServerDateField(text, field.data() + 1), read) << text;
      EXPECT_EQ(field, read ? "<" + fast.substr(1) + ">" : std::string("<        >")) << text;
      TDateTime value = 0;
      const bool general = TryStrToDateTime(text, value);
      std::string digits = "x";
      if (general) AppendDBFDate(digits, value);
      // Acceptance must imply that the general reading accepts too and gives the same digits; a
      // declined text leaves fast as it was.
      if (read) {
        EXPECT_TRUE(general) << text;
        EXPECT_EQ(fast, digits) << text;
      } else {
        EXPECT_EQ(fast, "x") << text;
      }
    }
    // out is not cleared between the two calls, so its first eight characters are the digits of
    // the first call.
    std::string out;
    EXPECT_TRUE(DBFServerDate("2024-01-18", out));
    EXPECT_EQ(DBFServerDate("2024-01-18 08:20:01.5", out), direct);
    EXPECT_EQ(out.substr(0, 8), "20240118");
  }
}

// The sizing pass measures plain number texts without reading them into a value: the same length
// and decimals as the value gives.
TEST(DBFNumbers, PlainNumberSizesAreTheValuesSizes) {
  // Texts the fast path must measure as their value would be measured, and texts it should
  // decline, among them one of 300 digits on each side of the point.
  const std::vector<std::string> texts = {
      "0", "-0", "-0.000", "0.000", "7", "-7", "007", "-007.50", "12.5", "123.4567", "-123.4567", "1200", "1200.00",
      "0.05", "-0.05", "0.0001000", "00.5", "99999999999999999999999999.5", "-9223372036854775808",
      "142.857142857143", "1e5", "+5", " 5", "5 ", "-", ".5", "5.", "1,5", "1.2.3", "NaN", "Infinity", "-Infinity",
      "", "--5", "5-", std::string(300, '9') + "." + std::string(300, '1')};
  for (const char separator : {'.', ','}) {
    for (std::string text : texts) {
      if (separator == ',')
        for (char& c : text)
          if (c == '.') c = ',';
      // For an accepted text, whole is the digits before the point, at least one, plus one for the
      // sign of a nonzero negative value, and decimals the digits after the point without trailing
      // zeros; both expectations derive from the parsed TDecimal's digits and exponent.
      int whole = -1, decimals = -1;
      const bool fast = DBFPlainNumberSize(text, separator, whole, decimals);
      TDecimal d;
      if (!fast) continue;
      ASSERT_TRUE(TryParseDecimal(text, separator, d)) << text;
      ASSERT_EQ(d.Kind, TDecimal::dkFinite) << text;
      EXPECT_EQ(whole, (d.Negative && !d.IsZero() ? 1 : 0) + std::max(d.Exponent, 1)) << text;
      EXPECT_EQ(decimals, std::max(0, static_cast<int>(d.Digits.size()) - d.Exponent)) << text;
    }
    int whole = 0, decimals = 0;
    // In "-007.50" the leading and trailing zeros do not count: one whole digit plus the sign
    // gives 2, and one decimal.
    EXPECT_TRUE(DBFPlainNumberSize(separator == '.' ? "-007.50" : "-007,50", separator, whole, decimals));
    EXPECT_EQ(whole, 2);
    EXPECT_EQ(decimals, 1);
    // An exponent form is left to the general way with either separator.
    EXPECT_FALSE(DBFPlainNumberSize("1e5", separator, whole, decimals));
  }
}

// Writes texts as memos, one after the other, into a memo file through the writer and gives the
// file's bytes; blocks: the first block of each memo, and the next free block last.
std::string WrittenMemoFile(const std::string& name, const std::vector<std::string>& texts,
                            std::vector<std::uint32_t>& blocks) {
  // The process id keeps parallel runs from sharing the file, which is removed once read back.
  const std::string path = ::testing::TempDir() + name + "_" + std::to_string(::getpid()) + ".dbt";
  blocks.clear();
  {
    TFileStream memo(path, fmCreate);
    TVortaDBF owner;
    TMemoryStream table;
    // Numbering starts at 1 while the bytes go to the start of this file, so the file holds the
    // memo blocks alone; WriteMemo returns each memo's first block.
    TVDBFWriter w(owner, table);
    w.MemoStream = &memo;
    w.NextMemoBlock = 1;
    for (const std::string& text : texts) blocks.push_back(w.WriteMemo(text));
    blocks.push_back(w.NextMemoBlock);
    // FlushMemo comes before the close so that memos still gathered reach the file.
    w.FlushMemo();
    memo.Close();
  }
  TMemoryStream back;
  back.LoadFromFile(path);
  std::remove(path.c_str());
  return back.DataString();
}

// The blocks a memo of text takes on its own: its bytes, two end marks, zeros up to the block's end.
std::string MemoBlocks(const std::string& text) {
  // The text and its two 0x1A marks, rounded up to whole 512-byte blocks: 510 letters fill one
  // block, 511 need two.
  std::string blocks = text + "\x1A\x1A";
  blocks.resize((text.size() + 2 + 511) / 512 * 512, '\0');
  return blocks;
}

// A text of n letters; k shifts them, so that texts written one after the other differ.
std::string Letters(std::size_t n, std::size_t k = 0) {
  std::string text(n, 'a');
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + (i + k) % 26);
  return text;
}

TEST(DBFMemo, MemoBlocksAtEveryLengthAroundABlock) {
  for (std::size_t n : {0, 1, 509, 510, 511, 512, 513, 1021, 1022, 1024, 1500}) {
    const std::string text = Letters(n);
    std::vector<std::uint32_t> blocks;
    EXPECT_EQ(WrittenMemoFile("memo_blocks", {text}, blocks), MemoBlocks(text)) << n;
    // The next free block is 1 plus the blocks this memo took: an empty memo takes one, 1022
    // letters two, 1024 three.
    EXPECT_EQ(blocks, (std::vector<std::uint32_t>{1, static_cast<std::uint32_t>(1 + (n + 2 + 511) / 512)})) << n;
  }
}

// Memos are gathered and written in large pieces: the memo file holds the same blocks as when every
// memo is written on its own, for memos around a block's size, runs that fill the gathered piece
// exactly or pass it, and memos larger than the piece itself.
TEST(DBFMemo, GatheredMemoBlocksAreTheBlocksOfEachMemo) {
  // Sizes are counted from kMemoChunkSize: piece / 512 memos of 40 letters take one block each and
  // fill the piece exactly, and a memo of piece - 2 letters fills it with its two marks.
  const std::size_t piece = TVDBFWriter::kMemoChunkSize;
  const std::vector<std::vector<std::size_t>> runs = {
      {0, 1, 510, 511, 512},
      std::vector<std::size_t>(piece / 512, 40),          // fills the piece exactly
      std::vector<std::size_t>(piece / 512 + 3, 509),     // passes it
      {100, piece - 2, 7},                                 // one memo of exactly a piece
      {100, piece - 1, 7},                                 // one block more than a piece
      {3, 3 * piece + 700, 1022, 2 * piece},               // larger than a piece
  };
  for (std::size_t r = 0; r < runs.size(); ++r) {
    std::vector<std::string> texts;
    std::string expected;
    std::vector<std::uint32_t> expectedBlocks;
    std::uint32_t block = 1;
    // Each memo starts at the running block number, which grows by that memo's own blocks; k
    // shifts the letters so neighbouring memos differ.
    for (std::size_t k = 0; k < runs[r].size(); ++k) {
      texts.push_back(Letters(runs[r][k], k));
      expectedBlocks.push_back(block);
      const std::string blocks = MemoBlocks(texts.back());
      expected += blocks;
      block += static_cast<std::uint32_t>(blocks.size() / 512);
    }
    expectedBlocks.push_back(block);
    std::vector<std::uint32_t> blocks;
    EXPECT_TRUE(WrittenMemoFile("memo_gathered", texts, blocks) == expected) << r;
    EXPECT_EQ(blocks, expectedBlocks) << r;
  }
}

// Every column type with a value, a NULL and the text "null".
std::unique_ptr<TMemDataSet> TypedTable() {
  // Row one holds a value of every type, row two NULL throughout, row three texts spelled null in
  // several cases beside unusual times and stamps, row four zeros, a negative zero, the extreme
  // dates and "maybe" for the boolean.
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("I", ftInteger);
  ds->AddFieldDef("L", ftLargeint);
  ds->AddFieldDef("F", ftFloat);
  ds->AddFieldDef("M", ftCurrency);
  ds->AddFieldDef("D", ftDate);
  ds->AddFieldDef("T", ftTime);
  ds->AddFieldDef("TS", ftDateTime);
  ds->AddFieldDef("S", ftString, 6);
  ds->AddFieldDef("B", ftBoolean);
  const std::nullopt_t null = std::nullopt;
  ds->AppendRow({"-7", "9223372036854775807", "12.5", "-3.25", "2024-02-29", "13:45:30", "1999-12-31 23:59:59",
                 "abc", "True"});
  ds->AppendRow({null, null, null, null, null, null, null, null, null});
  ds->AppendRow({"null", "NULL", "Null", "null", "NULL", "10:00:00.125", "2000-01-01T00:00:00+02", "NULL", "false"});
  ds->AppendRow({"0", "0", "-0.0", "0", "0001-01-01", "00:00:00", "9999-12-31 00:00:00", "", "maybe"});
  ds->Open();
  return ds;
}

TEST_F(DBFTest, EveryColumnTypeReadsBackWithDbfread) {
  auto ds = TypedTable();
  TVortaDBF e;
  e.Formats.SetNullString("null");  // the wizard's NULL text does not reach the table
  const std::string path = RunToFile(e, *ds);
  const std::string f = ReadBytes(path);
  // With the flag the fields make a record of 1 + 11 + 20 + 15 + 15 + 8 + 12 + 22 + 6 + 1 = 111
  // bytes.
  EXPECT_EQ(Descriptor(f, 0), "I N 0 11.0");
  EXPECT_EQ(Descriptor(f, 1), "L N 11 20.0");
  EXPECT_EQ(Descriptor(f, 2), "F N 31 15.4");
  EXPECT_EQ(Descriptor(f, 3), "M N 46 15.4");
  EXPECT_EQ(Descriptor(f, 4), "D D 61 8.0");
  EXPECT_EQ(Descriptor(f, 5), "T C 69 12.0");  // times keep their text, widened to the longest
  EXPECT_EQ(Descriptor(f, 6), "TS C 81 22.0");  // a time of day keeps the stamps' texts
  EXPECT_EQ(Descriptor(f, 7), "S C 103 6.0");
  EXPECT_EQ(Descriptor(f, 8), "B L 109 1.0");
  EXPECT_EQ(Record(f, 1), std::string(111, ' '));  // NULL: an empty field of every type
  const DbfTable t = ReadDbf(path);
  // A blank character field reads back as an empty text, a blank N, D or L field as no value;
  // texts spelled null leave the number and date fields blank but stay text in the string field,
  // and "maybe" leaves the boolean blank.
  const std::vector<std::vector<DbfValue>> expected = {
      {I("-7"), I("9223372036854775807"), F("12.5"), F("-3.25"), D("2024-02-29"), S("13:45:30"),
       S("1999-12-31 23:59:59"), S("abc"), B(true)},
      {None(), None(), None(), None(), None(), S(""), S(""), S(""), None()},
      {None(), None(), None(), None(), None(), S("10:00:00.125"), S("2000-01-01T00:00:00+02"), S("NULL"), B(false)},
      {I("0"), I("0"), F("0.0"), F("0.0"), D("0001-01-01"), S("00:00:00"), S("9999-12-31 00:00:00"), S(""), None()},
  };
  ASSERT_EQ(t.Records.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(t.Records[r], expected[r]) << "record " << r;
  // F starts at offset 31, one byte later in the record because of the flag; "-0.0" is written
  // without its sign.
  EXPECT_EQ(Record(f, 0).substr(1 + 31, 15), "        12.5000");
  EXPECT_EQ(Record(f, 3).substr(1 + 31, 15), "         0.0000");
}

TEST_F(DBFTest, BooleanTextsGiveTFOrABlank) {
  // As the expected flags show, a text holding "true" in any case of its ASCII letters gives T,
  // even inside other text or after non-ASCII bytes; otherwise one holding "false" gives F, and
  // anything else a blank: "falsetrue" gives T, while "tru" and "FALS" give blanks.
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("B", ftBoolean);
  const std::vector<std::string> values = {"True", "false", "TRUE", "yes", "", "untrue", "xfAlSe!", "tru",
                                           "falsetrue", "\xC3\xA9true", "TRU\xC3\x89", "FALS"};
  for (const std::string& v : values) ds->AppendRow({v});
  ds->Open();
  TVortaDBF e;
  const std::string f = Export(e, *ds);
  std::string flags;
  // substr(1) drops each record's deletion flag, leaving the one-byte field.
  for (int r = 0; r < static_cast<int>(values.size()); ++r) flags += Record(f, r).substr(1);
  EXPECT_EQ(flags, "TFT  TF TT  ");
}

TEST_F(DBFTest, DatesNoDateFieldHoldsMakeTheColumnACharacterFieldOfTheTexts) {
  // Infinity, the BC date and -infinity cannot be a date, so D becomes a character field as long
  // as its longest text, 13 bytes; the NULL row is not among the 3 values counted, and OK stays a
  // date field.
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("N", ftInteger);
  ds->AddFieldDef("D", ftDate);
  ds->AddFieldDef("NOTE", ftMemo);
  ds->AddFieldDef("OK", ftDate);
  ds->AppendRow({"1", "2024-01-01", "first", "2024-01-01"});
  ds->AppendRow({"2", "infinity", "second", "2024-01-02"});
  ds->AppendRow({"3", "0044-03-15 BC", "third", "2024-01-03"});
  ds->AppendRow({"4", std::nullopt, "fourth", "2024-01-04"});
  ds->AppendRow({"5", "-infinity", "fifth", "2024-01-05"});
  ds->Open();
  TVortaDBF e;
  const std::string path = RunToFile(e, *ds);
  const std::string f = ReadBytes(path);
  EXPECT_EQ(Descriptor(f, 1), "D C 11 13.0");
  EXPECT_EQ(Descriptor(f, 3), "OK D 30 8.0");  // after NOTE, a character field of its longest text
  EXPECT_EQ(e.Warnings, (std::vector<std::string>{
                            "column \"D\" is a character field C(13): 3 values were beyond what a date field holds "
                            "(infinity, BC dates, years after 9999)"}));
  const DbfTable t = ReadDbf(path);
  ASSERT_EQ(t.Records.size(), 5u);
  const char* texts[] = {"2024-01-01", "infinity", "0044-03-15 BC", "", "-infinity"};
  for (std::size_t r = 0; r < 5; ++r) {
    EXPECT_EQ(t.Records[r][1], S(texts[r])) << r;
    EXPECT_EQ(t.Records[r][3], D("2024-01-0" + std::to_string(r + 1))) << r;
  }
  EXPECT_EQ(t.Records[4][2], S("fifth"));
}

// One column of one type, its values, and the descriptor, field bytes and warning the export must
// produce for them.
struct SizingCase {
  const char* name;
  TFieldType type;
  std::vector<const char*> values;
  const char* descriptor;           // "V type offset length.decimals"
  std::vector<const char*> fields;  // the field bytes of each record
  const char* warning;              // empty: none
};

class DBFSizingTest : public DBFTest, public ::testing::WithParamInterface<SizingCase> {};

TEST_P(DBFSizingTest, NumberFieldsWidenAsFarAsTheirValuesNeedAndAreTextBeyond) {
  // Every case exports a single column V, so its offset is 0 and each record is the flag plus this
  // field.
  const SizingCase& c = GetParam();
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("V", c.type);
  for (const char* v : c.values) ds->AppendRow({std::string(v)});
  ds->Open();
  TVortaDBF e;
  const std::string path = RunToFile(e, *ds);
  const std::string f = ReadBytes(path);
  EXPECT_EQ(Descriptor(f, 0), c.descriptor);
  ASSERT_EQ(LE32(f, 4), c.values.size());
  for (std::size_t r = 0; r < c.fields.size(); ++r) EXPECT_EQ(Record(f, static_cast<int>(r)).substr(1), c.fields[r]) << r;
  // Warnings.front() is evaluated only when the expectation fails, that is when the vector is not
  // empty.
  if (*c.warning) EXPECT_EQ(e.Warnings, std::vector<std::string>{c.warning});
  else EXPECT_TRUE(e.Warnings.empty()) << e.Warnings.front();
  EXPECT_EQ(ReadDbf(path).Records.size(), c.values.size());
}

// Worked sizes: 123.4567890123 needs 10 decimals and 3 + 1 + 10 = 14 characters, so N(15,10);
// -12345678901234.5 needs a sign, 14 digits, a point and 4 decimals, N(20,4); past 20 characters
// the column is text as long as its longest value, values padded on the right. Midnight stamps,
// even with a zone, stay D fields, while a time of day, even a millisecond, makes the column text.
INSTANTIATE_TEST_SUITE_P(
    Values, DBFSizingTest,
    ::testing::Values(
        SizingCase{"FloatsThatFitKeepTheField", ftFloat, {"12.5", "-3"}, "V N 0 15.4",
                   {"        12.5000", "        -3.0000"}, ""},
        SizingCase{"IntegersKeepTheirField", ftInteger, {"-2147483648"}, "V N 0 11.0", {"-2147483648"}, ""},
        SizingCase{"MoreDecimalsWidenTheDecimals", ftBCD, {"123.4567890123", "1"}, "V N 0 15.10",
                   {" 123.4567890123", "   1.0000000000"},
                   "column \"V\" is a numeric field N(15,10) instead of N(15,4) to hold every digit"},
        SizingCase{"ExponentFormGetsItsDecimals", ftFloat, {"1e-05", "-2.5e-7"}, "V N 0 15.8",
                   {"     0.00001000", "    -0.00000025"},
                   "column \"V\" is a numeric field N(15,8) instead of N(15,4) to hold every digit"},
        SizingCase{"MoreWholeDigitsWidenTheLength", ftBCD, {"-12345678901234.5"}, "V N 0 20.4",
                   {"-12345678901234.5000"},
                   "column \"V\" is a numeric field N(20,4) instead of N(15,4) to hold every digit"},
        SizingCase{"NumbersBeyondTwentyCharactersAreText", ftBCD,
                   {"12345678901234567890.0123456789", "1.5000000000", "-0.0000000001"}, "V C 0 31.0",
                   {"12345678901234567890.0123456789", "1.5000000000                   ",
                    "-0.0000000001                  "},
                   "column \"V\" is a character field C(31): its numbers need N(31,10), more than the 20 "
                   "characters of a numeric field"},
        SizingCase{"TwentyFiveDigitsAreText", ftBCD, {"1234567890123456789012345", "7"}, "V C 0 25.0",
                   {"1234567890123456789012345", "7                        "},
                   "column \"V\" is a character field C(25): its numbers need N(30,4), more than the 20 "
                   "characters of a numeric field"},
        SizingCase{"NaNMakesTheColumnText", ftFloat, {"1.5", "NaN"}, "V C 0 3.0", {"1.5", "NaN"},
                   "column \"V\" is a character field C(3): 1 value was NaN or Infinity"},
        SizingCase{"InfinitiesMakeTheColumnText", ftBCD, {"-Infinity", "Infinity", "0"}, "V C 0 9.0",
                   {"-Infinity", "Infinity ", "0        "},
                   "column \"V\" is a character field C(9): 2 values were NaN or Infinity"},
        SizingCase{"TimestampInfinityMakesTheColumnText", ftDateTime, {"2024-01-02 10:00:00", "infinity"},
                   "V C 0 19.0", {"2024-01-02 10:00:00", "infinity           "},
                   "column \"V\" is a character field C(19): 1 value was beyond what a date field holds "
                   "(infinity, BC dates, years after 9999)"},
        SizingCase{"TimestampsAtMidnightStayADateField", ftDateTime,
                   {"2024-01-02 00:00:00", "2024-01-03 00:00:00.000+02", "2024-01-04"}, "V D 0 8.0",
                   {"20240102", "20240103", "20240104"}, ""},
        SizingCase{"ATimeOfDayMakesTheColumnText", ftDateTime, {"2024-01-02 00:00:00", "2022-01-03 00:03:45.678901+00"},
                   "V C 0 29.0", {"2024-01-02 00:00:00          ", "2022-01-03 00:03:45.678901+00"},
                   "column \"V\" is a character field C(29): 1 value holds a time of day, which a date field does "
                   "not hold"},
        SizingCase{"AFractionOfASecondIsATimeOfDay", ftDateTime, {"2024-01-02 00:00:00.001"}, "V C 0 23.0",
                   {"2024-01-02 00:00:00.001"},
                   "column \"V\" is a character field C(23): 1 value holds a time of day, which a date field does "
                   "not hold"},
        SizingCase{"MemoTextsThatFitAreACharacterFieldOfTheLongest", ftMemo, {"abc", "", "de"}, "V C 0 3.0",
                   {"abc", "   ", "de "}, ""},
        SizingCase{"DatesAfterTheYear9999MakeTheColumnText", ftDate, {"2024-01-02", "10000-01-02"},
                   "V C 0 11.0", {"2024-01-02 ", "10000-01-02"},
                   "column \"V\" is a character field C(11): 1 value was beyond what a date field holds "
                   "(infinity, BC dates, years after 9999)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Converting "1,5" throws EConvertError with the general message; the first record stays in the
// file, and the table reads back with one record.
TEST_F(DBFTest, NumberTextThatDoesNotConvertIsTheConversionError) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("F", ftFloat);
  ds->AppendRow({"1.5"});
  ds->AppendRow({"1,5"});
  ds->Open();
  TVortaDBF e;
  try {
    RunIntoOwnFile(e, *ds);
    FAIL() << "no error";
  } catch (const EConvertError& x) {
    EXPECT_EQ(x.Message(), "'1,5' is not a valid floating point value");
  }
  const DbfTable t = ReadDbf(e.FileName);
  ASSERT_EQ(t.Records.size(), 1u);
  EXPECT_EQ(t.Records[0][0], F("1.5"));
}

// ------------------------------------------------------------------------------------------------
// UTF-8 text

TEST_F(DBFTest, TextFieldsAreSizedInBytesSoThatTheCharactersFit) {
  // Character fields are sized in bytes by their longest value: four euro signs take 12 bytes
  // although the column says 4, and the ftUnknown column takes the 22 bytes of its longest text.
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ASCII", ftString, 4);
  ds->AddFieldDef("WIDE", ftString, 4);
  ds->AddFieldDef("LONG", ftString, 300);  // 254 at most in a character field
  ds->AddFieldDef("OTHER", ftUnknown);
  const std::string euro = "\xe2\x82\xac";  // 3 bytes
  std::string longText;
  for (int i = 0; i < 90; ++i) longText += euro;  // 270 bytes
  ds->AppendRow({"abcd", euro + euro + euro + euro, longText, "x"});
  ds->AppendRow({"ab", "caf\xc3\xa9", "short", "a longer text than ten"});
  ds->Open();
  TVortaDBF e;
  const std::string path = RunToFile(e, *ds);
  const std::string f = ReadBytes(path);
  EXPECT_EQ(Descriptor(f, 0), "ASCII C 0 4.0");
  EXPECT_EQ(Descriptor(f, 1), "WIDE C 4 12.0");
  // A value beyond 254 bytes: the column goes whole into the memo file.
  EXPECT_EQ(Descriptor(f, 2), "LONG M 16 10.0");
  // LONG as a memo field is 10 bytes, so OTHER starts at 16 + 10 = 26.
  EXPECT_EQ(Descriptor(f, 3), "OTHER C 26 22.0");
  const DbfTable t = ReadDbf(path);
  ASSERT_EQ(t.Records.size(), 2u);
  EXPECT_EQ(t.Records[0], (std::vector<DbfValue>{S("abcd"), S(euro + euro + euro + euro), S(longText), S("x")}));
  EXPECT_EQ(t.Records[1], (std::vector<DbfValue>{S("ab"), S("caf\xc3\xa9"), S("short"), S("a longer text than ten")}));
  EXPECT_EQ(e.Warnings, std::vector<std::string>{
                            "column \"LONG\" is a memo field: 1 value was longer than the 254 bytes of a character field"});
  // Into a stream, where there is no memo file: cut after the last whole character that fits, 84
  // euro signs, 252 bytes.
  TVortaDBF s;
  const std::string g = Export(s, *ds);
  EXPECT_EQ(Descriptor(g, 2), "LONG C 16 254.0");
  std::string cut;
  for (int i = 0; i < 84; ++i) cut += euro;
  // Offset 17 is the flag plus the 4 bytes of ASCII and the 12 of WIDE; the two bytes left after
  // the cut are padding.
  EXPECT_EQ(Record(g, 0).substr(17, 254), cut + "  ");
  EXPECT_EQ(s.Warnings, std::vector<std::string>{"column \"LONG\": 1 value was cut to 254 bytes"});
}

TEST_F(DBFTest, CodePageFileBesideATableSaysItsTextIsUTF8) {
  auto ds = PriceList();
  TVortaDBF e;
  const std::string path = RunToFile(e, *ds);
  // The code page file takes the table's name with .cpg and holds exactly the text UTF-8.
  EXPECT_EQ(e.CodePageFileName(), dir_ + "/t.cpg");
  EXPECT_EQ(ReadBytes(dir_ + "/t.cpg"), "UTF-8");
  // Its name must not be the table's own.
  e.FileName = dir_ + "/x.cpg";
  try {
    // Execute throws instead, naming the table in the message.
    e.Execute();
    FAIL() << "no error";
  } catch (const Exception& x) {
    EXPECT_EQ(x.Message(), "The code page file of '" + e.FileName + "' would replace the table itself");
  }
}

TEST_F(DBFTest, OnlyTheRowsTheExportVisitsSizeTheTextFields) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("S", ftString, 2);
  // Only the values the export visits size the field: skipping one and taking two leaves "ok" and
  // three two-byte characters, 6 bytes, so the long first and fourth values do not widen it.
  for (const char* v : {"a very long skipped value", "ok", "\xc3\xa4\xc3\xa4\xc3\xa4", "beyond the limit"})
    ds->AppendRow({std::string(v)});
  ds->Open();
  {
    TVortaDBF e;
    e.SkipRecCount = 1;
    e.ExportRecCount = 2;
    const std::string f = Export(e, *ds);
    EXPECT_EQ(Descriptor(f, 0), "S C 0 6.0");
    EXPECT_EQ(LE32(f, 4), 2u);
    EXPECT_EQ(Record(f, 1), " \xc3\xa4\xc3\xa4\xc3\xa4");
  }
  {
    // With GoToFirstRecord off and CurrentRecordOnly on, the export takes the one record
    // SetRecNo(1) made current, "ok", and the field keeps its 2 bytes.
    ds->SetRecNo(1);
    TVortaDBF e;
    e.GoToFirstRecord = false;
    e.CurrentRecordOnly = true;
    const std::string f = Export(e, *ds);
    EXPECT_EQ(Descriptor(f, 0), "S C 0 2.0");
    EXPECT_EQ(LE32(f, 4), 1u);
    EXPECT_EQ(Record(f, 0), " ok");
  }
}

// ------------------------------------------------------------------------------------------------
// Memo file

TEST_F(DBFTest, MemoBlocksFollowTheDBaseIIILayout) {
  auto ds = std::make_unique<TMemDataSet>();
  // Memos take blocks after block 0: 510 letters and the two marks fill block 1, 600 letters
  // blocks 2 and 3, "next" block 4, the empty memo block 5 and the 70000-byte memo the blocks from
  // 6; the NULL row gets a blank field and no block.
  ds->AddFieldDef("NOTE", ftMemo);
  const std::string big(70000, 'b');  // beyond 64 KB: written whole
  ds->AppendRow({std::string(510, 'a')});  // 510 + 2 = one block
  ds->AppendRow({std::string(600, 'x')});  // two blocks
  ds->AppendRow({std::string("next")});
  ds->AppendRow({std::string()});          // an empty memo: its end marks alone
  ds->AppendRow({std::nullopt});           // NULL: no memo
  ds->AppendRow({big});
  ds->Open();
  TVortaDBF e;
  const std::string path = RunToFile(e, *ds);
  const std::string f = ReadBytes(path);
  EXPECT_EQ(Record(f, 0), "          1");
  EXPECT_EQ(Record(f, 1), "          2");
  EXPECT_EQ(Record(f, 2), "          4");
  EXPECT_EQ(Record(f, 3), "          5");
  EXPECT_EQ(Record(f, 4), std::string(11, ' '));
  EXPECT_EQ(Record(f, 5), "          6");
  const std::string m = ReadBytes(MemoOf(path));
  // (70000 + 2 + 511) / 512 = 137 blocks after the six before them, 143 in all; block 0 starts
  // with that count as the next free block and is otherwise zero.
  const std::size_t blocks = 6 + (70002 + 511) / 512;
  ASSERT_EQ(m.size(), blocks * 512);
  EXPECT_EQ(LE32(m, 0), blocks);
  for (std::size_t i = 4; i < 512; ++i) ASSERT_EQ(U8(m, i), 0u) << "block 0 byte " << i;
  EXPECT_EQ(m.substr(2 * 512, 600), std::string(600, 'x'));
  EXPECT_EQ(m.substr(2 * 512 + 600, 2), "\x1a\x1a");
  // The rest of the 600-letter memo's second block is zeros.
  EXPECT_EQ(m.substr(2 * 512 + 602, 1024 - 602), std::string(1024 - 602, '\0'));
  EXPECT_EQ(m.substr(4 * 512, 6), "next\x1a\x1a");
  // An empty memo is its two marks followed by zeros.
  EXPECT_EQ(m.substr(5 * 512, 3), std::string("\x1a\x1a\0", 3));
  const DbfTable t = ReadDbf(path);
  ASSERT_EQ(t.Records.size(), 6u);
  EXPECT_EQ(t.Records[1][0], S(std::string(600, 'x')));
  EXPECT_EQ(t.Records[3][0], S(""));
  EXPECT_EQ(t.Records[4][0], None());
  EXPECT_EQ(t.Records[5][0], S(big));
}

// Numbers and texts longer than the 254 bytes of a character field go whole into the memo file
// (which the table gets for them); into a stream that is no file they are cut, and counted.
TEST_F(DBFTest, ValuesBeyondACharacterFieldGoWholeIntoTheMemoFile) {
  // huge has 301 whole digits and one decimal, tiny 300 decimals, so the column would need 301 + 1
  // + 300 = 602 characters with 300 decimals.
  const std::string huge = "1" + std::string(300, '0') + ".5";   // 10^300 + 0.5
  const std::string tiny = "0." + std::string(299, '0') + "1";    // 1e-300
  const std::string text(300, 't');
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("N", ftBCD);
  ds->AddFieldDef("S", ftString, 400);
  ds->AddFieldDef("F", ftFloat);
  ds->AppendRow({huge, text, std::string("1.5")});
  ds->AppendRow({tiny, std::string("short"), std::nullopt});
  ds->AppendRow({std::string("1.5"), std::nullopt, std::string("-2")});
  ds->AppendRow({std::nullopt, std::string(""), std::string("3")});
  ds->Open();
  TVortaDBF e;
  const std::string path = RunToFile(e, *ds);
  const std::string f = ReadBytes(path);
  EXPECT_EQ(U8(f, 0), 0x83u);  // with a memo file
  // N and S, each with a value past 254 bytes, become memo fields of 10 bytes, so F starts at
  // offset 20.
  EXPECT_EQ(Descriptor(f, 0), "N M 0 10.0");
  EXPECT_EQ(Descriptor(f, 1), "S M 10 10.0");
  EXPECT_EQ(Descriptor(f, 2), "F N 20 15.4");
  EXPECT_EQ(e.Warnings, (std::vector<std::string>{
                            "column \"N\" is a memo field: its numbers need N(602,300), more than the 20 characters "
                            "of a numeric field",
                            "column \"S\" is a memo field: 1 value was longer than the 254 bytes of a character field"}));
  const DbfTable t = ReadDbf(path);
  ASSERT_EQ(t.Records.size(), 4u);
  // Numbers kept in a memo read back as their exact texts; F keeps its numeric type.
  EXPECT_EQ(t.Records[0], (std::vector<DbfValue>{S(huge), S(text), F("1.5")}));
  EXPECT_EQ(t.Records[1], (std::vector<DbfValue>{S(tiny), S("short"), None()}));
  EXPECT_EQ(t.Records[2], (std::vector<DbfValue>{S("1.5"), None(), F("-2.0")}));
  EXPECT_EQ(t.Records[3], (std::vector<DbfValue>{None(), S(""), F("3.0")}));

  // Into a stream: character fields of 254 bytes, the values cut counted.
  TVortaDBF s;
  const std::string g = Export(s, *ds);
  // Without a memo file both become 254-byte character fields; huge and tiny are cut and "1.5" is
  // not, hence two values counted for N.
  EXPECT_EQ(U8(g, 0), 0x03u);
  EXPECT_EQ(Descriptor(g, 0), "N C 0 254.0");
  EXPECT_EQ(Record(g, 0).substr(1, 254), huge.substr(0, 254));
  EXPECT_EQ(s.Warnings, (std::vector<std::string>{
                            "column \"N\" is a character field C(254): its numbers need N(602,300), more than the 20 "
                            "characters of a numeric field",
                            "column \"N\": 2 values were cut to 254 bytes",
                            "column \"S\": 1 value was cut to 254 bytes"}));
}

// dBASE readers end a memo at its first U+001A: the text is written whole, and the values counted.
TEST_F(DBFTest, AMemoHoldingTheEndMarkIsWrittenWholeAndCounted) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("NOTE", ftMemo);
  ds->AddFieldDef("OTHER", ftMemo);
  ds->AppendRow({std::string("a\x1a" "b"), std::string("plain")});
  ds->AppendRow({std::string("c"), std::string("\x1a")});
  ds->AppendRow({std::string("\x1a\x1a" "d"), std::nullopt});
  // The 300-letter row makes both columns memo fields; memos take blocks in record order, fields
  // left to right, so the third row's NOTE lands in block 5 after blocks 1 to 4 of the first two
  // rows.
  ds->AppendRow({std::string(300, 'x'), std::string(300, 'y')});  // too long for character fields
  ds->Open();
  TVortaDBF e;
  const std::string path = RunToFile(e, *ds);
  const std::string m = ReadBytes(MemoOf(path));
  // The 0x1A inside the text is kept and followed by the two end marks.
  EXPECT_EQ(m.substr(512, 5), "a\x1a" "b\x1a\x1a");
  EXPECT_EQ(m.substr(5 * 512, 5), "\x1a\x1a" "d\x1a\x1a");
  EXPECT_EQ(e.Warnings, (std::vector<std::string>{
                            "column \"NOTE\": 2 values hold U+001A, where dBASE readers end the memo",
                            "column \"OTHER\": 1 value holds U+001A, where dBASE readers end the memo"}));
}

TEST_F(DBFTest, MemosIntoAStreamThatIsNoFileBecomeTextFields) {
  // NOTE becomes a 254-byte character field at offset 56, 57 counting the flag, and the 600-letter
  // note of the second row is cut to 254.
  auto ds = PriceList();
  TVortaDBF e;
  const std::string f = Export(e, *ds);
  EXPECT_EQ(U8(f, 0), 0x03u);
  EXPECT_EQ(Descriptor(f, 3), "NOTE C 56 254.0");
  EXPECT_EQ(Record(f, 0).substr(57, 8), "blue ink");
  EXPECT_EQ(Record(f, 1).substr(57), std::string(254, 'x'));
}

TEST_F(DBFTest, TableAfterOtherBytesOfTheStreamCountsItsRecordsInItsOwnHeader) {
  auto ds = textexport::MakeRows(3);
  TVortaDBF e;
  e.DataSet = ds.get();
  TMemoryStream m;
  // Three other bytes come before the table, so its header, counts and lengths must describe the
  // table alone from its own first byte.
  m.WriteString("XYZ");
  e.ExportToStream(m);
  const std::string all = m.DataString();
  ASSERT_EQ(all.substr(0, 3), "XYZ");
  const std::string f = all.substr(3);
  EXPECT_EQ(LE32(f, 4), 3u);
  // Header, three records and the end mark, nothing more.
  EXPECT_EQ(f.size(), LE16(f, 8) + 3 * LE16(f, 10) + 1);
  // MakeRows gives an 11-byte number and a 10-byte text per row.
  EXPECT_EQ(Record(f, 2), std::string(" ") + "          3" + "row3      ");
}

TEST_F(DBFTest, MemoFileThatWouldReplaceTheTableIsRefused) {
  auto ds = PriceList();
  TVortaDBF e;
  e.DataSet = ds.get();
  // A table named .dbt would share its name with its own memo file; the price list has a memo
  // column, so Execute throws.
  e.FileName = dir_ + "/t.dbt";
  try {
    e.Execute();
    FAIL() << "no error";
  } catch (const Exception& x) {
    EXPECT_EQ(x.Message(), "The memo file of '" + e.FileName + "' would replace the table itself");
  }
}

TEST_F(DBFTest, RecordBeyondWhatDBaseCanHoldIsRefusedBeforeAnythingIsWritten) {
  auto ds = std::make_unique<TMemDataSet>();
  TMemDataSet::Row row;
  for (int i = 0; i < 260; ++i) {
    // 260 fields of 254 bytes and the flag make 260 * 254 + 1 = 66041 bytes, more than the
    // two-byte record length holds; the check comes before any write, so the file holds no bytes.
    ds->AddFieldDef("C" + std::to_string(i), ftString, 254);
    row.push_back(std::string("v"));
  }
  ds->AppendRow(row);
  ds->Open();
  TVortaDBF e;
  try {
    RunToFile(e, *ds);
    FAIL() << "no error";
  } catch (const Exception& x) {
    EXPECT_EQ(x.Message(), "A DBF record of 66041 bytes in 260 fields is beyond the 65535 bytes of a dBASE table");
  }
  EXPECT_EQ(ReadBytes(e.FileName), "");
}

// ------------------------------------------------------------------------------------------------
// Locale, stops and errors

TEST_F(DBFTest, NumbersUseAPointWhateverTheLocaleAndTheLocaleComesBack) {
  // German separators are in force for the whole test; the export must write points, switch the
  // global separator only while it runs and restore it even when the third value, "2.5x", fails.
  ScopedFormatSettings de(textexport::GermanSeparators());
  TLocaleNumbers ds;
  ds.AddFieldDef("F", ftFloat);
  ds.AddFieldDef("D", ftDate);
  ds.AppendRow({"1234.5", "2024-05-06"});
  ds.AppendRow({"-0.125", "2024-05-07"});
  ds.AppendRow({"2.5x", "2024-05-08"});
  ds.Open();
  char during = 0;
  TVortaDBF e;
  // The handler records the separator in force while records are written.
  e.OnExportedRecord = [&](TObject*, int) { during = FormatSettings().DecimalSeparator; };
  EXPECT_THROW(RunIntoOwnFile(e, ds), EConvertError);
  EXPECT_EQ(during, '.');
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');  // restored although the export failed
  // SavedDecimalSeparator keeps the locale's ',' that the run replaced.
  EXPECT_EQ(e.SavedDecimalSeparator, ',');
  const DbfTable t = ReadDbf(e.FileName);
  ASSERT_EQ(t.Records.size(), 2u);
  EXPECT_EQ(t.Records[0][0], F("1234.5"));
  EXPECT_EQ(t.Records[1][0], F("-0.125"));
  EXPECT_EQ(Record(ReadBytes(e.FileName), 0).substr(1, 15), "      1234.5000");

  // The same exporter runs again on new rows and still restores the comma.
  ds.ClearRows();
  ds.AppendRow({"7.75", "2024-05-06"});
  ds.Open();
  RunToFile(e, ds, "ok");
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
  EXPECT_EQ(ReadDbf(e.FileName).Records.at(0)[0], F("7.75"));
}

// Whether the handler of the second record stops the export or throws.
struct EndCase {
  const char* name;
  bool raise;  // an error from the event handler instead of a stop
};

class DBFEndTest : public DBFTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DBFEndTest, TableAndMemoFileAreCompleteAfterTheSecondRow) {
  auto ds = PriceList();
  ds->AppendRow({"4", "more", "1", "more"});
  int ends = 0;
  TVortaDBF e;
  e.OnEndExport = [&](TObject*) { ++ends; };
  e.OnExportedRecord = [&](TObject*, int recNo) {
    // recNo 1 is the second record; the export ends after it either way.
    if (recNo == 1) {
      if (GetParam().raise) throw Exception("handler failed");
      e.Abort();
    }
  };
  if (GetParam().raise) EXPECT_THROW(RunIntoOwnFile(e, *ds), Exception);
  else RunToFile(e, *ds);
  // OnEndExport runs once on a stop and once on an error, and the table is left complete: two
  // records, the end mark, and a memo file whose next free block is 4 after blocks 1 to 3 of the
  // two notes.
  EXPECT_EQ(ends, 1);
  const std::string f = ReadBytes(e.FileName);
  EXPECT_EQ(f.size(), 161u + 2 * 67 + 1);
  const DbfTable t = ReadDbf(e.FileName);
  ASSERT_EQ(t.Records.size(), 2u);
  EXPECT_EQ(t.Records[1], (std::vector<DbfValue>{I("2"), S("ink"), F("3.0"), S(std::string(600, 'x'))}));
  EXPECT_EQ(LE32(ReadBytes(MemoOf(e.FileName)), 0), 4u);
}

INSTANTIATE_TEST_SUITE_P(Ends, DBFEndTest, ::testing::Values(EndCase{"stop", false}, EndCase{"error", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------------
// The awkward fixture, whole file and read back

TEST_F(DBFTest, AwkwardValuesWholeFileAndReadBack) {
  auto ds = textexport::AwkwardTable();
  TVortaDBF e;
  e.Formats.SetNullString("NULL");
  const std::string path = RunToFile(e, *ds, "awkward");
  // The file is compared with its golden copy before it is read back.
  ExpectDbfGolden(ReadBytes(path), "dbf/awkward.dbf");
  const DbfTable t = ReadDbf(path);
  ASSERT_EQ(t.Fields.size(), 5u);
  EXPECT_EQ(t.Fields[1].Name, "TXT");
  EXPECT_EQ(t.Fields[1].Length, 40);
  // NaN and Infinity make the number column a character field of the exact texts.
  EXPECT_EQ(t.Fields[2].Type, "C");
  EXPECT_EQ(e.Warnings, std::vector<std::string>{"column \"NUM\" is a character field C(8): 2 values were NaN or Infinity"});
  // Text fields keep quotes, separators, line breaks, leading spaces and non-ASCII bytes; the NUM
  // texts come back as written, "1e+20" included.
  const std::vector<std::vector<DbfValue>> expected = {
      {I("1"), S("say \"hi\""), S("1234.5"), B(true), D("2024-02-29")},
      {I("9223372036854775807"), S("a,b;c"), S("NaN"), B(false), None()},
      {I("-9223372036854775808"), S("line1\r\nline2\nline3"), S("-0.001"), None(), D("1999-12-31")},
      {None(), S(""), S(""), B(true), D("2000-01-01")},
      {I("42"), S(""), S("Infinity"), B(false), D("2024-01-02")},
      {I("0"), S("caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac it's"), S("1e+20"), B(true), D("2024-01-03")},
      {I("-5"), S("  padded"), S("0.5"), B(false), D("2024-12-31")},
  };
  ASSERT_EQ(t.Records.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(t.Records[r], expected[r]) << "record " << r;
}

// ------------------------------------------------------------------------------------------------
// Settings

TEST(DBFSettings, ColumnsLengthIsPublishedAndTravelsInTheLengthSection) {
  TVortaDBF e;
  // ColumnsLength and FileName are published properties, Formats and Captions are not.
  EXPECT_TRUE(IsPublishedProp(e, "ColumnsLength"));
  EXPECT_TRUE(IsPublishedProp(e, "FileName"));
  EXPECT_FALSE(IsPublishedProp(e, "Formats"));
  EXPECT_FALSE(IsPublishedProp(e, "Captions"));
  TStringList lengths{"NAME=12", "CODE=3"};
  // SetPropValue goes through the setter; clearing the source afterwards must leave the exporter's
  // list as it was.
  SetPropValue(e, "ColumnsLength", &lengths);
  lengths.Clear();
  EXPECT_EQ(e.ColumnsLength.Count(), 2);  // the setter copies
  e.FileName = "/tmp/x.dbf";
  EXPECT_EQ(e.MemoFileName(), "/tmp/x.dbt");
  TIniFile ini;
  // SaveProperties writes each ColumnsLength line as lineN in LENGTH and the file name in GENERAL;
  // LoadProperties on a fresh exporter restores both.
  e.SaveProperties(ini);
  EXPECT_EQ(ini.ReadString("LENGTH", "line0", ""), "NAME=12");
  EXPECT_EQ(ini.ReadString("LENGTH", "line1", ""), "CODE=3");
  EXPECT_EQ(ini.ReadString("GENERAL", "FileName", ""), "/tmp/x.dbf");
  TVortaDBF back;
  back.LoadProperties(ini);
  EXPECT_EQ(back.ColumnsLength, e.ColumnsLength);
  EXPECT_EQ(back.FileName, "/tmp/x.dbf");
}

}  // namespace
