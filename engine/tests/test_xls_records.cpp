// Exact bytes of single BIFF8 records.
#include <gtest/gtest.h>

#include "xls/XlsFormats.h"
#include "xls/XlsFormatRegistry.h"
#include "xls/XlsRecords.h"
#include "exceptions.h"
#include "streams.h"
#include "text.h"
#include "xls_test_util.h"

using namespace xlstest;

namespace {

Bytes RecordBytes(const TBiffRecord& r) {
  Bytes out;
  r.AppendTo(out);
  return out;
}

Bytes StreamBytes(const TBiffRecord& r) {
  TMemoryStream m;
  r.WriteTo(m);
  return m.Data();
}

Bytes Utf16(const std::u16string& s) {
  Bytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<std::uint8_t>(c & 0xFF));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return b;
}

}  // namespace

// Default-constructed font, written through WriteTo: 16 fixed data bytes plus the 15-character
// name "adobe-helvetica", which is written one byte per character because every character is
// Latin-1, so the data is 31 bytes.
TEST(XlsRecords, DefaultFontIsSixteenBytesPlusTheCompressedName) {
  TBiffRecord r;
  BuildFont(r, TxlsFont());
  EXPECT_TRUE(SameBytes(StreamBytes(r), Concat({Hex("31 00 1F 00  C8 00 00 00 08 00 90 01 00 00 00 00 01 00 0F 00"),
                                                Ascii("adobe-helvetica")})));
}

// Sets each field of the font so that a mistake in one field changes its own bytes in the expected
// record. The name "Arial" stays compressed at one byte per character.
TEST(XlsRecords, FontCarriesStyleUnderlineScriptColourAndCharset) {
  TxlsFont f;
  f.Size = 12;
  f.Style = XlsStyleBit(xfsBold) | XlsStyleBit(xfsItalic) | XlsStyleBit(xfsStrikeOut);
  f.Underline = fulDoubleAccounting;
  f.Script = fscSubscript;
  f.Color = clrRed;
  f.Charset = 0;
  f.Name = "Arial";
  TBiffRecord r;
  BuildFont(r, f);
  EXPECT_TRUE(SameBytes(RecordBytes(r), Concat({Hex("31 00 15 00  F0 00 0A 00 0A 00 BC 02 02 00 22 00 00 00 05 00"),
                                                Ascii("Arial")})));
}

// All four characters of the name are beyond Latin-1, so the whole name is written as UTF-16. That
// gives 16 fixed bytes plus 4 × 2 = 8 name bytes.
TEST(XlsRecords, FontNameBeyondLatin1IsUtf16) {
  TxlsFont f;
  f.Name = "微软雅黑";
  TBiffRecord r;
  BuildFont(r, f);
  EXPECT_TRUE(SameBytes(RecordBytes(r), Concat({Hex("31 00 18 00  C8 00 00 00 08 00 90 01 00 00 00 00 01 00 04 01"),
                                                Utf16(u"微软雅黑")})));
}

// Size 5000 is clamped to 409 points and stored in twentieths of a point (409 × 20 = 8180). The
// 300-character name is cut to 255, and byte 14 holds that length. Size −3 is clamped up to 1
// point (20). The second BuildFont reuses the same record, so it must rewrite offset 0 instead of
// appending after it.
TEST(XlsRecords, FontSizeAndNameAreClampedToTheRecordFields) {
  TxlsFont f;
  f.Size = 5000;
  f.Name = std::string(300, 'x');
  TBiffRecord r;
  BuildFont(r, f);
  ASSERT_EQ(r.Length(), 16u + 255u);
  EXPECT_EQ(r.GetWord(0), 409 * 20);
  EXPECT_EQ(r.Data()[14], 255);
  f.Size = -3;
  BuildFont(r, f);
  EXPECT_EQ(r.GetWord(0), 20);
}

// The data is a format number, a character count, a flag byte and then the code. A single
// character beyond Latin-1 ("€") makes all 10 characters UTF-16 (20 bytes). A 400-character code
// is cut to 255, giving 5 fixed bytes plus 255.
TEST(XlsRecords, FormatRecordHoldsNumberAndCompressedCode) {
  TBiffRecord r;
  BuildFormat(r, 50, "0.00");
  EXPECT_TRUE(SameBytes(RecordBytes(r), Hex("1E 04 09 00  32 00 04 00 00 30 2E 30 30")));
  BuildFormat(r, 51, "#,##0.00 €");
  EXPECT_TRUE(SameBytes(RecordBytes(r), Concat({Hex("1E 04 19 00  33 00 0A 00 01"), Utf16(u"#,##0.00 €")})));
  BuildFormat(r, 52, std::string(400, '0'));
  EXPECT_EQ(r.Length(), 5u + 255u);
}

// One row of the parameterised test: a name, a builder that fills an empty record, and the full
// record (header included) as a hex string.
struct CellCase {
  const char* name;
  void (*build)(TBiffRecord&);
  const char* bytes;
};

class XlsCellRecords : public ::testing::TestWithParam<CellCase> {};

TEST_P(XlsCellRecords, ExactBytes) {
  TBiffRecord r;
  GetParam().build(r);
  EXPECT_TRUE(SameBytes(RecordBytes(r), Hex(GetParam().bytes)));
}

// Turns each CellCase's name into its test name, so every name must be unique and a valid
// identifier. HeaderEmpty shows that an empty header or footer text writes a record with no data
// at all, only its 4-byte header. The Footer cases show the same one-byte-or-UTF-16 choice as the
// font and format records.
INSTANTIATE_TEST_SUITE_P(
    All, XlsCellRecords,
    ::testing::Values(
        CellCase{"Blank", [](TBiffRecord& r) { BuildBlank(r, 0, 0, 15); }, "01 02 06 00  00 00 00 00 0F 00"},
        CellCase{"Number", [](TBiffRecord& r) { BuildNumber(r, 3, 4, 16, 1.5); },
                 "03 02 0E 00  03 00 04 00 10 00 00 00 00 00 00 00 F8 3F"},
        CellCase{"BoolTrue", [](TBiffRecord& r) { BuildBoolErr(r, 1, 1, 15, true); },
                 "05 02 08 00  01 00 01 00 0F 00 01 00"},
        CellCase{"BoolFalse", [](TBiffRecord& r) { BuildBoolErr(r, 2, 0, 17, false); },
                 "05 02 08 00  02 00 00 00 11 00 00 00"},
        CellCase{"LabelSST", [](TBiffRecord& r) { BuildLabelSST(r, 1, 2, 15, 7); },
                 "FD 00 0A 00  01 00 02 00 0F 00 07 00 00 00"},
        CellCase{"FormulaSum",
                 [](TBiffRecord& r) { BuildFormula(r, 10, 2, 15, 4, 1, 9, TXlsFormulaResult::Number(6)); },
                 "06 00 23 00  0A 00 02 00 0F 00  00 00 00 00 00 00 18 40  02 00 00 00 00 00 0D 00"
                 "  25 01 00 09 00 02 C0 02 C0 42 01 04 00"},
        CellCase{"FormulaAverageOfNothing",
                 [](TBiffRecord& r) { BuildFormula(r, 2, 0, 16, 5, 1, 1, TXlsFormulaResult::Error(XlsErrDiv0)); },
                 "06 00 23 00  02 00 00 00 10 00  02 00 07 00 00 00 FF FF  02 00 00 00 00 00 0D 00"
                 "  25 01 00 01 00 00 C0 00 C0 42 01 05 00"},
        CellCase{"HeaderEmpty", [](TBiffRecord& r) { BuildHeaderFooter(r, xlsrec::HEADER, ""); }, "14 00 00 00"},
        CellCase{"FooterDefault", [](TBiffRecord& r) { BuildHeaderFooter(r, xlsrec::FOOTER, "Page &P of &N"); },
                 "15 00 10 00  0D 00 00 50 61 67 65 20 26 50 20 6F 66 20 26 4E"},
        CellCase{"FooterBeyondLatin1", [](TBiffRecord& r) { BuildHeaderFooter(r, xlsrec::FOOTER, "Стр"); },
                 "15 00 09 00  03 00 01 21 04 42 04 40 04"},
        CellCase{"ColInfo", [](TBiffRecord& r) { BuildColInfo(r, 2, 12); }, "7D 00 0B 00  02 00 02 00 00 0C 0F 00 00 00 00"},
        CellCase{"ColInfoWidthClamped", [](TBiffRecord& r) { BuildColInfo(r, 0, 1000); },
                 "7D 00 0B 00  00 00 00 00 00 FF 0F 00 00 00 00"},
        CellCase{"Dimensions", [](TBiffRecord& r) { BuildDimensions(r, 5, 3); },
                 "00 02 0E 00  00 00 00 00 05 00 00 00 00 00 03 00 00 00"},
        CellCase{"Window2Selected", [](TBiffRecord& r) { BuildWindow2(r, true); },
                 "3E 02 12 00  B6 06 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        CellCase{"Window2NotSelected", [](TBiffRecord& r) { BuildWindow2(r, false); },
                 "3E 02 12 00  B6 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        CellCase{"Selection", [](TBiffRecord& r) { BuildSelection(r); },
                 "1D 00 10 00  03 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00"},
        CellCase{"BofWorksheet", [](TBiffRecord& r) { BuildBOF(r, xlsrec::BOF_WORKSHEET); },
                 "09 08 10 00  00 06 10 00 BB 0D CC 07 00 00 00 00 06 02 00 00"},
        CellCase{"BoundSheetLatin1", [](TBiffRecord& r) { BuildBoundSheet(r, 0x1234, "Data"); },
                 "85 00 0C 00  34 12 00 00 00 00 04 00 44 61 74 61"},
        CellCase{"BoundSheetCyrillic", [](TBiffRecord& r) { BuildBoundSheet(r, 0x10, "Лист"); },
                 "85 00 10 00  10 00 00 00 00 00 04 01 1B 04 38 04 41 04 42 04"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first 26 bytes are a 7-byte prefix plus the 19-character ASCII name. Every byte after them
// up to the fixed 112-byte length must be a space (0x20).
TEST(XlsRecords, WriteAccessIsPaddedWithBlanksTo112Bytes) {
  TBiffRecord r;
  BuildWriteAccess(r, "Norvale Brisko 2.80");
  ASSERT_EQ(r.Length(), 112u);
  Bytes b = RecordBytes(r);
  EXPECT_TRUE(SameBytes(Bytes(b.begin(), b.begin() + 26), Concat({Hex("5C 00 70 00 13 00 00"), Ascii("Norvale Brisko 2.80")})));
  for (std::size_t i = 26; i < b.size(); ++i) ASSERT_EQ(b[i], 0x20) << i;
}

// ---------------------------------------------------------------------------------------------
// XF records
// ---------------------------------------------------------------------------------------------

TEST(XlsRecords, XfWithoutFontOrFormatKeepsTheTemplate) {
  // An XF with no font, format, fill, alignment or borders set must produce only the fixed
  // template bytes.
  TxlsXFormat xf;
  TBiffRecord r;
  xf.BuildXFRecord(r);
  EXPECT_TRUE(SameBytes(RecordBytes(r), Hex("E0 00 14 00  01 00 00 00 01 00 20 00 00 50 00 00 00 00 00 00 00 00 09 04")));
}

// The font and format are reached through pointers, but the record stores the font's WorkbookIndex
// and the format's FormatNo. Both must therefore be set before BuildXFRecord runs.
TEST(XlsRecords, XfWithFontFormatSolidFillAndAlignment) {
  TxlsFont font;
  font.WorkbookIndex = 5;
  TxlsTextFormat fmt;
  fmt.FormatNo = 50;
  TxlsXFormat xf;
  xf.Font = &font;
  xf.TextFormat = &fmt;
  xf.Fill.Pattern = ptSolid;
  xf.Fill.Background = clrYellow;
  xf.Alignment.Horizontal = halRight;
  xf.Alignment.Vertical = valCenter;
  xf.Wrap = true;
  TBiffRecord r;
  xf.BuildXFRecord(r);
  EXPECT_TRUE(SameBytes(RecordBytes(r), Hex("E0 00 14 00  05 00 32 00 01 00 1B 00 00 58 00 00 00 00 00 00 00 04 0D 04")));
}

// Unlike the solid fill above, a non-solid pattern uses both colours, and Foreground is the one
// written as the pattern's foreground colour.
TEST(XlsRecords, PatternedFillPutsTheForegroundIntoThePatternForeground) {
  TxlsXFormat xf;
  xf.Fill.Pattern = ptChess;
  xf.Fill.Background = clrWhite;
  xf.Fill.Foreground = clrRed;
  TBiffRecord r;
  xf.BuildXFRecord(r);
  EXPECT_TRUE(SameBytes(RecordBytes(r), Hex("E0 00 14 00  01 00 00 00 01 00 20 00 00 50 00 00 00 00 00 00 00 08 8A 04")));
}

// Every border side gets a distinct style, and most get a distinct colour, so a swapped side or
// colour changes the packed bytes. Bottom keeps its default colour.
TEST(XlsRecords, XfBordersAndDiagonal) {
  TxlsXFormat xf;
  xf.Borders.Left().Style = bstThin;
  xf.Borders.Left().Color = clrRed;
  xf.Borders.Right().Style = bstMedium;
  xf.Borders.Right().Color = clrBlue;
  xf.Borders.Top().Style = bstDashed;
  xf.Borders.Top().Color = clrGreen;
  xf.Borders.Bottom().Style = bstDotted;
  xf.Borders.DiagDown().Style = bstThick;
  xf.Borders.DiagDown().Color = clrYellow;
  xf.Borders.DiagUp().Style = bstThin;  // flagged; the style and colour come from DiagDown
  TBiffRecord r;
  xf.BuildXFRecord(r);
  EXPECT_TRUE(SameBytes(RecordBytes(r), Hex("E0 00 14 00  01 00 00 00 01 00 20 00 00 70 21 43 0A C6 11 44 A3 00 09 04")));
}

// ---------------------------------------------------------------------------------------------
// Encoder and texts
// ---------------------------------------------------------------------------------------------

TEST(XlsRecords, BufferGrowsToTheRecordLimitAndRefusesBeyond) {
  // The buffer is filled exactly to XlsMaxRecordData (8224 bytes), so one more byte must throw.
  // The message names the record id in hex (003C for CONTINUE).
  TBiffRecord r(xlsrec::CONTINUE);
  r.Fill(0xAB, XlsMaxRecordData);
  EXPECT_EQ(r.Length(), XlsMaxRecordData);
  try {
    r.Byte(0);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "BIFF record 003C is longer than 8224 bytes");
  }
  // The failed Byte call must leave the length unchanged.
  EXPECT_EQ(r.Length(), XlsMaxRecordData);
  // A record at the limit must still be writable. The stream output is the 4-byte header plus 8224
  // data bytes, with the length word at offset 2.
  Bytes b = StreamBytes(r);
  EXPECT_EQ(b.size(), 4 + XlsMaxRecordData);
  EXPECT_EQ(W(b, 2), 8224);
}

// "Grüße ÿ" stays compressed because ü, ß and ÿ are all Latin-1. "😀" is wide and counts as 2
// characters, its surrogate pair. The two bytes "\xFF\xFE" are not valid UTF-8, yet they count as
// 2 compressed characters, one per byte. ByteSize is the character count times 1 or 2.
TEST(XlsRecords, TextIsCompressedOnlyWhenEveryCharacterIsLatin1) {
  struct Case {
    const char* utf8;
    bool wide;
    std::size_t chars;
  } cases[] = {{"", false, 0}, {"abc", false, 3}, {"Grüße ÿ", false, 7}, {"€", true, 1},
               {"aЖb", true, 3}, {"😀", true, 2}, {"\xFF\xFE", false, 2}};
  for (const auto& c : cases) {
    TXlsText t = TXlsText::FromUtf8(c.utf8);
    EXPECT_EQ(t.Wide(), c.wide) << c.utf8;
    EXPECT_EQ(t.Chars(), c.chars) << c.utf8;
    EXPECT_EQ(t.ByteSize(), c.chars * (c.wide ? 2 : 1)) << c.utf8;
  }
  // Compressed text writes each character as its Latin-1 code: ü → FC, ß → DF.
  TXlsText t = TXlsText::FromUtf8("Grüße");
  Bytes b;
  t.AppendBytes(b, 0, t.Chars());
  EXPECT_TRUE(SameBytes(b, Hex("47 72 FC DF 65")));
}

// The limit is in UTF-16 units. With a limit of 3, the pair for 😀 would occupy units 3–4, so the
// text stops after "ab" (2 units). With a limit of 4, "ab" plus the whole pair fits exactly.
TEST(XlsRecords, ClampingNeverSplitsASurrogatePair) {
  TXlsText t = TXlsText::FromUtf8("ab😀c", 3);
  EXPECT_EQ(t.Chars(), 2u);
  t = TXlsText::FromUtf8("ab😀c", 4);
  EXPECT_EQ(t.Chars(), 4u);
}

TEST(XlsRecords, SheetTitlesAreMadeValid) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"Sheet 1", "Sheet 1"},
               {"a[b]c:d*e?f/g\\h", "a_b_c_d_e_f_g_h"},
               {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
               {"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", "ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ"},
               {"", "Sheet"}};
  for (const auto& c : cases) EXPECT_EQ(XlsSheetTitle(c.in), c.out) << c.in;
  std::string emoji;
  for (int i = 0; i < 16; ++i) emoji += "😀";
  EXPECT_EQ(XlsUtf16Length(XlsSheetTitle(emoji)), 30u);  // 15 pairs; the 16th would cut a pair
}

// UTF-16 units of a text, counted as the text's characters are written: a pair for a character
// beyond the BMP, one unit for every other character and for each byte that is not UTF-8.
TEST(XlsRecords, Utf16LengthCountsUnitsAsTheTextIsWritten) {
  // The last case checks the count on a long input, well past 16-bit sizes.
  struct Case {
    std::string text;
    std::size_t units;
  } cases[] = {{"", 0},
               {"abc", 3},
               {"caf\xC3\xA9 \xE2\x82\xAC", 6},
               {"\xF0\x9F\x98\x80!", 3},
               {"\xF4\x8F\xBF\xBF", 2},            // U+10FFFF
               {"\xF4\x90\x80\x80", 1},            // beyond U+10FFFF: one character, one unit
               {"\xF0\x80\x80\x80", 1},            // an overlong form of U+0000
               {"\xFF\xC3 \xF0\x9F\x98", 6},       // bytes that are not UTF-8 count one each
               {std::string(40000, 'x'), 40000}};
  for (const Case& c : cases) {
    std::size_t units = 0;
    // The expected count is recomputed independently from Utf8Decode. A pair is counted only for
    // code points in U+10000–U+10FFFF, so the decoded value beyond U+10FFFF counts as one unit.
    // XlsUtf16Length must then agree with both this count and the case table.
    for (char32_t cp : Utf8Decode(c.text)) units += cp >= 0x10000 && cp <= 0x10FFFF ? 2 : 1;
    EXPECT_EQ(units, c.units);
    EXPECT_EQ(XlsUtf16Length(c.text), c.units);
  }
}
