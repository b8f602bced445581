#include "streams.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "exceptions.h"
#include "files.h"
#include "format.h"

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (count && Read(buffer, count) != count) throw EReadError("Stream read error");
}
void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count && Write(buffer, count) != count) throw EWriteError("Stream write error");
}
std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::vector<unsigned char> buf(kBufferSize);
  std::int64_t left = count;
  while (left > 0) {
    std::size_t n = left > static_cast<std::int64_t>(buf.size()) ? buf.size() : static_cast<std::size_t>(left);
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

// ---------------------------------------------------------------------------------------------
TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  int flags = 0;
  switch (mode) {
    case fmCreate: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case fmOpenRead: flags = O_RDONLY; break;
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
  }
  if (!fileName.empty() && !(mode == fmCreate && DirectoryExists(fileName)))
    fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    std::string reason = fileName.empty() ? std::string("No file name given")
                         : DirectoryExists(fileName) ? std::string(std::strerror(EISDIR))
                                                      : std::string(std::strerror(errno));
    if (mode == fmCreate) throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, reason}));
    throw EFOpenError(Format("Cannot open file \"%s\". %s", {fileName, reason}));
  }
  wbuf_.reserve(kBufferSize);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) {
    try {
      Flush();
    } catch (...) {
    }
    ::close(fd_);
  }
}

void TFileStream::Flush() {
  if (fd_ < 0 || wbuf_.empty()) return;
  std::int64_t start = pos_ - static_cast<std::int64_t>(wbuf_.size());
  std::size_t done = 0;
  while (done < wbuf_.size()) {
    ssize_t n = ::pwrite(fd_, wbuf_.data() + done, wbuf_.size() - done, start + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      wbuf_.clear();
      throw EWriteError(Format("Stream write error: %s: %s", {fileName_, std::strerror(errno)}));
    }
    done += static_cast<std::size_t>(n);
  }
  wbuf_.clear();
}

void TFileStream::Close() {
  if (fd_ < 0) return;
  Flush();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw EWriteError(Format("Stream write error: %s: %s", {fileName_, std::strerror(errno)}));
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  Flush();
  std::size_t done = 0;
  auto* p = static_cast<unsigned char*>(buffer);
  while (done < count) {
    ssize_t n = ::pread(fd_, p + done, count - done, pos_ + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  pos_ += static_cast<std::int64_t>(done);
  return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  if (fd_ < 0) return 0;
  const auto* p = static_cast<const unsigned char*>(buffer);
  if (wbuf_.size() + count > kBufferSize) Flush();
  if (count >= kBufferSize) {
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = ::pwrite(fd_, p + done, count - done, pos_ + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    pos_ += static_cast<std::int64_t>(done);
    return done;
  }
  wbuf_.insert(wbuf_.end(), p, p + count);
  pos_ += static_cast<std::int64_t>(count);
  return count;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (origin == TSeekOrigin::soCurrent && offset == 0) return pos_;
  Flush();
  std::int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos_ : Size();
  pos_ = base + offset;
  if (pos_ < 0) pos_ = 0;
  return pos_;
}

std::int64_t TFileStream::Size() {
  Flush();
  struct stat st;
  if (::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

void TFileStream::SetSize(std::int64_t size) {
  Flush();
  if (::ftruncate(fd_, size) != 0) throw EWriteError(Format("Stream write error: %s: %s", {fileName_, std::strerror(errno)}));
  if (pos_ > size) pos_ = size;
}

// ---------------------------------------------------------------------------------------------
std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (pos_ >= data_.size()) return 0;
  std::size_t n = std::min(count, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}
std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  if (pos_ + count > data_.size()) data_.resize(pos_ + count);
  std::memcpy(data_.data() + pos_, buffer, count);
  pos_ += count;
  return count;
}
std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                      : origin == TSeekOrigin::soCurrent ? static_cast<std::int64_t>(pos_)
                                                         : static_cast<std::int64_t>(data_.size());
  std::int64_t p = base + offset;
  pos_ = p < 0 ? 0 : static_cast<std::size_t>(p);
  return static_cast<std::int64_t>(pos_);
}
void TMemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(size));
  if (pos_ > data_.size()) pos_ = data_.size();
}
void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, fmOpenRead);
  LoadFromStream(f);
}
void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream f(fileName, fmCreate);
  SaveToStream(f);
  f.Close();
}
void TMemoryStream::LoadFromStream(TStream& s) {
  s.SetPosition(0);
  data_.resize(static_cast<std::size_t>(s.Size()));
  if (!data_.empty()) s.ReadBuffer(data_.data(), data_.size());
  pos_ = 0;
}
void TMemoryStream::SaveToStream(TStream& s) {
  if (!data_.empty()) s.WriteBuffer(data_.data(), data_.size());
}

std::string ReadFileText(const std::string& fileName) {
  TFileStream f(fileName, fmOpenRead);
  std::string s(static_cast<std::size_t>(f.Size()), '\0');
  if (!s.empty()) f.ReadBuffer(s.data(), s.size());
  return s;
}

void WriteFileAtomic(const std::string& fileName, std::string_view text, unsigned mode) {
  std::string tmp = fileName + ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, std::strerror(errno)}));
  ::fchmod(fd, mode);
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      throw EWriteError(Format("Stream write error: %s: %s", {fileName, std::strerror(e)}));
    }
    done += static_cast<std::size_t>(n);
  }
  bool ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), fileName.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw EWriteError(Format("Stream write error: %s: %s", {fileName, std::strerror(e)}));
  }
}
