// Values that must come back as the server had them, exported through the Tabrun program: SQL
// scripts of tables with computed columns, binary columns and negative zeros reloaded with psql; a
// CSV under the demo's template of exact values reloaded with COPY; time stamps and short texts read
// from a DBF by dbfread; the warnings of the formats that leave out or change a value.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "console_test_util.h"

using namespace console_test;

namespace {

const char* const kFixture = R"SQL(
CREATE TABLE kept (
  id integer GENERATED ALWAYS AS IDENTITY,
  name text,
  minutes numeric,
  length_hours numeric GENERATED ALWAYS AS (minutes / 60) STORED,
  f8 double precision,
  f4 real,
  bin bytea
);
INSERT INTO kept (id, name, minutes, f8, f4, bin) OVERRIDING SYSTEM VALUE VALUES
 (5, 'a', 90, '-0', '-0', '\x00ff27'),
 (9, '', NULL, 1.5, 0, NULL),
 (12, NULL, 30, 0, '-0', '\x');
CREATE TABLE stamps (id integer, ts timestamp, day timestamp, short text, note text);
INSERT INTO stamps VALUES
 (1, '2022-01-03 00:03:45.678901', '2022-01-03', 'abcde', 'short'),
 (2, '2022-01-04 00:00:00', '2022-01-04', 'xy', repeat('n', 300)),
 (3, NULL, NULL, NULL, NULL);
CREATE TABLE many (id integer GENERATED ALWAYS AS IDENTITY, v integer, twice integer GENERATED ALWAYS AS (v * 2) STORED);
INSERT INTO many (v) SELECT i FROM generate_series(1, 5000) AS i;
CREATE TABLE nulls (id integer, s text, b text);
INSERT INTO nulls VALUES (1, NULL, E'two\nlines'), (2, '', 'one'), (3, 'x', E'a\r\nb');
)SQL";

class ConsoleReload : public TabrunDatabaseTest {
protected:
  ConsoleReload() : TabrunDatabaseTest("tabrun_reload_", kFixture) {}

  // Runs Tabrun on a job that exports the table public.<table> into out/<file> with the template.
  RunResult Export(const std::string& table, const std::string& file, const std::string& tmpl) {
    const std::string d = dir_.Path();
    WriteFile(dir_ / "tpl.exp", tmpl);
    std::filesystem::create_directories(dir_ / "out");
    WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt=public." + table + "\n[Files]\nt=" + d + "/out/" + file +
                                    "\n[Templates]\nt=" + d + "/tpl.exp\n");
    return RunTabrun(d, {"job.cfg"});
  }

  std::vector<std::string> Warnings(const RunResult& r) {
    std::vector<std::string> found;
    for (const std::string& line : Lines(r.out))
      if (line.find("WARNING") != std::string::npos) found.push_back(line);
    return found;
  }
};

}  // namespace

TEST_F(ConsoleReload, SqlScriptReloadsComputedBinaryAndNegativeZeroValues) {
  const std::string d = dir_.Path();
  RunResult r = Export("kept", "kept.sql", "[GENERAL]\nExportType=12\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Warnings(r), std::vector<std::string>{});
  const std::string script = ReadFile(d + "/out/kept.sql");
  EXPECT_NE(script.find("(id,name,minutes,f8,f4,bin)\r\nOVERRIDING SYSTEM VALUE\r\nVALUES(5,'a',90,'-0','-0','\\x00ff27');"),
            std::string::npos)
      << script;

  // Every value as the server prints it, the sign of a zero and the bytes included.
  const std::string rows =
      "SELECT id, coalesce(name, 'N'), minutes, length_hours, f8::text, f4::text, coalesce(encode(bin, 'hex'), 'N') "
      "FROM kept ORDER BY id";
  const std::vector<std::string> before = Query(rows);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[0], "5|a|90|1.5000000000000000|-0|-0|00ff27");
  Query("TRUNCATE kept");
  RunResult load = Reload("out/kept.sql");
  ASSERT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(load.err, "");
  EXPECT_EQ(Query(rows), before);
}

// The computed columns are asked of the catalogue when the script begins, with the rows of more
// than one block being read: every row comes back, none twice.
TEST_F(ConsoleReload, SqlScriptOfManyBlocksReloadsEveryRow) {
  const std::string d = dir_.Path();
  RunResult r = Export("many", "many.sql", "[GENERAL]\nExportType=12\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("public.many: 5000 records exported"), std::string::npos) << r.out;
  const std::string script = ReadFile(d + "/out/many.sql");
  EXPECT_NE(script.find("(id,v)\r\nOVERRIDING SYSTEM VALUE\r\nVALUES(5000,5000);"), std::string::npos);
  const std::string sums = "SELECT count(*), count(DISTINCT id), sum(id), sum(twice) FROM many";
  const std::vector<std::string> before = Query(sums);
  ASSERT_EQ(before, std::vector<std::string>{"5000|5000|12502500|25005000"});
  Query("TRUNCATE many");
  RunResult load = Reload("out/many.sql");
  ASSERT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(load.err, "");
  EXPECT_EQ(Query(sums), before);
}

TEST_F(ConsoleReload, OtherFormatsLeaveBinaryColumnsOutAndSaySo) {
  const std::string d = dir_.Path();
  for (const char* format : {"8", "0"}) {  // CSV, Excel
    SCOPED_TRACE(format);
    RunResult r = Export("kept", std::string(format) == "8" ? "kept.csv" : "kept.xls", std::string("[GENERAL]\nExportType=") + format + "\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> warnings = Warnings(r);
    ASSERT_EQ(warnings.size(), 1u) << r.out;
    EXPECT_NE(warnings[0].find("public.kept: binary column \"bin\" left out"), std::string::npos) << warnings[0];
  }
}

TEST_F(ConsoleReload, DbfKeepsTheTimeOfDayAndSizesShortTextsAsCharacterFields) {
  const std::string d = dir_.Path();
  RunResult r = Export("stamps", "stamps.dbf", "[GENERAL]\nExportType=6\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> warnings = Warnings(r);
  ASSERT_EQ(warnings.size(), 1u) << r.out;
  EXPECT_NE(warnings[0].find("public.stamps: column \"ts\" is a character field C(26): 1 value holds a time of day, "
                             "which a date field does not hold"),
            std::string::npos)
      << warnings[0];

  // dbfread: the time stamp's whole text, midnight stamps as a date field, the short text as a
  // character field of its longest value, the long one in the memo file.
  RunResult raw = ReadBack("dbfraw", d + "/out/stamps.dbf");
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(Lines(raw.out), (std::vector<std::string>{
                                R"(["ID N11.0", "TS C26.0", "DAY D8.0", "SHORT C5.0", "NOTE M10.0"])",
                                R"(["1", "2022-01-03 00:03:45.678901", "20220103", "abcde", "short"])",
                                R"(["2", "2022-01-04 00:00:00", "20220104", "xy", ")" + std::string(300, 'n') + R"("])",
                                R"(["3", "", "", "", ""])"}));
}

TEST_F(ConsoleReload, DifCountsTheValuesWhoseLineBreaksBecomeBlanks) {
  RunResult r = Export("nulls", "nulls.dif", "[GENERAL]\nExportType=9\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> warnings = Warnings(r);
  ASSERT_EQ(warnings.size(), 1u) << r.out;
  EXPECT_NE(warnings[0].find("public.nulls: column \"b\": 2 values hold line breaks, each written as a blank"),
            std::string::npos)
      << warnings[0];
  EXPECT_NE(ReadFile(dir_ / "out/nulls.dif").find("\"two lines\""), std::string::npos);
}

TEST_F(ConsoleReload, CsvUnderTheTemplateOfExactValuesTellsNullFromTheEmptyString) {
  const std::string d = dir_.Path();
  const std::string demo = std::string(CONSOLE_TEST_TOOLS) + "/../../../demo/templates/exact_csv.exp";
  RunResult r = Export("nulls", "nulls.csv", ReadFile(demo));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(d + "/out/nulls.csv"),
            "\"id\",\"s\",\"b\"\r\n\"1\",,\"two\nlines\"\r\n\"2\",\"\",\"one\"\r\n\"3\",\"x\",\"a\r\nb\"\r\n");

  // COPY reads it back as the same rows.
  Query("CREATE TABLE nulls_back (LIKE nulls)");
  RunResult copy = Psql(env_, db_->Name(), "-c " + ShellQuote("\\copy nulls_back FROM " + d +
                                                                "/out/nulls.csv WITH (FORMAT csv, HEADER)"));
  ASSERT_EQ(copy.status, 0) << copy.err;
  const std::string rows = " SELECT id, s IS NULL, coalesce(s, ''), b FROM ";
  EXPECT_EQ(Query(rows + "nulls_back EXCEPT" + rows + "nulls"), std::vector<std::string>{});
  EXPECT_EQ(Query("SELECT id, s IS NULL FROM nulls_back ORDER BY id"),
            (std::vector<std::string>{"1|t", "2|f", "3|f"}));
}
