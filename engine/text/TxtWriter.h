// A text table: every field padded with blanks to its column's width (in characters, as the column is
// aligned) and followed by the spacing; a text wider than its column pushes the rest of the line.
#pragma once
#include <string>
#include <string_view>

#include "TextPieces.h"

class TStringList;
class TVortaColumns;
class TVortaWriter;
class TVortaRow;

class TTxtWriter {
public:
  TTxtWriter(const TVortaColumns& columns, int spacing) : columns_(columns), spacing_(spacing > 0 ? spacing : 0) {}

  // The opening lines: the title (underlined, then an empty line) when there is one, the header lines.
  static void Begin(TVortaWriter& w, const std::string& title, const TStringList& header);
  // Header or footer lines, as they are.
  static void Lines(TVortaWriter& w, const TStringList& lines);
  // The field of column colIndex.
  void Field(std::string_view text, int colIndex, TTextPieces& out) const;
  // The row's fields, then CR LF.
  void Row(const TVortaRow& row, TTextPieces& out) const;

private:
  const TVortaColumns& columns_;
  std::size_t spacing_;
};
