// Line and cell layout of the PDF table.
#include "PdfLines.h"

#include <algorithm>

#include "text.h"

void PDFBreakLines(TPDFDocument& doc, std::string_view text, int width, std::vector<std::string_view>& lines) {
  while (!text.empty()) {
    std::size_t fits = doc.FittingLength(text, std::max(width, 0));
    if (fits >= text.size()) {
      lines.push_back(text);
      break;
    }
    const std::size_t blank = text.substr(0, fits + 1).find_last_of(' ');
    if (blank == 0) {  // no line begins with the blank a break leaves
      text.remove_prefix(1);
      continue;
    }
    if (blank != std::string_view::npos) {
      lines.push_back(text.substr(0, blank));
      text.remove_prefix(blank + 1);
      continue;
    }
    const std::size_t joint = text.substr(0, fits).find_last_of("_-/");
    if (joint != std::string_view::npos && joint > 0) fits = joint + 1;
    if (fits == 0) fits = std::max<std::size_t>(1, Utf8CharLen(text, 0));
    lines.push_back(text.substr(0, fits));
    text.remove_prefix(fits);
  }
}

int PDFLineX(TVortaColAlign align, bool rightToLeft, int left, int right, int indent, int width) {
  if (align == ecaLeft && rightToLeft) align = ecaRight;  // at the paragraph's start
  if (align == ecaCenter) return left + indent + (right - left - 2 * indent - width) / 2;
  if (align == ecaRight) return right - indent - width;
  return left + indent;
}
