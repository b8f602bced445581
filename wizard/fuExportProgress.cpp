#include "fuExportProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "kivControls.h"

#include "Vorta.h"
#include "format.h"
#include "text.h"

namespace {

// Lays a text out at a width: wrapped at word boundaries (a word longer than the width is broken
// where it must), each "\n" starting a new line. Returns the height of its lines.
qreal LayOutWrapped(QTextLayout& Layout, qreal Width) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  Layout.setTextOption(option);
  Layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = Layout.createLine(); line.isValid(); line = Layout.createLine()) {
    line.setLineWidth(std::max<qreal>(1, Width));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  Layout.endLayout();
  return y;
}

QString WithLineSeparators(QString Text) { return Text.replace(QChar('\n'), QChar::LineSeparator); }

// Draws each entry of a list whole: its lines wrapped at the list's width, the entry as high as they
// are.
class TWrappedLinesDelegate : public QStyledItemDelegate {
public:
  static constexpr int Margin = 3;
  explicit TWrappedLinesDelegate(QListWidget* List) : QStyledItemDelegate(List), list_(List) {}

  // The height of an entry's text at a width of the list's viewport.
  static int EntryHeight(const QFont& Font, const QString& Text, int ViewportWidth) {
    QTextLayout layout(WithLineSeparators(Text), Font);
    return static_cast<int>(std::ceil(LayOutWrapped(layout, ViewportWidth - 2 * Margin))) + 2;
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& Index) const override {
    const int width = list_->viewport()->width();
    return {width, EntryHeight(list_->font(), Index.data().toString(), width)};
  }

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    Painter->save();
    QTextLayout layout(WithLineSeparators(Index.data().toString()), list_->font());
    LayOutWrapped(layout, Option.rect.width() - 2 * Margin);
    Painter->setPen(Option.palette.color(QPalette::Text));
    layout.draw(Painter, QPointF(Option.rect.left() + Margin, Option.rect.top() + 1));
    Painter->restore();
  }

private:
  QListWidget* list_;
};

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = QString()) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignCenter);
  l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // labels do not size themselves
  return l;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TfmExportProgress::TfmExportProgress(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setObjectName("fmExportProgress");
  QFont f("lucida");
  f.setPixelSize(12);
  setFont(f);
  setModal(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 8, 10, 8);
  layout->setSpacing(4);
  // A long item name is shown with its middle left out (the whole name is the tooltip).
  laTableName = new TElidedLabel(this);
  laTableName->setObjectName("laTableName");
  laTableName->setAlignment(Qt::AlignCenter);
  QFont bold = laTableName->font();
  bold.setBold(true);
  laTableName->setFont(bold);
  layout->addWidget(laTableName);

  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(2);
  laStatus = NewLabel(this, "laStatus", "Status");
  laStatusValue = NewLabel(this, "laStatusValue");
  laExported = NewLabel(this, "laExported", "Exported");
  laExportedValue = NewLabel(this, "laExportedValue", "0");
  laTime = NewLabel(this, "laTime", "Time");
  laTimeValue = NewLabel(this, "laTimeValue");
  laSpeed = NewLabel(this, "laSpeed", "Speed");
  laSpeedValue = NewLabel(this, "laSpeedValue");
  laErrors = NewLabel(this, "laErrors", "Errors");
  laErrorsValue = NewLabel(this, "laErrorsValue", "0");
  QLabel* rows[][2] = {{laStatus, laStatusValue}, {laExported, laExportedValue}, {laTime, laTimeValue},
                       {laSpeed, laSpeedValue}, {laErrors, laErrorsValue}};
  int r = 0;
  for (auto& row : rows) {
    grid->addWidget(row[0], r, 0);
    grid->addWidget(row[1], r, 1);
    ++r;
  }
  layout->addLayout(grid);

  // Its messages (a stop, the failed items' count) are shown whole, on as many lines as they need.
  laTablesExported = NewLabel(this, "laTablesExported");
  laTablesExported->setWordWrap(true);
  laTablesExported->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
  layout->addWidget(laTablesExported);
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName("pbProgress");
  pbProgress->setRange(0, 0);
  pbProgress->setValue(0);
  pbProgress->setTextVisible(false);
  layout->addWidget(pbProgress);
  laFailed = new QLabel("Failed items:", this);
  laFailed->setObjectName("laFailed");
  layout->addWidget(laFailed);
  lstFailed = new QListWidget(this);
  lstFailed->setObjectName("lstFailed");
  lstFailed->setSelectionMode(QAbstractItemView::NoSelection);
  lstFailed->setFocusPolicy(Qt::NoFocus);
  // Each cause is shown whole: its lines wrap at the list's width; the list grows with its entries
  // (FitToContents) and scrolls only when the screen has no more room.
  lstFailed->setItemDelegate(new TWrappedLinesDelegate(lstFailed));
  lstFailed->setWordWrap(true);
  lstFailed->setResizeMode(QListView::Adjust);
  lstFailed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstFailed->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  lstFailed->setMinimumHeight(4 * lstFailed->fontMetrics().height() + 2 * lstFailed->frameWidth());
  layout->addWidget(lstFailed, 1);
  laFailed->hide();
  lstFailed->hide();
  layout->addStretch(1);

  bButton = new QPushButton("Cancel", this);
  bButton->setObjectName("bButton");
  bButton->setAutoDefault(false);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(bButton);
  buttonRow->addStretch(1);
  layout->addLayout(buttonRow);
  connect(bButton, &QPushButton::clicked, this, [this] { bButtonClick(); });

  tmTimer = new QTimer(this);
  tmTimer->setObjectName("tmTimer");
  tmTimer->setInterval(1000);
  connect(tmTimer, &QTimer::timeout, this, [this] { tmTimerTimer(); });

  ShowElapsedTime();
  SetStartSize(this, {324, 234});
}

bool TfmExportProgress::ClockRunning() const { return tmTimer->isActive(); }

void TfmExportProgress::StartClock() {
  if (!tmTimer->isActive()) tmTimer->start();
}

void TfmExportProgress::StopClock() {
  if (tmTimer->isActive()) tmTimer->stop();
}

void TfmExportProgress::HandleExportEvent(unsigned Code, const TProgressEventValue& Value) {
  switch (Code) {
    case 1: {
      StartClock();
      const int* n = std::get_if<int>(&Value);
      int total = n ? *n : 0;
      pbProgress->setRange(0, total);
      pbProgress->setValue(0);
      SetTablesTotal(total);
      SetStatus(0);
      SetTableName("");
      SetExportedCount(0);
      SetFetchedCount(0);
      SetSkippedCount(0);
      break;
    }
    case 2: {
      StartClock();
      SetStatus(0);
      const std::string* s = std::get_if<std::string>(&Value);
      SetTableName(s ? *s : std::string());
      SetExportedCount(0);
      SetFetchedCount(0);
      SetSkippedCount(0);
      break;
    }
    case 3: {
      StartClock();
      TVorta* const* e = std::get_if<TVorta*>(&Value);
      CurrentExporter = e ? *e : nullptr;
      break;
    }
    case 4:
      StartClock();
      pbProgress->setValue(std::min(pbProgress->value() + 1, pbProgress->maximum()));
      if (!RunAborted) SetTablesExported(TablesExported + 1);
      break;
    case 5:
      StartClock();
      SetStatus(1);
      break;
    case 6:
      StartClock();
      SetStatus(2);
      break;
    case 7:
    case 8:
    case 9: HandleRowEvents(Code, 1); break;
    case 10:
      StopClock();
      SetStatus(6);
      break;
    case 11:
      StartClock();
      SetStatus(7);
      break;
    case 12: {
      StopClock();
      SetStatus(8);
      RunAborted = true;
      const int* n = std::get_if<int>(&Value);
      laTablesExported->setText(
          Q(Format("Stopped after %d record(s); the file was not replaced", {n ? *n : ExportedCount})));
      FitToContents();
      break;
    }
    case 13: {
      StartClock();
      SetErrorCount(ErrorCount + 1);
      const std::string* cause = std::get_if<std::string>(&Value);
      AddFailedItem(cause ? *cause : std::string());
      break;
    }
    case 14:
      StopClock();
      SetStatus(9);
      break;
    default:
      break;
  }
}

void TfmExportProgress::HandleRowEvents(unsigned Code, int Count) {
  if (Count <= 0) return;
  StartClock();
  switch (Code) {
    case 7:
      SetStatus(4);
      SetFetchedCount(FetchedCount + Count);
      break;
    case 8:
      SetStatus(3);
      SetSkippedCount(SkippedCount + Count);
      break;
    case 9:
      SetStatus(5);
      SetExportedCount(ExportedCount + Count);
      break;
    default: return;
  }
  RowCount += Count;
}

QString TfmExportProgress::FailedItemText(const std::string& Item, const std::string& Cause) {
  std::string text = Item;
  bool first = true;
  std::size_t start = 0;
  while (start <= Cause.size()) {
    std::size_t end = Cause.find_first_of("\r\n", start);
    if (end == std::string::npos) end = Cause.size();
    // Leading blanks, tabs and other control characters as the log shows them; blank lines left out.
    std::string_view part = std::string_view(Cause).substr(start, end - start);
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    const std::string line = OneLineMessage(part);
    if (!line.empty()) {
      text += first ? (text.empty() ? "" : ": ") : "\n";
      text += line;
      first = false;
    }
    start = end + 1;
  }
  return Q(text);
}

void TfmExportProgress::AddFailedItem(const std::string& Cause) {
  const QString text = FailedItemText(TableName, Cause);
  auto* item = new QListWidgetItem(text, lstFailed);
  item->setToolTip(text);
  if (lstFailed->isHidden()) {
    laFailed->show();
    lstFailed->show();
  }
  // The window grows by the list, within the screen.
  FitToContents();
  lstFailed->scrollToItem(item);
}

int TfmExportProgress::FailedListContentHeight(int ListWidth) const {
  const int viewport = ListWidth - 2 * lstFailed->frameWidth();
  int height = 2 * lstFailed->frameWidth();
  for (int i = 0; i < lstFailed->count(); ++i)
    height += TWrappedLinesDelegate::EntryHeight(lstFailed->font(), lstFailed->item(i)->text(), viewport);
  return height;
}

void TfmExportProgress::FitToContents() {
  QLayout* l = layout();
  if (!l || fitting_) return;
  fitting_ = true;
  const QMargins margins = l->contentsMargins();
  const int inner = std::max(1, width() - margins.left() - margins.right());
  // The wrapped message is as high as its lines at the window's width.
  laTablesExported->setMinimumHeight(std::max(0, laTablesExported->heightForWidth(inner)));

  // What the screen leaves: its available area less the window manager's frame.
  QMargins frame;
  if (const QWindow* handle = windowHandle()) frame = handle->frameMargins();
  const QScreen* screen = this->screen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
  const int roomHeight = std::max(1, area.height() - frame.top() - frame.bottom());

  const int fewLines = 4 * lstFailed->fontMetrics().height() + 2 * lstFailed->frameWidth();
  if (!lstFailed->isHidden()) {
    // The list takes the height of all its entries, or what is left of the screen's height.
    lstFailed->setMinimumHeight(fewLines);
    l->invalidate();
    l->activate();
    const int others = l->totalMinimumSize().height() - fewLines;
    const int want = FailedListContentHeight(inner);
    lstFailed->setMinimumHeight(std::max(fewLines, std::min(want, roomHeight - others)));
  }
  l->invalidate();
  l->activate();
  const QSize need = l->totalMinimumSize().expandedTo(QSize(324, 234)).boundedTo(QSize(area.width(), roomHeight));
  if (height() < need.height() || width() < need.width()) {
    // Grown where it stands, and kept on the screen: moved up where it would pass the bottom.
    QRect place(geometry().topLeft(), size().expandedTo(need));
    if (isVisible()) place.moveBottom(std::min(place.bottom(), area.bottom() - frame.bottom()));
    place.moveTop(std::max(place.top(), area.top() + frame.top()));
    setGeometry(place);
  }
  setMinimumSize(need);
  fitting_ = false;
}

void TfmExportProgress::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  // At another width the messages take another number of lines.
  if (Event->oldSize().width() != Event->size().width()) FitToContents();
}

void TfmExportProgress::SetTableName(const std::string& Value) {
  TableName = Value;
  laTableName->setText(Q(Value));
}

void TfmExportProgress::SetTablesTotal(int Value) {
  TablesTotal = Value;
  laTablesExported->setText(Q(Format("Tables exported: %d of %d", {TablesExported, TablesTotal})));
}

void TfmExportProgress::SetTablesExported(int Value) {
  TablesExported = Value;
  laTablesExported->setText(Q(Format("Tables exported %d of %d", {TablesExported, TablesTotal})));
}

void TfmExportProgress::SetSkippedCount(int Value) {
  SkippedCount = Value;
  laExportedValue->setText(QString::number(Value));
}

void TfmExportProgress::SetExportedCount(int Value) {
  ExportedCount = Value;
  laExportedValue->setText(QString::number(Value));
}

void TfmExportProgress::SetFetchedCount(int Value) {
  FetchedCount = Value;
  laExportedValue->setText(QString::number(Value));
}

void TfmExportProgress::SetErrorCount(int Value) {
  ErrorCount = Value;
  laErrorsValue->setText(Q(Format("%d", {Value})));
}

void TfmExportProgress::SetStatus(std::uint8_t Value) {
  if (Value == 9 && RunAborted) return;  // an aborted run keeps showing "Aborted"
  Status = Value;
  switch (Value) {
    case 0:
      laStatusValue->setText("Preparing...");
      bButton->setText("Cancel");
      bButton->setDefault(false);
      break;
    case 1: laStatusValue->setText("Opening..."); break;
    case 2: laStatusValue->setText("Closing..."); break;
    case 3:
      laStatusValue->setText("Skipping...");
      laExported->setText("Skipped");
      break;
    case 4:
      laStatusValue->setText("Fetching...");
      laExported->setText("Fetched");
      break;
    case 5:
      laStatusValue->setText("Exporting...");
      laExported->setText("Exported");
      break;
    case 6: laStatusValue->setText("Pause"); break;
    case 7:
      laStatusValue->setText("Exporting...");
      bButton->setText("Cancel");
      bButton->setDefault(false);
      break;
    case 8:
      laStatusValue->setText("Aborted");
      bButton->setText("OK");
      bButton->setDefault(true);  // Return closes the finished run
      setWindowTitle("Export aborted");
      break;
    case 9:
      // A run in which an item failed does not pass for a clean one.
      if (ErrorCount > 0) {
        laStatusValue->setText("Finished with errors");
        laTablesExported->setText(Q(Format("Tables failed %d of %d", {ErrorCount, TablesTotal})));
        FitToContents();
        setWindowTitle("Export finished with errors");
      } else {
        laStatusValue->setText("Finished");
        setWindowTitle("Export finished");
      }
      bButton->setText("OK");
      bButton->setDefault(true);
      break;
    default: break;
  }
}

void TfmExportProgress::ShowElapsedTime() { laTimeValue->setText(Q(FormatDateTime("h:nn:ss", ElapsedTime))); }

void TfmExportProgress::tmTimerTimer() {
  QCoreApplication::processEvents();
  ElapsedTime += 0.00001;
  ShowElapsedTime();
  int h = 0, m = 0, sec = 0, ms = 0;
  DecodeTime(ElapsedTime, h, m, sec, ms);
  const int s = h * 3600 + m * 60 + sec;
  const int speed = s > 0 ? RowCount / s : RowCount;
  laSpeedValue->setText(Q(Format("%d rows/sec", {speed})));
}

void TfmExportProgress::bButtonClick() {
  // Once the run is over the button closes it; until then it asks for a stop, at any moment of
  // the run (also while a data set opens or closes and while rows are skipped).
  if (Status == 8 || Status == 9) {
    ModalResult = 1;  // mrOk: ends the run's last wait
    return;
  }
  if (Status == 6) return;  // a stop is being confirmed
  if (StopRequest) StopRequest();
  else if (CurrentExporter) CurrentExporter->Abort();
}

void TfmExportProgress::FormShow() {
  setWindowTitle("Exporting...");
  laStatus->setText("Status");
  laTime->setText("Time");
  laSpeed->setText("Speed");
}

void TfmExportProgress::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (Event->spontaneous()) return;
  FormShow();
  // The keyboard comes here, not to the disabled main window: Escape, Space and Return reach the
  // button from the first moment of the run.
  raise();
  activateWindow();
  bButton->setFocus(Qt::OtherFocusReason);
}

void TfmExportProgress::closeEvent(QCloseEvent* Event) {
  bButtonClick();
  // The run waits for the window's result: while it is not set, the window must stay where the
  // user can still press its button.
  if (ModalResult != 0) Event->accept();
  else Event->ignore();
}

void TfmExportProgress::keyPressEvent(QKeyEvent* Event) {
  // Escape must not hide the window behind the run's back: it acts as the button does.
  if (Event->key() == Qt::Key_Escape) {
    bButtonClick();
    return;
  }
  QDialog::keyPressEvent(Event);
}

// --- TProgressPump ---

void TProgressPump::Progress(unsigned Code, const TProgressEventValue& Value) {
  if (Code >= 7 && Code <= 9) {
    if (Code != rowCode_) Flush();
    rowCode_ = Code;
    ++rows_;
    return;
  }
  Flush();
  if (Window) Window->HandleExportEvent(Code, Value);
}

void TProgressPump::Flush() {
  if (rows_ > 0 && Window) Window->HandleRowEvents(rowCode_, rows_);
  rows_ = 0;
}

void TProgressPump::Pump() {
  if (pumped_ && std::chrono::steady_clock::now() - lastPump_ < interval_) return;
  Flush();
  QCoreApplication::processEvents();
  lastPump_ = std::chrono::steady_clock::now();
  pumped_ = true;
}
