// Comma-separated values: a field is its text, quoted when quoting is on or when the text would break
// the file, with every quote character inside doubled; fields are parted by the separator.
#pragma once
#include <string_view>

#include "TextPieces.h"

class TStringList;
class TVortaRow;
class TVortaWriter;

class TCsvWriter {
public:
  // quote code 0 turns quoting off (a text that needs quotes then gets '"'). nullBare: a NULL value
  // whose text is empty is an empty field without quotes, as COPY writes it, so that it stays
  // apart from an empty string (quoted when strings are).
  TCsvWriter(char separator, char quote, bool quoteStrings, bool nullBare = false)
      : separator_(separator), quote_(quote), quoteStrings_(quoteStrings), nullBare_(nullBare) {}

  char Separator() const { return separator_; }
  // Header or footer lines, each ended by the separator.
  void Lines(TVortaWriter& w, const TStringList& lines) const;
  void Field(std::string_view text, TTextPieces& out) const;
  // The field of a value; isNull: the source value is NULL.
  void ValueField(std::string_view text, bool isNull, TTextPieces& out) const;
  // The row's fields parted by the separator, then CR LF.
  void Row(const TVortaRow& row, TTextPieces& out) const;

private:
  // The quote character a field of this text is written with, code 0 for none.
  char FieldQuote(std::string_view text) const;

  char separator_;
  char quote_;
  bool quoteStrings_;
  bool nullBare_;
};
