// End-to-end runs of the Tabrun program against the test server for LaTeX: the written document
// keeps every character, compiles with pdflatex (Western text) or xelatex (other scripts), and
// pdftotext reads every row back from the typeset PDF.
#include <gtest/gtest.h>

#include <algorithm>

#include "console_test_util.h"

using namespace console_test;

namespace {

// Texts of many scripts; the combining row holds "e" and "n" each followed by a combining accent.
const std::vector<std::pair<std::string, std::string>> kScripts = {
    {"latin1", "Zo\xc3\xab \xc3\x9cnl\xc3\xbc \xc3\xb1 \xc3\x9f \xc2\xbf\xc2\xa1 \xc2\xa9 \xc2\xb5 \xc3\x86"},
    {"cyrillic", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80"},
    {"greek", "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1 \xce\xba\xcf\x8c\xcf\x83\xce\xbc\xce\xb5"},
    {"cjk", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xe4\xb8\xad\xe6\x96\x87"},
    {"emoji", "\xf0\x9f\x98\x80 \xf0\x9f\x8e\x89"},
    {"combining", "e\xcc\x81 n\xcc\x83"},
};
const std::string kCyrillicCaption = "\xd0\xa1\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe";         // Слово
const std::string kGreekCaption = "\xce\xbb\xce\xad\xce\xbe\xce\xb7";                   // λέξη
const std::string kHeader = "\xd0\x97\xd0\xb0\xd0\xb3\xd0\xbe\xd0\xbb\xd0\xbe\xd0\xb2\xd0\xbe\xd0\xba";  // Заголовок
const std::string kFooter = "\xce\xa4\xce\xad\xce\xbb\xce\xbf\xcf\x82";               // Τέλος

// A SQL literal of a UTF-8 text.
std::string Literal(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

class ConsoleLaTeX : public TabrunDatabaseTest {
protected:
  ConsoleLaTeX() : TabrunDatabaseTest("tabrun_tex_") {}

  // Exports the table into <name>.tex under the template text; checks the result line.
  std::string Export(const std::string& table, const std::string& name, const std::string& templateText,
                     int records) {
    const std::string d = dir_.Path();
    WriteFile(dir_ / (name + ".exp"), templateText);
    WriteFile(dir_ / (name + ".cfg"), Connection() + "[Tables]\nt=" + table + "\n[Files]\nt=" + d + "/" + name +
                                          ".tex\n[Templates]\nt=" + d + "/" + name + ".exp\n");
    RunResult r = RunTabrun(d, {name + ".cfg"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(table + ": " + std::to_string(records) + " records exported to " + d + "/" + name + ".tex"),
              std::string::npos)
        << r.out;
    return d + "/" + name + ".tex";
  }

  // Typesets a .tex file twice (longtable settles its column widths in the second run) and returns
  // the PDF's text; fails the test with TeX's error lines when a run fails.
  std::string Typeset(const std::string& tex, const std::string& engine) {
    const std::string name = tex.substr(tex.rfind('/') + 1);
    for (int run = 0; run < 2; ++run) {
      RunResult r = RunShell(dir_.Path(), "/usr/bin/" + engine + " -interaction=nonstopmode -halt-on-error " +
                                              "-no-shell-escape " + ShellQuote(name));
      if (r.status != 0) {
        std::string errors;
        for (std::size_t p = r.out.find("\n!"); p != std::string::npos; p = r.out.find("\n!", p + 1))
          errors += r.out.substr(p + 1, r.out.find('\n', p + 1) - p - 1) + "\n";
        ADD_FAILURE() << engine << " failed on " << tex << ":\n" << errors;
        return std::string();
      }
    }
    RunResult text =
        RunShell(dir_.Path(), "/usr/bin/pdftotext -enc UTF-8 " + ShellQuote(name.substr(0, name.size() - 4) + ".pdf") + " -");
    EXPECT_EQ(text.status, 0) << text.err;
    return text.out;
  }
};

}  // namespace

TEST_F(ConsoleLaTeX, EveryScriptStaysInTheSourceAndXelatexSetsCyrillicAndGreek) {
  std::string sql = "CREATE TABLE scripts (lang varchar(12), word varchar(40));\nINSERT INTO scripts VALUES ";
  for (std::size_t i = 0; i < kScripts.size(); ++i)
    sql += (i ? ", (" : "(") + Literal(kScripts[i].first) + ", " + Literal(kScripts[i].second) + ")";
  db_->Exec(sql + ";");
  const std::string tex = Export("public.scripts", "scripts",
                                 "[CAPTIONS]\nword=" + kCyrillicCaption + " " + kGreekCaption + "\n[HEADER]\nline0=" +
                                     kHeader + "\n[FOOTER]\nline0=" + kFooter + "\n",
                                 static_cast<int>(kScripts.size()));
  const std::string source = ReadFile(tex);
  for (const auto& [lang, word] : kScripts) EXPECT_NE(source.find(word), std::string::npos) << lang;
  for (const std::string& s : {kCyrillicCaption, kGreekCaption, kHeader, kFooter})
    EXPECT_NE(source.find(s), std::string::npos) << s;
  EXPECT_EQ(source.find('?'), std::string::npos);
  // pdflatex refuses the scripts its fonts lack; xelatex sets them in DejaVu.
  const std::string text = Typeset(tex, "xelatex");
  for (const std::string& s : {kScripts[0].second, kScripts[1].second, kScripts[2].second, kCyrillicCaption,
                               kGreekCaption, kHeader, kFooter})
    EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

TEST_F(ConsoleLaTeX, AWesternTableOfManyPagesAndALongTextKeepEveryRowUnderPdflatex) {
  db_->Exec(
      "CREATE TABLE big (id integer, name varchar(40), note text);\n"
      "INSERT INTO big SELECT i, 'N' || lpad(i::text, 4, '0'), 'v' || i || 'q' FROM generate_series(1, 300) i;\n"
      "INSERT INTO big SELECT 301, 'long', string_agg('w' || lpad(i::text, 4, '0'), ' ') "
      "FROM generate_series(1, 834) i;\n"
      "INSERT INTO big VALUES (302, 'say \"hi\" it''s `x` a--b <!-- c ,,d', 'typed');");
  EXPECT_EQ(db_->Value("SELECT length(note) FROM big WHERE id = 301"), "5003");
  const std::string tex =
      Export("public.big", "big", "[CAPTIONS]\nid=Number\nname=Name\nnote=Note\n[FOOTER]\nline0=The end.\n", 302);
  const std::string text = Typeset(tex, "pdflatex");
  const auto count = [&](const std::string& piece) {
    int n = 0;
    for (std::size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + 1)) ++n;
    return n;
  };
  for (int i = 1; i <= 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%04d", i);
    EXPECT_EQ(count(name), 1) << name;
    EXPECT_EQ(count("v" + std::to_string(i) + "q"), 1) << i;
  }
  for (int i = 1; i <= 834; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "w%04d", i);
    EXPECT_EQ(count(word), 1) << word;
  }
  // The caption row opens every page.
  const int pages = static_cast<int>(std::count(text.begin(), text.end(), '\f'));
  EXPECT_GE(pages, 7);
  EXPECT_EQ(count("Number"), pages);
  EXPECT_EQ(count("The end."), 1);
  // Quotes, the backquote and doubled hyphens and commas come back as typed (the value wraps in its
  // column, which shares the line with the long note).
  std::string joined = text;
  std::replace(joined.begin(), joined.end(), '\n', ' ');
  EXPECT_NE(joined.find("say \"hi\" it's `x` a--b <!-- c ,,d"), std::string::npos) << text.substr(text.size() - 2000);
}

// Every control character, alone and followed by what TeX would read as a command, a group or a
// file to read in: the document compiles under both engines, every value's printable text is on the
// page, and no file is read in.
TEST_F(ConsoleLaTeX, EveryControlCharacterIsVisibleTextAndNoValueReadsAFile) {
  db_->Exec(
      "CREATE TABLE ctl (id integer, v text);\n"
      "INSERT INTO ctl SELECT c * 10 + k, chr(c) || (ARRAY['', 'input secret', 'textbf{bold}', 'newpage'])[k + 1] "
      "FROM (SELECT generate_series(1, 31) AS c UNION ALL SELECT 127) cs, generate_series(0, 3) k;");
  WriteFile(dir_ / "secret.tex", "SECRETCONTENT\n");
  const std::string head = "Head\x1c" "input secret", foot = "Foot\x1f" "newpage";
  const std::string tex = Export("public.ctl", "ctl",
                                 "[CAPTIONS]\nv=Val\x1e" "ue\n[HEADER]\nline0=" + head + "\n[FOOTER]\nline0=" + foot + "\n",
                                 128);
  const std::string source = ReadFile(tex);
  for (unsigned char c = 1; c < 0x80; ++c) {
    if (c == 0x20) c = 0x7F;
    if (c == '\t' || c == '\r' || c == '\n') continue;  // blanks and line breaks to TeX
    EXPECT_EQ(source.find(static_cast<char>(c)), std::string::npos) << "control character " << int(c);
  }
  for (const std::string engine : {"pdflatex", "xelatex"}) {
    const std::string text = Typeset(tex, engine);
    ASSERT_FALSE(text.empty()) << engine;
    EXPECT_EQ(text.find("SECRETCONTENT"), std::string::npos) << engine;
    for (const char* s : {"^^1cinput secret", "^^1etextbf{bold}", "^^1fnewpage", "^^7finput secret", "^^01",
                          "Val^^1eue", "Head^^1cinput secret", "Foot^^1fnewpage"})
      EXPECT_NE(text.find(s), std::string::npos) << engine << ": " << s << "\n" << text.substr(0, 3000);
    int inputs = 0;
    for (std::size_t p = text.find("input secret"); p != std::string::npos; p = text.find("input secret", p + 1))
      ++inputs;
    EXPECT_EQ(inputs, 32 + 1) << engine;  // every row's and the header's
  }
}
