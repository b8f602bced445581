#include "TemplateSections.h"

#include "pdf/PdfDocument.h"
#include "TemplateKeys.h"
#include "text/VortaASCII.h"
#include "Vorta.h"
#include "VortaCommon.h"
#include "html/VortaHTML.h"
#include "html/HtmlTemplates.h"
#include "pdf/VortaPDF.h"
#include "VortaPage.h"
#include "rtf/VortaRTF.h"
#include "xls/VortaXLS.h"
#include "xls/XlsFormats.h"
#include "format.h"
#include "numfmt.h"
#include "sql/VortaSQL.h"
#include "xml/VortaXML.h"
#include "inifile.h"
#include "tbClasses.h"
#include "text.h"

namespace K = TemplateKeys;
using V = TTemplateValue;

namespace {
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

TOptionValue ReadOption(const TTemplateKey& key, const TOptionValue& current, int count, const TIniFile& ini,
                        TTemplateNotes* notes) {
  switch (key.Type) {
    case V::Bool: return key.ReadBool(ini, std::get<bool>(current));
    case V::Integer: return key.ReadInteger(ini, std::get<int>(current), notes);
    case V::Float: return key.ReadFloat(ini, std::get<double>(current), notes);
    case V::Char: return TextToChar(key.ReadString(ini, CharToText(std::get<char>(current))));
    case V::Text: return key.ReadString(ini, std::get<std::string>(current));
    case V::Ordinal: return key.ReadOrdinal(ini, std::get<int>(current), count, notes);
    case V::Color: return static_cast<int>(key.ReadColor(ini, std::get<int>(current)));
  }
  return current;
}

void WriteOption(const TTemplateKey& key, const TOptionValue& value, TIniFile& ini) {
  switch (key.Type) {
    case V::Bool: key.WriteBool(ini, std::get<bool>(value)); break;
    case V::Float: key.WriteString(ini, FormatFloat("0.0", std::get<double>(value))); break;
    case V::Char: key.WriteString(ini, CharToText(std::get<char>(value))); break;
    case V::Text: key.WriteString(ini, std::get<std::string>(value)); break;
    case V::Color: key.WriteColor(ini, std::get<int>(value)); break;
    case V::Integer:
    case V::Ordinal: key.WriteInteger(ini, std::get<int>(value)); break;
  }
}

TRecordsSection ReadRecordsSection(const TIniFile& ini, const TRecordsSection& current, TTemplateNotes* notes) {
  TRecordsSection s;
  s.GoToFirstRecord = K::GoToFirstRecord.ReadBool(ini, current.GoToFirstRecord);
  s.ExportRecCount = K::ExportRecCount.ReadInteger(ini, current.ExportRecCount, notes);
  s.SkipRecCount = K::SkipRecCount.ReadInteger(ini, current.SkipRecCount, notes);
  s.AllowCaptions = K::AllowCaptions.ReadBool(ini, current.AllowCaptions);
  return s;
}

void WriteRecordsSection(TIniFile& ini, const TRecordsSection& s) {
  K::GoToFirstRecord.WriteBool(ini, s.GoToFirstRecord);
  K::ExportRecCount.WriteInteger(ini, s.ExportRecCount);
  K::SkipRecCount.WriteInteger(ini, s.SkipRecCount);
  K::AllowCaptions.WriteBool(ini, s.AllowCaptions);
}

TFormatsSection ReadFormatsSection(const TIniFile& ini, const TFormatsSection& current) {
  auto read = [&](const TTemplateKey& key, const std::string& value, std::string (*defaultFormat)()) {
    std::string v = key.ReadString(ini, value);
    return v.empty() && defaultFormat ? defaultFormat() : v;
  };
  TFormatsSection s;
  s.Integer = read(K::IntegerFormat, current.Integer, &TVortaFormats::DefaultIntegerFormat);
  s.Float = read(K::FloatFormat, current.Float, &TVortaFormats::DefaultFloatFormat);
  s.Date = read(K::DateFormat, current.Date, &TVortaFormats::DefaultDateFormat);
  s.Time = read(K::TimeFormat, current.Time, &TVortaFormats::DefaultTimeFormat);
  s.DateTime = read(K::DateTimeFormat, current.DateTime, &TVortaFormats::DefaultDateTimeFormat);
  s.Currency = read(K::CurrencyFormat, current.Currency, &TVortaFormats::DefaultCurrencyFormat);
  s.BooleanTrue = read(K::BooleanTrue, current.BooleanTrue, &TVortaFormats::DefaultBooleanTrue);
  s.BooleanFalse = read(K::BooleanFalse, current.BooleanFalse, &TVortaFormats::DefaultBooleanFalse);
  s.NullString = read(K::NullString, current.NullString, nullptr);
  return s;
}

void WriteFormatsSection(TIniFile& ini, const TFormatsSection& s) {
  K::IntegerFormat.WriteString(ini, s.Integer);
  K::FloatFormat.WriteString(ini, s.Float);
  K::DateFormat.WriteString(ini, s.Date);
  K::TimeFormat.WriteString(ini, s.Time);
  K::DateTimeFormat.WriteString(ini, s.DateTime);
  K::CurrencyFormat.WriteString(ini, s.Currency);
  K::BooleanTrue.WriteString(ini, s.BooleanTrue);
  K::BooleanFalse.WriteString(ini, s.BooleanFalse);
  K::NullString.WriteString(ini, s.NullString);
}

THTMLBodySection HTMLBodyDefaults() {
  const RHTMLTemplate& c = *HTMLTemplateRecord(htClassic);
  return {c.BackgroundColor, "", c.VLinkColor, c.LinkColor, c.ALinkColor, "arial", c.FontColor, ""};
}

THTMLBodySection ReadHTMLBodySection(const TIniFile& ini, const THTMLBodySection& current) {
  THTMLBodySection s;
  s.BackgroundColor = K::HTMLBackgroundColor.ReadColor(ini, current.BackgroundColor);
  s.BackgroundFile = K::HTMLBackgroundFile.ReadString(ini, current.BackgroundFile);
  s.VLinkColor = K::HTMLVLinkColor.ReadColor(ini, current.VLinkColor);
  s.LinkColor = K::HTMLLinkColor.ReadColor(ini, current.LinkColor);
  s.ALinkColor = K::HTMLALinkColor.ReadColor(ini, current.ALinkColor);
  s.FontName = K::HTMLFontName.ReadString(ini, current.FontName);
  s.FontColor = K::HTMLFontColor.ReadColor(ini, current.FontColor);
  s.Advanced = K::HTMLBodyAdvanced.ReadString(ini, current.Advanced);
  return s;
}

THTMLTableSection HTMLTableDefaults() {
  const RHTMLTemplate& c = *HTMLTemplateRecord(htClassic);
  return {THTMLTableSpacing{}, "", "", c.OddRowBgColor, c.HeadersRowFontColor, c.TableFontColor, c.TableBgColor,
          c.HeadersRowBgColor};
}

THTMLTableSection ReadHTMLTableSection(const TIniFile& ini, const THTMLTableSection& current, TTemplateNotes* notes) {
  THTMLTableSection s;
  s.Spacing = ReadOptions(ini, current.Spacing, notes);
  s.Background = K::HTMLTableBackground.ReadString(ini, current.Background);
  s.Advanced = K::HTMLTableAdvanced.ReadString(ini, current.Advanced);
  s.OddRowBgColor = K::HTMLOddRowBackgroundColor.ReadColor(ini, current.OddRowBgColor);
  s.HeadFontColor = K::HTMLHeadFontColor.ReadColor(ini, current.HeadFontColor);
  s.DataFontColor = K::HTMLDataFontColor.ReadColor(ini, current.DataFontColor);
  s.EvenRowBgColor = K::HTMLEvenRowBackgroundColor.ReadColor(ini, current.EvenRowBgColor);
  s.HeadBgColor = K::HTMLHeadBackgroundColor.ReadColor(ini, current.HeadBgColor);
  return s;
}

TXLSSection ReadXLSSection(const TIniFile& ini, const TXLSSection& current, TTemplateNotes* notes) {
  TXLSSection s;
  s.PageHeader = K::XLSPageHeader.ReadString(ini, current.PageHeader);
  s.PageFooter = K::XLSPageFooter.ReadString(ini, current.PageFooter);
  s.SheetTitle = K::XLSSheetTitle.ReadString(ini, current.SheetTitle);
  s.StripType = K::XLSStripType.ReadOrdinal(ini, current.StripType, XlsStripTypeCount, notes);
  return s;
}

void WriteXLSSection(TIniFile& ini, const TXLSSection& s) {
  K::XLSPageHeader.WriteString(ini, s.PageHeader);
  K::XLSPageFooter.WriteString(ini, s.PageFooter);
  K::XLSSheetTitle.WriteString(ini, s.SheetTitle);
  K::XLSStripType.WriteInteger(ini, s.StripType);
}

std::vector<TXLSFormatSection> ReadXLSFormatSections(const TIniFile& ini, bool sorted) {
  TStringList names;
  ini.ReadSections(names);
  if (sorted) names.Sort();
  const std::string_view field = K::XLSFieldSectionPrefix, style = K::XLSStyleSectionPrefix;
  std::vector<TXLSFormatSection> sections;
  for (const auto& item : names) {
    const std::string& name = item.text;
    if (StartsText(field, name))
      sections.push_back({TXLSFormatKind::Field, name, name.substr(field.size())});
    else if (SameText(name, K::XLSHeaderFormatSection))
      sections.push_back({TXLSFormatKind::Header, name, {}});
    else if (SameText(name, K::XLSCaptionFormatSection))
      sections.push_back({TXLSFormatKind::Caption, name, {}});
    else if (SameText(name, K::XLSAggregateFormatSection))
      sections.push_back({TXLSFormatKind::Aggregate, name, {}});
    else if (SameText(name, K::XLSFooterFormatSection))
      sections.push_back({TXLSFormatKind::Footer, name, {}});
    else if (StartsText(style, name))
      sections.push_back({TXLSFormatKind::Style, name, {}});
  }
  return sections;
}

void ReadXLSFormat(TxlsFormat& format, const TIniFile& ini, std::string_view section, TTemplateNotes* notes) {
  format.LoadFromIni(ini, section);
  const std::string name(section);
  format.Font().Size = K::XLSFontSize.In(name.c_str()).ReadInteger(ini, format.Font().Size, notes);
}

int ReadRTFSection(const TIniFile& ini, TFont& defaultFont, TFont& headerFont, int pageOrientation,
                   TTemplateNotes* notes) {
  const TFont defaultFontBefore = defaultFont, headerFontBefore = headerFont;
  LoadFontFromIni(defaultFont, defaultFontBefore, ini, K::RTFDefaultFontSection);
  LoadFontFromIni(headerFont, headerFontBefore, ini, K::RTFHeaderFontSection);
  defaultFont.Size = K::RTFFontSize.In(K::RTFDefaultFontSection).ReadInteger(ini, defaultFont.Size, notes);
  headerFont.Size = K::RTFFontSize.In(K::RTFHeaderFontSection).ReadInteger(ini, headerFont.Size, notes);
  return K::RTFPageOrientation.ReadOrdinal(ini, pageOrientation, poLandscape + 1, notes);
}

void WriteRTFSection(TIniFile& ini, const TFont& defaultFont, const TFont& headerFont, int pageOrientation) {
  SaveFontToIni(defaultFont, ini, K::RTFDefaultFontSection);
  SaveFontToIni(headerFont, ini, K::RTFHeaderFontSection);
  K::RTFPageOrientation.WriteInteger(ini, pageOrientation);
}

void WriteHTMLNavigationSection(TIniFile& ini, const THTMLNavigationSection& s, int fileRecCount) {
  K::HTMLTitle.WriteString(ini, s.Title);
  K::HTMLUsingCSS.WriteInteger(ini, s.UsingCSS);
  K::HTMLCSSFileName.WriteString(ini, s.CSSFileName);
  K::HTMLOverwriteCSSFile.WriteBool(ini, s.OverwriteCSSFile);
  K::HTMLFileRecCount.WriteInteger(ini, fileRecCount);
  K::HTMLGenerateIndex.WriteBool(ini, s.GenerateIndex);
  K::HTMLIndexLinkTemplate.WriteString(ini, s.IndexLinkTemplate);
  K::HTMLNavigationOnTop.WriteBool(ini, s.OnTop);
  K::HTMLNavigationOnBottom.WriteBool(ini, s.OnBottom);
  K::HTMLIndexLinkTitle.WriteString(ini, s.IndexLinkTitle);
  K::HTMLFirstLinkTitle.WriteString(ini, s.FirstLinkTitle);
  K::HTMLPriorLinkTitle.WriteString(ini, s.PriorLinkTitle);
  K::HTMLNextLinkTitle.WriteString(ini, s.NextLinkTitle);
  K::HTMLLastLinkTitle.WriteString(ini, s.LastLinkTitle);
}

THTMLNavigationSection ReadHTMLNavigationSection(const TIniFile& ini, const THTMLNavigationSection& current,
                                                 TTemplateNotes* notes) {
  THTMLNavigationSection s;
  s.Title = K::HTMLTitle.ReadString(ini, current.Title);
  s.UsingCSS = K::HTMLUsingCSS.ReadOrdinal(ini, current.UsingCSS, usExternal + 1, notes);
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

TPDFSpacingSection ReadPDFSpacingSection(const TIniFile& ini, const TPDFSpacingSection& current,
                                         TTemplateNotes* notes) {
  return ReadOptions(ini, current, notes);
}

void WritePDFSpacingSection(TIniFile& ini, const TPDFSpacingSection& s) {
  WriteOptions(ini, s);
}

TPDFPageSizeSection ReadPDFPageSizeSection(const TIniFile& ini, const TPDFPageSizeSection& current,
                                           TTemplateNotes* notes) {
  TPDFPageSizeSection s;
  s.Width = K::PDFPageWidth.ReadInteger(ini, current.Width, notes);
  s.Height = K::PDFPageHeight.ReadInteger(ini, current.Height, notes);
  s.MarginLeft = K::PDFPageMarginLeft.ReadInteger(ini, current.MarginLeft, notes);
  s.MarginRight = K::PDFPageMarginRight.ReadInteger(ini, current.MarginRight, notes);
  s.MarginTop = K::PDFPageMarginTop.ReadInteger(ini, current.MarginTop, notes);
  s.MarginBottom = K::PDFPageMarginBottom.ReadInteger(ini, current.MarginBottom, notes);
  return s;
}

void WritePDFPageSizeSection(TIniFile& ini, const TPDFPageSizeSection& s) {
  K::PDFPageWidth.WriteInteger(ini, s.Width);
  K::PDFPageHeight.WriteInteger(ini, s.Height);
  K::PDFPageMarginLeft.WriteInteger(ini, s.MarginLeft);
  K::PDFPageMarginRight.WriteInteger(ini, s.MarginRight);
  K::PDFPageMarginTop.WriteInteger(ini, s.MarginTop);
  K::PDFPageMarginBottom.WriteInteger(ini, s.MarginBottom);
}

namespace {

void ReadPDFFontSection(const TIniFile& ini, const char* section, TPDFFont& font, TTemplateNotes* notes) {
  font.BaseFont =
      static_cast<TPDFFontName>(K::PDFFontName.In(section).ReadOrdinal(ini, font.BaseFont, PDFFontNameCount, notes));
  font.FontEncoding = static_cast<TPDFFontEncoding>(
      K::PDFFontEncoding.In(section).ReadOrdinal(ini, font.FontEncoding, PDFFontEncodingCount, notes));
  font.FontSize = K::PDFFontSize.In(section).ReadInteger(ini, font.FontSize, notes);
  font.FontColor = K::PDFFontColor.In(section).ReadColor(ini, font.FontColor);
}

void WritePDFFontSection(TIniFile& ini, const char* section, const TPDFFont& font) {
  K::PDFFontName.In(section).WriteInteger(ini, font.BaseFont);
  K::PDFFontEncoding.In(section).WriteInteger(ini, font.FontEncoding);
  K::PDFFontSize.In(section).WriteInteger(ini, font.FontSize);
  K::PDFFontColor.In(section).WriteColor(ini, font.FontColor);
}

}  // namespace

void ReadPDFFontSections(const TIniFile& ini, TPDFFont& header, TPDFFont& caption, TPDFFont& data, TPDFFont& footer,
                         TTemplateNotes* notes) {
  ReadPDFFontSection(ini, K::PDFHeaderFontSection, header, notes);
  ReadPDFFontSection(ini, K::PDFCaptionFontSection, caption, notes);
  ReadPDFFontSection(ini, K::PDFDataFontSection, data, notes);
  ReadPDFFontSection(ini, K::PDFFooterFontSection, footer, notes);
}

void WritePDFFontSections(TIniFile& ini, const TPDFFont& header, const TPDFFont& caption, const TPDFFont& data,
                          const TPDFFont& footer) {
  WritePDFFontSection(ini, K::PDFHeaderFontSection, header);
  WritePDFFontSection(ini, K::PDFCaptionFontSection, caption);
  WritePDFFontSection(ini, K::PDFDataFontSection, data);
  WritePDFFontSection(ini, K::PDFFooterFontSection, footer);
}

// ----------------------------------------------------------------------------------------------
// Adapters: the export item (through its setters) and the exporter

TRecordsSection RecordsSectionOf(const TExportTable& item) {
  return {item.GoToFirstRecord(), item.ExportRecCount(), item.SkipRecCount(), item.AllowCaptions()};
}
TRecordsSection RecordsSectionOf(const TVorta& e) {
  return {e.GoToFirstRecord, e.ExportRecCount, e.SkipRecCount, e.AllowCaptions};
}
void PutRecordsSection(TExportTable& item, const TRecordsSection& s) {
  item.SetGoToFirstRecord(s.GoToFirstRecord);
  item.SetExportRecCount(s.ExportRecCount);
  item.SetSkipRecCount(s.SkipRecCount);
  item.SetAllowCaptions(s.AllowCaptions);
}
void PutRecordsSection(TVorta& e, const TRecordsSection& s) {
  e.GoToFirstRecord = s.GoToFirstRecord;
  e.ExportRecCount = s.ExportRecCount;
  e.SkipRecCount = s.SkipRecCount;
  if (e.ClassInfo().InheritsFrom(TVortaFormatText::StaticClassInfo())) e.AllowCaptions = s.AllowCaptions;
}

TFormatsSection FormatsSectionOf(const TExportTable& item) {
  return {item.IntegerFormat(),  item.FloatFormat(),    item.DateFormat(),
          item.TimeFormat(),     item.DateTimeFormat(), item.CurrencyFormat(),
          item.BooleanTrue(),    item.BooleanFalse(),   item.NullString()};
}
TFormatsSection FormatsSectionOf(const TVortaFormats& f) {
  return {f.IntegerFormat(), f.FloatFormat(),    f.DateFormat(),   f.TimeFormat(), f.DateTimeFormat(),
          f.CurrencyFormat(), f.BooleanTrue(), f.BooleanFalse(), f.NullString()};
}
void PutFormatsSection(TExportTable& item, const TFormatsSection& s) {
  item.SetIntegerFormat(s.Integer);
  item.SetFloatFormat(s.Float);
  item.SetDateFormat(s.Date);
  item.SetTimeFormat(s.Time);
  item.SetDateTimeFormat(s.DateTime);
  item.SetCurrencyFormat(s.Currency);
  item.SetBooleanTrue(s.BooleanTrue);
  item.SetBooleanFalse(s.BooleanFalse);
  item.SetNullString(s.NullString);
}
void PutFormatsSection(TVortaFormats& f, const TFormatsSection& s) {
  f.SetIntegerFormat(s.Integer);
  f.SetFloatFormat(s.Float);
  f.SetDateFormat(s.Date);
  f.SetTimeFormat(s.Time);
  f.SetDateTimeFormat(s.DateTime);
  f.SetCurrencyFormat(s.Currency);
  f.SetBooleanTrue(s.BooleanTrue);
  f.SetBooleanFalse(s.BooleanFalse);
  f.SetNullString(s.NullString);
}

TXLSSection XLSSectionOf(const TExportTable& item) {
  return {item.XLSPageHeader(), item.XLSPageFooter(), item.XLSSheetTitle(), item.XLSStripType()};
}
TXLSSection XLSSectionOf(const TVortaXLS& e) {
  return {e.Options.PageHeader, e.Options.PageFooter, e.Options.SheetTitle(), e.StripType};
}
void PutXLSSection(TExportTable& item, const TXLSSection& s) {
  item.SetXLSPageHeader(s.PageHeader);
  item.SetXLSPageFooter(s.PageFooter);
  item.SetXLSSheetTitle(s.SheetTitle);
  item.SetXLSStripType(static_cast<TxlsStripType>(s.StripType));
}
void PutXLSSection(TVortaXLS& e, const TXLSSection& s) {
  e.Options.PageHeader = s.PageHeader;
  e.Options.PageFooter = s.PageFooter;
  e.Options.SetSheetTitle(s.SheetTitle);
  e.StripType = s.StripType;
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

namespace {
// A list kept as one text, as the export item holds it: its lines joined by line breaks.
std::string JoinedLines(std::string_view text) {
  TStringList lines;
  lines.SetText(text);
  return lines.Join("\n");
}
// A list kept in a template as one text: its lines, each ended by a line break.
std::string ListText(std::string_view text) {
  TStringList lines;
  lines.SetText(text);
  return lines.Text();
}
void SetLines(TStringList& list, std::string_view text) {
  TStringList lines;
  lines.SetText(text);
  list.Assign(lines);
}
}  // namespace

THTMLBodySection HTMLBodySectionOf(const TExportTable& item) {
  return {item.HTMLBackgroundColor(), item.HTMLBackgroundFileName(), item.HTMLVLinkColor(), item.HTMLLinkColor(),
          item.HTMLALinkColor(),      item.HTMLFontName(),           item.HTMLFontColor(),  item.HTMLAdvancedAttributes()};
}
THTMLBodySection HTMLBodySectionOf(TVortaHTML& e) {
  const THTMLOptions& h = e.HTMLOptions();
  return {h.BackgroundColor(), h.BackgroundFileName(), h.VLinkColor(),      h.LinkColor(),
          h.ALinkColor(),      h.TextFont().Name,      h.TextFont().Color, h.AdvancedAttributes().Text()};
}
void PutHTMLBodySection(TExportTable& item, const THTMLBodySection& s) {
  item.SetHTMLBackgroundColor(s.BackgroundColor);
  item.SetHTMLBackgroundFileName(s.BackgroundFile);
  item.SetHTMLVLinkColor(s.VLinkColor);
  item.SetHTMLLinkColor(s.LinkColor);
  item.SetHTMLALinkColor(s.ALinkColor);
  item.SetHTMLFontName(s.FontName);
  item.SetHTMLFontColor(s.FontColor);
  item.SetHTMLAdvancedAttributes(JoinedLines(s.Advanced));
}
void PutHTMLBodySection(TVortaHTML& e, const THTMLBodySection& s) {
  THTMLOptions& h = e.HTMLOptions();
  h.SetBackgroundColor(s.BackgroundColor);
  h.SetBackgroundFileName(s.BackgroundFile);
  h.SetVLinkColor(s.VLinkColor);
  h.SetLinkColor(s.LinkColor);
  h.SetALinkColor(s.ALinkColor);
  h.SetFontName(s.FontName);
  h.SetFontColor(s.FontColor);
  SetLines(h.AdvancedAttributes(), s.Advanced);
}

THTMLTableSection HTMLTableSectionOf(const TExportTable& item) {
  return {item.HTMLTableSpacing(),       item.HTMLTableBackgroundFileName(), item.HTMLTableAdvancedAttributes(), item.HTMLOddRowBgColor(),
          item.HTMLHeadersRowFontColor(), item.HTMLTableFontColor(),      item.HTMLTableBgColor(),
          item.HTMLHeadersRowBgColor()};
}
THTMLTableSection HTMLTableSectionOf(TVortaHTML& e) {
  const TTableOptions& t = e.TableOptions();
  return {t.Spacing(),            t.BackgroundFileName(),
          t.AdvancedAttributes().Text(), t.OddRowBgColor(), t.HeadersRowFontColor(), t.TableFontColor(),
          t.TableBgColor(),       t.HeadersRowBgColor()};
}
void PutHTMLTableSection(TExportTable& item, const THTMLTableSection& s) {
  item.SetHTMLTableSpacing(s.Spacing);
  item.SetHTMLTableBackgroundFileName(s.Background);
  item.SetHTMLTableAdvancedAttributes(JoinedLines(s.Advanced));
  item.SetHTMLOddRowBgColor(s.OddRowBgColor);
  item.SetHTMLHeadersRowFontColor(s.HeadFontColor);
  item.SetHTMLTableFontColor(s.DataFontColor);
  item.SetHTMLTableBgColor(s.EvenRowBgColor);
  item.SetHTMLHeadersRowBgColor(s.HeadBgColor);
}
void PutHTMLTableSection(TVortaHTML& e, const THTMLTableSection& s) {
  TTableOptions& t = e.TableOptions();
  t.Spacing() = s.Spacing;
  t.SetBackgroundFileName(s.Background);
  SetLines(t.AdvancedAttributes(), s.Advanced);
  t.SetOddRowBgColor(s.OddRowBgColor);
  t.SetHeadersRowFontColor(s.HeadFontColor);
  t.SetTableFontColor(s.DataFontColor);
  t.SetTableBgColor(s.EvenRowBgColor);
  t.SetHeadersRowBgColor(s.HeadBgColor);
}

void WriteHTMLBodySection(TIniFile& ini, const THTMLBodySection& s) {
  K::HTMLBackgroundColor.WriteColor(ini, s.BackgroundColor);
  K::HTMLBackgroundFile.WriteString(ini, s.BackgroundFile);
  K::HTMLVLinkColor.WriteColor(ini, s.VLinkColor);
  K::HTMLLinkColor.WriteColor(ini, s.LinkColor);
  K::HTMLALinkColor.WriteColor(ini, s.ALinkColor);
  K::HTMLFontName.WriteString(ini, s.FontName);
  K::HTMLFontColor.WriteColor(ini, s.FontColor);
  K::HTMLBodyAdvanced.WriteString(ini, ListText(s.Advanced));
}

void WriteHTMLTableSection(TIniFile& ini, const THTMLTableSection& s) {
  WriteOptions(ini, s.Spacing);
  K::HTMLTableBackground.WriteString(ini, s.Background);
  K::HTMLTableAdvanced.WriteString(ini, ListText(s.Advanced));
  K::HTMLOddRowBackgroundColor.WriteColor(ini, s.OddRowBgColor);
  K::HTMLHeadFontColor.WriteColor(ini, s.HeadFontColor);
  K::HTMLDataFontColor.WriteColor(ini, s.DataFontColor);
  K::HTMLEvenRowBackgroundColor.WriteColor(ini, s.EvenRowBgColor);
  K::HTMLHeadBackgroundColor.WriteColor(ini, s.HeadBgColor);
}

TPDFSpacingSection PDFSpacingSectionOf(const TExportTable& item) { return item.PDFTableSpacing(); }
TPDFSpacingSection PDFSpacingSectionOf(TVortaPDF& e) { return e.Options(); }
void PutPDFSpacingSection(TExportTable& item, const TPDFSpacingSection& s) { item.SetPDFTableSpacing(s); }
void PutPDFSpacingSection(TVortaPDF& e, const TPDFSpacingSection& s) {
  static_cast<TPDFTableSpacing&>(e.Options()) = s;
}

TPDFPageSizeSection PDFPageSizeSectionOf(const TExportTable& item) {
  return {item.PDFPageWidthDots,  item.PDFPageHeightDots, item.PDFMarginLeftDots,
          item.PDFMarginRightDots, item.PDFMarginTopDots, item.PDFMarginBottomDots};
}
TPDFPageSizeSection PDFPageSizeSectionOf(TVortaPDF& e) {
  const TVortaPDFPageOptions& p = e.Options().PageOptions();
  auto points = [&](double v) { return UnitsToDot(p.Units, v); };
  return {points(p.Width()),       points(p.Height()),    points(p.MarginLeft()),
          points(p.MarginRight()), points(p.MarginTop()), points(p.MarginBottom())};
}
void PutPDFPageSizeSection(TVortaPDF& e, const TPDFPageSizeSection& s) {
  TVortaPDFPageOptions& p = e.Options().PageOptions();
  p.SetWidth(s.Width);
  p.SetHeight(s.Height);
  p.SetMarginLeft(s.MarginLeft);
  p.SetMarginRight(s.MarginRight);
  p.SetMarginTop(s.MarginTop);
  p.SetMarginBottom(s.MarginBottom);
}
