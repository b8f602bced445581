// The export run's copy of an item's settings into the exporter of its format, and the texts of
// durations. No server is needed here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExportFormats.h"
#include "ExportRun.h"
#include "files.h"
#include "jobs_test_util.h"

using namespace jobs_test;

namespace {

// Appends one field to the item. The flag is stored inverted, so exported false sets NotExported.
void AddField(TExportTable& t, const std::string& name, const std::string& caption, int width, TVortaColAlign align,
              const std::string& format, bool exported) {
  TExportField& f = t.Fields.Add();
  f.FieldName = name;
  f.Caption = caption;
  f.Width = width;
  f.Align = align;
  f.UserFormat = format;
  f.NotExported = !exported;
}

// An item with three fields: two exported, one not; one field without a caption.
void FillFields(TExportTable& t) {
  // The three fields are: right-aligned with a caption and a format; centred with neither;
  // left-aligned and not exported but with a caption.
  AddField(t, "id", "Number", 7, ecaRight, "#0", true);
  AddField(t, "name", "", 20, ecaCenter, "", true);
  AddField(t, "secret", "Hidden", 5, ecaLeft, "", false);
}

// ----------------------------------------------------------------------------------------------
// Durations

struct DurationCase {
  std::int64_t ms;
  const char* text;
};

class DurationTextTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(DurationTextTest, SplitsIntoTheLargestUnitsAndKeepsThePluralWords) {
  EXPECT_EQ(TExportRun::FormatDurationMs(GetParam().ms), GetParam().text);
}

// The largest units are taken out first. Once one shows, every smaller unit follows, even at zero:
// 61500 ms is 1 minute, 1 second and 500 ms. The unit words stay plural ("1 seconds"). 90061001 ms
// is one of each unit from days down, and a negative duration is written as its size.
INSTANTIATE_TEST_SUITE_P(
    Cases, DurationTextTest,
    ::testing::Values(DurationCase{0, "0 milliseconds"}, DurationCase{850, "850 milliseconds"},
                      DurationCase{999, "999 milliseconds"}, DurationCase{1000, "1 seconds 0 milliseconds"},
                      DurationCase{59999, "59 seconds 999 milliseconds"},
                      DurationCase{60000, "1 minutes 0 seconds 0 milliseconds"},
                      DurationCase{61500, "1 minutes 1 seconds 500 milliseconds"},
                      DurationCase{3600000, "1 hours 0 minutes 0 seconds 0 milliseconds"},
                      DurationCase{86399999, "23 hours 59 minutes 59 seconds 999 milliseconds"},
                      DurationCase{90061001, "1 days 1 hours 1 minutes 1 seconds 1 milliseconds"},
                      DurationCase{-1500, "1 seconds 500 milliseconds"}));

TEST(DurationText, TakesTheWholeMillisecondsBetweenTwoMomentsInEitherOrder) {
  // The two moments straddle midnight, half a second before it and 61 seconds after it: 61500 ms
  // in all. The text is the same whichever moment comes first.
  const TDateTime start = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 500);
  const TDateTime end = EncodeDate(2024, 3, 1) + EncodeTime(0, 1, 1, 0);
  EXPECT_EQ(TExportRun::FormatDuration(start, end), "1 minutes 1 seconds 500 milliseconds");
  EXPECT_EQ(TExportRun::FormatDuration(end, start), "1 minutes 1 seconds 500 milliseconds");
  // 0.85 / 86400 of a day is 850 ms, since a day has 86400 seconds.
  EXPECT_EQ(TExportRun::FormatDuration(start, start + 0.85 / 86400), "850 milliseconds");
}

// ----------------------------------------------------------------------------------------------
// The components

TEST(ExportComponents, StartWithTheMainWindowsSettings) {
  TExportComponents c;
  // The exporter of every format with display formats starts with the same ones.
  for (const TExportFormat& format : ExportFormats()) {
    // Only rows with a formats page are checked, and ExporterFor must give a component for each of
    // them.
    if (!format.FormatsPage) continue;
    TVorta* e = c.ExporterFor(format.Type);
    ASSERT_NE(e, nullptr) << format.Name;
    EXPECT_EQ(e->Formats.CurrencyFormat(), "00.00$") << format.Name;
    EXPECT_EQ(e->Formats.NullString(), "null") << format.Name;
  }
  EXPECT_TRUE(c.XLSExp.Options.CaptionsFormat().Font().HasStyle(xfsBold));
  EXPECT_EQ(c.XLSExp.Options.SheetTitle(), "Sheet 1");
  EXPECT_EQ(c.RTFExp.Options.DefaultFont().Name, "Arial");
  EXPECT_EQ(c.RTFExp.Options.DefaultFont().Size, 11);
  EXPECT_FALSE(c.RTFExp.Options.DefaultFont().HasStyle(fsBold));
  EXPECT_TRUE(c.RTFExp.Options.HeaderFont().HasStyle(fsBold));
  EXPECT_EQ(c.HTMLExp.Header.Text(), "<br>\n");
  EXPECT_EQ(c.HTMLExp.TableOptions().TableBgColor(), 15497728);
  EXPECT_EQ(c.HTMLExp.HTMLOptions().BackgroundColor(), 10040115);
  EXPECT_EQ(c.HTMLExp.HTMLOptions().TextFont().Size, 12);
  EXPECT_EQ(c.ASCIIExp.CSVComma, ',');
  EXPECT_EQ(c.ClipboardExp.Separator, ',');
  EXPECT_EQ(c.SQLExp.CommitStatement, "COMMIT WORK;");
  EXPECT_EQ(c.LaTeXExp.Options.DocumentParams, "a4paper");
  // The PDF left margin is compared in dots against 1.17 inches converted by UnitsToDot.
  EXPECT_EQ(c.PDFExp.Options().PageOptions().MarginLeftDots(), UnitsToDot(unInch, 1.17));
}

struct FormatCase {
  TAllowedExport type;
  const char* exporter;
};

class ExporterByFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExporterByFormatTest, EachFormatHasItsComponent) {
  TExportComponents c;
  // Word and RTF share one exporter class, and TXT, CSV, DIFF and Sylk share another. ExporterFor
  // maps several formats onto one component.
  TVorta* e = c.ExporterFor(GetParam().type);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->ClassName().c_str(), GetParam().exporter);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExporterByFormatTest,
    ::testing::Values(FormatCase{aeXLS, "TVortaXLS"}, FormatCase{aeWord, "TVortaRTF"}, FormatCase{aeRTF, "TVortaRTF"},
                      FormatCase{aeHTML, "TVortaHTML"}, FormatCase{aeTXT, "TVortaASCII"},
                      FormatCase{aeXML, "TVortaXML"}, FormatCase{aeDBF, "TVortaDBF"}, FormatCase{aePDF, "TVortaPDF"},
                      FormatCase{aeCSV, "TVortaASCII"}, FormatCase{aeDIFF, "TVortaASCII"},
                      FormatCase{aeSylk, "TVortaASCII"}, FormatCase{aeLaTeX, "TVortaLaTeX"},
                      FormatCase{aeSQL, "TVortaSQL"}, FormatCase{aeClipboard, "TVortaClipboard"}));

TEST(ExportComponents, NoFormatHasNoExporter) {
  TExportComponents c;
  // Neither the lookup nor PrepareExporter yields an exporter for aeNone; both return null instead
  // of failing.
  EXPECT_EQ(c.ExporterFor(aeNone), nullptr);
  TExportRun run(c);
  TExportTable t(false);
  t.SetExportType(aeNone);
  EXPECT_EQ(run.PrepareExporter(t), nullptr);
}

// ----------------------------------------------------------------------------------------------
// General settings

class GeneralSettingsTest : public ::testing::Test {
protected:
  TExportComponents c;
  TExportRun run{c};
  TExportTable t{false};
  TempDir dir;
};

TEST_F(GeneralSettingsTest, CopiesLimitsFieldsCaptionsFormatsHeaderAndFooter) {
  FillFields(t);
  t.SetExportType(aeCSV);
  t.FileName = dir / "out.csv";
  t.SetGoToFirstRecord(false);
  t.SetSkipRecCount(3);
  t.SetExportRecCount(9);
  t.SetAllowCaptions(false);
  t.SetIntegerFormat("0000");
  t.SetNullString("(none)");
  t.SetBooleanTrue("yes");
  t.SetHeader("first\nsecond");
  t.SetFooter("");

  // PrepareExporter picks the component for the item's type and copies the item's settings into
  // it. For CSV that is the ASCII exporter of the components.
  TVorta* e = run.PrepareExporter(t);
  ASSERT_EQ(e, &c.ASCIIExp);
  EXPECT_FALSE(e->GoToFirstRecord);
  EXPECT_EQ(e->SkipRecCount, 3);
  EXPECT_EQ(e->ExportRecCount, 9);
  EXPECT_FALSE(e->AllowCaptions);
  EXPECT_EQ(e->FileName, dir / "out.csv");
  // ExportedFields lists only exported fields, so secret is left out here, while the captions
  // below still list it.
  EXPECT_EQ(e->ExportedFields.Text(), "id\nname\n");
  // An empty caption or format leaves no entry; fields that are not exported still get theirs.
  EXPECT_EQ(e->Captions.Text(), "id=Number\nsecret=Hidden\n");
  EXPECT_EQ(e->UserFormats.Text(), "id=#0\n");
  EXPECT_EQ(e->Formats.IntegerFormat(), "0000");
  EXPECT_EQ(e->Formats.NullString(), "(none)");
  EXPECT_EQ(e->Formats.BooleanTrue(), "yes");
  // The two-line header comes back with a line end after each line. An empty footer gives no lines
  // at all.
  EXPECT_EQ(e->Header.Text(), "first\nsecond\n");
  EXPECT_EQ(e->Footer.Count(), 0);
}

struct ColumnListsCase {
  TAllowedExport type;
  const char* widths;
  const char* aligns;
};

class ColumnListsTest : public ::testing::TestWithParam<ColumnListsCase> {};

// An empty expected text means the format gets no entries. By the cases, widths go to XLS, Word,
// RTF, TXT and PDF. Alignments go to Word, RTF, TXT, HTML and PDF, as R, C and L for the right,
// centre and left alignments that FillFields sets.
TEST_P(ColumnListsTest, WidthsAndAlignmentsGoOnlyToTheFormatsThatUseThem) {
  TExportComponents c;
  TExportRun run(c);
  TExportTable t(false);
  FillFields(t);
  t.SetExportType(GetParam().type);
  TVorta* e = run.PrepareExporter(t);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ColumnsWidth.Text(), GetParam().widths);
  EXPECT_EQ(e->ColumnsAlign.Text(), GetParam().aligns);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ColumnListsTest,
    ::testing::Values(ColumnListsCase{aeXLS, "id=7\nname=20\nsecret=5\n", ""},
                      ColumnListsCase{aeWord, "id=7\nname=20\nsecret=5\n", "id=R\nname=C\nsecret=L\n"},
                      ColumnListsCase{aeRTF, "id=7\nname=20\nsecret=5\n", "id=R\nname=C\nsecret=L\n"},
                      ColumnListsCase{aeTXT, "id=7\nname=20\nsecret=5\n", "id=R\nname=C\nsecret=L\n"},
                      ColumnListsCase{aeHTML, "", "id=R\nname=C\nsecret=L\n"}, ColumnListsCase{aeCSV, "", ""},
                      ColumnListsCase{aePDF, "id=7\nname=20\nsecret=5\n", "id=R\nname=C\nsecret=L\n"},
                      ColumnListsCase{aeSQL, "", ""}, ColumnListsCase{aeDBF, "", ""},
                      ColumnListsCase{aeClipboard, "", ""}));

// The exported fields go to the exporter in the order the user set (names kept beside the item),
// whatever the order of the item's fields.
struct FieldOrderCase {
  const char* name;
  std::vector<std::string> order;
  const char* exported;  // the exporter's ExportedFields
};

class FieldOrderTest : public ::testing::TestWithParam<FieldOrderCase> {};

TEST_P(FieldOrderTest, ExportedFieldsFollowTheUsersOrder) {
  TExportComponents c;
  TExportRun run(c);
  TExportTable t(false);
  // Two fields of one name, as a query may return them; "note" is not exported.
  AddField(t, "id", "", 0, ecaLeft, "", true);
  AddField(t, "name", "", 0, ecaLeft, "", true);
  AddField(t, "id", "", 0, ecaLeft, "", true);
  AddField(t, "note", "", 0, ecaLeft, "", false);
  AddField(t, "price", "", 0, ecaLeft, "", true);
  t.SetExportType(aeCSV);
  // The second argument is the user's order of names; the cases below show how it is applied.
  TVorta* e = run.PrepareExporter(t, GetParam().order);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ExportedFields.Text(), GetParam().exported);
  // Captions and formats stay by name and in field order.
  EXPECT_EQ(e->Captions.Count(), 0);
}

// In NamesInAnyLetterCase, PRICE and Name match price and name, then both id fields follow in
// field order. In GoneAndHiddenNamesPassedOver, gone matches nothing and note is not exported. id
// takes the first id, price takes price, and the second price finds none left. name and the second
// id follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldOrderTest,
    ::testing::Values(FieldOrderCase{"NoOrderIsFieldOrder", {}, "id\nname\nid\nprice\n"},
                      FieldOrderCase{"Reordered", {"price", "id", "name", "id"}, "price\nid\nname\nid\n"},
                      FieldOrderCase{"NamesInAnyLetterCase", {"PRICE", "Name"}, "price\nname\nid\nid\n"},
                      // Fields the order does not name follow in field order.
                      FieldOrderCase{"UnnamedFieldsFollow", {"price"}, "price\nid\nname\nid\n"},
                      // A name takes one field; names of fields gone or not exported are passed over.
                      FieldOrderCase{"GoneAndHiddenNamesPassedOver",
                                     {"gone", "note", "id", "price", "price"},
                                     "id\nprice\nname\nid\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeneralSettingsTest, ACSVItemAfterATXTItemSwitchesTheSameExporterAndPassesNoWidths) {
  FillFields(t);
  t.SetExportType(aeTXT);
  // The TXT item is prepared first, so the shared ASCII exporter holds its widths before the CSV
  // item uses the same component.
  ASSERT_EQ(run.PrepareExporter(t), &c.ASCIIExp);
  EXPECT_EQ(c.ASCIIExp.ExportType(), etTXT);

  TExportTable csv(false);
  AddField(csv, "id", "", 99, ecaLeft, "", true);
  AddField(csv, "other", "", 42, ecaLeft, "", true);
  csv.SetExportType(aeCSV);
  ASSERT_EQ(run.PrepareExporter(csv), &c.ASCIIExp);
  EXPECT_EQ(c.ASCIIExp.ExportType(), etCSV);
  // The lists of the TXT item stay as they were: nothing of the CSV item is added.
  EXPECT_EQ(c.ASCIIExp.ColumnsWidth.Text(), "id=7\nname=20\nsecret=5\n");
  // ExportedFields, unlike the widths, is replaced by the CSV item's fields.
  EXPECT_EQ(c.ASCIIExp.ExportedFields.Text(), "id\nother\n");
}

TEST_F(GeneralSettingsTest, TheItemsWidthPassChoiceHoldsWhateverTypeThePreviousItemLeft) {
  TExportTable csv(false);
  csv.SetExportType(aeCSV);
  // The CSV item leaves the ASCII exporter in CSV mode. The TXT item's width pass choice and
  // spacing must still arrive after the type changes back.
  run.PrepareExporter(csv);
  t.SetExportType(aeTXT);
  t.Set<&TTXTOptions::AutoCalcColWidth>(false);
  t.Set<&TTXTOptions::TXTSpacing>(4);
  run.PrepareExporter(t);
  EXPECT_EQ(c.ASCIIExp.ExportType(), etTXT);
  EXPECT_FALSE(c.ASCIIExp.AutoCalcColWidth);
  EXPECT_EQ(c.ASCIIExp.TXTSpacing, 4);
}

TEST_F(GeneralSettingsTest, CSVCharactersAndQuotingAreCopied) {
  t.SetExportType(aeCSV);
  t.Set<&TCSVOptions::CSVComma>(';');
  t.Set<&TCSVOptions::CSVQuote>('\'');
  t.Set<&TCSVOptions::CSVQuoteStrings>(false);
  run.PrepareExporter(t);
  EXPECT_EQ(c.ASCIIExp.CSVComma, ';');
  EXPECT_EQ(c.ASCIIExp.CSVQuote, '\'');
  EXPECT_FALSE(c.ASCIIExp.CSVQuoteStrings);
}

TEST_F(GeneralSettingsTest, AMissingOutputFolderIsCreatedOneLevelDeep) {
  t.SetExportType(aeCSV);
  t.FileName = dir / "new/out.csv";
  // PrepareExporter creates only the one missing folder at the end of the path.
  run.PrepareExporter(t);
  EXPECT_TRUE(DirectoryExists(dir / "new"));
  // Two missing levels are left to the exporter, which creates them or names the folder.
  t.FileName = dir / "a/b/out.csv";
  run.PrepareExporter(t);
  EXPECT_FALSE(DirectoryExists(dir / "a"));
}

TEST_F(GeneralSettingsTest, TheClipboardTakesNoFileName) {
  t.SetExportType(aeClipboard);
  t.FileName = dir / "nothere/clip.txt";
  TVorta* e = run.PrepareExporter(t);
  ASSERT_EQ(e, &c.ClipboardExp);
  // The item's file name is not passed on and its folder is not made, since the clipboard writes
  // no file.
  EXPECT_EQ(e->FileName, "");
  EXPECT_FALSE(DirectoryExists(dir / "nothere"));
}

// ----------------------------------------------------------------------------------------------
// Settings of the formats

TEST(FormatSettings, ExcelStripStylesAreCopiedOnlyForStripedSheets) {
  TExportComponents c;
  TExportRun run(c);
  TExportTable t(false);
  t.SetExportType(aeXLS);
  t.Set<&TXLSSheetOptions::SheetTitle>("Orders");
  t.Set<&TXLSSheetOptions::PageHeader>("Head");
  t.XLSStripFormats().Add();
  t.XLSStripFormats().Add();
  t.XLSHeaderFormat().Font().Size = 17;
  t.Set<&TXLSSheetOptions::StripType>(ssNone);
  c.XLSExp.StripStyles.Add();
  // With no stripes, the item's strip styles are not copied, so the one style added to the
  // component beforehand stays.
  run.PrepareExporter(t);
  EXPECT_EQ(c.XLSExp.Options.SheetTitle(), "Orders");
  EXPECT_EQ(c.XLSExp.Options.PageHeader, "Head");
  EXPECT_EQ(c.XLSExp.Options.HeaderFormat().Font().Size, 17);
  EXPECT_EQ(c.XLSExp.StripStyles.Count(), 1);  // kept from before

  t.Set<&TXLSSheetOptions::StripType>(ssRow);
  run.PrepareExporter(t);
  EXPECT_EQ(c.XLSExp.StripType, ssRow);
  // With row stripes, the item's two strip styles replace the component's list.
  EXPECT_EQ(c.XLSExp.StripStyles.Count(), 2);
  // A copy: the item keeps its own objects.
  EXPECT_NE(&c.XLSExp.Options.HeaderFormat(), &t.XLSHeaderFormat());
}

TEST(FormatSettings, RTFFontsAndOrientationAreCopies) {
  TExportComponents c;
  TExportRun run(c);
  TExportTable t(false);
  t.SetExportType(aeWord);
  t.RTFDefaultFont().Name = "Courier";
  t.RTFDefaultFont().Size = 9;
  t.RTFHeaderFont().Name = "Times";
  t.Set<&TRTFPageOptions::PageOrientation>(poLandscape);
  run.PrepareExporter(t);
  EXPECT_EQ(c.RTFExp.Options.DefaultFont(), t.RTFDefaultFont());
  EXPECT_EQ(c.RTFExp.Options.HeaderFont().Name, "Times");
  EXPECT_EQ(c.RTFExp.Options.PageOrientation, poLandscape);
  // Changing the item's font after preparing leaves the component's font at size 9, so the font
  // was copied, not shared.
  t.RTFDefaultFont().Size = 30;
  EXPECT_EQ(c.RTFExp.Options.DefaultFont().Size, 9);
}

TEST(FormatSettings, TwoHTMLItemsEachGetTheirOwnColours) {
  TExportComponents c;
  TExportRun run(c);
  TExportTable a(false), b(false);
  // One component serves both items, so whatever the second item sets must replace what the first
  // item left.
  for (TExportTable* t : {&a, &b}) t->SetExportType(aeHTML);
  a.SetHTMLTemplate(htBW);
  b.SetHTMLTemplate(htClassic);
  b.SetHTMLTableBgColor(0x123456);
  b.SetHTMLUseMultiFileExport(false);
  b.Set<&THTMLPageSetOptions::FileRecCount>(50);
  a.SetHTMLUseMultiFileExport(true);
  a.Set<&THTMLPageSetOptions::FileRecCount>(25);
  a.Set<&THTMLPageOptions::Title>("Alpha");
  a.Set<&THTMLBodyOptions::AdvancedAttributes>("x=1\ny=2");
  a.Set<&THTMLPageSetOptions::NextLinkTitle>("Onward");

  run.PrepareExporter(a);
  EXPECT_EQ(c.HTMLExp.Title, "Alpha");
  // With multi-file export on, the item's records per file become MaxRecords.
  EXPECT_EQ(c.HTMLExp.MaxRecords(), 25);
  EXPECT_EQ(c.HTMLExp.Navigation().NextLinkTitle, "Onward");
  EXPECT_EQ(c.HTMLExp.HTMLOptions().AdvancedAttributes().Text(), "x=1\ny=2\n");
  EXPECT_EQ(c.HTMLExp.HTMLOptions().BackgroundColor(), a.HTMLBackgroundColor());
  EXPECT_EQ(c.HTMLExp.TableOptions().TableBgColor(), a.HTMLTableBgColor());
  EXPECT_EQ(c.HTMLExp.HTMLOptions().TextFont().Name, a.HTMLFontName());

  run.PrepareExporter(b);
  EXPECT_EQ(c.HTMLExp.MaxRecords(), 0);  // multi-file export off
  // The second item's explicit table colour replaces the first item's colour.
  EXPECT_EQ(c.HTMLExp.TableOptions().TableBgColor(), 0x123456);
  EXPECT_EQ(c.HTMLExp.HTMLOptions().BackgroundColor(), b.HTMLBackgroundColor());
  EXPECT_EQ(c.HTMLExp.HTMLOptions().TextFont().Color, b.HTMLFontColor());
  EXPECT_NE(a.HTMLBackgroundColor(), b.HTMLBackgroundColor());
}

TEST(FormatSettings, XMLStandaloneAndEncoding) {
  TExportComponents c;
  TExportRun run(c);
  TExportTable t(false);
  t.SetExportType(aeXML);
  t.Set<&TXMLDeclaration::StandAlone>(false);
  t.Set<&TXMLDeclaration::Encoding>("ISO-8859-1");
  run.PrepareExporter(t);
  EXPECT_FALSE(c.XMLExp.Options.StandAlone);
  EXPECT_EQ(c.XMLExp.Options.Encoding, "ISO-8859-1");
  // The version is not an item setting, so it stays as the component had it.
  EXPECT_EQ(c.XMLExp.Options.Version, "1.0");
}

struct TermCase {
  const char* text;
  char term;
};

class SQLTerminatorTest : public ::testing::TestWithParam<TermCase> {};

TEST_P(SQLTerminatorTest, TheFirstCharacterOrNone) {
  TExportComponents c;
  TExportRun run(c);
  TExportTable t(false);
  t.SetExportType(aeSQL);
  t.Set<&TSQLOptions::StatementTerm>(GetParam().text);
  t.SetSQLTableName("target");
  t.Set<&TSQLOptions::CreateTable>(true);
  t.Set<&TSQLOptions::CommitRecCount>(10);
  t.Set<&TSQLOptions::CommitAfterScript>(false);
  t.Set<&TSQLOptions::CommitStatement>("COMMIT;");
  run.PrepareExporter(t);
  // Only the first character of the item's text is used: ";;" gives ';', and an empty text gives
  // the null character.
  EXPECT_EQ(c.SQLExp.StatementTerm, GetParam().term);
  EXPECT_EQ(c.SQLExp.TableName, "target");
  EXPECT_TRUE(c.SQLExp.CreateTable);
  EXPECT_EQ(c.SQLExp.CommitRecCount, 10);
  EXPECT_FALSE(c.SQLExp.CommitAfterScript);
  EXPECT_EQ(c.SQLExp.CommitStatement, "COMMIT;");
}

INSTANTIATE_TEST_SUITE_P(Cases, SQLTerminatorTest,
                         ::testing::Values(TermCase{";;", ';'}, TermCase{"/", '/'}, TermCase{"", '\0'}));

// An item's table name as the wizard sets it (its own table) is quoted by the exporter; a name the
// user typed goes to the exporter as typed.
TEST(SQLTableNameSetting, TheItemsOwnTableOrTheTypedName) {
  TExportComponents c;
  TExportRun run(c);
  TExportTable t(false);
  t.SetExportType(aeSQL);
  t.TableName = "public.dot.ted";
  t.SetSQLTableName("public.dot.ted");
  run.PrepareExporter(t);
  // When the SQL table name equals the item's own table name, the exporter's TableName stays empty
  // and the name goes to SourceTableName instead.
  EXPECT_EQ(c.SQLExp.TableName, "");
  EXPECT_EQ(c.SQLExp.SourceTableName, "public.dot.ted");
  t.SetSQLTableName("\"Odd.Name\"");
  run.PrepareExporter(t);
  // A name that differs from the item's table goes into TableName unchanged, quotes included.
  EXPECT_EQ(c.SQLExp.TableName, "\"Odd.Name\"");
}

// The page of a PDF item, as the item holds it in points.
struct PdfPage {
  // Sizes in dots, as both the item and the exporter's page options report them.
  int width, height, left, right, top, bottom;
};

PdfPage ItemPage(const TExportTable& t) {
  return {t.PDFPageWidthDots,  t.PDFPageHeightDots, t.PDFMarginLeftDots,
          t.PDFMarginRightDots, t.PDFMarginTopDots,  t.PDFMarginBottomDots};
}

void ExpectPage(const TVortaPDF& e, const PdfPage& p) {
  const TVortaPDFPageOptions& o = e.Options().PageOptions();
  EXPECT_EQ(o.WidthDots(), p.width);
  EXPECT_EQ(o.HeightDots(), p.height);
  EXPECT_EQ(o.MarginLeftDots(), p.left);
  EXPECT_EQ(o.MarginRightDots(), p.right);
  EXPECT_EQ(o.MarginTopDots(), p.top);
  EXPECT_EQ(o.MarginBottomDots(), p.bottom);
}

TEST(FormatSettings, PDFMarginsGoOverInWholePointsWhateverTheItemsUnits) {
  TExportComponents c;
  TExportRun run(c);
  TExportTable t(false);
  t.SetExportType(aePDF);
  t.SetPDFPageUnits(unMillimeter);
  t.SetPDFPageMarginLeft(10);
  // The second margin replaces the first, so 30 mm counts. 30 / 25.4 * 72 is about 85.04 points,
  // and the exporter gets 85.
  t.SetPDFPageMarginLeft(30);
  c.PDFExp.Options().PageOptions().Units = unMillimeter;  // whatever the component had
  run.PrepareExporter(t);
  // The component's earlier units are replaced by dots, whatever they were.
  EXPECT_EQ(c.PDFExp.Options().PageOptions().Units, unDot);
  EXPECT_EQ(c.PDFExp.Options().PageOptions().MarginLeftDots(), 85);
  ExpectPage(c.PDFExp, ItemPage(t));
}

TEST(FormatSettings, PDFFontsAndSpacingAreCopied) {
  TExportComponents c;
  TExportRun run(c);
  TExportTable t(false);
  t.SetExportType(aePDF);
  t.PDFHeaderFont().BaseFont = poHelveticaBold;
  t.PDFHeaderFont().FontSize = 14;
  t.PDFDataFont().FontColor = clRed;
  t.Set<&TPDFTableSpacing::ColSpacing>(2.5);
  t.Set<&TPDFTableSpacing::RowSpacing>(1.5);
  t.Set<&TPDFTableSpacing::GridLineWidth>(3);
  run.PrepareExporter(t);
  EXPECT_EQ(c.PDFExp.Options().HeaderFont().BaseFont, poHelveticaBold);
  EXPECT_EQ(c.PDFExp.Options().HeaderFont().FontSize, 14);
  EXPECT_EQ(c.PDFExp.Options().DataFont().FontColor, clRed);
  EXPECT_DOUBLE_EQ(c.PDFExp.Options().ColSpacing, 2.5);
  EXPECT_DOUBLE_EQ(c.PDFExp.Options().RowSpacing, 1.5);
  EXPECT_EQ(c.PDFExp.Options().GridLineWidth, 3);
}

// Items whose pages differ in format and orientation, exported one after another by the same
// component: each gets exactly its own page, whatever the previous item left.
TEST(FormatSettings, EveryPDFItemGetsExactlyItsOwnPageInAnyOrder) {
  TExportTable a4Landscape(false), userLandscape(false), letterPortrait(false), userPortrait(false);
  for (TExportTable* t : {&a4Landscape, &userLandscape, &letterPortrait, &userPortrait}) t->SetExportType(aePDF);
  a4Landscape.SetPDFPageOrientation(poLandscape);
  userLandscape.SetPDFPageUnits(unDot);
  userLandscape.SetPDFPageWidth(500);
  userLandscape.SetPDFPageHeight(300);
  userLandscape.SetPDFPageOrientation(poLandscape);
  letterPortrait.SetPDFPageFormat(pfLetter);
  userPortrait.SetPDFPageUnits(unDot);
  userPortrait.SetPDFPageWidth(400);
  userPortrait.SetPDFPageHeight(700);

  const std::vector<TExportTable*> items = {&a4Landscape, &userLandscape, &letterPortrait, &userPortrait};
  // std::next_permutation, starting from the sorted order, visits all 24 orders of the four items.
  // Each order gets fresh components and a fresh run.
  std::vector<int> order = {0, 1, 2, 3};
  do {
    TExportComponents c;
    TExportRun run(c);
    for (int i : order) {
      SCOPED_TRACE(i);
      run.PrepareExporter(*items[i]);
      // Each item's page is checked right after that item is prepared, so anything left by the
      // item before it would show here.
      ExpectPage(c.PDFExp, ItemPage(*items[i]));
      EXPECT_EQ(c.PDFExp.Options().PageOptions().Orientation(), items[i]->PDFPageOrientation());
    }
  } while (std::next_permutation(order.begin(), order.end()));
  // The landscape A4 item holds its page with the width above the height, and the comparisons
  // above passed those numbers to the exporter.
  EXPECT_GT(a4Landscape.PDFPageWidthDots, a4Landscape.PDFPageHeightDots);
}

}  // namespace
