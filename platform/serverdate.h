// The server's texts of dates and times (DateStyle ISO), read into their parts:
//   date         "yyyy-mm-dd"
//   time         "hh:nn[:ss[.fraction]]", time with time zone adding an offset "+hh[:nn[:ss]]"
//   timestamp    "yyyy-mm-dd hh:nn[:ss[.fraction]]" ("T" also stands before the time), and with time
//                zone an offset after it
// besides "infinity" and "-infinity", " BC" after a date or a time stamp of the years before Christ,
// years of more than four digits (up to 294276) and the end of the day, "24:00:00".
#pragma once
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

// Reads a text in one of these forms ("infinity" in any case); false for any other text, an
// invalid calendar date or time of day (r then holds no meaning).
bool ReadServerDateText(std::string_view text, TServerDateText& r);
