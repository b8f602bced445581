#include "VortaPreparedRows.h"

#include <cstring>

#include "Vorta.h"
#include "spool.h"

TPreparedRows::TPreparedRows(int columns, const std::string& prefix, bool widths)
    : columns_(columns), stride_(widths ? 3 : 2), row_(static_cast<std::size_t>(columns)) {
  try {
    spool_ = std::make_unique<TRecordSpool>(prefix, "the formatted values", stride_ * columns);
  } catch (const ESpoolError&) {
    // no file: every value is formatted as it comes
  }
}

TPreparedRows::~TPreparedRows() = default;

void TPreparedRows::Add(std::string_view text, const std::string* formatted, int width) {
  if (!spool_) return;
  Cell& cell = row_[added_];
  cell.Has = formatted != nullptr;
  cell.Width = stride_ > 2 ? width : -1;
  if (cell.Has || cell.Width >= 0) cell.Text = text;
  if (cell.Has) cell.Shown = *formatted;
  if (++added_ == row_.size()) PutRow();
}

bool TPreparedRows::NextRow() {
  if (!spool_ || read_ >= spool_->Count()) return false;
  try {
    spool_->Load(read_++);
  } catch (const ESpoolError&) {
    spool_.reset();
    return false;
  }
  return true;
}

bool TPreparedRows::Find(int column, std::string_view text, std::string_view& shown) const {
  int width;
  return Find(column, text, shown, width);
}

bool TPreparedRows::Find(int column, std::string_view text, std::string_view& shown, int& width) const {
  width = -1;
  if (column < 0 || column >= columns_ || !spool_) return false;
  const int at = stride_ * column;
  std::string_view source, kept;
  if (!spool_->Field(at, source) || source != text) return false;
  if (stride_ > 2 && spool_->Field(at + 2, kept) && kept.size() == sizeof width)
    std::memcpy(&width, kept.data(), sizeof width);
  return spool_->Field(at + 1, shown);
}

bool TPreparedRows::Take(TVortaCol& cell) const {
  std::string_view text, shown;
  if (!cell.FetchedValue(text) || !Find(cell.ColIndex, text, shown)) return false;
  cell.TakePrepared(shown);
  return true;
}

void TPreparedRows::PutRow() {
  added_ = 0;
  try {
    spool_->Append([this](int i, std::string_view& value) {
      const Cell& cell = row_[static_cast<std::size_t>(i / stride_)];
      switch (i % stride_) {
        case 0:
          value = cell.Text;
          return cell.Has || cell.Width >= 0;
        case 1:
          value = cell.Shown;
          return cell.Has;
        default:
          value = std::string_view(reinterpret_cast<const char*>(&cell.Width), sizeof cell.Width);
          return cell.Width >= 0;
      }
    });
  } catch (const ESpoolError&) {
    spool_.reset();
  }
}
