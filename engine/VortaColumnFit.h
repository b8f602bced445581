// Fitting a table's columns to the width of a page, in whatever unit the format measures (points,
// twips, characters).
//
// How a format uses it:
//  1. Its width pass measures every column in the document's own unit and fonts, each width with the
//     cell's padding: the widest value on one line, the longest word of its values, the caption on one
//     line and the caption's longest word; for a number column also "###" and, where it can, the widest
//     value no wider than TColumnPage::NumberLimit() (see TColumnMeasure). A width the user set is
//     given as UserWidth.
//  2. It describes the page: the width between the margins upright and turned, whether it may turn
//     the page (TColumnPage).
//  3. FitTable gives the page's orientation, the bands of columns with their widths, and per column
//     whether its text wraps and whether some of its numbers show "###".
//  4. It writes each band with those widths: a value of a number column that is wider than its width
//     (less the padding) shows "###" and is counted in the format's warning; nothing else is cut.
// The format keeps only how it measures a text and how it writes a width.
//
// The rules: numbers never break; a number too wide for the page counts as "###" in its column's
// width, so that every band keeps the first column where the page leaves room for it (a number that
// fits the page only alone is shown, in a band of its own). A text column is not
// narrower than its longest word, nor a caption than its longest word, each up to a third of the
// width between the margins (a longer word may break). Where the columns fit, they have their
// natural widths; else the text columns give way first, then the numbers' captions wrap; where even
// the narrowest widths do not fit, the page turns where the format may, and then the columns go on
// in bands that each fit the page and repeat the first column.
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

// What a format measured of one column, in its own unit, each width with the cell's padding.
struct TColumnMeasure {
  int Natural = 0;      // the widest value on one line (0 when there is none)
  int LongestWord = 0;  // the widest word of its values (a text column)
  int Caption = 0;      // the caption on one line (0 without captions)
  int CaptionWord = 0;  // the caption's widest word
  bool Number = false;  // a number column: its values never break
  int Fill = 0;         // a number column: the width of "###"
  // A number column: its widest value that is no wider than TColumnPage::NumberLimit() (0 when
  // not measured: then a column whose numbers cannot fit is as wide as "###").
  int Within = 0;
  int UserWidth = -1;   // a width the user set, kept whatever the values; -1: none
  int Least = 0;        // the narrowest the format makes a text column (a narrower one stays so)
};

// The width between the margins, on the page upright and turned, in the format's unit.
struct TColumnPage {
  int Portrait = 0;
  int Landscape = 0;
  bool MayTurn = false;  // the format may turn the page where the columns need it
  // Text columns give way in proportion to their natural widths (else by equal shares of the room
  // left, those wanting less first).
  bool InProportion = false;
  // The widest a number column can be (half the widest page): what TColumnMeasure::Within is
  // measured against.
  int NumberLimit() const;
};

struct TTableFit {
  bool Landscape = false;           // the page is turned
  std::vector<TColumnBand> Bands;   // in order; every column in one of them, the first column in each
                                    // band where it leaves room for the next
  std::vector<int> Widths;          // by column: its width in the first band that holds it
  std::vector<char> Wraps;          // by column: its text or caption is narrower than on one line
  std::vector<char> Filled;         // by column: a number column some of whose values show "###"
};

TTableFit FitTable(const std::vector<TColumnMeasure>& columns, const TColumnPage& page);

// The lower-level pass the above is built on: the narrowest and natural widths are already decided.
// How the columns give way. The defaults: the flexible columns grow from their narrowest widths by
// equal shares of the room left (those wanting less first); bands are filled at the narrowest widths,
// repeat the first column where it leaves room, and each band's columns are fitted anew.
struct TColumnFitRules {
  // The flexible columns are narrowed in proportion to their natural widths, none below its
  // narrowest width.
  bool InProportion = false;
};

// The bands of columns, in order, each at most `available` wide (a single column wider than the page
// is made as wide as the page). Every column is in exactly one band, the first column besides in every
// band where it leaves room for the next. At least one band, empty when there are no columns.
std::vector<TColumnBand> FitColumns(const std::vector<TColumnFit>& columns, int available,
                                    const TColumnFitRules& rules = {});

// Whether the columns at their narrowest widths fit `available` side by side (one band).
bool FitsOneBand(const std::vector<TColumnFit>& columns, long long available);
