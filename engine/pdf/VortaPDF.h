// PDF exporter: the source as a ruled table on PDF pages: optional header lines, one caption row,
// one row per record with rules between the rows and at the column boundaries, a page break when
// a row no longer fits, and optional footer lines after the table. The file itself is written
// by TPDFDocument (PdfDocument.h); texts are converted to the fonts' encodings (WinAnsi by
// default) and escaped for PDF strings.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "PdfDocument.h"
#include "Vorta.h"
#include "VortaCommon.h"
#include "VortaPage.h"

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

// Fonts, spacing, grid and page settings of the PDF exporter.
class TPDFOptions : public TObject {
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

  double RowSpacing = 1.0;     // a fraction of the font size
  double ColSpacing = 3.0;     // in average characters
  int GridLineWidth = 1;       // points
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
  TVortaPDF() { FetchesViews = true; }  // cells are read through Text()

  TPDFOptions& Options() { return options_; }
  const TPDFOptions& Options() const { return options_; }
  void SetOptions(const TPDFOptions& o) { options_.Assign(o); }

  std::unique_ptr<TVortaWriter> GetWriterClass(TStream& stream) override;
  void BeginExport() override;
  void WriteCaptionRow() override;
  void WriteDataRow() override;
  // Finishes the file however the export ended: a complete PDF with its page tree,
  // cross-reference table and trailer.
  void EndExport() override;
  // "\", "(" and ")" get a backslash before them.
  std::string NormalizeText(const std::string& text) override;
  std::string GetSpecialCharacters() override { return "\\()"; }

  // The column boundaries of the current export (one more than there are columns).
  const std::vector<int>& ColumnX() const { return columnX_; }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  TPDFDocument& Document() const;
  // Begins the document, adds the four fonts and opens the first page; tolerant: finishing after
  // a failure, where a font already added is not an error.
  void StartDocument(bool tolerant);
  void WriteHeaderLines();
  void WriteFooterLines();
  // Header or footer lines in their font, breaking to a new page where they no longer fit.
  void WriteTextLines(const TStringList& lines, const TPDFFont& font);
  void DrawColumnLines(int top, int bottom);
  void TableRule(int y);
  // Draws a cell's text at x on the baseline y in column i of the row between bottom and top,
  // clipped to the column where it would reach beyond it (counted in cutCells_).
  void DrawCell(std::size_t i, int x, int y, int width, int bottom, int top, std::string_view text, TColor color);
  int Step(const TPDFFont& f) const;
  int Half(const TPDFFont& f) const;
  TColor GridColor() const;

  TPDFOptions options_;
  std::vector<int> columnX_;
  int currentY_ = 0;
  int tableTop_ = 0;
  bool docBegun_ = false;         // BeginDoc has run for this export
  bool documentStarted_ = false;  // ... and the fonts and the first page are there
  std::int64_t cutCells_ = 0;     // cells clipped at their column's edge
};
