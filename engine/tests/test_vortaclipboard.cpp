/*
 * Tests the clipboard text exporter by installing a recording clipboard target, running Execute on
 * small tables and comparing the exact text that reached it. SetUp saves the current global
 * clipboard target before installing the recorder, and TearDown puts the saved one back, so a test
 * may replace or clear the target freely. Run attaches the data set, executes once and expects
 * exactly one new text. Cases cover separated and fixed-width layouts, the width pass, title,
 * header and footer lines, errors, aborts, a missing clipboard, reading separated text back
 * through ReadCells, and published properties and defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/VortaClipboard.h"
#include "exceptions.h"
#include "locale.h"
#include "text_export_fixtures.h"
#include "text_export_util.h"

using namespace textexport;

namespace {

// Keeps every text handed to the clipboard.
class TRecordingClipboard : public TClipboardTarget {
public:
  // Each SetText appends, so the size counts exports that reached the clipboard and back() is the
  // latest one.
  std::vector<std::string> Texts;
  void SetText(const std::string& text) override { Texts.push_back(text); }
};

class ClipboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Saved first so TearDown restores whatever was installed before, even after a test sets the
    // target to null.
    saved_ = ClipboardTarget();
    SetClipboardTarget(&clipboard_);
  }
  void TearDown() override { SetClipboardTarget(saved_); }

  // Runs Execute and returns what reached the clipboard.
  std::string Run(TVortaClipboard& e, TDataSet& ds) {
    e.DataSet = &ds;
    // The count before Execute lets Run check that exactly one text arrived; on a mismatch Run
    // still returns the last text, or an empty string.
    const std::size_t before = clipboard_.Texts.size();
    e.Execute();
    EXPECT_EQ(clipboard_.Texts.size(), before + 1);
    return clipboard_.Texts.empty() ? std::string() : clipboard_.Texts.back();
  }

  // Lives as long as the fixture; expected number texts such as 1,234 depend on these settings.
  ScopedFormatSettings locale_{PlainSettings()};
  TRecordingClipboard clipboard_;
  TClipboardTarget* saved_ = nullptr;
};

TEST_F(ClipboardTest, SeparatedLinesEndWithTheSeparatorAndCRLF) {
  auto ds = SampleTable();
  TVortaClipboard e;
  // A value that holds the separator is quoted, so that it stays one value when pasted.
  EXPECT_EQ(Run(e, *ds), "ID,NAME,\r\n\"1,234\",pen,\r\n7,ink,\r\n");
  e.Separator = ';';
  e.Formats.SetIntegerFormat("0");
  // With ';' and integer format "0", 1234 holds no separator, so it is written unquoted; every
  // line still ends with the separator and CRLF.
  EXPECT_EQ(Run(e, *ds), "ID;NAME;\r\n1234;pen;\r\n7;ink;\r\n");
}

TEST_F(ClipboardTest, FixedWidthRightAlignsEveryColumnToItsComputedWidth) {
  auto ds = SampleTable();  // display widths: ID 11, NAME 20
  TVortaClipboard e;
  e.SetExportType(etFixed);
  // Each value is padded on the left to its width: "ID" gets 9 blanks to reach 11, "1,234" gets 6.
  EXPECT_EQ(Run(e, *ds), "         ID                NAME\r\n      1,234                 pen\r\n"
                         "          7                 ink\r\n");
  // The 24-character caption sets NAME's width, so "pen" now gets 21 blanks.
  e.Captions.Add("NAME=Product name of the shop");  // widens NAME to 24
  EXPECT_EQ(Run(e, *ds), "         IDProduct name of the shop\r\n      1,234                     pen\r\n"
                         "          7                     ink\r\n");
}

TEST_F(ClipboardTest, WidthPassRunsForFixedWidthTextOnly) {
  auto ds = SampleTable();
  TVortaClipboard e;
  std::vector<int> fetched;
  e.OnFetchedRecord = [&](TObject*, int recNo) { fetched.push_back(recNo); };
  e.SetExportType(etFixed);
  EXPECT_TRUE(e.AutoCalcColWidth);
  Run(e, *ds);
  // The width pass fetches records 1 and 2 before writing.
  EXPECT_EQ(fetched, (std::vector<int>{1, 2}));
  fetched.clear();
  e.SetExportType(etSeparated);
  EXPECT_FALSE(e.AutoCalcColWidth);
  // Execute resets the flag from the export type, so no fetches happen and the flag reads false
  // afterwards.
  e.AutoCalcColWidth = true;  // the type decides at the start of every export
  Run(e, *ds);
  EXPECT_TRUE(fetched.empty());
  EXPECT_FALSE(e.AutoCalcColWidth);
}

TEST_F(ClipboardTest, TitleHeaderAndFooterAreOneLineEach) {
  auto ds = MakeRows(1);
  TVortaClipboard e;
  e.Title = "Rows";
  e.Header.Add("first");
  e.Header.Add("second");
  e.Footer.Add("end");
  e.AllowCaptions = false;
  // Header lines are joined with "\n" and the block ends in CRLF, as is the footer; without
  // captions no caption row appears.
  EXPECT_EQ(Run(e, *ds), "Rows\r\nfirst\nsecond\n\r\n1,row1,\r\nend\n\r\n");
}

TEST_F(ClipboardTest, AnErrorLeavesTheClipboardAsItWas) {
  auto ds = MakeRows(3);
  TVortaClipboard e;
  e.DataSet = ds.get();
  int ends = 0;
  e.OnEndExport = [&](TObject*) { ++ends; };
  // Throwing on record 1 makes Execute throw, yet OnEndExport still runs once and the clipboard
  // gets nothing.
  e.OnExportedRecord = [](TObject*, int recNo) {
    if (recNo == 1) throw Exception("handler failed");
  };
  EXPECT_THROW(e.Execute(), Exception);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(clipboard_.Texts.empty());
  // A closed data set fails with this message, again leaving the clipboard empty.
  ds->Close();
  try {
    e.Execute();
    FAIL() << "no error";
  } catch (const Exception& x) {
    EXPECT_EQ(x.Message(), "Export source (DataSet) is closed");
  }
  EXPECT_TRUE(clipboard_.Texts.empty());
}

TEST_F(ClipboardTest, AStopPutsTheRowsSoFarOnTheClipboard) {
  auto ds = MakeRows(3);
  TVortaClipboard e;
  e.OnExportedRecord = [&](TObject*, int recNo) {
    // Aborting on record 0 keeps the caption row and that one row, and unlike an error the text
    // still reaches the clipboard.
    if (recNo == 0) e.Abort();
  };
  EXPECT_EQ(Run(e, *ds), "ID,NAME,\r\n1,row1,\r\n");
}

TEST_F(ClipboardTest, WithoutAClipboardNothingIsExported) {
  // With no target, Execute fails before OnBeginExport fires.
  SetClipboardTarget(nullptr);
  auto ds = MakeRows(1);
  TVortaClipboard e;
  e.DataSet = ds.get();
  bool began = false;
  e.OnBeginExport = [&](TObject*) { began = true; };
  try {
    e.Execute();
    FAIL() << "no error";
  } catch (const Exception& x) {
    EXPECT_EQ(x.Message(), "No clipboard available");
  }
  EXPECT_FALSE(began);
}

TEST_F(ClipboardTest, SeparatedTextReadsBackValueForValueWithPythonsCsvModule) {
  const std::string dir = NewTempDir("clipboard");
  for (char sep : {',', ';', '\t'}) {
    SCOPED_TRACE(static_cast<int>(sep));
    auto ds = AwkwardTable();
    TVortaClipboard e;
    e.Separator = sep;
    e.Formats.SetNullString("NULL");
    // The caption holds a quote, a semicolon and a comma, so it needs quoting with any of the
    // three separators.
    e.Captions.Add("TXT=Text \"q\"; a,b");
    const std::string path = dir + "/clip" + std::to_string(static_cast<int>(sep)) + ".txt";
    WriteBytes(path, Run(e, *ds));
    auto files = ReadCells({"csv", std::string(1, sep), "\"", path});
    const Cells& cells = files[path];
    const auto expected = AwkwardTexts();
    std::size_t nonEmpty = 0;
    // Missing cells count as empty; nonEmpty then shows whether ReadCells reported cells outside
    // the expected table.
    for (std::size_t r = 0; r < expected.size(); ++r)
      for (std::size_t c = 0; c < expected[r].size(); ++c) {
        const auto it = cells.find({static_cast<int>(r), static_cast<int>(c)});
        EXPECT_EQ(it == cells.end() ? std::string() : it->second, expected[r][c]) << "row " << r << " column " << c;
        if (!expected[r][c].empty()) ++nonEmpty;
      }
    EXPECT_EQ(cells.size(), nonEmpty) << "cells outside the table";
  }
  // The directory is kept when the test failed.
  RemoveTempDirUnlessFailed(dir);
}

TEST_F(ClipboardTest, FixedWidthWritesLongTextsWholeAndCountsCharacters) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("A", ftString, 3, 3);
  ds->AddFieldDef("B", ftInteger, 0, 2);
  // The first value has four bytes but two characters, and the width counts characters.
  ds->AppendRow({"\xc3\xa4\xc3\xb6", "5"});
  ds->AppendRow({"x", "12345"});
  ds->Open();
  TVortaClipboard e;
  e.SetExportType(etFixed);
  e.Formats.SetIntegerFormat("0");
  e.AllowCaptions = false;
  // The width pass widens B to 5; A keeps 3 and its two-character value gets one blank.
  EXPECT_EQ(Run(e, *ds), " \xc3\xa4\xc3\xb6    5\r\n  x12345\r\n");
}

TEST(ClipboardSettings, PublishedPropertiesAndDefaults) {
  TVortaClipboard e;
  for (const char* name : {"ExportType", "Separator", "Spacing", "ClipboardViewer", "Header", "Footer",
                           "AllowCaptions", "Captions", "UserFormats", "Formats", "OnFetchedRecord", "DataSet"})
    EXPECT_TRUE(IsPublishedProp(e, name)) << name;
  for (const char* name : {"FileName", "ColumnsWidth", "ColumnsAlign", "AutoCalcColWidth", "Title"})
    EXPECT_FALSE(IsPublishedProp(e, name)) << name;
  EXPECT_EQ(e.ExportType(), etSeparated);
  EXPECT_EQ(e.Separator, ',');
  EXPECT_EQ(e.Spacing, 2);
  EXPECT_EQ(e.ClipboardViewer, "Clipbrd.exe");
  EXPECT_FALSE(e.AutoCalcColWidth);
  // Setting ExportType through the property system also turns AutoCalcColWidth on.
  SetPropValue(e, "ExportType", static_cast<int>(etFixed));
  EXPECT_TRUE(e.AutoCalcColWidth);
  TVortaMemory m;
  // Header is published on the clipboard exporter but not on TVortaMemory.
  EXPECT_FALSE(IsPublishedProp(m, "Header"));
}

}  // namespace
