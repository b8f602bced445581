// Small stand-ins for the three visual controls that an export can read its rows from: a list view,
// a data grid over a data set and a string grid. They hold what the export needs (columns, captions,
// widths in pixels, alignments, cells, the current row) and nothing of drawing.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dataset.h"

// Measures a text in a control's font, in pixels. An empty function: the control offers no canvas.
using TTextMeasure = std::function<int(std::string_view text)>;

// ------------------------------------------------------------------------------------------------
// List view

struct TListColumn {
  std::string Caption;
  int Width = 50;  // pixels
  TAlignment Alignment = taLeftJustify;
};

struct TListItem {
  std::string Caption;                // the text of column 0
  std::vector<std::string> SubItems;  // the texts of columns 1, 2, ...
};

class TListView {
public:
  std::vector<TListColumn> Columns;
  std::vector<TListItem> Items;
  int ItemIndex = -1;  // the selected item, -1 for none
  TTextMeasure Canvas;

  TListColumn& AddColumn(std::string caption, int width = 50, TAlignment alignment = taLeftJustify);
  TListItem& AddItem(std::string caption, std::vector<std::string> subItems = {});
  // The text of column k of item i: its caption for k = 0, else sub-item k - 1 (empty when the
  // item has fewer sub-items).
  std::string ItemText(int item, int column) const;

  void BeginUpdate() { ++updating_; }
  void EndUpdate() {
    if (updating_ > 0) --updating_;
  }
  bool Updating() const { return updating_ > 0; }

private:
  int updating_ = 0;
};

// The width in pixels of text in the list view's font: 0 for no list view or an empty text; 8 per
// character when the list view offers no canvas.
int ListViewTextWidth(const TListView* listView, std::string_view text);

// ------------------------------------------------------------------------------------------------
// Data grid

// What links a grid to its data set.
struct TDataSource {
  TDataSet* DataSet = nullptr;
};

struct TGridColumn {
  std::string FieldName;  // the field of the grid's data set it shows; empty for none
  std::string Title;      // the column's title caption
  bool Visible = true;
  int Width = 64;  // pixels
};

class TDBGrid {
public:
  TDataSource* DataSource = nullptr;
  std::vector<TGridColumn> Columns;
  TTextMeasure Canvas;  // the grid's font; empty: 8 pixels a letter

  TGridColumn& AddColumn(std::string fieldName, std::string title, int width = 64, bool visible = true);
  // The grid's data set: none without a data source.
  TDataSet* DataSet() const { return DataSource ? DataSource->DataSet : nullptr; }
  // The field of column i in the grid's data set, or nullptr.
  TField* ColumnField(int i) const;
};

// ------------------------------------------------------------------------------------------------
// String grid

class TStringGrid {
public:
  TStringGrid(int colCount = 5, int rowCount = 5);
  int ColCount() const { return colCount_; }
  int RowCount() const { return rowCount_; }
  // Keeps the cells that stay inside.
  void SetSize(int colCount, int rowCount);
  int FixedCols = 1;
  int FixedRows = 1;
  int Row = 1;  // the current row
  TTextMeasure Canvas;  // the grid's font; empty: 8 pixels a letter

  // Empty outside the grid.
  std::string Cell(int col, int row) const;
  // Nothing outside the grid.
  void SetCell(int col, int row, std::string text);
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  int DefaultColWidth = 64;

private:
  int colCount_, rowCount_;
  std::vector<std::string> cells_;  // row by row
  std::vector<int> colWidths_;      // -1: the default
};

// The width in pixels of the letter X in a control's font (8 without a canvas).
int LetterWidth(const TTextMeasure& canvas);
