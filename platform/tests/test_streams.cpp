#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "exceptions.h"
#include "files.h"
#include "streams.h"

TEST(Streams, FileStreamWritesSeeksAndTruncates) {
  std::string path = ::testing::TempDir() + "stream_test.bin";
  {
    TFileStream f(path, fmCreate);
    f.WriteString("hello world");
    f.SetPosition(0);
    f.WriteString("J");
    EXPECT_EQ(f.Size(), 11);
    f.Seek(0, TSeekOrigin::soEnd);
    f.WriteString("!");
    f.Close();
  }
  EXPECT_EQ(ReadFileText(path), "Jello world!");
  {
    TFileStream f(path, fmCreate);  // an existing file is truncated
    f.WriteString("x");
  }
  EXPECT_EQ(ReadFileText(path), "x");
  TFileStream r(path, fmOpenReadWrite);
  char c = 0;
  r.ReadBuffer(&c, 1);
  EXPECT_EQ(c, 'x');
  EXPECT_THROW(r.ReadBuffer(&c, 1), EReadError);
}

TEST(Streams, LargeWritesPassTheBuffer) {
  std::string path = ::testing::TempDir() + "stream_big.bin";
  std::string block(100000, 'a');
  {
    TFileStream f(path, fmCreate);
    f.WriteString("b");
    f.WriteString(block);
    f.WriteString("c");
  }
  std::string all = ReadFileText(path);
  ASSERT_EQ(all.size(), 100002u);
  EXPECT_EQ(all.front(), 'b');
  EXPECT_EQ(all.back(), 'c');
}

TEST(Streams, CreationErrorsNameTheFile) {
  try {
    TFileStream f(::testing::TempDir() + "no/such/dir/file.txt", fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot create file \""), std::string::npos);
  }
  EXPECT_THROW(TFileStream(::testing::TempDir(), fmCreate), EFCreateError);  // a directory
  EXPECT_THROW(TFileStream("", fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(::testing::TempDir() + "absent.txt", fmOpenRead), EFOpenError);
}

TEST(Streams, MemoryStreamAndCopy) {
  TMemoryStream m;
  m.WriteString("abcdef");
  m.SetPosition(2);
  m.WriteString("XY");
  EXPECT_EQ(m.DataString(), "abXYef");
  TMemoryStream n;
  n.CopyFrom(m, 0);
  EXPECT_EQ(n.DataString(), "abXYef");
  m.SetSize(3);
  EXPECT_EQ(m.DataString(), "abX");
}

TEST(Streams, AtomicWriteKeepsMode) {
  std::string path = ::testing::TempDir() + "secret.cfg";
  WriteFileAtomic(path, "password=x\n", 0600);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFileText(path), "password=x\n");
}

TEST(Files, NameParts) {
  EXPECT_EQ(ExtractFileDir("out/data.txt"), "out");
  EXPECT_EQ(ExtractFileDir("/data.txt"), "/");
  EXPECT_EQ(ExtractFileDir("data.txt"), "");
  EXPECT_EQ(ExtractFilePath("a/b/c.txt"), "a/b/");
  EXPECT_EQ(ExtractFileExt("dir.old/page"), "");
  EXPECT_EQ(ExtractFileExt("a.htm.htm"), ".htm");
  EXPECT_EQ(ChangeFileExt("a/b.xls", ".csv"), "a/b.csv");
  std::string d = ::testing::TempDir() + "force/a/b/c";
  EXPECT_TRUE(ForceDirectories(d));
  EXPECT_TRUE(DirectoryExists(d));
}

// ---------------------------------------------------------------------------------------------
// Output files: written under a temporary name, put in place at the end

namespace {

class OutputFilesTest : public ::testing::Test {
protected:
  OutputFilesTest() {
    char tmpl[] = "/tmp/vantory-output-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  ~OutputFilesTest() override {
    FileWriteFault = nullptr;
    TemporaryNamePart = nullptr;
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The names in the folder, sorted.
  std::vector<std::string> Names(const std::string& dir = "") const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.empty() ? dir_ : dir))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static void Write(const std::string& path, const std::string& text) {
    TFileStream f(path, fmCreate);
    f.WriteString(text);
    f.Close();
  }
  static unsigned ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  std::string dir_;
};

TEST_F(OutputFilesTest, CommitPutsTheFilesInPlaceAndKeepsTheReplacedFilesMode) {
  Write(Path("a.csv"), "old");
  ::chmod(Path("a.csv").c_str(), 0640);
  {
    TOutputFiles files;
    files.Create(Path("a.csv")).WriteString("new a");
    files.Create(Path("b.csv")).WriteString("new b");
    // Until the end the previous file stays, and the new bytes are in a hidden file beside it.
    EXPECT_EQ(ReadFileText(Path("a.csv")), "old");
    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].rfind(".a.csv.", 0), 0u) << names[0];
    EXPECT_EQ(names[1].rfind(".b.csv.", 0), 0u) << names[1];
    EXPECT_EQ(files.WorkingPath(Path("a.csv")), Path(names[0]));
    files.Commit();
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.csv", "b.csv"}));
  EXPECT_EQ(ReadFileText(Path("a.csv")), "new a");
  EXPECT_EQ(ReadFileText(Path("b.csv")), "new b");
  EXPECT_EQ(ModeOf(Path("a.csv")), 0640u);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(Path("b.csv")), 0666u & ~mask);
}

TEST_F(OutputFilesTest, WithoutCommitThePreviousFileStaysAndNoTemporaryFileIsLeft) {
  Write(Path("a.csv"), "old");
  {
    TOutputFiles files;
    files.Create(Path("a.csv")).WriteString(std::string(200000, 'x'));
    files.Create(Path("new.csv")).WriteString("n");
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"a.csv"});
  EXPECT_EQ(ReadFileText(Path("a.csv")), "old");
}

TEST_F(OutputFilesTest, ALinkPlantedAtTheTemporaryNameIsNotFollowed) {
  Write(Path("victim"), "victim");
  ::symlink(Path("victim").c_str(), Path(".out.csv.planted").c_str());
  static int calls = 0;
  calls = 0;
  TemporaryNamePart = [] { return std::string(calls++ == 0 ? "planted" : "free"); };
  {
    TOutputFiles files;
    files.Create(Path("out.csv")).WriteString("data");
    files.Commit();
  }
  EXPECT_EQ(ReadFileText(Path("victim")), "victim");
  EXPECT_EQ(ReadFileText(Path("out.csv")), "data");
  EXPECT_EQ(calls, 2);
  // Saved settings files take the same care.
  calls = 0;
  WriteFileAtomic(Path("out.csv"), "settings", 0600);
  EXPECT_EQ(ReadFileText(Path("victim")), "victim");
  EXPECT_EQ(ReadFileText(Path("out.csv")), "settings");
  EXPECT_EQ(ModeOf(Path("out.csv")), 0600u);
  struct stat st;
  ASSERT_EQ(::lstat(Path(".out.csv.planted").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(OutputFilesTest, AnOutputNameThatIsALinkReplacesTheLinksTargetAndKeepsTheLink) {
  std::filesystem::create_directory(Path("elsewhere"));
  Write(Path("elsewhere/real.csv"), "old");
  ::symlink("elsewhere/real.csv", Path("out.csv").c_str());  // relative to the link's folder
  {
    TOutputFiles files;
    files.Create(Path("out.csv")).WriteString("new");
    files.Commit();
  }
  struct stat st;
  ASSERT_EQ(::lstat(Path("out.csv").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFileText(Path("elsewhere/real.csv")), "new");
  EXPECT_EQ(Names(Path("elsewhere")), std::vector<std::string>{"real.csv"});
}

TEST_F(OutputFilesTest, ADeviceIsWrittenInPlace) {
  TOutputFiles files;
  files.Create("/dev/null").WriteString("gone");
  EXPECT_EQ(files.WorkingPath("/dev/null"), "/dev/null");
  files.Commit();
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(OutputFilesTest, AFailedWriteGivesItsReasonAndLeavesThePreviousFile) {
  Write(Path("a.csv"), "old");
  static std::size_t written = 0;
  written = 0;
  FileWriteFault = [](std::size_t count) {
    written += count;
    return written > 100000 ? ENOSPC : 0;
  };
  try {
    TOutputFiles files;
    TFileStream& f = files.Create(Path("a.csv"));
    for (int i = 0; i < 100; ++i) f.WriteString(std::string(10000, 'x'));
    files.Commit();
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream write error: " + Path("a.csv") + ": No space left on device");
  }
  FileWriteFault = nullptr;
  EXPECT_EQ(Names(), std::vector<std::string>{"a.csv"});
  EXPECT_EQ(ReadFileText(Path("a.csv")), "old");
}

TEST_F(OutputFilesTest, AFullFileSystemGivesItsReasonAndLeavesThePreviousFile) {
  // A small file system of its own (mounting needs root; the injected failure above covers the rest).
  ASSERT_EQ(::geteuid(), 0u) << "the tests run as root";
  const std::string mnt = Path("small");
  std::filesystem::create_directory(mnt);
  ASSERT_EQ(std::system(("mount -t tmpfs -o size=256k tmpfs '" + mnt + "'").c_str()), 0);
  Write(mnt + "/a.csv", "old");
  std::string message;
  try {
    TOutputFiles files;
    TFileStream& f = files.Create(mnt + "/a.csv");
    for (int i = 0; i < 100; ++i) f.WriteString(std::string(10000, 'x'));
    files.Commit();
  } catch (const EWriteError& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, "Stream write error: " + mnt + "/a.csv: No space left on device");
  EXPECT_EQ(Names(mnt), std::vector<std::string>{"a.csv"});
  EXPECT_EQ(ReadFileText(mnt + "/a.csv"), "old");
  std::system(("umount '" + mnt + "'").c_str());
}

// Runs f in a child process as the user nobody; the child's exit status.
int AsNobody(const std::function<int()>& f) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    ::_exit(f());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(OutputFilesTest, AFolderWithoutWritePermissionSaysPermissionDenied) {
  ::chmod(dir_.c_str(), 0755);
  const std::string name = Path("a.csv");
  const int status = AsNobody([&] {
    int failures = 0;
    const std::string expected = "Cannot create file \"" + name + "\". Permission denied";
    try {
      TFileStream f(name, fmCreate);
      ++failures;
    } catch (const EFCreateError& e) {
      if (e.Message() != expected) ++failures, std::fprintf(stderr, "%s\n", e.what());
    }
    try {
      TOutputFiles files;
      files.Create(name);
      ++failures;
    } catch (const EFCreateError& e) {
      if (e.Message() != expected) ++failures, std::fprintf(stderr, "%s\n", e.what());
    }
    return failures;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
