// The wizard's source page: the database to list, the tables and views moved from the available list
// into the selected one, the SQL queries of each database with their editor, and the export folder of
// each database. The page builds its controls in the window's paExportSource and keeps its lists
// there; the window's shared state (CurrentDatabase, DatabaseDirs, Preferences, ...) stays in the
// window.
//
// The lists, as the configuration file and the export item list read them: every item of lstSelected
// has the text "database.name" and the image 1 (table) or 3 (view); a root node of tlQueries is a
// database (image 0) and its children are its queries (image 2), each holding its SQL text. Images
// are kept in the items' ImageRole, query texts (a QStringList) in QueryRole.
#pragma once
#include <QObject>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "fuWizard.h"
#include "fuWizardOptions.h"
#include "stringlist.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class TSynMemo;
class TkivDirectoryEdit;

// A tree of the source page; drops are accepted only from the partner list and are handed to the page.
class TSourceTree : public QTreeWidget {
  Q_OBJECT
public:
  explicit TSourceTree(QWidget* Parent = nullptr);
  // The list whose items may be dropped here (nullptr: no drops).
  QTreeWidget* DropPartner = nullptr;
  // Called for an accepted drop.
  std::function<void()> OnDropFromPartner;

protected:
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
};

class TfmWizardSource : public QObject, public TWizardSourcePage {
  Q_OBJECT
public:
  // Builds the page inside Wizard.paExportSource.
  explicit TfmWizardSource(TfmWizard& Wizard);
  ~TfmWizardSource() override;

  static constexpr int ImageRole = Qt::UserRole;
  static constexpr int QueryRole = Qt::UserRole + 1;

  // --- Item helpers ---
  static int ItemImage(const QTreeWidgetItem* Item);
  // True for a node that holds a query text.
  static bool HasQueryLines(const QTreeWidgetItem* Item);
  static TStringList QueryLines(const QTreeWidgetItem* Item);
  static void SetQueryLines(QTreeWidgetItem* Item, const TStringList& Lines);
  static std::string ItemText(const QTreeWidgetItem* Item);
  // A new item with its text, image index and icon (for any of the page's lists).
  static QTreeWidgetItem* NewItem(const std::string& Text, int ImageIndex);

  // The chosen sources for the export item list: the items of lstSelected in list order, and the
  // query nodes of tlQueries in tree order.
  std::vector<TChosenTable> ChosenTables() const;
  std::vector<TChosenQuery> ChosenQueries() const;

  // --- Controls ---
  QWidget* Body;
  QLabel* laSelectDatabase;
  QComboBox* cbDatabases;
  QComboBox* edDatabase;
  QToolButton* bbShowTables;
  QCheckBox* chSystemTables;
  QTabWidget* pcExportSource;
  QWidget* tsTables;
  QWidget* tsQueries;
  TSourceTree* lstAvailable;
  TSourceTree* lstSelected;
  QToolButton* btnAdd;
  QToolButton* btnRem;
  QToolButton* btnAddAll;
  QToolButton* btnRemAll;
  QTreeWidget* tlQueries;
  QToolBar* tbQueries;
  QMenu* pmQueries;
  QAction* actAddQuery;
  QAction* actRenameQuery;
  QAction* actDelQuery;
  QAction* actClearQueries;
  TSynMemo* memQuery;
  QPushButton* bLoadQuery;
  QPushButton* bSaveQuery;
  QLabel* laDBDir;
  TkivDirectoryEdit* edDBDir;

  // --- The plug-in interface ---
  void ClearSources() override;
  void FillDatabases() override;
  int SourceCount() const override;
  void FormShow() override;
  void PreferencesChanged(std::uint8_t OldExportSource, bool OldExportViews) override;

  // --- Operations ---
  void ShowSystemTablesOption();
  // Shows the tabs that the preference ExportSource asks for.
  void ShowSourceTabs();
  void SetCurrentDatabase(const std::string& Name);
  void FillAvailableTables();
  void AddAvailableItem(const std::string& Name, int ImageIndex);
  void MoveToSelected(bool All);
  void MoveToAvailable(bool All);
  // The folder of a database in DatabaseDirs (empty when it has none).
  std::string DatabaseDir(const std::string& Name) const;
  // Enables the query actions and the editor for the focused node.
  void ActionListUpdate();

  // --- Event handlers ---
  void cbDatabasesChange(QComboBox* Box);
  void cbDatabasesDrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Selected);
  void edDBDirChange();
  void bbShowTablesClick();
  void chSystemTablesClick();
  void lstAvailableDblClick() { MoveToSelected(false); }
  void btnAddClick() { MoveToSelected(false); }
  void btnAddAllClick() { MoveToSelected(true); }
  void lstSelectedDblClick() { MoveToAvailable(false); }
  void btnRemClick() { MoveToAvailable(false); }
  void btnRemAllClick() { MoveToAvailable(true); }
  // A drag over a list is accepted only from the other list.
  bool lstAvailableDragOver(const QObject* Source) const { return Source == lstSelected; }
  void lstAvailableDragDrop() { MoveToAvailable(false); }
  bool lstSelectedDragOver(const QObject* Source) const { return Source == lstAvailable; }
  void lstSelectedDragDrop() { MoveToSelected(false); }
  void actAddQueryExecute();
  void actRenameQueryExecute();
  void actDelQueryExecute();
  void actClearQueriesExecute();
  void memQueryChange();
  void tlQueriesItemSelectedChange(QTreeWidgetItem* Item);
  void actLoadQueryExecute();
  void actSaveQueryExecute();
  // The file parts of loading and saving a query.
  void LoadQuery(const std::string& FileName);
  void SaveQuery(const std::string& FileName) const;

  // The dialogs, replaceable by tests: the input box (true on OK, Value holds the text) and the open
  // and save file dialogs (an empty name: cancelled).
  std::function<bool(const std::string& Caption, const std::string& Prompt, std::string& Value)> InputQuery;
  std::function<std::string()> OpenQueryFileName;
  std::function<std::string()> SaveQueryFileName;

protected:
  // Return without modifiers in edDatabase lists its tables.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Build();
  void SetEditorLines(const TStringList& Lines);
  void ShowDatabaseDir();
  void SetDBDirText(const std::string& Text);

  TfmWizard& W;
  bool settingEditor_ = false;
};

// Draws the entries of cbDatabases through the page.
class TDatabaseItemDelegate : public QStyledItemDelegate {
public:
  TDatabaseItemDelegate(TfmWizardSource* Page, QObject* Parent) : QStyledItemDelegate(Parent), page_(Page) {}
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
  TfmWizardSource* page_;
};
