#include "SimpleHelpViewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "format.h"
#include "kivDialogs.h"

TSimpleHelpViewer* HelpViewer = nullptr;

namespace {

// The program's path: a name is looked up in the search path, a path must be executable; empty when
// there is no such program.
std::string ProgramPath(const std::string& Program) {
  const QString program = QString::fromStdString(Program);
  if (program.contains('/')) return QFileInfo(program).isExecutable() ? Program : std::string();
  return QStandardPaths::findExecutable(program).toStdString();
}

// Waits up to Ms milliseconds for the child to end; true when it has ended (and is collected).
bool WaitForChild(pid_t Pid, int Ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(Pid, &status, WNOHANG);
    if (r == Pid || (r < 0 && errno != EINTR)) return true;  // ended, or no child of ours any more
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The help pages: the folder "help" beside the program (the build tree), else the installed
// share/vantory/help of the program's prefix; the first when neither exists.
QString HelpFolder() {
  const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  const QString beside = QDir(dir).absolutePath() + "/help";
  const QString installed = QDir::cleanPath(QDir(dir).absolutePath() + "/../share/vantory/help");
  if (!QFileInfo(beside + "/index.html").exists() && QFileInfo(installed + "/index.html").exists()) return installed;
  return beside;
}

}  // namespace

TSimpleHelpViewer::TSimpleHelpViewer() {
  BaseURL = QUrl::fromLocalFile(HelpFolder() + "/").toString(QUrl::FullyEncoded).toStdString();
  HelpManager().RegisterViewer(this);
  registered_ = true;
}

TSimpleHelpViewer::~TSimpleHelpViewer() {
  // No window is left to show a browser's failure in, and a box here would hold up the program's end.
  reportFailures_ = false;
  StopBrowser();
  if (registered_) HelpManager().UnregisterViewer(viewerId_);
}

std::string TSimpleHelpViewer::HelpPage(const std::string& Keyword) const {
  return BaseURL + "index" + Keyword + ".html";
}

void TSimpleHelpViewer::ShowHelp(const std::string& Keyword) { LaunchBrowser(HelpPage(Keyword)); }

bool TSimpleHelpViewer::Start(const std::string& Program, const std::string& URL) {
  // Everything the child needs is made ready here: after fork it may only make system calls.
  std::string arg0 = Program.substr(Program.rfind('/') + 1);
  std::string arg1 = URL;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  // The child reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw EHelpSystemException("Unable to fork()");
  // A text browser would draw on, or dump the page to, the wizard's terminal.
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    if (devNull >= 0) ::close(devNull);
    throw EHelpSystemException("Unable to fork()");
  }
  if (pid == 0) {
    if (devNull >= 0)
      for (int fd : {0, 1, 2}) ::dup2(devNull, fd);
    // A browser started from a background job inherits SIGINT ignored: give it back the default, so
    // that StopBrowser can interrupt it.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGINT, &dfl, nullptr);
    ::sigaction(SIGTERM, &dfl, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setsid();
    ::execv(Program.c_str(), argv);
    const int error = errno;
    ssize_t written = ::write(report[1], &error, sizeof error);
    (void)written;
    ::_exit(1);
  }
  ::close(report[1]);
  if (devNull >= 0) ::close(devNull);
  int error = 0;
  ssize_t got;
  do got = ::read(report[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got > 0) {  // exec failed: the child has ended
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
  }
  BrowserPid = pid;
  return true;
}

void TSimpleHelpViewer::LaunchBrowser(const std::string& URL) {
  StopBrowser();
  for (const std::string* program : {&Browser, &DesktopBrowser}) {
    const std::string path = ProgramPath(*program);
    if (!path.empty() && Start(path, URL)) {
      DesktopBrowserRuns = program == &DesktopBrowser;
      if (DesktopBrowserRuns) {
        desktop_.push_back({BrowserPid, URL});
        if (!watch_) {
          watch_ = std::make_unique<QTimer>();
          watch_->setInterval(200);
          QObject::connect(watch_.get(), &QTimer::timeout, [this] { CollectDesktopBrowsers(); });
        }
        watch_->start();
      }
      return;
    }
  }
  throw EHelpSystemException("No web browser could be started to show " + URL + ": neither \"" + Browser + "\" nor \"" +
                             DesktopBrowser + "\" could be started");
}

void TSimpleHelpViewer::CollectDesktopBrowsers() {
  std::vector<std::string> failures;
  std::erase_if(desktop_, [this, &failures](const TDesktopLaunch& launch) {
    int status = 0;
    pid_t r;
    do r = ::waitpid(static_cast<pid_t>(launch.Pid), &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == 0) return false;  // still running
    if (launch.Pid == BrowserPid && DesktopBrowserRuns) {
      BrowserPid = 0;
      DesktopBrowserRuns = false;
    }
    if (r < 0) return true;  // no child of ours any more
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      failures.push_back(Format("The web browser could not show %s: \"%s\" ended with exit status %d",
                                {launch.URL, DesktopBrowser, WEXITSTATUS(status)}));
    else if (WIFSIGNALED(status))
      failures.push_back(Format("The web browser could not show %s: \"%s\" was ended by signal %d",
                                {launch.URL, DesktopBrowser, WTERMSIG(status)}));
    return true;
  });
  if (desktop_.empty() && watch_) watch_->stop();
  if (!reportFailures_) return;
  for (const std::string& message : failures) {
    if (OnBrowserFailed) OnBrowserFailed(message);
    else MessageDlg(message, mtError, mbOK, nullptr);
  }
}

void TSimpleHelpViewer::StopBrowser() {
  CollectDesktopBrowsers();
  if (BrowserPid <= 0) return;
  const pid_t pid = static_cast<pid_t>(BrowserPid);
  BrowserPid = 0;
  if (DesktopBrowserRuns) {
    // It stays on the watch list until it ends by itself.
    DesktopBrowserRuns = false;
    return;
  }
  if (WaitForChild(pid, 0)) return;  // closed by the user meanwhile
  ::kill(pid, SIGINT);
  if (WaitForChild(pid, StopWaitMs)) return;
  ::kill(pid, SIGTERM);
  WaitForChild(pid, StopWaitMs);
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
