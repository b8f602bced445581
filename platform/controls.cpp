/*
 * Implements the list view, data grid and string grid members: adding columns and items, reading a
 * cell's text, and measuring text through an optional canvas function. Positions outside a control
 * give empty text, a null field or width 0 rather than an error. The string grid keeps its cells
 * in one row-major vector of columns × rows, and its widths in a per-column vector where -1 stands
 * for DefaultColWidth. SetSize is the only place both vectors change size.
 */
#include "controls.h"

#include "text.h"

TListColumn& TListView::AddColumn(std::string caption, int width, TAlignment alignment) {
  Columns.push_back(TListColumn{std::move(caption), width, alignment});
  // The returned reference points into Columns and becomes invalid once a later push_back
  // reallocates the vector.
  return Columns.back();
}

TListItem& TListView::AddItem(std::string caption, std::vector<std::string> subItems) {
  Items.push_back(TListItem{std::move(caption), std::move(subItems)});
  return Items.back();
}

std::string TListView::ItemText(int item, int column) const {
  if (item < 0 || item >= static_cast<int>(Items.size()) || column < 0) return std::string();
  const TListItem& it = Items[static_cast<std::size_t>(item)];
  if (column == 0) return it.Caption;
  // Column 2 reads SubItems[1]; a column past the item's sub-items gives empty text.
  const auto k = static_cast<std::size_t>(column - 1);
  return k < it.SubItems.size() ? it.SubItems[k] : std::string();
}

int ListViewTextWidth(const TListView* listView, std::string_view text) {
  if (!listView || text.empty()) return 0;
  if (listView->Canvas) return listView->Canvas(text);
  // Without a canvas, each character counted by Utf8Length takes 8 pixels, so a 5-character text
  // gives 40.
  return 8 * static_cast<int>(Utf8Length(text));
}

TGridColumn& TDBGrid::AddColumn(std::string fieldName, std::string title, int width, bool visible) {
  Columns.push_back(TGridColumn{std::move(fieldName), std::move(title), visible, width});
  return Columns.back();
}

TField* TDBGrid::ColumnField(int i) const {
  TDataSet* ds = DataSet();
  if (!ds || i < 0 || i >= static_cast<int>(Columns.size())) return nullptr;
  const std::string& name = Columns[static_cast<std::size_t>(i)].FieldName;
  // An empty FieldName gives nullptr without a lookup; FindField matches names regardless of case.
  return name.empty() ? nullptr : ds->FindField(name);
}

// The counts start at 0 so that SetSize finds no old cells to carry over.
TStringGrid::TStringGrid(int colCount, int rowCount) : colCount_(0), rowCount_(0) { SetSize(colCount, rowCount); }

void TStringGrid::SetSize(int colCount, int rowCount) {
  colCount = colCount < 0 ? 0 : colCount;
  rowCount = rowCount < 0 ? 0 : rowCount;
  // Only cells inside both the old and new sizes move. For example, growing 2×2 to 3×2 moves old
  // cell (1,1) from index 1*2+1=3 to 1*3+1=4; new cells start empty.
  std::vector<std::string> cells(static_cast<std::size_t>(colCount) * static_cast<std::size_t>(rowCount));
  for (int r = 0; r < rowCount && r < rowCount_; ++r)
    for (int c = 0; c < colCount && c < colCount_; ++c)
      cells[static_cast<std::size_t>(r * colCount + c)] = std::move(cells_[static_cast<std::size_t>(r * colCount_ + c)]);
  cells_ = std::move(cells);
  // Widths of kept columns stay; added columns get -1, and dropped columns lose their widths.
  colWidths_.resize(static_cast<std::size_t>(colCount), -1);
  colCount_ = colCount;
  rowCount_ = rowCount;
}

std::string TStringGrid::Cell(int col, int row) const {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return std::string();
  return cells_[static_cast<std::size_t>(row * colCount_ + col)];
}

void TStringGrid::SetCell(int col, int row, std::string text) {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) return;
  cells_[static_cast<std::size_t>(row * colCount_ + col)] = std::move(text);
}

int TStringGrid::ColWidth(int col) const {
  if (col < 0 || col >= colCount_) return 0;
  const int w = colWidths_[static_cast<std::size_t>(col)];
  return w < 0 ? DefaultColWidth : w;
}

void TStringGrid::SetColWidth(int col, int width) {
  if (col >= 0 && col < colCount_) colWidths_[static_cast<std::size_t>(col)] = width;
}

int LetterWidth(const TTextMeasure& canvas) {
  // A canvas that measures 0 or less also falls back on 8.
  const int w = canvas ? canvas("X") : 8;
  return w > 0 ? w : 8;
}
