#include "console_reader_bridge.h"

#include <sstream>

#include "ConsoleCommon.h"
#include "ConsoleExport.h"
#include "Vorta.h"
#include "inifile.h"

std::unique_ptr<TVorta> ReadTemplateWithConsole(const std::string& templateFile, TDataSet& dataSet, int exportType,
                                                const std::string& itemName) {
  const TConsoleExporterClass* cls = ExporterClassOf(exportType);
  if (!cls) return nullptr;
  const TIniFile ini(templateFile);
  std::unique_ptr<TVorta> exporter = cls->Create();
  ReadTemplate(*exporter, *cls, TTemplateContext{ini, dataSet, exportType, itemName});
  return exporter;
}

std::string ReadPasswordWithConsole(const std::string& parameterFile) {
  std::ostringstream out, err;
  TConsole console({"Tabrun", parameterFile}, "/", out, err);
  console.ParameterFile = parameterFile;
  console.ReadParameterFile();
  return console.Password;
}
