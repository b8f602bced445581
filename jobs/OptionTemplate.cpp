#include "OptionTemplate.h"

#include <algorithm>

#include "ExcelStyleFile.h"
#include "PdfDocument.h"
#include "TemplateKeys.h"
#include "Vorta.h"
#include "VortaCommon.h"
#include "VortaGraphics.h"
#include "VortaHTML.h"
#include "VortaXLSFormats.h"
#include "files.h"
#include "format.h"
#include "inifile.h"
#include "numfmt.h"
#include "streams.h"
#include "stringlist.h"
#include "text.h"

namespace K = TemplateKeys;

// ----------------------------------------------------------------------------------------------
// Pages and view

bool FormatsPageShown(TAllowedExport type) { return type != aeDBF && type != aeSQL; }
bool HeaderFooterPageShown(TAllowedExport type) { return type != aeXML && type != aeDBF; }
bool CaptionsPageShown(TAllowedExport type) {
  return type != aeXML && type != aeDBF && type != aeSQL && type != aeNone;
}
bool TemplateStoresAlign(TAllowedExport type) {
  return type == aeWord || type == aeRTF || type == aeHTML || type == aeTXT;
}
bool TemplateStoresWidth(TAllowedExport type) {
  return type == aeXLS || type == aeWord || type == aeRTF || type == aeTXT;
}

namespace {

const char* AlignText(TVortaColAlign align) {
  switch (align) {
    case ecaCenter: return "Center";
    case ecaRight: return "Right";
    default: return "Left";
  }
}

}  // namespace

std::vector<TCaptionRow> CaptionRowsOf(const TExportTable& item) {
  std::vector<TCaptionRow> rows;
  for (int i = 0; i < item.Fields.Count(); ++i) {
    const TExportField& f = item.Fields[i];
    rows.push_back({f.FieldName, f.Caption, AlignText(f.Align), IntToStr(f.Width)});
  }
  return rows;
}

TOptionTemplateView TemplateViewOf(const TExportTable& item, bool severalItems) {
  TOptionTemplateView view;
  view.SeveralItems = severalItems;
  for (int i = 0; i < item.Fields.Count(); ++i) {
    TExportField& f = item.Fields[i];
    if (!f.NotExported) view.ExportedFields.push_back(&f);
    if (f.HasUserFormat() && f.CustomFormat) view.UserFormats.emplace_back(f.FieldName, f.UserFormat);
  }
  view.Captions = CaptionRowsOf(item);
  return view;
}

std::vector<TExportField*> XLSFieldListOf(const TExportTable& item, const std::vector<TExportField*>& exported) {
  std::vector<TExportField*> list;
  for (TExportField* f : exported)
    if (std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
  for (int i = 0; i < item.Fields.Count(); ++i) {
    TExportField* f = &item.Fields[i];
    if (std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
  }
  return list;
}

// ----------------------------------------------------------------------------------------------
// Writing

namespace {

// A field name as an INI key or part of a section name: its lines joined with one blank, so that
// no name can break the file (a line break in a key would start a line of its own).
std::string OneLineName(std::string_view name) {
  if (name.find_first_of("\r\n") == std::string_view::npos) return std::string(name);
  TStringList lines;
  lines.SetText(name);
  return lines.Join(" ");
}

std::string FieldSectionName(std::string_view fieldName) { return "XLS_FIELD_" + UpperCase(OneLineName(fieldName)); }

void WriteLines(TIniFile& ini, const char* section, std::string_view text) {
  TStringList lines;
  lines.SetText(text);
  for (int i = 0; i < lines.Count(); ++i) ini.WriteString(section, "line" + IntToStr(i), lines[i]);
}

void WriteGeneral(const TExportTable& item, TIniFile& ini) {
  K::ExportType.WriteInteger(ini, item.ExportType());
  K::FileName.WriteString(ini, item.FileName);
  K::ShowFile.WriteBool(ini, item.ShowFile());
  K::PrintFile.WriteBool(ini, item.PrintFile());
  K::GoToFirstRecord.WriteBool(ini, item.GoToFirstRecord());
  K::ExportRecCount.WriteInteger(ini, item.ExportRecCount());
  K::SkipRecCount.WriteInteger(ini, item.SkipRecCount());
  K::AllowCaptions.WriteBool(ini, item.AllowCaptions());
}

void WriteFormats(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini) {
  K::IntegerFormat.WriteString(ini, item.IntegerFormat());
  K::FloatFormat.WriteString(ini, item.FloatFormat());
  K::DateFormat.WriteString(ini, item.DateFormat());
  K::TimeFormat.WriteString(ini, item.TimeFormat());
  K::DateTimeFormat.WriteString(ini, item.DateTimeFormat());
  K::CurrencyFormat.WriteString(ini, item.CurrencyFormat());
  K::BooleanTrue.WriteString(ini, item.BooleanTrue());
  K::BooleanFalse.WriteString(ini, item.BooleanFalse());
  K::NullString.WriteString(ini, item.NullString());
  for (const auto& [name, format] : view.UserFormats) ini.WriteString("USER_FORMATS", OneLineName(name), format);
}

void WriteCaptions(TAllowedExport type, const TOptionTemplateView& view, TIniFile& ini) {
  const bool align = TemplateStoresAlign(type), width = TemplateStoresWidth(type);
  for (const TCaptionRow& row : view.Captions) {
    const std::string key = OneLineName(row.FieldName);
    ini.WriteString("CAPTIONS", key, row.Caption);
    if (align) ini.WriteString("ALIGN", key, row.Align);
    if (width) ini.WriteInteger("WIDTH", key, StrToIntDef(row.Width, 0));
  }
}

void WriteXLS(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini) {
  K::XLSPageHeader.WriteString(ini, item.XLSPageHeader());
  K::XLSPageFooter.WriteString(ini, item.XLSPageFooter());
  K::XLSSheetTitle.WriteString(ini, item.XLSSheetTitle());
  K::XLSStripType.WriteInteger(ini, item.XLSStripType());
  for (const TExportField* f : XLSFieldListOf(item, view.ExportedFields))
    if (f->XLSFieldFormat) f->XLSFieldFormat->SaveToIni(ini, FieldSectionName(f->FieldName));
  item.XLSHeaderFormat().SaveToIni(ini, "XLS_OPTION_HEADER");
  item.XLSCaptionFormat().SaveToIni(ini, "XLS_OPTION_CAPTION");
  item.XLSAggregateFormat().SaveToIni(ini, "XLS_OPTION_AGGREGATE");
  item.XLSFooterFormat().SaveToIni(ini, "XLS_OPTION_FOOTER");
  const TxlsFormats& styles = item.XLSStripFormats();
  for (int i = 0; i < styles.Count(); ++i) styles[i].SaveToIni(ini, Format("XLS_STYLE_%03d", {i}));
}

void WriteRTF(const TExportTable& item, TIniFile& ini) {
  SaveFontToIni(item.RTFDefaultFont(), ini, "RTF_DefaultFont");
  SaveFontToIni(item.RTFHeaderFont(), ini, "RTF_HeaderFont");
  K::RTFPageOrientation.WriteInteger(ini, item.RTFPageOrientation());
}

void WriteHTML(const TExportTable& item, TIniFile& ini) {
  ini.WriteString("HTML", "Title", item.HTMLTitle());
  ini.WriteInteger("HTML", "CSS", item.HTMLUsingCSS());
  ini.WriteString("HTML", "CSSFile", item.HTMLCSSFileName());
  ini.WriteBool("HTML", "OverwriteCSSFile", item.HTMLOverwriteCSSFile());
  ini.WriteInteger("HTML", "FileRecCount", item.HTMLUseMultiFileExport() ? item.HTMLFileRecCount() : 0);
  ini.WriteBool("HTML", "GenerateIndex", item.HTMLGenerateIndex());
  ini.WriteString("HTML", "IndexLinkTemplate", item.HTMLIndexLinkTemplate());
  ini.WriteBool("HTML", "NavigationOnTop", item.HTMLNavigationOnTop());
  ini.WriteBool("HTML", "NavigationOnBottom", item.HTMLNavigationOnBottom());
  ini.WriteString("HTML", "IndexLinkTitle", item.HTMLIndexLinkTitle());
  ini.WriteString("HTML", "FirstLinkTitle", item.HTMLFirstLinkTitle());
  ini.WriteString("HTML", "PriorLinkTitle", item.HTMLPriorLinkTitle());
  ini.WriteString("HTML", "NextLinkTitle", item.HTMLNextLinkTitle());
  ini.WriteString("HTML", "LastLinkTitle", item.HTMLLastLinkTitle());

  // The body and table keys are the option objects' own.
  THTMLOptions body;
  body.SetBackgroundColor(item.HTMLBackgroundColor());
  body.SetBackgroundFileName(item.HTMLBackgroundFileName());
  body.SetVLinkColor(item.HTMLVLinkColor());
  body.SetLinkColor(item.HTMLLinkColor());
  body.SetALinkColor(item.HTMLALinkColor());
  body.SetFontName(item.HTMLFontName());
  body.SetFontColor(item.HTMLFontColor());
  body.AdvancedAttributes().SetText(item.HTMLAdvancedAttributes());
  body.SaveToIni(ini, "HTML");

  TTableOptions table;
  table.SetCellPadding(item.HTMLCellPadding());
  table.SetCellSpacing(item.HTMLCellSpacing());
  table.SetBorder(item.HTMLBorder());
  table.SetBackgroundFileName(item.HTMLTableBackgroundFileName());
  table.AdvancedAttributes().SetText(item.HTMLTableAdvancedAttributes());
  table.SetOddRowBgColor(item.HTMLOddRowBgColor());
  table.SetHeadersRowFontColor(item.HTMLHeadersRowFontColor());
  table.SetTableFontColor(item.HTMLTableFontColor());
  table.SetTableBgColor(item.HTMLTableBgColor());
  table.SetHeadersRowBgColor(item.HTMLHeadersRowBgColor());
  table.SaveToIni(ini, "HTML");
}

void WritePDFFont(const TPDFFont& font, TIniFile& ini, const char* section) {
  K::PDFFontName.In(section).WriteInteger(ini, font.BaseFont);
  K::PDFFontEncoding.In(section).WriteInteger(ini, font.FontEncoding);
  K::PDFFontSize.In(section).WriteInteger(ini, font.FontSize);
  K::PDFFontColor.In(section).WriteString(ini, ColorToText(font.FontColor));
}

void WritePDF(const TExportTable& item, TIniFile& ini) {
  K::PDFColSpacing.WriteString(ini, FormatFloat("0.0", item.PDFColSpacing()));
  K::PDFRowSpacing.WriteString(ini, FormatFloat("0.0", item.PDFRowSpacing()));
  K::PDFGridLineWidth.WriteInteger(ini, item.PDFGridLineWidth());
  K::PDFPageFormat.WriteInteger(ini, item.PDFPageFormat());
  K::PDFPageUnits.WriteInteger(ini, item.PDFPageUnits());
  K::PDFPageOrientation.WriteInteger(ini, item.PDFPageOrientation());
  K::PDFPageWidth.WriteInteger(ini, item.PDFPageWidthDots);
  K::PDFPageHeight.WriteInteger(ini, item.PDFPageHeightDots);
  K::PDFPageMarginLeft.WriteInteger(ini, item.PDFMarginLeftDots);
  K::PDFPageMarginRight.WriteInteger(ini, item.PDFMarginRightDots);
  K::PDFPageMarginTop.WriteInteger(ini, item.PDFMarginTopDots);
  K::PDFPageMarginBottom.WriteInteger(ini, item.PDFMarginBottomDots);
  WritePDFFont(item.PDFHeaderFont(), ini, K::PDFHeaderFontSection);
  WritePDFFont(item.PDFCaptionFont(), ini, K::PDFCaptionFontSection);
  WritePDFFont(item.PDFDataFont(), ini, K::PDFDataFontSection);
  WritePDFFont(item.PDFFooterFont(), ini, K::PDFFooterFontSection);
}

}  // namespace

void WriteOptionTemplate(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini) {
  const TAllowedExport type = item.ExportType();
  WriteGeneral(item, ini);
  if (FormatsPageShown(type)) WriteFormats(item, view, ini);
  // The SQL page edits the NULL text of its own: it is kept although the formats page is not shown.
  else if (type == aeSQL) ini.WriteString("FORMATS", "NullString", item.NullString());
  for (std::size_t i = 0; i < view.ExportedFields.size(); ++i)
    ini.WriteString("FIELDS", "field" + IntToStr(static_cast<std::int64_t>(i)), view.ExportedFields[i]->FieldName);
  if (HeaderFooterPageShown(type)) {
    WriteLines(ini, "HEADER", item.Header());
    WriteLines(ini, "FOOTER", item.Footer());
  }
  if (CaptionsPageShown(type) && !view.SeveralItems) WriteCaptions(type, view, ini);

  switch (type) {
    case aeXLS: WriteXLS(item, view, ini); break;
    case aeWord:
    case aeRTF: WriteRTF(item, ini); break;
    case aeHTML: WriteHTML(item, ini); break;
    case aeTXT:
      K::TXTAutoCalcColWidth.WriteBool(ini, item.TXTAutoCalcColWidth());
      K::TXTSpacing.WriteInteger(ini, item.TXTSpacing());
      break;
    case aeXML:
      K::XMLStandalone.WriteBool(ini, item.XMLStandalone());
      K::XMLEncoding.WriteString(ini, item.XMLEncoding());
      break;
    case aePDF: WritePDF(item, ini); break;
    case aeCSV:
      K::CSVQuoteStrings.WriteBool(ini, item.CSVQuoteStrings());
      K::CSVComma.WriteString(ini, CharToText(item.CSVComma()));
      K::CSVQuote.WriteString(ini, CharToText(item.CSVQuote()));
      break;
    case aeSQL:
      K::SQLTableName.WriteString(ini, item.SQLTableName());
      K::SQLCreateTable.WriteBool(ini, item.SQLCreateTable());
      K::SQLCommitRecCount.WriteInteger(ini, item.SQLCommitRecCount());
      K::SQLCommitAfterScript.WriteBool(ini, item.SQLCommitAfterScript());
      K::SQLCommitStatement.WriteString(ini, item.SQLCommitStatement());
      K::SQLStatementTerm.WriteString(ini, item.SQLStatementTerm());
      break;
    default: break;  // DBF, DIF, SYLK, LaTeX, clipboard and none have no section of their own
  }
}

void SaveOptionTemplate(const TExportTable& item, const TOptionTemplateView& view, const std::string& fileName) {
  // Whatever the file held is dropped: the template replaces it whole.
  TIniFile ini;
  WriteOptionTemplate(item, view, ini);
  WriteFileAtomic(fileName, ini.ToText());
}

void SaveOptionTemplate(const TExportTable& item, const std::string& fileName) {
  SaveOptionTemplate(item, TemplateViewOf(item), fileName);
}

// ----------------------------------------------------------------------------------------------
// Reading

namespace {

// An integer key; false (value untouched) when the key is missing or holds no integer.
bool ReadIntKey(const TIniFile& ini, std::string_view section, std::string_view key, int& value) {
  if (!ini.ValueExists(section, key)) return false;
  return TryStrToInt(ini.ReadString(section, key, ""), value);
}

// An enumeration stored by ordinal; a value outside 0 .. count-1 counts as missing.
int ReadOrdinalKey(const TIniFile& ini, std::string_view section, std::string_view key, int current, int count) {
  const int v = ini.ReadInteger(section, key, current);
  return v >= 0 && v < count ? v : current;
}

// Colour text: an identifier or an integer; anything else raises EConvertError.
TColor ReadColorKey(const TIniFile& ini, std::string_view section, std::string_view key, TColor current) {
  return TextToColor(ini.ReadString(section, key, ColorToText(current)));
}

// The values of a section's keys, in file order, whatever the key names.
std::vector<std::string> SectionValues(const TIniFile& ini, std::string_view section) {
  TStringList lines;
  ini.ReadSectionValues(section, lines);
  std::vector<std::string> values;
  for (int i = 0; i < lines.Count(); ++i) values.push_back(lines.ValueFromIndex(i));
  return values;
}

// A display format as the options frame takes it: an empty text becomes the built-in default.
std::string FormatOrDefault(std::string value, std::string (*defaultFormat)()) {
  return value.empty() && defaultFormat ? defaultFormat() : value;
}

const std::string& ItemFormatFor(const TExportTable& item, TVortaColType colType, const std::string& own) {
  switch (colType) {
    case ectInteger: return item.IntegerFormat();
    case ectFloat: return item.FloatFormat();
    case ectCurrency: return item.CurrencyFormat();
    case ectDate: return item.DateFormat();
    case ectTime: return item.TimeFormat();
    case ectDateTime: return item.DateTimeFormat();
    default: return own;
  }
}

void ReadGeneral(TExportTable& item, const TIniFile& ini) {
  item.FileName = K::FileName.ReadString(ini, item.FileName);
  const auto type = static_cast<TAllowedExport>(
      ReadOrdinalKey(ini, K::ExportType.Section, K::ExportType.Key, item.ExportType(), AllowedExportCount));
  item.SetExportType(type);
  // The options frame gives the file name the type's extension whether or not the type changed
  // (the shared item of a multi-selection too); the clipboard keeps the name, an empty name stays.
  if (type != aeClipboard && !item.FileName.empty())
    item.FileName = ChangeFileExt(item.FileName, "." + ExportExtension(type));
  item.SetShowFile(K::ShowFile.ReadBool(ini, item.ShowFile()));
  item.SetPrintFile(K::PrintFile.ReadBool(ini, item.PrintFile()));
  item.SetGoToFirstRecord(K::GoToFirstRecord.ReadBool(ini, item.GoToFirstRecord()));
  item.SetExportRecCount(K::ExportRecCount.ReadInteger(ini, item.ExportRecCount()));
  item.SetSkipRecCount(K::SkipRecCount.ReadInteger(ini, item.SkipRecCount()));
  item.SetAllowCaptions(K::AllowCaptions.ReadBool(ini, item.AllowCaptions()));
}

void ReadFormats(TExportTable& item, const TIniFile& ini) {
  auto read = [&](const char* key, const std::string& current, std::string (*def)()) {
    return FormatOrDefault(ini.ReadString("FORMATS", key, current), def);
  };
  item.SetIntegerFormat(read("Integer", item.IntegerFormat(), &TVortaFormats::DefaultIntegerFormat));
  item.SetFloatFormat(read("Float", item.FloatFormat(), &TVortaFormats::DefaultFloatFormat));
  item.SetDateFormat(read("Date", item.DateFormat(), &TVortaFormats::DefaultDateFormat));
  item.SetTimeFormat(read("Time", item.TimeFormat(), &TVortaFormats::DefaultTimeFormat));
  item.SetDateTimeFormat(read("DateTime", item.DateTimeFormat(), &TVortaFormats::DefaultDateTimeFormat));
  item.SetCurrencyFormat(read("Currency", item.CurrencyFormat(), &TVortaFormats::DefaultCurrencyFormat));
  item.SetBooleanTrue(read("BooleanTrue", item.BooleanTrue(), &TVortaFormats::DefaultBooleanTrue));
  item.SetBooleanFalse(read("BooleanFalse", item.BooleanFalse(), &TVortaFormats::DefaultBooleanFalse));
  item.SetNullString(read("NullString", item.NullString(), nullptr));
}

void ReadUserFormats(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini) {
  view.UserFormats.clear();
  for (int i = 0; i < item.Fields.Count(); ++i) {
    TExportField& f = item.Fields[i];
    if (!f.CustomFormat) continue;
    f.CustomFormat = false;
    f.UserFormat = ItemFormatFor(item, f.ColType, f.UserFormat);
  }
  TStringList lines;
  ini.ReadSectionValues("USER_FORMATS", lines);
  for (int k = 0; k < lines.Count(); ++k) {
    const std::string key = lines.Names(k), value = lines.ValueFromIndex(k);
    for (int i = 0; i < item.Fields.Count(); ++i) {
      TExportField& f = item.Fields[i];
      if (!SameText(f.FieldName, key)) continue;
      view.UserFormats.emplace_back(key, value);
      f.UserFormat = value;
      f.CustomFormat = true;
    }
  }
}

void ReadFields(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini) {
  // Every field goes back to the available list first, which then holds the fields in field order.
  std::vector<TExportField*> available;
  for (int i = 0; i < item.Fields.Count(); ++i) {
    item.Fields[i].NotExported = true;
    available.push_back(&item.Fields[i]);
  }
  view.ExportedFields.clear();
  for (const std::string& name : SectionValues(ini, "FIELDS")) {
    auto it = std::find_if(available.begin(), available.end(),
                           [&](const TExportField* f) { return SameText(f->FieldName, name); });
    if (it == available.end()) continue;
    (*it)->NotExported = false;
    view.ExportedFields.push_back(*it);
    available.erase(it);
  }
}

void ReadHeaderFooter(TExportTable& item, const TIniFile& ini) {
  auto joined = [&](const char* section) {
    TStringList lines;
    for (const std::string& v : SectionValues(ini, section)) lines.Add(v);
    return lines.Join("\n");
  };
  item.SetHeader(joined("HEADER"));
  item.SetFooter(joined("FOOTER"));
}

// The row of the captions grid whose field name equals the key without regard to case.
TCaptionRow* FindRow(std::vector<TCaptionRow>& rows, std::string_view key) {
  for (TCaptionRow& row : rows)
    if (SameText(row.FieldName, key)) return &row;
  return nullptr;
}

TExportField* FieldOfRow(TExportTable& item, const TCaptionRow& row) {
  const int i = item.Fields.IndexOf(row.FieldName);
  return i >= 0 ? &item.Fields[i] : nullptr;
}

void ReadCaptions(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini) {
  const TAllowedExport type = item.ExportType();
  view.Captions = CaptionRowsOf(item);
  TStringList lines;

  for (TCaptionRow& row : view.Captions) row.Caption.clear();
  for (int i = 0; i < item.Fields.Count(); ++i) item.Fields[i].Caption.clear();
  ini.ReadSectionValues("CAPTIONS", lines);
  for (int k = 0; k < lines.Count(); ++k)
    if (TCaptionRow* row = FindRow(view.Captions, lines.Names(k))) {
      row->Caption = lines.ValueFromIndex(k);
      if (TExportField* f = FieldOfRow(item, *row)) f->Caption = row->Caption;
    }

  if (TemplateStoresWidth(type)) {
    for (TCaptionRow& row : view.Captions) row.Width = "0";
    for (int i = 0; i < item.Fields.Count(); ++i) item.Fields[i].Width = 0;
    ini.ReadSectionValues("WIDTH", lines);
    for (int k = 0; k < lines.Count(); ++k)
      if (TCaptionRow* row = FindRow(view.Captions, lines.Names(k))) {
        row->Width = lines.ValueFromIndex(k);
        if (TExportField* f = FieldOfRow(item, *row)) f->Width = StrToIntDef(row->Width, 0);
      }
  }

  if (TemplateStoresAlign(type)) {
    for (TCaptionRow& row : view.Captions) row.Align = "Left";
    for (int i = 0; i < item.Fields.Count(); ++i) item.Fields[i].Align = ecaLeft;
    ini.ReadSectionValues("ALIGN", lines);
    for (int k = 0; k < lines.Count(); ++k)
      if (TCaptionRow* row = FindRow(view.Captions, lines.Names(k))) {
        row->Align = lines.ValueFromIndex(k);
        // The first letter decides, compared with case.
        const char first = row->Align.empty() ? '\0' : row->Align[0];
        if (TExportField* f = FieldOfRow(item, *row))
          f->Align = first == 'C' ? ecaCenter : first == 'R' ? ecaRight : ecaLeft;
      }
  }
}

void ReadXLS(TExportTable& item, const TOptionTemplateView& view, const TIniFile& ini) {
  item.SetXLSPageHeader(K::XLSPageHeader.ReadString(ini, item.XLSPageHeader()));
  item.SetXLSPageFooter(K::XLSPageFooter.ReadString(ini, item.XLSPageFooter()));
  item.SetXLSSheetTitle(K::XLSSheetTitle.ReadString(ini, item.XLSSheetTitle()));
  item.SetXLSStripType(
      static_cast<TxlsStripType>(ReadOrdinalKey(ini, K::XLSStripType.Section, K::XLSStripType.Key, item.XLSStripType(), XlsStripTypeCount)));
  DeleteXLSStyles(item);

  const std::vector<TExportField*> xlsFields = XLSFieldListOf(item, view.ExportedFields);
  TStringList sections;
  ini.ReadSections(sections);
  // Sorted by name: "XLS_STYLE_000" ... "XLS_STYLE_999" come in their written order.
  sections.Sort();
  const std::string_view fieldPrefix = "XLS_FIELD_", stylePrefix = "XLS_STYLE_";
  for (const auto& s : sections) {
    const std::string& name = s.text;
    if (StartsText(fieldPrefix, name) && !view.SeveralItems) {
      const std::string_view rest = std::string_view(name).substr(fieldPrefix.size());
      for (TExportField* f : xlsFields)
        if (SameText(f->FieldName, rest)) {
          if (f->XLSFieldFormat) f->XLSFieldFormat->LoadFromIni(ini, name);
          break;
        }
    } else if (SameText(name, "XLS_OPTION_HEADER")) {
      item.XLSHeaderFormat().LoadFromIni(ini, name);
    } else if (SameText(name, "XLS_OPTION_CAPTION")) {
      item.XLSCaptionFormat().LoadFromIni(ini, name);
    } else if (SameText(name, "XLS_OPTION_AGGREGATE")) {
      item.XLSAggregateFormat().LoadFromIni(ini, name);
    } else if (SameText(name, "XLS_OPTION_FOOTER")) {
      item.XLSFooterFormat().LoadFromIni(ini, name);
    } else if (StartsText(stylePrefix, name)) {
      AppendXLSStyle(item, ini, name);
    }
  }
}

void ReadRTF(TExportTable& item, const TIniFile& ini) {
  const TFont defaultFont = item.RTFDefaultFont(), headerFont = item.RTFHeaderFont();
  LoadFontFromIni(item.RTFDefaultFont(), defaultFont, ini, "RTF_DefaultFont");
  LoadFontFromIni(item.RTFHeaderFont(), headerFont, ini, "RTF_HeaderFont");
  item.SetRTFPageOrientation(
      static_cast<TVortaPageOrientation>(ReadOrdinalKey(ini, K::RTFPageOrientation.Section, K::RTFPageOrientation.Key, item.RTFPageOrientation(), 2)));
}

void ReadHTML(TExportTable& item, const TIniFile& ini) {
  item.SetHTMLTitle(ini.ReadString("HTML", "Title", item.HTMLTitle()));
  item.SetHTMLUsingCSS(static_cast<TUsingCSS>(ReadOrdinalKey(ini, "HTML", "CSS", item.HTMLUsingCSS(), 2)));
  item.SetHTMLCSSFileName(ini.ReadString("HTML", "CSSFile", item.HTMLCSSFileName()));
  item.SetHTMLOverwriteCSSFile(ini.ReadBool("HTML", "OverwriteCSSFile", item.HTMLOverwriteCSSFile()));
  // Multi-file export is not stored: a record count above 0 turns it on.
  int fileRecCount = 0;
  if (ReadIntKey(ini, "HTML", "FileRecCount", fileRecCount)) {
    item.SetHTMLUseMultiFileExport(fileRecCount > 0);
    item.SetHTMLFileRecCount(fileRecCount);
  }
  item.SetHTMLGenerateIndex(ini.ReadBool("HTML", "GenerateIndex", item.HTMLGenerateIndex()));
  item.SetHTMLIndexLinkTemplate(ini.ReadString("HTML", "IndexLinkTemplate", item.HTMLIndexLinkTemplate()));
  item.SetHTMLNavigationOnTop(ini.ReadBool("HTML", "NavigationOnTop", item.HTMLNavigationOnTop()));
  item.SetHTMLNavigationOnBottom(ini.ReadBool("HTML", "NavigationOnBottom", item.HTMLNavigationOnBottom()));
  item.SetHTMLIndexLinkTitle(ini.ReadString("HTML", "IndexLinkTitle", item.HTMLIndexLinkTitle()));
  item.SetHTMLFirstLinkTitle(ini.ReadString("HTML", "FirstLinkTitle", item.HTMLFirstLinkTitle()));
  item.SetHTMLPriorLinkTitle(ini.ReadString("HTML", "PriorLinkTitle", item.HTMLPriorLinkTitle()));
  item.SetHTMLNextLinkTitle(ini.ReadString("HTML", "NextLinkTitle", item.HTMLNextLinkTitle()));
  item.SetHTMLLastLinkTitle(ini.ReadString("HTML", "LastLinkTitle", item.HTMLLastLinkTitle()));

  // Body and table keys through fresh option objects, with their own fixed defaults.
  THTMLOptions body;
  body.LoadFromIni(ini, "HTML");
  item.SetHTMLBackgroundColor(body.BackgroundColor());
  item.SetHTMLBackgroundFileName(body.BackgroundFileName());
  item.SetHTMLVLinkColor(body.VLinkColor());
  item.SetHTMLLinkColor(body.LinkColor());
  item.SetHTMLALinkColor(body.ALinkColor());
  item.SetHTMLFontName(body.TextFont().Name);
  item.SetHTMLFontColor(body.TextFont().Color);
  item.SetHTMLAdvancedAttributes(body.AdvancedAttributes().Join("\n"));

  TTableOptions table;
  table.LoadFromIni(ini, "HTML");
  item.SetHTMLCellPadding(table.CellPadding());
  item.SetHTMLCellSpacing(table.CellSpacing());
  item.SetHTMLBorder(table.Border());
  item.SetHTMLTableBackgroundFileName(table.BackgroundFileName());
  item.SetHTMLTableAdvancedAttributes(table.AdvancedAttributes().Join("\n"));
  item.SetHTMLOddRowBgColor(table.OddRowBgColor());
  item.SetHTMLHeadersRowFontColor(table.HeadersRowFontColor());
  item.SetHTMLTableFontColor(table.TableFontColor());
  item.SetHTMLTableBgColor(table.TableBgColor());
  item.SetHTMLHeadersRowBgColor(table.HeadersRowBgColor());

  item.SetHTMLTemplate(htCustom);
}

void ReadPDFFont(TPDFFont& font, const TIniFile& ini, const char* section) {
  font.BaseFont = static_cast<TPDFFontName>(ReadOrdinalKey(ini, section, K::PDFFontName.Key, font.BaseFont, PDFFontNameCount));
  font.FontEncoding = static_cast<TPDFFontEncoding>(
      ReadOrdinalKey(ini, section, K::PDFFontEncoding.Key, font.FontEncoding, PDFFontEncodingCount));
  font.FontSize = K::PDFFontSize.In(section).ReadInteger(ini, font.FontSize);
  font.FontColor = ReadColorKey(ini, section, K::PDFFontColor.Key, font.FontColor);
}

void ReadPDF(TExportTable& item, const TIniFile& ini) {
  item.SetPDFColSpacing(K::PDFColSpacing.ReadFloat(ini, item.PDFColSpacing()));
  item.SetPDFRowSpacing(K::PDFRowSpacing.ReadFloat(ini, item.PDFRowSpacing()));
  item.SetPDFGridLineWidth(K::PDFGridLineWidth.ReadInteger(ini, item.PDFGridLineWidth()));
  const auto format =
      static_cast<TVortaPageFormat>(ReadOrdinalKey(ini, K::PDFPageFormat.Section, K::PDFPageFormat.Key, item.PDFPageFormat(), pfUser + 1));
  const auto units = static_cast<TVortaUnits>(ReadOrdinalKey(ini, K::PDFPageUnits.Section, K::PDFPageUnits.Key, item.PDFPageUnits(), unDot + 1));
  const auto orientation = static_cast<TVortaPageOrientation>(
      ReadOrdinalKey(ini, K::PDFPageOrientation.Section, K::PDFPageOrientation.Key, item.PDFPageOrientation(), poLandscape + 1));
  // A standard format sets its portrait size whatever the orientation: on a landscape page the
  // format is chosen in portrait and the page turned back, so that the page is the format's
  // landscape size and not a portrait size marked landscape.
  if (format != item.PDFPageFormat() && format != pfUser && item.PDFPageOrientation() == poLandscape)
    item.SetPDFPageOrientation(poPortrait);
  item.SetPDFPageFormat(format);
  item.SetPDFPageUnits(units);
  item.SetPDFPageOrientation(orientation);

  // Size (user format only) and margins in whole points, as written; a missing key keeps the
  // item's own points.
  if (item.PDFPageFormat() == pfUser) {
    item.PDFPageWidthDots = K::PDFPageWidth.ReadInteger(ini, item.PDFPageWidthDots);
    item.PDFPageHeightDots = K::PDFPageHeight.ReadInteger(ini, item.PDFPageHeightDots);
  }
  item.PDFMarginLeftDots = K::PDFPageMarginLeft.ReadInteger(ini, item.PDFMarginLeftDots);
  item.PDFMarginRightDots = K::PDFPageMarginRight.ReadInteger(ini, item.PDFMarginRightDots);
  item.PDFMarginTopDots = K::PDFPageMarginTop.ReadInteger(ini, item.PDFMarginTopDots);
  item.PDFMarginBottomDots = K::PDFPageMarginBottom.ReadInteger(ini, item.PDFMarginBottomDots);

  ReadPDFFont(item.PDFHeaderFont(), ini, K::PDFHeaderFontSection);
  ReadPDFFont(item.PDFCaptionFont(), ini, K::PDFCaptionFontSection);
  ReadPDFFont(item.PDFDataFont(), ini, K::PDFDataFontSection);
  ReadPDFFont(item.PDFFooterFont(), ini, K::PDFFooterFontSection);
}

void ReadSQL(TExportTable& item, const TIniFile& ini) {
  item.SetSQLTableName(K::SQLTableName.ReadString(ini, item.SQLTableName()));
  item.SetSQLCreateTable(K::SQLCreateTable.ReadBool(ini, item.SQLCreateTable()));
  item.SetSQLCommitRecCount(K::SQLCommitRecCount.ReadInteger(ini, item.SQLCommitRecCount()));
  item.SetSQLCommitAfterScript(K::SQLCommitAfterScript.ReadBool(ini, item.SQLCommitAfterScript()));
  item.SetSQLCommitStatement(K::SQLCommitStatement.ReadString(ini, item.SQLCommitStatement()));
  // The item keeps the first character of the term only.
  const std::string term = K::SQLStatementTerm.ReadString(ini, item.SQLStatementTerm());
  item.SetSQLStatementTerm(term.substr(0, 1));
}

}  // namespace

void ReadOptionTemplate(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini) {
  ReadGeneral(item, ini);
  const TAllowedExport type = item.ExportType();
  ReadFormats(item, ini);
  ReadUserFormats(item, view, ini);
  if (!view.SeveralItems) ReadFields(item, view, ini);
  if (HeaderFooterPageShown(type)) ReadHeaderFooter(item, ini);
  if (CaptionsPageShown(type) && !view.SeveralItems) ReadCaptions(item, view, ini);

  switch (type) {
    case aeXLS: ReadXLS(item, view, ini); break;
    case aeWord:
    case aeRTF: ReadRTF(item, ini); break;
    case aeHTML: ReadHTML(item, ini); break;
    case aeTXT:
      item.SetTXTAutoCalcColWidth(K::TXTAutoCalcColWidth.ReadBool(ini, item.TXTAutoCalcColWidth()));
      item.SetTXTSpacing(K::TXTSpacing.ReadInteger(ini, item.TXTSpacing()));
      break;
    case aeXML:
      item.SetXMLStandalone(K::XMLStandalone.ReadBool(ini, item.XMLStandalone()));
      item.SetXMLEncoding(K::XMLEncoding.ReadString(ini, item.XMLEncoding()));
      break;
    case aeSQL: ReadSQL(item, ini); break;
    case aeCSV:
      item.SetCSVQuoteStrings(K::CSVQuoteStrings.ReadBool(ini, item.CSVQuoteStrings()));
      item.SetCSVComma(TextToChar(K::CSVComma.ReadString(ini, CharToText(item.CSVComma()))));
      item.SetCSVQuote(TextToChar(K::CSVQuote.ReadString(ini, CharToText(item.CSVQuote()))));
      break;
    case aePDF: ReadPDF(item, ini); break;
    default: break;
  }
}

void LoadOptionTemplate(TExportTable& item, TOptionTemplateView& view, const std::string& fileName) {
  const TIniFile ini(fileName);
  ReadOptionTemplate(item, view, ini);
}

void LoadOptionTemplate(TExportTable& item, const std::string& fileName, bool severalItems) {
  TOptionTemplateView view = TemplateViewOf(item, severalItems);
  LoadOptionTemplate(item, view, fileName);
}
