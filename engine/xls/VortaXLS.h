// The spreadsheet exporter ("MS Excel"): sheets, the layout of one sheet in the workbook (page
// header lines, caption row, data rows, aggregate row, page footer lines), the events through
// which a program changes texts and formats cell by cell, and the exporter that writes a data set
// as an Excel 97 workbook through the BIFF8 writer (XlsWriter.h).
//
// An export writes one or more sheets: the exporter's `Sheets`, or, when none of them is to be
// exported, one temporary sheet built from the exporter's own properties. Once the workbook has
// begun, every end of the export (a stop, an error, a sheet limit) finishes a complete workbook
// before the stop ends the export or the error reaches the caller.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Vorta.h"
#include "VortaOptions.h"
#include "XlsFormats.h"

class TVortaXLS;
class TxlsSheet;
class TxlsSheets;
class TVXLSWriter;

// ----------------------------------------------------------------------------------------------
// Events. Sender is the sheet being written (a TxlsSheet), except for the two row events, which
// the exporter's loop fires with the exporter as Sender. Sheet is the sheet's index in Sheets.

// Header, footer and before-data cells; Col and Row are the cell's sheet column and row.
using TGetHeaderFooterParamsEvent =
    std::function<void(TObject* Sender, int Sheet, int Col, int Row, TxlsFormat& Format, std::string& S)>;
using TGetCaptionParamsEvent =
    std::function<void(TObject* Sender, int Sheet, int Col, TxlsFormat& Format, std::string& Caption)>;
using TGetDataParamsEvent =
    std::function<void(TObject* Sender, int Sheet, int Col, int Row, TxlsFormat& Format, std::string& FormatText)>;
using TGetAggregateParamsEvent = std::function<void(TObject* Sender, int Sheet, int Col, TxlsFormat& Format,
                                                    std::string& FormatText, std::string& Value)>;
using TxlsGetExportTextEvent = std::function<void(TObject* Sender, int Sheet, int ColNo, std::string& Text)>;
using TxlsBeforeExportRowEvent = std::function<void(TObject* Sender, int Sheet, TVortaRow& Row, bool& Accept)>;
using TxlsExportedRecordEvent = std::function<void(TObject* Sender, int Sheet, int RecNo)>;

// ----------------------------------------------------------------------------------------------
// One sheet of the workbook

class TxlsSheet : public TObject {
public:
  // collection: the exporter's Sheets the sheet belongs to (none for a free-standing sheet).
  explicit TxlsSheet(TxlsSheets* collection = nullptr);
  ~TxlsSheet() override;
  TxlsSheet(const TxlsSheet&) = delete;
  TxlsSheet& operator=(const TxlsSheet&) = delete;

  // Published settings (the column model reads them by name). The source and record-limit
  // settings mean what the exporter's settings of the same names mean, for this sheet.
  bool AutoCalcColWidth = false;
  std::string Title;  // "Sheet <n>" when created in a collection of n sheets
  TXLSOptions Options;
  TxlsFieldFormats FieldFormats;
  TxlsFormats StripStyles;
  int StripType = ssNone;  // TxlsStripType
  int ExportSource = esDataSet;
  TDataSet* DataSet = nullptr;
  TListView* ListView = nullptr;
  TDBGrid* DBGrid = nullptr;
  TStringGrid* StringGrid = nullptr;
  std::uint16_t HeaderRows = 0;
  std::uint8_t StartDataCol = 0;
  std::uint16_t FooterRows = 0;
  TStringList ExportedFields, Header, Captions, Footer;
  TVortaFormats Formats;
  TStringList UserFormats, ColumnsWidth;
  bool AllowCaptions = true;
  bool GoToFirstRecord = true;
  int ExportRecCount = 0;
  int SkipRecCount = 0;
  bool CurrentRecordOnly = false;
  bool OnlyVisibleFields = true;
  bool AutoCalcStrType = false;
  int CaptionRow = -1;
  bool Exported = true;

  // Copies every published setting of another sheet except Exported; EAssignError otherwise.
  void Assign(const TObject& source);
  // Fills the sheet from its exporter's properties (the temporary sheet of an export).
  void AssignFromExporter();
  // Title when not empty, else the class name.
  std::string GetDisplayName() const;

  TxlsSheets* Collection() const { return collection_; }
  TVortaXLS* Exporter() const;
  // Position in the collection (-1 outside one).
  int Index() const;

  TVortaColumns& Columns() { return *columns_; }
  TVortaRow& Row() { return *row_; }
  // The next 0-based sheet row to be written.
  int RowCounter() const { return rowCounter_; }
  // Source rows moved past since the data began (rejected rows count too).
  int DataCounter() const { return dataCounter_; }

  // The XF number of a number-format text and a cell format (or none), registered when new;
  // fonts are compared with this sheet's Options.DataFormat font.
  int GetXFIndex(std::string_view formatText, const TxlsFormat* format);

  // Source access: the sheet's data set.
  // The failure message of the assignment check, or empty when the source is assigned.
  std::string SourceAssignedError() const;
  bool SourceIsActive() const;
  bool SourceIsEmpty() const;
  bool SourceEof() const;
  // The sheet's source as its ExportSource selects it.
  TVortaSourceRef Source() const { return TVortaSourceRef{ExportSource, DataSet, ListView, DBGrid, StringGrid}; }

  // Rows of the sheet that are not data rows: header lines, caption row, aggregate row, footer
  // lines (the columns must be built).
  int HeaderLineCount() const;
  int FooterLineCount() const;
  bool HasAggregates() const;

  // Steps of the sheet export, in the order the exporter calls them.
  // Rebuilds the columns and the row from the settings and the source, without registering.
  void BuildColumns();
  // Counters to 0, columns and row rebuilt, strip and field formats registered.
  void Prepare();
  void WriteHeader();
  void WriteCaptions();
  // Reads the source's current row into the sheet's cells; asView: as views of a data set's texts.
  void FetchSheetRow(bool asView);
  void WriteSheetRow();
  void WriteAggregates();
  void WriteFooter();
  // The exporter's loop moves the data counter as it moves the source.
  void SetDataCounter(int value) { dataCounter_ = value; }
  // Marks the current row counter as the first data row (after the captions).
  void MarkFirstDataRow() { firstDataRow_ = rowCounter_; }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  friend class TxlsSheets;
  friend class TVortaXLS;
  TVXLSWriter& Writer() const;
  TVortaXLS& Owner() const;
  void WriteLines(const TStringList& lines, int lineCount, TxlsFormat& format,
                  const TGetHeaderFooterParamsEvent& event);
  void WriteBeforeData();
  int DataXF(int col);
  // A string cell; a text beyond what a cell holds is cut to its first 32767 UTF-16 units and
  // counted for the warning of its column.
  void WriteText(int row, int col, int xf, std::string_view text);
  // Data column q grows to the formatted text of the number or day count v written from text with
  // XF xf. Only a value whose width can differ from those seen before is formatted. Number and
  // date columns grow; text columns keep their width.
  void FitColumn(int q, int xf, std::string_view text, double v);
  // Data column q grows to a text shown in it with XF xf.
  void FitText(int q, int xf, std::string_view text);
  // The warnings of the sheet's cut texts, one per column.
  void ReportCutTexts();

  TxlsSheets* collection_;
  std::unique_ptr<TVortaColumns> columns_;
  std::unique_ptr<TVortaRow> row_;
  int rowCounter_ = 0;
  int dataCounter_ = 0;
  int firstDataRow_ = 0;
  int colCount_ = 0;
  // Registered XFs per column, looked up once per sheet: the field XF, the column-strip XF, and
  // the row-strip XFs of strip k at [k * columns + column].
  std::vector<int> fieldXF_, colStripXF_, rowStripXF_;
  // Texts cut per sheet column, and per data column the width keys of the values already measured.
  std::vector<int> cutTexts_;
  std::vector<std::vector<bool>> widthKeys_;
  std::string formatted_;
  std::string eventText_;  // a cell's text as the export-text handlers change it
};

class TxlsSheets : public TObject {
public:
  explicit TxlsSheets(TVortaXLS* owner = nullptr) : owner_(owner) {}
  TxlsSheets(const TxlsSheets&) = delete;
  TxlsSheets& operator=(const TxlsSheets&) = delete;
  ~TxlsSheets() override { Clear(); }

  TVortaXLS* GetOwner() const { return owner_; }
  TxlsSheet& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TxlsSheet& Items(int i) const;
  TxlsSheet& operator[](int i) const { return Items(i); }
  int IndexOf(const TxlsSheet* sheet) const;
  void Delete(int i);
  // Frees the sheets, last first.
  void Clear() { while (!items_.empty()) items_.pop_back(); }
  // Replaces the sheets with copies of the other collection's sheets (TxlsSheet::Assign).
  void Assign(const TObject& source);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  TVortaXLS* owner_;
  std::vector<std::unique_ptr<TxlsSheet>> items_;
};

// ----------------------------------------------------------------------------------------------
// The exporter

// The page texts, the sheet's title and the strip type an export item gives the exporter: its
// Options.PageHeader, Options.PageFooter, Options.SheetTitle and StripType.
struct TXLSSheetOptions {
  std::string PageHeader;
  std::string PageFooter = "Page &P of &N";
  std::string SheetTitle = "Sheet 1";
  TxlsStripType StripType = ssNone;
  static constexpr std::span<const TOptionDescriptor<TXLSSheetOptions>> Options();
};
inline constexpr TOptionDescriptor<TXLSSheetOptions> XLSSheetOptionDescriptors[] = {
    Option<&TXLSSheetOptions::PageHeader>("XLS", "PageHeader", "XLSPageHeader"),
    Option<&TXLSSheetOptions::PageFooter>("XLS", "PageFooter", "XLSPageFooter"),
    Option<&TXLSSheetOptions::SheetTitle>("XLS", "SheetTitle", "XLSSheetTitle"),
    OrdinalOption<&TXLSSheetOptions::StripType>("XLS", "StripType", "XLSStripType", XlsStripTypeCount),
};
constexpr std::span<const TOptionDescriptor<TXLSSheetOptions>> TXLSSheetOptions::Options() {
  return XLSSheetOptionDescriptors;
}

class TVortaXLS : public TVortaFormatText {
public:
  TVortaXLS();
  ~TVortaXLS() override;

  // Published settings besides those of TVortaFormatText (ColumnsWidth and AutoCalcColWidth are
  // the base fields). HeaderRows, StartDataCol, FooterRows, StripType, StripStyles,
  // FieldFormats and Options mean what the sheet settings of the same names mean; they reach the
  // file through the temporary sheet.
  TXLSOptions Options;
  TxlsFieldFormats FieldFormats;
  TxlsFormats StripStyles;
  int StripType = ssNone;  // TxlsStripType
  TxlsSheets Sheets;
  std::uint16_t HeaderRows = 0;
  std::uint8_t StartDataCol = 0;
  std::uint16_t FooterRows = 0;

  // The settings of TXLSSheetOptions; setting them sets the title through Options.SetSheetTitle.
  TXLSSheetOptions SheetOptions() const;
  void SetSheetOptions(const TXLSSheetOptions& o);

  TxlsExportedRecordEvent OnAdvancedExportedRecord;
  TxlsGetExportTextEvent OnAdvancedGetExportText;
  TxlsBeforeExportRowEvent OnAdvancedBeforeExportRow;
  TGetHeaderFooterParamsEvent OnGetHeaderParams;
  TGetCaptionParamsEvent OnGetCaptionParams;
  TGetHeaderFooterParamsEvent OnGetBeforeDataParams;
  TGetDataParamsEvent OnGetDataParams;
  TGetAggregateParamsEvent OnGetAggregateParams;
  TGetHeaderFooterParamsEvent OnGetFooterParams;

  std::unique_ptr<TVortaWriter> GetWriterClass(TStream& stream) override;
  // Starts the workbook: the globals with the titles of the sheets to export.
  void BeginExport() override;
  // Finishes the workbook, then fires OnEndExport.
  void EndExport() override;
  // Writes the workbook into FileName (its folder is created when missing); the sources are
  // checked before the file is created.
  void Execute() override;
  // The workbook export into a stream (this exporter's sheet loop; the base loop does not apply).
  void ExportToStream(TStream& stream) override;

  // The index of a text in the workbook's shared-string table (added when new).
  std::uint32_t AddSST(std::string_view text);
  // The writer of the running export.
  TVXLSWriter& XLSWriter() const;
  bool HasXLSWriter() const { return xlsWriter_ != nullptr; }
  // Rows visited over all sheets of the running export.
  int RunningCount() const { return runningCount_; }

  // A data set is being freed: every reference to it (the exporter's and the sheets') is cleared.
  void DataSetFreed(const TDataSet* dataSet);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  class TTemporarySheet;
  // The source checks and sheet limits of every sheet to export, before anything is written.
  void CheckSheets();
  void RunSheets(TStream& stream);
  // Raises the messages of full sheets, after the workbook of the rows that fit is written.
  void RaiseLimitErrors();
  // Writes one sheet; false when a stop ended the whole export.
  bool ExportSheet(TxlsSheet& sheet, int workbookSheet);
  // Its steps: the sheet's setup, header and captions, and the rows skipped (each false when a stop
  // ended the export); the rows exported, and those left out counted when the sheet is full.
  struct TSheetRows;
  bool BeginSheet(TxlsSheet& sheet, int workbookSheet);
  bool SkipSheetRows(TSheetRows& rows);
  void ExportSheetRows(TSheetRows& rows);
  void SheetFull(TSheetRows& rows);
  void FinishWorkbook();
  std::vector<TxlsSheet*> ExportedSheets() const;

  TVXLSWriter* xlsWriter_ = nullptr;
  int runningCount_ = 0;
  std::vector<std::string> limitErrors_;
};
