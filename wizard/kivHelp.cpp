/*
 * Keeps the registered viewers in registration order, with ids from a counter that starts at 1 and
 * is never reused; each request goes to the first viewer that accepts it.
 */
#include "kivHelp.h"

#include <algorithm>

int THelpManager::RegisterViewer(ICustomHelpViewer* Viewer) {
  int id = nextId_++;
  viewers_.push_back({id, Viewer});
  Viewer->NotifyID(id);
  return id;
}

void THelpManager::UnregisterViewer(int ViewerID) {
  viewers_.erase(std::remove_if(viewers_.begin(), viewers_.end(), [&](const Entry& e) { return e.id == ViewerID; }),
                 viewers_.end());
}

bool THelpManager::KeywordHelp(const std::string& Keyword) {
  for (const Entry& e : viewers_)
    if (e.viewer->UnderstandsKeyword(Keyword) > 0) {
      e.viewer->ShowHelp(Keyword);
      return true;
    }
  return false;
}

bool THelpManager::ShowTableOfContents() {
  for (const Entry& e : viewers_)
    if (e.viewer->CanShowTableOfContents()) {
      e.viewer->ShowTableOfContents();
      return true;
    }
  return false;
}

void THelpManager::ShutDown() {
  // Walks a copy, so a viewer that unregisters itself from its ShutDown does not change the vector
  // being walked.
  std::vector<Entry> copy = viewers_;
  for (const Entry& e : copy) e.viewer->ShutDown();
}

THelpManager& HelpManager() {
  static THelpManager manager;
  return manager;
}
