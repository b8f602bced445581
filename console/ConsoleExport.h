// The console's export of one item: the output and its export type, the exporter class, and the
// option template read into the exporter (ExporterTemplate.h).
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tbClasses.h"  // TAllowedExport, ExportExtension

class TVorta;
class TDataSet;
class TIniFile;

#include "ExporterTemplate.h"
