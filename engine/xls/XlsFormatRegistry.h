// The format registry of a workbook: the fonts, number formats and extended cell formats (XF)
// that a workbook needs beyond its built-in ones, collected while the sheets are written and
// written as FONT, FORMAT and XF records when the workbook ends; and the per-sheet lists that map
// fields and strip styles to their XF numbers.
//
// Numbering: the first registered number format is 50, the first registered font 5 (fonts 0 to 3
// are built in and BIFF8 has no font 4), the first registered XF 16 (0 to 15 are built in; XF 15
// is the default cell format, with font 1, the workbook's data font).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "XlsFormats.h"
#include "locale.h"

class TBiffRecord;

// The workbook's default cell format.
constexpr int XlsDefaultXF = 15;

// One number format of a FORMAT record.
struct TxlsTextFormat {
  std::uint16_t FormatNo = 0;   // 0 until registered
  std::string Text = "General";  // the program's pattern, as given
  std::string Code;              // the spreadsheet's number-format code written to the file
};

// Owning lists; items are freed last first.
class TxlsFontList {
public:
  ~TxlsFontList() { Clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TxlsFont& Items(int i) const { return *items_.at(static_cast<std::size_t>(i)); }
  // Position of the first equal font (font equality), or -1.
  int IndexOf(const TxlsFont& font) const;
  TxlsFont& Add(std::unique_ptr<TxlsFont> font);
  void Clear() { while (!items_.empty()) items_.pop_back(); }

private:
  std::vector<std::unique_ptr<TxlsFont>> items_;
};

class TxlsTextFormatList {
public:
  ~TxlsTextFormatList() { Clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TxlsTextFormat& Items(int i) const { return *items_.at(static_cast<std::size_t>(i)); }
  // Position of the first item with the same text (letter case counts), or -1.
  int IndexOf(std::string_view text) const;
  TxlsTextFormat& Add(std::unique_ptr<TxlsTextFormat> format);
  void Clear() { while (!items_.empty()) items_.pop_back(); }

private:
  std::vector<std::unique_ptr<TxlsTextFormat>> items_;
};

// One extended format. Font and number format refer to items of the registry's lists; no font
// means the workbook's data font (font 1), no number format means "General".
class TxlsXFormat {
public:
  std::uint16_t XFNo = 0;
  const TxlsFont* Font = nullptr;
  const TxlsTextFormat* TextFormat = nullptr;
  TxlsBorders Borders;
  TxlsFill Fill;
  TxlsAlignment Alignment;
  bool Wrap = false;

  // Same number-format text (or both none), equal fonts (or both none), equal borders, fills,
  // alignments and wrap flags.
  bool IsEqual(const TxlsXFormat& other) const;
  // The XF record (20 bytes).
  void BuildXFRecord(TBiffRecord& r) const;
};

class TxlsXFormatList {
public:
  ~TxlsXFormatList() { Clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  TxlsXFormat& Items(int i) const { return *items_.at(static_cast<std::size_t>(i)); }
  // The XF number of the first equal entry, or -1.
  int IndexOf(const TxlsXFormat& xf) const;
  // Position of the entry with that XF number, or -1; the entry itself, or none.
  int PositionOf(int xfNo) const;
  const TxlsXFormat* FindByNumber(int xfNo) const;
  TxlsXFormat& Add(std::unique_ptr<TxlsXFormat> xf);
  void Clear() { while (!items_.empty()) items_.pop_back(); }

private:
  std::vector<std::unique_ptr<TxlsXFormat>> items_;
};

// The XF of a field in a sheet.
struct TxlsXFormatField {
  int Sheet = 0;
  std::string FieldName;
  const TxlsXFormat* XF = nullptr;
};

class TxlsXFormatFieldList {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  const TxlsXFormatField& Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  void Add(int sheet, std::string_view fieldName, const TxlsXFormat* xf);
  // The first entry of that sheet whose name equals the name without regard to case decides:
  // its XF number, or 15 when it has no XF; 15 without such an entry.
  int FindXF(int sheet, std::string_view fieldName) const;
  // Position of such an entry that has an XF, else -1.
  int IndexOf(int sheet, std::string_view fieldName) const;
  void Clear() { items_.clear(); }

private:
  std::vector<TxlsXFormatField> items_;
};

// The XF of a strip style in a sheet: key = column index for column strips, column index plus
// 1000 times the strip number for row strips.
struct TxlsXFormatColRow {
  int Sheet = 0;
  int Key = 0;
  const TxlsXFormat* XF = nullptr;
};

class TxlsXFormatColRowList {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  const TxlsXFormatColRow& Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  void Add(int sheet, int key, const TxlsXFormat* xf);
  // XF number of the first entry with that sheet and key, else 15.
  int FindXF(int sheet, int key) const;
  void Clear() { items_.clear(); }

private:
  std::vector<TxlsXFormatColRow> items_;
};

// The spreadsheet's number-format code for a display pattern of the program. Date and time
// patterns are translated ("n"/"nn" minutes become "m"/"mm", "ampm" becomes "AM/PM", "c",
// "ddddd", "dddddd", "t", "tt" are expanded to the locale's patterns, "/" and ":" to the locale's
// separators, "z"/"zzz" to "0"/"000", quoted text is kept quoted); number patterns and "General"
// pass through.
std::string XlsNumberFormatCode(std::string_view pattern, const TFormatSettings& fs);
// True when the pattern holds a date or time token outside quoted text.
bool XlsIsDateTimePattern(std::string_view pattern);

class TXlsFormatRegistry {
public:
  explicit TXlsFormatRegistry(const TFormatSettings& fs = TFormatSettings()) : fs_(fs) {}

  // The XF number for a number-format text and a cell format (or none), registering what is
  // new. "General" (or an empty text) without a format is 15. The format's font is kept only when
  // it differs from dataFont (else the XF uses font 1); borders, fill, alignment and wrap flag
  // are the format's.
  int GetXFIndex(std::string_view formatText, const TxlsFormat* format, const TxlsFont& dataFont);

  TxlsTextFormatList& Formats() { return formats_; }
  TxlsFontList& Fonts() { return fonts_; }
  TxlsXFormatList& XFormats() { return xformats_; }
  TxlsXFormatFieldList& FieldXFs() { return fieldXFs_; }
  TxlsXFormatColRowList& StripXFs() { return stripXFs_; }
  const TxlsTextFormatList& Formats() const { return formats_; }
  const TxlsFontList& Fonts() const { return fonts_; }
  const TxlsXFormatList& XFormats() const { return xformats_; }
  // The registered XF with that number, or none (for 0 to 15 and unknown numbers).
  const TxlsXFormat* XFormat(int xfNo) const { return xformats_.FindByNumber(xfNo); }

  // Appends the registered records: FORMAT, FONT or XF records in registration order.
  void AppendFormatRecords(std::vector<std::uint8_t>& out) const;
  void AppendFontRecords(std::vector<std::uint8_t>& out) const;
  void AppendXFRecords(std::vector<std::uint8_t>& out) const;

  void Clear();

private:
  TFormatSettings fs_;
  TxlsTextFormatList formats_;
  TxlsFontList fonts_;
  TxlsXFormatList xformats_;
  TxlsXFormatFieldList fieldXFs_;
  TxlsXFormatColRowList stripXFs_;
  int lastFormatNo_ = 49;
  int lastFontNo_ = 4;
  int lastXFNo_ = 15;
};
