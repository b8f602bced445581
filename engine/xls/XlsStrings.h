// The shared-string table of a workbook (SST record and its CONTINUE records).
//
// Cell texts are stored once each, in order of first use; a text's index is its position.
// Texts are compared as exact bytes (letter case counts).
//
// Layout rules of the written table:
//  - the SST record starts with the total and the distinct string count (both the number of
//    distinct strings), then the strings; a record holds at most 8224 data bytes and the rest
//    goes into CONTINUE records;
//  - a string starts in the current record only when its 3-byte header (character count,
//    option byte) and its first character fit there; otherwise it starts a new CONTINUE record;
//  - a string that does not fit goes on in the next CONTINUE record, which begins with the
//    string's option byte again; a UTF-16 character, and a surrogate pair, is never split.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exceptions.h"

// A cell text longer than the format allows.
class EXlsStringTooLong : public Exception {
  using Exception::Exception;
};

class TXlsSharedStrings {
public:
  // The index of the text, adding it when it is new. A text of more than 32767 characters
  // (UTF-16 units) raises EXlsStringTooLong "String length more than 32767 bytes" and is not
  // added.
  std::uint32_t Add(std::string_view text);
  // True when the text has more characters than a cell can hold.
  static bool IsTooLong(std::string_view text);
  // Number of distinct strings.
  std::uint32_t Count() const { return static_cast<std::uint32_t>(starts_.size()); }
  std::string Item(std::uint32_t index) const { return std::string(Text(index)); }
  void Clear();

  // Appends the SST record and its CONTINUE records to out.
  void Build(std::vector<std::uint8_t>& out) const;
  // The same bytes, one whole record at a time, to sink (none: only counted); returns their count.
  using TSink = std::function<void(const std::uint8_t* data, std::size_t size)>;
  std::uint64_t Write(const TSink* sink) const;

private:
  // The texts are kept one after another in one block, found again through an open hash table
  // of their numbers: a few bytes beside each text, however many there are.
  std::string_view Text(std::uint32_t index) const {
    const std::uint64_t start = starts_.at(index);
    const std::uint64_t end = index + 1 < starts_.size() ? starts_[index + 1] : pool_.size();
    return std::string_view(pool_).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  }
  void Grow();

  std::string pool_;
  std::vector<std::uint64_t> starts_;  // where each text starts in pool_, in order of first use
  std::vector<std::uint32_t> slots_;   // index + 1 of a text, 0: free; the size is a power of two
};
