// Fitting a table's columns to the width of a page, in whatever unit the format measures (points,
// twips): each column has the width of what it prints; where they do not all fit, the columns whose
// text may wrap (flexible ones) share the room the others leave; where that is too little, the others
// give way too, down to their narrowest widths (a number column's caption wraps, its values do not);
// where even the narrowest widths do not fit, the columns continue in bands that each fit the page
// and repeat the first column.
#pragma once
#include <vector>

struct TColumnFit {
  int Natural = 0;        // the width that holds the column's widest text on one line
  int Minimum = 0;        // the narrowest the column is made before columns move on to another band
  bool Flexible = false;  // its text wraps onto more lines: it gives way before the others
};

struct TFittedColumn {
  int Column = 0;  // the column's position in the input
  int Width = 0;
};
using TColumnBand = std::vector<TFittedColumn>;

// The bands of columns, in order, each at most `available` wide (a single column wider than the page
// is made as wide as the page). Every column is in exactly one band, the first column besides in every
// band where it leaves room for the next. At least one band, empty when there are no columns.
std::vector<TColumnBand> FitColumns(const std::vector<TColumnFit>& columns, int available);
