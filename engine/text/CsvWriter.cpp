#include "CsvWriter.h"

#include <cstring>

#include "Vorta.h"

char TCsvWriter::FieldQuote(std::string_view text) const {
  if (quoteStrings_ && quote_ != '\0') return quote_;
  const char q = quote_ != '\0' ? quote_ : '"';
  for (char c : text)
    if (c == separator_ || c == q || c == '\r' || c == '\n') return q;
  return '\0';
}

void TCsvWriter::Field(std::string_view text, TTextPieces& out) const {
  const char quote = FieldQuote(text);
  if (quote == '\0') {
    out.Append(text);
    return;
  }
  out.Append(quote);
  // The text up to and with each quote inside, which is doubled.
  while (!text.empty()) {
    const void* const hit = std::memchr(text.data(), quote, text.size());
    const std::size_t n = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) + 1 : text.size();
    out.Append(text.substr(0, n));
    if (hit) out.Append(quote);
    text.remove_prefix(n);
  }
  out.Append(quote);
}

void TCsvWriter::ValueField(std::string_view text, bool isNull, TTextPieces& out) const {
  if (nullBare_ && isNull && text.empty()) return;
  Field(text, out);
}

void TCsvWriter::Row(const TVortaRow& row, TTextPieces& out) const {
  for (int i = 0; i < row.Count(); ++i) {
    if (i > 0) out.Append(separator_);
    const TVortaCol& cell = row[i];
    // The NULL state is asked only of an empty text, the one NULL can share with a string.
    ValueField(cell.Text(), nullBare_ && cell.Text().empty() && row.Columns().IsNull(cell.ColIndex), out);
  }
  out.Append("\r\n");
}

void TCsvWriter::Lines(TVortaWriter& w, const TStringList& lines) const {
  for (int i = 0; i < lines.Count(); ++i) w.WriteLine(lines[i] + separator_);
}
