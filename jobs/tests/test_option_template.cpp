/*
 * Checks option templates: the sectioned ini files that SaveOptionTemplate writes from an export
 * item and LoadOptionTemplate reads back into one. The tests cover the exact sections, keys and
 * texts each export type writes, round trips for every type, and the fixed rules for reading
 * values that are damaged, missing, out of range or oddly cased. Each test builds its item, often
 * through TItem and SetEveryOption, then saves or hand-writes a file inside a TScratchDir and
 * loads it or reads it back with TIniFile. Where a test needs the exported field order, the user
 * formats or the caption grid, it passes both calls a TOptionTemplateView taken with
 * TemplateViewOf, and the loader fills that view. Passing true to TItem and TemplateViewOf gives
 * the shared item of several items.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OptionTemplate.h"
#include "VortaCommon.h"
#include "html/VortaHTML.h"
#include "exceptions.h"
#include "inifile.h"
#include "locale.h"
#include "stringlist.h"
#include "template_fixtures.h"
#include "template_test_util.h"
#include "text.h"

using namespace template_test;

namespace {

// An item with the five test fields.
struct TItem {
  // Declared before item, so the data set exists when the constructor body adds its fields to the
  // item.
  TMemDataSet ds;
  TExportTable item{false};
  // The initializer replaces the member's default of false with the caller's choice; the fields
  // are defined and added only in the body, once both members exist, in the order id, name, price,
  // born, Note that the tests' indexes and XLS_FIELD_ section lists follow.
  explicit TItem(bool several = false) : item(several) {
    DefineFields(ds);
    AddFields(item, ds);
  }
  // The index from IndexOf is used unchecked, so callers pass only the names of the five test
  // fields, spelled as the fields hold them ("Note" with a capital).
  TExportField& Field(const std::string& name) { return item.Fields[item.Fields.IndexOf(name)]; }
};

// Opens the file anew on each call, so it sees what was last saved; the section tests compare the
// names in the order ReadSections returns them, which they take as the order written.
std::vector<std::string> SectionNames(const std::string& fileName) {
  TIniFile ini(fileName);
  TStringList s;
  ini.ReadSections(s);
  std::vector<std::string> names;
  for (const auto& it : s) names.push_back(it.text);
  return names;
}

// Like SectionNames, but lists the keys of one section, so tests can check which keys a section
// holds and in what order.
std::vector<std::string> KeyNames(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  TStringList s;
  ini.ReadSection(section, s);
  std::vector<std::string> names;
  for (const auto& it : s) names.push_back(it.text);
  return names;
}

// A plain linear search, used where only the presence of a section matters and not its position.
bool Contains(const std::vector<std::string>& v, const std::string& s) {
  for (const auto& x : v)
    if (x == s) return true;
  return false;
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Exact text

TEST(OptionTemplateWriter, WritesTheSectionsOfACsvItemExactly) {
  TScratchDir dir;
  TMemDataSet ds;
  // Only two fields, so the exact text below has one line per field in each per-field section.
  ds.AddFieldDef("id", ftInteger);
  ds.AddFieldDef("name", ftString, 10);
  TExportTable t(false);
  AddFields(t, ds);
  t.SetExportType(aeCSV);
  t.FileName = "/out/a.csv";
  // Set values that differ from a new item's, so each shows up in the text instead of a default.
  t.SetSkipRecCount(2);
  t.SetIntegerFormat("#,##0");
  t.SetFloatFormat("0.00");
  t.SetDateFormat("yyyy-mm-dd");
  t.SetTimeFormat("hh:nn");
  t.SetDateTimeFormat("yyyy-mm-dd hh:nn");
  t.SetCurrencyFormat("0.00$");
  // The empty middle line is written as "line1=", and the third line is quoted because of its
  // leading blanks, which an unquoted ini value would lose.
  t.SetHeader("Top\n\n  x");
  t.Fields[0].UserFormat = "0000";
  t.Fields[0].CustomFormat = true;
  t.Fields[0].Caption = "Number";
  // The empty caption is still written ("name="): captions go out for every field, exported or
  // not.
  t.Fields[1].Caption = "";
  // Only id is exported, so FIELDS holds one line and only id's custom format reaches
  // USER_FORMATS.
  t.Fields[1].NotExported = true;
  t.Fields[0].NotExported = false;
  t.Set<&TCSVOptions::CSVComma>(';');
  // A tab is written in its character-code form "#9", while the semicolon is written as itself.
  t.Set<&TCSVOptions::CSVQuote>('\t');

  SaveOptionTemplate(t, dir.File("a.exp"));
  // The footer is empty and no FOOTER section appears, while CSV writes neither WIDTH nor ALIGN;
  // sections are separated by an empty line.
  EXPECT_EQ(FileText(dir.File("a.exp")),
            "[GENERAL]\nExportType=8\nFileName=/out/a.csv\nShowFile=0\nPrintFile=0\nGoToFirstRecord=1\n"
            "ExportRecCount=0\nSkipRecCount=2\nAllowCaptions=1\n\n"
            "[FORMATS]\nInteger=#,##0\nFloat=0.00\nDate=yyyy-mm-dd\nTime=hh:nn\nDateTime=yyyy-mm-dd hh:nn\n"
            "Currency=0.00$\nBooleanTrue=True\nBooleanFalse=False\nNullString=Null\n\n"
            "[USER_FORMATS]\nid=0000\n\n"
            "[FIELDS]\nfield0=id\n\n"
            "[HEADER]\nline0=Top\nline1=\nline2=\"  x\"\n\n"
            "[CAPTIONS]\nid=Number\nname=\n\n"
            "[CSV]\nQuoteStrings=1\nComma=;\nQuote=#9\n\n");
}

TEST(OptionTemplateWriter, ADbfTemplateHoldsOnlyTheGeneralPartAndTheFields) {
  TScratchDir dir;
  TItem a;
  a.item.SetExportType(aeDBF);
  a.item.FileName = "x.dbf";
  a.Field("name").NotExported = false;
  // The header is set only to show that a DBF template leaves it out.
  a.item.SetHeader("never written");
  SaveOptionTemplate(a.item, dir.File("d.exp"));
  EXPECT_EQ(FileText(dir.File("d.exp")),
            "[GENERAL]\nExportType=6\nFileName=x.dbf\nShowFile=0\nPrintFile=0\nGoToFirstRecord=1\n"
            "ExportRecCount=0\nSkipRecCount=0\nAllowCaptions=1\n\n"
            "[FIELDS]\nfield0=name\n\n");

  // Loading it keeps the display formats of the item it is loaded into.
  TItem b;
  // These formats differ from a new item's, so keeping them proves the DBF template carries no
  // FORMATS section to overwrite them.
  b.item.SetIntegerFormat("000");
  b.item.SetDateFormat("d/m/yy");
  LoadOptionTemplate(b.item, dir.File("d.exp"));
  EXPECT_EQ(b.item.IntegerFormat(), "000");
  EXPECT_EQ(b.item.DateFormat(), "d/m/yy");
  EXPECT_EQ(b.item.ExportType(), aeDBF);
}

TEST(OptionTemplateWriter, WritesAPdfSectionWithPointsAndFontsExactly) {
  TScratchDir dir;
  TExportTable t(false);
  t.SetExportType(aePDF);
  t.FileName = "p.pdf";
  // 2.25 is written with one decimal, as "2.3"; the row spacing 1 is written as "1.0".
  t.Set<&TPDFTableSpacing::ColSpacing>(2.25);
  t.Set<&TPDFTableSpacing::RowSpacing>(1);
  // The units change to millimetres, yet the page sizes and margins are written in points: 595 by
  // 841, and the left margin as the 85 set below.
  t.SetPDFPageUnits(unMillimeter);
  t.PDFMarginLeftDots = 85;
  // An arbitrary colour is written as "$" with eight hex digits, while the footer's unchanged
  // colour is written by its name, "clBlack".
  t.PDFHeaderFont().FontColor = 0x00123456;
  SaveOptionTemplate(t, dir.File("p.exp"));
  TIniFile ini(dir.File("p.exp"));
  TStringList pdf;
  ini.ReadSectionValues("PDF", pdf);
  EXPECT_EQ(pdf.Text(),
            "ColSpacing=2.3\nRowSpacing=1.0\nGridLineWidth=1\nPageFormat=3\nPageUnits=1\nPageOrientation=0\n"
            "PageWidth=595\nPageHeight=841\nPageMarginLeft=85\nPageMarginRight=42\nPageMarginTop=56\n"
            "PageMarginBottom=56\n");
  TStringList font;
  ini.ReadSectionValues("PDF_OPTION_HEADER", font);
  // PageFormat=3 is the format the reader test further down loads as pfA4.
  EXPECT_EQ(font.Text(), "FontName=0\nFontEncoding=1\nFontSize=10\nFontColor=$00123456\n");
  EXPECT_EQ(ini.ReadString("PDF_OPTION_FOOTER", "FontColor", ""), "clBlack");
}

TEST(OptionTemplateWriter, FloatsUseTheLocaleDecimalSeparator) {
  TScratchDir dir;
  TFormatSettings saved = FormatSettings();
  TFormatSettings comma = saved;
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  // The settings are changed process-wide, so they are restored straight after the save and before
  // any expectation; the load below then runs with the "." separator.
  SetFormatSettings(comma);
  TExportTable t(false);
  t.SetExportType(aePDF);
  t.Set<&TPDFTableSpacing::ColSpacing>(4.5);
  SaveOptionTemplate(t, dir.File("p.exp"));
  SetFormatSettings(saved);
  // 4.5 is written with the comma separator, as "4,5".
  EXPECT_EQ(TIniFile(dir.File("p.exp")).ReadString("PDF", "ColSpacing", ""), "4,5");

  // Where the separator is ".", "4,5" does not convert: the spacing keeps its value.
  TExportTable u(false);
  u.Set<&TPDFTableSpacing::ColSpacing>(1.5);
  LoadOptionTemplate(u, dir.File("p.exp"));
  EXPECT_EQ(u.Get<&TPDFTableSpacing::ColSpacing>(), 1.5);
}

TEST(OptionTemplateWriter, ReplacesWhateverTheFileHeld) {
  TScratchDir dir;
  // A junk section and a stale GENERAL key, neither of which may survive the save.
  WriteText(dir.File("t.exp"), "[Junk]\nkey=1\n\n[GENERAL]\nStale=1\n");
  TExportTable t(false);
  // The item has no fields and no header, so of LaTeX's groups only GENERAL and FORMATS are
  // written.
  t.SetExportType(aeLaTeX);
  SaveOptionTemplate(t, dir.File("t.exp"));
  EXPECT_EQ(SectionNames(dir.File("t.exp")), (std::vector<std::string>{"GENERAL", "FORMATS"}));
  EXPECT_FALSE(TIniFile(dir.File("t.exp")).ValueExists("GENERAL", "Stale"));
}

TEST(OptionTemplateWriter, AFileThatCannotBeCreatedRaisesTheFileError) {
  TScratchDir dir;
  TExportTable t(false);
  // The folder does not exist, so the file cannot be created.
  const std::string name = dir.File("missing/folder/t.exp");
  try {
    SaveOptionTemplate(t, name);
    FAIL() << "no error";
  } catch (const EFCreateError& e) {
    // rfind from position 0 checks only that the message starts with the quoted file name;
    // whatever follows the message's first sentence is not compared.
    EXPECT_EQ(e.Message().rfind("Cannot create file \"" + name + "\". ", 0), 0u) << e.Message();
  }
}

TEST(OptionTemplateWriter, AFieldNameWithALineBreakCannotBreakTheFile) {
  TScratchDir dir;
  TMemDataSet ds;
  // A field name holding line breaks and text shaped like a section and a key.
  ds.AddFieldDef("a\n[GENERAL]\nFileName=/etc/passwd", ftInteger);
  TExportTable t(false);
  AddFields(t, ds);
  t.SetExportType(aeXLS);
  t.FileName = "safe.xls";
  t.Fields[0].NotExported = false;
  t.Fields[0].UserFormat = "0";
  t.Fields[0].CustomFormat = true;
  SaveOptionTemplate(t, dir.File("t.exp"));
  const std::string text = FileText(dir.File("t.exp"));
  // The name never becomes a line of its own in the file, and GENERAL's FileName stays the item's.
  EXPECT_EQ(text.find("\nFileName=/etc/passwd"), std::string::npos) << text;
  EXPECT_EQ(TIniFile(dir.File("t.exp")).ReadString("GENERAL", "FileName", ""), "safe.xls");
  // In the XLS field section's name the line breaks come out as spaces and the letters in upper
  // case, so the name stays on one line.
  EXPECT_EQ(SectionNames(dir.File("t.exp")),
            (std::vector<std::string>{"GENERAL", "FORMATS", "USER_FORMATS", "FIELDS", "CAPTIONS", "WIDTH", "XLS",
                                      "XLS_FIELD_A [GENERAL] FILENAME=/ETC/PASSWD", "XLS_OPTION_HEADER",
                                      "XLS_OPTION_CAPTION", "XLS_OPTION_AGGREGATE", "XLS_OPTION_FOOTER"}));
}

// ----------------------------------------------------------------------------------------------
// Which sections each type writes

struct TSectionCase {
  TAllowedExport type;
  // Whether the type writes the formats group, the header and footer, the captions, the alignments
  // and the widths.
  bool formats, headerFooter, captions, align, width;
  std::vector<std::string> own;  // the type's own sections, in order
};

class OptionTemplateSections : public ::testing::TestWithParam<TSectionCase> {};

// The expected list is built in the writer's order: GENERAL, the formats, FIELDS, header and
// footer, captions, alignments, widths, then the type's own sections.
TEST_P(OptionTemplateSections, WritesTheCommonGroupsByPageAndTheTypeSections) {
  const TSectionCase& c = GetParam();
  TScratchDir dir;
  TItem a;
  SetEveryOption(a.item, c.type);
  // One exported field, so that FIELDS is written for every type.
  a.Field("id").NotExported = false;
  SaveOptionTemplate(a.item, dir.File("t.exp"));
  std::vector<std::string> expected = {"GENERAL"};
  if (c.formats) expected.insert(expected.end(), {"FORMATS", "USER_FORMATS"});
  else if (c.type == aeSQL) expected.push_back("FORMATS");  // the NULL text of the SQL page
  expected.push_back("FIELDS");
  if (c.headerFooter) expected.insert(expected.end(), {"HEADER", "FOOTER"});
  if (c.captions) expected.push_back("CAPTIONS");
  if (c.align) expected.push_back("ALIGN");
  if (c.width) expected.push_back("WIDTH");
  expected.insert(expected.end(), c.own.begin(), c.own.end());
  EXPECT_EQ(SectionNames(dir.File("t.exp")), expected);
}

// XLS writes a field section for each of the five fields, exported or not, plus the three style
// sections SetEveryOption leaves; HTML writes no WIDTH, and DBF nothing past GENERAL and FIELDS.
INSTANTIATE_TEST_SUITE_P(
    EveryType, OptionTemplateSections,
    ::testing::Values(
        TSectionCase{aeXLS, true, true, true, false, true,
                     {"XLS", "XLS_FIELD_ID", "XLS_FIELD_NAME", "XLS_FIELD_PRICE", "XLS_FIELD_BORN", "XLS_FIELD_NOTE",
                      "XLS_OPTION_HEADER", "XLS_OPTION_CAPTION", "XLS_OPTION_AGGREGATE", "XLS_OPTION_FOOTER",
                      "XLS_STYLE_000", "XLS_STYLE_001", "XLS_STYLE_002"}},
        TSectionCase{aeWord, true, true, true, true, true, {"RTF_DefaultFont", "RTF_HeaderFont", "RTF"}},
        TSectionCase{aeRTF, true, true, true, true, true, {"RTF_DefaultFont", "RTF_HeaderFont", "RTF"}},
        TSectionCase{aeHTML, true, true, true, true, false, {"HTML"}},
        TSectionCase{aeTXT, true, true, true, true, true, {"TXT"}},
        TSectionCase{aeXML, true, false, false, false, false, {"XML"}},
        TSectionCase{aeDBF, false, false, false, false, false, {}},
        TSectionCase{aePDF, true, true, true, true, true,
                     {"PDF", "PDF_OPTION_HEADER", "PDF_OPTION_CAPTION", "PDF_OPTION_DATA", "PDF_OPTION_FOOTER"}},
        TSectionCase{aeCSV, true, true, true, false, false, {"CSV"}},
        TSectionCase{aeDIFF, true, true, true, false, false, {}},
        TSectionCase{aeSylk, true, true, true, false, false, {}},
        TSectionCase{aeLaTeX, true, true, true, false, false, {}},
        TSectionCase{aeSQL, false, true, false, false, false, {"SQL"}},
        TSectionCase{aeClipboard, true, true, true, false, false, {}},
        TSectionCase{aeNone, true, true, false, false, false, {}}));

TEST(OptionTemplateWriter, AnSQLItemKeepsItsNullTextAlone) {
  TScratchDir dir;
  TItem a;
  a.item.SetExportType(aeSQL);
  a.item.SetNullString("DEFAULT");
  // The integer format is set only to show that it is not written for SQL.
  a.item.SetIntegerFormat("0000");
  SaveOptionTemplate(a.item, dir.File("s.exp"));
  EXPECT_EQ(KeyNames(dir.File("s.exp"), "FORMATS"), std::vector<std::string>{"NullString"});
  TItem b;
  b.item.SetExportType(aeSQL);
  LoadOptionTemplate(b.item, dir.File("s.exp"));
  EXPECT_EQ(b.item.NullString(), "DEFAULT");
  // The integer format is not read back, so b keeps a new item's default while the NULL text
  // loads.
  EXPECT_EQ(b.item.IntegerFormat(), TItem().item.IntegerFormat()) << "the other formats are not the SQL page's";
}

TEST(OptionTemplateWriter, WritesTheHtmlKeysInTheirOrder) {
  TScratchDir dir;
  TItem a;
  SetEveryOption(a.item, aeHTML);
  SaveOptionTemplate(a.item, dir.File("h.exp"));
  // The first fourteen keys are the page and page-set ones; the eighteen from BackgroundColor on
  // are the body's eight and the table's ten, which the next test matches against the option
  // objects.
  EXPECT_EQ(KeyNames(dir.File("h.exp"), "HTML"),
            (std::vector<std::string>{
                "Title", "CSS", "CSSFile", "OverwriteCSSFile", "FileRecCount", "GenerateIndex", "IndexLinkTemplate",
                "NavigationOnTop", "NavigationOnBottom", "IndexLinkTitle", "FirstLinkTitle", "PriorLinkTitle",
                "NextLinkTitle", "LastLinkTitle", "BackgroundColor", "BackgroundFile", "VLinkColor", "LinkColor",
                "ALinkColor", "FontName", "FontColor", "BodyAdvanced", "CellPadding", "CellSpacing", "BorderWidth",
                "TableBackground", "TableAdvanced", "OddRowBackgroundColor", "HeadFontColor", "DataFontColor",
                "EvenRowBackgroundColor", "HeadBackgroundColor"}));
  TIniFile ini(dir.File("h.exp"));
  // An arbitrary colour is written in hex and a named colour by its name; 40 is the record count
  // SetEveryOption sets.
  EXPECT_EQ(ini.ReadString("HTML", "BackgroundColor", ""), "$00EEDDCC");
  EXPECT_EQ(ini.ReadString("HTML", "VLinkColor", ""), "clPurple");
  EXPECT_EQ(ini.ReadString("HTML", "FileRecCount", ""), "40");
}

// The page and table keys hold exactly what the HTML option objects write for the same values (the
// colour template file is written by them).
TEST(OptionTemplateWriter, HtmlPageAndTableKeysAsTheOptionObjectsWriteThem) {
  TScratchDir dir;
  TItem a;
  SetEveryOption(a.item, aeHTML);
  // Edge values: body attributes with line breaks and outer blanks, an empty table text, a font
  // name with outer blanks and a clNone font colour.
  a.item.Set<&THTMLBodyOptions::AdvancedAttributes>("a=1\n\n  b=\"2\"  ");
  a.item.Set<&THTMLTableLook::AdvancedAttributes>("");
  a.item.SetHTMLFontName(" Georgia ");
  a.item.SetHTMLTableFontColor(clNone);
  SaveOptionTemplate(a.item, dir.File("h.exp"));

  // The expected keys are produced by the option objects themselves, fed the item's values as the
  // item holds them after its setters ran.
  TIniFile expected;
  THTMLOptions body;
  body.SetBackgroundColor(a.item.HTMLBackgroundColor());
  body.SetBackgroundFileName(a.item.Get<&THTMLBodyOptions::BackgroundFileName>());
  body.SetVLinkColor(a.item.HTMLVLinkColor());
  body.SetLinkColor(a.item.HTMLLinkColor());
  body.SetALinkColor(a.item.HTMLALinkColor());
  body.SetFontName(a.item.HTMLFontName());
  body.SetFontColor(a.item.HTMLFontColor());
  body.AdvancedAttributes().SetText(a.item.Get<&THTMLBodyOptions::AdvancedAttributes>());
  body.SaveToIni(expected, "HTML");
  TTableOptions table;
  table.SetCellPadding(a.item.Get<&THTMLTableSpacing::CellPadding>());
  table.SetCellSpacing(a.item.Get<&THTMLTableSpacing::CellSpacing>());
  table.SetBorder(a.item.Get<&THTMLTableSpacing::Border>());
  table.SetBackgroundFileName(a.item.HTMLTableBackgroundFileName());
  table.AdvancedAttributes().SetText(a.item.Get<&THTMLTableLook::AdvancedAttributes>());
  table.SetOddRowBgColor(a.item.HTMLOddRowBgColor());
  table.SetHeadersRowFontColor(a.item.HTMLHeadersRowFontColor());
  table.SetTableFontColor(a.item.HTMLTableFontColor());
  table.SetTableBgColor(a.item.HTMLTableBgColor());
  table.SetHeadersRowBgColor(a.item.HTMLHeadersRowBgColor());
  table.SaveToIni(expected, "HTML");

  TStringList lines;
  expected.ReadSectionValues("HTML", lines);
  // 8 body keys plus 10 table keys, matching the 18 that follow BackgroundColor in the key order
  // test.
  ASSERT_EQ(lines.Count(), 18);
  // The file holds them as one run of lines, in this order, closing the section.
  const std::string section = expected.ToText();
  // "[HTML]\n" is 7 characters, which substr(7) drops so that only the key lines remain.
  ASSERT_EQ(section.rfind("[HTML]\n", 0), 0u) << section;
  // The run starts with LastLinkTitle's line, so the body and table keys must follow the page-set
  // keys directly and in exactly the order the option objects write.
  const std::string run = "LastLinkTitle=" + a.item.Get<&THTMLPageSetOptions::LastLinkTitle>() + "\n" + section.substr(7);
  const std::string text = FileText(dir.File("h.exp"));
  EXPECT_NE(text.find(run), std::string::npos) << text << "\n--- expected run:\n" << run;
}

TEST(OptionTemplateWriter, WritesFieldsInTheExportedListOrderAndTheExcelFieldsExportedFirst) {
  TScratchDir dir;
  TItem a;
  SetEveryOption(a.item, aeXLS);
  TOptionTemplateView view = TemplateViewOf(a.item);
  // The exported list gives born before id, the reverse of the fields' own order.
  view.ExportedFields = {&a.Field("born"), &a.Field("id")};
  a.Field("born").NotExported = false;
  a.Field("id").NotExported = false;
  SaveOptionTemplate(a.item, view, dir.File("t.exp"));
  TIniFile ini(dir.File("t.exp"));
  TStringList fields;
  ini.ReadSectionValues("FIELDS", fields);
  // FIELDS follows the exported list, not the field order.
  EXPECT_EQ(fields.Text(), "field0=born\nfield1=id\n");
  std::vector<std::string> names = SectionNames(dir.File("t.exp"));
  std::vector<std::string> xlsFields;
  for (const auto& n : names)
    if (StartsText("XLS_FIELD_", n)) xlsFields.push_back(n);
  // The exported fields' sections come first in list order, then the rest in field order.
  EXPECT_EQ(xlsFields, (std::vector<std::string>{"XLS_FIELD_BORN", "XLS_FIELD_ID", "XLS_FIELD_NAME",
                                                  "XLS_FIELD_PRICE", "XLS_FIELD_NOTE"}));
  EXPECT_EQ(ini.ReadString("XLS_FIELD_BORN", "Aggregate", ""), "4");
}

TEST(OptionTemplateWriter, HtmlWithMultiFileExportOffStoresARecordCountOfZero) {
  TScratchDir dir;
  TItem a;
  SetEveryOption(a.item, aeHTML);
  // SetEveryOption stores a count of 40, which multi-file off replaces in the file by 0.
  a.item.SetHTMLUseMultiFileExport(false);
  SaveOptionTemplate(a.item, dir.File("h.exp"));
  EXPECT_EQ(TIniFile(dir.File("h.exp")).ReadString("HTML", "FileRecCount", ""), "0");
  TItem b;
  b.item.SetHTMLUseMultiFileExport(true);
  // b starts with multi-file on and a count of 9, so the load must turn both back.
  b.item.Set<&THTMLPageSetOptions::FileRecCount>(9);
  LoadOptionTemplate(b.item, dir.File("h.exp"));
  EXPECT_FALSE(b.item.HTMLUseMultiFileExport());
  EXPECT_EQ(b.item.Get<&THTMLPageSetOptions::FileRecCount>(), 0);
}

TEST(OptionTemplateWriter, TheSharedItemOfSeveralItemsWritesNoCaptionsWidthsOrAlignments) {
  TScratchDir dir;
  TItem a(true);
  SetEveryOption(a.item, aeTXT);
  // Both the item and the view are built for several items.
  SaveOptionTemplate(a.item, TemplateViewOf(a.item, true), dir.File("t.exp"));
  std::vector<std::string> names = SectionNames(dir.File("t.exp"));
  EXPECT_FALSE(Contains(names, "CAPTIONS"));
  EXPECT_FALSE(Contains(names, "ALIGN"));
  EXPECT_FALSE(Contains(names, "WIDTH"));
  // The type's own section is still written.
  EXPECT_TRUE(Contains(names, "TXT"));
}

// ----------------------------------------------------------------------------------------------
// Round trips

class OptionTemplateRoundTrip : public ::testing::TestWithParam<TAllowedExport> {};

TEST_P(OptionTemplateRoundTrip, AnItemLoadsBackEveryOptionItsTypeStores) {
  const TAllowedExport type = GetParam();
  TScratchDir dir;
  TItem a;
  SetEveryOption(a.item, type);
  TOptionTemplateView view = TemplateViewOf(a.item);
  // Exported in an order of their own.
  view.ExportedFields = {&a.Field("price"), &a.Field("id"), &a.Field("Note")};
  for (TExportField* f : view.ExportedFields) f->NotExported = false;
  SaveOptionTemplate(a.item, view, dir.File("t.exp"));

  TItem b;
  TOptionTemplateView loaded = TemplateViewOf(b.item);
  LoadOptionTemplate(b.item, loaded, dir.File("t.exp"));

  // StoredProperties lists what a template of the type holds; comparing their texts covers every
  // option without naming each.
  for (const std::string& p : StoredProperties(type)) EXPECT_EQ(PropText(b.item, p), PropText(a.item, p)) << p;
  EXPECT_EQ(b.item.FileName, a.item.FileName);

  // Exported fields, in the list's order.
  ASSERT_EQ(loaded.ExportedFields.size(), 3u);
  EXPECT_EQ(loaded.ExportedFields[0]->FieldName, "price");
  EXPECT_EQ(loaded.ExportedFields[1]->FieldName, "id");
  EXPECT_EQ(loaded.ExportedFields[2]->FieldName, "Note");
  for (int i = 0; i < a.item.Fields.Count(); ++i)
    EXPECT_EQ(b.item.Fields[i].NotExported, a.item.Fields[i].NotExported) << i;

  // User formats (read whatever the type).
  if (FormatsPageShown(type)) {
    EXPECT_EQ(loaded.UserFormats, view.UserFormats);
    for (int i = 0; i < a.item.Fields.Count(); ++i) {
      EXPECT_EQ(b.item.Fields[i].CustomFormat, a.item.Fields[i].CustomFormat) << i;
      EXPECT_EQ(b.item.Fields[i].UserFormat, a.item.Fields[i].UserFormat) << i;
    }
  }
  // Captions, widths, alignments.
  for (int i = 0; i < a.item.Fields.Count(); ++i) {
    const TExportField &fa = a.item.Fields[i], &fb = b.item.Fields[i];
    if (CaptionsPageShown(type)) {
      EXPECT_EQ(fb.Caption, fa.Caption) << i;
    }
    if (TemplateStoresWidth(type)) {
      EXPECT_EQ(fb.Width, fa.Width) << i;
    }
    if (TemplateStoresAlign(type)) {
      EXPECT_EQ(fb.Align, fa.Align) << i;
    }
  }

  switch (type) {
    case aeXLS:
      EXPECT_TRUE(b.item.XLSHeaderFormat().IsEqual(&a.item.XLSHeaderFormat()));
      EXPECT_TRUE(b.item.XLSCaptionFormat().IsEqual(&a.item.XLSCaptionFormat()));
      EXPECT_TRUE(b.item.XLSAggregateFormat().IsEqual(&a.item.XLSAggregateFormat()));
      EXPECT_TRUE(b.item.XLSFooterFormat().IsEqual(&a.item.XLSFooterFormat()));
      EXPECT_TRUE(TxlsFormats::IsEqual(b.item.XLSStripFormats(), a.item.XLSStripFormats()));
      for (int i = 0; i < a.item.Fields.Count(); ++i) {
        EXPECT_TRUE(b.item.Fields[i].XLSFieldFormat->IsEqual(a.item.Fields[i].XLSFieldFormat)) << i;
        EXPECT_EQ(b.item.Fields[i].XLSFieldFormat->Aggregate, a.item.Fields[i].XLSFieldFormat->Aggregate) << i;
      }
      break;
    case aeWord:
    case aeRTF:
      EXPECT_TRUE(b.item.RTFDefaultFont() == a.item.RTFDefaultFont());
      EXPECT_TRUE(b.item.RTFHeaderFont() == a.item.RTFHeaderFont());
      break;
    // Loading an HTML template always leaves the custom colour template, whatever the saved item
    // held.
    case aeHTML: EXPECT_EQ(b.item.HTMLTemplate(), htCustom); break;
    case aePDF:
      EXPECT_EQ(b.item.PDFPageWidthDots, a.item.PDFPageWidthDots);
      EXPECT_EQ(b.item.PDFPageHeightDots, a.item.PDFPageHeightDots);
      // The margins are checked against fixed point values rather than a's fields.
      EXPECT_EQ(b.item.PDFMarginLeftDots, 50);
      EXPECT_EQ(b.item.PDFMarginRightDots, 40);
      EXPECT_EQ(b.item.PDFMarginTopDots, 30);
      EXPECT_EQ(b.item.PDFMarginBottomDots, 20);
      EXPECT_TRUE(b.item.PDFHeaderFont() == a.item.PDFHeaderFont());
      EXPECT_TRUE(b.item.PDFCaptionFont() == a.item.PDFCaptionFont());
      EXPECT_TRUE(b.item.PDFDataFont() == a.item.PDFDataFont());
      EXPECT_TRUE(b.item.PDFFooterFont() == a.item.PDFFooterFont());
      break;
    default: break;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryType, OptionTemplateRoundTrip,
                         ::testing::Values(aeXLS, aeWord, aeRTF, aeHTML, aeTXT, aeXML, aeDBF, aePDF, aeCSV, aeDIFF,
                                           aeSylk, aeLaTeX, aeSQL, aeClipboard, aeNone));

TEST(OptionTemplateRoundTrip, APdfPageOfUserSizeLoadsItsWidthAndHeight) {
  TScratchDir dir;
  TExportTable a(false);
  a.SetExportType(aePDF);
  // With the user format the file's width and height are taken; with a standard format they are
  // not (see the reader test for PageFormat=3).
  a.SetPDFPageFormat(pfUser);
  a.PDFPageWidthDots = 700;
  a.PDFPageHeightDots = 333;
  SaveOptionTemplate(a, dir.File("p.exp"));
  TExportTable b(false);
  LoadOptionTemplate(b, dir.File("p.exp"));
  EXPECT_EQ(b.PDFPageFormat(), pfUser);
  EXPECT_EQ(b.PDFPageWidthDots, 700);
  EXPECT_EQ(b.PDFPageHeightDots, 333);
}

TEST(OptionTemplateRoundTrip, ALandscapeTemplateLoadsItsLandscapeSizeIntoALandscapeItem) {
  TScratchDir dir;
  TExportTable a(false);
  a.SetExportType(aePDF);
  a.SetPDFPageFormat(pfA5);
  a.SetPDFPageOrientation(poLandscape);
  // The setters give the A5 landscape size, width 595 and height 419.
  ASSERT_EQ(a.PDFPageWidthDots, 595);
  ASSERT_EQ(a.PDFPageHeightDots, 419);
  SaveOptionTemplate(a, dir.File("p.exp"));

  TExportTable b(false);
  // b starts as A4 landscape, so the load must change the format without swapping width and height
  // a second time.
  b.SetPDFPageOrientation(poLandscape);  // A4 landscape
  LoadOptionTemplate(b, dir.File("p.exp"));
  EXPECT_EQ(b.PDFPageFormat(), pfA5);
  EXPECT_EQ(b.PDFPageOrientation(), poLandscape);
  EXPECT_EQ(b.PDFPageWidthDots, 595);
  EXPECT_EQ(b.PDFPageHeightDots, 419);
  EXPECT_EQ(b.PDFMarginLeftDots, a.PDFMarginLeftDots);
  EXPECT_EQ(b.PDFMarginTopDots, a.PDFMarginTopDots);
}

// ----------------------------------------------------------------------------------------------
// Reading

TEST(OptionTemplateReader, TheLoadedTypeGivesTheLoadedFileNameItsExtension) {
  // type is an int so that it can be written into the file as a number.
  struct Case {
    const char* fileName;
    int type;
    const char* expected;
  } cases[] = {
      {"/data/out/list.htm", aeHTML, "/data/out/list.html"},
      {"", aeHTML, ""},
      {"/data/out/list.htm", aeClipboard, "/data/out/list.htm"},
      {"/data/v1.2/list", aeCSV, "/data/v1.2/list.csv"},
      {"list.xls", aeNone, "list."},
  };
  TScratchDir dir;
  for (const Case& c : cases) {
    WriteText(dir.File("t.exp"), std::string("[GENERAL]\nFileName=") + c.fileName +
                                     "\nExportType=" + std::to_string(c.type) + "\n");
    // The same rules hold for a single item and for the shared item of several items.
    for (bool several : {false, true}) {
      TExportTable t(several);
      // The old name must be replaced entirely, not merely given a new extension.
      t.FileName = "/old/name.xls";
      LoadOptionTemplate(t, dir.File("t.exp"), several);
      EXPECT_EQ(t.FileName, c.expected) << c.fileName << " " << c.type << " " << several;
      EXPECT_EQ(t.ExportType(), c.type);
    }
  }
}

TEST(OptionTemplateReader, ValuesThatDoNotConvertCountAsMissing) {
  TScratchDir dir;
  WriteText(dir.File("t.exp"),
            "[GENERAL]\nExportType=99\nShowFile=yes\nExportRecCount=12x\nSkipRecCount=$10\nGoToFirstRecord=0x0\n"
            "[PDF]\nPageFormat=-1\nPageUnits=2\nGridLineWidth=\nColSpacing=abc\n"
            "[PDF_OPTION_DATA]\nFontName=14\nFontEncoding=3\nFontSize=big\n");
  TExportTable t(false);
  t.SetExportType(aePDF);
  // Values set first, so keeping them proves the unreadable keys were skipped.
  t.SetShowFile(true);
  t.SetExportRecCount(7);
  LoadOptionTemplate(t, dir.File("t.exp"));
  EXPECT_EQ(t.ExportType(), aePDF);
  EXPECT_TRUE(t.ShowFile());
  EXPECT_EQ(t.ExportRecCount(), 7);
  EXPECT_EQ(t.SkipRecCount(), 16);
  EXPECT_FALSE(t.GoToFirstRecord());
  EXPECT_EQ(t.PDFPageFormat(), pfA4);
  EXPECT_EQ(t.PDFPageUnits(), unDot);
  EXPECT_EQ(t.Get<&TPDFTableSpacing::GridLineWidth>(), 1);
  EXPECT_EQ(t.Get<&TPDFTableSpacing::ColSpacing>(), 3.0);
  EXPECT_EQ(t.PDFDataFont().BaseFont, poHelvetica);
  EXPECT_EQ(t.PDFDataFont().FontEncoding, poPDFDocEncoding);
  EXPECT_EQ(t.PDFDataFont().FontSize, 10);
}

// A number outside the range its use allows is clamped and named in the notes, in Tabrun's words;
// the shared item of several items reads its numbers the same way.
struct ClampCase {
  const char* name;
  TAllowedExport type;
  const char* text;  // the template's sections
  std::vector<std::string> notes;
  std::function<bool(const TExportTable&)> clamped;  // the item holds the value used
};

class ClampedNumbers : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampedNumbers, AreClampedAndNamedInTheNotes) {
  // Each kind of item gets a fresh directory and file, and the same notes and values are expected
  // of both.
  for (bool several : {false, true}) {
    TScratchDir dir;
    // The case text follows GENERAL's line directly, so keys with no section header of their own,
    // such as the record counts, belong to GENERAL.
    WriteText(dir.File("t.exp"), "[GENERAL]\nExportType=" + IntToStr(static_cast<int>(GetParam().type)) + "\n" + GetParam().text);
    TItem b(several);
    TOptionTemplateView view = TemplateViewOf(b.item, several);
    TTemplateNotes notes;
    LoadOptionTemplate(b.item, view, dir.File("t.exp"), &notes);
    EXPECT_EQ(notes, GetParam().notes) << several;
    EXPECT_TRUE(GetParam().clamped(b.item)) << several;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ClampedNumbers,
    ::testing::Values(
        ClampCase{"RecordCounts", aeCSV, "SkipRecCount=-5\nExportRecCount=99999999999\n",
                  {"ExportRecCount 99999999999 is outside 0-2147483647; 2147483647 used",
                   "SkipRecCount -5 is outside 0-2147483647; 0 used"},
                  [](const TExportTable& t) { return t.SkipRecCount() == 0 && t.ExportRecCount() == 2147483647; }},
        ClampCase{"TextSpacing", aeTXT, "[TXT]\nSpacing=999\n", {"Spacing 999 is outside 0-255; 255 used"},
                  [](const TExportTable& t) { return t.Get<&TTXTOptions::TXTSpacing>() == 255; }},
        ClampCase{"SqlCommitCount", aeSQL, "[SQL]\nCommitRecCount=-1\n",
                  {"CommitRecCount -1 is outside 0-2147483647; 0 used"},
                  [](const TExportTable& t) { return t.Get<&TSQLOptions::CommitRecCount>() == 0; }},
        ClampCase{"HtmlPageSetBelowZero", aeHTML, "[HTML]\nFileRecCount=-3\n",
                  {"FileRecCount -3 is outside 0-2147483647; 0 used"},
                  [](const TExportTable& t) { return t.Get<&THTMLPageSetOptions::FileRecCount>() == 0 && !t.HTMLUseMultiFileExport(); }},
        ClampCase{"HtmlPageSetBeyondAnInteger", aeHTML, "[HTML]\nFileRecCount=99999999999\n",
                  {"FileRecCount 99999999999 is outside 0-2147483647; 2147483647 used"},
                  [](const TExportTable& t) {
                    return t.Get<&THTMLPageSetOptions::FileRecCount>() == 2147483647 && t.HTMLUseMultiFileExport();
                  }},
        ClampCase{"PdfFontSize", aePDF, "[PDF_OPTION_DATA]\nFontSize=2147483647\n",
                  {"FontSize 2147483647 is outside 1-409; 409 used"},
                  [](const TExportTable& t) { return t.PDFDataFont().FontSize == 409; }},
        ClampCase{"RtfFontSize", aeRTF, "[RTF_DefaultFont]\nFontSize=5000\n",
                  {"FontSize 5000 is outside 1-1638; 1638 used"},
                  [](const TExportTable& t) { return t.RTFDefaultFont().Size == 1638; }},
        ClampCase{"ExcelFontSize", aeXLS, "[XLS_OPTION_CAPTION]\nFontSize=0\n", {"FontSize 0 is outside 1-409; 1 used"},
                  [](const TExportTable& t) { return t.XLSCaptionFormat().Font().Size == 1; }},
        ClampCase{"NumbersInRangeGiveNoNote", aeCSV, "SkipRecCount=3\n", {},
                  [](const TExportTable& t) { return t.SkipRecCount() == 3; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OptionTemplateReader, EmptyFormatsTakeTheBuiltInDefaults) {
  TScratchDir dir;
  WriteText(dir.File("t.exp"),
            "[FORMATS]\nInteger=\nFloat=\nDate=\nTime=\nDateTime=\nCurrency=\nBooleanTrue=\nBooleanFalse=\n"
            "NullString=\n");
  TExportTable t(false);
  // Every format is first set away from the defaults, so each default must come from the empty
  // key.
  SetEveryOption(t, aeCSV);
  LoadOptionTemplate(t, dir.File("t.exp"));
  EXPECT_EQ(t.IntegerFormat(), "#,###,##0");
  EXPECT_EQ(t.FloatFormat(), "#,###,##0.00");
  EXPECT_EQ(t.DateFormat(), TVortaFormats::DefaultDateFormat());
  EXPECT_EQ(t.TimeFormat(), TVortaFormats::DefaultTimeFormat());
  EXPECT_EQ(t.DateTimeFormat(), TVortaFormats::DefaultDateTimeFormat());
  EXPECT_EQ(t.CurrencyFormat(), TVortaFormats::DefaultCurrencyFormat());
  // The built-in booleans are lower case, unlike a new item's "True" and "False" written in the
  // CSV test.
  EXPECT_EQ(t.BooleanTrue(), "true");
  EXPECT_EQ(t.BooleanFalse(), "false");
  EXPECT_EQ(t.NullString(), "");
}

TEST(OptionTemplateReader, UserFormatsMatchFieldsWithoutRegardToCaseAndReplaceTheOldOnes) {
  TScratchDir dir;
  // "PRICE" matches the field price despite its case; "nobody" matches no field.
  WriteText(dir.File("t.exp"), "[GENERAL]\nExportType=8\n[USER_FORMATS]\nPRICE=0.0\nnobody=x\n");
  TItem a;
  a.item.SetExportType(aeCSV);
  // id's custom format is not in the file, so it must be dropped.
  a.Field("id").UserFormat = "#0";
  a.Field("id").CustomFormat = true;
  TOptionTemplateView view = TemplateViewOf(a.item);
  LoadOptionTemplate(a.item, view, dir.File("t.exp"));
  // The view keeps the file's spelling of the matched name and leaves the unmatched one out.
  EXPECT_EQ(view.UserFormats, (std::vector<std::pair<std::string, std::string>>{{"PRICE", "0.0"}}));
  EXPECT_TRUE(a.Field("price").CustomFormat);
  EXPECT_EQ(a.Field("price").UserFormat, "0.0");
  EXPECT_FALSE(a.Field("id").CustomFormat);
  // A field losing its custom format falls back to the item's format for its type, here the
  // integer one.
  EXPECT_EQ(a.Field("id").UserFormat, a.item.IntegerFormat());
}

TEST(OptionTemplateReader, FieldsLoadInFileOrderEachOnce) {
  TScratchDir dir;
  // "BORN" and "born" name one field, which is taken once at its first place; "ghost" matches
  // nothing; the line under key x still counts, so only the values are read.
  WriteText(dir.File("t.exp"), "[FIELDS]\nfield0=BORN\nfield1=name\nfield2=born\nfield3=ghost\nx=id\n");
  TItem a;
  // price was exported before and is not in the file, so loading turns it off.
  a.Field("price").NotExported = false;
  TOptionTemplateView view = TemplateViewOf(a.item);
  LoadOptionTemplate(a.item, view, dir.File("t.exp"));
  std::vector<std::string> names;
  for (TExportField* f : view.ExportedFields) names.push_back(f->FieldName);
  EXPECT_EQ(names, (std::vector<std::string>{"born", "name", "id"}));
  EXPECT_TRUE(a.Field("price").NotExported);
  EXPECT_TRUE(a.Field("Note").NotExported);
  EXPECT_FALSE(a.Field("born").NotExported);
}

TEST(OptionTemplateReader, CaptionsWidthsAndAlignmentsResetForFieldsTheFileDoesNotName) {
  TScratchDir dir;
  WriteText(dir.File("t.exp"),
            "[GENERAL]\nExportType=4\n[CAPTIONS]\nNAME=Who\n[WIDTH]\nname=12\nid=wide\n"
            "[ALIGN]\nname=center\nid=Right\nprice=Centre\n");
  TItem a;
  // Every field starts away from the defaults, so the reset of unnamed fields is visible.
  for (int i = 0; i < a.item.Fields.Count(); ++i) {
    a.item.Fields[i].Caption = "c";
    a.item.Fields[i].Width = 9;
    a.item.Fields[i].Align = ecaRight;
  }
  TOptionTemplateView view = TemplateViewOf(a.item);
  LoadOptionTemplate(a.item, view, dir.File("t.exp"));
  EXPECT_EQ(a.Field("name").Caption, "Who");
  EXPECT_EQ(a.Field("name").Width, 12);
  EXPECT_EQ(a.Field("name").Align, ecaLeft);  // lower-case "c" is not centre
  // id is named under WIDTH and ALIGN but not under CAPTIONS, so its caption is reset to empty.
  EXPECT_EQ(a.Field("id").Caption, "");
  EXPECT_EQ(a.Field("id").Width, 0);
  EXPECT_EQ(a.Field("id").Align, ecaRight);
  EXPECT_EQ(a.Field("price").Align, ecaCenter);
  EXPECT_EQ(a.Field("Note").Caption, "");
  EXPECT_EQ(a.Field("Note").Width, 0);
  EXPECT_EQ(a.Field("Note").Align, ecaLeft);
  // The grid shows what the file holds.
  ASSERT_EQ(view.Captions.size(), 5u);
  EXPECT_EQ(view.Captions[1].Align, "center");
  EXPECT_EQ(view.Captions[0].Width, "wide");
  EXPECT_EQ(view.Captions[4].Align, "Left");

  // Saving again writes the grid's texts; a width that is no whole number as 0.
  SaveOptionTemplate(a.item, view, dir.File("u.exp"));
  TIniFile u(dir.File("u.exp"));
  EXPECT_EQ(u.ReadString("ALIGN", "name", ""), "center");
  // The unconvertible width is saved as 0, while the grid's "center" is saved as it stands.
  EXPECT_EQ(u.ReadString("WIDTH", "id", ""), "0");
}

TEST(OptionTemplateReader, HeaderLinesKeepTheirOuterBlanksAndEmptyLines) {
  TScratchDir dir;
  TItem a;
  a.item.SetExportType(aeTXT);
  a.item.SetHeader("  first  \n\nthird");
  SaveOptionTemplate(a.item, dir.File("t.exp"));
  // The first line's blanks are kept by quoting it; the empty second line survives the load too.
  EXPECT_NE(FileText(dir.File("t.exp")).find("line0=\"  first  \"\n"), std::string::npos);
  TItem b;
  LoadOptionTemplate(b.item, dir.File("t.exp"));
  EXPECT_EQ(b.item.Header(), "  first  \n\nthird");
  // b is a new item and the template has no footer lines, so the footer is empty.
  EXPECT_EQ(b.item.Footer(), "");
}

TEST(OptionTemplateReader, StyleSectionsLoadInSortedNameOrder) {
  TScratchDir dir;
  TItem a;
  SetEveryOption(a.item, aeXLS);
  a.item.XLSStripFormats().Clear();
  // Twelve styles, sizes 30 to 41, so the style section numbers pass 9.
  for (int i = 0; i < 12; ++i) a.item.XLSStripFormats().Add().Font().Size = 30 + i;
  SaveOptionTemplate(a.item, dir.File("t.exp"));
  TItem b;
  LoadOptionTemplate(b.item, dir.File("t.exp"));
  ASSERT_EQ(b.item.XLSStripFormats().Count(), 12);
  // The sections are written with leading zeros, so their sorted names keep the written order.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(b.item.XLSStripFormats()[i].Font().Size, 30 + i);

  // Hand-written numbers without leading zeros: "10" sorts before "2".
  WriteText(dir.File("h.exp"),
            "[GENERAL]\nExportType=0\n[xls_style_2]\nFontSize=2\n[XLS_STYLE_10]\nFontSize=10\n");
  TItem c;
  SetEveryOption(c.item, aeXLS);
  LoadOptionTemplate(c.item, dir.File("h.exp"));
  ASSERT_EQ(c.item.XLSStripFormats().Count(), 2);
  EXPECT_EQ(c.item.XLSStripFormats()[0].Font().Size, 10);
  EXPECT_EQ(c.item.XLSStripFormats()[1].Font().Size, 2);
  // Formats read take the format reader's defaults, not the item's values.
  EXPECT_EQ(c.item.XLSStripFormats()[0].Font().Name, "arial");
}

TEST(OptionTemplateReader, FieldSectionsMatchWithoutRegardToCaseAndTakeTheReadersDefaults) {
  TScratchDir dir;
  WriteText(dir.File("t.exp"),
            "[GENERAL]\nExportType=0\n[xls_field_Price]\nFontSize=17\nAggregate=2\n[XLS_FIELD_GHOST]\nFontSize=1\n");
  TItem a;
  // Values the load must overwrite (price) or keep (id, whose field has no section).
  a.Field("price").XLSFieldFormat->Font().Name = "Verdana";
  a.Field("id").XLSFieldFormat->Font().Size = 33;
  LoadOptionTemplate(a.item, dir.File("t.exp"));
  EXPECT_EQ(a.Field("price").XLSFieldFormat->Font().Size, 17);
  EXPECT_EQ(a.Field("price").XLSFieldFormat->Font().Name, "arial");
  // The file's Aggregate value 2 loads as aggAvg.
  EXPECT_EQ(a.Field("price").XLSFieldFormat->Aggregate, aggAvg);
  EXPECT_EQ(a.Field("id").XLSFieldFormat->Font().Size, 33);  // no section: unchanged
}

TEST(OptionTemplateReader, APdfTemplateOfAStandardFormatKeepsThatFormatsSize) {
  TScratchDir dir;
  WriteText(dir.File("t.exp"),
            "[GENERAL]\nExportType=7\n[PDF]\nPageFormat=3\nPageWidth=1000\nPageHeight=10\nPageMarginLeft=11\n");
  TExportTable t(false);
  // The item starts with a user size and a width of 500, which the standard format replaces with
  // its own.
  t.SetPDFPageFormat(pfUser);
  t.PDFPageWidthDots = 500;
  t.PDFMarginRightDots = 77;
  LoadOptionTemplate(t, dir.File("t.exp"));
  EXPECT_EQ(t.PDFPageFormat(), pfA4);
  EXPECT_EQ(t.PDFPageWidthDots, 595);
  EXPECT_EQ(t.PDFPageHeightDots, 841);
  EXPECT_EQ(t.PDFMarginLeftDots, 11);
  EXPECT_EQ(t.PDFMarginRightDots, 77);  // missing: the item's own points
}

TEST(OptionTemplateReader, AMissingKeyLeavesAnInchMarginOnItsPoint) {
  // 85 points show as 1.18 inches, which convert back to 84: a missing key must not move it.
  TScratchDir dir;
  // The file names the inch units but holds no margin key.
  WriteText(dir.File("t.exp"), "[GENERAL]\nExportType=7\n[PDF]\nPageUnits=0\n");
  TExportTable t(false);
  t.PDFMarginLeftDots = 85;
  LoadOptionTemplate(t, dir.File("t.exp"));
  EXPECT_EQ(t.PDFMarginLeftDots, 85);
}

TEST(OptionTemplateReader, SqlAndCsvCharactersFollowTheirRules) {
  struct Case {
    const char* term;
    const char* expected;
  } cases[] = {{";;", ";"}, {"", ""}, {"GO", "G"}};
  TScratchDir dir;
  for (const Case& c : cases) {
    WriteText(dir.File("s.exp"), std::string("[GENERAL]\nExportType=12\n[SQL]\nStatementTerm=") + c.term + "\n");
    TExportTable t(false);
    LoadOptionTemplate(t, dir.File("s.exp"));
    EXPECT_EQ(t.Get<&TSQLOptions::StatementTerm>(), c.expected) << c.term;
  }
  // "#" followed by a decimal character code gives that character: 9 is a tab and 39 an
  // apostrophe.
  WriteText(dir.File("c.exp"), "[GENERAL]\nExportType=8\n[CSV]\nComma=#9\nQuote=#39\n");
  TExportTable t(false);
  LoadOptionTemplate(t, dir.File("c.exp"));
  EXPECT_EQ(t.Get<&TCSVOptions::CSVComma>(), '\t');
  EXPECT_EQ(t.Get<&TCSVOptions::CSVQuote>(), '\'');
}

TEST(OptionTemplateReader, AMissingFileLoadsAsATemplateWithoutSections) {
  TScratchDir dir;
  // One type with per-field Excel formats, one with HTML options, one with widths and alignments.
  for (TAllowedExport type : {aeXLS, aeHTML, aeTXT}) {
    TItem a;
    SetEveryOption(a.item, type);
    a.Field("id").NotExported = false;
    TOptionTemplateView view = TemplateViewOf(a.item);
    LoadOptionTemplate(a.item, view, dir.File("none.exp"));
    // Options read through setters keep their values.
    EXPECT_EQ(a.item.ExportType(), type);
    EXPECT_EQ(a.item.SkipRecCount(), 3);
    // SkipRecCount 3 and the "0000" format are what SetEveryOption sets; lists read from sections
    // are emptied instead.
    EXPECT_EQ(a.item.IntegerFormat(), "0000");
    EXPECT_TRUE(view.UserFormats.empty());
    EXPECT_FALSE(a.Field("id").CustomFormat);
    EXPECT_TRUE(view.ExportedFields.empty());
    EXPECT_TRUE(a.Field("id").NotExported);
    EXPECT_EQ(a.item.Header(), "");
    EXPECT_EQ(a.item.Footer(), "");
    EXPECT_EQ(a.Field("id").Caption, "");
    if (type == aeXLS) {
      EXPECT_EQ(a.item.XLSStripFormats().Count(), 0);
      // The style list is emptied and the strip type falls back to ssRow.
      EXPECT_EQ(a.item.XLSStripType(), ssRow);
    }
    if (type == aeHTML) {
      THTMLOptions fixed;
      TTableOptions table;
      EXPECT_EQ(a.item.HTMLTemplate(), htCustom);
      EXPECT_EQ(a.item.HTMLFontName(), "arial");
      // Absent table keys take the table options' defaults, as a new TTableOptions gives them.
      EXPECT_EQ(a.item.Get<&THTMLTableSpacing::CellPadding>(), table.CellPadding());
      // The title keeps the value SetEveryOption gave it, and multi-file export stays on.
      EXPECT_EQ(a.item.Get<&THTMLPageOptions::Title>(), "Orders of the week");
      EXPECT_TRUE(a.item.HTMLUseMultiFileExport());
    }
    if (type == aeTXT) {
      EXPECT_EQ(a.Field("id").Width, 0);
      EXPECT_EQ(a.Field("id").Align, ecaLeft);
    }
  }
}

TEST(OptionTemplateReader, ABadColourStopsTheLoadAndKeepsWhatWasReadBefore) {
  TScratchDir dir;
  WriteText(dir.File("t.exp"),
            "[GENERAL]\nExportType=7\nSkipRecCount=5\n[PDF]\nGridLineWidth=4\n"
            "[PDF_OPTION_HEADER]\nFontSize=20\n[PDF_OPTION_CAPTION]\nFontColor=bogus\n[PDF_OPTION_DATA]\nFontSize=30\n");
  TExportTable t(false);
  try {
    LoadOptionTemplate(t, dir.File("t.exp"));
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'bogus' is not a valid integer value");
  }
  // Everything read before the bad colour stays in the item; nothing is rolled back.
  EXPECT_EQ(t.ExportType(), aePDF);
  EXPECT_EQ(t.SkipRecCount(), 5);
  EXPECT_EQ(t.Get<&TPDFTableSpacing::GridLineWidth>(), 4);
  EXPECT_EQ(t.PDFHeaderFont().FontSize, 20);
  // The data font's section comes after the error, so its size stays 10.
  EXPECT_EQ(t.PDFDataFont().FontSize, 10);
}

TEST(OptionTemplateReader, TheSharedItemSkipsFieldsCaptionsAndExcelFieldSections) {
  TScratchDir dir;
  WriteText(dir.File("t.exp"),
            "[GENERAL]\nExportType=0\n[FIELDS]\nfield0=id\n[CAPTIONS]\nid=Number\n[WIDTH]\nid=40\n"
            "[XLS_FIELD_ID]\nFontSize=40\n[XLS_STYLE_000]\nFontSize=12\n[USER_FORMATS]\nid=00\n");
  TItem a(true);
  // name is exported before the load; the shared item ignores FIELDS, so it stays exported and id
  // stays off.
  a.Field("name").NotExported = false;
  TOptionTemplateView view = TemplateViewOf(a.item, true);
  LoadOptionTemplate(a.item, view, dir.File("t.exp"));
  EXPECT_TRUE(a.Field("id").NotExported);
  EXPECT_FALSE(a.Field("name").NotExported);
  // The caption, width and Excel field format keep their prior values since those sections are
  // skipped.
  EXPECT_EQ(a.Field("id").Caption, "id");
  EXPECT_NE(a.Field("id").Width, 40);
  EXPECT_NE(a.Field("id").XLSFieldFormat->Font().Size, 40);
  // Style sections are still read by the shared item.
  ASSERT_EQ(a.item.XLSStripFormats().Count(), 1);
  EXPECT_TRUE(a.Field("id").CustomFormat);  // user formats are read always
}

TEST(OptionTemplateReader, ReportsEachChangedOptionByName) {
  TScratchDir dir;
  TItem a;
  SetEveryOption(a.item, aeXLS);
  SaveOptionTemplate(a.item, dir.File("t.exp"));
  TItem b;
  b.item.SetExportType(aeCSV);
  // b's one style makes the load delete it before appending the template's three.
  b.item.XLSStripFormats().Add();
  TChangeLog log;
  log.Attach(b.item);
  LoadOptionTemplate(b.item, dir.File("t.exp"));
  for (const char* name : {"ExportType", "SkipRecCount", "IntegerFormat", "Header", "XLSSheetTitle", "XLSStripType"})
    EXPECT_EQ(log.Count(name), 1) << name;
  // One deletion and three appends.
  EXPECT_EQ(log.Count("XLSStripFormats"), 4);
  // The header format's values are changed in place, which the log does not see as a change.
  EXPECT_EQ(log.Count("XLSHeaderFormat"), 0);  // formats change in place
  EXPECT_EQ(log.Count("ShowFile"), 1);
  EXPECT_EQ(log.Count("AllowCaptions"), 1);

  // Loading the same template again changes nothing, so reports nothing but the style list.
  log.Names.clear();
  LoadOptionTemplate(b.item, dir.File("t.exp"));
  for (const auto& n : log.Names) EXPECT_EQ(n, "XLSStripFormats");
}

TEST(OptionTemplateReader, AnHtmlTemplateSetsTheCustomColourTemplateAndTheFixedDefaults) {
  TScratchDir dir;
  // Fixed defaults apply to keys the file lacks; the key set shows a name colour, a hex colour and
  // an attribute text with its own "=".
  WriteText(dir.File("t.exp"), "[GENERAL]\nExportType=3\n[HTML]\nFileRecCount=25\nLinkColor=clLime\n"
                               "BodyAdvanced=a=1\nBackgroundColor=$000000FF\n");
  TExportTable t(false);
  // The gray colour template must give way to the custom one.
  t.SetHTMLTemplate(htGray);
  // 9 is not in the file, so unlike a missing PDF margin it does not survive the load.
  t.Set<&THTMLTableSpacing::CellPadding>(9);
  LoadOptionTemplate(t, dir.File("t.exp"));
  EXPECT_EQ(t.HTMLTemplate(), htCustom);
  // A count of 25 turns multi-file export on.
  EXPECT_TRUE(t.HTMLUseMultiFileExport());
  EXPECT_EQ(t.Get<&THTMLPageSetOptions::FileRecCount>(), 25);
  EXPECT_EQ(t.HTMLLinkColor(), clLime);
  // "$000000FF" loads as clRed.
  EXPECT_EQ(t.HTMLBackgroundColor(), clRed);
  EXPECT_EQ(t.Get<&THTMLBodyOptions::AdvancedAttributes>(), "a=1");
  EXPECT_EQ(t.Get<&THTMLTableSpacing::CellPadding>(), 4);  // the table options' own default
}
