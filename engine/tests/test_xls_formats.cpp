// The spreadsheet cell-format model: palette, equality, defaults, assignment, the INI section,
// options, collections and display names.
#include <gtest/gtest.h>

#include <set>

#include "xls/XlsFormats.h"
#include "exceptions.h"
#include "inifile.h"

namespace {

// The palette as the format defines it: name, INI text, BIFF8 index, by ordinal.
struct PaletteRow {
  // ini is the text a colour is saved as: a platform colour name where one exists, otherwise a
  // $00BBGGRR hex literal.
  const char* name;
  const char* ini;
  int biff;
};
// Indexed by TxlsColor ordinal, so the palette test can compare the library's table with this one
// entry by entry.
const PaletteRow kPalette[40] = {
    {"clrBlack", "clBlack", 8},           {"clrBrown", "$00003399", 60},
    {"clrOliveGreen", "$00003333", 59},   {"clrDarkGreen", "$00003300", 58},
    {"clrDarkTeal", "$00663300", 56},     {"clrDarkBlue", "clNavy", 18},
    {"clrIndigo", "$00993333", 62},       {"clrGray80Percent", "$00333333", 63},
    {"clrDarkRed", "clMaroon", 16},       {"clrOrange", "$000066FF", 53},
    {"clrDarkYellow", "clOlive", 19},     {"clrGreen", "clGreen", 17},
    {"clrTeal", "clTeal", 21},            {"clrBlue", "clBlue", 12},
    {"clrBlueGray", "$00996666", 54},     {"clrGray50Percent", "clGray", 23},
    {"clrRed", "clRed", 10},              {"clrLightOrange", "$000099FF", 52},
    {"clrLime", "$0000CC99", 50},         {"clrSeaGreen", "$00669933", 57},
    {"clrAqua", "$00CCCC33", 49},         {"clrLightBlue", "$00FF6633", 48},
    {"clrViolet", "clPurple", 20},        {"clrGray40Percent", "$00969696", 55},
    {"clrPink", "clFuchsia", 14},         {"clrGold", "$0000CCFF", 51},
    {"clrYellow", "clYellow", 13},        {"clrBrightGreen", "clLime", 11},
    {"clrTurquoise", "clAqua", 15},       {"clrSkyBlue", "$00FFCC00", 40},
    {"clrPlum", "$00663399", 61},         {"clrGray25Percent", "clSilver", 22},
    {"clrRose", "$00CC99FF", 45},         {"clrTan", "$0099CCFF", 47},
    {"clrLightYellow", "$0099FFFF", 43},  {"clrLihtGreen", "$00CCFFCC", 42},
    {"clrLightTurquoise", "$00FFFFCC", 41}, {"clrPaleBlue", "$00FFCC99", 44},
    {"clrLavender", "$00FF99CC", 46},     {"clrWhite", "clWhite", 9},
};

// A class that presents itself as the spreadsheet exporter, for display names.
class FakeXlsExporter : public TObject {
public:
  // A class info named "TVortaXLS" whose parent is TObject's. As the collections test shows, strip
  // collections owned by an object of this class name their items StripStyle_<index>.
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info("TVortaXLS", &TObject::StaticClassInfo());
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

}  // namespace

// Each ordinal must give the row's name, INI text and BIFF8 index, and the INI text must read back
// to the same ordinal.
TEST(XlsFormats, PaletteNamesIniTextsAndBiffIndexes) {
  for (int i = 0; i < 40; ++i) {
    auto c = static_cast<TxlsColor>(i);
    EXPECT_STREQ(XlsPalette(c).Name, kPalette[i].name) << i;
    EXPECT_EQ(XlsColorToString(c), kPalette[i].ini) << i;
    EXPECT_EQ(XlsBiffColorIndex(c), kPalette[i].biff) << i;
    EXPECT_EQ(StringToXlsColor(kPalette[i].ini), c) << i;
  }
  // Every BIFF8 index of the palette is distinct: 8 to 63 without 24 to 39.
  std::set<int> seen;
  // Collecting the indexes in a set leaves 40 only if no two palette entries share a BIFF8 index.
  for (const auto& p : kPalette) seen.insert(p.biff);
  EXPECT_EQ(seen.size(), 40u);
}

TEST(XlsFormats, ColourTexts) {
  // Reading accepts hex literals and platform colour names, the latter regardless of case.
  EXPECT_EQ(StringToXlsColor("$00663300"), clrDarkTeal);
  EXPECT_EQ(StringToXlsColor("clnavy"), clrDarkBlue);
  // A hex colour outside the palette, or a platform name with no palette entry, reads as clrBlack
  // instead of failing.
  EXPECT_EQ(StringToXlsColor("$00123456"), clrBlack);  // not in the palette
  // Plain decimal text is read too: 16777215 is 0xFFFFFF, the white entry.
  EXPECT_EQ(StringToXlsColor("16777215"), clrWhite);
  EXPECT_EQ(StringToXlsColor("clInfoBk"), clrBlack);
  try {
    // Text that is neither a known name nor a number throws EConvertError with the
    // integer-conversion message.
    StringToXlsColor("reddish");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'reddish' is not a valid integer value");
  }
  // An ordinal outside the palette never indexes it.
  EXPECT_EQ(XlsBiffColorIndex(static_cast<TxlsColor>(77)), 8);
}

TEST(XlsFormats, IsDefaultHoldsOnlyForTheDefaultCellLook) {
  TxlsFormat f;
  // A new format differs from the default look in two places, and IsDefault holds only once both
  // are set.
  EXPECT_FALSE(f.IsDefault());  // "adobe-helvetica", fill foreground black
  f.Font().Name = "arial";
  f.Fill().Foreground = clrWhite;
  EXPECT_TRUE(f.IsDefault());
  // The font name is compared exactly, so "Arial" is not the default "arial".
  f.Font().Name = "Arial";
  EXPECT_FALSE(f.IsDefault());
  f.Font().Name = "arial";
  // Diagonal borders count for IsDefault, although SaveToIni does not write them.
  f.Borders().DiagUp().Style = bstThin;
  EXPECT_FALSE(f.IsDefault());
}

TEST(XlsFormats, SaveToIniOfANewFormat) {
  TxlsFormat f;
  TIniFile ini;
  f.SaveToIni(ini, "Fmt");
  TStringList keys;
  ini.ReadSectionValues("Fmt", keys);
  std::vector<std::string> got;
  for (int i = 0; i < keys.Count(); ++i) got.push_back(keys[i]);
  // SaveToIni writes these twenty keys in this order. Script, character set, wrap flag and
  // diagonal borders are absent, which is why LoadFromIni leaves them untouched.
  std::vector<std::string> want = {
      "FontName=adobe-helvetica", "FontSize=10", "FontColor=clBlack", "FontBold=0", "FontItalic=0",
      "FontStrikeOut=0", "FontUnderline=0", "HorAlignment=0", "VertAlignment=2", "BorderTop=0",
      "BorderTopColor=clBlack", "BorderBottom=0", "BorderBottomColor=clBlack", "BorderLeft=0",
      "BorderLeftColor=clBlack", "BorderRight=0", "BorderRightColor=clBlack", "FillPattern=0",
      "FillBackground=clWhite", "FillForeground=clBlack"};
  EXPECT_EQ(got, want);
}

TEST(XlsFormats, IniRoundTripOfAFieldFormat) {
  TxlsFieldFormat f;
  f.Font().Name = "Courier New";
  f.Font().Size = 14;
  f.Font().Color = clrDarkTeal;
  f.Font().Style = XlsStyleBit(xfsBold) | XlsStyleBit(xfsStrikeOut);
  f.Font().Underline = fulDouble;
  f.Alignment().Horizontal = halCenter;
  f.Alignment().Vertical = valTop;
  f.Borders().Top().Style = bstThick;
  f.Borders().Top().Color = clrRed;
  f.Borders().Bottom().Style = bstDouble;
  f.Borders().Left().Style = bstHair;
  f.Borders().Left().Color = clrLavender;
  f.Borders().Right().Style = bstSlantedDashDot;
  f.Fill().Pattern = ptThinThinSpots;
  f.Fill().Background = clrGold;
  f.Fill().Foreground = clrPlum;
  f.Aggregate = aggMax;
  TIniFile ini;
  f.SaveToIni(ini, "F");
  // The aggregate is stored as its ordinal; aggMax is 4.
  EXPECT_EQ(ini.ReadString("F", "Aggregate", ""), "4");
  TxlsFieldFormat g;
  g.LoadFromIni(ini, "F");
  // FieldName is copied across so that IsEqual compares only what went through the INI section.
  g.FieldName = f.FieldName;
  EXPECT_TRUE(g.IsEqual(&f));
  EXPECT_EQ(g.Aggregate, aggMax);
}

TEST(XlsFormats, LoadFromIniDefaultsAndUntouchedAttributes) {
  TxlsFormat f;
  f.Font().Script = fscSuperscript;
  f.Font().Charset = 204;
  f.Wrap = true;
  f.Borders().DiagDown().Style = bstThin;
  f.Fill().Foreground = clrRed;
  TIniFile ini;
  ini.WriteString("S", "Unrelated", "1");
  // A section without the known keys resets each of them to its load default, and these differ
  // from a new format's: "arial" instead of "adobe-helvetica", white fill foreground instead of
  // black.
  f.LoadFromIni(ini, "S");
  EXPECT_EQ(f.Font().Name, "arial");
  EXPECT_EQ(f.Font().Size, 10);
  EXPECT_EQ(f.Alignment().Vertical, valBottom);
  EXPECT_EQ(f.Fill().Foreground, clrBlack);
  EXPECT_EQ(f.Fill().Background, clrWhite);
  // Script, character set, wrap flag and diagonal borders keep their values.
  EXPECT_EQ(f.Font().Script, fscSuperscript);
  EXPECT_EQ(f.Font().Charset, 204);
  EXPECT_TRUE(f.Wrap);
  EXPECT_EQ(f.Borders().DiagDown().Style, bstThin);
}

TEST(XlsFormats, OrdinalsOutOfRangeTakeTheKeysDefault) {
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {{"FillPattern", "40"}, {"FillPattern", "-1"}, {"FontUnderline", "5"}, {"HorAlignment", "9"},
               {"VertAlignment", "4"}, {"BorderTop", "14"}, {"BorderLeft", "1000"}, {"Aggregate", "5"},
               {"FontSize", "abc"}};
  // Each case writes one bad value alone. Every attribute must still come out at its default, so a
  // bad value falls back to its key's default without disturbing the others.
  for (const auto& c : cases) {
    TxlsFieldFormat f;
    TIniFile ini;
    ini.WriteString("S", c.key, c.value);
    f.LoadFromIni(ini, "S");
    EXPECT_EQ(f.Fill().Pattern, ptNone) << c.key;
    EXPECT_EQ(f.Font().Underline, fulNone) << c.key;
    EXPECT_EQ(f.Alignment().Horizontal, halGeneral) << c.key;
    EXPECT_EQ(f.Alignment().Vertical, valBottom) << c.key;
    EXPECT_EQ(f.Borders().Top().Style, bstNone) << c.key;
    EXPECT_EQ(f.Borders().Left().Style, bstNone) << c.key;
    EXPECT_EQ(f.Aggregate, aggNone) << c.key;
    EXPECT_EQ(f.Font().Size, 10) << c.key;
  }
  // The highest valid ordinals load as usual: 18 is the last pattern and 13 the last border style,
  // one below the rejected 14.
  TxlsFormat f;
  TIniFile ini;
  ini.WriteString("S", "FillPattern", "18");
  ini.WriteString("S", "BorderRight", "13");
  f.LoadFromIni(ini, "S");
  EXPECT_EQ(f.Fill().Pattern, ptThinThinSpots);
  EXPECT_EQ(f.Borders().Right().Style, bstSlantedDashDot);
}

TEST(XlsFormats, ColourReadErrorsPropagateAfterTheEarlierKeys) {
  TxlsFormat f;
  TIniFile ini;
  ini.WriteString("S", "FontName", "Verdana");
  ini.WriteString("S", "FontSize", "12");
  ini.WriteString("S", "FontColor", "bluish");
  ini.WriteString("S", "FontBold", "1");
  // Keys are applied in the order they are read. FontName and FontSize are already set when
  // FontColor throws, and FontBold, read after it, is never applied.
  EXPECT_THROW(f.LoadFromIni(ini, "S"), EConvertError);
  EXPECT_EQ(f.Font().Name, "Verdana");
  EXPECT_EQ(f.Font().Size, 12);
  EXPECT_FALSE(f.Font().HasStyle(xfsBold));
  ini.WriteString("S", "FontColor", "$00663300");
  ini.WriteString("S", "FillBackground", "clnavy");
  // With valid colours the same section loads completely, so a retry finishes what the failed load
  // left partial.
  f.LoadFromIni(ini, "S");
  EXPECT_EQ(f.Font().Color, clrDarkTeal);
  EXPECT_EQ(f.Fill().Background, clrDarkBlue);
  EXPECT_TRUE(f.Font().HasStyle(xfsBold));
}

TEST(XlsFormats, FontAssignFromAPlatformFont) {
  struct Case {
    TColor color;
    TxlsColor want;
  } cases[] = {{clMaroon, clrDarkRed}, {clRed, clrRed},   {clGreen, clrGreen},     {clOlive, clrDarkYellow},
               {clLime, clrBrightGreen}, {clYellow, clrYellow}, {clNavy, clrDarkBlue}, {clPurple, clrViolet},
               {clTeal, clrTeal},       {clGray, clrGray50Percent}, {clSilver, clrGray25Percent},
               {clBlue, clrBlue},       {clFuchsia, clrPink}, {clAqua, clrTurquoise}, {clWhite, clrWhite},
               {clBlack, clrBlack},     {0x663300, clrBlack}, {clDefault, clrBlack}};
  // Only the platform's named colours map to palette entries. Any other value becomes clrBlack,
  // including clDefault and 0x663300, which matches clrDarkTeal's INI text.
  for (const auto& c : cases) {
    TFont pf;
    pf.Size = 11;
    pf.Color = c.color;
    pf.Style = fsBold | fsUnderline | fsStrikeOut;
    pf.Charset = 238;
    pf.Name = "DejaVu Sans";
    TxlsFont f;
    f.Script = fscSubscript;
    // Assign maps the underline style bit to fulSingle and keeps bold and strikeout as spreadsheet
    // style bits. It resets Script to fscNone, and copies size, charset and name.
    f.Assign(pf);
    EXPECT_EQ(f.Color, c.want) << c.color;
    EXPECT_EQ(f.Size, 11);
    EXPECT_EQ(f.Style, XlsStyleBit(xfsBold) | XlsStyleBit(xfsStrikeOut));
    EXPECT_EQ(f.Underline, fulSingle);
    EXPECT_EQ(f.Script, fscNone);
    EXPECT_EQ(f.Charset, 238);
    EXPECT_EQ(f.Name, "DejaVu Sans");
  }
  TxlsFont f;
  try {
    // Assigning an unrelated format class throws EAssignError naming both classes.
    f.Assign(TxlsFill());
    FAIL() << "no exception";
  } catch (const EAssignError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TxlsFill to a TxlsFont");
  }
}

TEST(XlsFormats, FontEqualityComparesNamesExactlyAndIgnoresTheWorkbookNumber) {
  TxlsFont a, b;
  // IsEqual ignores WorkbookIndex, and Assign leaves it as it was, so a font keeps its workbook
  // number when another font's look is copied in.
  b.WorkbookIndex = 7;
  EXPECT_TRUE(a.IsEqual(b));
  b.Name = "Adobe-Helvetica";
  EXPECT_FALSE(a.IsEqual(b));
  b.Name = a.Name;
  // The default charset is not 0, so setting it to 0 makes the fonts differ.
  b.Charset = 0;
  EXPECT_FALSE(a.IsEqual(b));
  TxlsFont c;
  c.WorkbookIndex = 9;
  c.Assign(b);
  EXPECT_EQ(c.WorkbookIndex, 9);
}

TEST(XlsFormats, OptionsDefaultsTitleAndAssign) {
  TXLSOptions o;
  // The default title contains a space; setting an empty title yields "Sheet1" without one.
  EXPECT_EQ(o.SheetTitle(), "Sheet 1");
  EXPECT_EQ(o.PageHeader, "");
  EXPECT_EQ(o.PageFooter, "Page &P of &N");
  EXPECT_TRUE(o.CaptionsFormat().Font().HasStyle(xfsBold));
  EXPECT_FALSE(o.DataFormat().Font().HasStyle(xfsBold));
  o.SetSheetTitle("");
  EXPECT_EQ(o.SheetTitle(), "Sheet1");

  TXLSOptions src;
  src.PageHeader = "Top";
  src.PageFooter = "Bottom";
  src.SetSheetTitle("Data");
  src.DataFormat().Font().Size = 8;
  src.FooterFormat().Wrap = true;
  TXLSOptions dst;
  // Assign copies header, footer, title and each of the nested formats.
  dst.Assign(src);
  EXPECT_EQ(dst.PageHeader, "Top");
  EXPECT_EQ(dst.PageFooter, "Bottom");
  EXPECT_EQ(dst.SheetTitle(), "Data");
  EXPECT_EQ(dst.DataFormat().Font().Size, 8);
  EXPECT_TRUE(dst.FooterFormat().Wrap);
  // Assigning anything other than options throws EAssignError.
  EXPECT_THROW(dst.Assign(TxlsFont()), EAssignError);
}

TEST(XlsFormats, CollectionsIndexOfEqualityAndDisplayNames) {
  FakeXlsExporter exporter;
  TxlsFieldFormats fields(&exporter);
  fields.Add().FieldName = "AMOUNT";
  fields.Add().FieldName = "Name";
  // IndexOf matches field names regardless of case and returns -1 when none matches.
  EXPECT_EQ(fields.IndexOf("amount"), 0);
  EXPECT_EQ(fields.IndexOf("NAME"), 1);
  EXPECT_EQ(fields.IndexOf("none"), -1);
  EXPECT_EQ(fields[0].GetDisplayName(), "AMOUNT");
  fields[1].FieldName.clear();
  // Without a field name, the display name falls back to the class name.
  EXPECT_EQ(fields[1].GetDisplayName(), "TxlsFieldFormat");

  TxlsFormats strips(&exporter);
  for (int i = 0; i < 5; ++i) strips.Add();
  // Items of a collection owned by the "TVortaXLS" class are named by their position.
  EXPECT_EQ(strips[4].GetDisplayName(), "StripStyle_4");
  EXPECT_EQ(strips.GetOwner(), &exporter);
  TxlsFormats other;  // not a strip collection of the exporter
  other.Add();
  // Without that owner, the class name is used.
  EXPECT_EQ(other[0].GetDisplayName(), "TxlsFormat");
  TxlsFormat loose;
  EXPECT_EQ(loose.GetDisplayName(), "TxlsFormat");
  // A format outside any collection reports index -1.
  EXPECT_EQ(loose.Index(), -1);

  TxlsFormats copy;
  copy.Assign(strips);
  // Equality compares the collections item by item: a changed border colour or a deleted item
  // breaks it.
  EXPECT_TRUE(TxlsFormats::IsEqual(copy, strips));
  copy[2].Borders().Bottom().Color = clrRed;
  EXPECT_FALSE(TxlsFormats::IsEqual(copy, strips));
  copy.Delete(2);
  EXPECT_FALSE(TxlsFormats::IsEqual(copy, strips));
  // Comparing an item with null gives false.
  EXPECT_FALSE(strips[0].IsEqual(nullptr));

  TxlsFieldFormats fieldsCopy;
  fieldsCopy.Assign(fields);
  EXPECT_EQ(fieldsCopy[0].FieldName, "AMOUNT");
}

TEST(XlsFormats, FieldFormatAssignAndSetDefault) {
  TxlsFieldFormat a;
  a.FieldName = "X";
  a.Width = 12;
  a.Aggregate = aggAvg;
  a.Font().Size = 20;
  TxlsFieldFormat b;
  b.Assign(a);
  EXPECT_EQ(b.FieldName, "X");
  EXPECT_EQ(b.Width, 12);
  EXPECT_EQ(b.Aggregate, aggAvg);
  EXPECT_EQ(b.Font().Size, 20);
  TxlsFieldFormat c;
  c.FieldName = "keep";
  // Assigning from the base class copies only the look, and the field name stays.
  c.Assign(static_cast<const TxlsFormat&>(TxlsFormat()));  // a plain format copies the look only
  EXPECT_EQ(c.FieldName, "keep");
  // SetDefault also clears the field-only attributes: name, width and aggregate.
  b.SetDefault();
  EXPECT_EQ(b.FieldName, "");
  EXPECT_EQ(b.Width, 0);
  EXPECT_EQ(b.Aggregate, aggNone);
  EXPECT_EQ(b.Font().Size, 10);
  TxlsFormat caption;
  MakeCaptionFormat(caption);
  // The caption format's style is bold alone.
  EXPECT_EQ(caption.Font().Style, XlsStyleBit(xfsBold));
}

TEST(XlsFormats, PublishedProperties) {
  TxlsFormat f;
  // Published properties are read and written by name through std::any, and enumerations travel as
  // int.
  EXPECT_EQ(GetProp<int>(f.Font(), "Size"), 10);
  SetPropValue(f.Font(), "Color", std::any(static_cast<int>(clrRed)));
  EXPECT_EQ(f.Font().Color, clrRed);
  TxlsFont big;
  big.Size = 30;
  // The Font property takes a pointer, but the setter copies its contents, so the format's own
  // font changes while big stays separate.
  SetPropValue(f, "Font", std::any(&big));
  EXPECT_EQ(f.Font().Size, 30);
  EXPECT_NE(GetProp<TxlsFont*>(f, "Font"), &big);  // the setter copies
  TXLSOptions o;
  SetPropValue(o, "SheetTitle", std::any(std::string()));
  // The property setter applies the same rule as SetSheetTitle, so an empty title gives "Sheet1".
  EXPECT_EQ(o.SheetTitle(), "Sheet1");
  TxlsFieldFormat ff;
  SetPropValue(ff, "Aggregate", std::any(static_cast<int>(aggSum)));
  EXPECT_EQ(ff.Aggregate, aggSum);
  EXPECT_TRUE(IsPublishedProp(ff, "Wrap"));
  std::vector<std::string> names;
  // Props() yields TXLSOptions' published properties; the test fixes both the set of names and
  // their order.
  for (const TPropInfo* p : TXLSOptions::StaticClassInfo().Props()) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"PageHeader", "PageFooter", "SheetTitle", "HeaderFormat",
                                             "CaptionsFormat", "DataFormat", "AggregateFormat", "FooterFormat"}));
}
