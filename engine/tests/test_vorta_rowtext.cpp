// The text and SQL exporters write each row as GetDataRow gives it, and a cell as GetColData gives
// it, whichever way the row is asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/VortaASCII.h"
#include "sql/VortaSQL.h"
#include "locale.h"
#include "streams.h"
#include "text_export_fixtures.h"

using namespace textexport;

namespace {

// Exports the awkward fixture; before each row is written, asks the exporter for the row and for
// the texts of its cells (each cell once, as GetExportValue replaces the value), putting the raw
// values back for the write.
struct RowTexts {
  std::string Output;
  std::vector<std::string> Rows, Cells;  // by row; Cells holds the cell texts of a row run together
};

RowTexts ExportAskingForRows(TVorta& e, bool formatted) {
  auto ds = AwkwardTable();
  e.DataSet = ds.get();
  RowTexts r;
  e.OnBeforeExportRow = [&](TObject*, TVortaRow& row, bool&) {
    std::vector<std::string> raw;
    for (int i = 0; i < row.Count(); ++i) raw.push_back(row[i].Value);
    r.Rows.push_back(e.GetDataRow(formatted));
    std::string cells;
    for (int i = 0; i < row.Count(); ++i) {
      row[i].Value = raw[static_cast<std::size_t>(i)];
      cells += row[i].GetExportValue(formatted);
      row[i].Value = raw[static_cast<std::size_t>(i)];
    }
    r.Cells.push_back(cells);
  };
  TMemoryStream m;
  e.ExportToStream(m);
  r.Output = m.DataString();
  return r;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string r;
  for (const auto& s : v) r += s;
  return r;
}

TEST(RowText, TextFormatsWriteTheRowsGetDataRowGives) {
  ScopedFormatSettings locale(PlainSettings());
  for (TVortaASCIIType type : {etTXT, etCSV, etDIF, etSYLK}) {
    TVortaASCII e;
    e.SetExportType(type);
    e.AllowCaptions = false;
    e.Formats.SetNullString("NULL");
    const RowTexts r = ExportAskingForRows(e, true);
    ASSERT_EQ(r.Rows.size(), 7u) << type;
    // DIF and SYLK put their own lines around the rows; the rows come in between, one after another.
    const std::string rows = Joined(r.Rows);
    EXPECT_NE(r.Output.find(rows), std::string::npos) << type << "\n" << r.Output << "\n" << rows;
    for (std::size_t i = 0; i < r.Rows.size(); ++i) {
      std::string cells = r.Cells[i];
      if (type == etCSV) cells.pop_back();  // the separator after the last field
      if (type == etTXT || type == etCSV) cells += "\r\n";
      EXPECT_EQ(r.Rows[i], cells) << type << " row " << i;
    }
  }
}

TEST(RowText, SQLWritesTheStatementsGetDataRowGives) {
  ScopedFormatSettings locale(PlainSettings());
  TVortaSQL e;
  e.TableName = "vt_schema.awkward";
  e.CommitRecCount = 3;
  const RowTexts r = ExportAskingForRows(e, false);
  ASSERT_EQ(r.Rows.size(), 7u);
  std::string expected;
  for (std::size_t i = 0; i < r.Rows.size(); ++i) {
    expected += r.Rows[i] + "\r\n\r\n";
    if (i % 3 == 0) expected += "COMMIT WORK;\r\n\r\n";  // RowCounter counts from 0
    // The VALUES list holds the cells' texts, each of which ends with a comma (the last one dropped).
    std::string cells = r.Cells[i];
    cells.pop_back();
    EXPECT_EQ(r.Rows[i], "INSERT INTO vt_schema.awkward\r\n  (\"ID\",\"TXT\",\"NUM\",\"FLAG\",\"DAY\")\r\nVALUES(" + cells + ");");
  }
  EXPECT_EQ(r.Output, expected);
}

}  // namespace
