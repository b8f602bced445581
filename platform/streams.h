// Byte streams: files and memory.
#pragma once
#include <cstdint>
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

// A buffered file stream. fmCreate creates a new file or truncates an existing one.
// Failures: EFCreateError "Cannot create file \"%s\". <reason>", EFOpenError "Cannot open file \"%s\". <reason>".
class TFileStream : public TStream {
public:
  TFileStream(const std::string& fileName, TFileMode mode);
  // Takes over an open descriptor; fileName is the name used in messages. With syncOnClose, Close
  // also makes the data durable (fsync) before the file is closed. With background, full buffers are
  // written by a writer thread of the stream while the caller fills the next one (a few buffers at
  // most are held), and with syncOnClose the written ranges are handed to the system's writeback at
  // once, so that Close's sync has little left. A write that failed there fails the next Write, Flush,
  // Seek, Size, SetSize, Read or Close with its reason.
  TFileStream(int fd, std::string fileName, bool syncOnClose, bool background = false);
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
  class TWriter;
  [[noreturn]] void ThrowWriteError(int error) const;
  void CheckWritten();  // raises the error of a write that failed before
  void WriteAt(const unsigned char* data, std::size_t count, std::int64_t at);
  void WriteBuffered();  // writes the buffered bytes here and now
  void PassBuffer();  // hands the full buffer to the writer thread (started at the first one)
  void EndWriter() noexcept;

  std::string fileName_;
  int fd_ = -1;
  bool syncOnClose_ = false;
  bool background_ = false;
  int writeError_ = 0;  // the reason of the first write that failed
  std::vector<unsigned char> wbuf_;
  std::int64_t pos_ = 0;  // logical position
  std::unique_ptr<TWriter> writer_;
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

// The files of one export. Each is written under a temporary name in the folder of its final name (a
// dot, the final name and a unique part; created exclusively, never through a link) and renamed over
// the final name by Commit; until then a previous file of that name stays as it was. The final file
// gets the mode of the file it replaces, else 0666 less the umask. Where the final name is a link, the
// link's target is replaced (the link stays); where it is something other than a regular file (a
// device, a pipe) or its folder allows no new file, the file is written in place.
class TOutputFiles {
public:
  TOutputFiles();
  ~TOutputFiles();  // removes what was not committed
  TOutputFiles(const TOutputFiles&) = delete;
  TOutputFiles& operator=(const TOutputFiles&) = delete;

  // The stream of the file that becomes fileName (a second call for the same name starts it anew).
  // Failures: EFCreateError "Cannot create file \"%s\". <reason>".
  TFileStream& Create(const std::string& fileName);
  // Where the bytes of fileName are being written (its temporary name, or the name itself in place).
  std::string WorkingPath(const std::string& fileName) const;
  // fileName is no part of the output: what was written for it is dropped and, at Commit, a file of
  // that name is deleted.
  void Remove(const std::string& fileName);
  // Closes every stream (its data flushed and synced) and renames every temporary file over its
  // final name. A failure (EWriteError) leaves the files not yet renamed to Discard.
  void Commit();
  // Closes every stream and removes every temporary file.
  void Discard() noexcept;
  bool Empty() const { return entries_.empty(); }

private:
  struct TEntry {
    std::string name;    // the final name as given
    std::string target;  // the file it replaces (the end of a chain of links)
    std::string temp;    // the temporary file; empty when written in place
    std::unique_ptr<TFileStream> stream;
    bool removed = false;
  };
  std::vector<TEntry> entries_;
  // Streams of files started anew or removed: closed, kept until the end so that no holder of one
  // is left with a dangling reference.
  std::vector<std::unique_ptr<TFileStream>> retired_;
  void Drop(TEntry& entry) noexcept;
  TEntry* Find(const std::string& fileName);
  const TEntry* Find(const std::string& fileName) const;
};

// From now on SIGINT and SIGTERM received while an output is being written (a TOutputFiles exists)
// remove its temporary files and end the process with exitStatus; at other times they keep their
// default effect.
void RemoveOutputFilesOnSignal(int exitStatus);

// Test hook of the temporary names: when set, it gives the unique part of the next name tried.
extern std::string (*TemporaryNamePart)();

// Test hook of the file streams: when set, it is asked before every write of a file stream's bytes;
// a nonzero result fails that write with that error number (as a full disk does).
extern int (*FileWriteFault)(std::size_t count);

// Reads a whole file into a string (EFOpenError when it cannot be read).
std::string ReadFileText(const std::string& fileName);
// Writes text whole to a temporary file beside fileName (created exclusively, never through a link),
// syncs it and renames it into place. mode is the permission of the file (e.g. 0600 for files that
// hold a password).
void WriteFileAtomic(const std::string& fileName, std::string_view text, unsigned mode = 0644);
