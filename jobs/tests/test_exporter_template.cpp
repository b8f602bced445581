// An option template read into an exporter (the console's reading) for the page and document
// formats (Word, RTF, HTML, XML, DBF, PDF, LaTeX), driven in-process on a small data set (no server
// needed).
#include <gtest/gtest.h>

#include <cmath>

#include "ExporterTemplate.h"
#include "pdf/PdfDocument.h"
#include "text/VortaASCII.h"
#include "dbf/VortaDBF.h"
#include "html/VortaHTML.h"
#include "latex/VortaLaTeX.h"
#include "pdf/VortaPDF.h"
#include "rtf/VortaRTF.h"
#include "sql/VortaSQL.h"
#include "xls/VortaXLS.h"
#include "xml/VortaXML.h"
#include "dataset.h"
#include "exceptions.h"
#include "inifile.h"
#include "tbClasses.h"

// Lets gtest show a TStringList in a failed EXPECT_EQ as its entries joined by " | " inside
// braces, instead of raw bytes.
void PrintTo(const TStringList& list, std::ostream* os) { *os << "{" << list.Join(" | ") << "}"; }

namespace {

// Builds a one-row data set with the fields id, name and amount, which every reading is given as
// its context. The [WIDTH] and [ALIGN] tests show that keys are kept only when they match one of
// these field names exactly, case included.
std::unique_ptr<TMemDataSet> Fields() {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger);
  ds->AddFieldDef("name", ftString, 20);
  ds->AddFieldDef("amount", ftBCD);
  // The row is appended before Open, and the open data set is returned to the caller, who owns it.
  ds->AppendRow({"1", "a", "1.5"});
  ds->Open();
  return ds;
}

// Reads a template text into a new exporter of the type's class.
template <class C>
std::unique_ptr<C> Read(int type, const std::string& text) {
  // The data set is destroyed when Read returns, so nothing a test checks afterwards can use it.
  auto ds = Fields();
  TIniFile ini;
  ini.LoadFromText(text);
  // ExporterClassOf gives null for file types that have no exporter class, such as aeClipboard and
  // aeNone; the throw turns that into a test failure.
  const TExporterClass* cls = ExporterClassOf(type);
  if (!cls) throw std::runtime_error("no class");
  std::unique_ptr<TVorta> e = cls->Create();
  // This context has no notes list. The tests that check clamping warnings build their own context
  // and pass &notes as a fifth member.
  ReadTemplate(*e, *cls, TTemplateContext{ini, *ds, type, "public.orders"});
  // The cast checks that the class table made the class the test expects. On a mismatch the throw
  // leaves e owning the exporter, so it is still deleted.
  auto* typed = dynamic_cast<C*>(e.get());
  if (!typed) throw std::runtime_error("wrong class");
  // Ownership moves from e to the typed pointer only after the cast has succeeded, so the object
  // is neither leaked nor deleted twice.
  e.release();
  return std::unique_ptr<C>(typed);
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Class table

TEST(ConsoleFormats, EveryFileTypeHasItsClass) {
  // Each supported file type with the class name its exporter must report. Word shares the RTF
  // class, and TXT, CSV, DIFF and Sylk all share the ASCII class.
  const std::pair<int, const char*> rows[] = {
      {aeXLS, "TVortaXLS"},   {aeWord, "TVortaRTF"},   {aeRTF, "TVortaRTF"},    {aeHTML, "TVortaHTML"},
      {aeTXT, "TVortaASCII"}, {aeXML, "TVortaXML"},    {aeDBF, "TVortaDBF"},    {aePDF, "TVortaPDF"},
      {aeCSV, "TVortaASCII"}, {aeDIFF, "TVortaASCII"}, {aeSylk, "TVortaASCII"}, {aeLaTeX, "TVortaLaTeX"},
      {aeSQL, "TVortaSQL"}};
  for (const auto& [type, name] : rows) {
    const TExporterClass* cls = ExporterClassOf(type);
    ASSERT_NE(cls, nullptr) << type;
    // ClassName on the class entry is a C string, so STREQ compares its text.
    EXPECT_STREQ(cls->ClassName, name) << type;
    // The exporter made is of the class named.
    EXPECT_EQ(cls->Create()->ClassName(), name) << type;
  }
  // These two types have no entry, so no exporter can be made for them.
  EXPECT_EQ(ExporterClassOf(aeClipboard), nullptr);
  EXPECT_EQ(ExporterClassOf(aeNone), nullptr);
}


// ----------------------------------------------------------------------------------------------
// Word and RTF

TEST(ConsoleFormats, RtfTemplateSetsFontsColumnsAndOrientation) {
  // Word and RTF both read into TVortaRTF, so one template and one set of expectations cover both.
  for (int type : {aeWord, aeRTF}) {
    auto e = Read<TVortaRTF>(type,
                             "[GENERAL]\nAllowCaptions=0\n"
                             "[WIDTH]\nid=4\nNAME=30\namount=12\nnothing=3\n"
                             "[ALIGN]\namount=Right\nname=Center\nID=Left\n"
                             "[RTF_DefaultFont]\nFontName=Times New Roman\nFontSize=12\nFontItalic=1\n"
                             "FontColor=clMaroon\nFontCharset=204\n"
                             "[RTF_HeaderFont]\nFontUnderline=1\nFontColor=$00FF0000\n"
                             "[RTF]\nPageOrientation=1\n");
    EXPECT_FALSE(e->AllowCaptions);
    // The kept entries follow the template's order. NAME=30 is dropped because its case differs
    // from the field name, and nothing=3 is dropped because no field has that name.
    EXPECT_EQ(e->ColumnsWidth, (TStringList{"id=4", "amount=12"}));
    // ID=Left is dropped for the same case reason as NAME in [WIDTH].
    EXPECT_EQ(e->ColumnsAlign, (TStringList{"amount=Right", "name=Center"}));
    const TFont& d = e->Options.DefaultFont();
    EXPECT_EQ(d.Name, "Times New Roman");
    EXPECT_EQ(d.Size, 12);
    // FontItalic=1 leaves italic as the only style of the default font.
    EXPECT_EQ(d.Style, fsItalic);
    // Colours are read by name, such as clMaroon, or as a $ hex value; FontCharset is taken as a
    // plain number.
    EXPECT_EQ(d.Color, clMaroon);
    EXPECT_EQ(d.Charset, 204);
    // Keys the header font section lacks keep the header font's own values.
    const TFont& h = e->Options.HeaderFont();
    EXPECT_EQ(h.Name, "Arial");
    EXPECT_EQ(h.Size, 10);
    // Underline is added to the header font's own bold rather than replacing it.
    EXPECT_EQ(h.Style, fsBold | fsUnderline);
    // The hex value $00FF0000 is expected to compare equal to the named colour clBlue.
    EXPECT_EQ(h.Color, clBlue);
    // PageOrientation=1 gives landscape.
    EXPECT_EQ(e->Options.PageOrientation, poLandscape);
  }
}

// An empty template must leave both fonts equal to those of a fresh TRTFOptions.
TEST(ConsoleFormats, RtfEmptyTemplateKeepsTheDefaults) {
  auto e = Read<TVortaRTF>(aeRTF, "");
  TRTFOptions fresh;
  EXPECT_EQ(e->Options.DefaultFont(), fresh.DefaultFont());
  EXPECT_EQ(e->Options.HeaderFont(), fresh.HeaderFont());
  EXPECT_EQ(e->Options.PageOrientation, poPortrait);
  EXPECT_TRUE(e->ColumnsWidth.Empty());
  EXPECT_TRUE(e->ColumnsAlign.Empty());
  // Each of these values, whether out of range or not a number, leaves the orientation portrait,
  // and none of them makes the reading throw.
  for (const char* bad : {"2", "-1", "landscape", "255"})
    EXPECT_EQ(Read<TVortaRTF>(aeRTF, std::string("[RTF]\nPageOrientation=") + bad + "\n")->Options.PageOrientation,
              poPortrait)
        << bad;
}

// ----------------------------------------------------------------------------------------------
// HTML

TEST(ConsoleFormats, HtmlTemplateSetsEveryOption) {
  // Values are taken verbatim after the first "=". So BodyAdvanced and TableAdvanced keep their
  // inner "=" and quotes, and the title keeps its "&".
  auto e = Read<TVortaHTML>(aeHTML,
                            "[ALIGN]\nname=Right\nAmount=Center\n"
                            "[WIDTH]\nname=30\n"
                            "[HTML]\nTitle=Orders & more\nCSS=1\nCSSFile=style/orders.css\nOverwriteCSSFile=0\n"
                            "FileRecCount=50\nGenerateIndex=1\nIndexLinkTemplate=Page\nNavigationOnTop=0\n"
                            "NavigationOnBottom=1\nIndexLinkTitle=Contents\nFirstLinkTitle=|<\nPriorLinkTitle=<\n"
                            "NextLinkTitle=>\nLastLinkTitle=>|\n"
                            "BackgroundColor=clWhite\nBackgroundFile=bg.png\nVLinkColor=clPurple\n"
                            "LinkColor=clBlue\nALinkColor=clRed\nFontName=Verdana\nFontColor=clBlack\n"
                            "BodyAdvanced=onload=\"x()\"\n"
                            "CellPadding=6\nCellSpacing=0\nBorderWidth=2\nTableBackground=tbg.png\n"
                            "TableAdvanced=summary=\"Orders\"\nOddRowBackgroundColor=$00EEEEEE\n"
                            "HeadFontColor=clYellow\nDataFontColor=clNavy\nEvenRowBackgroundColor=clSilver\n"
                            "HeadBackgroundColor=clTeal\n");
  EXPECT_EQ(e->ColumnsAlign, (TStringList{"name=Right"}));
  // [WIDTH] holds name=30 with a matching field name, yet nothing is kept: the HTML exporter reads
  // column alignments but not column widths.
  EXPECT_TRUE(e->ColumnsWidth.Empty());
  EXPECT_EQ(e->Title, "Orders & more");
  // CSS=1 selects an external style sheet, named by CSSFile.
  EXPECT_EQ(e->UsingCSS, usExternal);
  EXPECT_EQ(e->CSSFileName, "style/orders.css");
  EXPECT_FALSE(e->OverwriteCSSFile);
  // FileRecCount is exposed as MaxRecords.
  EXPECT_EQ(e->MaxRecords(), 50);
  EXPECT_TRUE(e->GenerateIndex);
  const TVortaHTMLNavigation& n = e->Navigation();
  EXPECT_EQ(n.IndexLinkTemplate, "Page");
  EXPECT_FALSE(n.OnTop);
  EXPECT_TRUE(n.OnBottom);
  EXPECT_EQ(n.IndexLinkTitle, "Contents");
  EXPECT_EQ(n.FirstLinkTitle, "|<");
  EXPECT_EQ(n.PriorLinkTitle, "<");
  EXPECT_EQ(n.NextLinkTitle, ">");
  EXPECT_EQ(n.LastLinkTitle, ">|");
  THTMLOptions& h = e->HTMLOptions();
  EXPECT_EQ(h.BackgroundColor(), clWhite);
  EXPECT_EQ(h.BackgroundFileName(), "bg.png");
  EXPECT_EQ(h.VLinkColor(), clPurple);
  EXPECT_EQ(h.LinkColor(), clBlue);
  EXPECT_EQ(h.ALinkColor(), clRed);
  EXPECT_EQ(h.TextFont().Name, "Verdana");
  EXPECT_EQ(h.TextFont().Color, clBlack);
  EXPECT_EQ(h.AdvancedAttributes(), (TStringList{"onload=\"x()\""}));
  TTableOptions& t = e->TableOptions();
  // CellSpacing=0 is kept as given; zero is not treated as "use the default".
  EXPECT_EQ(t.CellPadding(), 6);
  EXPECT_EQ(t.CellSpacing(), 0);
  EXPECT_EQ(t.Border(), 2);
  EXPECT_EQ(t.BackgroundFileName(), "tbg.png");
  EXPECT_EQ(t.AdvancedAttributes(), (TStringList{"summary=\"Orders\""}));
  // EvenRowBackgroundColor lands in TableBgColor, HeadFontColor in HeadersRowFontColor, and
  // DataFontColor in TableFontColor; these key names differ from the accessor names.
  EXPECT_EQ(t.OddRowBgColor(), 0xEEEEEE);
  EXPECT_EQ(t.HeadersRowFontColor(), clYellow);
  EXPECT_EQ(t.TableFontColor(), clNavy);
  EXPECT_EQ(t.TableBgColor(), clSilver);
  EXPECT_EQ(t.HeadersRowBgColor(), clTeal);
}

// A fresh TVortaHTML supplies the expected defaults wherever they are not written out here.
// Written out are an internal style sheet, overwrite on, no record limit, no index, and navigation
// on top with "Next".
TEST(ConsoleFormats, HtmlEmptyTemplateKeepsTheExportersOwnValues) {
  auto e = Read<TVortaHTML>(aeHTML, "");
  TVortaHTML fresh;
  EXPECT_EQ(e->Title, fresh.Title);
  EXPECT_EQ(e->UsingCSS, usInternal);
  EXPECT_EQ(e->CSSFileName, "");
  EXPECT_TRUE(e->OverwriteCSSFile);
  EXPECT_EQ(e->MaxRecords(), 0);
  EXPECT_FALSE(e->GenerateIndex);
  EXPECT_EQ(e->Navigation().NextLinkTitle, "Next");
  EXPECT_TRUE(e->Navigation().OnTop);
  THTMLOptions &h = e->HTMLOptions(), &fh = fresh.HTMLOptions();
  EXPECT_EQ(h.BackgroundColor(), fh.BackgroundColor());
  EXPECT_EQ(h.LinkColor(), fh.LinkColor());
  EXPECT_EQ(h.VLinkColor(), fh.VLinkColor());
  EXPECT_EQ(h.ALinkColor(), fh.ALinkColor());
  EXPECT_EQ(h.TextFont(), fh.TextFont());
  EXPECT_TRUE(h.AdvancedAttributes().Empty());
  TTableOptions &t = e->TableOptions(), &ft = fresh.TableOptions();
  EXPECT_EQ(t.CellPadding(), ft.CellPadding());
  EXPECT_EQ(t.CellSpacing(), ft.CellSpacing());
  EXPECT_EQ(t.Border(), ft.Border());
  EXPECT_EQ(t.OddRowBgColor(), ft.OddRowBgColor());
  EXPECT_EQ(t.HeadersRowFontColor(), ft.HeadersRowFontColor());
  EXPECT_EQ(t.TableFontColor(), ft.TableFontColor());
  EXPECT_EQ(t.TableBgColor(), ft.TableBgColor());
  EXPECT_EQ(t.HeadersRowBgColor(), ft.HeadersRowBgColor());
  EXPECT_TRUE(t.AdvancedAttributes().Empty());
}

TEST(ConsoleFormats, HtmlOrdinalsAndCountsOutsideTheirRange) {
  // Each CSS value outside the accepted ones, whether a number or text, falls back to the internal
  // style sheet without throwing.
  for (const char* css : {"2", "-1", "external", "256"})
    EXPECT_EQ(Read<TVortaHTML>(aeHTML, std::string("[HTML]\nCSS=") + css + "\n")->UsingCSS, usInternal) << css;
  // A negative count and a non-numeric count both leave MaxRecords at 0.
  EXPECT_EQ(Read<TVortaHTML>(aeHTML, "[HTML]\nFileRecCount=-5\n")->MaxRecords(), 0);
  EXPECT_EQ(Read<TVortaHTML>(aeHTML, "[HTML]\nFileRecCount=many\n")->MaxRecords(), 0);
  // White written either way is white.
  EXPECT_EQ(Read<TVortaHTML>(aeHTML, "[HTML]\nBackgroundColor=clWhite\n")->HTMLOptions().BackgroundColor(), clWhite);
  // The hex form $00FFFFFF and the name clWhite must read to the same colour.
  EXPECT_EQ(Read<TVortaHTML>(aeHTML, "[HTML]\nBackgroundColor=$00FFFFFF\n")->HTMLOptions().BackgroundColor(),
            clWhite);
}

// Unlike out-of-range numbers, which are clamped, an unknown colour name is an error for every
// HTML colour key.
TEST(ConsoleFormats, HtmlColourThatIsNoColourFailsTheReading) {
  for (const char* key : {"BackgroundColor", "VLinkColor", "LinkColor", "ALinkColor", "FontColor",
                          "OddRowBackgroundColor", "HeadFontColor", "DataFontColor", "EvenRowBackgroundColor",
                          "HeadBackgroundColor"}) {
    // The EConvertError escapes from ReadTemplate through Read, whose unique_ptr still deletes the
    // half-read exporter.
    EXPECT_THROW(Read<TVortaHTML>(aeHTML, std::string("[HTML]\n") + key + "=clSomething\n"), EConvertError) << key;
  }
}

// ----------------------------------------------------------------------------------------------
// XML

TEST(ConsoleFormats, XmlStandaloneAndEncoding) {
  auto e = Read<TVortaXML>(aeXML, "[GENERAL]\nAllowCaptions=0\n[XML]\nStandalone=0\nEncoding=ISO-8859-1\n");
  // Standalone=0 turns StandAlone off, and Encoding is kept as written.
  EXPECT_FALSE(e->Options.StandAlone);
  EXPECT_EQ(e->Options.Encoding, "ISO-8859-1");
  // Not a formatted text exporter: captions are not read.
  EXPECT_TRUE(e->AllowCaptions);
  // StandAlone ends up true after "yes". The keys absent here leave Encoding empty and Version
  // "1.0".
  auto d = Read<TVortaXML>(aeXML, "[XML]\nStandalone=yes\n");
  EXPECT_TRUE(d->Options.StandAlone);
  EXPECT_EQ(d->Options.Encoding, "");
  EXPECT_EQ(d->Options.Version, "1.0");
}

// ----------------------------------------------------------------------------------------------
// PDF

TEST(ConsoleFormats, PdfPageIsTheSizeReadWhateverTheOrientation) {
  auto e = Read<TVortaPDF>(aePDF,
                           "[PDF]\nPageFormat=3\nPageUnits=1\nPageOrientation=1\nPageWidth=600\nPageHeight=400\n"
                           "PageMarginLeft=10\nPageMarginRight=20\nPageMarginTop=30\nPageMarginBottom=40\n"
                           "ColSpacing=2.5\nRowSpacing=0.5\nGridLineWidth=3\n");
  // Units report dots even though the template says PageUnits=1, and an explicit width and height
  // make the format pfUser even though PageFormat=3 was given.
  const TVortaPDFPageOptions& p = e->Options().PageOptions();
  EXPECT_EQ(p.Units, unDot);
  EXPECT_EQ(p.Format(), pfUser);
  // A given size is kept as written, so the orientation reads portrait despite PageOrientation=1,
  // while the 600 by 400 page stays wider than tall.
  EXPECT_EQ(p.Orientation(), poPortrait);
  EXPECT_EQ(p.WidthDots(), 600);
  EXPECT_EQ(p.HeightDots(), 400);
  EXPECT_EQ(p.MarginLeftDots(), 10);
  EXPECT_EQ(p.MarginRightDots(), 20);
  EXPECT_EQ(p.MarginTopDots(), 30);
  EXPECT_EQ(p.MarginBottomDots(), 40);
  EXPECT_DOUBLE_EQ(e->Options().ColSpacing, 2.5);
  EXPECT_DOUBLE_EQ(e->Options().RowSpacing, 0.5);
  EXPECT_EQ(e->Options().GridLineWidth, 3);
}

// Without a size of its own the page is its format's, turned by the orientation with its margins,
// whichever key comes first; a size given holds whatever the orientation says.
TEST(ConsoleFormats, PdfOrientationAloneTurnsThePageFormat) {
  struct Case {
    const char* text;
    int width, height, left, top;
    TVortaPageOrientation orientation;
  };
  // Cases two and three give the same result with the keys in either order. The default format
  // turned to landscape is 841 by 595, with margins left 56 and top 84; in portrait, format 0 has
  // left 84 and top 56, so turning swaps both the sides and the margins. An explicit margin or
  // width overrides the turned value. With PageWidth=500 alone, the height stays at 841 and the
  // page stays portrait.
  for (const Case& c : {Case{"[PDF]\nPageOrientation=1\n", 841, 595, 56, 84, poLandscape},
                        Case{"[PDF]\nPageOrientation=1\nPageFormat=0\n", 792, 612, 56, 84, poLandscape},
                        Case{"[PDF]\nPageFormat=0\nPageOrientation=1\n", 792, 612, 56, 84, poLandscape},
                        Case{"[PDF]\nPageFormat=0\n", 612, 792, 84, 56, poPortrait},
                        Case{"[PDF]\nPageOrientation=1\nPageMarginLeft=20\n", 841, 595, 20, 84, poLandscape},
                        Case{"[PDF]\nPageOrientation=1\nPageWidth=500\n", 500, 841, 84, 56, poPortrait}}) {
    auto e = Read<TVortaPDF>(aePDF, c.text);
    const TVortaPDFPageOptions& p = e->Options().PageOptions();
    EXPECT_EQ(p.WidthDots(), c.width) << c.text;
    EXPECT_EQ(p.HeightDots(), c.height) << c.text;
    EXPECT_EQ(p.MarginLeftDots(), c.left) << c.text;
    EXPECT_EQ(p.MarginTopDots(), c.top) << c.text;
    EXPECT_EQ(p.Orientation(), c.orientation) << c.text;
  }
}

TEST(ConsoleFormats, PdfTemplateSetsColumnWidthsAndAlignments) {
  // The PDF exporter reads both [WIDTH] and [ALIGN] with the same exact-case field filter that RTF
  // uses.
  auto e = Read<TVortaPDF>(aePDF, "[WIDTH]\nid=4\nNAME=30\namount=12\n[ALIGN]\namount=Right\nname=Center\n");
  EXPECT_EQ(e->ColumnsWidth, (TStringList{"id=4", "amount=12"}));
  EXPECT_EQ(e->ColumnsAlign, (TStringList{"amount=Right", "name=Center"}));
}

// With an empty template, every page size, margin, spacing and font must equal those of a fresh
// TVortaPDF, in dots and portrait.
TEST(ConsoleFormats, PdfEmptyTemplateKeepsTheDefaultPageInPoints) {
  auto e = Read<TVortaPDF>(aePDF, "");
  TVortaPDF fresh;
  const TVortaPDFPageOptions &p = e->Options().PageOptions(), &f = fresh.Options().PageOptions();
  EXPECT_EQ(p.Units, unDot);
  EXPECT_EQ(p.WidthDots(), f.WidthDots());
  EXPECT_EQ(p.HeightDots(), f.HeightDots());
  EXPECT_EQ(p.MarginLeftDots(), f.MarginLeftDots());
  EXPECT_EQ(p.MarginRightDots(), f.MarginRightDots());
  EXPECT_EQ(p.MarginTopDots(), f.MarginTopDots());
  EXPECT_EQ(p.MarginBottomDots(), f.MarginBottomDots());
  EXPECT_EQ(p.Orientation(), poPortrait);
  EXPECT_DOUBLE_EQ(e->Options().ColSpacing, fresh.Options().ColSpacing);
  EXPECT_DOUBLE_EQ(e->Options().RowSpacing, fresh.Options().RowSpacing);
  EXPECT_EQ(e->Options().GridLineWidth, fresh.Options().GridLineWidth);
  EXPECT_EQ(e->Options().HeaderFont(), fresh.Options().HeaderFont());
  EXPECT_EQ(e->Options().CaptionFont(), fresh.Options().CaptionFont());
  EXPECT_EQ(e->Options().DataFont(), fresh.Options().DataFont());
  EXPECT_EQ(e->Options().FooterFont(), fresh.Options().FooterFont());
}

TEST(ConsoleFormats, PdfFontsFromTheirSections) {
  // Fonts are given as numeric indexes for name and encoding. The lower-case [pdf_option_footer]
  // is still read, so section names match regardless of case, unlike the [WIDTH] keys.
  auto e = Read<TVortaPDF>(aePDF,
                           "[PDF_OPTION_HEADER]\nFontName=9\nFontEncoding=3\nFontSize=16\nFontColor=clNavy\n"
                           "[PDF_OPTION_CAPTION]\nFontName=1\n"
                           "[PDF_OPTION_DATA]\nFontName=4\nFontEncoding=0\nFontSize=8\nFontColor=$00008000\n"
                           "[pdf_option_footer]\nFontName=10\nFontEncoding=2\nFontSize=7\n");
  const TPDFOptions& o = e->Options();
  const struct {
    const TPDFFont& font;
    TPDFFontName name;
    TPDFFontEncoding encoding;
    int size;
    TColor color;
  } cases[] = {{o.HeaderFont(), poTimesBold, poPDFDocEncoding, 16, clNavy},
               {o.CaptionFont(), poHelveticaBold, poWinAnsiEncoding, 10, clBlack},
               {o.DataFont(), poCourier, poStandardEncoding, 8, clGreen},
               {o.FooterFont(), poTimesItalic, poMacRomanEncoding, 7, clBlack}};
  for (const auto& c : cases) {
    // The resource name labels each failure so that it is clear which of the four fonts broke.
    EXPECT_EQ(c.font.BaseFont, c.name) << c.font.ResourceName;
    EXPECT_EQ(c.font.FontEncoding, c.encoding) << c.font.ResourceName;
    EXPECT_EQ(c.font.FontSize, c.size) << c.font.ResourceName;
    EXPECT_EQ(c.font.FontColor, c.color) << c.font.ResourceName;
  }
  // The resource names stay those of the exporter.
  EXPECT_EQ(o.HeaderFont().ResourceName, "HeaderFont");
  // An unknown colour name in a PDF font section throws, as it does in HTML.
  EXPECT_THROW(Read<TVortaPDF>(aePDF, "[PDF_OPTION_DATA]\nFontColor=dark\n"), EConvertError);
}

TEST(ConsoleFormats, PdfValuesOutsideTheirRangeAreClampedWithAWarning) {
  TVortaPDF fresh;
  const TPDFOptions& f = fresh.Options();
  struct Case {
    const char* text;
    int width, height, marginLeft, gridLine, dataSize;
    TPDFFontName dataName;
    TPDFFontEncoding dataEncoding;
    double rowSpacing, colSpacing;
    std::vector<std::string> notes;
  };
  // These fresh values are what a key that is not a number leaves in place, as the "wide" margin
  // case expects.
  const int w = f.PageOptions().WidthDots(), h = f.PageOptions().HeightDots(), ml = f.PageOptions().MarginLeftDots();
  // Case one shows that notes follow the reader's own key order, not the template's: GridLineWidth
  // comes first although it is written last. Case two shows the bounds 3 and 14400 are inclusive
  // and raise no note. Case three shows a value beyond int range is still reported with its own
  // text and clamped to 3.
  const Case cases[] = {
      {"[PDF]\nPageWidth=2\nPageHeight=14401\nPageMarginLeft=-1\nGridLineWidth=-2\n", 3, 14400, 0, 0, 10,
       poHelvetica, poWinAnsiEncoding, 1.0, 3.0,
       {"GridLineWidth -2 is outside 0-14400; 0 used", "PageWidth 2 is outside 3-14400; 3 used",
        "PageHeight 14401 is outside 3-14400; 14400 used", "PageMarginLeft -1 is outside 0-14400; 0 used"}},
      {"[PDF]\nPageWidth=3\nPageHeight=14400\nPageMarginLeft=0\nGridLineWidth=0\n", 3, 14400, 0, 0, 10,
       poHelvetica, poWinAnsiEncoding, 1.0, 3.0, {}},
      {"[PDF]\nPageWidth=2147483647\nPageHeight=-99999999999\nPageMarginLeft=wide\n", 14400, 3, ml, 1, 10,
       poHelvetica, poWinAnsiEncoding, 1.0, 3.0,
       {"PageWidth 2147483647 is outside 3-14400; 14400 used", "PageHeight -99999999999 is outside 3-14400; 3 used",
        "PageMarginLeft \"wide\" is not a whole number; " + std::to_string(ml) + " used"}},
      {"[PDF]\nRowSpacing=NaN\nColSpacing=-1\n", w, h, ml, 1, 10, poHelvetica, poWinAnsiEncoding, 1.0, 0.0,
       {"ColSpacing -1 is outside 0-1000; 0 used", "RowSpacing \"NaN\" is not a number with the decimal separator \".\"; 1 used"}},
      {"[PDF]\nRowSpacing=0\nColSpacing=1e300\n", w, h, ml, 1, 10, poHelvetica, poWinAnsiEncoding, 0.0, 1000.0,
       {"ColSpacing 1E300 is outside 0-1000; 1000 used"}},
      {"[PDF_OPTION_DATA]\nFontSize=0\nFontName=14\nFontEncoding=4\n", w, h, ml, 1, 1, poHelvetica,
       poWinAnsiEncoding, 1.0, 3.0,
       {"FontName \"14\" is not a number from 0 to 13; 0 used", "FontEncoding \"4\" is not a number from 0 to 3; 1 used",
        "FontSize 0 is outside 1-409; 1 used"}},
      {"[PDF_OPTION_DATA]\nFontSize=2147483647\nFontName=-1\nFontEncoding=x\n", w, h, ml, 1, 409, poHelvetica,
       poWinAnsiEncoding, 1.0, 3.0,
       {"FontName \"-1\" is not a number from 0 to 13; 0 used", "FontEncoding \"x\" is not a number from 0 to 3; 1 used",
        "FontSize 2147483647 is outside 1-409; 409 used"}},
      {"[PDF_OPTION_DATA]\nFontSize=409\nFontName=13\nFontEncoding=3\n", w, h, ml, 1, 409, poZapfDingbats,
       poPDFDocEncoding, 1.0, 3.0, {}},
  };
  for (const auto& c : cases) {
    auto ds = Fields();
    TIniFile ini;
    ini.LoadFromText(c.text);
    // The exporter lives on the stack and is read directly, so that the notes list can be passed
    // in the context.
    TVortaPDF e;
    TTemplateNotes notes;
    ReadTemplate(e, *ExporterClassOf(aePDF), TTemplateContext{ini, *ds, aePDF, "public.orders", &notes});
    const TPDFOptions& o = e.Options();
    EXPECT_EQ(o.PageOptions().WidthDots(), c.width) << c.text;
    EXPECT_EQ(o.PageOptions().HeightDots(), c.height) << c.text;
    EXPECT_EQ(o.PageOptions().MarginLeftDots(), c.marginLeft) << c.text;
    EXPECT_EQ(o.GridLineWidth, c.gridLine) << c.text;
    EXPECT_EQ(o.DataFont().FontSize, c.dataSize) << c.text;
    EXPECT_EQ(o.DataFont().BaseFont, c.dataName) << c.text;
    EXPECT_EQ(o.DataFont().FontEncoding, c.dataEncoding) << c.text;
    EXPECT_DOUBLE_EQ(o.RowSpacing, c.rowSpacing) << c.text;
    EXPECT_DOUBLE_EQ(o.ColSpacing, c.colSpacing) << c.text;
    // The whole notes list is compared, so both the wording and the order of each warning matter.
    EXPECT_EQ(notes, c.notes) << c.text;
  }
}

// Excel and RTF font sizes, record counts and spacing: clamped to their range wherever the template
// holds them, with one warning each.
TEST(ConsoleFormats, NumbersOutsideTheirRangeAreClampedInEveryFormat) {
  auto ds = Fields();
  struct Case {
    int type;
    const char* text;
    std::vector<std::string> notes;
  };
  // [XLS_FIELD_ID] applies to field id despite the upper case. TXT reports SkipRecCount from
  // [GENERAL] before Spacing from [TXT]. In the last case [TXT] is not read by the Excel exporter,
  // so its -1 raises no note.
  const Case cases[] = {
      {aeXLS, "[XLS_OPTION_CAPTION]\nFontSize=2147483647\n[XLS_FIELD_ID]\nFontSize=-3\n",
       {"FontSize 2147483647 is outside 1-409; 409 used", "FontSize -3 is outside 1-409; 1 used"}},
      {aeRTF, "[RTF_DefaultFont]\nFontSize=5000\n", {"FontSize 5000 is outside 1-1638; 1638 used"}},
      {aeTXT, "[TXT]\nSpacing=2147483647\n[GENERAL]\nSkipRecCount=-1\n",
       {"SkipRecCount -1 is outside 0-2147483647; 0 used", "Spacing 2147483647 is outside 0-255; 255 used"}},
      {aeSQL, "[SQL]\nCommitRecCount=-5\n", {"CommitRecCount -5 is outside 0-2147483647; 0 used"}},
      {aeHTML, "[HTML]\nFileRecCount=-1\n", {"FileRecCount -1 is outside 0-2147483647; 0 used"}},
      {aeXLS, "[XLS_OPTION_CAPTION]\nFontSize=409\n[TXT]\nSpacing=-1\n", {}},
  };
  for (const auto& c : cases) {
    TIniFile ini;
    ini.LoadFromText(c.text);
    const TExporterClass* cls = ExporterClassOf(c.type);
    std::unique_ptr<TVorta> e = cls->Create();
    TTemplateNotes notes;
    ReadTemplate(*e, *cls, TTemplateContext{ini, *ds, c.type, "public.orders", &notes});
    EXPECT_EQ(notes, c.notes) << c.text;
    // The checks pick the exporter kind by dynamic_cast, so each case checks only the options its
    // own class has.
    if (auto* xls = dynamic_cast<TVortaXLS*>(e.get())) {
      const int caption = xls->Options.CaptionsFormat().Font().Size;
      // The caption size only has to fall within range: it is 409 after clamping in the first case
      // and 409 as written in the last.
      EXPECT_TRUE(caption >= 1 && caption <= 409) << c.text;
      // Every field format present must have size 1, the value -3 is clamped to.
      for (int i = 0; i < xls->FieldFormats.Count(); ++i) EXPECT_EQ(xls->FieldFormats.Items(i).Font().Size, 1);
    }
    if (auto* rtf = dynamic_cast<TVortaRTF*>(e.get())) {
      // Only the RTF case reaches this check, with 5000 clamped to 1638.
      EXPECT_EQ(rtf->Options.DefaultFont().Size, 1638);
    }
    if (auto* txt = dynamic_cast<TVortaASCII*>(e.get())) {
      EXPECT_EQ(txt->SkipRecCount, 0);
      // The spacing check is limited to the TXT case, because only that template sets Spacing.
      if (c.type == aeTXT) {
        EXPECT_EQ(txt->TXTSpacing, 255);
      }
    }
  }
}

// ----------------------------------------------------------------------------------------------
// DBF and LaTeX: the general part only

TEST(ConsoleFormats, DbfAndLatexTakeOnlyTheGeneralPart) {
  // Besides [GENERAL] and [FIELDS], this template holds sections with invalid colours. The reading
  // must not throw, which shows these exporters never read those sections.
  const std::string text =
      "[GENERAL]\nAllowCaptions=0\nExportRecCount=5\n"
      "[FIELDS]\nfield0=amount\nfield1=id\n"
      "[WIDTH]\nid=4\n[ALIGN]\nid=Right\n"
      "[HTML]\nTitle=Not mine\nBackgroundColor=nonsense\n"
      "[PDF_OPTION_DATA]\nFontColor=nonsense\n"
      "[RTF]\nPageOrientation=1\n";
  auto dbf = Read<TVortaDBF>(aeDBF, text);
  auto tex = Read<TVortaLaTeX>(aeLaTeX, text);
  for (TVorta* e : std::initializer_list<TVorta*>{dbf.get(), tex.get()}) {
    EXPECT_EQ(e->ExportRecCount, 5) << e->ClassName();
    // The field0 and field1 order in [FIELDS] sets the export order, amount before id.
    EXPECT_EQ(e->ExportedFields, (TStringList{"amount", "id"})) << e->ClassName();
    EXPECT_TRUE(e->ColumnsWidth.Empty()) << e->ClassName();
    EXPECT_TRUE(e->ColumnsAlign.Empty()) << e->ClassName();
    EXPECT_EQ(e->Title, "") << e->ClassName();
  }
  // Captions belong to the formatted text exporters: LaTeX reads them, DBF does not.
  EXPECT_FALSE(tex->AllowCaptions);
  EXPECT_TRUE(dbf->AllowCaptions);
  TLaTeXOptions fresh;
  // The LaTeX options keep a fresh TLaTeXOptions' document parameters and a code page of 0.
  EXPECT_EQ(tex->Options.DocumentParams, fresh.DocumentParams);
  EXPECT_EQ(tex->Options.CodePage(), 0);
}
