// The option template (".exp"): every option of one export item in an INI file, written by the
// wizard (the options frame's "Save Export Options...", and one template per item of a
// configuration file) and read back into an item by the wizard; the console reads the same file
// with its own reader.
//
// The writer and the reader work on the item and on what the options frame shows of it beyond the
// item's own settings (the order of the exported-field list, the user-format list, the captions
// grid): TOptionTemplateView. TemplateViewOf builds the view the way the frame fills its lists when
// an item is attached; callers without a frame (the configuration file) use the overloads that
// build it themselves.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TemplateKeys.h"  // TTemplateNotes
#include "TemplateSections.h"
#include "tbClasses.h"

class TIniFile;

// One row of the captions grid: the texts it shows for one field.
struct TCaptionRow {
  std::string FieldName;
  std::string Caption;
  std::string Align;  // "Left", "Center", "Right", or what a template held
  std::string Width;  // the width as text
};

// What the options frame shows of its item besides the item's own settings.
struct TOptionTemplateView {
  // The shared item that edits several items at once is attached: the Fields and Captions pages
  // and the Excel field list are hidden, so the writer leaves out "CAPTIONS", "ALIGN" and "WIDTH"
  // and the reader skips "FIELDS", "CAPTIONS", "ALIGN", "WIDTH" and the "XLS_FIELD_" sections.
  bool SeveralItems = false;
  // The exported-field list, in its order (fields of the item; not owned).
  std::vector<TExportField*> ExportedFields;
  // The user-format list: the field name as listed and its format.
  std::vector<std::pair<std::string, std::string>> UserFormats;
  // The captions grid: one row per field of the item, in field order.
  std::vector<TCaptionRow> Captions;
};

// The view of an item as the frame shows it when the item is attached: its exported fields in
// field order, a user-format entry for every field of a formattable type with its own format,
// and the captions grid from the fields' captions, alignments and widths.
TOptionTemplateView TemplateViewOf(const TExportTable& item, bool severalItems = false);
// The captions grid rebuilt from the item's fields.
std::vector<TCaptionRow> CaptionRowsOf(const TExportTable& item);
// The Excel field list: every field of the item, the exported ones first in the order of
// `exported`, then the others in field order.
std::vector<TExportField*> XLSFieldListOf(const TExportTable& item, const std::vector<TExportField*>& exported);
// The item's exported fields in the order the user set (the names of the exported-field list, as
// kept beside the item): each name takes the first exported field of that name, without regard to
// case, that no earlier name took; exported fields the order does not name follow in field order.
// Names of fields that are gone or no longer exported are passed over.
std::vector<TExportField*> ExportedFieldsInOrder(const TExportTable& item, const std::vector<std::string>& order);
// The names of fields, in their order.
std::vector<std::string> FieldNames(const std::vector<TExportField*>& fields);

// The pages the options frame shows for an export type (an item edited alone): they decide which
// common sections a template holds.
bool FormatsPageShown(TAllowedExport type);       // "FORMATS", "USER_FORMATS"
bool HeaderFooterPageShown(TAllowedExport type);  // "HEADER", "FOOTER"
bool CaptionsPageShown(TAllowedExport type);      // "CAPTIONS"
bool TemplateStoresAlign(TAllowedExport type);    // "ALIGN": Word, RTF, HTML, TXT, PDF
bool TemplateStoresWidth(TAllowedExport type);    // "WIDTH": Excel, Word, RTF, TXT, PDF

// Writes the template of the item into the (empty) INI object.
void WriteOptionTemplate(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini);
// Writes the template to the file, replacing its whole content (temporary file, then rename).
// EFCreateError "Cannot create file "%s". %s" when the file cannot be written.
void SaveOptionTemplate(const TExportTable& item, const TOptionTemplateView& view, const std::string& fileName);
void SaveOptionTemplate(const TExportTable& item, const std::string& fileName);

// Reads a template into the item, each key defaulting to the item's current value; scalar options
// go through the item's setters (each change reported through OnChangeEx), the fields' settings,
// fonts, Excel formats and PDF page size and margins change in place. The view is brought in line
// (exported-field order, user-format list, captions grid). A colour text that is neither a colour
// identifier nor an integer raises EConvertError; what was read before stays. A number outside
// the range its key allows (TemplateKeys::Ranges) is clamped, with a warning in notes.
void ReadOptionTemplate(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini,
                        TTemplateNotes* notes = nullptr);
// Reads the file (a missing file reads as empty).
void LoadOptionTemplate(TExportTable& item, TOptionTemplateView& view, const std::string& fileName,
                        TTemplateNotes* notes = nullptr);
void LoadOptionTemplate(TExportTable& item, const std::string& fileName, bool severalItems = false);

// Each format's own part of the template, written and read as above (the table of formats points
// to them; Word and RTF share theirs).
void WriteXLSPart(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini);
void WriteRTFPart(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini);
void WriteHTMLPart(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini);
void WritePDFPart(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini);
void ReadXLSPart(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini, TTemplateNotes* notes);
void ReadRTFPart(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini, TTemplateNotes* notes);
void ReadHTMLPart(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini, TTemplateNotes* notes);
void ReadPDFPart(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini, TTemplateNotes* notes);
// The part of a format whose options are one struct declared by descriptors.
template <class O>
void WriteOptionsPart(const TExportTable& item, const TOptionTemplateView&, TIniFile& ini) {
  WriteOptions(ini, item.Options<O>());
}
template <class O>
void ReadOptionsPart(TExportTable& item, TOptionTemplateView&, const TIniFile& ini, TTemplateNotes* notes) {
  item.SetOptions(ReadOptions(ini, item.Options<O>(), notes));
}

// The warning for a template whose own format's options are lost on the item: the template names
// its format (ExportType), holds a section of that format's options, and the item is written in a
// format that does not read them. Empty otherwise (no format named, none of its sections held, or
// the item's format reads them; a template of headers and captions alone is shared freely).
std::string LostOptionsNote(const TIniFile& ini, const std::string& templateName, int itemExportType);
