// The spreadsheet exporter: Execute, the sheet loop with its events and stops, several sheets,
// the published settings, and workbooks read back by xlrd.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "own_file_export.h"
#include "xls/VortaXLS.h"
#include "files.h"
#include "format.h"
#include "xls_export_util.h"

using xlsbook::Book;
using xlsbook::Kind;
using xlsexport::ExportBook;
using xlsexport::Numbered;
using xlsexport::RowText;

namespace {

namespace fs = std::filesystem;

// Joins with commas; an empty vector gives "".
std::string Joined(const std::vector<std::string>& v) {
  std::string r;
  for (const auto& s : v) r += (r.empty() ? "" : ",") + s;
  return r;
}

// %.17g prints enough digits to round-trip a double. So the expected JSON for a value like
// 12345678901234567.891 is the double the reader sees, not the decimal text.
std::string Num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Builds one JSON expectation for xlstest::ReadersAccept. The "value" key is left out when
// valueJson is empty, as for blank cells.
std::string CellIs(int sheet, int row, int col, const std::string& type, const std::string& valueJson = "") {
  std::string s = "{\"cell\": [" + std::to_string(sheet) + ", " + std::to_string(row) + ", " + std::to_string(col) +
                  "], \"type\": \"" + type + "\"";
  if (!valueJson.empty()) s += ", \"value\": " + valueJson;
  return s + "}";
}

class XLSTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterized test names contain '/', which would otherwise create nested directories.
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = fs::path(::testing::TempDir()) / ("vortaxls_" + name);
    // Anything left over from an earlier run is removed before the directory is made again.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The files stay behind when the test failed.
    if (!HasFailure()) fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  ScopedFormatSettings locale_{xlsexport::Plain()};
  fs::path dir_;
};

// Reads the whole file into bytes for the project's own workbook reader.
Book ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  xlsbook::Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return xlsbook::ReadBook(b);
}

// ----------------------------------------------------------------------------------------------
// Execute

TEST_F(XLSTest, WizardCaseWritesOneSheetNamedByTheOptionsAndLeavesSheetsEmpty) {
  auto ds = Numbered(2);
  int afterExecute = 0;
  // Probe counts AfterExecute calls, to show that it runs once per Execute.
  struct Probe : TVortaXLS {
    int* n;
    void AfterExecute() override { ++*n; }
  };
  Probe p;
  p.n = &afterExecute;
  p.DataSet = ds.get();
  // The folders "out/deeper" do not exist beforehand, and the workbook must still be written
  // there.
  p.FileName = Path("out/deeper/items.xls");
  p.Options.SetSheetTitle("Items [2024]");
  p.Execute();
  EXPECT_EQ(afterExecute, 1);
  EXPECT_EQ(p.Sheets.Count(), 0);
  // The square brackets in the title become underscores. The sheet's three rows are the captions
  // and two data rows. Sheets stays empty because the single sheet comes from the exporter's own
  // settings.
  EXPECT_TRUE(xlstest::ReadersAccept(p.FileName, {"{\"sheets\": [\"Items _2024_\"]}", "{\"nrows\": 0, \"value\": 3}",
                                                  CellIs(0, 0, 1, "text", "\"NAME\""), CellIs(0, 2, 0, "number", "2"),
                                                  CellIs(0, 2, 1, "text", "\"row2\""),
                                                  "{\"shown\": 0, \"selected\": true}"}));
}

struct FailCase {
  const char* name;
  const char* message;
};

class ExecuteFailures : public XLSTest, public ::testing::WithParamInterface<FailCase> {};

// Each case breaks one precondition. The error must come with the exact message, while the file
// that already exists keeps its "keep" content and Sheets stays empty.
TEST_P(ExecuteFailures, AreReportedBeforeTheFileIsTouched) {
  const FailCase& c = GetParam();
  auto ds = Numbered(0);
  TVortaXLS e;
  e.FileName = Path("keep.xls");
  {
    std::ofstream f(e.FileName);
    f << "keep";
  }
  std::string n = c.name;
  // Each name switches off just one precondition; every other setting stays valid.
  if (n == "NoFileName") e.FileName.clear();
  if (n != "Unassigned") e.DataSet = ds.get();
  if (n == "Closed") ds->Close();
  if (n == "Empty") e.ExportEmpty = false;
  try {
    e.Execute();
    FAIL() << "no error";
  } catch (const Exception& ex) {
    EXPECT_STREQ(ex.what(), c.message);
  }
  EXPECT_EQ(ReadFileText(Path("keep.xls")), "keep");
  EXPECT_EQ(e.Sheets.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExecuteFailures,
    ::testing::Values(FailCase{"NoFileName", "Result file name not present"},
                      FailCase{"Unassigned", "Sheet Sheet 1 define with error: Export source (DataSet) is not assigned"},
                      FailCase{"Closed", "Export source (DataSet) is closed"},
                      FailCase{"Empty", "Export source (DataSet) is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

// With ExportEmpty left at its default, an empty source still gives a caption row followed by the
// footer.
TEST_F(XLSTest, EmptySourceWithExportEmptyWritesCaptionsAndFooter) {
  auto ds = Numbered(0);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.Footer = {"none"};
  Book b = ExportBook(e);
  EXPECT_EQ(RowText(b.sheets[0], 0), "0:ID|1:NAME");
  EXPECT_EQ(RowText(b.sheets[0], 1), "0:none");
}

// ----------------------------------------------------------------------------------------------
// The loop

TEST_F(XLSTest, RecordLimitCountsRejectedRowsAndRunningNumbersStartAtOne) {
  auto ds = Numbered(6);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.ExportRecCount = 3;
  std::vector<std::string> log;
  e.OnBeforeExportRow = [&](TObject* s, TVortaRow& row, bool& accept) {
    EXPECT_EQ(s, &e);
    accept = row[0].Value != "2";
  };
  e.OnExportedRecord = [&](TObject* s, int n) {
    EXPECT_EQ(s, &e);
    log.push_back("r" + std::to_string(n));
  };
  e.OnAdvancedExportedRecord = [&](TObject* s, int sheet, int n) {
    EXPECT_EQ(s, &e);
    log.push_back("a" + std::to_string(sheet) + "." + std::to_string(n));
  };
  Book b = ExportBook(e);
  EXPECT_EQ(Joined(log), "r1,a0.1,r2,a0.2,r3,a0.3");
  EXPECT_EQ(RowText(b.sheets[0], 1), "0:1|1:row1");
  EXPECT_EQ(RowText(b.sheets[0], 2), "0:3|1:row3");
  EXPECT_EQ(b.sheets[0].MaxRow(), 2);
}

// Row 1 is refused by the plain handler, so the advanced handler sees only 2, 3 and 4. It then
// rejects 3 and overwrites column 1 of the rows it keeps.
TEST_F(XLSTest, AdvancedBeforeExportRowRunsOnlyForAcceptedRows) {
  auto ds = Numbered(4);
  TVortaXLS e;
  e.DataSet = ds.get();
  std::vector<std::string> seen;
  e.OnBeforeExportRow = [](TObject*, TVortaRow& row, bool& accept) { accept = row[0].Value != "1"; };
  e.OnAdvancedBeforeExportRow = [&](TObject* s, int sheet, TVortaRow& row, bool& accept) {
    EXPECT_EQ(s, &e);
    EXPECT_EQ(sheet, 0);
    seen.push_back(row[0].Value);
    accept = row[0].Value != "3";
    row.SetValueAt(1, "changed");
  };
  Book b = ExportBook(e);
  EXPECT_EQ(Joined(seen), "2,3,4");
  EXPECT_EQ(RowText(b.sheets[0], 1), "0:2|1:changed");
  EXPECT_EQ(RowText(b.sheets[0], 2), "0:4|1:changed");
}

// The two skipped rows fire skip events numbered 1 and 2, and numbering for exported rows starts
// again at 1. With captions off, row 0 holds the third record.
TEST_F(XLSTest, SkipCurrentRecordAndStartPosition) {
  auto ds = Numbered(5);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.AllowCaptions = false;
  e.SkipRecCount = 2;
  std::vector<std::string> log;
  e.OnSkippedRecord = [&](TObject*, int n) { log.push_back("s" + std::to_string(n)); };
  e.OnExportedRecord = [&](TObject*, int n) { log.push_back("r" + std::to_string(n)); };
  Book b = ExportBook(e);
  EXPECT_EQ(Joined(log), "s1,s2,r1,r2,r3");
  EXPECT_EQ(RowText(b.sheets[0], 0), "0:3|1:row3");

  log.clear();
  e.SkipRecCount = 0;
  e.GoToFirstRecord = false;
  e.CurrentRecordOnly = true;
  // SetRecNo(3) leaves the cursor on the record whose ID is 4, and that record alone is written.
  ds->SetRecNo(3);
  b = ExportBook(e);
  EXPECT_EQ(Joined(log), "") << "the current record alone fires no exported event";
  EXPECT_EQ(RowText(b.sheets[0], 0), "0:4|1:row4");
  EXPECT_EQ(b.sheets[0].MaxRow(), 0);
}

// Expected order: BeforeExport, OnBeginExport, the rows with the data set's controls disabled,
// AfterExport, then OnEndExport. The controls are enabled again when the export ends.
TEST_F(XLSTest, EventsOfOneExportComeInOrderAndControlsAreEnabledAfterwards) {
  auto ds = Numbered(1);
  struct Probe : TVortaXLS {
    std::vector<std::string>* log;
    void BeforeExport() override { log->push_back("BeforeExport"); }
    void AfterExport() override { log->push_back("AfterExport"); }
  };
  std::vector<std::string> log;
  Probe e;
  e.log = &log;
  e.DataSet = ds.get();
  e.OnBeginExport = [&](TObject*) { log.push_back("begin"); };
  e.OnEndExport = [&](TObject*) { log.push_back("end"); };
  e.OnExportedRecord = [&](TObject*, int) {
    log.push_back(ds->ControlsDisabled() ? "row(disabled)" : "row");
  };
  ExportBook(e);
  EXPECT_EQ(Joined(log), "BeforeExport,begin,row(disabled),AfterExport,end");
  EXPECT_FALSE(ds->ControlsDisabled());
}

// ----------------------------------------------------------------------------------------------
// Stops and errors: the workbook is always complete

TEST_F(XLSTest, StopDuringTheRowsCompletesTheSheetAndTheWorkbook) {
  auto ds = Numbered(10);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.FileName = Path("stopped.xls");
  e.Footer = {"footer"};
  TxlsFieldFormat& f = e.FieldFormats.Add();
  f.FieldName = "ID";
  f.Aggregate = aggSum;
  int ended = 0;
  e.OnEndExport = [&](TObject*) { ++ended; };
  e.OnExportedRecord = [&](TObject* s, int n) {
    if (n == 4) static_cast<TVortaXLS*>(s)->Abort();
  };
  e.Execute();
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(xlstest::ReadersAccept(e.FileName, {"{\"nrows\": 0, \"value\": 7}", CellIs(0, 4, 0, "number", "4"),
                                                  CellIs(0, 5, 0, "number", "10"), CellIs(0, 6, 0, "text", "\"footer\"")}));
}

// The stop handler sets can to true, which refuses the stop. Aborted is cleared and all five rows
// are written (MaxRow 4, with no captions).
TEST_F(XLSTest, StopHandlerThatRefusesTheStopLetsTheRowsGoOn) {
  auto ds = Numbered(5);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.AllowCaptions = false;
  int asked = 0;
  e.OnExportedRecord = [&](TObject*, int n) {
    if (n == 2) e.Abort();
  };
  e.OnStopExport = [&](TObject*, bool& can) {
    ++asked;
    can = true;
  };
  Book b = ExportBook(e);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(e.Aborted);
  EXPECT_EQ(b.sheets[0].MaxRow(), 4);
}

// Stopping on sheet 0 after its second row ends only that sheet's rows; sheet 1 still writes all
// three. The plain record number runs on across sheets (r1 to r5), while the advanced one restarts
// for each sheet.
TEST_F(XLSTest, StopEndsOnlyTheRowsOfTheCurrentSheet) {
  auto a = Numbered(5), c = Numbered(3);
  TVortaXLS e;
  TxlsSheet& s1 = e.Sheets.Add();
  s1.DataSet = a.get();
  TxlsSheet& s2 = e.Sheets.Add();
  s2.DataSet = c.get();
  std::vector<std::string> log;
  e.OnAdvancedExportedRecord = [&](TObject*, int sheet, int n) {
    log.push_back(std::to_string(sheet) + "." + std::to_string(n));
    if (sheet == 0 && n == 2) e.Abort();
  };
  e.OnExportedRecord = [&](TObject*, int n) { log.push_back("r" + std::to_string(n)); };
  Book b = ExportBook(e);
  EXPECT_EQ(Joined(log), "r1,0.1,r2,0.2,r3,1.1,r4,1.2,r5,1.3");
  EXPECT_EQ(b.sheets[0].MaxRow(), 2);
  EXPECT_EQ(b.sheets[1].MaxRow(), 3);
}

// A stop while the first sheet is still skipping ends the whole export. Both sheets are still
// written, the first with only its caption row (the footer is left out) and the second with no
// rows. OnEndExport fires once and the controls are enabled again.
TEST_F(XLSTest, StopBeforeTheRowsEndsTheExportWithACompleteWorkbook) {
  auto a = Numbered(5), c = Numbered(3);
  TVortaXLS e;
  e.FileName = Path("skip-stop.xls");
  TxlsSheet& s1 = e.Sheets.Add();
  s1.DataSet = a.get();
  s1.SkipRecCount = 2;
  s1.Footer = {"not written"};
  TxlsSheet& s2 = e.Sheets.Add();
  s2.DataSet = c.get();
  int ended = 0;
  e.OnEndExport = [&](TObject*) { ++ended; };
  e.OnSkippedRecord = [&](TObject*, int n) {
    if (n == 1) e.Abort();
  };
  e.Execute();
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(a->ControlsDisabled());
  EXPECT_TRUE(xlstest::ReadersAccept(e.FileName, {"{\"sheets\": [\"Sheet 1\", \"Sheet 2\"]}", "{\"nrows\": 0, \"value\": 1}",
                                                  "{\"nrows\": 1, \"value\": 0}"}));
}

// An Aborted flag set before Execute fires neither the begin nor the end event, but still leaves a
// readable workbook whose sheet has no rows.
TEST_F(XLSTest, StopRequestedBeforeTheExportGivesAnEmptyWorkbookAndNoEvents) {
  auto ds = Numbered(3);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.FileName = Path("pre-stopped.xls");
  int events = 0;
  e.OnBeginExport = [&](TObject*) { ++events; };
  e.OnEndExport = [&](TObject*) { ++events; };
  e.Aborted = true;
  e.Execute();
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(xlstest::ReadersAccept(e.FileName, {"{\"nrows\": 0, \"value\": 0}"}));
}

// The handler's exception reaches the caller unchanged, but only after the workbook holds the
// caption row and three data rows. OnEndExport has run, Sheets is empty and the controls are
// enabled again.
TEST_F(XLSTest, ErrorInAHandlerReachesTheCallerAfterTheWorkbookIsFinished) {
  auto ds = Numbered(6);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.FileName = Path("failed.xls");
  int ended = 0;
  e.OnEndExport = [&](TObject*) { ++ended; };
  e.OnExportedRecord = [&](TObject*, int n) {
    if (n == 3) throw Exception("handler failed");
  };
  try {
    ExportIntoOwnFile(e);
    FAIL() << "no error";
  } catch (const Exception& ex) {
    EXPECT_STREQ(ex.what(), "handler failed");
  }
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(e.Sheets.Count(), 0);
  EXPECT_FALSE(ds->ControlsDisabled());
  EXPECT_TRUE(xlstest::ReadersAccept(e.FileName, {"{\"nrows\": 0, \"value\": 4}", CellIs(0, 3, 1, "text", "\"row3\"")}));
}

TEST_F(XLSTest, RowLimitWorkbookOpensInTheReaders) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("N", ftInteger);
  ds->AddFieldDef("S", ftString, 10);
  // The sheet's 65536 rows fit the caption, 65534 data rows and the footer, so 65600 - 65534 = 66
  // rows are left out.
  for (int i = 1; i <= 65600; ++i) ds->AppendRow({std::to_string(i), "s" + std::to_string(i % 100)});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.FileName = Path("full.xls");
  e.Footer = {"end"};
  const char* const full = "Sheet Sheet 1 is full: a sheet holds at most 65536 rows; 66 rows were not exported";
  // Into a stream: the workbook of the rows that fit, then the message.
  {
    // When writing into a stream, the rows that fit are written and closed off with the footer
    // before the error is raised.
    TFileStream stream(Path("streamed.xls"), fmCreate);
    try {
      e.ExportToStream(stream);
      FAIL() << "no error";
    } catch (const Exception& ex) {
      EXPECT_STREQ(ex.what(), full);
    }
  }
  EXPECT_TRUE(xlstest::ReadersAccept(Path("streamed.xls"),
                                     {"{\"nrows\": 0, \"value\": 65536}", CellIs(0, 65534, 0, "number", "65534"),
                                      CellIs(0, 65535, 0, "text", "\"end\"")}));
  // Into its file: a failure like any other, which leaves the previous file as it was.
  {
    std::ofstream f(e.FileName);
    f << "previous";
  }
  try {
    e.Execute();
    FAIL() << "no error";
  } catch (const Exception& ex) {
    EXPECT_STREQ(ex.what(), full);
  }
  // When Execute writes into its own file, the same error means no output is placed and the old
  // file's content stays.
  EXPECT_FALSE(e.OutputPlaced());
  EXPECT_EQ(ReadFileText(e.FileName), "previous");
}

// ----------------------------------------------------------------------------------------------
// Several sheets

TEST_F(XLSTest, SheetsMarkedExportedAreWrittenInOrderAndOnlyTheFirstIsSelected) {
  auto a = Numbered(2), c = Numbered(1);
  TVortaXLS e;
  e.FileName = Path("three.xls");
  TxlsSheet& s1 = e.Sheets.Add();
  s1.DataSet = a.get();
  s1.Title = "First";
  TxlsSheet& skipped = e.Sheets.Add();  // not exported: its source is never examined
  skipped.Exported = false;
  TxlsSheet& s3 = e.Sheets.Add();
  s3.DataSet = c.get();
  s3.ExportedFields = {"NAME"};
  s3.Captions = {"NAME=Label"};
  s3.StartDataCol = 1;
  std::vector<int> captionSheets;
  e.OnGetCaptionParams = [&](TObject* sender, int sheet, int, TxlsFormat&, std::string&) {
    EXPECT_EQ(static_cast<TxlsSheet*>(sender)->Index(), sheet);
    captionSheets.push_back(sheet);
  };
  e.Execute();
  // The caption event carries the index in Sheets, so it fires twice for sheet 0 (ID, NAME) and
  // once for index 2, which exports only NAME.
  EXPECT_EQ(captionSheets, (std::vector<int>{0, 0, 2}));
  EXPECT_EQ(e.Sheets.Count(), 3);
  EXPECT_TRUE(xlstest::ReadersAccept(e.FileName, {"{\"sheets\": [\"First\", \"Sheet 3\"]}", "{\"shown\": 0, \"selected\": true}",
                                                  "{\"shown\": 1, \"selected\": false}", CellIs(1, 0, 1, "text", "\"Label\""),
                                                  CellIs(1, 1, 1, "text", "\"row1\""), "{\"ncols\": 1, \"value\": 2}"}));
}

// The italic field format belongs to sheet 0 only. The same cell position on sheet 1 must keep the
// format index that the test expects for a cell without a field format.
TEST_F(XLSTest, FormatsOfOneSheetDoNotLeakIntoAnother) {
  auto a = Numbered(1), c = Numbered(1);
  TVortaXLS e;
  TxlsSheet& s1 = e.Sheets.Add();
  s1.DataSet = a.get();
  TxlsFieldFormat& f = s1.FieldFormats.Add();
  f.FieldName = "NAME";
  f.Font().SetStyle(xfsItalic, true);
  TxlsSheet& s2 = e.Sheets.Add();
  s2.DataSet = c.get();
  Book b = ExportBook(e);
  EXPECT_TRUE(b.FontOfXF(b.sheets[0].At(1, 1)->xf).italic);
  EXPECT_EQ(b.sheets[1].At(1, 1)->xf, 15);
}

// The second sheet has no source. The error names it by its title, and the stream must still be
// empty, which shows that the sources are checked before anything is written.
TEST_F(XLSTest, SheetSourcesAreCheckedInOrderWithTheSheetTitle) {
  auto a = Numbered(1);
  TVortaXLS e;
  e.Sheets.Add().DataSet = a.get();
  e.Sheets.Add().Title = "Second";
  TMemoryStream m;
  try {
    e.ExportToStream(m);
    FAIL() << "no error";
  } catch (const Exception& ex) {
    EXPECT_STREQ(ex.what(), "Sheet Second define with error: Export source (DataSet) is not assigned");
  }
  EXPECT_EQ(m.Size(), 0);
}

// ----------------------------------------------------------------------------------------------
// Settings

TEST_F(XLSTest, PublishedSettingsAreInThePropertyTable) {
  TVortaXLS e;
  for (const char* n : {"ExportSource", "DataSet", "ExportedFields", "FileName", "Header", "Footer", "AllowCaptions",
                        "Captions", "Formats", "UserFormats", "ColumnsWidth", "AutoCalcColWidth", "Options",
                        "FieldFormats", "StripStyles", "StripType", "Sheets", "HeaderRows", "StartDataCol", "FooterRows",
                        "OnAdvancedExportedRecord", "OnAdvancedGetExportText", "OnAdvancedBeforeExportRow",
                        "OnGetHeaderParams", "OnGetCaptionParams", "OnGetBeforeDataParams", "OnGetDataParams",
                        "OnGetAggregateParams", "OnGetFooterParams", "OnGetExportText"})
    EXPECT_TRUE(IsPublishedProp(e, n)) << n;
  EXPECT_FALSE(IsPublishedProp(e, "ColumnsAlign"));
  TxlsSheet s;
  for (const char* n : {"AutoCalcColWidth", "Title", "Options", "FieldFormats", "StripStyles", "StripType",
                        "ExportSource", "DataSet", "HeaderRows", "StartDataCol", "FooterRows", "ExportedFields", "Header",
                        "Captions", "Footer", "Formats", "UserFormats", "ColumnsWidth", "AllowCaptions",
                        "GoToFirstRecord", "ExportRecCount", "SkipRecCount", "CurrentRecordOnly", "OnlyVisibleFields",
                        "AutoCalcStrType", "CaptionRow", "Exported"})
    EXPECT_TRUE(IsPublishedProp(s, n)) << n;

  TXLSOptions o;
  o.PageHeader = "H";
  SetPropValue(e, "Options", std::any(&o));
  EXPECT_EQ(e.Options.PageHeader, "H");
  SetPropValue(e, "StartDataCol", std::any(3));
  EXPECT_EQ(GetProp<int>(e, "StartDataCol"), 3);
  EXPECT_EQ(e.StripStyles.Add().GetDisplayName(), "StripStyle_0");
}

// New sheets are titled by their position. Assign copies every setting shown except Exported, and
// throws EAssignError when given an options object. DataSetFreed clears the source of the exporter
// and of every sheet that pointed at the freed data set.
TEST_F(XLSTest, SheetDefaultsAssignAndFreedSources) {
  TVortaXLS e;
  TxlsSheet& a = e.Sheets.Add();
  TxlsSheet& b = e.Sheets.Add();
  EXPECT_EQ(a.Title, "Sheet 1");
  EXPECT_EQ(b.Title, "Sheet 2");
  EXPECT_TRUE(a.OnlyVisibleFields);
  EXPECT_TRUE(a.Exported);
  auto ds = Numbered(1);
  a.DataSet = ds.get();
  a.Header = {"h"};
  a.HeaderRows = 4;
  a.StripType = ssCol;
  a.StripStyles.Add();
  a.FieldFormats.Add().FieldName = "X";
  a.Options.SetSheetTitle("T");
  a.Exported = false;
  b.Assign(a);
  EXPECT_EQ(b.Title, "Sheet 1");
  EXPECT_EQ(b.DataSet, ds.get());
  EXPECT_EQ(b.Header[0], "h");
  EXPECT_EQ(b.HeaderRows, 4);
  EXPECT_EQ(b.StripType, ssCol);
  EXPECT_EQ(b.StripStyles.Count(), 1);
  EXPECT_EQ(b.FieldFormats[0].FieldName, "X");
  EXPECT_EQ(b.Options.SheetTitle(), "T");
  EXPECT_TRUE(b.Exported) << "Exported is not copied";
  EXPECT_EQ(b.GetDisplayName(), "Sheet 1");
  EXPECT_THROW(b.Assign(e.Options), EAssignError);

  e.DataSet = ds.get();
  e.DataSetFreed(ds.get());
  EXPECT_EQ(e.DataSet, nullptr);
  EXPECT_EQ(a.DataSet, nullptr);
  EXPECT_EQ(b.DataSet, nullptr);
}

// B is listed but hidden, so OnlyVisibleFields drops it, and C and A follow the listed order. The
// caption "a=Alpha" and the format "A=0.0" both reach field A. The header takes row 0 and
// StartDataCol 1 moves the data one column right.
TEST_F(XLSTest, TemporarySheetTakesTheExportersSettings) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("A", ftInteger);
  ds->AddFieldDef("B", ftString, 5).Visible = false;
  ds->AddFieldDef("C", ftString, 5);
  ds->AppendRow({"1", "b", "c"});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.OnlyVisibleFields = true;
  e.ExportedFields = {"C", "B", "A"};
  e.Captions = {"a=Alpha"};
  e.UserFormats = {"A=0.0"};
  e.Header = {"top"};
  e.StartDataCol = 1;
  Book b = ExportBook(e);
  EXPECT_EQ(RowText(b.sheets[0], 1), "1:C|2:Alpha");
  EXPECT_EQ(RowText(b.sheets[0], 2), "1:c|2:1");
  EXPECT_EQ(b.FormatOfXF(b.sheets[0].At(2, 2)->xf), "0.0");
}

// ----------------------------------------------------------------------------------------------
// Every column type through xlrd

TEST_F(XLSTest, XlrdReadsEveryColumnTypeBackWithAggregates) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("I8", ftLargeint);
  ds->AddFieldDef("F", ftFloat);
  ds->AddFieldDef("N", ftBCD);
  ds->AddFieldDef("M", ftCurrency);
  ds->AddFieldDef("D", ftDate);
  ds->AddFieldDef("T", ftTime);
  ds->AddFieldDef("TS", ftDateTime);
  ds->AddFieldDef("B", ftBoolean);
  ds->AddFieldDef("S", ftMemo);
  ds->AddFieldDef("I", ftInteger);
  ds->AddFieldDef("E", ftFloat);
  const std::string text = "line1\nline2 ünïcödé ✓ 𝄞";
  ds->AppendRow({"9007199254740991", "3.14159", "12345678901234567.891", "-1234.56", "2024-02-29", "23:59:58",
                 "2024-02-29 13:45:30.250", "True", text, std::nullopt, std::nullopt});
  ds->AppendRow({"-4294967297", "NaN", "0.001", "0", "1900-02-28", "00:00:01", "infinity", "False", "", "7",
                 std::nullopt});
  ds->AppendRow({std::nullopt, "-Infinity", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                 "2000-01-01 00:00:00+02", std::nullopt, std::nullopt, "-2", std::nullopt});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.FileName = Path("types.xls");
  e.Formats.SetTimeFormat("hh:nn:ss");
  // The tabs split the header into cells, so "Types" lands in column 0 and "columns" in column 2.
  e.Header = {"Types\tof\tcolumns"};
  e.Footer = {"end"};
  struct A {
    const char* field;
    TxlsAggregate agg;
  };
  for (A a : {A{"I8", aggSum}, A{"F", aggAvg}, A{"N", aggMin}, A{"M", aggMax}, A{"I", aggAvg}, A{"E", aggAvg}}) {
    TxlsFieldFormat& f = e.FieldFormats.Add();
    f.FieldName = a.field;
    f.Aggregate = a.agg;
  }
  e.Execute();
  // The timestamp's expected value is the serial day number that the date column shows as 45351,
  // plus 13:45:30.25 as a fraction of 86400 seconds.
  const double ts = 45351 + (13 * 3600 + 45 * 60 + 30.25) / 86400.0;
  // Seven rows: header, captions, three data rows, aggregates, footer. Times stay text under the
  // hh:nn:ss format, and NaN, Infinity and "infinity" stay text. The sum is 9007199254740991 -
  // 4294967297 = 9007194959773694. The averages are 3.14159 (the texts are left out) and (7 - 2) /
  // 2 = 2.5, while column E holds only NULLs and reads back as an error cell.
  std::vector<std::string> want = {
      "{\"sheets\": [\"Sheet 1\"]}", "{\"nrows\": 0, \"value\": 7}", "{\"ncols\": 0, \"value\": 11}",
      CellIs(0, 0, 0, "text", "\"Types\""), CellIs(0, 0, 2, "text", "\"columns\""), CellIs(0, 1, 8, "text", "\"S\""),
      // row 1
      CellIs(0, 2, 0, "number", "9007199254740991"), CellIs(0, 2, 1, "number", "3.14159"),
      CellIs(0, 2, 2, "number", Num(12345678901234567.891)), CellIs(0, 2, 3, "number", "-1234.56"),
      CellIs(0, 2, 4, "number", "45351"), CellIs(0, 2, 5, "text", "\"23:59:58\""), CellIs(0, 2, 6, "number", Num(ts)),
      CellIs(0, 2, 7, "bool", "true"), CellIs(0, 2, 8, "text", xlstest::JsonString(text)), CellIs(0, 2, 9, "blank"),
      CellIs(0, 2, 10, "blank"),
      // row 2
      CellIs(0, 3, 0, "number", "-4294967297"), CellIs(0, 3, 1, "text", "\"NaN\""), CellIs(0, 3, 2, "number", "0.001"),
      CellIs(0, 3, 3, "number", "0"), CellIs(0, 3, 4, "number", "59"), CellIs(0, 3, 5, "text", "\"00:00:01\""),
      CellIs(0, 3, 6, "text", "\"infinity\""), CellIs(0, 3, 7, "bool", "false"), CellIs(0, 3, 8, "blank"),
      CellIs(0, 3, 9, "number", "7"),
      // row 3
      CellIs(0, 4, 0, "blank"), CellIs(0, 4, 1, "text", "\"-Infinity\""), CellIs(0, 4, 6, "number", "36526"),
      CellIs(0, 4, 9, "number", "-2"),
      // aggregates: computed results
      CellIs(0, 5, 0, "number", "9007194959773694"), CellIs(0, 5, 1, "number", "3.14159"),
      CellIs(0, 5, 2, "number", "0.001"), CellIs(0, 5, 3, "number", "0"), CellIs(0, 5, 9, "number", "2.5"),
      CellIs(0, 5, 10, "error", "7"), CellIs(0, 6, 0, "text", "\"end\"")};
  EXPECT_TRUE(xlstest::ReadersAccept(e.FileName, want));

  // The same values through our own reading of the records.
  Book b = ReadFile(e.FileName);
  const auto& s = b.sheets[0];
  // The aggregate is stored as a formula, and its range covers the data rows 2 to 4.
  EXPECT_EQ(s.At(5, 10)->kind, Kind::Formula);
  EXPECT_EQ(s.At(5, 10)->error, 7);
  EXPECT_EQ(s.At(5, 10)->function, 5);
  EXPECT_EQ(s.At(5, 0)->firstRow, 2);
  EXPECT_EQ(s.At(5, 0)->lastRow, 4);
}

}  // namespace
