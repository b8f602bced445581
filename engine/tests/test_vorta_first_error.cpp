// The error that ends an export is the first one: when the source fails in any pass that reads rows
// (TXT's width pass, DIF's count, DBF's sizing pass, the rows themselves), the clean-up after it (going
// back to the bookmark, the end of the file) may fail too, and its error never replaces the source's.
#include <gtest/gtest.h>

#include <functional>

#include "text/VortaASCII.h"
#include "dbf/VortaDBF.h"
#include "latex/VortaLaTeX.h"
#include "exceptions.h"
#include "streams.h"
#include "text_export_fixtures.h"

namespace {

// A data set that fails like a lost connection: moving past row failAt raises the server's error,
// and from then on going back to a bookmark fails as well.
class TBreakingDataSet : public TMemDataSet {
public:
  explicit TBreakingDataSet(int failAt) : failAt_(failAt) {}
  void Next() override {
    if (!broken_ && RecNo() + 1 >= failAt_) {
      broken_ = true;
      throw EDatabaseError("division by zero");
    }
    TMemDataSet::Next();
  }
  std::int64_t RowCount() override {
    // Counting reads every row, as the server does.
    if (failAt_ <= RecordCount()) {
      broken_ = true;
      throw EDatabaseError("division by zero");
    }
    return TMemDataSet::RowCount();
  }
  void GotoBookmark(TBookmark bookmark) override {
    if (broken_) throw EDatabaseError("Record not found");
    TMemDataSet::GotoBookmark(bookmark);
  }

private:
  int failAt_;
  bool broken_ = false;
};

std::unique_ptr<TBreakingDataSet> BreakingRows(int rows, int failAt) {
  auto ds = std::make_unique<TBreakingDataSet>(failAt);
  ds->AddFieldDef("ID", ftInteger);
  ds->AddFieldDef("NAME", ftString, 10);
  for (int i = 1; i <= rows; ++i) ds->AppendRow({std::to_string(i), "row" + std::to_string(i)});
  ds->Open();
  return ds;
}

struct Case {
  const char* name;
  std::function<std::unique_ptr<TVorta>()> make;
};

std::unique_ptr<TVorta> Ascii(TVortaASCIIType type) {
  auto e = std::make_unique<TVortaASCII>();
  e->SetExportType(type);
  return e;
}

class FirstError : public ::testing::TestWithParam<Case> {};

TEST_P(FirstError, TheSourcesErrorIsTheOneReported) {
  for (int failAt : {1, 3, 30}) {
    auto ds = BreakingRows(40, failAt);
    std::unique_ptr<TVorta> e = GetParam().make();
    e->DataSet = ds.get();
    TMemoryStream m;
    try {
      e->ExportToStream(m);
      ADD_FAILURE() << "no error at row " << failAt;
    } catch (const Exception& x) {
      EXPECT_EQ(x.Message(), "division by zero") << "row " << failAt;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FirstError,
    ::testing::Values(Case{"txt", [] { return Ascii(etTXT); }}, Case{"csv", [] { return Ascii(etCSV); }},
                      Case{"dif", [] { return Ascii(etDIF); }}, Case{"sylk", [] { return Ascii(etSYLK); }},
                      Case{"dbf", [] { return std::make_unique<TVortaDBF>(); }},
                      Case{"latex", [] { return std::make_unique<TVortaLaTeX>(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
