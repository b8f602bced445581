/*
 * Implements TTextPieces, a buffer filled through the cursor at_ up to end_. When the buffer is
 * full, Full either writes it to the file and reuses it, or, with no file, doubles it so that Take
 * returns the whole text. AppendEscaped writes text through Append with one character doubled and
 * line breaks replaced.
 */
#include "TextPieces.h"

#include <algorithm>

#include "Vorta.h"

namespace {

// A text kept whole starts small: most are one cell or one row.
constexpr std::size_t kFirstSize = 256;

}  // namespace

// With a file the piece keeps kPieceSize; without one it starts at kFirstSize and only grows.
TTextPieces::TTextPieces(TVortaWriter* file) : file_(file), buf_(file ? kPieceSize : kFirstSize, '\0') {
  at_ = buf_.data();
  end_ = at_ + buf_.size();
}

void TTextPieces::AppendAcross(std::string_view s) {
  while (s.size() > static_cast<std::size_t>(end_ - at_)) {
    const std::size_t n = static_cast<std::size_t>(end_ - at_);
    // Fills the piece to its end before Full, so a full piece goes to the file before the rest of
    // s follows.
    std::memcpy(at_, s.data(), n);
    at_ = end_;
    s.remove_prefix(n);
    Full();
  }
  // The loop stops once s fits in what is left, so this Append never comes back here.
  Append(s);
}

void TTextPieces::Fill(char c, std::size_t n) {
  while (n > 0) {
    if (at_ == end_) Full();
    const std::size_t k = std::min(n, static_cast<std::size_t>(end_ - at_));
    std::memset(at_, c, k);
    at_ += k;
    n -= k;
  }
}

void TTextPieces::Full() {
  if (file_) {
    Flush();
    return;
  }
  const std::size_t held = Held();
  // resize may move the data, so at_ and end_ are rebuilt from the offset. Example: 256 bytes held
  // in 256 become 256 held in 512.
  buf_.resize(2 * buf_.size());
  at_ = buf_.data() + held;
  end_ = buf_.data() + buf_.size();
}

void TTextPieces::Flush() {
  if (!file_) return;
  // Without a file nothing is written and the text stays for Take.
  if (at_ != buf_.data()) file_->Write(std::string_view(buf_.data(), Held()));
  at_ = buf_.data();
}

std::string TTextPieces::Take() {
  buf_.resize(Held());
  std::string r = std::move(buf_);
  // A fresh buffer is set up so the object can be filled again after Take.
  buf_.assign(kFirstSize, '\0');
  at_ = buf_.data();
  end_ = at_ + buf_.size();
  return r;
}

void AppendEscaped(std::string_view text, char doubled, std::string_view breakText, TTextPieces& out) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n' && c != doubled) continue;
    out.Append(text.substr(start, i - start));
    if (c == doubled) {
      out.Append(c);
      out.Append(c);
    } else {
      // CR LF counts as one break because its LF is skipped. Example: "a\r\nb" with breakText " "
      // gives "a b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.Append(breakText);
    }
    start = i + 1;
  }
  out.Append(text.substr(start));
}
