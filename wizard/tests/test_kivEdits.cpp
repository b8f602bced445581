// The edit with a button, the directory edit and GetSelCount.
#include <QListWidget>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>

#include "WizardTestSupport.h"
#include "kivEdits.h"

namespace {

class KivEditsTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureWizardApplication(); }
};

// Puts a chooser in place for one test and records its calls.
class ChooserScope {
public:
  // Installs a fake chooser and keeps the one it replaces. The fake records each call's arguments
  // and writes chosen only when it confirms, so a cancelled chooser leaves chosen as it was. The
  // lambda captures this, so the scope must outlive every button click in the test.
  ChooserScope(bool confirm, QString folder) {
    previous_ = TkivDirectoryEdit::SetDirectoryChooser(
        [this, confirm, folder](QWidget*, const QString& caption, const QString& root, const QString& start,
                                bool showHidden, QString& chosen) {
          ++Calls;
          Caption = caption;
          Root = root;
          Start = start;
          ShowHidden = showHidden;
          if (confirm) chosen = folder;
          return confirm;
        });
  }
  // Puts the previous chooser back, so later tests do not call a lambda that refers to a destroyed
  // scope.
  ~ChooserScope() { TkivDirectoryEdit::SetDirectoryChooser(std::move(previous_)); }
  int Calls = 0;
  QString Caption, Root, Start;
  bool ShowHidden = false;

private:
  TkivDirectoryEdit::TDirectoryChooser previous_;
};

}  // namespace

TEST_F(KivEditsTest, DefaultsOfTheDirectoryEdit) {
  TkivDirectoryEdit e;
  EXPECT_EQ(e.DialogCaption, "Select directory");
  EXPECT_EQ(e.Root, "/");
  EXPECT_FALSE(e.ShowHidden);
  EXPECT_TRUE(e.AutoSelect());
  EXPECT_TRUE(e.AutoSize());
  EXPECT_TRUE(e.HideSelection());
  EXPECT_EQ(e.MaxLength(), -1);
  EXPECT_FALSE(e.ReadOnly());
  EXPECT_EQ(e.CharCase(), ecNormal);
  EXPECT_EQ(e.EchoMode(), QLineEdit::Normal);
  EXPECT_EQ(e.Alignment(), Qt::AlignLeft);
  EXPECT_TRUE(e.Text().isEmpty());
  EXPECT_TRUE(e.ButtonCaption().isEmpty());
  EXPECT_FALSE(e.ButtonTransparent());
  EXPECT_FALSE(e.Glyph().isNull());
  EXPECT_EQ(e.Glyph().pixmap(16, 13).size(), QSize(16, 13));
}

TEST_F(KivEditsTest, ChildrenArePlacedAfterEverySizeChange) {
  TkivCustomComboEdit e;
  e.show();  // a hidden widget gets its resize events only when shown
  for (QSize size : {QSize(100, 21), QSize(250, 30), QSize(40, 25)}) {
    // Auto size is turned off before each resize so that the height set here is kept.
    e.SetAutoSize(false);
    e.resize(size);
    // For example, at width 100 the edit is 81 wide (0 to 80), the bevel fills 81 to 98, and the
    // button sits 1 pixel inside the bevel at 82 with height 19.
    EXPECT_EQ(e.Edit()->geometry(), QRect(0, 0, size.width() - 18 - 1, size.height())) << size.width();
    EXPECT_EQ(e.Bevel()->geometry(), QRect(size.width() - 19, 0, 18, size.height()));
    EXPECT_EQ(e.Button()->geometry(), QRect(size.width() - 18, 1, 16, size.height() - 2));
  }
}

TEST_F(KivEditsTest, ConfirmedFolderBecomesTheTextAndFiresOneChange) {
  ChooserScope chooser(true, "/tmp/chosen");
  TkivDirectoryEdit e;
  e.SetText("/start/here");
  e.DialogCaption = "Pick";
  e.Root = "/tmp";
  e.ShowHidden = true;
  QSignalSpy changes(&e, &TkivCustomComboEdit::Change);
  e.Button()->click();
  EXPECT_EQ(chooser.Calls, 1);
  EXPECT_EQ(chooser.Caption, "Pick");
  EXPECT_EQ(chooser.Root, "/tmp");
  // The chooser starts from the edit's current text.
  EXPECT_EQ(chooser.Start, "/start/here");
  EXPECT_TRUE(chooser.ShowHidden);
  EXPECT_EQ(e.Text(), "/tmp/chosen");
  // Exactly one Change fires for the confirmed folder.
  EXPECT_EQ(changes.count(), 1);
}

TEST_F(KivEditsTest, CancelledChooserLeavesTheTextAndFiresNoChange) {
  ChooserScope chooser(false, "/never");
  TkivDirectoryEdit e;
  e.SetText("/kept");
  QSignalSpy changes(&e, &TkivCustomComboEdit::Change);
  // Calling ButtonClick directly goes through the same chooser as a click on the button.
  e.ButtonClick();
  EXPECT_EQ(chooser.Calls, 1);
  EXPECT_EQ(e.Text(), "/kept");
  EXPECT_EQ(changes.count(), 0);
}

TEST_F(KivEditsTest, TheBaseButtonFiresButtonClicked) {
  TkivCustomComboEdit e;
  QSignalSpy clicks(&e, &TkivCustomComboEdit::ButtonClicked);
  e.Button()->click();
  EXPECT_EQ(clicks.count(), 1);
}

TEST_F(KivEditsTest, DisablingTheControlDisablesEditAndButton) {
  TkivCustomComboEdit e;
  e.setEnabled(false);
  EXPECT_FALSE(e.Edit()->isEnabled());
  EXPECT_FALSE(e.Button()->isEnabled());
  e.setEnabled(true);
  EXPECT_TRUE(e.Edit()->isEnabled());
  EXPECT_TRUE(e.Button()->isEnabled());
}

TEST_F(KivEditsTest, AutoSizeFollowsTheFont) {
  TkivCustomComboEdit e;
  QFont small = e.font();
  small.setPixelSize(10);
  e.setFont(small);
  const int smallHeight = e.height();
  // An auto-sized height is the font's line height plus 8 pixels. For example, a font height of 12
  // gives 20.
  EXPECT_EQ(smallHeight, QFontMetrics(small).height() + 8);
  QFont large = small;
  large.setPixelSize(30);
  e.setFont(large);
  EXPECT_GT(e.height(), smallHeight);
  EXPECT_EQ(e.height(), QFontMetrics(large).height() + 8);

  // With auto size off, a font change keeps the height; turning it back on recomputes the height
  // at once.
  e.SetAutoSize(false);
  const int kept = e.height();
  e.setFont(small);
  EXPECT_EQ(e.height(), kept);
  e.SetAutoSize(true);
  EXPECT_EQ(e.height(), smallHeight);
}

TEST_F(KivEditsTest, PropertiesReachTheEdit) {
  TkivCustomComboEdit e;
  e.SetReadOnly(true);
  EXPECT_TRUE(e.Edit()->isReadOnly());
  e.SetMaxLength(5);
  e.SetText("abcdefgh");
  EXPECT_EQ(e.Text(), "abcde");
  // -1 removes the length limit, which is also the default.
  e.SetMaxLength(-1);
  e.SetText("abcdefgh");
  EXPECT_EQ(e.Text(), "abcdefgh");
  e.SetEchoMode(QLineEdit::Password);
  EXPECT_EQ(e.Edit()->echoMode(), QLineEdit::Password);
  e.SetAlignment(Qt::AlignRight);
  EXPECT_EQ(e.Alignment(), Qt::AlignRight);
  // Changing the character case converts the text already present.
  e.SetCharCase(ecUpperCase);
  EXPECT_EQ(e.Text(), "ABCDEFGH");
  e.SetButtonCaption("...");
  EXPECT_EQ(e.Button()->text(), "...");
}

TEST_F(KivEditsTest, GetSelCountCountsSelectedItemsOrTheCurrentOne) {
  EXPECT_EQ(GetSelCount(nullptr), 0);
  struct Case {
    std::vector<int> selected;
    int current;  // -1: none
    int expected;
  };
  // When nothing is selected, a current item counts as one. When items are selected, the current
  // item is ignored, so {0, 2, 3} with current 1 gives 3.
  const Case cases[] = {
      {{}, -1, 0}, {{}, 2, 1}, {{1}, -1, 1}, {{0, 2, 3}, -1, 3}, {{0, 2, 3}, 1, 3},
  };
  for (const Case& c : cases) {
    QTreeWidget list;
    list.setColumnCount(2);
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    for (int i = 0; i < 5; ++i) list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(i), "x"}));
    if (c.current >= 0) {
      list.setCurrentItem(list.topLevelItem(c.current));
      // Making an item current also selects it, so the selection is cleared afterwards to leave it
      // current but unselected.
      list.clearSelection();
    }
    for (int i : c.selected) list.topLevelItem(i)->setSelected(true);
    EXPECT_EQ(GetSelCount(&list), c.expected) << c.selected.size() << " selected, current " << c.current;
  }
}
