// The shared-string table: exact bytes, and the split of strings over CONTINUE records.
#include <gtest/gtest.h>

#include "xls/XlsRecords.h"
#include "xls/XlsStrings.h"
#include "text.h"
#include "xls_test_util.h"

using namespace xlstest;

namespace {

Bytes Build(const TXlsSharedStrings& sst) {
  Bytes out;
  sst.Build(out);
  return out;
}

// Reads the table back by the reading rules of the format, checking on the way that no
// string header is split, every continuation restates the option byte, and no piece ends
// inside a surrogate pair. Returns the strings as UTF-16 units.
std::vector<std::u16string> ReadBack(const Bytes& b, std::string& problem) {
  std::vector<Record> recs = Records(b);
  std::vector<std::u16string> out;
  if (recs.empty() || recs[0].Number != xlsrec::SST) {
    problem = "no SST record";
    return out;
  }
  for (std::size_t i = 1; i < recs.size(); ++i)
    if (recs[i].Number != xlsrec::CONTINUE) problem = "record after SST is not CONTINUE";
  std::size_t ri = 0, pos = 8;
  std::uint32_t total = L(recs[0].Data, 0), distinct = L(recs[0].Data, 4);
  if (total != distinct) problem = "counts differ";
  for (std::uint32_t s = 0; s < distinct && problem.empty(); ++s) {
    if (pos == recs[ri].Data.size()) {
      ++ri;
      pos = 0;
    }
    const Bytes* d = &recs[ri].Data;
    if (pos + 3 > d->size()) {
      problem = "string header split";
      break;
    }
    std::uint16_t n = W(*d, pos);
    bool wide = (*d)[pos + 2] & 1;
    pos += 3;
    std::u16string str;
    bool firstPiece = true;
    while (str.size() < n) {
      if (pos == d->size()) {
        if (firstPiece && str.empty() && n > 0) problem = "string starts without its first character";
        if (!str.empty() && XlsIsHighSurrogate(str.back())) problem = "surrogate pair split";
        ++ri;
        if (ri >= recs.size()) {
          problem = "table ends inside a string";
          return out;
        }
        d = &recs[ri].Data;
        if (d->empty() || (*d)[0] > 1) {
          problem = "continuation without option byte";
          return out;
        }
        wide = (*d)[0] & 1;
        pos = 1;
        firstPiece = false;
      }
      if (wide) {
        if (pos + 2 > d->size()) {
          problem = "character split";
          return out;
        }
        str.push_back(static_cast<char16_t>(W(*d, pos)));
        pos += 2;
      } else {
        str.push_back((*d)[pos]);
        pos += 1;
      }
    }
    out.push_back(str);
  }
  for (const auto& r : recs)
    if (r.Data.size() > XlsMaxRecordData) problem = "record too long";
  return out;
}

std::u16string Units(const std::string& utf8) {
  std::u16string s;
  for (char32_t c : Utf8Decode(utf8)) {
    if (c >= 0x10000) {
      c -= 0x10000;
      s.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      s.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      s.push_back(static_cast<char16_t>(c));
    }
  }
  return s;
}

void ExpectRoundTrip(const std::vector<std::string>& texts) {
  TXlsSharedStrings sst;
  for (const auto& t : texts) sst.Add(t);
  std::string problem;
  auto back = ReadBack(Build(sst), problem);
  ASSERT_EQ(problem, "");
  ASSERT_EQ(back.size(), sst.Count());
  for (std::uint32_t i = 0; i < sst.Count(); ++i) EXPECT_TRUE(back[i] == Units(sst.Item(i))) << "string " << i;
}

}  // namespace

TEST(XlsStrings, SmallTableExactBytes) {
  TXlsSharedStrings sst;
  EXPECT_EQ(sst.Add("abc"), 0u);
  EXPECT_EQ(sst.Add("ABC"), 1u);
  EXPECT_EQ(sst.Add("€"), 2u);
  EXPECT_EQ(sst.Add("abc"), 0u);
  EXPECT_TRUE(SameBytes(Build(sst), Hex("FC 00 19 00  03 00 00 00 03 00 00 00  03 00 00 61 62 63  03 00 00 41 42 43"
                                        "  01 00 01 AC 20")));
}

TEST(XlsStrings, AStringUsedInManyCellsIsOneEntry) {
  TXlsSharedStrings sst;
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(sst.Add("same"), 0u);
  sst.Add("other");
  EXPECT_EQ(sst.Count(), 2u);
  Bytes b = Build(sst);
  EXPECT_EQ(L(b, 4), 2u);
  EXPECT_EQ(L(b, 8), 2u);
}

// Texts keep their first number however many come after them; equal bytes only are one entry.
TEST(XlsStrings, EveryTextKeepsItsNumberAsTheTableGrows) {
  TXlsSharedStrings sst;
  const int n = 20000;
  auto text = [](int i) { return i % 3 ? "row " + std::to_string(i) : std::string(static_cast<std::size_t>(i % 7), 'z'); };
  std::vector<std::uint32_t> first(n);
  for (int i = 0; i < n; ++i) first[static_cast<std::size_t>(i)] = sst.Add(text(i));
  const std::uint32_t upper = sst.Add("ROW 1");  // letter case counts
  EXPECT_EQ(upper, sst.Count() - 1);
  for (int i = n - 1; i >= 0; --i) {
    EXPECT_EQ(sst.Add(text(i)), first[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(sst.Item(first[static_cast<std::size_t>(i)]), text(i));
  }
  EXPECT_EQ(sst.Count(), 13341u);  // 13333 "row" texts, 7 of blanks to 6 "z", "ROW 1"
  EXPECT_EQ(sst.Item(0), "");
  std::vector<std::uint8_t> bytes;
  sst.Build(bytes);
  EXPECT_EQ(sst.Write(nullptr), bytes.size());  // the count the workbook reserves before writing
  sst.Clear();
  EXPECT_EQ(sst.Count(), 0u);
  EXPECT_EQ(sst.Add("row 1"), 0u);
}

TEST(XlsStrings, EmptyTable) {
  TXlsSharedStrings sst;
  EXPECT_TRUE(SameBytes(Build(sst), Hex("FC 00 08 00 00 00 00 00 00 00 00 00")));
}

TEST(XlsStrings, A4200CharacterCyrillicStringSpansTwoRecords) {
  TXlsSharedStrings sst;
  sst.Add(Repeat("Ж", 4200));
  Bytes b = Build(sst);
  auto recs = Records(b);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].Data.size(), 8223u);  // 8 + 3 + 4106 characters; half a character does not go in
  EXPECT_EQ(recs[1].Number, xlsrec::CONTINUE);
  EXPECT_EQ(recs[1].Data.size(), 1u + 2 * 94);
  EXPECT_EQ(recs[1].Data[0], 1);
  ExpectRoundTrip({Repeat("Ж", 4200)});
}

TEST(XlsStrings, ALongAsciiStringIsCompressedAndSplit) {
  TXlsSharedStrings sst;
  sst.Add(std::string(9000, 'a'));
  auto recs = Records(Build(sst));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].Data.size(), 8224u);
  EXPECT_EQ(recs[0].Data[10], 0);  // option byte: compressed
  ASSERT_EQ(recs[1].Data.size(), 1u + (9000 - 8213));
  EXPECT_EQ(recs[1].Data[0], 0);
  ExpectRoundTrip({std::string(9000, 'a'), std::string(8221, 'b'), std::string(30000, 'c')});
}

// The first string leaves `room` bytes in the SST record; where does the second one start?
struct SplitCase {
  const char* name;
  std::size_t room;
  std::string second;
  std::size_t firstRecordLength;  // SST record data length
  const char* continueBytes;       // the CONTINUE record (header included)
};

class XlsStringSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(XlsStringSplit, AtTheBoundary) {
  const SplitCase& c = GetParam();
  TXlsSharedStrings sst;
  sst.Add(std::string(8216 - 3 - c.room, 'a'));
  sst.Add(c.second);
  Bytes b = Build(sst);
  auto recs = Records(b);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].Data.size(), c.firstRecordLength);
  Bytes cont;
  cont.push_back(static_cast<std::uint8_t>(xlsrec::CONTINUE));
  cont.push_back(0);
  cont.push_back(static_cast<std::uint8_t>(recs[1].Data.size() & 0xFF));
  cont.push_back(static_cast<std::uint8_t>(recs[1].Data.size() >> 8));
  cont.insert(cont.end(), recs[1].Data.begin(), recs[1].Data.end());
  EXPECT_TRUE(SameBytes(cont, Hex(c.continueBytes)));
  ExpectRoundTrip({std::string(8216 - 3 - c.room, 'a'), c.second});
}

INSTANTIATE_TEST_SUITE_P(
    All, XlsStringSplit,
    ::testing::Values(
        // Header and one character fit: the string starts here, the rest follows after the option byte.
        SplitCase{"AsciiHeaderAndOneCharacterFit", 4, "xyz", 8224, "3C 00 03 00 00 79 7A"},
        // Only the header fits: the string starts in a new record.
        SplitCase{"AsciiOnlyHeaderFits", 3, "xyz", 8221, "3C 00 06 00 03 00 00 78 79 7A"},
        SplitCase{"WideCharacterDoesNotFit", 4, "ЖЖ", 8220, "3C 00 07 00 02 00 01 16 04 16 04"},
        SplitCase{"WideHeaderAndOneCharacterFit", 5, "ЖЯ", 8224, "3C 00 03 00 01 2F 04"},
        // An odd byte left: the second UTF-16 character moves on whole.
        SplitCase{"WideOddRoom", 6, "ЖЯ", 8223, "3C 00 03 00 01 2F 04"},
        // A surrogate pair at the start needs four bytes after the header.
        SplitCase{"SurrogatePairAtStartDoesNotFit", 6, "😀", 8218, "3C 00 07 00 02 00 01 3D D8 00 DE"},
        SplitCase{"SurrogatePairAtStartFits", 7, "😀z", 8224, "3C 00 03 00 01 7A 00"},
        // A pair that would straddle the boundary moves to the continuation whole.
        SplitCase{"SurrogatePairInsideMovesWhole", 7, "Ж😀", 8222, "3C 00 05 00 01 3D D8 00 DE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XlsStrings, ManyStringsOfEveryKindReadBack) {
  std::vector<std::string> texts;
  const char* pieces[] = {"a", "ü", "Ж", "😀", "€", "x y"};
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    for (int k = 0; k < (i * 37) % 23 + 1; ++k) s += pieces[(i + k) % 6];
    texts.push_back(s + std::to_string(i));
  }
  texts.push_back(Repeat("😀", 16000));
  texts.push_back(Repeat("aЖ", 9000));
  ExpectRoundTrip(texts);
}

TEST(XlsStrings, TooLongTextIsRefusedBeforeItIsAdded) {
  TXlsSharedStrings sst;
  EXPECT_NO_THROW(sst.Add(std::string(32767, 'a')));
  EXPECT_NO_THROW(sst.Add(Repeat("€", 32767)));  // 98301 bytes, 32767 characters
  try {
    sst.Add(std::string(32768, 'b'));
    FAIL() << "no exception";
  } catch (const EXlsStringTooLong& e) {
    EXPECT_EQ(e.Message(), "String length more than 32767 bytes");
  }
  EXPECT_THROW(sst.Add(Repeat("😀", 16384)), EXlsStringTooLong);  // 32768 UTF-16 units
  EXPECT_EQ(sst.Count(), 2u);
}
