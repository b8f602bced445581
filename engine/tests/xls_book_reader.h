// Reads a written workbook back for the sheet and exporter tests: the compound document's
// "Workbook" stream, its records, the shared strings and every sheet's cells.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "text.h"
#include "xls_test_util.h"

namespace xlsbook {

using xlstest::Bytes;
using xlstest::L;
using xlstest::Record;
using xlstest::W;

// The "Workbook" stream of a compound document (512-byte sectors, no mini stream).
inline Bytes WorkbookStream(const Bytes& file) {
  // Sector s starts at byte (s + 1) * 512, after the 512-byte header; the file must hold at least
  // the header and one sector, and its first long must match the compound document mark, or it is
  // refused.
  if (file.size() < 1024 || L(file, 0) != 0xE011CFD0u) throw std::runtime_error("not a compound document");
  auto sector = [&](std::uint32_t s) { return static_cast<std::size_t>(s + 1) * 512; };
  std::vector<std::uint32_t> fatSectors;
  const std::uint32_t fatCount = L(file, 44);
  // The header lists at most 109 FAT sector numbers from offset 76; any further ones come from the
  // DIFAT chain that starts at the sector named at offset 68.
  for (std::uint32_t i = 0; i < fatCount && i < 109; ++i) fatSectors.push_back(L(file, 76 + 4 * i));
  std::uint32_t difat = L(file, 68);
  while (fatSectors.size() < fatCount && difat != 0xFFFFFFFEu) {
    // Each DIFAT sector holds 127 FAT sector numbers, and its last long, at offset 508, names the
    // next DIFAT sector; the loop ends at the chain-end value or once fatCount numbers are known.
    for (int i = 0; i < 127 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(L(file, sector(difat) + 4 * i));
    difat = L(file, sector(difat) + 508);
  }
  // Each FAT sector holds 128 longs, so fat[s] is the sector that follows s in its chain.
  std::vector<std::uint32_t> fat;
  for (std::uint32_t fs : fatSectors)
    for (int i = 0; i < 128; ++i) fat.push_back(L(file, sector(fs) + 4 * i));
  // Copies whole sectors along the chain until size bytes are gathered, then cuts the result to
  // size: a stream of 1000 bytes takes two sectors (1024 bytes) and loses the last 24. A shorter
  // chain is padded with zeros, and a sector number beyond the FAT throws from fat.at.
  auto chain = [&](std::uint32_t start, std::size_t size) {
    Bytes out;
    for (std::uint32_t s = start; s != 0xFFFFFFFEu && out.size() < size; s = fat.at(s))
      out.insert(out.end(), file.begin() + static_cast<long>(sector(s)), file.begin() + static_cast<long>(sector(s) + 512));
    out.resize(size);
    return out;
  };
  // Only the first four directory sectors are read, which is 16 entries of 128 bytes each.
  Bytes dir = chain(L(file, 48), 512 * 4);
  for (std::size_t e = 0; e + 128 <= dir.size(); e += 128) {
    std::string name;
    // Names are UTF-16; taking every second byte keeps the low byte of each character, and the
    // name ends at the first zero low byte.
    for (std::size_t i = 0; i < 64 && dir[e + i]; i += 2) name += static_cast<char>(dir[e + i]);
    // Each entry holds its stream's first sector at offset 116 and its byte size at offset 120.
    if (name == "Workbook") return chain(L(dir, e + 116), L(dir, e + 120));
  }
  throw std::runtime_error("no Workbook stream");
}

// A high surrogate joins the unit after it: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. A high surrogate in the last place is passed on alone.
inline std::string Utf16ToUtf8(const std::u16string& u) {
  std::string out;
  for (std::size_t i = 0; i < u.size(); ++i) {
    std::uint32_t c = u[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size()) c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
    Utf8Append(out, c);
  }
  return out;
}

// The SST record and its CONTINUE records as one reader that knows where each record begins.
class SSTReader {
public:
  // starts_ records where each record's data begins in the joined data_, plus one final entry for
  // the end; AtRecordStart and RecordLengths rely on these offsets.
  explicit SSTReader(const std::vector<const Record*>& parts) {
    for (const Record* r : parts) {
      starts_.push_back(data_.size());
      data_.insert(data_.end(), r->Data.begin(), r->Data.end());
    }
    starts_.push_back(data_.size());
  }
  std::vector<std::string> Strings() {
    std::vector<std::string> out;
    // The first 8 bytes hold two longs, and the second one is taken as the count of strings to
    // read.
    pos_ = 8;
    std::uint32_t count = L(data_, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint16_t chars = W(data_, pos_);
      pos_ += 2;
      std::uint8_t opt = data_[pos_++];
      std::u16string u;
      // Option bit 0 selects 16-bit characters; otherwise each character is one byte. Because a
      // new option byte is read at every record boundary, the width can change partway through a
      // string.
      while (u.size() < chars) {
        if (AtRecordStart() && !u.empty()) opt = data_[pos_++];  // a continued string repeats its option byte
        if (opt & 1) {
          u += static_cast<char16_t>(W(data_, pos_));
          pos_ += 2;
        } else {
          u += static_cast<char16_t>(data_[pos_++]);
        }
      }
      out.push_back(Utf16ToUtf8(u));
    }
    return out;
  }
  // For parts of 8224 and 100 bytes this gives {8224, 100}, so a test can check where the writer
  // split the SST.
  std::vector<std::size_t> RecordLengths() const {
    std::vector<std::size_t> v;
    for (std::size_t i = 0; i + 1 < starts_.size(); ++i) v.push_back(starts_[i + 1] - starts_[i]);
    return v;
  }

private:
  // Scans every start, including the final end entry.
  bool AtRecordStart() const {
    for (std::size_t s : starts_)
      if (s == pos_) return true;
    return false;
  }
  Bytes data_;
  std::vector<std::size_t> starts_;
  std::size_t pos_ = 0;
};

enum class Kind { Blank, Number, Bool, Text, Formula };

struct Cell {
  Kind kind = Kind::Blank;
  int xf = 0;
  double number = 0;  // NUMBER, and the cached result of a FORMULA
  bool boolean = false;
  std::string text;
  // FORMULA: function number, rows and column of the area, cached error code (0: a number).
  int function = 0, firstRow = 0, lastRow = 0, areaCol = 0, error = 0;
};

struct ColInfo {
  int col = 0, width = 0, xf = 0;
};

// ROW: the row, its first column and last column + 1, its height in twips and its option flags.
struct RowInfo {
  int row = 0, firstCol = 0, endCol = 0, height = 0;
  std::uint32_t flags = 0;
};

struct Sheet {
  std::string title;
  std::vector<Record> records;
  std::map<std::pair<int, int>, Cell> cells;
  std::vector<ColInfo> colinfo;
  std::vector<RowInfo> rowinfo;
  std::uint32_t dimRows = 0;
  std::uint16_t dimCols = 0;
  std::string header, footer;
  bool selected = false;

  const Cell* At(int row, int col) const {
    auto it = cells.find({row, col});
    return it == cells.end() ? nullptr : &it->second;
  }
  // Cells of one row, by column.
  std::map<int, Cell> Row(int row) const {
    std::map<int, Cell> out;
    for (const auto& [k, c] : cells)
      if (k.first == row) out[k.second] = c;
    return out;
  }
  int MaxRow() const {
    int m = -1;
    for (const auto& [k, c] : cells) m = std::max(m, k.first);
    return m;
  }
};

struct Font {
  int height = 0, weight = 0, colour = 0;
  bool italic = false;
  std::string name;
};

struct XF {
  int font = 0, format = 0, align = 0;
  std::uint32_t fill = 0;  // the long at offset 14 (pattern in bits 26-31)
  int colours = 0;         // the word at offset 18
};

struct Book {
  std::vector<Record> globals;
  std::vector<std::string> sst;
  std::vector<Sheet> sheets;
  std::map<int, Font> fonts;             // by font number
  std::map<int, std::string> formats;    // by format number
  std::vector<XF> xfs;                   // by XF number

  // Throws std::out_of_range when the XF or its font number is unknown.
  const Font& FontOfXF(int xf) const { return fonts.at(xfs.at(static_cast<std::size_t>(xf)).font); }
  std::string FormatOfXF(int xf) const {
    int f = xfs.at(static_cast<std::size_t>(xf)).format;
    // Format 0 is named "General", and any other number without a format record of its own is
    // shown as "?".
    return f == 0 ? "General" : formats.count(f) ? formats.at(f) : "?";
  }
};

inline std::string ShortString(const Bytes& d, std::size_t off, std::size_t count, bool wide) {
  std::u16string u;
  for (std::size_t i = 0; i < count; ++i) u += wide ? static_cast<char16_t>(W(d, off + 2 * i)) : static_cast<char16_t>(d[off + i]);
  return Utf16ToUtf8(u);
}

// Reads the globals first, because text cells look up their strings in book.sst; then it reads
// each sheet from the stream offset that its sheet record gives.
inline Book ReadBook(const Bytes& file) {
  Book book;
  Bytes wb = WorkbookStream(file);
  std::vector<Record> all = xlstest::Records(wb);
  // Globals up to the first EOF.
  std::size_t pos = 0, i = 0;
  std::vector<std::pair<std::uint32_t, std::string>> bound;
  for (; i < all.size(); ++i) {
    pos += 4 + all[i].Data.size();
    book.globals.push_back(all[i]);
    // The EOF record is kept in globals, and without an EOF every record counts as a global.
    if (all[i].Number == 0x000A) break;
  }
  std::vector<const Record*> sstParts;
  int fontNo = 0;
  for (std::size_t k = 0; k < book.globals.size(); ++k) {
    const Record& r = book.globals[k];
    const Bytes& d = r.Data;
    if (r.Number == 0x0085) {
      // Byte 6 is the length of the title and byte 7 its option byte; the long at 0 is the sheet's
      // offset in the stream.
      std::size_t n = d[6];
      bound.push_back({L(d, 0), ShortString(d, 8, n, d[7] & 1)});
    } else if (r.Number == 0x00FC) {
      sstParts.push_back(&r);
      // Every CONTINUE record that directly follows the SST is joined to it.
      for (std::size_t c = k + 1; c < book.globals.size() && book.globals[c].Number == 0x003C; ++c)
        sstParts.push_back(&book.globals[c]);
    } else if (r.Number == 0x0031) {
      // The fifth font record therefore becomes font 5, while the first four become 0 to 3.
      if (fontNo == 4) ++fontNo;  // there is no font 4
      Font f;
      f.height = W(d, 0);
      f.italic = W(d, 2) & 2;
      f.colour = W(d, 4);
      f.weight = W(d, 6);
      f.name = ShortString(d, 16, d[14], d[15] & 1);
      book.fonts[fontNo++] = f;
    } else if (r.Number == 0x041E) {
      book.formats[W(d, 0)] = ShortString(d, 5, W(d, 2), d[4] & 1);
    } else if (r.Number == 0x00E0) {
      book.xfs.push_back({W(d, 0), W(d, 2), d[6], L(d, 14), W(d, 18)});
    }
  }
  if (!sstParts.empty()) book.sst = SSTReader(sstParts).Strings();

  for (const auto& [offset, title] : bound) {
    Sheet s;
    s.title = title;
    // Records are split from the sheet's offset to the end of the stream, and the loop stops at
    // the sheet's own EOF.
    std::vector<Record> recs = xlstest::Records(wb, offset);
    for (const Record& r : recs) {
      s.records.push_back(r);
      const Bytes& d = r.Data;
      // All cell records share their first 6 bytes: row, column and XF number. A later record for
      // the same cell replaces the earlier one.
      auto put = [&](Cell c) {
        c.xf = W(d, 4);
        s.cells[{W(d, 0), W(d, 2)}] = c;
      };
      switch (r.Number) {
        case 0x0201: put(Cell{}); break;
        case 0x0203: {
          Cell c;
          c.kind = Kind::Number;
          std::memcpy(&c.number, d.data() + 6, 8);
          put(c);
          break;
        }
        case 0x0205: {
          Cell c;
          c.kind = Kind::Bool;
          c.boolean = d[6] != 0;
          put(c);
          break;
        }
        case 0x00FD: {
          Cell c;
          c.kind = Kind::Text;
          // Throws when the index is beyond the shared strings, and also when the book has none.
          c.text = book.sst.at(L(d, 6));
          put(c);
          break;
        }
        case 0x0006: {
          Cell c;
          c.kind = Kind::Formula;
          // A word of 0xFFFF at offset 12 with a type byte of 2 marks an error result, whose code
          // is in byte 8; otherwise the 8 bytes at offset 6 are the number.
          if (W(d, 12) == 0xFFFF && d[6] == 2) c.error = d[8];
          else std::memcpy(&c.number, d.data() + 6, 8);
          // Expression: 0x25 area (rows, columns), 0x42 function with argument count and number.
          c.firstRow = W(d, 23);
          c.lastRow = W(d, 25);
          c.areaCol = d[27];
          // These offsets hold only for an expression that begins at offset 22 with the area
          // token, with the function token following at offset 31.
          c.function = W(d, 33);
          put(c);
          break;
        }
        case 0x007D: s.colinfo.push_back({W(d, 0), W(d, 4), W(d, 6)}); break;
        case 0x0208: s.rowinfo.push_back({W(d, 0), W(d, 2), W(d, 4), W(d, 6), L(d, 12)}); break;
        case 0x0200:
          // The end row is the long at offset 4 and the end column is the word at offset 10; the
          // first row and first column are skipped.
          s.dimRows = L(d, 4);
          s.dimCols = W(d, 10);
          break;
        // An empty record gives an empty header; otherwise the word at 0 is the character count,
        // byte 2 the option byte, and the text starts at byte 3.
        case 0x0014: s.header = d.empty() ? "" : ShortString(d, 3, W(d, 0), d[2] & 1); break;
        case 0x0015: s.footer = d.empty() ? "" : ShortString(d, 3, W(d, 0), d[2] & 1); break;
        case 0x023E: s.selected = (W(d, 0) & 0x0200) != 0; break;
        default: break;
      }
      if (r.Number == 0x000A) break;
    }
    book.sheets.push_back(std::move(s));
  }
  return book;
}

}  // namespace xlsbook
