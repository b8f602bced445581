// The server's DateStyle as the session reports it, and the reading of the date and time stamp texts
// it prints back into the ISO form the rest of the program reads. The program's sessions print ISO;
// another style is in force only where a query's own statements set it.
#pragma once
#include <string>
#include <string_view>

struct TPgDateStyle {
  enum TForm : char { ISO, SQL, German, Postgres, Unknown };
  TForm Form = ISO;
  bool DayFirst = false;  // the order DMY: the day before the month in the SQL and Postgres forms
  std::string Reported;   // the setting's value as the server reported it

  // Reads the reported value ("ISO, MDY", "SQL, DMY", "German, DMY", "Postgres, YMD", ...); Unknown for
  // any other text.
  static TPgDateStyle FromReport(std::string_view reported);
};

// Appends the ISO text ("yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss[.fraction]", with " BC" and "infinity" as
// the server writes them) of a date or time stamp without time zone that the server printed in the
// style; false, out unchanged, for a text not in that style's form.
bool AppendIsoDateText(const TPgDateStyle& style, std::string_view text, std::string& out);
