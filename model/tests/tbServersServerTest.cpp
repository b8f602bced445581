// The catalogue routines against the real test server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "PgTestSupport.h"
#include "locale.h"
#include "tbServers.h"

namespace {

// Copies the list's entries in order into a std::vector so gtest can compare whole lists and
// std::is_sorted can run over them.
std::vector<std::string> Names(const TStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

// Linear search with exact, case-sensitive std::string equality; -1 means the name is not listed.
int IndexOf(const TStringList& list, const std::string& s) {
  for (int i = 0; i < list.Count(); ++i)
    if (list[i] == s) return i;
  return -1;
}

// Holds the TField properties the field tests check. The callback copies them out of each TField
// so they can be checked after the catalogue call returns.
struct FieldSeen {
  std::string name;
  TFieldType type;
  int size;
  int width;
  TAlignment align;
  bool blob;
};

// Returns a callback that appends one FieldSeen per field it is given. It captures the vector by
// reference, so each test keeps the vector alive for as long as the callback may be called.
TFieldListEvent Collect(std::vector<FieldSeen>& out) {
  return [&out](TField& f) {
    out.push_back({f.FieldName, f.DataType, f.Size, f.DisplayWidth, f.Alignment, f.IsBlob()});
  };
}

using ConnectTest = PgServerTest;

// The database name passed here is not the one used: the session still ends up on template1, as
// the assertions require.
TEST_F(ConnectTest, ConnectsToTemplate1AndReadsTheVersion) {
  ConnectServer("some_other_database", Env.Host, Env.Port, Env.User, "");
  EXPECT_TRUE(ServerDatabase->Connected());
  EXPECT_EQ(ServerDatabase->Database(), "template1");
  EXPECT_EQ(ServerDatabase->QueryValue("SELECT current_database()"), "template1");
  int number = std::stoi(*ServerDatabase->QueryValue("SHOW server_version_num"));
  int v = GetServerVersion();
  // The version code is major * 100 + minor. For example, server_version_num 150004 gives 150004 /
  // 10000 * 100 + 150004 % 100 = 1500 + 4 = 1504.
  EXPECT_EQ(v, number / 10000 * 100 + number % 100);
  // Under the encoding traced above, 1000 is major version 10 with minor 0, so any supported
  // server reports at least that.
  EXPECT_GE(v, 1000);
  EXPECT_TRUE(ServerUsesSchemas());
  EXPECT_EQ(ServerDatabase->ServerVersionCode, ServerVersionCode(v));
}

// Each connection must apply these session settings: UTF8 client encoding, ISO dates in
// year-month-day order, the postgres interval style and the C monetary locale.
TEST_F(ConnectTest, SessionSettingsAreApplied) {
  Connect();
  EXPECT_EQ(ServerDatabase->QueryValue("SHOW client_encoding"), "UTF8");
  EXPECT_EQ(ServerDatabase->QueryValue("SHOW DateStyle"), "ISO, YMD");
  EXPECT_EQ(ServerDatabase->QueryValue("SHOW IntervalStyle"), "postgres");
  EXPECT_EQ(ServerDatabase->QueryValue("SHOW lc_monetary"), "C");
}

// Sets environment variables for the lifetime of the object (libpq's defaults for what is left out).
class ScopedEnv {
public:
  // Each variable's previous value, or nullopt when it was unset, is saved before it is
  // overwritten, so the destructor can put the environment back.
  ScopedEnv(std::initializer_list<std::pair<const char*, std::string>> vars) {
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      setenv(name, value.c_str(), 1);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, old] : saved_) {
      // A variable that was set before gets its old text back; one that did not exist is removed
      // again rather than left empty.
      if (old) setenv(name.c_str(), old->c_str(), 1); else unsetenv(name.c_str());
    }
  }

private:
  // Names are kept as std::string copies, so the const char* names passed to the constructor need
  // not outlive the object.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ConnectTest, BothListenersTcpAndUnixSocket) {
  ConnectServer("", Env.Host, Env.Port, Env.User, "");
  EXPECT_EQ(ServerDatabase->QueryValue("SELECT host(inet_server_addr())"), "127.0.0.1");
  EXPECT_EQ(ServerDatabase->QueryValue("SELECT inet_server_port()::text"), Env.Port);

  // "localhost" with a "/" port is the socket folder (the socket's port is the default one, which
  // PGPORT sets here): no TCP address on the server's side.
  {
    ScopedEnv env{{"PGPORT", Env.Port}};
    // The host is spelled in capitals, so the routine must recognise localhost regardless of case.
    ConnectServer("", "LOCALHOST", Env.SocketDir, Env.User, "");
    EXPECT_TRUE(ServerDatabase->Connected());
    // Over a Unix socket inet_server_addr() is SQL NULL, which QueryValue reports as std::nullopt.
    EXPECT_EQ(ServerDatabase->QueryValue("SELECT inet_server_addr()"), std::nullopt);
  }
  // "localhost" with a number is that port's socket in the default folder (PGHOST sets the folder).
  {
    // PGPORT is set to 1 only so that a wrong source would show up: the port asked for (Env.Port)
    // must win, as the SHOW port check proves.
    ScopedEnv env{{"PGHOST", Env.SocketDir}, {"PGPORT", "1"}};
    ConnectServer("", "localhost", Env.Port, Env.User, "");
    EXPECT_EQ(ServerDatabase->QueryValue("SELECT inet_server_addr()"), std::nullopt);
    EXPECT_EQ(ServerDatabase->QueryValue("SHOW port"), Env.Port);
  }
}

TEST_F(ConnectTest, PasswordLoginAndWrongPasswordFailsInsteadOfKeepingTheSession) {
  ConnectServer("", Env.Host, Env.Port, Env.PasswordUser, Env.Password);
  EXPECT_EQ(ServerDatabase->QueryValue("SELECT current_user"), Env.PasswordUser);

  // The same host, port and login with another password must not go on with the old session.
  try {
    // Host, port and login match the live session and only the password differs, so the connection
    // must be made anew rather than the old one reused.
    ConnectServer("", Env.Host, Env.Port, Env.PasswordUser, Env.Password + "x");
    FAIL() << "a wrong password connected";
  } catch (const EPgError& e) {
    // The error must carry the server's authentication message, must not echo the password and
    // must not end with a newline; libpq's error texts normally end with one.
    EXPECT_NE(e.Message().find("password authentication failed"), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find(Env.Password), std::string::npos);
    EXPECT_NE(e.Message().back(), '\n');
  }
  // A failed connect leaves no session at all, so later catalogue calls raise EPgError instead of
  // running on the old connection.
  EXPECT_FALSE(ServerDatabase->Connected());
  TStringList list;
  EXPECT_THROW(GetDatabases(list), EPgError);

  // Over the socket too, after a trusted session as another login.
  ScopedEnv port{{"PGPORT", Env.Port}};
  ConnectServer("", "localhost", Env.SocketDir, Env.User, "");
  // The socket path is checked as well: after a passwordless login as another user, a wrong
  // password still fails and disconnects.
  EXPECT_THROW(ConnectServer("", "localhost", Env.SocketDir, Env.PasswordUser, "wrong"), EPgError);
  EXPECT_FALSE(ServerDatabase->Connected());
}

TEST_F(ConnectTest, EmptyPasswordLetsPgpasswordApply) {
  ScopedEnv env{{"PGPASSWORD", Env.Password}};
  // An empty password argument is not sent as a password, so libpq falls back to PGPASSWORD from
  // the environment and the login succeeds.
  ConnectServer("", Env.Host, Env.Port, Env.PasswordUser, "");
  EXPECT_EQ(ServerDatabase->QueryValue("SELECT current_user"), Env.PasswordUser);
}

class CatalogueTest : public PgDatabaseTest {};

TEST_F(CatalogueTest, DatabasesInNameOrder) {
  TStringList list;
  // The stale entry checks that GetDatabases clears the list before filling it.
  list.Add("stale entry");
  GetDatabases(list);
  std::vector<std::string> names = Names(list);
  // Sorted is checked with std::string byte order, which is also the order the routine must
  // return.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const char* want : {"postgres", "template0", "template1"})
    EXPECT_NE(IndexOf(list, want), -1) << want;
  EXPECT_NE(IndexOf(list, Db->Name), -1);
  EXPECT_EQ(IndexOf(list, "stale entry"), -1);
}

TEST_F(CatalogueTest, TablesAndViewsWithSchemas) {
  // Schemas and tables are created out of name order (b_s before a_s, t2 before t1), so a listing
  // in creation order would fail the comparison.
  Db->Admin.ExecScript(
      "CREATE SCHEMA b_s; CREATE SCHEMA a_s;"
      "CREATE TABLE a_s.t2 (a int); CREATE TABLE a_s.t1 (a int); CREATE TABLE b_s.t0 (a int);"
      "CREATE TABLE public.zz (a int); CREATE TABLE public.pg_named (a int);"
      "CREATE VIEW b_s.v0 AS SELECT 1 AS x; CREATE VIEW a_s.v1 AS SELECT 1 AS x;");

  struct {
    bool system, views;
  } modes[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto& m : modes) {
    SCOPED_TRACE(testing::Message() << "system " << m.system << " views " << m.views);
    TStringList list;
    list.Add("stale");
    GetTables(list, m.system, m.views);
    if (!m.system) {
      // Without system objects, tables come first, sorted by schema then name. public.pg_named is
      // still listed, so only system schemas are filtered out, not names starting with pg_.
      std::vector<std::string> want = {"a_s.t1", "a_s.t2", "b_s.t0", "public.pg_named", "public.zz"};
      if (m.views) {
        want.push_back("a_s.v1");
        want.push_back("b_s.v0");
      }
      EXPECT_EQ(Names(list), want);
    } else {
      EXPECT_NE(IndexOf(list, "pg_catalog.pg_class"), -1);
      EXPECT_NE(IndexOf(list, "public.pg_named"), -1);
      EXPECT_NE(IndexOf(list, "information_schema.sql_features"), -1);
      // The system views of pg_catalog and information_schema appear only when views are
      // requested. System tables such as pg_class appear either way.
      EXPECT_EQ(IndexOf(list, "pg_catalog.pg_tables") != -1, m.views);
      EXPECT_EQ(IndexOf(list, "information_schema.tables") != -1, m.views);
      // User tables come before pg_catalog tables, so the tables are not simply sorted by name
      // across all schemas.
      EXPECT_LT(IndexOf(list, "a_s.t1"), IndexOf(list, "pg_catalog.pg_class"));
    }
    bool seenView = false;
    for (int i = 0; i < list.Count(); ++i) {
      // The object slot of a listed entry is 1 for a view and something else for a table.
      bool isView = list.Objects(i) == 1;
      if (!m.system) {
        // This name test works only because the test's views are named v0 and v1 and no table name
        // contains ".v".
        EXPECT_EQ(isView, list[i].find(".v") != std::string::npos) << list[i];
      }
      if (list[i] == "pg_catalog.pg_tables") {
        EXPECT_TRUE(isView);
      }
      if (list[i] == "pg_catalog.pg_class") {
        EXPECT_FALSE(isView);
      }
      // Once a view has been seen, no table may follow: all tables come before all views.
      EXPECT_FALSE(seenView && !isView) << "table after a view: " << list[i];
      if (isView) seenView = true;
    }
    // At least one view is listed exactly when views are requested, since the test creates views
    // in both schemas.
    EXPECT_EQ(seenView, m.views);
  }
}

// Partitioned tables, partitions and foreign tables must be listed as tables, and materialized
// views as views. Sequences, indexes and composite types must not be listed.
TEST_F(CatalogueTest, EveryReadableKindOfRelationIsListed) {
  Db->Admin.ExecScript(
      "CREATE TABLE plain (a int);"
      "CREATE TABLE parted (a int) PARTITION BY RANGE (a);"
      "CREATE TABLE parted_1 PARTITION OF parted FOR VALUES FROM (0) TO (10);"
      "CREATE FOREIGN DATA WRAPPER no_handler; CREATE SERVER nowhere FOREIGN DATA WRAPPER no_handler;"
      "CREATE FOREIGN TABLE remote (a int) SERVER nowhere;"
      "CREATE VIEW v AS SELECT 1 AS x; CREATE MATERIALIZED VIEW mv AS SELECT 1 AS x;"
      "CREATE SEQUENCE s; CREATE INDEX plain_a ON plain (a); CREATE TYPE ty AS (a int);");
  struct {
    bool views, skipPartitions;
    std::vector<std::string> want;
  } cases[] = {
      {false, false, {"public.parted", "public.parted_1", "public.plain", "public.remote"}},
      {true, false, {"public.parted", "public.parted_1", "public.plain", "public.remote", "public.mv", "public.v"}},
      {true, true, {"public.parted", "public.plain", "public.remote", "public.mv", "public.v"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "views " << c.views << " skip partitions " << c.skipPartitions);
    TStringList list;
    GetTables(list, false, c.views, c.skipPartitions);
    EXPECT_EQ(Names(list), c.want);
    // Only the view and the materialized view carry the view mark (1) in the object slot.
    for (int i = 0; i < list.Count(); ++i)
      EXPECT_EQ(list.Objects(i) == 1, list[i] == "public.mv" || list[i] == "public.v") << list[i];
  }
}

TEST_F(CatalogueTest, PreparedTableQueryTextAndNothingOpens) {
  // A schema-qualified name is split at the dot and each part is put in double quotes. The
  // generated text ends with a space.
  PrepareTableQuery("public.orders");
  ASSERT_EQ(ServerQuery->SQL().Count(), 1);
  EXPECT_EQ(ServerQuery->SQL()[0], "select * from \"public\".\"orders\" ");
  // ExportQuery and ServerQuery are the same object, so preparing one prepares the other.
  // Preparing only sets the text and does not open the query.
  EXPECT_EQ(ExportQuery, ServerQuery);
  EXPECT_FALSE(ServerQuery->Active());

  PrepareTableQuery("orders");
  // A plain lower-case name is left unquoted. A name with capitals or a space is quoted as a
  // whole.
  EXPECT_EQ(ServerQuery->SQL()[0], "select * from orders ");
  PrepareTableQuery("Mixed Case");
  EXPECT_EQ(ServerQuery->SQL()[0], "select * from \"Mixed Case\" ");

  TStringList lines{"select 1", "as x"};
  // Free SQL is copied line for line unchanged and marks the query as not a table query.
  PrepareSqlQuery(lines);
  EXPECT_EQ(ServerQuery->SQL(), lines);
  EXPECT_FALSE(ServerQuery->TableQuery());
}

// Type mapping: integer gives ftInteger, aligned right. text gives a memo blob, aligned left.
// varchar(8) gives ftString with size and display width 8. int8 gives ftLargeint.
TEST_F(CatalogueTest, TableFieldsInColumnOrder) {
  Db->Admin.ExecScript("CREATE TABLE t (id integer, name text, code varchar(8), big int8)");
  std::vector<FieldSeen> fields;
  GetTableFields(Db->Name, "public.t", Collect(fields));
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0].name, "id");
  EXPECT_EQ(fields[0].type, ftInteger);
  EXPECT_EQ(fields[0].align, taRightJustify);
  EXPECT_EQ(fields[1].name, "name");
  EXPECT_EQ(fields[1].type, ftMemo);
  EXPECT_TRUE(fields[1].blob);
  EXPECT_EQ(fields[1].align, taLeftJustify);
  EXPECT_EQ(fields[2].name, "code");
  EXPECT_EQ(fields[2].type, ftString);
  EXPECT_EQ(fields[2].size, 8);
  EXPECT_EQ(fields[2].width, 8);
  EXPECT_EQ(fields[3].type, ftLargeint);
  // Reading the fields leaves ServerQuery closed and with no fields defined.
  EXPECT_FALSE(ServerQuery->Active());
  EXPECT_EQ(ServerQuery->FieldCount(), 0);
}

// Each text is only described, never run. The insert and the nextval call must therefore leave t
// at one row and the sequence not yet called.
TEST_F(CatalogueTest, QueryFieldsDescribeTheStatementWithoutRunningIt) {
  Db->Admin.ExecScript("CREATE TABLE t (id integer, name text); INSERT INTO t VALUES (1, 'a');"
                       "CREATE SEQUENCE s;");
  struct {
    std::vector<std::string> lines;
    std::vector<std::string> names;
  } cases[] = {
      {{"select name, id", "from t", "order by id desc;"}, {"name", "id"}},
      {{"SELECT * FROM t WHERE id > 1"}, {"id", "name"}},
      {{"select x from (select id as x from t) somewhere"}, {"x"}},
      {{"insert into t values (2, 'b') returning id"}, {"id"}},
      {{"select nextval('s') as n, id from t"}, {"n", "id"}},
      {{"select id from t union select 3 limit 1"}, {"id"}},
      // Several statements cannot be prepared: the cut text's empty result gives the first one's fields.
      {{"select id from t; select name from t"}, {"id"}},
  };
  for (const auto& c : cases) {
    TStringList lines;
    for (const auto& l : c.lines) lines.Add(l);
    std::vector<FieldSeen> fields;
    // GetQueryFields reports the columns in the order of the select list, not the table's column
    // order, as the first case shows.
    GetQueryFields(Db->Name, lines, Collect(fields));
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(f.name);
    EXPECT_EQ(names, c.names) << lines.Text();
  }
  // Proof that describing did not run anything: the insert ... returning case added no row.
  EXPECT_EQ(Db->Admin.QueryValue("SELECT count(*) FROM t"), "1");
  // is_called stays false, so the nextval in the fifth case never ran.
  EXPECT_EQ(Db->Admin.QueryValue("SELECT is_called::text FROM s"), "false");
}

TEST_F(CatalogueTest, QueryFieldsOfABadTextRaiseTheServersMessage) {
  TStringList lines{"select * from no_such_table where a = 1"};
  std::vector<FieldSeen> fields;
  try {
    GetQueryFields(Db->Name, lines, Collect(fields));
    FAIL() << "no error";
  } catch (const EPgError& e) {
    // The server's own error text reaches the caller; here it names the missing table.
    EXPECT_NE(e.Message().find("no_such_table"), std::string::npos) << e.Message();
  }
  // On failure the callback is never called.
  EXPECT_TRUE(fields.empty());
  TStringList empty;
  // An empty text is an error, not an empty field list.
  EXPECT_THROW(GetQueryFields(Db->Name, empty, Collect(fields)), EPgError);
  // The session is clean afterwards.
  TStringList list;
  // After these errors the session can still list tables, so no failed transaction is left open.
  EXPECT_NO_THROW(GetTables(list, false, false));
}

TEST_F(CatalogueTest, InjectionThroughATableNameIsImpossible) {
  // The table name contains a double quote, a semicolon, a drop statement and a comment marker.
  // Both the quote and the name are doubled inside the quoted identifier in this script.
  Db->Admin.ExecScript(
      "CREATE TABLE victim (a int);"
      "CREATE TABLE \"x\"\"; drop table victim; --\" (a int); INSERT INTO \"x\"\"; drop table victim; --\" VALUES (7)");
  TStringList tables;
  GetTables(tables, false, false);
  // GetTables returns the raw name with its single embedded quote, and the other routines must
  // quote it again when they build SQL.
  const std::string evil = "public.x\"; drop table victim; --";
  ASSERT_NE(IndexOf(tables, evil), -1);

  std::vector<FieldSeen> fields;
  GetTableFields(Db->Name, evil, Collect(fields));
  ASSERT_EQ(fields.size(), 1u);

  PrepareTableQuery(evil);
  SelectDatabase(Db->Name);
  // Opening must read exactly the one inserted row (7) of the oddly named table.
  ExportQuery->Open();
  ASSERT_FALSE(ExportQuery->Eof());
  EXPECT_EQ(ExportQuery->Fields(0).AsString(), "7");
  ExportQuery->Next();
  EXPECT_TRUE(ExportQuery->Eof());
  ExportQuery->Close();

  // Without a schema the same name is quoted as a whole.
  PrepareTableQuery("x\"; drop table victim; --");
  // Opening the unqualified form works because the whole name, quote included, becomes one
  // identifier.
  ExportQuery->Open();
  ExportQuery->Close();
  // The victim table still exists and is empty, so the text after the quote was never run as a
  // statement.
  EXPECT_EQ(Db->Admin.QueryValue("SELECT count(*) FROM victim"), "0");
  EXPECT_EQ(Db->Admin.QueryValue("SELECT to_regclass('public.victim')::text"), "victim");
}

TEST_F(CatalogueTest, AFailedStatementLeavesACleanSession) {
  // The view bad fails on the row where id is 30, because 10 / (id - 30) divides by zero there.
  // Earlier rows read fine.
  Db->Admin.ExecScript("CREATE TABLE t (id int); INSERT INTO t SELECT generate_series(1, 50);"
                       "CREATE VIEW bad AS SELECT id, 10 / (id - 30) AS q FROM t");
  std::vector<FieldSeen> fields;
  // A missing table raises an error, and the next listing still works.
  EXPECT_THROW(GetTableFields(Db->Name, "public.no_such", Collect(fields)), EPgError);
  TStringList list;
  GetTables(list, false, true);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"public.t", "public.bad"}));

  PrepareSqlQuery(TStringList{"select 1/0"});
  try {
    ExportQuery->Open();
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_NE(e.Message().find("division by zero"), std::string::npos) << e.Message();
  }
  // A failed open must not leave the session inside a transaction.
  EXPECT_FALSE(ServerDatabase->InTransaction());
  GetDatabases(list);
  EXPECT_NE(IndexOf(list, Db->Name), -1);

  // An error in a later fetch block of a table's cursor.
  PrepareTableQuery("public.bad");
  // With blocks of 10 rows, the cursor fetches ids 1–10 and 11–20 without error. The third block
  // reaches id 30 and fails, so 20 rows are counted before the exception.
  ServerQuery->FetchBlockSize = 10;
  ExportQuery->Open();
  int rows = 0;
  try {
    for (; !ExportQuery->Eof(); ExportQuery->Next()) ++rows;
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_NE(e.Message().find("division by zero"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(rows, 20);
  EXPECT_FALSE(ServerDatabase->InTransaction());
  // After the mid-read error the session lists again, and the dataset has been closed.
  EXPECT_NO_THROW(GetTables(list, false, false));
  EXPECT_EQ(Names(list), std::vector<std::string>{"public.t"});
  EXPECT_FALSE(ServerQuery->Active());
}

// Server notices and warnings must not be printed to standard error, whether they come from an
// opened query or a plain Exec.
TEST_F(CatalogueTest, NoticesNeverReachStandardError) {
  testing::internal::CaptureStderr();
  PrepareSqlQuery(TStringList{"DO $$ BEGIN RAISE WARNING 'loud warning'; END $$; select 1 as x"});
  ExportQuery->Open();
  ExportQuery->Close();
  ServerDatabase->Exec("DO $$ BEGIN RAISE NOTICE 'loud notice'; END $$");
  // A ROLLBACK with no open transaction makes the server send a warning, which must also stay off
  // standard error.
  ServerDatabase->Exec("ROLLBACK");  // "there is no transaction in progress"
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
}

TEST_F(CatalogueTest, ListingEndsTheExportDataSet) {
  Db->Admin.ExecScript("CREATE TABLE t (id int); INSERT INTO t VALUES (1)");
  PrepareTableQuery("public.t");
  ExportQuery->Open();
  EXPECT_TRUE(ExportQuery->Active());
  TStringList list;
  // Listing tables closes an open export dataset and ends its transaction before running the
  // catalogue query.
  GetTables(list, false, false);
  EXPECT_FALSE(ExportQuery->Active());
  EXPECT_FALSE(ServerDatabase->InTransaction());
}

}  // namespace
