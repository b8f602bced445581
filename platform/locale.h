// Locale settings: read once from the environment's locale (LC_ALL, LC_NUMERIC, LC_TIME,
// LC_MONETARY, LANG) at first use; tests inject their own.
#pragma once
#include <array>
#include <string>
#include <string_view>

struct TFormatSettings {
  char DecimalSeparator = '.';
  std::string ThousandSeparator = ",";  // may be empty or several bytes (UTF-8)
  char DateSeparator = '-';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "yyyy-mm-dd";
  std::string LongDateFormat = "dddd, d mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string CurrencyString = "$";
  int CurrencyFormat = 0;     // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  int NegCurrFormat = 1;
  int CurrencyDecimals = 2;
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

  // Settings of the named locale (e.g. "de_DE.UTF-8"); the defaults above for "C"/"POSIX" or a
  // locale that is not installed.
  static TFormatSettings FromLocale(const std::string& localeName);
  // The locale the environment names.
  static TFormatSettings FromEnvironment();
};

// Converts a C library date/time format (the strftime conversions of D_FMT and T_FMT: %d, %m, %Y,
// %y, %H, %I, %M, %S, %p, %b, %B, %a, %A, %D, %F, %T, %R, %r, ...) to a FormatDateTime pattern
// ("%d.%m.%Y" -> "dd.mm.yyyy"). Without seconds the %S field and the separator before it are left
// out. Letters outside conversions are quoted; unknown conversions and %Z/%z are dropped.
std::string CDateTimeFormatToPattern(std::string_view cFormat, bool withSeconds = true,
                                     std::string_view ampmFormat = "%I:%M:%S %p");

// The process-wide settings (FromEnvironment on first use).
TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& fs);

// Replaces the process-wide settings for the lifetime of the object (tests).
class ScopedFormatSettings {
public:
  explicit ScopedFormatSettings(const TFormatSettings& fs) : saved_(FormatSettings()) { SetFormatSettings(fs); }
  ~ScopedFormatSettings() { SetFormatSettings(saved_); }
  ScopedFormatSettings(const ScopedFormatSettings&) = delete;
  ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
  TFormatSettings saved_;
};

// Sets the process's decimal separator for the lifetime of the object and restores it after.
class ScopedDecimalSeparator {
public:
  explicit ScopedDecimalSeparator(char sep) : saved_(FormatSettings().DecimalSeparator) {
    FormatSettings().DecimalSeparator = sep;
  }
  ~ScopedDecimalSeparator() { FormatSettings().DecimalSeparator = saved_; }
  ScopedDecimalSeparator(const ScopedDecimalSeparator&) = delete;
  ScopedDecimalSeparator& operator=(const ScopedDecimalSeparator&) = delete;

private:
  char saved_;
};
