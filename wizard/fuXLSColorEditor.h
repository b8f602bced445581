// The colour picker of the Excel pages: a small modal window with the 40 colours of the
// spreadsheet palette as a grid of swatches (5 rows of 8 cells of 22 x 22 pixels); a click selects
// a colour, a double click selects it and closes the window with OK.
#pragma once
#include <QDialog>
#include <QRect>
#include <QWidget>

#include "xls/XlsFormats.h"

class QPainter;
class QPushButton;
class TfmXLSColorEditor;

// The paint box of the swatches; paints and mouse presses go to the window's handlers.
class TXLSColorGrid : public QWidget {
  Q_OBJECT
public:
  explicit TXLSColorGrid(TfmXLSColorEditor* owner);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  TfmXLSColorEditor* owner_;
};

class TfmXLSColorEditor : public QDialog {
  Q_OBJECT
public:
  explicit TfmXLSColorEditor(QWidget* parent = nullptr);

  static constexpr int CellSize = 22;
  static constexpr int Columns = 8;
  static constexpr int Rows = 5;

  // The selected palette index, 0 to 39.
  int ColorIndex = 0;

  TXLSColorGrid* pbColors = nullptr;
  QPushButton* bOk = nullptr;
  QPushButton* bCancel = nullptr;

  // The cell of ColorIndex.
  QRect GetCellRect() const;
  // The cell of a palette index.
  static QRect CellRect(int index);
  // The swatch of a palette index: 16 x 16 pixels, 3 pixels inside its cell.
  static QRect SwatchRect(int index);

  void pbColorsPaint(QPainter& painter);
  // Selects the colour under (x, y) of the paint box; a double click also closes with OK.
  void pbColorsMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool doubleClick = false);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();
  void DrawSwatches(QPainter& painter);
  void DrawSwatch(QPainter& painter, int index);
  void DrawSelection(QPainter& painter);
  void EraseSelection();
};

// Shows the picker modally, preset with index; returns the chosen colour when the window closed
// with OK, else index.
TxlsColor ChooseXLSColor(TxlsColor index, QWidget* parent = nullptr);
