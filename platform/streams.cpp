#include "streams.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <tuple>
#include <fcntl.h>
#include <dirent.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include "exceptions.h"
#include "files.h"
#include "format.h"
#include "threads.h"

int (*FileWriteFault)(std::size_t count) = nullptr;
int (*FileSyncFault)(int fd) = nullptr;
std::int64_t FileSyncBytes = std::int64_t{32} << 20;
double OutputLockPatience = 60;
std::string (*TemporaryNamePart)() = nullptr;

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
// A stream that writes in the background holds at most this many buffers of this size.
constexpr std::size_t kBackgroundBufferSize = 1 << 18;
constexpr std::size_t kBackgroundBuffers = 4;
// Written bytes are handed to the system's writeback in ranges of about this size.
constexpr std::int64_t kWritebackBytes = std::int64_t{8} << 20;

// The temporary files of the outputs being written, for the signal handler. Changed only while the
// handled signals are blocked, so that the handler never sees the list half changed.
std::vector<std::string> g_temporaries;
int g_outputs = 0;  // TOutputFiles that exist
volatile std::sig_atomic_t g_signalExitStatus = 2;
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};

class TSignalsBlocked {
public:
  TSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kHandledSignals) sigaddset(&set, sig);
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

// The lines a handled signal writes for the item being exported: its line, and
// the start of its warnings. Set with the signals blocked; written by the handler as they stand.
struct TInterruptedLines {
  char line[2048];
  char warning[1024];
  std::size_t lineLength = 0, warningLength = 0;
  bool placed = false;  // the item's files were put in place since the line was set
};
TInterruptedLines g_interrupted;

// Where the handler writes its lines, and a second descriptor that gets its warnings too (-1: none).
volatile std::sig_atomic_t g_signalLinesFd = STDOUT_FILENO;
volatile std::sig_atomic_t g_signalWarningCopyFd = -1;

void WriteFromHandler(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

void WarnFromHandler(const char* text, std::size_t length) {
  WriteFromHandler(g_signalLinesFd, text, length);
  if (g_signalWarningCopyFd >= 0) WriteFromHandler(g_signalWarningCopyFd, text, length);
}

extern "C" void RemoveTemporariesAndExit(int sig) {
  const int savedErrno = errno;
  if (g_interrupted.lineLength > 0 && !g_interrupted.placed)
    WriteFromHandler(g_signalLinesFd, g_interrupted.line, g_interrupted.lineLength);
  for (const std::string& path : g_temporaries)
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && g_interrupted.warningLength > 0) {
      static const char kNotRemoved[] = " could not be removed\n";
      WarnFromHandler(g_interrupted.warning, g_interrupted.warningLength);
      WarnFromHandler(path.data(), path.size());
      WarnFromHandler(kNotRemoved, sizeof kNotRemoved - 1);
    }
  if (g_outputs > 0 && g_signalExitStatus != EndBySignal) ::_exit(g_signalExitStatus);
  // The signal's own default action ends the process, at once: it is unblocked in the handler.
  std::signal(sig, SIG_DFL);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, sig);
  pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
  std::raise(sig);
  errno = savedErrno;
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
  return at < 0 ? ::write(fd, data, count) : ::pwrite(fd, data, count, static_cast<off_t>(at));
}

// Writes count bytes at position at (at the descriptor's own position when at < 0), whole; 0, or the
// reason of the write that failed.
int WriteWhole(int fd, const unsigned char* data, std::size_t count, std::int64_t at) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = WriteSome(fd, data + done, count - done, at < 0 ? at : at + static_cast<std::int64_t>(done));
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

// "<host>.<pid>" of this process; the host with every character but letters, digits, "-" and "_"
// made "_", so that the name splits again at its dots.
std::string OwnerPart() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || !*host) std::strcpy(host, "localhost");
  std::string h;
  for (const char* p = host; *p; ++p) {
    const unsigned char ch = static_cast<unsigned char>(*p);
    h += std::isalnum(ch) || ch == '-' || ch == '_' ? static_cast<char>(ch) : '_';
  }
  return h + "." + std::to_string(::getpid());
}

// The first part of the temporary names of target's file: a dot, the final name (shortened so that the
// whole name fits a folder entry) and a dot.
std::string TemporaryPrefix(const std::string& target) {
  std::string name = ExtractFileName(target);
  const std::size_t room = 255 - 1 - 1 - 1 - 12 - (OwnerPart().size() + 1);
  if (name.size() > room) name.resize(room);
  return "." + name + ".";
}

// A file created exclusively in folder dir (ending in "/"), named for target's file: the prefix,
// the owner part and a unique part. Never follows a link (a name that exists, link or not, is passed
// over). Returns the descriptor, or -1 with errno.
int CreateTemporaryIn(const std::string& dir, const std::string& target, unsigned mode, std::string& path) {
  const std::string base = dir + TemporaryPrefix(target) + OwnerPart() + ".";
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
    path = base + unique;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A temporary file beside target.
int CreateTemporary(const std::string& target, unsigned mode, std::string& path) {
  return CreateTemporaryIn(ExtractFilePath(target), target, mode, path);
}

// The descriptor a name of an open descriptor stands for ("/dev/stdout", "/dev/fd/1",
// "/proc/self/fd/1"), or -1 for any other name.
int NamedDescriptor(const std::string& fileName) {
  if (fileName == "/dev/stdin") return 0;
  if (fileName == "/dev/stdout") return 1;
  if (fileName == "/dev/stderr") return 2;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::string_view p(prefix);
    if (fileName.size() > p.size() && fileName.compare(0, p.size(), p) == 0 && fileName.size() - p.size() <= 9 &&
        fileName.find_first_not_of("0123456789", p.size()) == std::string::npos)
      return std::stoi(fileName.substr(p.size()));
  }
  return -1;
}

// Opens a device, pipe or socket for writing: its descriptor, or -1 with errno set.
int OpenDevice(const std::string& path, const struct stat& st) {
  if (!S_ISSOCK(st.st_mode)) return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// Starts writing a written file's data to the disk without waiting for it. Started for every file of
// an export before the first is synced, the syncs that follow mostly find their data written and share
// journal commits instead of paying one each.
void StartWriteback(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::close(fd);
}

// Makes the data of a written file durable: 0, or the reason it could not be.
int SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
  ::close(fd);
  return error;
}

// The file a name stands for: the name itself, or the end of the chain of links it starts (the final
// target need not exist yet).
std::string FollowLinks(const std::string& fileName) {
  std::string name = fileName;
  for (int depth = 0; depth < 40; ++depth) {
    // A name of an open descriptor stands for that descriptor, not for the file it has open.
    if (NamedDescriptor(name) >= 0) return name;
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

// The standard output or error (1 or 2) when it is the file st describes, else -1.
int StandardStreamOf(const struct stat& st) {
  for (int fd : {1, 2}) {
    struct stat own;
    if (::fstat(fd, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino) return fd;
  }
  return -1;
}

// Where an output name writes: the end of its chain of links, and the open descriptor it stands for
// (a name of one, or the file that is this program's standard output or error, which is written
// through its descriptor and never replaced).
struct TOutputTarget {
  std::string path;
  int descriptor = -1;
  bool exists = false;  // path exists (st holds what it is); unknown for a descriptor
  struct stat st {};
};

TOutputTarget ResolveOutput(const std::string& fileName) {
  TOutputTarget t;
  t.path = FollowLinks(fileName);
  t.descriptor = NamedDescriptor(t.path);
  if (t.descriptor >= 0) return t;
  t.exists = ::stat(t.path.c_str(), &t.st) == 0;
  if (t.exists && S_ISREG(t.st.st_mode)) t.descriptor = StandardStreamOf(t.st);
  return t;
}

// The lock of a folder whose files are placed: the folder itself where it can be opened for reading;
// where it cannot (a drop folder that its writers may not list), a file that stands for it in a
// folder every user shares, named by the folder's device and inode. Where some users may write into
// the folder but not read it, those who can read it lock both, so that every writer meets every other.
std::string FolderLockFile(dev_t device, ino_t inode) {
  return "/tmp/vantory-export." + std::to_string(static_cast<unsigned long long>(device)) + "." +
         std::to_string(static_cast<unsigned long long>(inode)) + ".lock";
}

// Some class of users (owner, group, others) may add files to the folder but not list it.
bool WritableUnread(mode_t mode) {
  return ((mode & S_IWUSR) && (mode & S_IXUSR) && !(mode & S_IRUSR)) ||
         ((mode & S_IWGRP) && (mode & S_IXGRP) && !(mode & S_IRGRP)) ||
         ((mode & S_IWOTH) && (mode & S_IXOTH) && !(mode & S_IROTH));
}

// Opens the lock file of a folder: an existing one without O_CREAT (a sticky folder refuses O_CREAT on
// another user's file), else a new one of mode 0644, so that the other users may open it too. Never
// through a link, and never anything but a regular file (a FIFO would block the open). -1 with the
// reason in error.
int OpenFolderLockFile(const std::string& path, std::string& error) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0 && errno == EEXIST) continue;  // made meanwhile by another run: open that one
      if (fd >= 0) ::fchmod(fd, 0644);            // whatever the umask
    }
    if (fd < 0) {
      error = std::strerror(errno);
      return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      error = "not a regular file";
      ::close(fd);
      return -1;
    }
    return fd;
  }
  error = "it keeps being replaced";
  return -1;
}

// An advisory lock (flock) on each folder of a set of files, taken in one order (by the folder's
// device and inode, the folder before its lock file) so that two holders never wait for each other;
// released when it ends, or when the process does. A run that finds a lock held says so once per
// folder (onWait) and waits; for a lock file, which any user may hold, it waits at most
// OutputLockPatience seconds. A folder it cannot lock is placed without the lock, with a warning.
class TFolderLocks {
public:
  TFolderLocks(const std::vector<std::string>& files, const std::function<void(const std::string&)>& onWait,
               std::vector<std::string>& warnings) {
    struct TLock {
      std::pair<dev_t, ino_t> id;
      int rank;  // 0: the folder itself, 1: its lock file
      int fd;
      std::string folder;
    };
    std::vector<TLock> locks;
    for (const std::string& file : files) {
      std::string folder = ExtractFileDir(file);
      if (folder.empty()) folder = ".";
      struct stat st;
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0 ? ::fstat(fd, &st) != 0 : ::stat(folder.c_str(), &st) != 0) {
        // Then its files cannot be placed either; that failure is the one reported.
        if (fd >= 0) ::close(fd);
        continue;
      }
      const auto id = std::make_pair(st.st_dev, st.st_ino);
      if (std::any_of(locks.begin(), locks.end(), [&](const TLock& l) { return l.id == id; })) {
        if (fd >= 0) ::close(fd);
        continue;
      }
      if (fd >= 0) locks.push_back({id, 0, fd, folder});
      if (fd < 0 || WritableUnread(st.st_mode)) locks.push_back({id, 1, -1, folder});
    }
    std::sort(locks.begin(), locks.end(),
              [](const TLock& a, const TLock& b) { return std::tie(a.id, a.rank) < std::tie(b.id, b.rank); });
    std::vector<std::pair<dev_t, ino_t>> announced;
    auto announce = [&](const TLock& l) {
      if (std::find(announced.begin(), announced.end(), l.id) != announced.end()) return;
      announced.push_back(l.id);
      if (onWait) onWait("waiting for another export into " + l.folder);
    };
    for (TLock& l : locks) {
      if (l.rank == 0) {
        if (::flock(l.fd, LOCK_EX | LOCK_NB) != 0) {
          announce(l);
          while (::flock(l.fd, LOCK_EX) != 0 && errno == EINTR) {
          }
        }
        fds_.push_back(l.fd);
        continue;
      }
      const std::string path = FolderLockFile(l.id.first, l.id.second);
      std::string error;
      const int fd = LockFile(path, [&] { announce(l); }, error);
      if (fd >= 0) fds_.push_back(fd);
      else
        warnings.push_back(l.folder + " cannot be read, and its lock file " + path + " " + error +
                           "; its files were put in place without the lock");
    }
  }
  ~TFolderLocks() {
    for (int fd : fds_) ::close(fd);  // closing releases the lock
  }
  TFolderLocks(const TFolderLocks&) = delete;
  TFolderLocks& operator=(const TFolderLocks&) = delete;

private:
  // The descriptor of the lock file at path, locked, and still the file of that name; -1 with what
  // went wrong in error.
  static int LockFile(const std::string& path, const std::function<void()>& waiting, std::string& error) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(OutputLockPatience);
    auto pause = std::chrono::milliseconds(5);
    for (int replaced = 0; replaced < 8; ++replaced) {
      std::string reason;
      const int fd = OpenFolderLockFile(path, reason);
      if (fd < 0) {
        error = "cannot be opened: " + reason;
        return -1;
      }
      for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
          error = "cannot be locked: " + std::string(std::strerror(errno));
          ::close(fd);
          return -1;
        }
        if (Clock::now() >= deadline) {
          error = "was held by another process for more than " + Format("%g", {OutputLockPatience}) +
                  " seconds";
          ::close(fd);
          return -1;
        }
        waiting();
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
      }
      // Removed or replaced while this run waited (a cleaner of the shared folder): a lock on a file
      // of no name excludes no one, so the file of that name is locked anew.
      struct stat held, named;
      if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino)
        return fd;
      ::close(fd);
    }
    error = "keeps being replaced";
    return -1;
  }

  std::vector<int> fds_;
};
}  // namespace

bool WritesToStream(const std::string& fileName) {
  const TOutputTarget t = ResolveOutput(fileName);
  return t.descriptor >= 0 || (t.exists && !S_ISREG(t.st.st_mode) && !S_ISDIR(t.st.st_mode));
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
// Syncs files on a thread of its own while they are written on, so that the sync at their end finds
// their data durable already and has little left to flush (a disk's cache flush takes the longer the
// more was written since the last). One sync waits at most: a file asked for while another waits
// takes its place. A sync that failed fails the file's stream as a failed write does, since the sync
// at the end, on the same descriptor or a new one, may no longer hear of it; a file system that does
// not sync (EINVAL, EROFS) is no failure, as at the end.
class TBackgroundSync {
public:
  TBackgroundSync() = default;
  ~TBackgroundSync() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
  TBackgroundSync(const TBackgroundSync&) = delete;
  TBackgroundSync& operator=(const TBackgroundSync&) = delete;

  // Asks for a sync of fd; its failure goes to error. The thread starts with the first; where it
  // cannot, nothing is synced here.
  void Ask(int fd, std::atomic<int>* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) {
      if (noThread_) return;
      try {
        thread_ = StartSignalFreeThread([this] { Run(); });
      } catch (const std::system_error&) {
        noThread_ = true;
        return;
      }
    }
    asked_ = TAsked{fd, error};
    work_.notify_one();
  }
  // Before fd is closed: a sync of it asked for and not started is dropped, one that runs is waited for.
  void End(int fd) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (asked_.fd == fd) asked_ = TAsked{};
    done_.wait(lock, [&] { return running_ != fd; });
  }

private:
  struct TAsked {
    int fd = -1;
    std::atomic<int>* error = nullptr;
  };

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stop_ || asked_.fd >= 0; });
      if (stop_) break;
      const TAsked job = asked_;
      asked_ = TAsked{};
      running_ = job.fd;
      lock.unlock();
      int e = FileSyncFault ? FileSyncFault(job.fd) : 0;
      if (e == 0 && ::fdatasync(job.fd) != 0) e = errno;
      if (e != 0 && e != EINVAL && e != EROFS) {
        int none = 0;
        job.error->compare_exchange_strong(none, e);
      }
      lock.lock();
      running_ = -1;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;  // to the thread: a sync was asked for, or stop
  std::condition_variable done_;  // from the thread: a sync ended
  TAsked asked_;
  int running_ = -1;  // the file being synced
  bool noThread_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// ---------------------------------------------------------------------------------------------
// The writer thread: writes the buffers passed to it in the order passed, and gives them back to be
// filled again. After a write of a stream failed it writes nothing more of that stream and keeps the
// reason in the stream's error.
class TFileWriter {
public:
  TFileWriter() = default;
  ~TFileWriter() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;

  // Queues data to be written to fd at position at (at the descriptor's position when at < 0);
  // returns an empty buffer to fill next, waiting while every buffer is in use. Throws
  // std::system_error (before queueing anything) when no thread can be started.
  std::vector<unsigned char> Pass(std::vector<unsigned char>&& data, int fd, std::int64_t at,
                                  std::atomic<int>* error) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) thread_ = StartSignalFreeThread([this] { Run(); });
    queue_.push_back(TJob{std::move(data), fd, at, error});
    work_.notify_one();
    done_.wait(lock, [this] { return queue_.size() + (busy_ ? 1 : 0) < kBackgroundBuffers; });
    if (free_.empty()) {
      lock.unlock();
      std::vector<unsigned char> buffer;
      buffer.reserve(kBackgroundBufferSize);
      return buffer;
    }
    std::vector<unsigned char> buffer = std::move(free_.back());
    free_.pop_back();
    return buffer;
  }
  // An empty buffer for a stream to fill (one given back before, when there is one).
  std::vector<unsigned char> Buffer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        std::vector<unsigned char> buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
      }
    }
    std::vector<unsigned char> buffer;
    buffer.reserve(kBackgroundBufferSize);
    return buffer;
  }
  // Takes back the buffer of a stream that is closed.
  void GiveBack(std::vector<unsigned char>&& buffer) {
    buffer.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.size() < kBackgroundBuffers && buffer.capacity() >= kBackgroundBufferSize)
      free_.push_back(std::move(buffer));
  }
  // Waits until every queued buffer is written.
  void Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }
  // Before a drained stream closes fd: no sync of it runs any more.
  void EndSync(int fd) { sync_.End(fd); }

private:
  struct TJob {
    std::vector<unsigned char> data;
    int fd;
    std::int64_t at;
    std::atomic<int>* error;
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
      if (job.error->load() == 0) {
        if (int e = WriteWhole(job.fd, job.data.data(), job.data.size(), job.at)) job.error->store(e);
        else if (job.at >= 0) Written(job.fd, job.at, static_cast<std::int64_t>(job.data.size()), job.error);
      }
      job.data.clear();
      lock.lock();
      // Before a stream hears that its buffers are written (and may close its file), the writeback
      // of what was written is started.
      if (queue_.empty()) StartWriteback();
      busy_ = false;
      if (free_.size() < kBackgroundBuffers) free_.push_back(std::move(job.data));
      done_.notify_all();
    }
  }
  // Gathers the written ranges that follow each other and starts their writeback every few MB; after
  // every few tens of MB written to a file, its sync is asked for.
  void Written(int fd, std::int64_t at, std::int64_t count, std::atomic<int>* error) {
    if (fd != rangeFd_ || at != rangeEnd_) {
      StartWriteback();
      if (fd != rangeFd_) unsynced_ = 0;
      rangeFd_ = fd;
      rangeStart_ = at;
    }
    rangeEnd_ = at + count;
    unsynced_ += count;
    if (rangeEnd_ - rangeStart_ >= kWritebackBytes) StartWriteback();
    if (unsynced_ >= syncBytes_) {
      StartWriteback();
      sync_.Ask(fd, error);
      unsynced_ = 0;
    }
  }
  void StartWriteback() {
    // Only a hint: where it fails (a file system without it) the sync at the end does all the work.
    if (rangeFd_ >= 0 && rangeEnd_ > rangeStart_)
      ::sync_file_range(rangeFd_, static_cast<off_t>(rangeStart_), static_cast<off_t>(rangeEnd_ - rangeStart_),
                        SYNC_FILE_RANGE_WRITE);
    rangeStart_ = rangeEnd_;
  }

  // Written, writeback not yet started (writer thread only).
  int rangeFd_ = -1;
  std::int64_t rangeStart_ = 0, rangeEnd_ = 0;
  std::int64_t unsynced_ = 0;  // written to rangeFd_ since its last sync was asked for
  const std::int64_t syncBytes_ = FileSyncBytes;
  TBackgroundSync sync_;  // (ends after the writer thread, which asks it)
  std::mutex mutex_;
  std::condition_variable work_;  // to the writer: a buffer was queued, or stop
  std::condition_variable done_;  // from the writer: a buffer was written
  std::deque<TJob> queue_;
  std::vector<std::vector<unsigned char>> free_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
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

TFileStream::TFileStream(int fd, std::string fileName, bool syncOnClose, std::shared_ptr<TFileWriter> writer,
                         bool sequential)
    : fileName_(std::move(fileName)),
      fd_(fd),
      syncOnClose_(syncOnClose),
      sequential_(sequential),
      writer_(std::move(writer)) {
  if (writer_) wbuf_ = writer_->Buffer();
  else wbuf_.reserve(kBufferSize);
}

void TFileStream::ThrowWriteError(int error) const {
  throw EWriteError(Format("Stream write error: %s: %s", {fileName_, std::string(std::strerror(error))}));
}

void TFileStream::CheckWritten() {
  if (writeError_ == 0) writeError_ = backgroundError_.load(std::memory_order_relaxed);
  if (writeError_ != 0) ThrowWriteError(writeError_);
}

// Writes count bytes at position at, whole, or fails with the reason of the write that failed.
void TFileStream::WriteAt(const unsigned char* data, std::size_t count, std::int64_t at) {
  if (int e = WriteWhole(fd_, data, count, WritePosition(at))) {
    writeError_ = e;
    ThrowWriteError(e);
  }
}

void TFileStream::PassBuffer() {
  const std::int64_t start = pos_ - static_cast<std::int64_t>(wbuf_.size());
  try {
    wbuf_ = writer_->Pass(std::move(wbuf_), fd_, WritePosition(start), &backgroundError_);
    passed_ = true;
  } catch (const std::system_error&) {
    // No thread to be had: this stream writes its buffers itself.
    writer_.reset();
    WriteBuffered();
  }
}

void TFileStream::EndWriter() noexcept {
  if (!passed_) return;
  try {
    writer_->Drain();
  } catch (...) {
  }
  passed_ = false;
}

void TFileStream::EndSync() noexcept {
  if (!writer_ || sequential_) return;
  try {
    writer_->EndSync(fd_);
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
    EndSync();
    ::close(fd_);
  }
}

void TFileStream::Flush() {
  if (fd_ < 0) return;
  CheckWritten();
  if (writer_) {
    if (!wbuf_.empty()) PassBuffer();
    EndWriter();
    CheckWritten();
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
    EndSync();
    CheckWritten();  // a sync in the background that failed
    if (syncOnClose_) {
      if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ThrowWriteError(errno);
    } else if (writer_ && !sequential_) {
      // The sync comes later, for all the files of the output together: their writeback starts now.
      ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
  } catch (...) {
    EndWriter();
    EndSync();
    fd_ = -1;
    ::close(fd);
    std::vector<unsigned char>().swap(wbuf_);
    throw;
  }
  fd_ = -1;
  if (writer_) writer_->GiveBack(std::move(wbuf_));
  std::vector<unsigned char>().swap(wbuf_);
  if (::close(fd) != 0 && errno != EINTR) ThrowWriteError(errno);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  Flush();
  if (sequential_) throw EReadError(Format("Stream read error: %s: %s", {fileName_, std::string(std::strerror(ESPIPE))}));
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
  if (writer_) {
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
  if (sequential_) {
    // Only to where the stream is: its end.
    CheckWritten();
    if ((origin == TSeekOrigin::soBeginning ? offset : pos_ + offset) == pos_) return pos_;
    ThrowWriteError(ESPIPE);
  }
  Flush();
  std::int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos_ : Size();
  pos_ = base + offset;
  if (pos_ < 0) pos_ = 0;
  return pos_;
}

std::int64_t TFileStream::Size() {
  if (sequential_) {
    CheckWritten();
    return pos_;
  }
  Flush();
  struct stat st;
  if (::fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

void TFileStream::SetSize(std::int64_t size) {
  Flush();
  if (sequential_) ThrowWriteError(ESPIPE);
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
void (*OutputFilePlaced)(const std::string& fileName) = nullptr;

std::string TemporaryOwnerPart() { return OwnerPart(); }

void SetInterruptedItem(std::string_view item, std::string_view fileName) {
  TSignalsBlocked blocked;
  TInterruptedLines& lines = g_interrupted;
  lines.placed = false;
  lines.lineLength = lines.warningLength = 0;
  if (item.empty()) return;
  auto put = [](char* buffer, std::size_t size, std::initializer_list<std::string_view> parts) {
    std::size_t n = 0;
    for (std::string_view part : parts)
      for (char c : part)
        if (n + 1 < size) buffer[n++] = c;
    buffer[n++] = '\n';
    return n;
  };
  lines.lineLength = put(lines.line, sizeof lines.line, {item, ": interrupted; ", fileName, " not replaced"});
  lines.warningLength = put(lines.warning, sizeof lines.warning, {"WARNING: ", item, ": temporary file "}) - 1;
}

void SetSignalLineDescriptors(int lines, int warningCopy) {
  TSignalsBlocked blocked;
  g_signalLinesFd = lines;
  g_signalWarningCopyFd = warningCopy;
}

void RemoveOutputFilesOnSignal(int exitStatus) {
  g_signalExitStatus = exitStatus;
  struct sigaction sa {};
  sa.sa_handler = RemoveTemporariesAndExit;
  sigemptyset(&sa.sa_mask);
  for (int sig : kHandledSignals) sigaddset(&sa.sa_mask, sig);
  for (int sig : kHandledSignals) {
    // A signal the process was started to ignore (nohup, a job in the background) stays ignored.
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

TOutputFiles::TOutputFiles() : writer_(std::make_shared<TFileWriter>()) {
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

void TOutputFiles::CloseDevice(TEntry& entry) noexcept {
  if (entry.deviceFd >= 0) ::close(entry.deviceFd);
  entry.deviceFd = -1;
}

// Finds the temporary files in folder (ending in "/") that a process of this host left when it ended
// without removing them: named like this process's temporary files, with the id of a process that no
// longer exists. Each folder is searched once per output; Create removes those of its file.
void TOutputFiles::FindStaleTemporaries(const std::string& folder) {
  for (const std::string& done : scannedFolders_)
    if (done == folder) return;
  scannedFolders_.push_back(folder);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const std::string own = OwnerPart();
  const std::string host = own.substr(0, own.rfind('.'));
  while (const dirent* d = ::readdir(dir)) {
    const std::string name = d->d_name;
    if (name.size() < 2 || name[0] != '.') continue;
    // ".<file>.<host>.<pid>.<unique>"
    const std::size_t u = name.rfind('.');
    if (u == std::string::npos || u == 0) continue;
    if (name.compare(u + 1, 10, "committed-") == 0) continue;  // a committed export kept by Commit
    const std::size_t p = name.rfind('.', u - 1);
    if (p == std::string::npos || p == 0) continue;
    const std::size_t h = name.rfind('.', p - 1);
    if (h == std::string::npos || h == 0) continue;
    if (name.compare(h + 1, p - h - 1, host) != 0 || p - h - 1 != host.size()) continue;
    const std::string pidText = name.substr(p + 1, u - p - 1);
    if (pidText.empty() || pidText.size() > 9 || pidText.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(pidText));
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    stale_.push_back(TStale{folder + name, name.substr(0, h + 1)});
  }
  ::closedir(dir);
}

TFileStream& TOutputFiles::Create(const std::string& fileName, bool forwardOnly) {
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
  entry->copy = false;

  // A device, pipe or socket (held open from the first Create of its name to the end).
  struct stat st {};
  bool exists = false;
  if (entry->deviceFd < 0) {
    const TOutputTarget resolved = ResolveOutput(fileName);
    entry->target = resolved.path;
    st = resolved.st;
    exists = resolved.exists;
    if (resolved.descriptor >= 0) {
      entry->deviceFd = ::fcntl(resolved.descriptor, F_DUPFD_CLOEXEC, 3);
      if (entry->deviceFd < 0) throw EFCreateError(CreateError(fileName, errno));
      exists = false;
    }
    if (exists && S_ISDIR(st.st_mode)) throw EFCreateError(CreateError(fileName, EISDIR));
    if (exists && !S_ISREG(st.st_mode)) {
      entry->deviceFd = OpenDevice(entry->target, st);
      if (entry->deviceFd < 0) throw EFCreateError(CreateError(fileName, errno));
    }
  }
  const std::string& target = entry->target;
  if (entry->deviceFd >= 0 && forwardOnly) {
    const int fd = ::fcntl(entry->deviceFd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) throw EFCreateError(CreateError(fileName, errno));
    entry->stream = std::make_unique<TFileStream>(fd, fileName, false, writer_, true);
    return *entry->stream;
  }

  // A regular file the user may not write stays as it is.
  if (exists && ::access(target.c_str(), W_OK) != 0) throw EFCreateError(CreateError(fileName, errno));

  const auto createIn = [&](const std::string& folder) {
    FindStaleTemporaries(folder);
    const std::string prefix = TemporaryPrefix(target);
    std::erase_if(stale_, [&](const TStale& s) {
      if (s.prefix != prefix) return false;
      struct stat ls;
      if (::lstat(s.path.c_str(), &ls) == 0 && S_ISREG(ls.st_mode)) ::unlink(s.path.c_str());
      return true;
    });
    TSignalsBlocked blocked;
    // New files get 0666 less the umask from open; a replaced file's mode is kept.
    const int fd = CreateTemporaryIn(folder, target, 0666, entry->temp);
    const int error = errno;
    if (fd >= 0) g_temporaries.push_back(entry->temp);
    else entry->temp.clear();
    errno = error;
    return fd;
  };
  int fd = -1;
  if (entry->deviceFd >= 0) {
    // A writer that goes back: its bytes are copied to the device at the end.
    fd = createIn(IncludeTrailingPathDelimiter(TemporaryDirectory()));
    if (fd < 0) throw EFCreateError(CreateError(fileName, errno));
    entry->copy = true;
  } else {
    fd = createIn(ExtractFilePath(target));
    if (fd < 0) {
      const int error = errno;
      if (error != EACCES && error != EPERM && error != EROFS) throw EFCreateError(CreateError(fileName, error));
      std::string folder = ExtractFileDir(target);
      if (folder.empty()) folder = ".";
      const std::string refused =
          Format("No file can be made in the folder \"%s\": %s", {folder, std::string(std::strerror(error))});
      if (!exists) throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, refused}));
      // The file itself may be written: the whole output is made in the temporary folder first.
      fd = createIn(IncludeTrailingPathDelimiter(TemporaryDirectory()));
      if (fd < 0)
        throw EFCreateError(Format("Cannot create file \"%s\". %s; nor in \"%s\": %s",
                                   {fileName, refused, TemporaryDirectory(), std::string(std::strerror(errno))}));
      entry->copy = true;
    } else if (exists) {
      ::fchmod(fd, st.st_mode & 07777);
    }
  }
  entry->stream = std::make_unique<TFileStream>(fd, fileName, false, writer_);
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

// Copies the complete temporary file of entry over its device or regular file, then removes it.
void TOutputFiles::CopyOver(TEntry& entry) {
  const int in = ::open(entry.temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) throw EFOpenError(Format("Cannot open file \"%s\". %s", {entry.temp, std::string(std::strerror(errno))}));
  struct TCloseIn {
    int fd;
    ~TCloseIn() { ::close(fd); }
  } closeIn{in};
  const bool device = entry.deviceFd >= 0;
  int out = entry.deviceFd;
  if (!device) {
    // Opened without truncating, so that a file that cannot be opened keeps its bytes.
    out = ::open(entry.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (out < 0) throw EFCreateError(CreateError(entry.name, errno));
  }
  TFileStream target(out, entry.name, !device, nullptr, device);
  if (device) entry.deviceFd = -1;  // the stream closes it
  const auto incomplete = [&](const std::string& reason) {
    writtenInPlace_ = true;
    return EWriteError(Format("Stream write error: %s: %s; the file was written in place and is incomplete",
                              {entry.name, reason}));
  };
  if (!device && ::ftruncate(out, 0) != 0)
    throw EWriteError(Format("Stream write error: %s: %s", {entry.name, std::string(std::strerror(errno))}));
  std::vector<unsigned char> buf(kBackgroundBufferSize);
  try {
    for (;;) {
      const ssize_t n = ::read(in, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EReadError(Format("Stream read error: %s: %s", {entry.temp, std::string(std::strerror(errno))}));
      if (n == 0) break;
      target.WriteBuffer(buf.data(), static_cast<std::size_t>(n));
    }
    target.Close();
  } catch (const Exception& e) {
    if (device) throw;
    std::string reason = e.Message();
    const std::string prefix = "Stream write error: " + entry.name + ": ";
    if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
    throw incomplete(reason);
  }
  TSignalsBlocked blocked;
  ::unlink(entry.temp.c_str());
  ForgetTemporary(entry.temp);
  entry.temp.clear();
}

std::string TOutputFiles::Keep(TEntry& entry) noexcept {
  std::string kept = entry.temp;
  try {
    TSignalsBlocked blocked;
    const std::string suffix = ".committed-" + std::to_string(::getpid());
    // Beside the final name; where that folder takes no new file (or is no folder: a device), in the
    // folder of the temporary file.
    for (const std::string& base : {entry.target + suffix, ExtractFilePath(entry.temp) + ExtractFileName(entry.target) + suffix}) {
      bool done = false;
      for (int n = 1; n < 100 && !done; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        struct stat st;
        if (::lstat(name.c_str(), &st) == 0) continue;  // never over another file
        if (errno != ENOENT) break;
        if (std::rename(entry.temp.c_str(), name.c_str()) == 0) {
          kept = name;
          done = true;
        } else {
          break;
        }
      }
      if (done) break;
    }
    ForgetTemporary(entry.temp);
    entry.temp.clear();
    kept_.push_back(kept);
  } catch (...) {
  }
  return kept;
}

void TOutputFiles::Place() {
  for (auto& e : entries_) {
    if (e.removed || e.temp.empty()) continue;
    if (e.copy) {
      CopyOver(e);
    } else {
      if (std::rename(e.temp.c_str(), e.target.c_str()) != 0) {
        const int error = errno;
        throw EWriteError(Format("Cannot rename file \"%s\" to \"%s\". %s",
                                 {e.temp, e.target, std::string(std::strerror(error))}));
      }
      ForgetTemporary(e.temp);
      e.temp.clear();
    }
    g_interrupted.placed = true;
    if (OutputFilePlaced) OutputFilePlaced(e.name);
  }
  for (auto& e : entries_)
    if (e.removed) {
      struct stat st;
      if (::lstat(e.name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(e.name.c_str());
    }
}

void TOutputFiles::Commit(const std::function<void()>& beforePlacing) {
  // All written, then all synced, then all put in place.
  for (auto& e : entries_)
    if (e.stream) e.stream->Close();
  for (auto& e : entries_)
    if (!e.removed && !e.temp.empty()) StartWriteback(e.temp);
  for (auto& e : entries_)
    if (!e.removed && !e.temp.empty())
      if (int error = SyncFile(e.temp))
        throw EWriteError(Format("Stream write error: %s: %s", {e.name, std::string(std::strerror(error))}));
  // Devices first: what reaches them cannot be taken back, and a slow reader must not hold back the
  // signals. Where the rows' source commits first, they wait for it (below).
  if (!beforePlacing)
    for (auto& e : entries_)
      if (!e.removed && e.deviceFd >= 0 && e.copy) CopyOver(e);
  {
    // Another export of the same files places its set before or after this one, never between. The
    // lock is taken before the signals are held back, so that a wait for it can be interrupted.
    std::vector<std::string> placed;
    for (const auto& e : entries_)
      if (e.removed) placed.push_back(e.name);
      else if (!e.temp.empty()) placed.push_back(e.target);
    const TFolderLocks locks(placed, OnLockWait, Warnings);
    TSignalsBlocked blocked;
    if (!beforePlacing) {
      Place();
    } else {
      // From the commit on, a signal waits until the files are in place: a committed export is never
      // left as temporaries for the handler to remove.
      beforePlacing();
      try {
        for (auto& e : entries_)
          if (!e.removed && e.deviceFd >= 0 && e.copy) CopyOver(e);
        Place();
      } catch (const Exception& ex) {
        std::string kept;
        for (auto& e : entries_)
          if (!e.removed && !e.temp.empty()) kept += (kept.empty() ? "" : ", ") + Keep(e);
        if (kept.empty()) throw;
        throw EWriteError(ex.Message() + "; the committed export is kept in " + kept);
      }
    }
  }
  for (auto& e : entries_) CloseDevice(e);
  entries_.clear();
}

void TOutputFiles::Discard() noexcept {
  for (auto& e : entries_) {
    Drop(e);
    CloseDevice(e);
  }
  entries_.clear();
}
