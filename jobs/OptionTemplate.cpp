/*
 * Builds, writes and reads the option template of an export item. A view (TOptionTemplateView)
 * collects what the wizard pages edit: the exported fields in order, the user formats and the
 * caption rows. WriteOptionTemplate writes the general keys, then the sections of the pages the
 * item's export type shows, then the type's own part through the format table. ReadOptionTemplate
 * follows the same order. It reads the general part first because the export type read there
 * decides which pages and which format part are read after it. LostOptionsNote reports when the
 * sections a template holds for its own format will be ignored by the item's format.
 */
#include "OptionTemplate.h"

#include <algorithm>

#include "ExcelStyleFile.h"
#include "ExportFormats.h"
#include "pdf/PdfDocument.h"
#include "TemplateKeys.h"
#include "TemplateSections.h"
#include "Vorta.h"
#include "VortaCommon.h"
#include "VortaGraphics.h"
#include "html/VortaHTML.h"
#include "html/HtmlTemplates.h"
#include "xls/XlsFormats.h"
#include "files.h"
#include "format.h"
#include "inifile.h"
#include "numfmt.h"
#include "streams.h"
#include "stringlist.h"
#include "text.h"

namespace K = TemplateKeys;

// ----------------------------------------------------------------------------------------------
// Pages and view

bool FormatsPageShown(TAllowedExport type) { return ExportFormatOf(type).FormatsPage; }
bool HeaderFooterPageShown(TAllowedExport type) { return ExportFormatOf(type).HeaderFooterPage; }
bool CaptionsPageShown(TAllowedExport type) { return ExportFormatOf(type).CaptionsPage; }
// Writer and reader both ask these two flags, so a template stores and reads back exactly the same
// ALIGN and WIDTH sections for a given type.
bool TemplateStoresAlign(TAllowedExport type) { return ExportFormatOf(type).Align; }
bool TemplateStoresWidth(TAllowedExport type) { return ExportFormatOf(type).Width; }

namespace {

// Any alignment other than centre and right, including an unlisted value, is written as Left,
// which is also the value the reader falls back to.
const char* AlignText(TVortaColAlign align) {
  switch (align) {
    case ecaCenter: return "Center";
    case ecaRight: return "Right";
    default: return "Left";
  }
}

}  // namespace

// One row per field, in field order, with the width as decimal text; row i always belongs to field
// i, which ReadCaptions relies on when it indexes rows by field.
std::vector<TCaptionRow> CaptionRowsOf(const TExportTable& item) {
  std::vector<TCaptionRow> rows;
  for (int i = 0; i < item.Fields.Count(); ++i) {
    const TExportField& f = item.Fields[i];
    rows.push_back({f.FieldName, f.Caption, AlignText(f.Align), IntToStr(f.Width)});
  }
  return rows;
}

// The view holds pointers into item.Fields, so it stays usable only while that list is not
// rebuilt. Exported fields keep field order, and user formats are taken only from fields marked
// CustomFormat.
TOptionTemplateView TemplateViewOf(const TExportTable& item, bool severalItems) {
  TOptionTemplateView view;
  view.SeveralItems = severalItems;
  for (int i = 0; i < item.Fields.Count(); ++i) {
    TExportField& f = item.Fields[i];
    if (!f.NotExported) view.ExportedFields.push_back(&f);
    if (f.HasUserFormat() && f.CustomFormat) view.UserFormats.emplace_back(f.FieldName, f.UserFormat);
  }
  view.Captions = CaptionRowsOf(item);
  return view;
}

// The exported fields come first, in the given order, then every other field of the item, each
// field once. For example, exported [C, A] over fields A, B, C gives C, A, B. A field repeated in
// the given list is dropped by the linear search.
std::vector<TExportField*> XLSFieldListOf(const TExportTable& item, const std::vector<TExportField*>& exported) {
  std::vector<TExportField*> list;
  for (TExportField* f : exported)
    if (std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
  for (int i = 0; i < item.Fields.Count(); ++i) {
    TExportField* f = &item.Fields[i];
    if (std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
  }
  return list;
}

// Each name in order takes the first exported field of that name, compared without case, that no
// earlier name took; names without such a field are skipped. Exported fields that no name took
// follow in item order. For example, order [b, x, a] over exported A, B, C gives B, A, C.
std::vector<TExportField*> ExportedFieldsInOrder(const TExportTable& item, const std::vector<std::string>& order) {
  std::vector<TExportField*> list;
  std::vector<bool> taken(static_cast<std::size_t>(item.Fields.Count()), false);
  for (const std::string& name : order)
    for (int i = 0; i < item.Fields.Count(); ++i) {
      TExportField& f = item.Fields[i];
      if (taken[static_cast<std::size_t>(i)] || f.NotExported || !SameText(f.FieldName, name)) continue;
      taken[static_cast<std::size_t>(i)] = true;
      list.push_back(&f);
      break;
    }
  for (int i = 0; i < item.Fields.Count(); ++i)
    if (!taken[static_cast<std::size_t>(i)] && !item.Fields[i].NotExported) list.push_back(&item.Fields[i]);
  return list;
}

std::vector<std::string> FieldNames(const std::vector<TExportField*>& fields) {
  std::vector<std::string> names;
  for (const TExportField* f : fields) names.push_back(f->FieldName);
  return names;
}

// ----------------------------------------------------------------------------------------------
// Writing

namespace {

// A field name as an INI key or part of a section name: its lines joined with one blank, so that
// no name can break the file (a line break in a key would start a line of its own).
std::string OneLineName(std::string_view name) {
  // A name with no CR or LF is returned unchanged; otherwise the string list splits it into its
  // lines.
  if (name.find_first_of("\r\n") == std::string_view::npos) return std::string(name);
  TStringList lines;
  lines.SetText(name);
  // For example, "Total\r\nsum" becomes "Total sum".
  return lines.Join(" ");
}

// Upper case makes the section independent of the field name's case, so two fields whose names
// differ only by case write to the same section.
std::string FieldSectionName(std::string_view fieldName) { return K::XLSFieldSectionPrefix + UpperCase(OneLineName(fieldName)); }

// The keys are "line" followed by the index from 0, one key per line of the text; this function
// removes no other key of the section.
void WriteLines(TIniFile& ini, const char* section, std::string_view text) {
  TStringList lines;
  lines.SetText(text);
  for (int i = 0; i < lines.Count(); ++i) ini.WriteString(section, "line" + IntToStr(i), lines[i]);
}

// This part is written for every type: the type, the file name, the show and print flags, and the
// records section.
void WriteGeneral(const TExportTable& item, TIniFile& ini) {
  K::ExportType.WriteInteger(ini, item.ExportType());
  K::FileName.WriteString(ini, item.FileName);
  K::ShowFile.WriteBool(ini, item.ShowFile());
  K::PrintFile.WriteBool(ini, item.PrintFile());
  WriteRecordsSection(ini, RecordsSectionOf(item));
}

// User formats are keyed by the one-line field name, so a name containing a line break cannot
// split the section.
void WriteFormats(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini) {
  WriteFormatsSection(ini, FormatsSectionOf(item));
  for (const auto& [name, format] : view.UserFormats) ini.WriteString(K::UserFormatsSection, OneLineName(name), format);
}

// Both flags are checked once per call. A row's width text that is not a number is written as 0.
void WriteCaptions(TAllowedExport type, const TOptionTemplateView& view, TIniFile& ini) {
  const bool align = TemplateStoresAlign(type), width = TemplateStoresWidth(type);
  for (const TCaptionRow& row : view.Captions) {
    const std::string key = OneLineName(row.FieldName);
    ini.WriteString(K::CaptionsSection, key, row.Caption);
    if (align) ini.WriteString(K::AlignSection, key, row.Align);
    if (width) ini.WriteInteger(K::WidthSection, key, StrToIntDef(row.Width, 0));
  }
}

// Every field that has an XLS format gets its own section, not only the exported ones.
void WriteXLS(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini) {
  WriteOptions(ini, item.Options<TXLSSheetOptions>());
  for (const TExportField* f : XLSFieldListOf(item, view.ExportedFields))
    if (f->XLSFieldFormat) f->XLSFieldFormat->SaveToIni(ini, FieldSectionName(f->FieldName));
  item.XLSHeaderFormat().SaveToIni(ini, K::XLSHeaderFormatSection);
  item.XLSCaptionFormat().SaveToIni(ini, K::XLSCaptionFormatSection);
  item.XLSAggregateFormat().SaveToIni(ini, K::XLSAggregateFormatSection);
  item.XLSFooterFormat().SaveToIni(ini, K::XLSFooterFormatSection);
  const TxlsFormats& styles = item.XLSStripFormats();
  // Strip styles are numbered with three digits from 000 in list order, so the section names sort
  // in list order.
  for (int i = 0; i < styles.Count(); ++i) styles[i].SaveToIni(ini, K::XLSStyleSectionPrefix + Format("%03d", {i}));
}

void WriteRTF(const TExportTable& item, TIniFile& ini) {
  WriteRTFFonts(ini, item.RTFDefaultFont(), item.RTFHeaderFont());
  WriteOptions(ini, item.Options<TRTFPageOptions>());
}

void WriteHTML(const TExportTable& item, TIniFile& ini) {
  WriteOptions(ini, item.Options<THTMLPageOptions>());
  WriteOptions(ini, item.HTMLPageSet());
  WriteOptions(ini, item.Options<THTMLBodyOptions>());
  WriteOptions(ini, item.HTMLTableSpacing());
  WriteOptions(ini, item.Options<THTMLTableLook>());
}

void WritePDF(const TExportTable& item, TIniFile& ini) {
  WritePDFSpacingSection(ini, PDFSpacingSectionOf(item));
  K::PDFPageFormat.WriteInteger(ini, item.PDFPageFormat());
  K::PDFPageUnits.WriteInteger(ini, item.PDFPageUnits());
  K::PDFPageOrientation.WriteInteger(ini, item.PDFPageOrientation());
  WritePDFPageSizeSection(ini, PDFPageSizeSectionOf(item));
  WritePDFFontSections(ini, item.PDFHeaderFont(), item.PDFCaptionFont(), item.PDFDataFont(), item.PDFFooterFont());
}

}  // namespace

// These entry points share one signature for the format table, which is why some of them take a
// view they do not use.
void WriteXLSPart(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini) {
  WriteXLS(item, view, ini);
}
void WriteRTFPart(const TExportTable& item, const TOptionTemplateView&, TIniFile& ini) { WriteRTF(item, ini); }
void WriteHTMLPart(const TExportTable& item, const TOptionTemplateView&, TIniFile& ini) { WriteHTML(item, ini); }
void WritePDFPart(const TExportTable& item, const TOptionTemplateView&, TIniFile& ini) { WritePDF(item, ini); }

void WriteOptionTemplate(const TExportTable& item, const TOptionTemplateView& view, TIniFile& ini) {
  const TAllowedExport type = item.ExportType();
  const TExportFormat& format = ExportFormatOf(type);
  WriteGeneral(item, ini);
  // The formats section and the user formats are written only when the formats page is shown.
  if (FormatsPageShown(type)) WriteFormats(item, view, ini);
  // The SQL page edits the NULL text of its own: it is kept although the formats page is not shown.
  else if (format.OwnNullText) K::NullString.WriteString(ini, item.NullString());
  // The field keys are "field" followed by the index from 0, in the view's export order;
  // ReadFields uses that order to rebuild the export order.
  for (std::size_t i = 0; i < view.ExportedFields.size(); ++i)
    ini.WriteString(K::FieldsSection, "field" + IntToStr(static_cast<std::int64_t>(i)), view.ExportedFields[i]->FieldName);
  if (HeaderFooterPageShown(type)) {
    WriteLines(ini, K::HeaderSection, item.Header());
    WriteLines(ini, K::FooterSection, item.Footer());
  }
  // Captions belong to the fields of one item, so a multi-selection writes none.
  if (CaptionsPageShown(type) && !view.SeveralItems) WriteCaptions(type, view, ini);

  // The format's own part is written last; a format without a writer adds nothing more.
  if (format.WriteOptions) format.WriteOptions(item, view, ini);
}

void SaveOptionTemplate(const TExportTable& item, const TOptionTemplateView& view, const std::string& fileName) {
  // Whatever the file held is dropped: the template replaces it whole.
  TIniFile ini;
  WriteOptionTemplate(item, view, ini);
  // The INI object lives only in memory; WriteFileAtomic puts its whole text into the file in a
  // single call.
  WriteFileAtomic(fileName, ini.ToText());
}

void SaveOptionTemplate(const TExportTable& item, const std::string& fileName) {
  SaveOptionTemplate(item, TemplateViewOf(item), fileName);
}

// ----------------------------------------------------------------------------------------------
// Reading

namespace {

// The wizard's reading rules: field names without regard to case.
constexpr TTemplateReadRules kWizardRules{};

// Name i belongs to field i, so the field indices in a TFieldLine refer directly to item.Fields.
std::vector<std::string> FieldNamesOf(const TExportTable& item) {
  std::vector<std::string> names;
  for (int i = 0; i < item.Fields.Count(); ++i) names.push_back(item.Fields[i].FieldName);
  return names;
}

// For integer, float, currency, date, time and date-time fields this returns the item's format for
// that type; for any other type it returns the field's own format unchanged.
const std::string& ItemFormatFor(const TExportTable& item, TVortaColType colType, const std::string& own) {
  switch (colType) {
    case ectInteger: return item.IntegerFormat();
    case ectFloat: return item.FloatFormat();
    case ectCurrency: return item.CurrencyFormat();
    case ectDate: return item.DateFormat();
    case ectTime: return item.TimeFormat();
    case ectDateTime: return item.DateTimeFormat();
    default: return own;
  }
}

void ReadGeneral(TExportTable& item, const TIniFile& ini, TTemplateNotes* notes) {
  item.FileName = K::FileName.ReadString(ini, item.FileName);
  const auto type = static_cast<TAllowedExport>(
      K::ExportType.ReadOrdinal(ini, item.ExportType(), AllowedExportCount, notes));
  item.SetExportType(type);
  // The options frame gives the file name the type's extension whether or not the type changed
  // (the shared item of a multi-selection too); the clipboard keeps the name, an empty name stays.
  if (ExportFormatOf(type).ToFile && !item.FileName.empty())
    item.FileName = ChangeFileExt(item.FileName, "." + ExportExtension(type));
  item.SetShowFile(K::ShowFile.ReadBool(ini, item.ShowFile(), notes));
  item.SetPrintFile(K::PrintFile.ReadBool(ini, item.PrintFile(), notes));
  // The records section is read with the item's current values as defaults and is then put back
  // whole.
  PutRecordsSection(item, ReadRecordsSection(ini, RecordsSectionOf(item), notes));
}

void ReadFormats(TExportTable& item, const TIniFile& ini, TTemplateNotes* notes) {
  PutFormatsSection(item, ReadFormatsSection(ini, FormatsSectionOf(item), notes));
}

void ReadUserFormats(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini) {
  view.UserFormats.clear();
  for (int i = 0; i < item.Fields.Count(); ++i) {
    TExportField& f = item.Fields[i];
    // Every custom format is dropped first and falls back to the item's format for its column
    // type, so a field the template does not name loses its user format.
    if (!f.CustomFormat) continue;
    f.CustomFormat = false;
    f.UserFormat = ItemFormatFor(item, f.ColType, f.UserFormat);
  }
  // A line whose key names several fields, for example names that differ only by case, sets each
  // of them and adds one view entry per field.
  for (const TFieldLine& line : ReadFieldLines(ini, K::UserFormatsSection, FieldNamesOf(item), kWizardRules))
    for (int i : line.Fields) {
      TExportField& f = item.Fields[i];
      view.UserFormats.emplace_back(line.Key, line.Value);
      f.UserFormat = line.Value;
      f.CustomFormat = true;
    }
}

void ReadFields(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini) {
  // Every field goes back to the available list first; a line takes the first field of its name
  // that is still available.
  std::vector<bool> taken(item.Fields.Count(), false);
  // Fields that no line names remain not exported.
  for (int i = 0; i < item.Fields.Count(); ++i) item.Fields[i].NotExported = true;
  view.ExportedFields.clear();
  for (const TFieldLine& line : ReadFieldList(ini, K::FieldsSection, FieldNamesOf(item), kWizardRules)) {
    // A repeated line takes the next available field of its name, or is skipped when none is left,
    // so no field is exported twice.
    auto it = std::find_if(line.Fields.begin(), line.Fields.end(), [&](int i) { return !taken[i]; });
    if (it == line.Fields.end()) continue;
    taken[*it] = true;
    item.Fields[*it].NotExported = false;
    view.ExportedFields.push_back(&item.Fields[*it]);
  }
}

// Header and footer become the section's values joined with line breaks, in the order
// SectionValues returns them; the key names themselves are not used.
void ReadHeaderFooter(TExportTable& item, const TIniFile& ini) {
  auto joined = [&](const char* section) {
    TStringList lines;
    for (const std::string& v : SectionValues(ini, section)) lines.Add(v);
    return lines.Join("\n");
  };
  item.SetHeader(joined(K::HeaderSection));
  item.SetFooter(joined(K::FooterSection));
}

void ReadCaptions(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini, TTemplateNotes* notes) {
  const TAllowedExport type = item.ExportType();
  // The rows are rebuilt from the fields, so row i is again field i before any line is applied.
  view.Captions = CaptionRowsOf(item);
  const std::vector<std::string> names = FieldNamesOf(item);
  // A line sets the row of the captions grid, and the field, of the first field of its name.
  auto read = [&](const char* section, auto&& put) {
    for (const TFieldLine& line : ReadFieldLines(ini, section, names, kWizardRules))
      put(view.Captions[line.Fields.front()], item.Fields[line.Fields.front()], line.Value);
  };

  // Captions are cleared before reading, so a field without a line ends with an empty caption
  // rather than its old one.
  for (TCaptionRow& row : view.Captions) row.Caption.clear();
  for (int i = 0; i < item.Fields.Count(); ++i) item.Fields[i].Caption.clear();
  read(K::CaptionsSection, [](TCaptionRow& row, TExportField& f, const std::string& value) {
    row.Caption = value;
    f.Caption = value;
  });

  if (TemplateStoresWidth(type)) {
    // Widths are reset to 0, which is also the value a field without a line keeps.
    for (TCaptionRow& row : view.Captions) row.Width = "0";
    for (int i = 0; i < item.Fields.Count(); ++i) item.Fields[i].Width = 0;
    read(K::WidthSection, [notes](TCaptionRow& row, TExportField& f, const std::string& value) {
      // The name "WIDTH " plus the field name labels the value in any note, and 0 is the default
      // for text that cannot be read.
      f.Width = K::ColumnWidth.IntegerValue("WIDTH " + f.FieldName, value, 0, notes);
      // The grid shows what the file holds, a number as it is used.
      int written = 0;
      // For example, " 120" is shown as "120", and "abc" read as 0 is shown as "abc". Text that is
      // not a plain integer but still yields a nonzero width shows the width actually used.
      row.Width = TryStrToInt(Trim(value), written) || f.Width != 0 ? IntToStr(f.Width) : value;
    });
  }

  if (TemplateStoresAlign(type)) {
    // Alignment is reset to Left, which a field without a line keeps.
    for (TCaptionRow& row : view.Captions) row.Align = "Left";
    for (int i = 0; i < item.Fields.Count(); ++i) item.Fields[i].Align = ecaLeft;
    read(K::AlignSection, [](TCaptionRow& row, TExportField& f, const std::string& value) {
      row.Align = value;
      // The first letter decides, compared with case.
      const char first = value.empty() ? '\0' : value[0];
      // For example, "Right" gives right and "Centre" gives centre, while "right" gives left; the
      // grid keeps the text exactly as written.
      f.Align = first == 'C' ? ecaCenter : first == 'R' ? ecaRight : ecaLeft;
    });
  }
}

void ReadXLS(TExportTable& item, const TOptionTemplateView& view, const TIniFile& ini, TTemplateNotes* notes) {
  item.SetOptions(ReadOptions(ini, item.Options<TXLSSheetOptions>(), notes));
  // The item's styles are deleted before reading, so the template's styles replace them rather
  // than being added to them.
  DeleteXLSStyles(item);

  const std::vector<TExportField*> xlsFields = XLSFieldListOf(item, view.ExportedFields);
  for (const TXLSFormatSection& f : ReadXLSFormatSections(ini, true)) {
    switch (f.Kind) {
      case TXLSFormatKind::Field:
        // Field sections are not read when the view covers several items.
        if (view.SeveralItems) break;
        for (TExportField* field : xlsFields)
          if (SameText(field->FieldName, f.FieldName)) {
            if (field->XLSFieldFormat) ReadXLSFormat(*field->XLSFieldFormat, ini, f.Name, notes);
            break;
          }
        break;
      case TXLSFormatKind::Header: ReadXLSFormat(item.XLSHeaderFormat(), ini, f.Name, notes); break;
      case TXLSFormatKind::Caption: ReadXLSFormat(item.XLSCaptionFormat(), ini, f.Name, notes); break;
      case TXLSFormatKind::Aggregate: ReadXLSFormat(item.XLSAggregateFormat(), ini, f.Name, notes); break;
      case TXLSFormatKind::Footer: ReadXLSFormat(item.XLSFooterFormat(), ini, f.Name, notes); break;
      case TXLSFormatKind::Style: AppendXLSStyle(item, ini, f.Name); break;
    }
  }
}

void ReadRTF(TExportTable& item, const TIniFile& ini, TTemplateNotes* notes) {
  // The fonts are read first, then the page options, each with the item's current values as
  // defaults.
  ReadRTFFonts(ini, item.RTFDefaultFont(), item.RTFHeaderFont(), notes);
  item.SetOptions(ReadOptions(ini, item.Options<TRTFPageOptions>(), notes));
}

void ReadHTML(TExportTable& item, const TIniFile& ini, TTemplateNotes* notes) {
  item.SetOptions(ReadOptions(ini, item.Options<THTMLPageOptions>(), notes));
  // Multi-file export is not stored: a record count above 0 turns it on. A count that is no number
  // changes nothing and is not named (the page set's other keys warn of nothing); a number is
  // clamped to the counts a page set takes. The reader gives back the value handed to it for a
  // text that is no number and never gives a number below 0: two values below 0 tell the two apart.
  const TTemplateKey& recCount = K::HTMLFileRecCount;
  // For example, "25" reads as 25 both times and counts, while "abc" reads as -1 and then -2 and
  // does not count; a missing key never counts.
  const bool counted = recCount.Exists(ini) && recCount.ReadInteger(ini, -1) == recCount.ReadInteger(ini, -2);
  const THTMLPageSetOptions pageSet =
      ReadOptions(ini, item.Options<THTMLPageSetOptions>(), counted ? notes : nullptr);
  // FileRecCount is the value ReadOptions has already clamped, so a clamped 0 switches multi-file
  // export off.
  if (counted) item.SetHTMLUseMultiFileExport(pageSet.FileRecCount > 0);
  item.SetOptions(pageSet);

  // The body and table keys default to fixed values (the classic template's colours), not to the
  // item's; each part is read whole before the item takes it.
  item.SetOptions(ReadOptions(ini, HTMLBodyDefaults(), notes));
  const THTMLTableSpacing spacing = ReadOptions(ini, THTMLTableSpacing{}, notes);
  const THTMLTableLook look = ReadOptions(ini, HTMLTableLookDefaults(), notes);
  item.SetOptions(spacing);
  item.SetOptions(look);

  // The item ends as htCustom after all the parts are read, just as it does after loading a colour
  // file.
  item.SetHTMLTemplate(htCustom);
}

void ReadPDF(TExportTable& item, const TIniFile& ini, TTemplateNotes* notes) {
  PutPDFSpacingSection(item, ReadPDFSpacingSection(ini, PDFSpacingSectionOf(item), notes));
  const auto format =
      static_cast<TVortaPageFormat>(K::PDFPageFormat.ReadOrdinal(ini, item.PDFPageFormat(), pfUser + 1));
  const auto units = static_cast<TVortaUnits>(K::PDFPageUnits.ReadOrdinal(ini, item.PDFPageUnits(), unDot + 1));
  const auto orientation = static_cast<TVortaPageOrientation>(
      K::PDFPageOrientation.ReadOrdinal(ini, item.PDFPageOrientation(), poLandscape + 1));
  // A standard format sets its portrait size whatever the orientation: on a landscape page the
  // format is chosen in portrait and the page turned back, so that the page is the format's
  // landscape size and not a portrait size marked landscape.
  if (format != item.PDFPageFormat() && format != pfUser && item.PDFPageOrientation() == poLandscape)
    item.SetPDFPageOrientation(poPortrait);
  item.SetPDFPageFormat(format);
  item.SetPDFPageUnits(units);
  item.SetPDFPageOrientation(orientation);

  // Size (user format only) and margins in whole points, as written; a missing key keeps the
  // item's own points (after the format and orientation have set them).
  const TPDFPageSizeSection page = ReadPDFPageSizeSection(ini, PDFPageSizeSectionOf(item), notes);
  // Width and height are taken only for the user format; a standard format keeps the size its
  // format and orientation have set.
  if (item.PDFPageFormat() == pfUser) {
    item.PDFPageWidthDots = page.Width;
    item.PDFPageHeightDots = page.Height;
  }
  // The margins are taken for every format.
  item.PDFMarginLeftDots = page.MarginLeft;
  item.PDFMarginRightDots = page.MarginRight;
  item.PDFMarginTopDots = page.MarginTop;
  item.PDFMarginBottomDots = page.MarginBottom;

  ReadPDFFontSections(ini, item.PDFHeaderFont(), item.PDFCaptionFont(), item.PDFDataFont(), item.PDFFooterFont(),
                      notes);
}

}  // namespace

void ReadXLSPart(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini, TTemplateNotes* notes) {
  ReadXLS(item, view, ini, notes);
}
void ReadRTFPart(TExportTable& item, TOptionTemplateView&, const TIniFile& ini, TTemplateNotes* notes) {
  ReadRTF(item, ini, notes);
}
void ReadHTMLPart(TExportTable& item, TOptionTemplateView&, const TIniFile& ini, TTemplateNotes* notes) {
  ReadHTML(item, ini, notes);
}
void ReadPDFPart(TExportTable& item, TOptionTemplateView&, const TIniFile& ini, TTemplateNotes* notes) {
  ReadPDF(item, ini, notes);
}

void ReadOptionTemplate(TExportTable& item, TOptionTemplateView& view, const TIniFile& ini, TTemplateNotes* notes) {
  ReadGeneral(item, ini, notes);
  // The type is taken after ReadGeneral, so the pages and the format part follow the template's
  // type rather than the item's previous one.
  const TAllowedExport type = item.ExportType();
  ReadFormats(item, ini, notes);
  ReadUserFormats(item, view, ini);
  // The field list and its order are read only when the view covers a single item.
  if (!view.SeveralItems) ReadFields(item, view, ini);
  if (HeaderFooterPageShown(type)) ReadHeaderFooter(item, ini);
  if (CaptionsPageShown(type) && !view.SeveralItems) ReadCaptions(item, view, ini, notes);
  const TExportFormat& format = ExportFormatOf(type);
  // The format's own part is read last; a format without a reader reads nothing more.
  if (format.ReadOptions) format.ReadOptions(item, view, ini, notes);
}

void LoadOptionTemplate(TExportTable& item, TOptionTemplateView& view, const std::string& fileName,
                        TTemplateNotes* notes) {
  const TIniFile ini(fileName);
  ReadOptionTemplate(item, view, ini, notes);
}

// The view is built from the item and discarded after reading, so only the item keeps the result.
void LoadOptionTemplate(TExportTable& item, const std::string& fileName, bool severalItems) {
  TOptionTemplateView view = TemplateViewOf(item, severalItems);
  LoadOptionTemplate(item, view, fileName);
}

namespace {
// The template section of a format's own options; its further sections carry the name and "_"
// ("XLS_FIELD_...", "RTF_DefaultFont", "PDF_OPTION_DATA").
const char* OptionsSectionName(TFormatOptions options) {
  // The None value, and any value not listed here, gives nullptr, which LostOptionsNote treats as
  // a format with no options of its own.
  switch (options) {
    case TFormatOptions::XLS: return "XLS";
    case TFormatOptions::RTF: return "RTF";
    case TFormatOptions::HTML: return "HTML";
    case TFormatOptions::TXT: return "TXT";
    case TFormatOptions::CSV: return "CSV";
    case TFormatOptions::XML: return "XML";
    case TFormatOptions::PDF: return "PDF";
    case TFormatOptions::SQL: return "SQL";
    case TFormatOptions::None: break;
  }
  return nullptr;
}
}  // namespace

std::string LostOptionsNote(const TIniFile& ini, const std::string& templateName, int itemExportType) {
  // A template without an export type has nothing to report.
  if (!K::ExportType.Exists(ini)) return std::string();
  int type = 0;
  // The stored type must be a plain integer that the format table knows; otherwise the note stays
  // empty.
  if (!TryStrToInt(Trim(K::ExportType.ReadString(ini, "")), type) || ExportFormatIndex(type) < 0) return std::string();
  const TExportFormat& own = ExportFormatOf(type);
  const TExportFormat& used = ExportFormatOf(itemExportType);
  const char* name = OptionsSectionName(own.Options);
  // A format without options of its own, or one whose options part is the same as the item's,
  // loses nothing.
  if (!name || own.Options == used.Options) return std::string();
  TStringList sections;
  ini.ReadSections(sections);
  const std::string prefix = std::string(name) + "_";
  for (int i = 0; i < sections.Count(); ++i) {
    // The match ignores case. For example, the name "PDF" matches [PDF] and [PDF_OPTION_DATA] but
    // not [PDFX]; only the first matching section is named in the note.
    if (!SameText(sections[i], name) && !StartsText(prefix, sections[i])) continue;
    return "template " + templateName + " holds the options of " + own.Name + " ([" + EscapeControls(sections[i]) +
           "]), which " + (used.Name[0] ? used.Name : "the format used") + " does not read; they are not applied";
  }
  return std::string();
}
