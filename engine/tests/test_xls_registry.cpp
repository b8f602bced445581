// The format registry: numbering, merging of equal fonts, formats and XFs, the per-sheet lists,
// and the translation of display patterns into number-format codes.
#include <gtest/gtest.h>

#include "xls/XlsFormatRegistry.h"
#include "xls/XlsRecords.h"
#include "xls_test_util.h"

using namespace xlstest;

TEST(XlsRegistry, GeneralWithoutFormatIsTheDefaultXF) {
  TXlsFormatRegistry reg;
  EXPECT_EQ(reg.GetXFIndex("General", nullptr, DataFont()), 15);
  EXPECT_EQ(reg.GetXFIndex("", nullptr, DataFont()), 15);
  EXPECT_EQ(reg.XFormats().Count(), 0);
}

// Registered XFs are numbered from 16, format texts from 50 and fonts from 5 (as WorkbookIndex). A
// second request with an equal font and the same text returns XF 16 again and adds nothing to any
// list.
TEST(XlsRegistry, FirstNumbersAre50And5And16AndEqualRequestsShareThem) {
  TXlsFormatRegistry reg;
  TxlsFormat fmt;
  fmt.Font().Name = "Courier";
  int xf = reg.GetXFIndex("0.00", &fmt, DataFont());
  EXPECT_EQ(xf, 16);
  ASSERT_EQ(reg.Formats().Count(), 1);
  EXPECT_EQ(reg.Formats().Items(0).FormatNo, 50);
  ASSERT_EQ(reg.Fonts().Count(), 1);
  EXPECT_EQ(reg.Fonts().Items(0).WorkbookIndex, 5);
  TxlsFormat same;
  same.Font().Name = "Courier";
  EXPECT_EQ(reg.GetXFIndex("0.00", &same, DataFont()), 16);
  EXPECT_EQ(reg.XFormats().Count(), 1);

  // Another XF with the same font and format text reuses both.
  same.Wrap = true;
  // Only Wrap differs, so a new XF 17 is made. The font and format lists still hold one entry
  // each, and XF 17 points at the same font object as XF 16.
  EXPECT_EQ(reg.GetXFIndex("0.00", &same, DataFont()), 17);
  EXPECT_EQ(reg.Fonts().Count(), 1);
  EXPECT_EQ(reg.Formats().Count(), 1);
  EXPECT_EQ(reg.XFormat(17)->Font, reg.XFormat(16)->Font);
  // A format text alone, without a cell format.
  EXPECT_EQ(reg.GetXFIndex("#,##0", nullptr, DataFont()), 18);
  // The second distinct format text takes the next number, 51.
  EXPECT_EQ(reg.Formats().Items(1).FormatNo, 51);
  // A request without a cell format leaves the XF's font pointer null.
  EXPECT_EQ(reg.XFormat(18)->Font, nullptr);
  // Letter case counts in format texts.
  EXPECT_EQ(reg.GetXFIndex("#,##0", nullptr, DataFont()), 18);
  // The lookup compares texts exactly, so "yyyy" and "YYYY" become two XFs, 19 and 20.
  EXPECT_EQ(reg.GetXFIndex("yyyy", nullptr, DataFont()), 19);
  EXPECT_EQ(reg.GetXFIndex("YYYY", nullptr, DataFont()), 20);
}

TEST(XlsRegistry, AFontEqualToTheDataFontGivesNoFont) {
  TXlsFormatRegistry reg;
  TxlsFormat caption;
  caption.Font().Assign(DataFont());
  caption.Fill().Pattern = ptSolid;
  // The solid fill makes this caption differ from the default look, so it gets XF 16 even though
  // its text is "General" and no format is registered.
  int xf = reg.GetXFIndex("General", &caption, DataFont());
  EXPECT_EQ(xf, 16);
  EXPECT_EQ(reg.XFormat(16)->Font, nullptr);
  EXPECT_EQ(reg.Fonts().Count(), 0);
  EXPECT_EQ(reg.Formats().Count(), 0);
  TBiffRecord r;
  // BuildXFRecord writes the font index as the record's first word and the format number as its
  // second word.
  reg.XFormat(16)->BuildXFRecord(r);
  EXPECT_EQ(r.GetWord(0), 1);  // font 1, the data font
  EXPECT_EQ(r.GetWord(2), 0);  // General

  // A caption that differs only in its font registers one font.
  TxlsFormat bold = caption;
  bold.Font().SetStyle(xfsBold, true);
  EXPECT_EQ(reg.GetXFIndex("General", &bold, DataFont()), 17);
  EXPECT_EQ(reg.Fonts().Count(), 1);
  reg.XFormat(17)->BuildXFRecord(r);
  // The bold variant is the only registered font, so its record carries workbook index 5.
  EXPECT_EQ(r.GetWord(0), 5);
}

// Fonts, formats and XFs are each appended in the order in which they were first requested.
TEST(XlsRegistry, RecordsComeOutInRegistrationOrder) {
  TXlsFormatRegistry reg;
  TxlsFormat a, b;
  a.Font().Name = "A";
  b.Font().Name = "B";
  reg.GetXFIndex("0.0", &a, DataFont());
  reg.GetXFIndex("0.000", &b, DataFont());
  Bytes fonts, formats, xfs;
  reg.AppendFontRecords(fonts);
  reg.AppendFormatRecords(formats);
  reg.AppendXFRecords(xfs);
  auto fr = Records(fonts);
  ASSERT_EQ(fr.size(), 2u);
  EXPECT_EQ(fr[0].Data.back(), 'A');
  EXPECT_EQ(fr[1].Data.back(), 'B');
  // The two FORMAT records are compared as exact bytes, with the "0.0" record ahead of the "0.000"
  // one.
  EXPECT_TRUE(SameBytes(formats, Hex("1E 04 08 00 32 00 03 00 00 30 2E 30  1E 04 0A 00 33 00 05 00 00 30 2E 30 30 30")));
  auto xr = Records(xfs);
  ASSERT_EQ(xr.size(), 2u);
  // The first XF refers to font 5 and format 50, and the second to font 6 and format 51.
  EXPECT_EQ(W(xr[0].Data, 0), 5);
  EXPECT_EQ(W(xr[0].Data, 2), 50);
  EXPECT_EQ(W(xr[1].Data, 0), 6);
  EXPECT_EQ(W(xr[1].Data, 2), 51);
}

// Field entries are keyed by sheet and field name. FindXF matches names regardless of case
// ("PRICE" is found as "price"). It falls back to 15 for a name on another sheet and for an entry
// added with a null XF.
TEST(XlsRegistry, FieldAndStripListsAreKeptApartBySheet) {
  TXlsFormatRegistry reg;
  int xf = reg.GetXFIndex("0.00", nullptr, DataFont());
  const TxlsXFormat* x = reg.XFormat(xf);
  reg.FieldXFs().Add(0, "PRICE", x);
  reg.FieldXFs().Add(1, "Other", nullptr);
  EXPECT_EQ(reg.FieldXFs().FindXF(0, "price"), xf);
  EXPECT_EQ(reg.FieldXFs().FindXF(1, "price"), 15);
  EXPECT_EQ(reg.FieldXFs().FindXF(1, "OTHER"), 15);
  // An entry added with a null XF is not found by IndexOf, which is why FindXF returns 15 for
  // "Other".
  EXPECT_EQ(reg.FieldXFs().IndexOf(0, "Price"), 0);
  EXPECT_EQ(reg.FieldXFs().IndexOf(1, "other"), -1);
  // Strip entries are keyed by sheet and strip number. A different sheet or a different number
  // gives 15.
  reg.StripXFs().Add(0, 1002, x);
  EXPECT_EQ(reg.StripXFs().FindXF(0, 1002), xf);
  EXPECT_EQ(reg.StripXFs().FindXF(1, 1002), 15);
  EXPECT_EQ(reg.StripXFs().FindXF(0, 2), 15);
}

// With '.' and ':' as separators, number patterns pass through and single-quoted literals become
// double-quoted. In date and time patterns, "n" becomes "m", "ampm" and "am/pm" become "AM/PM",
// "a/p" becomes "A/P", and "zzz" becomes "000". An empty pattern gives "General", and '@' is
// escaped with a backslash.
TEST(XlsRegistry, NumberFormatCodes) {
  TFormatSettings fs;
  fs.DateSeparator = '.';
  fs.TimeSeparator = ':';
  fs.ShortDateFormat = "dd/mm/yyyy";
  fs.LongDateFormat = "dddd, d. mmmm yyyy";
  fs.ShortTimeFormat = "hh:nn";
  fs.LongTimeFormat = "hh:nn:ss";
  struct Case {
    const char* pattern;
    const char* code;
  } cases[] = {
      {"#,###,##0.00", "#,###,##0.00"},
      {"0", "0"},
      {"\"$\"#,##0.00", "\"$\"#,##0.00"},
      {"#,##0.00 'kr'", "#,##0.00 \"kr\""},
      {"0.00;(0.00);zero", "0.00;(0.00);zero"},  // a number pattern passes through
      {"General", "General"},
      {"", "General"},
      {"yyyy-mm-dd", "yyyy-mm-dd"},
      {"dd/mm/yy", "dd.mm.yy"},
      {"hh:nn:ss", "hh:mm:ss"},
      {"h:n", "h:m"},
      {"hh:nn ampm", "hh:mm AM/PM"},
      {"h:nn am/pm", "h:mm AM/PM"},
      {"h a/p", "h A/P"},
      {"ddddd", "dd.mm.yyyy"},
      {"dddddd", "dddd, d. mmmm yyyy"},
      {"c", "dd.mm.yyyy hh:mm:ss"},
      {"t", "hh:mm"},
      {"tt", "hh:mm:ss"},
      {"ddddd t", "dd.mm.yyyy hh:mm"},
      {"hh:nn:ss.zzz", "hh:mm:ss.000"},
      {"yyyy\"T\"hh", "yyyy\"T\"hh"},
      {"yyyy'x'mm", "yyyy\"x\"mm"},
      {"mmm d, yyyy", "mmm d, yyyy"},
      {"dd@mm", "dd\\@mm"},
  };
  // ddddd, dddddd, c, t and tt expand from the short and long formats in fs, with their own
  // separators translated. For example, "ddddd" becomes "dd/mm/yyyy" and then "dd.mm.yyyy".
  for (const auto& c : cases) EXPECT_EQ(XlsNumberFormatCode(c.pattern, fs), c.code) << c.pattern;
}

TEST(XlsRegistry, RegisteredDateFormatsAreTranslatedButKeepTheirText) {
  TXlsFormatRegistry reg;  // default settings: "-" and ":"
  // Registration stores the pattern unchanged as Text and its translation as Code. Lookup goes by
  // Text, so handing Text back returns the same XF.
  int xf = reg.GetXFIndex("dd/mm/yyyy hh:nn", nullptr, DataFont());
  EXPECT_EQ(reg.XFormat(xf)->TextFormat->Text, "dd/mm/yyyy hh:nn");
  EXPECT_EQ(reg.XFormat(xf)->TextFormat->Code, "dd-mm-yyyy hh:mm");
  // Handing the text back (as the data-cell event does) finds the same XF.
  TxlsFormat f;
  f.AssignFromXF(*reg.XFormat(xf));
  EXPECT_EQ(reg.GetXFIndex(reg.XFormat(xf)->TextFormat->Text, nullptr, DataFont()), xf);
}

// Of the copied look, AssignFromXF brings back the font name, the top border, the fill and Wrap.
// The horizontal alignment comes back as halGeneral instead of halRight.
TEST(XlsRegistry, AssignFromXFCopiesFontBordersFillAndWrapButNotAlignment) {
  TXlsFormatRegistry reg;
  TxlsFormat src;
  src.Font().Name = "Times";
  src.Borders().Top().Style = bstDouble;
  src.Fill().Pattern = ptSolid;
  src.Alignment().Horizontal = halRight;
  src.Wrap = true;
  int xf = reg.GetXFIndex("General", &src, DataFont());
  TxlsFormat dst;
  dst.AssignFromXF(*reg.XFormat(xf));
  EXPECT_EQ(dst.Font().Name, "Times");
  EXPECT_EQ(dst.Borders().Top().Style, bstDouble);
  EXPECT_EQ(dst.Fill().Pattern, ptSolid);
  EXPECT_TRUE(dst.Wrap);
  EXPECT_EQ(dst.Alignment().Horizontal, halGeneral);
}
