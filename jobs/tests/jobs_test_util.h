// Helpers of the job tests: temporary folders, files, the test server's settings, databases made for
// one test, and running programs.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PgConnection.h"
#include "tbClasses.h"
#include "test_files.h"

namespace jobs_test {

// Files, folders, shell commands and the server's settings, as every layer's tests have them.
using namespace vantory_test;

// The lines of a text (LF or CR LF ends), without the line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  return vantory_test::SplitLines(text, vantory_test::CrBeforeLf::Dropped);
}

// An export item of a table of a database, written into the file.
inline std::unique_ptr<TExportTable> MakeItem(const std::string& db, const std::string& name, const std::string& file) {
  auto t = std::make_unique<TExportTable>(false);
  t->DatabaseName = db;
  t->TableName = name;
  t->FileName = file;
  return t;
}

inline unsigned FileMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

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

}  // namespace jobs_test
