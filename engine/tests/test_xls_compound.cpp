// The compound-document container: layout at the allocation-table boundaries, exact bytes of a
// small container, the allocation chains of large ones, and olefile's view of them.
#include <gtest/gtest.h>

#include <cstring>

#include "xls/CompoundFile.h"
#include "exceptions.h"
#include "streams.h"
#include "xls_test_util.h"

using namespace xlstest;

namespace {

// Special FAT entry values as ExpectConsistentTables reads them: kFree marks an unused slot, kEnd
// closes a chain, kFat marks a sector holding the FAT itself, and kDif marks a sector holding
// DIFAT entries.
constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD, kDif = 0xFFFFFFFC;

// Builds a whole container with one "Workbook" stream of contentSize fill bytes. The callback
// writes in 64 KiB blocks, so the 15 MB cases never sit in one buffer. std::min shortens the last
// block so exactly contentSize bytes arrive, which WriteCompoundFile requires.
Bytes Container(std::int64_t contentSize, std::uint8_t fill = 0x5A) {
  TMemoryStream m;
  WriteCompoundFile(m, "Workbook", contentSize, [&](TStream& out) {
    std::vector<std::uint8_t> block(64 * 1024, fill);
    for (std::int64_t left = contentSize; left > 0;) {
      std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
      out.WriteBuffer(block.data(), n);
      left -= static_cast<std::int64_t>(n);
    }
  });
  return m.Data();
}

// Sector k begins after the 512-byte header, so sector 0 is at byte 512 and sector 12 at byte
// 6656.
std::size_t SectorOffset(std::uint32_t k) { return 512 * (static_cast<std::size_t>(k) + 1); }

// Follows the header and DIFAT to every FAT sector, then checks each FAT entry.
void ExpectConsistentTables(const Bytes& f, std::uint32_t p, std::uint32_t q, std::uint32_t d) {
  // The expected order is header, p stream sectors, q FAT sectors, d DIFAT sectors, then one
  // directory sector. Every sector number below relies on it; for example, the directory is sector
  // p + q + d.
  ASSERT_EQ(f.size(), 512u * (1 + p + q + d + 1));
  // The header fields as these checks define them: byte 44 is the FAT sector count, 48 the
  // directory's sector and 72 the DIFAT sector count. Byte 68 is the first DIFAT sector, which
  // follows the FAT sectors, or kEnd when there is none.
  EXPECT_EQ(L(f, 44), q);
  EXPECT_EQ(L(f, 48), p + q + d);
  EXPECT_EQ(L(f, 72), d);
  EXPECT_EQ(L(f, 68), d ? p + q : kEnd);
  std::vector<std::uint32_t> fatSectors;
  // The header has room for 109 FAT sector numbers from byte 76; unused slots hold kFree and are
  // skipped.
  for (std::uint32_t i = 0; i < 109; ++i)
    if (L(f, 76 + 4 * i) != kFree) fatSectors.push_back(L(f, 76 + 4 * i));
  std::uint32_t dif = L(f, 68);
  std::uint32_t difCount = 0;
  // Each DIFAT sector lists 127 FAT sectors and links to the next one at byte 508. Capping the
  // walk at d + 1 sectors keeps a looped chain from running forever, while one extra sector still
  // shows up as a count mismatch.
  while (dif != kEnd && difCount <= d) {
    ++difCount;
    for (std::uint32_t j = 0; j < 127; ++j)
      if (L(f, SectorOffset(dif) + 4 * j) != kFree) fatSectors.push_back(L(f, SectorOffset(dif) + 4 * j));
    dif = L(f, SectorOffset(dif) + 508);
  }
  EXPECT_EQ(difCount, d);
  // ASSERT rather than EXPECT, because entry() indexes fatSectors by k / 128 and would read past
  // its end if FAT sectors were missing.
  ASSERT_EQ(fatSectors.size(), q);
  // Each FAT sector holds 128 four-byte entries, so entry k lives in FAT sector k / 128 at slot k
  // % 128. For k = 13900 that is index 108 (the 109th FAT sector), slot 76.
  auto entry = [&](std::uint32_t k) {
    std::uint32_t fs = fatSectors[k / 128];
    return L(f, SectorOffset(fs) + 4 * (k % 128));
  };
  // The stream is one chain through sectors 0 to p - 1. The check returns at the first break, so a
  // broken large file yields one message instead of thousands.
  for (std::uint32_t k = 0; k + 1 < p; ++k)
    if (entry(k) != k + 1) {
      ADD_FAILURE() << "chain broken at sector " << k;
      return;
    }
  EXPECT_EQ(entry(p - 1), kEnd);
  for (std::uint32_t k = p; k < p + q; ++k) EXPECT_EQ(entry(k), kFat) << k;
  for (std::uint32_t k = p + q; k < p + q + d; ++k) EXPECT_EQ(entry(k), kDif) << k;
  EXPECT_EQ(entry(p + q + d), kEnd);
  // Every slot after the directory, up to the end of the last FAT sector, must be free; ASSERT
  // stops at the first wrong one.
  for (std::uint32_t k = p + q + d + 1; k < 128 * q; ++k) ASSERT_EQ(entry(k), kFree) << k;
  // The directory's stream entry.
  std::size_t dir = SectorOffset(p + q + d);
  // The second 128-byte directory entry describes the stream. It must start at sector 0, and its
  // size is the padded 512 * p, not the requested content size.
  EXPECT_EQ(L(f, dir + 128 + 116), 0u);
  EXPECT_EQ(L(f, dir + 128 + 120), 512u * p);
}

}  // namespace

// p is the content rounded up to whole sectors, with a floor of 12. q is the least count whose 128
// * q entries cover p + q + d + 1 sectors. d covers FAT sectors beyond the header's 109, at 127
// per DIFAT sector. For 126 * 512 + 1 bytes, p = 127 and 127 + 1 + 1 = 129 entries overflow one
// FAT sector, so q = 2.
TEST(XlsCompound, LayoutAtTheAllocationTableBoundaries) {
  struct Case {
    std::int64_t content;
    std::uint32_t p, q, d;
  } cases[] = {
      {0, 12, 1, 0},                        // padded to 6144 bytes
      {6144, 12, 1, 0},
      {6145, 13, 1, 0},
      {126 * 512, 126, 1, 0},               // 126 + 1 + 1 = 128 entries: one FAT sector is full
      {126 * 512 + 1, 127, 2, 0},
      {13842LL * 512, 13842, 109, 0},       // the header's 109 FAT sectors suffice
      {13842LL * 512 + 1, 13843, 110, 1},   // about 7 MB: the first DIFAT sector
      {29970LL * 512, 29970, 236, 1},       // 109 + 127 FAT sectors
      {29970LL * 512 + 1, 29971, 237, 2},   // about 15 MB: a second DIFAT sector
  };
  for (const auto& c : cases) {
    TCompoundLayout l = CompoundLayout(c.content);
    EXPECT_EQ(l.DataSectors, c.p) << c.content;
    EXPECT_EQ(l.FatSectors, c.q) << c.content;
    EXPECT_EQ(l.DifatSectors, c.d) << c.content;
    // StreamSize is always the padded size, never the content size.
    EXPECT_EQ(l.StreamSize, 512LL * c.p);
  }
}

TEST(XlsCompound, SmallContainerExactBytes) {
  // 100 bytes are padded to 12 stream sectors, and adding the header, FAT and directory gives 15
  // blocks of 512 bytes, 7680.
  Bytes f = Container(100);
  ASSERT_EQ(f.size(), 7680u);  // header, 12 stream sectors, FAT sector, directory sector
  Bytes header = Hex(
      "D0 CF 11 E0 A1 B1 1A E1  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "3E 00 03 00 FE FF 09 00  06 00 00 00 00 00 00 00  00 00 00 00  01 00 00 00  0D 00 00 00"
      "00 00 00 00  00 10 00 00  FE FF FF FF  00 00 00 00  FE FF FF FF  00 00 00 00  0C 00 00 00");
  // 80 fixed header bytes plus 432 bytes of 0xFF make up the 512-byte header; the 0xFF runs are
  // the unused header FAT slots.
  Bytes tail(436 - 4, 0xFF);
  EXPECT_TRUE(SameBytes(Bytes(f.begin(), f.begin() + 512), Concat({header, tail})));
  // The stream: content, then zeros.
  EXPECT_EQ(f[512], 0x5A);
  EXPECT_EQ(f[512 + 99], 0x5A);
  for (std::size_t i = 512 + 100; i < 512 + 6144; ++i) ASSERT_EQ(f[i], 0) << i;
  // FAT: 0 -> 1 -> ... -> 11 end, 12 FAT, 13 end (directory), the rest free.
  Bytes fat;
  // Entries 0 to 10 each point to the next sector, written as little-endian 32-bit values 1 to 11.
  for (std::uint32_t k = 1; k < 12; ++k) fat.insert(fat.end(), {static_cast<std::uint8_t>(k), 0, 0, 0});
  fat = Concat({fat, Hex("FE FF FF FF  FD FF FF FF  FE FF FF FF"), Bytes(512 - 14 * 4, 0xFF)});
  EXPECT_TRUE(SameBytes(Bytes(f.begin() + 512 * 13, f.begin() + 512 * 14), fat));
  // Directory: root, "Workbook", two empty entries.
  Bytes root = Concat({Hex("52 00 6F 00 6F 00 74 00 20 00 45 00 6E 00 74 00 72 00 79 00"), Bytes(44, 0),
                       Hex("16 00 05 00  FF FF FF FF  FF FF FF FF  01 00 00 00"), Bytes(36, 0),
                       Hex("FE FF FF FF  00 00 00 00  00 00 00 00")});
  Bytes stream = Concat({Hex("57 00 6F 00 72 00 6B 00 62 00 6F 00 6F 00 6B 00"), Bytes(48, 0),
                         Hex("12 00 02 01  FF FF FF FF  FF FF FF FF  FF FF FF FF"), Bytes(36, 0),
                         Hex("00 00 00 00  00 18 00 00  00 00 00 00")});
  Bytes empty = Concat({Bytes(68, 0), Hex("FF FF FF FF  FF FF FF FF  FF FF FF FF"), Bytes(48, 0)});
  // Four 128-byte entries fill the one directory sector. The stream entry's size field is the
  // padded 6144, as ExpectConsistentTables also requires.
  EXPECT_TRUE(SameBytes(Bytes(f.begin() + 512 * 14, f.end()), Concat({root, stream, empty, empty})));
  ExpectConsistentTables(f, 12, 1, 0);
}

struct LargeCase {
  const char* name;
  std::int64_t content;
  std::uint32_t p, q, d;
};

class XlsCompoundLarge : public ::testing::TestWithParam<LargeCase> {};

TEST_P(XlsCompoundLarge, TablesAreConsistentAndOlefileReadsTheStream) {
  const LargeCase& c = GetParam();
  Bytes f = Container(c.content);
  ExpectConsistentTables(f, c.p, c.q, c.d);
  std::string path = TempPath(std::string("xlswriter_compound_") + c.name + ".bin");
  WriteFile(path, f);
  // The checker opens the container strictly; the content is no workbook, so xlrd is skipped by
  // checking only the container here.
  std::string cmd = "/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_POTENTIAL); "
                    "d=o.openstream('Workbook').read(); sys.exit(0 if len(d)==" +
                    std::to_string(512LL * c.p) + " and d[:1]==b'Z' and not o.parsing_issues else 1)\" '" + path + "'";
  // Runs the system Python with olefile in its strictest defect mode. The exit status is 0 only
  // when the stream opens, its length is 512 * p, its first byte is the 0x5A fill ('Z') and no
  // parsing issues were recorded. The command is printed on failure.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  RemoveUnlessFailed(path);
}

// The cases repeat the boundaries of the layout test. The name lambda makes each case name part of
// the test id and of the temporary file name.
INSTANTIATE_TEST_SUITE_P(All, XlsCompoundLarge,
                         ::testing::Values(LargeCase{"Small", 100, 12, 1, 0},
                                           LargeCase{"TwoFatSectors", 126 * 512 + 1, 127, 2, 0},
                                           LargeCase{"HeaderFatFull", 13842LL * 512, 13842, 109, 0},
                                           LargeCase{"FirstDifat", 13842LL * 512 + 1, 13843, 110, 1},
                                           LargeCase{"SecondDifat", 29970LL * 512 + 1, 29971, 237, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XlsCompound, StreamBeyondTwoGigabytesIsRefusedBeforeAnythingIsWritten) {
  try {
    // The limit applies to the padded stream. 0x7FFFFF01 bytes round up to 4194304 sectors,
    // exactly 0x80000000 bytes, and are refused, while 0x7FFFFE00 is 4194303 whole sectors and
    // passes.
    CompoundLayout(0x80000000LL);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The workbook is larger than 2 GB, the limit of the file format");
  }
  TMemoryStream m;
  bool called = false;
  // The untouched flag and the empty stream show that the size is refused before the content
  // callback runs or any byte is written.
  EXPECT_THROW(WriteCompoundFile(m, "Workbook", 0x7FFFFF01LL, [&](TStream&) { called = true; }), Exception);
  EXPECT_FALSE(called);
  EXPECT_EQ(m.Size(), 0);
  EXPECT_NO_THROW(CompoundLayout(0x7FFFFE00LL));
}

TEST(XlsCompound, ContentOfTheWrongSizeIsAnError) {
  TMemoryStream m;
  // The callback writes 3 bytes where 10 were declared, and WriteCompoundFile throws.
  EXPECT_THROW(WriteCompoundFile(m, "Workbook", 10, [](TStream& out) { out.WriteBuffer("abc", 3); }), Exception);
}

TEST(XlsCompound, FirstDifatSectorExactBytes) {
  // 13843 stream sectors need 110 FAT sectors: the header lists 109, one DIFAT sector the 110th.
  Bytes f = Container(13842LL * 512 + 1);
  const std::uint32_t p = 13843, q = 110;
  // These are header bytes 40 to 79. Byte 44 holds FAT count 110 (0x6E). Byte 48 holds directory
  // sector 13954 (0x3682), which is p + q + 1. Byte 68 holds first DIFAT sector 13953 (0x3681),
  // which is p + q. Byte 72 holds one DIFAT sector. Byte 76 holds first FAT sector 13843 (0x3613),
  // which is p.
  EXPECT_TRUE(SameBytes(Bytes(f.begin() + 40, f.begin() + 80),
                        Hex("00 00 00 00  6E 00 00 00  82 36 00 00  00 00 00 00  00 10 00 00  FE FF FF FF"
                            "  00 00 00 00  81 36 00 00  01 00 00 00  13 36 00 00")));
  // The last of the 109 header slots holds the 109th FAT sector, p + 108.
  EXPECT_EQ(L(f, 76 + 4 * 108), p + 108);
  // The DIFAT sector names the 110th FAT sector, 13952 (0x3680) = p + 109. Its other 126 slots are
  // free, and kEnd at byte 508 ends its chain.
  Bytes difat = Concat({Hex("80 36 00 00"), Bytes(126 * 4, 0xFF), Hex("FE FF FF FF")});
  std::size_t off = SectorOffset(p + q);
  EXPECT_TRUE(SameBytes(Bytes(f.begin() + static_cast<long>(off), f.begin() + static_cast<long>(off + 512)), difat));
}
