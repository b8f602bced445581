// Plain-text exporter: a text table with fixed-width columns (TXT), comma-separated values (CSV),
// the Data Interchange Format (DIF) and the Symbolic Link format (SYLK). Every line ends with CR LF.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "Vorta.h"

enum TVortaASCIIType { etTXT, etCSV, etDIF, etSYLK };

class TVortaASCII : public TVortaFormatText {
public:
  TVortaASCII();
  ~TVortaASCII() override;

  TVortaASCIIType ExportType() const { return exportType_; }
  // Stores the type; etTXT also turns AutoCalcColWidth on.
  void SetExportType(TVortaASCIIType type);

  char CSVComma;              // field separator; code 0 means ","
  char CSVQuote = '"';        // quote character; code 0 turns quoting off
  bool CSVQuoteStrings = true;
  int TXTSpacing = 1;         // blanks after every TXT column

  // Rows found by the last DIF counting pass.
  int DIFRowCount() const { return difRowCount_; }

  void BeginExport() override;
  void EndExport() override;
  std::string GetCaptionRow() override;
  void WriteCaptionRow() override;
  // Rows are built by BuildDataRow, which WriteDataRow calls directly; the cell and text hooks are
  // final so that a row reads the same whichever way it is asked for.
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
  // The current row into out (replacing its content); written: the row of the export loop, whose
  // values the width pass may have formatted already.
  void BuildDataRow(bool formatted, std::string& out, bool written = false);
  // A CSV field and its separator, appended to out.
  void AppendCSVField(std::string_view text, std::string& out);
  // The same written at p, which has room for CSVFieldRoom(text.size()) characters; returns the end.
  char* WriteCSVField(std::string_view text, char* p) const;
  // The quote character a CSV field of this text is written with, code 0 for none.
  char CSVFieldQuote(std::string_view text) const;
  // The text between the quotes (every quote doubled) written at p; returns the end.
  static char* WriteCSVText(std::string_view text, char quote, char* p);
  // While a row is written to the file: out goes to the file once it holds kPieceSize bytes.
  void Spill(std::string& out);
  // Runs build(rowText_) with long texts spilled to the file, then writes what is left.
  template <class Build>
  void WriteSpilling(Build build);
  // n blanks, in pieces while a row is written.
  void AppendBlanks(std::size_t n, std::string& out);
  // append(piece, out) for text in pieces of about kPieceSize bytes (a CR LF is never cut), with
  // out spilled between them, while a row is written; for the whole text at once otherwise.
  template <class Append>
  void AppendInPieces(std::string_view text, std::string& out, Append append);
  // The most a field of n characters takes: both quotes, every character doubled, the separator.
  static constexpr std::size_t CSVFieldRoom(std::size_t n) { return 2 * n + 3; }
  // A TXT column: the text padded to the column's width as it is aligned, then the spacing.
  void AppendTXTField(std::string_view text, int colIndex, std::string& out);
  // What GetColData gives for the cell, appended to out.
  void AppendColData(TVortaCol& cell, std::string& out);
  void CountDIFRows();
  void WriteDIFTupleCount(int count);
  void FireFetched(int recNo);

  class TPreparedRows;
  std::unique_ptr<TPreparedRows> preparedRows_;  // TXT: the values the width pass formatted
  TVortaASCIIType exportType_ = etTXT;
  int difRowCount_ = 0;
  bool begun_ = false;          // the format's opening lines are written
  bool difCountWritten_ = false;
  std::string rowText_;         // the row being written, reused from row to row
  bool spilling_ = false;       // WriteDataRow is writing the row: long texts go to the file in pieces
  static constexpr std::size_t kPieceSize = 1 << 16;
};

// The escapes of DIF and SYLK strings (the text between the quotes):
// DIF doubles every '"'; each line break (CR LF, CR or LF) becomes one blank.
std::string DIFString(std::string_view text);
// SYLK doubles every ';'; each line break becomes ESC, blank, ':' (bytes 1B 20 3A).
std::string SYLKString(std::string_view text);
