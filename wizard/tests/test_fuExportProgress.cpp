// The progress window driven by the progress protocol alone: statuses, counters, the items done, the
// clock and speed, the error count, the failed items, what its button does in each state, and the pump
// that passes a run's events on to it.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QScreen>
#include <QScrollBar>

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

// Until the run is over, the button asks for a stop at any moment of it (while a data set opens or
// closes and while rows are skipped, too), and so do Escape and closing the window; while a stop is
// being asked about it does nothing; after the end it closes the run. The stop goes to the run when
// it gave the window a way to ask it, else to the current exporter.
TEST_F(ProgressTest, TheButtonEscapeAndClosingAskForAStopAtAnyMomentUntilTheRunIsOver) {
  enum Effect { Stop, Nothing, Close };
  struct Case {
    std::vector<unsigned> codes;
    Effect effect;
  };
  const Case cases[] = {
      {{}, Stop},         // 0 Preparing
      {{5}, Stop},        // 1 Opening
      {{6}, Stop},        // 2 Closing
      {{6, 4}, Stop},     // between two items
      {{8}, Stop},        // 3 Skipping
      {{7}, Stop},        // 4 Fetching
      {{9}, Stop},        // 5 Exporting
      {{10, 11}, Stop},   // 7 Exporting after a declined stop
      {{13}, Stop},       // after a failed item
      {{10}, Nothing},    // 6 Pause: the stop is being asked about
      {{12}, Close},      // 8 Aborted
      {{14}, Close},      // 9 Finished
  };
  enum Way { Click, Escape, CloseWindow };
  for (const Case& c : cases) {
    for (Way way : {Click, Escape, CloseWindow}) {
      for (bool toRun : {true, false}) {
        TfmExportProgress p;
        TVortaASCII exporter;
        int requests = 0;
        if (toRun) p.StopRequest = [&] { ++requests; };
        p.HandleExportEvent(1, 2);
        p.HandleExportEvent(2, std::string("db.t"));
        p.HandleExportEvent(3, static_cast<TVorta*>(&exporter));
        for (unsigned code : c.codes) p.HandleExportEvent(code);
        const int status = p.Status;
        SCOPED_TRACE(testing::Message() << "status " << status << ", way " << way << (toRun ? ", to the run" : ""));
        p.show();
        if (way == Click) p.bButton->click();
        else if (way == Escape) QTest::keyClick(&p, Qt::Key_Escape);
        else p.close();
        const bool stopped = toRun ? requests == 1 : exporter.Aborted;
        EXPECT_EQ(stopped, c.effect == Stop);
        if (toRun) {
          EXPECT_FALSE(exporter.Aborted);
        }
        EXPECT_EQ(p.ModalResult, c.effect == Close ? 1 : 0);
        // The window stays for the run until its result is set.
        EXPECT_EQ(p.isVisible(), c.effect != Close || way != CloseWindow);
      }
    }
  }
  // Before an exporter was reported, with no run to ask, the button does nothing.
  TfmExportProgress p;
  p.bButton->click();
  EXPECT_EQ(p.ModalResult, 0);
}

// The window takes the keyboard when it shows: its button has the focus, so that Escape, Space and
// Return reach it from the first moment of the run.
TEST_F(ProgressTest, TheButtonHasTheFocusFromTheStart) {
  w->HandleExportEvent(1, 1);
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  EXPECT_EQ(QApplication::focusWidget(), w->bButton);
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

// The list's text of a failed item: the cause's lines each on a line of their own, as the log shows
// them (leading blanks, blank lines and a final line break left out, tabs and other control
// characters as in the log).
TEST_F(ProgressTest, AFailureCauseKeepsItsLinesAsTheLogShowsThem) {
  struct Case {
    const char* cause;
    const char* text;
  };
  const Case cases[] = {
      {"", "db.t"},
      {"division by zero", "db.t: division by zero"},
      {"ERROR:  relation \"x\" does not exist\nLINE 1: select * from x\n                      ^\n",
       "db.t: ERROR:  relation \"x\" does not exist\nLINE 1: select * from x\n^"},
      {"server closed the connection unexpectedly\r\n\tThis probably means the server terminated abnormally\r\n",
       "db.t: server closed the connection unexpectedly\nThis probably means the server terminated abnormally"},
      {"first\n\n\nsecond", "db.t: first\nsecond"},
      {"a\tb", "db.t: a / b"},
      {"\n\n", "db.t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    EXPECT_EQ(TfmExportProgress::FailedItemText("db.t", c.cause).toStdString(), c.text);
  }
}

// The stop message and the failure causes are shown whole: the message wraps and the window grows to
// show its lines; each cause stands whole in the list, a line of its own for each line of the server's
// message, wrapped at the list's width (a long path too), with no horizontal scrolling; the window
// stays on the screen and, with more failures than the screen has room for, the list scrolls.
TEST_F(ProgressTest, TheStopMessageAndTheFailureCausesShowWhole) {
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  const QRect screen = w->screen()->availableGeometry();
  w->HandleExportEvent(1, 3);
  w->HandleExportEvent(2, std::string("a_database.public.first_table"));
  w->HandleExportEvent(13, std::string("ERROR:  relation \"public.first_table\" does not exist\n"
                                       "LINE 1: select * from public.first_table\n                      ^\n"));
  w->HandleExportEvent(4);
  w->HandleExportEvent(2, std::string("a_database.Query_0"));
  w->HandleExportEvent(13, std::string("could not open file \"/home/someone/exports/a_database_with_a_rather_long_"
                                       "name/a_folder_whose_name_is_longer_than_the_window_is_wide/Query_0.csv\" "
                                       "for writing: Permission denied"));
  w->HandleExportEvent(4);
  w->HandleExportEvent(2, std::string("a_database.public.second_table"));
  w->HandleRowEvents(9, 1234567);
  w->HandleExportEvent(12, 1234567);
  QCoreApplication::processEvents();

  QLabel* message = w->laTablesExported;
  EXPECT_EQ(message->text(), "Stopped after 1234567 record(s); the file was not replaced");
  const QFontMetrics fm(message->font());
  EXPECT_GT(fm.horizontalAdvance(message->text()), message->contentsRect().width()) << "the message takes lines";
  EXPECT_TRUE(message->wordWrap());
  EXPECT_GE(message->height(), message->heightForWidth(message->width()));
  EXPECT_TRUE(w->rect().contains(message->geometry()));

  QListWidget* list = w->lstFailed;
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text().toStdString(),
            "a_database.public.first_table: ERROR:  relation \"public.first_table\" does not exist\n"
            "LINE 1: select * from public.first_table\n^");
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(list->verticalScrollBar()->isVisible());
  const int line = QFontMetrics(list->font()).lineSpacing();
  for (int i = 0; i < list->count(); ++i) {
    const QRect r = list->visualItemRect(list->item(i));
    EXPECT_TRUE(list->viewport()->rect().contains(r)) << i;
    EXPECT_GE(r.height(), 3 * line) << "three lines or more: " << list->item(i)->text().toStdString();
  }
  EXPECT_TRUE(screen.contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y() << " " << w->width()
                                              << "x" << w->height() << " in " << screen.x() << "," << screen.y()
                                              << " " << screen.width() << "x" << screen.height();

  // More failures than the screen has room for: the window stops at the screen's height and the list
  // scrolls.
  for (int i = 0; i < 80; ++i) {
    w->HandleExportEvent(2, "a_database.public.t" + std::to_string(i));
    w->HandleExportEvent(13, std::string("ERROR:  permission denied for table t\nDETAIL:  none"));
  }
  QCoreApplication::processEvents();
  EXPECT_LE(w->frameGeometry().height(), screen.height());
  EXPECT_TRUE(screen.contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y() << " "
                                              << w->width() << "x" << w->height() << " in " << screen.width() << "x"
                                              << screen.height();
  EXPECT_TRUE(list->verticalScrollBar()->isVisible());
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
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
