// The sections of the option template that the wizard and the console read alike, read once for
// both: each reader takes the values to keep where the template gives none (the item's, or the
// console's exporter's) and returns what the template gives; the caller puts the values into its
// item or exporter. Where the two programs read a key differently, the difference is an option of
// the reader (TTemplateReadRules), not a second reader.
//
// Each section's values are taken from and put into the export item and the exporter by one pair
// of adapters (...SectionOf / Put...Section), which the item-to-exporter copy uses as well.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class TIniFile;
class TPDFFont;
class TExportTable;
class TVortaASCII;
class TVortaXML;
class TVortaSQL;
class TVortaHTML;
struct TTemplateKey;

struct TTemplateReadRules {
  // PDF values that no page can use keep the current value (the console: its layout adds and
  // multiplies them in whole points).
  bool BoundedPDF = false;
  // A field name in the template names the fields of exactly that name (the console), not those
  // whose name differs only in case (the wizard).
  bool ExactFieldNames = false;
};

// One line of a section that names fields: by its key ("CAPTIONS", "ALIGN", "WIDTH",
// "USER_FORMATS") or by its value ("FIELDS").
struct TFieldLine {
  std::string Line;  // the whole line, "key=value"
  std::string Key, Value;
  std::vector<int> Fields;  // every field the line names, in field order
};
// The lines of the section whose key names at least one of the fields, in file order.
std::vector<TFieldLine> ReadFieldLines(const TIniFile& ini, std::string_view section,
                                       const std::vector<std::string>& fieldNames, const TTemplateReadRules& rules);
// The lines of the section whose value names at least one of the fields, in file order.
std::vector<TFieldLine> ReadFieldList(const TIniFile& ini, std::string_view section,
                                      const std::vector<std::string>& fieldNames, const TTemplateReadRules& rules);
// The values of a section's keys, in file order, whatever the key names ("HEADER", "FOOTER").
std::vector<std::string> SectionValues(const TIniFile& ini, std::string_view section);

// An integer key whose value outside lo .. hi keeps the current value.
int ReadBounded(const TIniFile& ini, const TTemplateKey& key, int current, int lo, int hi);

struct TTXTSection {
  bool AutoCalcColWidth = false;
  int Spacing = 0;
};
TTXTSection ReadTXTSection(const TIniFile& ini, const TTXTSection& current);
TTXTSection TXTSectionOf(const TExportTable& item);
TTXTSection TXTSectionOf(const TVortaASCII& exporter);
void PutTXTSection(TExportTable& item, const TTXTSection& s);
void PutTXTSection(TVortaASCII& exporter, const TTXTSection& s);

struct TXMLSection {
  bool Standalone = false;
  std::string Encoding;
};
TXMLSection ReadXMLSection(const TIniFile& ini, const TXMLSection& current);
TXMLSection XMLSectionOf(const TExportTable& item);
TXMLSection XMLSectionOf(const TVortaXML& exporter);
void PutXMLSection(TExportTable& item, const TXMLSection& s);
void PutXMLSection(TVortaXML& exporter, const TXMLSection& s);

struct TCSVSection {
  bool QuoteStrings = false;
  char Comma = ',';
  char Quote = '"';
};
TCSVSection ReadCSVSection(const TIniFile& ini, const TCSVSection& current);
TCSVSection CSVSectionOf(const TExportTable& item);
TCSVSection CSVSectionOf(const TVortaASCII& exporter);
void PutCSVSection(TExportTable& item, const TCSVSection& s);
void PutCSVSection(TVortaASCII& exporter, const TCSVSection& s);

// The statement term as the template holds it; the caller keeps its first character.
struct TSQLSection {
  std::string TableName;
  bool CreateTable = false;
  int CommitRecCount = 0;
  bool CommitAfterScript = false;
  std::string CommitStatement;
  std::string StatementTerm;
};
TSQLSection ReadSQLSection(const TIniFile& ini, const TSQLSection& current);
TSQLSection SQLSectionOf(const TExportTable& item);
TSQLSection SQLSectionOf(const TVortaSQL& exporter);  // the term as one character, none for code 0 too
void PutSQLSection(TExportTable& item, const TSQLSection& s);  // the term's first character
void PutSQLSection(TVortaSQL& exporter, const TSQLSection& s);  // the term's first character, code 0 when empty

// The HTML page's title, style sheet and navigation (the record count per file is read by each
// program its own way).
struct THTMLNavigationSection {
  std::string Title;
  int UsingCSS = 0;  // TUsingCSS
  std::string CSSFileName;
  bool OverwriteCSSFile = false;
  bool GenerateIndex = false;
  std::string IndexLinkTemplate;
  bool OnTop = false;
  bool OnBottom = false;
  std::string IndexLinkTitle, FirstLinkTitle, PriorLinkTitle, NextLinkTitle, LastLinkTitle;
};
THTMLNavigationSection ReadHTMLNavigationSection(const TIniFile& ini, const THTMLNavigationSection& current);
THTMLNavigationSection HTMLNavigationSectionOf(const TExportTable& item);
THTMLNavigationSection HTMLNavigationSectionOf(TVortaHTML& exporter);
void PutHTMLNavigationSection(TVortaHTML& exporter, const THTMLNavigationSection& s);

// One PDF font's section, into the font (its values as defaults). Colour text that is neither a
// name nor a number raises EConvertError, after the name, encoding and size are read.
void ReadPDFFontSection(const TIniFile& ini, const char* section, TPDFFont& font, const TTemplateReadRules& rules);
