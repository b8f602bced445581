// The query's transaction and savepoint against the real test server: a way of reading that the server
// refuses leaves the transaction usable for the next way, whichever ways were tried before, and the
// transaction ends exactly once however the data set's opening ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "PgQueryTransaction.h"
#include "PgTestSupport.h"

namespace {

class QueryTransactionTest : public PgServerTest {
protected:
  void SetUp() override {
    PgServerTest::SetUp();
    if (HasFatalFailure()) return;
    Db = std::make_unique<ScratchDatabase>(Env);
    Db->Admin.Exec("CREATE TABLE t (id int)");
    Session = AdminConnection(Env, Db->Name);
  }
  void TearDown() override {
    Session.Close();
    Db.reset();
    PgServerTest::TearDown();
  }
  // The rows of t that other sessions see.
  std::string Committed() { return Db->Admin.QueryValue("SELECT count(*)::text FROM t").value_or("<null>"); }

  std::unique_ptr<ScratchDatabase> Db;
  TPgConnection Session;
  TPgTransaction Transaction{&Session};
};

// A text that neither a cursor nor a prepared statement can take: it runs as one script.
const char* const kScript = "insert into t values (1); insert into t values (2); select count(*) from t";

// The ways of reading a text, tried as the readers try them.
void TryCursor(TPgQueryTransaction& reading, TPgConnection& session) {
  EXPECT_FALSE(reading.Try([&] {
    session.ExecInTransaction("SET LOCAL transaction_read_only = on");
    session.ExecInTransaction(std::string("DECLARE c SCROLL CURSOR FOR ") + kScript);
  }));
}
void TryStatement(TPgQueryTransaction& reading, TPgConnection& session) {
  EXPECT_FALSE(reading.Try([&] { session.ExecInTransaction(std::string("PREPARE s AS ") + kScript); }));
}

struct ReaderOrder {
  const char* name;
  std::vector<void (*)(TPgQueryTransaction&, TPgConnection&)> tried;
};

class ReaderOrderTest : public QueryTransactionTest, public ::testing::WithParamInterface<ReaderOrder> {};

// The cursor's refusal leaves a read-only transaction behind it and the statement's refusal an aborted
// one, unless each is rolled back to the savepoint: the script's inserts would then fail.
TEST_P(ReaderOrderTest, TheScriptRunsAfterTheWaysTriedBeforeItWereRefused) {
  TPgQueryTransaction reading(Transaction, false);
  for (auto tryWay : GetParam().tried) tryWay(reading, Session);
  PgResultHandle result = Session.ExecScript(kScript);
  EXPECT_EQ(Session.QueryValue("SELECT count(*)::text FROM t").value_or(""), "2");
  EXPECT_EQ(Committed(), "0");
  reading.Commit();
  EXPECT_EQ(Committed(), "2");
  EXPECT_FALSE(Session.InTransaction());
}

INSTANTIATE_TEST_SUITE_P(Orders, ReaderOrderTest,
                         ::testing::Values(ReaderOrder{"CursorThenStatement", {TryCursor, TryStatement}},
                                           ReaderOrder{"StatementAlone", {TryStatement}},
                                           ReaderOrder{"StatementThenCursor", {TryStatement, TryCursor}},
                                           ReaderOrder{"CursorTwice", {TryCursor, TryCursor}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryTransactionTest, ARefusedAttemptIsUndoneAndWhatRanAroundItStays) {
  TPgQueryTransaction reading(Transaction, false);
  Session.ExecInTransaction("insert into t values (1)");
  EXPECT_TRUE(reading.Try([&] { Session.ExecInTransaction("insert into t values (2)"); }));
  EXPECT_FALSE(reading.Try([&] {
    Session.ExecInTransaction("insert into t values (3)");
    Session.ExecInTransaction("select * from no_such_table");
  }));
  EXPECT_FALSE(reading.Try([&] { Session.ExecInTransaction("select 1/0"); }));
  Session.ExecInTransaction("insert into t values (4)");
  reading.Commit();
  EXPECT_EQ(Db->Admin.QueryValue("SELECT string_agg(id::text, ' ' ORDER BY id) FROM t").value_or("<null>"), "1 2 4");
}

TEST_F(QueryTransactionTest, AFailureOtherThanTheServersRefusalPassesOn) {
  TPgQueryTransaction reading(Transaction, false);
  EXPECT_THROW(reading.Try([] { throw std::runtime_error("not the server's"); }), std::runtime_error);

  // A session the server ended is no refusal of one way: the next way could not run either.
  const std::string pid = Session.QueryValue("SELECT pg_backend_pid()::text").value_or("");
  Db->Admin.QueryValue("SELECT pg_terminate_backend($1::integer)::text", {pid});
  for (int i = 0; i < 600 && !(kill(std::stoi(pid), 0) != 0 && errno == ESRCH); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_THROW(reading.Try([&] { Session.ExecInTransaction("insert into t values (1)"); }), EPgError);
}

// How an opening ends: the transaction ends once, and only a commit keeps the rows.
struct Ending {
  const char* name;
  void (*end)(std::unique_ptr<TPgQueryTransaction>& reading, TPgConnection& session);
  const char* committed;
};

const Ending kEndings[] = {
    {"Commit", [](auto& r, auto&) { r->Commit(); }, "1"},
    {"DestroyedUnended", [](auto& r, auto&) { r.reset(); }, "0"},
    {"RolledBackThenCommitted",
     [](auto& r, auto&) {
       r->Rollback();
       r->Commit();
     },
     "0"},
    {"CommittedAfterAFailedStatement",
     [](auto& r, auto& session) {
       EXPECT_THROW(session.ExecInTransaction("select 1/0"), EPgError);
       r->Commit();
     },
     "0"},
    {"CommittedThenDestroyed",
     [](auto& r, auto&) {
       r->Commit();
       r.reset();
     },
     "1"},
};

class EndingTest : public QueryTransactionTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndingTest, TheTransactionEndsOnceAndTheSessionIsFree) {
  auto reading = std::make_unique<TPgQueryTransaction>(Transaction, false);
  Session.ExecInTransaction("insert into t values (1)");
  GetParam().end(reading, Session);
  EXPECT_FALSE(Session.InTransaction());
  EXPECT_EQ(Committed(), GetParam().committed);
  EXPECT_EQ(Session.QueryValue("SELECT 1::text").value_or(""), "1");
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingTest, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
