// Every exporter over each source kind: a list view, a string grid and a data grid holding the
// same small table as a data set of text fields write what that data set writes (its output is
// what each exporter's own golden and reader tests check).
#include <gtest/gtest.h>

#include <functional>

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
#include "locale.h"
#include "streams.h"
#include "text_export_fixtures.h"
#include "text_export_util.h"

using namespace textexport;

namespace {

// The table: columns "code" (10 characters) and "name" (12), three rows.
const std::vector<std::vector<std::string>> kRows = {{"A1", "pen"}, {"B2", "ink & <co>"}, {"C3", "100% \"pad\""}};

std::unique_ptr<TMemDataSet> TableAsDataSet() {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("code", ftString, 10);
  ds->AddFieldDef("name", ftString, 12);
  for (const auto& r : kRows) ds->AppendRow({r[0], r[1]});
  ds->Open();
  return ds;
}

TListView TableAsListView() {
  TListView lv;
  lv.AddColumn("code", 80);
  lv.AddColumn("name", 96);
  for (const auto& r : kRows) lv.AddItem(r[0], {r[1]});
  return lv;
}

// Captions in the fixed row 0; columns named by number, so the captions and lengths are given.
TStringGrid TableAsStringGrid() {
  TStringGrid sg(2, 1 + static_cast<int>(kRows.size()));
  sg.FixedCols = 0;
  sg.SetCell(0, 0, "code");
  sg.SetCell(1, 0, "name");
  for (std::size_t r = 0; r < kRows.size(); ++r)
    for (int c = 0; c < 2; ++c) sg.SetCell(c, static_cast<int>(r) + 1, kRows[r][static_cast<std::size_t>(c)]);
  sg.SetColWidth(0, 80);
  sg.SetColWidth(1, 96);
  return sg;
}

struct Format {
  const char* name;
  std::function<std::unique_ptr<TVorta>()> make;
  bool namesFromSource;  // the output holds column names (so the string grid's differ)
};

template <class E>
std::function<std::unique_ptr<TVorta>()> Make(std::function<void(E&)> set = nullptr) {
  return [set] {
    auto e = std::make_unique<E>();
    if (set) set(*e);
    return std::unique_ptr<TVorta>(std::move(e));
  };
}

std::vector<Format> Formats() {
  return {
      {"TXT", Make<TVortaASCII>([](TVortaASCII& e) { e.SetExportType(etTXT); }), false},
      {"CSV", Make<TVortaASCII>([](TVortaASCII& e) { e.SetExportType(etCSV); }), false},
      {"DIF", Make<TVortaASCII>([](TVortaASCII& e) { e.SetExportType(etDIF); }), false},
      {"SYLK", Make<TVortaASCII>([](TVortaASCII& e) { e.SetExportType(etSYLK); }), false},
      {"HTML", Make<TVortaHTML>(), false},
      {"RTF", Make<TVortaRTF>(), false},
      {"LaTeX", Make<TVortaLaTeX>(), false},
      {"PDF", Make<TVortaPDF>(), false},
      {"XLS", Make<TVortaXLS>(), false},
      {"XML", Make<TVortaXML>(), true},
      {"SQL", Make<TVortaSQL>(), true},
      {"DBF", Make<TVortaDBF>(), true},
  };
}

std::string Export(TVorta& e) {
  TMemoryStream m;
  e.ExportToStream(m);
  return m.DataString();
}

class SourceFormatsTest : public ::testing::TestWithParam<int> {
protected:
  ScopedFormatSettings locale_{PlainSettings()};
};

TEST_P(SourceFormatsTest, EachSourceKindWritesWhatTheDataSetWrites) {
  const Format f = Formats()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(f.name);
  auto ds = TableAsDataSet();
  std::string expected;
  {
    auto e = f.make();
    e->DataSet = ds.get();
    expected = Export(*e);
  }
  ASSERT_FALSE(expected.empty());
  // A list view of the same columns and items.
  {
    TListView lv = TableAsListView();
    auto e = f.make();
    e->ExportSource = esListView;
    e->ListView = &lv;
    e->ColumnsLength.Add("code=10");
    e->ColumnsLength.Add("name=12");
    EXPECT_EQ(Export(*e), expected) << "list view";
  }
  // A data grid over the data set, its columns in the data set's order and titled by field name.
  {
    TDataSource source{ds.get()};
    TDBGrid grid;
    grid.DataSource = &source;
    grid.AddColumn("code", "code", 80);
    grid.AddColumn("name", "name", 96);
    auto e = f.make();
    e->ExportSource = esDBGrid;
    e->DBGrid = &grid;
    EXPECT_EQ(Export(*e), expected) << "data grid";
  }
  // A string grid with the captions in its fixed row. Its columns are named by number: where
  // the output holds names, it matches a data set whose fields are named so.
  if (f.namesFromSource) {
    auto numbered = std::make_unique<TMemDataSet>();
    numbered->AddFieldDef("0", ftString, 10);
    numbered->AddFieldDef("1", ftString, 12);
    for (const auto& r : kRows) numbered->AppendRow({r[0], r[1]});
    numbered->Open();
    auto e = f.make();
    e->DataSet = numbered.get();
    e->Captions.Add("0=code");
    e->Captions.Add("1=name");
    expected = Export(*e);
  }
  {
    TStringGrid sg = TableAsStringGrid();
    auto e = f.make();
    e->ExportSource = esStringGrid;
    e->StringGrid = &sg;
    e->CaptionRow = 0;
    e->ColumnsLength.Add("0=10");
    e->ColumnsLength.Add("1=12");
    EXPECT_EQ(Export(*e), expected) << "string grid";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SourceFormatsTest, ::testing::Range(0, static_cast<int>(Formats().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(Formats()[static_cast<std::size_t>(i.param)].name);
                         });

// A memo column of a data grid goes into the memo file as the data set's does.
TEST(SourceFormats, ADataGridMemoGoesIntoTheMemoFile) {
  ScopedFormatSettings locale{PlainSettings()};
  const std::string dir = NewTempDir("dbfgrid");
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger);
  ds->AddFieldDef("NOTE", ftMemo);
  ds->AppendRow({"1", "first note"});
  ds->AppendRow({"2", std::string(700, 'x')});
  ds->AppendRow({"3", std::nullopt});
  ds->Open();
  TDataSource source{ds.get()};
  TDBGrid grid;
  grid.DataSource = &source;
  grid.AddColumn("NOTE", "Note");
  grid.AddColumn("ID", "Id");
  TVortaDBF bySet, byGrid;
  bySet.DataSet = ds.get();
  bySet.ExportedFields.Add("NOTE");
  bySet.ExportedFields.Add("ID");
  bySet.FileName = dir + "/set.dbf";
  bySet.Execute();
  byGrid.ExportSource = esDBGrid;
  byGrid.DBGrid = &grid;
  byGrid.FileName = dir + "/grid.dbf";
  byGrid.Execute();
  EXPECT_EQ(ReadBytes(dir + "/grid.dbf"), ReadBytes(dir + "/set.dbf"));
  EXPECT_EQ(ReadBytes(dir + "/grid.dbt"), ReadBytes(dir + "/set.dbt"));
  const std::string memo = ReadBytes(dir + "/grid.dbt");
  EXPECT_NE(memo.find("first note"), std::string::npos);
  EXPECT_NE(memo.find(std::string(700, 'x')), std::string::npos);
}

}  // namespace
