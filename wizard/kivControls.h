// Small controls on top of Qt's widgets that the wizard's windows are built from: a radio group with
// an item index, a link label, and the list box of coloured log lines.
#pragma once
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <QStyledItemDelegate>
#include <string>
#include <vector>

class QAbstractItemView;
class QButtonGroup;

// Gives a window the smallest size in which its layout shows every control whole, and at least
// Floor: the window opens at that size and can be made larger, never smaller.
void SetStartSize(QWidget* Window, QSize Floor);

// A titled group of radio buttons, one per item; ItemIndex is the checked one (-1 for none). The
// items stand in Columns columns, filled from top to bottom and then left to right.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
public:
  TRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent = nullptr, int Columns = 1);
  int ItemIndex() const;
  // Checks the item without emitting Click.
  void SetItemIndex(int Index);
  int Count() const;
  QString Item(int Index) const;

signals:
  // The user checked an item.
  void Click();

private:
  QButtonGroup* group_;
};

// A label that looks like a link (blue, underlined, hand cursor) and reports a click.
class TLinkLabel : public QLabel {
  Q_OBJECT
public:
  explicit TLinkLabel(const QString& Text, QWidget* Parent = nullptr);

signals:
  void Click();

protected:
  void mouseReleaseEvent(QMouseEvent* Event) override;
};

// A one-line label for texts of any length (item names, paths): a text too long for the label is
// shown with its middle left out ("..."), and the whole text is the tooltip. It asks for no more
// room than its text needs and can be made as narrow as the layout wants.
class TElidedLabel : public QLabel {
  Q_OBJECT
public:
  explicit TElidedLabel(QWidget* Parent = nullptr);
  // The text as it is shown now (elided or whole).
  QString ShownText() const;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;
  bool event(QEvent* Event) override;
};

// Names in lists (tables, views and queries, "database.schema.name") are shortened so that the part
// that tells two of them apart stays readable: the part all names of a list share gives way first.
//
// The length of the beginning that all Names share, up to and including its last "." (0 when they
// share no such part). For a single name it is its part before the last ".".
int CommonNamePrefix(const QStringList& Names);
// Text shortened to Width in Metrics: whole when it fits; else its first PrefixLength characters
// (the shared part) are shortened in their middle ("…") and the rest is kept whole, as long as the
// rest and an ellipsis fit; else the shared part is left out and the rest shortened in its middle.
QString ElideName(const QString& Text, int PrefixLength, const QFontMetrics& Metrics, int Width);

// Draws the names of a list's top-level items shortened by ElideName with the prefix the list's
// names share (the item's tooltip should hold the whole name).
class TNameElideDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit TNameElideDelegate(QAbstractItemView* View);
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  // The text drawn for an item in a text area Width wide.
  QString ShownText(const QModelIndex& Index, int Width) const;
  // The length of the prefix the list's names share now.
  int SharedPrefix() const;

private:
  QAbstractItemView* view_;
  mutable int prefix_ = -1;  // -1: to be measured again
};

// The export log: a list of text lines, each with a kind that sets how it is drawn on white:
// 0 black, 1 navy and bold, 2 green, 3 red (any other kind draws as 0). Lines are as high as the
// font's lines; a line longer than the list is reached with the horizontal scroll bar.
class TLogListBox : public QListWidget {
  Q_OBJECT
public:
  explicit TLogListBox(QWidget* Parent = nullptr);

  // The height of a line of the kind (the font's line height; bold for kind 1).
  int LineHeight(int Kind = 0) const;
  // The font a line of the kind is drawn in.
  QFont KindFont(int Kind) const;

  void AddLine(const std::string& Text, int Kind);
  int LineCount() const { return count(); }
  std::string LineText(int Index) const;
  int LineKind(int Index) const;
  // The texts alone, in order.
  std::vector<std::string> Texts() const;
  void ClearLines() { clear(); }

  // How a line of the kind is drawn.
  static QColor KindColor(int Kind);
  static bool KindBold(int Kind);
  // Draws line Index into Rect (white background, the kind's colour and weight, text at the top left).
  void DrawItem(QPainter& Painter, int Index, const QRect& Rect) const;
};
