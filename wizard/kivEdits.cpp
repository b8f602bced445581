/*
 * Builds a one-line edit with a small button at its right end from three children (line edit,
 * bevel frame, tool button), which LayoutChildren places again on every resize. The control
 * forwards its properties to the line edit and re-emits the edit's and button's signals as its
 * own. The directory edit overrides ButtonClick to ask a chooser for a folder, either one put in
 * place through SetDirectoryChooser or a Qt directory dialog, and writes a confirmed folder into
 * the edit. GetSelCount counts the rows selected in an item view.
 */
#include "kivEdits.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

// --- TkivCustomComboEdit ---

TkivCustomComboEdit::TkivCustomComboEdit(QWidget* Owner) : QWidget(Owner) {
  edit_ = new QLineEdit(this);
  edit_->move(0, 0);
  edit_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  edit_->setFrame(true);
  edit_->setEchoMode(QLineEdit::Normal);
  edit_->setReadOnly(false);
  // The control filters the edit's focus events to carry out AutoSelect and HideSelection (see
  // eventFilter).
  edit_->installEventFilter(this);

  bevel_ = new QFrame(this);
  bevel_->setFrameShape(QFrame::NoFrame);
  bevel_->move(0, 0);
  bevel_->resize(BevelWidth, 21);

  button_ = new QToolButton(this);
  button_->move(0, 1);
  button_->resize(ButtonWidth, 19);
  button_->setText(QString());
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setAutoRaise(false);

  connect(button_, &QToolButton::clicked, this, [this] { ButtonClick(); });
  connect(edit_, &QLineEdit::textChanged, this, [this] { emit Change(); });
  connect(edit_, &QLineEdit::returnPressed, this, [this] { emit ReturnPressed(); });
  // Qt emits textEdited only for the user's edits, not for setText, so rewriting the text here
  // does not call this handler again; setText moves the caret to the end, which is why the saved
  // position is put back.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // The letter case applies to typed text.
    if (charCase_ == ecNormal) return;
    QString cased = charCase_ == ecUpperCase ? text.toUpper() : text.toLower();
    if (cased != text) {
      int pos = edit_->cursorPosition();
      edit_->setText(cased);
      edit_->setCursorPosition(pos);
    }
  });

  // Focus given to the control passes on to the line edit.
  setFocusProxy(edit_);
  setToolTipDuration(-1);
  resize(100, 21);
  // AdjustHeight may replace the 21-pixel height with font height + 8 and fix it; LayoutChildren
  // then sizes the children to the result.
  AdjustHeight();
  LayoutChildren();
}

TkivCustomComboEdit::~TkivCustomComboEdit() {
  delete button_;
  delete bevel_;
  delete edit_;
}

Qt::Alignment TkivCustomComboEdit::Alignment() const { return edit_->alignment() & Qt::AlignHorizontal_Mask; }

void TkivCustomComboEdit::SetAlignment(Qt::Alignment Value) {
  edit_->setAlignment((Value & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

void TkivCustomComboEdit::SetAutoSize(bool Value) {
  if (autoSize_ == Value) return;
  autoSize_ = Value;
  if (autoSize_) {
    AdjustHeight();
  } else {
    // The height stays as it is, but may be changed from now on.
    const int h = height();
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    resize(width(), h);
  }
}

void TkivCustomComboEdit::SetCharCase(TEditCharCase Value) {
  charCase_ = Value;
  // Text already in the edit is converted at once; later typing is converted by the textEdited
  // handler.
  if (Value == ecUpperCase) edit_->setText(edit_->text().toUpper());
  else if (Value == ecLowerCase) edit_->setText(edit_->text().toLower());
}

QLineEdit::EchoMode TkivCustomComboEdit::EchoMode() const { return edit_->echoMode(); }

void TkivCustomComboEdit::SetEchoMode(QLineEdit::EchoMode Value) { edit_->setEchoMode(Value); }

void TkivCustomComboEdit::SetMaxLength(int Value) {
  // Any negative value is kept as -1: for example -5 gives -1, and the edit then gets 32767.
  maxLength_ = Value < 0 ? -1 : Value;
  // QLineEdit's own "no limit" is its default of 32767 characters.
  edit_->setMaxLength(maxLength_ < 0 ? 32767 : maxLength_);
}

bool TkivCustomComboEdit::ReadOnly() const { return edit_->isReadOnly(); }

void TkivCustomComboEdit::SetReadOnly(bool Value) { edit_->setReadOnly(Value); }

QString TkivCustomComboEdit::GetText() const { return edit_->text(); }

void TkivCustomComboEdit::SetText(const QString& Value) { edit_->setText(Value); }

QString TkivCustomComboEdit::ButtonCaption() const { return button_->text(); }

void TkivCustomComboEdit::SetButtonCaption(const QString& Value) { button_->setText(Value); }

bool TkivCustomComboEdit::ButtonTransparent() const { return button_->autoRaise(); }

void TkivCustomComboEdit::SetButtonTransparent(bool Value) { button_->setAutoRaise(Value); }

void TkivCustomComboEdit::SetGlyph(const QIcon& Value) {
  glyph_ = Value;
  button_->setIcon(Value);
  // An icon without pixmap sizes falls back to 16 x 13, the folder glyph's size; a null icon
  // leaves the icon size as it was.
  if (!Value.isNull()) {
    const QList<QSize> sizes = Value.availableSizes();
    button_->setIconSize(sizes.isEmpty() ? QSize(16, 13) : sizes.first());
  }
}

void TkivCustomComboEdit::ButtonClick() { emit ButtonClicked(); }

void TkivCustomComboEdit::LayoutChildren() {
  const int w = width(), h = height();
  // With a 100 x 21 control the edit is 81 wide (100 - 18 - 1), the bevel starts at x 81 with
  // width 18, and the button sits at x 82, y 1, 16 x 19; std::max keeps widths and heights from
  // going negative on a tiny control.
  edit_->setGeometry(0, 0, std::max(0, w - BevelWidth - 1), h);
  bevel_->setGeometry(edit_->width(), 0, BevelWidth, h);
  button_->setGeometry(bevel_->x() + 1, 1, ButtonWidth, std::max(0, bevel_->height() - 2));
}

void TkivCustomComboEdit::AdjustHeight() {
  if (!autoSize_) return;
  // setFixedHeight keeps layouts from stretching the control away from the font-based height.
  const int h = QFontMetrics(font()).height() + 8;
  if (h != height()) setFixedHeight(h);
}

void TkivCustomComboEdit::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  LayoutChildren();
}

void TkivCustomComboEdit::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  switch (Event->type()) {
    case QEvent::FontChange:
      // The edit's font and the control's height follow the control's font.
      edit_->setFont(font());
      AdjustHeight();
      break;
    case QEvent::PaletteChange: {
      // Only the Base (background) colour is copied, so the edit keeps its other palette roles.
      QPalette p = edit_->palette();
      p.setColor(QPalette::Base, palette().color(QPalette::Base));
      edit_->setPalette(p);
      break;
    }
    case QEvent::EnabledChange:
      // The children follow their parent's state; set them explicitly all the same, so that a child
      // disabled on its own comes back with the control.
      edit_->setEnabled(isEnabled());
      bevel_->setEnabled(isEnabled());
      button_->setEnabled(isEnabled());
      break;
    default: break;
  }
}

bool TkivCustomComboEdit::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == edit_ && Event->type() == QEvent::FocusIn && autoSelect_) {
    // After the mouse press that gave the focus has placed the caret.
    QTimer::singleShot(0, edit_, [e = edit_] {
      if (e->hasFocus()) e->selectAll();
    });
  } else if (Watched == edit_ && Event->type() == QEvent::FocusOut && hideSelection_) {
    // Removing the selection on focus loss keeps it hidden until the edit is focused again.
    edit_->deselect();
  }
  // No event is consumed here; the edit still receives every event.
  return QWidget::eventFilter(Watched, Event);
}

// --- TkivDirectoryEdit ---

namespace {

bool PlatformChooser(QWidget* parent, const QString& caption, const QString& root, const QString& start,
                     bool showHidden, QString& folder) {
  QFileDialog dialog(parent, caption);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
  if (showHidden) filters |= QDir::Hidden;
  dialog.setFilter(filters);
  // The dialog opens at Start only when Start names an existing folder, otherwise at Root; for
  // example, an empty edit opens at "/".
  const QString from = !start.isEmpty() && QDir(start).exists() ? start : root;
  dialog.setDirectory(from);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  // An accepted dialog with no selection counts as cancelled.
  if (chosen.isEmpty()) return false;
  folder = chosen.first();
  return true;
}

TkivDirectoryEdit::TDirectoryChooser& Chooser() {
  // The chooser is a function-local static, created on first use and shared by every directory
  // edit.
  static TkivDirectoryEdit::TDirectoryChooser chooser;
  return chooser;
}

}  // namespace

TkivDirectoryEdit::TkivDirectoryEdit(QWidget* Owner) : TkivCustomComboEdit(Owner) { SetGlyph(FolderGlyph()); }

QIcon TkivDirectoryEdit::FolderGlyph() {
  QPixmap pixmap(16, 13);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QColor(128, 128, 0));
  p.setBrush(QColor(255, 255, 128));
  p.drawRect(1, 3, 13, 8);
  p.drawRect(1, 1, 5, 2);
  p.end();
  return QIcon(pixmap);
}

TkivDirectoryEdit::TDirectoryChooser TkivDirectoryEdit::SetDirectoryChooser(TDirectoryChooser NewChooser) {
  // The chooser in place is moved out before the new one is stored, so the caller gets it back to
  // restore later.
  TDirectoryChooser old = std::move(Chooser());
  Chooser() = std::move(NewChooser);
  return old;
}

void TkivDirectoryEdit::ButtonClick() {
  QString folder;
  const TDirectoryChooser& chooser = Chooser();
  // The current text is the start folder; an empty chooser means the Qt dialog.
  const bool ok = chooser ? chooser(this, DialogCaption, Root, Text(), ShowHidden, folder)
                          : PlatformChooser(this, DialogCaption, Root, Text(), ShowHidden, folder);
  // A cancelled chooser leaves the text unchanged.
  if (ok) SetText(folder);
}

// --- GetSelCount ---

int GetSelCount(const QAbstractItemView* ListView) {
  if (!ListView) return 0;
  const QItemSelectionModel* selection = ListView->selectionModel();
  int count = 0;
  // Views that select whole rows report one index per column; counting column 0 only gives one per
  // row.
  if (selection)
    for (const QModelIndex& index : selection->selectedIndexes())
      if (index.column() == 0) ++count;
  // With nothing selected, a valid current item counts as one, so 0 means neither a selection nor
  // a current item.
  if (count == 0 && ListView->currentIndex().isValid()) count = 1;
  return count;
}
