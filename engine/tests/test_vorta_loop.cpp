/*
 * Tests TRecordingExporter's export loop and the file side around it. It checks the order of steps
 * and events, and which rows are visited under skip, limit, current-record and go-first settings.
 * It also covers row handlers, abort and stop handlers, exceptions from handlers, and source
 * checks. File creation and truncation, the writer's padding helpers and saving settings to an ini
 * file are checked as well. Each test compares the text that Run returns and the step names
 * collected in Log with exact expected strings.
 */
#include <gtest/gtest.h>

#include "files.h"
#include "streams.h"
#include "vorta_test_util.h"

namespace {
std::string Joined(const std::vector<std::string>& v) {
  std::string r;
  for (const auto& s : v) r += (r.empty() ? "" : ",") + s;
  return r;
}
}  // namespace

// OnExportedRecord numbers rows from 0. The handler events come inside BeginExport and EndExport,
// and the captions are written before BeforeExport.
TEST(ExportLoop, WritesCaptionsRowsAndEndsInOrder) {
  auto ds = MakeNumberedTable(2);
  TRecordingExporter e;
  e.DataSet = ds.get();
  std::vector<std::string> events;
  e.OnBeginExport = [&](TObject*) { events.push_back("begin"); };
  e.OnEndExport = [&](TObject*) { events.push_back("end"); };
  e.OnExportedRecord = [&](TObject*, int n) { events.push_back("exported" + std::to_string(n)); };
  EXPECT_EQ(e.Run(), "C:ID|NAME|PRICE\r\nD0:1|row1|1.5\r\nD1:2|row2|2.5\r\n");
  EXPECT_EQ(Joined(e.Log), "BeginExport,Captions,BeforeExport,Row0,Row1,AfterExport,EndExport");
  EXPECT_EQ(Joined(events), "begin,exported0,exported1,end");
}

// rows holds the expected first digit of each written ID, and skipped holds the numbers passed to
// OnSkippedRecord.
struct CountCase {
  const char* name;
  int skip, limit;
  bool currentOnly, goFirst;
  int startRow;  // where the data set stands before the export
  const char* rows;
  const char* skipped;
};

class LoopCounting : public ::testing::TestWithParam<CountCase> {};

TEST_P(LoopCounting, VisitsTheRightRows) {
  const CountCase& c = GetParam();
  auto ds = MakeNumberedTable(6);
  // The data set is placed before the export so the cases can show which settings ignore that
  // position and which start from it.
  ds->SetRecNo(c.startRow);
  TRecordingExporter e;
  e.DataSet = ds.get();
  e.AllowCaptions = false;
  e.SkipRecCount = c.skip;
  e.ExportRecCount = c.limit;
  e.CurrentRecordOnly = c.currentOnly;
  e.GoToFirstRecord = c.goFirst;
  std::string skipped;
  e.OnSkippedRecord = [&](TObject*, int n) { skipped += std::to_string(n); };
  std::string out = e.Run();
  std::string ids;
  TStringList lines;
  lines.SetText(out);
  // Takes the one character after the first ':' in each line, which is the whole ID because the
  // table has only six rows.
  for (const auto& l : lines) ids += l.text.substr(l.text.find(':') + 1, 1);
  EXPECT_EQ(ids, c.rows);
  EXPECT_EQ(skipped, c.skipped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopCounting,
    ::testing::Values(CountCase{"all", 0, 0, false, true, 3, "123456", ""},
                      CountCase{"skip2", 2, 0, false, true, 0, "3456", "12"},
                      CountCase{"limit3", 0, 3, false, true, 0, "123", ""},
                      CountCase{"skipAndLimit", 2, 3, false, true, 0, "345", "12"},
                      CountCase{"negativeLimit", 0, -1, false, true, 0, "", ""},
                      CountCase{"currentOnly", 0, 0, true, false, 3, "4", ""},
                      CountCase{"noGoFirst", 0, 0, false, false, 4, "56", ""},
                      CountCase{"limitPastEnd", 0, 50, false, true, 0, "123456", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Row 2 is rejected by the handler yet still counts toward the limit of 3, so rows 1 and 3 are
// written. The D prefix and OnExportedRecord keep the visited positions 0 and 2.
TEST(ExportLoop, LimitCountsVisitedRowsNotWrittenRows) {
  auto ds = MakeNumberedTable(6);
  TRecordingExporter e;
  e.DataSet = ds.get();
  e.AllowCaptions = false;
  e.ExportRecCount = 3;
  e.OnBeforeExportRow = [](TObject*, TVortaRow& row, bool& accept) { accept = row[0].Value != "2"; };
  std::string exported;
  e.OnExportedRecord = [&](TObject*, int n) { exported += std::to_string(n); };
  EXPECT_EQ(e.Run(), "D0:1|row1|1.5\r\nD2:3|row3|3.5\r\n");
  EXPECT_EQ(exported, "02");
}

TEST(ExportLoop, RowHandlerMayChangeValues) {
  auto ds = MakeNumberedTable(1);
  TRecordingExporter e;
  e.DataSet = ds.get();
  e.AllowCaptions = false;
  // "name" finds the NAME column despite the case difference, and the value's surrounding spaces
  // are written untrimmed.
  e.OnBeforeExportRow = [](TObject*, TVortaRow& row, bool&) { row.SetValue("name", "  changed "); };
  EXPECT_EQ(e.Run(), "D0:1|  changed |1.5\r\n");  // values are kept as given
}

TEST(ExportLoop, SourceChecks) {
  TRecordingExporter e;
  try {
    e.Run();
    FAIL();
  } catch (const Exception& ex) {
    EXPECT_STREQ(ex.what(), "Export source (DataSet) is not assigned");
  }
  auto ds = MakeNumberedTable(0);
  e.DataSet = ds.get();
  ds->Close();
  try {
    e.Run();
    FAIL();
  } catch (const Exception& ex) {
    EXPECT_STREQ(ex.what(), "Export source (DataSet) is closed");
  }
  ds->Open();
  // An empty but open source passes the checks and still gets its captions and EndExport. With
  // ExportEmpty off it is refused before anything begins, so Log stays empty.
  EXPECT_EQ(e.Run(), "C:ID|NAME|PRICE\r\n");  // empty but allowed: captions and the ending
  EXPECT_EQ(e.Log.back(), "EndExport");
  e.ExportEmpty = false;
  e.Log.clear();
  try {
    e.Run();
    FAIL();
  } catch (const Exception& ex) {
    EXPECT_STREQ(ex.what(), "Export source (DataSet) is empty");
  }
  EXPECT_TRUE(e.Log.empty());  // nothing began
}

// Without an OnStopExport handler, Abort ends after the row in progress. AfterExport and EndExport
// still run, and Aborted stays true.
TEST(ExportLoop, StopWithoutHandlerEndsNormally) {
  auto ds = MakeNumberedTable(5);
  TRecordingExporter e;
  e.DataSet = ds.get();
  e.AllowCaptions = false;
  e.OnExportedRecord = [&](TObject*, int n) {
    if (n == 1) e.Abort();
  };
  EXPECT_EQ(e.Run(), "D0:1|row1|1.5\r\nD1:2|row2|2.5\r\n");
  EXPECT_EQ(Joined(e.Log), "BeginExport,BeforeExport,Row0,Row1,AfterExport,EndExport");
  EXPECT_TRUE(e.Aborted);
}

// The stop handler is asked once, with can false. Setting it to true withdraws the abort, so every
// row is written and Aborted is false.
TEST(ExportLoop, StopHandlerCanWithdrawTheRequest) {
  auto ds = MakeNumberedTable(3);
  TRecordingExporter e;
  e.DataSet = ds.get();
  e.AllowCaptions = false;
  int asked = 0;
  e.OnExportedRecord = [&](TObject*, int n) {
    if (n == 0) e.Abort();
  };
  e.OnStopExport = [&](TObject*, bool& can) {
    ++asked;
    EXPECT_FALSE(can);
    can = true;
  };
  e.Run();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(e.Aborted);
  EXPECT_EQ(Joined(e.Log), "BeginExport,BeforeExport,Row0,Row1,Row2,AfterExport,EndExport");
}

// An abort inside OnBeginExport writes no captions or rows, but EndExport still runs, exactly
// once.
TEST(ExportLoop, StopDuringBeginExportStillEndsTheFileOnce) {
  auto ds = MakeNumberedTable(3);
  TRecordingExporter e;
  e.DataSet = ds.get();
  int ends = 0;
  e.OnBeginExport = [&](TObject*) { e.Abort(); };
  e.OnEndExport = [&](TObject*) { ++ends; };
  EXPECT_EQ(e.Run(), "");
  EXPECT_EQ(Joined(e.Log), "BeginExport,EndExport");
  EXPECT_EQ(ends, 1);
}

TEST(ExportLoop, StopInWidthPassStillEndsTheFileOnce) {
  auto ds = MakeNumberedTable(3);
  TRecordingExporter e;
  // The width pass reads OnFetchedRecord through the property table, so publish it here.
  struct TWidthExporter : TRecordingExporter {
    static const TClassInfo& StaticClassInfo() {
      static const TClassInfo info = [] {
        TClassInfo ci("TWidthExporter", &TVortaFormatText::StaticClassInfo());
        Publish(ci, {"AutoCalcColWidth", "OnFetchedRecord"});
        return ci;
      }();
      return info;
    }
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  } w;
  // The abort at fetched row 2 does not stop row 3 from being fetched, but afterwards no captions
  // or rows are written and only the ending runs.
  w.DataSet = ds.get();
  w.AutoCalcColWidth = true;
  std::string fetched;
  w.OnFetchedRecord = [&](TObject*, int n) {
    fetched += std::to_string(n);
    if (n == 2) w.Abort();
  };
  EXPECT_EQ(w.Run(), "");
  EXPECT_EQ(fetched, "123");
  EXPECT_EQ(Joined(w.Log), "BeginExport,EndExport");
}

// When a handler throws after the first row, EndExport runs before the exception leaves Run, but
// AfterExport is skipped. Data-set controls are enabled again, and the writer is released.
TEST(ExportLoop, ExceptionFromHandlerRunsTheEndingFirst) {
  auto ds = MakeNumberedTable(3);
  TRecordingExporter e;
  e.DataSet = ds.get();
  bool ended = false;
  e.OnExportedRecord = [&](TObject*, int) { throw Exception("handler failed"); };
  e.OnEndExport = [&](TObject*) { ended = true; };
  EXPECT_THROW(e.Run(), Exception);
  EXPECT_TRUE(ended);
  EXPECT_EQ(Joined(e.Log), "BeginExport,Captions,BeforeExport,Row0,EndExport");
  EXPECT_FALSE(ds->ControlsDisabled());  // controls enabled again
  EXPECT_FALSE(e.HasWriter());
}

TEST(ExportLoop, ExceptionFromBeginExportStillEnds) {
  auto ds = MakeNumberedTable(1);
  TRecordingExporter e;
  e.DataSet = ds.get();
  // A throw from OnBeginExport leaves EndExport as the only step in Log.
  e.OnBeginExport = [](TObject*) { throw Exception("begin failed"); };
  EXPECT_THROW(e.Run(), Exception);
  EXPECT_EQ(Joined(e.Log), "EndExport");
}

// Fields whose names differ only in case each keep their own value in the written row.
TEST(ExportLoop, DuplicateColumnNamesKeepTheirOwnValues) {
  TMemDataSet ds;
  ds.AddFieldDef("a", ftString, 5);
  ds.AddFieldDef("A", ftString, 5);
  ds.AppendRow({"x", "y"});
  ds.Open();
  TRecordingExporter e;
  e.DataSet = &ds;
  e.AllowCaptions = false;
  EXPECT_EQ(e.Run(), "D0:x|y\r\n");
}

// Execute creates the missing sub folder. A second Execute truncates the file instead of
// appending, so it holds only the row line.
TEST(FileExporter, CreatesTheFolderAndTruncates) {
  auto ds = MakeNumberedTable(1);
  TRecordingExporter e;
  e.DataSet = ds.get();
  std::string dir = ::testing::TempDir() + "vorta_out_" + std::to_string(::getpid());
  e.FileName = dir + "/sub/data.txt";
  e.Execute();
  EXPECT_EQ(ReadFileText(e.FileName), "C:ID|NAME|PRICE\r\nD0:1|row1|1.5\r\n");
  e.AllowCaptions = false;
  e.Execute();  // an existing file is truncated, not appended to
  EXPECT_EQ(ReadFileText(e.FileName), "D0:1|row1|1.5\r\n");
}

// Both refusals, empty and closed, come before the file is opened, so the existing contents stay.
TEST(FileExporter, FailedSourceCheckLeavesAnExistingFileAlone) {
  std::string path = ::testing::TempDir() + "keep_" + std::to_string(::getpid()) + ".txt";
  WriteFileAtomic(path, "precious", 0644);
  auto ds = MakeNumberedTable(0);
  TRecordingExporter e;
  e.DataSet = ds.get();
  e.ExportEmpty = false;
  e.FileName = path;
  EXPECT_THROW(e.Execute(), Exception);
  ds->Close();
  EXPECT_THROW(e.Execute(), Exception);
  EXPECT_EQ(ReadFileText(path), "precious");
}

TEST(FileExporter, FolderThatCannotBeCreated) {
  std::string blocker = ::testing::TempDir() + "blocker_" + std::to_string(::getpid());
  WriteFileAtomic(blocker, "x", 0644);  // a file where the folder should be
  auto ds = MakeNumberedTable(1);
  TRecordingExporter e;
  e.DataSet = ds.get();
  e.FileName = blocker + "/out.txt";
  try {
    e.Execute();
    FAIL();
  } catch (const Exception& ex) {
    // The message names the path of the file standing where the folder should be. An empty
    // FileName raises EFCreateError.
    EXPECT_EQ(std::string(ex.what()), "Directory '" + blocker + "' not found and cannot be created");
  }
  e.FileName = "";
  EXPECT_THROW(e.Execute(), EFCreateError);
}

// Padding counts UTF-8 characters, not bytes. PadCenter puts the odd extra pad on the right: "ab"
// to 5 gives one star before and two after. CharLine with a count of 0 still writes the line
// ending. An alignment value out of range gives the unknown text.
TEST(Writer, PaddingCountsCharactersAndNeverShortens) {
  EXPECT_EQ(TVortaWriter::PadCenter("ab", '*', 5), "*ab**");
  EXPECT_EQ(TVortaWriter::PadCenter("abcdef", '*', 4), "abcdef");
  EXPECT_EQ(TVortaWriter::PadLeft("7", ' ', 3), "  7");
  EXPECT_EQ(TVortaWriter::PadRight("\xC3\xA9t\xC3\xA9", '.', 5), "\xC3\xA9t\xC3\xA9..");  // été is 3 characters
  EXPECT_EQ(TVortaWriter::PadLeft("abc", ' ', 2), "abc");
  TVorta owner;
  TMemoryStream m;
  TVortaWriter w(owner, m);
  w.CharLine('-', 3);
  w.CharLine('-', 0);
  EXPECT_EQ(m.DataString(), "---\r\n\r\n");
  EXPECT_EQ(w.AlignmentText(ecaCenter), "Center alignment");
  EXPECT_EQ(w.AlignmentText(7), "Unknown alignment");
}

TEST(FileExporter, SettingsRoundTripThroughIni) {
  TRecordingExporter a;
  a.SkipRecCount = 3;
  a.AutoCalcStrType = true;
  a.FileName = "out/x.txt";
  a.Header.Add("first");
  a.Header.Add("second");
  a.ExportedFields.Add("B");
  a.Formats.SetFloatFormat("0.000");
  a.Formats.SetNullString(" NULL ");
  a.UserFormats.Add("PRICE=0.0");
  TIniFile ini;
  a.SaveProperties(ini);
  std::string text = ini.ToText();
  // The flag is saved under the key AutocalcStrType. Header lines go in a HEADER section as line0,
  // line1 and so on, and ExportedFields go in FIELDS as field0 and so on.
  EXPECT_NE(text.find("AutocalcStrType=1\n"), std::string::npos);
  EXPECT_NE(text.find("[HEADER]\nline0=first\nline1=second\n"), std::string::npos);
  EXPECT_NE(text.find("[FIELDS]\nfield0=B\n"), std::string::npos);
  TRecordingExporter b;
  b.Header.Add("stale");
  // Loading replaces the stale header line instead of appending to it. The null text comes back
  // trimmed, because SetNullString trimmed it when it was set.
  b.LoadProperties(ini);
  EXPECT_EQ(b.SkipRecCount, 3);
  EXPECT_TRUE(b.AutoCalcStrType);
  EXPECT_EQ(b.FileName, "out/x.txt");
  EXPECT_EQ(b.Header.Join("|"), "first|second");
  EXPECT_EQ(b.Formats.FloatFormat(), "0.000");
  EXPECT_EQ(b.Formats.NullString(), "NULL");
  EXPECT_EQ(b.UserFormats.Join("|"), "PRICE=0.0");
}
