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
#include <string>
#include <string_view>
#include <unordered_map>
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
  std::uint32_t Count() const { return static_cast<std::uint32_t>(order_.size()); }
  const std::string& Item(std::uint32_t index) const { return *order_.at(index); }
  void Clear();

  // Appends the SST record and its CONTINUE records to out.
  void Build(std::vector<std::uint8_t>& out) const;

private:
  std::unordered_map<std::string, std::uint32_t> index_;
  std::vector<const std::string*> order_;  // keys of index_, in order of first use
};
