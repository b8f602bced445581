// The export item without a server: defaults, the property table and its change notices, the file
// extension rule, format propagation to the fields, the PDF page geometry and the owned objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "VortaCommon.h"
#include "dataset.h"
#include "exceptions.h"
#include "locale.h"
#include "properties.h"
#include "tbClasses.h"

namespace {

// Records every change notice of a table.
struct NoticeLog {
  std::vector<std::string> names;
  TExportTable* sender = nullptr;
  void Attach(TExportTable& t) {
    t.OnChangeEx = [this](TExportTable* s, const std::string& name) {
      sender = s;
      names.push_back(name);
    };
  }
};

TFormatSettings CSettings() { return TFormatSettings::FromLocale("C"); }

// ---------------------------------------------------------------------------------------------
// Defaults

TEST(SafeFileNameRule, SlashesAndControlCharactersBecomeUnderscores) {
  // Only the slashes change: the dots of "a/b/../c" stay, and with the slashes gone the result
  // holds no directory step.
  EXPECT_EQ(SafeFileName("public.a/b/../c"), "public.a_b_.._c");
  EXPECT_EQ(SafeFileName("plain"), "plain");
  // The length 12 is passed so the embedded NUL is kept, and the literal is split after \x01 so
  // that escape cannot absorb the e. Each of \n, \t, \r, \x01, \x7f and \0 becomes one underscore,
  // which is why two appear in a row before f.
  EXPECT_EQ(SafeFileName(std::string("a\nb\tc\rd\x01" "e\x7f\0f", 12)), "a_b_c_d_e__f");
  // The two bytes of a UTF-8 é, the space and the backslash all pass through unchanged, because
  // only slashes and control characters are replaced.
  EXPECT_EQ(SafeFileName("caf\xC3\xA9 x\\y"), "caf\xC3\xA9 x\\y");
}

TEST(ExportTableDefaults, EveryPublishedValueAfterConstruction) {
  // The guard installs the C settings for the whole test, so the date and time defaults listed
  // below come from the same settings the constructor reads.
  ScopedFormatSettings fs(CSettings());
  TExportTable t(false);
  // Each value has the exact type GetPropValue must return. Enumerations are int, the CSV
  // characters are char, and the PDF sizes are double in the default inch units.
  const std::map<std::string, std::any> expected = {
      {"ShowFile", false},
      {"PrintFile", false},
      {"ExportType", static_cast<int>(aeXLS)},
      {"GoToFirstRecord", true},
      {"SkipRecCount", 0},
      {"ExportRecCount", 0},
      {"AllowCaptions", true},
      {"IntegerFormat", std::string("#,###,##0")},
      {"FloatFormat", std::string("#,###,##0.00")},
      {"DateFormat", FormatSettings().ShortDateFormat},
      {"TimeFormat", FormatSettings().ShortTimeFormat},
      {"DateTimeFormat", FormatSettings().ShortDateFormat + " " + FormatSettings().ShortTimeFormat},
      {"CurrencyFormat", std::string("00.00$")},
      {"BooleanTrue", std::string("True")},
      {"BooleanFalse", std::string("False")},
      {"NullString", std::string("Null")},
      {"Header", std::string()},
      {"Footer", std::string()},
      {"RTFPageOrientation", static_cast<int>(poPortrait)},
      {"XLSPageHeader", std::string()},
      {"XLSPageFooter", std::string("Page &P of &N")},
      {"XLSSheetTitle", std::string("Sheet 1")},
      {"XLSStripType", static_cast<int>(ssNone)},
      {"HTMLTitle", std::string()},
      {"HTMLUsingCSS", static_cast<int>(usInternal)},
      {"HTMLTemplate", static_cast<int>(htClassic)},
      {"HTMLCSSFileName", std::string()},
      {"HTMLOverwriteCSSFile", false},
      {"HTMLUseMultiFileExport", false},
      {"HTMLFileRecCount", 0},
      {"HTMLGenerateIndex", true},
      {"HTMLIndexLinkTemplate", std::string("Page_")},
      {"HTMLNavigationOnTop", true},
      {"HTMLNavigationOnBottom", true},
      {"HTMLIndexLinkTitle", std::string("Index")},
      {"HTMLFirstLinkTitle", std::string("First")},
      {"HTMLPriorLinkTitle", std::string("Prior")},
      {"HTMLNextLinkTitle", std::string("Next")},
      {"HTMLLastLinkTitle", std::string("Last")},
      {"HTMLBackgroundColor", 0x993333},
      {"HTMLBackgroundFileName", std::string()},
      {"HTMLVLinkColor", 0xFF00FF},
      {"HTMLLinkColor", 0x7DEF69},
      {"HTMLALinkColor", 0x00FF00},
      {"HTMLFontName", std::string("Arial")},
      {"HTMLFontColor", 0xFFFFFF},
      {"HTMLAdvancedAttributes", std::string()},
      {"HTMLCellPadding", 4},
      {"HTMLCellSpacing", 1},
      {"HTMLBorder", 1},
      {"HTMLTableBackgroundFileName", std::string()},
      {"HTMLTableAdvancedAttributes", std::string()},
      {"HTMLOddRowBgColor", 0xCE6B00},
      {"HTMLHeadersRowFontColor", 0xFFFFFF},
      {"HTMLTableFontColor", 0xFFFFFF},
      {"HTMLTableBgColor", 0xEC7A00},
      {"HTMLHeadersRowBgColor", 0x0000FF},
      {"XMLStandalone", false},
      {"XMLEncoding", std::string()},
      {"SQLTableName", std::string()},
      {"SQLCreateTable", false},
      {"SQLCommitRecCount", 0},
      {"SQLCommitAfterScript", true},
      {"SQLCommitStatement", std::string("COMMIT;")},
      {"SQLStatementTerm", std::string(";")},
      {"TXTAutoCalcColWidth", true},
      {"TXTSpacing", 1},
      {"CSVQuoteStrings", true},
      {"CSVComma", ','},
      {"CSVQuote", '"'},
      {"PDFColSpacing", 3.0},
      {"PDFRowSpacing", 1.0},
      {"PDFGridLineWidth", 1},
      {"PDFPageFormat", static_cast<int>(pfA4)},
      {"PDFPageWidth", 8.26},
      {"PDFPageHeight", 11.68},
      {"PDFPageUnits", static_cast<int>(unInch)},
      {"PDFPageOrientation", static_cast<int>(poPortrait)},
      {"PDFPageMarginLeft", 1.17},
      {"PDFPageMarginRight", 0.58},
      {"PDFPageMarginTop", 0.78},
      {"PDFPageMarginBottom", 0.78},
  };
  // The type is asserted first, so the any_cast in the matching branch cannot throw bad_any_cast.
  // A value of any type not listed in the branches is compared as a string.
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    std::any got = GetPropValue(t, name);
    ASSERT_EQ(got.type(), value.type());
    if (value.type() == typeid(bool)) EXPECT_EQ(std::any_cast<bool>(got), std::any_cast<bool>(value));
    else if (value.type() == typeid(int)) EXPECT_EQ(std::any_cast<int>(got), std::any_cast<int>(value));
    else if (value.type() == typeid(char)) EXPECT_EQ(std::any_cast<char>(got), std::any_cast<char>(value));
    else if (value.type() == typeid(double)) EXPECT_DOUBLE_EQ(std::any_cast<double>(got), std::any_cast<double>(value));
    else EXPECT_EQ(std::any_cast<std::string>(got), std::any_cast<std::string>(value));
  }
  // These members are not in the property table and are checked directly. NoAutoExtension follows
  // the constructor argument.
  EXPECT_FALSE(t.NoAutoExtension);
  EXPECT_FALSE(t.IsQuery);
  EXPECT_TRUE(t.SQL.Empty());
  EXPECT_TRUE(t.FileName.empty());
  EXPECT_EQ(t.Fields.Count(), 0);
  // The field collection points back at its table. AssignFromField later reports this same table
  // as the field's Table.
  EXPECT_EQ(t.Fields.Table, &t);
  // No handler is set after construction, so setters send no notices until one is attached.
  EXPECT_FALSE(t.OnChangeEx);
  // Points are 72 per inch. The width is 8.26 × 72 = 594.72, held as 595, and the height is 11.68
  // × 72 = 840.96, held as 841.
  EXPECT_EQ(t.PDFPageWidthDots, 595);
  EXPECT_EQ(t.PDFPageHeightDots, 841);
  // The margins are converted the same way: 1.17 × 72 = 84.24 gives 84, 0.58 × 72 = 41.76 gives
  // 42, and 0.78 × 72 = 56.16 gives 56.
  EXPECT_EQ(t.PDFMarginLeftDots, 84);
  EXPECT_EQ(t.PDFMarginRightDots, 42);
  EXPECT_EQ(t.PDFMarginTopDots, 56);
  EXPECT_EQ(t.PDFMarginBottomDots, 56);
}

// The date, time and currency defaults are read from the format settings in force when the table
// is built.
TEST(ExportTableDefaults, LocaleFormatsAreReadAtConstruction) {
  TFormatSettings de = CSettings();
  de.ShortDateFormat = "dd.mm.yyyy";
  de.ShortTimeFormat = "hh:nn";
  de.DecimalSeparator = ',';
  de.CurrencyString = "€";
  ScopedFormatSettings fs(de);
  // Passing true turns NoAutoExtension on, which stops SetExportType from renaming the file.
  TExportTable t(true);
  EXPECT_TRUE(t.NoAutoExtension);
  EXPECT_EQ(t.DateFormat(), "dd.mm.yyyy");
  EXPECT_EQ(t.TimeFormat(), "hh:nn");
  EXPECT_EQ(t.DateTimeFormat(), "dd.mm.yyyy hh:nn");
  // The currency default takes the decimal separator and currency string of the settings. Under
  // these settings "00.00$" becomes "00,00€".
  EXPECT_EQ(t.CurrencyFormat(), "00,00€");
}

TEST(ExportTableDefaults, OwnedObjects) {
  TExportTable t(false);
  // The RTF default font is a default TFont. The header font is that same font with bold set.
  EXPECT_EQ(t.RTFDefaultFont(), TFont());
  TFont bold;
  bold.SetStyle(fsBold, true);
  EXPECT_EQ(t.RTFHeaderFont(), bold);
  EXPECT_EQ(t.XLSFieldFormats().Count(), 0);
  EXPECT_EQ(t.XLSStripFormats().Count(), 0);
  // plain keeps the default settings, while caption gets what MakeCaptionFormat sets, bold
  // included.
  TxlsFormat plain, caption;
  MakeCaptionFormat(caption);
  // IsEqual compares the content of two formats, not their addresses.
  EXPECT_TRUE(t.XLSHeaderFormat().IsEqual(&plain));
  EXPECT_TRUE(t.XLSAggregateFormat().IsEqual(&plain));
  EXPECT_TRUE(t.XLSFooterFormat().IsEqual(&plain));
  EXPECT_TRUE(t.XLSCaptionFormat().IsEqual(&caption));
  EXPECT_TRUE(t.XLSCaptionFormat().Font().HasStyle(xfsBold));
  // Each PDF font is constructed with its own name, so comparing against a font built from that
  // name also shows the four fonts are not mixed up.
  const std::pair<const TPDFFont*, const char*> pdfFonts[] = {{&t.PDFHeaderFont(), "HeaderFont"},
                                                              {&t.PDFCaptionFont(), "CaptionFont"},
                                                              {&t.PDFDataFont(), "DataFont"},
                                                              {&t.PDFFooterFont(), "FooterFont"}};
  for (const auto& [font, name] : pdfFonts) {
    SCOPED_TRACE(name);
    TPDFFont expected(name);
    EXPECT_EQ(*font, expected);
    EXPECT_EQ(font->BaseFont, poHelvetica);
  }
}

// ---------------------------------------------------------------------------------------------
// The property table and change notices

TEST(ExportTableProperties, PublishedInTableOrder) {
  TExportTable t(false);
  std::vector<std::string> names;
  // Props() yields the published properties in table order. The later tests walk this same order,
  // so changing it can change their notices.
  for (const TPropInfo* p : t.ClassInfo().Props()) names.push_back(p->Name);
  const std::vector<std::string> expected = {
      "ShowFile", "PrintFile", "ExportType", "GoToFirstRecord", "SkipRecCount", "ExportRecCount",
      "AllowCaptions", "IntegerFormat", "FloatFormat", "DateFormat", "TimeFormat", "DateTimeFormat",
      "CurrencyFormat", "BooleanTrue", "BooleanFalse", "NullString", "Header", "Footer", "RTFDefaultFont",
      "RTFHeaderFont", "RTFPageOrientation", "XLSPageHeader", "XLSPageFooter", "XLSSheetTitle", "XLSStripType",
      "XLSFieldFormats", "XLSHeaderFormat", "XLSCaptionFormat", "XLSAggregateFormat", "XLSFooterFormat",
      "XLSStripFormats", "HTMLTitle", "HTMLUsingCSS", "HTMLCSSFileName", "HTMLOverwriteCSSFile",
      "HTMLUseMultiFileExport", "HTMLFileRecCount", "HTMLGenerateIndex", "HTMLIndexLinkTemplate",
      "HTMLNavigationOnTop", "HTMLNavigationOnBottom", "HTMLIndexLinkTitle", "HTMLFirstLinkTitle",
      "HTMLPriorLinkTitle", "HTMLNextLinkTitle", "HTMLLastLinkTitle", "HTMLTemplate", "HTMLBackgroundColor",
      "HTMLBackgroundFileName", "HTMLVLinkColor", "HTMLLinkColor", "HTMLALinkColor", "HTMLFontName",
      "HTMLFontColor", "HTMLAdvancedAttributes", "HTMLCellPadding", "HTMLCellSpacing", "HTMLBorder",
      "HTMLTableBackgroundFileName", "HTMLTableAdvancedAttributes", "HTMLOddRowBgColor",
      "HTMLHeadersRowFontColor", "HTMLTableFontColor", "HTMLTableBgColor", "HTMLHeadersRowBgColor",
      "XMLStandalone", "XMLEncoding", "SQLTableName", "SQLCreateTable", "SQLCommitRecCount",
      "SQLCommitAfterScript", "SQLCommitStatement", "SQLStatementTerm", "TXTAutoCalcColWidth", "TXTSpacing",
      "CSVQuoteStrings", "CSVComma", "CSVQuote", "PDFHeaderFont", "PDFCaptionFont", "PDFDataFont",
      "PDFFooterFont", "PDFColSpacing", "PDFRowSpacing",
      "PDFGridLineWidth", "PDFPageFormat", "PDFPageWidth", "PDFPageHeight", "PDFPageUnits", "PDFPageOrientation",
      "PDFPageMarginLeft", "PDFPageMarginRight", "PDFPageMarginTop", "PDFPageMarginBottom", "OnChangeEx"};
  EXPECT_EQ(names, expected);
}

// A different value of the same kind.
std::any OtherValue(const TPropInfo& p, const std::any& v) {
  // Returns a value of the same kind that differs from v. For example, CSVComma ',' becomes '-',
  // an integer 0 becomes 1, and a string gets "x" appended.
  switch (p.Kind) {
    case TTypeKind::tkBool: return !std::any_cast<bool>(v);
    case TTypeKind::tkInteger: return std::any_cast<int>(v) + 1;
    case TTypeKind::tkEnumeration: {
      int i = std::any_cast<int>(v);
      // 0 maps to 1 and any other ordinal maps to one less. The result is therefore a different
      // valid ordinal for any enumeration with at least two values.
      return i == 0 ? 1 : i - 1;
    }
    case TTypeKind::tkChar: return static_cast<char>(std::any_cast<char>(v) + 1);
    case TTypeKind::tkFloat: return std::any_cast<double>(v) + 1.0;
    case TTypeKind::tkString: return std::any_cast<std::string>(v) + "x";
    // Class and method properties have no simple value to vary, so callers filter them out before
    // calling.
    default: throw std::logic_error("no other value");
  }
}

// The two values must have equal types first. Doubles are compared exactly. Anything that is not
// bool, int, char or double must be a string, or any_cast throws.
bool SameValue(const std::any& a, const std::any& b) {
  if (a.type() != b.type()) return false;
  if (a.type() == typeid(bool)) return std::any_cast<bool>(a) == std::any_cast<bool>(b);
  if (a.type() == typeid(int)) return std::any_cast<int>(a) == std::any_cast<int>(b);
  if (a.type() == typeid(char)) return std::any_cast<char>(a) == std::any_cast<char>(b);
  if (a.type() == typeid(double)) return std::any_cast<double>(a) == std::any_cast<double>(b);
  return std::any_cast<std::string>(a) == std::any_cast<std::string>(b);
}

TEST(ExportTableProperties, EverySetterAnnouncesARealChangeOnlyByItsName) {
  // Writing the page width, even with its own value, switches the format (changed to A3 just before)
  // to pfUser; the height then finds pfUser already.
  const std::map<std::string, std::vector<std::string>> sameValueNotices = {{"PDFPageWidth", {"PDFPageFormat"}}};
  TExportTable t(false);
  NoticeLog log;
  log.Attach(t);
  int checked = 0;
  for (const TPropInfo* p : t.ClassInfo().Props()) {
    // Object properties and the change handler itself carry no plain value to vary, so they are
    // skipped.
    if (p->Kind == TTypeKind::tkClass || p->Kind == TTypeKind::tkMethod) continue;
    SCOPED_TRACE(p->Name);
    // Writing back the value a property already holds must send no notice. The map above lists the
    // single exception and the notice it sends instead.
    std::any current = p->Get(t);
    log.names.clear();
    p->Set(t, current);
    auto same = sameValueNotices.find(p->Name);
    EXPECT_EQ(log.names, same == sameValueNotices.end() ? std::vector<std::string>{} : same->second);
    log.names.clear();
    std::any other = OtherValue(*p, current);
    p->Set(t, other);
    // How many colour notices precede this one depends on which colours already match the new
    // template, as the black-and-white test shows. Only the final notice is fixed.
    if (p->Name == "HTMLTemplate") {  // the template's colours announce themselves first
      ASSERT_FALSE(log.names.empty());
      EXPECT_EQ(log.names.back(), "HTMLTemplate");
    } else {
      EXPECT_EQ(log.names, std::vector<std::string>{p->Name});
    }
    EXPECT_EQ(log.sender, &t);
    // PDF sizes and margins are stored as whole points and read back converted, so the read value
    // can drift from the written one. For example, 1.17 + 1 = 2.17 inches is 156.24 points, stored
    // as 156.
    if (p->Kind == TTypeKind::tkFloat && p->Name.rfind("PDFPage", 0) == 0) {
      EXPECT_NEAR(std::any_cast<double>(p->Get(t)), std::any_cast<double>(other), 0.6);  // whole points
    } else {
      EXPECT_TRUE(SameValue(p->Get(t), other));
    }
    ++checked;
  }
  // The lower bound makes sure the loop visited most of the property table rather than skipping
  // it.
  EXPECT_GE(checked, 75);
}

TEST(ExportTableProperties, ObjectSettersCopyAndAnnounceNothing) {
  TExportTable t(false);
  NoticeLog log;
  log.Attach(t);
  // The address is kept to show that the setter copies into the owned object rather than replacing
  // it.
  TFont* owned = &t.RTFDefaultFont();
  TFont f;
  f.Name = "courier";
  f.Size = 12;
  // SetPropValue takes a pointer for object properties.
  SetPropValue(t, "RTFDefaultFont", &f);
  EXPECT_EQ(&t.RTFDefaultFont(), owned);
  EXPECT_EQ(t.RTFDefaultFont(), f);
  f.Size = 14;  // a copy, not a reference
  EXPECT_EQ(t.RTFDefaultFont().Size, 12);

  TxlsFormat fmt;
  fmt.Wrap = true;
  fmt.Font().Name = "times";
  TxlsFormat* header = &t.XLSHeaderFormat();
  SetPropValue(t, "XLSHeaderFormat", &fmt);
  EXPECT_EQ(&t.XLSHeaderFormat(), header);
  EXPECT_TRUE(t.XLSHeaderFormat().IsEqual(&fmt));

  TxlsFormats strips;
  // Add returns the new item, so Wrap is set on the first of the two strip formats.
  strips.Add().Wrap = true;
  strips.Add();
  TPDFFont pdf("DataFont");
  pdf.BaseFont = poCourierBold;
  pdf.FontSize = 8;
  TPDFFont* data = &t.PDFDataFont();
  SetPropValue(t, "PDFDataFont", &pdf);
  EXPECT_EQ(&t.PDFDataFont(), data);
  EXPECT_EQ(t.PDFDataFont(), pdf);
  SetPropValue(t, "XLSStripFormats", &strips);
  EXPECT_EQ(t.XLSStripFormats().Count(), 2);
  EXPECT_TRUE(TxlsFormats::IsEqual(t.XLSStripFormats(), strips));
  // None of the four object writes produced a notice.
  EXPECT_TRUE(log.names.empty());
}

// Each object setter accepts only its own kind of object. A TxlsFormat for a font, a font for an
// Excel or PDF format, and a single format for a collection all raise EAssignError.
TEST(ExportTableProperties, CopyingAnotherKindOfObjectRaisesTheAssignError) {
  TExportTable t(false);
  TxlsFormat fmt;
  TFont font;
  EXPECT_THROW(t.SetRTFDefaultFont(fmt), EAssignError);
  EXPECT_THROW(t.SetXLSHeaderFormat(font), EAssignError);
  EXPECT_THROW(t.SetXLSStripFormats(fmt), EAssignError);
  EXPECT_THROW(t.SetXLSFieldFormats(fmt), EAssignError);
  EXPECT_THROW(t.SetPDFHeaderFont(font), EAssignError);
}

TEST(ExportTableProperties, CopyingEveryPropertyByNameMakesTwoTablesAlike) {
  // What the wizard does when it edits several items at once.
  TExportTable a(true), b(false);
  // Values are moved away from their defaults so the copy is shown to carry them. NoAutoExtension
  // is not in the table, so a and b keep their own constructor arguments.
  a.Set<&TXLSSheetOptions::SheetTitle>("Orders");
  a.SetPDFPageOrientation(poLandscape);
  a.Set<&TCSVOptions::CSVComma>(';');
  a.SetHTMLFontName("Verdana");
  // This edits a's owned caption format in place, so it can reach b only through the
  // object-property copy.
  a.XLSCaptionFormat().Font().Name = "times";
  // The page geometry depends on the order of its settings; it is copied one setting at a time.
  auto copied = [](const TPropInfo* p) {
    // Only the handler and the PDF page group are skipped. Class properties are copied through
    // their setters, which copy the content.
    return p->Kind != TTypeKind::tkMethod && p->Name.rfind("PDFPage", 0) != 0;
  };
  for (const TPropInfo* p : a.ClassInfo().Props())
    if (copied(p)) p->Set(b, p->Get(a));
  for (const TPropInfo* p : a.ClassInfo().Props()) {
    // Class properties are compared by content after the loop, because SameValue cannot compare
    // them.
    if (!copied(p) || p->Kind == TTypeKind::tkClass) continue;
    SCOPED_TRACE(p->Name);
    EXPECT_TRUE(SameValue(p->Get(a), p->Get(b)));
  }
  EXPECT_TRUE(b.XLSCaptionFormat().IsEqual(&a.XLSCaptionFormat()));
  // b holds equal content in its own object, not a shared one.
  EXPECT_NE(&b.XLSCaptionFormat(), &a.XLSCaptionFormat());
}

TEST(ExportTableProperties, XMLEncodingIgnoresLetterCase) {
  TExportTable t(false);
  NoticeLog log;
  log.Attach(t);
  t.Set<&TXMLDeclaration::Encoding>("UTF-8");
  // This differs only in letter case, so it counts as no change. The stored text stays "UTF-8" and
  // no notice is sent.
  t.Set<&TXMLDeclaration::Encoding>("utf-8");
  EXPECT_EQ(t.Get<&TXMLDeclaration::Encoding>(), "UTF-8");
  t.Set<&TXMLDeclaration::Encoding>("ISO-8859-1");
  // There are two notices: the first write and the switch to ISO-8859-1.
  EXPECT_EQ(log.names, (std::vector<std::string>{"XMLEncoding", "XMLEncoding"}));
}

TEST(ExportTableProperties, OtherStringsCompareExactly) {
  TExportTable t(false);
  NoticeLog log;
  log.Attach(t);
  // "TRUE" differs from the default "True" only by case, and "arial" from "Arial" likewise. Each
  // still counts as a change and announces itself.
  t.SetBooleanTrue("TRUE");
  t.SetHTMLFontName("arial");
  EXPECT_EQ(log.names, (std::vector<std::string>{"BooleanTrue", "HTMLFontName"}));
}

TEST(ExportTableProperties, AHandlerErrorReachesTheCallerAfterTheValueIsStored) {
  TExportTable t(false);
  // The handler rejects every change by throwing.
  t.OnChangeEx = [](TExportTable*, const std::string&) { throw Exception("refused"); };
  EXPECT_THROW(t.Set<&TTXTOptions::TXTSpacing>(5), Exception);
  // The setter stored the value before calling the handler, so 5 remains even though the call
  // threw.
  EXPECT_EQ(t.Get<&TTXTOptions::TXTSpacing>(), 5);
}

TEST(ExportTableProperties, SQLStatementTermKeepsSeveralCharacters) {
  TExportTable t(false);
  // The whole terminator is kept, including the second semicolon and the newline.
  t.Set<&TSQLOptions::StatementTerm>(";;\n");
  EXPECT_EQ(t.Get<&TSQLOptions::StatementTerm>(), ";;\n");
}

TEST(ExportTableProperties, UnknownNamesAreNotPublished) {
  TExportTable t(false);
  // FileName and Fields are members, not published properties. Lookup by name ignores case, as
  // "xlssheettitle" shows.
  EXPECT_FALSE(IsPublishedProp(t, "FileName"));
  EXPECT_FALSE(IsPublishedProp(t, "Fields"));
  EXPECT_TRUE(IsPublishedProp(t, "xlssheettitle"));
  // Reading an unknown name raises Exception instead of returning an empty value.
  EXPECT_THROW(GetPropValue(t, "NoSuchProperty"), Exception);
}

// ---------------------------------------------------------------------------------------------
// HTML colour templates

TEST(ExportTableHTMLTemplate, CustomChangesNoColour) {
  TExportTable t(false);
  NoticeLog log;
  log.Attach(t);
  // htCustom only records itself: the background stays 0x993333 and the font stays "Arial".
  t.SetHTMLTemplate(htCustom);
  EXPECT_EQ(log.names, std::vector<std::string>{"HTMLTemplate"});
  EXPECT_EQ(t.HTMLBackgroundColor(), 0x993333);
  EXPECT_EQ(t.HTMLFontName(), "Arial");
}

TEST(ExportTableHTMLTemplate, BlackAndWhiteAnnouncesEachColourThatDiffers) {
  TExportTable t(false);
  NoticeLog log;
  log.Attach(t);
  // Only the colours that differ from the current ones are announced, and they come before the
  // template's own notice.
  t.SetHTMLTemplate(htBW);
  // The headers row font stays white and the font name "Arial": no notice for them.
  EXPECT_EQ(log.names, (std::vector<std::string>{"HTMLBackgroundColor", "HTMLLinkColor", "HTMLVLinkColor",
                                                 "HTMLALinkColor", "HTMLFontColor", "HTMLHeadersRowBgColor",
                                                 "HTMLTableBgColor", "HTMLTableFontColor", "HTMLOddRowBgColor",
                                                 "HTMLTemplate"}));
  EXPECT_EQ(t.HTMLBackgroundColor(), 0xFFFFFF);
  EXPECT_EQ(t.HTMLLinkColor(), 0x0000FF);
  EXPECT_EQ(t.HTMLOddRowBgColor(), 0xF3F3F3);
}

TEST(ExportTableHTMLTemplate, EveryTemplateSetsItsRecord) {
  // Walks every ordinal from htBW to htSimple. HTMLTemplateNames gives each trace its name.
  for (int i = htBW; i <= htSimple; ++i) {
    SCOPED_TRACE(HTMLTemplateNames[i]);
    TExportTable t(false);
    // A colour and the font are disturbed and htCustom is chosen first, so choosing i is always a
    // real change. Choosing the template already set applies nothing, which would otherwise skip
    // htClassic, the default.
    t.SetHTMLBackgroundColor(1);  // whatever the colours were before
    t.SetHTMLFontName("x");
    t.SetHTMLTemplate(htCustom);
    t.SetHTMLTemplate(static_cast<THTMLTemplate>(i));
    // The record holds the values the template must write. A null would mean the ordinal has no
    // record.
    const RHTMLTemplate* r = HTMLTemplateRecord(i);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(t.HTMLBackgroundColor(), r->BackgroundColor);
    EXPECT_EQ(t.HTMLLinkColor(), r->LinkColor);
    EXPECT_EQ(t.HTMLVLinkColor(), r->VLinkColor);
    EXPECT_EQ(t.HTMLALinkColor(), r->ALinkColor);
    EXPECT_EQ(t.HTMLFontColor(), r->FontColor);
    EXPECT_EQ(t.HTMLFontName(), r->FontName);
    EXPECT_EQ(t.HTMLHeadersRowBgColor(), r->HeadersRowBgColor);
    EXPECT_EQ(t.HTMLHeadersRowFontColor(), r->HeadersRowFontColor);
    EXPECT_EQ(t.HTMLTableBgColor(), r->TableBgColor);
    EXPECT_EQ(t.HTMLTableFontColor(), r->TableFontColor);
    EXPECT_EQ(t.HTMLOddRowBgColor(), r->OddRowBgColor);
  }
}

TEST(ExportTableHTMLTemplate, AColourChangedLaterKeepsTheTemplate) {
  TExportTable t(false);
  t.SetHTMLTemplate(htGray);
  // Editing one colour after choosing a template leaves HTMLTemplate at htGray.
  t.SetHTMLLinkColor(0x123456);
  EXPECT_EQ(t.HTMLTemplate(), htGray);
  // Choosing the same template again applies nothing.
  t.SetHTMLTemplate(htGray);
  EXPECT_EQ(t.HTMLLinkColor(), 0x123456);
}

// ---------------------------------------------------------------------------------------------
// Export type and file extension

struct ExtensionCase {
  // Each row holds the starting name, the constructor's NoAutoExtension argument, the type chosen,
  // and the name expected afterwards.
  std::string fileName;
  bool noAutoExtension;
  TAllowedExport type;
  std::string expected;
};

// Lets gtest print a failing row readably. The type shows as its ordinal, and "common" marks a
// table built with NoAutoExtension.
void PrintTo(const ExtensionCase& c, std::ostream* os) {
  *os << "\"" << c.fileName << "\" type " << static_cast<int>(c.type) << (c.noAutoExtension ? " common" : "");
}

class ExportTypeExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ExportTypeExtension, ChangesTheFileNameByTheRule) {
  const ExtensionCase& c = GetParam();
  TExportTable t(c.noAutoExtension);
  // The name is set before the log is attached, so only the type change is recorded.
  t.FileName = c.fileName;
  NoticeLog log;
  log.Attach(t);
  t.SetExportType(c.type);
  EXPECT_EQ(t.FileName, c.expected);
  EXPECT_EQ(t.ExportType(), c.type);
  // Exactly one notice arrives, whether or not the name changed.
  EXPECT_EQ(log.names, std::vector<std::string>{"ExportType"});
}

// A new type replaces only the last extension, so data.tar.xls becomes data.tar.doc. The dot in
// out.v2 is not an extension, so .sql is appended. aeClipboard and NoAutoExtension leave the name
// alone, aeNone leaves a bare trailing dot, and an empty name stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportTypeExtension,
    ::testing::Values(ExtensionCase{"/home/u/out/data.xls", false, aeCSV, "/home/u/out/data.csv"},
                      ExtensionCase{"/home/u/out/data.xls", false, aeClipboard, "/home/u/out/data.xls"},
                      ExtensionCase{"/home/u/out/data.xls", true, aeCSV, "/home/u/out/data.xls"},
                      ExtensionCase{"/home/u/out/data", false, aePDF, "/home/u/out/data.pdf"},
                      ExtensionCase{"/home/u/out.v2/data", false, aeSQL, "/home/u/out.v2/data.sql"},
                      ExtensionCase{"/home/u/out/data.htm", false, aeHTML, "/home/u/out/data.html"},
                      ExtensionCase{"/home/u/out/data.tar.xls", false, aeWord, "/home/u/out/data.tar.doc"},
                      ExtensionCase{"/home/u/out/data.xls", false, aeNone, "/home/u/out/data."},
                      ExtensionCase{"", false, aeTXT, ""},
                      ExtensionCase{"", false, aeNone, ""}));

TEST(ExportTypeExtension, EveryFormatHasItsExtension) {
  // There is one extension per TAllowedExport ordinal, and the last two are empty.
  const std::vector<std::string> expected = {"xls", "doc", "rtf", "html", "txt", "xml", "dbf", "pdf",
                                             "csv", "dif", "slk", "tex", "sql", "",    ""};
  ASSERT_EQ(ExportExtensions.size(), expected.size());
  // AllowedExportCount must match the size asserted above for the index to stay in range.
  for (int i = 0; i < AllowedExportCount; ++i) {
    EXPECT_EQ(ExportExtensions[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)]);
    EXPECT_EQ(ExportExtension(i), expected[static_cast<std::size_t>(i)]);
    TExportTable t(false);
    t.FileName = "a/b.zzz";
    // Passing through aeNone first makes every type, aeXLS included, a change from the current
    // one. It also leaves the name as "a/b.".
    t.SetExportType(aeNone);
    t.SetExportType(static_cast<TAllowedExport>(i));
    // aeClipboard is expected to leave the name as aeNone left it.
    std::string want = i == aeClipboard ? "a/b." : "a/b." + expected[static_cast<std::size_t>(i)];
    EXPECT_EQ(t.FileName, want);
  }
  // Ordinals outside 0 to 14 give an empty extension instead of failing.
  EXPECT_EQ(ExportExtension(-1), "");
  EXPECT_EQ(ExportExtension(15), "");
  EXPECT_EQ(static_cast<int>(aeNone), 14);
}

TEST(ExportTypeExtension, TheSameTypeLeavesTheNameAlone) {
  TExportTable t(false);
  t.FileName = "data.txt";
  // aeXLS is the default type, so choosing it changes nothing. ".txt" stays even though it does
  // not match the type.
  t.SetExportType(aeXLS);  // already the type
  EXPECT_EQ(t.FileName, "data.txt");
}

// ---------------------------------------------------------------------------------------------
// Fields and formats

TExportField& AddTestField(TExportTable& t, const std::string& name, TVortaColType type, const std::string& format,
                           bool custom = false) {
  // Fields.Add returns the new field. The helper fills only what the format tests look at.
  TExportField& f = t.Fields.Add();
  f.FieldName = name;
  f.ColType = type;
  f.UserFormat = format;
  f.CustomFormat = custom;
  return f;
}

TEST(ExportTableFormats, AFormatChangeMovesOnlyTheFieldsThatStillUseTheOldFormat) {
  TExportTable t(false);
  TExportField& a = AddTestField(t, "a", ectInteger, "#,###,##0");
  TExportField& b = AddTestField(t, "b", ectInteger, "#,###,##0", true);   // own format
  TExportField& c = AddTestField(t, "c", ectInteger, "000");                // changed away
  TExportField& d = AddTestField(t, "d", ectFloat, "#,###,##0");            // other type
  TExportField& e = AddTestField(t, "e", ectLargeInt, "#,###,##0");         // other type
  TExportField& f = AddTestField(t, "f", ectInteger, "#,###,##0");
  NoticeLog log;
  log.Attach(t);
  // A field moves to the new format only if it is an integer column, has CustomFormat off, and
  // still holds the old text. Here that is a and f; d and e are excluded by column type even with
  // the old text.
  t.SetIntegerFormat("0");
  EXPECT_EQ(a.UserFormat, "0");
  EXPECT_EQ(b.UserFormat, "#,###,##0");
  EXPECT_EQ(c.UserFormat, "000");
  EXPECT_EQ(d.UserFormat, "#,###,##0");
  EXPECT_EQ(e.UserFormat, "#,###,##0");
  EXPECT_EQ(f.UserFormat, "0");
  // The table property sends one notice, and the field updates send none.
  EXPECT_EQ(log.names, std::vector<std::string>{"IntegerFormat"});
}

struct FormatSetterCase {
  const char* name;
  TVortaColType type;
};

class FormatSetter : public ::testing::TestWithParam<FormatSetterCase> {};

TEST_P(FormatSetter, UpdatesFieldsOfItsColumnType) {
  const FormatSetterCase& c = GetParam();
  TExportTable t(false);
  // Every field starts with the table's current format for the property under test, so column type
  // alone decides which field moves.
  std::string old = GetProp<std::string>(t, c.name);
  // ectLargeInt is left out because no table format belongs to it, as the source-column cases
  // show.
  const TVortaColType all[] = {ectInteger, ectFloat, ectCurrency, ectDate, ectTime, ectDateTime};
  for (TVortaColType type : all) AddTestField(t, "f", type, old);
  SetPropValue(t, c.name, std::string("NEW"));
  for (int i = 0; i < t.Fields.Count(); ++i)
    EXPECT_EQ(t.Fields[i].UserFormat, t.Fields[i].ColType == c.type ? "NEW" : old) << i;
  EXPECT_EQ(GetProp<std::string>(t, c.name), "NEW");
}

// The last argument names each case after its property.
INSTANTIATE_TEST_SUITE_P(Cases, FormatSetter,
                         ::testing::Values(FormatSetterCase{"IntegerFormat", ectInteger},
                                           FormatSetterCase{"FloatFormat", ectFloat},
                                           FormatSetterCase{"CurrencyFormat", ectCurrency},
                                           FormatSetterCase{"DateFormat", ectDate},
                                           FormatSetterCase{"TimeFormat", ectTime},
                                           FormatSetterCase{"DateTimeFormat", ectDateTime}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportTableFormats, AnEmptyFormatIsStoredAsGiven) {
  TExportTable t(false);
  // An empty format is not replaced by a default.
  t.SetFloatFormat("");
  EXPECT_EQ(t.FloatFormat(), "");
}

struct SourceColumnCase {
  TFieldType type;
  TVortaColType colType;
  TVortaColAlign align;
  std::string format;  // the table's format the field gets
  bool blob;
  bool hasUserFormat;
};

class AssignFromSourceColumn : public ::testing::TestWithParam<SourceColumnCase> {};

TEST_P(AssignFromSourceColumn, TakesMetadataAndTheTablesFormat) {
  const SourceColumnCase& c = GetParam();
  ScopedFormatSettings fs(CSettings());
  TExportTable t(false);
  // Distinct short formats make it visible which table format each field took.
  t.SetIntegerFormat("I");
  t.SetFloatFormat("F");
  t.SetCurrencyFormat("C");
  t.SetDateFormat("D");
  t.SetTimeFormat("T");
  t.SetDateTimeFormat("DT");
  TMemDataSet ds;
  // A first column makes the source column the second one, so its FieldNo is 2, counted from 1.
  ds.AddFieldDef("first", ftString, 4);
  // The 17 passed here comes out as the field's Width.
  TField& src = ds.AddFieldDef("Col", c.type, 0, 17);
  src.DisplayLabel = "Column label";
  TExportField& f = t.Fields.Add();
  // The stale format is overwritten even when the type has no table format, in which case it
  // becomes "".
  f.UserFormat = "stale";
  f.AssignFromField(&src);
  EXPECT_EQ(f.Table, &t);
  EXPECT_EQ(f.FieldNo, 2);
  EXPECT_EQ(f.FieldName, "Col");
  EXPECT_EQ(f.Caption, "Column label");
  EXPECT_EQ(f.Width, 17);
  EXPECT_EQ(f.ColType, c.colType);
  EXPECT_EQ(f.Align, c.align);
  EXPECT_EQ(f.UserFormat, c.format);
  EXPECT_EQ(f.IsBlob, c.blob);
  EXPECT_EQ(f.HasUserFormat(), c.hasUserFormat);
  // After assignment the field is NotExported, CustomFormat is off, and no Excel format is linked
  // yet. AddField makes that link.
  EXPECT_TRUE(f.NotExported);
  EXPECT_FALSE(f.CustomFormat);
  EXPECT_EQ(f.XLSFieldFormat, nullptr);
}

// Numeric columns align right and all others left. Integer, small integer, float, BCD, currency
// and the three date kinds take a table format. Large integers, strings, memos, blobs and booleans
// get "", and only memos and blobs are flagged as blobs.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssignFromSourceColumn,
    ::testing::Values(SourceColumnCase{ftInteger, ectInteger, ecaRight, "I", false, true},
                      SourceColumnCase{ftSmallint, ectInteger, ecaRight, "I", false, true},
                      SourceColumnCase{ftLargeint, ectLargeInt, ecaRight, "", false, false},
                      SourceColumnCase{ftFloat, ectFloat, ecaRight, "F", false, true},
                      SourceColumnCase{ftBCD, ectFloat, ecaRight, "F", false, true},
                      SourceColumnCase{ftCurrency, ectCurrency, ecaRight, "C", false, true},
                      SourceColumnCase{ftDate, ectDate, ecaLeft, "D", false, true},
                      SourceColumnCase{ftTime, ectTime, ecaLeft, "T", false, true},
                      SourceColumnCase{ftDateTime, ectDateTime, ecaLeft, "DT", false, true},
                      SourceColumnCase{ftString, ectString, ecaLeft, "", false, false},
                      SourceColumnCase{ftMemo, ectString, ecaLeft, "", true, false},
                      SourceColumnCase{ftBlob, ectString, ecaLeft, "", true, false},
                      SourceColumnCase{ftBoolean, ectBoolean, ecaLeft, "", false, false}));

TEST(ExportField, CentredColumnsAndAMissingSource) {
  TExportTable t(false);
  TMemDataSet ds;
  TField& src = ds.AddFieldDef("x", ftString, 3);
  // A centred source column maps to ecaCenter.
  src.Alignment = taCenter;
  TExportField& f = t.Fields.Add();
  f.AssignFromField(&src);
  EXPECT_EQ(f.Align, ecaCenter);
  EXPECT_EQ(f.Caption, "x");  // no label of its own: the name
  // A null source leaves everything already assigned as it was.
  f.AssignFromField(nullptr);
  EXPECT_EQ(f.FieldName, "x");
  EXPECT_EQ(f.Align, ecaCenter);
}

TEST(ExportField, UnknownTypeHasNoUserFormat) {
  TExportTable t(false);
  TExportField& f = t.Fields.Add();
  // A field fresh from Add has ectUnknown until it is assigned.
  EXPECT_EQ(f.ColType, ectUnknown);
  EXPECT_FALSE(f.HasUserFormat());
}

TEST(ExportFields, IndexOfIgnoresLetterCase) {
  TExportTable t(false);
  AddTestField(t, "id", ectInteger, "");
  AddTestField(t, "Name", ectString, "");
  AddTestField(t, "name", ectString, "");
  // "Name" and "name" both match "NAME", and the first match, index 1, wins.
  EXPECT_EQ(t.Fields.IndexOf("NAME"), 1);
  EXPECT_EQ(t.Fields.IndexOf("ID"), 0);
  EXPECT_EQ(t.Fields.IndexOf("missing"), -1);
  EXPECT_EQ(t.Fields[2].Index(), 2);
  // Index 3 is one past the end, and both out-of-range bounds raise EListError.
  EXPECT_THROW(t.Fields.Items(3), EListError);
  EXPECT_THROW(t.Fields.Items(-1), EListError);
}

TEST(ExportTableFields, AddFieldLinksEachFieldToItsOwnExcelFormat) {
  TExportTable t(false);
  TMemDataSet ds;
  ds.AddFieldDef("id", ftInteger);
  ds.AddFieldDef("name", ftString, 20);
  // AddField assigns from the column and adds a matching Excel field format at the same index.
  for (int i = 0; i < ds.FieldCount(); ++i) t.AddField(ds.Fields(i));
  ASSERT_EQ(t.Fields.Count(), 2);
  ASSERT_EQ(t.XLSFieldFormats().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(t.Fields[i].XLSFieldFormat, &t.XLSFieldFormats()[i]);
    EXPECT_EQ(t.XLSFieldFormats()[i].FieldName, t.Fields[i].FieldName);
  }
  // The integer column takes the table's IntegerFormat through that assignment.
  EXPECT_EQ(t.Fields[0].UserFormat, t.IntegerFormat());
}

TEST(ExportTableFields, CopyingTheExcelFieldFormatsLinksTheFieldsToTheCopies) {
  TExportTable a(false), b(false);
  TMemDataSet ds;
  ds.AddFieldDef("id", ftInteger);
  ds.AddFieldDef("name", ftString, 20);
  for (int i = 0; i < ds.FieldCount(); ++i) {
    a.AddField(ds.Fields(i));
    b.AddField(ds.Fields(i));
  }
  // Marks a's second format so it can be traced after the copy.
  a.XLSFieldFormats()[1].Aggregate = aggSum;
  // b's formats in the other order, and one for a column b doesn't have.
  TxlsFieldFormats other;
  other.Add().FieldName = "NAME";
  other[0].Wrap = true;
  other.Add().FieldName = "extra";
  // The copy keeps both of other's formats, "extra" included. Fields are linked by name ignoring
  // case: name links to index 0 ("NAME") and id links to nothing.
  b.SetXLSFieldFormats(other);
  ASSERT_EQ(b.XLSFieldFormats().Count(), 2);
  EXPECT_EQ(b.Fields[0].XLSFieldFormat, nullptr);
  EXPECT_EQ(b.Fields[1].XLSFieldFormat, &b.XLSFieldFormats()[0]);
  EXPECT_TRUE(b.Fields[1].XLSFieldFormat->Wrap);
  // Copying a's collection relinks both fields to b's own copies, in a's order.
  SetPropValue(b, "XLSFieldFormats", &a.XLSFieldFormats());
  EXPECT_EQ(b.Fields[0].XLSFieldFormat, &b.XLSFieldFormats()[0]);
  EXPECT_EQ(b.Fields[1].XLSFieldFormat, &b.XLSFieldFormats()[1]);
  EXPECT_EQ(b.Fields[1].XLSFieldFormat->Aggregate, aggSum);
  // Copying the collection into itself keeps it.
  b.SetXLSFieldFormats(b.XLSFieldFormats());
  EXPECT_EQ(b.XLSFieldFormats().Count(), 2);
  EXPECT_EQ(b.Fields[1].XLSFieldFormat, &b.XLSFieldFormats()[1]);
}

// ---------------------------------------------------------------------------------------------
// PDF page geometry

TEST(ExportTablePDF, MillimetresReadTheSamePoints) {
  TExportTable t(false);
  NoticeLog log;
  log.Attach(t);
  // Changing units only changes how the values read. The stored points stay (width still 595), and
  // only the units notice is sent.
  t.SetPDFPageUnits(unMillimeter);
  EXPECT_EQ(log.names, std::vector<std::string>{"PDFPageUnits"});
  // The expected readings are whole millimetres, although 84 points are 29.63 mm and 595 points
  // are 209.90 mm.
  EXPECT_DOUBLE_EQ(t.PDFPageMarginLeft(), 30);
  EXPECT_DOUBLE_EQ(t.PDFPageMarginRight(), 15);
  EXPECT_DOUBLE_EQ(t.PDFPageMarginTop(), 20);
  EXPECT_DOUBLE_EQ(t.PDFPageMarginBottom(), 20);
  EXPECT_DOUBLE_EQ(t.PDFPageWidth(), 210);
  EXPECT_DOUBLE_EQ(t.PDFPageHeight(), 297);
  EXPECT_EQ(t.PDFPageWidthDots, 595);
  // In dot units a margin reads as its stored point count and is written straight into it.
  t.SetPDFPageUnits(unDot);
  EXPECT_DOUBLE_EQ(t.PDFPageMarginLeft(), 84);
  t.SetPDFPageMarginLeft(100);
  EXPECT_EQ(t.PDFMarginLeftDots, 100);
}

TEST(ExportTablePDF, LandscapeTurnsThePageAndRotatesTheMargins) {
  TExportTable t(false);
  NoticeLog log;
  log.Attach(t);
  // Landscape swaps width and height. The top and bottom margins take the portrait left and right
  // (84, 42), and the sides take the 56s. The format stays pfA4, and only the orientation is
  // announced.
  t.SetPDFPageOrientation(poLandscape);
  EXPECT_EQ(t.PDFPageWidthDots, 841);
  EXPECT_EQ(t.PDFPageHeightDots, 595);
  EXPECT_EQ(t.PDFMarginLeftDots, 56);
  EXPECT_EQ(t.PDFMarginRightDots, 56);
  EXPECT_EQ(t.PDFMarginTopDots, 84);
  EXPECT_EQ(t.PDFMarginBottomDots, 42);
  EXPECT_EQ(t.PDFPageFormat(), pfA4);
  EXPECT_EQ(log.names, std::vector<std::string>{"PDFPageOrientation"});
  // Turning back to portrait restores every portrait value exactly.
  t.SetPDFPageOrientation(poPortrait);
  EXPECT_EQ(t.PDFPageWidthDots, 595);
  EXPECT_EQ(t.PDFPageHeightDots, 841);
  EXPECT_EQ(t.PDFMarginLeftDots, 84);
  EXPECT_EQ(t.PDFMarginRightDots, 42);
  EXPECT_EQ(t.PDFMarginTopDots, 56);
  EXPECT_EQ(t.PDFMarginBottomDots, 56);
}

TEST(ExportTablePDF, MarginsSurviveAnyRoundOfTurns) {
  TExportTable t(false);
  // In dot units each written margin is exactly its point count. The four distinct values show
  // that no margin has changed places after three round trips.
  t.SetPDFPageUnits(unDot);
  t.SetPDFPageMarginLeft(1);
  t.SetPDFPageMarginRight(2);
  t.SetPDFPageMarginTop(3);
  t.SetPDFPageMarginBottom(4);
  for (int i = 0; i < 3; ++i) {
    t.SetPDFPageOrientation(poLandscape);
    t.SetPDFPageOrientation(poPortrait);
  }
  EXPECT_EQ(t.PDFMarginLeftDots, 1);
  EXPECT_EQ(t.PDFMarginRightDots, 2);
  EXPECT_EQ(t.PDFMarginTopDots, 3);
  EXPECT_EQ(t.PDFMarginBottomDots, 4);
}

TEST(ExportTablePDF, WritingTheWidthAlwaysSwitchesToAUserFormat) {
  TExportTable t(false);
  NoticeLog log;
  log.Attach(t);
  t.SetPDFPageWidth(t.PDFPageWidth());  // 8.26 inches: still 595 points
  // Writing the width switches the format to pfUser even though the point count stays 595. The
  // only notice is the format's.
  EXPECT_EQ(t.PDFPageFormat(), pfUser);
  EXPECT_EQ(t.PDFPageWidthDots, 595);
  EXPECT_EQ(log.names, std::vector<std::string>{"PDFPageFormat"});
  log.names.clear();
  // 10 inches × 72 = 720 points. Since the format is already pfUser, only the height is announced.
  t.SetPDFPageHeight(10);
  EXPECT_EQ(t.PDFPageHeightDots, 720);
  EXPECT_EQ(log.names, std::vector<std::string>{"PDFPageHeight"});  // already pfUser
}

TEST(ExportTablePDF, ChoosingAFormatSetsItsPortraitSizeEvenOnALandscapePage) {
  TExportTable t(false);
  t.SetPDFPageOrientation(poLandscape);
  // Writing a width sets pfUser, which is asserted before a named format is chosen.
  t.SetPDFPageWidth(5);
  ASSERT_EQ(t.PDFPageFormat(), pfUser);
  // A named format writes its portrait size, 595 by 841 points for A4, and leaves the orientation
  // at landscape.
  t.SetPDFPageFormat(pfA4);
  EXPECT_EQ(t.PDFPageWidthDots, 595);
  EXPECT_EQ(t.PDFPageHeightDots, 841);
  EXPECT_EQ(t.PDFPageOrientation(), poLandscape);
  t.SetPDFPageFormat(pfLetter);
  // The expected Letter size is the same inch-to-point conversion applied to the format's inch
  // sizes.
  EXPECT_EQ(t.PDFPageWidthDots, InchToDot(PageFormatWidth(pfLetter)));
  EXPECT_EQ(t.PDFPageHeightDots, InchToDot(PageFormatHeight(pfLetter)));
  // pfUser keeps the size.
  t.SetPDFPageFormat(pfUser);
  EXPECT_EQ(t.PDFPageWidthDots, InchToDot(PageFormatWidth(pfLetter)));
}

TEST(ExportTablePDF, WritingBackWhatEveryReaderGivesKeepsEveryPoint) {
  for (TVortaUnits units : {unInch, unMillimeter, unDot}) {
    for (TVortaPageOrientation o : {poPortrait, poLandscape}) {
      // Units times ten plus orientation gives each of the six combinations its own trace number.
      SCOPED_TRACE(static_cast<int>(units) * 10 + o);
      TExportTable t(false);
      t.SetPDFPageOrientation(o);
      // Orientation is set before units, so landscape values are also read back in each unit.
      t.SetPDFPageUnits(units);
      const int dots[] = {t.PDFPageWidthDots, t.PDFPageHeightDots, t.PDFMarginLeftDots,
                          t.PDFMarginRightDots, t.PDFMarginTopDots, t.PDFMarginBottomDots};
      NoticeLog log;
      log.Attach(t);
      // Each value is read in the current unit and written back. It must land on the same point
      // count.
      for (const char* name : {"PDFPageWidth", "PDFPageHeight", "PDFPageMarginLeft", "PDFPageMarginRight",
                               "PDFPageMarginTop", "PDFPageMarginBottom"})
        SetPropValue(t, name, GetProp<double>(t, name));
      const int after[] = {t.PDFPageWidthDots, t.PDFPageHeightDots, t.PDFMarginLeftDots,
                           t.PDFMarginRightDots, t.PDFMarginTopDots, t.PDFMarginBottomDots};
      EXPECT_TRUE(std::equal(std::begin(dots), std::end(dots), std::begin(after)));
      // Only PDFPageFormat is announced: the width write still switches to pfUser, and no point
      // count changed.
      EXPECT_EQ(log.names, std::vector<std::string>{"PDFPageFormat"});
    }
  }
}

TEST(ExportTablePDF, AMarginThatRoundsToTheSamePointsAnnouncesNothing) {
  TExportTable t(false);
  NoticeLog log;
  log.Attach(t);
  t.SetPDFPageMarginLeft(1.18);  // 84 points, as stored
  t.SetPDFPageMarginLeft(1.17);  // 84.24: still 84
  EXPECT_TRUE(log.names.empty());
  // 2 inches × 72 = 144 points is a real change, so exactly one notice is sent.
  t.SetPDFPageMarginLeft(2);
  EXPECT_EQ(t.PDFMarginLeftDots, 144);
  EXPECT_EQ(log.names, std::vector<std::string>{"PDFPageMarginLeft"});
}

}  // namespace
