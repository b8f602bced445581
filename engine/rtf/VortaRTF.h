// RTF exporter (the Word and RTF formats): one bordered table on an A4 page with the header lines
// above and the footer lines below, written through an RTF writer whose font and colour tables
// can still grow after the head has been written. Lines end with CR LF; the file is plain ASCII.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Vorta.h"
#include "VortaOptions.h"
#include "VortaPage.h"
#include "RtfList.h"
#include "spool.h"

class TMarkupRow;
class TPreparedRows;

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

// What a column asks of the table: its width in twips and whether it keeps it (a number column,
// whose values must not wrap).
struct TRTFColumnNeed {
  std::int64_t Width = 0;
  bool Keeps = false;
};
// The widths of a table's cells in twips (each "\\cellx" less the one before), from what the
// columns ask for. No cell is narrower than MinWidth, five characters of the font size (610 twips
// at 10 pt). When the cells do not fit the portrait page's text width with the text columns at
// that width, the page turns to landscape; text columns are narrowed in proportion down to
// MinWidth while the number columns keep their widths. When even that is too wide, the columns
// are set in bands that each fit the text width, every band beginning with the first column;
// a text column is then at most a quarter of the text width, a number column at most what the
// first column leaves (the first column, a number, at most half).
struct TRTFTableLayout {
  std::vector<std::int64_t> Widths;
  std::int64_t MinWidth = 0;
  bool Landscape = false;
  // The columns of each band, in order; one band of every column when the table fits the page.
  std::vector<std::vector<int>> Bands;
};
TRTFTableLayout RTFTableLayout(const std::vector<TRTFColumnNeed>& columns, int fontSize, bool landscape);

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
  // The width pass: every column the user gave no width to is as wide as the widest text it shows.
  // The values it formats are kept for the rows (preparedRows_).
  void MeasureColumns();
  // The cell, of the current row and prepared, is a number wider than its cell: it shows "###".
  bool ShowsFill(const TVortaCol& cell, bool isNull) const;
  // The row definition and, with captions, the caption row of the band's columns.
  void WriteRowDefinition(const std::vector<int>& band);
  void WriteCaptions(const std::vector<int>& band);
  // The cells of the current row in the band's columns, as prepared by WriteDataRow, then "\\row".
  void ComposeBand(const std::vector<int>& band, TMarkupRow& out);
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
  std::vector<int> numberChars_;  // by column: the characters a number cell holds; -1: no number column
  std::vector<char> hidden_;      // by cell of the current row: a number too wide, shown as "###"
  std::int64_t hiddenCount_ = 0;
  std::unique_ptr<TRecordSpool> bands_;  // per row the texts of the bands after the first
  std::vector<std::string> bandTexts_;
  std::unique_ptr<TPreparedRows> preparedRows_;  // the values the width pass formatted
};
