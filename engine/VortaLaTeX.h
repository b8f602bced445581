// LaTeX exporter: a complete document with one "tabular" environment, a rule under every row.
// Every line ends with CR LF.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "Vorta.h"
#include "VortaCharsets.h"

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
  // Ends the converted output; nothing for UTF-8.
  void Finish() { FinishEncoding(); }
};

class TVortaLaTeX : public TVortaFormatText {
public:
  TVortaLaTeX() = default;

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
  bool documentBegun_ = false;
  bool tableBegun_ = false;
};

// text as LaTeX source of a table cell: the special characters escaped, line breaks as lines of
// a nested one-column table, other control characters as "?". With utf8 true (no code page) a
// character that LaTeX's utf8 input encoding cannot set with the standard fonts becomes "?".
std::string LaTeXText(std::string_view text, std::string_view specials, bool utf8);
// True for the characters beyond ASCII that LaTeX's utf8 input encoding sets with its standard
// fonts (OT1 and TS1).
bool LaTeXCanSet(char32_t c);
