// End-to-end runs of the Tabrun program against the test server for the page and document formats
// (Word, RTF, HTML, XML, DBF, PDF, LaTeX): each written file is checked with a reader no one here
// wrote (xmllint, html.parser, xml.etree, dbfread, qpdf, pdftotext, pdfinfo, LibreOffice).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "console_test_util.h"

using namespace console_test;

namespace {

// Each row tests something different. Row 1 carries characters that HTML, XML and LaTeX must
// escape, row 2 is all NULL, and row 3 has an apostrophe and a negative price. The table "we/ird"
// checks how default file names treat a slash, and empty_t gives the empty-result warning.
const char* const kFixture = R"SQL(
CREATE TABLE items (
  id integer PRIMARY KEY,
  name varchar(40),
  price numeric(10,2),
  day date,
  flag boolean,
  note text
);
INSERT INTO items VALUES
 (1, 'Zoë & <Ünlü>', 12.5, '2024-02-29', true, 'a {b} $c$ 50% #1 \ ~x_y^z "q"'),
 (2, NULL, NULL, NULL, NULL, NULL),
 (3, 'O''Brien', -0.25, '1999-12-31', false, 'plain');
CREATE TABLE "we/ird" (v text);
INSERT INTO "we/ird" VALUES ('slash');
CREATE TABLE empty_t (x integer);
)SQL";

// The general part every template of these tests shares: formats whose texts the checks spell out
// (Boolean fields keep the data layer's texts).
const char* const kGeneral =
    "[FORMATS]\nInteger=0\nFloat=0.00\nCurrency=0.00\nDate=yyyy-mm-dd\nBooleanTrue=yes\nBooleanFalse=no\n"
    "NullString=\n"
    "[CAPTIONS]\nid=No.\nname=Name\nprice=Price\nday=Day\nflag=Flag\nnote=Note\n";

// Every expected output starts with these lines, followed by ConnectedLines.
const std::string kBanner = "Norvale Vantory, version 1.5.0.1\n\n\n";

// The rows of items as the formats above give them, under the captions above.
const std::vector<std::vector<std::string>> kRows = {
    {"No.", "Name", "Price", "Day", "Flag", "Note"},
    {"1", "Zoë & <Ünlü>", "12.50", "2024-02-29", "True", "a {b} $c$ 50% #1 \\ ~x_y^z \"q\""},
    {"2", "", "", "", "", ""},
    {"3", "O'Brien", "-0.25", "1999-12-31", "False", "plain"}};

// JsonList turns each row into one line, in the given order, so the result can be compared with
// Lines of a reader's output as a whole.
std::vector<std::string> JsonRows(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(JsonList(r));
  return out;
}

// The base class gets the name prefix and the fixture; the tests use its dir_, env_ and
// Connection().
class ConsoleFormatsEndToEnd : public TabrunDatabaseTest {
protected:
  ConsoleFormatsEndToEnd() : TabrunDatabaseTest("tabrun_f_", kFixture) {}

  // The files under the test's folder, relative to it, sorted.
  std::vector<std::string> Written() const {
    // The walk is recursive, so files under out/ and tpl/ appear with their subfolder, and only
    // regular files are kept, so folders are not listed.
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.Path()))
      if (e.is_regular_file()) written.push_back(std::filesystem::relative(e.path(), dir_.Path()).string());
    // Sorted so the comparison does not depend on the order of the directory walk.
    std::sort(written.begin(), written.end());
    return written;
  }

};

// xmllint's verdict on a file: its status and messages.
RunResult XmlLint(const std::string& file, bool html) {
  // With --noout xmllint prints only its complaints, and --html switches it to its HTML parser.
  // The path is absolute, so the working folder does not matter.
  return RunShell("/", std::string("xmllint --noout ") + (html ? "--html " : "") + ShellQuote(file));
}

}  // namespace

// One job sends the same table to seven items, each with its own template and file, and then each
// file is checked by its own reader.
TEST_F(ConsoleFormatsEndToEnd, EveryFormatIsWrittenAndReadsBack) {
  const std::string d = dir_.Path();
  // The fonts named here are looked for in the Word file at the end.
  WriteFile(dir_ / "tpl/word.exp", std::string(kGeneral) +
                                       "[RTF_DefaultFont]\nFontName=Times New Roman\nFontSize=11\n"
                                       "[RTF_HeaderFont]\nFontName=Courier New\nFontColor=clNavy\nFontBold=1\n"
                                       "[HEADER]\nline0=Items for Word\n");
  // PageOrientation=1 is what the \landscape check on the RTF file expects; the Word template sets
  // no orientation.
  WriteFile(dir_ / "tpl/rtf.exp", std::string(kGeneral) + "[RTF]\nPageOrientation=1\n[WIDTH]\nnote=40\n");
  // The title holds & and < so that its escaping is checked. The colours, padding and border are
  // looked for in the page below.
  WriteFile(dir_ / "tpl/html.exp", std::string(kGeneral) +
                                       "[HTML]\nTitle=Items & <more>\nBackgroundColor=clWhite\nFontColor=clBlack\n"
                                       "HeadBackgroundColor=$00800000\nHeadFontColor=clDefault\nFontName=Verdana\n"
                                       "CellPadding=7\nBorderWidth=3\n");
  // Without kGeneral this template has no captions, so the XML reader sees field names.
  // Standalone=0 and the encoding show up in the declaration that is checked.
  WriteFile(dir_ / "tpl/xml.exp", "[XML]\nStandalone=0\nEncoding=ISO-8859-1\n");
  // The DBF keeps only these five fields, so flag is missing when it is read back.
  WriteFile(dir_ / "tpl/dbf.exp", "[FIELDS]\nfield0=id\nfield1=name\nfield2=price\nfield3=day\nfield4=note\n");
  // The page size set here is what the pdfinfo check measures.
  WriteFile(dir_ / "tpl/pdf.exp", std::string(kGeneral) +
                                      "[PDF]\nPageFormat=3\nPageOrientation=1\nPageWidth=600\nPageHeight=400\n"
                                      "PageMarginLeft=20\nPageMarginRight=20\nPageMarginTop=20\nPageMarginBottom=20\n"
                                      "[PDF_OPTION_DATA]\nFontName=4\nFontSize=8\nFontColor=clMaroon\n"
                                      "[HEADER]\nline0=Items as PDF\n");
  // The footer is LaTeX source and is written unchanged, so "End \& done" must appear as it is.
  WriteFile(dir_ / "tpl/tex.exp", std::string(kGeneral) + "[FOOTER]\nline0=End \\& done\n");
  // names and files go in the same order: names[i] gives the item key t_<name> and the template
  // file, and files[i] gives its output.
  const char* const names[] = {"word", "rtf", "html", "xml", "dbf", "pdf", "tex"};
  const char* const files[] = {"items.doc", "items.rtf", "items.html", "items.xml", "items.dbf", "items.pdf",
                               "items.tex"};
  std::string tables = "[Tables]\n", fileLines = "[Files]\n", templates = "[Templates]\n";
  for (int i = 0; i < 7; ++i) {
    std::string key = std::string("t_") + names[i];
    tables += key + "=public.items\n";
    fileLines += key + "=" + d + "/out/" + files[i] + "\n";
    templates += key + "=" + d + "/tpl/" + names[i] + ".exp\n";
  }
  WriteFile(dir_ / "job.cfg", Connection() + tables + fileLines + templates);
  RunResult r = RunTabrun(d, {"job.cfg"});
  // out/ does not exist before the run, so the first item creates it, and one "created folder"
  // line comes before the seven record lines.
  std::string expected = kBanner + ConnectedLines(env_) + "public.items: created folder " + d + "/out\n";
  for (const char* f : files) expected += "public.items: 3 records exported to " + d + "/out/" + f + "\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // items.cpg is written next to items.dbf even though no item names it.
  EXPECT_EQ(Written(), (std::vector<std::string>{"job.cfg", "out/items.cpg", "out/items.dbf", "out/items.doc",
                                                 "out/items.html", "out/items.pdf", "out/items.rtf", "out/items.tex",
                                                 "out/items.xml", "tpl/dbf.exp", "tpl/html.exp", "tpl/pdf.exp",
                                                 "tpl/rtf.exp", "tpl/tex.exp", "tpl/word.exp", "tpl/xml.exp"}));

  // HTML: well formed for xmllint's HTML parser, the cells as written, the template's look.
  {
    RunResult lint = XmlLint(d + "/out/items.html", true);
    EXPECT_EQ(lint.status, 0) << lint.err;
    EXPECT_EQ(lint.err, "");
    // The HTML reader gives the caption row first and then the three data rows, exactly as in
    // kRows.
    RunResult rows = ReadBack("html", d + "/out/items.html");
    EXPECT_EQ(Lines(rows.out), JsonRows(kRows)) << rows.err;
    std::string page = ReadFile(d + "/out/items.html");
    // & and <> in the title come out as entities.
    EXPECT_NE(page.find("<Title>Items &amp; &lt;more&gt;</Title>"), std::string::npos) << page;
    EXPECT_NE(page.find("BODY { background: #FFFFFF; color: #000000;"), std::string::npos) << page;
    EXPECT_NE(page.find("font-family: Verdana;"), std::string::npos) << page;
    EXPECT_NE(page.find("background-color: #000080;"), std::string::npos) << page;
    EXPECT_NE(page.find("Border=\"3\" Cellpadding=\"7\""), std::string::npos) << page;
  }
  // XML: a valid data packet in the encoding the template names.
  {
    RunResult lint = XmlLint(d + "/out/items.xml", false);
    EXPECT_EQ(lint.status, 0) << lint.err;
    std::string packet = ReadFile(d + "/out/items.xml");
    // rfind with position 0 tests for a prefix: the file must start with this declaration.
    EXPECT_EQ(packet.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>", 0), 0u) << packet;
    EXPECT_NE(packet.find("Zo\xEB"), std::string::npos);  // Latin-1, not UTF-8
    RunResult rows = ReadBack("xml", d + "/out/items.xml");
    // Here the first row holds the field names rather than captions, and row 2 reads back as
    // nulls, not empty strings.
    EXPECT_EQ(Lines(rows.out),
              (std::vector<std::string>{R"(["id", "name", "price", "day", "flag", "note"])",
                                        R"(["1", "Zoë & <Ünlü>", "12.50", "2024-02-29", "True", "a {b} $c$ 50% #1 \\ ~x_y^z \"q\""])",
                                        R"(["2", null, null, null, null, null])",
                                        R"(["3", "O'Brien", "-0.25", "1999-12-31", "False", "plain"])"}))
        << rows.err;
  }
  // DBF: the template's fields, read by dbfread (the short notes fit a character field: no memo file).
  {
    RunResult rows = ReadBack("dbf", d + "/out/items.dbf");
    EXPECT_EQ(rows.status, 0) << rows.err;
    // dbfread gives upper-case field names and the price as a number, 12.5, not the template's
    // 12.50 text.
    EXPECT_EQ(Lines(rows.out),
              (std::vector<std::string>{R"(["ID", "NAME", "PRICE", "DAY", "NOTE"])",
                                        R"(["1", "Zoë & <Ünlü>", "12.5", "2024-02-29", "a {b} $c$ 50% #1 \\ ~x_y^z \"q\""])",
                                        R"(["2", null, null, null, null])",
                                        R"(["3", "O'Brien", "-0.25", "1999-12-31", "plain"])"}))
        << rows.err;
  }
  // PDF: a sound file, the page as the template sizes it (its box runs from 0 to the size less one
  // point), the texts on it.
  {
    // qpdf --check exits with 0 only if it finds no structural errors.
    RunResult check = RunShell("/", "qpdf --check " + ShellQuote(d + "/out/items.pdf"));
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    RunResult info = RunShell("/", "pdfinfo " + ShellQuote(d + "/out/items.pdf"));
    EXPECT_NE(info.out.find("Page size:       599 x 399 pts"), std::string::npos) << info.out;
    // The "-" makes pdftotext write to stdout, and -layout keeps each row's cells on one line.
    RunResult text = RunShell("/", "pdftotext -layout " + ShellQuote(d + "/out/items.pdf") + " -");
    EXPECT_EQ(text.status, 0) << text.err;
    for (const char* s : {"Items as PDF", "No.", "Zoë & <Ünlü>", "12.50", "2024-02-29", "O'Brien", "-0.25", "plain"})
      EXPECT_NE(text.out.find(s), std::string::npos) << s << "\n" << text.out;
  }
  // LaTeX: a complete document with every row and the special characters escaped (header and
  // footer lines are LaTeX source as written).
  {
    std::string tex = ReadFile(d + "/out/items.tex");
    EXPECT_EQ(tex.rfind("\\documentclass", 0), 0u) << tex;
    // The document must end with \end{document} followed by CR LF.
    const std::string end = "\\end{document}\r\n";
    // This guard makes sure the file is at least as long as the ending before its tail is cut out.
    ASSERT_GE(tex.size(), end.size());
    EXPECT_EQ(tex.substr(tex.size() - end.size()), end) << tex;
    // Each special character of row 1 and the template must appear in its escaped form, for
    // example < as $<$, ' as \textquotesingle{} and _ as \_.
    for (const char* s : {"\\begin{longtable}", "\\end{longtable}", "Zoë \\& $<$Ünlü$>$", "O\\textquotesingle{}Brien",
                          "End \\& done", "\\{b\\}", "\\$c\\$", "50\\%", "\\#1", "x\\_y"})
      EXPECT_NE(tex.find(s), std::string::npos) << s << "\n" << tex;
  }
  // Word and RTF: LibreOffice reads the table cells back; the RTF page is landscape.
  for (const char* f : {"items.doc", "items.rtf"}) {
    // The Word and RTF files go through the same reader, and their table cells must equal kRows,
    // captions included.
    RunResult rows = ReadBack("rtf " + ShellQuote(d + "/lo"), d + "/out/" + f);
    EXPECT_EQ(rows.status, 0) << rows.err;
    EXPECT_EQ(Lines(rows.out), JsonRows(kRows)) << f;
  }
  // Only the RTF template asked for landscape.
  EXPECT_NE(ReadFile(d + "/out/items.rtf").find("\\landscape"), std::string::npos);
  std::string word = ReadFile(d + "/out/items.doc");
  EXPECT_EQ(word.find("\\landscape"), std::string::npos);
  EXPECT_NE(word.find("Times New Roman;"), std::string::npos);
  EXPECT_NE(word.find("Courier New;"), std::string::npos);
}

TEST_F(ConsoleFormatsEndToEnd, HtmlPageSetWithIndexAndStyleSheetFile) {
  const std::string d = dir_.Path();
  WriteFile(dir_ / "pages.exp", std::string(kGeneral) +
                                    "[HTML]\nFileRecCount=2\nGenerateIndex=1\nCSS=1\nCSSFile=" + d +
                                    "/out/look.css\nIndexLinkTemplate=Part \nNextLinkTitle=Onward\n");
  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt=public.items\n[Files]\nt=" + d +
                                  "/out/items.html\n[Templates]\nt=" + d + "/pages.exp\n");
  RunResult r = RunTabrun(d, {"job.cfg"});
  // Only the last line matters here, because the output before it is checked elsewhere.
  EXPECT_EQ(Lines(r.out).back(), "public.items: 3 records exported to " + d + "/out/items.html");
  EXPECT_EQ(r.status, 0) << r.out;
  // The CSS file is written where CSSFile names it, next to the pages.
  EXPECT_EQ(Written(), (std::vector<std::string>{"job.cfg", "out/items.html", "out/items01.html", "out/items02.html",
                                                 "out/look.css", "pages.exp"}));
  // Every page, the index included, must pass the lint and refer to look.css.
  for (const char* f : {"items.html", "items01.html", "items02.html"}) {
    RunResult lint = XmlLint(d + "/out/" + f, true);
    EXPECT_EQ(lint.status, 0) << f << lint.err;
    EXPECT_NE(ReadFile(d + "/out/" + f).find("look.css"), std::string::npos) << f;
  }
  // The index links are named from IndexLinkTemplate and the page number.
  EXPECT_NE(ReadFile(d + "/out/items.html").find(">Part01</a>"), std::string::npos);
  EXPECT_NE(ReadFile(d + "/out/items.html").find(">Part02</a>"), std::string::npos);
  // Two rows per page under the caption row, between the link bars (the last page's next link
  // leads back to the first).
  const std::vector<std::string> all = JsonRows(kRows);
  // The link bar reads back as a row of cells. NextLinkTitle replaces the text of the next link.
  const std::string bar1 = R"(["Index", "First", "Prior", "01", "02", "Onward", "Last"])";
  RunResult first = ReadBack("html", d + "/out/items01.html");
  // Page one holds the caption row and rows 1 and 2, and page two holds the caption row and row 3.
  EXPECT_EQ(Lines(first.out), (std::vector<std::string>{bar1, all[0], all[1], all[2], bar1})) << first.err;
  RunResult second = ReadBack("html", d + "/out/items02.html");
  EXPECT_EQ(Lines(second.out), (std::vector<std::string>{bar1, all[0], all[3], bar1})) << second.err;
  EXPECT_NE(ReadFile(d + "/out/items02.html").find("<a href=\"items01.html\">Onward</a>"), std::string::npos);
}

// The job has no [Files] section, so each item's file name comes from its own name, with the
// extension that goes with the All template's ExportType.
TEST_F(ConsoleFormatsEndToEnd, DefaultNamesTakeTheExtensionOfTheAllTemplatesType) {
  const std::string d = dir_.Path();
  // Each export type number is paired with the extension the run is expected to use.
  const std::pair<int, const char*> types[] = {{1, "doc"}, {2, "rtf"}, {3, "html"}, {5, "xml"},
                                               {6, "dbf"}, {7, "pdf"}, {11, "tex"}};
  for (const auto& [type, ext] : types) {
    // Each type runs in its own folder so that its files do not meet those of another type.
    TempDir run;
    // The FileName in the template is not used: the checks expect the files in the run folder, not
    // under /elsewhere.
    WriteFile(run / "all.exp", "[GENERAL]\nExportType=" + std::to_string(type) + "\nFileName=/elsewhere/x.txt\n");
    // The slashes in the table name and the query key both become underscores, giving
    // public.we_ird and q_1.
    WriteFile(run / "job.cfg", Connection() + "[Tables]\nt0=public.we/ird\n[Queries]\nq/1=Query\n"
                                              "[SQL_q/1]\nitem0=select id, name from items order by id\n"
                                              "[Templates]\nAll=" + run.Path() + "/all.exp\n");
    RunResult r = RunTabrun(run.Path(), {"job.cfg"});
    // The query item is reported under its query name, "Query", not under its key q/1.
    EXPECT_EQ(r.out, kBanner + ConnectedLines(env_) +
                         "public.we/ird: 1 records exported to public.we_ird." + ext + "\n" +
                         "Query: 3 records exported to q_1." + ext + "\n")
        << ext;
    EXPECT_EQ(r.status, 0) << ext;
    EXPECT_TRUE(std::filesystem::is_regular_file(run / ("public.we_ird." + std::string(ext)))) << ext;
    EXPECT_TRUE(std::filesystem::is_regular_file(run / ("q_1." + std::string(ext)))) << ext;
  }
}

// Six items, each with its own fault, share one job. Each fault ends only its own item, and the
// run still ends with status 2.
TEST_F(ConsoleFormatsEndToEnd, TemplateAndOptionFailuresEndOnlyTheirItem) {
  const std::string d = dir_.Path();
  // Two colour values that cannot be read, an unsupported export type and an unknown charset.
  WriteFile(dir_ / "badcolour.exp", "[HTML]\nBackgroundColor=clSomething\n");
  WriteFile(dir_ / "badfont.exp", "[PDF_OPTION_CAPTION]\nFontColor=#FF0000\n");
  WriteFile(dir_ / "none.exp", "[GENERAL]\nExportType=14\n");
  WriteFile(dir_ / "encoding.exp", "[XML]\nEncoding=NO-SUCH-CHARSET\n");
  // t2 has no file entry, t4 has no template and t5 reads the empty table.
  WriteFile(dir_ / "job.cfg",
            Connection() +
                "[Tables]\nt0=public.items\nt1=public.items\nt2=public.items\nt3=public.items\nt4=public.items\n"
                "t5=public.empty_t\n"
                "[Files]\nt0=" + d + "/a.html\nt1=" + d + "/b.pdf\nt3=" + d + "/d.xml\nt4=" + d + "/e.tex\nt5=" + d +
                "/f.pdf\n"
                "[Templates]\nt0=" + d + "/badcolour.exp\nt1=" + d + "/badfont.exp\nt2=" + d + "/none.exp\nt3=" + d +
                "/encoding.exp\n");
  RunResult r = RunTabrun(d, {"job.cfg"});
  std::vector<std::string> lines = Lines(r.out);
  // The item lines start at index 6 after the banner and connection lines, one line for each item
  // below and two each for t3 and t5.
  ASSERT_EQ(lines.size(), 14u) << r.out;
  EXPECT_EQ(lines[6], "ERROR: public.items: 'clSomething' is not a valid integer value");
  EXPECT_EQ(lines[7], "ERROR: public.items: '#FF0000' is not a valid integer value");
  EXPECT_EQ(lines[8], "ERROR: public.items: Export type 14 is not supported");
  // The bad charset is only found while the data are written, so this line carries the
  // ProcessedData prefix and is followed by a "not written" line.
  EXPECT_EQ(lines[9].rfind("ERROR: ProcessedData: public.items: ", 0), 0u) << lines[9];
  EXPECT_NE(lines[9].find("NO-SUCH-CHARSET"), std::string::npos) << lines[9];
  EXPECT_EQ(lines[10], "public.items: export failed after 0 records; " + d + "/d.xml not written");
  // t4, with no template, still exports between the failing items.
  EXPECT_EQ(lines[11], "public.items: 3 records exported to " + d + "/e.tex");
  // The empty table gives a notice and then a warning instead of a file.
  EXPECT_EQ(lines[12], "public.empty_t: Dataset is empty");
  EXPECT_EQ(lines[13], "WARNING: public.empty_t: the result is empty; " + d + "/f.pdf was not written");
  EXPECT_EQ(r.status, 2);
  // Nothing is written for the items whose template could not be read.
  EXPECT_FALSE(std::filesystem::exists(d + "/a.html"));
  EXPECT_FALSE(std::filesystem::exists(d + "/b.pdf"));
  // f.pdf is also missing because the empty result writes no file.
  EXPECT_FALSE(std::filesystem::exists(d + "/f.pdf"));
}
