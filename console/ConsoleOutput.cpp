/*
 * Holds text for the console's standard streams until a line break and then writes it whole with
 * write, going on after partial writes, interrupts and a full non-blocking descriptor. A failure
 * is remembered instead of thrown, and the held text is dropped. StatusAfterOutput flushes both
 * buffers after the run and turns a remembered failure into the exit status.
 */
#include "ConsoleOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ConsoleCommon.h"

// Writes out a last line that never got its line break.
TLineOutput::~TLineOutput() { WriteHeld(); }

void TLineOutput::KeepClosedDescriptor() {
  // Only a descriptor the system reports as not open (EBADF) is replaced; any other answer leaves
  // it alone.
  if (::fcntl(fd_, F_GETFD) != -1 || errno != EBADF) return;
  const int null = ::open("/dev/null", O_WRONLY);
  // open takes the lowest free number, which may be fd_ itself, and in that case it stays open in
  // that place.
  if (null >= 0 && null != fd_) {
    ::dup2(null, fd_);
    ::close(null);
  }
  if (error_ == 0) error_ = EBADF;
}

bool TLineOutput::WriteHeld() {
  std::size_t done = 0;
  bool ok = true;
  while (done < held_.size()) {
    ssize_t n = ::write(fd_, held_.data() + done, held_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor in non-blocking mode (shared with another program): wait until it takes more.
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
    }
    // A write that returns 0 has no errno, so it is counted as EIO.
    if (error_ == 0) error_ = n < 0 ? errno : EIO;
    ok = false;
    break;
  }
  // Held text is dropped even after a failed write, so a reader that went away never makes the
  // buffer grow.
  held_.clear();
  return ok;
}

TLineOutput::int_type TLineOutput::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char c = traits_type::to_char_type(ch);
  held_ += c;
  if (c == '\n') WriteHeld();
  return ch;
}

std::streamsize TLineOutput::xsputn(const char* s, std::streamsize n) {
  const std::string_view text(s, static_cast<std::size_t>(n));
  const std::size_t last = text.rfind('\n');
  if (last == std::string_view::npos) {
    held_.append(text);
  } else {
    // Everything up to the last line break goes out, and the unfinished tail stays held.
    held_.append(text.substr(0, last + 1));
    WriteHeld();
    held_.append(text.substr(last + 1));
  }
  return n;
}

int TLineOutput::sync() {
  if (!held_.empty()) WriteHeld();
  return 0;
}

void IgnoreBrokenPipes() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPIPE, &sa, nullptr);
}

int StatusAfterOutput(int status, TLineOutput& out, TLineOutput& err) {
  out.pubsync();
  err.pubsync();
  // Standard output's error comes first, and only that one is named, because a standard error that
  // failed cannot report its own loss.
  const int lost = out.Error() ? out.Error() : err.Error();
  if (!lost) return status;
  if (out.Error()) {
    const std::string line = std::string("ERROR: Standard output could not be written: ") + std::strerror(out.Error()) + "\n";
    err.sputn(line.data(), static_cast<std::streamsize>(line.size()));
    err.pubsync();
  }
  return status == ceOk ? ceItemFailed : status;
}
