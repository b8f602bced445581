// A session the server ended while nothing ran on it (a restart, a terminated backend): the next
// selection of a database or statement outside a transaction opens a new one; inside a transaction
// the loss is reported, never replaced.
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

class SessionLossTest : public PgServerTest {
protected:
  // The backend of the shared session.
  std::string Backend() { return ServerDatabase->QueryValue("SELECT pg_backend_pid()::text").value_or(""); }

  // Ends the backend from another session and waits until its process is gone (the server runs on
  // this machine), as a restart ends every backend before the server starts again.
  void Terminate(const std::string& pid) {
    TPgConnection admin = AdminConnection(Env, "postgres");
    admin.QueryValue("SELECT pg_terminate_backend($1::integer)::text", {pid});
    for (int i = 0; i < 600; ++i) {
      if (kill(std::stoi(pid), 0) != 0 && errno == ESRCH) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "backend " << pid << " did not end";
  }
};

TEST_F(SessionLossTest, ASessionEndedBetweenItemsIsOpenedAgainWhenTheNextOneSelectsItsDatabase) {
  Connect();
  SelectDatabase("postgres");
  const std::string first = Backend();
  Terminate(first);
  EXPECT_NO_THROW(SelectDatabase("postgres"));
  const std::string second = Backend();
  EXPECT_NE(second, first);
  // The new session has the session settings of every session.
  EXPECT_EQ(ServerDatabase->QueryValue("SHOW DateStyle"), "ISO, YMD");

  // A statement outside a transaction finds the loss the same way.
  Terminate(second);
  EXPECT_EQ(ServerDatabase->QueryValue("SELECT 7::text"), "7");
  EXPECT_NE(Backend(), second);
}

TEST_F(SessionLossTest, ASessionEndedInsideATransactionIsReportedNotReplaced) {
  Connect();
  SelectDatabase("postgres");
  ServerTransaction->Start(true);
  const std::string pid = ServerDatabase->QueryValue("SELECT pg_backend_pid()::text").value_or("");
  Terminate(pid);
  EXPECT_THROW(ServerDatabase->ExecInTransaction("SELECT 1"), EPgError);
  EXPECT_THROW(ServerDatabase->ExecInTransaction("SELECT 1"), EPgError);
  ServerTransaction->Rollback();
}

}  // namespace
