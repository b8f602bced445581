/*
 * Tests the file and memory streams, the file name helpers and TOutputFiles. TOutputFiles writes
 * each output under a hidden temporary name beside its target, or in TMPDIR when the folder
 * refuses new files, and puts it in place only at Commit. Writes and syncs run on background
 * threads, and their errors surface at a later call. The tests steer this through global hooks:
 * FileWriteFault, FileSyncFault, TemporaryNamePart, OutputFilePlaced, OutputLockPatience and
 * FileSyncBytes. The fixtures' destructors reset these hooks. Tests that fork or run as nobody
 * report through the child's exit status.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "exceptions.h"
#include "files.h"
#include "output_folder_test.h"
#include "streams.h"

TEST(Streams, FileStreamWritesSeeksAndTruncates) {
  std::string path = ::testing::TempDir() + "stream_test.bin";
  {
    TFileStream f(path, fmCreate);
    f.WriteString("hello world");
    // Writing one byte at position 0 overwrites it in place, so the size stays 11.
    f.SetPosition(0);
    f.WriteString("J");
    EXPECT_EQ(f.Size(), 11);
    // Seeking to the end makes the next write append: 11 + 1 = 12 bytes.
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
  // ReadBuffer demands the whole count, so a read past the last byte throws instead of returning
  // short.
  EXPECT_THROW(r.ReadBuffer(&c, 1), EReadError);
}

TEST(Streams, LargeWritesPassTheBuffer) {
  std::string path = ::testing::TempDir() + "stream_big.bin";
  // The block sits between two single bytes. The expected size of 1 + 100000 + 1 = 100002, with
  // 'b' first and 'c' last, shows that order is kept when one write is larger than the buffer.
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
  // A directory cannot be created as a file, and neither can an empty name. Opening an absent file
  // for reading gives EFOpenError, not EFCreateError.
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
  // CopyFrom with a count of 0 copies the whole source from its start, although m stands at
  // position 4 here.
  n.CopyFrom(m, 0);
  EXPECT_EQ(n.DataString(), "abXYef");
  // SetSize cuts the data down to its first 3 bytes.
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
  // ExtractFileDir of a file at the root keeps "/", while ExtractFilePath keeps the trailing
  // slash. ExtractFileExt looks at the last name only and takes only its last dot.
  EXPECT_EQ(ExtractFileDir("out/data.txt"), "out");
  EXPECT_EQ(ExtractFileDir("/data.txt"), "/");
  EXPECT_EQ(ExtractFileDir("data.txt"), "");
  EXPECT_EQ(ExtractFilePath("a/b/c.txt"), "a/b/");
  EXPECT_EQ(ExtractFileExt("dir.old/page"), "");
  EXPECT_EQ(ExtractFileExt("a.htm.htm"), ".htm");
  EXPECT_EQ(ChangeFileExt("a/b.xls", ".csv"), "a/b.csv");
  std::string d = ::testing::TempDir() + "force/a/b/c";
  // ForceDirectories makes every missing level of the path.
  EXPECT_TRUE(ForceDirectories(d));
  EXPECT_TRUE(DirectoryExists(d));
}

// ---------------------------------------------------------------------------------------------
// Output files: written under a temporary name, put in place at the end

namespace {

class OutputFilesTest : public OutputFolderTest {
protected:
  // The hooks are process-wide, so they are cleared here; otherwise a test that stops early would
  // leave its fault in place for the next one.
  ~OutputFilesTest() override {
    FileWriteFault = nullptr;
    TemporaryNamePart = nullptr;
  }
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
    // Names lists sorted, so the hidden names come first. Each one starts with "." + name + "." +
    // owner part + ".", and rfind(..., 0) == 0 tests for that prefix.
    EXPECT_EQ(names[0].rfind(".a.csv." + TemporaryOwnerPart() + ".", 0), 0u) << names[0];
    EXPECT_EQ(names[1].rfind(".b.csv." + TemporaryOwnerPart() + ".", 0), 0u) << names[1];
    EXPECT_EQ(files.WorkingPath(Path("a.csv")), Path(names[0]));
    // The destructor runs after Commit. With no Commit, it removes the temporaries instead.
    files.Commit();
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.csv", "b.csv"}));
  EXPECT_EQ(ReadFileText(Path("a.csv")), "new a");
  EXPECT_EQ(ReadFileText(Path("b.csv")), "new b");
  // A replaced file keeps its mode (0640). A new file gets 0666 minus the umask, as a plain
  // creation would.
  EXPECT_EQ(ModeOf(Path("a.csv")), 0640u);
  // The umask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(Path("b.csv")), 0666u & ~mask);
}

TEST_F(OutputFilesTest, WithoutCommitThePreviousFileStaysAndNoTemporaryFileIsLeft) {
  Write(Path("a.csv"), "old");
  {
    TOutputFiles files;
    // Both outputs are dropped when files goes out of scope uncommitted. new.csv never appears,
    // and a.csv keeps its bytes.
    files.Create(Path("a.csv")).WriteString(std::string(200000, 'x'));
    files.Create(Path("new.csv")).WriteString("n");
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"a.csv"});
  EXPECT_EQ(ReadFileText(Path("a.csv")), "old");
}

TEST_F(OutputFilesTest, ALinkPlantedAtTheTemporaryNameIsNotFollowed) {
  Write(Path("victim"), "victim");
  // A link to victim is planted at the exact name the first temporary would get.
  const std::string planted = Path(".out.csv." + TemporaryOwnerPart() + ".planted");
  ::symlink(Path("victim").c_str(), planted.c_str());
  // The hook is a lambda without captures, so the counter must be static for the lambda to reach
  // it.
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
  // Two names were asked for: the planted one was refused, and the file was made under the second
  // rather than through the link.
  EXPECT_EQ(calls, 2);
  // Saved settings files take the same care.
  calls = 0;
  WriteFileAtomic(Path("out.csv"), "settings", 0600);
  EXPECT_EQ(ReadFileText(Path("victim")), "victim");
  EXPECT_EQ(ReadFileText(Path("out.csv")), "settings");
  EXPECT_EQ(ModeOf(Path("out.csv")), 0600u);
  struct stat st;
  ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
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
  // The new file is made beside the target and renamed there: the link stands, and no temporary is
  // left in either folder.
  EXPECT_EQ(Names(Path("elsewhere")), std::vector<std::string>{"real.csv"});
}

TEST_F(OutputFilesTest, ADeviceIsWrittenInPlace) {
  TOutputFiles files;
  files.Create("/dev/null").WriteString("gone");
  // A device has no temporary; its working path is its own name.
  EXPECT_EQ(files.WorkingPath("/dev/null"), "/dev/null");
  files.Commit();
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  // After Commit /dev/null is still a character device, not a regular file renamed over it.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(OutputFilesTest, AFailedWriteGivesItsReasonAndLeavesThePreviousFile) {
  Write(Path("a.csv"), "old");
  static std::size_t written = 0;
  written = 0;
  // The fault counts the bytes handed to each write and fails once more than 100000 have passed.
  // The loop writes 100 × 10000 = 1000000 bytes, so the failure comes part-way.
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
    // The message names the target, not the temporary, followed by strerror's text. The temporary
    // is removed as files unwinds.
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
  // A 256 KiB tmpfs cannot hold the 1000000 bytes written below, so the full file system fails for
  // real.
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
  // Unmounting frees the folder for the fixture to remove.
  std::system(("umount '" + mnt + "'").c_str());
}

// Runs f in a child process as the user nobody; the child's exit status.
int AsNobody(const std::function<int()>& f) {
  // The child reports through its exit status, because expectations in a forked child never reach
  // the parent's results.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The group is dropped before the user, since after setuid the process can no longer change
    // its group. 99 marks a child that could not switch.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
    ::_exit(f());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // -1 when the child did not exit normally, e.g. when it was killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(OutputFilesTest, AFolderWithoutWritePermissionSaysPermissionDenied) {
  ::chmod(dir_.c_str(), 0755);
  const std::string name = Path("a.csv");
  const int status = AsNobody([&] {
    int failures = 0;
    // A plain stream names the file. An output file below also names the folder, because its
    // temporary is made there.
    const std::string expected = "Cannot create file \"" + name + "\". Permission denied";
    try {
      TFileStream f(name, fmCreate);
      ++failures;
    } catch (const EFCreateError& e) {
      // The comma operator counts the failure and prints the message in one statement.
      if (e.Message() != expected) ++failures, std::fprintf(stderr, "%s\n", e.what());
    }
    // An output file names the folder that refuses it.
    try {
      TOutputFiles files;
      files.Create(name);
      ++failures;
    } catch (const EFCreateError& e) {
      if (e.Message() != "Cannot create file \"" + name + "\". No file can be made in the folder \"" + dir_ +
                             "\": Permission denied")
        ++failures, std::fprintf(stderr, "%s\n", e.what());
    }
    return failures;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Output streams write in the background: the same bytes as the plain stream, errors never lost

namespace {

constexpr std::int64_t kB = 256 * 1024;  // the size of a background writer's buffer

struct StreamOp {
  enum Kind { write, writes, seek, seekEnd, read, setSize } kind;
  // Field a holds bytes for write and read, a position for seek and setSize, and a count of pieces
  // for writes. Field b holds the size of each piece in writes.
  std::int64_t a = 0;  // bytes (write, read), position (seek, setSize), pieces (writes)
  std::int64_t b = 0;  // writes: bytes of each piece
};

struct StreamPattern {
  const char* name;
  std::vector<StreamOp> ops;
};

void PrintTo(const StreamPattern& p, std::ostream* os) { *os << p.name; }

// Applies the operations to s; every write has bytes of its own, what is read is appended to reads.
void Apply(TStream& s, const std::vector<StreamOp>& ops, std::string& reads) {
  // Each Apply starts from seed 1, so the memory, plain and output streams get the same byte
  // sequence. Every write within a run gets bytes of its own, values 0 to 250.
  unsigned seed = 1;
  auto bytes = [&seed](std::int64_t n) {
    std::string text(static_cast<std::size_t>(n), '\0');
    for (char& c : text) c = static_cast<char>((seed++ * 31u) % 251u);
    return text;
  };
  for (const StreamOp& op : ops) {
    switch (op.kind) {
      case StreamOp::write: s.WriteString(bytes(op.a)); break;
      case StreamOp::writes:
        for (std::int64_t i = 0; i < op.a; ++i) s.WriteString(bytes(op.b));
        break;
      case StreamOp::seek: s.SetPosition(op.a); break;
      case StreamOp::seekEnd: s.Seek(0, TSeekOrigin::soEnd); break;
      case StreamOp::read: {
        std::string got(static_cast<std::size_t>(op.a), '\0');
        // Read may return fewer bytes than asked, e.g. at the end. The log also records position
        // and size after each read, so they are compared too.
        got.resize(s.Read(got.data(), got.size()));
        reads += got + "|" + std::to_string(s.Position()) + "|" + std::to_string(s.Size()) + ";";
        break;
      }
      case StreamOp::setSize: s.SetSize(op.a); break;
    }
  }
}

class BackgroundWriteTest : public OutputFilesTest, public ::testing::WithParamInterface<StreamPattern> {};

// The memory stream sets the expected bytes and read log; the plain file and the
// background-written output must match both.
TEST_P(BackgroundWriteTest, TheFileHoldsTheSameBytesAsAPlainStreamsAndReadsAgree) {
  const auto& ops = GetParam().ops;
  std::string memoryReads, plainReads, outputReads;
  TMemoryStream memory;
  Apply(memory, ops, memoryReads);
  {
    TFileStream plain(Path("plain.bin"), fmCreate);
    Apply(plain, ops, plainReads);
    plain.Close();
  }
  {
    TOutputFiles files;
    Apply(files.Create(Path("out.bin")), ops, outputReads);
    files.Commit();
  }
  const std::string expected = memory.DataString();
  EXPECT_EQ(ReadFileText(Path("plain.bin")), expected);
  const std::string written = ReadFileText(Path("out.bin"));
  ASSERT_EQ(written.size(), expected.size());
  // EXPECT_TRUE instead of EXPECT_EQ keeps a mismatch from printing megabytes.
  EXPECT_TRUE(written == expected);  // (not printed: megabytes)
  EXPECT_EQ(plainReads, memoryReads);
  EXPECT_EQ(outputReads, memoryReads);
}

using K = StreamOp::Kind;
// Each pattern's name becomes the test's name, so names use underscores only. The sizes sit just
// below, at and just above kB, to cross the edges of the writer's buffers.
INSTANTIATE_TEST_SUITE_P(
    Patterns, BackgroundWriteTest,
    ::testing::Values(
        StreamPattern{"one_byte", {{K::write, 1}}},
        StreamPattern{"just_under_a_buffer", {{K::write, kB - 1}}},
        StreamPattern{"one_buffer", {{K::write, kB}}},
        StreamPattern{"just_over_a_buffer", {{K::write, kB + 1}}},
        StreamPattern{"pieces_across_buffer_edges", {{K::write, kB - 1}, {K::write, 2}, {K::write, kB}, {K::write, 1}}},
        StreamPattern{"many_small_pieces", {{K::writes, 2000, 1531}}},
        StreamPattern{"one_write_of_many_buffers", {{K::write, 10 * kB + 3}}},
        StreamPattern{"seek_back_and_overwrite_the_start",
                      {{K::write, 3 * kB + 5}, {K::seek, 4}, {K::write, 10}, {K::seekEnd}, {K::write, 7}}},
        StreamPattern{"overwrite_across_a_buffer_edge",
                      {{K::write, 2 * kB}, {K::seek, kB - 3}, {K::write, 6}, {K::seek, 2 * kB}, {K::write, kB}}},
        StreamPattern{"read_back_then_write_on",
                      {{K::writes, 300, 1777}, {K::seek, kB - 50}, {K::read, 100}, {K::write, 30}, {K::seekEnd},
                       {K::write, 5}, {K::seek, 0}, {K::read, 2 * kB}}},
        StreamPattern{"set_size_cuts_then_writes_on",
                      {{K::write, 2 * kB + 1}, {K::setSize, kB + 7}, {K::seekEnd}, {K::write, 9}}},
        StreamPattern{"seek_beyond_the_end", {{K::write, 10}, {K::seek, 2 * kB}, {K::write, 3}}}),
    [](const ::testing::TestParamInfo<StreamPattern>& info) { return std::string(info.param.name); });

// Threads of this process.
std::size_t ThreadCount() {
  std::size_t n = 0;
  // Each entry of /proc/self/task is one thread of this process.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

std::string NoSpace(const std::string& path) { return "Stream write error: " + path + ": No space left on device"; }

TEST_F(OutputFilesTest, AWriteThatFailsInTheBackgroundFailsALaterWriteAndClose) {
  Write(Path("a.csv"), "old");
  const std::size_t threads = ThreadCount();
  static std::size_t written = 0;
  written = 0;
  // Writes fail with ENOSPC once more than 1000000 bytes have passed, that is, at about the
  // sixteenth piece of 65536 bytes.
  FileWriteFault = [](std::size_t count) {
    written += count;
    return written > 1000000 ? ENOSPC : 0;
  };
  {
    TOutputFiles files;
    TFileStream& f = files.Create(Path("a.csv"));
    const std::string piece(65536, 'x');
    int writes = 0;
    std::string message;
    try {
      for (; writes < 1000; ++writes) f.WriteString(piece);  // 64 MB, when nothing fails
    } catch (const EWriteError& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, NoSpace(Path("a.csv")));
    // Fewer than 1000 writes ran: the writer thread's error was raised at a later WriteString, not
    // kept until Commit.
    EXPECT_LT(writes, 1000);  // a later write failed, not only the end
    // It stays failed: every later step says so.
    EXPECT_THROW(f.WriteString("y"), EWriteError);
    EXPECT_THROW(f.Flush(), EWriteError);
    try {
      files.Commit();
      ADD_FAILURE() << "committed";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), NoSpace(Path("a.csv")));
    }
  }
  FileWriteFault = nullptr;
  EXPECT_EQ(Names(), std::vector<std::string>{"a.csv"});
  EXPECT_EQ(ReadFileText(Path("a.csv")), "old");
  // No writer thread outlives the failed output.
  EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(OutputFilesTest, AWriteThatFailsInTheBackgroundFailsEveryLaterStep) {
  using Step = std::function<void(TFileStream&)>;
  const std::vector<std::pair<const char*, Step>> steps = {
      {"Write", [](TFileStream& f) { f.WriteString("z"); }},
      {"Flush", [](TFileStream& f) { f.Flush(); }},
      {"Seek", [](TFileStream& f) { f.SetPosition(0); }},
      {"Position", [](TFileStream& f) { f.Position(); }},
      {"Size", [](TFileStream& f) { f.Size(); }},
      {"SetSize", [](TFileStream& f) { f.SetSize(1); }},
      {"Read", [](TFileStream& f) { char c; f.Read(&c, 1); }},
      {"Close", [](TFileStream& f) { f.Close(); }},
  };
  // Every write fails, and each step runs on a fresh output whose uncommitted temporary is removed
  // at the end of the loop body.
  FileWriteFault = [](std::size_t) { return ENOSPC; };
  for (const auto& [name, step] : steps) {
    TOutputFiles files;
    TFileStream& f = files.Create(Path("a.csv"));
    f.WriteString(std::string(kB + 10, 'x'));  // one buffer goes to the writer thread, and fails there
    // A step that waits for the writer fails at once; one that does not (Write, Position) fails once
    // the writer has failed.
    std::string message;
    // Up to 1000 tries with 10 ms sleeps, about 10 s, give a step that does not wait for the
    // writer time to see its failure.
    for (int i = 0; i < 1000 && message.empty(); ++i) {
      try {
        step(f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      } catch (const EWriteError& e) {
        message = e.Message();
      }
    }
    EXPECT_EQ(message, NoSpace(Path("a.csv"))) << name;
  }
  FileWriteFault = nullptr;
  EXPECT_TRUE(Names().empty());
}

TEST_F(OutputFilesTest, AWriteThatFailsInTheLastBufferFailsTheCommit) {
  static int calls = 0;
  calls = 0;
  // Only the first write fails with EIO. No WriteString follows the failed buffer, so Commit is
  // the only place left to raise it.
  FileWriteFault = [](std::size_t) { return ++calls == 1 ? EIO : 0; };
  {
    TOutputFiles files;
    files.Create(Path("a.csv")).WriteString(std::string(kB + 10, 'x'));  // no write follows
    try {
      files.Commit();
      ADD_FAILURE() << "committed";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), "Stream write error: " + Path("a.csv") + ": Input/output error");
    }
  }
  FileWriteFault = nullptr;
  EXPECT_TRUE(Names().empty());
}

TEST_F(OutputFilesTest, ALargeOutputLeftUncommittedLeavesNoTemporaryFileAndNoThread) {
  Write(Path("a.csv"), "old");
  const std::size_t threads = ThreadCount();
  {
    TOutputFiles files;
    TFileStream& f = files.Create(Path("a.csv"));
    // 100 × 50000 bytes to a.csv and 3 × kB to b.csv are enough to start writer threads for both.
    for (int i = 0; i < 100; ++i) f.WriteString(std::string(50000, 'x'));
    files.Create(Path("b.csv")).WriteString(std::string(3 * kB, 'y'));
    EXPECT_GT(ThreadCount(), threads);  // the writers are at work
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"a.csv"});
  EXPECT_EQ(ReadFileText(Path("a.csv")), "old");
  // The destructor stops the writers and removes both temporaries, so the thread count is back to
  // its start.
  EXPECT_EQ(ThreadCount(), threads);
}

TEST_F(OutputFilesTest, SigtermWhileAWriterThreadRunsRemovesTheTemporaryFile) {
  Write(Path("a.csv"), "old");
  const pid_t child = ::fork();
  if (child == 0) {
    // The child's handler removes the output files on a signal and exits with 3. That exit status
    // is what the parent checks.
    RemoveOutputFilesOnSignal(3);
    TOutputFiles files;
    TFileStream& f = files.Create(Path("a.csv"));
    for (int i = 0; i < 400; ++i) {
      f.WriteString(std::string(65536, 'x'));
      // SIGTERM comes after 101 pieces of 64 KiB, while the writer thread is still busy.
      if (i == 100) ::kill(::getpid(), SIGTERM);
    }
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.csv"});
  EXPECT_EQ(ReadFileText(Path("a.csv")), "old");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Output files where the folder refuses them, on devices and pipes, after a killed process

namespace {

// The id of a process that has ended.
pid_t EndedProcess() {
  // The child is reaped, so its id names no running process unless the id is reused.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(OutputFilesTest, ASignalBetweenTwoRenamesWaitsUntilTheLastFileIsInPlace) {
  for (const char* name : {"t.dbf", "t.dbt", "t.cpg"}) Write(Path(name), "old");
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    const pid_t child = ::fork();
    if (child == 0) {
      RemoveOutputFilesOnSignal(3);
      // The hook is a lambda without captures, so the signal to send is kept in a static.
      static int signal = 0;
      signal = sig;
      // The signal is raised after the first file is placed. Its handling waits until the other
      // two renames are done, so all three hold the new bytes.
      OutputFilePlaced = [](const std::string&) { ::kill(::getpid(), signal); };
      TOutputFiles files;
      for (const char* name : {"t.dbf", "t.dbt", "t.cpg"}) files.Create(Path(name)).WriteString(std::string("new ") + name);
      files.Commit();
      ::_exit(0);  // not reached: the signal ends the process once the renames are done
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 3) << sig;
    EXPECT_EQ(Names(), (std::vector<std::string>{"t.cpg", "t.dbf", "t.dbt"}));
    for (const char* name : {"t.dbf", "t.dbt", "t.cpg"}) EXPECT_EQ(ReadFileText(Path(name)), std::string("new ") + name) << sig;
    // The old bytes are written back before the next signal is tried.
    for (const char* name : {"t.dbf", "t.dbt", "t.cpg"}) Write(Path(name), "old");
  }
}

TEST_F(OutputFilesTest, AStaleTemporaryOfAnEndedProcessOfThisHostIsRemovedByTheNextOutput) {
  // The owner part is the host, a dot and the process id; cutting at the last dot leaves the host.
  const std::string host = TemporaryOwnerPart().substr(0, TemporaryOwnerPart().rfind('.'));
  const std::string dead = std::to_string(EndedProcess());
  Write(Path("a.csv"), "old");
  Write(Path(".a.csv." + host + "." + dead + ".k1ll3d00"), "stale");
  Write(Path(".a.csv.otherhost." + dead + ".k1ll3d00"), "another host's");
  Write(Path(".a.csv." + host + ".1.k1ll3d00"), "a running process's");
  Write(Path(".b.csv." + host + "." + dead + ".k1ll3d00"), "another file's");
  {
    TOutputFiles files;
    files.Create(Path("a.csv")).WriteString("new");
    files.Commit();
  }
  // Only the stale temporary of this output name, this host and the ended process is removed.
  // Another host's, pid 1's and another file's stay.
  std::vector<std::string> expected = {".a.csv." + host + ".1.k1ll3d00", ".a.csv.otherhost." + dead + ".k1ll3d00",
                                       ".b.csv." + host + "." + dead + ".k1ll3d00", "a.csv"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(ReadFileText(Path("a.csv")), "new");
}

TEST_F(OutputFilesTest, AFolderThatRefusesNewFilesGetsTheFileCopiedOverAfterSuccess) {
  // drop belongs to root with 0755, so nobody cannot create in it. a.csv is nobody's own, so
  // nobody may write it directly. tmp is 0777 and serves as TMPDIR.
  const std::string tmp = Path("tmp"), drop = Path("drop");
  std::filesystem::create_directory(tmp);
  std::filesystem::create_directory(drop);
  Write(drop + "/a.csv", "old");
  ::chmod(dir_.c_str(), 0755);
  ::chmod(tmp.c_str(), 0777);
  ::chown((drop + "/a.csv").c_str(), 65534, 65534);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  const int status = AsNobody([&] {
    int failures = 0;
    auto check = [&failures](bool ok, const std::string& what) {
      if (!ok) ++failures, std::fprintf(stderr, "%s\n", what.c_str());
    };
    // A failure leaves the previous bytes and nothing in TMPDIR.
    try {
      TOutputFiles files;
      files.Create(drop + "/a.csv").WriteString("half");
      // Before Commit the previous bytes stay, and the working path lies in TMPDIR.
      check(ReadFileText(drop + "/a.csv") == "old", "touched before the end");
      check(files.WorkingPath(drop + "/a.csv").rfind(tmp + "/.a.csv.", 0) == 0, files.WorkingPath(drop + "/a.csv"));
    } catch (const Exception& e) {
      check(false, e.Message());
    }
    check(ReadFileText(drop + "/a.csv") == "old", "not the previous bytes");
    check(Names(tmp).empty(), "a temporary file was left");
    // Success puts the new bytes in the same file.
    try {
      TOutputFiles files;
      files.Create(drop + "/a.csv").WriteString(std::string(300000, 'n'));
      files.Commit();
    } catch (const Exception& e) {
      check(false, e.Message());
    }
    // On success the temporary is copied into the existing a.csv, and the copy in TMPDIR is
    // removed.
    check(ReadFileText(drop + "/a.csv") == std::string(300000, 'n'), "not copied");
    check(Names(tmp).empty(), "a temporary file was left");
    // A copy that fails part-way says that the file was written in place.
    // (The hook is set before the writer thread starts: the file's own 300000 bytes pass, its copy fails.)
    static std::size_t written = 0;
    written = 0;
    // The count runs over all writes: the temporary's 300000 bytes pass, and the copy into a.csv
    // fails with its first bytes.
    FileWriteFault = [](std::size_t count) { return (written += count) > 300000 ? ENOSPC : 0; };
    try {
      TOutputFiles files;
      files.Create(drop + "/a.csv").WriteString(std::string(300000, 'm'));
      try {
        files.Commit();
        check(false, "committed");
      } catch (const EWriteError& e) {
        check(e.Message() == "Stream write error: " + drop +
                                 "/a.csv: No space left on device; the file was written in place and is incomplete",
              e.Message());
        // WrittenInPlace tells the caller that the target itself now holds partial bytes.
        check(files.WrittenInPlace(), "not said");
      }
    } catch (const Exception& e) {
      check(false, e.Message());
    }
    FileWriteFault = nullptr;
    check(Names(tmp).empty(), "a temporary file was left");
    // Without a way to make a whole file first, nothing is touched.
    ::setenv("TMPDIR", (dir_ + "/missing").c_str(), 1);
    try {
      TOutputFiles files;
      files.Create(drop + "/a.csv");
      check(false, "created");
    } catch (const EFCreateError& e) {
      // With TMPDIR pointing at a folder that does not exist, Create fails and names both folders
      // with the reason for each.
      check(e.Message() == "Cannot create file \"" + drop + "/a.csv\". No file can be made in the folder \"" + drop +
                               "\": Permission denied; nor in \"" + dir_ + "/missing\": No such file or directory",
            e.Message());
    }
    return failures;
  });
  ::unsetenv("TMPDIR");
  EXPECT_EQ(status, 0);
}

TEST_F(OutputFilesTest, AFileTheUserMayNotWriteStays) {
  ::chmod(dir_.c_str(), 0777);
  Write(Path("a.csv"), "old");
  ::chmod(Path("a.csv").c_str(), 0444);
  ::chown(Path("a.csv").c_str(), 65534, 65534);
  const std::string name = Path("a.csv");
  const int status = AsNobody([&] {
    try {
      TOutputFiles files;
      files.Create(name).WriteString("new");
      files.Commit();
      // 1 means the commit passed; 2 means the message differs.
      return 1;
    } catch (const EFCreateError& e) {
      return e.Message() == "Cannot create file \"" + name + "\". Permission denied" ? 0 : 2;
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileText(Path("a.csv")), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.csv"});
}

// Writes into a pipe read by a thread; what the reader got.
std::string ThroughAPipe(const std::string& fifo, const std::function<void()>& write) {
  std::string got;
  // Opening a FIFO for reading blocks until a writer opens it, so the reader runs in its own
  // thread and reads until the writer closes.
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
  });
  try {
    write();
  } catch (const Exception& e) {
    // An error is recorded instead of escaping, so reader.join() always runs; a joinable
    // std::thread destroyed unjoined terminates the process.
    ADD_FAILURE() << e.Message();
  }
  reader.join();
  return got;
}

TEST_F(OutputFilesTest, APipeGetsAForwardWriterStreamedAndAWriterThatGoesBackWhole) {
  const std::string fifo = Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big(3 * kB + 17, 'x');
  // Forward: streamed; a seek back is refused.
  EXPECT_EQ(ThroughAPipe(fifo,
                         [&] {
                           TOutputFiles files;
                           // true streams straight into the pipe. Size counts the bytes written,
                           // and a seek back throws EWriteError.
                           TFileStream& f = files.Create(fifo, true);
                           f.WriteString(big);
                           f.Seek(0, TSeekOrigin::soEnd);
                           EXPECT_EQ(f.Size(), static_cast<std::int64_t>(big.size()));
                           EXPECT_THROW(f.SetPosition(3), EWriteError);
                           f.WriteString("end");
                           files.Commit();
                         }),
            big + "end");
  // Back: written whole elsewhere and copied at the end, also when started anew.
  EXPECT_EQ(ThroughAPipe(fifo,
                         [&] {
                           TOutputFiles files;
                           // false writes the whole file elsewhere and copies it at the end. A
                           // second Create of the same name replaces the first, so "dropped" never
                           // reaches the pipe.
                           files.Create(fifo, false).WriteString("dropped");
                           TFileStream& f = files.Create(fifo, false);
                           f.WriteString(big);
                           f.SetPosition(1);
                           f.WriteString("BACK");
                           files.Commit();
                         }),
            "x" + std::string("BACK") + big.substr(5));
  EXPECT_EQ(Names(), std::vector<std::string>{"pipe"});
}

TEST_F(OutputFilesTest, ADescriptorNameWritesToTheOpenDescriptor) {
  const int fd = ::open(Path("got").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "before|", 7), 7);
  {
    TOutputFiles files;
    // A /dev/fd name writes through the already open descriptor at its current offset, after
    // "before|", in both whole and streamed mode.
    files.Create("/dev/fd/" + std::to_string(fd), false).WriteString("whole");
    files.Commit();
  }
  {
    TOutputFiles files;
    files.Create("/proc/self/fd/" + std::to_string(fd), true).WriteString("|streamed");
    files.Commit();
  }
  ::close(fd);
  EXPECT_EQ(ReadFileText(Path("got")), "before|whole|streamed");
  EXPECT_EQ(Names(), std::vector<std::string>{"got"});
}


// ---------------------------------------------------------------------------------------------
// Big output files are synced in the background as they are written

class BackgroundSyncTest : public OutputFilesTest {
protected:
  // The threshold is lowered to kB so syncs start after small outputs; the destructor restores the
  // saved value.
  BackgroundSyncTest() : defaultSyncBytes_(FileSyncBytes) { FileSyncBytes = kB; }
  ~BackgroundSyncTest() override {
    FileSyncFault = nullptr;
    FileSyncBytes = defaultSyncBytes_;
  }
  // Writes pieces of bytes of their own to f, and adds them to written, until done() (at most 256 MB).
  static void WriteUntil(TFileStream& f, std::string& written, const std::function<bool()>& done) {
    // done is checked before each piece, so at most 4096 × 64 KiB = 256 MB are written. Each
    // piece's bytes depend on how much was written before it, so no two pieces are alike.
    for (int i = 0; i < 4096 && !done(); ++i) {
      std::string piece(65536, '\0');
      for (char& c : piece) c = static_cast<char>((written.size() * 131u + i) % 253u);
      f.WriteString(piece);
      written += piece;
    }
  }

private:
  std::int64_t defaultSyncBytes_;
};

// The file an open descriptor of this process names ("" when it is not open).
std::string OpenFileOf(int fd) {
  std::error_code error;
  // The error_code overload gives "" for a closed descriptor instead of throwing.
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

// The syncs in the background: how many started, and those whose descriptor named another file (or
// none) once the sync was over.
struct SyncsSeen {
  // The hook runs on a sync thread while the test reads started, so it is atomic. changed is
  // shared and guarded by mutex.
  std::atomic<int> started{0};
  std::mutex mutex;
  std::vector<std::string> changed;
  std::string folder;  // the test's folder, ending in "/": every synced file is in it
};
// A global, because the sync hook is a lambda without captures.
SyncsSeen g_syncs;

TEST_F(BackgroundSyncTest, FilesClosedWhileTheirSyncRunsAreWholeAndNoSyncOutlivesItsFile) {
  g_syncs.started = 0;
  g_syncs.changed.clear();
  g_syncs.folder = dir_ + "/";
  // A slow sync: a file closed meanwhile must wait for it, else its descriptor could be given to the
  // next file before the sync is over.
  FileSyncFault = [](int fd) {
    ++g_syncs.started;
    const std::string before = OpenFileOf(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string after = OpenFileOf(fd);
    // A descriptor that names another file after the sleep was closed and reused while its sync
    // ran.
    if (after != before || before.rfind(g_syncs.folder, 0) != 0) {
      std::lock_guard<std::mutex> lock(g_syncs.mutex);
      g_syncs.changed.push_back(before + " -> " + after);
    }
    return 0;
  };
  constexpr int kFiles = 6;
  std::vector<std::string> written(kFiles);
  {
    TOutputFiles files;
    for (int i = 0; i < kFiles; ++i) {
      TFileStream& f = files.Create(Path("f" + std::to_string(i) + ".bin"));
      const int started = g_syncs.started;
      // First, writing goes on until this file's sync has started.
      WriteUntil(f, written[i], [&] { return g_syncs.started > started; });
      // A sync of this file runs; the next is asked for and waits.
      WriteUntil(f, written[i], [&, end = written[i].size() + 2 * kB] { return written[i].size() >= end; });
      // Close must wait for the running sync before the descriptor is freed.
      f.Close();
    }
    files.Commit();
  }
  EXPECT_GE(g_syncs.started, kFiles);
  for (int i = 0; i < kFiles; ++i) EXPECT_TRUE(ReadFileText(Path("f" + std::to_string(i) + ".bin")) == written[i]) << i;
  EXPECT_EQ(g_syncs.changed, std::vector<std::string>{});
}

struct SyncFailure {
  int error;
  // fails is false for EINVAL and EROFS, which fsync gives for a descriptor it cannot sync; those
  // outputs still count as whole.
  bool fails;  // else the file system has no syncing: the output is whole
};

class BackgroundSyncFailureTest : public BackgroundSyncTest, public ::testing::WithParamInterface<SyncFailure> {};

TEST_P(BackgroundSyncFailureTest, AFailedSyncFailsTheStreamAsAFailedWriteDoes) {
  Write(Path("a.csv"), "old");
  static int error = 0;
  static std::atomic<int> syncs{0};
  error = GetParam().error;
  syncs = 0;
  // A slow sync: it fails only after the stream has been flushed for its close.
  FileSyncFault = [](int) {
    ++syncs;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return error;
  };
  std::string written, message;
  {
    TOutputFiles files;
    try {
      TFileStream& f = files.Create(Path("a.csv"));
      WriteUntil(f, written, [] { return syncs > 0; });
      files.Commit();
    } catch (const EWriteError& e) {
      message = e.Message();
    }
  }
  EXPECT_GT(syncs, 0);
  if (GetParam().fails) {
    EXPECT_EQ(message, "Stream write error: " + Path("a.csv") + ": " + std::strerror(error));
    EXPECT_EQ(ReadFileText(Path("a.csv")), "old");
  } else {
    EXPECT_EQ(message, "");
    EXPECT_TRUE(ReadFileText(Path("a.csv")) == written);
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"a.csv"});
}

INSTANTIATE_TEST_SUITE_P(Errors, BackgroundSyncFailureTest,
                         ::testing::Values(SyncFailure{EIO, true}, SyncFailure{ENOSPC, true},
                                           SyncFailure{EDQUOT, true}, SyncFailure{EINVAL, false},
                                           SyncFailure{EROFS, false}),
                         [](const ::testing::TestParamInfo<SyncFailure>& info) {
                           // strerrorname_np gives the error's symbolic name, e.g. "EIO", as the
                           // test's name.
                           return std::string(strerrorname_np(info.param.error));
                         });

TEST_F(BackgroundSyncTest, APipeIsNeverSynced) {
  static std::atomic<int> syncs{0};
  syncs = 0;
  FileSyncFault = [](int) {
    ++syncs;
    return 0;
  };
  const std::string fifo = Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // 16 × kB is well past the sync threshold, yet a pipe gets no sync.
  const std::string bytes(static_cast<std::size_t>(16 * kB), 'p');
  EXPECT_TRUE(ThroughAPipe(fifo, [&] {
                TOutputFiles files;
                files.Create(fifo, true).WriteString(bytes);
                files.Commit();
              }) == bytes);
  EXPECT_EQ(syncs, 0);
}

}  // namespace

namespace {

// The lock file that stands for a folder in /tmp.
std::string FolderLockFileOf(const std::string& folder) {
  struct stat st;
  // The name comes from the device and inode numbers, so every path to the same folder maps to one
  // lock file. A failed stat gives "".
  if (::stat(folder.c_str(), &st) != 0) return std::string();
  return "/tmp/vantory-export." + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "." +
         std::to_string(static_cast<unsigned long long>(st.st_ino)) + ".lock";
}

// The file of that name is locked by someone (a lock of this process's Commit included).
bool LockedByAnother(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO placed at the name.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // The lock is tried on a new descriptor. flock locks on separate opens conflict even within one
  // process, so a lock held by this process's Commit shows as held.
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return locked;
}

// What stands at the lock file's name before the files of a folder that its writers may not read are
// put in place, and what another holder does meanwhile.
enum class LockFileBefore {
  kNone,              // no file: it is made, readable by all whatever the umask
  kFree,              // a file no one holds
  kHeldAWhile,        // held by another descriptor for a moment: the run says it waits, once
  kHeldThenReplaced,  // held, and replaced by a new file of that name as it is let go
  kHeldForEver,       // held past the patience: the files are placed without the lock
  kFifo,              // a FIFO: never opened, never waited on
  kLink,              // a link planted there: never followed
};

struct LockCase {
  const char* name;
  LockFileBefore before;
  bool waits;             // the waiting line comes (once)
  const char* warning;    // the start of the warning's text after the lock file's name; none: ""
};

class FolderLockFileTest : public OutputFilesTest, public ::testing::WithParamInterface<LockCase> {
protected:
  ~FolderLockFileTest() override {
    // The lock file lies in /tmp, outside the test's folder, so it is removed here; the patience
    // is set back to 60 s.
    OutputLockPatience = 60;
    OutputFilePlaced = nullptr;
    if (!lockFile_.empty()) ::unlink(lockFile_.c_str());
  }
  std::string lockFile_;
};

// Globals, because the placing hook is a lambda without captures.
std::string g_lockFileAtPlacing;
bool g_lockedAtPlacing = false;

}  // namespace

TEST_P(FolderLockFileTest, AFolderItsWritersMayNotReadIsLockedThroughItsFileInTmp) {
  const LockCase& c = GetParam();
  const std::string drop = Path("drop");
  // 0333 gives write and search but no read. chmod is repeated because mkdir masks the mode with
  // the umask.
  ASSERT_EQ(::mkdir(drop.c_str(), 0333), 0);
  ::chmod(drop.c_str(), 0333);
  lockFile_ = FolderLockFileOf(drop);
  ::unlink(lockFile_.c_str());
  int held = -1;
  std::thread letGo;
  if (c.before == LockFileBefore::kFifo) {
    ASSERT_EQ(::mkfifo(lockFile_.c_str(), 0666), 0);
  } else if (c.before == LockFileBefore::kLink) {
    Write(Path("target"), "kept");
    ASSERT_EQ(::symlink(Path("target").c_str(), lockFile_.c_str()), 0);
  } else if (c.before != LockFileBefore::kNone) {
    const int fd = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    if (c.before == LockFileBefore::kHeldAWhile || c.before == LockFileBefore::kHeldThenReplaced ||
        c.before == LockFileBefore::kHeldForEver) {
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
      held = fd;
    } else {
      ::close(fd);
    }
  }
  if (c.before == LockFileBefore::kHeldAWhile || c.before == LockFileBefore::kHeldThenReplaced) {
    const bool replace = c.before == LockFileBefore::kHeldThenReplaced;
    // The holder lets go after 300 ms, inside the 0.5 s patience. With replace, a new file takes
    // the name before the old one is closed, so the waiter must lock whatever file has the name
    // then.
    letGo = std::thread([this, held, replace] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (replace) {
        ::unlink(lockFile_.c_str());
        ::close(::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644));
      }
      ::close(held);
    });
  }
  OutputLockPatience = 0.5;
  g_lockFileAtPlacing = lockFile_;
  g_lockedAtPlacing = false;
  OutputFilePlaced = [](const std::string&) { g_lockedAtPlacing = LockedByAnother(g_lockFileAtPlacing); };
  // A umask of 077 shows that a lock file the run makes still gets 0644.
  const mode_t mask = ::umask(077);
  std::vector<std::string> waits;
  std::vector<std::string> warnings;
  {
    TOutputFiles files;
    files.OnLockWait = [&](const std::string& line) { waits.push_back(line); };
    files.Create(drop + "/t.dbf").WriteString("table");
    files.Create(drop + "/t.dbt").WriteString("memos");
    files.Commit();
    warnings = files.Warnings;
  }
  ::umask(mask);
  if (letGo.joinable()) letGo.join();
  // The lock held past the patience is let go only after the run, so the files were placed without
  // it.
  if (c.before == LockFileBefore::kHeldForEver) ::close(held);

  EXPECT_EQ(ReadFileText(drop + "/t.dbf"), "table");
  EXPECT_EQ(ReadFileText(drop + "/t.dbt"), "memos");
  if (c.before == LockFileBefore::kLink) {
    EXPECT_EQ(ReadFileText(Path("target")), "kept");
  }
  EXPECT_EQ(waits, c.waits ? std::vector<std::string>{"waiting for another export into " + drop}
                           : std::vector<std::string>{});
  if (*c.warning) {
    ASSERT_EQ(warnings.size(), 1u) << c.name;
    // rfind(..., 0) == 0 checks that the warning starts with the folder, the lock file and the
    // case's reason.
    EXPECT_EQ(warnings[0].rfind(drop + " cannot be read, and its lock file " + lockFile_ + " " + c.warning, 0), 0u)
        << warnings[0];
    EXPECT_NE(warnings[0].find("; its files were put in place without the lock"), std::string::npos) << warnings[0];
  } else {
    EXPECT_TRUE(warnings.empty()) << c.name << ": " << (warnings.empty() ? "" : warnings[0]);
    // The files were put in place under a lock on the file that has the name then.
    EXPECT_TRUE(g_lockedAtPlacing) << c.name;
    // The file stays; one the run made is for every user to open, whatever the umask (077 here).
    if (c.before == LockFileBefore::kNone) {
      EXPECT_EQ(ModeOf(lockFile_), 0644u);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(lockFile_)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FolderLockFileTest,
    ::testing::Values(LockCase{"none", LockFileBefore::kNone, false, ""},
                      LockCase{"free", LockFileBefore::kFree, false, ""},
                      LockCase{"heldAWhile", LockFileBefore::kHeldAWhile, true, ""},
                      LockCase{"heldThenReplaced", LockFileBefore::kHeldThenReplaced, true, ""},
                      LockCase{"heldForEver", LockFileBefore::kHeldForEver, true,
                               "was held by another process for more than 0.5 seconds"},
                      LockCase{"fifo", LockFileBefore::kFifo, false, "cannot be opened: not a regular file"},
                      LockCase{"link", LockFileBefore::kLink, false, "cannot be opened: "}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });
