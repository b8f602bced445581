// Helpers of the text exporter tests: temporary folders, golden files, and reading files back with
// readers written elsewhere (Python's csv module, LibreOffice, gnumeric).
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "test_files.h"

namespace textexport {

inline std::string DataPath(const std::string& name) { return std::string(VANTORY_TEST_DATA) + "/" + name; }

// A new empty folder under the system's temporary folder.
inline std::string NewTempDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("vantory-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Removes a folder of NewTempDir when the test has passed so far (kept for inspection otherwise).
inline void RemoveTempDirUnlessFailed(const std::string& dir) {
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

inline void WriteBytes(const std::string& path, const std::string& bytes);

// A test with a temporary folder of its own, removed when the test has passed.
class TempFolderTest : public ::testing::Test {
protected:
  explicit TempFolderTest(std::string tag) : tag_(std::move(tag)) {}
  void SetUp() override { dir_ = NewTempDir(tag_); }
  void TearDown() override { RemoveTempDirUnlessFailed(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes bytes into a file of the folder and returns its path.
  std::string Save(const std::string& name, const std::string& bytes) const {
    WriteBytes(Path(name), bytes);
    return Path(name);
  }
  std::string dir_;

private:
  std::string tag_;
};

inline std::string ReadBytes(const std::string& path) { return vantory_test::ReadFile(path); }

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// Compares actual with the golden file; on a difference names the first differing byte and its line.
// With VANTORY_WRITE_GOLDEN set in the environment the golden file is written instead.
inline void ExpectGolden(const std::string& actual, const std::string& goldenName) {
  const std::string path = DataPath(goldenName);
  if (std::getenv("VANTORY_WRITE_GOLDEN")) {
    WriteBytes(path, actual);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path;
  const std::string expected = ReadBytes(path);
  if (actual == expected) return;
  std::size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  std::size_t line = 1, lineStart = 0;
  for (std::size_t k = 0; k < i; ++k)
    if (expected[k] == '\n') ++line, lineStart = k + 1;
  auto lineOf = [&](const std::string& s) {
    std::size_t end = s.find('\n', lineStart);
    return lineStart <= s.size() ? s.substr(lineStart, end == std::string::npos ? std::string::npos : end - lineStart)
                                 : std::string();
  };
  ADD_FAILURE() << goldenName << ": first difference at byte " << i << " (line " << line << ")\n  expected: "
                << ::testing::PrintToString(lineOf(expected)) << "\n  actual:   "
                << ::testing::PrintToString(lineOf(actual)) << "\n  sizes " << expected.size() << " / "
                << actual.size();
}

using vantory_test::CountOf;

// Runs a shell command and returns its standard output; fails the test on a non-zero status.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  EXPECT_EQ(status, 0) << "command failed: " << command;
  return out;
}

using vantory_test::ShellQuote;

// Cells of one file as a reader shows them: (row, column) -> text; empty cells are absent.
using Cells = std::map<std::pair<int, int>, std::string>;

inline std::string FromHex(const std::string& hex) {
  std::string r;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) r.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return r;
}

// Runs the reader script of tools/ with args after its name and hands each line of its answer to
// read, with what is read so far of the file the line is under ("file <path>" lines start a file).
// A line that read does not take, or one before the first file, fails the test.
template <class TFileRead>
std::map<std::string, TFileRead> ReadPerFile(const std::string& script, const std::vector<std::string>& args,
                                             const std::function<bool(TFileRead&, const std::string&)>& read) {
  std::string cmd = "/usr/bin/python3 " + ShellQuote(DataPath("../tools/" + script));
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  const std::string out = RunCommand(cmd + " 2>&1");
  std::map<std::string, TFileRead> result;
  std::istringstream in(out);
  std::string line;
  TFileRead* current = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("file ", 0) == 0) current = &result[line.substr(5)];
    else if (!current || !read(*current, line)) ADD_FAILURE() << "reader said: " << line;
  }
  return result;
}

// args: the reader's arguments after the script name. Returns the cells of every file by its path.
inline std::map<std::string, Cells> ReadCells(const std::vector<std::string>& args) {
  return ReadPerFile<Cells>("read_cells.py", args, [](Cells& cells, const std::string& line) {
    std::istringstream fields(line);
    int r = 0, c = 0;
    std::string hex;
    if (!(fields >> r >> c >> hex)) return false;
    cells[{r, c}] = FromHex(hex);
    return true;
  });
}

}  // namespace textexport
