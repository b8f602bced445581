// The compound-document container (structured storage, version 3, 512-byte sectors) around one
// stream, written in a single pass:
//
//   header (512 bytes) | stream sectors 0..p-1 | FAT sectors | DIFAT sectors | directory sector
//
// The stream is the content padded with zero bytes to a multiple of 512 and to at least 6144
// bytes (so it never belongs in the mini stream). q FAT sectors and d DIFAT sectors are the
// fewest that describe all p + q + d + 1 sectors; the header lists the first 109 FAT sectors and
// the DIFAT sectors list the rest, 127 to a sector. The directory holds the root entry, the
// stream's entry and two empty entries. There is no mini FAT.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

class TStream;

struct TCompoundLayout {
  std::int64_t ContentSize = 0;  // bytes supplied by the caller
  std::int64_t StreamSize = 0;   // padded stream size S
  std::uint32_t DataSectors = 0;   // p = S / 512
  std::uint32_t FatSectors = 0;    // q
  std::uint32_t DifatSectors = 0;  // d
  std::int64_t FileSize() const {
    return 512 + (static_cast<std::int64_t>(DataSectors) + FatSectors + DifatSectors + 1) * 512;
  }
};

// The largest stream the container takes (2 GB - 1).
constexpr std::int64_t CompoundMaxStreamSize = 0x7FFFFFFF;

// The layout for contentSize bytes of stream content. A padded stream beyond
// CompoundMaxStreamSize raises Exception "The workbook is larger than 2 GB, the limit of the file
// format".
TCompoundLayout CompoundLayout(std::int64_t contentSize);

// Writes the container to out at its current position. writeContent must write exactly
// contentSize bytes to the stream it gets; the padding, allocation tables and directory follow.
// The stream name is at most 31 characters of ASCII.
void WriteCompoundFile(TStream& out, std::string_view streamName, std::int64_t contentSize,
                       const std::function<void(TStream&)>& writeContent);
