// The Data Interchange Format: every cell a tuple of two lines, a row opened by "-1,0" and "BOT".
// Numbers go into numeric tuples in plain form; everything else (text, dates, Booleans, NULL, NaN) is
// a string tuple, which every reader takes as written.
#pragma once
#include <string>
#include <string_view>

#include "TextPieces.h"

class TVortaColumns;
class TVortaWriter;
class TVortaRow;

class TDifWriter {
public:
  // The header up to the count of tuples: the table's title and its number of columns.
  static void Begin(TVortaWriter& w, const std::string& title, int columns);
  // The count of tuples, which ends the header; the data follow.
  static void TupleCount(TVortaWriter& w, int count);
  // The end of the data.
  static void End(TVortaWriter& w);
  // The tuple of a cell of column colIndex (the first opens the row); number: the cell holds a
  // number (a number column, not NULL), written as a numeric tuple when it reads as one.
  static void Field(std::string_view text, int colIndex, bool number, TTextPieces& out);
  // The row's tuples; columns tell which cells hold numbers.
  static void Row(const TVortaRow& row, const TVortaColumns& columns, TTextPieces& out);
  // Whether the cell of column colIndex holds a number: a number column's value that is not NULL.
  static bool HoldsNumber(const TVortaColumns& columns, int colIndex);
  // The text between the quotes of a string tuple: every '"' doubled, each line break one blank.
  static void String(std::string_view text, TTextPieces& out) { AppendEscaped(text, '"', " ", out); }
};
