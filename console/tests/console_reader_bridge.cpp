/*
 * Builds a console over the given parameter file, with output streams that are discarded, reads
 * the file and returns the password it parsed.
 */
#include "console_reader_bridge.h"

#include <sstream>

#include "ConsoleCommon.h"

std::string ReadPasswordWithConsole(const std::string& parameterFile) {
  std::ostringstream out, err;
  TConsole console({"Tabrun", parameterFile}, "/", out, err);
  console.ParameterFile = parameterFile;
  console.ReadParameterFile();
  return console.Password;
}
