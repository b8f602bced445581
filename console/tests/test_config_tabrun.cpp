// A job saved by the configuration writer runs unchanged in the Tabrun program against the test
// server: over TCP with a login that needs its password, and over the local socket.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConfigFile.h"
#include "files.h"
#include "jobs_test_util.h"

using namespace jobs_test;

namespace {

// The Tabrun program of this build tree (VANTORY_TABRUN names another one).
std::string TabrunPath() {
  // A non-empty VANTORY_TABRUN wins; an unset or empty one falls back to the path fixed at build
  // time.
  if (const char* p = std::getenv("VANTORY_TABRUN"); p && *p) return p;
  return TABRUN_PATH;
}

// Each case's name becomes the suffix of its instantiated test through the name generator of the
// suite instantiation.
struct ConnectionCase {
  const char* name;
  bool remote;      // TCP with the password login; otherwise the Unix socket as the superuser
};

class ConfigTabrunTest : public ::testing::TestWithParam<ConnectionCase> {
protected:
  // The server's settings must be complete and the program must exist before a database is made,
  // so a missing server or build stops the test with its hint rather than with a failed
  // connection.
  void SetUp() override {
    std::string missing = LoadPgEnv(env);
    ASSERT_TRUE(missing.empty()) << "The test server is not running (missing " << missing
                                 << "); start it with scripts/pg-test-server or run scripts/test";
    tabrun = TabrunPath();
    ASSERT_TRUE(FileExists(tabrun)) << "Tabrun not found at " << tabrun
                                    << ": build the target Tabrun (or set VANTORY_TABRUN)";
    db.emplace(env, "cfgrun");
    // Row 2's semicolon tests quoting, and row 3's NULL price keeps it out of the view (NULL < 10
    // is not true), so the view holds only row 1. SELECT is granted to the password login so that
    // the TCP case can read every table.
    db->Exec(
        "CREATE TABLE items (id integer, name text, price numeric(8,2));"
        "INSERT INTO items VALUES (1, 'one', 1.50), (2, 'semi;colon', 20.00), (3, 'drei', NULL);"
        "CREATE VIEW cheap AS SELECT id, name FROM items WHERE price < 10;"
        "CREATE TABLE \"Order Lines\" (n integer);"
        "INSERT INTO \"Order Lines\" VALUES (7), (8);"
        "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + env.pwUser + ";");
  }

  // Builds a table item bound to the scratch database, with its table, export format and output
  // file.
  std::unique_ptr<TExportTable> Item(const std::string& name, TAllowedExport type, const std::string& file) {
    auto t = std::make_unique<TExportTable>(false);
    t->DatabaseName = db->Name();
    t->TableName = name;
    t->SetExportType(type);
    t->FileName = file;
    return t;
  }

  PgEnv env;
  std::string tabrun;
  // Kept empty until SetUp has loaded the server's settings the database needs.
  std::optional<ScratchDatabase> db;
  TempDir dir;
};

TEST_P(ConfigTabrunTest, ASavedJobRunsInTabrun) {
  auto table = Item("public.items", aeCSV, dir / "out/items.csv");
  // The semicolon separator makes the value "semi;colon" need quotes, which the check on the CSV
  // text relies on.
  table->Set<&TCSVOptions::CSVComma>(';');
  auto quoted = Item("public.Order Lines", aeTXT, dir / "out/lines.txt");
  auto view = Item("public.cheap", aeCSV, dir / "out/cheap.csv");
  auto query = Item("Expensive items", aeSQL, dir / "out/expensive.sql");
  query->IsQuery = true;
  query->SQL.SetText("select id, name\nfrom items\nwhere price >= 10");
  query->SetSQLTableName("expensive_copy");

  TConfigConnection conn;
  // TCP with host, port and password login, or the socket folder in the port's place with the
  // superuser and no password.
  if (GetParam().remote) conn = {true, env.host, env.port, env.pwUser, env.password};
  else conn = {false, "", env.socketDir, env.user, ""};
  const std::string config = dir / "job.cfg";
  TConfigFile::SaveConfiguration(config, conn,
                                 {{ckTable, table.get()}, {ckQuery, query.get()}, {ckTable, quoted.get()},
                                  {ckView, view.get()}});
  // The saved file is readable by its owner alone when it holds a password.
  EXPECT_EQ(FileMode(config), GetParam().remote ? 0600u : 0644u);

  // Run from another folder, so that nothing depends on the working folder. The socket's port is the
  // default one, which PGPORT sets for the local connection.
  const std::string prefix = GetParam().remote ? "" : "PGPORT=" + ShellQuote(env.port) + " ";
  RunResult r = RunShell("/", prefix + ShellQuote(tabrun) + " " + ShellQuote(config));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // The password never appears in the output; because an empty one would be found at position 0, a
  // byte not expected in the output is searched for in its place.
  EXPECT_EQ(r.out.find(env.password.empty() ? "\x01" : env.password), std::string::npos);
  // Only the first item reports the created folder, because the folder exists for the later ones.
  // The view gives 1 record (price 1.50), and the query gives 1 (20.00 >= 10).
  const std::vector<std::string> expected = {
      "Norvale Vantory, version 1.5.0.1",
      "",
      "",
      "Connecting to " + std::string(GetParam().remote ? env.host : env.socketDir) + ", port " + env.port + "...",
      "Connection successful",
      "",
      "public.items: created folder " + dir / "out",
      "public.items: 3 records exported to " + dir / "out/items.csv",
      "public.Order Lines: 2 records exported to " + dir / "out/lines.txt",
      "public.cheap: 1 records exported to " + dir / "out/cheap.csv",
      "Expensive items: 1 records exported to " + dir / "out/expensive.sql"};
  EXPECT_EQ(Lines(r.out), expected) << r.out;

  // The options of each item's template reached the exporter.
  const std::string items = ReadFile(dir / "out/items.csv");
  EXPECT_NE(items.find("\"semi;colon\""), std::string::npos) << items;
  EXPECT_EQ(Lines(items).front(), "\"id\";\"name\";\"price\"");
  const std::string sql = ReadFile(dir / "out/expensive.sql");
  // The table name set through SetSQLTableName is the target of the INSERT statements.
  EXPECT_NE(sql.find("INSERT INTO expensive_copy"), std::string::npos) << sql;
  EXPECT_NE(sql.find("'semi;colon'"), std::string::npos) << sql;
  EXPECT_NE(ReadFile(dir / "out/lines.txt").find('8'), std::string::npos);
  EXPECT_NE(ReadFile(dir / "out/cheap.csv").find("one"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Connections, ConfigTabrunTest,
                         ::testing::Values(ConnectionCase{"PasswordLoginOverTCP", true},
                                           ConnectionCase{"LocalSocket", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
