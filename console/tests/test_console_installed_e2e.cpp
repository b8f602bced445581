// Tabrun as a user installs it: `cmake --install` of the build into a prefix of its own, then the
// installed program run from PATH, its manual page read with man, and jobs as a psql user writes
// them (quoted names, templates beside the job file, names whose extension names no format, empty
// tables).
#include <gtest/gtest.h>

#include "console_test_util.h"

using namespace console_test;

namespace {

// The fixture for the installed-program tests has three tables. One has a schema and table name
// that need quotes, plus a column name with doubled quotes inside. One is a plain table of one
// row, and one is left empty, so a single job can exercise all three cases.
const char* const kFixture = R"SQL(
CREATE SCHEMA "Sales";
CREATE TABLE "Sales"."Order Details" (id integer, "Item ""x""" text);
INSERT INTO "Sales"."Order Details" VALUES (1, 'tea'), (2, 'cake');
CREATE TABLE customers (id integer, name text);
INSERT INTO customers VALUES (7, 'Ann');
CREATE TABLE empty_t (id integer);
)SQL";

// The prefix that the build is installed into, once for all tests of the file.
class InstalledPrefix {
public:
  static const std::string& Path() {
    // This function-local static is built by the first caller, which runs the install once. Later
    // tests of the file reuse the same prefix, and its TempDir lives until the program exits.
    static InstalledPrefix prefix;
    return prefix.dir_.Path();
  }
  static std::string Bin() { return Path() + "/bin"; }

private:
  // The install runs in the constructor, so whichever test first calls Path() or Bin() pays for
  // it. A failed install is only recorded by EXPECT_EQ; construction still finishes, and later
  // tests then fail on missing files.
  InstalledPrefix() {
    // Readable by all, as an installed tree is (man formats the page as its own user).
    ::chmod(dir_.Path().c_str(), 0755);
    // It runs from "/" so nothing resolves against a test's own folder, and both paths are
    // shell-quoted because they are passed through the shell.
    RunResult r = RunShell("/", "cmake --install " + ShellQuote(VANTORY_BUILD_DIR) + " --prefix " +
                                    ShellQuote(dir_.Path()));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  TempDir dir_;
};

// The installed Tabrun, found through PATH, in dir.
RunResult RunInstalled(const std::string& dir, const std::string& args) {
  // The installed bin folder goes ahead of the inherited PATH, so the bare name Tabrun resolves to
  // the installed copy before any other on PATH.
  return RunShell(dir, "PATH=" + ShellQuote(InstalledPrefix::Bin()) + ":\"$PATH\" Tabrun " + args);
}

class InstalledTabrun : public TabrunDatabaseTest {
protected:
  InstalledTabrun() : TabrunDatabaseTest("tabrun_installed", kFixture, NamedByPrefix) {}
};

}  // namespace

// The installed layout is checked: access with X_OK returns 0 for each program, and the manual
// page and help index exist as regular files.
TEST(InstalledProgram, BothProgramsAndTheirDataAreInstalled) {
  const std::string& p = InstalledPrefix::Path();
  for (const char* file : {"/bin/Tabrun", "/bin/Export"})
    EXPECT_EQ(::access((p + file).c_str(), X_OK), 0) << file;
  for (const char* file : {"/share/man/man1/Tabrun.1", "/share/vantory/help/index.html"})
    EXPECT_TRUE(std::filesystem::is_regular_file(p + file)) << file;
}

TEST(InstalledProgram, HelpAndVersionEndWithStatusZero) {
  TempDir dir;
  for (const char* option : {"--help", "-h"}) {
    RunResult r = RunInstalled(dir.Path(), option);
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_NE(r.out.find("Syntax: Tabrun [Parameter file]\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Tabrun(1)"), std::string::npos) << r.out;
  }
  for (const char* option : {"--version", "-V"}) {
    RunResult r = RunInstalled(dir.Path(), option);
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_EQ(r.out, "Norvale Vantory, version 1.5.0.1\n");
  }
  // An unknown long option ends with status 1, and the syntax line follows the error.
  RunResult r = RunInstalled(dir.Path(), "--output=x.csv");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("ERROR: Unknown option --output=x.csv\nSyntax: Tabrun"), std::string::npos) << r.out;
}

TEST(InstalledProgram, TheManualPageRenders) {
  // A fixed locale and width keep the rendered page stable. MANPAGER=cat stops man from waiting on
  // a pager, and -l reads the given file instead of searching the manual path.
  RunResult r = RunShell("/", "LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man --warnings -l " +
                                  ShellQuote(InstalledPrefix::Path() + "/share/man/man1/Tabrun.1"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no warning of the formatter
  for (const char* text : {"TABRUN(1)", "THE PARAMETER FILE", "[Connection]", "[Templates]", "EXIT STATUS",
                           "PGSERVICE", "LC_ALL"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
}

TEST_F(InstalledTabrun, RunsAJobOfPsqlNamesWithTemplatesBesideItsFile) {
  // The job and its templates in one folder, run from another one, as cron does.
  const std::string job = dir_ / "job/job.cfg";
  // The job names its template by a relative path, but the run starts in home. The expected
  // caption and quotes therefore only appear if the template resolves against the job file's
  // folder.
  WriteFile(dir_ / "job/templates/details.exp",
            "[GENERAL]\nExportType=8\n[CAPTIONS]\nid=No.\n[CSV]\nQuoteStrings=1\n");
  WriteFile(job, Connection() +
                     "[Tables]\nt0=\"Sales\".\"Order Details\"\nt1=customers\nt2=public.empty_t\n"
                     "[Files]\nt0=" + dir_ / "out/details.csv\nt1=" + dir_ / "out/a.xlsx\nt2=" +
                     dir_ / "out/empty.csv\n"
                     "[Templates]\nt0=templates/details.exp\nt1=templates/missing.exp\n");
  std::filesystem::create_directories(dir_ / "home");
  RunResult r = RunInstalled(dir_ / "home", ShellQuote(job));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, NoticeLines(r.out));
  // Lines follow the order of the tables. t0 is the first to write into out, so only its line
  // reports creating that folder. t1 gives one export line and then two warnings, and t2 gives the
  // empty notice and its warning.
  const std::string expected =
      ConnectedLines(env_) + "\"Sales\".\"Order Details\": created folder " + dir_ / "out" + "\n" +
      "\"Sales\".\"Order Details\": 2 records exported to " + dir_ / "out/details.csv\n" +
      "customers: 1 records exported to " + dir_ / "out/a.xlsx\n" +
      "WARNING: customers: " + dir_ / "out/a.xlsx" +
      ": the extension names no export format; written as XLS\n" +
      "WARNING: customers: template " + dir_ / "job/templates/missing.exp" + " not found, defaults used\n" +
      "public.empty_t: Dataset is empty\n" +
      "WARNING: public.empty_t: the result is empty; " + dir_ / "out/empty.csv" + " was not written\n";
  EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  // The template beside the job gave the caption and the quotes; the quoted column name came through.
  EXPECT_EQ(ReadFile(dir_ / "out/details.csv"), "\"No.\",\"Item \"\"x\"\"\"\r\n\"1\",\"tea\"\r\n\"2\",\"cake\"\r\n");
  // An old-style workbook: a compound document.
  EXPECT_EQ(ReadFile(dir_ / "out/a.xlsx").substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));
  // An empty result writes no file, even though the folder already exists.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out/empty.csv"));
}

TEST_F(InstalledTabrun, AnEmptyResultKeepsTheFileOfAnEarlierRun) {
  WriteFile(dir_ / "empty.csv", "yesterday\n");
  // An earlier file of the same name is written first. The expected warning then adds "keeps its
  // previous contents", which the preceding test, where no file existed, does not show.
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt0=public.empty_t\n[Files]\nt0=" + dir_ / "empty.csv\n");
  RunResult r = RunInstalled(dir_.Path(), "job.cfg");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("public.empty_t: Dataset is empty\nWARNING: public.empty_t: the result is empty; " +
                       dir_ / "empty.csv" + " was not written and keeps its previous contents\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(ReadFile(dir_ / "empty.csv"), "yesterday\n");
}

TEST_F(InstalledTabrun, ANameInOtherLetterCaseGetsAHint) {
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt0=public.Customers\nt1=\"Sales\".\"order details\"\n"
                                             "[Files]\nAll=" + dir_ / "x.csv\n");
  RunResult r = RunInstalled(dir_.Path(), "job.cfg");
  // Both table names fail only on letter case, and the run ends with status 2 rather than 1.
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  std::vector<std::string> errors;
  for (const std::string& line : lines)
    if (line.rfind("ERROR: ", 0) == 0) errors.push_back(line);
  ASSERT_EQ(errors.size(), 2u) << r.out;
  EXPECT_EQ(errors[0].rfind("ERROR: public.Customers: ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("; the database has public.customers (letter case differs"), std::string::npos)
      << errors[0];
  // The hint writes the database's name unquoted, as schema.table, even though that name needs
  // quotes in SQL.
  EXPECT_NE(errors[1].find("; the database has Sales.Order Details (letter case differs"), std::string::npos)
      << errors[1];
}

TEST_F(InstalledTabrun, TheDemoTemplateOfExactValuesKeepsWhatTheServerSends) {
  db_->Exec("CREATE TABLE exact (i bigint, f float8, n numeric(20,6), d date, t time, ts timestamp);"
            "INSERT INTO exact VALUES (1234567, 3.14159265358979, 12345.678901, '2024-03-05', '13:45:30',"
            " '2024-03-05 13:45:30');");
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt0=public.exact\nt1=public.exact\n[Files]\nt0=" +
                                  dir_ / "exact.csv\nt1=" + dir_ / "plain.csv\n[Templates]\nt0=" +
                                  RequireEnv("VANTORY_SOURCE_DIR") + "/demo/templates/exact_csv.exp\n");
  // LC_ALL=C.UTF-8 fixes the locale, so the default formatting of the untemplated table stays the
  // same on every machine.
  RunResult r = RunShell(dir_.Path(), "LC_ALL=C.UTF-8 PATH=" + ShellQuote(InstalledPrefix::Bin()) +
                                          ":\"$PATH\" Tabrun job.cfg");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::string head = "\"i\",\"f\",\"n\",\"d\",\"t\",\"ts\"\r\n";
  EXPECT_EQ(ReadFile(dir_ / "exact.csv"),
            head + "\"1234567\",\"3.14159265358979\",\"12345.678901\",\"2024-03-05\",\"13:45:30\","
                   "\"2024-03-05 13:45:30\"\r\n");
  // Without a template: rounded, grouped, without seconds.
  EXPECT_EQ(ReadFile(dir_ / "plain.csv"),
            head + "\"1,234,567\",\"3.14\",\"12,345.68\",\"2024-03-05\",\"13:45\",\"2024-03-05 13:45\"\r\n");
}
