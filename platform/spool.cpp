#include "spool.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files.h"

TRecordSpool::TRecordSpool(const std::string& prefix, std::string what, int fields)
    : what_(std::move(what)), fields_(fields) {
  fd_ = CreateUnlinkedTemporary(prefix);
  if (fd_ < 0) Fail("Cannot create a temporary file in " + TemporaryDirectory());
  const auto n = static_cast<std::size_t>(fields);
  lensOut_.resize(n);
  lens_.resize(n);
  offs_.resize(n);
}

TRecordSpool::~TRecordSpool() { ::close(fd_); }

void TRecordSpool::Fail(const std::string& what) const {
  throw ESpoolError(what + ": " + std::strerror(errno));
}

void TRecordSpool::OpenRecord() {
  recordAt_ = end_ + static_cast<std::uint64_t>(wlen_);
  bodyOut_ = 4 * static_cast<std::uint64_t>(fields_);
  const std::size_t head = sizeof bodyOut_ + 4 * static_cast<std::size_t>(fields_);
  if (wbuf_.size() - wlen_ < head) MakeRoom(head);
  wlen_ += head;
}

void TRecordSpool::MakeRoom(std::size_t n) {
  // The buffer holds two chunks (n is less than one): where it is full its bytes go to the file,
  // also in the middle of a record, whose head is then filled in on file.
  if (wlen_ + n > 2 * kChunk) Flush();
  if (wbuf_.size() < 2 * kChunk) wbuf_.resize(2 * kChunk);
}

void TRecordSpool::PutLong(std::string_view value) {
  Flush();
  WriteAll(value.data(), value.size());
}

void TRecordSpool::CloseRecord() {
  added_ = 0;
  const std::size_t lensSize = 4 * static_cast<std::size_t>(fields_);
  if (recordAt_ >= end_) {  // the usual record: its head is still in the write buffer
    char* d = wbuf_.data() + (recordAt_ - end_);
    std::memcpy(d, &bodyOut_, sizeof bodyOut_);
    std::memcpy(d + sizeof bodyOut_, lensOut_.data(), lensSize);
  } else {  // a long string sent the head to the file
    WriteAt(recordAt_, &bodyOut_, sizeof bodyOut_);
    WriteAt(recordAt_ + sizeof bodyOut_, lensOut_.data(), lensSize);
  }
  if (records_ % kIndexStep == 0) index_.push_back(recordAt_);
  ++records_;
  if (wlen_ >= kChunk) Flush();
}

void TRecordSpool::DropOpenRecord() {
  if (added_ == 0) return;
  added_ = 0;
  if (recordAt_ >= end_) {
    wlen_ = static_cast<std::size_t>(recordAt_ - end_);
  } else {
    wlen_ = 0;
    end_ = recordAt_;  // what of it reached the file is written over
  }
}

void TRecordSpool::Load(std::int64_t k) {
  if (loaded_ == k) return;
  DropOpenRecord();
  Flush();
  std::uint64_t off;
  if (loaded_ >= 0 && k == loaded_ + 1) {
    off = nextOff_;
  } else {
    off = index_[static_cast<std::size_t>(k / kIndexStep)];
    for (std::int64_t skip = k % kIndexStep; skip > 0; --skip) {
      std::uint64_t body;
      ReadAt(off, &body, sizeof body);
      off += sizeof body + body;
    }
  }
  std::uint64_t body;
  ReadAt(off, &body, sizeof body);
  TakeBody(off + sizeof body, body);
  loaded_ = k;
  nextOff_ = off + sizeof body + body;
}

void TRecordSpool::TakeBody(std::uint64_t bodyAt, std::uint64_t body) {
  // A record within the read buffer is read where it is; a longer one is read whole.
  if (bodyAt >= rbufAt_ && bodyAt + body <= rbufAt_ + rbuf_.size()) {
    row_ = rbuf_.data() + (bodyAt - rbufAt_);
  } else {
    data_.resize(static_cast<std::size_t>(body));
    ReadAt(bodyAt, data_.data(), data_.size());
    row_ = data_.data();
  }
  const auto n = static_cast<std::size_t>(fields_);
  std::memcpy(lens_.data(), row_, 4 * n);
  std::size_t at = 4 * n;
  for (std::size_t i = 0; i < n; ++i) {
    offs_[i] = at;
    at += static_cast<std::size_t>(std::max<std::int32_t>(lens_[i], 0));
  }
}

void TRecordSpool::WriteAt(std::uint64_t off, const void* p, std::size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t w = ::pwrite(fd_, c, n, static_cast<off_t>(off));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) Fail("Cannot write the temporary file of " + what_);
    c += w;
    n -= static_cast<std::size_t>(w);
    off += static_cast<std::uint64_t>(w);
  }
}

void TRecordSpool::WriteAll(const void* p, std::size_t n) {
  WriteAt(end_, p, n);
  end_ += n;
}

void TRecordSpool::Flush() {
  if (wlen_ == 0) return;
  WriteAll(wbuf_.data(), wlen_);
  wlen_ = 0;
}

void TRecordSpool::ReadAt(std::uint64_t off, void* dst, std::size_t n) {
  char* d = static_cast<char*>(dst);
  if (off >= rbufAt_ && off + n <= rbufAt_ + rbuf_.size()) {
    std::memcpy(d, rbuf_.data() + (off - rbufAt_), n);
    return;
  }
  if (n < kChunk) {
    // Never past the records written: the file's end may hold a dropped record's bytes.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end_ > off ? end_ - off : 0));
    rbuf_.resize(want);
    std::size_t got = PreadSome(off, rbuf_.data(), want);
    rbuf_.resize(got);
    rbufAt_ = off;
    if (got < n) Fail("The temporary file of " + what_ + " is short");
    std::memcpy(d, rbuf_.data(), n);
    return;
  }
  if (PreadSome(off, d, n) < n) Fail("The temporary file of " + what_ + " is short");
}

std::size_t TRecordSpool::PreadSome(std::uint64_t off, char* d, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd_, d + got, n - got, static_cast<off_t>(off + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) Fail("Cannot read the temporary file of " + what_);
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}
