// The list-view, data-grid and string-grid export sources: source checks, columns, type guess,
// widths and the rows the loop reads.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbf/VortaDBF.h"
#include "text/VortaASCII.h"
#include "exceptions.h"
#include "locale.h"
#include "streams.h"
#include "text_export_fixtures.h"

using namespace textexport;

namespace {

// CSV with quotes only where a value needs them.
std::string Csv(TVortaASCII& e) {
  e.SetExportType(etCSV);
  e.CSVQuoteStrings = false;
  TMemoryStream m;
  e.ExportToStream(m);
  return m.DataString();
}

// A list view of three columns (code, name, qty) and four items.
TListView Items() {
  TListView lv;
  lv.AddColumn("code", 80);
  lv.AddColumn("name", 120);
  lv.AddColumn("qty", 40, taRightJustify);
  lv.AddItem("A1", {"pen", "3"});
  lv.AddItem("B2", {"ink, blue", "12"});
  lv.AddItem("C3", {"pad"});  // no quantity
  lv.AddItem("D4", {"clip", "7"});
  return lv;
}

// A string grid of one fixed column and row: captions in row 0, three rows below.
TStringGrid Grid() {
  TStringGrid sg(3, 4);
  const char* cells[4][3] = {{"", "city", "people"}, {"1", "Oslo", "709000"}, {"2", "Riga", "605000"},
                             {"3", "Nice", "342000"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) sg.SetCell(c, r, cells[r][c]);
  sg.SetColWidth(1, 80);
  return sg;
}

class SourcesTest : public ::testing::Test {
protected:
  ScopedFormatSettings locale_{PlainSettings()};
};

TEST_F(SourcesTest, EachKindIsCheckedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::function<void(TVortaASCII&)> set;
    std::string message;
  };
  static TListView lv;
  static TStringGrid emptyGrid(2, 1);
  static TMemDataSet closed;
  static TDataSource closedSource{&closed};
  static TDataSource noDataSet;
  static TDBGrid grid, gridWithoutDataSet, gridOverClosed;
  gridWithoutDataSet.DataSource = &noDataSet;
  gridOverClosed.DataSource = &closedSource;
  const std::vector<Case> cases = {
      {"no list view", [](TVortaASCII& e) { e.ExportSource = esListView; }, "Export source (ListView) is not assigned"},
      {"a data set but no list view",
       [](TVortaASCII& e) {
         e.ExportSource = esListView;
         e.DataSet = &closed;
       },
       "Export source (ListView) is not assigned"},
      {"grid without data source",
       [](TVortaASCII& e) {
         e.ExportSource = esDBGrid;
         e.DBGrid = &grid;
       },
       "Export source (DBGrid) is not assigned"},
      {"grid's source without data set",
       [](TVortaASCII& e) {
         e.ExportSource = esDBGrid;
         e.DBGrid = &gridWithoutDataSet;
       },
       "Export source (DBGrid) is not assigned"},
      {"grid over a closed data set",
       [](TVortaASCII& e) {
         e.ExportSource = esDBGrid;
         e.DBGrid = &gridOverClosed;
       },
       "Export source (DBGrid) is closed"},
      {"no string grid", [](TVortaASCII& e) { e.ExportSource = esStringGrid; }, "Export source (StringGrid) is not assigned"},
      {"empty list view, ExportEmpty off",
       [](TVortaASCII& e) {
         e.ExportSource = esListView;
         e.ListView = &lv;
         e.ExportEmpty = false;
       },
       "Export source (ListView) is empty"},
      {"string grid of fixed rows only, ExportEmpty off",
       [](TVortaASCII& e) {
         e.ExportSource = esStringGrid;
         e.StringGrid = &emptyGrid;
         e.ExportEmpty = false;
       },
       "Export source (StringGrid) is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVortaASCII e;
    e.SetExportType(etCSV);
    c.set(e);
    TMemoryStream m;
    try {
      e.ExportToStream(m);
      ADD_FAILURE() << "no error";
    } catch (const Exception& ex) {
      EXPECT_EQ(ex.Message(), c.message);
    }
    EXPECT_EQ(m.DataString(), "");
  }
}

TEST_F(SourcesTest, AListViewExportsItsItemsUnderItsColumnCaptions) {
  TListView lv = Items();
  TVortaASCII e;
  e.SetExportType(etCSV);
  e.ExportSource = esListView;
  e.ListView = &lv;
  EXPECT_EQ(Csv(e), "code,name,qty\r\nA1,pen,3\r\nB2,\"ink, blue\",12\r\nC3,pad,\r\nD4,clip,7\r\n");
  // Named columns by caption, a skip and a count; the list view bounds both.
  e.ExportedFields.Add("QTY");
  e.ExportedFields.Add("code");
  e.SkipRecCount = 1;
  e.ExportRecCount = 2;
  EXPECT_EQ(Csv(e), "qty,code\r\n12,B2\r\n,C3\r\n");
  e.SkipRecCount = 9;
  e.ExportRecCount = 9;
  EXPECT_EQ(Csv(e), "qty,code\r\n");
  EXPECT_EQ(e.SkipRecCount, 4);
  EXPECT_EQ(e.ExportRecCount, 4);
  EXPECT_FALSE(lv.Updating());
}

TEST_F(SourcesTest, ADataGridExportsItsColumnsOverItsDataSet) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger);
  ds->AddFieldDef("name", ftString, 20);
  ds->AddFieldDef("secret", ftString, 20);
  ds->AppendRow({"1", "Ann", "x"});
  ds->AppendRow({"2", std::nullopt, "y"});
  ds->Open();
  TDataSource source{ds.get()};
  TDBGrid grid;
  grid.DataSource = &source;
  grid.AddColumn("name", "Who", 96);
  grid.AddColumn("", "(no field)");
  grid.AddColumn("id", "No.", 40);
  grid.AddColumn("secret", "Hidden", 64, false);
  TVortaASCII e;
  e.SetExportType(etCSV);
  e.ExportSource = esDBGrid;
  e.DBGrid = &grid;
  e.Formats.SetNullString("NULL");
  // The grid's order and titles; a column without a field is left out.
  EXPECT_EQ(Csv(e), "Who,No.,Hidden\r\nAnn,1,x\r\nNULL,2,y\r\n");
  e.OnlyVisibleFields = true;
  EXPECT_EQ(Csv(e), "Who,No.\r\nAnn,1\r\nNULL,2\r\n");
  ASSERT_EQ(e.Columns().Count(), 2);
  EXPECT_EQ(e.Columns()[0].Width, 12);  // 96 pixels of 8 a letter
  EXPECT_EQ(e.Columns()[1].SQLType, "INTEGER");
  EXPECT_EQ(e.Columns()[0].Length, 20);
  e.ExportedFields.Add("ID");
  EXPECT_EQ(Csv(e), "No.\r\n1\r\n2\r\n");
  EXPECT_FALSE(ds->ControlsDisabled());
}

TEST_F(SourcesTest, AStringGridExportsTheRowsBelowItsFixedOnes) {
  TStringGrid sg = Grid();
  TVortaASCII e;
  e.SetExportType(etCSV);
  e.ExportSource = esStringGrid;
  e.StringGrid = &sg;
  EXPECT_EQ(Csv(e), "ColNo_0,ColNo_1,ColNo_2\r\n1,Oslo,709000\r\n2,Riga,605000\r\n3,Nice,342000\r\n");
  e.CaptionRow = 0;
  e.ExportedFields.Add("2");
  e.ExportedFields.Add("1");
  e.ExportedFields.Add("3");  // ColCount: nothing
  e.SkipRecCount = 1;
  EXPECT_EQ(Csv(e), "people,city\r\n605000,Riga\r\n342000,Nice\r\n");
  ASSERT_EQ(e.Columns().Count(), 2);
  EXPECT_EQ(e.Columns()[0].Name, "2");
  EXPECT_EQ(e.Columns()[1].Width, 10);  // 80 pixels of 8 a letter
  EXPECT_EQ(e.Columns()[1].SQLType, "CHAR(10)");
  EXPECT_EQ(e.Columns()[1].Length, 254);
  // The current row when GoToFirstRecord is off.
  e.ExportedFields.Clear();
  e.SkipRecCount = 0;
  e.GoToFirstRecord = false;
  e.CurrentRecordOnly = true;
  sg.Row = 2;
  EXPECT_EQ(Csv(e), ",city,people\r\n2,Riga,605000\r\n");
}

// A column's Captions, ColumnsWidth and ColumnsLength entries hold over what a list view, a data
// grid or a string grid gives, for that column alone; a data grid's lengths are its fields' sizes.
TEST_F(SourcesTest, ColumnEntriesHoldOverWhatEachSourceGives) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger);
  ds->AddFieldDef("name", ftString, 20);
  ds->AppendRow({"1", "Ann"});
  ds->Open();
  TDataSource source{ds.get()};
  TDBGrid grid;
  grid.DataSource = &source;
  grid.AddColumn("id", "No.", 40);
  grid.AddColumn("name", "Who", 96);
  TListView lv = Items();
  TStringGrid sg = Grid();
  struct Case {
    int kind;
    std::string column;  // the name of the source's second column
    std::string captions;
    int firstWidth, secondLength;
  };
  const Case cases[] = {
      {esListView, "name", "code,Label,qty", 10, 17},
      {esDBGrid, "name", "No.,Label", 5, 20},
      {esStringGrid, "1", "ColNo_0,Label,ColNo_2", 8, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ExportSourceName(c.kind));
    const auto fromSource = [&](TVorta& x) {
      x.ExportSource = c.kind;
      x.ListView = &lv;
      x.DBGrid = &grid;
      x.StringGrid = &sg;
    };
    TVortaASCII e;
    fromSource(e);
    e.Captions.Add(c.column + "=Label");
    e.ColumnsWidth.Add(c.column + "= 33 ");
    const std::string csv = Csv(e);
    EXPECT_EQ(csv.substr(0, csv.find('\r')), c.captions);
    ASSERT_GE(e.Columns().Count(), 2);
    EXPECT_EQ(e.Columns()[0].Width, c.firstWidth);
    EXPECT_FALSE(e.Columns()[0].WidthSet);
    EXPECT_EQ(e.Columns()[1].Width, 33);
    EXPECT_TRUE(e.Columns()[1].WidthSet);

    TVortaDBF d;
    fromSource(d);
    d.ColumnsLength.Add(c.column + "=17");
    TMemoryStream m;
    d.ExportToStream(m);
    ASSERT_GE(d.Columns().Count(), 2);
    EXPECT_EQ(d.Columns()[1].Length, c.secondLength);
    EXPECT_EQ(d.Columns()[0].Length, c.kind == esDBGrid ? 0 : 254);
  }
}

// Without GoToFirstRecord the rows start at the grid's current row and end at its last: each row
// once, whatever the skip and the limit, in every pass that reads rows (TXT's width pass, DIF's count).
TEST_F(SourcesTest, AStringGridFromItsCurrentRowWritesEachRowOnce) {
  struct Case {
    int startRow, skip, limit;
    const char* csv;
  };
  const Case cases[] = {
      {1, 0, 0, "1,Oslo\r\n2,Riga\r\n3,Nice\r\n"},
      {2, 0, 0, "2,Riga\r\n3,Nice\r\n"},
      {3, 0, 0, "3,Nice\r\n"},
      {3, 0, 2, "3,Nice\r\n"},
      {2, 1, 0, "3,Nice\r\n"},
      {3, 1, 0, ""},
      {2, 5, 0, ""},
  };
  for (const Case& c : cases) {
    TStringGrid sg = Grid();
    sg.Row = c.startRow;
    TVortaASCII e;
    e.ExportSource = esStringGrid;
    e.StringGrid = &sg;
    e.GoToFirstRecord = false;
    e.AllowCaptions = false;
    e.SkipRecCount = c.skip;
    e.ExportRecCount = c.limit;
    e.ExportedFields.Add("0");
    e.ExportedFields.Add("1");
    const std::string at = "row " + std::to_string(c.startRow) + ", skip " + std::to_string(c.skip);
    EXPECT_EQ(Csv(e), c.csv) << at;
    int rows = 0;
    for (const char* p = c.csv; *p; ++p) rows += *p == '\n';
    e.SetExportType(etDIF);
    sg.Row = c.startRow;
    TMemoryStream dif;
    e.ExportToStream(dif);
    EXPECT_NE(dif.DataString().find("TUPLES\r\n0," + std::to_string(rows) + "\r\n"), std::string::npos) << at;
    e.SetExportType(etTXT);
    sg.Row = c.startRow;
    TMemoryStream txt;
    e.ExportToStream(txt);
    const std::string table = txt.DataString();
    for (const std::string city : {"Oslo", "Riga", "Nice"})
      EXPECT_EQ(table.find(city) == std::string::npos, std::string(c.csv).find(city) == std::string::npos)
          << at << ": " << city << "\n" << table;
    EXPECT_EQ(static_cast<int>(std::count(table.begin(), table.end(), '\n')), rows) << at << "\n" << table;
  }
}

// The type of a list-view column and of a string-grid column guessed from its first row.
TEST_F(SourcesTest, AutoCalcStrTypeGuessesTheTypeFromTheFirstRow) {
  struct Case {
    std::string text;
    TVortaColType type;
    std::string sqlType;
  };
  const std::vector<Case> cases = {
      {"", ectString, "CHAR(6)"},
      // The exporter's Boolean texts below, in any case; the default texts are then plain text.
      {"YES", ectBoolean, "INTEGER"},
      {"Yes", ectBoolean, "INTEGER"},
      {"true", ectString, "CHAR(6)"},
      {"no", ectBoolean, "INTEGER"},
      {"42", ectInteger, "INTEGER"},
      {"-2147483648", ectInteger, "INTEGER"},
      {"2147483648", ectFloat, "DOUBLE PRECISION"},  // beyond 32 bits
      {"4.2", ectFloat, "DOUBLE PRECISION"},
      {"2024-02-29", ectDate, "DATE"},
      {"12:30:00", ectTime, "DATE"},
      {"2024-02-29 12:30:00", ectDateTime, "DATE"},
      {"4,2", ectString, "CHAR(6)"},
      {"abc", ectString, "CHAR(6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TListView lv;
    lv.AddColumn("v", 48);
    lv.AddItem(c.text);
    TStringGrid sg(1, 2);
    sg.FixedCols = 0;
    sg.SetColWidth(0, 48);
    sg.SetCell(0, 1, c.text);
    for (int kind : {esListView, esStringGrid}) {
      TVortaASCII e;
      e.SetExportType(etCSV);
      e.Formats.SetBooleanTrue("yes");
      e.Formats.SetBooleanFalse("no");
      e.ExportSource = kind;
      e.ListView = &lv;
      e.StringGrid = &sg;
      Csv(e);
      ASSERT_EQ(e.Columns().Count(), 1);
      EXPECT_EQ(e.Columns()[0].ColType, ectString) << kind;  // without AutoCalcStrType
      e.AutoCalcStrType = true;
      Csv(e);
      EXPECT_EQ(e.Columns()[0].ColType, c.type) << kind;
      EXPECT_EQ(e.Columns()[0].SQLType, c.sqlType) << kind;
    }
  }
  // A list view without items leaves the type at integer.
  TListView empty;
  empty.AddColumn("v");
  TVortaASCII e;
  e.SetExportType(etCSV);
  e.ExportSource = esListView;
  e.ListView = &empty;
  e.AutoCalcStrType = true;
  Csv(e);
  EXPECT_EQ(e.Columns()[0].ColType, ectInteger);
}

TEST(ListViewTextWidth, EightPixelsALetterWithoutACanvas) {
  TListView lv;
  EXPECT_EQ(ListViewTextWidth(nullptr, "abc"), 0);
  EXPECT_EQ(ListViewTextWidth(&lv, ""), 0);
  EXPECT_EQ(ListViewTextWidth(&lv, "abc"), 24);
  EXPECT_EQ(ListViewTextWidth(&lv, "\xd0\x96\xd0\xb6"), 16);  // characters, not bytes
  lv.Canvas = [](std::string_view t) { return 7 * static_cast<int>(t.size()); };
  EXPECT_EQ(ListViewTextWidth(&lv, "abc"), 21);
  // A column's width in letters comes from the letter X of the view's font.
  lv.AddColumn("c", 100);
  lv.AddItem("x");
  TVortaASCII e;
  e.SetExportType(etCSV);
  e.ExportSource = esListView;
  e.ListView = &lv;
  Csv(e);
  EXPECT_EQ(e.Columns()[0].Width, 14);
  lv.Canvas = nullptr;
  Csv(e);
  EXPECT_EQ(e.Columns()[0].Width, 12);
}

}  // namespace
