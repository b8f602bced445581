/*
 * Lays out TXT tables. Field pads a text to its column's Width by its UTF-8 length, places the
 * blanks by the column's alignment, and adds spacing_ after it. Row writes the fields and then CR
 * LF. Begin and Lines write their lines straight to the writer.
 */
#include "TxtWriter.h"

#include "Vorta.h"
#include "text.h"

void TTxtWriter::Field(std::string_view text, int colIndex, TTextPieces& out) const {
  const TVortaColumn& col = columns_.Items(colIndex);
  const int total = col.Width - static_cast<int>(Utf8Length(text));
  // A text as wide as its column or wider gets no padding. Example: Width 10, a 4-character text,
  // centred: pad is 6 and left is 3, so 3 plus spacing_ blanks go on the right.
  const std::size_t pad = total > 0 ? static_cast<std::size_t>(total) : 0;
  std::size_t left = 0;
  if (col.Align == ecaCenter) left = pad / 2;
  else if (col.Align == ecaRight) left = pad;
  out.Fill(' ', left);
  out.Append(text);
  out.Fill(' ', pad - left + spacing_);
}

void TTxtWriter::Row(const TVortaRow& row, TTextPieces& out) const {
  for (int i = 0; i < row.Count(); ++i) Field(row[i].Text(), row[i].ColIndex, out);
  out.Append("\r\n");
}

void TTxtWriter::Begin(TVortaWriter& w, const std::string& title, const TStringList& header) {
  if (!title.empty()) {
    w.WriteLine(title);
    w.CharLine('-', 80);
    w.EmptyLine();
  }
  Lines(w, header);
}

void TTxtWriter::Lines(TVortaWriter& w, const TStringList& lines) {
  for (int i = 0; i < lines.Count(); ++i) w.WriteLine(lines[i]);
}
