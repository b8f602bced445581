// Locale settings from the C library's locale data.
#include "locale.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace {

// Names of the built-in C locale, including ones with a codeset suffix such as "C.UTF-8". For
// these no locale is opened, and the TFormatSettings defaults stay.
bool IsCLocaleName(const std::string& name) {
  if (name.empty() || name == "C" || name == "POSIX") return true;
  return name.rfind("C.", 0) == 0 || name.rfind("POSIX.", 0) == 0;
}

// Locale handle that frees itself.
class LocaleHandle {
public:
  // newlocale starts from a null base, so the categories outside mask come from the C locale. A
  // failed lookup leaves loc_ null and Valid false.
  LocaleHandle(int mask, const std::string& name) {
    if (!IsCLocaleName(name)) loc_ = newlocale(mask, name.c_str(), static_cast<locale_t>(0));
  }
  ~LocaleHandle() {
    if (loc_ != static_cast<locale_t>(0)) freelocale(loc_);
  }
  LocaleHandle(const LocaleHandle&) = delete;
  LocaleHandle& operator=(const LocaleHandle&) = delete;
  bool Valid() const { return loc_ != static_cast<locale_t>(0); }
  locale_t Get() const { return loc_; }

  // Text of a langinfo item, converted to UTF-8 from the locale's character set.
  std::string Text(nl_item item) const {
    const char* s = nl_langinfo_l(item, loc_);
    // A null result reads as empty text.
    std::string raw = s ? s : "";
    return ToUtf8(raw);
  }
  // Single-byte numeric item (such as p_cs_precedes); CHAR_MAX when not given.
  int Byte(nl_item item) const {
    const char* s = nl_langinfo_l(item, loc_);
    if (!s) return CHAR_MAX;
    return static_cast<signed char>(s[0]);
  }

private:
  std::string ToUtf8(const std::string& raw) const {
    bool ascii = true;
    for (unsigned char c : raw)
      if (c >= 0x80) ascii = false;
    // Pure ASCII text needs no conversion, so iconv is reached only for text with high bytes.
    if (ascii) return raw;
    const char* cs = nl_langinfo_l(CODESET, loc_);
    std::string codeset = cs ? cs : "";
    // Text already in UTF-8 comes back as it is; only these two spellings of the codeset name are
    // compared.
    if (codeset == "UTF-8" || codeset == "utf8") return raw;
    iconv_t cd = iconv_open("UTF-8", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return raw;
    // Four output bytes for each input byte, plus a margin, always holds the result, since a UTF-8
    // character takes at most four bytes and every input character takes at least one.
    std::string out(raw.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(raw.data());
    std::size_t inLeft = raw.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    // On a conversion failure the raw bytes are returned rather than a partial result.
    if (rc == static_cast<std::size_t>(-1)) return raw;
    out.resize(out.size() - outLeft);
    return out;
  }

  locale_t loc_ = static_cast<locale_t>(0);
};

// Only ASCII letters count, so the bytes of UTF-8 text never read as pattern fields.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Builds a date/time pattern from a C library format. `lastTokenEnd` is the length of the output
// right after the last field written, so that the literal text before a dropped field can go too.
void ConvertCFormat(std::string_view f, bool withSeconds, std::string_view ampmFormat, std::string& out,
                    std::size_t& lastTokenEnd, int depth) {
  // Records where the last field ended, so that a seconds field dropped later can cut the
  // separator written after that field.
  auto field = [&](const char* pattern) {
    out += pattern;
    lastTokenEnd = out.size();
  };
  // ASCII letters are quoted so that the pattern reader keeps them as text, and each quote
  // character is wrapped in the other kind of quote.
  auto literal = [&](char c) {
    if (IsAsciiLetter(c)) {
      out += '"';
      out += c;
      out += '"';
    } else if (c == '"') {
      out += "'\"'";
    } else if (c == '\'') {
      out += "\"'\"";
    } else {
      out += c;
    }
  };
  bool skipUnit = false;  // the unit text after a dropped seconds field ("%S秒")
  std::size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    if (c != '%') {
      // While a unit is being skipped, every non-blank byte is dropped up to the next blank or
      // conversion: for "%S秒 %p" the bytes of 秒 go and the blank stays.
      if (skipUnit && static_cast<unsigned char>(c) > ' ') {
        ++i;
        continue;
      }
      skipUnit = false;
      literal(c);
      ++i;
      continue;
    }
    skipUnit = false;
    ++i;
    bool noPad = false;
    // Flags, width and the E/O modifiers of glibc's strftime.
    while (i < f.size() && (f[i] == '-' || f[i] == '_' || f[i] == '0' || f[i] == '^' || f[i] == '#')) {
      // Only "-" changes the output, by choosing the one-letter unpadded field; the other flags
      // and any width are passed over.
      if (f[i] == '-') noPad = true;
      ++i;
    }
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    if (i < f.size() && (f[i] == 'E' || f[i] == 'O')) ++i;
    // A format that ends inside a conversion stops here and writes nothing for that conversion.
    if (i >= f.size()) break;
    char conv = f[i++];
    switch (conv) {
      case 'd': field(noPad ? "d" : "dd"); break;
      case 'e': field("d"); break;
      case 'm': field(noPad ? "m" : "mm"); break;
      case 'Y': case 'G': field("yyyy"); break;
      case 'y': case 'g': field("yy"); break;
      case 'H': case 'I': field(noPad ? "h" : "hh"); break;
      case 'k': case 'l': field("h"); break;
      case 'M': field(noPad ? "n" : "nn"); break;
      case 'S':
        if (withSeconds) {
          field(noPad ? "s" : "ss");
        } else {
          // "hh:nn:ss" loses the separator before the seconds, "hh時nn分ss秒" the unit after them.
          bool separatorOnly = out.size() > lastTokenEnd;
          // The text since the last field is a pure separator only when it is non-empty ASCII
          // punctuation. For "%H:%M:%S" that text is ":", so it is cut and the pattern ends
          // "hh:nn".
          for (std::size_t k = lastTokenEnd; k < out.size(); ++k) {
            unsigned char b = static_cast<unsigned char>(out[k]);
            if (b <= ' ' || b >= 0x80 || IsAsciiLetter(out[k]) || out[k] == '"' || out[k] == '\'' ||
                (out[k] >= '0' && out[k] <= '9'))
              separatorOnly = false;
          }
          if (separatorOnly)
            out.resize(lastTokenEnd);
          else
            skipUnit = true;
        }
        break;
      case 'p': case 'P': field("ampm"); break;
      case 'b': case 'h': field("mmm"); break;
      case 'B': field("mmmm"); break;
      case 'a': field("ddd"); break;
      case 'A': field("dddd"); break;
      case 'D': field("mm/dd/yy"); break;
      case 'F': field("yyyy-mm-dd"); break;
      case 'T':
        field(withSeconds ? "hh:nn:ss" : "hh:nn");
        break;
      case 'R': field("hh:nn"); break;
      case 'r':
        // %r expands to the locale's 12-hour format once; the depth check stops a %r inside that
        // format from expanding again.
        if (depth == 0) ConvertCFormat(ampmFormat, withSeconds, ampmFormat, out, lastTokenEnd, depth + 1);
        break;
      case 'n': case 't': out += ' '; break;
      case '%': out += '%'; break;
      default: break;  // %Z, %z, %C, %j, ... have no place in these patterns
    }
  }
}

// Bytes up to and including the blank, control characters among them, are trimmed at both ends;
// UTF-8 bytes stay.
std::string TrimBlanks(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// True when the pattern has an unquoted ASCII letter, that is a field. ReadTime uses it to reject
// a pattern made only of separators or quoted text.
bool HasField(const std::string& pattern) {
  bool quoted = false;
  char q = 0;
  for (char c : pattern) {
    if (quoted) {
      if (c == q) quoted = false;
    } else if (c == '"' || c == '\'') {
      quoted = true;
      q = c;
    } else if (IsAsciiLetter(c)) {
      return true;
    }
  }
  return false;
}

// The first literal ASCII punctuation character after the first conversion of a C format.
char SeparatorAfterFirstField(std::string_view f) {
  // For "%d.%m.%Y" this finds "." For "%Y年%m月" it finds nothing, because the byte after %Y is not
  // ASCII, and the caller's separator stays.
  std::size_t p = f.find('%');
  if (p == std::string_view::npos) return 0;
  ++p;
  while (p < f.size() && !IsAsciiLetter(f[p])) ++p;  // flags, width
  if (p < f.size() && (f[p] == 'E' || f[p] == 'O')) ++p;
  ++p;
  if (p >= f.size()) return 0;
  char c = f[p];
  if (c == '%' || static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) <= ' ' ||
      IsAsciiLetter(c) || (c >= '0' && c <= '9'))
    return 0;
  return c;
}

// Negative currency format codes 0..15 by symbol position, blank and sign position.
int NegCurrCode(int precedes, int sepBySpace, int signPosn) {
  // Indexed by symbol after or before the value, by whether a blank separates them, and by
  // n_sign_posn 0..4. For example, symbol before, no blank and sign position 1 gives 1.
  static const int table[2][2][5] = {
      {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},   // symbol after the value
      {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},    // symbol before the value
  };
  // A sign position outside 0..4 is taken as 1, and precedes and sepBySpace count only when they
  // are exactly 1.
  if (signPosn < 0 || signPosn > 4) signPosn = 1;
  return table[precedes == 1 ? 1 : 0][sepBySpace == 1 ? 1 : 0][signPosn];
}

void ReadNumeric(TFormatSettings& fs, const std::string& name) {
  LocaleHandle loc(LC_CTYPE_MASK | LC_NUMERIC_MASK, name);
  if (!loc.Valid()) return;
  std::string point = loc.Text(RADIXCHAR);
  // A radix character longer than one byte keeps the default decimal separator, since that field
  // holds a single char.
  if (point.size() == 1) fs.DecimalSeparator = point[0];
  std::string thousands = loc.Text(THOUSEP);
  // A thousands separator equal to the decimal one is dropped, and an empty locale value clears
  // the default.
  if (thousands.size() == 1 && thousands[0] == fs.DecimalSeparator) thousands.clear();
  fs.ThousandSeparator = thousands;
}

void ReadMonetary(TFormatSettings& fs, const std::string& name) {
  LocaleHandle loc(LC_CTYPE_MASK | LC_MONETARY_MASK, name);
  if (!loc.Valid()) return;
#ifdef __GLIBC__
  std::string symbol = loc.Text(__CURRENCY_SYMBOL);
  int pPrecedes = loc.Byte(__P_CS_PRECEDES);
  int pSep = loc.Byte(__P_SEP_BY_SPACE);
  int nPrecedes = loc.Byte(__N_CS_PRECEDES);
  int nSep = loc.Byte(__N_SEP_BY_SPACE);
  int nSign = loc.Byte(__N_SIGN_POSN);
  int frac = loc.Byte(__FRAC_DIGITS);
#else
  locale_t old = uselocale(loc.Get());
  const lconv* lc = localeconv();
  std::string symbol = lc->currency_symbol ? lc->currency_symbol : "";
  int pPrecedes = lc->p_cs_precedes, pSep = lc->p_sep_by_space, nPrecedes = lc->n_cs_precedes,
      nSep = lc->n_sep_by_space, nSign = lc->n_sign_posn, frac = lc->frac_digits;
  uselocale(old);
#endif
  if (!symbol.empty()) fs.CurrencyString = symbol;
  // 0 means symbol before without a blank and 1 means symbol after; a separating blank adds 2, so
  // symbol after with a blank gives 3.
  if (pPrecedes != CHAR_MAX) fs.CurrencyFormat = (pPrecedes == 1 ? 0 : 1) + (pSep == 1 ? 2 : 0);
  if (nPrecedes != CHAR_MAX) fs.NegCurrFormat = NegCurrCode(nPrecedes, nSep, nSign == CHAR_MAX ? 1 : nSign);
  // frac_digits outside 0..10, as with an unset item, keeps the default number of decimals.
  if (frac != CHAR_MAX && frac >= 0 && frac <= 10) fs.CurrencyDecimals = frac;
}

void ReadTime(TFormatSettings& fs, const std::string& name) {
  LocaleHandle loc(LC_CTYPE_MASK | LC_TIME_MASK, name);
  if (!loc.Valid()) return;
  std::string dfmt = loc.Text(D_FMT);
  std::string tfmt = loc.Text(T_FMT);
  std::string ampmFmt = loc.Text(T_FMT_AMPM);
  // A locale without a 12-hour format gets "%I:%M:%S %p" as the expansion of %r.
  if (ampmFmt.empty()) ampmFmt = "%I:%M:%S %p";
  // Expand %r first so that the time separator can be found in it.
  std::string tfmtExpanded;
  for (std::size_t i = 0; i < tfmt.size(); ++i) {
    if (tfmt[i] == '%' && i + 1 < tfmt.size() && tfmt[i + 1] == 'r') {
      tfmtExpanded += ampmFmt;
      ++i;
    } else if (tfmt[i] == '%' && i + 1 < tfmt.size() && tfmt[i + 1] == 'T') {
      tfmtExpanded += "%H:%M:%S";
      ++i;
    } else if (tfmt[i] == '%' && i + 1 < tfmt.size() && tfmt[i + 1] == 'R') {
      tfmtExpanded += "%H:%M";
      ++i;
    } else {
      tfmtExpanded += tfmt[i];
      // Any other conversion is copied together with its letter, so "%%r" is not taken for %r.
      if (tfmt[i] == '%' && i + 1 < tfmt.size()) tfmtExpanded += tfmt[++i];
    }
  }

  std::string shortDate = TrimBlanks(CDateTimeFormatToPattern(dfmt, true, ampmFmt));
  // A converted date pattern with no field leaves both the short date format and the date
  // separator at their defaults.
  if (HasField(shortDate)) {
    fs.ShortDateFormat = shortDate;
    if (char sep = SeparatorAfterFirstField(dfmt)) fs.DateSeparator = sep;
  }
  std::string longTime = TrimBlanks(CDateTimeFormatToPattern(tfmtExpanded, true, ampmFmt));
  // The short time is the same format with its seconds dropped: "%H:%M:%S" gives "hh:nn", and the
  // long time is "hh:nn:ss".
  std::string shortTime = TrimBlanks(CDateTimeFormatToPattern(tfmtExpanded, false, ampmFmt));
  // Both time patterns are replaced only together, so the long and the short time always come from
  // the same locale format.
  if (HasField(longTime) && HasField(shortTime)) {
    fs.LongTimeFormat = longTime;
    fs.ShortTimeFormat = shortTime;
    if (char sep = SeparatorAfterFirstField(tfmtExpanded)) fs.TimeSeparator = sep;
  }
  // Without day-period words in the locale the 12-hour patterns keep the English ones.
  std::string am = loc.Text(AM_STR), pm = loc.Text(PM_STR);
  if (!am.empty() && !pm.empty()) {
    fs.TimeAMString = am;
    fs.TimePMString = pm;
  }
  // The nl_item tables run January to December and Sunday to Saturday, in step with the 0-based
  // name arrays; an empty locale name keeps the default for its slot.
  static const nl_item months[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                     MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static const nl_item abMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                       ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  static const nl_item days[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  static const nl_item abDays[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  for (int i = 0; i < 12; ++i) {
    std::string l = loc.Text(months[i]), s = loc.Text(abMonths[i]);
    if (!l.empty()) fs.LongMonthNames[i] = l;
    if (!s.empty()) fs.ShortMonthNames[i] = s;
  }
  for (int i = 0; i < 7; ++i) {
    std::string l = loc.Text(days[i]), s = loc.Text(abDays[i]);
    if (!l.empty()) fs.LongDayNames[i] = l;
    if (!s.empty()) fs.ShortDayNames[i] = s;
  }
}

// Each category is read with its own locale name, so number, time and currency settings may come
// from different locales. A category whose locale does not open keeps its defaults.
TFormatSettings Build(const std::string& numeric, const std::string& time, const std::string& monetary) {
  TFormatSettings fs;
  ReadNumeric(fs, numeric);
  ReadMonetary(fs, monetary);
  ReadTime(fs, time);
  return fs;
}

// Tries LC_ALL, then the category's own variable, then LANG; the first one set and non-empty wins,
// and "C" is used when none is.
std::string CategoryName(const char* category) {
  for (const char* var : {"LC_ALL", category, "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "C";
}

}  // namespace

std::string CDateTimeFormatToPattern(std::string_view cFormat, bool withSeconds, std::string_view ampmFormat) {
  std::string out;
  std::size_t lastTokenEnd = 0;
  // Depth 0 allows exactly one expansion of %r into ampmFormat.
  ConvertCFormat(cFormat, withSeconds, ampmFormat, out, lastTokenEnd, 0);
  return out;
}

// One locale name is used for all three categories.
TFormatSettings TFormatSettings::FromLocale(const std::string& localeName) {
  return Build(localeName, localeName, localeName);
}

TFormatSettings TFormatSettings::FromEnvironment() {
  return Build(CategoryName("LC_NUMERIC"), CategoryName("LC_TIME"), CategoryName("LC_MONETARY"));
}

TFormatSettings& FormatSettings() {
  // Built from the environment on the first call and kept for the rest of the run.
  // SetFormatSettings assigns into this same object, so references returned earlier see the new
  // values.
  static TFormatSettings settings = TFormatSettings::FromEnvironment();
  return settings;
}

void SetFormatSettings(const TFormatSettings& fs) { FormatSettings() = fs; }
