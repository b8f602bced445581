// Helpers of the job tests: temporary folders, files, the test server's settings, databases made for
// one test, and running programs.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PgConnection.h"
#include "tbClasses.h"

namespace jobs_test {

// An export item of a table of a database, written into the file.
inline std::unique_ptr<TExportTable> MakeItem(const std::string& db, const std::string& name, const std::string& file) {
  auto t = std::make_unique<TExportTable>(false);
  t->DatabaseName = db;
  t->TableName = name;
  t->FileName = file;
  return t;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary);
  f << text;
}

inline unsigned FileMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// A folder of its own for one test, removed afterwards.
class TempDir {
public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "jobs-test.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::string path_;
};

// The working folder changed for the lifetime of the object.
class ScopedCurrentDir {
public:
  explicit ScopedCurrentDir(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCurrentDir() {
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
  }

private:
  std::filesystem::path saved_;
};

// An environment variable set for the lifetime of the object.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) {
      had_ = true;
      saved_ = v;
    }
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) ::setenv(name_.c_str(), saved_.c_str(), 1);
    else ::unsetenv(name_.c_str());
  }

private:
  std::string name_, saved_;
  bool had_ = false;
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) {
    if (ch == '\'') q += "'\\''";
    else q += ch;
  }
  return q + "'";
}

struct RunResult {
  int status = -1;
  std::string out, err;
};

// Runs a shell command line in dir; standard output and error are captured apart.
inline RunResult RunShell(const std::string& dir, const std::string& command) {
  static std::atomic<int> counter{0};
  std::string base = (std::filesystem::temp_directory_path() /
                      ("jobs-run." + std::to_string(getpid()) + "." + std::to_string(++counter)))
                         .string();
  std::string line = "cd " + ShellQuote(dir) + " && " + command + " >" + ShellQuote(base + ".out") + " 2>" +
                     ShellQuote(base + ".err") + " </dev/null";
  int rc = std::system(line.c_str());
  RunResult r;
  r.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
  r.out = ReadFile(base + ".out");
  r.err = ReadFile(base + ".err");
  std::filesystem::remove(base + ".out");
  std::filesystem::remove(base + ".err");
  return r;
}

// The test server's settings.
struct PgEnv {
  std::string host, port, socketDir, user, pwUser, password;
};

// Reads the server's settings; an empty text when all are there, else the names of the missing ones.
inline std::string LoadPgEnv(PgEnv& env) {
  std::string missing;
  auto get = [&missing](const char* name, std::string& out) {
    const char* v = std::getenv(name);
    if (!v || !*v) missing += std::string(missing.empty() ? "" : ", ") + name;
    else out = v;
  };
  get("VANTORY_PG_HOST", env.host);
  get("VANTORY_PG_PORT", env.port);
  get("VANTORY_PG_SOCKET_DIR", env.socketDir);
  get("VANTORY_PG_USER", env.user);
  get("VANTORY_PG_PASSWORD_USER", env.pwUser);
  get("VANTORY_PG_PASSWORD", env.password);
  return missing;
}

// A database made for one test (from template0), dropped at the end; Admin is connected to it as the
// superuser.
class ScratchDatabase {
public:
  ScratchDatabase(const PgEnv& env, const std::string& stem) : env_(env) {
    static std::atomic<int> counter{0};
    name_ = stem + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    TPgConnection server = Connect("postgres");
    server.ExecScript("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    server.ExecScript("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'");
    admin_ = Connect(name_);
  }
  ~ScratchDatabase() {
    admin_.Close();
    try {
      TPgConnection server = Connect("postgres");
      server.ExecScript("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
    }
  }
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  const std::string& Name() const { return name_; }
  void Exec(const std::string& sql) { admin_.ExecScript(sql); }

private:
  TPgConnection Connect(const std::string& database) {
    TPgConnection c;
    c.SetHost(env_.host);
    c.SetPort(env_.port);
    c.SetLogin(env_.user);
    c.SetDatabase(database);
    c.Open();
    return c;
  }
  PgEnv env_;
  std::string name_;
  TPgConnection admin_;
};

// The lines of a text (LF or CR LF ends), without the line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char ch : text) {
    if (ch == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

}  // namespace jobs_test
