#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "own_file_export.h"
#include "VortaCommon.h"
#include "pdf/VortaPDF.h"
#include "exceptions.h"
#include "files.h"
#include "locale.h"
#include "pdf_test_util.h"
#include "streams.h"
#include "text_export_fixtures.h"
#include "text.h"
#include "text_export_util.h"

using namespace pdftest;
using textexport::AwkwardTable;
using textexport::MakeRows;
using textexport::SampleTable;

namespace {

class VortaPDFTest : public ::testing::Test {
protected:
  void SetUp() override { dir_ = textexport::NewTempDir("pdf"); }
  void TearDown() override { textexport::RemoveTempDirUnlessFailed(dir_); }

  std::string Export(TVortaPDF& e, TDataSet& ds) {
    e.DataSet = &ds;
    TMemoryStream m;
    e.ExportToStream(m);
    return m.DataString();
  }
  // Writes bytes into the test folder and returns the path.
  std::string Save(const std::string& bytes, const std::string& name) {
    const std::string path = dir_ + "/" + name;
    WriteBytes(path, bytes);
    return path;
  }
  // Exports through Execute into a file of the test folder; returns the path.
  std::string RunToFile(TVortaPDF& e, TDataSet& ds, const std::string& name) {
    e.DataSet = &ds;
    e.FileName = dir_ + "/" + name;
    e.Execute();
    return e.FileName;
  }

  ScopedFormatSettings locale_{TFormatSettings()};
  std::string dir_;
};

// Gives the columns the widths listed ("NAME=20"), set aside from the fields' own display widths
// (which count as no width given).
void GiveWidths(TVortaPDF& e, TDataSet& ds, std::initializer_list<const char*> widths) {
  for (const char* w : widths) e.ColumnsWidth.Add(w);
  for (int i = 0; i < ds.FieldCount(); ++i) ds.Fields(i).DisplayWidth = 0;
}

std::vector<TextOp> OpsWithText(const std::string& pdf, const std::string& text) {
  std::vector<TextOp> r;
  for (const TextOp& op : TextOps(pdf))
    if (op.Text == text) r.push_back(op);
  return r;
}

// The one text object whose string is text.
TextOp OpOf(const std::string& pdf, const std::string& text) {
  auto ops = OpsWithText(pdf, text);
  EXPECT_EQ(ops.size(), 1u) << "text " << text;
  return ops.empty() ? TextOp() : ops[0];
}

// The content of every page, in order.
std::vector<std::string> PageContents(const std::string& pdf) {
  std::vector<std::string> pages;
  const std::string open = "stream\r\n";
  for (std::size_t p = pdf.find(open); p != std::string::npos; p = pdf.find(open, p + 1)) {
    const std::size_t start = p + open.size();
    pages.push_back(pdf.substr(start, pdf.find("endstream\r", start) - start));
  }
  return pages;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// Page options

TEST_F(VortaPDFTest, PageOptionDefaults) {
  TVortaPDFPageOptions p;
  EXPECT_EQ(p.Units, unInch);
  EXPECT_EQ(p.Format(), pfA4);
  EXPECT_EQ(p.Orientation(), poPortrait);
  EXPECT_EQ(p.WidthDots(), 595);
  EXPECT_EQ(p.HeightDots(), 841);
  EXPECT_EQ(p.MarginLeftDots(), 84);
  EXPECT_EQ(p.MarginRightDots(), 42);
  EXPECT_EQ(p.MarginTopDots(), 56);
  EXPECT_EQ(p.MarginBottomDots(), 56);
  EXPECT_EQ(p.PageBox(), TPDFBox(0, 0, 594, 840));
  EXPECT_EQ(p.MarginBox(), TPDFBox(84, 56, 552, 784));
  EXPECT_DOUBLE_EQ(p.Width(), 8.26);
  EXPECT_DOUBLE_EQ(p.Height(), 11.68);
  EXPECT_DOUBLE_EQ(p.MarginLeft(), 1.17);
  EXPECT_DOUBLE_EQ(p.MarginRight(), 0.58);
  p.Units = unMillimeter;  // converts nothing, reads differently
  EXPECT_DOUBLE_EQ(p.Width(), 210);
  EXPECT_DOUBLE_EQ(p.Height(), 297);
  EXPECT_DOUBLE_EQ(p.MarginLeft(), 30);
  EXPECT_DOUBLE_EQ(p.MarginTop(), 20);
  EXPECT_EQ(p.WidthDots(), 595);
}

TEST_F(VortaPDFTest, OrientationTurnsSizeAndMargins) {
  TVortaPDFPageOptions p;
  p.SetOrientation(poLandscape);
  EXPECT_EQ(p.WidthDots(), 841);
  EXPECT_EQ(p.HeightDots(), 595);
  EXPECT_EQ(p.MarginLeftDots(), 56);
  EXPECT_EQ(p.MarginRightDots(), 56);
  EXPECT_EQ(p.MarginTopDots(), 84);
  EXPECT_EQ(p.MarginBottomDots(), 42);
  p.SetOrientation(poLandscape);  // unchanged: nothing happens
  EXPECT_EQ(p.WidthDots(), 841);
  p.SetOrientation(poPortrait);  // turning back restores everything
  EXPECT_EQ(p.WidthDots(), 595);
  EXPECT_EQ(p.MarginLeftDots(), 84);
  EXPECT_EQ(p.MarginRightDots(), 42);
  EXPECT_EQ(p.MarginTopDots(), 56);
  EXPECT_EQ(p.MarginBottomDots(), 56);
}

TEST_F(VortaPDFTest, FormatSetsThePortraitSize) {
  struct Case { TVortaPageFormat format; int w, h; };
  for (const Case& c : std::vector<Case>{{pfLetter, 612, 792}, {pfA4, 595, 841}, {pfA5, 419, 595}}) {
    TVortaPDFPageOptions p;
    p.SetOrientation(poLandscape);
    p.SetFormat(pfUser);
    p.SetFormat(c.format);
    EXPECT_EQ(p.WidthDots(), c.w) << c.format;
    EXPECT_EQ(p.HeightDots(), c.h) << c.format;
    EXPECT_EQ(p.Orientation(), poLandscape);
  }
}

TEST_F(VortaPDFTest, WritingASizeMakesTheFormatUser) {
  TVortaPDFPageOptions p;
  p.Units = unMillimeter;
  p.SetWidth(210);
  EXPECT_EQ(p.WidthDots(), 595);
  EXPECT_EQ(p.Format(), pfUser);  // even though the value is the same
  p.SetFormat(pfA4);
  p.Units = unDot;
  p.SetHeight(500.7);
  EXPECT_EQ(p.HeightDots(), 500);
  EXPECT_EQ(p.Format(), pfUser);
  p.SetFormat(pfA4);
  p.SetMarginLeft(20);  // margins leave the format alone
  EXPECT_EQ(p.Format(), pfA4);
  EXPECT_EQ(p.MarginLeftDots(), 20);
  p.Units = unInch;
  p.SetMarginTop(1);
  EXPECT_EQ(p.MarginTopDots(), 72);
  EXPECT_EQ(p.MarginBox(), TPDFBox(20, 56, 552, 768));
}

TEST_F(VortaPDFTest, PageOptionsAssignAndProperties) {
  TVortaPDFPageOptions a, b;
  a.Units = unDot;
  a.SetFormat(pfLetter);
  a.SetOrientation(poLandscape);
  a.SetMarginLeft(10);
  b.Assign(a);
  EXPECT_EQ(b.Units, unDot);
  EXPECT_EQ(b.Format(), pfLetter);
  EXPECT_EQ(b.Orientation(), poLandscape);
  EXPECT_EQ(b.WidthDots(), 792);
  EXPECT_EQ(b.MarginLeftDots(), 10);
  EXPECT_EQ(b.MarginBottomDots(), a.MarginBottomDots());
  TPDFBox box;
  EXPECT_THROW(b.Assign(box), EAssignError);

  for (const char* name : {"Units", "Format", "Width", "Height", "Orientation", "MarginLeft", "MarginRight",
                           "MarginTop", "MarginBottom"})
    EXPECT_TRUE(IsPublishedProp(b, name)) << name;
  EXPECT_FALSE(IsPublishedProp(b, "PageBox"));
  SetPropValue(b, "Width", std::any(600.0));
  EXPECT_EQ(b.WidthDots(), 600);
  EXPECT_EQ(GetProp<int>(b, "Format"), static_cast<int>(pfUser));
}

// ------------------------------------------------------------------------------------------------
// Options

TEST_F(VortaPDFTest, OptionDefaultsAndAssign) {
  TPDFOptions o;
  EXPECT_EQ(o.HeaderFont().ResourceName, "HeaderFont");
  EXPECT_EQ(o.CaptionFont().ResourceName, "CaptionFont");
  EXPECT_EQ(o.DataFont().ResourceName, "DataFont");
  EXPECT_EQ(o.FooterFont().ResourceName, "FooterFont");
  EXPECT_EQ(o.DataFont().FontSize, 10);
  EXPECT_EQ(o.RowSpacing, 1.0);
  EXPECT_EQ(o.ColSpacing, 3.0);
  EXPECT_EQ(o.GridLineWidth, 1);
  EXPECT_EQ(o.GridLineColor, 0);
  EXPECT_EQ(o.PageOptions().Format(), pfA4);

  TPDFOptions p;
  p.HeaderFont().FontSize = 14;
  p.HeaderFont().BaseFont = poHelveticaBold;
  p.PageOptions().SetOrientation(poLandscape);
  p.RowSpacing = 0.5;
  p.ColSpacing = 2;
  p.GridLineWidth = 2;
  p.GridLineColor = clRed;
  o.Assign(p);
  EXPECT_EQ(o.HeaderFont(), p.HeaderFont());
  EXPECT_EQ(o.PageOptions().WidthDots(), 841);
  EXPECT_EQ(o.RowSpacing, 0.5);
  EXPECT_EQ(o.ColSpacing, 2);
  EXPECT_EQ(o.GridLineWidth, 2);
  EXPECT_EQ(o.GridLineColor, clRed);
  EXPECT_THROW(o.Assign(p.HeaderFont()), EAssignError);

  for (const char* name : {"HeaderFont", "CaptionFont", "DataFont", "FooterFont", "PageOptions", "RowSpacing",
                           "ColSpacing", "GridLineWidth", "GridLineColor"})
    EXPECT_TRUE(IsPublishedProp(o, name)) << name;
  TPDFFont bold("HeaderFont");
  bold.BaseFont = poTimesBold;
  SetPropValue(o, "DataFont", std::any(&bold));
  EXPECT_EQ(o.DataFont().BaseFont, poTimesBold);
  EXPECT_NE(&o.DataFont(), &bold);
}

TEST_F(VortaPDFTest, ExporterProperties) {
  TVortaPDF e;
  for (const char* name : {"Options", "ColumnsWidth", "ColumnsAlign", "OnGetCellParams", "FileName", "Header",
                           "Footer", "AllowCaptions", "Captions", "UserFormats", "Formats", "DataSet"})
    EXPECT_TRUE(IsPublishedProp(e, name)) << name;
  EXPECT_EQ(e.GetSpecialCharacters(), "\\()");
  EXPECT_EQ(e.NormalizeText("C:\\temp (x)"), "C:\\\\temp \\(x\\)");
  auto* opts = GetProp<TPDFOptions*>(e, "Options");
  EXPECT_EQ(opts, &e.Options());
}

// ------------------------------------------------------------------------------------------------
// Layout

TEST_F(VortaPDFTest, DefaultGeometry) {
  TVortaPDF e;
  e.Header.Add("Report");
  e.Footer.Add("End of report");
  auto ds = SampleTable();  // ID width 11, NAME width 20
  GiveWidths(e, *ds, {"ID=11", "NAME=20"});
  const std::string pdf = Export(e, *ds);
  // Columns of the widths given: 84, + avg(10, 14) = 73, + avg(10, 23) = 121 (Helvetica's average
  // character: 526.9).
  EXPECT_EQ(e.ColumnX(), (std::vector<int>{84, 157, 278}));
  EXPECT_EQ(OpOf(pdf, "Report").Y, 769);  // 784 - 15
  EXPECT_EQ(OpOf(pdf, "Report").X, 84);
  // Header: table top at 769 - 5 = 764; captions 15 below; rows take 20 each.
  EXPECT_EQ(OpOf(pdf, "ID").Y, 749);
  EXPECT_EQ(OpOf(pdf, "ID").X, 84 + 7);
  EXPECT_EQ(OpOf(pdf, "NAME").X, 157 + 7);
  EXPECT_EQ(OpOf(pdf, "pen").Y, 729);
  EXPECT_EQ(OpOf(pdf, "ink").Y, 709);
  EXPECT_EQ(OpOf(pdf, "End of report").Y, 689);
  // Integers are right-aligned: they end 7 points before the column's right boundary.
  const TextOp id = OpOf(pdf, "1,234");
  EXPECT_EQ(id.X, 157 - 7 - 25);  // "1,234" is 25.02 points wide
  EXPECT_EQ(PDFTextWidth("1,234", 10, poHelvetica, poWinAnsiEncoding), 25);
  EXPECT_EQ(id.Font, "DataFont");
  EXPECT_NE(pdf.find("/MediaBox [0 0 594 840]\r/TrimBox [84 56 552 784]\r"), std::string::npos);
  // Rules: the table top, under the captions, under each row; column lines from 764 to 704.
  EXPECT_NE(pdf.find("84.0 764.0 m \r278.0 764.0 l \r1.0 w \rS\r"), std::string::npos);
  EXPECT_NE(pdf.find("84.0 744.0 m \r278.0 744.0 l \r"), std::string::npos);
  EXPECT_NE(pdf.find("84.0 704.0 m \r278.0 704.0 l \r"), std::string::npos);
  EXPECT_NE(pdf.find("157.0 764.5 m \r157.0 703.5 l \r"), std::string::npos);
}

TEST_F(VortaPDFTest, SampleMatchesGoldenFile) {
  TVortaPDF e;
  e.Header.Add("Sample (header)");
  e.Footer.Add("Footer \\ line");
  auto ds = SampleTable();
  ExpectGoldenPdf(Export(e, *ds), "pdf/sample.pdf");
}

// Landscape Letter with other spacing, grid, fonts and colours, a coloured cell and two pages.
TEST_F(VortaPDFTest, StyledExportMatchesGoldenFile) {
  TVortaPDF e;
  TPDFOptions& o = e.Options();
  o.PageOptions().SetFormat(pfLetter);
  o.PageOptions().SetOrientation(poLandscape);
  o.RowSpacing = 0.5;
  o.ColSpacing = 2;
  o.GridLineWidth = 2;
  o.GridLineColor = clGray;
  o.HeaderFont().BaseFont = poTimesBold;
  o.HeaderFont().FontSize = 14;
  o.HeaderFont().FontColor = clNavy;
  o.CaptionFont().BaseFont = poHelveticaBold;
  o.DataFont().BaseFont = poCourier;
  o.DataFont().FontSize = 9;
  o.FooterFont().FontEncoding = poPDFDocEncoding;
  e.Header.Add("Styled");
  e.Footer.Add("Page footer \xE2\x82\xAC");  // PDFDocEncoding holds ASCII only: the euro comes from an embedded font
  e.OnGetCellParams = [](TObject*, int recNo, int colNo, const std::string&, TVortaColAlign&, TFont& font,
                         TColor& background) {
    if (recNo == 1 && colNo == 1) {
      background = clAqua;
      font.Color = clMaroon;
    }
  };
  auto ds = MakeRows(60);
  const std::string pdf = Export(e, *ds);
  ExpectGoldenPdf(pdf, "pdf/styled.pdf");
  const std::string path = Save(pdf, "styled.pdf");
  ExpectQpdfClean(path);
  EXPECT_EQ(QpdfPageCount(path), 2);
  EXPECT_NE(pdf.find("/MediaBox [0 0 791 611]\r/TrimBox [56 42 735 527]\r"), std::string::npos);
  EXPECT_NE(PdfToText(path, false).find("Page footer \xE2\x82\xAC"), std::string::npos);
}

TEST_F(VortaPDFTest, TableStartsAtTheTopWithoutHeaderOrCaptions) {
  auto ds = SampleTable();
  {
    TVortaPDF e;
    const std::string pdf = Export(e, *ds);
    EXPECT_EQ(OpOf(pdf, "ID").Y, 784 - 15);
    EXPECT_NE(pdf.find("84.0 784.0 m \r" + std::to_string(e.ColumnX().back()) + ".0 784.0 l \r"), std::string::npos);
  }
  {
    TVortaPDF e;
    e.AllowCaptions = false;
    const std::string pdf = Export(e, *ds);
    EXPECT_TRUE(OpsWithText(pdf, "ID").empty());
    EXPECT_EQ(OpOf(pdf, "pen").Y, 784 - 15);
  }
}

TEST_F(VortaPDFTest, RowsBreakToNewPagesWhenTheyNoLongerFit) {
  // Without header, captions take 20 points: 764. A row fits while CurrentY - 20 >= 56:
  // 35 rows on the first page (764 - 35*20 = 64), 36 on each further page (784 - 36*20 = 64).
  struct Case { int rows, pages; };
  for (const Case& c : std::vector<Case>{{35, 1}, {36, 2}, {71, 2}, {72, 3}}) {
    TVortaPDF e;
    auto ds = MakeRows(c.rows);
    const std::string pdf = Export(e, *ds);
    const std::string path = Save(pdf, "rows" + std::to_string(c.rows) + ".pdf");
    ExpectQpdfClean(path);
    EXPECT_EQ(QpdfPageCount(path), c.pages) << c.rows;
    const auto pages = PageContents(pdf);
    ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
    if (c.rows == 36) {
      EXPECT_EQ(OpOf(pdf, "row35").Y, 764 - 35 * 20 + 5);
      EXPECT_EQ(OpOf(pdf, "row36").Y, 784 - 15);
      EXPECT_EQ(CountOf(pages[1], "Tj"), 2);  // no caption row on later pages
      // The new page sets both colours before drawing and closes the old page's column lines.
      EXPECT_EQ(pages[1].substr(0, 36), "0.00 0.00 0.00 rg\r0.00 0.00 0.00 RG\r");
      EXPECT_NE(pages[0].find("84.0 784.5 m \r84.0 63.5 l \r"), std::string::npos);
      EXPECT_NE(pages[1].find("84.0 784.5 m \r84.0 763.5 l \r"), std::string::npos);
    }
    const std::string text = PdfToText(path, false);
    EXPECT_NE(text.find("row" + std::to_string(c.rows)), std::string::npos);
  }
}

TEST_F(VortaPDFTest, HeaderAndFooterLinesBreakPages) {
  TVortaPDF e;
  for (int i = 1; i <= 60; ++i) e.Header.Add("head " + std::to_string(i));
  for (int i = 1; i <= 60; ++i) e.Footer.Add("foot " + std::to_string(i));
  e.Options().FooterFont().FontColor = clBlue;
  e.Options().HeaderFont().FontColor = clGreen;
  auto ds = SampleTable();
  const std::string pdf = Export(e, *ds);
  const std::string path = Save(pdf, "headfoot.pdf");
  ExpectQpdfClean(path);
  // 48 header lines fit on a page (784 - 48*15 = 64); line 49 starts the second page.
  EXPECT_EQ(OpOf(pdf, "head 48").Y, 64);
  EXPECT_EQ(OpOf(pdf, "head 49").Y, 769);
  const auto pages = PageContents(pdf);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ(pages[1].substr(0, 18), "0.00 0.50 0.00 rg\r");
  // The footer keeps its colour on the page it breaks to.
  for (std::size_t p = 1; p < pages.size(); ++p)
    if (pages[p].find("(foot ") != std::string::npos && pages[p].find("(head ") == std::string::npos) {
      EXPECT_EQ(pages[p].substr(0, 18), "0.00 0.00 1.00 rg\r");
    }
  const std::string text = PdfToText(path, false);
  for (const char* t : {"head 1\n", "head 60", "foot 1\n", "foot 60", "pen", "ink"})
    EXPECT_NE(text.find(t), std::string::npos) << t;
}

TEST_F(VortaPDFTest, AlignmentOfCells) {
  auto ds = SampleTable();
  TVortaPDF e;
  e.ColumnsAlign.Add("NAME=Center");
  e.ColumnsAlign.Add("ID=Left");
  e.ColumnsWidth.Add("NAME=10");
  GiveWidths(e, *ds, {"ID=11"});
  const std::string pdf = Export(e, *ds);
  EXPECT_EQ(e.ColumnX(), (std::vector<int>{84, 157, 225}));  // NAME: avg(10, 13) = 68
  EXPECT_EQ(OpOf(pdf, "1,234").X, 84 + 7);
  const int w = PDFTextWidth("pen", 10, poHelvetica, poWinAnsiEncoding);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(OpOf(pdf, "pen").X, 157 + 7 + (68 - 14 - 16) / 2);  // centred between the spacings
}

TEST_F(VortaPDFTest, AbsurdColumnWidthsStayWithinRange) {
  // A width from a template or a huge varchar(n) must not overflow the column positions.
  auto ds = SampleTable();
  TVortaPDF e;
  e.ColumnsWidth.Add("ID=2000000000");
  e.ColumnsWidth.Add("NAME=2000000000");
  const std::string pdf = Export(e, *ds);
  for (std::size_t i = 1; i < e.ColumnX().size(); ++i) EXPECT_GE(e.ColumnX()[i], e.ColumnX()[i - 1]);
  EXPECT_LE(e.ColumnX().back(), 1000000000);
  ExpectQpdfClean(Save(pdf, "wide.pdf"));
}

TEST_F(VortaPDFTest, CellParamsColourTheCellAndItsBackground) {
  auto ds = SampleTable();
  TVortaPDF e;
  GiveWidths(e, *ds, {"ID=11", "NAME=20"});
  std::vector<std::string> seen;
  e.OnGetCellParams = [&](TObject*, int recNo, int colNo, const std::string& value, TVortaColAlign& align,
                          TFont& font, TColor& background) {
    seen.push_back(std::to_string(recNo) + "/" + std::to_string(colNo) + "/" + value);
    EXPECT_EQ(background, clWhite);
    EXPECT_EQ(font.Color, 0);
    if (value == "pen") {
      background = clYellow;
      font.Color = clRed;
      align = ecaRight;
    }
    if (value == "ink") background = clWhite;  // white draws no rectangle
  };
  const std::string pdf = Export(e, *ds);
  EXPECT_EQ(seen, (std::vector<std::string>{"0/0/1,234", "0/1/pen", "1/0/7", "1/1/ink"}));
  EXPECT_EQ(CountOf(pdf, " re f\r"), 1);
  // The first row's baseline is 749; the rectangle starts half a font size below it and is a
  // row high less half a grid line.
  EXPECT_NE(pdf.find("1.00 1.00 0.00 rg\r157.0 744.0 121.0 19.5 re f\r1.00 0.00 0.00 rg\rBT\r/DataFont 10 Tf\r"),
            std::string::npos);
  EXPECT_EQ(OpOf(pdf, "pen").X, 278 - 7 - 16);
  // The next cell's text is black again.
  const std::size_t pen = pdf.find("(pen) Tj");
  EXPECT_NE(pdf.find("0.00 0.00 0.00 rg\rBT\r/DataFont 10 Tf\r", pen), std::string::npos);
}

// ------------------------------------------------------------------------------------------------
// Texts

TEST_F(VortaPDFTest, EscapesEveryTextAndReadsBack) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("PATH", ftString, 20);
  ds->AddFieldDef("NOTE", ftString, 30);
  ds->AppendRow({"C:\\temp", "a) unbalanced"});
  ds->AppendRow({"(x", "ends with \\"});
  ds->Open();
  TVortaPDF e;
  e.Captions.Add("NOTE=Note (1");
  e.Header.Add("Header ) \\ (");
  e.Footer.Add("Footer \\");
  const std::string pdf = Export(e, *ds);
  EXPECT_NE(pdf.find("(C:\\\\temp) Tj"), std::string::npos);
  EXPECT_NE(pdf.find("(a\\) unbalanced) Tj"), std::string::npos);
  EXPECT_NE(pdf.find("(\\(x) Tj"), std::string::npos);
  EXPECT_NE(pdf.find("(ends with \\\\) Tj"), std::string::npos);
  EXPECT_NE(pdf.find("(Note \\(1) Tj"), std::string::npos);
  EXPECT_NE(pdf.find("(Header \\) \\\\ \\() Tj"), std::string::npos);
  const std::string path = Save(pdf, "escape.pdf");
  ExpectQpdfClean(path);
  const std::string text = PdfToText(path, false);
  for (const char* t : {"C:\\temp", "a) unbalanced", "(x", "ends with \\", "Note (1", "Header ) \\ (", "Footer \\"})
    EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
}

TEST_F(VortaPDFTest, AwkwardValuesMatchGoldenFileAndReadBack) {
  auto ds = AwkwardTable();
  TVortaPDF e;
  e.Formats.SetNullString("NULL");
  e.Header.Add("Awkward caf\xC3\xA9");
  const std::string pdf = Export(e, *ds);
  ExpectGoldenPdf(pdf, "pdf/awkward.pdf");
  const std::string path = Save(pdf, "awkward.pdf");
  ExpectQpdfClean(path);
  const std::string text = PdfToText(path, false);
  for (const char* t : {"Awkward caf\xC3\xA9", "say \"hi\"", "a,b;c", "line1\u240D\u240Aline2\u240Aline3", "1,234.50", "NaN",
                        "Infinity", "9,223,372,036,854,775,807", "-9,223,372,036,854,775,808", "NULL",
                        "caf\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC it's", "padded", "2024-02-29", "0.00", "True", "False"})
    EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
  EXPECT_EQ(text.find("-0.00"), std::string::npos);
}

TEST_F(VortaPDFTest, NumbersUseAPointUnderAnyLocaleAndTheLocaleComesBack) {
  TFormatSettings german;
  german.DecimalSeparator = ',';
  german.ThousandSeparator = ".";
  ScopedFormatSettings g(german);
  // The data layer gives number texts with the separator in force while the export runs.
  auto ds = AwkwardTable('.');
  TVortaPDF e;
  e.Options().RowSpacing = 0.5;
  e.Options().GridLineWidth = 1;
  const std::string pdf = Export(e, *ds);
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
  EXPECT_EQ(FormatSettings().ThousandSeparator, ".");
  EXPECT_NE(pdf.find("(1,234.50) Tj"), std::string::npos);
  EXPECT_NE(pdf.find(".5 m \r"), std::string::npos);
  EXPECT_EQ(pdf.find(",5 m"), std::string::npos);
  ExpectQpdfClean(Save(pdf, "german.pdf"));
}

TEST_F(VortaPDFTest, FontsAndEncodingsReachTheFile) {
  auto ds = SampleTable();
  TVortaPDF e;
  e.Options().CaptionFont().BaseFont = poHelveticaBold;
  e.Options().CaptionFont().FontSize = 12;
  e.Options().DataFont().BaseFont = poCourier;
  e.Options().DataFont().FontEncoding = poMacRomanEncoding;
  const std::string pdf = Export(e, *ds);
  const auto parts = SplitObjects(pdf);
  // Objects after the page: outlines, then the fonts in the order data, caption, header, footer.
  EXPECT_NE(pdf.find("4 0 obj\r<< /Type /Font\r/Subtype /Type1\r/Name /DataFont\r/BaseFont /Courier\r"
                     "/Encoding /MacRomanEncoding\r"),
            std::string::npos);
  EXPECT_NE(pdf.find("5 0 obj\r<< /Type /Font\r/Subtype /Type1\r/Name /CaptionFont\r/BaseFont /Helvetica-Bold\r"),
            std::string::npos);
  EXPECT_NE(pdf.find("6 0 obj\r<< /Type /Font\r/Subtype /Type1\r/Name /HeaderFont\r"), std::string::npos);
  EXPECT_NE(pdf.find("7 0 obj\r<< /Type /Font\r/Subtype /Type1\r/Name /FooterFont\r"), std::string::npos);
  EXPECT_EQ(OpOf(pdf, "ID").Size, 12);
  EXPECT_EQ(OpOf(pdf, "ID").Y, 784 - 18);  // step = Trunc(1.5 * 12)
  EXPECT_EQ(OpOf(pdf, "pen").Font, "DataFont");
}

// Each font encoding shows what it has of the text; a reader reads back the same characters.
TEST_F(VortaPDFTest, TextsReadBackInEveryFontEncoding) {
  // What the encoding lacks is drawn with an embedded font, so every encoding keeps every character.
  const std::string shown = "Gr\xC3\xBC\xC3\x9F caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x94 \xC5\x92 \xE6\x97\xA5";
  for (TPDFFontEncoding enc : {poWinAnsiEncoding, poMacRomanEncoding, poStandardEncoding, poPDFDocEncoding}) {
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef("T", ftString, 40);
    ds->AppendRow({shown});
    ds->Open();
    TVortaPDF e;
    e.Options().DataFont().FontEncoding = enc;
    const std::string path = Save(Export(e, *ds), "enc" + std::to_string(enc) + ".pdf");
    ExpectQpdfClean(path);
    EXPECT_NE(PdfToText(path, false).find(shown), std::string::npos) << "encoding " << enc << "\n"
                                                                     << PdfToText(path, false);
  }
}

// ------------------------------------------------------------------------------------------------
// Every ending gives a complete file

TEST_F(VortaPDFTest, StopInTheMiddleEndsTheFileOnce) {
  auto ds = MakeRows(50);
  TVortaPDF e;
  e.Footer.Add("footer after stop");
  e.OnExportedRecord = [&](TObject*, int recNo) {
    if (recNo == 39) e.Abort();
  };
  const std::string path = RunToFile(e, *ds, "stop.pdf");
  const std::string pdf = ReadBytes(path);
  EXPECT_EQ(CountOf(pdf, "%%EOF"), 1);
  EXPECT_EQ(CountOf(pdf, "trailer"), 1);
  ExpectQpdfClean(path);
  EXPECT_EQ(QpdfPageCount(path), 2);
  const std::string text = PdfToText(path, false);
  EXPECT_NE(text.find("row40"), std::string::npos);
  EXPECT_EQ(text.find("row41"), std::string::npos);
  EXPECT_NE(text.find("footer after stop"), std::string::npos);
}

TEST_F(VortaPDFTest, ErrorInTheMiddleStillEndsTheFile) {
  auto ds = MakeRows(50);
  TVortaPDF e;
  e.OnExportedRecord = [](TObject*, int recNo) {
    if (recNo == 37) throw Exception("disk on fire");
  };
  e.DataSet = ds.get();
  e.FileName = dir_ + "/error.pdf";
  try {
    ExportIntoOwnFile(e);
    FAIL() << "no exception";
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message(), "disk on fire");
  }
  const std::string pdf = ReadBytes(e.FileName);
  EXPECT_EQ(CountOf(pdf, "%%EOF"), 1);
  ExpectQpdfClean(e.FileName);
  EXPECT_EQ(QpdfPageCount(e.FileName), 2);
  EXPECT_NE(PdfToText(e.FileName, false).find("row38"), std::string::npos);
}

TEST_F(VortaPDFTest, ErrorsBeforeTheTableStillGiveAValidFile) {
  struct Case { const char* name; std::function<void(TVortaPDF&)> setup; std::string message; };
  const std::vector<Case> cases = {
      {"begin", [](TVortaPDF& e) { e.OnBeginExport = [](TObject*) { throw Exception("begin failed"); }; },
       "begin failed"},
      {"font", [](TVortaPDF& e) { e.Options().FooterFont().ResourceName = "datafont"; },
       "Font datafont already exists"},
      {"value",
       [](TVortaPDF& e) {
         e.OnGetCellParams = [](TObject*, int, int, const std::string&, TVortaColAlign&, TFont&, TColor&) {
           throw Exception("cell failed");
         };
       },
       "cell failed"},
  };
  for (const Case& c : cases) {
    auto ds = SampleTable();
    TVortaPDF e;
    e.Header.Add("head");
    c.setup(e);
    e.DataSet = ds.get();
    e.FileName = dir_ + "/" + c.name + ".pdf";
    try {
      ExportIntoOwnFile(e);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const Exception& ex) {
      EXPECT_EQ(ex.Message(), c.message);
    }
    const std::string pdf = ReadBytes(e.FileName);
    EXPECT_EQ(CountOf(pdf, "%PDF-1.3"), 1) << c.name;
    EXPECT_EQ(CountOf(pdf, "%%EOF"), 1) << c.name;
    ExpectQpdfClean(e.FileName);
    EXPECT_EQ(QpdfPageCount(e.FileName), 1) << c.name;
  }
}

TEST_F(VortaPDFTest, SourceIsCheckedBeforeTheFileIsCreated) {
  TVortaPDF e;
  e.FileName = dir_ + "/never.pdf";
  EXPECT_THROW(e.Execute(), Exception);
  EXPECT_FALSE(std::filesystem::exists(e.FileName));
  TMemDataSet closed;
  closed.AddFieldDef("A", ftString, 5);
  e.DataSet = &closed;
  EXPECT_THROW(e.Execute(), Exception);
  EXPECT_FALSE(std::filesystem::exists(e.FileName));
}

TEST_F(VortaPDFTest, EmptySourceGivesCaptionsOnly) {
  auto ds = MakeRows(0);
  TVortaPDF e;
  const std::string path = RunToFile(e, *ds, "empty.pdf");
  ExpectQpdfClean(path);
  const std::string text = PdfToText(path, false);
  EXPECT_NE(text.find("ID"), std::string::npos);
  EXPECT_NE(text.find("NAME"), std::string::npos);
}

TEST_F(VortaPDFTest, ExporterIsReusable) {
  auto ds = SampleTable();
  TVortaPDF e;
  const std::string first = Export(e, *ds);
  const std::string second = Export(e, *ds);
  EXPECT_EQ(first, second);
}

TEST_F(VortaPDFTest, CharactersNoFontHasKeepTheirCodePointAndEndTheExportWithAWarning) {
  const std::string clef = "\xEE\x80\x80", linearB = "\xF0\x90\x80\x80";  // U+E000, U+10000: in no installed font
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("T", ftString, 30);
  ds->AppendRow({"clef " + clef + " bar " + linearB + " end " + clef});
  ds->AppendRow({"plain"});
  ds->Open();
  TVortaPDF e;
  e.Header.Add("Head " + linearB);
  const std::string pdf = Export(e, *ds);
  EXPECT_EQ(e.Warnings, std::vector<std::string>{"4 characters have no glyph in the installed fonts"});
  const std::string path = Save(pdf, "missing.pdf");
  ExpectQpdfClean(path);
  const std::string text = PdfToText(path, false);
  for (const std::string& t : {"clef " + clef + " bar " + linearB + " end " + clef, "Head " + linearB, std::string("plain")})
    EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
  // A second export on the same exporter starts without warnings.
  auto western = MakeRows(2);
  e.Header.Clear();
  Export(e, *western);
  EXPECT_TRUE(e.Warnings.empty());
}

// ------------------------------------------------------------------------------------------------
// Cells in their columns

// A text that would reach beyond its column is drawn inside a clipping path of the column's box
// (between the rules and the column lines); texts that fit are drawn as they are.
// A text wider than its column wraps onto more lines of the cell, after blanks where it can, else
// between characters; only a character wider than the column is clipped to it, and the cells cut
// are counted in a warning.
TEST_F(VortaPDFTest, TextWiderThanItsColumnWrapsAndOnlyACharacterThatFitsNoLineIsClipped) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("A", ftString, 5);
  ds->AddFieldDef("B", ftString, 5);
  ds->AppendRow({std::string(30, 'W'), "fits"});
  ds->AppendRow({"one two three", "x"});
  ds->Open();
  TVortaPDF e;
  GiveWidths(e, *ds, {"A=5"});
  const std::string pdf = Export(e, *ds);
  // A: 5 + 3 average characters (42 points), 28 inside: three W (9.44 points each, 28 as measured)
  // a line.
  EXPECT_EQ(e.ColumnX()[1], 126);
  EXPECT_EQ(OpsWithText(pdf, "WWW").size(), 10u);
  std::vector<int> ys;
  for (const TextOp& op : OpsWithText(pdf, "WWW")) ys.push_back(op.Y);
  EXPECT_EQ(ys.front(), 749);
  EXPECT_EQ(ys.back(), 749 - 9 * 15);  // a line every 15 points
  // The next row starts below the grown one; its words break after their blanks.
  EXPECT_EQ(OpOf(pdf, "x").Y, 749 - 9 * 15 - 5 - 15);
  EXPECT_EQ(OpOf(pdf, "one").Y, OpOf(pdf, "x").Y);
  EXPECT_EQ(OpOf(pdf, "two").Y, OpOf(pdf, "x").Y - 15);
  EXPECT_EQ(OpOf(pdf, "three").Y, OpOf(pdf, "x").Y - 30);
  EXPECT_EQ(CountOf(pdf, " re W n\r"), 0);
  EXPECT_TRUE(e.Warnings.empty());
  // A column narrower than one character (5 points, no spacing): each W (9.44) on a line of its own,
  // clipped; of "one two three" each letter on a line, only w (7.22) wider than the column; the
  // caption A (6.67) too. A cell counts once.
  TVortaPDF narrow;
  narrow.Options().ColSpacing = 0;
  narrow.ColumnsWidth.Add("A=1");
  const std::string cut = Export(narrow, *ds);
  EXPECT_EQ(OpsWithText(cut, "W").size(), 30u);
  EXPECT_EQ(OpsWithText(cut, "t").size(), 2u);
  EXPECT_EQ(CountOf(cut, " re W n\r"), 30 + 1 + 1);
  EXPECT_EQ(narrow.Warnings, std::vector<std::string>{"3 cells were cut at their column's edge"});
}

// A coloured text keeps its colour inside the clip, and the colour after the clip is what the
// document tracks.
TEST_F(VortaPDFTest, ColoursSurviveTheClip) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("A", ftString, 2);
  ds->AppendRow({"W"});
  ds->AppendRow({"M"});
  ds->Open();
  TVortaPDF e;
  e.Options().ColSpacing = 0;
  e.ColumnsWidth.Add("A=1");  // narrower than one character
  e.OnGetCellParams = [](TObject*, int recNo, int, const std::string&, TVortaColAlign&, TFont& font, TColor&) {
    if (recNo == 0) font.Color = clRed;
  };
  const std::string pdf = Export(e, *ds);
  EXPECT_NE(pdf.find("1.00 0.00 0.00 rg\rq\r"), std::string::npos);
  EXPECT_NE(pdf.find("Q\r84.0 744.0 m"), std::string::npos);
  EXPECT_NE(pdf.find("0.00 0.00 0.00 rg\rq\r"), std::string::npos) << Visible(pdf.substr(0, 1500));
}

// Columns are as wide as what they print; where they do not fit the page, texts give way and wrap;
// where even their narrowest widths do not fit, the columns continue in bands on following pages,
// each repeating the first column, and the export says so.
TEST_F(VortaPDFTest, ColumnsAreSizedByWhatTheyPrintAndContinueInBands) {
  {
    auto ds = SampleTable();  // ID integer(11), NAME varchar(20)
    TVortaPDF e;
    const std::string pdf = Export(e, *ds);
    // The widest text and 7 points on either side, and a point for the truncated fractions:
    // ID: "1,234" (25), NAME: its caption (28).
    EXPECT_EQ(e.ColumnX(), (std::vector<int>{84, 84 + 25 + 15, 84 + 25 + 15 + 28 + 15}));
    EXPECT_EQ(OpOf(pdf, "1,234").X, 84 + 25 + 15 - 7 - 25);
    EXPECT_TRUE(e.Warnings.empty());
  }
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger);
  for (int i = 1; i <= 11; ++i) ds->AddFieldDef("C" + std::to_string(i), ftString, 200);
  std::vector<std::optional<std::string>> row = {"123456"};
  for (int i = 1; i <= 11; ++i) row.push_back("value " + std::to_string(i) + " " + std::string(30, 'x'));
  ds->AppendRow(row);
  ds->Open();
  TVortaPDF e;
  const std::string pdf = Export(e, *ds);
  ASSERT_GE(e.BandCount(), 2);
  EXPECT_EQ(e.BandColumns().front(), 0);  // the last band repeats the first column
  EXPECT_EQ(e.BandColumns().back(), 11);
  EXPECT_LE(e.ColumnX().back(), 552);
  EXPECT_EQ(e.Warnings, std::vector<std::string>{"the table is wider than the page: its columns continue in " +
                                                 std::to_string(e.BandCount()) +
                                                 " bands, one after the other, each repeating the first column "
                                                 "where it leaves room"});
  const std::string path = Save(pdf, "bands.pdf");
  ExpectQpdfClean(path);
  EXPECT_EQ(QpdfPageCount(path), e.BandCount());
  const std::string text = PdfToText(path, false);
  for (int i = 1; i <= 11; ++i) EXPECT_NE(text.find("C" + std::to_string(i)), std::string::npos) << i;
  EXPECT_EQ(CountOf(text, "123,456"), e.BandCount());
}

// A right-aligned Hebrew cell ends at its column's right edge less the spacing, measured as shaped.
TEST_F(VortaPDFTest, RightAlignedRightToLeftTextEndsAtTheColumnsEdge) {
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("T", ftString, 10);
  ds->AppendRow({shalom});
  ds->Open();
  TVortaPDF e;
  e.ColumnsAlign.Add("T=Right");
  const std::string pdf = Export(e, *ds);
  TMemoryStream m;
  TPDFDocument doc(m);
  TPDFFont f("DataFont");
  doc.SetFont(f);
  const int width = doc.TextWidth(shalom);
  EXPECT_GT(width, 15);
  const int x = e.ColumnX()[1] - 7 - width;
  EXPECT_NE(pdf.find("BT\r/UF1 10 Tf\r" + std::to_string(x) + " 749 Td <"), std::string::npos);
  const std::string path = Save(pdf, "hebrew.pdf");
  EXPECT_NE(PdfToText(path, false).find(shalom), std::string::npos);
}

// Symbol and ZapfDingbats draw what they have; the letters they lack come from the installed fonts.
TEST_F(VortaPDFTest, SymbolicFontsDrawTheirOwnGlyphsAndTheOthersFromInstalledFonts) {
  for (TPDFFontName font : {poSymbol, poZapfDingbats}) {
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef("T", ftString, 20);
    ds->AppendRow({"Latin 123"});
    ds->Open();
    TVortaPDF e;
    e.Options().DataFont().BaseFont = font;
    const std::string pdf = Export(e, *ds);
    EXPECT_TRUE(e.Warnings.empty()) << e.Warnings.front();
    // The letters are drawn from an embedded font, not as bytes of the symbolic one.
    EXPECT_EQ(pdf.find("(Latin"), std::string::npos);
    EXPECT_NE(pdf.find("/UF1 10 Tf"), std::string::npos);
    const std::string path = Save(pdf, "symbolic.pdf");
    ExpectQpdfClean(path);
    EXPECT_NE(PdfToText(path, false).find("Latin 123"), std::string::npos) << font;
  }
  // Symbol's own digits stay in it.
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("T", ftString, 20);
  ds->AppendRow({"123"});
  ds->Open();
  TVortaPDF e;
  e.Options().DataFont().BaseFont = poSymbol;
  EXPECT_NE(Export(e, *ds).find("BT\r/DataFont 10 Tf\r"), std::string::npos);
}

// A right-to-left paragraph in a left-aligned cell is set at its start, the column's right; wrapped,
// its first line holds its beginning.
TEST_F(VortaPDFTest, ARightToLeftParagraphIsSetAtItsStart) {
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("T", ftString, 40);
  ds->AddFieldDef("U", ftString, 40);
  ds->AppendRow({shalom, shalom + " " + shalom + " " + shalom + " " + shalom});
  ds->Open();
  TVortaPDF e;
  GiveWidths(e, *ds, {"T=20", "U=8"});
  const std::string pdf = Export(e, *ds);
  TMemoryStream m;
  TPDFDocument doc(m);
  TPDFFont f("DataFont");
  doc.SetFont(f);
  const int width = doc.TextWidth(shalom);
  EXPECT_NE(pdf.find("BT\r/UF1 10 Tf\r" + std::to_string(e.ColumnX()[1] - 7 - width) + " 749 Td <"), std::string::npos);
  const std::string path = Save(pdf, "rtl.pdf");
  EXPECT_NE(PdfToText(path, false).find(shalom), std::string::npos);
  EXPECT_TRUE(e.Warnings.empty()) << e.Warnings.front();
}

// ------------------------------------------------------------------------------------------------
// Rows drawn on other threads

namespace {

// Rows in groups of hundreds, with what makes drawing a row more than writing a line: texts that wrap,
// texts of characters the standard fonts lack (laid out with embedded fonts in the order they first
// appear), right-to-left paragraphs, emoji, control characters, numbers too wide for their column,
// empty and NULL cells, and now and then a text so long that its row goes on over the next page.
template <class TTable = TMemDataSet>
std::unique_ptr<TTable> DrawingTable(int rows, bool longRow = false) {
  auto ds = std::make_unique<TTable>();
  ds->AddFieldDef("ID", ftInteger);
  ds->AddFieldDef("TXT", ftString, 30);
  ds->AddFieldDef("NUM", ftFloat, 0, 10);
  ds->AddFieldDef("DAY", ftDate, 0, 10);
  ds->AddFieldDef("NOTE", ftString, 12);
  const char* scripts[] = {"\xD0\x96\xD1\x83\xD0\xBA \xD0\xB8 \xD1\x91\xD0\xB6",          // Cyrillic
                           "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",  // Hebrew
                           "smile \xF0\x9F\x98\x80 done",                               // emoji
                           "tab\there\nand a line"};                                    // control characters
  for (int i = 1; i <= rows; ++i) {
    std::string text = "row " + std::to_string(i);
    if (i % 7 == 0) text += " with several words that do not fit one line of the column";
    if (i % 11 == 0) text += std::string(" ") + scripts[(i / 11 + 3) % 4];
    if (i % 401 == 0) {
      text.clear();
      for (int w = 0; w < 700; ++w) text += "word" + std::to_string(w) + " ";
    }
    if (longRow && i == 1500) {
      // More text than a row handed to another thread takes: drawn on the export thread.
      text.clear();
      for (int w = 0; w < 7000; ++w) text += "long" + std::to_string(w) + " ";
    }
    std::optional<std::string> num = std::to_string(i * 37 % 1000) + ".25";
    if (i % 97 == 0) num = "-123456789012.5";
    if (i % 89 == 0) num = std::nullopt;
    // Beside the text, now and then Cyrillic words that wrap: where neither column is measured, their
    // glyphs get their codes as the two cells' lines are drawn, line by line across the row.
    std::string note = "n" + std::to_string(i);
    if (i % 11 == 0)
      note = "\xD0\xB0\xD0\xB1\xD0\xB2 \xD0\xB3\xD0\xB4\xD0\xB5 \xD0\xB7\xD0\xBB\xD0\xBC " + std::to_string(i);
    ds->AppendRow({std::to_string(i), i % 53 == 0 ? std::string() : text, num,
                   "2024-" + std::string(i % 2 ? "02-29" : "12-31"), note});
  }
  ds->Open();
  return ds;
}

struct TDrawnFile {
  std::string Bytes;
  std::vector<std::string> Warnings;
};

TDrawnFile DrawWith(int threads, const std::function<void(TVortaPDF&, TMemDataSet&)>& setup, int rows,
                    bool longRow) {
  auto ds = DrawingTable(rows, longRow);
  TVortaPDF e;
  e.DrawingThreads = threads;
  setup(e, *ds);
  e.DataSet = ds.get();
  TMemoryStream m;
  e.ExportToStream(m);
  return {m.DataString(), e.Warnings};
}

struct TDrawingCase {
  const char* name;
  std::function<void(TVortaPDF&, TMemDataSet&)> setup;
  bool longRow = false;
  std::vector<std::string> shown, notShown;  // texts the file's rows must and must not have
};

std::vector<TDrawingCase> DrawingCases() {
  return {
      {"defaults", [](TVortaPDF&, TMemDataSet&) {}},
      {"a row of long texts", [](TVortaPDF&, TMemDataSet&) {}, true},
      {"narrow columns, header and footer",
       [](TVortaPDF& e, TMemDataSet& ds) {
         GiveWidths(e, ds, {"TXT=12", "NUM=6", "NOTE=4"});
         e.Header.Add("a header line");
         e.Footer.Add("a footer line");
       }},
      {"Courier, coloured captions, thick grid, no row spacing",
       [](TVortaPDF& e, TMemDataSet&) {
         e.Options().DataFont().BaseFont = poCourier;
         e.Options().CaptionFont().FontColor = 0x0000FF;
         e.Options().DataFont().FontColor = 0x00FF00;
         e.Options().GridLineWidth = 3;
         e.Options().RowSpacing = 0;
       }},
      {"no grid, no captions, rows skipped and limited",
       [](TVortaPDF& e, TMemDataSet&) {
         e.Options().GridLineWidth = 0;
         e.AllowCaptions = false;
         e.SkipRecCount = 5;
         e.ExportRecCount = 1500;
       }},
      {"columns narrower than a character",
       [](TVortaPDF& e, TMemDataSet& ds) {
         e.Options().ColSpacing = 0;
         GiveWidths(e, ds, {"TXT=1", "NUM=1"});
       }},
      {"bands of columns",
       [](TVortaPDF& e, TMemDataSet& ds) {
         GiveWidths(e, ds, {"TXT=60", "NUM=40", "DAY=40", "NOTE=30"});
       }},
      {"a page of a few rows",
       [](TVortaPDF& e, TMemDataSet&) {
         e.Options().PageOptions().SetHeight(3);
         e.Options().DataFont().FontSize = 14;
       }},
      {"from the current row on, in bands",
       [](TVortaPDF& e, TMemDataSet& ds) {
         e.GoToFirstRecord = false;
         ds.SetRecNo(1199);  // row 1200
         e.SkipRecCount = 3;
         GiveWidths(e, ds, {"TXT=60", "NUM=40", "DAY=40", "NOTE=30"});
       },
       false,
       {"(n1203)", "(n2099)"},
       {"(n1202)"}},
      {"the current row only",
       [](TVortaPDF& e, TMemDataSet& ds) {
         e.GoToFirstRecord = false;
         e.CurrentRecordOnly = true;
         ds.SetRecNo(1499);  // row 1500, of long texts
       },
       true,
       {"long6999", "(n1500)"},
       {"(n1501)", "(n1499)", "(n1)"}},
  };
}

// The first piece (object or stream) at which two files part, for a message.
std::string FirstDifference(const std::string& got, const std::string& expected) {
  const auto a = SplitObjects(got), e = SplitObjects(expected);
  std::size_t i = 0;
  while (i < a.size() && i < e.size() && a[i] == e[i]) ++i;
  return "piece " + std::to_string(i) + " of " + std::to_string(e.size()) + " differs";
}

}  // namespace

TEST_F(VortaPDFTest, RowsDrawnOnOtherThreadsGiveTheSameFile) {
  const std::vector<TDrawingCase> cases = DrawingCases();
  for (const TDrawingCase& c : cases) {
    const TDrawnFile alone = DrawWith(0, c.setup, 2100, c.longRow);
    for (const int threads : {1, 3}) {
      const TDrawnFile drawn = DrawWith(threads, c.setup, 2100, c.longRow);
      EXPECT_EQ(drawn.Warnings, alone.Warnings) << c.name << ", " << threads << " threads";
      if (drawn.Bytes != alone.Bytes)
        ADD_FAILURE() << c.name << ", " << threads << " threads: " << FirstDifference(drawn.Bytes, alone.Bytes);
    }
  }
  // The file is a valid PDF with every page: its text as pdftotext reads it.
  const TDrawnFile drawn = DrawWith(3, cases[2].setup, 2100, true);
  const std::string path = Save(drawn.Bytes, "threads.pdf");
  ExpectQpdfClean(path);
  const std::string text = PdfToText(path, false);
  EXPECT_NE(text.find("row 2100"), std::string::npos);
  EXPECT_NE(text.find("word699"), std::string::npos);
  EXPECT_NE(text.find("long6999"), std::string::npos);
}

namespace {

// A table that counts how often the export goes back in it and how many rows it reads.
class TCountingDataSet : public TMemDataSet {
public:
  void First() override {
    ++Firsts;
    TMemDataSet::First();
  }
  void Next() override {
    ++Moves;
    TMemDataSet::Next();
  }
  TBookmark GetBookmark() override {
    ++Bookmarks;
    return TMemDataSet::GetBookmark();
  }
  int Firsts = 0, Moves = 0, Bookmarks = 0;
};

}  // namespace

// Where no event may look at the data set while the rows are written, the rows are read back from
// what the width pass kept of them: the data set is read once, and the file is the one that reading
// it again gives (a cell event that changes nothing, or a row event, makes the export read it again).
TEST_F(VortaPDFTest, RowsReadBackFromTheWidthPassGiveTheSameFile) {
  enum Reading { kKept, kAgainWithCellEvent, kAgainWithRowEvent };
  struct TDrawn {
    TDrawnFile File;
    int Firsts, Moves, Bookmarks;
  };
  auto draw = [](const TDrawingCase& c, Reading reading, int threads) {
    auto ds = DrawingTable<TCountingDataSet>(2100, c.longRow);
    TVortaPDF e;
    e.DrawingThreads = threads;
    c.setup(e, *ds);
    if (reading == kAgainWithCellEvent)
      e.OnGetCellParams = [](TObject*, int, int, const std::string&, TVortaColAlign&, TFont&, TColor&) {};
    if (reading == kAgainWithRowEvent) e.OnBeforeExportRow = [](TObject*, TVortaRow&, bool&) {};
    e.DataSet = ds.get();
    TMemoryStream m;
    e.ExportToStream(m);
    return TDrawn{{m.DataString(), e.Warnings}, ds->Firsts, ds->Moves, ds->Bookmarks};
  };
  for (const TDrawingCase& c : DrawingCases()) {
    for (const int threads : {0, 2}) {
      const TDrawn kept = draw(c, kKept, threads);
      for (const Reading again : {kAgainWithCellEvent, kAgainWithRowEvent}) {
        const TDrawn read = draw(c, again, threads);
        // Reading again goes back to where the width pass began.
        EXPECT_GT(read.Bookmarks, 0) << c.name << ", " << again;
        EXPECT_EQ(kept.File.Warnings, read.File.Warnings) << c.name << ", " << again;
        if (kept.File.Bytes != read.File.Bytes)
          ADD_FAILURE() << c.name << ", " << threads << " threads, reading " << again << ": "
                        << FirstDifference(kept.File.Bytes, read.File.Bytes);
      }
      // One pass over the rows, whatever the bands: no place kept to come back to, and no second
      // start (the pass's own First is the one).
      for (const std::string& text : c.shown)
        EXPECT_NE(kept.File.Bytes.find(text), std::string::npos) << c.name << ": " << text;
      for (const std::string& text : c.notShown)
        EXPECT_EQ(kept.File.Bytes.find(text), std::string::npos) << c.name << ": " << text;
      EXPECT_EQ(kept.Bookmarks, 0) << c.name;
      EXPECT_LE(kept.Firsts, 1) << c.name;
      EXPECT_LE(kept.Moves, 2100) << c.name;
    }
  }
}

namespace {

// A temporary folder that takes no spool: one that is missing, or writes that stop at a few kB (the
// file size limit fails them as a full disk does). Undone when it ends.
class TNoTemporaryRoom {
public:
  enum Kind { kMissingFolder, kFullFolder };
  explicit TNoTemporaryRoom(Kind kind) {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp) tmpdir_ = tmp;
    if (kind == kMissingFolder) {
      ::setenv("TMPDIR", "/nonexistent/vantory-tmp", 1);
    } else {
      xfsz_ = std::signal(SIGXFSZ, SIG_IGN);
      ::getrlimit(RLIMIT_FSIZE, &limit_);
      rlimit small = limit_;
      small.rlim_cur = 16 * 1024;
      ::setrlimit(RLIMIT_FSIZE, &small);
      limited_ = true;
    }
  }
  ~TNoTemporaryRoom() {
    if (limited_) {
      ::setrlimit(RLIMIT_FSIZE, &limit_);
      std::signal(SIGXFSZ, xfsz_);
    }
    if (tmpdir_) ::setenv("TMPDIR", tmpdir_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  TNoTemporaryRoom(const TNoTemporaryRoom&) = delete;
  TNoTemporaryRoom& operator=(const TNoTemporaryRoom&) = delete;

private:
  std::optional<std::string> tmpdir_;
  rlimit limit_{};
  bool limited_ = false;
  void (*xfsz_)(int) = SIG_DFL;
};

// A statement's rows as they come: the data set cannot go back to its first row once it has left it.
class TOnceThroughDataSet : public TMemDataSet {
public:
  void First() override {
    if (RecNo() > 0) throw EDatabaseError("Operation not allowed on a unidirectional dataset");
    TMemDataSet::First();
  }
};

}  // namespace

// Without room in the temporary folder for the rows' shown values, the rows are read from the data
// set again: the file is the one the kept rows give, and a warning names the folder and the cause.
// Where the data set cannot go back, the export fails and says how much room its rows need there.
TEST_F(VortaPDFTest, WithoutTemporaryRoomTheRowsAreReadAgainOrTheErrorSaysWhatRoomTheyNeed) {
  using Kind = TNoTemporaryRoom::Kind;
  const std::pair<Kind, const char*> kinds[] = {{Kind::kMissingFolder, "Cannot create a temporary file"},
                                                {Kind::kFullFolder, "Cannot write the temporary file"}};
  for (const TDrawingCase& c : DrawingCases()) {
    const TDrawnFile kept = DrawWith(2, c.setup, 2100, c.longRow);
    TVortaPDF probe;
    c.setup(probe, *DrawingTable(1));
    for (const auto& [kind, cause] : kinds) {
      // A pass from the current row whose spool fails on the way cannot find that row again (below).
      if (!probe.GoToFirstRecord && kind == Kind::kFullFolder) continue;
      std::string tmpdir;
      TDrawnFile drawn;
      {
        TNoTemporaryRoom noRoom(kind);
        tmpdir = TemporaryDirectory();
        drawn = DrawWith(2, c.setup, 2100, c.longRow);
      }
      const std::string label = std::string(c.name) + ", " + cause;
      if (drawn.Bytes != kept.Bytes) ADD_FAILURE() << label << ": " << FirstDifference(drawn.Bytes, kept.Bytes);
      // The export's other warnings, and this one.
      std::vector<std::string> others = drawn.Warnings;
      const auto it = std::find_if(others.begin(), others.end(),
                                   [](const std::string& w) { return w.rfind("the temporary folder ", 0) == 0; });
      ASSERT_NE(it, others.end()) << label;
      const std::string warning = *it;
      others.erase(it);
      EXPECT_EQ(others, kept.Warnings) << label;
      EXPECT_EQ(warning.rfind("the temporary folder " + tmpdir + " could not keep the rows' shown values (" + cause, 0),
                0u)
          << warning;
      EXPECT_NE(warning.find("the rows were read again from the data source"), std::string::npos) << warning;
    }
  }
  // A data set that cannot go back, and a pass from the current row that cannot find it again (a
  // spool that could not be made at all leaves it its place before the pass, as above).
  // (2100 rows fill less than the spool's buffer, which then fails at the end of the pass; 20000 rows
  // fail it on the way.)
  struct Case {
    const char* name;
    bool fromCurrentRow;
    std::size_t kind;
    int rows;
  };
  for (const Case c : {Case{"a statement read as it runs", false, 0, 2100},
                       Case{"a statement read as it runs", false, 1, 2100},
                       Case{"a statement read as it runs, failing on the way", false, 1, 20000},
                       Case{"from the current row", true, 1, 2100}}) {
    {
      const auto& [kind, cause] = kinds[c.kind];
      std::unique_ptr<TMemDataSet> ds =
          c.fromCurrentRow ? DrawingTable(c.rows) : DrawingTable<TOnceThroughDataSet>(c.rows);
      TVortaPDF e;
      if (c.fromCurrentRow) {
        e.GoToFirstRecord = false;
        ds->SetRecNo(99);
      }
      e.DataSet = ds.get();
      TMemoryStream m;
      std::string message, tmpdir;
      {
        TNoTemporaryRoom noRoom(kind);
        tmpdir = TemporaryDirectory();
        try {
          e.ExportToStream(m);
        } catch (const Exception& error) {
          message = error.Message();
        }
      }
      const std::string label = std::string(c.name) + ", " + cause;
      ASSERT_FALSE(message.empty()) << label << ": the export succeeded";
      EXPECT_EQ(message.rfind(cause, 0), 0u) << message;
      EXPECT_TRUE(std::regex_search(message, std::regex("; the PDF needs [0-9.]+ (kB|MB) in the temporary folder " +
                                                        tmpdir + " for its rows, which cannot be read again")))
          << label << ": " << message;
      // Room for the rows from where the pass began: fewer of them from the current row.
      EXPECT_NE(message.find(c.fromCurrentRow ? "(the export began at the current row)"
                                              : "(Operation not allowed on a unidirectional dataset)"),
                std::string::npos)
          << message;
    }
  }
}

// A stop, or a failure, in the middle: the rows handed over before it are in the file, as they are
// when the export thread draws them, and the file is whole.
TEST_F(VortaPDFTest, RowsDrawnOnOtherThreadsEndAsTheExportEnds) {
  for (const bool failing : {false, true}) {
    std::string files[2];
    for (const int threads : {0, 2}) {
      auto ds = DrawingTable(1600);
      TVortaPDF e;
      e.DrawingThreads = threads;
      e.Footer.Add("the end");
      e.OnExportedRecord = [&](TObject*, int recNo) {
        if (recNo != 1234) return;
        if (failing) throw Exception("stopped by a failure");
        e.Abort();
      };
      e.DataSet = ds.get();
      TMemoryStream m;
      try {
        e.ExportToStream(m);
        EXPECT_FALSE(failing);
      } catch (const Exception& ex) {
        EXPECT_TRUE(failing);
        EXPECT_EQ(ex.Message(), "stopped by a failure");
      }
      files[threads ? 1 : 0] = m.DataString();
    }
    EXPECT_TRUE(files[0] == files[1]) << (failing ? "failure" : "stop");
    const std::string path = Save(files[1], failing ? "failed.pdf" : "stopped.pdf");
    ExpectQpdfClean(path);
    const std::string text = PdfToText(path, false);
    EXPECT_NE(text.find("row 1234"), std::string::npos);
    EXPECT_EQ(text.find("row 1236"), std::string::npos);
    EXPECT_NE(text.find("the end"), std::string::npos);
  }
}

namespace {

// The words of a PDF as pdftotext -bbox places them: the text and its left and right edges, by page.
struct TPlacedWord {
  int Page = 0;
  double Left = 0, Right = 0;
  std::string Text;
};

std::vector<TPlacedWord> PlacedWords(const std::string& path) {
  int status = 0;
  const std::string html = Run("/usr/bin/pdftotext -bbox -enc UTF-8 " + ShellQuote(path) + " -", status);
  EXPECT_EQ(status, 0) << html;
  std::vector<TPlacedWord> words;
  int page = 0;
  for (std::size_t p = 0; (p = html.find('<', p)) != std::string::npos; ++p) {
    if (html.compare(p, 5, "<page") == 0) ++page;
    if (html.compare(p, 6, "<word ") != 0) continue;
    const auto attribute = [&](const char* name) {
      const std::size_t at = html.find(std::string(name) + "=\"", p);
      return std::stod(html.substr(at + std::strlen(name) + 2));
    };
    const std::size_t open = html.find('>', p) + 1;
    words.push_back({page, attribute("xMin"), attribute("xMax"), html.substr(open, html.find("</word>", open) - open)});
  }
  return words;
}

}  // namespace

// A header or footer line wider than the space between the margins wraps inside it: every word on
// the paper, none lost, none cut.
TEST_F(VortaPDFTest, HeaderAndFooterLinesWiderThanThePageWrapBetweenTheMargins) {
  std::string line;
  for (int i = 1; i <= 60; ++i) line += (i > 1 ? " word" : "word") + std::to_string(i);
  const std::string unbroken = "Reference:" + std::string(150, 'x');  // no blank to break at
  TVortaPDF e;
  e.Header.Add(line);
  e.Header.Add("short");
  e.Footer.Add(unbroken);
  auto ds = SampleTable();
  const std::string path = Save(Export(e, *ds), "longheader.pdf");
  ExpectQpdfClean(path);
  TVortaPDFPageOptions& page = e.Options().PageOptions();
  const std::vector<TPlacedWord> words = PlacedWords(path);
  std::string all;
  for (const TPlacedWord& w : words) {
    EXPECT_GE(w.Left, page.MarginLeftDots() - 0.5) << w.Text;
    EXPECT_LE(w.Right, page.WidthDots() - page.MarginRightDots() + 0.5) << w.Text;
    all += w.Text;
  }
  for (int i = 1; i <= 60; ++i) EXPECT_EQ(CountOf(all, "word" + std::to_string(i) + "word"), i < 60 ? 1 : 0) << i;
  EXPECT_NE(all.find(StringReplaceAll(unbroken, " ", "")), std::string::npos);
  // The header's words in order, each whole, then the line after it.
  const std::string text = PdfToText(path, false);
  EXPECT_NE(text.find("word59 word60\nshort"), std::string::npos) << text;
}

// Numbers at their types' limits: a value wider than the page shows "###" and counts as "###" in its
// column's width, so that every band keeps the first column; the numbers that fit stay whole.
TEST_F(VortaPDFTest, NumbersWiderThanThePageShowFillAndEveryBandKeepsTheFirstColumn) {
  const std::string huge = "9" + std::string(400, '0');
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("id", ftInteger);
  ds->AddFieldDef("f", ftFloat);
  ds->AddFieldDef("n", ftBCD, 500);
  for (int i = 1; i <= 8; ++i) ds->AddFieldDef("b" + std::to_string(i), ftLargeint);
  for (int r = 1; r <= 3; ++r) {
    std::vector<std::optional<std::string>> row = {std::to_string(700 + r), r == 2 ? "1.7976931348623157e308" : "1.5",
                                                   r == 3 ? huge : "2.5"};
    for (int i = 1; i <= 8; ++i) row.push_back("-922337203685477580" + std::to_string(r));
    ds->AppendRow(row);
  }
  ds->Open();
  TVortaPDF e;
  const std::string path = Save(Export(e, *ds), "limits.pdf");
  ExpectQpdfClean(path);
  ASSERT_GE(e.BandCount(), 2);
  ASSERT_FALSE(e.Warnings.empty());
  EXPECT_EQ(e.Warnings.front(), "2 numbers wider than their column are shown as ###");
  const std::vector<std::string> pages = SplitString(PdfToText(path, false), '\f');
  ASSERT_GE(pages.size(), static_cast<std::size_t>(e.BandCount()));
  std::string all;
  for (int p = 0; p < e.BandCount(); ++p) {
    for (const char* id : {"701", "702", "703"}) EXPECT_NE(pages[p].find(id), std::string::npos) << "page " << p << id;
    all += pages[p];
  }
  all = StringReplaceAll(all, ",", "");
  EXPECT_EQ(CountOf(all, "###"), 2);
  EXPECT_EQ(CountOf(all, "-9223372036854775801"), 8);
}

// In the symbol fonts too, a cell's text keeps its distance from the column's rules.
TEST_F(VortaPDFTest, CellsKeepTheirPaddingInTheSymbolFonts) {
  for (TPDFFontName font : {poHelvetica, poSymbol, poZapfDingbats}) {
    SCOPED_TRACE(static_cast<int>(font));
    EXPECT_GE(PDFAverageWidth(10, 1.5, font), 4);
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef("T", ftString, 20);
    ds->AddFieldDef("N", ftInteger);
    ds->AppendRow({"abc", "123"});
    ds->Open();
    TVortaPDF e;
    e.Options().DataFont().BaseFont = font;
    const std::string pdf = Export(e, *ds);
    ASSERT_EQ(e.ColumnX().size(), 3u);
    // Every text (captions, then the row) is inside its column by the padding; the last, the number
    // at the right of its column, ends the padding before its right rule.
    std::vector<int> xs;
    for (std::size_t p = pdf.find(" Td "); p != std::string::npos; p = pdf.find(" Td ", p + 1))
      xs.push_back(std::stoi(pdf.substr(pdf.rfind('\r', p) + 1)));
    ASSERT_EQ(xs.size(), 4u);
    for (int x : xs) EXPECT_GE(x, e.ColumnX()[0] + 4);
    TMemoryStream m;
    TPDFDocument doc(m);
    doc.SetFont(e.Options().DataFont());
    EXPECT_LE(xs.back() + doc.TextWidth("123"), e.ColumnX()[2] - 4);
  }
}
