// Plain-text exporter: a text table with fixed-width columns (TXT), comma-separated values (CSV),
// the Data Interchange Format (DIF) and the Symbolic Link format (SYLK). Every line ends with CR LF.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Vorta.h"
#include "VortaOptions.h"

class TCsvWriter;
class TPreparedRows;
class TTextPieces;

enum TVortaASCIIType { etTXT, etCSV, etDIF, etSYLK };

// How CSV separates and quotes its values.
struct TCSVOptions {
  char CSVComma = ',';         // field separator; code 0 means ","
  char CSVQuote = '"';         // quote character; code 0 turns quoting off
  bool CSVQuoteStrings = true;
  static constexpr std::span<const TOptionDescriptor<TCSVOptions>> Options();
};
// The wizard's shared item takes only the separator from the items of several (the text page's
// merge takes QuoteStrings).
inline constexpr TOptionDescriptor<TCSVOptions> CSVOptionDescriptors[] = {
    Option<&TCSVOptions::CSVQuoteStrings>("CSV", "QuoteStrings", "CSVQuoteStrings", TOptionMerge::None),
    Option<&TCSVOptions::CSVComma>("CSV", "Comma", "CSVComma"),
    Option<&TCSVOptions::CSVQuote>("CSV", "Quote", "CSVQuote", TOptionMerge::None),
};
constexpr std::span<const TOptionDescriptor<TCSVOptions>> TCSVOptions::Options() { return CSVOptionDescriptors; }

// How TXT lays out its columns. The exporter holds them as AutoCalcColWidth, a setting every
// exporter has, and TXTSpacing (TVortaASCII::TXTOptions).
struct TTXTOptions {
  bool AutoCalcColWidth = true;  // each column as wide as its widest text
  int TXTSpacing = 1;            // blanks after every TXT column
  static constexpr std::span<const TOptionDescriptor<TTXTOptions>> Options();
};
// The spacing is at most a column's widest.
inline constexpr TOptionDescriptor<TTXTOptions> TXTOptionDescriptors[] = {
    Option<&TTXTOptions::AutoCalcColWidth>("TXT", "AutoCalcColWidth", "TXTAutoCalcColWidth", TOptionMerge::Copy),
    Option<&TTXTOptions::TXTSpacing>("TXT", "Spacing", "TXTSpacing", 0, 255),
};
constexpr std::span<const TOptionDescriptor<TTXTOptions>> TTXTOptions::Options() { return TXTOptionDescriptors; }

class TVortaASCII : public TVortaFormatText, public TCSVOptions {
public:
  TVortaASCII();
  ~TVortaASCII() override;

  TVortaASCIIType ExportType() const { return exportType_; }
  // Stores the type; etTXT also turns AutoCalcColWidth on.
  void SetExportType(TVortaASCIIType type);

  int TXTSpacing = 1;         // blanks after every TXT column
  TTXTOptions TXTOptions() const { return {AutoCalcColWidth, TXTSpacing}; }
  void SetTXTOptions(const TTXTOptions& o) {
    AutoCalcColWidth = o.AutoCalcColWidth;
    TXTSpacing = o.TXTSpacing;
  }

  // Rows found by the last DIF counting pass.
  int DIFRowCount() const { return difRowCount_; }

  void BeginExport() override;
  void EndExport() override;
  std::string GetCaptionRow() override;
  void WriteCaptionRow() override;
  void BeforeExport() override;
  // GetDataRow and WriteDataRow give a row through the format's one writer; the cell and text hooks
  // are final so that a row reads the same whichever way it is asked for.
  std::string GetDataRow(bool formatted) final;
  void WriteDataRow() override;
  std::string GetColCaption(int index) override;
  std::string GetColData(TVortaCol& cell) final;
  // Plain text: values are written as they are.
  std::string NormalizeText(const std::string& text) final { return text; }
  void SaveProperties(TIniFile& ini) override;
  void LoadProperties(TIniFile& ini) override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  char Separator() const;
  TCsvWriter Csv() const;
  // The cells' values of the current row; written: the row of the export loop, whose values the width
  // pass may have formatted already.
  void PrepareRow(bool formatted, bool written);
  // The current row, its values prepared, as the format writes it.
  void WriteRow(TTextPieces& out);
  // The pieces that go to the file while the export runs.
  TTextPieces& FilePieces();
  // A caption's or a cell's text (in column colIndex of the current row) as the format writes it
  // alone: a CSV field with its separator.
  void WriteCell(std::string_view text, int colIndex, bool caption, TTextPieces& out);
  // The row a SYLK record of the current row names (the captions are row 1).
  std::int64_t SylkRowNo() const;
  void CountDIFRows();
  void WriteDIFTupleCount(int count);
  void FireFetched(int recNo);
  // TXT: the columns' widths in characters, once the width pass has measured them (a text table has
  // no page: every column keeps the width of its widest text).
  void FitTextColumns();

  std::unique_ptr<TPreparedRows> preparedRows_;  // TXT: the values the width pass formatted
  TVortaASCIIType exportType_ = etTXT;
  int difRowCount_ = 0;
  bool begun_ = false;          // the format's opening lines are written
  bool columnsFitted_ = false;  // TXT: FitTextColumns ran for this export
  bool difCountWritten_ = false;
  std::vector<int> difBreaks_;  // DIF: per column, the values written whose line breaks became blanks
  std::unique_ptr<TTextPieces> filePieces_;
};

// The escapes of DIF and SYLK strings (the text between the quotes):
// DIF doubles every '"'; each line break (CR LF, CR or LF) becomes one blank.
std::string DIFString(std::string_view text);
// SYLK doubles every ';'; each line break becomes ESC, blank, ':' (bytes 1B 20 3A).
std::string SYLKString(std::string_view text);
