#include "DifWriter.h"

#include <string>

#include "Vorta.h"
#include "VortaCommon.h"

void TDifWriter::Field(std::string_view text, int colIndex, bool number, TTextPieces& out) {
  if (colIndex == 0) out.Append("-1,0\r\nBOT\r\n");
  if (number) {
    const std::string plain = PlainNumberText(text);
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
  return type >= ectInteger && type <= ectCurrency && !columns.IsNull(colIndex);
}

void TDifWriter::Row(const TVortaRow& row, const TVortaColumns& columns, TTextPieces& out) {
  for (int i = 0; i < row.Count(); ++i) {
    const TVortaCol& cell = row[i];
    Field(cell.Text(), cell.ColIndex, HoldsNumber(columns, cell.ColIndex), out);
  }
}
