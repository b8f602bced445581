/*
 * The wizard's main window, which walks the user through five steps: a welcome page, the server
 * connection, the choice of source, the export options and a finish page with the export log. The
 * pages sit in a tab widget whose tab bar is hidden, so only GoToStep, driven by Next and Back,
 * changes the page, and UpdateButtons enables the bottom row for each step. Preferences are loaded
 * in the constructor, saved after the preferences dialog and saved again in the destructor. The
 * source and options pages are pluggable objects, replaced through SetSourcePage and
 * SetOptionsPage. The window is sized from its largest page and kept inside the screen together
 * with the window manager's frame. Every user action runs through HandleEvent.
 */
#include "fuWizard.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "SimpleHelpViewer.h"
#include "duWizard.h"
#include "format.h"
#include "fuExportProgress.h"
#include "fuPreferences.h"
#include "fuWizardOptions.h"
#include "fuWizardSource.h"
#include "kivControls.h"
#include "kivDialogs.h"
#include "kivHelp.h"
#include "streams.h"
#include "tbClasses.h"
#include "tbCommon.h"
#include "tbServers.h"
#include "text.h"

#include "ExportRun.h"

// Shown as the welcome page's link text and opened by laHomePageClick; the support address below
// works the same way through laSupportPageClick.
const char* const TfmWizard::HomePageURL = "http://www.norvale.example/vantory/";
const char* const TfmWizard::SupportPageURL = "http://www.norvale.example/vantory/support/";

namespace {

// Used in the window title, as the application name and in the welcome heading.
const char* const ProductName = "Norvale Vantory";

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The size is set in pixels, not points. WizardMain also sets this font for the whole application.
QFont WindowFont() {
  QFont f("lucida");
  f.setPixelSize(12);
  return f;
}

// A page's white header: a bold title and a line of text below it.
QWidget* PageHeader(QWidget* page, const QString& title, const QString& text, QLabel** textLabel = nullptr) {
  // The header has a fixed height of 52 pixels and gets its white background from
  // autoFillBackground and the palette. Through textLabel the caller gets the second line so it
  // can set its text later; the server page uses this for laConnectionTip, whose text is set in
  // FormCreate.
  auto* header = new QWidget(page);
  header->setAutoFillBackground(true);
  QPalette p = header->palette();
  p.setColor(QPalette::Window, Qt::white);
  header->setPalette(p);
  header->setFixedHeight(52);
  auto* l = new QVBoxLayout(header);
  l->setContentsMargins(14, 6, 14, 6);
  l->setSpacing(3);
  auto* t = new QLabel(title, header);
  QFont bold = t->font();
  bold.setBold(true);
  t->setFont(bold);
  auto* s = new QLabel(text, header);
  s->setIndent(16);
  l->addWidget(t);
  l->addWidget(s);
  if (textLabel) *textLabel = s;
  return header;
}

// A grey bar with a caption above a part of a page.
QLabel* GreyHeader(const QString& caption, QWidget* parent) {
  auto* l = new QLabel(caption, parent);
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, QColor(128, 128, 128));
  p.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(p);
  QFont bold = l->font();
  bold.setBold(true);
  l->setFont(bold);
  l->setContentsMargins(6, 2, 6, 2);
  return l;
}

// Replaces a combo box's drop-down list and text without reporting a change.
void SetCombo(QComboBox* box, const TTbLimitedStrings& items, const std::string& text) {
  // The blocker keeps editTextChanged from firing, so edHostChange and edPortChange do not write
  // half-filled values into Preferences. The edit text is set after the items because filling an
  // emptied editable box makes its first item the current text.
  QSignalBlocker block(box);
  box->clear();
  for (int i = 0; i < items.Count(); ++i) box->addItem(Q(items[i]));
  box->setEditText(Q(text));
}

void SetComboText(QComboBox* box, const std::string& text) {
  QSignalBlocker block(box);
  box->setEditText(Q(text));
}

// True only when the whole string parses as a 64-bit integer that is not zero: "0" and "abc" both
// give false.
bool IsNonZeroNumber(const std::string& s) {
  std::int64_t v = 0;
  return TryStrToInt64(s, v) && v != 0;
}

// The single filter object. InstallAppEventFilter creates it once, with qApp as its parent.
TAppEventCover* AppEventCover = nullptr;

}  // namespace

// --- The application event filter ---

bool TAppEventCover::AppEventFilter(QObject* Receiver, QEvent* Event) {
  // Returning true drops the event before the receiving widget sees it, because the filter is
  // installed on the application.
  if (Event->type() == QEvent::KeyPress) {
    // Alt with a letter is a mnemonic: when no control of the window takes it, it does nothing
    // rather than type the letter into the edit that has the focus.
    auto* key = static_cast<QKeyEvent*>(Event);
    // Shift and the keypad flag are masked out, so Alt+Shift+a still counts as Alt alone, while
    // Ctrl+Alt+a keeps Ctrl and passes through.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return mods == Qt::AltModifier && !key->text().isEmpty() && key->text()[0].isPrint() &&
           (qobject_cast<QLineEdit*>(Receiver) || qobject_cast<QPlainTextEdit*>(Receiver) ||
            qobject_cast<QTextEdit*>(Receiver) || qobject_cast<QComboBox*>(Receiver));
  }
  // Wheel events over a tab bar or tab widget are dropped, so scrolling cannot switch the wizard's
  // pages around the step logic in GoToStep.
  if (Event->type() != QEvent::Wheel) return false;
  return qobject_cast<QTabBar*>(Receiver) != nullptr || qobject_cast<QTabWidget*>(Receiver) != nullptr;
}

// Does nothing when the filter already exists or when no QApplication has been created yet, so it
// is safe to call more than once.
void InstallAppEventFilter() {
  if (AppEventCover || !qApp) return;
  AppEventCover = new TAppEventCover(qApp);
  qApp->installEventFilter(AppEventCover);
}

// --- Connection rule ---

TConnectTarget ConnectTarget(bool Remote, const std::string& Host, const std::string& Port) {
  // Both inputs are trimmed first. A target is remote only when Remote is set and the host is
  // neither empty nor "localhost" (compared without regard to case). Example: Remote, " db1 ",
  // "abc" gives remote db1 with port "5432".
  TConnectTarget t;
  std::string host = Trim(Host);
  std::string port = Trim(Port);
  if (!host.empty() && !SameText(host, "localhost") && Remote) {
    t.Remote = true;
    t.Host = host;
    // Any port that is not a non-zero number falls back to "5432" for a remote target.
    t.Port = IsNonZeroNumber(port) ? port : "5432";
    return t;
  }
  // Local case: the host is always "localhost". The port is kept when it is empty, starts with '/'
  // or is a non-zero number, and is cleared otherwise. Example: Remote, "LOCALHOST", "0" gives
  // local with port "", while a local "/tmp" port is kept as it is.
  t.Remote = false;
  t.Host = "localhost";
  if (!(port.empty() || port[0] == '/' || IsNonZeroNumber(port))) port.clear();
  t.Port = port;
  return t;
}

// --- Creation and destruction ---

TfmWizard::TfmWizard(QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      sourcePage_(std::make_unique<TWizardSourcePage>()),
      optionsPage_(std::make_unique<TWizardOptionsPage>()) {
  setObjectName("fmWizard");
  // The window can be made larger; it opens at StartSize (see showEvent).
  setMinimumSize(MinimumWindowSize);
  setFont(WindowFont());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The pages sit in a scroll area, so a window smaller than its largest page scrolls instead of
  // cutting the page off.
  sbPages = new QScrollArea(this);
  sbPages->setObjectName("sbPages");
  sbPages->setFrameShape(QFrame::NoFrame);
  sbPages->setWidgetResizable(true);
  pgWizard = new QTabWidget;
  pgWizard->setObjectName("pgWizard");
  pgWizard->setDocumentMode(true);
  sbPages->setWidget(pgWizard);
  layout->addWidget(sbPages, 1);

  imgLogo = new QLabel;
  imgLogo->setObjectName("imgLogo");
  imgLogo->setFixedSize(225, 425);
  imgLogo->setScaledContents(true);

  // dmWizard is set by WizardMain before the window is built. Without it the glyph stays empty,
  // and the icon code further down is skipped as well.
  if (dmWizard) DatabaseGlyph = TdmWizard::Image(dmWizard->ListImages, liDatabase).pixmap(16, 16);

  // The pages are added to pgWizard in step order, so tab index 0 to 4 match steps 0 to 4;
  // UpdateHelpKeyword depends on this.
  BuildWelcomePage();
  BuildServerPage();
  BuildSourcePage();
  BuildOptionsPage();
  BuildFinishPage();
  BuildBottomRow();
  layout->addWidget(Panel2);

  // Preferences, in the order: preferences, remembered databases, connections with the connection
  // section, recent files.
  Preferences = std::make_unique<TTbExportPreferences>();
  Preferences->LoadPreferences();
  Preferences->LoadDatabases();
  Preferences->LoadConnections(true);
  Preferences->LoadRecentFiles();

  // The nine display formats are copied from the preferences into CommonTable here, at
  // construction.
  CommonTable = std::make_unique<TExportTable>(true);
  CommonTable->SetIntegerFormat(Preferences->IntegerFormat);
  CommonTable->SetFloatFormat(Preferences->FloatFormat);
  CommonTable->SetDateFormat(Preferences->DateFormat);
  CommonTable->SetTimeFormat(Preferences->TimeFormat);
  CommonTable->SetDateTimeFormat(Preferences->DateTimeFormat);
  CommonTable->SetCurrencyFormat(Preferences->CurrencyFormat);
  CommonTable->SetBooleanTrue(Preferences->BooleanTrue);
  CommonTable->SetBooleanFalse(Preferences->BooleanFalse);
  CommonTable->SetNullString(Preferences->NullString);

  setWindowTitle(Q(Format("%s Wizard %s", {ProductName, GetVersion()})));
  QApplication::setApplicationName(ProductName);

  // Exporters is handed to each TExportRun in RunExport.
  Exporters = std::make_unique<TExportComponents>();

  // Paired with FreeServerObjects in the destructor.
  InitServerObjects();
  ConfigurationLoaded = false;
  NewQueryCaret = false;

  // FormCreate calls GoToStep(0), which calls UpdateButtons; Preferences are already loaded by
  // then. The real source page is installed last, built from the finished window.
  FormCreate();
  SetSourcePage(std::make_unique<TfmWizardSource>(*this));
}

TfmWizard::~TfmWizard() {
  // The controls go after this object: no signal of theirs (a list emptied, a page removed) may reach
  // the window's handlers any more.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
  FreeServerObjects();
  // The pages go before the state they use.
  optionsPage_.reset();
  sourcePage_.reset();
  // CommonTable goes before the preferences are saved; only Preferences is still needed at this
  // point.
  CommonTable.reset();
  DatabaseDirs.Clear();
  if (Preferences) {
    // A destructor must not let an exception escape, so a failed save is only logged.
    try {
      Preferences->SavePreferences();
    } catch (const std::exception& e) {
      // No window is left to show it in.
      qWarning("The preferences could not be saved: %s", e.what());
    }
  }
}

// paImage holds the shared logo on the welcome step; PlaceLogo moves the same label to the finish
// page and back.
void TfmWizard::BuildWelcomePage() {
  tsWelcome = new QWidget;
  tsWelcome->setObjectName("tsWelcome");
  auto* row = new QHBoxLayout(tsWelcome);
  row->setContentsMargins(8, 8, 8, 0);
  paImage = new QWidget(tsWelcome);
  paImage->setObjectName("paImage");
  paImage->setFixedWidth(225);
  auto* imageLayout = new QVBoxLayout(paImage);
  imageLayout->setContentsMargins(0, 0, 0, 0);
  row->addWidget(paImage);

  auto* text = new QVBoxLayout;
  text->setContentsMargins(16, 8, 8, 8);
  text->setSpacing(10);
  laWelcome = new QLabel(tsWelcome);
  laWelcome->setObjectName("laWelcome");
  QFont title = laWelcome->font();
  title.setBold(true);
  title.setPixelSize(18);
  laWelcome->setFont(title);
  laWelcome->setWordWrap(true);
  laDescription = new QLabel(tsWelcome);
  laDescription->setObjectName("laDescription");
  laDescription->setWordWrap(true);
  text->addWidget(laWelcome);
  text->addWidget(laDescription);
  text->addWidget(new QLabel("Click 'Next' to start working with the wizard.", tsWelcome));
  text->addStretch(1);
  auto* info = new QLabel("Product Information:", tsWelcome);
  QFont bold = info->font();
  bold.setBold(true);
  info->setFont(bold);
  text->addWidget(info);
  auto* links = new QGridLayout;
  links->addWidget(new QLabel("Homepage:", tsWelcome), 0, 0);
  // Both links are connected at the end of this method and open their addresses through ShowURL.
  laHomePage = new TLinkLabel(HomePageURL, tsWelcome);
  laHomePage->setObjectName("laHomePage");
  links->addWidget(laHomePage, 0, 1);
  links->addWidget(new QLabel("Support e-mail: ", tsWelcome), 1, 0);
  laSupportPage = new TLinkLabel(SupportPageURL, tsWelcome);
  laSupportPage->setObjectName("laSupportPage");
  links->addWidget(laSupportPage, 1, 1);
  links->setColumnStretch(1, 1);
  text->addLayout(links);
  text->addSpacing(16);
  row->addLayout(text, 1);
  connect(laHomePage, &TLinkLabel::Click, this, [this] { HandleEvent(this, [this] { laHomePageClick(); }); });
  connect(laSupportPage, &TLinkLabel::Click, this, [this] { HandleEvent(this, [this] { laSupportPageClick(); }); });
  pgWizard->addTab(tsWelcome, "Welcome");
}

void TfmWizard::BuildServerPage() {
  tsServer = new QWidget;
  tsServer->setObjectName("tsServer");
  auto* page = new QVBoxLayout(tsServer);
  page->setContentsMargins(0, 0, 0, 0);
  // laConnectionTip receives the header's second line; FormCreate sets its text.
  page->addWidget(PageHeader(tsServer, "Step 1 of 4", QString(), &laConnectionTip));
  laConnectionTip->setObjectName("laConnectionTip");

  auto* body = new QVBoxLayout;
  body->setContentsMargins(40, 16, 40, 16);
  body->setSpacing(8);
  body->addWidget(GreyHeader("Connection Info", tsServer));

  auto* top = new QHBoxLayout;
  rgConnectType = new TRadioGroup("Connection Type", {"Local", "Remote"}, tsServer);
  rgConnectType->setObjectName("rgConnectType");
  top->addWidget(rgConnectType);
  auto* hostPort = new QGridLayout;
  laHost = new QLabel("Connection Host", tsServer);
  laHost->setObjectName("laHost");
  edHost = new QComboBox(tsServer);
  edHost->setObjectName("edHost");
  // The host and port boxes are editable with NoInsert, so a typed value never joins the drop-down
  // list. The lists come only from the remembered values, through SetCombo.
  edHost->setEditable(true);
  edHost->setInsertPolicy(QComboBox::NoInsert);
  auto* laPort = new QLabel("Connection Port", tsServer);
  laPort->setObjectName("laPort");
  edPort = new QComboBox(tsServer);
  edPort->setObjectName("edPort");
  edPort->setEditable(true);
  edPort->setInsertPolicy(QComboBox::NoInsert);
  hostPort->addWidget(laHost, 0, 0);
  hostPort->addWidget(edHost, 1, 0);
  hostPort->addWidget(laPort, 2, 0);
  hostPort->addWidget(edPort, 3, 0);
  top->addLayout(hostPort, 1);
  body->addLayout(top);

  auto* auth = new QGroupBox("Authorization", tsServer);
  auth->setObjectName("gbAuthorization");
  auto* authLayout = new QGridLayout(auth);
  auto* laLogin = new QLabel("Login", auth);
  edLogin = new QLineEdit(auth);
  edLogin->setObjectName("edLogin");
  auto* laPassword = new QLabel("Password", auth);
  edPassword = new QLineEdit(auth);
  edPassword->setObjectName("edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  authLayout->addWidget(laLogin, 0, 0);
  authLayout->addWidget(edLogin, 0, 1);
  authLayout->addWidget(laPassword, 1, 0);
  authLayout->addWidget(edPassword, 1, 1);
  body->addWidget(auth);
  body->addStretch(1);
  page->addLayout(body, 1);

  // Each edit writes straight into Preferences: host, port and login are kept there, while the
  // password goes only to the window's Password.
  connect(rgConnectType, &TRadioGroup::Click, this, [this] { HandleEvent(this, [this] { rgConnectTypeClick(); }); });
  connect(edHost, &QComboBox::editTextChanged, this, [this] { HandleEvent(this, [this] { edHostChange(); }); });
  connect(edPort, &QComboBox::editTextChanged, this, [this] { HandleEvent(this, [this] { edPortChange(); }); });
  connect(edLogin, &QLineEdit::textChanged, this, [this] { HandleEvent(this, [this] { edLoginChange(); }); });
  connect(edPassword, &QLineEdit::textChanged, this, [this] { HandleEvent(this, [this] { edPasswordChange(); }); });
  pgWizard->addTab(tsServer, "Server");
}

// The holder paExportSource is left empty here.
void TfmWizard::BuildSourcePage() {
  tsExportSource = new QWidget;
  tsExportSource->setObjectName("tsExportSource");
  auto* page = new QVBoxLayout(tsExportSource);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(PageHeader(tsExportSource, "Step 2 of 4", "Select databases and select tables for export."));
  paExportSource = new QWidget(tsExportSource);
  paExportSource->setObjectName("paExportSource");
  page->addWidget(paExportSource, 1);
  pgWizard->addTab(tsExportSource, "Source");
}

void TfmWizard::BuildOptionsPage() {
  tsOptions = new QWidget;
  tsOptions->setObjectName("tsOptions");
  auto* page = new QVBoxLayout(tsOptions);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(PageHeader(tsOptions, "Step 3 of 4", "Set export options for the selected tables."));
  paOptions = new QWidget(tsOptions);
  paOptions->setObjectName("paOptions");
  page->addWidget(paOptions, 1);
  pgWizard->addTab(tsOptions, "Options");
}

void TfmWizard::BuildFinishPage() {
  tsFinish = new QWidget;
  tsFinish->setObjectName("tsFinish");
  auto* row = new QHBoxLayout(tsFinish);
  row->setContentsMargins(8, 8, 8, 0);
  paFinImg = new QWidget(tsFinish);
  paFinImg->setObjectName("paFinImg");
  paFinImg->setFixedWidth(225);
  auto* imageLayout = new QVBoxLayout(paFinImg);
  imageLayout->setContentsMargins(0, 0, 0, 0);
  row->addWidget(paFinImg);

  auto* right = new QVBoxLayout;
  right->setContentsMargins(8, 0, 0, 8);
  right->setSpacing(4);
  right->addWidget(PageHeader(tsFinish, "Step 4 of 4", "Ready to start. Click 'Export' to begin export."));
  right->addWidget(GreyHeader("Export Log", tsFinish));
  tbLog = new QToolBar(tsFinish);
  tbLog->setObjectName("tbLog");
  tbLog->setIconSize(QSize(16, 16));
  tbLog->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  actSaveLog = new QAction("Save Log", this);
  actSaveLog->setObjectName("actSaveLog");
  actSaveLog->setToolTip("Save to file");
  actClearLog = new QAction("Clear Log", this);
  actClearLog->setObjectName("actClearLog");
  actClearLog->setToolTip("Clear log");
  if (dmWizard) {
    actSaveLog->setIcon(TdmWizard::Image(dmWizard->MenuImages, miiSave));
    actClearLog->setIcon(TdmWizard::Image(dmWizard->MenuImages, miiClear));
  }
  tbLog->addAction(actSaveLog);
  tbLog->addAction(actClearLog);
  right->addWidget(tbLog);
  lbExportLog = new TLogListBox(tsFinish);
  lbExportLog->setObjectName("lbExportLog");
  right->addWidget(lbExportLog, 1);
  row->addLayout(right, 1);

  // Both log actions are enabled only while the log has lines. The model's insert, remove and
  // reset signals keep this up to date, and the call below disables both for the empty log at the
  // start.
  connect(actSaveLog, &QAction::triggered, this, [this] { HandleEvent(this, [this] { actSaveLogExecute(); }); });
  connect(actClearLog, &QAction::triggered, this, [this] { HandleEvent(this, [this] { actClearLogExecute(); }); });
  QAbstractItemModel* model = lbExportLog->model();
  connect(model, &QAbstractItemModel::rowsInserted, this, [this] { ActionListUpdate(); });
  connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { ActionListUpdate(); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { ActionListUpdate(); });
  ActionListUpdate();
  pgWizard->addTab(tsFinish, "Finish");
}

void TfmWizard::BuildBottomRow() {
  // The panel has a fixed height of 41 pixels. Its buttons are placed by hand at y=8 with size
  // 75x25, and FormResize lines them up along the right edge.
  Panel2 = new QWidget(this);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedHeight(41);
  auto button = [this](const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, Panel2);
    b->setObjectName(name);
    // autoDefault is off so that a focused button does not become the default; UpdateButtons makes
    // Next the default instead.
    b->setAutoDefault(false);
    b->setGeometry(0, 8, 75, 25);
    return b;
  };
  bTools = button("&Tools", "bTools");
  bTools->move(8, 8);
  laStatus_01 = new TElidedLabel(Panel2);
  laStatus_01->setObjectName("laStatus_01");
  QFont bold = laStatus_01->font();
  bold.setBold(true);
  laStatus_01->setFont(bold);
  laStatus_02 = new TElidedLabel(Panel2);
  laStatus_02->setObjectName("laStatus_02");
  btnBack = button("< Back", "btnBack");
  btnNext = button("Next >", "btnNext");
  btnCancel = button("Cancel", "btnCancel");
  btnHelp = button("Help", "btnHelp");

  pmTools = new QMenu(this);
  pmTools->setObjectName("pmTools");
  actPreferences = new QAction("Preferences...", this);
  actPreferences->setObjectName("actPreferences");
  actPreferences->setToolTip("Preferences");
  if (dmWizard) actPreferences->setIcon(TdmWizard::Image(dmWizard->MenuImages, miiPreferences));
  pmTools->addAction(actPreferences);
  actLoadConfiguration = new QAction("Load Configuration...", this);
  actLoadConfiguration->setObjectName("actLoadConfiguration");
  actLoadConfiguration->setToolTip("Load Configuration");
  if (dmWizard) actLoadConfiguration->setIcon(TdmWizard::Image(dmWizard->MenuImages, miiLoad));
  pmTools->addAction(actLoadConfiguration);
  miReLoadConfiguration = new QMenu("Reopen configuration", pmTools);
  miReLoadConfiguration->setObjectName("miReLoadConfiguration");
  pmTools->addMenu(miReLoadConfiguration);
  actSaveConfiguration = new QAction("Save Configuration...", this);
  actSaveConfiguration->setObjectName("actSaveConfiguration");
  actSaveConfiguration->setToolTip("Save Configuration");
  if (dmWizard) actSaveConfiguration->setIcon(TdmWizard::Image(dmWizard->MenuImages, miiSave));
  pmTools->addAction(actSaveConfiguration);

  // The three file choosers are stored as callbacks. Each returns an empty string on Cancel, and
  // callers such as actSaveLogExecute test for that.
  OpenConfigurationFileName = [this] {
    QFileDialog dialog(this, "Open", QString(), "Export configuration files (*.cfg);;All files (*)");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("cfg");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    return dialog.selectedFiles().first().toStdString();
  };
  SaveConfigurationFileName = [this] {
    QFileDialog dialog(this, "Save As", QString(), "Export configuration files (*.cfg);;All files (*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("cfg");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    return dialog.selectedFiles().first().toStdString();
  };
  SaveLogFileName = [this] {
    QFileDialog dialog(this, "Save As", QString(), "Log files (*.log);;All files (*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    return dialog.selectedFiles().first().toStdString();
  };

  connect(bTools, &QPushButton::clicked, this, [this] { HandleEvent(this, [this] { bToolsClick(); }); });
  connect(btnBack, &QPushButton::clicked, this, [this] { HandleEvent(this, [this] { btnBackClick(); }); });
  connect(btnNext, &QPushButton::clicked, this, [this] { HandleEvent(this, [this] { btnNextClick(); }); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { HandleEvent(this, [this] { btnCancelClick(); }); });
  connect(btnHelp, &QPushButton::clicked, this, [this] { HandleEvent(this, [this] { btnHelpClick(); }); });
  // A Tools-menu entry, then the focus back on the page (also after an error box).
  auto tool = [this](const std::function<void()>& entry) {
    HandleEvent(this, entry);
    RestorePageFocus();
  };
  connect(actPreferences, &QAction::triggered, this, [this, tool] { tool([this] { actPreferencesExecute(); }); });
  connect(actLoadConfiguration, &QAction::triggered, this,
          [this, tool] { tool([this] { actLoadConfigurationExecute(); }); });
  connect(actSaveConfiguration, &QAction::triggered, this,
          [this, tool] { tool([this] { actSaveConfigurationExecute(); }); });
  connect(pmTools, &QMenu::aboutToShow, this, [this] {
    // Opening the menu takes the focus. toolsFocus_ keeps the widget that had it before, so
    // RestorePageFocus can return the focus there once the menu closes or its entry has run.
    toolsFocus_ = pageFocus_;
    HandleEvent(this, [this] { pmToolsPopup(); });
  });
  connect(pmTools, &QMenu::aboutToHide, this, [this] { RestorePageFocus(); });
  connect(miReLoadConfiguration, &QMenu::triggered, this,
          [this, tool](QAction* item) { tool([this, item] { RecentConfigurationClick(item); }); });
  // pageFocus_ follows the last focused widget in this window. bTools is left out, so clicking
  // Tools does not overwrite the page's focus.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && now != bTools && now->window() == this) pageFocus_ = now;
  });
  // The platform's standard help key runs the same handler as the Help button.
  auto* help = new QShortcut(QKeySequence::HelpContents, this);
  connect(help, &QShortcut::activated, this, [this] { HandleEvent(this, [this] { btnHelpClick(); }); });
  FormResize();
}

void TfmWizard::SetSourcePage(std::unique_ptr<TWizardSourcePage> Page) {
  // A null page is replaced by an empty default page, so sourcePage_ (and optionsPage_, below) is
  // never null when UpdateButtons or Connect calls it.
  sourcePage_ = Page ? std::move(Page) : std::make_unique<TWizardSourcePage>();
}

void TfmWizard::SetOptionsPage(std::unique_ptr<TWizardOptionsPage> Page) {
  optionsPage_ = Page ? std::move(Page) : std::make_unique<TWizardOptionsPage>();
}

void TfmWizard::FormCreate() {
  // With the tab bar hidden, the user can change pages only through GoToStep.
  pgWizard->tabBar()->hide();
  GoToStep(0);
  // A trailing slash is added when missing: HOME "/home/u" becomes "/home/u/". An unset or empty
  // HOME puts the settings folder directly under the root.
  const char* home = std::getenv("HOME");
  std::string folder = home ? home : "";
  if (folder.empty() || folder.back() != '/') folder += '/';
  SettingsFolder = folder + ".norvale/.vantory/";
  UpdatingLists = false;

  Password.clear();
  imgLogo->setPixmap(TdmWizard::Logo());
  laDescription->setText(
      "This Wizard helps you to export data from PostgreSQL databases to any of 14 available formats: MS Excel, "
      "MS Word, RTF, HTML, DBF, PDF, TXT, CSV, DIF, SYLK, LaTeX, XML, SQL or Clipboard.");
  laWelcome->setText(Q(Format("Welcome to %s Wizard", {ProductName})));
  laConnectionTip->setText("Set PostgreSQL server connection options");

  setWindowIconText(windowTitle());
  // The icon is optional: it is set only when the file exists next to the executable.
  const QString icon = QCoreApplication::applicationDirPath() + "/Vantory.png";
  if (QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));
  UpdateHelpKeyword();
  // Connected after GoToStep(0), so selecting the first page during construction does not run
  // pgWizardChange.
  connect(pgWizard, &QTabWidget::currentChanged, this, [this] { HandleEvent(this, [this] { pgWizardChange(); }); });
}

void TfmWizard::FormShow() {
  // Next gets the focus first. rgConnectTypeClick moves the focus to edHost only when edHost is
  // visible, which it is not on the welcome step.
  btnNext->setFocus();
  rgConnectType->SetItemIndex(Preferences->Remote ? 1 : 0);
  rgConnectTypeClick();
  {
    // The blocker keeps edLoginChange from firing. UpdateButtons at the end of this method still
    // accounts for the login, which decides whether Next is enabled on step 1.
    QSignalBlocker block(edLogin);
    edLogin->setText(Q(Preferences->Login));
  }
  sourcePage_->FormShow();
  UpdateButtons();
}

// The returned rectangle is the client area, centred inside the room that is left after the frame,
// and it is never larger than that room. Example: Wanted 900x700, Available 1366x728 at (0,0),
// frame 4,30,4,4: room 1358x694, size 900x694, x = 4 + (1358 - 900) / 2 = 233, y = 30.
QRect PlaceWindow(QSize Wanted, const QRect& Available, const QMargins& Frame) {
  const QSize room(std::max(1, Available.width() - Frame.left() - Frame.right()),
                   std::max(1, Available.height() - Frame.top() - Frame.bottom()));
  const QSize size = Wanted.boundedTo(room);
  const int x = Available.x() + Frame.left() + (room.width() - size.width()) / 2;
  const int y = Available.y() + Frame.top() + (room.height() - size.height()) / 2;
  return QRect(QPoint(x, y), size);
}

QSize TfmWizard::MeasuredSize() const {
  // The window is made for the largest of the pages (the page control itself asks only for the page
  // shown, see SizePagesByCurrent); the options frame answers for its largest page of any export
  // type. The button row lies below.
  QSize pages = pgWizard->minimumSizeHint();
  const QWidget* shown = pgWizard->currentWidget();
  // chrome is what the tab widget adds around a page. It is taken from the shown page's hint and
  // clamped at zero, then added to every page's own hint.
  const QSize chrome = (pages - (shown ? shown->minimumSizeHint() : QSize(0, 0))).expandedTo(QSize(0, 0));
  for (int i = 0; i < pgWizard->count(); ++i) pages = pages.expandedTo(pgWizard->widget(i)->minimumSizeHint() + chrome);
  // The bottom row's height is added, and the result is never below MinimumWindowSize.
  return QSize(pages.width(), pages.height() + Panel2->height()).expandedTo(MinimumWindowSize);
}

void TfmWizard::SizePagesByCurrent() {
  // A page hidden behind the shown one does not widen it: where the window is smaller than the
  // largest page (a small screen, a large scale), the shown page's texts wrap at the window's
  // width instead of running past its right edge.
  const QWidget* shown = pgWizard->currentWidget();
  for (int i = 0; i < pgWizard->count(); ++i) {
    QWidget* page = pgWizard->widget(i);
    const QSizePolicy::Policy policy = page == shown ? QSizePolicy::Preferred : QSizePolicy::Ignored;
    // The policy is set only when it differs, which avoids an extra layout pass for pages that are
    // already right.
    if (page->sizePolicy().horizontalPolicy() != policy) page->setSizePolicy(policy, policy);
  }
  // The tab widget's size hint changes with the policies, so the scroll area must lay it out
  // again.
  pgWizard->updateGeometry();
}

namespace {

// The frame the window manager puts around the window (none known before it is shown).
QMargins FrameOf(const QWidget* Window) {
  // Before the native window exists, or before the window manager has framed it, the margins are
  // zero.
  if (const QWindow* handle = Window->windowHandle()) return handle->frameMargins();
  return {};
}

}  // namespace

QSize TfmWizard::StartSize() const {
  const QScreen* screen = this->screen();
  // Without a screen there is nothing to bound by, so the full measured size is used.
  if (!screen) return MeasuredSize();
  return PlaceWindow(MeasuredSize(), screen->availableGeometry(), FrameOf(this)).size();
}

void TfmWizard::FitToScreen() {
  const QScreen* screen = this->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QMargins frame = FrameOf(this);
  const QRect place = PlaceWindow(MeasuredSize(), area, frame);
  // The minimum is lowered before setGeometry, because a minimum larger than the placement would
  // otherwise keep the window above its room.
  setMinimumSize(MinimumWindowSize.boundedTo(place.size()));
  setGeometry(place);
}

void TfmWizard::showEvent(QShowEvent* Event) {
  if (!shownOnce_) {
    // A window manager keeps a window at least as large as its minimum: on a small screen (1366x768
    // at scale 2) that minimum must not be above the screen's room, or the title bar ends up above it.
    const QSize start = StartSize();
    // On the first show the size is set before the base class shows the window, so the window
    // appears at its start size.
    setMinimumSize(MinimumWindowSize.boundedTo(start));
    resize(start);
  }
  QWidget::showEvent(Event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the base show the frame may be known: the window is placed again, FitWithFrame gets its
  // chance, and FormShow runs exactly once, through HandleEvent.
  FitToScreen();
  FitWithFrame();
  HandleEvent(this, [this] { FormShow(); });
}

void TfmWizard::FitWithFrame() {
  // The window manager's frame is known once it has framed the window: the window is placed again,
  // once, so that the frame, title bar and all, lies inside the available area too.
  if (!shownOnce_ || frameFitted_ || FrameOf(this).isNull()) return;
  frameFitted_ = true;
  const QScreen* screen = this->screen();
  if (screen && !isMaximized() && !isFullScreen() && !screen->availableGeometry().contains(frameGeometry()))
    FitToScreen();
}

void TfmWizard::KeepFrameOnScreen() {
  const QScreen* screen = this->screen();
  if (!shownOnce_ || !screen || isMaximized() || isFullScreen()) return;
  // Called after every step change; a maximized or full-screen window is left alone.
  if (!screen->availableGeometry().contains(frameGeometry())) FitToScreen();
}

void TfmWizard::GrowToContent() {
  const QScreen* screen = this->screen();
  if (!shownOnce_ || !screen || isMaximized() || isFullScreen()) return;
  // The window only grows to fit the content, never shrinks. Its top-left corner is kept unless
  // the grown window would pass the area's right or bottom edge.
  const QSize wanted = MeasuredSize().expandedTo(size());
  if (wanted == size()) return;
  const QRect area = screen->availableGeometry();
  const QSize room = PlaceWindow(wanted, area, FrameOf(this)).size();
  QRect place(geometry().topLeft(), room);
  // Kept inside the area: moved back from its right and bottom edges where it grew past them.
  const QMargins frame = FrameOf(this);
  // Example: x = 600, grown to width 900, area right edge 1365, right frame 4: the right edge
  // would be 1499, so it moves to 1361 and the left edge becomes 462.
  place.moveRight(std::min(place.right(), area.right() - frame.right()));
  place.moveBottom(std::min(place.bottom(), area.bottom() - frame.bottom()));
  setGeometry(place);
}

void TfmWizard::moveEvent(QMoveEvent* Event) {
  QWidget::moveEvent(Event);
  FitWithFrame();
}

void TfmWizard::keyPressEvent(QKeyEvent* Event) {
  const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
  // Return and Enter reach this handler only when the focused child left them unhandled. Keypad
  // keys count the same as the main keys.
  if (mods == Qt::NoModifier && (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)) {
    // A push button that left the key alone (the bottom row's others) does not pass it on to Next.
    if (!qobject_cast<QPushButton*>(QApplication::focusWidget()) && btnNext->isVisible() && btnNext->isEnabled()) {
      btnNext->click();
      return;
    }
  }
  // Escape presses Cancel, which closes the window through closeEvent and so asks the quit
  // question.
  if (mods == Qt::NoModifier && Event->key() == Qt::Key_Escape && btnCancel->isVisible() && btnCancel->isEnabled()) {
    btnCancel->click();
    return;
  }
  QWidget::keyPressEvent(Event);
}

bool TfmWizard::FormCloseQuery() {
  // RunExport disables the window while an export runs, so closing is refused then.
  if (!isEnabled()) return false;  // an export is running
  // The quit question is asked only when the ConfirmQuit preference is set.
  if (!Preferences->ConfirmQuit) return true;
  return MessageDlg("Are you sure you wish to quit Norvale Vantory Wizard?", mtConfirmation, mbOK | mbCancel, this) ==
         mrOk;
}

void TfmWizard::closeEvent(QCloseEvent* Event) {
  // canClose starts false, so the window stays open unless the query ran and returned true.
  bool canClose = false;
  HandleEvent(this, [&] { canClose = FormCloseQuery(); });
  if (canClose) Event->accept();
  else Event->ignore();
}

void TfmWizard::FormResize() {
  // The buttons are placed right to left, 13 pixels apart, and the two status lines fill the gap
  // between Tools and Back. Example, width 700: Help at 612, Cancel at 524, Next at 436, Back at
  // 348; the labels start at 91 and are 249 wide.
  const int gap = 13;
  btnHelp->move(width() - btnHelp->width() - gap, btnHelp->y());
  btnCancel->move(btnHelp->x() - gap - btnCancel->width(), btnCancel->y());
  btnNext->move(btnCancel->x() - gap - btnNext->width(), btnNext->y());
  btnBack->move(btnNext->x() - gap - btnBack->width(), btnBack->y());
  const int left = bTools->x() + bTools->width() + 8;
  const int w = std::max(0, btnBack->x() - 8 - left);
  laStatus_01->setGeometry(left, 5, w, 15);
  laStatus_02->setGeometry(left, 21, w, 15);
}

void TfmWizard::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FormResize();
  FitWithFrame();
}

void TfmWizard::ShowStatus(const std::string& Line1, const std::string& Line2) {
  laStatus_01->setText(Q(Line1));
  laStatus_02->setText(Q(Line2));
  // Events are processed so that the labels repaint before a long blocking call such as
  // ConnectServer.
  QCoreApplication::processEvents();
}

// --- Steps ---

void TfmWizard::PlaceLogo(QWidget* Holder) {
  // There is a single logo label, moved between the welcome and finish holders. The check stops it
  // being added twice to the same layout.
  if (imgLogo->parentWidget() == Holder) return;
  imgLogo->setParent(Holder);
  Holder->layout()->addWidget(imgLogo);
  imgLogo->show();
}

void TfmWizard::GoToStep(int Step) {
  // WizardStep is set before any page changes. Step 5 has no page of its own: the finish page
  // stays on screen while Next runs the export again.
  WizardStep = Step;
  UpdateButtons();
  switch (Step) {
    case 0:
      pgWizard->setCurrentWidget(tsWelcome);
      PlaceLogo(paImage);
      break;
    case 1: pgWizard->setCurrentWidget(tsServer); break;
    case 2: pgWizard->setCurrentWidget(tsExportSource); break;
    case 3:
      try {
        // The export items are prepared before the page is shown. On failure the step goes back to
        // 2 and the source page stays current, because the exception leaves before
        // setCurrentWidget.
        optionsPage_->PrepareExportItems();
      } catch (...) {
        WizardStep = 2;
        throw;
      }
      pgWizard->setCurrentWidget(tsOptions);
      optionsPage_->Activate();
      GrowToContent();
      break;
    case 4:
      pgWizard->setCurrentWidget(tsFinish);
      PlaceLogo(paFinImg);
      break;
    default: break;
  }
  SizePagesByCurrent();
  KeepFrameOnScreen();
}

void TfmWizard::UpdateButtons() {
  // Back is enabled on steps 1 to 5. Next is enabled on step 0, on steps 3 to 5, on step 1 once a
  // login is entered, and on step 2 once at least one source is chosen. On steps 4 and 5 Next
  // reads "Export", and on step 5 Cancel reads "Close".
  const int s = WizardStep;
  btnBack->setEnabled(s >= 1 && s <= 5);
  bool next = s == 0 || (s >= 3 && s <= 5) || (s == 1 && Preferences && !Preferences->Login.empty()) ||
              (s == 2 && sourcePage_->SourceCount() > 0);
  btnNext->setEnabled(next);
  btnNext->setText(s >= 4 ? "Export" : "Next >");
  // Next is the default button on every step: Return in a line edit or a list presses it (see
  // keyPressEvent), and on the last pages it exports.
  btnNext->setDefault(true);
  btnCancel->setText(s == 5 ? "Close" : "Cancel");
}

void TfmWizard::UpdateHelpKeyword() {
  // The keyword is chosen by the index of the current page. An index outside 0 to 4, such as -1
  // with no page, leaves the keyword unchanged.
  static const char* const keywords[] = {"10", "20", "30", "40", "50"};
  int index = pgWizard->currentIndex();
  if (index >= 0 && index < 5) HelpKeyword = keywords[index];
}

void TfmWizard::pgWizardChange() {
  SizePagesByCurrent();
  // On the server page the focus moves to the host box, or to the port box when host is disabled
  // (the local type), unless it is already in one of the page's four fields.
  if (pgWizard->currentWidget() == tsServer) {
    QWidget* active = QApplication::focusWidget();
    bool onPage = false;
    for (QWidget* w : {static_cast<QWidget*>(edHost), static_cast<QWidget*>(edPort), static_cast<QWidget*>(edLogin),
                       static_cast<QWidget*>(edPassword)})
      if (active && (active == w || w->isAncestorOf(active))) onPage = true;
    if (!onPage) {
      if (edHost->isEnabled() && edHost->isVisible()) edHost->setFocus();
      else if (edPort->isEnabled() && edPort->isVisible()) edPort->setFocus();
    }
  }
  UpdateHelpKeyword();
}

void TfmWizard::Connect() {
  // Without a loaded configuration, the current database and both pages' choices are cleared
  // before connecting; a loaded configuration keeps them.
  if (!ConfigurationLoaded) {
    CurrentDatabase.clear();
    sourcePage_->ClearSources();
    optionsPage_->ClearItems();
  }
  const TConnectTarget target = ConnectTarget(Preferences->Remote, Preferences->Host, Preferences->Port);
  // A target that turns out local, such as a remote type with host "localhost", also switches the
  // preference and the radio group to local.
  if (!target.Remote) {
    Preferences->Remote = false;
    rgConnectType->SetItemIndex(0);
  }
  try {
    ShowStatus(Format("Connecting to %s...", {target.Host}), "");
    QCoreApplication::processEvents();
    ConnectServer(CurrentDatabase, target.Host, target.Port, Preferences->Login, Password);
    // Only after a successful connection are the values stored: the port always, and the host with
    // the host and port lists for a remote target or the local port list otherwise.
    // rgConnectTypeClick then refills the boxes from the updated lists before the connections are
    // saved and read back.
    Preferences->Port = target.Port;
    rgConnectType->SetItemIndex(Preferences->Remote ? 1 : 0);
    if (Preferences->Remote) {
      Preferences->Host = target.Host;
      Preferences->Hosts.Add(target.Host);
      Preferences->Ports.Add(target.Port);
    } else {
      Preferences->LocalPorts.Add(target.Port);
    }
    rgConnectTypeClick();
    Preferences->SaveConnections();
    Preferences->LoadConnections(false);
  } catch (...) {
    // On failure the status is cleared and the buttons are reset before the exception goes on to
    // btnNextClick.
    ShowStatus("", "");
    UpdateButtons();
    throw;
  }
  ShowStatus("", "");
  UpdateButtons();
}

void TfmWizard::btnNextClick() {
  // Next is disabled while it works, because ShowStatus and the export process events and a second
  // click could otherwise start the same work again.
  btnNext->setEnabled(false);
  try {
    // Step 1 connects before it advances. When Connect throws, the step stays 1.
    if (WizardStep == 1) Connect();
    // At step 5 the step no longer changes: another press runs the export again. Example: step 4
    // goes to 5, then RunExport runs.
    if (WizardStep < 5) GoToStep(WizardStep + 1);
    if (WizardStep == 2) sourcePage_->FillDatabases();
    else if (WizardStep == 5) RunExport();
  } catch (...) {
    UpdateButtons();
    // The button lost the focus while it was disabled: after the error box it has it back (never
    // Cancel, where a Space would ask to quit).
    if (isVisible() && btnNext->isEnabled()) btnNext->setFocus();
    throw;
  }
  UpdateButtons();
  // The button was disabled while it worked, which moved the focus on: on the last page it takes the
  // focus back, so that Return exports.
  if (WizardStep == 4 && isVisible()) btnNext->setFocus();
}

// From step 5, Back skips the finish page and returns to the options at step 3.
void TfmWizard::btnBackClick() { GoToStep(WizardStep == 5 ? 3 : WizardStep - 1); }

void TfmWizard::btnCancelClick() { close(); }

void TfmWizard::btnHelpClick() { HelpManager().KeywordHelp(HelpKeyword); }

// --- Connection page ---

void TfmWizard::rgConnectTypeClick() {
  // Remote follows the radio index, 1 meaning remote, and the host box is enabled only for a
  // remote connection.
  Preferences->Remote = rgConnectType->ItemIndex() == 1;
  laHost->setEnabled(Preferences->Remote);
  edHost->setEnabled(Preferences->Remote);
  if (Preferences->Remote) {
    if (edHost->isVisible()) edHost->setFocus();
    SetCombo(edHost, Preferences->Hosts, Preferences->Host);
    SetCombo(edPort, Preferences->Ports, Preferences->Port);
  } else {
    // In local mode the host box only shows "localhost"; edHostChange ignores it, so the
    // remembered remote host is kept.
    SetComboText(edHost, "localhost");
    SetCombo(edPort, Preferences->LocalPorts, Preferences->Port);
  }
}

void TfmWizard::edHostChange() {
  if (Preferences->Remote) Preferences->Host = edHost->currentText().toStdString();
}

// The port is stored as typed in both modes; ConnectTarget checks it only at connect time.
void TfmWizard::edPortChange() { Preferences->Port = edPort->currentText().toStdString(); }

void TfmWizard::edLoginChange() {
  Preferences->Login = edLogin->text().toStdString();
  UpdateButtons();
}

void TfmWizard::edPasswordChange() { SetPassword(edPassword->text().toStdString()); }

void TfmWizard::SetPassword(const std::string& Value) {
  // The comparison stops the loop between the edit's signal and this setter. The edit is updated
  // with its signals blocked only when the value came from elsewhere.
  if (Value == Password) return;
  Password = Value;
  if (edPassword->text().toStdString() != Value) {
    QSignalBlocker block(edPassword);
    edPassword->setText(Q(Value));
  }
}

void TfmWizard::laHomePageClick() { ShowURL(HomePageURL); }

void TfmWizard::laSupportPageClick() { ShowURL(SupportPageURL); }

// --- Export log and Tools menu ---

void TfmWizard::AddLogLine(const std::string& Text, int Kind) { lbExportLog->AddLine(Text, Kind); }

void TfmWizard::ActionListUpdate() {
  const bool any = lbExportLog->LineCount() > 0;
  actSaveLog->setEnabled(any);
  actClearLog->setEnabled(any);
}

void TfmWizard::actClearLogExecute() { lbExportLog->ClearLines(); }

void TfmWizard::SaveLog(const std::string& FileName) const {
  // Every line ends with a newline, the last one too, and the whole text is written with one
  // WriteFileAtomic call.
  std::string text;
  for (const std::string& line : lbExportLog->Texts()) {
    text += line;
    text += '\n';
  }
  WriteFileAtomic(FileName, text);
}

void TfmWizard::actSaveLogExecute() {
  // An unset chooser or a cancelled dialog gives an empty path, and nothing is written.
  const std::string path = SaveLogFileName ? SaveLogFileName() : std::string();
  if (!path.empty()) SaveLog(path);
}

void TfmWizard::bToolsClick() {
  // The menu opens 5 pixels left of Tools and is moved up by its own height, so its bottom edge
  // meets the button's top edge.
  QPoint at = Panel2->mapToGlobal(QPoint(bTools->x() - 5, bTools->y()));
  at.ry() -= pmTools->sizeHint().height();
  pmTools->popup(at);
}

void TfmWizard::RestorePageFocus() {
  if (!isVisible()) return;
  if (!isActiveWindow()) activateWindow();
  QWidget* target = toolsFocus_;
  // When the saved widget is gone, hidden or disabled, the focus goes to Next if it is enabled,
  // otherwise to the current page.
  if (!target || !target->isVisible() || !target->isEnabled())
    target = btnNext->isEnabled() ? static_cast<QWidget*>(btnNext) : pgWizard->currentWidget();
  target->setFocus(Qt::OtherFocusReason);
}

void TfmWizard::actPreferencesExecute() {
  // The old export source and views flag are kept before the dialog writes into Preferences, so
  // PreferencesChanged can compare the old values with the new ones. Cancel returns with nothing
  // changed.
  const std::uint8_t oldSource = Preferences->ExportSource;
  const bool oldViews = Preferences->ExportViews;
  if (!EditPreferences(*Preferences, this)) return;
  // The database box or the typed database name, as the preferences now say.
  sourcePage_->FormShow();
  // EditPreferences does not write the settings file, so the file is saved here.
  Preferences->SavePreferences();
  sourcePage_->PreferencesChanged(oldSource, oldViews);
}

// --- The export run ---

namespace {

// While an export runs, Escape pressed in any window of the program but a dialog (the stop question,
// which takes its own keys) acts as the progress window's button: the keyboard reaches the stop
// even where the window manager left the focus in the disabled main window.
class TRunEscapeFilter : public QObject {
public:
  explicit TRunEscapeFilter(TfmWizard& Wizard) : wizard_(Wizard) {}

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(Event);
    if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* widget = qobject_cast<QWidget*>(Watched);
    TfmExportProgress* progress = wizard_.ExportProgress;
    // The filter stands aside when there is no progress window, when the key is already in the
    // progress window (its own button handles it), or while a modal dialog is open. Otherwise the
    // key is swallowed and acts as the progress button.
    if (!widget || !progress || widget->window() == progress || QApplication::activeModalWidget()) return false;
    HandleEvent(progress, [progress] { progress->bButtonClick(); });
    return true;
  }

private:
  TfmWizard& wizard_;
};

}  // namespace

void TfmWizard::RunExport() {
  std::vector<TExportRunItem> items;
  // Every item gets its caption and table; the field order and template notes are copied only from
  // items that have a State.
  for (const TWizardExportItem& item : optionsPage_->ExportItems()) {
    TExportRunItem& runItem = items.emplace_back(TExportRunItem{item.Caption, item.Table});
    if (!item.State) continue;
    runItem.FieldOrder = item.State->ExportOrder;
    runItem.TemplateNotes = item.State->TemplateNotes;
  }

  // run, pump and escape are locals captured by reference in the callbacks. They outlive every
  // call, since all the callbacks are stored in run and called from run.RunExport below.
  TExportRun run(*Exporters);
  // The rows reach the progress window, and the window's events are processed, a few times a second
  // rather than once a row.
  TProgressPump pump;
  run.OnLog = [this](const std::string& text, int kind) { AddLogLine(text, kind); };
  run.OnProgress = [this, &pump](unsigned code, const TExportProgressValue& value) {
    // ExportProgress exists only between OnRunBegin and OnRunEnd, so the pump is pointed at the
    // current value on every call.
    pump.Window = ExportProgress;
    pump.Progress(code, value);
  };
  run.OnPump = [&pump] { pump.Pump(); };
  run.OnConfirmStop = [this] {
    return MessageDlg(TExportRun::AbortQuestion, mtConfirmation, mbYes | mbNo,
                      ExportProgress ? static_cast<QWidget*>(ExportProgress) : this) == mrYes;
  };
  TRunEscapeFilter escape(*this);
  run.OnRunBegin = [this, &run, &escape] {
    // The progress window has no parent. The main window is disabled while the run lasts, which
    // also makes FormCloseQuery refuse to close.
    ExportProgress = new TfmExportProgress(nullptr);
    // The button, Escape and closing the window ask the run itself: a stop asked at any moment
    // ends the item under way (or the next one, between items).
    ExportProgress->StopRequest = [&run] { run.RequestStop(); };
    qApp->installEventFilter(&escape);
    setEnabled(false);
  };
  run.OnShowProgress = [this] {
    ExportProgress->show();
    QCoreApplication::processEvents();
  };
  run.OnWaitForClose = [this] {
    // A local loop waits until the progress window has a modal result, or is gone.
    // WaitForMoreEvents makes it sleep between events instead of spinning.
    while (ExportProgress && ExportProgress->ModalResult == mrNone)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  };
  run.OnRunEnd = [this, &escape] {
    // Undoes OnRunBegin: the filter is removed, the window is enabled again, and the progress
    // window is deleted and its pointer cleared.
    qApp->removeEventFilter(&escape);
    setEnabled(true);
    delete ExportProgress;
    ExportProgress = nullptr;
  };
  run.RunExport(items);
  // The record counts are copied from the run once it has finished.
  ItemRecordCount = run.ItemRecordCount;
}

// --- The program ---

int WizardMain(int argc, char** argv) {
  // The order matters: the application must exist before the help viewer and the event filter, and
  // InstallAppEventFilter does nothing without qApp.
  QApplication app(argc, argv);
  CreateHelpViewer();
  InstallAppEventFilter();
  app.setFont(WindowFont());
  int result = 0;
  {
    // The data module lives on the stack. dmWizard points to it only while the window exists: the
    // window is destroyed at the end of the try block, before the pointer is cleared.
    TdmWizard dm;
    dmWizard = &dm;
    try {
      TfmWizard window;
      // The options page is plugged in here unless the window already has it.
      if (!dynamic_cast<TWizardOptions*>(&window.OptionsPage())) InstallWizardOptionsPage(window);
      window.show();
      result = QApplication::exec();
    } catch (const std::exception& e) {
      // An error escaping the window's construction or the event loop is shown and ends the
      // program with result 1.
      ShowException(e);
      result = 1;
    }
    dmWizard = nullptr;
  }
  // The help and login cleanup runs after the window and the data module are gone, on the normal
  // path and the error path alike.
  StopHelpBrowser();
  FreeHelpViewer();
  ClearDefaultLogin();
  return result;
}
