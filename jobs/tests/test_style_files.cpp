/*
 * Tests how an export table's Excel strip styles and HTML colours are saved to and loaded from
 * INI-format files. Each test works in a scratch directory, writes or reads a file, then checks
 * the file's exact text, its values read back through TIniFile, or the table's properties. Change
 * notifications recorded by TChangeLog, or by an OnChangeEx handler, show which properties a load
 * reports and in what order. The Excel save replaces the whole file and the load replaces the
 * style list, while the HTML save updates keys in place and the load keeps colours it cannot read.
 */
#include <gtest/gtest.h>

#include <string>

#include "ExcelStyleFile.h"
#include "HtmlTemplateFile.h"
#include "OptionTemplate.h"
#include "xls/XlsFormats.h"
#include "exceptions.h"
#include "inifile.h"
#include "template_fixtures.h"
#include "template_test_util.h"

using namespace template_test;

// ----------------------------------------------------------------------------------------------
// Excel style file

TEST(ExcelStyleFile, WritesOneSectionPerStyleNumberedWithoutLeadingZeros) {
  TScratchDir dir;
  TExportTable t(false);
  // Twelve styles make the numbers reach two digits, so sections 10 and 11 show that numbering has
  // no padding; i % XlsPatternCount keeps every pattern value in range.
  for (int i = 0; i < 12; ++i) {
    TxlsFormat& s = t.XLSStripFormats().Add();
    s.Font().Size = 10 + i;
    s.Fill().Pattern = static_cast<TxlsPattern>(i % XlsPatternCount);
  }
  SaveXLSStylesToFile(t.XLSStripFormats(), dir.File("s.xst"));
  TIniFile ini(dir.File("s.xst"));
  TStringList sections;
  ini.ReadSections(sections);
  ASSERT_EQ(sections.Count(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(sections[i], "XLS_STYLE_" + std::to_string(i));

  TExportTable u(false);
  // The strip type is set before the load so that the check below shows the style file leaves it
  // untouched.
  u.Set<&TXLSSheetOptions::StripType>(ssCol);
  LoadXLSStylesFromFile(u, dir.File("s.xst"));
  EXPECT_TRUE(TxlsFormats::IsEqual(u.XLSStripFormats(), t.XLSStripFormats()));
  EXPECT_EQ(u.XLSStripType(), ssCol);
}

TEST(ExcelStyleFile, WritesAStyleSectionExactly) {
  TScratchDir dir;
  TxlsFormats styles;
  TxlsFormat& s = styles.Add();
  s.Font().Name = "Tahoma";
  s.Font().SetStyle(xfsBold, true);
  s.Fill().Background = clrYellow;
  SaveXLSStylesToFile(styles, dir.File("s.xst"));
  // Every key is written, even those a fresh style leaves at its defaults (size 10, vertical
  // alignment 2); colours are written as names such as clYellow; and a blank line ends the
  // section.
  EXPECT_EQ(FileText(dir.File("s.xst")),
            "[XLS_STYLE_0]\nFontName=Tahoma\nFontSize=10\nFontColor=clBlack\nFontBold=1\nFontItalic=0\n"
            "FontStrikeOut=0\nFontUnderline=0\nHorAlignment=0\nVertAlignment=2\nBorderTop=0\n"
            "BorderTopColor=clBlack\nBorderBottom=0\nBorderBottomColor=clBlack\nBorderLeft=0\n"
            "BorderLeftColor=clBlack\nBorderRight=0\nBorderRightColor=clBlack\nFillPattern=0\n"
            "FillBackground=clYellow\nFillForeground=clBlack\n\n");
}

TEST(ExcelStyleFile, ReplacesTheWholeFile) {
  TScratchDir dir;
  // The file starts with a style section and an unrelated [Other] section; saving an empty list
  // leaves an empty file, so saving rewrites the file rather than merging into it.
  WriteText(dir.File("s.xst"), "[XLS_STYLE_5]\nFontSize=99\n[Other]\nx=1\n");
  TxlsFormats none;
  SaveXLSStylesToFile(none, dir.File("s.xst"));
  EXPECT_EQ(FileText(dir.File("s.xst")), "");
}

TEST(ExcelStyleFile, LoadsStyleSectionsInFileOrderWhateverTheirNumbersOrCase) {
  TScratchDir dir;
  // Any section whose name starts with XLS_STYLE_, in any case, is read, even with no number or a
  // non-numeric suffix; [Other] is skipped. Styles come in file order, so the section numbered 0
  // ends up last.
  WriteText(dir.File("s.xst"),
            "[xls_style_7]\nFontSize=7\n[Other]\nFontSize=1\n[XLS_STYLE_]\nFontSize=8\n[XLS_STYLE_x]\nFontSize=9\n"
            "[XLS_STYLE_0]\nFontName=Tahoma\n");
  TExportTable t(false);
  // This style is in the table before the load and is gone afterwards, because loading replaces
  // the list instead of appending to it.
  t.XLSStripFormats().Add().Font().Size = 50;
  LoadXLSStylesFromFile(t, dir.File("s.xst"));
  ASSERT_EQ(t.XLSStripFormats().Count(), 4);
  EXPECT_EQ(t.XLSStripFormats()[0].Font().Size, 7);
  EXPECT_EQ(t.XLSStripFormats()[1].Font().Size, 8);
  EXPECT_EQ(t.XLSStripFormats()[2].Font().Size, 9);
  // Keys missing from a section take the reader's defaults.
  EXPECT_EQ(t.XLSStripFormats()[3].Font().Name, "Tahoma");
  EXPECT_EQ(t.XLSStripFormats()[3].Font().Size, 10);
}

TEST(ExcelStyleFile, AFileWithoutStylesOrAMissingFileLeavesNoStyleAndTheStripType) {
  TScratchDir dir;
  WriteText(dir.File("s.xst"), "[GENERAL]\nExportType=0\n");
  // The same checks run for a file without style sections and for a file that does not exist.
  for (const std::string& name : {dir.File("s.xst"), dir.File("missing.xst")}) {
    TExportTable t(false);
    t.Set<&TXLSSheetOptions::StripType>(ssRow);
    t.XLSStripFormats().Add();
    t.XLSStripFormats().Add();
    TChangeLog log;
    log.Attach(t);
    LoadXLSStylesFromFile(t, name);
    EXPECT_EQ(t.XLSStripFormats().Count(), 0) << name;
    EXPECT_EQ(t.XLSStripType(), ssRow);
    // Two notifications are expected here, with two styles in the table before the load and none
    // read from the file.
    EXPECT_EQ(log.Names, (std::vector<std::string>{"XLSStripFormats", "XLSStripFormats"}));
  }
}

TEST(ExcelStyleFile, AnOptionTemplatesStylesLoadAsAStyleFile) {
  TScratchDir dir;
  TMemDataSet ds;
  DefineFields(ds);
  TExportTable a(false);
  AddFields(a, ds);
  SetEveryOption(a, aeXLS);
  SaveOptionTemplate(a, dir.File("t.exp"));
  TExportTable b(false);
  LoadXLSStylesFromFile(b, dir.File("t.exp"));
  EXPECT_TRUE(TxlsFormats::IsEqual(b.XLSStripFormats(), a.XLSStripFormats()));
  EXPECT_EQ(b.XLSStripFormats().Count(), 3);
  EXPECT_EQ(b.Get<&TXLSSheetOptions::SheetTitle>(), "Sheet 1");  // other sections are ignored
}

TEST(ExcelStyleFile, ABadColourStopsTheLoadKeepingTheStylesReadBefore) {
  TScratchDir dir;
  WriteText(dir.File("s.xst"),
            "[XLS_STYLE_0]\nFontSize=11\n[XLS_STYLE_1]\nFontSize=12\nFillBackground=mauve\n[XLS_STYLE_2]\nFontSize=13\n");
  TExportTable t(false);
  TChangeLog log;
  log.Attach(t);
  EXPECT_THROW(LoadXLSStylesFromFile(t, dir.File("s.xst")), EConvertError);
  ASSERT_EQ(t.XLSStripFormats().Count(), 1);
  EXPECT_EQ(t.XLSStripFormats()[0].Font().Size, 11);
  // Only the one style added before the error is reported.
  EXPECT_EQ(log.Count("XLSStripFormats"), 1);
}

TEST(ExcelStyleFile, EachAppendedStyleIsReportedWithItsLoadedLook) {
  TScratchDir dir;
  WriteText(dir.File("s.xst"), "[XLS_STYLE_0]\nFontSize=21\n[XLS_STYLE_1]\nFontSize=22\n");
  TExportTable t(false);
  std::vector<int> lastSizes;
  // At each notification the handler records the font size of the last style. The result 21, 22
  // shows that each style is already filled in from its section when its addition is reported.
  t.OnChangeEx = [&](TExportTable* sender, const std::string& name) {
    if (name == "XLSStripFormats" && sender->XLSStripFormats().Count() > 0) {
      const TxlsFormats& s = sender->XLSStripFormats();
      lastSizes.push_back(s[s.Count() - 1].Font().Size);
    }
  };
  LoadXLSStylesFromFile(t, dir.File("s.xst"));
  EXPECT_EQ(lastSizes, (std::vector<int>{21, 22}));
}

TEST(ExcelStyleFile, AFileThatCannotBeCreatedRaisesTheFileError) {
  TScratchDir dir;
  TxlsFormats styles;
  // The subdirectory does not exist, and saving does not create it.
  EXPECT_THROW(SaveXLSStylesToFile(styles, dir.File("no/such/s.xst")), EFCreateError);
}

// ----------------------------------------------------------------------------------------------
// HTML colour template file

namespace {
void SetColours(TExportTable& t) {
  // 0x00112233 is written as 1122867 in decimal. The table font colour of -7 below shows that a
  // negative value is stored as it is.
  t.SetHTMLBackgroundColor(0x00112233);
  t.SetHTMLFontColor(clNavy);
  t.SetHTMLFontName("Verdana");
  t.SetHTMLLinkColor(clBlue);
  t.SetHTMLVLinkColor(clPurple);
  t.SetHTMLALinkColor(clRed);
  t.SetHTMLHeadersRowBgColor(clGray);
  t.SetHTMLHeadersRowFontColor(clWhite);
  t.SetHTMLTableFontColor(-7);
  t.SetHTMLTableBgColor(clSilver);
  t.SetHTMLOddRowBgColor(clYellow);
}
}  // namespace

TEST(HtmlColorTemplateFile, WritesTheElevenValuesExactly) {
  TScratchDir dir;
  TExportTable t(false);
  SetColours(t);
  SaveHTMLColorTemplate(t, dir.File("c.htf"));
  // HTML colours are written as decimal integers, not as names (clNavy appears as 8388608). The
  // table background is stored under the key Even_row-bgcolor.
  EXPECT_EQ(FileText(dir.File("c.htf")),
            "[HTML options]\nBackground-color=1122867\nFont-color=8388608\nFont-family=Verdana\nLinkColor=16711680\n"
            "VLinkColor=8388736\nALinkColor=255\n\n"
            "[Table options]\nHeader-bgcolor=8421504\nHeader-color=16777215\nTable-color=-7\n"
            "Even_row-bgcolor=12632256\nOdd_row-bgcolor=65535\n\n");
}

TEST(HtmlColorTemplateFile, SavingUpdatesAnExistingFileAndKeepsItsOtherKeys) {
  TScratchDir dir;
  // An unrelated section and an extra key in [HTML options] survive the save, and Font-color is
  // overwritten. Unlike the Excel save, this one updates the keys that are already in the file.
  WriteText(dir.File("c.htf"), "[Notes]\nauthor=me\n\n[HTML options]\nFont-color=1\nExtra=keep\n\n");
  TExportTable t(false);
  SetColours(t);
  SaveHTMLColorTemplate(t, dir.File("c.htf"));
  TIniFile ini(dir.File("c.htf"));
  EXPECT_EQ(ini.ReadString("Notes", "author", ""), "me");
  EXPECT_EQ(ini.ReadString("HTML options", "Extra", ""), "keep");
  EXPECT_EQ(ini.ReadInteger("HTML options", "Font-color", 0), clNavy);
}

TEST(HtmlColorTemplateFile, LoadingIntoAnotherItemGivesTheSameColoursAndCustom) {
  TScratchDir dir;
  TExportTable a(false);
  SetColours(a);
  SaveHTMLColorTemplate(a, dir.File("c.htf"));
  TExportTable b(false);
  // The template starts as htOlive, so ending up with htCustom shows that the load changes it.
  b.SetHTMLTemplate(htOlive);
  LoadHTMLColorTemplate(b, dir.File("c.htf"));
  for (const char* p : {"HTMLBackgroundColor", "HTMLFontColor", "HTMLFontName", "HTMLLinkColor", "HTMLVLinkColor",
                        "HTMLALinkColor", "HTMLHeadersRowBgColor", "HTMLHeadersRowFontColor", "HTMLTableFontColor",
                        "HTMLTableBgColor", "HTMLOddRowBgColor"})
    EXPECT_EQ(PropText(b, p), PropText(a, p)) << p;
  EXPECT_EQ(b.HTMLTemplate(), htCustom);
}

TEST(HtmlColorTemplateFile, MissingKeysAndValuesThatAreNoIntegersKeepTheItemsColours) {
  TScratchDir dir;
  // Section and key names match in any case, and $00FF00 is read as a hex integer.
  // Header-color=clWhite is not an integer, and the HTML options keys are missing, so those
  // colours stay as they were.
  WriteText(dir.File("c.htf"),
            "[table OPTIONS]\nheader-BGCOLOR=255\nHeader-color=clWhite\nTable-color=$00FF00\nEven_row-bgcolor=1\n"
            "Odd_row-bgcolor=2\n");
  TExportTable t(false);
  SetColours(t);
  t.SetHTMLTemplate(htGray);
  const TColor background = t.HTMLBackgroundColor(), headFont = t.HTMLHeadersRowFontColor();
  const std::string font = t.HTMLFontName();
  TChangeLog log;
  log.Attach(t);
  LoadHTMLColorTemplate(t, dir.File("c.htf"));
  EXPECT_EQ(t.HTMLBackgroundColor(), background);
  EXPECT_EQ(t.HTMLFontName(), font);
  EXPECT_EQ(t.HTMLHeadersRowBgColor(), 255);
  EXPECT_EQ(t.HTMLHeadersRowFontColor(), headFont);
  EXPECT_EQ(t.HTMLTableFontColor(), 0x00FF00);
  EXPECT_EQ(t.HTMLTableBgColor(), 1);
  EXPECT_EQ(t.HTMLOddRowBgColor(), 2);
  EXPECT_EQ(t.HTMLTemplate(), htCustom);
  // Only properties whose values changed are reported, in key order, and the template change comes
  // last.
  EXPECT_EQ(log.Names, (std::vector<std::string>{"HTMLHeadersRowBgColor", "HTMLTableFontColor", "HTMLTableBgColor",
                                                 "HTMLOddRowBgColor", "HTMLTemplate"}));
}

TEST(HtmlColorTemplateFile, AMissingFileChangesNoColourButTheTemplateBecomesCustom) {
  TScratchDir dir;
  TExportTable t(false);
  t.SetHTMLTemplate(htMurky);
  const TColor background = t.HTMLBackgroundColor();
  // Even with no file at all, the load still sets the template to custom.
  LoadHTMLColorTemplate(t, dir.File("none.htf"));
  EXPECT_EQ(t.HTMLBackgroundColor(), background);
  EXPECT_EQ(t.HTMLTemplate(), htCustom);
}

TEST(HtmlColorTemplateFile, AFileThatCannotBeWrittenRaisesTheFileError) {
  TScratchDir dir;
  TExportTable t(false);
  // The save fails because the directory does not exist, and the file-creation error is raised to
  // the caller.
  EXPECT_THROW(SaveHTMLColorTemplate(t, dir.File("no/such/c.htf")), EFCreateError);
}
