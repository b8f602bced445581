// LaTeX exporter: a complete document with one table ("longtable", which breaks across pages; a
// plain "tabular" for LaTeX 2.09), a rule under every row. Every line ends with CR LF. The text is
// UTF-8: pdflatex sets Western text, xelatex any script.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Vorta.h"
#include "VortaCharsets.h"
#include "VortaCommon.h"

class TMarkupRow;
class TPreparedRows;
class TShownRows;
class TShownWidths;
struct TTableFit;
class TRecordSpool;

enum TLaTeXVersion : std::uint8_t { LaTeX209, LaTeX2e };
enum TLaTeXDocStyle : std::uint8_t { dsArticle, dsBook };

// "article", "book", or empty for any other value.
std::string LaTeXDocumentClass(int style);

class TLaTeXOptions : public TObject {
public:
  TLaTeXOptions() = default;
  TLaTeXOptions(const TLaTeXOptions& o) : TLaTeXOptions() { Assign(o); }
  TLaTeXOptions& operator=(const TLaTeXOptions& o) {
    Assign(o);
    return *this;
  }

  TLaTeXDocStyle DocumentStyle = dsArticle;
  std::string DocumentParams = "a4paper";  // options of the document class; empty: no brackets
  TLaTeXVersion LaTeXVersion = LaTeX2e;
  std::string Languages = "english";       // option of the babel package

  // The input code page, written after "cp"; 0: none, the text stays UTF-8.
  int CodePage() const { return codePage_; }
  void SetCodePage(int value) {
    if (value != codePage_) codePage_ = value;
  }

  // From a TLaTeXOptions: all five; EAssignError from anything else.
  void Assign(const TObject& source);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  int codePage_ = 0;
};

class TVLaTeXWriter : private TEncodedOutput, public TVortaWriter {
public:
  // codePage 0 writes the UTF-8 text unchanged; any other converts it into that code page, with
  // "?" for a character the code page lacks.
  TVLaTeXWriter(TVorta& owner, TStream& stream, int codePage = 0);

  // "\begin{Name}", followed by "{Param}" when Param is not empty.
  void BeginEnvironment(std::string_view name, std::string_view param);
  void EndEnvironment(std::string_view name);
  void HLine() { WriteLine("\\hline"); }
  void RowEnd() { WriteLine("\\\\"); }
  void UsePackage(std::string_view name, std::string_view packageOptions);
  // "\usepackage{Name}"
  void UsePackage(std::string_view name);
  // Ends the converted output; nothing for UTF-8.
  void Finish() { FinishEncoding(); }
};

// The pieces of LaTeXParagraphPieces one after another, without holding them.
class TLaTeXPieces {
public:
  TLaTeXPieces() = default;
  TLaTeXPieces(std::string_view text, std::string_view specials, int width, bool rightToLeft = false) {
    Reset(text, specials, width, rightToLeft);
  }
  // Starts on text, which must stay as it is while the pieces are read; with rightToLeft its
  // right-to-left runs are marked as AppendLaTeXCell marks them.
  void Reset(std::string_view text, std::string_view specials, int width, bool rightToLeft = false);
  bool HasMore() const { return inLine_ || !done_; }
  // Appends the next piece to out; false after the last.
  bool AppendNext(std::string& out);

private:
  std::string_view text_, line_;
  std::string specials_;
  std::array<bool, 256> plain_{};
  std::size_t pos_ = 0, maxChars_ = 0, chars_ = 0, width_ = 1;
  bool done_ = true, inLine_ = false, plainReady_ = false, rightToLeft_ = false;
};

// Every column is sized by the widest text it prints (its caption and its formatted values),
// measured in a pass over the rows: number columns ("r") at that width, never narrower; text, date
// and other columns as paragraph columns that share the room the numbers leave and wrap inside their
// cells. The table is set on a landscape page when it is wider than a portrait line; where the
// columns do not fit even then, they continue in further tables (bands) on new pages, each beginning
// with the first column where it leaves room. A number wider than its column shows "###".
class TVortaLaTeX : public TVortaFormatText {
public:
  TVortaLaTeX();
  ~TVortaLaTeX() override;

  TLaTeXOptions Options;
  TStringList Preambula;  // lines written before \begin{document} (LaTeX2e only)

  // Checks the code page, then exports into FileName.
  void Execute() override;
  std::unique_ptr<TVortaWriter> GetWriterClass(TStream& stream) override;
  void BeginExport() override;
  void EndExport() override;
  std::string GetCaptionRow() override;
  void WriteCaptionRow() override;
  std::string GetDataRow(bool formatted) override;
  // Where the width pass kept every cell as it is shown, the rows are read back from there.
  void FetchRow() override;
  void WriteDataRow() override;
  std::string GetColCaption(int index) override;
  std::string GetColData(TVortaCol& cell) override;
  std::string GetSpecialCharacters() override { return "#$%&\\^_{}~"; }
  std::string NormalizeText(const std::string& text) override;

  // Raises when a code page is set that the system cannot convert into.
  void CheckOptions() const;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  // One column of a band of the table: a paragraph column ("p{...pt}") of a width in characters
  // (where its texts' runs get break points); a number column's values besides, right-aligned, are
  // no wider than Room (hundredths of a point; -1: any width).
  struct TBandColumn {
    int Column = 0;
    std::string Spec;
    bool Number = false;
    int Chars = 1;
    int Room = -1;
  };
  using TBand = std::vector<TBandColumn>;

  TVLaTeXWriter& LaTeXWriter() const;
  // Right-to-left runs are marked where the preamble defines their mark (LaTeX2e).
  bool RightToLeftRuns() const { return Options.LaTeXVersion == LaTeX2e; }
  std::string TableEnvironment() const;
  void WriteScriptFonts(TVLaTeXWriter& w);
  // The width pass over the rows and the bands of columns that fit the page.
  void PlanColumns();
  void MeasureColumns(std::vector<int>& widest, std::vector<TShownWidths>& numbers, std::vector<int>& words);
  void PlaceBands(const TTableFit& fitted, int em);
  // The pass over the rows the loop will write, keeping every cell as shown (shownRows_): widest by
  // column (a number's in thousandths of an em, any other's in characters), numbers: the widths of a
  // number column's values, words: a text column's widest word in characters.
  void MeasureRows(std::vector<int>& widest, std::vector<TShownWidths>& numbers, std::vector<int>& words);
  void MeasureCell(TVortaCol& cell, std::vector<int>& widest, std::vector<TShownWidths>& numbers,
                   std::vector<int>& words);
  // The columns of all bands, each once.
  TBand AllColumns();
  // "\begin{longtable}" with the band's columns and the rule above the first row.
  void BeginTable(const TBand& band);
  void WriteCaptions(const TBand& band);
  // The tables of the bands after the first, from the spooled rows.
  void WriteFurtherBands();
  // "\endhead" after the rows that open every page (LaTeX2e only).
  void EndHead();
  // Formats the row's cells, from the width pass's values where it took them (written rows).
  void PrepareRow(bool formatted, bool written);
  enum class TFills { None, All, NotFirstColumn };  // which "###" cells are counted
  // The band's part of the current row (its cells already prepared), or with captions its captions.
  void ComposeBand(const TBand& band, bool captions, TFills fills, TMarkupRow& out);
  std::vector<TBand> bands_;
  bool landscape_ = false;        // the document is set on a turned page
  bool landscapeBegun_ = false;
  bool documentBegun_ = false;
  bool tableBegun_ = false;
  std::int64_t filledCells_ = 0;  // numbers shown as "###"
  int em_ = 1000;                 // the document's em, in hundredths of a point
  std::unique_ptr<TPreparedRows> preparedRows_;
  std::unique_ptr<TShownRows> shownRows_;   // or every cell as the width pass showed it: the rows then
  std::unique_ptr<TRecordSpool> bandRows_;  // per row, its text in each band after the first
  std::vector<std::string> bandTexts_;
  std::vector<int> cellOfColumn_;     // by column: its cell in the row being written, -1 for none
  std::vector<TLaTeXPieces> pieces_;  // by cell of the band being written: the pieces of a paragraph cell
  std::vector<char> memoCells_;       // by cell: its pieces are read from pieces_
  std::vector<std::string> captions_; // by cell of the band's caption row: its caption
  std::string rowText_;               // the row being composed (its storage kept from row to row)
};

// The preamble lines that, under xelatex, give every script a font that has it (the text font,
// DejaVu Sans for Hebrew and Arabic, Noto Sans CJK or WenQuanYi Micro Hei for Han, Kana and
// Hangul, Symbola for emoji and the other pictographs, each found with \IfFontExistsTF), switched between XeTeX character classes, and define
// "\VortaRL{...}" (right to left with \beginR ... \endR; its plain text under other engines).
const std::vector<std::string>& LaTeXScriptFontLines();

// text as LaTeX source of a table cell: the special characters escaped, quotes, the backquote and
// the ligatures "--" and ",," kept as typed, line breaks as lines of a nested one-column table,
// control characters in TeX's caret form with two hex digits ("^^1c"), made of characters that
// print as themselves. Every other character stays as it is.
std::string LaTeXText(std::string_view text, std::string_view specials);
// text as LaTeX source of a cell of a paragraph column width characters wide: its lines, and
// pieces of long lines of about ten lines of the column each, every piece ending after a blank
// where it holds one; each piece begins a table row of its own.
// Runs without a blank wider than the column get a break point ("\discretionary{}{}{}") after
// every four characters' width (Han, Kana, Hangul counting two, a control character's picture
// four; never before a combining mark or a joiner, nor between two Arabic letters), so that they
// break inside the column; shorter words are left to TeX's hyphenation.
std::vector<std::string> LaTeXParagraphPieces(std::string_view text, std::string_view specials, int width,
                                              bool rightToLeft = false);
// LaTeXText appended to out.
void AppendLaTeXText(std::string& out, std::string_view text, std::string_view specials);
// A line of LaTeX source as the user wrote it (header, footer, preamble): unchanged but for its
// control characters, written as in LaTeXText (tabs and line breaks stay: TeX reads them as blanks),
// and, with rightToLeft, its right-to-left runs marked as AppendLaTeXCell marks them (a run here
// ends before any of TeX's special characters, so that a mark never splits a group or a command).
std::string LaTeXSourceLine(std::string_view line, bool rightToLeft = false);
// AppendLaTeXText, with rightToLeft each right-to-left run of a line (from a Hebrew or Arabic
// letter over blanks, punctuation and digits to the last such letter or digit) as "\VortaRL{...}",
// which the document's preamble defines.
void AppendLaTeXCell(std::string& out, std::string_view text, std::string_view specials, bool rightToLeft);
