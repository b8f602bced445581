// The console's reading of its parameter file, reached from tests that also use the item model.
// This header names none of the console's declarations: the console declares names of its own that
// would clash with the item model's in one translation unit.
#pragma once
#include <string>

// The connection password that the console reads from a parameter (configuration) file.
std::string ReadPasswordWithConsole(const std::string& parameterFile);
