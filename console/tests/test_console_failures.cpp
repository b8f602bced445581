// Tabrun when an export fails midway: the connection killed, the server stopped, a signal, a folder it
// cannot write. The previous files stay as they were, no temporary file is left, the status is 2 and
// every failure line names its item.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "console_test_util.h"

using namespace console_test;

namespace {

const std::string kBanner = "Norvale Vantory, version 1.5.0.1\n\n\n";

// 8000 rows; reading row 5000 waits for a minute while the gate is closed, so that the export can be
// cut off midway at a known point.
const char* const kFixture = R"SQL(
CREATE TABLE big (id integer, name text, note text);
INSERT INTO big SELECT i, 'row' || i, repeat('n', i % 300) FROM generate_series(1, 8000) i;
CREATE TABLE gate (closed boolean);
INSERT INTO gate VALUES (false);
CREATE FUNCTION pass(id integer) RETURNS boolean LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  IF id = 5000 AND (SELECT closed FROM gate) THEN PERFORM pg_sleep(60); END IF;
  RETURN true;
END $$;
CREATE VIEW slow AS SELECT id, name, note FROM big WHERE pass(id);
)SQL";

struct FormatCase {
  const char* name;
  const char* file;
  const char* tpl;  // template text ("" for none)
  int written = 2000;  // the rows written before the cut: a format that measures its columns first writes none
};

const FormatCase kFormats[] = {
    {"csv", "out/big.csv", ""},
    {"xls", "out/big.xls", ""},
    {"pdf", "out/big.pdf", "", 0},
    {"dbf_with_memo", "out/big.dbf", "", 0},
    {"html_page_set", "out/big.html",
     "[GENERAL]\nExportType=3\n[HTML]\nFileRecCount=3000\nGenerateIndex=1\nCSS=1\n"},
};

// Every file under a folder with its bytes.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir))
    if (f.is_regular_file()) files[f.path().lexically_relative(dir).string()] = ReadFile(f.path().string());
  return files;
}

enum TCut { cutTerminate, cutServerStop };

class TabrunFailures : public ::testing::TestWithParam<std::tuple<FormatCase, TCut>> {
protected:
  // The job of one item: the view "slow" into the case's file.
  std::string Job(const PgEnv& env, const std::string& db) {
    const FormatCase& f = std::get<0>(GetParam());
    std::string job =
        ConnectionSection(env, "DBName=" + db + "\n") + "[Views]\nv=public.slow\n[Files]\nv=" + dir_ / f.file + "\n";
    if (*f.tpl) {
      WriteFile(dir_ / "tpl.exp", f.tpl);
      job += "[Templates]\nv=" + dir_ / "tpl.exp" + "\n";
    }
    return job;
  }

  // Waits until the export's session sleeps at row 5000; its process id.
  static std::string WaitForPause(TPgConnection& admin, const std::string& db) {
    for (int i = 0; i < 600; ++i) {
      auto pid = admin.QueryValue(
          "SELECT pid::text FROM pg_stat_activity WHERE datname = $1 AND wait_event = 'PgSleep'", {db});
      if (pid) return *pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the export never reached row 5000";
    return "0";
  }

  TempDir dir_;
};

TEST_P(TabrunFailures, ACutConnectionLeavesThePreviousFilesAndSaysWhatFailed) {
  const FormatCase& f = std::get<0>(GetParam());
  const TCut cut = std::get<1>(GetParam());
  std::unique_ptr<OwnServer> own;
  PgEnv env;
  if (cut == cutServerStop) {
    own = std::make_unique<OwnServer>();
    env = own->Env();
  } else {
    env = ServerEnv();
    env.socketDir.clear();
  }
  std::string stem = std::string("fail_") + f.name;
  TestDatabase db(env, stem);
  db.Exec(kFixture);
  WriteFile(dir_ / "job.cfg", Job(env, db.Name()));

  // A good export first.
  RunResult good = RunTabrun(dir_.Path(), {"job.cfg"});
  ASSERT_EQ(good.status, 0) << good.out << good.err;
  const std::string target = dir_ / f.file;
  EXPECT_NE(good.out.find("public.slow: 8000 records exported to " + target), std::string::npos) << good.out;
  const auto before = Files(dir_.Path());

  // The same export, cut off at row 5000.
  db.Exec("UPDATE gate SET closed = true");
  auto run = std::async(std::launch::async, [&] { return RunTabrun(dir_.Path(), {"job.cfg"}); });
  TPgConnection admin;
  admin.SetHost(env.host);
  admin.SetPort(env.port);
  admin.SetLogin(env.user);
  admin.SetDatabase("postgres");
  const std::string pid = WaitForPause(admin, db.Name());
  std::string expected;
  if (cut == cutTerminate) {
    admin.QueryValue("SELECT pg_terminate_backend($1::integer)::text", {pid});
    expected = "terminating connection due to administrator command";
  } else {
    admin.Close();
    own->Stop();
    expected = "terminating connection due to administrator command";
  }
  RunResult r = run.get();
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.out.find("ProcessedData: public.slow: " + expected), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("shutting down"), std::string::npos) << r.out;  // no new session was opened
  // At least the first block of 2000 rows was written before the cut (none where the columns are
  // measured over every row first).
  const std::string failed = "public.slow: export failed after ";
  const auto at = r.out.find(failed);
  ASSERT_NE(at, std::string::npos) << r.out;
  const int rows = std::stoi(r.out.substr(at + failed.size()));
  EXPECT_GE(rows, f.written);
  EXPECT_LT(rows, 5000);
  EXPECT_NE(r.out.find(" records; " + target + " not written\n", at), std::string::npos) << r.out;
  EXPECT_EQ(Files(dir_.Path()), before);  // the same files, byte for byte: no temporary file is left
  if (cut == cutTerminate) db.Exec("UPDATE gate SET closed = false");
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TabrunFailures,
    ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::Values(cutTerminate, cutServerStop)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == cutTerminate ? "_backend_terminated" : "_server_stopped");
    });

class TabrunFailureLines : public TabrunDatabaseTest {
protected:
  TabrunFailureLines() : TabrunDatabaseTest("fail_lines", kFixture, NamedByPrefix) {}
};

TEST_F(TabrunFailureLines, SigtermMidwayLeavesNoTemporaryFileAndSaysSo) {
  WriteFile(dir_ / "out/big.csv", "previous");
  WriteFile(dir_ / "job.cfg", Connection() + "[Views]\nv=public.slow\n[Files]\nv=" + dir_ / "out/big.csv" + "\n");
  db_->Exec("UPDATE gate SET closed = true");
  // Tabrun as a child of the test, so that the signal goes to that process alone.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir_.Path().c_str()) != 0) ::_exit(100);
    if (!std::freopen((dir_ / "log.txt").c_str(), "w", stdout)) ::_exit(102);
    ::execl(TABRUN_PATH, TABRUN_PATH, "job.cfg", static_cast<char*>(nullptr));
    ::_exit(101);
  }
  ASSERT_GT(child, 0);
  TPgConnection admin;
  admin.SetHost(env_.host);
  admin.SetPort(env_.port);
  admin.SetLogin(env_.user);
  admin.SetDatabase("postgres");
  // The export is under way once its session sleeps; its temporary file exists then.
  for (int i = 0; i < 600 && !admin.QueryValue("SELECT 1::text FROM pg_stat_activity WHERE datname = $1 AND "
                                               "wait_event = 'PgSleep'",
                                               {db_->Name()});
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "out")) names.push_back(e.path().filename());
  EXPECT_EQ(names.size(), 2u);  // big.csv and the temporary file
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The signal itself ends the run, as the shell's convention has it.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  db_->Exec("UPDATE gate SET closed = false");
  EXPECT_EQ(Files(dir_ / "out"), (std::map<std::string, std::string>{{"big.csv", "previous"}}));
  const std::string log = ReadFile(dir_ / "log.txt");
  EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1),
            "public.slow: interrupted; " + dir_ / "out/big.csv" + " not replaced\n")
      << log;
}

TEST_F(TabrunFailureLines, EveryFailureLineOfAMixedJobNamesItsItem) {
  WriteFile(dir_ / "job.cfg", Connection() +
                                  "[Tables]\nt0=public.big\nt1=public.missing\n"
                                  "[Files]\nt0=" + dir_ / "big.csv\nt1=" + dir_ / "missing.csv\n" +
                                  "q0=" + dir_ / "q0.csv\n"
                                  "[Queries]\nq0=Query_0\n[SQL_q0]\nl0=select $1\n");
  RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  std::vector<std::string> errors;
  for (const std::string& line : Lines(r.out))
    if (line.rfind("ERROR: ", 0) == 0 || line.rfind("ProcessedData: ", 0) == 0) errors.push_back(line);
  ASSERT_EQ(errors.size(), 2u) << r.out;
  EXPECT_EQ(errors[0].rfind("ERROR: public.missing: ", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("ERROR: Query_0: ", 0), 0u) << errors[1];  // the server's text follows
  EXPECT_NE(r.out.find("public.big: 8000 records exported to " + dir_ / "big.csv"), std::string::npos) << r.out;
}

TEST_F(TabrunFailureLines, AFolderWithoutWritePermissionSaysPermissionDenied) {
  // The tests run as root, whom file modes do not stop: Tabrun runs as nobody here.
  std::filesystem::create_directories(dir_ / "locked");
  ::chmod(dir_.Path().c_str(), 0755);
  ::chmod((dir_ / "locked").c_str(), 0555);
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt0=public.big\n[Files]\nt0=" + dir_ / "locked/big.csv\n");
  ::chmod((dir_ / "job.cfg").c_str(), 0644);
  // A copy of the program where nobody can reach it: the build tree may lie in a private folder.
  std::filesystem::copy_file(TABRUN_PATH, dir_ / "Tabrun");
  RunResult r = RunShell(dir_.Path(), "runuser -u nobody -- " + ShellQuote(dir_ / "Tabrun") + " " +
                                          ShellQuote(dir_ / "job.cfg"));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.out.find("ProcessedData: public.big: Cannot create file \"" + dir_ / "locked/big.csv" +
                       "\". No file can be made in the folder \"" + dir_ / "locked" + "\": Permission denied\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("public.big: export failed after 0 records; " + dir_ / "locked/big.csv" + " not written"),
            std::string::npos)
      << r.out;
}

}  // namespace
