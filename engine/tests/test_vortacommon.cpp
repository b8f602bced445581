/*
 * Checks the engine's shared helpers against literal cases: characters as text and back, decimal
 * reading with a fallback, conversions between millimetres, inches and points, rounding, page
 * sizes, numbered file names, colour packing, case-blind replacement, fonts kept in ini sections,
 * and text inserted into the middle of a stream. Most tests run a table of cases through one
 * helper and put the input into each failure message. The stream tests build the expected bytes
 * with std::string::insert on a copy of the document and compare the whole stream, once in memory
 * and once in a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "VortaCommon.h"
#include "exceptions.h"
#include "inifile.h"
#include "stringlist.h"
#include "streams.h"
#include "text_export_util.h"

using textexport::NewTempDir;
using textexport::ReadBytes;
using textexport::RemoveTempDirUnlessFailed;

namespace {

// A code from 0 to 255 and its text form; the TextToChar table reuses it with the text as input
// and the code as the result.
struct CharCase {
  int code;
  const char* text;
};

TEST(CharToText, PrintableCharactersStandForThemselvesOthersAsHashAndCode) {
  // Printable codes from '!' to '~', and 127 as well, are their own one-character text; space,
  // control codes and every code from 128 up become '#' and the decimal code, e.g. 160 gives
  // "#160".
  const CharCase cases[] = {{';', ";"}, {'!', "!"}, {'~', "~"}, {127, "\x7f"}, {9, "#9"},   {32, "#32"},
                            {0, "#0"},  {160, "#160"}, {128, "#128"}, {255, "#255"}, {13, "#13"}};
  for (const auto& c : cases) {
    // Codes above 127 turn negative here where char is signed, yet the cases expect "#128" to
    // "#255", so CharToText must read the byte as 0..255; the unsigned char cast below compares
    // the same way.
    const char ch = static_cast<char>(c.code);
    EXPECT_EQ(CharToText(ch), c.text) << c.code;
    EXPECT_EQ(static_cast<unsigned char>(TextToChar(CharToText(ch))), c.code) << c.code;
  }
}

// All 256 byte values, including those written as '#' and a number, must come back unchanged.
TEST(CharToText, EveryCodeRoundTrips) {
  for (int code = 0; code < 256; ++code) {
    const char ch = static_cast<char>(code);
    EXPECT_EQ(TextToChar(CharToText(ch)), ch) << code;
  }
}

TEST(TextToChar, ReadsHashNumbersEmptyAndOtherTexts) {
  // Empty text, text of two or more characters, and '#' followed by anything but a whole number
  // give 0, as does a number too large to read; a lone '#' is the hash itself. Numbers wrap modulo
  // 256: 300 - 256 = 44, which is ',', and -1 gives 255.
  const CharCase cases[] = {{0, ""},      {',', "#300"}, {0, "#x"},  {'#', "#"}, {0, "ab"},
                            {'A', "#65"}, {0, "#65x"},  {'a', "a"}, {255, "#-1"}, {0, "#99999999999999999999"}};
  for (const auto& c : cases) EXPECT_EQ(static_cast<unsigned char>(TextToChar(c.text)), c.code) << c.text;
}

TEST(StrToDoubleDef, ReadsPlainDecimalsWithAPointOnly) {
  struct Case {
    const char* text;
    double expected;
  };
  // With 1 as the fallback: leading spaces and a sign are accepted, trailing spaces are not; only
  // a point separates decimals; an exponent needs digits; hex, inf, nan and 1e999 give the
  // fallback, while the underflow 1e-999 reads as 0.
  const Case cases[] = {{"2.5", 2.5},   {"2,5", 1},     {"", 1},        {"  -3", -3},   {"+4.25", 4.25},
                        {"1e3", 1000},  {"1E-2", 0.01}, {"2.5 ", 1},    {"abc", 1},     {".5", 0.5},
                        {"5.", 5},      {"-", 1},       {".", 1},       {"1e", 1},      {"1e+", 1},
                        {"0x10", 1},    {"inf", 1},     {"nan", 1},     {"1,000", 1},   {"1e999", 1},
                        {"1e-999", 0},  {"  ", 1},      {"12345678901234567890", 12345678901234567890.0}};
  for (const auto& c : cases) EXPECT_EQ(StrToDoubleDef(c.text, 1), c.expected) << c.text;
}

// At 72 points and 25.4 mm to the inch, results are cut toward zero and limited to INT32_MAX: 210
// mm is 595.28 points, 595; 297 mm is 841.89, 841; 8.27 in is 595.44, 595. The loop demands that
// points / 72 * 25.4, which binary arithmetic may leave a hair under the whole number, still
// converts back to it.
TEST(Measures, PartExamplesAndWholePointsSurviveRepresentationError) {
  EXPECT_EQ(MMToDot(210), 595);
  EXPECT_EQ(InchToDot(8.27), 595);
  EXPECT_EQ(MMToDot(297), 841);
  EXPECT_EQ(MMToDot(25.4), 72);
  EXPECT_EQ(MMToDot(12.7), 36);
  EXPECT_EQ(InchToDot(0.5), 36);
  EXPECT_EQ(InchToDot(11.69), 841);
  EXPECT_EQ(InchToDot(-1.5), -108);
  EXPECT_EQ(InchToDot(-0.01), 0);   // toward zero
  EXPECT_EQ(MMToDot(-12.7), -36);
  EXPECT_EQ(InchToDot(1e12), INT32_MAX);
  // Every whole number of tenths of a millimetre that is a whole number of points keeps it.
  for (int points = -2000; points <= 2000; points += 18) {
    // 18 points = 6.35 mm
    EXPECT_EQ(MMToDot(points / 72.0 * 25.4), points) << points;
    // Here points / 72 is a multiple of 0.25, exact in binary.
    EXPECT_EQ(InchToDot(points / 72.0), points) << points;
  }
}

TEST(Measures, DotsBackToUnits) {
  // 595 points, 209.90 mm, come back from DotToUnits as 210, and 8.2639 in as 8.26, while DotToMM
  // and DotToInch give the unrounded 25.4 and 0.5. unDot passes values through, and UnitsToDot
  // with unDot cuts toward zero, 595.9 to 595 and -595.9 to -595.
  EXPECT_DOUBLE_EQ(DotToUnits(unMillimeter, 595), 210);
  EXPECT_DOUBLE_EQ(DotToUnits(unInch, 595), 8.26);
  EXPECT_DOUBLE_EQ(DotToUnits(unDot, 595.5), 595.5);
  EXPECT_DOUBLE_EQ(DotToInch(36), 0.5);
  EXPECT_DOUBLE_EQ(DotToMM(72), 25.4);
  EXPECT_EQ(UnitsToDot(unInch, 8.27), 595);
  EXPECT_EQ(UnitsToDot(unMillimeter, 210), 595);
  EXPECT_EQ(UnitsToDot(unDot, 595.9), 595);
  EXPECT_EQ(UnitsToDot(unDot, -595.9), -595);
}

// The first argument counts digits after the point, negative for tens and hundreds, and exact ties
// go to the even neighbour: 1250 at -2 is 12.5 hundreds, rounded to 12, so 1200; 0.25, exact in
// binary, at one digit is 2.5 tenths, so 0.2.
TEST(RoundToDigits, TiesGoToTheEvenNumber) {
  EXPECT_DOUBLE_EQ(RoundToDigits(0, 2.5), 2);
  EXPECT_DOUBLE_EQ(RoundToDigits(0, 3.5), 4);
  EXPECT_DOUBLE_EQ(RoundToDigits(0, -2.5), -2);
  EXPECT_DOUBLE_EQ(RoundToDigits(2, 8.263888), 8.26);
  EXPECT_DOUBLE_EQ(RoundToDigits(1, 0.25), 0.2);
  EXPECT_DOUBLE_EQ(RoundToDigits(-2, 1250), 1200);
}

TEST(PageFormat, SizesInInches) {
  struct Case {
    TVortaPageFormat format;
    double width, height;
  };
  // Sizes are in inches; pfUser and the value cast from 9, outside the named formats, both give
  // the A4 size.
  const Case cases[] = {{pfLetter, 8.5, 11},         {pfLegal, 8.5, 14},      {pfA3, 11.69, 16.54},
                        {pfA4, 8.27, 11.69},         {pfA5, 5.83, 8.27},      {pfB5_JIS, 7.17, 10.12},
                        {pfUS_Std_Fanfold, 14.88, 11}, {pfFanfold, 8.5, 12}, {pfUser, 8.27, 11.69},
                        {static_cast<TVortaPageFormat>(9), 8.27, 11.69}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(PageFormatWidth(c.format), c.width) << c.format;
    EXPECT_DOUBLE_EQ(PageFormatHeight(c.format), c.height) << c.format;
  }
}

TEST(NumberedFileName, InsertsTheNumberBeforeTheExtension) {
  struct Case {
    const char* name;
    int number, digits;
    const char* expected;
  };
  // The zero-padded number goes before the last extension of the file part: a dot in the directory
  // does not count, a name beginning with a dot gets the number before it, a width of zero or less
  // pads nothing, a longer number is not cut, and a negative number keeps its sign ahead of the
  // padding.
  const Case cases[] = {{"report.html", 7, 3, "report007.html"},
                        {"report", 12, 0, "report12"},
                        {"dir.old/page.htm", 3, 2, "dir.old/page03.htm"},
                        {"a.htm.htm", 1, 1, "a.htm1.htm"},
                        {"x.htm", 1234, 2, "x1234.htm"},
                        {"x.htm", 5, -3, "x5.htm"},
                        {"x.htm", -7, 3, "x-007.htm"},
                        {"dir/.hidden", 2, 1, "dir/2.hidden"},
                        {"", 4, 2, "04"}};
  for (const auto& c : cases) EXPECT_EQ(NumberedFileName(c.name, c.number, c.digits), c.expected) << c.name;
}

TEST(MakeRGB, PartsModulo256) {
  // Red is the low byte, then green, then blue, so 0x12, 0x34, 0x56 pack as 0x563412; each part is
  // taken modulo 256, 257 giving 1 and -1 giving 0xFF.
  EXPECT_EQ(MakeRGB(0x12, 0x34, 0x56), 0x563412);
  EXPECT_EQ(MakeRGB(256 + 1, 512 + 2, 3), 0x030201);
  EXPECT_EQ(MakeRGB(-1, 0, 0), 0xFF);
  EXPECT_EQ(MakeRGB(255, 255, 255), 0xFFFFFF);
}

TEST(ReplaceTextAll, ReplacesEveryOccurrenceWithoutRegardToCase) {
  struct Case {
    const char* text;
    const char* find;
    const char* repl;
    const char* expected;
  };
  // Matches are found left to right without overlap, "aaa" with "aa" giving "ba", and inserted
  // text is not searched again, so "xXx" with x to xx gives six letters; an empty search text
  // changes nothing. In the last case the ASCII letter between non-ASCII bytes matches whatever
  // its case while those bytes stay as they are.
  const Case cases[] = {{"Page <#PAGE> of <#page>", "<#page>", "3", "Page 3 of 3"},
                        {"aaa", "aa", "b", "ba"},
                        {"", "x", "y", ""},
                        {"abc", "", "y", "abc"},
                        {"abc", "B", "", "ac"},
                        {"xXx", "x", "xx", "xxxxxx"},
                        {"\xc3\xa9t\xc3\xa9", "T", "-", "\xc3\xa9-\xc3\xa9"}};
  for (const auto& c : cases) EXPECT_EQ(ReplaceTextAll(c.text, c.find, c.repl), c.expected) << c.text;
}

TEST(ListSeparator, IsComma) { EXPECT_EQ(ListSeparator(), ','); }

TEST(ClearIniFile, ErasesEverySection) {
  // After ClearIniFile not even the section names remain.
  TIniFile ini;
  ini.WriteString("A", "k", "v");
  ini.WriteString("B", "k", "v");
  ClearIniFile(ini);
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections.Count(), 0);
}

TEST(FontIni, SavedFontLoadsBackAndMissingKeysTakeTheDefaults) {
  TFont font;
  font.Name = "Courier New";
  font.Size = 11;
  font.Color = clNavy;
  font.Charset = 238;
  font.SetStyle(fsBold, true);
  font.SetStyle(fsStrikeOut, true);
  TIniFile ini;
  // The colour is saved by its name, and the eight keys come in a fixed order, checked one by one
  // below.
  SaveFontToIni(font, ini, "Caption");
  EXPECT_EQ(ini.ReadString("Caption", "FontColor", ""), "clNavy");
  TStringList keys;
  ini.ReadSection("Caption", keys);
  const char* order[] = {"FontName", "FontBold",   "FontItalic", "FontUnderline",
                         "FontStrikeOut", "FontSize", "FontColor", "FontCharset"};
  ASSERT_EQ(keys.Count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(keys[i], order[i]);

  // The defaults differ from the saved font in name, size, colour and style, so equality shows
  // each part was read from the section.
  TFont defaults;
  defaults.Name = "Arial";
  defaults.Size = 9;
  defaults.Color = clRed;
  defaults.SetStyle(fsItalic, true);
  TFont loaded;
  LoadFontFromIni(loaded, defaults, ini, "Caption");
  EXPECT_EQ(loaded, font);

  TFont fromEmpty;
  LoadFontFromIni(fromEmpty, defaults, ini, "Missing");
  EXPECT_EQ(fromEmpty, defaults);

  // Keys present only in part: the rest from the defaults; a colour as a number is read too.
  TIniFile partial;
  // A colour written as '$' and hex digits is read as that number; the unreadable size and every
  // absent key fall back to the defaults, while FontItalic, present and false, overrides the
  // italic default.
  partial.WriteString("F", "FontColor", "$00123456");
  partial.WriteBool("F", "FontItalic", false);
  partial.WriteString("F", "FontSize", "not a number");
  TFont mixed;
  LoadFontFromIni(mixed, defaults, partial, "F");
  EXPECT_EQ(mixed.Color, 0x123456);
  EXPECT_FALSE(mixed.HasStyle(fsItalic));
  EXPECT_EQ(mixed.Size, 9);
  EXPECT_EQ(mixed.Name, "Arial");

  // An unknown colour name falls back to the default colour, clRed.
  TIniFile badColor;
  badColor.WriteString("F", "FontColor", "clNoSuchColour");
  LoadFontFromIni(mixed, defaults, badColor, "F");
  EXPECT_EQ(mixed.Color, clRed);
}

}  // namespace

// Text inserted into a document of several pieces' length, at its start, inside, at its end, with a
// text longer than a piece: the bytes are those of the string insert, and writing goes on at the end.
TEST(InsertStreamText, MovesTheRestOfALargeDocumentPieceByPiece) {
  // 2.5 million bytes, several pieces long; letters depend on the position and shift every 977
  // bytes, so a piece moved to the wrong place changes the comparison.
  std::string document(2'500'000, ' ');
  for (std::size_t i = 0; i < document.size(); ++i) document[i] = static_cast<char>('a' + (i * 7 + i / 977) % 26);
  const std::string longText(1'300'000, '#');
  const std::string dir = NewTempDir("insert");
  struct Case {
    std::int64_t offset;
    std::string text;
  };
  const std::int64_t size = static_cast<std::int64_t>(document.size());
  // Offsets at the start, after the first byte, in the middle, before the last byte and at the
  // very end, where the text is appended; the long text goes in near the start and near the end.
  for (const Case& c : {Case{0, "\\begin{landscape}\r\n"}, Case{1, "X"}, Case{size / 2, "middle"},
                        Case{size - 1, "late"}, Case{size, "end"}, Case{7, longText}, Case{size - 10, longText}}) {
    std::string expected = document;
    expected.insert(static_cast<std::size_t>(c.offset), c.text);
    // The 'Z' written after the insert checks that the stream position is left at the end of the
    // grown document.
    expected += "Z";
    TMemoryStream m;
    m.WriteBuffer(document.data(), document.size());
    InsertStreamText(m, c.offset, c.text);
    m.WriteBuffer("Z", 1);
    EXPECT_TRUE(m.DataString() == expected) << "memory, offset " << c.offset << ", " << c.text.size() << " bytes";
    const std::string path = dir + "/doc.tex";
    {
      TFileStream f(path, fmCreate);
      f.WriteBuffer(document.data(), document.size());
      InsertStreamText(f, c.offset, c.text);
      f.WriteBuffer("Z", 1);
    }
    EXPECT_TRUE(ReadBytes(path) == expected) << "file, offset " << c.offset << ", " << c.text.size() << " bytes";
  }
  RemoveTempDirUnlessFailed(dir);
}

// Several texts in one pass, at offsets of the document as it stands (one of them at its very start,
// two at one offset, one longer than a piece): the bytes of inserting them one by one from the last.
TEST(InsertStreamText, SeveralTextsMoveTheDocumentOnce) {
  std::string document(2'500'000, ' ');
  for (std::size_t i = 0; i < document.size(); ++i) document[i] = static_cast<char>('a' + (i * 7 + i / 977) % 26);
  const std::string longText(1'300'000, '#');
  // The expected bytes are inserted from the highest offset down, so each lower offset still
  // counts in the original document; of the two texts at 1000, longText, listed first, ends up
  // before "second".
  std::string expected = document;
  expected.insert(2'000'000, "\\begin{landscape}\r\n");
  expected.insert(1'000, "second");
  expected.insert(1'000, longText);
  expected.insert(0, "\\usepackage{pdflscape}\r\n");
  expected += "Z";
  TMemoryStream m;
  m.WriteBuffer(document.data(), document.size());
  InsertStreamTexts(m, {{0, "\\usepackage{pdflscape}\r\n"}, {1'000, longText}, {1'000, "second"},
                        {2'000'000, "\\begin{landscape}\r\n"}});
  m.WriteBuffer("Z", 1);
  EXPECT_TRUE(m.DataString() == expected);
  // Offsets must not decrease through the list: 5 then 4 raises an Exception.
  EXPECT_THROW(InsertStreamTexts(m, {{5, "a"}, {4, "b"}}), Exception);
}
