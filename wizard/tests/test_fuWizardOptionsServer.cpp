// Building the export item list when the options page is entered, against the throwaway test server
// (scripts/pg-test-server): items of tables, views and queries with their fields and defaults, items
// that stay, go and come back, queries whose text changed, and the failures that keep the wizard on
// the source page. Fails, never skips, without the server.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "../../model/tests/PgTestSupport.h"
#include "WizardTestSupport.h"
#include "fruExportOptions.h"
#include "fuWizard.h"
#include "fuWizardOptions.h"
#include "fuWizardSource.h"
#include "tbClasses.h"
#include "tbCommon.h"
#include "tbServers.h"

namespace {

// Each test gets a new scratch database holding two tables and a view, plus a wizard with a newly
// installed options page. The page reads its tables and queries from this fixture's Tables and
// Queries vectors, so a test changes the sources by editing those vectors and then entering the
// page again through Prepare.
class ItemListTest : public WizardTest {
protected:
  void SetUp() override {
    WizardTest::SetUp();
    std::string missing = LoadPgTestEnv(Env);
    // A fatal assertion in SetUp ends the test as a failure, so a missing server shows up red
    // instead of being passed over.
    ASSERT_TRUE(missing.empty()) << "The test server is not running (missing " << missing
                                 << "); run the tests through scripts/test, which starts it";
    Db = std::make_unique<ScratchDatabase>(Env);
    Db->Admin.ExecScript(
        "CREATE TABLE items (id integer, name text, price numeric(8,2));"
        "CREATE TABLE other (a integer);"
        "CREATE VIEW cheap AS SELECT id, name FROM items WHERE price < 10;");
    W = std::make_unique<TfmWizard>();
    Page = &InstallWizardOptionsPage(*W);
    // The lambdas read the vectors when they are called, not when they are installed, so edits
    // made after SetUp count at the next Prepare.
    Page->SelectedTables = [this] { return Tables; };
    Page->Queries = [this] { return Queries; };
    // With this value both chosen tables and chosen queries are listed; the listing test below
    // switches it to 0 and 1.
    W->Preferences->ExportSource = 2;
    W->show();
    // Items read their fields from the server, so the wizard is connected before any test enters
    // the options page.
    ConnectServer("", Env.Host, Env.Port, Env.User, "");
  }
  void TearDown() override {
    // The wizard and its items go first, while the scratch database they were read from still
    // exists.
    W.reset();
    Db.reset();
    WizardTest::TearDown();
  }

  // Items are keyed and captioned as database, dot, name: a scratch database "db1" and the table
  // "items" give "db1.items".
  std::string Key(const std::string& name) const { return Db->Name + "." + name; }
  void AddTable(const std::string& name, int image = liTable) { Tables.push_back({Key(name), image}); }
  void AddQuery(const std::string& name, const std::string& sql) {
    TChosenQuery q;
    q.DatabaseName = Db->Name;
    q.Name = name;
    q.SQL.SetText(sql);
    Queries.push_back(std::move(q));
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TWizardExportItem& item : Page->ExportItems()) texts.push_back(item.Caption);
    return texts;
  }
  // Returns nullptr when no item has the key, so a test can assert that an item was not made.
  TExportTable* Table(const std::string& name) const {
    TExportListItem* item = Page->FindItem(Key(name));
    return item ? item->Table() : nullptr;
  }
  // What happens when the options page is entered; the exception's message, or empty.
  std::string Prepare() {
    // The failure is turned into its message so tests can compare the exact wording; an empty
    // string means the page was entered.
    try {
      Page->PrepareExportItems();
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  PgTestEnv Env;
  std::unique_ptr<ScratchDatabase> Db;
  std::unique_ptr<TfmWizard> W;
  TWizardOptions* Page = nullptr;
  std::vector<TChosenTable> Tables;
  std::vector<TChosenQuery> Queries;
};

}  // namespace

TEST_F(ItemListTest, ItemsAreBuiltFromTheChosenTablesViewsAndQueries) {
  W->Preferences->IntegerFormat = "0000";
  W->Preferences->BooleanTrue = "yes";
  W->DatabaseDirs.SetValue(Db->Name, Home() + "/out/");
  AddTable("items");
  AddTable("cheap", liView);
  AddQuery("Query_0", "select id, name\nfrom items");
  ASSERT_EQ(Prepare(), "");
  // Tables come before queries, each group in the order it was chosen.
  EXPECT_EQ(Texts(), (std::vector<std::string>{Key("items"), Key("cheap"), Key("Query_0")}));
  EXPECT_EQ(Page->Item(1)->ImageIndex(), liView);
  EXPECT_EQ(Page->Item(2)->ImageIndex(), liQuery);

  TExportTable* items = Table("items");
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->DatabaseName, Db->Name);
  EXPECT_EQ(items->TableName, "items");
  // The table name is also stored in the item's SQL options, not only in the item itself.
  EXPECT_EQ(items->Get<&TSQLOptions::TableName>(), "items");
  EXPECT_FALSE(items->IsQuery);
  EXPECT_EQ(items->IntegerFormat(), "0000");
  EXPECT_EQ(items->BooleanTrue(), "yes");
  // New items default to XLS, which is why the file names below end in ".xls" under the database's
  // directory.
  EXPECT_EQ(items->ExportType(), aeXLS);
  EXPECT_EQ(items->FileName, Home() + "/out/items.xls");
  ASSERT_EQ(items->Fields.Count(), 3);
  EXPECT_EQ(items->Fields[2].FieldName, "price");
  // The view has only the two columns its SELECT names, not the three columns of its base table.
  EXPECT_EQ(Table("cheap")->Fields.Count(), 2);

  TExportTable* query = Table("Query_0");
  EXPECT_TRUE(query->IsQuery);
  EXPECT_EQ(query->TableName, "Query_0");
  EXPECT_EQ(query->SQL.Text(), Queries[0].SQL.Text());
  EXPECT_EQ(query->Fields.Count(), 2);
  EXPECT_EQ(query->FileName, Home() + "/out/Query_0.xls");

  // The first item is selected and shown; "Select all" is there for more than one item.
  EXPECT_TRUE(Page->Item(0)->isSelected());
  EXPECT_EQ(Page->frExportOptions->AttachedTable(), items);
  EXPECT_TRUE(Page->btnSelectAllTables->isEnabled());
  EXPECT_FALSE(W->UpdatingLists);
  EXPECT_EQ(W->laStatus_01->text(), "");
}

TEST_F(ItemListTest, EnteringAgainKeepsItemsWithTheirSettingsAndAsksNothingForUnchangedQueries) {
  AddTable("items");
  AddQuery("Query_0", "select a from other");
  ASSERT_EQ(Prepare(), "");
  TExportTable* items = Table("items");
  TExportTable* query = Table("Query_0");
  items->Set<&TXLSSheetOptions::SheetTitle>("Kept");
  query->SetExportType(aeCSV);
  // The query's table goes: asking the server again would fail.
  Db->Admin.Exec("DROP TABLE other");
  ASSERT_EQ(Prepare(), "");
  // The same pointers come back, so the items were kept, not rebuilt.
  EXPECT_EQ(Table("items"), items);
  EXPECT_EQ(Table("Query_0"), query);
  EXPECT_EQ(items->Get<&TXLSSheetOptions::SheetTitle>(), "Kept");
  EXPECT_EQ(query->ExportType(), aeCSV);
  // One field is still there after its table was dropped, which shows the unchanged query was not
  // sent to the server again.
  EXPECT_EQ(query->Fields.Count(), 1);
}

TEST_F(ItemListTest, ATableInTwoDatabasesGivesTwoItemsAndAnotherCaseGivesNone) {
  ScratchDatabase second(Env);
  second.Admin.Exec("CREATE TABLE items (x integer, y integer)");
  AddTable("items");
  Tables.push_back({second.Name + ".items", liTable});
  // The same table written in upper case is not found as an item of its own, and Prepare still
  // succeeds.
  Tables.push_back({Db->Name + ".ITEMS", liTable});
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(Texts(), (std::vector<std::string>{Key("items"), second.Name + ".items"}));
  EXPECT_EQ(Page->Item(1)->Table()->DatabaseName, second.Name);
  EXPECT_EQ(Page->Item(1)->Table()->Fields.Count(), 2);
  // The items that point into the second database are cleared before second is destroyed at the
  // end of the test.
  Page->ClearItems();
}

TEST_F(ItemListTest, RemovedSourcesLoseTheirItemsAndComeBackWithDefaults) {
  AddTable("items");
  AddTable("other");
  AddQuery("Query_0", "select 1 as one");
  ASSERT_EQ(Prepare(), "");
  Table("items")->SetSkipRecCount(5);
  Tables.erase(Tables.begin());
  Queries.clear();
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(Texts(), std::vector<std::string>{Key("other")});
  // With a single item left, "Select all" is disabled.
  EXPECT_FALSE(Page->btnSelectAllTables->isEnabled());
  AddTable("items");
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(Texts(), (std::vector<std::string>{Key("other"), Key("items")}));
  EXPECT_EQ(Table("items")->SkipRecCount(), 0);
}

TEST_F(ItemListTest, TheListingPreferenceChoosesTablesOrQueries) {
  AddTable("items");
  AddQuery("Query_0", "select 1 as one");
  W->Preferences->ExportSource = 0;
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(Texts(), std::vector<std::string>{Key("items")});
  // With 1, the chosen query is added and the items item made earlier stays, but the newly chosen
  // table other gets no item.
  W->Preferences->ExportSource = 1;
  AddTable("other");
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(Texts(), (std::vector<std::string>{Key("items"), Key("Query_0")}));
}

TEST_F(ItemListTest, ItemsOfALoadedConfigurationReloadTheirFieldsEvenForQueriesOnly) {
  // The item enters the page as if read from a configuration, with its export type set before the
  // page is entered.
  auto loaded = Page->NewExportTable(Db->Name, "items", nullptr);
  loaded->SetExportType(aeHTML);
  Page->AddItem(Key("items"), liTable, std::move(loaded));
  AddTable("items");
  AddTable("other");
  W->ConfigurationLoaded = true;
  W->Preferences->ExportSource = 1;
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(Texts(), std::vector<std::string>{Key("items")});
  // The fields were read even though value 1 lists only queries; the table other, which is not in
  // the configuration, got no item.
  EXPECT_EQ(Table("items")->Fields.Count(), 3);
  EXPECT_EQ(Table("items")->ExportType(), aeHTML);
  // Prepare clears the flag, so the next entry treats items in the usual way.
  EXPECT_FALSE(W->ConfigurationLoaded);
}

TEST_F(ItemListTest, AChangedQueryReloadsItsFields) {
  AddQuery("Query_0", "select id from items");
  ASSERT_EQ(Prepare(), "");
  TExportTable* query = Table("Query_0");
  ASSERT_EQ(query->Fields.Count(), 1);
  query->SetExportType(aeSQL);
  Queries[0].SQL.SetText("select id, name, price from items");
  ASSERT_EQ(Prepare(), "");
  // A changed query keeps its item and settings; only its fields and its text are replaced, and
  // the frame stays attached to it.
  EXPECT_EQ(Table("Query_0"), query);
  EXPECT_EQ(query->Fields.Count(), 3);
  EXPECT_EQ(query->SQL.Text(), Queries[0].SQL.Text());
  EXPECT_EQ(query->ExportType(), aeSQL);
  EXPECT_EQ(Page->frExportOptions->AttachedTable(), query);
}

TEST_F(ItemListTest, AFailingChangedQueryKeepsItsEarlierText) {
  AddQuery("Query_0", "select id from items");
  ASSERT_EQ(Prepare(), "");
  const std::string earlier = Table("Query_0")->SQL.Text();
  Queries[0].SQL.SetText("select nothing from nowhere");
  // A changed query is reported with this wording, which differs from the heading used for a new
  // query.
  EXPECT_EQ(Prepare(), "You have an error in Query_0 SQL syntax");
  EXPECT_EQ(Table("Query_0")->SQL.Text(), earlier);
  // The busy flag and the status text are reset on failure as well as on success.
  EXPECT_FALSE(W->UpdatingLists);
  EXPECT_EQ(W->laStatus_01->text(), "");
  // The next entry tries the query's text again.
  Queries[0].SQL.SetText("select name from items");
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(Table("Query_0")->Fields.Count(), 1);
  EXPECT_EQ(Table("Query_0")->Fields[0].FieldName, "name");
}

TEST_F(ItemListTest, ANewFailingQueryNamesItselfAndTheServersMessage) {
  AddTable("items");
  AddQuery("Query_1", "select nothing from nowhere");
  const std::string message = Prepare();
  // A new query's failure starts with this heading, and the server's own message follows it.
  const std::string head = "You have error in SQL syntax in Query_1.\n\n";
  ASSERT_EQ(message.substr(0, head.size()), head);
  EXPECT_NE(message.find("nowhere"), std::string::npos) << message;
  // The items made so far stay; the failed query gets none.
  EXPECT_EQ(Texts(), std::vector<std::string>{Key("items")});
}

TEST_F(ItemListTest, ATableThatCannotBeReadKeepsTheWizardOnTheSourcePage) {
  AddTable("items");
  // There is no table named gone, so reading its fields fails.
  AddTable("gone");
  W->GoToStep(2);
  // The failure reaches the caller of GoToStep, and the wizard stays on the source page.
  EXPECT_THROW(W->GoToStep(3), std::exception);
  EXPECT_EQ(W->WizardStep, 2);
  EXPECT_EQ(W->pgWizard->currentWidget(), W->tsExportSource);
  EXPECT_EQ(Texts(), std::vector<std::string>{Key("items")});
  EXPECT_FALSE(W->UpdatingLists);
  // Once the unreadable table is removed, the same step succeeds and the first item is selected.
  Tables.pop_back();
  W->GoToStep(3);
  EXPECT_EQ(W->WizardStep, 3);
  EXPECT_EQ(W->pgWizard->currentWidget(), W->tsOptions);
  EXPECT_TRUE(Page->Item(0)->isSelected());
}

TEST_F(ItemListTest, TheWindowsSourcePageGivesTheItems) {
  // A page of its own, taking its sources from the window's source page.
  Page = &InstallWizardOptionsPage(*W);
  // Installing the page a second time leaves one table tree in the options panel, not two.
  EXPECT_EQ(W->paOptions->findChildren<QTreeWidget*>("lstTables").size(), 1);
  auto* source = dynamic_cast<TfmWizardSource*>(&W->SourcePage());
  ASSERT_NE(source, nullptr);
  source->lstSelected->addTopLevelItem(TfmWizardSource::NewItem(Key("items"), liTable));
  source->lstSelected->addTopLevelItem(TfmWizardSource::NewItem(Key("cheap"), liView));
  // Queries sit under an item for their database, and their SQL is stored on the query item.
  QTreeWidgetItem* database = TfmWizardSource::NewItem(Db->Name, liDatabase);
  source->tlQueries->addTopLevelItem(database);
  QTreeWidgetItem* query = TfmWizardSource::NewItem("Query_0", liQuery);
  TfmWizardSource::SetQueryLines(query, TStringList{"select 1 as one, 2 as two"});
  database->addChild(query);
  W->GoToStep(2);
  // Entering step 3 from step 2 builds the items from the source page's lists instead of from the
  // fixture's vectors.
  W->GoToStep(3);
  EXPECT_EQ(W->WizardStep, 3);
  EXPECT_EQ(Texts(), (std::vector<std::string>{Key("items"), Key("cheap"), Key("Query_0")}));
  EXPECT_EQ(Table("Query_0")->Fields.Count(), 2);
  EXPECT_EQ(Page->frExportOptions->AttachedTable(), Table("items"));
}

TEST_F(ItemListTest, AShownItemThatGoesLeavesNoFieldsOfItsOwnInTheFrame) {
  AddTable("items");
  ASSERT_EQ(Prepare(), "");
  auto* available = Page->frExportOptions->findChild<QListWidget*>("lstAvailableFields");
  auto* exported = Page->frExportOptions->findChild<QListWidget*>("lstExportedFields");
  ASSERT_NE(available, nullptr);
  ASSERT_NE(exported, nullptr);
  // The three columns of items are split between the available and exported lists.
  ASSERT_EQ(available->count() + exported->count(), 3);
  // Only queries are listed now, and none is chosen: the list ends up empty.
  Tables.clear();
  W->Preferences->ExportSource = 1;
  ASSERT_EQ(Prepare(), "");
  EXPECT_EQ(Page->ItemCount(), 0);
  EXPECT_EQ(Page->frExportOptions->AttachedTable(), nullptr);
  EXPECT_EQ(available->count() + exported->count(), 0);
  // The frame is detached and emptied, and the common table's change handler is cleared, once the
  // item it showed is gone.
  EXPECT_EQ(W->CommonTable->OnChangeEx, nullptr);
}
