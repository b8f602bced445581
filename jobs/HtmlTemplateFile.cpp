/*
 * Saves and loads the look of an HTML item, its ten colours and its font name, through an INI
 * object. WriteHTMLColorTemplate puts the values under two sections. ReadHTMLColorTemplate takes
 * each value back, using the item's current value as the default, and then marks the item's
 * template as custom. SaveHTMLColorTemplate and LoadHTMLColorTemplate bind these two to a file
 * name: the writer calls UpdateFile after the eleven writes, while the reader only reads from a
 * const INI object.
 */
#include "HtmlTemplateFile.h"

#include "inifile.h"
#include "tbClasses.h"

namespace {
constexpr const char* HtmlSection = "HTML options";
constexpr const char* TableSection = "Table options";

// Colours travel as plain integers, and the item's current colour is the default, so a missing key
// leaves that colour unchanged.
TColor ReadColorValue(const TIniFile& ini, const char* section, const char* key, TColor current) {
  return ini.ReadInteger(section, key, current);
}
}  // namespace

void WriteHTMLColorTemplate(const TExportTable& item, TIniFile& ini) {
  // Page colours and the font go to the HTML section, and the five table colours go to the table
  // section; the reader uses the same key names.
  ini.WriteInteger(HtmlSection, "Background-color", item.HTMLBackgroundColor());
  ini.WriteInteger(HtmlSection, "Font-color", item.HTMLFontColor());
  ini.WriteString(HtmlSection, "Font-family", item.HTMLFontName());
  ini.WriteInteger(HtmlSection, "LinkColor", item.HTMLLinkColor());
  ini.WriteInteger(HtmlSection, "VLinkColor", item.HTMLVLinkColor());
  ini.WriteInteger(HtmlSection, "ALinkColor", item.HTMLALinkColor());
  ini.WriteInteger(TableSection, "Header-bgcolor", item.HTMLHeadersRowBgColor());
  ini.WriteInteger(TableSection, "Header-color", item.HTMLHeadersRowFontColor());
  ini.WriteInteger(TableSection, "Table-color", item.HTMLTableFontColor());
  ini.WriteInteger(TableSection, "Even_row-bgcolor", item.HTMLTableBgColor());
  ini.WriteInteger(TableSection, "Odd_row-bgcolor", item.HTMLOddRowBgColor());
}

void SaveHTMLColorTemplate(const TExportTable& item, const std::string& fileName) {
  TIniFile ini(fileName);
  WriteHTMLColorTemplate(item, ini);
  ini.UpdateFile();
}

// Each value is read before its setter runs, with the current value as the default. htCustom is
// set after all eleven setters, so it is the template the item ends with even when no key was
// present.
void ReadHTMLColorTemplate(TExportTable& item, const TIniFile& ini) {
  item.SetHTMLBackgroundColor(ReadColorValue(ini, HtmlSection, "Background-color", item.HTMLBackgroundColor()));
  item.SetHTMLFontColor(ReadColorValue(ini, HtmlSection, "Font-color", item.HTMLFontColor()));
  item.SetHTMLFontName(ini.ReadString(HtmlSection, "Font-family", item.HTMLFontName()));
  item.SetHTMLLinkColor(ReadColorValue(ini, HtmlSection, "LinkColor", item.HTMLLinkColor()));
  item.SetHTMLVLinkColor(ReadColorValue(ini, HtmlSection, "VLinkColor", item.HTMLVLinkColor()));
  item.SetHTMLALinkColor(ReadColorValue(ini, HtmlSection, "ALinkColor", item.HTMLALinkColor()));
  item.SetHTMLHeadersRowBgColor(ReadColorValue(ini, TableSection, "Header-bgcolor", item.HTMLHeadersRowBgColor()));
  item.SetHTMLHeadersRowFontColor(
      ReadColorValue(ini, TableSection, "Header-color", item.HTMLHeadersRowFontColor()));
  item.SetHTMLTableFontColor(ReadColorValue(ini, TableSection, "Table-color", item.HTMLTableFontColor()));
  item.SetHTMLTableBgColor(ReadColorValue(ini, TableSection, "Even_row-bgcolor", item.HTMLTableBgColor()));
  item.SetHTMLOddRowBgColor(ReadColorValue(ini, TableSection, "Odd_row-bgcolor", item.HTMLOddRowBgColor()));
  // Loaded colours belong to no named template.
  item.SetHTMLTemplate(htCustom);
}

void LoadHTMLColorTemplate(TExportTable& item, const std::string& fileName) {
  // The INI object is const here, so loading reads the file but never writes back to it.
  const TIniFile ini(fileName);
  ReadHTMLColorTemplate(item, ini);
}
