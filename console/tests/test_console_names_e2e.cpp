// The relations Tabrun exports, read as the user means them: a table is read in its stored order
// whatever another session's scan left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_test_util.h"

using namespace console_test;

namespace {

class TabrunScanOrder : public TabrunDatabaseTest {
protected:
  TabrunScanOrder() : TabrunDatabaseTest("tabrun_scan_order", nullptr, NamedByPrefix) {}
};

TEST_F(TabrunScanOrder, ATableIsReadFromItsFirstRowAfterAnotherSessionsScanStoppedHalfWay) {
  // The server starts a scan where another one of the same table is only for tables of more blocks
  // than a quarter of shared_buffers. One row per block (fillfactor 10 and rows of some 500 bytes)
  // keeps the table to that size; the padding column is dropped, so that only the ids are exported.
  const long buffers = std::stol(db_->Value("SELECT setting FROM pg_settings WHERE name = 'shared_buffers'"));
  const long rows = buffers / 4 + 64;
  db_->Exec("CREATE TABLE big (id integer, pad text) WITH (fillfactor = 10);"
            "INSERT INTO big SELECT i, repeat('p', 500) FROM generate_series(1, " + std::to_string(rows) + ") i;"
            "ALTER TABLE big DROP COLUMN pad;");
  ASSERT_GT(std::stol(db_->Value("SELECT pg_relation_size('big') / current_setting('block_size')::integer")),
            buffers / 4);

  // Another session (psql, with the server's settings) reads half the table through a cursor and stops.
  const RunResult other = Psql(env_, db_->Name(),
                               "-o /dev/null -c " + ShellQuote("BEGIN; DECLARE c CURSOR FOR SELECT id FROM big; "
                                                               "FETCH " + std::to_string(rows / 2) +
                                                               " FROM c; COMMIT;"));
  ASSERT_EQ(other.status, 0) << other.err;

  WriteFile(dir_ / "job.cfg", Connection() + "[Tables]\nt=big\n[Files]\nt=big.csv\n");
  const RunResult r = RunTabrun(dir_.Path(), {"job.cfg"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> lines = Lines(ReadBack("csv", dir_ / "big.csv").out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(rows) + 1);
  EXPECT_EQ(lines[1], JsonList({"1"}));
  // Every id in the table's order (the default display format groups thousands).
  std::size_t first = 0;
  for (long i = 1; i <= rows && !first; ++i) {
    std::string line = lines[static_cast<std::size_t>(i)];
    std::erase(line, ',');
    if (line != JsonList({std::to_string(i)})) first = static_cast<std::size_t>(i);
  }
  EXPECT_EQ(first, 0u) << "row " << first << " reads " << lines[first];
}

}  // namespace
