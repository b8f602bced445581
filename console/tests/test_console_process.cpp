// Tabrun as a process among others: its lines reach a file or a pipe the moment they are written, a
// reader that goes away or a full device loses lines but no item, a server restarted between two
// items costs no item, and template numbers beyond what their use allows are clamped with a warning.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleCommon.h"
#include "console_test_util.h"

using namespace console_test;

namespace {

const char* const kFixture = R"SQL(
CREATE TABLE t1 (id integer, name text);
INSERT INTO t1 VALUES (1, 'one'), (2, 'two');
CREATE TABLE t2 (id integer, name text);
INSERT INTO t2 VALUES (3, 'three'), (4, 'four'), (5, 'five');
)SQL";

// A query item that waits until the test releases its lock.
const char* const kLockKey = "7001";
const std::string kWaitingQuery = std::string("select 1 as x from (select pg_advisory_lock_shared(") + kLockKey + ")) s";

// Polls until the condition holds; false after two minutes (the test then fails).
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 1200; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A process started in the background with fork and exec.
class Child {
public:
  // Runs argv with standard input from /dev/null and the output and error into the files.
  Child(const std::vector<std::string>& argv, const std::string& dir, const std::string& out, const std::string& err) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      int in = open("/dev/null", O_RDONLY);
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0 || e < 0) _exit(127);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  bool Running() {
    if (done_) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      done_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return !done_;
  }
  int Wait() {
    if (!done_) {
      int st = 0;
      waitpid(pid_, &st, 0);
      done_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return status_;
  }

private:
  pid_t pid_ = -1;
  bool done_ = false;
  int status_ = -1;
};

// Whether a process has ended (gone, or a zombie that no longer holds its files).
bool Ended(const std::string& pid) {
  const std::string stat = ReadFile("/proc/" + pid + "/stat");
  if (stat.empty()) return true;
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

class TabrunProcess : public TabrunDatabaseTest {
protected:
  TabrunProcess() : TabrunDatabaseTest("process", kFixture) {}

  // Holds the lock that the waiting query waits for, in a session of the test's own.
  void Lock() {
    locker_.SetHost(env_.host);
    locker_.SetPort(env_.port);
    locker_.SetLogin(env_.user);
    locker_.SetDatabase(db_->Name());
    locker_.ExecScript(std::string("select pg_advisory_lock(") + kLockKey + ")");
  }
  void Unlock() { locker_.Close(); }

  // A job of the two tables and, first, the waiting query, each into a CSV file of out/.
  std::string WaitingJob() {
    return Connection() + "[Queries]\nq=Waiting\n[SQL_q]\nline0=" + kWaitingQuery +
           "\n[Tables]\nt1=public.t1\nt2=public.t2\n[Files]\nq=" + dir_ / "out/q.csv" + "\nt1=" + dir_ / "out/t1.csv" +
           "\nt2=" + dir_ / "out/t2.csv\n";
  }

  // Each file holds its captions and every row.
  void ExpectEveryItemExported() {
    EXPECT_EQ(Lines(ReadFile(dir_ / "out/q.csv")).size(), 2u);
    EXPECT_EQ(Lines(ReadFile(dir_ / "out/t1.csv")).size(), 3u);
    EXPECT_EQ(Lines(ReadFile(dir_ / "out/t2.csv")).size(), 4u);
  }

  TPgConnection locker_;
};

// ----------------------------------------------------------------------------------------------
// Lines reach the output at once

TEST_F(TabrunProcess, LinesReachAFileWhileAQueryStillRuns) {
  WriteFile(dir_ / "job.cfg", WaitingJob());
  Lock();
  Child tabrun({TABRUN_PATH, "job.cfg"}, dir_.Path(), dir_ / "out.txt", dir_ / "err.txt");
  const bool seen = WaitFor([&] {
    return ReadFile(dir_ / "out.txt").find("Connection successful\n") != std::string::npos || !tabrun.Running();
  });
  EXPECT_TRUE(seen);
  EXPECT_TRUE(tabrun.Running()) << "the query was to wait for the lock";
  EXPECT_NE(ReadFile(dir_ / "out.txt").find("Connection successful\n"), std::string::npos) << ReadFile(dir_ / "out.txt");
  Unlock();
  EXPECT_EQ(tabrun.Wait(), 0) << ReadFile(dir_ / "err.txt");
  const std::string out = ReadFile(dir_ / "out.txt");
  EXPECT_NE(out.find("Waiting: 1 records exported to " + dir_ / "out/q.csv" + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("public.t2: 3 records exported to " + dir_ / "out/t2.csv" + "\n"), std::string::npos) << out;
}

// ----------------------------------------------------------------------------------------------
// Output that cannot be written

TEST_F(TabrunProcess, AReaderThatWentAwayLosesLinesButNoItemAndTheStatusIsTwo) {
  WriteFile(dir_ / "job.cfg", WaitingJob());
  WriteFile(dir_ / "run.sh",
            "\"$1\" job.cfg 2>err.txt | (echo $BASHPID >headpid; exec head -n 1 >headout.txt)\n"
            "echo ${PIPESTATUS[0]} >status.txt\n");
  Lock();
  Child shell({"/bin/bash", "run.sh", TABRUN_PATH}, dir_.Path(), dir_ / "shell.out", dir_ / "shell.err");
  // head has taken its line and ended while the first item waits: every later line meets a closed pipe.
  EXPECT_TRUE(WaitFor([&] { return !ReadFile(dir_ / "headpid").empty() && !ReadFile(dir_ / "headout.txt").empty(); }));
  const std::string headPid = Lines(ReadFile(dir_ / "headpid")).at(0);
  EXPECT_TRUE(WaitFor([&] { return Ended(headPid); }));
  Unlock();
  EXPECT_EQ(shell.Wait(), 0) << ReadFile(dir_ / "shell.err");
  EXPECT_EQ(ReadFile(dir_ / "headout.txt"), "Norvale Vantory, version 1.5.0.1\n");
  EXPECT_EQ(ReadFile(dir_ / "status.txt"), "2\n");
  EXPECT_EQ(ReadFile(dir_ / "err.txt"), "ERROR: Standard output could not be written: Broken pipe\n");
  ExpectEveryItemExported();
}

struct LostOutputCase {
  const char* name;
  const char* redirection;
  const char* reason;
};

class TabrunLostOutput : public TabrunProcess, public ::testing::WithParamInterface<LostOutputCase> {};

// A full device, or standard output closed before the start (its number must not go to an output
// file): every item is exported, its file holds only its rows, and standard error says what was lost.
TEST_P(TabrunLostOutput, LosesLinesButNoItemAndTheStatusIsTwo) {
  WriteFile(dir_ / "job.cfg",
            Connection() + "[Tables]\nt1=public.t1\nt2=public.t2\n[Files]\nt1=" + dir_ / "out/t1.csv" +
                "\nt2=" + dir_ / "out/t2.csv\n");
  RunResult r = RunShell(dir_.Path(), "{ " + ShellQuote(TABRUN_PATH) + " job.cfg " + GetParam().redirection + "; }");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, std::string("ERROR: Standard output could not be written: ") + GetParam().reason + "\n");
  EXPECT_EQ(ReadFile(dir_ / "out/t1.csv"), "\"id\",\"name\"\r\n\"1\",\"one\"\r\n\"2\",\"two\"\r\n");
  EXPECT_EQ(Lines(ReadFile(dir_ / "out/t2.csv")).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TabrunLostOutput,
                         ::testing::Values(LostOutputCase{"full_device", ">/dev/full", "No space left on device"},
                                           LostOutputCase{"closed", ">&-", "Bad file descriptor"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TabrunProcess, ARunWithEveryLineWrittenKeepsItsStatus) {
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt1=public.t1\n[Files]\nt1=" + dir_ / "out/t1.csv\n");
  RunResult r = RunShell(dir_.Path(), "{ " + ShellQuote(TABRUN_PATH) + " job.cfg | cat; }");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("public.t1: 2 records exported to "), std::string::npos) << r.out;
}

// ----------------------------------------------------------------------------------------------
// Template numbers out of range

TEST_F(TabrunProcess, AHugeExcelFontSizeIsClampedWithAWarningAndTheWorkbookReads) {
  WriteFile(dir_ / "big.exp", "[GENERAL]\nExportType=0\n[XLS_OPTION_CAPTION]\nFontSize=2147483647\n"
                              "[XLS_FIELD_NAME]\nFontSize=2147483647\n");
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt2=public.t2\n[Files]\nt2=" + dir_ / "t2.xls" +
                                  "\n[Templates]\nt2=" + dir_ / "big.exp\n");
  RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, NoticeLines(r.out));
  EXPECT_NE(r.out.find("public.t2: 3 records exported to " + dir_ / "t2.xls" +
                       "\nWARNING: public.t2: FontSize 2147483647 is outside 1-409; 409 used\n"
                       "WARNING: public.t2: FontSize 2147483647 is outside 1-409; 409 used\n"),
            std::string::npos)
      << r.out;
  RunResult back = ReadBack("xls", dir_ / "t2.xls");
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, "[\"id\", \"name\"]\n[\"3\", \"three\"]\n[\"4\", \"four\"]\n[\"5\", \"five\"]\n");
}

// ----------------------------------------------------------------------------------------------
// A server restarted between two items

// An output stream that keeps its text and, when it is flushed, hands the lines completed since the
// last flush to a function before it goes on (the console flushes at the end of every item, once its
// data set is closed).
class FlushHook : public std::streambuf {
public:
  explicit FlushHook(std::function<void(const std::string&)> onFlush) : onFlush_(std::move(onFlush)) {}
  const std::string& str() const { return text_; }

protected:
  int_type overflow(int_type ch) override {
    if (ch == traits_type::eof()) return traits_type::not_eof(ch);
    text_ += traits_type::to_char_type(ch);
    return ch;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  int sync() override {
    const std::string lines = text_.substr(flushed_);
    flushed_ = text_.size();
    onFlush_(lines);
    return 0;
  }

private:
  std::function<void(const std::string&)> onFlush_;
  std::string text_;
  std::size_t flushed_ = 0;
};

TEST(TabrunRestart, AServerRestartedBetweenItemsFailsNoItem) {
  OwnServer server;
  const PgEnv& env = server.Env();
  TestDatabase db(env, "restart");
  db.Exec(kFixture);
  TempDir dir;
  WriteFile(dir / "job.cfg", ConnectionSection(env, "DBName=" + db.Name() + "\n") +
                                 "[Tables]\nt1=public.t1\nt2=public.t2\n[Queries]\nq=Query\n[SQL_q]\n"
                                 "line0=select pg_postmaster_start_time()::text as started\n[Files]\nt1=" +
                                 dir / "t1.csv" + "\nt2=" + dir / "t2.csv" + "\nq=" + dir / "q.csv\n");
  const std::string startedBefore = db.Value("select pg_postmaster_start_time()::text");
  int restarts = 0;
  // The run's session is ended by a restart after each of the first two items, once the item has
  // closed its data set and before the next one starts.
  FlushHook hook([&](const std::string& lines) {
    if (lines.find("public.t1: ") != std::string::npos || lines.find("public.t2: ") != std::string::npos) {
      server.Restart();
      ++restarts;
    }
  });
  std::ostream out(&hook);
  std::ostringstream err;
  TConsole console({"Tabrun", dir / "job.cfg"}, dir.Path(), out, err);
  const int status = console.ConsoleMain();
  EXPECT_EQ(restarts, 2);
  EXPECT_EQ(status, 0) << hook.str() << err.str();
  EXPECT_EQ(hook.str(), "Norvale Vantory, version 1.5.0.1\n\n\n" + ConnectedLines(env) +
                            "public.t1: 2 records exported to " + dir / "t1.csv" + "\n"
                            "public.t2: 3 records exported to " + dir / "t2.csv" + "\n"
                            "Query: 1 records exported to " + dir / "q.csv" + "\n");
  // The last item ran on the server as it was after the second restart.
  const std::vector<std::string> q = Lines(ReadFile(dir / "q.csv"));
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1].find(startedBefore), std::string::npos) << q[1] << " " << startedBefore;
}

}  // namespace
