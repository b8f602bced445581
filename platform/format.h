// Safe message formatting with "%s", "%d" style patterns.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

class FormatArg {
public:
  FormatArg(const std::string& s) : v_(s) {}
  FormatArg(const char* s) : v_(std::string(s ? s : "")) {}
  FormatArg(char c) : v_(std::string(1, c)) {}
  FormatArg(int i) : v_(static_cast<std::int64_t>(i)) {}
  FormatArg(long i) : v_(static_cast<std::int64_t>(i)) {}
  FormatArg(long long i) : v_(static_cast<std::int64_t>(i)) {}
  FormatArg(unsigned i) : v_(static_cast<std::int64_t>(i)) {}
  FormatArg(unsigned long i) : v_(static_cast<std::int64_t>(i)) {}
  FormatArg(unsigned long long i) : v_(static_cast<std::int64_t>(i)) {}
  FormatArg(double d) : v_(d) {}
  const std::variant<std::string, std::int64_t, double>& Value() const { return v_; }

private:
  std::variant<std::string, std::int64_t, double> v_;
};

// Replaces each conversion of Pattern with the next argument:
//   %s text, %d decimal integer, %u unsigned, %x hexadecimal, %f/%g/%e floating point,
//   with optional "-", width and ".precision" (e.g. "%-10s", "%.2f", "%08x"); "%%" is one "%".
// It never reads past the arguments: a missing argument gives an empty text, an argument of
// the other kind is converted (a number under %s prints in decimal, a text under %d prints as is).
std::string Format(const std::string& pattern, std::initializer_list<FormatArg> args = {});
