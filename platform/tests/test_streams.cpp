#include <gtest/gtest.h>

#include <sys/stat.h>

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
