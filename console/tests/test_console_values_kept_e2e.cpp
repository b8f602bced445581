// End-to-end runs of Tabrun against the test server: no value vanishes, and a failed export says
// why. DBF numbers and texts beyond a character field go whole into the memo file; dates after the year 9999
// keep their text in every format; a query that fails midway, or a connection ended midway, gives
// the server's own message in every format and leaves the previous file as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include "console_test_util.h"

using namespace console_test;

namespace {

// The thirteen formats Tabrun writes, by the extension of the output file.
const char* const kExtensions[] = {"xls", "doc", "rtf", "html", "txt", "xml", "dbf",
                                   "pdf", "csv", "dif", "slk", "tex", "sql"};

// Every file under a folder with its bytes.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir))
    if (f.is_regular_file()) files[f.path().lexically_relative(dir).string()] = ReadFile(f.path().string());
  return files;
}

class ConsoleValuesKept : public TabrunDatabaseTest {
protected:
  ConsoleValuesKept() : TabrunDatabaseTest("tabrun_kept_") {}

  // Runs Tabrun on a job that exports the query into <dir>/out/<file>, with a template when given.
  RunResult Export(const std::string& sql, const std::string& file, const std::string& tmpl = "") {
    const std::string d = dir_.Path();
    std::string job = Connection() + "[Queries]\nq=Values\n[SQL_q]\nitem0=" + sql + "\n[Files]\nq=" + d + "/out/" +
                      file + "\n";
    if (!tmpl.empty()) {
      WriteFile(dir_ / "tpl.exp", tmpl);
      job += "[Templates]\nq=" + d + "/tpl.exp\n";
    }
    WriteFile(dir_ / "job.cfg", job);
    std::filesystem::create_directories(dir_ / "out");
    return RunTabrun(d, {"job.cfg"});
  }

  // The lines Tabrun prints after "Connection successful" and its blank line.
  static std::vector<std::string> ItemLines(const RunResult& r) {
    std::vector<std::string> lines = Lines(r.out);
    auto it = std::find(lines.begin(), lines.end(), "Connection successful");
    if (it == lines.end() || it + 1 == lines.end()) return lines;
    return std::vector<std::string>(it + 2, lines.end());
  }
};

}  // namespace

// Numbers longer than a numeric field and a character field hold go whole into the memo file; a
// memo (a text column with a value too long for a character field) holding U+001A is written whole
// and named in a warning.
TEST_F(ConsoleValuesKept, DbfKeepsEveryDigitInTheMemoFileAndNamesTheEndMarkInAMemo) {
  db_->Exec(
      "CREATE TABLE nums (id integer, n numeric, note text);\n"
      "INSERT INTO nums VALUES (1, 1e300 + 0.5, 'a' || chr(26) || 'b'), (2, 1e-300, repeat('p', 300)), (3, 1.5, chr(26));");
  const std::string huge = db_->Value("SELECT n::text FROM nums WHERE id = 1");
  const std::string tiny = db_->Value("SELECT n::text FROM nums WHERE id = 2");
  ASSERT_EQ(huge, "1" + std::string(300, '0') + ".5");
  ASSERT_EQ(tiny.size(), 302u);
  RunResult r = Export("select id, n, note from nums order by id", "nums.dbf");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ItemLines(r),
            (std::vector<std::string>{
                "Values: 3 records exported to " + dir_.Path() + "/out/nums.dbf",
                "WARNING: Values: column \"n\" is a memo field: its numbers need N(602,300), more than the 20 "
                "characters of a numeric field",
                "WARNING: Values: column \"note\": 2 values hold U+001A, where dBASE readers end the memo"}));
  RunResult rows = ReadBack("dbf", dir_ / "out/nums.dbf");
  EXPECT_EQ(rows.status, 0) << rows.err;
  const std::vector<std::string> lines = Lines(rows.out);
  ASSERT_EQ(lines.size(), 4u) << rows.out;
  EXPECT_EQ(lines[0], R"(["ID", "N", "NOTE"])");
  EXPECT_EQ(lines[1].substr(0, 7 + huge.size() + 1), "[\"1\", \"" + huge + "\"");
  EXPECT_EQ(lines[2], "[\"2\", \"" + tiny + "\", \"" + std::string(300, 'p') + "\"]");
  EXPECT_EQ(lines[3].substr(0, 13), R"(["3", "1.5", )");
}

// A date of the year 10000 and time stamps of the year 12000 keep their text in every format.
TEST_F(ConsoleValuesKept, DatesAfterTheYear9999KeepTheirTextInEveryFormat) {
  db_->Exec("ALTER DATABASE " + db_->Name() + " SET TimeZone = 'UTC'");
  db_->Exec(
      "CREATE TABLE far (id integer, d date, ts timestamp, tz timestamptz);\n"
      "INSERT INTO far VALUES (1, '10000-01-02', '12000-03-04 05:06:07.25', '12000-03-04 05:06:07+00'),\n"
      " (2, '2024-02-29', '2024-02-29 10:00:00', '2024-02-29 10:00:00+00');");
  for (const std::string ext : kExtensions) {
    SCOPED_TRACE(ext);
    const std::string file = "far." + ext;
    RunResult r = Export("select id, d, ts, tz from far order by id", file);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(ItemLines(r)[0], "Values: 2 records exported to " + dir_.Path() + "/out/" + file) << r.out;
    std::string text = ReadFile(dir_ / ("out/" + file));
    if (ext == "pdf") text = RunShell("/", "/usr/bin/pdftotext -enc UTF-8 " + ShellQuote(dir_ / ("out/" + file)) + " -").out;
    if (ext == "xls") text = ReadBack("xls", dir_ / ("out/" + file)).out;
    for (const char* s : {"10000-01-02", "12000-03-04 05:06:07.25", "12000-03-04 05:06:07"})
      EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text.substr(0, 3000);
  }
}

namespace {

// 30,010 rows; the row 30,000 divides by zero while the switch is on, and reading row 5,000 waits
// for a minute while the gate is closed, so that the connection can be ended midway at a known point.
const char* const kFailFixture = R"SQL(
CREATE TABLE gate (closed boolean, broken boolean);
INSERT INTO gate VALUES (false, false);
CREATE FUNCTION pass(id integer) RETURNS boolean LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  IF id = 5000 AND (SELECT closed FROM gate) THEN PERFORM pg_sleep(60); END IF;
  RETURN true;
END $$;
)SQL";

const char* const kFailQuery =
    "select i, 'row' || i as name, 1 / (case when i = 30000 and (select broken from gate) then 0 else 1 end) as one "
    "from generate_series(1, 30010) i where pass(i)";

enum TFailure { failDivision, failTerminate };

class ConsoleFirstError : public TabrunDatabaseTest,
                          public ::testing::WithParamInterface<std::tuple<const char*, TFailure>> {
protected:
  ConsoleFirstError() : TabrunDatabaseTest("tabrun_first_", kFailFixture) {}
};

}  // namespace

// Whichever pass reads the rows when the server fails (TXT's width pass, DBF's sizing pass, DIF's
// count, the rows), the item's error is the server's message, and the previous file stays.
TEST_P(ConsoleFirstError, TheServersMessageEndsTheExportAndThePreviousFileStays) {
  const std::string ext = std::get<0>(GetParam());
  const TFailure failure = std::get<1>(GetParam());
  const std::string d = dir_.Path();
  const std::string target = d + "/out/rows." + ext;
  WriteFile(dir_ / "job.cfg", Connection() + "[Queries]\nq=Rows\n[SQL_q]\nitem0=" + kFailQuery + "\n[Files]\nq=" +
                                  target + "\n");
  RunResult good = RunTabrun(d, {"job.cfg"});
  ASSERT_EQ(good.status, 0) << good.out << good.err;
  ASSERT_NE(good.out.find("Rows: 30010 records exported to " + target), std::string::npos) << good.out;
  const auto before = Files(d);

  std::string expected;
  RunResult r;
  if (failure == failDivision) {
    db_->Exec("UPDATE gate SET broken = true");
    r = RunTabrun(d, {"job.cfg"});
    expected = "division by zero";
  } else {
    db_->Exec("UPDATE gate SET closed = true");
    auto run = std::async(std::launch::async, [&] { return RunTabrun(d, {"job.cfg"}); });
    TPgConnection admin;
    admin.SetHost(env_.host);
    admin.SetPort(env_.port);
    admin.SetLogin(env_.user);
    admin.SetDatabase("postgres");
    bool paused = false;
    for (int i = 0; i < 600 && !paused; ++i) {
      if (auto pid = admin.QueryValue(
              "SELECT pid::text FROM pg_stat_activity WHERE datname = $1 AND wait_event = 'PgSleep'", {db_->Name()})) {
        admin.QueryValue("SELECT pg_terminate_backend($1::integer)::text", {*pid});
        paused = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    EXPECT_TRUE(paused) << "the export never reached row 5000";
    r = run.get();
    db_->Exec("UPDATE gate SET closed = false");
    expected = "terminating connection due to administrator command";
  }
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  // The item's error line holds the server's message; a connection the server ended may carry its
  // severity ("FATAL:  ...") and libpq's words after it, as the end of the session reached libpq.
  const auto line = r.out.find("ProcessedData: Rows: ");
  ASSERT_NE(line, std::string::npos) << r.out;
  EXPECT_LT(r.out.find(expected, line), r.out.find("Rows: export failed", line)) << r.out;
  EXPECT_EQ(r.out.find("Record not found"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(target + " not written"), std::string::npos) << r.out;
  EXPECT_EQ(Files(d), before);  // the same files, byte for byte: no temporary file is left
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ConsoleFirstError,
    ::testing::Combine(::testing::ValuesIn(kExtensions), ::testing::Values(failDivision, failTerminate)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param)) +
             (std::get<1>(info.param) == failDivision ? "_division_by_zero" : "_connection_terminated");
    });
