/*
 * Keeps each distinct text once in one byte pool, with an open-addressing hash table of index + 1
 * values to find a text again, and writes the table out as an SST record followed by CONTINUE
 * records. Add looks a text up and appends it when it is new, calling Grow to rehash every text
 * once the table would be more than half full. Write splits the strings across records through
 * TRecordSink and can run with no sink just to count bytes, so two calls on unchanged contents
 * give the same count and the same bytes.
 */
#include "XlsStrings.h"

#include <algorithm>
#include <functional>

#include "XlsRecords.h"

bool TXlsSharedStrings::IsTooLong(std::string_view text) {
  // A UTF-16 unit takes at least one UTF-8 byte.
  return text.size() > XlsMaxStringChars && XlsUtf16Length(text) > XlsMaxStringChars;
}

// Linear probing: the loop stops at a match or at a free slot, which is kept in slot for a new
// text. The load stays at most half, so a free slot is always reached; with no slots yet the loop
// is skipped.
std::uint32_t TXlsSharedStrings::Add(std::string_view text) {
  const std::size_t hash = std::hash<std::string_view>()(text);
  std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  if (!slots_.empty()) {
    for (; slots_[slot] != 0; slot = (slot + 1) & mask)
      if (Text(slots_[slot] - 1) == text) return slots_[slot] - 1;
  }
  // The length is checked only for a new text, after the lookup, so a rejected text leaves pool_
  // and starts_ unchanged.
  if (IsTooLong(text)) throw EXlsStringTooLong("String length more than 32767 bytes");
  const auto idx = static_cast<std::uint32_t>(starts_.size());
  starts_.push_back(pool_.size());
  pool_.append(text);
  // Grow places every text, this one included, so slot is not filled here. Example: the first Add
  // finds no slots and 2 > 0 grows them to 16; the ninth text gives 18 > 16 and 32 slots.
  if (2 * (starts_.size()) > slots_.size()) {
    Grow();
    return idx;
  }
  slots_[slot] = idx + 1;
  return idx;
}

void TXlsSharedStrings::Grow() {
  // Twice the slots, every text placed again (the newest one included).
  std::vector<std::uint32_t> slots(std::max<std::size_t>(16, slots_.size() * 2), 0);
  // The size is 16 or a doubling of a power of two, so the mask keeps a hash inside the table.
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t i = 0; i < starts_.size(); ++i) {
    std::size_t slot = std::hash<std::string_view>()(Text(i)) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = i + 1;
  }
  slots_.swap(slots);
}

void TXlsSharedStrings::Clear() {
  // Swapping with empty containers releases their memory, which clear() would keep.
  std::string().swap(pool_);
  std::vector<std::uint64_t>().swap(starts_);
  std::vector<std::uint32_t>().swap(slots_);
}

namespace {

// Builds one record at a time in a buffer: a header whose length is filled in when the record
// ends, then the whole record goes to the sink (or is only counted).
class TRecordSink {
public:
  explicit TRecordSink(const TXlsSharedStrings::TSink* sink) : sink_(sink) {}
  // Record number in little-endian order, then two zero bytes that End fills with the data length.
  void Begin(std::uint16_t number) {
    out_.clear();
    out_.push_back(static_cast<std::uint8_t>(number & 0xFF));
    out_.push_back(static_cast<std::uint8_t>(number >> 8));
    out_.push_back(0);
    out_.push_back(0);
  }
  // With no sink, or a sink holding no function, the bytes are only counted in written_.
  void End() {
    std::size_t len = Length();
    out_[2] = static_cast<std::uint8_t>(len & 0xFF);
    out_[3] = static_cast<std::uint8_t>(len >> 8);
    if (sink_ && *sink_) (*sink_)(out_.data(), out_.size());
    written_ += out_.size();
    out_.clear();
  }
  std::size_t Length() const { return out_.size() - 4; }
  // Length leaves out the 4-byte header, so Room is the data bytes still free in this record.
  std::size_t Room() const { return XlsMaxRecordData - Length(); }
  void Byte(std::uint8_t v) { out_.push_back(v); }
  void Word(std::uint16_t v) {
    out_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void Long(std::uint32_t v) {
    Word(static_cast<std::uint16_t>(v & 0xFFFF));
    Word(static_cast<std::uint16_t>(v >> 16));
  }
  std::vector<std::uint8_t>& Out() { return out_; }
  std::uint64_t Written() const { return written_; }

private:
  const TXlsSharedStrings::TSink* sink_;
  std::vector<std::uint8_t> out_;
  std::uint64_t written_ = 0;
};

}  // namespace

void TXlsSharedStrings::Build(std::vector<std::uint8_t>& out) const {
  const TSink sink = [&out](const std::uint8_t* data, std::size_t n) { out.insert(out.end(), data, data + n); };
  Write(&sink);
}

std::uint64_t TXlsSharedStrings::Write(const TSink* sink) const {
  TRecordSink rec(sink);
  rec.Begin(xlsrec::SST);
  // The total and the distinct string count are both Count, as each text is stored once.
  rec.Long(Count());
  rec.Long(Count());
  for (std::uint32_t i = 0; i < Count(); ++i) {
    TXlsText t = TXlsText::FromUtf8(Text(i));
    const std::size_t n = t.Chars();
    const std::size_t cs = t.CharSize();
    // The header and the first character (both units of a surrogate pair) start together.
    std::size_t first = n == 0 ? 0 : (t.Wide() && n > 1 && XlsIsHighSurrogate(t.Unit(0)) ? 2 : 1);
    // Example: a wide string whose first character is a surrogate pair needs 3 + 2 * 2 = 7 bytes;
    // with less room it starts a new CONTINUE record.
    if (rec.Room() < 3 + first * cs) {
      rec.End();
      rec.Begin(xlsrec::CONTINUE);
    }
    rec.Word(static_cast<std::uint16_t>(n));
    rec.Byte(t.OptionByte());
    std::size_t pos = 0;
    for (;;) {
      // As many whole units as fit. An empty string (n 0) takes nothing and leaves the loop at
      // once.
      std::size_t take = std::min(n - pos, rec.Room() / cs);
      // When the piece would end on a high surrogate and more units follow, one unit fewer is
      // taken, so the pair moves together to the next record.
      if (take > 0 && pos + take < n && t.Wide() && XlsIsHighSurrogate(t.Unit(pos + take - 1))) --take;
      t.AppendBytes(rec.Out(), pos, take);
      pos += take;
      if (pos >= n) break;
      rec.End();
      rec.Begin(xlsrec::CONTINUE);
      // The continuation repeats the option byte, which uses one byte of the new record's room.
      rec.Byte(t.OptionByte());
    }
  }
  rec.End();
  // Counts every record's header and data bytes, the SST and each CONTINUE.
  return rec.Written();
}
