// The export options frame: the HTML colour template file.
#include <QFileDialog>

#include "fruExportOptions.h"
#include "kivDialogs.h"
#include "HtmlTemplateFile.h"

// Writes the attached item's HTML colours and font name to fileName; with no item attached nothing
// is written.
void TfrmExportOptions::SaveHTMLTemplate(const std::string& fileName) const {
  if (attached_) SaveHTMLColorTemplate(*attached_, fileName);
}

void TfrmExportOptions::LoadHTMLTemplate(const std::string& fileName) {
  // With no item attached, nothing is read and the frame's controls keep their values.
  if (!attached_) return;
  // The item reads the file (a file that cannot be read raises); the frame then shows its values.
  LoadHTMLColorTemplate(*attached_, fileName);
  // Each setter is given the value just read into the item, so the controls show what the file
  // held, one per colour plus the font name.
  const TExportTable& t = *attached_;
  SetHTMLBackgroundColor(t.HTMLBackgroundColor());
  SetHTMLFontColor(t.HTMLFontColor());
  SetHTMLFontName(t.HTMLFontName());
  SetHTMLLinkColor(t.HTMLLinkColor());
  SetHTMLVLinkColor(t.HTMLVLinkColor());
  SetHTMLALinkColor(t.HTMLALinkColor());
  SetHTMLHeadersRowBgColor(t.HTMLHeadersRowBgColor());
  SetHTMLHeadersRowFontColor(t.HTMLHeadersRowFontColor());
  SetHTMLTableFontColor(t.HTMLTableFontColor());
  SetHTMLTableBgColor(t.HTMLTableBgColor());
  SetHTMLOddRowBgColor(t.HTMLOddRowBgColor());
}

namespace {
// Sets up one dialog for either direction; the save flag picks the title and accept mode. With the
// default suffix, a name typed without an extension gets ".htf" appended.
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
  // Only an accepted dialog with a chosen file leads to a save, and the save runs inside
  // HandleEvent.
  if (ExecuteFileDialog(dialog, name)) HandleEvent(this, [&] { SaveHTMLTemplate(name.toStdString()); });
}

void TfrmExportOptions::bHTMLLoadTemplateClick() {
  QFileDialog dialog(this);
  TemplateDialog(dialog, "odHTMLTemplate", false);
  QString name;
  if (!ExecuteFileDialog(dialog, name)) return;
  HandleEvent(this, [&] { LoadHTMLTemplate(name.toStdString()); });
  // Loaded colours belong to none of the named templates, so the samples are repainted first and
  // then the template choice is set back to custom.
  ShowHTMLColors();
  ResetHTMLTemplateToCustom();
}
