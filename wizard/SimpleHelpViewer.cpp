#include "SimpleHelpViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>
#include <chrono>

#include <sys/types.h>
#include <unistd.h>

TSimpleHelpViewer* HelpViewer = nullptr;

namespace {

// The process's state letter and start time (field 22 of /proc/PID/stat); false when it is gone.
bool ReadProcess(std::int64_t pid, char& state, std::uint64_t& start) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  // The program name stands in parentheses and may hold blanks: read after the last ")".
  std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  std::vector<std::string> fields;  // fields 3 onward
  while (rest >> field) fields.push_back(field);
  if (fields.size() < 20) return false;
  state = fields[0].empty() ? '?' : fields[0][0];
  start = std::stoull(fields[19]);
  return true;
}

// The process started as (pid, start) still runs (a zombie has ended).
bool StillRunning(std::int64_t pid, std::uint64_t start) {
  char state = '?';
  std::uint64_t now = 0;
  if (!ReadProcess(pid, state, now)) return false;
  return now == start && state != 'Z' && state != 'X';
}

}  // namespace

TSimpleHelpViewer::TSimpleHelpViewer() {
  QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  BaseURL = QUrl::fromLocalFile(QDir(dir).absolutePath() + "/help/").toString(QUrl::FullyEncoded).toStdString();
  HelpManager().RegisterViewer(this);
  registered_ = true;
}

TSimpleHelpViewer::~TSimpleHelpViewer() {
  StopBrowser();
  if (registered_) HelpManager().UnregisterViewer(viewerId_);
}

std::string TSimpleHelpViewer::HelpPage(const std::string& Keyword) const { return BaseURL + "index" + Keyword + ".html"; }

void TSimpleHelpViewer::ShowHelp(const std::string& Keyword) { LaunchBrowser(HelpPage(Keyword)); }

void TSimpleHelpViewer::LaunchBrowser(const std::string& URL) {
  StopBrowser();
  const QString program = QString::fromStdString(Browser);
  // A browser that is not there is not an error: nothing starts.
  if (QStandardPaths::findExecutable(program).isEmpty() && !(program.contains('/') && QFileInfo(program).isExecutable()))
    return;
  qint64 pid = 0;
  if (!QProcess::startDetached(program, {QString::fromStdString(URL)}, QString(), &pid) || pid <= 0)
    throw EHelpSystemException("Unable to fork()");
  BrowserPid = pid;
  char state = '?';
  if (!ReadProcess(pid, state, browserStart_)) browserStart_ = 0;
}

void TSimpleHelpViewer::StopBrowser() {
  if (BrowserPid <= 0) return;
  const std::int64_t pid = BrowserPid;
  const std::uint64_t start = browserStart_;
  BrowserPid = 0;
  browserStart_ = 0;
  if (start == 0 || !StillRunning(pid, start)) return;  // ended already (or never to be recognised)
  ::kill(static_cast<pid_t>(pid), SIGINT);
  // The browser is not our child (it runs detached), so wait by looking, for at most ten seconds.
  for (int i = 0; i < 1000 && StillRunning(pid, start); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void CreateHelpViewer() {
  if (!HelpViewer) HelpViewer = new TSimpleHelpViewer();
}

void StopHelpBrowser() {
  if (HelpViewer) HelpViewer->StopBrowser();
}

void FreeHelpViewer() {
  delete HelpViewer;
  HelpViewer = nullptr;
}

void ShowURL(const std::string& URL) {
  if (HelpViewer) HelpViewer->LaunchBrowser(URL);
}
