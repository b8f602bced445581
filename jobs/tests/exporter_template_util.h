// An option template file read into a new exporter of its type's class, as the console reads it.
#pragma once
#include <memory>
#include <string>

#include "ExporterTemplate.h"
#include "Vorta.h"
#include "inifile.h"

// nullptr when there is no exporter for the type.
inline std::unique_ptr<TVorta> ReadTemplateIntoExporter(const std::string& templateFile, TDataSet& dataSet,
                                                        int exportType, const std::string& itemName) {
  const TExporterClass* cls = ExporterClassOf(exportType);
  if (!cls) return nullptr;
  const TIniFile ini(templateFile);
  std::unique_ptr<TVorta> exporter = cls->Create();
  ReadTemplate(*exporter, *cls, TTemplateContext{ini, dataSet, exportType, itemName});
  return exporter;
}
