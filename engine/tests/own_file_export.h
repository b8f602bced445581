// Exporting into a file stream of the test's own.
#pragma once
#include "streams.h"

// Exports into the file itself (no temporary file put in place at the end), so that what the end
// path of a failed export leaves in its output can be read back.
template <class E>
void ExportIntoOwnFile(E& e) {
  TFileStream f(e.FileName, fmCreate);
  e.ExportToStream(f);
}
