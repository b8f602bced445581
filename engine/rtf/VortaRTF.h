// RTF exporter (the Word and RTF formats): one bordered table on an A4 page with the header lines
// above and the footer lines below, written through an RTF writer whose font and colour tables
// can still grow after the head has been written. Lines end with CR LF; the file is plain ASCII.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Vorta.h"
#include "VortaPage.h"
#include "RtfList.h"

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

class TRTFOptions : public TObject {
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
  TVortaPageOrientation PageOrientation = poPortrait;

  // From a TRTFOptions: both fonts and the orientation; EAssignError from anything else.
  void Assign(const TObject& source);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  TFont defaultFont_, headerFont_;
};

// The widths of a table's cells in twips (each "\\cellx" less the one before), from the widths the
// columns ask for. No cell is narrower than MinWidth, five characters of the font size (610 twips
// at 10 pt). When the cells do not fit the portrait page's text width even at that width, the
// page turns to landscape; cells wider than the text width together are narrowed in proportion
// down to MinWidth; when even MinWidth for every cell is too wide, every cell has MinWidth and
// Overflow is how far the table runs past the right margin.
struct TRTFTableLayout {
  std::vector<std::int64_t> Widths;
  std::int64_t MinWidth = 0;
  std::int64_t Overflow = 0;
  std::int64_t Fitting = 0;  // with Overflow: how many cells fit the text width
  bool Landscape = false;
};
TRTFTableLayout RTFTableLayout(const std::vector<std::int64_t>& widths, int fontSize, bool landscape);

// A stop only records the request (the base Abort); EndExport writes the closing lines and the
// final brace once however the export ends, and writes the head first when it was never written.
class TVortaRTF : public TVortaFormatText {
public:
  TVortaRTF();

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

  bool headWritten_ = false;  // the document's group is open
  std::string rowText_;       // the row being composed (its storage kept from row to row)
};
