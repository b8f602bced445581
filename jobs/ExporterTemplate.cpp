/*
 * Reads an INI option template into a reused exporter, matching its field sections against the
 * data set's own field names with exact names. ReadTemplate first applies the general sections
 * (records, formats, user formats, exported fields, header, footer, captions), then the format's
 * own reader, if its exporter class has one. Each format reader fills only its exporter's members,
 * and every reader takes the current settings as defaults. Numbers that had to be brought into
 * their key's range are collected in the context's Notes so the run can log them with the item.
 */
#include "ExporterTemplate.h"

#include "ExportFormats.h"
#include "pdf/PdfDocument.h"
#include "TemplateKeys.h"
#include "TemplateSections.h"
#include "Vorta.h"
#include "text/VortaASCII.h"
#include "VortaCommon.h"
#include "dbf/VortaDBF.h"
#include "html/VortaHTML.h"
#include "latex/VortaLaTeX.h"
#include "pdf/VortaPDF.h"
#include "VortaPage.h"
#include "rtf/VortaRTF.h"
#include "sql/VortaSQL.h"
#include "xls/VortaXLS.h"
#include "xls/XlsFormats.h"
#include "xml/VortaXML.h"
#include "dataset.h"
#include "inifile.h"
#include "tbClasses.h"
#include "text.h"

namespace K = TemplateKeys;

namespace {

// How the console reads what the wizard reads otherwise.
constexpr TTemplateReadRules kConsoleRules{.ExactFieldNames = true};

// Field names in data set order; template field lines are matched against this list, so a line
// naming a field the data set lacks finds no match.
std::vector<std::string> FieldNamesOf(TDataSet& dataSet) {
  std::vector<std::string> names;
  for (int f = 0; f < dataSet.FieldCount(); ++f) names.push_back(dataSet.Fields(f).FieldName);
  return names;
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Export type and exporter class

namespace {

// The [WIDTH] lines of the data set's fields, each width within the widths' range.
void ReadWidthLines(const TTemplateContext& c, TStringList& list) {
  ReadFieldLines(c.Ini, K::WidthSection, c.DataSet, list);
  for (int i = 0; i < list.Count(); ++i) {
    const std::string field = list.Names(i), value = list.ValueFromIndex(i);
    // The width is clamped to ColumnWidth's range, with a note added when clamped; 0 is the
    // default.
    const int width = K::ColumnWidth.IntegerValue("WIDTH " + field, value, 0, c.Notes);
    // A number the range changed is written as used; a text that is no number stays (it reads as 0).
    int written = 0;
    const bool number = TryStrToInt(Trim(value), written);
    // Rewrites the line only when the width used differs from the text. " 12 " that stays 12 is
    // left as it is. A number moved by the range is replaced by field=width. A non-number is
    // replaced only when its width is not 0.
    if (number ? written != width : width != 0) list.SetString(i, field + "=" + IntToStr(width));
  }
}

}  // namespace

void ReadTXTOptions(TVortaASCII& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  ReadWidthLines(c, e.ColumnsWidth);
  ReadFieldLines(ini, K::AlignSection, c.DataSet, e.ColumnsAlign);
  // The widths and alignments above are read first, then the type is set, then the TXT options are
  // read with the current ones as defaults.
  e.SetExportType(etTXT);
  e.SetTXTOptions(ReadOptions(ini, e.TXTOptions(), c.Notes));
}

void ReadCSVOptions(TVortaASCII& e, const TTemplateContext& c) {
  e.SetExportType(etCSV);
  ReadOptionsInto<TCSVOptions>(e, c.Ini, c.Notes);
}

// DIF and SYLK take nothing from the template but their type.
void ReadDIFOptions(TVortaASCII& e, const TTemplateContext&) { e.SetExportType(etDIF); }

void ReadSYLKOptions(TVortaASCII& e, const TTemplateContext&) { e.SetExportType(etSYLK); }

void ReadSQLOptions(TVortaSQL& e, const TTemplateContext& c) {
  // A template's table name is written as given; without one the statements name the item's own
  // table, quoted as needed.
  TSQLOptions current = e.SQLOptions();
  // The name is cleared before reading, so a template without a table name leaves it empty instead
  // of keeping the previous item's.
  current.TableName.clear();
  e.SetSQLOptions(ReadOptions(c.Ini, current, c.Notes));
  e.SourceTableName = c.ItemName;
}

void ReadXLSOptions(TVortaXLS& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  ReadWidthLines(c, e.ColumnsWidth);
  e.SetSheetOptions(ReadOptions(ini, e.SheetOptions(), c.Notes));

  // Both lists are emptied first because the exporter is reused, so the previous template's
  // formats would otherwise remain.
  e.FieldFormats.Clear();
  e.StripStyles.Clear();
  for (const TXLSFormatSection& f : ReadXLSFormatSections(ini, false)) {
    switch (f.Kind) {
      case TXLSFormatKind::Field: {
        TxlsFieldFormat& format = e.FieldFormats.Add();
        format.FieldName = f.FieldName;
        ReadXLSFormat(format, ini, f.Name, c.Notes);
        break;
      }
      case TXLSFormatKind::Header: ReadXLSFormat(e.Options.HeaderFormat(), ini, f.Name, c.Notes); break;
      case TXLSFormatKind::Caption: ReadXLSFormat(e.Options.CaptionsFormat(), ini, f.Name, c.Notes); break;
      case TXLSFormatKind::Aggregate: ReadXLSFormat(e.Options.AggregateFormat(), ini, f.Name, c.Notes); break;
      case TXLSFormatKind::Footer: ReadXLSFormat(e.Options.FooterFormat(), ini, f.Name, c.Notes); break;
      case TXLSFormatKind::Style:
        // Style sections are read only when StripType is ssCol or ssRow; otherwise they are
        // skipped.
        if (e.StripType == ssCol || e.StripType == ssRow) ReadXLSFormat(e.StripStyles.Add(), ini, f.Name, c.Notes);
        break;
    }
  }
}

const TExporterClass* ExporterClassOf(int exportType) {
  const TExporterClass& cls = ExportFormatOf(exportType).Exporter;
  // nullptr when the format's exporter entry has no Create function.
  return cls.Create ? &cls : nullptr;
}

// ----------------------------------------------------------------------------------------------
// Template reading

void ReadFieldLines(const TIniFile& ini, std::string_view section, TDataSet& dataSet, TStringList& list) {
  // A line matching n fields is added n times, and a line matching none is dropped.
  list.Clear();
  for (const TFieldLine& line : ReadFieldLines(ini, section, FieldNamesOf(dataSet), kConsoleRules))
    for (std::size_t n = 0; n < line.Fields.size(); ++n) list.Add(line.Line);
}

void ReadGeneralOptions(TVorta& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  PutRecordsSection(e, ReadRecordsSection(ini, RecordsSectionOf(e), c.Notes));
  // The reset comes before the section's values are put, so they are not overwritten by it.
  e.Formats.ResetFormats();
  PutFormatsSection(e.Formats, ReadFormatsSection(ini, FormatsSectionOf(e.Formats), c.Notes));

  ReadFieldLines(ini, K::UserFormatsSection, c.DataSet, e.UserFormats);

  e.ExportedFields.Clear();
  // Each field a line matches adds its value once.
  for (const TFieldLine& line : ReadFieldList(ini, K::FieldsSection, FieldNamesOf(c.DataSet), kConsoleRules))
    for (std::size_t n = 0; n < line.Fields.size(); ++n) e.ExportedFields.Add(line.Value);

  // Header and footer are refilled in section order from their sections' values.
  for (auto [section, list] : {std::pair<const char*, TStringList*>{K::HeaderSection, &e.Header}, {K::FooterSection, &e.Footer}}) {
    list->Clear();
    for (const std::string& value : SectionValues(ini, section)) list->Add(value);
  }

  ReadFieldLines(ini, K::CaptionsSection, c.DataSet, e.Captions);
}

void ReadTemplate(TVorta& exporter, const TExporterClass& cls, const TTemplateContext& context) {
  ReadGeneralOptions(exporter, context);
  // The format reader runs after the general options, so for any member both touch, the format's
  // value wins.
  if (cls.ReadOptions) cls.ReadOptions(exporter, context);
}

// ----------------------------------------------------------------------------------------------
// The page and document formats

void ReadRTFOptions(TVortaRTF& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  ReadWidthLines(c, e.ColumnsWidth);
  ReadFieldLines(ini, K::AlignSection, c.DataSet, e.ColumnsAlign);
  ReadRTFFonts(ini, e.Options.DefaultFont(), e.Options.HeaderFont(), c.Notes);
  ReadOptionsInto<TRTFPageOptions>(e.Options, ini, c.Notes);
}

void ReadHTMLOptions(TVortaHTML& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  ReadFieldLines(ini, K::AlignSection, c.DataSet, e.ColumnsAlign);

  e.SetPageOptions(ReadOptions(ini, e.PageOptions(), c.Notes));
  e.SetPageSetOptions(ReadOptions(ini, e.PageSetOptions(), c.Notes));

  THTMLOptions& body = e.HTMLOptions();
  body.SetBody(ReadOptions(ini, body.Body(), c.Notes));
  TTableOptions& table = e.TableOptions();
  // Spacing and look are both read from the current table before either is written back.
  const THTMLTableSpacing spacing = ReadOptions(ini, table.Spacing(), c.Notes);
  const THTMLTableLook look = ReadOptions(ini, table.Look(), c.Notes);
  table.Spacing() = spacing;
  table.SetLook(look);
}

void ReadXMLOptions(TVortaXML& e, const TTemplateContext& c) {
  ReadOptionsInto<TXMLDeclaration>(e.Options, c.Ini, c.Notes);
}

void ReadPDFOptions(TVortaPDF& e, const TTemplateContext& c) {
  const TIniFile& ini = c.Ini;
  TPDFOptions& o = e.Options();
  // Whole points; the wizard writes the size with its orientation applied, so the page is exactly
  // this size and its orientation stays portrait.
  ReadFieldLines(ini, K::WidthSection, c.DataSet, e.ColumnsWidth);
  ReadFieldLines(ini, K::AlignSection, c.DataSet, e.ColumnsAlign);
  TVortaPDFPageOptions& page = o.PageOptions();
  // Dots are set before the spacing and page size sections are put, so their whole numbers are
  // read in that unit.
  page.Units = unDot;
  PutPDFSpacingSection(e, ReadPDFSpacingSection(ini, PDFSpacingSectionOf(e), c.Notes));
  // Without a size of its own, the page is the format's (A4 unless given) in the orientation given,
  // its margins turned with it; a size given is the page exactly, whatever the orientation says.
  if (!K::PDFPageWidth.Exists(ini) && !K::PDFPageHeight.Exists(ini) &&
      (K::PDFPageFormat.Exists(ini) || K::PDFPageOrientation.Exists(ini))) {
    // Format and orientation default to the page's current values, bounded by pfUser and
    // poLandscape.
    const int format = K::PDFPageFormat.ReadOrdinal(ini, page.Format(), pfUser + 1);
    const int orientation = K::PDFPageOrientation.ReadOrdinal(ini, page.Orientation(), poLandscape + 1);
    // The format is applied in portrait, then the orientation turns it once. A landscape page
    // given format A4 thus ends as A4 turned, not turned twice.
    page.SetOrientation(poPortrait);
    page.SetFormat(static_cast<TVortaPageFormat>(format));
    page.SetOrientation(static_cast<TVortaPageOrientation>(orientation));
  }
  // Read last, so an explicit width or height overrides the size the format gave.
  PutPDFPageSizeSection(e, ReadPDFPageSizeSection(ini, PDFPageSizeSectionOf(e), c.Notes));

  // The header, caption, data and footer fonts are all read in one call.
  ReadPDFFontSections(ini, o.HeaderFont(), o.CaptionFont(), o.DataFont(), o.FooterFont(), c.Notes);
}
