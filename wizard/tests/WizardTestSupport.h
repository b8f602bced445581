// Shared pieces of the wizard's tests: the application without a display, the data module, a
// private home folder for the settings file, and message boxes answered by the test.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "duWizard.h"
#include "kivDialogs.h"

// The windows are created without a display (unless screenshots are wanted: scripts/wizard-screenshots
// runs the layout tests on a real X server).
inline void EnsureWizardApplication() {
  if (!QApplication::instance()) {
    // A test may be given an offscreen screen of a certain size ("offscreen:configfile=...").
    if (qEnvironmentVariableIsEmpty("VANTORY_WIZARD_SCREENSHOTS") && !qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps its own dialogs' settings under the configuration folder it finds first and writes
    // them when the process ends, after a test's private HOME is gone; give it a folder in the build
    // tree so that nothing is left in the temporary folder.
    qputenv("XDG_CONFIG_HOME", QDir::current().absoluteFilePath("wizard_tests-config").toLocal8Bit());
    static int argc = 1;
    static char name[] = "wizard_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  if (!dmWizard) dmWizard = new TdmWizard(qApp);
}

// Records every message box and answers with the queued results (mrOk when the queue is empty).
class MessageRecorder {
public:
  struct Message {
    std::string Text;
    TMsgDlgType Type;
    int Buttons;
  };
  MessageRecorder() {
    previous_ = SetMessageDlgHandler([this](const std::string& text, TMsgDlgType type, int buttons) {
      Messages.push_back({text, type, buttons});
      if (Answers.empty()) return static_cast<int>(mrOk);
      int a = Answers.front();
      Answers.pop_front();
      return a;
    });
  }
  ~MessageRecorder() { SetMessageDlgHandler(std::move(previous_)); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  std::vector<Message> Messages;
  std::deque<int> Answers;

private:
  TMessageDlgHandler previous_;
};

// A test with the application, a private HOME (so the settings file is the test's own) and a
// message recorder.
class WizardTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureWizardApplication();
    ASSERT_TRUE(home_.isValid());
    const char* old = std::getenv("HOME");
    hadHome_ = old != nullptr;
    if (old) oldHome_ = old;
    setenv("HOME", home_.path().toLocal8Bit().constData(), 1);
  }
  void TearDown() override {
    if (hadHome_) setenv("HOME", oldHome_.c_str(), 1);
    else unsetenv("HOME");
  }
  std::string Home() const { return home_.path().toStdString(); }
  std::string SettingsPath() const { return Home() + "/.norvale/.vantory/settings.ini"; }

  MessageRecorder Boxes;

private:
  QTemporaryDir home_;
  std::string oldHome_;
  bool hadHome_ = false;
};
