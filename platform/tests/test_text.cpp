/*
 * Exercises the text helpers and Format: trimming, flattening messages to one line, escaping
 * control bytes, ASCII-only case folding, integer parsing in decimal and hexadecimal, UTF-8
 * counting and cutting, and printf-style formatting over an argument list. Most tests are tables
 * of input and expected output run in a loop, with the input streamed into the failure message so
 * a failing case names itself.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "exceptions.h"
#include "format.h"
#include "text.h"

TEST(Text, TrimRemovesBlanksAndControlCharactersOnly) {
  // \x01 is a control byte, so it is trimmed along with tab, CR and LF.
  EXPECT_EQ(Trim(" \t\r\nab c\x01 "), "ab c");
  EXPECT_EQ(Trim("\xC3\xA9"), "\xC3\xA9");  // bytes above 127 are not blanks
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
}

TEST(Text, OneLineMessageJoinsTheLinesOfAMessage) {
  const std::pair<const char*, const char*> cases[] = {
      {"server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally\n",
       "server closed the connection unexpectedly / This probably means the server terminated abnormally"},
      {"first line\nsecond line\n\tthird", "first line / second line / third"},
      {"a \r\n b\tc", "a / b / c"},
      {"\nlead and trail\n\n", "lead and trail"},
      {"bell\x07 stays visible", "bell\\x07 stays visible"},
      {"plain", "plain"},
  };
  // Each line break and the blanks around it become one " / " separator; leading and trailing
  // breaks vanish and other control bytes are escaped.
  for (const auto& [in, out] : cases) EXPECT_EQ(OneLineMessage(in), out) << in;
}

TEST(Text, EscapeControlsKeepsEveryOtherCharacter) {
  EXPECT_EQ(EscapeControls("a\nb\tc\rd"), "a\\nb\\tc\\rd");
  // The string is built with an explicit length so the trailing NUL byte is included; hex digits
  // come out upper case.
  EXPECT_EQ(EscapeControls(std::string("\x01\x1f\x7f\0", 4)), "\\x01\\x1F\\x7F\\x00");
  EXPECT_EQ(EscapeControls("caf\xC3\xA9 / x\\y"), "caf\xC3\xA9 / x\\y");
}

TEST(Text, CaseFoldingIsAsciiOnly) {
  EXPECT_TRUE(SameText("Price", "PRICE"));
  EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89"));  // é and É differ
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  // Byte 0xC3 sorts above 'z' (0x7A) only when read as unsigned.
  EXPECT_LT(CompareText("z", "\xC3\xA9"), 0);  // bytes compare unsigned
}

TEST(Text, IntegerParsing) {
  struct Case { const char* text; bool ok; std::int64_t value; };
  const Case cases[] = {
      {"42", true, 42}, {"  -17", true, -17}, {"+5", true, 5}, {"$1F", true, 31}, {"0x10", true, 16},
      {"0X10", true, 16}, {"-$10", true, -16}, {"", false, 0}, {"12a", false, 0}, {"1 ", false, 0},
      {"$", false, 0}, {"9223372036854775807", true, INT64_MAX}, {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0}, {"1.5", false, 0},
  };
  for (const auto& c : cases) {
    std::int64_t v = 0;
    EXPECT_EQ(TryStrToInt64(c.text, v), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
  }
  int i = 0;
  // 2147483648 exceeds INT32_MAX by one, while the negative form fits exactly.
  EXPECT_FALSE(TryStrToInt("2147483648", i));
  EXPECT_TRUE(TryStrToInt("-2147483648", i));
  EXPECT_EQ(i, INT32_MIN);
  EXPECT_TRUE(TryStrToInt("$FFFFFFFF", i));  // hexadecimal gives the bit pattern
  EXPECT_EQ(i, -1);
  EXPECT_EQ(StrToIntDef("x", 7), 7);
  try {
    StrToInt("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
}

TEST(Text, Utf8CountsAndCutsAtCharacterBoundaries) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  EXPECT_EQ(Utf8Length(s), 5u);
  EXPECT_EQ(Utf8Left(s, 2), "a\xC3\xA9");
  // Asking for more characters than exist returns the whole string.
  EXPECT_EQ(Utf8Left(s, 10), s);
  EXPECT_EQ(Utf8CutBytes(s, 2), "a");          // é would be cut
  EXPECT_EQ(Utf8CutBytes(s, 5), "a\xC3\xA9");  // € would be cut
  EXPECT_EQ(Utf8CutBytes(s, 6), "a\xC3\xA9\xE2\x82\xAC");
  auto cps = Utf8Decode(s);
  ASSERT_EQ(cps.size(), 5u);
  EXPECT_EQ(cps[3], 0x1F600u);
  EXPECT_EQ(Utf8Encode(cps), s);
  // An invalid byte counts as one character and reads as Latin-1.
  EXPECT_EQ(Utf8Length("\xE9t\xE9"), 3u);
  EXPECT_EQ(Utf8Decode("\xE9")[0], 0xE9u);
}

TEST(Text, Utf8LengthCountsAsCharacterByCharacter) {
  // Texts of every length around the eight-byte steps, with characters of each size, invalid and
  // cut sequences at every place: the count is that of stepping through Utf8CharLen.
  const std::string pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE9", "\x80",
                                "\xE2\x82", "\xF0\x9F\x98", "\xC3", "\x7F"};
  std::uint32_t seed = 7;
  for (int k = 0; k < 4000; ++k) {
    std::string s;
    // k % 23 gives 0 to 22 parts, so empty and long texts both occur; the fixed seed makes every
    // run identical.
    const int parts = k % 23;
    for (int j = 0; j < parts; ++j) {
      seed = seed * 1103515245u + 12345u;
      // Mostly ASCII, as data usually is.
      const std::size_t pick = (seed >> 16) % 16;
      // Picks 10 to 15 add one to five copies of a letter instead of a listed piece.
      s += pick < 10 ? pieces[pick] : std::string(1 + pick % 5, static_cast<char>('a' + pick));
    }
    std::size_t expected = 0;
    // The reference count steps by Utf8CharLen from each position, one character per step.
    for (std::size_t i = 0; i < s.size(); ++expected) i += Utf8CharLen(s, i);
    EXPECT_EQ(Utf8Length(s), expected) << k;
  }
}

TEST(Format, ConversionsAndMissingArguments) {
  EXPECT_EQ(Format("Export source (%s) is closed", {"DataSet"}), "Export source (DataSet) is closed");
  EXPECT_EQ(Format("CHAR(%d)", {20}), "CHAR(20)");
  EXPECT_EQ(Format("%s=%d%%", {"a", 5}), "a=5%");
  EXPECT_EQ(Format("#%d", {9}), "#9");
  EXPECT_EQ(Format("%s and %s", {"one"}), "one and ");  // never reads past the arguments
  // A %d given a string prints the string, and %s given a number prints it as decimal text.
  EXPECT_EQ(Format("%d", {"text"}), "text");
  EXPECT_EQ(Format("%s", {12}), "12");
  // A width pads on the left, a minus sign pads on the right, and a leading zero pads with zeros.
  EXPECT_EQ(Format("%5d|%-4s|%03d", {42, "ab", 7}), "   42|ab  |007");
  EXPECT_EQ(Format("%.2f", {1.005}), "1.00");  // plain C rounding of the binary value
  EXPECT_EQ(Format("%08X", {255}), "000000FF");
  // A lone % at the end of the pattern is copied as is.
  EXPECT_EQ(Format("100%", {}), "100%");
}
