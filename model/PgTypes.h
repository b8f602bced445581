// How PostgreSQL's column types become field metadata, and how the server's value texts become the
// data layer's field texts.
#pragma once
#include <string>
#include <string_view>
#include "dataset.h"

// The text form a column's values are converted to.
enum class TPgTextKind {
  Plain,    // the server's text as it is (integers, dates and times, strings, bytea hex, ...)
  Boolean,  // "t"/"f" become "True"/"False"
  Number,   // float and numeric: "." becomes the locale's decimal separator
  Money,    // "$" and grouping "," are dropped, the sign kept, "." becomes the decimal separator
  Padded,   // character(n): the trailing blanks that pad the value are dropped, as a cast to text does
  // A date or time stamp that the query's own statements had printed under a DateStyle other than ISO:
  // the query reads it back into the ISO text (PgDateStyle.h); never given to the functions below.
  StyledDate
};

struct TPgFieldInfo {
  TFieldType DataType = ftString;
  int Size = 0;
  int DisplayWidth = 20;
  TAlignment Alignment = taLeftJustify;
  TPgTextKind TextKind = TPgTextKind::Plain;
  std::string SQLType;  // the type as SQL names it; "text" for a type that has no name here
};

// The field metadata of a column of the type with this OID and type modifier (-1 when none).
// A domain arrives as its base type. Types without an entry of their own are strings of the size 255.
TPgFieldInfo MapPgType(unsigned oid, int typmod);

// The field text of one server value as a view of value (or of a constant text), without a copy;
// false when the text must be converted (money, a number under another decimal separator).
bool PgFieldTextView(TPgTextKind kind, std::string_view value, char decimalSeparator, std::string_view& out);
// Appends the field text of one server value to out (out is not cleared).
void AppendPgFieldText(TPgTextKind kind, std::string_view value, char decimalSeparator, std::string& out);
std::string PgFieldText(TPgTextKind kind, std::string_view value, char decimalSeparator);
