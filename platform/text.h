// Text helpers: the program's text is UTF-8; "without regard to case" folds ASCII letters only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Removes bytes <= 32 (blanks and control characters) at both ends / the start / the end.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// Trim of s itself, without a copy.
void TrimInPlace(std::string& s);

std::string UpperCase(std::string_view s);  // ASCII letters only
std::string LowerCase(std::string_view s);  // ASCII letters only
// Compares without regard to ASCII case, bytes as unsigned char: <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Case-insensitive "less" for ordered containers.
struct TextLess {
  bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

// Integer texts: optional blanks before, optional sign, then decimal digits, or "$"/"0x"/"0X"
// followed by hexadecimal digits. Nothing may follow. Out of range fails.
bool TryStrToInt(std::string_view s, int& value);
bool TryStrToInt64(std::string_view s, std::int64_t& value);
int StrToIntDef(std::string_view s, int def);
std::int64_t StrToInt64Def(std::string_view s, std::int64_t def);
int StrToInt(std::string_view s);             // EConvertError "'%s' is not a valid integer value"
std::int64_t StrToInt64(std::string_view s);  // same message
std::string IntToStr(std::int64_t v);

std::string StringReplaceAll(std::string_view s, std::string_view find, std::string_view repl);
bool StartsText(std::string_view prefix, std::string_view s);  // case-insensitive prefix test
// s for one line of a report: line feed, carriage return and tab as "\n", "\r" and "\t", every other
// control character (codes 0 to 31 and 127) as "\x" and two upper-case hexadecimal digits.
std::string EscapeControls(std::string_view s);
// A message as one line of a report: every run of line breaks and tabs, with the blanks around it,
// becomes " / " (none at the start or the end); other control characters as EscapeControls writes them.
std::string OneLineMessage(std::string_view s);
// Splits at every occurrence of sep (keeps empty pieces).
std::vector<std::string> SplitString(std::string_view s, char sep);

// UTF-8. Invalid bytes count as one character each and are never split further.
std::size_t Utf8Length(std::string_view s);
// The first `chars` characters of s (all of s when it is shorter).
std::string Utf8Left(std::string_view s, std::size_t chars);
// The longest prefix of s that is at most maxBytes long and does not end inside a character.
std::string Utf8CutBytes(std::string_view s, std::size_t maxBytes);
// The length in bytes of Utf8CutBytes(s, maxBytes).
std::size_t Utf8CutLength(std::string_view s, std::size_t maxBytes);
// Byte length of the character that starts at s[pos] (1 for an invalid byte).
std::size_t Utf8CharLen(std::string_view s, std::size_t pos);
// Decodes into code points; an invalid byte b gives the code point b (Latin-1 reading).
std::vector<char32_t> Utf8Decode(std::string_view s);
// The code point at pos as Utf8Decode reads it (a byte that begins no whole sequence stands for
// itself); pos moves past it.
char32_t Utf8DecodeNext(std::string_view s, std::size_t& pos);
std::string Utf8Encode(const std::vector<char32_t>& cps);
void Utf8Append(std::string& out, char32_t cp);
