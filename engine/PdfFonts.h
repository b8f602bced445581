// The fonts of a PDF document for the characters its standard fonts cannot show: TrueType faces
// found through fontconfig, measured with FreeType and embedded at the end of the document as
// Type 0 fonts (CIDFontType2, Identity-H) holding a HarfBuzz subset of the glyphs used, with a
// ToUnicode map. Characters get their codes (CIDs) as they first appear, so text can be written
// while the document streams; only the tables of the characters used are kept.
//
// A character that no installed font has gets a code of its own in one more font, whose codes all
// draw the missing-glyph box (glyph 0) and whose ToUnicode map keeps each code's character, so the
// text layer still holds it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PdfDocument.h"

class TPDFFontSet {
public:
  TPDFFontSet();
  ~TPDFFontSet();
  TPDFFontSet(const TPDFFontSet&) = delete;
  TPDFFontSet& operator=(const TPDFFontSet&) = delete;

  // A character's place in an embedded font: the font's number (its resource name is
  // ResourceName(Font)), its two-byte code and its advance in thousandths of the font size.
  struct TGlyph {
    int Font = 0;
    unsigned Code = 0;
    int Width = 0;
    bool Missing = false;  // no installed font has the character: its code draws the missing-glyph box
  };
  // The glyph that draws cp in text set in the standard font base: from the first installed
  // TrueType face, in fontconfig's order for the family, weight and slant that base stands for,
  // that has it; else a missing-glyph code of its own.
  TGlyph Glyph(TPDFFontName base, char32_t cp);

  int FontCount() const;
  // "UF1", "UF2", ... in the order the fonts were first used.
  static std::string ResourceName(int font);

  // Writes the objects of every font used, through newObject (gives the next object number and
  // records its offset) and write; appends "/<name> <n> 0 R " per font to fontEntries.
  void WriteFonts(const std::function<int()>& newObject, const std::function<void(std::string_view)>& write,
                  std::string& fontEntries);
  // Forgets every font (a new document).
  void Clear();

private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
