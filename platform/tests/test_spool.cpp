#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "spool.h"

namespace {

using Record = std::vector<std::optional<std::string>>;

void Append(TRecordSpool& spool, const Record& record) {
  spool.Append([&record](int i, std::string_view& value) {
    const auto& cell = record[static_cast<std::size_t>(i)];
    if (cell) value = *cell;
    return cell.has_value();
  });
}

Record Current(const TRecordSpool& spool) {
  Record r;
  for (int i = 0; i < spool.Fields(); ++i) {
    std::string_view value;
    if (spool.Field(i, value)) r.emplace_back(std::string(value));
    else r.emplace_back(std::nullopt);
  }
  return r;
}

// Record k of a spool of three fields: a null, an empty string or a text of varying length; now
// and then one longer than the spool's read buffer.
Record Make(int k) {
  std::optional<std::string> first;
  if (k % 3 == 1) first = "";
  else if (k % 3 == 2) first = "v" + std::to_string(k);
  std::string long_text(k % 997 == 5 ? 300 * 1024 : k % 17, static_cast<char>('a' + k % 26));
  return {first, long_text, k % 5 == 0 ? std::nullopt : std::optional<std::string>(std::to_string(k * 7))};
}

}  // namespace

// Records come back as they were appended, in order and by their number (before, at and after the
// spacing of the kept places), also while more are appended between the reads.
TEST(RecordSpool, ReadsBackEveryRecordInOrderAndByNumber) {
  TRecordSpool spool("vantory-test", "the test's records", 3);
  const int n = 5000;
  for (int k = 0; k < n / 2; ++k) Append(spool, Make(k));
  for (int k : {0, 1, 1023, 1024, 1025, 2047, 5, 4, 2499}) {
    spool.Load(k);
    EXPECT_EQ(Current(spool), Make(k)) << k;
  }
  for (int k = n / 2; k < n; ++k) Append(spool, Make(k));
  ASSERT_EQ(spool.Count(), n);
  for (int k = 0; k < n; ++k) {
    spool.Load(k);
    ASSERT_EQ(Current(spool), Make(k)) << k;
  }
  for (int k : {4999, 3072, 3071, 2, 1029}) {
    spool.Load(k);
    EXPECT_EQ(Current(spool), Make(k)) << k;
  }
}

// Records wider than the write buffer, of strings each shorter than it, go to the file in pieces:
// each comes back whole, among short ones, also where one is read before the next is appended.
TEST(RecordSpool, ReadsBackRecordsWiderThanItsBuffer) {
  const int fields = 40;
  auto make = [](int k) {
    Record r;
    for (int i = 0; i < fields; ++i)
      if ((k + i) % 7 == 3) r.emplace_back(std::nullopt);
      else r.emplace_back(std::string(k % 2 ? 20000 + i : i % 5, static_cast<char>('a' + (k * 3 + i) % 26)));
    return r;
  };
  TRecordSpool spool("vantory-test", "the test's records", fields);
  for (int k = 0; k < 12; ++k) {
    Append(spool, make(k));
    spool.Load(k);
    ASSERT_EQ(Current(spool), make(k)) << k;
  }
  for (int k : {3, 0, 11, 6, 7}) {
    spool.Load(k);
    EXPECT_EQ(Current(spool), make(k)) << k;
  }
}

// A record whose strings were not all given when records are read is dropped: it is not counted,
// and the next record appended holds only its own strings (also where the dropped one had reached
// the file).
TEST(RecordSpool, DropsARecordLeftIncompleteWhenReading) {
  for (const std::size_t given : {std::size_t{1}, std::size_t{300 * 1024}}) {
    TRecordSpool spool("vantory-test", "the test's records", 3);
    Append(spool, {std::string("a"), std::nullopt, std::string("c")});
    spool.Add(std::string(given, 'x'));
    spool.Add("left");
    spool.Load(0);
    EXPECT_EQ(spool.Count(), 1) << given;
    Append(spool, {std::string("d"), std::string("e"), std::nullopt});
    ASSERT_EQ(spool.Count(), 2) << given;
    spool.Load(1);
    EXPECT_EQ(Current(spool), (Record{std::string("d"), std::string("e"), std::nullopt})) << given;
    spool.Load(0);
    EXPECT_EQ(Current(spool), (Record{std::string("a"), std::nullopt, std::string("c")})) << given;
  }
}

// The file is unlinked from the start; where none can be made the error names the folder.
TEST(RecordSpool, LeavesNoFileAndReportsAFolderItCannotUse) {
  const std::string dir = ::testing::TempDir() + "spool-test-dir";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir.c_str(), 1);
  {
    TRecordSpool spool("vantory-test", "the test's records", 1);
    Append(spool, {std::string("x")});
    spool.Load(0);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
  }
  setenv("TMPDIR", (dir + "/missing").c_str(), 1);
  try {
    TRecordSpool spool("vantory-test", "the test's records", 1);
    ADD_FAILURE() << "no error";
  } catch (const ESpoolError& e) {
    EXPECT_EQ(e.Message().rfind("Cannot create a temporary file in " + dir + "/missing: ", 0), 0u) << e.Message();
  }
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  std::filesystem::remove_all(dir);
}
