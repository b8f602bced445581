// Rows of the markup formats (HTML, XML, RTF, LaTeX, SQL) are composed in a reused buffer with
// their cells' texts escaped into it, and go to the writer in pieces, so that a long value is never
// held whole a second time in its escaped form.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "Vorta.h"

// A text longer than this is escaped in slices; a row buffer longer than this goes to the writer
// before the row goes on.
inline constexpr std::size_t kMarkupPieceBytes = std::size_t{1} << 16;

// The first place at or after pos where a text may be cut so that both parts escape as the whole
// does: before a byte that continues no UTF-8 sequence, and not between CR and LF (a line break).
// text.size() when there is none.
std::size_t MarkupSliceEnd(std::string_view text, std::size_t pos);

// The row being composed into buffer (whose storage is kept from row to row). With a writer, a
// long text is escaped in slices and what is composed goes to the writer whenever it has grown
// long (Flush sends the rest); without one, the row is composed whole.
class TMarkupRow {
public:
  TMarkupRow(std::string& buffer, TVortaWriter* writer) : text_(&buffer), writer_(writer) { buffer.clear(); }
  std::string& Text() { return *text_; }
  // Appends escape(text); escape appends the escaped form of a text to a string.
  template <class Escape>
  void AppendEscaped(std::string_view text, Escape&& escape) {
    if (!writer_ || text.size() <= kMarkupPieceBytes) {
      escape(*text_, text);
      return;
    }
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t end = MarkupSliceEnd(text, pos + kMarkupPieceBytes);
      escape(*text_, text.substr(pos, end - pos));
      pos = end;
      if (text_->size() > kMarkupPieceBytes) Flush();
    }
  }
  // Hands what is composed to the writer (nothing without one).
  void Flush() {
    if (!writer_) return;
    writer_->Write(*text_);
    text_->clear();
  }

private:
  std::string* text_;
  TVortaWriter* writer_;
};
