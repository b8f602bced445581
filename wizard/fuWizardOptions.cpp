// The options page: the export item list and the options frame, editing one item or several at once.
#include "fuWizardOptions.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <any>
#include <span>

#include "duWizard.h"
#include "exceptions.h"
#include "files.h"
#include "format.h"
#include "fruExportOptions.h"
#include "fuWizardSource.h"
#include "kivControls.h"
#include "kivDialogs.h"
#include "ExportFormats.h"
#include "OptionTemplate.h"
#include "properties.h"
#include "tbClasses.h"
#include "tbCommon.h"
#include "text.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// ----------------------------------------------------------------------------------------------
// Property values by kind

// The value a disagreement leaves: empty text, 0, False, the character 0, the first enumeration value.
std::any ZeroValue(TTypeKind kind) {
  // Integer and enumeration kinds both give an int 0, so they must be stored as int for
  // SameValue's casts to match. Any kind not listed, such as an object, gets an empty std::any.
  switch (kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkEnumeration: return std::any(0);
    case TTypeKind::tkInt64: return std::any(std::int64_t{0});
    case TTypeKind::tkBool: return std::any(false);
    case TTypeKind::tkChar: return std::any('\0');
    case TTypeKind::tkFloat: return std::any(0.0);
    case TTypeKind::tkString: return std::any(std::string());
    default: return {};
  }
}

// Each kind is read with the same C++ type that ZeroValue stores, and a value held as another type
// makes std::any_cast throw std::bad_any_cast. An unlisted kind never agrees, so ApplyRules writes
// that kind's empty value unless its rule is Keep.
bool SameValue(TTypeKind kind, const std::any& a, const std::any& b, bool anyCase) {
  switch (kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkEnumeration: return std::any_cast<int>(a) == std::any_cast<int>(b);
    case TTypeKind::tkInt64: return std::any_cast<std::int64_t>(a) == std::any_cast<std::int64_t>(b);
    case TTypeKind::tkBool: return std::any_cast<bool>(a) == std::any_cast<bool>(b);
    case TTypeKind::tkChar: return std::any_cast<char>(a) == std::any_cast<char>(b);
    case TTypeKind::tkFloat: return std::any_cast<double>(a) == std::any_cast<double>(b);
    case TTypeKind::tkString: {
      const auto& x = std::any_cast<const std::string&>(a);
      const auto& y = std::any_cast<const std::string&>(b);
      return anyCase ? SameText(x, y) : x == y;
    }
    default: return false;
  }
}

// Whether an object property's value is a missing object.
template <class O>
bool IsNull(const std::any& v, bool& known) {
  // The pointer form of any_cast yields null unless the held type is exactly O*, so a TFont stored
  // as TObject* only matches the TObject check. A mismatch returns false without touching known.
  if (const O* const* p = std::any_cast<O*>(&v)) {
    known = true;
    return *p == nullptr;
  }
  return false;
}

// An empty std::any counts as missing. A value of any type not checked below counts as present.
bool IsMissingObject(const std::any& v) {
  if (!v.has_value()) return true;
  bool known = false;
  bool null = IsNull<TFont>(v, known) || IsNull<TxlsFormat>(v, known) || IsNull<TxlsFormats>(v, known) ||
              IsNull<TxlsFieldFormats>(v, known) || IsNull<TPDFFont>(v, known) || IsNull<TStringList>(v, known) ||
              IsNull<TObject>(v, known);
  return null;
}

// ----------------------------------------------------------------------------------------------
// The merge table

using TMerge = TOptionMerge;

// Name is looked up with GetPropInfo on each table, and How chooses between copying the reference
// item's value and comparing it with the others.
struct TMergeRule {
  const char* Name;
  TMerge How;
};

// These apply to every multi-selection, whatever the formats. Copy takes the reference item's
// value. Compare keeps a value all items share and otherwise writes the kind's empty value:
// IntegerFormat "#,##0" on one item and "0" on another leaves empty text, and SkipRecCount 3 and 5
// leave 0.
const TMergeRule AlwaysRules[] = {
    {"ShowFile", TMerge::Copy},         {"PrintFile", TMerge::Copy},       {"GoToFirstRecord", TMerge::Copy},
    {"AllowCaptions", TMerge::Copy},    {"SkipRecCount", TMerge::Compare}, {"ExportRecCount", TMerge::Compare},
    {"IntegerFormat", TMerge::Compare}, {"FloatFormat", TMerge::Compare},  {"DateFormat", TMerge::Compare},
    {"TimeFormat", TMerge::Compare},    {"DateTimeFormat", TMerge::Compare}, {"CurrencyFormat", TMerge::Compare},
    {"BooleanTrue", TMerge::Compare},   {"BooleanFalse", TMerge::Compare}, {"NullString", TMerge::Compare},
    {"Header", TMerge::Compare},        {"Footer", TMerge::Compare},
};

// The rules and, after them, each option of the structs, in their order, as its descriptor says.
template <class... O>
std::vector<TMergeRule> WithOptions(std::initializer_list<TMergeRule> rules) {
  // The explicit rules come first, then each struct's descriptors in template order. The fold
  // expression calls O::Options() once per struct, and descriptors marked None are skipped.
  std::vector<TMergeRule> all(rules);
  const auto add = [&all](const auto& descriptors) {
    for (const auto& d : descriptors)
      if (d.Merge != TMerge::None) all.push_back({d.Property, d.Merge});
  };
  (add(O::Options()), ...);
  return all;
}

// These tables are built once at program start-up, so each O::Options() runs during static
// initialisation.
const std::vector<TMergeRule> RTFRules = WithOptions<TRTFPageOptions>({});

// The four Excel format objects are copied from the reference item and never compared.
const std::vector<TMergeRule> XLSRules = WithOptions<TXLSSheetOptions>({
    {"XLSHeaderFormat", TMerge::Copy},     {"XLSCaptionFormat", TMerge::Copy},
    {"XLSAggregateFormat", TMerge::Copy},  {"XLSFooterFormat", TMerge::Copy},
});

const std::vector<TMergeRule> HTMLRules =
    WithOptions<THTMLPageOptions, THTMLPageSetOptions, THTMLBodyOptions, THTMLTableSpacing, THTMLTableLook>({});

const std::vector<TMergeRule> XMLRules = WithOptions<TXMLDeclaration>({});

const std::vector<TMergeRule> SQLRules = WithOptions<TSQLOptions>({});

// CSVQuoteStrings is copied ahead of the descriptor-driven TXT options.
const std::vector<TMergeRule> TXTRules = WithOptions<TTXTOptions>({
    {"CSVQuoteStrings", TMerge::Copy},
});

const std::vector<TMergeRule> CSVRules = WithOptions<TCSVOptions>({});

// The merge of each format's own options (as the table of formats names them) when all the
// selected items have that format. PDF has no rule: every PDF setting keeps the common table's value.
struct TFormatMerge {
  TFormatOptions Options;
  std::span<const TMergeRule> Rules;
  bool Fonts = false;  // the default and header fonts, where they agree on their look
};

// PDF is listed with an empty span, so FormatMergeOf finds it and MergesOptionsOf is true, but no
// PDF rule runs. RTF is the only entry that also merges fonts.
const TFormatMerge FormatMerges[] = {
    {TFormatOptions::XLS, XLSRules}, {TFormatOptions::RTF, RTFRules, true}, {TFormatOptions::HTML, HTMLRules},
    {TFormatOptions::TXT, TXTRules}, {TFormatOptions::CSV, CSVRules},       {TFormatOptions::XML, XMLRules},
    {TFormatOptions::PDF, {}},       {TFormatOptions::SQL, SQLRules},
};

// Linear search that returns the first entry for the options. Null means the format has no own
// merge, and MergeIntoCommonTable then stops after the common rules.
const TFormatMerge* FormatMergeOf(TFormatOptions options) {
  for (const TFormatMerge& merge : FormatMerges)
    if (merge.Options == options) return &merge;
  return nullptr;
}

// Values always come from the reference table r; the others are only read for comparison. A
// property that GetPropInfo cannot find, or that lacks a getter or setter, throws as soon as a
// merge reaches its rule.
void ApplyRules(std::span<const TMergeRule> rules, const TExportTable& r, const std::vector<const TExportTable*>& others,
                TExportTable& common) {
  for (const TMergeRule& rule : rules) {
    const TPropInfo* p = GetPropInfo(r, rule.Name);
    if (!p || !p->Get || !p->Set) throw Exception(Format("Unknown property: \"%s\"", {rule.Name}));
    std::any value = p->Get(r);
    if (rule.How == TMerge::Copy) {
      p->Set(common, value);
      continue;
    }
    const bool anyCase = rule.How == TMerge::CompareAnyCase;
    // std::all_of over an empty list is true, so when no other selected item has a table, every
    // compared value of r is taken.
    const bool agree = std::all_of(others.begin(), others.end(), [&](const TExportTable* o) {
      return SameValue(p->Kind, value, p->Get(*o), anyCase);
    });
    // With Keep, a disagreement leaves whatever value common already held, which may come from an
    // earlier merge, since the common table outlives a selection.
    if (agree) p->Set(common, value);
    else if (rule.How != TMerge::Keep) p->Set(common, ZeroValue(p->Kind));
  }
}

// Fonts agree on their name (any case), size and style.
bool SameFontLook(const TFont& a, const TFont& b) {
  // The name is compared without regard to case, while size and style must be equal.
  return SameText(a.Name, b.Name) && a.Size == b.Size && a.Style == b.Style;
}

// Getter and setter are member pointers, so one routine serves both RTF fonts. On the first
// disagreement it returns, leaving common's font unchanged rather than emptied.
void MergeFont(const TFont& (TExportTable::*get)() const, void (TExportTable::*set)(const TObject&),
               const TExportTable& r, const std::vector<const TExportTable*>& others, TExportTable& common) {
  const TFont& font = (r.*get)();
  for (const TExportTable* o : others)
    if (!SameFontLook(font, (o->*get)())) return;
  (common.*set)(font);
}


// Makes a sheet the shown one of its page control, both found by name in the frame.
void ShowSheet(QWidget* frame, const char* pages, const char* sheet) {
  // findChild searches the whole frame by object name. If either widget is missing, or the sheet
  // is not a page of that tab widget, nothing changes.
  auto* control = frame->findChild<QTabWidget*>(pages);
  auto* page = frame->findChild<QWidget*>(sheet);
  if (control && page && control->indexOf(page) >= 0) control->setCurrentWidget(page);
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Items

TExportListItem::TExportListItem(TWizardOptions& Page, const std::string& Text, int ImageIndex,
                                 std::unique_ptr<TExportTable> Table)
    : page_(&Page), imageIndex_(ImageIndex), table_(std::move(Table)) {
  // Column 0's text is the item's key: Text() reads it back for FindItem and for matching items
  // against the chosen sources.
  setText(0, Q(Text));
  // A long name is shown shortened (the list's delegate): the tooltip has it whole.
  setToolTip(0, Q(Text));
  // The icon is set only when dmWizard exists, but the image index is stored regardless, and
  // IsQuery relies on it.
  if (dmWizard) setIcon(0, TdmWizard::Image(dmWizard->ListImages, ImageIndex));
}

// Every item calls back into its page when deleted, so the page must outlive all its items; the
// page's destructor deletes them before anything else of its own.
TExportListItem::~TExportListItem() { page_->lstTablesItemDeletion(this); }

std::string TExportListItem::Text() const { return text(0).toStdString(); }

bool TExportListItem::IsQuery() const { return imageIndex_ == liQuery; }

// ----------------------------------------------------------------------------------------------
// The page

TWizardOptions::TWizardOptions(TfmWizard& Wizard) : wizard_(Wizard) {
  // The sources are those of whichever source page the window has when the page is entered.
  SelectedTables = [&Wizard] {
    // The cast is redone on each call, so a source page installed later is picked up. A source
    // page of another type yields no sources.
    auto* source = dynamic_cast<TfmWizardSource*>(&Wizard.SourcePage());
    return source ? source->ChosenTables() : std::vector<TChosenTable>{};
  };
  Queries = [&Wizard] {
    auto* source = dynamic_cast<TfmWizardSource*>(&Wizard.SourcePage());
    return source ? source->ChosenQueries() : std::vector<TChosenQuery>{};
  };
  // The page's controls live in a body of their own inside the window's options page, so that a
  // page that replaces another finds the place free.
  QWidget* outer = Wizard.paOptions;
  // An existing layout of the window's page is reused; otherwise a margin-free vertical one is
  // created, so Body fills the page.
  QLayout* outerLayout = outer->layout();
  if (!outerLayout) {
    outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(0, 0, 0, 0);
  }
  // Body is the one parent of all the page's controls, so deleting it in the destructor removes
  // them all.
  Body = new QWidget(outer);
  Body->setObjectName("paOptionsBody");
  outerLayout->addWidget(Body);
  QWidget* host = Body;
  auto* row = new QHBoxLayout(host);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(6);

  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  lstTables = new QTreeWidget(host);
  lstTables->setObjectName("lstTables");
  lstTables->setColumnCount(1);
  lstTables->setHeaderLabels({"Tables for Export"});
  lstTables->header()->setStretchLastSection(true);
  lstTables->setRootIsDecorated(false);
  // Extended selection allows several items at once, which switches the frame to the merged common
  // table.
  lstTables->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lstTables->setMinimumWidth(150);
  lstTables->setMaximumWidth(150);
  // A long name gives up the database (the part the items share) before the table's name.
  lstTables->setItemDelegate(new TNameElideDelegate(lstTables));
  left->addWidget(lstTables, 1);
  btnSelectAllTables = new QPushButton("Select all", host);
  btnSelectAllTables->setObjectName("btnSelectAllTables");
  btnSelectAllTables->setAutoDefault(false);
  // It stays disabled until PrepareExportItems finds at least two items.
  btnSelectAllTables->setEnabled(false);
  left->addWidget(btnSelectAllTables);
  row->addLayout(left);

  frExportOptions = new TfrmExportOptions(host);
  frExportOptions->setObjectName("frExportOptions");
  row->addWidget(frExportOptions, 1);

  // The frame's first sheets and the screen's font names.
  ShowSheet(frExportOptions, "Pages", "tshExportType");
  ShowSheet(frExportOptions, "pcExportType", "tshExportFormats");
  ShowSheet(frExportOptions, "pcHTML", "tshHTMLPreview");
  ShowSheet(frExportOptions, "pcXLS", "tshXLSDataFormat");
  ShowSheet(frExportOptions, "pcXLSFormats", "tshXLSFields");
  ShowSheet(frExportOptions, "pcXLSDataFormat", "tshXLSFont");
  // The frame's font lists are filled from the fonts installed on the system.
  frExportOptions->FillFontNames(QFontDatabase::families());

  // Every selection change reaches the handler, including those made in code. The handler drops
  // them while UpdatingLists is set, and lstTables as the context object ends the connection with
  // the list.
  QObject::connect(lstTables->selectionModel(), &QItemSelectionModel::selectionChanged, lstTables, [this] {
    HandleEvent(lstTables, [this] { lstTablesAfterSelectionChange(lstTables); });
  });
  QObject::connect(btnSelectAllTables, &QPushButton::clicked, lstTables,
                   [this] { HandleEvent(lstTables, [this] { btnSelectAllTablesClick(); }); });
}

TWizardOptions::~TWizardOptions() {
  // Set first, so selection signals fired while items are removed below are ignored by
  // lstTablesAfterSelectionChange.
  destroying_ = true;
  // Clearing OnChangeEx means the common table holds no callback into this page after it is gone.
  if (wizard_.CommonTable) DetachCommonTable();
  frExportOptions->SetExportTable(nullptr);
  ReferenceItem = nullptr;
  // The page's controls go with it (items first: they detach themselves from the frame).
  while (lstTables->topLevelItemCount() > 0) delete lstTables->takeTopLevelItem(lstTables->topLevelItemCount() - 1);
  QObject::disconnect(lstTables->selectionModel(), nullptr, lstTables, nullptr);
  QObject::disconnect(btnSelectAllTables, nullptr, lstTables, nullptr);
  // Deleting Body takes every control of the page with it, leaving the window's options page empty
  // for a replacement.
  delete Body;
}

TWizardOptions& InstallWizardOptionsPage(TfmWizard& Wizard) {
  // The returned reference stays valid only as long as the window keeps this page.
  auto page = std::make_unique<TWizardOptions>(Wizard);
  TWizardOptions& result = *page;
  Wizard.SetOptionsPage(std::move(page));
  return result;
}

// --- The item list ---

int TWizardOptions::ItemCount() const { return lstTables->topLevelItemCount(); }

TExportListItem* TWizardOptions::Item(int Index) const {
  // Null when Index is out of range or the row is not an export item; callers skip null.
  return dynamic_cast<TExportListItem*>(lstTables->topLevelItem(Index));
}

TExportListItem* TWizardOptions::FindItem(const std::string& Text) const {
  for (int i = 0; i < ItemCount(); ++i) {
    TExportListItem* item = Item(i);
    // With two items differing only in case, the earlier one is found.
    if (item && SameText(item->Text(), Text)) return item;
  }
  return nullptr;
}

std::vector<TExportListItem*> TWizardOptions::SelectedItems() const {
  std::vector<TExportListItem*> result;
  for (int i = 0; i < ItemCount(); ++i) {
    TExportListItem* item = Item(i);
    if (item && item->isSelected()) result.push_back(item);
  }
  return result;
}

TExportListItem* TWizardOptions::AddItem(const std::string& Text, int ImageIndex,
                                         std::unique_ptr<TExportTable> Table) {
  // The list takes ownership of the item, and the item owns Table.
  auto* item = new TExportListItem(*this, Text, ImageIndex, std::move(Table));
  lstTables->addTopLevelItem(item);
  return item;
}

// takeTopLevelItem only unlinks the item; the delete then runs its destructor, which detaches it.
// An item not in the list is still deleted.
void TWizardOptions::DeleteItem(TExportListItem* Item) {
  const int index = lstTables->indexOfTopLevelItem(Item);
  if (index >= 0) lstTables->takeTopLevelItem(index);
  delete Item;
}

void TWizardOptions::lstTablesItemDeletion(TExportListItem* Item) {
  // Clearing it here keeps ReferenceItem from pointing at a deleted item.
  if (Item == ReferenceItem) ReferenceItem = nullptr;
  DetachFromFrame(Item->Table());
}

void TWizardOptions::DetachFromFrame(TExportTable* Table) {
  // The frame is left alone unless it currently shows exactly this table.
  if (!Table || frExportOptions->AttachedTable() != Table) return;
  frExportOptions->SetExportTable(nullptr);
}

void TWizardOptions::ClearItems() {
  while (ItemCount() > 0) DeleteItem(Item(ItemCount() - 1));
  ReferenceItem = nullptr;
  btnSelectAllTables->setEnabled(false);
}

std::vector<TWizardExportItem> TWizardOptions::ExportItems() const {
  std::vector<TWizardExportItem> items;
  // Each entry holds pointers into a live item, valid only until that item is deleted, for example
  // by ClearItems or PrepareExportItems.
  for (int i = 0; i < ItemCount(); ++i)
    if (TExportListItem* item = Item(i)) items.push_back({item->Text(), item->Table(), &item->State});
  return items;
}

std::string TWizardOptions::DefaultFileName(const std::string& DatabaseName, const std::string& TableName) const {
  // The folder set for the database, or the application's own folder when none is set. The
  // extension is ".xls" whatever the export type.
  std::string folder = wizard_.DatabaseDirs.Values(DatabaseName);
  if (folder.empty()) folder = QCoreApplication::applicationDirPath().toStdString();
  folder = IncludeTrailingPathDelimiter(folder);
  return folder + SafeFileName(TableName) + ".xls";
}

std::unique_ptr<TExportTable> TWizardOptions::NewExportTable(const std::string& DatabaseName,
                                                             const std::string& TableName,
                                                             const TStringList* SQL) const {
  auto table = std::make_unique<TExportTable>(false);
  table->DatabaseName = DatabaseName;
  table->TableName = TableName;
  table->SetSQLTableName(TableName);
  // An item counts as a query exactly when SQL is passed, and the lines are copied into the table.
  table->IsQuery = SQL != nullptr;
  if (SQL) table->SQL.Assign(*SQL);
  // The wizard's preferences must be set; new items take their display formats from them.
  const TTbExportPreferences& p = *wizard_.Preferences;
  table->SetIntegerFormat(p.IntegerFormat);
  table->SetFloatFormat(p.FloatFormat);
  table->SetCurrencyFormat(p.CurrencyFormat);
  table->SetDateFormat(p.DateFormat);
  table->SetTimeFormat(p.TimeFormat);
  table->SetDateTimeFormat(p.DateTimeFormat);
  table->SetBooleanTrue(p.BooleanTrue);
  table->SetBooleanFalse(p.BooleanFalse);
  table->SetNullString(p.NullString);
  table->FileName = DefaultFileName(DatabaseName, TableName);
  return table;
}

void TWizardOptions::PrepareExportItems() {
  // Processing events lets the status message paint before the slow field loading starts.
  wizard_.ShowStatus("Loading fields...", "");
  QCoreApplication::processEvents();
  // While UpdatingLists is true, the selection handler ignores the many changes that deleting and
  // adding items cause.
  wizard_.UpdatingLists = true;
  lstTables->setUpdatesEnabled(false);
  // finish runs on both the normal path and the exception path, so updates and the flag are always
  // restored before the exception propagates.
  auto finish = [this] {
    lstTables->setUpdatesEnabled(true);
    wizard_.UpdatingLists = false;
    wizard_.ShowStatus("", "");
  };
  try {
    // Each source list is read once here. AddTableItems and AddQueryItems read the sources again.
    const std::vector<TChosenTable> tables = SelectedTables ? SelectedTables() : std::vector<TChosenTable>{};
    const std::vector<TChosenQuery> queries = Queries ? Queries() : std::vector<TChosenQuery>{};
    // Items whose source is gone.
    for (int i = ItemCount() - 1; i >= 0; --i) {
      TExportListItem* item = Item(i);
      if (!item) continue;
      const std::string text = item->Text();
      bool keep = false;
      // Matching here is case-sensitive, unlike FindItem: query "Totals" of database "shop" keeps
      // item "shop.Totals" but not "Shop.Totals".
      if (item->IsQuery()) {
        for (const TChosenQuery& q : queries)
          if (q.DatabaseName + "." + q.Name == text) keep = true;
      } else {
        for (const TChosenTable& t : tables)
          if (t.Text == text) keep = true;
      }
      if (!keep) DeleteItem(item);
    }
    AddTableItems();
    AddQueryItems();
    // Repainting resumes before the first row is made current. That change is still ignored
    // because UpdatingLists is set; the explicit call after finish handles it.
    lstTables->setUpdatesEnabled(true);
    if (ItemCount() > 0) {
      QModelIndex first = lstTables->model()->index(0, 0);
      lstTables->selectionModel()->setCurrentIndex(first,
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  lstTablesAfterSelectionChange(lstTables);
  // Select all is only offered when there are at least two items to select.
  btnSelectAllTables->setEnabled(ItemCount() > 1);
}

void TWizardOptions::AddTableItems() {
  // After a configuration is loaded, its items get their fields once. The flag is cleared so later
  // visits skip this step.
  if (wizard_.ConfigurationLoaded && ItemCount() > 0) {
    for (int i = 0; i < ItemCount(); ++i) {
      TExportListItem* item = Item(i);
      TExportTable* table = item ? item->Table() : nullptr;
      if (!table) continue;
      // The frame must never show fields that are about to go.
      DetachFromFrame(table);
      table->LoadFields();
      // The template name is cleared after use, so its field settings are applied only on this
      // first load.
      if (!item->TemplateFileName.empty()) ApplyFieldSettings(*table, item->TemplateFileName, item->State);
      item->TemplateFileName.clear();
    }
    wizard_.ConfigurationLoaded = false;
  }
  // With ExportSource 1 no table items are added, although the configuration's items above were
  // still reloaded.
  if (wizard_.Preferences->ExportSource == 1) return;
  if (!SelectedTables) return;
  for (const TChosenTable& chosen : SelectedTables()) {
    wizard_.ShowStatus("Loading fields...", chosen.Text);
    QCoreApplication::processEvents();
    // An item that already exists, matched without regard to case, keeps its settings and fields.
    if (FindItem(chosen.Text)) continue;
    // The text splits at its first dot: "shop.orders" gives "shop" and "orders", and "a.b.c" gives
    // "a" and "b.c". Text without a dot becomes the database name with an empty table name.
    const std::size_t dot = chosen.Text.find('.');
    const std::string database = chosen.Text.substr(0, dot);
    const std::string name = dot == std::string::npos ? std::string() : chosen.Text.substr(dot + 1);
    std::unique_ptr<TExportTable> table = NewExportTable(database, name, nullptr);
    // Fields load before the item is added, so if LoadFields throws the unique_ptr frees the table
    // and no item appears.
    table->LoadFields();
    AddItem(chosen.Text, chosen.ImageIndex, std::move(table));
  }
}

void TWizardOptions::ApplyFieldSettings(TExportTable& Table, const std::string& TemplateFileName,
                                        TExportItemState& State) {
  // The template was read when the configuration was loaded, before the item had fields; read
  // again it gives the fields their settings as Tabrun does. The destination file and the type
  // stay as the configuration set them after the template.
  const std::string fileName = Table.FileName;
  const TAllowedExport type = Table.ExportType();
  TOptionTemplateView view = TemplateViewOf(Table);
  // Cleared first, so only warnings from this reading remain.
  State.TemplateNotes.clear();
  LoadOptionTemplate(Table, view, TemplateFileName, &State.TemplateNotes);
  State.ExportOrder = FieldNames(view.ExportedFields);
  Table.SetExportType(type);
  Table.FileName = fileName;
}

void TWizardOptions::AddQueryItems() {
  // With ExportSource 0 no query items are added or reloaded.
  if (wizard_.Preferences->ExportSource == 0) return;
  if (!Queries) return;
  for (const TChosenQuery& query : Queries()) {
    wizard_.ShowStatus("Loading fields...", query.Name);
    QCoreApplication::processEvents();
    // The same "database.name" key that PrepareExportItems uses to keep query items.
    const std::string key = query.DatabaseName + "." + query.Name;
    if (TExportListItem* item = FindItem(key)) {
      TExportTable* table = item->Table();
      if (!table) continue;
      const bool changed = table->SQL.Text() != query.SQL.Text();
      // An existing query is reloaded only when its SQL text changed or it has no fields yet.
      if (table->Fields.Count() > 0 && !changed) continue;
      TStringList old;
      if (changed) {
        old.Assign(table->SQL);
        table->SQL.Assign(query.SQL);
      }
      // Detaching before the reload keeps the frame from showing fields that LoadFields replaces.
      DetachFromFrame(table);
      try {
        table->LoadFields();
      } catch (...) {
        if (changed) table->SQL.Assign(old);
        throw Exception(Format("You have an error in %s SQL syntax", {table->TableName}));
      }
    } else {
      std::unique_ptr<TExportTable> table = NewExportTable(query.DatabaseName, query.Name, &query.SQL);
      try {
        table->LoadFields();
      } catch (const std::exception& e) {
        // The new table is freed and no item is added; the message carries the loader's own text.
        // Exceptions not derived from std::exception pass through unchanged.
        throw Exception(Format("You have error in SQL syntax in %s.\n\n%s", {query.Name, std::string(e.what())}));
      }
      AddItem(key, liQuery, std::move(table));
    }
  }
}

void TWizardOptions::Activate() {
  // Making the first row current selects it and, unless the lists are being filled, shows its
  // options through the selection handler.
  lstTables->setFocus();
  if (ItemCount() > 0) {
    QModelIndex first = lstTables->model()->index(0, 0);
    lstTables->selectionModel()->setCurrentIndex(first,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
}

// --- Following the selection ---

void TWizardOptions::lstTablesAfterSelectionChange(QObject* Sender) {
  // The destructor sets destroying_, so item removal there never reaches the frame.
  if (wizard_.UpdatingLists || destroying_ || !qobject_cast<QTreeWidget*>(Sender)) return;
  const std::vector<TExportListItem*> selected = SelectedItems();
  const int n = static_cast<int>(selected.size());
  // One selected item is always the reference. When the selection grows, the old reference stays
  // as long as it is still selected: with B selected, shift-adding A and C keeps B even though A
  // comes first.
  if (n == 0) ReferenceItem = nullptr;
  else if (n == 1) ReferenceItem = selected.front();
  else if (!ReferenceItem || !ReferenceItem->isSelected()) ReferenceItem = selected.front();
  SetMultiSelectLook(n);
  if (n == 1) ShowTableOptions(selected.front());
  else if (n >= 2) ShowCommonOptions();
  // Showing an item sets the frame's pages for its format; the look for the selection stays.
  SetMultiSelectLook(n);
}

void TWizardOptions::SetMultiSelectLook(int Count) {
  const bool several = Count >= 2;
  // The type is the one the frame shows; for a mixed selection the common table's type is aeNone.
  const TAllowedExport type = frExportOptions->ExportType();
  const TExportFormat& format = ExportFormatOf(type);
  // The destination file can only be edited with a single item and a format that chooses its own
  // file.
  const bool fileEnabled = !several && format.ChoosesFile;
  for (const char* name : {"bBrowse", "laFileName", "edFileName"})
    if (QWidget* w = frExportOptions->findChild<QWidget*>(name)) w->setEnabled(fileEnabled);
  const bool captions = format.CaptionsPage;
  if (QWidget* page = frExportOptions->findChild<QWidget*>("tshFields"))
    frExportOptions->SetPageShown(page, !several);
  if (QWidget* page = frExportOptions->findChild<QWidget*>("tshCaptions"))
    frExportOptions->SetPageShown(page, !several && captions);
  if (QWidget* page = frExportOptions->findChild<QWidget*>("tshXLSFields"))
    frExportOptions->SetPageShown(page, !several && format.Page == TFormatPage::XLS);
  if (QWidget* group = frExportOptions->findChild<QWidget*>("gbUserFormat"))
    group->setVisible(!several && type != aeNone);
}

void TWizardOptions::ShowTableOptions(TExportListItem* Item) {
  if (!Item || !Item->Table()) return;
  // UpdatingLists is set while the frame loads the item, so selection signals raised meanwhile are
  // ignored. It is reset on exceptions too.
  wizard_.UpdatingLists = true;
  try {
    frExportOptions->SetExportTable(Item->Table(), &Item->State);
  } catch (...) {
    wizard_.UpdatingLists = false;
    throw;
  }
  wizard_.UpdatingLists = false;
}

void TWizardOptions::ShowCommonOptions() {
  // With OnChangeEx cleared, the merge's own writes into the common table cannot reach
  // CommonTableChanged and be copied into the items.
  DetachCommonTable();
  MergeIntoCommonTable();
  TExportTable* common = wizard_.CommonTable.get();
  // A frame already showing the common table only refreshes; otherwise the table is attached to
  // the frame.
  if (frExportOptions->AttachedTable() == common) frExportOptions->ShowExportTable();
  else frExportOptions->SetExportTable(common);
  // The handler is installed last, so only edits made after the frame has loaded are passed on to
  // the items.
  AttachCommonTable();
}

void TWizardOptions::MergeIntoCommonTable() {
  // Without a reference item or a common table the common table is left as it is.
  if (!ReferenceItem || !ReferenceItem->Table() || !wizard_.CommonTable) return;
  const TExportTable& r = *ReferenceItem->Table();
  TExportTable& common = *wizard_.CommonTable;
  std::vector<const TExportTable*> others;
  for (TExportListItem* item : SelectedItems())
    if (item != ReferenceItem && item->Table()) others.push_back(item->Table());

  const TAllowedExport format = r.ExportType();
  const bool sameFormat = std::all_of(others.begin(), others.end(),
                                      [&](const TExportTable* o) { return o->ExportType() == format; });
  // The common rules run for any mix of formats. Mixed types, such as XLS with CSV, give aeNone
  // and skip every format-specific rule.
  ApplyRules(AlwaysRules, r, others, common);
  common.SetExportType(sameFormat ? format : aeNone);
  if (!sameFormat) return;
  const TFormatMerge* merge = FormatMergeOf(ExportFormatOf(format).Options);
  if (!merge) return;
  // For RTF the fonts are merged before the rules.
  if (merge->Fonts) {
    MergeFont(&TExportTable::RTFDefaultFont, &TExportTable::SetRTFDefaultFont, r, others, common);
    MergeFont(&TExportTable::RTFHeaderFont, &TExportTable::SetRTFHeaderFont, r, others, common);
  }
  ApplyRules(merge->Rules, r, others, common);
}

bool TWizardOptions::MergesOptionsOf(TFormatOptions Options) { return FormatMergeOf(Options) != nullptr; }

// One edited property is copied by name from Sender into every other selected item. Items lacking
// the property, a setter or a matching kind are skipped.
void TWizardOptions::CommonTableChanged(TExportTable* Sender, const std::string& PropName) {
  if (!Sender) return;
  const TPropInfo* source = GetPropInfo(*Sender, PropName);
  if (!source || !source->Get) return;
  for (TExportListItem* item : SelectedItems()) {
    TExportTable* table = item->Table();
    if (!table || table == Sender) continue;
    const TPropInfo* target = GetPropInfo(*table, PropName);
    if (!target || !target->Set || target->Kind != source->Kind) continue;
    switch (source->Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkInt64:
      case TTypeKind::tkEnumeration:
      case TTypeKind::tkBool:
      case TTypeKind::tkChar:
      case TTypeKind::tkFloat:
      case TTypeKind::tkString:
        // PDFGeometryDots picks out the page sizes and margins; for those the stored dots are
        // copied instead of the displayed value.
        if (int TExportTable::*dots = PDFGeometryDots(PropName)) {
          // A page size or margin is a length: the item takes the same points, whatever unit it
          // shows its own sizes in.
          table->*dots = Sender->*dots;
          // Copying a width or height switches the item to a user page format.
          if (dots == &TExportTable::PDFPageWidthDots || dots == &TExportTable::PDFPageHeightDots)
            table->SetPDFPageFormat(pfUser);
        } else {
          target->Set(*table, source->Get(*Sender));
        }
        break;
      case TTypeKind::tkClass: {
        std::any value = source->Get(*Sender);
        // An object is copied only when both the new value and the item's current one exist;
        // otherwise the item keeps its object.
        if (IsMissingObject(value) || !target->Get || IsMissingObject(target->Get(*table))) break;
        target->Set(*table, value);
        break;
      }
      default: break;
    }
  }
  // A new format makes the frame show its pages; the look for several items stays.
  if (SameText(PropName, "ExportType")) SetMultiSelectLook(static_cast<int>(SelectedItems().size()));
}

void TWizardOptions::AttachCommonTable() {
  if (!wizard_.CommonTable) return;
  // The lambda captures this, so the destructor detaches it before the page goes. Any earlier
  // handler is replaced.
  wizard_.CommonTable->OnChangeEx = [this](TExportTable* Sender, const std::string& PropName) {
    CommonTableChanged(Sender, PropName);
  };
}

void TWizardOptions::DetachCommonTable() {
  if (wizard_.CommonTable) wizard_.CommonTable->OnChangeEx = nullptr;
}

void TWizardOptions::btnSelectAllTablesClick() {
  // Selecting all under UpdatingLists suppresses the per-change handling. The single explicit call
  // below then merges the whole selection once.
  wizard_.UpdatingLists = true;
  try {
    lstTables->selectAll();
  } catch (...) {
    wizard_.UpdatingLists = false;
    throw;
  }
  wizard_.UpdatingLists = false;
  lstTables->setFocus();
  lstTablesAfterSelectionChange(lstTables);
}
