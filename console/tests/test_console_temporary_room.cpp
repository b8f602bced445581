// A PDF, RTF or LaTeX file whose temporary folder has no room for the rows' shown values: Tabrun reads
// the rows from the server again and says so, or, where the rows cannot be read twice, fails and says
// what room they need. The folder is a small file system of the run's own (a tmpfs in a mount namespace of its own,
// gone with the run), or a folder that does not exist.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "console_test_util.h"

using namespace console_test;

namespace {

// 4000 rows of about 60 bytes each: far more than 64 kB of shown values.
const char* const kFixture = R"SQL(
CREATE TABLE lines (id integer, name text, amount numeric(12,2));
INSERT INTO lines SELECT i, 'line ' || i || ' ' || repeat('x', 40), i * 1.25 FROM generate_series(1, 4000) i;
CREATE TABLE sink (id integer, name text, amount numeric(12,2));
)SQL";

enum class Room { kSmallTmpfs, kMissingFolder };

struct RoomCase {
  const char* name;
  const char* ext;       // the output's format: "pdf", "rtf" or "tex"
  const char* document;  // the output as the error names it
  Room room;
  const char* source;  // "t" or an SQL text of a query item
  bool succeeds;
};

class TabrunTemporaryRoom : public TabrunDatabaseTest, public ::testing::WithParamInterface<RoomCase> {
protected:
  TabrunTemporaryRoom() : TabrunDatabaseTest("tabrun_room", kFixture, NamedByPrefix) {}
};

TEST_P(TabrunTemporaryRoom, AnOutputWithoutTemporaryRoomReadsItsRowsAgainOrNamesTheRoomItNeeds) {
  const RoomCase& c = GetParam();
  const std::string ext = c.ext;
  const std::string out = dir_ / ("lines." + ext);
  std::string job = Connection();
  if (std::string(c.source) == "t")
    job += "[Tables]\nt=public.lines\n[Files]\nt=" + out + "\n";
  else
    job += "[Queries]\nq=Lines\n[SQL_q]\nitem0=" + std::string(c.source) + "\n[Files]\nq=" + out + "\n";
  WriteFile(dir_ / "job.cfg", job);
  const std::string tmp = dir_ / "tmp";
  std::string command;
  if (c.room == Room::kSmallTmpfs) {
    std::filesystem::create_directories(tmp);
    command = "unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs \"$1\" && TMPDIR=\"$1\" exec \"$2\" \"$3\"' sh " +
              ShellQuote(tmp) + " " + ShellQuote(TABRUN_PATH) + " job.cfg";
  } else {
    command = "TMPDIR=" + ShellQuote(tmp) + " " + ShellQuote(TABRUN_PATH) + " job.cfg";
  }
  const RunResult run = RunShell(dir_.Path(), command);
  const std::string cause = c.room == Room::kSmallTmpfs
                                ? "Cannot write the temporary file of the rows' shown values: No space left on device"
                                : "Cannot create a temporary file in " + tmp + ": No such file or directory";
  const std::string all = run.out + run.err;
  if (c.succeeds) {
    EXPECT_EQ(run.status, 0) << all;
    EXPECT_NE(all.find(": 4000 records exported to " + out), std::string::npos) << all;
    const std::string label = std::string(c.source) == "t" ? "public.lines" : "Lines";
    EXPECT_NE(all.find("WARNING: " + label + ": the temporary folder " + tmp + " could not keep the rows' shown values (" +
                       cause + "); the rows were read again from the data source"),
              std::string::npos)
        << all;
    // Every row (the PDF read by another program).
    const RunResult text = RunShell("/", ext == "pdf" ? "pdftotext -layout " + ShellQuote(out) + " -"
                                                      : "cat " + ShellQuote(out));
    ASSERT_EQ(text.status, 0) << text.err;
    int rows = 0;
    for (const std::string& line : Lines(text.out))
      if (std::regex_search(line, std::regex("line [0-9]+ x"))) ++rows;
    EXPECT_EQ(rows, 4000);
    EXPECT_NE(text.out.find("line 4000 x"), std::string::npos);
    EXPECT_NE(text.out.find("5,000.00"), std::string::npos);
  } else {
    EXPECT_EQ(run.status, 2) << all;
    EXPECT_TRUE(std::regex_search(all, std::regex("ERROR: [^\\n]*" + cause + "; " + c.document + " needs [0-9.]+ (kB|MB) in the "
                                                  "temporary folder " + tmp + " for its rows, which cannot be read "
                                                  "again")))
        << all;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tabrun, TabrunTemporaryRoom,
    ::testing::Values(RoomCase{"tableInAFullFolder", "pdf", "the PDF", Room::kSmallTmpfs, "t", true},
                      RoomCase{"tableWithoutTheFolder", "pdf", "the PDF", Room::kMissingFolder, "t", true},
                      RoomCase{"queryInAFullFolder", "pdf", "the PDF", Room::kSmallTmpfs, "select * from lines", true},
                      RoomCase{"statementWithEffectsInAFullFolder", "pdf", "the PDF", Room::kSmallTmpfs,
                               "insert into sink select * from lines returning *", false},
                      RoomCase{"rtfTableInAFullFolder", "rtf", "the document", Room::kSmallTmpfs, "t", true},
                      RoomCase{"rtfTableWithoutTheFolder", "rtf", "the document", Room::kMissingFolder, "t", true},
                      RoomCase{"rtfStatementWithEffectsInAFullFolder", "rtf", "the document", Room::kSmallTmpfs,
                               "insert into sink select * from lines returning *", false},
                      RoomCase{"latexTableInAFullFolder", "tex", "the LaTeX file", Room::kSmallTmpfs, "t", true},
                      RoomCase{"latexQueryWithoutTheFolder", "tex", "the LaTeX file", Room::kMissingFolder,
                               "select * from lines", true},
                      RoomCase{"latexStatementWithEffectsInAFullFolder", "tex", "the LaTeX file", Room::kSmallTmpfs,
                               "insert into sink select * from lines returning *", false}),
    [](const ::testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

}  // namespace
