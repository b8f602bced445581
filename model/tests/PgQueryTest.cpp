// The query data set against the real test server: field metadata and texts of every mapped type,
// streaming through a cursor with first row and bookmarks, and hand-written SQL run as written.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "PgTestSupport.h"
#include "locale.h"
#include "tbServers.h"

namespace {

class QueryDataSetTest : public PgDatabaseTest {
protected:
  TPgQuery& OpenSql(const std::string& sql) {
    PrepareSqlQuery(TStringList{sql});
    SelectDatabase(Db->Name);
    ExportQuery->Open();
    return *ExportQuery;
  }
  std::string Value(const std::string& sql) { return Db->Admin.QueryValue(sql).value_or("<null>"); }
};

struct ColumnCase {
  const char* sqlType;
  const char* literal;
  TFieldType type;
  int size;
  int width;
  TAlignment align;
  const char* text;       // with "." as the decimal separator
  const char* commaText;  // with "," as the decimal separator
};

const ColumnCase kColumns[] = {
    {"bool", "true", ftBoolean, 0, 5, taLeftJustify, "True", "True"},
    {"boolean", "false", ftBoolean, 0, 5, taLeftJustify, "False", "False"},
    {"int2", "-32768", ftSmallint, 0, 6, taRightJustify, "-32768", "-32768"},
    {"int4", "2147483647", ftInteger, 0, 11, taRightJustify, "2147483647", "2147483647"},
    {"int8", "-9223372036854775808", ftLargeint, 0, 20, taRightJustify, "-9223372036854775808",
     "-9223372036854775808"},
    {"oid", "4294967295", ftLargeint, 0, 20, taRightJustify, "4294967295", "4294967295"},
    {"xid", "'12345'", ftLargeint, 0, 20, taRightJustify, "12345", "12345"},
    {"cid", "'7'", ftLargeint, 0, 20, taRightJustify, "7", "7"},
    {"float4", "0.1", ftFloat, 0, 10, taRightJustify, "0.1", "0,1"},
    {"float8", "0.285", ftFloat, 0, 10, taRightJustify, "0.285", "0,285"},
    {"float8", "1e300", ftFloat, 0, 10, taRightJustify, "1e+300", "1e+300"},
    {"float8", "'NaN'", ftFloat, 0, 10, taRightJustify, "NaN", "NaN"},
    {"float8", "'-Infinity'", ftFloat, 0, 10, taRightJustify, "-Infinity", "-Infinity"},
    {"numeric", "12345678901234567.891", ftBCD, 0, 10, taRightJustify, "12345678901234567.891",
     "12345678901234567,891"},
    {"numeric(10,2)", "-0.5", ftBCD, 0, 10, taRightJustify, "-0.50", "-0,50"},
    {"money", "-1234.56", ftCurrency, 0, 10, taRightJustify, "-1234.56", "-1234,56"},
    {"money", "1234567.89", ftCurrency, 0, 10, taRightJustify, "1234567.89", "1234567,89"},
    {"date", "'2024-02-01'", ftDate, 0, 10, taLeftJustify, "2024-02-01", "2024-02-01"},
    {"date", "'infinity'", ftDate, 0, 10, taLeftJustify, "infinity", "infinity"},
    {"time", "'13:05:09.123456'", ftTime, 0, 8, taLeftJustify, "13:05:09.123456", "13:05:09.123456"},
    {"timetz", "'13:05:09+02'", ftTime, 0, 8, taLeftJustify, "13:05:09+02", "13:05:09+02"},
    {"timestamp", "'2024-02-01 03:04:05.5'", ftDateTime, 0, 19, taLeftJustify, "2024-02-01 03:04:05.5",
     "2024-02-01 03:04:05.5"},
    {"timestamptz", "'2024-02-01 03:04:05+00'", ftDateTime, 0, 19, taLeftJustify, "2024-02-01 03:04:05+00",
     "2024-02-01 03:04:05+00"},
    {"varchar(12)", "'abc'", ftString, 12, 12, taLeftJustify, "abc", "abc"},
    {"bpchar(5)", "'ab'", ftString, 5, 5, taLeftJustify, "ab", "ab"},  // without the padding
    {"varchar", "'unbounded'", ftMemo, 0, 20, taLeftJustify, "unbounded", "unbounded"},
    {"text", "'1.5 Grüße'", ftMemo, 0, 20, taLeftJustify, "1.5 Grüße", "1.5 Grüße"},
    {"json", "'{\"a\": 1.5}'", ftMemo, 0, 20, taLeftJustify, "{\"a\": 1.5}", "{\"a\": 1.5}"},
    {"jsonb", "'{\"a\": 1}'", ftMemo, 0, 20, taLeftJustify, "{\"a\": 1}", "{\"a\": 1}"},
    {"xml", "'<a>1</a>'", ftMemo, 0, 20, taLeftJustify, "<a>1</a>", "<a>1</a>"},
    {"name", "'pg_class'", ftString, 63, 63, taLeftJustify, "pg_class", "pg_class"},
    {"uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", ftString, 36, 36, taLeftJustify,
     "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
    {"inet", "'192.168.0.1'", ftString, 43, 43, taLeftJustify, "192.168.0.1", "192.168.0.1"},
    {"cidr", "'10.0.0.0/8'", ftString, 43, 43, taLeftJustify, "10.0.0.0/8", "10.0.0.0/8"},
    {"macaddr", "'08:00:2b:01:02:03'", ftString, 17, 17, taLeftJustify, "08:00:2b:01:02:03", "08:00:2b:01:02:03"},
    {"interval", "'1 day 02:03:04.5'", ftString, 255, 20, taLeftJustify, "1 day 02:03:04.5", "1 day 02:03:04.5"},
    {"int4[]", "'{1,2}'", ftString, 255, 20, taLeftJustify, "{1,2}", "{1,2}"},
    {"mood", "'happy'", ftString, 255, 20, taLeftJustify, "happy", "happy"},
    {"int4range", "'[1,5)'", ftString, 255, 20, taLeftJustify, "[1,5)", "[1,5)"},
    {"positive", "5", ftInteger, 0, 11, taRightJustify, "5", "5"},
    {"bytea", "'\\x0102ff'", ftBlob, 0, 20, taLeftJustify, "\\x0102ff", "\\x0102ff"},
};

TEST_F(QueryDataSetTest, EveryMappedTypeGivesItsMetadataAndText) {
  std::string create = "CREATE TYPE mood AS ENUM ('sad', 'happy'); CREATE DOMAIN positive AS int4 CHECK (VALUE > 0);"
                       "CREATE TABLE types (";
  std::string insert = "INSERT INTO types VALUES (";
  std::string nulls = "INSERT INTO types DEFAULT VALUES;";
  int n = 0;
  for (const auto& c : kColumns) {
    create += std::string(n ? ", " : "") + "c" + std::to_string(n) + " " + c.sqlType;
    insert += std::string(n ? ", " : "") + c.literal;
    ++n;
  }
  Db->Admin.ExecScript(create + "); " + insert + "); " + nulls);

  for (bool table : {true, false}) {
    SCOPED_TRACE(table ? "table query" : "sql query");
    if (table)
      PrepareTableQuery("public.types");
    else
      PrepareSqlQuery(TStringList{"select * from types order by c0 nulls last"});
    SelectDatabase(Db->Name);
    ExportQuery->Open();
    EXPECT_EQ(ExportQuery->Streaming(), true);
    ASSERT_EQ(ExportQuery->FieldCount(), n);
    ASSERT_FALSE(ExportQuery->Eof());
    for (int i = 0; i < n; ++i) {
      const ColumnCase& c = kColumns[i];
      TField& f = ExportQuery->Fields(i);
      SCOPED_TRACE(c.sqlType);
      EXPECT_EQ(f.FieldName, "c" + std::to_string(i));
      EXPECT_STREQ(FieldTypeName(f.DataType), FieldTypeName(c.type));
      EXPECT_EQ(f.Size, c.size);
      EXPECT_EQ(f.DisplayWidth, c.width);
      EXPECT_EQ(f.Alignment, c.align);
      EXPECT_EQ(f.IsBlob(), c.type == ftMemo || c.type == ftBlob);
      EXPECT_EQ(f.IsMemo(), c.type == ftMemo);
      EXPECT_FALSE(f.IsNull());
      // The text read without a copy (a view of the fetched block, or the scratch text) is the same.
      std::string scratch;
      std::string_view view;
      {
        ScopedDecimalSeparator dot('.');
        EXPECT_EQ(f.AsString(), c.text);
        EXPECT_TRUE(ExportQuery->ReadFieldValue(i, view, scratch));
        EXPECT_EQ(view, c.text);
      }
      {
        ScopedDecimalSeparator comma(',');
        EXPECT_EQ(f.AsString(), c.commaText);
        EXPECT_TRUE(ExportQuery->ReadFieldValue(i, view, scratch));
        EXPECT_EQ(view, c.commaText);
      }
    }
    ExportQuery->Next();
    ASSERT_FALSE(ExportQuery->Eof());
    for (int i = 0; i < n; ++i) {
      EXPECT_TRUE(ExportQuery->Fields(i).IsNull()) << kColumns[i].sqlType;
      EXPECT_EQ(ExportQuery->Fields(i).AsString(), "");
      std::string scratch = "old";
      std::string_view view = "old";
      EXPECT_FALSE(ExportQuery->ReadFieldValue(i, view, scratch)) << kColumns[i].sqlType;
      EXPECT_EQ(view, "");
    }
    ExportQuery->Next();
    EXPECT_TRUE(ExportQuery->Eof());
    ExportQuery->Close();
  }
}

TEST_F(QueryDataSetTest, TableStreamsInBlocksWithFirstAndBookmarks) {
  const int rows = 10500;
  Db->Admin.ExecScript("CREATE TABLE big (id int, label text); INSERT INTO big SELECT i, 'row ' || i "
                       "FROM generate_series(1, " + std::to_string(rows) + ") i ORDER BY i");
  PrepareTableQuery("public.big");
  SelectDatabase(Db->Name);
  ExportQuery->FetchBlockSize = 1000;
  ExportQuery->Open();
  EXPECT_TRUE(ExportQuery->Streaming());
  EXPECT_FALSE(ExportQuery->IsEmpty());
  EXPECT_TRUE(ServerDatabase->InTransaction());
  EXPECT_EQ(ServerDatabase->QueryValue("SHOW transaction_read_only"), "on");

  TField& id = ExportQuery->FieldByName("id");
  TField& label = ExportQuery->FieldByName("label");
  TBookmark mark = 0;
  int count = 0;
  for (; !ExportQuery->Eof(); ExportQuery->Next()) {
    ++count;
    ASSERT_EQ(id.AsString(), std::to_string(count));
    if (count == 2500) mark = ExportQuery->GetBookmark();
    // Another statement on the session while the next block is being read ahead.
    if (count == 3500) {
      EXPECT_EQ(ServerDatabase->QueryValue("SELECT 41 + 1"), "42");
    }
  }
  EXPECT_EQ(count, rows);
  EXPECT_EQ(id.AsString(), std::to_string(rows));  // Eof keeps the last row

  ExportQuery->GotoBookmark(mark);
  EXPECT_FALSE(ExportQuery->Eof());
  EXPECT_EQ(id.AsString(), "2500");
  EXPECT_EQ(label.AsString(), "row 2500");
  ExportQuery->Next();
  EXPECT_EQ(id.AsString(), "2501");

  ExportQuery->First();
  EXPECT_EQ(id.AsString(), "1");
  for (int i = 1; i < 1200; ++i) ExportQuery->Next();
  EXPECT_EQ(id.AsString(), "1200");
  TBookmark inBlock = ExportQuery->GetBookmark();
  ExportQuery->Next();
  ExportQuery->GotoBookmark(inBlock);
  EXPECT_EQ(id.AsString(), "1200");

  EXPECT_EQ(ExportQuery->RecordCount(), rows);
  ExportQuery->Next();
  EXPECT_EQ(id.AsString(), "1201");
  count = 1201;
  for (ExportQuery->Next(); !ExportQuery->Eof(); ExportQuery->Next()) {
    ++count;
    ASSERT_EQ(id.AsString(), std::to_string(count));
  }
  EXPECT_EQ(count, rows);

  EXPECT_THROW(ExportQuery->GotoBookmark(rows + 1), EDatabaseError);
  ExportQuery->Close();
  EXPECT_FALSE(ServerDatabase->InTransaction());
}

TEST_F(QueryDataSetTest, RowCountOfAnExactMultipleOfTheBlockAndAnEmptyTable) {
  Db->Admin.ExecScript("CREATE TABLE even (id int); INSERT INTO even SELECT generate_series(1, 300);"
                       "CREATE TABLE empty (id int)");
  PrepareTableQuery("public.even");
  SelectDatabase(Db->Name);
  ExportQuery->FetchBlockSize = 100;
  ExportQuery->Open();
  int count = 0;
  for (; !ExportQuery->Eof(); ExportQuery->Next()) ++count;
  EXPECT_EQ(count, 300);
  EXPECT_EQ(ExportQuery->Fields(0).AsString(), "300");
  ExportQuery->First();
  EXPECT_EQ(ExportQuery->Fields(0).AsString(), "1");
  EXPECT_EQ(ExportQuery->RecordCount(), 300);

  PrepareTableQuery("public.empty");
  ExportQuery->Open();
  EXPECT_TRUE(ExportQuery->IsEmpty());
  EXPECT_TRUE(ExportQuery->Eof());
  EXPECT_EQ(ExportQuery->FieldCount(), 1);
  EXPECT_TRUE(ExportQuery->Fields(0).IsNull());
  ExportQuery->First();
  EXPECT_TRUE(ExportQuery->Eof());
  EXPECT_EQ(ExportQuery->RecordCount(), 0);
  TBookmark none = ExportQuery->GetBookmark();
  ExportQuery->GotoBookmark(none);
  EXPECT_TRUE(ExportQuery->Eof());
  ExportQuery->Close();
}

TEST_F(QueryDataSetTest, ASelectStreamsThroughACursor) {
  Db->Admin.ExecScript("CREATE TABLE t (id int); INSERT INTO t SELECT generate_series(1, 5)");
  TPgQuery& q = OpenSql("select id * 2 as d from t order by id desc ;  \n");
  EXPECT_TRUE(q.Streaming());
  EXPECT_EQ(q.Fields(0).FieldName, "d");
  EXPECT_EQ(q.Fields(0).AsString(), "10");
  q.Close();
  EXPECT_FALSE(ServerDatabase->InTransaction());
}

TEST_F(QueryDataSetTest, SeveralStatementsRunAsWrittenForTheLastResult) {
  Db->Admin.ExecScript("CREATE TABLE t (id int)");
  TPgQuery& q = OpenSql("insert into t values (1); insert into t values (2); select count(*) as n from t;");
  EXPECT_FALSE(q.Streaming());
  ASSERT_EQ(q.FieldCount(), 1);
  EXPECT_EQ(q.Fields(0).FieldName, "n");
  EXPECT_EQ(q.Fields(0).AsString(), "2");
  EXPECT_EQ(Value("SELECT count(*) FROM t"), "0");  // not committed before the data set closes
  q.Close();
  EXPECT_EQ(Value("SELECT count(*) FROM t"), "2");
}

TEST_F(QueryDataSetTest, SelectForUpdateRunsAsWrittenAndHoldsItsLocks) {
  Db->Admin.ExecScript("CREATE TABLE t (id int); INSERT INTO t SELECT generate_series(1, 4)");
  TPgQuery& q = OpenSql("select id from t where id <= 3 order by id for update");
  EXPECT_FALSE(q.Streaming());
  int count = 0;
  for (q.First(); !q.Eof(); q.Next()) EXPECT_EQ(q.Fields(0).AsString(), std::to_string(++count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Value("SELECT count(*) FROM (SELECT id FROM t WHERE id <= 3 FOR UPDATE SKIP LOCKED) x"), "0");
  q.Close();
  EXPECT_EQ(Value("SELECT count(*) FROM (SELECT id FROM t WHERE id <= 3 FOR UPDATE SKIP LOCKED) x"), "3");
}

TEST_F(QueryDataSetTest, DataModifyingWithRunsOnceAndCommitsOnClose) {
  Db->Admin.ExecScript("CREATE TABLE t (id int); INSERT INTO t SELECT generate_series(1, 4)");
  TPgQuery& q = OpenSql("with d as (delete from t where id > 2 returning id) select id from d order by id");
  EXPECT_FALSE(q.Streaming());
  std::string seen;
  for (; !q.Eof(); q.Next()) seen += q.Fields(0).AsString() + " ";
  q.First();
  EXPECT_EQ(q.Fields(0).AsString(), "3");
  EXPECT_EQ(seen, "3 4 ");
  EXPECT_EQ(Value("SELECT count(*) FROM t"), "4");
  q.Close();
  EXPECT_EQ(Value("SELECT count(*) FROM t"), "2");
}

TEST_F(QueryDataSetTest, NextvalRunsExactlyOnce) {
  Db->Admin.ExecScript("CREATE SEQUENCE s; CREATE TABLE t (id int); INSERT INTO t SELECT generate_series(1, 3)");
  TPgQuery& q = OpenSql("select nextval('s') as n, id from t order by id");
  EXPECT_FALSE(q.Streaming());
  std::string seen;
  for (; !q.Eof(); q.Next()) seen += q.Fields(0).AsString() + " ";
  q.First();
  seen += q.Fields(0).AsString();
  EXPECT_EQ(seen, "1 2 3 1");
  q.Close();
  EXPECT_EQ(Value("SELECT last_value FROM s"), "3");
}

TEST_F(QueryDataSetTest, AStatementWithoutRowsAndAFailingText) {
  Db->Admin.ExecScript("CREATE TABLE t (id int)");
  TPgQuery& q = OpenSql("insert into t values (5)");
  EXPECT_EQ(q.FieldCount(), 0);
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_TRUE(q.Eof());
  q.Close();
  EXPECT_EQ(Value("SELECT count(*) FROM t"), "1");

  // The text's own error, not the cursor's, and nothing of it stays.
  PrepareSqlQuery(TStringList{"insert into t values (6); select * from no_such_table"});
  try {
    ExportQuery->Open();
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_NE(e.Message().find("no_such_table"), std::string::npos) << e.Message();
    EXPECT_EQ(e.SqlState(), "42P01");
  }
  EXPECT_FALSE(ExportQuery->Active());
  EXPECT_FALSE(ServerDatabase->InTransaction());
  EXPECT_EQ(Value("SELECT count(*) FROM t"), "1");

  PrepareSqlQuery(TStringList{" ;\n"});
  EXPECT_THROW(ExportQuery->Open(), EDatabaseError);
}

TEST_F(QueryDataSetTest, UserQueryStreamsManyBlocks) {
  TPgQuery& q = OpenSql("select i, repeat('x', i % 7) as s from generate_series(1, 5000) i");
  EXPECT_TRUE(q.Streaming());
  int count = 0;
  for (; !q.Eof(); q.Next()) ASSERT_EQ(q.Fields(0).AsString(), std::to_string(++count));
  EXPECT_EQ(count, 5000);
  q.GotoBookmark(4321);
  EXPECT_EQ(q.Fields(1).AsString(), std::string(4321 % 7, 'x'));
  q.Close();
}

// A statement that writes streams row by row: every row is spooled, so first row, bookmarks and the
// row count reach any row, and nextval still runs once per row.
TEST_F(QueryDataSetTest, AWritingQueryStreamsRowByRowAndGoesBackThroughItsSpool) {
  Db->Admin.ExecScript("CREATE SEQUENCE s");
  TPgQuery& q = OpenSql("select nextval('s') as n, repeat('y', i % 5) as s, nullif(i % 3, 0) as m "
                        "from generate_series(1, 3000) i;");
  EXPECT_FALSE(q.Streaming());
  EXPECT_TRUE(q.RowByRow());
  ASSERT_EQ(q.FieldCount(), 3);
  EXPECT_EQ(q.Fields(0).DataType, ftLargeint);
  q.Next();
  TBookmark second = q.GetBookmark();
  int count = 1;
  for (; !q.Eof(); q.Next()) ++count;
  EXPECT_EQ(count, 3000);
  q.GotoBookmark(2997);
  EXPECT_EQ(q.Fields(0).AsString(), "2997");
  EXPECT_EQ(q.Fields(1).AsString(), "yy");
  EXPECT_TRUE(q.Fields(2).IsNull());
  q.GotoBookmark(second);
  EXPECT_EQ(q.Fields(0).AsString(), "2");
  q.Next();
  EXPECT_EQ(q.Fields(0).AsString(), "3");
  q.First();
  EXPECT_EQ(q.Fields(0).AsString(), "1");
  EXPECT_EQ(q.Fields(2).AsString(), "1");
  EXPECT_EQ(q.RecordCount(), 3000);
  EXPECT_EQ(q.Fields(0).AsString(), "1");
  q.Close();
  EXPECT_EQ(Value("SELECT last_value FROM s"), "3000");
}

// Unidirectional (as an export reads): rows are spooled only from the first bookmark on, into a file
// of TMPDIR that is unlinked at once; rows before it cannot be gone back to. Closing early still runs
// the statement to its end and commits it.
TEST_F(QueryDataSetTest, AUnidirectionalQuerySpoolsFromItsFirstBookmarkIntoAnUnlinkedFile) {
  Db->Admin.ExecScript("CREATE SEQUENCE s; CREATE TABLE t (id int)");
  char dirTemplate[] = "/tmp/pgquery-spool.XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string saved = oldTmp ? oldTmp : "";
  setenv("TMPDIR", dir.c_str(), 1);
  auto spoolFiles = [&dir] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      std::string target = std::filesystem::read_symlink(e.path(), ec).string();
      if (!ec && target.rfind(dir + "/", 0) == 0) {
        EXPECT_NE(target.find("(deleted)"), std::string::npos) << target;
        ++n;
      }
    }
    return n;
  };

  PrepareSqlQuery(TStringList{"with w as (insert into t values (1) returning id) "
                              "select nextval('s') as n from generate_series(1, 2000)"});
  ServerQuery->UniDirectional = true;
  SelectDatabase(Db->Name);
  ExportQuery->Open();
  TPgQuery& q = *ExportQuery;
  ASSERT_TRUE(q.RowByRow());
  for (int i = 1; i < 10; ++i) q.Next();
  EXPECT_EQ(spoolFiles(), 0);
  TBookmark mark = q.GetBookmark();
  EXPECT_EQ(spoolFiles(), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  for (int i = 0; i < 500; ++i) q.Next();
  q.GotoBookmark(mark);
  EXPECT_EQ(q.Fields(0).AsString(), "10");
  q.Next();
  EXPECT_EQ(q.Fields(0).AsString(), "11");
  EXPECT_THROW(q.GotoBookmark(9), EDatabaseError);
  q.Close();
  EXPECT_EQ(spoolFiles(), 0);
  EXPECT_EQ(Value("SELECT last_value FROM s"), "2000");
  EXPECT_EQ(Value("SELECT count(*) FROM t"), "1");

  if (oldTmp) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  std::filesystem::remove_all(dir);
}

// A failure after some rows raises the server's message on the row it stops at; the transaction is
// rolled back and the session is clean for the next use.
TEST_F(QueryDataSetTest, AStreamedStatementFailingOnTheWayRaisesTheServersError) {
  Db->Admin.ExecScript("CREATE SEQUENCE s");
  TPgQuery& q = OpenSql("select nextval('s') as n, 10 / (2000 - i) as d from generate_series(1, 3000) i");
  ASSERT_TRUE(q.RowByRow());
  int rows = 0;
  try {
    for (; !q.Eof(); q.Next()) ++rows;
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.SqlState(), "22012") << e.Message();
  }
  EXPECT_EQ(rows, 1999);
  q.Close();
  EXPECT_FALSE(ServerDatabase->InTransaction());
  EXPECT_EQ(OpenSql("select nextval('s') as n").Fields(0).AsString(), "2001");
  ExportQuery->Close();
}

// TMPDIR pointed at a new folder while it lives; the sizes of the data set's spool files open in it,
// every one of them already unlinked.
class ScratchTmpDir {
public:
  ScratchTmpDir() {
    char dirTemplate[] = "/tmp/pgquery-spool.XXXXXX";
    EXPECT_NE(mkdtemp(dirTemplate), nullptr);
    dir_ = dirTemplate;
    const char* old = std::getenv("TMPDIR");
    if (old) saved_ = old;
    hadOld_ = old != nullptr;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  ~ScratchTmpDir() {
    if (hadOld_) setenv("TMPDIR", saved_.c_str(), 1);
    else unsetenv("TMPDIR");
    std::filesystem::remove_all(dir_);
  }
  std::vector<std::uintmax_t> SpoolFileSizes() const {
    std::vector<std::uintmax_t> sizes;
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
      if (ec || target.rfind(dir_ + "/", 0) != 0) continue;
      EXPECT_NE(target.find("(deleted)"), std::string::npos) << target;
      sizes.push_back(std::filesystem::file_size(e.path()));
    }
    return sizes;
  }

private:
  std::string dir_, saved_;
  bool hadOld_ = false;
};

// Reading a cursor while the next blocks are fetched on another thread, for several block sizes:
// every row arrives in order with its NULLs, and going back, counting, another statement on the
// session and closing in the middle of the reading wait for the fetch under way.
class CursorReadAheadTest : public QueryDataSetTest, public ::testing::WithParamInterface<int> {
protected:
  static constexpr int kRows = 1000;
  void SetUp() override {
    QueryDataSetTest::SetUp();
    if (HasFatalFailure()) return;
    Db->Admin.ExecScript("CREATE TABLE r AS SELECT i AS id, CASE WHEN i % 3 = 0 THEN NULL ELSE 'v' || i END AS v "
                         "FROM generate_series(1, " + std::to_string(kRows) + ") i ORDER BY i");
    PrepareTableQuery("public.r");
    SelectDatabase(Db->Name);
    ExportQuery->FetchBlockSize = GetParam();
    ExportQuery->Open();
  }
  // Reads rows from the current one on up to row `last` (or the end), checking each.
  static void ReadTo(TPgQuery& q, int from, int last) {
    std::string scratch;
    std::string_view text;
    for (int id = from; id <= last; ++id, q.Next()) {
      ASSERT_FALSE(q.Eof()) << id;
      ASSERT_TRUE(q.ReadFieldValue(0, text, scratch));
      ASSERT_EQ(text, std::to_string(id));
      const bool value = q.ReadFieldValue(1, text, scratch);
      ASSERT_EQ(value, id % 3 != 0) << id;
      if (value) {
        ASSERT_EQ(text, "v" + std::to_string(id));
      }
    }
  }
};

TEST_P(CursorReadAheadTest, RowsInOrderThroughGoingBackCountingAndOtherStatements) {
  TPgQuery& q = *ExportQuery;
  ReadTo(q, 1, 450);
  const TBookmark mark = q.GetBookmark();
  EXPECT_EQ(q.Fields(0).AsString(), "451");
  ReadTo(q, 451, 620);
  q.GotoBookmark(3);
  ReadTo(q, 3, 700);
  EXPECT_EQ(q.RecordCount(), kRows);
  ReadTo(q, 701, 800);
  EXPECT_EQ(ServerDatabase->QueryValue("SELECT 6 * 7"), "42");
  ReadTo(q, 801, kRows);
  EXPECT_TRUE(q.Eof());
  q.GotoBookmark(mark);
  ReadTo(q, 451, kRows);
  EXPECT_TRUE(q.Eof());
  q.First();
  ReadTo(q, 1, kRows);
  EXPECT_TRUE(q.Eof());
  q.Close();
  EXPECT_FALSE(ServerDatabase->InTransaction());
}

TEST_P(CursorReadAheadTest, ClosingOrDestroyingWhileBlocksAreFetchedLeavesTheSessionClean) {
  ReadTo(*ExportQuery, 1, 5);
  ExportQuery->Close();
  EXPECT_FALSE(ServerDatabase->InTransaction());
  EXPECT_EQ(ServerDatabase->QueryValue("SELECT count(*) FROM pg_cursors WHERE name = 'vantory_cursor'"), "0");
  {
    TPgQuery q(ServerTransaction);
    q.SQL().Add("select * from r");
    q.SetTableQuery(true);
    q.FetchBlockSize = GetParam();
    q.Open();
    ReadTo(q, 1, 5);
  }
  EXPECT_FALSE(ServerDatabase->InTransaction());
  ExportQuery->Open();
  ReadTo(*ExportQuery, 1, kRows);
  ExportQuery->Close();
}

// The handler that removes temporary output files on SIGINT or SIGTERM must run on a thread that
// blocks them while it changes their list: the thread that reads ahead takes no signal.
TEST_P(CursorReadAheadTest, TheThreadThatReadsAheadTakesNoSignal) {
  ReadTo(*ExportQuery, 1, 5);
  const std::string self = std::to_string(::gettid());
  int others = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    std::string line;
    unsigned long long blocked = 0;
    while (std::getline(status, line))
      if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
    const unsigned long long wanted = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1));
    EXPECT_EQ(blocked & wanted, wanted) << task.path();
    ++others;
  }
  if (GetParam() < kRows) {  // the reading thread is there (more than one block)
    EXPECT_GE(others, 1);
  }
  ReadTo(*ExportQuery, 6, kRows);
}

// Going back to a bookmark reads the rows spooled from it on (the server's cursor is not needed for
// them), then the server again after the spool's last row; the spool is an unlinked file of TMPDIR
// that stops growing once the data set has gone back, and goes with the data set.
TEST_P(CursorReadAheadTest, ARepeatedPassReadsTheRowsSpooledFromItsBookmark) {
  TPgQuery& q = *ExportQuery;
  ScratchTmpDir tmp;
  ReadTo(q, 1, 100);
  const TBookmark mark = q.GetBookmark();
  ReadTo(q, 101, 400);
  q.GotoBookmark(mark);
  std::vector<std::uintmax_t> sizes = tmp.SpoolFileSizes();
  ASSERT_EQ(sizes.size(), 1u);
  const std::uintmax_t size = sizes[0];
  ReadTo(q, 101, kRows);
  EXPECT_TRUE(q.Eof());
  q.GotoBookmark(mark);
  EXPECT_EQ(q.Fields(0).AsString(), "101");
  EXPECT_EQ(tmp.SpoolFileSizes(), std::vector<std::uintmax_t>{size});

  // As an exporter repeats a pass: a bookmark, the first row, the pass, back to the bookmark.
  q.First();
  const TBookmark first = q.GetBookmark();
  q.First();
  ReadTo(q, 1, kRows);
  EXPECT_TRUE(q.Eof());
  ServerDatabase->ExecInTransaction("CLOSE ALL");
  q.GotoBookmark(first);
  ReadTo(q, 1, kRows);
  EXPECT_TRUE(q.Eof());
  q.Close();
  EXPECT_TRUE(tmp.SpoolFileSizes().empty());
}

// A pass that counts on the server instead of reading the rows, then the one pass that reads them:
// only the rows of the block at hand when the bookmark was taken are spooled.
TEST_P(CursorReadAheadTest, ACountedPassSpoolsNoMoreThanTheBlockAtHand) {
  TPgQuery& q = *ExportQuery;
  ScratchTmpDir tmp;
  const TBookmark mark = q.GetBookmark();
  q.First();
  EXPECT_EQ(q.RecordCount(), kRows);
  q.GotoBookmark(mark);
  ReadTo(q, 1, kRows);
  EXPECT_TRUE(q.Eof());
  q.GotoBookmark(mark);
  ReadTo(q, 1, 1);
  const std::vector<std::uintmax_t> sizes = tmp.SpoolFileSizes();
  ASSERT_EQ(sizes.size(), 1u);
  // Each spooled row here: the body's byte count, two lengths and at most 8 bytes of values.
  EXPECT_LE(sizes[0], static_cast<std::uintmax_t>(GetParam()) * 24u);
  q.Close();
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, CursorReadAheadTest, ::testing::Values(1, 7, 100, 2000));

// A FETCH failing in a block read ahead raises the server's error on the first row of that block,
// after every row before it; the transaction is rolled back and the session is clean.
TEST_F(QueryDataSetTest, AFetchFailingAheadRaisesTheServersErrorAtItsBlock) {
  PrepareSqlQuery(TStringList{"select i, 10 / (1950 - i) as d from generate_series(1, 3000) i"});
  SelectDatabase(Db->Name);
  ExportQuery->FetchBlockSize = 100;
  ExportQuery->Open();
  TPgQuery& q = *ExportQuery;
  ASSERT_TRUE(q.Streaming());
  int rows = 0;
  try {
    for (; !q.Eof(); q.Next()) ASSERT_EQ(q.Fields(0).AsString(), std::to_string(++rows));
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.SqlState(), "22012");
    EXPECT_EQ(e.Message(), "division by zero");
  }
  EXPECT_EQ(rows, 1900);
  EXPECT_TRUE(q.Eof());
  q.Close();
  EXPECT_FALSE(ServerDatabase->InTransaction());
  EXPECT_EQ(OpenSql("select 1 as one").Fields(0).AsString(), "1");
  ExportQuery->Close();
}

}  // namespace
