/*
 * Reads and writes the option template's sections in an ini file, and moves their values between
 * an export item and an exporter. Each Read... function takes the current values as key defaults
 * and returns a new section value, adding a line to notes, when notes is given, for values it
 * clamps or rejects. Each Write... function writes the same keys back, so writing and then reading
 * gives the same values. The field-line readers keep only the lines of a section that name one of
 * the given field names. The ...SectionOf / Put...Section pairs at the end copy a section's values
 * out of, and into, an export item or an exporter.
 */
#include "TemplateSections.h"

#include "pdf/PdfDocument.h"
#include "TemplateKeys.h"
#include "text/VortaASCII.h"
#include "Vorta.h"
#include "VortaCommon.h"
#include "html/VortaHTML.h"
#include "html/HtmlTemplates.h"
#include "pdf/VortaPDF.h"
#include "VortaPage.h"
#include "rtf/VortaRTF.h"
#include "xls/VortaXLS.h"
#include "xls/XlsFormats.h"
#include "format.h"
#include "numfmt.h"
#include "sql/VortaSQL.h"
#include "xml/VortaXML.h"
#include "inifile.h"
#include "tbClasses.h"
#include "text.h"

namespace K = TemplateKeys;
using V = TTemplateValue;

namespace {
// Matches each line on its key or, when byValue is set, on its value. It keeps a line once, with
// the index of every field it names. For example, with fieldNames {"Id","NAME","name"}, the line
// "name=10" gives Fields {1,2} when names are compared without regard to case, and {2} under
// ExactFieldNames.
std::vector<TFieldLine> ReadNamingLines(const TIniFile& ini, std::string_view section,
                                        const std::vector<std::string>& fieldNames, const TTemplateReadRules& rules,
                                        bool byValue) {
  TStringList lines;
  ini.ReadSectionValues(section, lines);
  std::vector<TFieldLine> result;
  for (int i = 0; i < lines.Count(); ++i) {
    TFieldLine line{lines[i], lines.Names(i), lines.ValueFromIndex(i), {}};
    const std::string& name = byValue ? line.Value : line.Key;
    // Every field name is tested, so a name listed twice in fieldNames adds both indexes, in
    // ascending order.
    for (int f = 0; f < static_cast<int>(fieldNames.size()); ++f)
      if (rules.ExactFieldNames ? fieldNames[f] == name : SameText(fieldNames[f], name)) line.Fields.push_back(f);
    // A line that names no field is left out entirely, so result indexes do not follow the
    // section's line numbers.
    if (!line.Fields.empty()) result.push_back(std::move(line));
  }
  return result;
}
}  // namespace

std::vector<TFieldLine> ReadFieldLines(const TIniFile& ini, std::string_view section,
                                       const std::vector<std::string>& fieldNames, const TTemplateReadRules& rules) {
  // Matches on the key of each line.
  return ReadNamingLines(ini, section, fieldNames, rules, false);
}

std::vector<TFieldLine> ReadFieldList(const TIniFile& ini, std::string_view section,
                                      const std::vector<std::string>& fieldNames, const TTemplateReadRules& rules) {
  // Matches on the value of each line.
  return ReadNamingLines(ini, section, fieldNames, rules, true);
}

std::vector<std::string> SectionValues(const TIniFile& ini, std::string_view section) {
  TStringList lines;
  ini.ReadSectionValues(section, lines);
  std::vector<std::string> values;
  // Keys are dropped and every value is kept in file order, including empty values and values
  // under repeated keys.
  for (int i = 0; i < lines.Count(); ++i) values.push_back(lines.ValueFromIndex(i));
  return values;
}

// current must hold the variant alternative that matches key.Type, or std::get throws
// std::bad_variant_access. Only the Bool, Integer, Float and Ordinal reads take notes.
TOptionValue ReadOption(const TTemplateKey& key, const TOptionValue& current, int count, const TIniFile& ini,
                        TTemplateNotes* notes) {
  switch (key.Type) {
    case V::Bool: return key.ReadBool(ini, std::get<bool>(current), notes);
    case V::Integer: return key.ReadInteger(ini, std::get<int>(current), notes);
    case V::Float: return key.ReadFloat(ini, std::get<double>(current), notes);
    // A char goes through text both ways, using the current char's text as the default.
    case V::Char: return TextToChar(key.ReadString(ini, CharToText(std::get<char>(current))));
    case V::Text: return key.ReadString(ini, std::get<std::string>(current));
    // count bounds the ordinal, so a value outside the count keeps the current one.
    case V::Ordinal: return key.ReadOrdinal(ini, std::get<int>(current), count, notes);
    case V::Color: return static_cast<int>(key.ReadColor(ini, std::get<int>(current)));
  }
  // Reached only for a Type outside the cases above; the current value is returned unchanged.
  return current;
}

void WriteOption(const TTemplateKey& key, const TOptionValue& value, TIniFile& ini) {
  switch (key.Type) {
    case V::Bool: key.WriteBool(ini, std::get<bool>(value)); break;
    // Uses the "0.0" pattern, so 12 is written as "12.0" and 1.5 as "1.5".
    case V::Float: key.WriteString(ini, FormatFloat("0.0", std::get<double>(value))); break;
    case V::Char: key.WriteString(ini, CharToText(std::get<char>(value))); break;
    case V::Text: key.WriteString(ini, std::get<std::string>(value)); break;
    case V::Color: key.WriteColor(ini, std::get<int>(value)); break;
    // Integers and ordinals are both held as int and written the same way.
    case V::Integer:
    case V::Ordinal: key.WriteInteger(ini, std::get<int>(value)); break;
  }
}

TRecordsSection ReadRecordsSection(const TIniFile& ini, const TRecordsSection& current, TTemplateNotes* notes) {
  TRecordsSection s;
  // Every field is overwritten, so the defaults of s never reach the result.
  s.GoToFirstRecord = K::GoToFirstRecord.ReadBool(ini, current.GoToFirstRecord, notes);
  s.ExportRecCount = K::ExportRecCount.ReadInteger(ini, current.ExportRecCount, notes);
  s.SkipRecCount = K::SkipRecCount.ReadInteger(ini, current.SkipRecCount, notes);
  s.AllowCaptions = K::AllowCaptions.ReadBool(ini, current.AllowCaptions, notes);
  return s;
}

void WriteRecordsSection(TIniFile& ini, const TRecordsSection& s) {
  K::GoToFirstRecord.WriteBool(ini, s.GoToFirstRecord);
  K::ExportRecCount.WriteInteger(ini, s.ExportRecCount);
  K::SkipRecCount.WriteInteger(ini, s.SkipRecCount);
  K::AllowCaptions.WriteBool(ini, s.AllowCaptions);
}

namespace {
// A number format shows digits: a "0" or "#" outside its quoted texts.
bool ShowsDigits(std::string_view pattern) {
  // For example, "\"No.\" 0" shows digits, but "'#'" does not, because the # is inside quotes.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '0' || c == '#') return true;
    if (c == '"' || c == '\'') {
      const std::size_t end = pattern.find(c, i + 1);
      // An unclosed quote makes the rest of the pattern text, so "'abc 0" gives false.
      if (end == std::string_view::npos) return false;
      // The loop's ++i then steps past the closing quote.
      i = end;
    }
  }
  return false;
}
}  // namespace

TFormatsSection ReadFormatsSection(const TIniFile& ini, const TFormatsSection& current, TTemplateNotes* notes) {
  // An empty text read becomes the built-in default when defaultFormat is given; with nullptr, as
  // for NullString, an empty text stays empty.
  auto read = [&](const TTemplateKey& key, const std::string& value, std::string (*defaultFormat)()) {
    std::string v = key.ReadString(ini, value);
    return v.empty() && defaultFormat ? defaultFormat() : v;
  };
  // A number format that shows no digit is taken for none: the current one stays.
  auto number = [&](const TTemplateKey& key, const std::string& value, std::string (*defaultFormat)()) {
    // The digit check runs after the default is substituted, so an empty key gets the default
    // format rather than a warning.
    std::string v = read(key, value, defaultFormat);
    if (ShowsDigits(v)) return v;
    // For example, IntegerFormat=abc keeps the current integer format and notes the rejected and
    // kept texts, with their control characters escaped.
    if (notes) notes->push_back(std::string(key.Key) + " \"" + EscapeControls(v) + "\" is not a number format; \"" +
                                EscapeControls(value) + "\" used");
    return value;
  };
  TFormatsSection s;
  s.Integer = number(K::IntegerFormat, current.Integer, &TVortaFormats::DefaultIntegerFormat);
  s.Float = number(K::FloatFormat, current.Float, &TVortaFormats::DefaultFloatFormat);
  s.Date = read(K::DateFormat, current.Date, &TVortaFormats::DefaultDateFormat);
  s.Time = read(K::TimeFormat, current.Time, &TVortaFormats::DefaultTimeFormat);
  s.DateTime = read(K::DateTimeFormat, current.DateTime, &TVortaFormats::DefaultDateTimeFormat);
  s.Currency = number(K::CurrencyFormat, current.Currency, &TVortaFormats::DefaultCurrencyFormat);
  s.BooleanTrue = read(K::BooleanTrue, current.BooleanTrue, &TVortaFormats::DefaultBooleanTrue);
  s.BooleanFalse = read(K::BooleanFalse, current.BooleanFalse, &TVortaFormats::DefaultBooleanFalse);
  s.NullString = read(K::NullString, current.NullString, nullptr);
  return s;
}

void WriteFormatsSection(TIniFile& ini, const TFormatsSection& s) {
  K::IntegerFormat.WriteString(ini, s.Integer);
  K::FloatFormat.WriteString(ini, s.Float);
  K::DateFormat.WriteString(ini, s.Date);
  K::TimeFormat.WriteString(ini, s.Time);
  K::DateTimeFormat.WriteString(ini, s.DateTime);
  K::CurrencyFormat.WriteString(ini, s.Currency);
  K::BooleanTrue.WriteString(ini, s.BooleanTrue);
  K::BooleanFalse.WriteString(ini, s.BooleanFalse);
  K::NullString.WriteString(ini, s.NullString);
}

THTMLBodyOptions HTMLBodyDefaults() {
  // The result is positional brace initialisation, so the order must match the members of
  // THTMLBodyOptions.
  const RHTMLTemplate& c = *HTMLTemplateRecord(htClassic);
  return {c.BackgroundColor, "", c.VLinkColor, c.LinkColor, c.ALinkColor, "arial", c.FontColor, ""};
}

THTMLTableLook HTMLTableLookDefaults() {
  const RHTMLTemplate& c = *HTMLTemplateRecord(htClassic);
  // The same positional order applies, here for THTMLTableLook.
  return {"", "", c.OddRowBgColor, c.HeadersRowFontColor, c.TableFontColor, c.TableBgColor, c.HeadersRowBgColor};
}

std::vector<TXLSFormatSection> ReadXLSFormatSections(const TIniFile& ini, bool sorted) {
  TStringList names;
  ini.ReadSections(names);
  // Sorting happens before classification, so the result follows the sorted order of names.
  if (sorted) names.Sort();
  const std::string_view field = K::XLSFieldSectionPrefix, style = K::XLSStyleSectionPrefix;
  std::vector<TXLSFormatSection> sections;
  for (const auto& item : names) {
    const std::string& name = item.text;
    // The field prefix is tested first, and StartsText ignores case. A section named the prefix
    // followed by Price gets FieldName "Price" whatever the prefix's case. Sections that match no
    // kind are skipped.
    if (StartsText(field, name))
      sections.push_back({TXLSFormatKind::Field, name, name.substr(field.size())});
    else if (SameText(name, K::XLSHeaderFormatSection))
      sections.push_back({TXLSFormatKind::Header, name, {}});
    else if (SameText(name, K::XLSCaptionFormatSection))
      sections.push_back({TXLSFormatKind::Caption, name, {}});
    else if (SameText(name, K::XLSAggregateFormatSection))
      sections.push_back({TXLSFormatKind::Aggregate, name, {}});
    else if (SameText(name, K::XLSFooterFormatSection))
      sections.push_back({TXLSFormatKind::Footer, name, {}});
    else if (StartsText(style, name))
      sections.push_back({TXLSFormatKind::Style, name, {}});
  }
  return sections;
}

void ReadXLSFormat(TxlsFormat& format, const TIniFile& ini, std::string_view section, TTemplateNotes* notes) {
  // The size is re-read after the load, with the loaded size as default, so it is clamped and
  // noted; reversing the order would let the load overwrite the clamped size.
  format.LoadFromIni(ini, section);
  // A std::string is built because In takes a C string, and a string_view need not end in a null.
  const std::string name(section);
  format.Font().Size = K::XLSFontSize.In(name.c_str()).ReadInteger(ini, format.Font().Size, notes);
}

void ReadRTFFonts(const TIniFile& ini, TFont& defaultFont, TFont& headerFont, TTemplateNotes* notes) {
  // The copies serve as defaults, so each key falls back to the font's value from before any key
  // of that section was loaded.
  const TFont defaultFontBefore = defaultFont, headerFontBefore = headerFont;
  LoadFontFromIni(defaultFont, defaultFontBefore, ini, K::RTFDefaultFontSection);
  LoadFontFromIni(headerFont, headerFontBefore, ini, K::RTFHeaderFontSection);
  // The sizes are read again after both loads so that they pass through the clamping and notes of
  // RTFFontSize.
  defaultFont.Size = K::RTFFontSize.In(K::RTFDefaultFontSection).ReadInteger(ini, defaultFont.Size, notes);
  headerFont.Size = K::RTFFontSize.In(K::RTFHeaderFontSection).ReadInteger(ini, headerFont.Size, notes);
}

void WriteRTFFonts(TIniFile& ini, const TFont& defaultFont, const TFont& headerFont) {
  SaveFontToIni(defaultFont, ini, K::RTFDefaultFontSection);
  SaveFontToIni(headerFont, ini, K::RTFHeaderFontSection);
}

TPDFSpacingSection ReadPDFSpacingSection(const TIniFile& ini, const TPDFSpacingSection& current,
                                         TTemplateNotes* notes) {
  // The read is driven by the descriptors of TPDFTableSpacing through ReadOptions.
  return ReadOptions(ini, current, notes);
}

void WritePDFSpacingSection(TIniFile& ini, const TPDFSpacingSection& s) {
  WriteOptions(ini, s);
}

TPDFPageSizeSection ReadPDFPageSizeSection(const TIniFile& ini, const TPDFPageSizeSection& current,
                                           TTemplateNotes* notes) {
  TPDFPageSizeSection s;
  s.Width = K::PDFPageWidth.ReadInteger(ini, current.Width, notes);
  s.Height = K::PDFPageHeight.ReadInteger(ini, current.Height, notes);
  s.MarginLeft = K::PDFPageMarginLeft.ReadInteger(ini, current.MarginLeft, notes);
  s.MarginRight = K::PDFPageMarginRight.ReadInteger(ini, current.MarginRight, notes);
  s.MarginTop = K::PDFPageMarginTop.ReadInteger(ini, current.MarginTop, notes);
  s.MarginBottom = K::PDFPageMarginBottom.ReadInteger(ini, current.MarginBottom, notes);
  return s;
}

void WritePDFPageSizeSection(TIniFile& ini, const TPDFPageSizeSection& s) {
  K::PDFPageWidth.WriteInteger(ini, s.Width);
  K::PDFPageHeight.WriteInteger(ini, s.Height);
  K::PDFPageMarginLeft.WriteInteger(ini, s.MarginLeft);
  K::PDFPageMarginRight.WriteInteger(ini, s.MarginRight);
  K::PDFPageMarginTop.WriteInteger(ini, s.MarginTop);
  K::PDFPageMarginBottom.WriteInteger(ini, s.MarginBottom);
}

namespace {

void ReadPDFFontSection(const TIniFile& ini, const char* section, TPDFFont& font, TTemplateNotes* notes) {
  // The enum is read as an ordinal bounded by its count and then cast back; the colour read that
  // follows takes no notes.
  font.BaseFont =
      static_cast<TPDFFontName>(K::PDFFontName.In(section).ReadOrdinal(ini, font.BaseFont, PDFFontNameCount, notes));
  font.FontEncoding = static_cast<TPDFFontEncoding>(
      K::PDFFontEncoding.In(section).ReadOrdinal(ini, font.FontEncoding, PDFFontEncodingCount, notes));
  font.FontSize = K::PDFFontSize.In(section).ReadInteger(ini, font.FontSize, notes);
  font.FontColor = K::PDFFontColor.In(section).ReadColor(ini, font.FontColor);
}

void WritePDFFontSection(TIniFile& ini, const char* section, const TPDFFont& font) {
  // Enums are written as plain integers, the form that ReadOrdinal reads back.
  K::PDFFontName.In(section).WriteInteger(ini, font.BaseFont);
  K::PDFFontEncoding.In(section).WriteInteger(ini, font.FontEncoding);
  K::PDFFontSize.In(section).WriteInteger(ini, font.FontSize);
  K::PDFFontColor.In(section).WriteColor(ini, font.FontColor);
}

}  // namespace

void ReadPDFFontSections(const TIniFile& ini, TPDFFont& header, TPDFFont& caption, TPDFFont& data, TPDFFont& footer,
                         TTemplateNotes* notes) {
  // The fonts are read one after another, so if a read raises, the fonts before it keep their new
  // values.
  ReadPDFFontSection(ini, K::PDFHeaderFontSection, header, notes);
  ReadPDFFontSection(ini, K::PDFCaptionFontSection, caption, notes);
  ReadPDFFontSection(ini, K::PDFDataFontSection, data, notes);
  ReadPDFFontSection(ini, K::PDFFooterFontSection, footer, notes);
}

void WritePDFFontSections(TIniFile& ini, const TPDFFont& header, const TPDFFont& caption, const TPDFFont& data,
                          const TPDFFont& footer) {
  WritePDFFontSection(ini, K::PDFHeaderFontSection, header);
  WritePDFFontSection(ini, K::PDFCaptionFontSection, caption);
  WritePDFFontSection(ini, K::PDFDataFontSection, data);
  WritePDFFontSection(ini, K::PDFFooterFontSection, footer);
}

// ----------------------------------------------------------------------------------------------
// Adapters: the export item (through its setters) and the exporter

TRecordsSection RecordsSectionOf(const TExportTable& item) {
  // Braced in the member order of TRecordsSection.
  return {item.GoToFirstRecord(), item.ExportRecCount(), item.SkipRecCount(), item.AllowCaptions()};
}
TRecordsSection RecordsSectionOf(const TVorta& e) {
  return {e.GoToFirstRecord, e.ExportRecCount, e.SkipRecCount, e.AllowCaptions};
}
void PutRecordsSection(TExportTable& item, const TRecordsSection& s) {
  item.SetGoToFirstRecord(s.GoToFirstRecord);
  item.SetExportRecCount(s.ExportRecCount);
  item.SetSkipRecCount(s.SkipRecCount);
  item.SetAllowCaptions(s.AllowCaptions);
}
void PutRecordsSection(TVorta& e, const TRecordsSection& s) {
  e.GoToFirstRecord = s.GoToFirstRecord;
  e.ExportRecCount = s.ExportRecCount;
  e.SkipRecCount = s.SkipRecCount;
  // AllowCaptions is copied only into exporters whose class inherits TVortaFormatText; other
  // exporters keep their own value, though RecordsSectionOf still reports it.
  if (e.ClassInfo().InheritsFrom(TVortaFormatText::StaticClassInfo())) e.AllowCaptions = s.AllowCaptions;
}

TFormatsSection FormatsSectionOf(const TExportTable& item) {
  // Braced in the member order of TFormatsSection: Integer, Float, Date, Time, DateTime, Currency,
  // BooleanTrue, BooleanFalse, NullString.
  return {item.IntegerFormat(),  item.FloatFormat(),    item.DateFormat(),
          item.TimeFormat(),     item.DateTimeFormat(), item.CurrencyFormat(),
          item.BooleanTrue(),    item.BooleanFalse(),   item.NullString()};
}
TFormatsSection FormatsSectionOf(const TVortaFormats& f) {
  return {f.IntegerFormat(), f.FloatFormat(),    f.DateFormat(),   f.TimeFormat(), f.DateTimeFormat(),
          f.CurrencyFormat(), f.BooleanTrue(), f.BooleanFalse(), f.NullString()};
}
void PutFormatsSection(TExportTable& item, const TFormatsSection& s) {
  item.SetIntegerFormat(s.Integer);
  item.SetFloatFormat(s.Float);
  item.SetDateFormat(s.Date);
  item.SetTimeFormat(s.Time);
  item.SetDateTimeFormat(s.DateTime);
  item.SetCurrencyFormat(s.Currency);
  item.SetBooleanTrue(s.BooleanTrue);
  item.SetBooleanFalse(s.BooleanFalse);
  item.SetNullString(s.NullString);
}
void PutFormatsSection(TVortaFormats& f, const TFormatsSection& s) {
  f.SetIntegerFormat(s.Integer);
  f.SetFloatFormat(s.Float);
  f.SetDateFormat(s.Date);
  f.SetTimeFormat(s.Time);
  f.SetDateTimeFormat(s.DateTime);
  f.SetCurrencyFormat(s.Currency);
  f.SetBooleanTrue(s.BooleanTrue);
  f.SetBooleanFalse(s.BooleanFalse);
  f.SetNullString(s.NullString);
}




TPDFSpacingSection PDFSpacingSectionOf(const TExportTable& item) { return item.PDFTableSpacing(); }
// Returns the TPDFTableSpacing base part of the exporter's options.
TPDFSpacingSection PDFSpacingSectionOf(TVortaPDF& e) { return e.Options(); }
void PutPDFSpacingSection(TExportTable& item, const TPDFSpacingSection& s) { item.SetPDFTableSpacing(s); }
void PutPDFSpacingSection(TVortaPDF& e, const TPDFSpacingSection& s) {
  // Assigns through the base reference, so only the spacing part of the options changes and the
  // page options are left as they were.
  static_cast<TPDFTableSpacing&>(e.Options()) = s;
}

TPDFPageSizeSection PDFPageSizeSectionOf(const TExportTable& item) {
  // The item already holds these measures in dots, so they are copied without conversion.
  return {item.PDFPageWidthDots,  item.PDFPageHeightDots, item.PDFMarginLeftDots,
          item.PDFMarginRightDots, item.PDFMarginTopDots, item.PDFMarginBottomDots};
}
TPDFPageSizeSection PDFPageSizeSectionOf(TVortaPDF& e) {
  const TVortaPDFPageOptions& p = e.Options().PageOptions();
  // Each measure is converted from the page's current units to dots by UnitsToDot.
  auto points = [&](double v) { return UnitsToDot(p.Units, v); };
  return {points(p.Width()),       points(p.Height()),    points(p.MarginLeft()),
          points(p.MarginRight()), points(p.MarginTop()), points(p.MarginBottom())};
}
// The numbers are stored as given, with no conversion, so they take on the page's current units.
void PutPDFPageSizeSection(TVortaPDF& e, const TPDFPageSizeSection& s) {
  TVortaPDFPageOptions& p = e.Options().PageOptions();
  p.SetWidth(s.Width);
  p.SetHeight(s.Height);
  p.SetMarginLeft(s.MarginLeft);
  p.SetMarginRight(s.MarginRight);
  p.SetMarginTop(s.MarginTop);
  p.SetMarginBottom(s.MarginBottom);
}
