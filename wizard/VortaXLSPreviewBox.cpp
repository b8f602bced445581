/*
 * Converts the engine's preview colours and fonts to Qt and replays recorded preview operations
 * with a QPainter. TPreviewPaintBox creates a TPreviewBox of its own size that measures text with
 * screen metrics, lets OnPaint draw into it, and paints the recorded operations through
 * PaintPreview on every paint event. PressPaintBox and ReleasePaintBox shift a widget by one pixel
 * and back, so they are meant to be called in pairs. EditFont passes a TFont through QFontDialog
 * using PreviewFont and AssignPreviewFont. The list routines move caption, picture index, data and
 * icon between existing QListWidgetItems as values rather than moving the items themselves.
 */
#include "VortaXLSPreviewBox.h"

#include <QFontDialog>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QPen>

// ColorToRGB resolves the value to $00BBGGRR, so red is the low byte; for example 0x00FF8000 gives
// red 0x00, green 0x80 and blue 0xFF.
QColor PreviewColor(TColor color, TColor fallback) {
  const TColor rgb = ColorToRGB(color, fallback);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QFont PreviewFont(const TFont& font) {
  QFont f(QString::fromStdString(font.Name));
  // A size of zero or less leaves the QFont's default point size in place.
  if (font.Size > 0) f.setPointSize(font.Size);
  f.setBold(font.HasStyle(fsBold));
  f.setItalic(font.HasStyle(fsItalic));
  f.setUnderline(font.HasStyle(fsUnderline));
  f.setStrikeOut(font.HasStyle(fsStrikeOut));
  return f;
}

// A QFont whose size is set in pixels reports pointSize() as -1, and the record then keeps its old
// size; the colour and character-set fields are never written here.
void AssignPreviewFont(TFont& font, const QFont& qfont) {
  font.Name = qfont.family().toStdString();
  if (qfont.pointSize() > 0) font.Size = qfont.pointSize();
  font.SetStyle(fsBold, qfont.bold());
  font.SetStyle(fsItalic, qfont.italic());
  font.SetStyle(fsUnderline, qfont.underline());
  font.SetStyle(fsStrikeOut, qfont.strikeOut());
}

// Each call builds a fresh QFontMetrics for the given font. The width is the horizontal advance
// and the height is the font's full line height, not the tight ink bounds. The text is read as
// UTF-8 with an explicit length, so the string_view need not be null-terminated.
TPreviewTextMeasure ScreenTextMeasure() {
  return [](const TFont& font, std::string_view text) {
    const QFontMetrics fm(PreviewFont(font));
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return TPreviewSize{fm.horizontalAdvance(s), fm.height()};
  };
}

namespace {

// Operations give an exclusive right and bottom edge, while a QRect built from two points includes
// both corners, hence the -1. For example, X1=0 and X2=10 give left 0, right 9 and width 10.
QRect OpRect(const TPreviewOp& op, int ox, int oy) {
  return QRect(QPoint(op.X1 + ox, op.Y1 + oy), QPoint(op.X2 + ox - 1, op.Y2 + oy - 1)).normalized();
}

}  // namespace

void PaintPreview(QPainter& painter, const std::vector<TPreviewOp>& ops, int ox, int oy) {
  painter.save();
  // Antialiasing is turned off so that one-pixel lines and rectangle edges land on whole pixels,
  // as they were recorded.
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const TPreviewOp& op : ops) {
    switch (op.Kind) {
      case pokLine: {
        // Pens wider than one pixel use flat caps so that thick lines do not reach half their
        // width beyond the end points.
        QPen pen(PreviewColor(op.PenColor), op.PenWidth, Qt::SolidLine, op.PenWidth > 1 ? Qt::FlatCap : Qt::SquareCap);
        painter.setPen(pen);
        painter.drawLine(op.X1 + ox, op.Y1 + oy, op.X2 + ox, op.Y2 + oy);
        break;
      }
      case pokFillRect:
        // Empty or inverted rectangles are skipped, and a brush colour of clNone or clDefault
        // falls back to white.
        if (op.X2 > op.X1 && op.Y2 > op.Y1) painter.fillRect(OpRect(op, ox, oy), PreviewColor(op.BrushColor, clWhite));
        break;
      case pokRectangle: {
        if (op.X2 <= op.X1 || op.Y2 <= op.Y1) break;
        const QRect r = OpRect(op, ox, oy);
        if (op.Filled) painter.fillRect(r, PreviewColor(op.BrushColor, clWhite));
        painter.setPen(QPen(PreviewColor(op.PenColor), op.PenWidth));
        painter.setBrush(Qt::NoBrush);
        // With a one-pixel pen, QPainter::drawRect outlines one pixel beyond the right and bottom
        // edges of a QRect, so the rectangle is shrunk by one to keep the border inside the
        // operation's area.
        painter.drawRect(r.adjusted(0, 0, -1, -1).normalized());
        break;
      }
      case pokText: {
        if (op.Filled && op.X2 > op.X1 && op.Y2 > op.Y1)
          painter.fillRect(OpRect(op, ox, oy), PreviewColor(op.BrushColor, clWhite));
        const QFont font = PreviewFont(op.Font);
        painter.setFont(font);
        painter.setPen(PreviewColor(op.Font.Color));
        const QFontMetrics fm(font);
        // drawText takes the baseline as its y coordinate; adding the ascent makes Y1 the top of
        // the text, as the recording assumed.
        painter.drawText(op.X1 + ox, op.Y1 + oy + fm.ascent(), QString::fromStdString(op.Text));
        break;
      }
    }
  }
  // Restores the pen, brush, font and render hint saved at the start, so the caller's painter is
  // left as it was.
  painter.restore();
}

// ---------------------------------------------------------------------------------------------
// TPreviewPaintBox
// ---------------------------------------------------------------------------------------------

TPreviewPaintBox::TPreviewPaintBox(QWidget* parent) : QWidget(parent) {}

// Each call creates a new box of the widget's current size and runs OnPaint again, so the result
// follows the current options; without OnPaint the box stays empty.
std::vector<TPreviewOp> TPreviewPaintBox::Record() const {
  TPreviewBox box(width(), height(), ScreenTextMeasure());
  if (OnPaint) OnPaint(box);
  return box.Canvas.Ops();
}

void TPreviewPaintBox::paintEvent(QPaintEvent*) {
  // Without a handler no painter is created and the widget shows only its default background.
  if (!OnPaint) return;
  QPainter painter(this);
  PaintPreview(painter, Record());
}

// Moves the widget itself within its parent; a second press without a release would shift it two
// pixels.
void PressPaintBox(QWidget* box) {
  if (box) box->move(box->pos() + QPoint(1, 1));
}

void ReleasePaintBox(QWidget* box) {
  if (box) box->move(box->pos() - QPoint(1, 1));
}

// A non-native dialog is used. When the dialog is cancelled the font is left unchanged and nothing
// is repainted; paintBox may be null.
bool EditFont(TFont& font, QWidget* paintBox, QWidget* parent) {
  QFontDialog dialog(PreviewFont(font), parent);
  dialog.setOption(QFontDialog::DontUseNativeDialog, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  AssignPreviewFont(font, dialog.selectedFont());
  if (paintBox) paintBox->update();
  return true;
}

// ---------------------------------------------------------------------------------------------
// List items
// ---------------------------------------------------------------------------------------------

namespace {

// The four values that travel together when items swap places.
struct TItemValues {
  QString Caption;
  QVariant Image, Data;
  QIcon Icon;
};

TItemValues ItemValues(const QListWidgetItem* item) {
  return {item->text(), item->data(ListImageRole), item->data(ListDataRole), item->icon()};
}

void SetItemValues(QListWidgetItem* item, const TItemValues& v) {
  item->setText(v.Caption);
  item->setData(ListImageRole, v.Image);
  item->setData(ListDataRole, v.Data);
  item->setIcon(v.Icon);
}

}  // namespace

// Either pointer being null makes this a no-op.
void CopyViewItem(const QListWidgetItem* source, QListWidgetItem* target) {
  if (!source || !target) return;
  SetItemValues(target, ItemValues(source));
}

// The QListWidgetItem objects stay in their rows and only their values shift. For example, with
// A,B,C,D, moving A from row 0 to 2 first copies rows 1..2 up, giving B,C,C,D, and then writes the
// saved A into row 2, giving B,C,A,D. Because the current row is unchanged, it now shows different
// values.
void MoveListItem(QListWidgetItem* item, int newIndex) {
  if (!item || newIndex < 0) return;
  QListWidget* list = item->listWidget();
  if (!list) return;
  const int old = list->row(item);
  if (newIndex == old || newIndex >= list->count()) return;
  const TItemValues saved = ItemValues(item);
  // The loop runs from the old row toward the target, so each row is read before it is
  // overwritten.
  if (newIndex < old)
    for (int i = old; i > newIndex; --i) SetItemValues(list->item(i), ItemValues(list->item(i - 1)));
  else
    for (int i = old; i < newIndex; ++i) SetItemValues(list->item(i), ItemValues(list->item(i + 1)));
  SetItemValues(list->item(newIndex), saved);
}

// The copy carries only caption and data, with no picture index or icon.
QListWidgetItem* CopyListItem(QListWidgetItem* item, QListWidget* target, bool deleteSource) {
  if (!item || !target) return nullptr;
  auto* copy = new QListWidgetItem(item->text());
  copy->setData(ListDataRole, item->data(ListDataRole));
  target->addItem(copy);
  // The source list and row are read before a possible delete, since the item cannot be asked
  // afterwards.
  QListWidget* source = item->listWidget();
  const int index = source ? source->row(item) : -1;
  if (deleteSource) delete item;
  if (source && source->count() > 0) {
    int select = index;
    // After a delete, the old row may be past the end; for example, removing row 2 of three leaves
    // a count of 2, so row 1 is selected. Without a delete, the same row is selected again.
    if (index >= source->count()) select = source->count() - 1;
    if (index < 0) select = 0;
    source->setCurrentRow(select);
  }
  return copy;
}
