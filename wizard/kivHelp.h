// The application's help system: help viewers register with the one help manager, which hands each
// help request (a keyword of a window or control) to the first viewer that understands it.
#pragma once
#include <string>
#include <vector>

// What a help viewer offers the help manager.
class ICustomHelpViewer {
public:
  virtual ~ICustomHelpViewer() = default;
  virtual std::string GetViewerName() = 0;
  // How many topics the viewer has for the keyword (0: none).
  virtual int UnderstandsKeyword(const std::string& Keyword) = 0;
  virtual std::vector<std::string> GetHelpStrings(const std::string& Keyword) = 0;
  virtual bool CanShowTableOfContents() = 0;
  virtual void ShowTableOfContents() = 0;
  virtual void ShowHelp(const std::string& Keyword) = 0;
  // The number the manager gave the viewer when it registered.
  virtual void NotifyID(int ViewerID) = 0;
  // The manager is going away soon / now: release what the viewer holds.
  virtual void SoftShutDown() = 0;
  virtual void ShutDown() = 0;
};

class THelpManager {
public:
  // Adds the viewer (not owned), tells it its id and returns the id.
  int RegisterViewer(ICustomHelpViewer* Viewer);
  void UnregisterViewer(int ViewerID);
  int ViewerCount() const { return static_cast<int>(viewers_.size()); }

  // Shows help for the keyword with the first viewer that understands it; false when none does.
  bool KeywordHelp(const std::string& Keyword);
  bool ShowTableOfContents();
  // Every viewer's ShutDown.
  void ShutDown();

private:
  struct Entry {
    int id;
    ICustomHelpViewer* viewer;
  };
  std::vector<Entry> viewers_;
  int nextId_ = 1;
};

// The one help manager of the program, created when first asked for.
THelpManager& HelpManager();
