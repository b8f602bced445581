// Bidirectional order and shaping of PDF texts.
#include "PdfShaping.h"

#include <algorithm>
#include <cmath>

#include <fribidi.h>
#include <hb.h>

#include "PdfFonts.h"

// The char32_t text is passed to FriBidi as FriBidiChar, and the uint32 and signed char vectors as
// FriBidi's type, bracket and level arrays, so these sizes must match.
static_assert(sizeof(FriBidiChar) == sizeof(char32_t));
static_assert(sizeof(FriBidiCharType) == sizeof(std::uint32_t) && sizeof(FriBidiBracketType) == sizeof(std::uint32_t));
static_assert(sizeof(FriBidiLevel) == sizeof(signed char));

// A mark is any of the three Unicode mark categories, as HarfBuzz's default Unicode functions
// report them.
bool PDFIsMark(char32_t cp) {
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK: return true;
    default: return false;
  }
}

void TPDFShaper::Lay(const std::u32string& text, TPDFFontName base, const TByteOf& byteOf,
                     const std::array<int, 256>& widths, TPDFFontSet& fonts, std::vector<TPDFPlacedGlyph>& out) {
  // An empty text appends nothing and leaves the working lists as the last text left them.
  if (text.empty()) return;
  // Each step fills per-character lists that SplitRuns reads, so they must run in this order,
  // before the runs are ordered and placed.
  FindSources(text, base, byteOf, fonts);
  FindLevels(text);
  FindScripts(text);
  SplitRuns(text.size());
  OrderRuns();
  std::vector<TPDFFontSet::TShaped> shaped;
  for (const TRun& r : runs_) PlaceRun(r, text, byteOf, widths, fonts, shaped, out);
}

void TPDFShaper::FindSources(const std::u32string& text, TPDFFontName base, const TByteOf& byteOf,
                             TPDFFontSet& fonts) {
  const std::size_t n = text.size();
  target_.assign(n, 0);
  bytes_.assign(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    bytes_[i] = byteOf(text[i]);
    // A character the standard font's encoding has is drawn from its byte, even where an installed
    // face also has it.
    if (bytes_[i] >= 0) {
      target_[i] = -1;
      continue;
    }
    const int face = fonts.FaceOf(base, text[i]);
    // A character that neither the encoding nor any face has gets -2, the missing font.
    target_[i] = face >= 0 ? face : -2;
    if (face >= 0 && PDFIsMark(text[i])) JoinMark(text, i, face, fonts);
  }
}

// Only the letters before position i are moved, because the characters after it are not yet given
// a source.
void TPDFShaper::JoinMark(const std::u32string& text, std::size_t i, int face, TPDFFontSet& fonts) {
  std::size_t first = i;
  while (first > 0 && PDFIsMark(text[first - 1])) --first;
  // Nothing moves if no letter precedes the marks, if the letter is already in the face, or if the
  // face lacks it. Example: for "e" as a byte followed by a mark in face f, target_[0] becomes f.
  if (first == 0 || target_[first - 1] == face || !fonts.FaceHas(face, text[first - 1])) return;
  bool all = true;
  for (std::size_t k = first; k < i && all; ++k) all = target_[k] == face || fonts.FaceHas(face, text[k]);
  if (all)
    for (std::size_t k = first - 1; k < i; ++k) target_[k] = face;
}

void TPDFShaper::FindLevels(const std::u32string& text) {
  // The text's direction is that of its first strong character (left to right without one).
  const std::size_t n = text.size();
  types_.assign(n, 0);
  brackets_.assign(n, 0);
  levels_.assign(n, 0);
  const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
  fribidi_get_bidi_types(chars, static_cast<FriBidiStrIndex>(n), types_.data());
  bool bidi = false;
  // A text with no right-to-left, explicit or isolate character skips FriBidi, and every level
  // stays 0 (left to right).
  for (FriBidiCharType t : types_) bidi = bidi || FRIBIDI_IS_RTL(t) || FRIBIDI_IS_EXPLICIT(t) || FRIBIDI_IS_ISOLATE(t);
  if (!bidi) return;
  fribidi_get_bracket_types(chars, static_cast<FriBidiStrIndex>(n), types_.data(), brackets_.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types_.data(), brackets_.data(), static_cast<FriBidiStrIndex>(n), &direction,
                                          levels_.data()) == 0)
    std::fill(levels_.begin(), levels_.end(), 0);
}

void TPDFShaper::FindScripts(const std::u32string& text) {
  const std::size_t n = text.size();
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  scripts_.assign(n, 0);
  hb_script_t last = HB_SCRIPT_COMMON;
  for (std::size_t i = 0; i < n; ++i) {
    hb_script_t sc = hb_unicode_script(unicode, text[i]);
    // Common, inherited and unknown characters take the script before them. Leading ones stay
    // common until the backward pass below gives them the script after them. Example: in "1 a",
    // both "1" and the blank become Latin.
    if (sc == HB_SCRIPT_COMMON || sc == HB_SCRIPT_INHERITED || sc == HB_SCRIPT_UNKNOWN) sc = last;
    scripts_[i] = last = sc;
  }
  for (std::size_t i = n; i-- > 0;)
    if (scripts_[i] == HB_SCRIPT_COMMON && i + 1 < n) scripts_[i] = scripts_[i + 1];
}

void TPDFShaper::SplitRuns(std::size_t n) {
  runs_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (!runs_.empty()) {
      TRun& r = runs_.back();
      // Script splits only face runs, since those alone are shaped. It is compared with the run's
      // first character.
      if (r.Target == target_[i] && r.Level == levels_[i] && (target_[i] < 0 || scripts_[r.Start] == scripts_[i])) {
        ++r.Length;
        continue;
      }
    }
    runs_.push_back(TRun{i, 1, target_[i], levels_[i]});
  }
}

void TPDFShaper::OrderRuns() {
  // Every sequence of runs at a level or above, from the highest level down to the lowest odd one,
  // is reversed.
  int highest = 0, lowestOdd = 1000;
  for (const TRun& r : runs_) {
    highest = std::max(highest, static_cast<int>(r.Level));
    if (r.Level % 2) lowestOdd = std::min(lowestOdd, static_cast<int>(r.Level));
  }
  // Example: for run levels 0,1,2,1, level 2 reverses the third run alone, then level 1 reverses
  // the last three. The runs come out in the order 0, fourth, third, second.
  for (int level = highest; level >= lowestOdd && level > 0; --level)
    for (std::size_t i = 0; i < runs_.size();) {
      if (runs_[i].Level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs_.size() && runs_[j].Level >= level) ++j;
      std::reverse(runs_.begin() + static_cast<std::ptrdiff_t>(i), runs_.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
}

void TPDFShaper::PlaceRun(const TRun& r, const std::u32string& text, const TByteOf& byteOf,
                          const std::array<int, 256>& widths, TPDFFontSet& fonts,
                          std::vector<TPDFFontSet::TShaped>& shaped, std::vector<TPDFPlacedGlyph>& out) {
  const bool rtl = r.Level % 2 != 0;
  if (r.Target >= 0) {
    shaped.clear();
    fonts.Shape(r.Target, text, r.Start, r.Length, rtl, shaped);
    for (TPDFFontSet::TShaped& g : shaped) {
      // The width in the font is the advance rounded to a thousandth: a shaped advance within
      // that rounding is the glyph's own.
      const double width = g.Glyph.Width;
      // Example: with a width of 556, an advance of 556.3 becomes 556, while an advance of 600 is
      // kept.
      const double advance = std::fabs(g.Advance - width) < 0.5 ? width : g.Advance;
      out.push_back(TPDFPlacedGlyph{g.Glyph.Font, g.Glyph.Code, width, advance, g.XOffset, g.YOffset, false});
    }
    return;
  }
  for (std::size_t k = 0; k < r.Length; ++k) {
    // OrderRuns reorders whole runs, not their characters, so a right-to-left run is walked from
    // its end. Example: Start 4, Length 3 gives 6, 5, 4.
    const std::size_t i = rtl ? r.Start + r.Length - 1 - k : r.Start + k;
    if (r.Target == -2) {
      const TPDFFontSet::TGlyph g = fonts.MissingGlyph(text[i]);
      out.push_back(TPDFPlacedGlyph{g.Font, g.Code, static_cast<double>(g.Width), static_cast<double>(g.Width), 0, 0, true});
      continue;
    }
    int b = bytes_[i];
    FriBidiChar mirrored = 0;
    // In a right-to-left run, a mirrored character is drawn from its mirror's byte where the
    // encoding has it. Otherwise it keeps its own byte.
    if (rtl && fribidi_get_mirror_char(text[i], &mirrored)) {
      const int m = byteOf(mirrored);
      if (m >= 0) b = m;
    }
    const double w = widths[static_cast<std::size_t>(b)];
    // Font -1 tells the glyph comes from the standard font's byte, whose width serves as its
    // advance.
    out.push_back(TPDFPlacedGlyph{-1, static_cast<unsigned>(b), w, w, 0, 0, false});
  }
}
