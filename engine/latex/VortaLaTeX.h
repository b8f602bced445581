// LaTeX exporter: a complete document with one table ("longtable", which breaks across pages; a
// plain "tabular" for LaTeX 2.09), a rule under every row. Every line ends with CR LF. The text is
// UTF-8: pdflatex sets Western text, xelatex any script.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Vorta.h"
#include "VortaCharsets.h"
#include "VortaCommon.h"

class TMarkupRow;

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
  // The position in the output file (the converted bytes); InsertTexts inserts converted bytes at
  // such positions, after Finish.
  std::int64_t TargetPosition() { return target_->Position(); }
  void InsertTexts(std::initializer_list<TStreamInsert> inserts);

private:
  TStream* target_;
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

class TVortaLaTeX : public TVortaFormatText {
public:
  TVortaLaTeX();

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
  TVLaTeXWriter& LaTeXWriter() const;
  // Right-to-left runs are marked where the preamble defines their mark (LaTeX2e).
  bool RightToLeftRuns() const { return Options.LaTeXVersion == LaTeX2e; }
  std::string TableEnvironment() const;
  void WriteScriptFonts(TVLaTeXWriter& w);
  std::vector<int> measured_;  // by column: its widest caption or cell line (LaTeXTextWidth)
  std::int64_t packageAt_ = -1, bodyAt_ = -1;  // the output's positions for the landscape page
  // "\endhead" after the rows that open every page (LaTeX2e only).
  void EndHead();
  void ComposeDataRow(bool formatted, TMarkupRow& out);
  bool documentBegun_ = false;
  bool tableBegun_ = false;
  bool hasMemo_ = false;
  std::vector<bool> memoColumns_;  // by column: a paragraph column
  std::vector<TLaTeXPieces> pieces_;  // by cell of the row being written: the pieces of a paragraph cell
  std::vector<char> memoCells_;       // by cell: its pieces are read from pieces_
  std::string rowText_;               // the row being composed (its storage kept from row to row)
};

// The preamble lines that, under xelatex, give every script a font that has it (the text font,
// DejaVu Sans for Hebrew and Arabic, Noto Sans CJK or WenQuanYi Micro Hei for Han, Kana and
// Hangul, Symbola for emoji and the other pictographs, each found with \IfFontExistsTF), switched between XeTeX character classes, and define
// "\VortaRL{...}" (right to left with \beginR ... \endR; its plain text under other engines).
const std::vector<std::string>& LaTeXScriptFontLines();

// How a table's columns fit the page: with canTurn (pdflscape can be loaded) a table wider than a
// portrait line (the widths of a 10 pt article or book on A4 paper) is set on a landscape page
// (Landscape); Outside counts the columns whose right edge is still past the line. Every column is
// taken at 0.55 em a character of its widest line, a paragraph column at the quarter em a
// character of its width that it narrows to, with its gaps and rule.
struct TLaTeXColumnWidth {
  int Chars = 0;
  bool Paragraph = false;
};
struct TLaTeXTableFit {
  bool Landscape = false;         // turned to a landscape page
  bool AlreadyLandscape = false;  // the document's page is landscape (its class options say so)
  int Outside = 0;
};
TLaTeXTableFit LaTeXTableFit(const std::vector<TLaTeXColumnWidth>& columns, bool canTurn, bool landscapePage);
// The characters of the widest line of text, Han, Kana, Hangul and full-width forms counting two.
int LaTeXTextWidth(std::string_view text);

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
