// The server's texts of dates and times (DateStyle ISO), read into their parts:
//   date         "yyyy-mm-dd"
//   time         "hh:nn[:ss[.fraction]]", time with time zone adding an offset "+hh[:nn[:ss]]"
//   timestamp    "yyyy-mm-dd hh:nn[:ss[.fraction]]" ("T" also stands before the time), and with time
//                zone an offset after it
// besides "infinity" and "-infinity", " BC" after a date or a time stamp of the years before Christ,
// years of more than four digits (dates up to 5874897, time stamps up to 294276) and the end of the day, "24:00:00".
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

struct TServerDateText {
  enum TKind : char { Date, Time, Stamp, Infinity, MinusInfinity };
  TKind Kind = Date;
  // Date and Stamp: the calendar date (Year from 1 up, of YearDigits digits) and whether it lies
  // before Christ.
  int Year = 0, Month = 0, Day = 0;
  int YearDigits = 0;
  bool BC = false;
  // Time and Stamp: the time of day (Hour 24 only for the end of the day, "24:00:00"), whether the
  // seconds were written, the digits after the decimal point (empty when none) and the mark before
  // the time in a stamp (' ' or 'T').
  int Hour = 0, Min = 0, Sec = 0;
  bool HasSeconds = false;
  std::string_view Fraction;
  char TimeMark = 0;
  // An offset from UTC after the time, in seconds east.
  bool HasOffset = false;
  int OffsetSeconds = 0;

  bool HasDate() const { return Kind == Date || Kind == Stamp; }
  bool HasTime() const { return Kind == Time || Kind == Stamp; }
  bool IsEndOfDay() const { return HasTime() && Hour == 24; }
  bool IsAfterYear9999() const { return HasDate() && YearDigits > 4; }
  // True for the texts no day count holds: infinity, dates before Christ or after the year 9999, and
  // the end of the day.
  bool IsBeyondDayCounts() const {
    return Kind == Infinity || Kind == MinusInfinity || BC || IsAfterYear9999() || IsEndOfDay();
  }
  // The calendar date as four digits of the years 1 to 9999 ("yyyy-mm-dd" at the start of the text),
  // no zone, no era: the form a day count holds.
  bool IsPlainDate() const { return HasDate() && YearDigits == 4 && !BC; }
};

// The days of a month (1..12) of a year of the Gregorian calendar.
int DaysInMonth(int year, int month);

// Reads the forms below other than the most common ones; what ReadServerDateText calls for them.
bool ReadOtherServerDateText(std::string_view text, TServerDateText& r);

namespace server_date_detail {

inline bool IsDigit(char c) { return static_cast<unsigned>(c - '0') <= 9u; }
inline int Two(const char* s) { return (s[0] - '0') * 10 + (s[1] - '0'); }

// Eight bytes of a text against a layout of eight characters: a digit where the layout has 'd', the
// layout's own character elsewhere. Tested on all eight at once.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

constexpr std::uint64_t DigitBytes(const char (&layout)[9]) {
  std::uint64_t m = 0;
  for (int i = 0; i < 8; ++i)
    if (layout[i] == 'd') m |= 0xFFULL << (8 * i);
  return m;
}

constexpr std::uint64_t OtherBytes(const char (&layout)[9]) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i)
    if (layout[i] != 'd') v |= static_cast<std::uint64_t>(static_cast<unsigned char>(layout[i])) << (8 * i);
  return v;
}

template <std::uint64_t Digits, std::uint64_t Others>
inline bool MatchesLayout(const char* s) {
  static_assert(std::endian::native == std::endian::little);
  std::uint64_t x;
  std::memcpy(&x, s, 8);
  // The digit places as they are, '0' in the others: each byte must be 0x30..0x39.
  const std::uint64_t d = (x & Digits) | (0x30 * kOnes & ~Digits);
  return (x & ~Digits) == Others && (d & 0xF0 * kOnes) == 0x30 * kOnes && ((d + 0x06 * kOnes) & 0xF0 * kOnes) == 0x30 * kOnes;
}

constexpr char kDateLayout[9] = "dddd-dd-";  // "yyyy-mm-" of "yyyy-mm-dd"
constexpr char kTimeLayout[9] = "dd:dd:dd";
inline bool IsDateStart(const char* s) { return MatchesLayout<DigitBytes(kDateLayout), OtherBytes(kDateLayout)>(s); }
inline bool IsTimeOfSeconds(const char* s) { return MatchesLayout<DigitBytes(kTimeLayout), OtherBytes(kTimeLayout)>(s); }

}  // namespace server_date_detail

// Reads only the forms nearly every value has, straight through: "yyyy-mm-dd" and
// "yyyy-mm-dd hh:nn[:ss[.fraction]]" ("T" also before the time) of four year digits, with no offset
// and no era; r as ReadServerDateText sets it. False for any other text (r then holds no meaning),
// among them the other forms ReadServerDateText reads: true exactly when ReadServerDateText reads a
// text as IsPlainDate() without an offset.
inline bool ReadCommonServerDateText(std::string_view text, TServerDateText& r) {
  using server_date_detail::IsDigit;
  using server_date_detail::Two;
  r = TServerDateText();
  const char* const s = text.data();
  const std::size_t n = text.size();
  if (n < 10 || !server_date_detail::IsDateStart(s) || !IsDigit(s[8]) || !IsDigit(s[9])) return false;
  r.Year = Two(s) * 100 + Two(s + 2);
  r.Month = Two(s + 5);
  r.Day = Two(s + 8);
  if (r.Year < 1 || r.Month < 1 || r.Month > 12 || r.Day < 1 || (r.Day > 28 && r.Day > DaysInMonth(r.Year, r.Month)))
    return false;
  r.YearDigits = 4;
  if (n == 10) {
    r.Kind = TServerDateText::Date;
    return true;
  }
  if (s[10] != ' ' && s[10] != 'T') return false;
  r.Kind = TServerDateText::Stamp;
  r.TimeMark = s[10];
  if (n >= 19 && server_date_detail::IsTimeOfSeconds(s + 11)) {
    r.Sec = Two(s + 17);
    r.HasSeconds = true;
    if (n > 19) {
      if (s[19] != '.' || n == 20) return false;
      for (std::size_t i = 20; i < n; ++i)
        if (!IsDigit(s[i])) return false;
      r.Fraction = std::string_view(s + 20, n - 20);
    }
  } else if (n != 16 || s[13] != ':' || !IsDigit(s[11]) || !IsDigit(s[12]) || !IsDigit(s[14]) || !IsDigit(s[15])) {
    return false;
  }
  r.Hour = Two(s + 11);
  r.Min = Two(s + 14);
  return r.Hour <= 23 && r.Min <= 59 && r.Sec <= 59;
}

// Reads a text in one of these forms ("infinity" in any case); false for any other text, an
// invalid calendar date or time of day (r then holds no meaning). The common forms are read here,
// inline, for the exports' loops.
inline bool ReadServerDateText(std::string_view text, TServerDateText& r) {
  return ReadCommonServerDateText(text, r) || ReadOtherServerDateText(text, r);
}
