// The options page of the wizard: the export item list lstTables ("Tables for Export") with one item
// per chosen table, view and query, and the options frame that edits the selected item, or, with
// several items selected, a common item whose every change is copied by property name into each
// selected item.
#pragma once
#include <QTreeWidgetItem>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fruExportOptions.h"  // TExportItemState
#include "fuWizard.h"
#include "stringlist.h"

class QObject;
class QPushButton;
class QTreeWidget;
class TExportTable;
class TfrmExportOptions;
class TWizardOptions;
enum class TFormatOptions : std::uint8_t;

// A table or view chosen on the source page (an item of lstSelected): its text "database.name" and
// its image (1 table, 3 view).
struct TChosenTable {
  std::string Text;
  int ImageIndex = 1;
};

// A query of the source page (a query node of tlQueries): the text of its database node, its own
// text and its SQL lines.
struct TChosenQuery {
  std::string DatabaseName;
  std::string Name;
  TStringList SQL;
};

// An item of the export list: text "database.name", image 1 (table), 2 (query) or 3 (view), and the
// item's settings, which it owns. An item that goes away, however it is deleted, is first detached
// from the options frame and stops being the reference item of the merge.
class TExportListItem : public QTreeWidgetItem {
public:
  TExportListItem(TWizardOptions& Page, const std::string& Text, int ImageIndex,
                  std::unique_ptr<TExportTable> Table);
  ~TExportListItem() override;
  TExportListItem(const TExportListItem&) = delete;
  TExportListItem& operator=(const TExportListItem&) = delete;

  std::string Text() const;
  int ImageIndex() const { return imageIndex_; }
  bool IsQuery() const;
  TExportTable* Table() const { return table_.get(); }
  // The option template an item of a loaded configuration was read from: its field settings take
  // effect when the fields are first loaded (empty for every other item).
  std::string TemplateFileName;
  // The order of the exported fields as the user set it and the template's warnings.
  TExportItemState State;

private:
  TWizardOptions* page_;
  int imageIndex_;
  std::unique_ptr<TExportTable> table_;
};

class TWizardOptions : public TWizardOptionsPage {
public:
  // Builds the page's controls into the window's options page.
  explicit TWizardOptions(TfmWizard& Wizard);
  ~TWizardOptions() override;
  TWizardOptions(const TWizardOptions&) = delete;
  TWizardOptions& operator=(const TWizardOptions&) = delete;

  // Where the chosen sources come from (lstSelected and the query nodes of tlQueries, in list and
  // tree order): by default the window's source page; unset means none.
  std::function<std::vector<TChosenTable>()> SelectedTables;
  std::function<std::vector<TChosenQuery>()> Queries;

  // --- Controls (all inside Body, which the page removes when it goes) ---
  QWidget* Body;
  QTreeWidget* lstTables;
  QPushButton* btnSelectAllTables;
  TfrmExportOptions* frExportOptions;

  // The item the merged options start from; none when no item is selected.
  TExportListItem* ReferenceItem = nullptr;

  // --- The page as the window sees it ---
  void ClearItems() override;
  void PrepareExportItems() override;
  void Activate() override;
  std::vector<TWizardExportItem> ExportItems() const override;

  // --- The item list ---
  int ItemCount() const;
  TExportListItem* Item(int Index) const;
  // The first item whose text equals Text without regard to case, or none.
  TExportListItem* FindItem(const std::string& Text) const;
  // The selected items in list order.
  std::vector<TExportListItem*> SelectedItems() const;
  // Appends an item that holds Table.
  TExportListItem* AddItem(const std::string& Text, int ImageIndex, std::unique_ptr<TExportTable> Table);
  void DeleteItem(TExportListItem* Item);
  // A new item's settings: names, the preferences' display formats, the destination file in the
  // database's export folder; fields are not loaded here.
  std::unique_ptr<TExportTable> NewExportTable(const std::string& DatabaseName, const std::string& TableName,
                                               const TStringList* SQL) const;
  // The destination file of a new item: the database's export folder (the program's folder when
  // it has none), the name with "/" replaced by "_", and ".xls".
  std::string DefaultFileName(const std::string& DatabaseName, const std::string& TableName) const;
  void AddTableItems();
  void AddQueryItems();
  // Reads the item's option template again once its fields are loaded, keeping its destination;
  // the template's field order and its warnings go to State.
  static void ApplyFieldSettings(TExportTable& Table, const std::string& TemplateFileName, TExportItemState& State);
  // Called for every item that goes away (by the item itself).
  void lstTablesItemDeletion(TExportListItem* Item);
  // When the frame shows Table: leaves the frame with no item and with nothing of Table's fields.
  void DetachFromFrame(TExportTable* Table);

  // --- Following the selection ---
  // Does nothing while the window fills the lists or when Sender is not the item list.
  void lstTablesAfterSelectionChange(QObject* Sender);
  void ShowTableOptions(TExportListItem* Item);
  void ShowCommonOptions();
  // Merges the selected items into CommonTable (ReferenceItem first).
  void MergeIntoCommonTable();
  // Whether the merge lists a format's own options (PDF's are listed, with every setting kept).
  static bool MergesOptionsOf(TFormatOptions Options);
  void CommonTableChanged(TExportTable* Sender, const std::string& PropName);
  void AttachCommonTable();
  void DetachCommonTable();
  void btnSelectAllTablesClick();
  // The frame's look for Count selected items: with two or more, no destination file and no field,
  // caption, Excel field or user format settings.
  void SetMultiSelectLook(int Count);

private:
  TfmWizard& wizard_;
  bool destroying_ = false;
};

// Creates the options page for the window and plugs it in; the window owns it.
TWizardOptions& InstallWizardOptionsPage(TfmWizard& Wizard);
