// RTF exporter (the Word and RTF formats): one bordered table on an A4 page with the header lines
// above and the footer lines below, written through an RTF writer whose font and colour tables
// can still grow after the head has been written. Lines end with CR LF; the file is plain ASCII.
#pragma once
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Vorta.h"
#include "VortaOptions.h"
#include "VortaPage.h"
#include "RtfFontMetrics.h"
#include "RtfList.h"
#include "spool.h"

class TMarkupRow;
class TShownRows;

// The writer keeps the document's head (first line, font table, colour table) and inserts new
// table entries into the already written stream. A document must begin with OpenGroup,
// WriteHeader, WriteFontTable and WriteColorTable, in that order and with nothing between them.
class TVRTFWriter : public TVortaWriter {
public:
  TVRTFWriter(TVorta& owner, TStream& stream);

  TRTFHeader& Header() { return header_; }
  TRTFFontTable& Fonts() { return fonts_; }
  TRTFColorTable& Colors() { return colors_; }

  // "\ql", "\qc", "\qr"; other values the empty text.
  std::string AlignmentText(int align) const override;
  void OpenGroup() { Write("{"); }
  void CloseGroup() { Write("}"); }
  // "\rtf1\ansi\deff0" and the line "\deftab720" (with the header's values).
  void WriteHeader();
  void WriteFontTable();
  void WriteColorTable();
  void WritePar() { WriteLine("\\par"); }
  // Append to the tables; nothing is written.
  void AddFont(std::unique_ptr<TRTFFontTableItem> item) { fonts_.Add(std::move(item)); }
  void AddColor(std::unique_ptr<TRTFColorTableItem> item) { colors_.Add(std::move(item)); }
  // "\f<n>\fs<2 * size>" for the font's name, inserting a new table entry when the name is not in
  // the table yet; written as a line when writeIt.
  std::string FontRef(const TFont& font, bool writeIt);
  // "\cbpat<n>" (background) or "\cf<n>" with the colour's position in the table, inserting a new
  // entry when needed. Role colours, clDefault and clNone count as their fixed RGB (black for a
  // foreground, white for a background). Nothing is written.
  std::string ColorRef(TColor color, bool background);
  // Inserts text into the written stream at byte offset; writing then continues at the end.
  void InsertText(std::int64_t offset, std::string_view text);

private:
  TRTFHeader header_;
  TRTFFontTable fonts_;
  TRTFColorTable colors_;
};

// The page an export item gives the document.
struct TRTFPageOptions {
  TVortaPageOrientation PageOrientation = poPortrait;
  static constexpr std::span<const TOptionDescriptor<TRTFPageOptions>> Options();
};
// The wizard's shared item of several items keeps its own orientation where they differ.
inline constexpr TOptionDescriptor<TRTFPageOptions> RTFPageOptionDescriptors[] = {
    OrdinalOption<&TRTFPageOptions::PageOrientation>("RTF", "PageOrientation", "RTFPageOrientation", poLandscape + 1,
                                                     TOptionMerge::Keep),
};
constexpr std::span<const TOptionDescriptor<TRTFPageOptions>> TRTFPageOptions::Options() {
  return RTFPageOptionDescriptors;
}

class TRTFOptions : public TObject, public TRTFPageOptions {
public:
  TRTFOptions();
  TRTFOptions(const TRTFOptions& o) : TRTFOptions() { Assign(o); }
  TRTFOptions& operator=(const TRTFOptions& o) {
    Assign(o);
    return *this;
  }

  // Font of the document and of the data cells: Arial 10.
  TFont& DefaultFont() { return defaultFont_; }
  const TFont& DefaultFont() const { return defaultFont_; }
  void SetDefaultFont(const TFont& font) { defaultFont_.Assign(font); }
  // Font of the caption row: Arial 10 bold.
  TFont& HeaderFont() { return headerFont_; }
  const TFont& HeaderFont() const { return headerFont_; }
  void SetHeaderFont(const TFont& font) { headerFont_.Assign(font); }

  // From a TRTFOptions: both fonts and the orientation; EAssignError from anything else.
  void Assign(const TObject& source);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  TFont defaultFont_, headerFont_;
};

// A table's page and columns: the widths of its cells in twips (each "\\cellx" less the one before),
// band by band, as the column fitter gives them from what the columns measure in the fonts the
// document names (see VortaColumnFit.h). One band of every column where the table fits the page.
struct TRTFTableLayout {
  bool Landscape = false;
  std::vector<std::vector<int>> Bands;               // the columns of each band, in order
  std::vector<std::vector<std::int64_t>> Widths;     // their widths, band by band
  std::vector<std::int64_t> NumberRoom;              // by column: the narrowest it is in any band
  std::vector<char> Filled;                          // by column: some of its numbers show "###"
};

// A stop only records the request (the base Abort); EndExport writes the closing lines and the
// final brace once however the export ends, and writes the head first when it was never written.
class TVortaRTF : public TVortaFormatText {
public:
  TVortaRTF();
  ~TVortaRTF() override;

  TRTFOptions Options;
  void SetOptions(const TRTFOptions& options) { Options.Assign(options); }

  std::unique_ptr<TVortaWriter> GetWriterClass(TStream& stream) override;
  void BeginExport() override;
  void BeforeExport() override;
  void EndExport() override;
  void WriteCaptionRow() override;
  void WriteDataRow() override;
  std::string GetColCaption(int index) override;
  std::string GetColData(TVortaCol& cell) override;
  // Makes text safe as RTF text (RTFText): every cell and caption passes through here.
  std::string NormalizeText(const std::string& text) override { return RTFText(text); }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
  // The font and colour tables at the head grow while the rows are written.
  bool WritesForwardOnly() const override { return false; }

private:
  TVRTFWriter& RTFWriter() const;
  void WriteHead();
  // The width pass: the columns are measured in the document's fonts, and fitted to the page. The
  // cells it reads are kept as they are shown (shownRows_), and the rows are read back from there.
  void MeasureColumns();
  // The rows of the pass, each cell's text measured where measured[column]: the widest text and
  // word, and for a number column the width it asks for.
  struct TColumnWidths {
    std::int64_t Widest = 0, Word = 0, Within = 0;
  };
  void MeasureRows(std::vector<TColumnWidths>& widths, const std::vector<char>& measured, std::int64_t limit);
  // One row of the pass; false where a value no format reads ends the pass there.
  bool MeasureRow(std::vector<TColumnWidths>& widths, const std::vector<char>& measured, std::int64_t limit);
  // The width a number's text asks of its cell, in twips: its own, with padding and a margin for a
  // word processor's rounding.
  std::int64_t NumberNeed(std::string_view text);
  void FetchRow() override;
  // The cell of the current row, prepared: a number wider than its cell (need: the width it asks
  // for where known, else -1) shows "###".
  bool ShowsFill(const TVortaCol& cell, bool isNull, std::int64_t need);
  // The row definition and, with captions, the caption row of the band's columns.
  void WriteRowDefinition(std::size_t band);
  void WriteCaptions(std::size_t band);
  // The cells of the current row in the band's columns, as prepared by WriteDataRow, then "\\row".
  void ComposeBand(std::size_t band, TMarkupRow& out);
  // What a data cell of the column (-1: of none) begins with, up to its text, in cellStyle_ (which
  // ComposeBand keeps): kept from row to row while the column's alignment stays the same.
  const std::string& CellOpening(int column);
  // The bands after the first, each after a page break with its row definition and captions.
  void WriteFurtherBands();

  bool headWritten_ = false;  // the document's group is open
  bool tableBegun_ = false;   // the first band's row definition is written
  std::string rowText_;       // the row being composed (its storage kept from row to row)
  struct TCellOpening {
    int Align = -1;
    std::string Text;
  };
  std::vector<TCellOpening> cellOpenings_;  // by column + 1 (the first for a cell of no column)
  std::string cellStyle_;                   // the style cellOpenings_ were made with
  TRTFTableLayout layout_;
  std::unique_ptr<TFontMetrics> dataMetrics_;  // the data font's widths
  int dataSize_ = 10;                          // its size in points
  std::vector<char> hidden_;      // by cell of the current row: a number too wide, shown as "###"
  std::int64_t hiddenCount_ = 0;
  std::unique_ptr<TRecordSpool> bands_;  // per row the texts of the bands after the first
  std::vector<std::string> bandTexts_;
  std::unique_ptr<TShownRows> shownRows_;  // the cells the width pass read, as shown
  std::exception_ptr failure_;             // a value of the pass's last row no format reads
  int failedRow_ = 0;                      // that row, counted as the loop counts it
  // The opening of a run holding right-to-left text in the data font, and in the header font (see
  // RightToLeftRun).
  std::string rtlFont_;
  std::string headerRtlFont_;
};
