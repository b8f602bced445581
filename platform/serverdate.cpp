// Reading the server's date and time texts into their parts.
#include "serverdate.h"


namespace {

using server_date_detail::IsDigit;
using server_date_detail::Two;

bool EqualsNoCase(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] + 32) : s[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// The server prints years of up to seven digits (dates up to 5874897, time stamps up to 294276), more
// than four without a leading zero.
constexpr std::size_t kMaxYearDigits = 7;

// "yyyy-mm-dd" at the start of s, a valid calendar date; pos is left after it.
bool ReadDate(std::string_view s, std::size_t& pos, TServerDateText& r) {
  std::size_t i = 4;
  int year = 0;
  if (s.size() >= 10 && s[4] == '-') {  // four digits, as nearly every date has
    if (!IsDigit(s[0]) || !IsDigit(s[1]) || !IsDigit(s[2]) || !IsDigit(s[3])) return false;
    year = Two(s.data()) * 100 + Two(s.data() + 2);
  } else {
    for (i = 0; i < s.size() && IsDigit(s[i]); ++i) {
      if (i == kMaxYearDigits) return false;
      year = year * 10 + (s[i] - '0');
    }
    if (i < 4 || (i > 4 && s[0] == '0')) return false;
  }
  const char* const p = s.data() + i;
  if (s.size() < i + 6 || p[0] != '-' || p[3] != '-' || !IsDigit(p[1]) || !IsDigit(p[2]) || !IsDigit(p[4]) ||
      !IsDigit(p[5]))
    return false;
  const int month = Two(p + 1), day = Two(p + 4);
  // The day is checked against its year once the era is known (ValidDay).
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  r.Year = year;
  r.Month = month;
  r.Day = day;
  r.YearDigits = static_cast<int>(i);
  pos = i + 6;
  return true;
}

// "hh:nn[:ss[.fraction]]" at pos, a valid time of day or "24:00:00"; pos is left after it.
bool ReadTime(std::string_view s, std::size_t& pos, TServerDateText& r) {
  const char* const p = s.data() + pos;
  const std::size_t room = s.size() - pos;
  if (room < 5 || p[2] != ':' || !IsDigit(p[0]) || !IsDigit(p[1]) || !IsDigit(p[3]) || !IsDigit(p[4])) return false;
  r.Hour = Two(p);
  r.Min = Two(p + 3);
  r.Sec = 0;
  r.HasSeconds = room >= 8 && p[5] == ':' && IsDigit(p[6]) && IsDigit(p[7]);
  std::size_t end = 5;
  if (r.HasSeconds) {
    r.Sec = Two(p + 6);
    end = 8;
    if (room > 8 && p[8] == '.') {
      std::size_t k = 9;
      while (k < room && IsDigit(p[k])) ++k;
      if (k == 9) return false;
      r.Fraction = std::string_view(p + 9, k - 9);
      end = k;
    }
  }
  if (r.Min > 59 || r.Sec > 59) return false;
  // The end of the day is written "24:00:00" and nothing less or more.
  if (r.Hour > 24 || (r.Hour == 24 && (r.Min || r.Sec || !r.HasSeconds || !r.Fraction.empty()))) return false;
  pos += end;
  return true;
}

// "+hh[:nn[:ss]]" or "-hh[:nn[:ss]]" at pos; pos is left after it.
bool ReadOffset(std::string_view s, std::size_t& pos, TServerDateText& r) {
  const char sign = s[pos];
  if ((sign != '+' && sign != '-') || s.size() < pos + 3 || !IsDigit(s[pos + 1]) || !IsDigit(s[pos + 2]))
    return false;
  int seconds = Two(s.data() + pos + 1) * 3600;
  std::size_t i = pos + 3;
  for (int unit = 60; unit >= 1 && s.size() >= i + 3 && s[i] == ':'; unit /= 60) {
    if (!IsDigit(s[i + 1]) || !IsDigit(s[i + 2]) || Two(s.data() + i + 1) > 59) return false;
    seconds += Two(s.data() + i + 1) * unit;
    i += 3;
  }
  r.HasOffset = true;
  r.OffsetSeconds = sign == '-' ? -seconds : seconds;
  pos = i;
  return true;
}

// A time with an optional offset at pos; pos is left after them.
bool ReadTimeAndOffset(std::string_view s, std::size_t& pos, TServerDateText& r) {
  if (!ReadTime(s, pos, r)) return false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) return ReadOffset(s, pos, r);
  return true;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Tests against 0 alone, so that they hold for the years 0 and before as well.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

namespace {

// The day of a date as read exists in its year: the server counts the years before Christ with a
// year 0 (N BC is the year 1 - N, so 1 BC, 5 BC ... are leap years).
bool ValidDay(const TServerDateText& r) {
  return r.Day <= DaysInMonth(r.BC ? 1 - r.Year : r.Year, r.Month);
}

}  // namespace

bool ReadOtherServerDateText(std::string_view text, TServerDateText& r) {
  r = TServerDateText();
  if (text.empty()) return false;
  if (!IsDigit(text[0])) {
    if (EqualsNoCase(text, "infinity")) r.Kind = TServerDateText::Infinity;
    else if (EqualsNoCase(text, "-infinity")) r.Kind = TServerDateText::MinusInfinity;
    else return false;
    return true;
  }
  std::size_t pos = 0;
  if (text.size() > 2 && text[2] == ':') {
    r.Kind = TServerDateText::Time;
    return ReadTimeAndOffset(text, pos, r) && pos == text.size();
  }
  if (!ReadDate(text, pos, r)) return false;
  if (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T') && pos + 3 < text.size() && text[pos + 3] == ':') {
    r.Kind = TServerDateText::Stamp;
    r.TimeMark = text[pos];
    ++pos;
    // A time stamp never reaches the end of its day: that is the next day's midnight.
    if (!ReadTimeAndOffset(text, pos, r) || r.Hour == 24) return false;
  }
  if (pos < text.size()) {
    if (!EqualsNoCase(text.substr(pos), " bc")) return false;
    r.BC = true;
  }
  return ValidDay(r);
}
