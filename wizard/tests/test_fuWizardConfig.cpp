// The export log's actions, the Tools menu with its configuration entries and the recent
// configurations, and a configuration saved from the wizard and read back into another window.
// Runs without a display and without a server; the file dialogs are replaced by the tests.
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "WizardTestSupport.h"
#include "duWizard.h"
#include "fruExportOptions.h"
#include "fuPreferences.h"
#include "fuWizard.h"
#include "fuWizardOptions.h"
#include "fuWizardSource.h"
#include "kivControls.h"
#include "tbClasses.h"
#include "tbCommon.h"

namespace {

// Reads the whole file byte for byte; a file that cannot be opened gives an empty string, because
// no characters reach the string stream.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Opens in binary mode and truncates, so each write replaces the whole file; the host test relies
// on this when it rewrites the same path for every case.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Each test gets a fresh window in W, built by the fixture's own NewWindow rather than the base
// fixture.
class WizardConfigTest : public WizardTest {
protected:
  // The base set-up runs first, so anything it prepares exists before the window is built.
  void SetUp() override {
    WizardTest::SetUp();
    W = NewWindow();
  }
  // W is destroyed before the base tear-down runs, so the window never outlives what the base
  // fixture set up.
  void TearDown() override {
    W.reset();
    WizardTest::TearDown();
  }

  // The three file-name callbacks return an empty string, which the window treats as a cancelled
  // dialog. A test that wants a file sets its own callback through Load, Save or directly.
  std::unique_ptr<TfmWizard> NewWindow() {
    auto w = std::make_unique<TfmWizard>();
    InstallWizardOptionsPage(*w);
    // No dialog may open by accident.
    w->OpenConfigurationFileName = [] { return std::string(); };
    w->SaveConfigurationFileName = [] { return std::string(); };
    w->SaveLogFileName = [] { return std::string(); };
    return w;
  }
  // The reference dynamic_cast throws std::bad_cast if the page is of another type, so a wrong
  // page fails the test loudly.
  static TfmWizardSource& Source(TfmWizard& w) { return dynamic_cast<TfmWizardSource&>(w.SourcePage()); }
  static TWizardOptions& Options(TfmWizard& w) { return dynamic_cast<TWizardOptions&>(w.OptionsPage()); }

  // The callback stays set after the trigger, so a later plain trigger of the action loads the
  // same path again.
  static void Load(TfmWizard& w, const std::string& path) {
    w.OpenConfigurationFileName = [path] { return path; };
    w.actLoadConfiguration->trigger();
  }
  static void Save(TfmWizard& w, const std::string& path) {
    w.SaveConfigurationFileName = [path] { return path; };
    w.actSaveConfiguration->trigger();
  }
  // The Tools menu as it is about to open.
  static void OpenTools(TfmWizard& w) { emit w.pmTools->aboutToShow(); }
  // Reads the reopen submenu's entries in menu order; they are only current after OpenTools has
  // rebuilt them.
  static std::vector<std::string> RecentEntries(TfmWizard& w) {
    std::vector<std::string> texts;
    for (QAction* a : w.miReLoadConfiguration->actions()) texts.push_back(a->text().toStdString());
    return texts;
  }

  // Set in SetUp and reset in TearDown; a test may reset it early to show that a second window
  // depends only on the saved file.
  std::unique_ptr<TfmWizard> W;
};

}  // namespace

// --- The export log ---

TEST_F(WizardConfigTest, LogLinesAreDrawnByKindSavedAsPlainTextAndCleared) {
  // The second argument is the line's kind, which picks its colour and weight; kinds 0 to 4 are
  // used here, with an empty kind-0 line as a separator.
  W->AddLogLine("Export started", 1);
  W->AddLogLine("", 0);
  W->AddLogLine("items: 3 records", 2);
  W->AddLogLine("ERROR: no table", 3);
  W->AddLogLine("WARNING: items: 2 values were shortened", 4);

  // Each line of the window's log is drawn in its kind's colour (plain pixels without smoothing).
  QFont f = W->lbExportLog->font();
  // Without smoothing, glyph edges are not blended with the background, so the exact kind colour
  // appears in the image and can be compared pixel for pixel.
  f.setStyleStrategy(QFont::NoAntialias);
  W->lbExportLog->setFont(f);
  // A warning has a colour of its own, not the errors' red.
  const QColor expected[] = {Qt::black, QColor(0, 0, 128), QColor(0, 128, 0), Qt::red, QColor(176, 88, 0)};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Each image is exactly one drawn line high and starts grey, so a white pixel at the right
    // edge shows that DrawItem paints its whole rectangle.
    QImage image(300, W->lbExportLog->LineHeight(W->lbExportLog->LineKind(i)), QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
      QPainter p(&image);
      W->lbExportLog->DrawItem(p, i, image.rect());
    }
    EXPECT_EQ(image.pixelColor(299, 0), QColor(Qt::white));
    bool found = false;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == expected[W->lbExportLog->LineKind(i)]) found = true;
    // The blank separator line has no text to draw.
    EXPECT_EQ(found, !W->lbExportLog->LineText(i).empty());
    // KindColor is indexed by kind, not by line; it works here only because i runs over all five
    // kinds 0 to 4.
    EXPECT_EQ(TLogListBox::KindColor(i), expected[i]);
  }
  EXPECT_TRUE(TLogListBox::KindBold(1));
  for (int kind : {0, 2, 3, 4}) EXPECT_FALSE(TLogListBox::KindBold(kind));

  // Cancelled: nothing written.
  const std::string path = Home() + "/run.log";
  // The fixture's callback still returns an empty name, so the save counts as cancelled and no
  // file appears.
  W->actSaveLog->trigger();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

  W->SaveLogFileName = [path] { return path; };
  W->actSaveLog->trigger();
  // Only the text is written, one line per entry ending in a newline; the kind is dropped, and the
  // blank line becomes an empty line.
  EXPECT_EQ(ReadFile(path), "Export started\n\nitems: 3 records\nERROR: no table\nWARNING: items: 2 values were shortened\n");
  EXPECT_EQ(W->lbExportLog->LineCount(), 5);

  // A place that cannot be written: the error box, and the log stays.
  W->SaveLogFileName = [this] { return Home() + "/no/such/folder/run.log"; };
  W->actSaveLog->trigger();
  EXPECT_EQ(Boxes.Messages.size(), 1u);
  EXPECT_EQ(W->lbExportLog->LineCount(), 5);

  W->actClearLog->trigger();
  EXPECT_EQ(W->lbExportLog->LineCount(), 0);
  EXPECT_FALSE(W->actSaveLog->isEnabled());
  EXPECT_FALSE(W->actClearLog->isEnabled());
}

// --- The Tools menu ---

TEST_F(WizardConfigTest, ToolsMenuHoldsItsEntriesInOrder) {
  // Order is Preferences, Load, the reopen submenu's own action, then Save; the submenu counts as
  // one entry.
  const QList<QAction*> actions = W->pmTools->actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0], W->actPreferences);
  EXPECT_EQ(actions[1], W->actLoadConfiguration);
  EXPECT_EQ(actions[2], W->miReLoadConfiguration->menuAction());
  EXPECT_EQ(actions[3], W->actSaveConfiguration);
  EXPECT_EQ(W->actLoadConfiguration->text(), "Load Configuration...");
  EXPECT_EQ(W->actLoadConfiguration->toolTip(), "Load Configuration");
  EXPECT_EQ(W->miReLoadConfiguration->title(), "Reopen configuration");
  EXPECT_EQ(W->actSaveConfiguration->text(), "Save Configuration...");
  EXPECT_EQ(W->actSaveConfiguration->toolTip(), "Save Configuration");
}

// Load is enabled only on steps 0 and 1; Reopen also needs at least one recent file. Preferences
// and Save stay enabled on every step.
TEST_F(WizardConfigTest, LoadAndReopenOnlyOnTheFirstTwoStepsReopenOnlyWithRecentFiles) {
  struct Case {
    int step;
    bool recent;
    bool load, reopen;
  } cases[] = {{0, false, true, false}, {0, true, true, true},  {1, true, true, true},
               {2, true, false, false}, {3, true, false, false}, {4, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " recent " << c.recent);
    // The list is cleared each round so that only c.recent decides whether it holds a file.
    W->Preferences->RecentFiles.Clear();
    if (c.recent) W->Preferences->RecentFiles.Add("/tmp/a.cfg");
    W->WizardStep = c.step;
    OpenTools(*W);
    EXPECT_EQ(W->actLoadConfiguration->isEnabled(), c.load);
    EXPECT_EQ(W->miReLoadConfiguration->menuAction()->isEnabled(), c.reopen);
    EXPECT_TRUE(W->actPreferences->isEnabled());
    EXPECT_TRUE(W->actSaveConfiguration->isEnabled());
  }
}

TEST_F(WizardConfigTest, RecentConfigurationsKeepTheirOrderAndBoundAndReopen) {
  std::vector<std::string> files;
  // Six configurations are saved first, so that each one exists on disk when it is loaded below.
  for (int i = 0; i < 6; ++i) {
    files.push_back(Home() + "/job" + std::to_string(i) + ".cfg");
    Save(*W, files.back());
  }
  for (const std::string& f : files) Load(*W, f);
  // Loading a file that is already in the list neither duplicates it nor moves it.
  Load(*W, files[3]);  // already held: no change

  W->WizardStep = 0;
  OpenTools(*W);
  // Six distinct loads against a bound of five: job0 drops out and job1 to job5 remain, oldest
  // first, because the repeated job3 did not move.
  const std::vector<std::string> expected(files.begin() + 1, files.end());
  EXPECT_EQ(RecentEntries(*W), expected);
  // A second aboutToShow rebuilds the submenu; five entries rather than ten show that the old ones
  // are removed first.
  OpenTools(*W);  // the old entries are replaced, not added to
  EXPECT_EQ(RecentEntries(*W), expected);

  // Saved in the settings file.
  TTbExportPreferences stored;
  // A separate preferences object reads the stored list, proving it was written to the settings
  // rather than kept only in memory.
  stored.LoadRecentFiles();
  ASSERT_EQ(stored.RecentFiles.Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(stored.RecentFiles[i], expected[i]);

  // An entry loads its file.
  W->miReLoadConfiguration->actions().at(1)->trigger();
  // Entry 1 of job1 to job5 is job2. The title gains " - " and the bare file name, without its
  // folder.
  EXPECT_EQ(W->windowTitle().toStdString(), "Norvale Vantory Wizard 1.5.0.1 - job2.cfg");
  EXPECT_TRUE(W->ConfigurationLoaded);
}

// The title names the file the job stands in: the one loaded, then the one it was saved under last;
// a save that fails leaves the title alone.
TEST_F(WizardConfigTest, TheTitleNamesTheFileAfterSaveAs) {
  const std::string start = W->windowTitle().toStdString();
  EXPECT_EQ(start, "Norvale Vantory Wizard 1.5.0.1");
  // A save sets the title too, before anything is loaded.
  Save(*W, Home() + "/first.cfg");
  EXPECT_EQ(W->windowTitle().toStdString(), "Norvale Vantory Wizard 1.5.0.1 - first.cfg");
  Load(*W, Home() + "/first.cfg");
  EXPECT_EQ(W->windowTitle().toStdString(), "Norvale Vantory Wizard 1.5.0.1 - first.cfg");
  std::filesystem::create_directories(Home() + "/other folder");
  // The folder is created first so this save succeeds even though its name has a space; the title
  // then follows the last successful save.
  Save(*W, Home() + "/other folder/second.cfg");
  EXPECT_EQ(W->windowTitle().toStdString(), "Norvale Vantory Wizard 1.5.0.1 - second.cfg");
  ASSERT_TRUE(Boxes.Messages.empty());
  // This folder is never created, so the save fails with one message box and the title keeps
  // second.cfg.
  Save(*W, Home() + "/no such folder/third.cfg");
  EXPECT_EQ(Boxes.Messages.size(), 1u);
  EXPECT_EQ(W->windowTitle().toStdString(), "Norvale Vantory Wizard 1.5.0.1 - second.cfg");
}

TEST_F(WizardConfigTest, CancelledDialogsChangeNothing) {
  // Both callbacks return empty names, so neither action loads, records a recent file or shows an
  // error.
  W->actLoadConfiguration->trigger();
  W->actSaveConfiguration->trigger();
  EXPECT_FALSE(W->ConfigurationLoaded);
  EXPECT_TRUE(W->Preferences->RecentFiles.Empty());
  EXPECT_TRUE(Boxes.Messages.empty());
}

// --- Saving and loading ---

// A reloaded job keeps its items in the order they were saved in, views and queries among the tables:
// saving it again writes the same file, and the export runs in the same order.
TEST_F(WizardConfigTest, AReloadedJobKeepsItsItemOrder) {
  TWizardOptions& options = Options(*W);
  TStringList sql;
  sql.Add("SELECT 1");
  // Views and a query are mixed with a table to show that items keep their saved order instead of
  // being grouped by kind.
  const std::vector<std::pair<std::string, int>> order = {
      {"shop.Query_0", liQuery}, {"shop.public.v", liView}, {"shop.public.a", liTable}, {"shop.public.w", liView}};
  for (const auto& [caption, kind] : order) {
    // Drops the five-character "shop." prefix, giving for example "Query_0" or "public.v" as the
    // table name.
    const std::string name = caption.substr(5);
    // Only the query gets SQL lines; the other kinds get a null pointer.
    options.AddItem(caption, kind, options.NewExportTable("shop", name, kind == liQuery ? &sql : nullptr));
  }
  const std::string first = Home() + "/first.cfg", second = Home() + "/second.cfg";
  Save(*W, first);
  auto w = NewWindow();
  Load(*w, first);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  std::vector<std::pair<std::string, int>> loaded;
  for (const TWizardExportItem& item : w->OptionsPage().ExportItems()) {
    // Export items and list entries are matched by position, so the list entry at the same index
    // supplies the item's icon kind.
    const TExportListItem* listed = Options(*w).Item(static_cast<int>(loaded.size()));
    loaded.emplace_back(item.Caption, listed->ImageIndex());
  }
  EXPECT_EQ(loaded, order);
  Save(*w, second);
  // The same file but for the templates' folder, which is named after the file.
  std::string text = ReadFile(second);
  // "second.cfg" is 10 characters; each occurrence becomes "first.cfg". The replacement cannot
  // contain the search text, so the loop ends.
  for (std::size_t at; (at = text.find("second.cfg")) != std::string::npos;) text.replace(at, 10, "first.cfg");
  EXPECT_EQ(text, ReadFile(first));
}

TEST_F(WizardConfigTest, SavedConfigurationRestoresConnectionListsAndItemOptions) {
  // The job: a remote connection, a table, a view and a query of two lines.
  W->rgConnectType->SetItemIndex(1);
  W->rgConnectTypeClick();
  W->edHost->setEditText("db.example.org");
  W->edPort->setEditText("5433");
  W->edLogin->setText("alice");
  W->edPassword->setText("s3cret");
  TWizardOptions& options = Options(*W);
  auto table = options.NewExportTable("shop", "public.items", nullptr);
  // Options from several groups are set so that the reload can show that each group is written and
  // read back.
  table->SetIntegerFormat("0000");
  table->SetNullString("(none)");
  table->FileName = Home() + "/out/items.html";
  table->SetExportType(aeHTML);
  options.AddItem("shop.public.items", liTable, std::move(table));
  auto view = options.NewExportTable("shop", "public.cheap", nullptr);
  view->SetBooleanTrue("yes");
  options.AddItem("shop.public.cheap", liView, std::move(view));
  TStringList sql;
  sql.Add("SELECT *");
  // The empty middle line checks that blank lines inside a query survive the round trip.
  sql.Add("");
  sql.Add("FROM items");
  auto query = options.NewExportTable("stock", "Query_0", &sql);
  query->FileName = Home() + "/out/q.csv";
  query->SetExportType(aeCSV);
  options.AddItem("stock.Query_0", liQuery, std::move(query));
  const std::string path = Home() + "/jobs/shop.cfg";
  // The jobs folder must exist for the save to succeed. The query's template is written under
  // templates, in a folder named after the configuration file.
  QDir().mkpath(QString::fromStdString(Home() + "/jobs"));
  Save(*W, path);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  EXPECT_TRUE(QFile::exists(QString::fromStdString(Home() + "/jobs/templates/shop.cfg/query0.exp")));
  // The first window is destroyed, so everything the second window shows has to come from the
  // file.
  W.reset();

  // Another window, with a query of its own and a chosen table that the file replaces.
  auto w = NewWindow();
  TfmWizardSource& source = Source(*w);
  // The new window already has a query of its own under "stock" and a chosen table, so the test
  // can see what the load keeps and what it replaces.
  QTreeWidgetItem* stock = TfmWizardSource::NewItem("stock", liDatabase);
  source.tlQueries->addTopLevelItem(stock);
  QTreeWidgetItem* mine = TfmWizardSource::NewItem("mine", liQuery);
  TfmWizardSource::SetQueryLines(mine, TStringList());
  stock->addChild(mine);
  source.lstSelected->addTopLevelItem(TfmWizardSource::NewItem("other.t", liTable));
  // Starts at 0, so the later value of 2 can only come from the file holding queries.
  w->Preferences->ExportSource = 0;
  Load(*w, path);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;

  // Connection.
  EXPECT_EQ(w->rgConnectType->ItemIndex(), 1);
  EXPECT_EQ(w->edHost->currentText(), "db.example.org");
  EXPECT_EQ(w->edPort->currentText(), "5433");
  EXPECT_EQ(w->edLogin->text(), "alice");
  EXPECT_EQ(w->edPassword->text(), "s3cret");
  EXPECT_EQ(w->Password, "s3cret");
  EXPECT_EQ(w->Preferences->Login, "alice");
  EXPECT_EQ(w->Preferences->Host, "db.example.org");
  // The file's password is kept on the window, not in the preferences, unlike the login and host.
  EXPECT_EQ(w->Preferences->ExportSource, 2);  // the file holds queries too

  // Source page: the chosen tables and views, the queries.
  std::vector<std::pair<std::string, int>> selected;
  for (int i = 0; i < source.lstSelected->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = source.lstSelected->topLevelItem(i);
    selected.emplace_back(TfmWizardSource::ItemText(item), TfmWizardSource::ItemImage(item));
  }
  // The previously chosen "other.t" is gone; the selection holds exactly the file's table and
  // view, in saved order.
  EXPECT_EQ(selected, (std::vector<std::pair<std::string, int>>{{"shop.public.items", liTable},
                                                                  {"shop.public.cheap", liView}}));
  ASSERT_EQ(source.tlQueries->topLevelItemCount(), 1);
  // The existing database node is reused rather than duplicated. The user's own query stays first
  // and the loaded query is appended after it, made current and shown expanded.
  ASSERT_EQ(stock->childCount(), 2);
  EXPECT_EQ(stock->child(0), mine);
  EXPECT_EQ(TfmWizardSource::ItemText(stock->child(1)), "Query_0");
  EXPECT_EQ(TfmWizardSource::QueryLines(stock->child(1)).Text(), sql.Text());
  EXPECT_EQ(source.tlQueries->currentItem(), stock->child(1));
  EXPECT_TRUE(stock->isExpanded());

  // The export list and each item's options.
  TWizardOptions& loaded = Options(*w);
  ASSERT_EQ(loaded.ItemCount(), 3);
  EXPECT_EQ(loaded.Item(0)->Text(), "shop.public.items");
  EXPECT_EQ(loaded.Item(0)->ImageIndex(), liTable);
  EXPECT_EQ(loaded.Item(1)->Text(), "shop.public.cheap");
  EXPECT_EQ(loaded.Item(1)->ImageIndex(), liView);
  EXPECT_EQ(loaded.Item(2)->Text(), "stock.Query_0");
  EXPECT_EQ(loaded.Item(2)->ImageIndex(), liQuery);
  const TExportTable& t = *loaded.Item(0)->Table();
  EXPECT_EQ(t.DatabaseName, "shop");
  EXPECT_EQ(t.TableName, "public.items");
  EXPECT_EQ(t.IntegerFormat(), "0000");
  EXPECT_EQ(t.NullString(), "(none)");
  EXPECT_EQ(t.FileName, Home() + "/out/items.html");
  EXPECT_EQ(t.ExportType(), aeHTML);
  EXPECT_EQ(loaded.Item(1)->Table()->BooleanTrue(), "yes");
  const TExportTable& q = *loaded.Item(2)->Table();
  EXPECT_TRUE(q.IsQuery);
  EXPECT_EQ(q.SQL.Text(), sql.Text());
  EXPECT_EQ(q.ExportType(), aeCSV);
  EXPECT_EQ(q.FileName, Home() + "/out/q.csv");

  EXPECT_EQ(w->CurrentDatabase, "stock");
  EXPECT_TRUE(w->ConfigurationLoaded);
  EXPECT_FALSE(w->UpdatingLists);
  EXPECT_EQ(w->windowTitle().toStdString(), "Norvale Vantory Wizard 1.5.0.1 - shop.cfg");
  ASSERT_EQ(w->Preferences->RecentFiles.Count(), 1);
  EXPECT_EQ(w->Preferences->RecentFiles[0], path);

  // Loading it again replaces the items and keeps one node per query.
  Load(*w, path);
  EXPECT_EQ(loaded.ItemCount(), 3);
  EXPECT_EQ(source.lstSelected->topLevelItemCount(), 2);
  EXPECT_EQ(stock->childCount(), 2);
  EXPECT_EQ(w->Preferences->RecentFiles.Count(), 1);
}

// What a user types into the options frame: an empty or partial text changes nothing yet and the
// edit shows the value again when it is left; whole values reach the item, and a saved configuration
// read into another window gives them back.
TEST_F(WizardConfigTest, TypedOptionsReachTheItemAndTheSavedConfiguration) {
  TWizardOptions& options = Options(*W);
  // Returns the list entry that AddItem creates, so each test step can select that item in the
  // list.
  auto add = [&](const std::string& name, TAllowedExport type) {
    auto t = options.NewExportTable("shop", name, nullptr);
    t->FileName = Home() + "/out/" + name;
    t->SetExportType(type);
    return options.AddItem("shop." + name, liTable, std::move(t));
  };
  TExportListItem* sql = add("s", aeSQL);
  TExportListItem* csv = add("c", aeCSV);
  TExportListItem* txt = add("t", aeTXT);
  TExportListItem* pdf = add("p", aePDF);
  TfrmExportOptions* frame = options.frExportOptions;
  // Events are processed so the selection change reaches the options frame. The ASSERT inside the
  // lambda only leaves the lambda, not the test.
  auto show = [&](TExportListItem* item) {
    options.lstTables->setCurrentItem(item);
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->AttachedTable(), item->Table());
  };
  // The frame's edits are found by object name; a missing name fails the expectation and returns
  // null.
  auto edit = [&](const char* name) {
    auto* e = frame->findChild<QLineEdit*>(name);
    EXPECT_NE(e, nullptr) << name;
    return e;
  };
  // Empties the edit as a user does (select all, Backspace).
  auto clear = [](QLineEdit* e) {
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
  };
  // Stands for leaving the edit: a FocusOut event is delivered straight to it, without moving
  // focus to another widget.
  auto leave = [](QLineEdit* e) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
  };

  show(sql);
  clear(edit("edSQLNullString"));
  QTest::keyClicks(edit("edSQLNullString"), "DEFAULT");
  EXPECT_EQ(sql->Table()->NullString(), "DEFAULT");

  show(csv);
  QLineEdit* comma = edit("edCSVComma");
  clear(comma);
  // An empty separator is not stored; the item keeps its comma until a character is typed.
  EXPECT_EQ(comma->text(), "") << "an empty separator is no value yet";
  EXPECT_EQ(csv->Table()->Get<&TCSVOptions::CSVComma>(), ',');
  QTest::keyClicks(comma, ";");
  EXPECT_EQ(csv->Table()->Get<&TCSVOptions::CSVComma>(), ';');
  EXPECT_EQ(comma->text(), ";");
  clear(comma);
  leave(comma);
  EXPECT_EQ(comma->text(), ";") << "left empty, the edit shows the value again";
  QLineEdit* quote = edit("edCSVQuote");
  clear(quote);
  EXPECT_EQ(csv->Table()->Get<&TCSVOptions::CSVQuote>(), '"');
  // While the edit is focused, the typed code stays as text even though the item already holds the
  // quote character. Leaving the edit then shows the character itself.
  QTest::keyClicks(quote, "#39");  // the code of "'"
  EXPECT_EQ(quote->text(), "#39") << "the user's text stays while typing";
  EXPECT_EQ(csv->Table()->Get<&TCSVOptions::CSVQuote>(), '\'');
  leave(quote);
  EXPECT_EQ(quote->text(), "'");

  show(txt);
  QLineEdit* spacing = edit("edTXTSpacing");
  clear(spacing);
  EXPECT_EQ(spacing->text(), "");
  QTest::keyClicks(spacing, "3");
  EXPECT_EQ(txt->Table()->Get<&TTXTOptions::TXTSpacing>(), 3);
  EXPECT_EQ(spacing->text(), "3");

  show(pdf);
  // With the units set to inches, the typed margins and width are read as inches.
  frame->SetPDFPageUnits(unInch);
  for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
           {"edPDFPageMarginLeft", "1.19"}, {"edPDFPageMarginTop", "0.5"}, {"edPDFPageWidth", "8.5"}}) {
    clear(edit(name));
    QTest::keyClicks(edit(name), text);
    leave(edit(name));
  }
  // 1.19 inches is 1.19 × 72 = 85.68 points, stored as 85. Shown again as 85 / 72 = 1.1805…
  // inches, it displays as 1.18.
  EXPECT_DOUBLE_EQ(frame->PDFPageMarginLeft(), 1.18);  // 85 points, shown in inches
  EXPECT_EQ(pdf->Table()->PDFMarginLeftDots, 85) << "the item holds the frame's points";
  // 0.5 × 72 = 36 and 8.5 × 72 = 612, both whole, so nothing is lost.
  EXPECT_EQ(pdf->Table()->PDFMarginTopDots, 36);
  EXPECT_EQ(pdf->Table()->PDFPageWidthDots, 612);
  // Typing a page width switches the format to a user-defined size.
  EXPECT_EQ(pdf->Table()->PDFPageFormat(), pfUser);

  const std::string path = Home() + "/typed.cfg";
  Save(*W, path);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  W.reset();
  auto w = NewWindow();
  Load(*w, path);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  TWizardOptions& loaded = Options(*w);
  // All four item kinds come back, each with the value typed into its own group of options.
  ASSERT_EQ(loaded.ItemCount(), 4);
  EXPECT_EQ(loaded.Item(0)->Table()->NullString(), "DEFAULT");
  EXPECT_EQ(loaded.Item(1)->Table()->Get<&TCSVOptions::CSVComma>(), ';');
  EXPECT_EQ(loaded.Item(1)->Table()->Get<&TCSVOptions::CSVQuote>(), '\'');
  EXPECT_EQ(loaded.Item(2)->Table()->Get<&TTXTOptions::TXTSpacing>(), 3);
  EXPECT_EQ(loaded.Item(3)->Table()->PDFMarginLeftDots, 85);
  EXPECT_EQ(loaded.Item(3)->Table()->PDFMarginTopDots, 36);
  EXPECT_EQ(loaded.Item(3)->Table()->PDFPageWidthDots, 612);
}

// Several PDF items edited at once get the frame's points too.
TEST_F(WizardConfigTest, AMarginTypedForSeveralItemsReachesEachOneAsTheFramesPoints) {
  TWizardOptions& options = Options(*W);
  std::vector<TExportListItem*> items;
  for (const char* name : {"a", "b"}) {
    auto t = options.NewExportTable("shop", name, nullptr);
    t->SetExportType(aePDF);
    t->SetPDFPageUnits(unInch);
    items.push_back(options.AddItem(std::string("shop.") + name, liTable, std::move(t)));
  }
  // With both items selected the frame is attached to the window's CommonTable rather than to
  // either item, and the edit is copied from there to each selected item.
  options.btnSelectAllTablesClick();
  QCoreApplication::processEvents();
  TfrmExportOptions* frame = options.frExportOptions;
  ASSERT_EQ(frame->AttachedTable(), W->CommonTable.get());
  // Both the items and the frame are set to inches, so 1.19 again gives 85 points in each item.
  frame->SetPDFPageUnits(unInch);
  auto* margin = frame->findChild<QLineEdit*>("edPDFPageMarginLeft");
  margin->selectAll();
  QTest::keyClick(margin, Qt::Key_Backspace);
  QTest::keyClicks(margin, "1.19");
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(margin, &out);
  for (TExportListItem* item : items) EXPECT_EQ(item->Table()->PDFMarginLeftDots, 85) << item->Text();
}

TEST_F(WizardConfigTest, HostChoosesTheConnectionKind) {
  struct Case {
    const char* host;
    int index;
  } cases[] = {{"localhost", 0}, {"LocalHost", 0}, {"LOCALHOST", 0}, {"db.example.org", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string path = Home() + "/host.cfg";
    // The file is written by hand and holds only a connection section, so the load must cope
    // without tables or files.
    WriteFile(path, std::string("[Connection]\nHost=") + c.host + "\nPort=6000\nLogin=bob\nPassword=pw\n");
    W->Preferences->Host = "before";
    Load(*W, path);
    EXPECT_EQ(W->rgConnectType->ItemIndex(), c.index);
    EXPECT_EQ(W->Preferences->Remote, c.index == 1);
    // Only a remote host is stored in the preferences; a local one leaves the earlier host value
    // in place.
    EXPECT_EQ(W->Preferences->Host, c.index == 1 ? c.host : "before");
    EXPECT_EQ(W->edHost->isEnabled(), c.index == 1);
    EXPECT_EQ(W->edPort->currentText(), "6000");
    EXPECT_EQ(W->edLogin->text(), "bob");
    EXPECT_EQ(W->Password, "pw");
  }
}

TEST_F(WizardConfigTest, SavingAnEmptyExportListWritesTheConnectionOnly) {
  W->rgConnectType->SetItemIndex(0);
  W->rgConnectTypeClick();
  W->edLogin->setText("carol");
  const std::string path = Home() + "/empty.cfg";
  Save(*W, path);
  const std::string text = ReadFile(path);
  EXPECT_NE(text.find("[Connection]"), std::string::npos);
  EXPECT_NE(text.find("Host=localhost"), std::string::npos);
  EXPECT_NE(text.find("Login=carol"), std::string::npos);
  // With no export items, the tables and files sections are left out altogether.
  EXPECT_EQ(text.find("[Tables]"), std::string::npos);
  EXPECT_EQ(text.find("[Files]"), std::string::npos);
}

TEST_F(WizardConfigTest, PreferencesChooseBetweenTheDatabaseListAndTheTypedName) {
  TfmWizardSource& source = Source(*W);
  // The window is shown and moved to step 2 because isVisible is false for any widget whose window
  // is hidden.
  W->show();
  W->GoToStep(2);
  for (bool show : {false, true}) {
    SCOPED_TRACE(show);
    bool acted = false;
    // Triggering Preferences opens a modal dialog and blocks. The timer fires inside the dialog's
    // event loop, waits until the dialog is visible, sets the option, and clicks OK exactly once,
    // guarded by acted.
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<TfmPreferences*>(QApplication::activeModalWidget());
      if (!dialog || acted || !dialog->isVisible()) return;
      acted = true;
      timer.stop();
      dialog->chShowDatabases->setChecked(show);
      dialog->bOk->click();
    });
    timer.start();
    W->actPreferences->trigger();
    ASSERT_TRUE(acted);
    EXPECT_EQ(W->Preferences->ShowDatabases, show);
    // The option swaps the database list for the typed name and its button, and the reverse.
    EXPECT_EQ(source.cbDatabases->isVisible(), show);
    EXPECT_EQ(source.edDatabase->isVisible(), !show);
    EXPECT_EQ(source.bbShowTables->isVisible(), !show);
    // A fresh preferences object reads the stored settings to check that OK saved the option.
    TTbExportPreferences saved;
    saved.LoadPreferences();
    EXPECT_EQ(saved.ShowDatabases, show);
  }
}

TEST_F(WizardConfigTest, RecentFileThatIsGoneLoadsAsAnEmptyJob) {
  auto table = Options(*W).NewExportTable("shop", "items", nullptr);
  Options(*W).AddItem("shop.items", liTable, std::move(table));
  Source(*W).lstSelected->addTopLevelItem(TfmWizardSource::NewItem("shop.items", liTable));
  const std::string gone = Home() + "/gone.cfg";
  // The file is never written, so the recent entry names a file that does not exist.
  W->Preferences->RecentFiles.Add(gone);
  W->WizardStep = 1;
  OpenTools(*W);
  ASSERT_EQ(RecentEntries(*W), std::vector<std::string>{gone});
  W->miReLoadConfiguration->actions().at(0)->trigger();
  // A missing recent file is not an error: no message box is shown. The job is cleared to an empty
  // local connection on port 5432, and the entry stays in the recent list.
  EXPECT_TRUE(Boxes.Messages.empty());
  EXPECT_EQ(Options(*W).ItemCount(), 0);
  EXPECT_EQ(Source(*W).lstSelected->topLevelItemCount(), 0);
  EXPECT_EQ(W->rgConnectType->ItemIndex(), 0);
  EXPECT_EQ(W->edPort->currentText(), "5432");
  EXPECT_TRUE(W->ConfigurationLoaded);
  EXPECT_EQ(W->Preferences->RecentFiles.Count(), 1);
}
