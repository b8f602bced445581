// The HTML exporter: whole pages, page sets with navigation and index, the style sheet, cell
// escaping and cell parameters, stops and errors; pages checked with xmllint and read back with
// Python's html.parser.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "own_file_export.h"
#include "html/VortaHTML.h"
#include "exceptions.h"
#include "files.h"
#include "locale.h"
#include "streams.h"
#include "text_export_fixtures.h"
#include "text_export_util.h"

using namespace textexport;

namespace {

// What xmllint's HTML parser reports about a page; empty when the page parses without a remark.
std::string XmllintRemarks(const std::string& path) {
  // Runs xmllint's HTML parser without printing the document and folds its stderr into the result,
  // so any warning or error becomes non-empty text.
  return RunCommand("/usr/bin/xmllint --html --noout " + ShellQuote(path) + " 2>&1");
}

struct PageCell {
  // One table cell read back: its class attribute and its text.
  std::string cls, text;
};
struct PageRead {
  // Cells are keyed by row and column, both counted from zero, with row 0 the caption row; links
  // keep document order.
  std::map<std::pair<int, int>, PageCell> cells;
  std::vector<std::pair<std::string, std::string>> links;  // href, text
};

// Splits on every tab and keeps empty fields: "a\t\tb" gives "a", "" and "b", and a line without a
// tab gives one field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> v;
  std::size_t start = 0;
  for (;;) {
    std::size_t t = line.find('\t', start);
    v.push_back(line.substr(start, t == std::string::npos ? std::string::npos : t - start));
    if (t == std::string::npos) break;
    start = t + 1;
  }
  return v;
}

// Reads pages with Python's html.parser (tools/read_html.py).
std::map<std::string, PageRead> ReadPages(const std::vector<std::string>& paths) {
  // The script prints one tab-separated line per link or cell, with the texts hex-encoded so tabs
  // and line breaks inside a value survive. A three-field "link" line adds a link, a four-field
  // line sets the cell at that row and column, and any other shape returns false.
  return ReadPerFile<PageRead>("read_html.py", paths, [](PageRead& page, const std::string& line) {
    const auto f = SplitTabs(line);
    if (f.size() == 3 && f[0] == "link") page.links.emplace_back(FromHex(f[1]), FromHex(f[2]));
    else if (f.size() == 4) page.cells[{std::stoi(f[0]), std::stoi(f[1])}] = {f[2], FromHex(f[3])};
    else return false;
    return true;
  });
}

// operator[] gives an empty PageRead if the script reported nothing for the path.
PageRead ReadPage(const std::string& path) { return ReadPages({path})[path]; }

// Page checks: parses without remark, declares UTF-8, ends with exactly one closing of its
// table, body and document.
void ExpectWellFormedPage(const std::string& path) {
  SCOPED_TRACE(path);
  ASSERT_TRUE(FileExists(path));
  // Any remark from xmllint fails the check, not only errors.
  EXPECT_EQ(XmllintRemarks(path), "");
  const std::string bytes = ReadBytes(path);
  EXPECT_NE(bytes.find("charset=utf-8"), std::string::npos);
  // Requiring exactly one of each closing tag catches a page that was finished twice.
  EXPECT_EQ(CountOf(bytes, "</HTML>"), 1);
  EXPECT_EQ(CountOf(bytes, "</BODY>"), 1);
  EXPECT_EQ(CountOf(bytes, "<BODY>"), 1);
  // "</HTML>\r\n" is nine bytes; a shorter file is compared whole, so substr never starts before
  // the beginning.
  EXPECT_EQ(bytes.size() >= 9 ? bytes.substr(bytes.size() - 9) : bytes, "</HTML>\r\n");
}

// The data rows' class and first cell on a page read back.
std::vector<std::string> RowClasses(const PageRead& page) {
  // The map orders keys by row, then column, so the column-0 cells come out in row order. Caption
  // cells are skipped by their class, which gives entries such as "TrOdd:1" and "TrRows:2".
  std::vector<std::string> v;
  for (const auto& [pos, cell] : page.cells)
    if (pos.second == 0 && cell.cls != "ThRows") v.push_back(cell.cls + ":" + cell.text);
  return v;
}

class HTMLExportTest : public TempFolderTest {
protected:
  HTMLExportTest() : TempFolderTest("html") {}
  // Exports ds through Execute into the file name of the temporary folder.
  void RunToFile(TVortaHTML& e, TDataSet& ds, const std::string& name) {
    // Execute opens the file itself, which page sets and external style sheets need; the in-memory
    // Export cannot do either, as PagingNeedsAFileStream shows.
    e.DataSet = &ds;
    e.FileName = Path(name);
    e.Execute();
  }
  // The same into the test's own file, which keeps what a failed export wrote.
  void RunIntoOwnFile(TVortaHTML& e, TDataSet& ds, const std::string& name) {
    e.DataSet = &ds;
    e.FileName = Path(name);
    ExportIntoOwnFile(e);
  }

  // Number and date texts follow PlainSettings for the life of each test, so the expected strings
  // do not depend on the machine's locale.
  ScopedFormatSettings locale_{PlainSettings()};
};

// The awkward fixture's settings: NULL shown as NULL, a caption and a title with markup characters.
void SetUpAwkward(TVortaHTML& e) {
  // NULL cells show the word NULL rather than a blank.
  e.Formats.SetNullString("NULL");
  // Caption entries are field=caption. This caption holds quotes, "<", ">" and "&", so the caption
  // row's escaping is tested as well.
  e.Captions.Add("TXT=Text \"q\"; <a> & b");
  e.Title = "Awkward <&> \"title\"";
}

// ------------------------------------------------------------------------------------------------
// Whole pages

TEST_F(HTMLExportTest, OnePageWithTheDefaultsIsTheDocumentedLayout) {
  // The default exporter uses the Classic template, so BODY is #333399 with white text. The
  // caption row has class ThRows, the first data row TrOdd and the second TrRows. Numbers are
  // right-aligned, text is left-aligned, and the table sits between two "<br>".
  auto ds = SampleTable();
  TVortaHTML e;
  const std::string page = Export(e, *ds);
  const std::string expected =
      "<HTML>\r\n"
      "<HEAD>\r\n"
      " <META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
      " <Title></Title>\r\n"
      "<Style type=\"text/css\">\r\n"
      "  BODY { background: #333399; color: #FFFFFF;\r\n"
      "         font-family: Arial;\r\n"
      "  }\r\n"
      "  A:link { color: #69EF7D }\r\n"
      "  A:visited { color: #FF00FF }\r\n"
      "  A:active { color: #00FF00 }\r\n"
      "  .ThRows { \r\n"
      "            background-color: #FF0000;\r\n"
      "            color: #FFFFFF;\r\n"
      "            font-weight: bold; text-align: center;\r\n"
      "            font-family: Arial;\r\n"
      "  }\r\n"
      "  .TrRows {\r\n"
      "            background-color: #007AEC;\r\n"
      "            color: #FFFFFF;\r\n"
      "            font-family: Arial;\r\n"
      "  }\r\n"
      "  .TrOdd  {\r\n"
      "            background-color: #006BCE;\r\n"
      "            color: #FFFFFF;\r\n"
      "            font-family: Arial;\r\n"
      "  }\r\n"
      "</STYLE>\r\n"
      "</HEAD>\r\n"
      "<BODY>\r\n"
      "<br>\r\n"
      "<Table Border=\"1\" Cellpadding=\"4\" Cellspacing=\"1\">\r\n"
      "  <tr>\r\n"
      "    <td class=\"ThRows\">ID</td>\r\n"
      "    <td class=\"ThRows\">NAME</td>\r\n"
      "  </tr>\r\n"
      "  <tr>\r\n"
      "    <td class=\"TrOdd\" align=Right>1,234</td>\r\n"
      "    <td class=\"TrOdd\" align=Left>pen</td>\r\n"
      "  </tr>\r\n"
      "  <tr>\r\n"
      "    <td class=\"TrRows\" align=Right>7</td>\r\n"
      "    <td class=\"TrRows\" align=Left>ink</td>\r\n"
      "  </tr>\r\n"
      "</Table>\r\n"
      "<br>\r\n"
      "</BODY>\r\n"
      "</HTML>\r\n";
  EXPECT_EQ(page, expected);
  ExpectGolden(page, "html/sample.html");
  // With MaxRecords 0 no page set is made, so PageCount stays 0 and Pages is empty.
  EXPECT_EQ(e.PageCount(), 0);
  EXPECT_TRUE(e.Pages().empty());
}

TEST_F(HTMLExportTest, WholePageOfTheAwkwardFixture) {
  auto ds = AwkwardTable();
  TVortaHTML e;
  SetUpAwkward(e);
  // ExpectGolden compares with a stored copy, so any change to the page's bytes shows up here.
  ExpectGolden(Export(e, *ds), "html/awkward.html");
}

TEST_F(HTMLExportTest, XmllintAcceptsAndPythonReadsEveryValueBack) {
  auto ds = AwkwardTable();
  TVortaHTML e;
  SetUpAwkward(e);
  // NUM is numeric and would be right-aligned; this moves it left, which the raw search for
  // "align=Left>1,234.50" below checks.
  e.ColumnsAlign.Add("NUM=Left");
  RunToFile(e, *ds, "awkward.html");
  ExpectWellFormedPage(e.FileName);
  const PageRead page = ReadPage(e.FileName);
  const auto expected = AwkwardTexts("Text \"q\"; <a> & b", "line1\nline2\nline3");
  for (std::size_t r = 0; r < expected.size(); ++r)
    for (std::size_t c = 0; c < expected[r].size(); ++c) {
      const auto it = page.cells.find({static_cast<int>(r), static_cast<int>(c)});
      ASSERT_NE(it, page.cells.end()) << "row " << r << " column " << c;
      EXPECT_EQ(it->second.text, expected[r][c]) << "row " << r << " column " << c;
      // Row 0 holds the captions; after it, odd rows counted from 1 are TrOdd and even rows
      // TrRows.
      EXPECT_EQ(it->second.cls, r == 0 ? "ThRows" : r % 2 == 1 ? "TrOdd" : "TrRows");
    }
  // Five columns per row, and no cell beyond the expected ones.
  EXPECT_EQ(page.cells.size(), expected.size() * 5);
  EXPECT_NE(ReadBytes(e.FileName).find("<td class=\"TrOdd\" align=Left>1,234.50</td>"), std::string::npos);
  // The title is HTML-escaped like cell text.
  EXPECT_NE(ReadBytes(e.FileName).find(" <Title>Awkward &lt;&amp;&gt; &quot;title&quot;</Title>"), std::string::npos);
}

// ------------------------------------------------------------------------------------------------
// Cell texts

TEST_F(HTMLExportTest, CellTextsAreEscapedAndLineBreaksBecomeBr) {
  // Each value is written alone in a one-row dataset, so its cell is always the first data row:
  // TrOdd, and left-aligned as a string. CRLF, LF and a lone CR each become one "<br>", so
  // "a\r\n\r\nb" gives two, and an entity in the data is escaped like any other text.
  const struct {
    const char* value;
    const char* cell;
  } cases[] = {
      {"a<b & \"c\" > d", "a&lt;b &amp; &quot;c&quot; &gt; d"},
      {"one\r\ntwo", "one<br>two"},
      {"one\ntwo\nthree", "one<br>two<br>three"},
      {"a\n\nb", "a<br><br>b"},
      {"a\r\n\r\nb", "a<br><br>b"},
      {"a\rb", "a<br>b"},
      {"</td></tr></Table><script>x</script>", "&lt;/td&gt;&lt;/tr&gt;&lt;/Table&gt;&lt;script&gt;x&lt;/script&gt;"},
      {"be\x07ll", "be\xe2\x90\x87ll"},
      {"&nbsp;", "&amp;nbsp;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto ds = std::make_unique<TMemDataSet>();
    // A size of 60 leaves room for the longest case.
    ds->AddFieldDef("V", ftString, 60);
    ds->AppendRow({c.value});
    ds->Open();
    TVortaHTML e;
    EXPECT_NE(Export(e, *ds).find("    <td class=\"TrOdd\" align=Left>" + std::string(c.cell) + "</td>\r\n"),
              std::string::npos);
  }
}

TEST_F(HTMLExportTest, EmptyTextAndNullWithoutNullTextAreANoBreakSpace) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("A", ftString, 10);
  ds->AddFieldDef("B", ftInteger);
  ds->AppendRow({"", std::nullopt});
  ds->Open();
  TVortaHTML e;
  const std::string page = Export(e, *ds);
  // Both the empty string and the NULL integer give "&nbsp;", because no null text is set, rather
  // than an empty cell.
  EXPECT_EQ(CountOf(page, ">&nbsp;</td>"), 2);
}

TEST_F(HTMLExportTest, NumbersDatesAndAlignmentFollowTheColumns) {
  auto ds = AwkwardTable();
  TVortaHTML e;
  e.ColumnsAlign.Add("ID=Center");
  // The alignment word is matched without regard to case: "left" gives align=Left.
  e.ColumnsAlign.Add("NUM=left");
  // The user format "0.0" writes 1234.5 as "1234.5", without the thousands separator of the
  // default "1,234.50".
  e.UserFormats.Add("NUM=0.0");
  const std::string page = Export(e, *ds);
  EXPECT_NE(page.find("    <td class=\"TrOdd\" align=Center>1</td>\r\n"
                      "    <td class=\"TrOdd\" align=Left>say &quot;hi&quot;</td>\r\n"
                      "    <td class=\"TrOdd\" align=Left>1234.5</td>\r\n"
                      "    <td class=\"TrOdd\" align=Center>True</td>\r\n"
                      "    <td class=\"TrOdd\" align=Left>2024-02-29</td>\r\n"),
            std::string::npos);
  EXPECT_NE(page.find("align=Left>0.0</td>"), std::string::npos) << "no negative zero";
}

// ------------------------------------------------------------------------------------------------
// Cell parameters

TEST_F(HTMLExportTest, CellParametersBecomeInlineStyles) {
  auto ds = MakeRows(2);
  TVortaHTML e;
  // A font size of 10 makes the 12 set below differ from the class rule, so the 12 gets written.
  e.HTMLOptions().TextFont().Size = 10;
  std::vector<std::string> calls;
  // The handler receives the zero-based record number, the column, the cell text, the row class's
  // background (#006BCE for odd rows, #007AEC for even) and the text font. Whatever it changes is
  // written as an inline style only where it differs from the class rule.
  e.OnGetCellParams = [&](TObject*, int recNo, int colNo, const std::string& value, TVortaColAlign& align,
                          TFont& font, TColor& background) {
    calls.push_back(std::to_string(recNo) + "/" + std::to_string(colNo) + "/" + value + "/" + HtmlColor(background) +
                    "/" + font.Name);
    if (recNo == 0 && colNo == 0) {
      font.Color = clRed;
    } else if (recNo == 0 && colNo == 1) {
      align = ecaRight;
      background = clYellow;
      font.Name = "Courier;}</style>";
      font.Size = 12;
      font.SetStyle(fsBold, true);
      font.SetStyle(fsItalic, true);
      font.SetStyle(fsUnderline, true);
    } else if (recNo == 1 && colNo == 0) {
      // Changing the family name's case and setting the background to the even rows' own colour
      // leave nothing different, so cell 1/0 gets no style attribute.
      font.Name = "ARIAL";  // the same family in other letters
      background = e.TableOptions().TableBgColor();
    }
  };
  const std::string page = Export(e, *ds);
  EXPECT_EQ(calls, (std::vector<std::string>{"0/0/1/#006BCE/Arial", "0/1/row1/#006BCE/Arial",
                                             "1/0/2/#007AEC/Arial", "1/1/row2/#007AEC/Arial"}));
  // Only the changed colour appears in the style; the number keeps its default right alignment.
  EXPECT_NE(page.find("    <td class=\"TrOdd\" align=Right style=\"color: #FF0000\">1</td>\r\n"), std::string::npos);
  // The font name loses ';', '}', '<' and '>', so "Courier;}</style>" becomes "Courier/style" and
  // cannot close the style attribute or block. Sizes are written in points, and bold, italic and
  // underline each get their own property.
  EXPECT_NE(page.find("    <td class=\"TrOdd\" align=Right style=\"background-color: #FFFF00; font-family: "
                      "Courier/style; font-size: 12pt; font-weight: bold; font-style: italic; "
                      "text-decoration: underline\">row1</td>\r\n"),
            std::string::npos);
  EXPECT_NE(page.find("    <td class=\"TrRows\" align=Right>2</td>\r\n"), std::string::npos);
}

TEST_F(HTMLExportTest, CellParametersCanTurnStylesOff) {
  auto ds = MakeRows(1);
  TVortaHTML e;
  e.HTMLOptions().TextFont().SetStyle(fsBold, true);
  e.HTMLOptions().TextFont().SetStyle(fsItalic, true);
  e.HTMLOptions().TextFont().SetStyle(fsUnderline, true);
  // Setting Style to 0 while the text font is bold, italic and underlined writes explicit normal,
  // normal and none values, because leaving them out would let the class rule apply.
  e.OnGetCellParams = [](TObject*, int, int colNo, const std::string&, TVortaColAlign&, TFont& font, TColor&) {
    if (colNo == 0) font.Style = 0;
  };
  EXPECT_NE(Export(e, *ds).find(" style=\"font-weight: normal; font-style: normal; text-decoration: none\">1</td>"),
            std::string::npos);
}

TEST_F(HTMLExportTest, AnAlignmentOutsideTheThreeLeavesTheAttributeOut) {
  auto ds = MakeRows(1);
  TVortaHTML e;
  e.OnGetCellParams = [](TObject*, int, int colNo, const std::string&, TVortaColAlign& align, TFont&, TColor&) {
    // 9 is none of left, center or right.
    if (colNo == 1) align = static_cast<TVortaColAlign>(9);
  };
  // The align attribute is left out entirely rather than written empty.
  EXPECT_NE(Export(e, *ds).find("    <td class=\"TrOdd\">row1</td>\r\n"), std::string::npos);
}

// ------------------------------------------------------------------------------------------------
// Style sheet

TEST_F(HTMLExportTest, FontRulesFollowTheDefaultOptions) {
  auto ds = MakeRows(1);
  // families and sizes count style-sheet lines that set font-family Arial or font-size 11pt. The
  // four rules with font settings are BODY, .ThRows, .TrRows and .TrOdd. A set doFontName bit
  // drops font-family, and a set doFontSize bit drops font-size.
  const struct {
    TDefaultOptions options;
    int families, sizes;
  } cases[] = {
      {DefaultOptionBit(doFontSize), 4, 0},
      {0, 4, 4},
      {DefaultOptionBit(doFontName), 0, 4},
      {DefaultOptionBit(doFontName) | DefaultOptionBit(doFontSize), 0, 0},
  };
  for (const auto& c : cases) {
    TVortaHTML e;
    e.HTMLOptions().SetDefaultOptions(c.options);
    e.HTMLOptions().TextFont().Size = 11;
    // The same dataset serves all four exports, so it is rewound before each one.
    ds->First();
    Export(e, *ds);
    int families = 0, sizes = 0;
    for (int i = 0; i < e.StyleSheet().Count(); ++i) {
      families += e.StyleSheet()[i].find("font-family: Arial;") != std::string::npos;
      sizes += e.StyleSheet()[i].find("font-size: 11pt;") != std::string::npos;
    }
    EXPECT_EQ(families, c.families) << int(c.options);
    EXPECT_EQ(sizes, c.sizes) << int(c.options);
  }
}

TEST_F(HTMLExportTest, WithoutCaptionsThereIsNoCaptionRuleOrRow) {
  auto ds = MakeRows(1);
  TVortaHTML e;
  // Without captions there is neither a .ThRows rule nor a caption row, so the first row after the
  // table tag is a data row.
  e.AllowCaptions = false;
  const std::string page = Export(e, *ds);
  EXPECT_EQ(page.find("ThRows"), std::string::npos);
  EXPECT_NE(page.find("<Table Border=\"1\" Cellpadding=\"4\" Cellspacing=\"1\">\r\n  <tr>\r\n    <td class=\"TrOdd\""),
            std::string::npos);
}

TEST_F(HTMLExportTest, AnExistingTableBackgroundPictureReplacesTheRowBackgrounds) {
  auto ds = MakeRows(1);
  // The picture must exist, because the table tag and the style change only for a file that is
  // there.
  const std::string picture = Path("table bg.png");
  WriteBytes(picture, "png");
  TVortaHTML e;
  e.TableOptions().SetBackgroundFileName(picture);
  RunToFile(e, *ds, "pic.html");
  const std::string page = ReadBytes(e.FileName);
  // With the picture in place no rule sets a background-color at all, so the row colours do not
  // cover it.
  EXPECT_EQ(CountOf(page, "background-color"), 0);
  // The link is relative to the page and percent-escaped, the space becoming %20.
  EXPECT_NE(page.find("<Table Border=\"1\" Cellpadding=\"4\" Cellspacing=\"1\" Background=\"table%20bg.png\">"),
            std::string::npos);
  ExpectWellFormedPage(e.FileName);

  // A missing picture changes nothing.
  TVortaHTML plain, missing;
  missing.TableOptions().SetBackgroundFileName(Path("missing.png"));
  // The dataset is rewound before each export, so both pages hold the same row.
  ds->First();
  const std::string a = Export(plain, *ds);
  ds->First();
  EXPECT_EQ(Export(missing, *ds), a);
}

TEST_F(HTMLExportTest, PageBackgroundPictureAndFrameColour) {
  auto ds = MakeRows(2);
  TVortaHTML e;
  // This page picture is never created: unlike the table picture, its rule is written whether or
  // not the file exists, with the parentheses escaped as %28 and %29.
  e.HTMLOptions().SetBackgroundFileName(Path("paper (1).png"));
  // A border colour gives the table a frame: an outer one-cell table with class TrBC, whose
  // background is the border colour, navy #000080.
  e.TableOptions().SetBorderColor(clNavy);
  RunToFile(e, *ds, "frame.html");
  EXPECT_TRUE(e.HasFrame());
  const std::string page = ReadBytes(e.FileName);
  EXPECT_NE(page.find("         font-family: Arial;\r\nbackground-image: url(paper%20%281%29.png)\r\n  }\r\n"),
            std::string::npos);
  EXPECT_NE(page.find("  .TrBC { background-color: #000080 }\r\n"), std::string::npos);
  EXPECT_NE(page.find("<br>\r\n<Table cellspacing=0 cellpadding=0 class=\"TrBC\">\r\n<tr><td>\r\n<Table Border"),
            std::string::npos);
  EXPECT_NE(page.find("</Table>\r\n</td></tr>\r\n</Table>\r\n<br>\r\n</BODY>"), std::string::npos);
  ExpectWellFormedPage(e.FileName);
  // Six cells: two captions and two rows of two.
  EXPECT_EQ(ReadPage(e.FileName).cells.size(), 6u);
}

// The page's background picture is linked relative to the file that holds the rule and escaped for
// a URL: a browser finds it from a folder whose name holds "#", with the style inside the page or in
// a separate style sheet.
TEST_F(HTMLExportTest, PageBackgroundLinkResolvesFromAFolderWithAHashInItsName) {
  // Left unescaped, '#' and '?' in a folder name would start a fragment or a query, and '%' would
  // start an escape.
  std::filesystem::create_directories(Path("pages #1"));
  std::filesystem::create_directories(Path("pics?%"));
  const std::string picture = Path("pics?%/bg #2.png");
  WriteBytes(picture, "png");
  for (TUsingCSS css : {usInternal, usExternal}) {
    SCOPED_TRACE(int(css));
    auto ds = MakeRows(1);
    TVortaHTML e;
    e.UsingCSS = css;
    e.HTMLOptions().SetBackgroundFileName(picture);
    // The page lies one folder down, so the picture link starts with "../".
    RunToFile(e, *ds, "pages #1/page.html");
    const std::string rule = "background-image: url(../pics%3F%25/bg%20%232.png)";
    // With an external sheet the rule lives in the .css file, otherwise in the page; either way
    // the link is relative to the file that holds it.
    const std::string sheet = ReadBytes(css == usExternal ? e.CSSFileName : e.FileName);
    ASSERT_NE(sheet.find(rule), std::string::npos) << sheet;
    // Resolved as a browser does, against the URL of the file that holds the rule.
    const std::string resolved = RunCommand(
        "/usr/bin/python3 -c 'import pathlib, sys, urllib.parse, urllib.request; "
        "u = urllib.parse.urljoin(pathlib.Path(sys.argv[1]).as_uri(), sys.argv[2]); "
        "print(urllib.request.url2pathname(urllib.parse.urlparse(u).path), end=\"\")' " +
        ShellQuote(css == usExternal ? e.CSSFileName : e.FileName) + " " + ShellQuote("../pics%3F%25/bg%20%232.png"));
    // weakly_canonical resolves the "../" step, so the two paths compare equal.
    EXPECT_EQ(std::filesystem::weakly_canonical(resolved), std::filesystem::weakly_canonical(picture));
  }
}

TEST_F(HTMLExportTest, ExternalStyleSheetOfOnePage) {
  auto ds = MakeRows(1);
  std::filesystem::create_directories(Path("out"));
  TVortaHTML e;
  e.UsingCSS = usExternal;
  RunToFile(e, *ds, "out/t.html");
  // The export fills in CSSFileName as the page name with ".css" in place of ".html", and the page
  // links it by its name alone because both share a folder.
  EXPECT_EQ(e.CSSFileName, Path("out/t.css"));
  const std::string page = ReadBytes(e.FileName);
  EXPECT_NE(page.find("<HEAD>\r\n <META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                      " <Title></Title>\r\n <link rel=\"stylesheet\" type=\"text/css\" href=\"t.css\">\r\n</HEAD>"),
            std::string::npos);
  // The page has no Style block when the sheet is external.
  EXPECT_EQ(page.find("<Style"), std::string::npos);
  const std::string css = ReadBytes(Path("out/t.css"));
  ExpectGolden(css, "html/classic.css");
  // The sheet written to disk is exactly the text of the StyleSheet list.
  EXPECT_EQ(css, e.StyleSheet().Text());
  ExpectWellFormedPage(e.FileName);
}

TEST_F(HTMLExportTest, ExternalStyleSheetIsRewrittenOnlyWhenAllowed) {
  auto ds = MakeRows(1);
  const std::string css = Path("shared.css");
  for (bool overwrite : {false, true}) {
    // The file is rewritten with known content each round, so the first round's result does not
    // leak into the second round's check.
    WriteBytes(css, "/* mine */\n");
    TVortaHTML e;
    e.UsingCSS = usExternal;
    e.CSSFileName = css;
    e.OverwriteCSSFile = overwrite;
    ds->First();
    RunToFile(e, *ds, "sub.html");
    // Only an allowed overwrite changes the file; with false the old sheet stays, and the page
    // links it all the same.
    EXPECT_EQ(ReadBytes(css) == "/* mine */\n", !overwrite) << overwrite;
    EXPECT_NE(ReadBytes(e.FileName).find("href=\"shared.css\""), std::string::npos);
  }
}

TEST_F(HTMLExportTest, ExternalStyleSheetOnAStreamThatIsNoFileWritesNoStyle) {
  auto ds = MakeRows(1);
  TVortaHTML e;
  e.UsingCSS = usExternal;
  e.FileName = Path("never.html");
  // Export writes to a stream with no file behind it, so an external sheet has nowhere to go.
  // Neither a Style block nor a link is written, and no .css file appears even though FileName is
  // set.
  const std::string page = Export(e, *ds);
  EXPECT_EQ(page.find("<Style"), std::string::npos);
  EXPECT_EQ(page.find("<link"), std::string::npos);
  EXPECT_FALSE(FileExists(Path("never.css")));
}

// ------------------------------------------------------------------------------------------------
// Page sets

TEST_F(HTMLExportTest, FiveRowsInPagesOfTwoWithIndex) {
  auto ds = MakeRows(5);
  TVortaHTML e;
  // Five rows in pages of two give three pages, the last holding one row, and GenerateIndex makes
  // t.html an index of them.
  e.SetMaxRecords(2);
  e.GenerateIndex = true;
  // Index link texts are this prefix followed by the two-digit page number, as in "Page_01".
  e.Navigation().IndexLinkTemplate = "Page_";
  RunToFile(e, *ds, "t.html");
  EXPECT_EQ(e.PageCount(), 3);
  const std::vector<std::string> pages = {Path("t01.html"), Path("t02.html"), Path("t03.html")};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    ExpectWellFormedPage(pages[i]);
    ExpectGolden(ReadBytes(pages[i]), "html/paged_t0" + std::to_string(i + 1) + ".html");
  }
  ExpectGolden(ReadBytes(Path("t.html")), "html/paged_index.html");
  EXPECT_EQ(XmllintRemarks(Path("t.html")), "");
  EXPECT_FALSE(FileExists(Path("t04.html")));
  // With an index, the result file is the base file.
  EXPECT_EQ(e.GetResultFileName(), Path("t.html"));

  auto read = ReadPages({Path("t.html"), pages[0], pages[1], pages[2]});
  EXPECT_EQ(RowClasses(read[pages[0]]), (std::vector<std::string>{"TrOdd:1", "TrRows:2"}));
  EXPECT_EQ(RowClasses(read[pages[1]]), (std::vector<std::string>{"TrOdd:3", "TrRows:4"}));
  EXPECT_EQ(RowClasses(read[pages[2]]), (std::vector<std::string>{"TrOdd:5"}));
  // Cell (0,1) is the second caption, so every page repeats the caption row.
  for (const auto& p : pages) EXPECT_EQ(read[p].cells.at({0, 1}).text, "NAME") << "caption row on every page";
  const auto& index = read[Path("t.html")].links;
  EXPECT_EQ(index, (std::vector<std::pair<std::string, std::string>>{
                       {"t01.html", "Page_01"}, {"t02.html", "Page_02"}, {"t03.html", "Page_03"}}));
  // The bars of page 2: top and bottom, with the index link.
  const auto& links = read[pages[1]].links;
  // Each bar on page 2 has seven links: Index, First, Prior, page 01, page 03, Next and Last, with
  // the current 02 bold. Two bars make fourteen; Prior points at page 1 and Next at page 3.
  ASSERT_EQ(links.size(), 14u);
  EXPECT_EQ(links[0], (std::pair<std::string, std::string>{"t.html", "Index"}));
  EXPECT_EQ(links[2], (std::pair<std::string, std::string>{"t01.html", "Prior"}));
  EXPECT_EQ(links[5], (std::pair<std::string, std::string>{"t03.html", "Next"}));
  // Top bar right after <BODY>, bottom bar right before </BODY>.
  const std::string second = ReadBytes(pages[1]);
  // Bar lines end with a bare "\n" while the page's own lines end with "\r\n", which is how these
  // searches tell a bar apart. The top bar follows "<BODY>" directly.
  EXPECT_NE(second.find("<BODY>\r\n<Table Border=\"0\" Cellpadding=\"4\" Cellspacing=\"1\">\n  <tr>\n"), std::string::npos);
  // The bottom bar's "<br>" comes right after the page's own "<br>" that closes the table section.
  EXPECT_NE(second.find("</Table>\r\n<br>\r\n<br>\n<Table Border=\"0\""), std::string::npos);
  EXPECT_NE(second.find("  </tr>\n</Table>\n</BODY>\r\n</HTML>\r\n"), std::string::npos);
}

TEST_F(HTMLExportTest, WithoutIndexTheBaseFileIsRemovedAndThePagesAreTheResult) {
  auto ds = MakeRows(5);
  // A stale t.html is planted to show that it is deleted, not just left alone.
  WriteBytes(Path("t.html"), "old");
  TVortaHTML e;
  e.SetMaxRecords(2);
  RunToFile(e, *ds, "t.html");
  EXPECT_FALSE(FileExists(Path("t.html")));
  // Without an index, GetResultFileName and GetResultFileNameEx both name the first page.
  EXPECT_EQ(e.GetResultFileName(), Path("t01.html"));
  EXPECT_EQ(e.GetResultFileNameEx(), Path("t01.html"));
  const std::string first = ReadBytes(Path("t01.html"));
  // Without GenerateIndex the bars carry no Index link.
  EXPECT_EQ(first.find("Index"), std::string::npos);
  for (const char* p : {"t01.html", "t02.html", "t03.html"}) ExpectWellFormedPage(Path(p));
}

TEST_F(HTMLExportTest, RowClassesRestartOnEveryPage) {
  // Seven rows in pages of three give 3, 3 and 1 rows. The count restarts on each page, so row 4
  // is odd on page 2 although it is the fourth row overall.
  auto ds = MakeRows(7);
  TVortaHTML e;
  e.SetMaxRecords(3);
  RunToFile(e, *ds, "r.html");
  auto read = ReadPages({Path("r01.html"), Path("r02.html"), Path("r03.html")});
  EXPECT_EQ(RowClasses(read[Path("r01.html")]), (std::vector<std::string>{"TrOdd:1", "TrRows:2", "TrOdd:3"}));
  EXPECT_EQ(RowClasses(read[Path("r02.html")]), (std::vector<std::string>{"TrOdd:4", "TrRows:5", "TrOdd:6"}));
  EXPECT_EQ(RowClasses(read[Path("r03.html")]), (std::vector<std::string>{"TrOdd:7"}));
}

TEST_F(HTMLExportTest, BackgroundHandedToCellParametersMatchesTheRowClassOnEveryPage) {
  auto ds = MakeRows(4);
  TVortaHTML e;
  e.SetMaxRecords(3);
  std::vector<std::string> seen;
  // recNo counts from 0 across the whole export, while the colour follows the row's position on
  // its page.
  e.OnGetCellParams = [&](TObject*, int recNo, int colNo, const std::string&, TVortaColAlign&, TFont&, TColor& bg) {
    if (colNo == 0) seen.push_back(std::to_string(recNo) + ":" + HtmlColor(bg));
  };
  RunToFile(e, *ds, "bg.html");
  // Row 4 starts page 2 and is odd there.
  EXPECT_EQ(seen, (std::vector<std::string>{"0:#006BCE", "1:#007AEC", "2:#006BCE", "3:#006BCE"}));
}

TEST_F(HTMLExportTest, ExactlyOnePageHasNoNavigationButItsIndex) {
  auto ds = MakeRows(2);
  TVortaHTML e;
  e.SetMaxRecords(2);
  e.GenerateIndex = true;
  RunToFile(e, *ds, "one.html");
  EXPECT_EQ(e.PageCount(), 1);
  // Only a bar ends its table tag line with a bare "\n", so finding none means a one-page set has
  // no navigation.
  EXPECT_EQ(ReadBytes(Path("one01.html")).find("Cellpadding=\"4\" Cellspacing=\"1\">\n"), std::string::npos);
  EXPECT_FALSE(FileExists(Path("one02.html")));
  const auto index = ReadPage(Path("one.html"));
  // With no IndexLinkTemplate, the index link text is the page's file name.
  EXPECT_EQ(index.links, (std::vector<std::pair<std::string, std::string>>{{"one01.html", "one01.html"}}));
  ExpectWellFormedPage(Path("one01.html"));
}

TEST_F(HTMLExportTest, NavigationOnlyWhereAsked) {
  // where 0 keeps both bars, 1 keeps only the bottom bar and 2 only the top bar.
  for (int where = 0; where < 3; ++where) {
    SCOPED_TRACE(where);
    auto ds = MakeRows(3);
    TVortaHTML e;
    e.SetMaxRecords(1);
    e.Navigation().OnTop = where != 1;
    e.Navigation().OnBottom = where != 2;
    RunToFile(e, *ds, "n" + std::to_string(where) + ".html");
    for (int n = 1; n <= 3; ++n) {
      const std::string page = ReadBytes(Path("n" + std::to_string(where) + "0" + std::to_string(n) + ".html"));
      EXPECT_EQ(page.find("<BODY>\r\n<Table Border=\"0\"") != std::string::npos, where != 1);
      EXPECT_EQ(page.find("</Table>\n</BODY>") != std::string::npos, where != 2);
      // Each bar shows the current page in bold once, so two bars give two.
      EXPECT_EQ(CountOf(page, "<b>0" + std::to_string(n) + "</b>"), where == 0 ? 2 : 1);
    }
  }
}

TEST_F(HTMLExportTest, PageSetWithExternalStyleSheetLinksTheFirstPagesSheet) {
  auto ds = MakeRows(3);
  TVortaHTML e;
  e.UsingCSS = usExternal;
  e.SetMaxRecords(2);
  e.GenerateIndex = true;
  RunToFile(e, *ds, "s.html");
  // Every page shares the first page's sheet, which is named after it; no sheet is written for the
  // later pages.
  EXPECT_EQ(e.CSSFileName, Path("s01.css"));
  EXPECT_TRUE(FileExists(Path("s01.css")));
  EXPECT_FALSE(FileExists(Path("s02.css")));
  for (const char* p : {"s.html", "s01.html", "s02.html"}) {
    EXPECT_NE(ReadBytes(Path(p)).find("href=\"s01.css\""), std::string::npos) << p;
    EXPECT_EQ(XmllintRemarks(Path(p)), "") << p;
  }
}

TEST_F(HTMLExportTest, PageAndStyleSheetFilesStayInTheFolderOfTheFileName) {
  auto ds = MakeRows(3);
  std::filesystem::create_directories(Path("my.dir"));
  TVortaHTML e;
  e.UsingCSS = usExternal;
  e.SetMaxRecords(2);
  e.GenerateIndex = true;
  // The name has no extension, so the pages "report01" and "report02" have none either, and the
  // sheet adds ".css" to the first page name. The dot in "my.dir" is not taken for an extension.
  RunToFile(e, *ds, "my.dir/report");  // a dot in the folder, none in the name
  EXPECT_EQ(e.CSSFileName, Path("my.dir/report01.css"));
  for (const char* f : {"my.dir/report", "my.dir/report01", "my.dir/report02", "my.dir/report01.css"})
    EXPECT_TRUE(FileExists(Path(f))) << f;
  std::size_t entries = 0;
  // dir_ is the test's temporary folder; counting its entries proves nothing was written beside
  // my.dir.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "nothing beside the chosen folder";
  EXPECT_EQ(ReadPage(Path("my.dir/report")).links,
            (std::vector<std::pair<std::string, std::string>>{{"report01", "report01"}, {"report02", "report02"}}));
}

TEST_F(HTMLExportTest, PagingNeedsAFileStream) {
  auto ds = MakeRows(5);
  WriteBytes(Path("keep.html"), "mine");
  TVortaHTML e;
  e.SetMaxRecords(2);
  e.FileName = Path("keep.html");
  // Export writes into a stream with no file, so the whole set goes into one document.
  const std::string page = Export(e, *ds);
  EXPECT_EQ(CountOf(page, "<HTML>"), 1);
  // Six rows: the caption row once, then the five data rows.
  EXPECT_EQ(CountOf(page, "<tr>"), 6);
  // The row classes still restart every MaxRecords rows.
  EXPECT_EQ(CountOf(page, "class=\"TrOdd\""), 2 * 3);
  // keep.html keeps its content and no keep01.html is made, so FileName is not used for this
  // stream.
  EXPECT_EQ(ReadBytes(Path("keep.html")), "mine");
  EXPECT_FALSE(FileExists(Path("keep01.html")));
}

// ------------------------------------------------------------------------------------------------
// No rows, stops and errors

TEST_F(HTMLExportTest, NoRowsGivesACompletePageWithTheCaptionRow) {
  auto ds = MakeRows(0);
  TVortaHTML e;
  RunToFile(e, *ds, "empty.html");
  ExpectWellFormedPage(e.FileName);
  // Two cells: the caption row alone.
  EXPECT_EQ(ReadPage(e.FileName).cells.size(), 2u);

  auto ds2 = MakeRows(0);
  TVortaHTML paged;
  paged.SetMaxRecords(2);
  paged.GenerateIndex = true;
  RunToFile(paged, *ds2, "emptyset.html");
  // Even with no rows, a page set has one page, and the index links to it.
  EXPECT_EQ(paged.PageCount(), 1);
  ExpectWellFormedPage(Path("emptyset01.html"));
  EXPECT_EQ(ReadPage(Path("emptyset.html")).links.size(), 1u);
}

TEST_F(HTMLExportTest, AStopEndsTheTableAndThePageOnce) {
  // 0 exports a single file, 2 a page set.
  for (int maxRecords : {0, 2}) {
    SCOPED_TRACE(maxRecords);
    auto ds = MakeRows(10);
    TVortaHTML e;
    e.SetMaxRecords(maxRecords);
    int exported = 0;
    e.OnExportedRecord = [&](TObject*, int) {
      // The abort comes in the callback after the third record, so exactly three rows are written.
      if (++exported == 3) e.Abort();
    };
    const std::string name = "stop" + std::to_string(maxRecords) + ".html";
    RunToFile(e, *ds, name);
    EXPECT_EQ(exported, 3);
    std::vector<std::string> files;
    // Three rows in pages of two fill page 1 and put one row on page 2; no page 3 is begun.
    if (maxRecords == 0) files = {Path(name)};
    else files = {Path("stop201.html"), Path("stop202.html")};
    int rows = 0;
    for (const auto& f : files) {
      ExpectWellFormedPage(f);
      rows += static_cast<int>(RowClasses(ReadPage(f)).size());
    }
    EXPECT_EQ(rows, 3);
  }
}

TEST_F(HTMLExportTest, AStopBeforeTheFirstRowStillWritesAWholePage) {
  auto ds = MakeRows(3);
  TVortaHTML e;
  // Aborting in OnBeginExport stops before the first row. The caption row is still written, and
  // RowClasses skips it.
  e.OnBeginExport = [&](TObject*) { e.Abort(); };
  RunToFile(e, *ds, "early.html");
  ExpectWellFormedPage(e.FileName);
  EXPECT_TRUE(RowClasses(ReadPage(e.FileName)).empty());
}

TEST_F(HTMLExportTest, AnErrorInTheMiddleIsReportedAfterThePagesAreFinished) {
  for (int maxRecords : {0, 2}) {
    SCOPED_TRACE(maxRecords);
    auto ds = MakeRows(10);
    TVortaHTML e;
    e.SetMaxRecords(maxRecords);
    e.GenerateIndex = true;
    int ended = 0;
    e.OnEndExport = [&](TObject*) { ++ended; };
    // recNo 4 is the fifth row; the handler throws on its second column, after its first column
    // has been handled.
    e.OnGetCellParams = [](TObject*, int recNo, int colNo, const std::string&, TVortaColAlign&, TFont&, TColor&) {
      if (recNo == 4 && colNo == 1) throw Exception("cell failed");
    };
    const std::string name = "err" + std::to_string(maxRecords) + ".html";
    e.DataSet = ds.get();
    e.FileName = Path(name);
    try {
      // ExportIntoOwnFile passes the exception on after the export's end step has run, which the
      // single OnEndExport call confirms.
      ExportIntoOwnFile(e);
      ADD_FAILURE() << "no error";
    } catch (const Exception& x) {
      EXPECT_EQ(x.Message(), "cell failed");
    }
    EXPECT_EQ(ended, 1);
    std::vector<std::string> files;
    if (maxRecords == 0) {
      files = {Path(name)};
    } else {
      // The four good rows fill pages 1 and 2; page 3 was begun for the failing row and holds only
      // its caption row.
      files = {Path("err201.html"), Path("err202.html"), Path("err203.html")};
      // The index and the navigation bars cover the pages written so far.
      EXPECT_EQ(ReadPage(Path(name)).links.size(), 3u);
      EXPECT_EQ(CountOf(ReadBytes(files[2]), "<b>03</b>"), 2);
    }
    std::vector<std::string> rows;
    for (const auto& f : files) {
      ExpectWellFormedPage(f);
      for (const auto& r : RowClasses(ReadPage(f))) rows.push_back(r);
    }
    // The failing row is left out whole.
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(CountOf(ReadBytes(files.back()), "row5"), 0);
  }
}

TEST_F(HTMLExportTest, APageFileThatCannotBeMadeFailsTheExportWhereItsPageBegins) {
  // Pages that wait for their navigation bars and pages written at once fail alike.
  for (bool bars : {true, false}) {
    SCOPED_TRACE(bars);
    const std::string sub = bars ? "bars" : "plain";
    // A folder named t03.html makes creating the third page fail.
    std::filesystem::create_directories(Path(sub + "/t03.html"));
    // An existing t01.html shows whether the written pages replaced it.
    WriteBytes(Path(sub + "/t01.html"), "old 1");
    auto ds = MakeRows(10);
    TVortaHTML e;
    e.SetMaxRecords(2);
    e.GenerateIndex = true;
    e.Navigation().OnTop = e.Navigation().OnBottom = bars;
    int exported = 0;
    e.OnExportedRecord = [&](TObject*, int) { ++exported; };
    try {
      RunToFile(e, *ds, sub + "/t.html");
      ADD_FAILURE() << "no error";
    } catch (const EFCreateError& x) {
      EXPECT_EQ(x.Message(), "Cannot create file \"" + Path(sub + "/t03.html") + "\". Is a directory");
    }
    // Rows 1 to 4 go into pages 1 and 2 before page 3, begun for the fifth row, fails to open.
    EXPECT_EQ(exported, 4);
    // OutputPlaced being false and the folder listing together show that none of the new pages was
    // put in place: t01.html keeps "old 1", and neither t02.html nor t.html is left.
    EXPECT_FALSE(e.OutputPlaced());
    std::vector<std::string> left;
    for (const auto& f : std::filesystem::directory_iterator(Path(sub))) left.push_back(f.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"t01.html", "t03.html"}));
    EXPECT_EQ(ReadBytes(Path(sub + "/t01.html")), "old 1");
  }
}

TEST_F(HTMLExportTest, FilesNamedAfterAFifoAreRefusedBeforeAnythingIsOpened) {
  struct Case {
    const char* name;
    std::function<void(TVortaHTML&)> set;
    std::string message;
  };
  const std::string fifo = Path("out.html");
  // mkfifo makes a named pipe under the page's name; mode 0600 gives only the owner access.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<Case> cases = {
      {"page set", [](TVortaHTML& e) { e.SetMaxRecords(2); },
       "A page set cannot be written to '" + fifo + "', which is not a regular file: its pages would be named after it"},
      {"style sheet", [](TVortaHTML& e) { e.UsingCSS = usExternal; },
       "The style sheet file of '" + fifo +
           "' would be named after it, which is not a regular file: give the style sheet file a name of its own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ds = MakeRows(5);
    TVortaHTML e;
    c.set(e);
    // Opening the FIFO would wait for a reader: the export fails before that.
    try {
      RunToFile(e, *ds, "out.html");
      ADD_FAILURE() << "no error";
    } catch (const Exception& x) {
      EXPECT_EQ(x.Message(), c.message);
    }
    // After each case the temporary folder still holds only the FIFO, so nothing was created.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("")), {}), 1);
  }
}

TEST_F(HTMLExportTest, FailedSourceCheckCreatesNoFile) {
  auto ds = MakeRows(1);
  // A closed dataset fails the check that is made before the file is opened.
  ds->Close();
  WriteBytes(Path("kept.html"), "kept");
  TVortaHTML e;
  e.DataSet = ds.get();
  e.FileName = Path("kept.html");
  EXPECT_THROW(e.Execute(), Exception);
  // The existing file keeps its content, so it was not rewritten.
  EXPECT_EQ(ReadBytes(Path("kept.html")), "kept");
}

TEST_F(HTMLExportTest, AMissingFolderIsAFileCreationError) {
  auto ds = MakeRows(1);
  TVortaHTML e;
  e.DataSet = ds.get();
  e.FileName = Path("no/such/folder/t.html");
  EXPECT_THROW(e.Execute(), EFCreateError);
  // The missing folders are not created either.
  EXPECT_FALSE(DirectoryExists(Path("no")));
}

TEST_F(HTMLExportTest, AnErrorWhileFinishingIsReportedEvenInsideTheCallersHandler) {
  for (bool insideHandler : {false, true}) {
    SCOPED_TRACE(insideHandler);
    auto ds = MakeRows(3);
    TVortaHTML e;
    e.UsingCSS = usExternal;
    // The missing folder makes the sheet fail only when the end step writes it, after the page is
    // complete.
    e.CSSFileName = Path("missing/x.css");  // cannot be written
    e.OnBeginExport = [&](TObject*) { e.Abort(); };  // the page is written by the end step
    int ended = 0;
    e.OnEndExport = [&](TObject*) { ++ended; };
    // The second round runs the export while the caller's own exception is being handled, and the
    // EFCreateError is raised there as well.
    if (insideHandler) {
      try {
        throw Exception("the caller's own");
      } catch (const Exception&) {
        EXPECT_THROW(RunIntoOwnFile(e, *ds, "late.html"), EFCreateError);
      }
    } else {
      EXPECT_THROW(RunIntoOwnFile(e, *ds, "late.html"), EFCreateError);
    }
    EXPECT_EQ(ended, 1);
    // The page is still finished and well formed although the sheet failed.
    ExpectWellFormedPage(Path("late.html"));
  }
}

TEST_F(HTMLExportTest, SecondExportWithTheSameExporterStartsAfresh) {
  auto ds = MakeRows(5);
  TVortaHTML e;
  e.SetMaxRecords(2);
  e.GenerateIndex = true;
  RunToFile(e, *ds, "a.html");
  ds->First();
  e.SetMaxRecords(0);
  RunToFile(e, *ds, "b.html");
  // Setting MaxRecords back to 0 makes the second export a single page, and PageCount is reset to
  // 0 instead of keeping the three pages of the first run.
  EXPECT_EQ(e.PageCount(), 0);
  ExpectWellFormedPage(Path("b.html"));
  EXPECT_EQ(RowClasses(ReadPage(Path("b.html"))).size(), 5u);
}

}  // namespace
