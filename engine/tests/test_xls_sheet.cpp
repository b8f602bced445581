// The layout of one sheet: cells by column type, captions, header and footer lines, strip
// styles, aggregates, sheet limits and the sheet events.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "xls/VortaXLS.h"
#include "xls/XlsWriter.h"
#include "xls_export_util.h"

using xlsbook::Book;
using xlsbook::Cell;
using xlsbook::Kind;
using xlsexport::ExportBook;
using xlsexport::Numbered;
using xlsexport::RowText;

namespace {

// While each test runs, locale_ holds the settings from xlsexport::Plain(). The expected number
// and date texts below depend on those settings.
class SheetTest : public ::testing::Test {
protected:
  ScopedFormatSettings locale_{xlsexport::Plain()};
};

// ----------------------------------------------------------------------------------------------
// Data cells by column type

struct KindCase {
  // Gives each instantiated case its test name through the lambda passed to
  // INSTANTIATE_TEST_SUITE_P.
  const char* name;
  TFieldType type;
  // std::nullopt puts a database null into the row.
  std::optional<std::string> text;
  Kind kind;
  double number = 0;
  const char* out = "";  // the text of a text cell; "1"/"0" for a Boolean
  // When non-empty, passed to SetBooleanTrue as the display text that counts as true.
  const char* booleanTrue = "";
  // Always passed to SetNullString; it is empty unless the case sets it.
  const char* nullString = "";
};

class CellKinds : public SheetTest, public ::testing::WithParamInterface<KindCase> {};

// Exports one column V of the case's type with one row. Row 0 holds the caption, so the value is
// read at row 1, column 0, and its kind must match. Only the field that belongs to that kind is
// then compared.
TEST_P(CellKinds, FollowTheColumnTypeAndKeepWhatDoesNotConvertAsText) {
  const KindCase& k = GetParam();
  auto ds = std::make_unique<TMemDataSet>();
  // String columns are given size 40; other types get 0.
  ds->AddFieldDef("V", k.type, k.type == ftString ? 40 : 0);
  ds->AppendRow({k.text});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  if (*k.booleanTrue) e.Formats.SetBooleanTrue(k.booleanTrue);
  e.Formats.SetNullString(k.nullString);
  Book b = ExportBook(e);
  const Cell* c = b.sheets.at(0).At(1, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(static_cast<int>(c->kind), static_cast<int>(k.kind)) << RowText(b.sheets[0], 1);
  switch (k.kind) {
    case Kind::Number:
      EXPECT_EQ(c->number, k.number);
      // A "-0" input must be stored as plain zero, not negative zero.
      EXPECT_FALSE(std::signbit(c->number) && c->number == 0) << "negative zero";
      break;
    case Kind::Text: EXPECT_EQ(c->text, k.out); break;
    case Kind::Bool: EXPECT_EQ(c->boolean, std::string(k.out) == "1"); break;
    default: break;
  }
}

// Dates count days with 1900-01-01 as 1 and skip serial 60, so 1900-02-28 is 59 and 1900-03-01 is
// 61. Anything before 1900 and any unparsable value stays text. Times of day are always text. A
// timestamp at 18:00 adds 0.75, and a zone offset is ignored. The value 23:59:59.9996 becomes
// 86399999/86400000 of a day, not the next day. Booleans match "True" or the display text
// regardless of case.
INSTANTIATE_TEST_SUITE_P(
    Types, CellKinds,
    ::testing::Values(
        KindCase{"Integer", ftInteger, "42", Kind::Number, 42},
        KindCase{"LargeIntBeyond32Bits", ftLargeint, "-9007199254740991", Kind::Number, -9007199254740991.0},
        KindCase{"Float", ftFloat, "1.25", Kind::Number, 1.25},
        KindCase{"FloatNegativeZero", ftFloat, "-0", Kind::Number, 0},
        KindCase{"FloatNaN", ftFloat, "NaN", Kind::Text, 0, "NaN"},
        KindCase{"FloatInfinity", ftFloat, "Infinity", Kind::Text, 0, "Infinity"},
        KindCase{"FloatMinusInfinity", ftFloat, "-Infinity", Kind::Text, 0, "-Infinity"},
        KindCase{"FloatBeyondDouble", ftFloat, "1e400", Kind::Text, 0, "1e400"},
        KindCase{"IntegerThatIsNoNumber", ftInteger, "12abc", Kind::Text, 0, "12abc"},
        KindCase{"Numeric", ftBCD, "12345678901234567.891", Kind::Number, 12345678901234567.891},
        KindCase{"Money", ftCurrency, "-12.34", Kind::Number, -12.34},
        KindCase{"Date", ftDate, "2024-01-02", Kind::Number, 45293},
        KindCase{"DateFirstOf1900", ftDate, "1900-01-01", Kind::Number, 1},
        KindCase{"DateLastOfFebruary1900", ftDate, "1900-02-28", Kind::Number, 59},
        KindCase{"DateFirstOfMarch1900", ftDate, "1900-03-01", Kind::Number, 61},
        KindCase{"DayZeroIsTextInTheFormat", ftDate, "1899-12-30", Kind::Text, 0, "1899-12-30"},
        KindCase{"DateInfinity", ftDate, "infinity", Kind::Text, 0, "infinity"},
        KindCase{"DateBC", ftDate, "0044-03-15 BC", Kind::Text, 0, "0044-03-15 BC"},
        KindCase{"TimeIsTextInTheFormat", ftTime, "12:34:56", Kind::Text, 0, "12:34"},
        KindCase{"Timestamp", ftDateTime, "2024-01-02 18:00:00", Kind::Number, 45293.75},
        KindCase{"TimestampWithOffset", ftDateTime, "2024-01-02 18:00:00+05", Kind::Number, 45293.75},
        KindCase{"TimestampNoonOfDayZeroIsText", ftDateTime, "1899-12-30 12:00:00", Kind::Text, 0, "1899-12-30 12:00"},
        KindCase{"DateBefore1900IsText", ftDate, "1899-12-31", Kind::Text, 0, "1899-12-31"},
        KindCase{"TimestampOfTheDayBefore1900IsText", ftDateTime, "1899-12-31 12:00:00", Kind::Text, 0,
                 "1899-12-31 12:00"},
        KindCase{"TimestampJustBefore1900IsText", ftDateTime, "1899-12-31 23:59:59.999", Kind::Text, 0,
                 "1899-12-31 23:59"},
        KindCase{"MidnightStarting1900IsSerialOne", ftDateTime, "1900-01-01 00:00:00", Kind::Number, 1},
        KindCase{"TimestampInJanuary1900ShiftsByOne", ftDateTime, "1900-01-01 12:00:00", Kind::Number, 1.5},
        KindCase{"TimestampOfDay100", ftDateTime, "1900-04-09 06:00:00", Kind::Number, 100.25},
        KindCase{"TimestampAtNoonOfFebruary28th1900", ftDateTime, "1900-02-28 12:00", Kind::Number, 59.5},
        KindCase{"TimestampOnMarch1st1900", ftDateTime, "1900-03-01 06:00", Kind::Number, 61.25},
        KindCase{"TimestampJustBeforeMidnightStaysOnItsDay", ftDateTime, "2024-01-02 23:59:59.9996", Kind::Number,
                 45293 + 86399999.0 / 86400000.0},
        KindCase{"TimeAtTheEndOfTheDayKeepsItsText", ftTime, "24:00:00", Kind::Text, 0, "24:00:00"},
        KindCase{"TimeWithZoneAtTheEndOfTheDayKeepsItsText", ftTime, "24:00:00+00", Kind::Text, 0, "24:00:00+00"},
        KindCase{"TimestampInfinity", ftDateTime, "-infinity", Kind::Text, 0, "-infinity"},
        KindCase{"BooleanDataLayerTrue", ftBoolean, "True", Kind::Bool, 0, "1"},
        KindCase{"BooleanDataLayerFalse", ftBoolean, "False", Kind::Bool, 0, "0"},
        KindCase{"BooleanTrueIgnoresCase", ftBoolean, "TRUE", Kind::Bool, 0, "1"},
        KindCase{"BooleanOtherTextIsFalse", ftBoolean, "yes", Kind::Bool, 0, "0"},
        KindCase{"BooleanDisplayTextYes", ftBoolean, "yes", Kind::Bool, 0, "1", "Yes"},
        KindCase{"BooleanDisplayTextKeepsDataLayerTrue", ftBoolean, "True", Kind::Bool, 0, "1", "Yes"},
        KindCase{"BooleanDisplayTextNo", ftBoolean, "no", Kind::Bool, 0, "0", "Yes"},
        KindCase{"TextWithBreakAndNonAscii", ftString, "Zürich\nŁódź €", Kind::Text, 0, "Zürich\nŁódź €"},
        KindCase{"NullIsBlank", ftInteger, std::nullopt, Kind::Blank},
        KindCase{"NullShowsTheNullText", ftInteger, std::nullopt, Kind::Text, 0, "(null)", "", "(null)"},
        KindCase{"EmptyTextStaysBlankBesideANullText", ftString, "", Kind::Blank, 0, "", "", "(null)"},
        KindCase{"NullTextInANumberColumnIsText", ftInteger, "n/a", Kind::Text, 0, "n/a", "", "n/a"}),
    [](const auto& info) { return std::string(info.param.name); });

// The ftBytes column still gets its caption but no data cell, so row 1 only has cells in columns 0
// and 2.
TEST_F(SheetTest, ColumnsOfUnknownTypeWriteNoCell) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("A", ftInteger);
  ds->AddFieldDef("B", ftBytes);
  ds->AddFieldDef("C", ftString, 5);
  ds->AppendRow({"1", "\\x00", "c"});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.ExportedFields = {"A", "B", "C"};
  Book b = ExportBook(e);
  EXPECT_EQ(RowText(b.sheets[0], 0), "0:A|1:B|2:C");
  EXPECT_EQ(RowText(b.sheets[0], 1), "0:1|2:c");
}

// Integer columns get "#,###,##0" and date columns "yyyy-mm-dd". The UserFormats entry "F=0.000"
// replaces the float format, and the string column keeps XF 15.
TEST_F(SheetTest, ColumnsGetTheirNumberFormatsAndStringsStayGeneral) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("I", ftInteger);
  ds->AddFieldDef("F", ftFloat);
  ds->AddFieldDef("D", ftDate);
  ds->AddFieldDef("S", ftString, 5);
  ds->AppendRow({"1", "2.5", "2024-05-06", "x"});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.UserFormats = {"F=0.000"};
  Book b = ExportBook(e);
  const auto& s = b.sheets[0];
  EXPECT_EQ(b.FormatOfXF(s.At(1, 0)->xf), "#,###,##0");
  EXPECT_EQ(b.FormatOfXF(s.At(1, 1)->xf), "0.000");
  EXPECT_EQ(b.FormatOfXF(s.At(1, 2)->xf), "yyyy-mm-dd");
  EXPECT_EQ(s.At(1, 3)->xf, 15);
}

// ----------------------------------------------------------------------------------------------
// Header and footer lines, captions

TEST_F(SheetTest, HeaderLinePiecesGoToColumnsFromZeroAndHeaderRowsAddEmptyRows) {
  // Header and footer pieces are split on tabs and placed from column 0, regardless of
  // StartDataCol. An empty piece, such as the one between B and D or after the footer's tab,
  // writes no cell. Captions and data start at column 2.
  auto ds = Numbered(1);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.Header = {"A\tB\t\tD"};
  e.Footer = {"end\t"};
  e.StartDataCol = 2;
  Book b = ExportBook(e);
  EXPECT_EQ(RowText(b.sheets[0], 0), "0:A|1:B|3:D");
  EXPECT_EQ(RowText(b.sheets[0], 1), "2:ID|3:NAME");
  EXPECT_EQ(RowText(b.sheets[0], 2), "2:1|3:row1");
  EXPECT_EQ(RowText(b.sheets[0], 3), "0:end");

  // With HeaderRows 3 and one header line, rows 1 and 2 stay empty and the caption row moves down
  // to row 3.
  e.HeaderRows = 3;
  b = ExportBook(e);
  EXPECT_EQ(RowText(b.sheets[0], 0), "0:A|1:B|3:D");
  EXPECT_EQ(RowText(b.sheets[0], 1), "");
  EXPECT_EQ(RowText(b.sheets[0], 2), "");
  EXPECT_EQ(RowText(b.sheets[0], 3), "2:ID|3:NAME");
}

// The header event fires for every one of the 256 columns on both header rows. Row 0 keeps the
// header line "x". On row 1, only the columns the handler fills get a cell.
TEST_F(SheetTest, HeaderEventFillsEveryColumnOfEveryRowAndItsFormatChangesStay) {
  auto ds = Numbered(1);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.Header = {"x"};
  e.HeaderRows = 2;
  e.AllowCaptions = false;
  int calls = 0;
  // The same TxlsFormat reaches the handler on each call. Italic set at column 0 of row 1 is
  // therefore still set when column 5 is written.
  e.OnGetHeaderParams = [&](TObject* sender, int sheet, int col, int row, TxlsFormat& f, std::string& s) {
    ++calls;
    EXPECT_NE(dynamic_cast<TxlsSheet*>(sender), nullptr);
    EXPECT_EQ(sheet, 0);
    if (row == 1 && col == 0) {
      s = "made";
      f.Font().SetStyle(xfsItalic, true);
    }
    if (row == 1 && col == 5) s = "later";
  };
  Book b = ExportBook(e);
  EXPECT_EQ(calls, 2 * 256);
  const auto& sh = b.sheets[0];
  EXPECT_EQ(RowText(sh, 0), "0:x");
  EXPECT_EQ(RowText(sh, 1), "0:made|5:later");
  // Row 0 is written before the handler turns italic on, so its cell keeps the plain font.
  EXPECT_FALSE(b.FontOfXF(sh.At(0, 0)->xf).italic);
  EXPECT_TRUE(b.FontOfXF(sh.At(1, 0)->xf).italic);
  EXPECT_TRUE(b.FontOfXF(sh.At(1, 5)->xf).italic) << "the handler's change stays for the following cells";
  EXPECT_TRUE(b.FontOfXF(sh.At(1, 0)->xf).italic);
}

// PageHeader is written into the sheet's header. The footer, which is left unset here, comes out
// as "Page &P of &N".
TEST_F(SheetTest, PageHeaderAndFooterGoIntoTheSheetRecords) {
  auto ds = Numbered(1);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.Options.PageHeader = "Report &D";
  Book b = ExportBook(e);
  EXPECT_EQ(b.sheets[0].header, "Report &D");
  EXPECT_EQ(b.sheets[0].footer, "Page &P of &N");
}

// The caption format gives a bold font (weight 700) in a registered XF numbered 16 or higher. Both
// captions look alike, so they share one XF.
TEST_F(SheetTest, CaptionsUseTheCaptionFormatAndTheDefaultLookUsesXF15) {
  auto ds = Numbered(1);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.Captions = {"NAME=Name of it"};
  Book b = ExportBook(e);
  const auto& s = b.sheets[0];
  EXPECT_EQ(RowText(s, 0), "0:ID|1:Name of it");
  EXPECT_GE(s.At(0, 0)->xf, 16);
  EXPECT_EQ(b.FontOfXF(s.At(0, 0)->xf).weight, 700);
  EXPECT_EQ(s.At(0, 0)->xf, s.At(0, 1)->xf) << "one XF for equal formats";

  // The workbook's default look: "arial" and a white fill foreground.
  e.Options.CaptionsFormat().SetDefault();
  e.Options.CaptionsFormat().Font().Name = "arial";
  e.Options.CaptionsFormat().Fill().Foreground = clrWhite;
  b = ExportBook(e);
  // With that default look, the caption cells use XF 15 instead of a registered XF.
  EXPECT_EQ(b.sheets[0].At(0, 0)->xf, 15);
}

// Caption events are numbered from StartDataCol, here columns 2 and 3. Clearing the ID caption
// writes no cell. The red font appears as BIFF colour index 10.
TEST_F(SheetTest, CaptionEventChangesTextAndFormatAndAnEmptyCaptionWritesNoCell) {
  auto ds = Numbered(1);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.StartDataCol = 2;
  std::vector<int> cols;
  e.OnGetCaptionParams = [&](TObject*, int, int col, TxlsFormat& f, std::string& caption) {
    cols.push_back(col);
    if (caption == "ID") caption.clear();
    else f.Font().Color = clrRed;
  };
  Book b = ExportBook(e);
  EXPECT_EQ(cols, (std::vector<int>{2, 3}));
  EXPECT_EQ(RowText(b.sheets[0], 0), "3:NAME");
  EXPECT_EQ(b.FontOfXF(b.sheets[0].At(0, 3)->xf).colour, 10);
}

// With StartDataCol 2, the handler fills column 1 on the caption row and on each data row, given
// as sheet rows 1 to 3. Header row 0 gets no such cell.
TEST_F(SheetTest, BeforeDataEventFillsTheColumnsBeforeTheFirstDataColumn) {
  auto ds = Numbered(2);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.StartDataCol = 2;
  e.Header = {"H"};
  e.OnGetBeforeDataParams = [](TObject*, int, int col, int row, TxlsFormat&, std::string& s) {
    if (col == 1) s = "r" + std::to_string(row);
  };
  Book b = ExportBook(e);
  EXPECT_EQ(RowText(b.sheets[0], 0), "0:H");
  EXPECT_EQ(RowText(b.sheets[0], 1), "1:r1|2:ID|3:NAME");
  EXPECT_EQ(RowText(b.sheets[0], 2), "1:r2|2:1|3:row1");
  EXPECT_EQ(RowText(b.sheets[0], 3), "1:r3|2:2|3:row2");
}

// ----------------------------------------------------------------------------------------------
// Strip styles and field formats

TxlsFormat& AddStrip(TxlsFormats& styles, TxlsColor background) {
  // Each strip is a solid fill in the given background colour. The style is returned so a caller
  // can change it further.
  TxlsFormat& f = styles.Add();
  f.Fill().Pattern = ptSolid;
  f.Fill().Background = background;
  return f;
}

// Reads the fill colour as the low seven bits of the XF's colours word; red, for example, gives
// 10.
int FillColour(const Book& b, int xf) { return b.xfs.at(static_cast<std::size_t>(xf)).colours & 0x7F; }

// The strip index is the data counter modulo the three styles. Ids 1 to 5 take counters 0 to 4,
// and id 2 (counter 1) is rejected. The written rows therefore get strips 0 mod 3, 2, 3 mod 3 and
// 4 mod 3, that is 0, 2, 0, 1.
TEST_F(SheetTest, RowStripsCycleByTheDataCounterWhichCountsRejectedRows) {
  auto ds = Numbered(5);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.StripType = ssRow;
  AddStrip(e.StripStyles, clrRed);
  AddStrip(e.StripStyles, clrGreen);
  AddStrip(e.StripStyles, clrBlue);
  TxlsFieldFormat& ff = e.FieldFormats.Add();
  ff.FieldName = "id";
  ff.Font().SetStyle(xfsBold, true);
  ff.Aggregate = aggSum;
  // Rejects only the row whose first value is "2"; its counter step is still used up.
  e.OnBeforeExportRow = [](TObject*, TVortaRow& row, bool& accept) { accept = row[0].Value != "2"; };
  Book b = ExportBook(e);
  const auto& s = b.sheets[0];
  // Rows 1, 3, 4, 5 are written; their strips are 0, 2, 0, 1 (row 2 took strip 1).
  std::vector<int> got;  // BIFF colour indexes: red 10, green 17, blue 12
  for (int r = 1; r <= 4; ++r) got.push_back(FillColour(b, s.At(r, 1)->xf));
  EXPECT_EQ(got, (std::vector<int>{10, 12, 10, 17}));
  // While strips are set, the bold field format is ignored, but the column's number format stays
  // in the strip XF.
  EXPECT_EQ(FillColour(b, s.At(1, 0)->xf), 10) << "the field format is not applied while strips are set";
  EXPECT_EQ(b.FontOfXF(s.At(1, 0)->xf).weight, 400);
  EXPECT_EQ(b.FormatOfXF(s.At(1, 0)->xf), "#,###,##0") << "the strip XF keeps the column's number format";
  ASSERT_NE(s.At(5, 0), nullptr);
  EXPECT_EQ(s.At(5, 0)->kind, Kind::Formula) << "the field format still gives the aggregate";
  // The aggregate row follows the caption row and the four written rows, at row 5. Its sum, 13,
  // leaves out the rejected id 2.
  EXPECT_EQ(s.At(5, 0)->number, 1 + 3 + 4 + 5);
}

// The column index modulo the two styles gives red, green, red for columns 0, 1 and 2.
TEST_F(SheetTest, ColumnStripsAlternateByColumn) {
  auto ds = std::make_unique<TMemDataSet>();
  for (const char* n : {"A", "B", "C"}) ds->AddFieldDef(n, ftInteger);
  ds->AppendRow({"1", "2", "3"});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.StripType = ssCol;
  AddStrip(e.StripStyles, clrRed);
  AddStrip(e.StripStyles, clrGreen);
  Book b = ExportBook(e);
  const auto& s = b.sheets[0];
  EXPECT_EQ(FillColour(b, s.At(1, 0)->xf), 10);
  EXPECT_EQ(FillColour(b, s.At(1, 1)->xf), 17);
  EXPECT_EQ(FillColour(b, s.At(1, 2)->xf), 10);
}

class StripWithoutStyles : public SheetTest, public ::testing::WithParamInterface<int> {};

// Whatever StripType is set, with no strip styles the number and date formats stay on every data
// row and the italic field format still applies.
TEST_P(StripWithoutStyles, BehavesAsNoStrip) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("N", ftFloat);
  ds->AddFieldDef("D", ftDate);
  ds->AddFieldDef("S", ftString, 5);
  ds->AppendRow({"1.5", "2024-01-02", "a"});
  ds->AppendRow({"2.5", "2024-01-03", "b"});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.StripType = GetParam();
  TxlsFieldFormat& ff = e.FieldFormats.Add();
  ff.FieldName = "S";
  ff.Font().SetStyle(xfsItalic, true);
  Book b = ExportBook(e);
  const auto& s = b.sheets[0];
  for (int r = 1; r <= 2; ++r) {
    EXPECT_EQ(b.FormatOfXF(s.At(r, 0)->xf), "#,###,##0.00");
    EXPECT_EQ(b.FormatOfXF(s.At(r, 1)->xf), "yyyy-mm-dd");
    EXPECT_TRUE(b.FontOfXF(s.At(r, 2)->xf).italic);
  }
}

// The strip types are passed as int because that is the parameter type of this suite.
INSTANTIATE_TEST_SUITE_P(Types, StripWithoutStyles, ::testing::Values(static_cast<int>(ssNone), static_cast<int>(ssCol),
                                                                       static_cast<int>(ssRow)));

// The data event's text carries the cell's number-format code, "General" for the string column.
// Replacing that text changes the code, and changing the font changes that cell only. Without
// captions, data starts at row 0.
TEST_F(SheetTest, DataEventSeesTheCellsLookAndMayChangeIt) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("N", ftFloat);
  ds->AddFieldDef("S", ftString, 5);
  ds->AppendRow({"1.5", "a"});
  ds->AppendRow({"2.5", "b"});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.AllowCaptions = false;
  TxlsFieldFormat& ff = e.FieldFormats.Add();
  ff.FieldName = "N";
  ff.Alignment().Horizontal = halCenter;
  ff.Fill().Pattern = ptSolid;
  ff.Fill().Background = clrYellow;
  std::vector<std::string> seen;
  e.OnGetDataParams = [&](TObject* sender, int sheet, int col, int row, TxlsFormat& f, std::string& text) {
    EXPECT_NE(dynamic_cast<TxlsSheet*>(sender), nullptr);
    seen.push_back(std::to_string(col) + "," + std::to_string(row) + ":" + text);
    if (col == 1 && row == 1) f.Font().SetStyle(xfsBold, true);
    if (col == 0 && row == 1) text = "0.0";
  };
  Book plain;
  {
    // A second export with the same field formats and no handler, used as the comparison for the
    // unchanged look.
    TVortaXLS p;
    p.DataSet = ds.get();
    p.AllowCaptions = false;
    p.FieldFormats.Assign(e.FieldFormats);
    plain = ExportBook(p);
  }
  Book b = ExportBook(e);
  // The event runs row by row, and within a row column by column.
  EXPECT_EQ(seen, (std::vector<std::string>{"0,0:#,###,##0.00", "1,0:General", "0,1:#,###,##0.00", "1,1:General"}));
  const auto& s = b.sheets[0];
  // A handler that changes nothing leaves the look: fill, alignment and number format stay.
  const auto& x0 = b.xfs.at(static_cast<std::size_t>(s.At(0, 0)->xf));
  const auto& p0 = plain.xfs.at(static_cast<std::size_t>(plain.sheets[0].At(0, 0)->xf));
  EXPECT_EQ(x0.align, p0.align);
  EXPECT_EQ(x0.colours, p0.colours);
  EXPECT_EQ(x0.fill, p0.fill);
  EXPECT_EQ(b.FormatOfXF(s.At(0, 0)->xf), "#,###,##0.00");
  EXPECT_EQ(b.FormatOfXF(s.At(1, 0)->xf), "0.0");
  EXPECT_EQ(b.FontOfXF(s.At(1, 1)->xf).weight, 700);
  EXPECT_EQ(b.FontOfXF(s.At(0, 1)->xf).weight, 400);
}

// ----------------------------------------------------------------------------------------------
// Aggregates

TEST_F(SheetTest, AggregatesAreFormulasOverTheDataRowsWithTheirResults) {
  auto ds = std::make_unique<TMemDataSet>();
  for (const char* n : {"S", "A", "MI", "MA", "T"}) ds->AddFieldDef(n, ftFloat);
  for (int i = 1; i <= 4; ++i) {
    std::string v = std::to_string(i * 2) + ".5";
    ds->AppendRow({v, v, v, v, v});
  }
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.Header = {"h1", "h2"};
  e.Footer = {"f"};
  struct A {
    const char* name;
    TxlsAggregate agg;
  };
  // Each formula is shown with a code for its function and the rows it covers. T shows the same
  // code as MI because the later field format's aggMin replaces aggMax.
  for (A a : {A{"s", aggSum}, A{"a", aggAvg}, A{"mi", aggMin}, A{"ma", aggMax}, A{"t", aggMax}}) {
    TxlsFieldFormat& f = e.FieldFormats.Add();
    f.FieldName = a.name;
    f.Aggregate = a.agg;
  }
  e.FieldFormats.Add().FieldName = "T";
  e.FieldFormats[5].Aggregate = aggMin;  // a later field format for the same column decides
  std::vector<int> eventCols;
  e.OnGetAggregateParams = [&](TObject*, int, int col, TxlsFormat&, std::string&, std::string&) {
    eventCols.push_back(col);
  };
  Book b = ExportBook(e);
  const auto& s = b.sheets[0];
  EXPECT_EQ(RowText(s, 7), "0:=4(3:6)|1:=5(3:6)|2:=6(3:6)|3:=7(3:6)|4:=6(3:6)");
  // Over 2.5, 4.5, 6.5 and 8.5: the sum is 22, the average 5.5, the minimum 2.5 and the maximum
  // 8.5. T is a minimum, so 2.5.
  const double want[] = {2.5 + 4.5 + 6.5 + 8.5, (2.5 + 4.5 + 6.5 + 8.5) / 4, 2.5, 8.5, 2.5};
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(s.At(7, c)->number, want[c]) << c;
    EXPECT_EQ(s.At(7, c)->areaCol, c);
  }
  // The aggregate cell keeps its column's number format.
  EXPECT_EQ(b.FormatOfXF(s.At(7, 0)->xf), "#,###,##0.00");
  EXPECT_EQ(RowText(s, 8), "0:f");
  EXPECT_EQ(eventCols, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Without data rows, the aggregate row sits right after the caption at row 1. It is a blank cell
// that still carries the bold aggregate font and the column's number format.
TEST_F(SheetTest, AggregateOverNoRowsIsAnEmptyCellInTheAggregateFormat) {
  auto ds = Numbered(0);
  TVortaXLS e;
  e.DataSet = ds.get();
  TxlsFieldFormat& f = e.FieldFormats.Add();
  f.FieldName = "ID";
  f.Aggregate = aggAvg;
  e.Options.AggregateFormat().Font().SetStyle(xfsBold, true);
  Book b = ExportBook(e);
  const auto& s = b.sheets[0];
  ASSERT_NE(s.At(1, 0), nullptr);
  EXPECT_EQ(s.At(1, 0)->kind, Kind::Blank);
  EXPECT_EQ(b.FontOfXF(s.At(1, 0)->xf).weight, 700);
  EXPECT_EQ(b.FormatOfXF(s.At(1, 0)->xf), "#,###,##0");
}

// The event fires for both exported columns, including NAME, which has no aggregate. Its text
// holds the column's number-format code. A value set by the handler is written as text in that
// column with the handler's format.
TEST_F(SheetTest, AggregateEventColumnsAndValuesOfColumnsWithoutAggregate) {
  auto ds = Numbered(2);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.StartDataCol = 2;
  TxlsFieldFormat& f = e.FieldFormats.Add();
  f.FieldName = "ID";
  f.Aggregate = aggSum;
  std::vector<std::string> calls;
  e.OnGetAggregateParams = [&](TObject*, int, int col, TxlsFormat& fmt, std::string& text, std::string& value) {
    calls.push_back(std::to_string(col) + ":" + text);
    if (col == 1) {
      value = "Total";
      fmt.Font().SetStyle(xfsItalic, true);
    }
  };
  Book b = ExportBook(e);
  // The aggregate event numbers the columns from 0, not from the first data column.
  EXPECT_EQ(calls, (std::vector<std::string>{"0:#,###,##0", "1:General"}));
  // With data rows 1 and 2, the aggregate row is 3. Its sum sits at column 2 and the handler's
  // "Total" at column 3.
  EXPECT_EQ(RowText(b.sheets[0], 3), "2:=4(1:2)|3:Total");
  EXPECT_TRUE(b.FontOfXF(b.sheets[0].At(3, 3)->xf).italic);
}

// A field format without an aggregate adds no aggregate row and never fires the event, so the
// footer follows the only data row at row 2.
TEST_F(SheetTest, NoAggregateMeansNoAggregateRow) {
  auto ds = Numbered(1);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.Footer = {"f"};
  e.FieldFormats.Add().FieldName = "ID";
  bool fired = false;
  e.OnGetAggregateParams = [&](TObject*, int, int, TxlsFormat&, std::string&, std::string& v) {
    fired = true;
    v = "x";
  };
  Book b = ExportBook(e);
  EXPECT_FALSE(fired);
  EXPECT_EQ(RowText(b.sheets[0], 2), "0:f");
}

// Four header rows with one line put the captions on row 4 and the data on rows 5 to 7. The
// formula on row 8 therefore covers 5:7.
TEST_F(SheetTest, HeaderRowsBeyondTheHeaderLinesKeepTheFormulaOnTheDataRows) {
  auto ds = Numbered(3);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.Header = {"only line"};
  e.HeaderRows = 4;
  TxlsFieldFormat& f = e.FieldFormats.Add();
  f.FieldName = "ID";
  f.Aggregate = aggSum;
  Book b = ExportBook(e);
  EXPECT_EQ(RowText(b.sheets[0], 4), "0:ID|1:NAME");
  EXPECT_EQ(RowText(b.sheets[0], 8), "0:=4(5:7)");
}

// ----------------------------------------------------------------------------------------------
// Column widths and the used range

TEST_F(SheetTest, ColumnWidthsAreClampedAndAWidthOfZeroLeavesTheDefault) {
  auto ds = std::make_unique<TMemDataSet>();
  for (const char* n : {"A", "B", "C", "D"}) ds->AddFieldDef(n, ftString, 10);
  ds->AppendRow({"a", "b", "c", "d"});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.StartDataCol = 1;
  e.ColumnsWidth = {"A=12", "B=300", "C=0", "D=-4"};
  Book b = ExportBook(e);
  const auto& ci = b.sheets[0].colinfo;
  ASSERT_EQ(ci.size(), 2u);
  EXPECT_EQ(ci[0].col, 1);
  EXPECT_EQ(ci[0].width, 12 * 256);
  EXPECT_EQ(ci[1].col, 2);
  EXPECT_EQ(ci[1].width, 255 * 256);
}

// For number and date columns, the given width is a minimum. The column grows to its widest
// formatted value plus one. For example, "-123,456,789,012,345.00" has 23 characters, giving 24.
TEST_F(SheetTest, NumberAndDateColumnsGrowToTheirWidestFormattedValue) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("N", ftFloat, 0, 10);
  ds->AddFieldDef("I", ftInteger, 0, 11);
  ds->AddFieldDef("D", ftDateTime, 0, 19);
  ds->AddFieldDef("S", ftString, 4);
  ds->AddFieldDef("Z", ftBCD, 0, 10);
  ds->AppendRow({"1.5", "7", "2024-01-02 10:00:00", "abcd", "1"});
  ds->AppendRow({"-123456789012345", "8", "2024-01-02 11:00:00", "a long text beside", "12345678901234"});
  ds->AppendRow({"999.999", "9", "NaN", "b", "2"});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.StartDataCol = 1;
  e.UserFormats = {"D=dddd d mmmm yyyy hh:nn"};
  e.ColumnsWidth = {"N=5", "I=30", "Z=0"};  // minimums; 0: the default width
  Book b = ExportBook(e);
  std::map<int, int> widths;
  for (const auto& ci : b.sheets[0].colinfo) widths[ci.col] = ci.width / 256;
  // 30 characters is wider than any value in column I, so it stays at 30.
  EXPECT_EQ(widths[1], 24);  // "-123,456,789,012,345.00" and a margin of one
  EXPECT_EQ(widths[2], 30);  // widths never shrink
  // The 28 characters of this date text plus one give 29. The NaN row, which is written as text,
  // does not widen the column.
  EXPECT_EQ(widths[3], 29);  // "Tuesday 2 January 2024 10:00"
  EXPECT_EQ(widths[4], 4);   // text columns keep their width
  // Z has a width of 0, yet it still grows: 21 characters plus one give 22.
  EXPECT_EQ(widths[5], 22);  // "12,345,678,901,234.00"
  ASSERT_EQ(b.sheets[0].colinfo.size(), 5u);
  // The columns that had a width keep their records before DIMENSIONS; the one without gets one.
  std::vector<int> order;
  // 0x007D records are column entries, whose first byte is the column, and 0x0200 is DIMENSIONS,
  // recorded as -1.
  for (const auto& r : b.sheets[0].records)
    if (r.Number == 0x007D) order.push_back(static_cast<int>(r.Data[0]));
    else if (r.Number == 0x0200) order.push_back(-1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, -1, 5}));
}

// Header and caption rows in a larger font get a row entry with height = points × 25.5. The
// caption at 14 points gives 357. Data rows in the default font get none.
TEST_F(SheetTest, RowsInALargerFontGetARowRecordWithTheirHeight) {
  auto ds = Numbered(2);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.Header = {"Title"};
  e.Options.HeaderFormat().Font().Size = 20;
  e.Options.CaptionsFormat().Font().Size = 14;
  Book b = ExportBook(e);
  const auto& rows = b.sheets[0].rowinfo;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].row, 0);
  EXPECT_EQ(rows[0].height, 510);  // 25.5 twips a point
  // endCol is one past the last written cell: 1 for the single header cell and 2 for the two
  // captions.
  EXPECT_EQ(rows[0].endCol, 1);
  EXPECT_EQ(rows[1].row, 1);
  EXPECT_EQ(rows[1].height, 357);
  EXPECT_EQ(rows[1].firstCol, 0);
  EXPECT_EQ(rows[1].endCol, 2);
  EXPECT_EQ(rows[1].flags, 0x000F0140u);
}

// The footer's five pieces reach column 4, beyond data columns 1 to 2, so five columns are
// counted. The caption row, two data rows and the footer give four rows.
TEST_F(SheetTest, UsedRangeCoversEveryWrittenColumnAndRow) {
  auto ds = Numbered(2);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.StartDataCol = 1;
  e.Footer = {"a\tb\tc\td\te"};
  Book b = ExportBook(e);
  EXPECT_EQ(b.sheets[0].dimRows, 4u);
  EXPECT_EQ(b.sheets[0].dimCols, 5);
}

TEST_F(SheetTest, AutoCalcColWidthWidensToCaptionsAndValues) {
  auto ds = Numbered(12);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.AutoCalcColWidth = true;
  e.Captions = {"ID=Identifier"};
  Book b = ExportBook(e);
  const auto& ci = b.sheets[0].colinfo;
  ASSERT_EQ(ci.size(), 2u);
  // Widths are computed when AutoCalcColWidth is on.
  EXPECT_EQ(ci[0].width, 11 * 256) << "the display width 11 is wider than the caption";
  EXPECT_EQ(ci[1].width, 10 * 256);
  e.ColumnsWidth = {"ID=2", "NAME=1"};
  b = ExportBook(e);
  EXPECT_EQ(b.sheets[0].colinfo[0].width, 10 * 256);
  EXPECT_EQ(b.sheets[0].colinfo[1].width, 5 * 256);
}

// ----------------------------------------------------------------------------------------------
// Sheet limits

TEST_F(SheetTest, MoreColumnsThanASheetHoldsAreRefusedBeforeAnythingIsWritten) {
  auto ds = std::make_unique<TMemDataSet>();
  for (int i = 0; i < 60; ++i) ds->AddFieldDef("C" + std::to_string(i), ftInteger);
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.StartDataCol = 196;  // 196 + 60 = 256 columns fit
  TMemoryStream ok;
  e.ExportToStream(ok);
  EXPECT_GT(ok.Size(), 0);

  e.StartDataCol = 197;
  TMemoryStream m;
  try {
    e.ExportToStream(m);
    FAIL() << "no error";
  } catch (const Exception& ex) {
    EXPECT_STREQ(ex.what(), "Sheet Sheet 1: 60 columns from column 198 do not fit, a sheet holds at most 256 columns");
  }
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(e.Sheets.Count(), 0);
}

// The caption, aggregate and two footer rows are reserved, which leaves rows 1 to 65532 for data.
// The other 8 of the 65540 rows are reported. The error comes after writing: OnEndExport still
// fires once and the stream reads back as a complete book.
TEST_F(SheetTest, RowLimitKeepsAggregateAndFooterAndReportsTheRowsLeftOut) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("N", ftInteger);
  const int total = 65540;
  for (int i = 1; i <= total; ++i) ds->AppendRow({std::to_string(i)});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.Footer = {"f1", "f2"};
  TxlsFieldFormat& f = e.FieldFormats.Add();
  f.FieldName = "N";
  f.Aggregate = aggMax;
  int ended = 0;
  e.OnEndExport = [&](TObject*) { ++ended; };
  TMemoryStream m;
  try {
    e.ExportToStream(m);
    FAIL() << "no error";
  } catch (const Exception& ex) {
    // Caption row, 65532 data rows, aggregate row and two footer rows fill the 65536 rows.
    EXPECT_STREQ(ex.what(), "Sheet Sheet 1 is full: a sheet holds at most 65536 rows; 8 rows were not exported");
  }
  EXPECT_EQ(ended, 1);
  Book b = xlsbook::ReadBook(xlsbook::Bytes(m.Data().begin(), m.Data().end()));
  const auto& s = b.sheets[0];
  EXPECT_EQ(s.MaxRow(), 65535);
  EXPECT_EQ(s.At(65532, 0)->number, 65532);
  EXPECT_EQ(s.At(65533, 0)->kind, Kind::Formula);
  EXPECT_EQ(s.At(65533, 0)->number, 65532);
  // The aggregate covers the data only up to the last written row, 65532.
  EXPECT_EQ(s.At(65533, 0)->lastRow, 65532);
  EXPECT_EQ(RowText(s, 65534), "0:f1");
  EXPECT_EQ(RowText(s, 65535), "0:f2");
  EXPECT_EQ(s.dimRows, 65536u);
}

// Only ExportRecCount rows are counted: 65550 − 65536 = 14 rows are left out, not the 64 still in
// the data set.
TEST_F(SheetTest, RowLimitCountsOnlyTheRowsTheExportWouldVisit) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("N", ftInteger);
  for (int i = 1; i <= 65600; ++i) ds->AppendRow({std::to_string(i)});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  e.AllowCaptions = false;
  e.ExportRecCount = 65550;
  TMemoryStream m;
  try {
    e.ExportToStream(m);
    FAIL() << "no error";
  } catch (const Exception& ex) {
    EXPECT_STREQ(ex.what(), "Sheet Sheet 1 is full: a sheet holds at most 65536 rows; 14 rows were not exported");
  }
}

// 65535 header rows, the caption row and 2 footer rows need 65538 rows. This is refused before
// anything is written.
TEST_F(SheetTest, FixedRowsBeyondTheSheetAreRefused) {
  auto ds = Numbered(1);
  TVortaXLS e;
  e.DataSet = ds.get();
  e.HeaderRows = 65535;
  e.FooterRows = 2;
  TMemoryStream m;
  try {
    e.ExportToStream(m);
    FAIL() << "no error";
  } catch (const Exception& ex) {
    EXPECT_STREQ(ex.what(),
                 "Sheet Sheet 1: its header, caption, aggregate and footer rows (65538) do not fit, a sheet holds at "
                 "most 65536 rows");
  }
  EXPECT_EQ(m.Size(), 0);
}

// Texts longer than 32767 UTF-16 units are cut to that length, and a text of exactly 32767 units
// is kept. The cut never splits a surrogate pair, so the emoji text keeps 32766 units. Each column
// adds one warning that counts its cut texts, in singular or plural.
TEST_F(SheetTest, TooLongTextsAreCutToWhatACellHoldsAndTheExportGoesOn) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("S", ftMemo);
  ds->AddFieldDef("T", ftMemo);
  std::string emoji;  // 16384 characters beyond the BMP: 32768 UTF-16 units
  for (int i = 0; i < 16384; ++i) emoji += "\xf0\x9f\x98\x80";
  ds->AppendRow({"short", std::string(32767, 'y')});
  ds->AppendRow({std::string(40000, 'x'), emoji});
  ds->AppendRow({std::string(32768, 'z'), "after"});
  ds->Open();
  TVortaXLS e;
  e.DataSet = ds.get();
  Book b = ExportBook(e);
  ASSERT_EQ(b.sheets[0].MaxRow(), 3);
  EXPECT_EQ(b.sheets[0].At(1, 0)->text, "short");
  EXPECT_EQ(b.sheets[0].At(1, 1)->text, std::string(32767, 'y'));  // the most a cell holds: kept
  EXPECT_EQ(b.sheets[0].At(2, 0)->text, std::string(32767, 'x'));
  // A surrogate pair is never cut: 16383 whole characters, 32766 units.
  EXPECT_EQ(b.sheets[0].At(2, 1)->text, emoji.substr(0, 4 * 16383));
  EXPECT_EQ(b.sheets[0].At(3, 0)->text, std::string(32767, 'z'));
  EXPECT_EQ(b.sheets[0].At(3, 1)->text, "after");
  EXPECT_EQ(e.Warnings, (std::vector<std::string>{"column \"S\": 2 texts were cut to the 32767 UTF-16 units a cell holds",
                                                  "column \"T\": 1 text was cut to the 32767 UTF-16 units a cell holds"}));
}

// ----------------------------------------------------------------------------------------------
// Text events

TEST_F(SheetTest, ExportTextEventsSeeTheSheetAndChangeTheText) {
  auto ds = Numbered(2);
  TVortaXLS e;
  e.DataSet = ds.get();
  std::vector<std::string> log;
  e.OnGetExportText = [&](TObject* sender, int col, std::string& text) {
    auto* s = dynamic_cast<TxlsSheet*>(sender);
    ASSERT_NE(s, nullptr);
    log.push_back("base" + std::to_string(col) + ":" + text);
    if (col == 0) text += "0";
  };
  e.OnAdvancedGetExportText = [&](TObject* sender, int sheet, int col, std::string& text) {
    EXPECT_NE(dynamic_cast<TxlsSheet*>(sender), nullptr);
    log.push_back("adv" + std::to_string(sheet) + "." + std::to_string(col) + ":" + text);
    if (col == 1) text = "";
  };
  Book b = ExportBook(e);
  EXPECT_EQ(log[0], "base0:1");
  EXPECT_EQ(log[1], "adv0.0:10");
  EXPECT_EQ(log[2], "base1:row1");
  EXPECT_EQ(log[3], "adv0.1:row1");
  EXPECT_EQ(RowText(b.sheets[0], 1), "0:10|1:_");
  EXPECT_EQ(RowText(b.sheets[0], 2), "0:20|1:_");
}

}  // namespace
