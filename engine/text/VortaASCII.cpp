#include "VortaASCII.h"

#include <algorithm>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CsvWriter.h"
#include "DifWriter.h"
#include "SylkWriter.h"
#include "TextPieces.h"
#include "TxtWriter.h"
#include "VortaCommon.h"
#include "VortaColumnFit.h"
#include "VortaPreparedRows.h"
#include "files.h"
#include "format.h"

namespace {

const char* const kCRLF = "\r\n";

// What write(pieces) gives, as one text.
template <class Write>
std::string Written(Write write) {
  TTextPieces pieces;
  write(pieces);
  return pieces.Take();
}

}  // namespace

// Readers differ on escapes inside DIF and SYLK strings. LibreOffice reads a doubled quote in a
// DIF string as one quote; neither reader knows a line-break escape in DIF, and a raw line break
// lets the rest of the value be read as records, so it becomes a blank. In SYLK both readers take
// quotes literally and ";;" as ";"; ESC " :" is LibreOffice's line break (gnumeric shows " :").
std::string DIFString(std::string_view text) {
  return Written([&](TTextPieces& out) { TDifWriter::String(text, out); });
}

std::string SYLKString(std::string_view text) {
  return Written([&](TTextPieces& out) { TSylkWriter::String(text, out); });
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

TVortaASCII::TVortaASCII() {
  CSVComma = ListSeparator();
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

TCsvWriter TVortaASCII::Csv() const {
  return TCsvWriter(Separator(), CSVQuote, CSVQuoteStrings, Formats.NullString().empty());
}

void TVortaASCII::FireFetched(int recNo) {
  if (OnFetchedRecord) OnFetchedRecord(this, recNo);
}

// ------------------------------------------------------------------------------------------------
// Begin and end

void TVortaASCII::BeginExport() {
  begun_ = false;
  columnsFitted_ = false;
  difCountWritten_ = false;
  TVortaFormatText::BeginExport();
  AutoCalcColWidth = AutoCalcColWidth && exportType_ == etTXT;
  filePieces_.reset();
  preparedRows_.reset();
  Columns().OnMeasuredCell = nullptr;
  // The widths are those of the texts the rows show.
  Columns().MeasureShown = true;
  // The width pass over a data set formats the values the rows will show, unless a handler may
  // change the rows before they are written.
  if (AutoCalcColWidth && Columns().DataSet() && !Columns().Normalize() && !OnBeforeExportRow) {
    preparedRows_ = std::make_unique<TPreparedRows>(Columns().Count(), "vantory-txt");
    Columns().OnMeasuredCell = [this](int, std::string_view text, const std::string* formatted) {
      preparedRows_->Add(text, formatted);
    };
  }
  TVortaWriter& w = Writer();
  begun_ = true;
  switch (exportType_) {
    case etTXT:
      TTxtWriter::Begin(w, Title, Header);
      break;
    case etCSV:
      Csv().Lines(w, Header);
      break;
    case etDIF:
      difRowCount_ = 0;
      difBreaks_.assign(static_cast<std::size_t>(Columns().Count()), 0);
      TDifWriter::Begin(w, Title, Columns().Count());
      CountDIFRows();
      // A stop confirmed while counting leaves the export here; EndExport completes the file.
      if (!Aborted) WriteDIFTupleCount(difRowCount_);
      break;
    case etSYLK:
      TSylkWriter::Begin(w);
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
  TDifWriter::TupleCount(Writer(), count);
  difCountWritten_ = true;
}

void TVortaASCII::EndExport() {
  filePieces_.reset();
  preparedRows_.reset();
  Columns().OnMeasuredCell = nullptr;
  if (begun_) {
    begun_ = false;
    TVortaWriter& w = Writer();
    switch (exportType_) {
      case etTXT:
        TTxtWriter::Lines(w, Footer);
        break;
      case etCSV:
        Csv().Lines(w, Footer);
        break;
      case etDIF:
        // The header is completed (with no tuples) when the counting pass was stopped or failed.
        if (!difCountWritten_) WriteDIFTupleCount(0);
        TDifWriter::End(w);
        for (std::size_t i = 0; i < difBreaks_.size(); ++i)
          if (const int n = difBreaks_[i]; n > 0)
            AddWarning(Format("column \"%s\": %s line breaks, each written as a blank",
                              {Columns().Items(static_cast<int>(i)).Name,
                               n == 1 ? std::string("1 value holds") : std::to_string(n) + " values hold"}));
        break;
      case etSYLK:
        TSylkWriter::End(w);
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

void TVortaASCII::FitTextColumns() {
  if (exportType_ != etTXT || columnsFitted_) return;
  columnsFitted_ = true;
  TVortaColumns& columns = Columns();
  std::vector<TColumnMeasure> measures(static_cast<std::size_t>(columns.Count()));
  for (int i = 0; i < columns.Count(); ++i) measures[static_cast<std::size_t>(i)].Natural = columns[i].Width;
  const TColumnPage page{INT_MAX, INT_MAX, false, false};
  const TTableFit fit = FitTable(measures, page);
  // A width below zero (a setting) pads as zero does.
  for (int i = 0; i < columns.Count(); ++i)
    if (columns[i].Width >= 0) columns[i].Width = fit.Widths[static_cast<std::size_t>(i)];
}

void TVortaASCII::BeforeExport() {
  FitTextColumns();
  TVortaFormatText::BeforeExport();
}

void TVortaASCII::WriteCaptionRow() {
  if (exportType_ != etTXT) {
    const std::string r = GetCaptionRow();
    if (!r.empty()) Writer().Write(r);
    return;
  }
  FitTextColumns();
  // The captions as GetCaptionRow gives them, written as they are built: a column as wide as a long
  // value pads its caption as far.
  TTextPieces& out = FilePieces();
  const TTxtWriter txt(Columns(), TXTSpacing);
  for (int i = 0; i < Columns().Count(); ++i) txt.Field(TVortaFormatText::GetColCaption(i), i, out);
  out.Append(kCRLF);
  out.Flush();
}

TTextPieces& TVortaASCII::FilePieces() {
  if (!filePieces_) filePieces_ = std::make_unique<TTextPieces>(&Writer());
  return *filePieces_;
}

void TVortaASCII::PrepareRow(bool formatted, bool written) {
  TVortaRow& row = Row();
  const bool prepared = exportType_ == etTXT && written && formatted && preparedRows_ && preparedRows_->NextRow();
  for (int i = 0; i < row.Count(); ++i) {
    TVortaCol& cell = row[i];
    if (!(prepared && preparedRows_->Take(cell))) cell.PrepareExportValue(formatted);
  }
}

void TVortaASCII::WriteRow(TTextPieces& out) {
  const TVortaRow& row = Row();
  switch (exportType_) {
    case etTXT:
      TTxtWriter(Columns(), TXTSpacing).Row(row, out);
      return;
    case etCSV:
      Csv().Row(row, out);
      return;
    case etDIF:
      TDifWriter::Row(row, Columns(), out);
      return;
    case etSYLK:
      TSylkWriter::Row(row, SylkRowNo(), out);
      return;
  }
}

std::string TVortaASCII::GetDataRow(bool formatted) {
  PrepareRow(formatted, false);
  return Written([this](TTextPieces& out) { WriteRow(out); });
}

void TVortaASCII::WriteDataRow() {
  PrepareRow(true, true);
  TTextPieces& out = FilePieces();
  WriteRow(out);
  out.Flush();
  if (exportType_ == etDIF) {
    const TVortaRow& row = Row();
    for (int i = 0; i < row.Count(); ++i) {
      const std::string_view text = row[i].Text();
      const std::size_t col = static_cast<std::size_t>(row[i].ColIndex);
      if (col < difBreaks_.size() && text.find_first_of("\r\n") != std::string_view::npos) ++difBreaks_[col];
    }
  }
}

std::int64_t TVortaASCII::SylkRowNo() const { return static_cast<std::int64_t>(RowCounter) + 1 + (AllowCaptions ? 1 : 0); }

std::string TVortaASCII::GetColCaption(int index) {
  const std::string caption = TVortaFormatText::GetColCaption(index);
  return Written([&](TTextPieces& out) { WriteCell(caption, index, true, out); });
}

std::string TVortaASCII::GetColData(TVortaCol& cell) {
  return Written([&](TTextPieces& out) { WriteCell(cell.Text(), cell.ColIndex, false, out); });
}

void TVortaASCII::WriteCell(std::string_view text, int colIndex, bool caption, TTextPieces& out) {
  switch (exportType_) {
    case etTXT:
      TTxtWriter(Columns(), TXTSpacing).Field(text, colIndex, out);
      return;
    case etCSV: {
      const TCsvWriter csv = Csv();
      if (caption) csv.Field(text, out);
      else csv.ValueField(text, text.empty() && Columns().IsNull(colIndex), out);
      out.Append(csv.Separator());
      return;
    }
    case etDIF:
      TDifWriter::Field(text, colIndex, !caption && TDifWriter::HoldsNumber(Columns(), colIndex), out);
      return;
    case etSYLK:
      TSylkWriter::Field(text, colIndex, caption ? 1 : SylkRowNo(), out);
      return;
  }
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
