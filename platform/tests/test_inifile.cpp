/*
 * Checks how TIniFile parses text into sections and keys, how it writes them back through ToText
 * and UpdateFile, and that written values read back unchanged. Each test builds its own TIniFile
 * from text, from writes or from a file path, then checks the read methods. The two parameterized
 * suites pin the quoting rule from both sides: which values the writer puts in quotes, and which
 * quotes the reader strips from stored lines.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "files.h"
#include "inifile.h"
#include "streams.h"

TEST(IniFile, ReadingRules) {
  TIniFile ini;
  ini.LoadFromText(
      "; comment\n"
      "orphan=1\n"
      "[General]\n"
      "  Name  =  Value with blanks  \n"
      "\n"
      "Count=5\n"
      "count=6\n"
      "Hex=$10\n"
      "Flag=2\n"
      "Bad=x\n"
      "[other]\n"
      "a=1\n"
      "[GENERAL]\n"
      "Count=7\n");
  // The last occurrence of a section counts.
  EXPECT_EQ(ini.ReadInteger("general", "COUNT", 0), 7);
  // Name was in the first [General], which the later [GENERAL] replaced whole, so the default
  // comes back.
  EXPECT_EQ(ini.ReadString("General", "Name", "d"), "d");
  EXPECT_EQ(ini.ReadString("other", "A", ""), "1");
  // orphan=1 comes before any header, so it is not reachable under [other].
  EXPECT_FALSE(ini.ValueExists("other", "orphan"));
  TIniFile dup;
  dup.LoadFromText("[s]\nk=1\nK=2\nHex=0x1f\nFlag=2\nBad=x\nZero=0\n");
  EXPECT_EQ(dup.ReadInteger("s", "k", 0), 2);  // the last occurrence of a key counts
  EXPECT_EQ(dup.ReadInteger("s", "hex", 0), 31);
  // Any nonzero integer reads as true, as Flag=2 does here; Zero=0 reads false.
  EXPECT_TRUE(dup.ReadBool("s", "flag", false));
  EXPECT_FALSE(dup.ReadBool("s", "zero", true));
  EXPECT_EQ(dup.ReadInteger("s", "bad", -1), -1);  // a value that does not convert is missing
  // A value that does not convert returns the caller's default for each type, even though "x" is
  // not empty.
  EXPECT_TRUE(dup.ReadBool("s", "bad", true));
  EXPECT_TRUE(dup.ReadBool("s", "missing", true));
}

TEST(IniFile, LeadingByteOrderMarkIsSkipped) {
  TIniFile ini;
  // The UTF-8 byte order mark before the first header is dropped, so the first section is named
  // Connection.
  ini.LoadFromText("\xEF\xBB\xBF[Connection]\nHost=db\n[Tables]\nt=a\n");
  EXPECT_EQ(ini.ReadString("Connection", "Host", ""), "db");
  TStringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections.Join(","), "Connection,Tables");
  // Only at the very start: elsewhere the bytes are part of the text.
  ini.LoadFromText("[s]\nk=\xEF\xBB\xBFv\n");
  EXPECT_EQ(ini.ReadString("s", "k", ""), "\xEF\xBB\xBFv");
}

TEST(IniFile, WritingFormat) {
  TIniFile ini;
  ini.WriteString("A", "x", "1");
  ini.WriteBool("A", "b", true);
  // Each line break, a CR LF pair or a lone LF, becomes one space, so the stored value stays on
  // one line.
  ini.WriteString("B", "multi", "line one\r\nline two\nthree");
  ini.WriteInteger("a", "X", 2);  // same key, other case: replaced in place
  // Sections keep the case of their first write, and each is followed by a blank line; WriteBool
  // stores true as 1.
  EXPECT_EQ(ini.ToText(), "[A]\nx=2\nb=1\n\n[B]\nmulti=line one line two three\n\n");
  TStringList keys;
  // Section lookup ignores case, and keys come back in the order they were first written.
  ini.ReadSection("a", keys);
  EXPECT_EQ(keys.Join(","), "x,b");
  ini.EraseSection("a");
  ini.ReadSections(keys);
  EXPECT_EQ(keys.Join(","), "B");
}

TEST(IniFile, MissingFileReadsEmptyAndUpdateFileRoundTrips) {
  std::string dir = ::testing::TempDir() + "initest";
  ForceDirectories(dir);
  std::string path = dir + "/missing.ini";
  DeleteFile(path);
  // A path that does not exist reads as an empty file, and nothing is written until UpdateFile.
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("s", "k", "def"), "def");
  ini.WriteString("s", "k", "v");
  ini.UpdateFile();
  EXPECT_EQ(ReadFileText(path), "[s]\nk=v\n\n");
  TIniFile again(path);
  EXPECT_EQ(again.ReadString("S", "K", ""), "v");
}

// A value with blanks at its ends is written in double quotes and reads back whole; every other
// value is written as it is.
struct IniValueCase {
  const char* value;
  const char* stored;
};

class IniValueRoundTrip : public ::testing::TestWithParam<IniValueCase> {};

TEST_P(IniValueRoundTrip, WritesQuotesOnlyWhereTheReaderWouldTrim) {
  const IniValueCase& c = GetParam();
  TIniFile ini;
  // Quotes are added only when the value starts or ends with a space or tab; "\"quoted\"" already
  // has quotes but no blank edge, so it is stored as it is and reads back with both quotes.
  ini.WriteString("s", "k", c.value);
  EXPECT_EQ(ini.ToText(), std::string("[s]\nk=") + c.stored + "\n\n");
  TIniFile back;
  back.LoadFromText(ini.ToText());
  EXPECT_EQ(back.ReadString("s", "k", "missing"), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, IniValueRoundTrip,
    ::testing::Values(IniValueCase{" pw ", "\" pw \""}, IniValueCase{"  indented", "\"  indented\""},
                      IniValueCase{"trail ", "\"trail \""}, IniValueCase{"\ttab", "\"\ttab\""},
                      IniValueCase{"plain", "plain"}, IniValueCase{"\"quoted\"", "\"quoted\""},
                      IniValueCase{"in side", "in side"}, IniValueCase{"", ""},
                      IniValueCase{" ", "\" \""}));

// Stored files read as before: quotes stay unless they enclose a value with blank ends.
struct IniStoredCase {
  const char* line;
  const char* value;
};

class IniStoredValue : public ::testing::TestWithParam<IniStoredCase> {};

TEST_P(IniStoredValue, ReadsOnePairOfQuotesAwayOnlyAroundBlankEdges) {
  TIniFile ini;
  ini.LoadFromText(std::string("[s]\n") + GetParam().line + "\n");
  // The reader trims blanks around the value, then removes one enclosing pair of quotes only if
  // the text inside starts or ends with a blank. So k= "b "  gives b plus a space, while k="a" and
  // k="a" "b" keep their quotes.
  EXPECT_EQ(ini.ReadString("s", "k", "missing"), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, IniStoredValue,
    ::testing::Values(IniStoredCase{"k=  a b  ", "a b"}, IniStoredCase{"k=\"a\"", "\"a\""},
                      IniStoredCase{"k=\"\"", "\"\""}, IniStoredCase{"k=\"", "\""},
                      IniStoredCase{"k=\" a\"", " a"}, IniStoredCase{"k= \"b \" ", "b "},
                      IniStoredCase{"k=\"\"\" a\"\"\"", "\"\"\" a\"\"\""}, IniStoredCase{"k=\"a\" \"b\"", "\"a\" \"b\""}));
