#include "ConsoleExport.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "ConsoleCommon.h"
#include "ConfigFile.h"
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

namespace {

void ReadASCIIOptions(TVortaASCII& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  switch (c.ExportType) {
    case aeTXT:
      ReadFieldLines(ini, K::WidthSection, c.DataSet, e.ColumnsWidth);
      ReadFieldLines(ini, K::AlignSection, c.DataSet, e.ColumnsAlign);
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
  e.CommitStatement = K::SQLCommitStatement.ReadString(ini, e.CommitStatement);
  std::string term = K::SQLStatementTerm.ReadString(ini, std::string(1, e.StatementTerm));
  e.StatementTerm = term.empty() ? '\0' : term[0];
}

void ReadXLSOptions(TVortaXLS& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  ReadFieldLines(ini, K::WidthSection, c.DataSet, e.ColumnsWidth);
  e.Options.PageHeader = K::XLSPageHeader.ReadString(ini, e.Options.PageHeader);
  e.Options.PageFooter = K::XLSPageFooter.ReadString(ini, e.Options.PageFooter);
  e.Options.SetSheetTitle(K::XLSSheetTitle.ReadString(ini, e.Options.SheetTitle()));
  e.StripType = K::XLSStripType.ReadOrdinal(ini, e.StripType, ssRow + 1);

  e.FieldFormats.Clear();
  e.StripStyles.Clear();
  TStringList sections;
  ini.ReadSections(sections);
  const std::string_view field = K::XLSFieldSectionPrefix, style = K::XLSStyleSectionPrefix;
  for (const auto& item : sections) {
    const std::string& name = item.text;
    if (StartsText(field, name)) {
      TxlsFieldFormat& f = e.FieldFormats.Add();
      f.FieldName = name.substr(field.size());
      f.LoadFromIni(ini, name);
    } else if (SameText(name, K::XLSHeaderFormatSection)) {
      e.Options.HeaderFormat().LoadFromIni(ini, name);
    } else if (SameText(name, K::XLSCaptionFormatSection)) {
      e.Options.CaptionsFormat().LoadFromIni(ini, name);
    } else if (SameText(name, K::XLSAggregateFormatSection)) {
      e.Options.AggregateFormat().LoadFromIni(ini, name);
    } else if (SameText(name, K::XLSFooterFormatSection)) {
      e.Options.FooterFormat().LoadFromIni(ini, name);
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
  f.SetIntegerFormat(K::IntegerFormat.ReadString(ini, f.IntegerFormat()));
  f.SetFloatFormat(K::FloatFormat.ReadString(ini, f.FloatFormat()));
  f.SetDateFormat(K::DateFormat.ReadString(ini, f.DateFormat()));
  f.SetTimeFormat(K::TimeFormat.ReadString(ini, f.TimeFormat()));
  f.SetDateTimeFormat(K::DateTimeFormat.ReadString(ini, f.DateTimeFormat()));
  f.SetCurrencyFormat(K::CurrencyFormat.ReadString(ini, f.CurrencyFormat()));
  f.SetBooleanTrue(K::BooleanTrue.ReadString(ini, f.BooleanTrue()));
  f.SetBooleanFalse(K::BooleanFalse.ReadString(ini, f.BooleanFalse()));
  f.SetNullString(K::NullString.ReadString(ini, f.NullString()));

  ReadFieldLines(ini, K::UserFormatsSection, c.DataSet, e.UserFormats);

  e.ExportedFields.Clear();
  TStringList lines;
  ini.ReadSectionValues(K::FieldsSection, lines);
  for (int i = 0; i < lines.Count(); ++i) {
    std::string name = lines.ValueFromIndex(i);
    for (int f2 = 0; f2 < c.DataSet.FieldCount(); ++f2)
      if (c.DataSet.Fields(f2).FieldName == name) e.ExportedFields.Add(name);
  }

  for (auto [section, list] : {std::pair<const char*, TStringList*>{K::HeaderSection, &e.Header}, {K::FooterSection, &e.Footer}}) {
    list->Clear();
    ini.ReadSectionValues(section, lines);
    for (int i = 0; i < lines.Count(); ++i) list->Add(lines.ValueFromIndex(i));
  }

  ReadFieldLines(ini, K::CaptionsSection, c.DataSet, e.Captions);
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
    ItemExportType = TConfigFile::ExportTypeFromNameEnd(OutputFile);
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
