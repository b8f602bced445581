// Every HTML option of the page, the page set, the body and the table's look, each declared by a
// descriptor: a value other than a new item's, set through the item's published property, reaches
// an option template under the option's key, the wizard's reader, the console's reader and the
// exporter the run fills from the item.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ExportRun.h"
#include "ExporterTemplate.h"
#include "OptionTemplate.h"
#include "html/VortaHTML.h"
#include "dataset.h"
#include "inifile.h"
#include "properties.h"
#include "tbClasses.h"
#include "template_test_util.h"

using namespace template_test;

namespace {

struct THTMLOptionCase {
  const char* Section;
  const char* Key;
  const char* Property;
  TOptionKind Kind;
  int Count;                                               // an ordinal's values
  std::function<TOptionValue(TVortaHTML&)> ExporterValue;  // the exporter's value of the option
};

void PrintTo(const THTMLOptionCase& c, std::ostream* os) { *os << c.Property; }

template <class O>
void AddCases(std::vector<THTMLOptionCase>& cases, O (*of)(TVortaHTML&)) {
  for (const TOptionDescriptor<O>& d : O::Options())
    cases.push_back({d.Section, d.Key, d.Property, d.Kind, d.Count(),
                     [&d, of](TVortaHTML& e) { return d.Value(of(e)); }});
}

THTMLPageOptions PageOf(TVortaHTML& e) { return e.PageOptions(); }
THTMLPageSetOptions PageSetOf(TVortaHTML& e) { return e.PageSetOptions(); }
THTMLBodyOptions BodyOf(TVortaHTML& e) { return e.HTMLOptions().Body(); }
THTMLTableLook TableLookOf(TVortaHTML& e) { return e.TableOptions().Look(); }

std::vector<THTMLOptionCase> AllHTMLOptions() {
  std::vector<THTMLOptionCase> cases;
  AddCases(cases, &PageOf);
  AddCases(cases, &PageSetOf);
  AddCases(cases, &BodyOf);
  AddCases(cases, &TableLookOf);
  return cases;
}

// The item's value of the option, as an option's value.
TOptionValue ItemValue(const TExportTable& item, const THTMLOptionCase& c) {
  const TPropInfo* p = GetPropInfo(item, c.Property);
  if (!p) throw std::runtime_error(std::string("no property ") + c.Property);
  const std::any v = p->Get(item);
  switch (c.Kind) {
    case TOptionKind::Bool: return std::any_cast<bool>(v);
    case TOptionKind::Text: return std::any_cast<std::string>(v);
    default: return std::any_cast<int>(v);
  }
}

void SetItemValue(TExportTable& item, const THTMLOptionCase& c, const TOptionValue& v) {
  const TPropInfo* p = GetPropInfo(item, c.Property);
  if (const bool* b = std::get_if<bool>(&v)) p->Set(item, *b);
  else if (const std::string* t = std::get_if<std::string>(&v)) p->Set(item, *t);
  else p->Set(item, std::get<int>(v));
}

// A value of the option's kind other than v.
TOptionValue OtherValue(const THTMLOptionCase& c, const TOptionValue& v) {
  switch (c.Kind) {
    case TOptionKind::Bool: return !std::get<bool>(v);
    case TOptionKind::Text: return std::get<std::string>(v) + "x.y";
    case TOptionKind::Ordinal: return (std::get<int>(v) + 1) % c.Count;
    case TOptionKind::Color: return std::get<int>(v) == 0x123456 ? 0x654321 : 0x123456;
    default: return std::get<int>(v) + 2;
  }
}

class HTMLOptions : public ::testing::TestWithParam<THTMLOptionCase> {
protected:
  HTMLOptions() { DefineFields(ds_); }

  std::unique_ptr<TExportTable> NewItem() {
    auto item = std::make_unique<TExportTable>(false);
    AddFields(*item, ds_);
    item->SetExportType(aeHTML);
    item->SetHTMLUseMultiFileExport(true);  // so that the record count is stored
    return item;
  }
  // What each program reads from the template: the wizard into a new item, the console into a new
  // exporter.
  std::pair<TOptionValue, TOptionValue> ReadBack(const TIniFile& ini, TTemplateNotes* notes) {
    std::unique_ptr<TExportTable> item = NewItem();
    TOptionTemplateView view = TemplateViewOf(*item);
    ReadOptionTemplate(*item, view, ini, notes);
    TVortaHTML exporter;
    ReadTemplate(exporter, *ExporterClassOf(aeHTML), TTemplateContext{ini, ds_, aeHTML, "t", notes});
    return {ItemValue(*item, GetParam()), GetParam().ExporterValue(exporter)};
  }

  TMemDataSet ds_;
};

TEST_P(HTMLOptions, AValueOfTheItemReachesTheTemplateBothReadersAndTheExporter) {
  const THTMLOptionCase& c = GetParam();
  auto item = NewItem();
  const TOptionValue value = OtherValue(c, ItemValue(*item, c));
  SetItemValue(*item, c, value);
  ASSERT_EQ(ItemValue(*item, c), value);

  TIniFile ini;
  WriteOptionTemplate(*item, TemplateViewOf(*item), ini);
  EXPECT_TRUE(ini.ValueExists(c.Section, c.Key));
  TTemplateNotes notes;
  const auto [wizardValue, consoleValue] = ReadBack(ini, &notes);
  EXPECT_EQ(wizardValue, value);
  EXPECT_EQ(consoleValue, value);
  EXPECT_TRUE(notes.empty());

  TVortaHTML exporter;
  CopyHTMLSettings(*item, exporter);
  EXPECT_EQ(c.ExporterValue(exporter), value);
}

INSTANTIATE_TEST_SUITE_P(EveryOption, HTMLOptions, ::testing::ValuesIn(AllHTMLOptions()),
                         [](const auto& info) { return std::string(info.param.Property); });

}  // namespace
