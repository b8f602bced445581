// The export options frame: the HTML colour template file.
#include <QFileDialog>

#include "exceptions.h"
#include "fruExportOptions.h"
#include "inifile.h"
#include "kivDialogs.h"

namespace {

const char* const SectionHTML = "HTML options";
const char* const SectionTable = "Table options";

}  // namespace

void TfrmExportOptions::SaveHTMLTemplate(const std::string& fileName) const {
  TIniFile ini(fileName);
  ini.WriteInteger(SectionHTML, "Background-color", htmlBackgroundColor_);
  ini.WriteInteger(SectionHTML, "Font-color", htmlFontColor_);
  ini.WriteString(SectionHTML, "Font-family", htmlFontName_);
  ini.WriteInteger(SectionHTML, "LinkColor", htmlLinkColor_);
  ini.WriteInteger(SectionHTML, "VLinkColor", htmlVLinkColor_);
  ini.WriteInteger(SectionHTML, "ALinkColor", htmlALinkColor_);
  ini.WriteInteger(SectionTable, "Header-bgcolor", htmlHeadersRowBgColor_);
  ini.WriteInteger(SectionTable, "Header-color", htmlHeadersRowFontColor_);
  ini.WriteInteger(SectionTable, "Table-color", htmlTableFontColor_);
  ini.WriteInteger(SectionTable, "Even_row-bgcolor", htmlTableBgColor_);
  ini.WriteInteger(SectionTable, "Odd_row-bgcolor", htmlOddRowBgColor_);
  ini.UpdateFile();
}

void TfrmExportOptions::LoadHTMLTemplate(const std::string& fileName) {
  // A file that is missing or cannot be read gives the defaults: nothing changes.
  TIniFile ini;
  try {
    TIniFile file(fileName);
    ini.LoadFromText(file.ToText());
  } catch (const Exception&) {
  }
  SetHTMLBackgroundColor(ini.ReadInteger(SectionHTML, "Background-color", htmlBackgroundColor_));
  SetHTMLFontColor(ini.ReadInteger(SectionHTML, "Font-color", htmlFontColor_));
  SetHTMLFontName(ini.ReadString(SectionHTML, "Font-family", htmlFontName_));
  SetHTMLLinkColor(ini.ReadInteger(SectionHTML, "LinkColor", htmlLinkColor_));
  SetHTMLVLinkColor(ini.ReadInteger(SectionHTML, "VLinkColor", htmlVLinkColor_));
  SetHTMLALinkColor(ini.ReadInteger(SectionHTML, "ALinkColor", htmlALinkColor_));
  SetHTMLHeadersRowBgColor(ini.ReadInteger(SectionTable, "Header-bgcolor", htmlHeadersRowBgColor_));
  SetHTMLHeadersRowFontColor(ini.ReadInteger(SectionTable, "Header-color", htmlHeadersRowFontColor_));
  SetHTMLTableFontColor(ini.ReadInteger(SectionTable, "Table-color", htmlTableFontColor_));
  SetHTMLTableBgColor(ini.ReadInteger(SectionTable, "Even_row-bgcolor", htmlTableBgColor_));
  SetHTMLOddRowBgColor(ini.ReadInteger(SectionTable, "Odd_row-bgcolor", htmlOddRowBgColor_));
}

namespace {
void TemplateDialog(QFileDialog& dialog, const char* name, bool save) {
  dialog.setObjectName(name);
  dialog.setWindowTitle(save ? "Save as HTML template" : "Load HTML template");
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setNameFilter("HTML template file (*.htf)");
  dialog.setDefaultSuffix("htf");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
}
}  // namespace

void TfrmExportOptions::bHTMLSaveTemplateClick() {
  QFileDialog dialog(this);
  TemplateDialog(dialog, "sdHTMLTemplate", true);
  QString name;
  if (ExecuteFileDialog(dialog, name)) HandleEvent(this, [&] { SaveHTMLTemplate(name.toStdString()); });
}

void TfrmExportOptions::bHTMLLoadTemplateClick() {
  QFileDialog dialog(this);
  TemplateDialog(dialog, "odHTMLTemplate", false);
  QString name;
  if (!ExecuteFileDialog(dialog, name)) return;
  LoadHTMLTemplate(name.toStdString());
  ShowHTMLColors();
  ResetHTMLTemplateToCustom();
}
