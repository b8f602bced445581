// dBASE III exporter: a ".dbf" table with one fixed-width record per row and, for memo columns
// exported into a file, a ".dbt" memo file beside it.
//
// Text is written as UTF-8 bytes, and a ".cpg" file holding "UTF-8" beside a table written into a
// file says so. Character fields count bytes: a text column's field is as long as the column's
// size or its longest value in bytes, whichever is more, at most 254 bytes; a longer value is cut
// at the last whole character that fits (counted in a warning). Numbers are written with "." as
// the decimal separator. A sizing pass over the rows to export sees every value before the first
// record: numeric fields (N 11.0, 20.0, 15.4 at least) widen their length and decimals as far as
// the values need, up to 20 characters; a number column holding NaN or Infinity or a number wider
// than that, and a date column holding a value no date field can hold (infinity, BC dates) or a
// time of day, become character fields of the values' texts. Each such column gives a warning. A
// text column whose values all fit a character field is one as wide as its longest value; memo
// fields hold the columns with a longer value. A NULL gives an empty field (spaces) of any type; in
// a memo field an empty text and a NULL stay distinct. The table is complete (record count, end
// mark, memo file header) however the export ends.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Vorta.h"
#include "datetime.h"
#include "numfmt.h"

// One field of the table as its 32-byte descriptor describes it.
struct TDBFFieldDescriptor {
  std::string Name;          // as written: at most 10 bytes (letters a-z in capitals)
  char Type = 'C';           // "C", "N", "D", "L" or "M"
  std::uint32_t Offset = 0;  // position in the record, the deletion flag not counted
  int Length = 0;            // bytes, 1..254
  int Decimals = 0;
  int Column = -1;           // position of the column in the column model

  // The 32 bytes of the descriptor.
  std::array<unsigned char, 32> Bytes() const;
};

class TVDBFWriter : public TVortaWriter {
public:
  static constexpr int kMaxCharLength = 254;
  static constexpr int kMaxNumericLength = 20;
  static constexpr std::uint32_t kMemoBlockSize = 512;
  // Memo blocks are gathered up to this many bytes and go to the memo file in one write.
  static constexpr std::size_t kMemoChunkSize = std::size_t{1} << 18;

  TVDBFWriter(TVorta& owner, TStream& stream);
  ~TVDBFWriter() override;

  std::array<unsigned char, 32> HeaderRecord{};
  std::vector<TDBFFieldDescriptor> Descriptors;
  TFileStream* MemoStream = nullptr;  // the memo file, owned by the exporter's output
  std::uint32_t NextMemoBlock = 0;

  // Appends a descriptor; its offset follows the fields before it.
  void AddFieldDescriptor(TDBFFieldDescriptor descriptor);
  int RecordLength() const;     // 1 + the sum of the field lengths
  int HeaderLength() const;     // 32 x descriptors + 33
  // Writes the header, the descriptors and $0D. With a memo file (just created), its block 0 is
  // written and the version is $83; else $03.
  void WriteDBFHeader(int year, int month, int day, TFileStream* memo);
  bool HeaderWritten() const { return headerWritten_; }

  // Starts a record in memory: the deletion flag and every field blank.
  void BeginRecord();
  // The field at position pos of the record gets text: "C" left-aligned (cut at a character
  // boundary), "N" right-aligned, others at the start; the rest stays blank. A text longer than
  // the field is cut to the field's length.
  void WriteFieldValue(int pos, std::string_view text);
  // The bytes of the field at position pos in the record begun (as many as its length), blank
  // until written: a value can be written into them in place.
  char* FieldBytes(int pos) { return record_.data() + 1 + Descriptors[static_cast<std::size_t>(pos)].Offset; }
  // Appends bytes with two $1A to the memo file in whole blocks; returns the first block. The
  // blocks are gathered and written in large pieces (FlushMemo, CloseMemoFile).
  std::uint32_t WriteMemo(std::string_view bytes);
  // Writes the memo blocks gathered so far into the memo file.
  void FlushMemo();
  // Writes the record built since BeginRecord and counts it.
  void EndRecord();
  std::uint32_t RecordCount() const { return recordCount_; }

  // Writes the end mark and the record count into the header.
  void WriteEndOfFile();
  // Writes the gathered memo blocks, then the number of the next free block over the first 4 bytes
  // of the memo file, and closes it.
  void CloseMemoFile();
  // Writes the code page "UTF-8" into the code page file.
  static void WriteCodePage(TStream& file);

private:
  std::string record_;
  std::vector<unsigned char> memoBlocks_;  // memo blocks not yet written, at most kMemoChunkSize bytes
  std::uint32_t recordCount_ = 0;
  std::int64_t headerStart_ = 0;  // where the table starts in the stream
  bool headerWritten_ = false;
  bool endWritten_ = false;
};

enum TDBFColumnKind { dkSkip, dkText, dkInteger, dkFloat, dkDate, dkLogical, dkMemo };

class TVortaDBF : public TVortaText {
public:
  TVortaDBF() { FetchesViews = true; }  // cells are read through Text()

  // The decimal separator in force before the export (restored after it).
  char SavedDecimalSeparator = '.';

  // FileName with its extension changed to ".dbt".
  std::string MemoFileName() const;
  // FileName with its extension changed to ".cpg".
  std::string CodePageFileName() const;

  std::unique_ptr<TVortaWriter> GetWriterClass(TStream& stream) override;
  void BeginExport() override;
  void BeforeExport() override;
  void AfterExport() override;
  void EndExport() override;
  void WriteDataRow() override;
  void SaveProperties(TIniFile& ini) override;
  void LoadProperties(TIniFile& ini) override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
  // The header's record count and the memo file's next block are written at the end.
  bool WritesForwardOnly() const override { return false; }

private:
  struct TPlannedField {
    TDBFColumnKind Kind = dkSkip;
    int Column = -1;
    int Descriptor = -1;
    bool AsText = false;  // a number or date column written as its values' texts in a "C" field
    bool AsMemo = false;  // a column written as its values' texts in the memo file
    int SubValues = 0;    // memo texts written that hold U+001A
  };
  static bool InMemo(const TPlannedField& f) { return f.Kind == dkMemo || f.AsMemo; }
  TVDBFWriter& DBFWriter() const;
  void PlanFields();
  // The sizing pass: measures the values of the rows to export, then widens or retypes each
  // field that needs it (with a warning that says how and why).
  struct TFieldSizing;  // what the pass learns of one field
  void SizeFields();
  void MeasureFields(const std::vector<std::size_t>& sized, std::vector<TFieldSizing>& sizes);
  void ResizeField(TPlannedField& f, const TFieldSizing& z);
  void SizeTextField(TPlannedField& f, const TFieldSizing& z);
  void SizeDateField(TPlannedField& f, const TFieldSizing& z);
  void SizeMemoField(TPlannedField& f, const TFieldSizing& z);
  void SizeNumericField(TPlannedField& f, const TFieldSizing& z);
  // A number or date column becomes a character field of its texts (or a memo field), for why.
  void FieldAsText(TPlannedField& f, const TFieldSizing& z, const std::string& why);
  void FieldToMemo(TPlannedField& f);
  bool GoesToMemo(const TFieldSizing& z) const;
  // The warning of texts cut to a character field's length.
  void WarnCut(const TPlannedField& f, const TFieldSizing& z);
  std::string QuotedColumnName(const TPlannedField& f);
  TDBFFieldDescriptor& Descriptor(const TPlannedField& f);
  void WriteHeader();
  // Writes the cell's value into its field of the record begun; number texts have separator as
  // their decimal separator.
  void WriteField(const TPlannedField& f, TVortaCol& cell, char separator);
  std::string text_;  // a field's text where it is not the cell's own, reused from row to row

  std::vector<TPlannedField> plan_;
  std::vector<TDBFFieldDescriptor> pending_;  // the descriptors before the header is written
  bool memoToFile_ = false;
  bool canMemo_ = false;  // the output is a regular file: the table can have a memo file
  bool headerPlanned_ = false;
  std::optional<ScopedDecimalSeparator> separator_;
};

// The descriptor name of a column: ASCII letters (a-z in capitals), digits and "_", every other
// character (however many bytes it has) as "_", at most 10 characters. A name left without an
// ASCII letter or digit ("имя", "名前", an empty one) is "FIELD" and the column's number (from 1).
std::string DBFFieldName(std::string_view columnName, int number);
// Makes names unique in order: a name met before gets "_1", "_2", ... in its last bytes.
void MakeDBFFieldNamesUnique(std::vector<std::string>& names);
// A number in a numeric field of length bytes with decimals decimals, right-aligned: fewer
// decimals when it does not fit, then exponent form ("1.0000000E+20"); "NaN", "Infinity" and
// "-Infinity" as their text. "." is the decimal separator.
std::string DBFNumberText(const TDecimal& value, int length, int decimals);
// DBFNumberText of a plain number text (an optional "-", digits without a leading zero, then
// optionally separator and at most decimals digits) into out, without converting it; false, out
// unspecified, for any other text or one that does not fit, which takes the general way.
bool DBFPlainNumberText(std::string_view text, char separator, int length, int decimals, std::string& out);
// The same into the length bytes of a blank field (the blanks stay left of the number); false, the
// field unchanged, where DBFPlainNumberText is false.
bool DBFPlainNumberField(std::string_view text, char separator, int length, int decimals, char* field);
// The eight digits yyyymmdd of a date, as FormatDateTime("yyyymmdd", value) writes them.
void AppendDBFDate(std::string& out, TDateTime value);
// The eight digits of a date in the server's form, "yyyy-mm-dd" or "yyyy-mm-dd hh:nn[:ss[.fraction]]",
// appended to out from its fields: what TryStrToDateTime and AppendDBFDate give. False, out
// unchanged, for any other text, which takes the general way.
bool DBFServerDate(std::string_view text, std::string& out);
// The same into the 8 bytes of a date field; false, the field unchanged, where DBFServerDate is false.
bool DBFServerDateField(std::string_view text, char* field);
// The sizing pass's measure of a plain number text (an optional "-", digits, then optionally
// separator and digits): whole, the sign of a number other than zero and its whole digits without
// leading zeros (at least 1); decimals, its fraction digits without trailing zeros. As the text's
// TryParseDecimal value gives them; false for any other text, which takes the general way.
bool DBFPlainNumberSize(std::string_view text, char separator, int& whole, int& decimals);
