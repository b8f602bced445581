// The widths of texts in the fonts an RTF document names, as a word processor sets them: a font that
// is one of the standard PDF fonts or metrically the same (Arial, Helvetica, Times New Roman, Courier
// New, ...) by the standard font's metrics, any other by the installed face fontconfig picks for its
// name, weight and slant, read with FreeType. A character the font lacks is measured in the first
// installed face, in fontconfig's order for the font, that has it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class TFontMetrics {
public:
  TFontMetrics(const std::string& name, bool bold, bool italic);
  ~TFontMetrics();
  TFontMetrics(const TFontMetrics&) = delete;
  TFontMetrics& operator=(const TFontMetrics&) = delete;

  // The advance of a character in thousandths of the font size.
  int CharWidth(char32_t cp);
  // The width of a UTF-8 text's widest line (lines end at CR, LF or CR LF), in thousandths of the
  // font size.
  std::int64_t Width(std::string_view utf8);
  // The same, and the width of its widest word: a word ends at a blank, a tab or a line end, and
  // after "-" or "/" (where a word processor may break the line).
  std::int64_t Width(std::string_view utf8, std::int64_t& longestWord);
  // Whether the widths come from one of the standard fonts' metrics.
  bool Standard() const { return standard_ >= 0; }

private:
  int Measure(char32_t cp);
  int standard_ = -1;                       // the standard font, -1: measured from installed faces
  std::array<int, 128> ascii_{};            // the widths of ASCII, -1 until measured
  std::unordered_map<char32_t, int> known_; // the widths of the other characters measured
  struct TFaces;
  std::unique_ptr<TFaces> faces_;
};
