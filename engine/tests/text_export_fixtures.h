// Fixtures of the text and SQL exporter tests.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dataset.h"
#include "locale.h"
#include "streams.h"

namespace textexport {

// The bytes an exporter writes for the data set.
template <class TExporter>
std::string Export(TExporter& e, TDataSet& ds) {
  e.DataSet = &ds;
  TMemoryStream m;
  e.ExportToStream(m);
  return m.DataString();
}

// ID (integer, display width 11) and NAME (string 20): (1234, pen), (7, ink).
inline std::unique_ptr<TMemDataSet> SampleTable() {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger, 0, 11);
  ds->AddFieldDef("NAME", ftString, 20);
  ds->AppendRow({"1234", "pen"});
  ds->AppendRow({"7", "ink"});
  ds->Open();
  return ds;
}

// ID (integer) and NAME (string 10): rows 1 to n, NAME "rowK".
inline std::unique_ptr<TMemDataSet> MakeRows(int n) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger);
  ds->AddFieldDef("NAME", ftString, 10);
  for (int i = 1; i <= n; ++i) ds->AppendRow({std::to_string(i), "row" + std::to_string(i)});
  ds->Open();
  return ds;
}

// Awkward values: quotes, separators, line breaks, NULL and empty text, surrounding blanks,
// non-ASCII text, the extreme 64-bit integers, NaN and infinities. Number texts use the decimal
// separator of decimalSeparator, as the data layer gives them under that locale.
//   ID bigint, TXT varchar(40), NUM float8, FLAG bool, DAY date
// A number text with decimalSeparator in place of '.'.
inline std::optional<std::string> NumberText(std::string s, char decimalSeparator) {
  for (char& c : s)
    if (c == '.') c = decimalSeparator;
  return s;
}

inline std::unique_ptr<TMemDataSet> AwkwardTable(char decimalSeparator = '.') {
  auto num = [&](std::string s) { return NumberText(std::move(s), decimalSeparator); };
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftLargeint, 0, 20);
  ds->AddFieldDef("TXT", ftString, 40, 12);
  ds->AddFieldDef("NUM", ftFloat, 0, 10);
  ds->AddFieldDef("FLAG", ftBoolean, 0, 5);
  ds->AddFieldDef("DAY", ftDate, 0, 10);
  const std::nullopt_t null = std::nullopt;
  ds->AppendRow({"1", "say \"hi\"", num("1234.5"), "True", "2024-02-29"});
  ds->AppendRow({"9223372036854775807", "a,b;c", "NaN", "False", null});
  ds->AppendRow({"-9223372036854775808", "line1\r\nline2\nline3", num("-0.001"), null, "1999-12-31"});
  ds->AppendRow({null, "", null, "True", "2000-01-01"});
  ds->AppendRow({"42", null, "Infinity", "False", "2024-01-02"});
  ds->AppendRow({"0", "caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac it's", num("1e+20"), "True", "2024-01-03"});
  ds->AppendRow({"-5", "  padded  ", num("0.5"), "False", "2024-12-31"});
  ds->Open();
  return ds;
}

// What a reader shows for the awkward fixture under the default formats with NULL shown as "NULL",
// by row and column: row 0 the captions, with txtCaption for TXT; multiline is how the text with line
// breaks reads back (by default the caption and the line breaks of the separated texts).
inline std::vector<std::vector<std::string>> AwkwardTexts(const std::string& txtCaption = "Text \"q\"; a,b",
                                                          const std::string& multiline = "line1\r\nline2\nline3") {
  return {
      {"ID", txtCaption, "NUM", "FLAG", "DAY"},
      {"1", "say \"hi\"", "1,234.50", "True", "2024-02-29"},
      {"9,223,372,036,854,775,807", "a,b;c", "NaN", "False", "NULL"},
      {"-9,223,372,036,854,775,808", multiline, "0.00", "NULL", "1999-12-31"},
      {"NULL", "", "NULL", "True", "2000-01-01"},
      {"42", "NULL", "Infinity", "False", "2024-01-02"},
      {"0", "caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac it's", "100,000,000,000,000,000,000.00", "True",
       "2024-01-03"},
      {"-5", "  padded  ", "0.50", "False", "2024-12-31"},
  };
}

// The locale every test starts from ("." decimal, "," thousands, ISO short date), and one with
// "," as decimal and "." as thousands separator.
inline TFormatSettings PlainSettings() { return TFormatSettings(); }
inline TFormatSettings GermanSeparators() {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = ".";
  return fs;
}

}  // namespace textexport
