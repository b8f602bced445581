// Tabrun's two streams, its options and its end by a signal: an output to standard output gets the
// file's bytes alone while the lines go to standard error; ERROR and WARNING lines reach standard
// error whatever standard output is sent to; options stand alone; a skip past every row says that the
// file holds no rows; SIGTERM, SIGINT and SIGHUP end the run by the signal itself at any moment.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "console_test_util.h"

using namespace console_test;

namespace {

const std::string kTitle = "Norvale Vantory, version 1.5.0.1\n";

// 300 rows; the view "slow" waits for a minute at row 200 while the gate is closed.
const char* const kFixture = R"SQL(
CREATE TABLE items (id integer, name text);
INSERT INTO items SELECT i, 'item ' || i FROM generate_series(1, 300) i;
CREATE TABLE gate (closed boolean);
INSERT INTO gate VALUES (false);
CREATE FUNCTION pass(id integer) RETURNS boolean LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  IF id = 200 AND (SELECT closed FROM gate) THEN PERFORM pg_sleep(60); END IF;
  RETURN true;
END $$;
CREATE VIEW slow AS SELECT id, name FROM items WHERE pass(id);
)SQL";

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Polls until the condition holds; false after a minute.
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 600; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

class TabrunStreams : public TabrunDatabaseTest {
protected:
  TabrunStreams() : TabrunDatabaseTest("streams", kFixture, NamedByPrefix) {}

  // A job of one table into a file.
  std::string Job(const std::string& name, const std::string& file, const std::string& more = "") {
    const std::string path = dir_ / name;
    WriteFile(path, Connection() + "[Tables]\nt=public.items\n[Files]\nt=" + file + "\n" + more);
    return path;
  }

  // The bytes of the table exported into a regular file.
  std::string Reference(const std::string& ext) {
    const std::string file = dir_ / ("ref." + ext);
    RunResult r = RunTabrun(dir_.Path(), {Job("ref.cfg", file)});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return ReadFile(file);
  }

  // A session on "postgres" as the test server's superuser.
  void Admin(TPgConnection& admin) {
    admin.SetHost(env_.host);
    admin.SetPort(env_.port);
    admin.SetLogin(env_.user);
    admin.SetDatabase("postgres");
  }
};

// ----------------------------------------------------------------------------------------------
// Standard output holds the data alone

struct StdoutCase {
  const char* name;
  const char* ext;
  const char* output;  // the output name; "link" a link to /dev/stdout, "same" the file stdout is
};

const StdoutCase kStdoutCases[] = {
    {"dev_stdout_xls", "xls", "/dev/stdout"},   {"dev_fd_1_csv", "csv", "/dev/fd/1"},
    {"proc_self_fd_1_xls", "xls", "/proc/self/fd/1"}, {"link_to_dev_stdout_csv", "csv", "link"},
    {"the_file_stdout_is_csv", "csv", "same"},
};

class TabrunStandardOutput : public TabrunStreams, public ::testing::WithParamInterface<StdoutCase> {};

TEST_P(TabrunStandardOutput, HoldsTheFilesBytesAndTheLinesGoToStandardError) {
  const StdoutCase& c = GetParam();
  const std::string ref = Reference(c.ext);
  const std::string got = dir_ / (std::string("got.") + c.ext);
  std::string output = c.output;
  if (output == "link") {
    output = dir_ / "out.link";
    std::filesystem::create_symlink("/dev/stdout", output);
  } else if (output == "same") {
    output = got;
  }
  if (std::string(c.ext) == "xls" || std::string(c.output) == "same") {
    Job("job.cfg", output);
  } else {
    // A CSV to a name without its extension: the format comes from the template.
    const std::string tpl = dir_ / "t.exp";
    WriteFile(tpl, "[GENERAL]\nExportType=8\nFileName=" + output + "\n");
    WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt=public.items\n[Templates]\nt=" + tpl + "\n");
  }
  RunResult r = RunShell(dir_.Path(), "{ " + ShellQuote(TABRUN_PATH) + " job.cfg >" + ShellQuote(got) + "; }");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(got) == ref) << ReadFile(got).substr(0, 300);
  EXPECT_EQ(r.err.rfind(kTitle + "\n\n" + ConnectedLines(env_), 0), 0u) << r.err;
  EXPECT_NE(r.err.find("public.items: 300 records exported to " + output + "\n"), std::string::npos) << r.err;
  // A reader of the format takes every row.
  RunResult rows = ReadBack(c.ext, got);
  EXPECT_EQ(rows.status, 0) << rows.err;
  EXPECT_EQ(Lines(rows.out).size(), 301u) << rows.out.substr(0, 300);
}

INSTANTIATE_TEST_SUITE_P(Names, TabrunStandardOutput, ::testing::ValuesIn(kStdoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TabrunStreams, ACsvThroughAPipeBeginsWithItsCaptionRow) {
  const std::string ref = Reference("csv");
  WriteFile(dir_ / "csv.exp", "[GENERAL]\nExportType=8\nFileName=/dev/stdout\n");
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt=public.items\n[Templates]\nt=" + dir_ / "csv.exp\n");
  RunResult r = RunShell(dir_.Path(), "{ " + ShellQuote(TABRUN_PATH) + " job.cfg | cat >piped.csv; }");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string piped = ReadFile(dir_ / "piped.csv");
  EXPECT_TRUE(piped == ref) << piped.substr(0, 300);
  ASSERT_FALSE(Lines(piped).empty());
  EXPECT_EQ(Lines(piped).front(), Lines(ref).front());
  RunResult rows = ReadBack("csv", dir_ / "piped.csv");
  EXPECT_EQ(Lines(rows.out).front(), R"(["id", "name"])") << rows.out.substr(0, 200) << rows.err;
  EXPECT_NE(r.err.find("public.items: 300 records exported to /dev/stdout\n"), std::string::npos) << r.err;
}

TEST_F(TabrunStreams, AnOutputOfAnotherFileLeavesTheLinesOnStandardOutput) {
  // Descriptor 3 is not standard output; neither is a file that is not the one stdout goes to.
  Job("job.cfg", "/dev/fd/3");
  RunResult r = RunShell(dir_.Path(), "{ " + ShellQuote(TABRUN_PATH) + " job.cfg 3>got.xls; }");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.rfind(kTitle + "\n\n" + ConnectedLines(env_), 0), 0u) << r.out;
  EXPECT_NE(r.out.find("public.items: 300 records exported to /dev/fd/3\n"), std::string::npos) << r.out;
  // Only the warning about the name's extension, on both streams.
  EXPECT_EQ(Lines(r.err), LinesStarting(r.out, "WARNING: ")) << r.err;
}

// ----------------------------------------------------------------------------------------------
// Failures reach a person

struct FailureCase {
  const char* name;
  const char* job;         // "missing": no parameter file; "bad": a job of a table that does not exist
  const char* redirect;    // the shell's redirections
  int status;
  const char* expected;    // the ERROR lines, in order
};

const FailureCase kFailureCases[] = {
    {"missing_file_to_dev_null", "missing", ">/dev/null", 1,
     "ERROR: No parameter file specified\nERROR: Parameter file missing.cfg not found\n"},
    {"missing_table_to_dev_null", "bad", ">/dev/null", 2, "ERROR: public.nope: "},
    {"missing_table_appended_to_a_log", "bad", ">>log.txt", 2, "ERROR: public.nope: "},
};

class TabrunFailuresReachAPerson : public TabrunStreams, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TabrunFailuresReachAPerson, TheErrorLinesAreOnStandardError) {
  const FailureCase& c = GetParam();
  if (std::string(c.job) == "bad")
    WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt=public.nope\n[Files]\nt=" + dir_ / "nope.csv\n");
  const std::string cfg = std::string(c.job) == "bad" ? "job.cfg" : "missing.cfg";
  RunResult r = RunShell(dir_.Path(), "{ " + ShellQuote(TABRUN_PATH) + " " + cfg + " " + c.redirect + "; }");
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.err.rfind(c.expected, 0), 0u) << r.err;
  EXPECT_EQ(LinesStarting(r.err, "ERROR: ").size(), Lines(r.err).size()) << r.err;
  if (std::string(c.redirect) == ">>log.txt") {
    const std::string log = ReadFile(dir_ / "log.txt");
    EXPECT_EQ(log.rfind(kTitle, 0), 0u) << log;
    EXPECT_EQ(LinesStarting(log, "ERROR: "), Lines(r.err)) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TabrunFailuresReachAPerson, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TabrunStreams, BothStreamsIntoOneFileGetEachLineOnce) {
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt=public.nope\nu=public.items\n[Files]\nt=" +
                                  dir_ / "nope.csv\nu=" + dir_ / "items.csv\n[Flies]\nx=1\n");
  RunResult r = RunShell(dir_.Path(), "{ " + ShellQuote(TABRUN_PATH) + " job.cfg >log.txt 2>&1; }");
  EXPECT_EQ(r.status, 2);
  const std::string log = ReadFile(dir_ / "log.txt");
  ASSERT_EQ(LinesStarting(log, "ERROR: ").size(), 1u) << log;
  ASSERT_EQ(LinesStarting(log, "WARNING: ").size(), 1u) << log;
  EXPECT_NE(log.find("public.items: 300 records exported to "), std::string::npos) << log;
}

// ----------------------------------------------------------------------------------------------
// The command line

struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;  // "job.cfg" is a job of the table into items.csv
  int status;
  const char* first;              // the first line after the title and the two empty lines
  bool exported;
};

const CommandLineCase kCommandLines[] = {
    {"psql_host_option", {"-h", "dbhost", "job.cfg"}, 1, "ERROR: Unknown option -h", false},
    {"help_with_a_file", {"--help", "job.cfg"}, 1, "ERROR: Unknown option --help", false},
    {"version_with_a_file", {"-V", "job.cfg"}, 1, "ERROR: Unknown option -V", false},
    {"an_option_after_the_file", {"job.cfg", "--help"}, 0,
     "WARNING: arguments after the parameter file are ignored: --help", true},
    {"two_files", {"job.cfg", "b.cfg", "c d.cfg"}, 0,
     "WARNING: arguments after the parameter file are ignored: b.cfg c d.cfg", true},
};

class TabrunCommandLine : public TabrunStreams, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(TabrunCommandLine, OptionsStandAloneAndArgumentsAfterTheFileAreNamed) {
  const CommandLineCase& c = GetParam();
  Job("job.cfg", dir_ / "items.csv");
  RunResult r = RunTabrun(dir_.Path(), c.args);
  EXPECT_EQ(r.status, c.status) << r.out;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[3], c.first) << r.out;
  EXPECT_EQ(std::filesystem::exists(dir_ / "items.csv"), c.exported) << r.out;
  if (!c.exported) {
    EXPECT_EQ(lines[4], "Syntax: Tabrun [Parameter file]") << r.out;
    EXPECT_EQ(r.out.find("Connecting"), std::string::npos) << r.out;
  }
  // The ERROR or WARNING line also reaches standard error, which is apart here.
  EXPECT_EQ(Lines(r.err), std::vector<std::string>{c.first}) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, TabrunCommandLine, ::testing::ValuesIn(kCommandLines),
                         [](const auto& info) { return std::string(info.param.name); });

// ----------------------------------------------------------------------------------------------
// A skip past every row

TEST_F(TabrunStreams, ASkipPastEveryRowWritesTheFileWithoutRowsAndSaysSo) {
  for (const char* ext : {"csv", "xls", "dbf"}) {
    SCOPED_TRACE(ext);
    const std::string file = dir_ / (std::string("items.") + ext);
    WriteFile(file, "previous");
    WriteFile(dir_ / "skip.exp", "[GENERAL]\nSkipRecCount=300\n");
    RunResult r = RunTabrun(dir_.Path(), {Job("job.cfg", file, "[Templates]\nt=" + dir_ / "skip.exp\n")});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("public.items: 0 records exported to " + file + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(LinesStarting(r.out, "WARNING: "),
              std::vector<std::string>{"WARNING: public.items: SkipRecCount 300 skips every record; " + file +
                                       " holds no rows"})
        << r.out;
    RunResult rows = ReadBack(ext, file);
    EXPECT_EQ(rows.status, 0) << rows.err;
    // The captions alone (a dBASE table names its fields in capitals).
    EXPECT_EQ(Lines(rows.out), std::vector<std::string>{std::string(ext) == "dbf" ? R"(["ID", "NAME"])"
                                                                                   : R"(["id", "name"])"})
        << rows.out;
  }
  // One row fewer keeps the last row and no warning.
  const std::string file = dir_ / "items.csv";
  WriteFile(dir_ / "skip.exp", "[GENERAL]\nSkipRecCount=299\n");
  RunResult r = RunTabrun(dir_.Path(), {Job("job.cfg", file, "[Templates]\nt=" + dir_ / "skip.exp\n")});
  EXPECT_EQ(LinesStarting(r.out, "WARNING: ").size(), 0u) << r.out;
  EXPECT_EQ(Lines(ReadFile(file)).size(), 2u);
}

// ----------------------------------------------------------------------------------------------
// A signal at any moment

// Tabrun started with its lines into log.txt and its errors into err.txt of dir.
pid_t StartTabrun(const std::string& dir, const std::string& job) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(100);
    const int out = ::open("log.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) ::_exit(101);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execl(TABRUN_PATH, TABRUN_PATH, job.c_str(), static_cast<char*>(nullptr));
    ::_exit(102);
  }
  return child;
}

enum TMoment { whileConnecting, whileOpening, whileWriting };

struct SignalCase {
  const char* name;
  TMoment moment;
  int signal;
};

const SignalCase kSignalCases[] = {
    {"sigterm_while_connecting", whileConnecting, SIGTERM},
    {"sigterm_while_opening_the_query", whileOpening, SIGTERM},
    {"sigterm_while_writing", whileWriting, SIGTERM},
    {"sigint_while_connecting", whileConnecting, SIGINT},
    {"sighup_while_writing", whileWriting, SIGHUP},
};

class TabrunSignals : public TabrunStreams, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TabrunSignals, EndTheRunByTheSignalWithTheItemsLineAndThePreviousFile) {
  const SignalCase& c = GetParam();
  std::filesystem::create_directories(dir_ / "out");
  const std::string file = dir_ / "out/items.csv";
  WriteFile(file, "previous");
  TPgConnection admin, locker;
  Admin(admin);
  std::string label = "public.items", job;
  std::function<bool()> reached;
  std::string otherDb;
  switch (c.moment) {
    case whileConnecting: {
      // The item's own database, whose connections wait while another session renames it.
      otherDb = db_->Name() + "_c";
      admin.ExecScript("DROP DATABASE IF EXISTS " + otherDb + " WITH (FORCE)");
      admin.ExecScript("CREATE DATABASE " + otherDb + " TEMPLATE template0");
      // Other tests wait on databases of their own at the same time: watch this database's lock alone.
      const std::string oid =
          admin.QueryValue("SELECT oid::text FROM pg_database WHERE datname = $1", {otherDb}).value_or("0");
      Admin(locker);
      locker.ExecScript("BEGIN; ALTER DATABASE " + otherDb + " RENAME TO " + otherDb + "_r");
      job = Job("job.cfg", file, "[Databases]\nt=" + otherDb + "\n");
      reached = [&admin, oid] {
        return admin
            .QueryValue("SELECT 1::text FROM pg_locks WHERE NOT granted AND locktype = 'object' AND "
                        "classid = 'pg_database'::regclass AND objid = $1::oid",
                        {oid})
            .has_value();
      };
      break;
    }
    case whileOpening: {
      label = "Waiting";
      Admin(locker);
      locker.SetDatabase(db_->Name());
      locker.ExecScript("SELECT pg_advisory_lock(4601)");
      WriteFile(dir_ / "job.cfg", Connection() + "[Queries]\nq=Waiting\n[SQL_q]\nline0=SELECT id FROM items, "
                                                 "(SELECT pg_advisory_lock_shared(4601)) s\n[Files]\nq=" + file + "\n");
      job = dir_ / "job.cfg";
      reached = [&] {
        return admin
            .QueryValue("SELECT 1::text FROM pg_stat_activity WHERE datname = $1 AND wait_event = 'advisory'",
                        {db_->Name()})
            .has_value();
      };
      break;
    }
    case whileWriting:
      db_->Exec("UPDATE gate SET closed = true");
      label = "public.slow";
      WriteFile(dir_ / "job.cfg", Connection() + "[Views]\nv=public.slow\n[Files]\nv=" + file + "\n");
      job = dir_ / "job.cfg";
      reached = [&] {
        return admin
            .QueryValue("SELECT 1::text FROM pg_stat_activity WHERE datname = $1 AND wait_event = 'PgSleep'",
                        {db_->Name()})
            .has_value();
      };
      break;
  }
  const pid_t child = StartTabrun(dir_.Path(), job);
  ASSERT_GT(child, 0);
  const bool there = WaitFor(reached);
  ASSERT_EQ(::kill(child, c.signal), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  locker.Close();
  db_->Exec("UPDATE gate SET closed = false");
  if (!otherDb.empty()) admin.ExecScript("DROP DATABASE IF EXISTS " + otherDb + " WITH (FORCE)");
  EXPECT_TRUE(there) << ReadFile(dir_ / "log.txt");
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
  EXPECT_EQ(Names(dir_ / "out"), std::vector<std::string>{"items.csv"});
  EXPECT_EQ(ReadFile(file), "previous");
  const std::string log = ReadFile(dir_ / "log.txt");
  EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1), label + ": interrupted; " + file + " not replaced\n")
      << log;
  EXPECT_EQ(ReadFile(dir_ / "err.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(Moments, TabrunSignals, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
