/*
 * Byte-level text helpers: ASCII-only trimming, case folding and case-insensitive comparison,
 * integer parsing, escaping of control characters, splitting and replacing, and UTF-8 length,
 * cutting, decoding and encoding. Every integer conversion goes through ParseInteger, which yields
 * a sign and a magnitude checked against the caller's limits; TryStrToInt and TryStrToInt64 narrow
 * that, and the Def and throwing forms build on them. The UTF-8 routines all use Utf8CharLen to
 * step through the text, so a byte that starts no whole sequence counts as one character in each
 * of them. Utf8Length adds a word-at-a-time path on little-endian machines that must agree with
 * the plain loop at its end.
 */
#include "text.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "exceptions.h"
#include "format.h"

namespace {
inline unsigned char U(char c) { return static_cast<unsigned char>(c); }
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses into a magnitude with an overflow limit; true when the whole text is a number.
bool ParseInteger(std::string_view s, bool& negative, std::uint64_t& magnitude, std::uint64_t limitPos,
                  std::uint64_t limitNeg) {
  // Blanks are skipped only before the sign; a trailing blank reaches the digit loop and fails, so
  // "12 " is rejected.
  std::size_t i = 0;
  while (i < s.size() && U(s[i]) <= 32) ++i;
  negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && s[i] == '$') { hex = true; ++i; }
  else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { hex = true; i += 2; }
  // Nothing left after the sign or prefix fails, so "", "-", "$" and "0x" are not numbers.
  if (i >= s.size()) return false;
  std::uint64_t v = 0;
  for (; i < s.size(); ++i) {
    int d = hex ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0) return false;
    unsigned base = hex ? 16 : 10;
    // Since v * base + d must not exceed the maximum, v must be at most (max - d) / base, rounded
    // down; checking before the multiply keeps v from wrapping.
    if (v > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(d)) / base) return false;
    v = v * base + static_cast<unsigned>(d);
  }
  // For int, limitPos * 2 + 1 is 0xFFFFFFFF, so $80000000 to $FFFFFFFF pass here as magnitudes
  // above limitPos; for int64 that bound is the full 64-bit maximum, so any unsigned hex value
  // passes.
  if (hex && !negative) {
    // Hexadecimal texts give the bit pattern: $FFFFFFFF is -1 as a 32-bit value.
    if (v > limitPos && v <= limitPos * 2 + 1) {
      magnitude = v;
      return true;
    }
  }
  // A negative text may reach one more than a positive one: for int, -2147483648 passes with
  // limitNeg 0x80000000.
  if (v > (negative ? limitNeg : limitPos)) return false;
  magnitude = v;
  return true;
}
}  // namespace

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && U(s[b]) <= 32) ++b;
  while (e > b && U(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}
// The end is cut first so that the erase at the front moves only the bytes that are kept.
void TrimInPlace(std::string& s) {
  std::size_t e = s.size();
  while (e > 0 && U(s[e - 1]) <= 32) --e;
  s.resize(e);
  std::size_t b = 0;
  while (b < e && U(s[b]) <= 32) ++b;
  if (b) s.erase(0, b);
}
std::string TrimLeft(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && U(s[b]) <= 32) ++b;
  return std::string(s.substr(b));
}
std::string TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && U(s[e - 1]) <= 32) --e;
  return std::string(s.substr(0, e));
}
std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = Upper(c);
  return r;
}
std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = Lower(c);
  return r;
}
// Bytes are compared as unsigned after folding, so bytes from 0x80 up sort after ASCII; when one
// text is a prefix of the other, the shorter sorts first.
int CompareText(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = U(Lower(a[i])), y = U(Lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool TryStrToInt(std::string_view s, int& value) {
  bool neg;
  std::uint64_t m;
  if (!ParseInteger(s, neg, m, 0x7FFFFFFFull, 0x80000000ull)) return false;
  // Only unsigned hex can give a magnitude above 0x7FFFFFFF here; its bit pattern becomes the int,
  // so $FFFFFFFF gives -1 and $80000000 gives the int minimum.
  if (m > 0x7FFFFFFFull && !neg) value = static_cast<int>(static_cast<std::uint32_t>(m));
  else value = neg ? static_cast<int>(-static_cast<std::int64_t>(m)) : static_cast<int>(m);
  return true;
}
bool TryStrToInt64(std::string_view s, std::int64_t& value) {
  bool neg;
  std::uint64_t m;
  if (!ParseInteger(s, neg, m, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull)) return false;
  // Negating 0x8000000000000000 as an int64 would overflow, so the minimum is set directly.
  if (neg) value = m == 0x8000000000000000ull ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(m);
  else value = static_cast<std::int64_t>(m);
  return true;
}
int StrToIntDef(std::string_view s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}
std::int64_t StrToInt64Def(std::string_view s, std::int64_t def) {
  std::int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}
int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(Format("'%s' is not a valid integer value", {std::string(s)}));
  return v;
}
std::int64_t StrToInt64(std::string_view s) {
  std::int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError(Format("'%s' is not a valid integer value", {std::string(s)}));
  return v;
}
std::string IntToStr(std::int64_t v) { return std::to_string(v); }

std::string EscapeControls(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as printable, so UTF-8 text passes through unchanged; only codes 0
    // to 31 and 127 are escaped.
    if (b >= 0x20 && b != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      // The high and low nibbles each pick a digit: byte 0x1B gives "\x1B".
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string OneLineMessage(std::string_view s) {
  auto isBreak = [](char c) { return c == '\n' || c == '\r' || c == '\t'; };
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (!isBreak(s[i])) {
      const std::size_t start = i;
      while (i < s.size() && !isBreak(s[i])) ++i;
      out += EscapeControls(s.substr(start, i - start));
      continue;
    }
    while (i < s.size() && (isBreak(s[i]) || s[i] == ' ')) ++i;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // The separator goes in only between text, after the blanks before the break are removed: "a
    // \n\n b" gives "a / b", while a break at the start or end adds nothing.
    if (!out.empty() && i < s.size()) out += " / ";
  }
  return out;
}

std::string StringReplaceAll(std::string_view s, std::string_view find, std::string_view repl) {
  // An empty find would match at pos every time and never advance, so the text is returned as it
  // is.
  if (find.empty()) return std::string(s);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = s.find(find, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(repl);
    // The search resumes after the hit, so matches never overlap and the inserted repl is never
    // searched again: "aaa" with "aa" replaces once.
    pos = hit + find.size();
  }
  out.append(s.substr(pos));
  return out;
}
bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(prefix, s.substr(0, prefix.size()));
}
// An empty text gives one empty piece, and a trailing sep gives an empty last piece: "a,,b," gives
// "a", "", "b", "".
std::vector<std::string> SplitString(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = s.find(sep, pos);
    if (hit == std::string_view::npos) {
      out.emplace_back(s.substr(pos));
      return out;
    }
    out.emplace_back(s.substr(pos, hit - pos));
    pos = hit + 1;
  }
}

std::size_t Utf8CharLen(std::string_view s, std::size_t pos) {
  unsigned char c = U(s[pos]);
  // The lead byte's high bits choose the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4; a
  // continuation byte or 0xF8 and above gives 1. pos must be inside s.
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A sequence cut short by the end of s counts its lead byte alone.
  if (len == 1 || pos + len > s.size()) return 1;
  for (std::size_t k = 1; k < len; ++k)
    if ((U(s[pos + k]) & 0xC0) != 0x80) return 1;
  return len;
}
std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time: the ASCII bytes before the first other one are a character each.
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    // For 4 to 7 bytes the two four-byte reads overlap and cover every byte: with 6 bytes they
    // read bytes 0 to 3 and 2 to 5.
    if (s.size() < 8 && s.size() >= 4) {
      // A short text: its first and last four bytes cover it.
      std::uint32_t a, b;
      std::memcpy(&a, s.data(), 4);
      std::memcpy(&b, s.data() + s.size() - 4, 4);
      if (((a | b) & 0x80808080u) == 0) return s.size();
    }
    while (i + 8 <= s.size()) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      const std::uint64_t high = w & kHigh;
      if (high == 0) {
        i += 8;
        n += 8;
        continue;
      }
      // On little-endian the first byte in memory is the lowest, so the first non-ASCII byte k
      // sets bit 8k+7 and dividing by 8 gives k: a high bit at byte 3 is bit 31, giving 3.
      const std::size_t ascii = static_cast<std::size_t>(std::countr_zero(high)) / 8;
      i += ascii + Utf8CharLen(s, i + ascii);
      n += ascii + 1;
    }
    // The last few bytes, within the text's last eight: when those are all ASCII, one each.
    if (i < s.size() && s.size() >= 8) {
      // Each byte still to count lies within the last eight, so when none of those has its high
      // bit set, each counts as one character.
      std::uint64_t w;
      std::memcpy(&w, s.data() + s.size() - 8, 8);
      if ((w & kHigh) == 0) return n + (s.size() - i);
    }
  }
  for (; i < s.size(); ++n) i += U(s[i]) < 0x80 ? 1 : Utf8CharLen(s, i);  // ASCII inline
  return n;
}
std::string Utf8Left(std::string_view s, std::size_t chars) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < s.size() && n < chars; ++n) i += Utf8CharLen(s, i);
  return std::string(s.substr(0, i));
}
std::size_t Utf8CutLength(std::string_view s, std::size_t maxBytes) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = Utf8CharLen(s, i);
    // A character that would end past maxBytes is left out: for "aé" (61 C3 A9) and maxBytes 2 the
    // length is 1.
    if (i + len > maxBytes) break;
    i += len;
  }
  return i;
}
std::string Utf8CutBytes(std::string_view s, std::size_t maxBytes) { return std::string(s.substr(0, Utf8CutLength(s, maxBytes))); }
std::vector<char32_t> Utf8Decode(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  // Utf8DecodeNext always moves i forward by at least one byte, so the loop ends.
  for (std::size_t i = 0; i < s.size();) out.push_back(Utf8DecodeNext(s, i));
  return out;
}
char32_t Utf8DecodeNext(std::string_view s, std::size_t& pos) {
  const std::size_t len = Utf8CharLen(s, pos);
  const unsigned char c = U(s[pos]);
  char32_t cp;
  if (len == 1) cp = c;
  else {
    // 0x7F >> len keeps the payload bits of the lead byte (0x1F, 0x0F, 0x07); C3 A9 gives (0x03 <<
    // 6) | 0x29 = 0xE9.
    cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (U(s[pos + k]) & 0x3F);
  }
  pos += len;
  return cp;
}
void Utf8Append(std::string& out, char32_t cp) {
  if (cp < 0x80) out += static_cast<char>(cp);
  else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
std::string Utf8Encode(const std::vector<char32_t>& cps) {
  std::string out;
  // An invalid byte that Utf8Decode turned into its own value comes back as two bytes: 0xFF is
  // written as C3 BF.
  for (char32_t cp : cps) Utf8Append(out, cp);
  return out;
}
