// Helpers of the console tests: temporary folders, files, running Tabrun and other programs, the test
// server's settings and databases made for one test.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PgConnection.h"
#include "test_files.h"

namespace console_test {

// Files, folders, shell commands and the server's settings, as every layer's tests have them.
using namespace vantory_test;

// The lines of a text, without their LF ends (a CR before one stays).
inline std::vector<std::string> Lines(const std::string& text) {
  return vantory_test::SplitLines(text, vantory_test::CrBeforeLf::Kept);
}

// The lines of a text that begin with prefix.
inline std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(text))
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

// The ERROR and WARNING lines of Tabrun's lines, each with its line break: what standard error gets
// when it is not the file standard output is.
inline std::string NoticeLines(const std::string& out) {
  std::string notices;
  for (const std::string& line : Lines(out))
    if (line.rfind("ERROR: ", 0) == 0 || line.rfind("WARNING: ", 0) == 0) notices += line + "\n";
  return notices;
}

// Runs the Tabrun program with the given arguments in dir.
inline RunResult RunTabrun(const std::string& dir, const std::vector<std::string>& args,
                           const std::string& envPrefix = "") {
  std::string cmd = envPrefix + ShellQuote(TABRUN_PATH);
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  return RunShell(dir, cmd);
}

inline std::string RequireEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) {
    ADD_FAILURE() << "environment variable " << name
                  << " is not set: start the test server (scripts/pg-test-server) or run scripts/test";
    return std::string();
  }
  return v;
}

// The test server's settings; a missing variable fails the test.
inline PgEnv ServerEnv() {
  PgEnv e;
  const std::string missing = LoadPgEnv(e);
  if (!missing.empty())
    ADD_FAILURE() << "environment variables " << missing
                  << " are not set: start the test server (scripts/pg-test-server) or run scripts/test";
  return e;
}

// A database made for one test (from template0, so that sessions on template1 never block it),
// dropped at the end.
// A session to the server's "postgres" database as its superuser, opened on first use.
inline TPgConnection& AdminSession(TPgConnection& admin, const PgEnv& env) {
  if (!admin.Connected()) {
    admin.SetHost(env.host);
    admin.SetPort(env.port);
    admin.SetLogin(env.user);
    admin.SetDatabase("postgres");
  }
  return admin;
}

class TestDatabase {
public:
  TestDatabase(const PgEnv& env, const std::string& stem) : env_(env) {
    name_ = stem + "_" + std::to_string(getpid());
    Admin().ExecScript("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    Admin().ExecScript("CREATE DATABASE " + name_ +
                       " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'");
    conn_.SetHost(env.host);
    conn_.SetPort(env.port);
    conn_.SetLogin(env.user);
    conn_.SetDatabase(name_);
  }
  ~TestDatabase() {
    conn_.Close();
    try {
      Admin().ExecScript("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
    }
  }
  const std::string& Name() const { return name_; }
  void Exec(const std::string& sql) { conn_.ExecScript(sql); }
  std::string Value(const std::string& sql) { return conn_.QueryValue(sql).value_or("<NULL>"); }

private:
  TPgConnection& Admin() { return AdminSession(admin_, env_); }
  PgEnv env_;
  std::string name_;
  TPgConnection admin_, conn_;
};

// The lines of a connection to the test server over TCP, as Tabrun prints them, and the empty line
// after them.
inline std::string ConnectedLines(const PgEnv& env) {
  return "Connecting to " + env.host + ", port " + env.port + "...\nConnection successful\n\n";
}

// The "[Connection]" section of a job on the test server over TCP as the superuser, then `lines`
// (each ended by a line break).
inline std::string ConnectionSection(const PgEnv& env, const std::string& lines = "") {
  return "[Connection]\nHost=" + env.host + "\nPort=" + env.port + "\nLogin=" + env.user + "\n" + lines;
}

// psql on the test database; returns the run's result.
inline RunResult Psql(const PgEnv& env, const std::string& db, const std::string& args) {
  return RunShell("/", "psql -X -q -v ON_ERROR_STOP=1 -h " + ShellQuote(env.host) + " -p " + ShellQuote(env.port) +
                           " -U " + ShellQuote(env.user) + " -d " + ShellQuote(db) + " " + args);
}

// The rows psql prints for the statements on the test database, unaligned ("|" between columns), one
// a line; a failure fails the test.
inline std::vector<std::string> PsqlRows(const PgEnv& env, const std::string& db, const std::string& sql) {
  const RunResult r = Psql(env, db, "-At -c " + ShellQuote(sql));
  EXPECT_EQ(r.status, 0) << r.err;
  return Lines(r.out);
}

// Runs an SQL script file through psql on the test database, stopping at its first error; the run's
// result.
inline RunResult PsqlScript(const PgEnv& env, const std::string& db, const std::string& file) {
  return Psql(env, db, "-f " + ShellQuote(file));
}

// A test of Tabrun with a database of its own on the test server, filled by the fixture's SQL (if
// any), and a temporary folder. The database is named by the prefix and the test's name in lower
// case (at most 40 characters), or by the prefix alone.
class TabrunDatabaseTest : public ::testing::Test {
protected:
  enum TNaming { NamedByTest, NamedByPrefix };
  explicit TabrunDatabaseTest(std::string prefix, const char* fixture = nullptr, TNaming naming = NamedByTest)
      : prefix_(std::move(prefix)), fixture_(fixture), naming_(naming) {}

  void SetUp() override {
    env_ = ServerEnv();
    ASSERT_FALSE(env_.host.empty());
    std::string stem = prefix_;
    if (naming_ == NamedByTest) {
      stem += ::testing::UnitTest::GetInstance()->current_test_info()->name();
      for (char& ch : stem) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      stem = stem.substr(0, 40);
    }
    db_ = std::make_unique<TestDatabase>(env_, stem);
    if (fixture_) db_->Exec(fixture_);
  }

  // The "[Connection]" section for the test's own database.
  std::string Connection() const { return ConnectionSection(env_, "DBName=" + db_->Name() + "\n"); }
  // The rows of the statements on the test's database (PsqlRows).
  std::vector<std::string> Query(const std::string& sql) { return PsqlRows(env_, db_->Name(), sql); }
  // Runs an SQL script of the test's folder (a path below it) through psql on the test's database.
  RunResult Reload(const std::string& script) { return PsqlScript(env_, db_->Name(), dir_ / script); }

  PgEnv env_;
  std::unique_ptr<TestDatabase> db_;
  TempDir dir_;

private:
  std::string prefix_;
  const char* fixture_;
  TNaming naming_;
};

// A test that exports one table of its database to a PDF per case.
class TabrunPdfTest : public TabrunDatabaseTest {
protected:
  using TabrunDatabaseTest::TabrunDatabaseTest;

  // Exports the table to <name>.pdf with the template text; returns Tabrun's result.
  RunResult ExportTable(const std::string& table, const std::string& name, const std::string& exp = "") {
    const std::string d = dir_.Path();
    WriteFile(dir_ / (name + ".exp"), exp);
    WriteFile(dir_ / (name + ".cfg"), Connection() + "[Tables]\nt=public." + table + "\n[Files]\nt=" + d + "/" +
                                          name + ".pdf\n[Templates]\nt=" + d + "/" + name + ".exp\n");
    return RunTabrun(d, {name + ".cfg"});
  }
  std::string PdfPath(const std::string& name) { return dir_.Path() + "/" + name + ".pdf"; }
};

// A server of the test's own, for a test that stops or restarts it.
class OwnServer {
public:
  OwnServer() {
    envFile_ = (std::filesystem::temp_directory_path() / ("tabrun-own-pg." + std::to_string(getpid()) + "/env")).string();
    RunResult r = RunShell("/", "bash " + ShellQuote(Script()) + " start " + ShellQuote(envFile_));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& line : Lines(ReadFile(envFile_))) {
      const auto eq = line.find('=');
      if (eq != std::string::npos) vars_[line.substr(0, eq)] = line.substr(eq + 1);
    }
    env_.host = vars_["VANTORY_PG_HOST"];
    env_.port = vars_["VANTORY_PG_PORT"];
    env_.user = vars_["VANTORY_PG_USER"];
  }
  ~OwnServer() { RunShell("/", "bash " + ShellQuote(Script()) + " stop " + ShellQuote(envFile_)); }
  const PgEnv& Env() const { return env_; }
  // Stops the server the way an administrator does (fast shutdown: sessions are ended).
  void Stop() { PgCtl("-m fast -w stop"); }
  // Stops and starts it again the same way, on the same port and socket.
  void Restart() { PgCtl("-m fast -w -l " + ShellQuote(vars_["VANTORY_PG_DIR"] + "/server.log") + " restart"); }

private:
  // pg_ctl on the server's data folder, as the server's owner.
  void PgCtl(const std::string& args) {
    RunResult r = RunShell("/", std::string(geteuid() == 0 ? "runuser -u postgres -- " : "") +
                                    ShellQuote(vars_["VANTORY_PG_BINDIR"] + "/pg_ctl") + " -D " +
                                    ShellQuote(vars_["VANTORY_PG_DIR"] + "/data") + " " + args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  static std::string Script() { return std::string(CONSOLE_TEST_TOOLS) + "/../../../scripts/pg-test-server"; }
  std::string envFile_;
  std::map<std::string, std::string> vars_;
  PgEnv env_;
};

// JSON text of a list of texts as Python's json.dumps(..., ensure_ascii=False) writes it.
inline std::string JsonList(const std::vector<std::string>& cells) {
  std::string s = "[";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) s += ", ";
    s += '"';
    for (unsigned char ch : cells[i]) {
      switch (ch) {
        case '"': s += "\\\""; break;
        case '\\': s += "\\\\"; break;
        case '\n': s += "\\n"; break;
        case '\r': s += "\\r"; break;
        case '\t': s += "\\t"; break;
        case '\b': s += "\\b"; break;
        case '\f': s += "\\f"; break;
        default:
          if (ch < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            s += buf;
          } else {
            s += static_cast<char>(ch);
          }
      }
    }
    s += '"';
  }
  return s + "]";
}

// A path that exists as a regular file but cannot be read, also by root (whom file modes do not stop).
inline std::string UnreadableFile(const TempDir& dir) {
  if (geteuid() == 0) return "/proc/sys/vm/compact_memory";
  std::string path = dir / "unreadable.txt";
  WriteFile(path, "[Tables]\nt=x\n");
  chmod(path.c_str(), 0);
  return path;
}

// The fonts LibreOffice sets a document in: the tests' own set, as every test has it, or the
// machine's fonts (Arial in a face of its metrics), as a reader of the file sees it.
enum class ReaderFonts { Tests, Machine };

// LibreOffice's headless conversion of the file into the folder outDir (its user profile kept there
// too) to the target ("pdf", or a filter such as "csv:Text - txt - csv (StarCalc):44,34,76"), read
// with the input filter where one is given; the path of the converted file. A failed conversion
// fails the test.
inline std::string LibreOfficeConvert(const std::string& file, const std::string& outDir, const std::string& target,
                                      ReaderFonts fonts = ReaderFonts::Tests, const std::string& inFilter = "") {
  const RunResult r =
      RunShell("/", std::string(fonts == ReaderFonts::Machine ? "env -u FONTCONFIG_FILE " : "") + "HOME=" +
                        ShellQuote(outDir) + " soffice --headless --norestore " +
                        ShellQuote("-env:UserInstallation=file://" + outDir + "/profile") + " " +
                        (inFilter.empty() ? std::string() : "--infilter=" + ShellQuote(inFilter) + " ") +
                        "--convert-to " + ShellQuote(target) + " --outdir " + ShellQuote(outDir) + " " +
                        ShellQuote(file));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return outDir + "/" + std::filesystem::path(file).stem().string() + "." + target.substr(0, target.find(':'));
}

// pdftotext's text of a PDF: in its layout, or as it reads. A failure fails the test.
inline std::string PdfText(const std::string& pdf, bool layout) {
  const RunResult r = RunShell("/", std::string("pdftotext ") + (layout ? "-layout " : "") + ShellQuote(pdf) + " -");
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// How often the text stands on a line of a page's text as a word of its own.
inline int WholeOnALine(const std::string& pageText, const std::string& text) {
  int n = 0;
  for (const std::string& line : Lines(pageText))
    for (std::size_t p = line.find(text); p != std::string::npos; p = line.find(text, p + 1)) {
      const std::size_t end = p + text.size();
      const bool before = p == 0 || line[p - 1] == ' ';
      const bool after = end == line.size() || line[end] == ' ' || line[end] == '\r';
      if (before && after) ++n;
    }
  return n;
}

// A number of cents as the default display format shows it: "-987,654,321,098.76".
inline std::string GroupedCents(long long cents) {
  const bool negative = cents < 0;
  if (negative) cents = -cents;
  const std::string digits = std::to_string(cents / 100);
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  const long long c = cents % 100;
  return (negative ? "-" : "") + out + "." + (c < 10 ? "0" : "") + std::to_string(c);
}

// Runs the reader script of the tests (tests/tools/readback.py) with /usr/bin/python3.
inline RunResult ReadBack(const std::string& mode, const std::string& file) {
  return RunShell("/", "/usr/bin/python3 " + ShellQuote(std::string(CONSOLE_TEST_TOOLS) + "/readback.py") + " " +
                           mode + " " + ShellQuote(file));
}

}  // namespace console_test
