// The fonts of a PDF document for the characters its standard fonts cannot show: TrueType faces
// found through fontconfig, shaped with HarfBuzz, measured with FreeType and embedded at the end of
// the document as Type 0 fonts (CIDFontType2, Identity-H) holding a HarfBuzz subset of the glyphs
// used, with a ToUnicode map. Glyphs get their codes (CIDs) as they first appear, one per glyph and
// the characters it stands for, so text can be written while the document streams.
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

struct _FcConfig;
struct _FcCharSet;

// The installed faces fontconfig lists for a family at a weight and slant, best match first: of
// each outline face its file, its index in the file and its characters (a set valid during the call).
// trueTypeOnly: TrueType faces alone, and none of a variable font.
void ForEachSortedFace(_FcConfig* config, const std::string& family, bool bold, bool italic, bool trueTypeOnly,
                       const std::function<void(const char* file, int index, _FcCharSet* charset)>& face);

class TPDFFontSet {
public:
  TPDFFontSet();
  ~TPDFFontSet();
  TPDFFontSet(const TPDFFontSet&) = delete;
  TPDFFontSet& operator=(const TPDFFontSet&) = delete;

  // A glyph's place in an embedded font: the font's number (its resource name is
  // ResourceName(Font)), its two-byte code and its advance in thousandths of the font size.
  struct TGlyph {
    int Font = 0;
    unsigned Code = 0;
    int Width = 0;
    bool Missing = false;  // no installed font has the character: its code draws the missing-glyph box
  };
  // A glyph as shaping places it, in thousandths of the font size: its code, the advance it takes
  // in the text and its offset from where it would stand. A cluster's characters go with its
  // widest glyph's code (the text layer); its other glyphs stand for none.
  struct TShaped {
    TGlyph Glyph;
    double Advance = 0, XOffset = 0, YOffset = 0;
  };

  // The installed TrueType face that draws cp in text set in the standard font base: the first, in
  // fontconfig's order for the family, weight and slant base stands for, that has it; -1 when none has.
  int FaceOf(TPDFFontName base, char32_t cp);
  // Whether the face (a number FaceOf gave) has a glyph for cp.
  bool FaceHas(int face, char32_t cp);
  // Shapes text[start, start + length) in the face with HarfBuzz (the rest of text is the context),
  // right to left when rtl; appends the glyphs in drawing order, from left to right. The text layer
  // of a right-to-left glyph that stands for several characters lists them from right to left, as
  // readers put right-to-left text back into its order glyphs and characters alike.
  void Shape(int face, const std::u32string& text, std::size_t start, std::size_t length, bool rtl,
             std::vector<TShaped>& out);
  // A code of its own for cp in the font of missing characters (it draws the missing-glyph box).
  TGlyph MissingGlyph(char32_t cp);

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
  // Shape without looking among the runs shaped already.
  void ShapeRun(int face, const std::u32string& text, std::size_t start, std::size_t length, bool rtl,
                std::vector<TShaped>& out);

  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
