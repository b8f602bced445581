// A text table: every field padded with blanks to its column's width (in characters, as the column is
// aligned) and followed by the spacing; a text wider than its column pushes the rest of the line.
#pragma once
#include <string_view>

#include "TextPieces.h"

class TVortaColumns;
class TVortaRow;

class TTxtWriter {
public:
  TTxtWriter(const TVortaColumns& columns, int spacing) : columns_(columns), spacing_(spacing > 0 ? spacing : 0) {}

  // The field of column colIndex.
  void Field(std::string_view text, int colIndex, TTextPieces& out) const;
  // The row's fields, then CR LF.
  void Row(const TVortaRow& row, TTextPieces& out) const;

private:
  const TVortaColumns& columns_;
  std::size_t spacing_;
};
