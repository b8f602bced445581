/*
 * Writes a table in the Data Interchange Format. Begin writes the header up to TUPLES, and
 * TupleCount writes the row count and the DATA opener, so the count must be known before any row
 * is written. Row or Field then writes each cell's tuple into a TTextPieces, and End writes the
 * closing record. HoldsNumber picks, per cell, between a numeric tuple and a quoted string tuple.
 */
#include "DifWriter.h"

#include <string>

#include "Vorta.h"
#include "VortaCommon.h"

void TDifWriter::Field(std::string_view text, int colIndex, bool number, TTextPieces& out) {
  // Column 0 starts a row, so the row marker goes before its first tuple; a row without a column 0
  // cell gets no marker.
  if (colIndex == 0) out.Append("-1,0\r\nBOT\r\n");
  if (number) {
    const std::string plain = PlainNumberText(text);
    // A number column whose text, after PlainNumberText, does not read as a plain number falls
    // through to a string tuple.
    if (IsPlainNumber(plain)) {
      out.Append("0,");
      out.Append(plain);
      out.Append("\r\nV\r\n");
      return;
    }
  }
  out.Append("1,0\r\n\"");
  String(text, out);
  out.Append("\"\r\n");
}

bool TDifWriter::HoldsNumber(const TVortaColumns& columns, int colIndex) {
  const TVortaColType type = columns.Items(colIndex).ColType;
  // Relies on the enum order: every type from ectInteger through ectCurrency counts as numeric. A
  // NULL value goes out as a string.
  return type >= ectInteger && type <= ectCurrency && !columns.IsNull(colIndex);
}

void TDifWriter::Row(const TVortaRow& row, const TVortaColumns& columns, TTextPieces& out) {
  for (int i = 0; i < row.Count(); ++i) {
    const TVortaCol& cell = row[i];
    Field(cell.Text(), cell.ColIndex, HoldsNumber(columns, cell.ColIndex), out);
  }
}

void TDifWriter::Begin(TVortaWriter& w, const std::string& title, int columns) {
  w.WriteLine("TABLE");
  w.WriteLine("0,1");
  TTextPieces quoted;
  quoted.Append('"');
  String(title, quoted);
  quoted.Append('"');
  w.WriteLine(quoted.Take());
  w.WriteLine("VECTORS");
  w.WriteLine("0," + std::to_string(columns));
  w.WriteLine("\"\"");
  w.WriteLine("TUPLES");
}

void TDifWriter::TupleCount(TVortaWriter& w, int count) {
  w.WriteLine("0," + std::to_string(count));
  w.WriteLine("\"\"");
  w.WriteLine("DATA");
  w.WriteLine("0,0");
  w.WriteLine("\"\"");
}

void TDifWriter::End(TVortaWriter& w) {
  w.WriteLine("-1,0");
  w.WriteLine("EOD");
}
