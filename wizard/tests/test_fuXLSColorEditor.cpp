// The Excel colour picker without a display: the 40 swatches and the selection mark as painted,
// clicks and double clicks, OK and Cancel through ChooseXLSColor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "xls/XlsPreview.h"
#include "VortaXLSPreviewBox.h"
#include "fuXLSColorEditor.h"

namespace {

// Creates a single QApplication on the offscreen platform so the widgets can be built and painted
// without a display. The variable must be set before construction, because the platform is chosen
// then. argc and argv are static because QApplication keeps referring to them. The application is
// never deleted and lasts until the process ends.
void EnsureApplication() {
  if (QApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "wizard_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// Runs `act` on the picker once it is shown modally by ChooseXLSColor.
TxlsColor ChooseWith(TxlsColor preset, std::function<void(TfmXLSColorEditor*)> act) {
  // The timer checks every 5 ms for the editor to become the visible active modal widget. It can
  // only do so while ChooseXLSColor is blocked in the dialog's loop. The acted flag keeps act from
  // running a second time, and the check after ChooseXLSColor records a failure if the picker was
  // never reached.
  bool acted = false;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* editor = qobject_cast<TfmXLSColorEditor*>(QApplication::activeModalWidget());
    if (!editor || acted || !editor->isVisible()) return;
    acted = true;
    // The timer is stopped before act runs, because act's clicks and key presses can close the
    // dialog, and no later timeout should touch it.
    timer.stop();
    act(editor);
  });
  timer.start();
  const TxlsColor result = ChooseXLSColor(preset);
  EXPECT_TRUE(acted);
  return result;
}

// Cells form a grid of 22-pixel squares, eight per row. For example, index 26 is row 3, column 2,
// which gives the rect (44, 66, 22, 22) with its centre at (54, 76).
QPoint CellCentre(int index) { return TfmXLSColorEditor::CellRect(index).center(); }

}  // namespace

class XLSColorEditor : public testing::Test {
protected:
  // Runs before any widget in the suite is created, since widgets need an application.
  static void SetUpTestSuite() { EnsureApplication(); }
};

TEST_F(XLSColorEditor, WindowLayout) {
  TfmXLSColorEditor editor;
  EXPECT_EQ(editor.windowTitle(), "Choose a color");
  // Because the minimum and maximum size equal the size, the window cannot be resized. The width
  // is one pixel more than eight 22-pixel cells (176), and the colour area's height is five cells
  // (110).
  EXPECT_EQ(editor.size(), QSize(177, 142));
  EXPECT_EQ(editor.minimumSize(), QSize(177, 142));
  EXPECT_EQ(editor.maximumSize(), QSize(177, 142));
  EXPECT_EQ(editor.font().family(), "lucida");
  EXPECT_EQ(editor.font().pointSize(), 12);
  EXPECT_EQ(editor.pbColors->geometry(), QRect(0, 0, 177, 110));
  EXPECT_EQ(editor.bOk->text(), "OK");
  EXPECT_EQ(editor.bOk->geometry(), QRect(16, 115, 70, 22));
  EXPECT_TRUE(editor.bOk->isDefault());
  EXPECT_EQ(editor.bCancel->text(), "Cancel");
  EXPECT_EQ(editor.bCancel->geometry(), QRect(91, 115, 70, 22));
}

TEST_F(XLSColorEditor, ShownCentredOnTheScreen) {
  const TxlsColor result = ChooseWith(clrBlack, [](TfmXLSColorEditor* e) {
    const QPoint centre = e->screen()->availableGeometry().center();
    const QPoint mine = e->geometry().center();
    // Within a few pixels (a window frame, rounding).
    EXPECT_LE((centre - mine).manhattanLength(), 8) << mine.x() << "," << mine.y();
    // Rejecting makes ChooseXLSColor return the preset unchanged.
    e->reject();
  });
  EXPECT_EQ(result, clrBlack);
}

TEST_F(XLSColorEditor, ShowsTheFortyPaletteColoursInFiveRowsOfEight) {
  TfmXLSColorEditor editor;
  editor.ColorIndex = 0;
  const QImage img = editor.pbColors->grab().toImage();
  for (int i = 0; i < XlsColorCount; ++i) {
    const QRect swatch = TfmXLSColorEditor::SwatchRect(i);
    // Each swatch is its cell inset by 3 pixels on every side, so 3 + 16 + 3 fills the 22-pixel
    // cell. For example, i = 9 is row 1, column 1, which gives (25, 25, 16, 16).
    EXPECT_EQ(swatch, QRect((i % 8) * 22 + 3, (i / 8) * 22 + 3, 16, 16)) << i;
    const QColor expected = PreviewColor(XlsPalette(static_cast<TxlsColor>(i)).Color);
    EXPECT_EQ(img.pixelColor(swatch.center()), expected) << i;
    // A pixel just inside the bottom-left of the outline shows that the fill reaches the swatch's
    // edges, not only its centre.
    EXPECT_EQ(img.pixelColor(swatch.left() + 1, swatch.bottom() - 1), expected) << i;
    // Black outline of 16 x 16 pixels.
    EXPECT_EQ(img.pixelColor(swatch.topLeft()), QColor(Qt::black)) << i;
    EXPECT_EQ(img.pixelColor(swatch.bottomRight()), QColor(Qt::black)) << i;
  }
  // Yellow at row 3, column 2; light blue at row 2, column 5.
  EXPECT_EQ(img.pixelColor(CellCentre(26)), QColor(0xFF, 0xFF, 0x00));
  EXPECT_EQ(img.pixelColor(CellCentre(21)), QColor(0x33, 0x66, 0xFF));
}

TEST_F(XLSColorEditor, TheMarkSitsOnTheCellOfTheSelectedIndexOnly) {
  TfmXLSColorEditor editor;
  editor.ColorIndex = 10;
  // Index 10 is row 10 / 8 = 1 and column 10 % 8 = 2, so the cell starts at (2 * 22, 1 * 22).
  EXPECT_EQ(editor.GetCellRect(), QRect(44, 22, 22, 22));  // row 1, column 2
  const QImage img = editor.pbColors->grab().toImage();
  const QColor button = editor.palette().color(QPalette::Button);
  for (int i = 0; i < XlsColorCount; ++i) {
    const QRect cell = TfmXLSColorEditor::CellRect(i);
    // The point (left + 1, top + 5) lies in the 3-pixel gap outside the swatch, so only the
    // selection mark can change its colour. The cell's corner must keep the button colour even in
    // the selected cell.
    const QColor edge = img.pixelColor(cell.left() + 1, cell.top() + 5);
    const QColor corner = img.pixelColor(cell.left(), cell.top());
    EXPECT_EQ(corner, button) << i;
    if (i == 10)
      EXPECT_NE(edge, button) << i;
    else
      EXPECT_EQ(edge, button) << i;
  }
}

TEST_F(XLSColorEditor, AClickSelectsTheCellUnderThePointer) {
  struct {
    int x, y, index;
  } cases[] = {{0, 1, 0},         {21, 21, 0},   {22, 0, 1},    {60, 30, 10},
               {175, 0, 7},       {5, 100, 32},  {175, 109, 39},
               {176, 0, 8},       // right of the eighth cell: the first cell of the next row
               {176, 90, 39}};    // ... and on the last row the last colour
  for (const auto& tc : cases) {
    TfmXLSColorEditor editor;
    // No case expects index 20, so each click must visibly change the selection.
    editor.ColorIndex = 20;
    // (a null point would mean the centre to QTest, hence no case at (0, 0))
    QTest::mouseClick(editor.pbColors, Qt::LeftButton, {}, QPoint(tc.x, tc.y));
    EXPECT_EQ(editor.ColorIndex, tc.index) << tc.x << "," << tc.y;
    // result() still holds 0 because the dialog has been neither accepted nor rejected.
    EXPECT_EQ(editor.result(), 0);  // a single click does not close the window
  }
}

TEST_F(XLSColorEditor, AClickMovesTheMark) {
  TfmXLSColorEditor editor;
  editor.ColorIndex = 3;
  QTest::mouseClick(editor.pbColors, Qt::LeftButton, {}, CellCentre(17));
  const QImage img = editor.pbColors->grab().toImage();
  const QColor button = editor.palette().color(QPalette::Button);
  // The previously selected cell's edge is back to the plain button colour.
  EXPECT_EQ(img.pixelColor(TfmXLSColorEditor::CellRect(3).left() + 1, TfmXLSColorEditor::CellRect(3).top() + 5), button);
  EXPECT_NE(img.pixelColor(TfmXLSColorEditor::CellRect(17).left() + 1, TfmXLSColorEditor::CellRect(17).top() + 5), button);
}

TEST_F(XLSColorEditor, APresetOutsideThePaletteShowsNoMark) {
  TfmXLSColorEditor editor;
  // 77 is beyond the 40 palette indices, so no cell matches and no cell gets a mark.
  editor.ColorIndex = 77;
  const QImage img = editor.pbColors->grab().toImage();
  const QColor button = editor.palette().color(QPalette::Button);
  for (int i = 0; i < XlsColorCount; ++i) {
    const QRect cell = TfmXLSColorEditor::CellRect(i);
    EXPECT_EQ(img.pixelColor(cell.left() + 1, cell.top() + 5), button) << i;
  }
}

TEST_F(XLSColorEditor, OkReturnsTheClickedColour) {
  const TxlsColor result = ChooseWith(clrBlack, [](TfmXLSColorEditor* e) {
    // The colour constants serve directly as cell indices here.
    QTest::mouseClick(e->pbColors, Qt::LeftButton, {}, CellCentre(clrRed));
    QTest::mouseClick(e->bOk, Qt::LeftButton);
  });
  EXPECT_EQ(result, clrRed);
}

TEST_F(XLSColorEditor, OkWithoutAClickReturnsThePreset) {
  const TxlsColor result = ChooseWith(clrTeal, [](TfmXLSColorEditor* e) {
    // The preset is already in ColorIndex by the time the dialog is shown.
    EXPECT_EQ(e->ColorIndex, clrTeal);
    QTest::mouseClick(e->bOk, Qt::LeftButton);
  });
  EXPECT_EQ(result, clrTeal);
}

TEST_F(XLSColorEditor, CancelKeepsThePresetWhateverWasClicked) {
  const TxlsColor result = ChooseWith(clrDarkYellow, [](TfmXLSColorEditor* e) {
    // The preset's mark is placed before any click.
    EXPECT_EQ(e->GetCellRect(), QRect(44, 22, 22, 22));  // index 10: row 1, column 2
    QTest::mouseClick(e->pbColors, Qt::LeftButton, {}, CellCentre(clrLavender));
    EXPECT_EQ(e->ColorIndex, clrLavender);
    // Cancel discards the clicked colour even though ColorIndex already holds it.
    QTest::mouseClick(e->bCancel, Qt::LeftButton);
  });
  EXPECT_EQ(result, clrDarkYellow);
}

TEST_F(XLSColorEditor, EscapeCancels) {
  const TxlsColor result = ChooseWith(clrGold, [](TfmXLSColorEditor* e) {
    QTest::mouseClick(e->pbColors, Qt::LeftButton, {}, CellCentre(clrPlum));
    // The Escape key goes through QDialog's default handling, which rejects the dialog.
    QTest::keyClick(e, Qt::Key_Escape);
  });
  EXPECT_EQ(result, clrGold);
}

TEST_F(XLSColorEditor, ADoubleClickReturnsItsColourAtOnce) {
  const TxlsColor result = ChooseWith(clrBlack, [](TfmXLSColorEditor* e) {
    // The double click alone ends the dialog with this colour, without any click on OK.
    QTest::mouseDClick(e->pbColors, Qt::LeftButton, {}, CellCentre(clrSkyBlue));
  });
  EXPECT_EQ(result, clrSkyBlue);
}
