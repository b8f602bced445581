// Byte streams: files and memory.
#pragma once
#include <cstdint>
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
  ~TFileStream() override;  // flushes and closes; never throws (call Close to see errors)
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t size) override;
  void Flush();  // EWriteError when the buffered bytes cannot be written
  void Close();  // flush and close; EWriteError on failure
  const std::string& FileName() const { return fileName_; }

private:
  std::string fileName_;
  int fd_ = -1;
  std::vector<unsigned char> wbuf_;
  std::int64_t pos_ = 0;  // logical position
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

// Reads a whole file into a string (EFOpenError when it cannot be read).
std::string ReadFileText(const std::string& fileName);
// Writes text whole to a temporary file beside fileName and renames it into place.
// mode is the permission of a newly created file (e.g. 0600 for files that hold a password).
void WriteFileAtomic(const std::string& fileName, std::string_view text, unsigned mode = 0644);
