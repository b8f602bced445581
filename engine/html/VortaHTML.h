// HTML exporter: the rows of a source as one HTML table, in one page or in a set of numbered pages
// with navigation bars and an optional index page; the look comes from a generated style sheet,
// written into every page or into a separate file. Also the tag writer and the option objects of
// the pages (table, body, navigation bar).
#pragma once
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Vorta.h"
#include "VortaOptions.h"
#include "HtmlTemplates.h"

// ----------------------------------------------------------------------------------------------
// Options

// Font properties that the style sheet leaves to the browser.
enum TDefaultOption : std::uint8_t { doFontName, doFontSize };
// A set of TDefaultOption: bit n stands for the option of ordinal n.
using TDefaultOptions = std::uint8_t;
constexpr TDefaultOptions DefaultOptionBit(TDefaultOption o) { return static_cast<TDefaultOptions>(1u << o); }
constexpr bool HasDefaultOption(TDefaultOptions set, TDefaultOption o) { return (set & DefaultOptionBit(o)) != 0; }

// The data table's padding, spacing and border width, in pixels.
struct THTMLTableSpacing {
  int CellPadding = 4;
  int CellSpacing = 1;
  int Border = 1;
  static constexpr std::span<const TOptionDescriptor<THTMLTableSpacing>> Options();
};
// Pixels of the table's attributes, at most 1000.
inline constexpr TOptionDescriptor<THTMLTableSpacing> HTMLTableSpacingOptions[] = {
    Option<&THTMLTableSpacing::CellPadding>("HTML", "CellPadding", "HTMLCellPadding", 0, 1000),
    Option<&THTMLTableSpacing::CellSpacing>("HTML", "CellSpacing", "HTMLCellSpacing", 0, 1000),
    Option<&THTMLTableSpacing::Border>("HTML", "BorderWidth", "HTMLBorder", 0, 1000),
};
constexpr std::span<const TOptionDescriptor<THTMLTableSpacing>> THTMLTableSpacing::Options() {
  return HTMLTableSpacingOptions;
}

// The data table's look besides its spacing: background picture, attributes and colours.
struct THTMLTableLook {
  std::string BackgroundFileName;
  std::string AdvancedAttributes;  // the attributes' lines joined by line breaks
  TColor OddRowBgColor = 0;
  TColor HeadersRowFontColor = 0;
  TColor TableFontColor = 0;
  TColor TableBgColor = 0;  // the even rows'
  TColor HeadersRowBgColor = 0;
  static constexpr std::span<const TOptionDescriptor<THTMLTableLook>> Options();
};
// The wizard's shared item of several items takes the attributes where all agree and the first
// item's colours; it keeps its own background picture.
inline constexpr TOptionDescriptor<THTMLTableLook> HTMLTableLookDescriptors[] = {
    Option<&THTMLTableLook::BackgroundFileName>("HTML", "TableBackground", "HTMLTableBackgroundFileName",
                                                TOptionMerge::None),
    Option<&THTMLTableLook::AdvancedAttributes>("HTML", "TableAdvanced", "HTMLTableAdvancedAttributes"),
    ColorOption<&THTMLTableLook::OddRowBgColor>("HTML", "OddRowBackgroundColor", "HTMLOddRowBgColor",
                                                TOptionMerge::Copy),
    ColorOption<&THTMLTableLook::HeadersRowFontColor>("HTML", "HeadFontColor", "HTMLHeadersRowFontColor",
                                                      TOptionMerge::Copy),
    ColorOption<&THTMLTableLook::TableFontColor>("HTML", "DataFontColor", "HTMLTableFontColor", TOptionMerge::Copy),
    ColorOption<&THTMLTableLook::TableBgColor>("HTML", "EvenRowBackgroundColor", "HTMLTableBgColor",
                                               TOptionMerge::Copy),
    ColorOption<&THTMLTableLook::HeadersRowBgColor>("HTML", "HeadBackgroundColor", "HTMLHeadersRowBgColor",
                                                    TOptionMerge::Copy),
};
constexpr std::span<const TOptionDescriptor<THTMLTableLook>> THTMLTableLook::Options() {
  return HTMLTableLookDescriptors;
}

// The data table: border, padding, spacing, background picture, row colours.
class TTableOptions : public TObject {
public:
  TTableOptions() = default;

  int CellPadding() const { return spacing_.CellPadding; }
  int CellSpacing() const { return spacing_.CellSpacing; }
  int Border() const { return spacing_.Border; }
  THTMLTableSpacing& Spacing() { return spacing_; }
  const THTMLTableSpacing& Spacing() const { return spacing_; }
  // Extra table attributes: stored and copied with the options, written into no page.
  TStringList& AdvancedAttributes() { return advancedAttributes_; }
  const TStringList& AdvancedAttributes() const { return advancedAttributes_; }
  TColor OddRowBgColor() const { return oddRowBgColor_; }
  TColor HeadersRowFontColor() const { return headersRowFontColor_; }
  TColor TableFontColor() const { return tableFontColor_; }
  TColor TableBgColor() const { return tableBgColor_; }
  TColor HeadersRowBgColor() const { return headersRowBgColor_; }
  // Any colour but white draws a frame of that colour around the table.
  TColor BorderColor() const { return borderColor_; }
  const std::string& BackgroundFileName() const { return backgroundFileName_; }

  void SetCellPadding(int v) { spacing_.CellPadding = v; }
  void SetCellSpacing(int v) { spacing_.CellSpacing = v; }
  void SetBorder(int v) { spacing_.Border = v; }
  // Copies the lines of the given list; a missing list changes nothing.
  void SetAdvancedAttributes(const TStringList* v) {
    if (v) advancedAttributes_.Assign(*v);
  }
  void SetOddRowBgColor(TColor v) { oddRowBgColor_ = v; }
  void SetHeadersRowFontColor(TColor v) { headersRowFontColor_ = v; }
  void SetTableFontColor(TColor v) { tableFontColor_ = v; }
  void SetTableBgColor(TColor v) { tableBgColor_ = v; }
  void SetHeadersRowBgColor(TColor v) { headersRowBgColor_ = v; }
  void SetBorderColor(TColor v) { borderColor_ = v; }
  void SetBackgroundFileName(std::string_view v) { backgroundFileName_ = std::string(v); }
  // The look as its struct (the attributes' lines without the last line break), and back.
  THTMLTableLook Look() const;
  void SetLook(const THTMLTableLook& v);

  // From another TTableOptions: every published property. Any other source changes nothing.
  void Assign(const TObject& source);
  // Keys "CellPadding", "CellSpacing", "BorderWidth", "TableBackground", "TableAdvanced",
  // "OddRowBackgroundColor", "HeadFontColor", "DataFontColor", "EvenRowBackgroundColor",
  // "HeadBackgroundColor", always in the section "HTML" (section is not used).
  void SaveToIni(TIniFile& ini, std::string_view section = "HTML") const;
  // Reads them back; missing colour keys take the classic template's colours. A colour text
  // that is neither a colour name nor a number raises EConvertError (values read before stay).
  void LoadFromIni(const TIniFile& ini, std::string_view section = "HTML");

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  THTMLTableSpacing spacing_;
  TStringList advancedAttributes_;
  TColor oddRowBgColor_ = 0;
  TColor headersRowFontColor_ = 0;
  TColor tableFontColor_ = 0;
  TColor tableBgColor_ = 0;
  TColor headersRowBgColor_ = 0;
  TColor borderColor_ = clWhite;
  std::string backgroundFileName_;
};

// The page body's look: background, link colours, the text font's name and colour, attributes.
struct THTMLBodyOptions {
  TColor BackgroundColor = 0;
  std::string BackgroundFileName;
  TColor VLinkColor = 0;
  TColor LinkColor = 0;
  TColor ALinkColor = 0;
  std::string FontName;
  TColor FontColor = 0;
  std::string AdvancedAttributes;  // the attributes' lines joined by line breaks
  static constexpr std::span<const TOptionDescriptor<THTMLBodyOptions>> Options();
};
// The wizard's shared item of several items takes the file and font names where all agree in any
// case, the attributes where all agree, and the first item's colours.
inline constexpr TOptionDescriptor<THTMLBodyOptions> HTMLBodyOptionDescriptors[] = {
    ColorOption<&THTMLBodyOptions::BackgroundColor>("HTML", "BackgroundColor", "HTMLBackgroundColor",
                                                    TOptionMerge::Copy),
    Option<&THTMLBodyOptions::BackgroundFileName>("HTML", "BackgroundFile", "HTMLBackgroundFileName",
                                                  TOptionMerge::CompareAnyCase),
    ColorOption<&THTMLBodyOptions::VLinkColor>("HTML", "VLinkColor", "HTMLVLinkColor", TOptionMerge::Copy),
    ColorOption<&THTMLBodyOptions::LinkColor>("HTML", "LinkColor", "HTMLLinkColor", TOptionMerge::Copy),
    ColorOption<&THTMLBodyOptions::ALinkColor>("HTML", "ALinkColor", "HTMLALinkColor", TOptionMerge::Copy),
    Option<&THTMLBodyOptions::FontName>("HTML", "FontName", "HTMLFontName", TOptionMerge::CompareAnyCase),
    ColorOption<&THTMLBodyOptions::FontColor>("HTML", "FontColor", "HTMLFontColor", TOptionMerge::Copy),
    Option<&THTMLBodyOptions::AdvancedAttributes>("HTML", "BodyAdvanced", "HTMLAdvancedAttributes"),
};
constexpr std::span<const TOptionDescriptor<THTMLBodyOptions>> THTMLBodyOptions::Options() {
  return HTMLBodyOptionDescriptors;
}

// The page body: background, link colours, text font.
class THTMLOptions : public TObject {
public:
  THTMLOptions();  // text font "Arial", DefaultOptions [doFontSize]

  TColor BackgroundColor() const { return backgroundColor_; }
  const std::string& BackgroundFileName() const { return backgroundFileName_; }
  TColor VLinkColor() const { return vLinkColor_; }
  TColor LinkColor() const { return linkColor_; }
  TColor ALinkColor() const { return aLinkColor_; }
  // The text font; its colour is the text colour of the pages.
  TFont& TextFont() { return textFont_; }
  const TFont& TextFont() const { return textFont_; }
  // Extra body attributes: stored and copied with the options, written into no page.
  TStringList& AdvancedAttributes() { return advancedAttributes_; }
  const TStringList& AdvancedAttributes() const { return advancedAttributes_; }
  TDefaultOptions DefaultOptions() const { return defaultOptions_; }

  void SetBackgroundColor(TColor v) { backgroundColor_ = v; }
  void SetBackgroundFileName(std::string_view v) { backgroundFileName_ = std::string(v); }
  void SetVLinkColor(TColor v) { vLinkColor_ = v; }
  void SetLinkColor(TColor v) { linkColor_ = v; }
  void SetALinkColor(TColor v) { aLinkColor_ = v; }
  // Copy the given object's contents into the owned one; a missing object changes nothing.
  void SetTextFont(const TFont* v) {
    if (v) textFont_.Assign(*v);
  }
  void SetAdvancedAttributes(const TStringList* v) {
    if (v) advancedAttributes_.Assign(*v);
  }
  // The name and colour of the text font (what the templates and option files set).
  void SetFontName(std::string_view v) { textFont_.Name = std::string(v); }
  void SetFontColor(TColor v) { textFont_.Color = v; }
  void SetDefaultOptions(TDefaultOptions v) { defaultOptions_ = v; }
  // The body's look as its struct (the attributes' lines without the last line break), and back.
  THTMLBodyOptions Body() const;
  void SetBody(const THTMLBodyOptions& v);

  // From another THTMLOptions: every published property; EAssignError from anything else.
  void Assign(const TObject& source);
  // Keys "BackgroundColor", "BackgroundFile", "VLinkColor", "LinkColor", "ALinkColor",
  // "FontName", "FontColor", "BodyAdvanced", always in the section "HTML".
  void SaveToIni(TIniFile& ini, std::string_view section = "HTML") const;
  void LoadFromIni(const TIniFile& ini, std::string_view section = "HTML");

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  TColor backgroundColor_ = 0;
  std::string backgroundFileName_;
  TColor vLinkColor_ = 0;
  TColor linkColor_ = 0;
  TColor aLinkColor_ = 0;
  TFont textFont_;
  TStringList advancedAttributes_;
  TDefaultOptions defaultOptions_ = DefaultOptionBit(doFontSize);
};

// The link bar of a page set.
class TVortaHTMLNavigation : public TObject {
public:
  std::string IndexLinkTemplate;  // text of the index page's links (the page number follows it)
  bool OnBottom = true;
  bool OnTop = true;
  std::string IndexLinkTitle = "Index";
  std::string FirstLinkTitle = "First";
  std::string PriorLinkTitle = "Prior";
  std::string NextLinkTitle = "Next";
  std::string LastLinkTitle = "Last";

  // From another navigation object: all eight properties; EAssignError from anything else.
  void Assign(const TObject& source);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// ----------------------------------------------------------------------------------------------
// Text helpers of the pages

// Text with &, <, > and " as entity references: safe as element content and as a quoted
// attribute value.
std::string HTMLEscape(std::string_view text);
// Appends the text as a page's cell shows it (TVortaHTML::NormalizeText).
void AppendHTMLText(std::string& out, std::string_view text);
// A link to a file path: every byte but ASCII letters, digits, "-", ".", "_", "~" and "/" as
// %XX, so that no name can change the link's meaning or leave its attribute.
std::string URLPathEscape(std::string_view path);
// The link from a page file to another file: the target's path relative to the page's folder
// ("out/t.html" to "out/t.css" gives "t.css"), escaped with URLPathEscape.
std::string RelativeLink(std::string_view pageFileName, std::string_view targetFileName);

// ----------------------------------------------------------------------------------------------
// Writer

class TVHTMLWriter : public TVortaWriter {
public:
  using TVortaWriter::TVortaWriter;

  // "Left", "Center", "Right"; anything else the empty text.
  std::string AlignmentText(int align) const override;

  void OpenHtml() { WriteLine("<HTML>"); }
  void CloseHtml() { WriteLine("</HTML>"); }
  void OpenHead() { WriteLine("<HEAD>"); }
  void CloseHead() { WriteLine("</HEAD>"); }
  void OpenBody() { WriteLine("<BODY>"); }
  void CloseBody() { WriteLine("</BODY>"); }
  void OpenStyle() { WriteLine("<Style type=\"text/css\">"); }
  void CloseStyle() { WriteLine("</STYLE>"); }
  void OpenList() { WriteLine("<UL>"); }
  void CloseList() { WriteLine("</UL>"); }
  void ListItem() { WriteLine("<LI>"); }
  // The character set declaration of every page: UTF-8.
  void WriteCharset() { WriteLine(CharsetLine()); }
  // Title, FileName and Text are written as given (the caller escapes them).
  void WriteTitle(std::string_view title) { WriteLine(" <Title>" + std::string(title) + "</Title>"); }
  void WriteStyleSheetLink(std::string_view fileName);
  void WriteCaptionCell(std::string_view text) { WriteLine(CaptionCellLine(text)); }
  void WriteOddCell(std::string_view cell) { WriteLine(OddCellLine(cell)); }
  void WriteEvenCell(std::string_view cell) { WriteLine(EvenCellLine(cell)); }
  // With the Background attribute only when a file named backgroundFileName exists; the
  // attribute's value is backgroundLink when given, else the name itself (escaped either way).
  void WriteTableTag(int border, int cellPadding, int cellSpacing, const std::string& backgroundFileName,
                     std::string_view backgroundLink = {});

  // The link bar of page pageNo (1-based) of a set of pageCount pages whose base file is fileName.
  // Fills list; writes nothing. The titles are escaped, the links are page file names.
  void BuildNavigation(TStringList& list, std::string_view indexLinkTitle, std::string_view firstLinkTitle,
                       std::string_view priorLinkTitle, std::string_view nextLinkTitle,
                       std::string_view lastLinkTitle, std::string_view fileName, int pageCount, int pageNo,
                       bool isTop, bool withIndex) const;

  // The lines the operations above write, without the line end.
  static std::string CharsetLine() {
    return " <META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
  }
  static std::string CaptionCellLine(std::string_view text);
  static std::string OddCellLine(std::string_view cell);
  static std::string EvenCellLine(std::string_view cell);
};

// ----------------------------------------------------------------------------------------------
// The exporter

enum TUsingCSS : std::uint8_t { usInternal, usExternal };

// The page's title and its style sheet.
struct THTMLPageOptions {
  std::string Title;
  TUsingCSS UsingCSS = usInternal;
  std::string CSSFileName;  // the separate style sheet (derived from the page name when empty)
  bool OverwriteCSSFile = false;
  static constexpr std::span<const TOptionDescriptor<THTMLPageOptions>> Options();
};
// The wizard's shared item of several items takes the title and the style sheet's file where all
// agree (its name in any case), and the first item's way of using it.
inline constexpr TOptionDescriptor<THTMLPageOptions> HTMLPageOptionDescriptors[] = {
    Option<&THTMLPageOptions::Title>("HTML", "Title", "HTMLTitle"),
    OrdinalOption<&THTMLPageOptions::UsingCSS>("HTML", "CSS", "HTMLUsingCSS", usExternal + 1, TOptionMerge::Copy),
    Option<&THTMLPageOptions::CSSFileName>("HTML", "CSSFile", "HTMLCSSFileName", TOptionMerge::CompareAnyCase),
    Option<&THTMLPageOptions::OverwriteCSSFile>("HTML", "OverwriteCSSFile", "HTMLOverwriteCSSFile"),
};
constexpr std::span<const TOptionDescriptor<THTMLPageOptions>> THTMLPageOptions::Options() {
  return HTMLPageOptionDescriptors;
}

// A set of pages: the records of each page file, the index page and the navigation bars.
struct THTMLPageSetOptions {
  int FileRecCount = 0;  // records per page file; 0: one page
  bool GenerateIndex = true;
  std::string IndexLinkTemplate = "Page_";
  bool NavigationOnTop = true;
  bool NavigationOnBottom = true;
  std::string IndexLinkTitle = "Index";
  std::string FirstLinkTitle = "First";
  std::string PriorLinkTitle = "Prior";
  std::string NextLinkTitle = "Next";
  std::string LastLinkTitle = "Last";
  static constexpr std::span<const TOptionDescriptor<THTMLPageSetOptions>> Options();
};
// The wizard's shared item takes the record count where all agree and the first item's index page;
// it keeps its own link texts and bars.
inline constexpr TOptionDescriptor<THTMLPageSetOptions> HTMLPageSetOptionDescriptors[] = {
    Option<&THTMLPageSetOptions::FileRecCount>("HTML", "FileRecCount", "HTMLFileRecCount", 0,
                                                  std::numeric_limits<int>::max()),
    Option<&THTMLPageSetOptions::GenerateIndex>("HTML", "GenerateIndex", "HTMLGenerateIndex", TOptionMerge::Copy),
    Option<&THTMLPageSetOptions::IndexLinkTemplate>("HTML", "IndexLinkTemplate", "HTMLIndexLinkTemplate",
                                                    TOptionMerge::None),
    Option<&THTMLPageSetOptions::NavigationOnTop>("HTML", "NavigationOnTop", "HTMLNavigationOnTop", TOptionMerge::None),
    Option<&THTMLPageSetOptions::NavigationOnBottom>("HTML", "NavigationOnBottom", "HTMLNavigationOnBottom",
                                                     TOptionMerge::None),
    Option<&THTMLPageSetOptions::IndexLinkTitle>("HTML", "IndexLinkTitle", "HTMLIndexLinkTitle", TOptionMerge::None),
    Option<&THTMLPageSetOptions::FirstLinkTitle>("HTML", "FirstLinkTitle", "HTMLFirstLinkTitle", TOptionMerge::None),
    Option<&THTMLPageSetOptions::PriorLinkTitle>("HTML", "PriorLinkTitle", "HTMLPriorLinkTitle", TOptionMerge::None),
    Option<&THTMLPageSetOptions::NextLinkTitle>("HTML", "NextLinkTitle", "HTMLNextLinkTitle", TOptionMerge::None),
    Option<&THTMLPageSetOptions::LastLinkTitle>("HTML", "LastLinkTitle", "HTMLLastLinkTitle", TOptionMerge::None),
};
constexpr std::span<const TOptionDescriptor<THTMLPageSetOptions>> THTMLPageSetOptions::Options() {
  return HTMLPageSetOptionDescriptors;
}

// Byte offsets in a page file where the navigation bars go; -1 while unknown.
class THTMLPageOption {
public:
  std::int64_t TopPosition = -1;     // just after the "<BODY>" line
  std::int64_t BottomPosition = -1;  // just after the footer lines, before "</BODY>"
};

class TVortaHTML : public TVortaFormatText {
public:
  TVortaHTML();
  ~TVortaHTML() override;

  bool BoolAsCheckBox = false;  // has no effect on the output
  bool GenerateIndex = false;   // write an index page into FileName when paging
  std::string CSSFileName;      // the separate style-sheet file (derived from the page name when empty)
  TUsingCSS UsingCSS = usInternal;
  bool OverwriteCSSFile = true;

  // Rows per page; 0 means one page; negative values are stored as 0.
  int MaxRecords() const { return maxRecords_; }
  void SetMaxRecords(int v) { maxRecords_ = v < 0 ? 0 : v; }
  TVortaHTMLNavigation& Navigation() { return navigation_; }
  void SetNavigation(const TVortaHTMLNavigation* v) {
    if (v) navigation_.Assign(*v);
  }
  THTMLOptions& HTMLOptions() { return htmlOptions_; }
  void SetHTMLOptions(const THTMLOptions* v) {
    if (v) htmlOptions_.Assign(*v);
  }
  TTableOptions& TableOptions() { return tableOptions_; }
  void SetTableOptions(const TTableOptions* v) {
    if (v) tableOptions_.Assign(*v);
  }
  // The page's and the page set's options as their structs, and back (FileRecCount is MaxRecords).
  THTMLPageOptions PageOptions() const;
  void SetPageOptions(const THTMLPageOptions& v);
  THTMLPageSetOptions PageSetOptions() const;
  void SetPageSetOptions(const THTMLPageSetOptions& v);
  // The colour template last applied. Setting a different value applies its colours (htCustom
  // applies none); setting the same value again changes nothing.
  THTMLTemplate HTMLTemplate() const { return htmlTemplate_; }
  void SetHTMLTemplate(THTMLTemplate v);

  // State of the last export.
  const TStringList& StyleSheet() const { return styleSheet_; }
  int PageCount() const { return pageCount_; }
  bool HasFrame() const { return hasFrame_; }
  const std::vector<THTMLPageOption>& Pages() const { return pages_; }
  // The file of page n of FileName ("out/t.html", 3 gives "out/t03.html").
  std::string PageFileName(int n) const;

  std::unique_ptr<TVortaWriter> GetWriterClass(TStream& stream) override;
  void ExportToStream(TStream& stream) override;
  void BeginExport() override;
  void AfterExport() override;
  void EndExport() override;
  void WriteCaptionRow() override {}
  void WriteDataRow() override;
  std::string GetColData(TVortaCol& cell) override;
  std::string GetSpecialCharacters() override { return "\"&<>"; }
  // Creates FileName (no folder is created) and exports into it; with MaxRecords the rows go
  // into numbered page files beside it.
  void Execute() override;
  // Escapes a text for a page: &, <, >, " as entity references, each line break as "<br>".
  std::string NormalizeText(const std::string& text) override;
  std::string GetResultFileName() override;
  std::string GetResultFileNameEx() override { return GetResultFileName(); }

  void WriteIndexPage();
  void ClearPages() { pages_.clear(); }
  bool TableBackgroundExists() const;
  void AddFontRules(int indent);

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
  // One page is written forward; a page set is written whole before any of it reaches a device or a
  // pipe: its pages wait for their navigation bars, which are known only at the end.
  bool WritesForwardOnly() const override { return maxRecords_ == 0 || FileName.empty(); }

private:
  // The stream the writer writes to: the output of ExportToStream, or the current page file.
  class TPageOutput : public TStream {
  public:
    void SetTarget(TStream* target) { target_ = target; }
    std::size_t Read(void* buffer, std::size_t count) override { return Target().Read(buffer, count); }
    std::size_t Write(const void* buffer, std::size_t count) override { return Target().Write(buffer, count); }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return Target().Seek(offset, origin); }
    std::int64_t Size() override { return Target().Size(); }
    void SetSize(std::int64_t size) override { Target().SetSize(size); }

  private:
    TStream& Target();
    TStream* target_ = nullptr;
  };

  TVHTMLWriter& HTMLWriter() const { return static_cast<TVHTMLWriter&>(Writer()); }
  void BuildStyleSheet();
  void BeginPage();
  void NextPageFile();
  void WritePageHead();
  void WritePlainDataRow();
  void ClosePage();
  void FinishPages();
  void OpenSpool();
  void WritePageFiles();
  void RemoveStalePages();
  void WriteStyleSheetFile();
  std::string StyleSheetLink(const std::string& pageName) const;

  int maxRecords_ = 0;
  TVortaHTMLNavigation navigation_;
  THTMLOptions htmlOptions_;
  THTMLTemplate htmlTemplate_ = htClassic;
  TTableOptions tableOptions_;
  TStringList styleSheet_;
  int pageCount_ = 0;
  bool hasFrame_ = false;
  TFileStream* pageStream_ = nullptr;  // owned by the output files
  std::vector<THTMLPageOption> pages_;
  // The pages of a set with navigation bars, one after the other in an unnamed temporary file until
  // the bars are known at the end; each page's file is then written once, bars and all.
  std::unique_ptr<TFileStream> spool_;
  int spoolFd_ = -1;                    // the spool's descriptor (the stream owns it)
  std::vector<std::int64_t> spoolAt_;   // where each page starts in the spool
  std::int64_t pageStart_ = 0;          // where the current page starts in its stream
  bool styleSheetWritten_ = false;      // the separate style sheet of this export is written

  TPageOutput output_;
  bool fileOutput_ = false;   // the export writes into a file stream
  bool paging_ = false;       // rows go into numbered page files
  bool spooling_ = false;     // the pages wait in the spool for their navigation bars
  std::string pageName_;      // the file of the current page
  bool pageOpen_ = false;     // the current page's head is written and its end is not
  bool headPending_ = false;  // a page file is created and its head not written yet
  bool anyPage_ = false;      // a page head has been written in this export
  int writtenRows_ = 0;       // rows written in this export
  bool oddRow_ = true;        // the row being written is odd within its page
  std::string rowText_;       // the row being composed (its storage kept from row to row)
  std::exception_ptr outerException_;  // the exception being handled when the export began
};
