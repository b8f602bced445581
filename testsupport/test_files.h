// Helpers that the tests of every layer share: files, temporary folders, running shell commands, the
// lines of a text, and the test server's settings from the environment.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantory_test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Writes the text into the file, making its folder first.
inline void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// A folder of its own for one test, removed afterwards.
class TempDir {
public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantory-test.XXXXXX").string();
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

// A text in single quotes for the shell.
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
                      ("vantory-run." + std::to_string(getpid()) + "." + std::to_string(++counter)))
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

// How many times piece stands in text, without overlaps.
inline int CountOf(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + piece.size())) ++n;
  return n;
}

// What a line keeps of a CR LF end: the CR (a test that checks the ends) or nothing.
enum class CrBeforeLf { Kept, Dropped };

// The lines of a text, without their LF ends; a last line without an end counts too.
inline std::vector<std::string> SplitLines(const std::string& text, CrBeforeLf cr) {
  std::vector<std::string> lines;
  std::string cur;
  for (char ch : text) {
    if (ch == '\n') {
      if (cr == CrBeforeLf::Dropped && !cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// The test server's settings (scripts/pg-test-server writes them as VANTORY_PG_* variables).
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

}  // namespace vantory_test
