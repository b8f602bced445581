/*
 * Binds the workbook writer to the exporter and its stream, with the process's format settings and
 * an optional caller spool stream.
 */
#include "XlsWriter.h"

#include "locale.h"

TVXLSWriter::TVXLSWriter(TVorta& owner, TStream& stream)
    : TVortaWriter(owner, stream), TXlsWorkbookWriter(stream, FormatSettings()) {}

TVXLSWriter::TVXLSWriter(TVorta& owner, TStream& stream, std::unique_ptr<TStream> spool)
    : TVortaWriter(owner, stream), TXlsWorkbookWriter(stream, FormatSettings(), std::move(spool)) {}

TVXLSWriter::~TVXLSWriter() = default;
