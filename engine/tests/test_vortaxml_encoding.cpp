// The converting output stream behind the XML (and LaTeX code page) writers.
#include <gtest/gtest.h>

#include <string>

#include "VortaCharsets.h"
#include "exceptions.h"
#include "streams.h"

namespace {

std::string Ref(char32_t c) { return "&#" + std::to_string(static_cast<unsigned long>(c)) + ";"; }

std::string Convert(const std::string& encoding, const std::vector<std::string>& writes) {
  TMemoryStream m;
  TEncodingStream s(m, encoding, Ref);
  for (const std::string& w : writes) s.WriteString(w);
  s.Finish();
  return m.DataString();
}

TEST(EncodingStream, ConvertsAndReplacesWhatTheEncodingLacks) {
  struct Case {
    const char* encoding;
    std::vector<std::string> writes;
    std::string expected;
  };
  const Case cases[] = {
      {"ISO-8859-1", {"caf\xc3\xa9 \xe2\x82\xac"}, "caf\xe9 &#8364;"},
      // A character cut between two writes is converted whole.
      {"ISO-8859-1", {"caf\xc3", "\xa9", " \xe2\x82", "\xac!"}, "caf\xe9 &#8364;!"},
      {"windows-1251", {"\xd0\x96 \xc3\xa9"}, "\xc6 &#233;"},
      {"US-ASCII", {"a\xf0\x9f\x98\x80" "b"}, "a&#128512;b"},
      // A byte that is no UTF-8 is replaced as the Latin-1 character of its code.
      {"US-ASCII", {"a\xff" "b"}, "a&#255;b"},
      // A cut character that never completes is replaced byte by byte at the end.
      {"ISO-8859-1", {"x\xe2\x82"}, "x&#226;&#130;"},
      {"UTF-16LE", {"a\xc3\xa9"}, std::string("a\0\xe9\0", 4)},
      // A stateful encoding returns to ASCII at the end.
      {"ISO-2022-JP", {"\xe6\x97\xa5"}, "\x1b$BF|\x1b(B"},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(c.encoding, c.writes), c.expected) << c.encoding;
}

TEST(EncodingStream, KnowsItsEncodingsAndWhatTheyHold) {
  EXPECT_TRUE(IsUTF8EncodingName("utf-8"));
  EXPECT_TRUE(IsUTF8EncodingName("UTF8"));
  EXPECT_FALSE(IsUTF8EncodingName("UTF-16"));
  EXPECT_TRUE(EncodingSupported("ISO-8859-15"));
  EXPECT_FALSE(EncodingSupported("no-such-encoding"));
  EXPECT_FALSE(EncodingSupported(""));
  TMemoryStream m;
  EXPECT_THROW(TEncodingStream(m, "no-such-encoding", Ref), Exception);
  TEncodingStream s(m, "ISO-8859-1", Ref);
  EXPECT_TRUE(s.CanEncode(U'\u00e9'));
  EXPECT_FALSE(s.CanEncode(U'\u20ac'));
  // Probing leaves the output alone.
  s.Finish();
  EXPECT_EQ(m.Size(), 0);
}

TEST(EncodingStream, UTF8OutputIsTheTargetItself) {
  TMemoryStream m;
  TEncodedOutput same(m, "UTF-8", Ref);
  EXPECT_FALSE(same.Converts());
  EXPECT_EQ(&same.OutputStream(), &m);
  EXPECT_TRUE(same.CanEncode(U'\u65e5'));
  TEncodedOutput none(m, "", Ref);
  EXPECT_FALSE(none.Converts());
  TEncodedOutput latin(m, "latin1", Ref);
  EXPECT_TRUE(latin.Converts());
}

}  // namespace
