/*
 * Finds where a long markup text may be cut into slices.
 */
#include "VortaMarkup.h"

std::size_t MarkupSliceEnd(std::string_view text, std::size_t pos) {
  for (; pos < text.size(); ++pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    // Continuation bytes match 10xxxxxx; an LF right after CR stays with it.
    if ((c & 0xC0) != 0x80 && !(c == '\n' && text[pos - 1] == '\r')) return pos;
  }
  return text.size();
}
