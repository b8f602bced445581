/*
 * Keeps the results of a width pass in temporary spools and steers the pass over the exporter's
 * rows. TPreparedRows stores one record per row, with each column's source text, formatted text
 * and, optionally, measured width. The written rows reuse a formatted value only when their cell's
 * text matches the stored source. TShownRows stores every shown cell with its width and counts the
 * rows skipped before the pass, so reading back lines up with the source. TWidthPass runs Begin,
 * More and End around the measuring. It bookmarks the source when it may have to come back, and
 * afterwards either leaves reading to the kept rows or repositions the source, warning or throwing
 * when it cannot.
 */
#include "VortaPreparedRows.h"

#include <cmath>
#include <cstring>

#include "files.h"
#include "format.h"

#include "Vorta.h"
#include "spool.h"

TPreparedRows::TPreparedRows(int columns, const std::string& prefix, bool widths)
    : columns_(columns), stride_(widths ? 3 : 2) {
  try {
    // A record holds stride_ fields per column: with widths and 4 columns that is 12, column c
    // using fields 3c (source), 3c+1 (formatted) and 3c+2 (width).
    spool_ = std::make_unique<TRecordSpool>(prefix, "the formatted values", stride_ * columns);
  } catch (const ESpoolError&) {
    // no file: every value is formatted as it comes
  }
}

TPreparedRows::~TPreparedRows() = default;

void TPreparedRows::Add(std::string_view text, const std::string* formatted, int width) {
  if (!spool_) return;
  // Without width fields, a cell that was not formatted stores a null source as well. With widths,
  // a measured cell keeps its source so that Find can still match it and return the width.
  if (stride_ == 2) width = -1;
  const bool shown = formatted != nullptr;
  try {
    spool_->Add(text, !shown && width < 0);
    spool_->Add(shown ? std::string_view(*formatted) : std::string_view(), !shown);
    // The width goes in as its raw int bytes; Find copies them back only when the field has
    // exactly that size.
    if (stride_ > 2) spool_->Add(std::string_view(reinterpret_cast<const char*>(&width), sizeof width), width < 0);
  } catch (const ESpoolError&) {
    // Once the spool is gone, every later Add, NextRow and Find returns at once.
    spool_.reset();  // every value is formatted as it comes
  }
}

bool TPreparedRows::NextRow() {
  // read_ is the index of the next record to load, so rows come back in the order Add gave them.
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
  // Set first so that every false path leaves width at -1.
  width = -1;
  if (column < 0 || column >= columns_ || !spool_) return false;
  const int at = stride_ * column;
  std::string_view source, kept;
  // A cell whose fetched text differs from the stored source gets nothing from the spool and is
  // formatted as it comes.
  if (!spool_->Field(at, source) || source != text) return false;
  if (stride_ > 2 && spool_->Field(at + 2, kept) && kept.size() == sizeof width)
    std::memcpy(&width, kept.data(), sizeof width);
  // The result is whether the formatted field could be read, even after a width was found.
  return spool_->Field(at + 1, shown);
}

bool TPreparedRows::Take(TVortaCol& cell) const {
  std::string_view text, shown;
  if (!cell.FetchedValue(text) || !Find(cell.ColIndex, text, shown)) return false;
  cell.TakePrepared(shown);
  return true;
}

TShownRows::TShownRows(int columns, const std::string& prefix) : columns_(columns) {
  try {
    // Two fields per column: the shown text at 2c and the width at 2c+1.
    spool_ = std::make_unique<TRecordSpool>(prefix, "the rows' shown values", 2 * columns);
  } catch (const ESpoolError& e) {
    // The constructor does not throw: Failed() and Failure() report a spool that could not be
    // made.
    Fail(e);
  }
}

TShownRows::~TShownRows() = default;

void TShownRows::Fail(const ESpoolError& e) noexcept {
  failure_ = e.Message();
  spool_.reset();  // what it held is of no use now: its room is given back at once
}

void TShownRows::Add(std::string_view shown, int width) {
  // Counting comes before the spool check, so Room() keeps growing after a failure. It can then
  // report the full size the rows would need. With 3 columns, the row's bytes are turned into a
  // record size on every third Add.
  rowBytes_ += shown.size() + (width < 0 ? 0 : sizeof width);
  if (++added_ == columns_) {
    room_ += TRecordSpool::RecordBytes(2 * columns_, rowBytes_);
    rowBytes_ = 0;
    added_ = 0;
  }
  if (!spool_) return;
  try {
    spool_->Add(shown);
    spool_->Add(std::string_view(reinterpret_cast<const char*>(&width), sizeof width), width < 0);
  } catch (const ESpoolError& e) {
    Fail(e);
  }
}

void TShownRows::EndPass() {
  if (!spool_) return;
  try {
    spool_->Flush();
  } catch (const ESpoolError& e) {
    Fail(e);
  }
}

bool TShownRows::First() {
  at_ = 0;
  return Load();
}

bool TShownRows::Next() {
  ++at_;
  return Load();
}

bool TShownRows::Load() {
  // Rows the pass skipped have no record, so positions among them succeed without loading. With 2
  // skipped, at_ 2 loads record 0.
  if (at_ < skipped_) return true;
  if (!spool_ || at_ - skipped_ >= spool_->Count()) return false;
  spool_->Load(at_ - skipped_);
  return true;
}

std::string_view TShownRows::Shown(int column) const {
  std::string_view text;
  // The text stays empty for an out-of-range column or after a failure.
  if (spool_ && column >= 0 && column < columns_) spool_->Field(2 * column, text);
  return text;
}

int TShownRows::Width(int column) const {
  std::string_view kept;
  int width = -1;
  if (spool_ && column >= 0 && column < columns_ && spool_->Field(2 * column + 1, kept) &&
      kept.size() == sizeof width)
    std::memcpy(&width, kept.data(), sizeof width);
  return width;
}

namespace {
// A number of bytes as a person reads free room: "140 kB", "139.2 MB", "2.1 GB" (rounded up).
std::string FormatRoom(std::uint64_t bytes) {
  // Below a million bytes the result is whole kilobytes rounded up: 1500 bytes gives 2 kB.
  if (bytes < 1000000) return Format("%d kB", {static_cast<long long>((bytes + 999) / 1000)});
  const bool giga = bytes >= 1000000000;
  const double unit = giga ? 1e9 : 1e6;
  // Rounded up to one decimal: 139,150,000 bytes gives ceil(1391.5) / 10, which is 139.2 MB.
  return Format(giga ? "%.1f GB" : "%.1f MB", {std::ceil(static_cast<double>(bytes) / unit * 10) / 10});
}
}  // namespace

TWidthPass::TWidthPass(TVorta& exporter, TShownRows* kept, std::string document)
    : exporter_(exporter), kept_(kept), document_(std::move(document)) {}

TWidthPass::~TWidthPass() { Abandon(); }

void TWidthPass::Begin() {
  // Without kept rows the source goes back to where the pass began; with rows whose spool already
  // failed, a pass from the current row keeps that place too (from the first row it goes back there).
  if (!kept_ || (kept_->Failed() && !exporter_.GoToFirstRecord)) {
    mark_ = exporter_.GetBookmark();
    marked_ = true;
  }
  // The start and skip count mirror the export loop. Each skipped row is reported to kept_, so its
  // indices match the source.
  if (exporter_.GoToFirstRecord) exporter_.First();
  for (int k = 0; k < exporter_.SkipRecCount && !exporter_.EndOfFile(); ++k) {
    exporter_.Next();
    if (kept_) kept_->Skipped();
  }
  // Reset so that More's ExportRecCount limit counts only the rows of this pass.
  exporter_.RowCounter = 0;
}

bool TWidthPass::More() {
  TVorta& e = exporter_;
  return !e.Aborted && !e.EndOfFile() && (e.ExportRecCount == 0 || e.RowCounter < e.ExportRecCount);
}

bool TWidthPass::End() {
  if (kept_) kept_->EndPass();
  // The kept rows are complete: the caller reads them back, and no bookmark was taken.
  if (kept_ && !kept_->Failed()) return true;
  if (kept_) ReadAgain();
  else exporter_.GotoBookmark(mark_);
  if (marked_) {
    marked_ = false;
    // The bookmark is freed only after the source is back in place.
    exporter_.FreeBookmark(mark_);
  }
  return false;
}

void TWidthPass::ReadAgain() {
  // A statement read as it runs cannot give its rows twice, and a pass from the current row cannot
  // find its place again: without room for the rows the output cannot be made.
  std::string cannot = "the export began at the current row";
  // The source can be repositioned only from a bookmark or by going to its first record.
  if (marked_ || exporter_.GoToFirstRecord) {
    try {
      if (marked_) exporter_.GotoBookmark(mark_);
      else exporter_.First();
      cannot.clear();
    } catch (const Exception& e) {
      cannot = e.Message();
    }
  }
  // The message joins the spool's failure, the document, the room needed, the folder and the
  // reason the rows cannot be read again.
  if (!cannot.empty())
    throw ESpoolError(Format("%s; %s needs %s in the temporary folder %s for its rows, which cannot be read "
                             "again (%s)",
                             {kept_->Failure(), document_, FormatRoom(kept_->Room()), TemporaryDirectory(), cannot}));
  exporter_.AddWarning(Format("the temporary folder %s could not keep the rows' shown values (%s); the rows were "
                              "read again from the data source",
                              {TemporaryDirectory(), kept_->Failure()}));
}

void TWidthPass::Abandon() noexcept {
  if (!marked_) return;
  marked_ = false;
  // marked_ is cleared first, so the destructor after Run's catch does not free the bookmark a
  // second time.
  CleanUpAfterFailure([this] { exporter_.FreeBookmark(mark_); });
}
