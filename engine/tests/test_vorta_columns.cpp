/*
 * Tests how an exporter builds its column list at BeginExport: which fields become columns and in
 * what order, and each column's length, caption, width, format and alignment. It also checks how
 * the width pass reads rows. TColumnsExporter publishes the per-column property names through its
 * class info. ColumnsAlign, ColumnsWidth and OnFetchedRecord only take effect when published, as
 * the test with a plain TRecordingExporter shows. MixedTable gives one table of mixed field types
 * for most tests, and Names flattens a column list into one comparable string.
 */
#include <gtest/gtest.h>

#include "Vorta.h"
#include "vorta_test_util.h"

namespace {
// An exporter that publishes the per-column settings, as the text exporter does.
class TColumnsExporter : public TRecordingExporter {
public:
  // Built once, on the first call, in a function-local static. The parent info is
  // TVortaFormatText's, and the four published names are what let the column code read those
  // settings from this exporter.
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = [] {
      TClassInfo ci("TColumnsExporter", &TVortaFormatText::StaticClassInfo());
      Publish(ci, {"AutoCalcColWidth", "ColumnsWidth", "ColumnsAlign", "OnFetchedRecord"});
      return ci;
    }();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// CODE (field index 4) is hidden and given a display label, so tests can check both
// OnlyVisibleFields and that Caption comes from DisplayLabel. PIC is a blob for the binary-column
// rule. NAME's size of 300 is above the length cap.
std::unique_ptr<TMemDataSet> MixedTable() {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("NAME", ftString, 300);
  ds->AddFieldDef("QTY", ftInteger, 0, 11);
  ds->AddFieldDef("NOTES", ftMemo, 0, 20);
  ds->AddFieldDef("PIC", ftBlob, 0, 20);
  ds->AddFieldDef("CODE", ftString, 20);
  ds->AddFieldDef("OK", ftBoolean, 0, 5);
  ds->Fields(4).Visible = false;
  ds->Fields(4).DisplayLabel = "Code label";
  ds->AppendRow({"a", "1", "m", "\\x00", "c1", "True"});
  ds->Open();
  return ds;
}

// Joins the column names with commas, adding none before the first because i is 0 there.
std::string Names(TVortaColumns& cols) {
  std::string r;
  for (int i = 0; i < cols.Count(); ++i) r += (i ? "," : "") + cols[i].Name;
  return r;
}
}  // namespace

// With no ExportedFields, every field but the blob becomes a column, and a warning names the blob
// that was left out. The memo stays and makes HasMemo true. Length is 0 for the integer column. A
// second BeginExport rebuilds the list from scratch, so turning on OnlyVisibleFields drops the
// hidden CODE.
TEST(Columns, DefaultFieldsLeaveOutBinaryObjectsButKeepMemos) {
  auto ds = MixedTable();
  TColumnsExporter e;
  e.DataSet = ds.get();
  e.BeginExport();
  EXPECT_EQ(Names(e.Columns()), "NAME,QTY,NOTES,CODE,OK");
  EXPECT_EQ(e.Warnings, std::vector<std::string>{"binary column \"PIC\" left out"});
  EXPECT_TRUE(e.Columns().HasMemo());
  EXPECT_EQ(e.Columns()[0].Length, 254);  // string size 300 is capped
  EXPECT_EQ(e.Columns()[3].Length, 20);
  EXPECT_EQ(e.Columns()[1].Length, 0);
  EXPECT_EQ(e.Columns()[3].Caption, "Code label");
  e.OnlyVisibleFields = true;
  e.BeginExport();
  EXPECT_EQ(Names(e.Columns()), "NAME,QTY,NOTES,OK");
}

// Names are matched without regard to case ("qty" finds QTY), and columns follow the list's order.
// Index is the field's position in the data set: QTY is field 1.
TEST(Columns, ExportedFieldsChooseAndOrder) {
  auto ds = MixedTable();
  TColumnsExporter e;
  e.DataSet = ds.get();
  e.ExportedFields = TStringList{"qty", "PIC", "missing", "name"};
  e.BeginExport();
  EXPECT_EQ(Names(e.Columns()), "QTY,PIC,NAME");  // a named blob is exported; unknown names skipped
  EXPECT_TRUE(e.Warnings.empty());
  EXPECT_EQ(e.Columns()[0].Index, 1);
  EXPECT_TRUE(e.Columns()[1].IsBlob);
}

// For Captions the first matching entry wins, so the later "QTY=ignored" is not used. NOTES, with
// no ColumnsWidth entry, takes its field's display width of 20. An empty UserFormats value gives
// an empty Format. "c" and "right" are both read as alignments.
TEST(Columns, CaptionsWidthsFormatsAndAlignments) {
  auto ds = MixedTable();
  TColumnsExporter e;
  e.DataSet = ds.get();
  e.Captions = TStringList{"qty=Quantity", "QTY=ignored"};
  e.ColumnsWidth = TStringList{"NAME=abc", "QTY=7"};
  e.UserFormats = TStringList{"QTY=000", "OK="};
  e.ColumnsAlign = TStringList{"NAME=c", "CODE=right", "OK=x"};
  e.BeginExport();
  auto& c = e.Columns();
  EXPECT_EQ(c[1].Caption, "Quantity");
  EXPECT_EQ(c[0].Width, 0);  // not a number
  EXPECT_EQ(c[1].Width, 7);
  EXPECT_EQ(c[2].Width, 20);
  EXPECT_EQ(c[1].Format, "000");
  EXPECT_EQ(c[4].Format, "");
  EXPECT_EQ(c[0].Align, ecaCenter);
  EXPECT_EQ(c[1].Align, ecaRight);  // numbers right by default
  EXPECT_EQ(c[3].Align, ecaRight);
  EXPECT_EQ(c[4].Align, ecaLeft);   // unknown letter gives left
  EXPECT_TRUE(c[1].IsDigital);
  EXPECT_TRUE(c[1].IsNumeric);
  EXPECT_FALSE(c[0].IsNumeric);
}

// Here the quantity column stays left too, so even the default right alignment of numbers needs
// the published ColumnsAlign.
TEST(Columns, AlignmentsNeedAnOwnerThatPublishesThem) {
  auto ds = MixedTable();
  TRecordingExporter e;  // does not publish ColumnsAlign or ColumnsWidth
  e.DataSet = ds.get();
  e.ColumnsAlign = TStringList{"NAME=c"};
  e.ColumnsWidth = TStringList{"NAME=3"};
  e.BeginExport();
  EXPECT_EQ(e.Columns()[0].Align, ecaLeft);
  EXPECT_EQ(e.Columns()[1].Align, ecaLeft);
  EXPECT_EQ(e.Columns()[0].Width, 300);  // the field's display width
}

// With SkipRecCount 2 and ExportRecCount 3, only rows 3 to 5 ("ccc", "éééé", "d") are measured,
// giving 4. The longer first and last rows are ignored. OnFetchedRecord numbers the fetched rows
// from 1. Moving to row 5 before CalcColWidths shows that the pass puts the data set back where it
// stood.
TEST(Columns, WidthPassLooksOnlyAtTheRowsToExport) {
  TMemDataSet ds;
  ds.AddFieldDef("V", ftString, 1, 1);
  for (const char* v : {"aaaaaaaaaa", "bb", "ccc", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "d", "eeeeeeeeeeee"})
    ds.AppendRow({std::string(v)});
  ds.Open();
  TColumnsExporter e;
  e.DataSet = &ds;
  e.SkipRecCount = 2;
  e.ExportRecCount = 3;
  std::string fetched;
  e.OnFetchedRecord = [&](TObject*, int n) { fetched += std::to_string(n); };
  e.BeginExport();
  ds.SetRecNo(5);
  e.Columns().CalcColWidths();
  EXPECT_EQ(e.Columns()[0].Width, 4);  // rows 3 to 5; éééé is four characters
  EXPECT_EQ(fetched, "123");
  EXPECT_EQ(ds.RecNo(), 5);  // back at the bookmark
}
