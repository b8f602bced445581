// The source page against the throwaway test server (scripts/pg-test-server): databases listed with
// their folders, tables and views moved into the export list and back, a typed database name, and the
// tabs chosen by the preferences. Fails, never skips, without the server.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "../../model/tests/PgTestSupport.h"
#include "WizardTestSupport.h"
#include "duWizard.h"
#include "fuWizard.h"
#include "fuWizardSource.h"
#include "kivEdits.h"
#include "tbCommon.h"
#include "tbServers.h"

namespace {

// Collects column 0 of the top-level items in list order; child items are not visited.
std::vector<std::string> Texts(const QTreeWidget* list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) texts.push_back(list->topLevelItem(i)->text(0).toStdString());
  return texts;
}

// Reads each top-level item's image through ItemImage, for comparison with liTable and liView.
std::vector<int> Images(const QTreeWidget* list) {
  std::vector<int> images;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    images.push_back(TfmWizardSource::ItemImage(list->topLevelItem(i)));
  return images;
}

// Clears the selection first so that only the given rows end up selected; each row must be a valid
// index.
void Select(QTreeWidget* list, std::initializer_list<int> rows) {
  list->clearSelection();
  for (int r : rows) list->topLevelItem(r)->setSelected(true);
}

class SourcePageTest : public WizardTest {
protected:
  void SetUp() override {
    WizardTest::SetUp();
    std::string missing = LoadPgTestEnv(Env);
    ASSERT_TRUE(missing.empty()) << "The test server is not running (missing " << missing
                                 << "); run the tests through scripts/test, which starts it";
    // Each test gets its own scratch database with three tables and one view, so parallel tests do
    // not see each other's objects.
    Db = std::make_unique<ScratchDatabase>(Env);
    Db->Admin.ExecScript(
        "CREATE TABLE alpha (id integer);"
        "CREATE TABLE beta (id integer);"
        "CREATE TABLE gamma (id integer);"
        "CREATE VIEW v_alpha AS SELECT id FROM alpha;");
    W = std::make_unique<TfmWizard>();
    // The window installs its own source page; the cast fails, and the ASSERT stops the test, if
    // that page is not a TfmWizardSource.
    Page = dynamic_cast<TfmWizardSource*>(&W->SourcePage());
    ASSERT_NE(Page, nullptr) << "the window installs the source page";
    W->show();
    W->Preferences->Login = Env.User;
    // Connects directly rather than through the connection page, then opens step 2, the source
    // page.
    ConnectServer("", Env.Host, Env.Port, Env.User, "");
    W->GoToStep(2);
  }
  void TearDown() override {
    // The window goes first, then the scratch database, the reverse of the order they were created
    // in.
    W.reset();
    Db.reset();
    WizardTest::TearDown();
  }

  // Lists the databases and chooses the test's own.
  void ChooseOwnDatabase() {
    Page->FillDatabases();
    const int index = Page->cbDatabases->findText(QString::fromStdString(Db->Name));
    ASSERT_GE(index, 0);
    // Changing the index runs the page's handler, which sets CurrentDatabase; the ASSERT checks
    // that it did.
    Page->cbDatabases->setCurrentIndex(index);
    ASSERT_EQ(W->CurrentDatabase, Db->Name);
  }

  // The chosen list holds database-qualified names, e.g. "<db>.public.alpha", while the available
  // list holds only schema.table.
  std::string Sel(const std::string& name) const { return Db->Name + "." + name; }

  PgTestEnv Env;
  std::unique_ptr<ScratchDatabase> Db;
  std::unique_ptr<TfmWizard> W;
  TfmWizardSource* Page = nullptr;
};

}  // namespace

// Tests run in parallel against one server: the test that puts a closed database first in the
// list holds this lock while that database exists, and the test that needs an open first database
// waits for it.
constexpr const char* kClosedFirstLock = "727001";

TEST_F(SourcePageTest, DatabasesAreListedWithTheirFoldersAndTheFirstBecomesCurrent) {
  TPgConnection guard = AdminConnection(Env, "postgres");
  // A shared lock lets any number of tests like this one run together, but the exclusive lock
  // below has to wait until all of them end. The session lock lasts until guard's connection
  // closes at the end of the test.
  guard.Exec(std::string("SELECT pg_advisory_lock_shared(") + kClosedFirstLock + ")");
  Page->FillDatabases();
  ASSERT_GT(Page->cbDatabases->count(), 0);
  EXPECT_EQ(Page->cbDatabases->currentIndex(), 0);
  EXPECT_EQ(W->CurrentDatabase, Page->cbDatabases->itemText(0).toStdString());
  for (int i = 0; i < Page->cbDatabases->count(); ++i) {
    const std::string name = Page->cbDatabases->itemText(i).toStdString();
    // Every listed database gets a default folder, SettingsFolder + name + "/".
    EXPECT_EQ(W->DatabaseDirs.Values(name), W->SettingsFolder + name + "/") << name;
  }
  EXPECT_GE(Page->cbDatabases->findText(QString::fromStdString(Db->Name)), 0);
  EXPECT_EQ(Page->edDBDir->Text().toStdString(), W->SettingsFolder + W->CurrentDatabase + "/");
  EXPECT_TRUE(W->laStatus_01->text().isEmpty());
  EXPECT_TRUE(W->laStatus_02->text().isEmpty());
  // Nothing is chosen yet, so Next stays disabled.
  EXPECT_FALSE(W->btnNext->isEnabled());
}

TEST_F(SourcePageTest, AFirstDatabaseThatCannotBeOpenedLeavesNoneChosen) {
  // Sorted first, and closed to connections.
  const std::string closed = "aaaa_closed_" + std::to_string(getpid());
  TPgConnection server = AdminConnection(Env, "postgres");
  // The exclusive lock waits for every shared holder to finish, so no test that expects an open
  // first database can see this one.
  server.Exec(std::string("SELECT pg_advisory_lock(") + kClosedFirstLock + ")");  // held by this session
  // Drops a database left behind by an earlier run with the same process id.
  server.Exec("DROP DATABASE IF EXISTS " + closed);
  server.Exec("CREATE DATABASE " + closed + " TEMPLATE template0 ALLOW_CONNECTIONS false");
  // The destructor drops the database even when an ASSERT ends the test early. Exceptions are
  // swallowed because a destructor that throws while the stack unwinds ends the program. Declared
  // after server, it is destroyed first, while the connection is still open.
  struct Drop {
    TPgConnection& c;
    std::string name;
    ~Drop() {
      try {
        c.Exec("DROP DATABASE IF EXISTS " + name);
      } catch (const std::exception&) {
      }
    }
  } drop{server, closed};

  Page->FillDatabases();
  ASSERT_GT(Page->cbDatabases->count(), 1);
  EXPECT_EQ(Page->cbDatabases->itemText(0).toStdString(), closed);
  // The closed database cannot be opened, so no entry is chosen; this happens quietly, with no
  // error box and no status text.
  EXPECT_EQ(Page->cbDatabases->currentIndex(), -1);
  EXPECT_TRUE(Boxes.Messages.empty());
  EXPECT_TRUE(W->laStatus_01->text().isEmpty());

  // Choosing a database that opens lists its tables.
  Page->cbDatabases->setCurrentIndex(Page->cbDatabases->findText(QString::fromStdString(Db->Name)));
  // Three, because views are not listed by default.
  EXPECT_EQ(Page->lstAvailable->topLevelItemCount(), 3);
}

TEST_F(SourcePageTest, ChoosingADatabaseListsItsTablesAndViewsWhenAsked) {
  ChooseOwnDatabase();
  // Names are schema-qualified and come in alphabetical order.
  EXPECT_EQ(Texts(Page->lstAvailable), (std::vector<std::string>{"public.alpha", "public.beta", "public.gamma"}));
  EXPECT_EQ(Images(Page->lstAvailable), (std::vector<int>{liTable, liTable, liTable}));
  EXPECT_EQ(Page->lstAvailable->currentItem(), Page->lstAvailable->topLevelItem(0));
  EXPECT_TRUE(Page->lstAvailable->topLevelItem(0)->isSelected());
  EXPECT_EQ(Page->edDBDir->Text().toStdString(), W->SettingsFolder + Db->Name + "/");

  // FillAvailableTables reads ExportViews each time it builds the list, so setting the flag and
  // listing again brings in the view.
  W->Preferences->ExportViews = true;
  Page->FillAvailableTables();
  EXPECT_EQ(Texts(Page->lstAvailable),
            (std::vector<std::string>{"public.alpha", "public.beta", "public.gamma", "public.v_alpha"}));
  EXPECT_EQ(Images(Page->lstAvailable).back(), liView);

  // The preferences dialog switches views off again: listed anew.
  W->Preferences->ExportViews = false;
  Page->PreferencesChanged(W->Preferences->ExportSource, true);
  EXPECT_EQ(Page->lstAvailable->topLevelItemCount(), 3);

  // System tables on request.
  Page->chSystemTables->click();
  // With system tables shown, the catalog tables push the count well past the three user tables.
  EXPECT_GT(Page->lstAvailable->topLevelItemCount(), 10);
}

TEST_F(SourcePageTest, MovingChosenTablesKeepsBothListsInStep) {
  ChooseOwnDatabase();
  Select(Page->lstAvailable, {1, 2});
  Page->btnAdd->click();
  // Walked from the last to the first: the moved items arrive in reverse order.
  EXPECT_EQ(Texts(Page->lstSelected), (std::vector<std::string>{Sel("public.gamma"), Sel("public.beta")}));
  EXPECT_EQ(Images(Page->lstSelected), (std::vector<int>{liTable, liTable}));
  // The current item in the chosen list is the last one moved (beta), and it is the only one
  // selected.
  EXPECT_EQ(Page->lstSelected->currentItem(), Page->lstSelected->topLevelItem(1));
  EXPECT_EQ(Page->lstSelected->selectedItems().size(), 1);
  // The reselect position is past the end: the last item is chosen.
  EXPECT_EQ(Texts(Page->lstAvailable), (std::vector<std::string>{"public.alpha"}));
  EXPECT_EQ(Page->lstAvailable->currentItem(), Page->lstAvailable->topLevelItem(0));
  // One chosen table is enough to enable Next.
  EXPECT_TRUE(W->btnNext->isEnabled());

  // Listing again leaves out what is chosen, in any letter case.
  Page->lstSelected->topLevelItem(0)->setText(0, QString::fromStdString(Sel("PUBLIC.GAMMA")));
  Page->FillAvailableTables();
  EXPECT_EQ(Texts(Page->lstAvailable), (std::vector<std::string>{"public.alpha"}));

  // Back again by double click handler: the item returns without its database.
  Select(Page->lstSelected, {1});
  Page->lstSelectedDblClick();
  EXPECT_EQ(Texts(Page->lstSelected), (std::vector<std::string>{Sel("PUBLIC.GAMMA")}));
  // Beta comes back without its database prefix, at its sorted place after alpha, and becomes the
  // current item.
  EXPECT_EQ(Texts(Page->lstAvailable), (std::vector<std::string>{"public.alpha", "public.beta"}));
  EXPECT_EQ(Page->lstAvailable->currentItem(), Page->lstAvailable->topLevelItem(1));

  Page->btnRemAll->click();
  EXPECT_EQ(Page->lstSelected->topLevelItemCount(), 0);
  EXPECT_FALSE(W->btnNext->isEnabled());
  Page->btnAddAll->click();
  EXPECT_EQ(Page->lstAvailable->topLevelItemCount(), 0);
  // AddAll moves all three tables; views are not listed here.
  EXPECT_EQ(Page->lstSelected->topLevelItemCount(), 3);
}

TEST_F(SourcePageTest, TheReselectPositionFollowsTheFirstMovedItem) {
  ChooseOwnDatabase();
  Select(Page->lstAvailable, {0});
  // With false only the selected row moves; with true, as in the next test, every item moves
  // without a selection.
  Page->MoveToSelected(false);
  EXPECT_EQ(Texts(Page->lstAvailable), (std::vector<std::string>{"public.beta", "public.gamma"}));
  // Alpha was at row 0, so row 0, now beta, becomes current and selected.
  EXPECT_EQ(Page->lstAvailable->currentItem(), Page->lstAvailable->topLevelItem(0));
  EXPECT_TRUE(Page->lstAvailable->topLevelItem(0)->isSelected());
}

TEST_F(SourcePageTest, RemovedItemsOfOtherDatabasesAndUnlistedViewsAreOnlyDeleted) {
  ChooseOwnDatabase();
  // Builds items just as the page does, with the image stored under ImageRole.
  auto add = [this](const std::string& text, int image) {
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
    item->setData(0, TfmWizardSource::ImageRole, image);
    Page->lstSelected->addTopLevelItem(item);
  };
  // An item of another database is deleted, not returned. The view is deleted while views are not
  // listed. Zeta returns even though the database has no such table, and sorts last.
  add("otherdb.public.alpha", liTable);
  add(Sel("public.v_alpha"), liView);
  add(Sel("public.zeta"), liTable);
  W->Preferences->ExportViews = false;
  Page->MoveToAvailable(true);
  EXPECT_EQ(Page->lstSelected->topLevelItemCount(), 0);
  EXPECT_EQ(Texts(Page->lstAvailable),
            (std::vector<std::string>{"public.alpha", "public.beta", "public.gamma", "public.zeta"}));

  // With views listed, a view goes back with its image.
  add(Sel("public.v_alpha"), liView);
  W->Preferences->ExportViews = true;
  Page->MoveToAvailable(true);
  // With views listed, the view comes back too and sorts after the tables.
  EXPECT_EQ(Texts(Page->lstAvailable).back(), "public.v_alpha");
  EXPECT_EQ(Images(Page->lstAvailable).back(), liView);
}

TEST_F(SourcePageTest, DropsAreAcceptedOnlyFromTheOtherList) {
  // Each list accepts a drag only from its partner; a list never accepts its own items or those of
  // the query tree.
  EXPECT_TRUE(Page->lstSelectedDragOver(Page->lstAvailable));
  EXPECT_FALSE(Page->lstSelectedDragOver(Page->lstSelected));
  EXPECT_FALSE(Page->lstSelectedDragOver(Page->tlQueries));
  EXPECT_TRUE(Page->lstAvailableDragOver(Page->lstSelected));
  EXPECT_FALSE(Page->lstAvailableDragOver(Page->lstAvailable));
  EXPECT_EQ(Page->lstSelected->DropPartner, Page->lstAvailable);
  EXPECT_EQ(Page->lstAvailable->DropPartner, Page->lstSelected);
}

TEST_F(SourcePageTest, FolderEditsAreKeptPerDatabase) {
  ChooseOwnDatabase();
  // SetText stores the folder under the current database at once.
  Page->edDBDir->SetText("/srv/exports/");
  EXPECT_EQ(W->DatabaseDirs.Values(Db->Name), "/srv/exports/");
  // Another database and back: each shows its own folder.
  const int other = Page->cbDatabases->findText("postgres");
  ASSERT_GE(other, 0);
  Page->cbDatabases->setCurrentIndex(other);
  // Postgres has no folder of its own set, so it shows the default.
  EXPECT_EQ(Page->edDBDir->Text().toStdString(), W->SettingsFolder + "postgres/");
  Page->cbDatabases->setCurrentIndex(Page->cbDatabases->findText(QString::fromStdString(Db->Name)));
  EXPECT_EQ(Page->edDBDir->Text(), "/srv/exports/");
}

TEST_F(SourcePageTest, ALoadedConfigurationKeepsItsDatabaseAndChosenTables) {
  // A loaded configuration has already set the database and chosen tables; FillDatabases must
  // select that database instead of the first one.
  W->ConfigurationLoaded = true;
  W->CurrentDatabase = Db->Name;
  auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(Sel("public.beta"))});
  item->setData(0, TfmWizardSource::ImageRole, liTable);
  Page->lstSelected->addTopLevelItem(item);
  Page->FillDatabases();
  EXPECT_EQ(W->CurrentDatabase, Db->Name);
  EXPECT_EQ(Page->cbDatabases->currentText().toStdString(), Db->Name);
  // Beta is already chosen, so it is left out of the available list.
  EXPECT_EQ(Texts(Page->lstAvailable), (std::vector<std::string>{"public.alpha", "public.gamma"}));
  EXPECT_EQ(Page->edDBDir->Text().toStdString(), W->SettingsFolder + Db->Name + "/");
  EXPECT_TRUE(W->btnNext->isEnabled());
}

TEST_F(SourcePageTest, ATypedDatabaseIsListedAndRememberedOnlyWhenItOpens) {
  // With the list turned off, FormShow shows the typed-name edit and the show-tables button in
  // place of the combo box.
  W->Preferences->ShowDatabases = false;
  Page->FormShow();
  Page->FillDatabases();
  EXPECT_EQ(Page->cbDatabases->count(), 0);
  EXPECT_TRUE(Page->edDatabase->isVisible());
  EXPECT_TRUE(Page->bbShowTables->isVisible());
  EXPECT_FALSE(Page->cbDatabases->isVisible());

  // Typing sets the current database and its folder, but the table list is built only on Return or
  // the button.
  Page->edDatabase->setEditText(QString::fromStdString(Db->Name));
  EXPECT_EQ(W->CurrentDatabase, Db->Name);
  EXPECT_EQ(Page->lstAvailable->topLevelItemCount(), 0);  // typing lists nothing yet
  EXPECT_EQ(Page->edDBDir->Text().toStdString(), W->SettingsFolder + Db->Name + "/");

  // Return with a modifier does nothing; Return alone lists the tables and remembers the name.
  QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
  QApplication::sendEvent(Page->edDatabase->lineEdit(), &shifted);
  EXPECT_EQ(Page->lstAvailable->topLevelItemCount(), 0);
  EXPECT_LT(W->Preferences->Databases.IndexOf(Db->Name), 0);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(Page->edDatabase->lineEdit(), &press);
  EXPECT_EQ(Page->lstAvailable->topLevelItemCount(), 3);
  EXPECT_GE(W->Preferences->Databases.IndexOf(Db->Name), 0);
  EXPECT_GE(Page->edDatabase->findText(QString::fromStdString(Db->Name)), 0);
  // A fresh preferences object reads the list from disk, showing the typed name was saved there
  // and not only in memory.
  TTbExportPreferences reread;
  reread.LoadDatabases();
  EXPECT_GE(reread.Databases.IndexOf(Db->Name), 0);

  // A name that does not open: the error box, and nothing is remembered.
  Page->edDatabase->setEditText("no_such_database_here");
  // The failed connection shows one error box, and the name is not added to the list.
  Page->bbShowTables->click();
  ASSERT_EQ(Boxes.Messages.size(), 1u);
  EXPECT_EQ(Boxes.Messages[0].Type, mtError);
  EXPECT_LT(W->Preferences->Databases.IndexOf("no_such_database_here"), 0);
}

TEST_F(SourcePageTest, NextStaysEnabledWhileQueriesExist) {
  ChooseOwnDatabase();
  // A query counts as a source as well, so Next is enabled without any table.
  Page->actAddQuery->trigger();
  EXPECT_TRUE(W->btnNext->isEnabled());
  Page->actDelQuery->trigger();
  EXPECT_EQ(Page->tlQueries->topLevelItemCount(), 0);
  EXPECT_FALSE(W->btnNext->isEnabled());
}
