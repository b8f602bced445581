// The Symbolic Link format: every cell a record of its own, "C;X<column>;Y<row>;K" and the text in quotes.
#pragma once
#include <cstdint>
#include <string_view>

#include "TextPieces.h"

class TVortaRow;
class TVortaWriter;

class TSylkWriter {
public:
  // The opening record and the closing one.
  static void Begin(TVortaWriter& w);
  static void End(TVortaWriter& w);
  // The record of the cell in column colIndex (from 0) of row rowNo (from 1).
  static void Field(std::string_view text, int colIndex, std::int64_t rowNo, TTextPieces& out);
  // The records of the row's cells, in row rowNo.
  static void Row(const TVortaRow& row, std::int64_t rowNo, TTextPieces& out);
  // The text between the quotes: every ';' doubled, each line break ESC, blank, ':' (bytes 1B 20 3A).
  static void String(std::string_view text, TTextPieces& out) { AppendEscaped(text, ';', "\x1b :", out); }
};
