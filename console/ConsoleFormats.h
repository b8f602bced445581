// The console's reading of the option template parts of the page and document formats: Word and
// RTF, HTML, XML, PDF (the spreadsheet, text and SQL parts are in ConsoleExport.cpp). DBF and
// LaTeX take only the general part. Every key is read with the exporter's current value as
// default; an ordinal that is unreadable or outside its type keeps the current value; colours are
// colour texts (TextToColor), and a colour text that is neither a name nor a number raises
// EConvertError.
#pragma once
#include <string_view>

#include "VortaGraphics.h"

class TIniFile;
class TVortaRTF;
class TVortaHTML;
class TVortaXML;
class TVortaPDF;
struct TTemplateContext;

void ReadRTFOptions(TVortaRTF& e, const TTemplateContext& c);
void ReadHTMLOptions(TVortaHTML& e, const TTemplateContext& c);
void ReadXMLOptions(TVortaXML& e, const TTemplateContext& c);
void ReadPDFOptions(TVortaPDF& e, const TTemplateContext& c);
