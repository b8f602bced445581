// Tabrun's log as a cron job reads it: one line per message, every failure on a line that begins
// "ERROR: " and names its item, warnings for template values and sections it does not take, the
// server's own message for a session it ended, and "Connecting to" while the attempt still runs.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console_test_util.h"

using namespace console_test;

namespace {

const char* const kFixture = R"SQL(
CREATE TABLE customers (id integer, name text);
INSERT INTO customers SELECT i, 'name ' || i FROM generate_series(1, 200) i;
CREATE FUNCTION boom() RETURNS integer LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION E'first line\nsecond line\n\tthird line' USING DETAIL = E'what\nhappened', HINT = 'do this';
END $$;
)SQL";

class TabrunLogLines : public TabrunDatabaseTest {
protected:
  TabrunLogLines() : TabrunDatabaseTest("log_lines", kFixture, NamedByPrefix) {}
};

TEST_F(TabrunLogLines, AServerErrorWithLineBreaksDetailAndHintIsOneErrorLine) {
  WriteFile(dir_ / "job.cfg", Connection() + "[Queries]\nq0=Boom\n[SQL_q0]\nitem0=select boom()\n[Files]\nq0=" +
                                  dir_ / "boom.csv\n");
  RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  const std::vector<std::string> errors = LinesStarting(r.out, "ERROR: ");
  ASSERT_EQ(errors.size(), 1u) << r.out;
  EXPECT_NE(errors[0].find("Boom: first line / second line / third line / DETAIL: what / happened / HINT: do this"),
            std::string::npos)
      << r.out;
  // Nothing of the message spills over onto other lines.
  int holding = 0;
  for (const std::string& line : Lines(r.out)) holding += line.find("line") != std::string::npos;
  EXPECT_EQ(holding, 1) << r.out;
}

// Each failing item of a job: its entries, and the words its ERROR line holds after the item's name.
struct FailingItem {
  const char* name;
  const char* job;       // the sections after [Connection] ("@" stands for the test's folder)
  const char* database;  // DBName of [Connection] ("@db" for the test's database, "@empty" for one without tables)
  const char* expected;  // the ERROR line from the item's name on
};

const FailingItem kFailingItems[] = {
    {"no_database", "[Tables]\nt0=public.customers\n", "", "public.customers: No database specified: set DBName "
                                                           "in [Connection], or t0=<database> in [Databases]"},
    {"division_by_zero", "[Queries]\nq0=Div\n[SQL_q0]\nitem0=select 1 / 0\n[Files]\nq0=@/div.csv\n", "@db",
     "Div: division by zero"},
    // The second block of rows fails while the file is being written.
    {"division_by_zero_midway",
     "[Queries]\nq0=Midway\n[SQL_q0]\nitem0=select i, 1 / (4000 - i) from generate_series(1, 5000) i\n"
     "[Files]\nq0=@/midway.csv\n",
     "@db", "ProcessedData: Midway: division by zero"},
    {"unknown_export_type", "[Tables]\nt0=public.customers\n[Templates]\nt0=@/clip.exp\n", "@db",
     "public.customers: Export type 13 is not supported"},
    {"all_on_an_empty_database", "[Tables]\nAll=1\n", "@empty", "All: no tables or views in database log_lines_empty_"},
    {"file_that_cannot_be_made", "[Tables]\nt0=public.customers\n[Files]\nt0=@/job.cfg/c.csv\n", "@db",
     "ProcessedData: public.customers: Directory '@/job.cfg' not found and cannot be created"},
};

class TabrunFailingItems : public TabrunLogLines, public ::testing::WithParamInterface<FailingItem> {};

std::string Expand(std::string text, const std::string& dir, const std::string& db) {
  for (std::size_t at; (at = text.find("@db")) != std::string::npos;) text.replace(at, 3, db);
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir);
  return text;
}

TEST_P(TabrunFailingItems, TheFailureLineBeginsWithErrorAndNamesTheItem) {
  const FailingItem& c = GetParam();
  std::string database = Expand(c.database, dir_.Path(), db_->Name());
  std::unique_ptr<TestDatabase> empty;
  if (std::string(c.database) == "@empty") {
    empty = std::make_unique<TestDatabase>(env_, "log_lines_empty");
    database = empty->Name();
  }
  WriteFile(dir_ / "clip.exp", "[GENERAL]\nExportType=13\n");
  WriteFile(dir_ / "job.cfg", ConnectionSection(env_, database.empty() ? "" : "DBName=" + database + "\n") +
                                  Expand(c.job, dir_.Path(), db_->Name()));
  RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  const std::vector<std::string> errors = LinesStarting(r.out, "ERROR: ");
  ASSERT_EQ(errors.size(), 1u) << r.out;
  EXPECT_EQ(errors[0].rfind("ERROR: " + Expand(c.expected, dir_.Path(), db_->Name()), 0), 0u) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Items, TabrunFailingItems, ::testing::ValuesIn(kFailingItems),
                         [](const auto& info) { return std::string(info.param.name); });

// Template values and job sections that the run does not take as written, and the warning each gives.
struct WarningCase {
  const char* name;
  const char* file;      // the output file's name
  const char* tpl;       // the template
  const char* sections;  // more sections of the job
  const char* expected;  // the warning from the item's name on
};

const WarningCase kWarnings[] = {
    {"huge_width", "c.txt", "[WIDTH]\nname=2147483647\n", "",
     "public.customers: WIDTH name 2147483647 is outside 0-1000; 1000 used"},
    {"font_size_no_number", "c.pdf", "[PDF_OPTION_DATA]\nFontSize=abc\n", "",
     "public.customers: FontSize \"abc\" is not a whole number; 10 used"},
    {"ordinal_out_of_range", "c.rtf", "[RTF]\nPageOrientation=7\n", "",
     "public.customers: PageOrientation \"7\" is not a number from 0 to 1; 0 used"},
    {"negative_cell_padding", "c.html", "[HTML]\nCellPadding=-1\n", "",
     "public.customers: CellPadding -1 is outside 0-1000; 0 used"},
    {"unknown_template_key", "c.csv", "[CSV]\nQuoteString=1\n", "",
     "public.customers: key QuoteString of [CSV] is unknown; it is ignored"},
    {"unknown_template_section", "c.csv", "[Generl]\nSkipRecCount=5\n", "",
     "public.customers: section [Generl] is unknown; it is ignored"},
    {"misspelt_job_section", "c.csv", "", "[Flies]\nt0=elsewhere.csv\n",
     "job.cfg: section [Flies] is unknown; it is ignored"},
    {"misspelt_templates_section", "c.csv", "", "[Templats]\nt0=other.exp\n",
     "job.cfg: section [Templats] is unknown; it is ignored"},
    // Skipping stops where the rows end, however many are asked for.
    {"skipping_beyond_the_rows", "c.csv", "[GENERAL]\nSkipRecCount=2147483647\n", "",
     "public.customers: SkipRecCount 2147483647 skips every record; {file} holds no rows"},
};

class TabrunTemplateWarnings : public TabrunLogLines, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(TabrunTemplateWarnings, EachValueNotTakenAsWrittenGivesAWarning) {
  const WarningCase& c = GetParam();
  WriteFile(dir_ / "t0.exp", c.tpl);
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt0=public.customers\n[Files]\nt0=" + dir_ / c.file +
                                  "\n[Templates]\nt0=" + dir_ / "t0.exp\n" + c.sections);
  RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> warnings = LinesStarting(r.out, "WARNING: ");
  ASSERT_EQ(warnings.size(), 1u) << r.out;
  std::string expected = c.expected;
  if (const auto at = expected.find("{file}"); at != std::string::npos) expected.replace(at, 6, dir_ / c.file);
  EXPECT_EQ(warnings[0], "WARNING: " + expected) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir_ / c.file)) << r.out;
  // The file holds what the warning says was used, not what the template asked for.
  if (std::string(c.name) == "huge_width") {
    EXPECT_LT(std::filesystem::file_size(dir_ / c.file), 300000u);
  }
  if (std::string(c.name) == "negative_cell_padding") {
    const std::string html = ReadFile(dir_ / c.file);
    EXPECT_EQ(html.find("\"-1\""), std::string::npos) << html.substr(0, 2000);
  }
}

INSTANTIATE_TEST_SUITE_P(Values, TabrunTemplateWarnings, ::testing::ValuesIn(kWarnings),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts Tabrun on a job in dir with its standard output in a file; the child's process id.
pid_t StartTabrun(const std::string& dir, const std::string& job, const std::string& outFile) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(100);
    if (!std::freopen(outFile.c_str(), "w", stdout)) ::_exit(101);
    ::execl(TABRUN_PATH, TABRUN_PATH, job.c_str(), static_cast<char*>(nullptr));
    ::_exit(102);
  }
  return child;
}

// Waits until the file holds text (at most a minute); whether it came.
bool WaitForText(const std::string& file, const std::string& text) {
  for (int i = 0; i < 600; ++i) {
    if (ReadFile(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST_F(TabrunLogLines, ConnectingIsWrittenWhileTheAttemptRuns) {
  // A server that takes the connection and never answers.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  WriteFile(dir_ / "job.cfg", "[Connection]\nHost=127.0.0.1\nPort=" + port + "\nLogin=" + env_.user +
                                  "\nDBName=x\n[Tables]\nt0=public.customers\n");
  const pid_t child = StartTabrun(dir_.Path(), "job.cfg", dir_ / "out.txt");
  ASSERT_GT(child, 0);
  EXPECT_TRUE(WaitForText(dir_ / "out.txt", "Connecting to 127.0.0.1, port " + port + "...\n"))
      << ReadFile(dir_ / "out.txt");
  // The attempt is still waiting for the server.
  EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0);
  EXPECT_EQ(ReadFile(dir_ / "out.txt").find("Connection successful"), std::string::npos);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(listener);
}

// The export session's process id once it waits, idle in its transaction, for Tabrun to fetch more.
std::string WaitForIdleExport(TPgConnection& admin, const std::string& db) {
  for (int i = 0; i < 600; ++i) {
    // Idle for a while: waiting on its output, not between two statements of its start.
    if (auto pid = admin.QueryValue("SELECT pid::text FROM pg_stat_activity WHERE datname = $1 AND "
                                    "state = 'idle in transaction' AND now() - state_change > interval '1 second'",
                                    {db}))
      return *pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::string();
}

TEST_F(TabrunLogLines, ABackendTerminatedBetweenFetchesIsReportedWithTheServersMessage) {
  db_->Exec("CREATE TABLE wide AS SELECT i AS id, repeat('x', 200) AS pad FROM generate_series(1, 100000) i");
  // The output is a FIFO that nobody reads yet: Tabrun stops writing once it is full, while its
  // session waits idle between two fetches; the backend is terminated then.
  const std::string fifo = dir_ / "wide.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt0=public.wide\n[Files]\nt0=" + fifo + "\n");
  TPgConnection admin;
  AdminSession(admin, env_);
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE(run);
    const std::string out = dir_ / ("out" + std::to_string(run) + ".txt");
    const pid_t child = StartTabrun(dir_.Path(), "job.cfg", out);
    ASSERT_GT(child, 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const std::string pid = WaitForIdleExport(admin, db_->Name());
    ASSERT_FALSE(pid.empty()) << ReadFile(out);
    admin.QueryValue("SELECT pg_terminate_backend($1::integer)::text", {pid});
    // Whatever comes now is read and dropped, so that Tabrun goes on to its next fetch.
    char buffer[65536];
    while (::read(reader, buffer, sizeof buffer) > 0) {
    }
    ::close(reader);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string log = ReadFile(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << log;
    EXPECT_NE(log.find("ERROR: ProcessedData: public.wide: terminating connection due to administrator command\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("no connection to the server"), std::string::npos) << log;
  }
}

}  // namespace
