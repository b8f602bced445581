// Every place that holds something per format agrees with the table of formats: a format's row
// alone must give it its exporter (bound to the run's progress and stop), its file extension, its
// option page in the wizard and the merge of its options when several items are selected.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ExportFormats.h"
#include "ExportRun.h"
#include "WizardTestSupport.h"
#include "fruExportOptions.h"
#include "fuWizardOptions.h"
#include "tbClasses.h"

namespace {

bool Contains(const std::vector<TVorta*>& all, const TVorta* e) { return std::find(all.begin(), all.end(), e) != all.end(); }

}  // namespace

TEST(FormatLists, EveryRowOfTheTableIsInEveryListThatHoldsFormats) {
  EnsureWizardApplication();
  TExportComponents components;
  TExportRun run(components);  // binds the run's handlers to the exporters
  const std::vector<TVorta*> all = components.All();
  TfrmExportOptions frame;
  std::map<TFormatPage, QWidget*> pages;

  std::vector<int> types;
  for (const TExportFormat& format : ExportFormats()) types.push_back(format.Type);
  types.push_back(aeNone);
  for (int type : types) {
    const TExportFormat& format = ExportFormatOf(type);
    const std::string name = type == aeNone ? std::string("no format") : format.Name;
    SCOPED_TRACE(name);

    // The exporter of the format is among the run's exporters, so that its rows report progress
    // and a stop request reaches it.
    if (type != aeNone) {
      TVorta* e = components.ExporterFor(format.Type);
      ASSERT_NE(e, nullptr);
      EXPECT_TRUE(Contains(all, e));
      EXPECT_TRUE(e->OnExportedRecord && e->OnSkippedRecord && e->OnStopExport && e->OnWaiting);
      EXPECT_TRUE(e->OnFetchedRecord);
    }

    // The extension: one for each format that writes a file the user chooses, and the item's file
    // name follows the type wherever the output is a file.
    const std::string extension = ExportExtension(type);
    EXPECT_EQ(!extension.empty(), format.ChoosesFile) << extension;
    TExportTable item(false);
    item.SetExportType(type == aeNone ? aeXLS : aeNone);
    item.FileName = "out/data.zzz";
    item.SetExportType(static_cast<TAllowedExport>(type));
    EXPECT_EQ(item.FileName, format.ToFile ? "out/data." + extension : "out/data.zzz");

    // The wizard's option page: the format's own page is shown and every other one hidden.
    QWidget* page = frame.FormatPage(format.Page);
    EXPECT_EQ(page != nullptr, format.Page != TFormatPage::None);
    if (page) {
      const auto [known, added] = pages.emplace(format.Page, page);
      EXPECT_EQ(known->second, page);
      for (const auto& [other, sheet] : pages) {
        if (other != format.Page) {
          EXPECT_NE(sheet, page) << "a second page shares its sheet";
        }
      }
    }
    frame.SetExportType(static_cast<TAllowedExport>(type));
    for (const TExportFormat& other : ExportFormats()) {
      if (QWidget* sheet = frame.FormatPage(other.Page)) {
        EXPECT_EQ(frame.PageShown(sheet), other.Page == format.Page) << other.Name;
      }
    }

    // The merge of several items of the format knows the format's own options.
    if (format.Options != TFormatOptions::None) {
      EXPECT_TRUE(TWizardOptions::MergesOptionsOf(format.Options));
    }
  }

  // Each exporter of the run is the exporter of a format, and each one appears once.
  for (TVorta* e : std::initializer_list<TVorta*>{&components.XLSExp, &components.RTFExp, &components.HTMLExp,
                                                   &components.XMLExp, &components.DBFExp, &components.ASCIIExp,
                                                   &components.SQLExp, &components.LaTeXExp, &components.ClipboardExp,
                                                   &components.PDFExp})
    EXPECT_TRUE(Contains(all, e)) << e->ClassName() << " is the exporter of no format";
  EXPECT_EQ(std::set<TVorta*>(all.begin(), all.end()).size(), all.size());
}
