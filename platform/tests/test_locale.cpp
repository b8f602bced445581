/*
 * Tests building TFormatSettings from locale names and from the environment, turning
 * strftime-style C formats into this library's date and time patterns, and undoing scoped changes
 * to the global format settings. ScopedEnv changes a process environment variable and puts the old
 * value back when it is destroyed. ScopedFormatSettings and ScopedDecimalSeparator do the same for
 * the global settings. FloatToStr, FormatFloat and FormatDateTime read these global settings when
 * they are called without settings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "datetime.h"
#include "locale.h"
#include "numfmt.h"

namespace {

// Separators, month names and day names are compared with a default-constructed TFormatSettings,
// the rest with literal defaults; what labels each failure.
void ExpectDefaults(const TFormatSettings& fs, const std::string& what) {
  const TFormatSettings d;
  EXPECT_EQ(fs.DecimalSeparator, '.') << what;
  EXPECT_EQ(fs.ThousandSeparator, ",") << what;
  EXPECT_EQ(fs.DateSeparator, d.DateSeparator) << what;
  EXPECT_EQ(fs.TimeSeparator, d.TimeSeparator) << what;
  EXPECT_EQ(fs.ShortDateFormat, "yyyy-mm-dd") << what;
  EXPECT_EQ(fs.ShortTimeFormat, "hh:nn") << what;
  EXPECT_EQ(fs.LongTimeFormat, "hh:nn:ss") << what;
  EXPECT_EQ(fs.CurrencyString, "$") << what;
  EXPECT_EQ(fs.CurrencyFormat, 0) << what;
  EXPECT_EQ(fs.LongMonthNames, d.LongMonthNames) << what;
  EXPECT_EQ(fs.ShortDayNames, d.ShortDayNames) << what;
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
  // An unset variable leaves old_ empty, so the destructor unsets it again; a null value unsets
  // the variable for the scope. name_ keeps only the pointer, so the name must outlive the object.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Locale, CAndMissingLocalesKeepTheDefaults) {
  // Empty names and names of locales that are not installed must give the same defaults as the C
  // locale.
  for (const char* name : {"C", "POSIX", "C.UTF-8", "", "xx_NOWHERE.UTF-8", "de_XX"}) {
    ExpectDefaults(TFormatSettings::FromLocale(name), name);
  }
}

TEST(Locale, EnvironmentNamingTheCLocaleKeepsTheDefaults) {
  // LC_ALL=C must win over a LANG that names a locale that does not exist.
  ScopedEnv all("LC_ALL", "C");
  ScopedEnv lang("LANG", "xx_NOWHERE.UTF-8");
  ExpectDefaults(TFormatSettings::FromEnvironment(), "LC_ALL=C");
  // Objects are destroyed in reverse order, so the variables end as they began, even though LC_ALL
  // is set twice.
  ScopedEnv unsetAll("LC_ALL", nullptr);
  ScopedEnv numeric("LC_NUMERIC", "POSIX");
  ScopedEnv time("LC_TIME", "C.UTF-8");
  // Each category now names the C locale or is empty, and LANG still names a missing locale; the
  // defaults must hold.
  ScopedEnv money("LC_MONETARY", "");
  ExpectDefaults(TFormatSettings::FromEnvironment(), "per category");
}

TEST(Locale, CLibraryFormatsBecomePatterns) {
  struct Case { const char* cFormat; bool withSeconds; const char* pattern; };
  // Two-digit fields map to dd, mm, hh and nn, and the unpadded %-d, %e, %l and %k map to one
  // letter. %O and %E modifiers are ignored, %Z yields nothing, and %% gives one percent sign.
  // Literal letters are double-quoted one by one, as "d""e", while non-ASCII bytes pass unquoted.
  const Case cases[] = {
      {"%d.%m.%Y", true, "dd.mm.yyyy"},
      {"%m/%d/%Y", true, "mm/dd/yyyy"},
      {"%Y-%m-%d", true, "yyyy-mm-dd"},
      {"%d/%m/%y", true, "dd/mm/yy"},
      {"%-d.%-m.%Y", true, "d.m.yyyy"},
      {"%e %B %Y", true, "d mmmm yyyy"},
      {"%a %d %b %Y", true, "ddd dd mmm yyyy"},
      {"%A", true, "dddd"},
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", true, "yyyy\xE5\xB9\xB4mm\xE6\x9C\x88" "dd\xE6\x97\xA5"},
      {"%Od.%Om.%EY", true, "dd.mm.yyyy"},
      {"%D", true, "mm/dd/yy"},
      {"%F", true, "yyyy-mm-dd"},
      {"%H:%M:%S", true, "hh:nn:ss"},
      {"%H:%M:%S", false, "hh:nn"},
      {"%H.%M.%S", false, "hh.nn"},
      {"%I:%M:%S %p", true, "hh:nn:ss ampm"},
      {"%I:%M:%S %p", false, "hh:nn ampm"},
      {"%l:%M %p", true, "h:nn ampm"},
      {"%k:%M", true, "h:nn"},
      {"%T", true, "hh:nn:ss"},
      {"%T", false, "hh:nn"},
      {"%R", true, "hh:nn"},
      {"%r", true, "hh:nn:ss ampm"},
      {"%r", false, "hh:nn ampm"},
      {"%T %Z", true, "hh:nn:ss "},
      {"%Hh%M", true, "hh\"h\"nn"},
      {"%d de %B", true, "dd \"d\"\"e\" mmmm"},
      {"100%%", true, "100%"},
      {"%H\xE6\x99\x82%M\xE5\x88\x86%S\xE7\xA7\x92", false, "hh\xE6\x99\x82nn\xE5\x88\x86"},  // 時 分 秒
      {"%Hh%Mm%Ss", false, "hh\"h\"nn\"m\""},
      {"%p %I:%M:%S", false, "ampm hh:nn"},
  };
  // Without seconds, the seconds field is dropped along with one piece of literal text beside it:
  // the colon before it in hh:nn, the suffix after it in %Hh%Mm%Ss, which keeps "m" and loses "s".
  for (const auto& c : cases)
    EXPECT_EQ(CDateTimeFormatToPattern(c.cFormat, c.withSeconds), c.pattern) << c.cFormat;
  // The third argument supplies the expansion of %r, here with the day period first.
  EXPECT_EQ(CDateTimeFormatToPattern("%r", true, "%p %I:%M:%S"), "ampm hh:nn:ss");
}

TEST(Locale, ConvertedPatternsFormatLikeTheCLibrary) {
  // Uses 14:07:09 on 5 March 2024: the day and month below ten show zero padding, and hour 14
  // gives 02 PM under %I.
  const TDateTime dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
  TFormatSettings fs;
  EXPECT_EQ(FormatDateTime(CDateTimeFormatToPattern("%d.%m.%Y"), dt, fs), "05.03.2024");
  EXPECT_EQ(FormatDateTime(CDateTimeFormatToPattern("%Hh%M"), dt, fs), "14h07");
  EXPECT_EQ(FormatDateTime(CDateTimeFormatToPattern("%d de %B"), dt, fs), "05 de March");
  EXPECT_EQ(FormatDateTime(CDateTimeFormatToPattern("%I:%M:%S %p"), dt, fs), "02:07:09 PM");
}

TEST(Locale, ScopedSettingsAndDecimalSeparatorRestore) {
  // Pins the global settings to the defaults for this test and restores the earlier ones when it
  // ends.
  ScopedFormatSettings base{TFormatSettings()};
  EXPECT_EQ(FloatToStr(1.5), "1.5");
  {
    ScopedDecimalSeparator comma(',');
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    // Only the decimal separator changes, so the comma thousands separator stays and 1234.5
    // becomes 1,234,50.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1,234,50");
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("2,5", v));
    EXPECT_EQ(v, 2.5);
  }
  EXPECT_EQ(FloatToStr(1.5), "1.5");
  {
    TFormatSettings de;
    de.DecimalSeparator = ',';
    de.ThousandSeparator = ".";
    de.ShortDateFormat = "dd.mm.yyyy";
    ScopedFormatSettings scoped(de);
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
    // ddddd follows the global ShortDateFormat, here dd.mm.yyyy.
    EXPECT_EQ(FormatDateTime("ddddd", EncodeDate(2024, 3, 5)), "05.03.2024");
    {
      ScopedDecimalSeparator point('.');
      // 2.25 rounds half away from zero to 2.3; leaving the inner scope brings back ',' and keeps
      // the rest of de.
      EXPECT_EQ(FormatFloat("0.0", 2.25), "2.3");
    }
    EXPECT_EQ(FormatFloat("0.0", 2.25), "2,3");
  }
  EXPECT_EQ(FormatSettings().ShortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(FormatSettings().ThousandSeparator, ",");
}

}  // namespace
