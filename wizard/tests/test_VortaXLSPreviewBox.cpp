// The screen side of the format previews: colours and fonts in Qt terms, recordings painted on an
// image, the paint box, the pressed look, the font dialog call and the list-item routines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDialog>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <functional>

#include "xls/XlsPreview.h"
#include "VortaXLSPreviewBox.h"

namespace {

// Creates the one QApplication that every test here needs, and returns early if one already exists
// so that a second suite's setup cannot build another. The offscreen platform is set before
// construction, so no display is needed. argc and argv are static because QApplication keeps
// references to them for as long as it lives.
void EnsureApplication() {
  if (QApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "wizard_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// The image is filled with magenta first, so any pixel the preview ops leave unpainted can be
// found afterwards. The painter is ended before the image is returned so that painting is finished
// when the image is copied.
QImage Paint(const std::vector<TPreviewOp>& ops, int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::magenta);
  QPainter painter(&img);
  PaintPreview(painter, ops);
  painter.end();
  return img;
}

// Runs `act` on the modal dialog of type T once it is shown.
template <class T>
void WhenModal(QTimer& timer, bool& acted, std::function<void(T*)> act) {
  // EditFont blocks inside the dialog's own event loop, so the test cannot reach the dialog
  // directly. This 5 ms timer fires inside that loop and waits until the dialog is the visible
  // active modal widget. `acted` makes `act` run once, and it also tells the test that the dialog
  // was reached. The timer and the flag are captured by reference, so they must outlive the modal
  // call.
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&timer, &acted, act] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog || acted || !dialog->isVisible()) return;
    acted = true;
    timer.stop();
    act(dialog);
  });
  timer.start();
}

// A list of n items "item0".. with data pointers into `objects` and pictures 10, 11, ...
void FillList(QListWidget& list, int n, std::vector<int>& objects) {
  // The vector is sized before any addresses are taken. The stored pointers stay valid only while
  // `objects` is not resized again.
  objects.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    auto* item = new QListWidgetItem(QString("item%1").arg(i), &list);
    item->setData(ListDataRole, QVariant::fromValue(static_cast<void*>(&objects[static_cast<std::size_t>(i)])));
    // Each picture number is 10 plus the item's first row, so after a move the number shows where
    // an item came from.
    item->setData(ListImageRole, 10 + i);
  }
}

// Reads back the pointer that FillList stored under ListDataRole.
void* DataOf(const QListWidgetItem* item) { return item->data(ListDataRole).value<void*>(); }

}  // namespace

class PreviewBox : public testing::Test {
protected:
  // Runs once before the suite's first test, so the application exists before any widget or font
  // is made.
  static void SetUpTestSuite() { EnsureApplication(); }
};

TEST_F(PreviewBox, ColoursAreConvertedWithRedInTheLowByte) {
  // 0x336699 is read low byte first: 0x99 becomes red, 0x66 green and 0x33 blue.
  EXPECT_EQ(PreviewColor(0x336699), QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(PreviewColor(clYellow), QColor(0xFF, 0xFF, 0x00));
  EXPECT_EQ(PreviewColor(clDefault), QColor(Qt::black));
  // clNone takes the second argument as its fallback, which here is white.
  EXPECT_EQ(PreviewColor(clNone, clWhite), QColor(Qt::white));
}

TEST_F(PreviewBox, FontRecordAndQFontCarryNameSizeAndStyles) {
  TFont font;
  font.Name = "DejaVu Sans";
  font.Size = 13;
  font.Style = fsBold | fsStrikeOut;
  font.Color = clRed;
  font.Charset = 204;
  const QFont q = PreviewFont(font);
  EXPECT_EQ(q.family(), "DejaVu Sans");
  EXPECT_EQ(q.pointSize(), 13);
  EXPECT_TRUE(q.bold());
  EXPECT_FALSE(q.italic());
  EXPECT_FALSE(q.underline());
  EXPECT_TRUE(q.strikeOut());

  QFont other("DejaVu Serif", 9);
  other.setItalic(true);
  other.setUnderline(true);
  // Only family, size and style flags come from the QFont. The colour and the character set set
  // earlier must survive the call.
  AssignPreviewFont(font, other);
  EXPECT_EQ(font.Name, "DejaVu Serif");
  EXPECT_EQ(font.Size, 9);
  EXPECT_EQ(font.Style, fsItalic | fsUnderline);
  EXPECT_EQ(font.Color, clRed);  // colour and character set stay
  EXPECT_EQ(font.Charset, 204);
}

TEST_F(PreviewBox, ScreenMeasureGrowsWithTextAndFontSize) {
  // The measure is a callable that takes a font and a text and returns a size.
  const TPreviewTextMeasure measure = ScreenTextMeasure();
  TFont font;
  font.Name = "DejaVu Sans";
  font.Size = 10;
  const TPreviewSize a = measure(font, "Aa");
  const TPreviewSize b = measure(font, "Aa Zz");
  font.Size = 24;
  const TPreviewSize c = measure(font, "Aa Zz");
  EXPECT_GT(a.Width, 0);
  EXPECT_GT(b.Width, a.Width);
  EXPECT_GT(c.Width, b.Width);
  EXPECT_GT(c.Height, b.Height);
}

TEST_F(PreviewBox, SolidYellowSampleCellPaintsYellowWithABlackTextAndRedBorder) {
  TxlsFormat f;
  f.Fill().Pattern = ptSolid;
  f.Fill().Background = clrYellow;
  f.Font().Name = "DejaVu Sans";
  f.Font().Size = 14;
  f.Borders().Top().Style = bstThick;
  f.Borders().Top().Color = clrRed;
  TPreviewBox box(120, 40, ScreenTextMeasure());
  DrawXlsFormatSample(box, f);
  const QImage img = Paint(box.Canvas.Ops(), 120, 40);
  // Where no glyph is drawn, the solid fill shows, so x=110 on the middle row must be yellow.
  EXPECT_EQ(img.pixelColor(110, 20), QColor(0xFF, 0xFF, 0x00));  // right of the text
  EXPECT_EQ(img.pixelColor(0, 39), QColor(0xFF, 0xFF, 0x00));
  // Rows 2 and 3 both lie within the thick red top border.
  EXPECT_EQ(img.pixelColor(60, 2), QColor(0xFF, 0x00, 0x00));    // the top border, 3 pixels wide
  EXPECT_EQ(img.pixelColor(60, 3), QColor(0xFF, 0x00, 0x00));
  // Some pixels of the text are black, and nothing is left unpainted.
  bool black = false;
  // Every pixel is scanned. Any magenta left means some op failed to cover part of the box.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const QColor c = img.pixelColor(x, y);
      EXPECT_NE(c, QColor(Qt::magenta));
      if (c == QColor(Qt::black)) black = true;
    }
  EXPECT_TRUE(black);
}

TEST_F(PreviewBox, PatternLinesArePaintedInTheForegroundColour) {
  TxlsFormat f;
  f.Fill().Pattern = ptThinVertical;
  f.Fill().Foreground = clrBlue;
  f.Fill().Background = clrWhite;
  f.Alignment().Vertical = valTop;
  TPreviewBox box(40, 40, ScreenTextMeasure());
  DrawXlsFormatSample(box, f);
  const QImage img = Paint(box.Canvas.Ops(), 40, 40);
  // Vertical lines every 4 pixels, below the text.
  EXPECT_EQ(img.pixelColor(36, 38), QColor(0x00, 0x00, 0xFF));
  EXPECT_EQ(img.pixelColor(37, 38), QColor(Qt::white));
}

TEST_F(PreviewBox, FontSampleIsAFramedWhiteBox) {
  TFont font;
  font.Name = "DejaVu Sans";
  font.Size = 10;
  font.Color = clRed;
  TPreviewBox box(160, 30, ScreenTextMeasure());
  DrawFontSample(font, box, true);
  const QImage img = Paint(box.Canvas.Ops(), 160, 30);
  // The opposite corners lie on the black frame, and the points two pixels inside them are the
  // white interior.
  EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(159, 29), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(157, 27), QColor(Qt::white));
}

TEST_F(PreviewBox, PaintBoxHandsItsSizeToThePaintRoutine) {
  TPreviewPaintBox pb;
  pb.resize(50, 12);
  // With no OnPaint handler set, recording yields no ops.
  EXPECT_TRUE(pb.Record().empty());
  pb.OnPaint = [](TPreviewBox& box) { PaintXlsColor(box, clrOrange); };
  const std::vector<TPreviewOp> ops = pb.Record();
  ASSERT_EQ(ops.size(), 1u);
  // The single fill op reaches X2=50 and Y2=12, which is the widget's size after the resize.
  EXPECT_EQ(ops[0].X2, 50);
  EXPECT_EQ(ops[0].Y2, 12);
  // grab() renders through the widget's own paint event, so this checks real painting and not only
  // the recorded ops; the orange is 0xFF6600.
  const QImage img = pb.grab().toImage();
  EXPECT_EQ(img.pixelColor(0, 0), QColor(0xFF, 0x66, 0x00));
  EXPECT_EQ(img.pixelColor(49, 11), QColor(0xFF, 0x66, 0x00));
}

TEST_F(PreviewBox, PressAndReleaseMoveTheBoxByOnePixel) {
  QWidget parent;
  QWidget box(&parent);
  box.move(10, 20);
  // Pressing shifts the box by (+1, +1), and releasing moves it back by the same amount.
  PressPaintBox(&box);
  EXPECT_EQ(box.pos(), QPoint(11, 21));
  ReleasePaintBox(&box);
  EXPECT_EQ(box.pos(), QPoint(10, 20));
  PressPaintBox(nullptr);
}

TEST_F(PreviewBox, EditFontTakesTheDialogsFontOnlyWhenConfirmed) {
  TFont font;
  font.Name = "DejaVu Sans";
  font.Size = 10;
  font.Color = clGreen;
  {
    QTimer timer;
    bool acted = false;
    WhenModal<QFontDialog>(timer, acted, [](QFontDialog* d) {
      QFont f("DejaVu Serif", 16);
      f.setBold(true);
      d->setCurrentFont(f);
      d->accept();
    });
    // The timer's callback sets a Serif 16 bold font and accepts the dialog; on acceptance
    // EditFont returns true.
    EXPECT_TRUE(EditFont(font, nullptr));
    EXPECT_TRUE(acted);
  }
  EXPECT_EQ(font.Size, 16);
  EXPECT_TRUE(font.HasStyle(fsBold));
  // The colour is not part of the font dialog, so it stays as it was.
  EXPECT_EQ(font.Color, clGreen);
  const TFont confirmed = font;
  {
    QTimer timer;
    bool acted = false;
    WhenModal<QFontDialog>(timer, acted, [](QFontDialog* d) {
      d->setCurrentFont(QFont("DejaVu Sans", 30));
      d->reject();
    });
    // After a rejected dialog EditFont returns false, and the font must equal the copy taken after
    // the confirmed edit.
    EXPECT_FALSE(EditFont(font, nullptr));
    EXPECT_TRUE(acted);
  }
  EXPECT_TRUE(font == confirmed);
}

TEST_F(PreviewBox, MoveListItemUpShiftsTheItemsBetweenWithTheirData) {
  QListWidget list;
  std::vector<int> objects;
  FillList(list, 6, objects);
  list.setCurrentRow(2);
  // Moving row 4 to row 1 shifts rows 1–3 down by one, and each item keeps its data pointer and
  // its picture number.
  MoveListItem(list.item(4), 1);
  const char* captions[] = {"item0", "item4", "item1", "item2", "item3", "item5"};
  const int sources[] = {0, 4, 1, 2, 3, 5};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(list.item(i)->text().toStdString(), captions[i]) << i;
    EXPECT_EQ(DataOf(list.item(i)), &objects[static_cast<std::size_t>(sources[i])]) << i;
    EXPECT_EQ(list.item(i)->data(ListImageRole).toInt(), 10 + sources[i]) << i;
  }
  // The selection stays on row 2, not on the item that was there, which has moved to row 3.
  EXPECT_EQ(list.currentRow(), 2);  // selection unchanged
}

TEST_F(PreviewBox, MoveListItemDownAndTheCasesThatDoNothing) {
  QListWidget list;
  std::vector<int> objects;
  FillList(list, 4, objects);
  // Moving row 0 to row 2 gives item1, item2, item0, item3.
  MoveListItem(list.item(0), 2);
  const char* captions[] = {"item1", "item2", "item0", "item3"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.item(i)->text().toStdString(), captions[i]) << i;
  EXPECT_EQ(DataOf(list.item(2)), &objects[0]);

  // -1 and 9 are out of range, 2 is the item's own row and 4 equals the item count. None of them
  // may change the order, and neither may a null item.
  for (int target : {-1, 2, 4, 9}) MoveListItem(list.item(2), target);
  MoveListItem(nullptr, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.item(i)->text().toStdString(), captions[i]) << i;
}

TEST_F(PreviewBox, CopyListItemWithDeleteOfTheLastItemSelectsTheNewLast) {
  QListWidget source, target;
  std::vector<int> objects;
  FillList(source, 3, objects);
  // Copying and deleting the last row leaves two rows, so the selection falls back to the new last
  // row, row 1.
  QListWidgetItem* copy = CopyListItem(source.item(2), &target, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(target.count(), 1);
  EXPECT_EQ(target.item(0), copy);
  EXPECT_EQ(copy->text(), "item2");
  EXPECT_EQ(DataOf(copy), &objects[2]);
  EXPECT_EQ(source.count(), 2);
  EXPECT_EQ(source.currentRow(), 1);
  EXPECT_TRUE(source.item(1)->isSelected());
}

TEST_F(PreviewBox, CopyListItemSelectsTheItemNowAtTheOldIndex) {
  QListWidget source, target;
  std::vector<int> objects;
  FillList(source, 3, objects);
  // Deleting row 0 selects whatever now sits at row 0, which is item1.
  CopyListItem(source.item(0), &target, true);
  EXPECT_EQ(source.currentRow(), 0);
  EXPECT_EQ(source.currentItem()->text(), "item1");

  // Without delete the source keeps the item, which is then selected.
  CopyListItem(source.item(1), &target, false);
  EXPECT_EQ(source.count(), 2);
  EXPECT_EQ(target.count(), 2);
  EXPECT_EQ(source.currentRow(), 1);

  // The only item deleted: nothing left to select.
  QListWidget single;
  std::vector<int> one;
  FillList(single, 1, one);
  // Deleting the only item leaves an empty source and no crash.
  CopyListItem(single.item(0), &target, true);
  EXPECT_EQ(single.count(), 0);

  // A null source or a null target returns nullptr. The check on count shows the source kept its
  // items.
  EXPECT_EQ(CopyListItem(nullptr, &target, true), nullptr);
  EXPECT_EQ(CopyListItem(source.item(0), nullptr, true), nullptr);
  EXPECT_EQ(source.count(), 2);
}

TEST_F(PreviewBox, CopyViewItemCopiesCaptionPictureAndData) {
  QListWidget list;
  std::vector<int> objects;
  FillList(list, 2, objects);
  // The copy runs from the first argument to the second, so row 0 takes on row 1's caption,
  // picture and data.
  CopyViewItem(list.item(1), list.item(0));
  EXPECT_EQ(list.item(0)->text(), "item1");
  EXPECT_EQ(list.item(0)->data(ListImageRole).toInt(), 11);
  EXPECT_EQ(DataOf(list.item(0)), &objects[1]);
}
