/*
 * Implements the wizard's small controls and the helpers for list names. TRadioGroup lays its
 * buttons out in a grid and turns user clicks into Click. TLinkLabel and TElidedLabel change how a
 * QLabel looks and paints. CommonNamePrefix measures the prefix shared by a list's names, and
 * ElideName applies it; TNameElideDelegate caches that prefix until its model changes. TLogListBox
 * stores each line's kind in the item's data and draws every line through a private delegate that
 * calls back into DrawItem and the kind helpers.
 */
#include "kivControls.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>
#include <QEvent>
#include <QFontMetrics>
#include <QButtonGroup>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>

void SetStartSize(QWidget* Window, QSize Floor) {
  // minimumSizeHint comes from the layout, so the window must already hold its controls. The
  // larger of that hint and Floor, in each direction, becomes both the minimum size and the start
  // size.
  const QSize size = Window->minimumSizeHint().expandedTo(Floor);
  Window->setMinimumSize(size);
  Window->resize(size);
}

// --- TRadioGroup ---

TRadioGroup::TRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent, int Columns)
    : QGroupBox(Caption, Parent), group_(new QButtonGroup(this)) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setVerticalSpacing(2);
  layout->setHorizontalSpacing(12);
  const int columns = std::max(1, Columns);
  // The row count is rounded up, and buttons fill each column from top to bottom: 5 items in 2
  // columns give 3 rows, with items 0 to 2 in column 0 and items 3 to 4 in column 1.
  const int rows = static_cast<int>((Items.size() + columns - 1) / columns);
  for (int i = 0; i < Items.size(); ++i) {
    auto* button = new QRadioButton(Items[i], this);
    // A button's id is its item index, which ItemIndex, SetItemIndex and Item rely on.
    group_->addButton(button, i);
    layout->addWidget(button, i % rows, i / rows);
  }
  for (int c = 0; c < columns; ++c) layout->setColumnStretch(c, 1);
  // idClicked fires only on a user click and not on setChecked, which is why SetItemIndex emits no
  // Click.
  connect(group_, &QButtonGroup::idClicked, this, [this](int) { emit Click(); });
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int Index) {
  QAbstractButton* button = group_->button(Index);
  if (button) {
    button->setChecked(true);
  } else if (QAbstractButton* checked = group_->checkedButton()) {
    // An exclusive group keeps its checked button checked, so exclusivity is lifted just long
    // enough to clear it. An index with no button therefore leaves nothing checked, and ItemIndex
    // then returns -1.
    group_->setExclusive(false);
    checked->setChecked(false);
    group_->setExclusive(true);
  }
}

int TRadioGroup::Count() const { return static_cast<int>(group_->buttons().size()); }

QString TRadioGroup::Item(int Index) const {
  QAbstractButton* button = group_->button(Index);
  return button ? button->text() : QString();
}

// --- TLinkLabel ---

TLinkLabel::TLinkLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  setPalette(p);
  setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* Event) {
  QLabel::mouseReleaseEvent(Event);
  // Click is emitted only when the left button is released inside the label, so a press dragged
  // off the label does nothing.
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint())) emit Click();
}

// --- TElidedLabel ---

TElidedLabel::TElidedLabel(QWidget* Parent) : QLabel(Parent) {
  setTextFormat(Qt::PlainText);
  // The Ignored horizontal policy lets a layout make the label narrower than its text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString TElidedLabel::ShownText() const {
  const QRect r = contentsRect();
  // The room for text excludes the indent and margin on both sides and never falls below 0.
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(0, r.width() - 2 * indent() - 2 * margin()));
}

QSize TElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QString shown = ShownText();
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  p.setFont(font());
  const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  p.drawText(r, static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

bool TElidedLabel::event(QEvent* Event) {
  // The tooltip is set just before each tooltip event, so it follows the current width; it stays
  // empty, showing no tooltip, while the whole text fits.
  if (Event->type() == QEvent::ToolTip) setToolTip(ShownText() == text() ? QString() : text());
  return QLabel::event(Event);
}

// --- Names in lists ---

int CommonNamePrefix(const QStringList& Names) {
  if (Names.isEmpty()) return 0;
  const QString& first = Names.front();
  qsizetype shared = first.size();
  for (const QString& name : Names) {
    qsizetype i = 0;
    while (i < shared && i < name.size() && name[i] == first[i]) ++i;
    shared = i;
  }
  // A single name (or names that are all the same) keeps its last part.
  if (Names.size() == 1 || std::all_of(Names.begin(), Names.end(), [&](const QString& n) { return n == first; }))
    shared = std::max<qsizetype>(0, first.size() - 1);
  // Example: db.s.a and db.s.b share db.s., whose last dot at position 4 gives 5. A single name
  // db.t keeps db., giving 3. Names with no shared dot give 0.
  return static_cast<int>(first.left(shared).lastIndexOf('.') + 1);
}

QString ElideName(const QString& Text, int PrefixLength, const QFontMetrics& Metrics, int Width) {
  // A text that fits is returned as it is, so short names never lose their prefix.
  if (Metrics.horizontalAdvance(Text) <= Width) return Text;
  const QString prefix = Text.left(PrefixLength);
  const QString rest = Text.mid(PrefixLength);
  const int restWidth = Metrics.horizontalAdvance(rest);
  if (!prefix.isEmpty() && restWidth + Metrics.horizontalAdvance(QChar(0x2026)) <= Width)
    return Metrics.elidedText(prefix, Qt::ElideMiddle, Width - restWidth) + rest;
  return Metrics.elidedText(rest, Qt::ElideMiddle, Width);
}

TNameElideDelegate::TNameElideDelegate(QAbstractItemView* View) : QStyledItemDelegate(View), view_(View) {
  QAbstractItemModel* model = View->model();
  // Any change to the model's rows, data or layout resets the cached prefix, so the next paint
  // measures it again over all top-level names.
  auto again = [this] { prefix_ = -1; };
  connect(model, &QAbstractItemModel::rowsInserted, this, again);
  connect(model, &QAbstractItemModel::rowsRemoved, this, again);
  connect(model, &QAbstractItemModel::dataChanged, this, again);
  connect(model, &QAbstractItemModel::modelReset, this, again);
  connect(model, &QAbstractItemModel::layoutChanged, this, again);
}

int TNameElideDelegate::SharedPrefix() const {
  if (prefix_ < 0) {
    const QAbstractItemModel* model = view_->model();
    QStringList names;
    // Only column 0 of the top-level rows is measured, matching the items that get shortened.
    for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, 0).data().toString();
    prefix_ = CommonNamePrefix(names);
  }
  return prefix_;
}

QString TNameElideDelegate::ShownText(const QModelIndex& Index, int Width) const {
  const QString text = Index.data().toString();
  // Child rows and other columns are returned unshortened.
  if (Index.parent().isValid() || Index.column() != 0) return text;
  QFont font = view_->font();
  // An item's own font, when it has one, measures the text as it will be drawn.
  if (const QVariant f = Index.data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
  return ElideName(text, SharedPrefix(), QFontMetrics(font), Width);
}

void TNameElideDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  QStyleOptionViewItem option = Option;
  initStyleOption(&option, Index);
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  // Only top-level column-0 items that have display text are shortened; every other item is drawn
  // by the style unchanged.
  if ((option.features & QStyleOptionViewItem::HasDisplay) && !Index.parent().isValid() && Index.column() == 0) {
    // The text's room as the style draws it: its rectangle less the text margins.
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    option.text = ElideName(option.text, SharedPrefix(), QFontMetrics(option.font), room.width() - 2 * margin);
  }
  style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, widget);
}

// --- TLogListBox ---

namespace {

constexpr int KindRole = Qt::UserRole + 1;

class TLogDelegate : public QStyledItemDelegate {
public:
  explicit TLogDelegate(TLogListBox* box) : QStyledItemDelegate(box), box_(box) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Saving and restoring the painter keeps the font and pen set by DrawItem from carrying over
    // to the next item.
    painter->save();
    box_->DrawItem(*painter, index.row(), option.rect);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const int kind = box_->LineKind(index.row());
    const QFontMetrics m(box_->KindFont(kind));
    // The width is the text's advance plus 4 pixels, which, with per-pixel horizontal scrolling,
    // lets the scroll bar reach the end of the longest line.
    return {m.horizontalAdvance(QString::fromStdString(box_->LineText(index.row()))) + 4, box_->LineHeight(kind)};
  }

private:
  TLogListBox* box_;
};

}  // namespace

TLogListBox::TLogListBox(QWidget* Parent) : QListWidget(Parent) {
  setItemDelegate(new TLogDelegate(this));
  // Lines differ in width: each one counts for the horizontal scroll bar.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setTextElideMode(Qt::ElideNone);
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::white);
  setPalette(p);
}

void TLogListBox::AddLine(const std::string& Text, int Kind) {
  auto* item = new QListWidgetItem(QString::fromStdString(Text));
  item->setData(KindRole, Kind);
  addItem(item);
  // Each new line is scrolled into view, so the latest line stays visible.
  scrollToItem(item);
}

std::string TLogListBox::LineText(int Index) const {
  const QListWidgetItem* it = item(Index);
  return it ? it->text().toStdString() : std::string();
}

int TLogListBox::LineKind(int Index) const {
  const QListWidgetItem* it = item(Index);
  // An index with no item reads as kind 0, just as LineText reads it as an empty text.
  return it ? it->data(KindRole).toInt() : 0;
}

std::vector<std::string> TLogListBox::Texts() const {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(count()));
  for (int i = 0; i < count(); ++i) out.push_back(LineText(i));
  return out;
}

QColor TLogListBox::KindColor(int Kind) {
  switch (Kind) {
    case 1: return QColor(0, 0, 128);  // navy
    case 2: return QColor(0, 128, 0);  // green
    case 3: return QColor(255, 0, 0);  // red
    case 4: return QColor(176, 88, 0);  // dark orange: a warning, not an error
    default: return QColor(0, 0, 0);
  }
}

bool TLogListBox::KindBold(int Kind) { return Kind == 1; }

QFont TLogListBox::KindFont(int Kind) const {
  QFont f = font();
  f.setBold(KindBold(Kind));
  return f;
}

int TLogListBox::LineHeight(int Kind) const { return QFontMetrics(KindFont(Kind)).height(); }

void TLogListBox::DrawItem(QPainter& Painter, int Index, const QRect& Rect) const {
  // The row is filled white before the text is drawn, so each line is drawn the same whether or
  // not it is selected.
  Painter.fillRect(Rect, Qt::white);
  int kind = LineKind(Index);
  Painter.setFont(KindFont(kind));
  Painter.setPen(KindColor(kind));
  Painter.drawText(Rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(LineText(Index)));
}
