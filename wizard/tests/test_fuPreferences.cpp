// The preferences dialog: every control shows its preference, OK stores them back (empty number and
// date formats become the defaults, the three texts stay as typed), Cancel leaves everything as it was.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>

#include "WizardTestSupport.h"
#include "fuPreferences.h"
#include "kivControls.h"
#include "kivSynEdit.h"
#include "tbCommon.h"

namespace {

// Fixture giving each test a preferences object loaded from the settings and then overwritten with
// fixed values, so every control's expected text or state is known before the dialog opens.
class PreferencesDialogTest : public WizardTest {
protected:
  void SetUp() override {
    WizardTest::SetUp();
    Prefs = std::make_unique<TTbExportPreferences>();
    // LoadPreferences runs before the assignments, so the values set below replace whatever the
    // settings file supplied for these fields.
    Prefs->LoadPreferences();
    Prefs->ConfirmQuit = true;
    Prefs->ShowDatabases = false;
    Prefs->ExportSource = 2;
    Prefs->ExportViews = true;
    Prefs->IntegerFormat = "0";
    Prefs->FloatFormat = "0.000";
    Prefs->DateFormat = "yyyy-mm-dd";
    Prefs->TimeFormat = "hh:nn";
    Prefs->DateTimeFormat = "yyyy-mm-dd hh:nn";
    Prefs->CurrencyFormat = "0.00 EUR";
    Prefs->BooleanTrue = "yes";
    Prefs->BooleanFalse = "no";
    Prefs->NullString = "-";
    Prefs->DefaultQuery = TStringList{"select *", "from |", "where true"};
  }

  // Runs EditPreferences; Act works on the dialog once it is shown modally.
  bool Edit(const std::function<void(TfmPreferences&)>& act) {
    // EditPreferences blocks in the dialog's modal loop, so only this 5 ms timer's slot can reach
    // the dialog while it runs; acted makes act run exactly once even if later ticks still find
    // the dialog.
    bool acted = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<TfmPreferences*>(QApplication::activeModalWidget());
      // Ticks that come before the dialog is the active modal widget and visible do nothing and
      // wait for the next one.
      if (!dialog || acted || !dialog->isVisible()) return;
      acted = true;
      timer.stop();
      act(*dialog);
    });
    timer.start();
    // Returns only after act has closed the dialog: true when OK closed it, false for Cancel or
    // reject, as the tests below expect.
    bool result = EditPreferences(*Prefs);
    // Fails the test when the dialog never appeared, since then none of act's edits or checks ran.
    EXPECT_TRUE(acted);
    return result;
  }

  std::unique_ptr<TTbExportPreferences> Prefs;
};

}  // namespace

TEST_F(PreferencesDialogTest, ShowsEveryPreference) {
  TfmPreferences d;
  // LoadFrom fills the controls without showing the dialog, so this test needs no modal loop or
  // timer.
  d.LoadFrom(*Prefs);
  EXPECT_EQ(d.windowTitle(), "Preferences");
  EXPECT_GE(d.minimumWidth(), 395);
  EXPECT_GE(d.minimumHeight(), 300);
  EXPECT_EQ(d.size(), d.minimumSize());
  EXPECT_EQ(d.HelpKeyword, "70");
  EXPECT_TRUE(d.memDefaultQuery->CaretAlwaysVisible());
  EXPECT_EQ(d.pcPreferences->count(), 3);
  EXPECT_EQ(d.pcPreferences->tabText(0), "&General");
  EXPECT_EQ(d.pcPreferences->tabText(1), "&Formats");
  EXPECT_EQ(d.pcPreferences->tabText(2), "Default Query");
  EXPECT_TRUE(d.chOnExit->isChecked());
  EXPECT_FALSE(d.chShowDatabases->isChecked());
  EXPECT_EQ(d.rgExportSource->ItemIndex(), 2);
  EXPECT_EQ(d.rgExportSource->Item(2), "Tables and Queries");
  EXPECT_TRUE(d.chExportViews->isChecked());
  EXPECT_EQ(d.edIntegerFormat->text(), "0");
  EXPECT_EQ(d.edFloatFormat->text(), "0.000");
  EXPECT_EQ(d.edDateFormat->text(), "yyyy-mm-dd");
  EXPECT_EQ(d.edTimeFormat->text(), "hh:nn");
  EXPECT_EQ(d.edDateTimeFormat->text(), "yyyy-mm-dd hh:nn");
  EXPECT_EQ(d.edCurrencyFormat->text(), "0.00 EUR");
  EXPECT_EQ(d.edBooleanTrue->text(), "yes");
  EXPECT_EQ(d.edBooleanFalse->text(), "no");
  EXPECT_EQ(d.edNullString->text(), "-");
  EXPECT_EQ(d.memDefaultQuery->toPlainText(), "select *\nfrom |\nwhere true");
  // Choosing the third tab before show checks that showing always resets the dialog to its first
  // tab, index 0.
  d.pcPreferences->setCurrentIndex(2);
  d.show();
  EXPECT_EQ(d.pcPreferences->currentIndex(), 0);  // the first tab whenever it is shown
}

TEST_F(PreferencesDialogTest, OkStoresTheEditedValues) {
  bool ok = Edit([](TfmPreferences& d) {
    d.chOnExit->setChecked(false);
    d.chShowDatabases->setChecked(true);
    d.rgExportSource->SetItemIndex(1);
    d.chExportViews->setChecked(false);
    // Cleared, IntegerFormat is stored as "#,###,##0" on OK, while cleared Boolean and null texts
    // are stored as empty strings.
    d.edIntegerFormat->clear();  // empty: the default
    d.edFloatFormat->setText("#,##0.0");
    d.edDateFormat->clear();
    d.edTimeFormat->setText("h:nn");
    d.edDateTimeFormat->clear();
    d.edCurrencyFormat->clear();
    d.edBooleanTrue->setText("Y");
    d.edBooleanFalse->clear();  // empty texts stay empty
    d.edNullString->clear();
    // The trailing newline does not add an empty third line: the stored query holds just "select
    // 1" and "-- |".
    d.memDefaultQuery->setPlainText("select 1\n-- |\n");
    d.bOk->click();
  });
  EXPECT_TRUE(ok);
  EXPECT_FALSE(Prefs->ConfirmQuit);
  EXPECT_TRUE(Prefs->ShowDatabases);
  EXPECT_EQ(Prefs->ExportSource, 1);
  EXPECT_FALSE(Prefs->ExportViews);
  EXPECT_EQ(Prefs->IntegerFormat, "#,###,##0");
  EXPECT_EQ(Prefs->FloatFormat, "#,##0.0");
  EXPECT_EQ(Prefs->DateFormat, TTbExportPreferences::DefaultDateFormat());
  EXPECT_EQ(Prefs->TimeFormat, "h:nn");
  EXPECT_EQ(Prefs->DateTimeFormat, TTbExportPreferences::DefaultDateTimeFormat());
  EXPECT_EQ(Prefs->CurrencyFormat, TTbExportPreferences::DefaultCurrencyFormat());
  EXPECT_EQ(Prefs->BooleanTrue, "Y");
  EXPECT_EQ(Prefs->BooleanFalse, "");
  EXPECT_EQ(Prefs->NullString, "");
  EXPECT_EQ(Prefs->DefaultQuery, (TStringList{"select 1", "-- |"}));
}

TEST_F(PreferencesDialogTest, OkWithoutChangesKeepsEveryValue) {
  // Copied before the dialog opens so the query after OK can be compared with the value it had
  // before.
  TStringList query = Prefs->DefaultQuery;
  EXPECT_TRUE(Edit([](TfmPreferences& d) { d.bOk->click(); }));
  EXPECT_TRUE(Prefs->ConfirmQuit);
  EXPECT_FALSE(Prefs->ShowDatabases);
  EXPECT_EQ(Prefs->ExportSource, 2);
  EXPECT_TRUE(Prefs->ExportViews);
  EXPECT_EQ(Prefs->IntegerFormat, "0");
  EXPECT_EQ(Prefs->CurrencyFormat, "0.00 EUR");
  EXPECT_EQ(Prefs->NullString, "-");
  EXPECT_EQ(Prefs->DefaultQuery, query);
}

TEST_F(PreferencesDialogTest, CancelLeavesEverythingAsItWas) {
  // The same edits run twice, closed once with Cancel and once with reject, which is how a dialog
  // handles Escape; both passes must leave Prefs as the fixture set it, so the second starts from
  // the same values.
  for (bool escape : {false, true}) {
    bool ok = Edit([escape](TfmPreferences& d) {
      d.chOnExit->setChecked(false);
      d.edIntegerFormat->clear();
      d.edNullString->setText("changed");
      d.memDefaultQuery->setPlainText("select 2");
      if (escape) d.reject();
      else d.bCancel->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Prefs->ConfirmQuit);
    EXPECT_EQ(Prefs->IntegerFormat, "0");
    EXPECT_EQ(Prefs->NullString, "-");
    EXPECT_EQ(Prefs->DefaultQuery, (TStringList{"select *", "from |", "where true"}));
  }
}

TEST_F(PreferencesDialogTest, TheDialogDoesNotWriteTheSettingsFile) {
  EXPECT_TRUE(Edit([](TfmPreferences& d) {
    d.chOnExit->setChecked(false);
    d.bOk->click();
  }));
  // A separate object loaded from the settings file must still find ConfirmQuit true: the false
  // set through the dialog exists only in Prefs, because the dialog does not write the file.
  TTbExportPreferences fresh;
  fresh.LoadPreferences();
  EXPECT_TRUE(fresh.ConfirmQuit);
}
