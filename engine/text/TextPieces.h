// The text of a row or a cell as a text format writes it. Bytes go into a piece of fixed size; with a
// file, a full piece is written to it and filling goes on, so a row of any length takes no more memory
// than one piece. Without a file the text grows and is taken whole at the end.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

class TVortaWriter;

class TTextPieces {
public:
  // Into file when one is given; the whole text is kept otherwise (Take).
  explicit TTextPieces(TVortaWriter* file = nullptr);
  TTextPieces(const TTextPieces&) = delete;
  TTextPieces& operator=(const TTextPieces&) = delete;

  void Append(std::string_view s) {
    if (s.size() > static_cast<std::size_t>(end_ - at_)) return AppendAcross(s);
    if (!s.empty()) std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  void Append(char c) {
    if (at_ == end_) Full();
    *at_++ = c;
  }
  // n copies of c.
  void Fill(char c, std::size_t n);
  // Writes what the piece holds to the file.
  void Flush();
  // The text written so far (without a file), the buffer left empty.
  std::string Take();

  static constexpr std::size_t kPieceSize = 1 << 16;

private:
  // s across the end of the piece.
  void AppendAcross(std::string_view s);
  // The piece is full: written to the file and begun anew, or (without a file) made twice as large.
  void Full();
  std::size_t Held() const { return static_cast<std::size_t>(at_ - buf_.data()); }

  TVortaWriter* file_;
  std::string buf_;
  char* at_;
  char* end_;
};

// text with every line break (CR LF, CR or LF, each counting once) replaced by breakText and every
// `doubled` character written twice (breakText holds no such character).
void AppendEscaped(std::string_view text, char doubled, std::string_view breakText, TTextPieces& out);
