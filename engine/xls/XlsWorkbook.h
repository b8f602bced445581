// The BIFF8 workbook writer: turns sheets of cells into an Excel 97 workbook file, a compound
// document whose stream "Workbook" holds the BIFF8 records.
//
// Use:
//   TXlsWorkbookWriter w(outputStream);
//   w.WriteGlobals({"Sheet 1", "Sheet 2"}, dataFont);   // the sheets, in workbook order
//   w.BeginSheet(0, setup);                              // prologue: header, footer, column widths
//   int xf = w.GetXFIndex("0.00", &format, dataFont);     // cell formats, registered once
//   w.WriteNumber(row, col, xf, 1.5); w.WriteLabel(row, col, 15, "text"); ...
//   w.EndSheet(rowCount, colCount);
//   ...
//   w.Finish();                                          // the file is complete
//
// While the sheets are written their records go to a spool stream (by default a temporary file);
// Finish builds the workbook globals (with every registered font, number format and XF and the
// shared-string table), then writes the container around the globals and the spooled sheets into
// the output in one pass. The output receives nothing before Finish.
//
// Every end of an export must call Finish once the globals are written, also after a stop or an
// error (catch, Finish, rethrow): it closes an open sheet, gives each sheet that was never begun
// an empty sheet and completes the file. Finish runs once; later calls do nothing. The destructor
// does not finish the workbook.
//
// Cells: rows 0..65535, columns 0..255; a cell outside raises Exception "Cell R%d,C%d is outside
// the sheet (65536 rows, 256 columns)"; a cell without an open sheet raises "File not opened".
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "XlsFormats.h"
#include "XlsFormatRegistry.h"
#include "XlsRecords.h"
#include "XlsStrings.h"
#include "locale.h"

class TStream;

// What a sheet's prologue needs.
struct TXlsSheetSetup {
  std::string PageHeader;         // HEADER record (empty: no text)
  std::string PageFooter;         // FOOTER record
  std::vector<int> ColumnWidths;  // one per column, in characters (COLINFO; 0 or less: none,
                                  // the column keeps the default width)
  int StartDataCol = 0;           // sheet column of the first column
};

// The name written into WRITEACCESS.
extern const char* const XlsWriteAccessText;

class TXlsWorkbookWriter {
public:
  // fs: the locale settings used to translate date and time patterns. spool: where the sheets'
  // records wait for Finish (none: a temporary file).
  explicit TXlsWorkbookWriter(TStream& output, const TFormatSettings& fs = TFormatSettings(),
                              std::unique_ptr<TStream> spool = nullptr);
  virtual ~TXlsWorkbookWriter();
  TXlsWorkbookWriter(const TXlsWorkbookWriter&) = delete;
  TXlsWorkbookWriter& operator=(const TXlsWorkbookWriter&) = delete;

  // Starts the workbook: its sheets' titles in workbook order (titles are made valid: see
  // XlsSheetTitle; no title at all gives one sheet "Sheet1") and the data font (fonts 1 to 3,
  // the font of XF 15).
  void WriteGlobals(const std::vector<std::string>& sheetTitles, const TxlsFont& dataFont);
  bool GlobalsWritten() const { return globals_; }
  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  const TxlsFont& DataFont() const { return dataFont_; }

  // Sheet number: the position in WriteGlobals' titles. Each sheet is begun at most once.
  void BeginSheet(int sheet, const TXlsSheetSetup& setup);
  // Writes the column widths (COLINFO, see WidenColumn), a ROW record with its height for each
  // row with a font larger than the default row height holds, DIMENSIONS (rowCount rows and
  // colCount columns, enlarged to cover every written cell), WINDOW2, SELECTION and EOF. Only the
  // first sheet of the workbook is selected and displayed.
  void EndSheet(int rowCount, int colCount);
  // Sheet column col of the open sheet becomes chars characters wide when it is narrower; widths
  // only grow. The COLINFO records get their widths when the sheet ends (a column that had none
  // gets one then).
  void WidenColumn(int col, int chars);
  // The width of sheet column col of the open sheet in characters (0: the default width).
  int ColumnWidth(int col) const;
  // The font size (points) of the cells of an XF.
  int FontSize(int xf);
  bool SheetOpen() const { return current_ >= 0; }
  int CurrentSheet() const { return current_; }

  void WriteBlank(int row, int col, int xf);
  void WriteNumber(int row, int col, int xf, double value);
  void WriteBoolErr(int row, int col, int xf, bool value);
  // The text's index in the shared-string table (see TXlsSharedStrings::Add; a text of more than
  // 32767 characters raises EXlsStringTooLong and is not added).
  std::uint32_t AddSST(std::string_view text);
  void WriteLabelSST(int row, int col, int xf, std::uint32_t sstIndex);
  // A string cell: nothing for an empty text; a text of more than 32767 characters raises
  // EXlsStringTooLong "Cell R%d,C%d: String length more than 32767 bytes" (0-based row and
  // column) before anything is added or written.
  void WriteLabel(int row, int col, int xf, std::string_view text);
  // FUNC(column range firstRow..lastRow) in the cell's own column, with its result computed
  // from the numbers written in that column of the current sheet (AVERAGE of none: #DIV/0!,
  // SUM/MIN/MAX of none: 0). Those must be the range's numbers: the sheet layout puts numbers
  // only in data rows. A range with lastRow < firstRow (no data rows) refers to the row above
  // the first data row. aggNone writes nothing.
  void WriteFormula(int row, int col, int xf, TxlsAggregate aggregate, int firstRow, int lastRow);

  // The XF number of a number-format text and a cell format (none: the defaults), registered
  // when new (TXlsFormatRegistry::GetXFIndex).
  int GetXFIndex(std::string_view formatText, const TxlsFormat* format, const TxlsFont& dataFont) {
    return registry_.GetXFIndex(formatText, format, dataFont);
  }
  TXlsFormatRegistry& Registry() { return registry_; }
  TXlsSharedStrings& Strings() { return strings_; }

  // Completes the workbook and writes the file (see above).
  void Finish();
  bool Finished() const { return finished_; }

private:
  struct Sheet {
    std::string Title;
    bool Begun = false;
    std::int64_t Offset = 0;         // BOF position in the spool
    std::int64_t DimensionsPos = 0;  // DIMENSIONS record position in the spool
    int Rows = 0, Cols = 0;          // extent of the written cells
  };
  struct ColumnTotals {
    std::uint32_t Count = 0;
    double Sum = 0, Min = 0, Max = 0;
  };

  void Emit();  // writes rec_ to the spool
  void CellCheck(int row, int col, int xf);
  // The row heights the fonts of the open sheet's rows need: the current row is kept until a
  // cell of another row is written.
  void EndRowHeight();
  void BuildGlobals(std::vector<std::uint8_t>& g, std::vector<std::size_t>& boundSheetPos) const;

  TStream& output_;
  std::unique_ptr<TStream> spool_;
  TXlsFormatRegistry registry_;
  TXlsSharedStrings strings_;
  TxlsFont dataFont_;
  std::vector<Sheet> sheets_;
  std::vector<ColumnTotals> totals_;
  // Column widths of the open sheet: the width (characters, 0 the default), whether it grew, and
  // the spool position of the column's COLINFO record (-1: none written yet).
  std::vector<int> colWidth_;
  std::vector<bool> colGrown_;
  std::vector<std::int64_t> colInfoPos_;
  // Row heights of the open sheet: the current row's largest font and column range, and the rows
  // that need a ROW record (row, first column, last column + 1, font size).
  struct RowFont {
    int Row = -1, FirstCol = 0, EndCol = 0, Size = 0;
  };
  RowFont rowFont_;
  std::vector<RowFont> tallRows_;
  std::vector<int> xfFontSize_;  // by XF number, 0 until looked up
  TBiffRecord rec_;
  int current_ = -1;
  bool globals_ = false;
  bool finished_ = false;
};
