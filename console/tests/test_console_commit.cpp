// Tabrun commits an item's transaction before its files replace the previous ones: a commit the
// server refuses fails the item with the server's message, keeps the previous files and undoes what
// the statement did; a commit that succeeds places the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "console_test_util.h"

using namespace console_test;

namespace {

// d: a unique key checked at the commit. log: an ordinary table the statements write to.
const char* const kFixture = R"SQL(
CREATE TABLE d (id integer, CONSTRAINT d_id_key UNIQUE (id) DEFERRABLE INITIALLY DEFERRED);
CREATE TABLE log (id integer);
)SQL";

struct CommitCase {
  const char* name;
  const char* file;  // the output, under the test's folder
};

// A format streamed row by row, one that measures every row first, one with a file beside it.
const CommitCase kCases[] = {
    {"csv", "out/d.csv"},
    {"pdf", "out/d.pdf"},
    {"dbf", "out/d.dbf"},
    {"xls", "out/d.xls"},
};

std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& f : std::filesystem::recursive_directory_iterator(dir))
    if (f.is_regular_file()) files[f.path().lexically_relative(dir).string()] = ReadFile(f.path().string());
  return files;
}

class TabrunCommit : public TabrunDatabaseTest, public ::testing::WithParamInterface<CommitCase> {
protected:
  TabrunCommit() : TabrunDatabaseTest("tabrun_commit", kFixture, NamedByPrefix) {}

  std::string Job(const std::string& sql) {
    return Connection() + "[Queries]\nq0=Query_0\n[SQL_q0]\nl0=" + sql + "\n[Files]\nq0=" + dir_ / GetParam().file +
           "\n";
  }
};

TEST_P(TabrunCommit, ACommitRefusedByADeferredConstraintKeepsThePreviousFileAndFails) {
  // A good export first: its files are the previous ones.
  WriteFile(dir_ / "job.cfg", Job("insert into d values (7) returning id"));
  const RunResult good = RunTabrun(dir_.Path(), {"job.cfg"});
  ASSERT_EQ(good.status, 0) << good.out << good.err;
  ASSERT_EQ(db_->Value("select count(*)::text from d"), "1");
  const auto before = Files(dir_.Path());

  WriteFile(dir_ / "job.cfg", Job("insert into d values (1), (1) returning id"));
  const auto job = Files(dir_.Path());
  const RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.out.find("ERROR: ProcessedData: Query_0: duplicate key value violates unique constraint \"d_id_key\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Query_0: export failed after 2 records; " + dir_ / GetParam().file + " not written"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("records exported"), std::string::npos) << r.out;
  // The same files byte for byte (the job file apart): no temporary file is left.
  EXPECT_EQ(Files(dir_.Path()), job);
  EXPECT_EQ(Files(dir_.Path()).at(GetParam().file), before.at(GetParam().file));
  EXPECT_EQ(db_->Value("select string_agg(id::text, ',') from d"), "7");
}

TEST_P(TabrunCommit, AStatementWhoseCommitSucceedsHasItsRowsInTheFileAndTheTable) {
  WriteFile(dir_ / "job.cfg", Job("insert into log select generate_series(1, 5) returning id"));
  const RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Query_0: 5 records exported to " + dir_ / GetParam().file), std::string::npos) << r.out;
  EXPECT_EQ(db_->Value("select count(*)::text from log"), "5");
  EXPECT_TRUE(std::filesystem::exists(dir_ / GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(Formats, TabrunCommit, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
