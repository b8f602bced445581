// Every option declared by a descriptor, through both programs: its default in a new item and a
// new exporter, a value written into an option template and read back by the wizard's reader and
// the console's, and a number outside its range clamped with a warning (an ordinal outside its
// values keeps the current one, with a warning).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ExporterTemplate.h"
#include "OptionTemplate.h"
#include "VortaCommon.h"
#include "VortaGraphics.h"
#include "html/VortaHTML.h"
#include "pdf/VortaPDF.h"
#include "sql/VortaSQL.h"
#include "text/VortaASCII.h"
#include "xml/VortaXML.h"
#include "dataset.h"
#include "inifile.h"
#include "numfmt.h"
#include "properties.h"
#include "tbClasses.h"
#include "template_test_util.h"

using namespace template_test;

namespace {

struct TOptionCase {
  TAllowedExport Type;
  const char* Section;
  const char* Key;
  const char* Property;
  TOptionKind Kind;
  double Lo, Hi;
  TOptionValue Default;      // a new exporter's
  TOptionValue ItemDefault;  // a new item's
  bool FirstOnly;            // a text of which both readers take the first character only
  std::function<TOptionValue(TVorta&)> ExporterValue;  // the console exporter's value of the option
};

// The defaults a new item sets over its struct's.
TOptionValue ItemDefaultOf(const char* property, const TOptionValue& structDefault) {
  const std::string_view p = property;
  if (p == "XMLStandalone") return false;
  if (p == "SQLCommitAfterScript") return true;
  if (p == "SQLCommitStatement") return std::string("COMMIT;");
  return structDefault;
}

void PrintTo(const TOptionCase& c, std::ostream* os) { *os << c.Property; }

// The cases of a struct's options; of gives the exporter's values of the struct.
template <class R, class E>
void AddCases(std::vector<TOptionCase>& cases, TAllowedExport type, R (*of)(E&)) {
  using O = std::remove_cvref_t<R>;
  for (const TOptionDescriptor<O>& d : O::Options())
    cases.push_back({type, d.Section, d.Key, d.Property, d.Kind, d.Lo, d.Hi, d.Value(O{}),
                     ItemDefaultOf(d.Property, d.Value(O{})), d.FirstOnly,
                     [&d, of](TVorta& e) { return d.Value(of(dynamic_cast<E&>(e))); }});
}

const THTMLTableSpacing& HTMLSpacing(TVortaHTML& e) { return e.TableOptions().Spacing(); }
const TPDFTableSpacing& PDFSpacing(TVortaPDF& e) { return e.Options(); }
const TCSVOptions& CSVOptions(TVortaASCII& e) { return e; }
TTXTOptions TXTOptions(TVortaASCII& e) { return e.TXTOptions(); }
const TXMLDeclaration& XMLDeclaration(TVortaXML& e) { return e.Options; }
TSQLOptions SQLOptions(TVortaSQL& e) { return e.SQLOptions(); }

std::vector<TOptionCase> AllOptions() {
  std::vector<TOptionCase> cases;
  AddCases(cases, aeHTML, &HTMLSpacing);
  AddCases(cases, aePDF, &PDFSpacing);
  AddCases(cases, aeCSV, &CSVOptions);
  AddCases(cases, aeTXT, &TXTOptions);
  AddCases(cases, aeXML, &XMLDeclaration);
  AddCases(cases, aeSQL, &SQLOptions);
  return cases;
}

// The options whose values have bounds: numbers and ordinals.
std::vector<TOptionCase> BoundedOptions() {
  std::vector<TOptionCase> cases;
  for (const TOptionCase& c : AllOptions())
    if (c.Kind == TOptionKind::Integer || c.Kind == TOptionKind::Float || c.Kind == TOptionKind::Ordinal)
      cases.push_back(c);
  return cases;
}

TOptionValue ItemValue(const TExportTable& item, const char* property) {
  const TPropInfo* p = GetPropInfo(item, property);
  if (!p) throw std::runtime_error(std::string("no property ") + property);
  const std::any v = p->Get(item);
  switch (p->Kind) {
    case TTypeKind::tkBool: return std::any_cast<bool>(v);
    case TTypeKind::tkFloat: return std::any_cast<double>(v);
    case TTypeKind::tkChar: return std::any_cast<char>(v);
    case TTypeKind::tkString: return std::any_cast<std::string>(v);
    default: return std::any_cast<int>(v);
  }
}

void SetItemValue(TExportTable& item, const char* property, const TOptionValue& v) {
  const TPropInfo* p = GetPropInfo(item, property);
  p->Set(item, std::visit([](const auto& x) { return std::any(x); }, v));
}

// The value as an option template holds it.
std::string ValueText(const TOptionCase& c, const TOptionValue& v) {
  switch (c.Kind) {
    case TOptionKind::Bool: return std::get<bool>(v) ? "1" : "0";
    case TOptionKind::Float: return FormatFloat("0.0", std::get<double>(v));
    case TOptionKind::Char: return CharToText(std::get<char>(v));
    case TOptionKind::Text: return std::get<std::string>(v);
    case TOptionKind::Color: return ColorToText(std::get<int>(v));
    case TOptionKind::Integer:
    case TOptionKind::Ordinal: break;
  }
  return std::to_string(std::get<int>(v));
}

// A value of the option other than d, within its range.
TOptionValue OtherValue(const TOptionCase& c, const TOptionValue& d) {
  switch (c.Kind) {
    case TOptionKind::Bool: return !std::get<bool>(d);
    case TOptionKind::Integer: return std::get<int>(d) + 2 <= c.Hi ? std::get<int>(d) + 2 : static_cast<int>(c.Lo);
    case TOptionKind::Float: return std::get<double>(d) + 1.5;
    case TOptionKind::Char: return std::get<char>(d) == '|' ? ';' : '|';
    case TOptionKind::Text: return "K\xc3\xa4se 2" + std::get<std::string>(d);
    case TOptionKind::Ordinal: return std::get<int>(d) == static_cast<int>(c.Hi) ? 0 : static_cast<int>(c.Hi);
    case TOptionKind::Color: return std::get<int>(d) == 0x336699 ? 0x996633 : 0x336699;
  }
  return d;
}

class OptionTest : public ::testing::TestWithParam<TOptionCase> {
protected:
  OptionTest() { DefineFields(ds_); }

  std::unique_ptr<TExportTable> NewItem() {
    auto item = std::make_unique<TExportTable>(false);
    AddFields(*item, ds_);
    item->SetExportType(GetParam().Type);
    return item;
  }
  // What the wizard reads from the template into a new item.
  std::unique_ptr<TExportTable> WizardRead(const TIniFile& ini, TTemplateNotes* notes) {
    auto item = NewItem();
    TOptionTemplateView view = TemplateViewOf(*item);
    ReadOptionTemplate(*item, view, ini, notes);
    return item;
  }
  // What the console reads from the template into a new exporter.
  TOptionValue ConsoleRead(const TIniFile& ini, TTemplateNotes* notes) {
    const TExporterClass* cls = ExporterClassOf(GetParam().Type);
    std::unique_ptr<TVorta> e = cls->Create();
    ReadTemplate(*e, *cls, TTemplateContext{ini, ds_, GetParam().Type, "t", notes});
    return GetParam().ExporterValue(*e);
  }
  static TIniFile TemplateOf(const std::string& text) {
    const TOptionCase& c = GetParam();
    TIniFile ini;
    ini.LoadFromText(std::string("[") + c.Section + "]\n" + c.Key + "=" + text + "\n");
    return ini;
  }

  TMemDataSet ds_;
};

using OptionDescriptors = OptionTest;

TEST_P(OptionDescriptors, ANewItemAndANewExporterHoldTheDefault) {
  const TOptionCase& c = GetParam();
  TIniFile empty;
  EXPECT_EQ(ConsoleRead(empty, nullptr), c.Default);
  auto item = NewItem();
  EXPECT_EQ(ItemValue(*item, c.Property), c.ItemDefault);
  TIniFile ini;
  WriteOptionTemplate(*item, TemplateViewOf(*item), ini);
  EXPECT_EQ(ini.ReadString(c.Section, c.Key, "(none)"), ValueText(c, c.ItemDefault));
}

// Values other than the item's default and than the exporter's, so that each reader must take
// the template's.
TEST_P(OptionDescriptors, AValueWrittenIsReadBackByBothPrograms) {
  const TOptionCase& c = GetParam();
  for (const TOptionValue& value : {OtherValue(c, c.ItemDefault), OtherValue(c, c.Default)}) {
    auto item = NewItem();
    SetItemValue(*item, c.Property, value);
    TIniFile ini;
    WriteOptionTemplate(*item, TemplateViewOf(*item), ini);
    const std::string text = ValueText(c, value);
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, "(none)"), text);
    const TOptionValue read = c.FirstOnly ? TOptionValue(text.substr(0, 1)) : value;
    TTemplateNotes notes;
    EXPECT_EQ(ItemValue(*WizardRead(ini, &notes), c.Property), read) << text;
    EXPECT_EQ(ConsoleRead(ini, &notes), read) << text;
    EXPECT_TRUE(notes.empty());
  }
}

using BoundedOptionDescriptors = OptionTest;

// A number outside its range is clamped to the nearer end; an ordinal outside its values keeps the
// one the item or the exporter had.
TEST_P(BoundedOptionDescriptors, AValueOutsideItsRangeIsNotUsedAndNamedInAWarning) {
  const TOptionCase& c = GetParam();
  const bool ordinal = c.Kind == TOptionKind::Ordinal;
  const auto text = [](double v) { return std::to_string(static_cast<long long>(v)); };
  const auto note = [&](const std::string& written, double used) {
    const std::string usedText = text(used);
    return ordinal ? std::string(c.Key) + " \"" + written + "\" is not a number from 0 to " + text(c.Hi) + "; " +
                         usedText + " used"
                   : std::string(c.Key) + " " + written + " is outside " + text(c.Lo) + "-" + text(c.Hi) + "; " +
                         usedText + " used";
  };
  const auto number = [&](double v) { return c.Kind == TOptionKind::Float ? TOptionValue(v) : TOptionValue(int(v)); };
  const struct {
    double Written, Used;
  } ends[] = {{c.Lo - 1, c.Lo}, {c.Hi + 1, c.Hi}};
  for (const auto& end : ends) {
    const std::string written = text(end.Written);
    // An ordinal keeps the reader's current value: the item's default, the exporter's.
    const TOptionValue itemUsed = ordinal ? c.ItemDefault : number(end.Used);
    const TOptionValue exporterUsed = ordinal ? c.Default : number(end.Used);
    const TIniFile ini = TemplateOf(written);
    TTemplateNotes wizardNotes, consoleNotes;
    EXPECT_EQ(ItemValue(*WizardRead(ini, &wizardNotes), c.Property), itemUsed) << written;
    EXPECT_EQ(wizardNotes, TTemplateNotes{note(written, ordinal ? std::get<int>(itemUsed) : end.Used)});
    EXPECT_EQ(ConsoleRead(ini, &consoleNotes), exporterUsed) << written;
    EXPECT_EQ(consoleNotes, TTemplateNotes{note(written, ordinal ? std::get<int>(exporterUsed) : end.Used)});
  }
}

const auto CaseName = [](const auto& info) { return std::string(info.param.Property); };
INSTANTIATE_TEST_SUITE_P(EveryOption, OptionDescriptors, ::testing::ValuesIn(AllOptions()), CaseName);
INSTANTIATE_TEST_SUITE_P(EveryBoundedOption, BoundedOptionDescriptors, ::testing::ValuesIn(BoundedOptions()),
                         CaseName);

}  // namespace
