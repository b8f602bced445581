// Helpers of the PDF tests: objects of a file, golden files compared object by object, the
// readers qpdf and pdftotext, and the text operators of content streams.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "text_export_util.h"

namespace pdftest {

using textexport::CountOf;
using textexport::DataPath;
using textexport::ReadBytes;
using textexport::ShellQuote;
using textexport::WriteBytes;

// The file cut into pieces: the part before the first object, one piece per "N 0 obj" up to and
// including its "endobj\r", and the rest (cross-reference table and trailer) as the last piece.
inline std::vector<std::string> SplitObjects(const std::string& pdf) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  for (std::size_t k = pdf.find(" 0 obj\r"); k != std::string::npos; k = pdf.find(" 0 obj\r", k + 1)) {
    std::size_t start = k;
    while (start > 0 && pdf[start - 1] >= '0' && pdf[start - 1] <= '9') --start;
    if (start == k || start < pos || (start > 0 && pdf[start - 1] != '\r')) continue;
    if (start > pos) parts.push_back(pdf.substr(pos, start - pos));
    const std::size_t end = pdf.find("endobj\r", k);
    if (end == std::string::npos) break;
    parts.push_back(pdf.substr(start, end + 7 - start));
    pos = end + 7;
    k = pos - 1;
  }
  parts.push_back(pdf.substr(pos));
  return parts;
}

// Shows CR as "\r" so that a failing piece reads as one line.
inline std::string Visible(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\r') r += "\\r";
    else r += c;
  }
  return r;
}

// Compares a file with its golden file object by object and names the first object that differs.
// With VANTORY_WRITE_GOLDEN set in the environment the golden file is written instead.
inline void ExpectGoldenPdf(const std::string& actual, const std::string& goldenName) {
  const std::string path = DataPath(goldenName);
  if (std::getenv("VANTORY_WRITE_GOLDEN")) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteBytes(path, actual);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path;
  const std::string expected = ReadBytes(path);
  if (actual == expected) return;
  const auto a = SplitObjects(actual), e = SplitObjects(expected);
  for (std::size_t i = 0; i < a.size() && i < e.size(); ++i)
    if (a[i] != e[i]) {
      ADD_FAILURE() << goldenName << ": piece " << i << " differs\n  expected: " << Visible(e[i])
                    << "\n  actual:   " << Visible(a[i]);
      return;
    }
  ADD_FAILURE() << goldenName << ": " << e.size() << " pieces expected, " << a.size() << " written";
}

// Runs a command and returns its standard output and error with the exit status.
inline std::string Run(const std::string& command, int& status) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// qpdf --check must find the file free of errors and warnings.
inline void ExpectQpdfClean(const std::string& path) {
  int status = 0;
  const std::string out = Run("/usr/bin/qpdf --check " + ShellQuote(path), status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors found"), std::string::npos) << out;
  EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
}

inline int QpdfPageCount(const std::string& path) {
  int status = 0;
  const std::string out = Run("/usr/bin/qpdf --show-npages " + ShellQuote(path), status);
  EXPECT_EQ(status, 0) << out;
  return std::atoi(out.c_str());
}

// The text of the file as pdftotext reads it (UTF-8; pages separated by form feeds).
inline std::string PdfToText(const std::string& path, bool layout = true) {
  int status = 0;
  const std::string out =
      Run(std::string("/usr/bin/pdftotext -enc UTF-8 ") + (layout ? "-layout " : "") + ShellQuote(path) + " -", status);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// The text objects of a file in order: font name, size, x, y and the string as written.
struct TextOp {
  std::string Font;
  int Size = 0, X = 0, Y = 0;
  std::string Text;
};

inline std::vector<TextOp> TextOps(const std::string& pdf) {
  std::vector<TextOp> ops;
  const std::string head = "BT\r/";
  for (std::size_t p = pdf.find(head); p != std::string::npos; p = pdf.find(head, p + 1)) {
    TextOp op;
    std::size_t q = p + head.size();
    std::size_t sp = pdf.find(' ', q);
    op.Font = pdf.substr(q, sp - q);
    std::istringstream nums(pdf.substr(sp, pdf.find(" Td (", sp) - sp));
    std::string tf;
    nums >> op.Size >> tf >> op.X >> op.Y;
    const std::size_t open = pdf.find(" Td (", sp) + 5;
    const std::size_t close = pdf.find(") Tj\rET\r", open);
    op.Text = pdf.substr(open, close - open);
    ops.push_back(op);
  }
  return ops;
}

}  // namespace pdftest
