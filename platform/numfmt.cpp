// Decimal digits, number patterns and float text conversions.
#include "numfmt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "exceptions.h"
#include "servernumber.h"

namespace {

// Scratch space for digits: on the stack for ordinary numbers, on the heap for long numerics.
class Scratch {
public:
  char* Get(std::size_t n) {
    if (n <= sizeof(small_)) return small_;
    big_.resize(n);
    return big_.data();
  }

private:
  char small_[64];
  std::string big_;
};

// A finite magnitude: 0.D[0..N) * 10^Exp, no leading or trailing zeros (N == 0 for zero).
struct DigitSpan {
  const char* D = nullptr;
  std::size_t N = 0;
  int Exp = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Keeps the first `keep` digits and rounds half away from zero on the next one.
DigitSpan RoundDigits(const DigitSpan& in, long long keep, char* buf) {
  DigitSpan r;
  r.D = buf;
  if (keep >= static_cast<long long>(in.N)) {
    std::copy(in.D, in.D + in.N, buf);
    r.N = in.N;
    r.Exp = in.Exp;
    return r;
  }
  if (keep < 0 || in.N == 0) return r;  // zero
  std::size_t k = static_cast<std::size_t>(keep);
  std::copy(in.D, in.D + k, buf);
  r.Exp = in.Exp;
  if (in.D[k] >= '5') {
    std::size_t i = k;
    while (i > 0 && buf[i - 1] == '9') --i;
    if (i == 0) {
      buf[0] = '1';
      r.N = 1;
      r.Exp = in.Exp + 1;
    } else {
      ++buf[i - 1];
      r.N = i;
    }
  } else {
    r.N = k;
    while (r.N > 0 && buf[r.N - 1] == '0') --r.N;
    if (r.N == 0) r.Exp = 0;
  }
  return r;
}

// DigitSpan of a double in its shortest exact form. buf needs 32 bytes.
DigitSpan DoubleDigits(double v, char* buf) {
  char text[40];
  auto res = std::to_chars(text, text + sizeof(text), std::fabs(v), std::chars_format::scientific);
  DigitSpan d;
  d.D = buf;
  const char* p = text;
  const char* end = res.ptr;
  std::size_t n = 0;
  while (p < end && *p != 'e') {
    if (IsDigit(*p)) buf[n++] = *p;
    ++p;
  }
  int e = 0;
  if (p < end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, e);
  std::size_t lead = 0;
  while (lead < n && buf[lead] == '0') ++lead;
  if (lead == n) return d;  // zero
  while (n > lead && buf[n - 1] == '0') --n;
  d.D = buf + lead;
  d.N = n - lead;
  d.Exp = e + 1;
  return d;
}

// DigitSpan of a 64-bit integer. buf needs 24 bytes.
DigitSpan Int64Digits(std::int64_t v, bool& negative, char* buf) {
  negative = v < 0;
  std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  DigitSpan d;
  d.D = buf;
  if (m == 0) return d;
  auto res = std::to_chars(buf, buf + 24, m);
  std::size_t n = static_cast<std::size_t>(res.ptr - buf);
  d.Exp = static_cast<int>(n);
  while (n > 0 && buf[n - 1] == '0') --n;
  d.N = n;
  return d;
}

void AppendZeros(std::string& out, long long count) {
  if (count > 0) out.append(static_cast<std::size_t>(count), '0');
}

// Every digit, no grouping, no exponent.
void AppendPlain(std::string& out, bool negative, const DigitSpan& d, char sep) {
  if (d.N == 0) {
    out += '0';
    return;
  }
  if (negative) out += '-';
  long long exp = d.Exp;
  long long n = static_cast<long long>(d.N);
  if (exp <= 0) {
    out += '0';
  } else {
    out.append(d.D, static_cast<std::size_t>(std::min(exp, n)));
    AppendZeros(out, exp - n);
  }
  if (n > exp) {
    out += sep;
    if (exp < 0) {
      AppendZeros(out, -exp);
      out.append(d.D, d.N);
    } else {
      out.append(d.D + exp, static_cast<std::size_t>(n - exp));
    }
  }
}

void AppendInt(std::string& out, long long v, int minDigits) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof(buf), v);
  int len = static_cast<int>(res.ptr - buf);
  if (len < minDigits) out.append(static_cast<std::size_t>(minDigits - len), '0');
  out.append(buf, static_cast<std::size_t>(len));
}

// The run-time library's general form with 15 significant digits.
void AppendGeneral(std::string& out, bool negative, const DigitSpan& value, char sep) {
  char buf[64];
  DigitSpan d = RoundDigits(value, 15, buf);
  if (d.N == 0) {
    out += '0';
    return;
  }
  if (d.Exp > 15 || d.Exp < -3) {
    if (negative) out += '-';
    out += d.D[0];
    if (d.N > 1) {
      out += sep;
      out.append(d.D + 1, d.N - 1);
    }
    out += 'E';
    AppendInt(out, d.Exp - 1, 1);
    return;
  }
  AppendPlain(out, negative, d, sep);
}

const char* SpecialWord(TDecimal::TKind kind) {
  switch (kind) {
    case TDecimal::dkNaN: return "NaN";
    case TDecimal::dkPosInf: return "Infinity";
    case TDecimal::dkNegInf: return "-Infinity";
    default: return "";
  }
}

// ---- number patterns ----

struct Section {
  std::string_view Text;
  int IntPlaces = 0;     // digit placeholders before the decimal point
  int IntMin = 0;        // integer digits always shown (from the first "0")
  int FracPlaces = 0;    // digit placeholders after the decimal point
  int FracMin = 0;       // fraction digits always shown (up to the last "0")
  bool Grouping = false;
  bool Scientific = false;
  bool Point = false;       // a "." stands in the section
  bool Plain = false;       // nothing but "0", "#", "." and ","
  std::size_t ExpPos = 0;   // position of the "E" of the exponent
  std::size_t ExpEnd = 0;   // position after its digits
  bool ExpPlus = false;
  int ExpDigits = 0;
};

std::size_t SkipQuoted(std::string_view s, std::size_t i) {
  char q = s[i];
  std::size_t j = s.find(q, i + 1);
  return j == std::string_view::npos ? s.size() : j + 1;
}

Section ScanSection(std::string_view t) {
  Section s;
  s.Text = t;
  bool point = false;
  int firstZero = -1;
  s.Plain = t.find_first_not_of("0#.,") == std::string_view::npos;
  std::size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c == '"' || c == '\'') {
      i = SkipQuoted(t, i);
      continue;
    }
    if (s.Scientific) {
      ++i;
      continue;
    }
    switch (c) {
      case '0':
      case '#':
        if (point) {
          ++s.FracPlaces;
          if (c == '0') s.FracMin = s.FracPlaces;
        } else {
          if (c == '0' && firstZero < 0) firstZero = s.IntPlaces;
          ++s.IntPlaces;
        }
        break;
      case '.':
        point = true;
        break;
      case ',':
        if (!point) s.Grouping = true;
        break;
      case 'E':
      case 'e':
        if (i + 2 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-') && t[i + 2] == '0') {
          s.Scientific = true;
          s.ExpPos = i;
          s.ExpPlus = t[i + 1] == '+';
          std::size_t j = i + 2;
          while (j < t.size() && t[j] == '0') ++j;
          s.ExpDigits = static_cast<int>(j - (i + 2));
          s.ExpEnd = j;
          i = j;
          continue;
        }
        break;
      default:
        break;
    }
    ++i;
  }
  if (firstZero >= 0) s.IntMin = s.IntPlaces - firstZero;
  s.Point = point;
  return s;
}

// Splits a pattern into its sections at ";" outside quoted text.
int SplitSections(std::string_view pattern, std::string_view (&out)[3]) {
  int count = 0;
  std::size_t start = 0, i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    if (c == '"' || c == '\'') {
      i = SkipQuoted(pattern, i);
      continue;
    }
    if (c == ';') {
      if (count < 3) out[count++] = pattern.substr(start, i - start);
      start = i + 1;
      if (count == 3) return count;
    }
    ++i;
  }
  if (count < 3) out[count++] = pattern.substr(start);
  return count;
}

// A section of placeholders only ("#,##0.00"): the integer digits (where the section has a place
// for them), then the separator and the fraction digits; the same result as the walk of
// ApplySection, written in place. `d` may hold the zeros that follow the decimal point of a
// value below one (Exp 0), as read from a number text.
void AppendPlainSection(std::string& out, const Section& s, const DigitSpan& d, const TFormatSettings& fs) {
  const long long n = static_cast<long long>(d.N);
  const long long exp = d.Exp;
  const long long intLen = n == 0 ? 0 : std::max<long long>(exp, 0);
  const long long fracLen = n == 0 ? 0 : std::max<long long>(n - exp, 0);
  const long long intDigits = s.IntPlaces > 0 || s.Point ? std::max<long long>(intLen, s.IntMin) : 0;
  const long long fracDigits = s.Point ? std::max<long long>(fracLen, s.FracMin) : 0;
  const std::string& group = fs.ThousandSeparator;
  const bool grouping = s.Grouping && !s.Scientific && !group.empty();
  const long long groups = grouping && intDigits > 1 ? (intDigits - 1) / 3 : 0;
  const std::size_t size = static_cast<std::size_t>(intDigits + groups * static_cast<long long>(group.size()) +
                                                    (fracDigits > 0 ? fracDigits + 1 : 0));
  // Written in place of the text's end, on the stack for ordinary numbers.
  Scratch scratch;
  char* const begin = scratch.Get(size);
  // The digit at a place of the value (0 the first of the span), a zero outside the span.
  auto digit = [&](long long idx) { return static_cast<unsigned long long>(idx) < static_cast<unsigned long long>(n) ? d.D[idx] : '0'; };
  // The integer digits from the units up, with a mark before every three.
  char* p = begin + intDigits + groups * static_cast<long long>(group.size());
  int untilGroup = 3;
  for (long long pos = 0; pos < intDigits; ++pos) {
    if (groups > 0 && untilGroup-- == 0) {
      p -= group.size();
      if (group.size() == 1)
        *p = group[0];
      else
        std::copy(group.begin(), group.end(), p);
      untilGroup = 2;
    }
    *--p = digit(exp - 1 - pos);
  }
  p = begin + intDigits + groups * static_cast<long long>(group.size());
  if (fracDigits > 0) {
    *p++ = fs.DecimalSeparator;
    for (long long k = 0; k < fracDigits; ++k) *p++ = digit(exp + k);
  }
  out.append(begin, size);
}

// Writes a value through one section. `d` is already rounded for this section; for a scientific
// section its exponent is the mantissa's (the number of integer placeholders) and `shownExp` the
// exponent to print.
void ApplySection(std::string& out, const Section& s, const DigitSpan& d, long long shownExp,
                  const TFormatSettings& fs) {
  const long long n = static_cast<long long>(d.N);
  const long long exp = d.Exp;
  const long long intLen = n == 0 ? 0 : std::max<long long>(exp, 0);
  const long long intShown = std::max<long long>(intLen, s.IntMin);
  const long long fracLen = n == 0 ? 0 : std::max<long long>(n - exp, 0);
  const long long fracShown = std::max<long long>(fracLen, s.FracMin);
  const bool grouping = s.Grouping && !s.Scientific && !fs.ThousandSeparator.empty();

  if (s.Plain) {
    AppendPlainSection(out, s, d, fs);
    return;
  }

  auto intDigit = [&](long long pos) -> char {  // pos 0 is the units digit
    long long idx = exp - 1 - pos;
    return (idx >= 0 && idx < n) ? d.D[idx] : '0';
  };
  auto emitInt = [&](long long pos) {
    out += intDigit(pos);
    if (grouping && pos > 0 && pos % 3 == 0) out += fs.ThousandSeparator;
  };
  auto emitIntRange = [&](long long from, long long downTo) {
    for (long long q = from; q >= downTo; --q) emitInt(q);
  };

  bool point = false;
  bool intDone = false;
  int intIndex = 0, fracIndex = 0;
  const std::string_view t = s.Text;
  std::size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c == '"' || c == '\'') {
      std::size_t j = t.find(c, i + 1);
      if (j == std::string_view::npos) {
        out.append(t.substr(i + 1));
        break;
      }
      out.append(t.substr(i + 1, j - i - 1));
      i = j + 1;
      continue;
    }
    if (s.Scientific && i == s.ExpPos) {
      if (!intDone && !point) {
        emitIntRange(intShown - 1, 0);
        intDone = true;
      }
      out += t[i];
      if (shownExp < 0)
        out += '-';
      else if (s.ExpPlus)
        out += '+';
      AppendInt(out, shownExp < 0 ? -shownExp : shownExp, s.ExpDigits);
      i = s.ExpEnd;
      continue;
    }
    if (s.Scientific && i > s.ExpPos) {
      if (c != '0' && c != '#' && c != '.' && c != ',') out += c;
      ++i;
      continue;
    }
    switch (c) {
      case '0':
      case '#':
        if (!point) {
          long long pos = s.IntPlaces - 1 - intIndex;
          if (intIndex == 0 && intShown - 1 > pos) emitIntRange(intShown - 1, pos + 1);
          if (pos < intShown) emitInt(pos);
          ++intIndex;
          if (intIndex == s.IntPlaces) intDone = true;
        } else {
          if (fracIndex < fracShown) {
            long long idx = exp + fracIndex;
            out += (idx >= 0 && idx < n) ? d.D[idx] : '0';
          }
          ++fracIndex;
        }
        break;
      case '.':
        if (!point) {
          if (!intDone) {
            emitIntRange(intShown - 1, 0);
            intDone = true;
          }
          point = true;
          if (fracShown > 0) out += fs.DecimalSeparator;
        }
        break;
      case ',':
        break;
      default:
        out += c;
        break;
    }
    ++i;
  }
}

bool HasPlaceholders(const Section& s) { return s.IntPlaces + s.FracPlaces > 0; }

// Rounds for a section: to the section's decimals, or to its significant digits when scientific.
DigitSpan RoundFor(const Section& s, const DigitSpan& v, char* buf, long long& shownExp) {
  shownExp = 0;
  if (!s.Scientific) return RoundDigits(v, static_cast<long long>(v.Exp) + s.FracPlaces, buf);
  int sig = std::max(s.IntPlaces + s.FracPlaces, 1);
  DigitSpan r = RoundDigits(v, sig, buf);
  if (r.N > 0) {
    shownExp = static_cast<long long>(r.Exp) - s.IntPlaces;
    r.Exp = s.IntPlaces;
  }
  return r;
}

// A pattern split into its sections and scanned once; the last few patterns are kept, since an
// export formats every row with the same handful of patterns.
struct ParsedPattern {
  std::string Text;
  int Count = 0;
  std::string_view Parts[3];
  Section Sections[3];
  bool OnePlainSection = false;  // one section of placeholders only (at least one "0" or "#")
};

const ParsedPattern& ParsePattern(std::string_view pattern) {
  constexpr int kSlots = 8;
  thread_local ParsedPattern cache[kSlots];
  thread_local int used = 0, next = 0;
  for (int i = 0; i < used; ++i)
    if (cache[i].Text == pattern) return cache[i];
  ParsedPattern& p = cache[next];
  next = (next + 1) % kSlots;
  if (used < kSlots) ++used;
  p.Text.assign(pattern);
  for (auto& part : p.Parts) part = std::string_view();
  p.Count = SplitSections(p.Text, p.Parts);
  for (int i = 0; i < 3; ++i) p.Sections[i] = ScanSection(p.Parts[i]);
  p.OnePlainSection = p.Count == 1 && p.Sections[0].Plain && HasPlaceholders(p.Sections[0]);
  return p;
}

void AppendDigits(std::string& out, std::string_view pattern, bool negative, const DigitSpan& value,
                  bool fromDouble, const TFormatSettings& fs) {
  auto general = [&](bool neg, const DigitSpan& d) {
    if (fromDouble)
      AppendGeneral(out, neg, d, fs.DecimalSeparator);
    else
      AppendPlain(out, neg, d, fs.DecimalSeparator);
  };
  if (pattern.empty()) {
    general(negative && value.N > 0, value);
    return;
  }
  const ParsedPattern& parsed = ParsePattern(pattern);
  const std::string_view* parts = parsed.Parts;
  const int count = parsed.Count;
  const Section& positive = parsed.Sections[0];

  Scratch scratch;
  char* buf = scratch.Get(value.N + 1);
  long long shownExp = 0;

  // The section by sign; a negative section of its own prints no minus sign.
  bool ownNegative = negative && value.N > 0 && count >= 2 && !parts[1].empty();
  const Section& chosen = ownNegative ? parsed.Sections[1] : positive;
  DigitSpan rounded = RoundFor(chosen, value, buf, shownExp);
  if (value.N > 0 && rounded.N > 0) {
    if (chosen.Text.empty()) {
      general(negative, value);
      return;
    }
    if (negative && !ownNegative && HasPlaceholders(chosen)) out += '-';
    ApplySection(out, chosen, rounded, shownExp, fs);
    return;
  }
  // Zero, or rounds to zero: the zero section, else the positive one, never with a sign.
  DigitSpan zero;
  zero.D = buf;
  const Section& zs = (count >= 3 && !parts[2].empty()) ? parsed.Sections[2] : positive;
  if (zs.Text.empty()) {
    general(false, zero);
    return;
  }
  ApplySection(out, zs, zero, 0, fs);
}

std::string FormatDigits(std::string_view pattern, bool negative, const DigitSpan& value, bool fromDouble,
                         const TFormatSettings& fs) {
  std::string out;
  out.reserve(24);
  AppendDigits(out, pattern, negative, value, fromDouble, fs);
  return out;
}

// A number text between blanks (any byte up to the space), read as ReadServerNumber reads it.
bool ReadBlankedNumber(std::string_view s, char sep, TServerNumber& n) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return ReadServerNumber(s.substr(b, e - b), sep, n);
}

static_assert(static_cast<int>(TServerNumber::snNaN) == TDecimal::dkNaN &&
              static_cast<int>(TServerNumber::snPosInf) == TDecimal::dkPosInf &&
              static_cast<int>(TServerNumber::snNegInf) == TDecimal::dkNegInf);
TDecimal::TKind KindOf(const TServerNumber& n) { return static_cast<TDecimal::TKind>(n.Kind); }

// A plain number text, "[-]digits[<sep>digits]" with at least one digit and nothing else
// (wholeOnly: no separator and at most 18 digits, which every 64-bit integer reads), into buf as
// the integer digits without their leading zeros followed by the fraction's digits, rounded half
// away from zero to fracPlaces decimals (every digit kept when fracPlaces < 0). The span has no
// trailing zeros after the point and N == 0 for zero; below one it keeps the zeros after the point
// (Exp 0). False for any other text or one longer than buf's kSpanDigits.
constexpr std::size_t kSpanDigits = 62;

bool ReadPlainNumber(std::string_view text, char sep, bool wholeOnly, int fracPlaces, char* buf,
                     bool& negative, DigitSpan& d) {
  TServerNumber number;
  if (!ReadServerNumber(text, sep, number) || !number.Plain() || (wholeOnly && number.Point)) return false;
  const std::string_view whole = number.SignificantWhole();
  if (wholeOnly && whole.size() > 18) return false;
  const std::string_view frac = number.Fraction;
  const bool cut = fracPlaces >= 0 && frac.size() > static_cast<std::size_t>(fracPlaces);
  const std::string_view kept = cut ? frac.substr(0, static_cast<std::size_t>(fracPlaces)) : frac;
  if (whole.size() + kept.size() > kSpanDigits) return false;
  negative = number.Negative();
  // buf[0] is left free for the digit a carry adds in front.
  char* const digits = buf + 1;
  char* q = std::copy(whole.begin(), whole.end(), digits);
  q = std::copy(kept.begin(), kept.end(), q);
  const bool roundUp = cut && frac[kept.size()] >= '5';
  const long long intLen = static_cast<long long>(whole.size());
  std::size_t n = static_cast<std::size_t>(q - digits);
  long long exp = intLen;
  char* first = digits;
  if (roundUp) {
    std::size_t i = n;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i > 0) {
      ++digits[i - 1];
    } else {
      *--first = '1';
      ++n;
      ++exp;
    }
  }
  while (n > static_cast<std::size_t>(exp) && first[n - 1] == '0') --n;
  d.D = first;
  d.N = n;
  d.Exp = n == 0 ? 0 : static_cast<int>(exp);
  return true;
}

}  // namespace

// ---- TDecimal ----

TDecimal TDecimal::FromInt64(std::int64_t v) {
  char buf[24];
  TDecimal r;
  DigitSpan d = Int64Digits(v, r.Negative, buf);
  r.Digits.assign(d.D, d.N);
  r.Exponent = d.Exp;
  return r;
}

TDecimal TDecimal::FromDouble(double v) {
  TDecimal r;
  if (std::isnan(v)) {
    r.Kind = dkNaN;
    return r;
  }
  if (std::isinf(v)) {
    r.Kind = v > 0 ? dkPosInf : dkNegInf;
    return r;
  }
  char buf[32];
  DigitSpan d = DoubleDigits(v, buf);
  r.Digits.assign(d.D, d.N);
  r.Exponent = d.N ? d.Exp : 0;
  r.Negative = d.N > 0 && std::signbit(v);
  return r;
}

double TDecimal::ToDouble() const {
  switch (Kind) {
    case dkNaN: return std::numeric_limits<double>::quiet_NaN();
    case dkPosInf: return std::numeric_limits<double>::infinity();
    case dkNegInf: return -std::numeric_limits<double>::infinity();
    default: break;
  }
  if (Digits.empty()) return 0.0;
  std::string text;
  text.reserve(Digits.size() + 16);
  text += "0.";
  text += Digits;
  text += 'e';
  AppendInt(text, Exponent, 1);
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) v = Exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return Negative ? -v : v;
}

std::string TDecimal::ToPlainText(char decimalSeparator) const {
  if (Kind != dkFinite) return SpecialWord(Kind);
  std::string out;
  DigitSpan d;
  d.D = Digits.data();
  d.N = Digits.size();
  d.Exp = Exponent;
  AppendPlain(out, Negative, d, decimalSeparator);
  return out;
}

bool TryParseDecimal(std::string_view text, char decimalSeparator, TDecimal& value) {
  TServerNumber s;
  if (!ReadBlankedNumber(text, decimalSeparator, s)) return false;
  // value is written in place (its digit storage is reused) once the text is known to be good.
  auto set = [&value](TDecimal::TKind kind, bool negative, int exponent) {
    value.Kind = kind;
    value.Negative = negative;
    value.Exponent = exponent;
    value.Digits.clear();
  };
  if (!s.Finite()) {
    set(KindOf(s), false, 0);
    return true;
  }
  // Leading zeros of the integer part, then of the fraction when the integer part is zero.
  std::string_view intPart = s.SignificantWhole();
  std::string_view frac = s.Fraction;
  long long exp = static_cast<long long>(intPart.size()) + s.Exp10();
  if (intPart.empty()) {
    std::size_t fb = 0;
    while (fb < frac.size() && frac[fb] == '0') ++fb;
    exp -= static_cast<long long>(fb);
    frac = frac.substr(fb);
  }
  // Trailing zeros of the fraction, then of the integer part when no fraction digit is left.
  while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
  if (frac.empty())
    while (!intPart.empty() && intPart.back() == '0') intPart.remove_suffix(1);
  if (intPart.empty() && frac.empty()) {
    set(TDecimal::dkFinite, false, 0);
    return true;
  }
  if (exp > std::numeric_limits<int>::max() / 2 || exp < std::numeric_limits<int>::min() / 2) return false;
  set(TDecimal::dkFinite, s.Negative(), static_cast<int>(exp));
  value.Digits.append(intPart);
  value.Digits.append(frac);
  return true;
}

// ---- formatting ----

std::string FormatFloat(std::string_view pattern, const TDecimal& value, const TFormatSettings& fs) {
  if (value.Kind != TDecimal::dkFinite) return SpecialWord(value.Kind);
  DigitSpan d;
  d.D = value.Digits.data();
  d.N = value.Digits.size();
  d.Exp = d.N ? value.Exponent : 0;
  return FormatDigits(pattern, value.Negative && d.N > 0, d, false, fs);
}

void AppendFormatFloat(std::string& out, std::string_view pattern, const TDecimal& value,
                       const TFormatSettings& fs) {
  if (value.Kind != TDecimal::dkFinite) {
    out += SpecialWord(value.Kind);
    return;
  }
  DigitSpan d;
  d.D = value.Digits.data();
  d.N = value.Digits.size();
  d.Exp = d.N ? value.Exponent : 0;
  AppendDigits(out, pattern, value.Negative && d.N > 0, d, false, fs);
}

std::string FormatFloat(std::string_view pattern, double value, const TFormatSettings& fs) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  DigitSpan d = DoubleDigits(value, buf);
  return FormatDigits(pattern, d.N > 0 && std::signbit(value), d, true, fs);
}

std::string FormatFloat(std::string_view pattern, std::int64_t value, const TFormatSettings& fs) {
  char buf[24];
  bool negative = false;
  DigitSpan d = Int64Digits(value, negative, buf);
  return FormatDigits(pattern, negative, d, false, fs);
}

void AppendFormatFloat(std::string& out, std::string_view pattern, std::int64_t value, const TFormatSettings& fs) {
  char buf[24];
  bool negative = false;
  DigitSpan d = Int64Digits(value, negative, buf);
  AppendDigits(out, pattern, negative, d, false, fs);
}

namespace {
// A section of optional decimals only after one whole digit ("0.###"), the form of exact values.
bool IsOptionalDecimalsSection(std::string_view t) {
  return t.size() > 2 && t.substr(0, 2) == "0." && t.find_first_not_of('#', 2) == std::string_view::npos;
}
// A plain number text of zeros only.
bool IsZeroNumberText(std::string_view t) { return t.find_first_of("123456789") == std::string_view::npos; }
}  // namespace

bool TryAppendFormatNumberText(std::string& out, std::string_view pattern, std::string_view text, bool wholeOnly,
                               const TFormatSettings& fs) {
  char buf[kSpanDigits + 2];
  bool negative = false;
  DigitSpan d;
  // A float's negative zero keeps its sign as the server's text and in the form of exact values;
  // a value that rounds to zero shows none.
  if (pattern.empty()) {
    if (!ReadPlainNumber(text, fs.DecimalSeparator, wholeOnly, -1, buf, negative, d)) return false;
    if (negative && d.N == 0 && !wholeOnly) out += '-';
    AppendPlain(out, negative, d, fs.DecimalSeparator);
    return true;
  }
  const ParsedPattern& parsed = ParsePattern(pattern);
  if (!parsed.OnePlainSection) return false;
  const Section& s = parsed.Sections[0];
  if (!ReadPlainNumber(text, fs.DecimalSeparator, wholeOnly, s.FracPlaces, buf, negative, d)) return false;
  if (negative && (d.N > 0 || (!wholeOnly && IsOptionalDecimalsSection(s.Text) && IsZeroNumberText(text))))
    out += '-';
  AppendPlainSection(out, s, d, fs);
  return true;
}

std::string FloatToStr(double value, const TFormatSettings& fs) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  DigitSpan d = DoubleDigits(value, buf);
  std::string out;
  AppendGeneral(out, d.N > 0 && std::signbit(value), d, fs.DecimalSeparator);
  return out;
}

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& fs) {
  TServerNumber s;
  if (!ReadBlankedNumber(text, fs.DecimalSeparator, s)) return false;
  switch (s.Kind) {
    case TServerNumber::snNaN: value = std::numeric_limits<double>::quiet_NaN(); return true;
    case TServerNumber::snPosInf: value = std::numeric_limits<double>::infinity(); return true;
    case TServerNumber::snNegInf: value = -std::numeric_limits<double>::infinity(); return true;
    default: break;
  }
  double v = 0;
  const std::errc ec = ServerNumberToDouble(s, v);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of a double fails; a value too small for it reads as zero.
    if (static_cast<long long>(s.SignificantWhole().size()) + s.Exp10() > 0) return false;
    v = 0.0;
  } else if (ec != std::errc()) {
    return false;
  }
  if (v == 0.0) v = 0.0;  // no negative zero
  value = v;
  return true;
}

double StrToFloat(std::string_view text, const TFormatSettings& fs) {
  double v = 0;
  if (!TryStrToFloat(text, v, fs))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}
