// Locale settings the date tests share.
#pragma once
#include "locale.h"

// German names, "." between the date's fields, "dd.mm.yyyy", "hh:nn:ss" and no day period words.
inline TFormatSettings GermanSettings() {
  TFormatSettings de;
  de.DateSeparator = '.';
  de.ShortDateFormat = "dd.mm.yyyy";
  de.LongTimeFormat = "hh:nn:ss";
  de.ShortMonthNames = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  de.LongMonthNames = {"Januar", "Februar", "M\xC3\xA4rz", "April", "Mai", "Juni",
                       "Juli", "August", "September", "Oktober", "November", "Dezember"};
  de.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  de.LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  de.TimeAMString = "";
  de.TimePMString = "";
  return de;
}
