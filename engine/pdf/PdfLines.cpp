// Line and cell layout of the PDF table.
#include "PdfLines.h"

#include <algorithm>

#include "text.h"

namespace {

// The TextWidth of the line of a text's first end bytes, from the thousandths of its first fits
// bytes where known (-1 where not): less those of the bytes between, where the line is no longer.
int LineWidth(TPDFDocument& doc, std::string_view text, std::size_t end, std::size_t fits, std::int64_t thousandths) {
  if (thousandths >= 0 && end <= fits) {
    const std::int64_t rest = end == fits ? 0 : doc.TextThousandths({text.data() + end, fits - end});
    const std::int64_t own = thousandths - rest;
    if (rest >= 0 && own > 0 && own % 1000 != 0) return static_cast<int>(own / 1000);
  }
  return doc.TextWidth({text.data(), end});
}

}  // namespace

void PDFBreakLines(TPDFDocument& doc, std::string_view text, int width, std::vector<TPDFLine>& lines) {
  while (!text.empty()) {
    std::int64_t thousandths = -1;  // of the beginning that fits
    std::size_t fits = doc.FittingLength(text, std::max(width, 0), thousandths);
    if (fits >= text.size()) {
      lines.push_back({text, LineWidth(doc, text, text.size(), fits, thousandths)});
      break;
    }
    const std::size_t blank = text.substr(0, fits + 1).find_last_of(' ');
    if (blank == 0) {  // no line begins with the blank a break leaves
      text.remove_prefix(1);
      continue;
    }
    if (blank != std::string_view::npos) {
      lines.push_back({text.substr(0, blank), LineWidth(doc, text, blank, fits, thousandths)});
      text.remove_prefix(blank + 1);
      continue;
    }
    std::size_t end = fits;
    const std::size_t joint = text.substr(0, fits).find_last_of("_-/");
    if (joint != std::string_view::npos && joint > 0) end = joint + 1;
    if (end == 0) end = std::max<std::size_t>(1, Utf8CharLen(text, 0));
    lines.push_back({text.substr(0, end), LineWidth(doc, text, end, fits, thousandths)});
    text.remove_prefix(end);
  }
}

int PDFLineX(TVortaColAlign align, bool rightToLeft, int left, int right, int indent, int width) {
  if (align == ecaLeft && rightToLeft) align = ecaRight;  // at the paragraph's start
  if (align == ecaCenter) return left + indent + (right - left - 2 * indent - width) / 2;
  if (align == ecaRight) return right - indent - width;
  return left + indent;
}
