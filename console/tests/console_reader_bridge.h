// The console's own template reader, reached from the jobs tests. This header names none of the
// console's declarations: the console declares export-type names of its own that would clash with
// the item model's in one translation unit.
#pragma once
#include <memory>
#include <string>

class TVorta;
class TDataSet;

// Creates the console's exporter for the export type and reads the template file into it with the
// console's reader, as the console does for one item; nullptr when the console has no exporter for
// the type.
std::unique_ptr<TVorta> ReadTemplateWithConsole(const std::string& templateFile, TDataSet& dataSet, int exportType,
                                                const std::string& itemName);

// The connection password that the console reads from a parameter (configuration) file.
std::string ReadPasswordWithConsole(const std::string& parameterFile);
