// End-to-end runs of the Tabrun program against the test server for the RTF table's layout: LibreOffice
// converts the written documents to PDF, and pdftotext's layout shows every number whole on one line
// of its cell, in a table of number columns at their types' limits and in one of 60 columns.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "console_test_util.h"

using namespace console_test;

namespace {

// 14 number columns at their types' limits (thousands grouped by the default formats); 60 numeric
// columns of thirty rows.
std::string Fixture() {
  std::string sql =
      "CREATE TABLE limits (s1 smallint, s2 smallint, i1 integer, i2 integer, b1 bigint, b2 bigint, "
      "n1 numeric(12,2), n2 numeric(12,2), r1 real, r2 real, d1 double precision, d2 double precision, "
      "m1 numeric, m2 numeric);\n"
      "INSERT INTO limits SELECT -32768, 32767, -2147483648, 2147483647, -9223372036854775808, "
      "9223372036854775807, -9999999999.99, 9999999999.99, -16777216, 1.5e-7, -9007199254740992, "
      "123456789.125, -123456789012.5, 1000003.43 FROM generate_series(1, 30);\n";
  std::string columns, values;
  for (int i = 1; i <= 60; ++i) {
    columns += (i > 1 ? ", c" : "c") + std::to_string(i) + " numeric(12,2)";
    values += (i > 1 ? ", " : "") + std::string("-1000003.43 * g - ") + std::to_string(i);
  }
  sql += "CREATE TABLE wide (" + columns + ");\nINSERT INTO wide SELECT " + values + " FROM generate_series(1, 30) g;\n";
  return sql;
}

class ConsoleRtfLayout : public TabrunDatabaseTest {
protected:
  ConsoleRtfLayout() : TabrunDatabaseTest("tabrun_rtfl_", nullptr, NamedByPrefix) {}

  void SetUp() override {
    TabrunDatabaseTest::SetUp();
    db_->Exec(Fixture().c_str());
  }

  // Exports the table into <table>.rtf; the result and warning lines.
  RunResult Export(const std::string& table) {
    const std::string d = dir_.Path();
    WriteFile(dir_ / (table + ".cfg"),
              Connection() + "[Tables]\nt=" + table + "\n[Files]\nt=" + d + "/" + table + ".rtf\n");
    RunResult r = RunTabrun(d, {table + ".cfg"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(table + ": 30 records exported to " + d + "/" + table + ".rtf"), std::string::npos) << r.out;
    return r;
  }

  // LibreOffice's PDF of the document (set in the machine's fonts), and pdftotext's text of it in its
  // layout.
  std::string Layout(const std::string& table) {
    return PdfText(LibreOfficeConvert(dir_ / (table + ".rtf"), dir_ / "lo", "pdf", ReaderFonts::Machine), true);
  }
};

}  // namespace

TEST_F(ConsoleRtfLayout, NumbersAtTheirTypesLimitsStayWholeOnOneLineOfTheirCells) {
  // Wider than a landscape page together, the columns continue in bands; no number is hidden.
  const RunResult r = Export("limits");
  EXPECT_NE(r.out.find("the 14 columns do not fit the width of a landscape page"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("###"), std::string::npos) << r.out;
  const std::string layout = Layout("limits");
  for (const char* number : {"-32,768", "32,767", "-2,147,483,648", "2,147,483,647", "-9,223,372,036,854,775,808",
                             "9,223,372,036,854,775,807", "-9,999,999,999.99", "9,999,999,999.99",
                             "-123,456,789,012.50", "1,000,003.43", "-16,777,216.00", "-9,007,199,254,740,992.00"})
    EXPECT_GE(WholeOnALine(layout, number), 30) << number << "\n" << layout.substr(0, 4000);
  EXPECT_EQ(layout.find("###"), std::string::npos);
}

TEST_F(ConsoleRtfLayout, SixtyColumnsContinueInBandsThatKeepEveryNumberWhole) {
  const RunResult r = Export("wide");
  EXPECT_NE(r.out.find("WARNING: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the 60 columns do not fit the width of a landscape page: they continue in"),
            std::string::npos)
      << r.out;
  const std::string layout = Layout("wide");
  for (int g : {1, 17, 30})
    for (int i : {1, 2, 30, 59, 60}) {
      const std::string number = GroupedCents(-100000343LL * g - 100LL * i);  // -1000003.43 * g - i
      // Column c1 begins every band.
      EXPECT_GE(WholeOnALine(layout, number), 1) << number << "\n" << layout.substr(0, 3000);
    }
}
