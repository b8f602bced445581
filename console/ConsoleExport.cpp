#include "ConsoleExport.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "ConsoleCommon.h"
#include "ConsoleFormats.h"
#include "PgQuery.h"
#include "TemplateKeys.h"
#include "Vorta.h"
#include "VortaASCII.h"
#include "VortaCommon.h"
#include "VortaDBF.h"
#include "VortaHTML.h"
#include "VortaLaTeX.h"
#include "VortaPDF.h"
#include "VortaRTF.h"
#include "VortaSQL.h"
#include "VortaXLS.h"
#include "VortaXLSFormats.h"
#include "VortaXML.h"
#include "files.h"
#include "inifile.h"
#include "tbServers.h"
#include "text.h"

namespace K = TemplateKeys;

// ----------------------------------------------------------------------------------------------
// Export type and exporter class

int ExportTypeFromExtension(std::string_view lastThree) {
  static const struct {
    const char* ext;
    int type;
  } table[] = {{"xls", aeXLS}, {"doc", aeWord}, {"rtf", aeRTF},  {"tml", aeHTML},  {"htm", aeHTML},
               {"txt", aeTXT}, {"xml", aeXML},  {"dbf", aeDBF},  {"pdf", aePDF},   {"csv", aeCSV},
               {"dif", aeDIFF}, {"slk", aeSylk}, {"tex", aeLaTeX}, {"sql", aeSQL}};
  for (const auto& row : table)
    if (SameText(lastThree, row.ext)) return row.type;
  return aeXLS;
}

int ExportTypeFromFileName(std::string_view fileName) {
  return ExportTypeFromExtension(fileName.size() > 3 ? fileName.substr(fileName.size() - 3) : fileName);
}


namespace {

// Reads a text key with the current value as default.
std::string ReadText(const TIniFile& ini, std::string_view section, std::string_view key, const std::string& cur) {
  return ini.ReadString(section, key, cur);
}

void ReadASCIIOptions(TVortaASCII& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  switch (c.ExportType) {
    case aeTXT:
      ReadFieldLines(ini, "WIDTH", c.DataSet, e.ColumnsWidth);
      ReadFieldLines(ini, "ALIGN", c.DataSet, e.ColumnsAlign);
      e.SetExportType(etTXT);
      e.AutoCalcColWidth = K::TXTAutoCalcColWidth.ReadBool(ini, e.AutoCalcColWidth);
      e.TXTSpacing = K::TXTSpacing.ReadInteger(ini, e.TXTSpacing);
      break;
    case aeCSV:
      e.SetExportType(etCSV);
      e.CSVQuoteStrings = K::CSVQuoteStrings.ReadBool(ini, e.CSVQuoteStrings);
      e.CSVComma = TextToChar(K::CSVComma.ReadString(ini, CharToText(e.CSVComma)));
      e.CSVQuote = TextToChar(K::CSVQuote.ReadString(ini, CharToText(e.CSVQuote)));
      break;
    case aeDIFF:
      e.SetExportType(etDIF);
      break;
    case aeSylk:
      e.SetExportType(etSYLK);
      break;
    default:
      break;
  }
}

void ReadSQLOptions(TVortaSQL& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  // A template's table name is written as given; without one the statements name the item's own
  // table, quoted as needed.
  e.TableName = K::SQLTableName.ReadString(ini, std::string());
  e.SourceTableName = c.ItemName;
  e.CreateTable = K::SQLCreateTable.ReadBool(ini, e.CreateTable);
  e.CommitRecCount = K::SQLCommitRecCount.ReadInteger(ini, e.CommitRecCount);
  e.CommitAfterScript = K::SQLCommitAfterScript.ReadBool(ini, e.CommitAfterScript);
  e.CommitStatement = ReadText(ini, K::SQLCommitStatement.Section, K::SQLCommitStatement.Key, e.CommitStatement);
  std::string term = K::SQLStatementTerm.ReadString(ini, std::string(1, e.StatementTerm));
  e.StatementTerm = term.empty() ? '\0' : term[0];
}

void ReadXLSOptions(TVortaXLS& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  ReadFieldLines(ini, "WIDTH", c.DataSet, e.ColumnsWidth);
  e.Options.PageHeader = K::XLSPageHeader.ReadString(ini, e.Options.PageHeader);
  e.Options.PageFooter = K::XLSPageFooter.ReadString(ini, e.Options.PageFooter);
  e.Options.SetSheetTitle(K::XLSSheetTitle.ReadString(ini, e.Options.SheetTitle()));
  int strip = K::XLSStripType.ReadInteger(ini, e.StripType);
  if (strip >= ssNone && strip <= ssRow) e.StripType = strip;

  e.FieldFormats.Clear();
  e.StripStyles.Clear();
  TStringList sections;
  ini.ReadSections(sections);
  const std::string_view field = "XLS_FIELD_", option = "XLS_OPTION_", style = "XLS_STYLE_";
  for (const auto& item : sections) {
    const std::string& name = item.text;
    if (StartsText(field, name)) {
      TxlsFieldFormat& f = e.FieldFormats.Add();
      f.FieldName = name.substr(field.size());
      f.LoadFromIni(ini, name);
    } else if (StartsText(option, name)) {
      std::string_view which = std::string_view(name).substr(option.size());
      if (SameText(which, "Header")) e.Options.HeaderFormat().LoadFromIni(ini, name);
      else if (SameText(which, "Caption")) e.Options.CaptionsFormat().LoadFromIni(ini, name);
      else if (SameText(which, "Aggregate")) e.Options.AggregateFormat().LoadFromIni(ini, name);
      else if (SameText(which, "Footer")) e.Options.FooterFormat().LoadFromIni(ini, name);
    } else if (StartsText(style, name) && (e.StripType == ssCol || e.StripType == ssRow)) {
      e.StripStyles.Add().LoadFromIni(ini, name);
    }
  }
}

template <class C>
std::unique_ptr<TVorta> Create() {
  return std::make_unique<C>();
}

template <class C, void (*Read)(C&, const TTemplateContext&)>
void ReadAs(TVorta& exporter, const TTemplateContext& context) {
  Read(static_cast<C&>(exporter), context);
}

// The exporter class of each export type the console writes. A format joins with one line here.
const TConsoleExporterClass ExporterClasses[] = {
    {{aeXLS}, "TVortaXLS", &Create<TVortaXLS>, &ReadAs<TVortaXLS, ReadXLSOptions>},
    {{aeTXT, aeCSV, aeDIFF, aeSylk}, "TVortaASCII", &Create<TVortaASCII>, &ReadAs<TVortaASCII, ReadASCIIOptions>},
    {{aeWord, aeRTF}, "TVortaRTF", &Create<TVortaRTF>, &ReadAs<TVortaRTF, ReadRTFOptions>},
    {{aeHTML}, "TVortaHTML", &Create<TVortaHTML>, &ReadAs<TVortaHTML, ReadHTMLOptions>},
    {{aeXML}, "TVortaXML", &Create<TVortaXML>, &ReadAs<TVortaXML, ReadXMLOptions>},
    {{aeDBF}, "TVortaDBF", &Create<TVortaDBF>, nullptr},
    {{aePDF}, "TVortaPDF", &Create<TVortaPDF>, &ReadAs<TVortaPDF, ReadPDFOptions>},
    {{aeLaTeX}, "TVortaLaTeX", &Create<TVortaLaTeX>, nullptr},
    {{aeSQL}, "TVortaSQL", &Create<TVortaSQL>, &ReadAs<TVortaSQL, ReadSQLOptions>},
};

}  // namespace

const TConsoleExporterClass* ExporterClassOf(int exportType) {
  for (const auto& cls : ExporterClasses)
    if (std::find(cls.ExportTypes.begin(), cls.ExportTypes.end(), exportType) != cls.ExportTypes.end())
      return &cls;
  return nullptr;
}

// ----------------------------------------------------------------------------------------------
// Template reading

void ReadFieldLines(const TIniFile& ini, std::string_view section, TDataSet& dataSet, TStringList& list) {
  list.Clear();
  TStringList lines;
  ini.ReadSectionValues(section, lines);
  for (int i = 0; i < lines.Count(); ++i) {
    std::string key = lines.Names(i);
    for (int f = 0; f < dataSet.FieldCount(); ++f)
      if (dataSet.Fields(f).FieldName == key) list.Add(lines[i]);
  }
}

void ReadGeneralOptions(TVorta& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  e.GoToFirstRecord = K::GoToFirstRecord.ReadBool(ini, e.GoToFirstRecord);
  e.ExportRecCount = K::ExportRecCount.ReadInteger(ini, e.ExportRecCount);
  e.SkipRecCount = K::SkipRecCount.ReadInteger(ini, e.SkipRecCount);
  if (e.ClassInfo().InheritsFrom(TVortaFormatText::StaticClassInfo()))
    e.AllowCaptions = K::AllowCaptions.ReadBool(ini, e.AllowCaptions);

  TVortaFormats& f = e.Formats;
  f.ResetFormats();
  f.SetIntegerFormat(ReadText(ini, K::IntegerFormat.Section, K::IntegerFormat.Key, f.IntegerFormat()));
  f.SetFloatFormat(ReadText(ini, K::FloatFormat.Section, K::FloatFormat.Key, f.FloatFormat()));
  f.SetDateFormat(ReadText(ini, K::DateFormat.Section, K::DateFormat.Key, f.DateFormat()));
  f.SetTimeFormat(ReadText(ini, K::TimeFormat.Section, K::TimeFormat.Key, f.TimeFormat()));
  f.SetDateTimeFormat(ReadText(ini, K::DateTimeFormat.Section, K::DateTimeFormat.Key, f.DateTimeFormat()));
  f.SetCurrencyFormat(ReadText(ini, K::CurrencyFormat.Section, K::CurrencyFormat.Key, f.CurrencyFormat()));
  f.SetBooleanTrue(ReadText(ini, K::BooleanTrue.Section, K::BooleanTrue.Key, f.BooleanTrue()));
  f.SetBooleanFalse(ReadText(ini, K::BooleanFalse.Section, K::BooleanFalse.Key, f.BooleanFalse()));
  f.SetNullString(ReadText(ini, K::NullString.Section, K::NullString.Key, f.NullString()));

  ReadFieldLines(ini, "USER_FORMATS", c.DataSet, e.UserFormats);

  e.ExportedFields.Clear();
  TStringList lines;
  ini.ReadSectionValues("FIELDS", lines);
  for (int i = 0; i < lines.Count(); ++i) {
    std::string name = lines.ValueFromIndex(i);
    for (int f2 = 0; f2 < c.DataSet.FieldCount(); ++f2)
      if (c.DataSet.Fields(f2).FieldName == name) e.ExportedFields.Add(name);
  }

  for (auto [section, list] : {std::pair<const char*, TStringList*>{"HEADER", &e.Header}, {"FOOTER", &e.Footer}}) {
    list->Clear();
    ini.ReadSectionValues(section, lines);
    for (int i = 0; i < lines.Count(); ++i) list->Add(lines.ValueFromIndex(i));
  }

  ReadFieldLines(ini, "CAPTIONS", c.DataSet, e.Captions);
}

void ReadTemplate(TVorta& exporter, const TConsoleExporterClass& cls, const TTemplateContext& context) {
  ReadGeneralOptions(exporter, context);
  if (cls.ReadOptions) cls.ReadOptions(exporter, context);
}

// ----------------------------------------------------------------------------------------------
// The item export of the console

void TConsole::ResolveOutput() {
  if (OutputFile.empty()) {
    std::string all = GetAllEntry(Files);
    std::string ext = ExtractFileExt(all);
    if (!Trim(ext).empty()) {
      std::string name = ChangeFileExt(DefaultOutputName, ext);
      std::size_t slash = all.rfind('/');
      OutputFile = slash == std::string::npos ? name : all.substr(0, slash) + "/" + name;
    }
  }
  if (!OutputFile.empty()) {
    ItemExportType = ExportTypeFromFileName(OutputFile);
  } else if (!TemplateFile.empty()) {
    TIniFile ini(TemplateFile);
    OutputFile = K::FileName.ReadString(ini, DefaultOutputName);
    ItemExportType = K::ExportType.ReadInteger(ini, aeXLS);
  } else {
    // No name and no template of its own: the "All" template gives the type, the name its extension.
    std::string all = GetAllEntry(Templates);
    TIniFile ini = Trim(all).empty() ? TIniFile() : TIniFile(all);
    ItemExportType = K::ExportType.ReadInteger(ini, aeXLS);
    std::string ext = ExportExtension(ItemExportType);
    OutputFile = ext.empty() ? DefaultOutputName : ChangeFileExt(DefaultOutputName, "." + ext);
  }
  ExporterClass = ExporterClassOf(ItemExportType);
}

namespace {
// Closes the data set when the item ends, however it ends.
struct TCloseGuard {
  TDataSet* dataSet;
  ~TCloseGuard() {
    try {
      if (dataSet) dataSet->Close();
    } catch (...) {
    }
  }
};
}  // namespace

void TConsole::RunItemExport() {
  if (!ExporterClass) {
    WriteLine(EscapeControls(ItemLabel) + ": Export type " + IntToStr(ItemExportType) + " is not supported");
    ItemFailed();
    return;
  }
  if (TemplateFile.empty()) TemplateFile = GetAllEntry(Templates);
  if (!Trim(TemplateFile).empty() && !FileExists(TemplateFile))
    err_ << "Template file " << TemplateFile << " not found, defaults used\n" << std::flush;
  TIniFile ini = Trim(TemplateFile).empty() ? TIniFile() : TIniFile(TemplateFile);

  std::unique_ptr<TVorta> exporter = ExporterClass->Create();
  TDataSet* dataSet = ExportQuery;
  exporter->DataSet = dataSet;
  TCloseGuard guard{dataSet};
  try {
    if (!dataSet) throw Exception("No data set to export");
    dataSet->Open();
  } catch (const Exception& e) {
    ItemError(e.Message());
    return;
  }
  if (dataSet->IsEmpty()) {
    WriteLine(EscapeControls(ItemLabel) + ": Dataset is empty");
    return;
  }

  exporter->FileName = OutputFile;
  std::string folder = ExtractFilePath(OutputFile);
  if (!Trim(folder).empty() && !DirectoryExists(folder)) ForceDirectories(folder);

  try {
    ReadTemplate(*exporter, *ExporterClass, TTemplateContext{ini, *dataSet, ItemExportType, ItemTableName});
  } catch (const Exception& e) {
    ItemError(e.Message());
    return;
  }

  RecordCounter = 0;
  exporter->OnExportedRecord = [this](TObject*, int) { ++RecordCounter; };
  bool failed = false;
  try {
    exporter->Execute();
  } catch (const Exception& e) {
    WriteLine("ProcessedData: " + EscapeControls(ItemLabel) + ": " + e.Message());
    ItemFailed();
    failed = true;
  }
  const std::string label = EscapeControls(ItemLabel);
  // A failed export leaves the previous file as it was, unless it kept what it wrote (a full sheet).
  const auto* file = dynamic_cast<const TVortaText*>(exporter.get());
  const bool written = !failed || (file && file->OutputPlaced());
  if (written)
    WriteLine(label + ": " + IntToStr(RecordCounter) + " records exported to " + exporter->FileName);
  else
    WriteLine(label + ": export failed after " + IntToStr(RecordCounter) + " records; " + exporter->FileName +
              " not written");
  if (written) NoteWrittenFile(*exporter);
  for (const std::string& warning : exporter->Warnings) WriteLine("WARNING: " + label + ": " + warning);
}

void TConsole::NoteWrittenFile(TVorta& exporter) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(exporter.FileName, ec), ec);
  if (ec) path = exporter.FileName;
  for (const auto& [earlier, earlierLabel] : WrittenFiles)
    if (earlier == path.string()) {
      exporter.AddWarning(exporter.FileName + " overwrites the output of " + earlierLabel);
      return;
    }
  WrittenFiles.emplace_back(path.string(), EscapeControls(ItemLabel));
}
