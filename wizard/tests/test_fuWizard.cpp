// The main window without a server: construction, the page flow and its buttons, help keywords, the
// close question, the bottom row's layout, the connection rule, the mouse-wheel filter and the export
// log.
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWheelEvent>
#include <QFileInfo>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "WizardTestSupport.h"
#include "exceptions.h"
#include "fuWizard.h"
#include "fuWizardOptions.h"
#include "inifile.h"
#include "fruExportOptions.h"
#include "fuExportProgress.h"
#include "fuPreferences.h"
#include "kivControls.h"
#include "kivHelp.h"
#include "tbClasses.h"
#include "tbCommon.h"

namespace {

class FakeSourcePage : public TWizardSourcePage {
public:
  explicit FakeSourcePage(int count) : Count(count) {}
  void ClearSources() override { ++Cleared; }
  void FillDatabases() override { ++Filled; }
  int SourceCount() const override { return Count; }
  void PreferencesChanged(std::uint8_t OldExportSource, bool OldExportViews) override {
    ++Changed;
    OldSource = OldExportSource;
    OldViews = OldExportViews;
  }
  int Count;
  int Changed = 0;
  int OldSource = -1;
  bool OldViews = false;
  int Cleared = 0;
  int Filled = 0;
};

class FakeOptionsPage : public TWizardOptionsPage {
public:
  void PrepareExportItems() override {
    ++Prepared;
    if (!Failure.empty()) throw Exception(Failure);
  }
  void Activate() override { ++Activated; }
  std::string Failure;
  int Prepared = 0;
  int Activated = 0;
};

class MainWindowTest : public WizardTest {
protected:
  std::unique_ptr<TfmWizard> NewWindow() {
    auto w = std::make_unique<TfmWizard>();
    w->show();
    return w;
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST_F(MainWindowTest, StartsOnTheWelcomePageWithItsTexts) {
  auto w = NewWindow();
  EXPECT_EQ(w->windowTitle(), "Norvale Vantory Wizard 1.5.0.1");
  // Never smaller than 655 x 480, and it can be made larger.
  EXPECT_GE(w->minimumWidth(), 655);
  EXPECT_GE(w->minimumHeight(), 480);
  EXPECT_GT(w->maximumWidth(), w->minimumWidth());
  EXPECT_GT(w->maximumHeight(), w->minimumHeight());
  EXPECT_EQ(w->WizardStep, 0);
  EXPECT_EQ(w->pgWizard->currentWidget(), w->tsWelcome);
  EXPECT_FALSE(w->pgWizard->tabBar()->isVisible());
  EXPECT_EQ(w->laWelcome->text(), "Welcome to Norvale Vantory Wizard");
  EXPECT_TRUE(w->laDescription->text().startsWith("This Wizard helps you to export data from PostgreSQL databases"));
  EXPECT_EQ(w->laConnectionTip->text(), "Set PostgreSQL server connection options");
  EXPECT_EQ(w->HelpKeyword, "10");
  EXPECT_EQ(w->imgLogo->parentWidget(), w->paImage);
  EXPECT_EQ(w->imgLogo->size(), QSize(225, 425));
  EXPECT_FALSE(w->btnBack->isEnabled());
  EXPECT_TRUE(w->btnNext->isEnabled());
  EXPECT_EQ(w->btnNext->text(), "Next >");
  EXPECT_EQ(w->btnCancel->text(), "Cancel");
  EXPECT_EQ(w->SettingsFolder, Home() + "/.norvale/.vantory/");
  EXPECT_FALSE(w->ConfigurationLoaded);
  // The common item starts with the preferences' display formats.
  EXPECT_EQ(w->CommonTable->IntegerFormat(), "#,###,##0");
  EXPECT_EQ(w->CommonTable->NullString(), "null");
  // The controls carry the names the rest of the wizard looks them up by.
  for (const char* name : {"pgWizard", "tsWelcome", "tsServer", "tsExportSource", "tsOptions", "tsFinish", "imgLogo",
                           "paImage", "paFinImg", "btnBack", "btnNext", "btnCancel", "btnHelp", "bTools",
                           "laStatus_01", "laStatus_02", "rgConnectType", "edHost", "edPort", "edLogin", "edPassword",
                           "lbExportLog", "laHomePage", "laSupportPage", "paExportSource", "paOptions"})
    EXPECT_NE(w->findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(MainWindowTest, ButtonsFollowTheStep) {
  struct Case {
    int step;
    bool login;
    int sources;
    bool back, next;
    const char* nextCaption;
    const char* cancelCaption;
  };
  const Case cases[] = {
      {0, false, 0, false, true, "Next >", "Cancel"},  {1, false, 0, true, false, "Next >", "Cancel"},
      {1, true, 0, true, true, "Next >", "Cancel"},    {2, true, 0, true, false, "Next >", "Cancel"},
      {2, true, 1, true, true, "Next >", "Cancel"},    {3, true, 0, true, true, "Next >", "Cancel"},
      {4, true, 0, true, true, "Export", "Cancel"},    {5, true, 0, true, true, "Export", "Close"},
  };
  for (const Case& c : cases) {
    auto w = NewWindow();
    w->SetSourcePage(std::make_unique<FakeSourcePage>(c.sources));
    w->Preferences->Login = c.login ? "someone" : "";
    w->WizardStep = c.step;
    w->UpdateButtons();
    SCOPED_TRACE(testing::Message() << "step " << c.step << " login " << c.login << " sources " << c.sources);
    EXPECT_EQ(w->btnBack->isEnabled(), c.back);
    EXPECT_EQ(w->btnNext->isEnabled(), c.next);
    EXPECT_EQ(w->btnNext->text().toStdString(), c.nextCaption);
    EXPECT_EQ(w->btnCancel->text().toStdString(), c.cancelCaption);
  }
}

TEST_F(MainWindowTest, StepsShowTheirPagesAndHelpKeywords) {
  auto w = NewWindow();
  auto* options = new FakeOptionsPage;
  w->SetOptionsPage(std::unique_ptr<TWizardOptionsPage>(options));
  struct Case {
    int step;
    QWidget* page;
    const char* keyword;
  };
  const Case cases[] = {{1, w->tsServer, "20"}, {2, w->tsExportSource, "30"}, {3, w->tsOptions, "40"},
                        {4, w->tsFinish, "50"}, {0, w->tsWelcome, "10"}};
  for (const Case& c : cases) {
    w->GoToStep(c.step);
    EXPECT_EQ(w->WizardStep, c.step);
    EXPECT_EQ(w->pgWizard->currentWidget(), c.page) << c.step;
    EXPECT_EQ(w->HelpKeyword, c.keyword) << c.step;
  }
  EXPECT_EQ(options->Prepared, 1);
  EXPECT_EQ(options->Activated, 1);
  // The logo moves to the last page and back.
  w->GoToStep(4);
  EXPECT_EQ(w->imgLogo->parentWidget(), w->paFinImg);
  w->GoToStep(0);
  EXPECT_EQ(w->imgLogo->parentWidget(), w->paImage);
  // Step 5 keeps the last page.
  w->GoToStep(4);
  w->GoToStep(5);
  EXPECT_EQ(w->pgWizard->currentWidget(), w->tsFinish);
}

TEST_F(MainWindowTest, NextAndBackWalkTheSteps) {
  auto w = NewWindow();
  auto* source = new FakeSourcePage(1);
  w->SetSourcePage(std::unique_ptr<TWizardSourcePage>(source));
  w->btnNext->click();
  EXPECT_EQ(w->WizardStep, 1);
  EXPECT_EQ(w->pgWizard->currentWidget(), w->tsServer);
  w->btnBack->click();
  EXPECT_EQ(w->WizardStep, 0);
  // Back from step 5 shows the options page, not step 4.
  w->GoToStep(5);
  w->btnBack->click();
  EXPECT_EQ(w->WizardStep, 3);
  EXPECT_EQ(w->pgWizard->currentWidget(), w->tsOptions);
  w->btnNext->click();
  EXPECT_EQ(w->WizardStep, 4);
  EXPECT_EQ(w->btnNext->text(), "Export");
  EXPECT_TRUE(Boxes.Messages.empty());
}

TEST_F(MainWindowTest, AFailureWhilePreparingTheItemsStaysOnTheSourcePage) {
  auto w = NewWindow();
  w->SetSourcePage(std::make_unique<FakeSourcePage>(2));
  auto* options = new FakeOptionsPage;
  options->Failure = "table x: no such table";
  w->SetOptionsPage(std::unique_ptr<TWizardOptionsPage>(options));
  w->GoToStep(2);
  w->btnNext->click();
  EXPECT_EQ(w->WizardStep, 2);
  EXPECT_EQ(w->pgWizard->currentWidget(), w->tsExportSource);
  ASSERT_EQ(Boxes.Messages.size(), 1u);
  EXPECT_EQ(Boxes.Messages[0].Text, "table x: no such table.");
  EXPECT_EQ(Boxes.Messages[0].Type, mtError);
  // The buttons are those of the source page again.
  EXPECT_TRUE(w->btnNext->isEnabled());
  EXPECT_EQ(w->btnNext->text(), "Next >");
}

TEST_F(MainWindowTest, CloseQuestion) {
  struct Case {
    bool enabled, confirm;
    int answer;
    bool closes;
    size_t questions;
  };
  const Case cases[] = {
      {false, true, mrOk, false, 0},  // an export runs: refused without a question
      {true, false, mrOk, true, 0},
      {true, true, mrCancel, false, 1},
      {true, true, mrOk, true, 1},
  };
  for (const Case& c : cases) {
    MessageRecorder boxes;
    boxes.Answers.push_back(c.answer);
    auto w = NewWindow();
    w->Preferences->ConfirmQuit = c.confirm;
    w->setEnabled(c.enabled);
    QCloseEvent event;
    QApplication::sendEvent(w.get(), &event);
    SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " confirm " << c.confirm << " answer " << c.answer);
    EXPECT_EQ(event.isAccepted(), c.closes);
    ASSERT_EQ(boxes.Messages.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(boxes.Messages[0].Text, "Are you sure you wish to quit Norvale Vantory Wizard?");
      EXPECT_EQ(boxes.Messages[0].Buttons, mbOK | mbCancel);
    }
  }
}

TEST_F(MainWindowTest, ButtonsAreRightAlignedWithGapsOf13) {
  auto w = NewWindow();
  w->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(w->btnHelp->geometry().right() + 1, w->width() - 13);
  EXPECT_EQ(w->btnCancel->geometry().right() + 1, w->btnHelp->x() - 13);
  EXPECT_EQ(w->btnNext->geometry().right() + 1, w->btnCancel->x() - 13);
  EXPECT_EQ(w->btnBack->geometry().right() + 1, w->btnNext->x() - 13);
  EXPECT_LT(w->laStatus_01->geometry().right(), w->btnBack->x());
}

TEST_F(MainWindowTest, StatusLinesShowTheirTexts) {
  auto w = NewWindow();
  w->ShowStatus("Connecting to db.example...", "second");
  EXPECT_EQ(w->laStatus_01->text(), "Connecting to db.example...");
  EXPECT_EQ(w->laStatus_02->text(), "second");
  EXPECT_TRUE(w->laStatus_01->font().bold());
  w->ShowStatus("", "");
  EXPECT_TRUE(w->laStatus_01->text().isEmpty());
}

TEST_F(MainWindowTest, ConnectionTypeFillsHostAndPort) {
  auto w = NewWindow();
  TTbExportPreferences& p = *w->Preferences;
  p.Hosts.Add("db1.example");
  p.Hosts.Add("db2.example");
  p.Ports.Add("5433");
  p.LocalPorts.Add("/run/pg");
  p.Host = "db2.example";
  p.Port = "5433";
  w->GoToStep(1);
  w->rgConnectType->SetItemIndex(1);
  w->rgConnectTypeClick();
  EXPECT_TRUE(p.Remote);
  EXPECT_TRUE(w->edHost->isEnabled());
  EXPECT_EQ(w->edHost->currentText(), "db2.example");
  EXPECT_EQ(w->edHost->count(), 2);
  EXPECT_EQ(w->edPort->currentText(), "5433");
  EXPECT_EQ(w->edPort->count(), 1);

  w->rgConnectType->SetItemIndex(0);
  w->rgConnectTypeClick();
  EXPECT_FALSE(p.Remote);
  EXPECT_FALSE(w->edHost->isEnabled());
  EXPECT_EQ(w->edHost->currentText(), "localhost");
  EXPECT_EQ(w->edPort->itemText(0), "/run/pg");
  // The remote host is not overwritten by the local "localhost".
  EXPECT_EQ(p.Host, "db2.example");

  // Typing stores into the preferences; the host only for a remote connection.
  w->edHost->setEditText("other");
  EXPECT_EQ(p.Host, "db2.example");
  w->edPort->setEditText("/tmp/sock");
  EXPECT_EQ(p.Port, "/tmp/sock");
  w->edPassword->setText("secret");
  EXPECT_EQ(w->Password, "secret");
}

TEST_F(MainWindowTest, TypingALoginEnablesNextOnTheConnectionPage) {
  auto w = NewWindow();
  w->edLogin->setText("");
  w->GoToStep(1);
  EXPECT_FALSE(w->btnNext->isEnabled());
  w->edLogin->setText("alice");
  EXPECT_EQ(w->Preferences->Login, "alice");
  EXPECT_TRUE(w->btnNext->isEnabled());
}

TEST_F(MainWindowTest, ShownWithTheSavedConnection) {
  {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Home() + "/.norvale/.vantory")));
    TIniFile ini(SettingsPath());
    ini.WriteBool("CONNECTION", "Remote", false);
    ini.WriteString("CONNECTION", "Port", "/var/run/postgresql");
    ini.WriteString("CONNECTION", "Login", "bob");
    ini.UpdateFile();
  }
  auto w = NewWindow();
  EXPECT_EQ(w->rgConnectType->ItemIndex(), 0);
  EXPECT_EQ(w->edHost->currentText(), "localhost");
  EXPECT_EQ(w->edPort->currentText(), "/var/run/postgresql");
  EXPECT_EQ(w->edLogin->text(), "bob");
}

TEST_F(MainWindowTest, PreferencesAreSavedWhenTheWindowGoes) {
  {
    auto w = NewWindow();
    w->Preferences->ConfirmQuit = false;
    w->Preferences->NullString = "(none)";
  }
  TTbExportPreferences p;
  p.LoadPreferences();
  EXPECT_FALSE(p.ConfirmQuit);
  EXPECT_EQ(p.NullString, "(none)");
}

TEST(ConnectTargetRule, LocalAndRemote) {
  struct Case {
    bool remote;
    const char* host;
    const char* port;
    bool wantRemote;
    const char* wantHost;
    const char* wantPort;
  };
  const Case cases[] = {
      {true, "db.example", "5433", true, "db.example", "5433"},
      {true, " db.example ", " 6000 ", true, "db.example", "6000"},
      {true, "db.example", "", true, "db.example", "5432"},
      {true, "db.example", "0", true, "db.example", "5432"},
      {true, "db.example", "abc", true, "db.example", "5432"},
      {true, "LOCALHOST", "5433", false, "localhost", "5433"},
      {true, "", "5433", false, "localhost", "5433"},
      {false, "db.example", "5433", false, "localhost", "5433"},
      {false, "", "/tmp/pg socket", false, "localhost", "/tmp/pg socket"},
      {false, "", "abc", false, "localhost", ""},
      {false, "", "0", false, "localhost", ""},
      {false, "", "", false, "localhost", ""},
  };
  for (const Case& c : cases) {
    TConnectTarget t = ConnectTarget(c.remote, c.host, c.port);
    SCOPED_TRACE(testing::Message() << c.remote << " '" << c.host << "' '" << c.port << "'");
    EXPECT_EQ(t.Remote, c.wantRemote);
    EXPECT_EQ(t.Host, c.wantHost);
    EXPECT_EQ(t.Port, c.wantPort);
  }
}

TEST(AppEventFilter, TheWheelNeverTurnsAPage) {
  EnsureWizardApplication();
  InstallAppEventFilter();
  QTabWidget tabs;
  for (int i = 0; i < 3; ++i) tabs.addTab(new QListWidget, QString::number(i));
  auto* list = static_cast<QListWidget*>(tabs.widget(1));
  for (int i = 0; i < 200; ++i) list->addItem(QString::number(i));
  tabs.resize(300, 200);
  tabs.show();
  tabs.setCurrentIndex(1);
  for (QWidget* target : {static_cast<QWidget*>(tabs.tabBar()), static_cast<QWidget*>(&tabs)}) {
    for (int delta : {120, -120}) {
      QWheelEvent wheel(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(target, &wheel);
      EXPECT_EQ(tabs.currentIndex(), 1);
    }
  }
  // Lists still scroll.
  QWheelEvent wheel(QPointF(20, 20), list->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -360),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list->viewport(), &wheel);
  EXPECT_GT(list->verticalScrollBar()->value(), 0);
}

TEST_F(MainWindowTest, LogLinesKeepTheirKindsAndActionsFollowTheLog) {
  auto w = NewWindow();
  EXPECT_FALSE(w->actSaveLog->isEnabled());
  EXPECT_FALSE(w->actClearLog->isEnabled());
  w->AddLogLine("12:00:00 - Export process started.", 1);
  w->AddLogLine("", 0);
  w->AddLogLine("12:00:00 - Export started", 2);
  w->AddLogLine("ERROR: relation \"x\" does not exist", 3);
  ASSERT_EQ(w->lbExportLog->LineCount(), 4);
  EXPECT_EQ(w->lbExportLog->LineKind(0), 1);
  EXPECT_EQ(w->lbExportLog->LineKind(1), 0);
  EXPECT_EQ(w->lbExportLog->LineKind(3), 3);
  EXPECT_EQ(w->lbExportLog->LineText(3), "ERROR: relation \"x\" does not exist");
  EXPECT_TRUE(w->actSaveLog->isEnabled());
  EXPECT_TRUE(w->actClearLog->isEnabled());

  const std::string file = Home() + "/run.log";
  w->SaveLog(file);
  EXPECT_EQ(ReadFile(file),
            "12:00:00 - Export process started.\n\n12:00:00 - Export started\nERROR: relation \"x\" does not exist\n");

  w->actClearLog->trigger();
  EXPECT_EQ(w->lbExportLog->LineCount(), 0);
  EXPECT_FALSE(w->actSaveLog->isEnabled());
}

TEST_F(MainWindowTest, SavingTheLogToAnUnwritablePlaceRaises) {
  auto w = NewWindow();
  w->AddLogLine("line", 2);
  EXPECT_THROW(w->SaveLog(Home() + "/no/such/folder/run.log"), std::exception);
  EXPECT_EQ(w->lbExportLog->LineCount(), 1);
}

TEST(LogListBox, LinesAreDrawnInTheirKindsColours) {
  EnsureWizardApplication();
  TLogListBox box;
  QFont f = box.font();
  f.setStyleStrategy(QFont::NoAntialias);
  f.setPixelSize(12);
  box.setFont(f);
  const std::string text = "ERROR: MMMMMMMMMM";
  struct Case {
    int kind;
    QColor colour;
  };
  const Case cases[] = {{0, QColor(0, 0, 0)}, {1, QColor(0, 0, 128)}, {2, QColor(0, 128, 0)}, {3, QColor(255, 0, 0)},
                        {7, QColor(0, 0, 0)}};
  std::map<int, int> inked;
  for (const Case& c : cases) {
    box.AddLine(text, c.kind);
    QImage image(300, box.LineHeight(c.kind), QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    box.DrawItem(painter, box.LineCount() - 1, image.rect());
    painter.end();
    int coloured = 0, other = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        QRgb px = image.pixel(x, y);
        if (px == QColor(Qt::white).rgb()) continue;
        if (px == c.colour.rgb()) ++coloured;
        else ++other;
      }
    EXPECT_GT(coloured, 20) << "kind " << c.kind;
    EXPECT_EQ(other, 0) << "kind " << c.kind << ": the background is white and the text one colour";
    inked[c.kind] = coloured;
  }
  // Kind 1 is bold: more ink than the same text in kind 2.
  EXPECT_GT(inked[1], inked[2]);
  EXPECT_TRUE(TLogListBox::KindBold(1));
  EXPECT_FALSE(TLogListBox::KindBold(3));
}

namespace {

// A help viewer that notes the keywords it is asked for.
class RecordingHelpViewer : public ICustomHelpViewer {
public:
  RecordingHelpViewer() { id_ = HelpManager().RegisterViewer(this); }
  ~RecordingHelpViewer() override { HelpManager().UnregisterViewer(id_); }
  std::string GetViewerName() override { return "recorder"; }
  int UnderstandsKeyword(const std::string&) override { return 1; }
  std::vector<std::string> GetHelpStrings(const std::string&) override { return {}; }
  bool CanShowTableOfContents() override { return false; }
  void ShowTableOfContents() override {}
  void ShowHelp(const std::string& Keyword) override { Keywords.push_back(Keyword); }
  void NotifyID(int) override {}
  void SoftShutDown() override {}
  void ShutDown() override {}
  std::vector<std::string> Keywords;

private:
  int id_ = 0;
};

// Runs Act on the preferences dialog once the Tools menu's entry shows it modally.
void WithPreferencesDialog(TfmWizard& w, const std::function<void(TfmPreferences&)>& act) {
  bool acted = false;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<TfmPreferences*>(QApplication::activeModalWidget());
    if (!dialog || acted || !dialog->isVisible()) return;
    acted = true;
    timer.stop();
    act(*dialog);
  });
  timer.start();
  w.actPreferences->trigger();
  EXPECT_TRUE(acted);
}

}  // namespace

TEST_F(MainWindowTest, HelpAsksForThePagesKeyword) {
  auto w = NewWindow();
  RecordingHelpViewer viewer;
  w->btnHelp->click();
  w->GoToStep(1);
  w->btnHelp->click();
  w->GoToStep(4);
  w->btnHelp->click();
  EXPECT_EQ(viewer.Keywords, (std::vector<std::string>{"10", "20", "50"}));
}

TEST_F(MainWindowTest, PreferencesFromTheToolsMenuAreSavedAndApplied) {
  auto w = NewWindow();
  auto* source = new FakeSourcePage(0);
  w->SetSourcePage(std::unique_ptr<TWizardSourcePage>(source));
  ASSERT_EQ(w->pmTools->actions().value(0), w->actPreferences);
  EXPECT_EQ(w->actPreferences->text(), "Preferences...");

  // Cancel: nothing changes, nothing is written.
  WithPreferencesDialog(*w, [](TfmPreferences& d) {
    d.chOnExit->setChecked(false);
    d.bCancel->click();
  });
  EXPECT_TRUE(w->Preferences->ConfirmQuit);
  EXPECT_EQ(source->Changed, 0);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(SettingsPath())) &&
               TIniFile(SettingsPath()).SectionExists("PREFERENCES"));

  // OK: stored, written to the settings file, and the source page hears of it with the old values.
  WithPreferencesDialog(*w, [](TfmPreferences& d) {
    d.chOnExit->setChecked(false);
    d.chExportViews->setChecked(true);
    d.rgExportSource->SetItemIndex(2);
    d.bOk->click();
  });
  EXPECT_FALSE(w->Preferences->ConfirmQuit);
  EXPECT_EQ(source->Changed, 1);
  EXPECT_EQ(source->OldSource, 0);
  EXPECT_FALSE(source->OldViews);
  TTbExportPreferences saved;
  saved.LoadPreferences();
  EXPECT_FALSE(saved.ConfirmQuit);
  EXPECT_TRUE(saved.ExportViews);
  EXPECT_EQ(saved.ExportSource, 2);
}

TEST(LogListBox, LinesAreAsHighAsTheFontsLinesAndScrollSideways) {
  EnsureWizardApplication();
  TLogListBox box;
  box.resize(200, 120);
  box.show();
  for (int pixels : {12, 20}) {
    SCOPED_TRACE(pixels);
    QFont f = box.font();
    f.setPixelSize(pixels);
    box.setFont(f);
    box.ClearLines();
    box.AddLine("Query_0", 2);
    box.AddLine("Export started", 1);
    // The underscore hangs below the base line: the line keeps the font's whole height.
    EXPECT_EQ(box.visualItemRect(box.item(0)).height(), QFontMetrics(f).height());
    QFont bold = f;
    bold.setBold(true);
    EXPECT_EQ(box.visualItemRect(box.item(1)).height(), QFontMetrics(bold).height());
  }
  EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0);
  box.AddLine("Destination: /home/someone/a/rather/long/folder/name/for/exports/of/this/database/table.csv", 2);
  QCoreApplication::processEvents();
  EXPECT_GT(box.horizontalScrollBar()->maximum(), 0) << "a line wider than the list scrolls sideways";
}

// After Next on the options page, Export is the default button and has the focus: Return exports.
TEST_F(MainWindowTest, OnTheLastPageReturnExports) {
  auto w = NewWindow();
  w->SetOptionsPage(std::make_unique<FakeOptionsPage>());
  w->GoToStep(3);
  EXPECT_TRUE(w->btnNext->isDefault());
  w->btnNext->click();
  ASSERT_EQ(w->WizardStep, 4);
  EXPECT_TRUE(w->btnNext->isDefault());
  EXPECT_EQ(w->focusWidget(), w->btnNext) << "the focus is not on Cancel";
  // The run of no items ends with its progress window, closed here as a user would.
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (w->ExportProgress && w->ExportProgress->bButton->text() == "OK") w->ExportProgress->bButton->click();
  });
  timer.start();
  QTest::keyClick(w->btnNext, Qt::Key_Return);
  timer.stop();
  EXPECT_EQ(w->WizardStep, 5);
  ASSERT_GT(w->lbExportLog->LineCount(), 0);
  EXPECT_NE(w->lbExportLog->LineText(0).find("Export process started"), std::string::npos);
}

// Alt with a letter that no mnemonic takes is not typed into an edit; one that a tab takes switches to
// the tab.
TEST_F(MainWindowTest, AltWithALetterNeverTypesIntoAnEdit) {
  InstallAppEventFilter();
  TfrmExportOptions frame;
  frame.show();
  QApplication::setActiveWindow(&frame);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  auto* pages = frame.findChild<QTabWidget*>("Pages");
  auto* header = frame.findChild<QPlainTextEdit*>("memHeader");
  ASSERT_NE(pages, nullptr);
  ASSERT_NE(header, nullptr);
  // XML shows no Captions page: Alt+C belongs to nothing (the hidden page stays hidden).
  frame.SetExportType(aeXML);
  pages->setCurrentWidget(frame.findChild<QWidget*>("tshHeaderFooter"));
  header->setFocus();
  QTest::keyClick(header, Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(header->toPlainText(), "");
  EXPECT_EQ(pages->currentWidget()->objectName(), "tshHeaderFooter");
  // A key with Alt and a letter that reaches the edit (no mnemonic took it) types nothing.
  QKeyEvent altX(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, "x");
  QApplication::sendEvent(header, &altX);
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(header, &x);
  EXPECT_EQ(header->toPlainText(), "x");
  header->clear();
  // HTML shows it: Alt+C switches to it.
  frame.SetExportType(aeHTML);
  pages->setCurrentWidget(frame.findChild<QWidget*>("tshHeaderFooter"));
  header->setFocus();
  QTest::keyClick(header, Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(header->toPlainText(), "");
  EXPECT_EQ(pages->currentWidget()->objectName(), "tshCaptions");
}

// Next is the default button on every step: Return that no control takes goes on, also from a line
// edit and a list; Return on another button of the row does not; Escape asks to cancel as Cancel does.
TEST_F(MainWindowTest, ReturnGoesOnAndEscapeAsksToCancel) {
  auto w = NewWindow();
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->SetSourcePage(std::make_unique<FakeSourcePage>(1));
  w->SetOptionsPage(std::make_unique<FakeOptionsPage>());
  for (int step = 0; step <= 4; ++step) {
    w->GoToStep(step);
    EXPECT_TRUE(w->btnNext->isDefault()) << step;
  }
  w->GoToStep(0);
  QTest::keyClick(w->btnNext, Qt::Key_Return);
  EXPECT_EQ(w->WizardStep, 1);
  // Without a login there is nothing to go on to.
  w->edLogin->clear();
  QTest::keyClick(w->edLogin, Qt::Key_Return);
  EXPECT_EQ(w->WizardStep, 1);
  EXPECT_TRUE(Boxes.Messages.empty());

  w->GoToStep(2);
  QTest::keyClick(w->tsExportSource, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(w->WizardStep, 3);
  // Return on Cancel or Back is theirs to ignore, not a Next.
  for (QPushButton* b : {w->btnCancel, w->btnBack}) {
    b->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), b);
    QTest::keyClick(b, Qt::Key_Return);
  }
  EXPECT_EQ(w->WizardStep, 3);
  auto* list = new QListWidget(w->paOptions);
  list->addItem("an item");
  list->show();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(w->WizardStep, 4);
  EXPECT_TRUE(Boxes.Messages.empty());

  w->Preferences->ConfirmQuit = true;
  Boxes.Answers.push_back(mrCancel);
  QTest::keyClick(w->lbExportLog, Qt::Key_Escape);
  ASSERT_EQ(Boxes.Messages.size(), 1u);
  EXPECT_EQ(Boxes.Messages[0].Text, "Are you sure you wish to quit Norvale Vantory Wizard?");
  EXPECT_TRUE(w->isVisible());
  Boxes.Answers.push_back(mrOk);
  QTest::keyClick(w->lbExportLog, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
}

// After a Tools-menu entry (Preferences, Load, Save) the focus is back where it was on the page, not
// on the Tools button: Return then goes on as it does there.
TEST_F(MainWindowTest, AfterAToolsMenuEntryTheFocusIsBackOnThePage) {
  auto w = NewWindow();
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->SetSourcePage(std::make_unique<FakeSourcePage>(1));
  const std::string job = Home() + "/job.cfg";
  w->OpenConfigurationFileName = [job] { return job; };
  w->SaveConfigurationFileName = [job] { return job; };
  struct Case {
    const char* entry;
    std::function<void()> use;
  };
  const Case cases[] = {
      {"Save", [&] { w->actSaveConfiguration->trigger(); }},
      {"Load", [&] { w->actLoadConfiguration->trigger(); }},
      {"Preferences", [&] { WithPreferencesDialog(*w, [](TfmPreferences& d) { d.bOk->click(); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // On the connection page, typing the password.
    w->GoToStep(1);
    w->edPassword->setFocus();
    QTest::mouseClick(w->bTools, Qt::LeftButton);
    ASSERT_TRUE(w->pmTools->isVisible());
    w->pmTools->hide();
    c.use();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    EXPECT_EQ(QApplication::focusWidget(), w->edPassword);
    // On the welcome page, where Return goes on.
    w->GoToStep(0);
    w->btnNext->setFocus();
    QTest::mouseClick(w->bTools, Qt::LeftButton);
    w->pmTools->hide();
    c.use();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_EQ(QApplication::focusWidget(), w->btnNext);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w->WizardStep, 1);
  }
  EXPECT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
}

// After an error on the way from the source page the focus is on Next again, never on Cancel (where a
// Space would ask to quit).
TEST_F(MainWindowTest, AfterAnErrorOnNextTheFocusIsOnNext) {
  auto w = NewWindow();
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->SetSourcePage(std::make_unique<FakeSourcePage>(2));
  auto* options = new FakeOptionsPage;
  options->Failure = "table x: no such table";
  w->SetOptionsPage(std::unique_ptr<TWizardOptionsPage>(options));
  w->GoToStep(2);
  w->btnNext->setFocus();
  QTest::keyClick(w->btnNext, Qt::Key_Return);
  EXPECT_EQ(w->WizardStep, 2);
  ASSERT_EQ(Boxes.Messages.size(), 1u);
  EXPECT_EQ(QApplication::focusWidget(), w->btnNext);
}

// The window never opens larger than the screen's available area less the window manager's frame;
// the pages then scroll.
TEST(WindowPlacement, InsideTheAvailableAreaWithItsFrame) {
  struct Case {
    QSize wanted;
    QRect available;
    QMargins frame;
    QRect expected;
  };
  const Case cases[] = {
      // Room to spare: the wanted size, centred.
      {{939, 727}, {0, 0, 1920, 1160}, {}, {490, 216, 939, 727}},
      // QT_SCALE_FACTOR=2 on 1600x1200 with a 40-pixel panel at the top: 800x580 logical.
      {{939, 727}, {0, 20, 800, 580}, {}, {0, 20, 800, 580}},
      {{939, 727}, {0, 20, 800, 580}, {2, 24, 2, 2}, {2, 44, 796, 554}},
      // 1366x768 with a panel of 32 pixels at the bottom and a title bar.
      {{939, 727}, {0, 0, 1366, 736}, {1, 28, 1, 1}, {213, 28, 939, 707}},
      // A second screen to the right.
      {{700, 500}, {1920, 0, 1024, 768}, {}, {2082, 134, 700, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.available.width() << "x" << c.available.height());
    const QRect place = PlaceWindow(c.wanted, c.available, c.frame);
    EXPECT_EQ(place, c.expected);
    EXPECT_TRUE(c.available.contains(place.marginsAdded(c.frame)));
  }
}

// On the screen the tests run on (and, through ctest, on 1366x768 and on 1600x1200 at scale factor 2)
// the window and its buttons lie inside the available area, and every page keeps its measured size
// inside a scrolling area.
TEST_F(MainWindowTest, TheWindowAndItsButtonsAreInsideTheScreen) {
  TfmWizard w;
  InstallWizardOptionsPage(w);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QCoreApplication::processEvents();
  const QRect area = w.screen()->availableGeometry();
  SCOPED_TRACE(testing::Message() << "available " << area.width() << "x" << area.height() << " scale "
                                  << w.devicePixelRatio());
  EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
                                                << w.frameGeometry().width() << "x" << w.frameGeometry().height();
  for (QPushButton* b : {w.bTools, w.btnBack, w.btnNext, w.btnCancel, w.btnHelp}) {
    const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
    EXPECT_TRUE(area.contains(r)) << b->objectName().toStdString();
    EXPECT_TRUE(b->isVisible());
  }
  // The frame, title bar and all, stays inside on every step, also where the window manager put it
  // above the screen's top.
  for (int step = 0; step <= 4; ++step) {
    w.move(w.x(), area.top() - 30);
    QCoreApplication::processEvents();
    w.GoToStep(step);
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(w.frameGeometry()))
        << "step " << step << ": " << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
        << w.frameGeometry().width() << "x" << w.frameGeometry().height();
  }
  w.GoToStep(0);
  QCoreApplication::processEvents();
  const QSize measured = w.MeasuredSize();
  const QRect frame = w.frameGeometry(), inner = w.geometry();
  const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                         frame.bottom() - inner.bottom());
  EXPECT_EQ(w.size(), PlaceWindow(measured, area, margins).size());
  EXPECT_GE(w.pgWizard->width(), w.pgWizard->minimumSizeHint().width());
  EXPECT_GE(w.pgWizard->height(), w.pgWizard->minimumSizeHint().height());
  // A page taller than the window scrolls (the options page: the largest one).
  w.pgWizard->setCurrentWidget(w.tsOptions);
  QCoreApplication::processEvents();
  if (measured.height() > area.height()) {
    EXPECT_TRUE(w.sbPages->verticalScrollBar()->isVisible()) << "the pages scroll";
  }
}

// The welcome and connection pages show their texts and fields whole within the window's width on
// every screen, also where the window is narrower than the options page (a large scale on a laptop's
// screen): their texts wrap at the window's width and nothing runs past its right edge.
TEST_F(MainWindowTest, TheFirstPagesFitTheirTextsInTheWindow) {
  TfmWizard w;
  InstallWizardOptionsPage(w);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  for (int step : {0, 1}) {
    w.GoToStep(step);
    QCoreApplication::processEvents();
    SCOPED_TRACE(testing::Message() << "step " << step << ", window " << w.width() << "x" << w.height());
    EXPECT_FALSE(w.sbPages->horizontalScrollBar()->isVisible());
    const QRect view = w.sbPages->viewport()->rect();
    QWidget* page = w.pgWizard->currentWidget();
    int looked = 0;
    for (QWidget* c : page->findChildren<QWidget*>()) {
      if (!c->isVisible() || !(qobject_cast<QLabel*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QComboBox*>(c) ||
                               qobject_cast<QGroupBox*>(c)))
        continue;
      ++looked;
      const QRect r(c->mapTo(w.sbPages->viewport(), QPoint(0, 0)), c->size());
      EXPECT_GE(r.left(), view.left()) << c->objectName().toStdString();
      EXPECT_LE(r.right(), view.right()) << c->objectName().toStdString();
      if (auto* l = qobject_cast<QLabel*>(c); l && !l->text().isEmpty() && l->pixmap().isNull()) {
        const QFontMetrics fm(l->font());
        const QRect need = l->wordWrap() ? fm.boundingRect(QRect(0, 0, l->contentsRect().width(), 100000),
                                                          Qt::TextWordWrap, l->text())
                                         : fm.boundingRect(l->text());
        EXPECT_LE(need.width(), l->contentsRect().width()) << l->text().toStdString();
        EXPECT_LE(need.height(), l->contentsRect().height()) << l->text().toStdString();
      }
    }
    EXPECT_GE(looked, 5);
  }
}
