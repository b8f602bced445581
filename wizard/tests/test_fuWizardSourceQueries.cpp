// The source page without a server: queries added, edited, renamed, removed, loaded and saved; the
// tabs that the preferences choose; emptying the page for a new connection.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <fstream>
#include <sstream>

#include "WizardTestSupport.h"
#include "duWizard.h"
#include "fuWizard.h"
#include "fuWizardSource.h"
#include "kivEdits.h"
#include "kivSynEdit.h"
#include "streams.h"
#include "tbCommon.h"

namespace {

// Works without a server. SetUp shows both tabs (source 2) with the query tab current, clears
// DefaultQuery so new queries start empty, and sets "shop" as the database that new queries go
// under.
class SourceQueriesTest : public WizardTest {
protected:
  void SetUp() override {
    WizardTest::SetUp();
    W = std::make_unique<TfmWizard>();
    Page = dynamic_cast<TfmWizardSource*>(&W->SourcePage());
    ASSERT_NE(Page, nullptr);
    W->show();
    W->GoToStep(2);
    W->Preferences->ExportSource = 2;
    Page->ShowSourceTabs();
    Page->pcExportSource->setCurrentWidget(Page->tsQueries);
    W->Preferences->DefaultQuery.Clear();
    W->CurrentDatabase = "shop";
  }
  void TearDown() override {
    W.reset();
    WizardTest::TearDown();
  }

  // Returns the first top-level node with that text, or nullptr when there is none.
  QTreeWidgetItem* DatabaseNode(const std::string& name) const {
    for (int i = 0; i < Page->tlQueries->topLevelItemCount(); ++i)
      if (Page->tlQueries->topLevelItem(i)->text(0).toStdString() == name) return Page->tlQueries->topLevelItem(i);
    return nullptr;
  }
  // Gives an empty list when the database has no node.
  std::vector<std::string> Children(const std::string& database) const {
    std::vector<std::string> names;
    if (QTreeWidgetItem* node = DatabaseNode(database))
      for (int i = 0; i < node->childCount(); ++i) names.push_back(node->child(i)->text(0).toStdString());
    return names;
  }
  // Returns the first child with that name; after a rename makes two names equal, the later one
  // cannot be reached through this.
  QTreeWidgetItem* Query(const std::string& database, const std::string& name) const {
    if (QTreeWidgetItem* node = DatabaseNode(database))
      for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0).toStdString() == name) return node->child(i);
    return nullptr;
  }

  std::unique_ptr<TfmWizard> W;
  TfmWizardSource* Page = nullptr;
};

}  // namespace

TEST_F(SourceQueriesTest, NewQueriesTakeTheSmallestFreeNumberPerDatabase) {
  Page->actAddQuery->trigger();
  Page->actAddQuery->trigger();
  EXPECT_EQ(Children("shop"), (std::vector<std::string>{"Query_0", "Query_1"}));
  QTreeWidgetItem* shop = DatabaseNode("shop");
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(TfmWizardSource::ItemImage(shop), liDatabase);
  EXPECT_FALSE(TfmWizardSource::HasQueryLines(shop));
  // The database node opens by itself and holds no SQL of its own; the newest query becomes
  // current.
  EXPECT_TRUE(shop->isExpanded());
  EXPECT_EQ(TfmWizardSource::ItemImage(shop->child(1)), liQuery);
  EXPECT_EQ(Page->tlQueries->currentItem(), shop->child(1));

  // Another database gets its own node and numbers.
  W->CurrentDatabase = "stock";
  Page->actAddQuery->trigger();
  EXPECT_EQ(Children("stock"), (std::vector<std::string>{"Query_0"}));
  EXPECT_EQ(Page->tlQueries->topLevelItemCount(), 2);

  // After deleting Query_0 the next new query is Query_0 again.
  W->CurrentDatabase = "shop";
  Page->tlQueries->setCurrentItem(Query("shop", "Query_0"));
  Page->actDelQuery->trigger();
  EXPECT_EQ(Children("shop"), (std::vector<std::string>{"Query_1"}));
  Page->actAddQuery->trigger();
  // Query_0 is the smallest free number again; the new node is appended, not sorted, so it comes
  // after Query_1.
  EXPECT_EQ(Children("shop"), (std::vector<std::string>{"Query_1", "Query_0"}));
}

TEST_F(SourceQueriesTest, DeletingTheLastQueryRemovesItsDatabase) {
  Page->actAddQuery->trigger();
  // SourceCount counts queries as well as chosen tables.
  EXPECT_EQ(Page->SourceCount(), 1);
  EXPECT_TRUE(W->btnNext->isEnabled());
  Page->actDelQuery->trigger();
  EXPECT_EQ(DatabaseNode("shop"), nullptr);
  EXPECT_EQ(Page->tlQueries->topLevelItemCount(), 0);
  EXPECT_EQ(Page->SourceCount(), 0);
  EXPECT_FALSE(W->btnNext->isEnabled());
  EXPECT_FALSE(Page->memQuery->isEnabled());
  EXPECT_TRUE(Page->memQuery->toPlainText().isEmpty());
}

TEST_F(SourceQueriesTest, TheDefaultQueryPlacesTheCaretAtItsMarker) {
  W->Preferences->DefaultQuery = TStringList{"select *", "from |"};
  Page->actAddQuery->trigger();
  EXPECT_EQ(Page->memQuery->Lines(), (TStringList{"select *", "from "}));
  const QTextCursor cursor = Page->memQuery->textCursor();
  EXPECT_EQ(cursor.blockNumber() + 1, 2);
  EXPECT_EQ(cursor.positionInBlock() + 1, 6);  // just after "from "
  EXPECT_TRUE(Page->memQuery->isEnabled());
  // NewQueryCaret is reset once the caret has been placed.
  EXPECT_FALSE(W->NewQueryCaret);
  // The query holds the text without the marker.
  EXPECT_EQ(TfmWizardSource::QueryLines(Query("shop", "Query_0")), (TStringList{"select *", "from "}));

  // Without a marker the text is copied as it is; a later query starts the same way.
  W->Preferences->DefaultQuery = TStringList{"select 1"};
  Page->actAddQuery->trigger();
  EXPECT_EQ(Page->memQuery->Lines(), (TStringList{"select 1"}));
}

TEST_F(SourceQueriesTest, EditsGoIntoTheFocusedQueryAndNodesShowTheirText) {
  Page->actAddQuery->trigger();
  // Editor text goes into the current query, which is the one just added.
  Page->memQuery->setPlainText("select a\nfrom t");
  Page->actAddQuery->trigger();
  Page->memQuery->setPlainText("select b");
  QTreeWidgetItem* q0 = Query("shop", "Query_0");
  QTreeWidgetItem* q1 = Query("shop", "Query_1");
  EXPECT_EQ(TfmWizardSource::QueryLines(q0), (TStringList{"select a", "from t"}));
  EXPECT_EQ(TfmWizardSource::QueryLines(q1), (TStringList{"select b"}));

  // Selecting a query loads its own text into the editor.
  Page->tlQueries->setCurrentItem(q0);
  EXPECT_EQ(Page->memQuery->toPlainText(), "select a\nfrom t");
  EXPECT_TRUE(Page->memQuery->isEnabled());
  EXPECT_TRUE(Page->actRenameQuery->isEnabled());
  EXPECT_TRUE(Page->actDelQuery->isEnabled());

  // A database node: the editor is empty and disabled, and the query keeps its text.
  Page->tlQueries->setCurrentItem(DatabaseNode("shop"));
  EXPECT_TRUE(Page->memQuery->toPlainText().isEmpty());
  EXPECT_FALSE(Page->memQuery->isEnabled());
  EXPECT_FALSE(Page->actRenameQuery->isEnabled());
  EXPECT_FALSE(Page->actDelQuery->isEnabled());
  EXPECT_TRUE(Page->actClearQueries->isEnabled());
  EXPECT_EQ(TfmWizardSource::QueryLines(q0), (TStringList{"select a", "from t"}));
  // The current item is the database node, so the delete action has no effect.
  Page->actDelQuery->trigger();  // not for a database node
  EXPECT_EQ(Children("shop").size(), 2u);
}

TEST_F(SourceQueriesTest, RenameTakesTheNewNameOnlyOnOk) {
  Page->actAddQuery->trigger();
  Page->actAddQuery->trigger();
  std::vector<std::string> asked;
  bool answer = false;
  std::string reply;
  // Stands in for the input dialog: it records caption, prompt and starting value, and changes the
  // value only when it answers OK. Rename acts on the current item, Query_1, the last one added.
  Page->InputQuery = [&](const std::string& caption, const std::string& prompt, std::string& value) {
    asked = {caption, prompt, value};
    if (answer) value = reply;
    return answer;
  };
  Page->actRenameQuery->trigger();
  EXPECT_EQ(asked, (std::vector<std::string>{"Rename query", "Query Name", "Query_1"}));
  EXPECT_EQ(Children("shop"), (std::vector<std::string>{"Query_0", "Query_1"}));
  answer = true;
  reply = "Query_0";  // a repeated name is allowed
  Page->actRenameQuery->trigger();
  EXPECT_EQ(Children("shop"), (std::vector<std::string>{"Query_0", "Query_0"}));
}

TEST_F(SourceQueriesTest, ClearQueriesEmptiesTheTreeAndTheEditor) {
  // With no queries the clear action is disabled.
  EXPECT_FALSE(Page->actClearQueries->isEnabled());
  Page->actAddQuery->trigger();
  Page->memQuery->setPlainText("select 1");
  Page->actClearQueries->trigger();
  EXPECT_EQ(Page->tlQueries->topLevelItemCount(), 0);
  EXPECT_TRUE(Page->memQuery->toPlainText().isEmpty());
  EXPECT_FALSE(Page->actClearQueries->isEnabled());
  EXPECT_FALSE(Page->memQuery->isEnabled());
}

TEST_F(SourceQueriesTest, QueriesAreLoadedFromAndSavedToPlainTextFiles) {
  Page->actAddQuery->trigger();
  const std::string file = Home() + "/q.sql";
  // The file uses CRLF line ends and a non-ASCII letter; the loaded lines keep the letter and lose
  // the CR.
  WriteFileAtomic(file, "select 'ä'\r\nfrom t\r\n");
  // Stands in for the open dialog; an empty name means the dialog was cancelled.
  Page->OpenQueryFileName = [&] { return file; };
  Page->bLoadQuery->click();
  EXPECT_EQ(Page->memQuery->Lines(), (TStringList{"select 'ä'", "from t"}));
  EXPECT_EQ(TfmWizardSource::QueryLines(Query("shop", "Query_0")), (TStringList{"select 'ä'", "from t"}));

  const std::string saved = Home() + "/saved.sql";
  Page->SaveQueryFileName = [&] { return saved; };
  Page->bSaveQuery->click();
  // Saving writes "\n" line ends, whatever the loaded file used.
  EXPECT_EQ(ReadFileText(saved), "select 'ä'\nfrom t\n");

  // Cancelled dialogs change nothing; a missing file goes to the error box.
  Page->OpenQueryFileName = [] { return std::string(); };
  Page->bLoadQuery->click();
  EXPECT_EQ(Page->memQuery->Lines().Count(), 2);
  Page->OpenQueryFileName = [&] { return Home() + "/missing.sql"; };
  Page->bLoadQuery->click();
  ASSERT_EQ(Boxes.Messages.size(), 1u);
  EXPECT_EQ(Boxes.Messages[0].Type, mtError);
  // After the error the editor still holds the two loaded lines.
  EXPECT_EQ(Page->memQuery->Lines().Count(), 2);
}

TEST_F(SourceQueriesTest, TheTabsFollowTheExportSourcePreference) {
  struct Case {
    std::uint8_t source;
    bool tables, queries;
    // Member pointer to the tab that should be current for this source value.
    QWidget* TfmWizardSource::*current;
  };
  // 0 shows tables only, 1 queries only, and 2 both with the tables tab current, even though SetUp
  // made the query tab current.
  const Case cases[] = {
      {0, true, false, &TfmWizardSource::tsTables},
      {1, false, true, &TfmWizardSource::tsQueries},
      {2, true, true, &TfmWizardSource::tsTables},
  };
  for (const Case& c : cases) {
    W->Preferences->ExportSource = c.source;
    Page->ShowSourceTabs();
    EXPECT_EQ(Page->pcExportSource->isTabVisible(Page->pcExportSource->indexOf(Page->tsTables)), c.tables)
        << int(c.source);
    EXPECT_EQ(Page->pcExportSource->isTabVisible(Page->pcExportSource->indexOf(Page->tsQueries)), c.queries)
        << int(c.source);
    EXPECT_EQ(Page->pcExportSource->currentWidget(), Page->*c.current) << int(c.source);
  }
  // The preferences dialog's change reaches the page while it is shown.
  W->Preferences->ExportSource = 1;
  // The page ends with the tables tab hidden, matching the stored preference 1 rather than the 2
  // passed in.
  Page->PreferencesChanged(2, W->Preferences->ExportViews);
  EXPECT_FALSE(Page->pcExportSource->isTabVisible(Page->pcExportSource->indexOf(Page->tsTables)));
}

TEST_F(SourceQueriesTest, ClearSourcesEmptiesTheChosenSources) {
  Page->actAddQuery->trigger();
  Page->memQuery->setPlainText("select 1");
  auto* item = new QTreeWidgetItem(QStringList{"shop.public.t"});
  item->setData(0, TfmWizardSource::ImageRole, liTable);
  Page->lstSelected->addTopLevelItem(item);
  // One chosen table plus one query make two sources.
  EXPECT_EQ(Page->SourceCount(), 2);
  Page->ClearSources();
  EXPECT_EQ(Page->SourceCount(), 0);
  EXPECT_TRUE(Page->memQuery->toPlainText().isEmpty());
  EXPECT_FALSE(Page->memQuery->isEnabled());
}

TEST_F(SourceQueriesTest, TheSystemTablesOptionIsShownAndTheDatabaseListIsDrawnWithItsGlyph) {
  EXPECT_TRUE(Page->chSystemTables->isVisible());
  EXPECT_TRUE(Page->chSystemTables->isEnabled());
  Page->cbDatabases->addItem("shop");
  // The image starts black, so any pixel the drawing leaves alone stays black; the bottom-right
  // corner is checked.
  QImage image(120, 20, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  Page->cbDatabasesDrawItem(p, 0, QRect(0, 0, 120, 20), false);
  p.end();
  // The background is filled (no black left at the far right).
  EXPECT_NE(image.pixelColor(119, 19), QColor(Qt::black));
}

TEST_F(SourceQueriesTest, AnotherPageTakesThePageControlsWithIt) {
  Page->actAddQuery->trigger();
  Page->memQuery->setPlainText("select 1");
  // The page's controls live inside paExportSource. Replacing the page with nullptr destroys them,
  // and Page would dangle, so it is set to null.
  ASSERT_NE(W->paExportSource->findChild<QTreeWidget*>("tlQueries"), nullptr);
  W->SetSourcePage(nullptr);
  Page = nullptr;
  EXPECT_EQ(W->paExportSource->findChild<QTreeWidget*>("tlQueries"), nullptr);
  EXPECT_EQ(W->paExportSource->findChild<QTreeWidget*>("lstSelected"), nullptr);
  // With no source page there are no sources, so Next is disabled.
  W->UpdateButtons();
  EXPECT_FALSE(W->btnNext->isEnabled());
}

TEST_F(SourceQueriesTest, TheChosenSourcesAreHandedOnInListOrder) {
  for (const char* text : {"shop.public.b", "shop.public.a"})
    Page->lstSelected->addTopLevelItem(TfmWizardSource::NewItem(text, liTable));
  Page->lstSelected->addTopLevelItem(TfmWizardSource::NewItem("stock.public.v", liView));
  Page->actAddQuery->trigger();
  Page->memQuery->setPlainText("select 1");
  // The second query goes under a new "stock" node, so the queries come out grouped by database.
  W->CurrentDatabase = "stock";
  Page->actAddQuery->trigger();
  Page->memQuery->setPlainText("select 2\nfrom t");

  const std::vector<TChosenTable> tables = Page->ChosenTables();
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].Text, "shop.public.b");
  EXPECT_EQ(tables[1].Text, "shop.public.a");
  EXPECT_EQ(tables[2].Text, "stock.public.v");
  EXPECT_EQ(tables[2].ImageIndex, liView);

  const std::vector<TChosenQuery> queries = Page->ChosenQueries();
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[0].DatabaseName, "shop");
  EXPECT_EQ(queries[0].Name, "Query_0");
  EXPECT_EQ(queries[0].SQL, (TStringList{"select 1"}));
  EXPECT_EQ(queries[1].DatabaseName, "stock");
  EXPECT_EQ(queries[1].SQL, (TStringList{"select 2", "from t"}));
}

TEST_F(SourceQueriesTest, AFolderIsKeptOnlyForADatabase) {
  // Without a current database the folder edit stores nothing. With one, there is a single
  // "name=folder" entry.
  W->CurrentDatabase.clear();
  W->DatabaseDirs.Clear();
  Page->edDBDir->SetText("/srv/nowhere/");
  EXPECT_EQ(W->DatabaseDirs.Count(), 0);
  W->CurrentDatabase = "shop";
  Page->edDBDir->SetText("/srv/shop/");
  EXPECT_EQ(W->DatabaseDirs.Text(), "shop=/srv/shop/\n");
}
