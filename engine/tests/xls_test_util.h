// Helpers of the spreadsheet writer tests: byte strings, a reader of BIFF records, and the
// round trip through the Python readers (olefile, xlrd) by xls_check.py.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xls/XlsFormats.h"

namespace xlstest {

using Bytes = std::vector<std::uint8_t>;

// The font of the data cells.
inline TxlsFont DataFont() {
  TxlsFont f;
  f.Name = "arial";
  return f;
}

// s written n times.
inline std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// "01 0A ff" -> bytes; anything but hexadecimal digits separates.
inline Bytes Hex(const std::string& s) {
  Bytes out;
  int nibble = -1;
  for (char c : s) {
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) {
      nibble = -1;
      continue;
    }
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline std::string HexOf(const Bytes& b, std::size_t from = 0, std::size_t count = 32) {
  std::string s;
  char buf[4];
  for (std::size_t i = from; i < b.size() && i < from + count; ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", b[i]);
    s += buf;
  }
  return s;
}

// Equality with a message that says where the bytes first differ.
inline ::testing::AssertionResult SameBytes(const Bytes& got, const Bytes& want) {
  std::size_t n = std::min(got.size(), want.size());
  std::size_t i = 0;
  while (i < n && got[i] == want[i]) ++i;
  if (i == n && got.size() == want.size()) return ::testing::AssertionSuccess();
  std::size_t from = i >= 8 ? i - 8 : 0;
  return ::testing::AssertionFailure() << "bytes differ at offset " << i << " (sizes " << got.size() << " and "
                                       << want.size() << ")\n got:  " << HexOf(got, from) << "\n want: "
                                       << HexOf(want, from);
}

inline std::uint16_t W(const Bytes& b, std::size_t off) { return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8)); }
inline std::uint32_t L(const Bytes& b, std::size_t off) {
  return static_cast<std::uint32_t>(b[off] | (b[off + 1] << 8) | (b[off + 2] << 16)) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}

struct Record {
  std::uint16_t Number;
  Bytes Data;
};

// Splits a byte range into records.
inline std::vector<Record> Records(const Bytes& b, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  std::vector<Record> out;
  to = std::min(to, b.size());
  std::size_t pos = from;
  while (pos + 4 <= to) {
    std::uint16_t num = W(b, pos), len = W(b, pos + 2);
    if (pos + 4 + len > to) break;
    out.push_back({num, Bytes(b.begin() + static_cast<long>(pos + 4), b.begin() + static_cast<long>(pos + 4 + len))});
    pos += 4 + len;
  }
  return out;
}

inline std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

inline std::string TempPath(const std::string& name) { return ::testing::TempDir() + name; }

inline void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline std::string CheckerScript() {
#ifdef VANTORY_TEST_DATA
  return std::string(VANTORY_TEST_DATA) + "/../xls_check.py";
#else
  return "engine/tests/xls_check.py";
#endif
}

// Runs the readers over a file with expectations (JSON lines); the reader output on failure.
inline ::testing::AssertionResult ReadersAccept(const std::string& path, const std::vector<std::string>& expectations = {}) {
  std::string expPath = path + ".expect.jsonl";
  {
    std::ofstream f(expPath, std::ios::binary);
    for (const auto& e : expectations) f << e << "\n";
  }
  std::string outPath = path + ".check.txt";
  std::string cmd = "/usr/bin/python3 '" + CheckerScript() + "' '" + path + "' '" + expPath + "' > '" + outPath + "' 2>&1";
  int rc = std::system(cmd.c_str());
  std::ifstream in(outPath);
  std::stringstream ss;
  ss << in.rdbuf();
  if (rc == 0 && ss.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "readers refused " << path << " (status " << rc << "):\n" << ss.str();
}

// Removes a test file and the checker's files beside it, unless the test has failed (then they
// stay for a look).
inline void RemoveUnlessFailed(const std::string& path) {
  if (::testing::Test::HasFailure()) return;
  std::remove(path.c_str());
  std::remove((path + ".expect.jsonl").c_str());
  std::remove((path + ".check.txt").c_str());
}

}  // namespace xlstest
