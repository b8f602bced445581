// The Excel pages of the export options frame: editing one or several formats, the option
// formats' change notices, resets and the strip style list. Runs without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "fruExportOptions.h"
#include "kivDialogs.h"

namespace {

void EnsureApplication() {
  if (QApplication::instance()) return;
  // The platform plugin is chosen when QApplication is built, so it is set first; overwriting any
  // platform already in the environment lets the tests run without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt requires argc and argv to stay valid for the application's whole life, hence statics; the
  // application is kept for the rest of the process, and later calls return at once.
  static int argc = 1;
  static char name[] = "wizard_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// A frame whose Excel colour picker answers with colorAnswer instead of opening a dialog; tests
// set colorAnswer before pressing a colour button.
class TXLSTestFrame : public TfrmExportOptions {
public:
  TxlsColor colorAnswer = clrRed;

protected:
  TxlsColor PickXLSColor(TxlsColor) override { return colorAnswer; }
};

class ExportOptionsExcel : public ::testing::Test {
protected:
  // Fonts are filled and four integer fields A to D are each linked to a field format of the same
  // name before the table reaches the frame; the change handler is attached last, so notices holds
  // only changes made by the test itself.
  void SetUp() override {
    EnsureApplication();
    frame = std::make_unique<TXLSTestFrame>();
    frame->FillFontNames({"Arial", "Courier New", "Times"});
    item = std::make_unique<TExportTable>(false);
    for (const char* name : {"A", "B", "C", "D"}) {
      TExportField& f = item->Fields.Add();
      f.FieldName = name;
      f.ColType = ectInteger;
      TxlsFieldFormat& format = item->XLSFieldFormats().Add();
      format.FieldName = name;
      f.XLSFieldFormat = &format;
    }
    item->SetExportType(aeXLS);
    frame->SetExportTable(item.get());
    item->OnChangeEx = [this](TExportTable*, const std::string& n) { notices.push_back(n); };
  }
  template <class T>
  T* W(const char* name) const {
    // A missing widget records a failure that names it, and the null from findChild is returned as
    // it is.
    T* w = frame->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void ShowSheet(const char* sheet) {
    // Which list and which format pages are active follows the current sheet of pcXLSFormats.
    auto* tabs = W<QTabWidget>("pcXLSFormats");
    tabs->setCurrentWidget(W<QWidget>(sheet));
  }
  // Selects the rows of the active list, the first one becoming the current item.
  void SelectRows(const char* list, std::initializer_list<int> rows) {
    auto* l = W<QListWidget>(list);
    // rows must hold at least one index; with {0, 1}, row 0 becomes current and rows 0 and 1 are
    // selected.
    l->setCurrentRow(*rows.begin());
    for (int r : rows) l->item(r)->setSelected(true);
  }
  // The format of field i, in setup order: 0 is A, 3 is D.
  TxlsFieldFormat& Format(int i) { return item->XLSFieldFormats()[i]; }

  std::unique_ptr<TXLSTestFrame> frame;
  std::unique_ptr<TExportTable> item;
  std::vector<std::string> notices;
};

// The names differ only in case and are shown as the listed "Arial", while the sizes 10 and 12
// differ, so the size box stays blank; a size typed there reaches both selected formats and leaves
// their names as they were.
TEST_F(ExportOptionsExcel, SeveralFormatsShowWhatTheyShareAndTakeOneEdit) {
  Format(0).Font().Name = "arial";
  Format(1).Font().Name = "ARIAL";
  Format(0).Font().Size = 10;
  Format(1).Font().Size = 12;
  ShowSheet("tshXLSFields");
  SelectRows("lstXLSFields", {0, 1});
  EXPECT_EQ(frame->CurrentXLSItem(), W<QListWidget>("lstXLSFields")->item(0));
  EXPECT_EQ(W<QComboBox>("cbxXLSFont")->currentText(), "Arial");
  auto* size = W<QComboBox>("cbxXLSFontSize");
  EXPECT_EQ(size->currentText(), "");
  EXPECT_EQ(W<QPushButton>("btnXLSResetItem")->text(), "Reset selected");
  size->setCurrentText("14");
  EXPECT_EQ(Format(0).Font().Size, 14);
  EXPECT_EQ(Format(1).Font().Size, 14);
  EXPECT_EQ(Format(0).Font().Name, "arial");
  EXPECT_EQ(Format(1).Font().Name, "ARIAL");
  // Field C was not selected, so it keeps the default size of 10.
  EXPECT_EQ(Format(2).Font().Size, 10);
  EXPECT_TRUE(notices.empty());  // field formats send no notice
}

TEST_F(ExportOptionsExcel, ChoosingAFontNameReachesTheFormat) {
  ShowSheet("tshXLSFields");
  SelectRows("lstXLSFields", {1});
  auto* fonts = W<QComboBox>("cbxXLSFont");
  // A name missing from the list leaves the combo with no index, -1.
  EXPECT_EQ(fonts->currentIndex(), -1);  // the default font is not among the names
  fonts->setCurrentIndex(1);
  // The test calls the change handler itself after setting the index.
  frame->cbxXLSFontChange();
  EXPECT_EQ(Format(1).Font().Name, "Courier New");
  EXPECT_EQ(Format(0).Font().Name, "adobe-helvetica");
  // A refilled list that still holds the chosen name keeps it shown, and the format is not
  // changed.
  frame->FillFontNames({"Courier New", "Zeta"});
  EXPECT_EQ(fonts->currentText(), "Courier New");
  EXPECT_EQ(Format(1).Font().Name, "Courier New");
}

// Bold reaches rows 0 to 2 but not D, and each format keeps its own colour: blue for format 1, the
// default black for format 0.
TEST_F(ExportOptionsExcel, BoldReachesEverySelectedFormatAndNothingElse) {
  Format(1).Font().Color = clrBlue;
  ShowSheet("tshXLSFields");
  SelectRows("lstXLSFields", {0, 1, 2});
  W<QToolButton>("btnFontBold")->click();
  for (int i : {0, 1, 2}) EXPECT_TRUE(Format(i).Font().HasStyle(xfsBold)) << i;
  EXPECT_FALSE(Format(3).Font().HasStyle(xfsBold));
  EXPECT_EQ(Format(1).Font().Color, clrBlue);
  EXPECT_EQ(Format(0).Font().Color, clrBlack);
}

// A background picked with no pattern turns the pattern to solid so the colour shows; setting the
// pattern back to none (index 0) returns the background to white.
TEST_F(ExportOptionsExcel, BackgroundAndPatternKeepEachOtherVisible) {
  ShowSheet("tshXLSFields");
  SelectRows("lstXLSFields", {0});
  frame->colorAnswer = clrRed;
  frame->btnFillBackgroundClick();
  EXPECT_EQ(Format(0).Fill().Background, clrRed);
  EXPECT_EQ(Format(0).Fill().Pattern, ptSolid);
  EXPECT_EQ(W<QComboBox>("cmbPattern")->currentIndex(), ptSolid);
  W<QComboBox>("cmbPattern")->setCurrentIndex(0);
  frame->cmbPatternChange();
  EXPECT_EQ(Format(0).Fill().Pattern, ptNone);
  EXPECT_EQ(Format(0).Fill().Background, clrWhite);
}

TEST_F(ExportOptionsExcel, BorderButtonSwitchesTheSideOnAndOff) {
  ShowSheet("tshXLSFields");
  SelectRows("lstXLSFields", {1});
  // The first click sets the top side to thin and checks its button; a second click sets it back
  // to none.
  frame->BorderButtonClick(bsTop);
  EXPECT_EQ(Format(1).Borders().Top().Style, bstThin);
  EXPECT_TRUE(W<QToolButton>("btnBorderTop")->isChecked());
  frame->BorderButtonClick(bsTop);
  EXPECT_EQ(Format(1).Borders().Top().Style, bstNone);
  EXPECT_FALSE(W<QToolButton>("btnBorderTop")->isChecked());
}

TEST_F(ExportOptionsExcel, OptionFormatEditsReportTheirProperty) {
  ShowSheet("tshXLSOptions");
  // Row 3 of the options list is the footer format; option formats, unlike field formats, send a
  // notice naming their property.
  SelectRows("lstXLSOptions", {3});
  W<QToolButton>("btnFontItalic")->click();
  EXPECT_TRUE(item->XLSFooterFormat().Font().HasStyle(xfsItalic));
  EXPECT_EQ(notices, std::vector<std::string>{"XLSFooterFormat"});
}

TEST_F(ExportOptionsExcel, ResetAllAsksAndKeepsTheCaptionFormatBold) {
  for (TxlsFormat* f : {&item->XLSHeaderFormat(), &item->XLSCaptionFormat(), &item->XLSFooterFormat()})
    f->Font().Size = 20;
  ShowSheet("tshXLSOptions");
  SelectRows("lstXLSOptions", {0});
  int answer = mrNo;
  // The reply is taken from answer by reference, so changing answer before the second click
  // changes what the dialog returns.
  TMessageDlgHandler old = SetMessageDlgHandler([&](const std::string&, TMsgDlgType, int) { return answer; });
  frame->btnXLSResetAllClick();
  EXPECT_EQ(item->XLSHeaderFormat().Font().Size, 20);
  answer = mrYes;
  frame->btnXLSResetAllClick();
  // The previous handler is put back before the checks, so the replaced one does not outlive this
  // test.
  SetMessageDlgHandler(old);
  EXPECT_EQ(item->XLSHeaderFormat().Font().Size, 10);
  EXPECT_EQ(item->XLSFooterFormat().Font().Size, 10);
  EXPECT_TRUE(item->XLSCaptionFormat().Font().HasStyle(xfsBold));
  EXPECT_FALSE(item->XLSHeaderFormat().Font().HasStyle(xfsBold));
}

TEST_F(ExportOptionsExcel, ResettingAFieldFormatKeepsItsField) {
  Format(2).Font().Size = 30;
  ShowSheet("tshXLSFields");
  SelectRows("lstXLSFields", {2});
  // Resetting restores the default size of 10 but leaves the format tied to field C.
  frame->btnXLSResetItemClick();
  EXPECT_EQ(Format(2).Font().Size, 10);
  EXPECT_EQ(Format(2).FieldName, "C");
}

TEST_F(ExportOptionsExcel, StylesAreNumberedAndMoveWithinTheList) {
  ShowSheet("tshXLSStyles");
  // Each added style sends one XLSStripFormats notice, and the last of three is current, so the
  // down button is off.
  for (int i = 0; i < 3; ++i) frame->AddXLSStyle(-1);
  auto* list = W<QListWidget>("lstXLSStyles");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(2)->text(), "STYLE_3");
  EXPECT_EQ(item->XLSStripFormats().Count(), 3);
  EXPECT_EQ(notices, std::vector<std::string>(3, "XLSStripFormats"));
  EXPECT_FALSE(W<QToolButton>("tbtDownXLSStyle")->isEnabled());
  item->XLSStripFormats()[2].Font().Size = 33;
  // Deleting the middle style renumbers the names by position: the former STYLE_3, with its size
  // of 33, becomes STYLE_2 at row 1.
  frame->DeleteXLSStyle(1);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), "STYLE_2");
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(item->XLSStripFormats()[1].Font().Size, 33);
  // Moving up swaps the formats but not the names, which follow position: the size 33 moves to row
  // 0, named STYLE_1.
  W<QToolButton>("tbtUpXLSStyle")->click();
  EXPECT_EQ(item->XLSStripFormats()[0].Font().Size, 33);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(list->item(0)->text(), "STYLE_1");
  EXPECT_FALSE(W<QToolButton>("tbtUpXLSStyle")->isEnabled());
  EXPECT_TRUE(W<QToolButton>("tbtDownXLSStyle")->isEnabled());
}

TEST_F(ExportOptionsExcel, AggregatePageOnlyWithTheFieldList) {
  auto* pages = W<QTabWidget>("pcXLSDataFormat");
  // The aggregate tab of pcXLSDataFormat is shown only while the field sheet is current.
  const int aggregate = pages->indexOf(W<QWidget>("tshXLSAggregate"));
  ShowSheet("tshXLSStyles");
  EXPECT_FALSE(pages->isTabVisible(aggregate));
  ShowSheet("tshXLSFields");
  EXPECT_TRUE(pages->isTabVisible(aggregate));
}

TEST_F(ExportOptionsExcel, AggregateChoiceIsStoredSilently) {
  ShowSheet("tshXLSFields");
  // The function is stored on selected formats 0 and 3 only, and sends no notice.
  SelectRows("lstXLSFields", {0, 3});
  auto* group = W<TRadioGroup>("rgXLSFunction");
  group->SetItemIndex(aggSum);
  frame->rgXLSFunctionClick();
  EXPECT_EQ(Format(0).Aggregate, aggSum);
  EXPECT_EQ(Format(3).Aggregate, aggSum);
  EXPECT_EQ(Format(1).Aggregate, aggNone);
  EXPECT_TRUE(notices.empty());
}

TEST_F(ExportOptionsExcel, StyleFileRoundTrip) {
  const std::string path = ::testing::TempDir() + "frame_styles.xst";
  // A file left by an earlier run is removed so that loading reads only what this test saved.
  std::remove(path.c_str());
  ShowSheet("tshXLSStyles");
  frame->AddXLSStyle(-1);
  frame->AddXLSStyle(-1);
  item->XLSStripFormats()[1].Font().Size = 17;
  frame->SaveXLSStylesToFile(path);
  frame->DeleteXLSStyle(0);
  frame->DeleteXLSStyle(0);
  ASSERT_EQ(W<QListWidget>("lstXLSStyles")->count(), 0);
  frame->LoadXLSStylesFromFile(path);
  ASSERT_EQ(item->XLSStripFormats().Count(), 2);
  EXPECT_EQ(item->XLSStripFormats()[1].Font().Size, 17);
  auto* list = W<QListWidget>("lstXLSStyles");
  ASSERT_EQ(list->count(), 2);
  // After loading, each list item points at the reloaded strip format at its own index.
  EXPECT_EQ(TfrmExportOptions::FormatOfItem(list->item(1)), &item->XLSStripFormats()[1]);
}

}  // namespace

namespace {

TEST_F(ExportOptionsExcel, OwnerDrawnListsPaintTheShownFormat) {
  ShowSheet("tshXLSFields");
  SelectRows("lstXLSFields", {0});
  Format(0).Fill().Background = clrRed;
  Format(0).Borders().Top().Color = clrBlue;
  // Each combo's delegate paints one item into a black image: item 1 of cmbPattern (name[3] is
  // 'P') should show the red background, and item 2 of cmbBorderTop the blue top border.
  for (const char* name : {"cmbPattern", "cmbBorderTop"}) {
    auto* combo = W<QComboBox>(name);
    QImage image(120, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 20);
    option.palette = combo->palette();
    combo->itemDelegate()->paint(&painter, option, combo->model()->index(name[3] == 'P' ? 1 : 2, 0));
    painter.end();
    bool coloured = false;
    for (int x = 0; x < 120 && !coloured; ++x)
      for (int y = 0; y < 20 && !coloured; ++y) {
        const QColor c = image.pixelColor(x, y);
        // The thresholds accept any strongly red pixel (red above 200, green below 60), or any
        // strongly blue one, and ignore the exact shade.
        coloured = name[3] == 'P' ? (c.red() > 200 && c.green() < 60) : (c.blue() > 200 && c.red() < 60);
      }
    EXPECT_TRUE(coloured) << name;
  }
}

}  // namespace
