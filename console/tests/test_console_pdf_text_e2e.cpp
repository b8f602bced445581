// End-to-end runs of Tabrun writing PDF text of many scripts: Latin-1, Cyrillic, Greek, CJK, emoji,
// combining marks and characters no installed font has, in cells, captions, header and footer. The
// file is checked with qpdf, pdftotext and pdffonts.
#include <gtest/gtest.h>

#include "console_test_util.h"

using namespace console_test;

namespace {

// 𝄞 (U+1D11E) and 𐀀 (U+10000) are in none of the fonts the project installs.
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
 (3, 'plain', 'Mix Ж 東 z', 'αβγ ABC', '한국어', 'clef 𝄞 b 𐀀 end');
)SQL";

const std::vector<std::string> kCells = {
    "Zoë Ærø façade", "Привет мир", "Καλημέρα", "東京都", "smile 😀 ok",
    "naïve £5 ¿qué?", "Ёлка Щука", "Ωμέγα λ", "中文字", "e\xCC\x81 n\xCC\x83 a\xCC\x88",
    "plain", "Mix Ж 東 z", "αβγ ABC", "한국어", "clef 𝄞 b 𐀀 end",
    // captions, header and footer
    "Номер", "Ελληνικά", "漢字", "Report Отчёт 報告", "Footer Σελίδα 頁 𝄞"};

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
            "[HEADER]\nline0=Report Отчёт 報告\n[FOOTER]\nline0=Footer Σελίδα 頁 𝄞\n");
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt=public.intl\n[Files]\nt=" + d +
                                  "/intl.pdf\n[Templates]\nt=" + d + "/pdf.exp\n");
  RunResult r = RunTabrun(d, {"job.cfg"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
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
