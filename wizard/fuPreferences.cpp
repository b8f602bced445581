/*
 * Builds a modal preferences dialog with three tabs: general options (confirm on exit, show
 * databases, export views, export source), value formats, and a default query editor. LoadFrom
 * copies a TTbExportPreferences into the controls and StoreTo copies them back, so the controls
 * hold the only working copy while the dialog is open. EditPreferences ties these together: it
 * loads, runs the dialog and stores only when the user accepts. Every time the dialog is shown it
 * opens on its first tab.
 */
#include "fuPreferences.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "duWizard.h"
#include "kivControls.h"
#include "kivDialogs.h"
#include "kivHelp.h"
#include "kivSynEdit.h"
#include "tbCommon.h"

namespace {

// Each control gets an object name equal to the member that holds it.
QLineEdit* NewEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

QCheckBox* NewCheck(const QString& caption, QWidget* parent, const char* name) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  return c;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TfmPreferences::TfmPreferences(QWidget* Parent) : QDialog(Parent) {
  setObjectName("fmPreferences");
  setWindowTitle("Preferences");
  QFont f("lucida");
  f.setPixelSize(12);
  setFont(f);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  pcPreferences = new QTabWidget(this);
  pcPreferences->setObjectName("pcPreferences");
  pcPreferences->setUsesScrollButtons(false);
  // Stretch factor 1 gives the tab widget all extra height, so the button row stays at the bottom
  // when the dialog grows.
  layout->addWidget(pcPreferences, 1);

  // General
  tshGeneral = new QWidget;
  tshGeneral->setObjectName("tshGeneral");
  auto* general = new QVBoxLayout(tshGeneral);
  auto* confirmations = new QGroupBox(" Confirmations ", tshGeneral);
  auto* cl = new QVBoxLayout(confirmations);
  chOnExit = NewCheck("On Exit", confirmations, "chOnExit");
  cl->addWidget(chOnExit);
  general->addWidget(confirmations);
  auto* misc = new QGroupBox(" Miscellaneous ", tshGeneral);
  auto* ml = new QGridLayout(misc);
  chShowDatabases = NewCheck("Show Databases", misc, "chShowDatabases");
  rgExportSource = new TRadioGroup("Export Source", {"Tables", "Queries", "Tables and Queries"}, misc);
  rgExportSource->setObjectName("rgExportSource");
  chExportViews = NewCheck("Export Views", misc, "chExportViews");
  ml->addWidget(chShowDatabases, 0, 0);
  ml->addWidget(chExportViews, 1, 0);
  // The radio group spans rows 0 to 2 of column 1; the stretch on row 2 keeps the two check boxes
  // at the top of column 0.
  ml->addWidget(rgExportSource, 0, 1, 3, 1);
  ml->setRowStretch(2, 1);
  general->addWidget(misc, 1);
  pcPreferences->addTab(tshGeneral, "&General");

  // Formats
  tshFormats = new QWidget;
  tshFormats->setObjectName("tshFormats");
  auto* formats = new QFormLayout(tshFormats);
  formats->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  formats->setVerticalSpacing(2);
  // Each row holds the address of the member pointer, so the loop below both creates the edit and
  // stores it in its member. Adding a format takes one entry here plus matching lines in LoadFrom
  // and StoreTo.
  struct Row { const char* caption; QLineEdit** edit; const char* name; };
  const Row rows[] = {{"Integer", &edIntegerFormat, "edIntegerFormat"},
                      {"Float", &edFloatFormat, "edFloatFormat"},
                      {"Date", &edDateFormat, "edDateFormat"},
                      {"Time", &edTimeFormat, "edTimeFormat"},
                      {"DateTime", &edDateTimeFormat, "edDateTimeFormat"},
                      {"Currency", &edCurrencyFormat, "edCurrencyFormat"},
                      {"Boolean true", &edBooleanTrue, "edBooleanTrue"},
                      {"Boolean false", &edBooleanFalse, "edBooleanFalse"},
                      {"Null string", &edNullString, "edNullString"}};
  for (const Row& r : rows) {
    *r.edit = NewEdit(tshFormats, r.name);
    formats->addRow(r.caption, *r.edit);
  }
  pcPreferences->addTab(tshFormats, "&Formats");

  // Default query
  tsDefaultQuery = new QWidget;
  tsDefaultQuery->setObjectName("tsDefaultQuery");
  auto* ql = new QVBoxLayout(tsDefaultQuery);
  memDefaultQuery = new TSynMemo(tsDefaultQuery);
  memDefaultQuery->setObjectName("memDefaultQuery");
  // Without dmWizard the memo gets no highlighter and shows plain text.
  if (dmWizard) memDefaultQuery->SetHighlighter(dmWizard->synSQL);
  QFont courier("courier");
  courier.setStyleHint(QFont::Monospace);
  courier.setPixelSize(12);
  memDefaultQuery->setFont(courier);
  ql->addWidget(memDefaultQuery);
  pcPreferences->addTab(tsDefaultQuery, "Default Query");

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  bOk = new QPushButton("OK", this);
  bOk->setObjectName("bOk");
  bOk->setDefault(true);
  bCancel = new QPushButton("Cancel", this);
  bCancel->setObjectName("bCancel");
  buttons->addWidget(bOk);
  buttons->addWidget(bCancel);
  layout->addLayout(buttons);
  connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects as well
  // The platform's standard help key opens the help for HelpKeyword, which FormCreate sets before
  // any key can arrive.
  auto* help = new QShortcut(QKeySequence::HelpContents, this);
  connect(help, &QShortcut::activated, this,
          [this] { HandleEvent(this, [this] { HelpManager().KeywordHelp(HelpKeyword); }); });

  // This must come after the memo and chExportViews exist, because FormCreate uses both.
  FormCreate();
  SetStartSize(this, {395, 300});
}

void TfmPreferences::FormCreate() {
  memDefaultQuery->SetCaretAlwaysVisible(true);
  HelpKeyword = "70";
  chExportViews->setVisible(true);
}

// This runs on every show, so reopening the same dialog always starts on the General tab.
void TfmPreferences::FormShow() { pcPreferences->setCurrentIndex(0); }

void TfmPreferences::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormShow();
}

// Call this before exec. ExportSource goes to the radio group unchanged as an item index (0
// Tables, 1 Queries, 2 Tables and Queries).
void TfmPreferences::LoadFrom(const TTbExportPreferences& Prefs) {
  chOnExit->setChecked(Prefs.ConfirmQuit);
  chShowDatabases->setChecked(Prefs.ShowDatabases);
  rgExportSource->SetItemIndex(Prefs.ExportSource);
  chExportViews->setChecked(Prefs.ExportViews);
  edIntegerFormat->setText(Q(Prefs.IntegerFormat));
  edFloatFormat->setText(Q(Prefs.FloatFormat));
  edDateFormat->setText(Q(Prefs.DateFormat));
  edTimeFormat->setText(Q(Prefs.TimeFormat));
  edDateTimeFormat->setText(Q(Prefs.DateTimeFormat));
  edCurrencyFormat->setText(Q(Prefs.CurrencyFormat));
  edBooleanTrue->setText(Q(Prefs.BooleanTrue));
  edBooleanFalse->setText(Q(Prefs.BooleanFalse));
  edNullString->setText(Q(Prefs.NullString));
  memDefaultQuery->SetLines(Prefs.DefaultQuery);
}

void TfmPreferences::StoreTo(TTbExportPreferences& Prefs) const {
  Prefs.ConfirmQuit = chOnExit->isChecked();
  Prefs.ShowDatabases = chShowDatabases->isChecked();
  // The group always has one of its three items checked once it was filled; keep the value otherwise.
  if (rgExportSource->ItemIndex() >= 0) Prefs.ExportSource = static_cast<std::uint8_t>(rgExportSource->ItemIndex());
  Prefs.ExportViews = chExportViews->isChecked();
  // The six format fields go through Prefs' setters, while the boolean and null strings below are
  // assigned directly.
  Prefs.SetIntegerFormat(edIntegerFormat->text().toStdString());
  Prefs.SetFloatFormat(edFloatFormat->text().toStdString());
  Prefs.SetDateFormat(edDateFormat->text().toStdString());
  Prefs.SetTimeFormat(edTimeFormat->text().toStdString());
  Prefs.SetDateTimeFormat(edDateTimeFormat->text().toStdString());
  Prefs.SetCurrencyFormat(edCurrencyFormat->text().toStdString());
  Prefs.BooleanTrue = edBooleanTrue->text().toStdString();
  Prefs.BooleanFalse = edBooleanFalse->text().toStdString();
  Prefs.NullString = edNullString->text().toStdString();
  // The memo's lines replace the stored query as a whole.
  Prefs.DefaultQuery = memDefaultQuery->Lines();
}

// Returns false and leaves Prefs unchanged when the dialog is cancelled or closed with Escape;
// only an accepted dialog writes all fields back. For example, with ExportSource 1 loaded, picking
// "Tables" and pressing OK stores 0, while pressing Cancel keeps 1.
bool EditPreferences(TTbExportPreferences& Prefs, QWidget* Parent) {
  TfmPreferences dialog(Parent);
  dialog.LoadFrom(Prefs);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.StoreTo(Prefs);
  return true;
}
