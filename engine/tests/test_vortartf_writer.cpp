// The RTF head: text escapes, the font and colour tables, and the writer's insertion of new
// table entries into the written document.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "rtf/VortaRTF.h"
#include "exceptions.h"
#include "streams.h"
#include "text_export_util.h"

using namespace textexport;

namespace {

// ------------------------------------------------------------------------------------------------
// Text escapes

struct TextCase {
  // The name becomes the suffix of each test's name through the instantiation's lambda, so it must
  // hold only letters, digits and underscores, as gtest requires.
  const char* name;
  std::string in;
  std::string out;
};

class RTFTextTest : public ::testing::TestWithParam<TextCase> {};

// RTFText's result must equal the case's expected text byte for byte.
TEST_P(RTFTextTest, EscapesAsRTFNeeds) { EXPECT_EQ(RTFText(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Cases, RTFTextTest,
    ::testing::Values(
        TextCase{"plain", "abc 123 ;:'\"", "abc 123 ;:'\""},
        TextCase{"empty", "", ""},
        TextCase{"backslash", "C:\\temp\\x", "C:\\\\temp\\\\x"},
        TextCase{"braces", "{a}}", "\\{a\\}\\}"},
        TextCase{"crlf", "x\r\ny", "x\\line y"},
        TextCase{"lf", "x\ny", "x\\line y"},
        TextCase{"cr", "x\ry", "x\\line y"},
        TextCase{"lfcr_is_two_breaks", "x\n\ry", "x\\line \\line y"},
        TextCase{"tab", "a\tb", "a\\tab b"},
        // Control characters as their control pictures: U+2401, U+2421 (DEL), U+2400, U+241F.
        TextCase{"control", std::string("a\x01\x7f", 3), "a\\u9217?\\u9249?"},
        TextCase{"nul", std::string("a\0b", 3), "a\\u9216?b"},
        TextCase{"unit_separator", "\x1f", "\\u9247?"},
        TextCase{"latin1", "caf\xc3\xa9", "caf\\u233?"},
        TextCase{"euro", "\xe2\x82\xac", "\\u8364?"},
        TextCase{"cjk", "\xe6\x97\xa5", "\\u26085?"},
        TextCase{"last_positive", "\xe7\xbf\xbf", "\\u32767?"},            // U+7FFF
        TextCase{"first_negative", "\xe8\x80\x80", "\\u-32768?"},          // U+8000
        TextCase{"replacement_char", "\xef\xbf\xbd", "\\u-3?"},             // U+FFFD
        TextCase{"beyond_bmp", "\xf0\x9f\x98\x80", "\\u-10179?\\u-8704?"},  // U+1F600 as D83D DE00
        TextCase{"last_code_point", "\xf4\x8f\xbf\xbf", "\\u-9217?\\u-8193?"},  // U+10FFFF as DBFF DFFF
        TextCase{"invalid_byte", "a\xff" "b", "a\\u255?b"},
        TextCase{"digits_after_escape", "\xc3\xa9" "5", "\\u233?5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text is looked at eight bytes at a time: each case escapes the same wherever it stands among
// plain bytes (among them "|" and "~", which the eight-byte look leaves to the single one), and
// never grows beyond the room a writer makes for it.
TEST_P(RTFTextTest, EscapesTheSameAtEveryPlace) {
  const std::string plain = "ab|~ z0;Q-x~|yz9";
  // Starting points 0 to 17 put the case at every offset within an eight-byte block, and past one
  // full cycle of the 16-byte plain text.
  for (std::size_t before = 0; before <= 17; ++before) {
    // These lengths end the text just before, on and after four-, eight- and sixteen-byte marks.
    for (const std::size_t after : {0, 1, 3, 4, 5, 7, 8, 9, 16}) {
      std::string head, tail;
      for (std::size_t k = 0; k < before; ++k) head += plain[k % plain.size()];
      // The tail starts at plain[5], so its bytes differ from the head's. The plain text holds no
      // byte that RTFText changes, so head and tail pass through as they are.
      for (std::size_t k = 0; k < after; ++k) tail += plain[(k + 5) % plain.size()];
      EXPECT_EQ(RTFText(head + GetParam().in + tail), head + GetParam().out + tail)
          << before << " bytes before, " << after << " after";
    }
  }
  EXPECT_LE(GetParam().out.size(), kRTFTextMostPerByte * GetParam().in.size());
}

TEST(RTFText, NoByteMakesMoreThanTheRoomAWriterMakes) {
  // Every byte value is tried alone, including bytes that cannot stand alone in UTF-8.
  for (int b = 0; b < 256; ++b)
    EXPECT_LE(RTFText(std::string(1, static_cast<char>(b))).size(), kRTFTextMostPerByte) << b;
}

TEST(RTFText, ResultIsPlainASCIIWithBalancedBraces) {
  // The input mixes braces, a backslash, a three-byte UTF-8 character, CR LF and a control byte.
  const std::string out = RTFText("{{{ \xe2\x82\xac }}} \\ \r\n \x05");
  int depth = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    // CR and LF fall outside 0x20..0x7E, so every line end must have become \line rather than a
    // raw byte.
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << i;
    if (c == '\\') ++i;  // an escaped character or the start of a control word
    else if (c == '{') ++depth;
    else if (c == '}') --depth;
  }
  // Every input brace is escaped, so any brace left unescaped would leave the depth at a value
  // other than zero.
  EXPECT_EQ(depth, 0);
}

TEST(RTFText, FontNamesAlsoEscapeTheSemicolonThatEndsThem) {
  EXPECT_EQ(RTFFontName("Arial"), "Arial");
  // A semicolon ends a font table entry, so RTFFontName writes it as the hex escape \'3b. Braces
  // get a backslash as in RTFText.
  EXPECT_EQ(RTFFontName("a;b{c}"), "a\\'3bb\\{c\\}");
  EXPECT_EQ(RTFFontName("\xc3\x84rial"), "\\u196?rial");
}

// ------------------------------------------------------------------------------------------------
// Tables

TEST(RTFHeader, TextLengthIsOneLessThanTheFirstLineWithoutItsLineEnd) {
  // The arguments are version, charset, default font and default tab, as HeadFixture's Header()
  // fields show.
  TRTFHeader h(1, "ansi", 0, 720);
  EXPECT_EQ(h.HeaderTextLength(), 28);  // "{\rtf1\ansi\deff0\deftab720" is 27 + CR LF
  TRTFHeader wide(12, "mac", 345, 6);
  // The fixed text and CR LF minus one come to 19, and each value adds its own length. For "ansi",
  // 0 and 720 that is 19 + 1 + 4 + 1 + 3 = 28.
  EXPECT_EQ(wide.HeaderTextLength(), 19 + 2 + 3 + 1 + 3);
}

TEST(RTFFontTable, EntriesLookupsAndLengths) {
  TRTFFontTable t;
  EXPECT_EQ(t.NextIndex(), 0);
  // TextLength grows by each entry's Text length. "{\f5\fnil Arial;}" is 17 and the "Courier New"
  // entry is 23.
  EXPECT_EQ(t.TextLength(), 11);
  EXPECT_EQ(t.IndexOfName("Arial"), -1);
  t.Add(std::make_unique<TRTFFontTableItem>(5, "nil", "Arial"));
  t.Add(std::make_unique<TRTFFontTableItem>(2, "nil", "Courier New"));
  t.Add(std::make_unique<TRTFFontTableItem>(7, "nil", "ARIAL"));
  EXPECT_EQ(t.Items(0).Text(), "{\\f5\\fnil Arial;}");
  EXPECT_EQ(t.Items(1).Text(), "{\\f2\\fnil Courier New;}");
  EXPECT_EQ(t.IndexOfName("arial"), 0) << "the first match wins, case does not matter";
  EXPECT_EQ(t.IndexOfName("courier new"), 1);
  EXPECT_EQ(t.IndexOfName("Courier"), -1);
  // NextIndex is one past the largest font number, here 7, not the count of entries.
  EXPECT_EQ(t.NextIndex(), 8);
  EXPECT_EQ(t.TextLength(), 11 + 17 + 23 + 17);
  // Three entries hold indexes 0 to 2, so index 3 is out of range.
  EXPECT_THROW(t.Items(3), EListError);
}

TEST(RTFColorTable, EntriesComeFromTheLowThreeBytesAndMatchOnAll32Bits) {
  TRTFColorTableItem red(clRed);
  EXPECT_EQ(red.Text(), "\\red255\\green0\\blue0;");
  EXPECT_EQ(TRTFColorTableItem(clBlack).Text(), "\\red0\\green0\\blue0;");
  // TColor keeps red in the low byte. 0x7F102030 gives red 0x30, green 0x20 and blue 0x10, and
  // Color() drops the top byte.
  TRTFColorTableItem mixed(static_cast<TColor>(0x7F102030));
  EXPECT_EQ(mixed.Red, 0x30);
  EXPECT_EQ(mixed.Green, 0x20);
  EXPECT_EQ(mixed.Blue, 0x10);
  EXPECT_EQ(mixed.Color(), 0x102030);

  TRTFColorTable t;
  EXPECT_EQ(t.LastIndex(), -1);
  EXPECT_EQ(t.TextLength(), 12);
  t.Add(std::make_unique<TRTFColorTableItem>(clBlack));
  t.Add(std::make_unique<TRTFColorTableItem>(0x102030));
  EXPECT_EQ(t.IndexOfColor(0x102030), 1);
  // IndexOfColor compares all 32 bits, so a top byte stops a match with the stored 0x102030.
  EXPECT_EQ(t.IndexOfColor(0x7F102030), -1);
  EXPECT_EQ(t.IndexOfColor(clWhite), -1);
  EXPECT_EQ(t.LastIndex(), 1);
  // Black's entry is 19 characters. 0x102030 gives "\red48\green32\blue16;", which is 22.
  EXPECT_EQ(t.TextLength(), 12 + 19 + 22);
}

// ------------------------------------------------------------------------------------------------
// Writer

class TNullExporter : public TVorta {};

const std::string kHead =
    "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
    "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}}\r\n"
    "{\\colortbl\\red0\\green0\\blue0;}\r\n";

// A writer on stream with the exporter's head: two fonts "Arial" and black.
struct HeadFixture {
  // Adding entries writes nothing, so both fonts and black must be added before their Write calls
  // for them to appear in the tables.
  explicit HeadFixture(TStream& stream) : w(owner, stream) {
    w.OpenGroup();
    w.WriteHeader();
    w.AddFont(std::make_unique<TRTFFontTableItem>(0, "nil", "Arial"));
    w.AddFont(std::make_unique<TRTFFontTableItem>(1, "nil", "Arial"));
    w.WriteFontTable();
    w.AddColor(std::make_unique<TRTFColorTableItem>(clBlack));
    w.WriteColorTable();
  }
  // Members are built in declaration order, so owner exists before w takes it by reference.
  TNullExporter owner;
  TVRTFWriter w;
};

TFont MakeFont(const std::string& name, int size) {
  TFont f;
  f.Name = name;
  f.Size = size;
  return f;
}

TEST(RTFWriter, HeadWithTwoFontsAndBlack) {
  TMemoryStream m;
  HeadFixture h(m);
  EXPECT_EQ(m.DataString(), kHead);
  EXPECT_EQ(h.w.Header().Version, 1);
  EXPECT_EQ(h.w.Header().CharSet, "ansi");
  EXPECT_EQ(h.w.Header().DefaultFont, 0);
  EXPECT_EQ(h.w.Header().DefaultTab, 720);
}

TEST(RTFWriter, SmallOperationsWriteTheirExactText) {
  TMemoryStream m;
  TNullExporter owner;
  TVRTFWriter w(owner, m);
  EXPECT_EQ(w.AlignmentText(ecaLeft), "\\ql");
  EXPECT_EQ(w.AlignmentText(ecaCenter), "\\qc");
  EXPECT_EQ(w.AlignmentText(ecaRight), "\\qr");
  // An alignment value the writer does not know gives an empty text.
  EXPECT_EQ(w.AlignmentText(7), "");
  w.OpenGroup();
  w.WritePar();
  w.CloseGroup();
  w.AddFont(std::make_unique<TRTFFontTableItem>(0, "nil", "X"));
  w.AddColor(std::make_unique<TRTFColorTableItem>(clRed));
  EXPECT_EQ(m.DataString(), "{\\par\r\n}") << "adding entries writes nothing";
}

TEST(RTFWriter, FontRefOfAKnownNameInsertsNothing) {
  TMemoryStream m;
  HeadFixture h(m);
  // A size of 10 becomes \fs20, twice the point size. The name matches case-insensitively at the
  // first of the two Arial entries. With false, nothing is written.
  EXPECT_EQ(h.w.FontRef(MakeFont("arial", 10), false), "\\f0\\fs20");
  EXPECT_EQ(m.DataString(), kHead);
  EXPECT_EQ(h.w.FontRef(MakeFont("ARIAL", 9), true), "\\f0\\fs18");
  // With true, the reference is also written, followed by CR LF.
  EXPECT_EQ(m.DataString(), kHead + "\\f0\\fs18\r\n");
}

TEST(RTFWriter, NewFontAndColourAreInsertedBeforeTheirTablesClosingBraces) {
  TMemoryStream m;
  HeadFixture h(m);
  const std::string body = "\\f0\\fs20\r\n\\pard\\intbl{x}\\cell\\row\r\n";
  h.w.Write(body);
  // Courier is unknown, so it takes NextIndex 2. Its entry goes inside the font table already in
  // the stream, and the body after it is shifted.
  EXPECT_EQ(h.w.FontRef(MakeFont("Courier", 9), false), "\\f2\\fs18");
  EXPECT_EQ(h.w.Fonts().Count(), 3);
  EXPECT_EQ(m.DataString(),
            "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
            "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}{\\f2\\fnil Courier;}}\r\n"
            "{\\colortbl\\red0\\green0\\blue0;}\r\n" +
                body);
  // 19 is the length of "{\f2\fnil Courier;}".
  EXPECT_EQ(m.Size(), static_cast<std::int64_t>(kHead.size() + body.size() + 19));
  EXPECT_EQ(m.Position(), m.Size()) << "writing continues at the end";

  EXPECT_EQ(h.w.ColorRef(clRed, false), "\\cf1");
  const std::string withRed =
      "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
      "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}{\\f2\\fnil Courier;}}\r\n"
      "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n" +
      body;
  EXPECT_EQ(m.DataString(), withRed);
  EXPECT_EQ(h.w.ColorRef(clRed, false), "\\cf1") << "asked again: found";
  // A background reference uses \cbpat with the same colour index.
  EXPECT_EQ(h.w.ColorRef(clRed, true), "\\cbpat1");
  EXPECT_EQ(m.DataString(), withRed);

  // A later font with a non-ASCII name still lands inside the font table, and the colour after it
  // inside the colour table.
  EXPECT_EQ(h.w.FontRef(MakeFont("Gr\xc3\xbc" "n;", 12), true), "\\f3\\fs24");
  // The colour table now starts later because the font table grew, yet the new green entry still
  // lands inside it as index 2.
  EXPECT_EQ(h.w.ColorRef(0x00FF00, false), "\\cf2");
  EXPECT_EQ(m.DataString(),
            "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
            "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}{\\f2\\fnil Courier;}{\\f3\\fnil Gr\\u252?n\\'3b;}}\r\n"
            "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}\r\n" +
                body + "\\f3\\fs24\r\n");
}

TEST(RTFWriter, SpecialColoursResolveToFixedRGBAndMatchTheirEntry) {
  TMemoryStream m;
  HeadFixture h(m);
  EXPECT_EQ(h.w.ColorRef(clDefault, false), "\\cf0") << "default text colour is black";
  EXPECT_EQ(h.w.ColorRef(clNone, false), "\\cf0");
  EXPECT_EQ(h.w.ColorRef(-7 /* clWindowText */, false), "\\cf0");
  EXPECT_EQ(m.DataString(), kHead);
  // The default background resolves to white. White is not yet in the table, so it is inserted as
  // index 1, and clWhite then finds it.
  EXPECT_EQ(h.w.ColorRef(clDefault, true), "\\cbpat1") << "default background is white";
  EXPECT_EQ(h.w.ColorRef(clWhite, true), "\\cbpat1");
  // A top byte never adds an entry of the same red, green and blue again.
  EXPECT_EQ(h.w.ColorRef(static_cast<TColor>(0x020000FF), false), "\\cf2");
  EXPECT_EQ(h.w.ColorRef(static_cast<TColor>(0x020000FF), false), "\\cf2");
  // clRed resolves to the entry added for 0x020000FF, so the count stays at three.
  EXPECT_EQ(h.w.ColorRef(clRed, false), "\\cf2");
  EXPECT_EQ(h.w.Colors().Count(), 3);
  EXPECT_EQ(m.DataString(),
            "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
            "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}}\r\n"
            "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}\r\n");
}

TEST(RTFWriter, InsertTextWorksOnAFileStreamAndRejectsOffsetsOutsideTheDocument) {
  const std::string dir = NewTempDir("rtfwriter");
  const std::string path = dir + "/insert.rtf";
  {
    TFileStream f(path, fmCreate);
    HeadFixture h(f);
    std::string rows;
    // Five thousand rows give the insertions a long tail of the file to move.
    for (int i = 0; i < 5000; ++i) rows += "\\pard\\intbl{row " + std::to_string(i) + "}\\cell\\row\r\n";
    h.w.Write(rows);
    EXPECT_EQ(h.w.FontRef(MakeFont("Courier", 9), false), "\\f2\\fs18");
    EXPECT_EQ(h.w.ColorRef(clBlue, false), "\\cf1");
    h.w.CloseGroup();
    // One past the end and a negative offset both throw. An offset equal to the size appends, as
    // InsertAtTheEndAppends shows.
    EXPECT_THROW(h.w.InsertText(f.Size() + 1, "x"), Exception);
    EXPECT_THROW(h.w.InsertText(-1, "x"), Exception);
    // The stream is closed before ReadBytes reads the file back by its path.
    f.Close();
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(0, 140),
              std::string("{\\rtf1\\ansi\\deff0\\deftab720\r\n"
                          "{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil Arial;}{\\f2\\fnil Courier;}}\r\n"
                          "{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue255;}\r\n")
                  .substr(0, 140));
    EXPECT_EQ(bytes.size(), kHead.size() + 19 + 21 + rows.size() + 1);
    // The rows and the closing brace come out unchanged behind the two insertions.
    EXPECT_EQ(bytes.substr(bytes.size() - rows.size() - 1), rows + "}");
  }
  RemoveTempDirUnlessFailed(dir);
}

TEST(RTFWriter, InsertAtTheEndAppends) {
  TMemoryStream m;
  TNullExporter owner;
  TVRTFWriter w(owner, m);
  w.Write("ab");
  // Inserting at 1 in "ab" gives "aXb". Offset 3 then equals the size, so Y is appended, and Write
  // goes on at the end to give "aXbYZ".
  w.InsertText(1, "X");
  w.InsertText(3, "Y");
  w.Write("Z");
  EXPECT_EQ(m.DataString(), "aXbYZ");
}

}  // namespace
