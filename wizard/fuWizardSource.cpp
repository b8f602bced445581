/*
 * Builds and runs the wizard page where the user picks what to export: tables moved between an
 * available list and a selected list, and named SQL queries grouped under database nodes and
 * edited in a SQL editor. Build creates every control inside the wizard's paExportSource holder
 * and routes each signal through HandleEvent, so a thrown error reaches the error box instead of
 * escaping the event loop. The page shares its state with the wizard W: CurrentDatabase,
 * DatabaseDirs, Preferences and NewQueryCaret. Selected tables are stored as "database.table"
 * text, while available ones hold only the table name. Each query item keeps its lines in
 * QueryRole data, and memQueryChange and tlQueriesItemSelectedChange keep that data and the editor
 * in step. ChosenTables and ChosenQueries read the final choice back.
 */
#include "fuWizardSource.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "duWizard.h"
#include "format.h"
#include "kivControls.h"
#include "kivDialogs.h"
#include "kivEdits.h"
#include "kivSynEdit.h"
#include "streams.h"
#include "tbCommon.h"
#include "tbServers.h"
#include "text.h"

namespace {

// QString::fromStdString reads the bytes as UTF-8, so names keep non-ASCII characters when they
// cross between the two string types.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// If dmWizard has not been created, these return empty icons instead of dereferencing a null
// pointer.
QIcon ListImage(int index) { return dmWizard ? TdmWizard::Image(dmWizard->ListImages, index) : QIcon(); }
QIcon MenuImage(int index) { return dmWizard ? TdmWizard::Image(dmWizard->MenuImages, index) : QIcon(); }

// Each of the four move buttons is fixed at 32 by 25 pixels; twice asks for the double-arrow "all"
// variant.
QToolButton* MoveButton(QWidget* parent, const char* name, Qt::ArrowType arrow, bool twice, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setFixedSize(32, 25);
  b->setToolTip(hint);
  if (twice) {
    // Two arrows: drawn as text, which every style shows.
    b->setText(arrow == Qt::RightArrow ? ">>" : "<<");
  } else {
    b->setArrowType(arrow);
  }
  return b;
}

// Runs a handler of the page from a control's signal: an exception goes to the error box.
template <typename F>
auto Handler(QWidget* parent, F f) {
  // The returned lambda holds copies of parent and f, so it stays valid after Handler returns and
  // can be stored as a slot.
  return [parent, f] { HandleEvent(parent, f); };
}

}  // namespace

// --- TSourceTree ---

TSourceTree::TSourceTree(QWidget* Parent) : QTreeWidget(Parent) {
  setHeaderHidden(true);
  setRootIsDecorated(false);
  // With ExtendedSelection, shift and ctrl can pick several tables, and the move methods then act
  // on every selected item.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A long name gives up the part the list's names share first; the tooltip has it whole.
  setItemDelegate(new TNameElideDelegate(this));
  setDragEnabled(true);
  // Drops are accepted only from the partner list, which the three drag handlers below enforce.
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // The page moves the items itself; the dragging list must never remove them on its own.
  setDefaultDropAction(Qt::CopyAction);
}

// A drag is accepted only when it comes from the partner list, so drops from the same list or from
// other widgets are refused; forcing the copy action keeps Qt from deleting the dragged items from
// the source.
void TSourceTree::dragEnterEvent(QDragEnterEvent* Event) {
  if (DropPartner && Event->source() == DropPartner) {
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
  } else {
    Event->ignore();
  }
}

// Qt sends move events for the whole drag, so this repeats the enter test; without it the cursor
// could show a drop as allowed where dropEvent then refuses it.
void TSourceTree::dragMoveEvent(QDragMoveEvent* Event) {
  if (DropPartner && Event->source() == DropPartner) {
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
  } else {
    Event->ignore();
  }
}

// The dropped mime data is never read here; the page's callback performs the move itself.
void TSourceTree::dropEvent(QDropEvent* Event) {
  if (!DropPartner || Event->source() != DropPartner) {
    Event->ignore();
    return;
  }
  Event->setDropAction(Qt::CopyAction);
  Event->accept();
  // OnDropFromPartner is optional: a list without it still accepts the drop, but nothing moves.
  if (OnDropFromPartner) OnDropFromPartner();
}

// --- TDatabaseItemDelegate ---

void TDatabaseItemDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                  const QModelIndex& Index) const {
  // All drawing is handed to the page, which receives only the row, the rectangle and whether the
  // row is selected; other states in Option, such as hover or focus, are not passed on.
  page_->cbDatabasesDrawItem(*Painter, Index.row(), Option.rect, Option.state & QStyle::State_Selected);
}

// --- Items ---

int TfmWizardSource::ItemImage(const QTreeWidgetItem* Item) {
  // Returns -1 both for a null item and for an item that was never given ImageRole data.
  if (!Item) return -1;
  QVariant v = Item->data(0, ImageRole);
  return v.isValid() ? v.toInt() : -1;
}

// An item counts as a query only if QueryRole holds a value. Database nodes made by NewItem never
// get one. An empty QStringList stored by SetQueryLines is still a valid value, so a query with no
// text still counts.
bool TfmWizardSource::HasQueryLines(const QTreeWidgetItem* Item) {
  return Item && Item->data(0, QueryRole).isValid();
}

// For a null item or a non-query item the variant is invalid, toStringList yields an empty list,
// and the result is empty.
TStringList TfmWizardSource::QueryLines(const QTreeWidgetItem* Item) {
  TStringList lines;
  if (!Item) return lines;
  for (const QString& line : Item->data(0, QueryRole).toStringList()) lines.Add(line.toStdString());
  return lines;
}

// Item must not be null. Storing an empty list still marks the item as a query for HasQueryLines.
void TfmWizardSource::SetQueryLines(QTreeWidgetItem* Item, const TStringList& Lines) {
  QStringList list;
  for (int i = 0; i < Lines.Count(); ++i) list << Q(Lines[i]);
  Item->setData(0, QueryRole, list);
}

std::string TfmWizardSource::ItemText(const QTreeWidgetItem* Item) {
  return Item ? Item->text(0).toStdString() : std::string();
}

// The tooltip holds the full text because the lists' delegate may shorten long names. The image
// index is also stored in ImageRole because the code tells tables, views, databases and queries
// apart by that index, not by the icon.
QTreeWidgetItem* TfmWizardSource::NewItem(const std::string& Text, int ImageIndex) {
  auto* item = new QTreeWidgetItem(QStringList{Q(Text)});
  item->setToolTip(0, Q(Text));
  item->setData(0, ImageRole, ImageIndex);
  item->setIcon(0, ListImage(ImageIndex));
  return item;
}

// Returns tables in list order, each with its "database.table" text as MoveToSelected wrote it and
// its image index.
std::vector<TChosenTable> TfmWizardSource::ChosenTables() const {
  std::vector<TChosenTable> tables;
  for (int i = 0; i < lstSelected->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lstSelected->topLevelItem(i);
    tables.push_back({ItemText(item), ItemImage(item)});
  }
  return tables;
}

// Walks the two-level tree: top-level nodes are databases and their children are queries. A child
// without QueryRole data is skipped. For example, database "db" holding Query_0 and Query_1 yields
// two entries, both with database "db".
std::vector<TChosenQuery> TfmWizardSource::ChosenQueries() const {
  std::vector<TChosenQuery> queries;
  for (int i = 0; i < tlQueries->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* database = tlQueries->topLevelItem(i);
    for (int j = 0; j < database->childCount(); ++j) {
      const QTreeWidgetItem* query = database->child(j);
      if (HasQueryLines(query)) queries.push_back({ItemText(database), ItemText(query), QueryLines(query)});
    }
  }
  return queries;
}

// --- Creation ---

TfmWizardSource::TfmWizardSource(TfmWizard& Wizard) : QObject(&Wizard), W(Wizard) {
  // The dialog is parented to the wizard only while the wizard is visible. On cancel, ok stays
  // false, value is left unchanged and false is returned, so a renamed query keeps its old name.
  InputQuery = [this](const std::string& caption, const std::string& prompt, std::string& value) {
    bool ok = false;
    QString text = QInputDialog::getText(W.isVisible() ? &W : nullptr, Q(caption), Q(prompt), QLineEdit::Normal,
                                         Q(value), &ok);
    if (ok) value = text.toStdString();
    return ok;
  };
  // Returns an empty string on cancel, and the load action treats that as "no file". ExistingFile
  // mode accepts only files that exist.
  OpenQueryFileName = [this] {
    QFileDialog dialog(&W, "Open", QString(), "SQL queries (*.sql);;All files (*)");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("sql");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    return dialog.selectedFiles().first().toStdString();
  };
  // The default suffix "sql" is added when the user types a name without an extension; cancel
  // returns an empty string, which the save action ignores.
  SaveQueryFileName = [this] {
    QFileDialog dialog(&W, "Save As", QString(), "SQL queries (*.sql);;All files (*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("sql");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    return dialog.selectedFiles().first().toStdString();
  };
  // Build must come first: every call after it uses controls that Build creates.
  Build();
  ShowSystemTablesOption();
  // No query is shown until one is chosen.
  memQuery->SetCaretAlwaysVisible(true);
  // Starts with the editor empty and disabled and the query actions set for "nothing current".
  tlQueriesItemSelectedChange(nullptr);
}

TfmWizardSource::~TfmWizardSource() {
  // The controls go with the page (the window may get another one); nothing they report while they
  // are taken down may reach the page's handlers any more.
  for (QObject* child : Body->findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
  // The model's connections were made separately in Build, so they are cut here as well.
  QObject::disconnect(tlQueries->model(), nullptr, this, nullptr);
  // Key events of a combo box being taken down must not reach the filter either.
  edDatabase->removeEventFilter(this);
  if (edDatabase->lineEdit()) edDatabase->lineEdit()->removeEventFilter(this);
  // Deleting Body destroys every control built in Build, including the query menu. The actions are
  // parented to the page itself, so they live until the page's QObject is destroyed.
  delete Body;
}

void TfmWizardSource::Build() {
  QWidget* holder = W.paExportSource;
  // A layout that the holder already has is reused; a new one gets zero margins so the body fills
  // the holder.
  if (!holder->layout()) {
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
  }
  Body = new QWidget(holder);
  Body->setObjectName("paSourceBody");
  holder->layout()->addWidget(Body);
  auto* page = new QVBoxLayout(Body);
  page->setContentsMargins(8, 6, 8, 6);
  page->setSpacing(4);

  // Database row
  auto* dbRow = new QHBoxLayout;
  laSelectDatabase = new QLabel("Select Database", Body);
  laSelectDatabase->setObjectName("laSelectDatabase");
  dbRow->addWidget(laSelectDatabase);
  cbDatabases = new QComboBox(Body);
  cbDatabases->setObjectName("cbDatabases");
  cbDatabases->setMinimumWidth(200);
  // The delegate draws each database entry through cbDatabasesDrawItem, using the wizard's
  // database glyph.
  cbDatabases->setItemDelegate(new TDatabaseItemDelegate(this, cbDatabases));
  dbRow->addWidget(cbDatabases);
  edDatabase = new QComboBox(Body);
  edDatabase->setObjectName("edDatabase");
  edDatabase->setEditable(true);
  // NoInsert keeps typed names out of the drop-down. The list is filled from
  // Preferences->Databases in FormShow and bbShowTablesClick.
  edDatabase->setInsertPolicy(QComboBox::NoInsert);
  edDatabase->setMinimumWidth(180);
  dbRow->addWidget(edDatabase);
  bbShowTables = new QToolButton(Body);
  bbShowTables->setObjectName("bbShowTables");
  bbShowTables->setArrowType(Qt::DownArrow);
  bbShowTables->setToolTip("Show tables");
  bbShowTables->setFixedSize(22, 22);
  dbRow->addWidget(bbShowTables);
  dbRow->addStretch(1);
  chSystemTables = new QCheckBox("Show System Tables", Body);
  chSystemTables->setObjectName("chSystemTables");
  // The box starts hidden and disabled until ShowSystemTablesOption, which the constructor calls
  // right after Build.
  chSystemTables->hide();
  chSystemTables->setEnabled(false);
  dbRow->addWidget(chSystemTables);
  page->addLayout(dbRow);

  pcExportSource = new QTabWidget(Body);
  pcExportSource->setObjectName("pcExportSource");
  pcExportSource->setUsesScrollButtons(false);
  page->addWidget(pcExportSource, 1);

  // Tables tab
  tsTables = new QWidget;
  tsTables->setObjectName("tsTables");
  auto* tables = new QGridLayout(tsTables);
  tables->setContentsMargins(6, 6, 6, 6);
  tables->addWidget(new QLabel("Available Tables", tsTables), 0, 0);
  tables->addWidget(new QLabel("Selected Tables", tsTables), 0, 2);
  lstAvailable = new TSourceTree(tsTables);
  lstAvailable->setObjectName("lstAvailable");
  lstSelected = new TSourceTree(tsTables);
  lstSelected->setObjectName("lstSelected");
  // Each list accepts drops only from the other, so tables can be dragged in either direction but
  // never within a list.
  lstAvailable->DropPartner = lstSelected;
  lstSelected->DropPartner = lstAvailable;
  tables->addWidget(lstAvailable, 1, 0);
  tables->addWidget(lstSelected, 1, 2);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch(1);
  btnAdd = MoveButton(tsTables, "btnAdd", Qt::RightArrow, false, "Add selected tables");
  btnAddAll = MoveButton(tsTables, "btnAddAll", Qt::RightArrow, true, "Add all tables");
  btnRem = MoveButton(tsTables, "btnRem", Qt::LeftArrow, false, "Remove selected tables");
  btnRemAll = MoveButton(tsTables, "btnRemAll", Qt::LeftArrow, true, "Remove all tables");
  for (QToolButton* b : {btnAdd, btnAddAll, btnRem, btnRemAll}) buttons->addWidget(b);
  buttons->addStretch(1);
  tables->addLayout(buttons, 1, 1);
  // Tab goes as the eye does: the available tables, the buttons between the lists, the chosen ones.
  QWidget::setTabOrder(lstAvailable, btnAdd);
  QWidget::setTabOrder(btnAdd, btnAddAll);
  QWidget::setTabOrder(btnAddAll, btnRem);
  QWidget::setTabOrder(btnRem, btnRemAll);
  QWidget::setTabOrder(btnRemAll, lstSelected);
  tables->setColumnStretch(0, 1);
  tables->setColumnStretch(2, 1);
  pcExportSource->addTab(tsTables, "Tables");

  // Queries tab
  tsQueries = new QWidget;
  tsQueries->setObjectName("tsQueries");
  auto* queries = new QHBoxLayout(tsQueries);
  queries->setContentsMargins(6, 6, 6, 6);
  auto* left = new QVBoxLayout;
  tbQueries = new QToolBar(tsQueries);
  tbQueries->setObjectName("tbQueries");
  tbQueries->setIconSize(QSize(16, 16));
  // Actions are parented to the page so the toolbar and the context menu share them, and each
  // action has a single trigger handler.
  auto action = [this](const QString& caption, const char* name, const QString& hint, int image) {
    auto* a = new QAction(MenuImage(image), caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    return a;
  };
  actAddQuery = action("Add Query", "actAddQuery", "Add new query", miiAddQuery);
  actRenameQuery = action("Rename Query", "actRenameQuery", "Rename current query", miiRenameQuery);
  actDelQuery = action("Del Query", "actDelQuery", "Delete current query", miiDeleteQuery);
  actClearQueries = action("Clear Queries", "actClearQueries", "Clear all queries", miiClear);
  tbQueries->addAction(actAddQuery);
  tbQueries->addAction(actRenameQuery);
  tbQueries->addAction(actDelQuery);
  tbQueries->addSeparator();
  tbQueries->addAction(actClearQueries);
  left->addWidget(tbQueries);
  tlQueries = new QTreeWidget(tsQueries);
  tlQueries->setObjectName("tlQueries");
  tlQueries->setHeaderHidden(true);
  // Single selection is used because the query actions work only on the current item.
  tlQueries->setSelectionMode(QAbstractItemView::SingleSelection);
  // With a custom menu policy, customContextMenuRequested opens pmQueries at the click point, as
  // connected below.
  tlQueries->setContextMenuPolicy(Qt::CustomContextMenu);
  left->addWidget(tlQueries, 1);
  queries->addLayout(left, 2);
  pmQueries = new QMenu(tlQueries);
  pmQueries->setObjectName("pmQueries");
  pmQueries->addAction(actAddQuery);
  pmQueries->addAction(actRenameQuery);
  pmQueries->addAction(actDelQuery);
  pmQueries->addSeparator();
  pmQueries->addAction(actClearQueries);

  auto* right = new QVBoxLayout;
  memQuery = new TSynMemo(tsQueries);
  memQuery->setObjectName("memQuery");
  QFont editorFont("lucida");
  editorFont.setPixelSize(16);
  memQuery->setFont(editorFont);
  if (dmWizard) memQuery->SetHighlighter(dmWizard->synSQL);
  right->addWidget(memQuery, 1);
  auto* fileRow = new QHBoxLayout;
  fileRow->addStretch(1);
  bLoadQuery = new QPushButton("Load Query...", tsQueries);
  bLoadQuery->setObjectName("bLoadQuery");
  bLoadQuery->setToolTip("Load query from file");
  // Without auto-default, these buttons never become a default button that a Return key would
  // press when the page sits in a dialog.
  bLoadQuery->setAutoDefault(false);
  bSaveQuery = new QPushButton("Save Query...", tsQueries);
  bSaveQuery->setObjectName("bSaveQuery");
  bSaveQuery->setToolTip("Save query to file");
  bSaveQuery->setAutoDefault(false);
  fileRow->addWidget(bLoadQuery);
  fileRow->addWidget(bSaveQuery);
  right->addLayout(fileRow);
  queries->addLayout(right, 3);
  pcExportSource->addTab(tsQueries, "Queries");

  // Folder row
  auto* dirRow = new QHBoxLayout;
  laDBDir = new QLabel("Select Database Directory", Body);
  laDBDir->setObjectName("laDBDir");
  dirRow->addWidget(laDBDir);
  edDBDir = new TkivDirectoryEdit(Body);
  edDBDir->setObjectName("edDBDir");
  edDBDir->DialogCaption = "Select directory";
  edDBDir->Root = "/";
  dirRow->addWidget(edDBDir, 1);
  page->addLayout(dirRow);

  // Events
  QWidget* p = &W;
  // currentIndexChanged fires on user picks and on code-driven index changes alike, which is why
  // FillDatabases wraps its index changes in signal blockers.
  connect(cbDatabases, &QComboBox::currentIndexChanged, this,
          Handler(p, [this] { cbDatabasesChange(cbDatabases); }));
  // editTextChanged fires on every keystroke, so CurrentDatabase and the folder text follow each
  // letter typed. Tables are not reloaded then, because this box is shown only when ShowDatabases
  // is off, and SetCurrentDatabase fills tables only when it is on.
  connect(edDatabase, &QComboBox::editTextChanged, this, Handler(p, [this] { cbDatabasesChange(edDatabase); }));
  // The filter goes on both the combo box and its line edit, because key presses reach whichever
  // of them has focus.
  edDatabase->installEventFilter(this);
  if (edDatabase->lineEdit()) edDatabase->lineEdit()->installEventFilter(this);
  connect(bbShowTables, &QToolButton::clicked, this, Handler(p, [this] { bbShowTablesClick(); }));
  connect(chSystemTables, &QCheckBox::clicked, this, Handler(p, [this] { chSystemTablesClick(); }));
  connect(edDBDir, &TkivCustomComboEdit::Change, this, Handler(p, [this] { edDBDirChange(); }));
  connect(lstAvailable, &QTreeWidget::itemDoubleClicked, this, Handler(p, [this] { lstAvailableDblClick(); }));
  connect(lstSelected, &QTreeWidget::itemDoubleClicked, this, Handler(p, [this] { lstSelectedDblClick(); }));
  // The drop callbacks are plain function objects rather than signals, so they wrap their handlers
  // in HandleEvent directly.
  lstAvailable->OnDropFromPartner = [this, p] { HandleEvent(p, [this] { lstAvailableDragDrop(); }); };
  lstSelected->OnDropFromPartner = [this, p] { HandleEvent(p, [this] { lstSelectedDragDrop(); }); };
  connect(btnAdd, &QToolButton::clicked, this, Handler(p, [this] { btnAddClick(); }));
  connect(btnAddAll, &QToolButton::clicked, this, Handler(p, [this] { btnAddAllClick(); }));
  connect(btnRem, &QToolButton::clicked, this, Handler(p, [this] { btnRemClick(); }));
  connect(btnRemAll, &QToolButton::clicked, this, Handler(p, [this] { btnRemAllClick(); }));
  connect(actAddQuery, &QAction::triggered, this, Handler(p, [this] { actAddQueryExecute(); }));
  connect(actRenameQuery, &QAction::triggered, this, Handler(p, [this] { actRenameQueryExecute(); }));
  connect(actDelQuery, &QAction::triggered, this, Handler(p, [this] { actDelQueryExecute(); }));
  connect(actClearQueries, &QAction::triggered, this, Handler(p, [this] { actClearQueriesExecute(); }));
  connect(memQuery, &QPlainTextEdit::textChanged, this, Handler(p, [this] { memQueryChange(); }));
  // The new current item is captured by value into the inner lambda that HandleEvent runs.
  connect(tlQueries, &QTreeWidget::currentItemChanged, this,
          [this, p](QTreeWidgetItem* current) { HandleEvent(p, [this, current] { tlQueriesItemSelectedChange(current); }); });
  // The click point is in viewport coordinates and is mapped to global coordinates for popup.
  connect(tlQueries, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmQueries->popup(tlQueries->viewport()->mapToGlobal(at)); });
  QAbstractItemModel* model = tlQueries->model();
  // Rows added or removed, such as a new database node, a deleted query or a cleared tree, refresh
  // the action states even when the current item stays the same.
  connect(model, &QAbstractItemModel::rowsInserted, this, [this] { ActionListUpdate(); });
  connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { ActionListUpdate(); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { ActionListUpdate(); });
  connect(bLoadQuery, &QPushButton::clicked, this, Handler(p, [this] { actLoadQueryExecute(); }));
  connect(bSaveQuery, &QPushButton::clicked, this, Handler(p, [this] { actSaveQueryExecute(); }));
}

// Return or Enter with no modifier runs bbShowTablesClick and is consumed, so the combo box does
// not act on it. The keypad flag is stripped so the numeric-pad Enter counts too; Shift+Return
// passes through.
bool TfmWizardSource::eventFilter(QObject* Watched, QEvent* Event) {
  if ((Watched == edDatabase || Watched == edDatabase->lineEdit()) && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
      HandleEvent(&W, [this] { bbShowTablesClick(); });
      return true;
    }
  }
  return QObject::eventFilter(Watched, Event);
}

void TfmWizardSource::ShowSystemTablesOption() {
  chSystemTables->setEnabled(true);
  chSystemTables->show();
}

// --- The plug-in interface ---

void TfmWizardSource::ClearSources() {
  // Only the selected tables and all queries are cleared; lstAvailable is left as it is, so the
  // removed tables reappear only at the next FillAvailableTables.
  lstSelected->clear();
  tlQueries->clear();
  SetEditorLines(TStringList());
  // Clearing the tree changed the current item, so the editor and the actions are reset
  // explicitly.
  tlQueriesItemSelectedChange(nullptr);
}

// This counts database nodes, not queries: two queries under one database count as one source, and
// three selected tables plus that node give 4.
int TfmWizardSource::SourceCount() const { return lstSelected->topLevelItemCount() + tlQueries->topLevelItemCount(); }

// With ShowDatabases on, the list combo is shown; otherwise the editable box and its Show tables
// button are shown.
void TfmWizardSource::FormShow() {
  const bool show = W.Preferences->ShowDatabases;
  cbDatabases->setVisible(show);
  edDatabase->setVisible(!show);
  bbShowTables->setVisible(!show);
  // The box is refilled from Preferences->Databases but keeps the typed text. Signals stay blocked
  // so clearing does not run cbDatabasesChange with an empty name.
  QSignalBlocker block(edDatabase);
  const QString text = edDatabase->currentText();
  edDatabase->clear();
  for (int i = 0; i < W.Preferences->Databases.Count(); ++i) edDatabase->addItem(Q(W.Preferences->Databases[i]));
  edDatabase->setEditText(text);
}

void TfmWizardSource::ShowSourceTabs() {
  // ExportSource 0 shows only the Tables tab, 1 only the Queries tab, and 2 both with Tables made
  // current.
  const std::uint8_t source = W.Preferences->ExportSource;
  pcExportSource->setTabVisible(pcExportSource->indexOf(tsTables), source == 0 || source == 2);
  pcExportSource->setTabVisible(pcExportSource->indexOf(tsQueries), source == 1 || source == 2);
  if (source == 2 || source == 0) pcExportSource->setCurrentWidget(tsTables);
  else pcExportSource->setCurrentWidget(tsQueries);
}

void TfmWizardSource::PreferencesChanged(std::uint8_t OldExportSource, bool OldExportViews) {
  // Nothing is refreshed unless the source page is the wizard's current page.
  if (W.pgWizard->currentWidget() != W.tsExportSource) return;
  if (OldExportSource != W.Preferences->ExportSource) ShowSourceTabs();
  // The available list is rebuilt because ExportViews decides whether views are listed.
  if (OldExportViews != W.Preferences->ExportViews) FillAvailableTables();
}

void TfmWizardSource::FillDatabases() {
  W.ShowStatus("Loading tables info...", "");
  // Processing events lets the status text paint before the possibly slow load starts.
  QCoreApplication::processEvents();
  try {
    lstAvailable->clear();
    {
      QSignalBlocker block(cbDatabases);
      // The signal blocker stops clearing the combo from firing cbDatabasesChange.
      cbDatabases->clear();
    }
    // DatabaseDirs is rebuilt from scratch. Each database's folder defaults to SettingsFolder plus
    // the name plus "/", so "sales" maps to SettingsFolder + "sales/".
    W.DatabaseDirs.Clear();
    ShowSourceTabs();
    if (W.Preferences->ShowDatabases) {
      TStringList names;
      GetDatabases(names);
      {
        QSignalBlocker block(cbDatabases);
        for (int i = 0; i < names.Count(); ++i) {
          const std::string& name = names[i];
          cbDatabases->addItem(Q(name));
          W.DatabaseDirs.SetValue(name, W.SettingsFolder + name + "/");
        }
        // After filling, no database is chosen, whichever index addItem left.
        cbDatabases->setCurrentIndex(-1);
      }
      // Without a loaded configuration, the first database is opened. The index is set with
      // signals blocked and SetCurrentDatabase is then called directly, so the load runs exactly
      // once.
      if (cbDatabases->count() > 0 && !W.ConfigurationLoaded) {
        try {
          {
            QSignalBlocker block(cbDatabases);
            cbDatabases->setCurrentIndex(0);
          }
          SetCurrentDatabase(cbDatabases->itemText(0).toStdString());
        } catch (...) {
          // A database that cannot be opened: nothing is chosen, the user picks one.
          QSignalBlocker block(cbDatabases);
          cbDatabases->setCurrentIndex(-1);
        }
      }
    }
    // With a loaded configuration, the saved CurrentDatabase is matched case-insensitively; an
    // unmatched name leaves the index at -1.
    if (W.ConfigurationLoaded) {
      int found = -1;
      for (int i = 0; i < cbDatabases->count() && found < 0; ++i)
        if (SameText(cbDatabases->itemText(i).toStdString(), W.CurrentDatabase)) found = i;
      {
        QSignalBlocker block(cbDatabases);
        cbDatabases->setCurrentIndex(found);
      }
      // Without the list, the saved name only goes into the edit box, and tables appear after Show
      // tables. With the list, tables are filled explicitly, because SetCurrentDatabase would
      // return early for an unchanged name.
      if (!W.Preferences->ShowDatabases) {
        QSignalBlocker block(edDatabase);
        edDatabase->setEditText(Q(W.CurrentDatabase));
      } else {
        FillAvailableTables();
        ShowDatabaseDir();
      }
    }
    W.UpdateButtons();
  } catch (...) {
    // The status line is cleared on failure too, and the error is rethrown to the caller.
    W.ShowStatus("", "");
    throw;
  }
  W.ShowStatus("", "");
}

// --- Databases and folders ---

std::string TfmWizardSource::DatabaseDir(const std::string& Name) const {
  // Returns an empty string for a database with no stored folder.
  const int i = W.DatabaseDirs.IndexOfName(Name);
  return i < 0 ? std::string() : W.DatabaseDirs.ValueFromIndex(i);
}

void TfmWizardSource::SetDBDirText(const std::string& Text) { edDBDir->SetText(Q(Text)); }

void TfmWizardSource::ShowDatabaseDir() {
  // A database without an entry leaves the folder edit as it is instead of blanking it.
  if (W.DatabaseDirs.IndexOfName(W.CurrentDatabase) >= 0) SetDBDirText(DatabaseDir(W.CurrentDatabase));
}

void TfmWizardSource::SetCurrentDatabase(const std::string& Name) {
  // The comparison is exact and case-sensitive: picking the same name again does not reload the
  // tables.
  if (Name == W.CurrentDatabase) return;
  W.CurrentDatabase = Name;
  if (W.Preferences->ShowDatabases) {
    FillAvailableTables();
    ShowDatabaseDir();
  }
}

void TfmWizardSource::cbDatabasesChange(QComboBox* Box) {
  SetCurrentDatabase(Box->currentText().toStdString());
  // A known database shows its stored folder; an unknown one shows SettingsFolder + name + "/",
  // the same default FillDatabases stores.
  if (W.DatabaseDirs.IndexOfName(W.CurrentDatabase) >= 0) SetDBDirText(DatabaseDir(W.CurrentDatabase));
  else SetDBDirText(Format("%s%s/", {W.SettingsFolder, W.CurrentDatabase}));
}

void TfmWizardSource::cbDatabasesDrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Selected) {
  const QPalette& pal = cbDatabases->palette();
  Painter.fillRect(Rect, Selected ? pal.highlight() : pal.base());
  const QPixmap& glyph = W.DatabaseGlyph;
  // The glyph sits 2 pixels in from the left edge, and the text starts 4 pixels past the glyph's
  // width; a 16-pixel glyph puts the text at left + 20.
  Painter.drawPixmap(Rect.left() + 2, Rect.top(), glyph);
  Painter.setPen(Selected ? pal.highlightedText().color() : pal.text().color());
  QRect text = Rect.adjusted(glyph.width() + 4, 0, 0, 0);
  Painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, cbDatabases->itemText(Index));
}

void TfmWizardSource::edDBDirChange() {
  // The folder is stored under the current database's name, so each database keeps its own folder
  // in DatabaseDirs.
  if (W.CurrentDatabase.empty()) return;  // no database to keep a folder for
  W.DatabaseDirs.SetValue(W.CurrentDatabase, edDBDir->Text().toStdString());
}

void TfmWizardSource::bbShowTablesClick() {
  FillAvailableTables();
  // The combo box is refilled and the list saved only when Add returns a non-negative index.
  if (W.Preferences->Databases.Add(W.CurrentDatabase) >= 0) {
    // The bounded list may have dropped its oldest entry: show it as it now is.
    QSignalBlocker block(edDatabase);
    const QString text = edDatabase->currentText();
    edDatabase->clear();
    for (int i = 0; i < W.Preferences->Databases.Count(); ++i) edDatabase->addItem(Q(W.Preferences->Databases[i]));
    edDatabase->setEditText(text);
    W.Preferences->SaveDatabases();
  }
  ShowDatabaseDir();
}

void TfmWizardSource::chSystemTablesClick() { FillAvailableTables(); }

// --- Tables ---

void TfmWizardSource::AddAvailableItem(const std::string& Name, int ImageIndex) {
  lstAvailable->addTopLevelItem(NewItem(Name, ImageIndex));
}

// Always starts from an empty list, so a failure below leaves no stale tables.
void TfmWizardSource::FillAvailableTables() {
  lstAvailable->clear();
  if (W.CurrentDatabase.empty()) return;  // no database chosen yet: nothing to list
  SelectDatabase(W.CurrentDatabase);
  TStringList tables;
  // The flags pass the system-tables box and the ExportViews preference through to GetTables.
  GetTables(tables, chSystemTables->isChecked(), W.Preferences->ExportViews);
  lstAvailable->setUpdatesEnabled(false);
  for (int i = 0; i < tables.Count(); ++i) {
    const std::string& name = tables[i];
    // Tables already selected as "database.name" (compared case-insensitively) are skipped, so a
    // table never shows in both lists. With "shop.orders" selected, "orders" is not listed while
    // shop is current.
    const std::string selected = Format("%s.%s", {W.CurrentDatabase, name});
    bool chosen = false;
    for (int j = 0; j < lstSelected->topLevelItemCount() && !chosen; ++j)
      chosen = SameText(ItemText(lstSelected->topLevelItem(j)), selected);
    // An object value of 1 gives the view image; any other value gives the table image.
    if (!chosen) AddAvailableItem(name, tables.Objects(i) == 1 ? liView : liTable);
  }
  lstAvailable->setUpdatesEnabled(true);
  // The first table is made current, so keyboard moves have a starting point.
  if (lstAvailable->topLevelItemCount() > 0) lstAvailable->setCurrentItem(lstAvailable->topLevelItem(0));
}

namespace {

// The indexes of all items, or of the selected ones, in list order.
std::vector<int> ItemIndexes(QTreeWidget* list, bool all) {
  // Indexes come out in ascending order; the move methods walk them backwards.
  std::vector<int> indexes;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (all || list->topLevelItem(i)->isSelected()) indexes.push_back(i);
  return indexes;
}

}  // namespace

void TfmWizardSource::MoveToSelected(bool All) {
  // reselect starts at the row count, so if nothing moves, no row is reselected from it.
  int reselect = lstAvailable->topLevelItemCount();
  lstAvailable->setUpdatesEnabled(false);
  lstSelected->setUpdatesEnabled(false);
  const std::vector<int> indexes = ItemIndexes(lstAvailable, All);
  QTreeWidgetItem* last = nullptr;
  // Going from the last index to the first means taking an item out never shifts the rows still to
  // be visited. New entries are appended in that reverse order: moving rows 1 and 3 appends row
  // 3's table, then row 1's.
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
    QTreeWidgetItem* item = lstAvailable->topLevelItem(*it);
    last = NewItem(Format("%s.%s", {W.CurrentDatabase, ItemText(item)}), ItemImage(item));
    lstSelected->addTopLevelItem(last);
    delete lstAvailable->takeTopLevelItem(*it);
    // reselect ends at the lowest moved row, which now holds the item that followed it. Moving
    // rows 1 and 3 of 5 leaves 3 items and makes row 1 current, the former row 2.
    reselect = *it;
  }
  if (last) {
    lstSelected->clearSelection();
    lstSelected->setCurrentItem(last);
  }
  const int count = lstAvailable->topLevelItemCount();
  if (reselect < count) lstAvailable->setCurrentItem(lstAvailable->topLevelItem(reselect));
  else if (!All && count > 0) lstAvailable->setCurrentItem(lstAvailable->topLevelItem(count - 1));
  lstAvailable->setUpdatesEnabled(true);
  lstSelected->setUpdatesEnabled(true);
  W.UpdateButtons();
}

void TfmWizardSource::MoveToAvailable(bool All) {
  int reselect = lstSelected->topLevelItemCount();
  lstAvailable->setUpdatesEnabled(false);
  lstSelected->setUpdatesEnabled(false);
  const std::vector<int> indexes = ItemIndexes(lstSelected, All);
  QTreeWidgetItem* last = nullptr;
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
    QTreeWidgetItem* item = lstSelected->topLevelItem(*it);
    const std::string text = ItemText(item);
    // The name is split at the first dot: "shop.orders" gives database "shop" and name "orders";
    // text without a dot gives an empty database.
    const std::size_t dot = text.find('.');
    const std::string database = dot == std::string::npos ? std::string() : text.substr(0, dot);
    const std::string name = dot == std::string::npos ? text : text.substr(dot + 1);
    const int image = ItemImage(item);
    // The table goes back to the available list only if it belongs to the current database and is
    // not a view while views are hidden. Otherwise it is just dropped from the selection, and
    // FillAvailableTables lists it again when its database is loaded.
    if (database == W.CurrentDatabase && (image != liView || W.Preferences->ExportViews)) {
      last = NewItem(name, image);
      lstAvailable->addTopLevelItem(last);
    }
    delete lstSelected->takeTopLevelItem(*it);
    reselect = *it;
  }
  if (last) {
    lstAvailable->clearSelection();
    lstAvailable->setCurrentItem(last);
  }
  const int count = lstSelected->topLevelItemCount();
  if (reselect < count) lstSelected->setCurrentItem(lstSelected->topLevelItem(reselect));
  else if (!All && count > 0) lstSelected->setCurrentItem(lstSelected->topLevelItem(count - 1));
  lstAvailable->setUpdatesEnabled(true);
  lstSelected->setUpdatesEnabled(true);
  W.UpdateButtons();
}

// --- Queries ---

void TfmWizardSource::SetEditorLines(const TStringList& Lines) {
  // While the flag is set, memQueryChange ignores textChanged, so loading the editor never writes
  // its text into whatever query is current. The flag is reset before any exception is rethrown.
  settingEditor_ = true;
  try {
    memQuery->SetLines(Lines);
  } catch (...) {
    settingEditor_ = false;
    throw;
  }
  settingEditor_ = false;
}

void TfmWizardSource::actAddQueryExecute() {
  QTreeWidgetItem* database = nullptr;
  // The database node is found by exact text, and a new node is created the first time a query is
  // added under a database.
  for (int i = 0; i < tlQueries->topLevelItemCount() && !database; ++i)
    if (ItemText(tlQueries->topLevelItem(i)) == W.CurrentDatabase) database = tlQueries->topLevelItem(i);
  if (!database) {
    database = NewItem(W.CurrentDatabase, liDatabase);
    tlQueries->addTopLevelItem(database);
  }
  std::string name;
  // Takes the first free Query_n: with Query_0 and Query_2 present, the new query is Query_1.
  for (int n = 0;; ++n) {
    name = Format("Query_%d", {n});
    bool taken = false;
    for (int i = 0; i < database->childCount() && !taken; ++i) taken = ItemText(database->child(i)) == name;
    if (!taken) break;
  }
  QTreeWidgetItem* query = NewItem(name, liQuery);
  TStringList lines;
  // If the default query joins to empty text, the query starts empty. Otherwise NewQueryCaret
  // tells tlQueriesItemSelectedChange to place the caret at the '|' marker.
  if (!W.Preferences->DefaultQuery.Join("").empty()) {
    lines.Assign(W.Preferences->DefaultQuery);
    W.NewQueryCaret = true;
  }
  // The lines are stored before setCurrentItem, whose signal runs tlQueriesItemSelectedChange and
  // reads them.
  SetQueryLines(query, lines);
  database->addChild(query);
  database->setExpanded(true);
  tlQueries->setCurrentItem(query);
  if (memQuery->isEnabled() && memQuery->isVisible()) memQuery->setFocus();
  W.UpdateButtons();
}

void TfmWizardSource::tlQueriesItemSelectedChange(QTreeWidgetItem* Item) {
  // The editor is disabled and emptied first, so a node without lines, such as a database node,
  // shows nothing.
  memQuery->setEnabled(false);
  SetEditorLines(TStringList());
  if (HasQueryLines(Item)) {
    TStringList lines = QueryLines(Item);
    SetEditorLines(lines);
    // NewQueryCaret is cleared even when the text has no marker.
    if (W.NewQueryCaret) {
      W.NewQueryCaret = false;
      const QString text = memQuery->toPlainText();
      const int bar = text.indexOf('|');
      // The first '|' is selected and deleted, and the caret is left where it was. For example,
      // "SELECT | FROM t" becomes "SELECT  FROM t" with the caret at position 7.
      if (bar >= 0) {
        QTextCursor cursor = memQuery->textCursor();
        cursor.setPosition(bar);
        cursor.setPosition(bar + 1, QTextCursor::KeepAnchor);
        // The flag is raised around the deletion so memQueryChange does not store the text a
        // second time.
        settingEditor_ = true;
        cursor.removeSelectedText();
        settingEditor_ = false;
        memQuery->setTextCursor(cursor);
        // The query keeps the text without the marker.
        SetQueryLines(Item, memQuery->Lines());
      }
    }
    // Only query items can be edited; ActionListUpdate, called next, applies the same rule.
    memQuery->setEnabled(ItemImage(Item) == liQuery);
  }
  ActionListUpdate();
  W.UpdateButtons();
}

void TfmWizardSource::memQueryChange() {
  // Each user edit is copied straight into the current query's stored lines, so switching queries
  // loses nothing.
  if (settingEditor_) return;
  QTreeWidgetItem* item = tlQueries->currentItem();
  if (HasQueryLines(item)) SetQueryLines(item, memQuery->Lines());
}

void TfmWizardSource::ActionListUpdate() {
  QTreeWidgetItem* item = tlQueries->currentItem();
  // Rename, delete and editing need a current query; Clear needs at least one database node.
  const bool query = item && ItemImage(item) == liQuery;
  actRenameQuery->setEnabled(query);
  actDelQuery->setEnabled(query);
  actClearQueries->setEnabled(tlQueries->topLevelItemCount() > 0);
  memQuery->setEnabled(query);
}

void TfmWizardSource::actRenameQueryExecute() {
  QTreeWidgetItem* item = tlQueries->currentItem();
  if (!item || ItemImage(item) != liQuery) return;
  std::string name = ItemText(item);
  // The accepted text is used as it stands; cancel leaves the name unchanged.
  if (InputQuery("Rename query", "Query Name", name)) item->setText(0, Q(name));
}

void TfmWizardSource::actDelQueryExecute() {
  QTreeWidgetItem* item = tlQueries->currentItem();
  if (!item || ItemImage(item) != liQuery) return;
  QTreeWidgetItem* database = item->parent();
  // Deleting the item removes it from the tree. A database left with no queries is removed too, so
  // this path never leaves an empty database node.
  delete item;
  if (database && database->childCount() == 0) delete database;
  // The focus moved to another node (or none): show what it holds.
  tlQueriesItemSelectedChange(tlQueries->currentItem());
  W.UpdateButtons();
}

void TfmWizardSource::actClearQueriesExecute() {
  // Clearing the tree removes every database and query.
  tlQueries->clear();
  tlQueriesItemSelectedChange(nullptr);
  W.UpdateButtons();
}

void TfmWizardSource::LoadQuery(const std::string& FileName) {
  TStringList lines;
  lines.SetText(ReadFileText(FileName));
  // Unlike SetEditorLines, this leaves the guard flag off, so memQueryChange copies the file into
  // the current query. If the current item is not a query, the text stays only in the editor.
  memQuery->SetLines(lines);  // the change handler stores the text in the focused query
}

// This writes the editor's text, not the stored lines; memQueryChange keeps the two equal for the
// current query.
void TfmWizardSource::SaveQuery(const std::string& FileName) const { WriteFileAtomic(FileName, memQuery->Lines().Text()); }

void TfmWizardSource::actLoadQueryExecute() {
  // An empty name means the dialog was cancelled, and nothing is loaded.
  const std::string name = OpenQueryFileName();
  if (!name.empty()) LoadQuery(name);
}

void TfmWizardSource::actSaveQueryExecute() {
  // An empty name means the dialog was cancelled, and nothing is written.
  const std::string name = SaveQueryFileName();
  if (!name.empty()) SaveQuery(name);
}
