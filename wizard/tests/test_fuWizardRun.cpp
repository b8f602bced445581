// "Export" on the last page against the test server: the run fills the export log with its coloured
// lines, drives the progress window (which lists the failed items), keeps the main window disabled
// until the progress window's button closes the run, and a confirmed stop from that button ends the
// run.
#include <QFileInfo>
#include <QApplication>
#include <chrono>
#include <set>
#include <QTest>
#include <algorithm>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "../../model/tests/PgTestSupport.h"
#include "WizardTestSupport.h"
#include "fruExportOptions.h"
#include "fuExportProgress.h"
#include "fuWizard.h"
#include "kivControls.h"
#include "tbClasses.h"
#include "tbServers.h"

namespace {

class ListOptionsPage : public TWizardOptionsPage {
public:
  std::vector<TWizardExportItem> ExportItems() const override { return Items; }
  std::vector<TWizardExportItem> Items;
};

class RunTest : public WizardTest {
protected:
  void SetUp() override {
    WizardTest::SetUp();
    std::string missing = LoadPgTestEnv(Env);
    ASSERT_TRUE(missing.empty()) << "The test server is not running (missing " << missing
                                 << "); run the tests through scripts/test, which starts it";
    Db = std::make_unique<ScratchDatabase>(Env);
    Db->Admin.ExecScript("CREATE TABLE items (id integer, name text);"
                   "INSERT INTO items VALUES (1, 'one'), (2, 'two'), (3, NULL);"
                   "CREATE TABLE big (n integer);"
                   "INSERT INTO big SELECT generate_series(1, 2000);");
    W = std::make_unique<TfmWizard>();
    Options = new ListOptionsPage;
    W->SetOptionsPage(std::unique_ptr<TWizardOptionsPage>(Options));
    W->show();
    ConnectServer("", Env.Host, Env.Port, Env.User, "");
  }
  void TearDown() override {
    W.reset();
    Tables.clear();
    Db.reset();
    WizardTest::TearDown();
  }

  void AddItem(const std::string& table, TAllowedExport type, const TExportItemState* state = nullptr) {
    Tables.push_back(std::make_unique<TExportTable>(false));
    TExportTable& t = *Tables.back();
    t.DatabaseName = Db->Name;
    t.TableName = table;
    t.SetExportType(type);
    t.FileName = Home() + "/out/" + table + ".csv";
    Options->Items.push_back({Db->Name + "." + table, &t, state});
  }

  // Presses "Export" at step 4; Watch runs at every turn of the event loop while the progress window
  // exists, until it returns true.
  void Export(const std::function<bool(TfmExportProgress&)>& watch) {
    W->GoToStep(4);
    QTimer timer;
    timer.setInterval(0);
    bool done = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (done || !W->ExportProgress) return;
      EnabledDuringRun = W->isEnabled();
      done = watch(*W->ExportProgress);
    });
    timer.start();
    W->btnNext->click();
    timer.stop();
  }

  std::vector<std::string> LogTexts() const { return W->lbExportLog->Texts(); }

  PgTestEnv Env;
  std::unique_ptr<ScratchDatabase> Db;
  std::unique_ptr<TfmWizard> W;
  ListOptionsPage* Options = nullptr;
  std::vector<std::unique_ptr<TExportTable>> Tables;
  bool EnabledDuringRun = true;
};

}  // namespace

TEST_F(RunTest, ARunLogsEachItemAndWaitsForTheProgressWindow) {
  TExportItemState clamped;
  clamped.TemplateNotes = {"TXTSpacing 300 is outside 0-255; 255 used"};
  AddItem("items", aeCSV, &clamped);
  AddItem("no_such_table", aeCSV);
  std::string finalStatus, tablesText, title;
  int errors = -1;
  std::vector<std::string> failed;
  Export([&](TfmExportProgress& p) {
    if (p.bButton->text() != "OK") return false;
    finalStatus = p.laStatusValue->text().toStdString();
    tablesText = p.laTablesExported->text().toStdString();
    title = p.windowTitle().toStdString();
    errors = p.ErrorCount;
    for (int i = 0; i < p.lstFailed->count(); ++i) failed.push_back(p.lstFailed->item(i)->text().toStdString());
    p.bButton->click();
    return true;
  });
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  // One of the two items failed: the window says so.
  EXPECT_EQ(finalStatus, "Finished with errors");
  EXPECT_EQ(title, "Export finished with errors");
  EXPECT_EQ(tablesText, "Tables failed 1 of 2");
  EXPECT_EQ(errors, 1);
  // The window names the failed item and its cause.
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].rfind(Db->Name + ".no_such_table: ", 0), 0u) << failed[0];
  EXPECT_NE(failed[0].find("no_such_table\" does not exist"), std::string::npos) << failed[0];
  EXPECT_FALSE(EnabledDuringRun);
  EXPECT_TRUE(W->isEnabled());
  EXPECT_EQ(W->ExportProgress, nullptr);
  EXPECT_EQ(W->WizardStep, 5);
  EXPECT_EQ(W->btnCancel->text(), "Close");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Home() + "/out/items.csv")));

  const TLogListBox& log = *W->lbExportLog;
  ASSERT_GE(log.LineCount(), 6);
  EXPECT_NE(log.LineText(0).find(" - Export process started."), std::string::npos);
  EXPECT_EQ(log.LineKind(0), 1);
  bool counted = false, errorLine = false, warned = false;
  for (int i = 0; i < log.LineCount(); ++i) {
    if (log.LineText(i).rfind("3 record(s) exported in ", 0) == 0) {
      counted = true;
      EXPECT_EQ(log.LineKind(i), 2);
    }
    if (log.LineText(i).rfind("ERROR: ", 0) == 0) {
      errorLine = true;
      EXPECT_EQ(log.LineKind(i), 3);
    }
    // The warning has a kind (a colour) of its own.
    if (log.LineText(i).find("TXTSpacing 300 is outside 0-255; 255 used") != std::string::npos) {
      warned = true;
      EXPECT_EQ(log.LineText(i).rfind("WARNING: ", 0), 0u) << log.LineText(i);
      EXPECT_EQ(log.LineKind(i), 4);
    }
  }
  EXPECT_TRUE(counted);
  EXPECT_TRUE(errorLine);
  EXPECT_TRUE(warned);
  EXPECT_EQ(log.LineText(log.LineCount() - 2), "1 errors found");
  EXPECT_EQ(log.LineKind(log.LineCount() - 2), 1);
  EXPECT_EQ(log.LineText(log.LineCount() - 1), "");

  // "Export" at step 5 runs the whole export again.
  Export([](TfmExportProgress& p) {
    if (p.bButton->text() != "OK") return false;
    p.bButton->click();
    return true;
  });
  int starts = 0;
  for (const std::string& line : LogTexts())
    if (line.find(" - Export process started.") != std::string::npos) ++starts;
  EXPECT_EQ(starts, 2);
}

// The window's events are processed a few times a second, not once a row: a stop asked from its
// button still ends the export at the next row, with the records exported up to the click, and the
// stopped item keeps the previous file.
TEST_F(RunTest, AConfirmedStopEndsTheRunAtTheNextRowAndKeepsThePreviousFile) {
  const int total = 300000;
  Db->Admin.ExecScript("INSERT INTO big SELECT generate_series(2001, " + std::to_string(total) + ");");
  AddItem("big", aeCSV);
  AddItem("items", aeCSV);
  const std::string previous = Home() + "/out/big.csv";
  std::filesystem::create_directories(Home() + "/out");
  {
    std::ofstream f(previous);
    f << "the previous export\n";
  }
  Boxes.Answers = {mrNo, mrYes};  // the first stop is declined, the second confirmed
  int clicks = 0, atConfirmedClick = -1;
  std::string status, stopped;
  Export([&](TfmExportProgress& p) {
    if (p.bButton->text() == "OK") {
      status = p.laStatusValue->text().toStdString();
      stopped = p.laTablesExported->text().toStdString();
      p.bButton->click();
      return true;
    }
    if ((p.Status == 5 || p.Status == 7) && clicks < 2 && p.ExportedCount >= 10 * (clicks + 1)) {
      ++clicks;
      if (clicks == 2) atConfirmedClick = p.ExportedCount;
      p.bButton->click();
    }
    return false;
  });
  ASSERT_EQ(Boxes.Messages.size(), 2u);
  EXPECT_EQ(Boxes.Messages[0].Text, "Do you want to abort export?");
  EXPECT_EQ(Boxes.Messages[0].Type, mtConfirmation);
  EXPECT_EQ(Boxes.Messages[0].Buttons, mbYes | mbNo);
  EXPECT_EQ(status, "Aborted");
  EXPECT_TRUE(W->isEnabled());
  const std::vector<std::string> log = LogTexts();
  EXPECT_NE(std::find(log.begin(), log.end(), "Process aborted by user."), log.end());
  ASSERT_GT(atConfirmedClick, 0);
  EXPECT_LT(atConfirmedClick, total);
  // The second item was never started.
  for (const std::string& line : log) EXPECT_EQ(line.find(".items"), std::string::npos) << line;
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Home() + "/out/items.csv")));
  // The stopped item's partial file is gone; the previous file stays, and the log and the window say so.
  std::ifstream in(previous);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the previous export\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Home() + "/out"), {}), 1);
  std::string line;
  for (const std::string& l : log)
    if (l.rfind("Export stopped after ", 0) == 0) line = l;
  int records = -1;
  ASSERT_EQ(std::sscanf(line.c_str(), "Export stopped after %d record(s);", &records), 1) << line;
  // The export ended at the row after the click: the window had every row exported up to it.
  EXPECT_EQ(records, atConfirmedClick);
  EXPECT_EQ(line, "Export stopped after " + std::to_string(records) + " record(s); " + previous + " was not replaced");
  EXPECT_EQ(stopped, "Stopped after " + std::to_string(records) + " record(s); the file was not replaced");
  EXPECT_EQ(log[log.size() - 2], "Stopped by user");
}

// A query whose commit the server refuses (a deferred unique key) fails its item: the previous file
// stays, the item is logged as failed once, and the statement's rows are not in the table.
TEST_F(RunTest, AQueryWhoseCommitIsRefusedKeepsThePreviousFileAndIsLoggedAsFailed) {
  Db->Admin.ExecScript("CREATE TABLE d (id integer, CONSTRAINT d_id_key UNIQUE (id) DEFERRABLE INITIALLY DEFERRED);");
  AddItem("d", aeCSV);
  TExportTable& t = *Tables.back();
  t.IsQuery = true;
  t.SQL.Clear();
  t.SQL.Add("insert into d values (1), (1) returning id");
  const std::string previous = Home() + "/out/d.csv";
  std::filesystem::create_directories(Home() + "/out");
  {
    std::ofstream f(previous);
    f << "the previous export\n";
  }
  Export([](TfmExportProgress& p) {
    if (p.bButton->text() != "OK") return false;
    p.bButton->click();
    return true;
  });
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  std::ifstream in(previous);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the previous export\n");
  int errors = 0, exported = 0;
  for (const std::string& line : LogTexts()) {
    if (line.rfind("ERROR: " + Db->Name + ".d: duplicate key value violates unique constraint \"d_id_key\"", 0) == 0)
      ++errors;
    if (line.find("record(s) exported") != std::string::npos) ++exported;
  }
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(exported, 0);
  const std::vector<std::string> log = LogTexts();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "1 errors found");
  EXPECT_EQ(Db->Admin.QueryValue("SELECT count(*)::text FROM d"), "0");
}

// A server that cannot be reached when "Export" is pressed: each item is logged as failed with the
// library's message, and the run's finishing lines count them.
TEST_F(RunTest, AServerDownAtExportIsLoggedWithTheErrorAndTheFinishingLines) {
  AddItem("items", aeCSV);
  AddItem("big", aeCSV);
  // Nothing listens on port 1: the session the export opens is refused.
  ServerDatabase->SetPort("1");
  Export([](TfmExportProgress& p) {
    if (p.bButton->text() != "OK") return false;
    p.bButton->click();
    return true;
  });
  const std::vector<std::string> log = LogTexts();
  int errors = 0;
  bool finished = false;
  for (const std::string& line : log) {
    if (line.rfind("ERROR: " + Db->Name + ".", 0) == 0) {
      ++errors;
      EXPECT_NE(line.find("port 1"), std::string::npos) << line;
    }
    if (line.find(" - Export finished in ") != std::string::npos) finished = true;
  }
  EXPECT_EQ(errors, 2);
  EXPECT_TRUE(finished);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "2 errors found");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Home() + "/out/items.csv")));
  EXPECT_TRUE(W->isEnabled());
}

// Escape stops a run of two items at any moment, as reliably as the button: pressed at 20 moments
// spread over a run (as the first item opens and exports, near its end, during the second), in
// whatever has the keyboard, or in the main window where a window manager may have left the focus,
// it asks the stop question; confirmed, the item under way keeps its previous file, the item after it
// is not exported, and no temporary file is left. A key reaches the program when it processes its
// window events, a few times a second during an export: the moments are taken at those points, spread
// by the rows exported so far.
TEST_F(RunTest, EscapeStopsATwoItemExportAtAnyMomentAndKeepsThePreviousFiles) {
  const int rows = 1000000;
  Db->Admin.ExecScript("CREATE TABLE first_t AS SELECT generate_series(1, " + std::to_string(rows) + ") AS n;" +
                       "CREATE TABLE second_t AS SELECT generate_series(1, " + std::to_string(rows) + ") AS n;");
  AddItem("first_t", aeCSV);
  AddItem("second_t", aeCSV);
  const std::string files[] = {Home() + "/out/first_t.csv", Home() + "/out/second_t.csv"};
  auto writePrevious = [&] {
    std::filesystem::create_directories(Home() + "/out");
    for (const std::string& f : files) std::ofstream(f) << "the previous export\n";
  };
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Rows of the run exported so far, as the progress window shows them.
  auto done = [&](const TfmExportProgress& p) {
    return (p.TableName.find("second_t") != std::string::npos ? rows : 0) + p.ExportedCount;
  };

  std::set<std::string> stops;
  int stoppedItems[2] = {0, 0};
  for (int moment = 0; moment < 20; ++moment) {
    SCOPED_TRACE(testing::Message() << "moment " << moment);
    writePrevious();
    W->lbExportLog->ClearLines();
    Boxes.Messages.clear();
    Boxes.Answers = {mrYes};
    // From the first look at the window to nine tenths of the rows; every other time the key goes to
    // the main window.
    const long long at = static_cast<long long>(2LL * rows * 9 / 10) * moment / 19;
    const bool toMainWindow = moment % 2 == 1;
    bool pressed = false, sent = false;
    std::string status;
    Export([&](TfmExportProgress& p) {
      if (p.bButton->text() == "OK") {
        status = p.laStatusValue->text().toStdString();
        p.bButton->click();
        return true;
      }
      if (!pressed && done(p) >= at) {
        pressed = true;
        // The key goes where the keyboard is: the focused widget, else the active window, else (the
        // window system has not told yet which window is active) the window that asked for the
        // keyboard last, the progress window.
        QWidget* target = toMainWindow ? W.get() : QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        if (!target) target = &p;
        if (target) {
          QTest::keyClick(target, Qt::Key_Escape);
          sent = true;
        }
      }
      return false;
    });
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(sent) << "no widget had the keyboard";
    ASSERT_EQ(Boxes.Messages.size(), 1u) << "the stop was not asked about";
    EXPECT_EQ(Boxes.Messages[0].Text, "Do you want to abort export?");
    EXPECT_EQ(status, "Aborted");
    EXPECT_TRUE(W->isEnabled());

    const std::vector<std::string> log = LogTexts();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Stopped by user");
    EXPECT_NE(std::find(log.begin(), log.end(), "Process aborted by user."), log.end());
    int item = -1, records = -1;
    for (const std::string& line : log) {
      if (line.rfind("Export stopped after ", 0) != 0) continue;
      ASSERT_EQ(std::sscanf(line.c_str(), "Export stopped after %d record(s);", &records), 1) << line;
      for (int i = 0; i < 2; ++i)
        if (line.find("; " + files[i] + " was not replaced") != std::string::npos) item = i;
    }
    ASSERT_GE(item, 0) << "no item was stopped";
    ++stoppedItems[item];
    stops.insert(std::to_string(item) + ":" + std::to_string(records));
    // The stopped item and the one after it keep their previous files; an item before it was
    // exported whole.
    EXPECT_EQ(read(files[item]), "the previous export\n");
    EXPECT_EQ(read(files[1]), "the previous export\n");
    if (item == 1) {
      const std::string first = read(files[0]);
      EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), rows + 1);  // the captions and every row
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Home() + "/out"), {}), 2);
  }
  // Both items were stopped, at many different points.
  EXPECT_GT(stoppedItems[0], 0);
  EXPECT_GT(stoppedItems[1], 0);
  EXPECT_GE(stops.size(), 15u);
}
