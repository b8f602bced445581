// End-to-end runs of Tabrun against the test server with values the DBF and Excel formats cannot hold
// as they stand (infinity and BC dates, NaN, numbers wider than a numeric field, a text longer than a
// cell holds, the end of the day, times just before midnight, non-ASCII column names): every row is
// written, the changed columns are named in warnings after the item's result line, the exit status
// stays 0, and readers no one here wrote (dbfread, xlrd, LibreOffice) find every value.
#include <gtest/gtest.h>

#include <filesystem>

#include "console_test_util.h"

using namespace console_test;

namespace {

const char* const kFixture = R"SQL(
CREATE TABLE odd (
  id integer,
  "имя" varchar(20),
  "prénom" varchar(20),
  d date,
  ts timestamp,
  t time,
  f float8,
  n numeric(30,10),
  big numeric,
  amount numeric(15,0),
  long_text text
);
INSERT INTO odd VALUES
 (1, 'Zoë', 'Åsa', '2024-02-29', '1900-02-28 12:00', '23:59:59.9996', 1.5,
  12345678901234567890.0123456789, 1234567890123456789012345, 123456789012345, 'first'),
 (2, 'Łódź', 'ß', 'infinity', '1900-03-01 06:00', '24:00:00', 'NaN',
  -0.0000000001, 7, 987654321098765, 'second'),
 (3, '日本', NULL, '0044-03-15 BC', '2024-03-05 23:59:59.9996', '12:00', 'Infinity',
  1.5, 123, 100000000000000, repeat('x', 40000)),
 (4, NULL, NULL, '-infinity', NULL, NULL, NULL, NULL, NULL, NULL, 'fourth'),
 (5, 'end', 'end', '2024-01-01', '2024-01-01 00:00', '00:00', -2.5e-7, 0, 0, 999999999999999, 'fifth');
)SQL";

const char* const kFormats =
    "[FORMATS]\nInteger=0\nFloat=#,##0.00\nCurrency=0.00\nDate=yyyy-mm-dd\nTime=hh:nn:ss.zzz\n"
    "DateTime=yyyy-mm-dd hh:nn:ss.zzz\nNullString=\n";

class ConsoleUnheldValues : public TabrunDatabaseTest {
protected:
  ConsoleUnheldValues() : TabrunDatabaseTest("tabrun_u_", kFixture) {}

  // Runs Tabrun on a job that exports public.odd (ordered by id) into out/<file> with the template.
  RunResult Export(const std::string& file, const std::string& tmpl) {
    const std::string d = dir_.Path();
    WriteFile(dir_ / "tpl.exp", tmpl);
    std::filesystem::create_directories(dir_ / "out");
    WriteFile(dir_ / "job.cfg", Connection() + "[Queries]\nq=Odd\n"
                                    "[SQL_q]\nitem0=select * from odd order by id\n[Files]\nq=" + d + "/out/" + file +
                                    "\n[Templates]\nq=" + d + "/tpl.exp\n");
    return RunTabrun(d, {"job.cfg"});
  }

  // The lines Tabrun prints after "Connection successful" and its blank line.
  std::vector<std::string> ItemLines(const RunResult& r) {
    std::vector<std::string> lines = Lines(r.out);
    auto it = std::find(lines.begin(), lines.end(), "Connection successful");
    if (it == lines.end() || it + 1 == lines.end()) return lines;
    return std::vector<std::string>(it + 2, lines.end());
  }
};

// LibreOffice's headless conversion of a file to CSV (UTF-8, comma separated, double quotes), with an
// input filter; the CSV text.
std::string LibreOfficeCsv(const std::string& dir, const std::string& file, const std::string& inFilter) {
  return ReadFile(LibreOfficeConvert(file, dir + "/lo", "csv:Text - txt - csv (StarCalc):44,34,76", ReaderFonts::Tests,
                                     inFilter));
}

}  // namespace

TEST_F(ConsoleUnheldValues, DbfKeepsEveryRowDigitAndDateTextAndNamesTheChangedColumns) {
  const std::string d = dir_.Path();
  RunResult r = Export("odd.dbf", kFormats);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, NoticeLines(r.out));
  EXPECT_EQ(ItemLines(r),
            (std::vector<std::string>{
                "Odd: 5 records exported to " + d + "/out/odd.dbf",
                "WARNING: Odd: column \"d\" is a character field C(13): 3 values were beyond what a date field holds "
                "(infinity, BC dates, years after 9999)",
                "WARNING: Odd: column \"ts\" is a character field C(24): 3 values hold a time of day, which a date "
                "field does not hold",
                "WARNING: Odd: column \"f\" is a character field C(8): 2 values were NaN or Infinity",
                "WARNING: Odd: column \"n\" is a character field C(31): its numbers need N(31,10), more than the 20 "
                "characters of a numeric field",
                "WARNING: Odd: column \"big\" is a character field C(25): its numbers need N(30,4), more than the 20 "
                "characters of a numeric field",
                "WARNING: Odd: column \"amount\" is a numeric field N(20,4) instead of N(15,4) to hold every digit"}));
  EXPECT_EQ(ReadFile(d + "/out/odd.cpg"), "UTF-8");

  // dbfread: ASCII field names, the field types, every value as the file holds it.
  RunResult rows = ReadBack("dbfraw", d + "/out/odd.dbf");
  EXPECT_EQ(rows.status, 0) << rows.err;
  EXPECT_EQ(Lines(rows.out),
            (std::vector<std::string>{
                R"(["ID N11.0", "FIELD2 C20.0", "PR_NOM C20.0", "D C13.0", "TS C24.0", "T C13.0", "F C8.0", "N C31.0", "BIG C25.0", "AMOUNT N20.4", "LONG_TEXT M10.0"])",
                R"(["1", "Zoë", "Åsa", "2024-02-29", "1900-02-28 12:00:00", "23:59:59.9996", "1.5", "12345678901234567890.0123456789", "1234567890123456789012345", "123456789012345.0000", "first"])",
                R"(["2", "Łódź", "ß", "infinity", "1900-03-01 06:00:00", "24:00:00", "NaN", "-0.0000000001", "7", "987654321098765.0000", "second"])",
                R"(["3", "日本", "", "0044-03-15 BC", "2024-03-05 23:59:59.9996", "12:00:00", "Infinity", "1.5000000000", "123", "100000000000000.0000", ")" +
                    std::string(40000, 'x') + R"("])",
                R"(["4", "", "", "-infinity", "", "", "", "", "", "", "fourth"])",
                R"(["5", "end", "end", "2024-01-01", "2024-01-01 00:00:00", "00:00:00", "-2.5e-07", "0.0000000000", "0", "999999999999999.0000", "fifth"])"}))
      << rows.err;

  // LibreOffice, told that the text is UTF-8: every row and every text.
  const std::string csv = LibreOfficeCsv(d, d + "/out/odd.dbf", "dBase:76");
  std::vector<std::string> lines = Lines(csv);
  ASSERT_EQ(lines.size(), 6u) << csv.substr(0, 2000);
  EXPECT_EQ(lines[0], R"("ID,N,11,0","FIELD2,C,20","PR_NOM,C,20","D,C,13","TS,C,24","T,C,13","F,C,8","N,C,31",)"
                      R"("BIG,C,25","AMOUNT,N,20,4","LONG_TEXT,M")");
  for (const char* s : {"Zoë", "Åsa", "Łódź", "ß", "日本", "infinity", "0044-03-15 BC", "-infinity", "24:00:00",
                        "23:59:59.9996", "NaN", "Infinity", "12345678901234567890.0123456789",
                        "1234567890123456789012345", "-0.0000000001", "987654321098765"})
    EXPECT_NE(csv.find(s), std::string::npos) << s << "\n" << csv.substr(0, 2000);
}

TEST_F(ConsoleUnheldValues, ExcelCutsTheLongTextKeepsDatesOnTheirDaysAndWidensNumberColumns) {
  const std::string d = dir_.Path();
  RunResult r = Export("odd.xls", kFormats);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, NoticeLines(r.out));
  EXPECT_EQ(ItemLines(r),
            (std::vector<std::string>{"Odd: 5 records exported to " + d + "/out/odd.xls",
                                      "WARNING: Odd: column \"long_text\": 1 text was cut to the 32767 UTF-16 units a "
                                      "cell holds"}));

  // xlrd: every row, the dates on their days, the long text cut at 32767 units.
  const std::string cut(32767, 'x');
  RunResult rows = ReadBack("xls", d + "/out/odd.xls");
  EXPECT_EQ(rows.status, 0) << rows.err;
  EXPECT_EQ(Lines(rows.out),
            (std::vector<std::string>{
                R"(["id", "имя", "prénom", "d", "ts", "t", "f", "n", "big", "amount", "long_text"])",
                R"(["1", "Zoë", "Åsa", "2024-02-29 00:00:00", "1900-02-28 12:00:00", "23:59:59.999", "1.5", "1.2345678901234567e+19", "1.2345678901234568e+24", "123456789012345", "first"])",
                R"(["2", "Łódź", "ß", "infinity", "1900-03-01 06:00:00", "24:00:00", "NaN", "-1e-10", "7", "987654321098765", "second"])",
                R"(["3", "日本", "", "0044-03-15 BC", "2024-03-05 23:59:59.999000", "12:00:00.000", "Infinity", "1.5", "123", "100000000000000", ")" +
                    cut + R"("])",
                R"(["4", "", "", "-infinity", "", "", "", "", "", "", "fourth"])",
                R"(["5", "end", "end", "2024-01-01 00:00:00", "2024-01-01 00:00:00", "00:00:00.000", "-2.5e-07", "0", "0", "999999999999999", "fifth"])"}))
      << rows.err;

  // LibreOffice: every row, the dates on their days, the long text cut. (LibreOffice counts no 29
  // February 1900, so it shows the spreadsheet's days before 1 March 1900 one day early.)
  const std::string csv = LibreOfficeCsv(d, d + "/out/odd.xls", "");
  std::vector<std::string> lines = Lines(csv);
  ASSERT_EQ(lines.size(), 6u) << csv.substr(0, 2000);
  EXPECT_NE(lines[2].find(",1900-03-01 06:00:00.000,24:00:00,NaN,"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find(",2024-03-05 23:59:59.999,12:00:00.000,Infinity,"), std::string::npos)
      << lines[3].substr(0, 300);
  EXPECT_NE(lines[5].find(",2024-01-01,2024-01-01 00:00:00.000,00:00:00.000,"), std::string::npos) << lines[5];
  ASSERT_GT(lines[3].size(), cut.size());
  EXPECT_EQ(lines[3].substr(lines[3].size() - cut.size() - 1), "," + cut);

  // A number column of 15-digit values opens without "###": LibreOffice's rendering of the sheet.
  const std::string pdf = LibreOfficeConvert(d + "/out/odd.xls", d + "/lo", "pdf");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string text = PdfText(pdf, true);
  EXPECT_EQ(text.find("###"), std::string::npos) << text.substr(0, 3000);
  for (const char* s : {"123,456,789,012,345.00", "987,654,321,098,765.00", "999,999,999,999,999.00"})
    EXPECT_NE(text.find(s), std::string::npos) << s;
}
