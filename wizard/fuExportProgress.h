// The progress window of an export run: the current item, a status text, a record counter, the
// elapsed time, the speed, the error count and the items done, and one button that first asks the
// running exporter to stop and at the end closes the run. The run drives it through HandleExportEvent
// alone (the progress protocol, codes 1 to 14).
#pragma once
#include <QDialog>
#include <cstdint>
#include <string>
#include <variant>

#include "datetime.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TVorta;

// The value of a progress event: nothing, a number (code 1), a text (code 2) or an exporter (code 3).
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

  // The progress protocol; unknown codes change nothing.
  void HandleExportEvent(unsigned Code, const TProgressEventValue& Value = {});

  void SetTableName(const std::string& Value);
  void SetTablesTotal(int Value);
  void SetTablesExported(int Value);
  void SetSkippedCount(int Value);
  void SetExportedCount(int Value);
  void SetFetchedCount(int Value);
  void SetErrorCount(int Value);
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

private:
  void StartClock();
  void StopClock();
};
