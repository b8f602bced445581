/*
 * Expands printf-like conversions in a pattern, taking arguments in order from a list of FormatArg
 * values, each a string, a 64-bit integer or a double. Format walks the pattern once and parses
 * the flags, width and precision by hand. It turns the matching argument into a piece through
 * snprintf or AsText, then pads it with Pad. The argument cursor moves only after a recognised
 * conversion, so "%%", an unknown conversion and a trailing lone "%" use up no argument.
 */
#include "format.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace {

// Right alignment pads in front with fill; left alignment always pads with blanks after the text.
// A text that is already as wide as width, or wider, stays whole.
std::string Pad(std::string s, bool left, int width, char fill) {
  if (width > 0 && static_cast<int>(s.size()) < width) {
    std::string pad(static_cast<std::size_t>(width) - s.size(), fill);
    s = left ? s + std::string(pad.size(), ' ') : pad + s;
  }
  return s;
}

std::string AsText(const FormatArg& a) {
  const auto& v = a.Value();
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  char buf[64];
  // A double under %s prints with %g, six significant digits: 3.14159265 gives "3.14159".
  std::snprintf(buf, sizeof buf, "%g", std::get<double>(v));
  return buf;
}

}  // namespace

std::string Format(const std::string& pattern, std::initializer_list<FormatArg> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  auto next = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c != '%') {
      out += c;
      continue;
    }
    std::size_t j = i + 1;
    if (j < pattern.size() && pattern[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    bool left = false;
    char fill = ' ';
    // Only "-" and "0" are flags. With "-" the fill is ignored, because the call below passes a
    // blank for left alignment.
    while (j < pattern.size() && (pattern[j] == '-' || pattern[j] == '0')) {
      if (pattern[j] == '-') left = true; else fill = '0';
      ++j;
    }
    int width = 0;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') width = width * 10 + (pattern[j++] - '0');
    int prec = -1;
    if (j < pattern.size() && pattern[j] == '.') {
      prec = 0;
      ++j;
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') prec = prec * 10 + (pattern[j++] - '0');
    }
    if (j >= pattern.size()) {  // a lone "%" at the end stays as written
      out.append(pattern, i, std::string::npos);
      break;
    }
    char conv = pattern[j];
    std::string piece;
    // Without an argument, %s gives an empty piece and the numeric cases break with an empty
    // piece. That empty piece is still padded to the width.
    const FormatArg* arg = next != args.end() ? &*next : nullptr;
    switch (conv) {
      case 's':
        piece = arg ? AsText(*arg) : std::string();
        if (prec >= 0 && static_cast<int>(piece.size()) > prec) piece.resize(static_cast<std::size_t>(prec));
        break;
      case 'd': case 'u': case 'x': case 'X': {
        if (!arg) break;
        const auto& v = arg->Value();
        if (auto iv = std::get_if<std::int64_t>(&v)) {
          char buf[32];
          if (conv == 'x') std::snprintf(buf, sizeof buf, "%" PRIx64, static_cast<std::uint64_t>(*iv));
          else if (conv == 'X') std::snprintf(buf, sizeof buf, "%" PRIX64, static_cast<std::uint64_t>(*iv));
          else if (conv == 'u') std::snprintf(buf, sizeof buf, "%" PRIu64, static_cast<std::uint64_t>(*iv));
          else std::snprintf(buf, sizeof buf, "%" PRId64, *iv);
          piece = buf;
          // For integers the precision is a minimum digit count: "%.5d" with 42 gives "00042".
          if (prec > 0 && static_cast<int>(piece.size()) < prec) piece.insert(0, static_cast<std::size_t>(prec) - piece.size(), '0');
        } else if (auto dv = std::get_if<double>(&v)) {
          // A double under an integer conversion is cut toward zero and printed in decimal,
          // whatever the conversion letter.
          piece = std::to_string(static_cast<std::int64_t>(*dv));
        } else {
          piece = AsText(*arg);
        }
        break;
      }
      case 'f': case 'g': case 'e': case 'n': {
        if (!arg) break;
        const auto& v = arg->Value();
        double d = 0;
        if (auto dv = std::get_if<double>(&v)) d = *dv;
        else if (auto iv = std::get_if<std::int64_t>(&v)) d = static_cast<double>(*iv);
        else { piece = AsText(*arg); break; }
        char spec[16];
        // Builds a spec such as "%.2f": the default precision is 15 for g and 2 for the others,
        // and n prints as f, so 1.5 under "%n" gives "1.50".
        std::snprintf(spec, sizeof spec, "%%.%d%c", prec < 0 ? (conv == 'g' ? 15 : 2) : prec, conv == 'n' ? 'f' : conv);
        char buf[512];
        std::snprintf(buf, sizeof buf, spec, d);
        piece = buf;
        break;
      }
      default:  // unknown conversion: copy it as written
        // Copies everything from the "%" through the unknown letter, flags and width included, so
        // "%5q" stays "%5q".
        out.append(pattern, i, j - i + 1);
        i = j;
        continue;
    }
    // Once the list is used up the cursor stays at its end, and every later conversion sees no
    // argument.
    if (next != args.end()) ++next;
    out += Pad(std::move(piece), left, width, left ? ' ' : fill);
    i = j;
  }
  return out;
}
