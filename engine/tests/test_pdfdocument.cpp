#include <algorithm>
#include <charconv>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/PdfDocument.h"
#include "pdf/PdfLines.h"
#include "exceptions.h"
#include "locale.h"
#include "pdf_test_util.h"
#include "streams.h"
#include "text_export_util.h"

using namespace pdftest;

namespace {

// Four fonts named as the exporter names them.
struct FourFonts {
  TPDFFont data{"DataFont"}, caption{"CaptionFont"}, header{"HeaderFont"}, footer{"FooterFont"};
  void AddTo(TPDFDocument& doc) {
    doc.AddFont(data);
    doc.AddFont(caption);
    doc.AddFont(header);
    doc.AddFont(footer);
  }
};

// What a document writes between two marks: the bytes an operation adds to the stream.
class Recorder {
public:
  explicit Recorder(TMemoryStream& m) : m_(m), mark_(m.Size()) {}
  std::string Take() {
    const std::string all = m_.DataString();
    std::string piece = all.substr(static_cast<std::size_t>(mark_));
    mark_ = m_.Size();
    return piece;
  }

private:
  TMemoryStream& m_;
  std::int64_t mark_;
};

class PdfDocumentTest : public ::testing::Test {
protected:
  ScopedFormatSettings locale_{TFormatSettings()};
};

// Size times characters times the mean width of Helvetica's printable ASCII, truncated.
int HelveticaMean(int sizeTimesChars) {
  int sum = 0;
  for (int c = 0x20; c < 0x7F; ++c) sum += PDFFontWidths(poHelvetica, poWinAnsiEncoding)[static_cast<std::size_t>(c)];
  return static_cast<int>(static_cast<double>(sizeTimesChars) * sum / 95.0 / 1000.0);
}

// A document with one page: a text, a line, a rectangle, four fonts.
std::string OnePageDocument() {
  TMemoryStream m;
  FourFonts fonts;
  {
    TPDFDocument doc(m);
    doc.BeginDoc();
    fonts.AddTo(doc);
    doc.NewPage();
    doc.SetFont(fonts.data);
    doc.TextOut(84, 769, "Hello \\(world\\)", 0);
    doc.DrawLine(clRed, 84, 760.5, 552, 760.5);
    doc.FillRect(clYellow, 84, 700, 100.25, 20);
    doc.EndDoc();
  }
  return m.DataString();
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Measures and text conversion

TEST_F(PdfDocumentTest, TextWidthSumsTheFontsWidthsAndTruncates) {
  EXPECT_EQ(PDFTextWidth("Ab", 10, poHelvetica, poWinAnsiEncoding), 12);  // 6.67 + 5.56
  EXPECT_EQ(PDFTextWidth("", 10, poHelvetica, poWinAnsiEncoding), 0);
  EXPECT_EQ(PDFTextWidth("W", 12, poHelvetica, poWinAnsiEncoding), 11);  // 11.328
  EXPECT_EQ(PDFTextWidth(std::string("\xFF\x00", 2), 10, poHelvetica, poWinAnsiEncoding), 5);  // 5.00 + 0
  EXPECT_EQ(PDFTextWidth("Ab", 10, poCourier, poWinAnsiEncoding), 12);
  EXPECT_EQ(PDFTextWidth("iiii", 10, poCourierBold, poWinAnsiEncoding), 24);
  EXPECT_EQ(PDFTextWidth("Ab", 10, poTimesRoman, poWinAnsiEncoding), 12);  // 7.22 + 5.00
}

// Each standard font's own glyph widths, in the encoding written.
TEST_F(PdfDocumentTest, WidthsAreEachFontsGlyphWidths) {
  struct Case { TPDFFontName font; TPDFFontEncoding encoding; unsigned char byte; int width; };
  for (const Case& c : std::vector<Case>{{poHelvetica, poWinAnsiEncoding, 0xDC, 722},   // Udieresis
                                         {poHelvetica, poWinAnsiEncoding, 0xEF, 278},   // idieresis
                                         {poHelvetica, poWinAnsiEncoding, 0xE9, 556},   // eacute
                                         {poHelvetica, poWinAnsiEncoding, 'i', 222},
                                         {poHelvetica, poWinAnsiEncoding, 'm', 833},
                                         {poHelvetica, poWinAnsiEncoding, 0x80, 556},   // Euro
                                         {poHelvetica, poWinAnsiEncoding, 0x27, 191},   // quotesingle
                                         {poHelvetica, poStandardEncoding, 0x27, 222},  // quoteright
                                         {poHelvetica, poMacRomanEncoding, 0x86, 722},  // Udieresis
                                         {poHelveticaBold, poWinAnsiEncoding, 'i', 278},
                                         {poTimesRoman, poWinAnsiEncoding, 'm', 778},
                                         {poTimesItalic, poWinAnsiEncoding, 0xE9, 444},
                                         // Symbol and ZapfDingbats have no glyph named "a": 0,
                                         // the byte draws nothing; digits are Symbol's own.
                                         {poSymbol, poWinAnsiEncoding, 'a', 0},
                                         {poZapfDingbats, poWinAnsiEncoding, 'a', 0},
                                         {poSymbol, poWinAnsiEncoding, '7', 500},
                                         {poZapfDingbats, poWinAnsiEncoding, ' ', 278},
                                         {poHelvetica, poWinAnsiEncoding, 0x1F, 0}})
    EXPECT_EQ(PDFFontWidths(c.font, c.encoding)[c.byte], c.width) << c.font << " " << c.encoding << " " << int(c.byte);
  // Courier is fixed-pitch: 600 for every printable byte of every encoding that has a glyph there.
  for (TPDFFontName font : {poCourier, poCourierBold, poCourierOblique, poCourierBoldOblique})
    for (TPDFFontEncoding encoding : {poWinAnsiEncoding, poMacRomanEncoding, poStandardEncoding})
      for (int b = 0x20; b < 0x100; ++b) {
        const int w = PDFFontWidths(font, encoding)[static_cast<std::size_t>(b)];
        EXPECT_TRUE(w == 600 || (w == 0 && encoding != poWinAnsiEncoding)) << font << " " << encoding << " " << b;
      }
}

// A text of printable ASCII measures as the sum of its bytes' widths in points, truncated: also
// where that sum lands on a whole point or just below one, for short and long texts and any size.
TEST_F(PdfDocumentTest, TextWidthOfPlainTextIsTheTruncatedSumOfItsWidths) {
  TMemoryStream m;
  TPDFDocument doc(m);
  doc.BeginDoc();
  doc.NewPage();
  std::vector<std::string> texts = {"",
                                    "Ab",
                                    std::string(10, '#'),  // 5.999... at size 1
                                    std::string(80, ' '),
                                    std::string(100, 'm'),
                                    "Customer 12345 Zo, \"quoted\"",
                                    "-1234.56",
                                    "a(b)c\\d~",
                                    std::string(4096, 'W'),
                                    std::string(4097, 'W'),
                                    std::string(5000, 'i')};
  for (char c = 0x20; c < 0x7F; ++c)
    for (std::size_t n : {1, 2, 3, 5, 10, 20, 25, 40, 50, 80, 100, 125, 200, 250})
      texts.emplace_back(n, c);
  std::uint32_t seed = 12345;
  for (int k = 0; k < 300; ++k) {
    std::string t;
    for (std::size_t n = (seed >> 8) % 40; n > 0; --n) {
      seed = seed * 1103515245u + 12345u;
      t += static_cast<char>(0x20 + (seed >> 16) % 95);
    }
    seed = seed * 1103515245u + 12345u;
    texts.push_back(t);
  }
  for (TPDFFontName font : {poHelvetica, poCourier, poTimesBold})
    for (int size : {1, 2, 6, 9, 10, 11, 12, 24, 72, 999, 1000, 1001, 0, -7}) {
      TPDFFont f("DataFont");
      f.FontSize = size;
      f.BaseFont = font;
      doc.SetFont(f);
      for (const std::string& t : texts)
        EXPECT_EQ(doc.TextWidth(t), PDFTextWidth(t, size, font, poWinAnsiEncoding))
            << "font " << font << " size " << size << ": " << t.substr(0, 30);
    }
}

// A text measured with its widest word gives the width TextWidth gives it, and the widest of the
// TextWidths of its words (the parts between blanks): where sums land on whole points, for texts
// beyond the font's encoding (laid out), in every font and at every size.
TEST_F(PdfDocumentTest, TheWidestWordIsTheWidestTextWidthOfTheWordsBetweenBlanks) {
  TMemoryStream m;
  TPDFDocument doc(m);
  doc.BeginDoc();
  doc.NewPage();
  std::vector<std::string> texts = {"",
                                    " ",
                                    "   ",
                                    "word",
                                    "  two  blanks  ",
                                    std::string(10, '#') + " " + std::string(5, '#'),  // whole points at size 1
                                    "Order 1234567 for Zo\xC3\xAB",
                                    "Order 7 for Zo\xC3\xAB\nsecond line",
                                    "tab\tinside a word",
                                    "\xD0\x96\xD1\x83\xD0\xBA \xD0\xB8 mixed \xE2\x82\xAC" "1",
                                    "\xE2\x9D\xA4 heart",
                                    std::string(4096, 'W'),
                                    std::string(3000, 'i') + " " + std::string(1200, 'm')};
  std::uint32_t seed = 4711;
  for (int k = 0; k < 300; ++k) {
    std::string t;
    for (std::size_t n = (seed >> 8) % 40; n > 0; --n) {
      seed = seed * 1103515245u + 12345u;
      const unsigned pick = (seed >> 16) % 100;
      t += pick < 20 ? ' ' : static_cast<char>(0x20 + (seed >> 16) % 95);
    }
    seed = seed * 1103515245u + 12345u;
    texts.push_back(t);
  }
  for (TPDFFontName font : {poHelvetica, poCourier, poTimesBold, poSymbol})
    for (int size : {1, 2, 6, 9, 10, 12, 24, 1000, 1001, 0}) {
      TPDFFont f("DataFont");
      f.FontSize = size;
      f.BaseFont = font;
      doc.SetFont(f);
      for (const std::string& t : texts) {
        int widest = 0;
        for (std::size_t at = 0; at < t.size();) {
          std::size_t end = t.find(' ', at);
          if (end == std::string::npos) end = t.size();
          if (end > at) widest = std::max(widest, doc.TextWidth(std::string_view(t).substr(at, end - at)));
          at = end + 1;
        }
        bool laidOut = false, laidOutAlone = false;
        int word = -1;
        const int alone = doc.TextWidth(t, laidOutAlone);
        EXPECT_EQ(doc.TextWidth(t, laidOut, word), alone) << "font " << font << " size " << size << ": " << t.substr(0, 30);
        EXPECT_EQ(laidOut, laidOutAlone) << t.substr(0, 30);
        EXPECT_EQ(word, widest) << "font " << font << " size " << size << ": " << t.substr(0, 30);
      }
    }
}

// The beginning of a text that fits a width is the longest whose truncated sum of widths is no
// more than it, also where a longer one's sum lands on that width's next whole point or just below
// it, in whole characters of the font's encoding beyond ASCII too.
TEST_F(PdfDocumentTest, FittingLengthIsTheLongestBeginningNoWiderThanTheWidth) {
  TMemoryStream m;
  TPDFDocument doc(m);
  doc.BeginDoc();
  doc.NewPage();
  // Each text as UTF-8 and as the bytes of WinAnsiEncoding, character by character.
  struct TText {
    std::vector<std::string> utf8, bytes;
  };
  std::vector<TText> texts;
  auto add = [&texts](const std::vector<std::pair<std::string, std::string>>& chars, std::size_t times) {
    TText t;
    for (std::size_t k = 0; k < times; ++k)
      for (const auto& [u, b] : chars) {
        t.utf8.push_back(u);
        t.bytes.push_back(b);
      }
    texts.push_back(t);
  };
  add({{"#", "#"}}, 30);  // 5.999... per ten at size 1
  add({{"i", "i"}}, 50);
  add({{"W", "W"}, {" ", " "}}, 20);
  add({{"Z", "Z"}, {"o", "o"}, {"\xC3\xAB", "\xEB"}, {",", ","}, {" ", " "}}, 6);
  add({{"\xE2\x82\xAC", "\x80"}, {"1", "1"}}, 12);
  for (TPDFFontName font : {poHelvetica, poCourier, poTimesBold})
    for (int size : {1, 6, 10, 12, 1000, 1001}) {
      TPDFFont f("DataFont");
      f.FontSize = size;
      f.BaseFont = font;
      doc.SetFont(f);
      for (const TText& t : texts) {
        std::string utf8, bytes;
        std::vector<int> widths{0};  // of each beginning, in characters
        std::vector<std::size_t> ends{0};
        for (std::size_t k = 0; k < t.utf8.size(); ++k) {
          utf8 += t.utf8[k];
          bytes += t.bytes[k];
          widths.push_back(PDFTextWidth(bytes, size, font, poWinAnsiEncoding));
          ends.push_back(utf8.size());
        }
        for (int width = -1; width <= widths.back() + 1; width += std::max(1, widths.back() / 97)) {
          std::size_t expected = 0;
          while (expected + 1 < ends.size() && widths[expected + 1] <= width) ++expected;
          EXPECT_EQ(doc.FittingLength(utf8, width), ends[expected])
              << "font " << font << " size " << size << " width " << width << ": " << utf8.substr(0, 30);
        }
        // Every width a beginning has, and the point below it.
        for (std::size_t k = 1; k < widths.size(); ++k)
          for (int width : {widths[k] - 1, widths[k]}) {
            std::size_t expected = 0;
            while (expected + 1 < ends.size() && widths[expected + 1] <= width) ++expected;
            EXPECT_EQ(doc.FittingLength(utf8, width), ends[expected])
                << "font " << font << " size " << size << " width " << width << ": " << utf8.substr(0, 30);
          }
      }
    }
}

// Each line a text is broken into comes with its TextWidth, whether the line ends at a blank, at
// a "_", "-" or "/", between characters or with the text, whether its width lies on a whole point
// (Courier's at sizes of 5 points) or not, and in texts with characters beyond the font's encoding;
// the lines are the text's own bytes in order, less the blanks they break at.
// Whether a text needs laid-out glyphs: a character of every kind at every place of texts around the
// eight bytes the check takes at a time.
TEST_F(PdfDocumentTest, ATextNeedsLayingOutWhereAndOnlyWhereTheEncodingLacksACharacter) {
  TMemoryStream m;
  TPDFDocument doc(m);
  const std::vector<std::pair<std::string, bool>> kinds = {
      {"(", false}, {"\\", false}, {"~", false}, {"\xC3\xAB", false},  // e with diaeresis: WinAnsi has it
      {"\n", true}, {"\x7F", true}, {"\xD0\x96", true}, {"\xF0\x9F\x98\x80", true}};
  for (const auto& [kind, needs] : kinds)
    for (std::size_t length = 1; length <= 20; ++length)
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(at, 'a');
        text += kind;
        text += std::string(length - at - 1, 'z');
        EXPECT_EQ(doc.NeedsLayout(text), needs) << "kind " << static_cast<int>(static_cast<unsigned char>(kind[0]))
                                                << ", length " << length << ", at " << at;
      }
  EXPECT_FALSE(doc.NeedsLayout(""));
  EXPECT_FALSE(doc.NeedsLayout("all printable ASCII: 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"));
}

TEST_F(PdfDocumentTest, BrokenLinesComeWithTheirWidths) {
  TMemoryStream m;
  TPDFDocument doc(m);
  doc.BeginDoc();
  doc.NewPage();
  const std::vector<std::string> texts = {"Customer 12345 Zo\xC3\xAB, \"quoted\"",
                                          "Customer 13 Zo\xC3\xAB, \"quoted\"\nsecond line",
                                          "2024-01-01 00:00:00",
                                          "a_b-c/d_e-f/g_hijklmnopqrstuvwxyz",
                                          "  lead  and  trail  ",
                                          "\xD0\x96\xD1\x83\xD0\xBA \xD0\xB8 \xD1\x91\xD0\xB6 mixed \xE2\x82\xAC" "1",
                                          "WWWWWWWWWW iiiiiiiiii (x) \\y\\",
                                          std::string(300, 'm') + " " + std::string(300, 'i')};
  std::size_t lines = 0;
  for (TPDFFontName font : {poHelvetica, poCourier, poTimesBold})
    for (int size : {1, 5, 10, 12, 1000, 1001}) {
      TPDFFont f("DataFont");
      f.FontSize = size;
      f.BaseFont = font;
      doc.SetFont(f);
      for (const std::string& t : texts)
        for (int width : {0, 1, 7, 30, 64, 100, 1000}) {
          std::vector<TPDFLine> broken;
          PDFBreakLines(doc, t, width, broken);
          std::string joined, blankless;
          for (const TPDFLine& line : broken) {
            EXPECT_EQ(line.Width, doc.TextWidth(line.Text))
                << "font " << font << " size " << size << " width " << width << ": " << line.Text;
            ASSERT_GE(line.Text.data(), t.data());
            ASSERT_LE(line.Text.data() + line.Text.size(), t.data() + t.size());
            joined += line.Text;
            ++lines;
          }
          for (char c : t)
            if (c != ' ') blankless += c;
          joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
          EXPECT_EQ(joined, blankless) << "font " << font << " size " << size << " width " << width;
        }
    }
  EXPECT_GT(lines, 3000u);
}

// Short texts (of bytes as they stand, escaped or beyond ASCII) and all other texts give the same bytes as TextOut,
// at any position and with font names of any length.
TEST_F(PdfDocumentTest, PlainAndOtherTextsGiveTextOutBytes) {
  const std::vector<std::string> texts = {"", "1", "Customer 12345", "a b~c", std::string(511, 'x'),
                                          std::string(512, 'x'), std::string(513, 'x'), std::string(512, 'x') + "(",
                                          "(" + std::string(511, 'x'), "x\\y", "caf\xC3\xA9", "(caf\xC3\xA9)\\ \xC3\xA9",
                                          std::string(254, 'x') + "\xC3\xA9" + std::string(256, ')'),
                                          std::string(70000, 'y')};
  const std::vector<std::pair<int, int>> positions = {{0, 0},  {84, 769}, {7, 10},   {99, 100},
                                                      {999, 1000}, {-3, -2147483647 - 1}, {2147483647, 5}};
  for (const std::string& name : std::vector<std::string>{"F", "DataFont", std::string(61, 'N'), std::string(70, 'N')}) {
    TMemoryStream m;
    TPDFDocument doc(m);
    doc.BeginDoc();
    doc.NewPage();
    TPDFFont f(name);
    f.FontSize = 123;
    doc.SetFont(f);
    Recorder r(m);
    for (const std::string& t : texts) {
      std::string bytes = t;
      for (char& c : bytes)
        if (c == '\t') c = ' ';
      for (std::size_t at; (at = bytes.find("\xC3\xA9")) != std::string::npos;) bytes.replace(at, 2, "\xE9");
      for (const auto& [x, y] : positions) {
        doc.TextOutText(x, y, t, 0);
        const std::string drawn = r.Take();
        doc.TextOut(x, y, PDFEscapeString(bytes), 0);
        EXPECT_EQ(drawn, r.Take()) << name.size() << " " << t.substr(0, 20) << " " << x << " " << y;
      }
    }
  }
}

// Every byte in every place of a text checked eight bytes at a time: printable ASCII goes in as
// TextOut writes it (escaped where it must be); no other byte goes in as it stands.
TEST_F(PdfDocumentTest, EveryByteInEveryPlaceIsWrittenAsItMustBe) {
  TMemoryStream m;
  TPDFDocument doc(m);
  doc.BeginDoc();
  doc.NewPage();
  doc.SetFont(TPDFFont("DataFont"));
  Recorder r(m);
  for (int b = 0; b < 256; ++b)
    for (std::size_t at = 0; at < 17; ++at) {
      std::string t(17, 'x');
      t[at] = static_cast<char>(b);
      doc.TextOutText(84, 769, t, 0);
      const std::string drawn = r.Take();
      if (b >= 0x20 && b < 0x7F) {
        doc.TextOut(84, 769, PDFEscapeString(t), 0);
        EXPECT_EQ(drawn, r.Take()) << "byte " << b << " at " << at;
      } else {
        EXPECT_EQ(drawn.find(t), std::string::npos) << "byte " << b << " at " << at;
      }
    }
}

// Bytes collected in a batch reach the stream as the same bytes in the same order, also across new
// pages (whose offsets and lengths count them) and long texts.
TEST_F(PdfDocumentTest, BatchedDrawingWritesTheSameBytes) {
  auto draw = [](TPDFDocument& doc, bool batched) {
    FourFonts fonts;
    doc.BeginDoc();
    fonts.AddTo(doc);
    doc.NewPage();
    doc.SetFont(fonts.data);
    for (int row = 0; row < 40; ++row) {
      if (batched) doc.BeginBatch();
      doc.TextOutText(10, 700 - row, "cell " + std::to_string(row), 0);
      doc.TextOutText(60, 700 - row, "(x)\\ caf\xC3\xA9 \xD0\x96", row % 3 == 0 ? clRed : 0);
      if (row % 7 == 0) doc.FillRect(clYellow, 1, 2, 3, 4.5);
      if (row == 11) doc.TextOutText(5, 5, std::string(70000, 'a') + "(" + std::string(70000, 'b'), 0);
      if (row % 13 == 12) doc.NewPage();
      doc.DrawLine(clBlack, 10, 700 - row, 500, 700 - row);
      if (batched) doc.EndBatch();
    }
    doc.EndDoc();
  };
  TMemoryStream plain, batched;
  {
    TPDFDocument doc(plain);
    draw(doc, false);
  }
  {
    TPDFDocument doc(batched);
    draw(doc, true);
  }
  EXPECT_EQ(batched.DataString(), plain.DataString());
  EXPECT_GT(plain.Size(), 140000);
}

// Each text object selects the document's font as it is when drawn, however it was changed.
TEST_F(PdfDocumentTest, TextObjectsSelectTheCurrentFont) {
  TMemoryStream m;
  TPDFDocument doc(m);
  doc.BeginDoc();
  doc.NewPage();
  TPDFFont f("DataFont");
  f.FontSize = 9;
  doc.SetFont(f);
  Recorder r(m);
  doc.TextOutText(1, 2, "a", 0);
  EXPECT_EQ(r.Take(), "BT\r/DataFont 9 Tf\r1 2 Td (a) Tj\rET\r");
  doc.Font().FontSize = 11;
  doc.TextOutText(-30, 2147483647, "b", 0);
  EXPECT_EQ(r.Take(), "BT\r/DataFont 11 Tf\r-30 2147483647 Td (b) Tj\rET\r");
  doc.Font().ResourceName = "DataFon";
  doc.TextOutText(-2147483647 - 1, 0, "c", 0);
  EXPECT_EQ(r.Take(), "BT\r/DataFon 11 Tf\r-2147483648 0 Td (c) Tj\rET\r");
  // Names of every length against one of their own length that differs in a single byte.
  for (const std::size_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 24}) {
    for (const std::size_t at : {std::size_t{0}, n / 2, n - 1}) {
      std::string name(n, 'a');
      doc.Font().ResourceName = name;
      doc.TextOutText(0, 0, "", 0);
      EXPECT_EQ(r.Take(), "BT\r/" + name + " 11 Tf\r0 0 Td () Tj\rET\r");
      name[at] = 'b';
      doc.Font().ResourceName = name;
      doc.TextOutText(0, 0, "", 0);
      EXPECT_EQ(r.Take(), "BT\r/" + name + " 11 Tf\r0 0 Td () Tj\rET\r") << n << " " << at;
    }
  }
  TPDFFont caption("CaptionFont");
  caption.FontSize = 11;
  doc.SetFont(caption);
  doc.TextOutText(7, 8, "", 0);
  EXPECT_EQ(r.Take(), "BT\r/CaptionFont 11 Tf\r7 8 Td () Tj\rET\r");
  doc.SetFont(f);
  doc.TextOutText(7, 8, "\xD0\x96x", 0);
  EXPECT_EQ(r.Take(), "BT\r/UF1 9 Tf\r7 8 Td <0001> Tj\r/DataFont 9 Tf\r(x) Tj\rET\r");
}

// An average character of a font is the mean width of its printable ASCII characters.
TEST_F(PdfDocumentTest, AverageWidthUsesTheMeanOfTheFontsASCII) {
  struct Case { TPDFFontName font; int size; double chars; int expected; };
  for (const Case& c : std::vector<Case>{{poCourier, 10, 3, 18},
                                         {poCourier, 10, 13, 78},
                                         {poCourierBold, 12, 10, 72},
                                         {poHelvetica, 10, 0, 0},
                                         {poHelvetica, 10, 13, HelveticaMean(10 * 13)},
                                         {poHelvetica, 10, 1.5, HelveticaMean(15)}})
    EXPECT_EQ(PDFAverageWidth(c.size, c.chars, c.font), c.expected) << c.font << " " << c.size << " " << c.chars;
}

// Characters the font's encoding holds are drawn as its bytes in one escaped run, measured by
// the width table; a long text goes out in pieces with the same bytes.
TEST_F(PdfDocumentTest, TextInTheFontEncodingIsOneEscapedRun) {
  struct Case { std::string utf8; TPDFFontEncoding enc; std::string bytes; };
  const std::string longText(200000, 'x');
  const std::vector<Case> cases = {
      {"", poWinAnsiEncoding, ""},
      {"plain (ASCII) \\ ~", poWinAnsiEncoding, "plain (ASCII) \\ ~"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xC5\x92 \xE2\x80\x94 \xC3\xBF", poWinAnsiEncoding, "caf\xE9 \x80 \x8C \x97 \xFF"},
      {"\xC3\xA9\xC2\xA4 \xE2\x80\xA0(", poMacRomanEncoding, "\x8E\xDB \xA0("},
      {"Zo\xC3\xAB, \"quoted\" 1.5", poWinAnsiEncoding, "Zo\xEB, \"quoted\" 1.5"},
      {longText + "(" + longText, poWinAnsiEncoding, longText + "(" + longText},
  };
  for (const Case& c : cases) {
    TMemoryStream m;
    TPDFDocument doc(m);
    doc.BeginDoc();
    doc.NewPage();
    TPDFFont f("DataFont");
    f.FontSize = 9;
    f.FontEncoding = c.enc;
    doc.SetFont(f);
    Recorder r(m);
    doc.TextOutText(84, 769, c.utf8, 0);
    EXPECT_EQ(r.Take(), "BT\r/DataFont 9 Tf\r84 769 Td (" + PDFEscapeString(c.bytes) + ") Tj\rET\r")
        << Visible(c.utf8.substr(0, 40)) << " encoding " << c.enc;
    doc.TextOut(84, 769, PDFEscapeString(c.bytes), 0);
    EXPECT_EQ(r.Take(), "BT\r/DataFont 9 Tf\r84 769 Td (" + PDFEscapeString(c.bytes) + ") Tj\rET\r");
    EXPECT_EQ(doc.TextWidth(c.utf8), PDFTextWidth(c.bytes, 9, poHelvetica, c.enc)) << Visible(c.utf8.substr(0, 40));
    EXPECT_EQ(doc.MissingGlyphCount(), 0);
  }
}

TEST_F(PdfDocumentTest, EscapesTheStringDelimiters) {
  EXPECT_EQ(PDFEscapeString("C:\\temp (1) x)"), "C:\\\\temp \\(1\\) x\\)");
  for (const std::string s : {"", "a", "\\", "((", "x\\)y", "\\\\("})
    EXPECT_EQ(PDFUnescapeString(PDFEscapeString(s)), s);
}

TEST_F(PdfDocumentTest, NumbersUseAPointWhateverTheLocale) {
  TFormatSettings german;
  german.DecimalSeparator = ',';
  german.ThousandSeparator = ".";
  ScopedFormatSettings g(german);
  struct Case { double v; int decimals; const char* expected; };
  for (const Case& c : std::vector<Case>{{783.5, 1, "783.5"},
                                         {1234567.25, 1, "1234567.2"},
                                         {-0.04, 1, "0.0"},
                                         {-12.25, 1, "-12.2"},
                                         {128.0 / 255, 2, "0.50"},
                                         {1, 2, "1.00"},
                                         {0, 2, "0.00"}})
    EXPECT_EQ(PDFNumber(c.v, c.decimals), c.expected) << c.v;
}

// Whole and half points are written without the general conversion: the same text as it gives.
TEST_F(PdfDocumentTest, WholeAndHalfPointsAreWrittenAsTheGeneralConversionWritesThem) {
  auto general = [](double v) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    std::string s(buf, r.ptr);
    return s == "-0.0" ? std::string("0.0") : s;
  };
  for (double v : {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 1.5, -1.5, 84.0, 760.5, 744.0, -12.5, 9.5, 10.0, 99.5, 100.0, 999.0,
                   999.5, 1000.0, 1000.5, -999.5, -1000.0, 999999.5, 4503599627370495.0, 1e14 + 0.5, -1e14 - 0.5, 1e15,
                   -1e15, 1e300, 0.25, -0.25, 2.75, 0.1})
    EXPECT_EQ(PDFNumber(v, 1), general(v)) << v;
}

// ------------------------------------------------------------------------------------------------
// Fonts and boxes

TEST_F(PdfDocumentTest, FontDefaultsAndAssign) {
  TPDFFont f;
  EXPECT_EQ(f.ResourceName, "");
  EXPECT_EQ(f.BaseFont, poHelvetica);
  EXPECT_EQ(f.FontSize, 10);
  EXPECT_EQ(f.FontEncoding, poWinAnsiEncoding);
  EXPECT_EQ(f.FontColor, 0);
  TPDFFont g("X");
  g.BaseFont = poTimesBoldItalic;
  g.FontSize = 14;
  g.FontEncoding = poMacRomanEncoding;
  g.FontColor = clRed;
  f.Assign(g);
  EXPECT_EQ(f, g);
  TPDFBox box(1, 2, 3, 4);
  EXPECT_THROW(f.Assign(box), EAssignError);
  TPDFBox other;
  other.Assign(box);
  EXPECT_EQ(other, box);
  EXPECT_THROW(box.Assign(f), EAssignError);
}

TEST_F(PdfDocumentTest, FontAndEncodingNames) {
  const std::vector<std::string> names = {"Helvetica",   "Helvetica-Bold",      "Helvetica-Oblique",
                                          "Helvetica-BoldOblique", "Courier", "Courier-Bold",
                                          "Courier-Oblique", "Courier-BoldOblique", "Times-Roman",
                                          "Times-Bold",  "Times-Italic",        "Times-BoldItalic",
                                          "Symbol",      "ZapfDingbats"};
  for (int i = 0; i < PDFFontNameCount; ++i) EXPECT_EQ(PDFFontBaseName(static_cast<TPDFFontName>(i)), names[i]);
  const std::vector<std::string> encodings = {"StandardEncoding", "WinAnsiEncoding", "MacRomanEncoding",
                                              "PDFDocEncoding"};
  for (int i = 0; i < PDFFontEncodingCount; ++i)
    EXPECT_EQ(PDFFontEncodingName(static_cast<TPDFFontEncoding>(i)), encodings[i]);
}

TEST_F(PdfDocumentTest, PublishedProperties) {
  TPDFFont f("R");
  for (const char* name : {"BaseFont", "FontSize", "FontEncoding", "FontColor"}) EXPECT_TRUE(IsPublishedProp(f, name));
  EXPECT_FALSE(IsPublishedProp(f, "ResourceName"));
  SetPropValue(f, "FontSize", std::any(12));
  SetPropValue(f, "BaseFont", std::any(static_cast<int>(poCourier)));
  EXPECT_EQ(f.FontSize, 12);
  EXPECT_EQ(f.BaseFont, poCourier);
  TPDFBox box;
  for (const char* name : {"Left", "Bottom", "Right", "Top"}) EXPECT_TRUE(IsPublishedProp(box, name));

  TMemoryStream m;
  TPDFDocument doc(m);
  for (const char* name : {"ObjNumber", "Font", "LineWidth", "LineSpacing", "LineColor", "FillColor", "MediaBox",
                           "TrimBox"})
    EXPECT_TRUE(IsPublishedProp(doc, name)) << name;
  EXPECT_FALSE(GetPropInfo(doc, "ObjNumber")->Set);
  EXPECT_FALSE(GetPropInfo(doc, "LineColor")->Set);
  TPDFBox media(0, 0, 100, 200);
  SetPropValue(doc, "MediaBox", std::any(&media));
  EXPECT_EQ(doc.MediaBox(), media);
  EXPECT_NE(&doc.MediaBox(), &media);  // the setter copies
}

// ------------------------------------------------------------------------------------------------
// The document

TEST_F(PdfDocumentTest, DefaultsAfterCreation) {
  TMemoryStream m;
  TPDFDocument doc(m);
  EXPECT_EQ(doc.ObjNumber(), 0);
  EXPECT_EQ(doc.LineWidth, 1.0);
  EXPECT_EQ(doc.LineSpacing, 1.0);
  EXPECT_EQ(doc.LineColor(), 0);
  EXPECT_EQ(doc.FillColor(), 0);
  EXPECT_EQ(doc.MediaBox(), TPDFBox(0, 0, 612, 792));
  EXPECT_EQ(doc.TrimBox(), TPDFBox(50, 50, 562, 742));
  EXPECT_EQ(m.Size(), 0);  // nothing is written before BeginDoc
}

TEST_F(PdfDocumentTest, OnePageDocumentMatchesGoldenFile) { ExpectGoldenPdf(OnePageDocument(), "pdf/document_one_page.pdf"); }

TEST_F(PdfDocumentTest, ObjectsOfOnePageWithFourFonts) {
  const std::string pdf = OnePageDocument();
  const std::vector<std::string> parts = SplitObjects(pdf);
  ASSERT_EQ(parts.size(), 13u);  // header, 11 objects, xref and trailer
  EXPECT_EQ(parts[0], "%PDF-1.3\r");
  const std::vector<std::string> starts = {
      "1 0 obj\r<< /Length 2 0 R >>\rstream\r\n", "2 0 obj\r", "3 0 obj\r<< /Type /Outlines",
      "4 0 obj\r<< /Type /Font\r/Subtype /Type1\r/Name /DataFont\r",
      "5 0 obj\r<< /Type /Font\r/Subtype /Type1\r/Name /CaptionFont\r",
      "6 0 obj\r<< /Type /Font\r/Subtype /Type1\r/Name /HeaderFont\r",
      "7 0 obj\r<< /Type /Font\r/Subtype /Type1\r/Name /FooterFont\r",
      "8 0 obj\r<< /Font <</DataFont 4 0 R /CaptionFont 5 0 R /HeaderFont 6 0 R /FooterFont 7 0 R  >> "
      "/ProcSet [ /PDF /Text ] >>\rendobj\r",
      "9 0 obj\r<< /Type /Pages\r/Count 1\r/Kids [10 0 R ]\r>>\rendobj\r",
      "10 0 obj\r<< /Type /Page\r/Parent 9 0 R\r/Resources 8 0 R\r/MediaBox [0 0 612 792]\r/TrimBox [50 50 562 742]\r"
      "/Contents 1 0 R\r>>\rendobj\r",
      "11 0 obj\r<< /Type /Catalog \r/Pages 9 0 R \r/Outlines 3 0 R \r>>\rendobj\r"};
  for (std::size_t i = 0; i < starts.size(); ++i)
    EXPECT_EQ(parts[i + 1].substr(0, starts[i].size()), starts[i]) << "object " << i + 1;
  const std::string& tail = parts.back();
  EXPECT_EQ(tail.substr(0, 10), "xref\r0 12\r");
  EXPECT_EQ(CountOf(tail, " n \r") + CountOf(tail, " f \r"), 12);
  EXPECT_NE(tail.find("trailer\r<< /Size 12\r/Root 11 0 R\r>>\rstartxref\r"), std::string::npos);
  EXPECT_EQ(tail.substr(tail.size() - 5), "%%EOF");
}

TEST_F(PdfDocumentTest, CrossReferenceOffsetsPointAtTheirObjects) {
  // 5000 pages: the page tree's kids and the table are longer than a piece the document writes at once.
  for (int pages : {0, 1, 3, 5000}) {
    TMemoryStream m;
    FourFonts fonts;
    {
      TPDFDocument doc(m);
      doc.BeginDoc();
      fonts.AddTo(doc);
      for (int p = 0; p < pages; ++p) {
        doc.NewPage();
        doc.SetFont(fonts.data);
        doc.TextOut(10, 10, "page " + std::to_string(p), clBlue);
      }
      doc.EndDoc();
      const int expectedObjects = 3 * pages + 4 + 4;  // 3N + F + 4 objects
      EXPECT_EQ(doc.ObjNumber(), expectedObjects);
    }
    const std::string pdf = m.DataString();
    const std::size_t startxref = pdf.rfind("startxref\r");
    const std::size_t x = static_cast<std::size_t>(std::stoll(pdf.substr(startxref + 10)));
    ASSERT_EQ(pdf.substr(x, 5), "xref\r");
    std::size_t line = pdf.find('\r', x + 5) + 1;  // after "0 n"
    EXPECT_EQ(pdf.substr(line, 20), "0000000000 65535 f \r");
    line += 20;
    const int n = std::stoi(pdf.substr(x + 7));
    for (int obj = 1; obj < n; ++obj, line += 20) {
      const std::string entry = pdf.substr(line, 20);
      ASSERT_EQ(entry.substr(10), " 00000 n \r") << entry;
      const std::size_t off = static_cast<std::size_t>(std::stoll(entry.substr(0, 10)));
      const std::string opening = std::to_string(obj) + " 0 obj\r";
      EXPECT_EQ(pdf.substr(off, opening.size()), opening) << "pages " << pages << " object " << obj;
    }
    EXPECT_EQ(pdf.substr(line, 8), "trailer\r");
    // The page objects follow the page tree, one kid each.
    const std::size_t tree = pdf.find("/Kids [");
    ASSERT_NE(tree, std::string::npos);
    const int treeObject = 2 * pages + 7;  // after the contents and lengths, outlines, fonts and resources
    std::string kids;
    for (int k = 0; k < pages; ++k) kids += std::to_string(treeObject + 1 + k) + " 0 R ";
    EXPECT_EQ(pdf.compare(tree + 7, kids.size() + 1, kids + "]"), 0) << "pages " << pages;
  }
}

TEST_F(PdfDocumentTest, ObjectNumbersOfSeveralPages) {
  TMemoryStream m;
  FourFonts fonts;
  TPDFDocument doc(m);
  doc.BeginDoc();
  fonts.AddTo(doc);
  doc.NewPage();
  doc.NewPage();
  doc.EndDoc();
  const std::string pdf = m.DataString();
  // Pages 1 and 2: content 1 and 3, lengths 2 and 4; outlines 5, fonts 6-9, resources 10,
  // page tree 11, pages 12 and 13, catalog 14.
  EXPECT_NE(pdf.find("3 0 obj\r<< /Length 4 0 R >>\rstream\r\n"), std::string::npos);
  EXPECT_NE(pdf.find("11 0 obj\r<< /Type /Pages\r/Count 2\r/Kids [12 0 R 13 0 R ]\r"), std::string::npos);
  EXPECT_NE(pdf.find("13 0 obj\r<< /Type /Page\r/Parent 11 0 R\r/Resources 10 0 R\r"), std::string::npos);
  EXPECT_NE(pdf.find("/Contents 3 0 R\r"), std::string::npos);
  EXPECT_NE(pdf.find("14 0 obj\r<< /Type /Catalog \r/Pages 11 0 R \r/Outlines 5 0 R \r"), std::string::npos);
  EXPECT_NE(pdf.find("<< /Size 15\r/Root 14 0 R\r"), std::string::npos);
  EXPECT_EQ(doc.PageRefs(), (std::vector<std::string>{"1 0 R", "3 0 R"}));
}

TEST_F(PdfDocumentTest, ContentStreamAndLengthObject) {
  TMemoryStream m;
  TPDFDocument doc(m);
  doc.BeginDoc();
  Recorder r(m);
  doc.NewPage();
  EXPECT_EQ(r.Take(), "1 0 obj\r<< /Length 2 0 R >>\rstream\r\n");
  doc.SetLineColor(clBlack);  // 18 bytes
  r.Take();
  doc.EndPage();
  EXPECT_EQ(r.Take(), "endstream\rendobj\r2 0 obj\r18 \rendobj\r");
  doc.EndPage();  // a closed page is not closed again
  EXPECT_EQ(r.Take(), "");
  EXPECT_EQ(doc.ObjNumber(), 2);
}

TEST_F(PdfDocumentTest, OperatorsAreWrittenExactly) {
  TMemoryStream m;
  TPDFDocument doc(m);
  doc.BeginDoc();
  doc.NewPage();
  TPDFFont f("DataFont");
  f.FontSize = 12;
  doc.SetFont(f);
  Recorder r(m);
  doc.TextOut(84, 769, "a\\\\b (c)", 0);  // black is current: no colour operator
  EXPECT_EQ(r.Take(), "BT\r/DataFont 12 Tf\r84 769 Td (a\\\\b (c)) Tj\rET\r");
  doc.TextOut(-3, 0, "", clRed);
  EXPECT_EQ(r.Take(), "1.00 0.00 0.00 rg\rBT\r/DataFont 12 Tf\r-3 0 Td () Tj\rET\r");
  doc.LineWidth = 0.5;
  doc.DrawLine(clLime, 84, 783.5, 552.25, 783.5);
  EXPECT_EQ(r.Take(), "0.00 1.00 0.00 RG\r84.0 783.5 m \r552.2 783.5 l \r0.5 w \rS\r");
  doc.DrawLine(clLime, 1, 2, 3, 4);  // same colour: no operator
  EXPECT_EQ(r.Take(), "1.0 2.0 m \r3.0 4.0 l \r0.5 w \rS\r");
  doc.FillRect(0x804020, 10, 20.5, 30, 40);
  EXPECT_EQ(r.Take(), "0.13 0.25 0.50 rg\r10.0 20.5 30.0 40.0 re f\r");
  EXPECT_EQ(doc.SetFillColor(clWhite), 0x804020);
  EXPECT_EQ(r.Take(), "1.00 1.00 1.00 rg\r");
  EXPECT_EQ(doc.SetLineColor(clLime), clLime);  // always written
  EXPECT_EQ(r.Take(), "0.00 1.00 0.00 RG\r");
  EXPECT_EQ(doc.LineColor(), clLime);
  EXPECT_EQ(doc.FillColor(), clWhite);
}

TEST_F(PdfDocumentTest, UnicodeTextSwitchesFontsOnlyWhereItsCharactersNeedIt) {
  TMemoryStream m;
  TPDFDocument doc(m);
  doc.BeginDoc();
  doc.NewPage();
  TPDFFont f("DataFont");
  f.FontSize = 12;
  doc.SetFont(f);
  Recorder r(m);
  // Text the encoding holds gives exactly TextOut's bytes.
  const std::string western = "a\\b (c) caf\xC3\xA9 \xE2\x82\xAC x";
  doc.TextOutText(84, 769, western, 0);
  EXPECT_EQ(r.Take(), "BT\r/DataFont 12 Tf\r84 769 Td (a\\\\b \\(c\\) caf\xE9 \x80 x) Tj\rET\r");
  EXPECT_EQ(doc.TextWidth(western), PDFTextWidth("a\\b (c) caf\xE9 \x80 x", 12, poHelvetica, poWinAnsiEncoding));
  // Cyrillic from the sans-serif face, CJK from another; each font numbers its characters from 1.
  doc.TextOutText(84, 749, "a\xD0\x96\xE6\x97\xA5" "b\xD0\x96", 0);
  EXPECT_EQ(r.Take(), "BT\r/DataFont 12 Tf\r84 749 Td (a) Tj\r/UF1 12 Tf\r<0001> Tj\r/UF2 12 Tf\r<0001> Tj\r"
                      "/DataFont 12 Tf\r(b) Tj\r/UF1 12 Tf\r<0001> Tj\rET\r");
  EXPECT_GT(doc.TextWidth("a\xD0\x96"), PDFTextWidth("a", 12, poHelvetica, poWinAnsiEncoding));
  // A character no font has gets a code of its own in one more font; each drawn one is counted.
  const std::string linearB = "\xF0\x90\x80\x80", clef = "\xEE\x80\x80";  // U+10000, U+E000
  EXPECT_GT(doc.TextWidth(linearB), 0);
  EXPECT_EQ(doc.MissingGlyphCount(), 0);
  doc.TextOutText(84, 729, linearB + clef + linearB, 0);
  EXPECT_EQ(r.Take(), "BT\r/UF3 12 Tf\r84 729 Td <000100020001> Tj\rET\r");
  EXPECT_EQ(doc.MissingGlyphCount(), 3);
  doc.EndDoc();
  const std::string pdf = m.DataString();
  for (const char* s : {"/UF1 ", "/UF2 ", "/UF3 ", "/Subtype /Type0", "/Subtype /CIDFontType2", "/Encoding /Identity-H",
                        "<0001> <0416>", "<0001> <65E5>", "<0001> <D800DC00>", "<0002> <E000>"})
    EXPECT_NE(pdf.find(s), std::string::npos) << s;
  doc.BeginDoc();
  EXPECT_EQ(doc.MissingGlyphCount(), 0);
}

TEST_F(PdfDocumentTest, FontObjectBytes) {
  TMemoryStream m;
  TPDFFont f("F1");
  f.BaseFont = poTimesBoldItalic;
  f.FontEncoding = poMacRomanEncoding;
  {
    TPDFDocument doc(m);
    doc.BeginDoc();
    doc.AddFont(f);
    doc.EndDoc();
  }
  std::string widths;
  for (int w : PDFFontWidths(poTimesBoldItalic, poMacRomanEncoding)) widths += std::to_string(w) + " ";
  const std::string expected = "2 0 obj\r<< /Type /Font\r/Subtype /Type1\r/Name /F1\r/BaseFont /Times-BoldItalic\r"
                               "/Encoding /MacRomanEncoding\r/FirstChar 0\r/LastChar 255\r/Widths [" +
                               widths + "]\r>>\rendobj\r";
  const std::string pdf = m.DataString();
  EXPECT_NE(pdf.find(expected), std::string::npos) << Visible(pdf);
  EXPECT_EQ(widths.substr(0, 2), "0 ");
  EXPECT_EQ(widths.substr(widths.size() - 4), "333 ");  // caron
}

TEST_F(PdfDocumentTest, DocumentWithoutPages) {
  TMemoryStream m;
  {
    TPDFDocument doc(m);
    doc.BeginDoc();
    doc.EndDoc();
  }
  const std::string pdf = m.DataString();
  EXPECT_NE(pdf.find("/Type /Pages\r/Count 0\r/Kids []\r"), std::string::npos);
  EXPECT_NE(pdf.find("<< /Font << >> /ProcSet"), std::string::npos);
  EXPECT_NE(pdf.find("xref\r0 5\r"), std::string::npos);
}

TEST_F(PdfDocumentTest, AddFontRefusesANameThatExistsInAnyCase) {
  TMemoryStream m;
  TPDFDocument doc(m);
  doc.BeginDoc();
  TPDFFont a("DataFont"), b("datafont"), c("Other");
  doc.AddFont(a);
  doc.AddFont(c);
  try {
    doc.AddFont(b);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Font datafont already exists");
  }
  doc.BeginDoc();  // clears the fonts
  EXPECT_NO_THROW(doc.AddFont(b));
}

TEST_F(PdfDocumentTest, FontsAreHeldByReference) {
  TMemoryStream m;
  TPDFFont f("DataFont");
  TPDFDocument doc(m);
  doc.BeginDoc();
  doc.AddFont(f);
  f.BaseFont = poCourier;  // a change before EndDoc reaches the file
  doc.EndDoc();
  EXPECT_NE(m.DataString().find("/BaseFont /Courier\r"), std::string::npos);
}

TEST_F(PdfDocumentTest, BeginDocResetsTheState) {
  TMemoryStream m;
  TPDFDocument doc(m);
  doc.LineWidth = 3;
  doc.LineSpacing = 2;
  doc.SetLineColor(clRed);
  doc.SetFillColor(clBlue);
  m.Clear();
  doc.BeginDoc();
  EXPECT_EQ(doc.LineWidth, 1.0);
  EXPECT_EQ(doc.LineSpacing, 1.0);
  EXPECT_EQ(doc.LineColor(), 0);
  EXPECT_EQ(doc.FillColor(), 0);
  EXPECT_EQ(doc.ObjNumber(), 0);
  EXPECT_EQ(m.DataString(), "%PDF-1.3\r");
}

TEST_F(PdfDocumentTest, DecimalSeparatorIsAPointWhileADocumentExists) {
  TFormatSettings german;
  german.DecimalSeparator = ',';
  german.ThousandSeparator = ".";
  ScopedFormatSettings g(german);
  TMemoryStream m;
  {
    TPDFDocument doc(m);
    EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
    EXPECT_EQ(FormatSettings().ThousandSeparator, ",");  // never the same as the decimal separator
    doc.BeginDoc();
    doc.NewPage();
    doc.DrawLine(0, 1.5, 2.5, 3.5, 4.5);
    doc.EndDoc();
  }
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
  EXPECT_EQ(FormatSettings().ThousandSeparator, ".");
  EXPECT_NE(m.DataString().find("1.5 2.5 m \r3.5 4.5 l \r1.0 w \r"), std::string::npos);
}

TEST_F(PdfDocumentTest, ReadersAcceptTheDocument) {
  const std::string dir = textexport::NewTempDir("pdfdoc");
  for (int pages : {0, 1, 4}) {
    TMemoryStream m;
    FourFonts fonts;
    fonts.caption.BaseFont = poTimesBold;
    {
      TPDFDocument doc(m);
      doc.SetMediaBox(TPDFBox(0, 0, 594, 840));
      doc.SetTrimBox(TPDFBox(84, 56, 552, 784));
      doc.BeginDoc();
      fonts.AddTo(doc);
      for (int p = 0; p < pages; ++p) {
        doc.NewPage();
        doc.SetFont(p % 2 ? fonts.caption : fonts.data);
        doc.TextOut(84, 769, PDFEscapeString("Page " + std::to_string(p + 1) + " (caf\xE9) \\"),
                    clNavy);
        doc.DrawLine(clRed, 84, 760, 552, 760);
        doc.FillRect(clSilver, 84, 700, 200, 20);
      }
      doc.EndDoc();
    }
    const std::string path = dir + "/doc" + std::to_string(pages) + ".pdf";
    m.SaveToFile(path);
    ExpectQpdfClean(path);
    EXPECT_EQ(QpdfPageCount(path), pages);
    if (pages > 0) {
      const std::string text = PdfToText(path, false);
      for (int p = 1; p <= pages; ++p)
        EXPECT_NE(text.find("Page " + std::to_string(p) + " (caf\xC3\xA9) \\"), std::string::npos) << text;
    }
  }
  textexport::RemoveTempDirUnlessFailed(dir);
}

// ------------------------------------------------------------------------------------------------
// Shaping, bidirectional order and control characters

namespace {

// The hexadecimal codes of the text object's embedded-font strings, in drawing order.
std::vector<std::string> HexCodes(const std::string& content) {
  std::vector<std::string> codes;
  for (std::size_t p = content.find('<'); p != std::string::npos; p = content.find('<', p + 1)) {
    if (p + 1 < content.size() && content[p + 1] == '<') {
      p = content.find(">>", p);
      if (p == std::string::npos) break;
      continue;
    }
    const std::size_t end = content.find('>', p);
    for (std::size_t k = p + 1; k + 4 <= end; k += 4) codes.push_back(content.substr(k, 4));
    p = end;
  }
  return codes;
}

// A document on one page with the data font (Helvetica 10) added and current.
struct OnePage {
  TMemoryStream m;
  TPDFFont font{"DataFont"};
  TPDFDocument doc{m};
  OnePage() {
    doc.BeginDoc();
    doc.AddFont(font);
    doc.NewPage();
    doc.SetFont(font);
  }
  // The bytes of one text object drawn at (84, 700).
  std::string Draw(const std::string& utf8) {
    Recorder r(m);
    doc.TextOutText(84, 700, utf8, 0);
    return r.Take();
  }
};

}  // namespace

// Right-to-left characters are drawn from right to left: the first character's glyph is the last
// drawn. Readers turn them back from the glyphs' characters: no ActualText.
TEST_F(PdfDocumentTest, RightToLeftTextIsDrawnFromRightToLeft) {
  OnePage p;
  TPDFDocument& doc = p.doc;
  TMemoryStream& m = p.m;
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // shin lamed vav final-mem
  const std::string content = p.Draw(shalom);
  EXPECT_EQ(content, "BT\r/UF1 10 Tf\r84 700 Td <0001000200030004> Tj\rET\r");
  doc.EndDoc();
  const std::string pdf = m.DataString();
  // Code 1 is the first glyph drawn, the final mem.
  for (const char* s : {"<0001> <05DD>", "<0002> <05D5>", "<0003> <05DC>", "<0004> <05E9>"})
    EXPECT_NE(pdf.find(s), std::string::npos) << s;
  EXPECT_EQ(pdf.find("ActualText"), std::string::npos);
}

// Arabic letters take their joining forms: the same letter gets another glyph at the start and at
// the end of a word. A lam-alef ligature is one glyph for two characters.
TEST_F(PdfDocumentTest, ArabicIsShapedIntoJoiningForms) {
  OnePage p;
  TPDFDocument& doc = p.doc;
  TMemoryStream& m = p.m;
  const std::string meem = "\xD9\x85";
  const std::vector<std::string> joined = HexCodes(p.Draw(meem + meem));
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_NE(joined[0], joined[1]);  // the final form (drawn first, at the left) and the initial form
  const std::vector<std::string> isolated = HexCodes(p.Draw(meem));
  ASSERT_EQ(isolated.size(), 1u);
  EXPECT_NE(isolated[0], joined[0]);
  EXPECT_NE(isolated[0], joined[1]);
  const std::vector<std::string> lamAlef = HexCodes(p.Draw("\xD9\x84\xD8\xA7"));
  EXPECT_EQ(lamAlef.size(), 1u);
  doc.EndDoc();
  // The ligature's characters are listed from right to left, as readers turn them back.
  EXPECT_NE(m.DataString().find("> <06270644>"), std::string::npos);
}

// A combining mark is drawn with its letter from the face that has both, placed by shaping; the
// text layer keeps the characters as they are.
TEST_F(PdfDocumentTest, CombiningMarksAreShapedWithTheirLetter) {
  OnePage p;
  TPDFDocument& doc = p.doc;
  TMemoryStream& m = p.m;
  const std::string content = p.Draw("xe\xCC\x81y");
  EXPECT_EQ(content.find("(xe)"), std::string::npos) << Visible(content);
  EXPECT_NE(content.find("BT\r/DataFont 10 Tf\r84 700 Td (x) Tj\r/UF1 10 Tf\r"), std::string::npos) << Visible(content);
  EXPECT_GT(doc.TextWidth("xe\xCC\x81y"), doc.TextWidth("xy"));
  doc.EndDoc();
  const std::string dir = textexport::NewTempDir("pdfdoc");
  const std::string path = dir + "/marks.pdf";
  WriteBytes(path, m.DataString());
  EXPECT_NE(PdfToText(path, false).find("xe\xCC\x81y"), std::string::npos) << PdfToText(path, false);
  textexport::RemoveTempDirUnlessFailed(dir);
}

// Control characters are drawn as their control pictures from an installed font: no missing glyph.
TEST_F(PdfDocumentTest, ControlCharactersAreDrawnAsControlPictures) {
  OnePage p;
  TPDFDocument& doc = p.doc;
  TMemoryStream& m = p.m;
  std::string text = "a";
  for (char c = 1; c < 0x20; ++c) text += c;
  text += "\x7F" "b";
  const std::string content = p.Draw(text);
  EXPECT_EQ(HexCodes(content).size(), 32u) << Visible(content);
  EXPECT_GT(doc.TextWidth(text), doc.TextWidth("ab"));
  EXPECT_EQ(doc.MissingGlyphCount(), 0);
  doc.EndDoc();
  const std::string pdf = m.DataString();
  for (const char* s : {"<0001> <2401>", "<0009> <2409>", "<000A> <240A>", "<001F> <241F>", "<0020> <2421>"})
    EXPECT_NE(pdf.find(s), std::string::npos) << s;
}

TEST_F(PdfDocumentTest, ClipsWrapTheirDrawingInASavedState) {
  TMemoryStream m;
  TPDFDocument doc(m);
  doc.BeginDoc();
  doc.NewPage();
  Recorder r(m);
  doc.BeginClip(84.5, 700, 60, 19);
  doc.TextOut(80, 705, "x", 0);
  doc.EndClip();
  EXPECT_EQ(r.Take(), "q\r84.5 700.0 60.0 19.0 re W n\rBT\r/ 10 Tf\r80 705 Td (x) Tj\rET\rQ\r");
}
