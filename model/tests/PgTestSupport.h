// Access to the throwaway test server that scripts/pg-test-server starts, and scratch databases on it.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "PgConnection.h"
#include "tbServers.h"
#include "test_files.h"

struct PgTestEnv {
  std::string Host, Port, SocketDir, User, PasswordUser, Password;
};

// Reads the server's settings; an empty text names the missing variables.
inline std::string LoadPgTestEnv(PgTestEnv& env) {
  vantory_test::PgEnv read;
  const std::string missing = vantory_test::LoadPgEnv(read);
  env = {read.host, read.port, read.socketDir, read.user, read.pwUser, read.password};
  return missing;
}

// A connection of the superuser over TCP to the named database.
inline TPgConnection AdminConnection(const PgTestEnv& env, const std::string& database) {
  TPgConnection c;
  c.SetHost(env.Host);
  c.SetPort(env.Port);
  c.SetLogin(env.User);
  c.SetDatabase(database);
  c.Open();
  return c;
}

// A fresh database for one test, dropped at the end; Admin is connected to it.
class ScratchDatabase {
public:
  explicit ScratchDatabase(const PgTestEnv& env) : env_(env) {
    static std::atomic<int> counter{0};
    Name = "vt_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    TPgConnection server = AdminConnection(env, "postgres");
    server.Exec("DROP DATABASE IF EXISTS " + Name + " WITH (FORCE)");
    server.Exec("CREATE DATABASE " + Name + " TEMPLATE template0 ENCODING 'UTF8'");
    Admin = AdminConnection(env, Name);
  }
  ~ScratchDatabase() {
    Admin.Close();
    try {
      TPgConnection server = AdminConnection(env_, "postgres");
      server.Exec("DROP DATABASE IF EXISTS " + Name + " WITH (FORCE)");
    } catch (const std::exception&) {
    }
  }
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  std::string Name;
  TPgConnection Admin;

private:
  PgTestEnv env_;
};

// Base fixture: the server's settings must be there (a test fails, never skips, without them), and the
// unit's server objects exist for the test.
class PgServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string missing = LoadPgTestEnv(Env);
    ASSERT_TRUE(missing.empty()) << "The test server is not running (missing " << missing
                                 << "); run the tests through scripts/test, which starts it";
    InitServerObjects();
  }
  void TearDown() override { FreeServerObjects(); }
  // ConnectServer over TCP as the superuser.
  void Connect() { ConnectServer("", Env.Host, Env.Port, Env.User, ""); }
  PgTestEnv Env;
};

// A test with a scratch database of its own, on which the unit's server session is connected.
class PgDatabaseTest : public PgServerTest {
protected:
  void SetUp() override {
    PgServerTest::SetUp();
    if (HasFatalFailure()) return;
    Db = std::make_unique<ScratchDatabase>(Env);
    Connect();
    SelectDatabase(Db->Name);
  }
  void TearDown() override {
    PgServerTest::TearDown();
    Db.reset();
  }
  std::unique_ptr<ScratchDatabase> Db;
};
