#include "RtfFontMetrics.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "pdf/PdfDocument.h"
#include "pdf/PdfFonts.h"
#include "text.h"

namespace {

// The process's current fontconfig configuration (loaded the first time it is asked for): fontconfig
// releases it itself when it is finalized, as the PDF fonts finalize it when the process ends, so
// measuring holds no configuration of its own that would outlive that.
FcConfig* MetricsConfig() { return FcConfigGetCurrent(); }

// Fonts whose advance widths are those of a standard font (the family's number: 0 Helvetica,
// 1 Courier, 2 Times), compared without regard to case.
int StandardFamily(std::string_view name) {
  static constexpr struct {
    std::string_view Name;
    int Family;
  } kFonts[] = {{"Arial", 0},           {"Helvetica", 0},     {"Arimo", 0},        {"Liberation Sans", 0},
                {"Nimbus Sans", 0},     {"Courier", 1},       {"Courier New", 1},  {"Cousine", 1},
                {"Liberation Mono", 1}, {"Nimbus Mono PS", 1}, {"Times", 2},       {"Times New Roman", 2},
                {"Tinos", 2},           {"Liberation Serif", 2}, {"Nimbus Roman", 2}};
  for (const auto& f : kFonts)
    if (SameText(f.Name, name)) return f.Family;
  return -1;
}

TPDFFontName StandardFont(int family, bool bold, bool italic) {
  static constexpr TPDFFontName kFonts[3][4] = {
      {poHelvetica, poHelveticaOblique, poHelveticaBold, poHelveticaBoldOblique},
      {poCourier, poCourierOblique, poCourierBold, poCourierBoldOblique},
      {poTimesRoman, poTimesItalic, poTimesBold, poTimesBoldItalic}};
  return kFonts[family][(bold ? 2 : 0) + (italic ? 1 : 0)];
}

// The byte of a character in Windows code page 1252, -1 where it has none.
int WinAnsiByte(char32_t cp) {
  static constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

}  // namespace

// The installed faces for the font, best match first, opened as they are needed.
struct TFontMetrics::TFaces {
  struct TFace {
    std::string File;
    int Index = 0;
    FcCharSet* Charset = nullptr;
    FT_Face Face = nullptr;
    bool Opened = false;
  };
  FT_Library Library = nullptr;
  std::vector<TFace> Faces;

  TFaces(const std::string& name, bool bold, bool italic) {
    FcConfig* config = MetricsConfig();
    if (!config) return;
    static std::mutex lock;  // fontconfig's calls on one configuration from several exports
    const std::lock_guard<std::mutex> guard(lock);
    ForEachSortedFace(config, name, bold, italic, false, [this](const char* file, int index, FcCharSet* charset) {
      TFace f;
      f.File = file;
      f.Index = index;
      f.Charset = charset ? FcCharSetCopy(charset) : nullptr;
      Faces.push_back(std::move(f));
    });
  }
  ~TFaces() {
    for (TFace& f : Faces) {
      if (f.Face) FT_Done_Face(f.Face);
      if (f.Charset) FcCharSetDestroy(f.Charset);
    }
    if (Library) FT_Done_FreeType(Library);
  }

  bool Open(TFace& f) {
    if (f.Opened) return f.Face != nullptr;
    f.Opened = true;
    if (!Library && FT_Init_FreeType(&Library) != 0) {
      Library = nullptr;
      return false;
    }
    if (FT_New_Face(Library, f.File.c_str(), f.Index, &f.Face) != 0 || f.Face->units_per_EM == 0) {
      if (f.Face) FT_Done_Face(f.Face);
      f.Face = nullptr;
    }
    return f.Face != nullptr;
  }

  // The advance of cp in thousandths of an em in the first face that has it; -1 where none has.
  int Advance(char32_t cp) {
    for (TFace& f : Faces) {
      if (f.Charset && !FcCharSetHasChar(f.Charset, cp)) continue;
      if (!Open(f)) continue;
      const FT_UInt gid = FT_Get_Char_Index(f.Face, cp);
      if (gid == 0) continue;
      FT_Fixed advance = 0;
      if (FT_Get_Advance(f.Face, gid, FT_LOAD_NO_SCALE, &advance) != 0) continue;
      return static_cast<int>(std::lround(static_cast<double>(advance) * 1000.0 / f.Face->units_per_EM));
    }
    return -1;
  }
};

TFontMetrics::TFontMetrics(const std::string& name, bool bold, bool italic)
    : faces_(std::make_unique<TFaces>(name, bold, italic)) {
  const int family = StandardFamily(name);
  if (family >= 0) standard_ = StandardFont(family, bold, italic);
  ascii_.fill(-1);
}

TFontMetrics::~TFontMetrics() = default;

int TFontMetrics::Measure(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return 0;  // line ends and tabs are handled by the caller
  if (standard_ >= 0) {
    const int byte = WinAnsiByte(cp);
    if (byte >= 0) {
      const int w = PDFFontWidths(static_cast<TPDFFontName>(standard_), poWinAnsiEncoding)[static_cast<std::size_t>(byte)];
      if (w > 0) return w;
    }
  }
  // Combining marks take no room of their own.
  if ((cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
      (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F) || cp == 0x200B || cp == 0x200C ||
      cp == 0x200D || cp == 0x200E || cp == 0x200F)
    return 0;
  const int w = faces_->Advance(cp);
  if (w >= 0) return w;
  // No installed face has it: the box a reader draws, an em wide.
  return 1000;
}

int TFontMetrics::CharWidth(char32_t cp) {
  if (cp < 128) {
    int& w = ascii_[cp];
    if (w < 0) w = Measure(cp);
    return w;
  }
  auto it = known_.find(cp);
  if (it != known_.end()) return it->second;
  const int w = Measure(cp);
  known_.emplace(cp, w);
  return w;
}

std::int64_t TFontMetrics::Width(std::string_view utf8) {
  std::int64_t word = 0;
  return Width(utf8, word);
}

std::int64_t TFontMetrics::Width(std::string_view utf8, std::int64_t& longestWord) {
  std::int64_t widest = 0, line = 0, word = 0;
  longestWord = 0;
  const auto endWord = [&] {
    longestWord = std::max(longestWord, word);
    word = 0;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    if (c < 0x80) {
      cp = c;
      ++i;
    } else {
      cp = Utf8DecodeNext(utf8, i);
    }
    if (cp == '\r' || cp == '\n') {
      if (cp == '\r' && i < utf8.size() && utf8[i] == '\n') ++i;
      endWord();
      widest = std::max(widest, line);
      line = 0;
      continue;
    }
    // A tab stands for a blank's room at least.
    const int w = cp == '\t' ? CharWidth(' ') : CharWidth(cp);
    line += w;
    if (cp == ' ' || cp == '\t') {
      endWord();
      continue;
    }
    word += w;
    if (cp == '-' || cp == '/') endWord();
  }
  endWord();
  return std::max(widest, line);
}
