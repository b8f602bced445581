// The export options frame: construction of the pages, the option properties and showing an item.
#include "fruExportOptions.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <charconv>
#include <limits>

#include "ExportFormats.h"
#include "OptionTemplate.h"
#include "VortaCommon.h"
#include "format.h"
#include "numfmt.h"
#include "text.h"

namespace {

// Reads the std::string as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Shows a text in an edit without running the edit's change handler; an edit the user is typing in
// keeps the user's text (it shows the value again when it loses the focus).
void ShowText(QLineEdit* edit, const std::string& text) {
  const QString t = Q(text);
  // The "typing" property is set by BindTyped's handler only while the user's change is applied,
  // so a setter that shows its value again does not rewrite the text the user is typing or move
  // the cursor.
  if (edit->text() == t || edit->property("typing").toBool()) return;
  QSignalBlocker block(edit);
  edit->setText(t);
}

void ShowMemo(QPlainTextEdit* memo, const std::string& text) {
  const QString t = Q(text);
  // An equal text is not set again, so the cursor and undo history of the memo stay as they are
  // when a setter shows the value the user has just typed.
  if (memo->toPlainText() == t) return;
  QSignalBlocker block(memo);
  memo->setPlainText(t);
}

void ShowIndex(QComboBox* combo, int index) {
  // Signals are blocked so that a currentIndexChanged handler does not write the shown value back
  // to the setter.
  QSignalBlocker block(combo);
  combo->setCurrentIndex(index);
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Construction

TfrmExportOptions::TfrmExportOptions(QWidget* parent) : QWidget(parent) {
  setObjectName("frmExportOptions");
  // The format fields start at their defaults, so the setters' equality checks have the same
  // starting point as a new item.
  integerFmt_ = TVortaFormats::DefaultIntegerFormat();
  floatFmt_ = TVortaFormats::DefaultFloatFormat();
  dateFmt_ = TVortaFormats::DefaultDateFormat();
  timeFmt_ = TVortaFormats::DefaultTimeFormat();
  dateTimeFmt_ = TVortaFormats::DefaultDateTimeFormat();
  currencyFmt_ = TVortaFormats::DefaultCurrencyFormat();
  booleanTrue_ = TVortaFormats::DefaultBooleanTrue();
  booleanFalse_ = TVortaFormats::DefaultBooleanFalse();

  auto* layout = new QVBoxLayout(this);
  // BuildGeneral must run first because it creates paFileName, which is added next.
  BuildGeneral();
  layout->addWidget(paFileName);
  Pages = new QTabWidget(this);
  Pages->setObjectName("Pages");
  layout->addWidget(Pages, 1);
  // The tab pages are created empty here; the Build functions below fill them, so the pages must
  // exist first.
  tshExportType = AddPage(Pages, "tshExportType", "   Export &Type");
  tshFields = AddPage(Pages, "tshFields", "   F&ields");
  tshFormats = AddPage(Pages, "tshFormats", "   &Formats");
  tshHeaderFooter = AddPage(Pages, "tshHeaderFooter", "   Hea&der && Footer");
  tshCaptions = AddPage(Pages, "tshCaptions", "  &Captions");
  tshRTF = AddPage(Pages, "tshRTF", "   Word / RTF Options");
  tshXML = AddPage(Pages, "tshXML", "   XML Options");
  tshSQL = AddPage(Pages, "tshSQL", "   &SQL Options");
  tshHTML = AddPage(Pages, "tshHTML", "   &HTML Options");
  tshXLS = AddPage(Pages, "tshXLS", "   &Excel Options");
  tshASCII = AddPage(Pages, "tshASCII", "   ASCII Options");
  tshPDF = AddPage(Pages, "tshPDF", "   &PDF Options");

  BuildFields();
  BuildFormats();
  BuildHeaderFooter();
  BuildCaptions();
  BuildRTF();
  BuildXML();
  BuildSQL();
  BuildHTML();
  BuildXLS();
  BuildASCII();
  BuildPDF();

  // Every tab of every page control stays in sight, whole; the mnemonic of a hidden sheet does nothing.
  for (QTabWidget* pages : findChildren<QTabWidget*>()) {
    pages->setUsesScrollButtons(false);
    pages->setElideMode(Qt::ElideNone);
    // This filter is what lets eventFilter swallow the mnemonics of hidden sheets.
    pages->tabBar()->installEventFilter(this);
  }
  // The frame asks for room for its largest page of any export type, so that a window sized for
  // it shows every page whole whatever the type.
  for (const TExportFormat& format : ExportFormats()) {
    SetExportType(format.Type);
    // The base class's hint is read so that the value reflects this type's layout alone, not the
    // running maximum kept by this class's override.
    largestMinimum_ = largestMinimum_.expandedTo(QWidget::minimumSizeHint());
  }
  SetExportType(aeNone);

  // Export type "none": every option page hidden, as the type setter would leave them.
  for (const TExportFormat& format : ExportFormats())
    if (QWidget* page = FormatPage(format.Page)) SetPageShown(page, false);
  SetPageShown(tshCaptions, false);
  SetPageShown(tshXLSFields, false);
  gbUserFormat->setVisible(false);
  // The file controls stay disabled until a type that chooses a file enables them.
  for (QWidget* w : std::initializer_list<QWidget*>{laFileName, edFileName, bBrowse}) w->setEnabled(false);
  FillCaptionsGrid();
  FillPDFFontsTree();
  UpdateHTMLMultiFileControls();
  UpdateActions();
}

TfrmExportOptions::~TfrmExportOptions() {
  // The lists go with the frame's children, after this: their emptying is no change of an item.
  attachedState_ = nullptr;
  // Disconnecting the model keeps row removals during the destruction of the children from calling
  // back into the frame.
  lstExportedFields->model()->disconnect(this);
}

// Windows that size themselves from this hint get room for the largest page of any export type, as
// measured in the constructor.
QSize TfrmExportOptions::minimumSizeHint() const { return QWidget::minimumSizeHint().expandedTo(largestMinimum_); }

QWidget* TfrmExportOptions::AddPage(QTabWidget* pages, const char* name, const QString& caption) {
  auto* page = new QWidget(pages);
  page->setObjectName(name);
  pages->addTab(page, caption);
  return page;
}

QLineEdit* TfrmExportOptions::NewEdit(QWidget* parent, const char* name, const QString& text) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(name);
  return edit;
}

QCheckBox* TfrmExportOptions::NewCheck(QWidget* parent, const char* name, const QString& caption, bool checked) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

// Records the edit and its getter; when the edit loses focus, eventFilter rewrites it with
// shown(), so any partial or clamped text gives way to the stored value. The "typing" flag is
// cleared even when apply throws, so the edit does not stay locked against later ShowText calls.
// The bool returned by apply is ignored here.
void TfrmExportOptions::BindTyped(QLineEdit* edit, std::function<bool(const QString&)> apply,
                                  std::function<std::string()> shown) {
  edit->installEventFilter(this);
  typedEdits_.emplace_back(edit, std::move(shown));
  connect(edit, &QLineEdit::textChanged, this, [edit, apply = std::move(apply)](const QString& text) {
    edit->setProperty("typing", true);
    try {
      apply(text);
    } catch (...) {
      edit->setProperty("typing", false);
      throw;
    }
    edit->setProperty("typing", false);
  });
}

void TfrmExportOptions::BindNumber(QLineEdit* edit, const TTemplateKey& key, void (TfrmExportOptions::*set)(int),
                                   int (TfrmExportOptions::*get)() const) {
  const TKeyRange* range = key.Range();
  // A key without a range accepts 0 to the largest int.
  BindNumber(edit, range ? *range : TKeyRange{&key, 0, static_cast<double>(std::numeric_limits<int>::max())},
             [this, set](int v) { (this->*set)(v); }, [this, get] { return (this->*get)(); });
}

std::optional<int> TfrmExportOptions::TypedNumber(QLineEdit* edit, const QString& text, double lo, double hi) {
  // An empty edit sets nothing, so clearing the field while typing leaves the value as it was.
  if (text.isEmpty()) return std::nullopt;
  // Digits alone are a number, however many (beyond any type's range: above the key's); any other
  // text (set by the program: the edit takes digits only) is no number and gives 0.
  const std::string typed = text.toStdString();
  double value = 0;
  if (std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    unsigned long long n = 0;
    const auto result = std::from_chars(typed.data(), typed.data() + typed.size(), n);
    // A digit string too long for unsigned long long becomes infinity and is then clamped to hi.
    value = result.ec == std::errc() ? static_cast<double>(n) : std::numeric_limits<double>::infinity();
  }
  // For example, with lo 0 and hi 255, typing "300" gives 255; the edit is set to "255" and a
  // tooltip reads "300 is outside 0-255; 255 used". Values within the range leave the edit's text
  // untouched.
  const int used = static_cast<int>(std::clamp(value, lo, hi));
  if (value < lo || value > hi) {
    const std::string shown = IntToStr(used);
    {
      // Blocking the edit's signals keeps setText from running this textChanged handler again.
      QSignalBlocker block(edit);
      edit->setText(Q(shown));
    }
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())),
                       Q(Format("%s is outside %s-%s; %s used",
                                {typed, IntToStr(static_cast<int>(lo)), IntToStr(static_cast<int>(hi)), shown})),
                       edit);
  }
  return used;
}

void TfrmExportOptions::BindNumber(QLineEdit* edit, const TKeyRange& range, std::function<void(int)> set,
                                   std::function<int()> get) {
  BindTyped(
      edit,
      [edit, lo = range.Lo, hi = range.Hi, set = std::move(set)](const QString& text) {
        const std::optional<int> used = TypedNumber(edit, text, lo, hi);
        // Returns false, with nothing set, only for an empty edit; any other text is clamped and
        // set.
        if (!used) return false;
        set(*used);
        return true;
      },
      [get = std::move(get)] { return IntToStr(get()); });
}

void TfrmExportOptions::BindCharacter(QLineEdit* edit, std::function<void(char)> set, std::function<char()> get) {
  BindTyped(
      edit,
      [set = std::move(set)](const QString& text) {
        const std::string t = text.toStdString();
        // One character stands for itself; "#" and digits for the character of that code.
        const bool code = t.size() > 1 && t[0] == '#' &&
                          std::all_of(t.begin() + 1, t.end(), [](char c) { return c >= '0' && c <= '9'; });
        // The check counts UTF-16 units. A lone "#" is one character and therefore stands for '#',
        // while "#9" is read as a code.
        if (text.size() != 1 && !code) return false;
        set(TextToChar(t));
        return true;
      },
      [get = std::move(get)] { return CharToText(get()); });
}

void TfrmExportOptions::NumberKeys(QLineEdit* edit) {
  // The validator is parented to the edit and is deleted with it.
  edit->setAlignment(Qt::AlignRight);
  // Only digits get in, typed or pasted; every editing key and shortcut (Delete, selection, copy,
  // cut, paste, undo) works as in any edit.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
}

bool TfrmExportOptions::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    if (auto* bar = qobject_cast<QTabBar*>(watched)) {
      // A sheet hidden for the export type keeps its mnemonic in the tab bar: it must not show it.
      const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
      // For example, with "&F" on one visible and one hidden tab, the key is let through to the
      // visible tab; it is swallowed only when every tab with that mnemonic is hidden.
      bool shown = false, hidden = false;
      for (int i = 0; i < bar->count(); ++i)
        if (QKeySequence::mnemonic(bar->tabText(i)) == key) (bar->isTabVisible(i) ? shown : hidden) = true;
      if (hidden && !shown) return true;
    }
  }
  if (event->type() == QEvent::FocusOut) {
    // The event is not consumed, so after the bound edit is rewritten the focus change goes on to
    // the base handler as usual.
    for (const auto& [edit, shown] : typedEdits_)
      if (watched == edit) ShowText(edit, shown());
    if (watched == edPDFPageWidth) edPDFPageWidthExit();
    else if (watched == edPDFPageHeight) edPDFPageHeightExit();
    else if (watched == edPDFPageMarginLeft) edPDFPageMarginLeftExit();
    else if (watched == edPDFPageMarginRight) edPDFPageMarginRightExit();
    else if (watched == edPDFPageMarginTop) edPDFPageMarginTopExit();
    else if (watched == edPDFPageMarginBottom) edPDFPageMarginBottomExit();
  }
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == pbRTFDefaultFont) {
      bRTFDefaultFontClick();
      return true;
    }
    if (watched == pbRTFHeaderFont) {
      bRTFHeaderFontClick();
      return true;
    }
  }
  // Only the colour samples carry an "htmlColor" property, set up by BindOption's Color case. The
  // release opens the colour editor for that option and is consumed.
  if (event->type() == QEvent::MouseButtonRelease) {
    const QVariant prop = watched->property("htmlColor");
    if (prop.isValid()) {
      EditHTMLColor(prop.toString().toStdString());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmExportOptions::BuildGeneral() {
  paFileName = new QWidget(this);
  paFileName->setObjectName("paFileName");
  auto* grid = new QGridLayout(paFileName);
  laFileName = new QLabel("Destination file", paFileName);
  laFileName->setObjectName("laFileName");
  edFileName = NewEdit(paFileName, "edFileName");
  bBrowse = new QPushButton("Select...", paFileName);
  bBrowse->setObjectName("bBrowse");
  chShowFile = NewCheck(paFileName, "chShowFile", "Open file after export", false);
  chPrintFile = NewCheck(paFileName, "chPrintFile", "Print file after export", false);
  grid->addWidget(laFileName, 0, 0);
  grid->addWidget(edFileName, 0, 1);
  grid->addWidget(bBrowse, 0, 2);
  grid->addWidget(chShowFile, 1, 1);
  grid->addWidget(chPrintFile, 2, 1);

  // The three file dialogs are created once and reused; sdExportFile gets its filter and suffix
  // from SetExportType for each file-choosing type.
  sdExportFile = new QFileDialog(this, "Save As");
  sdExportFile->setObjectName("sdExportFile");
  sdExportFile->setAcceptMode(QFileDialog::AcceptSave);
  sdExportFile->setOption(QFileDialog::DontUseNativeDialog);
  sdOptions = new QFileDialog(this, "Save As");
  sdOptions->setObjectName("sdOptions");
  sdOptions->setAcceptMode(QFileDialog::AcceptSave);
  odOptions = new QFileDialog(this, "Open");
  odOptions->setObjectName("odOptions");
  odOptions->setAcceptMode(QFileDialog::AcceptOpen);
  odOptions->setFileMode(QFileDialog::ExistingFile);
  for (QFileDialog* d : {sdOptions, odOptions}) {
    d->setNameFilters({"Export template files (*.exp)", "All files (*)"});
    d->setDefaultSuffix("exp");
    d->setOption(QFileDialog::DontUseNativeDialog);
  }

  // SetFileName ignores an equal value, so its ShowText call back into this edit does not loop.
  connect(edFileName, &QLineEdit::textChanged, this,
          [this](const QString& t) { SetFileName(t.toStdString()); });
  connect(bBrowse, &QPushButton::clicked, this, [this] { bBrowseClick(); });
  // clicked fires only for the user, not for setChecked, so the setters' own setChecked calls do
  // not run these handlers again.
  connect(chShowFile, &QCheckBox::clicked, this, [this](bool on) { SetShowFile(on); });
  connect(chPrintFile, &QCheckBox::clicked, this, [this](bool on) { SetPrintFile(on); });
}

// ----------------------------------------------------------------------------------------------
// Pages

bool TfrmExportOptions::PageShown(const QWidget* page) const {
  // pcXLSFormats may still be null while the pages are being built. A page in neither tab widget
  // counts as hidden.
  for (QTabWidget* pages : {Pages, pcXLSFormats}) {
    if (!pages) continue;
    const int i = pages->indexOf(const_cast<QWidget*>(page));
    if (i >= 0) return pages->isTabVisible(i);
  }
  return false;
}

// Tabs are hidden rather than removed, so tab indexes stay stable across export types.
void TfrmExportOptions::SetPageShown(QWidget* page, bool shown) {
  for (QTabWidget* pages : {Pages, pcXLSFormats}) {
    if (!pages) continue;
    const int i = pages->indexOf(page);
    if (i >= 0) pages->setTabVisible(i, shown);
  }
}

QWidget* TfrmExportOptions::FormatPage(TFormatPage page) const {
  // TFormatPage::None has no page and gives nullptr, which callers skip.
  switch (page) {
    case TFormatPage::XLS: return tshXLS;
    case TFormatPage::RTF: return tshRTF;
    case TFormatPage::HTML: return tshHTML;
    case TFormatPage::Text: return tshASCII;
    case TFormatPage::XML: return tshXML;
    case TFormatPage::PDF: return tshPDF;
    case TFormatPage::SQL: return tshSQL;
    case TFormatPage::None: break;
  }
  return nullptr;
}

QString TfrmExportOptions::ExportFilter(TAllowedExport type) {
  return ExportFormatOf(type).FileFilter;
}

// ----------------------------------------------------------------------------------------------
// General options

void TfrmExportOptions::SetFileName(const std::string& v) {
  // The equality guard stops the loop between this setter and edFileName's textChanged handler.
  if (v == fileName_) return;
  fileName_ = v;
  ShowText(edFileName, v);
  // A path longer than the edit is seen whole in the tooltip.
  edFileName->setToolTip(Q(v));
  // The attached item's FileName is written directly rather than through a setter.
  if (attached_) attached_->FileName = v;
}

void TfrmExportOptions::SetShowFile(bool v) {
  if (v == showFile_) return;
  showFile_ = v;
  chShowFile->setChecked(v);
  if (attached_) attached_->SetShowFile(v);
}

void TfrmExportOptions::SetPrintFile(bool v) {
  if (v == printFile_) return;
  printFile_ = v;
  chPrintFile->setChecked(v);
  if (attached_) attached_->SetPrintFile(v);
}

void TfrmExportOptions::SetExportType(TAllowedExport v) {
  // Only a change of type updates the controls and the item, but UpdateFileExtension runs in every
  // case.
  if (v != exportType_) {
    exportType_ = v;
    rgExportType->SetItemIndex(ExportFormatIndex(v));
    const TExportFormat& format = ExportFormatOf(v);
    if (format.ChoosesFile) {
      sdExportFile->setNameFilter(format.FileFilter);
      sdExportFile->setDefaultSuffix(Q(ExportExtension(v)));
    }
    // The shared item of a multi-selection keeps what the wizard has switched off.
    const bool shared = attached_ && attached_->NoAutoExtension;
    bool fileEnabled = format.ChoosesFile;
    // For a shared item, a file control that is already disabled stays disabled even when the new
    // type chooses a file.
    if (shared) fileEnabled = fileEnabled && !laFileName->testAttribute(Qt::WA_Disabled);
    for (QWidget* w : std::initializer_list<QWidget*>{laFileName, edFileName, bBrowse}) w->setEnabled(fileEnabled);
    chShowFile->setEnabled(format.ToFile);
    chPrintFile->setEnabled(format.ToFile);

    // Exactly the page of the chosen format is shown; every other format page is hidden.
    for (const TExportFormat& other : ExportFormats())
      if (QWidget* page = FormatPage(other.Page)) SetPageShown(page, other.Page == format.Page);
    SetPageShown(tshFormats, format.FormatsPage);
    SetPageShown(tshHeaderFooter, format.HeaderFooterPage);
    const bool captions = format.CaptionsPage;
    const bool xlsFields = format.Page == TFormatPage::XLS;
    // For a shared item, the captions and Excel-fields pages stay hidden once hidden, even when
    // the type allows them.
    SetPageShown(tshCaptions, shared ? captions && PageShown(tshCaptions) : captions);
    SetPageShown(tshXLSFields, shared ? xlsFields && PageShown(tshXLSFields) : xlsFields);
    gbUserFormat->setVisible(v != aeNone);
    FillCaptionsGrid();
    if (attached_) attached_->SetExportType(v);
  }
  UpdateFileExtension();
}

void TfrmExportOptions::SetGoToFirstRecord(bool v) {
  if (v == goToFirstRecord_) return;
  goToFirstRecord_ = v;
  chGoToFirstRecord->setChecked(v);
  if (attached_) attached_->SetGoToFirstRecord(v);
}

void TfrmExportOptions::SetSkipRecCount(int v) {
  if (v == skipRecCount_) return;
  skipRecCount_ = v;
  ShowText(edSkipRecCount, IntToStr(v));
  if (attached_) attached_->SetSkipRecCount(v);
}

void TfrmExportOptions::SetExportRecCount(int v) {
  if (v == exportRecCount_) return;
  exportRecCount_ = v;
  ShowText(edExportRecCount, IntToStr(v));
  // A positive count switches to "export only" and runs the same handler a click on that button
  // would.
  if (v > 0 && !rbExportOnly->isChecked()) {
    rbExportOnly->setChecked(true);
    rbExportOnlyClick();
  }
  if (attached_) attached_->SetExportRecCount(v);
}

void TfrmExportOptions::SetAllowCaptions(bool v) {
  if (v == allowCaptions_) return;
  allowCaptions_ = v;
  chAllowCaptions->setChecked(v);
  if (attached_) attached_->SetAllowCaptions(v);
}

// ----------------------------------------------------------------------------------------------
// Display formats, header and footer

void TfrmExportOptions::SetStringFormat(std::string& field, const std::string& v, const std::string& def,
                                        QLineEdit* edit, void (TExportTable::*set)(std::string_view)) {
  if (v == field) return;
  // An empty value becomes the default. The guard compares the raw value, so an empty value with
  // the default already stored still passes and sends the default to the item again.
  field = v.empty() ? def : v;
  ShowText(edit, field);
  if (attached_) (attached_->*set)(field);
}

void TfrmExportOptions::SetIntegerFmt(const std::string& v) {
  SetStringFormat(integerFmt_, v, TVortaFormats::DefaultIntegerFormat(), edIntegerFormat,
                  &TExportTable::SetIntegerFormat);
}
void TfrmExportOptions::SetFloatFmt(const std::string& v) {
  SetStringFormat(floatFmt_, v, TVortaFormats::DefaultFloatFormat(), edFloatFormat, &TExportTable::SetFloatFormat);
}
void TfrmExportOptions::SetDateFmt(const std::string& v) {
  SetStringFormat(dateFmt_, v, TVortaFormats::DefaultDateFormat(), edDateFormat, &TExportTable::SetDateFormat);
}
void TfrmExportOptions::SetTimeFmt(const std::string& v) {
  SetStringFormat(timeFmt_, v, TVortaFormats::DefaultTimeFormat(), edTimeFormat, &TExportTable::SetTimeFormat);
}
void TfrmExportOptions::SetDateTimeFmt(const std::string& v) {
  SetStringFormat(dateTimeFmt_, v, TVortaFormats::DefaultDateTimeFormat(), edDateTimeFormat,
                  &TExportTable::SetDateTimeFormat);
}
void TfrmExportOptions::SetCurrencyFmt(const std::string& v) {
  SetStringFormat(currencyFmt_, v, TVortaFormats::DefaultCurrencyFormat(), edCurrencyFormat,
                  &TExportTable::SetCurrencyFormat);
}
void TfrmExportOptions::SetBooleanTrue(const std::string& v) {
  SetStringFormat(booleanTrue_, v, TVortaFormats::DefaultBooleanTrue(), edBooleanTrue, &TExportTable::SetBooleanTrue);
}
void TfrmExportOptions::SetBooleanFalse(const std::string& v) {
  SetStringFormat(booleanFalse_, v, TVortaFormats::DefaultBooleanFalse(), edBooleanFalse,
                  &TExportTable::SetBooleanFalse);
}

// The null string appears on two pages, so both edits are kept in step.
void TfrmExportOptions::SetNullString(const std::string& v) {
  if (v == nullString_) return;
  nullString_ = v;
  ShowText(edNullString, v);
  ShowText(edSQLNullString, v);
  if (attached_) attached_->SetNullString(v);
}

void TfrmExportOptions::SetHeader(const std::string& v) {
  if (v == header_) return;
  header_ = v;
  ShowMemo(memHeader, v);
  if (attached_) attached_->SetHeader(v);
}

void TfrmExportOptions::SetFooter(const std::string& v) {
  if (v == footer_) return;
  footer_ = v;
  ShowMemo(memFooter, v);
  if (attached_) attached_->SetFooter(v);
}

// ----------------------------------------------------------------------------------------------
// Word, RTF and Excel

#define STRING_OPTION(Name, field, edit)                  \
  void TfrmExportOptions::Set##Name(const std::string& v) { \
    if (v == field) return;                               \
    field = v;                                            \
    ShowText(edit, v);                                    \
    if (attached_) attached_->Set##Name(v);               \
  }
// Each setter generated by these macros follows the pattern of the hand-written ones: an equal
// value does nothing; otherwise the value is stored, shown and passed to the item's setter of the
// same name.
#define BOOL_OPTION(Name, field, box)         \
  void TfrmExportOptions::Set##Name(bool v) { \
    if (v == field) return;                   \
    field = v;                                \
    box->setChecked(v);                       \
    if (attached_) attached_->Set##Name(v);   \
  }
#define INT_OPTION(Name, field, edit)        \
  void TfrmExportOptions::Set##Name(int v) { \
    if (v == field) return;                  \
    field = v;                               \
    ShowText(edit, IntToStr(v));             \
    if (attached_) attached_->Set##Name(v);  \
  }

// ----------------------------------------------------------------------------------------------
// HTML

BOOL_OPTION(HTMLUseMultiFileExport, htmlUseMultiFileExport_, chHTMLUseMultiFileExport)

void TfrmExportOptions::SetHTMLTemplate(THTMLTemplate v) {
  // The enum value is used directly as the combo index.
  if (v == htmlTemplate_) return;
  htmlTemplate_ = v;
  ShowIndex(cbxHTMLTemplate, v);
  if (attached_) attached_->SetHTMLTemplate(v);
}

// These assignments go through SetOptions and OptionsOf, so the same bound widgets serve both the
// item and separate option objects.
void TfrmExportOptions::AssignFromHTMLOptions(const THTMLOptions& options) { SetOptions(options.Body()); }

void TfrmExportOptions::AssignFromTableOptions(const TTableOptions& options) {
  SetOptions(options.Spacing());
  SetOptions(options.Look());
}

void TfrmExportOptions::AssignToHTMLOptions(THTMLOptions& options) const {
  options.SetBody(OptionsOf<THTMLBodyOptions>());
}

void TfrmExportOptions::AssignToTableOptions(TTableOptions& options) const {
  options.Spacing() = OptionsOf<THTMLTableSpacing>();
  options.SetLook(OptionsOf<THTMLTableLook>());
}

// ----------------------------------------------------------------------------------------------
// XML, SQL, TXT, CSV


// ----------------------------------------------------------------------------------------------
// Options declared by descriptors

void TfrmExportOptions::BindOption(TOptionAccess a, bool clamp) {
  // Widgets are found by name from a type prefix and the property name: "ch" for switches, "rg",
  // "cb" or "gb" for choices, "ed" or "cbx" for text kinds; colours use every widget whose
  // "htmlColor" property names the option. A later binding of the same property replaces an
  // earlier one.
  const QString name = QString::fromLatin1(a.Property);
  const auto set = a.Set;
  QWidget* widget = nullptr;
  std::function<void(const TOptionValue&)> show;
  QStringList looked;  // the names looked for, for the report of an option without a widget
  // Each name tried is recorded, so the error report lists every place that was searched.
  auto named = [&](const char* prefix) {
    looked << prefix + name;
    return prefix + name;
  };
  switch (a.Kind) {
    case TOptionKind::Bool:
      if (auto* box = findChild<QCheckBox*>(named("ch"))) {
        connect(box, &QCheckBox::clicked, this, [set](bool on) { set(on); });
        widget = box;
        show = [box](const TOptionValue& v) { box->setChecked(std::get<bool>(v)); };
      }
      break;
    case TOptionKind::Ordinal:
      if (auto* group = findChild<TRadioGroup*>(named("rg"))) {
        // Reads the group's index at the time of the click, so the index passed to set is the one
        // just chosen.
        connect(group, &TRadioGroup::Click, this, [set, group] { set(group->ItemIndex()); });
        widget = group;
        show = [group](const TOptionValue& v) { group->SetItemIndex(std::get<int>(v)); };
      } else if (auto* combo = findChild<QComboBox*>(named("cb"))) {
        connect(combo, &QComboBox::currentIndexChanged, this, [set](int i) { set(i); });
        widget = combo;
        show = [combo](const TOptionValue& v) { ShowIndex(combo, std::get<int>(v)); };
      } else if (auto* box = findChild<QGroupBox*>(named("gb"))) {
        // Only direct children are counted, in creation order, so button i stands for value i; a
        // count that differs from a.Count leaves the option unbound and noted in the report.
        const QList<QRadioButton*> buttons = box->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
        if (buttons.size() != a.Count) {
          looked.last() += QString(" with %1 radio buttons").arg(a.Count);
          break;
        }
        for (int i = 0; i < a.Count; ++i) connect(buttons[i], &QRadioButton::clicked, this, [set, i] { set(i); });
        widget = box;
        show = [buttons](const TOptionValue& v) {
          // A value outside the buttons' range leaves their state unchanged.
          if (const int i = std::get<int>(v); i >= 0 && i < buttons.size()) buttons[i]->setChecked(true);
        };
      }
      break;
    case TOptionKind::Color: {
      std::vector<QWidget*> samples;
      for (QWidget* w : findChildren<QWidget*>())
        if (w->property("htmlColor").toString() == name) samples.push_back(w);
      looked << "the sample parts of " + name;
      if (samples.empty()) break;
      // Samples get the event filter, so a click on any of them opens the editor for this option.
      for (QWidget* w : samples) w->installEventFilter(this);
      widget = samples.front();
      show = [this, samples](const TOptionValue& v) { PaintColorSamples(samples, std::get<int>(v)); };
      // Colour samples are painted with the current value at once; the other kinds wait for
      // ShowOption.
      show(a.Get());
      break;
    }
    case TOptionKind::Char:
    case TOptionKind::Text:
    case TOptionKind::Integer:
    case TOptionKind::Float:
      if (auto* edit = findChild<QLineEdit*>(named("ed"))) {
        widget = edit;
        BindOptionEdit(edit, a, clamp);
        show = [edit](const TOptionValue& v) {
          // Floats are shown with one decimal place, for example 2.25 as "2.3", whatever their
          // stored precision.
          if (const double* d = std::get_if<double>(&v)) ShowText(edit, FormatFloat("0.0", *d));
          else if (const int* i = std::get_if<int>(&v)) ShowText(edit, IntToStr(*i));
          else if (const char* c = std::get_if<char>(&v)) ShowText(edit, CharToText(*c));
          else ShowText(edit, std::get<std::string>(v));
        };
      } else if (auto* box = findChild<QComboBox*>(named("cbx")); box && a.Kind == TOptionKind::Text) {
        // An editable combo is used only for Text options; each text change, typed or chosen, is
        // set at once.
        connect(box, &QComboBox::currentTextChanged, this, [set](const QString& text) { set(text.toStdString()); });
        widget = box;
        show = [box](const TOptionValue& v) {
          const QString t = Q(std::get<std::string>(v));
          // An equal text is not set again, so the user's cursor stays put while the value is
          // shown back.
          if (box->currentText() == t) return;
          QSignalBlocker block(box);
          box->setCurrentText(t);
        };
      }
      break;
  }
  if (!widget) {
    // A page that lost or renamed the widget of an option: the option could not be edited.
    qCritical("Export options: the option %s has no widget (looked for %s)", a.Property,
              qPrintable(looked.join(", ")));
    Q_ASSERT_X(false, "TfrmExportOptions::BindOption", "an option without a widget");
    return;
  }
  boundOptions_.insert_or_assign(a.Property, TBoundOption{std::move(a), widget, std::move(show)});
}

void TfrmExportOptions::BindOptionEdit(QLineEdit* edit, const TOptionAccess& a, bool clamp) {
  // Char options use the single-character rules and Text options set every keystroke. Integer
  // options with clamp use the range check with a focus-out fix-up; other numbers are parsed in
  // the locale's form.
  const auto set = a.Set;
  const auto get = a.Get;
  if (a.Kind == TOptionKind::Char) {
    BindCharacter(edit, [set](char c) { set(c); }, [get] { return std::get<char>(get()); });
  } else if (a.Kind == TOptionKind::Text) {
    connect(edit, &QLineEdit::textChanged, this, [set](const QString& text) { set(text.toStdString()); });
  } else if (a.Kind == TOptionKind::Integer && clamp) {
    // The range here has no key, and a.Lo and a.Hi give the bounds.
    BindNumber(edit, TKeyRange{nullptr, a.Lo, a.Hi}, [set](int v) { set(v); }, [get] { return std::get<int>(get()); });
  } else {
    // Any text is read as a number in the locale's form; one that is none keeps the value.
    connect(edit, &QLineEdit::textChanged, this, [edit, set, get, isFloat = a.Kind == TOptionKind::Float] {
      // Text that does not parse still calls set, with the current value, so the option is not
      // left half-changed.
      const std::string text = edit->text().toStdString();
      const TOptionValue current = get();
      if (isFloat) {
        double v = 0;
        set(TryStrToFloat(text, v) ? v : std::get<double>(current));
      } else {
        int v = 0;
        set(TryStrToInt(text, v) ? v : std::get<int>(current));
      }
    });
  }
}

// Gives nullptr for a property that was never bound.
const TfrmExportOptions::TBoundOption* TfrmExportOptions::BoundOption(std::string_view property) const {
  const auto found = boundOptions_.find(property);
  return found == boundOptions_.end() ? nullptr : &found->second;
}

QWidget* TfrmExportOptions::OptionWidget(std::string_view property) const {
  const TBoundOption* bound = BoundOption(property);
  return bound ? bound->Widget : nullptr;
}

void TfrmExportOptions::ShowOption(const char* property, const TOptionValue& v) {
  // An option without a widget was reported when the pages were bound.
  if (const TBoundOption* bound = BoundOption(property)) bound->Show(v);
  // OptionShown runs even for an option without a widget, so the controls that depend on it still
  // follow the value.
  OptionShown(property, v);
}

void TfrmExportOptions::OptionShown(const char* property, const TOptionValue& v) {
  const std::string_view p(property);
  // The quote character edit is enabled only while strings are quoted; the CSS file controls below
  // are enabled only for an external style sheet.
  if (p == OptionOf<&TCSVOptions::CSVQuoteStrings>().Property) edCSVQuote->setEnabled(std::get<bool>(v));
  if (p == OptionOf<&THTMLPageOptions::UsingCSS>().Property) {
    const bool external = std::get<int>(v) == usExternal;
    for (QWidget* w : std::initializer_list<QWidget*>{edHTMLCSSFileName, laHTMLCSSFileName, btnHTMLCSSFileName,
                                                      chHTMLOverwriteCSSFile})
      w->setEnabled(external);
  }
  // The multi-file page's controls follow its switches.
  for (const TOptionDescriptor<THTMLPageSetOptions>* d :
       {&OptionOf<&THTMLPageSetOptions::GenerateIndex>(), &OptionOf<&THTMLPageSetOptions::NavigationOnTop>(),
        &OptionOf<&THTMLPageSetOptions::NavigationOnBottom>()})
    if (p == d->Property) UpdateHTMLMultiFileControls();
}

// ----------------------------------------------------------------------------------------------
// PDF

std::string TfrmExportOptions::PDFNumberFormat() const { return pdfPageUnits_ == unInch ? "0.00" : "0"; }


// Sizes are stored in points and converted to the current unit on each read; PDFNumberFormat shows
// inches with two decimals and other units as whole numbers.
double TfrmExportOptions::PDFPageWidth() const { return DotToUnits(pdfPageUnits_, pageWidthDots_); }
double TfrmExportOptions::PDFPageHeight() const { return DotToUnits(pdfPageUnits_, pageHeightDots_); }
double TfrmExportOptions::PDFPageMarginLeft() const { return DotToUnits(pdfPageUnits_, marginLeftDots_); }
double TfrmExportOptions::PDFPageMarginRight() const { return DotToUnits(pdfPageUnits_, marginRightDots_); }
double TfrmExportOptions::PDFPageMarginTop() const { return DotToUnits(pdfPageUnits_, marginTopDots_); }
double TfrmExportOptions::PDFPageMarginBottom() const { return DotToUnits(pdfPageUnits_, marginBottomDots_); }

void TfrmExportOptions::ShowPDFSizes() {
  // The six edits are refreshed together after a change of units, format, orientation or item.
  const std::string f = PDFNumberFormat();
  ShowText(edPDFPageWidth, FormatFloat(f, PDFPageWidth()));
  ShowText(edPDFPageHeight, FormatFloat(f, PDFPageHeight()));
  ShowText(edPDFPageMarginLeft, FormatFloat(f, PDFPageMarginLeft()));
  ShowText(edPDFPageMarginRight, FormatFloat(f, PDFPageMarginRight()));
  ShowText(edPDFPageMarginTop, FormatFloat(f, PDFPageMarginTop()));
  ShowText(edPDFPageMarginBottom, FormatFloat(f, PDFPageMarginBottom()));
}

// Looks up the property name without regard to case and gives the matching member pointer of
// TExportTable, or nullptr for an unknown name.
int TExportTable::*PDFGeometryDots(const std::string& PropName) {
  static const struct {
    const char* Name;
    int TExportTable::*Dots;
  } fields[] = {{"PDFPageWidth", &TExportTable::PDFPageWidthDots},
                {"PDFPageHeight", &TExportTable::PDFPageHeightDots},
                {"PDFPageMarginLeft", &TExportTable::PDFMarginLeftDots},
                {"PDFPageMarginRight", &TExportTable::PDFMarginRightDots},
                {"PDFPageMarginTop", &TExportTable::PDFMarginTopDots},
                {"PDFPageMarginBottom", &TExportTable::PDFMarginBottomDots}};
  for (const auto& f : fields)
    if (SameText(PropName, f.Name)) return f.Dots;
  return nullptr;
}

// A size given as the value the frame reads back is the stored size: converting it again would
// lose a point in inches (85 points read 1.18 inches, which convert to 84). The item gets the
// frame's points for the same reason, with the change notice its own setter would give.
void TfrmExportOptions::SetPDFDots(int& dots, double v, QLineEdit* edit, const char* propName,
                                   double (TfrmExportOptions::*get)() const) {
  // The first guard stops a value read back from the edit from being converted again; the second
  // stops a value that rounds to the same points.
  if (DotToUnits(pdfPageUnits_, dots) == v) return;
  const int d = UnitsToDot(pdfPageUnits_, v);
  if (d == dots) return;
  dots = d;
  // The edit is rewritten from the stored points, so it shows the rounded value that was kept.
  ShowText(edit, FormatFloat(PDFNumberFormat(), (this->*get)()));
  // The item is left alone when it already holds these points, so no change notice is sent for no
  // change.
  if (!attached_ || attached_->*PDFGeometryDots(propName) == d) return;
  attached_->*PDFGeometryDots(propName) = d;
  if (attached_->OnChangeEx) attached_->OnChangeEx(attached_, propName);
}

void TfrmExportOptions::SetPDFPageWidth(double v) {
  SetPDFDots(pageWidthDots_, v, edPDFPageWidth, "PDFPageWidth", &TfrmExportOptions::PDFPageWidth);
  // Typing a width or height turns the page format into a user format; margins leave the format as
  // it is.
  SetPDFPageFormat(pfUser);
}

void TfrmExportOptions::SetPDFPageHeight(double v) {
  SetPDFDots(pageHeightDots_, v, edPDFPageHeight, "PDFPageHeight", &TfrmExportOptions::PDFPageHeight);
  SetPDFPageFormat(pfUser);
}

void TfrmExportOptions::SetPDFPageMarginLeft(double v) {
  SetPDFDots(marginLeftDots_, v, edPDFPageMarginLeft, "PDFPageMarginLeft", &TfrmExportOptions::PDFPageMarginLeft);
}
void TfrmExportOptions::SetPDFPageMarginRight(double v) {
  SetPDFDots(marginRightDots_, v, edPDFPageMarginRight, "PDFPageMarginRight", &TfrmExportOptions::PDFPageMarginRight);
}
void TfrmExportOptions::SetPDFPageMarginTop(double v) {
  SetPDFDots(marginTopDots_, v, edPDFPageMarginTop, "PDFPageMarginTop", &TfrmExportOptions::PDFPageMarginTop);
}
void TfrmExportOptions::SetPDFPageMarginBottom(double v) {
  SetPDFDots(marginBottomDots_, v, edPDFPageMarginBottom, "PDFPageMarginBottom",
             &TfrmExportOptions::PDFPageMarginBottom);
}

void TfrmExportOptions::SetPDFPageFormat(TVortaPageFormat v) {
  if (v == pdfPageFormat_) return;
  pdfPageFormat_ = v;
  ShowIndex(cbPDFPageFormat, v);
  // A user format keeps the current sizes, while any other format loads its own, so a typed size
  // is not overwritten by the format switch above.
  if (v != pfUser) {
    // The portrait size, whatever the orientation.
    pageWidthDots_ = InchToDot(PageFormatWidth(v));
    pageHeightDots_ = InchToDot(PageFormatHeight(v));
    ShowPDFSizes();
  }
  if (attached_) attached_->SetPDFPageFormat(v);
}

void TfrmExportOptions::SetPDFPageUnits(TVortaUnits v) {
  if (v == pdfPageUnits_) return;
  // The stored points do not change; only the units of the edits do.
  pdfPageUnits_ = v;
  ShowIndex(cbPDFPageUnits, v);
  ShowPDFSizes();
  if (attached_) attached_->SetPDFPageUnits(v);
}

void TfrmExportOptions::SetPDFPageOrientation(TVortaPageOrientation v) {
  if (v == pdfPageOrientation_) return;
  pdfPageOrientation_ = v;
  ShowIndex(cbPDFPageOrientation, v);
  // TurnPage adjusts the six stored sizes for the new orientation before they are shown.
  TurnPage(v, pageWidthDots_, pageHeightDots_, marginLeftDots_, marginRightDots_, marginTopDots_, marginBottomDots_);
  ShowPDFSizes();
  if (attached_) attached_->SetPDFPageOrientation(v);
}

// ----------------------------------------------------------------------------------------------
// Attaching and showing an item

void TfrmExportOptions::SetExportTable(TExportTable* table, TExportItemState* state) {
  // Attaching the same item again shows nothing new; a null table also drops the state.
  if (table == attached_) return;
  attached_ = table;
  attachedState_ = table ? state : nullptr;
  ShowExportTable();
}

void TfrmExportOptions::StoreExportOrder() {
  // The list is emptied and filled again while an item is shown: that is no change of its order.
  if (!attachedState_ || showingTable_) return;
  // Rows without a field are skipped, so the stored order lists only field names present in the
  // list.
  std::vector<std::string> order;
  for (int i = 0; i < lstExportedFields->count(); ++i)
    if (const TExportField* f = FieldOf(lstExportedFields->item(i))) order.push_back(f->FieldName);
  attachedState_->ExportOrder = std::move(order);
}

void TfrmExportOptions::ForgetTable() {
  // Pointers into the old item are cleared first, then the lists are emptied with signals blocked,
  // so that no selection handler reaches the old item's data.
  currentXLSItem_ = nullptr;
  selectedPDFFontItem_ = nullptr;
  rtfDefaultFont_ = nullptr;
  rtfHeaderFont_ = nullptr;
  for (QListWidget* list : {static_cast<QListWidget*>(lstAvailableFields),
                            static_cast<QListWidget*>(lstExportedFields), lstXLSFields, lstXLSStyles}) {
    QSignalBlocker block(list);
    list->clear();
  }
  {
    QSignalBlocker b1(cbxFormatFields), b2(cbxUserFormats);
    cbxFormatFields->clear();
    cbxFormatFields->setCurrentIndex(-1);
    cbxUserFormats->setCurrentText(QString());
  }
  lstUserFormats->clear();
  // These lists keep their fixed rows and only lose the data pointers that referred to the item.
  for (QListWidget* list : {lstXLSOptions, lstPDFFonts})
    for (int i = 0; i < list->count(); ++i) list->item(i)->setData(DataRole, QVariant::fromValue<void*>(nullptr));
  FillCaptionsGrid();
  DrawFontSample(pbRTFDefaultFont);
  DrawFontSample(pbRTFHeaderFont);
  UpdateUserFormatButtons();
  UpdateStyleButtons();
}

void TfrmExportOptions::ShowExportTable() {
  showingTable_ = true;
  pcXLSDataFormat->setEnabled(false);
  // The guard restores the XLS format pages and clears showingTable_ on every way out, including
  // the early return and exceptions.
  struct TEndShowing {
    TfrmExportOptions* frame;
    ~TEndShowing() {
      frame->pcXLSDataFormat->setEnabled(true);
      frame->showingTable_ = false;
    }
  } endShowing{this};
  if (!attached_) {
    ForgetTable();
    return;
  }
  TExportTable& t = *attached_;

  SetFileName(t.FileName);
  SetShowFile(t.ShowFile());
  SetPrintFile(t.PrintFile());
  SetExportType(t.ExportType());
  // The click handler runs too, so its effects follow even when the type equals the one shown
  // before and SetExportType therefore changed nothing.
  rgExportTypeClick();
  SetGoToFirstRecord(t.GoToFirstRecord());
  SetSkipRecCount(t.SkipRecCount());
  SetExportRecCount(t.ExportRecCount());
  if (t.ExportRecCount() <= 0 && rbExportOnly->isChecked()) {
    // An item that exports all records shows so, whatever the item shown before it.
    rbExportAllRecords->setChecked(true);
    edExportRecCount->setEnabled(false);
    laExportRecCount_02->setEnabled(false);
  }
  SetAllowCaptions(t.AllowCaptions());
  SetIntegerFmt(t.IntegerFormat());
  SetFloatFmt(t.FloatFormat());
  SetDateFmt(t.DateFormat());
  SetTimeFmt(t.TimeFormat());
  SetDateTimeFmt(t.DateTimeFormat());
  SetCurrencyFmt(t.CurrencyFormat());
  SetBooleanTrue(t.BooleanTrue());
  SetBooleanFalse(t.BooleanFalse());
  SetNullString(t.NullString());
  SetHeader(t.Header());
  SetFooter(t.Footer());

  // These are pointers into the item, valid while it stays attached; ForgetTable clears them.
  rtfDefaultFont_ = &t.RTFDefaultFont();
  rtfHeaderFont_ = &t.RTFHeaderFont();
  DrawFontSample(pbRTFDefaultFont);
  DrawFontSample(pbRTFHeaderFont);
  SetOptions(t.Options<TRTFPageOptions>());

  SetOptions(t.Options<TXLSSheetOptions>());

  SetOptions(t.Options<THTMLPageOptions>());
  SetHTMLUseMultiFileExport(t.HTMLUseMultiFileExport());
  SetOptions(t.Options<THTMLPageSetOptions>());
  UpdateHTMLMultiFileControls();
  SetHTMLTemplate(t.HTMLTemplate());
  SetOptions(t.Options<THTMLBodyOptions>());
  SetOptions(t.HTMLTableSpacing());
  SetOptions(t.Options<THTMLTableLook>());
  ShowHTMLColors();

  SetOptions(t.Options<TXMLDeclaration>());
  SetOptions(t.Options<TSQLOptions>());
  SetOptions(t.Options<TTXTOptions>());
  SetOptions(t.Options<TCSVOptions>());

  SetOptions(t.PDFTableSpacing());
  // The format is set before the units and orientation, since a non-user format loads its own
  // sizes and the orientation then turns them; the item's points below replace whatever these
  // leave.
  SetPDFPageFormat(t.PDFPageFormat());
  SetPDFPageUnits(t.PDFPageUnits());
  SetPDFPageOrientation(t.PDFPageOrientation());
  // The item's own points: its size in units would lose a point in inches.
  pageWidthDots_ = t.PDFPageWidthDots;
  pageHeightDots_ = t.PDFPageHeightDots;
  marginLeftDots_ = t.PDFMarginLeftDots;
  marginRightDots_ = t.PDFMarginRightDots;
  marginTopDots_ = t.PDFMarginTopDots;
  marginBottomDots_ = t.PDFMarginBottomDots;
  ShowPDFSizes();
  selectedPDFFontItem_ = nullptr;

  // Field lists.
  lstAvailableFields->setUpdatesEnabled(false);
  lstExportedFields->setUpdatesEnabled(false);
  lstXLSFields->setUpdatesEnabled(false);
  lstAvailableFields->clear();
  lstExportedFields->clear();
  lstXLSFields->clear();
  currentXLSItem_ = nullptr;
  {
    QSignalBlocker b1(cbxFormatFields), b2(cbxUserFormats);
    cbxFormatFields->clear();
    cbxFormatFields->setCurrentIndex(-1);
    cbxUserFormats->setCurrentText(QString());
  }
  lstUserFormats->clear();
  // Every field gets a row in the Excel fields list; fields not exported also go to the available
  // list, and fields with a user format go to the combo, with custom formats also entered in the
  // tree.
  for (int i = 0; i < t.Fields.Count(); ++i) {
    TExportField& f = t.Fields[i];
    if (f.NotExported) lstAvailableFields->addItem(NewFieldItem(&f, imgAvailableField));
    auto* x = new QListWidgetItem(Q(f.FieldName));
    x->setData(DataRole, QVariant::fromValue<void*>(static_cast<TxlsFormat*>(f.XLSFieldFormat)));
    x->setData(ImageRole, imgExportedField);
    lstXLSFields->addItem(x);
    if (f.HasUserFormat()) {
      QSignalBlocker b(cbxFormatFields);
      cbxFormatFields->addItem(Q(f.FieldName), static_cast<int>(f.ColType));
      // The current index is reset after each addition, so no field is preselected in the combo.
      cbxFormatFields->setCurrentIndex(-1);
      if (f.CustomFormat) {
        auto* u = new QTreeWidgetItem(lstUserFormats, QStringList{Q(f.FieldName), "=", Q(f.UserFormat)});
        u->setData(0, ImageRole, imgUserFormat);
      }
    }
  }
  // The exported fields in the order the user set for the item.
  const std::vector<std::string> order = attachedState_ ? attachedState_->ExportOrder : std::vector<std::string>();
  for (TExportField* f : ExportedFieldsInOrder(t, order)) lstExportedFields->addItem(NewFieldItem(f, imgExportedField));
  lstAvailableFields->setUpdatesEnabled(true);
  lstExportedFields->setUpdatesEnabled(true);
  lstXLSFields->setUpdatesEnabled(true);
  FillCaptionsGrid();

  TxlsFormat* options[] = {&t.XLSHeaderFormat(), &t.XLSCaptionFormat(), &t.XLSAggregateFormat(),
                           &t.XLSFooterFormat()};
  // The first four rows are fixed: header, caption, aggregate and footer take the item's formats,
  // bounded by the list's count.
  for (int i = 0; i < 4 && i < lstXLSOptions->count(); ++i)
    lstXLSOptions->item(i)->setData(DataRole, QVariant::fromValue<void*>(options[i]));
  if (lstXLSOptions->count() > 0) lstXLSOptions->setCurrentRow(0);

  lstXLSStyles->setUpdatesEnabled(false);
  lstXLSStyles->clear();
  for (int i = 0; i < t.XLSStripFormats().Count(); ++i) AddXLSStyle(i);
  lstXLSStyles->setUpdatesEnabled(true);

  TPDFFont* fonts[] = {&t.PDFHeaderFont(), &t.PDFCaptionFont(), &t.PDFDataFont(), &t.PDFFooterFont()};
  for (int i = 0; i < 4 && i < lstPDFFonts->count(); ++i)
    lstPDFFonts->item(i)->setData(DataRole, QVariant::fromValue<void*>(fonts[i]));
  // The first font row is selected with signals blocked, and the font is then shown directly,
  // once.
  if (lstPDFFonts->count() > 0) {
    {
      QSignalBlocker b(lstPDFFonts);
      lstPDFFonts->setCurrentRow(0);
    }
    selectedPDFFontItem_ = lstPDFFonts->item(0);
    ShowPDFFont();
  }

  for (QListWidget* list : {static_cast<QListWidget*>(lstAvailableFields),
                            static_cast<QListWidget*>(lstExportedFields), lstXLSStyles})
    if (list->count() > 0) list->setCurrentRow(0);
  SyncXLSFieldList();
  if (lstXLSFields->count() > 0) {
    // Clearing the selection first leaves only row 0 selected in the Excel fields list.
    lstXLSFields->clearSelection();
    lstXLSFields->setCurrentRow(0);
  }
  UpdateUserFormatButtons();
  UpdateStyleButtons();
  // The attribute controls show the format of the active Excel list's item once the lists are
  // complete.
  pcXLSDataFormat->setEnabled(true);
  // The flag is cleared before pcXLSFormatsChange, so the handler acts as it would for a user
  // change; the guard clears it again harmlessly.
  showingTable_ = false;
  pcXLSFormatsChange();
}
