// Fitting a table's columns to the width of a page, in whatever unit the format measures (points,
// twips): each column has the width of what it prints; where they do not all fit, the columns whose
// text may wrap (flexible ones) share the room the others leave; where that is too little, the others
// give way too, down to their narrowest widths (a number column's caption wraps, its values do not);
// where even the narrowest widths do not fit, the columns continue in bands that each fit the page
// and repeat the first column. How the columns give way is the format's choice (TColumnFitRules).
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

// How the columns give way. The defaults: the flexible columns grow from their narrowest widths by
// equal shares of the room left (those wanting less first); bands are filled at the narrowest widths,
// repeat the first column where it leaves room, and each band's columns are fitted anew.
struct TColumnFitRules {
  // The flexible columns are narrowed in proportion to their natural widths, none below its
  // narrowest width.
  bool InProportion = false;
  // In bands every column keeps its natural width up to a part of the available width, and at
  // least BandMinimum: the first column all of it when it is the only one, half when it is not
  // flexible, else a quarter; any other column a quarter when flexible, else what the first column
  // leaves. Every band begins with the first column.
  bool CappedBands = false;
  int BandMinimum = 0;
};

// The bands of columns, in order, each at most `available` wide (a single column wider than the page
// is made as wide as the page). Every column is in exactly one band, the first column besides in every
// band where it leaves room for the next. At least one band, empty when there are no columns.
std::vector<TColumnBand> FitColumns(const std::vector<TColumnFit>& columns, int available,
                                    const TColumnFitRules& rules = {});

// Whether the columns at their narrowest widths fit `available` side by side (one band).
bool FitsOneBand(const std::vector<TColumnFit>& columns, long long available);
