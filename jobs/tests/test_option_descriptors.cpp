// Every option declared by a descriptor, through both programs: its default in a new item and a
// new exporter, a value written into an option template and read back by the wizard's reader and
// the console's, and a value outside its range clamped with a warning.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ExporterTemplate.h"
#include "OptionTemplate.h"
#include "html/VortaHTML.h"
#include "pdf/VortaPDF.h"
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
  bool IsFloat;
  double Lo, Hi, Default;
  std::function<double(TVorta&)> ExporterValue;  // the console exporter's value of the option
};

void PrintTo(const TOptionCase& c, std::ostream* os) { *os << c.Property; }

template <class O, class E>
void AddCases(std::vector<TOptionCase>& cases, TAllowedExport type, const O& (*of)(E&)) {
  for (const TOptionDescriptor<O>& d : O::Options())
    cases.push_back({type, d.Section, d.Key, d.Property, d.IsFloat(), d.Lo, d.Hi, d.Get(O{}),
                     [&d, of](TVorta& e) { return d.Get(of(dynamic_cast<E&>(e))); }});
}

const THTMLTableSpacing& HTMLSpacing(TVortaHTML& e) { return e.TableOptions().Spacing(); }
const TPDFTableSpacing& PDFSpacing(TVortaPDF& e) { return e.Options(); }

std::vector<TOptionCase> AllOptions() {
  std::vector<TOptionCase> cases;
  AddCases(cases, aeHTML, &HTMLSpacing);
  AddCases(cases, aePDF, &PDFSpacing);
  return cases;
}

double ItemValue(const TExportTable& item, const char* property) {
  const TPropInfo* p = GetPropInfo(item, property);
  if (!p) throw std::runtime_error(std::string("no property ") + property);
  const std::any v = p->Get(item);
  return p->Kind == TTypeKind::tkFloat ? std::any_cast<double>(v) : std::any_cast<int>(v);
}

void SetItemValue(TExportTable& item, const TOptionCase& c, double v) {
  const TPropInfo* p = GetPropInfo(item, c.Property);
  p->Set(item, c.IsFloat ? std::any(v) : std::any(static_cast<int>(v)));
}

std::string ValueText(const TOptionCase& c, double v) {
  return c.IsFloat ? FormatFloat("0.0", v) : std::to_string(static_cast<int>(v));
}

class OptionDescriptors : public ::testing::TestWithParam<TOptionCase> {
protected:
  OptionDescriptors() { DefineFields(ds_); }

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
  double ConsoleRead(const TIniFile& ini, TTemplateNotes* notes) {
    const TExporterClass* cls = ExporterClassOf(GetParam().Type);
    std::unique_ptr<TVorta> e = cls->Create();
    ReadTemplate(*e, *cls, TTemplateContext{ini, ds_, GetParam().Type, "t", notes});
    return GetParam().ExporterValue(*e);
  }

  TMemDataSet ds_;
};

TEST_P(OptionDescriptors, ANewItemAndANewExporterHoldTheDefault) {
  const TOptionCase& c = GetParam();
  TIniFile empty;
  EXPECT_EQ(ConsoleRead(empty, nullptr), c.Default);
  auto item = NewItem();
  EXPECT_EQ(ItemValue(*item, c.Property), c.Default);
  TIniFile ini;
  WriteOptionTemplate(*item, TemplateViewOf(*item), ini);
  EXPECT_EQ(ini.ReadString(c.Section, c.Key, "(none)"), ValueText(c, c.Default));
}

TEST_P(OptionDescriptors, AValueWrittenIsReadBackByBothPrograms) {
  const TOptionCase& c = GetParam();
  const double value = c.IsFloat ? c.Default + 1.5 : c.Default + 2;
  auto item = NewItem();
  SetItemValue(*item, c, value);
  TIniFile ini;
  WriteOptionTemplate(*item, TemplateViewOf(*item), ini);
  EXPECT_EQ(ini.ReadString(c.Section, c.Key, "(none)"), ValueText(c, value));
  TTemplateNotes notes;
  EXPECT_EQ(ItemValue(*WizardRead(ini, &notes), c.Property), value);
  EXPECT_EQ(ConsoleRead(ini, &notes), value);
  EXPECT_TRUE(notes.empty());
}

TEST_P(OptionDescriptors, AValueOutsideItsRangeIsClampedWithAWarning) {
  const TOptionCase& c = GetParam();
  const struct {
    double Written, Used;
  } ends[] = {{c.Lo - 1, c.Lo}, {c.Hi + 1, c.Hi}};
  for (const auto& end : ends) {
    const std::string written = std::to_string(static_cast<long long>(end.Written));
    TIniFile ini;
    ini.LoadFromText(std::string("[") + c.Section + "]\n" + c.Key + "=" + written + "\n");
    const std::string note = std::string(c.Key) + " " + written + " is outside " +
                             std::to_string(static_cast<long long>(c.Lo)) + "-" +
                             std::to_string(static_cast<long long>(c.Hi)) + "; " +
                             std::to_string(static_cast<long long>(end.Used)) + " used";
    TTemplateNotes wizardNotes, consoleNotes;
    EXPECT_EQ(ItemValue(*WizardRead(ini, &wizardNotes), c.Property), end.Used) << written;
    EXPECT_EQ(wizardNotes, TTemplateNotes{note});
    EXPECT_EQ(ConsoleRead(ini, &consoleNotes), end.Used) << written;
    EXPECT_EQ(consoleNotes, TTemplateNotes{note});
  }
}

INSTANTIATE_TEST_SUITE_P(EveryOption, OptionDescriptors, ::testing::ValuesIn(AllOptions()),
                         [](const auto& info) { return std::string(info.param.Property); });

}  // namespace
