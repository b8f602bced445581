// The help viewer: page addresses by keyword, and the one browser it keeps running, with a stand-in
// browser script that notes its address and process id and then waits.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

#include "SimpleHelpViewer.h"
#include "fuPreferences.h"
#include <QFileInfo>

#include "fuWizard.h"
#include "WizardTestSupport.h"

namespace {

bool Alive(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class HelpViewerTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureWizardApplication();
    ASSERT_TRUE(dir_.isValid());
    log_ = dir_.path().toStdString() + "/browser.log";
    script_ = dir_.path().toStdString() + "/fake browser";
    std::ofstream s(script_);
    s << "#!/bin/sh\necho \"$$ $1 $#\" >> '" << log_ << "'\nexec sleep 60\n";
    s.close();
    QFile::setPermissions(QString::fromStdString(script_), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // The lines the browser wrote: "pid address argument-count", waiting until there are n.
  std::vector<std::string> Lines(std::size_t n) {
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i) {
      lines.clear();
      std::ifstream in(log_);
      std::string line;
      while (std::getline(in, line)) lines.push_back(line);
      if (lines.size() >= n) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
  }

  static long PidOf(const std::string& line) { return std::stol(line.substr(0, line.find(' '))); }

  QTemporaryDir dir_;
  std::string log_, script_;
};

}  // namespace

TEST_F(HelpViewerTest, PagesByKeyword) {
  TSimpleHelpViewer v;
  const std::string base = "file://" + QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString() + "/help/";
  EXPECT_EQ(v.BaseURL, base);
  EXPECT_EQ(v.Browser, "konqueror");
  EXPECT_EQ(v.DesktopBrowser, "xdg-open");
  EXPECT_EQ(v.GetViewerName(), "html");
  EXPECT_EQ(v.UnderstandsKeyword("anything"), 1);
  EXPECT_TRUE(v.CanShowTableOfContents());
  EXPECT_TRUE(v.GetHelpStrings("20").empty());
  for (const char* k : {"10", "20", "30", "40", "50", "70"}) EXPECT_EQ(v.HelpPage(k), base + "index" + k + ".html");
  EXPECT_EQ(v.HelpPage(""), base + "index.html");
}

TEST_F(HelpViewerTest, RegistersWithTheHelpManager) {
  int before = HelpManager().ViewerCount();
  {
    TSimpleHelpViewer v;
    EXPECT_EQ(HelpManager().ViewerCount(), before + 1);
    v.Browser = script_;
    EXPECT_TRUE(HelpManager().KeywordHelp("30"));
    auto lines = Lines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" " + v.HelpPage("30") + " 1"), std::string::npos) << lines[0];
  }
  EXPECT_EQ(HelpManager().ViewerCount(), before);
}

TEST_F(HelpViewerTest, OneBrowserAtATime) {
  TSimpleHelpViewer v;
  v.Browser = script_;
  v.ShowHelp("10");
  auto first = Lines(1);
  ASSERT_EQ(first.size(), 1u);
  const long pid1 = PidOf(first[0]);
  EXPECT_EQ(v.BrowserPid, pid1);
  EXPECT_TRUE(Alive(pid1));

  v.ShowHelp("20");
  auto both = Lines(2);
  ASSERT_EQ(both.size(), 2u);
  const long pid2 = PidOf(both[1]);
  EXPECT_FALSE(Alive(pid1)) << "the first browser was stopped";
  EXPECT_TRUE(Alive(pid2));
  // The page address goes as the one argument, untouched by any shell.
  EXPECT_NE(both[1].find(" " + v.HelpPage("20") + " 1"), std::string::npos) << both[1];

  v.StopBrowser();
  EXPECT_FALSE(Alive(pid2));
  EXPECT_EQ(v.BrowserPid, 0);
}

TEST_F(HelpViewerTest, TheBrowserEndsWithTheViewer) {
  long pid = 0;
  {
    TSimpleHelpViewer v;
    v.Browser = script_;
    v.LaunchBrowser("http://www.example.org/a b;echo x");
    auto lines = Lines(1);
    ASSERT_EQ(lines.size(), 1u);
    pid = PidOf(lines[0]);
    EXPECT_NE(lines[0].find(" http://www.example.org/a b;echo x 1"), std::string::npos) << lines[0];
    EXPECT_TRUE(Alive(pid));
  }
  EXPECT_FALSE(Alive(pid));
}

TEST_F(HelpViewerTest, ABrowserClosedMeanwhileIsOnlyForgotten) {
  TSimpleHelpViewer v;
  v.Browser = script_;
  v.ShowHelp("10");
  auto lines = Lines(1);
  ASSERT_EQ(lines.size(), 1u);
  const long pid = PidOf(lines[0]);
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  for (int i = 0; i < 500 && Alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(Alive(pid));
  v.StopBrowser();
  EXPECT_EQ(v.BrowserPid, 0);
}

TEST_F(HelpViewerTest, WhereKonquerorIsMissingTheDesktopsBrowserShowsThePage) {
  TSimpleHelpViewer v;
  v.Browser = "no-such-browser-here";
  v.DesktopBrowser = script_;
  v.ShowHelp("40");
  auto lines = Lines(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(v.BrowserPid, PidOf(lines[0]));
  EXPECT_NE(lines[0].find(" " + v.HelpPage("40") + " 1"), std::string::npos) << lines[0];
  EXPECT_TRUE(v.DesktopBrowserRuns);
  // The desktop's browser may hold the user's other windows: a new page and the end of the viewer
  // leave it running.
  const long pid = PidOf(lines[0]);
  v.StopBrowser();
  EXPECT_TRUE(Alive(pid));
  EXPECT_EQ(v.BrowserPid, 0);
  ::kill(static_cast<pid_t>(pid), SIGTERM);
}

// A desktop browser that has ended by a signal when the viewer goes away (the wizard's end) is
// collected without a message box, which would hold up the end.
TEST_F(HelpViewerTest, ABrowserEndedWhenTheViewerGoesAwayIsCollectedSilently) {
  MessageRecorder boxes;
  long pid = 0;
  {
    TSimpleHelpViewer v;
    v.Browser = "no-such-browser-here";
    v.DesktopBrowser = script_;
    v.ShowHelp("40");
    auto lines = Lines(1);
    ASSERT_EQ(lines.size(), 1u);
    pid = PidOf(lines[0]);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    for (int i = 0; i < 1000 && Alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(Alive(pid));
  }
  EXPECT_TRUE(boxes.Messages.empty()) << boxes.Messages[0].Text;
}

// The desktop's browser (xdg-open) that ends with a failure, e.g. because no browser is set up, is
// reported in a message naming the page; one that ends well says nothing.
TEST_F(HelpViewerTest, ADesktopBrowserThatFailsIsReported) {
  struct Case {
    const char* script;
    const char* message;  // nullptr: none
  };
  const Case cases[] = {
      {"exit 3", "ended with exit status 3"},
      {"kill -TERM $$", "was ended by signal 15"},
      {"exit 0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    MessageRecorder boxes;
    const std::string desktop = dir_.path().toStdString() + "/desktop browser";
    {
      std::ofstream s(desktop);
      s << "#!/bin/sh\n" << c.script << "\n";
    }
    QFile::setPermissions(QString::fromStdString(desktop), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TSimpleHelpViewer v;
    v.Browser = "no-such-browser-here";
    v.DesktopBrowser = desktop;
    v.ShowHelp("30");
    EXPECT_TRUE(v.DesktopBrowserRuns);
    // Collected by the viewer's own timer once it has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.BrowserPid == 0; }, 10000));
    if (!c.message) {
      EXPECT_TRUE(boxes.Messages.empty());
      continue;
    }
    ASSERT_EQ(boxes.Messages.size(), 1u);
    EXPECT_EQ(boxes.Messages[0].Type, mtError);
    EXPECT_NE(boxes.Messages[0].Text.find(v.HelpPage("30")), std::string::npos) << boxes.Messages[0].Text;
    EXPECT_NE(boxes.Messages[0].Text.find(c.message), std::string::npos) << boxes.Messages[0].Text;
  }
}

TEST_F(HelpViewerTest, NoBrowserWritesToTheWizardsTerminal) {
  for (bool desktop : {false, true}) {
    SCOPED_TRACE(desktop);
    TSimpleHelpViewer v;
    v.Browser = desktop ? "no-such-browser-here" : script_;
    v.DesktopBrowser = script_;
    v.ShowHelp("10");
    ASSERT_GT(v.BrowserPid, 0);
    const std::string fds = "/proc/" + std::to_string(v.BrowserPid) + "/fd/";
    for (const char* fd : {"0", "1", "2"})
      EXPECT_EQ(QFileInfo(QString::fromStdString(fds + fd)).symLinkTarget(), "/dev/null") << fd;
    const long pid = v.BrowserPid;
    v.StopBrowser();
    if (desktop) ::kill(static_cast<pid_t>(pid), SIGTERM);
  }
}

TEST_F(HelpViewerTest, WithoutABrowserTheViewerSaysSo) {
  TSimpleHelpViewer v;
  v.Browser = "no-such-browser-here";
  v.DesktopBrowser = dir_.path().toStdString() + "/not executable";
  std::ofstream(v.DesktopBrowser) << "#!/bin/sh\n";
  try {
    v.ShowHelp("10");
    ADD_FAILURE() << "no browser, no error";
  } catch (const EHelpSystemException& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find(v.HelpPage("10")), std::string::npos) << text;
    EXPECT_NE(text.find("\"no-such-browser-here\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"" + v.DesktopBrowser + "\""), std::string::npos) << text;
  }
  EXPECT_EQ(v.BrowserPid, 0);
}

// A browser started from a program that runs in the background (SIGINT ignored there) still stops at
// SIGINT: the stand-in notes the signal when its handler runs, which a shell can only install for a
// signal that was not ignored when it started.
TEST_F(HelpViewerTest, TheBrowserStopsAtSIGINTEvenWhenTheWizardIgnoresIt) {
  const std::string noted = dir_.path().toStdString() + "/signals";
  const std::string trapping = dir_.path().toStdString() + "/trapping browser";
  {
    std::ofstream s(trapping);
    s << "#!/bin/sh\ntrap 'echo INT >> \"" << noted << "\"; exit 0' INT\necho \"$$ $1 $#\" >> '" << log_
      << "'\nwhile :; do sleep 0.05; done\n";
  }
  QFile::setPermissions(QString::fromStdString(trapping), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGINT, &ignore, &previous), 0);
  TSimpleHelpViewer v;
  v.Browser = trapping;
  v.StopWaitMs = 20000;  // SIGTERM comes far too late to pass for the stop
  v.ShowHelp("50");
  auto lines = Lines(1);
  ASSERT_EQ(lines.size(), 1u);
  const long pid = PidOf(lines[0]);
  const auto start = std::chrono::steady_clock::now();
  v.StopBrowser();
  const auto took = std::chrono::steady_clock::now() - start;
  sigaction(SIGINT, &previous, nullptr);
  EXPECT_FALSE(Alive(pid));
  EXPECT_LT(took, std::chrono::seconds(10));
  std::ifstream in(noted);
  std::string line;
  EXPECT_TRUE(std::getline(in, line) && line == "INT") << "the browser ended by SIGINT";
}

// A browser that does not end at SIGINT is sent SIGTERM after the short wait.
TEST_F(HelpViewerTest, ABrowserDeafToSIGINTGetsSIGTERM) {
  const std::string deaf = dir_.path().toStdString() + "/deaf browser";
  {
    std::ofstream s(deaf);
    s << "#!/bin/sh\ntrap '' INT\necho \"$$ $1 $#\" >> '" << log_ << "'\nwhile :; do sleep 0.05; done\n";
  }
  QFile::setPermissions(QString::fromStdString(deaf), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  TSimpleHelpViewer v;
  v.Browser = deaf;
  v.StopWaitMs = 200;
  v.ShowHelp("50");
  auto lines = Lines(1);
  ASSERT_EQ(lines.size(), 1u);
  v.StopBrowser();
  EXPECT_FALSE(Alive(PidOf(lines[0])));
  EXPECT_EQ(v.BrowserPid, 0);
}

TEST_F(HelpViewerTest, ShowURLUsesTheOneViewer) {
  ShowURL("http://nowhere.example/");  // no viewer yet: nothing
  CreateHelpViewer();
  ASSERT_NE(HelpViewer, nullptr);
  HelpViewer->Browser = script_;
  ShowURL("http://www.norvale.example/vantory/");
  auto lines = Lines(1);
  ASSERT_EQ(lines.size(), 1u);
  const long pid = PidOf(lines[0]);
  EXPECT_NE(lines[0].find(" http://www.norvale.example/vantory/ 1"), std::string::npos);
  StopHelpBrowser();
  EXPECT_FALSE(Alive(pid));
  FreeHelpViewer();
  EXPECT_EQ(HelpViewer, nullptr);
}

// Every help keyword the windows open has its page beside the program, and the table of contents too.
class HelpPagesTest : public WizardTest {};

TEST_F(HelpPagesTest, EveryKeywordTheWindowsOpenHasAPage) {
  std::vector<std::string> keywords{""};  // the table of contents
  {
    TfmWizard w;
    for (int page = 0; page < w.pgWizard->count(); ++page) {
      w.pgWizard->setCurrentIndex(page);
      keywords.push_back(w.HelpKeyword);
    }
    TfmPreferences preferences(&w);
    keywords.push_back(preferences.HelpKeyword);
  }
  EXPECT_EQ(keywords, (std::vector<std::string>{"", "10", "20", "30", "40", "50", "70"}));
  TSimpleHelpViewer v;
  for (const std::string& k : keywords) {
    SCOPED_TRACE(k);
    const QString file = QUrl(QString::fromStdString(v.HelpPage(k))).toLocalFile();
    QFile page(file);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << file.toStdString();
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains("<title>")) << file.toStdString();
    // Each page leads back to the contents, and the contents lead to each page.
    if (!k.empty()) {
      EXPECT_TRUE(html.contains("href=\"index.html\"")) << file.toStdString();
    }
  }
  QFile index(QUrl(QString::fromStdString(v.HelpPage(""))).toLocalFile());
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  const QString contents = QString::fromUtf8(index.readAll());
  for (const std::string& k : keywords) {
    if (!k.empty()) {
      EXPECT_TRUE(contents.contains(QString::fromStdString("href=\"index" + k + ".html\""))) << k;
    }
  }
}

TEST_F(HelpPagesTest, HelpWithoutABrowserShowsAMessage) {
  CreateHelpViewer();
  HelpViewer->Browser = "no-such-browser-here";
  HelpViewer->DesktopBrowser = "no-such-desktop-browser-here";
  {
    TfmWizard w;
    w.btnHelp->click();
  }
  FreeHelpViewer();
  ASSERT_EQ(Boxes.Messages.size(), 1u);
  EXPECT_EQ(Boxes.Messages[0].Type, mtError);
  EXPECT_NE(Boxes.Messages[0].Text.find("index10.html"), std::string::npos) << Boxes.Messages[0].Text;
}
