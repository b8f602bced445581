/*
 * Interns cell texts into a hash map keyed by their exact bytes, with a vector of pointers to the
 * map's keys that keeps first-use order, so an index is a position in that vector. Build writes
 * that order out as one SST record followed by CONTINUE records. A local sink writes each record's
 * header with a zero length and patches the length in when the record ends.
 */
#include "XlsStrings.h"

#include <algorithm>

#include "XlsRecords.h"

bool TXlsSharedStrings::IsTooLong(std::string_view text) {
  // A UTF-16 unit takes at least one UTF-8 byte.
  return text.size() > XlsMaxStringChars && XlsUtf16Length(text) > XlsMaxStringChars;
}

std::uint32_t TXlsSharedStrings::Add(std::string_view text) {
  auto it = index_.find(std::string(text));
  if (it != index_.end()) return it->second;
  if (IsTooLong(text)) throw EXlsStringTooLong("String length more than 32767 bytes");
  auto idx = static_cast<std::uint32_t>(order_.size());
  auto ins = index_.emplace(std::string(text), idx).first;
  // Pointers to unordered_map keys stay valid across rehashing, so order_ never needs refreshing
  // as the map grows.
  order_.push_back(&ins->first);
  return idx;
}

void TXlsSharedStrings::Clear() {
  order_.clear();
  index_.clear();
}

namespace {

// Writes records into a byte vector: a header whose length is filled in when the record ends.
class TRecordSink {
public:
  explicit TRecordSink(std::vector<std::uint8_t>& out) : out_(out) {}
  // Only one record is open at a time: Begin notes where its header starts and End writes the data
  // length there.
  void Begin(std::uint16_t number) {
    start_ = out_.size();
    out_.push_back(static_cast<std::uint8_t>(number & 0xFF));
    out_.push_back(static_cast<std::uint8_t>(number >> 8));
    out_.push_back(0);
    out_.push_back(0);
  }
  void End() {
    std::size_t len = Length();
    out_[start_ + 2] = static_cast<std::uint8_t>(len & 0xFF);
    out_[start_ + 3] = static_cast<std::uint8_t>(len >> 8);
  }
  std::size_t Length() const { return out_.size() - start_ - 4; }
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

private:
  std::vector<std::uint8_t>& out_;
  std::size_t start_ = 0;
};

}  // namespace

void TXlsSharedStrings::Build(std::vector<std::uint8_t>& out) const {
  TRecordSink rec(out);
  rec.Begin(xlsrec::SST);
  rec.Long(Count());
  rec.Long(Count());
  for (const std::string* s : order_) {
    TXlsText t = TXlsText::FromUtf8(*s);
    const std::size_t n = t.Chars();
    const std::size_t cs = t.CharSize();
    // The header and the first character (both units of a surrogate pair) start together.
    std::size_t first = n == 0 ? 0 : (t.Wide() && n > 1 && XlsIsHighSurrogate(t.Unit(0)) ? 2 : 1);
    // Here 3 is the 2-byte character count plus the option byte; for example, a wide text opening
    // with a surrogate pair needs 3 + 2*2 = 7 bytes of room.
    if (rec.Room() < 3 + first * cs) {
      rec.End();
      rec.Begin(xlsrec::CONTINUE);
    }
    rec.Word(static_cast<std::uint16_t>(n));
    rec.Byte(t.OptionByte());
    std::size_t pos = 0;
    for (;;) {
      // Room is divided by the character size, so a wide text with 5 bytes of room takes 2 units;
      // the next line gives back a trailing high surrogate so the pair moves on together.
      std::size_t take = std::min(n - pos, rec.Room() / cs);
      if (take > 0 && pos + take < n && t.Wide() && XlsIsHighSurrogate(t.Unit(pos + take - 1))) --take;
      t.AppendBytes(rec.Out(), pos, take);
      pos += take;
      if (pos >= n) break;
      rec.End();
      rec.Begin(xlsrec::CONTINUE);
      // The repeated option byte uses one byte of the new record's room before the next take is
      // computed.
      rec.Byte(t.OptionByte());
    }
  }
  rec.End();
}
