// The spreadsheet exporter's writer: the BIFF8 workbook writer (XlsWorkbook.h) bound to the
// exporter and its output stream as the exporter's writer object.
//
// How the exporter and its sheets drive it:
//   - start of the export: WriteGlobals(titles of the exported sheets, in collection order,
//     Options.DataFormat.Font()). From here on the export must end with Finish.
//   - per sheet: BeginSheet(n, {PageHeader, PageFooter, column widths, StartDataCol}), where n is
//     the sheet's position among the exported sheets; cells; EndSheet(row counter, column count).
//   - cell formats: GetXFIndex(format text, format or none, the sheet's Options.DataFormat.Font());
//     Registry().XFormat(xf) gives the registered XF (AssignFromXF, its TextFormat->Text) and
//     Registry().FieldXFs() / StripXFs() are the per-sheet field and strip lists (keyed by
//     whatever sheet number the caller uses).
//   - string cells: WriteLabel(row, col, xf, text) (empty texts write nothing; texts beyond 32767
//     characters raise the cell's message before anything is added); or AddSST + WriteLabelSST.
//   - aggregates: WriteFormula(row, col, xf, aggregate, first data row, row counter - 1).
//   - every end of the export (last sheet done, a stop, an error, a limit): Finish() once; it
//     closes an open sheet, writes empty sheets for exported sheets never begun, the formats, the
//     string table and the container. Errors are reported after it (catch, Finish, rethrow).
// The writer inserts nothing into the file afterwards: BOUNDSHEET offsets and DIMENSIONS are
// written right when the workbook is assembled, so there is no separate insertion or patch step.
#pragma once
#include "Vorta.h"
#include "XlsWorkbook.h"

class TVXLSWriter : public TVortaWriter, public TXlsWorkbookWriter {
public:
  // Date and time patterns are translated with the process's locale settings; the sheets wait in
  // a temporary file.
  TVXLSWriter(TVorta& owner, TStream& stream);
  // As above, with a spool stream of the caller's choice (e.g. a memory stream).
  TVXLSWriter(TVorta& owner, TStream& stream, std::unique_ptr<TStream> spool);
  ~TVXLSWriter() override;
};
