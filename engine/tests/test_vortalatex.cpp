#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "own_file_export.h"
#include "latex/VortaLaTeX.h"
#include "exceptions.h"
#include "locale.h"
#include "streams.h"
#include "text.h"
#include "text_export_fixtures.h"
#include "text_export_util.h"

using namespace textexport;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> r;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    r.push_back(text.substr(start, end - start));
  if (start < text.size()) r.push_back(text.substr(start));
  return r;
}

// Runs a command; returns its exit status and puts its output into out.
int Run(const std::string& command, std::string& out) {
  out.clear();
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  return ::pclose(p);
}

// Compiles path (a .tex file) with pdflatex (or another engine) in its own folder and returns the
// PDF's text as pdftotext reads it; fails the test with the TeX errors when the run fails.
std::string CompileAndRead(const std::string& path, const std::string& engine = "pdflatex") {
  const std::string dir = path.substr(0, path.rfind('/'));
  const std::string name = path.substr(path.rfind('/') + 1);
  std::string out;
  const int status = Run("cd " + ShellQuote(dir) + " && /usr/bin/" + engine + " -interaction=nonstopmode " +
                             "-halt-on-error -no-shell-escape " + ShellQuote(name),
                         out);
  if (status != 0) {
    std::string errors;
    for (const std::string& line : SplitString(out, '\n'))
      if (!line.empty() && line[0] == '!') errors += line + "\n";
    ADD_FAILURE() << engine << " failed on " << path << ":\n" << errors;
    return std::string();
  }
  const std::string pdf = path.substr(0, path.size() - 4) + ".pdf";
  EXPECT_EQ(Run("/usr/bin/pdftotext -layout -enc UTF-8 " + ShellQuote(pdf) + " -", out), 0) << out;
  return out;
}

// The lines of a text with blanks squeezed: pdftotext's layout spacing varies with the widths.
std::vector<std::string> SqueezedLines(const std::string& text) {
  std::vector<std::string> r;
  for (const std::string& line : SplitString(text, '\n')) {
    std::string s;
    for (char c : Trim(line)) {
      if (c == ' ' && !s.empty() && s.back() == ' ') continue;
      s += c;
    }
    if (!s.empty() && s != "\f") r.push_back(s);
  }
  return r;
}

class LaTeXTest : public TempFolderTest {
protected:
  LaTeXTest() : TempFolderTest("latex") {}
  ScopedFormatSettings locale_{PlainSettings()};
};

// The lines that, under xelatex, give every script a font that has it and set right-to-left runs
// (what they do is seen in the documents xelatex and pdflatex compile below).
const std::vector<std::string>& kScriptFonts = LaTeXScriptFontLines();

std::string Joined(const std::vector<std::string>& lines) {
  std::string r;
  for (const std::string& line : lines) r += line + "\r\n";
  return r;
}

// The lines of a LaTeX2e document up to "\begin{document}" under the given input encoding and
// babel option.
std::vector<std::string> Preamble(const std::string& inputenc, const std::string& babel) {
  std::vector<std::string> r = {"\\usepackage{iftex}",
                                "\\ifPDFTeX",
                                "\\usepackage[T1]{fontenc}",
                                "\\usepackage[" + inputenc + "]{inputenc}",
                                "\\usepackage{lmodern}",
                                "\\else",
                                "\\usepackage{fontspec}",
                                "\\IfFontExistsTF{DejaVu Serif}{\\setmainfont{DejaVu Serif}}{}",
                                "\\fi"};
  r.insert(r.end(), kScriptFonts.begin(), kScriptFonts.end());
  for (std::string line : {"\\usepackage[" + babel + "]{babel}", std::string("\\usepackage{array}"), std::string("\\usepackage{longtable}"),
                           std::string("\\setlength{\\LTleft}{\\parindent}"), std::string("\\setlength{\\LTright}{\\fill}")})
    r.push_back(line);
  return r;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// id (integer) and name (text): one row (1, abc).
std::unique_ptr<TMemDataSet> PartSample() {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger);
  ds->AddFieldDef("name", ftString, 20);
  ds->AppendRow({"1", "abc"});
  ds->Open();
  return ds;
}

// ------------------------------------------------------------------------------------------------
// Exact bytes

TEST_F(LaTeXTest, TheOneRowDocumentLineByLine) {
  auto ds = PartSample();
  TVortaLaTeX e;
  const std::string out = Export(e, *ds);
  EXPECT_EQ(out,
            "\\documentclass[a4paper]{article}\r\n"
            "\\usepackage{iftex}\r\n"
            "\\ifPDFTeX\r\n"
            "\\usepackage[T1]{fontenc}\r\n"
            "\\usepackage[utf8]{inputenc}\r\n"
            "\\usepackage{lmodern}\r\n"
            "\\else\r\n"
            "\\usepackage{fontspec}\r\n"
            "\\IfFontExistsTF{DejaVu Serif}{\\setmainfont{DejaVu Serif}}{}\r\n"
            "\\fi\r\n" +
                Joined(kScriptFonts) +
                "\\usepackage[english]{babel}\r\n"
            "\\usepackage{array}\r\n"
            "\\usepackage{longtable}\r\n"
            "\\setlength{\\LTleft}{\\parindent}\r\n"
            "\\setlength{\\LTright}{\\fill}\r\n"
            "\\begin{document}\r\n"
            "\r\n"
            "\\par\\bigskip\r\n"
            "\\begin{longtable}{|>{\\raggedright\\arraybackslash}p{18.00pt}|>{\\raggedright\\arraybackslash}p{30.00pt}|}\r\n"
            "\\hline\r\n"
            "id & name\r\n"
            "\\\\\r\n"
            "\\hline\r\n"
            "\\endhead\r\n"
            "\\makebox[\\linewidth][r]{1} & abc\r\n"
            "\\\\\r\n"
            "\\hline\r\n"
            "\\end{longtable}\r\n"
            "\r\n"
            "\\end{document}\r\n");
  const std::vector<std::string> text = SqueezedLines(CompileAndRead(Save("sample.tex", out)));
  EXPECT_EQ(text, (std::vector<std::string>{"id name", "1 abc", "1"}));
}

// The opening lines under the document options, up to "\begin{document}" and the line after it.
TEST_F(LaTeXTest, DocumentOptionsShapeTheOpeningLines) {
  struct Case {
    const char* name;
    std::function<void(TVortaLaTeX&)> set;
    std::vector<std::string> opening;
  };
  const std::vector<Case> cases = {
      {"LaTeX 2.09 ignores packages and preamble",
       [](TVortaLaTeX& e) {
         e.Options.LaTeXVersion = LaTeX209;
         e.Preambula.Add("\\usepackage{longtable}");
       },
       {"\\documentstyle[a4paper]{article}", "\\begin{document}", ""}},
      {"LaTeX 2.09 without parameters",
       [](TVortaLaTeX& e) {
         e.Options.LaTeXVersion = LaTeX209;
         e.Options.DocumentParams = "";
       },
       {"\\documentstyle{article}", "\\begin{document}", ""}},
      {"Russian in any case",
       [](TVortaLaTeX& e) { e.Options.Languages = "rUssian,english"; },
       Concat(Concat({"\\documentclass[a4paper]{article}"}, Preamble("utf8", "rUssian,english")),
              {"\\begin{document}", "\\Rus", ""})},
      {"code page",
       [](TVortaLaTeX& e) { e.Options.SetCodePage(1251); },
       Concat(Concat({"\\documentclass[a4paper]{article}"}, Preamble("cp1251", "english")), {"\\begin{document}", ""})},
      {"empty languages and parameters, book",
       [](TVortaLaTeX& e) {
         e.Options.Languages = "";
         e.Options.DocumentParams = "";
         e.Options.DocumentStyle = dsBook;
       },
       Concat(Concat({"\\documentclass{book}"}, Preamble("utf8", "")), {"\\begin{document}", ""})},
      {"preamble and header",
       [](TVortaLaTeX& e) {
         e.Preambula.Add("\\usepackage{array}");
         e.Preambula.Add("% mine");
         e.Header.Add("\\section*{Stock}");
       },
       Concat(Concat({"\\documentclass[a4paper]{article}"}, Preamble("utf8", "english")),
              {"\\usepackage{array}", "% mine", "", "\\begin{document}", "", "\\section*{Stock}"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = PartSample();
    TVortaLaTeX e;
    c.set(e);
    const std::vector<std::string> lines = Lines(Export(e, *ds));
    ASSERT_GE(lines.size(), c.opening.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(c.opening.size())), c.opening);
    EXPECT_EQ(lines[c.opening.size()], "\\par\\bigskip");
  }
}

TEST_F(LaTeXTest, OneColumnTablesHaveNoSeparators) {
  for (TFieldType type : {ftString, ftFloat}) {
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef("v", type, type == ftString ? 10 : 0);
    ds->AppendRow({"2"});
    ds->Open();
    TVortaLaTeX e;
    const std::string out = Export(e, *ds);
    // Each column as wide as its caption and value: 0.6 em a character of text and one more, a
    // number's digits 0.65 em and its point 0.35 em, right-aligned in its cell.
    // Ragged right, each.
    const std::string spec = type == ftString ? "|>{\\raggedright\\arraybackslash}p{12.00pt}|" : "|>{\\raggedright\\arraybackslash}p{23.00pt}|";
    EXPECT_NE(out.find("\\begin{longtable}{" + spec + "}\r\n\\hline\r\nv\r\n\\\\\r\n\\hline\r\n\\endhead\r\n" +
                       (type == ftString ? "2" : "\\makebox[\\linewidth][r]{2.00}") + "\r\n\\\\\r\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find(" & "), std::string::npos);
  }
}

TEST_F(LaTeXTest, ATableWithoutColumnsStillCompiles) {
  auto ds = SampleTable();
  TVortaLaTeX e;
  e.ExportedFields.Add("NO_SUCH_FIELD");
  const std::string out = Export(e, *ds);
  EXPECT_NE(out.find("\\begin{longtable}{|l|}\r\n\\hline\r\n\r\n\\\\\r\n"), std::string::npos) << out;
  EXPECT_EQ(SqueezedLines(CompileAndRead(Save("nocolumns.tex", out))), std::vector<std::string>{"1"});
}

TEST_F(LaTeXTest, WithoutCaptionsTheFirstDataRowFollowsTheOpeningRule) {
  auto ds = SampleTable();
  TVortaLaTeX e;
  e.AllowCaptions = false;
  e.Footer.Add("\\end{center}");
  const std::string out = Export(e, *ds);
  EXPECT_NE(out.find("\\begin{longtable}{|>{\\raggedright\\arraybackslash}p{29.50pt}|>{\\raggedright\\arraybackslash}p{24.00pt}|}\r\n\\hline\r\n\\endhead\r\n\\makebox[\\linewidth]["
                     "r]{1,234} & pen\r\n\\\\\r\n\\hline\r\n\\makebox[\\linewidth][r]{7} & ink\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\\end{longtable}\r\n\r\n\\end{center}\r\n\\end{document}\r\n"), std::string::npos);
}

// ------------------------------------------------------------------------------------------------
// Escaping

TEST(LaTeXEscaping, EverySpecialCharacterIsWrittenAsText) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"100% of $5 for a_b", "100\\% of \\$5 for a\\_b"},
      {"#1 & {x}", "\\#1 \\& \\{x\\}"},
      {"a\\b", "a\\textbackslash{}b"},
      {"\\section{x}", "\\textbackslash{}section\\{x\\}"},
      {"x^2 ~y", "x\\textasciicircum{}2 \\textasciitilde{}y"},
      {"a<b>c", "a$<$b$>$c"},
      {"a|b", "a\\textbar{}b"},
      {"a\r\nb", "\\begin{tabular}[t]{@{}l@{}}a\\\\b\\end{tabular}"},
      {"a\nb\rc", "\\begin{tabular}[t]{@{}l@{}}a\\\\b\\\\c\\end{tabular}"},
      {"a\n\nb", "\\begin{tabular}[t]{@{}l@{}}a\\\\\\\\b\\end{tabular}"},
      {"a\n[1]\n *", "\\begin{tabular}[t]{@{}l@{}}a\\\\{}[1]\\\\{} *\\end{tabular}"},
      {"a\tb", "a b"},
      {std::string("a\x01" "b\x7f" "c\x0c", 6),
       "a\\textasciicircum{}\\textasciicircum{}01b\\textasciicircum{}\\textasciicircum{}7fc"
       "\\textasciicircum{}\\textasciicircum{}0c"},
      // What follows a control character keeps its meaning: text, never a command or a subscript.
      {"\x1cinput secret", "\\textasciicircum{}\\textasciicircum{}1cinput secret"},
      {"\x1e{x}\x1f_\x1b[", "\\textasciicircum{}\\textasciicircum{}1e\\{x\\}\\textasciicircum{}\\textasciicircum{}1f"
       "\\_\\textasciicircum{}\\textasciicircum{}1b["},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
      // Every character stays: xelatex sets what pdflatex cannot.
      {"\xd0\x96 \xe6\x97\xa5 \xf0\x9f\x98\x80 e\xcc\x81", "\xd0\x96 \xe6\x97\xa5 \xf0\x9f\x98\x80 e\xcc\x81"},
      {"caf\xe9", "caf\xc3\xa9"},  // a byte that is no UTF-8: its Latin-1 character
      // Overlong forms are read as the character they encode: a control character's picture, a
      // letter in its shortest form.
      {"a\xc0\x80" "b\xe0\x80\x81" "c\xf0\x80\x80\x82",
       "a\\textasciicircum{}\\textasciicircum{}00b\\textasciicircum{}\\textasciicircum{}01c"
       "\\textasciicircum{}\\textasciicircum{}02"},
      {"\xc1\xa9 \xe0\x83\xa9", "i \xc3\xa9"},
      // Quotes and the backquote print as typed, and so do doubled hyphens and commas.
      {"say \"hi\" it's `x`", "say \\textquotedbl{}hi\\textquotedbl{} it\\textquotesingle{}s \\textasciigrave{}x\\textasciigrave{}"},
      {"<!-- a---b ,,c", "$<$!-{}- a-{}-{}-b ,{},c"},
      {"plain - 1.5, -2", "plain - 1.5, -2"},
  };
  TVortaLaTeX e;
  for (const auto& c : cases) EXPECT_EQ(e.NormalizeText(c.in), c.out) << ::testing::PrintToString(c.in);
  // Under a code page the converter decides: characters beyond the standard fonts stay.
  e.Options.SetCodePage(1251);
  EXPECT_EQ(e.NormalizeText("\xd0\x96 & x"), "\xd0\x96 \\& x");
}

// The awkward fixture compiles (under xelatex: it holds Japanese), and pdftotext reads every value
// back that the font has glyphs for.
TEST_F(LaTeXTest, AwkwardFixtureMatchesItsGoldenFileAndCompiles) {
  auto ds = AwkwardTable();
  TVortaLaTeX e;
  // The table is wider than an A4 page's text: move the text block to the page's left edge.
  e.Preambula.Add("\\setlength{\\oddsidemargin}{-2cm}");
  e.Formats.SetNullString("NULL");
  e.Captions.Add("TXT=Text \"q\" & 100% {x}_y");
  e.Header.Add("\\section*{Awkward}");
  e.Footer.Add("Footer text.");
  const std::string out = Export(e, *ds);
  ExpectGolden(out, "latex/awkward.tex");
  const std::string text = CompileAndRead(Save("awkward.tex", out), "xelatex");
  const std::vector<std::string> lines = SqueezedLines(text);
  // The long caption wraps inside its column, which shares the room left on the turned page.
  EXPECT_NE(text.find("Text \"q\" & 100%"), std::string::npos) << text;
  EXPECT_NE(text.find("{x}_y"), std::string::npos) << text;
  // Single-line rows read back as one line each, in order, quotes as typed; the Japanese in a font
  // that has it.
  const std::vector<std::string> rows = {
      "1 say \"hi\" 1,234.50 True 2024-02-29",
      "9,223,372,036,854,775,807 a,b;c NaN False NULL",
      "NULL NULL True 2000-01-01",
      "42 NULL Infinity False 2024-01-02",
      "0 caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac it's 100,000,000,000,000,000,000.00 True 2024-01-03",
      "-5 padded 0.50 False 2024-12-31",
  };
  std::size_t at = 0;
  for (const std::string& row : rows) {
    while (at < lines.size() && lines[at] != row) ++at;
    EXPECT_LT(at, lines.size()) << "row not found in order: " << row << "\n" << text;
  }
  // The three lines of one cell stay three lines.
  for (const char* piece : {"line1", "line2", "line3", "Awkward", "Footer text."})
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

// ------------------------------------------------------------------------------------------------
// Paragraph columns

TEST(LaTeXParagraphs, ACellIsCutIntoPiecesAtLineBreaksAndBlanks) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"short", 5, {"short"}},
      {"short", 2, {"shor\\discretionary{}{}{}t"}},
      {"", 2, {""}},
      {"a\r\nb\n\nc", 2, {"a", "b", "", "c"}},
      // At most ten lines of the width each, cut after the last blank that fits.
      {"aaaa bbbb cccc dddd eeee ffff", 1, {"aaaa bbbb ", "cccc dddd ", "eeee ffff"}},
      {"aaaa bbbb cccc dddd eeee ffff", 2, {"aaaa bbbb cccc dddd ", "eeee ffff"}},
      // Without a blank, at the limit; characters count, not bytes. A run of more than eight
      // characters without a blank may break after every four.
      {"\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96", 1,
       {"\xd0\x96\xd0\x96\xd0\x96\xd0\x96\\discretionary{}{}{}\xd0\x96\xd0\x96\xd0\x96\xd0\x96\\discretionary{}{}{}"
        "\xd0\x96\xd0\x96",
        "\xd0\x96\xd0\x96"}},
      // Pieces are escaped; one that begins with "[" or "*" is kept from the "\\" before it.
      {"100% a_b\n[1] x\n *", 2, {"100\\% a\\_b", "{}[1] x", "{} *"}},
      {"0 width", 0, {"0 widt\\discretionary{}{}{}h"}},
      // Break points: only in runs wider than the column (eight characters here), the escapes
      // kept whole, never before a combining mark nor between two Arabic letters.
      {"abcdefgh abcdefghi", 8, {"abcdefgh abcd\\discretionary{}{}{}efgh\\discretionary{}{}{}i"}},
      {"a_b_c_d_e", 8, {"a\\_b\\_\\discretionary{}{}{}c\\_d\\_\\discretionary{}{}{}e"}},
      {"abc\xcc\x81" "defghij", 8, {"abc\xcc\x81\\discretionary{}{}{}defg\\discretionary{}{}{}hij"}},
      {"\xd8\xa8\xd8\xa8\xd8\xa8\xd8\xa8\xd8\xa8\xd8\xa8\xd8\xa8\xd8\xa8\xd8\xa8", 8,
       {"\xd8\xa8\xd8\xa8\xd8\xa8\xd8\xa8\xd8\xa8\xd8\xa8\xd8\xa8\xd8\xa8\xd8\xa8"}},
      // A word no wider than its column is left to TeX's hyphenation.
      {"abcdefghi \xc3\x9c" "bergr\xc3\xb6\xc3\x9f" "e", 9, {"abcdefghi \xc3\x9c" "bergr\xc3\xb6\xc3\x9f" "e"}},
      // A control character's picture ("^^01") is four characters wide.
      {"\x01\x02\x03", 8,
       {"\\textasciicircum{}\\textasciicircum{}01\\discretionary{}{}{}\\textasciicircum{}\\textasciicircum{}02"
        "\\discretionary{}{}{}\\textasciicircum{}\\textasciicircum{}03"}},
      // Kana take two characters' room: five of them are a long run, broken after every two.
      {"\xe3\x81\x84\xe3\x82\x8d\xe3\x81\xaf\xe3\x81\xab\xe3\x81\xbb", 8,
       {"\xe3\x81\x84\xe3\x82\x8d\\discretionary{}{}{}\xe3\x81\xaf\xe3\x81\xab\\discretionary{}{}{}\xe3\x81\xbb"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LaTeXParagraphPieces(c.text, "#$%&\\^_{}~", c.width), c.pieces) << ::testing::PrintToString(c.text);
}

// Right-to-left runs: from a Hebrew or Arabic letter over blanks, punctuation and digits to the
// last such letter or digit; the escapes inside them as anywhere.
TEST(LaTeXText, RightToLeftRunsAreMarked) {
  const std::string shalom = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", olam = "\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d";
  const std::string salam = "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {shalom, "\\VortaRL{" + shalom + "}"},
      {"abc " + shalom + " " + olam + " 123 def", "abc \\VortaRL{" + shalom + " " + olam + " 123} def"},
      {"123 " + shalom + ", x", "123 \\VortaRL{" + shalom + "}, x"},
      {shalom + " abc " + salam, "\\VortaRL{" + shalom + "} abc \\VortaRL{" + salam + "}"},
      {shalom + " 50% _" + olam, "\\VortaRL{" + shalom + " 50\\% \\_" + olam + "}"},
      {shalom + "\n" + olam,
       "\\begin{tabular}[t]{@{}l@{}}\\VortaRL{" + shalom + "}\\\\\\VortaRL{" + olam + "}\\end{tabular}"},
      {"\xd0\x96 \xce\xa9 \xe6\x97\xa5", "\xd0\x96 \xce\xa9 \xe6\x97\xa5"},
  };
  for (const Case& c : cases) {
    std::string marked;
    AppendLaTeXCell(marked, c.in, "#$%&\\^_{}~", true);
    EXPECT_EQ(marked, c.out) << ::testing::PrintToString(c.in);
  }
  EXPECT_EQ(LaTeXText(shalom, "#$%&\\^_{}~"), shalom);
  EXPECT_EQ(LaTeXParagraphPieces(shalom + " " + olam, "#$%&\\^_{}~", 20, true),
            std::vector<std::string>{"\\VortaRL{" + shalom + " " + olam + "}"});
}

// id (integer), name (varchar 12), note (memo, 20 characters wide), the note given.
std::unique_ptr<TMemDataSet> MemoTable(const std::vector<std::string>& notes) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger, 0, 5);
  ds->AddFieldDef("name", ftString, 12);
  ds->AddFieldDef("note", ftMemo, 0, 20);
  for (std::size_t i = 0; i < notes.size(); ++i) ds->AppendRow({std::to_string(i + 1), "n" + std::to_string(i + 1), notes[i]});
  ds->Open();
  return ds;
}

TEST_F(LaTeXTest, AMemoColumnIsAParagraphColumnAndALongTextRunsOnInRowsOfItsOwn) {
  std::string words;
  for (int i = 1; i <= 120; ++i) words += (i > 1 ? " w" : "w") + std::to_string(1000 + i);  // 120 words of 5 letters
  auto ds = MemoTable({"short & sweet", words});
  TVortaLaTeX e;
  const std::string out = Export(e, *ds);
  const std::size_t body = out.find("\\par\\bigskip\r\n");
  ASSERT_NE(body, std::string::npos);
  // The number column and the short names as wide as they print (a character of text 0.6 em and one
  // more, a digit 0.65 em, each column with 12.4 pt of gaps and rule); the note takes the rest of
  // the 329.6 pt of a portrait line after the indent: 244.4 pt, 40 characters.
  std::string expected =
      "\\par\\bigskip\r\n"
      "\\begin{longtable}{|>{\\raggedright\\arraybackslash}p{18.00pt}|>{\\raggedright\\arraybackslash}p{30.00pt}|>{\\raggedright\\arraybackslash}p{244.40pt}|}\r\n"
      "\\hline\r\n"
      "id & name & note\r\n"
      "\\\\\r\n"
      "\\hline\r\n"
      "\\endhead\r\n"
      "\\makebox[\\linewidth][r]{1} & n1 & short \\& sweet\r\n"
      "\\\\\r\n"
      "\\hline\r\n";
  EXPECT_EQ(e.Columns()[2].Width, 40);
  // 719 characters in pieces of at most 400, the second piece in a row of its own.
  expected += "\\makebox[\\linewidth][r]{2} & n2 & " + words.substr(0, 396) + "\r\n\\\\\r\n";
  expected += " &  & " + words.substr(396) + "\r\n\\\\\r\n\\hline\r\n";
  expected += "\\end{longtable}\r\n\r\n\\end{document}\r\n";
  EXPECT_EQ(out.substr(body), expected);
  // The text wraps inside its column: every word is on the page, and no line holds all of them.
  const std::string text = CompileAndRead(Save("memo.tex", out));
  for (int i = 1; i <= 120; ++i) EXPECT_NE(text.find("w" + std::to_string(1000 + i)), std::string::npos) << i;
  for (const std::string& line : SqueezedLines(text)) EXPECT_LT(line.size(), 60u) << line;
}

// The widest overfull box a TeX log reports, in points (0 without any).
double WidestOverfullBox(const std::string& log) {
  double widest = 0;
  for (std::size_t p = log.find("Overfull \\hbox ("); p != std::string::npos; p = log.find("Overfull \\hbox (", p + 1))
    widest = std::max(widest, std::stod(log.substr(p + 16)));
  return widest;
}

std::string LogOf(const std::string& texPath) { return ReadBytes(texPath.substr(0, texPath.size() - 4) + ".log"); }

TEST_F(LaTeXTest, ALongRunWithoutABlankBreaksInsideItsColumn) {
  // A run of 3,000 characters (a line of 70 or so), and one among words.
  std::string run;
  for (int i = 0; run.size() < 3000; ++i) run += static_cast<char>('a' + i % 26);
  auto ds = MemoTable({run, "before " + run.substr(0, 400) + " after"});
  TVortaLaTeX e;
  const std::string out = Export(e, *ds);
  EXPECT_NE(out.find("abcd\\discretionary{}{}{}efgh\\discretionary{}{}{}"), std::string::npos);
  for (const char* engine : {"pdflatex", "xelatex"}) {
    SCOPED_TRACE(engine);
    const std::string path = Save(std::string("long-") + engine + ".tex", out);
    const std::string text = CompileAndRead(path, engine);
    EXPECT_LE(WidestOverfullBox(LogOf(path)), 3.0);
    // Every character is on the pages (the letters of the caption row that opens every page left out).
    std::string letters;
    for (char c : text)
      if (c >= 'a' && c <= 'z') letters += c;
    letters = StringReplaceAll(letters, "idnamenote", "");
    EXPECT_NE(letters.find(run), std::string::npos) << letters.substr(0, 300);
    EXPECT_NE(text.find("before"), std::string::npos);
  }
}

// Under xelatex: emoji come from the fallback font (no "Missing character" in the log), header and
// footer lines set their right-to-left words right to left (pdftotext reads them back in logical
// order), and a run of control characters breaks inside its paragraph column.
TEST_F(LaTeXTest, XelatexSetsEmojiRightToLeftHeaderLinesAndRunsOfControlCharacters) {
  const std::string shalom = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", olam = "\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d";
  const std::string salam = "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85";
  std::string controls;
  for (int i = 0; i < 60; ++i) controls += static_cast<char>(1 + i % 30);
  auto ds = MemoTable({"smile \xf0\x9f\x98\x80 party \xf0\x9f\x8e\x89", controls});
  TVortaLaTeX e;
  e.Header.Add("Report " + shalom + " " + olam + " end");
  e.Footer.Add("\\textbf{" + salam + "} end");
  const std::string out = Export(e, *ds);
  EXPECT_NE(out.find("Report \\VortaRL{" + shalom + " " + olam + "} end\r\n"), std::string::npos);
  EXPECT_NE(out.find("\\textbf{\\VortaRL{" + salam + "}} end\r\n"), std::string::npos);
  const std::string path = Save("marks.tex", out);
  const std::string text = CompileAndRead(path, "xelatex");
  const std::string log = LogOf(path);
  EXPECT_EQ(log.find("Missing character"), std::string::npos) << log.substr(log.find("Missing character"), 200);
  // pdftotext gives a right-to-left run in logical order, between embedding marks.
  EXPECT_NE(text.find(shalom + " " + olam), std::string::npos) << text;
  EXPECT_NE(text.find(salam), std::string::npos) << text;
  EXPECT_LE(WidestOverfullBox(log), 10.0);
}

// Header and footer lines are LaTeX source: their right-to-left runs are marked, but a mark never
// takes in one of TeX's special characters.
TEST(LaTeXText, RightToLeftRunsOfSourceLinesEndBeforeSpecialCharacters) {
  const std::string shalom = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", olam = "\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d";
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"a " + shalom + " " + olam + ", 12 b", "a \\VortaRL{" + shalom + " " + olam + ", 12} b"},
      {shalom + " % " + olam, "\\VortaRL{" + shalom + "} % \\VortaRL{" + olam + "}"},
      {"\\emph{" + shalom + "} \\\\ " + olam + "\x01", "\\emph{\\VortaRL{" + shalom + "}} \\\\ \\VortaRL{" + olam +
                                                      "}\\textasciicircum{}\\textasciicircum{}01"},
      {"plain \\LaTeX{} line", "plain \\LaTeX{} line"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LaTeXSourceLine(c.in, true), c.out) << ::testing::PrintToString(c.in);
  }
  EXPECT_EQ(LaTeXSourceLine(shalom + " % x"), shalom + " % x");
}

TEST_F(LaTeXTest, SixScriptsCompileUnderXelatexEachInAFontThatHasIt) {
  const std::vector<std::string> values = {
      "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80",                   // Привет мир
      "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1",                            // Καλημέρα
      "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d",                           // שלום עולם
      "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85",  // مرحبا بالعالم
      "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88",  // 日本語のテキスト
      "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 \xed\x85\x8d\xec\x8a\xa4\xed\x8a\xb8",                   // 한국어 텍스트
  };
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger, 0, 3);
  ds->AddFieldDef("text", ftString, 30);
  ds->AddFieldDef("note", ftMemo, 0, 20);
  for (std::size_t i = 0; i < values.size(); ++i) ds->AppendRow({std::to_string(i + 1), values[i], "x " + values[i]});
  ds->Open();
  TVortaLaTeX e;
  const std::string out = Export(e, *ds);
  EXPECT_NE(out.find("\\VortaRL{" + values[2] + "}"), std::string::npos);
  EXPECT_NE(out.find("x \\VortaRL{" + values[3] + "}"), std::string::npos);
  const std::string path = Save("scripts.tex", out);
  const std::string text = CompileAndRead(path, "xelatex");
  const std::string log = LogOf(path);
  EXPECT_EQ(log.find("Missing character"), std::string::npos) << log.substr(log.find("Missing character"), 200);
  // pdftotext gives the right-to-left runs in their logical order.
  for (const std::string& v : values) EXPECT_GE(CountOf(text, v), 2) << v << "\n" << text;
  const std::string fonts = RunCommand("/usr/bin/pdffonts " + ShellQuote(path.substr(0, path.size() - 4) + ".pdf"));
  for (const char* font : {"DejaVuSerif", "DejaVuSans", "WenQuanYiMicroHei"})
    EXPECT_NE(fonts.find(font), std::string::npos) << font << "\n" << fonts;
}

TEST_F(LaTeXTest, ATableWiderThanTheLineIsSetOnALandscapePageAndGoesOnInBandsBeyondThat) {
  struct Case {
    int columns;
    bool landscape;
    int bands;
  };
  // Columns of six-digit numbers ("100,001", 4.25 em): 54.9 pt each with their gaps and rule, of the
  // 345 pt of a portrait line (598 pt landscape) after 15.4 pt of indent and rule.
  for (const Case& c : {Case{6, false, 1}, Case{7, true, 1}, Case{10, true, 1}, Case{11, true, 2}, Case{60, true, 7}}) {
    SCOPED_TRACE(c.columns);
    auto ds = std::make_unique<TMemDataSet>();
    TMemDataSet::Row row;
    for (int i = 1; i <= c.columns; ++i) {
      ds->AddFieldDef("c" + std::to_string(i), ftInteger, 0, 11);
      row.push_back(std::to_string(100000 + i));
    }
    ds->AppendRow(row);
    ds->Open();
    TVortaLaTeX e;
    e.Header.Add("Wide");
    e.Footer.Add("End");
    const std::string out = Export(e, *ds);
    EXPECT_EQ(out.find("\\setlength{\\LTright}{\\fill}\r\n\\usepackage{pdflscape}\r\n") != std::string::npos,
              c.landscape);
    EXPECT_EQ(out.find("\\begin{document}\r\n\r\n\\begin{landscape}\r\nWide\r\n") != std::string::npos, c.landscape);
    EXPECT_EQ(out.find("End\r\n\\end{landscape}\r\n\\end{document}\r\n") != std::string::npos, c.landscape);
    if (c.bands > 1)
      EXPECT_EQ(e.Warnings, std::vector<std::string>{"the table is wider than the page: its columns continue in " +
                                                     std::to_string(c.bands) + " bands, one after the other, each "
                                                     "repeating the first column where it leaves room"});
    else
      EXPECT_TRUE(e.Warnings.empty());
    // Each further band is a table of its own on a new page, beginning with the first column.
    EXPECT_EQ(CountOf(out, "\\clearpage\r\n\\begin{longtable}{|>{\\raggedright\\arraybackslash}p{"), c.bands - 1);
    EXPECT_EQ(CountOf(out, "\r\nc1 & "), c.bands);
    // pdflatex sets it, the landscape page turned (its width greater than its height).
    const std::string path = Save("wide" + std::to_string(c.columns) + ".tex", out);
    const std::string text = CompileAndRead(path);
    EXPECT_LE(WidestOverfullBox(LogOf(path)), 1.0);
    // Every value is on the pages, the first column's in every band.
    EXPECT_EQ(CountOf(text, "100,001"), c.bands);
    for (int i = 2; i <= c.columns; ++i) EXPECT_EQ(CountOf(text, std::to_string(100000 + i).insert(3, ",")), 1) << i;
    const std::string info = RunCommand("/usr/bin/pdfinfo " + ShellQuote(path.substr(0, path.size() - 4) + ".pdf"));
    const std::size_t rot = info.find("Page rot:");
    ASSERT_NE(rot, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(rot + 9)) % 180 != 0, c.landscape) << info;
  }
}

// The pages of a PDF's text as pdftotext reads them (split at form feeds).
std::vector<std::string> Pages(const std::string& text) {
  std::vector<std::string> pages = SplitString(text, '\f');
  while (!pages.empty() && Trim(pages.back()).empty()) pages.pop_back();
  return pages;
}

// Numbers at their types' limits: a value wider than any page shows "###" and counts as "###" in its
// column's width, so every band keeps the first column beside it; the numbers that fit stay whole.
TEST_F(LaTeXTest, NumbersWiderThanAnyPageShowFillAndEveryBandKeepsTheFirstColumn) {
  const std::string huge = "9" + std::string(400, '0');  // a numeric of 401 digits
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger, 0, 11);
  ds->AddFieldDef("f", ftBCD, 500);
  for (int i = 1; i <= 8; ++i) ds->AddFieldDef("b" + std::to_string(i), ftLargeint);
  for (int r = 1; r <= 3; ++r) {
    TMemDataSet::Row row = {std::to_string(700 + r), r == 2 ? huge : std::to_string(r) + ".5"};
    for (int i = 1; i <= 8; ++i) row.push_back("-922337203685477580" + std::to_string(r));
    ds->AppendRow(row);
  }
  ds->Open();
  TVortaLaTeX e;
  const std::string out = Export(e, *ds);
  ASSERT_FALSE(e.Warnings.empty());
  EXPECT_EQ(e.Warnings.front(), "1 numbers wider than their column are shown as ###");
  EXPECT_EQ(out.find(huge.substr(0, 50)), std::string::npos);
  for (const char* engine : {"pdflatex", "xelatex"}) {
    SCOPED_TRACE(engine);
    const std::string path = Save(std::string("limits-") + engine + ".tex", out);
    const std::vector<std::string> pages = Pages(CompileAndRead(path, engine));
    ASSERT_GE(pages.size(), 2u);
    for (std::size_t p = 0; p < pages.size(); ++p)
      for (const char* id : {"701", "702", "703"}) EXPECT_NE(pages[p].find(id), std::string::npos) << "page " << p << id;
    const std::string all = StringReplaceAll(Joined(pages), ",", "");
    EXPECT_EQ(CountOf(all, "###"), 1);
    EXPECT_EQ(CountOf(all, "-9223372036854775801"), 8);
  }
}

// A number wider than the width the user set shows "###", counted in the warning; the column keeps
// that width and a text column wraps in it.
TEST_F(LaTeXTest, AWidthTheUserSetHoldsAndANumberWiderThanItShowsFill) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("n", ftInteger, 0, 11);
  ds->AddFieldDef("t", ftString, 40);
  ds->AppendRow({"12", "short"});
  ds->AppendRow({"123456789", "a few words that need more than one line"});
  ds->Open();
  TVortaLaTeX e;
  e.ColumnsWidth.Add("n=4");
  e.ColumnsWidth.Add("t=10");
  const std::string out = Export(e, *ds);
  EXPECT_EQ(e.Warnings, std::vector<std::string>{"1 numbers wider than their column are shown as ###"});
  // 4 and 10 characters of 0.6 em, at 10 pt.
  EXPECT_NE(out.find("\\begin{longtable}{|>{\\raggedright\\arraybackslash}p{24.00pt}|"
                     ">{\\raggedright\\arraybackslash}p{60.00pt}|}"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\\makebox[\\linewidth][r]{12}"), std::string::npos);
  EXPECT_NE(out.find("\\makebox[\\linewidth][r]{\\#\\#\\#}"), std::string::npos);
  EXPECT_EQ(out.find("123456789"), std::string::npos);
  const std::string path = Save("userwidth.tex", out);
  const std::string text = CompileAndRead(path);
  EXPECT_NE(text.find("###"), std::string::npos) << text;
  EXPECT_LE(WidestOverfullBox(LogOf(path)), 1.0);
}

// Under xelatex every symbol the text font lacks comes from the fallback font, a combining mark it
// lacks too; the log names no missing character.
TEST_F(LaTeXTest, XelatexFindsAFontForEverySymbolTheTextFontLacks) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"heart, star, check mark, sun", "\xe2\x9d\xa4 \xe2\x98\x85 \xe2\x9c\x93 \xe2\x98\x80"},
      {"emoji", "\xf0\x9f\x98\x80 \xf0\x9f\x8e\x89"},
      {"arrows, technical, geometric", "\xe2\x87\xb6 \xe2\x8c\x9a \xe2\x97\x8d \xe2\xac\x9f"},
      {"a combining mark after a letter", "e\xe1\xb7\x8a and a\xcc\x81"},
      {"a heart with its variation selector", "\xe2\x9d\xa4\xef\xb8\x8f"},
  };
  std::vector<std::string> notes;
  for (const Case& c : cases) notes.push_back(std::string(c.name) + ": " + c.text);
  auto ds = MemoTable(notes);
  TVortaLaTeX e;
  const std::string path = Save("symbols.tex", Export(e, *ds));
  const std::string text = CompileAndRead(path, "xelatex");
  const std::string log = LogOf(path);
  const std::size_t missing = log.find("Missing character");
  EXPECT_EQ(missing, std::string::npos) << log.substr(missing == std::string::npos ? 0 : missing, 300);
  for (const Case& c : cases) EXPECT_NE(text.find(c.name), std::string::npos) << c.name;
  // The symbols are drawn from Symbola.
  const std::string fonts =
      RunCommand("/usr/bin/pdffonts " + ShellQuote(path.substr(0, path.size() - 4) + ".pdf"));
  EXPECT_NE(fonts.find("Symbola"), std::string::npos) << fonts;
}

namespace {

// A table that counts how often the export sets a bookmark in it (to read its rows a second time).
class TBookmarkCountingDataSet : public TMemDataSet {
public:
  TBookmark GetBookmark() override {
    ++Bookmarks;
    return TMemDataSet::GetBookmark();
  }
  int Bookmarks = 0;
};

}  // namespace

// Where no row event may look at the data set or change a row, the rows are read back from what the
// width pass kept of them: the data set is read once, and the document is the one that reading it
// again gives, whichever rows the settings pick.
TEST_F(LaTeXTest, RowsReadBackFromTheWidthPassGiveTheSameDocument) {
  struct Case {
    const char* name;
    std::function<void(TVortaLaTeX&, TDataSet&)> setup;
    std::size_t rows;  // written
    // Reading the data set again, the columns are sized by every row, not only by the one written.
    bool sizedByAll = false;
  };
  const std::vector<Case> cases = {
      {"all rows", [](TVortaLaTeX&, TDataSet&) {}, 12},
      {"skipped and counted", [](TVortaLaTeX& e, TDataSet&) {
         e.SkipRecCount = 3;
         e.ExportRecCount = 4;
       },
       4},
      {"from the current row", [](TVortaLaTeX& e, TDataSet& ds) {
         e.GoToFirstRecord = false;
         e.SkipRecCount = 1;
         ds.First();
         for (int i = 0; i < 5; ++i) ds.Next();
       },
       6},
      {"the current row only", [](TVortaLaTeX& e, TDataSet& ds) {
         e.GoToFirstRecord = false;
         e.CurrentRecordOnly = true;
         ds.First();
         for (int i = 0; i < 7; ++i) ds.Next();
       },
       1, true},
      {"more skipped than there are", [](TVortaLaTeX& e, TDataSet&) { e.SkipRecCount = 50; }, 0},
  };
  // Numbers, dates, NULLs and texts in columns enough for three bands.
  const auto table = [] {
    auto ds = std::make_unique<TBookmarkCountingDataSet>();
    ds->AddFieldDef("id", ftInteger);
    ds->AddFieldDef("d", ftDate);
    ds->AddFieldDef("t", ftString, 40);
    for (int i = 1; i <= 14; ++i) ds->AddFieldDef("b" + std::to_string(i), ftLargeint);
    for (int r = 1; r <= 12; ++r) {
      TMemDataSet::Row row = {std::to_string(r), r % 4 == 0 ? std::nullopt : std::optional<std::string>("2024-02-1" + std::to_string(r % 10)),
                              r % 3 == 0 ? std::nullopt : std::optional<std::string>("text & more " + std::to_string(r))};
      for (int i = 1; i <= 14; ++i) row.push_back(std::to_string(r * 1000003LL * i));
      ds->AppendRow(row);
    }
    ds->Open();
    return ds;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto kept = table();
    TVortaLaTeX e;
    e.Footer.Add("end");
    c.setup(e, *kept);
    const std::string out = Export(e, *kept);
    EXPECT_EQ(kept->Bookmarks, 0);
    auto again = table();
    TVortaLaTeX f;
    f.Footer.Add("end");
    c.setup(f, *again);
    f.OnBeforeExportRow = [](TObject*, TVortaRow&, bool&) {};
    const std::string read = Export(f, *again);
    if (!c.sizedByAll) {
      EXPECT_EQ(out, read);
    }
    // The same rows either way, in the same order.
    const auto ids = [](const std::string& doc) {
      std::vector<std::string> r;
      for (const std::string& line : Lines(doc))
        if (line.rfind("\\makebox[\\linewidth][r]{", 0) == 0) r.push_back(line.substr(0, line.find('}')));
      return r;
    };
    EXPECT_EQ(ids(out), ids(read));
    const std::vector<std::string> written = ids(out);
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()).size(), c.rows);
    EXPECT_GT(again->Bookmarks, 0);
    EXPECT_EQ(e.Warnings, f.Warnings);
  }
}

// ------------------------------------------------------------------------------------------------
// Stops, errors, code pages

TEST_F(LaTeXTest, StopAndErrorStillEndTheDocumentOnce) {
  enum Where { kStopInRows, kErrorInRows, kStopAtBegin, kErrorInFormatting };
  for (Where where : {kStopInRows, kErrorInRows, kStopAtBegin, kErrorInFormatting}) {
    SCOPED_TRACE(where);
    auto ds = MakeRows(4);
    TVortaLaTeX e;
    e.Footer.Add("The end.");
    e.DataSet = ds.get();
    e.FileName = dir_ + "/stop" + std::to_string(where) + ".tex";
    e.OnExportedRecord = [&](TObject*, int n) {
      if (n != 1) return;
      if (where == kErrorInRows) throw std::runtime_error("boom");
      if (where == kStopInRows) e.Abort();
    };
    if (where == kStopAtBegin) e.OnBeginExport = [&](TObject*) { e.Abort(); };
    // An integer column that a user format makes a date column: the value does not convert.
    if (where == kErrorInFormatting) {
      ds = std::make_unique<TMemDataSet>();
      ds->AddFieldDef("f", ftFloat);
      ds->AppendRow({"1.5"});
      ds->AppendRow({"not a number"});
      ds->Open();
      e.DataSet = ds.get();
    }
    const bool error = where == kErrorInRows || where == kErrorInFormatting;
    if (error) EXPECT_ANY_THROW(ExportIntoOwnFile(e));
    else e.Execute();
    const std::string out = ReadBytes(e.FileName);
    EXPECT_EQ(CountOf(out, "\\end{longtable}"), 1);
    EXPECT_EQ(CountOf(out, "\\end{document}"), 1);
    EXPECT_EQ(CountOf(out, "The end."), 1);
    EXPECT_TRUE(out.size() >= 16 && out.substr(out.size() - 16) == "\\end{document}\r\n") << out;
    const std::vector<std::string> text = SqueezedLines(CompileAndRead(e.FileName));
    const std::size_t rows = where == kStopInRows || where == kErrorInRows ? 2 : where == kErrorInFormatting ? 1 : 0;
    // Caption row, data rows, the footer, the page number.
    EXPECT_EQ(text.size(), (where == kStopAtBegin ? 0 : 1) + rows + 2) << ::testing::PrintToString(text);
  }
}

TEST_F(LaTeXTest, ACodePageConvertsTheText) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("\xd0\x98\xd0\xbc\xd1\x8f", ftString, 20);  // "Имя"
  ds->AppendRow({"\xd0\x96 caf\xc3\xa9 \xe2\x82\xac"});        // Ж café €
  ds->Open();
  TVortaLaTeX e;
  e.Options.SetCodePage(1251);
  const std::string out = Export(e, *ds);
  EXPECT_NE(out.find("\r\n\xc8\xec\xff\r\n"), std::string::npos);   // Имя
  EXPECT_NE(out.find("\r\n\xc6 caf? \x88\r\n"), std::string::npos);  // Ж caf? € (no é in 1251)
}

TEST_F(LaTeXTest, AnUnknownCodePageFailsBeforeTheFileIsTouched) {
  const std::string path = Save("keep.tex", "old contents");
  auto ds = PartSample();
  TVortaLaTeX e;
  e.DataSet = ds.get();
  e.FileName = path;
  e.Options.SetCodePage(99999);
  try {
    e.Execute();
    ADD_FAILURE() << "no error";
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message(), "Code page 99999 is not supported");
  }
  EXPECT_EQ(ReadBytes(path), "old contents");
}

// ------------------------------------------------------------------------------------------------
// Settings

TEST(LaTeXSettings, PublishedPropertiesAndDefaults) {
  TVortaLaTeX e;
  for (const char* name : {"FileName", "Header", "Footer", "AllowCaptions", "Captions", "Formats", "UserFormats",
                           "Options", "Preambula"})
    EXPECT_TRUE(IsPublishedProp(e, name)) << name;
  for (const char* name : {"Title", "ColumnsWidth", "ColumnsAlign"}) EXPECT_FALSE(IsPublishedProp(e, name)) << name;
  TLaTeXOptions o;
  std::vector<std::string> names;
  for (const TPropInfo* p : o.ClassInfo().Props()) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"LaTeXVersion", "DocumentStyle", "DocumentParams", "CodePage", "Languages"}));
  EXPECT_EQ(GetProp<int>(o, "LaTeXVersion"), 1);
  EXPECT_EQ(GetProp<int>(o, "DocumentStyle"), 0);
  EXPECT_EQ(GetProp<std::string>(o, "DocumentParams"), "a4paper");
  EXPECT_EQ(GetProp<int>(o, "CodePage"), 0);
  EXPECT_EQ(GetProp<std::string>(o, "Languages"), "english");
  EXPECT_EQ(LaTeXDocumentClass(dsBook), "book");
  EXPECT_EQ(LaTeXDocumentClass(7), "");
}

TEST(LaTeXSettings, OptionsAndPreambleAreCopied) {
  TLaTeXOptions o;
  o.DocumentStyle = dsBook;
  o.DocumentParams = "12pt";
  o.LaTeXVersion = LaTeX209;
  o.Languages = "german";
  o.SetCodePage(1252);
  TVortaLaTeX e;
  SetPropValue(e, "Options", std::any(&o));
  EXPECT_EQ(e.Options.DocumentStyle, dsBook);
  EXPECT_EQ(e.Options.DocumentParams, "12pt");
  EXPECT_EQ(e.Options.LaTeXVersion, LaTeX209);
  EXPECT_EQ(e.Options.Languages, "german");
  EXPECT_EQ(e.Options.CodePage(), 1252);
  TStringList pre;
  pre.Add("\\usepackage{array}");
  SetPropValue(e, "Preambula", std::any(&pre));
  ASSERT_EQ(e.Preambula.Count(), 1);
  EXPECT_EQ(e.Preambula[0], "\\usepackage{array}");
  TVortaFormats f;
  EXPECT_THROW(e.Options.Assign(f), EAssignError);
}

}  // namespace
