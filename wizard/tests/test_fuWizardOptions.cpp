// The options page without a server: items and their texts, following the selection of the export
// list, the merge of several selected items into the common item, and copying each change of the
// common item into every selected item (and nothing else). Runs without a display.
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <any>
#include <map>
#include <sstream>

#include "WizardTestSupport.h"
#include "fruExportOptions.h"
#include "fuWizard.h"
#include "fuWizardOptions.h"
#include "properties.h"
#include "tbClasses.h"
#include "tbCommon.h"

namespace {

// Every published value of an item as text (objects and events left out), by property name.
std::map<std::string, std::string> Snapshot(const TExportTable& t) {
  // Snapshot walks the table's published properties through the reflection info and turns each
  // value into text, so that two snapshots can be compared whatever the property's type.
  std::map<std::string, std::string> values;
  for (const TPropInfo* p : t.ClassInfo().Props()) {
    std::any v = p->Get(t);
    std::ostringstream s;
    // Each kind is read with the C++ type that kind stores; if a property held another type,
    // std::any_cast would throw std::bad_any_cast and fail the test rather than record a wrong
    // value.
    switch (p->Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkEnumeration: s << std::any_cast<int>(v); break;
      case TTypeKind::tkBool: s << std::any_cast<bool>(v); break;
      // A char is written as its number, so that a NUL or tab separator still gives visible text
      // such as "0" or "9".
      case TTypeKind::tkChar: s << static_cast<int>(std::any_cast<char>(v)); break;
      case TTypeKind::tkFloat: s << std::any_cast<double>(v); break;
      case TTypeKind::tkString: s << std::any_cast<std::string>(v); break;
      // Kinds not listed, such as objects and events, skip the map insertion, so they never appear
      // in a snapshot and never count as changed.
      default: continue;
    }
    values[p->Name] = s.str();
  }
  // FileName is added by hand so that Changed also notices a changed output path; if a published
  // property of that name exists, this entry replaces its value.
  values["FileName"] = t.FileName;
  return values;
}

// The names whose values differ between two snapshots.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  // Only the keys of before are visited; at() throws std::out_of_range if after lacks one, which
  // cannot happen for two snapshots of the same class. Names come back in the map's sorted order.
  std::vector<std::string> names;
  for (const auto& [name, value] : before)
    if (after.at(name) != value) names.push_back(name);
  return names;
}

// Fixture with a wizard window that is never shown, its options page installed, and the page's
// export options frame kept for direct checks. Page and Frame are taken from W, so W must outlive
// their use.
class OptionsPageTest : public WizardTest {
protected:
  // Page and Frame are plain pointers into the window built here; nothing else keeps them valid.
  void SetUp() override {
    WizardTest::SetUp();
    W = std::make_unique<TfmWizard>();
    Page = &InstallWizardOptionsPage(*W);
    Frame = Page->frExportOptions;
  }
  void TearDown() override {
    // The window is destroyed before the base fixture's TearDown, reversing the order of SetUp.
    W.reset();
    WizardTest::TearDown();
  }

  // Creates a table for database "db" with no SQL, sets its export type, then hands ownership to
  // the page, which lists it as "db.<name>". The returned pointer belongs to the page and lasts
  // only while the item exists.
  TExportListItem* Add(const std::string& name, TAllowedExport type, int image = liTable) {
    auto table = Page->NewExportTable("db", name, nullptr);
    table->SetExportType(type);
    return Page->AddItem("db." + name, image, std::move(table));
  }

  // Selects the rows as a user would: the first alone, each further one added with Ctrl.
  void Select(std::initializer_list<int> rows) {
    // setCurrentIndex also moves the current row, so the last row given ends up current. Only the
    // first row clears the old selection; every later row is added to it, as a Ctrl-click does.
    QItemSelectionModel* sm = Page->lstTables->selectionModel();
    bool first = true;
    for (int row : rows) {
      QModelIndex index = Page->lstTables->model()->index(row, 0);
      sm->setCurrentIndex(index, (first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                                     QItemSelectionModel::Rows);
      first = false;
    }
  }
  // select() is used rather than setCurrentIndex, so the current row stays where it was and only
  // the selection shrinks.
  void Deselect(int row) {
    QModelIndex index = Page->lstTables->model()->index(row, 0);
    Page->lstTables->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  }

  // findChild returns nullptr when no child has that name, and Shown passes that on to PageShown
  // unchanged.
  QWidget* FrameChild(const char* name) const { return Frame->findChild<QWidget*>(name); }
  bool Shown(const char* page) const { return Frame->PageShown(FrameChild(page)); }

  std::unique_ptr<TfmWizard> W;
  TWizardOptions* Page = nullptr;
  TfrmExportOptions* Frame = nullptr;
};

}  // namespace

// FindItem matches captions in any case, so "DB.REPORT" finds "db.report"; an unknown caption
// gives nullptr. ExportItems follows the list's order, so the view added third is items[2].
TEST_F(OptionsPageTest, ItemsShowDatabaseAndNameAndGoToTheRunInListOrder) {
  TExportListItem* a = Add("public.orders", aeXLS);
  TExportListItem* b = Add("report", aeCSV, liQuery);
  TExportListItem* c = Add("v_sales", aeHTML, liView);
  EXPECT_EQ(Page->lstTables->topLevelItem(0)->text(0).toStdString(), "db.public.orders");
  EXPECT_EQ(b->Text(), "db.report");
  EXPECT_TRUE(b->IsQuery());
  EXPECT_FALSE(c->IsQuery());
  EXPECT_EQ(c->ImageIndex(), liView);
  std::vector<TWizardExportItem> items = Page->ExportItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Caption, "db.public.orders");
  EXPECT_EQ(items[0].Table, a->Table());
  EXPECT_EQ(items[2].Caption, "db.v_sales");
  EXPECT_EQ(Page->FindItem("DB.REPORT"), b);
  EXPECT_EQ(Page->FindItem("db.none"), nullptr);
}

// A new table takes the integer, null and date formats from the preferences and gets aeXLS as its
// type. Its file name is the database's folder plus the table name plus ".xls": "/data/out/" and
// "Query_0" give "/data/out/Query_0.xls".
TEST_F(OptionsPageTest, NewItemTakesPreferencesFormatsAndTheDatabaseFolder) {
  W->Preferences->IntegerFormat = "0000";
  W->Preferences->NullString = "(none)";
  W->Preferences->DateFormat = "yyyy/mm/dd";
  W->DatabaseDirs.SetValue("sales", "/data/out/");
  TStringList sql{"select 1 as one"};
  auto query = Page->NewExportTable("sales", "Query_0", &sql);
  EXPECT_EQ(query->DatabaseName, "sales");
  EXPECT_EQ(query->TableName, "Query_0");
  EXPECT_EQ(query->Get<&TSQLOptions::TableName>(), "Query_0");
  EXPECT_TRUE(query->IsQuery);
  EXPECT_EQ(query->SQL.Text(), sql.Text());
  EXPECT_EQ(query->IntegerFormat(), "0000");
  EXPECT_EQ(query->NullString(), "(none)");
  EXPECT_EQ(query->DateFormat(), "yyyy/mm/dd");
  EXPECT_EQ(query->ExportType(), aeXLS);
  EXPECT_EQ(query->FileName, "/data/out/Query_0.xls");
  auto table = Page->NewExportTable("sales", "public.t", nullptr);
  EXPECT_FALSE(table->IsQuery);
  EXPECT_TRUE(table->SQL.Empty());
}

// Traced cases: "A" finds the folder stored as "a"; "/out/b" gains its missing "/"; "../x/y" has
// each "/" turned into "_", giving "/out/a/.._x_y.xls", so the file cannot leave the folder; "c"
// has no folder, so the program's own directory is used.
TEST_F(OptionsPageTest, DefaultFileNameStaysInTheChosenFolder) {
  const std::string program = QCoreApplication::applicationDirPath().toStdString() + "/";
  W->DatabaseDirs.SetValue("a", "/out/a/");
  W->DatabaseDirs.SetValue("b", "/out/b");
  struct Case {
    const char* database;
    const char* name;
    std::string expected;
  } cases[] = {
      {"a", "public.t", "/out/a/public.t.xls"},
      {"A", "t", "/out/a/t.xls"},  // folders are found by name in any case
      {"b", "t", "/out/b/t.xls"},  // a folder typed without its "/"
      {"a", "../x/y", "/out/a/.._x_y.xls"},
      {"c", "t", program + "t.xls"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Page->DefaultFileName(c.database, c.name), c.expected) << c.database << " " << c.name;
}

// With one row selected, the frame edits the item's own table, not the common table, and the pages
// and controls that make sense only for a single item are available.
TEST_F(OptionsPageTest, SelectingOneItemAttachesItWithTheSingleItemLook) {
  Add("a", aeXLS);
  TExportListItem* b = Add("b", aeXLS);
  Select({1});
  EXPECT_EQ(Frame->AttachedTable(), b->Table());
  EXPECT_EQ(Page->ReferenceItem, b);
  EXPECT_TRUE(Shown("tshFields"));
  EXPECT_TRUE(Shown("tshCaptions"));
  EXPECT_TRUE(Shown("tshXLSFields"));
  EXPECT_FALSE(FrameChild("gbUserFormat")->isHidden());
  EXPECT_TRUE(FrameChild("edFileName")->isEnabled());
  EXPECT_TRUE(FrameChild("bBrowse")->isEnabled());
  // Editing in the frame edits the item itself.
  Frame->Set<&TXLSSheetOptions::SheetTitle>("Orders");
  EXPECT_EQ(b->Table()->Get<&TXLSSheetOptions::SheetTitle>(), "Orders");
  EXPECT_FALSE(W->UpdatingLists);
}

// The sheet titles "One" and "Two" differ, so the merge leaves the title empty; skip counts 4 and
// 9 differ, so the merge shows 0. The export type agrees and is kept.
TEST_F(OptionsPageTest, TwoExcelItemsWithDifferentSheetTitlesShareEveryTypedChange) {
  TExportListItem* a = Add("a", aeXLS);
  TExportListItem* b = Add("b", aeXLS);
  TExportListItem* c = Add("c", aeXLS);
  a->Table()->Set<&TXLSSheetOptions::SheetTitle>("One");
  b->Table()->Set<&TXLSSheetOptions::SheetTitle>("Two");
  a->Table()->SetSkipRecCount(4);
  b->Table()->SetSkipRecCount(9);
  Select({0, 1});
  ASSERT_EQ(Frame->AttachedTable(), W->CommonTable.get());
  EXPECT_EQ(Frame->Get<&TXLSSheetOptions::SheetTitle>(), "");
  EXPECT_EQ(Frame->SkipRecCount(), 0);
  EXPECT_EQ(Frame->ExportType(), aeXLS);

  // Snapshots are taken after the selection, so the merge itself is not counted; each later
  // difference comes only from the edit made through the frame.
  const auto beforeA = Snapshot(*a->Table()), beforeB = Snapshot(*b->Table()), beforeC = Snapshot(*c->Table());
  Frame->Set<&TXLSSheetOptions::SheetTitle>("Data");
  EXPECT_EQ(a->Table()->Get<&TXLSSheetOptions::SheetTitle>(), "Data");
  EXPECT_EQ(b->Table()->Get<&TXLSSheetOptions::SheetTitle>(), "Data");
  // Only "XLSSheetTitle" may change in a and b: the copy touches just the edited property, and c,
  // which is not selected, stays as it was.
  EXPECT_EQ(Changed(beforeA, Snapshot(*a->Table())), std::vector<std::string>{"XLSSheetTitle"});
  EXPECT_EQ(Changed(beforeB, Snapshot(*b->Table())), std::vector<std::string>{"XLSSheetTitle"});
  EXPECT_TRUE(Changed(beforeC, Snapshot(*c->Table())).empty());

  Frame->SetSkipRecCount(2);
  EXPECT_EQ(a->Table()->SkipRecCount(), 2);
  EXPECT_EQ(b->Table()->SkipRecCount(), 2);
  EXPECT_EQ(c->Table()->SkipRecCount(), 0);
}

// The file name, field, caption and user-format controls are item-specific, so they are hidden or
// disabled while the frame shows the merge of several items.
TEST_F(OptionsPageTest, SeveralItemsHideFileFieldsCaptionsAndUserFormats) {
  Add("a", aeXLS);
  Add("b", aeXLS);
  Select({0, 1});
  EXPECT_FALSE(Shown("tshFields"));
  EXPECT_FALSE(Shown("tshCaptions"));
  EXPECT_FALSE(Shown("tshXLSFields"));
  EXPECT_TRUE(FrameChild("gbUserFormat")->isHidden());
  for (const char* name : {"bBrowse", "laFileName", "edFileName"}) EXPECT_FALSE(FrameChild(name)->isEnabled()) << name;
  // Back to one item: everything its format offers is there again.
  Select({1});
  EXPECT_TRUE(Shown("tshFields"));
  EXPECT_TRUE(Shown("tshCaptions"));
  EXPECT_TRUE(Shown("tshXLSFields"));
  EXPECT_FALSE(FrameChild("gbUserFormat")->isHidden());
  for (const char* name : {"bBrowse", "laFileName", "edFileName"}) EXPECT_TRUE(FrameChild(name)->isEnabled()) << name;
}

// XML offers no captions or Excel field pages, so going back to one item must not turn them on;
// only the pages the format has come back.
TEST_F(OptionsPageTest, OneItemOfAFormatWithoutCaptionsDoesNotGetTheCaptionsPageBack) {
  Add("a", aeXML);
  Add("b", aeXML);
  Select({0, 1});
  Select({0});
  EXPECT_FALSE(Shown("tshCaptions"));
  EXPECT_FALSE(Shown("tshXLSFields"));
  EXPECT_TRUE(Shown("tshFields"));
}

// An HTML item and a CSV item disagree on format, so the common item shows aeNone. Because no
// format group is merged, the HTML title set on the common item beforehand stays "earlier".
TEST_F(OptionsPageTest, ItemsOfDifferentFormatsShowNoFormatAndChoosingOneSetsItForEach) {
  TExportListItem* html = Add("h", aeHTML);
  TExportListItem* csv = Add("c", aeCSV);
  html->Table()->Set<&THTMLPageOptions::Title>("Report");
  W->CommonTable->Set<&THTMLPageOptions::Title>("earlier");
  Select({0, 1});
  EXPECT_EQ(Frame->ExportType(), aeNone);
  EXPECT_EQ(W->CommonTable->ExportType(), aeNone);
  EXPECT_EQ(W->CommonTable->Get<&THTMLPageOptions::Title>(), "earlier");  // no format group is merged

  Frame->SetExportType(aeTXT);
  EXPECT_EQ(html->Table()->ExportType(), aeTXT);
  EXPECT_EQ(csv->Table()->ExportType(), aeTXT);
  // Each item's own setter adapts its own file name; the common item's stays.
  EXPECT_EQ(html->Table()->FileName.substr(html->Table()->FileName.size() - 6), "/h.txt");
  EXPECT_EQ(csv->Table()->FileName.substr(csv->Table()->FileName.size() - 6), "/c.txt");
  // The frame shows the new format's pages, but still not those of single items.
  EXPECT_TRUE(Shown("tshASCII"));
  EXPECT_FALSE(Shown("tshCaptions"));
  EXPECT_TRUE(FrameChild("gbUserFormat")->isHidden());
  EXPECT_FALSE(FrameChild("edFileName")->isEnabled());
}

// The merge is worked out again on every change of selection: "Head" is shared by two items, lost
// when "Other" joins, and back once that row is deselected.
TEST_F(OptionsPageTest, GoingFromTwoSelectedItemsToThreeShowsTheMergeOfThree) {
  TExportListItem* a = Add("a", aeXLS);
  TExportListItem* b = Add("b", aeXLS);
  TExportListItem* c = Add("c", aeXLS);
  a->Table()->Set<&TXLSSheetOptions::PageHeader>("Head");
  b->Table()->Set<&TXLSSheetOptions::PageHeader>("Head");
  c->Table()->Set<&TXLSSheetOptions::PageHeader>("Other");
  Select({0, 1});
  EXPECT_EQ(Frame->Get<&TXLSSheetOptions::PageHeader>(), "Head");
  Select({0, 1, 2});
  EXPECT_EQ(Frame->Get<&TXLSSheetOptions::PageHeader>(), "");
  Deselect(2);
  EXPECT_EQ(Frame->Get<&TXLSSheetOptions::PageHeader>(), "Head");
}

// Rows are selected in the order 1, 0, 2, so b was alone first and becomes the reference item.
// ShowFile is not compared between items; it is taken from the reference, so true shows.
TEST_F(OptionsPageTest, TheReferenceItemIsTheOneSelectedAloneBeforeOthersJoined) {
  TExportListItem* a = Add("a", aeXLS);
  TExportListItem* b = Add("b", aeXLS);
  Add("c", aeXLS);
  a->Table()->SetShowFile(false);
  b->Table()->SetShowFile(true);  // not compared: the reference item's value
  Select({1, 0, 2});
  EXPECT_EQ(Page->ReferenceItem, b);
  EXPECT_TRUE(W->CommonTable->ShowFile());
  // Without a selected reference item the first selected item in list order takes its place.
  Deselect(1);
  EXPECT_EQ(Page->ReferenceItem, a);
  EXPECT_FALSE(W->CommonTable->ShowFile());
  Page->lstTables->clearSelection();
  EXPECT_EQ(Page->ReferenceItem, nullptr);
  EXPECT_EQ(Frame->AttachedTable(), W->CommonTable.get());  // with none selected the frame keeps what it shows
}

// Row 1 was selected alone before Select All, so it stays the reference item. A change made
// through the frame is then copied into all three selected items.
TEST_F(OptionsPageTest, SelectAllSelectsEveryItemAndAChangeReachesEach) {
  std::vector<TExportListItem*> items{Add("a", aeCSV), Add("b", aeCSV), Add("c", aeCSV)};
  Select({1});
  Page->btnSelectAllTables->setEnabled(true);
  Page->btnSelectAllTables->click();
  EXPECT_EQ(Page->SelectedItems().size(), 3u);
  EXPECT_EQ(Page->ReferenceItem, items[1]);
  EXPECT_EQ(Frame->AttachedTable(), W->CommonTable.get());
  Frame->Set<&TCSVOptions::CSVComma>(';');
  for (TExportListItem* item : items) EXPECT_EQ(item->Table()->Get<&TCSVOptions::CSVComma>(), ';') << item->Text();
}

// Fonts and formats are owned objects; a change notice for one copies the whole object into each
// item, so each item's font keeps its own address. Notices naming no published property, or naming
// an event, are ignored without throwing.
TEST_F(OptionsPageTest, ChangesOfOwnedObjectsAreCopiedWhole) {
  TExportListItem* a = Add("a", aeRTF);
  TExportListItem* b = Add("b", aeRTF);
  Select({0, 1});
  TExportTable& common = *W->CommonTable;
  common.RTFDefaultFont().Name = "Courier";
  common.RTFDefaultFont().Size = 14;
  common.OnChangeEx(&common, "RTFDefaultFont");
  common.XLSHeaderFormat().Font().Name = "Tahoma";
  common.OnChangeEx(&common, "XLSHeaderFormat");
  for (TExportListItem* item : {a, b}) {
    EXPECT_EQ(item->Table()->RTFDefaultFont().Name, "Courier");
    EXPECT_EQ(item->Table()->RTFDefaultFont().Size, 14);
    EXPECT_EQ(item->Table()->XLSHeaderFormat().Font().Name, "Tahoma");
    EXPECT_NE(&item->Table()->RTFDefaultFont(), &common.RTFDefaultFont());
  }
  // A notice for a name that is no published property changes nothing.
  const auto before = Snapshot(*a->Table());
  EXPECT_NO_THROW(common.OnChangeEx(&common, "NoSuchProperty"));
  EXPECT_NO_THROW(common.OnChangeEx(&common, "OnChangeEx"));
  EXPECT_TRUE(Changed(before, Snapshot(*a->Table())).empty());
}

// After going from two items back to one, the frame is attached to a alone, so b keeps its default
// title "Sheet 1".
TEST_F(OptionsPageTest, TheSingleItemPathLeavesTheCommonItemOutOfIt) {
  TExportListItem* a = Add("a", aeXLS);
  TExportListItem* b = Add("b", aeXLS);
  Select({0, 1});
  Select({0});
  Frame->Set<&TXLSSheetOptions::SheetTitle>("Only a");
  EXPECT_EQ(a->Table()->Get<&TXLSSheetOptions::SheetTitle>(), "Only a");
  EXPECT_EQ(b->Table()->Get<&TXLSSheetOptions::SheetTitle>(), "Sheet 1");
}

// While UpdatingLists is set, the selection handler does nothing, and a call whose sender is not
// the table list is ignored. Row 0, selected and made current earlier, is attached only once the
// handler runs with the list as sender.
TEST_F(OptionsPageTest, SelectionChangesAreIgnoredWhileTheListsAreFilledOrFromElsewhere) {
  TExportListItem* a = Add("a", aeXLS);
  Add("b", aeXLS);
  W->UpdatingLists = true;
  Select({0});
  EXPECT_EQ(Frame->AttachedTable(), nullptr);
  W->UpdatingLists = false;
  QObject notATree;
  Page->lstTablesAfterSelectionChange(&notATree);
  EXPECT_EQ(Frame->AttachedTable(), nullptr);
  Page->lstTablesAfterSelectionChange(Page->lstTables);
  EXPECT_EQ(Frame->AttachedTable(), a->Table());
}

// Deleting the shown item must detach it from the frame and drop it as the reference item, since
// the frame would otherwise point at a destroyed table. ClearItems leaves no reference item and no
// export items.
TEST_F(OptionsPageTest, DeletingTheShownItemDetachesItFromTheFrame) {
  Add("a", aeXLS);
  TExportListItem* b = Add("b", aeXLS);
  Select({1});
  TExportTable* shown = b->Table();
  ASSERT_EQ(Frame->AttachedTable(), shown);
  Page->DeleteItem(b);
  EXPECT_EQ(Page->ItemCount(), 1);
  EXPECT_NE(Page->ReferenceItem, b);
  EXPECT_NE(Frame->AttachedTable(), shown);
  Page->ClearItems();
  EXPECT_EQ(Page->ItemCount(), 0);
  EXPECT_EQ(Page->ReferenceItem, nullptr);
  EXPECT_TRUE(Page->ExportItems().empty());
}

// --- The merge table ---

namespace {

// One merge case: two items of the given type with the given property values, reference first. The
// common item holds the sentinel before the second merge, and expected is what it holds
// afterwards.
struct MergeCase {
  const char* name;
  TAllowedExport type;
  const char* prop;
  std::any reference, other;  // the values of the two selected items
  std::any sentinel;          // what the common item holds before the merge
  std::any expected;
};

// gtest uses the case name as the test name's suffix, so each name must be unique and made only of
// letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<MergeCase>& info) { return info.param.name; }

class MergeTest : public OptionsPageTest, public ::testing::WithParamInterface<MergeCase> {};

// Values are compared with the C++ type of the property's kind; any other kind compares as
// unequal, so a case only passes with one of the listed kinds.
bool SameAny(TTypeKind kind, const std::any& a, const std::any& b) {
  switch (kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkEnumeration: return std::any_cast<int>(a) == std::any_cast<int>(b);
    case TTypeKind::tkBool: return std::any_cast<bool>(a) == std::any_cast<bool>(b);
    case TTypeKind::tkChar: return std::any_cast<char>(a) == std::any_cast<char>(b);
    case TTypeKind::tkString: return std::any_cast<std::string>(a) == std::any_cast<std::string>(b);
    default: return false;
  }
}

using S = std::string;

// Traced examples: SkipRecCount 5 and 7 differ, so the sentinel 1 becomes 0; ShowFile is not
// compared, so the reference's true wins over false. The names "Arial" and "ARIAL" agree in any
// case, giving the reference's "Arial". Where expected equals the sentinel, as in HTMLTemplate,
// CSVQuote, PDFGridLineWidth and an Excel property of a CSV item, the merge leaves the value
// alone. Enumerations are stored as int because SameAny reads them as int.
const MergeCase MergeCases[] = {
    {"SkipRecCountAgrees", aeXLS, "SkipRecCount", 5, 5, 1, 5},
    {"SkipRecCountDiffers", aeXLS, "SkipRecCount", 5, 7, 1, 0},
    {"ExportRecCountDiffers", aeCSV, "ExportRecCount", 10, 20, 3, 0},
    {"ShowFileIsNotCompared", aeCSV, "ShowFile", true, false, false, true},
    {"AllowCaptionsIsNotCompared", aeCSV, "AllowCaptions", false, true, true, false},
    {"HeaderDiffers", aeTXT, "Header", S("top"), S("Top"), S("x"), S("")},
    {"NullStringAgrees", aeTXT, "NullString", S("-"), S("-"), S("x"), S("-")},
    {"SheetTitleDiffers", aeXLS, "XLSSheetTitle", S("A"), S("B"), S("x"), S("")},
    {"StripTypeDiffers", aeXLS, "XLSStripType", int(ssRow), int(ssCol), int(ssRow), int(ssNone)},
    {"StripTypeAgrees", aeXLS, "XLSStripType", int(ssCol), int(ssCol), int(ssNone), int(ssCol)},
    {"HTMLTitleIsExact", aeHTML, "HTMLTitle", S("Sales"), S("sales"), S("x"), S("")},
    {"HTMLFontNameInAnyCase", aeHTML, "HTMLFontName", S("Arial"), S("ARIAL"), S("x"), S("Arial")},
    {"HTMLCSSFileNameDiffers", aeHTML, "HTMLCSSFileName", S("a.css"), S("b.css"), S("x"), S("")},
    {"HTMLOverwriteCSSFileDiffers", aeHTML, "HTMLOverwriteCSSFile", true, false, true, false},
    {"HTMLBorderDiffers", aeHTML, "HTMLBorder", 2, 3, 7, 0},
    {"HTMLColorIsNotCompared", aeHTML, "HTMLFontColor", 0x112233, 0x445566, 0, 0x112233},
    {"HTMLTemplateIsNotMerged", aeHTML, "HTMLTemplate", int(htCustom), int(htCustom), int(htBW), int(htBW)},
    {"RTFOrientationAgrees", aeRTF, "RTFPageOrientation", int(poLandscape), int(poLandscape), int(poPortrait),
     int(poLandscape)},
    {"RTFOrientationDiffersIsKept", aeWord, "RTFPageOrientation", int(poLandscape), int(poPortrait),
     int(poLandscape), int(poLandscape)},
    {"XMLEncodingDiffers", aeXML, "XMLEncoding", S("utf-8"), S("latin1"), S("x"), S("")},
    {"XMLStandaloneIsNotCompared", aeXML, "XMLStandalone", true, false, false, true},
    {"SQLTableNameDiffers", aeSQL, "SQLTableName", S("a"), S("b"), S("x"), S("")},
    {"SQLCommitRecCountAgrees", aeSQL, "SQLCommitRecCount", 100, 100, 0, 100},
    {"SQLCreateTableIsNotCompared", aeSQL, "SQLCreateTable", true, false, false, true},
    {"TXTSpacingDiffers", aeTXT, "TXTSpacing", 2, 3, 5, 0},
    {"CSVQuoteStringsOnlyForText", aeCSV, "CSVQuoteStrings", false, false, true, true},
    {"CSVCommaDiffers", aeCSV, "CSVComma", ';', '\t', ',', '\0'},
    {"CSVQuoteIsNotMerged", aeCSV, "CSVQuote", '\'', '\'', '"', '"'},
    {"PDFIsNotMerged", aePDF, "PDFGridLineWidth", 3, 3, 1, 1},
    {"ExcelGroupNotForCSV", aeCSV, "XLSSheetTitle", S("A"), S("A"), S("x"), S("x")},
};

}  // namespace

// Select already merged once. The second merge runs over a known sentinel, which shows whether a
// property is overwritten, cleared or left alone.
TEST_P(MergeTest, CommonItemGetsTheMergedValue) {
  const MergeCase& c = GetParam();
  TExportListItem* r = Add("r", c.type);
  TExportListItem* o = Add("o", c.type);
  SetPropValue(*r->Table(), c.prop, c.reference);
  SetPropValue(*o->Table(), c.prop, c.other);
  Select({0, 1});
  ASSERT_EQ(Page->ReferenceItem, r);
  // Merge again over a known value, with the change notice unbound as the merge has it.
  Page->DetachCommonTable();
  SetPropValue(*W->CommonTable, c.prop, c.sentinel);
  Page->MergeIntoCommonTable();
  // GetPropInfo gives nullptr for a name that is not published, which would mean a misspelt case.
  const TPropInfo* p = GetPropInfo(*W->CommonTable, c.prop);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(SameAny(p->Kind, p->Get(*W->CommonTable), c.expected)) << c.prop;
  // The items themselves are never changed by a merge.
  EXPECT_TRUE(SameAny(p->Kind, p->Get(*r->Table()), c.reference));
  EXPECT_TRUE(SameAny(p->Kind, p->Get(*o->Table()), c.other));
}

INSTANTIATE_TEST_SUITE_P(Table, MergeTest, ::testing::ValuesIn(MergeCases), CaseName);

// Default fonts "Times" and "TIMES" agree in name, size and style, so the reference's whole font
// is taken, colour included (red, which o never set). Header sizes 10 and 11 differ, so the header
// font is left as "Kept".
TEST_F(OptionsPageTest, RTFFontsAreTakenWhenNameSizeAndStyleAgree) {
  TExportListItem* r = Add("r", aeRTF);
  TExportListItem* o = Add("o", aeRTF);
  r->Table()->RTFDefaultFont().Name = "Times";
  r->Table()->RTFDefaultFont().Size = 12;
  r->Table()->RTFDefaultFont().Color = clRed;
  o->Table()->RTFDefaultFont().Name = "TIMES";
  o->Table()->RTFDefaultFont().Size = 12;
  r->Table()->RTFHeaderFont().Name = "Arial";
  r->Table()->RTFHeaderFont().Size = 10;
  o->Table()->RTFHeaderFont().Name = "Arial";
  o->Table()->RTFHeaderFont().Size = 11;
  Select({0, 1});
  Page->DetachCommonTable();
  W->CommonTable->RTFHeaderFont().Name = "Kept";
  Page->MergeIntoCommonTable();
  EXPECT_EQ(W->CommonTable->RTFDefaultFont().Name, "Times");
  EXPECT_EQ(W->CommonTable->RTFDefaultFont().Color, clRed);
  EXPECT_EQ(W->CommonTable->RTFHeaderFont().Name, "Kept");
}

// Excel formats are not compared; the common item copies the reference item's format even though
// o's differs, and o keeps its own.
TEST_F(OptionsPageTest, ExcelFormatsAreCopiedFromTheReferenceItem) {
  TExportListItem* r = Add("r", aeXLS);
  TExportListItem* o = Add("o", aeXLS);
  r->Table()->XLSCaptionFormat().Font().Name = "Verdana";
  o->Table()->XLSCaptionFormat().Font().Name = "Arial";
  Select({0, 1});
  EXPECT_EQ(W->CommonTable->XLSCaptionFormat().Font().Name, "Verdana");
  EXPECT_EQ(o->Table()->XLSCaptionFormat().Font().Name, "Arial");
}

// The common item works in inches: 10 inches give 720 dots at 72 dots per inch, and a 1-inch
// margin gives 72. The millimetre item gets the same lengths in dots but keeps its own units.
TEST_F(OptionsPageTest, APDFPageSizeReachesItemsOfAnotherUnitAsTheSameLength) {
  TExportListItem* mm = Add("mm", aePDF);
  TExportListItem* inch = Add("inch", aePDF);
  mm->Table()->SetPDFPageUnits(unMillimeter);
  Select({0, 1});
  TExportTable& common = *W->CommonTable;
  common.SetPDFPageUnits(unInch);
  common.SetPDFPageWidth(10);
  common.SetPDFPageMarginTop(1);
  for (TExportListItem* item : {mm, inch}) {
    EXPECT_EQ(item->Table()->PDFPageWidthDots, 720) << item->Text();
    EXPECT_EQ(item->Table()->PDFMarginTopDots, 72) << item->Text();
  }
  EXPECT_EQ(mm->Table()->PDFPageUnits(), unMillimeter);
}
