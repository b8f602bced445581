// The export options frame: option template files, written from and read into the attached item
// together with what the frame's lists show of it.
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "fruExportOptions.h"
#include "OptionTemplate.h"

namespace {

// What the frame shows of the item besides its settings.
TOptionTemplateView ViewOf(const TExportTable& item, QListWidget* exported, QTreeWidget* userFormats,
                           QTableWidget* captions, TAllowedExport type) {
  TOptionTemplateView view;
  view.SeveralItems = item.NoAutoExtension;
  for (int i = 0; i < exported->count(); ++i)
    if (auto* f = static_cast<TExportField*>(exported->item(i)->data(TfrmExportOptions::DataRole).value<void*>()))
      view.ExportedFields.push_back(f);
  for (int i = 0; i < userFormats->topLevelItemCount(); ++i)
    view.UserFormats.emplace_back(userFormats->topLevelItem(i)->text(0).toStdString(),
                                  userFormats->topLevelItem(i)->text(2).toStdString());
  auto cell = [&](int r, int c) {
    QTableWidgetItem* it = c < captions->columnCount() ? captions->item(r, c) : nullptr;
    return it ? it->text().toStdString() : std::string();
  };
  const int alignColumn = TfrmExportOptions::CaptionsAlignColumn(type);
  const int widthColumn = TfrmExportOptions::CaptionsWidthColumn(type);
  for (int r = 0; r < captions->rowCount(); ++r) {
    if (cell(r, 0).empty()) continue;
    TCaptionRow row;
    row.FieldName = cell(r, 0);
    row.Caption = cell(r, 1);
    if (alignColumn > 0) row.Align = cell(r, alignColumn);
    if (widthColumn > 0) row.Width = cell(r, widthColumn);
    view.Captions.push_back(row);
  }
  return view;
}

}  // namespace

void TfrmExportOptions::SaveOptionsToFile(const std::string& fileName) {
  if (!attached_) return;
  SaveOptionTemplate(*attached_, ViewOf(*attached_, lstExportedFields, lstUserFormats, sgrCaptions, exportType_),
                     fileName);
}

void TfrmExportOptions::LoadOptionsFromFile(const std::string& fileName) {
  if (!attached_) return;
  TOptionTemplateView view = ViewOf(*attached_, lstExportedFields, lstUserFormats, sgrCaptions, exportType_);
  struct TShowAgain {
    TfrmExportOptions* frame;
    TOptionTemplateView* view;
    ~TShowAgain() {
      // The frame shows what was read, also when reading stopped part way; the exported fields
      // take the template's order.
      frame->ShowExportTable();
      if (frame->attached_->NoAutoExtension) return;
      QListWidget* list = frame->lstExportedFields;
      int placed = 0;
      for (TExportField* f : view->ExportedFields)
        for (int i = placed; i < list->count(); ++i)
          if (frame->FieldOf(list->item(i)) == f) {
            list->insertItem(placed++, list->takeItem(i));
            break;
          }
      if (list->count() > 0) list->setCurrentRow(0);
      frame->SyncXLSFieldList();
    }
  } showAgain{this, &view};
  // The item's warnings are those of the template it was read from last.
  if (attachedState_) attachedState_->TemplateNotes.clear();
  LoadOptionTemplate(*attached_, view, fileName, attachedState_ ? &attachedState_->TemplateNotes : nullptr);
}
