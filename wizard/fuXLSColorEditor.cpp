/*
 * Implements the colour picker. TXLSColorGrid passes its paint, press and double-click events to
 * TfmXLSColorEditor, which fills the box, draws one swatch per cell and draws a sunken frame
 * around the cell of ColorIndex. A press first asks for the old cell to be repainted, then moves
 * ColorIndex and repaints the new cell; a double click also accepts the dialog. ChooseXLSColor
 * presets ColorIndex, runs the dialog modally and reads ColorIndex back only on OK.
 */
#include "fuXLSColorEditor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "xls/XlsPreview.h"
#include "VortaXLSPreviewBox.h"

// ---------------------------------------------------------------------------------------------
// TXLSColorGrid
// ---------------------------------------------------------------------------------------------

TXLSColorGrid::TXLSColorGrid(TfmXLSColorEditor* owner) : QWidget(owner), owner_(owner) {}

void TXLSColorGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  owner_->pbColorsPaint(painter);
}

void TXLSColorGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  owner_->pbColorsMouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TXLSColorGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  owner_->pbColorsMouseDown(event->button(), event->modifiers(), p.x(), p.y(), true);
}

// ---------------------------------------------------------------------------------------------
// TfmXLSColorEditor
// ---------------------------------------------------------------------------------------------

TfmXLSColorEditor::TfmXLSColorEditor(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Choose a color");
  // The 176 x 110 pixels of the 8 x 5 cells of 22 pixels fit in the paint box, with the button row
  // below it.
  setFixedSize(177, 142);
  setFont(QFont("lucida", 12));

  pbColors = new TXLSColorGrid(this);
  pbColors->setObjectName("pbColors");
  pbColors->setGeometry(0, 0, 177, 110);

  bOk = new QPushButton("OK", this);
  bOk->setObjectName("bOk");
  bOk->setGeometry(16, 115, 70, 22);
  bOk->setDefault(true);
  connect(bOk, &QPushButton::clicked, this, &QDialog::accept);

  // Escape closes a dialog with Cancel as well.
  bCancel = new QPushButton("Cancel", this);
  bCancel->setObjectName("bCancel");
  bCancel->setGeometry(91, 115, 70, 22);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QRect TfmXLSColorEditor::CellRect(int index) {
  // Cells run left to right, then top to bottom: index 10 is column 2 of row 1, so its cell starts
  // at (44, 22).
  return QRect((index % Columns) * CellSize, (index / Columns) * CellSize, CellSize, CellSize);
}

QRect TfmXLSColorEditor::SwatchRect(int index) {
  const QRect cell = CellRect(index);
  return QRect(cell.left() + 3, cell.top() + 3, 16, 16);
}

QRect TfmXLSColorEditor::GetCellRect() const { return CellRect(ColorIndex); }

void TfmXLSColorEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfmXLSColorEditor::FormShow() {
  // Each time the window is shown it is centred on the available area of its screen, and the grid
  // is repainted so that the preset ColorIndex is marked.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  pbColors->update();
}

void TfmXLSColorEditor::DrawSwatch(QPainter& painter, int index) {
  painter.setPen(Qt::black);
  // The swatch is filled with the palette colour of its index, passed through PreviewColor.
  painter.setBrush(PreviewColor(XlsColorToColor(static_cast<TxlsColor>(index))));
  // A stroked rectangle covers its size plus the pen: 16 x 16 pixels in all.
  painter.drawRect(SwatchRect(index).adjusted(0, 0, -1, -1));
}

void TfmXLSColorEditor::DrawSwatches(QPainter& painter) {
  for (int row = 0; row < Rows; ++row)
    for (int col = 0; col < Columns; ++col) DrawSwatch(painter, row * Columns + col);
}

// The selection mark: a three-dimensional edge one pixel inside the cell, the left and top sides
// lowered, the right and bottom sides raised.
void TfmXLSColorEditor::DrawSelection(QPainter& painter) {
  // An index outside the palette draws no mark, so an out-of-range preset leaves the grid
  // unmarked.
  if (ColorIndex < 0 || ColorIndex >= XlsColorCount) return;
  const QRect r = GetCellRect().adjusted(1, 1, -1, -1);  // pixels 1 to 20 of the cell
  const QColor shadow = palette().color(QPalette::Dark);
  const QColor darkShadow = palette().color(QPalette::Shadow);
  const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
  // Lowered left and top: shadow outside, dark shadow inside.
  painter.setPen(shadow);
  painter.drawLine(l, t, rt - 1, t);
  painter.drawLine(l, t, l, b - 1);
  painter.setPen(darkShadow);
  painter.drawLine(l + 1, t + 1, rt - 2, t + 1);
  painter.drawLine(l + 1, t + 1, l + 1, b - 2);
  // Raised right and bottom: dark shadow outside, shadow inside.
  painter.setPen(darkShadow);
  painter.drawLine(rt, t, rt, b);
  painter.drawLine(l, b, rt, b);
  painter.setPen(shadow);
  painter.drawLine(rt - 1, t + 1, rt - 1, b - 1);
  painter.drawLine(l + 1, b - 1, rt - 1, b - 1);
}

void TfmXLSColorEditor::pbColorsPaint(QPainter& painter) {
  // The whole box is filled first, so the gaps between swatches and an erased mark take the button
  // colour.
  painter.fillRect(QRect(QPoint(0, 0), pbColors->size()), palette().color(QPalette::Button));
  DrawSwatches(painter);
  DrawSelection(painter);
}

// The cell is repainted with the button colour and its swatch, which removes the mark.
void TfmXLSColorEditor::EraseSelection() {
  if (ColorIndex >= 0 && ColorIndex < XlsColorCount) pbColors->update(GetCellRect());
}

void TfmXLSColorEditor::pbColorsMouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y,
                                          bool doubleClick) {
  // The old cell is queued for repaint before ColorIndex changes; when the paint runs, that cell
  // is drawn against the new index and so without its mark.
  EraseSelection();
  // Example: a press at (50, 30) gives column 50 / 22 = 2 and row 30 / 22 = 1, so index 2 + 1 * 8
  // = 10.
  int index = x / CellSize + (y / CellSize) * Columns;
  // A press below the last row maps to the last colour, and a negative result maps to 0.
  if (index >= XlsColorCount) index = XlsColorCount - 1;
  if (index < 0) index = 0;
  ColorIndex = index;
  pbColors->update(GetCellRect());
  // Qt delivers the press of the same click before the double click, so the colour is already set;
  // accept only closes with OK.
  if (doubleClick) accept();
}

TxlsColor ChooseXLSColor(TxlsColor index, QWidget* parent) {
  TfmXLSColorEditor editor(parent);
  editor.ColorIndex = index;
  // Cancel, Escape or closing the window returns the preset index unchanged.
  if (editor.exec() == QDialog::Accepted) return static_cast<TxlsColor>(editor.ColorIndex);
  return index;
}
