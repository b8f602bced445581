// Sizing the columns of a paged format (PDF, LaTeX): the width a user set for a column, and the
// widths of the numbers a column shows.
#pragma once
#include <algorithm>
#include <vector>

#include "Vorta.h"
#include "text.h"

// The width in characters the user set for the column in widths ("NAME=width" entries; 0: none).
// The field's own display width, which the wizard hands over for every field it has not changed,
// is none.
inline int UserColumnWidth(const TStringList& widths, const TVortaColumns& columns, const TVortaColumn& c) {
  const int entry = widths.IndexOfName(c.Name);
  if (entry < 0) return 0;
  const int width = StrToIntDef(Trim(widths.ValueFromIndex(entry)), 0);
  const TDataSet* source = columns.DataSet();
  const bool own = source && c.Index >= 0 && c.Index < source->FieldCount() &&
                   source->Fields(c.Index).DisplayWidth == width;
  return width > 0 && !own ? width : 0;
}

// The widths of the numbers a column shows, gathered in the width pass, for sizing a column whose
// widest number may not fit the page: such a number shows "###", so the column is sized by the
// widest number that does fit and by "###".

class TShownWidths {
public:
  // Widths above limit are only counted as too wide; limit is kept within a few million.
  explicit TShownWidths(int limit = 0) : seen_(static_cast<std::size_t>(std::clamp(limit, 0, 1 << 22)) + 1, false) {}

  void Add(int width) {
    if (width < 0) return;
    widest_ = std::max(widest_, width);
    if (static_cast<std::size_t>(width) < seen_.size()) seen_[static_cast<std::size_t>(width)] = true;
  }
  // The widest of all (-1: none added).
  int Widest() const { return widest_; }
  // The widest added of at most `most` (-1: none; `most` beyond the limit counts as the limit).
  int WidestUpTo(int most) const {
    if (widest_ <= most) return widest_;
    for (long long w = std::min<long long>(most, static_cast<long long>(seen_.size()) - 1); w >= 0; --w)
      if (seen_[static_cast<std::size_t>(w)]) return static_cast<int>(w);
    return -1;
  }

private:
  std::vector<bool> seen_;
  int widest_ = -1;
};
