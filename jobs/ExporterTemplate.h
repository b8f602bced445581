// An option template read into an exporter, as the console reads it: the exporter class of each
// export type, the general part of the template, then the class's part. Every key is read with the
// exporter's current value as default; field names of the data set are compared exactly, and a
// line whose key names a field goes to the exporter whole, once for every field of that name;
// lists are cleared before they are filled. The keys are those of TemplateKeys.h.
//
// Word and RTF, HTML, XML and PDF: an ordinal that is unreadable or outside its type keeps the
// current value; colours are colour texts (TextToColor), and a colour text that is neither a name
// nor a number raises EConvertError. The PDF page takes its width, height and margins in whole
// points ("PageUnits" is not read), so the page is exactly the size the template gives; a template
// without "PageWidth" and "PageHeight" gets the size of its "PageFormat" in its "PageOrientation",
// the margins turned with the page. PDF, Word and RTF take "WIDTH" and "ALIGN" per field. DBF and
// LaTeX take only the general part.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TemplateKeys.h"  // TTemplateNotes

class TVorta;
class TDataSet;
class TIniFile;
class TStringList;
class TVortaRTF;
class TVortaXLS;
class TVortaASCII;
class TVortaSQL;
class TVortaHTML;
class TVortaXML;
class TVortaPDF;

// What the template reader needs besides the exporter.
struct TTemplateContext {
  const TIniFile& Ini;
  TDataSet& DataSet;   // the opened data set; its field names decide which template lines apply
  int ExportType;      // the item's export type
  std::string ItemName;  // the item's table name, or the query's label
  TTemplateNotes* Notes = nullptr;  // receives a warning for every number clamped to its key's range
};

using TCreateExporter = std::unique_ptr<TVorta> (*)();
using TReadExporterOptions = void (*)(TVorta& exporter, const TTemplateContext& context);

// The exporter class of an export type (a column of the table of formats, ExportFormats.h).
struct TExporterClass {
  const char* ClassName;
  TCreateExporter Create;
  TReadExporterOptions ReadOptions;  // the part of the template that belongs to this format
};

// The exporter class of an export type, or nullptr when there is no exporter for the type.
const TExporterClass* ExporterClassOf(int exportType);

// Reads the template into the exporter: the general part, then the class's part.
void ReadTemplate(TVorta& exporter, const TExporterClass& cls, const TTemplateContext& context);
// The general part: record limits, captions, display formats, user formats, exported fields, header,
// footer and captions.
void ReadGeneralOptions(TVorta& exporter, const TTemplateContext& context);
// The lines of a section whose key names a field of the data set (exactly), each whole, once for every
// field of that name.
void ReadFieldLines(const TIniFile& ini, std::string_view section, TDataSet& dataSet, TStringList& list);

// The parts of each format.
void ReadXLSOptions(TVortaXLS& e, const TTemplateContext& c);
void ReadTXTOptions(TVortaASCII& e, const TTemplateContext& c);
void ReadCSVOptions(TVortaASCII& e, const TTemplateContext& c);
void ReadDIFOptions(TVortaASCII& e, const TTemplateContext& c);
void ReadSYLKOptions(TVortaASCII& e, const TTemplateContext& c);
void ReadSQLOptions(TVortaSQL& e, const TTemplateContext& c);
void ReadRTFOptions(TVortaRTF& e, const TTemplateContext& c);
void ReadHTMLOptions(TVortaHTML& e, const TTemplateContext& c);
void ReadXMLOptions(TVortaXML& e, const TTemplateContext& c);
void ReadPDFOptions(TVortaPDF& e, const TTemplateContext& c);
