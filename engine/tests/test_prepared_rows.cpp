// The formatted values (and measured widths) a width pass keeps for the written rows.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "VortaPreparedRows.h"

namespace {

struct TKept {
  bool Found;
  std::string Shown;
  int Width;
};

TKept Look(const TPreparedRows& rows, int column, std::string_view text) {
  std::string_view shown;
  int width = 12345;
  const bool found = rows.Find(column, text, shown, width);
  return {found, found ? std::string(shown) : std::string(), width};
}

// Two rows of three columns: a formatted number with its width, a text with only its width, a
// cell the pass kept nothing of.
void AddRows(TPreparedRows& rows) {
  const std::string first = "1,234.50", second = "-7.00";
  rows.Add("1234.5", &first, 3100);
  rows.Add("Customer 1\nsecond line", nullptr, 0);
  rows.Add("", nullptr);
  rows.Add("-7", &second, 2200);
  rows.Add("Zoë", nullptr, 1570);
  rows.Add("", nullptr);
}

TEST(PreparedRows, KeepsEachCellsWidthWithItsTextWhereAsked) {
  TPreparedRows rows(3, "vantory-test", true);
  AddRows(rows);
  ASSERT_TRUE(rows.NextRow());
  TKept k = Look(rows, 0, "1234.5");
  EXPECT_TRUE(k.Found);
  EXPECT_EQ(k.Shown, "1,234.50");
  EXPECT_EQ(k.Width, 3100);
  k = Look(rows, 1, "Customer 1\nsecond line");  // no formatted value, but its width (0 is one)
  EXPECT_FALSE(k.Found);
  EXPECT_EQ(k.Width, 0);
  EXPECT_EQ(Look(rows, 1, "Customer 2").Width, -1);  // another text: not its width
  EXPECT_EQ(Look(rows, 0, "1234.50").Width, -1);
  EXPECT_EQ(Look(rows, 2, "").Width, -1);
  EXPECT_EQ(Look(rows, 3, "1234.5").Width, -1);  // no such column
  std::string_view shown;
  EXPECT_TRUE(rows.Find(0, "1234.5", shown));
  EXPECT_EQ(shown, "1,234.50");
  ASSERT_TRUE(rows.NextRow());
  k = Look(rows, 0, "-7");
  EXPECT_TRUE(k.Found);
  EXPECT_EQ(k.Shown, "-7.00");
  EXPECT_EQ(k.Width, 2200);
  EXPECT_EQ(Look(rows, 1, "Zoë").Width, 1570);
  EXPECT_EQ(Look(rows, 1, "Customer 1\nsecond line").Width, -1);  // the first row's text
  EXPECT_FALSE(rows.NextRow());
}

TEST(PreparedRows, WithoutWidthsKeepsOnlyTheFormattedValues) {
  TPreparedRows rows(3, "vantory-test");
  AddRows(rows);
  ASSERT_TRUE(rows.NextRow());
  TKept k = Look(rows, 0, "1234.5");
  EXPECT_TRUE(k.Found);
  EXPECT_EQ(k.Shown, "1,234.50");
  EXPECT_EQ(k.Width, -1);
  k = Look(rows, 1, "Customer 1\nsecond line");
  EXPECT_FALSE(k.Found);
  EXPECT_EQ(k.Width, -1);
  ASSERT_TRUE(rows.NextRow());
  EXPECT_EQ(Look(rows, 0, "-7").Shown, "-7.00");
  EXPECT_FALSE(rows.NextRow());
}

}  // namespace

// Moving through the kept rows is moving through the source from where the pass began: the rows it
// skipped first (with nothing kept of them), then its rows, as often as asked.
TEST(ShownRows, MoveThroughTheSkippedRowsAndThenTheRowsKept) {
  struct Case {
    int skipped, rows;
  };
  for (const Case c : {Case{0, 0}, Case{2, 0}, Case{0, 3}, Case{2, 3}}) {
    TShownRows shown(2, "vantory-test");
    for (int k = 0; k < c.skipped; ++k) shown.Skipped();
    for (int r = 0; r < c.rows; ++r) {
      shown.Add("row " + std::to_string(r), r == 1 ? -1 : 100 * r);
      shown.Add(std::string(), 7);
    }
    for (int pass = 0; pass < 2; ++pass) {
      bool at = shown.First();
      for (int k = 0; k < c.skipped; ++k) {
        EXPECT_TRUE(at) << "skipped row " << k;
        at = shown.Next();
      }
      for (int r = 0; r < c.rows; ++r) {
        ASSERT_TRUE(at) << c.skipped << " skipped, row " << r;
        EXPECT_EQ(shown.Shown(0), "row " + std::to_string(r));
        EXPECT_EQ(shown.Width(0), r == 1 ? -1 : 100 * r);
        EXPECT_EQ(shown.Shown(1), "");
        EXPECT_EQ(shown.Width(1), 7);
        at = shown.Next();
      }
      EXPECT_FALSE(at) << c.skipped << " skipped, " << c.rows << " rows";
    }
  }
}

namespace {

// The size of this process's open temporary file whose name begins with prefix (unlinked, as the
// spool's is); -1 when there is none.
long long OpenTemporarySize(const std::string& prefix) {
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (ec || target.find("/" + prefix + ".") == std::string::npos) continue;
    struct stat st;
    if (::stat(fd.path().c_str(), &st) == 0) return st.st_size;
  }
  return -1;
}

}  // namespace

// The room the kept rows say they need is the size their file has, whatever the cells hold, so that
// the room named where they find none is the room to make.
TEST(ShownRows, TheRoomCountedIsTheSizeOfTheFile) {
  struct Case {
    const char* name;
    int rows;
    std::size_t textSize;
    bool widths;
  };
  for (const Case c : {Case{"no rows", 0, 5, true}, Case{"short texts with widths", 3000, 7, true},
                       Case{"no widths", 500, 30, false}, Case{"texts longer than a chunk", 3, 300000, true}}) {
    TShownRows shown(3, "vantory-room");
    for (int r = 0; r < c.rows; ++r) {
      shown.Add(std::string(c.textSize, 'x'), c.widths ? 100 + r : -1);
      shown.Add(std::string(), -1);
      shown.Add("row " + std::to_string(r), c.widths ? 7 : -1);
    }
    shown.EndPass();
    ASSERT_FALSE(shown.Failed()) << c.name << ": " << shown.Failure();
    EXPECT_EQ(static_cast<long long>(shown.Room()), OpenTemporarySize("vantory-room")) << c.name;
  }
}
