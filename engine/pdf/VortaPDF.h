// PDF exporter: the source as a ruled table on PDF pages: optional header lines, one caption row,
// one row per record with rules between the rows and at the column boundaries, a page break when
// a row no longer fits, and optional footer lines after the table. The file itself is written
// by TPDFDocument (PdfDocument.h); texts are converted to the fonts' encodings (WinAnsi by
// default) and escaped for PDF strings.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "PdfDocument.h"
#include "PdfLines.h"
#include "Vorta.h"
#include "VortaCommon.h"
#include "VortaOptions.h"
#include "VortaPage.h"
#include "VortaPreparedRows.h"
#include "VortaPagedWidths.h"

// Page size, units, orientation and margins. Sizes and margins are held as whole points and
// read and written through the published properties in Units.
class TVortaPDFPageOptions : public TObject {
public:
  // Units inch, portrait, margins left 1.18, bottom 0.79, right 0.59, top 0.79 inches, A4.
  TVortaPDFPageOptions();

  TVortaUnits Units = unInch;  // changing it converts nothing

  TVortaPageFormat Format() const { return format_; }
  // A format other than pfUser sets the portrait size of that format, whatever the orientation.
  void SetFormat(TVortaPageFormat value);
  // In Units; writing sets the format to pfUser, even when the value is unchanged.
  double Width() const { return DotToUnits(Units, width_); }
  double Height() const { return DotToUnits(Units, height_); }
  void SetWidth(double value);
  void SetHeight(double value);
  TVortaPageOrientation Orientation() const { return orientation_; }
  // Swaps width and height and turns the margins with the page.
  void SetOrientation(TVortaPageOrientation value);
  double MarginLeft() const { return DotToUnits(Units, marginLeft_); }
  double MarginRight() const { return DotToUnits(Units, marginRight_); }
  double MarginTop() const { return DotToUnits(Units, marginTop_); }
  double MarginBottom() const { return DotToUnits(Units, marginBottom_); }
  void SetMarginLeft(double value) { marginLeft_ = UnitsToDot(Units, value); }
  void SetMarginRight(double value) { marginRight_ = UnitsToDot(Units, value); }
  void SetMarginTop(double value) { marginTop_ = UnitsToDot(Units, value); }
  void SetMarginBottom(double value) { marginBottom_ = UnitsToDot(Units, value); }

  // The sizes in points.
  int WidthDots() const { return width_; }
  int HeightDots() const { return height_; }
  int MarginLeftDots() const { return marginLeft_; }
  int MarginRightDots() const { return marginRight_; }
  int MarginTopDots() const { return marginTop_; }
  int MarginBottomDots() const { return marginBottom_; }

  // (0, 0, width - 1, height - 1).
  const TPDFBox& PageBox();
  // (left margin, bottom margin, width - right margin - 1, height - top margin - 1).
  const TPDFBox& MarginBox();

  // Copies Units, Format, the size, Orientation and the margins as points; EAssignError from
  // anything but TVortaPDFPageOptions.
  void Assign(const TObject& source);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  TVortaPageFormat format_ = pfUser;
  int width_ = 595, height_ = 841;
  TVortaPageOrientation orientation_ = poPortrait;
  int marginLeft_ = 0, marginRight_ = 0, marginTop_ = 0, marginBottom_ = 0;
  TPDFBox pageBox_, marginBox_;
};

// The table's spacing and grid line.
struct TPDFTableSpacing {
  double RowSpacing = 1.0;     // a fraction of the font size
  double ColSpacing = 3.0;     // in average characters
  int GridLineWidth = 1;       // points
  static constexpr std::span<const TOptionDescriptor<TPDFTableSpacing>> Options();
};
// Bounded so that the layout, which adds and multiplies them, never overflows.
inline constexpr TOptionDescriptor<TPDFTableSpacing> PDFTableSpacingOptions[] = {
    Option<&TPDFTableSpacing::ColSpacing>("PDF", "ColSpacing", "PDFColSpacing", 0, 1000),
    Option<&TPDFTableSpacing::RowSpacing>("PDF", "RowSpacing", "PDFRowSpacing", 0, 1000),
    Option<&TPDFTableSpacing::GridLineWidth>("PDF", "GridLineWidth", "PDFGridLineWidth", 0, 14400),
};
constexpr std::span<const TOptionDescriptor<TPDFTableSpacing>> TPDFTableSpacing::Options() {
  return PDFTableSpacingOptions;
}

// Fonts, spacing, grid and page settings of the PDF exporter.
class TPDFOptions : public TObject, public TPDFTableSpacing {
public:
  TPDFOptions();

  TPDFFont& HeaderFont() { return headerFont_; }
  TPDFFont& CaptionFont() { return captionFont_; }
  TPDFFont& DataFont() { return dataFont_; }
  TPDFFont& FooterFont() { return footerFont_; }
  const TPDFFont& HeaderFont() const { return headerFont_; }
  const TPDFFont& CaptionFont() const { return captionFont_; }
  const TPDFFont& DataFont() const { return dataFont_; }
  const TPDFFont& FooterFont() const { return footerFont_; }
  // The setters copy.
  void SetHeaderFont(const TPDFFont& f) { headerFont_.Assign(f); }
  void SetCaptionFont(const TPDFFont& f) { captionFont_.Assign(f); }
  void SetDataFont(const TPDFFont& f) { dataFont_.Assign(f); }
  void SetFooterFont(const TPDFFont& f) { footerFont_.Assign(f); }
  TVortaPDFPageOptions& PageOptions() { return pageOptions_; }
  const TVortaPDFPageOptions& PageOptions() const { return pageOptions_; }
  void SetPageOptions(const TVortaPDFPageOptions& p) { pageOptions_.Assign(p); }

  TColor GridLineColor = 0;    // black

  // Copies the fonts, the page options and the four plain values; EAssignError from anything
  // but TPDFOptions.
  void Assign(const TObject& source);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  TPDFFont headerFont_{"HeaderFont"}, captionFont_{"CaptionFont"}, dataFont_{"DataFont"}, footerFont_{"FooterFont"};
  TVortaPDFPageOptions pageOptions_;
};

// The writer of one PDF export: owns the document over the output stream.
class TVPDFWriter : public TVortaWriter {
public:
  TVPDFWriter(TVorta& owner, TStream& stream) : TVortaWriter(owner, stream), document_(stream) {}
  TPDFDocument& Document() { return document_; }

private:
  TPDFDocument document_;
};

class TVortaPDF : public TVortaFormatText {
public:
  TVortaPDF();  // cells are read through Text()
  ~TVortaPDF() override;

  // Threads that draw the rows besides the export thread, where nothing but the exporter decides how
  // a row looks (no row or cell events): -1 as many as the machine suggests, 0 none. The file is the
  // same either way.
  int DrawingThreads = -1;

  TPDFOptions& Options() { return options_; }
  const TPDFOptions& Options() const { return options_; }
  void SetOptions(const TPDFOptions& o) { options_.Assign(o); }

  std::unique_ptr<TVortaWriter> GetWriterClass(TStream& stream) override;
  // Measures what every column prints (unless the user gave its width), fits the columns to the
  // page (see VortaColumnFit.h) and begins the document.
  void BeginExport() override;
  void BeforeExport() override;
  // The columns of the bands after the first, each on pages of its own: the rows again.
  void AfterExport() override;
  void WriteCaptionRow() override;
  // Where the width pass kept every cell as it is shown, the rows are read back from there.
  void FetchRow() override;
  void WriteDataRow() override;
  // Finishes the file however the export ended: a complete PDF with its page tree,
  // cross-reference table and trailer.
  void EndExport() override;
  // "\", "(" and ")" get a backslash before them.
  std::string NormalizeText(const std::string& text) override;
  std::string GetSpecialCharacters() override { return "\\()"; }

  // The column boundaries of the band being written (one more than it has columns).
  const std::vector<int>& ColumnX() const { return columnX_; }
  // The columns of the band being written, by their position in Columns().
  const std::vector<int>& BandColumns() const { return bandColumns_; }
  // How many bands the table's columns take (1 when they fit the page's width).
  int BandCount() const { return static_cast<int>(bands_.size()); }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  class TRowWorkers;
  friend class TRowWorkers;
  // Where rows are drawn: the file's document, or a part of it composed on another thread; the place
  // on the page and what was counted there. A dry pen only places the rows: it draws nothing, and
  // counts the objects the pages it begins take.
  struct TPen {
    TPDFDocument* Doc = nullptr;
    int CurrentY = 0, TableTop = 0;
    bool Dry = false;
    int Objects = 0;         // dry: the last object's number
    bool DrewText = false;   // dry: a text was drawn
    bool Broke = false;      // dry: a page was begun
    std::int64_t CutCells = 0;     // cells clipped at their column's edge
    std::int64_t FilledCells = 0;  // numbers shown as "###"
    std::vector<bool> CutInRow;    // per cell of the row being drawn: cut once already
  };
  TPDFDocument& Document() const;
  // Begins the document, adds the four fonts and opens the first page; tolerant: finishing after
  // a failure, where a font already added is not an error.
  void StartDocument(bool tolerant);
  void WriteHeaderLines();
  void WriteFooterLines();
  // Header or footer lines in their font, breaking to a new page where they no longer fit.
  void WriteTextLines(const TStringList& lines, const TPDFFont& font);
  void DrawColumnLines(TPen& pen, int top, int bottom);
  void TableRule(TPen& pen, int y);
  // The widest text of every column in points (its values as printed, its caption), the width the
  // user gave where there is one; then the bands of columns that fit the page.
  void PlanColumns();
  // What the width pass finds of the columns it measures (those marked in Measured): each one's
  // widest text, a number column's widths of its numbers, a text column's widest word (measured until
  // one reaches WordCap).
  struct TMeasuredColumns {
    std::vector<bool> Measured;
    std::vector<int> Widest, Words;
    std::vector<TShownWidths> Numbers;
    int WordCap = 0;
  };
  // The rows' pass: measures the rows the export will write, keeping them for it where it may.
  void MeasureRows(TMeasuredColumns& found);
  void MeasureCell(TVortaCol& cell, TMeasuredColumns& found);
  // The cells of the row get their texts from the row the width pass kept.
  void TakeShownRow();
  // The text of the cell at position in the row as the rows show it: the value the width pass
  // formatted where it kept one (prepared: the kept row is there). Returns the width the pass measured
  // of that text in the data font, -1 where it measured none.
  // laidOut (where given): the width pass laid the text out (false where it measured none).
  int PrepareCell(int position, TVortaCol& cell, bool prepared, bool* laidOut = nullptr);
  // Makes band b the one written: its columns and their boundaries.
  void UseBand(std::size_t b);
  // One cell of a row being drawn: its lines (views of its text, with their widths), alignment and colour.
  struct TRowCell {
    std::vector<TPDFLine> Lines;
    TVortaColAlign Align = ecaLeft;
    TColor Color = 0;
    TColor Background = clWhite;  // white: none drawn
    bool Filled = false;          // a number too wide for its column, shown as "###"
    bool RightToLeft = false;     // a paragraph written from right to left: aligned at its start
  };
  // The cell's lines in the pen's document's current font: a number on one line, or "###" where it
  // does not fit the inner width; any other text wrapped. measured: the text's width in that font
  // where known (-1 where not).
  void SetCellText(TPen& pen, TRowCell& cell, std::string_view text, bool number, int inner, int measured = -1);
  // Draws a row of cells in the band's columns, its lines going on on the next page where the page
  // ends; mayBreak: a row that does not fit below moves to the next page first.
  void DrawRow(TPen& pen, std::span<const TRowCell> cells, const TPDFFont& font, bool mayBreak);
  // Ends the table on the page and begins the next page with a rule.
  void BreakPage(TPen& pen, const TPDFFont& font);
  // Draws a line of a cell at x on the baseline y in column i of the row between bottom and top,
  // clipped to the column where it would reach beyond it; true when clipped.
  bool DrawCell(TPen& pen, std::size_t i, int x, int y, int width, int bottom, int top, std::string_view text,
                TColor color);
  // Draws the current data row here; cellsPrepared: its cells have their texts already, and the
  // widths the width pass measured of them are in measuredInRow_.
  void DrawDataRow(bool cellsPrepared);
  // A data row handed to the drawing threads; the rows handed over so far drawn into the document.
  void CollectRow();
  void FinishRows();
  int Step(const TPDFFont& f) const;
  int Half(const TPDFFont& f) const;
  TColor GridColor() const;

  TPDFOptions options_;
  std::vector<int> columnX_;
  TPen pen_;                      // on the file's document
  TPDFBox margin_;                // the page's margin box, for the rows
  bool docBegun_ = false;         // BeginDoc has run for this export
  bool documentStarted_ = false;  // ... and the fonts and the first page are there
  std::vector<std::vector<std::pair<int, int>>> bands_;  // per band: (column, width in points)
  std::size_t band_ = 0;               // the band being written
  std::vector<int> bandColumns_;       // its columns
  std::vector<TVortaColAlign> bandAlign_;  // ... their alignment
  std::vector<bool> bandNumber_;       // ... and whether they hold numbers
  std::vector<bool> numberColumn_;     // per column: a number, never wrapped
  bool bandMarked_ = false;            // bandMark_ holds the first row's place for the later bands
  TBookmark bandMark_ = 0;
  std::vector<TRowCell> rowCells_;     // reused from row to row
  std::vector<int> measuredInRow_;     // per cell of the row being handed over: its measured width
  std::vector<bool> laidInRow_;        // ... and whether its text was laid out
  std::vector<std::string_view> textInRow_;  // ... and its text
  std::vector<std::string> captions_;  // the captions being drawn
  std::unique_ptr<TPreparedRows> preparedRows_;  // the values the width pass formatted
  std::unique_ptr<TShownRows> shownRows_;        // or every cell it read, as shown: the rows then
  std::unique_ptr<TRowWorkers> workers_;         // the threads drawing the rows, where they do
};
