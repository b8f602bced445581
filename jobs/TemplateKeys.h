// The keys of the option template (".exp"), each declared once: its section, its key, how its value
// is stored and the export item property it fills. The template writer, the wizard's reader and the
// console's reader name the keys only through these declarations. A key read with no value in the
// file keeps the current value of what it fills (the item's, or the console's exporter's).
#pragma once
#include <string>
#include <string_view>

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

struct TTemplateKey {
  const char* Section;  // nullptr: the key recurs in several sections (the PDF fonts), named by the caller
  const char* Key;
  TTemplateValue Type;
  const char* Property;  // the export item's published property; nullptr when the key fills none

  bool ReadBool(const TIniFile& ini, bool current) const;
  int ReadInteger(const TIniFile& ini, int current) const;
  double ReadFloat(const TIniFile& ini, double current) const;
  std::string ReadString(const TIniFile& ini, std::string_view current) const;
  bool Exists(const TIniFile& ini) const;
  void WriteBool(TIniFile& ini, bool value) const;
  void WriteInteger(TIniFile& ini, int value) const;
  void WriteString(TIniFile& ini, std::string_view value) const;
  // The same key in another section (for keys declared without one).
  TTemplateKey In(const char* section) const { return {section, Key, Type, Property}; }
};

namespace TemplateKeys {
using V = TTemplateValue;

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
inline constexpr TTemplateKey XLSPageHeader{"XLS", "PageHeader", V::Text, "XLSPageHeader"};
inline constexpr TTemplateKey XLSPageFooter{"XLS", "PageFooter", V::Text, "XLSPageFooter"};
inline constexpr TTemplateKey XLSSheetTitle{"XLS", "SheetTitle", V::Text, "XLSSheetTitle"};
inline constexpr TTemplateKey XLSStripType{"XLS", "StripType", V::Ordinal, "XLSStripType"};

// RTF
inline constexpr TTemplateKey RTFPageOrientation{"RTF", "PageOrientation", V::Ordinal, "RTFPageOrientation"};

// TXT
inline constexpr TTemplateKey TXTAutoCalcColWidth{"TXT", "AutoCalcColWidth", V::Bool, "TXTAutoCalcColWidth"};
inline constexpr TTemplateKey TXTSpacing{"TXT", "Spacing", V::Integer, "TXTSpacing"};

// XML
inline constexpr TTemplateKey XMLStandalone{"XML", "Standalone", V::Bool, "XMLStandalone"};
inline constexpr TTemplateKey XMLEncoding{"XML", "Encoding", V::Text, "XMLEncoding"};

// CSV
inline constexpr TTemplateKey CSVQuoteStrings{"CSV", "QuoteStrings", V::Bool, "CSVQuoteStrings"};
inline constexpr TTemplateKey CSVComma{"CSV", "Comma", V::Char, "CSVComma"};
inline constexpr TTemplateKey CSVQuote{"CSV", "Quote", V::Char, "CSVQuote"};

// SQL
inline constexpr TTemplateKey SQLTableName{"SQL", "TableName", V::Text, "SQLTableName"};
inline constexpr TTemplateKey SQLCreateTable{"SQL", "CreateTable", V::Bool, "SQLCreateTable"};
inline constexpr TTemplateKey SQLCommitRecCount{"SQL", "CommitRecCount", V::Integer, "SQLCommitRecCount"};
inline constexpr TTemplateKey SQLCommitAfterScript{"SQL", "CommitAfterScript", V::Bool, "SQLCommitAfterScript"};
inline constexpr TTemplateKey SQLCommitStatement{"SQL", "CommitStatement", V::Text, "SQLCommitStatement"};
inline constexpr TTemplateKey SQLStatementTerm{"SQL", "StatementTerm", V::Text, "SQLStatementTerm"};

// PDF: page and table (size and margins in whole points)
inline constexpr TTemplateKey PDFColSpacing{"PDF", "ColSpacing", V::Float, "PDFColSpacing"};
inline constexpr TTemplateKey PDFRowSpacing{"PDF", "RowSpacing", V::Float, "PDFRowSpacing"};
inline constexpr TTemplateKey PDFGridLineWidth{"PDF", "GridLineWidth", V::Integer, "PDFGridLineWidth"};
inline constexpr TTemplateKey PDFPageFormat{"PDF", "PageFormat", V::Ordinal, "PDFPageFormat"};
inline constexpr TTemplateKey PDFPageUnits{"PDF", "PageUnits", V::Ordinal, "PDFPageUnits"};
inline constexpr TTemplateKey PDFPageOrientation{"PDF", "PageOrientation", V::Ordinal, "PDFPageOrientation"};
inline constexpr TTemplateKey PDFPageWidth{"PDF", "PageWidth", V::Integer, "PDFPageWidth"};
inline constexpr TTemplateKey PDFPageHeight{"PDF", "PageHeight", V::Integer, "PDFPageHeight"};
inline constexpr TTemplateKey PDFPageMarginLeft{"PDF", "PageMarginLeft", V::Integer, "PDFPageMarginLeft"};
inline constexpr TTemplateKey PDFPageMarginRight{"PDF", "PageMarginRight", V::Integer, "PDFPageMarginRight"};
inline constexpr TTemplateKey PDFPageMarginTop{"PDF", "PageMarginTop", V::Integer, "PDFPageMarginTop"};
inline constexpr TTemplateKey PDFPageMarginBottom{"PDF", "PageMarginBottom", V::Integer, "PDFPageMarginBottom"};

// PDF fonts: the same keys in each font's section.
inline constexpr const char* PDFHeaderFontSection = "PDF_OPTION_HEADER";
inline constexpr const char* PDFCaptionFontSection = "PDF_OPTION_CAPTION";
inline constexpr const char* PDFDataFontSection = "PDF_OPTION_DATA";
inline constexpr const char* PDFFooterFontSection = "PDF_OPTION_FOOTER";
inline constexpr TTemplateKey PDFFontName{nullptr, "FontName", V::Ordinal, nullptr};
inline constexpr TTemplateKey PDFFontEncoding{nullptr, "FontEncoding", V::Ordinal, nullptr};
inline constexpr TTemplateKey PDFFontSize{nullptr, "FontSize", V::Integer, nullptr};
inline constexpr TTemplateKey PDFFontColor{nullptr, "FontColor", V::Color, nullptr};

}  // namespace TemplateKeys
