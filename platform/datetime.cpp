// Day-count date/times: encoding, decoding, patterns and parsing.
#include "datetime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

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

// The longest text WriteNumber gives for the fields of date patterns (at most four digits asked for).
constexpr std::size_t kMaxNumberWidth = 10;

void AppendNumber(std::string& out, int v, int minDigits) {
  char buf[16];
  out.append(buf, static_cast<std::size_t>(WriteNumber(buf, v, std::min(minDigits, 16)) - buf));
}

// A date/time pattern cut once into what it writes: literal text, separators, fields and am/pm
// markers. An export formats every value with the same few patterns, so the last few are kept.
struct DateOp {
  enum TKind : char { Text, DateSep, TimeSep, Field, Marker };
  // The am/pm markers: "am/pm", "a/p", "ampm" (the locale's words), "aaaa", "aaa" (day names).
  enum TMarker : char { AmPmPair, APLetter, AmPmWords, LongDay, ShortDay };
  TKind Kind = Text;
  char Token = 0;            // Field: 'Y', 'M', 'N', 'D', 'H', 'S', 'Z', 'T' or 'C'; Marker: a TMarker
  bool TwelveHour = false;   // an 'H' field with an am/pm marker after it
  std::size_t Count = 0;     // Field: the letters of the run
  std::size_t Pos = 0;       // Text and Marker: where it stands in the pattern
  std::size_t Len = 0;       // Text: its length
};

struct ParsedDatePattern {
  std::string Text;
  std::vector<DateOp> Ops;
  // Numbers, separators and text only (no names, markers or other patterns): written in place into
  // room for its longest result, MaxLength.
  bool Simple = false;
  std::size_t MaxLength = 0;
  // No field writes one of the locale's patterns ("c", "t", "tt", "ddddd", "dddddd"): a server text is
  // written straight from its digits (WriteIsoText).
  bool FromDigits = false;
  // Fields of a fixed number of digits (yyyy, yy, mm, dd, hh on the 24-hour clock, nn, ss, zzz), text
  // and separators only: a server text's result is Bytes with runs of its digits copied over them
  // (WriteFixedIso). Made on first use for the separators it holds.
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

// True for the fields that write a number (the others write names or another pattern).
bool IsNumberField(char token, std::size_t count) {
  switch (token) {
    case 'Y': case 'H': case 'N': case 'S': case 'Z': return true;
    case 'M': case 'D': return count <= 2;
    default: return false;
  }
}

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
  auto add = [&p](DateOp::TKind kind, char token, std::size_t count = 0, std::size_t pos = 0) {
    DateOp op;
    op.Kind = kind;
    op.Token = token;
    op.Count = count;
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
        add(DateOp::DateSep, 0);
      else if (c == ':')
        add(DateOp::TimeSep, 0);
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
      case 'Y': case 'M': case 'N': case 'D': case 'S': case 'Z': case 'T': case 'C':
        add(DateOp::Field, token, count);
        break;
      case 'H':
        add(DateOp::Field, token, count)->TwelveHour = TwelveHourClock(f, next);
        break;
      case 'A': {
        // The marker that starts here, else the letter as written.
        static const struct { const char* Word; DateOp::TMarker Marker; } markers[] = {
            {"am/pm", DateOp::AmPmPair}, {"a/p", DateOp::APLetter}, {"ampm", DateOp::AmPmWords},
            {"aaaa", DateOp::LongDay},   {"aaa", DateOp::ShortDay}};
        std::size_t len = 1;
        for (const auto& m : markers) {
          if (StartsNoCase(f, i, m.Word)) {
            add(DateOp::Marker, m.Marker, 0, i);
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
  p.Simple = true;
  p.FromDigits = true;
  p.Fixed.Made = false;
  p.MaxLength = 0;
  for (const DateOp& op : p.Ops) {
    if (op.Kind == DateOp::Field && (op.Token == 'T' || op.Token == 'C' || (op.Token == 'D' && op.Count >= 5)))
      p.FromDigits = false;
    switch (op.Kind) {
      case DateOp::Text: p.MaxLength += op.Len; break;
      case DateOp::DateSep: case DateOp::TimeSep: p.MaxLength += 1; break;
      case DateOp::Field:
        if (IsNumberField(op.Token, op.Count))
          p.MaxLength += kMaxNumberWidth;
        else
          p.Simple = false;
        break;
      case DateOp::Marker: p.Simple = false; break;
    }
  }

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

class DateFormatter {
public:
  DateFormatter(TDateTime dt, const TFormatSettings& fs) : p_(Decode(dt)), fs_(fs) {}
  DateFormatter(const Parts& parts, const TFormatSettings& fs) : p_(parts), fs_(fs) {}

  void Append(std::string& out, std::string_view pattern, int depth) {
    const ParsedDatePattern& parsed = ParseDatePattern(pattern, depth);
    if (parsed.Simple) {
      WriteSimple(out, parsed);
      return;
    }
    const std::string& f = parsed.Text;
    for (const DateOp& op : parsed.Ops) {
      switch (op.Kind) {
        case DateOp::Text:
          if (op.Len == 1)
            out += f[op.Pos];
          else
            out.append(f, op.Pos, op.Len);
          break;
        case DateOp::DateSep:
          if (fs_.DateSeparator) out += fs_.DateSeparator;
          break;
        case DateOp::TimeSep:
          if (fs_.TimeSeparator) out += fs_.TimeSeparator;
          break;
        case DateOp::Field:
          AppendField(out, op, depth);
          break;
        case DateOp::Marker:
          AppendMarker(out, f, op);
          break;
      }
    }
  }

private:
  // A pattern of numbers, separators and text only, written in place.
  void WriteSimple(std::string& out, const ParsedDatePattern& parsed) {
    const std::size_t start = out.size();
    out.resize(start + parsed.MaxLength);
    char* p = out.data() + start;
    const char* const f = parsed.Text.data();
    for (const DateOp& op : parsed.Ops) {
      switch (op.Kind) {
        case DateOp::Text:
          if (op.Len == 1)
            *p++ = f[op.Pos];
          else
            p = std::copy_n(f + op.Pos, op.Len, p);
          break;
        case DateOp::DateSep:
          if (fs_.DateSeparator) *p++ = fs_.DateSeparator;
          break;
        case DateOp::TimeSep:
          if (fs_.TimeSeparator) *p++ = fs_.TimeSeparator;
          break;
        case DateOp::Field: {
          int value = 0, minDigits = 0;
          NumberOf(op, value, minDigits);
          p = WriteNumber(p, value, minDigits);
          break;
        }
        case DateOp::Marker:  // not in a simple pattern
          break;
      }
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
  }

  // The value and the least number of digits of a field that writes a number (IsNumberField).
  void NumberOf(const DateOp& op, int& value, int& minDigits) const {
    const int count = static_cast<int>(std::min<std::size_t>(op.Count, 4));
    switch (op.Token) {
      case 'Y':
        value = count <= 2 ? p_.Year % 100 : p_.Year;
        minDigits = count <= 2 ? 2 : 4;
        break;
      case 'M':
        value = p_.Month;
        minDigits = count;
        break;
      case 'D':
        value = p_.Day;
        minDigits = count;
        break;
      case 'H':
        value = p_.Hour;
        if (op.TwelveHour) {
          if (value == 0)
            value = 12;
          else if (value > 12)
            value -= 12;
        }
        minDigits = count >= 2 ? 2 : 1;
        break;
      case 'N':
        value = p_.Min;
        minDigits = count >= 2 ? 2 : 1;
        break;
      case 'S':
        value = p_.Sec;
        minDigits = count >= 2 ? 2 : 1;
        break;
      case 'Z':
        value = p_.MSec;
        minDigits = count >= 3 ? 3 : count;
        break;
      default:
        value = 0;
        minDigits = 1;
        break;
    }
  }

  void AppendField(std::string& out, const DateOp& op, int depth) {
    const std::size_t count = op.Count;
    if (IsNumberField(op.Token, count)) {
      int value = 0, minDigits = 0;
      NumberOf(op, value, minDigits);
      AppendNumber(out, value, minDigits);
      return;
    }
    switch (op.Token) {
      case 'M':
        if (p_.Month >= 1)
          out += count == 3 ? fs_.ShortMonthNames[p_.Month - 1] : fs_.LongMonthNames[p_.Month - 1];
        break;
      case 'D':
        if (count <= 4) {
          if (p_.DayOfWeek >= 1)
            out += count == 3 ? fs_.ShortDayNames[p_.DayOfWeek - 1] : fs_.LongDayNames[p_.DayOfWeek - 1];
        } else if (depth < kMaxPatternDepth) {
          Append(out, count == 5 ? fs_.ShortDateFormat : fs_.LongDateFormat, depth + 1);
        }
        break;
      case 'T':
        if (depth < kMaxPatternDepth)
          Append(out, count == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, depth + 1);
        break;
      case 'C':
        if (depth < kMaxPatternDepth) {
          Append(out, fs_.ShortDateFormat, depth + 1);
          if (p_.Hour || p_.Min || p_.Sec || p_.MSec) {
            out += ' ';
            Append(out, fs_.LongTimeFormat, depth + 1);
          }
        }
        break;
    }
  }

  // An am/pm marker: the pattern's own letters ("am/pm", "a/p"), the locale's words, or day names.
  void AppendMarker(std::string& out, const std::string& f, const DateOp& op) {
    const bool pm = p_.Hour >= 12;
    const std::size_t i = op.Pos;
    switch (static_cast<DateOp::TMarker>(op.Token)) {
      case DateOp::AmPmPair:
        out.append(f, pm ? i + 3 : i, 2);
        break;
      case DateOp::APLetter:
        out += f[pm ? i + 2 : i];
        break;
      case DateOp::AmPmWords:
        out += pm ? fs_.TimePMString : fs_.TimeAMString;
        break;
      case DateOp::LongDay:
        if (p_.DayOfWeek >= 1) out += fs_.LongDayNames[p_.DayOfWeek - 1];
        break;
      case DateOp::ShortDay:
        if (p_.DayOfWeek >= 1) out += fs_.ShortDayNames[p_.DayOfWeek - 1];
        break;
    }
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

// The server's form of a date or time stamp as read in place: its fields, and its digits laid out as
// "yyyy-mm-dd hh:nn:ss.zzz" (the time's missing fields as zeros, the fraction cut or filled to three
// digits), from which patterns copy their number fields.
struct IsoText {
  static constexpr int kYear = 0, kMonth = 5, kDay = 8, kHour = 11, kMin = 14, kSec = 17, kMSec = 20;
  char Digits[23];
  int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
};

// The server's form of a date or time stamp, "yyyy-mm-dd" or "yyyy-mm-dd hh:nn[:ss[.fraction]]",
// read directly. False (and the full parser decides) for any other text, an invalid date or time,
// and a long time format whose field text could read the ":" separators differently.
bool ReadIsoText(std::string_view t, const TFormatSettings& fs, IsoText& r) {
  const char* const s = t.data();
  const std::size_t size = t.size();
  auto digit = [s](std::size_t i) { return static_cast<unsigned>(s[i] - '0') <= 9u; };
  auto two = [s](std::size_t i) { return (s[i] - '0') * 10 + (s[i + 1] - '0'); };
  if (size < 10 || s[4] != '-' || s[7] != '-' || !digit(0) || !digit(1) || !digit(2) || !digit(3) || !digit(5) ||
      !digit(6) || !digit(8) || !digit(9))
    return false;
  r.Year = two(0) * 100 + two(2);
  r.Month = two(5);
  r.Day = two(8);
  if (!IsValidDate(r.Year, r.Month, r.Day)) return false;
  std::copy_n(s, 10, r.Digits);
  if (size == 10) {
    std::copy_n(" 00:00:00.000", 13, r.Digits + 10);
    r.Hour = r.Min = r.Sec = r.MSec = 0;
    return true;
  }
  if (size < 16 || s[10] != ' ' || s[13] != ':' || !digit(11) || !digit(12) || !digit(14) || !digit(15)) return false;
  r.Hour = two(11);
  r.Min = two(14);
  std::copy_n(s + 10, 6, r.Digits + 10);
  std::copy_n(":00.000", 7, r.Digits + 16);
  r.Sec = r.MSec = 0;
  if (size > 16) {
    if (size < 19 || s[16] != ':' || !digit(17) || !digit(18)) return false;
    r.Sec = two(17);
    r.Digits[17] = s[17];
    r.Digits[18] = s[18];
    if (size > 19) {
      if (s[19] != '.' || size == 20) return false;
      for (std::size_t i = 20; i < size; ++i) {
        if (!digit(i)) return false;
        if (i < 23) r.Digits[i] = s[i];  // digits below the millisecond are cut
      }
      r.MSec = (r.Digits[20] - '0') * 100 + (r.Digits[21] - '0') * 10 + (r.Digits[22] - '0');
    }
  }
  if (r.Hour > 23 || r.Min > 59 || r.Sec > 59) return false;
  return TimeFormatReadsColons(fs);
}

// The calendar day (a day count) and the time of day in ms of a server text.
void DayAndTime(const IsoText& iso, long long& day, long long& ms) {
  day = DaysFromCivil(iso.Year, iso.Month, iso.Day) + kDaysTo1970;
  ms = ((static_cast<long long>(iso.Hour) * 60 + iso.Min) * 60 + iso.Sec) * 1000 + iso.MSec;
}

// Its fields as those of the day count.
Parts PartsOf(const IsoText& iso) {
  long long day = 0, ms = 0;
  DayAndTime(iso, day, ms);
  Parts parts;
  parts.Year = iso.Year;
  parts.Month = iso.Month;
  parts.Day = iso.Day;
  SetTimeAndWeekday(parts, day, ms);
  return parts;
}

// Where a field of a fixed number of digits comes from in IsoText::Digits; false for the others.
bool FixedDigits(const DateOp& op, int& from, int& len) {
  const std::size_t count = op.Count;
  switch (op.Token) {
    case 'Y': from = count <= 2 ? IsoText::kYear + 2 : IsoText::kYear; len = count <= 2 ? 2 : 4; return true;
    case 'M': from = IsoText::kMonth; len = 2; return count == 2;
    case 'D': from = IsoText::kDay; len = 2; return count == 2;
    case 'H': from = IsoText::kHour; len = 2; return count >= 2 && !op.TwelveHour;
    case 'N': from = IsoText::kMin; len = 2; return count >= 2;
    case 'S': from = IsoText::kSec; len = 2; return count >= 2;
    case 'Z': from = IsoText::kMSec; len = 3; return count >= 3;
    default: return false;
  }
}

// The fixed form of a pattern for the locale's separators (ParsedDatePattern::Fixed), made again when
// they change.
const ParsedDatePattern::TFixed& FixedForm(const ParsedDatePattern& parsed, const TFormatSettings& fs) {
  ParsedDatePattern::TFixed& fx = parsed.Fixed;
  if (fx.Made && fx.DateSeparator == fs.DateSeparator && fx.TimeSeparator == fs.TimeSeparator) return fx;
  fx.Made = true;
  fx.Usable = parsed.FromDigits;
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
      case DateOp::Field: {
        int from = 0, len = 0;
        if (!FixedDigits(op, from, len)) {
          fx.Usable = false;
          break;
        }
        const std::size_t to = fx.Bytes.size();
        ParsedDatePattern::TCopy* last = fx.Copies.empty() ? nullptr : &fx.Copies.back();
        if (last && last->To + last->Len == to && last->From + last->Len == from)
          last->Len = static_cast<unsigned char>(last->Len + len);
        else
          fx.Copies.push_back({static_cast<unsigned char>(to), static_cast<unsigned char>(from),
                               static_cast<unsigned char>(len)});
        fx.Bytes.append(static_cast<std::size_t>(len), '0');
        break;
      }
      case DateOp::Marker:
        fx.Usable = false;
        break;
    }
  }
  // Positions are kept in a byte.
  if (fx.Bytes.size() > 255) fx.Usable = false;
  return fx;
}

// A pattern of fixed fields (ParsedDatePattern::Fixed) written for a server text; false (nothing
// appended) for any other pattern.
bool WriteFixedIso(std::string& out, const ParsedDatePattern& parsed, const IsoText& t, const TFormatSettings& fs) {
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

// A pattern without the locale's patterns in it (ParsedDatePattern::FromDigits) written for a server
// text: number fields copied from its digits, names and markers from its fields, the whole result
// put together on the stack and appended once. False (nothing appended) when it would not fit.
bool WriteIsoText(std::string& out, const ParsedDatePattern& parsed, const IsoText& t, const TFormatSettings& fs) {
  char buf[256];
  char* p = buf;
  char* const end = buf + sizeof buf;
  const char* const f = parsed.Text.data();
  const char* const d = t.Digits;
  int weekday = 0;
  auto dayName = [&](bool isLong) -> const std::string& {
    if (!weekday) weekday = WeekdayOf(DaysFromCivil(t.Year, t.Month, t.Day) + kDaysTo1970);
    return isLong ? fs.LongDayNames[weekday - 1] : fs.ShortDayNames[weekday - 1];
  };
  auto put = [&p, end](const char* s, std::size_t n) {
    if (static_cast<std::size_t>(end - p) < n) return false;
    p = std::copy_n(s, n, p);
    return true;
  };
  // Two digits, or without the leading zero.
  auto two = [&p, d](int at, bool strip) {
    if (!strip || d[at] != '0') *p++ = d[at];
    *p++ = d[at + 1];
  };
  constexpr std::ptrdiff_t kNumberRoom = 4;
  for (const DateOp& op : parsed.Ops) {
    switch (op.Kind) {
      case DateOp::Text:
        if (!put(f + op.Pos, op.Len)) return false;
        break;
      case DateOp::DateSep:
        if (fs.DateSeparator && !put(&fs.DateSeparator, 1)) return false;
        break;
      case DateOp::TimeSep:
        if (fs.TimeSeparator && !put(&fs.TimeSeparator, 1)) return false;
        break;
      case DateOp::Field: {
        const bool one = op.Count == 1;
        if (IsNumberField(op.Token, op.Count) && end - p < kNumberRoom) return false;
        switch (op.Token) {
          case 'Y':
            if (op.Count <= 2)
              two(IsoText::kYear + 2, false);
            else
              p = std::copy_n(d + IsoText::kYear, 4, p);
            break;
          case 'M':
            if (op.Count <= 2) {
              two(IsoText::kMonth, one);
            } else {
              const std::string& name = op.Count == 3 ? fs.ShortMonthNames[t.Month - 1] : fs.LongMonthNames[t.Month - 1];
              if (!put(name.data(), name.size())) return false;
            }
            break;
          case 'D':
            if (op.Count <= 2) {
              two(IsoText::kDay, one);
            } else {
              const std::string& name = dayName(op.Count == 4);
              if (!put(name.data(), name.size())) return false;
            }
            break;
          case 'H':
            if (op.TwelveHour) {
              const int h = t.Hour % 12 == 0 ? 12 : t.Hour % 12;
              if (h >= 10 || !one) *p++ = static_cast<char>('0' + h / 10);
              *p++ = static_cast<char>('0' + h % 10);
            } else {
              two(IsoText::kHour, one);
            }
            break;
          case 'N':
            two(IsoText::kMin, one);
            break;
          case 'S':
            two(IsoText::kSec, one);
            break;
          case 'Z': {
            // At least as many digits as letters (three at most), the leading zeros beyond them left out.
            int from = IsoText::kMSec;
            const int keep = op.Count >= 3 ? 3 : static_cast<int>(op.Count);
            while (from < IsoText::kMSec + 3 - keep && d[from] == '0') ++from;
            p = std::copy(d + from, d + IsoText::kMSec + 3, p);
            break;
          }
          default:
            break;
        }
        break;
      }
      case DateOp::Marker: {
        const bool pm = t.Hour >= 12;
        const std::size_t i = op.Pos;
        bool fits = true;
        switch (static_cast<DateOp::TMarker>(op.Token)) {
          case DateOp::AmPmPair: fits = put(f + (pm ? i + 3 : i), 2); break;
          case DateOp::APLetter: fits = put(f + (pm ? i + 2 : i), 1); break;
          case DateOp::AmPmWords: {
            const std::string& word = pm ? fs.TimePMString : fs.TimeAMString;
            fits = put(word.data(), word.size());
            break;
          }
          case DateOp::LongDay:
          case DateOp::ShortDay: {
            const std::string& name = dayName(op.Token == DateOp::LongDay);
            fits = put(name.data(), name.size());
            break;
          }
        }
        if (!fits) return false;
        break;
      }
    }
  }
  out.append(buf, static_cast<std::size_t>(p - buf));
  return true;
}

bool ParseIsoDirect(std::string_view t, const TFormatSettings& fs, TDateTime& value) {
  IsoText iso;
  if (!ReadIsoText(t, fs, iso)) return false;
  long long day = 0, ms = 0;
  DayAndTime(iso, day, ms);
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
  DateFormatter f(dt, fs);
  f.Append(out, pattern.empty() ? std::string_view("c") : pattern, 0);
}

bool AppendFormatDateTimeText(std::string& out, std::string_view pattern, std::string_view text,
                              const TFormatSettings& fs) {
  // The fields as read give what decoding their day count gives: a day count holds the millisecond
  // of any day of the years 1 to 9999 exactly enough to be rounded back to it.
  IsoText iso;
  if (!ReadIsoText(text, fs, iso)) return false;
  const std::string_view p = pattern.empty() ? std::string_view("c") : pattern;
  const ParsedDatePattern& parsed = ParseDatePattern(p, 0);
  if (parsed.FromDigits && (WriteFixedIso(out, parsed, iso, fs) || WriteIsoText(out, parsed, iso, fs))) return true;
  DateFormatter f(PartsOf(iso), fs);
  f.Append(out, p, 0);
  return true;
}

bool TryReadServerDate(std::string_view text, int& year, int& month, int& day, const TFormatSettings& fs) {
  IsoText iso;
  if (!ReadIsoText(text, fs, iso)) return false;
  year = iso.Year;
  month = iso.Month;
  day = iso.Day;
  return true;
}

bool IsServerDateTextAfterYear9999(std::string_view text) {
  auto digit = [&](std::size_t i) { return i < text.size() && static_cast<unsigned>(text[i] - '0') <= 9u; };
  std::size_t i = 0;
  while (digit(i)) ++i;
  const std::size_t yearDigits = i;
  if (yearDigits < 5 || text[0] == '0') return false;
  if (!(i + 6 <= text.size() && text[i] == '-' && digit(i + 1) && digit(i + 2) && text[i + 3] == '-' && digit(i + 4) &&
        digit(i + 5)))
    return false;
  const int month = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
  const int day = (text[i + 4] - '0') * 10 + (text[i + 5] - '0');
  // The leap years of the Gregorian calendar follow from the year's last four digits.
  const int last4 = std::stoi(std::string(text.substr(yearDigits - 4, 4)));
  const int leapYear = last4 % 400 == 0 ? 2000 : last4 % 100 == 0 ? 1900 : last4 % 4 == 0 ? 2004 : 2001;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(leapYear, month)) return false;
  i += 6;
  if (i == text.size()) return true;
  // A time of day and an offset: "hh:nn[:ss[.fraction]][+hh[:nn]]".
  if (text[i] != ' ' && text[i] != 'T') return false;
  if (!(digit(i + 1) && digit(i + 2) && i + 3 < text.size() && text[i + 3] == ':')) return false;
  for (std::size_t k = i + 1; k < text.size(); ++k) {
    const char c = text[k];
    if (!(digit(k) || c == ':' || c == '.' || c == '+' || c == '-')) return false;
  }
  return true;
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
