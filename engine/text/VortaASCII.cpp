#include "VortaASCII.h"

#include <algorithm>
#include <charconv>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "VortaCommon.h"
#include "files.h"
#include "spool.h"
#include "format.h"
#include "text.h"

namespace {

const char* const kCRLF = "\r\n";

bool IsNumberType(TVortaColType t) { return t >= ectInteger && t <= ectCurrency; }

// Appends text with every line break (CR LF, CR or LF, each counting once) replaced by breakText
// and every `doubled` character written twice (breakText holds no such character).
void AppendEscaped(std::string_view text, char doubled, std::string_view breakText, std::string& out) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n' && c != doubled) continue;
    out.append(text.data() + start, i - start);
    if (c == doubled) {
      out.append(2, c);
    } else {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.append(breakText);
    }
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

void AppendDIFString(std::string_view text, std::string& out) { AppendEscaped(text, '"', " ", out); }
void AppendSYLKString(std::string_view text, std::string& out) { AppendEscaped(text, ';', "\x1b :", out); }

void AppendNumber(std::int64_t v, std::string& out) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// The most a padded field takes: the column's width (when the text is narrower), the text's bytes
// and the spacing.
std::size_t PaddedRoom(std::string_view text, int width, int spacing) {
  return static_cast<std::size_t>(width > 0 ? width : 0) + text.size() + static_cast<std::size_t>(spacing > 0 ? spacing : 0);
}

// text padded with blanks to width characters (code points) as the alignment places it, then
// `spacing` blanks, over the blanks at p (which has PaddedRoom of them); returns the end.
char* WritePadded(std::string_view text, TVortaColAlign align, int width, int spacing, char* p) {
  const int total = width - static_cast<int>(Utf8Length(text));
  const std::size_t pad = total > 0 ? static_cast<std::size_t>(total) : 0;
  std::size_t left = 0;
  if (align == ecaCenter) left = pad / 2;
  else if (align == ecaRight) left = pad;
  if (!text.empty()) std::memcpy(p + left, text.data(), text.size());
  return p + pad + text.size() + static_cast<std::size_t>(spacing > 0 ? spacing : 0);
}

// The same appended to out; the blanks are written in one go and the text over them.
void AppendPadded(std::string_view text, TVortaColAlign align, int width, int spacing, std::string& out) {
  const std::size_t start = out.size();
  out.append(PaddedRoom(text, width, spacing), ' ');
  char* const end = WritePadded(text, align, width, spacing, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

// The formatted values of a TXT export's number, date and time columns, taken while the width pass
// reads the rows (the export thread mostly waits for the server then) and kept in a spool in the
// order they came: per row one record, per column the source text and its formatted text, or two
// nulls where there is none. The written rows take a value only where their cell's text is the same
// as the one it was formatted from; any other cell, and every cell once the file fails, is formatted
// as it comes.
class TVortaASCII::TPreparedRows {
public:
  explicit TPreparedRows(int columns) : columns_(columns), row_(static_cast<std::size_t>(columns)) {
    try {
      spool_ = std::make_unique<TRecordSpool>("vantory-txt", "the formatted values", 2 * columns);
    } catch (const ESpoolError&) {
      // no file: every value is formatted as it comes
    }
  }
  TPreparedRows(const TPreparedRows&) = delete;
  TPreparedRows& operator=(const TPreparedRows&) = delete;

  // The width pass's cell of column `column` (each row's cells come in column order).
  void Add(const TVortaColumn& col, std::string_view text, bool notNull) {
    if (!spool_) return;
    Cell& cell = row_[added_];
    cell.Has = notNull && col.ColType >= ectInteger && col.ColType <= ectDateTime;
    if (cell.Has) {
      cell.Shown.clear();
      try {
        AppendFormattedValue(text, col.Format, col.ColType, cell.Shown);
        cell.Text.assign(text);
      } catch (...) {
        cell.Has = false;  // a value no format reads fails where its row is written
      }
    }
    if (++added_ == row_.size()) PutRow();
  }

  // Moves to the next row; false when there is none (or the file failed).
  bool NextRow() {
    if (!spool_ || read_ >= spool_->Count()) return false;
    try {
      spool_->Load(read_++);
    } catch (const ESpoolError&) {
      spool_.reset();
      return false;
    }
    return true;
  }

  // The formatted value of column `column` of the current row when it was formatted from text.
  bool Find(int column, std::string_view text, std::string_view& shown) const {
    if (column < 0 || column >= columns_ || !spool_) return false;
    std::string_view source;
    if (!spool_->Field(2 * column, source) || source != text) return false;
    return spool_->Field(2 * column + 1, shown);
  }

private:
  struct Cell {
    bool Has = false;
    std::string Text, Shown;
  };

  // Appends the row the width pass has given; when the file fails every value is formatted as it
  // comes.
  void PutRow() {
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

  int columns_;
  std::unique_ptr<TRecordSpool> spool_;
  std::vector<Cell> row_;        // the row the width pass is giving
  std::size_t added_ = 0;        // its cells given so far
  std::int64_t read_ = 0;        // the next row to read back
};

// Readers differ on escapes inside DIF and SYLK strings. LibreOffice reads a doubled quote in a
// DIF string as one quote; neither reader knows a line-break escape in DIF, and a raw line break
// lets the rest of the value be read as records, so it becomes a blank. In SYLK both readers take
// quotes literally and ";;" as ";"; ESC " :" is LibreOffice's line break (gnumeric shows " :").
std::string DIFString(std::string_view text) {
  std::string r;
  AppendDIFString(text, r);
  return r;
}

std::string SYLKString(std::string_view text) {
  std::string r;
  AppendSYLKString(text, r);
  return r;
}

const TClassInfo& TVortaASCII::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo ci("TVortaASCII", &TVortaFormatText::StaticClassInfo());
    Publish(ci, {"ColumnsWidth", "ColumnsAlign", "AutoCalcColWidth", "OnFetchedRecord"});
    ci.Add(MakeProp<TVortaASCII, int>(
        "ExportType", TTypeKind::tkEnumeration, [](const TVortaASCII& x) { return static_cast<int>(x.ExportType()); },
        [](TVortaASCII& x, int v) {
          if (v >= etTXT && v <= etSYLK) x.SetExportType(static_cast<TVortaASCIIType>(v));
        }));
    ci.Add(MakeProp<TVortaASCII, char>(
        "CSVComma", TTypeKind::tkChar, [](const TVortaASCII& x) { return x.CSVComma; },
        [](TVortaASCII& x, char v) { x.CSVComma = v; }));
    ci.Add(MakeProp<TVortaASCII, char>(
        "CSVQuote", TTypeKind::tkChar, [](const TVortaASCII& x) { return x.CSVQuote; },
        [](TVortaASCII& x, char v) { x.CSVQuote = v; }));
    ci.Add(MakeProp<TVortaASCII, bool>(
        "CSVQuoteStrings", TTypeKind::tkBool, [](const TVortaASCII& x) { return x.CSVQuoteStrings; },
        [](TVortaASCII& x, bool v) { x.CSVQuoteStrings = v; }));
    ci.Add(MakeProp<TVortaASCII, int>(
        "TXTSpacing", TTypeKind::tkInteger, [](const TVortaASCII& x) { return x.TXTSpacing; },
        [](TVortaASCII& x, int v) { x.TXTSpacing = v; }));
    return ci;
  }();
  return info;
}

TVortaASCII::~TVortaASCII() = default;

TVortaASCII::TVortaASCII() : CSVComma(ListSeparator()) {
  AutoCalcColWidth = true;
  Columns().SetNormalize(nullptr);  // NormalizeText changes nothing: cells skip the pass
  FetchesViews = true;              // cells are read through Text()
}

void TVortaASCII::SetExportType(TVortaASCIIType type) {
  if (type == exportType_) return;
  exportType_ = type;
  if (type == etTXT) AutoCalcColWidth = true;
}

char TVortaASCII::Separator() const { return CSVComma == '\0' ? ',' : CSVComma; }

void TVortaASCII::FireFetched(int recNo) {
  if (OnFetchedRecord) OnFetchedRecord(this, recNo);
}

// ------------------------------------------------------------------------------------------------
// Begin and end

void TVortaASCII::BeginExport() {
  begun_ = false;
  difCountWritten_ = false;
  TVortaFormatText::BeginExport();
  AutoCalcColWidth = AutoCalcColWidth && exportType_ == etTXT;
  preparedRows_.reset();
  Columns().OnMeasuredCell = nullptr;
  // The width pass over a data set formats the values the rows will show, unless a handler may
  // change the rows before they are written.
  if (AutoCalcColWidth && Columns().DataSet() && !Columns().Normalize() && !OnBeforeExportRow) {
    preparedRows_ = std::make_unique<TPreparedRows>(Columns().Count());
    Columns().OnMeasuredCell = [this](int column, std::string_view text, bool notNull) {
      preparedRows_->Add(Columns().Items(column), text, notNull);
    };
  }
  TVortaWriter& w = Writer();
  switch (exportType_) {
    case etTXT:
      begun_ = true;
      if (!Title.empty()) {
        w.WriteLine(Title);
        w.CharLine('-', 80);
        w.EmptyLine();
      }
      for (int i = 0; i < Header.Count(); ++i) w.WriteLine(Header[i]);
      break;
    case etCSV:
      begun_ = true;
      for (int i = 0; i < Header.Count(); ++i) w.WriteLine(Header[i] + Separator());
      break;
    case etDIF:
      difRowCount_ = 0;
      begun_ = true;
      w.WriteLine("TABLE");
      w.WriteLine("0,1");
      w.WriteLine("\"" + DIFString(Title) + "\"");
      w.WriteLine("VECTORS");
      w.WriteLine("0," + std::to_string(Columns().Count()));
      w.WriteLine("\"\"");
      w.WriteLine("TUPLES");
      CountDIFRows();
      // A stop confirmed while counting leaves the export here; EndExport completes the file.
      if (!Aborted) WriteDIFTupleCount(difRowCount_);
      break;
    case etSYLK:
      begun_ = true;
      w.WriteLine("ID;PVASCIIEXPORT");
      break;
  }
}

// Counts the rows the loop will visit: from the same start (the first row only when the loop
// goes there), past the same skipped rows, up to the same limits. From the first row of a data set
// the number comes from the data set itself, which need not read its rows for it; the pass still
// checks for a stop and reports each row as if it went through them.
void TVortaASCII::CountDIFRows() {
  const TBookmark bookmark = GetBookmark();
  try {
    if (GoToFirstRecord) First();
    SkipRecords();
    RowCounter = 0;
    TDataSet* const dataSet = GoToFirstRecord ? Source().RowDataSet() : nullptr;
    std::int64_t rows = -1;  // rows left after the skipped ones, when the data set tells
    if (dataSet) rows = std::max<std::int64_t>(0, dataSet->RowCount() - std::max(0, SkipRecCount));
    bool stopped = false;
    while (rows >= 0 ? RowCounter < rows : !EndOfFile()) {
      if (ExportRecCount != 0 && ExportRecCount <= RowCounter) break;
      if (Aborted && !CanContinue()) {
        stopped = true;
        break;
      }
      if (rows >= 0)
        ++RowCounter;
      else
        Next();
      FireFetched(RowCounter);
      if (CurrentRecordOnly) break;
    }
    difRowCount_ = stopped ? 0 : RowCounter;
    GotoBookmark(bookmark);
  } catch (...) {
    CleanUpAfterFailure([&] { FreeBookmark(bookmark); });
    throw;
  }
  FreeBookmark(bookmark);
}

void TVortaASCII::WriteDIFTupleCount(int count) {
  TVortaWriter& w = Writer();
  w.WriteLine("0," + std::to_string(count));
  w.WriteLine("\"\"");
  w.WriteLine("DATA");
  w.WriteLine("0,0");
  w.WriteLine("\"\"");
  difCountWritten_ = true;
}

void TVortaASCII::EndExport() {
  preparedRows_.reset();
  Columns().OnMeasuredCell = nullptr;
  if (begun_) {
    begun_ = false;
    TVortaWriter& w = Writer();
    switch (exportType_) {
      case etTXT:
        for (int i = 0; i < Footer.Count(); ++i) w.WriteLine(Footer[i]);
        break;
      case etCSV:
        for (int i = 0; i < Footer.Count(); ++i) w.WriteLine(Footer[i] + Separator());
        break;
      case etDIF:
        // The header is completed (with no tuples) when the counting pass was stopped or failed.
        if (!difCountWritten_) WriteDIFTupleCount(0);
        w.WriteLine("-1,0");
        w.WriteLine("EOD");
        break;
      case etSYLK:
        w.WriteLine("E");
        break;
    }
  }
  TVortaFormatText::EndExport();
}

// ------------------------------------------------------------------------------------------------
// Rows

std::string TVortaASCII::GetCaptionRow() {
  std::string r = TVortaFormatText::GetCaptionRow();
  if (exportType_ == etCSV && !r.empty()) r.pop_back();
  if (exportType_ == etTXT || exportType_ == etCSV) r += kCRLF;
  return r;
}

void TVortaASCII::WriteCaptionRow() {
  if (exportType_ != etTXT) {
    const std::string r = GetCaptionRow();
    if (!r.empty()) Writer().Write(r);
    return;
  }
  // The captions as GetCaptionRow gives them, written as they are built: a column as wide as a long
  // value pads its caption as far.
  WriteSpilling([this](std::string& out) {
    for (int i = 0; i < Columns().Count(); ++i) {
      AppendTXTField(TVortaFormatText::GetColCaption(i), i, out);
      Spill(out);
    }
    out += kCRLF;
  });
}

template <class Build>
void TVortaASCII::WriteSpilling(Build build) {
  struct Guard {
    bool& Flag;
    ~Guard() { Flag = false; }
  } guard{spilling_};
  spilling_ = true;
  rowText_.clear();
  build(rowText_);
  Writer().Write(rowText_);
  // A long row's text is not kept for the next one.
  if (rowText_.capacity() > 4 * kPieceSize) std::string().swap(rowText_);
}

void TVortaASCII::BuildDataRow(bool formatted, std::string& out, bool written) {
  out.clear();
  TVortaRow& row = Row();
  if (exportType_ == etCSV) {
    std::size_t room = 2;  // CR LF
    for (int i = 0; i < row.Count(); ++i) {
      row[i].PrepareExportValue(formatted);
      room += CSVFieldRoom(row[i].Text().size());
    }
    if (!spilling_ || room <= kPieceSize) {
      // The fields are written in place, into room for the longest line their values can give.
      out.resize(room);
      char* const begin = out.data();
      char* p = begin;
      for (int i = 0; i < row.Count(); ++i) p = WriteCSVField(row[i].Text(), p);
      if (p != begin) --p;  // no separator after the last field
      *p++ = '\r';
      *p++ = '\n';
      out.resize(static_cast<std::size_t>(p - begin));
      return;
    }
    // A long row goes to the file field by field, a long value in pieces.
    for (int i = 0; i < row.Count(); ++i) {
      AppendCSVField(row[i].Text(), out);
      if (i + 1 == row.Count()) out.pop_back();  // no separator after the last field
      Spill(out);
    }
    out += kCRLF;
    return;
  }
  if (exportType_ == etTXT) {
    const TVortaColumns& cols = Columns();
    std::size_t room = 2;  // CR LF
    const bool prepared = written && formatted && preparedRows_ && preparedRows_->NextRow();
    for (int i = 0; i < row.Count(); ++i) {
      TVortaCol& cell = row[i];
      std::string_view text, shown;
      if (prepared && cell.FetchedValue(text) && preparedRows_->Find(cell.ColIndex, text, shown))
        cell.TakePrepared(shown);
      else
        cell.PrepareExportValue(formatted);
      room += PaddedRoom(cell.Text(), cols.Items(cell.ColIndex).Width, TXTSpacing);
    }
    if (!spilling_ || room <= kPieceSize) {
      // The row is laid out as blanks and every field's text written over them in its place.
      out.assign(room, ' ');
      char* const begin = out.data();
      char* p = begin;
      for (int i = 0; i < row.Count(); ++i) {
        const TVortaCol& cell = row[i];
        const TVortaColumn& col = cols.Items(cell.ColIndex);
        p = WritePadded(cell.Text(), col.Align, col.Width, TXTSpacing, p);
      }
      *p++ = '\r';
      *p++ = '\n';
      out.resize(static_cast<std::size_t>(p - begin));
      return;
    }
    // A long row goes to the file field by field, a long value in pieces.
    for (int i = 0; i < row.Count(); ++i) {
      AppendTXTField(row[i].Text(), row[i].ColIndex, out);
      Spill(out);
    }
    out += kCRLF;
    return;
  }
  for (int i = 0; i < row.Count(); ++i) {
    TVortaCol& cell = row[i];
    cell.PrepareExportValue(formatted);
    AppendColData(cell, out);
    Spill(out);
  }
}

std::string TVortaASCII::GetDataRow(bool formatted) {
  std::string r;
  BuildDataRow(formatted, r);
  return r;
}

void TVortaASCII::WriteDataRow() {
  WriteSpilling([this](std::string& out) { BuildDataRow(true, out, true); });
}

void TVortaASCII::Spill(std::string& out) {
  if (!spilling_ || out.size() < kPieceSize) return;
  Writer().Write(out);
  out.clear();
}

void TVortaASCII::AppendBlanks(std::size_t n, std::string& out) {
  for (; spilling_ && n > kPieceSize; n -= kPieceSize) {
    out.append(kPieceSize, ' ');
    Spill(out);
  }
  out.append(n, ' ');
}

template <class Append>
void TVortaASCII::AppendInPieces(std::string_view text, std::string& out, Append append) {
  while (spilling_ && text.size() > kPieceSize) {
    std::size_t n = kPieceSize;
    if (text[n - 1] == '\r' && text[n] == '\n') ++n;  // a line break stays whole
    append(text.substr(0, n), out);
    text.remove_prefix(n);
    Spill(out);
  }
  append(text, out);
}

void TVortaASCII::AppendTXTField(std::string_view text, int colIndex, std::string& out) {
  const TVortaColumn& col = Columns().Items(colIndex);
  if (!spilling_ || (text.size() <= kPieceSize && col.Width <= static_cast<int>(kPieceSize))) {
    AppendPadded(text, col.Align, col.Width, TXTSpacing, out);
    return;
  }
  // A long value or a wide column: the padding and the value in pieces.
  const int total = col.Width - static_cast<int>(Utf8Length(text));
  const int left = total <= 0 ? 0 : col.Align == ecaCenter ? total / 2 : col.Align == ecaRight ? total : 0;
  AppendBlanks(static_cast<std::size_t>(left), out);
  AppendInPieces(text, out, [](std::string_view piece, std::string& o) { o.append(piece); });
  if (total > left) AppendBlanks(static_cast<std::size_t>(total - left), out);
  if (TXTSpacing > 0) out.append(static_cast<std::size_t>(TXTSpacing), ' ');
}

char TVortaASCII::CSVFieldQuote(std::string_view text) const {
  if (CSVQuoteStrings && CSVQuote != '\0') return CSVQuote;
  const char sep = Separator();
  const char q = CSVQuote != '\0' ? CSVQuote : '"';
  for (char c : text)
    if (c == sep || c == q || c == '\r' || c == '\n') return q;
  return '\0';
}

// Quoted when quoting is on; otherwise quoted only when the text would break the file (holds the
// separator, the quote character, CR or LF), with the quote character or '"' when it is code 0.
void TVortaASCII::AppendCSVField(std::string_view text, std::string& out) {
  const char quote = CSVFieldQuote(text);
  if (quote != '\0') out += quote;
  AppendInPieces(text, out, [quote](std::string_view piece, std::string& o) {
    const std::size_t start = o.size();
    o.resize(start + 2 * piece.size());
    char* const end = WriteCSVText(piece, quote, o.data() + start);
    o.resize(static_cast<std::size_t>(end - o.data()));
  });
  if (quote != '\0') out += quote;
  out += Separator();
}

char* TVortaASCII::WriteCSVText(std::string_view text, char quote, char* p) {
  if (quote == '\0') return std::copy(text.begin(), text.end(), p);
  // The text up to and with each quote inside, which is doubled.
  while (!text.empty()) {
    const void* const hit = std::memchr(text.data(), quote, text.size());
    const std::size_t n = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) + 1 : text.size();
    p = std::copy_n(text.data(), n, p);
    if (hit) *p++ = quote;
    text.remove_prefix(n);
  }
  return p;
}

char* TVortaASCII::WriteCSVField(std::string_view text, char* p) const {
  const char quote = CSVFieldQuote(text);
  if (quote != '\0') *p++ = quote;
  p = WriteCSVText(text, quote, p);
  if (quote != '\0') *p++ = quote;
  *p++ = Separator();
  return p;
}

std::string TVortaASCII::GetColCaption(int index) {
  const std::string caption = TVortaFormatText::GetColCaption(index);
  switch (exportType_) {
    case etTXT: {
      std::string r;
      AppendTXTField(caption, index, r);
      return r;
    }
    case etCSV: {
      std::string r;
      AppendCSVField(caption, r);
      return r;
    }
    case etDIF: {
      std::string r = index == 0 ? std::string("-1,0\r\nBOT\r\n") : std::string();
      return r + "1,0\r\n\"" + DIFString(caption) + "\"\r\n";
    }
    case etSYLK:
      return "C;X" + std::to_string(index + 1) + ";Y1;K\"" + SYLKString(caption) + "\"\r\n";
  }
  return caption;
}

std::string TVortaASCII::GetColData(TVortaCol& cell) {
  std::string r;
  AppendColData(cell, r);
  return r;
}

void TVortaASCII::AppendColData(TVortaCol& cell, std::string& out) {
  // The cell's text as the base class gives it: its value.
  const std::string_view text = cell.Text();
  switch (exportType_) {
    case etTXT:
      AppendTXTField(text, cell.ColIndex, out);
      return;
    case etCSV:
      AppendCSVField(text, out);
      return;
    case etDIF: {
      if (cell.ColIndex == 0) out += "-1,0\r\nBOT\r\n";
      // Numbers go into numeric tuples in plain form; everything else (text, dates, Booleans, NULL,
      // NaN) is a string tuple, which every reader takes as written.
      const TVortaColType type = Columns().Items(cell.ColIndex).ColType;
      if (IsNumberType(type) && !Columns().IsNull(cell.ColIndex)) {
        const std::string number = PlainNumberText(text);
        if (IsPlainNumber(number)) {
          out += "0,";
          out += number;
          out += "\r\nV\r\n";
          return;
        }
      }
      out += "1,0\r\n\"";
      AppendInPieces(text, out, AppendDIFString);
      out += "\"\r\n";
      return;
    }
    case etSYLK: {
      out += "C;X";
      AppendNumber(cell.ColIndex + 1, out);
      out += ";Y";
      AppendNumber(static_cast<std::int64_t>(RowCounter) + 1 + (AllowCaptions ? 1 : 0), out);
      out += ";K\"";
      AppendInPieces(text, out, AppendSYLKString);
      out += "\"\r\n";
      return;
    }
  }
  out += text;
}

// ------------------------------------------------------------------------------------------------
// Settings

void TVortaASCII::SaveProperties(TIniFile& ini) {
  TVortaFormatText::SaveProperties(ini);
  ini.WriteInteger("ASCII", "ExportType", exportType_);
  ini.WriteString("ASCII", "Comma", CharToText(CSVComma));
  ini.WriteString("ASCII", "Quote", CharToText(CSVQuote));
  ini.WriteBool("ASCII", "QuoteStrings", CSVQuoteStrings);
  ini.WriteInteger("ASCII", "Spacing", TXTSpacing);
  ini.WriteBool("ASCII", "AutoCalcColWidth", AutoCalcColWidth);
  SaveListToIni(ini, "ALIGN", "line", ColumnsAlign);
  SaveListToIni(ini, "WIDTH", "line", ColumnsWidth);
}

void TVortaASCII::LoadProperties(TIniFile& ini) {
  TVortaFormatText::LoadProperties(ini);
  const int type = ini.ReadInteger("ASCII", "ExportType", exportType_);
  if (type >= etTXT && type <= etSYLK) SetExportType(static_cast<TVortaASCIIType>(type));
  CSVComma = TextToChar(ini.ReadString("ASCII", "Comma", CharToText(CSVComma)));
  CSVQuote = TextToChar(ini.ReadString("ASCII", "Quote", CharToText(CSVQuote)));
  CSVQuoteStrings = ini.ReadBool("ASCII", "QuoteStrings", CSVQuoteStrings);
  TXTSpacing = ini.ReadInteger("ASCII", "Spacing", TXTSpacing);
  AutoCalcColWidth = ini.ReadBool("ASCII", "AutoCalcColWidth", AutoCalcColWidth);
  LoadListFromIni(ini, "ALIGN", ColumnsAlign);
  LoadListFromIni(ini, "WIDTH", ColumnsWidth);
}
