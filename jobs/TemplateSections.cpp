#include "TemplateSections.h"

#include "PdfDocument.h"
#include "TemplateKeys.h"
#include "VortaASCII.h"
#include "VortaCommon.h"
#include "VortaHTML.h"
#include "VortaSQL.h"
#include "VortaXML.h"
#include "inifile.h"
#include "tbClasses.h"
#include "text.h"

namespace K = TemplateKeys;

namespace {
constexpr int kMaxPDFFontSize = 1000;

std::vector<TFieldLine> ReadNamingLines(const TIniFile& ini, std::string_view section,
                                        const std::vector<std::string>& fieldNames, const TTemplateReadRules& rules,
                                        bool byValue) {
  TStringList lines;
  ini.ReadSectionValues(section, lines);
  std::vector<TFieldLine> result;
  for (int i = 0; i < lines.Count(); ++i) {
    TFieldLine line{lines[i], lines.Names(i), lines.ValueFromIndex(i), {}};
    const std::string& name = byValue ? line.Value : line.Key;
    for (int f = 0; f < static_cast<int>(fieldNames.size()); ++f)
      if (rules.ExactFieldNames ? fieldNames[f] == name : SameText(fieldNames[f], name)) line.Fields.push_back(f);
    if (!line.Fields.empty()) result.push_back(std::move(line));
  }
  return result;
}
}  // namespace

std::vector<TFieldLine> ReadFieldLines(const TIniFile& ini, std::string_view section,
                                       const std::vector<std::string>& fieldNames, const TTemplateReadRules& rules) {
  return ReadNamingLines(ini, section, fieldNames, rules, false);
}

std::vector<TFieldLine> ReadFieldList(const TIniFile& ini, std::string_view section,
                                      const std::vector<std::string>& fieldNames, const TTemplateReadRules& rules) {
  return ReadNamingLines(ini, section, fieldNames, rules, true);
}

std::vector<std::string> SectionValues(const TIniFile& ini, std::string_view section) {
  TStringList lines;
  ini.ReadSectionValues(section, lines);
  std::vector<std::string> values;
  for (int i = 0; i < lines.Count(); ++i) values.push_back(lines.ValueFromIndex(i));
  return values;
}

int ReadBounded(const TIniFile& ini, const TTemplateKey& key, int current, int lo, int hi) {
  const int v = key.ReadInteger(ini, current);
  return v >= lo && v <= hi ? v : current;
}

TTXTSection ReadTXTSection(const TIniFile& ini, const TTXTSection& current) {
  TTXTSection s;
  s.AutoCalcColWidth = K::TXTAutoCalcColWidth.ReadBool(ini, current.AutoCalcColWidth);
  s.Spacing = K::TXTSpacing.ReadInteger(ini, current.Spacing);
  return s;
}

TXMLSection ReadXMLSection(const TIniFile& ini, const TXMLSection& current) {
  TXMLSection s;
  s.Standalone = K::XMLStandalone.ReadBool(ini, current.Standalone);
  s.Encoding = K::XMLEncoding.ReadString(ini, current.Encoding);
  return s;
}

TCSVSection ReadCSVSection(const TIniFile& ini, const TCSVSection& current) {
  TCSVSection s;
  s.QuoteStrings = K::CSVQuoteStrings.ReadBool(ini, current.QuoteStrings);
  s.Comma = TextToChar(K::CSVComma.ReadString(ini, CharToText(current.Comma)));
  s.Quote = TextToChar(K::CSVQuote.ReadString(ini, CharToText(current.Quote)));
  return s;
}

TSQLSection ReadSQLSection(const TIniFile& ini, const TSQLSection& current) {
  TSQLSection s;
  s.TableName = K::SQLTableName.ReadString(ini, current.TableName);
  s.CreateTable = K::SQLCreateTable.ReadBool(ini, current.CreateTable);
  s.CommitRecCount = K::SQLCommitRecCount.ReadInteger(ini, current.CommitRecCount);
  s.CommitAfterScript = K::SQLCommitAfterScript.ReadBool(ini, current.CommitAfterScript);
  s.CommitStatement = K::SQLCommitStatement.ReadString(ini, current.CommitStatement);
  s.StatementTerm = K::SQLStatementTerm.ReadString(ini, current.StatementTerm);
  return s;
}

THTMLNavigationSection ReadHTMLNavigationSection(const TIniFile& ini, const THTMLNavigationSection& current) {
  THTMLNavigationSection s;
  s.Title = K::HTMLTitle.ReadString(ini, current.Title);
  s.UsingCSS = K::HTMLUsingCSS.ReadOrdinal(ini, current.UsingCSS, usExternal + 1);
  s.CSSFileName = K::HTMLCSSFileName.ReadString(ini, current.CSSFileName);
  s.OverwriteCSSFile = K::HTMLOverwriteCSSFile.ReadBool(ini, current.OverwriteCSSFile);
  s.GenerateIndex = K::HTMLGenerateIndex.ReadBool(ini, current.GenerateIndex);
  s.IndexLinkTemplate = K::HTMLIndexLinkTemplate.ReadString(ini, current.IndexLinkTemplate);
  s.OnTop = K::HTMLNavigationOnTop.ReadBool(ini, current.OnTop);
  s.OnBottom = K::HTMLNavigationOnBottom.ReadBool(ini, current.OnBottom);
  s.IndexLinkTitle = K::HTMLIndexLinkTitle.ReadString(ini, current.IndexLinkTitle);
  s.FirstLinkTitle = K::HTMLFirstLinkTitle.ReadString(ini, current.FirstLinkTitle);
  s.PriorLinkTitle = K::HTMLPriorLinkTitle.ReadString(ini, current.PriorLinkTitle);
  s.NextLinkTitle = K::HTMLNextLinkTitle.ReadString(ini, current.NextLinkTitle);
  s.LastLinkTitle = K::HTMLLastLinkTitle.ReadString(ini, current.LastLinkTitle);
  return s;
}

void ReadPDFFontSection(const TIniFile& ini, const char* section, TPDFFont& font, const TTemplateReadRules& rules) {
  font.BaseFont =
      static_cast<TPDFFontName>(K::PDFFontName.In(section).ReadOrdinal(ini, font.BaseFont, PDFFontNameCount));
  font.FontEncoding = static_cast<TPDFFontEncoding>(
      K::PDFFontEncoding.In(section).ReadOrdinal(ini, font.FontEncoding, PDFFontEncodingCount));
  const TTemplateKey size = K::PDFFontSize.In(section);
  font.FontSize = rules.BoundedPDF ? ReadBounded(ini, size, font.FontSize, 1, kMaxPDFFontSize)
                                   : size.ReadInteger(ini, font.FontSize);
  font.FontColor = K::PDFFontColor.In(section).ReadColor(ini, font.FontColor);
}

// ----------------------------------------------------------------------------------------------
// Adapters: the export item (through its setters) and the exporter

TTXTSection TXTSectionOf(const TExportTable& item) { return {item.TXTAutoCalcColWidth(), item.TXTSpacing()}; }
TTXTSection TXTSectionOf(const TVortaASCII& e) { return {e.AutoCalcColWidth, e.TXTSpacing}; }
void PutTXTSection(TExportTable& item, const TTXTSection& s) {
  item.SetTXTAutoCalcColWidth(s.AutoCalcColWidth);
  item.SetTXTSpacing(s.Spacing);
}
void PutTXTSection(TVortaASCII& e, const TTXTSection& s) {
  e.AutoCalcColWidth = s.AutoCalcColWidth;
  e.TXTSpacing = s.Spacing;
}

TXMLSection XMLSectionOf(const TExportTable& item) { return {item.XMLStandalone(), item.XMLEncoding()}; }
TXMLSection XMLSectionOf(const TVortaXML& e) { return {e.Options.StandAlone, e.Options.Encoding}; }
void PutXMLSection(TExportTable& item, const TXMLSection& s) {
  item.SetXMLStandalone(s.Standalone);
  item.SetXMLEncoding(s.Encoding);
}
void PutXMLSection(TVortaXML& e, const TXMLSection& s) {
  e.Options.StandAlone = s.Standalone;
  e.Options.Encoding = s.Encoding;
}

TCSVSection CSVSectionOf(const TExportTable& item) { return {item.CSVQuoteStrings(), item.CSVComma(), item.CSVQuote()}; }
TCSVSection CSVSectionOf(const TVortaASCII& e) { return {e.CSVQuoteStrings, e.CSVComma, e.CSVQuote}; }
void PutCSVSection(TExportTable& item, const TCSVSection& s) {
  item.SetCSVQuoteStrings(s.QuoteStrings);
  item.SetCSVComma(s.Comma);
  item.SetCSVQuote(s.Quote);
}
void PutCSVSection(TVortaASCII& e, const TCSVSection& s) {
  e.CSVQuoteStrings = s.QuoteStrings;
  e.CSVComma = s.Comma;
  e.CSVQuote = s.Quote;
}

TSQLSection SQLSectionOf(const TExportTable& item) {
  return {item.SQLTableName(),         item.SQLCreateTable(),      item.SQLCommitRecCount(),
          item.SQLCommitAfterScript(), item.SQLCommitStatement(),  item.SQLStatementTerm()};
}
TSQLSection SQLSectionOf(const TVortaSQL& e) {
  return {e.TableName, e.CreateTable, e.CommitRecCount, e.CommitAfterScript, e.CommitStatement,
          std::string(1, e.StatementTerm)};
}
void PutSQLSection(TExportTable& item, const TSQLSection& s) {
  item.SetSQLTableName(s.TableName);
  item.SetSQLCreateTable(s.CreateTable);
  item.SetSQLCommitRecCount(s.CommitRecCount);
  item.SetSQLCommitAfterScript(s.CommitAfterScript);
  item.SetSQLCommitStatement(s.CommitStatement);
  item.SetSQLStatementTerm(s.StatementTerm.substr(0, 1));
}
void PutSQLSection(TVortaSQL& e, const TSQLSection& s) {
  e.TableName = s.TableName;
  e.CreateTable = s.CreateTable;
  e.CommitRecCount = s.CommitRecCount;
  e.CommitAfterScript = s.CommitAfterScript;
  e.CommitStatement = s.CommitStatement;
  e.StatementTerm = s.StatementTerm.empty() ? '\0' : s.StatementTerm[0];
}

THTMLNavigationSection HTMLNavigationSectionOf(const TExportTable& item) {
  return {item.HTMLTitle(),          item.HTMLUsingCSS(),          item.HTMLCSSFileName(),
          item.HTMLOverwriteCSSFile(), item.HTMLGenerateIndex(),   item.HTMLIndexLinkTemplate(),
          item.HTMLNavigationOnTop(),  item.HTMLNavigationOnBottom(), item.HTMLIndexLinkTitle(),
          item.HTMLFirstLinkTitle(),   item.HTMLPriorLinkTitle(),  item.HTMLNextLinkTitle(),
          item.HTMLLastLinkTitle()};
}
THTMLNavigationSection HTMLNavigationSectionOf(TVortaHTML& e) {
  const TVortaHTMLNavigation& n = e.Navigation();
  return {e.Title,         e.UsingCSS,         e.CSSFileName,      e.OverwriteCSSFile,  e.GenerateIndex,
          n.IndexLinkTemplate, n.OnTop,        n.OnBottom,         n.IndexLinkTitle,    n.FirstLinkTitle,
          n.PriorLinkTitle, n.NextLinkTitle,   n.LastLinkTitle};
}
void PutHTMLNavigationSection(TVortaHTML& e, const THTMLNavigationSection& s) {
  e.Title = s.Title;
  e.UsingCSS = static_cast<TUsingCSS>(s.UsingCSS);
  e.CSSFileName = s.CSSFileName;
  e.OverwriteCSSFile = s.OverwriteCSSFile;
  e.GenerateIndex = s.GenerateIndex;
  TVortaHTMLNavigation& n = e.Navigation();
  n.IndexLinkTemplate = s.IndexLinkTemplate;
  n.OnTop = s.OnTop;
  n.OnBottom = s.OnBottom;
  n.IndexLinkTitle = s.IndexLinkTitle;
  n.FirstLinkTitle = s.FirstLinkTitle;
  n.PriorLinkTitle = s.PriorLinkTitle;
  n.NextLinkTitle = s.NextLinkTitle;
  n.LastLinkTitle = s.LastLinkTitle;
}
