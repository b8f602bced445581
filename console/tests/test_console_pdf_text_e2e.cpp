// End-to-end runs of Tabrun writing PDF text of many scripts: Latin-1, Cyrillic, Greek, CJK, emoji,
// combining marks and characters no installed font has, in cells, captions, header and footer. The
// file is checked with qpdf, pdftotext and pdffonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "console_test_util.h"

using namespace console_test;

namespace {

// U+E000 (a private use character) and 𐀀 (U+10000) are in none of the fonts the project installs.
const char* const kFixture = R"SQL(
CREATE TABLE intl (
  id integer PRIMARY KEY,
  latin varchar(15),
  cyrillic varchar(12),
  greek varchar(10),
  cjk varchar(6),
  other varchar(16)
);
INSERT INTO intl VALUES
 (1, 'Zoë Ærø façade', 'Привет мир', 'Καλημέρα', '東京都', 'smile 😀 ok'),
 (2, 'naïve £5 ¿qué?', 'Ёлка Щука', 'Ωμέγα λ', '中文字', 'e' || chr(769) || ' n' || chr(771) || ' a' || chr(776)),
 (3, 'plain', 'Mix Ж 東 z', 'αβγ ABC', '한국어', 'pua ' || chr(57344) || ' b 𐀀 end');
)SQL";

const std::vector<std::string> kCells = {
    "Zoë Ærø façade", "Привет мир", "Καλημέρα", "東京都", "smile 😀 ok",
    "naïve £5 ¿qué?", "Ёлка Щука", "Ωμέγα λ", "中文字", "e\xCC\x81 n\xCC\x83 a\xCC\x88",
    "plain", "Mix Ж 東 z", "αβγ ABC", "한국어", "pua \uE000 b 𐀀 end",
    // captions, header and footer
    "Номер", "Ελληνικά", "漢字", "Report Отчёт 報告", "Footer Σελίδα 頁 \uE000"};

class ConsolePdfText : public TabrunDatabaseTest {
protected:
  ConsolePdfText() : TabrunDatabaseTest("tabrun_pdf_text", kFixture, NamedByPrefix) {}
};

}  // namespace

TEST_F(ConsolePdfText, EveryCharacterOfEveryScriptReachesTheTextLayer) {
  const std::string d = dir_.Path();
  // Bold captions; the header in Times, the footer in Courier.
  WriteFile(dir_ / "pdf.exp",
            "[PDF_OPTION_CAPTION]\nFontName=1\n[PDF_OPTION_HEADER]\nFontName=8\n[PDF_OPTION_FOOTER]\nFontName=4\n"
            "[CAPTIONS]\nid=Номер\ngreek=Ελληνικά\ncjk=漢字\n"
            "[HEADER]\nline0=Report Отчёт 報告\n[FOOTER]\nline0=Footer Σελίδα 頁 \uE000\n");
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt=public.intl\n[Files]\nt=" + d +
                                  "/intl.pdf\n[Templates]\nt=" + d + "/pdf.exp\n");
  RunResult r = RunTabrun(d, {"job.cfg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, NoticeLines(r.out));
  // Two characters of the cells and one of the footer have no glyph: the run still succeeds.
  const std::string result = "public.intl: 3 records exported to " + d + "/intl.pdf\n" +
                             "WARNING: public.intl: 3 characters have no glyph in the installed fonts\n";
  EXPECT_NE(r.out.find(result), std::string::npos) << r.out;

  const std::string pdf = d + "/intl.pdf";
  RunResult check = RunShell("/", "qpdf --check " + ShellQuote(pdf));
  EXPECT_EQ(check.status, 0) << check.out << check.err;

  RunResult text = RunShell("/", "pdftotext " + ShellQuote(pdf) + " -");
  EXPECT_EQ(text.status, 0) << text.err;
  for (const std::string& cell : kCells) EXPECT_NE(text.out.find(cell), std::string::npos) << cell << "\n" << text.out;

  // The embedded fonts are subsets of TrueType faces with ToUnicode maps; the standard fonts stay.
  RunResult fonts = RunShell("/", "pdffonts " + ShellQuote(pdf));
  EXPECT_EQ(fonts.status, 0) << fonts.err;
  int embedded = 0;
  for (const std::string& line : Lines(fonts.out)) {
    if (line.find("CID TrueType") == std::string::npos) continue;
    ++embedded;
    EXPECT_NE(line.find("+"), std::string::npos) << line;
    EXPECT_NE(line.find("Identity-H       yes yes yes"), std::string::npos) << line;
  }
  EXPECT_GE(embedded, 3) << fonts.out;  // sans, sans bold, serif, mono, CJK, missing glyphs
  EXPECT_NE(fonts.out.find("Helvetica "), std::string::npos) << fonts.out;
}

namespace {

// Right-to-left scripts, control characters, accented Latin and a table wider than the page.
const char* const kLayoutFixture = R"SQL(
CREATE TABLE rtl (id integer PRIMARY KEY, heb varchar(12), ara varchar(12), mixed varchar(30));
INSERT INTO rtl VALUES
 (1, 'שלום', 'مرحبا', 'abc שלום עולם 123 def'),
 (2, 'עברית', 'السلام عليكم', 'x العربية y');
CREATE TABLE controls (id integer PRIMARY KEY, t text);
INSERT INTO controls SELECT 1, 'c' || string_agg(chr(i), '') || 'd' FROM generate_series(1, 31) AS i;
CREATE TABLE names (name varchar(12), code varchar(12));
INSERT INTO names VALUES ('Ünïcödé', 'Müller'), ('José', 'mimi');
CREATE TABLE wide AS SELECT g AS id, repeat('w', 40) AS c1, repeat('x', 40) AS c2, repeat('y', 40) AS c3,
  repeat('z', 40) AS c4, 'short' AS c5, repeat('v', 40) AS c6 FROM generate_series(1, 3) AS g;
)SQL";

class ConsolePdfLayout : public TabrunPdfTest {
protected:
  ConsolePdfLayout() : TabrunPdfTest("tabrun_pdf_layout", kLayoutFixture, NamedByPrefix) {}
};

// The "/Widths" array of the font object named name, as numbers.
std::vector<int> WidthsOf(const std::string& pdf, const std::string& name) {
  const std::size_t at = pdf.find("/Name /" + name + "\r");
  if (at == std::string::npos) return {};
  const std::size_t open = pdf.find("/Widths [", at) + 9;
  std::istringstream in(pdf.substr(open, pdf.find(']', open) - open));
  std::vector<int> widths;
  for (int w; in >> w;) widths.push_back(w);
  return widths;
}

}  // namespace

TEST_F(ConsolePdfLayout, StandardFontsAreMeasuredWithTheirOwnGlyphWidths) {
  // Data in Helvetica, captions in Courier.
  RunResult r = ExportTable("names", "names", "[PDF_OPTION_CAPTION]\nFontName=4\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
  const std::string pdf = ReadFile(PdfPath("names"));
  const std::vector<int> helvetica = WidthsOf(pdf, "DataFont"), courier = WidthsOf(pdf, "CaptionFont");
  ASSERT_EQ(helvetica.size(), 256u);
  ASSERT_EQ(courier.size(), 256u);
  EXPECT_EQ(helvetica[0xDC], 722);  // Ü
  EXPECT_EQ(helvetica[0xEF], 278);  // ï
  EXPECT_EQ(helvetica[0xE9], 556);  // é
  EXPECT_EQ(helvetica['i'], 222);
  EXPECT_EQ(helvetica['m'], 833);
  for (int b = 0x20; b < 0x100; ++b) EXPECT_EQ(courier[static_cast<std::size_t>(b)], 600) << b;
  RunResult text = RunShell("/", "pdftotext -layout " + ShellQuote(PdfPath("names")) + " -");
  for (const char* s : {"Ünïcödé", "Müller", "José", "mimi"}) EXPECT_NE(text.out.find(s), std::string::npos) << s;
}

TEST_F(ConsolePdfLayout, RightToLeftTextReadsBackInItsLogicalOrder) {
  RunResult r = ExportTable("rtl", "rtl");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
  RunResult check = RunShell("/", "qpdf --check " + ShellQuote(PdfPath("rtl")));
  EXPECT_EQ(check.status, 0) << check.out;
  RunResult text = RunShell("/", "pdftotext " + ShellQuote(PdfPath("rtl")) + " -");
  EXPECT_EQ(text.status, 0) << text.err;
  for (const char* s : {"שלום", "مرحبا", "עברית", "السلام عليكم"})
    EXPECT_NE(text.out.find(s), std::string::npos) << s << "\n" << text.out;
  // The reversed storage order is nowhere.
  EXPECT_EQ(text.out.find("םולש"), std::string::npos) << text.out;
  // Drawn from the sans-serif face, right to left: the final mem's glyph is the first one drawn.
  const std::string pdf = ReadFile(PdfPath("rtl"));
  EXPECT_NE(pdf.find("<0001> <05DD>"), std::string::npos);
  RunResult fonts = RunShell("/", "pdffonts " + ShellQuote(PdfPath("rtl")));
  EXPECT_NE(fonts.out.find("DejaVuSans "), std::string::npos) << fonts.out;
}

TEST_F(ConsolePdfLayout, ControlCharactersAreDrawnAsTheirControlPictures) {
  RunResult r = ExportTable("controls", "controls");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
  RunResult text = RunShell("/", "pdftotext " + ShellQuote(PdfPath("controls")) + " -");
  std::string pictures = "c";
  for (char32_t c = 0x2401; c <= 0x241F; ++c) {
    pictures += static_cast<char>(0xE0 | (c >> 12));
    pictures += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    pictures += static_cast<char>(0x80 | (c & 0x3F));
  }
  pictures += "d";
  EXPECT_NE(text.out.find(pictures), std::string::npos) << text.out;
  RunResult fonts = RunShell("/", "pdffonts " + ShellQuote(PdfPath("controls")));
  EXPECT_NE(fonts.out.find("Symbola"), std::string::npos) << fonts.out;
}

TEST_F(ConsolePdfLayout, ATableWiderThanThePageGoesOnInBandsAndCutsNothing) {
  // Seven columns, five of 40-character words: each text column keeps a third of the page for its
  // word, so on A4 portrait they go on in bands (the only warning); nothing is clipped.
  RunResult r = ExportTable("wide", "wide");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("WARNING: public.wide: the table is wider than the page: its columns continue in 3 bands"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(CountOf(r.out, "WARNING"), 1) << r.out;
  const std::string pdf = ReadFile(PdfPath("wide"));
  EXPECT_EQ(CountOf(pdf, " re W n\r"), 0);
  RunResult text = RunShell("/", "pdftotext " + ShellQuote(PdfPath("wide")) + " -");
  std::string letters;
  for (char c : text.out)
    if (c == 'v' || c == 'w') letters += c;
  EXPECT_EQ(CountOf(letters, std::string(40, 'w')), 3) << text.out;
  // A landscape page of the template's size needs fewer bands.
  RunResult landscape = ExportTable("wide", "wide_landscape", "[PDF]\nPageWidth=1191\nPageHeight=842\n");
  ASSERT_EQ(landscape.status, 0) << landscape.out << landscape.err;
  EXPECT_NE(landscape.out.find("its columns continue in 2 bands"), std::string::npos) << landscape.out;
  EXPECT_EQ(CountOf(landscape.out, "WARNING"), 1) << landscape.out;
}
