#include "RtfList.h"

#include <array>

#include "exceptions.h"
#include "format.h"
#include "text.h"

namespace {

void AppendUnit(std::string& out, unsigned unit) {
  // RTF takes the parameter as a signed 16-bit number.
  const int n = unit > 32767 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit);
  out += "\\u";
  out += std::to_string(n);
  out += '?';
}

void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp > 0xFFFF) {
    const char32_t v = cp - 0x10000;
    AppendUnit(out, 0xD800 + static_cast<unsigned>(v >> 10));
    AppendUnit(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
  } else {
    AppendUnit(out, static_cast<unsigned>(cp));
  }
}

}  // namespace

void AppendRTFText(std::string& out, std::string_view utf8) {
  // The bytes that stand as they are.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b) plain[static_cast<std::size_t>(b)] = true;
    for (unsigned char b : {'\\', '{', '}'}) plain[b] = false;
    return plain;
  }();
  std::size_t run = 0;  // the start of the bytes not yet appended, which stand as they are
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (kPlain[c]) {
      ++i;
      continue;
    }
    out.append(utf8.data() + run, i - run);
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '{': out += "\\{"; break;
        case '}': out += "\\}"; break;
        case '\r':
          if (i < utf8.size() && utf8[i] == '\n') ++i;
          out += "\\line ";
          break;
        case '\n': out += "\\line "; break;
        case '\t': out += "\\tab "; break;
        default:
          // Control characters show as their control pictures (U+2400 + code, DEL U+2421).
          if (c < 0x20) AppendCodePoint(out, 0x2400 + c);
          else if (c == 0x7F) AppendCodePoint(out, 0x2421);
          else out += static_cast<char>(c);
      }
      run = i;
      continue;
    }
    AppendCodePoint(out, Utf8DecodeNext(utf8, i));
    run = i;
  }
  out.append(utf8.data() + run, utf8.size() - run);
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
