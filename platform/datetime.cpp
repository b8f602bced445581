// Day-count date/times: encoding, decoding, patterns and parsing.
#include "datetime.h"

#include <cmath>
#include <ctime>

#include "exceptions.h"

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

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeap(y)) ? 29 : days[m - 1];
}

// A day count split into its calendar day and its time of day in milliseconds (rounded; a time
// that rounds up to 24:00 moves to the next day). False for values outside any calendar.
bool Split(TDateTime dt, long long& day, long long& ms) {
  day = 0;
  ms = 0;
  if (!std::isfinite(dt) || std::fabs(dt) > 1e9) return false;
  double whole = std::trunc(dt);
  day = static_cast<long long>(whole);
  ms = std::llround(std::fabs(dt - whole) * static_cast<double>(kMsPerDay));
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    day += 1;
  }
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

Parts Decode(TDateTime dt) {
  Parts p;
  long long day, ms;
  if (!Split(dt, day, ms)) return p;
  CivilFromDays(day - kDaysTo1970, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Min = static_cast<int>(ms / 60000 % 60);
  p.Sec = static_cast<int>(ms / 1000 % 60);
  p.MSec = static_cast<int>(ms % 1000);
  p.DayOfWeek = static_cast<int>(((day % 7 + 7) % 7 + 6) % 7 + 1);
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

void AppendNumber(std::string& out, int v, int minDigits) {
  char buf[12];
  int n = 0;
  unsigned u = v < 0 ? 0u : static_cast<unsigned>(v);
  do {
    buf[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  for (int i = n; i < minDigits; ++i) out += '0';
  while (n) out += buf[--n];
}

class DateFormatter {
public:
  DateFormatter(TDateTime dt, const TFormatSettings& fs) : p_(Decode(dt)), fs_(fs) {}

  void Append(std::string& out, std::string_view f, int depth) {
    char lastToken = 0;
    std::size_t i = 0;
    while (i < f.size()) {
      const char c = f[i];
      if (c == '"' || c == '\'') {
        std::size_t j = f.find(c, i + 1);
        if (j == std::string_view::npos) {
          out.append(f.substr(i + 1));
          return;
        }
        out.append(f.substr(i + 1, j - i - 1));
        i = j + 1;
        continue;
      }
      if (!IsLetter(c)) {
        if (c == '/') {
          if (fs_.DateSeparator) out += fs_.DateSeparator;
        } else if (c == ':') {
          if (fs_.TimeSeparator) out += fs_.TimeSeparator;
        } else {
          out += c;
        }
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
        case 'Y':
          if (count <= 2)
            AppendNumber(out, p_.Year % 100, 2);
          else
            AppendNumber(out, p_.Year, 4);
          break;
        case 'M':
          if (count <= 2)
            AppendNumber(out, p_.Month, static_cast<int>(count));
          else if (p_.Month >= 1)
            out += count == 3 ? fs_.ShortMonthNames[p_.Month - 1] : fs_.LongMonthNames[p_.Month - 1];
          break;
        case 'D':
          if (count <= 2)
            AppendNumber(out, p_.Day, static_cast<int>(count));
          else if (count <= 4) {
            if (p_.DayOfWeek >= 1)
              out += count == 3 ? fs_.ShortDayNames[p_.DayOfWeek - 1] : fs_.LongDayNames[p_.DayOfWeek - 1];
          } else if (depth < 2) {
            Append(out, count == 5 ? fs_.ShortDateFormat : fs_.LongDateFormat, depth + 1);
          }
          break;
        case 'H': {
          int h = p_.Hour;
          if (TwelveHourClock(f, next)) {
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          AppendNumber(out, h, count >= 2 ? 2 : 1);
          break;
        }
        case 'N':
          AppendNumber(out, p_.Min, count >= 2 ? 2 : 1);
          break;
        case 'S':
          AppendNumber(out, p_.Sec, count >= 2 ? 2 : 1);
          break;
        case 'Z':
          AppendNumber(out, p_.MSec, count >= 3 ? 3 : static_cast<int>(count));
          break;
        case 'T':
          if (depth < 2) Append(out, count == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth + 1);
          break;
        case 'C':
          if (depth < 2) {
            Append(out, fs_.ShortDateFormat, depth + 1);
            if (p_.Hour || p_.Min || p_.Sec || p_.MSec) {
              out += ' ';
              Append(out, fs_.LongTimeFormat, depth + 1);
            }
          }
          break;
        case 'A':
          i = AmPm(out, f, i);
          continue;
        default:
          out.append(f.substr(i, count));  // letters without a meaning are copied
          break;
      }
      i = next;
    }
  }

private:
  // True when the first am/pm marker after an hour field comes before the next hour field.
  static bool TwelveHourClock(std::string_view f, std::size_t pos) {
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

  // Writes an "a" field starting at f[i]; returns the position after it.
  std::size_t AmPm(std::string& out, std::string_view f, std::size_t i) {
    const bool pm = p_.Hour >= 12;
    if (StartsNoCase(f, i, "am/pm")) {
      out.append(f.substr(pm ? i + 3 : i, 2));
      return i + 5;
    }
    if (StartsNoCase(f, i, "a/p")) {
      out += f[pm ? i + 2 : i];
      return i + 3;
    }
    if (StartsNoCase(f, i, "ampm")) {
      out += pm ? fs_.TimePMString : fs_.TimeAMString;
      return i + 4;
    }
    if (StartsNoCase(f, i, "aaaa")) {
      if (p_.DayOfWeek >= 1) out += fs_.LongDayNames[p_.DayOfWeek - 1];
      return i + 4;
    }
    if (StartsNoCase(f, i, "aaa")) {
      if (p_.DayOfWeek >= 1) out += fs_.ShortDayNames[p_.DayOfWeek - 1];
      return i + 3;
    }
    out += f[i];
    return i + 1;
  }

  Parts p_;
  const TFormatSettings& fs_;
};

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
  PatternPieces p;
  CutPattern(fs.ShortDateFormat, p);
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

// "h:n[:s[.fraction]]" followed by an AM/PM word or an offset; the time of day in milliseconds
// (86400000 when a fraction rounds up to midnight).
bool ParseTime(Reader& r, const TFormatSettings& fs, long long& ms) {
  // The literal text after the hour, minute and second fields of the long time format
  // ("hh時nn分ss秒") is read besides ":" and the locale's time separator.
  PatternPieces p;
  CutPattern(fs.LongTimeFormat, p);
  std::string_view afterHour, afterMin, afterSec;
  for (int i = 0; i < p.Count; ++i) {
    const char f = p.Field[i];
    if (f == 'h') afterHour = p.Gap[i + 1];
    if (f == 'n' || (f == 'm' && i > 0 && p.Field[i - 1] == 'h')) afterMin = p.Gap[i + 1];
    if (f == 's') afterSec = p.Gap[i + 1];
  }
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
        if (count < 3)
          frac = frac * 10 + digit;
        else if (count == 3 && digit >= 5)
          frac += 1;  // half away from zero at the millisecond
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

bool ParseDateTime(std::string_view text, const TFormatSettings& fs, TDateTime& value) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  text = text.substr(b, e - b);
  if (text.empty()) return false;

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
    if (ms >= kMsPerDay) {
      ms -= kMsPerDay;
      ++day;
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
  DateFormatter f(dt, fs);
  f.Append(out, pattern.empty() ? std::string_view("c") : pattern, 0);
  return out;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
  return ParseDateTime(text, fs, value);
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs) {
  TDateTime v = 0;
  if (!TryStrToDateTime(text, v, fs))
    throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
  return v;
}
