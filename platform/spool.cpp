#include "spool.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files.h"

TRecordSpool::TRecordSpool(const std::string& prefix, std::string what, int fields)
    : what_(std::move(what)), fields_(fields) {
  fd_ = CreateUnlinkedTemporary(prefix);
  if (fd_ < 0) Fail("Cannot create a temporary file in " + TemporaryDirectory());
  const auto n = static_cast<std::size_t>(fields);
  values_.resize(n);
  lensOut_.resize(n);
  lens_.resize(n);
  offs_.resize(n);
}

TRecordSpool::~TRecordSpool() { ::close(fd_); }

void TRecordSpool::Fail(const std::string& what) const {
  throw ESpoolError(what + ": " + std::strerror(errno));
}

void TRecordSpool::AppendGathered() {
  if (records_ % kIndexStep == 0) index_.push_back(end_ + static_cast<std::uint64_t>(wbuf_.size()));
  std::uint64_t body = 4 * static_cast<std::uint64_t>(fields_);
  for (std::int32_t len : lensOut_)
    if (len > 0) body += static_cast<std::uint64_t>(len);
  const std::size_t lensSize = 4 * static_cast<std::size_t>(fields_);
  if (sizeof body + body < kChunk) {
    // The usual record: copied into the write buffer in one go, without a check per piece.
    const std::size_t at = wbuf_.size();
    wbuf_.resize(at + sizeof body + static_cast<std::size_t>(body));
    char* d = wbuf_.data() + at;
    std::memcpy(d, &body, sizeof body);
    d += sizeof body;
    std::memcpy(d, lensOut_.data(), lensSize);
    d += lensSize;
    for (int i = 0; i < fields_; ++i) {
      const std::int32_t len = lensOut_[static_cast<std::size_t>(i)];
      if (len > 0) {
        std::memcpy(d, values_[static_cast<std::size_t>(i)].data(), static_cast<std::size_t>(len));
        d += len;
      }
    }
    if (wbuf_.size() >= kChunk) Flush();
  } else {
    Put(&body, sizeof body);
    Put(lensOut_.data(), lensSize);
    for (int i = 0; i < fields_; ++i) {
      const std::string_view value = values_[static_cast<std::size_t>(i)];
      if (lensOut_[static_cast<std::size_t>(i)] > 0) Put(value.data(), value.size());
    }
  }
  ++records_;
}

void TRecordSpool::Load(std::int64_t k) {
  if (loaded_ == k) return;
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
  std::size_t at = 4 * static_cast<std::size_t>(fields_);
  for (std::size_t i = 0; i < static_cast<std::size_t>(fields_); ++i) {
    std::memcpy(&lens_[i], row_ + 4 * i, 4);
    offs_[i] = at;
    if (lens_[i] > 0) at += static_cast<std::size_t>(lens_[i]);
  }
}

void TRecordSpool::WriteAll(const void* p, std::size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t w = ::pwrite(fd_, c, n, static_cast<off_t>(end_));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) Fail("Cannot write the temporary file of " + what_);
    c += w;
    n -= static_cast<std::size_t>(w);
    end_ += static_cast<std::uint64_t>(w);
  }
}

void TRecordSpool::Put(const void* p, std::size_t n) {
  if (n >= kChunk) {
    Flush();
    WriteAll(p, n);
    return;
  }
  wbuf_.append(static_cast<const char*>(p), n);
  if (wbuf_.size() >= kChunk) Flush();
}

void TRecordSpool::Flush() {
  if (wbuf_.empty()) return;
  WriteAll(wbuf_.data(), wbuf_.size());
  wbuf_.clear();
}

void TRecordSpool::ReadAt(std::uint64_t off, void* dst, std::size_t n) {
  char* d = static_cast<char*>(dst);
  if (off >= rbufAt_ && off + n <= rbufAt_ + rbuf_.size()) {
    std::memcpy(d, rbuf_.data() + (off - rbufAt_), n);
    return;
  }
  if (n < kChunk) {
    rbuf_.resize(kChunk);
    std::size_t got = PreadSome(off, rbuf_.data(), kChunk);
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
