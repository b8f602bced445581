// Whole workbooks: the record layout of the stream, and round trips through olefile and xlrd.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Vorta.h"
#include "xls/XlsWriter.h"
#include "xls/XlsRecords.h"
#include "xls/XlsWorkbook.h"
#include "exceptions.h"
#include "streams.h"
#include "xls_test_util.h"

using namespace xlstest;

namespace {

// Writes a workbook through `body` into a memory stream and returns its bytes.
Bytes Workbook(const std::vector<std::string>& titles, const std::function<void(TXlsWorkbookWriter&)>& body,
               bool memorySpool = true) {
  // Finish writes the finished file here; the test that throws a too-long text shows that the
  // stream stays empty until then.
  TMemoryStream out;
  // memorySpool picks the third constructor argument: a fresh memory stream, or nullptr. The xlrd
  // round trip passes false, so both paths are exercised.
  TXlsWorkbookWriter w(out, TFormatSettings(), memorySpool ? std::make_unique<TMemoryStream>() : nullptr);
  // Calls must go in this order: WriteGlobals, then the sheets in body, then Finish. A cell
  // written before any BeginSheet throws.
  w.WriteGlobals(titles, DataFont());
  body(w);
  w.Finish();
  // This is read only after Finish, because nothing reaches out before then.
  return out.Data();
}

// The "Workbook" stream of a container whose stream sectors follow the header in order.
Bytes StreamOf(const Bytes& file) {
  // p ends up as the number of 512-byte sectors taken from the stream size in the directory entry.
  std::uint32_t p = 0;
  // The directory entry of the stream holds its size.
  std::uint32_t q = L(file, 44), dirSector = L(file, 48);
  (void)q;
  // Sector n starts at 512 * (n + 1) because the header fills the first 512 bytes. For example,
  // directory sector 14 starts at byte 7680.
  std::size_t dir = 512 * (static_cast<std::size_t>(dirSector) + 1);
  // Directory entries are 128 bytes each and the root entry comes first, so the stream's entry is
  // at dir + 128. Its size field is at offset 120. The size is divided by 512 with truncation, so
  // a 4096-byte stream gives p = 8.
  p = L(file, dir + 128 + 120) / 512;
  // This takes p whole sectors straight after the header. The result is right only when the
  // stream's sectors lie in order there.
  return Bytes(file.begin() + 512, file.begin() + 512 + 512 * static_cast<long>(p));
}

// This builds one expected reader line. For example, Cell(0, 1, 0, "text", "\"Name\"") gives
// {"cell": [0, 1, 0], "type": "text", "value": "Name"}. When value is empty the "value" key is
// left out, as for blank and empty cells.
std::string Cell(int sheet, int row, int col, const std::string& type, const std::string& value = "") {
  std::string s = "{\"cell\": [" + std::to_string(sheet) + ", " + std::to_string(row) + ", " + std::to_string(col) +
                  "], \"type\": \"" + type + "\"";
  if (!value.empty()) s += ", \"value\": " + value;
  return s + "}";
}

// The object is left open on purpose: callers append further keys and the closing brace.
std::string Ref(const char* key, int sheet, int row, int col) {
  return std::string("{\"") + key + "\": [" + std::to_string(sheet) + ", " + std::to_string(row) + ", " +
         std::to_string(col) + "]";
}

// Test files of the running test, removed when it passes.
class XlsWorkbook : public ::testing::Test {
protected:
  void TearDown() override {
    for (const auto& p : files_) RemoveUnlessFailed(p);
  }
  // The path is recorded so that TearDown can remove the file.
  std::string Save(const std::string& name, const Bytes& b) {
    std::string path = TempPath(name);
    WriteFile(path, b);
    files_.push_back(path);
    return path;
  }
  // The path is registered without writing anything, for tests that write the file through their
  // own stream.
  std::string Path(const std::string& name) {
    files_.push_back(TempPath(name));
    return files_.back();
  }

private:
  std::vector<std::string> files_;
};

}  // namespace

// 7680 bytes is 15 sectors of 512 bytes.
TEST_F(XlsWorkbook, OneEmptySheetGivesA7680ByteFile) {
  Bytes f = Workbook({"Sheet 1"}, [](TXlsWorkbookWriter& w) {
    w.BeginSheet(0, TXlsSheetSetup{"", "Page &P of &N", {}, 0});
    w.EndSheet(0, 0);
  });
  EXPECT_EQ(f.size(), 7680u);
  // ReadersAccept takes the saved path and the JSON lines the readers must report.
  EXPECT_TRUE(ReadersAccept(Save("xlswriter_empty.xls", f), {"{\"sheets\": [\"Sheet 1\"]}", "{\"nrows\": 0, \"value\": 0}"}));
}

TEST_F(XlsWorkbook, StreamLayoutGlobalsThenSheetsThenOneMoreEof) {
  Bytes f = Workbook({"A", "B"}, [](TXlsWorkbookWriter& w) {
    TxlsFormat fmt;
    fmt.Font().Name = "Courier";
    int xf = w.GetXFIndex("0.00", &fmt, w.DataFont());
    w.BeginSheet(0, TXlsSheetSetup{"", "", {10, 0, 20, -1}, 1});  // no COLINFO for widths 0 and -1
    w.WriteNumber(0, 1, xf, 2.5);
    w.WriteLabel(0, 2, 15, "x");
    w.EndSheet(1, 3);
    w.BeginSheet(1, TXlsSheetSetup{});
    w.EndSheet(0, 0);
  });
  Bytes s = StreamOf(f);
  auto recs = Records(s);
  using namespace xlsrec;
  std::vector<std::uint16_t> globals;
  std::size_t i = 0;
  // The loop stops at the first EOF, which ends the globals. globals leaves that EOF out.
  for (; i < recs.size() && recs[i].Number != EOF_; ++i) globals.push_back(recs[i].Number);
  std::vector<std::uint16_t> want = {BOF, WRITEACCESS, CODEPAGE, DSF, FNGROUPCOUNT, WINDOWPROTECT, PROTECT,
                                     PASSWORD, PROT4REV, PROT4REVPASS, WINDOW1, BACKUP, HIDEOBJ, DATEMODE,
                                     PRECISION, REFRESHALL, BOOKBOOL, FONT, FONT, FONT, FONT, FONT, FORMAT};
  // There are 17 XF records because the format registered in the body gets index 16, as checked on
  // the NUMBER record below.
  for (int k = 0; k < 17; ++k) want.push_back(XF);
  for (int k = 0; k < 6; ++k) want.push_back(STYLE);
  want.insert(want.end(), {BOUNDSHEET, BOUNDSHEET, COUNTRY, SST});
  EXPECT_EQ(globals, want);
  // Each BOUNDSHEET offset points at a worksheet BOF; the first sheet holds DIMENSIONS 1 x 3.
  std::size_t pos = 0;
  std::vector<std::uint32_t> offsets;
  for (const auto& r : recs) {
    if (r.Number == BOUNDSHEET) offsets.push_back(L(r.Data, 0));
    pos += 4 + r.Data.size();
    if (r.Number == EOF_) break;
  }
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_EQ(offsets[0], pos);
  for (std::uint32_t off : offsets) {
    // A BOF record's data starts 4 bytes in with a 2-byte version, so the substream type sits at
    // off + 6.
    EXPECT_EQ(W(s, off), BOF);
    EXPECT_EQ(W(s, off + 6), BOF_WORKSHEET);
  }
  // Records(s, from, to) cuts out just the first sheet, from its BOF to the second sheet's BOF.
  auto sheet1 = Records(s, offsets[0], offsets[1]);
  std::vector<std::uint16_t> nums;
  for (const auto& r : sheet1) nums.push_back(r.Number);
  // Two COLINFO records appear for the four widths because widths 0 and -1 get none.
  std::vector<std::uint16_t> wantSheet = {BOF, CALCMODE, CALCCOUNT, REFMODE, ITERATION, DELTA, SAVERECALC,
                                          PRINTHEADERS, PRINTGRIDLINES, GRIDSET, GUTS, DEFAULTROWHEIGHT, WSBOOL,
                                          HEADER, FOOTER, HCENTER, VCENTER, DEFCOLWIDTH, COLINFO, COLINFO,
                                          DIMENSIONS, NUMBER, LABELSST, WINDOW2, SELECTION, EOF_};
  EXPECT_EQ(nums, wantSheet);
  // The width is stored in 1/256 of a character, so width 10 becomes 0x0A00, written as bytes 00
  // 0A.
  EXPECT_TRUE(SameBytes(sheet1[18].Data, Hex("01 00 01 00 00 0A 0F 00 00 00 00")));  // column 1, width 10
  // These bytes are first row 0, last row + 1 = 1, first column 0, last column + 1 = 3, which come
  // from EndSheet(1, 3).
  EXPECT_TRUE(SameBytes(sheet1[20].Data, Hex("00 00 00 00 01 00 00 00 00 00 03 00 00 00")));
  // NUMBER data holds row, column and then XF, so offset 4 is the XF index.
  EXPECT_EQ(W(sheet1[21].Data, 4), 16);  // the registered XF
  // This compares with 0x00B6 on the second sheet. The extra bits 0x0600 mark the first sheet as
  // selected and shown.
  EXPECT_EQ(W(sheet1[23].Data, 0), 0x06B6);  // the first sheet is selected and shown
  // After the second sheet's EOF: one more EOF, then zero padding.
  auto rest = Records(s, offsets[1]);
  std::size_t end = offsets[1];
  int eofs = 0;
  for (const auto& r : rest) {
    end += 4 + r.Data.size();
    // The first EOF is the second sheet's own. The second one is the extra EOF that ends the
    // stream.
    if (r.Number == EOF_ && ++eofs == 2) break;
    if (r.Number == WINDOW2) {
      EXPECT_EQ(W(r.Data, 0), 0x00B6);
    }
  }
  EXPECT_EQ(eofs, 2);
  // Everything from that point to the end of the whole sectors must be zero bytes.
  for (std::size_t k = end; k < s.size(); ++k) ASSERT_EQ(s[k], 0) << k;
}

TEST_F(XlsWorkbook, CellsFormatsAndFormulasReadBackThroughXlrd) {
  const std::string longAscii = Repeat("0123456789", 900);     // 9000 characters, compressed, two records
  const std::string longCyrillic = Repeat("Жук ", 1050);       // 4200 characters, UTF-16, two records
  const std::string longMixed = Repeat("aé€😀", 4000);         // 20000 UTF-16 units
  // false here makes the writer run with nullptr as its third argument.
  Bytes f = Workbook({"Data ü", "Лист"}, [&](TXlsWorkbookWriter& w) {
    TxlsFont data = w.DataFont();
    TxlsFormat caption;
    caption.Font().Assign(data);
    caption.Font().SetStyle(xfsBold, true);
    TxlsFormat fancy;
    fancy.Font().Name = "Courier";
    fancy.Font().Size = 12;
    fancy.Font().Color = clrRed;
    fancy.Font().SetStyle(xfsItalic, true);
    fancy.Fill().Pattern = ptSolid;
    fancy.Fill().Background = clrYellow;
    TxlsFormat chess;
    chess.Fill().Pattern = ptChess;
    chess.Fill().Foreground = clrRed;
    chess.Fill().Background = clrWhite;
    chess.Font().Assign(data);
    int xfCaption = w.GetXFIndex("General", &caption, data);
    int xfMoney = w.GetXFIndex("0.00", &fancy, data);
    int xfDate = w.GetXFIndex("dd/mm/yyyy", nullptr, data);
    int xfChess = w.GetXFIndex("General", &chess, data);

    w.BeginSheet(0, TXlsSheetSetup{"Header ü", "Footer Ж", {10, 12, 12, 6}, 0});
    const char* captions[] = {"Name", "Amount", "Date", "Flag"};
    for (int c = 0; c < 4; ++c) w.WriteLabel(0, c, xfCaption, captions[c]);
    const char* names[] = {"Grüße", "Жук", "😀 smile"};
    double amounts[] = {1.5, -2.25, 1e10};
    for (int r = 0; r < 3; ++r) {
      // XF 15 is used for plain cells; the reader reports index 15 for cell (1, 0).
      w.WriteLabel(r + 1, 0, 15, names[r]);
      w.WriteNumber(r + 1, 1, xfMoney, amounts[r]);
      w.WriteNumber(r + 1, 2, xfDate, 45000 + r);
      w.WriteBoolErr(r + 1, 3, 15, r == 1);
    }
    w.WriteBlank(4, 0, xfChess);
    // An empty label reads back as "empty", not as a text cell.
    w.WriteLabel(4, 1, 15, "");  // nothing
    // The arguments are row, column, XF, aggregate, first row and last row. The range covers rows
    // 1 to 4 of column 1. Row 4 holds no number, so SUM gives 1.5 - 2.25 + 1e10 and AVERAGE
    // divides that by 3.
    w.WriteFormula(5, 1, 15, aggSum, 1, 4);
    w.WriteFormula(6, 1, xfMoney, aggAvg, 1, 4);
    w.WriteFormula(7, 1, 15, aggMin, 1, 4);
    w.WriteFormula(8, 1, 15, aggMax, 1, 4);
    w.WriteFormula(5, 3, 15, aggAvg, 1, 4);  // booleans are no numbers: #DIV/0!
    w.WriteLabel(10, 0, 15, longAscii);
    w.WriteLabel(11, 0, 15, longCyrillic);
    w.WriteLabel(12, 0, 15, longMixed);
    w.WriteLabel(13, 0, 15, "Grüße");  // the same string again
    w.EndSheet(14, 4);
    w.BeginSheet(1, TXlsSheetSetup{});
    w.WriteLabel(0, 0, 15, "zweites Blatt");
    // The range 1..0 has no data rows, and the formula reads back as 0.
    w.WriteFormula(1, 0, 15, aggSum, 1, 0);  // no data rows
    w.EndSheet(2, 1);
  }, false);
  // %.17g prints every digit that matters, so the expected text matches the readers'
  // full-precision output.
  auto num = [](double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return std::string(buf);
  };
  // The nrows 14 and ncols 4 further down are the counts passed to EndSheet(14, 4).
  std::vector<std::string> exp = {
      "{\"sheets\": [\"Data ü\", \"Лист\"]}",
      Cell(0, 0, 0, "text", "\"Name\""),
      Cell(0, 1, 0, "text", JsonString("Grüße")),
      Cell(0, 2, 0, "text", JsonString("Жук")),
      Cell(0, 3, 0, "text", JsonString("😀 smile")),
      Cell(0, 1, 1, "number", "1.5"),
      Cell(0, 2, 1, "number", "-2.25"),
      Cell(0, 3, 1, "number", "10000000000"),
      Cell(0, 3, 2, "number", "45002"),
      Cell(0, 1, 3, "bool", "false"),
      Cell(0, 2, 3, "bool", "true"),
      Cell(0, 4, 0, "blank"),
      Cell(0, 4, 1, "empty"),
      Cell(0, 5, 1, "number", num(1.5 - 2.25 + 1e10)),
      Cell(0, 6, 1, "number", num((1.5 - 2.25 + 1e10) / 3)),
      Cell(0, 7, 1, "number", "-2.25"),
      Cell(0, 8, 1, "number", "10000000000"),
      Cell(0, 5, 3, "error", "7"),
      Cell(0, 10, 0, "text", JsonString(longAscii)),
      Cell(0, 11, 0, "text", JsonString(longCyrillic)),
      Cell(0, 12, 0, "text", JsonString(longMixed)),
      Cell(0, 13, 0, "text", JsonString("Grüße")),
      Ref("font", 0, 0, 0) + ", \"name\": \"arial\", \"bold\": true, \"italic\": false, \"height\": 200}",
      Ref("font", 0, 1, 0) + ", \"name\": \"arial\", \"bold\": false}",
      Ref("font", 0, 1, 1) + ", \"name\": \"Courier\", \"bold\": false, \"italic\": true, \"colour\": 10, \"height\": 240}",
      Ref("numfmt", 0, 1, 1) + ", \"format\": \"0.00\"}",
      Ref("numfmt", 0, 1, 2) + ", \"format\": \"dd-mm-yyyy\"}",
      Ref("numfmt", 0, 1, 0) + ", \"format\": \"General\"}",
      Ref("numfmt", 0, 6, 1) + ", \"format\": \"0.00\"}",
      Ref("xf", 0, 1, 0) + ", \"index\": 15}",
      Ref("fill", 0, 1, 1) + ", \"pattern\": 1, \"fore\": 13}",
      Ref("fill", 0, 4, 0) + ", \"pattern\": 2, \"fore\": 10, \"back\": 9}",
      "{\"nrows\": 0, \"value\": 14}",
      "{\"ncols\": 0, \"value\": 4}",
      Cell(1, 0, 0, "text", "\"zweites Blatt\""),
      Cell(1, 1, 0, "number", "0"),
      "{\"shown\": 0, \"selected\": true}",
      "{\"shown\": 1, \"selected\": false}",
  };
  EXPECT_TRUE(ReadersAccept(Save("xlswriter_cells.xls", f), exp));
}

// The cases are row, first, last, and the expected first and last. For example, {1, 1, 0} becomes
// the range 0..0, which is not the formula's row 1. {0, 0, -1} becomes 65535..65535, which is not
// row 0.
TEST_F(XlsWorkbook, FormulaRangeWithoutDataRowsNeverReferencesItsOwnRow) {
  struct Case {
    int row, first, last, wantFirst, wantLast;
  } cases[] = {{5, 1, 4, 1, 4}, {1, 1, 0, 0, 0}, {0, 0, -1, 65535, 65535}};
  for (const auto& c : cases) {
    Bytes f = Workbook({"S"}, [&](TXlsWorkbookWriter& w) {
      w.BeginSheet(0, TXlsSheetSetup{});
      w.WriteFormula(c.row, 2, 15, aggMax, c.first, c.last);
      w.EndSheet(0, 0);
    });
    Bytes s = StreamOf(f);
    for (const auto& r : Records(s)) {
      if (r.Number != xlsrec::FORMULA) continue;
      // The FORMULA data has a 20-byte fixed part and a 2-byte token length, then the token at 22.
      // After the token come the first row at 23, the last row at 25 and the first column at 27.
      EXPECT_EQ(W(r.Data, 23), c.wantFirst) << c.row;
      EXPECT_EQ(W(r.Data, 25), c.wantLast) << c.row;
      // 0xC002 is column 2 with both relative flags set.
      EXPECT_EQ(W(r.Data, 27), 0xC002);
    }
  }
}

// The name "a/b:c" reads back as "a_b_c". Sheet 1 is never begun but still appears, and only sheet
// 0 is selected.
TEST_F(XlsWorkbook, SheetsNeverBegunGetEmptySheetsAndOnlyTheFirstIsSelected) {
  Bytes f = Workbook({"First", "a/b:c", "Third"}, [](TXlsWorkbookWriter& w) {
    w.BeginSheet(0, TXlsSheetSetup{});
    w.WriteNumber(0, 0, 15, 1);
    w.EndSheet(1, 1);
    w.BeginSheet(2, TXlsSheetSetup{});
    w.WriteLabel(2, 3, 15, "third");
    w.EndSheet(3, 4);
  });
  EXPECT_TRUE(ReadersAccept(Save("xlswriter_sheets.xls", f),
                            {"{\"sheets\": [\"First\", \"a_b_c\", \"Third\"]}", Cell(0, 0, 0, "number", "1"),
                             Cell(2, 2, 3, "text", "\"third\""), "{\"nrows\": 1, \"value\": 0}",
                             "{\"shown\": 0, \"selected\": true}", "{\"shown\": 1, \"selected\": false}",
                             "{\"shown\": 2, \"selected\": false}"}));
}

TEST_F(XlsWorkbook, AnExportThatStopsInsideASheetStillGivesACompleteWorkbook) {
  Bytes f = Workbook({"Stopped", "Never"}, [](TXlsWorkbookWriter& w) {
    w.BeginSheet(0, TXlsSheetSetup{"", "", {8, 8}, 0});
    w.WriteLabel(0, 0, 15, "Caption");
    w.WriteNumber(1, 0, 15, 42);
    // no EndSheet: Finish closes it
  });
  EXPECT_TRUE(ReadersAccept(Save("xlswriter_stopped.xls", f), {"{\"sheets\": [\"Stopped\", \"Never\"]}",
                                                     Cell(0, 0, 0, "text", "\"Caption\""),
                                                     Cell(0, 1, 0, "number", "42")}));
}

TEST_F(XlsWorkbook, TooLongCellTextStopsWithTheCellsMessageAndTheWorkbookIsFinished) {
  TMemoryStream out;
  TXlsWorkbookWriter w(out);
  w.WriteGlobals({"S"}, DataFont());
  w.BeginSheet(0, TXlsSheetSetup{});
  w.WriteLabel(0, 0, 15, "ok");
  try {
    w.WriteLabel(3, 1, 15, std::string(32768, 'x'));
    FAIL() << "no exception";
  } catch (const EXlsStringTooLong& e) {
    // The message gets a prefix naming row 3 and column 1.
    EXPECT_EQ(e.Message(), "Cell R3,C1: String length more than 32767 bytes");
  }
  // The count is still 1 because the refused text was not added to the string table.
  EXPECT_EQ(w.Strings().Count(), 1u);
  EXPECT_EQ(out.Size(), 0);  // nothing reaches the output before the end
  w.Finish();
  // The second call must leave the output unchanged; the readers still accept the file.
  w.Finish();  // once only
  // The refused cell reads back as empty.
  EXPECT_TRUE(ReadersAccept(Save("xlswriter_toolong.xls", out.Data()), {Cell(0, 0, 0, "text", "\"ok\""), Cell(0, 3, 1, "empty")}));
}

TEST_F(XlsWorkbook, CellsOutsideTheSheetOrWithoutASheetAreRefused) {
  TMemoryStream out;
  TXlsWorkbookWriter w(out);
  w.WriteGlobals({"S"}, DataFont());
  // This writes a cell before any BeginSheet.
  EXPECT_THROW(w.WriteNumber(0, 0, 15, 1), Exception);
  w.BeginSheet(0, TXlsSheetSetup{});
  try {
    w.WriteNumber(65536, 0, 15, 1);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cell R65536,C0 is outside the sheet (65536 rows, 256 columns)");
  }
  EXPECT_THROW(w.WriteBlank(0, 256, 15), Exception);
  EXPECT_THROW(w.WriteLabel(-1, 0, 15, "x"), Exception);
  // R65535,C255 is the last valid cell. Writing it is why the readers see 65536 rows and 256
  // columns even though EndSheet(0, 0) is called.
  EXPECT_NO_THROW(w.WriteBlank(65535, 255, 15));
  // This throws because sheet 0 is still open.
  EXPECT_THROW(w.BeginSheet(0, TXlsSheetSetup{}), Exception);
  w.EndSheet(0, 0);
  EXPECT_THROW(w.BeginSheet(0, TXlsSheetSetup{}), Exception);  // each sheet once
  w.Finish();
  EXPECT_TRUE(ReadersAccept(Save("xlswriter_limits.xls", out.Data()), {"{\"nrows\": 0, \"value\": 65536}",
                                                             "{\"ncols\": 0, \"value\": 256}"}));
}

TEST_F(XlsWorkbook, DimensionsCoverEveryWrittenCell) {
  Bytes f = Workbook({"S"}, [](TXlsWorkbookWriter& w) {
    w.BeginSheet(0, TXlsSheetSetup{});
    // The cell lies beyond the counts passed to EndSheet(1, 2). DIMENSIONS grows to rows 0..5 and
    // columns 0..7, as the bytes below show.
    w.WriteLabel(4, 6, 15, "far");  // e.g. a header line beyond the data columns
    w.EndSheet(1, 2);
  });
  Bytes s = StreamOf(f);
  for (const auto& r : Records(s)) {
    if (r.Number == xlsrec::DIMENSIONS) {
      EXPECT_TRUE(SameBytes(r.Data, Hex("00 00 00 00 05 00 00 00 00 00 07 00 00 00")));
    }
  }
  EXPECT_TRUE(ReadersAccept(Save("xlswriter_dims.xls", f), {Cell(0, 4, 6, "text", "\"far\"")}));
}

TEST_F(XlsWorkbook, WriterOfTheExporterWritesThroughTheOutputStream) {
  TVorta owner;
  TMemoryStream out;
  {
    // The writer is built from the owner and the stream. The scope ends it before out is read.
    TVXLSWriter w(owner, out);
    EXPECT_EQ(&w.Stream(), &out);
    EXPECT_EQ(&w.Owner(), &owner);
    w.WriteGlobals({"Sheet 1"}, DataFont());
    w.BeginSheet(0, TXlsSheetSetup{});
    w.WriteLabel(0, 0, 15, "via exporter");
    w.EndSheet(1, 1);
    w.Finish();
  }
  EXPECT_TRUE(ReadersAccept(Save("xlswriter_writer.xls", out.Data()), {Cell(0, 0, 0, "text", "\"via exporter\"")}));
}

TEST_F(XlsWorkbook, SixtyFiveThousandRowsOfEightColumns) {
  // Path only registers the file for removal; the file stream writes it itself.
  std::string path = Path("xlswriter_large.xls");
  {
    TFileStream file(path, fmCreate);
    TXlsWorkbookWriter w(file);
    w.WriteGlobals({"Big"}, DataFont());
    int xf = w.GetXFIndex("#,##0.00", nullptr, DataFont());
    w.BeginSheet(0, TXlsSheetSetup{"", "", std::vector<int>(8, 10), 0});
    for (int c = 0; c < 8; ++c) w.WriteLabel(0, c, 15, "Column " + std::to_string(c));
    for (int r = 1; r <= 65000; ++r) {
      for (int c = 0; c < 6; ++c) w.WriteNumber(r, c, xf, r * 10 + c + 0.5);
      w.WriteLabel(r, 6, 15, "name " + std::to_string(r % 1000));
      w.WriteLabel(r, 7, 15, "row " + std::to_string(r));
    }
    // This sums column 0 over rows 1 to 65000 and places the result in row 65001.
    w.WriteFormula(65001, 0, xf, aggSum, 1, 65000);
    w.EndSheet(65002, 8);
    w.Finish();
    // The file is closed before the readers open the path.
    file.Close();
  }
  double sum = 0;
  // Column 0 holds r * 10 + 0.5. The total is 10 * 65000 * 65001 / 2 + 32500 = 21125357500.
  for (int r = 1; r <= 65000; ++r) sum += r * 10 + 0.5;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", sum);
  // Row 65000, column 5 is 650000 + 5 + 0.5. Row 999's name is "name 999" because 999 % 1000 =
  // 999.
  EXPECT_TRUE(ReadersAccept(path, {"{\"nrows\": 0, \"value\": 65002}", "{\"ncols\": 0, \"value\": 8}",
                                   Cell(0, 65000, 5, "number", "650005.5"), Cell(0, 65000, 7, "text", "\"row 65000\""),
                                   Cell(0, 999, 6, "text", "\"name 999\""), Cell(0, 65001, 0, "number", buf)}));
}
