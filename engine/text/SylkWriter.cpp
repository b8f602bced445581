/*
 * Writes the SYLK format. Begin writes the ID record, Row or Field write one C record per cell
 * into a TTextPieces, and End writes the E record. Every cell is a quoted string.
 */
#include "SylkWriter.h"

#include <charconv>

#include "Vorta.h"

namespace {

void AppendNumber(std::int64_t v, TTextPieces& out) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.Append(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

}  // namespace

void TSylkWriter::Field(std::string_view text, int colIndex, std::int64_t rowNo, TTextPieces& out) {
  out.Append("C;X");
  // colIndex counts from 0 and SYLK columns from 1, so column 0 becomes X1.
  AppendNumber(static_cast<std::int64_t>(colIndex) + 1, out);
  out.Append(";Y");
  AppendNumber(rowNo, out);
  out.Append(";K\"");
  String(text, out);
  out.Append("\"\r\n");
}

void TSylkWriter::Row(const TVortaRow& row, std::int64_t rowNo, TTextPieces& out) {
  for (int i = 0; i < row.Count(); ++i) Field(row[i].Text(), row[i].ColIndex, rowNo, out);
}

void TSylkWriter::Begin(TVortaWriter& w) { w.WriteLine("ID;PVASCIIEXPORT"); }

void TSylkWriter::End(TVortaWriter& w) { w.WriteLine("E"); }
