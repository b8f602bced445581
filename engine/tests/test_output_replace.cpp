// A failed or stopped export never replaces the previous files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Vorta.h"
#include "text/VortaASCII.h"
#include "dbf/VortaDBF.h"
#include "html/VortaHTML.h"
#include "pdf/VortaPDF.h"
#include "xls/VortaXLS.h"
#include "dataset.h"
#include "streams.h"
#include "text_export_util.h"

namespace {

using textexport::ReadBytes;

// One exporter under test: `name` becomes the suffix of the test's name, `make` builds a fresh
// exporter for each export, and `file` is the target file's name inside the temporary folder.
struct FormatCase {
  const char* name;
  std::function<std::unique_ptr<TVortaText>()> make;
  const char* file;
};

// The note column grows by 7 characters per row, so row 40 carries a 280-character memo; this
// gives the DBF case its separate memo file.
std::unique_ptr<TMemDataSet> Rows(int n) {
  auto ds = std::make_unique<TMemDataSet>();
  ds->AddFieldDef("ID", ftInteger, 0, 11);
  ds->AddFieldDef("NAME", ftString, 30);
  ds->AddFieldDef("NOTE", ftMemo);
  for (int i = 1; i <= n; ++i)
    ds->AppendRow({std::to_string(i), "row" + std::to_string(i), "note " + std::string(i * 7, 'n')});
  ds->Open();
  return ds;
}

const std::vector<FormatCase>& Formats() {
  static const std::vector<FormatCase> cases = {
      {"csv", [] { auto e = std::make_unique<TVortaASCII>(); e->SetExportType(etCSV); return std::unique_ptr<TVortaText>(std::move(e)); }, "t.csv"},
      {"xls", [] { return std::unique_ptr<TVortaText>(std::make_unique<TVortaXLS>()); }, "t.xls"},
      {"pdf", [] { return std::unique_ptr<TVortaText>(std::make_unique<TVortaPDF>()); }, "t.pdf"},
      {"dbf_with_memo", [] { return std::unique_ptr<TVortaText>(std::make_unique<TVortaDBF>()); }, "t.dbf"},
      {"html_page_set",
       [] {
         // With 10 records per page, the 40 rows of an export make 4 pages; an index and an
         // external style sheet are written beside them, so the first test expects at least 6
         // files.
         auto e = std::make_unique<TVortaHTML>();
         e->SetMaxRecords(10);
         e->GenerateIndex = true;
         e->UsingCSS = usExternal;
         return std::unique_ptr<TVortaText>(std::move(e));
       },
       "t.html"},
  };
  return cases;
}

class OutputReplaceTest : public textexport::TempFolderTest, public ::testing::WithParamInterface<FormatCase> {
protected:
  OutputReplaceTest() : TempFolderTest("replace") {}
  void TearDown() override {
    // Cleared before the base teardown so that a write fault set by one test never reaches the
    // next.
    FileWriteFault = nullptr;
    TempFolderTest::TearDown();
  }

  // Every file of the folder with its bytes.
  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(dir_))
      files[f.path().filename().string()] = ReadBytes(f.path().string());
    return files;
  }

  // Exports 40 rows; the handler sees every exported row number.
  void Export(const std::function<void(TVorta&, int)>& onRow = nullptr) {
    auto ds = Rows(40);
    // Kept in the fixture, so after `Execute` throws the test can still ask the exporter whether
    // it placed its output; each call replaces the previous exporter.
    exporter_ = GetParam().make();
    TVortaText& e = *exporter_;
    e.ExportedFields.Add("ID");
    e.ExportedFields.Add("NAME");
    e.ExportedFields.Add("NOTE");
    // The handler gets the exporter and the row number; throwing from it aborts `Execute` partway
    // through.
    if (onRow) e.OnExportedRecord = [&e, onRow](TObject*, int recNo) { onRow(e, recNo); };
    e.DataSet = ds.get();
    // Every export in a test writes to the same path, so the second export would overwrite the
    // files of the first.
    e.FileName = Path(GetParam().file);
    e.Execute();
  }

  std::unique_ptr<TVortaText> exporter_;
};

TEST_P(OutputReplaceTest, AFailureInTheMiddleLeavesThePreviousFilesAsTheyWere) {
  Export();
  const auto good = Folder();
  ASSERT_FALSE(good.empty());
  if (std::string(GetParam().name) == "dbf_with_memo") {
    EXPECT_EQ(good.count("t.dbt"), 1u);
  }
  if (std::string(GetParam().name) == "html_page_set") {
    EXPECT_GE(good.size(), 6u);  // index, style sheet, 4 pages
  }
  try {
    // Row 25 of 40 lies partway through the data, and in the HTML case partway through its third
    // page.
    Export([](TVorta&, int recNo) {
      if (recNo == 25) throw Exception("the connection was lost");
    });
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "the connection was lost");
  }
  EXPECT_FALSE(exporter_->OutputPlaced());
  EXPECT_EQ(Folder(), good);  // the same files with the same bytes: no temporary file is left
}

TEST_P(OutputReplaceTest, AFailedWriteLeavesThePreviousFilesAsTheyWere) {
  Export();
  const auto good = Folder();
  std::size_t total = 0;
  for (const auto& f : good) total += f.second.size();
  // These are static so that the captureless lambda below can reach them. For example, if the
  // first export wrote 10000 bytes in total, the limit is 5000, and the first write that takes the
  // running count past 5000 gets ENOSPC.
  static std::size_t limit = 0, written = 0;
  limit = total / 2;
  written = 0;
  FileWriteFault = [](std::size_t count) {
    written += count;
    return written > limit ? ENOSPC : 0;
  };
  try {
    Export();
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_NE(e.Message().find(": No space left on device"), std::string::npos) << e.Message();
  }
  FileWriteFault = nullptr;
  EXPECT_EQ(Folder(), good);
}

TEST_P(OutputReplaceTest, AStopAskedByTheUserLeavesThePreviousFilesAsTheyWere) {
  Export();
  const auto good = Folder();
  EXPECT_THROW(Export([](TVorta&, int recNo) {
                 if (recNo == 25) throw EExportStopped("stopped");
               }),
               EExportStopped);
  EXPECT_FALSE(exporter_->OutputPlaced());
  EXPECT_EQ(Folder(), good);  // no part of the stopped export is left, no temporary file either
}

// Each case's name is appended to the test's name, giving names such as
// `Formats/OutputReplaceTest.<test>/csv`.
INSTANTIATE_TEST_SUITE_P(Formats, OutputReplaceTest, ::testing::ValuesIn(Formats()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
