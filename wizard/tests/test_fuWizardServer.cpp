// Connecting from the connection page to the throwaway test server (scripts/pg-test-server): remote
// over TCP, local over the socket folder, "localhost" written as a remote host, a refused password,
// and what the preferences and the settings file keep afterwards. Fails, never skips, without the
// server.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <fstream>
#include <sstream>

#include "../../model/tests/PgTestSupport.h"
#include "WizardTestSupport.h"
#include "fuWizard.h"
#include "inifile.h"
#include "kivControls.h"
#include "tbCommon.h"
#include "tbServers.h"

namespace {

// Stands in for the real source page so each test can count how often connecting clears and fills
// the page, while still keeping the database names the connection reports.
class CountingSourcePage : public TWizardSourcePage {
public:
  // Only counts the call; ConnectTest expects 1 after a fresh connection and 0 when a loaded
  // configuration must keep its lists.
  void ClearSources() override { ++Cleared; }
  void FillDatabases() override {
    ++Filled;
    // Lists the databases over the wizard's new connection; the remote test looks for template1
    // among them.
    GetDatabases(Databases);
  }
  int Cleared = 0;
  int Filled = 0;
  TStringList Databases;
};

class ConnectTest : public WizardTest {
protected:
  // An ASSERT failing in SetUp ends the test before its body runs, so without the server no test
  // touches the wizard.
  void SetUp() override {
    WizardTest::SetUp();
    std::string missing = LoadPgTestEnv(Env);
    ASSERT_TRUE(missing.empty()) << "The test server is not running (missing " << missing
                                 << "); run the tests through scripts/test, which starts it";
    W = std::make_unique<TfmWizard>();
    Source = new CountingSourcePage;
    // The wizard takes ownership of the page; Source is only a borrowed pointer and is valid for
    // as long as W lives.
    W->SetSourcePage(std::unique_ptr<TWizardSourcePage>(Source));
    W->show();
  }
  void TearDown() override {
    // The window and its page are destroyed before the base fixture undoes its own setup.
    W.reset();
    WizardTest::TearDown();
  }

  // Fills the connection page as a user would and presses Next.
  void ConnectWith(bool remote, const std::string& host, const std::string& port, const std::string& login,
                   const std::string& password) {
    W->GoToStep(1);
    // Index 1 is remote and 0 is local; the click handler is called by hand so the page reacts as
    // it would to a real click.
    W->rgConnectType->SetItemIndex(remote ? 1 : 0);
    W->rgConnectTypeClick();
    // A local connection leaves the host field as it was, which is why the local test later finds
    // "localhost" there.
    if (remote) W->edHost->setEditText(QString::fromStdString(host));
    // The port field carries either a TCP port or, for a local connection, the socket folder.
    W->edPort->setEditText(QString::fromStdString(port));
    W->edLogin->setText(QString::fromStdString(login));
    W->edPassword->setText(QString::fromStdString(password));
    // A failure here returns from this helper only; the calling test goes on, and its own checks
    // then fail.
    ASSERT_TRUE(W->btnNext->isEnabled());
    W->btnNext->click();
  }

  // Reads the settings file as one string so a test can search it for any text, whatever section
  // or key holds it.
  std::string SettingsText() const {
    std::ifstream in(SettingsPath());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  PgTestEnv Env;
  std::unique_ptr<TfmWizard> W;
  CountingSourcePage* Source = nullptr;
};

}  // namespace

TEST_F(ConnectTest, RemoteConnectionGoesToTheSourcePageAndIsRemembered) {
  // Env.User logs in without a password, so an empty one is enough here.
  ConnectWith(true, Env.Host, Env.Port, Env.User, "");
  // The streamed message is evaluated only on failure, that is, when Messages is not empty, so
  // element 0 always exists there.
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  EXPECT_EQ(W->WizardStep, 2);
  EXPECT_EQ(W->pgWizard->currentWidget(), W->tsExportSource);
  EXPECT_EQ(Source->Cleared, 1);
  EXPECT_EQ(Source->Filled, 1);
  EXPECT_GE(Source->Databases.IndexOf("template1"), 0);
  EXPECT_EQ(ServerDatabase->Database(), "template1");
  EXPECT_TRUE(W->laStatus_01->text().isEmpty());
  EXPECT_TRUE(W->Preferences->Remote);
  EXPECT_EQ(W->rgConnectType->ItemIndex(), 1);
  EXPECT_GE(W->Preferences->Hosts.IndexOf(Env.Host), 0);
  EXPECT_GE(W->Preferences->Ports.IndexOf(Env.Port), 0);
  EXPECT_EQ(W->Preferences->LocalPorts.Count(), 0);

  // The settings are read back from disk, which shows the connection was written out and not only
  // kept in memory.
  TIniFile ini(SettingsPath());
  EXPECT_TRUE(ini.ReadBool("CONNECTION", "Remote", false));
  EXPECT_EQ(ini.ReadString("CONNECTION", "Host", ""), Env.Host);
  EXPECT_EQ(ini.ReadString("CONNECTION", "Port", ""), Env.Port);
  EXPECT_EQ(ini.ReadString("CONNECTION", "Login", ""), Env.User);
  // The host list is saved under Item_N keys; the only host so far is Item_0.
  EXPECT_EQ(ini.ReadString("HOSTS", "Item_0", ""), Env.Host);
}

TEST_F(ConnectTest, PasswordLoginConnectsAndThePasswordIsNeverStored) {
  ConnectWith(true, Env.Host, Env.Port, Env.PasswordUser, Env.Password);
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  EXPECT_EQ(W->WizardStep, 2);
  // Searching the raw file text finds the password under any section or key.
  EXPECT_EQ(SettingsText().find(Env.Password), std::string::npos);
}

TEST_F(ConnectTest, ARefusedPasswordStaysOnTheConnectionPageAndStoresNothing) {
  // The "wrong-" prefix makes sure the password differs from the right one.
  ConnectWith(true, Env.Host, Env.Port, Env.PasswordUser, "wrong-" + Env.Password);
  ASSERT_EQ(Boxes.Messages.size(), 1u);
  EXPECT_EQ(Boxes.Messages[0].Type, mtError);
  EXPECT_NE(Boxes.Messages[0].Text.find("password authentication failed"), std::string::npos) << Boxes.Messages[0].Text;
  EXPECT_EQ(Boxes.Messages[0].Text.back(), '.');
  EXPECT_EQ(W->WizardStep, 1);
  EXPECT_EQ(W->pgWizard->currentWidget(), W->tsServer);
  EXPECT_EQ(Source->Filled, 0);
  EXPECT_TRUE(W->laStatus_01->text().isEmpty());
  EXPECT_TRUE(W->btnNext->isEnabled());
  // A refused login saves nothing: the host list stays empty and neither section is written.
  EXPECT_EQ(W->Preferences->Hosts.Count(), 0);
  TIniFile ini(SettingsPath());
  EXPECT_FALSE(ini.SectionExists("CONNECTION"));
  EXPECT_FALSE(ini.SectionExists("HOSTS"));
}

// A socket folder stands in place of the port; the socket's number then comes from libpq's PGPORT.
class PgPortFromEnvironment {
public:
  explicit PgPortFromEnvironment(const std::string& port) {
    const char* old = std::getenv("PGPORT");
    had_ = old != nullptr;
    // The value is copied at once, because the string getenv returns may change on a later setenv.
    if (old) old_ = old;
    setenv("PGPORT", port.c_str(), 1);
  }
  ~PgPortFromEnvironment() {
    if (had_) setenv("PGPORT", old_.c_str(), 1);
    else unsetenv("PGPORT");
  }

private:
  // Tells "unset" apart from "set to an empty string", so the destructor restores exactly the
  // earlier state.
  bool had_ = false;
  std::string old_;
};

TEST_F(ConnectTest, LocalConnectionOverTheSocketFolder) {
  // Kept alive until the end of the test, so PGPORT is in force while the wizard connects.
  PgPortFromEnvironment pgport(Env.Port);
  ConnectWith(false, "", Env.SocketDir, Env.User, "");
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  EXPECT_EQ(W->WizardStep, 2);
  EXPECT_FALSE(W->Preferences->Remote);
  // For a local connection the stored port is the socket folder itself.
  EXPECT_EQ(W->Preferences->Port, Env.SocketDir);
  EXPECT_GE(W->Preferences->LocalPorts.IndexOf(Env.SocketDir), 0);
  EXPECT_EQ(W->Preferences->Hosts.Count(), 0);
  EXPECT_EQ(W->edHost->currentText(), "localhost");
  EXPECT_EQ(ServerDatabase->Host(), "localhost");
}

TEST_F(ConnectTest, LocalhostWrittenAsARemoteHostConnectsLocally) {
  PgPortFromEnvironment pgport(Env.Port);
  // "LocalHost" with mixed case still counts as the local machine. The wizard switches the type to
  // local (index 0), disables the host field and files the folder under the local ports, not the
  // hosts.
  ConnectWith(true, "LocalHost", Env.SocketDir, Env.User, "");
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  EXPECT_EQ(W->WizardStep, 2);
  EXPECT_FALSE(W->Preferences->Remote);
  EXPECT_EQ(W->rgConnectType->ItemIndex(), 0);
  EXPECT_FALSE(W->edHost->isEnabled());
  EXPECT_GE(W->Preferences->LocalPorts.IndexOf(Env.SocketDir), 0);
  EXPECT_EQ(W->Preferences->Hosts.Count(), 0);
}

TEST_F(ConnectTest, ALoadedConfigurationKeepsItsLists) {
  // This pretends a configuration was loaded, so connecting has to keep the chosen sources and the
  // current database.
  W->ConfigurationLoaded = true;
  W->CurrentDatabase = "loaded";
  ConnectWith(true, Env.Host, Env.Port, Env.User, "");
  ASSERT_TRUE(Boxes.Messages.empty()) << Boxes.Messages[0].Text;
  EXPECT_EQ(Source->Cleared, 0);
  EXPECT_EQ(W->CurrentDatabase, "loaded");
  // Going back and connecting again without a configuration empties them.
  W->ConfigurationLoaded = false;
  W->btnBack->click();
  EXPECT_EQ(W->WizardStep, 1);
  // ConfigurationLoaded is now false, so this second Next clears the page once and empties
  // CurrentDatabase.
  W->btnNext->click();
  EXPECT_EQ(W->WizardStep, 2);
  EXPECT_EQ(Source->Cleared, 1);
  EXPECT_TRUE(W->CurrentDatabase.empty());
}
