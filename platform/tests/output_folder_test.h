// A test of output files in a folder of its own (removed afterwards): the paths in it, the names it
// holds, files written the way the outputs write them, and their modes.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "streams.h"
#include "test_files.h"

class OutputFolderTest : public ::testing::Test {
protected:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The names in the folder (or in another one), sorted.
  std::vector<std::string> Names(const std::string& dir = "") const {
    if (dir.empty()) return folder_.Names();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static void Write(const std::string& path, const std::string& text) {
    TFileStream f(path, fmCreate);
    f.WriteString(text);
    f.Close();
  }
  static unsigned ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  vantory_test::TempDir folder_;
  const std::string dir_ = folder_.Path();
};
