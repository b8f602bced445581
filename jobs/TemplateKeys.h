// The keys of the option template (".exp"), each declared once: its section, its key, how its value
// is stored and the export item property it fills. The template writer, the wizard's reader and the
// console's reader name the keys only through these declarations. A key read with no value in the
// file keeps the current value of what it fills (the item's, or the console's exporter's).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "VortaGraphics.h"  // TColor
#include "VortaOptions.h"
#include "html/VortaHTML.h"
#include "pdf/VortaPDF.h"
#include "rtf/VortaRTF.h"
#include "sql/VortaSQL.h"
#include "text/VortaASCII.h"
#include "xls/VortaXLS.h"
#include "xml/VortaXML.h"

class TIniFile;

enum class TTemplateValue {
  Bool,     // "1" / "0"
  Integer,  // decimal
  Float,    // a number with one decimal
  Text,
  Char,     // a character as TextToChar reads it
  Ordinal,  // an enumeration by ordinal
  Color,    // colour text
};

struct TTemplateKey;

// The values a numeric key's use allows, from Lo to Hi.
struct TKeyRange {
  const TTemplateKey* Key;
  double Lo, Hi;
};

// Warnings of numeric values read outside the range their use allows, or that are no number of the
// key's kind, one text each: "<key> <value> is outside <lo>-<hi>; <used> used", "<key> "<value>" is
// not a whole number; <used> used", "<key> "<value>" is not a number from 0 to <n>; <used> used".
using TTemplateNotes = std::vector<std::string>;

struct TTemplateKey {
  const char* Section;  // nullptr: the key recurs in several sections (the PDF fonts), named by the caller
  const char* Key;
  TTemplateValue Type;
  const char* Property;  // the export item's published property; nullptr when the key fills none
  const TTemplateKey* Declared = nullptr;  // a copy made by In(): the declaration it was made from
  TKeyRange Bounds{nullptr, 0, -1};       // a key of a format's option: the range it allows

  // The range the key's use allows (its bounds, or TemplateKeys::Ranges), nullptr when the key has
  // none.
  const TKeyRange* Range() const;
  // A Boolean: a whole number, 0 for false; any other text keeps current, with a warning in notes.
  bool ReadBool(const TIniFile& ini, bool current, TTemplateNotes* notes = nullptr) const;
  // Numbers: a value outside the key's range is clamped to it, and a value that is no number keeps
  // current, each with a warning in notes.
  int ReadInteger(const TIniFile& ini, int current, TTemplateNotes* notes = nullptr) const;
  // A value of this key's kind found under another name (a [WIDTH] line's field), read as
  // ReadInteger reads its own; the warnings name it by name.
  int IntegerValue(std::string_view name, const std::string& value, int current, TTemplateNotes* notes) const;
  double ReadFloat(const TIniFile& ini, double current, TTemplateNotes* notes = nullptr) const;
  std::string ReadString(const TIniFile& ini, std::string_view current) const;
  // An enumeration by ordinal: the value read when it is in 0 .. count-1, else current (with a
  // warning in notes).
  int ReadOrdinal(const TIniFile& ini, int current, int count, TTemplateNotes* notes = nullptr) const;
  // Colour text (an identifier or an integer, TextToColor) with the current colour's text as
  // default; anything else raises EConvertError.
  TColor ReadColor(const TIniFile& ini, TColor current) const;
  bool Exists(const TIniFile& ini) const;
  void WriteBool(TIniFile& ini, bool value) const;
  void WriteInteger(TIniFile& ini, int value) const;
  void WriteString(TIniFile& ini, std::string_view value) const;
  void WriteColor(TIniFile& ini, TColor value) const;
  // The same key in another section (for keys declared without one).
  TTemplateKey In(const char* section) const { return {section, Key, Type, Property, Declared ? Declared : this}; }
};

// The key of a format's option, with the range its descriptor allows.
constexpr TTemplateValue TemplateValueOf(TOptionKind kind) {
  switch (kind) {
    case TOptionKind::Bool: return TTemplateValue::Bool;
    case TOptionKind::Integer: return TTemplateValue::Integer;
    case TOptionKind::Float: return TTemplateValue::Float;
    case TOptionKind::Char: return TTemplateValue::Char;
    case TOptionKind::Text: return TTemplateValue::Text;
    case TOptionKind::Ordinal: return TTemplateValue::Ordinal;
    case TOptionKind::Color: return TTemplateValue::Color;
  }
  return TTemplateValue::Text;
}
template <class O>
constexpr TTemplateKey OptionKey(const TOptionDescriptor<O>& d) {
  return {d.Section, d.Key, TemplateValueOf(d.Kind), d.Property, nullptr,
          d.IsNumber() ? TKeyRange{nullptr, d.Lo, d.Hi} : TKeyRange{nullptr, 0, -1}};
}

namespace TemplateKeys {
using V = TTemplateValue;

// Sections of lines: "field=value" per field ("USER_FORMATS", "CAPTIONS", "ALIGN", "WIDTH"),
// "fieldN=name" ("FIELDS"), "lineN=text" ("HEADER", "FOOTER").
inline constexpr const char* UserFormatsSection = "USER_FORMATS";
inline constexpr const char* FieldsSection = "FIELDS";
inline constexpr const char* HeaderSection = "HEADER";
inline constexpr const char* FooterSection = "FOOTER";
inline constexpr const char* CaptionsSection = "CAPTIONS";
inline constexpr const char* AlignSection = "ALIGN";
inline constexpr const char* WidthSection = "WIDTH";
// Sections of fonts (the font's keys, LoadFontFromIni / SaveFontToIni).
inline constexpr const char* RTFDefaultFontSection = "RTF_DefaultFont";
inline constexpr const char* RTFHeaderFontSection = "RTF_HeaderFont";
// Sections of Excel formats (TxlsFormat::SaveToIni): a field's format in the prefix followed by
// the field name in capitals, the strip styles in the prefix followed by three digits.
inline constexpr const char* XLSFieldSectionPrefix = "XLS_FIELD_";
inline constexpr const char* XLSStyleSectionPrefix = "XLS_STYLE_";
inline constexpr const char* XLSHeaderFormatSection = "XLS_OPTION_HEADER";
inline constexpr const char* XLSCaptionFormatSection = "XLS_OPTION_CAPTION";
inline constexpr const char* XLSAggregateFormatSection = "XLS_OPTION_AGGREGATE";
inline constexpr const char* XLSFooterFormatSection = "XLS_OPTION_FOOTER";

// GENERAL
inline constexpr TTemplateKey ExportType{"GENERAL", "ExportType", V::Ordinal, nullptr};
inline constexpr TTemplateKey FileName{"GENERAL", "FileName", V::Text, nullptr};
inline constexpr TTemplateKey ShowFile{"GENERAL", "ShowFile", V::Bool, "ShowFile"};
inline constexpr TTemplateKey PrintFile{"GENERAL", "PrintFile", V::Bool, "PrintFile"};
inline constexpr TTemplateKey GoToFirstRecord{"GENERAL", "GoToFirstRecord", V::Bool, "GoToFirstRecord"};
inline constexpr TTemplateKey ExportRecCount{"GENERAL", "ExportRecCount", V::Integer, "ExportRecCount"};
inline constexpr TTemplateKey SkipRecCount{"GENERAL", "SkipRecCount", V::Integer, "SkipRecCount"};
inline constexpr TTemplateKey AllowCaptions{"GENERAL", "AllowCaptions", V::Bool, "AllowCaptions"};

// FORMATS
inline constexpr TTemplateKey IntegerFormat{"FORMATS", "Integer", V::Text, "IntegerFormat"};
inline constexpr TTemplateKey FloatFormat{"FORMATS", "Float", V::Text, "FloatFormat"};
inline constexpr TTemplateKey DateFormat{"FORMATS", "Date", V::Text, "DateFormat"};
inline constexpr TTemplateKey TimeFormat{"FORMATS", "Time", V::Text, "TimeFormat"};
inline constexpr TTemplateKey DateTimeFormat{"FORMATS", "DateTime", V::Text, "DateTimeFormat"};
inline constexpr TTemplateKey CurrencyFormat{"FORMATS", "Currency", V::Text, "CurrencyFormat"};
inline constexpr TTemplateKey BooleanTrue{"FORMATS", "BooleanTrue", V::Text, "BooleanTrue"};
inline constexpr TTemplateKey BooleanFalse{"FORMATS", "BooleanFalse", V::Text, "BooleanFalse"};
inline constexpr TTemplateKey NullString{"FORMATS", "NullString", V::Text, "NullString"};

// XLS
inline constexpr TTemplateKey XLSPageHeader = OptionKey(OptionOf<&TXLSSheetOptions::PageHeader>());
inline constexpr TTemplateKey XLSPageFooter = OptionKey(OptionOf<&TXLSSheetOptions::PageFooter>());
inline constexpr TTemplateKey XLSSheetTitle = OptionKey(OptionOf<&TXLSSheetOptions::SheetTitle>());
inline constexpr TTemplateKey XLSStripType = OptionKey(OptionOf<&TXLSSheetOptions::StripType>());

// RTF
inline constexpr TTemplateKey RTFPageOrientation = OptionKey(OptionOf<&TRTFPageOptions::PageOrientation>());

// TXT
inline constexpr TTemplateKey TXTAutoCalcColWidth = OptionKey(OptionOf<&TTXTOptions::AutoCalcColWidth>());
inline constexpr TTemplateKey TXTSpacing = OptionKey(OptionOf<&TTXTOptions::TXTSpacing>());

// XML
inline constexpr TTemplateKey XMLStandalone = OptionKey(OptionOf<&TXMLDeclaration::StandAlone>());
inline constexpr TTemplateKey XMLEncoding = OptionKey(OptionOf<&TXMLDeclaration::Encoding>());

// CSV
inline constexpr TTemplateKey CSVQuoteStrings = OptionKey(OptionOf<&TCSVOptions::CSVQuoteStrings>());
inline constexpr TTemplateKey CSVComma = OptionKey(OptionOf<&TCSVOptions::CSVComma>());
inline constexpr TTemplateKey CSVQuote = OptionKey(OptionOf<&TCSVOptions::CSVQuote>());

// SQL
inline constexpr TTemplateKey SQLTableName = OptionKey(OptionOf<&TSQLOptions::TableName>());
inline constexpr TTemplateKey SQLCreateTable = OptionKey(OptionOf<&TSQLOptions::CreateTable>());
inline constexpr TTemplateKey SQLCommitRecCount = OptionKey(OptionOf<&TSQLOptions::CommitRecCount>());
inline constexpr TTemplateKey SQLCommitAfterScript = OptionKey(OptionOf<&TSQLOptions::CommitAfterScript>());
inline constexpr TTemplateKey SQLCommitStatement = OptionKey(OptionOf<&TSQLOptions::CommitStatement>());
inline constexpr TTemplateKey SQLStatementTerm = OptionKey(OptionOf<&TSQLOptions::StatementTerm>());

// HTML: the page, its style sheet, files and navigation
inline constexpr TTemplateKey HTMLTitle = OptionKey(OptionOf<&THTMLPageOptions::Title>());
inline constexpr TTemplateKey HTMLUsingCSS = OptionKey(OptionOf<&THTMLPageOptions::UsingCSS>());
inline constexpr TTemplateKey HTMLCSSFileName = OptionKey(OptionOf<&THTMLPageOptions::CSSFileName>());
inline constexpr TTemplateKey HTMLOverwriteCSSFile = OptionKey(OptionOf<&THTMLPageOptions::OverwriteCSSFile>());
// Records per file; 0 for one file (the item's multi-file switch is not stored).
inline constexpr TTemplateKey HTMLFileRecCount = OptionKey(OptionOf<&THTMLPageSetOptions::FileRecCount>());
inline constexpr TTemplateKey HTMLGenerateIndex = OptionKey(OptionOf<&THTMLPageSetOptions::GenerateIndex>());
inline constexpr TTemplateKey HTMLIndexLinkTemplate = OptionKey(OptionOf<&THTMLPageSetOptions::IndexLinkTemplate>());
inline constexpr TTemplateKey HTMLNavigationOnTop = OptionKey(OptionOf<&THTMLPageSetOptions::NavigationOnTop>());
inline constexpr TTemplateKey HTMLNavigationOnBottom = OptionKey(OptionOf<&THTMLPageSetOptions::NavigationOnBottom>());
inline constexpr TTemplateKey HTMLIndexLinkTitle = OptionKey(OptionOf<&THTMLPageSetOptions::IndexLinkTitle>());
inline constexpr TTemplateKey HTMLFirstLinkTitle = OptionKey(OptionOf<&THTMLPageSetOptions::FirstLinkTitle>());
inline constexpr TTemplateKey HTMLPriorLinkTitle = OptionKey(OptionOf<&THTMLPageSetOptions::PriorLinkTitle>());
inline constexpr TTemplateKey HTMLNextLinkTitle = OptionKey(OptionOf<&THTMLPageSetOptions::NextLinkTitle>());
inline constexpr TTemplateKey HTMLLastLinkTitle = OptionKey(OptionOf<&THTMLPageSetOptions::LastLinkTitle>());
// HTML: the page body (lists of attributes as one text, lines split at line breaks)
inline constexpr TTemplateKey HTMLBackgroundColor = OptionKey(OptionOf<&THTMLBodyOptions::BackgroundColor>());
inline constexpr TTemplateKey HTMLBackgroundFile = OptionKey(OptionOf<&THTMLBodyOptions::BackgroundFileName>());
inline constexpr TTemplateKey HTMLVLinkColor = OptionKey(OptionOf<&THTMLBodyOptions::VLinkColor>());
inline constexpr TTemplateKey HTMLLinkColor = OptionKey(OptionOf<&THTMLBodyOptions::LinkColor>());
inline constexpr TTemplateKey HTMLALinkColor = OptionKey(OptionOf<&THTMLBodyOptions::ALinkColor>());
inline constexpr TTemplateKey HTMLFontName = OptionKey(OptionOf<&THTMLBodyOptions::FontName>());
inline constexpr TTemplateKey HTMLFontColor = OptionKey(OptionOf<&THTMLBodyOptions::FontColor>());
inline constexpr TTemplateKey HTMLBodyAdvanced = OptionKey(OptionOf<&THTMLBodyOptions::AdvancedAttributes>());
// HTML: the table
inline constexpr TTemplateKey HTMLCellPadding = OptionKey(OptionOf<&THTMLTableSpacing::CellPadding>());
inline constexpr TTemplateKey HTMLCellSpacing = OptionKey(OptionOf<&THTMLTableSpacing::CellSpacing>());
inline constexpr TTemplateKey HTMLBorderWidth = OptionKey(OptionOf<&THTMLTableSpacing::Border>());
inline constexpr TTemplateKey HTMLTableBackground = OptionKey(OptionOf<&THTMLTableLook::BackgroundFileName>());
inline constexpr TTemplateKey HTMLTableAdvanced = OptionKey(OptionOf<&THTMLTableLook::AdvancedAttributes>());
inline constexpr TTemplateKey HTMLOddRowBackgroundColor = OptionKey(OptionOf<&THTMLTableLook::OddRowBgColor>());
inline constexpr TTemplateKey HTMLHeadFontColor = OptionKey(OptionOf<&THTMLTableLook::HeadersRowFontColor>());
inline constexpr TTemplateKey HTMLDataFontColor = OptionKey(OptionOf<&THTMLTableLook::TableFontColor>());
inline constexpr TTemplateKey HTMLEvenRowBackgroundColor = OptionKey(OptionOf<&THTMLTableLook::TableBgColor>());
inline constexpr TTemplateKey HTMLHeadBackgroundColor = OptionKey(OptionOf<&THTMLTableLook::HeadersRowBgColor>());

// PDF: page and table. The size and margins are whole points: they fill the item's points
// (PDFPageWidthDots ...), not its published size in the page's units, so they name no property.
inline constexpr TTemplateKey PDFColSpacing = OptionKey(OptionOf<&TPDFTableSpacing::ColSpacing>());
inline constexpr TTemplateKey PDFRowSpacing = OptionKey(OptionOf<&TPDFTableSpacing::RowSpacing>());
inline constexpr TTemplateKey PDFGridLineWidth = OptionKey(OptionOf<&TPDFTableSpacing::GridLineWidth>());
inline constexpr TTemplateKey PDFPageFormat{"PDF", "PageFormat", V::Ordinal, "PDFPageFormat"};
inline constexpr TTemplateKey PDFPageUnits{"PDF", "PageUnits", V::Ordinal, "PDFPageUnits"};
inline constexpr TTemplateKey PDFPageOrientation{"PDF", "PageOrientation", V::Ordinal, "PDFPageOrientation"};
inline constexpr TTemplateKey PDFPageWidth{"PDF", "PageWidth", V::Integer, nullptr};
inline constexpr TTemplateKey PDFPageHeight{"PDF", "PageHeight", V::Integer, nullptr};
inline constexpr TTemplateKey PDFPageMarginLeft{"PDF", "PageMarginLeft", V::Integer, nullptr};
inline constexpr TTemplateKey PDFPageMarginRight{"PDF", "PageMarginRight", V::Integer, nullptr};
inline constexpr TTemplateKey PDFPageMarginTop{"PDF", "PageMarginTop", V::Integer, nullptr};
inline constexpr TTemplateKey PDFPageMarginBottom{"PDF", "PageMarginBottom", V::Integer, nullptr};

// PDF fonts: the same keys in each font's section.
inline constexpr const char* PDFHeaderFontSection = "PDF_OPTION_HEADER";
inline constexpr const char* PDFCaptionFontSection = "PDF_OPTION_CAPTION";
inline constexpr const char* PDFDataFontSection = "PDF_OPTION_DATA";
inline constexpr const char* PDFFooterFontSection = "PDF_OPTION_FOOTER";
inline constexpr TTemplateKey PDFFontName{nullptr, "FontName", V::Ordinal, nullptr};
inline constexpr TTemplateKey PDFFontEncoding{nullptr, "FontEncoding", V::Ordinal, nullptr};
inline constexpr TTemplateKey PDFFontSize{nullptr, "FontSize", V::Integer, nullptr};
inline constexpr TTemplateKey PDFFontColor{nullptr, "FontColor", V::Color, nullptr};

// Every declaration above, once.
inline constexpr const TTemplateKey* All[] = {
    &ExportType, &FileName, &ShowFile, &PrintFile, &GoToFirstRecord, &ExportRecCount, &SkipRecCount, &AllowCaptions,
    &IntegerFormat, &FloatFormat, &DateFormat, &TimeFormat, &DateTimeFormat, &CurrencyFormat, &BooleanTrue,
    &BooleanFalse, &NullString, &XLSPageHeader, &XLSPageFooter, &XLSSheetTitle, &XLSStripType, &RTFPageOrientation,
    &TXTAutoCalcColWidth, &TXTSpacing, &XMLStandalone, &XMLEncoding, &CSVQuoteStrings, &CSVComma, &CSVQuote,
    &SQLTableName, &SQLCreateTable, &SQLCommitRecCount, &SQLCommitAfterScript, &SQLCommitStatement, &SQLStatementTerm,
    &HTMLTitle, &HTMLUsingCSS, &HTMLCSSFileName, &HTMLOverwriteCSSFile, &HTMLFileRecCount, &HTMLGenerateIndex,
    &HTMLIndexLinkTemplate, &HTMLNavigationOnTop, &HTMLNavigationOnBottom, &HTMLIndexLinkTitle, &HTMLFirstLinkTitle,
    &HTMLPriorLinkTitle, &HTMLNextLinkTitle, &HTMLLastLinkTitle, &HTMLBackgroundColor, &HTMLBackgroundFile,
    &HTMLVLinkColor, &HTMLLinkColor, &HTMLALinkColor, &HTMLFontName, &HTMLFontColor, &HTMLBodyAdvanced,
    &HTMLCellPadding, &HTMLCellSpacing, &HTMLBorderWidth, &HTMLTableBackground, &HTMLTableAdvanced,
    &HTMLOddRowBackgroundColor, &HTMLHeadFontColor, &HTMLDataFontColor, &HTMLEvenRowBackgroundColor,
    &HTMLHeadBackgroundColor, &PDFColSpacing, &PDFRowSpacing, &PDFGridLineWidth, &PDFPageFormat, &PDFPageUnits,
    &PDFPageOrientation, &PDFPageWidth, &PDFPageHeight, &PDFPageMarginLeft, &PDFPageMarginRight, &PDFPageMarginTop,
    &PDFPageMarginBottom, &PDFFontName, &PDFFontEncoding, &PDFFontSize, &PDFFontColor,
};

// A column's width, the value of a "field=width" line of the [WIDTH] section (0: the column's own
// width).
inline constexpr TTemplateKey ColumnWidth{WidthSection, "Width", V::Integer, nullptr};

// The font size of an Excel cell format and of an RTF font, keys of the format's and the font's
// sections, which their own readers read whole.
inline constexpr TTemplateKey XLSFontSize{nullptr, "FontSize", V::Integer, nullptr};
inline constexpr TTemplateKey RTFFontSize{nullptr, "FontSize", V::Integer, nullptr};

// What each numeric key's use allows (a format option's key: its descriptor's range). A template value outside its range is clamped to it and
// named in a warning, so that templates stored with such a value keep working and no writer
// computes with a value its format cannot hold.
inline constexpr int kMaxCount = 2147483647;  // records: any count an int holds
inline constexpr TKeyRange Ranges[] = {
    {&ExportRecCount, 0, kMaxCount},  // 0: all records
    {&SkipRecCount, 0, kMaxCount},
    {&ColumnWidth, 0, 1000},         // characters (twips are computed from them)
    {&PDFPageWidth, 3, 14400},      // a page is 3 to 14400 points on each side (PDF readers' limits)
    {&PDFPageHeight, 3, 14400},
    {&PDFPageMarginLeft, 0, 14400},
    {&PDFPageMarginRight, 0, 14400},
    {&PDFPageMarginTop, 0, 14400},
    {&PDFPageMarginBottom, 0, 14400},
    {&PDFFontSize, 1, 409},         // points, as in a spreadsheet
    {&XLSFontSize, 1, 409},         // points: what a spreadsheet's font record holds
    {&RTFFontSize, 1, 1638},        // points: the largest size word processors set
};

// The sections and keys of a template that no reader takes (a misspelt name), one text each:
// "section [<name>] is unknown; it is ignored", "key <key> of [<section>] is unknown; it is ignored".
// The lines of the field sections and the keys of the Excel format and RTF font sections are not
// checked.
std::vector<std::string> UnknownEntries(const TIniFile& ini);

}  // namespace TemplateKeys
