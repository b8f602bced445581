// The order and shapes of a PDF text's glyphs: which font draws each character (a byte of the
// standard font's encoding, an installed TrueType face, or the font of missing characters), the
// Unicode bidirectional algorithm's order of its runs (FriBidi) and the shaping of the runs drawn
// with installed faces (HarfBuzz, through TPDFFontSet).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PdfFonts.h"

// Whether cp is a combining mark (it sits on the character before it).
bool PDFIsMark(char32_t cp);

// Lays texts out; holds the working lists from text to text.
class TPDFShaper {
public:
  // The byte of the standard font's encoding that draws cp, -1 where it draws none.
  using TByteOf = std::function<int(char32_t cp)>;

  // Appends the glyphs of text (control characters already replaced by their pictures) in the
  // standard font base, whose bytes are byteOf's and measure widths, to out from left to right.
  void Lay(const std::u32string& text, TPDFFontName base, const TByteOf& byteOf, const std::array<int, 256>& widths,
           TPDFFontSet& fonts, std::vector<TPDFPlacedGlyph>& out);

private:
  struct TRun {
    std::size_t Start, Length;
    int Target;
    signed char Level;  // FriBidi's level
  };
  // Where each character is drawn from: a byte (-1), an installed face, the missing font (-2).
  void FindSources(const std::u32string& text, TPDFFontName base, const TByteOf& byteOf, TPDFFontSet& fonts);
  // A combining mark's letter goes to the mark's face where that face has it.
  void JoinMark(const std::u32string& text, std::size_t i, int face, TPDFFontSet& fonts);
  // The embedding level of every character.
  void FindLevels(const std::u32string& text);
  // The script of every character (characters common to scripts go with their neighbours).
  void FindScripts(const std::u32string& text);
  // Runs of one source, level and script, in the text's order.
  void SplitRuns(std::size_t n);
  // The runs from left to right.
  void OrderRuns();
  // Appends the glyphs of a run (shaped: the shaper's list, reused).
  void PlaceRun(const TRun& r, const std::u32string& text, const TByteOf& byteOf, const std::array<int, 256>& widths,
                TPDFFontSet& fonts, std::vector<TPDFFontSet::TShaped>& shaped, std::vector<TPDFPlacedGlyph>& out);

  std::vector<int> target_, bytes_;
  std::vector<std::uint32_t> types_, brackets_;
  std::vector<signed char> levels_;
  std::vector<std::uint32_t> scripts_;  // HarfBuzz's script tags
  std::vector<TRun> runs_;
};
