#include "VortaPreparedRows.h"

#include "Vorta.h"
#include "spool.h"

TPreparedRows::TPreparedRows(int columns, const std::string& prefix)
    : columns_(columns), row_(static_cast<std::size_t>(columns)) {
  try {
    spool_ = std::make_unique<TRecordSpool>(prefix, "the formatted values", 2 * columns);
  } catch (const ESpoolError&) {
    // no file: every value is formatted as it comes
  }
}

TPreparedRows::~TPreparedRows() = default;

void TPreparedRows::Add(std::string_view text, const std::string* formatted) {
  if (!spool_) return;
  Cell& cell = row_[added_];
  cell.Has = formatted != nullptr;
  if (cell.Has) {
    cell.Text = text;
    cell.Shown = *formatted;
  }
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
  if (column < 0 || column >= columns_ || !spool_) return false;
  std::string_view source;
  if (!spool_->Field(2 * column, source) || source != text) return false;
  return spool_->Field(2 * column + 1, shown);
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
      const Cell& cell = row_[static_cast<std::size_t>(i / 2)];
      if (cell.Has) value = i % 2 == 0 ? std::string_view(cell.Text) : std::string_view(cell.Shown);
      return cell.Has;
    });
  } catch (const ESpoolError&) {
    spool_.reset();
  }
}
