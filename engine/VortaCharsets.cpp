/*
 * Converts UTF-8 text written into a stream to another encoding with iconv and writes the result
 * to a target stream. Write holds back a character cut at the end of a buffer in pending_ and
 * passes the complete part to Convert. Convert splits out the configured fallback characters, and
 * ConvertRun sends the rest through iconv, routing characters the encoding rejects to
 * ConvertFallback, which converts the replacement text with the same converter. Finish must follow
 * the last write to flush leftover bytes and reset a stateful encoding. CanEncode tests with a
 * second converter so the output converter's shift state is untouched.
 */
#include "VortaCharsets.h"

#include <cerrno>
#include <iconv.h>

#include "exceptions.h"
#include "format.h"
#include "text.h"

namespace {

iconv_t AsCd(void* p) { return static_cast<iconv_t>(p); }
const iconv_t kNoCd = reinterpret_cast<iconv_t>(-1);

void* OpenConverter(const std::string& encoding) {
  iconv_t cd = iconv_open(encoding.c_str(), "UTF-8");
  // iconv_open signals failure with (iconv_t)-1; it is mapped to nullptr so callers can test with
  // !.
  return cd == kNoCd ? nullptr : static_cast<void*>(cd);
}

// Length of the complete characters at the start of s: a character cut at its end stays out.
std::size_t CompletePrefix(std::string_view s) {
  std::size_t n = s.size();
  // Look back over at most three continuation bytes for the lead byte of the last character.
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(s[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    // Example: a buffer ending E2 82 finds continuation 0x82 at back 1 and lead 0xE2 at back 2;
    // need 3 > 2, so n-2 is returned and those two bytes wait. A complete three-byte ending gives
    // need 3 == back 3 and returns n.
    const std::size_t need = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC0 && c < 0xE0 ? 2 : 1;
    return need > back ? n - back : n;
  }
  // Reached when the last four bytes are all continuation bytes; they are let through and iconv
  // rejects them.
  return n;
}

}  // namespace

bool IsUTF8EncodingName(std::string_view name) { return SameText(name, "UTF-8") || SameText(name, "UTF8"); }

bool EncodingSupported(std::string_view name) {
  if (IsUTF8EncodingName(name)) return true;
  // An empty name is refused here rather than passed to iconv_open.
  if (name.empty()) return false;
  void* cd = OpenConverter(std::string(name));
  if (!cd) return false;
  iconv_close(AsCd(cd));
  return true;
}

namespace {
// The name in upper case without "-" and "_": "Shift_JIS" and "shift-jis" compare equal.
std::string PlainEncodingName(std::string_view name) {
  std::string r;
  for (char c : name)
    if (c != '-' && c != '_') r += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return r;
}
}  // namespace

bool IsUTF32EncodingName(std::string_view name) {
  const std::string n = PlainEncodingName(name);
  return n.starts_with("UTF32") || n.starts_with("UCS4") || n == "ISO10646UCS4" || n == "CSUCS4";
}

bool IsShiftJISEncodingName(std::string_view name) {
  const std::string n = PlainEncodingName(name);
  return n.starts_with("SHIFTJIS") || n.starts_with("SJIS") || n == "MSKANJI" || n == "CSSHIFTJIS" ||
         n == "CP932" || n == "MS932" || n == "WINDOWS31J" || n == "CSWINDOWS31J";
}

TEncodingStream::TEncodingStream(TStream& target, std::string_view encoding, TFallbackFunc fallback)
    : target_(&target), encoding_(encoding), fallback_(std::move(fallback)) {
  // An empty encoding gives a null converter and so the same exception as an unknown one.
  cd_ = encoding_.empty() ? nullptr : OpenConverter(encoding_);
  if (!cd_) throw Exception(Format("Encoding '%s' is not supported", {encoding_}));
}

TEncodingStream::~TEncodingStream() {
  if (cd_) iconv_close(AsCd(cd_));
  if (probe_) iconv_close(AsCd(probe_));
}

std::int64_t TEncodingStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // Only a position query is answered, with the count of input bytes taken rather than bytes
  // written to the target.
  if (offset == 0 && origin == TSeekOrigin::soCurrent) return static_cast<std::int64_t>(taken_);
  throw EStreamError("An encoding stream cannot seek");
}

void TEncodingStream::SetSize(std::int64_t) { throw EStreamError("An encoding stream cannot change its size"); }

std::size_t TEncodingStream::Write(const void* buffer, std::size_t count) {
  // The count includes bytes still held in pending_.
  taken_ += count;
  pending_.append(static_cast<const char*>(buffer), count);
  const std::size_t n = CompletePrefix(pending_);
  // The whole buffer is the start of one cut character; nothing is converted until the rest
  // arrives.
  if (n == 0) return count;
  const std::string text = pending_.substr(0, n);
  pending_.erase(0, n);
  Convert(text);
  return count;
}

// Converts utf8; the fallback characters are written as their fallback texts.
void TEncodingStream::Convert(std::string_view utf8) {
  if (fallbackChars_.empty()) return ConvertRun(utf8);
  std::size_t start = 0;
  // Fallback characters are ASCII, and ASCII bytes never occur inside a multi-byte UTF-8 sequence,
  // so splitting at them never cuts a character.
  for (std::size_t p; (p = utf8.find_first_of(fallbackChars_, start)) != std::string_view::npos; start = p + 1) {
    ConvertRun(utf8.substr(start, p - start));
    ConvertFallback(static_cast<unsigned char>(utf8[p]));
  }
  ConvertRun(utf8.substr(start));
}

// Converts utf8 in one pass; a character the encoding lacks (or a byte that is no UTF-8) is
// replaced by the fallback text, converted in its turn.
void TEncodingStream::ConvertRun(std::string_view utf8) {
  char out[4096];
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  while (inLeft > 0) {
    char* o = out;
    std::size_t outLeft = sizeof out;
    // iconv advances in and o past what it converted, so the output written next is valid even
    // when the call fails partway.
    const std::size_t rc = iconv(AsCd(cd_), &in, &inLeft, &o, &outLeft);
    // errno is saved before WriteBuffer, which could change it.
    const int err = errno;
    target_->WriteBuffer(out, sizeof out - outLeft);
    if (rc != static_cast<std::size_t>(-1)) continue;
    // The output buffer was full; the loop continues with an empty one.
    if (err == E2BIG) continue;
    if (err == EILSEQ || err == EINVAL) {
      const std::string_view rest(in, inLeft);
      // The rejected character's bytes are skipped and its code point, or U+FFFD when it does not
      // decode, goes to the fallback.
      const std::size_t len = Utf8CharLen(rest, 0);
      const std::vector<char32_t> cp = Utf8Decode(rest.substr(0, len));
      in += len;
      inLeft -= len;
      ConvertFallback(cp.empty() ? 0xFFFD : cp[0]);
      continue;
    }
    throw Exception(Format("Cannot convert text to %s", {encoding_}));
  }
}

void TEncodingStream::ConvertFallback(char32_t cp) {
  // Without a fallback function each lacking character becomes "?".
  const std::string text = fallback_ ? fallback_(cp) : std::string("?");
  char out[256];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    char* o = out;
    std::size_t outLeft = sizeof out;
    const std::size_t rc = iconv(AsCd(cd_), &in, &inLeft, &o, &outLeft);
    const int err = errno;
    target_->WriteBuffer(out, sizeof out - outLeft);
    // A failure here throws instead of falling back again, so the fallback text must itself be
    // convertible.
    if (rc == static_cast<std::size_t>(-1) && err != E2BIG)
      throw Exception(Format("Cannot convert text to %s", {encoding_}));
  }
}

void TEncodingStream::Finish() {
  if (!pending_.empty()) {
    const std::string rest = pending_;
    pending_.clear();
    // Each leftover byte reaches the fallback as the code point of its value: pending E2 82 gives
    // fallback(0xE2), then fallback(0x82).
    for (unsigned char c : rest) ConvertFallback(c);
  }
  char out[64];
  char* o = out;
  std::size_t outLeft = sizeof out;
  // A null input makes iconv write the sequence that returns a stateful encoding to its initial
  // state.
  iconv(AsCd(cd_), nullptr, nullptr, &o, &outLeft);
  target_->WriteBuffer(out, sizeof out - outLeft);
}

bool TEncodingStream::CanEncode(char32_t cp) {
  // A character listed as a fallback character is always written through the fallback, so it
  // counts as not encodable.
  if (cp < 0x80 && fallbackChars_.find(static_cast<char>(cp)) != std::string::npos) return false;
  // The probe converter is opened on first use and kept until destruction.
  if (!probe_) probe_ = OpenConverter(encoding_);
  if (!probe_) return false;
  // Resets the probe so a state left by an earlier test does not affect this one.
  iconv(AsCd(probe_), nullptr, nullptr, nullptr, nullptr);
  std::string utf8;
  Utf8Append(utf8, cp);
  char out[64];
  char* in = utf8.data();
  std::size_t inLeft = utf8.size();
  char* o = out;
  std::size_t outLeft = sizeof out;
  return iconv(AsCd(probe_), &in, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
}

TEncodedOutput::TEncodedOutput(TStream& target, std::string_view encoding, TFallbackFunc fallback)
    : target_(&target) {
  // An empty or UTF-8 name leaves encoded_ null, so output goes straight to the target.
  if (!encoding.empty() && !IsUTF8EncodingName(encoding))
    encoded_ = std::make_unique<TEncodingStream>(target, encoding, std::move(fallback));
}
