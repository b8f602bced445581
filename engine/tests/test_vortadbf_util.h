// Helpers of the DBF exporter tests: fixtures, golden files compared element by element, and the
// table read back with dbfread.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/VortaDBF.h"
#include "dataset.h"
#include "locale.h"
#include "text_export_util.h"

namespace dbftest {

using textexport::DataPath;
using textexport::ReadBytes;
using textexport::WriteBytes;

// ID (integer), NAME (string 30), PRICE (float), NOTE (memo): the table of the format's example.
inline std::unique_ptr<TMemDataSet> PriceList() {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger, 0, 11);
  ds->AddFieldDef("NAME", ftString, 30);
  ds->AddFieldDef("PRICE", ftFloat, 0, 10);
  ds->AddFieldDef("NOTE", ftMemo);
  ds->AppendRow({"1", "pen", "12.5", "blue ink"});
  ds->AppendRow({"2", "ink", "3", std::string(600, 'x')});
  ds->AppendRow({"3", "paper", "0.25", "A4, 80 g/m\xc2\xb2\r\nwhite"});
  ds->Open();
  return ds;
}

// A data set whose number texts follow the process's decimal separator at the moment a value is
// read, as the query data set's do.
class TLocaleNumbers : public TMemDataSet {
public:
  std::string FieldText(int index) override {
    std::string s = TMemDataSet::FieldText(index);
    const TFieldType t = Fields(index).DataType;
    if (t == ftFloat || t == ftBCD || t == ftCurrency)
      for (char& c : s)
        if (c == '.') c = FormatSettings().DecimalSeparator;
    return s;
  }
};

// The date bytes of a header written today (or yesterday, when the day changed during the test).
inline bool IsTodaysDate(const std::string& bytes) {
  if (bytes.size() < 4) return false;
  for (int back = 0; back <= 1; ++back) {
    std::time_t t = std::time(nullptr) - back * 86400;
    std::tm tm{};
    localtime_r(&t, &tm);
    if (static_cast<unsigned char>(bytes[1]) == ((tm.tm_year) & 0xFF) &&
        static_cast<unsigned char>(bytes[2]) == tm.tm_mon + 1 && static_cast<unsigned char>(bytes[3]) == tm.tm_mday)
      return true;
  }
  return false;
}

// Where the first difference of two tables lies: header, descriptor, header end, record, end mark.
inline std::string DbfPlace(const std::string& expected, std::size_t at) {
  if (at < 32) return "header byte " + std::to_string(at);
  const std::size_t headerLen = expected.size() >= 10 ? (static_cast<unsigned char>(expected[8]) |
                                                        (static_cast<unsigned char>(expected[9]) << 8))
                                                     : 0;
  const std::size_t recordLen = expected.size() >= 12 ? (static_cast<unsigned char>(expected[10]) |
                                                        (static_cast<unsigned char>(expected[11]) << 8))
                                                     : 1;
  if (at + 1 < headerLen) {
    const std::size_t d = (at - 32) / 32;
    std::string name;
    for (std::size_t i = 32 + d * 32; i < 32 + d * 32 + 11 && i < expected.size() && expected[i]; ++i)
      name += expected[i];
    return "descriptor " + std::to_string(d) + " (" + name + ") byte " + std::to_string((at - 32) % 32);
  }
  if (at + 1 == headerLen) return "header end mark";
  const std::size_t r = (at - headerLen) / recordLen;
  if (headerLen + (r + 1) * recordLen > expected.size() - 1 && at + 1 >= expected.size()) return "end mark";
  return "record " + std::to_string(r) + " byte " + std::to_string((at - headerLen) % recordLen);
}

// Compares a table (and its memo file, when memoName is given) with the golden files. The date of
// the header must be today's; it is not compared with the golden file's.
inline void ExpectDbfGolden(std::string actual, const std::string& goldenName, const std::string& actualMemo = "",
                            const std::string& goldenMemoName = "") {
  EXPECT_TRUE(IsTodaysDate(actual)) << "the header does not carry today's date";
  const std::string path = DataPath(goldenName);
  const bool write = std::getenv("VANTORY_WRITE_GOLDEN") != nullptr;
  if (write) {
    if (actual.size() >= 4) actual[1] = 124, actual[2] = 1, actual[3] = 1;  // 2024-01-01
    WriteBytes(path, actual);
    if (!goldenMemoName.empty()) WriteBytes(DataPath(goldenMemoName), actualMemo);
    return;
  }
  const std::string expected = ReadBytes(path);
  ASSERT_FALSE(expected.empty()) << "missing golden file " << path;
  if (actual.size() >= 4 && expected.size() >= 4) std::copy(expected.begin() + 1, expected.begin() + 4, actual.begin() + 1);
  if (actual != expected) {
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    ADD_FAILURE() << goldenName << ": first difference at byte " << i << ", " << DbfPlace(expected, i) << "; sizes "
                  << expected.size() << " / " << actual.size();
  }
  if (goldenMemoName.empty()) return;
  const std::string memo = ReadBytes(DataPath(goldenMemoName));
  if (actualMemo != memo) {
    std::size_t i = 0;
    while (i < actualMemo.size() && i < memo.size() && actualMemo[i] == memo[i]) ++i;
    ADD_FAILURE() << goldenMemoName << ": first difference in memo block " << i / 512 << " byte " << i % 512
                  << "; sizes " << memo.size() << " / " << actualMemo.size();
  }
}

// One value as dbfread gives it: its kind (none, str, int, float, date, bool) and text.
struct DbfValue {
  std::string Kind;
  std::string Text;
  bool operator==(const DbfValue&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const DbfValue& v) {
  return os << v.Kind << ":" << ::testing::PrintToString(v.Text);
}

struct DbfField {
  std::string Name;
  std::string Type;
  int Length = 0;
  int Decimals = 0;
};

struct DbfTable {
  int Version = 0, Year = 0, Month = 0, Day = 0, NumRecords = 0, HeaderLen = 0, RecordLen = 0;
  std::vector<DbfField> Fields;
  std::vector<std::vector<DbfValue>> Records;
  std::vector<std::string> Problems;
};

// Reads a table back with dbfread (tools/read_dbf.py) and fails the test on every inconsistency
// the reader's script finds (record count, end marks, sizes, memo file header).
inline DbfTable ReadDbf(const std::string& path) {
  DbfTable t;
  const std::string out = textexport::RunCommand("/usr/bin/python3 " +
                                                 textexport::ShellQuote(DataPath("../tools/read_dbf.py")) + " " +
                                                 textexport::ShellQuote(path) + " 2>&1");
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> p;
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      p.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (p[0] == "h" && p.size() == 8) {
      t.Version = std::stoi(p[1]), t.Year = std::stoi(p[2]), t.Month = std::stoi(p[3]), t.Day = std::stoi(p[4]);
      t.NumRecords = std::stoi(p[5]), t.HeaderLen = std::stoi(p[6]), t.RecordLen = std::stoi(p[7]);
    } else if (p[0] == "f" && p.size() == 5) {
      t.Fields.push_back({textexport::FromHex(p[1]), p[2], std::stoi(p[3]), std::stoi(p[4])});
    } else if (p[0] == "r") {
      t.Records.emplace_back();
    } else if (p[0] == "v" && p.size() == 3 && !t.Records.empty()) {
      t.Records.back().push_back({p[1], textexport::FromHex(p[2])});
    } else if (p[0] == "problem") {
      t.Problems.push_back(p.size() > 1 ? p[1] : line);
    } else {
      ADD_FAILURE() << "reader said: " << line;
    }
  }
  for (const auto& problem : t.Problems) ADD_FAILURE() << path << ": " << problem;
  return t;
}

}  // namespace dbftest
