// Date/times as day counts: days since 1899-12-30, the time of day as the fraction
// (negative counts are days before 1899-12-30, the fraction still adding the time of day).
#pragma once
#include <string>
#include <string_view>
#include "locale.h"

using TDateTime = double;

bool IsValidDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);   // year 1..9999
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);                    // EConvertError when invalid
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
// Rounded to the millisecond, never into the next day.
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime dt);  // 1 = Sunday .. 7 = Saturday
// A date (whole day count) and a time of day (fraction) as one value; before 1899-12-30 the time
// is subtracted, so that the fraction still adds the time of day.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Date/time patterns of the run-time library:
//   c (short date + long time, time left out when zero), d dd ddd dddd ddddd (short date)
//   dddddd (long date), m mm mmm mmmm (month; minutes when right after h/hh), yy yyyy,
//   h hh n nn s ss z zzz, t (short time), tt (long time), am/pm a/p ampm, / (date separator),
//   : (time separator), '...' and "..." quoted text; an empty pattern acts as "c".
std::string FormatDateTime(std::string_view pattern, TDateTime dt,
                           const TFormatSettings& fs = FormatSettings());
// The same, appended to out.
void AppendFormatDateTime(std::string& out, std::string_view pattern, TDateTime dt,
                          const TFormatSettings& fs = FormatSettings());

// The server's form of a date or time stamp, "yyyy-mm-dd" or "yyyy-mm-dd hh:nn[:ss[.fraction]]",
// formatted straight from its fields, appended to out: the text AppendFormatDateTime gives for the
// value TryStrToDateTime reads from it. False (nothing appended) for any other text.
bool AppendFormatDateTimeText(std::string& out, std::string_view pattern, std::string_view text,
                              const TFormatSettings& fs = FormatSettings());
// Any text the server prints for a date, time or time stamp (ReadServerDateText), read once and
// appended to out: a value a day count holds formatted with pattern as AppendFormatDateTime formats it
// (a time alone on day 0, 1899-12-30; an offset left aside; digits below the millisecond cut), and a
// value no day count holds (infinity, years before Christ or after 9999, the end of the day) as its
// text. False, nothing appended, for a text the server does not print.
bool AppendFormatServerDateTime(std::string& out, std::string_view pattern, std::string_view text,
                                const TFormatSettings& fs = FormatSettings());
// The calendar date of a text in that form, read straight from its fields: the date of the value
// TryStrToDateTime reads from it. False for any other text.
bool TryReadServerDate(std::string_view text, int& year, int& month, int& day,
                       const TFormatSettings& fs = FormatSettings());

// The server's form of a date or time stamp, as above (with "T" or a blank before the time, and
// an offset), whose year has more than four digits (PostgreSQL's dates go up to the year 5874897):
// a day no day count here holds, which keeps its text. TryStrToDateTime reads no such text.
bool IsServerDateTextAfterYear9999(std::string_view text);

// Reads a date and/or time: the locale's short date format (its order of day, month and year,
// any of the separators "/", "-", "." or the locale's, or the format's own text between the
// fields; a year of one or two digits lies within 50 years of the current one), optionally
// followed by a time "h:n[:s[.fraction]]" (":" or the locale's separators, or the long time
// format's own text) with an optional AM/PM; or ISO 8601 text "yyyy-mm-dd", optionally with
// "T" or a blank and "hh:nn[:ss[.fraction]]", and an optional offset ("Z", "+01", "+01:00",
// "-0530") that is accepted and ignored; or a time alone. Digits below the millisecond are cut,
// never carried into the second, day or year. False for anything else (among them "infinity",
// dates with "BC" and the time "24:00:00").
bool TryStrToDateTime(std::string_view text, TDateTime& value,
                      const TFormatSettings& fs = FormatSettings());
// EConvertError "'%s' is not a valid date and time".
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& fs = FormatSettings());
