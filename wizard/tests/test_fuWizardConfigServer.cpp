// A configuration saved from a wizard whose export items hold their fields, read into another window
// and carried through connecting, the source page and the options page, against the throwaway test
// server (scripts/pg-test-server). Fails, never skips, without the server.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>

#include "../../model/tests/PgTestSupport.h"
#include "WizardTestSupport.h"
#include "duWizard.h"
#include "fruExportOptions.h"
#include "fuExportProgress.h"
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
  // A shown window whose connection page holds the test server's connection, connected.
  std::unique_ptr<TfmWizard> ConnectedWindow() {
    auto w = NewWindow();
    w->show();
    w->rgConnectType->SetItemIndex(1);
    w->rgConnectTypeClick();
    w->edHost->setEditText(QString::fromStdString(Env.Host));
    w->edPort->setEditText(QString::fromStdString(Env.Port));
    w->edLogin->setText(QString::fromStdString(Env.User));
    ConnectServer("", Env.Host, Env.Port, Env.User, "");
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
    auto w = ConnectedWindow();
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

namespace {

std::string FileText(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "(missing " + path + ")";
  return f.readAll().toStdString();
}

}  // namespace

// The per-field settings of a saved job come back: after loading, connecting and entering the
// options page every item has its captions, widths, alignments, exported fields in their order and
// Excel field formats, and saving again writes the very same files.
TEST_F(ConfigServerTest, FieldSettingsComeBackAndSavingAgainWritesTheSameFiles) {
  const std::string path = Home() + "/job.cfg";
  const std::string templates = Home() + "/templates/job.cfg/";
  {
    auto w = ConnectedWindow();
    TfmWizardSource& source = Source(*w);
    source.lstSelected->addTopLevelItem(TfmWizardSource::NewItem(Db->Name + ".items", liTable));
    source.lstSelected->addTopLevelItem(TfmWizardSource::NewItem(Db->Name + ".cheap", liView));
    TWizardOptions& options = Options(*w);
    options.PrepareExportItems();
    ASSERT_EQ(options.ItemCount(), 2);
    // A text file of "name" and "price" with captions, widths and an alignment.
    TExportTable& items = *options.Item(0)->Table();
    items.SetExportType(aeTXT);
    items.FileName = Home() + "/items.txt";
    TExportField& name = items.Fields[items.Fields.IndexOf("name")];
    TExportField& price = items.Fields[items.Fields.IndexOf("price")];
    name.Caption = "Product";
    name.Width = 30;
    name.NotExported = false;
    price.Caption = "Price (EUR)";
    price.Width = 12;
    price.Align = ecaCenter;
    price.NotExported = false;
    // An Excel view with a caption and a field format of its own.
    TExportTable& cheap = *options.Item(1)->Table();
    cheap.Fields[1].Caption = "Cheap thing";
    cheap.Fields[1].XLSFieldFormat->Font().Size = 14;
    cheap.Fields[1].XLSFieldFormat->Aggregate = aggMax;
    w->SaveConfigurationFileName = [path] { return path; };
    w->actSaveConfiguration->trigger();
    ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  }
  const std::string job = FileText(path), table0 = FileText(templates + "table0.exp"),
                    view0 = FileText(templates + "view0.exp");
  ASSERT_NE(table0.find("Price (EUR)"), std::string::npos) << table0;

  auto w = NewWindow();
  w->show();
  w->OpenConfigurationFileName = [path] { return path; };
  w->actLoadConfiguration->trigger();
  w->GoToStep(1);
  w->btnNextClick();
  ASSERT_EQ(w->WizardStep, 2);
  w->btnNextClick();
  ASSERT_EQ(w->WizardStep, 3);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  TWizardOptions& options = Options(*w);
  ASSERT_EQ(options.ItemCount(), 2);
  const TExportTable& items = *options.Item(0)->Table();
  EXPECT_EQ(items.ExportType(), aeTXT);
  EXPECT_EQ(items.FileName, Home() + "/items.txt");
  ASSERT_EQ(items.Fields.Count(), 3);
  EXPECT_EQ(items.Fields[2].FieldName, "price");
  EXPECT_EQ(items.Fields[2].Caption, "Price (EUR)");
  EXPECT_EQ(items.Fields[2].Width, 12);
  EXPECT_EQ(items.Fields[2].Align, ecaCenter);
  EXPECT_FALSE(items.Fields[2].NotExported);
  EXPECT_EQ(items.Fields[1].Caption, "Product");
  EXPECT_EQ(items.Fields[1].Width, 30);
  EXPECT_FALSE(items.Fields[1].NotExported);
  EXPECT_TRUE(items.Fields[0].NotExported);
  const TExportTable& cheap = *options.Item(1)->Table();
  EXPECT_EQ(cheap.Fields[1].Caption, "Cheap thing");
  EXPECT_EQ(cheap.Fields[1].XLSFieldFormat->Font().Size, 14);
  EXPECT_EQ(cheap.Fields[1].XLSFieldFormat->Aggregate, aggMax);
  // The options frame shows the item as it was saved.
  options.lstTables->setCurrentItem(options.Item(0));
  QCoreApplication::processEvents();
  auto* exported = options.frExportOptions->findChild<QListWidget*>("lstExportedFields");
  ASSERT_NE(exported, nullptr);
  ASSERT_EQ(exported->count(), 2);
  EXPECT_EQ(exported->item(0)->text(), "name");
  EXPECT_EQ(exported->item(1)->text(), "price");

  w->SaveConfigurationFileName = [path] { return path; };
  w->actSaveConfiguration->trigger();
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  EXPECT_EQ(FileText(path), job);
  EXPECT_EQ(FileText(templates + "table0.exp"), table0);
  EXPECT_EQ(FileText(templates + "view0.exp"), view0);

#ifdef TABRUN_PATH
  // Exported from the wizard, the loaded job writes what Tabrun writes for it.
  Db->Admin.ExecScript("INSERT INTO items VALUES (1, 'pen', 2.50), (2, 'book', 12.00);");
  options.Item(1)->Table()->FileName = Home() + "/cheap.xls";
  w->SaveConfigurationFileName = [path] { return path; };
  w->actSaveConfiguration->trigger();
  w->GoToStep(4);
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (w->ExportProgress && w->ExportProgress->bButton->text() == "OK") w->ExportProgress->bButton->click();
  });
  timer.start();
  w->btnNext->click();
  timer.stop();
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  const std::string wizardText = FileText(Home() + "/items.txt"), wizardXls = FileText(Home() + "/cheap.xls");
  ASSERT_NE(wizardText.find("Price (EUR)"), std::string::npos) << wizardText;
  ASSERT_NE(wizardText.find("Product"), std::string::npos) << wizardText;
  QFile::remove(QString::fromStdString(Home() + "/items.txt"));
  QFile::remove(QString::fromStdString(Home() + "/cheap.xls"));
  const std::string command = "'" + std::string(TABRUN_PATH) + "' '" + path + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(FileText(Home() + "/items.txt"), wizardText);
  EXPECT_EQ(FileText(Home() + "/cheap.xls"), wizardXls);
#endif
}



// Return on the connection page's password field connects, as Next does.
TEST_F(ConfigServerTest, ReturnInThePasswordFieldConnects) {
  auto w = NewWindow();
  w->show();
  w->GoToStep(1);
  w->rgConnectType->SetItemIndex(1);
  w->rgConnectTypeClick();
  w->edHost->setEditText(QString::fromStdString(Env.Host));
  w->edPort->setEditText(QString::fromStdString(Env.Port));
  w->edLogin->setText(QString::fromStdString(Env.PasswordUser));
  w->edPassword->setText(QString::fromStdString(Env.Password));
  QTest::keyClick(w->edPassword, Qt::Key_Return);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  EXPECT_EQ(w->WizardStep, 2);
  // On the source page, Return in a list goes on once a source is chosen.
  Source(*w).lstSelected->addTopLevelItem(TfmWizardSource::NewItem(Db->Name + ".items", liTable));
  w->UpdateButtons();
  QTest::keyClick(Source(*w).lstSelected, Qt::Key_Return);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  EXPECT_EQ(w->WizardStep, 3);
}
