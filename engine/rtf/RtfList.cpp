#include "RtfList.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "exceptions.h"
#include "format.h"
#include "text.h"

namespace {

char* WriteUnit(char* out, unsigned unit) {
  // RTF takes the parameter as a signed 16-bit number.
  const int n = unit > 32767 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit);
  *out++ = '\\';
  *out++ = 'u';
  out = std::to_chars(out, out + 6, n).ptr;
  *out++ = '?';
  return out;
}

char* WriteCodePoint(char* out, char32_t cp) {
  if (cp > 0xFFFF) {
    const char32_t v = cp - 0x10000;
    out = WriteUnit(out, 0xD800 + static_cast<unsigned>(v >> 10));
    return WriteUnit(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
  }
  return WriteUnit(out, static_cast<unsigned>(cp));
}

template <std::size_t N>
char* WriteLiteral(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

// Whether none of the eight bytes of w needs a look of its own: none below " ", none above "z"
// (which takes in "{", "}", DEL and every byte beyond ASCII; "|" and "~" only cost the look) and
// none "\\".
bool PlainWord(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
  const std::uint64_t below = (w - ones * 0x20) & ~w & highs;
  const std::uint64_t above = ((w + ones * (0x7F - 'z')) | w) & highs;
  const std::uint64_t backslash = w ^ (ones * '\\');
  return (below | above | ((backslash - ones) & ~backslash & highs)) == 0;
}

std::uint64_t Word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether the bytes of text from at on, fewer than eight, all stand as they are (false for fewer
// than four: they are looked at one by one).
bool PlainTail(std::string_view text, std::size_t at) {
  if (text.size() >= 8) return PlainWord(Word(text.data() + text.size() - 8));
  if (text.size() - at < 4) return false;  // looked at one by one
  std::uint32_t a, b;
  std::memcpy(&a, text.data() + at, 4);
  std::memcpy(&b, text.data() + text.size() - 4, 4);
  return PlainWord(a | static_cast<std::uint64_t>(b) << 32);
}

}  // namespace

char* WriteRTFText(char* out, std::string_view utf8) {
  // The bytes that stand as they are.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b) plain[static_cast<std::size_t>(b)] = true;
    for (unsigned char b : {'\\', '{', '}'}) plain[b] = false;
    return plain;
  }();
  std::size_t run = 0;  // the start of the bytes not yet written, which stand as they are
  std::size_t looked = 0;  // the bytes before it were looked at one by one
  const auto copyRun = [&](std::size_t end) {
    std::memcpy(out, utf8.data() + run, end - run);
    out += end - run;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    if (i >= looked) {
      // Eight bytes at a time while they all stand as they are (the last ones with bytes before
      // them, already looked at); else the next eight one by one.
      while (utf8.size() - i >= 8 && PlainWord(Word(utf8.data() + i))) i += 8;
      if (i == utf8.size() || (utf8.size() - i < 8 && PlainTail(utf8, i))) break;
      looked = i + 8;
    }
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (kPlain[c]) {
      ++i;
      continue;
    }
    copyRun(i);
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '\\': out = WriteLiteral(out, "\\\\"); break;
        case '{': out = WriteLiteral(out, "\\{"); break;
        case '}': out = WriteLiteral(out, "\\}"); break;
        case '\r':
          if (i < utf8.size() && utf8[i] == '\n') ++i;
          out = WriteLiteral(out, "\\line ");
          break;
        case '\n': out = WriteLiteral(out, "\\line "); break;
        case '\t': out = WriteLiteral(out, "\\tab "); break;
        default:
          // Control characters show as their control pictures (U+2400 + code, DEL U+2421).
          if (c < 0x20) out = WriteCodePoint(out, 0x2400 + c);
          else if (c == 0x7F) out = WriteCodePoint(out, 0x2421);
          else *out++ = static_cast<char>(c);
      }
      run = i;
      continue;
    }
    std::size_t next = i;  // i itself stays out of memory
    out = WriteCodePoint(out, Utf8DecodeNext(utf8, next));
    i = run = next;
  }
  copyRun(utf8.size());
  return out;
}

void AppendRTFText(std::string& out, std::string_view utf8) {
  const std::size_t at = out.size();
  out.resize(at + kRTFTextMostPerByte * utf8.size());
  out.resize(static_cast<std::size_t>(WriteRTFText(out.data() + at, utf8) - out.data()));
}

std::string RTFText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 8);
  AppendRTFText(out, utf8);
  return out;
}

std::string RTFFontName(std::string_view utf8) { return StringReplaceAll(RTFText(utf8), ";", "\\'3b"); }

int TRTFHeader::HeaderTextLength() const {
  return 19 + static_cast<int>(std::to_string(Version).size() + std::to_string(DefaultFont).size() +
                               std::to_string(DefaultTab).size() + CharSet.size());
}

std::string TRTFFontTableItem::Text() const {
  return "{\\f" + std::to_string(Index) + "\\f" + Family + " " + RTFFontName(Name) + ";}";
}

TRTFFontTableItem& TRTFFontTable::Items(int i) const {
  if (i < 0 || i >= Count()) throw EListError(Format("List index out of bounds (%d)", {i}));
  return *items_[static_cast<std::size_t>(i)];
}

int TRTFFontTable::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(items_[static_cast<std::size_t>(i)]->Name, name)) return i;
  return -1;
}

int TRTFFontTable::NextIndex() const {
  if (items_.empty()) return 0;
  int greatest = items_.front()->Index;
  for (const auto& item : items_)
    if (item->Index > greatest) greatest = item->Index;
  return greatest + 1;
}

int TRTFFontTable::TextLength() const {
  std::size_t n = 11;
  for (const auto& item : items_) n += item->Text().size();
  return static_cast<int>(n);
}

std::string TRTFColorTableItem::Text() const {
  return "\\red" + std::to_string(Red) + "\\green" + std::to_string(Green) + "\\blue" + std::to_string(Blue) + ";";
}

TRTFColorTableItem& TRTFColorTable::Items(int i) const {
  if (i < 0 || i >= Count()) throw EListError(Format("List index out of bounds (%d)", {i}));
  return *items_[static_cast<std::size_t>(i)];
}

int TRTFColorTable::IndexOfColor(TColor color) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<std::size_t>(i)]->Color() == color) return i;
  return -1;
}

int TRTFColorTable::TextLength() const {
  std::size_t n = 12;
  for (const auto& item : items_) n += item->Text().size();
  return static_cast<int>(n);
}
