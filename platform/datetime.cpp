// Day-count date/times: encoding, decoding, patterns and parsing.
#include "datetime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "exceptions.h"
#include "serverdate.h"

namespace {

constexpr long long kMsPerDay = 86400000LL;
constexpr int kDaysTo1970 = 25569;  // 1970-01-01 as a day count

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, int m, int d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// A day count split into its calendar day and its time of day in milliseconds (rounded, which
// recovers the millisecond a value was made from; a time just short of midnight stays on its day
// as 23:59:59.999). False for values outside any calendar.
bool Split(TDateTime dt, long long& day, long long& ms) {
  day = 0;
  ms = 0;
  if (!std::isfinite(dt) || std::fabs(dt) > 1e9) return false;
  double whole = std::trunc(dt);
  day = static_cast<long long>(whole);
  ms = std::min(std::llround(std::fabs(dt - whole) * static_cast<double>(kMsPerDay)), kMsPerDay - 1);
  return true;
}

// A calendar day and a time of day as a day count (the time counts away from zero).
TDateTime Compose(long long day, long long ms) {
  double t = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return day < 0 ? static_cast<double>(day) - t : static_cast<double>(day) + t;
}

struct Parts {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0, DayOfWeek = 0;
};

// The time of day and the day of the week of a calendar day (a day count) and a time in ms.
int WeekdayOf(long long day) { return static_cast<int>(((day % 7 + 7) % 7 + 6) % 7 + 1); }

void SetTimeAndWeekday(Parts& p, long long day, long long ms) {
  p.Hour = static_cast<int>(ms / 3600000);
  p.Min = static_cast<int>(ms / 60000 % 60);
  p.Sec = static_cast<int>(ms / 1000 % 60);
  p.MSec = static_cast<int>(ms % 1000);
  p.DayOfWeek = WeekdayOf(day);
}

Parts Decode(TDateTime dt) {
  Parts p;
  long long day, ms;
  if (!Split(dt, day, ms)) return p;
  CivilFromDays(day - kDaysTo1970, p.Year, p.Month, p.Day);
  SetTimeAndWeekday(p, day, ms);
  return p;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool StartsNoCase(std::string_view s, std::size_t pos, std::string_view word) {
  if (word.empty() || s.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Lower(s[pos + i]) != Lower(word[i])) return false;
  return true;
}

// The digits of v (0 when it is negative), at least minDigits of them, written at p; returns the
// end. Writes at most the larger of 10 and minDigits characters.
char* WriteNumber(char* p, int v, int minDigits) {
  const unsigned u = v < 0 ? 0u : static_cast<unsigned>(v);
  if (u < 100 && minDigits <= 2) {  // months, days, hours, minutes, seconds
    if (u >= 10 || minDigits == 2) *p++ = static_cast<char>('0' + u / 10);
    *p++ = static_cast<char>('0' + u % 10);
    return p;
  }
  if (u >= 1000 && u <= 9999 && minDigits <= 4) {  // years
    *p++ = static_cast<char>('0' + u / 1000);
    *p++ = static_cast<char>('0' + u / 100 % 10);
    *p++ = static_cast<char>('0' + u / 10 % 10);
    *p++ = static_cast<char>('0' + u % 10);
    return p;
  }
  int digits = 1;
  for (unsigned t = u; t >= 10; t /= 10) ++digits;
  char* const end = p + std::max(digits, minDigits);
  char* q = end;
  unsigned t = u;
  do {
    *--q = static_cast<char>('0' + t % 10);
    t /= 10;
  } while (t);
  while (q > p) *--q = '0';
  return end;
}

// A date and time of day as the pattern tokens read it: its fields, and its digits laid out as
// "yyyy-mm-dd hh:nn:ss.zzz" (the year's last four digits, zeros for years before 1), from which the
// number fields are copied. Day counts and the server's texts are both written from this form.
struct DateDigits {
  static constexpr int kYear = 0, kMonth = 5, kDay = 8, kHour = 11, kMin = 14, kSec = 17, kMSec = 20;
  char Digits[23];
  int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
  int Weekday = -1;  // 1 = Sunday .. 7 = Saturday; 0 for no day; -1 until it is asked for

  DateDigits(int year, int month, int day, int hour, int min, int sec, int msec)
      : Year(year), Month(month), Day(day), Hour(hour), Min(min), Sec(sec), MSec(msec) {
    // The year in one store: the writers read its four digits at once.
    const int y = year < 0 ? 0 : year % 10000;
    char yyyy[4];
    std::memcpy(yyyy, kPairs + 2 * (y / 100), 2);
    std::memcpy(yyyy + 2, kPairs + 2 * (y % 100), 2);
    std::memcpy(Digits + kYear, yyyy, 4);
    Put2(kMonth, month);
    Put2(kDay, day);
    Put2(kHour, hour);
    Put2(kMin, min);
    Put2(kSec, sec);
    Digits[kMSec] = static_cast<char>('0' + msec / 100);
    Put2(kMSec + 1, msec % 100);
    Digits[4] = Digits[7] = '-';
    Digits[10] = ' ';
    Digits[13] = Digits[16] = ':';
    Digits[19] = '.';
  }
  explicit DateDigits(const Parts& p) : DateDigits(p.Year, p.Month, p.Day, p.Hour, p.Min, p.Sec, p.MSec) {
    Weekday = p.DayOfWeek;
  }
  // Set by ReadServerDigits.
  DateDigits() = default;

  // The day of the week of a valid date, worked out on first use.
  int DayOfWeek() {
    if (Weekday < 0) Weekday = WeekdayOf(DaysFromCivil(Year, Month, Day) + kDaysTo1970);
    return Weekday;
  }
  // The calendar day (a day count) and the time of day in ms.
  void DayAndTime(long long& day, long long& ms) const {
    day = DaysFromCivil(Year, Month, Day) + kDaysTo1970;
    ms = ((static_cast<long long>(Hour) * 60 + Min) * 60 + Sec) * 1000 + MSec;
  }

private:
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  void Put2(int at, int v) { std::memcpy(Digits + at, kPairs + 2 * v, 2); }
};

// A date/time pattern cut once into what it writes, each piece with its meaning settled then. An
// export formats every value with the same few patterns, so the last few are kept.
struct DateOp {
  enum TKind : char {
    Text,        // the pattern's own text, Len bytes at Pos
    DateSep,     // "/", the locale's date separator
    TimeSep,     // ":", the locale's time separator
    Digits,      // Len digits of the layout from From ("yy", "mm", "dd", "hh", "nn", "ss", "zzz"); with
                 // Strip two digits whose first is left out when it is 0 ("m", "d", "h", "n", "s")
    Year,        // "yyy" and longer: the year in four digits, or more after the year 9999
    Hour12,      // an hour with an am/pm marker after it, 1 to 12 (Strip: no leading zero)
    Millis,      // "z", "zz": the milliseconds in at least Len digits
    MonthName,   // "mmm", "mmmm" (Long)
    DayName,     // "ddd", "dddd", "aaa", "aaaa" (Long)
    AmPmPair,    // "am/pm" and "a/p": the pattern's own letters at Pos, before or after the "/"
    APLetter,
    AmPmWords,   // "ampm": the locale's words
    Locale       // one of the locale's patterns: Which is 'd' ("ddddd"), 'D' ("dddddd"), 't', 'T' ("tt")
                 // or 'c' (the short date, and the long time unless it is midnight)
  };
  TKind Kind = Text;
  bool Strip = false, Long = false;
  char Which = 0;
  unsigned char From = 0;
  std::size_t Pos = 0;
  std::size_t Len = 0;

  // Written by WriteFixed: text, separators and number fields of a fixed width.
  bool IsFixed() const {
    return Kind == Text || Kind == DateSep || Kind == TimeSep || (Kind == Digits && !Strip) || Kind == Year;
  }
};

struct ParsedDatePattern {
  std::string Text;
  std::vector<DateOp> Ops;
  // Fields of a fixed number of digits, text and separators only (DateOp::IsFixed): the cache below serves.
  bool Fixable = false;
  // The token writer's cache of a pattern of fields of a fixed number of digits (yyyy, yy, mm, dd, hh
  // on the 24-hour clock, nn, ss, zzz), text and separators only: its result is Bytes with runs of
  // the date's digits copied over them (WriteFixed). Made on first use for the separators it holds.
  struct TCopy {
    unsigned char To, From, Len;
  };
  struct TFixed {
    bool Made = false, Usable = false;
    char DateSeparator = 0, TimeSeparator = 0;
    std::string Bytes;
    std::vector<TCopy> Copies;
  };
  mutable TFixed Fixed;
};

// True when the first am/pm marker after an hour field comes before the next hour field.
bool TwelveHourClock(std::string_view f, std::size_t pos) {
  char quote = 0;
  for (std::size_t i = pos; i < f.size(); ++i) {
    char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == 'h' || c == 'H') {
      return false;
    } else if (c == 'a' || c == 'A') {
      return StartsNoCase(f, i, "am/pm") || StartsNoCase(f, i, "a/p") || StartsNoCase(f, i, "ampm");
    }
  }
  return false;
}

// What a run of count letters of a field means (twelveHour: an hour with an am/pm marker after it).
DateOp FieldOp(char token, std::size_t count, bool twelveHour) {
  DateOp op;
  const bool one = count == 1;
  auto digits = [&op](int from, std::size_t len, bool strip) {
    op.Kind = DateOp::Digits;
    op.From = static_cast<unsigned char>(from);
    op.Len = len;
    op.Strip = strip;
  };
  auto named = [&op](DateOp::TKind kind, bool isLong) {
    op.Kind = kind;
    op.Long = isLong;
  };
  auto locale = [&op](char which) {
    op.Kind = DateOp::Locale;
    op.Which = which;
  };
  switch (token) {
    case 'Y':
      if (count <= 2) {
        digits(DateDigits::kYear + 2, 2, false);
      } else {
        op.Kind = DateOp::Year;
        op.From = DateDigits::kYear;
        op.Len = 4;
      }
      break;
    case 'M':
      if (count <= 2) digits(DateDigits::kMonth, 2, one);
      else named(DateOp::MonthName, count > 3);
      break;
    case 'D':
      if (count <= 2) digits(DateDigits::kDay, 2, one);
      else if (count <= 4) named(DateOp::DayName, count == 4);
      else locale(count == 5 ? 'd' : 'D');
      break;
    case 'H':
      if (twelveHour) named(DateOp::Hour12, false), op.Strip = one;
      else digits(DateDigits::kHour, 2, one);
      break;
    case 'N': digits(DateDigits::kMin, 2, one); break;
    case 'S': digits(DateDigits::kSec, 2, one); break;
    case 'Z':
      if (count >= 3) {
        digits(DateDigits::kMSec, 3, false);
      } else {
        op.Kind = DateOp::Millis;
        op.Len = count;
      }
      break;
    case 'T': locale(one ? 't' : 'T'); break;
    case 'C': locale('c'); break;
  }
  return op;
}

void CutDatePattern(ParsedDatePattern& p) {
  const std::string_view f = p.Text;
  auto text = [&p](std::size_t pos, std::size_t len) {
    if (len == 0) return;
    if (!p.Ops.empty() && p.Ops.back().Kind == DateOp::Text && p.Ops.back().Pos + p.Ops.back().Len == pos) {
      p.Ops.back().Len += len;  // adjacent literal text is written in one piece
      return;
    }
    DateOp op;
    op.Pos = pos;
    op.Len = len;
    p.Ops.push_back(op);
  };
  auto add = [&p](DateOp::TKind kind, std::size_t pos = 0) {
    DateOp op;
    op.Kind = kind;
    op.Pos = pos;
    p.Ops.push_back(op);
    return &p.Ops.back();
  };
  char lastToken = 0;
  std::size_t i = 0;
  while (i < f.size()) {
    const char c = f[i];
    if (c == '"' || c == '\'') {
      std::size_t j = f.find(c, i + 1);
      if (j == std::string_view::npos) {
        text(i + 1, f.size() - i - 1);
        return;
      }
      text(i + 1, j - i - 1);
      i = j + 1;
      continue;
    }
    if (!IsLetter(c)) {
      if (c == '/')
        add(DateOp::DateSep);
      else if (c == ':')
        add(DateOp::TimeSep);
      else
        text(i, 1);
      ++i;
      continue;
    }
    char token = Upper(c);
    if (token == 'M' && lastToken == 'H') token = 'N';
    lastToken = token;
    std::size_t count = 1;
    if (token != 'A') {
      while (i + count < f.size() && Upper(f[i + count]) == Upper(c)) ++count;
    }
    const std::size_t next = i + count;
    switch (token) {
      case 'Y': case 'M': case 'N': case 'D': case 'S': case 'Z': case 'T': case 'C': case 'H':
        p.Ops.push_back(FieldOp(token, count, token == 'H' && TwelveHourClock(f, next)));
        break;
      case 'A': {
        // The marker that starts here, else the letter as written.
        static const struct { const char* Word; DateOp::TKind Kind; bool Long; } markers[] = {
            {"am/pm", DateOp::AmPmPair, false}, {"a/p", DateOp::APLetter, false}, {"ampm", DateOp::AmPmWords, false},
            {"aaaa", DateOp::DayName, true},    {"aaa", DateOp::DayName, false}};
        std::size_t len = 1;
        for (const auto& m : markers) {
          if (StartsNoCase(f, i, m.Word)) {
            add(m.Kind, i)->Long = m.Long;
            len = std::string_view(m.Word).size();
            break;
          }
        }
        if (len == 1) text(i, 1);
        i += len;
        continue;
      }
      default:
        text(i, count);  // letters without a meaning are copied
        break;
    }
    i = next;
  }
}

void ScanDatePattern(ParsedDatePattern& p) {
  CutDatePattern(p);
  p.Fixable = std::all_of(p.Ops.begin(), p.Ops.end(), [](const DateOp& op) { return op.IsFixed(); });
  p.Fixed.Made = false;
}

// Patterns refer to the locale's patterns ("c", "t", "ddddd") two levels deep at most.
constexpr int kMaxPatternDepth = 2;

// The scanned form of a pattern written at the given depth. Each depth keeps patterns of its own:
// while a pattern is written, only deeper ones are looked up, so it stays in its place.
const ParsedDatePattern& ParseDatePattern(std::string_view pattern, int depth) {
  constexpr int kSlots = 8;
  struct Cache {
    ParsedDatePattern Slots[kSlots];
    int Used = 0, Next = 0;
  };
  thread_local Cache caches[kMaxPatternDepth + 1];
  Cache& c = caches[depth];
  for (int i = 0; i < c.Used; ++i)
    if (c.Slots[i].Text == pattern) return c.Slots[i];
  ParsedDatePattern& p = c.Slots[c.Next];
  c.Next = (c.Next + 1) % kSlots;
  if (c.Used < kSlots) ++c.Used;
  p.Text.assign(pattern);
  p.Ops.clear();
  ScanDatePattern(p);
  return p;
}

// ---- parsing ----

class Reader {
public:
  explicit Reader(std::string_view s) : s_(s) {}
  bool End() const { return pos_ >= s_.size(); }
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  std::size_t Pos() const { return pos_; }
  void Seek(std::size_t p) { pos_ = p; }
  void Skip() { ++pos_; }
  bool SkipBlanks() {
    std::size_t start = pos_;
    while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
    return pos_ > start;
  }
  // A run of 1..maxDigits digits (no more may follow).
  bool Number(int maxDigits, int& value, int* digits = nullptr) {
    std::size_t start = pos_;
    value = 0;
    while (pos_ < s_.size() && IsDigit(s_[pos_])) {
      if (static_cast<int>(pos_ - start) >= maxDigits) return false;
      value = value * 10 + (s_[pos_] - '0');
      ++pos_;
    }
    if (digits) *digits = static_cast<int>(pos_ - start);
    return pos_ > start;
  }
  bool Word(std::string_view w) {
    if (!StartsNoCase(s_, pos_, w)) return false;
    pos_ += w.size();
    return true;
  }

private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

int CurrentYear() {
  static const int year = [] {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
  }();
  return year;
}

// A year written with one or two digits lies within 50 years before or 49 after the current one.
int ExpandTwoDigitYear(int y) {
  int pivot = CurrentYear() - 50;
  int year = pivot / 100 * 100 + y;
  if (year < pivot) year += 100;
  return year;
}

bool IsDateSeparator(char c, const TFormatSettings& fs) {
  return c == '/' || c == '-' || c == '.' || (c != '\0' && c == fs.DateSeparator);
}

// A pattern cut into its fields (runs of one letter) and the literal text around them.
struct PatternPieces {
  static constexpr int kMax = 6;
  int Count = 0;
  char Field[kMax] = {};               // the field letter, lower case
  std::string_view Gap[kMax + 1];      // Gap[i] comes before Field[i]; Gap[Count] after the last
};

void CutPattern(std::string_view f, PatternPieces& p) {
  std::size_t gapStart = 0, i = 0;
  while (i < f.size()) {
    char c = f[i];
    if (c == '"' || c == '\'') {
      std::size_t j = f.find(c, i + 1);
      i = j == std::string_view::npos ? f.size() : j + 1;
      continue;
    }
    if (!IsLetter(c)) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < f.size() && Lower(f[j]) == Lower(c)) ++j;
    if (p.Count == PatternPieces::kMax) break;
    p.Gap[p.Count] = f.substr(gapStart, i - gapStart);
    p.Field[p.Count++] = Lower(c);
    gapStart = i = j;
  }
  p.Gap[p.Count] = f.substr(gapStart);
}

// The pieces of one of the locale's patterns, cut again only when the pattern changes.
struct CutCache {
  bool Valid = false;
  std::string Text;
  PatternPieces Pieces;
};

const PatternPieces& CachedPieces(CutCache& cache, const std::string& f) {
  if (!cache.Valid || cache.Text != f) {
    cache.Text = f;
    cache.Pieces = PatternPieces();
    CutPattern(cache.Text, cache.Pieces);
    cache.Valid = true;
  }
  return cache.Pieces;
}

const PatternPieces& ShortDatePieces(const TFormatSettings& fs) {
  thread_local CutCache cache;
  return CachedPieces(cache, fs.ShortDateFormat);
}

const PatternPieces& LongTimePieces(const TFormatSettings& fs) {
  thread_local CutCache cache;
  return CachedPieces(cache, fs.LongTimeFormat);
}

// True when a literal piece of a pattern has more than blanks and quotes.
bool HasLiteral(std::string_view gap) {
  for (char c : gap)
    if (!IsBlank(c) && c != '"' && c != '\'') return true;
  return false;
}

// Reads the literal text of a pattern piece ("/" and ":" are the locale's separators, blanks
// match any number of blanks, ASCII letters match in either case).
bool MatchLiteral(Reader& r, std::string_view gap, const TFormatSettings& fs) {
  std::size_t start = r.Pos();
  char quote = 0;
  for (char c : gap) {
    if (quote) {
      if (c == quote) {
        quote = 0;
        continue;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      continue;
    } else if (c == '/') {
      c = fs.DateSeparator;
    } else if (c == ':') {
      c = fs.TimeSeparator;
    }
    if (IsBlank(c)) {
      r.SkipBlanks();
      continue;
    }
    if (Lower(r.Peek()) != Lower(c) || r.End()) {
      r.Seek(start);
      return false;
    }
    r.Skip();
  }
  return true;
}

// Reads the separator between two fields: the pattern's own text, or one of the separators.
template <typename IsSeparator>
bool ReadGap(Reader& r, std::string_view gap, const TFormatSettings& fs, IsSeparator isSeparator) {
  if (HasLiteral(gap) && MatchLiteral(r, gap, fs)) return true;
  if (!isSeparator(r.Peek())) return false;
  r.Skip();
  while (r.Peek() == ' ') r.Skip();
  return true;
}

bool ParseIsoDate(Reader& r, int& y, int& m, int& d) {
  int digits = 0;
  if (!r.Number(4, y, &digits) || digits != 4 || r.Peek() != '-') return false;
  r.Skip();
  if (!r.Number(2, m, &digits) || digits != 2 || r.Peek() != '-') return false;
  r.Skip();
  if (!r.Number(2, d, &digits) || digits != 2) return false;
  return true;
}

// A date in the order of the short date format, its fields separated by the format's own text
// or by "/", "-", "." or the locale's date separator.
bool ParseLocaleDate(Reader& r, const TFormatSettings& fs, int& y, int& m, int& d) {
  const PatternPieces& p = ShortDatePieces(fs);
  char order[3] = {'y', 'm', 'd'};
  std::string_view gaps[4];
  bool seen[3] = {false, false, false};
  int n = 0;
  for (int i = 0; i < p.Count; ++i) {
    int k = p.Field[i] == 'd' ? 0 : p.Field[i] == 'm' ? 1 : p.Field[i] == 'y' ? 2 : -1;
    if (k < 0 || seen[k]) {
      n = -1;
      break;
    }
    seen[k] = true;
    order[n++] = p.Field[i];
  }
  if (n == 3 && p.Count == 3) {
    for (int i = 0; i <= 3; ++i) gaps[i] = p.Gap[i];
  } else {
    order[0] = 'y';
    order[1] = 'm';
    order[2] = 'd';
  }
  auto isSep = [&](char c) { return IsDateSeparator(c, fs); };
  if (HasLiteral(gaps[0])) MatchLiteral(r, gaps[0], fs);
  int values[3] = {0, 0, 0};
  int yearDigits = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && !ReadGap(r, gaps[k], fs, isSep)) return false;
    int digits = 0;
    if (!r.Number(order[k] == 'y' ? 4 : 2, values[k], &digits)) return false;
    if (order[k] == 'y') yearDigits = digits;
  }
  // Text after the last field ("yyyy. mm. dd.", "yyyy年mm月dd日") may follow.
  if (HasLiteral(gaps[3])) {
    std::string_view tail = gaps[3];
    while (!tail.empty() && IsBlank(tail.back())) tail.remove_suffix(1);
    MatchLiteral(r, tail, fs);
  }
  for (int k = 0; k < 3; ++k) {
    if (order[k] == 'd') d = values[k];
    if (order[k] == 'm') m = values[k];
    if (order[k] == 'y') y = yearDigits <= 2 ? ExpandTwoDigitYear(values[k]) : values[k];
  }
  return true;
}

// "+01", "-05:30", "+0530", "+05:30:00", "Z".
bool ParseOffset(Reader& r) {
  if (r.Peek() == 'Z' || r.Peek() == 'z') {
    r.Skip();
    return true;
  }
  if (r.Peek() != '+' && r.Peek() != '-') return false;
  std::size_t start = r.Pos();
  r.Skip();
  int v = 0, digits = 0;
  if (!r.Number(4, v, &digits)) {
    r.Seek(start);
    return false;
  }
  if (digits == 4) {
    if (v / 100 <= 15 && v % 100 <= 59) return true;
    r.Seek(start);
    return false;
  }
  if (digits != 2 || v > 15) {
    r.Seek(start);
    return false;
  }
  for (int part = 0; part < 2 && r.Peek() == ':'; ++part) {
    std::size_t colon = r.Pos();
    r.Skip();
    if (!r.Number(2, v, &digits) || digits != 2 || v > 59) {
      r.Seek(colon);
      return false;
    }
  }
  return true;
}

// The literal text after the hour, minute and second fields of the long time format
// ("hh時nn分ss秒"), which the time parser reads besides ":" and the locale's time separator.
struct TimeGaps {
  std::string_view AfterHour, AfterMin, AfterSec;
};

TimeGaps LongTimeGaps(const TFormatSettings& fs) {
  const PatternPieces& p = LongTimePieces(fs);
  TimeGaps g;
  for (int i = 0; i < p.Count; ++i) {
    const char f = p.Field[i];
    if (f == 'h') g.AfterHour = p.Gap[i + 1];
    if (f == 'n' || (f == 'm' && i > 0 && p.Field[i - 1] == 'h')) g.AfterMin = p.Gap[i + 1];
    if (f == 's') g.AfterSec = p.Gap[i + 1];
  }
  return g;
}

// "h:n[:s[.fraction]]" followed by an AM/PM word or an offset; the time of day in milliseconds
// (digits below the millisecond cut).
bool ParseTime(Reader& r, const TFormatSettings& fs, long long& ms) {
  const TimeGaps gaps = LongTimeGaps(fs);
  const std::string_view afterHour = gaps.AfterHour, afterMin = gaps.AfterMin, afterSec = gaps.AfterSec;
  auto isTimeSep = [&](char c) { return c == ':' || (c != '\0' && c == fs.TimeSeparator); };
  // A unit word such as "分" (not a separator) may also close the time.
  auto isUnit = [&](std::string_view gap) {
    std::size_t k = gap.find_first_not_of(" \"'");
    return k != std::string_view::npos && !isTimeSep(gap[k]) && gap[k] != '.';
  };

  int h = 0, n = 0, s = 0, frac = 0, digits = 0;
  if (!r.Number(2, h) || !ReadGap(r, afterHour, fs, isTimeSep)) return false;
  if (!r.Number(2, n, &digits) || digits != 2) return false;
  const std::size_t afterMinutes = r.Pos();
  if (ReadGap(r, afterMin, fs, isTimeSep) && r.Number(2, s, &digits)) {
    if (digits != 2) return false;
    const char c = r.Peek();
    if (c == '.' || (c != '\0' && c == fs.DecimalSeparator)) {
      r.Skip();
      int count = 0;
      while (IsDigit(r.Peek())) {
        const int digit = r.Peek() - '0';
        if (count < 3) frac = frac * 10 + digit;  // digits below the millisecond are cut
        ++count;
        r.Skip();
      }
      if (count == 0) return false;
      for (; count < 3; ++count) frac *= 10;
    }
    if (isUnit(afterSec)) MatchLiteral(r, afterSec, fs);
  } else {
    r.Seek(afterMinutes);
    if (isUnit(afterMin)) MatchLiteral(r, afterMin, fs);
  }
  if (n > 59 || s > 59) return false;
  // Day period words after the time.
  std::size_t beforeBlank = r.Pos();
  r.SkipBlanks();
  int period = 0;  // 1 AM, 2 PM
  const std::string_view am[] = {fs.TimeAMString, "AM"};
  const std::string_view pm[] = {fs.TimePMString, "PM"};
  for (int k = 0; k < 2 && !period; ++k) {
    if (r.Word(am[k]))
      period = 1;
    else if (r.Word(pm[k]))
      period = 2;
  }
  if (period) {
    if (h < 1 || h > 12) return false;
    if (period == 1 && h == 12) h = 0;
    if (period == 2 && h < 12) h += 12;
  } else {
    r.Seek(beforeBlank);
    if (h > 23) return false;
    ParseOffset(r);
  }
  ms = ((static_cast<long long>(h) * 60 + n) * 60 + s) * 1000 + frac;
  return true;
}

// True when a field gap of the long time format reads a ":" between two fields as ":" itself: it has
// no literal text, or one character that is either that ":" or no match for it.
bool ReadsColonOnly(std::string_view gap, const TFormatSettings& fs) {
  if (!HasLiteral(gap)) return true;
  int count = 0;
  char c = 0;
  for (char g : gap) {
    if (IsBlank(g) || g == '"' || g == '\'') continue;
    c = g;
    ++count;
  }
  if (c == '/') c = fs.DateSeparator;
  if (c == ':') c = fs.TimeSeparator;
  return count == 1 && !IsBlank(c);
}

// The long time format reads the ":" of a time stamp as ":" itself (ReadsColonOnly of the text
// after its hour and its minute), worked out again only when the format or a separator changes.
bool TimeFormatReadsColons(const TFormatSettings& fs) {
  thread_local struct {
    bool Valid = false, Reads = false;
    char DateSeparator = 0, TimeSeparator = 0;
    std::string Format;
  } cache;
  if (!cache.Valid || cache.DateSeparator != fs.DateSeparator || cache.TimeSeparator != fs.TimeSeparator ||
      cache.Format != fs.LongTimeFormat) {
    const TimeGaps gaps = LongTimeGaps(fs);
    cache.Reads = ReadsColonOnly(gaps.AfterHour, fs) && ReadsColonOnly(gaps.AfterMin, fs);
    cache.DateSeparator = fs.DateSeparator;
    cache.TimeSeparator = fs.TimeSeparator;
    cache.Format = fs.LongTimeFormat;
    cache.Valid = true;
  }
  return cache.Reads;
}

// The server's form of a date or time stamp that a day count holds, "yyyy-mm-dd" or
// "yyyy-mm-dd hh:nn[:ss[.fraction]]" of the years 1 to 9999 (ReadCommonServerDateText, no "T"), read
// into t. False (and the full parser decides) for any other text, and for a long time format whose
// field text could read the ":" separators differently.
bool ReadDayCountText(std::string_view text, const TFormatSettings& fs, TServerDateText& t) {
  if (!ReadCommonServerDateText(text, t)) return false;
  return t.Kind == TServerDateText::Date || (t.TimeMark == ' ' && TimeFormatReadsColons(fs));
}

// Such a text with its digits copied as they stand (those below the millisecond cut).
bool ReadServerDigits(std::string_view text, const TFormatSettings& fs, DateDigits& r) {
  TServerDateText t;
  if (!ReadDayCountText(text, fs, t)) return false;
  const char* const s = text.data();
  r.MSec = 0;
  if (t.Kind == TServerDateText::Date) {
    std::memcpy(r.Digits, s, 10);
    std::memcpy(r.Digits + 10, " 00:00:00.000", 13);
  } else {
    std::memcpy(r.Digits, s, 16);
    std::memcpy(r.Digits + 16, t.HasSeconds ? s + 16 : ":00", 3);
    std::memcpy(r.Digits + 19, ".000", 4);
    if (!t.Fraction.empty()) {
      // The digits of the millisecond; those below it are cut.
      char* const ms = r.Digits + DateDigits::kMSec;
      std::copy_n(t.Fraction.data(), std::min<std::size_t>(t.Fraction.size(), 3), ms);
      r.MSec = (ms[0] - '0') * 100 + (ms[1] - '0') * 10 + (ms[2] - '0');
    }
  }
  r.Year = t.Year;
  r.Month = t.Month;
  r.Day = t.Day;
  r.Hour = t.Hour;
  r.Min = t.Min;
  r.Sec = t.Sec;
  r.Weekday = -1;
  return true;
}

// The fixed form of a pattern for the locale's separators (ParsedDatePattern::Fixed), made again when
// they change.
const ParsedDatePattern::TFixed& FixedForm(const ParsedDatePattern& parsed, const TFormatSettings& fs) {
  ParsedDatePattern::TFixed& fx = parsed.Fixed;
  if (fx.Made && fx.DateSeparator == fs.DateSeparator && fx.TimeSeparator == fs.TimeSeparator) return fx;
  fx.Made = true;
  fx.Usable = parsed.Fixable;
  fx.DateSeparator = fs.DateSeparator;
  fx.TimeSeparator = fs.TimeSeparator;
  fx.Bytes.clear();
  fx.Copies.clear();
  // A literal byte that stands in Digits right after the digits copied just before it joins their copy
  // ("yyyy-mm-dd" is one copy of the text's first ten bytes).
  constexpr std::string_view kLayout = "0000-00-00 00:00:00.000";
  auto literal = [&fx, &kLayout](char c) {
    if (!fx.Copies.empty()) {
      ParsedDatePattern::TCopy& last = fx.Copies.back();
      const std::size_t next = static_cast<std::size_t>(last.From) + last.Len;
      if (last.To + last.Len == fx.Bytes.size() && next < kLayout.size() && kLayout[next] == c) ++last.Len;
    }
    fx.Bytes += c;
  };
  const std::string& f = parsed.Text;
  for (const DateOp& op : parsed.Ops) {
    if (!fx.Usable) break;
    switch (op.Kind) {
      case DateOp::Text:
        for (std::size_t i = op.Pos; i < op.Pos + op.Len; ++i) literal(f[i]);
        break;
      case DateOp::DateSep:
        if (fs.DateSeparator) literal(fs.DateSeparator);
        break;
      case DateOp::TimeSep:
        if (fs.TimeSeparator) literal(fs.TimeSeparator);
        break;
      case DateOp::Digits:
      case DateOp::Year: {
        const std::size_t from = op.From, len = op.Len;
        const std::size_t to = fx.Bytes.size();
        ParsedDatePattern::TCopy* last = fx.Copies.empty() ? nullptr : &fx.Copies.back();
        if (last && last->To + last->Len == to && last->From + last->Len == from)
          last->Len = static_cast<unsigned char>(last->Len + len);
        else
          fx.Copies.push_back({static_cast<unsigned char>(to), static_cast<unsigned char>(from),
                               static_cast<unsigned char>(len)});
        fx.Bytes.append(len, '0');
        break;
      }
      default:
        fx.Usable = false;
        break;
    }
  }
  // Positions are kept in a byte.
  if (fx.Bytes.size() > 255) fx.Usable = false;
  return fx;
}

// A pattern of fixed fields (ParsedDatePattern::Fixed) written for a date of the years 0 to 9999;
// false (nothing appended) for any other pattern.
bool WriteFixed(std::string& out, const ParsedDatePattern& parsed, const DateDigits& t, const TFormatSettings& fs) {
  if (!parsed.Fixable || t.Year > 9999) return false;
  const ParsedDatePattern::TFixed& fx = FixedForm(parsed, fs);
  if (!fx.Usable) return false;
  const std::size_t start = out.size();
  out += fx.Bytes;
  char* const o = out.data() + start;
  for (const ParsedDatePattern::TCopy& c : fx.Copies) {
    // At most the 23 bytes of Digits, in pieces of a fixed size that overlap where the length is
    // not a multiple of theirs.
    char* const to = o + c.To;
    const char* const from = t.Digits + c.From;
    const std::size_t n = c.Len;
    if (n >= 8) {
      std::memcpy(to, from, 8);
      if (n > 16) std::memcpy(to + 8, from + 8, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
      std::memcpy(to, from, 2);
      if (n == 3) to[2] = from[2];
    }
  }
  return true;
}

// The one writer of date pattern tokens: numbers copied from a date's digits (DateDigits), names,
// am/pm markers and the locale's own patterns. A pattern of fixed-width fields is written from its
// cached form (WriteFixed); any other is gathered on the stack and appended to out in pieces.
class TokenWriter {
public:
  // Appends a date written under a pattern to out.
  static void Append(std::string& out, std::string_view pattern, DateDigits& date, const TFormatSettings& fs) {
    const ParsedDatePattern& parsed = ParseDatePattern(pattern.empty() ? std::string_view("c") : pattern, 0);
    if (WriteFixed(out, parsed, date, fs)) return;
    TokenWriter w(out, date, fs);
    w.Write(parsed, 0);
    w.Flush();
  }

private:
  TokenWriter(std::string& out, DateDigits& date, const TFormatSettings& fs) : out_(out), t_(date), fs_(fs) {}

  // Room kept for the widest number a field writes.
  static constexpr std::ptrdiff_t kNumberRoom = 16;

  // The writing position in buf_ is passed along as p and returned; n_ holds it across a pattern of
  // the locale's written in the middle.
  void Write(const ParsedDatePattern& parsed, int depth);
  char* Locale(char* p, char which, int depth);

  // One of the locale's patterns ("c", "t", "tt", "ddddd", "dddddd") written at p, one level deeper.
  char* Nested(char* p, std::string_view pattern, int depth) {
    n_ = static_cast<std::size_t>(p - buf_);
    const ParsedDatePattern& parsed = ParseDatePattern(pattern, depth);
    if (parsed.Fixable) {
      Flush();
      if (WriteFixed(out_, parsed, t_, fs_)) return buf_;
    }
    Write(parsed, depth);
    return buf_ + n_;
  }

  void Flush() {
    if (n_) out_.append(buf_, n_);
    n_ = 0;
  }
  char* Put(char* p, const char* s, std::size_t n) {
    if (n > static_cast<std::size_t>(buf_ + sizeof buf_ - p)) {
      n_ = static_cast<std::size_t>(p - buf_);
      Flush();
      p = buf_;
      if (n > sizeof buf_) {
        out_.append(s, n);
        return p;
      }
    }
    std::memcpy(p, s, n);
    return p + n;
  }
  char* Put(char* p, const std::string& s) { return Put(p, s.data(), s.size()); }
  char* Room(char* p) {
    if (buf_ + sizeof buf_ - p >= kNumberRoom) return p;
    n_ = static_cast<std::size_t>(p - buf_);
    Flush();
    return buf_;
  }

  std::string& out_;
  DateDigits& t_;
  const TFormatSettings& fs_;
  char buf_[256];
  std::size_t n_ = 0;
};

void TokenWriter::Write(const ParsedDatePattern& parsed, int depth) {
  const char* const f = parsed.Text.data();
  const char* const d = t_.Digits;
  char* p = buf_ + n_;
  for (const DateOp& op : parsed.Ops) {
    switch (op.Kind) {
      case DateOp::Text: p = Put(p, f + op.Pos, op.Len); break;
      case DateOp::DateSep: if (fs_.DateSeparator) p = Put(p, &fs_.DateSeparator, 1); break;
      case DateOp::TimeSep: if (fs_.TimeSeparator) p = Put(p, &fs_.TimeSeparator, 1); break;
      case DateOp::Digits:
        p = Room(p);
        if (op.Len == 2) {
          // Without a branch on the digit, which varies from value to value: a leading zero to be
          // left out is written over by the second digit.
          const int skip = op.Strip & (d[op.From] == '0');
          p[0] = d[op.From + skip];
          p[1] = d[op.From + 1];
          p += 2 - skip;
        } else {
          p = std::copy_n(d + op.From, op.Len, p);
        }
        break;
      case DateOp::Year:
        p = Room(p);
        if (t_.Year > 9999) {
          p = WriteNumber(p, t_.Year, 4);
        } else {
          std::memcpy(p, d + DateDigits::kYear, 4);
          p += 4;
        }
        break;
      case DateOp::Hour12: {
        const int h = t_.Hour % 12 == 0 ? 12 : t_.Hour % 12;
        const int skip = op.Strip & (h < 10);
        const char ones = static_cast<char>('0' + h % 10);
        p = Room(p);
        p[0] = skip ? ones : static_cast<char>('0' + h / 10);
        p[1] = ones;
        p += 2 - skip;
        break;
      }
      case DateOp::Millis: {
        // The leading zeros beyond the digits asked for are left out.
        const char* from = d + DateDigits::kMSec;
        const char* const keep = from + 3 - op.Len;
        while (from < keep && *from == '0') ++from;
        p = std::copy(from, d + DateDigits::kMSec + 3, Room(p));
        break;
      }
      case DateOp::MonthName:
        if (t_.Month >= 1) p = Put(p, op.Long ? fs_.LongMonthNames[t_.Month - 1] : fs_.ShortMonthNames[t_.Month - 1]);
        break;
      case DateOp::DayName: {
        const int weekday = t_.DayOfWeek();
        if (weekday >= 1) p = Put(p, op.Long ? fs_.LongDayNames[weekday - 1] : fs_.ShortDayNames[weekday - 1]);
        break;
      }
      case DateOp::AmPmPair: p = Put(p, f + (t_.Hour >= 12 ? op.Pos + 3 : op.Pos), 2); break;
      case DateOp::APLetter: p = Put(p, f + (t_.Hour >= 12 ? op.Pos + 2 : op.Pos), 1); break;
      case DateOp::AmPmWords: p = Put(p, t_.Hour >= 12 ? fs_.TimePMString : fs_.TimeAMString); break;
      case DateOp::Locale:
        if (depth < kMaxPatternDepth) p = Locale(p, op.Which, depth + 1);
        break;
    }
  }
  n_ = static_cast<std::size_t>(p - buf_);
}

// The locale's patterns: the short or long date, the short or long time, or "c", the short date and
// the long time, the time left out when it is midnight.
char* TokenWriter::Locale(char* p, char which, int depth) {
  switch (which) {
    case 'd': return Nested(p, fs_.ShortDateFormat, depth);
    case 'D': return Nested(p, fs_.LongDateFormat, depth);
    case 't': return Nested(p, fs_.ShortTimeFormat, depth);
    case 'T': return Nested(p, fs_.LongTimeFormat, depth);
    default:
      p = Nested(p, fs_.ShortDateFormat, depth);
      if (t_.Hour || t_.Min || t_.Sec || t_.MSec) {
        p = Put(p, " ", 1);
        p = Nested(p, fs_.LongTimeFormat, depth);
      }
      return p;
  }
}

bool ParseIsoDirect(std::string_view t, const TFormatSettings& fs, TDateTime& value) {
  DateDigits digits;
  if (!ReadServerDigits(t, fs, digits)) return false;
  long long day = 0, ms = 0;
  digits.DayAndTime(day, ms);
  value = Compose(day, ms);
  return true;
}

bool ParseDateTime(std::string_view text, const TFormatSettings& fs, TDateTime& value) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  text = text.substr(b, e - b);
  if (text.empty()) return false;
  if (ParseIsoDirect(text, fs, value)) return true;

  // A date (ISO, else the locale's order), optionally followed by a time.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Reader r(text);
    int y = 0, m = 0, d = 0;
    bool iso = attempt == 0;
    if (!(iso ? ParseIsoDate(r, y, m, d) : ParseLocaleDate(r, fs, y, m, d))) continue;
    if (!IsValidDate(y, m, d)) continue;
    long long day = DaysFromCivil(y, m, d) + kDaysTo1970;
    long long ms = 0;
    if (!r.End()) {
      bool sep = r.SkipBlanks();
      if (!sep && iso && (r.Peek() == 'T' || r.Peek() == 't')) {
        r.Skip();
        sep = true;
      }
      if (!sep || !ParseTime(r, fs, ms)) continue;
      r.SkipBlanks();
      if (!r.End()) continue;
    }
    value = Compose(day, ms);
    return true;
  }
  // A time of day alone.
  Reader r(text);
  long long ms = 0;
  if (!ParseTime(r, fs, ms)) return false;
  r.SkipBlanks();
  if (!r.End()) return false;
  value = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (!IsValidDate(year, month, day)) return false;
  result = static_cast<double>(DaysFromCivil(year, month, day) + kDaysTo1970);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
  long long ms = ((static_cast<long long>(hour) * 60 + min) * 60 + sec) * 1000 + msec;
  result = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r = 0;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r = 0;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  Parts p = Decode(dt);
  year = p.Year;
  month = p.Month;
  day = p.Day;
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  Parts p = Decode(dt);
  hour = p.Hour;
  min = p.Min;
  sec = p.Sec;
  msec = p.MSec;
}

int DayOfWeek(TDateTime dt) { return Decode(dt).DayOfWeek; }

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  double day = std::trunc(date);
  double t = std::fabs(time - std::trunc(time));
  return day < 0 ? day - t : day + t;
}

std::string FormatDateTime(std::string_view pattern, TDateTime dt, const TFormatSettings& fs) {
  std::string out;
  out.reserve(32);
  AppendFormatDateTime(out, pattern, dt, fs);
  return out;
}

void AppendFormatDateTime(std::string& out, std::string_view pattern, TDateTime dt, const TFormatSettings& fs) {
  DateDigits digits(Decode(dt));
  TokenWriter::Append(out, pattern, digits, fs);
}

bool AppendFormatDateTimeText(std::string& out, std::string_view pattern, std::string_view text,
                              const TFormatSettings& fs) {
  // The fields as read give what decoding their day count gives: a day count holds the millisecond
  // of any day of the years 1 to 9999 exactly enough to be rounded back to it.
  DateDigits digits;
  if (!ReadServerDigits(text, fs, digits)) return false;
  TokenWriter::Append(out, pattern, digits, fs);
  return true;
}

bool AppendFormatServerDateTime(std::string& out, std::string_view pattern, std::string_view text,
                                const TFormatSettings& fs) {
  if (AppendFormatDateTimeText(out, pattern, text, fs)) return true;  // nearly every value
  TServerDateText t;
  if (!ReadServerDateText(text, t)) return false;
  if (t.IsBeyondDayCounts()) {
    out += text;
    return true;
  }
  // The fields as read (day 0, 1899-12-30, for a time alone; the offset left aside), the digits below
  // the millisecond cut.
  int msec = 0;
  for (std::size_t i = 0; i < 3; ++i) msec = msec * 10 + (i < t.Fraction.size() ? t.Fraction[i] - '0' : 0);
  DateDigits digits = t.HasDate() ? DateDigits(t.Year, t.Month, t.Day, t.Hour, t.Min, t.Sec, msec)
                                  : DateDigits(1899, 12, 30, t.Hour, t.Min, t.Sec, msec);
  TokenWriter::Append(out, pattern, digits, fs);
  return true;
}

bool TryReadServerDate(std::string_view text, int& year, int& month, int& day, const TFormatSettings& fs) {
  TServerDateText t;
  if (!ReadDayCountText(text, fs, t)) return false;
  year = t.Year;
  month = t.Month;
  day = t.Day;
  return true;
}

bool IsServerDateTextAfterYear9999(std::string_view text) {
  // Most texts show a year of four digits or none by their fifth character.
  if (text.size() < 11 || static_cast<unsigned>(text[4] - '0') > 9u) return false;
  TServerDateText t;
  return ReadServerDateText(text, t) && t.IsAfterYear9999();
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
  // A locale's order of the fields could read a long year as another day.
  if (IsServerDateTextAfterYear9999(text)) return false;
  return ParseDateTime(text, fs, value);
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs) {
  TDateTime v = 0;
  if (!TryStrToDateTime(text, v, fs))
    throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
  return v;
}
