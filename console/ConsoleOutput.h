// Tabrun's standard output and error: every line goes out the moment it ends, whatever the stream is
// connected to (a terminal, a file, a pipe), and a line that cannot be written (a reader that went
// away, a full device) neither ends the run nor goes unnoticed.
#pragma once
#include <streambuf>
#include <string>

// A stream buffer over a file descriptor that writes each line whole as soon as its line break
// comes. A failed write drops the line, remembers the first failure's errno and lets the run go on.
class TLineOutput : public std::streambuf {
public:
  explicit TLineOutput(int fd) : fd_(fd) {}
  ~TLineOutput() override;
  TLineOutput(const TLineOutput&) = delete;
  TLineOutput& operator=(const TLineOutput&) = delete;

  // The errno of the first write that failed; 0 while every line went out.
  int Error() const { return error_; }
  // A descriptor that was closed when the program started gets /dev/null, so that no file the run
  // opens takes its number and receives these lines; the lines count as lost (EBADF).
  void KeepClosedDescriptor();

protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

private:
  // Writes what is held; false (and the error kept) when it could not be written.
  bool WriteHeld();

  int fd_;
  std::string held_;
  int error_ = 0;
};

// Writing into a pipe whose reader is gone fails with an error instead of ending the process.
void IgnoreBrokenPipes();

// The exit status after the run with the process's own output: a line lost on standard output or
// standard error turns a successful run into status 2 (a failed run keeps its status) and is named
// on standard error where that still works.
int StatusAfterOutput(int status, TLineOutput& out, TLineOutput& err);
