// Line and cell layout of the PDF table: a cell's text broken into lines of its column's width, and
// a line's place in its cell.
#pragma once
#include <string_view>
#include <vector>

#include "PdfDocument.h"
#include "Vorta.h"

// One line of a cell: a view of its text and its TextWidth in the document's current font.
struct TPDFLine {
  std::string_view Text;
  int Width = 0;
};

// Appends to lines the lines of text no wider than width in the document's current font, broken
// after the last blank that fits, else after the last "_", "-" or "/", else between characters; a
// character that fits no line is a line of its own (to be clipped). The lines are views of text.
void PDFBreakLines(TPDFDocument& doc, std::string_view text, int width, std::vector<TPDFLine>& lines);

// Where a line width wide begins in the cell from left to right, indent inside each side: at the
// left, centred or at the right; a left-aligned paragraph written from right to left at its start
// (the right).
int PDFLineX(TVortaColAlign align, bool rightToLeft, int left, int right, int indent, int width);
