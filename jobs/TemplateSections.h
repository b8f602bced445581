// The sections of the option template that the wizard and the console read alike, read once for
// both: each reader takes the values to keep where the template gives none (the item's, or the
// console's exporter's) and returns what the template gives; the caller puts the values into its
// item or exporter. Where the two programs read a key differently, the difference is an option of
// the reader (TTemplateReadRules), not a second reader.
//
// Each section's values are taken from and put into the export item and the exporter by one pair
// of adapters (...SectionOf / Put...Section), which the item-to-exporter copy uses as well.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "TemplateKeys.h"  // TTemplateNotes
#include "numfmt.h"  // FormatFloat
#include "VortaGraphics.h"  // TColor

class TIniFile;
class TPDFFont;
class TExportTable;
class TVorta;
class TVortaFormats;
class TVortaASCII;
class TVortaXML;
class TVortaSQL;
class TVortaHTML;
class TVortaPDF;
class TVortaXLS;
class TxlsFormat;
class TFont;

// One option's value read from its key (ordinals: `count` values), or written to it.
TOptionValue ReadOption(const TTemplateKey& key, const TOptionValue& current, int count, const TIniFile& ini,
                        TTemplateNotes* notes);
void WriteOption(const TTemplateKey& key, const TOptionValue& value, TIniFile& ini);

// The options of a format declared by descriptors (VortaOptions.h), read from their keys: numbers
// outside an option's range are clamped, and ordinals outside theirs keep the current value, with a
// warning in notes; a colour text that is none raises EConvertError.
template <class O>
O ReadOptions(const TIniFile& ini, const O& current, TTemplateNotes* notes) {
  O s = current;
  for (const TOptionDescriptor<O>& d : O::Options())
    d.Assign(s, d.Taken(ReadOption(OptionKey(d), d.Value(current), d.Count(), ini, notes)));
  return s;
}
// The same read into the options an exporter holds (its base O).
template <class O, class E>
void ReadOptionsInto(E& exporter, const TIniFile& ini, TTemplateNotes* notes) {
  O& values = exporter;
  values = ReadOptions(ini, static_cast<const O&>(values), notes);
}
// Numbers with decimals are written with one decimal.
template <class O>
void WriteOptions(TIniFile& ini, const O& s) {
  for (const TOptionDescriptor<O>& d : O::Options()) WriteOption(OptionKey(d), d.Value(s), ini);
}
struct TTemplateReadRules {
  // A field name in the template names the fields of exactly that name (the console), not those
  // whose name differs only in case (the wizard).
  bool ExactFieldNames = false;
};

// One line of a section that names fields: by its key ("CAPTIONS", "ALIGN", "WIDTH",
// "USER_FORMATS") or by its value ("FIELDS").
struct TFieldLine {
  std::string Line;  // the whole line, "key=value"
  std::string Key, Value;
  std::vector<int> Fields;  // every field the line names, in field order
};
// The lines of the section whose key names at least one of the fields, in file order.
std::vector<TFieldLine> ReadFieldLines(const TIniFile& ini, std::string_view section,
                                       const std::vector<std::string>& fieldNames, const TTemplateReadRules& rules);
// The lines of the section whose value names at least one of the fields, in file order.
std::vector<TFieldLine> ReadFieldList(const TIniFile& ini, std::string_view section,
                                      const std::vector<std::string>& fieldNames, const TTemplateReadRules& rules);
// The values of a section's keys, in file order, whatever the key names ("HEADER", "FOOTER").
std::vector<std::string> SectionValues(const TIniFile& ini, std::string_view section);

// The record limits and captions of "GENERAL" (the export type, file name and what to do with the
// file are the wizard's own).
struct TRecordsSection {
  bool GoToFirstRecord = true;
  int ExportRecCount = 0;
  int SkipRecCount = 0;
  bool AllowCaptions = true;
};
// Numbers outside the range of their key (TemplateKeys::Ranges) are clamped, with a warning in
// notes, in this and every reader below that takes notes.
TRecordsSection ReadRecordsSection(const TIniFile& ini, const TRecordsSection& current,
                                   TTemplateNotes* notes = nullptr);
TRecordsSection RecordsSectionOf(const TExportTable& item);
TRecordsSection RecordsSectionOf(const TVorta& exporter);
void PutRecordsSection(TExportTable& item, const TRecordsSection& s);
void PutRecordsSection(TVorta& exporter, const TRecordsSection& s);  // captions only where it has them
void WriteRecordsSection(TIniFile& ini, const TRecordsSection& s);

// The display formats ("FORMATS"); an empty format reads as the built-in default (the null text has
// none).
struct TFormatsSection {
  std::string Integer, Float, Date, Time, DateTime, Currency, BooleanTrue, BooleanFalse, NullString;
};
// A number format (integer, float, currency) that shows no digit keeps the current one, with a
// warning in notes.
TFormatsSection ReadFormatsSection(const TIniFile& ini, const TFormatsSection& current,
                                   TTemplateNotes* notes = nullptr);
TFormatsSection FormatsSectionOf(const TExportTable& item);
TFormatsSection FormatsSectionOf(const TVortaFormats& formats);
void PutFormatsSection(TExportTable& item, const TFormatsSection& s);
void PutFormatsSection(TVortaFormats& formats, const TFormatsSection& s);
void WriteFormatsSection(TIniFile& ini, const TFormatsSection& s);

// The sections of Excel cell formats: a field's ("XLS_FIELD_" and the field name), the four of the
// sheet's parts and the strip styles ("XLS_STYLE_..."); names compared without regard to case.
enum class TXLSFormatKind { Field, Header, Caption, Aggregate, Footer, Style };
struct TXLSFormatSection {
  TXLSFormatKind Kind;
  std::string Name;       // the section's name as the file has it
  std::string FieldName;  // a field's section: the name after the prefix
};
// The format sections of the template, in file order, or sorted by name without regard to case
// (the wizard: "XLS_STYLE_000" ... "XLS_STYLE_999" come in their written order).
std::vector<TXLSFormatSection> ReadXLSFormatSections(const TIniFile& ini, bool sorted);
// One Excel cell format from its section (TxlsFormat::LoadFromIni), its font size clamped to what
// a spreadsheet holds.
void ReadXLSFormat(TxlsFormat& format, const TIniFile& ini, std::string_view section, TTemplateNotes* notes = nullptr);

// The RTF fonts ("RTF_DefaultFont", "RTF_HeaderFont") read in place, each key defaulting to the
// font's own value (a colour text that is neither a name nor a number raises EConvertError; what
// was read before stays). The page's options ("RTF") follow them, read and written by descriptor.
void ReadRTFFonts(const TIniFile& ini, TFont& defaultFont, TFont& headerFont, TTemplateNotes* notes = nullptr);
void WriteRTFFonts(TIniFile& ini, const TFont& defaultFont, const TFont& headerFont);



// The HTML body's and table's keys missing from a template read by the wizard take the classic
// colour template's colours, font "arial", no background picture and no attributes.
THTMLBodyOptions HTMLBodyDefaults();
THTMLTableLook HTMLTableLookDefaults();

// The PDF table's spacing and grid line ("PDF").
using TPDFSpacingSection = TPDFTableSpacing;
TPDFSpacingSection ReadPDFSpacingSection(const TIniFile& ini, const TPDFSpacingSection& current,
                                         TTemplateNotes* notes = nullptr);
TPDFSpacingSection PDFSpacingSectionOf(const TExportTable& item);
TPDFSpacingSection PDFSpacingSectionOf(TVortaPDF& exporter);
void PutPDFSpacingSection(TExportTable& item, const TPDFSpacingSection& s);
void PutPDFSpacingSection(TVortaPDF& exporter, const TPDFSpacingSection& s);
void WritePDFSpacingSection(TIniFile& ini, const TPDFSpacingSection& s);

// The PDF page's size and margins in whole points ("PDF"; the page format, units and orientation
// are the wizard's own, read before these).
struct TPDFPageSizeSection {
  int Width = 0, Height = 0, MarginLeft = 0, MarginRight = 0, MarginTop = 0, MarginBottom = 0;
};
TPDFPageSizeSection ReadPDFPageSizeSection(const TIniFile& ini, const TPDFPageSizeSection& current,
                                           TTemplateNotes* notes = nullptr);
TPDFPageSizeSection PDFPageSizeSectionOf(const TExportTable& item);
TPDFPageSizeSection PDFPageSizeSectionOf(TVortaPDF& exporter);  // in its units, truncated to whole points
void PutPDFPageSizeSection(TVortaPDF& exporter, const TPDFPageSizeSection& s);  // its units must be points
void WritePDFPageSizeSection(TIniFile& ini, const TPDFPageSizeSection& s);

// The four fonts of the PDF table (header, captions, data, footer), each in its section, into the
// font (its values as defaults). Colour text that is neither a name nor a number raises
// EConvertError, after the name, encoding and size are read.
void ReadPDFFontSections(const TIniFile& ini, TPDFFont& header, TPDFFont& caption, TPDFFont& data, TPDFFont& footer,
                         TTemplateNotes* notes = nullptr);
void WritePDFFontSections(TIniFile& ini, const TPDFFont& header, const TPDFFont& caption, const TPDFFont& data,
                          const TPDFFont& footer);
