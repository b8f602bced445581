// A configuration saved from a wizard whose export items hold their fields, read into another window
// and carried through connecting, the source page and the options page, against the throwaway test
// server (scripts/pg-test-server). Fails, never skips, without the server.
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include "../../model/tests/PgTestSupport.h"
#include "WizardTestSupport.h"
#include "duWizard.h"
#include "fuWizard.h"
#include "fuWizardOptions.h"
#include "fuWizardSource.h"
#include "kivControls.h"
#include "tbClasses.h"
#include "tbCommon.h"
#include "tbServers.h"

namespace {

class ConfigServerTest : public WizardTest {
protected:
  void SetUp() override {
    WizardTest::SetUp();
    std::string missing = LoadPgTestEnv(Env);
    ASSERT_TRUE(missing.empty()) << "The test server is not running (missing " << missing
                                 << "); run the tests through scripts/test, which starts it";
    Db = std::make_unique<ScratchDatabase>(Env);
    Db->Admin.ExecScript(
        "CREATE TABLE items (id integer, name text, price numeric(8,2));"
        "CREATE VIEW cheap AS SELECT id, name FROM items WHERE price < 10;");
  }
  void TearDown() override {
    Db.reset();
    WizardTest::TearDown();
  }

  std::unique_ptr<TfmWizard> NewWindow() {
    auto w = std::make_unique<TfmWizard>();
    InstallWizardOptionsPage(*w);
    w->OpenConfigurationFileName = [] { return std::string(); };
    w->SaveConfigurationFileName = [] { return std::string(); };
    w->Preferences->ExportSource = 2;
    return w;
  }
  static TfmWizardSource& Source(TfmWizard& w) { return dynamic_cast<TfmWizardSource&>(w.SourcePage()); }
  static TWizardOptions& Options(TfmWizard& w) { return dynamic_cast<TWizardOptions&>(w.OptionsPage()); }

  PgTestEnv Env;
  std::unique_ptr<ScratchDatabase> Db;
};

}  // namespace

TEST_F(ConfigServerTest, SavedJobComesBackThroughConnectingAndTheOptionsPage) {
  const std::string path = Home() + "/job.cfg";
  {
    auto w = NewWindow();
    w->show();
    // The connection of the job.
    w->rgConnectType->SetItemIndex(1);
    w->rgConnectTypeClick();
    w->edHost->setEditText(QString::fromStdString(Env.Host));
    w->edPort->setEditText(QString::fromStdString(Env.Port));
    w->edLogin->setText(QString::fromStdString(Env.User));
    ConnectServer("", Env.Host, Env.Port, Env.User, "");
    // A table, a view and a query chosen on the source page, their items built with their fields.
    TfmWizardSource& source = Source(*w);
    source.lstSelected->addTopLevelItem(TfmWizardSource::NewItem(Db->Name + ".items", liTable));
    source.lstSelected->addTopLevelItem(TfmWizardSource::NewItem(Db->Name + ".cheap", liView));
    QTreeWidgetItem* database = TfmWizardSource::NewItem(Db->Name, liDatabase);
    source.tlQueries->addTopLevelItem(database);
    QTreeWidgetItem* query = TfmWizardSource::NewItem("Query_0", liQuery);
    TStringList sql;
    sql.Add("SELECT id, price");
    sql.Add("FROM items");
    TfmWizardSource::SetQueryLines(query, sql);
    database->addChild(query);
    TWizardOptions& options = Options(*w);
    options.PrepareExportItems();
    ASSERT_EQ(options.ItemCount(), 3);
    for (int i = 0; i < 3; ++i) ASSERT_GT(options.Item(i)->Table()->Fields.Count(), 0) << i;
    options.Item(0)->Table()->SetIntegerFormat("000");
    options.Item(2)->Table()->FileName = Home() + "/q.txt";
    options.Item(2)->Table()->SetExportType(aeTXT);
    w->SaveConfigurationFileName = [path] { return path; };
    w->actSaveConfiguration->trigger();
    ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  }

  auto w = NewWindow();
  w->show();
  w->OpenConfigurationFileName = [path] { return path; };
  w->actLoadConfiguration->trigger();
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  EXPECT_EQ(w->edHost->currentText().toStdString(), Env.Host);
  EXPECT_EQ(w->edPort->currentText().toStdString(), Env.Port);
  EXPECT_EQ(w->edLogin->text().toStdString(), Env.User);

  // Connecting keeps the loaded lists and makes the job's database current.
  w->GoToStep(1);
  w->btnNextClick();
  ASSERT_EQ(w->WizardStep, 2);
  EXPECT_EQ(w->CurrentDatabase, Db->Name);
  EXPECT_EQ(Source(*w).lstSelected->topLevelItemCount(), 2);
  EXPECT_EQ(Options(*w).ItemCount(), 3);

  // Entering the options page loads each item's fields and keeps its options.
  w->btnNextClick();
  ASSERT_EQ(w->WizardStep, 3);
  EXPECT_FALSE(w->ConfigurationLoaded);
  TWizardOptions& options = Options(*w);
  ASSERT_EQ(options.ItemCount(), 3);
  EXPECT_EQ(options.Item(0)->Text(), Db->Name + ".items");
  EXPECT_EQ(options.Item(1)->Text(), Db->Name + ".cheap");
  EXPECT_EQ(options.Item(2)->Text(), Db->Name + ".Query_0");
  EXPECT_EQ(options.Item(0)->Table()->Fields.Count(), 3);
  EXPECT_EQ(options.Item(1)->Table()->Fields.Count(), 2);
  EXPECT_EQ(options.Item(2)->Table()->Fields.Count(), 2);
  EXPECT_EQ(options.Item(0)->Table()->IntegerFormat(), "000");
  EXPECT_EQ(options.Item(2)->Table()->ExportType(), aeTXT);
  EXPECT_EQ(options.Item(2)->Table()->FileName, Home() + "/q.txt");
  EXPECT_TRUE(Boxes.Messages.empty());
}
