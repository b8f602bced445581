// The export options frame: the sheets and their handlers (export type, fields, formats,
// captions, header and footer, and the pages of the single formats).
#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "VortaCommon.h"
#include "xls/XlsPreview.h"
#include "VortaXLSPreviewBox.h"
#include "ExportFormats.h"
#include "fruExportOptions.h"
#include "kivDialogs.h"
#include "locale.h"
#include "numfmt.h"
#include "text.h"

namespace {

// Shorthand for QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The whole number a text stands for, or def.
int IntOf(const QString& text, int def) {
  // Whenever TryStrToInt reports failure, v is ignored and def comes back instead.
  int v = 0;
  return TryStrToInt(text.toStdString(), v) ? v : def;
}

QColor ToQColor(TColor c, bool background) {
  // Negative values, clNone and clDefault carry no RGB, so a background shows white and text shows
  // black.
  if (c < 0 || c == clNone || c == clDefault) return background ? QColor(Qt::white) : QColor(Qt::black);
  // TColor keeps red in the low byte, green in the next and blue in the third: 0x0080FF gives red
  // 0xFF, green 0x80 and blue 0x00.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The inverse of ToQColor through MakeRGB; any alpha in the QColor is dropped.
TColor FromQColor(const QColor& c) { return MakeRGB(c.red(), c.green(), c.blue()); }

// Position a is cast to TVortaColAlign in sgrCaptionsCellChanged, and the align combo lists the
// same three words in the same order, so all three must stay in step.
const char* const AlignNames[] = {"Left", "Center", "Right"};

}  // namespace

// ----------------------------------------------------------------------------------------------
// Field lists

TFieldListView::TFieldListView(QWidget* parent) : QListWidget(parent) {
  // One row at a time can be dragged, and a drop inside or between the lists is treated as a move;
  // the frame's handlers rely on the dragged row being the current one.
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

void TFieldListView::dragEnterEvent(QDragEnterEvent* event) {
  // Enter and move accept drags from any QListWidget, but dropEvent handles only TFieldListView
  // sources and ignores the rest.
  if (qobject_cast<QListWidget*>(event->source())) event->acceptProposedAction();
  else event->ignore();
}

void TFieldListView::dragMoveEvent(QDragMoveEvent* event) {
  if (qobject_cast<QListWidget*>(event->source())) event->acceptProposedAction();
  else event->ignore();
}

void TFieldListView::dropEvent(QDropEvent* event) {
  // A drop is refused when its source is not a field list or when no handler was set.
  auto* source = qobject_cast<TFieldListView*>(event->source());
  if (!source || !OnDropItem) {
    event->ignore();
    return;
  }
  // The frame moves the entries itself: the view must not remove the dragged row again.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // The point is in this view's coordinates, and the handler turns it into a target row.
  OnDropItem(source, event->position().toPoint());
}

// Blob fields get a "(blob)" suffix and are drawn dimmed. They keep a highlight only while
// selected in a focused view, where the highlighted text is painted a light yellow.
void TAvailableFieldsDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // DataRole holds the raw TExportField pointer that NewFieldItem stored; a row without one, or
  // with a non-blob field, is drawn unchanged.
  auto* field = static_cast<TExportField*>(index.data(TfrmExportOptions::DataRole).value<void*>());
  if (!field || !field->IsBlob) return;
  option->text += "  (blob)";
  const bool focused = option->widget && option->widget->hasFocus();
  if ((option->state & QStyle::State_Selected) && focused) {
    option->palette.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xE1));
  } else {
    // Clearing the selected state drops the highlight, so in an unfocused list a blob row looks
    // like any unselected row, with Dark-coloured text on the base background.
    option->state &= ~QStyle::State_Selected;
    option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Dark));
    option->backgroundBrush = option->palette.base();
  }
}

void TfrmExportOptions::BuildFields() {
  // Builds two sheets: the fields sheet, with the two lists and the arrow buttons between them,
  // and the export type sheet with its formats and options pages.
  auto* grid = new QGridLayout(tshFields);
  auto header = [this](const QString& text) {
    auto* l = new QLabel(text, tshFields);
    l->setStyleSheet("QLabel { color: white; font-weight: bold; background: grey; }");
    return l;
  };
  // The lists sit in columns 0 and 2 and the buttons in column 1, so the arrows point from the
  // available list to the exported list.
  grid->addWidget(header("Available fields:"), 0, 0);
  grid->addWidget(header("Exported fields:"), 0, 2);
  lstAvailableFields = new TFieldListView(tshFields);
  lstAvailableFields->setObjectName("lstAvailableFields");
  // Only the available list gets the blob delegate, so the "(blob)" marks appear there alone.
  lstAvailableFields->setItemDelegate(new TAvailableFieldsDelegate(lstAvailableFields));
  lstExportedFields = new TFieldListView(tshFields);
  lstExportedFields->setObjectName("lstExportedFields");
  grid->addWidget(lstAvailableFields, 1, 0);
  grid->addWidget(lstExportedFields, 1, 2);
  // Every change of the exported list (buttons, drags, a loaded template) is the item's new order.
  QAbstractItemModel* exported = lstExportedFields->model();
  // StoreExportOrder runs once per model signal. A same-list reorder inserts a copy before
  // removing the original, so it stores twice, and the first time the field is listed twice.
  connect(exported, &QAbstractItemModel::rowsInserted, this, [this] { StoreExportOrder(); });
  connect(exported, &QAbstractItemModel::rowsRemoved, this, [this] { StoreExportOrder(); });
  connect(exported, &QAbstractItemModel::rowsMoved, this, [this] { StoreExportOrder(); });
  connect(exported, &QAbstractItemModel::modelReset, this, [this] { StoreExportOrder(); });
  auto* buttons = new QVBoxLayout;
  grid->addLayout(buttons, 1, 1);
  // The lambda holds the buttons layout by reference and is only called while BuildFields runs;
  // the handler pointer is copied into each slot.
  auto button = [&](const char* name, const QString& text, void (TfrmExportOptions::*handler)()) {
    auto* b = new QPushButton(text, tshFields);
    b->setObjectName(name);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  };
  button("bAddOneExportedField", ">", &TfrmExportOptions::bAddOneExportedFieldClick);
  button("bAddAllExportedField", ">>", &TfrmExportOptions::bAddAllExportedFieldClick);
  button("bDelOneExportedField", "<", &TfrmExportOptions::bDelOneExportedFieldClick);
  button("bDelAllExportedField", "<<", &TfrmExportOptions::bDelAllExportedFieldClick);
  buttons->addStretch();
  // A double-click runs the same code as the single arrows, which act on the list's current and
  // selected row.
  connect(lstAvailableFields, &QListWidget::itemDoubleClicked, this, [this] { bAddOneExportedFieldClick(); });
  connect(lstExportedFields, &QListWidget::itemDoubleClicked, this, [this] { bDelOneExportedFieldClick(); });
  for (TFieldListView* list : {lstAvailableFields, lstExportedFields})
    list->OnDropItem = [this, list](TFieldListView* source, const QPoint& pos) {
      QListWidgetItem* target = list->itemAt(pos);
      // FieldListDragDrop ignores a same-list drop at -1, and a drop between lists does not use
      // the row at all.
      FieldListDragDrop(list, source, target ? list->row(target) : -1);
    };

  // The export type sheet.
  auto* typeLayout = new QVBoxLayout(tshExportType);
  auto* pcExportType = new QTabWidget(tshExportType);
  pcExportType->setObjectName("pcExportType");
  typeLayout->addWidget(pcExportType, 1);
  QWidget* tshExportFormats = AddPage(pcExportType, "tshExportFormats", "    &Formats");
  QWidget* tshExportOptions = AddPage(pcExportType, "tshExportOptions", "   &Options");
  auto* saveLoad = new QHBoxLayout;
  typeLayout->addLayout(saveLoad);
  auto* bSaveOptions = new QPushButton("Save Export Options...", tshExportType);
  bSaveOptions->setObjectName("bSaveOptions");
  auto* bLoadOptions = new QPushButton("Load Export Options...", tshExportType);
  bLoadOptions->setObjectName("bLoadOptions");
  saveLoad->addWidget(bSaveOptions);
  saveLoad->addWidget(bLoadOptions);
  connect(bSaveOptions, &QPushButton::clicked, this, [this] { bSaveOptionsClick(); });
  connect(bLoadOptions, &QPushButton::clicked, this, [this] { bLoadOptionsClick(); });

  // Radio positions follow ExportFormats() order, and rgExportTypeClick maps a position back
  // through the same vector, so the two must stay aligned.
  QStringList formatNames;
  for (const TExportFormat& format : ExportFormats()) formatNames << format.Name;
  rgExportType = new TRadioGroup("  Export to  ", formatNames, tshExportFormats, 3);
  rgExportType->setObjectName("rgExportType");
  (new QVBoxLayout(tshExportFormats))->addWidget(rgExportType);
  connect(rgExportType, &TRadioGroup::Click, this, [this] { rgExportTypeClick(); });

  // The four controls stand together at the top; the number fields are as wide as a number needs.
  auto* constraints = new QGroupBox("  Constraints  ", tshExportOptions);
  auto* optionsLayout = new QVBoxLayout(tshExportOptions);
  optionsLayout->addWidget(constraints);
  optionsLayout->addStretch(1);
  auto* cl = new QGridLayout(constraints);
  // The defaults are: go to the first record, skip 0 records and export all records.
  chGoToFirstRecord = NewCheck(constraints, "chGoToFirstRecord", "Go to the first record", true);
  edSkipRecCount = NewEdit(constraints, "edSkipRecCount", "0");
  NumberKeys(edSkipRecCount);
  rbExportAllRecords = new QRadioButton("Export all records", constraints);
  rbExportAllRecords->setObjectName("rbExportAllRecords");
  rbExportAllRecords->setChecked(true);
  rbExportOnly = new QRadioButton("Export only", constraints);
  rbExportOnly->setObjectName("rbExportOnly");
  edExportRecCount = NewEdit(constraints, "edExportRecCount", "0");
  NumberKeys(edExportRecCount);
  // The count edit and its label stay disabled until "Export only" is clicked; rbExportOnlyClick
  // enables them.
  edExportRecCount->setEnabled(false);
  laExportRecCount_02 = new QLabel("record(s)", constraints);
  laExportRecCount_02->setObjectName("laExportRecCount_02");
  laExportRecCount_02->setEnabled(false);
  cl->addWidget(chGoToFirstRecord, 0, 0, 1, 3);
  cl->addWidget(new QLabel("Skip", constraints), 1, 0);
  cl->addWidget(edSkipRecCount, 1, 1);
  cl->addWidget(new QLabel("record(s)", constraints), 1, 2);
  cl->addWidget(rbExportAllRecords, 2, 0, 1, 3);
  cl->addWidget(rbExportOnly, 3, 0);
  cl->addWidget(edExportRecCount, 3, 1);
  cl->addWidget(laExportRecCount_02, 3, 2);
  cl->setColumnStretch(3, 1);
  for (QLineEdit* e : {edSkipRecCount, edExportRecCount})
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(11, '0')) + 16);
  // clicked is emitted for user clicks but not for setChecked, so showing a stored value does not
  // call the setter again.
  connect(chGoToFirstRecord, &QCheckBox::clicked, this, [this](bool on) { SetGoToFirstRecord(on); });
  BindNumber(edSkipRecCount, TemplateKeys::SkipRecCount, &TfrmExportOptions::SetSkipRecCount,
             &TfrmExportOptions::SkipRecCount);
  BindNumber(edExportRecCount, TemplateKeys::ExportRecCount, &TfrmExportOptions::SetExportRecCount,
             &TfrmExportOptions::ExportRecCount);
  // "All records" disables the count again and stores 0 in it; "Export only" just enables the edit
  // and leaves the count as it was.
  connect(rbExportAllRecords, &QRadioButton::clicked, this, [this] { rbExportAllRecordsClick(); });
  connect(rbExportOnly, &QRadioButton::clicked, this, [this] { rbExportOnlyClick(); });
}

TExportField* TfrmExportOptions::FieldOf(QListWidgetItem* item) const {
  // Reads back the pointer NewFieldItem stored; a null item gives null.
  return item ? static_cast<TExportField*>(item->data(DataRole).value<void*>()) : nullptr;
}

// Looks the name up in the attached item's fields; with no item, or when IndexOf gives a negative
// index, the result is null.
TExportField* TfrmExportOptions::FieldByName(const std::string& name) const {
  if (!attached_) return nullptr;
  const int i = attached_->Fields.IndexOf(name);
  return i < 0 ? nullptr : &attached_->Fields[i];
}

// The new item belongs to no list yet, so the caller must insert it. ImageRole picks the icon that
// marks which list the row belongs to.
QListWidgetItem* TfrmExportOptions::NewFieldItem(TExportField* field, int picture) {
  auto* item = new QListWidgetItem(Q(field->FieldName));
  item->setData(DataRole, QVariant::fromValue<void*>(field));
  item->setData(ImageRole, picture);
  return item;
}

// Keeps the available list in field order: the result is the first row whose field has a higher
// Index. With available Indexes 0, 3, 5, a field of Index 4 goes to row 2; a row without a field
// goes at the end.
int TfrmExportOptions::AvailableFieldInsertIndex(QListWidgetItem* item) const {
  TExportField* field = FieldOf(item);
  if (!field) return lstAvailableFields->count();
  const int order = field->Index();
  for (int i = 0; i < lstAvailableFields->count(); ++i) {
    TExportField* other = FieldOf(lstAvailableFields->item(i));
    if (other && other->Index() > order) return i;
  }
  return lstAvailableFields->count();
}

// The item must be in the available list. The field is marked exported, and a new item carries the
// field pointer and the old text into the exported list, at position or at the end when position
// is negative.
void TfrmExportOptions::MoveToExported(QListWidgetItem* item, int position) {
  TExportField* field = FieldOf(item);
  if (field) field->NotExported = false;
  QListWidgetItem* moved = NewFieldItem(field, imgExportedField);
  moved->setText(item->text());
  // The old item is deleted here, so the caller must not touch it after this call.
  delete lstAvailableFields->takeItem(lstAvailableFields->row(item));
  lstExportedFields->insertItem(position < 0 ? lstExportedFields->count() : position, moved);
}

// The mirror of MoveToExported: the field is marked not exported and goes back to its
// Index-ordered place among the available rows.
void TfrmExportOptions::MoveToAvailable(QListWidgetItem* item) {
  TExportField* field = FieldOf(item);
  if (field) field->NotExported = true;
  QListWidgetItem* moved = NewFieldItem(field, imgAvailableField);
  moved->setText(item->text());
  // The row is found before the delete, because AvailableFieldInsertIndex reads the old item's
  // field.
  const int at = AvailableFieldInsertIndex(item);
  delete lstExportedFields->takeItem(lstExportedFields->row(item));
  lstAvailableFields->insertItem(at, moved);
}

// Keeps a selection at the same row, or at the new last row. Removing row 4 of five leaves rows 0
// to 3, so row 3 is selected; an emptied list gets none.
void TfrmExportOptions::SelectAfterRemoval(QListWidget* list, int oldRow) {
  if (list->count() == 0) return;
  list->setCurrentRow(oldRow < list->count() ? oldRow : list->count() - 1);
}

void TfrmExportOptions::bAddOneExportedFieldClick() {
  QListWidgetItem* item = lstAvailableFields->currentItem();
  // A current row counts only while it is also selected, so a list with a cursor but no selection
  // does nothing.
  if (!item || !item->isSelected()) return;
  const int row = lstAvailableFields->row(item);
  MoveToExported(item, -1);
  SelectAfterRemoval(lstAvailableFields, row);
  // After every move, the Excel field list is put back in step with the exported order.
  SyncXLSFieldList();
}

void TfrmExportOptions::bAddAllExportedFieldClick() {
  // Walking backwards and inserting each item at row 0 keeps their order. Moving A, B, C into an
  // exported list holding X gives C,X, then B,C,X, then A,B,C,X, so added fields come before the
  // ones already exported.
  for (int i = lstAvailableFields->count() - 1; i >= 0; --i) MoveToExported(lstAvailableFields->item(i), 0);
  SyncXLSFieldList();
}

void TfrmExportOptions::bDelOneExportedFieldClick() {
  QListWidgetItem* item = lstExportedFields->currentItem();
  if (!item || !item->isSelected()) return;
  const int row = lstExportedFields->row(item);
  MoveToAvailable(item);
  SelectAfterRemoval(lstExportedFields, row);
  SyncXLSFieldList();
}

void TfrmExportOptions::bDelAllExportedFieldClick() {
  // The loop runs backwards so removals do not shift rows not yet visited; each field still lands
  // at its Index-ordered place.
  for (int i = lstExportedFields->count() - 1; i >= 0; --i) MoveToAvailable(lstExportedFields->item(i));
  SyncXLSFieldList();
}

// Only the two field lists take part: a drop on the same list reorders it, and a drop from the
// other list moves the source's current row.
void TfrmExportOptions::FieldListDragDrop(QListWidget* target, QListWidget* source, int targetRow) {
  if (target != lstAvailableFields && target != lstExportedFields) return;
  if (source == target) {
    QListWidgetItem* dragged = target->currentItem();
    // Nothing happens when the dragged row is not selected or when the drop is below the last row
    // (-1).
    if (!dragged || !dragged->isSelected() || targetRow < 0 || targetRow >= target->count()) return;
    const int from = target->row(dragged);
    const int picture = target == lstExportedFields ? imgExportedField : imgAvailableField;
    QListWidgetItem* copy = NewFieldItem(FieldOf(dragged), picture);
    copy->setText(dragged->text());
    // The copy is inserted before the original is deleted. Moving B from row 1 to row 3 in
    // A,B,C,D,E inserts at 4 (A,B,C,D,B',E) and then deletes B, which leaves B' at row 3. Moving
    // up from 3 to 1 inserts at 1, before the original.
    target->insertItem(from < targetRow ? targetRow + 1 : targetRow, copy);
    delete target->takeItem(target->row(dragged));
    target->setCurrentItem(copy);
    return;
  }
  if (source != lstAvailableFields && source != lstExportedFields) return;
  QListWidgetItem* item = source->currentItem();
  if (!item || !item->isSelected()) return;
  // Between lists the drop row is not used: a field goes to the end of the exported list, or to
  // its Index-ordered place among the available ones.
  if (target == lstExportedFields) MoveToExported(item, -1);
  else MoveToAvailable(item);
  SyncXLSFieldList();
}

// Reorders the Excel field list so the exported fields come first, in exported order and with the
// exported picture, and every other row follows with the available picture. Names are compared
// with SameText.
void TfrmExportOptions::SyncXLSFieldList() {
  // With nothing exported, the order is left as it is: blob fields get the available picture, and
  // every other row, including a name not among the fields, gets the exported picture.
  if (lstExportedFields->count() == 0) {
    for (int i = 0; i < lstXLSFields->count(); ++i) {
      QListWidgetItem* x = lstXLSFields->item(i);
      const TExportField* f = FieldByName(x->text().toStdString());
      x->setData(ImageRole, f && f->IsBlob ? imgAvailableField : imgExportedField);
    }
    return;
  }
  std::vector<bool> matched(lstXLSFields->count(), false);
  int placed = 0;
  for (int i = 0; i < lstExportedFields->count(); ++i) {
    const std::string name = lstExportedFields->item(i)->text().toStdString();
    // The search starts at placed, so each Excel row is taken at most once. With exported B,A and
    // Excel rows A,B,C, B moves to row 0, A is already at row 1, and C is marked available.
    for (int j = placed; j < lstXLSFields->count(); ++j) {
      if (!SameText(lstXLSFields->item(j)->text().toStdString(), name)) continue;
      QListWidgetItem* x = lstXLSFields->takeItem(j);
      x->setData(ImageRole, imgExportedField);
      lstXLSFields->insertItem(placed, x);
      ++placed;
      break;
    }
  }
  // Rows past placed hold the fields that were not exported, plus any whose exported name had no
  // match.
  for (int j = placed; j < lstXLSFields->count(); ++j) lstXLSFields->item(j)->setData(ImageRole, imgAvailableField);
}

// ----------------------------------------------------------------------------------------------
// General handlers

void TfrmExportOptions::UpdateFileExtension() {
  // Only formats that write to a file and a name that is already set are touched.
  if (!ExportFormatOf(exportType_).ToFile || fileName_.empty()) return;
  const std::string ext = "." + ExportExtension(exportType_);  // "." for an item without a format
  const std::size_t slash = fileName_.rfind('/');
  const std::size_t dot = fileName_.rfind('.');
  // A dot counts as an extension only after the last '/'. With "xls" as the new extension,
  // "/out/data.csv" becomes "/out/data.xls", while "/out.d/data" becomes "/out.d/data.xls".
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  SetFileName((hasExt ? fileName_.substr(0, dot) : fileName_) + ext);
}

void TfrmExportOptions::rgExportTypeClick() {
  const int i = rgExportType->ItemIndex();
  // The radio position indexes ExportFormats(); no selection (-1) gives aeNone.
  SetExportType(i < 0 ? aeNone : ExportFormats()[static_cast<std::size_t>(i)].Type);
}

void TfrmExportOptions::bBrowseClick() {
  // The dialog opens on the current name. ExecuteFileDialog replaces name only when a file is
  // accepted, so a cancel keeps the file name as it was.
  sdExportFile->selectFile(Q(fileName_));
  QString name = Q(fileName_);
  if (ExecuteFileDialog(*sdExportFile, name)) SetFileName(name.toStdString());
}

void TfrmExportOptions::bSaveOptionsClick() {
  QString name;
  // The options are saved inside HandleEvent, and only for an accepted file.
  if (ExecuteFileDialog(*sdOptions, name)) HandleEvent(this, [&] { SaveOptionsToFile(name.toStdString()); });
}

void TfrmExportOptions::bLoadOptionsClick() {
  QString name;
  if (ExecuteFileDialog(*odOptions, name)) HandleEvent(this, [&] { LoadOptionsFromFile(name.toStdString()); });
}

void TfrmExportOptions::rbExportAllRecordsClick() {
  edExportRecCount->setEnabled(false);
  laExportRecCount_02->setEnabled(false);
  SetExportRecCount(0);
}

void TfrmExportOptions::rbExportOnlyClick() {
  edExportRecCount->setEnabled(true);
  laExportRecCount_02->setEnabled(true);
}

bool TfrmExportOptions::ExecuteFileDialog(QFileDialog& dialog, QString& fileName) {
  // A dialog accepted with no file counts as a cancel. fileName is left untouched on false, and
  // only the first selected file is used.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().first();
  return true;
}

bool TfrmExportOptions::PickColor(TColor& color) {
  // The dialog opens on the current colour, with values that have no RGB shown as white. A
  // cancelled dialog gives an invalid colour, so color stays unchanged and the result is false.
  const QColor c = QColorDialog::getColor(ToQColor(color, true), this);
  if (!c.isValid()) return false;
  color = FromQColor(c);
  return true;
}

bool TfrmExportOptions::PickFont(TFont& font) {
  bool ok = false;
  // PreviewFont turns the stored font into a QFont; the chosen font is copied back only on OK, so
  // a cancel leaves font as it was.
  const QFont f = QFontDialog::getFont(&ok, PreviewFont(font), this);
  if (ok) AssignPreviewFont(font, f);
  return ok;
}

bool TfrmExportOptions::InputQuery(const QString& caption, const QString& prompt, QString& value) {
  bool ok = false;
  // value is both the text offered and the answer; it changes only when the user presses OK.
  const QString answer = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, value, &ok);
  if (ok) value = answer;
  return ok;
}

// ----------------------------------------------------------------------------------------------
// Formats

void TfrmExportOptions::BuildFormats() {
  // The data type formats sit on the left, and the per-field user formats group takes the
  // remaining width on the right.
  auto* layout = new QHBoxLayout(tshFormats);
  auto* types = new QGroupBox("  Data type formats  ", tshFormats);
  layout->addWidget(types);
  auto* form = new QFormLayout(types);
  // One row per edit: the member to fill, the object name, the label, the frame setter, and
  // whether typing in it clears the user format choice.
  struct TFormatEdit {
    QLineEdit** edit;
    const char* name;
    const char* label;
    void (TfrmExportOptions::*set)(const std::string&);
    bool numberOrDate;
  };
  const TFormatEdit edits[] = {
      {&edIntegerFormat, "edIntegerFormat", "Integer", &TfrmExportOptions::SetIntegerFmt, true},
      {&edFloatFormat, "edFloatFormat", "Float", &TfrmExportOptions::SetFloatFmt, true},
      {&edDateFormat, "edDateFormat", "Date", &TfrmExportOptions::SetDateFmt, true},
      {&edTimeFormat, "edTimeFormat", "Time", &TfrmExportOptions::SetTimeFmt, true},
      {&edDateTimeFormat, "edDateTimeFormat", "DateTime", &TfrmExportOptions::SetDateTimeFmt, true},
      {&edCurrencyFormat, "edCurrencyFormat", "Currency", &TfrmExportOptions::SetCurrencyFmt, true},
      {&edBooleanTrue, "edBooleanTrue", "Boolean true", &TfrmExportOptions::SetBooleanTrue, false},
      {&edBooleanFalse, "edBooleanFalse", "Boolean false", &TfrmExportOptions::SetBooleanFalse, false},
      {&edNullString, "edNullString", "Null string", &TfrmExportOptions::SetNullString, false},
  };
  // The k-th string is the starting text of the k-th edit above, so adding an edit needs an entry
  // in both arrays at the same place.
  const std::string* values[] = {&integerFmt_, &floatFmt_,    &dateFmt_,     &timeFmt_,  &dateTimeFmt_,
                                 &currencyFmt_, &booleanTrue_, &booleanFalse_, &nullString_};
  int k = 0;
  for (const TFormatEdit& e : edits) {
    QLineEdit* edit = NewEdit(types, e.name, Q(*values[k++]));
    *e.edit = edit;
    form->addRow(e.label, edit);
    auto set = e.set;
    // The setter runs on editingFinished, that is on Enter or on losing focus, not on each
    // keystroke.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, set] { (this->*set)(edit->text().toStdString()); });
    // textEdited fires only for user typing. In the six number and date edits it clears the user
    // format field and format; the boolean and null edits never do.
    if (e.numberOrDate) connect(edit, &QLineEdit::textEdited, this, [this] { edFormatChange(); });
  }

  gbUserFormat = new QGroupBox("  User  ", tshFormats);
  gbUserFormat->setObjectName("gbUserFormat");
  layout->addWidget(gbUserFormat, 1);
  auto* ul = new QGridLayout(gbUserFormat);
  cbxFormatFields = new QComboBox(gbUserFormat);
  cbxFormatFields->setObjectName("cbxFormatFields");
  cbxUserFormats = new QComboBox(gbUserFormat);
  cbxUserFormats->setObjectName("cbxUserFormats");
  // Editable, so a format outside the suggestions can be typed in.
  cbxUserFormats->setEditable(true);
  ul->addWidget(cbxFormatFields, 0, 0);
  ul->addWidget(new QLabel("=", gbUserFormat), 0, 1);
  ul->addWidget(cbxUserFormats, 0, 2);
  lstUserFormats = new QTreeWidget(gbUserFormat);
  lstUserFormats->setObjectName("lstUserFormats");
  lstUserFormats->setColumnCount(3);
  lstUserFormats->setHeaderLabels({"Field", "=", "Format"});
  lstUserFormats->setRootIsDecorated(false);
  lstUserFormats->setColumnWidth(0, 115);
  lstUserFormats->setColumnWidth(1, 30);
  lstUserFormats->setColumnWidth(2, 115);
  lstUserFormats->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  ul->addWidget(lstUserFormats, 1, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  ul->addLayout(buttons, 2, 0, 1, 3);
  // Each action gets its own tool button, and triggering it runs the handler through the member
  // pointer.
  auto action = [&](const char* name, const QString& text, const QString& hint, void (TfrmExportOptions::*run)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    auto* b = new QToolButton(gbUserFormat);
    b->setDefaultAction(a);
    buttons->addWidget(b);
    connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
    return a;
  };
  actAddUserFormat = action("actAddUserFormat", "Add", "Add User Format", &TfrmExportOptions::actAddUserFormatExecute);
  actEditUserFormat =
      action("actEditUserFormat", "Edit", "Edit User Format", &TfrmExportOptions::actEditUserFormatExecute);
  actDelUserFormat =
      action("actDelUserFormat", "Delete", "Delete User Format", &TfrmExportOptions::actDelUserFormatExecute);
  actClearUserFormats =
      action("actClearUserFormats", "Clear", "Clear User Formats", &TfrmExportOptions::actClearUserFormatsExecute);
  // The suggestions are refilled before UpdateActions runs, so the Add check sees the new format
  // text.
  connect(cbxFormatFields, &QComboBox::currentIndexChanged, this, [this] {
    cbxFormatFieldsChange();
    UpdateActions();
  });
  connect(cbxUserFormats, &QComboBox::currentTextChanged, this, [this] { UpdateActions(); });
  connect(lstUserFormats, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  // On the Excel page, the active list's current or first row is selected and focused.
  // lstXLSFieldsChange is called directly, because a selection that does not change emits no
  // signal.
  connect(Pages, &QTabWidget::currentChanged, this, [this] {
    if (Pages->currentWidget() == tshFormats) UpdateUserFormatButtons();
    if (Pages->currentWidget() == tshXLS) {
      QListWidget* list = ActiveXLSList();
      if (list && list->count() > 0) {
        QListWidgetItem* item = list->currentItem() ? list->currentItem() : list->item(0);
        list->setCurrentItem(item);
        item->setSelected(true);
        list->setFocus();
        lstXLSFieldsChange(list, item);
      }
    }
  });
}

void TfrmExportOptions::edFormatChange() {
  // Blocking both combos keeps their change handlers from running halfway through; the single
  // UpdateActions after them finds both texts empty and disables Add.
  QSignalBlocker b1(cbxFormatFields), b2(cbxUserFormats);
  cbxFormatFields->setCurrentIndex(-1);
  cbxUserFormats->setCurrentText(QString());
  UpdateActions();
}

void TfrmExportOptions::cbxFormatFieldsChange() {
  // The column type stored in the field's item data picks the suggestions. Blocking the combo
  // keeps UpdateActions from running on each clear and add; the caller runs it once.
  QSignalBlocker block(cbxUserFormats);
  cbxUserFormats->clear();
  const int i = cbxFormatFields->currentIndex();
  if (i < 0) return;
  const TFormatSettings& fs = FormatSettings();
  QStringList s;
  switch (static_cast<TVortaColType>(cbxFormatFields->itemData(i).toInt())) {
    case ectInteger: s = {"#,###,##0", "0"}; break;
    case ectFloat: s = {"#,###,##0.00", "#,###,##0.000", "#,###,##0.0000", "0.00"}; break;
    // Built from the locale: with separator '.' and currency string "$", the suggestion is
    // "00.00$".
    case ectCurrency: s = {Q("00" + std::string(1, fs.DecimalSeparator) + "00" + fs.CurrencyString)}; break;
    case ectDate: s = {Q(fs.ShortDateFormat), Q(fs.LongDateFormat)}; break;
    case ectTime: s = {Q(fs.ShortTimeFormat), Q(fs.LongTimeFormat)}; break;
    case ectDateTime:
      s = {Q(fs.ShortDateFormat),
           Q(fs.LongDateFormat),
           Q(fs.ShortDateFormat + " " + fs.ShortTimeFormat),
           Q(fs.ShortDateFormat + " " + fs.LongTimeFormat),
           Q(fs.LongDateFormat + " " + fs.ShortTimeFormat),
           Q(fs.LongDateFormat + " " + fs.LongTimeFormat),
           Q(fs.ShortTimeFormat),
           Q(fs.LongTimeFormat)};
      break;
    default: break;
  }
  cbxUserFormats->addItems(s);
  // A field known to the item shows its own UserFormat. The index is cleared first so that text
  // stands alone; an unknown field shows the first suggestion, if there is one.
  if (const TExportField* f = FieldByName(cbxFormatFields->currentText().toStdString())) {
    cbxUserFormats->setCurrentIndex(-1);
    cbxUserFormats->setCurrentText(Q(f->UserFormat));
  } else if (cbxUserFormats->count() > 0) {
    cbxUserFormats->setCurrentIndex(0);
  }
}

void TfrmExportOptions::UpdateActions() {
  // Returns until the actions exist, so calls made earlier in construction are harmless. Add needs
  // both a field and a format; Edit and Delete need a selected row; Clear needs any row.
  if (!actAddUserFormat) return;
  actAddUserFormat->setEnabled(!cbxFormatFields->currentText().isEmpty() && !cbxUserFormats->currentText().isEmpty());
  const bool selected = lstUserFormats->currentItem() && lstUserFormats->currentItem()->isSelected();
  actEditUserFormat->setEnabled(selected);
  actDelUserFormat->setEnabled(selected);
  actClearUserFormats->setEnabled(lstUserFormats->topLevelItemCount() > 0);
}

void TfrmExportOptions::UpdateUserFormatButtons() {
  // UpdateActions then sets Edit and Delete again from the selection, and its result is the one
  // that stays.
  const bool any = lstUserFormats->topLevelItemCount() > 0;
  actEditUserFormat->setEnabled(any);
  actDelUserFormat->setEnabled(any);
  actClearUserFormats->setEnabled(any);
  UpdateActions();
}

void TfrmExportOptions::actAddUserFormatExecute() {
  const QString name = cbxFormatFields->currentText();
  const QString format = cbxUserFormats->currentText();
  if (name.isEmpty() || format.isEmpty()) return;
  // There is one row per field: earlier rows with the same name (by SameText) are removed, walking
  // backwards so the indices stay valid, before the new row is added and made current.
  for (int i = lstUserFormats->topLevelItemCount() - 1; i >= 0; --i)
    if (SameText(lstUserFormats->topLevelItem(i)->text(0).toStdString(), name.toStdString()))
      delete lstUserFormats->takeTopLevelItem(i);
  auto* entry = new QTreeWidgetItem(lstUserFormats, QStringList{name, "=", format});
  entry->setData(0, ImageRole, imgUserFormat);
  lstUserFormats->setCurrentItem(entry);
  // Only a name found among the item's fields gets UserFormat set and CustomFormat switched on;
  // the row is kept either way.
  if (TExportField* f = FieldByName(name.toStdString())) {
    f->UserFormat = format.toStdString();
    f->CustomFormat = true;
  }
  UpdateUserFormatButtons();
}

void TfrmExportOptions::actEditUserFormatExecute() {
  QTreeWidgetItem* entry = lstUserFormats->currentItem();
  if (!entry) return;
  QString answer = entry->text(2);
  // Nothing changes on a cancel or an unchanged answer. Only UserFormat is updated; CustomFormat
  // stays as the Add left it.
  if (!InputQuery("New format value", "Enter Value:", answer)) return;
  if (answer == entry->text(2)) return;
  entry->setText(2, answer);
  if (TExportField* f = FieldByName(entry->text(0).toStdString())) f->UserFormat = answer.toStdString();
}

std::string TfrmExportOptions::DefaultFormatOf(TVortaColType type) const {
  // Needs an attached item. The only caller here reaches it after FieldByName found a field, which
  // implies one. Types without a default format give an empty string.
  const TExportTable& t = *attached_;
  switch (type) {
    case ectInteger: return t.IntegerFormat();
    case ectFloat: return t.FloatFormat();
    case ectCurrency: return t.CurrencyFormat();
    case ectDate: return t.DateFormat();
    case ectTime: return t.TimeFormat();
    case ectDateTime: return t.DateTimeFormat();
    default: return {};
  }
}

void TfrmExportOptions::actDelUserFormatExecute() {
  QTreeWidgetItem* entry = lstUserFormats->currentItem();
  if (!entry) return;
  // The default format comes back only when HasUserFormat holds; CustomFormat is cleared either
  // way.
  if (TExportField* f = FieldByName(entry->text(0).toStdString())) {
    if (f->HasUserFormat()) f->UserFormat = DefaultFormatOf(f->ColType);
    f->CustomFormat = false;
  }
  delete entry;
  // The first remaining row becomes current, so the next Delete or a Clear pass has a row to act
  // on.
  if (lstUserFormats->topLevelItemCount() > 0) lstUserFormats->setCurrentItem(lstUserFormats->topLevelItem(0));
  UpdateUserFormatButtons();
}

void TfrmExportOptions::actClearUserFormatsExecute() {
  // Each pass deletes one row, first making row 0 current when nothing is, so the loop ends when
  // the list is empty.
  while (lstUserFormats->topLevelItemCount() > 0) {
    if (!lstUserFormats->currentItem()) lstUserFormats->setCurrentItem(lstUserFormats->topLevelItem(0));
    actDelUserFormatExecute();
  }
  UpdateUserFormatButtons();
}

// ----------------------------------------------------------------------------------------------
// Captions, header and footer

TCaptionsDelegate::TCaptionsDelegate(TfrmExportOptions* frame, QObject* parent)
    : QStyledItemDelegate(parent), frame_(frame) {}

QWidget* TCaptionsDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  // The export type decides which columns hold the alignment and the width, so the editor is
  // chosen per column: 'A' gets a combo, 'W' a number edit, and the rest the default text editor.
  switch (frame_->CaptionCellEditor(index.column())) {
    case 'A': {
      auto* combo = new QComboBox(parent);
      combo->setObjectName("cbxColumnAlign");
      combo->addItems({"Left", "Center", "Right"});
      return combo;
    }
    case 'W': {
      // A column width as an option template holds it: digits only, clamped to the width key's
      // range as it is typed, as the number edits are.
      auto* edit = new QLineEdit(parent);
      edit->setObjectName("edColumnWidth");
      frame_->NumberKeys(edit);
      // The range is read once, when the editor is created, and every keystroke is checked against
      // it.
      const TKeyRange range = TfrmExportOptions::ColumnWidthRange();
      QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, range](const QString& text) {
        TfrmExportOptions::TypedNumber(edit, text, range.Lo, range.Hi);
      });
      return edit;
    }
    default: return QStyledItemDelegate::createEditor(parent, option, index);
  }
}

void TCaptionsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // A cell text other than the three names makes findText give -1, and the combo then has no
    // current item.
    combo->setCurrentIndex(combo->findText(index.data().toString()));
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TCaptionsDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // The combo's text is stored, and sgrCaptionsCellChanged maps it back through AlignNames.
    model->setData(index, combo->currentText());
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

void TfrmExportOptions::BuildCaptions() {
  auto* layout = new QVBoxLayout(tshCaptions);
  chAllowCaptions = NewCheck(tshCaptions, "chAllowCaptions", "Allow captions", true);
  layout->addWidget(chAllowCaptions);
  sgrCaptions = new QTableWidget(tshCaptions);
  sgrCaptions->setObjectName("sgrCaptions");
  // There is no row header, and rows are 19 pixels high. FillCaptionsGrid sets the columns for
  // each export type.
  sgrCaptions->verticalHeader()->setVisible(false);
  sgrCaptions->verticalHeader()->setDefaultSectionSize(19);
  QFont bold = sgrCaptions->horizontalHeader()->font();
  bold.setBold(true);
  sgrCaptions->horizontalHeader()->setFont(bold);
  sgrCaptions->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  sgrCaptions->setItemDelegate(new TCaptionsDelegate(this, sgrCaptions));
  layout->addWidget(sgrCaptions, 1);
  connect(chAllowCaptions, &QCheckBox::clicked, this, [this](bool on) { SetAllowCaptions(on); });
  // Each edited cell is written straight to its field; FillCaptionsGrid blocks this signal so that
  // filling the grid does not write back.
  connect(sgrCaptions, &QTableWidget::cellChanged, this, [this](int r, int c) { sgrCaptionsCellChanged(r, c); });
}

void TfrmExportOptions::BuildHeaderFooter() {
  auto* layout = new QVBoxLayout(tshHeaderFooter);
  layout->addWidget(new QLabel("Header text:", tshHeaderFooter));
  memHeader = new QPlainTextEdit(tshHeaderFooter);
  memHeader->setObjectName("memHeader");
  layout->addWidget(memHeader);
  layout->addWidget(new QLabel("Footer text:", tshHeaderFooter));
  memFooter = new QPlainTextEdit(tshHeaderFooter);
  memFooter->setObjectName("memFooter");
  layout->addWidget(memFooter);
  // Every keystroke stores the whole text of the header or footer.
  connect(memHeader, &QPlainTextEdit::textChanged, this, [this] { SetHeader(memHeader->toPlainText().toStdString()); });
  connect(memFooter, &QPlainTextEdit::textChanged, this, [this] { SetFooter(memFooter->toPlainText().toStdString()); });
}

TKeyRange TfrmExportOptions::ColumnWidthRange() {
  const TKeyRange* range = TemplateKeys::ColumnWidth.Range();
  // When the width key has no range, 0 to the largest int is used, so clamping never goes past an
  // int.
  return range ? *range : TKeyRange{&TemplateKeys::ColumnWidth, 0, static_cast<double>(std::numeric_limits<int>::max())};
}

int TfrmExportOptions::CaptionsAlignColumn(TAllowedExport type) { return ExportFormatOf(type).Align ? 2 : -1; }

// The width follows the align column when both exist. Align and width give columns 2 and 3, width
// alone gives 2, align alone gives 2 with -1 for width, and neither gives -1 for both.
int TfrmExportOptions::CaptionsWidthColumn(TAllowedExport type) {
  const TExportFormat& format = ExportFormatOf(type);
  return format.Width ? (format.Align ? 3 : 2) : -1;
}

char TfrmExportOptions::CaptionCellEditor(int column) const {
  // Since absent columns are -1 and real columns start at 0, the field name and caption columns
  // always get 0 here.
  if (column == CaptionsAlignColumn(exportType_)) return 'A';
  if (column == CaptionsWidthColumn(exportType_)) return 'W';
  return 0;
}

void TfrmExportOptions::FillCaptionsGrid() {
  // Signals are blocked while the grid is rebuilt, so that no cell write reaches the fields.
  QSignalBlocker block(sgrCaptions);
  const bool align = CaptionsAlignColumn(exportType_) > 0;
  const int widthColumn = CaptionsWidthColumn(exportType_);
  QStringList titles{"Field name", "Caption"};
  std::vector<int> widths;
  QString caption;
  // There are four layouts. The three- and two-column widths add up to 434 pixels and the
  // four-column ones to 432, so the grid keeps about the same width.
  if (widthColumn > 0 && !align) {
    titles << "Width";
    widths = {178, 178, 78};
    caption = "  &Captions && Width";
  } else if (align && widthColumn < 0) {
    titles << "Align";
    widths = {178, 178, 78};
    caption = "  &Caption && Align";
  } else if (align) {
    titles << "Align" << "Width";
    widths = {147, 147, 78, 60};
    caption = "    &Caption && Width && Align";
  } else {
    widths = {217, 217};
    caption = "&Caption";
  }
  // The sheet keeps its mnemonic (Alt+C) whatever the type makes its caption.
  Pages->setTabText(Pages->indexOf(tshCaptions), caption);
  // clear() also removes the header labels, so they are set again after it.
  sgrCaptions->clear();
  sgrCaptions->setColumnCount(static_cast<int>(widths.size()));
  sgrCaptions->setHorizontalHeaderLabels(titles);
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) sgrCaptions->setColumnWidth(c, widths[c]);
  // With no item attached, one empty row is shown.
  if (!attached_) {
    sgrCaptions->setRowCount(1);
    return;
  }
  const TExportFields& fields = attached_->Fields;
  sgrCaptions->setRowCount(fields.Count());
  for (int r = 0; r < fields.Count(); ++r) {
    const TExportField& f = fields[r];
    auto* name = new QTableWidgetItem(Q(f.FieldName));
    // The name column is read-only and coloured like a button; it is the key
    // sgrCaptionsCellChanged uses to find the field.
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    name->setBackground(sgrCaptions->palette().button());
    sgrCaptions->setItem(r, 0, name);
    sgrCaptions->setItem(r, 1, new QTableWidgetItem(Q(f.Caption)));
    // An Align other than center or right shows as "Left".
    if (align)
      sgrCaptions->setItem(r, 2, new QTableWidgetItem(f.Align == ecaCenter ? "Center"
                                                      : f.Align == ecaRight ? "Right"
                                                                            : "Left"));
    if (widthColumn > 0) sgrCaptions->setItem(r, widthColumn, new QTableWidgetItem(QString::number(f.Width)));
  }
}

void TfrmExportOptions::sgrCaptionsCellChanged(int row, int column) {
  // The field is found by the name in column 0 of the same row; a row without a name or without a
  // matching field is ignored.
  QTableWidgetItem* nameItem = sgrCaptions->item(row, 0);
  QTableWidgetItem* cell = sgrCaptions->item(row, column);
  if (!nameItem || !cell) return;
  TExportField* f = FieldByName(nameItem->text().toStdString());
  if (!f) return;
  const QString text = cell->text();
  if (column == 1) {
    f->Caption = text.toStdString();
    return;
  }
  switch (CaptionCellEditor(column)) {
    case 'A':
      // The text is compared with AlignNames and its position is cast to the enum; a text that
      // matches none of them leaves Align as it was.
      for (int a = 0; a < 3; ++a)
        if (text == AlignNames[a]) f->Align = static_cast<TVortaColAlign>(a);
      break;
    case 'W': {
      // A width that is no whole number leaves the field's width; one outside the key's range is
      // clamped to it, and the cell shows the width used.
      int w = 0;
      if (!TryStrToInt(text.toStdString(), w)) break;
      const TKeyRange range = ColumnWidthRange();
      // For example, with a key range of 1 to 500, typing 900 stores 500.
      f->Width = static_cast<int>(std::clamp<double>(w, range.Lo, range.Hi));
      if (f->Width != w) {
        // Blocking the grid keeps the corrected text from calling this handler again.
        QSignalBlocker block(sgrCaptions);
        cell->setText(QString::number(f->Width));
      }
      break;
    }
    default: break;  // shown, not stored
  }
}

// ----------------------------------------------------------------------------------------------
// Word / RTF, XML, SQL, ASCII

void TfrmExportOptions::DrawFontSample(QWidget* sample) { sample->update(); }

void TfrmExportOptions::BuildRTF() {
  // Each of the two rows holds a label, a paint box with a sample of the font and a "Select"
  // button.
  auto* layout = new QGridLayout(tshRTF);
  auto sample = [&](int row, const char* paint, const char* button, const QString& label,
                    void (TfrmExportOptions::*click)()) {
    layout->addWidget(new QLabel(label, tshRTF), row, 0);
    auto* pb = new TPreviewPaintBox(tshRTF);
    pb->setObjectName(paint);
    pb->setMinimumSize(160, 30);
    pb->installEventFilter(this);
    // The lambda keeps the address of the member pointer, so each paint uses the font the frame
    // holds at that moment; a null font draws nothing.
    TFont* const* font = row == 0 ? &rtfDefaultFont_ : &rtfHeaderFont_;
    pb->OnPaint = [font](TPreviewBox& box) {
      // This calls the global DrawFontSample; the member of the same name only schedules a
      // repaint.
      if (*font) ::DrawFontSample(**font, box, true);
    };
    layout->addWidget(pb, row, 1);
    auto* b = new QPushButton("Select ...", tshRTF);
    b->setObjectName(button);
    layout->addWidget(b, row, 2);
    connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    return pb;
  };
  pbRTFDefaultFont = sample(0, "pbRTFDefaultFont", "bRTFDefaultFont", "Default font", &TfrmExportOptions::bRTFDefaultFontClick);
  pbRTFHeaderFont = sample(1, "pbRTFHeaderFont", "bRTFHeaderFont", "Row header font", &TfrmExportOptions::bRTFHeaderFontClick);
  rgRTFPageOrientation = new TRadioGroup(" Page Orientation ", {"Portrait", "Landscape"}, tshRTF);
  rgRTFPageOrientation->setObjectName("rgRTFPageOrientation");
  rgRTFPageOrientation->SetItemIndex(0);
  layout->addWidget(rgRTFPageOrientation, 2, 0, 1, 3);
  layout->setRowStretch(3, 1);
  BindOptions<TRTFPageOptions>();
}

void TfrmExportOptions::bRTFDefaultFontClick() {
  // The repaint happens only when a font was picked, but OnChangeEx, when set, is called with
  // "RTFDefaultFont" even after a cancel.
  if (!attached_ || !rtfDefaultFont_) return;
  if (PickFont(*rtfDefaultFont_)) DrawFontSample(pbRTFDefaultFont);
  if (attached_->OnChangeEx) attached_->OnChangeEx(attached_, "RTFDefaultFont");
}

void TfrmExportOptions::bRTFHeaderFontClick() {
  if (!attached_ || !rtfHeaderFont_) return;
  // As for the default font: the repaint needs a pick, and the notice with "RTFHeaderFont" does
  // not.
  if (PickFont(*rtfHeaderFont_)) DrawFontSample(pbRTFHeaderFont);
  if (attached_->OnChangeEx) attached_->OnChangeEx(attached_, "RTFHeaderFont");
}

void TfrmExportOptions::BuildXML() {
  auto* form = new QFormLayout(tshXML);
  chXMLStandalone = NewCheck(tshXML, "chXMLStandalone", "Standalone", false);
  edXMLEncoding = NewEdit(tshXML, "edXMLEncoding");
  form->addRow(chXMLStandalone);
  form->addRow("Encoding", edXMLEncoding);
  BindOptions<TXMLDeclaration>();
}

void TfrmExportOptions::BuildSQL() {
  auto* layout = new QVBoxLayout(tshSQL);
  auto* table = new QGroupBox("Table options", tshSQL);
  auto* commit = new QGroupBox("  Commit options  ", tshSQL);
  auto* other = new QGroupBox("  Other options", tshSQL);
  for (QGroupBox* g : {table, commit, other}) layout->addWidget(g);
  layout->addStretch();
  auto* tf = new QFormLayout(table);
  edSQLTableName = NewEdit(table, "edSQLTableName");
  chSQLCreateTable = NewCheck(table, "chSQLCreateTable", "Add \"Create Table\" statement", false);
  tf->addRow("Table name", edSQLTableName);
  tf->addRow(chSQLCreateTable);
  auto* cf = new QFormLayout(commit);
  edSQLCommitRecCount = NewEdit(commit, "edSQLCommitRecCount", "0");
  NumberKeys(edSQLCommitRecCount);
  chSQLCommitAfterScript = NewCheck(commit, "chSQLCommitAfterScript", "Commit after script", false);
  edSQLCommitStatement = NewEdit(commit, "edSQLCommitStatement");
  cf->addRow("Commit after", edSQLCommitRecCount);
  cf->addRow(chSQLCommitAfterScript);
  cf->addRow("Commit statement", edSQLCommitStatement);
  auto* of = new QFormLayout(other);
  edSQLNullString = NewEdit(other, "edSQLNullString");
  edSQLStatementTerm = NewEdit(other, "edSQLStatementTerm", ";");
  of->addRow("Export null values as", edSQLNullString);
  of->addRow("Statement term", edSQLStatementTerm);
  BindOptions<TSQLOptions>();
  // Besides its bound option, this edit calls the same SetNullString as the Formats page's null
  // string edit, so the two share one value and the last change wins.
  connect(edSQLNullString, &QLineEdit::textChanged, this, [this](const QString& t) { SetNullString(t.toStdString()); });
}

void TfrmExportOptions::BuildASCII() {
  auto* layout = new QVBoxLayout(tshASCII);
  auto* txt = new QGroupBox(" TXT Options ", tshASCII);
  auto* csv = new QGroupBox(" CSV Options ", tshASCII);
  layout->addWidget(txt);
  layout->addWidget(csv);
  layout->addStretch();
  auto* tf = new QFormLayout(txt);
  chTXTAutoCalcColWidth = NewCheck(txt, "chTXTAutoCalcColWidth", "Calculate column width", true);
  edTXTSpacing = NewEdit(txt, "edTXTSpacing", "1");
  tf->addRow(chTXTAutoCalcColWidth);
  tf->addRow("Spacing", edTXTSpacing);
  auto* cf = new QFormLayout(csv);
  chCSVQuoteStrings = NewCheck(csv, "chCSVQuoteStrings", "Quote strings", true);
  edCSVComma = NewEdit(csv, "edCSVComma", ",");
  edCSVQuote = NewEdit(csv, "edCSVQuote", "\"");
  cf->addRow(chCSVQuoteStrings);
  cf->addRow("Comma", edCSVComma);
  cf->addRow("Quote", edCSVQuote);
  BindOptions<TTXTOptions>();
  BindOptions<TCSVOptions>();
}

// ----------------------------------------------------------------------------------------------
// HTML

void TfrmExportOptions::PaintColorSamples(const std::vector<QWidget*>& samples, TColor color) {
  for (QWidget* w : samples) {
    // Labels get the colour as their text colour and any other widget as its background;
    // QColor::name() stores it in "#rrggbb" form in the property.
    const bool background = !qobject_cast<QLabel*>(w);
    const QColor c = ToQColor(color, background);
    QPalette p = w->palette();
    p.setColor(background ? QPalette::Window : QPalette::WindowText, c);
    w->setPalette(p);
    w->setProperty(background ? "sampleBackground" : "sampleText", c.name());
  }
}

void TfrmExportOptions::BuildHTML() {
  auto* layout = new QVBoxLayout(tshHTML);
  auto* pcHTML = new QTabWidget(tshHTML);
  pcHTML->setObjectName("pcHTML");
  layout->addWidget(pcHTML);
  QWidget* preview = AddPage(pcHTML, "tshHTMLPreview", "   &Preview");
  QWidget* basic = AddPage(pcHTML, "tshHTMLBasic", "   &Basic");
  QWidget* multi = AddPage(pcHTML, "tshHTMLMultiFile", "  Multi-File ");
  QWidget* advanced = AddPage(pcHTML, "tshHTMLAdvanced", "   &Advanced");

  // The sample page: every part shows a colour and opens its colour dialog (the part's "htmlColor").
  auto* pl = new QHBoxLayout(preview);
  auto* page = new QFrame(preview);
  page->setObjectName("paHTMLBackground");
  page->setAutoFillBackground(true);
  page->setProperty("htmlColor", "HTMLBackgroundColor");
  pl->addWidget(page, 1);
  auto* pg = new QGridLayout(page);
  auto label = [&](QWidget* parent, const char* name, const QString& text, const char* color) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setProperty("htmlColor", color);
    return l;
  };
  pg->addWidget(label(page, "laHTMLFont", "Default text", "HTMLFontColor"), 0, 0, 1, 3);
  pg->addWidget(label(page, "laHTMLALink", "Active link", "HTMLALinkColor"), 1, 0, 1, 3);
  pg->addWidget(label(page, "laHTMLLink", "Non-visited link", "HTMLLinkColor"), 2, 0, 1, 3);
  pg->addWidget(label(page, "laHTMLVLink", "Visited link", "HTMLVLinkColor"), 3, 0, 1, 3);
  const char* heads[] = {"Num", "Name", "Age"};
  // Twelve strings for four rows of three columns, read at r * 3 + c.
  const char* data[] = {" 1", " John", " 34", " 2", " Marcella", " 27", " 3", " Alex", " 25", " 4", " Julia", " 48"};
  auto cell = [&](const QString& panelName, const char* panelColor, const QString& labelName, const QString& text,
                  const char* labelColor, int row, int col) {
    auto* p = new QFrame(page);
    p->setObjectName(panelName);
    p->setAutoFillBackground(true);
    p->setProperty("htmlColor", panelColor);
    auto* l = new QLabel(text, p);
    l->setObjectName(labelName);
    l->setProperty("htmlColor", labelColor);
    (new QHBoxLayout(p))->addWidget(l);
    pg->addWidget(p, row, col);
  };
  // The header row goes in grid row 4, under the four link labels in rows 0 to 3.
  for (int c = 0; c < 3; ++c)
    cell("paHTMLColumnHead_" + QString::number(c + 1), "HTMLHeadersRowBgColor", "laHTMLHead_" + QString::number(c + 1),
         heads[c], "HTMLHeadersRowFontColor", 4, c);
  int odd = 0, even = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) {
      // r 0 and 2 are the first and third data rows and get the odd-row colour. Each counter
      // numbers its own six panels: r 1, c 0 gives "paHTMLEvenRowCol_1", and the labels run from 1
      // to 12.
      const bool isOdd = r % 2 == 0;  // rows 1 and 3
      const QString panel = isOdd ? "paHTMLOddRowCol_" + QString::number(++odd)
                                  : "paHTMLEvenRowCol_" + QString::number(++even);
      cell(panel, isOdd ? "HTMLOddRowBgColor" : "HTMLTableBgColor", "laHTMLData_" + QString::number(r * 3 + c + 1),
           data[r * 3 + c], "HTMLTableFontColor", 5 + r, c);
    }
  auto* side = new QVBoxLayout;
  pl->addLayout(side);
  side->addWidget(new QLabel("Template", preview));
  cbxHTMLTemplate = new QComboBox(preview);
  cbxHTMLTemplate->setObjectName("cbxHTMLTemplate");
  // cbxHTMLTemplateChange casts the combo position to THTMLTemplate, so these names must follow
  // that enum's order.
  for (const char* name : HTMLTemplateNames) cbxHTMLTemplate->addItem(name);
  side->addWidget(cbxHTMLTemplate);
  auto* bHTMLSaveTemplate = new QPushButton("S&ave as template ...", preview);
  bHTMLSaveTemplate->setObjectName("bHTMLSaveTemplate");
  auto* bHTMLLoadTemplate = new QPushButton("&Load template ...", preview);
  bHTMLLoadTemplate->setObjectName("bHTMLLoadTemplate");
  side->addWidget(bHTMLSaveTemplate);
  side->addWidget(bHTMLLoadTemplate);
  side->addStretch();
  connect(bHTMLSaveTemplate, &QPushButton::clicked, this, [this] { bHTMLSaveTemplateClick(); });
  connect(bHTMLLoadTemplate, &QPushButton::clicked, this, [this] { bHTMLLoadTemplateClick(); });
  connect(cbxHTMLTemplate, &QComboBox::currentIndexChanged, this, [this] { cbxHTMLTemplateChange(); });

  auto* bf = new QFormLayout(basic);
  edHTMLTitle = NewEdit(basic, "edHTMLTitle");
  bf->addRow("Title", edHTMLTitle);
  auto* css = new QGroupBox("Using CSS", basic);
  css->setObjectName("gbHTMLUsingCSS");
  bf->addRow(css);
  auto* cssl = new QGridLayout(css);
  auto* rbInternal = new QRadioButton("Internal", css);
  rbInternal->setObjectName("rbInternal");
  // Internal is the default, and the external CSS file controls start disabled.
  rbInternal->setChecked(true);
  auto* rbExternal = new QRadioButton("External", css);
  rbExternal->setObjectName("rbExternal");
  laHTMLCSSFileName = new QLabel("CSS file name", css);
  laHTMLCSSFileName->setObjectName("laHTMLCSSFileName");
  edHTMLCSSFileName = NewEdit(css, "edHTMLCSSFileName");
  btnHTMLCSSFileName = new QPushButton("...", css);
  btnHTMLCSSFileName->setObjectName("btnHTMLCSSFileName");
  chHTMLOverwriteCSSFile = NewCheck(css, "chHTMLOverwriteCSSFile", "Overwrite CSS File", false);
  cssl->addWidget(rbInternal, 0, 0);
  cssl->addWidget(rbExternal, 0, 1);
  cssl->addWidget(laHTMLCSSFileName, 1, 0);
  cssl->addWidget(edHTMLCSSFileName, 1, 1);
  cssl->addWidget(btnHTMLCSSFileName, 1, 2);
  cssl->addWidget(chHTMLOverwriteCSSFile, 2, 0, 1, 3);
  for (QWidget* w : std::initializer_list<QWidget*>{laHTMLCSSFileName, edHTMLCSSFileName, btnHTMLCSSFileName,
                                                    chHTMLOverwriteCSSFile})
    w->setEnabled(false);
  BindOptions<THTMLPageOptions>();
  connect(btnHTMLCSSFileName, &QPushButton::clicked, this, [this] {
    QFileDialog dialog(this, "Open");
    dialog.setObjectName("odHTMLCSS");
    dialog.setNameFilters({"Style sheets files (*.css)", "All Files (*)"});
    dialog.setDefaultSuffix("css");
    QString name;
    // A cancelled dialog keeps the CSS file name as it was.
    if (ExecuteFileDialog(dialog, name)) SetHTMLCSSFileName(name.toStdString());
  });

  auto* mg = new QGroupBox("  Multi-file export  ", multi);
  (new QVBoxLayout(multi))->addWidget(mg);
  auto* ml = new QGridLayout(mg);
  chHTMLUseMultiFileExport = NewCheck(mg, "chHTMLUseMultiFileExport", "Use multi-file export", false);
  auto* laMaximum = new QLabel("Maximum", mg);
  edHTMLFileRecCount = NewEdit(mg, "edHTMLFileRecCount", "0");
  NumberKeys(edHTMLFileRecCount);
  auto* laRecords = new QLabel("record(s) in single file", mg);
  chHTMLGenerateIndex = NewCheck(mg, "chHTMLGenerateIndex", "Generate index", false);
  auto* laTemplate = new QLabel("Index Link Template", mg);
  edHTMLIndexLinkTemplate = NewEdit(mg, "edHTMLIndexLinkTemplate");
  auto* nav = new QGroupBox("Navigation", mg);
  chHTMLNavigationOnTop = NewCheck(nav, "chHTMLNavigationOnTop", "On Top", false);
  chHTMLNavigationOnBottom = NewCheck(nav, "chHTMLNavigationOnBottom", "On Bottom", false);
  ml->addWidget(chHTMLUseMultiFileExport, 0, 0, 1, 3);
  ml->addWidget(laMaximum, 1, 0);
  ml->addWidget(edHTMLFileRecCount, 1, 1);
  ml->addWidget(laRecords, 1, 2);
  ml->addWidget(chHTMLGenerateIndex, 2, 0, 1, 3);
  ml->addWidget(laTemplate, 3, 0);
  ml->addWidget(edHTMLIndexLinkTemplate, 3, 1, 1, 2);
  ml->addWidget(nav, 4, 0, 1, 3);
  auto* nl = new QGridLayout(nav);
  nl->addWidget(chHTMLNavigationOnTop, 0, 0);
  nl->addWidget(chHTMLNavigationOnBottom, 0, 1);
  struct TTitle {
    QLineEdit** edit;
    const char* name;
    const char* label;
  };
  // The index title is kept apart from the other four because it also needs "Generate index" to be
  // enabled.
  const TTitle titles[] = {
      {&edHTMLIndexLinkTitle, "edHTMLIndexLinkTitle", "Index"},
      {&edHTMLFirstLinkTitle, "edHTMLFirstLinkTitle", "First"},
      {&edHTMLPriorLinkTitle, "edHTMLPriorLinkTitle", "Prior"},
      {&edHTMLNextLinkTitle, "edHTMLNextLinkTitle", "Next"},
      {&edHTMLLastLinkTitle, "edHTMLLastLinkTitle", "Last"},
  };
  int row = 1;
  for (const TTitle& t : titles) {
    auto* l = new QLabel(t.label, nav);
    QLineEdit* e = NewEdit(nav, t.name);
    *t.edit = e;
    nl->addWidget(l, row, 0);
    nl->addWidget(e, row, 1);
    ++row;
    if (t.edit == &edHTMLIndexLinkTitle) htmlIndexTitleControls_ = {l, e};
    else {
      htmlNavControls_.push_back(l);
      htmlNavControls_.push_back(e);
    }
  }
  // These controls depend only on the multi-file check, while the index and navigation ones also
  // depend on other checks.
  htmlMultiControls_ = {laMaximum,           edHTMLFileRecCount,    laRecords,
                        chHTMLGenerateIndex, chHTMLNavigationOnTop, chHTMLNavigationOnBottom};
  htmlIndexTemplateControls_ = {laTemplate, edHTMLIndexLinkTemplate};
  // The controls are enabled at once, after the setting is stored.
  connect(chHTMLUseMultiFileExport, &QCheckBox::clicked, this, [this](bool on) {
    SetHTMLUseMultiFileExport(on);
    UpdateHTMLMultiFileControls();
  });
  BindOptions<THTMLPageSetOptions>();

  auto* al = new QVBoxLayout(advanced);
  auto* body = new QGroupBox("  Body options  ", advanced);
  auto* tableBox = new QGroupBox("  Table options  ", advanced);
  al->addWidget(body);
  al->addWidget(tableBox);
  auto* bl = new QGridLayout(body);
  cbxHTMLFontName = new QComboBox(body);
  cbxHTMLFontName->setObjectName("cbxHTMLFontName");
  cbxHTMLFontName->setEditable(true);
  edHTMLBackgroundFileName = NewEdit(body, "edHTMLBackgroundFileName");
  auto* btnHTMLBackgroundFileName = new QPushButton("...", body);
  btnHTMLBackgroundFileName->setObjectName("btnHTMLBackgroundFileName");
  edHTMLAdvancedAttributes = NewEdit(body, "edHTMLAdvancedAttributes");
  bl->addWidget(new QLabel("Font name", body), 0, 0);
  bl->addWidget(cbxHTMLFontName, 0, 1, 1, 2);
  bl->addWidget(new QLabel("Background", body), 1, 0);
  bl->addWidget(edHTMLBackgroundFileName, 1, 1);
  bl->addWidget(btnHTMLBackgroundFileName, 1, 2);
  bl->addWidget(new QLabel("Advanced attributes", body), 2, 0);
  bl->addWidget(edHTMLAdvancedAttributes, 2, 1, 1, 2);
  auto* tl = new QGridLayout(tableBox);
  // One clamped number edit per table spacing option, placed in rows 0 to 2, with background and
  // attributes in rows 3 and 4.
  const std::vector<QLineEdit*> spacing = OptionEdits<THTMLTableSpacing>(tableBox, true);
  edHTMLTableBackgroundFileName = NewEdit(tableBox, "edHTMLTableBackgroundFileName");
  auto* btnTableBackgroundFileName = new QPushButton("...", tableBox);
  btnTableBackgroundFileName->setObjectName("btnTableBackgroundFileName");
  edHTMLTableAdvancedAttributes = NewEdit(tableBox, "edHTMLTableAdvancedAttributes");
  const char* const spacingLabels[] = {"Cell padding", "Cell spacing", "Border"};  // in the order of the options
  for (int i = 0; i < static_cast<int>(spacing.size()); ++i) {
    tl->addWidget(new QLabel(spacingLabels[i], tableBox), i, 0);
    tl->addWidget(spacing[i], i, 1);
  }
  tl->addWidget(new QLabel("Background", tableBox), 3, 0);
  tl->addWidget(edHTMLTableBackgroundFileName, 3, 1);
  tl->addWidget(btnTableBackgroundFileName, 3, 2);
  tl->addWidget(new QLabel("Advanced attributes", tableBox), 4, 0);
  tl->addWidget(edHTMLTableAdvancedAttributes, 4, 1, 1, 2);
  BindOptions<THTMLBodyOptions>();
  BindOptions<THTMLTableLook>();
  // Both background browse buttons use these filters, and each slot holds its own copy of them.
  const QStringList graphics{"All graphics (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf)", "JPEG Image File (*.jpg *.jpeg)",
                             "Bitmaps (*.bmp)", "Icons (*.ico)", "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)",
                             "All files (*)"};
  connect(btnHTMLBackgroundFileName, &QPushButton::clicked, this, [this, graphics] {
    QFileDialog dialog(this, "Open");
    dialog.setObjectName("opdHTMLBackgroundFileName");
    dialog.setNameFilters(graphics);
    QString name;
    if (ExecuteFileDialog(dialog, name)) SetHTMLBackgroundFileName(name.toStdString());
  });
  connect(btnTableBackgroundFileName, &QPushButton::clicked, this, [this, graphics] {
    QFileDialog dialog(this, "Open");
    dialog.setObjectName("opdHTMLBackgroundFileName");
    dialog.setNameFilters(graphics);
    // When a table background is already set, the dialog opens in its folder.
    if (!HTMLTableBackgroundFileName().empty())
      dialog.setDirectory(QFileInfo(Q(HTMLTableBackgroundFileName())).absolutePath());
    QString name;
    if (ExecuteFileDialog(dialog, name)) SetHTMLTableBackgroundFileName(name.toStdString());
  });
}

void TfrmExportOptions::UpdateHTMLMultiFileControls() {
  // With multi-file off, every control is disabled. With it on, navigation off and the index on,
  // only the index template is enabled; the index title needs all three.
  const bool multi = htmlUseMultiFileExport_;
  const bool nav = HTMLNavigationOnTop() || HTMLNavigationOnBottom();
  for (QWidget* w : htmlMultiControls_) w->setEnabled(multi);
  for (QWidget* w : htmlIndexTemplateControls_) w->setEnabled(multi && HTMLGenerateIndex());
  for (QWidget* w : htmlIndexTitleControls_) w->setEnabled(multi && nav && HTMLGenerateIndex());
  for (QWidget* w : htmlNavControls_) w->setEnabled(multi && nav);
}

void TfrmExportOptions::ShowHTMLColors() {
  if (!attached_) return;
  // Shows every colour option of the body and table look groups and skips the rest. decay_t gives
  // the options type, whose static Options() lists the descriptors.
  auto show = [this](const auto& values) {
    for (const auto& d : std::decay_t<decltype(values)>::Options())
      if (d.Kind == TOptionKind::Color) SetOption(d, d.Value(values));
  };
  show(attached_->Options<THTMLBodyOptions>());
  show(attached_->Options<THTMLTableLook>());
}

void TfrmExportOptions::ResetHTMLTemplateToCustom() { SetHTMLTemplate(htCustom); }

void TfrmExportOptions::cbxHTMLTemplateChange() {
  const int i = cbxHTMLTemplate->currentIndex();
  // A cleared combo (-1) changes nothing. Any other position becomes the template, and the samples
  // are then repainted from the item's colours.
  if (i < 0) return;
  SetHTMLTemplate(static_cast<THTMLTemplate>(i));
  ShowHTMLColors();
}

void TfrmExportOptions::EditHTMLColor(const std::string& prop) {
  // prop names a bound option; an unknown name or a non-colour option is ignored. The colour is
  // held as an int in the option value.
  const TBoundOption* bound = BoundOption(prop);
  if (!bound || bound->Access.Kind != TOptionKind::Color) return;
  TColor c = std::get<int>(bound->Access.Get());
  // A cancel leaves the colour alone; a picked colour is stored and the template choice goes back
  // to custom.
  if (!PickColor(c)) return;
  bound->Access.Set(static_cast<int>(c));
  ResetHTMLTemplateToCustom();
}

// ----------------------------------------------------------------------------------------------
// Excel (the lists the other pages keep in step; the format editor is its own page)

void TfrmExportOptions::BuildXLS() {
  auto* layout = new QVBoxLayout(tshXLS);
  auto* pcXLS = new QTabWidget(tshXLS);
  pcXLS->setObjectName("pcXLS");
  layout->addWidget(pcXLS);
  QWidget* dataFormat = AddPage(pcXLS, "tshXLSDataFormat", "   &Data Format");
  QWidget* advanced = AddPage(pcXLS, "tshXLSAdvanced", "   &Advanced");
  auto* dl = new QHBoxLayout(dataFormat);
  pcXLSFormats = new QTabWidget(dataFormat);
  pcXLSFormats->setObjectName("pcXLSFormats");
  dl->addWidget(pcXLSFormats);
  tshXLSFields = AddPage(pcXLSFormats, "tshXLSFields", " Fields");
  tshXLSOptions = AddPage(pcXLSFormats, "tshXLSOptions", " Options");
  tshXLSStyles = AddPage(pcXLSFormats, "tshXLSStyles", " Styles");
  lstXLSFields = new QListWidget(tshXLSFields);
  lstXLSFields->setObjectName("lstXLSFields");
  // Extended selection lets several fields be chosen at once.
  lstXLSFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
  (new QVBoxLayout(tshXLSFields))->addWidget(lstXLSFields);
  lstXLSOptions = new QListWidget(tshXLSOptions);
  lstXLSOptions->setObjectName("lstXLSOptions");
  // Four fixed entries, each with the option picture.
  for (const char* caption : {"Heder Format", "Caption Format", "Aggregate Format", "Footer Format"}) {
    auto* item = new QListWidgetItem(caption, lstXLSOptions);
    item->setData(ImageRole, imgXLSOption);
  }
  (new QVBoxLayout(tshXLSOptions))->addWidget(lstXLSOptions);
  auto* sl = new QVBoxLayout(tshXLSStyles);
  lstXLSStyles = new QListWidget(tshXLSStyles);
  lstXLSStyles->setObjectName("lstXLSStyles");
  rgXLSStripType = new TRadioGroup("Strip type", {"None", "Col", "Row"}, tshXLSStyles);
  rgXLSStripType->setObjectName("rgXLSStripType");
  rgXLSStripType->SetItemIndex(0);
  // The six style buttons in three rows of two, so that the page needs no more width than the others.
  auto* tbrXLSStyles = new QGridLayout;
  tbrXLSStyles->setSpacing(2);
  sl->addLayout(tbrXLSStyles);
  int tools = 0;
  auto tool = [&](const char* name, const QString& hint, const std::function<void()>& click) {
    auto* b = new QToolButton(tshXLSStyles);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(hint);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With two buttons to a row, buttons 0 to 5 go to (0,0), (0,1), (1,0), (1,1), (2,0) and (2,1).
    tbrXLSStyles->addWidget(b, tools / 2, tools % 2);
    ++tools;
    connect(b, &QToolButton::clicked, this, click);
    return b;
  };
  tool("tbtAddXLSStyle", "Add style", [this] {
    AddXLSStyle(-1);
    lstXLSStyles->setFocus();
    UpdateStyleButtons();
  });
  tbtDelXLSStyle = tool("tbtDelXLSStyle", "Del Style", [this] {
    QListWidgetItem* item = lstXLSStyles->currentItem();
    // A style is deleted only when the current row is also selected.
    if (item && item->isSelected()) DeleteXLSStyle(lstXLSStyles->row(item));
    lstXLSStyles->setFocus();
    UpdateStyleButtons();
  });
  // -1 moves the current style up and 1 moves it down.
  tbtUpXLSStyle = tool("tbtUpXLSStyle", "Move Style Up", [this] { MoveXLSStyle(-1); });
  tbtDownXLSStyle = tool("tbtDownXLSStyle", "Move Style Down", [this] { MoveXLSStyle(1); });
  tool("tbtLoadXLSStyle", "Load Styles From File", [this] {
    QFileDialog dialog(this, "Open");
    dialog.setObjectName("odXLSStyle");
    dialog.setNameFilters({"Excel style file (*.xst)", "All files (*)"});
    dialog.setDefaultSuffix("xst");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QString name;
    if (ExecuteFileDialog(dialog, name)) HandleEvent(this, [&] { LoadXLSStylesFromFile(name.toStdString()); });
  });
  tbtSaveXLSStyle = tool("tbtSaveXLSStyle", "Save Styles To File", [this] {
    QFileDialog dialog(this, "Save As");
    dialog.setObjectName("sdXLSStyle");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({"Excel style file (*.xst)", "All files (*)"});
    dialog.setDefaultSuffix("xst");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QString name;
    if (ExecuteFileDialog(dialog, name)) HandleEvent(this, [&] { SaveXLSStylesToFile(name.toStdString()); });
  });
  sl->addWidget(lstXLSStyles);
  sl->addWidget(rgXLSStripType);
  for (QListWidget* list : {lstXLSFields, lstXLSOptions, lstXLSStyles})
    connect(list, &QListWidget::itemSelectionChanged, this,
            [this, list] { lstXLSFieldsChange(list, list->currentItem()); });
  connect(pcXLSFormats, &QTabWidget::currentChanged, this, [this] { pcXLSFormatsChange(); });
  BuildXLSFormatPages(dataFormat);

  auto* af = new QFormLayout(advanced);
  edXLSPageHeader = NewEdit(advanced, "edXLSPageHeader");
  edXLSPageFooter = NewEdit(advanced, "edXLSPageFooter");
  edXLSSheetTitle = NewEdit(advanced, "edXLSSheetTitle");
  af->addRow("Page header", edXLSPageHeader);
  af->addRow("Page footer", edXLSPageFooter);
  af->addRow("Sheet title", edXLSSheetTitle);
  BindOptions<TXLSSheetOptions>();
}

// ----------------------------------------------------------------------------------------------
// PDF

void TfrmExportOptions::BuildPDF() {
  auto* layout = new QGridLayout(tshPDF);
  lstPDFFonts = new QListWidget(tshPDF);
  lstPDFFonts->setObjectName("lstPDFFonts");
  // The font list spans rows 0 to 4 on the left, the font editors sit on the right, and the option
  // tabs take row 5 below them.
  layout->addWidget(lstPDFFonts, 0, 0, 5, 1);
  cbPDFFontName = new QComboBox(tshPDF);
  cbPDFFontName->setObjectName("cbPDFFontName");
  // cbPDFFontNameChange stores the combo position as TPDFFontName, so these names follow that
  // enum's order.
  cbPDFFontName->addItems({"Helvetica", "Helvetica Bold", "Helvetica Oblique", "Helvetica Bold Oblique", "Courier",
                           "Courier Bold", "Courier Oblique,", "Courier Bold Oblique", "Times Roman", "Times Bold",
                           "Times Italic,", "Times Bold Italic", "Symbol", "Zapf Dingbats"});
  cbPDFFontEncoding = new QComboBox(tshPDF);
  cbPDFFontEncoding->setObjectName("cbPDFFontEncoding");
  // The position is stored as TPDFFontEncoding, so this order is that enum's order.
  cbPDFFontEncoding->addItems({"StandardEncoding", "WinAnsiEncoding", "MacRomanEncoding", "PDFDocEncoding"});
  edPDFFontSize = NewEdit(tshPDF, "edPDFFontSize", "0");
  edPDFFontSize->setAlignment(Qt::AlignRight);
  auto* sbPDFFontColor = new QPushButton("Font Color", tshPDF);
  sbPDFFontColor->setObjectName("sbPDFFontColor");
  paPDFSample = new QLabel("Sample", tshPDF);
  paPDFSample->setObjectName("paPDFSample");
  paPDFSample->setAlignment(Qt::AlignCenter);
  paPDFSample->setAutoFillBackground(true);
  QPalette white = paPDFSample->palette();
  white.setColor(QPalette::Window, Qt::white);
  paPDFSample->setPalette(white);
  layout->addWidget(new QLabel("Font Name", tshPDF), 0, 1);
  layout->addWidget(cbPDFFontName, 0, 2);
  layout->addWidget(new QLabel("Font Encoding", tshPDF), 1, 1);
  layout->addWidget(cbPDFFontEncoding, 1, 2);
  layout->addWidget(new QLabel("Font Size", tshPDF), 2, 1);
  layout->addWidget(edPDFFontSize, 2, 2);
  layout->addWidget(sbPDFFontColor, 3, 1, 1, 2);
  layout->addWidget(paPDFSample, 4, 1, 1, 2);
  connect(lstPDFFonts, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* item) { lstPDFFontsSelect(item); });
  connect(cbPDFFontName, &QComboBox::currentIndexChanged, this, [this] { cbPDFFontNameChange(); });
  connect(cbPDFFontEncoding, &QComboBox::currentIndexChanged, this, [this] { cbPDFFontEncodingChange(); });
  // textChanged stores the size on every keystroke.
  connect(edPDFFontSize, &QLineEdit::textChanged, this, [this] { edPDFFontSizeChange(); });
  connect(sbPDFFontColor, &QPushButton::clicked, this, [this] { sbPDFFontColorClick(); });

  auto* pcPDFOptions = new QTabWidget(tshPDF);
  pcPDFOptions->setObjectName("pcPDFOptions");
  layout->addWidget(pcPDFOptions, 5, 0, 1, 3);
  QWidget* gridPage = AddPage(pcPDFOptions, "tshPDFGridOptions", "  Grid Options ");
  QWidget* pagePage = AddPage(pcPDFOptions, "tshPDFPageOptions", "  Page Options ");
  auto* gf = new QFormLayout(gridPage);
  const std::vector<QLineEdit*> grid = OptionEdits<TPDFTableSpacing>(gridPage, false);
  const char* const gridLabels[] = {"Col spacing", "Row spacing", "Grid line width"};  // in the order of the options
  for (std::size_t i = 0; i < grid.size(); ++i) gf->addRow(gridLabels[i], grid[i]);

  auto* pl = new QGridLayout(pagePage);
  cbPDFPageFormat = new QComboBox(pagePage);
  cbPDFPageFormat->setObjectName("cbPDFPageFormat");
  cbPDFPageFormat->addItems({"Letter", "Legal", "A3", "A4", "A5", "B5 (JIS)", "US Std Fanfold", "Fanfold", "User"});
  // The initial positions come from the enum constants, so each combo's items must follow their
  // enum.
  cbPDFPageFormat->setCurrentIndex(pfUser);
  cbPDFPageUnits = new QComboBox(pagePage);
  cbPDFPageUnits->setObjectName("cbPDFPageUnits");
  cbPDFPageUnits->addItems({"Inch", "Millimeter", "Dot"});
  cbPDFPageUnits->setCurrentIndex(unInch);
  cbPDFPageOrientation = new QComboBox(pagePage);
  cbPDFPageOrientation->setObjectName("cbPDFPageOrientation");
  cbPDFPageOrientation->addItems({"Portrait", "Landscape"});
  cbPDFPageOrientation->setCurrentIndex(poPortrait);
  edPDFPageWidth = NewEdit(pagePage, "edPDFPageWidth");
  edPDFPageHeight = NewEdit(pagePage, "edPDFPageHeight");
  edPDFPageMarginLeft = NewEdit(pagePage, "edPDFPageMarginLeft");
  edPDFPageMarginRight = NewEdit(pagePage, "edPDFPageMarginRight");
  edPDFPageMarginTop = NewEdit(pagePage, "edPDFPageMarginTop");
  edPDFPageMarginBottom = NewEdit(pagePage, "edPDFPageMarginBottom");
  const std::pair<const char*, QWidget*> rows[] = {
      {"Page size", cbPDFPageFormat},        {"Width", edPDFPageWidth},
      {"Height", edPDFPageHeight},           {"Units", cbPDFPageUnits},
      {"Orientation", cbPDFPageOrientation}, {"Left margin", edPDFPageMarginLeft},
      {"Right margin", edPDFPageMarginRight}, {"Top margin", edPDFPageMarginTop},
      {"Bottom margin", edPDFPageMarginBottom}};
  int r = 0;
  for (const auto& [label, w] : rows) {
    pl->addWidget(new QLabel(label, pagePage), r, 0);
    pl->addWidget(w, r, 1);
    ++r;
  }
  for (QLineEdit* e : {edPDFPageWidth, edPDFPageHeight, edPDFPageMarginLeft, edPDFPageMarginRight,
                       edPDFPageMarginTop, edPDFPageMarginBottom})
    e->installEventFilter(this);
  // The combos and sizes are given their first values before the connects below, so the PDF
  // setters are not called while the page is built.
  ShowPDFSizes();
  connect(cbPDFPageFormat, &QComboBox::currentIndexChanged, this,
          [this](int i) { SetPDFPageFormat(static_cast<TVortaPageFormat>(i)); });
  connect(cbPDFPageUnits, &QComboBox::currentIndexChanged, this,
          [this](int i) { SetPDFPageUnits(static_cast<TVortaUnits>(i)); });
  connect(cbPDFPageOrientation, &QComboBox::currentIndexChanged, this,
          [this](int i) { SetPDFPageOrientation(static_cast<TVortaPageOrientation>(i)); });
}

namespace {
// The text as a number in the locale's form, or def.
double DoubleOf(const QString& text, double def) {
  // TryStrToFloat reads the text; on failure v is ignored and def comes back instead.
  double v = 0;
  return TryStrToFloat(text.toStdString(), v) ? v : def;
}
}  // namespace

template <class O>
void TfrmExportOptions::BindOptions(bool clamp) {
  // Each descriptor becomes a bound option that reads from OptionsOf<O>() and writes through
  // SetOption. The lambdas keep a reference to d, which relies on O::Options() returning storage
  // that outlives the binding.
  for (const TOptionDescriptor<O>& d : O::Options())
    BindOption({d.Property, d.Kind, d.Count(), d.Lo, d.Hi, [this, &d] { return d.Value(OptionsOf<O>()); },
                [this, &d](const TOptionValue& v) { SetOption(d, v); }},
               clamp);
}

template <class O>
std::vector<QLineEdit*> TfrmExportOptions::OptionEdits(QWidget* parent, bool clamp) {
  // Creates one edit per option of O, named "ed" plus the option's property, starting at "0" or at
  // a float zero. The edits are made before BindOptions<O> runs.
  std::vector<QLineEdit*> edits;
  for (const TOptionDescriptor<O>& d : O::Options()) {
    QLineEdit* edit =
        NewEdit(parent, (std::string("ed") + d.Property).c_str(), Q(d.IsFloat() ? FormatFloat("0.0", 0.0) : "0"));
    if (clamp) NumberKeys(edit);
    edits.push_back(edit);
  }
  BindOptions<O>(clamp);
  return edits;
}

// A text that is not a number passes the current value through unchanged: "abc" in the width edit
// stores the width it already had.
void TfrmExportOptions::PDFSizeExit(QLineEdit* edit, double (TfrmExportOptions::*get)() const,
                                    void (TfrmExportOptions::*set)(double)) {
  (this->*set)(DoubleOf(edit->text(), (this->*get)()));
}

void TfrmExportOptions::edPDFPageWidthExit() {
  PDFSizeExit(edPDFPageWidth, &TfrmExportOptions::PDFPageWidth, &TfrmExportOptions::SetPDFPageWidth);
}
void TfrmExportOptions::edPDFPageHeightExit() {
  PDFSizeExit(edPDFPageHeight, &TfrmExportOptions::PDFPageHeight, &TfrmExportOptions::SetPDFPageHeight);
}
void TfrmExportOptions::edPDFPageMarginLeftExit() {
  PDFSizeExit(edPDFPageMarginLeft, &TfrmExportOptions::PDFPageMarginLeft, &TfrmExportOptions::SetPDFPageMarginLeft);
}
void TfrmExportOptions::edPDFPageMarginRightExit() {
  PDFSizeExit(edPDFPageMarginRight, &TfrmExportOptions::PDFPageMarginRight, &TfrmExportOptions::SetPDFPageMarginRight);
}
void TfrmExportOptions::edPDFPageMarginTopExit() {
  PDFSizeExit(edPDFPageMarginTop, &TfrmExportOptions::PDFPageMarginTop, &TfrmExportOptions::SetPDFPageMarginTop);
}
void TfrmExportOptions::edPDFPageMarginBottomExit() {
  PDFSizeExit(edPDFPageMarginBottom, &TfrmExportOptions::PDFPageMarginBottom,
              &TfrmExportOptions::SetPDFPageMarginBottom);
}

void TfrmExportOptions::FillPDFFontsTree() {
  // The blocker stops currentItemChanged during the rebuild, including for setCurrentRow(0), so
  // lstPDFFontsSelect is not called here.
  QSignalBlocker block(lstPDFFonts);
  lstPDFFonts->clear();
  for (const char* caption : {"Header Font", "Caption Font", "Data Font", "Footer Font"}) {
    auto* item = new QListWidgetItem(caption, lstPDFFonts);
    item->setData(ImageRole, imgXLSOption);
  }
  lstPDFFonts->setCurrentRow(0);
}

namespace {
TPDFFont* FontOf(QListWidgetItem* item) {
  return item ? static_cast<TPDFFont*>(item->data(TfrmExportOptions::DataRole).value<void*>()) : nullptr;
}
}  // namespace

void TfrmExportOptions::lstPDFFontsSelect(QListWidgetItem* item) {
  // Ignores rows without a font and the row already shown, so reselecting a row does not refresh
  // the editors again.
  if (!FontOf(item) || item == selectedPDFFontItem_) return;
  selectedPDFFontItem_ = item;
  ShowPDFFont();
}

void TfrmExportOptions::ShowPDFFont() {
  TPDFFont* font = FontOf(selectedPDFFontItem_);
  if (!font) return;
  {
    // The blockers keep the change handlers from storing these values back and notifying the item;
    // they are released before the sample is drawn.
    QSignalBlocker b1(cbPDFFontName), b2(cbPDFFontEncoding), b3(edPDFFontSize);
    cbPDFFontName->setCurrentIndex(font->BaseFont);
    cbPDFFontEncoding->setCurrentIndex(font->FontEncoding);
    edPDFFontSize->setText(QString::number(font->FontSize));
  }
  ShowPDFFontSample();
}

void TfrmExportOptions::ShowPDFFontSample() {
  TPDFFont* font = FontOf(selectedPDFFontItem_);
  if (!font) return;
  // Uses the combo's text rather than BaseFont. The name's parts pick a screen font: "Courier Bold
  // Oblique" shows as bold italic Courier New, and "Zapf Dingbats" falls back to Arial.
  const std::string n = UpperCase(cbPDFFontName->currentText().toStdString());
  auto has = [&](const char* s) { return n.find(s) != std::string::npos; };
  QFont f(has("COURIER") ? "Courier New" : has("TIMES") ? "Times New Roman" : has("SYMBOL") ? "Symbol" : "Arial");
  // A size of zero or less keeps the QFont's default size.
  if (font->FontSize > 0) f.setPointSize(font->FontSize);
  f.setBold(has("BOLD"));
  f.setItalic(has("OBLIQUE") || has("ITALIC"));
  paPDFSample->setFont(f);
  QPalette p = paPDFSample->palette();
  p.setColor(QPalette::WindowText, ToQColor(font->FontColor, false));
  paPDFSample->setPalette(p);
}

void TfrmExportOptions::NotifyPDFFontChanged() {
  if (!attached_ || !selectedPDFFontItem_) return;
  static const char* const names[] = {"PDFHeaderFont", "PDFCaptionFont", "PDFDataFont", "PDFFooterFont"};
  const int i = lstPDFFonts->row(selectedPDFFontItem_);
  // The row order matches names: row 2 sends "PDFDataFont". Rows past 3 and a missing handler send
  // nothing.
  if (i >= 0 && i < 4 && attached_->OnChangeEx) attached_->OnChangeEx(attached_, names[i]);
}

void TfrmExportOptions::cbPDFFontNameChange() {
  TPDFFont* font = FontOf(selectedPDFFontItem_);
  // A combo with no current item (-1) changes nothing.
  if (!font || cbPDFFontName->currentIndex() < 0) return;
  font->BaseFont = static_cast<TPDFFontName>(cbPDFFontName->currentIndex());
  ShowPDFFontSample();
  NotifyPDFFontChanged();
}

void TfrmExportOptions::cbPDFFontEncodingChange() {
  TPDFFont* font = FontOf(selectedPDFFontItem_);
  if (!font || cbPDFFontEncoding->currentIndex() < 0) return;
  font->FontEncoding = static_cast<TPDFFontEncoding>(cbPDFFontEncoding->currentIndex());
  NotifyPDFFontChanged();
}

void TfrmExportOptions::edPDFFontSizeChange() {
  TPDFFont* font = FontOf(selectedPDFFontItem_);
  if (!font) return;
  // A size that is not a whole number becomes 10.
  font->FontSize = IntOf(edPDFFontSize->text(), 10);
  ShowPDFFontSample();
  NotifyPDFFontChanged();
}

void TfrmExportOptions::sbPDFFontColorClick() {
  TPDFFont* font = FontOf(selectedPDFFontItem_);
  if (!font) return;
  TColor c = font->FontColor;
  // A cancel, or the same colour picked again, changes nothing and sends no notice.
  if (!PickColor(c) || c == font->FontColor) return;
  font->FontColor = c;
  ShowPDFFontSample();
  NotifyPDFFontChanged();
}
