// The server's number texts: one reader of their parts and the conversions of the view.
#include "servernumber.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the run of digits that starts at i.
std::size_t DigitsFrom(std::string_view s, std::size_t i) {
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

// The words after the sign: infinity of either sign, NaN only without one.
bool ReadSpecial(std::string_view word, TServerNumber& n) {
  if (EqualsNoCase(word, "infinity") || EqualsNoCase(word, "inf")) {
    n.Kind = n.Sign == '-' ? TServerNumber::snNegInf : TServerNumber::snPosInf;
    return true;
  }
  if (n.Sign == 0 && EqualsNoCase(word, "nan")) {
    n.Kind = TServerNumber::snNaN;
    return true;
  }
  return false;
}

// "e|E[+|-]digits" at i; the end of it, or npos when the exponent has no digit.
std::size_t ReadExponent(std::string_view text, std::size_t i, TServerNumber& n) {
  const std::size_t start = ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t end = DigitsFrom(text, i);
  if (end == i) return std::string_view::npos;
  n.Exponent = text.substr(start, end - start);
  return end;
}

}  // namespace

long long TServerNumber::Exp10() const {
  if (Exponent.empty()) return 0;
  const bool negative = Exponent[0] == '-';
  long long x = 0;
  for (const char c : Exponent)
    if (IsDigit(c) && x < 1000000000LL) x = x * 10 + (c - '0');
  return negative ? -x : x;
}

std::string_view TServerNumber::SignificantWhole() const {
  const std::size_t first = Whole.find_first_not_of('0');
  return first == std::string_view::npos ? Whole.substr(Whole.size()) : Whole.substr(first);
}

bool ReadServerNumber(std::string_view text, char separator, TServerNumber& n) {
  n = TServerNumber();
  std::size_t i = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) n.Sign = text[i++];
  if (i < text.size() && !IsDigit(text[i]) && text[i] != separator) return ReadSpecial(text.substr(i), n);
  std::size_t start = i;
  i = DigitsFrom(text, i);
  n.Whole = text.substr(start, i - start);
  if (i < text.size() && text[i] == separator) {
    n.Point = true;
    start = ++i;
    i = DigitsFrom(text, i);
    n.Fraction = text.substr(start, i - start);
  }
  if (n.Whole.empty() && n.Fraction.empty()) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) i = ReadExponent(text, i, n);
  return i == text.size();
}

std::errc ServerNumberToDouble(const TServerNumber& n, double& v) {
  // Rewritten as "[-]whole[.fraction][e exp]" for the C++ reader, which knows only ".".
  char small[96];
  std::string big;
  const std::size_t room = n.Whole.size() + n.Fraction.size() + 32;
  char* const buf = room <= sizeof small ? small : (big.resize(room), big.data());
  char* p = buf;
  if (n.Negative()) *p++ = '-';
  if (n.Whole.empty()) *p++ = '0';
  p = std::copy(n.Whole.begin(), n.Whole.end(), p);
  if (!n.Fraction.empty()) {
    *p++ = '.';
    p = std::copy(n.Fraction.begin(), n.Fraction.end(), p);
  }
  if (const long long exp = n.Exp10(); exp != 0) {
    *p++ = 'e';
    p = std::to_chars(p, p + 24, exp).ptr;
  }
  return std::from_chars(buf, p, v).ec;
}
