/*
 * Reads the date and time stamp texts the server prints in the SQL, German and Postgres DateStyle
 * forms, and writes them again in ISO order. Small readers each check one piece at a position and
 * move the position only when they succeed. The form readers chain them into year, month, day and
 * time slices of the input. AppendIsoDateText picks the form from the style that FromReport
 * decoded and accepts only nothing or " BC" after the parsed part.
 */
#include "PgDateStyle.h"

#include <array>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Two digits at pos, moved past.
bool ReadTwo(std::string_view s, std::size_t& pos, std::string_view& out) {
  // The size is checked before indexing, so a text that ends after one digit fails instead of
  // reading past its end; on failure pos stays where it was.
  if (s.size() < pos + 2 || !IsDigit(s[pos]) || !IsDigit(s[pos + 1])) return false;
  out = s.substr(pos, 2);
  pos += 2;
  return true;
}

// The year's digits at pos (four or more), moved past.
bool ReadYear(std::string_view s, std::size_t& pos, std::string_view& out) {
  std::size_t end = pos;
  while (end < s.size() && IsDigit(s[end])) ++end;
  // Fewer than four digits fails, so a two-digit year is refused; longer years are kept as they
  // stand.
  if (end - pos < 4) return false;
  out = s.substr(pos, end - pos);
  pos = end;
  return true;
}

bool Expect(std::string_view s, std::size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

// "hh:nn:ss[.fraction]" at pos, moved past.
bool ReadTime(std::string_view s, std::size_t& pos, std::string_view& out) {
  const std::size_t start = pos;
  std::string_view part;
  if (!ReadTwo(s, pos, part) || !Expect(s, pos, ':') || !ReadTwo(s, pos, part) || !Expect(s, pos, ':') ||
      !ReadTwo(s, pos, part))
    return false;
  if (pos < s.size() && s[pos] == '.') {
    // digits is the first position after the dot, so a dot with no digit after it leaves pos equal
    // to digits and fails the whole time.
    const std::size_t digits = ++pos;
    while (pos < s.size() && IsDigit(s[pos])) ++pos;
    if (pos == digits) return false;
  }
  out = s.substr(start, pos - start);
  return true;
}

// The month of its English abbreviation ("Jan" .. "Dec") at pos as two digits, moved past.
bool ReadMonthName(std::string_view s, std::size_t& pos, std::string_view& out) {
  static constexpr std::array<std::string_view, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Month m, counted from zero, maps to the two characters at 2*m: index 8 ("Sep") gives "09".
  static constexpr std::string_view digits = "010203040506070809101112";
  for (std::size_t m = 0; m < names.size(); ++m)
    if (s.substr(pos, 3) == names[m]) {
      out = digits.substr(2 * m, 2);
      pos += 3;
      return true;
    }
  return false;
}

struct Fields {
  std::string_view Year, Month, Day, Time;
};

// "dd<sep>mm<sep>yyyy" (or month first), then " hh:nn:ss[.fraction]" where the text goes on.
bool ReadNumericForm(std::string_view s, std::size_t& pos, char sep, bool dayFirst, Fields& f) {
  std::string_view a, b;
  if (!ReadTwo(s, pos, a) || !Expect(s, pos, sep) || !ReadTwo(s, pos, b) || !Expect(s, pos, sep) ||
      !ReadYear(s, pos, f.Year))
    return false;
  f.Day = dayFirst ? a : b;
  f.Month = dayFirst ? b : a;
  // The time is read only where a space is followed by a digit, so a trailing " BC" is left for
  // the caller's era check.
  if (pos + 1 < s.size() && s[pos] == ' ' && IsDigit(s[pos + 1])) {
    ++pos;
    return ReadTime(s, pos, f.Time);
  }
  return true;
}

// "Dow Mon dd hh:nn:ss[.fraction] yyyy" (or "Dow dd Mon ..." with the day first).
bool ReadPostgresStamp(std::string_view s, std::size_t& pos, bool dayFirst, Fields& f) {
  // The caller takes this path only for texts longer than three characters that do not start with
  // a digit, so skipping the weekday abbreviation cannot pass the end.
  pos += 3;  // the day of the week
  if (!Expect(s, pos, ' ')) return false;
  if (dayFirst ? !ReadTwo(s, pos, f.Day) || !Expect(s, pos, ' ') || !ReadMonthName(s, pos, f.Month)
               : !ReadMonthName(s, pos, f.Month) || !Expect(s, pos, ' ') || !ReadTwo(s, pos, f.Day))
    return false;
  return Expect(s, pos, ' ') && ReadTime(s, pos, f.Time) && Expect(s, pos, ' ') && ReadYear(s, pos, f.Year);
}

}  // namespace

TPgDateStyle TPgDateStyle::FromReport(std::string_view reported) {
  TPgDateStyle st;
  st.Reported.assign(reported);
  const std::size_t comma = reported.find(',');
  const std::string_view form = reported.substr(0, comma);
  std::string_view order = comma == std::string_view::npos ? std::string_view() : reported.substr(comma + 1);
  while (!order.empty() && order.front() == ' ') order.remove_prefix(1);
  if (form == "ISO") st.Form = ISO;
  else if (form == "SQL") st.Form = SQL;
  else if (form == "German") st.Form = German;
  else if (form == "Postgres") st.Form = Postgres;
  else st.Form = Unknown;
  // An order other than the three known ones, or no comma at all, makes the whole style Unknown
  // even when the form was recognized; MDY and YMD both leave DayFirst false.
  if (order == "DMY") st.DayFirst = true;
  else if (order != "MDY" && order != "YMD") st.Form = Unknown;
  return st;
}

bool AppendIsoDateText(const TPgDateStyle& style, std::string_view text, std::string& out) {
  // The infinity texts are the same in every style and pass through unchanged, as does any text in
  // the ISO style.
  if (text == "infinity" || text == "-infinity" || style.Form == TPgDateStyle::ISO) {
    out.append(text);
    return true;
  }
  Fields f;
  std::size_t pos = 0;
  bool read = false;
  switch (style.Form) {
    case TPgDateStyle::SQL: read = ReadNumericForm(text, pos, '/', style.DayFirst, f); break;
    // German always puts the day first, whatever order the report names.
    case TPgDateStyle::German: read = ReadNumericForm(text, pos, '.', true, f); break;
    case TPgDateStyle::Postgres:
      // In the Postgres form a leading non-digit is a weekday abbreviation; a leading digit means
      // the numeric form with dashes.
      read = text.size() > 3 && !IsDigit(text[0]) ? ReadPostgresStamp(text, pos, style.DayFirst, f)
                                                  : ReadNumericForm(text, pos, '-', style.DayFirst, f);
      break;
    default: break;
  }
  // Only nothing or exactly " BC" may follow the parsed part. With an Unknown form read stays
  // false, and out is appended to only after this check passes.
  const std::string_view era = text.substr(pos);
  if (!read || (!era.empty() && era != " BC")) return false;
  out.append(f.Year).append(1, '-').append(f.Month).append(1, '-').append(f.Day);
  if (!f.Time.empty()) out.append(1, ' ').append(f.Time);
  out.append(era);
  return true;
}
