/*
 * Holds the export formats as one constant table in the wizard's order, with lookups by type.
 * Small function templates turn each format's typed routines into the plain function pointers a
 * row stores. Create makes the exporter, ReadAs and CopyAs cast the shared TVorta to the format's
 * class before calling the typed reader or copier, and Component picks the row's member of
 * TExportComponents. RTFDocument builds the Word and RTF rows from one recipe. ExportFormatOf
 * falls back to NoFormat for a type without a row, so a caller always gets a row to read.
 */
#include "ExportFormats.h"

#include <array>

#include "ExportRun.h"
#include "ExporterTemplate.h"
#include "OptionTemplate.h"

namespace {

// The row's factory: the exporter is made as its own class and handed back through the base
// pointer.
template <class C>
std::unique_ptr<TVorta> Create() {
  return std::make_unique<C>();
}

// Read is a template argument, so each instantiation is an ordinary function matching the row's
// reader pointer. The static_cast is unchecked: the caller must pass an exporter of class C, as
// made by the same row.
template <class C, void (*Read)(C&, const TTemplateContext&)>
void ReadAs(TVorta& exporter, const TTemplateContext& context) {
  Read(static_cast<C&>(exporter), context);
}

// Member is a pointer to a member of TExportComponents. The result points into the components
// object passed in and lives as long as it does. TXT, CSV, DIF and SYLK all name ASCIIExp, so they
// share one exporter.
template <auto Member>
TVorta* Component(TExportComponents& components) {
  return &(components.*Member);
}

// Same scheme as ReadAs for the format's copier: the unchecked cast expects the exporter the row's
// own ComponentOf gives.
template <class C, void (*Copy)(const TExportTable&, C&)>
void CopyAs(const TExportTable& item, TVorta& exporter) {
  Copy(item, static_cast<C&>(exporter));
}

// The four text rows share TVortaASCII and differ only by the type handed on; the CSV row, for
// example, passes etCSV.
template <TVortaASCIIType Type>
void CopyTextAs(const TExportTable& item, TVorta& exporter) {
  CopyASCIISettings(item, static_cast<TVortaASCII&>(exporter), Type);
}

using P = TFormatPage;
using O = TFormatOptions;

// Word and RTF write the same document under their own names.
constexpr TExportFormat RTFDocument(TAllowedExport type, const char* name, const char* fileFilter) {
  // Word and RTF differ only in type, name and filter. Options, page, exporter class, component,
  // copier and template part are the same.
  return {.Type = type, .Name = name, .FileFilter = fileFilter, .Options = O::RTF, .Page = P::RTF, .Align = true,
          .Width = true, .Exporter = {"TVortaRTF", &Create<TVortaRTF>, &ReadAs<TVortaRTF, ReadRTFOptions>},
          .ComponentOf = &Component<&TExportComponents::RTFExp>,
          .CopySettings = &CopyAs<TVortaRTF, CopyRTFSettings>, .WriteOptions = &WriteRTFPart,
          .ReadOptions = &ReadRTFPart};
}

// In the order the wizard lists them.
const TExportFormat Formats[] = {
    {.Type = aeXLS, .Name = "MS Excel", .FileFilter = "Microsoft Excel files (*.xls)", .Default = true,
     .Options = O::XLS, .Page = P::XLS, .Width = true,
     .Exporter = {"TVortaXLS", &Create<TVortaXLS>, &ReadAs<TVortaXLS, ReadXLSOptions>},
     .ComponentOf = &Component<&TExportComponents::XLSExp>, .CopySettings = &CopyAs<TVortaXLS, CopyXLSSettings>,
     .WriteOptions = &WriteXLSPart, .ReadOptions = &ReadXLSPart},
    RTFDocument(aeWord, "MS Word", "Microsoft Word files (*.doc)"),
    RTFDocument(aeRTF, "RTF", "RTF files (*.rtf)"),
    {.Type = aeHTML, .Name = "HTML", .FileFilter = "HTML files (*.html;*.htm)", .OtherExtension = "htm",
     .Options = O::HTML, .Page = P::HTML, .Align = true,
     .Exporter = {"TVortaHTML", &Create<TVortaHTML>, &ReadAs<TVortaHTML, ReadHTMLOptions>},
     .ComponentOf = &Component<&TExportComponents::HTMLExp>, .CopySettings = &CopyAs<TVortaHTML, CopyHTMLSettings>,
     .WriteOptions = &WriteHTMLPart, .ReadOptions = &ReadHTMLPart},
    {.Type = aeTXT, .Name = "Text File", .FileFilter = "Text files (*.txt)", .Options = O::TXT, .Page = P::Text,
     .Align = true, .Width = true,
     .Exporter = {"TVortaASCII", &Create<TVortaASCII>, &ReadAs<TVortaASCII, ReadTXTOptions>},
     .ComponentOf = &Component<&TExportComponents::ASCIIExp>, .CopySettings = &CopyTextAs<etTXT>,
     .WriteOptions = &WriteOptionsPart<TTXTOptions>, .ReadOptions = &ReadOptionsPart<TTXTOptions>},
    {.Type = aeXML, .Name = "XML", .FileFilter = "XML files (*.xml)", .Options = O::XML, .Page = P::XML,
     .HeaderFooterPage = false, .CaptionsPage = false,
     .Exporter = {"TVortaXML", &Create<TVortaXML>, &ReadAs<TVortaXML, ReadXMLOptions>},
     .ComponentOf = &Component<&TExportComponents::XMLExp>, .CopySettings = &CopyAs<TVortaXML, CopyXMLSettings>,
     .WriteOptions = &WriteOptionsPart<TXMLDeclaration>, .ReadOptions = &ReadOptionsPart<TXMLDeclaration>},
    {.Type = aeDBF, .Name = "DBF", .FileFilter = "DBF files (*.dbf)", .FormatsPage = false,
     .HeaderFooterPage = false, .CaptionsPage = false, .Exporter = {"TVortaDBF", &Create<TVortaDBF>, nullptr},
     .ComponentOf = &Component<&TExportComponents::DBFExp>},
    {.Type = aePDF, .Name = "PDF", .FileFilter = "PDF Documents (*pdf)", .Options = O::PDF, .Page = P::PDF,
     .Align = true, .Width = true,
     .Exporter = {"TVortaPDF", &Create<TVortaPDF>, &ReadAs<TVortaPDF, ReadPDFOptions>},
     .ComponentOf = &Component<&TExportComponents::PDFExp>, .CopySettings = &CopyAs<TVortaPDF, CopyPDFSettings>,
     .WriteOptions = &WritePDFPart, .ReadOptions = &ReadPDFPart},
    {.Type = aeCSV, .Name = "CSV File", .FileFilter = "CSV files (*.csv)", .Options = O::CSV, .Page = P::Text,
     .Exporter = {"TVortaASCII", &Create<TVortaASCII>, &ReadAs<TVortaASCII, ReadCSVOptions>},
     .ComponentOf = &Component<&TExportComponents::ASCIIExp>, .CopySettings = &CopyTextAs<etCSV>,
     .WriteOptions = &WriteOptionsPart<TCSVOptions>, .ReadOptions = &ReadOptionsPart<TCSVOptions>},
    {.Type = aeDIFF, .Name = "DIF File", .FileFilter = "DIF files (*.dif)",
     .Exporter = {"TVortaASCII", &Create<TVortaASCII>, &ReadAs<TVortaASCII, ReadDIFOptions>},
     .ComponentOf = &Component<&TExportComponents::ASCIIExp>, .CopySettings = &CopyTextAs<etDIF>},
    {.Type = aeSylk, .Name = "SYLK File", .FileFilter = "SYLK files (*.slk)",
     .Exporter = {"TVortaASCII", &Create<TVortaASCII>, &ReadAs<TVortaASCII, ReadSYLKOptions>},
     .ComponentOf = &Component<&TExportComponents::ASCIIExp>, .CopySettings = &CopyTextAs<etSYLK>},
    {.Type = aeLaTeX, .Name = "LaTeX", .FileFilter = "LaTeX files (*.tex)",
     .Exporter = {"TVortaLaTeX", &Create<TVortaLaTeX>, nullptr},
     .ComponentOf = &Component<&TExportComponents::LaTeXExp>},
    {.Type = aeSQL, .Name = "SQL", .FileFilter = "SQL files (*.sql)", .Options = O::SQL, .Page = P::SQL,
     .FormatsPage = false, .OwnNullText = true, .CaptionsPage = false,
     .Exporter = {"TVortaSQL", &Create<TVortaSQL>, &ReadAs<TVortaSQL, ReadSQLOptions>},
     .ComponentOf = &Component<&TExportComponents::SQLExp>, .CopySettings = &CopyAs<TVortaSQL, CopySQLSettings>,
     .WriteOptions = &WriteOptionsPart<TSQLOptions>, .ReadOptions = &ReadOptionsPart<TSQLOptions>},
    {.Type = aeClipboard, .Name = "Clipboard", .FileFilter = "", .ToFile = false, .ChoosesFile = false,
     .ComponentOf = &Component<&TExportComponents::ClipboardExp>},
};

// An item without a format (the shared item of a selection of several formats): its file name
// still takes the (empty) extension; it has the common pages but no captions.
const TExportFormat NoFormat = {.Type = aeNone, .Name = "", .FileFilter = "", .ChoosesFile = false,
                                .CaptionsPage = false};

}  // namespace

// A view over the whole array, in row order; nothing is copied.
std::span<const TExportFormat> ExportFormats() { return Formats; }

// Linear search where the first row with the type wins. For example, aeRTF gives 2 (Excel 0, Word
// 1, RTF 2).
int ExportFormatIndex(int type) {
  for (std::size_t i = 0; i < std::size(Formats); ++i)
    if (Formats[i].Type == type) return static_cast<int>(i);
  // No row carries aeNone or a value outside the enumeration, so these end here.
  return -1;
}

const TExportFormat& ExportFormatOf(int type) {
  const int i = ExportFormatIndex(type);
  // NoFormat is a namespace-scope constant, so the returned reference stays valid like a table
  // row.
  return i < 0 ? NoFormat : Formats[i];
}

// The first row marked Default wins. Only the Excel row is marked, so this yields Formats[0].
const TExportFormat& DefaultExportFormat() {
  for (const TExportFormat& format : Formats)
    if (format.Default) return format;
  // Reached only if no row were marked; the first row stands in, so a format is always returned.
  return Formats[0];
}
