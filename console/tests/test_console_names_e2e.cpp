// The relations Tabrun exports, named and read as the user means them: an SQL script names the table
// as the server does and loads back into it, "All" lists every table under a name that reads back
// to that table, and a table is read in its stored order whatever another session's scan left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console_test_util.h"

using namespace console_test;

namespace {

const char* const kNamesSchema = R"SQL(
CREATE SCHEMA sales;
CREATE TABLE sales."Order Details" (id integer, "Product Name" text, qty numeric(8,2), "it's" boolean);
CREATE TABLE "OrderNotes" (id integer, note text);
CREATE TABLE orders (id integer, total numeric(10,2));
)SQL";

const char* const kNamesRows = R"SQL(
INSERT INTO sales."Order Details" VALUES (1, 'Tea', 2.50, true), (2, 'it''s "odd"', 0, false);
INSERT INTO "OrderNotes" VALUES (1, 'first'), (2, E'two\nlines');
INSERT INTO orders VALUES (7, 12.30);
)SQL";

const std::string kNamesFixture = std::string(kNamesSchema) + kNamesRows;

class TabrunRelationNames : public TabrunDatabaseTest {
protected:
  TabrunRelationNames() : TabrunDatabaseTest("tabrun_names", kNamesFixture.c_str(), NamedByPrefix) {}
};

// The rows of a relation as one text, in id order.
std::string RowsOf(TestDatabase& db, const std::string& relation) {
  return db.Value("SELECT coalesce(string_agg(t::text, '|' ORDER BY t.id), '') FROM " + relation + " t");
}

// Views, materialized views and partitioned tables too, each loading into a table of its name.
TEST_F(TabrunRelationNames, SqlScriptsNameTheTableAsTheServerDoesAndLoadBackIntoACopy) {
  db_->Exec("CREATE VIEW sales.\"Big Orders\" AS SELECT id, total FROM orders;"
            "CREATE MATERIALIZED VIEW \"Order Sums\" AS SELECT id, total * 2 AS twice FROM orders;"
            "CREATE TABLE parted (id integer, v text) PARTITION BY RANGE (id);"
            "CREATE TABLE parted_low PARTITION OF parted FOR VALUES FROM (0) TO (10);"
            "CREATE TABLE parted_high PARTITION OF parted FOR VALUES FROM (10) TO (100);"
            "INSERT INTO parted VALUES (1, 'low'), (50, 'high');");
  struct Case {
    const char* entry;     // the table as the job file names it
    const char* relation;  // as the script must name it
    const char* copy = "";  // the table the copy loads a view's rows into
  };
  const Case cases[] = {
      {"\"sales\".\"Order Details\"", "sales.\"Order Details\""},  // psql's quoting, as the manual shows
      {"sales.Order Details", "sales.\"Order Details\""},          // schema and name as they stand
      {"\"OrderNotes\"", "public.\"OrderNotes\""},
      {"orders", "public.orders"},
      {"sales.Big Orders", "sales.\"Big Orders\"", "CREATE TABLE sales.\"Big Orders\" (id integer, total numeric(10,2));"},
      {"\"Order Sums\"", "public.\"Order Sums\"", "CREATE TABLE \"Order Sums\" (id integer, twice numeric);"},
      {"parted", "public.parted", "CREATE TABLE parted (id integer, v text);"},
  };
  std::string job = Connection() + "[Tables]\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) job += "t" + std::to_string(i) + "=" + cases[i].entry + "\n";
  job += "[Files]\n";
  for (std::size_t i = 0; i < std::size(cases); ++i)
    job += "t" + std::to_string(i) + "=t" + std::to_string(i) + ".sql\n";
  WriteFile(dir_ / "job.cfg", job);
  const RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].entry);
    const std::string script = dir_ / ("t" + std::to_string(i) + ".sql");
    EXPECT_NE(ReadFile(script).find(std::string("INSERT INTO ") + cases[i].relation + "\r\n"), std::string::npos)
        << ReadFile(script);
    TestDatabase copy(env_, "tabrun_names_copy");
    copy.Exec(kNamesSchema + std::string(cases[i].copy));
    const RunResult load = PsqlScript(env_, copy.Name(), script);
    EXPECT_EQ(load.status, 0) << load.out << load.err;
    EXPECT_EQ(RowsOf(copy, cases[i].relation), RowsOf(*db_, cases[i].relation));
    EXPECT_NE(RowsOf(copy, cases[i].relation), "");
  }
}

// A table that is gone, or that the login may not read, fails its SQL item with the message every
// other format gives, and the run goes on.
TEST_F(TabrunRelationNames, AMissingOrUnreadableTableFailsAnSqlItemAsAnyOther) {
  const std::string role = "tabrun_no_rights_" + std::to_string(getpid());
  db_->Exec("DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role + " LOGIN;"
            "GRANT USAGE ON SCHEMA sales TO " + role + "; GRANT SELECT ON orders TO " + role + ";");
  const std::string d = dir_.Path();
  for (const char* ext : {"sql", "csv"}) {
    SCOPED_TRACE(ext);
    WriteFile(dir_ / "job.cfg", "[Connection]\nHost=" + env_.host + "\nPort=" + env_.port + "\nLogin=" + role +
                                    "\nDBName=" + db_->Name() + "\n" +
                                    "[Tables]\ngone=public.gone\nsecret=sales.Order Details\nopen=orders\n"
                                    "[Files]\ngone=" + d + "/gone." + ext + "\nsecret=" + d + "/secret." + ext +
                                    "\nopen=" + d + "/open." + ext + "\n");
    const RunResult r = RunTabrun(d, {"job.cfg"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(LinesStarting(r.out, "ERROR: "),
              (std::vector<std::string>{"ERROR: public.gone: relation \"public.gone\" does not exist",
                                        "ERROR: sales.Order Details: permission denied for table Order Details"}))
        << r.out;
    EXPECT_NE(r.out.find("orders: 1 records exported to " + d + "/open." + ext), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(d + "/gone." + ext));
    EXPECT_FALSE(std::filesystem::exists(d + "/secret." + ext));
  }
  EXPECT_NE(ReadFile(d + "/open.sql").find("INSERT INTO public.orders\r\n"), std::string::npos);
  db_->Exec("DROP OWNED BY " + role + "; DROP ROLE " + role + ";");
}

TEST_F(TabrunRelationNames, AllGivesEachTableItsOwnFileAndRows) {
  db_->Exec("CREATE TABLE \"\"\"x\"\"\" (v text); INSERT INTO \"\"\"x\"\"\" VALUES ('quoted');"
            "CREATE TABLE x (v text); INSERT INTO x VALUES ('plain');"
            "CREATE TABLE \"a\"\"b\" (v text); INSERT INTO \"a\"\"b\" VALUES ('a quote b');"
            "DROP SCHEMA sales CASCADE; DROP TABLE \"OrderNotes\", orders;");
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nAll=1\n[Files]\nAll=" + dir_.Path() + "/all/x.csv\n");
  const RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  std::map<std::string, std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(dir_ / "all")) {
    const RunResult rows = ReadBack("csv", f.path().string());
    EXPECT_EQ(rows.status, 0) << rows.err;
    files[f.path().filename().string()] = rows.out;
  }
  const std::map<std::string, std::string> expected = {
      {"public.\"\"\"x\"\"\".csv", JsonList({"v"}) + "\n" + JsonList({"quoted"}) + "\n"},
      {"public.x.csv", JsonList({"v"}) + "\n" + JsonList({"plain"}) + "\n"},
      {"public.a\"b.csv", JsonList({"v"}) + "\n" + JsonList({"a quote b"}) + "\n"},
  };
  EXPECT_EQ(files, expected) << r.out;
}

class TabrunScanOrder : public TabrunDatabaseTest {
protected:
  TabrunScanOrder() : TabrunDatabaseTest("tabrun_scan_order", nullptr, NamedByPrefix) {}
};

TEST_F(TabrunScanOrder, ATableIsReadFromItsFirstRowAfterAnotherSessionsScanStoppedHalfWay) {
  // The server starts a scan where another one of the same table is only for tables of more blocks
  // than a quarter of shared_buffers. One row per block (fillfactor 10 and rows of some 500 bytes)
  // keeps the table to that size; the padding column is dropped, so that only the ids are exported.
  const long buffers = std::stol(db_->Value("SELECT setting FROM pg_settings WHERE name = 'shared_buffers'"));
  const long rows = buffers / 4 + 64;
  db_->Exec("CREATE TABLE big (id integer, pad text) WITH (fillfactor = 10);"
            "INSERT INTO big SELECT i, repeat('p', 500) FROM generate_series(1, " + std::to_string(rows) + ") i;"
            "ALTER TABLE big DROP COLUMN pad;");
  ASSERT_GT(std::stol(db_->Value("SELECT pg_relation_size('big') / current_setting('block_size')::integer")),
            buffers / 4);

  // Another session (psql, with the server's settings) reads half the table through a cursor and stops.
  const RunResult other = Psql(env_, db_->Name(),
                               "-o /dev/null -c " + ShellQuote("BEGIN; DECLARE c CURSOR FOR SELECT id FROM big; "
                                                               "FETCH " + std::to_string(rows / 2) +
                                                               " FROM c; COMMIT;"));
  ASSERT_EQ(other.status, 0) << other.err;

  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt=big\n[Files]\nt=big.csv\n");
  const RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> lines = Lines(ReadBack("csv", dir_ / "big.csv").out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(rows) + 1);
  EXPECT_EQ(lines[1], JsonList({"1"}));
  // Every id in the table's order (the default display format groups thousands).
  std::size_t first = 0;
  for (long i = 1; i <= rows && !first; ++i) {
    std::string line = lines[static_cast<std::size_t>(i)];
    std::erase(line, ',');
    if (line != JsonList({std::to_string(i)})) first = static_cast<std::size_t>(i);
  }
  EXPECT_EQ(first, 0u) << "row " << first << " reads " << lines[first];
}

}  // namespace
