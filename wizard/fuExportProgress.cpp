#include "fuExportProgress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "kivControls.h"

#include "Vorta.h"
#include "format.h"

namespace {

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

  laTablesExported = NewLabel(this, "laTablesExported");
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

void TfmExportProgress::AddFailedItem(const std::string& Cause) {
  const QString line = Q(Cause.empty() ? TableName : TableName + ": " + Cause);
  auto* item = new QListWidgetItem(line, lstFailed);
  item->setToolTip(line);
  if (lstFailed->isHidden()) {
    laFailed->show();
    lstFailed->show();
    // The window grows by the list.
    SetStartSize(this, size());
  }
  lstFailed->scrollToItem(item);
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
  if (Status == 0 || Status == 4 || Status == 5 || Status == 7) {
    if (CurrentExporter) CurrentExporter->Abort();
  } else {
    ModalResult = 1;  // mrOk: ends the run's last wait
  }
}

void TfmExportProgress::FormShow() {
  setWindowTitle("Exporting...");
  laStatus->setText("Status");
  laTime->setText("Time");
  laSpeed->setText("Speed");
}

void TfmExportProgress::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (!Event->spontaneous()) FormShow();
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
