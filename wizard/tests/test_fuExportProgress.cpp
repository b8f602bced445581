// The progress window driven by the progress protocol alone: statuses, counters, the items done, the
// clock and speed, the error count, the failed items, what its button does in each state, and the pump
// that passes a run's events on to it.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "text/VortaASCII.h"
#include "WizardTestSupport.h"
#include "fuExportProgress.h"

namespace {

class ProgressTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureWizardApplication();
    w = std::make_unique<TfmExportProgress>();
  }
  std::string Text(QLabel* l) const { return l->text().toStdString(); }
  std::unique_ptr<TfmExportProgress> w;
};

}  // namespace

TEST_F(ProgressTest, StartsEmptyAndShowsItsTitles) {
  EXPECT_GE(w->width(), 324);
  EXPECT_GE(w->height(), 234);
  EXPECT_EQ(w->RowCount, 1);
  EXPECT_EQ(w->Status, 0);
  EXPECT_EQ(Text(w->laTimeValue), "0:00:00");
  EXPECT_FALSE(w->ClockRunning());
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  w->show();
  EXPECT_EQ(w->windowTitle(), "Exporting...");
  EXPECT_EQ(Text(w->laStatus), "Status");
  EXPECT_EQ(Text(w->laTime), "Time");
  EXPECT_EQ(Text(w->laSpeed), "Speed");
  EXPECT_FALSE(w->isModal());
}

TEST_F(ProgressTest, EachCodeSetsItsStatus) {
  struct Case {
    unsigned code;
    int status;
    const char* statusText;
    const char* counterTitle;  // nullptr: unchanged
    const char* button;
    bool clock;
  };
  const Case cases[] = {
      {5, 1, "Opening...", nullptr, "Cancel", true},   {8, 3, "Skipping...", "Skipped", "Cancel", true},
      {7, 4, "Fetching...", "Fetched", "Cancel", true}, {9, 5, "Exporting...", "Exported", "Cancel", true},
      {10, 6, "Pause", nullptr, "Cancel", false},      {11, 7, "Exporting...", nullptr, "Cancel", true},
      {6, 2, "Closing...", nullptr, "Cancel", true},    {2, 0, "Preparing...", nullptr, "Cancel", true},
      {14, 9, "Finished", nullptr, "OK", false},
  };
  w->HandleExportEvent(1, 3);
  for (const Case& c : cases) {
    std::string title = Text(w->laExported);
    w->HandleExportEvent(c.code, c.code == 2 ? TProgressEventValue(std::string("db.public.t")) : TProgressEventValue());
    SCOPED_TRACE(testing::Message() << "code " << c.code);
    EXPECT_EQ(w->Status, c.status);
    EXPECT_EQ(Text(w->laStatusValue), c.statusText);
    EXPECT_EQ(Text(w->laExported), c.counterTitle ? std::string(c.counterTitle) : title);
    EXPECT_EQ(w->bButton->text().toStdString(), c.button);
    EXPECT_EQ(w->ClockRunning(), c.clock);
  }
  EXPECT_EQ(w->windowTitle(), "Export finished");
}

TEST_F(ProgressTest, CountersItemsAndErrors) {
  w->HandleExportEvent(1, 3);
  EXPECT_EQ(Text(w->laTablesExported), "Tables exported: 0 of 3");
  EXPECT_EQ(w->pbProgress->maximum(), 3);
  for (int item = 1; item <= 3; ++item) {
    w->HandleExportEvent(2, std::string("db.item" + std::to_string(item)));
    EXPECT_EQ(Text(w->laTableName), "db.item" + std::to_string(item));
    EXPECT_EQ(Text(w->laExportedValue), "0");
    w->HandleExportEvent(5);
    for (int r = 0; r < 4; ++r) w->HandleExportEvent(9);
    w->HandleExportEvent(8);
    w->HandleExportEvent(8);
    EXPECT_EQ(w->ExportedCount, 4);
    EXPECT_EQ(w->SkippedCount, 2);
    // The one value label shows the counter that changed last.
    EXPECT_EQ(Text(w->laExportedValue), "2");
    if (item == 2) w->HandleExportEvent(13);
    w->HandleExportEvent(6);
    w->HandleExportEvent(4);
    EXPECT_EQ(Text(w->laTablesExported), "Tables exported " + std::to_string(item) + " of 3");
    EXPECT_EQ(w->pbProgress->value(), item);
  }
  EXPECT_EQ(w->ErrorCount, 1);
  EXPECT_EQ(Text(w->laErrorsValue), "1");
  EXPECT_EQ(w->RowCount, 1 + 3 * 6);
  // Unknown codes change nothing.
  w->HandleExportEvent(0);
  w->HandleExportEvent(15);
  EXPECT_EQ(w->Status, 2);
  EXPECT_EQ(w->RowCount, 19);
  // A run in which an item failed does not end as a clean one.
  w->HandleExportEvent(14);
  EXPECT_EQ(Text(w->laStatusValue), "Finished with errors");
  EXPECT_EQ(Text(w->laTablesExported), "Tables failed 1 of 3");
  EXPECT_EQ(w->windowTitle(), "Export finished with errors");
  EXPECT_EQ(w->bButton->text(), "OK");
}

// While the run goes, Return does not stop it; at the end OK is the default button.
TEST_F(ProgressTest, OKIsTheDefaultButtonAtTheEnd) {
  w->show();
  w->HandleExportEvent(1, 1);
  EXPECT_FALSE(w->bButton->isDefault());
  w->HandleExportEvent(14);
  EXPECT_TRUE(w->bButton->isDefault());
  QTest::keyClick(w.get(), Qt::Key_Return);
  EXPECT_EQ(w->ModalResult, 1);
}

TEST_F(ProgressTest, AnAbortedRunStaysAborted) {
  w->HandleExportEvent(1, 1);
  w->HandleExportEvent(2, std::string("db.t"));
  w->HandleExportEvent(9);
  w->HandleExportEvent(12);
  EXPECT_EQ(Text(w->laStatusValue), "Aborted");
  EXPECT_EQ(w->windowTitle(), "Export aborted");
  EXPECT_EQ(w->bButton->text(), "OK");
  EXPECT_FALSE(w->ClockRunning());
  w->HandleExportEvent(6);
  w->HandleExportEvent(4);
  w->HandleExportEvent(14);
  EXPECT_TRUE(w->RunAborted);
  EXPECT_EQ(w->Status, 2);  // the closing of the data set came after the abort
  w->HandleExportEvent(12);
  w->HandleExportEvent(14);
  EXPECT_EQ(Text(w->laStatusValue), "Aborted");
  EXPECT_EQ(w->windowTitle(), "Export aborted");
}

TEST_F(ProgressTest, TheClockCountsTicksAndTheSpeedFollowsTheRows) {
  w->HandleExportEvent(1, 1);
  // In the first second the speed is the rows seen so far plus one.
  for (int r = 0; r < 5; ++r) w->HandleExportEvent(9);
  w->tmTimerTimer();  // 0.864 s: no whole second yet
  EXPECT_EQ(Text(w->laSpeedValue), "6 rows/sec");
  for (int r = 0; r < 995; ++r) w->HandleExportEvent(9);
  for (int t = 1; t < 10; ++t) w->tmTimerTimer();
  // Ten ticks are 8.64 seconds.
  EXPECT_EQ(Text(w->laTimeValue), "0:00:08");
  EXPECT_EQ(Text(w->laSpeedValue), "125 rows/sec");
}

TEST_F(ProgressTest, TheButtonStopsTheExporterOnlyWhileWorking) {
  struct Case {
    std::vector<unsigned> codes;
    bool stops;
  };
  const Case cases[] = {
      {{}, true},        // 0 Preparing
      {{7}, true},       // 4 Fetching
      {{9}, true},       // 5 Exporting
      {{10, 11}, true},  // 7 Exporting after a declined stop
      {{5}, false},      // 1 Opening
      {{8}, false},      // 3 Skipping: sets the result instead
      {{10}, false},     // 6 Pause
      {{14}, false},     // 9 Finished
  };
  for (const Case& c : cases) {
    TfmExportProgress p;
    TVortaASCII exporter;
    p.HandleExportEvent(1, 2);
    p.HandleExportEvent(2, std::string("db.t"));
    p.HandleExportEvent(3, static_cast<TVorta*>(&exporter));
    EXPECT_EQ(p.CurrentExporter, &exporter);
    for (unsigned code : c.codes) p.HandleExportEvent(code);
    int status = p.Status;
    p.bButton->click();
    SCOPED_TRACE(testing::Message() << "status " << status);
    EXPECT_EQ(exporter.Aborted, c.stops);
    EXPECT_EQ(p.ModalResult, c.stops ? 0 : 1);
  }
  // Before an exporter was reported the button does nothing.
  TfmExportProgress p;
  p.bButton->click();
  EXPECT_EQ(p.ModalResult, 0);
}

TEST_F(ProgressTest, ClosingTheWindowActsAsTheButton) {
  TVortaASCII exporter;
  w->HandleExportEvent(1, 1);
  w->HandleExportEvent(3, static_cast<TVorta*>(&exporter));
  w->HandleExportEvent(9);
  w->show();
  w->close();
  EXPECT_TRUE(exporter.Aborted);
  // The run still waits for the window's result: the window stays open for its button.
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->ModalResult, 0);
  w->HandleExportEvent(14);
  w->close();
  EXPECT_EQ(w->ModalResult, 1);
  EXPECT_FALSE(w->isVisible());
}

// A failed item stands in the window's list with its cause; the list shows from the first failure on.
TEST_F(ProgressTest, TheFailedItemsAreListedWithTheirCauses) {
  w->show();
  w->HandleExportEvent(1, 3);
  EXPECT_FALSE(w->lstFailed->isVisible());
  const int height = w->height();
  w->HandleExportEvent(2, std::string("db.public.a"));
  w->HandleExportEvent(4);
  w->HandleExportEvent(2, std::string("db.public.missing"));
  w->HandleExportEvent(13, std::string("relation \"public.missing\" does not exist"));
  w->HandleExportEvent(4);
  w->HandleExportEvent(2, std::string("db.Query_0"));
  w->HandleExportEvent(13);  // no cause known
  EXPECT_TRUE(w->lstFailed->isVisible());
  EXPECT_TRUE(w->laFailed->isVisible());
  EXPECT_GT(w->height(), height) << "the window grows by the list";
  ASSERT_EQ(w->lstFailed->count(), 2);
  EXPECT_EQ(w->lstFailed->item(0)->text(), "db.public.missing: relation \"public.missing\" does not exist");
  EXPECT_EQ(w->lstFailed->item(0)->toolTip(), w->lstFailed->item(0)->text());
  EXPECT_EQ(w->lstFailed->item(1)->text(), "db.Query_0");
  EXPECT_EQ(w->ErrorCount, 2);
}

// The pump hands the rows to the window in one go, before any other event (so the statuses keep their
// order), and processes the window's events only once its interval has passed.
TEST_F(ProgressTest, ThePumpHandsOverRowsTogetherAndProcessesEventsOncePerInterval) {
  TProgressPump pump(std::chrono::hours(1));
  pump.Window = w.get();
  pump.Progress(1, 1);
  pump.Progress(2, std::string("db.t"));
  for (int r = 0; r < 3; ++r) pump.Progress(8);
  for (int r = 0; r < 1000; ++r) pump.Progress(9);
  EXPECT_EQ(w->SkippedCount, 3);  // handed over when the exported rows began
  EXPECT_EQ(w->ExportedCount, 0);
  EXPECT_EQ(w->Status, 3);
  pump.Progress(6);
  EXPECT_EQ(w->ExportedCount, 1000);
  EXPECT_EQ(w->RowCount, 1 + 1003);
  EXPECT_EQ(w->Status, 2);

  int processed = 0;
  QTimer::singleShot(0, [&] { ++processed; });
  pump.Progress(9);
  pump.Pump();  // the first time: the rows go over and the events are processed
  EXPECT_EQ(processed, 1);
  EXPECT_EQ(w->ExportedCount, 1001);
  QTimer::singleShot(0, [&] { ++processed; });
  pump.Progress(9);
  pump.Pump();  // within the interval: nothing
  EXPECT_EQ(processed, 1);
  EXPECT_EQ(w->ExportedCount, 1001);

  TProgressPump eager(std::chrono::milliseconds(0));
  eager.Window = w.get();
  eager.Pump();
  EXPECT_EQ(processed, 2);
}
