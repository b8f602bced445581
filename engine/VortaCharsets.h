// Output in a character encoding other than UTF-8: a stream that converts the UTF-8 text written
// into it, character by character, and writes a replacement for every character the encoding lacks.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "streams.h"

// True for the names of UTF-8 ("UTF-8", "UTF8", any letter case).
bool IsUTF8EncodingName(std::string_view name);
// True when the system's converter knows the encoding (UTF-8 always).
bool EncodingSupported(std::string_view name);
// True for the names of UTF-32 and UCS-4 in either byte order.
bool IsUTF32EncodingName(std::string_view name);
// True for the names of Shift_JIS and its variants (Windows-31J, CP932, Shift_JISX0213, ...),
// whose readers take the bytes of "\" and "~" for the yen sign and the overline.
bool IsShiftJISEncodingName(std::string_view name);

// The UTF-8 text written in place of a character that the encoding lacks; it must convert itself.
using TFallbackFunc = std::function<std::string(char32_t)>;

class TEncodingStream : public TStream {
public:
  // Writes into target in encoding. Exception "Encoding '%s' is not supported" when the
  // converter does not know it.
  TEncodingStream(TStream& target, std::string_view encoding, TFallbackFunc fallback);
  ~TEncodingStream() override;
  TEncodingStream(const TEncodingStream&) = delete;
  TEncodingStream& operator=(const TEncodingStream&) = delete;

  // Takes UTF-8 bytes; a character cut between two writes is converted when it is complete.
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::size_t Read(void*, std::size_t) override { return 0; }
  // Only the position (offset 0 from the current position): the UTF-8 bytes taken so far.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(taken_); }
  void SetSize(std::int64_t size) override;

  // Converts what is left of a cut character (as single bytes) and returns a stateful encoding to
  // its initial state. Call once after the last write.
  void Finish();
  // True when the encoding has the character.
  bool CanEncode(char32_t cp);
  // ASCII characters written through the fallback although the encoding has them.
  void SetFallbackChars(std::string chars) { fallbackChars_ = std::move(chars); }

private:
  void Convert(std::string_view utf8);
  void ConvertRun(std::string_view utf8);
  void ConvertFallback(char32_t cp);

  TStream* target_;
  std::string encoding_;
  TFallbackFunc fallback_;
  void* cd_ = nullptr;      // converter of the output
  void* probe_ = nullptr;   // converter of CanEncode
  std::string pending_;     // the start of a character cut by the last write
  std::string fallbackChars_;
  std::size_t taken_ = 0;
};

// The output stream of a writer: the target itself for UTF-8, else a TEncodingStream over it.
// Writers derive from it ahead of TVortaWriter so that it exists before the writer's base.
class TEncodedOutput {
public:
  TEncodedOutput(TStream& target, std::string_view encoding, TFallbackFunc fallback);
  TStream& OutputStream() { return encoded_ ? *encoded_ : *target_; }
  // Nothing for UTF-8; see TEncodingStream::Finish.
  void FinishEncoding() {
    if (encoded_) encoded_->Finish();
  }
  bool CanEncode(char32_t cp) { return !encoded_ || encoded_->CanEncode(cp); }
  // See TEncodingStream::SetFallbackChars; nothing for UTF-8.
  void SetFallbackChars(std::string chars) {
    if (encoded_) encoded_->SetFallbackChars(std::move(chars));
  }
  bool Converts() const { return encoded_ != nullptr; }

private:
  TStream* target_;
  std::unique_ptr<TEncodingStream> encoded_;
};
