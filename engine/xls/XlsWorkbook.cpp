/*
 * Writes a BIFF8 workbook in two phases: sheet records go to a spool stream as the cells arrive,
 * then Finish builds the globals in memory and writes globals, shared strings and spool into a
 * compound file. WriteGlobals must come first, then each sheet between BeginSheet and EndSheet,
 * then Finish. While a sheet is open, CellCheck tracks the written extent and each row's largest
 * font, WriteNumber keeps per-column totals for formula results and WidenColumn grows column
 * widths. EndSheet turns these into ROW records and rewrites the COLINFO and DIMENSIONS
 * placeholders in place in the spool. BuildGlobals leaves the BOUNDSHEET offsets zero; Finish
 * fills them once the globals' size is known.
 */
#include "XlsWorkbook.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

#include "CompoundFile.h"
#include "XlsRecords.h"
#include "exceptions.h"
#include "format.h"
#include "streams.h"

const char* const XlsWriteAccessText = "Norvale Brisko 2.80";

namespace {

// A temporary file that is removed when closed; the sheets' records wait in it for Finish.
class TTempFileStream : public TStream {
public:
  TTempFileStream() {
    // tmpfile gives a file that is removed when closed or when the program ends normally.
    f_ = std::tmpfile();
    if (!f_) throw EFCreateError(Format("Cannot create a temporary file. %s", {std::strerror(errno)}));
    // Full buffering with a 1 MiB buffer for the many small record writes.
    std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
  }
  ~TTempFileStream() override { std::fclose(f_); }
  std::size_t Read(void* buffer, std::size_t count) override { return std::fread(buffer, 1, count, f_); }
  std::size_t Write(const void* buffer, std::size_t count) override { return std::fwrite(buffer, 1, count, f_); }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    // A position query (offset 0 from the current position) calls only ftello, not fseeko.
    if (!(origin == TSeekOrigin::soCurrent && offset == 0) && fseeko(f_, static_cast<off_t>(offset), whence) != 0)
      throw EStreamError(Format("Temporary file seek error: %s", {std::strerror(errno)}));
    return static_cast<std::int64_t>(ftello(f_));
  }
  std::int64_t Size() override {
    // The position is restored after measuring, so asking for the size does not move later writes.
    std::int64_t pos = Position();
    std::int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return end;
  }
  void SetSize(std::int64_t size) override {
    // Flushes first so buffered bytes reach the file before its size changes.
    std::fflush(f_);
    if (ftruncate(fileno(f_), static_cast<off_t>(size)) != 0)
      throw EWriteError(Format("Temporary file write error: %s", {std::strerror(errno)}));
  }

private:
  std::FILE* f_ = nullptr;
};

// The 16 built-in XF records: 0 to 14 style XFs, 15 the default cell XF.
const std::uint8_t kStyleXF0[20] = {0x00, 0x00, 0x00, 0x00, 0xF5, 0xFF, 0x20, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20};
const std::uint8_t kStyleXF1[20] = {0x01, 0x00, 0x00, 0x00, 0xF5, 0xFF, 0x20, 0x00, 0x00, 0xF4,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20};
const std::uint8_t kStyleXF3[20] = {0x02, 0x00, 0x00, 0x00, 0xF5, 0xFF, 0x20, 0x00, 0x00, 0xF4,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20};
const std::uint8_t kStyleXF5[20] = {0x00, 0x00, 0x00, 0x00, 0xF5, 0xFF, 0x20, 0x00, 0x00, 0xF4,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20};
const std::uint8_t kCellXF15[20] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x00, 0x00, 0x00,
                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x20};
// STYLE record bodies, written by BuildGlobals after every XF.
const std::uint8_t kStyles[6][4] = {{0x10, 0x80, 0x03, 0xFF}, {0x11, 0x80, 0x06, 0xFF},
                                    {0x12, 0x80, 0x04, 0xFF}, {0x13, 0x80, 0x07, 0xFF},
                                    {0x00, 0x80, 0x00, 0xFF}, {0x14, 0x80, 0x05, 0xFF}};

}  // namespace

// The font size the default row height (DEFAULTROWHEIGHT 255 twips) holds, and the row height a
// font size needs: 25.5 twips per point.
constexpr int kDefaultRowFontSize = 10;
// Example: 10 points gives (510 + 1) / 2 = 255, the default row height; 11 points gives 562 / 2 =
// 281, rounding 280.5 up.
int RowHeightTwips(int fontSize) { return (fontSize * 51 + 1) / 2; }

// The per-column vectors are sized once for every sheet column; BeginSheet resets them for each
// sheet.
TXlsWorkbookWriter::TXlsWorkbookWriter(TStream& output, const TFormatSettings& fs, std::unique_ptr<TStream> spool)
    : output_(output),
      spool_(std::move(spool)),
      registry_(fs),
      totals_(XlsMaxCols),
      colWidth_(XlsMaxCols),
      colGrown_(XlsMaxCols),
      colInfoPos_(XlsMaxCols) {}

TXlsWorkbookWriter::~TXlsWorkbookWriter() = default;

// Writes at the spool's current position: EndSheet moves that position back to overwrite earlier
// records, so a rewritten record must take exactly the bytes of the one it replaces.
void TXlsWorkbookWriter::Emit() { rec_.WriteTo(*spool_); }

void TXlsWorkbookWriter::WriteGlobals(const std::vector<std::string>& sheetTitles, const TxlsFont& dataFont) {
  if (globals_) throw Exception("The workbook globals are already written");
  // The spool is created here only when the constructor got none.
  if (!spool_) spool_ = std::make_unique<TTempFileStream>();
  dataFont_.Assign(dataFont);
  sheets_.clear();
  for (const auto& t : sheetTitles) sheets_.push_back(Sheet{XlsSheetTitle(t)});
  if (sheets_.empty()) sheets_.push_back(Sheet{"Sheet1"});
  globals_ = true;
}

// Requires, in this order: globals written, workbook not finished, a valid sheet number, no open
// sheet and a sheet not yet begun.
void TXlsWorkbookWriter::BeginSheet(int sheet, const TXlsSheetSetup& setup) {
  if (!globals_ || finished_) throw Exception("File not opened");
  if (sheet < 0 || sheet >= SheetCount()) throw Exception(Format("Sheet %d is not in the workbook", {sheet}));
  if (current_ >= 0) throw Exception("A sheet is still open");
  Sheet& s = sheets_[static_cast<std::size_t>(sheet)];
  if (s.Begun) throw Exception(Format("Sheet %d is already written", {sheet}));
  s.Begun = true;
  // The sheet starts at the spool's end; Finish adds the globals' size to this offset for its
  // BOUNDSHEET record.
  s.Offset = spool_->Seek(0, TSeekOrigin::soEnd);
  current_ = sheet;
  // Per-sheet state is reset so totals, widths and row fonts of the previous sheet do not carry
  // over.
  std::fill(totals_.begin(), totals_.end(), ColumnTotals{});
  std::fill(colWidth_.begin(), colWidth_.end(), 0);
  std::fill(colGrown_.begin(), colGrown_.end(), false);
  std::fill(colInfoPos_.begin(), colInfoPos_.end(), -1);
  rowFont_ = RowFont{};
  tallRows_.clear();

  using namespace xlsrec;
  BuildBOF(rec_, BOF_WORKSHEET);
  Emit();
  static const std::pair<std::uint16_t, std::uint16_t> kWords1[] = {
      {CALCMODE, 1}, {CALCCOUNT, 100}, {REFMODE, 1}, {ITERATION, 0}};
  for (const auto& w : kWords1) {
    BuildWordRecord(rec_, w.first, w.second);
    Emit();
  }
  static const std::uint8_t kDelta[8] = {0xFC, 0xA9, 0xF1, 0xD2, 0x4D, 0x62, 0x50, 0x3F};
  rec_.Start(DELTA).Bytes(kDelta, 8);
  Emit();
  static const std::pair<std::uint16_t, std::uint16_t> kWords2[] = {
      {SAVERECALC, 1}, {PRINTHEADERS, 0}, {PRINTGRIDLINES, 0}, {GRIDSET, 1}};
  for (const auto& w : kWords2) {
    BuildWordRecord(rec_, w.first, w.second);
    Emit();
  }
  rec_.Start(GUTS).Fill(0, 8);
  Emit();
  rec_.Start(DEFAULTROWHEIGHT).Word(0).Word(255);
  Emit();
  BuildWordRecord(rec_, WSBOOL, 0x04C1);
  Emit();
  BuildHeaderFooter(rec_, HEADER, setup.PageHeader);
  Emit();
  BuildHeaderFooter(rec_, FOOTER, setup.PageFooter);
  Emit();
  static const std::pair<std::uint16_t, std::uint16_t> kWords3[] = {{HCENTER, 0}, {VCENTER, 0}, {DEFCOLWIDTH, 8}};
  for (const auto& w : kWords3) {
    BuildWordRecord(rec_, w.first, w.second);
    Emit();
  }
  for (std::size_t i = 0; i < setup.ColumnWidths.size(); ++i) {
    int col = static_cast<int>(i) + setup.StartDataCol;
    // A width of 0 would hide the column: such a column keeps the default width.
    if (col < 0 || col >= XlsMaxCols || setup.ColumnWidths[i] <= 0) continue;
    // Capped at 255 like WidenColumn, so a later narrower WidenColumn leaves the width alone.
    colWidth_[static_cast<std::size_t>(col)] = std::min(setup.ColumnWidths[i], 255);
    // The position lets EndSheet overwrite this COLINFO record when the column grows.
    colInfoPos_[static_cast<std::size_t>(col)] = spool_->Position();
    BuildColInfo(rec_, col, setup.ColumnWidths[i]);
    Emit();
  }
  // DIMENSIONS is written as 0 rows and 0 columns here and rewritten by EndSheet with the real
  // extent.
  s.DimensionsPos = spool_->Position();
  BuildDimensions(rec_, 0, 0);
  Emit();
}

void TXlsWorkbookWriter::EndSheet(int rowCount, int colCount) {
  if (current_ < 0) throw Exception("File not opened");
  Sheet& s = sheets_[static_cast<std::size_t>(current_)];
  // Rows in a larger font: their heights, in row order, one record per row.
  EndRowHeight();
  // A row has several entries when its cells are written with other rows in between; they merge
  // into one ROW record. Example: (row 3, FirstCol 0, EndCol 3, 12 pt) and (row 3, 5, 7, 14 pt)
  // give (3, 0, 7, 14) at RowHeightTwips(14) = 357 twips.
  std::stable_sort(tallRows_.begin(), tallRows_.end(), [](const RowFont& a, const RowFont& b) { return a.Row < b.Row; });
  for (std::size_t i = 0; i < tallRows_.size();) {
    RowFont r = tallRows_[i];
    for (++i; i < tallRows_.size() && tallRows_[i].Row == r.Row; ++i) {
      r.FirstCol = std::min(r.FirstCol, tallRows_[i].FirstCol);
      r.EndCol = std::max(r.EndCol, tallRows_[i].EndCol);
      r.Size = std::max(r.Size, tallRows_[i].Size);
    }
    BuildRow(rec_, r.Row, r.FirstCol, r.EndCol, RowHeightTwips(r.Size));
    Emit();
  }
  // Columns that grew: a column without a COLINFO record gets one here, the others are rewritten
  // in place.
  for (int col = 0; col < XlsMaxCols; ++col) {
    const auto c = static_cast<std::size_t>(col);
    if (!colGrown_[c] || colInfoPos_[c] >= 0) continue;
    BuildColInfo(rec_, col, colWidth_[c]);
    Emit();
  }
  // The larger of the caller's count and the written cells, clamped to the sheet. Example:
  // rowCount 10 with cells up to row 14 gives 15 rows.
  int rows = std::clamp(std::max(rowCount, s.Rows), 0, XlsMaxRows);
  int cols = std::clamp(std::max(colCount, s.Cols), 0, XlsMaxCols);
  // The end is saved before the in-place rewrites move the position back, and restored so WINDOW2
  // follows the last record.
  std::int64_t end = spool_->Position();
  for (int col = 0; col < XlsMaxCols; ++col) {
    const auto c = static_cast<std::size_t>(col);
    if (!colGrown_[c] || colInfoPos_[c] < 0) continue;
    BuildColInfo(rec_, col, colWidth_[c]);
    spool_->SetPosition(colInfoPos_[c]);
    Emit();
  }
  BuildDimensions(rec_, static_cast<std::uint32_t>(rows), static_cast<std::uint16_t>(cols));
  spool_->SetPosition(s.DimensionsPos);
  Emit();
  spool_->SetPosition(end);
  // Only sheet 0 is selected and displayed.
  BuildWindow2(rec_, current_ == 0);
  Emit();
  BuildSelection(rec_);
  Emit();
  rec_.Start(xlsrec::EOF_);
  Emit();
  // Closes the sheet; cell writes, BeginSheet and Finish test current_.
  current_ = -1;
}

// Runs before each cell record: rejects cells outside the sheet, grows the extent to row + 1 and
// col + 1, and follows the current row's largest font. When the row changes, the finished row goes
// to tallRows_ if it is tall.
void TXlsWorkbookWriter::CellCheck(int row, int col, int xf) {
  if (current_ < 0) throw Exception("File not opened");
  if (row < 0 || row >= XlsMaxRows || col < 0 || col >= XlsMaxCols)
    throw Exception(Format("Cell R%d,C%d is outside the sheet (65536 rows, 256 columns)", {row, col}));
  Sheet& s = sheets_[static_cast<std::size_t>(current_)];
  s.Rows = std::max(s.Rows, row + 1);
  s.Cols = std::max(s.Cols, col + 1);
  if (row != rowFont_.Row) {
    EndRowHeight();
    // A new row starts one column wide with size 0; the lines below then take this cell's font
    // size.
    rowFont_ = RowFont{row, col, col + 1, 0};
  }
  rowFont_.FirstCol = std::min(rowFont_.FirstCol, col);
  rowFont_.EndCol = std::max(rowFont_.EndCol, col + 1);
  rowFont_.Size = std::max(rowFont_.Size, FontSize(xf));
}

void TXlsWorkbookWriter::EndRowHeight() {
  // Only a row whose largest font exceeds 10 points needs a ROW record; Row -1 means no row was
  // recorded.
  if (rowFont_.Row >= 0 && rowFont_.Size > kDefaultRowFontSize) tallRows_.push_back(rowFont_);
  rowFont_ = RowFont{};
}

// A negative xf, or one up to XlsDefaultXF, gets the data font size; a registered XF gets its own
// font's size when it has one. max(1, ...) keeps a cached size above 0, so 0 still means not
// looked up.
int TXlsWorkbookWriter::FontSize(int xf) {
  if (xf < 0) return dataFont_.Size;
  const auto i = static_cast<std::size_t>(xf);
  if (i >= xfFontSize_.size()) xfFontSize_.resize(i + 1, 0);
  if (xfFontSize_[i] == 0) {
    const TxlsXFormat* x = xf > XlsDefaultXF ? registry_.XFormat(xf) : nullptr;
    xfFontSize_[i] = std::max(1, x && x->Font ? x->Font->Size : dataFont_.Size);
  }
  return xfFontSize_[i];
}

void TXlsWorkbookWriter::WidenColumn(int col, int chars) {
  // Ignored with no open sheet or a column outside the sheet; widths are capped at 255 and only
  // grow.
  if (current_ < 0 || col < 0 || col >= XlsMaxCols) return;
  const auto c = static_cast<std::size_t>(col);
  chars = std::min(chars, 255);
  if (chars <= colWidth_[c]) return;
  colWidth_[c] = chars;
  colGrown_[c] = true;
}

int TXlsWorkbookWriter::ColumnWidth(int col) const {
  return col >= 0 && col < XlsMaxCols ? colWidth_[static_cast<std::size_t>(col)] : 0;
}

void TXlsWorkbookWriter::WriteBlank(int row, int col, int xf) {
  CellCheck(row, col, xf);
  BuildBlank(rec_, row, col, xf);
  Emit();
}

void TXlsWorkbookWriter::WriteNumber(int row, int col, int xf, double value) {
  CellCheck(row, col, xf);
  BuildNumber(rec_, row, col, xf, value);
  Emit();
  // Column totals feed WriteFormula's results; the first number sets Min and Max, so they do not
  // start from 0.
  ColumnTotals& t = totals_[static_cast<std::size_t>(col)];
  if (t.Count == 0) {
    t.Min = t.Max = value;
  } else {
    t.Min = std::min(t.Min, value);
    t.Max = std::max(t.Max, value);
  }
  t.Sum += value;
  ++t.Count;
}

void TXlsWorkbookWriter::WriteBoolErr(int row, int col, int xf, bool value) {
  CellCheck(row, col, xf);
  BuildBoolErr(rec_, row, col, xf, value);
  Emit();
}

std::uint32_t TXlsWorkbookWriter::AddSST(std::string_view text) { return strings_.Add(text); }

void TXlsWorkbookWriter::WriteLabelSST(int row, int col, int xf, std::uint32_t sstIndex) {
  CellCheck(row, col, xf);
  BuildLabelSST(rec_, row, col, xf, sstIndex);
  Emit();
}

void TXlsWorkbookWriter::WriteLabel(int row, int col, int xf, std::string_view text) {
  // An empty text writes no cell at all and does not grow the extent.
  if (text.empty()) return;
  if (current_ < 0) throw Exception("File not opened");
  if (TXlsSharedStrings::IsTooLong(text))
    throw EXlsStringTooLong(Format("Cell R%d,C%d: String length more than 32767 bytes", {row, col}));
  // CellCheck runs before Add, so a cell outside the sheet raises before its text enters the
  // table.
  CellCheck(row, col, xf);
  WriteLabelSST(row, col, xf, strings_.Add(text));
}

void TXlsWorkbookWriter::WriteFormula(int row, int col, int xf, TxlsAggregate aggregate, int firstRow, int lastRow) {
  std::uint16_t function;
  // The function number passed to BuildFormula; any other aggregate returns before CellCheck, so
  // nothing is recorded.
  switch (aggregate) {
    case aggSum: function = 4; break;
    case aggAvg: function = 5; break;
    case aggMin: function = 6; break;
    case aggMax: function = 7; break;
    default: return;
  }
  CellCheck(row, col, xf);
  const ColumnTotals& t = totals_[static_cast<std::size_t>(col)];
  // The stored result comes from the numbers written so far in this column of the current sheet.
  TXlsFormulaResult result = TXlsFormulaResult::Number(0);
  switch (aggregate) {
    case aggSum: result = TXlsFormulaResult::Number(t.Sum); break;
    case aggAvg:
      result = t.Count ? TXlsFormulaResult::Number(t.Sum / t.Count) : TXlsFormulaResult::Error(XlsErrDiv0);
      break;
    case aggMin: result = TXlsFormulaResult::Number(t.Count ? t.Min : 0); break;
    case aggMax: result = TXlsFormulaResult::Number(t.Count ? t.Max : 0); break;
    default: break;
  }
  // No data rows: the range is the row above the first data row (never the formula's own row);
  // with no row above at all, the sheet's last row.
  if (lastRow < firstRow) firstRow = lastRow;
  // Example: firstRow 1, lastRow 0 gives the range 0..0; firstRow 0, lastRow -1 gives -1, then
  // both become 65535.
  if (firstRow < 0) firstRow = lastRow = XlsMaxRows - 1;
  firstRow = std::min(firstRow, XlsMaxRows - 1);
  lastRow = std::min(lastRow, XlsMaxRows - 1);
  BuildFormula(rec_, row, col, xf, function, firstRow, lastRow, result);
  Emit();
}

void TXlsWorkbookWriter::BuildGlobals(std::vector<std::uint8_t>& g, std::vector<std::size_t>& boundSheetPos) const {
  using namespace xlsrec;
  TBiffRecord r;
  // Each record is built in r and appended to g at once, so r is reused for the next one.
  auto add = [&] { r.AppendTo(g); };
  auto word = [&](std::uint16_t number, std::uint16_t value) {
    BuildWordRecord(r, number, value);
    add();
  };
  BuildBOF(r, BOF_WORKBOOK);
  add();
  BuildWriteAccess(r, XlsWriteAccessText);
  add();
  word(CODEPAGE, 1252);
  word(DSF, 0);
  word(FNGROUPCOUNT, 14);
  word(WINDOWPROTECT, 0);
  word(PROTECT, 0);
  word(PASSWORD, 0);
  word(PROT4REV, 0);
  word(PROT4REVPASS, 0);
  r.Start(WINDOW1).Word(120).Word(120).Word(23820).Word(15720).Word(0x0038).Word(0).Word(0).Word(1).Word(600);
  add();
  word(BACKUP, 0);
  word(HIDEOBJ, 0);
  word(DATEMODE, 0);
  word(PRECISION, 1);
  word(REFRESHALL, 0);
  word(BOOKBOOL, 0);
  // Fonts: 0 the default font, 1 to 3 the data font, then the registered ones (5, 6, ...).
  BuildFont(r, TxlsFont());
  add();
  for (int i = 0; i < 3; ++i) {
    BuildFont(r, dataFont_);
    add();
  }
  registry_.AppendFontRecords(g);
  registry_.AppendFormatRecords(g);
  for (int i = 0; i < 16; ++i) {
    // Index 0 takes kStyleXF0, 1 to 2 kStyleXF1, 3 to 4 kStyleXF3, 5 to 14 kStyleXF5 and 15
    // kCellXF15; the registry's XFs follow these 16.
    const std::uint8_t* xf = i == 0 ? kStyleXF0 : i <= 2 ? kStyleXF1 : i <= 4 ? kStyleXF3 : i <= 14 ? kStyleXF5 : kCellXF15;
    r.Start(XF).Bytes(xf, 20);
    add();
  }
  registry_.AppendXFRecords(g);
  for (const auto& st : kStyles) {
    r.Start(STYLE).Bytes(st, 4);
    add();
  }
  boundSheetPos.clear();
  for (const auto& s : sheets_) {
    // The BOUNDSHEET's stream offset starts right after its 4-byte header; it is written as 0 here
    // and filled by Finish.
    boundSheetPos.push_back(g.size() + 4);
    BuildBoundSheet(r, 0, s.Title);
    add();
  }
  r.Start(COUNTRY).Word(1).Word(1);
  add();
  // The shared strings and the globals' EOF follow: Finish writes them straight to the file.
}

void TXlsWorkbookWriter::Finish() {
  // Set before the work, so a later call does nothing even when this one throws.
  if (finished_ || !globals_) return;
  finished_ = true;
  // An open sheet is closed with the extent of its written cells.
  if (current_ >= 0) EndSheet(0, 0);
  for (int i = 0; i < SheetCount(); ++i) {
    if (sheets_[static_cast<std::size_t>(i)].Begun) continue;
    finished_ = false;  // BeginSheet refuses a finished workbook
    // Each sheet never begun gets an empty sheet, so every BOUNDSHEET offset points to a BOF.
    BeginSheet(i, TXlsSheetSetup{});
    finished_ = true;
    EndSheet(0, 0);
  }
  rec_.Start(xlsrec::EOF_);
  // The seek puts this EOF after the last sheet's records.
  spool_->Seek(0, TSeekOrigin::soEnd);
  Emit();
  // Measured after that EOF; the copy below reads exactly this many bytes.
  const std::int64_t spoolSize = spool_->Position();

  // The globals: their records, the shared strings (not held as bytes: counted here, written
  // while the file is), the EOF record.
  std::vector<std::uint8_t> g;
  std::vector<std::size_t> boundSheetPos;
  BuildGlobals(g, boundSheetPos);
  std::vector<std::uint8_t> eof;
  TBiffRecord r;
  r.Start(xlsrec::EOF_);
  r.AppendTo(eof);
  // The shared strings are counted through Write(nullptr) without building their bytes; nothing is
  // added before they are written below, so the count matches.
  const auto globals = static_cast<std::int64_t>(g.size() + strings_.Write(nullptr) + eof.size());
  const std::int64_t total = globals + spoolSize;
  CompoundLayout(total);  // refuses a workbook beyond the format's limit before anything is written
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    // A sheet's stream offset is the globals' size plus its spool offset, e.g. 6000 bytes of
    // globals and a spool offset of 4000 give 10000, stored in little-endian order.
    auto off = static_cast<std::uint32_t>(globals + sheets_[i].Offset);
    for (int b = 0; b < 4; ++b) g[boundSheetPos[i] + b] = static_cast<std::uint8_t>((off >> (8 * b)) & 0xFF);
  }
  // Written in the order the offsets assume (globals, shared strings, EOF, spool), and total must
  // equal the bytes written.
  WriteCompoundFile(output_, "Workbook", total, [&](TStream& out) {
    out.WriteBuffer(g.data(), g.size());
    const TXlsSharedStrings::TSink sink = [&out](const std::uint8_t* data, std::size_t n) { out.WriteBuffer(data, n); };
    strings_.Write(&sink);
    out.WriteBuffer(eof.data(), eof.size());
    spool_->SetPosition(0);
    // The spool is copied from its start in chunks of 1 MiB.
    std::vector<std::uint8_t> buf(1 << 20);
    std::int64_t left = spoolSize;
    while (left > 0) {
      std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size())));
      spool_->ReadBuffer(buf.data(), n);
      out.WriteBuffer(buf.data(), n);
      left -= static_cast<std::int64_t>(n);
    }
  });
}
