// The spreadsheet exporter's writer: the BIFF8 workbook writer (XlsWorkbook.h) bound to the
// exporter and its output stream as the exporter's writer object.
//
// The exporter creates it on its output file stream (GetWriterClass), calls WriteGlobals at the
// start, drives the sheets (BeginSheet, cells, EndSheet) and calls Finish on every end of the
// export once the globals are written: after the last sheet, and also after a stop or an error
// (catch, Finish, rethrow), so that the file on disk is always a complete workbook.
#pragma once
#include "Vorta.h"
#include "XlsWorkbook.h"

class TVXLSWriter : public TVortaWriter, public TXlsWorkbookWriter {
public:
  // Date and time patterns are translated with the process's locale settings.
  TVXLSWriter(TVorta& owner, TStream& stream);
  // As above, with a spool stream of the caller's choice (tests: a memory stream).
  TVXLSWriter(TVorta& owner, TStream& stream, std::unique_ptr<TStream> spool);
  ~TVXLSWriter() override;
};
