// Output files whose rows' source commits before they are put in place: the commit sees complete
// files and the previous ones still standing; a refused commit leaves the previous files; a file
// that cannot be put in place after the commit is kept under a visible name that later outputs leave.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "exceptions.h"
#include "files.h"
#include "output_folder_test.h"
#include "streams.h"

namespace {

class OutputCommitTest : public OutputFolderTest {
protected:
  std::string Kept(const std::string& name) const {
    return Path(name) + ".committed-" + std::to_string(::getpid());
  }
};

TEST_F(OutputCommitTest, TheCommitSeesCompleteFilesWhileThePreviousOnesStand) {
  Write(Path("a.dbf"), "old dbf");
  Write(Path("a.dbt"), "old dbt");
  int calls = 0;
  {
    TOutputFiles files;
    files.Create(Path("a.dbf")).WriteString("new dbf");
    files.Create(Path("a.dbt")).WriteString(std::string(300000, 'm'));
    const std::string dbt = files.WorkingPath(Path("a.dbt"));
    files.Commit([&] {
      ++calls;
      EXPECT_EQ(ReadFileText(Path("a.dbf")), "old dbf");
      EXPECT_EQ(ReadFileText(Path("a.dbt")), "old dbt");
      EXPECT_EQ(ReadFileText(dbt).size(), 300000u);  // written whole before the commit
    });
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ReadFileText(Path("a.dbf")), "new dbf");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.dbf", "a.dbt"}));
}

TEST_F(OutputCommitTest, ARefusedCommitLeavesThePreviousFilesAndNoTemporary) {
  Write(Path("a.csv"), "old");
  {
    TOutputFiles files;
    files.Create(Path("a.csv")).WriteString("new");
    files.Create(Path("b.csv")).WriteString("new b");
    try {
      files.Commit([] { throw Exception("duplicate key value violates unique constraint \"d_id_key\""); });
      ADD_FAILURE() << "the refused commit passed";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "duplicate key value violates unique constraint \"d_id_key\"");
    }
    files.Discard();
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"a.csv"});
  EXPECT_EQ(ReadFileText(Path("a.csv")), "old");
}

TEST_F(OutputCommitTest, AFileThatCannotBePlacedAfterTheCommitIsKeptAndNamed) {
  Write(Path("a.csv"), "old a");
  Write(Path("b.csv"), "old b");
  {
    TOutputFiles files;
    files.Create(Path("a.csv")).WriteString("new a");
    files.Create(Path("b.csv")).WriteString("new b");
    // After the commit, b.csv turns into a folder, which no file can be renamed over.
    try {
      files.Commit([&] {
        ::unlink(Path("b.csv").c_str());
        ::mkdir(Path("b.csv").c_str(), 0755);
      });
      ADD_FAILURE() << "placing over a folder passed";
    } catch (const EWriteError& e) {
      EXPECT_NE(e.Message().find("the committed export is kept in " + Kept("b.csv")), std::string::npos)
          << e.Message();
    }
    EXPECT_EQ(files.KeptFiles(), std::vector<std::string>{Kept("b.csv")});
    files.Discard();
  }
  EXPECT_EQ(ReadFileText(Path("a.csv")), "new a");
  EXPECT_EQ(ReadFileText(Kept("b.csv")), "new b");

  // A later output of the same file, which removes stale temporaries, leaves the kept file.
  ::rmdir(Path("b.csv").c_str());
  {
    TOutputFiles files;
    files.Create(Path("b.csv")).WriteString("later");
    files.Commit([] {});
  }
  EXPECT_EQ(ReadFileText(Kept("b.csv")), "new b");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.csv", "b.csv", "b.csv.committed-" + std::to_string(::getpid())}));
}

TEST_F(OutputCommitTest, AKeptFileNeverReplacesAnother) {
  Write(Kept("a.csv"), "kept earlier");
  {
    TOutputFiles files;
    files.Create(Path("a.csv")).WriteString("new");
    EXPECT_THROW(files.Commit([&] { ::mkdir(Path("a.csv").c_str(), 0755); }), EWriteError);
    EXPECT_EQ(files.KeptFiles(), std::vector<std::string>{Kept("a.csv") + "-2"});
  }
  EXPECT_EQ(ReadFileText(Kept("a.csv")), "kept earlier");
  EXPECT_EQ(ReadFileText(Kept("a.csv") + "-2"), "new");
}

}  // namespace
