// The screen side of the spreadsheet format previews: a paint box that shows what the engine's
// preview routines record (engine/xls/XlsPreview.h), the painter that replays a recording, the colour
// and font conversions to Qt, the pressed look of colour strips, the font dialog call and the
// list-item routines of the option pages.
//
// List items of the option pages carry the object they refer to in ListDataRole (a pointer) and
// their picture index in ListImageRole (an int).
#pragma once
#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>

#include "VortaGraphics.h"
#include "xls/XlsPreview.h"

class QListWidget;
class QListWidgetItem;
class QPainter;

inline constexpr int ListDataRole = Qt::UserRole;       // void*: the object the item refers to
inline constexpr int ListImageRole = Qt::UserRole + 1;  // int: the item's picture index

// A colour ($00BBGGRR; roles, clNone and clDefault resolved with the fallback) as a QColor.
QColor PreviewColor(TColor color, TColor fallback = clBlack);
// The font record as a QFont (name, size in points, bold, italic, underline, strike-out).
QFont PreviewFont(const TFont& font);
// Name, size and styles of a QFont into the font record; colour and character set stay.
void AssignPreviewFont(TFont& font, const QFont& qfont);
// Measures texts with the screen's font metrics.
TPreviewTextMeasure ScreenTextMeasure();
// Replays recorded operations on the painter, with (originX, originY) as the canvas's (0, 0).
// An entry of an owner-drawn list is recorded with a rectangle from (0, 0) and painted with the
// entry's top left corner as the origin.
void PaintPreview(QPainter& painter, const std::vector<TPreviewOp>& ops, int originX = 0, int originY = 0);

// A paint box: on every paint it hands a TPreviewBox of its size to OnPaint and shows what was
// drawn on it. Without OnPaint it shows nothing.
class TPreviewPaintBox : public QWidget {
  Q_OBJECT
public:
  explicit TPreviewPaintBox(QWidget* parent = nullptr);
  std::function<void(TPreviewBox& box)> OnPaint;
  // What the box shows at its current size (the recording of one paint).
  std::vector<TPreviewOp> Record() const;

protected:
  void paintEvent(QPaintEvent* event) override;
};

// Pressed look of a colour strip: moves the box one pixel right and down; Release moves it back.
void PressPaintBox(QWidget* box);
void ReleasePaintBox(QWidget* box);

// Runs the font dialog on a copy of the font; when the user confirms, the font takes the dialog's
// font (name, size, styles; colour and character set stay) and the paint box is repainted.
// Returns true when confirmed.
bool EditFont(TFont& font, QWidget* paintBox, QWidget* parent = nullptr);

// Copies caption, picture index (and icon) and data of one list item to another.
void CopyViewItem(const QListWidgetItem* source, QListWidgetItem* target);
// Moves the item inside its list to newIndex: the items in between shift by one, each keeping
// caption, picture and data together. Nothing when newIndex is negative or no item, the item is
// none or already there. The selection is not changed.
void MoveListItem(QListWidgetItem* item, int newIndex);
// Appends a new item with the item's caption and data to the target list (the caller sets its
// picture); with deleteSource the item is deleted. Then, when the item's list is not empty, the
// item at the item's old index (the last one when the index is beyond the count) is selected.
// Returns the new item, or none when the item or the target is none.
QListWidgetItem* CopyListItem(QListWidgetItem* item, QListWidget* target, bool deleteSource);
