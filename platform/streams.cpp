#include "streams.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "exceptions.h"
#include "files.h"
#include "format.h"
#include "threads.h"

int (*FileWriteFault)(std::size_t count) = nullptr;
std::string (*TemporaryNamePart)() = nullptr;

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
// A stream that writes in the background holds at most this many buffers of this size.
constexpr std::size_t kBackgroundBufferSize = 1 << 18;
constexpr std::size_t kBackgroundBuffers = 4;
// Written bytes are handed to the system's writeback in ranges of about this size.
constexpr std::int64_t kWritebackBytes = std::int64_t{8} << 20;

// The temporary files of the outputs being written, for the signal handler. Changed only while
// SIGINT and SIGTERM are blocked, so that the handler never sees the list half changed.
std::vector<std::string> g_temporaries;
int g_outputs = 0;  // TOutputFiles that exist
volatile std::sig_atomic_t g_signalExitStatus = 2;

class TSignalsBlocked {
public:
  TSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~TSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  TSignalsBlocked(const TSignalsBlocked&) = delete;
  TSignalsBlocked& operator=(const TSignalsBlocked&) = delete;

private:
  sigset_t old_;
};

void ForgetTemporary(const std::string& path) noexcept {
  for (auto it = g_temporaries.begin(); it != g_temporaries.end(); ++it)
    if (*it == path) {
      g_temporaries.erase(it);
      return;
    }
}

extern "C" void RemoveTemporariesAndExit(int sig) {
  if (g_outputs == 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  for (const std::string& path : g_temporaries) ::unlink(path.c_str());
  ::_exit(g_signalExitStatus);
}

// One write of a file stream: the number of bytes written, or -1 with errno set.
ssize_t WriteSome(int fd, const unsigned char* data, std::size_t count, std::int64_t at) {
  if (FileWriteFault) {
    // The writer threads of several streams may ask at the same time.
    static std::mutex faultMutex;
    std::lock_guard<std::mutex> lock(faultMutex);
    if (int e = FileWriteFault(count)) {
      errno = e;
      return -1;
    }
  }
  return ::pwrite(fd, data, count, static_cast<off_t>(at));
}

// Writes count bytes at position at, whole; 0, or the reason of the write that failed.
int WriteWhole(int fd, const unsigned char* data, std::size_t count, std::int64_t at) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = WriteSome(fd, data + done, count - done, at + static_cast<std::int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::string CreateError(const std::string& fileName, int error) {
  return Format("Cannot create file \"%s\". %s", {fileName, std::string(std::strerror(error))});
}

// A file created exclusively beside target: a dot, the final name and a unique part. Never follows a
// link (a name that exists, link or not, is passed over). Returns the descriptor, or -1 with errno.
int CreateTemporary(const std::string& target, unsigned mode, std::string& path) {
  const std::string dir = ExtractFilePath(target);
  const std::string base = "." + ExtractFileName(target) + ".";
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string unique;
    if (TemporaryNamePart) {
      unique = TemporaryNamePart();
    } else {
      std::uint64_t r = random();
      for (int i = 0; i < 8; ++i, r /= 36) unique += digits[r % 36];
    }
    path = dir + base + unique;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The file a name stands for: the name itself, or the end of the chain of links it starts (the final
// target need not exist yet).
std::string FollowLinks(const std::string& fileName) {
  std::string name = fileName;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(name.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return name;
    std::string link(buf, static_cast<std::size_t>(n));
    name = link[0] == '/' ? link : ExtractFilePath(name) + link;
  }
  return name;
}
}  // namespace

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
// The writer thread of a stream: writes the buffers passed to it in the order passed, and gives them
// back to be filled again. After a write failed it writes nothing more and keeps the reason.
class TFileStream::TWriter {
public:
  TWriter(int fd, bool writeback) : fd_(fd), writeback_(writeback) {
    free_.reserve(kBackgroundBuffers);
    thread_ = StartSignalFreeThread([this] { Run(); });
  }
  ~TWriter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
  TWriter(const TWriter&) = delete;
  TWriter& operator=(const TWriter&) = delete;

  // Queues data to be written at position at; returns an empty buffer to fill next, waiting while
  // every buffer is in use.
  std::vector<unsigned char> Pass(std::vector<unsigned char>&& data, std::int64_t at) {
    std::unique_lock<std::mutex> lock(mutex_);
    queue_.push_back(TJob{std::move(data), at});
    work_.notify_one();
    if (free_.empty() && made_ < kBackgroundBuffers) {
      ++made_;
      lock.unlock();
      std::vector<unsigned char> buffer;
      buffer.reserve(kBackgroundBufferSize);
      return buffer;
    }
    done_.wait(lock, [this] { return !free_.empty(); });
    std::vector<unsigned char> buffer = std::move(free_.back());
    free_.pop_back();
    return buffer;
  }
  // Waits until every queued buffer is written; the reason of the first write that failed, or 0.
  int Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return queue_.empty() && !busy_; });
    return error_.load();
  }
  int Error() const { return error_.load(std::memory_order_relaxed); }

private:
  struct TJob {
    std::vector<unsigned char> data;
    std::int64_t at;
  };

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) break;
      TJob job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      if (error_.load() == 0) {
        if (int e = WriteWhole(fd_, job.data.data(), job.data.size(), job.at)) error_.store(e);
        else if (writeback_) Written(job.at, static_cast<std::int64_t>(job.data.size()));
      }
      job.data.clear();
      lock.lock();
      busy_ = false;
      free_.push_back(std::move(job.data));
      done_.notify_all();
    }
    lock.unlock();
    StartWriteback();
  }
  // Gathers the written ranges that follow each other and starts their writeback every few MB.
  void Written(std::int64_t at, std::int64_t count) {
    if (at != rangeEnd_) {
      StartWriteback();
      rangeStart_ = at;
    }
    rangeEnd_ = at + count;
    if (rangeEnd_ - rangeStart_ >= kWritebackBytes) StartWriteback();
  }
  void StartWriteback() {
    // Only a hint: where it fails (a file system without it) the sync on close does all the work.
    if (rangeEnd_ > rangeStart_)
      ::sync_file_range(fd_, static_cast<off_t>(rangeStart_), static_cast<off_t>(rangeEnd_ - rangeStart_),
                        SYNC_FILE_RANGE_WRITE);
    rangeStart_ = rangeEnd_;
  }

  const int fd_;
  const bool writeback_;
  std::int64_t rangeStart_ = 0, rangeEnd_ = 0;  // written, writeback not yet started (writer thread)
  std::mutex mutex_;
  std::condition_variable work_;  // to the writer: a buffer was queued, or stop
  std::condition_variable done_;  // from the writer: a buffer was written
  std::deque<TJob> queue_;
  std::vector<std::vector<unsigned char>> free_;
  std::size_t made_ = 1;  // buffers in use: the one being filled was made by the stream
  bool busy_ = false;
  bool stop_ = false;
  std::atomic<int> error_{0};
  std::thread thread_;  // last: started when everything it uses is there
};

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  int flags = 0;
  switch (mode) {
    case fmCreate: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case fmOpenRead: flags = O_RDONLY; break;
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
  }
  int error = 0;
  if (fileName.empty()) {
  } else if (mode == fmCreate && DirectoryExists(fileName)) {
    error = EISDIR;
  } else {
    fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC, 0666);
    error = errno;  // the reason of this call, before anything else can change errno
  }
  if (fd_ < 0) {
    std::string reason = fileName.empty() ? std::string("No file name given") : std::string(std::strerror(error));
    if (mode == fmCreate) throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, reason}));
    throw EFOpenError(Format("Cannot open file \"%s\". %s", {fileName, reason}));
  }
  wbuf_.reserve(kBufferSize);
}

TFileStream::TFileStream(int fd, std::string fileName, bool syncOnClose, bool background)
    : fileName_(std::move(fileName)), fd_(fd), syncOnClose_(syncOnClose), background_(background) {
  wbuf_.reserve(background ? kBackgroundBufferSize : kBufferSize);
}

void TFileStream::ThrowWriteError(int error) const {
  throw EWriteError(Format("Stream write error: %s: %s", {fileName_, std::string(std::strerror(error))}));
}

void TFileStream::CheckWritten() {
  if (writer_ && writeError_ == 0) writeError_ = writer_->Error();
  if (writeError_ != 0) ThrowWriteError(writeError_);
}

// Writes count bytes at position at, whole, or fails with the reason of the write that failed.
void TFileStream::WriteAt(const unsigned char* data, std::size_t count, std::int64_t at) {
  if (int e = WriteWhole(fd_, data, count, at)) {
    writeError_ = e;
    ThrowWriteError(e);
  }
}

void TFileStream::PassBuffer() {
  if (!writer_) {
    try {
      writer_ = std::make_unique<TWriter>(fd_, syncOnClose_);
    } catch (const std::system_error&) {
      // No thread to be had: this stream writes its buffers itself.
      background_ = false;
      WriteBuffered();
      return;
    }
  }
  const std::int64_t start = pos_ - static_cast<std::int64_t>(wbuf_.size());
  wbuf_ = writer_->Pass(std::move(wbuf_), start);
}

void TFileStream::EndWriter() noexcept {
  try {
    writer_.reset();
  } catch (...) {
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) {
    try {
      Flush();
    } catch (...) {
    }
    EndWriter();
    ::close(fd_);
  }
}

void TFileStream::Flush() {
  if (fd_ < 0) return;
  CheckWritten();
  if (writer_) {
    if (!wbuf_.empty()) PassBuffer();
    if (int e = writer_->Drain()) {
      writeError_ = e;
      ThrowWriteError(e);
    }
    return;
  }
  if (!wbuf_.empty()) WriteBuffered();
}

void TFileStream::WriteBuffered() {
  try {
    WriteAt(wbuf_.data(), wbuf_.size(), pos_ - static_cast<std::int64_t>(wbuf_.size()));
  } catch (...) {
    wbuf_.clear();
    throw;
  }
  wbuf_.clear();
}

void TFileStream::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  try {
    Flush();
    EndWriter();
    if (syncOnClose_ && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ThrowWriteError(errno);
  } catch (...) {
    EndWriter();
    fd_ = -1;
    ::close(fd);
    std::vector<unsigned char>().swap(wbuf_);
    throw;
  }
  fd_ = -1;
  std::vector<unsigned char>().swap(wbuf_);
  if (::close(fd) != 0) ThrowWriteError(errno);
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
  CheckWritten();
  const auto* p = static_cast<const unsigned char*>(buffer);
  if (background_) {
    // Whole buffers go to the writer thread; a large write fills several.
    std::size_t left = count;
    while (wbuf_.size() + left > kBackgroundBufferSize) {
      const std::size_t n = kBackgroundBufferSize - wbuf_.size();
      wbuf_.insert(wbuf_.end(), p, p + n);
      p += n;
      left -= n;
      pos_ += static_cast<std::int64_t>(n);
      PassBuffer();
    }
    wbuf_.insert(wbuf_.end(), p, p + left);
    pos_ += static_cast<std::int64_t>(left);
    return count;
  }
  if (wbuf_.size() + count > kBufferSize) Flush();
  if (count >= kBufferSize) {
    WriteAt(p, count, pos_);
    pos_ += static_cast<std::int64_t>(count);
    return count;
  }
  wbuf_.insert(wbuf_.end(), p, p + count);
  pos_ += static_cast<std::int64_t>(count);
  return count;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (origin == TSeekOrigin::soCurrent && offset == 0) {
    if (fd_ >= 0) CheckWritten();
    return pos_;
  }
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
  if (::ftruncate(fd_, size) != 0) ThrowWriteError(errno);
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
  std::string tmp;
  int fd = CreateTemporary(fileName, mode, tmp);
  if (fd < 0) throw EFCreateError(CreateError(fileName, errno));
  TFileStream f(fd, fileName, true);
  try {
    ::fchmod(fd, mode);
    f.WriteString(text);
    f.Close();
    if (std::rename(tmp.c_str(), fileName.c_str()) != 0) {
      int e = errno;
      throw EWriteError(Format("Cannot rename file \"%s\" to \"%s\". %s", {tmp, fileName, std::string(std::strerror(e))}));
    }
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
}

// ---------------------------------------------------------------------------------------------
void RemoveOutputFilesOnSignal(int exitStatus) {
  g_signalExitStatus = exitStatus;
  struct sigaction sa {};
  sa.sa_handler = RemoveTemporariesAndExit;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

TOutputFiles::TOutputFiles() {
  TSignalsBlocked blocked;
  ++g_outputs;
}

TOutputFiles::~TOutputFiles() {
  Discard();
  TSignalsBlocked blocked;
  --g_outputs;
}

TOutputFiles::TEntry* TOutputFiles::Find(const std::string& fileName) {
  for (auto& e : entries_)
    if (e.name == fileName) return &e;
  return nullptr;
}

const TOutputFiles::TEntry* TOutputFiles::Find(const std::string& fileName) const {
  for (const auto& e : entries_)
    if (e.name == fileName) return &e;
  return nullptr;
}

void TOutputFiles::Drop(TEntry& entry) noexcept {
  if (entry.stream) {
    try {
      entry.stream->Close();
    } catch (...) {
    }
    try {
      retired_.push_back(std::move(entry.stream));
    } catch (...) {
    }
    entry.stream.reset();
  }
  if (!entry.temp.empty()) {
    TSignalsBlocked blocked;
    ::unlink(entry.temp.c_str());
    ForgetTemporary(entry.temp);
  }
  entry.temp.clear();
}

TFileStream& TOutputFiles::Create(const std::string& fileName) {
  if (fileName.empty()) throw EFCreateError("Cannot create file \"\". No file name given");
  TEntry* entry = Find(fileName);
  if (!entry) {
    entries_.emplace_back();
    entry = &entries_.back();
    entry->name = fileName;
  } else {
    Drop(*entry);
  }
  entry->removed = false;
  entry->target = FollowLinks(fileName);
  const std::string& target = entry->target;

  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw EFCreateError(CreateError(fileName, EISDIR));
  int fd = -1;
  if (!exists || S_ISREG(st.st_mode)) {
    // New files get 0666 less the umask from open; a replaced file's mode is kept.
    {
      TSignalsBlocked blocked;
      fd = CreateTemporary(target, 0666, entry->temp);
      const int error = errno;
      if (fd >= 0) g_temporaries.push_back(entry->temp);
      errno = error;
    }
    if (fd < 0) {
      const int error = errno;
      entry->temp.clear();
      if (error != EACCES && error != EPERM && error != EROFS) throw EFCreateError(CreateError(fileName, error));
    } else if (exists) {
      ::fchmod(fd, st.st_mode & 07777);
    }
  }
  if (fd < 0) {
    // Not a regular file, or a folder that takes no new file: written in place.
    fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw EFCreateError(CreateError(fileName, errno));
  }
  entry->stream = std::make_unique<TFileStream>(fd, fileName, !entry->temp.empty(), true);
  return *entry->stream;
}

std::string TOutputFiles::WorkingPath(const std::string& fileName) const {
  const TEntry* e = Find(fileName);
  if (!e) return fileName;
  return e->temp.empty() ? e->target : e->temp;
}

void TOutputFiles::Remove(const std::string& fileName) {
  TEntry* entry = Find(fileName);
  if (!entry) {
    entries_.emplace_back();
    entry = &entries_.back();
    entry->name = fileName;
  }
  Drop(*entry);
  entry->removed = true;
}

void TOutputFiles::Commit() {
  for (auto& e : entries_)
    if (e.stream) e.stream->Close();
  for (auto& e : entries_) {
    if (e.removed || e.temp.empty()) continue;
    {
      TSignalsBlocked blocked;
      if (std::rename(e.temp.c_str(), e.target.c_str()) != 0) {
        const int error = errno;
        throw EWriteError(Format("Cannot rename file \"%s\" to \"%s\". %s",
                                 {e.temp, e.target, std::string(std::strerror(error))}));
      }
      ForgetTemporary(e.temp);
    }
    e.temp.clear();
  }
  for (auto& e : entries_)
    if (e.removed) {
      struct stat st;
      if (::lstat(e.name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(e.name.c_str());
    }
  entries_.clear();
}

void TOutputFiles::Discard() noexcept {
  for (auto& e : entries_) Drop(e);
  entries_.clear();
}
