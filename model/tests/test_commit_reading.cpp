// The end of an export's reading: the data set's transaction commits, or is rolled back when the export
// is given up. A session the server ended after the last row commits nothing: the commit fails with
// the server's message in every way of reading, also for a read-only query.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "PgQuery.h"
#include "PgTestSupport.h"
#include "tbServers.h"

namespace {

struct ReadingCase {
  const char* name;
  const char* sql;  // empty: the table t as a table item
  bool changes;     // the statement deletes the rows it reads
};

const ReadingCase kReadings[] = {
    {"table_cursor", "", false},
    {"select_cursor", "select id from t order by id", false},
    {"delete_streamed", "delete from t returning id", true},
    {"script_result", "select 1; delete from t returning id", true},
};

class CommitReadingTest : public PgDatabaseTest, public ::testing::WithParamInterface<ReadingCase> {
protected:
  void SetUp() override {
    PgDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    Db->Admin.ExecScript("CREATE TABLE t (id integer); INSERT INTO t SELECT generate_series(1, 5000);");
  }

  TPgQuery& OpenCase() {
    if (*GetParam().sql) PrepareSqlQuery(TStringList{GetParam().sql});
    else PrepareTableQuery("public.t");
    ExportQuery->Open();
    return *ExportQuery;
  }

  static int ReadAll(TPgQuery& q) {
    int n = 0;
    for (q.First(); !q.Eof(); q.Next()) ++n;
    return n;
  }

  // Ends the backend of the unit's session from another session and waits until it is gone.
  void TerminateSession(const std::string& pid) {
    TPgConnection admin = AdminConnection(Env, "postgres");
    admin.QueryValue("SELECT pg_terminate_backend($1::integer)::text", {pid});
    for (int i = 0; i < 600; ++i) {
      if (kill(std::stoi(pid), 0) != 0 && errno == ESRCH) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "backend " << pid << " did not end";
  }

  std::string Count() { return Db->Admin.QueryValue("SELECT count(*)::text FROM t").value_or(""); }
};

TEST_P(CommitReadingTest, ASessionEndedAfterTheLastRowFailsTheCommitWithTheServersMessage) {
  const std::string pid = ServerDatabase->QueryValue("SELECT pg_backend_pid()::text").value_or("0");
  TPgQuery& q = OpenCase();
  EXPECT_EQ(ReadAll(q), 5000);
  TerminateSession(pid);
  try {
    q.CommitReading();
    ADD_FAILURE() << "the commit of a lost session passed";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.Message(), "terminating connection due to administrator command");
  }
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(Count(), "5000");  // nothing was deleted
}

TEST_P(CommitReadingTest, ACommittedReadingKeepsWhatTheStatementDidAndAnAbandonedOneUndoesIt) {
  TPgQuery& q = OpenCase();
  EXPECT_EQ(ReadAll(q), 5000);
  q.CommitReading();
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(Count(), GetParam().changes ? "0" : "5000");

  Db->Admin.ExecScript("INSERT INTO t SELECT generate_series(1, 5000) WHERE (SELECT count(*) FROM t) = 0");
  TPgQuery& again = OpenCase();
  again.Next();  // the export stops in the middle
  again.AbandonReading();
  EXPECT_FALSE(again.Active());
  EXPECT_EQ(Count(), "5000");
  // The session serves the next item.
  EXPECT_EQ(ServerDatabase->QueryValue("SELECT 1::text"), "1");
}

INSTANTIATE_TEST_SUITE_P(Readings, CommitReadingTest, ::testing::ValuesIn(kReadings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
