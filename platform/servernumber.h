// The server's number texts, read once into a view of their parts.
//
// numeric, int and float8 arrive as "-123.45", "42", "1e+300", "NaN", "Infinity", "-Infinity";
// a text typed by a user (an option, a cell of a source file) may also carry "+", ".5", "5." or
// "2E-3". ReadServerNumber splits such a text into its sign, whole digits, fraction digits and
// exponent without copying or allocating; each user then says which forms it takes (a plain
// numeric, a whole number, any float) and converts the view into what it needs.
#pragma once
#include <string_view>
#include <system_error>

struct TServerNumber {
  enum TKind { snFinite, snNaN, snPosInf, snNegInf };
  TKind Kind = snFinite;
  char Sign = 0;               // '-', '+', or 0 when none is written
  std::string_view Whole;      // the digits before the separator (none in ".5")
  bool Point = false;          // the decimal separator is written
  std::string_view Fraction;   // the digits after it (none in "5.")
  std::string_view Exponent;   // after "e"/"E": its sign when written, then its digits; empty for none

  bool Negative() const { return Sign == '-'; }
  bool Finite() const { return Kind == snFinite; }
  // A finite number in the form the server writes numeric and int: no "+" and no exponent.
  bool Plain() const { return Kind == snFinite && Sign != '+' && Exponent.empty(); }
  // The written exponent; beyond 10^9 its magnitude stops growing, which no double or numeric
  // can tell from a larger one.
  long long Exp10() const;
  // Whole without its leading zeros.
  std::string_view SignificantWhole() const;
};

// Reads every byte of text as "[+|-](digits[<separator>[digits]] | <separator>digits)" followed by an
// optional exponent "e|E[+|-]digits", or as "Infinity"/"inf" with an optional sign or an unsigned
// "NaN" (any case). False for any other text, blanks included.
bool ReadServerNumber(std::string_view text, char separator, TServerNumber& n);

// The double of a finite number, correctly rounded; std::errc::result_out_of_range (v unspecified)
// when its magnitude is beyond a double's either way.
std::errc ServerNumberToDouble(const TServerNumber& n, double& v);
