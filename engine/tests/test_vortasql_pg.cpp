// SQL scripts fed to psql against the throwaway PostgreSQL server that scripts/test starts (its
// settings come in the VANTORY_PG_* environment variables). Without the server these tests fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "sql/VortaSQL.h"
#include "locale.h"
#include "text.h"
#include "text_export_fixtures.h"
#include "text_export_util.h"

using namespace textexport;

namespace {

// An unset variable and an empty one both come back as "", so SetUp's single emptiness check
// covers both.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Each test gets a schema of its own on the shared server and a temporary directory for its files.
// Both are removed in TearDown.
class SQLReloadTest : public ::testing::Test {
protected:
  void SetUp() override {
    host_ = Env("VANTORY_PG_HOST");
    port_ = Env("VANTORY_PG_PORT");
    user_ = Env("VANTORY_PG_USER");
    // ASSERT_FALSE returns from SetUp on failure, leaving schema_ and dir_ empty, and TearDown
    // checks for exactly that.
    ASSERT_FALSE(host_.empty() || port_.empty() || user_.empty())
        << "VANTORY_PG_HOST, VANTORY_PG_PORT and VANTORY_PG_USER are not set: run the tests through scripts/test, "
           "which starts the test server";
    static std::atomic<int> counter{0};
    // The process id keeps parallel test processes apart, and the atomic static counter keeps
    // tests within one process apart.
    schema_ = "vt_sql_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    dir_ = NewTempDir("sqlreload");
    // Dropping first clears a schema with the same name that an earlier run may have left behind.
    Psql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE; CREATE SCHEMA " + schema_ + ";");
  }
  void TearDown() override {
    if (!schema_.empty() && !host_.empty()) Psql("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE;");
    if (!dir_.empty()) RemoveTempDirUnlessFailed(dir_);
  }

  std::string PsqlBase() const {
    // The environment variables fix the client encoding to UTF-8 and the date style to ISO
    // year-month-day, so the values read back are stable. -X skips the user's psqlrc, and
    // ON_ERROR_STOP makes psql stop at the first failing statement.
    return "PGCLIENTENCODING=UTF8 PGDATESTYLE=ISO,YMD psql -X -q -v ON_ERROR_STOP=1 -h " + ShellQuote(host_) +
           " -p " + ShellQuote(port_) + " -U " + ShellQuote(user_) + " -d postgres";
  }
  // Runs SQL text; returns the unaligned, tuples-only output with "|" between fields.
  std::string Psql(const std::string& sql) {
    // SQL is passed to psql through a file in the test's directory; when there is no directory,
    // the text goes to /dev/null.
    const std::string file = dir_.empty() ? std::string("/dev/null") : dir_ + "/cmd.sql";
    WriteBytes(file, sql);
    // -A and -t give unaligned rows without headers, -F '|' separates fields, and stderr is merged
    // into the returned text.
    return RunCommand(PsqlBase() + " -A -t -F '|' -f " + ShellQuote(file) + " 2>&1");
  }
  // The script's output is not checked. Tests judge a script only by querying what it loaded.
  std::string RunScript(const std::string& path) { return RunCommand(PsqlBase() + " -f " + ShellQuote(path) + " 2>&1"); }

  // Rows of a query whose fields are hex texts or N for NULL.
  std::vector<std::vector<std::optional<std::string>>> HexRows(const std::string& sql) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    std::istringstream in(Psql(sql));
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::optional<std::string>> row;
      // Every field is hex text or "N", neither of which can contain '|' or a line break, so
      // splitting on '|' and on lines cannot cut a value.
      for (const std::string& f : SplitString(line, '|')) {
        if (f == "N") row.push_back(std::nullopt);
        else row.push_back(FromHex(f));
      }
      rows.push_back(row);
    }
    return rows;
  }

  std::string host_, port_, user_, schema_, dir_;
};

// The value is converted to UTF-8 bytes and encoded as hex, and coalesce turns a NULL into 'N'.
std::string HexOf(const std::string& expr) { return "coalesce(encode(convert_to(" + expr + ", 'UTF8'), 'hex'), 'N')"; }

// The awkward fixture's rows in the server's text form.
std::vector<std::vector<std::optional<std::string>>> ExpectedAwkwardRows() {
  auto ds = AwkwardTable();
  std::vector<std::vector<std::optional<std::string>>> rows;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    std::vector<std::optional<std::string>> row;
    for (int i = 0; i < ds->FieldCount(); ++i) {
      if (ds->Fields(i).IsNull()) {
        row.push_back(std::nullopt);
        continue;
      }
      std::string v = ds->Fields(i).AsString();
      if (ds->Fields(i).DataType == ftBoolean) v = LowerCase(v);
      row.push_back(v);
    }
    rows.push_back(row);
  }
  return rows;
}

// The settings match those behind the awkward golden scripts. The path is returned so that the
// call can sit directly inside RunScript.
std::string ExportAwkward(const std::string& path, const std::string& table, bool createTable) {
  auto ds = AwkwardTable();
  TVortaSQL e;
  e.TableName = table;
  e.CreateTable = createTable;
  e.CommitAfterScript = true;
  e.CommitRecCount = 3;
  e.DataSet = ds.get();
  e.FileName = path;
  e.Execute();
  return path;
}

TEST_F(SQLReloadTest, AwkwardFixtureReloadsIntoAnExistingTableAndWithCreateTable) {
  ScopedFormatSettings locale(PlainSettings());
  // The five columns are quoted because the table uses upper-case names. They are joined with '|'
  // in SQL, so each row comes back as one line for HexRows.
  const std::string select = "SELECT " + HexOf("\"ID\"::text") + " || '|' || " + HexOf("\"TXT\"::text") + " || '|' || " +
                             HexOf("\"NUM\"::text") + " || '|' || " + HexOf("\"FLAG\"::text") + " || '|' || " +
                             HexOf("\"DAY\"::text") + " FROM " + schema_ + ".awkward ORDER BY ctid;";
  const auto expected = ExpectedAwkwardRows();
  {
    SCOPED_TRACE("existing table");
    // The existing table gets column types that fit the fixture, so the script without CREATE
    // TABLE has something to insert into.
    Psql("CREATE TABLE " + schema_ +
         ".awkward (\"ID\" bigint, \"TXT\" varchar(40), \"NUM\" float8, \"FLAG\" boolean, \"DAY\" date);");
    RunScript(ExportAwkward(dir_ + "/existing.sql", schema_ + ".awkward", false));
    EXPECT_EQ(HexRows(select), expected);
  }
  {
    SCOPED_TRACE("CreateTable");
    // The table is dropped so that the second script must create it.
    Psql("DROP TABLE " + schema_ + ".awkward;");
    RunScript(ExportAwkward(dir_ + "/create.sql", schema_ + ".awkward", true));
    EXPECT_EQ(HexRows(select), expected);
  }
}

TEST_F(SQLReloadTest, ColumnNamesReloadExactly) {
  ScopedFormatSettings locale(PlainSettings());
  // These names cover lower case, a space, a reserved word, an embedded quote, non-ASCII text, a
  // keyword that is not reserved, and "$". Each must come back from information_schema exactly as
  // given.
  const std::vector<std::string> names = {"id", "Mixed Case", "select", "a\"b", "caf\xc3\xa9", "time", "user", "_x$1"};
  auto ds = std::make_unique<TMemDataSet>();
  for (const auto& n : names) ds->AddFieldDef(n, ftInteger);
  std::vector<std::optional<std::string>> row;
  for (std::size_t i = 0; i < names.size(); ++i) row.push_back(std::to_string(i));
  ds->AppendRow(row);
  ds->Open();
  TVortaSQL e;
  e.TableName = schema_ + ".names";
  e.CreateTable = true;
  e.DataSet = ds.get();
  e.FileName = dir_ + "/names.sql";
  e.Execute();
  RunScript(e.FileName);
  const auto got = HexRows("SELECT " + HexOf("column_name::text") + " FROM information_schema.columns WHERE table_schema = '" +
                           schema_ + "' AND table_name = 'names' ORDER BY ordinal_position;");
  ASSERT_EQ(got.size(), names.size());
  // The ordinal position order must match the order of the field definitions.
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(got[i][0], names[i]);
}

// Every keyword the server reports is compared with IsSQLReservedWord, in both directions.
TEST_F(SQLReloadTest, ReservedWordsAreExactlyThoseTheServerReserves) {
  const auto words = HexRows("SELECT " + HexOf("word") + " || '|' || " + HexOf("catcode::text") +
                             " FROM pg_get_keywords() ORDER BY word;");
  // The row count shows that the query returned the keyword list and not an error message.
  ASSERT_GT(words.size(), 400u);
  for (const auto& w : words) {
    // The test counts catcode R and catcode T as reserved and every other category as free.
    const bool reserved = w[1] == "R" || w[1] == "T";
    EXPECT_EQ(IsSQLReservedWord(*w[0]), reserved) << *w[0];
  }
}

}  // namespace
