// The wizard's help: one HTML page per help keyword in the folder "help" beside the program, shown by
// an external web browser ("konqueror" where it is installed, else the desktop's browser through
// "xdg-open"). At most one browser of the wizard's own runs at a time: every new request first stops
// the one started before, and it ends with the viewer. A page handed to the desktop's browser is the
// desktop's business: that browser may hold the user's other windows, so it is never stopped here;
// but when it ends with a failure (xdg-open finds no browser, or the browser fails) the viewer says so
// in a message. No browser writes to the wizard's terminal (its input, output and errors are
// /dev/null).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exceptions.h"
#include "kivHelp.h"

class QTimer;

class EHelpSystemException : public Exception {
  using Exception::Exception;
};

class TSimpleHelpViewer : public ICustomHelpViewer {
public:
  // Sets BaseURL and Browser and registers with the help manager.
  TSimpleHelpViewer();
  // Stops the browser and leaves the help manager.
  ~TSimpleHelpViewer() override;
  TSimpleHelpViewer(const TSimpleHelpViewer&) = delete;
  TSimpleHelpViewer& operator=(const TSimpleHelpViewer&) = delete;

  // "file://" and the program's folder with "/help/" (percent-encoded where the path needs it).
  std::string BaseURL;
  // The browser program, found through the search path.
  std::string Browser = "konqueror";
  // The desktop's browser, used where Browser is not installed or does not start.
  std::string DesktopBrowser = "xdg-open";
  // The browser started last (a child process), 0 when none runs; whether it is Browser (the
  // wizard's own) or DesktopBrowser.
  std::int64_t BrowserPid = 0;
  bool DesktopBrowserRuns = false;

  std::string GetViewerName() override { return "html"; }
  int UnderstandsKeyword(const std::string&) override { return 1; }
  std::vector<std::string> GetHelpStrings(const std::string&) override { return {}; }
  bool CanShowTableOfContents() override { return true; }
  void ShowTableOfContents() override { ShowHelp(""); }
  // LaunchBrowser with HelpPage(Keyword).
  void ShowHelp(const std::string& Keyword) override;
  void NotifyID(int ViewerID) override { viewerId_ = ViewerID; }
  void SoftShutDown() override { StopBrowser(); }
  void ShutDown() override { StopBrowser(); }

  // BaseURL + "index" + Keyword + ".html".
  std::string HelpPage(const std::string& Keyword) const;
  // Stops the running browser, then starts Browser (else DesktopBrowser) with URL as its only
  // argument, in a session of its own and with SIGINT and SIGTERM at their default disposition however
  // the wizard itself was started (no shell is involved). EHelpSystemException "Unable to fork()" when
  // the process cannot be created, and an EHelpSystemException naming both programs when neither can
  // be started.
  void LaunchBrowser(const std::string& URL);
  // Interrupts the browser started last (SIGINT) and collects it; one that has not ended after
  // StopWaitMs milliseconds is sent SIGTERM and waited for as long again. A browser that the user
  // closed meanwhile is only collected. DesktopBrowser is not stopped: it is only collected once it
  // has ended by itself.
  void StopBrowser();
  int StopWaitMs = 2000;

  // Collects the desktop browsers started here that have ended (a timer does so while one runs); one
  // that ended with a failure is reported through OnBrowserFailed with a message naming the address
  // and the program's exit status (not while the viewer itself is being destroyed).
  void CollectDesktopBrowsers();
  // Shows the message of a failed desktop browser; an error box when empty.
  std::function<void(const std::string& Message)> OnBrowserFailed;

private:
  // Starts Program (a path) with URL; false when it could not be executed.
  bool Start(const std::string& Program, const std::string& URL);

  struct TDesktopLaunch {
    std::int64_t Pid;
    std::string URL;
  };

  int viewerId_ = 0;
  bool registered_ = false;
  bool reportFailures_ = true;  // off once the viewer is going away
  std::vector<TDesktopLaunch> desktop_;
  std::unique_ptr<QTimer> watch_;
};

// The one viewer of the program (between CreateHelpViewer and FreeHelpViewer).
extern TSimpleHelpViewer* HelpViewer;
void CreateHelpViewer();
// Stops the browser of HelpViewer.
void StopHelpBrowser();
void FreeHelpViewer();
// Opens any address with HelpViewer's browser (nothing when there is no viewer).
void ShowURL(const std::string& URL);
