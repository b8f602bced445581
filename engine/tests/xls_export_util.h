// Helpers of the spreadsheet exporter tests: exports into memory and reads the workbook back.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xls/VortaXLS.h"
#include "dataset.h"
#include "locale.h"
#include "streams.h"
#include "xls_book_reader.h"

namespace xlsexport {

// The locale of the tests: "." decimals, ISO dates, "hh:nn" short time.
inline TFormatSettings Plain() { return TFormatSettings(); }

// Exports into a memory stream and reads the workbook back.
inline xlsbook::Book ExportBook(TVortaXLS& e) {
  TMemoryStream m;
  e.ExportToStream(m);
  return xlsbook::ReadBook(xlsbook::Bytes(m.Data().begin(), m.Data().end()));
}

// ID (integer) and NAME (string 10): rows 1..n, NAME "rowK".
inline std::unique_ptr<TMemDataSet> Numbered(int n) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger, 0, 11);
  ds->AddFieldDef("NAME", ftString, 10);
  for (int i = 1; i <= n; ++i) ds->AppendRow({std::to_string(i), "row" + std::to_string(i)});
  ds->Open();
  return ds;
}

// The texts of the cells of one row, "col:text" joined by "|" (numbers printed with %g).
inline std::string RowText(const xlsbook::Sheet& s, int row) {
  std::string out;
  for (const auto& [col, c] : s.Row(row)) {
    std::string v;
    char buf[64];
    switch (c.kind) {
      case xlsbook::Kind::Blank: v = "_"; break;
      case xlsbook::Kind::Number: std::snprintf(buf, sizeof buf, "%.15g", c.number); v = buf; break;
      case xlsbook::Kind::Bool: v = c.boolean ? "TRUE" : "FALSE"; break;
      case xlsbook::Kind::Text: v = c.text; break;
      case xlsbook::Kind::Formula: std::snprintf(buf, sizeof buf, "=%d(%d:%d)", c.function, c.firstRow, c.lastRow); v = buf; break;
    }
    out += (out.empty() ? "" : "|") + std::to_string(col) + ":" + v;
  }
  return out;
}

}  // namespace xlsexport
