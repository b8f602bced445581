// The progress window of an export run: the current item, a status text, a record counter, the
// elapsed time, the speed, the error count, the items done and the failed items with their causes,
// and one button that first asks the running exporter to stop and at the end closes the run. The run
// drives it through HandleExportEvent alone (the progress protocol, codes 1 to 14), passed on by a
// TProgressPump.
#pragma once
#include <QDialog>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "datetime.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class TVorta;

// The value of a progress event: nothing, a number (code 1), a text (code 2: the item's caption; code
// 13: the cause of the item's failure) or an exporter (code 3).
using TProgressEventValue = std::variant<std::monostate, int, std::string, TVorta*>;

class TfmExportProgress : public QDialog {
  Q_OBJECT
public:
  explicit TfmExportProgress(QWidget* Parent = nullptr);

  QLabel* laTableName;
  QLabel* laStatus;
  QLabel* laStatusValue;
  QLabel* laExported;
  QLabel* laExportedValue;
  QLabel* laTime;
  QLabel* laTimeValue;
  QLabel* laSpeed;
  QLabel* laSpeedValue;
  QLabel* laErrors;
  QLabel* laErrorsValue;
  QLabel* laTablesExported;
  QProgressBar* pbProgress;
  // The failed items of the run, one entry "<item>: <cause>" each, the cause's lines on lines of
  // their own and every line wrapped whole at the list's width; shown from the first failure on.
  QLabel* laFailed;
  QListWidget* lstFailed;
  QPushButton* bButton;
  QTimer* tmTimer;

  // --- State ---
  TVorta* CurrentExporter = nullptr;  // not owned
  std::string TableName;
  int TablesTotal = 0;
  int TablesExported = 0;
  int ExportedCount = 0;
  int FetchedCount = 0;
  std::uint8_t Status = 0;
  TDateTime ElapsedTime = 0;
  int SkippedCount = 0;
  bool RunAborted = false;
  int RowCount = 1;
  int ErrorCount = 0;
  // Set by the button once the run is over (mrOk); the run waits for it.
  int ModalResult = 0;
  // How the button (and Escape, and closing the window) asks the run to stop while it works; when
  // empty, the current exporter is asked directly.
  std::function<void()> StopRequest;

  // The progress protocol; unknown codes change nothing.
  void HandleExportEvent(unsigned Code, const TProgressEventValue& Value = {});
  // Count events of one row code (7 fetched, 8 skipped, 9 exported) at once, as that many calls of
  // HandleExportEvent would.
  void HandleRowEvents(unsigned Code, int Count);

  void SetTableName(const std::string& Value);
  void SetTablesTotal(int Value);
  void SetTablesExported(int Value);
  void SetSkippedCount(int Value);
  void SetExportedCount(int Value);
  void SetFetchedCount(int Value);
  void SetErrorCount(int Value);
  // Adds a failed item (the current one) with its cause to the list, which shows from then on.
  void AddFailedItem(const std::string& Cause);
  // The list's text of a failed item: "<item>: " and the cause, each line of the cause (the server's
  // message, its detail, ...) on a line of its own, its tabs and other control characters as the
  // log shows them; the item's name alone when the cause is empty.
  static QString FailedItemText(const std::string& Item, const std::string& Cause);
  // Grows the window (within its screen) so that its messages and the failed items show whole.
  void FitToContents();
  void SetStatus(std::uint8_t Value);
  void ShowElapsedTime();

  // One tick of the clock (about once a second).
  void tmTimerTimer();
  void bButtonClick();
  void FormShow();
  bool ClockRunning() const;

protected:
  void showEvent(QShowEvent* Event) override;
  // Closing the window does what its button does; the window closes only once its result is set.
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void StartClock();
  void StopClock();
  // The height the failed items need at the list's width (frame included).
  int FailedListContentHeight(int ListWidth) const;
  bool fitting_ = false;
};

// Passes a run's progress events and event pumps on to its progress window so that the export, not
// the window, takes the time of a large table: row events (codes 7 to 9) are counted and handed over
// together, and pending window events are processed at most once every Interval. Every other event
// goes on at once (after the rows counted before it). A stop asked from the window's button reaches
// the exporter within an interval and a row.
class TProgressPump {
public:
  static constexpr std::chrono::milliseconds DefaultInterval{25};
  explicit TProgressPump(std::chrono::milliseconds Interval = DefaultInterval) : interval_(Interval) {}

  // The window the events go to; nullptr: none (they are dropped).
  TfmExportProgress* Window = nullptr;

  void Progress(unsigned Code, const TProgressEventValue& Value = {});
  // Processes the pending window events when the interval has passed since the last time (the
  // window first gets the rows counted since).
  void Pump();
  // Hands the counted rows to the window.
  void Flush();

private:
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point lastPump_{};
  bool pumped_ = false;
  unsigned rowCode_ = 0;
  int rows_ = 0;
};
