// The sections that name fields, read by both programs through one reader: the console takes a
// field name exactly and a line for every field of that name; the wizard takes it without regard
// to case, a caption, width or alignment line for the first field of that name, a user format for
// every one, and an exported-field line for the first one not yet taken.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ExporterTemplate.h"
#include "OptionTemplate.h"
#include "rtf/VortaRTF.h"
#include "xls/VortaXLS.h"
#include "xls/XlsFormats.h"
#include "dataset.h"
#include "exceptions.h"
#include "inifile.h"
#include "tbClasses.h"
#include "template_test_util.h"

using namespace template_test;

namespace {

// Two fields named "name", one "NAME", and "id".
void DefineSameNameFields(TMemDataSet& ds) {
  ds.AddFieldDef("id", ftInteger);
  ds.AddFieldDef("name", ftString, 20);
  ds.AddFieldDef("NAME", ftString, 20);
  ds.AddFieldDef("name", ftString, 10);
}

std::unique_ptr<TVorta> ConsoleRead(int type, const TIniFile& ini, TMemDataSet& ds) {
  const TExporterClass* cls = ExporterClassOf(type);
  std::unique_ptr<TVorta> e = cls->Create();
  ReadTemplate(*e, *cls, TTemplateContext{ini, ds, type, "t"});
  return e;
}

// An item of the type with the data set's fields, the template read into it as the wizard reads it.
std::unique_ptr<TExportTable> WizardRead(TAllowedExport type, const TIniFile& ini, TMemDataSet& ds) {
  auto item = std::make_unique<TExportTable>(false);
  AddFields(*item, ds);
  item->SetExportType(type);
  TOptionTemplateView view = TemplateViewOf(*item);
  ReadOptionTemplate(*item, view, ini);
  return item;
}

// What each program made of the section: the console's exporter list, and the wizard's fields.
struct TFieldSectionCase {
  const char* Name;
  const char* Template;
  std::function<std::string(const TVorta&)> ConsoleList;
  std::string Console;
  std::function<std::string(const TExportField&)> WizardField;  // one value per field, joined by "|"
  std::string Wizard;
};

void PrintTo(const TFieldSectionCase& c, std::ostream* os) { *os << c.Name; }

class FieldSections : public ::testing::TestWithParam<TFieldSectionCase> {};

TEST_P(FieldSections, EachProgramMatchesFieldNamesByItsOwnRule) {
  const TFieldSectionCase& c = GetParam();
  TIniFile ini;
  ini.LoadFromText(c.Template);

  TMemDataSet ds;
  DefineSameNameFields(ds);
  EXPECT_EQ(c.ConsoleList(*ConsoleRead(aeRTF, ini, ds)), c.Console);

  const std::unique_ptr<TExportTable> item = WizardRead(aeRTF, ini, ds);
  std::string wizard;
  for (int i = 0; i < item->Fields.Count(); ++i) wizard += (i ? "|" : "") + c.WizardField(item->Fields[i]);
  EXPECT_EQ(wizard, c.Wizard);
}

std::string Captions(const TVorta& e) { return e.Captions.Text(); }
std::string UserFormats(const TVorta& e) { return e.UserFormats.Text(); }
std::string Exported(const TVorta& e) { return e.ExportedFields.Text(); }
std::string Widths(const TVorta& e) { return static_cast<const TVortaRTF&>(e).ColumnsWidth.Text(); }
std::string Aligns(const TVorta& e) { return static_cast<const TVortaRTF&>(e).ColumnsAlign.Text(); }

std::string Caption(const TExportField& f) { return f.Caption; }
std::string Format(const TExportField& f) { return f.CustomFormat ? f.UserFormat : "-"; }
std::string IsExported(const TExportField& f) { return f.NotExported ? "-" : "x"; }
std::string Width(const TExportField& f) { return std::to_string(f.Width); }
std::string Align(const TExportField& f) { return f.Align == ecaCenter ? "C" : f.Align == ecaRight ? "R" : "L"; }

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldSections,
    ::testing::Values(
        TFieldSectionCase{"UpperCaseCaption", "[CAPTIONS]\nNAME=Big\n", Captions, "NAME=Big\n", Caption, "|Big||"},
        TFieldSectionCase{"CaptionOfTwoFields", "[CAPTIONS]\nname=low\n", Captions, "name=low\nname=low\n", Caption,
                          "|low||"},
        TFieldSectionCase{"CaptionOfNoExactField", "[CAPTIONS]\nID=x\nzz=y\n", Captions, "", Caption, "x|||"},
        TFieldSectionCase{"UserFormatOfEveryField", "[USER_FORMATS]\nNAME=@\n", UserFormats, "NAME=@\n", Format,
                          "-|@|@|@"},
        TFieldSectionCase{"ExportedFields", "[FIELDS]\na=NAME\nb=name\nc=name\nd=Name\n", Exported,
                          "NAME\nname\nname\nname\nname\n", IsExported, "-|x|x|x"},
        TFieldSectionCase{"WidthInOtherCase", "[WIDTH]\nName=7\nid=abc\n", Widths, "id=abc\n", Width, "0|7|0|0"},
        TFieldSectionCase{"AlignmentByItsFirstLetter", "[ALIGN]\nNAME=center\nid=Right\n", Aligns,
                          "NAME=center\nid=Right\n", Align, "R|L|L|L"}),
    [](const ::testing::TestParamInfo<TFieldSectionCase>& info) { return std::string(info.param.Name); });

}  // namespace

// ----------------------------------------------------------------------------------------------
// Sections both programs read alike

TEST(TemplateSectionRules, AnEmptyFormatIsTheBuiltInDefaultForBothPrograms) {
  TIniFile ini;
  ini.LoadFromText("[FORMATS]\nInteger=\nFloat=0.0\nBooleanTrue=\nNullString=\n");
  TMemDataSet ds;
  DefineSameNameFields(ds);
  std::unique_ptr<TVorta> e = ConsoleRead(aeCSV, ini, ds);
  EXPECT_EQ(e->Formats.IntegerFormat(), TVortaFormats::DefaultIntegerFormat());
  EXPECT_EQ(e->Formats.FloatFormat(), "0.0");
  EXPECT_EQ(e->Formats.BooleanTrue(), TVortaFormats::DefaultBooleanTrue());
  EXPECT_EQ(e->Formats.NullString(), "");

  const std::unique_ptr<TExportTable> item = WizardRead(aeCSV, ini, ds);
  EXPECT_EQ(item->IntegerFormat(), TVortaFormats::DefaultIntegerFormat());
  EXPECT_EQ(item->FloatFormat(), "0.0");
  EXPECT_EQ(item->BooleanTrue(), TVortaFormats::DefaultBooleanTrue());
  EXPECT_EQ(item->NullString(), "");  // no built-in default
}

TEST(TemplateSectionRules, EveryBadColourOfTheHTMLPageIsReportedInFileOrderByBothPrograms) {
  TIniFile ini;
  ini.LoadFromText(
      "[GENERAL]\nExportType=3\n[HTML]\nBackgroundColor=first\nFontColor=second\nOddRowBackgroundColor=third\n");
  TMemDataSet ds;
  DefineSameNameFields(ds);
  auto message = [](const std::function<void()>& read) {
    try {
      read();
    } catch (const EConvertError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { ConsoleRead(aeHTML, ini, ds); }), "'first' is not a valid integer value");
  EXPECT_EQ(message([&] { WizardRead(aeHTML, ini, ds); }), "'first' is not a valid integer value");
}

// The Excel format sections: the console takes them in file order, a field's section whatever
// field it names and the strip styles only for a striped sheet; the wizard sorts them by name,
// takes a field's section only for a field of the item and every strip style.
struct TXLSSectionsCase {
  const char* Name;
  int StripType;
  std::string ConsoleStyles, WizardStyles;  // the styles' font sizes
};

void PrintTo(const TXLSSectionsCase& c, std::ostream* os) { *os << c.Name; }

class XLSFormatSections : public ::testing::TestWithParam<TXLSSectionsCase> {};

TEST_P(XLSFormatSections, EachProgramTakesItsOwnSections) {
  const TXLSSectionsCase& c = GetParam();
  TIniFile ini;
  ini.LoadFromText("[GENERAL]\nExportType=0\n[XLS]\nStripType=" + std::to_string(c.StripType) +
                   "\n[XLS_STYLE_2]\nFontSize=2\n[XLS_FIELD_nosuch]\nFontSize=30\n[xls_style_010]\nFontSize=10\n"
                   "[XLS_FIELD_ID]\nFontSize=40\n");
  TMemDataSet ds;
  DefineSameNameFields(ds);
  std::unique_ptr<TVorta> e = ConsoleRead(aeXLS, ini, ds);
  const auto& x = static_cast<const TVortaXLS&>(*e);
  std::string console, fields;
  for (int i = 0; i < x.StripStyles.Count(); ++i) console += std::to_string(x.StripStyles[i].Font().Size) + " ";
  for (int i = 0; i < x.FieldFormats.Count(); ++i)
    fields += x.FieldFormats[i].FieldName + "=" + std::to_string(x.FieldFormats[i].Font().Size) + " ";
  EXPECT_EQ(console, c.ConsoleStyles);
  EXPECT_EQ(fields, "nosuch=30 ID=40 ");

  const std::unique_ptr<TExportTable> item = WizardRead(aeXLS, ini, ds);
  std::string wizard;
  for (int i = 0; i < item->XLSStripFormats().Count(); ++i)
    wizard += std::to_string(item->XLSStripFormats()[i].Font().Size) + " ";
  EXPECT_EQ(wizard, c.WizardStyles);
  EXPECT_EQ(item->Fields[0].XLSFieldFormat->Font().Size, 40);
}

INSTANTIATE_TEST_SUITE_P(Cases, XLSFormatSections,
                         ::testing::Values(TXLSSectionsCase{"Striped", ssRow, "2 10 ", "10 2 "},
                                           TXLSSectionsCase{"NotStriped", ssNone, "", "10 2 "}),
                         [](const ::testing::TestParamInfo<TXLSSectionsCase>& info) {
                           return std::string(info.param.Name);
                         });
