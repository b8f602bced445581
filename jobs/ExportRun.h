// The export run: walks the export items in order, picks the exporter of each item's format, copies
// the item's settings into it, points the shared query at the item's table or SQL text and database,
// opens the data set and exports it. The run has no window of its own: it reports log lines, progress
// events and stop questions through callbacks, which the wizard binds to its log, its progress window
// and its message box (and tests to recorders).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "TemplateKeys.h"  // TTemplateNotes
#include "Vorta.h"
#include "text/VortaASCII.h"
#include "text/VortaClipboard.h"
#include "dbf/VortaDBF.h"
#include "html/VortaHTML.h"
#include "latex/VortaLaTeX.h"
#include "pdf/VortaPDF.h"
#include "rtf/VortaRTF.h"
#include "sql/VortaSQL.h"
#include "xls/VortaXLS.h"
#include "xml/VortaXML.h"
#include "datetime.h"
#include "exceptions.h"
#include "tbClasses.h"

// Raised when the user confirms a stop request: it passes through the exporter (which keeps the
// previous file) and ends the whole run.
class EAbortExport : public EExportStopped {
public:
  EAbortExport() : EExportStopped(std::string()) {}
  using EExportStopped::EExportStopped;
};

// The kind of a log line, which sets how the log draws it.
enum TExportLogKind : int {
  lkBlank = 0,  // black: the blank separator lines
  lkRun = 1,    // navy and bold: start and end of the run
  lkItem = 2,   // green: an item's progress and result
  lkError = 3,  // red: errors and notices
  lkWarning = 4,  // a colour of its own: the warnings of an item that was exported
};

// The progress protocol of a run (what the progress window shows for each code).
enum TExportProgressCode : unsigned {
  epRunStart = 1,         // value: the number of items
  epItemStart = 2,        // value: the item's caption
  epExporterChosen = 3,   // value: the exporter of the item
  epItemEnd = 4,
  epOpening = 5,          // before the data set is opened
  epClosed = 6,           // after the data set is closed
  epFetched = 7,          // a record fetched (text and clipboard exporters)
  epSkipped = 8,          // a record skipped
  epExported = 9,         // a record exported
  epStopAsked = 10,       // a stop is being confirmed
  epStopDeclined = 11,
  epAborted = 12,         // the run was aborted; value: the records of the stopped item
  epItemFailed = 13,      // value: the cause, as the log gives it after the item's name
  epRunEnd = 14,
};

// The value of a progress event: nothing, a number (code 1), a text (codes 2 and 13) or an exporter
// (code 3).
using TExportProgressValue = std::variant<std::monostate, int, std::string, TVorta*>;

// One exporter of each class with the settings the wizard gives them when its main window is created.
// A run reuses them for every item of their format; what the run does not copy keeps its value from
// one item to the next. The table of formats names the member each format uses (its ComponentOf):
// a new exporter member is reached through its format's row.
class TExportComponents {
public:
  TExportComponents();
  TExportComponents(const TExportComponents&) = delete;
  TExportComponents& operator=(const TExportComponents&) = delete;

  TVortaXLS XLSExp;
  TVortaRTF RTFExp;
  TVortaHTML HTMLExp;
  TVortaXML XMLExp;
  TVortaDBF DBFExp;
  TVortaASCII ASCIIExp;
  TVortaSQL SQLExp;
  TVortaLaTeX LaTeXExp;
  TVortaClipboard ClipboardExp;
  TVortaPDF PDFExp;

  // Every exporter a format of the table uses, each once, in the order of the table's rows.
  std::vector<TVorta*> All();
  // The exporter of an export format; nullptr for aeNone and values outside the enumeration.
  TVorta* ExporterFor(TAllowedExport type);
};

// One item of the export list: its caption as the list shows it ("database.name"), its settings
// (not owned), the order of its exported fields as the user set it (names; empty: field order) and
// the warnings of reading its option template (numbers clamped to their key's range), logged with
// the item's other warnings.
struct TExportRunItem {
  std::string Caption;
  TExportTable* Table = nullptr;
  std::vector<std::string> FieldOrder{};
  TTemplateNotes TemplateNotes{};
};

class TExportRun {
public:
  // Binds the exporters' record and stop events to the run; the destructor unbinds them.
  explicit TExportRun(TExportComponents& exporters);
  ~TExportRun();
  TExportRun(const TExportRun&) = delete;
  TExportRun& operator=(const TExportRun&) = delete;

  // --- Callbacks (each may be left empty) ---
  // A log line and its kind (TExportLogKind).
  std::function<void(const std::string& Text, int Kind)> OnLog;
  // A progress event (TExportProgressCode) with its value.
  std::function<void(unsigned Code, const TExportProgressValue& Value)> OnProgress;
  // Lets the program process its pending window events once; a stop request made from here (by
  // RequestStop) is asked about at once and, confirmed, ends the current item.
  std::function<void()> OnPump;
  // Asks "Do you want to abort export?" (Yes and No); true for Yes. Without a handler a stop request
  // goes ahead.
  std::function<bool()> OnConfirmStop;
  // Start of the run, before anything else (the wizard creates its progress window and disables the
  // main window here).
  std::function<void()> OnRunBegin;
  // After the run's start lines (the wizard shows the progress window).
  std::function<void()> OnShowProgress;
  // After the last log lines: waits, pumping, until the user closes the run (the progress window's
  // button). Not called when the run ends through an exception.
  std::function<void()> OnWaitForClose;
  // End of the run, in every case (the wizard enables its main window and destroys the progress
  // window).
  std::function<void()> OnRunEnd;
  // The current moment; the system clock in local time when empty.
  std::function<TDateTime()> Clock;

  // Exports every item in order. A failure while an item's data set is opened or exported is logged
  // and the run goes on; a failure before that (choosing the database, preparing the query, copying
  // the settings) ends the run and reaches the caller after OnRunEnd; a confirmed stop ends the run
  // after the current item.
  void RunExport(const std::vector<TExportRunItem>& items);

  // Picks the exporter of the item's format and copies every setting of the item into it (the
  // format's own settings, then the general ones, the exported fields in FieldOrder); nullptr for
  // an item without a format (aeNone).
  TVorta* PrepareExporter(TExportTable& T, const std::vector<std::string>& FieldOrder = {});

  // Asks the run to stop (as the progress window's button does): at the next row, or before the
  // next item begins its output when none is under way, the run asks OnConfirmStop; confirmed, the
  // item keeps its previous file and the run ends. A request after the last item's rows, or
  // outside a run, changes nothing.
  void RequestStop();

  // The question a stop request asks.
  static const char* const AbortQuestion;

  // --- State ---
  bool Running() const { return running_; }
  // Records exported for the current (or last) item.
  int ItemRecordCount = 0;
  // Items of the run that failed.
  int ErrorCount() const { return errorCount_; }
  // The exporter of the current item; it keeps its value from one item to the next.
  TVorta* CurrentExporter() const { return current_; }

  // The text of the time between two moments: "850 milliseconds", "1 minutes 1 seconds 500
  // milliseconds", ... (the words stay plural for 1).
  static std::string FormatDuration(TDateTime From, TDateTime To);
  static std::string FormatDurationMs(std::int64_t Milliseconds);

private:
  void Log(const std::string& text, int kind);
  // One line "WARNING: <item>: <text>" per clamped template number and per warning of the item's
  // export.
  void LogWarnings(const TExportRunItem& item, const TVorta& exporter);
  void Progress(unsigned code, const TExportProgressValue& value = {});
  void Pump();
  TDateTime Now() const;
  std::string LongTime(TDateTime moment) const;
  void ExportItem(const TExportRunItem& item, bool& aborted);
  // The exporter of the item's format with that format's own settings copied in.
  TVorta* CopyFormatSettings(TExportTable& T);

  // Handlers bound to the exporters.
  void OnSkippedRecord(TObject* Sender, int RecNo);
  void OnExportedRecord(TObject* Sender, int RecNo);
  void OnFetchedRecord(TObject* Sender, int RecNo);
  void OnStopExport(TObject* Sender, bool& CanContinue);
  void OnEndExport();
  // Within an item: asks about a stop requested since the last look (throws EAbortExport when it
  // is confirmed).
  void StopIfRequested();

  TExportComponents& exporters_;
  TVorta* current_ = nullptr;
  bool running_ = false;
  bool inItem_ = false;
  bool stopRequested_ = false;
  int errorCount_ = 0;
};

// Copies the settings of each format into its exporter (the part of PrepareExporter before the
// general settings); usable on their own.
void CopyXLSSettings(const TExportTable& T, TVortaXLS& E);
void CopyRTFSettings(const TExportTable& T, TVortaRTF& E);
void CopyHTMLSettings(const TExportTable& T, TVortaHTML& E);
void CopyXMLSettings(const TExportTable& T, TVortaXML& E);
void CopyPDFSettings(const TExportTable& T, TVortaPDF& E);
void CopySQLSettings(const TExportTable& T, TVortaSQL& E);
// The text formats share their exporter: the item's format gives its type.
void CopyASCIISettings(const TExportTable& T, TVortaASCII& E, TVortaASCIIType Type);
// The general settings: record limits, file name (creating its folder, one level, when it is
// missing), captions switch, exported fields (in FieldOrder, ExportedFieldsInOrder), captions, user
// formats, widths and alignments by format, display formats, header and footer.
void CopyGeneralSettings(const TExportTable& T, TVorta& E, const std::vector<std::string>& FieldOrder = {});
