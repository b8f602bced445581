#include "kivControls.h"

#include <QAbstractItemDelegate>
#include <QButtonGroup>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

// --- TRadioGroup ---

TRadioGroup::TRadioGroup(const QString& Caption, const QStringList& Items, QWidget* Parent)
    : QGroupBox(Caption, Parent), group_(new QButtonGroup(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(2);
  for (int i = 0; i < Items.size(); ++i) {
    auto* button = new QRadioButton(Items[i], this);
    group_->addButton(button, i);
    layout->addWidget(button);
  }
  connect(group_, &QButtonGroup::idClicked, this, [this](int) { emit Click(); });
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int Index) {
  QAbstractButton* button = group_->button(Index);
  if (button) {
    button->setChecked(true);
  } else if (QAbstractButton* checked = group_->checkedButton()) {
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
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint())) emit Click();
}

// --- TLogListBox ---

namespace {

constexpr int KindRole = Qt::UserRole + 1;

class TLogDelegate : public QStyledItemDelegate {
public:
  explicit TLogDelegate(TLogListBox* box) : QStyledItemDelegate(box), box_(box) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    box_->DrawItem(*painter, index.row(), option.rect);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    return {s.width(), TLogListBox::LineHeight};
  }

private:
  TLogListBox* box_;
};

}  // namespace

TLogListBox::TLogListBox(QWidget* Parent) : QListWidget(Parent) {
  setItemDelegate(new TLogDelegate(this));
  setUniformItemSizes(true);
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::white);
  setPalette(p);
}

void TLogListBox::AddLine(const std::string& Text, int Kind) {
  auto* item = new QListWidgetItem(QString::fromStdString(Text));
  item->setData(KindRole, Kind);
  addItem(item);
  scrollToItem(item);
}

std::string TLogListBox::LineText(int Index) const {
  const QListWidgetItem* it = item(Index);
  return it ? it->text().toStdString() : std::string();
}

int TLogListBox::LineKind(int Index) const {
  const QListWidgetItem* it = item(Index);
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
    default: return QColor(0, 0, 0);
  }
}

bool TLogListBox::KindBold(int Kind) { return Kind == 1; }

void TLogListBox::DrawItem(QPainter& Painter, int Index, const QRect& Rect) const {
  Painter.fillRect(Rect, Qt::white);
  int kind = LineKind(Index);
  QFont f = font();
  f.setBold(KindBold(kind));
  Painter.setFont(f);
  Painter.setPen(KindColor(kind));
  Painter.drawText(Rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(LineText(Index)));
}
