// A spool: records of nullable byte strings in a temporary file that is unlinked at once, so that
// nothing is left of it however the program ends. Records are appended one after another, read back
// in order, and found again by their number.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "exceptions.h"

// The spool's file cannot be made, written or read.
class ESpoolError : public EStreamError { using EStreamError::EStreamError; };

// Every record holds the same number of strings. On file, per record: the byte count of its body,
// then per string its length (-1 for a null), then the strings. Every kIndexStep-th record's place
// is kept, so that finding a record skips at most that many; reading the next record skips none.
class TRecordSpool {
public:
  // A new spool of records of `fields` strings in a file of the temporary folder named from prefix;
  // `what` names its content in the error messages ("the query's rows").
  TRecordSpool(const std::string& prefix, std::string what, int fields);
  ~TRecordSpool();
  TRecordSpool(const TRecordSpool&) = delete;
  TRecordSpool& operator=(const TRecordSpool&) = delete;

  int Fields() const { return fields_; }
  std::int64_t Count() const { return records_; }

  // Appends a record: cell(i, value) sets the i-th string and returns false for a null.
  template <class CellOf>
  void Append(CellOf&& cell) {
    for (int i = 0; i < fields_; ++i) {
      std::string_view value;
      const bool given = cell(i, value);
      Add(value, !given);
    }
  }
  // Appends the next string (a null where null) of the record being appended, straight into the
  // write buffer; the record is complete with its Fields()-th string. Reading drops a record left
  // incomplete, so that no record ever holds strings of another.
  void Add(std::string_view value, bool null = false) {
    if (added_ == 0) OpenRecord();
    std::int32_t& len = lensOut_[static_cast<std::size_t>(added_)];
    if (null) {
      len = -1;
    } else {
      len = static_cast<std::int32_t>(value.size());
      bodyOut_ += value.size();
      if (value.size() >= kChunk) {
        PutLong(value);
      } else if (!value.empty()) {
        if (wbuf_.size() - wlen_ < value.size()) MakeRoom(value.size());
        std::memcpy(wbuf_.data() + wlen_, value.data(), value.size());
        wlen_ += value.size();
      }
    }
    if (++added_ == fields_) CloseRecord();
  }

  // Writes the records appended so far to the file (reading does so first too).
  void Flush();
  // The bytes a record of `fields` strings of stringBytes bytes in all takes on file.
  static std::uint64_t RecordBytes(int fields, std::uint64_t stringBytes) {
    return sizeof(std::uint64_t) + 4 * static_cast<std::uint64_t>(fields) + stringBytes;
  }

  // Makes record k (0-based, below Count) the current one.
  void Load(std::int64_t k);
  // The i-th string of the current record: false for a null.
  bool Field(int i, std::string_view& value) const {
    const std::int32_t len = lens_[static_cast<std::size_t>(i)];
    if (len < 0) {
      value = {};
      return false;
    }
    value = std::string_view(row_ + offs_[static_cast<std::size_t>(i)], static_cast<std::size_t>(len));
    return true;
  }

private:
  static constexpr std::int64_t kIndexStep = 1024;
  static constexpr std::size_t kChunk = 256 * 1024;

  [[noreturn]] void Fail(const std::string& what) const;
  // The record being appended: OpenRecord makes room for its head, PutLong writes a string too long
  // for the write buffer straight to the file, CloseRecord fills in the head, DropOpenRecord forgets
  // an incomplete one.
  void OpenRecord();
  void PutLong(std::string_view value);
  void CloseRecord();
  void DropOpenRecord();
  // Makes room for n (less than kChunk) more bytes in the write buffer.
  void MakeRoom(std::size_t n);
  void WriteAt(std::uint64_t off, const void* p, std::size_t n);
  void WriteAll(const void* p, std::size_t n);
  void ReadAt(std::uint64_t off, void* dst, std::size_t n);
  std::size_t PreadSome(std::uint64_t off, char* d, std::size_t n);
  // Sets the current record from its body at bodyAt.
  void TakeBody(std::uint64_t bodyAt, std::uint64_t body);

  int fd_ = -1;
  std::string what_;
  int fields_;
  std::int64_t records_ = 0;
  std::uint64_t end_ = 0;          // bytes written to the file
  std::string wbuf_;               // its first wlen_ bytes: those appended after end_, not yet written
  std::size_t wlen_ = 0;
  std::vector<std::uint64_t> index_;
  std::string rbuf_;               // a piece of the file read ahead
  std::uint64_t rbufAt_ = 0;
  std::int64_t loaded_ = -1;       // the current record, -1 when none
  std::uint64_t nextOff_ = 0;      // where the record after it begins
  std::string data_;               // a record longer than the read buffer holds
  const char* row_ = nullptr;      // the current record's body, in rbuf_ or data_
  int added_ = 0;                  // the strings of the record being appended so far
  std::uint64_t recordAt_ = 0;     // where it begins in the file
  std::uint64_t bodyOut_ = 0;      // its body's bytes so far
  std::vector<std::int32_t> lensOut_;     // its lengths
  std::vector<std::int32_t> lens_;        // the current record's lengths
  std::vector<std::size_t> offs_;
};
