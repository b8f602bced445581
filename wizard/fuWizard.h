// The main window of the wizard: five pages that lead from a welcome text through the server
// connection, the choice of tables, views and queries and their export options to the export log, a
// button row with a status line, and the Tools menu. The source page and the options page are
// plugged in by their own units (TWizardSourcePage, TWizardOptionsPage); the window keeps the state
// they share.
#pragma once
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "stringlist.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolBar;
class TExportComponents;
class TExportTable;
struct TExportItemState;
class TLinkLabel;
class TLogListBox;
class TRadioGroup;
class TTbExportPreferences;
class TfmExportProgress;
class TfmWizard;

// One item of the export list as the export run sees it: its caption in the list ("database.name"),
// its settings and what the wizard keeps beside them (the order of its exported fields, the warnings
// of its template), both owned by the options page.
struct TWizardExportItem {
  std::string Caption;
  TExportTable* Table = nullptr;
  const TExportItemState* State = nullptr;
};

// The behaviour of the source page (Part of its own unit). Every method has a harmless default, so
// the window works before the page is plugged in.
class TWizardSourcePage {
public:
  virtual ~TWizardSourcePage() = default;
  // A new connection without a loaded configuration: remove every chosen table, view and query and
  // clear the query editor.
  virtual void ClearSources() {}
  // Entering the page after connecting: list the server's databases.
  virtual void FillDatabases() {}
  // The chosen tables, views and queries (nodes of lstSelected and tlQueries); Next needs one.
  virtual int SourceCount() const { return 0; }
  // The window is being shown: apply the preferences (database box or typed name, ...).
  virtual void FormShow() {}
  // The preferences dialog was closed with OK (the old values of the two listing preferences).
  virtual void PreferencesChanged(std::uint8_t OldExportSource, bool OldExportViews) {}
};

// The behaviour of the options page: the export item list and the options frame.
class TWizardOptionsPage {
public:
  virtual ~TWizardOptionsPage() = default;
  // A new connection without a loaded configuration: remove every item of lstTables.
  virtual void ClearItems() {}
  // Entering the page: create the export items of the chosen sources (may raise; the wizard then
  // stays on the source page).
  virtual void PrepareExportItems() {}
  // The page is shown: make lstTables the active control and select its first item.
  virtual void Activate() {}
  // The items of lstTables in list order, for the export run.
  virtual std::vector<TWizardExportItem> ExportItems() const { return {}; }
};

// Turns the mouse wheel off over page controls (tab bars), so that it never switches their page;
// over lists and editors the wheel scrolls as usual. An Alt+letter that no mnemonic took is not
// typed into an edit either.
class TAppEventCover : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // True (the event is swallowed) for a wheel event aimed at a page control and for a key with Alt
  // that would type a character into an edit.
  static bool AppEventFilter(QObject* Receiver, QEvent* Event);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override { return AppEventFilter(Watched, Event); }
};

// Installs one TAppEventCover as the application's event filter (once).
void InstallAppEventFilter();

// Where a connection goes, from the connection page's values (see TfmWizard::btnNextClick).
struct TConnectTarget {
  bool Remote = false;
  std::string Host;
  std::string Port;
};
// Remote when Remote is set and the host (trimmed) is neither empty nor "localhost" in any case; its
// port becomes "5432" unless it is a number other than 0. Otherwise local: host "localhost", and the
// port is kept when it is empty, a socket folder (starting with "/") or a number other than 0, and
// emptied otherwise.
TConnectTarget ConnectTarget(bool Remote, const std::string& Host, const std::string& Port);

// Where a window opens on a screen: its geometry without the frame for the size it asks for
// (Wanted), made no larger than the screen's available area less the frame (Frame, the window
// manager's border and title bar), and centred so that the frame lies inside the area.
QRect PlaceWindow(QSize Wanted, const QRect& Available, const QMargins& Frame);

class TfmWizard : public QWidget {
  Q_OBJECT
public:
  explicit TfmWizard(QWidget* Parent = nullptr);
  ~TfmWizard() override;

  static const char* GetVersion() { return "1.5.0.1"; }
  // The window is never smaller than this.
  static constexpr QSize MinimumWindowSize{655, 480};
  // The smallest size in which every page shows its controls whole (at least MinimumWindowSize).
  QSize MeasuredSize() const;
  // The page control asks for the room of its shown page only (the others are laid out when shown).
  void SizePagesByCurrent();
  // The size the window opens at: the measured size, but never larger than the screen's available
  // area less the window's frame; pages whose content is larger then scroll.
  QSize StartSize() const;
  static constexpr int StepCount = 6;  // steps 0 to 5

  // --- Controls ---
  // The pages scroll when the window is smaller than their content (a small screen).
  QScrollArea* sbPages;
  QTabWidget* pgWizard;
  QWidget* tsWelcome;
  QWidget* tsServer;
  QWidget* tsExportSource;
  QWidget* tsOptions;
  QWidget* tsFinish;
  // The bodies of the source and options pages, below their headers, where those pages build their
  // controls.
  QWidget* paExportSource;
  QWidget* paOptions;
  QLabel* imgLogo;
  QWidget* paImage;
  QWidget* paFinImg;
  // Welcome page
  QLabel* laWelcome;
  QLabel* laDescription;
  TLinkLabel* laHomePage;
  TLinkLabel* laSupportPage;
  // Connection page
  QLabel* laConnectionTip;
  TRadioGroup* rgConnectType;
  QLabel* laHost;
  QComboBox* edHost;
  QComboBox* edPort;
  QLineEdit* edLogin;
  QLineEdit* edPassword;
  // Last page
  TLogListBox* lbExportLog;
  QToolBar* tbLog;
  QAction* actSaveLog;
  QAction* actClearLog;
  // Bottom row
  QWidget* Panel2;
  QPushButton* bTools;
  QLabel* laStatus_01;
  QLabel* laStatus_02;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;
  QPushButton* btnHelp;
  QMenu* pmTools;
  QAction* actPreferences;
  QAction* actLoadConfiguration;
  // "Reopen configuration": one entry per recent configuration file, filled as the Tools menu opens.
  QMenu* miReLoadConfiguration;
  QAction* actSaveConfiguration;

  // The file dialogs, replaceable by tests (an empty name: cancelled): the configuration file to
  // open (must exist), the configuration file to save to and the file to save the log to (both ask
  // before overwriting).
  std::function<std::string()> OpenConfigurationFileName;
  std::function<std::string()> SaveConfigurationFileName;
  std::function<std::string()> SaveLogFileName;

  // --- State ---
  std::string CurrentDatabase;
  int WizardStep = 0;
  // Image 0 of the list images, drawn before each database name.
  QPixmap DatabaseGlyph;
  // Export folder of each database (name=folder).
  TStringList DatabaseDirs;
  bool ConfigurationLoaded = false;
  std::string SettingsFolder;
  bool UpdatingLists = false;
  int ItemRecordCount = 0;
  std::unique_ptr<TExportTable> CommonTable;
  TfmExportProgress* ExportProgress = nullptr;  // only while a run is in progress
  std::unique_ptr<TTbExportPreferences> Preferences;
  std::string Password;
  bool NewQueryCaret = false;
  std::string HelpKeyword;
  // The exporter components, one of each class, reused by every run (nullptr in a build without the
  // job library).
  std::unique_ptr<TExportComponents> Exporters;

  // The addresses behind the welcome page's links.
  static const char* const HomePageURL;
  static const char* const SupportPageURL;

  // --- Plugging in the other pages (the window owns them) ---
  void SetSourcePage(std::unique_ptr<TWizardSourcePage> Page);
  void SetOptionsPage(std::unique_ptr<TWizardOptionsPage> Page);
  TWizardSourcePage& SourcePage() { return *sourcePage_; }
  TWizardOptionsPage& OptionsPage() { return *optionsPage_; }

  // --- Operations ---
  void FormCreate();
  void FormShow();
  // Whether the window may close now (asks when the preferences say so).
  bool FormCloseQuery();
  void FormResize();
  // Shows the two status texts and lets them paint before a long operation.
  void ShowStatus(const std::string& Line1, const std::string& Line2);

  void GoToStep(int Step);
  void UpdateButtons();
  void UpdateHelpKeyword();
  void pgWizardChange();
  void btnNextClick();
  void btnBackClick();
  void btnCancelClick();
  void btnHelpClick();
  void rgConnectTypeClick();
  void edHostChange();
  void edPortChange();
  void edLoginChange();
  void edPasswordChange();
  void SetPassword(const std::string& Value);
  void laHomePageClick();
  void laSupportPageClick();

  // Adds a line of the export log; Kind 0 blank separator, 1 start and end of the run, 2 an item's
  // progress and result, 3 errors and notices, 4 warnings.
  void AddLogLine(const std::string& Text, int Kind);
  void actSaveLogExecute();
  // Writes the log's texts (without their kinds) to FileName, one line each.
  void SaveLog(const std::string& FileName) const;
  void actClearLogExecute();
  void ActionListUpdate();
  void bToolsClick();
  // Before the Tools menu opens: loading only on the first two steps, and the recent configurations.
  void pmToolsPopup();
  void RecentConfigurationClick(QAction* MenuItem);
  void actPreferencesExecute();
  void actLoadConfigurationExecute();
  void actSaveConfigurationExecute();
  // After a Tools-menu entry: the window is active again and the focus goes back to the control of
  // the page (or the button row) that had it before the Tools button, so that Return does what it
  // does there; to Next when that control is gone or cannot take the focus.
  void RestorePageFocus();

  // Writes the job (connection and the items of the export list with their option templates) to a
  // configuration file; the window's title then names that file.
  void SaveConfiguration(const std::string& FileName);
  // The window's title with the name of the job's configuration file (without its folder).
  void ShowConfigurationName(const std::string& FileName);
  // Reads a configuration file into the wizard: the connection page, the chosen tables, views and
  // queries and the export list; the file joins the recent configurations.
  void LoadConfiguration(const std::string& FileName);

  // Runs the export of every item of the options page (the last page's "Export").
  void RunExport();

protected:
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  // Return and Enter that no control took press the default button "Next >" (when it is enabled);
  // Escape asks to cancel as the Cancel button does.
  void keyPressEvent(QKeyEvent* Event) override;

private:
  void BuildWelcomePage();
  void BuildServerPage();
  void BuildSourcePage();
  void BuildOptionsPage();
  void BuildFinishPage();
  void BuildBottomRow();
  void Connect();
  void PlaceLogo(QWidget* Holder);
  // Sizes and places the window inside its screen's available area (see PlaceWindow).
  void FitToScreen();

  // The control that had the focus last, other than the Tools button, and the one that had it when
  // the Tools menu opened.
  QPointer<QWidget> pageFocus_;
  QPointer<QWidget> toolsFocus_;
  std::unique_ptr<TWizardSourcePage> sourcePage_;
  std::unique_ptr<TWizardOptionsPage> optionsPage_;
  bool shownOnce_ = false;
  // The window was fitted with the window manager's frame known (the frame comes after showing).
  bool frameFitted_ = false;
  void FitWithFrame();
  // Places the window again (see FitToScreen) when its frame does not lie inside the screen's
  // available area (the window manager put its title bar above the screen); done on every step.
  void KeepFrameOnScreen();
  // Makes the window as large as its pages now need (an item's long names on the options page),
  // as far as the screen's available area allows.
  void GrowToContent();
};

// The program: application, data module and main window, and the event loop until the window closes.
int WizardMain(int argc, char** argv);
