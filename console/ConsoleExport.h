// The console's export of one item: export type by output name, exporter class by export type, and the
// reading of an option template into an exporter.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tbClasses.h"  // TAllowedExport, ExportExtension

class TVorta;
class TDataSet;
class TIniFile;

// What the template reader needs besides the exporter.
struct TTemplateContext {
  const TIniFile& Ini;
  TDataSet& DataSet;   // the opened data set; its field names decide which template lines apply
  int ExportType;      // the item's export type
  std::string ItemName;  // the item's table name, or the query's label
};

using TCreateExporter = std::unique_ptr<TVorta> (*)();
using TReadExporterOptions = void (*)(TVorta& exporter, const TTemplateContext& context);

// One row of the class-by-type table.
struct TConsoleExporterClass {
  std::vector<int> ExportTypes;
  const char* ClassName;
  TCreateExporter Create;
  TReadExporterOptions ReadOptions;  // the part of the template that belongs to this class
};

// The exporter class of an export type, or nullptr when the console writes no such type.
const TConsoleExporterClass* ExporterClassOf(int exportType);

// Reads the template into the exporter: the general part, then the class's part.
void ReadTemplate(TVorta& exporter, const TConsoleExporterClass& cls, const TTemplateContext& context);
// The general part: record limits, captions, display formats, user formats, exported fields, header,
// footer and captions.
void ReadGeneralOptions(TVorta& exporter, const TTemplateContext& context);
// The lines of a section whose key names a field of the data set (exactly), each whole, once for every
// field of that name.
void ReadFieldLines(const TIniFile& ini, std::string_view section, TDataSet& dataSet, class TStringList& list);
