// The help viewer: page addresses by keyword, and the one browser it keeps running, with a stand-in
// browser script that notes its address and process id and then waits.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

#include "SimpleHelpViewer.h"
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

TEST_F(HelpViewerTest, AMissingBrowserStartsNothing) {
  TSimpleHelpViewer v;
  v.Browser = "no-such-browser-here";
  EXPECT_NO_THROW(v.ShowHelp("10"));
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
