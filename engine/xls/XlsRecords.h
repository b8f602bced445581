// The BIFF8 record encoder: one record's data assembled in a buffer and written as a record
// (2-byte record number, 2-byte data length, the data; all numbers little-endian), the text
// encoding of BIFF8 strings, and builders for the single records of a workbook.
//
// Texts come in as UTF-8. A text whose characters are all below 256 is written compressed
// (option byte 0, one byte per character); any other text as UTF-16 (option byte 1, two bytes
// per UTF-16 unit). Character counts are UTF-16 units.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStream;
class TxlsFont;

// Record numbers.
namespace xlsrec {
constexpr std::uint16_t BOF = 0x0809, EOF_ = 0x000A, WRITEACCESS = 0x005C, CODEPAGE = 0x0042,
                        DSF = 0x0161, FNGROUPCOUNT = 0x009C, WINDOWPROTECT = 0x0019,
                        PROTECT = 0x0012, PASSWORD = 0x0013, PROT4REV = 0x01AF,
                        PROT4REVPASS = 0x01BC, WINDOW1 = 0x003D, BACKUP = 0x0040,
                        HIDEOBJ = 0x008D, DATEMODE = 0x0022, PRECISION = 0x000E,
                        REFRESHALL = 0x01B7, BOOKBOOL = 0x00DA, FONT = 0x0031,
                        FORMAT = 0x041E, XF = 0x00E0, STYLE = 0x0293, BOUNDSHEET = 0x0085,
                        COUNTRY = 0x008C, SST = 0x00FC, CONTINUE = 0x003C, CALCMODE = 0x000D,
                        CALCCOUNT = 0x000C, REFMODE = 0x000F, ITERATION = 0x0011,
                        DELTA = 0x0010, SAVERECALC = 0x005F, PRINTHEADERS = 0x002A,
                        PRINTGRIDLINES = 0x002B, GRIDSET = 0x0082, GUTS = 0x0080,
                        DEFAULTROWHEIGHT = 0x0225, WSBOOL = 0x0081, HEADER = 0x0014,
                        FOOTER = 0x0015, HCENTER = 0x0083, VCENTER = 0x0084,
                        DEFCOLWIDTH = 0x0055, COLINFO = 0x007D, DIMENSIONS = 0x0200,
                        BLANK = 0x0201, NUMBER = 0x0203, BOOLERR = 0x0205, LABELSST = 0x00FD,
                        FORMULA = 0x0006, WINDOW2 = 0x023E, SELECTION = 0x001D, ROW = 0x0208;
// Substream types of BOF.
constexpr std::uint16_t BOF_WORKBOOK = 0x0005, BOF_WORKSHEET = 0x0010;
}  // namespace xlsrec

// The largest record data length of BIFF8.
constexpr std::size_t XlsMaxRecordData = 8224;
// The largest number of characters of a cell text.
constexpr std::size_t XlsMaxStringChars = 32767;
// Sheet limits of BIFF8.
constexpr int XlsMaxRows = 65536, XlsMaxCols = 256;

// A text in its BIFF8 form.
class TXlsText {
public:
  TXlsText() = default;
  // Encodes UTF-8 text (invalid bytes count as Latin-1 characters), keeping at most maxChars
  // UTF-16 units and never ending inside a surrogate pair.
  static TXlsText FromUtf8(std::string_view text, std::size_t maxChars = SIZE_MAX);

  bool Wide() const { return wide_; }
  std::uint8_t OptionByte() const { return wide_ ? 1 : 0; }
  std::size_t Chars() const { return wide_ ? units_.size() : narrow_.size(); }
  std::size_t CharSize() const { return wide_ ? 2 : 1; }
  std::size_t ByteSize() const { return Chars() * CharSize(); }
  // UTF-16 unit i (the byte for compressed text).
  char16_t Unit(std::size_t i) const { return wide_ ? units_[i] : static_cast<unsigned char>(narrow_[i]); }
  // Appends the character bytes [first, first + count) to out.
  void AppendBytes(std::vector<std::uint8_t>& out, std::size_t first, std::size_t count) const;

private:
  bool wide_ = false;
  std::string narrow_;
  std::u16string units_;
};

// Number of UTF-16 units of a UTF-8 text.
std::size_t XlsUtf16Length(std::string_view text);
// The number of bytes of the longest start of a UTF-8 text that has at most units UTF-16 units,
// never ending inside a character (nor, so, inside a surrogate pair).
std::size_t XlsUtf16Prefix(std::string_view text, std::size_t units);
inline bool XlsIsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// One record under construction. The buffer grows as needed; a record whose data would exceed
// XlsMaxRecordData bytes raises Exception "BIFF record %04X is longer than 8224 bytes".
class TBiffRecord {
public:
  TBiffRecord() { data_.reserve(XlsMaxRecordData); }
  explicit TBiffRecord(std::uint16_t number) : TBiffRecord() { Start(number); }

  // Starts a new record with an empty data part.
  TBiffRecord& Start(std::uint16_t number) {
    number_ = number;
    data_.clear();
    return *this;
  }
  std::uint16_t Number() const { return number_; }
  std::size_t Length() const { return data_.size(); }
  const std::vector<std::uint8_t>& Data() const { return data_; }

  TBiffRecord& Byte(std::uint8_t v);
  TBiffRecord& Word(std::uint16_t v);
  TBiffRecord& Long(std::uint32_t v);
  TBiffRecord& Double(double v);
  TBiffRecord& Bytes(const void* p, std::size_t n);
  TBiffRecord& Fill(std::uint8_t v, std::size_t n);
  // Character count in 8 bits, option byte, characters (the text must have at most 255 units).
  TBiffRecord& Text8(const TXlsText& t);
  // Character count in 16 bits, option byte, characters.
  TBiffRecord& Text16(const TXlsText& t);

  void PutWord(std::size_t offset, std::uint16_t v);
  void PutLong(std::size_t offset, std::uint32_t v);
  std::uint16_t GetWord(std::size_t offset) const;
  std::uint32_t GetLong(std::size_t offset) const;

  // Header and data: to a stream / appended to a byte vector.
  void WriteTo(TStream& out) const;
  void AppendTo(std::vector<std::uint8_t>& out) const;
  // Header and data size.
  std::size_t Size() const { return 4 + data_.size(); }

private:
  void Room(std::size_t n);
  std::uint16_t number_ = 0;
  std::vector<std::uint8_t> data_;
};

// Sheet title as BIFF8 accepts it: the characters []:*?/\ become "_", at most 31 characters,
// an empty title becomes "Sheet".
std::string XlsSheetTitle(std::string_view title);

// ---------------------------------------------------------------------------------------------
// Builders: each starts `r` as the named record and fills its data.
// ---------------------------------------------------------------------------------------------

void BuildBOF(TBiffRecord& r, std::uint16_t substreamType);
// 112 bytes: the text (at most 109 characters, compressed), blanks after it.
void BuildWriteAccess(TBiffRecord& r, std::string_view userName);
void BuildWordRecord(TBiffRecord& r, std::uint16_t number, std::uint16_t value);
// 16 + name bytes; the size is clamped to 1..409 points, the name to 255 characters.
void BuildFont(TBiffRecord& r, const TxlsFont& font);
// Format number, the code (clamped to 255 characters) with a 16-bit count.
void BuildFormat(TBiffRecord& r, std::uint16_t formatNo, std::string_view code);
// Offset of the sheet's BOF, visible worksheet, the title (XlsSheetTitle) with an 8-bit count.
void BuildBoundSheet(TBiffRecord& r, std::uint32_t bofOffset, std::string_view title);
// HEADER or FOOTER: no data for an empty text, else the text (clamped to 255 characters).
void BuildHeaderFooter(TBiffRecord& r, std::uint16_t number, std::string_view text);
// 11 bytes; width in characters (clamped to 0..255) times 256, XF 15.
void BuildColInfo(TBiffRecord& r, int column, int widthChars);
void BuildDimensions(TBiffRecord& r, std::uint32_t rowCount, std::uint16_t colCount);
// 16 bytes: the row, its cells' first column and last column + 1, its height in twips (set by
// hand, so kept as written), XF 15.
void BuildRow(TBiffRecord& r, int row, int firstCol, int endCol, int heightTwips);
void BuildBlank(TBiffRecord& r, int row, int col, int xf);
void BuildNumber(TBiffRecord& r, int row, int col, int xf, double value);
void BuildBoolErr(TBiffRecord& r, int row, int col, int xf, bool value);
void BuildLabelSST(TBiffRecord& r, int row, int col, int xf, std::uint32_t sstIndex);

// The cached result of a formula: a number, or an error code (0x07 #DIV/0!).
struct TXlsFormulaResult {
  bool IsError = false;
  double Value = 0;
  std::uint8_t ErrorCode = 0;
  static TXlsFormulaResult Number(double v) { return {false, v, 0}; }
  static TXlsFormulaResult Error(std::uint8_t code) { return {true, 0, code}; }
};
constexpr std::uint8_t XlsErrDiv0 = 0x07;
// 35 bytes: FUNC(area) over rows firstRow..lastRow of the cell's own column, with the cached
// result and the "calculate on load" flag. function: 4 SUM, 5 AVERAGE, 6 MIN, 7 MAX.
void BuildFormula(TBiffRecord& r, int row, int col, int xf, std::uint16_t function, int firstRow,
                  int lastRow, const TXlsFormulaResult& result);
// 18 bytes; a selected sheet is also the displayed one.
void BuildWindow2(TBiffRecord& r, bool selected);
// 16 bytes.
void BuildSelection(TBiffRecord& r);
