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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "../../model/tests/PgTestSupport.h"
#include "WizardTestSupport.h"
#include "ConfigFile.h"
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
  static QListWidget& ExportedList(TfmWizard& w) {
    return *Options(w).frExportOptions->findChild<QListWidget*>("lstExportedFields");
  }
  static QStringList Texts(const QListWidget& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
    return out;
  }
  // A new window with the job loaded, connected and on the options page.
  std::unique_ptr<TfmWizard> LoadedWindow(const std::string& job) {
    auto w = NewWindow();
    w->show();
    w->OpenConfigurationFileName = [job] { return job; };
    w->actLoadConfiguration->trigger();
    w->GoToStep(1);
    w->btnNextClick();
    EXPECT_EQ(w->WizardStep, 2);
    w->btnNextClick();
    EXPECT_EQ(w->WizardStep, 3);
    return w;
  }
  // Presses "Export" on the last page and closes the progress window when the run is over.
  static void ExportFromWizard(TfmWizard& w) {
    w.GoToStep(4);
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (w.ExportProgress && w.ExportProgress->bButton->text() == "OK") w.ExportProgress->bButton->click();
    });
    timer.start();
    w.btnNext->click();
    timer.stop();
  }
  // A job of the table "items" written by hand: its output file and its option template.
  void WriteJob(const std::string& job, const std::string& output, const std::string& templateText) const {
    const std::string templ = Home() + "/items.exp";
    std::ofstream(templ) << templateText;
    std::ofstream(job) << "[Connection]\nHost=" << Env.Host << "\nPort=" << Env.Port << "\nLogin=" << Env.User
                       << "\nPassword=\n[Tables]\ntable0=items\n[Files]\ntable0=" << output
                       << "\n[Databases]\ntable0=" << Db->Name << "\n[Templates]\ntable0=" << templ << "\n";
  }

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

  auto w = LoadedWindow(path);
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
  ExportFromWizard(*w);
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

#ifdef TABRUN_PATH
namespace {

// Tabrun on a job: its exit status and what it printed.
std::pair<int, std::string> RunTabrun(const std::string& job) {
  const std::string command = "'" + std::string(TABRUN_PATH) + "' '" + job + "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, out};
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return {pclose(pipe), out};
}

// The texts after "WARNING: <item>: " of the lines that carry it.
std::vector<std::string> WarningsOf(const std::vector<std::string>& lines, const std::string& item) {
  const std::string prefix = "WARNING: " + item + ": ";
  std::vector<std::string> texts;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) texts.push_back(line.substr(prefix.size()));
  return texts;
}

// Where two files' bytes first differ, for a failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  auto around = [i](const std::string& s) {
    const std::size_t from = i < 16 ? 0 : i - 16;
    return ::testing::PrintToString(s.substr(from, 48));
  };
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
         std::to_string(i) + ":\n  " + around(a) + "\n  " + around(b);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

class LoadedJobFormats : public ConfigServerTest, public ::testing::WithParamInterface<const char*> {};

}  // namespace

// A job made in the wizard with its fields in an order of the user's (price before name) and one
// field hidden (id): the order is kept when another item is shown, saved in the item's template,
// shown again when the job is loaded into a new window (whose saving again writes the same
// template), and the loaded job, exported from the wizard, writes byte for byte what Tabrun writes.
TEST_P(LoadedJobFormats, ReorderedFieldsAreKeptAndWriteWhatTabrunWrites) {
  const std::string extension = GetParam();
  const std::string job = Home() + "/job.cfg", output = Home() + "/items." + extension;
  const std::string templ = Home() + "/templates/job.cfg/table0.exp";
  Db->Admin.ExecScript("INSERT INTO items VALUES (1, 'pen', 2.50), (2, 'book', 12.00), (3, NULL, NULL);");
  {
    auto w = ConnectedWindow();
    Source(*w).lstSelected->addTopLevelItem(TfmWizardSource::NewItem(Db->Name + ".items", liTable));
    Source(*w).lstSelected->addTopLevelItem(TfmWizardSource::NewItem(Db->Name + ".cheap", liView));
    TWizardOptions& options = Options(*w);
    options.PrepareExportItems();
    ASSERT_EQ(options.ItemCount(), 2);
    TfrmExportOptions& frame = *options.frExportOptions;
    ASSERT_EQ(frame.AttachedTable(), options.Item(0)->Table());
    frame.SetExportType(TConfigFile::ExportTypeFromFileName(output));
    frame.SetFileName(output);
    // All three, then price to the top and id back: price, name.
    QListWidget& exported = ExportedList(*w);
    frame.bAddAllExportedFieldClick();
    exported.setCurrentRow(2);
    frame.FieldListDragDrop(&exported, &exported, 0);
    exported.setCurrentRow(1);
    frame.bDelOneExportedFieldClick();
    ASSERT_EQ(Texts(exported), (QStringList{"price", "name"}));
    TExportTable& items = *options.Item(0)->Table();
    items.Fields[1].Caption = "Product";
    items.Fields[1].Width = 12;
    items.Fields[1].Align = ecaCenter;
    items.Fields[2].Caption = "Price";
    options.lstTables->setCurrentItem(options.Item(1));
    options.lstTables->setCurrentItem(options.Item(0));
    EXPECT_EQ(Texts(exported), (QStringList{"price", "name"}));
    w->SaveConfigurationFileName = [job] { return job; };
    w->actSaveConfiguration->trigger();
    ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  }
  const std::string saved = FileText(templ);
  EXPECT_NE(saved.find("[FIELDS]\nfield0=price\nfield1=name\n\n"), std::string::npos) << saved;

  auto w = LoadedWindow(job);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  TWizardOptions& options = Options(*w);
  ASSERT_EQ(options.ItemCount(), 2);
  options.lstTables->setCurrentItem(options.Item(0));
  EXPECT_EQ(Texts(ExportedList(*w)), (QStringList{"price", "name"}));
  w->SaveConfigurationFileName = [job] { return job; };
  w->actSaveConfiguration->trigger();
  EXPECT_EQ(FileText(templ), saved);

  // The view's output goes beside the job, so that both programs write only into the test's folder.
  options.Item(1)->Table()->FileName = Home() + "/cheap.xls";
  w->actSaveConfiguration->trigger();
  ExportFromWizard(*w);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  const std::string fromWizard = FileText(output);
  ASSERT_GT(fromWizard.size(), 0u);
  if (extension == "csv" || extension == "txt") {
    const std::string header = fromWizard.substr(0, fromWizard.find('\n'));
    EXPECT_LT(header.find("Price"), header.find("Product")) << fromWizard;
    EXPECT_EQ(header.find("id"), std::string::npos) << fromWizard;
  }
  ASSERT_TRUE(QFile::remove(QString::fromStdString(output)));

  const auto [status, printed] = RunTabrun(job);
  ASSERT_EQ(status, 0) << printed;
  const std::string fromTabrun = FileText(output);
  EXPECT_TRUE(fromTabrun == fromWizard) << FirstDifference(fromWizard, fromTabrun) << "\n" << printed;
}

INSTANTIATE_TEST_SUITE_P(Formats, LoadedJobFormats, ::testing::Values("csv", "txt", "xls", "dbf"),
                         [](const auto& info) { return std::string(info.param); });

// Numbers of a job's template that are out of their range are clamped by the wizard as by Tabrun,
// and the wizard's log names them with Tabrun's words, after the item's result.
TEST_F(ConfigServerTest, ClampedTemplateNumbersAreWarnedInTheLogAsTabrunWarnsThem) {
  const std::string job = Home() + "/job.cfg", output = Home() + "/items.xls";
  WriteJob(job, output,
           "[GENERAL]\nExportType=0\nSkipRecCount=-5\n"
           "[XLS_OPTION_CAPTION]\nFontSize=2147483647\n");
  Db->Admin.ExecScript("INSERT INTO items VALUES (1, 'pen', 2.50);");

  auto w = LoadedWindow(job);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  ExportFromWizard(*w);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  const std::vector<std::string> log = w->lbExportLog->Texts();
  const std::vector<std::string> fromWizard = WarningsOf(log, Db->Name + ".items");
  EXPECT_EQ(fromWizard, (std::vector<std::string>{"SkipRecCount -5 is outside 0-2147483647; 0 used",
                                                  "FontSize 2147483647 is outside 1-409; 409 used"}));
  // The warnings follow the item's result line.
  auto lineWith = [&log](const std::string& text) {
    return std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_LT(lineWith("record(s) exported in"), lineWith("WARNING: "));

  const auto [status, printed] = RunTabrun(job);
  ASSERT_EQ(status, 0) << printed;
  EXPECT_EQ(WarningsOf(LinesOf(printed), "items"), fromWizard) << printed;
}
#endif
