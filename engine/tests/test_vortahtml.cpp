// The HTML tag writer, the colour notation, the colour templates and the option objects.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "html/VortaHTML.h"
#include "html/HtmlTemplates.h"
#include "exceptions.h"
#include "inifile.h"
#include "streams.h"
#include "text_export_util.h"

using namespace textexport;

namespace {

// Runs one writer operation into memory and returns what it wrote.
template <class F>
std::string Written(F op) {
  // Each call builds its own default exporter and memory stream, because the writer needs an
  // owning exporter besides the stream. No output carries over from one case to the next, and the
  // returned text is everything that one operation wrote.
  TVortaHTML owner;
  TMemoryStream m;
  TVHTMLWriter w(owner, m);
  op(w);
  return m.DataString();
}

// ------------------------------------------------------------------------------------------------
// Colours

TEST(HtmlColorTest, GivesRedGreenBlueInUpperCaseHex) {
  // TColor keeps red in the low byte and blue in the third, so the hex text reverses the byte
  // order: 0x00336699 has red 0x99, green 0x66 and blue 0x33, and reads "#996633".
  const struct {
    TColor color;
    const char* text;
  } cases[] = {
      {0x00000000, "#000000"}, {0x00FFFFFF, "#FFFFFF"}, {0x000000FF, "#FF0000"},
      {0x00336699, "#996633"}, {0x00993333, "#333399"}, {0x0000FF00, "#00FF00"},
  };
  // Streaming c.color puts the numeric colour into the failure message, so a failing row of the
  // table can be told apart.
  for (const auto& c : cases) EXPECT_EQ(HtmlColor(c.color), c.text) << c.color;
}

// Negative values are not read as bytes but as role colours, each with a fixed result. clNone
// gives black, and with clWhite as the second argument clDefault gives "#FFFFFF".
TEST(HtmlColorTest, RoleAndSpecialColoursResolveToFixedColours) {
  EXPECT_EQ(HtmlColor(-7), "#000000");                  // clText
  EXPECT_EQ(HtmlColor(-10), "#FFFFFF");                 // clBase
  EXPECT_EQ(HtmlColor(clNone), "#000000");
  EXPECT_EQ(HtmlColor(clDefault, clWhite), "#FFFFFF");  // a background
}

// ------------------------------------------------------------------------------------------------
// Templates

TEST(HTMLTemplateTest, NamesInEnumerationOrder) {
  // Index 0 is htCustom, which has a name but no colour record. The array is indexed by the
  // template value itself, as the SCOPED_TRACE in the next test does.
  const char* expected[] = {"Custom", "Black&White", "Classic", "ColorFul", "Gray",
                            "MS_Money", "Murky", "Olive", "Plain", "Simple"};
  // Exactly ten names are checked, which agrees with HTMLTemplateRecord(10) being the first value
  // past the end.
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(HTMLTemplateNames[i], expected[i]);
}

// Every template's eleven values, as page colours, in record order.
TEST(HTMLTemplateTest, EveryTemplateHasItsColoursAndFont) {
  // There are nine rows, one for each template from htBW to htSimple, and row t - htBW belongs to
  // template t. Each row holds ten colours in the order of got below; the font name, the eleventh
  // value, is checked on its own.
  const std::vector<std::vector<std::string>> expected = {
      {"#FFFFFF", "#FF0000", "#800080", "#0000FF", "#000000", "#000000", "#FFFFFF", "#FFFFFF", "#000000", "#F3F3F3"},
      {"#333399", "#69EF7D", "#FF00FF", "#00FF00", "#FFFFFF", "#FF0000", "#FFFFFF", "#007AEC", "#FFFFFF", "#006BCE"},
      {"#339966", "#0066CC", "#923FC1", "#0000FF", "#FFFFFF", "#CC0033", "#FFFFFF", "#FFFFFF", "#000000", "#FAF100"},
      {"#FFFFFF", "#FF0000", "#800080", "#0000FF", "#000000", "#808080", "#FFFFFF", "#FFFFFF", "#000000", "#EEEEEE"},
      {"#FFFFFF", "#FF0000", "#800080", "#0000FF", "#000000", "#CEC6B5", "#000000", "#DEE7DE", "#000000", "#FFFBF0"},
      {"#317676", "#FFE760", "#CCCC39", "#FFFF00", "#FFFFFF", "#3A9393", "#FFFFFF", "#276262", "#FFE760", "#367800"},
      {"#FFFFFF", "#FF0000", "#800080", "#0000FF", "#5F605F", "#CFC890", "#000000", "#FFFFFF", "#5F605F", "#FFFFCF"},
      {"#FFFFFF", "#FF0000", "#800080", "#0000FF", "#000000", "#068FE6", "#FFFFFF", "#FFFFFF", "#000000", "#FFFCD9"},
      {"#FFFFFF", "#FF0000", "#800080", "#0000FF", "#004080", "#336699", "#FFFFFF", "#FFFFFF", "#000000", "#FFFFCF"},
  };
  // Neither htCustom nor a value past the last template has a record, so both give nullptr.
  EXPECT_EQ(HTMLTemplateRecord(htCustom), nullptr);
  EXPECT_EQ(HTMLTemplateRecord(10), nullptr);
  // The loop relies on htBW through htSimple being consecutive values.
  for (int t = htBW; t <= htSimple; ++t) {
    SCOPED_TRACE(HTMLTemplateNames[t]);
    THTMLOptions h;
    TTableOptions o;
    // Fresh option objects start with zero colours, so every expected value here comes from the
    // template and none from a default.
    ApplyHTMLTemplate(t, h, o);
    const std::vector<std::string> got = {
        HtmlColor(h.BackgroundColor()),   HtmlColor(h.LinkColor()),           HtmlColor(h.VLinkColor()),
        HtmlColor(h.ALinkColor()),        HtmlColor(h.TextFont().Color),      HtmlColor(o.HeadersRowBgColor()),
        HtmlColor(o.HeadersRowFontColor()), HtmlColor(o.TableBgColor()),      HtmlColor(o.TableFontColor()),
        HtmlColor(o.OddRowBgColor())};
    // For example, htGray is value 4, so it is compared with row 3, whose header background is
    // "#808080".
    EXPECT_EQ(got, expected[static_cast<std::size_t>(t - htBW)]);
    EXPECT_EQ(h.TextFont().Name, "Arial");
  }
  // The stored value has red in the low byte: "#333399" is $00993333.
  EXPECT_EQ(HTMLTemplateRecord(htClassic)->BackgroundColor, 0x00993333);
}

TEST(HTMLTemplateTest, CustomAppliesNothing) {
  THTMLOptions h;
  TTableOptions o;
  // No template uses these values, so a template that wrote anything would show up.
  h.SetBackgroundColor(0x123456);
  o.SetOddRowBgColor(0x654321);
  ApplyHTMLTemplate(htCustom, h, o);
  EXPECT_EQ(h.BackgroundColor(), 0x123456);
  EXPECT_EQ(o.OddRowBgColor(), 0x654321);
}

TEST(HTMLTemplateTest, ExporterAppliesATemplateOnlyWhenItChanges) {
  TVortaHTML e;
  // The default template is htClassic, applied at construction, so the background already matches
  // the Classic row of the table above.
  EXPECT_EQ(e.HTMLTemplate(), htClassic);
  EXPECT_EQ(HtmlColor(e.HTMLOptions().BackgroundColor()), "#333399");
  e.HTMLOptions().SetBackgroundColor(clRed);
  e.SetHTMLTemplate(htClassic);  // same value: the edited colour stays
  EXPECT_EQ(e.HTMLOptions().BackgroundColor(), clRed);
  e.SetHTMLTemplate(htCustom);   // keeps whatever is set
  EXPECT_EQ(e.HTMLOptions().BackgroundColor(), clRed);
  // A real change of template reapplies every template colour, so the edited red background is
  // replaced by Gray's white.
  e.SetHTMLTemplate(htGray);
  EXPECT_EQ(HtmlColor(e.HTMLOptions().BackgroundColor()), "#FFFFFF");
  EXPECT_EQ(HtmlColor(e.TableOptions().HeadersRowBgColor()), "#808080");
  // Setting through the published property applies the template too: Murky's odd-row colour, the
  // last entry of its table row, replaces Gray's.
  SetPropValue(e, "HTMLTemplate", static_cast<int>(htMurky));
  EXPECT_EQ(HtmlColor(e.TableOptions().OddRowBgColor()), "#367800");
}

// ------------------------------------------------------------------------------------------------
// Writer

TEST(HTMLWriterTest, EveryOperationWritesItsLine) {
  // Each case names the operation, wraps the call and gives the single line it must write. Head
  // entries start with one space and cells with four. The odd and even cell writers take the rest
  // of the tag, including the closing ">" and the text, as their argument.
  const struct {
    const char* name;
    std::function<void(TVHTMLWriter&)> op;
    const char* line;
  } cases[] = {
      {"OpenHtml", [](TVHTMLWriter& w) { w.OpenHtml(); }, "<HTML>"},
      {"CloseHtml", [](TVHTMLWriter& w) { w.CloseHtml(); }, "</HTML>"},
      {"OpenHead", [](TVHTMLWriter& w) { w.OpenHead(); }, "<HEAD>"},
      {"CloseHead", [](TVHTMLWriter& w) { w.CloseHead(); }, "</HEAD>"},
      {"OpenBody", [](TVHTMLWriter& w) { w.OpenBody(); }, "<BODY>"},
      {"CloseBody", [](TVHTMLWriter& w) { w.CloseBody(); }, "</BODY>"},
      {"OpenStyle", [](TVHTMLWriter& w) { w.OpenStyle(); }, "<Style type=\"text/css\">"},
      {"CloseStyle", [](TVHTMLWriter& w) { w.CloseStyle(); }, "</STYLE>"},
      {"OpenList", [](TVHTMLWriter& w) { w.OpenList(); }, "<UL>"},
      {"CloseList", [](TVHTMLWriter& w) { w.CloseList(); }, "</UL>"},
      {"ListItem", [](TVHTMLWriter& w) { w.ListItem(); }, "<LI>"},
      {"WriteCharset", [](TVHTMLWriter& w) { w.WriteCharset(); },
       " <META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"},
      {"WriteTitle", [](TVHTMLWriter& w) { w.WriteTitle("Stock"); }, " <Title>Stock</Title>"},
      {"WriteStyleSheetLink", [](TVHTMLWriter& w) { w.WriteStyleSheetLink("t.css"); },
       " <link rel=\"stylesheet\" type=\"text/css\" href=\"t.css\">"},
      {"WriteCaptionCell", [](TVHTMLWriter& w) { w.WriteCaptionCell("ID"); }, "    <td class=\"ThRows\">ID</td>"},
      {"WriteOddCell", [](TVHTMLWriter& w) { w.WriteOddCell(" align=Left>17"); },
       "    <td class=\"TrOdd\" align=Left>17</td>"},
      {"WriteEvenCell", [](TVHTMLWriter& w) { w.WriteEvenCell(" align=Right>42"); },
       "    <td class=\"TrRows\" align=Right>42</td>"},
      {"WriteTableTag", [](TVHTMLWriter& w) { w.WriteTableTag(1, 4, 1, "/no/such/picture.png"); },
       "<Table Border=\"1\" Cellpadding=\"4\" Cellspacing=\"1\">"},
      {"WriteTableTag without picture", [](TVHTMLWriter& w) { w.WriteTableTag(0, 2, 3, ""); },
       "<Table Border=\"0\" Cellpadding=\"2\" Cellspacing=\"3\">"},
  };
  // Comparing the whole output with the line plus CRLF proves that each operation writes exactly
  // one line and nothing else.
  for (const auto& c : cases) EXPECT_EQ(Written(c.op), std::string(c.line) + "\r\n") << c.name;
}

TEST(HTMLWriterTest, TableTagNamesAnExistingBackgroundPicture) {
  const std::string dir = NewTempDir("htmlbg");
  // The picture name holds a space and double quotes, so the Background attribute shows both the
  // link as given and the escaped file name.
  const std::string picture = dir + "/bg \"1\".png";
  WriteBytes(picture, "x");
  // With a fifth argument, that link text is written as given in place of the path, already
  // percent-escaped by the caller.
  EXPECT_EQ(Written([&](TVHTMLWriter& w) { w.WriteTableTag(1, 4, 1, picture, "bg%20%221%22.png"); }),
            "<Table Border=\"1\" Cellpadding=\"4\" Cellspacing=\"1\" Background=\"bg%20%221%22.png\">\r\n");
  // Without a link the name itself is written, escaped for the attribute.
  EXPECT_EQ(Written([&](TVHTMLWriter& w) { w.WriteTableTag(1, 4, 1, picture); }),
            "<Table Border=\"1\" Cellpadding=\"4\" Cellspacing=\"1\" Background=\"" + dir +
                "/bg &quot;1&quot;.png\">\r\n");
  // The folder is kept when the test fails, so the picture can be looked at.
  RemoveTempDirUnlessFailed(dir);
}

TEST(HTMLWriterTest, AlignmentTexts) {
  TVortaHTML owner;
  TMemoryStream m;
  // AlignmentText is called on a writer object, so a writer is built exactly as in Written.
  TVHTMLWriter w(owner, m);
  EXPECT_EQ(w.AlignmentText(ecaLeft), "Left");
  EXPECT_EQ(w.AlignmentText(ecaCenter), "Center");
  EXPECT_EQ(w.AlignmentText(ecaRight), "Right");
  // Any value other than the three alignments gives an empty text rather than an error.
  EXPECT_EQ(w.AlignmentText(7), "");
}

// Runs BuildNavigation into a string list that already holds a line and returns the list's lines.
// The five titles default to the bar's usual words and can be replaced to test escaping.
std::vector<std::string> Navigation(const std::string& fileName, int pageCount, int pageNo, bool isTop,
                                    bool withIndex, std::vector<std::string> titles = {"Index", "First", "Prior",
                                                                                       "Next", "Last"}) {
  TVortaHTML owner;
  TMemoryStream m;
  TVHTMLWriter w(owner, m);
  TStringList list;
  // None of the expected results includes this line, so BuildNavigation replaces what the list
  // held rather than appending to it.
  list.Add("old line");
  w.BuildNavigation(list, titles[0], titles[1], titles[2], titles[3], titles[4], fileName, pageCount, pageNo, isTop,
                    withIndex);
  // The bar goes into the list alone, and the caller decides where to write it.
  EXPECT_EQ(m.Size(), 0) << "BuildNavigation writes nothing";
  std::vector<std::string> v;
  for (int i = 0; i < list.Count(); ++i) v.push_back(list[i]);
  return v;
}

// Page numbers have two digits, and the current page is bold and unlinked. Links carry only the
// file name, with the number inserted before the extension, and drop the folder. Prior on page 1
// wraps to the last page, and a top bar ends with "<br>" after its table.
TEST(HTMLWriterTest, NavigationOfTheFirstOfThreePagesAtTheTop) {
  const std::vector<std::string> expected = {
      "<Table Border=\"0\" Cellpadding=\"4\" Cellspacing=\"1\">",
      "  <tr>",
      "    <td><a href=\"report01.html\">First</a></td>",
      "    <td><a href=\"report03.html\">Prior</a></td>",
      "    <td><b>01</b></td>",
      "    <td><a href=\"report02.html\">02</a></td>",
      "    <td><a href=\"report03.html\">03</a></td>",
      "    <td><a href=\"report02.html\">Next</a></td>",
      "    <td><a href=\"report03.html\">Last</a></td>",
      "  </tr>",
      "</Table>",
      "<br>",
  };
  EXPECT_EQ(Navigation("/data/report.html", 3, 1, true, false), expected);
}

// At the bottom the "<br>" comes before the table instead. Next on the last page wraps to page 01,
// and the Index link names the base file itself.
TEST(HTMLWriterTest, NavigationAtTheBottomWithIndexOfTheLastPage) {
  const std::vector<std::string> expected = {
      "<br>",
      "<Table Border=\"0\" Cellpadding=\"4\" Cellspacing=\"1\">",
      "  <tr>",
      "    <td><a href=\"t.html\">Index</a></td>",
      "    <td><a href=\"t01.html\">First</a></td>",
      "    <td><a href=\"t01.html\">Prior</a></td>",
      "    <td><a href=\"t01.html\">01</a></td>",
      "    <td><b>02</b></td>",
      "    <td><a href=\"t01.html\">Next</a></td>",
      "    <td><a href=\"t02.html\">Last</a></td>",
      "  </tr>",
      "</Table>",
  };
  EXPECT_EQ(Navigation("out/t.html", 2, 2, false, true), expected);
}

// A single page gives ten lines: table, row, First, Prior, the bold 01, Next, Last, row end, table
// end and "<br>". Positions 2, 3, 5 and 6 are the four moving links, and all point at the only
// page.
TEST(HTMLWriterTest, NavigationOfASinglePagePointsEveryLinkAtIt) {
  const auto lines = Navigation("t.html", 1, 1, true, false);
  ASSERT_EQ(lines.size(), 10u);
  for (int i : {2, 3, 5, 6}) EXPECT_NE(lines[static_cast<std::size_t>(i)].find("href=\"t01.html\""), std::string::npos) << i;
}

// Index sits at position 2, First at 3 and Prior at 4, so page n's cell sits at 4 + n: page 10 at
// 14 and the current page 100 at 104. Numbers below 10 get a leading zero, 100 keeps three digits,
// and Prior points at page 99. File names are percent-escaped and titles HTML-escaped, so "A&B"
// becomes "A&amp;B".
TEST(HTMLWriterTest, NavigationEscapesTitlesAndFileNames) {
  const auto lines =
      Navigation("out/my report&<1>.html", 100, 100, true, true, {"<i>", "A&B", "\"p\"", "N", "L"});
  EXPECT_EQ(lines[2], "    <td><a href=\"my%20report%26%3C1%3E.html\">&lt;i&gt;</a></td>");
  EXPECT_EQ(lines[3], "    <td><a href=\"my%20report%26%3C1%3E01.html\">A&amp;B</a></td>");
  EXPECT_EQ(lines[4], "    <td><a href=\"my%20report%26%3C1%3E99.html\">&quot;p&quot;</a></td>");
  EXPECT_EQ(lines[4 + 10], "    <td><a href=\"my%20report%26%3C1%3E10.html\">10</a></td>");
  EXPECT_EQ(lines[4 + 100], "    <td><b>100</b></td>");
}

// ------------------------------------------------------------------------------------------------
// Links and escapes

TEST(HTMLTextTest, EscapesAndLinks) {
  // HTMLEscape turns <, >, & and " into entities but leaves the single quote as it is.
  EXPECT_EQ(HTMLEscape("a<b>&\"c\"'"), "a&lt;b&gt;&amp;&quot;c&quot;'");
  // Control characters are replaced by three-byte UTF-8 symbols instead of being dropped. Building
  // the string with an explicit length keeps the bytes exact.
  EXPECT_EQ(HTMLEscape(std::string("x\x01y\x1f", 4)), "x\xe2\x90\x81y\xe2\x90\x9f");
  // '/' and '.' stay as they are, while space, '#', '?' and '%' become %XX, so a '#' or '?' in a
  // name cannot start a fragment or a query.
  EXPECT_EQ(URLPathEscape("a b/c#d?e%f.html"), "a%20b/c%23d%3Fe%25f.html");
  // Bytes outside ASCII are escaped one UTF-8 byte at a time, with upper-case hex digits.
  EXPECT_EQ(URLPathEscape("caf\xc3\xa9.css"), "caf%C3%A9.css");
  // Each link is the target as seen from the page's folder, URL-escaped. A target in the parent
  // folder gets "../", one in a sibling folder "../c/", and an empty page name leaves the target's
  // own path, escaped.
  const struct {
    const char* page;
    const char* target;
    const char* link;
  } links[] = {
      {"out/t.html", "out/t.css", "t.css"},
      {"out/t01.html", "out/t01.css", "t01.css"},
      {"out/t.html", "style.css", "../style.css"},
      {"/a/b/t.html", "/a/c/s.css", "../c/s.css"},
      {"t.html", "t.css", "t.css"},
      {"", "x y.css", "x%20y.css"},
  };
  for (const auto& l : links) EXPECT_EQ(RelativeLink(l.page, l.target), l.link) << l.page << " " << l.target;
}

// ------------------------------------------------------------------------------------------------
// Options

TEST(HTMLOptionsTest, Defaults) {
  // A bare TTableOptions gets no template, so its colours are zero, unlike an exporter, which
  // starts with Classic.
  TTableOptions t;
  EXPECT_EQ(t.CellPadding(), 4);
  EXPECT_EQ(t.CellSpacing(), 1);
  EXPECT_EQ(t.Border(), 1);
  EXPECT_EQ(t.BorderColor(), clWhite);
  EXPECT_EQ(t.OddRowBgColor(), 0);
  EXPECT_TRUE(t.AdvancedAttributes().Empty());
  THTMLOptions h;
  EXPECT_EQ(h.TextFont().Name, "Arial");
  // Only the font-size bit is set by default, so the style sheet writes font-family rules but no
  // font-size, as FontRulesFollowTheDefaultOptions counts.
  EXPECT_EQ(h.DefaultOptions(), DefaultOptionBit(doFontSize));
  EXPECT_EQ(h.BackgroundColor(), 0);
  TVortaHTMLNavigation n;
  EXPECT_TRUE(n.OnTop);
  EXPECT_TRUE(n.OnBottom);
  EXPECT_EQ(n.IndexLinkTemplate, "");
  // Concatenating the five titles checks all of them in one comparison.
  EXPECT_EQ(n.IndexLinkTitle + n.FirstLinkTitle + n.PriorLinkTitle + n.NextLinkTitle + n.LastLinkTitle,
            "IndexFirstPriorNextLast");
}

TEST(HTMLOptionsTest, PublishedPropertiesInOrder) {
  // Lists the published properties in RTTI order, which is the order the expected lists below pin.
  auto names = [](const TObject& o) {
    std::vector<std::string> v;
    for (const TPropInfo* p : o.ClassInfo().Props()) v.push_back(p->Name);
    return v;
  };
  EXPECT_EQ(names(TTableOptions()),
            (std::vector<std::string>{"Border", "CellPadding", "CellSpacing", "AdvancedAttributes",
                                      "HeadersRowBgColor", "HeadersRowFontColor", "TableBgColor", "TableFontColor",
                                      "OddRowBgColor", "BorderColor", "BackgroundFileName"}));
  EXPECT_EQ(names(THTMLOptions()),
            (std::vector<std::string>{"BackgroundColor", "BackgroundFileName", "LinkColor", "VLinkColor",
                                      "ALinkColor", "TextFont", "AdvancedAttributes", "DefaultOptions"}));
  EXPECT_EQ(names(TVortaHTMLNavigation()),
            (std::vector<std::string>{"IndexLinkTemplate", "OnTop", "OnBottom", "IndexLinkTitle", "FirstLinkTitle",
                                      "PriorLinkTitle", "NextLinkTitle", "LastLinkTitle"}));
  TVortaHTML e;
  const auto all = names(e);
  // Only the exporter's last thirteen properties are its own; the ones before them come from its
  // base class and are not pinned here.
  const std::vector<std::string> own(all.end() - 13, all.end());
  EXPECT_EQ(own, (std::vector<std::string>{"UsingCSS", "CSSFileName", "OverwriteCSSFile", "TableOptions",
                                           "HTMLOptions", "HTMLTemplate", "MaxRecords", "GenerateIndex",
                                           "Navigation", "BoolAsCheckBox", "Title", "ColumnsAlign",
                                           "OnGetCellParams"}));
  // A negative MaxRecords reads back as 0, which means no page set.
  SetPropValue(e, "MaxRecords", -5);
  EXPECT_EQ(e.MaxRecords(), 0);
  SetPropValue(e, "MaxRecords", 25);
  EXPECT_EQ(GetProp<int>(e, "MaxRecords"), 25);
}

TEST(HTMLOptionsTest, AssignCopiesEveryPropertyAndRefusesOtherClasses) {
  TTableOptions t;
  t.SetCellPadding(7);
  t.SetCellSpacing(8);
  t.SetBorder(9);
  t.AdvancedAttributes().Add("width=100%");
  t.SetHeadersRowBgColor(1);
  t.SetHeadersRowFontColor(2);
  t.SetTableBgColor(3);
  t.SetTableFontColor(4);
  t.SetOddRowBgColor(5);
  t.SetBorderColor(6);
  t.SetBackgroundFileName("bg.png");
  TTableOptions t2;
  t2.Assign(t);
  // Only integer properties are compared through RTTI; the attribute list and the file name are
  // checked by hand below.
  for (const TPropInfo* p : t.ClassInfo().Props()) {
    if (p->Kind == TTypeKind::tkInteger) {
      EXPECT_EQ(std::any_cast<int>(p->Get(t2)), std::any_cast<int>(p->Get(t))) << p->Name;
    }
  }
  EXPECT_EQ(t2.AdvancedAttributes()[0], "width=100%");
  EXPECT_EQ(t2.BackgroundFileName(), "bg.png");
  TTableOptions t3;
  // TTableOptions ignores a source of another class, while THTMLOptions and TVortaHTMLNavigation
  // raise EAssignError for one, as the EXPECT_THROW lines below show.
  EXPECT_NO_THROW(t3.Assign(THTMLOptions()));  // another class: nothing changes, nothing raised
  EXPECT_EQ(t3.CellPadding(), 4);

  THTMLOptions h;
  h.SetBackgroundColor(11);
  h.SetBackgroundFileName("page.png");
  h.SetLinkColor(12);
  h.SetVLinkColor(13);
  h.SetALinkColor(14);
  h.TextFont().Name = "Courier";
  h.TextFont().Size = 10;
  h.TextFont().SetStyle(fsBold, true);
  h.AdvancedAttributes().Add("onload=x");
  h.SetDefaultOptions(DefaultOptionBit(doFontName));
  THTMLOptions h2;
  h2.Assign(h);
  EXPECT_EQ(h2.BackgroundColor(), 11);
  EXPECT_EQ(h2.BackgroundFileName(), "page.png");
  // 12 + 13 + 14 = 39 checks all three link colours in one comparison, and the font is compared
  // whole with operator==.
  EXPECT_EQ(h2.LinkColor() + h2.VLinkColor() + h2.ALinkColor(), 39);
  EXPECT_TRUE(h2.TextFont() == h.TextFont());
  EXPECT_EQ(h2.AdvancedAttributes()[0], "onload=x");
  EXPECT_EQ(h2.DefaultOptions(), DefaultOptionBit(doFontName));
  EXPECT_THROW(h2.Assign(TTableOptions()), EAssignError);

  TVortaHTMLNavigation n;
  n.IndexLinkTemplate = "Page_";
  n.OnTop = false;
  n.LastLinkTitle = "End";
  TVortaHTMLNavigation n2;
  n2.Assign(n);
  EXPECT_EQ(n2.IndexLinkTemplate, "Page_");
  EXPECT_FALSE(n2.OnTop);
  EXPECT_EQ(n2.LastLinkTitle, "End");
  EXPECT_THROW(n2.Assign(THTMLOptions()), EAssignError);

  // The exporter's option properties copy into its own objects; a missing object changes nothing.
  TVortaHTML e;
  // SetPropValue with a pointer copies the options into the exporter's own object: the padding of
  // 7 arrives, but the stored pointer is not &t.
  SetPropValue(e, "TableOptions", &t);
  EXPECT_EQ(e.TableOptions().CellPadding(), 7);
  EXPECT_NE(GetProp<TTableOptions*>(e, "TableOptions"), &t);
  // A null pointer leaves the exporter's options as they were, so the font name stays Arial.
  SetPropValue(e, "HTMLOptions", static_cast<THTMLOptions*>(nullptr));
  EXPECT_EQ(e.HTMLOptions().TextFont().Name, "Arial");
}

TEST(HTMLOptionsTest, IniKeysInTheirOrderAndBack) {
  TIniFile ini;
  TTableOptions t;
  t.SetCellPadding(2);
  t.SetBorder(0);
  t.SetBackgroundFileName("tbl.png");
  t.AdvancedAttributes().Add("width=50%");
  t.SetOddRowBgColor(clRed);
  t.SetHeadersRowFontColor(0x00993333);
  // Both option objects write into the one [HTML] section whatever section name is passed, so
  // "ignored" never appears in the text.
  t.SaveToIni(ini, "ignored");
  THTMLOptions h;
  h.SetBackgroundColor(clWhite);
  h.SetBackgroundFileName("page.png");
  h.TextFont().Name = "Verdana";
  h.TextFont().Color = clNavy;
  h.SaveToIni(ini, "ignored");
  const std::string text = ini.ToText();
  // Colours that have a name are written by name (clRed, clNavy, clWhite) and others as $00BBGGRR
  // hex. Colours never set are 0 and appear as clBlack. The key order here is the write order, not
  // the property order.
  EXPECT_EQ(text,
            "[HTML]\n"
            "CellPadding=2\n"
            "CellSpacing=1\n"
            "BorderWidth=0\n"
            "TableBackground=tbl.png\n"
            "TableAdvanced=width=50%\n"
            "OddRowBackgroundColor=clRed\n"
            "HeadFontColor=$00993333\n"
            "DataFontColor=clBlack\n"
            "EvenRowBackgroundColor=clBlack\n"
            "HeadBackgroundColor=clBlack\n"
            "BackgroundColor=clWhite\n"
            "BackgroundFile=page.png\n"
            "VLinkColor=clBlack\n"
            "LinkColor=clBlack\n"
            "ALinkColor=clBlack\n"
            "FontName=Verdana\n"
            "FontColor=clNavy\n"
            "BodyAdvanced=\n"
            "\n");
  TTableOptions t2;
  t2.LoadFromIni(ini);
  EXPECT_EQ(t2.CellPadding(), 2);
  EXPECT_EQ(t2.Border(), 0);
  EXPECT_EQ(t2.BackgroundFileName(), "tbl.png");
  // The one attribute reads back as one line, so Text ends with a newline.
  EXPECT_EQ(t2.AdvancedAttributes().Text(), "width=50%\n");
  EXPECT_EQ(t2.OddRowBgColor(), clRed);
  EXPECT_EQ(t2.HeadersRowFontColor(), 0x00993333);
  // TableBgColor was never set, so the clBlack written for it comes back as clBlack.
  EXPECT_EQ(t2.TableBgColor(), clBlack);
  THTMLOptions h2;
  h2.LoadFromIni(ini);
  EXPECT_EQ(h2.BackgroundColor(), clWhite);
  EXPECT_EQ(h2.BackgroundFileName(), "page.png");
  EXPECT_EQ(h2.TextFont().Name, "Verdana");
  EXPECT_EQ(h2.TextFont().Color, clNavy);
}

TEST(HTMLOptionsTest, AnEmptySectionReadsAsTheClassicDefaults) {
  TIniFile ini;
  TTableOptions t;
  // The padding of 9 and the attribute "x" are set first to prove that loading replaces them when
  // their keys are missing, instead of keeping the old values.
  t.SetCellPadding(9);
  t.AdvancedAttributes().Add("x");
  t.LoadFromIni(ini);
  EXPECT_EQ(t.CellPadding(), 4);
  EXPECT_EQ(t.CellSpacing(), 1);
  EXPECT_EQ(t.Border(), 1);
  EXPECT_TRUE(t.AdvancedAttributes().Empty());
  // The fallbacks are the Classic template's colours, the same as the htClassic row in
  // EveryTemplateHasItsColoursAndFont.
  EXPECT_EQ(HtmlColor(t.OddRowBgColor()), "#006BCE");
  EXPECT_EQ(HtmlColor(t.HeadersRowFontColor()), "#FFFFFF");
  EXPECT_EQ(HtmlColor(t.TableFontColor()), "#FFFFFF");
  EXPECT_EQ(HtmlColor(t.TableBgColor()), "#007AEC");
  EXPECT_EQ(HtmlColor(t.HeadersRowBgColor()), "#FF0000");
  THTMLOptions h;
  h.LoadFromIni(ini);
  EXPECT_EQ(HtmlColor(h.BackgroundColor()), "#333399");
  EXPECT_EQ(HtmlColor(h.LinkColor()), "#69EF7D");
  EXPECT_EQ(HtmlColor(h.VLinkColor()), "#FF00FF");
  EXPECT_EQ(HtmlColor(h.ALinkColor()), "#00FF00");
  EXPECT_EQ(HtmlColor(h.TextFont().Color), "#FFFFFF");
  // The fallback font name is lower case, unlike the "Arial" of the constructor and of the
  // templates.
  EXPECT_EQ(h.TextFont().Name, "arial");
  EXPECT_TRUE(h.AdvancedAttributes().Empty());
}

TEST(HTMLOptionsTest, ColoursReadAsNamesOrNumbersAndABadColourRaises) {
  TIniFile ini;
  // Colour names are matched without regard to case, "$" marks hex and plain digits are decimal;
  // "purple-ish" fits none of these.
  ini.WriteString("HTML", "BackgroundColor", "clwhite");
  ini.WriteString("HTML", "LinkColor", "$00FFFFFF");
  ini.WriteString("HTML", "VLinkColor", "255");
  ini.WriteString("HTML", "FontName", "Tahoma");
  ini.WriteString("HTML", "FontColor", "purple-ish");
  THTMLOptions h;
  EXPECT_THROW(h.LoadFromIni(ini), EConvertError);
  // The values read before the bad one keep their new values.
  EXPECT_EQ(h.BackgroundColor(), clWhite);
  EXPECT_EQ(h.LinkColor(), clWhite);
  // The decimal 255 is stored unchanged: full red in the low byte.
  EXPECT_EQ(h.VLinkColor(), 255);
  EXPECT_EQ(h.TextFont().Name, "Tahoma");
  TIniFile bad;
  // TTableOptions raises for a bad colour as well, here in HeadFontColor.
  bad.WriteString("HTML", "HeadFontColor", "nope");
  TTableOptions t;
  EXPECT_THROW(t.LoadFromIni(bad), EConvertError);
}

TEST(HTMLOptionsTest, MultiLineAdvancedAttributesStayOnOneIniLine) {
  TIniFile ini;
  TTableOptions t;
  t.AdvancedAttributes().Add("a=1");
  t.AdvancedAttributes().Add("b=2");
  t.SaveToIni(ini);
  // The two entries are joined onto one value line, so the ini line never breaks; reading it back
  // gives one entry, not two.
  EXPECT_EQ(ini.ReadString("HTML", "TableAdvanced", "?").find('\n'), std::string::npos);
  TTableOptions t2;
  t2.LoadFromIni(ini);
  EXPECT_EQ(t2.AdvancedAttributes().Count(), 1);
}

}  // namespace
