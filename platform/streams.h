// Byte streams: files and memory.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;
  // Read/Write move up to count bytes and return how many were moved.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size() = 0;
  virtual void SetSize(std::int64_t size) = 0;

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
  // Whole transfers: EReadError "Stream read error" / EWriteError "Stream write error" when short.
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  void WriteString(std::string_view s) { WriteBuffer(s.data(), s.size()); }
  // Copies count bytes from source's current position (count 0: all of source from its start).
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

enum TFileMode { fmCreate, fmOpenRead, fmOpenWrite, fmOpenReadWrite };

// A writer thread that writes the full buffers of file streams while their callers fill the next
// ones (a few buffers at most are held). One serves all the files of an output; its thread starts
// with the first buffer passed to it.
class TFileWriter;

// A buffered file stream. fmCreate creates a new file or truncates an existing one.
// Failures: EFCreateError "Cannot create file \"%s\". <reason>", EFOpenError "Cannot open file \"%s\". <reason>".
class TFileStream : public TStream {
public:
  TFileStream(const std::string& fileName, TFileMode mode);
  // Takes over an open descriptor; fileName is the name used in messages. With syncOnClose, Close
  // also makes the data durable (fsync) before the file is closed. With a writer, full buffers are
  // written by its thread, the written ranges are handed to the system's writeback at once, the file
  // is synced in the background every few tens of MB and Close starts the writeback of the rest, so
  // that a later sync has little left. A write or sync that failed there fails the next Write, Flush,
  // Seek, Size, SetSize, Read or Close with its reason. A sequential
  // stream (a pipe, a device) writes strictly forward: it cannot seek or read, and its Size is the
  // number of bytes written.
  TFileStream(int fd, std::string fileName, bool syncOnClose, std::shared_ptr<TFileWriter> writer = nullptr,
              bool sequential = false);
  ~TFileStream() override;  // flushes and closes; never throws (call Close to see errors)
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t size) override;
  // Writes the buffered bytes (and waits for the writer thread); EWriteError when they, or any bytes
  // written before, could not be written.
  void Flush();
  void Close();  // flush and close; EWriteError on failure (also for a write that failed before)
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& FileName() const { return fileName_; }

private:
  [[noreturn]] void ThrowWriteError(int error) const;
  void CheckWritten();  // raises the error of a write that failed before
  void WriteAt(const unsigned char* data, std::size_t count, std::int64_t at);
  void WriteBuffered();  // writes the buffered bytes here and now
  void PassBuffer();  // hands the full buffer to the writer thread
  void EndWriter() noexcept;  // waits until the writer thread has written every buffer of this stream
  void EndSync() noexcept;  // before the file is closed: no sync of it runs in the background any more
  std::int64_t WritePosition(std::int64_t at) const { return sequential_ ? -1 : at; }

  std::string fileName_;
  int fd_ = -1;
  bool syncOnClose_ = false;
  bool sequential_ = false;
  int writeError_ = 0;  // the reason of the first write that failed
  std::atomic<int> backgroundError_{0};  // the same, for a write of the writer thread
  std::vector<unsigned char> wbuf_;
  std::int64_t pos_ = 0;  // logical position
  std::shared_ptr<TFileWriter> writer_;
  bool passed_ = false;  // buffers of this stream were passed to the writer
};

class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t size) override;
  void Clear() { data_.clear(); pos_ = 0; }
  const std::vector<unsigned char>& Data() const { return data_; }
  std::string DataString() const { return std::string(data_.begin(), data_.end()); }
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);
  void LoadFromStream(TStream& s);
  void SaveToStream(TStream& s);

private:
  std::vector<unsigned char> data_;
  std::size_t pos_ = 0;
};

// The files of one export, put in place together at the end; until then a previous file of each name
// stays as it was. A regular file (or a new one) is written under a temporary name in its folder (a
// dot, the final name, the host, the process id and a unique part; created exclusively, never through
// a link) and renamed over the final name; where the folder takes no new file but the file may be
// written, it is written whole to such a temporary file in TemporaryDirectory() and copied over the
// file at the end. A file the user may not write is not replaced. A device, pipe or socket gets the
// bytes of a forward-only writer streamed to it; the bytes of a writer that goes back are written to a
// temporary file in TemporaryDirectory() and copied to it at the end. "/dev/stdout", "/dev/stderr"
// and "/dev/fd/N" name the open descriptor. The final file gets the mode of the file it replaces, else
// 0666 less the umask. Where the final name is a link, the link's target is replaced (the link stays);
// a link to a name of an open descriptor writes to that descriptor, and a file that is this program's
// standard output or error is written through its descriptor, never replaced. The files are put in
// place under an advisory lock (flock) on their folders, so that two outputs of the same names place
// their sets one after the other; a folder that cannot be opened for reading is locked through a file
// that stands for it in /tmp ("vantory-export.<device>.<inode>.lock", left there). Temporary files left by a process of this host that no longer runs
// are removed when the same output is written again.
class TOutputFiles {
public:
  TOutputFiles();
  ~TOutputFiles();  // removes what was not committed
  TOutputFiles(const TOutputFiles&) = delete;
  TOutputFiles& operator=(const TOutputFiles&) = delete;

  // The stream of the file that becomes fileName (a second call for the same name starts it anew).
  // forwardOnly: the writer never goes back in the stream nor reads it.
  // Failures: EFCreateError "Cannot create file \"%s\". <reason>".
  TFileStream& Create(const std::string& fileName, bool forwardOnly = true);
  // Where the bytes of fileName are being written (its temporary name, or the name itself in place).
  std::string WorkingPath(const std::string& fileName) const;
  // fileName is no part of the output: what was written for it is dropped and, at Commit, a regular
  // file of that name is deleted (a link stays).
  void Remove(const std::string& fileName);
  // Closes every stream, syncs the files written, then renames (or copies) every temporary file over
  // its final name, from the first to the last with SIGINT, SIGTERM and SIGHUP held back. A failure
  // (EWriteError) leaves the files not yet put in place to Discard; a file whose copy failed part-way
  // has been written in place and is incomplete (the message says so, and WrittenInPlace() is true).
  //
  // beforePlacing, when given, runs once every file is written and synced and before anything reaches
  // a final name or a device, with the signals above held back (the source of the rows commits there).
  // A failure there passes on and leaves every file to Discard. Once it has run, nothing written is
  // given up: a file that cannot be put in place is kept under a visible name beside its final name
  // ("<name>.committed-<pid>", or in the temporary folder where its own folder takes no new file),
  // which neither the signal handlers nor a later output's removal of stale temporaries touch, and the
  // error names it (KeptFiles() lists them).
  void Commit(const std::function<void()>& beforePlacing = {});
  // Closes every stream and removes every temporary file.
  void Discard() noexcept;
  bool Empty() const { return entries_.empty(); }
  bool WrittenInPlace() const { return writtenInPlace_; }
  // The files Commit kept under a visible name after its beforePlacing ran (see Commit).
  const std::vector<std::string>& KeptFiles() const { return kept_; }

  // Called once per folder where Commit must wait for another export's lock on it, with the line that
  // says so ("waiting for another export into <folder>").
  std::function<void(const std::string& line)> OnLockWait;
  // What Commit did without: a folder whose files were put in place without the lock, and why.
  std::vector<std::string> Warnings;

private:
  struct TEntry {
    std::string name;    // the final name as given
    std::string target;  // the file it replaces (the end of a chain of links)
    std::string temp;    // the temporary file; empty when streamed to a device
    int deviceFd = -1;   // the device, pipe or socket written (held until the end)
    bool copy = false;   // the temporary file is copied over the target (not renamed)
    std::unique_ptr<TFileStream> stream;
    bool removed = false;
  };
  std::vector<TEntry> entries_;
  // Streams of files started anew or removed: closed, kept until the end so that no holder of one
  // is left with a dangling reference.
  std::vector<std::unique_ptr<TFileStream>> retired_;
  std::shared_ptr<TFileWriter> writer_;
  std::vector<std::string> scannedFolders_;  // folders searched for stale temporary files
  struct TStale {
    std::string path;    // a temporary file left by a process that no longer runs
    std::string prefix;  // the part of its name that names its file
  };
  std::vector<TStale> stale_;
  bool writtenInPlace_ = false;
  std::vector<std::string> kept_;
  void Drop(TEntry& entry) noexcept;
  // Renames the temporary file of entry to a visible name and forgets it as a temporary; the name
  // it is kept under (the temporary name where no rename succeeded).
  std::string Keep(TEntry& entry) noexcept;
  void Place();
  void CloseDevice(TEntry& entry) noexcept;
  void FindStaleTemporaries(const std::string& folder);  // finds them; Create removes its file's
  void CopyOver(TEntry& entry);
  TEntry* Find(const std::string& fileName);
  const TEntry* Find(const std::string& fileName) const;
};

// The output name writes to a stream rather than a regular file of a folder: it names an open
// descriptor, a device, a FIFO or a socket, or is a link whose final target is one, or is this
// program's standard output or error. Such a name lends itself to no other file.
bool WritesToStream(const std::string& fileName);

// From now on SIGINT, SIGTERM and SIGHUP received while an output is being written (a TOutputFiles
// exists) remove its temporary files and end the process with exitStatus; at other times they keep
// their default effect. With EndBySignal the process always ends by the signal itself (its default
// action), after the temporary files were removed and the interrupted item's line was written.
constexpr int EndBySignal = -1;
void RemoveOutputFilesOnSignal(int exitStatus);

// The descriptor the handled signals write their lines on (standard output at first), and one more
// that gets their warnings too (-1: none).
void SetSignalLineDescriptors(int lines, int warningCopy);

// The item whose output is being written, for the lines a handled signal writes:
// "<item>: interrupted; <fileName> not replaced" until a file of the output is put in place, and
// "WARNING: <item>: temporary file <path> could not be removed" for a temporary file it could not
// remove. An empty item: no line.
void SetInterruptedItem(std::string_view item, std::string_view fileName);

// Test hook of the commit: when set, it is called after each file was put in place (with the signals
// above held back).
extern void (*OutputFilePlaced)(const std::string& fileName);

// The host and process part of this process's temporary names ("<host>.<pid>").
std::string TemporaryOwnerPart();

// Test hook of the temporary names: when set, it gives the unique part of the next name tried.
extern std::string (*TemporaryNamePart)();

// Test hook of the file streams: when set, it is asked before every write of a file stream's bytes;
// a nonzero result fails that write with that error number (as a full disk does).
extern int (*FileWriteFault)(std::size_t count);

// Test hooks of the file streams' syncs in the background: the bytes written to a file between two
// of its syncs, read when an output starts; and, when set, a hook asked before every such sync, whose
// nonzero result fails that sync with that error number.
extern std::int64_t FileSyncBytes;
extern int (*FileSyncFault)(int fd);

// The longest a Commit waits for a folder's lock file (which any user may hold) before it puts the
// files in place without it, in seconds (60; tests make it shorter).
extern double OutputLockPatience;

// Reads a whole file into a string (EFOpenError when it cannot be read).
std::string ReadFileText(const std::string& fileName);
// Writes text whole to a temporary file beside fileName (created exclusively, never through a link),
// syncs it and renames it into place. mode is the permission of the file (e.g. 0600 for files that
// hold a password).
void WriteFileAtomic(const std::string& fileName, std::string_view text, unsigned mode = 0644);
