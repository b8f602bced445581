// The export options frame: the setter rule, showing an item, the pages per export type, the PDF
// page arithmetic, field moves, user formats and captions. Runs without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <string_view>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <tuple>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "VortaXLSPreviewBox.h"
#include "fruExportOptions.h"
#include "inifile.h"
#include "kivDialogs.h"
#include "locale.h"
#include "numfmt.h"

namespace {

// Creates the single QApplication that the widget tests need, at most once per process: later
// calls find the instance and return at once.
void EnsureApplication() {
  if (QApplication::instance()) return;
  // The platform plugin is picked when the application is constructed, so the offscreen platform
  // must be set before that. The last argument 1 overwrites any value already in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps references to argc and argv for its whole lifetime, so both are static
  // rather than locals that would be gone after this function returns.
  static int argc = 1;
  static char name[] = "wizard_tests";
  static char* argv[] = {name, nullptr};
  // The application is never deleted here; it stays alive for the rest of the process, which is
  // what makes the instance check above succeed on every later call.
  new QApplication(argc, argv);
}

// The frame with its dialogs answered by the test.
class TTestFrame : public TfrmExportOptions {
public:
  // Decides the outcome of every answered dialog below. When it is false, each override returns
  // false and leaves its output argument as it was, which the tests use to check what a cancelled
  // dialog leaves behind.
  bool confirm = true;
  QString fileAnswer;
  TColor colorAnswer = clBlue;
  QString inputAnswer;
  // Counts calls to all four overrides, whether they were accepted or cancelled.
  int dialogs = 0;

protected:
  // No real file dialog is shown. The chosen name is written only when the dialog is confirmed.
  bool ExecuteFileDialog(QFileDialog&, QString& fileName) override {
    ++dialogs;
    if (confirm) fileName = fileAnswer;
    return confirm;
  }
  bool PickColor(TColor& color) override {
    ++dialogs;
    if (confirm) color = colorAnswer;
    return confirm;
  }
  bool PickFont(TFont& font) override {
    ++dialogs;
    // Only the font name changes, so a test can tell that an accepted font dialog reached the item
    // by the name "Courier".
    if (confirm) font.Name = "Courier";
    return confirm;
  }
  // Answers the frame's text prompt, such as the one the user-format edit action opens, with
  // inputAnswer.
  bool InputQuery(const QString&, const QString&, QString& value) override {
    ++dialogs;
    if (confirm) value = inputAnswer;
    return confirm;
  }
};

// An item with the fields A (integer), B (float), C (date), D (string) and E (blob).
std::unique_ptr<TExportTable> MakeItem(bool shared = false) {
  // The flag is passed straight to the item's constructor; the shared-item test sets it to true.
  auto item = std::make_unique<TExportTable>(shared);
  struct F {
    const char* name;
    TVortaColType type;
    bool blob;
  };
  // Builds the fields in source order A to E with captions "Caption A" and so on. All of them
  // start as not exported, so a freshly attached item lists all five as available and none as
  // exported.
  for (const F& f : {F{"A", ectInteger, false}, F{"B", ectFloat, false}, F{"C", ectDate, false},
                     F{"D", ectString, false}, F{"E", ectString, true}}) {
    TExportField& field = item->Fields.Add();
    field.FieldName = f.name;
    field.Caption = std::string("Caption ") + f.name;
    field.ColType = f.type;
    field.IsBlob = f.blob;
    field.Width = 10;
    field.NotExported = true;
  }
  // The .xls extension is what the type-change tests expect to see replaced, for example by .html
  // when the type becomes HTML.
  item->FileName = "/tmp/out/report.xls";
  return item;
}

class ExportOptionsFrame : public ::testing::Test {
protected:
  // Each test gets a fresh frame and a fresh item, so settings made in one test never carry into
  // the next.
  void SetUp() override {
    EnsureApplication();
    frame = std::make_unique<TTestFrame>();
    item = MakeItem();
  }
  void Attach(TExportTable* t) {
    // The change handler is installed only after the table is attached, so anything reported
    // during the attachment itself is not collected in notices. The test that checks showing an
    // item installs its own handler before attaching.
    frame->SetExportTable(t);
    // Records the name of each reported property, in the order the reports arrive. The tests
    // compare these names against property names such as "XLSStripType".
    t->OnChangeEx = [this](TExportTable*, const std::string& name) { notices.push_back(name); };
  }
  template <class T>
  T* W(const char* name) const {
    // Looks a child up by its object name. A missing child is recorded as a failure that names the
    // object, and the null pointer is still returned to the caller.
    T* w = frame->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString Text(const char* edit) const { return W<QLineEdit>(edit)->text(); }
  // Collects the row texts in order, so a comparison checks both which fields a list holds and the
  // order they come in.
  QStringList Items(const char* list) const {
    QStringList out;
    auto* l = W<QListWidget>(list);
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
  }
  // Asks the frame's own PageShown instead of the widget's visibility, which works even though
  // most tests never show the frame.
  bool Shown(const char* page) const { return frame->PageShown(W<QWidget>(page)); }
  // Sets the current row, which is the row the add and remove button handlers act on.
  void Select(const char* list, int row) { W<QListWidget>(list)->setCurrentRow(row); }

  std::unique_ptr<TTestFrame> frame;
  std::unique_ptr<TExportTable> item;
  std::vector<std::string> notices;
};

// ----------------------------------------------------------------------------------------------
// The setter rule

struct TSetterCase {
  // Serves three purposes: it is the property name the single notice must carry, it is the case's
  // name in the test list, and it is the suffix of the generated test name.
  const char* name;
  std::function<void(TfrmExportOptions&)> setSame;   // the value the item holds
  std::function<void(TfrmExportOptions&)> setOther;  // another value
  std::function<QString(TfrmExportOptions&)> shown;  // what the control shows
  // The text the control must show once setOther has run, compared as a string even for check
  // boxes and radio groups.
  QString expectedShown;
  std::function<bool(const TExportTable&)> itemHas;  // the item holds the other value
};

QString EditText(TfrmExportOptions& f, const char* name) { return f.findChild<QLineEdit*>(name)->text(); }
// Turns a check box state into "on" or "off", so check boxes and edits can be compared in the same
// string shape.
QString Checked(TfrmExportOptions& f, const char* name) {
  return f.findChild<QCheckBox*>(name)->isChecked() ? "on" : "off";
}

// In each row, setSame hands the frame the value a freshly made item already holds: a literal
// default, or a value read back from the attached table. setOther hands it a different value. The
// expected texts show how values are displayed. A tab comma is shown as "#9", its character code
// after '#'. Link colour 0x123456 is shown as "#563412", lowest byte first. Landscape orientation
// is radio index 1 and ssRow is strip index 2.
const TSetterCase SetterCases[] = {
    {"ShowFile", [](TfrmExportOptions& f) { f.SetShowFile(false); }, [](TfrmExportOptions& f) { f.SetShowFile(true); },
     [](TfrmExportOptions& f) { return Checked(f, "chShowFile"); }, "on", [](const TExportTable& t) { return t.ShowFile(); }},
    {"SkipRecCount", [](TfrmExportOptions& f) { f.SetSkipRecCount(0); }, [](TfrmExportOptions& f) { f.SetSkipRecCount(25); },
     [](TfrmExportOptions& f) { return EditText(f, "edSkipRecCount"); }, "25",
     [](const TExportTable& t) { return t.SkipRecCount() == 25; }},
    {"FloatFormat", [](TfrmExportOptions& f) { f.SetFloatFmt("#,###,##0.00"); }, [](TfrmExportOptions& f) { f.SetFloatFmt("0.000"); },
     [](TfrmExportOptions& f) { return EditText(f, "edFloatFormat"); }, "0.000",
     [](const TExportTable& t) { return t.FloatFormat() == "0.000"; }},
    {"XLSSheetTitle", [](TfrmExportOptions& f) { f.Set<&TXLSSheetOptions::SheetTitle>("Sheet 1"); }, [](TfrmExportOptions& f) { f.Set<&TXLSSheetOptions::SheetTitle>("Data"); },
     [](TfrmExportOptions& f) { return EditText(f, "edXLSSheetTitle"); }, "Data",
     [](const TExportTable& t) { return t.Get<&TXLSSheetOptions::SheetTitle>() == "Data"; }},
    {"HTMLTitle", [](TfrmExportOptions& f) { f.Set<&THTMLPageOptions::Title>(""); }, [](TfrmExportOptions& f) { f.Set<&THTMLPageOptions::Title>("Report"); },
     [](TfrmExportOptions& f) { return EditText(f, "edHTMLTitle"); }, "Report",
     [](const TExportTable& t) { return t.Get<&THTMLPageOptions::Title>() == "Report"; }},
    {"HTMLCellPadding", [](TfrmExportOptions& f) { f.Set<&THTMLTableSpacing::CellPadding>(4); }, [](TfrmExportOptions& f) { f.Set<&THTMLTableSpacing::CellPadding>(7); },
     [](TfrmExportOptions& f) { return EditText(f, "edHTMLCellPadding"); }, "7",
     [](const TExportTable& t) { return t.Get<&THTMLTableSpacing::CellPadding>() == 7; }},
    {"XMLStandalone", [](TfrmExportOptions& f) { f.Set<&TXMLDeclaration::StandAlone>(false); }, [](TfrmExportOptions& f) { f.Set<&TXMLDeclaration::StandAlone>(true); },
     [](TfrmExportOptions& f) { return Checked(f, "chXMLStandalone"); }, "on",
     [](const TExportTable& t) { return t.Get<&TXMLDeclaration::StandAlone>(); }},
    {"SQLTableName", [](TfrmExportOptions& f) { f.SetSQLTableName(""); }, [](TfrmExportOptions& f) { f.SetSQLTableName("public.t"); },
     [](TfrmExportOptions& f) { return EditText(f, "edSQLTableName"); }, "public.t",
     [](const TExportTable& t) { return t.Get<&TSQLOptions::TableName>() == "public.t"; }},
    {"CSVComma", [](TfrmExportOptions& f) { f.Set<&TCSVOptions::CSVComma>(','); }, [](TfrmExportOptions& f) { f.Set<&TCSVOptions::CSVComma>('\t'); },
     [](TfrmExportOptions& f) { return EditText(f, "edCSVComma"); }, "#9",
     [](const TExportTable& t) { return t.Get<&TCSVOptions::CSVComma>() == '\t'; }},
    {"TXTSpacing", [](TfrmExportOptions& f) { f.Set<&TTXTOptions::TXTSpacing>(1); }, [](TfrmExportOptions& f) { f.Set<&TTXTOptions::TXTSpacing>(3); },
     [](TfrmExportOptions& f) { return EditText(f, "edTXTSpacing"); }, "3",
     [](const TExportTable& t) { return t.Get<&TTXTOptions::TXTSpacing>() == 3; }},
    {"PDFGridLineWidth", [](TfrmExportOptions& f) { f.Set<&TPDFTableSpacing::GridLineWidth>(f.AttachedTable()->Get<&TPDFTableSpacing::GridLineWidth>()); },
     [](TfrmExportOptions& f) { f.Set<&TPDFTableSpacing::GridLineWidth>(7); },
     [](TfrmExportOptions& f) { return EditText(f, "edPDFGridLineWidth"); }, "7",
     [](const TExportTable& t) { return t.Get<&TPDFTableSpacing::GridLineWidth>() == 7; }},
    {"HTMLLinkColor", [](TfrmExportOptions& f) { f.SetHTMLLinkColor(f.AttachedTable()->HTMLLinkColor()); },
     [](TfrmExportOptions& f) { f.SetHTMLLinkColor(0x123456); },
     [](TfrmExportOptions& f) { return f.findChild<QLabel*>("laHTMLLink")->property("sampleText").toString(); }, "#563412",
     [](const TExportTable& t) { return t.HTMLLinkColor() == 0x123456; }},
    {"RTFPageOrientation", [](TfrmExportOptions& f) { f.Set<&TRTFPageOptions::PageOrientation>(poPortrait); },
     [](TfrmExportOptions& f) { f.Set<&TRTFPageOptions::PageOrientation>(poLandscape); },
     [](TfrmExportOptions& f) { return QString::number(f.findChild<TRadioGroup*>("rgRTFPageOrientation")->ItemIndex()); }, "1",
     [](const TExportTable& t) { return t.Get<&TRTFPageOptions::PageOrientation>() == poLandscape; }},
    {"XLSStripType", [](TfrmExportOptions& f) { f.Set<&TXLSSheetOptions::StripType>(ssNone); }, [](TfrmExportOptions& f) { f.Set<&TXLSSheetOptions::StripType>(ssRow); },
     [](TfrmExportOptions& f) { return QString::number(f.findChild<TRadioGroup*>("rgXLSStripType")->ItemIndex()); }, "2",
     [](const TExportTable& t) { return t.XLSStripType() == ssRow; }},
};

class SetterRule : public ExportOptionsFrame, public ::testing::WithParamInterface<TSetterCase> {};

// Covers the setter rule for each case: an equal value changes nothing and reports nothing, while
// a different value reaches the control and the item with exactly one notice.
TEST_P(SetterRule, EqualValueDoesNothingOtherValueReachesControlAndItem) {
  const TSetterCase& c = GetParam();
  Attach(item.get());
  // The shown text is captured before the equal set, so the expectation after it proves that the
  // control was not rewritten.
  const QString before = c.shown(*frame);
  c.setSame(*frame);
  EXPECT_TRUE(notices.empty());
  EXPECT_EQ(c.shown(*frame), before);
  c.setOther(*frame);
  EXPECT_EQ(c.shown(*frame), c.expectedShown);
  EXPECT_TRUE(c.itemHas(*item));
  // Exactly one notice is required, and it must carry the case's name; ASSERT stops the case here
  // so that notices[0] is only read when it exists.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], c.name);
  // After the first setOther the item already holds the other value, so this second call counts as
  // an equal set and must add no notice.
  c.setOther(*frame);  // again: equal now
  EXPECT_EQ(notices.size(), 1u);
}

// The name generator builds each test name from the case name. These names contain no spaces,
// which keeps them valid as test names.
INSTANTIATE_TEST_SUITE_P(Properties, SetterRule, ::testing::ValuesIn(SetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No item is attached here: the setter still updates the frame's own getter and its edit, and
// there is no item for it to reach.
TEST_F(ExportOptionsFrame, WithoutItemSettersChangeOnlyTheFrame) {
  frame->Set<&TSQLOptions::CommitStatement>("END;");
  EXPECT_EQ(frame->Get<&TSQLOptions::CommitStatement>(), "END;");
  EXPECT_EQ(Text("edSQLCommitStatement"), "END;");
}

TEST_F(ExportOptionsFrame, TypingInAnEditSetsTheProperty) {
  Attach(item.get());
  // setText is a programmatic change, so this also checks that the frame reacts to text changes
  // that were not typed by the user.
  W<QLineEdit>("edHTMLIndexLinkTitle")->setText("Home");
  EXPECT_EQ(item->Get<&THTMLPageSetOptions::IndexLinkTitle>(), "Home");
  W<QCheckBox>("chSQLCreateTable")->click();
  EXPECT_TRUE(item->Get<&TSQLOptions::CreateTable>());
  W<QPlainTextEdit>("memHeader")->setPlainText("line 1\nline 2");
  EXPECT_EQ(item->Header(), "line 1\nline 2");
  // Each control reports the name of its own property, in the order the changes were made.
  EXPECT_EQ((std::vector<std::string>{"HTMLIndexLinkTitle", "SQLCreateTable", "Header"}), notices);
}

TEST_F(ExportOptionsFrame, ChoosingInARadioGroupSetsTheProperty) {
  Attach(item.get());
  const auto choose = [this](const char* group, int index) {
    // This assumes the radio buttons are found in item-index order, so the enum value can be used
    // directly as the button index.
    W<TRadioGroup>(group)->findChildren<QRadioButton*>().at(index)->click();
  };
  choose("rgXLSStripType", ssCol);
  EXPECT_EQ(item->XLSStripType(), ssCol);
  choose("rgRTFPageOrientation", poLandscape);
  EXPECT_EQ(item->Get<&TRTFPageOptions::PageOrientation>(), poLandscape);
  // Going back to ssNone is a change from ssCol, so a second XLSStripType notice is expected and
  // appears third in the list.
  choose("rgXLSStripType", ssNone);
  EXPECT_EQ(item->XLSStripType(), ssNone);
  EXPECT_EQ((std::vector<std::string>{"XLSStripType", "RTFPageOrientation", "XLSStripType"}), notices);
}

// ----------------------------------------------------------------------------------------------
// The exceptions of the rule

TEST_F(ExportOptionsFrame, FileNameIsAssignedToTheItemWithoutNotice) {
  // The file name is the exception to the rule: the edit writes it into the item directly, and no
  // change is reported.
  Attach(item.get());
  W<QLineEdit>("edFileName")->setText("/tmp/other.xls");
  EXPECT_EQ(item->FileName, "/tmp/other.xls");
  EXPECT_TRUE(notices.empty());
}

TEST_F(ExportOptionsFrame, EmptyFormatsBecomeTheirDefaults) {
  Attach(item.get());
  // The format is set to "0" first, so that the following empty value is a real change. Only then
  // does the empty text become the default "#,###,##0" in the frame, in its edit and in the item.
  frame->SetIntegerFmt("0");
  frame->SetIntegerFmt("");
  EXPECT_EQ(frame->IntegerFmt(), "#,###,##0");
  EXPECT_EQ(Text("edIntegerFormat"), "#,###,##0");
  EXPECT_EQ(item->IntegerFormat(), "#,###,##0");
  frame->SetBooleanTrue("");
  EXPECT_EQ(item->BooleanTrue(), "true");
  // Unlike the formats above, the null string has no default: an empty value stays empty in the
  // item.
  frame->SetNullString("");
  EXPECT_EQ(item->NullString(), "");
}

TEST_F(ExportOptionsFrame, StatementTermGivesTheItemItsFirstCharacter) {
  Attach(item.get());
  // The frame and its edit keep the whole text "/go", while the item receives only its first
  // character "/". An empty term gives the item an empty term.
  frame->Set<&TSQLOptions::StatementTerm>("/go");
  EXPECT_EQ(frame->Get<&TSQLOptions::StatementTerm>(), "/go");
  EXPECT_EQ(Text("edSQLStatementTerm"), "/go");
  EXPECT_EQ(item->Get<&TSQLOptions::StatementTerm>(), "/");
  frame->Set<&TSQLOptions::StatementTerm>("");
  EXPECT_EQ(item->Get<&TSQLOptions::StatementTerm>(), "");
}

TEST_F(ExportOptionsFrame, EncodingChangeOfLetterCaseOnlyIsIgnored) {
  Attach(item.get());
  // Sets the lower-case spelling first and clears the notices afterwards. That way the later
  // change that differs only in letter case can be seen to leave the value, the edit and the
  // notices untouched.
  frame->Set<&TXMLDeclaration::Encoding>("utf-8");
  notices.clear();
  frame->Set<&TXMLDeclaration::Encoding>("UTF-8");
  EXPECT_EQ(frame->Get<&TXMLDeclaration::Encoding>(), "utf-8");
  EXPECT_EQ(Text("edXMLEncoding"), "utf-8");
  EXPECT_TRUE(notices.empty());
}

TEST_F(ExportOptionsFrame, NullStringIsSharedByFormatsAndSQLPages) {
  Attach(item.get());
  // The SQL page and the formats page each have a null-string edit. Typing into one of them
  // updates the other and the item.
  W<QLineEdit>("edSQLNullString")->setText("NULL");
  EXPECT_EQ(Text("edNullString"), "NULL");
  EXPECT_EQ(item->NullString(), "NULL");
}

TEST_F(ExportOptionsFrame, RecordCountAboveZeroChoosesExportOnly) {
  Attach(item.get());
  // Any count above zero selects "export only" and enables the count edit. Clicking "all records"
  // sets the count back to 0 and disables the edit again.
  frame->SetExportRecCount(50);
  EXPECT_TRUE(W<QRadioButton>("rbExportOnly")->isChecked());
  EXPECT_TRUE(W<QLineEdit>("edExportRecCount")->isEnabled());
  W<QRadioButton>("rbExportAllRecords")->click();
  EXPECT_EQ(item->ExportRecCount(), 0);
  EXPECT_FALSE(W<QLineEdit>("edExportRecCount")->isEnabled());
}

TEST_F(ExportOptionsFrame, DetachingTheItemEmptiesTheListsOfItsObjects) {
  // Exports A, gives B a custom format and sets the type to XLS, so that the field, XLS and
  // user-format lists all have rows before the detach.
  item->Fields[0].NotExported = false;
  item->Fields[1].UserFormat = "0.000";
  item->Fields[1].CustomFormat = true;
  item->SetExportType(aeXLS);
  Attach(item.get());
  ASSERT_GT(W<QListWidget>("lstAvailableFields")->count(), 0);
  ASSERT_GT(W<QListWidget>("lstXLSFields")->count(), 0);
  // Passing null detaches the item. Lists built from the item's fields are emptied, and rows that
  // other lists keep have their item pointers cleared.
  frame->SetExportTable(nullptr);
  EXPECT_EQ(frame->AttachedTable(), nullptr);
  for (const char* name : {"lstAvailableFields", "lstExportedFields", "lstXLSFields", "lstXLSStyles"})
    EXPECT_EQ(W<QListWidget>(name)->count(), 0) << name;
  EXPECT_EQ(W<QComboBox>("cbxFormatFields")->count(), 0);
  EXPECT_EQ(W<QTreeWidget>("lstUserFormats")->topLevelItemCount(), 0);
  // These two lists keep their rows, but no row may still hold a pointer into the detached item
  // under DataRole.
  for (const char* name : {"lstXLSOptions", "lstPDFFonts"}) {
    auto* list = W<QListWidget>(name);
    for (int i = 0; i < list->count(); ++i)
      EXPECT_EQ(list->item(i)->data(TfrmExportOptions::DataRole).value<void*>(), nullptr) << name << " " << i;
  }
  EXPECT_EQ(frame->RTFDefaultFont(), nullptr);
  // The item went away: nothing the frame still does reaches it.
  item.reset();
  // Switching pages runs the page-change handlers after the item has been destroyed; they must
  // work without an item.
  W<QTabWidget>("Pages")->setCurrentWidget(W<QWidget>("tshXLS"));
  W<QTabWidget>("Pages")->setCurrentWidget(W<QWidget>("tshFields"));
}

TEST_F(ExportOptionsFrame, QuoteEditFollowsQuoteStrings) {
  Attach(item.get());
  // The quote edit is enabled only while strings are quoted.
  frame->Set<&TCSVOptions::CSVQuoteStrings>(false);
  EXPECT_FALSE(W<QLineEdit>("edCSVQuote")->isEnabled());
  frame->Set<&TCSVOptions::CSVQuoteStrings>(true);
  EXPECT_TRUE(W<QLineEdit>("edCSVQuote")->isEnabled());
}

TEST_F(ExportOptionsFrame, CharacterEditsReadCharacterText) {
  Attach(item.get());
  // A '#' followed by a number gives the character with that code: "#9" gives a tab, and "#0"
  // gives the NUL character.
  W<QLineEdit>("edCSVQuote")->setText("#9");
  EXPECT_EQ(item->Get<&TCSVOptions::CSVQuote>(), '\t');
  W<QLineEdit>("edCSVComma")->setText("#0");
  EXPECT_EQ(item->Get<&TCSVOptions::CSVComma>(), '\0');
  W<QLineEdit>("edCSVComma")->setText(";");
  // An empty or partial text is no character yet.
  for (const char* text : {"", "#x", ";;"}) {
    W<QLineEdit>("edCSVComma")->setText(text);
    EXPECT_EQ(item->Get<&TCSVOptions::CSVComma>(), ';') << text;
  }
}

TEST_F(ExportOptionsFrame, HTMLOptionsTravelBothWays) {
  // Fills a body options object and a table options object. It then copies them into the frame,
  // checks what the frame shows, and copies them back out into new objects to check that nothing
  // was lost on either pass.
  THTMLOptions body;
  body.SetBackgroundColor(0x010203);
  body.SetLinkColor(0x0A0B0C);
  body.TextFont().Name = "Verdana";
  body.AdvancedAttributes().SetText("onload=x");
  TTableOptions table;
  table.SetCellPadding(9);
  table.SetHeadersRowBgColor(0x00FF00);
  frame->AssignFromHTMLOptions(body);
  frame->AssignFromTableOptions(table);
  EXPECT_EQ(frame->HTMLBackgroundColor(), 0x010203);
  EXPECT_EQ(frame->HTMLFontName(), "Verdana");
  EXPECT_EQ(frame->Get<&THTMLBodyOptions::AdvancedAttributes>(), "onload=x");
  EXPECT_EQ(Text("edHTMLCellPadding"), "9");
  THTMLOptions body2;
  TTableOptions table2;
  frame->AssignToHTMLOptions(body2);
  frame->AssignToTableOptions(table2);
  EXPECT_EQ(body2.BackgroundColor(), 0x010203);
  EXPECT_EQ(body2.LinkColor(), 0x0A0B0C);
  EXPECT_EQ(body2.TextFont().Name, "Verdana");
  EXPECT_EQ(body2.AdvancedAttributes().Text(), body.AdvancedAttributes().Text());
  EXPECT_EQ(table2.CellPadding(), 9);
  EXPECT_EQ(table2.HeadersRowBgColor(), 0x00FF00);
}

// ----------------------------------------------------------------------------------------------
// Showing an item

TEST_F(ExportOptionsFrame, ShowExportTableFillsEveryControl) {
  // Sets a non-default value on nearly every page before attaching, so that a control that shows
  // the wrong source would show a default instead.
  item->SetShowFile(true);
  item->SetExportType(aeHTML);
  item->SetSkipRecCount(3);
  item->SetExportRecCount(7);
  item->SetAllowCaptions(false);
  item->SetDateFormat("dd.mm.yyyy");
  item->SetHeader("top");
  item->Set<&TXLSSheetOptions::PageHeader>("ph");
  item->SetHTMLUsingCSS(usExternal);
  item->SetHTMLCSSFileName("s.css");
  item->Set<&THTMLPageSetOptions::FileRecCount>(100);
  item->Set<&TXMLDeclaration::Encoding>("latin1");
  item->Set<&TSQLOptions::CommitRecCount>(500);
  item->Set<&TTXTOptions::TXTSpacing>(4);
  item->Set<&TCSVOptions::CSVQuote>('\'');
  item->Set<&TPDFTableSpacing::ColSpacing>(2.5);
  item->SetPDFPageUnits(unDot);
  item->SetPDFPageFormat(pfA4);
  item->Fields[1].NotExported = false;
  item->Fields[3].NotExported = false;
  item->Fields[1].CustomFormat = true;
  item->Fields[1].UserFormat = "0.0";
  Attach(item.get());

  // The item's name still ends in .xls, but the type is HTML, so the shown name carries the .html
  // extension.
  EXPECT_EQ(Text("edFileName"), "/tmp/out/report.html");
  EXPECT_TRUE(W<QCheckBox>("chShowFile")->isChecked());
  EXPECT_EQ(W<TRadioGroup>("rgExportType")->ItemIndex(), aeHTML);
  EXPECT_EQ(Text("edSkipRecCount"), "3");
  EXPECT_EQ(Text("edExportRecCount"), "7");
  EXPECT_TRUE(W<QRadioButton>("rbExportOnly")->isChecked());
  EXPECT_FALSE(W<QCheckBox>("chAllowCaptions")->isChecked());
  EXPECT_EQ(Text("edDateFormat"), "dd.mm.yyyy");
  // The integer format was never set, so its default is shown.
  EXPECT_EQ(Text("edIntegerFormat"), "#,###,##0");
  EXPECT_EQ(W<QPlainTextEdit>("memHeader")->toPlainText(), "top");
  EXPECT_EQ(Text("edXLSPageHeader"), "ph");
  EXPECT_EQ(Text("edXLSSheetTitle"), "Sheet 1");
  EXPECT_TRUE(W<QRadioButton>("rbExternal")->isChecked());
  EXPECT_TRUE(W<QLineEdit>("edHTMLCSSFileName")->isEnabled());
  EXPECT_EQ(Text("edHTMLCSSFileName"), "s.css");
  EXPECT_EQ(Text("edHTMLFileRecCount"), "100");
  EXPECT_EQ(Text("edHTMLIndexLinkTemplate"), "Page_");
  EXPECT_EQ(W<QComboBox>("cbxHTMLTemplate")->currentIndex(), htClassic);
  EXPECT_EQ(frame->HTMLHeadersRowBgColor(), item->HTMLHeadersRowBgColor());
  EXPECT_EQ(Text("edXMLEncoding"), "latin1");
  EXPECT_EQ(Text("edSQLCommitRecCount"), "500");
  EXPECT_EQ(Text("edSQLCommitStatement"), "COMMIT;");
  EXPECT_EQ(Text("edTXTSpacing"), "4");
  EXPECT_EQ(Text("edCSVQuote"), "'");
  // The expected text goes through the same FormatFloat with "0.0" as the frame, so the comparison
  // holds whatever decimal separator the locale uses.
  EXPECT_EQ(W<QLineEdit>("edPDFColSpacing")->text(), QString::fromStdString(FormatFloat("0.0", 2.5)));
  EXPECT_EQ(W<QComboBox>("cbPDFPageFormat")->currentIndex(), pfA4);
  // The units are dots, so the A4 size appears as 595 by 841.
  EXPECT_EQ(Text("edPDFPageWidth"), "595");
  EXPECT_EQ(Text("edPDFPageHeight"), "841");
  EXPECT_EQ(frame->RTFHeaderFont(), &item->RTFHeaderFont());

  // The available list holds the not-exported fields A, C and E in source order. The exported list
  // holds B and D. The Excel field list puts the exported fields first and the rest after them.
  EXPECT_EQ(Items("lstAvailableFields"), (QStringList{"A", "C", "E"}));
  EXPECT_EQ(Items("lstExportedFields"), (QStringList{"B", "D"}));
  EXPECT_EQ(Items("lstXLSFields"), (QStringList{"B", "D", "A", "C", "E"}));
  auto* formatFields = W<QComboBox>("cbxFormatFields");
  // The format-field combo lists three of the five fields, with C third, and it starts with no
  // field chosen.
  ASSERT_EQ(formatFields->count(), 3);
  EXPECT_EQ(formatFields->itemText(2), "C");
  EXPECT_EQ(formatFields->currentIndex(), -1);
  auto* userFormats = W<QTreeWidget>("lstUserFormats");
  // Only B has a custom format, so the user-format list has one row: column 0 holds the field name
  // and column 2 its format.
  ASSERT_EQ(userFormats->topLevelItemCount(), 1);
  EXPECT_EQ(userFormats->topLevelItem(0)->text(0), "B");
  EXPECT_EQ(userFormats->topLevelItem(0)->text(2), "0.0");
  EXPECT_EQ(W<QTableWidget>("sgrCaptions")->rowCount(), 5);
  EXPECT_EQ(frame->SelectedPDFFontItem(), W<QListWidget>("lstPDFFonts")->item(0));
  EXPECT_FALSE(frame->ShowingTable());
  EXPECT_TRUE(W<QWidget>("pcXLSDataFormat")->isEnabled());
  // Showing hands every item its own value: no change is reported.
  EXPECT_TRUE(notices.empty());
}

// Unlike Attach, the handler is installed before the item is attached, so any report made while
// the item is being shown would be collected.
TEST_F(ExportOptionsFrame, ShowingAnItemReportsNoChange) {
  std::vector<std::string> seen;
  item->OnChangeEx = [&](TExportTable*, const std::string& n) { seen.push_back(n); };
  frame->SetExportTable(item.get());
  // gtest builds the streamed message only when the expectation fails, so front() is only reached
  // when seen is not empty.
  EXPECT_TRUE(seen.empty()) << seen.front();
}

TEST_F(ExportOptionsFrame, AttachingTheAttachedItemShowsNothingAnew) {
  Attach(item.get());
  // The name is changed behind the frame's back. Attaching the same item again must not re-read
  // it, so the edit still shows the old name.
  item->FileName = "/tmp/changed.xls";
  frame->SetExportTable(item.get());
  EXPECT_EQ(Text("edFileName"), "/tmp/out/report.xls");
}

TEST_F(ExportOptionsFrame, SwitchingItemsShowsTheSecondItemsValues) {
  auto other = MakeItem();
  other->Set<&TCSVOptions::CSVQuote>('|');
  other->SetGoToFirstRecord(false);
  other->SetPDFPageFormat(pfA5);
  other->SetPDFPageOrientation(poLandscape);
  Attach(item.get());
  // Attaching the already attached item again shows nothing new, so the real switches are the ones
  // to other and then back to item.
  item->SetPDFPageFormat(pfA4);
  frame->SetExportTable(item.get());
  frame->SetExportTable(other.get());
  EXPECT_EQ(Text("edCSVQuote"), "|");
  EXPECT_FALSE(W<QCheckBox>("chGoToFirstRecord")->isChecked());
  EXPECT_EQ(frame->PDFPageWidthDots(), other->PDFPageWidthDots);
  EXPECT_EQ(frame->PDFPageHeightDots(), other->PDFPageHeightDots);
  frame->SetExportTable(item.get());
  // Back on the first item, its own default quote '"' is shown again, so no value of the other
  // item carries over.
  EXPECT_EQ(Text("edCSVQuote"), "\"");
  EXPECT_TRUE(W<QCheckBox>("chGoToFirstRecord")->isChecked());
  other->SetExportRecCount(20);
  frame->SetExportTable(other.get());
  // The record-count radio choice is rebuilt from each item. Other's count of 20 selects "export
  // only", and item's zero brings back "all records" with the count edit disabled.
  EXPECT_TRUE(W<QRadioButton>("rbExportOnly")->isChecked());
  frame->SetExportTable(item.get());
  EXPECT_TRUE(W<QRadioButton>("rbExportAllRecords")->isChecked());
  EXPECT_FALSE(W<QLineEdit>("edExportRecCount")->isEnabled());
}

// ----------------------------------------------------------------------------------------------
// Pages per export type

struct TPagesCase {
  TAllowedExport type;
  const char* shown;  // the option pages shown, by letter: H html, X xls, S sql, R rtf, M xml, A ascii, P pdf,
                      // F formats, C captions, D header/footer, L excel field list
};

// Each row lists the letters of the pages that must be shown for one type; every other lettered
// page must be hidden. DBF shows none of the lettered pages, and no type is given as "FD".
const TPagesCase PagesCases[] = {
    {aeXLS, "XFCDL"}, {aeWord, "RFCD"}, {aeRTF, "RFCD"}, {aeHTML, "HFCD"}, {aeTXT, "AFCD"},
    {aeXML, "MF"},    {aeDBF, ""},      {aePDF, "PFCD"}, {aeCSV, "AFCD"}, {aeDIFF, "FCD"},
    {aeSylk, "FCD"},  {aeLaTeX, "FCD"}, {aeSQL, "SD"},   {aeClipboard, "FCD"}, {aeNone, "FD"},
};

class PagesByType : public ExportOptionsFrame, public ::testing::WithParamInterface<TPagesCase> {};

TEST_P(PagesByType, ShowsTheTypesPages) {
  const TPagesCase& c = GetParam();
  // The frame is first moved to a different type, so that setting the case's type is a real change
  // even if the frame started on it.
  frame->SetExportType(c.type == aeXLS ? aeHTML : aeXLS);
  frame->SetExportType(c.type);
  const std::pair<char, const char*> pages[] = {
      {'H', "tshHTML"},    {'X', "tshXLS"},     {'S', "tshSQL"},      {'R', "tshRTF"},
      {'M', "tshXML"},     {'A', "tshASCII"},   {'P', "tshPDF"},      {'F', "tshFormats"},
      {'C', "tshCaptions"}, {'D', "tshHeaderFooter"}, {'L', "tshXLSFields"}};
  const std::string shown = c.shown;
  // Each lettered page must be shown exactly when its letter appears in the case's string.
  for (const auto& [letter, page] : pages)
    EXPECT_EQ(Shown(page), shown.find(letter) != std::string::npos) << page;
  EXPECT_TRUE(Shown("tshExportType"));
  EXPECT_TRUE(Shown("tshFields"));
  // The file name edit and the browse button are usable only for types that write a file.
  // Show-file is disabled only for the clipboard, and the user-format box is hidden only when no
  // type is set.
  const bool file = c.type != aeClipboard && c.type != aeNone;
  EXPECT_EQ(W<QLineEdit>("edFileName")->isEnabled(), file);
  EXPECT_EQ(W<QWidget>("bBrowse")->isEnabled(), file);
  EXPECT_EQ(W<QCheckBox>("chShowFile")->isEnabled(), c.type != aeClipboard);
  EXPECT_EQ(W<QWidget>("gbUserFormat")->isHidden(), c.type == aeNone);
  // No radio item is selected when no type is set; otherwise the selected index equals the type's
  // value.
  EXPECT_EQ(W<TRadioGroup>("rgExportType")->ItemIndex(), c.type == aeNone ? -1 : static_cast<int>(c.type));
}

INSTANTIATE_TEST_SUITE_P(Types, PagesByType, ::testing::ValuesIn(PagesCases),
                         [](const auto& info) { return std::to_string(info.param.type); });

TEST_F(ExportOptionsFrame, SaveDialogFollowsTheType) {
  // The save dialog's filter and default suffix follow the type. The clipboard writes no file, so
  // the earlier suffix "txt" stays.
  frame->SetExportType(aeTXT);
  auto* dialog = W<QFileDialog>("sdExportFile");
  EXPECT_EQ(dialog->nameFilters(), QStringList{"Text files (*.txt)"});
  EXPECT_EQ(dialog->defaultSuffix(), "txt");
  frame->SetExportType(aeClipboard);
  EXPECT_EQ(dialog->defaultSuffix(), "txt");
}

TEST_F(ExportOptionsFrame, TypeChangeReplacesTheExtension) {
  Attach(item.get());
  // SetItemIndex alone is not relied on to run the click handler, so the handler is called by hand
  // to simulate the user's choice.
  W<TRadioGroup>("rgExportType")->SetItemIndex(aeHTML);
  frame->rgExportTypeClick();
  EXPECT_EQ(frame->FileName(), "/tmp/out/report.html");
  EXPECT_EQ(item->FileName, "/tmp/out/report.html");
  EXPECT_EQ(item->ExportType(), aeHTML);
  // There is no extension after the last slash here, so ".csv" is appended, and the dot in the
  // folder name "dir.v2" is left alone.
  frame->SetFileName("/tmp/dir.v2/name");
  frame->SetExportType(aeCSV);
  EXPECT_EQ(frame->FileName(), "/tmp/dir.v2/name.csv");
  frame->SetFileName("");
  // An empty name stays empty, and the clipboard type leaves "x.xml" unchanged because it writes
  // no file.
  frame->SetExportType(aeXML);
  EXPECT_EQ(frame->FileName(), "");
  frame->SetFileName("x.xml");
  frame->SetExportType(aeClipboard);
  EXPECT_EQ(frame->FileName(), "x.xml");
}

TEST_F(ExportOptionsFrame, SharedItemKeepsHiddenPagesAndDisabledFileControlsOff) {
  auto shared = MakeItem(true);
  Attach(item.get());
  frame->SetExportType(aeClipboard);
  frame->SetExportTable(shared.get());  // the shared item is XLS: the file controls stay disabled
  EXPECT_FALSE(W<QLineEdit>("edFileName")->isEnabled());
  // A page hidden by hand while a shared item is attached stays hidden when the type changes,
  // although the new type's own page is still shown.
  frame->SetPageShown(W<QWidget>("tshCaptions"), false);
  frame->SetExportType(aeHTML);
  EXPECT_FALSE(Shown("tshCaptions"));
  EXPECT_TRUE(Shown("tshHTML"));
}

TEST_F(ExportOptionsFrame, BrowseSetsTheChosenName) {
  Attach(item.get());
  frame->fileAnswer = "/tmp/chosen.xls";
  // The answered dialog returns fileAnswer, which reaches the item. A cancelled dialog leaves the
  // earlier name in place.
  frame->bBrowseClick();
  EXPECT_EQ(item->FileName, "/tmp/chosen.xls");
  frame->confirm = false;
  frame->bBrowseClick();
  EXPECT_EQ(item->FileName, "/tmp/chosen.xls");
}

// The seven number edits refuse printable characters that are not digits, typed or pasted; every
// editing key and shortcut works: "select all and type 500" gives 500.
TEST_F(ExportOptionsFrame, NumberEditsRefuseOnlyCharactersThatAreNoDigits) {
  // Each of the seven edits goes through the same keystroke sequence; SCOPED_TRACE names the edit
  // in any failure.
  for (const char* name : {"edSkipRecCount", "edExportRecCount", "edSQLCommitRecCount", "edHTMLFileRecCount",
                           "edHTMLCellPadding", "edHTMLCellSpacing", "edHTMLBorder"}) {
    SCOPED_TRACE(name);
    auto* edit = W<QLineEdit>(name);
    // Some of these edits are disabled for the item's current state, and a disabled edit takes no
    // keys, so each one is enabled first.
    edit->setEnabled(true);
    edit->setText("5000");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selected "5000", so the typed text replaces it. 'x', '-' and the space are refused,
    // which leaves "500".
    QTest::keyClicks(edit, "5x0-0 ");
    EXPECT_EQ(edit->text(), "500");
    // Delete takes the "5" (the HTML table's edits show the value at once: "0").
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_TRUE(edit->text() == "00" || edit->text() == "0") << edit->text().toStdString();
    // Copy, cut and paste; pasted text gets in only when it is all digits.
    edit->setText("42");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // The HTML table's edits hold at most 1000 and clamp what goes beyond it.
    const QString pasted = std::string_view(name).rfind("edHTMLCell", 0) == 0 || std::string_view(name) == "edHTMLBorder"
                               ? "1000"
                               : "4242";
    EXPECT_EQ(edit->text(), pasted);
    // "7a" is not all digits, so the paste is refused and the text stays as it was.
    QApplication::clipboard()->setText("7a");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), pasted);
  }
  W<QLineEdit>("edSkipRecCount")->setText("");
  // With the edit emptied, typing "500" gives a skip count of 500.
  QTest::keyClicks(W<QLineEdit>("edSkipRecCount"), "500");
  EXPECT_EQ(frame->SkipRecCount(), 500);
  W<QLineEdit>("edSkipRecCount")->setText("12ab");  // set by the program: no whole number
  EXPECT_EQ(frame->SkipRecCount(), 0);
}

// A number beyond what its option takes (however many digits) is clamped to the largest value the
// option takes: the item gets it, the edit shows it, and a tooltip at the edit says so. A number in
// the range is taken without a word.
TEST_F(ExportOptionsFrame, NumberEditsClampANumberBeyondTheirRangeAndSaySo) {
  // The frame is shown so that a tooltip can appear at its edits.
  Attach(item.get());
  frame->show();
  struct Case {
    const char* edit;
    const TTemplateKey& key;
    std::function<int(const TExportTable&)> value;
  };
  // Each edit is paired with the template key that holds its range and with the item getter that
  // reads back what the edit stored.
  const Case cases[] = {
      {"edSkipRecCount", TemplateKeys::SkipRecCount, &TExportTable::SkipRecCount},
      {"edExportRecCount", TemplateKeys::ExportRecCount, &TExportTable::ExportRecCount},
      {"edSQLCommitRecCount", TemplateKeys::SQLCommitRecCount, &TExportTable::Get<&TSQLOptions::CommitRecCount>},
      {"edHTMLFileRecCount", TemplateKeys::HTMLFileRecCount, &TExportTable::Get<&THTMLPageSetOptions::FileRecCount>},
      {"edTXTSpacing", TemplateKeys::TXTSpacing, &TExportTable::Get<&TTXTOptions::TXTSpacing>},
      {"edHTMLCellPadding", TemplateKeys::HTMLCellPadding, &TExportTable::Get<&THTMLTableSpacing::CellPadding>},
      {"edHTMLCellSpacing", TemplateKeys::HTMLCellSpacing, &TExportTable::Get<&THTMLTableSpacing::CellSpacing>},
      {"edHTMLBorder", TemplateKeys::HTMLBorderWidth, &TExportTable::Get<&THTMLTableSpacing::Border>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    // A key without a range falls back to the largest int, 2147483647, as the upper limit.
    const int hi = c.key.Range() ? static_cast<int>(c.key.Range()->Hi) : 2147483647;
    auto* edit = W<QLineEdit>(c.edit);
    edit->setEnabled(true);
    // Any tooltip left from the previous case is hidden, and the test waits until it is gone, so
    // the visibility checks below refer to this case only.
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    edit->clear();
    // A value inside the range is stored without a tooltip.
    QTest::keyClicks(edit, "7");
    EXPECT_EQ(c.value(*item), 7);
    EXPECT_FALSE(QToolTip::isVisible());

    edit->clear();
    // The 23 nines overflow an int, yet the edit and the item both end at the range's upper limit.
    // The tooltip names the range and ends with "<limit> used".
    QTest::keyClicks(edit, "99999999999999999999999");
    EXPECT_EQ(c.value(*item), hi);
    EXPECT_EQ(edit->text(), QString::number(hi));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().endsWith(QString::number(hi) + " used")) << QToolTip::text().toStdString();
    EXPECT_TRUE(QToolTip::text().contains("outside 0-" + QString::number(hi))) << QToolTip::text().toStdString();
  }
}

// ----------------------------------------------------------------------------------------------
// PDF page arithmetic

TEST_F(ExportOptionsFrame, ColumnSpacingIsRewrittenInItsFormat) {
  Attach(item.get());
  // "1" is stored as 1.0 and rewritten in the "0.0" format. A text that is not a number, such as
  // "abc", leaves the stored 1.0 unchanged.
  W<QLineEdit>("edPDFColSpacing")->setText("1");
  EXPECT_EQ(Text("edPDFColSpacing"), QString::fromStdString(FormatFloat("0.0", 1.0)));
  EXPECT_EQ(item->Get<&TPDFTableSpacing::ColSpacing>(), 1.0);
  W<QLineEdit>("edPDFColSpacing")->setText("abc");
  EXPECT_EQ(frame->Get<&TPDFTableSpacing::ColSpacing>(), 1.0);
}

TEST_F(ExportOptionsFrame, LeavingTheWidthEditMakesTheFormatUser) {
  Attach(item.get());
  frame->SetPDFPageFormat(pfA4);
  // Leaving the width edit turns the format into a user format even when the width was not
  // changed; the width stays at 595 dots.
  frame->edPDFPageWidthExit();
  EXPECT_EQ(frame->PDFPageFormat(), pfUser);
  EXPECT_EQ(item->PDFPageFormat(), pfUser);
  EXPECT_EQ(frame->PDFPageWidthDots(), 595);
}

TEST_F(ExportOptionsFrame, MarginsInInchesKeepTheirPoints) {
  Attach(item.get());
  frame->SetPDFPageUnits(unDot);
  frame->SetPDFPageMarginLeft(85);
  // At 72 dots per inch, as these numbers show, 85 dots are shown as 1.18 inches. Converting 1.18
  // back would give 84.96, but leaving the unchanged edit must keep the stored 85.
  frame->SetPDFPageUnits(unInch);
  EXPECT_EQ(Text("edPDFPageMarginLeft"), QString::fromStdString(FormatFloat("0.00", 1.18)));
  frame->edPDFPageMarginLeftExit();  // left unchanged
  EXPECT_EQ(frame->PDFMarginLeftDots(), 85);
  EXPECT_EQ(item->PDFMarginLeftDots, 85);
  // 1.5 inches times 72 gives 108 dots. The text "wide" that follows is no number and keeps 108.
  W<QLineEdit>("edPDFPageMarginLeft")->setText(QString::fromStdString(FormatFloat("0.00", 1.5)));
  frame->edPDFPageMarginLeftExit();
  EXPECT_EQ(frame->PDFMarginLeftDots(), 108);
  EXPECT_EQ(item->PDFMarginLeftDots, 108);
  W<QLineEdit>("edPDFPageMarginLeft")->setText("wide");
  frame->edPDFPageMarginLeftExit();
  EXPECT_EQ(frame->PDFMarginLeftDots(), 108);
}

TEST_F(ExportOptionsFrame, OrientationTurnsSizeAndMargins) {
  Attach(item.get());
  frame->SetPDFPageUnits(unDot);
  frame->SetPDFPageFormat(pfA4);
  frame->SetPDFPageMarginLeft(84);
  frame->SetPDFPageMarginRight(42);
  frame->SetPDFPageMarginTop(56);
  frame->SetPDFPageMarginBottom(56);
  // Landscape swaps width and height and turns the margins with the page. Old left 84 becomes top,
  // old right 42 becomes bottom, and old top and bottom, both 56, become left and right. The
  // change reaches the edits and the item.
  frame->SetPDFPageOrientation(poLandscape);
  EXPECT_EQ(frame->PDFPageWidthDots(), 841);
  EXPECT_EQ(frame->PDFPageHeightDots(), 595);
  EXPECT_EQ((std::vector<int>{frame->PDFMarginLeftDots(), frame->PDFMarginRightDots(), frame->PDFMarginTopDots(),
                              frame->PDFMarginBottomDots()}),
            (std::vector<int>{56, 56, 84, 42}));
  EXPECT_EQ(Text("edPDFPageWidth"), "841");
  EXPECT_EQ(Text("edPDFPageMarginTop"), "84");
  EXPECT_EQ(item->PDFPageWidthDots, 841);
  EXPECT_EQ(item->PDFMarginTopDots, 84);
  // Turning back to portrait gives exactly the original size and margins.
  frame->SetPDFPageOrientation(poPortrait);
  EXPECT_EQ((std::vector<int>{frame->PDFPageWidthDots(), frame->PDFPageHeightDots(), frame->PDFMarginLeftDots(),
                              frame->PDFMarginRightDots(), frame->PDFMarginTopDots(), frame->PDFMarginBottomDots()}),
            (std::vector<int>{595, 841, 84, 42, 56, 56}));
}

TEST_F(ExportOptionsFrame, StandardFormatTakesItsPortraitSize) {
  Attach(item.get());
  frame->SetPDFPageOrientation(poLandscape);
  // Choosing a standard format while in landscape takes that format's portrait size, A5 at 419 by
  // 595, with no turning.
  W<QComboBox>("cbPDFPageFormat")->setCurrentIndex(pfA5);
  EXPECT_EQ(frame->PDFPageWidthDots(), 419);
  EXPECT_EQ(frame->PDFPageHeightDots(), 595);
  EXPECT_EQ(item->PDFPageFormat(), pfA5);
}

TEST_F(ExportOptionsFrame, UnitsReshowTheSizes) {
  Attach(item.get());
  frame->SetPDFPageFormat(pfA4);
  // 595 dots are shown as 210 millimetres in the "0" format (595 / 72 × 25.4 ≈ 209.9). In inches
  // they are 8.26 in "0.00". The stored dots stay at 595 and the item takes the new units.
  W<QComboBox>("cbPDFPageUnits")->setCurrentIndex(unMillimeter);
  EXPECT_EQ(Text("edPDFPageWidth"), "210");
  EXPECT_EQ(frame->PDFNumberFormat(), "0");
  W<QComboBox>("cbPDFPageUnits")->setCurrentIndex(unInch);
  EXPECT_EQ(Text("edPDFPageWidth"), QString::fromStdString(FormatFloat("0.00", 8.26)));
  EXPECT_EQ(frame->PDFPageWidthDots(), 595);
  EXPECT_EQ(item->PDFPageUnits(), unInch);
}

// ----------------------------------------------------------------------------------------------
// Field lists

TEST_F(ExportOptionsFrame, RemovingAFieldKeepsTheSourceOrder) {
  // A and C are exported, so the available list starts as B, D, E.
  for (int i : {0, 2}) item->Fields[i].NotExported = false;  // A and C exported
  Attach(item.get());
  EXPECT_EQ(Items("lstAvailableFields"), (QStringList{"B", "D", "E"}));
  Select("lstExportedFields", 0);
  // A returns to the available list at its source position, ahead of B, not at the end. The
  // current row stays 0, so the next click removes C.
  frame->bDelOneExportedFieldClick();
  EXPECT_EQ(Items("lstAvailableFields"), (QStringList{"A", "B", "D", "E"}));
  EXPECT_TRUE(item->Fields[0].NotExported);
  EXPECT_EQ(W<QListWidget>("lstExportedFields")->currentRow(), 0);
  frame->bDelOneExportedFieldClick();
  EXPECT_EQ(Items("lstAvailableFields"), (QStringList{"A", "B", "C", "D", "E"}));
  // The exported list is now empty and nothing is selected, so the click changes nothing.
  frame->bDelOneExportedFieldClick();  // nothing selected: nothing happens
  EXPECT_EQ(Items("lstAvailableFields").size(), 5);
}

TEST_F(ExportOptionsFrame, AddAllKeepsTheAvailableOrderBeforeTheExported) {
  // D is exported and E is removed from the fields, which leaves A, B and C available.
  item->Fields[3].NotExported = false;  // D exported
  item->Fields.Delete(4);
  Attach(item.get());
  // The available fields are placed in their order ahead of the already exported D, and every
  // field is then marked as exported.
  frame->bAddAllExportedFieldClick();
  EXPECT_EQ(Items("lstExportedFields"), (QStringList{"A", "B", "C", "D"}));
  EXPECT_TRUE(Items("lstAvailableFields").isEmpty());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(item->Fields[i].NotExported);
  EXPECT_EQ(Items("lstXLSFields"), (QStringList{"A", "B", "C", "D"}));
}

TEST_F(ExportOptionsFrame, AddOneAppendsAndSelectsTheNextField) {
  Attach(item.get());
  Select("lstAvailableFields", 1);
  // B is appended to the exported list. The selection moves to C, the row that took B's place, and
  // the Excel list puts the exported B first.
  frame->bAddOneExportedFieldClick();
  EXPECT_EQ(Items("lstExportedFields"), (QStringList{"B"}));
  EXPECT_FALSE(item->Fields[1].NotExported);
  EXPECT_EQ(W<QListWidget>("lstAvailableFields")->currentItem()->text(), "C");
  EXPECT_EQ(Items("lstXLSFields"), (QStringList{"B", "A", "C", "D", "E"}));
}

TEST_F(ExportOptionsFrame, DraggingWithinAListReorders) {
  for (int i = 0; i < 3; ++i) item->Fields[i].NotExported = false;
  Attach(item.get());
  auto* exported = W<QListWidget>("lstExportedFields");
  Select("lstExportedFields", 2);
  // The arguments are the target list, the source list and the drop row. Dropping the selected C
  // at row 0 gives C, A, B with C still current. Dropping the first row at row 2 then moves C to
  // the end, giving A, B, C.
  frame->FieldListDragDrop(exported, exported, 0);
  EXPECT_EQ(Items("lstExportedFields"), (QStringList{"C", "A", "B"}));
  EXPECT_EQ(exported->currentItem()->text(), "C");
  Select("lstExportedFields", 0);
  frame->FieldListDragDrop(exported, exported, 2);
  EXPECT_EQ(Items("lstExportedFields"), (QStringList{"A", "B", "C"}));
}

TEST_F(ExportOptionsFrame, DraggingBetweenListsMovesLikeTheButtons) {
  item->Fields[0].NotExported = false;
  Attach(item.get());
  Select("lstAvailableFields", 2);  // D
  // D is dragged from the available list onto row 0 of the exported list. It is appended after A,
  // as the add button would do, so the drop row is not used as a position.
  frame->FieldListDragDrop(W<QListWidget>("lstExportedFields"), W<QListWidget>("lstAvailableFields"), 0);
  EXPECT_EQ(Items("lstExportedFields"), (QStringList{"A", "D"}));
  EXPECT_FALSE(item->Fields[3].NotExported);
  Select("lstExportedFields", 0);
  // A returns to the available list at its source position, ahead of B, and is marked not exported
  // again.
  frame->FieldListDragDrop(W<QListWidget>("lstAvailableFields"), W<QListWidget>("lstExportedFields"), 3);
  EXPECT_EQ(Items("lstAvailableFields"), (QStringList{"A", "B", "C", "E"}));
  EXPECT_TRUE(item->Fields[0].NotExported);
}

TEST_F(ExportOptionsFrame, WithNoExportedFieldTheExcelListMarksAllButBlobs) {
  item->Fields[0].NotExported = false;
  Attach(item.get());
  Select("lstExportedFields", 0);
  // After removing every exported field, the Excel list marks all fields with image 1, except the
  // blob E, which gets 0.
  frame->bDelAllExportedFieldClick();
  auto* xls = W<QListWidget>("lstXLSFields");
  for (int i = 0; i < xls->count(); ++i)
    EXPECT_EQ(xls->item(i)->data(TfrmExportOptions::ImageRole).toInt(), xls->item(i)->text() == "E" ? 0 : 1)
        << xls->item(i)->text().toStdString();
}

// ----------------------------------------------------------------------------------------------
// User formats, captions, header and footer

TEST_F(ExportOptionsFrame, ChoosingADateFieldOffersTheLocaleFormats) {
  // C is the date field. Choosing it offers the locale's short and long date formats, and the
  // combo's text is the field's own format.
  item->Fields[2].UserFormat = "yy/mm/dd";
  Attach(item.get());
  auto* fields = W<QComboBox>("cbxFormatFields");
  fields->setCurrentIndex(fields->findText("C"));
  auto* formats = W<QComboBox>("cbxUserFormats");
  ASSERT_EQ(formats->count(), 2);
  EXPECT_EQ(formats->itemText(0).toStdString(), FormatSettings().ShortDateFormat);
  EXPECT_EQ(formats->itemText(1).toStdString(), FormatSettings().LongDateFormat);
  EXPECT_EQ(formats->currentText(), "yy/mm/dd");
}

TEST_F(ExportOptionsFrame, AddingAUserFormatReplacesTheFieldsEntry) {
  Attach(item.get());
  auto* fields = W<QComboBox>("cbxFormatFields");
  auto* formats = W<QComboBox>("cbxUserFormats");
  fields->setCurrentIndex(fields->findText("B"));
  formats->setCurrentText("0.0");
  frame->actAddUserFormatExecute();
  auto* list = W<QTreeWidget>("lstUserFormats");
  // The first row's field name is rewritten in a different letter case. Adding a format for B must
  // still replace that row rather than add a second one.
  list->topLevelItem(0)->setText(0, "b");  // the same field, other case
  formats->setCurrentText("0.000");
  frame->actAddUserFormatExecute();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(2), "0.000");
  EXPECT_EQ(item->Fields[1].UserFormat, "0.000");
  EXPECT_TRUE(item->Fields[1].CustomFormat);
}

TEST_F(ExportOptionsFrame, EditingAndDeletingUserFormats) {
  // A, B and C get custom formats, and the item's float format is set so that deleting B's entry
  // can be seen to restore it.
  item->SetFloatFormat("#,##0.0");
  for (int i : {0, 1, 2}) {
    item->Fields[i].CustomFormat = true;
    item->Fields[i].UserFormat = "x";
  }
  Attach(item.get());
  auto* list = W<QTreeWidget>("lstUserFormats");
  ASSERT_EQ(list->topLevelItemCount(), 3);
  list->setCurrentItem(list->topLevelItem(1));
  frame->inputAnswer = "0.00000";
  frame->actEditUserFormatExecute();
  EXPECT_EQ(item->Fields[1].UserFormat, "0.00000");
  // Deleting the current entry for B gives B back the item's float format "#,##0.0" and clears its
  // custom flag.
  frame->actDelUserFormatExecute();
  EXPECT_EQ(item->Fields[1].UserFormat, "#,##0.0");
  EXPECT_FALSE(item->Fields[1].CustomFormat);
  EXPECT_EQ(list->topLevelItemCount(), 2);
  // Clearing removes every entry and every custom flag. With no entries left, the clear, edit and
  // delete actions are disabled.
  frame->actClearUserFormatsExecute();
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_FALSE(item->Fields[0].CustomFormat);
  EXPECT_FALSE(item->Fields[2].CustomFormat);
  EXPECT_FALSE(W<QAction>("actClearUserFormats")->isEnabled());
  EXPECT_FALSE(W<QAction>("actEditUserFormat")->isEnabled());
  EXPECT_FALSE(W<QAction>("actDelUserFormat")->isEnabled());
}

TEST_F(ExportOptionsFrame, TypingAFormatClearsTheUserChoiceButStoresOnExit) {
  Attach(item.get());
  auto* fields = W<QComboBox>("cbxFormatFields");
  fields->setCurrentIndex(0);
  auto* edit = W<QLineEdit>("edIntegerFormat");
  edit->setText("0");
  // setText does not emit textEdited, so the signal is emitted by hand to act as user typing. It
  // clears the field choice but leaves the item's format alone until editing is finished.
  emit edit->textEdited("0");
  EXPECT_EQ(fields->currentIndex(), -1);
  EXPECT_EQ(item->IntegerFormat(), "#,###,##0");
  emit edit->editingFinished();
  EXPECT_EQ(item->IntegerFormat(), "0");
}

struct TGridCase {
  TAllowedExport type;
  QStringList titles;
  QString caption;
};

class CaptionsGrid : public ExportOptionsFrame, public ::testing::WithParamInterface<TGridCase> {};

// The grid's column titles and the captions tab's text depend on the type. The tab text contains
// '&' for the mnemonic and "&&" for a literal ampersand. There is always one row per field, and
// row 1 shows B's caption.
TEST_P(CaptionsGrid, ColumnsAndSheetCaptionFollowTheType) {
  const TGridCase& c = GetParam();
  Attach(item.get());
  frame->SetExportType(c.type);
  auto* grid = W<QTableWidget>("sgrCaptions");
  QStringList titles;
  for (int i = 0; i < grid->columnCount(); ++i) titles << grid->horizontalHeaderItem(i)->text();
  EXPECT_EQ(titles, c.titles);
  auto* pages = W<QTabWidget>("Pages");
  EXPECT_EQ(pages->tabText(pages->indexOf(W<QWidget>("tshCaptions"))), c.caption);
  EXPECT_EQ(grid->rowCount(), 5);
  EXPECT_EQ(grid->item(1, 1)->text(), "Caption B");
}

INSTANTIATE_TEST_SUITE_P(
    Types, CaptionsGrid,
    ::testing::Values(TGridCase{aeXLS, {"Field name", "Caption", "Width"}, "  &Captions && Width"},
                      TGridCase{aeHTML, {"Field name", "Caption", "Align"}, "  &Caption && Align"},
                      TGridCase{aeRTF, {"Field name", "Caption", "Align", "Width"}, "    &Caption && Width && Align"},
                      TGridCase{aeCSV, {"Field name", "Caption"}, "&Caption"}),
    [](const auto& info) { return std::to_string(info.param.type); });

TEST_F(ExportOptionsFrame, CaptionGridEditsReachTheFields) {
  Attach(item.get());
  // For RTF, column 2 is the alignment and column 3 the width. "wide" is no number and leaves the
  // width at 25.
  frame->SetExportType(aeRTF);
  auto* grid = W<QTableWidget>("sgrCaptions");
  grid->item(0, 1)->setText("Amount");
  EXPECT_EQ(item->Fields[0].Caption, "Amount");
  grid->item(0, 2)->setText("Right");
  EXPECT_EQ(item->Fields[0].Align, ecaRight);
  grid->item(0, 3)->setText("25");
  EXPECT_EQ(item->Fields[0].Width, 25);
  grid->item(0, 3)->setText("wide");
  EXPECT_EQ(item->Fields[0].Width, 25);
  // The width column moves with the type: it is column 2 for XLS and column 3 for PDF, where
  // column 2 holds the alignment.
  frame->SetExportType(aeXLS);
  grid->item(1, 2)->setText("33");
  EXPECT_EQ(item->Fields[1].Width, 33);
  frame->SetExportType(aePDF);
  grid->item(1, 3)->setText("44");
  EXPECT_EQ(item->Fields[1].Width, 44);
  grid->item(1, 2)->setText("Center");
  EXPECT_EQ(item->Fields[1].Align, ecaCenter);
  // The editor kind per column for the current PDF type: 'W' for the width column and 'A' for the
  // alignment column.
  EXPECT_EQ(frame->CaptionCellEditor(3), 'W');
  EXPECT_EQ(frame->CaptionCellEditor(2), 'A');
}

// A width typed into the grid takes the widths an option template holds (0-1000): beyond them the
// editor shows 1000 with the same tooltip as the number edits, and the cell and the field get 1000,
// for every type with a width column.
TEST_F(ExportOptionsFrame, AWidthTypedInTheGridIsClampedToTheTemplatesRangeWithATooltip) {
  Attach(item.get());
  frame->show();
  // The grid commits an edit and closes its editor after the key, from the event loop.
  auto CloseEditor = [] {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  struct Case {
    TAllowedExport type;
    int column;
  };
  // These are the types whose captions grid has a width column, each with that column's index.
  for (const Case& c : {Case{aeXLS, 2}, Case{aeRTF, 3}, Case{aeTXT, 3}, Case{aePDF, 3}}) {
    SCOPED_TRACE(c.type);
    frame->SetExportType(c.type);
    auto* pages = W<QTabWidget>("Pages");
    pages->setCurrentWidget(W<QWidget>("tshCaptions"));
    auto* grid = W<QTableWidget>("sgrCaptions");
    // Typed a key at a time: past 1000 the editor holds 1000, and the next digit makes it 1000 and
    // that digit (the tooltip names the text of the last key).
    for (const auto& [typed, shown, width, tooltip] :
         {std::tuple{"5000", "1000", 1000, "5000"}, std::tuple{"999999999999999999999", "1000", 1000, "10009"},
          std::tuple{"1000", "1000", 1000, ""}, std::tuple{"0", "0", 0, ""}, std::tuple{"37", "37", 37, ""}}) {
      SCOPED_TRACE(typed);
      QToolTip::hideText();
      ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
      grid->setCurrentCell(0, c.column);
      grid->editItem(grid->item(0, c.column));
      auto* editor = grid->findChild<QLineEdit*>("edColumnWidth");
      ASSERT_NE(editor, nullptr);
      // The current text is selected, so the typed keys replace it.
      editor->selectAll();
      QTest::keyClicks(editor, typed);
      EXPECT_EQ(editor->text(), shown);
      EXPECT_EQ(QToolTip::isVisible(), *tooltip != '\0');
      if (*tooltip) {
        EXPECT_EQ(QToolTip::text().toStdString(), std::string(tooltip) + " is outside 0-1000; 1000 used");
      }
      QTest::keyClick(editor, Qt::Key_Return);
      CloseEditor();
      EXPECT_EQ(grid->item(0, c.column)->text(), shown);
      EXPECT_EQ(item->Fields[0].Width, width);
    }
    // Letters do not get in.
    grid->editItem(grid->item(0, c.column));
    auto* editor = grid->findChild<QLineEdit*>("edColumnWidth");
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // 'x' is refused, so only "5" gets in, and the width becomes 5.
    QTest::keyClicks(editor, "x5");
    EXPECT_EQ(editor->text(), "5");
    QTest::keyClick(editor, Qt::Key_Return);
    CloseEditor();
    EXPECT_EQ(item->Fields[0].Width, 5);
  }
  // A width set in the cell by other means than the editor is held to the same range.
  auto* grid = W<QTableWidget>("sgrCaptions");
  // The type is still PDF from the last loop pass, so column 3 is the width. Setting "5000"
  // directly on the cell is clamped to 1000 in both the field and the cell.
  grid->item(1, 3)->setText("5000");
  EXPECT_EQ(item->Fields[1].Width, 1000);
  EXPECT_EQ(grid->item(1, 3)->text(), "1000");
}

TEST_F(ExportOptionsFrame, AllowCaptionsReachesTheItem) {
  Attach(item.get());
  // Captions start out allowed, so the click turns them off and reports AllowCaptions once.
  W<QCheckBox>("chAllowCaptions")->click();
  EXPECT_FALSE(item->AllowCaptions());
  EXPECT_EQ(notices, std::vector<std::string>{"AllowCaptions"});
}

// ----------------------------------------------------------------------------------------------
// PDF fonts, RTF fonts, HTML colours

TEST_F(ExportOptionsFrame, PDFFontEditsChangeTheSelectedFontAndReport) {
  Attach(item.get());
  // Row 2 of the font list is the data font. Choosing a bold italic Times font updates the item's
  // font and shows a bold italic Times New Roman sample.
  W<QListWidget>("lstPDFFonts")->setCurrentRow(2);
  auto* names = W<QComboBox>("cbPDFFontName");
  names->setCurrentIndex(names->findText("Times Bold Italic"));
  EXPECT_EQ(item->PDFDataFont().BaseFont, poTimesBoldItalic);
  QFont sample = W<QLabel>("paPDFSample")->font();
  EXPECT_TRUE(sample.bold());
  EXPECT_TRUE(sample.italic());
  EXPECT_EQ(sample.family(), "Times New Roman");
  EXPECT_EQ(notices, std::vector<std::string>{"PDFDataFont"});
  // "1x" is no number, so the font size stays at 10.
  W<QLineEdit>("edPDFFontSize")->setText("1x");
  EXPECT_EQ(item->PDFDataFont().FontSize, 10);
  frame->confirm = false;
  notices.clear();
  // A cancelled colour dialog reports nothing.
  frame->sbPDFFontColorClick();
  EXPECT_TRUE(notices.empty());
}

TEST_F(ExportOptionsFrame, RTFFontDialogReportsEvenWhenCancelled) {
  Attach(item.get());
  // The preview box has already recorded a drawing once the item is attached.
  EXPECT_FALSE(W<TPreviewPaintBox>("pbRTFDefaultFont")->Record().empty());
  frame->bRTFDefaultFontClick();
  EXPECT_EQ(item->RTFDefaultFont().Name, "Courier");
  frame->confirm = false;
  // The header font dialog is cancelled, yet RTFHeaderFont is still reported after the default
  // font's notice.
  frame->bRTFHeaderFontClick();
  EXPECT_EQ(notices, (std::vector<std::string>{"RTFDefaultFont", "RTFHeaderFont"}));
}

TEST_F(ExportOptionsFrame, ColourEditSetsTheTemplateToCustom) {
  Attach(item.get());
  // Choosing the gray template updates the item's template and the colours the frame shows.
  W<QComboBox>("cbxHTMLTemplate")->setCurrentIndex(htGray);
  EXPECT_EQ(item->HTMLTemplate(), htGray);
  EXPECT_EQ(frame->HTMLBackgroundColor(), item->HTMLBackgroundColor());
  const TColor font = frame->HTMLFontColor();
  frame->confirm = false;
  // The colour dialog is cancelled, so the template stays gray.
  frame->EditHTMLColor("HTMLHeadersRowBgColor");
  EXPECT_EQ(frame->HTMLTemplate(), htGray);
  frame->confirm = true;
  frame->colorAnswer = clBlue;
  // An accepted colour reaches the item and switches the template to Custom. The other colours,
  // such as the font colour, keep their values.
  frame->EditHTMLColor("HTMLHeadersRowBgColor");
  EXPECT_EQ(item->HTMLHeadersRowBgColor(), clBlue);
  EXPECT_EQ(frame->HTMLTemplate(), htCustom);
  EXPECT_EQ(W<QComboBox>("cbxHTMLTemplate")->currentText(), "Custom");
  EXPECT_EQ(frame->HTMLFontColor(), font);
}

TEST_F(ExportOptionsFrame, MultiFileControlsFollowTheirSwitches) {
  Attach(item.get());
  frame->SetHTMLUseMultiFileExport(false);
  // With multi-file export off, all controls that depend on it are disabled, while its own switch
  // stays enabled.
  frame->UpdateHTMLMultiFileControls();
  for (const char* name : {"edHTMLFileRecCount", "chHTMLGenerateIndex", "edHTMLFirstLinkTitle", "edHTMLIndexLinkTitle"})
    EXPECT_FALSE(W<QWidget>(name)->isEnabled()) << name;
  EXPECT_TRUE(W<QWidget>("chHTMLUseMultiFileExport")->isEnabled());
  W<QCheckBox>("chHTMLUseMultiFileExport")->click();
  // These checks set the two switches to a known state whatever their defaults are: no index and
  // navigation on top.
  if (W<QCheckBox>("chHTMLGenerateIndex")->isChecked()) W<QCheckBox>("chHTMLGenerateIndex")->click();
  if (!W<QCheckBox>("chHTMLNavigationOnTop")->isChecked()) W<QCheckBox>("chHTMLNavigationOnTop")->click();
  // Without an index, the index link edits are disabled, while the four navigation link edits are
  // enabled.
  EXPECT_FALSE(W<QWidget>("edHTMLIndexLinkTitle")->isEnabled());
  EXPECT_FALSE(W<QWidget>("edHTMLIndexLinkTemplate")->isEnabled());
  for (const char* name : {"edHTMLFirstLinkTitle", "edHTMLPriorLinkTitle", "edHTMLNextLinkTitle", "edHTMLLastLinkTitle"})
    EXPECT_TRUE(W<QWidget>(name)->isEnabled()) << name;
}

}  // namespace

namespace {

// The name is appended directly to gtest's TempDir, and any file left from an earlier run is
// removed first.
std::string TempFile(const char* name) {
  const std::string path = ::testing::TempDir() + name;
  std::remove(path.c_str());
  return path;
}

TEST_F(ExportOptionsFrame, ColourTemplateRoundTripsToAnotherItem) {
  Attach(item.get());
  frame->SetHTMLFontName("Georgia");
  frame->SetHTMLOddRowBgColor(0x112233);
  frame->SetHTMLLinkColor(0x445566);
  frame->fileAnswer = QString::fromStdString(TempFile("colours.htf"));
  // Saves to fileAnswer. That path is reused when loading into the second item, so the load reads
  // exactly this file.
  frame->bHTMLSaveTemplateClick();
  auto other = MakeItem();
  frame->SetExportTable(other.get());
  // The second item has its own odd-row colour, so the load below must be what brings 0x112233.
  EXPECT_NE(frame->HTMLOddRowBgColor(), 0x112233);
  frame->bHTMLLoadTemplateClick();
  EXPECT_EQ(other->HTMLFontName(), "Georgia");
  EXPECT_EQ(other->HTMLOddRowBgColor(), 0x112233);
  EXPECT_EQ(other->HTMLLinkColor(), 0x445566);
  // The headers-row colour was never changed, so the round trip carries the first item's value.
  EXPECT_EQ(other->HTMLHeadersRowBgColor(), item->HTMLHeadersRowBgColor());
  EXPECT_EQ(frame->HTMLTemplate(), htCustom);
  EXPECT_EQ(W<QComboBox>("cbxHTMLTemplate")->currentText(), "Custom");
}

TEST_F(ExportOptionsFrame, TemplateWithOnlyTableOptionsChangesOnlyTableColours) {
  Attach(item.get());
  const std::string path = TempFile("table.htf");
  {
    TIniFile ini(path);
    // The file is written with only a table section, in this letter case. The header and odd-row
    // colours still reach the item.
    ini.WriteInteger("Table options", "header-BGCOLOR", 0x0000FF);
    ini.WriteInteger("Table options", "Odd_row-bgcolor", 0x00FF00);
    ini.UpdateFile();
  }
  const TColor background = frame->HTMLBackgroundColor();
  const std::string font = frame->HTMLFontName();
  frame->LoadHTMLTemplate(path);
  EXPECT_EQ(item->HTMLHeadersRowBgColor(), 0x0000FF);
  EXPECT_EQ(item->HTMLOddRowBgColor(), 0x00FF00);
  // The file has no page section, so the page background and the font stay as they were.
  EXPECT_EQ(frame->HTMLBackgroundColor(), background);
  EXPECT_EQ(frame->HTMLFontName(), font);
  notices.clear();
  // A file that does not exist changes nothing and reports nothing.
  frame->LoadHTMLTemplate(TempFile("missing.htf"));
  EXPECT_TRUE(notices.empty());
}

TEST_F(ExportOptionsFrame, ATemplateThatCannotBeWrittenIsReported) {
  Attach(item.get());
  std::vector<std::string> boxes;
  // Message boxes are captured in place of being shown. The previous handler is kept, so it can be
  // restored before any ASSERT can end the test.
  TMessageDlgHandler previous = SetMessageDlgHandler([&](const std::string& text, TMsgDlgType, int) {
    boxes.push_back(text);
    return static_cast<int>(mrOk);
  });
  // The folder does not exist, so the template cannot be written. The single message box must name
  // the file.
  frame->fileAnswer = QString::fromStdString(TempFile("no such folder") + "/colours.htf");
  frame->bHTMLSaveTemplateClick();
  SetMessageDlgHandler(std::move(previous));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("colours.htf"), std::string::npos) << boxes[0];
}

TEST_F(ExportOptionsFrame, SavingATemplateKeepsOtherSections) {
  Attach(item.get());
  const std::string path = TempFile("keep.htf");
  {
    TIniFile ini(path);
    ini.WriteString("Mine", "Key", "v");
    ini.UpdateFile();
  }
  // Saving must keep the unrelated section that was already in the file and add the HTML options.
  frame->SaveHTMLTemplate(path);
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Mine", "Key", ""), "v");
  EXPECT_TRUE(ini.ValueExists("HTML options", "Font-family"));
}

}  // namespace

namespace {

TEST_F(ExportOptionsFrame, OptionTemplateKeepsTheExportedOrderAndOptions) {
  item->Fields[1].NotExported = false;
  item->Fields[3].NotExported = false;
  Attach(item.get());
  auto* exported = W<QListWidget>("lstExportedFields");
  exported->setCurrentRow(1);
  // Moves D ahead of B, so the saved template has to keep the user's order rather than the source
  // order.
  frame->FieldListDragDrop(exported, exported, 0);  // D before B
  frame->SetExportType(aeCSV);
  frame->Set<&TCSVOptions::CSVComma>(';');
  frame->fileAnswer = QString::fromStdString(TempFile("options.exp"));
  frame->bSaveOptionsClick();

  auto other = MakeItem();
  frame->SetExportTable(other.get());
  EXPECT_TRUE(Items("lstExportedFields").isEmpty());
  // The load reads options.exp, still held in fileAnswer. It brings the type, the CSV comma, the
  // ASCII page and the exported order D, B, and it leaves A not exported.
  frame->bLoadOptionsClick();
  EXPECT_EQ(other->Get<&TCSVOptions::CSVComma>(), ';');
  EXPECT_EQ(other->ExportType(), aeCSV);
  EXPECT_EQ(Text("edCSVComma"), ";");
  EXPECT_TRUE(Shown("tshASCII"));
  EXPECT_EQ(Items("lstExportedFields"), (QStringList{"D", "B"}));
  EXPECT_FALSE(other->Fields[3].NotExported);
  EXPECT_TRUE(other->Fields[0].NotExported);
}

// The order the user gives the exported fields stays with the item: every change of the list is
// kept in the item's state, and the item shown again lists its fields in that order.
TEST_F(ExportOptionsFrame, ExportedOrderStaysWithTheItemAcrossAttachments) {
  for (int i = 0; i < 4; ++i) item->Fields[i].NotExported = false;
  TExportItemState state;
  // The state object passed with the item keeps the exported order while the item is attached.
  frame->SetExportTable(item.get(), &state);
  auto* exported = W<QListWidget>("lstExportedFields");
  Select("lstExportedFields", 3);
  // Starting from A, B, C, D, dropping D at row 0 gives D, A, B, C. Row 2 is then B, which is
  // removed, leaving D, A, C.
  frame->FieldListDragDrop(exported, exported, 0);  // D first
  Select("lstExportedFields", 2);
  frame->bDelOneExportedFieldClick();  // B goes back
  EXPECT_EQ(state.ExportOrder, (std::vector<std::string>{"D", "A", "C"}));
  EXPECT_TRUE(item->Fields[1].NotExported);
  // B is now the first available row, and adding it appends it, giving D, A, C, B.
  Select("lstAvailableFields", 0);  // B again, at the end
  frame->bAddOneExportedFieldClick();
  EXPECT_EQ(state.ExportOrder, (std::vector<std::string>{"D", "A", "C", "B"}));

  auto other = MakeItem();
  TExportItemState otherState;
  // The other item comes with its own empty state, so none of the first item's order shows up.
  frame->SetExportTable(other.get(), &otherState);
  EXPECT_TRUE(Items("lstExportedFields").isEmpty());
  EXPECT_TRUE(otherState.ExportOrder.empty());
  frame->SetExportTable(item.get(), &state);
  // Showing the first item again with its state brings back D, A, C, B, with the not-exported E
  // after them in the Excel list.
  EXPECT_EQ(Items("lstExportedFields"), (QStringList{"D", "A", "C", "B"}));
  EXPECT_EQ(Items("lstXLSFields"), (QStringList{"D", "A", "C", "B", "E"}));
  // The captions grid stays in the item's field order.
  auto* grid = W<QTableWidget>("sgrCaptions");
  ASSERT_GE(grid->rowCount(), 2);
  // Unlike the exported list, the captions grid keeps the item's field order, so A and B are its
  // first two rows.
  EXPECT_EQ(grid->item(0, 0)->text(), "A");
  EXPECT_EQ(grid->item(1, 0)->text(), "B");
  EXPECT_EQ(state.ExportOrder, (std::vector<std::string>{"D", "A", "C", "B"}));
  // Letting go of the item is no change of its order.
  frame->SetExportTable(nullptr);
  EXPECT_EQ(state.ExportOrder, (std::vector<std::string>{"D", "A", "C", "B"}));
}

// A template loaded into the item leaves the warnings of its clamped numbers in the item's state;
// the next template read replaces them.
TEST_F(ExportOptionsFrame, LoadedTemplateLeavesItsClampedNumbersInTheItemsState) {
  TExportItemState state;
  // The earlier note must be replaced by this load's notes, not added to.
  state.TemplateNotes = {"an earlier warning"};
  frame->SetExportTable(item.get(), &state);
  const std::string path = TempFile("clamped.exp");
  // The file gives a negative skip count and an export count past the largest int. Its field
  // entries list C and then A.
  std::ofstream(path) << "[GENERAL]\nExportType=8\nSkipRecCount=-5\nExportRecCount=99999999999\n"
                        "[FIELDS]\nfield0=C\nfield1=A\n";
  frame->fileAnswer = QString::fromStdString(path);
  frame->bLoadOptionsClick();
  // -5 is clamped to 0 and 99999999999 to 2147483647. Each clamp leaves one note in the state, and
  // the fields give the order C, A.
  EXPECT_EQ(item->SkipRecCount(), 0);
  EXPECT_EQ(item->ExportRecCount(), 2147483647);
  EXPECT_EQ(state.TemplateNotes,
            (std::vector<std::string>{"ExportRecCount 99999999999 is outside 0-2147483647; 2147483647 used",
                                      "SkipRecCount -5 is outside 0-2147483647; 0 used"}));
  EXPECT_EQ(state.ExportOrder, (std::vector<std::string>{"C", "A"}));

  const std::string clean = TempFile("clean.exp");
  frame->fileAnswer = QString::fromStdString(clean);
  // The clamped values are saved to a new file and read back. Now in range, they leave no notes,
  // and the earlier ones are dropped.
  frame->bSaveOptionsClick();
  frame->bLoadOptionsClick();
  EXPECT_TRUE(state.TemplateNotes.empty());
}

}  // namespace

namespace {

TEST_F(ExportOptionsFrame, CourierObliqueShowsAnItalicCourierSample) {
  Attach(item.get());
  // Row 1 is the caption font. The combo entry's text, with its trailing comma, is looked up as it
  // stands, and the sample becomes an italic, not bold, Courier New.
  W<QListWidget>("lstPDFFonts")->setCurrentRow(1);
  auto* names = W<QComboBox>("cbPDFFontName");
  names->setCurrentIndex(names->findText("Courier Oblique,"));
  const QFont sample = W<QLabel>("paPDFSample")->font();
  EXPECT_EQ(sample.family(), "Courier New");
  EXPECT_TRUE(sample.italic());
  EXPECT_FALSE(sample.bold());
  EXPECT_EQ(item->PDFCaptionFont().BaseFont, poCourierOblique);
  EXPECT_EQ(notices, std::vector<std::string>{"PDFCaptionFont"});
}

TEST_F(ExportOptionsFrame, SelectingTheSelectedFontAgainShowsNothingAnew) {
  Attach(item.get());
  auto* fonts = W<QListWidget>("lstPDFFonts");
  fonts->setCurrentRow(3);
  EXPECT_EQ(frame->SelectedPDFFontItem(), fonts->item(3));
  item->PDFFooterFont().FontSize = 31;
  // Selecting the row that is already selected does not refresh the edits, so the changed size 31
  // stays hidden.
  frame->lstPDFFontsSelect(fonts->item(3));
  EXPECT_NE(Text("edPDFFontSize"), "31");
  fonts->setCurrentRow(0);
  // Moving away and back refreshes the edits from the item, so 31 appears.
  fonts->setCurrentRow(3);
  EXPECT_EQ(Text("edPDFFontSize"), "31");
}

// Makes the delegate's protected initStyleOption callable by the test and takes over its
// constructors.
class TExposedFieldsDelegate : public TAvailableFieldsDelegate {
public:
  using TAvailableFieldsDelegate::initStyleOption;
  using TAvailableFieldsDelegate::TAvailableFieldsDelegate;
};

TEST_F(ExportOptionsFrame, BlobFieldsAreMarkedInTheAvailableList) {
  Attach(item.get());
  auto* list = W<QListWidget>("lstAvailableFields");
  TExposedFieldsDelegate delegate;
  // No field is exported, so rows 3 and 4 are D and E. Only the blob E gets the "  (blob)" mark,
  // with two spaces.
  for (int row : {3, 4}) {  // D, E (blob)
    QStyleOptionViewItem option;
    delegate.initStyleOption(&option, list->model()->index(row, 0));
    EXPECT_EQ(option.text, row == 4 ? "E  (blob)" : "D");
  }
}

}  // namespace
