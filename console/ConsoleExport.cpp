#include "ConsoleExport.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "ConsoleCommon.h"
#include "ConfigFile.h"
#include "ExportFormats.h"
#include "ExportRun.h"
#include "OptionTemplate.h"
#include "PgQuery.h"
#include "TemplateKeys.h"
#include "Vorta.h"
#include "VortaCommon.h"
#include "files.h"
#include "inifile.h"
#include "tbServers.h"
#include "text.h"

namespace K = TemplateKeys;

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
    if (!TConfigFile::NameEndNamesExportType(OutputFile)) {
      std::string warning = OutputFile + ": the extension names no export format; written as " +
                            UpperCase(ExportExtension(ItemExportType));
      // A descriptor or device has no extension to give: its template names the format.
      if (WritesToStream(OutputFile))
        warning += " (for another format, leave the item out of [Files] and give FileName=" + OutputFile +
                   " and ExportType in its template)";
      ItemWarnings.push_back(warning);
    }
  } else if (!TemplateFile.empty()) {
    const std::string found = LocateTemplate(TemplateFile);
    TIniFile ini = found.empty() ? TIniFile() : TIniFile(found);
    OutputFile = K::FileName.ReadString(ini, DefaultOutputName);
    ItemExportType = K::ExportType.ReadInteger(ini, DefaultExportFormat().Type);
  } else {
    // No name and no template of its own: the "All" template gives the type, the name its extension.
    const std::string all = LocateTemplate(GetAllEntry(Templates));
    TIniFile ini = all.empty() ? TIniFile() : TIniFile(all);
    ItemExportType = K::ExportType.ReadInteger(ini, DefaultExportFormat().Type);
    std::string ext = ExportExtension(ItemExportType);
    OutputFile = ext.empty() ? DefaultOutputName : ChangeFileExt(DefaultOutputName, "." + ext);
  }
  ExporterClass = ExporterClassOf(ItemExportType);
}

namespace {
// Ends the data set when the item ends, however it ends: an export that put its files in place
// committed it already; on any other way out what its statements did is rolled back.
struct TCloseGuard {
  TDataSet* dataSet;
  ~TCloseGuard() {
    if (!dataSet) return;
    dataSet->AbandonReading();
    try {
      dataSet->Close();
    } catch (...) {
    }
  }
};
}  // namespace

void TConsole::RunItemExport() {
  if (!ExporterClass) {
    ItemError("Export type " + IntToStr(ItemExportType) + " is not supported");
    return;
  }
  if (TemplateFile.empty()) TemplateFile = GetAllEntry(Templates);
  const std::string templatePath = LocateTemplate(TemplateFile);
  TIniFile ini = templatePath.empty() ? TIniFile() : TIniFile(templatePath);

  std::unique_ptr<TVorta> exporter = ExporterClass->Create();
  TDataSet* dataSet = ExportQuery;
  exporter->DataSet = dataSet;
  TCloseGuard guard{dataSet};
  try {
    if (!dataSet) throw Exception("No data set to export");
    dataSet->Open();
  } catch (const Exception& e) {
    ItemError(WithNameHint(e));
    return;
  }
  if (dataSet->IsEmpty()) {
    // Nothing is written, but what the statements did stays: their transaction commits.
    try {
      dataSet->Close();
    } catch (const Exception& e) {
      ItemError(e.Message());
      return;
    }
    WriteLine(EscapeControls(ItemLabel) + ": Dataset is empty");
    ReportEmptyResult();
    return;
  }

  exporter->FileName = OutputFile;
  CreateOutputFolder();

  // Values of the template clamped to what their use allows, named after the result line.
  TTemplateNotes notes = K::UnknownEntries(ini);
  if (std::string lost = LostOptionsNote(ini, templatePath, ItemExportType); !lost.empty()) notes.push_back(lost);
  try {
    ReadTemplate(*exporter, *ExporterClass, TTemplateContext{ini, *dataSet, ItemExportType, ItemTableName, &notes});
  } catch (const Exception& e) {
    ItemError(e.Message());
    return;
  }

  RecordCounter = 0;
  exporter->OnExportedRecord = [this](TObject*, int) { ++RecordCounter; };
  exporter->OnWaiting = [this](TObject*, const std::string& line) {
    WriteLine(EscapeControls(ItemLabel) + ": " + EscapeControls(line));
  };
  bool failed = false;
  try {
    exporter->Execute();
    dataSet->Close();  // a file export committed and closed it before placing its files
  } catch (const Exception& e) {
    WriteLine("ERROR: ProcessedData: " + EscapeControls(ItemLabel) + ": " + OneLineMessage(e.Message()));
    ItemFailed();
    failed = true;
  }
  // A skip past every row writes the file without rows; every format says so, as the text formats do.
  if (!failed && RecordCounter == 0 && exporter->SkipRecCount > 0) {
    const std::string warning = "SkipRecCount " + IntToStr(exporter->SkipRecCount) + " skips every record; " +
                                exporter->FileName + " holds no rows";
    if (std::find(exporter->Warnings.begin(), exporter->Warnings.end(), warning) == exporter->Warnings.end())
      exporter->AddWarning(warning);
  }
  const std::string label = EscapeControls(ItemLabel);
  // A failed export leaves the previous file as it was, unless it kept what it wrote (a full sheet).
  const auto* file = dynamic_cast<const TVortaText*>(exporter.get());
  const bool written = !failed || (file && file->OutputPlaced());
  if (written)
    WriteLine(label + ": " + IntToStr(RecordCounter) + " records exported to " + exporter->FileName);
  else if (file && file->OutputIncomplete())
    WriteLine(label + ": export failed after " + IntToStr(RecordCounter) + " records; " + exporter->FileName +
              " was written in place and is incomplete");
  else
    WriteLine(label + ": export failed after " + IntToStr(RecordCounter) + " records; " + exporter->FileName +
              " not written");
  if (written) NoteWrittenFile(*exporter);
  for (const std::string& note : notes) WriteLine("WARNING: " + label + ": " + note);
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

std::string TConsole::LocateTemplate(const std::string& name) {
  if (Trim(name).empty()) return std::string();
  const std::string found = TConfigFile::FindTemplate(name, currentDir_, ParameterFile);
  if (found.empty()) {
    const std::string warning =
        "template " + TConfigFile::TemplatePathBesideConfig(name, ParameterFile) + " not found, defaults used";
    if (std::find(ItemWarnings.begin(), ItemWarnings.end(), warning) == ItemWarnings.end())
      ItemWarnings.push_back(warning);
  }
  return found;
}

std::string TConsole::WithNameHint(const Exception& e) const {
  const auto* pg = dynamic_cast<const EPgError*>(&e);
  if (!ItemIsTable || !pg || pg->SqlState() != "42P01") return e.Message();
  std::vector<std::string> names;
  try {
    names = TablesMatchingInAnyCase(ItemLabel);
  } catch (const Exception&) {
    return e.Message();  // the error stands without its hint
  }
  if (names.empty()) return e.Message();
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return e.Message() + "; the database has " + EscapeControls(list) +
         " (letter case differs; double-quote names as psql does, or write them as the catalogue does)";
}

void TConsole::ReportEmptyResult() {
  std::error_code ec;
  const bool kept = std::filesystem::exists(OutputFile, ec);
  ItemWarnings.push_back("the result is empty; " + OutputFile + " was not written" +
                         (kept ? " and keeps its previous contents" : ""));
}

void TConsole::CreateOutputFolder() {
  const std::string folder = ExtractFilePath(OutputFile);
  if (Trim(folder).empty() || DirectoryExists(folder)) return;
  if (ForceDirectories(folder))
    WriteLine(EscapeControls(ItemLabel) + ": created folder " + ExcludeTrailingPathDelimiter(folder));
}
