/*
 * Encodes workbook content as BIFF8 records. TXlsText turns UTF-8 into either one byte per
 * character or UTF-16 units. TBiffRecord collects one record's little-endian data, checking the
 * length limit before each append, so a failed append leaves the data unchanged. Each Build
 * function calls Start on a record, which clears its data, and then chains appenders in a fixed
 * layout. A reused record must therefore be written or appended before the next one is built into
 * it.
 */
#include "XlsRecords.h"

#include <algorithm>
#include <cstring>

#include "XlsFormats.h"
#include "exceptions.h"
#include "format.h"
#include "streams.h"
#include "text.h"

// ---------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------

TXlsText TXlsText::FromUtf8(std::string_view text, std::size_t maxChars) {
  TXlsText t;
  std::vector<char32_t> cps = Utf8Decode(text);
  // The compressed form is chosen only when every code point fits in one byte; a single character
  // at 256 or above makes the whole text UTF-16.
  bool narrow = std::all_of(cps.begin(), cps.end(), [](char32_t c) { return c < 256; });
  if (narrow) {
    // In compressed form each character is one unit, so cutting at maxChars is exact: "abcd" with
    // maxChars 3 keeps "abc".
    std::size_t n = std::min(cps.size(), maxChars);
    t.narrow_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) t.narrow_.push_back(static_cast<char>(cps[i]));
    return t;
  }
  t.wide_ = true;
  t.units_.reserve(cps.size());
  for (char32_t c : cps) {
    // A character beyond the BMP takes two units and is added only if both fit, so the text never
    // ends on a lone high surrogate; U+1F600 becomes 0xD83D 0xDE00.
    if (c >= 0x10000 && c <= 0x10FFFF) {
      if (t.units_.size() + 2 > maxChars) break;
      c -= 0x10000;
      t.units_.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      t.units_.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      if (t.units_.size() + 1 > maxChars) break;
      // Filling stops at the first character that does not fit rather than skipping it; code
      // points above 0x10FFFF are written as U+FFFD.
      t.units_.push_back(static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c));
    }
  }
  return t;
}

void TXlsText::AppendBytes(std::vector<std::uint8_t>& out, std::size_t first, std::size_t count) const {
  if (!wide_) {
    // No bounds are checked here: first + count must not exceed Chars(). Wide units are written
    // low byte first.
    out.insert(out.end(), narrow_.begin() + first, narrow_.begin() + first + count);
    return;
  }
  for (std::size_t i = first; i < first + count; ++i) {
    out.push_back(static_cast<std::uint8_t>(units_[i] & 0xFF));
    out.push_back(static_cast<std::uint8_t>(units_[i] >> 8));
  }
}

std::size_t XlsUtf16Length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Utf8DecodeNext moves i past the character it decodes, which ends the loop.
    const char32_t c = Utf8DecodeNext(text, i);
    n += (c >= 0x10000 && c <= 0x10FFFF) ? 2 : 1;
  }
  return n;
}

std::size_t XlsUtf16Prefix(std::string_view text, std::size_t units) {
  std::size_t i = 0, n = 0;
  while (i < text.size()) {
    // A 4-byte UTF-8 sequence counts as two units, and the loop stops before adding a character
    // that would exceed units. For example, "aé😀" with units 2 returns 3 bytes, leaving out the
    // emoji.
    const std::size_t len = Utf8CharLen(text, i);
    n += len == 4 ? 2 : 1;  // a character beyond the BMP is a surrogate pair
    if (n > units) break;
    i += len;
  }
  return i;
}

std::string XlsSheetTitle(std::string_view title) {
  std::string s;
  s.reserve(title.size());
  // strchr also matches the string's terminating NUL, so the c != '\0' test keeps NUL bytes from
  // becoming "_".
  for (char c : title) s.push_back(std::strchr("[]:*?/\\", c) && c != '\0' ? '_' : c);
  // Keep at most 31 UTF-16 units without cutting a character.
  s.resize(XlsUtf16Prefix(s, 31));
  // Replacement keeps one character per byte and 31 units always hold at least the first
  // character, so only an empty input reaches this.
  if (s.empty()) s = "Sheet";
  return s;
}

// ---------------------------------------------------------------------------------------------
// TBiffRecord
// ---------------------------------------------------------------------------------------------

void TBiffRecord::Room(std::size_t n) {
  // The check runs before any byte is added; the message shows the record number as four hex
  // digits.
  if (data_.size() + n > XlsMaxRecordData)
    throw Exception(Format("BIFF record %04X is longer than 8224 bytes", {static_cast<unsigned>(number_)}));
}

TBiffRecord& TBiffRecord::Byte(std::uint8_t v) {
  Room(1);
  data_.push_back(v);
  return *this;
}

TBiffRecord& TBiffRecord::Word(std::uint16_t v) {
  Room(2);
  data_.push_back(static_cast<std::uint8_t>(v & 0xFF));
  data_.push_back(static_cast<std::uint8_t>(v >> 8));
  return *this;
}

TBiffRecord& TBiffRecord::Long(std::uint32_t v) {
  Room(4);
  for (int i = 0; i < 4; ++i) data_.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
  return *this;
}

TBiffRecord& TBiffRecord::Double(double v) {
  // The double's IEEE bits are copied out and written low byte first.
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  Room(8);
  for (int i = 0; i < 8; ++i) data_.push_back(static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF));
  return *this;
}

TBiffRecord& TBiffRecord::Bytes(const void* p, std::size_t n) {
  Room(n);
  const auto* b = static_cast<const std::uint8_t*>(p);
  data_.insert(data_.end(), b, b + n);
  return *this;
}

TBiffRecord& TBiffRecord::Fill(std::uint8_t v, std::size_t n) {
  Room(n);
  data_.insert(data_.end(), n, v);
  return *this;
}

TBiffRecord& TBiffRecord::Text8(const TXlsText& t) {
  // Room is checked once for the whole text, so AppendBytes can write into data_ directly. The
  // shown callers build these texts with maxChars 255 or less.
  Room(2 + t.ByteSize());
  Byte(static_cast<std::uint8_t>(std::min<std::size_t>(t.Chars(), 255)));
  Byte(t.OptionByte());
  t.AppendBytes(data_, 0, t.Chars());
  return *this;
}

TBiffRecord& TBiffRecord::Text16(const TXlsText& t) {
  Room(3 + t.ByteSize());
  Word(static_cast<std::uint16_t>(t.Chars()));
  Byte(t.OptionByte());
  t.AppendBytes(data_, 0, t.Chars());
  return *this;
}

// Patches bytes already appended; at() throws std::out_of_range for an offset past the data.
void TBiffRecord::PutWord(std::size_t offset, std::uint16_t v) {
  data_.at(offset) = static_cast<std::uint8_t>(v & 0xFF);
  data_.at(offset + 1) = static_cast<std::uint8_t>(v >> 8);
}

void TBiffRecord::PutLong(std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) data_.at(offset + i) = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::uint16_t TBiffRecord::GetWord(std::size_t offset) const {
  return static_cast<std::uint16_t>(data_.at(offset) | (data_.at(offset + 1) << 8));
}

std::uint32_t TBiffRecord::GetLong(std::size_t offset) const {
  std::uint32_t v = 0;
  // The bytes are read from the highest down, reversing the little-endian order.
  for (int i = 3; i >= 0; --i) v = (v << 8) | data_.at(offset + i);
  return v;
}

void TBiffRecord::AppendTo(std::vector<std::uint8_t>& out) const {
  // The length fits in 16 bits because Room keeps data at or below 8224 bytes.
  std::uint8_t h[4] = {static_cast<std::uint8_t>(number_ & 0xFF), static_cast<std::uint8_t>(number_ >> 8),
                       static_cast<std::uint8_t>(data_.size() & 0xFF),
                       static_cast<std::uint8_t>(data_.size() >> 8)};
  out.insert(out.end(), h, h + 4);
  out.insert(out.end(), data_.begin(), data_.end());
}

void TBiffRecord::WriteTo(TStream& out) const {
  // The stack buffer holds the largest possible record, so one WriteBuffer call writes header and
  // data together.
  std::uint8_t buf[4 + XlsMaxRecordData];
  buf[0] = static_cast<std::uint8_t>(number_ & 0xFF);
  buf[1] = static_cast<std::uint8_t>(number_ >> 8);
  buf[2] = static_cast<std::uint8_t>(data_.size() & 0xFF);
  buf[3] = static_cast<std::uint8_t>(data_.size() >> 8);
  if (!data_.empty()) std::memcpy(buf + 4, data_.data(), data_.size());
  out.WriteBuffer(buf, 4 + data_.size());
}

// ---------------------------------------------------------------------------------------------
// Builders
// ---------------------------------------------------------------------------------------------

namespace {

// The common start of cell records: row, column and XF index, each cut to 16 bits.
void CellHead(TBiffRecord& r, std::uint16_t number, int row, int col, int xf) {
  r.Start(number)
      .Word(static_cast<std::uint16_t>(row))
      .Word(static_cast<std::uint16_t>(col))
      .Word(static_cast<std::uint16_t>(xf));
}

}  // namespace

void BuildBOF(TBiffRecord& r, std::uint16_t substreamType) {
  // 0x0600 is the BIFF8 version word; the record data is 16 bytes.
  r.Start(xlsrec::BOF).Word(0x0600).Word(substreamType).Word(0x0DBB).Word(0x07CC).Long(0).Long(0x00000206);
}

void BuildWriteAccess(TBiffRecord& r, std::string_view userName) {
  // A compressed name of n characters takes 3 + n bytes, and Fill pads with blanks up to 112; n =
  // 5 gives 8 bytes, then 104 blanks.
  TXlsText t = TXlsText::FromUtf8(userName, 109);
  r.Start(xlsrec::WRITEACCESS).Text16(t);
  r.Fill(0x20, 112 - r.Length());
}

void BuildWordRecord(TBiffRecord& r, std::uint16_t number, std::uint16_t value) { r.Start(number).Word(value); }

void BuildFont(TBiffRecord& r, const TxlsFont& font) {
  // Sizes are stored in twentieths of a point, so 10 is written as 200.
  int size = std::clamp(font.Size, 1, 409);
  std::uint16_t flags = 0;
  // Italic and strike-out are option bits; bold is expressed as weight 700 against 400.
  if (font.HasStyle(xfsItalic)) flags |= 0x0002;
  if (font.HasStyle(xfsStrikeOut)) flags |= 0x0008;
  std::uint8_t underline = 0;
  switch (font.Underline) {
    case fulSingle: underline = 0x01; break;
    case fulDouble: underline = 0x02; break;
    case fulSingleAccounting: underline = 0x21; break;
    case fulDoubleAccounting: underline = 0x22; break;
    default: break;
  }
  // A script value outside the known range is written as 0.
  int script = (font.Script >= 0 && font.Script < XlsFontScriptCount) ? font.Script : 0;
  r.Start(xlsrec::FONT)
      .Word(static_cast<std::uint16_t>(size * 20))
      .Word(flags)
      .Word(XlsBiffColorIndex(font.Color))
      .Word(font.HasStyle(xfsBold) ? 700 : 400)
      .Word(static_cast<std::uint16_t>(script))
      .Byte(underline)
      .Byte(0)
      .Byte(font.Charset)
      .Byte(0)
      .Text8(TXlsText::FromUtf8(font.Name, 255));
}

void BuildFormat(TBiffRecord& r, std::uint16_t formatNo, std::string_view code) {
  r.Start(xlsrec::FORMAT).Word(formatNo).Text16(TXlsText::FromUtf8(code, 255));
}

void BuildBoundSheet(TBiffRecord& r, std::uint32_t bofOffset, std::string_view title) {
  // Word 0 marks a visible worksheet; the title is cleaned and cut to 31 units before encoding.
  r.Start(xlsrec::BOUNDSHEET).Long(bofOffset).Word(0).Text8(TXlsText::FromUtf8(XlsSheetTitle(title), 31));
}

void BuildHeaderFooter(TBiffRecord& r, std::uint16_t number, std::string_view text) {
  r.Start(number);
  // An empty text yields a record with an empty data part.
  if (!text.empty()) r.Text16(TXlsText::FromUtf8(text, 255));
}

void BuildColInfo(TBiffRecord& r, int column, int widthChars) {
  // The width is stored in 1/256 of a character, so 10 characters gives 2560; the Word(15) that
  // follows is the XF index.
  int w = std::clamp(widthChars, 0, 255);
  r.Start(xlsrec::COLINFO)
      .Word(static_cast<std::uint16_t>(column))
      .Word(static_cast<std::uint16_t>(column))
      .Word(static_cast<std::uint16_t>(w * 256))
      .Word(15)
      .Word(0)
      .Byte(0);
}

void BuildRow(TBiffRecord& r, int row, int firstCol, int endCol, int heightTwips) {
  r.Start(xlsrec::ROW)
      .Word(static_cast<std::uint16_t>(row))
      .Word(static_cast<std::uint16_t>(firstCol))
      .Word(static_cast<std::uint16_t>(endCol))
      .Word(static_cast<std::uint16_t>(std::clamp(heightTwips, 1, 0x7FFF)))
      .Word(0)
      .Word(0)
      .Long(0x000F0140);  // bit 8 always set, bit 6: the height differs from the font's; XF 15
}

void BuildDimensions(TBiffRecord& r, std::uint32_t rowCount, std::uint16_t colCount) {
  // The first row and first column are 0; rowCount and colCount are written as the end bounds.
  r.Start(xlsrec::DIMENSIONS).Long(0).Long(rowCount).Word(0).Word(colCount).Word(0);
}

void BuildBlank(TBiffRecord& r, int row, int col, int xf) { CellHead(r, xlsrec::BLANK, row, col, xf); }

void BuildNumber(TBiffRecord& r, int row, int col, int xf, double value) {
  CellHead(r, xlsrec::NUMBER, row, col, xf);
  r.Double(value);
}

void BuildBoolErr(TBiffRecord& r, int row, int col, int xf, bool value) {
  CellHead(r, xlsrec::BOOLERR, row, col, xf);
  // The second byte 0 marks the value as a boolean rather than an error code.
  r.Byte(value ? 1 : 0).Byte(0);
}

void BuildLabelSST(TBiffRecord& r, int row, int col, int xf, std::uint32_t sstIndex) {
  CellHead(r, xlsrec::LABELSST, row, col, xf);
  r.Long(sstIndex);
}

void BuildFormula(TBiffRecord& r, int row, int col, int xf, std::uint16_t function, int firstRow,
                  int lastRow, const TXlsFormulaResult& result) {
  CellHead(r, xlsrec::FORMULA, row, col, xf);
  if (result.IsError) {
    // For an error, 0x02 goes in the first byte, the code in the third, and 0xFFFF in the last
    // two, marking the result as not a number.
    r.Byte(0x02).Byte(0).Byte(result.ErrorCode).Byte(0).Byte(0).Byte(0).Word(0xFFFF);
  } else {
    r.Double(result.Value);
  }
  // The low 8 bits hold the column; 0xC000 sets the relative-row and relative-column flags.
  std::uint16_t colRef = static_cast<std::uint16_t>((col & 0xFF) | 0xC000);
  // The token length 13 is the 9-byte area token (0x25, two rows, two columns) plus the 4-byte
  // variable-argument function token (0x42, count 1, function number).
  r.Word(0x0002)  // calculate on load
      .Long(0)
      .Word(13)
      .Byte(0x25)  // area reference
      .Word(static_cast<std::uint16_t>(firstRow))
      .Word(static_cast<std::uint16_t>(lastRow))
      .Word(colRef)
      .Word(colRef)
      .Byte(0x42)  // function with a variable number of arguments
      .Byte(1)
      .Word(function);
}

void BuildWindow2(TBiffRecord& r, bool selected) {
  // The selected form adds bits 0x0600 to the option flags.
  r.Start(xlsrec::WINDOW2).Word(selected ? 0x06B6 : 0x00B6).Word(0).Word(0).Long(0).Word(0).Word(0).Long(0);
}

void BuildSelection(TBiffRecord& r) {
  // Pane 3, with the active cell and a single range all at row 0, column 0.
  r.Start(xlsrec::SELECTION).Byte(3).Word(0).Word(0).Word(0).Word(1).Word(0).Word(0).Byte(0).Byte(0).Byte(0);
}
