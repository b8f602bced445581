// End-to-end runs of the Tabrun program against the test server: the console lines of whole jobs, the
// exit statuses, and the files read back by readers no one here wrote (Python's csv module, psql).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "ConsoleCommon.h"
#include "console_test_util.h"

using namespace console_test;

namespace {

// Four rows cover the column types: row 2 is NULL in every column but the key, and row 3 holds
// edge values such as the smallint minimum -32768, empty texts and a negative interval. empty_t
// has no rows, "we/ird" puts a slash in a table name, other.t2 holds one row in a second schema,
// and items_view keeps only rows whose flag is true (ids 1 and 4), so exporting it gives 2
// records.
const char* const kFixture = R"SQL(
CREATE TABLE items (
  id integer PRIMARY KEY,
  small smallint,
  big bigint,
  price numeric(20,3),
  ratio double precision,
  cash money,
  flag boolean,
  day date,
  at_time time,
  stamp timestamp,
  stamptz timestamptz,
  name varchar(40),
  code char(5),
  note text,
  uid uuid,
  doc jsonb,
  span interval
);
INSERT INTO items VALUES
 (1, 7, 9007199254740993, 12345678901234567.891, 0.285, 12.5, true, '2024-02-29', '13:45:10.123456',
  '2024-02-01 10:20:30.123456', '2024-06-30 23:59:58.5+00', 'Zoë Ünlü', 'ab',
  E'first line\nsecond "quoted", comma; O''Brien \\ back', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11',
  '{"k": [1, "ü"]}', '1 day 02:03:04'),
 (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
 (3, -32768, -1, -0.001, -0.0015, -3.25, false, '1999-12-31', '00:00:00', '2000-01-01 00:00:00',
  '1999-12-31 12:00:00+00', '', 'xyzzy', '', '00000000-0000-0000-0000-000000000000', '[]', '-00:00:01'),
 (4, 1, 2, 3.5, 1234.5, 0, true, '2024-01-01', '23:59:59', '2024-01-01 00:00:00.000001',
  '2024-01-01 00:00:00+00', 'Ελληνικά; "x"', 'Ω', E'tab\there', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12',
  '{"a": null}', '3 mons');
CREATE TABLE empty_t (x integer);
CREATE TABLE "we/ird" (v text);
INSERT INTO "we/ird" VALUES ('slash');
CREATE SCHEMA other;
CREATE TABLE other.t2 (n integer);
INSERT INTO other.t2 VALUES (42);
CREATE VIEW items_view AS SELECT id, name, flag FROM items WHERE flag;
)SQL";

// The rows of items under the formats of kCsvTemplate, as JSON lists (Boolean texts stay as the data
// layer gives them).
const char* const kExpectedCsvSql = R"SQL(
SELECT json_build_array(id::text,
  coalesce(small::text, 'NULL'), coalesce(big::text, 'NULL'),
  coalesce(round(price, 2)::text, 'NULL'), coalesce(round(ratio::numeric, 2)::text, 'NULL'),
  coalesce(round(cash::numeric, 2)::text, 'NULL'),
  coalesce(CASE WHEN flag THEN 'True' WHEN NOT flag THEN 'False' END, 'NULL'),
  coalesce(to_char(day, 'YYYY-MM-DD'), 'NULL'), coalesce(to_char(at_time, 'HH24:MI:SS'), 'NULL'),
  coalesce(to_char(stamp, 'YYYY-MM-DD HH24:MI:SS.MS'), 'NULL'),
  coalesce(to_char(stamptz, 'YYYY-MM-DD HH24:MI:SS.MS'), 'NULL'),
  coalesce(name, 'NULL'), coalesce(code::text, 'NULL'), coalesce(note, 'NULL'), coalesce(uid::text, 'NULL'),
  coalesce(doc::text, 'NULL'), coalesce(span::text, 'NULL'))::text
FROM items ORDER BY id
)SQL";

// The rows of items with the texts the Excel check compares cells with (tools/readback.py xlscheck):
// numbers as their exact text, dates and date-times to the microsecond, times of day under the
// template's time format (a time alone is written as a text cell).
const char* const kExpectedXlsSql = R"SQL(
SELECT json_build_array('id', 'small', 'big', 'price', 'ratio', 'cash', 'flag', 'day', 'at_time', 'stamp',
  'stamptz', 'name', 'code', 'note', 'uid', 'doc', 'span')::text
UNION ALL (SELECT json_build_array(id::text,
  coalesce(small::text, 'NULL'), coalesce(big::text, 'NULL'), coalesce(price::text, 'NULL'),
  coalesce(ratio::text, 'NULL'), coalesce(cash::numeric::text, 'NULL'),
  coalesce(CASE WHEN flag THEN 'True' WHEN NOT flag THEN 'False' END, 'NULL'),
  coalesce(to_char(day, 'YYYY-MM-DD'), 'NULL'), coalesce(to_char(at_time, 'HH24:MI:SS'), 'NULL'),
  coalesce(to_char(stamp, 'YYYY-MM-DD HH24:MI:SS.US'), 'NULL'),
  coalesce(to_char(stamptz, 'YYYY-MM-DD HH24:MI:SS.US'), 'NULL'),
  coalesce(name, 'NULL'), coalesce(code::text, 'NULL'), coalesce(note, 'NULL'), coalesce(uid::text, 'NULL'),
  coalesce(doc::text, 'NULL'), coalesce(span::text, 'NULL'))::text
FROM items ORDER BY id)
)SQL";

// The [Files] entry of an item wins over FileName here: the mixed job writes this template's
// output to out/items.csv. Float and Currency of 0.00 are why kExpectedCsvSql rounds to two
// places; for example, price 3.5 of row 4 is expected as 3.50.
const char* const kCsvTemplate =
    "[GENERAL]\nExportType=8\nFileName=ignored.txt\n"
    "[FORMATS]\nInteger=0\nFloat=0.00\nCurrency=0.00\nDate=yyyy-mm-dd\nTime=hh:nn:ss\n"
    "DateTime=yyyy-mm-dd hh:nn:ss.zzz\nBooleanTrue=yes\nBooleanFalse=no\nNullString=NULL\n"
    "[CSV]\nQuoteStrings=1\nComma=,\nQuote=\"\n";

// The program prints this first, before anything else. Its last two newlines give two empty lines,
// which is why line-by-line checks find the connection line at index 3.
const std::string kBanner = "Norvale Vantory, version 1.5.0.1\n\n\n";

// The base class provides dir_ (a fresh working folder), env_ (server host, port, socket folder
// and users) and db_ (a database named with the prefix "tabrun_" and loaded with kFixture).
class ConsoleEndToEnd : public TabrunDatabaseTest {
protected:
  ConsoleEndToEnd() : TabrunDatabaseTest("tabrun_", kFixture) {}

  // [Connection] over TCP as the superuser.
  std::string Connection(const std::string& extra = "") const { return ConnectionSection(env_, extra + "\n"); }

  // The rows of a CSV file read with Python's csv module, as JSON lines.
  std::vector<std::string> CsvRows(const std::string& file) {
    // ReadBack runs the helper reader on the file. A nonzero status fails the test but still
    // returns whatever lines were printed, so the comparison that follows shows the difference.
    RunResult r = ReadBack("csv", file);
    EXPECT_EQ(r.status, 0) << r.err;
    return Lines(r.out);
  }

  // Writes the rows of a statement that returns one JSON array per row into a file.
  std::string JsonFile(const std::string& sql) {
    // The name is fixed, so each call overwrites the file left by the one before. Callers use the
    // returned path at once.
    std::string file = dir_ / "expected.json";
    // psql's -A and -t give unaligned output without headers or footers, so the file holds just
    // one JSON array per line, in the order the statement returns them.
    RunResult p = Psql(env_, db_->Name(), "-At -o " + ShellQuote(file) + " -c " + ShellQuote(sql));
    EXPECT_EQ(p.status, 0) << p.err;
    return file;
  }

  // The rows of a statement that returns one JSON array per row, in the form of CsvRows.
  std::vector<std::string> JsonRows(const std::string& sql) {
    // Both sides go through the same reader, so a CsvRows list and a JsonRows list compare equal
    // only when every cell text matches.
    RunResult r = ReadBack("json", JsonFile(sql));
    EXPECT_EQ(r.status, 0) << r.err;
    return Lines(r.out);
  }

};

}  // namespace

// One job mixes working, empty and failing items, and the run is expected to go on past each
// item's failure. The connection section has no DBName, so each item needs its own [Databases]
// entry.
TEST_F(ConsoleEndToEnd, MixedJobPrintsItsLinesAndWritesItsFiles) {
  const std::string d = dir_.Path();
  const std::string db = db_->Name();
  WriteFile(dir_ / "tpl/csv.exp", kCsvTemplate);
  WriteFile(dir_ / "tpl/sql.exp", "[GENERAL]\nExportType=12\n[SQL]\nTableName=items_copy\nCreateTable=0\n");
  WriteFile(dir_ / "tpl/clip.exp", "[GENERAL]\nExportType=13\nFileName=\n");
  WriteFile(dir_ / "job.cfg",
            Connection() +
                "[Tables]\ntable0=public.items\ntable1=public.empty_t\ntable2=public.items\ntable3=public.items\n"
                "table4=public.items\ntable5=public.items\n"
                "[Views]\nview0=public.items_view\n"
                "[Queries]\nquery0=Broken query\nquery1=Good query\nquery2=Clip\nquery3=Relative\n"
                "[SQL_query0]\nitem0=select * from nowhere\n"
                "[sql_QUERY1]\nitem0=select id, name\nitem1=from items\nitem2=where id < 3\n"
                "[SQL_query2]\nitem0=select 1\n"
                "[SQL_query3]\nitem0=select * from items\n"
                "[Databases]\ntable0=" + db + "\ntable1=" + db + "\ntable3=no_such_db_x\ntable4=" + db +
                "\ntable5=" + db + "\nview0=" + db + "\nquery0=" + db + "\nquery1=" + db + "\nquery2=" + db +
                "\nquery3=" + db + "\n"
                "[Files]\nquery0=" + d + "/out/broken.csv\ntable1=" + d + "/out/empty.csv\ntable0=" + d + "/out/items.csv\ntable4=" + d + "/out/items.sql\ntable5=" + d +
                "/job.cfg/x.csv\nview0=" + d + "/out/view.txt\nquery1=" + d +
                "/out/q.dif\nquery3=rel/q3.slk\n"
                "[Templates]\ntable0=" + d + "/tpl/csv.exp\ntable4=" + d + "/tpl/sql.exp\nquery2=" + d +
                "/tpl/clip.exp\n");
  // Traced, the 21 lines are: three banner lines, connecting, success, an empty line, and then
  // fifteen lines from the items. Among them, table2 has no database entry, table3 names a
  // database that does not exist, table5's folder lies under the file job.cfg, query0 selects from
  // a missing table, and query2's template asks for type 13.
  RunResult r = RunTabrun(d, {"job.cfg"});
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 21u) << r.out;
  const std::vector<std::string> head = {"Norvale Vantory, version 1.5.0.1", "", "", "Connecting to " + env_.host + ", port " + env_.port + "...",
                                         "Connection successful", "",
                                         "public.items: created folder " + d + "/out",
                                         "public.items: 4 records exported to " + d + "/out/items.csv",
                                         "public.empty_t: Dataset is empty",
                                         "WARNING: public.empty_t: the result is empty; " + d + "/out/empty.csv was not written",
                                         "ERROR: public.items: No database specified: set DBName in [Connection], or "
                                         "table2=<database> in [Databases]"};
  // These eleven lines are compared in full. Lines whose wording comes from the server (missing
  // database, missing relation) are checked further down only by prefix and by the name they must
  // contain.
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << i;
  // Item table3 names no_such_db_x in [Databases]. Its connection fails, and only this item fails.
  EXPECT_EQ(lines[11].rfind("ERROR: public.items: ", 0), 0u) << lines[11];
  EXPECT_NE(lines[11].find("no_such_db_x"), std::string::npos) << lines[11];
  EXPECT_EQ(lines[12], "public.items: 4 records exported to " + d + "/out/items.sql");
  // Table5 must write into job.cfg/x.csv, which cannot exist because job.cfg is a file. The
  // program reports this as a ProcessedData error, followed by the zero-record failure line.
  EXPECT_EQ(lines[13].rfind("ERROR: ProcessedData: public.items: ", 0), 0u) << lines[13];
  EXPECT_EQ(lines[14], "public.items: export failed after 0 records; " + d + "/job.cfg/x.csv not written");
  EXPECT_EQ(lines[15], "public.items_view: 2 records exported to " + d + "/out/view.txt");
  EXPECT_EQ(lines[16].rfind("ERROR: Broken query: ", 0), 0u) << lines[16];
  EXPECT_NE(lines[16].find("nowhere"), std::string::npos) << lines[16];
  // The section is written [sql_QUERY1], yet its three items are joined into one statement. This
  // shows that section names are matched regardless of case. Ids 1 and 2 pass id < 3, giving 2
  // records.
  EXPECT_EQ(lines[17], "Good query: 2 records exported to " + d + "/out/q.dif");
  EXPECT_EQ(lines[18], "ERROR: Clip: Export type 13 is not supported");
  // query3 has a relative path, so the folder and the file are made under the working folder d,
  // and the lines show the path as given.
  EXPECT_EQ(lines[19], "Relative: created folder rel");
  EXPECT_EQ(lines[20], "Relative: 4 records exported to rel/q3.slk");
  // Status 2 marks a run that reached its end with failed items. Failures that end the run early
  // give status 1 in the tests below.
  EXPECT_EQ(r.status, 2);
  // Standard error must equal what NoticeLines derives from the console output, so no message goes
  // only to one of the two streams.
  EXPECT_EQ(r.err, NoticeLines(r.out));

  // Files: exactly those of the exported items.
  std::vector<std::string> written;
  // Walking d recursively shows that failed or empty items left no file behind: no broken.csv, no
  // empty.csv, no job.cfg/x.csv and nothing for the type-13 item.
  for (const auto& e : std::filesystem::recursive_directory_iterator(d))
    if (e.is_regular_file()) written.push_back(std::filesystem::relative(e.path(), d).string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"job.cfg", "out/items.csv", "out/items.sql", "out/q.dif",
                                               "out/view.txt", "rel/q3.slk", "tpl/clip.exp", "tpl/csv.exp",
                                               "tpl/sql.exp"}));

  // The CSV file holds the table's rows under the template's formats.
  std::vector<std::string> csv = CsvRows(d + "/out/items.csv");
  ASSERT_FALSE(csv.empty());
  EXPECT_EQ(csv[0], JsonList({"id", "small", "big", "price", "ratio", "cash", "flag", "day", "at_time", "stamp",
                              "stamptz", "name", "code", "note", "uid", "doc", "span"}));
  // The first row is the header of column names. What is left is compared with the statement that
  // renders items under the template's formats.
  csv.erase(csv.begin());
  EXPECT_EQ(csv, JsonRows(kExpectedCsvSql));

  // The SQL script reloads into an empty copy of the table as identical rows.
  db_->Exec("CREATE TABLE items_copy (LIKE items)");
  // The script has CreateTable=0, so it only inserts. items_copy must exist before it runs.
  RunResult load = Reload("out/items.sql");
  ASSERT_EQ(load.status, 0) << load.err;
  EXPECT_EQ(db_->Value("SELECT count(*) FROM items_copy"), "4");
  // EXCEPT ALL in both directions counts rows that occur a different number of times in the two
  // tables. 0 means the same multiset of rows, with duplicates counted.
  EXPECT_EQ(db_->Value("SELECT count(*) FROM ((TABLE items EXCEPT ALL TABLE items_copy) UNION ALL "
                       "(TABLE items_copy EXCEPT ALL TABLE items)) d"),
            "0");
}

TEST_F(ConsoleEndToEnd, ExcelItemsReadBackWithXlrd) {
  const std::string d = dir_.Path();
  std::string tpl = kCsvTemplate;
  // The text replaced is 33 characters long: "ExportType=8" (12), the newline (1) and
  // "FileName=ignored.txt" (20). Only that first line of the general section changes, and the
  // formats stay.
  tpl.replace(tpl.find("ExportType=8\nFileName=ignored.txt"), 33, "ExportType=0\nFileName=" + d + "/by-template.xls");
  WriteFile(dir_ / "xls.exp", tpl);
  WriteFile(dir_ / "job.cfg", Connection("DBName=" + db_->Name()) +
                                  "[Tables]\nt0=public.items\nt1=other.t2\n[Templates]\nt0=" + d + "/xls.exp\n");
  // Only t0 has a template. t1 has no file and no template of its own.
  RunResult r = RunTabrun(d, {"job.cfg"});
  // The first takes its name and type from its template; the second, without anything of its own,
  // is an Excel file named after the table in the working folder.
  EXPECT_EQ(r.out, kBanner + ConnectedLines(env_) +
                       "public.items: 4 records exported to " + d + "/by-template.xls\n" +
                       "other.t2: 1 records exported to other.t2.xls\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The check runs from "/", so a relative path would fail. Every file path is absolute, and the
  // expected cells come from kExpectedXlsSql written to a JSON file.
  RunResult check = RunShell("/", "/usr/bin/python3 " + ShellQuote(std::string(CONSOLE_TEST_TOOLS) + "/readback.py") +
                                      " xlscheck " + ShellQuote(d + "/by-template.xls") + " " +
                                      ShellQuote(JsonFile(kExpectedXlsSql)));
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  // other.t2.xls is found in d because the run's working folder is d.
  RunResult plain = ReadBack("xls", d + "/other.t2.xls");
  EXPECT_EQ(plain.out, "[\"n\"]\n[\"42\"]\n") << plain.err;
}

// With All=1 the table items table0 and view0 are left out: their names match nothing, yet no
// error appears. The file name in [Files] All is replaced, keeping only its folder. The lines show
// schema other before public, tables before the view, and the slash of "we/ird" turned into an
// underscore.
TEST_F(ConsoleEndToEnd, AllTablesOfTheJobsDatabase) {
  const std::string d = dir_.Path();
  WriteFile(dir_ / "job.cfg", Connection("DBName=" + db_->Name()) +
                                  "[Tables]\ntable0=public.nothing\nAll=1\n[Views]\nview0=public.nothing_v\n"
                                  "[Files]\nAll=" + d + "/all/x.csv\n");
  // The job path is absolute here, unlike the other runs, which give it relative to d.
  RunResult r = RunTabrun(d, {d + "/job.cfg"});
  EXPECT_EQ(r.out, kBanner + ConnectedLines(env_) + "other.t2: created folder " + d + "/all\n" +
                       "other.t2: 1 records exported to " + d + "/all/other.t2.csv\n" +
                       "public.empty_t: Dataset is empty\n" +
                       "WARNING: public.empty_t: the result is empty; " + d + "/all/public.empty_t.csv was not written\n" +
                       "public.items: 4 records exported to " + d + "/all/public.items.csv\n" +
                       "public.we/ird: 1 records exported to " + d + "/all/public.we_ird.csv\n" +
                       "public.items_view: 2 records exported to " + d + "/all/public.items_view.csv\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // The escaped name in the file name does not change the contents: header v and the single row.
  EXPECT_EQ(CsvRows(d + "/all/public.we_ird.csv"), (std::vector<std::string>{JsonList({"v"}), JsonList({"slash"})}));
}

TEST_F(ConsoleEndToEnd, FailedListingEndsTheRun) {
  WriteFile(dir_ / "job.cfg", Connection("DBName=no_such_db_for_listing") + "[Tables]\nAll=1\n");
  RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[4], "Connection successful");
  EXPECT_EQ(lines[6].rfind("ERROR: ", 0), 0u) << lines[6];
  EXPECT_NE(lines[6].find("no_such_db_for_listing"), std::string::npos) << lines[6];
  EXPECT_EQ(r.status, 1);
}

// 1 / (4000 - i) fails only when i reaches 4000. Rows before that can already be fetched, so the
// failure comes partway through the export.
TEST_F(ConsoleEndToEnd, ExportFailingMidwayLeavesACleanSession) {
  const std::string d = dir_.Path();
  // The second block of rows fails on the server while the first is already written.
  WriteFile(dir_ / "job.cfg", Connection("DBName=" + db_->Name()) +
                                  "[Queries]\nq0=Midway\nq1=Next\n"
                                  "[SQL_q0]\nitem0=select i, 1 / (4000 - i) as x from generate_series(1, 5000) i\n"
                                  "[SQL_q1]\nitem0=select n from other.t2\n"
                                  "[Files]\nq0=" + d + "/midway.csv\nq1=" + d + "/next.csv\n");
  RunResult r = RunTabrun(d, {"job.cfg"});
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 9u) << r.out;
  // ProcessedData tags errors raised while rows are being written, as in the mixed job's folder
  // failure.
  EXPECT_EQ(lines[6], "ERROR: ProcessedData: Midway: division by zero");
  // The rows written before the failure do not replace a file: none is left behind.
  const std::string tail = " records; " + d + "/midway.csv not written";
  // The record count before the failure depends on how many rows were fetched, so only the fixed
  // start and end of the line are checked.
  EXPECT_EQ(lines[7].rfind("Midway: export failed after ", 0), 0u) << lines[7];
  EXPECT_FALSE(std::filesystem::exists(d + "/midway.csv"));
  EXPECT_EQ(lines[7].rfind("Midway: ", 0), 0u) << lines[7];
  ASSERT_GT(lines[7].size(), tail.size());
  EXPECT_EQ(lines[7].substr(lines[7].size() - tail.size()), tail) << lines[7];
  // The next item still runs on the same connection after the server error, and it exports
  // normally.
  EXPECT_EQ(lines[8], "Next: 1 records exported to " + d + "/next.csv");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(CsvRows(d + "/next.csv"), (std::vector<std::string>{JsonList({"n"}), JsonList({"42"})}));
}

// Only the value 1 makes All mean every relation. Here All=0 is an item key whose table is named
// 0, and [Files] All is just its file.
TEST_F(ConsoleEndToEnd, AllWithAnotherValueIsAnOrdinaryItem) {
  WriteFile(dir_ / "job.cfg", Connection("DBName=" + db_->Name()) + "[Tables]\nAll=0\n[Files]\nAll=x.csv\n");
  RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 7u) << r.out;
  // The table named "0" does not exist; the item fails and the run goes on to its end.
  EXPECT_EQ(lines[6].rfind("ERROR: ", 0), 0u) << lines[6];
  EXPECT_EQ(r.status, 2);
}

// Constructed with an argument list, a working folder and two streams, the console runs in this
// process. ConsoleMain returns the exit status, and the output must match what the program prints
// as a process.
TEST_F(ConsoleEndToEnd, RunsInProcessWithTheSameLines) {
  const std::string d = dir_.Path();
  WriteFile(dir_ / "job.cfg", Connection("DBName=" + db_->Name()) +
                                  "[Queries]\nq=Numbers\n[SQL_q]\nitem0=select n from other.t2\n"
                                  "[Files]\nq=" + d + "/n.txt\n");
  std::ostringstream out, err;
  TConsole console({"Tabrun", "job.cfg"}, d, out, err);
  EXPECT_EQ(console.ConsoleMain(), 0);
  EXPECT_EQ(out.str(), kBanner + ConnectedLines(env_) +
                           "Numbers: 1 records exported to " + d + "/n.txt\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(std::filesystem::exists(d + "/n.txt"));
}

// The connecting line shows the socket folder as host and the port number taken from PGPORT. The
// query key q/0 gives the file name q_0.sql: the slash is replaced just as for table names.
TEST_F(ConsoleEndToEnd, LocalSocketConnectionAndDefaultNames) {
  // Host "localhost" with a folder as port: the Unix socket in that folder (its number from PGPORT).
  const std::string d = dir_.Path();
  WriteFile(dir_ / "tpl/sql.exp", "[GENERAL]\nExportType=12\n");
  WriteFile(dir_ / "job.cfg", "[Connection]\nHost=localhost\nPort=" + env_.socketDir + "\nLogin=" + env_.user +
                                  "\nDBName=" + db_->Name() + "\n" +
                                  "[Tables]\nt0=other.t2\n[Queries]\nq/0=Query with/slash\n"
                                  "[SQL_q/0]\nitem0=select * from \"we/ird\"\n"
                                  "[Templates]\nAll=" + d + "/tpl/sql.exp\n");
  // The third argument puts the PGPORT setting in front of the command, so it applies only to this
  // run.
  RunResult r = RunTabrun(d, {"job.cfg"}, "PGPORT=" + env_.port + " ");
  // Without a name of their own, both take the type of the "All" template and its extension.
  EXPECT_EQ(r.out, kBanner + "Connecting to " + env_.socketDir + ", port " + env_.port + "...\nConnection successful\n\n" +
                       "other.t2: 1 records exported to other.t2.sql\n" +
                       "Query with/slash: 1 records exported to q_0.sql\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // A query's script without a table name of its own inserts into the query's label.
  std::string script = ReadFile(d + "/q_0.sql");
  // Since the "All" template names no table, the script inserts into the query's label, quoted
  // because of its space and slash.
  EXPECT_NE(script.find("\"Query with/slash\""), std::string::npos) << script;
  EXPECT_NE(ReadFile(d + "/other.t2.sql").find("other.t2"), std::string::npos);
}

TEST_F(ConsoleEndToEnd, MissingTemplateWarnsAndUsesDefaults) {
  const std::string d = dir_.Path();
  WriteFile(dir_ / "job.cfg", Connection("DBName=" + db_->Name()) +
                                  "[Tables]\nt0=other.t2\n[Files]\nt0=" + d + "/t2.csv\n"
                                  "[Templates]\nt0=" + d + "/missing.exp\n");
  // Only the item's template is missing, so the export uses its defaults. The warning comes after
  // the export line, and the run still ends with status 0.
  RunResult r = RunTabrun(d, {"job.cfg"});
  EXPECT_EQ(r.err, NoticeLines(r.out));
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[lines.size() - 2], "other.t2: 1 records exported to " + d + "/t2.csv");
  EXPECT_EQ(lines.back(), "WARNING: other.t2: template " + d + "/missing.exp not found, defaults used");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(CsvRows(d + "/t2.csv"), (std::vector<std::string>{JsonList({"n"}), JsonList({"42"})}));
}

// t0's template exists but cannot be read, so t0 fails. t1 gets only the folder from [Files] All
// and is named other.t2.csv. Eight lines are six opening lines plus one per item.
TEST_F(ConsoleEndToEnd, UnreadableTemplateFailsOnlyItsItem) {
  const std::string d = dir_.Path();
  WriteFile(dir_ / "job.cfg", Connection("DBName=" + db_->Name()) +
                                  "[Tables]\nt0=other.t2\nt1=other.t2\n[Files]\nAll=" + d + "/x.csv\n"
                                  "[Templates]\nt0=" + UnreadableFile(dir_) + "\n");
  RunResult r = RunTabrun(d, {"job.cfg"});
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 8u) << r.out;
  EXPECT_EQ(lines[6].rfind("ERROR: ", 0), 0u) << lines[6];
  EXPECT_EQ(lines[7], "other.t2: 1 records exported to " + d + "/other.t2.csv");
  EXPECT_EQ(r.status, 2);
}

TEST_F(ConsoleEndToEnd, PasswordFromTheFileOrFromTheEnvironment) {
  const std::string d = dir_.Path();
  // pwUser logs in with a password. The grants let it read other.t2 and nothing else that the job
  // needs.
  db_->Exec("GRANT USAGE ON SCHEMA other TO " + env_.pwUser + "; GRANT SELECT ON other.t2 TO " + env_.pwUser);
  std::string items = "[Tables]\nt0=other.t2\n[Files]\nt0=" + d + "/t2.csv\n";
  std::string conn = "[Connection]\nHost=" + env_.host + "\nPort=" + env_.port + "\nLogin=" + env_.pwUser +
                     "\nDBName=" + db_->Name() + "\n";
  // In the file.
  WriteFile(dir_ / "with.cfg", conn + "Password=" + env_.password + "\n" + items);
  // Clearing PGPASSWORD and pointing PGPASSFILE at a path that does not exist leaves the file's
  // Password as the only source. The output must not echo it.
  RunResult r = RunTabrun(d, {"with.cfg"}, "PGPASSWORD= PGPASSFILE=/nonexistent ");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find(env_.password), std::string::npos);
  // Missing from the file: the client library's own sources apply.
  WriteFile(dir_ / "without.cfg", conn + items);
  r = RunTabrun(d, {"without.cfg"}, "PGPASSWORD=" + ShellQuote(env_.password) + " PGPASSFILE=/nonexistent ");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // And neither: the connection fails, the run ends with status 1.
  r = RunTabrun(d, {"without.cfg"}, "PGPASSWORD= PGPASSFILE=/nonexistent ");
  EXPECT_EQ(Lines(r.out).back().rfind("ERROR: ", 0), 0u) << r.out;
  EXPECT_EQ(r.status, 1);
}

// The symlink makes the program's path ./Tabrun, and the default parameter file is looked for
// beside that path as ./Tabrun.cfg.
TEST(ConsoleProgram, DefaultParameterFileBesideTheProgramPath) {
  TempDir dir;
  std::filesystem::create_symlink(TABRUN_PATH, dir / "Tabrun");
  RunResult r = RunShell(dir.Path(), "./Tabrun");
  EXPECT_EQ(r.out, kBanner + "ERROR: No parameter file specified\nERROR: Parameter file ./Tabrun.cfg not found\n");
  EXPECT_EQ(r.status, 1);
  // A file with only [Connection] fails before any connection is made: no connecting line appears,
  // so the port value 1 is never tried.
  WriteFile(dir / "Tabrun.cfg", "[Connection]\nHost=127.0.0.1\nPort=1\n");
  r = RunShell(dir.Path(), "./Tabrun");
  EXPECT_EQ(r.out, kBanner +
                       "ERROR: No table or query specified\nThe parameter file ./Tabrun.cfg has the sections [Connection]; "
                       "items are listed in [Tables], [Views] and [Queries]\n");
  EXPECT_EQ(r.status, 1);
  // HELP prints the syntax and ends with status 0 without looking for a parameter file.
  r = RunShell(dir.Path(), "./Tabrun HELP");
  EXPECT_EQ(r.out, kBanner +
                       "Syntax: Tabrun [Parameter file]\nThe default parameter file is Tabrun.cfg\n"
                       "See the manual page Tabrun(1) (man Tabrun) to learn how to work with the parameter files\n");
  EXPECT_EQ(r.status, 0);
}

TEST(ConsoleProgram, UnreadableParameterFileGoesToStandardError) {
  TempDir dir;
  // The error for a file that exists but cannot be read goes only to standard error. Standard
  // output holds just the banner.
  RunResult r = RunTabrun(dir.Path(), {UnreadableFile(dir)});
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(r.err.rfind("ERROR: ", 0), 0u) << r.err;
  EXPECT_EQ(r.status, 1);
}

TEST(ConsoleProgram, ParameterFileThatIsMissingOrAFolderIsNamed) {
  TempDir dir;
  std::filesystem::create_directory(dir / "jobs");
  RunResult r = RunTabrun(dir.Path(), {"missing.cfg"});
  EXPECT_EQ(r.out, kBanner + "ERROR: No parameter file specified\nERROR: Parameter file missing.cfg not found\n");
  EXPECT_EQ(r.status, 1);
  r = RunTabrun(dir.Path(), {"jobs"});
  EXPECT_EQ(r.out, kBanner + "ERROR: No parameter file specified\nERROR: Parameter file jobs is a folder\n");
  EXPECT_EQ(r.status, 1);
}

namespace {

// A TCP socket on loopback that accepts connections (through the system's backlog) and never answers.
class SilentServer {
public:
  // The address is zeroed, so the port is 0 and bind picks a free one. getsockname then reads the
  // chosen port back into addr. If any step fails the constructor throws, so the test never runs
  // against a socket that is not listening.
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // listen lets the kernel complete up to the backlog's connections without accept. The client's
    // connect succeeds, but no reply ever comes, so only a timeout can end the wait.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("no listening socket");
    port_ = ntohs(addr.sin_port);
  }
  // Closing the socket makes later connections to the port be refused.
  ~SilentServer() { close(fd_); }
  std::string Port() const { return std::to_string(port_); }

private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace

// Each case must end at a 2-second connect timeout, given once through PGCONNECT_TIMEOUT and once
// through a service file entry. The expected last line is the client library's message.
TEST(ConsoleProgram, SilentServerEndsTheRunAtTheConnectTimeout) {
  TempDir dir;
  SilentServer server;
  WriteFile(dir / "tcp.cfg", "[Connection]\nHost=127.0.0.1\nPort=" + server.Port() + "\nDBName=x\n[Tables]\nt=a\n");
  // Host "localhost" without a port names no server of its own, so the service's host and port apply.
  WriteFile(dir / "service.cfg", "[Connection]\nDBName=x\n[Tables]\nt=a\n");
  WriteFile(dir / "pg_service.conf",
            "[silent]\nhost=127.0.0.1\nport=" + server.Port() + "\nconnect_timeout=2\n");
  // Each case pairs a job file with the environment settings put in front of the command.
  struct {
    std::string job, env;
  } cases[] = {
      {"tcp.cfg", "PGCONNECT_TIMEOUT=2"},
      {"service.cfg", "PGSERVICEFILE=" + ShellQuote(dir / "pg_service.conf") + " PGSERVICE=silent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.job);
    // timeout(1) only keeps a broken build from hanging the test run; it would end with status 124.
    RunResult r = RunShell(dir.Path(), "env -u PGHOST -u PGPORT -u PGHOSTADDR " + c.env + " timeout 30 " +
                                           ShellQuote(TABRUN_PATH) + " " + c.job);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    // libpq's own message, as psql prints it.
    EXPECT_EQ(lines.back(), "ERROR: connection to server at \"127.0.0.1\", port " + server.Port() +
                                " failed: timeout expired");
  }
}

// Both fixture schemas are dropped and public is made again, so the listing sees only the
// relations created here.
TEST_F(ConsoleEndToEnd, AllListsEveryReadableRelationOnce) {
  const std::string d = dir_.Path();
  // The relations include partitions, a pg_-prefixed table, a materialized view, a foreign table
  // whose program prints 5, and names containing a newline or a tab.
  db_->Exec("DROP SCHEMA public CASCADE; DROP SCHEMA other CASCADE; CREATE SCHEMA public;"
            "CREATE TABLE parted (a int) PARTITION BY LIST (a);"
            "CREATE TABLE parted_1 PARTITION OF parted FOR VALUES IN (1);"
            "CREATE TABLE parted_2 PARTITION OF parted FOR VALUES IN (2);"
            "INSERT INTO parted VALUES (1), (2);"
            "CREATE TABLE pg_mine (a int); INSERT INTO pg_mine VALUES (3);"
            "CREATE MATERIALIZED VIEW mv AS SELECT 4 AS a;"
            "CREATE EXTENSION file_fdw; CREATE SERVER files FOREIGN DATA WRAPPER file_fdw;"
            "CREATE FOREIGN TABLE remote (a int) SERVER files OPTIONS (program 'echo 5', format 'csv');"
            "CREATE TABLE \"line\nbreak\" (a int); INSERT INTO \"line\nbreak\" VALUES (6);"
            "CREATE TABLE \"tab\there\" (a int); INSERT INTO \"tab\there\" VALUES (7);"
            "CREATE VIEW v AS SELECT 8 AS a;");
  WriteFile(dir_ / "job.cfg", Connection("DBName=" + db_->Name()) + "[Tables]\nAll=1\n[Files]\nAll=" + d +
                                  "/all/x.csv\n");
  // The expected order is tables (line break, parted, pg_mine, remote, tab) and then views (mv,
  // v). parted_1 and parted_2 appear only through parted, which gets both of their rows.
  RunResult r = RunTabrun(d, {"job.cfg"});
  // Tables (ordinary, partitioned, foreign) before views (plain, materialized); partitions only
  // through their parent; control characters escaped in the lines and replaced in the file names.
  EXPECT_EQ(r.out, kBanner + ConnectedLines(env_) + "public.line\\nbreak: created folder " + d + "/all\n" +
                       "public.line\\nbreak: 1 records exported to " + d + "/all/public.line_break.csv\n" +
                       "public.parted: 2 records exported to " + d + "/all/public.parted.csv\n" +
                       "public.pg_mine: 1 records exported to " + d + "/all/public.pg_mine.csv\n" +
                       "public.remote: 1 records exported to " + d + "/all/public.remote.csv\n" +
                       "public.tab\\there: 1 records exported to " + d + "/all/public.tab_here.csv\n" +
                       "public.mv: 1 records exported to " + d + "/all/public.mv.csv\n" +
                       "public.v: 1 records exported to " + d + "/all/public.v.csv\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CsvRows(d + "/all/public.parted.csv"),
            (std::vector<std::string>{JsonList({"a"}), JsonList({"1"}), JsonList({"2"})}));
  EXPECT_EQ(CsvRows(d + "/all/public.line_break.csv"), (std::vector<std::string>{JsonList({"a"}), JsonList({"6"})}));
  EXPECT_EQ(CsvRows(d + "/all/public.remote.csv"), (std::vector<std::string>{JsonList({"a"}), JsonList({"5"})}));
}

// Finding no relation is an item failure with status 2, not a run-ending one.
TEST_F(ConsoleEndToEnd, AllThatFindsNothingIsAFailedItem) {
  const std::string d = dir_.Path();
  // Without a database in the file the listing comes from the connection's database.
  WriteFile(dir_ / "nodb.cfg", Connection() + "[Tables]\nAll=1\n");
  // Connection() gives no DBName, and the message names template1 as the connection's database.
  RunResult r = RunTabrun(d, {"nodb.cfg"});
  EXPECT_EQ(r.out, kBanner + ConnectedLines(env_) +
                       "ERROR: All: no tables or views in database template1\n");
  EXPECT_EQ(r.status, 2) << r.err;
  // The run goes on with the queries.
  db_->Exec("DROP SCHEMA public CASCADE; DROP SCHEMA other CASCADE;");
  WriteFile(dir_ / "empty.cfg", Connection("DBName=" + db_->Name()) +
                                    "[Tables]\nAll=1\n[Queries]\nq=Tab\there\n[SQL_q]\nitem0=select 1 as n\n"
                                    "[Files]\nq=" + d + "/q.csv\n");
  // The label Tab<tab>here holds a real tab character. It is printed escaped as \t, as relation
  // names are.
  r = RunTabrun(d, {"empty.cfg"});
  EXPECT_EQ(r.out, kBanner + ConnectedLines(env_) +
                       "ERROR: All: no tables or views in database " + db_->Name() + "\n" +
                       "Tab\\there: 1 records exported to " + d + "/q.csv\n");
  EXPECT_EQ(r.status, 2) << r.err;
}

// A byte order mark before the first section header must not hide that header: both the job and
// the template still work.
TEST_F(ConsoleEndToEnd, FilesBeginningWithAByteOrderMarkReadWhole) {
  const std::string d = dir_.Path();
  const std::string bom = "\xEF\xBB\xBF";
  // [FIELDS] picks the columns and their order (name, then id), and ExportRecCount=1 keeps only
  // the first row, so one record is exported.
  WriteFile(dir_ / "fields.exp", bom + "[FIELDS]\nf0=name\nf1=id\n[GENERAL]\nExportRecCount=1\n");
  WriteFile(dir_ / "job.cfg", bom + Connection("DBName=" + db_->Name()) + "[Tables]\nt0=public.items\n[Files]\nt0=" +
                                  d + "/items.csv\n[Templates]\nt0=" + d + "/fields.exp\n");
  RunResult r = RunTabrun(d, {"job.cfg"});
  EXPECT_EQ(r.out, kBanner + ConnectedLines(env_) +
                       "public.items: 1 records exported to " + d + "/items.csv\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CsvRows(d + "/items.csv"),
            (std::vector<std::string>{JsonList({"name", "id"}), JsonList({"Zoë Ünlü", "1"})}));
}

// t0, t1 and q0 all name same.csv (q0 through sub/..). Warnings do not change the status, which
// stays 0.
TEST_F(ConsoleEndToEnd, TwoItemsWritingOneFileGiveAWarning) {
  const std::string d = dir_.Path();
  WriteFile(dir_ / "job.cfg", Connection("DBName=" + db_->Name()) +
                                  "[Tables]\nt0=other.t2\nt1=public.empty_t\n[Queries]\nq0=Same file\nq1=Other file\n"
                                  "[SQL_q0]\nitem0=select 2 as n\n[SQL_q1]\nitem0=select 3 as n\n"
                                  "[Files]\nt0=" + d + "/same.csv\nt1=" + d + "/same.csv\nq0=" + d +
                                  "/sub/../same.csv\nq1=" + d + "/other.csv\n");
  RunResult r = RunTabrun(d, {"job.cfg"});
  // The empty item keeps the file that other.t2 wrote, so the warning adds that its previous
  // contents stay. q0 then overwrites it and names other.t2 as the earlier writer. The file ends
  // up holding q0's single row, 2.
  EXPECT_EQ(r.out, kBanner + ConnectedLines(env_) +
                       "other.t2: 1 records exported to " + d + "/same.csv\n" +
                       "public.empty_t: Dataset is empty\n" +
                       "WARNING: public.empty_t: the result is empty; " + d +
                       "/same.csv was not written and keeps its previous contents\n" +
                       "Same file: created folder " + d + "/sub/..\n" +
                       "Same file: 1 records exported to " + d + "/sub/../same.csv\n" +
                       "WARNING: Same file: " + d + "/sub/../same.csv overwrites the output of other.t2\n" +
                       "Other file: 1 records exported to " + d + "/other.csv\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CsvRows(d + "/same.csv"), (std::vector<std::string>{JsonList({"n"}), JsonList({"2"})}));
}

// A DIF file's tuple count and its strings after the "DATA" item, in order.
struct DifContent {
  std::string count;
  std::vector<std::string> strings;
};
// Lines of a DIF file may end in a carriage return, which is removed before comparing. An empty
// quoted string (two characters) is not collected, because the test only needs the row names.
DifContent ReadDif(const std::string& file) {
  const std::vector<std::string> lines = Lines(ReadFile(file));
  DifContent r;
  bool data = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The count line is cut at its carriage return by itself because it is read ahead of the
    // loop's stripping. For 4500 rows it reads "0,4500".
    if (line == "TUPLES" && i + 1 < lines.size()) r.count = lines[i + 1].substr(0, lines[i + 1].find('\r'));
    if (line == "DATA") data = true;
    if (data && line.size() > 2 && line.front() == '"' && line.back() == '"') r.strings.push_back(line.substr(1, line.size() - 2));
  }
  return r;
}

TEST_F(ConsoleEndToEnd, DifCountsTheRowsItWritesAcrossFetchBlocks) {
  // More rows than one fetched block: the count comes from the server's cursor (or, for a query that
  // runs row by row, from its spool), and the rows that follow are every row once, in order.
  db_->Exec("CREATE TABLE many (name text); INSERT INTO many SELECT 'r' || i FROM generate_series(1, 4500) AS i;"
            "CREATE SEQUENCE many_seq;");
  const std::string d = dir_.Path();
  WriteFile(dir_ / "tpl/all.exp", "[GENERAL]\nExportType=9\nAllowCaptions=0\n");
  // Skipping 2100 rows and exporting 2000 gives r2101 to r4100. tail skips 4000 of 4500 rows,
  // leaving r4001 to r4500, which is 500 rows.
  WriteFile(dir_ / "tpl/part.exp", "[GENERAL]\nExportType=9\nAllowCaptions=0\nSkipRecCount=2100\nExportRecCount=2000\n");
  WriteFile(dir_ / "tpl/tail.exp", "[GENERAL]\nExportType=9\nAllowCaptions=0\nSkipRecCount=4000\n");
  // Ordering by the number after the r keeps r10 after r9, so the expected names follow from plain
  // counting.
  WriteFile(dir_ / "job.cfg",
            Connection("DBName=" + db_->Name()) +
                "[Queries]\nall=All\npart=Part\ntail=Tail\nseq=Row by row\n"
                "[SQL_all]\nitem0=select name from many order by substr(name, 2)::int\n"
                "[SQL_part]\nitem0=select name from many order by substr(name, 2)::int\n"
                "[SQL_tail]\nitem0=select name from many order by substr(name, 2)::int\n"
                "[SQL_seq]\nitem0=select name, nextval('many_seq') from many order by substr(name, 2)::int\n"
                "[Files]\nall=" + d + "/all.dif\npart=" + d + "/part.dif\ntail=" + d + "/tail.dif\nseq=" + d +
                "/seq.dif\n"
                "[Templates]\nall=" + d + "/tpl/all.exp\npart=" + d + "/tpl/part.exp\ntail=" + d +
                "/tpl/tail.exp\nseq=" + d + "/tpl/all.exp\n");
  RunResult r = RunTabrun(d, {"job.cfg"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // names(2101, 2000), for example, builds r2101 to r4100, the rows part.dif must hold in order.
  auto names = [](int from, int count) {
    std::vector<std::string> v;
    for (int i = from; i < from + count; ++i) v.push_back("r" + std::to_string(i));
    return v;
  };
  const struct {
    const char* file;
    int from, count;
  } expected[] = {{"all.dif", 1, 4500}, {"part.dif", 2101, 2000}, {"tail.dif", 4001, 500}, {"seq.dif", 1, 4500}};
  for (const auto& e : expected) {
    const DifContent dif = ReadDif(d + "/" + e.file);
    // The DIF count line is "0," followed by the number of rows written. It must match the rows
    // that follow, not the rows the query returns.
    EXPECT_EQ(dif.count, "0," + std::to_string(e.count)) << e.file;
    EXPECT_EQ(dif.strings, names(e.from, e.count)) << e.file;
  }
}
