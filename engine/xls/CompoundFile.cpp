/*
 * Writes a version-3 compound document that holds one stream, in a single forward pass with no
 * seeking back. CompoundLayout first fixes the padded stream size and the counts of FAT and DIFAT
 * sectors. Because every sector number is then known, WriteCompoundFile can emit, in order, the
 * header, the caller's content with its zero padding, the FAT, the DIFAT and one directory sector.
 * The caller's writeContent must produce exactly contentSize bytes, or the write throws after the
 * content.
 */
#include "CompoundFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "exceptions.h"
#include "format.h"
#include "streams.h"

namespace {

// Markers that a FAT or DIFAT slot holds in place of a next-sector number.
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD,
                        kDifSect = 0xFFFFFFFC;
constexpr std::int64_t kSector = 512;
// The smallest padded stream is twelve sectors. For example, 1000 bytes of content become 6144
// bytes, not 1024.
constexpr std::int64_t kMinStream = 6144;

// DIFAT sectors needed for q FAT sectors: the header lists 109 of them, and each DIFAT sector
// lists 127 more. Examples: q = 110 needs 1, q = 236 still needs 1, and q = 237 needs 2.
std::uint32_t DifatFor(std::uint32_t q) { return q <= 109 ? 0 : (q - 109 + 126) / 127; }

// Little-endian, low byte first.
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// A directory entry: name, type, colour, siblings, child, start sector, size.
void PutEntry(std::uint8_t* e, std::string_view name, std::uint8_t type, std::uint8_t color,
              std::uint32_t left, std::uint32_t right, std::uint32_t child, std::uint32_t start,
              std::uint32_t size) {
  // Zeroing first leaves the name's terminating unit and every field not set below at zero.
  std::memset(e, 0, 128);
  std::size_t n = std::min<std::size_t>(name.size(), 31);
  // Each byte becomes one UTF-16 unit, so only ASCII names come out as written. Names longer than
  // 31 characters are cut.
  for (std::size_t i = 0; i < n; ++i) Put16(e + 2 * i, static_cast<unsigned char>(name[i]));
  // The name length is counted in bytes and includes the terminating unit. "Root Entry" (10
  // characters) gives 22; an empty name gives 0.
  Put16(e + 64, n == 0 ? 0 : static_cast<std::uint16_t>(2 * (n + 1)));
  e[66] = type;
  e[67] = color;
  Put32(e + 68, left);
  Put32(e + 72, right);
  Put32(e + 76, child);
  Put32(e + 116, start);
  Put32(e + 120, size);
}

}  // namespace

TCompoundLayout CompoundLayout(std::int64_t contentSize) {
  TCompoundLayout l;
  l.ContentSize = contentSize;
  // Rounds the content up to a whole number of 512-byte sectors.
  std::int64_t s = (contentSize + kSector - 1) / kSector * kSector;
  l.StreamSize = std::max(s, kMinStream);
  // A negative size is refused with the same message.
  if (contentSize < 0 || l.StreamSize > CompoundMaxStreamSize)
    throw Exception("The workbook is larger than 2 GB, the limit of the file format");
  l.DataSectors = static_cast<std::uint32_t>(l.StreamSize / kSector);
  const std::uint64_t p = l.DataSectors;
  // Starting guess: a FAT sector describes 128 sectors, one of which is itself. The two loops then
  // settle on the fewest sectors that cover data, FAT, DIFAT and directory. Example with p =
  // 20000: the guess is 158, and 128 × 158 = 20224 ≥ 20000 + 158 + 1 + 1. With 157, 20096 < 20159,
  // so q = 158 and d = 1.
  std::uint32_t q = static_cast<std::uint32_t>((p + 1 + 126) / 127);
  if (q == 0) q = 1;
  while (128ull * q < p + q + DifatFor(q) + 1) ++q;
  // The smallest q: step back while a smaller one still suffices.
  while (q > 1 && 128ull * (q - 1) >= p + (q - 1) + DifatFor(q - 1) + 1) --q;
  l.FatSectors = q;
  l.DifatSectors = DifatFor(q);
  return l;
}

void WriteCompoundFile(TStream& out, std::string_view streamName, std::int64_t contentSize,
                       const std::function<void(TStream&)>& writeContent) {
  const TCompoundLayout l = CompoundLayout(contentSize);
  const std::uint32_t p = l.DataSectors, q = l.FatSectors, d = l.DifatSectors;
  std::uint8_t sector[kSector];

  // Header.
  std::memset(sector, 0xFF, sizeof sector);
  static const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(sector, kSignature, 8);
  std::memset(sector + 8, 0, 16);
  Put16(sector + 24, 0x003E);
  Put16(sector + 26, 3);
  Put16(sector + 28, 0xFFFE);
  Put16(sector + 30, 9);
  Put32(sector + 32, 6);
  Put32(sector + 36, 0);
  Put32(sector + 40, 0);
  Put32(sector + 44, q);
  // The directory sector comes after data, FAT and DIFAT, at sector p + q + d. The FAT below ends
  // that sector's chain at the same number.
  Put32(sector + 48, p + q + d);
  Put32(sector + 52, 0);
  Put32(sector + 56, 4096);
  Put32(sector + 60, kEndOfChain);
  Put32(sector + 64, 0);
  // The first DIFAT sector directly follows the FAT sectors.
  Put32(sector + 68, d > 0 ? p + q : kEndOfChain);
  Put32(sector + 72, d);
  // The FAT sectors are numbered p to p + q - 1, right after the stream. The header's 109 slots
  // list the first of them and mark the unused slots free.
  for (std::uint32_t i = 0; i < 109; ++i) Put32(sector + 76 + 4 * i, i < q ? p + i : kFreeSect);
  out.WriteBuffer(sector, sizeof sector);

  // The stream and its padding.
  const std::int64_t start = out.Position();
  writeContent(out);
  const std::int64_t written = out.Position() - start;
  // The content must match the size the layout was computed for, or the sector numbers in the
  // header would be wrong.
  if (written != contentSize)
    throw Exception(Format("Compound document: %d bytes of stream content expected, %d written",
                           {static_cast<long long>(contentSize), static_cast<long long>(written)}));
  std::memset(sector, 0, sizeof sector);
  // Zero padding is written in chunks of at most 512 bytes. For 1000 bytes of content, the 5144
  // padding bytes go out as ten full chunks and one of 24.
  for (std::int64_t pad = l.StreamSize - contentSize; pad > 0; pad -= std::min<std::int64_t>(pad, kSector))
    out.WriteBuffer(sector, static_cast<std::size_t>(std::min<std::int64_t>(pad, kSector)));

  // FAT.
  const std::uint64_t dirSector = static_cast<std::uint64_t>(p) + q + d;
  for (std::uint32_t f = 0; f < q; ++f) {
    for (std::uint32_t j = 0; j < 128; ++j) {
      // k is the sector that this slot describes.
      std::uint64_t k = static_cast<std::uint64_t>(f) * 128 + j;
      std::uint32_t v;
      // Example with p = 12, q = 1, d = 0: slots 0 to 10 hold 1 to 11, slot 11 ends the chain,
      // slot 12 marks the FAT, slot 13 ends the directory's chain, and the rest are free.
      if (k + 1 < p) v = static_cast<std::uint32_t>(k + 1);
      else if (k + 1 == p) v = kEndOfChain;
      else if (k < static_cast<std::uint64_t>(p) + q) v = kFatSect;
      else if (k < dirSector) v = kDifSect;
      else if (k == dirSector) v = kEndOfChain;
      else v = kFreeSect;
      Put32(sector + 4 * j, v);
    }
    out.WriteBuffer(sector, sizeof sector);
  }

  // DIFAT: the FAT sectors from the 110th on, 127 to a sector, each sector ending with the next.
  for (std::uint32_t s = 0; s < d; ++s) {
    for (std::uint32_t j = 0; j < 127; ++j) {
      std::uint64_t fatIndex = 109 + static_cast<std::uint64_t>(s) * 127 + j;
      // DIFAT sector s lists FAT indices 109 + 127s onward. With q = 158 and d = 1, it lists
      // sectors p + 109 to p + 157, and the remaining slots are free.
      Put32(sector + 4 * j, fatIndex < q ? static_cast<std::uint32_t>(p + fatIndex) : kFreeSect);
    }
    // The last slot links to the next DIFAT sector, which is the one directly after; the final
    // DIFAT sector ends the chain.
    Put32(sector + 508, s + 1 < d ? p + q + s + 1 : kEndOfChain);
    out.WriteBuffer(sector, sizeof sector);
  }

  // Directory: root, the stream, two empty entries.
  PutEntry(sector, "Root Entry", 5, 0, kFreeSect, kFreeSect, 1, kEndOfChain, 0);
  // The stream entry starts at sector 0 and records the padded StreamSize, so a reader sees the
  // zero padding as part of the stream. The root's child value 1 is this entry's index. The root
  // itself has no sectors, since there is no mini stream.
  PutEntry(sector + 128, streamName, 2, 1, kFreeSect, kFreeSect, kFreeSect, 0,
           static_cast<std::uint32_t>(l.StreamSize));
  // Four 128-byte entries fill the 512-byte directory sector exactly.
  PutEntry(sector + 256, "", 0, 0, kFreeSect, kFreeSect, kFreeSect, 0, 0);
  PutEntry(sector + 384, "", 0, 0, kFreeSect, kFreeSect, kFreeSect, 0, 0);
  out.WriteBuffer(sector, sizeof sector);
}
