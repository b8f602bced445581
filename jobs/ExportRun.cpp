#include "ExportRun.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "ExportFormats.h"
#include "OptionTemplate.h"
#include "PgQuery.h"
#include "TemplateSections.h"
#include "files.h"
#include "format.h"
#include "locale.h"
#include "tbServers.h"
#include "text.h"

// ----------------------------------------------------------------------------------------------
// The exporter components

TExportComponents::TExportComponents() {
  // The display formats the exporter of every format that has them starts with.
  for (const TExportFormat& format : ExportFormats()) {
    TVorta* e = format.FormatsPage ? ExporterFor(format.Type) : nullptr;
    if (!e) continue;
    e->Formats.SetCurrencyFormat("00.00$");
    e->Formats.SetNullString("null");
  }

  XLSExp.Options.PageFooter = "Page &P of &N";
  XLSExp.Options.SetSheetTitle("Sheet 1");
  XLSExp.Options.CaptionsFormat().Font().SetStyle(xfsBold, true);

  TFont font;
  font.Name = "Arial";
  font.Size = 11;
  font.Color = clBlack;
  RTFExp.Options.SetDefaultFont(font);
  font.SetStyle(fsBold, true);
  RTFExp.Options.SetHeaderFont(font);

  HTMLExp.Header.Clear();
  HTMLExp.Header.Add("<br>");
  HTMLExp.Footer.Clear();
  HTMLExp.Footer.Add("<br>");
  TTableOptions& table = HTMLExp.TableOptions();
  table.SetHeadersRowBgColor(clRed);
  table.SetHeadersRowFontColor(clWhite);
  table.SetTableBgColor(15497728);
  table.SetTableFontColor(clWhite);
  table.SetOddRowBgColor(13527808);
  THTMLOptions& page = HTMLExp.HTMLOptions();
  page.SetBackgroundColor(10040115);
  page.SetLinkColor(8253289);
  page.SetVLinkColor(clFuchsia);
  page.SetALinkColor(clLime);
  page.TextFont().Name = "Arial";
  page.TextFont().Size = 12;
  page.TextFont().Color = clWhite;

  XMLExp.Options.Version = "1.0";

  ASCIIExp.CSVComma = ',';

  SQLExp.CommitStatement = "COMMIT WORK;";

  LaTeXExp.Options.DocumentParams = "a4paper";
  LaTeXExp.Options.SetCodePage(0);
  LaTeXExp.Options.Languages = "english";

  ClipboardExp.Separator = ',';
  ClipboardExp.ClipboardViewer = "Clipbrd.exe";

  TVortaPDFPageOptions& pdf = PDFExp.Options().PageOptions();
  pdf.SetMarginLeft(1.17);
  pdf.SetMarginRight(0.57);
  pdf.SetMarginTop(0.78);
  pdf.SetMarginBottom(0.78);
}

std::vector<TVorta*> TExportComponents::All() {
  std::vector<TVorta*> all;
  for (const TExportFormat& format : ExportFormats()) {
    TVorta* e = format.ComponentOf ? format.ComponentOf(*this) : nullptr;
    if (e && std::find(all.begin(), all.end(), e) == all.end()) all.push_back(e);
  }
  return all;
}

TVorta* TExportComponents::ExporterFor(TAllowedExport type) {
  TVorta* (*componentOf)(TExportComponents&) = ExportFormatOf(type).ComponentOf;
  return componentOf ? componentOf(*this) : nullptr;
}

// ----------------------------------------------------------------------------------------------
// Settings of the formats

void CopyXLSSettings(const TExportTable& T, TVortaXLS& E) {
  E.SetSheetOptions(T.Options<TXLSSheetOptions>());
  E.FieldFormats.Assign(T.XLSFieldFormats());
  E.Options.HeaderFormat().Assign(T.XLSHeaderFormat());
  E.Options.CaptionsFormat().Assign(T.XLSCaptionFormat());
  E.Options.AggregateFormat().Assign(T.XLSAggregateFormat());
  E.Options.FooterFormat().Assign(T.XLSFooterFormat());
  // Without stripes the exporter keeps the strip styles it has.
  if (T.XLSStripType() == ssCol || T.XLSStripType() == ssRow) E.StripStyles.Assign(T.XLSStripFormats());
}

void CopyRTFSettings(const TExportTable& T, TVortaRTF& E) {
  E.Options.SetDefaultFont(T.RTFDefaultFont());
  E.Options.SetHeaderFont(T.RTFHeaderFont());
  static_cast<TRTFPageOptions&>(E.Options) = T.Options<TRTFPageOptions>();
}

void CopyHTMLSettings(const TExportTable& T, TVortaHTML& E) {
  E.SetPageOptions(T.Options<THTMLPageOptions>());
  E.SetPageSetOptions(T.HTMLPageSet());
  // The colours themselves are copied, not the colour template they may have come from.
  E.HTMLOptions().SetBody(T.Options<THTMLBodyOptions>());
  E.TableOptions().Spacing() = T.HTMLTableSpacing();
  E.TableOptions().SetLook(T.Options<THTMLTableLook>());
}

void CopyXMLSettings(const TExportTable& T, TVortaXML& E) {
  static_cast<TXMLDeclaration&>(E.Options) = T.Options<TXMLDeclaration>();
}

void CopyPDFSettings(const TExportTable& T, TVortaPDF& E) {
  PutPDFSpacingSection(E, PDFSpacingSectionOf(T));
  TPDFOptions& o = E.Options();
  o.SetHeaderFont(T.PDFHeaderFont());
  o.SetCaptionFont(T.PDFCaptionFont());
  o.SetDataFont(T.PDFDataFont());
  o.SetFooterFont(T.PDFFooterFont());

  // Everything handed over below is in whole points. The item holds its page as it is laid out (the
  // orientation already applied to the size and the margins), so the exporter's page is made exactly
  // that, whatever page the previous item left in the exporter: back to portrait first, then the
  // format, the orientation, and the item's own size where the format's size is not it.
  TVortaPDFPageOptions& page = o.PageOptions();
  page.Units = unDot;
  page.SetOrientation(poPortrait);
  page.SetFormat(T.PDFPageFormat());
  page.SetOrientation(T.PDFPageOrientation());
  if (T.PDFPageFormat() == pfUser || page.WidthDots() != T.PDFPageWidthDots ||
      page.HeightDots() != T.PDFPageHeightDots) {
    page.SetWidth(T.PDFPageWidthDots);
    page.SetHeight(T.PDFPageHeightDots);
  }
  page.SetMarginLeft(T.PDFMarginLeftDots);
  page.SetMarginRight(T.PDFMarginRightDots);
  page.SetMarginTop(T.PDFMarginTopDots);
  page.SetMarginBottom(T.PDFMarginBottomDots);
}

void CopySQLSettings(const TExportTable& T, TVortaSQL& E) {
  // An item's table name is its own table's unless the user changed it: the exporter then quotes
  // it as needed; a name the user typed is written as given.
  TSQLOptions s = T.Options<TSQLOptions>();
  if (s.TableName == T.TableName) s.TableName.clear();
  E.SetSQLOptions(s);
  E.SourceTableName = T.TableName;
}

void CopyASCIISettings(const TExportTable& T, TVortaASCII& E, TVortaASCIIType Type) {
  // The type first: switching to TXT turns the width pass on, and the item's own choice must win
  // whatever type the previous item left in the exporter.
  E.SetExportType(Type);
  E.SetTXTOptions(T.Options<TTXTOptions>());
  static_cast<TCSVOptions&>(E) = T.Options<TCSVOptions>();
}

namespace {

const char* AlignText(TVortaColAlign align) {
  switch (align) {
    case ecaCenter: return "C";
    case ecaRight: return "R";
    default: return "L";
  }
}

}  // namespace

void CopyGeneralSettings(const TExportTable& T, TVorta& E, const std::vector<std::string>& FieldOrder) {
  PutRecordsSection(E, RecordsSectionOf(T));

  if (E.ClassInfo().InheritsFrom(TVortaText::StaticClassInfo())) {
    E.FileName = T.FileName;
    // One missing folder level is made here; anything more is left to the exporter, which names the
    // folder it cannot create.
    std::string dir = ExtractFileDir(T.FileName);
    if (!dir.empty() && !DirectoryExists(dir)) ::mkdir(dir.c_str(), 0777);
  }

  const TAllowedExport type = T.ExportType();
  const bool widths = TemplateStoresWidth(type);
  const bool aligns = TemplateStoresAlign(type);
  E.ExportedFields.Clear();
  E.Captions.Clear();
  E.UserFormats.Clear();
  for (const TExportField* F : ExportedFieldsInOrder(T, FieldOrder)) E.ExportedFields.Add(F->FieldName);
  // Widths and alignments are not emptied: entries of earlier items under other names stay unused.
  for (int i = 0; i < T.Fields.Count(); ++i) {
    const TExportField& F = T.Fields[i];
    E.Captions.SetValue(F.FieldName, F.Caption);
    E.UserFormats.SetValue(F.FieldName, F.UserFormat);
    if (widths) E.ColumnsWidth.SetValue(F.FieldName, IntToStr(F.Width));
    if (aligns) E.ColumnsAlign.SetValue(F.FieldName, AlignText(F.Align));
  }

  PutFormatsSection(E.Formats, FormatsSectionOf(T));
  E.Header.SetText(T.Header());
  E.Footer.SetText(T.Footer());
}

// ----------------------------------------------------------------------------------------------
// The run

const char* const TExportRun::AbortQuestion = "Do you want to abort export?";

TExportRun::TExportRun(TExportComponents& exporters) : exporters_(exporters) {
  for (TVorta* e : exporters_.All()) {
    e->OnSkippedRecord = [this](TObject* s, int n) { OnSkippedRecord(s, n); };
    e->OnExportedRecord = [this](TObject* s, int n) { OnExportedRecord(s, n); };
    e->OnStopExport = [this](TObject* s, bool& c) { OnStopExport(s, c); };
    e->OnWaiting = [this](TObject*, const std::string& line) {
      Log("          " + line, lkItem);
      Pump();
    };
    // Only the exporters that read their rows ahead (text and clipboard) report a fetched row.
    e->OnFetchedRecord = [this](TObject* s, int n) { OnFetchedRecord(s, n); };
  }
}

TExportRun::~TExportRun() {
  for (TVorta* e : exporters_.All()) {
    e->OnSkippedRecord = nullptr;
    e->OnExportedRecord = nullptr;
    e->OnStopExport = nullptr;
    e->OnWaiting = nullptr;
    e->OnFetchedRecord = nullptr;
  }
}

void TExportRun::Log(const std::string& text, int kind) {
  if (OnLog) OnLog(text, kind);
}

void TExportRun::LogWarnings(const TExportRunItem& item, const TVorta& exporter) {
  // Warnings are not errors: the run's error count stays. The template's clamped numbers come first,
  // as Tabrun prints them.
  for (const std::string& note : item.TemplateNotes) Log(Format("WARNING: %s: %s", {item.Caption, note}), lkWarning);
  for (const std::string& warning : exporter.Warnings) Log(Format("WARNING: %s: %s", {item.Caption, warning}), lkWarning);
}

void TExportRun::Progress(unsigned code, const TExportProgressValue& value) {
  if (OnProgress) OnProgress(code, value);
}

void TExportRun::Pump() {
  if (OnPump) OnPump();
}

TDateTime TExportRun::Now() const {
  if (Clock) return Clock();
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return ComposeDateTime(EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                         EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, ms < 0 ? 0 : ms));
}

std::string TExportRun::LongTime(TDateTime moment) const {
  return FormatDateTime(FormatSettings().LongTimeFormat, moment);
}

std::string TExportRun::FormatDurationMs(std::int64_t ms) {
  if (ms < 0) ms = -ms;
  std::int64_t seconds = 0, minutes = 0, hours = 0, days = 0;
  if (ms >= 1000) {
    seconds = ms / 1000;
    ms %= 1000;
    if (seconds >= 60) {
      minutes = seconds / 60;
      seconds %= 60;
      if (minutes >= 60) {
        hours = minutes / 60;
        minutes %= 60;
        if (hours >= 24) {
          days = hours / 24;
          hours %= 24;
        }
      }
    }
  }
  if (days > 0)
    return Format("%d days %d hours %d minutes %d seconds %d milliseconds", {days, hours, minutes, seconds, ms});
  if (hours > 0) return Format("%d hours %d minutes %d seconds %d milliseconds", {hours, minutes, seconds, ms});
  if (minutes > 0) return Format("%d minutes %d seconds %d milliseconds", {minutes, seconds, ms});
  if (seconds > 0) return Format("%d seconds %d milliseconds", {seconds, ms});
  return Format("%d milliseconds", {ms});
}

std::string TExportRun::FormatDuration(TDateTime From, TDateTime To) {
  // Whole milliseconds, fractions dropped; the small allowance keeps a difference of day counts that
  // lands a hair below a whole millisecond on it.
  const double ms = std::fabs(To - From) * 86400000.0;
  return FormatDurationMs(static_cast<std::int64_t>(std::floor(ms + 1e-3)));
}

TVorta* TExportRun::CopyFormatSettings(TExportTable& T) {
  TVorta* e = exporters_.ExporterFor(T.ExportType());
  if (!e) return nullptr;
  // DBF, LaTeX and the clipboard take the general settings only.
  if (auto copy = ExportFormatOf(T.ExportType()).CopySettings) copy(T, *e);
  return e;
}

TVorta* TExportRun::PrepareExporter(TExportTable& T, const std::vector<std::string>& FieldOrder) {
  TVorta* e = CopyFormatSettings(T);
  if (e) CopyGeneralSettings(T, *e, FieldOrder);
  return e;
}

void TExportRun::RequestStop() {
  // Only a flag: the exporter's own stop flag is cleared when its export begins, and an exporter
  // leaves some passes (a width pass, the skipped rows) without asking, keeping what it wrote. The
  // run asks at its next row event or step instead, whatever the exporter is doing.
  if (running_) stopRequested_ = true;
}

void TExportRun::StopIfRequested() {
  if (!stopRequested_ || !inItem_) return;
  bool canContinue = false;
  OnStopExport(current_, canContinue);  // throws EAbortExport when the stop is confirmed
  stopRequested_ = false;
}

void TExportRun::RunExport(const std::vector<TExportRunItem>& items) {
  if (running_) throw Exception("An export is already running");
  running_ = true;
  stopRequested_ = false;
  errorCount_ = 0;
  try {
    if (OnRunBegin) OnRunBegin();
    Progress(epRunStart, static_cast<int>(items.size()));
    const TDateTime started = Now();
    Log(Format("%s - Export process started.", {LongTime(started)}), lkRun);
    Log("", lkBlank);
    if (OnShowProgress) OnShowProgress();
    Pump();

    bool aborted = false;
    for (const TExportRunItem& item : items) {
      ExportItem(item, aborted);
      if (aborted) break;
    }

    Progress(epRunEnd);
    Pump();
    const TDateTime finished = Now();
    Log(Format("%s - Export finished in %s.", {LongTime(finished), FormatDuration(started, finished)}), lkRun);
    if (aborted)
      Log(errorCount_ == 0 ? std::string("Stopped by user") : Format("Stopped by user; %d errors found", {errorCount_}),
          lkRun);
    else
      Log(errorCount_ == 0 ? std::string("No errors found") : Format("%d errors found", {errorCount_}), lkRun);
    Log("", lkBlank);
    if (OnWaitForClose) OnWaitForClose();
  } catch (...) {
    inItem_ = false;
    running_ = false;
    if (OnRunEnd) OnRunEnd();
    throw;
  }
  running_ = false;
  if (OnRunEnd) OnRunEnd();
}

void TExportRun::ExportItem(const TExportRunItem& item, bool& aborted) {
  Progress(epItemStart, item.Caption);
  Pump();
  ItemRecordCount = 0;
  if (!item.Table) throw Exception(Format("The export item %s has no settings", {item.Caption}));
  TExportTable& T = *item.Table;
  const TDateTime itemStarted = Now();
  Log(Format("%s - Export started", {LongTime(itemStarted)}), lkItem);
  Log(Format("          from %s", {T.DatabaseName + "." + T.TableName}), lkItem);
  Log(Format("          to %s", {T.FileName}), lkItem);

  TVorta* e = CopyFormatSettings(T);
  if (!e) {
    // Only a damaged template leaves an item without a format: it is reported like a failed item.
    const std::string cause = "The item has no export format";
    Progress(epItemFailed, cause);
    Pump();
    ++errorCount_;
    Log(Format("ERROR: %s: %s", {item.Caption, cause}), lkError);
    Log("", lkBlank);
    OnEndExport();
    return;
  }
  current_ = e;
  Progress(epExporterChosen, e);
  Pump();
  CopyGeneralSettings(T, *e, item.FieldOrder);

  if (T.IsQuery) {
    PrepareSqlQuery(T.SQL);
    // The exporters go back only to a bookmark: a query streamed row by row spools from there on.
    ServerQuery->UniDirectional = true;
  } else {
    PrepareTableQuery(T.TableName);
  }
  // A failed item's lines: the error, named by the item, then what became of its file.
  bool executed = false;
  bool resultLogged = false;  // the item's "records exported" line, logged once at most
  auto logFailure = [&](const std::string& message) {
    inItem_ = false;
    Progress(epItemFailed, message);
    Pump();
    ++errorCount_;
    Log(Format("ERROR: %s: %s", {item.Caption, OneLineMessage(message)}), lkError);
    const auto* file = dynamic_cast<const TVortaText*>(e);
    if (executed && file && file->OutputPlaced()) {
      if (!resultLogged)
        Log(Format("%d record(s) exported in %s", {ItemRecordCount, FormatDuration(itemStarted, Now())}), lkItem);
    } else if (executed && file && file->OutputIncomplete())
      Log(Format("Export failed after %d record(s); %s was written in place and is incomplete",
                 {ItemRecordCount, T.FileName}),
          lkError);
    else if (file)
      Log(Format("Export failed after %d record(s); %s not written", {ItemRecordCount, T.FileName}), lkError);
    else
      Log(Format("Export failed after %d record(s)", {ItemRecordCount}), lkError);
    Log("", lkBlank);
  };

  // A session that cannot be opened (the server down, the database missing) fails the item like any
  // other failure: its line is logged and the run goes on to its end lines.
  try {
    SelectDatabase(T.DatabaseName);
  } catch (const Exception& E) {
    logFailure(E.Message());
    OnEndExport();
    return;
  }
  if (!ExportQuery) throw Exception("No query to export");
  TDataSet& data = *ExportQuery;
  e->DataSet = &data;
  e->Aborted = false;

  inItem_ = true;
  try {
    try {
      Progress(epOpening);
      Pump();
      StopIfRequested();
      data.Open();
      StopIfRequested();
      if (data.IsEmpty()) {
        Log("Dataset is empty", lkError);
        Log("", lkBlank);
      } else {
        executed = true;
        e->Execute();
        Log(Format("%d record(s) exported in %s", {ItemRecordCount, FormatDuration(itemStarted, Now())}), lkItem);
        resultLogged = true;
        LogWarnings(item, *e);
        Log("", lkBlank);
      }
    } catch (...) {
      Progress(epClosed);
      Pump();
      // What the item's statements did is undone: no file shows their rows.
      data.AbandonReading();
      try {
        data.Close();
      } catch (const Exception&) {
        // The failure that ended the item is the one reported.
      }
      throw;
    }
    Progress(epClosed);
    Pump();
    data.Close();
  } catch (const EAbortExport&) {
    // A stopped item keeps the previous file, as an interrupted Tabrun does.
    inItem_ = false;
    Progress(epAborted, ItemRecordCount);
    Pump();
    if (dynamic_cast<const TVortaText*>(e))
      Log(Format("Export stopped after %d record(s); %s was not replaced", {ItemRecordCount, T.FileName}), lkError);
    else
      Log(Format("Export stopped after %d record(s)", {ItemRecordCount}), lkError);
    Log("", lkBlank);
    Log("Process aborted by user.", lkError);
    Log("", lkBlank);
    aborted = true;
  } catch (const Exception& E) {
    logFailure(E.Message());
  } catch (const std::exception& E) {
    logFailure(E.what());
  }
  inItem_ = false;
  OnEndExport();
}

// ----------------------------------------------------------------------------------------------
// Handlers of the exporters' events

void TExportRun::OnSkippedRecord(TObject*, int) {
  Progress(epSkipped);
  Pump();
  StopIfRequested();
}

void TExportRun::OnExportedRecord(TObject*, int) {
  ++ItemRecordCount;
  Progress(epExported);
  Pump();
  StopIfRequested();
}

void TExportRun::OnFetchedRecord(TObject*, int) {
  Progress(epFetched);
  Pump();
  StopIfRequested();
}

void TExportRun::OnStopExport(TObject*, bool& CanContinue) {
  if (running_) {
    Progress(epStopAsked);
    Pump();
  }
  const bool abort = OnConfirmStop ? OnConfirmStop() : true;
  if (!abort) {
    CanContinue = true;
    Progress(epStopDeclined);
    return;
  }
  throw EAbortExport();
}

void TExportRun::OnEndExport() {
  Progress(epItemEnd);
  Pump();
}
