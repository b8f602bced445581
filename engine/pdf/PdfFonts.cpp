// Embedded TrueType fonts of a PDF document.
#include "PdfFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_ADVANCES_H
#include <hb-subset.h>
#include <hb.h>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "exceptions.h"

namespace {

// The process's fontconfig configuration, loaded the first time a document needs a font and kept
// until the process ends.
FcConfig* FontConfig() {
  struct TConfig {
    FcConfig* Config = FcInitLoadConfigAndFonts();
    ~TConfig() {
      if (Config) FcConfigDestroy(Config);
      FcFini();
    }
  };
  static TConfig config;
  return config.Config;
}

}  // namespace

void ForEachSortedFace(FcConfig* config, const std::string& family, bool bold, bool italic, bool trueTypeOnly,
                       const std::function<void(const char* file, int index, FcCharSet* charset)>& face) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (!set) return;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcChar8* format = nullptr;
    FcChar8* file = nullptr;
    FcBool outline = FcFalse, variable = FcFalse;
    int index = 0;
    FcCharSet* charset = nullptr;
    if (trueTypeOnly && (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
                         std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0))
      continue;
    if (FcPatternGetBool(p, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
    if (trueTypeOnly && FcPatternGetBool(p, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) continue;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetInteger(p, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    if (index < 0 || index > 0xFFFF) continue;  // named instances of variable fonts
    FcPatternGetCharSet(p, FC_CHARSET, 0, &charset);
    face(reinterpret_cast<const char*>(file), index, charset);
  }
  FcFontSetDestroy(set);
}

namespace {

// Codes of one embedded font: 1 to 65535 (0 is the missing glyph's own code in every CID font).
constexpr std::size_t kMaxCodes = 0xFFFF;

// Family, weight and slant a standard font stands for: 3 families x bold x italic.
int StyleOf(TPDFFontName base) {
  int family = 0;
  bool bold = false, italic = false;
  switch (base) {
    case poHelveticaBold: bold = true; break;
    case poHelveticaOblique: italic = true; break;
    case poHelveticaBoldOblique: bold = italic = true; break;
    case poCourier: family = 1; break;
    case poCourierBold: family = 1; bold = true; break;
    case poCourierOblique: family = 1; italic = true; break;
    case poCourierBoldOblique: family = 1; bold = italic = true; break;
    case poTimesRoman: family = 2; break;
    case poTimesBold: family = 2; bold = true; break;
    case poTimesItalic: family = 2; italic = true; break;
    case poTimesBoldItalic: family = 2; bold = italic = true; break;
    default: break;  // Helvetica, Symbol and ZapfDingbats: the sans-serif family
  }
  return family * 4 + (bold ? 2 : 0) + (italic ? 1 : 0);
}

const char* const kFamilies[3] = {"sans-serif", "monospace", "serif"};

std::string Int(long long v) { return std::to_string(v); }

// A PostScript name as a PDF name: printable ASCII without the delimiters and "#".
std::string NameText(std::string_view s) {
  std::string out;
  for (unsigned char c : s) out += (c > 32 && c < 127 && !std::strchr("()<>[]{}/%#", c)) ? static_cast<char>(c) : '-';
  return out.empty() ? std::string("Font") : out;
}

// The stream's data compressed for /FlateDecode.
std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw Exception("A font program cannot be compressed");
  out.resize(size);
  return out;
}

}  // namespace

struct TPDFFontSet::TImpl {
  // One installed face, in the order the styles' lists first named it.
  struct TFace {
    std::string File;
    int Index = 0;
    FcCharSet* Charset = nullptr;  // a reference of its own
    FT_Face Face = nullptr;
    bool Opened = false, Usable = false;
    int UnitsPerEm = 1000;
    int Current = -1;  // the embedded font that takes this face's next glyphs
    hb_font_t* Shaper = nullptr;
    // The codes given, by the glyph number followed by the characters it stands for.
    std::unordered_map<std::u32string, TGlyph> Codes;
    // Runs shaped already, by RunKey: the same run among the same characters is shaped alike, and
    // its glyphs' codes are given (emptied when full, so that it stays small).
    std::unordered_map<std::u32string, std::vector<TShaped>> Runs;
  };
  // One embedded font: a face (or none) and its codes, in the order they were given.
  struct TFont {
    int Face = -1;
    bool Missing = false;
    std::vector<std::uint16_t> Gids{0};
    std::vector<std::u32string> Texts{std::u32string()};
    std::vector<int> Widths{0};
  };
  struct TStyle {
    bool Loaded = false;
    std::vector<int> Faces;
    std::unordered_map<char32_t, int> FaceOf;  // the face of each character looked up, -1: none
  };

  FT_Library Library = nullptr;
  std::vector<TFace> Faces;
  std::vector<TStyle> Styles = std::vector<TStyle>(12);
  std::vector<TFont> Fonts;
  int MissingFont = -1;
  int MissingFace = -1;  // the face and glyph that draw the missing characters
  unsigned MissingGid = 0;
  std::unordered_map<char32_t, TGlyph> MissingCodes;

  ~TImpl() { Reset(); }

  void Reset() {
    for (TFace& f : Faces) {
      if (f.Shaper) hb_font_destroy(f.Shaper);
      if (f.Face) FT_Done_Face(f.Face);
      if (f.Charset) FcCharSetDestroy(f.Charset);
    }
    Faces.clear();
    Styles = std::vector<TStyle>(12);
    Fonts.clear();
    MissingFont = MissingFace = -1;
    MissingGid = 0;
    MissingCodes.clear();
    if (Library) FT_Done_FreeType(Library);
    Library = nullptr;
  }

  int FaceId(const std::string& file, int index, FcCharSet* charset) {
    for (std::size_t i = 0; i < Faces.size(); ++i)
      if (Faces[i].File == file && Faces[i].Index == index) return static_cast<int>(i);
    TFace f;
    f.File = file;
    f.Index = index;
    f.Charset = charset ? FcCharSetCopy(charset) : nullptr;
    Faces.push_back(std::move(f));
    return static_cast<int>(Faces.size()) - 1;
  }

  // The TrueType-outline faces of the style, best match first.
  void LoadStyle(int style) {
    TStyle& s = Styles[static_cast<std::size_t>(style)];
    s.Loaded = true;
    FcConfig* config = FontConfig();
    if (!config) return;
    ForEachSortedFace(config, kFamilies[style / 4], (style & 2) != 0, (style & 1) != 0, true,
                      [&](const char* file, int index, FcCharSet* charset) {
                        const int id = FaceId(file, index, charset);
                        bool listed = false;
                        for (int f : s.Faces) listed = listed || f == id;
                        if (!listed) s.Faces.push_back(id);
                      });
  }

  // Opens the face the first time; a face without TrueType outlines ("glyf") is not used.
  bool Open(TFace& f) {
    if (f.Opened) return f.Usable;
    f.Opened = true;
    if (!Library && FT_Init_FreeType(&Library) != 0) {
      Library = nullptr;
      return false;
    }
    if (FT_New_Face(Library, f.File.c_str(), f.Index, &f.Face) != 0) {
      f.Face = nullptr;
      return false;
    }
    FT_ULong length = 0;
    f.Usable = FT_IS_SFNT(f.Face) && FT_IS_SCALABLE(f.Face) &&
               FT_Load_Sfnt_Table(f.Face, TTAG_glyf, 0, nullptr, &length) == 0 && length > 0 &&
               f.Face->units_per_EM > 0;
    if (f.Usable) f.UnitsPerEm = f.Face->units_per_EM;
    return f.Usable;
  }

  int Advance(TFace& f, unsigned gid) {
    FT_Fixed advance = 0;
    if (!f.Face || FT_Get_Advance(f.Face, gid, FT_LOAD_NO_SCALE, &advance) != 0) return 1000;
    return static_cast<int>(std::lround(static_cast<double>(advance) * 1000.0 / f.UnitsPerEm));
  }

  // A new code in the face's current font (a new font of the same face when that one is full).
  TGlyph AddCode(int faceId, bool missing, unsigned gid, const std::u32string& text, int width) {
    int& current = missing ? MissingFont : Faces[static_cast<std::size_t>(faceId)].Current;
    if (current < 0 || Fonts[static_cast<std::size_t>(current)].Gids.size() > kMaxCodes) {
      TFont font;
      font.Face = faceId;
      font.Missing = missing;
      Fonts.push_back(std::move(font));
      current = static_cast<int>(Fonts.size()) - 1;
    }
    TFont& font = Fonts[static_cast<std::size_t>(current)];
    font.Gids.push_back(static_cast<std::uint16_t>(gid));
    font.Texts.push_back(text);
    font.Widths.push_back(width);
    return TGlyph{current, static_cast<unsigned>(font.Gids.size() - 1), width};
  }

  bool Has(TFace& f, char32_t cp) {
    if (f.Charset && !FcCharSetHasChar(f.Charset, cp)) return false;
    if (!Open(f)) return false;
    const FT_UInt gid = FT_Get_Char_Index(f.Face, cp);
    return gid != 0 && gid <= 0xFFFF;
  }

  int FaceFor(int style, char32_t cp) {
    TStyle& s = Styles[static_cast<std::size_t>(style)];
    if (!s.Loaded) LoadStyle(style);
    for (int id : s.Faces)
      if (Has(Faces[static_cast<std::size_t>(id)], cp)) return id;
    return -1;
  }

  // The code of a glyph of the face standing for text.
  TGlyph Code(int faceId, unsigned gid, const std::u32string& text) {
    TFace& f = Faces[static_cast<std::size_t>(faceId)];
    std::u32string key(1, static_cast<char32_t>(gid));
    key += text;
    auto known = f.Codes.find(key);
    if (known != f.Codes.end()) return known->second;
    const TGlyph g = AddCode(faceId, false, gid, text, Advance(f, gid));
    f.Codes.emplace(std::move(key), g);
    return g;
  }

  hb_font_t* Shaper(TFace& f) {
    if (f.Shaper) return f.Shaper;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(f.File.c_str());
    if (!blob) throw Exception("The font file " + f.File + " cannot be read");
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(f.Index));
    f.Shaper = hb_font_create(face);  // its scale is the face's units per em
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return f.Shaper;
  }

  TGlyph Missing(char32_t cp) {
    auto known = MissingCodes.find(cp);
    if (known != MissingCodes.end()) return known->second;
    if (MissingFace < 0) {
      // The box is drawn with the first face of the sans-serif style that has a white square
      // (U+25A1), as readers draw it whatever they do with a font's glyph 0; else with the first
      // face's glyph 0.
      TStyle& s = Styles[0];
      if (!s.Loaded) LoadStyle(0);
      for (int id : s.Faces) {
        TFace& f = Faces[static_cast<std::size_t>(id)];
        if (!Open(f)) continue;
        const FT_UInt box = FT_Get_Char_Index(f.Face, 0x25A1);
        if (MissingFace < 0 || (box != 0 && MissingGid == 0)) {
          MissingFace = id;
          MissingGid = box <= 0xFFFF ? box : 0;
        }
        if (MissingGid != 0) break;
      }
    }
    const int width = MissingFace >= 0 ? Advance(Faces[static_cast<std::size_t>(MissingFace)], MissingGid) : 1000;
    TGlyph g = AddCode(MissingFace, true, MissingGid, std::u32string(1, cp), width);
    g.Missing = true;
    MissingCodes.emplace(cp, g);
    return g;
  }

  // The subset of the face holding glyph 0 and the glyphs of the font, glyph numbers kept.
  std::string Subset(const TFont& font) {
    if (font.Face < 0) return std::string();
    const TFace& f = Faces[static_cast<std::size_t>(font.Face)];
    std::string out;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(f.File.c_str());
    if (!blob) throw Exception("The font file " + f.File + " cannot be read");
    hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(f.Index));
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input) {
      hb_set_t* glyphs = hb_subset_input_glyph_set(input);
      hb_set_add(glyphs, 0);
      for (std::uint16_t g : font.Gids) hb_set_add(glyphs, g);
      hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
      if (hb_face_t* sub = hb_subset_or_fail(face, input)) {
        hb_blob_t* data = hb_face_reference_blob(sub);
        unsigned length = 0;
        const char* bytes = hb_blob_get_data(data, &length);
        if (bytes) out.assign(bytes, length);
        hb_blob_destroy(data);
        hb_face_destroy(sub);
      }
      hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    if (out.empty()) throw Exception("The font " + f.File + " cannot be subset");
    return out;
  }
};

TPDFFontSet::TPDFFontSet() : impl_(std::make_unique<TImpl>()) {}
TPDFFontSet::~TPDFFontSet() = default;

void TPDFFontSet::Clear() { impl_->Reset(); }

int TPDFFontSet::FontCount() const { return static_cast<int>(impl_->Fonts.size()); }

std::string TPDFFontSet::ResourceName(int font) { return "UF" + Int(font + 1); }

int TPDFFontSet::FaceOf(TPDFFontName base, char32_t cp) {
  const int style = StyleOf(base);
  TImpl::TStyle& s = impl_->Styles[static_cast<std::size_t>(style)];
  auto cached = s.FaceOf.find(cp);
  if (cached != s.FaceOf.end()) return cached->second;
  const int face = impl_->FaceFor(style, cp);
  s.FaceOf.emplace(cp, face);
  return face;
}

bool TPDFFontSet::FaceHas(int face, char32_t cp) {
  if (face < 0 || face >= static_cast<int>(impl_->Faces.size())) return false;
  return impl_->Has(impl_->Faces[static_cast<std::size_t>(face)], cp);
}

TPDFFontSet::TGlyph TPDFFontSet::MissingGlyph(char32_t cp) { return impl_->Missing(cp); }

namespace {

// The characters around a run that HarfBuzz takes as its context, on each side.
constexpr std::size_t kShapingContext = 5;
// The most runs a face keeps shaped, and the longest it keeps.
constexpr std::size_t kShapedRuns = 256;
constexpr std::size_t kShapedRunLength = 64;

// What a run's shapes depend on besides its face: its direction, its characters and the context
// around them.
void RunKey(const std::u32string& text, std::size_t start, std::size_t length, bool rtl, std::u32string& key) {
  const std::size_t before = std::min(start, kShapingContext);
  const std::size_t after = std::min(text.size() - start - length, kShapingContext);
  key.assign(1, rtl ? U'R' : U'L');
  key += static_cast<char32_t>(before);
  key += static_cast<char32_t>(length);
  key.append(text, start - before, before + length + after);
}

}  // namespace

void TPDFFontSet::Shape(int face, const std::u32string& text, std::size_t start, std::size_t length, bool rtl,
                        std::vector<TShaped>& out) {
  TImpl::TFace& f = impl_->Faces[static_cast<std::size_t>(face)];
  if (length > kShapedRunLength) {
    ShapeRun(face, text, start, length, rtl, out);
    return;
  }
  std::u32string key;
  RunKey(text, start, length, rtl, key);
  if (const auto known = f.Runs.find(key); known != f.Runs.end()) {
    out.insert(out.end(), known->second.begin(), known->second.end());
    return;
  }
  const std::size_t first = out.size();
  ShapeRun(face, text, start, length, rtl, out);
  if (f.Runs.size() >= kShapedRuns) f.Runs.clear();
  f.Runs.emplace(std::move(key), std::vector<TShaped>(out.begin() + static_cast<std::ptrdiff_t>(first), out.end()));
}

void TPDFFontSet::ShapeRun(int face, const std::u32string& text, std::size_t start, std::size_t length, bool rtl,
                           std::vector<TShaped>& out) {
  TImpl::TFace& f = impl_->Faces[static_cast<std::size_t>(face)];
  hb_font_t* font = impl_->Shaper(f);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()),
                      static_cast<unsigned>(start), static_cast<int>(length));
  hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  // A cluster's characters run from its first character to the next cluster's. They go with the
  // cluster's widest glyph (its letter, not a mark placed on it); its other glyphs stand for no
  // character of their own. Right to left, a glyph's characters are given from right to left, as
  // readers turn them back with the glyphs around them.
  std::vector<unsigned> starts;
  for (unsigned i = 0; i < count; ++i) starts.push_back(info[i].cluster);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  auto clusterOf = [&starts](unsigned cluster) {
    return static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), cluster) - starts.begin());
  };
  std::vector<int> carrier(starts.size(), -1);
  for (unsigned i = 0; i < count; ++i) {
    int& c = carrier[clusterOf(info[i].cluster)];
    if (c < 0 || pos[i].x_advance > pos[static_cast<unsigned>(c)].x_advance) c = static_cast<int>(i);
  }
  const double scale = 1000.0 / f.UnitsPerEm;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t k = clusterOf(info[i].cluster);
    std::u32string chars;
    if (carrier[k] == static_cast<int>(i)) {
      const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : start + length;
      chars = text.substr(info[i].cluster, end - info[i].cluster);
      if (rtl) std::reverse(chars.begin(), chars.end());
    }
    TShaped g;
    g.Glyph = impl_->Code(face, info[i].codepoint <= 0xFFFF ? info[i].codepoint : 0, chars);
    g.Advance = pos[i].x_advance * scale;
    g.XOffset = pos[i].x_offset * scale;
    g.YOffset = pos[i].y_offset * scale;
    out.push_back(g);
  }
  hb_buffer_destroy(buffer);
}

void TPDFFontSet::WriteFonts(const std::function<int()>& newObject, const std::function<void(std::string_view)>& write,
                             std::string& fontEntries) {
  for (std::size_t i = 0; i < impl_->Fonts.size(); ++i) {
    const TImpl::TFont& font = impl_->Fonts[i];
    TImpl::TFace* face = font.Face >= 0 ? &impl_->Faces[static_cast<std::size_t>(font.Face)] : nullptr;
    const std::string program = impl_->Subset(font);

    // The subset's tag: six capitals from the font's number and glyphs, the same for the same use.
    std::string postScript = face && face->Face && FT_Get_Postscript_Name(face->Face)
                                 ? FT_Get_Postscript_Name(face->Face) : "MissingGlyphs";
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](std::uint32_t v) { hash = (hash ^ v) * 16777619u; };
    mix(static_cast<std::uint32_t>(i));
    for (std::size_t c = 0; c < font.Gids.size(); ++c) {
      mix(font.Gids[c]);
      for (char32_t ch : font.Texts[c]) mix(static_cast<std::uint32_t>(ch));
    }
    std::string tag;
    for (int k = 0; k < 6; ++k) {
      tag += static_cast<char>('A' + hash % 26);
      hash = hash / 26 + 7919u * static_cast<std::uint32_t>(k + 1);
    }
    // Only an embedded subset carries a tag.
    const std::string baseFont = program.empty() ? NameText(postScript) : tag + "+" + NameText(postScript);

    const int type0 = newObject();
    const int cidFont = type0 + 1, descriptor = type0 + 2, toUnicode = type0 + 3, cidToGid = type0 + 4,
              file = type0 + 5;
    const std::string name = ResourceName(static_cast<int>(i));
    write(Int(type0) + " 0 obj\r<< /Type /Font\r/Subtype /Type0\r/Name /" + name + "\r/BaseFont /" + baseFont +
          "\r/Encoding /Identity-H\r/DescendantFonts [" + Int(cidFont) + " 0 R]\r/ToUnicode " + Int(toUnicode) +
          " 0 R\r>>\rendobj\r");

    std::string widths;
    for (std::size_t c = 1; c < font.Widths.size(); ++c)
      widths += Int(font.Widths[c]) + ((c % 16 == 0) ? "\r" : " ");
    newObject();
    write(Int(cidFont) + " 0 obj\r<< /Type /Font\r/Subtype /CIDFontType2\r/BaseFont /" + baseFont +
          "\r/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\r/FontDescriptor " +
          Int(descriptor) + " 0 R\r/DW " + Int(font.Widths.size() > 1 ? font.Widths[1] : 1000) + "\r/W [1 [" + widths +
          "]]\r/CIDToGIDMap " + Int(cidToGid) + " 0 R\r>>\rendobj\r");

    // Measures in thousandths of the size.
    int flags = 4, ascent = 800, descent = -200, capHeight = 700, italic = 0;
    int bbox[4] = {0, -200, 1000, 900};
    if (face && face->Face) {
      FT_Face f = face->Face;
      auto scale = [face](long v) { return static_cast<int>(std::lround(v * 1000.0 / face->UnitsPerEm)); };
      bbox[0] = scale(f->bbox.xMin);
      bbox[1] = scale(f->bbox.yMin);
      bbox[2] = scale(f->bbox.xMax);
      bbox[3] = scale(f->bbox.yMax);
      ascent = scale(f->ascender);
      descent = scale(f->descender);
      capHeight = ascent;
      if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->version >= 2 && os2->sCapHeight > 0)
        capHeight = scale(os2->sCapHeight);
      if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST)))
        italic = static_cast<int>(std::lround(post->italicAngle / 65536.0));
      if (FT_IS_FIXED_WIDTH(f)) flags |= 1;
      if (italic != 0 || (f->style_flags & FT_STYLE_FLAG_ITALIC)) flags |= 64;
    }
    newObject();
    write(Int(descriptor) + " 0 obj\r<< /Type /FontDescriptor\r/FontName /" + baseFont + "\r/Flags " + Int(flags) +
          "\r/FontBBox [" + Int(bbox[0]) + " " + Int(bbox[1]) + " " + Int(bbox[2]) + " " + Int(bbox[3]) +
          "]\r/ItalicAngle " + Int(italic) + "\r/Ascent " + Int(ascent) + "\r/Descent " + Int(descent) +
          "\r/CapHeight " + Int(capHeight) + "\r/StemV 80" +
          (program.empty() ? std::string() : "\r/FontFile2 " + Int(file) + " 0 R") + "\r>>\rendobj\r");

    std::string cmap =
        "/CIDInit /ProcSet findresource begin\r12 dict begin\rbegincmap\r"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\r"
        "/CMapName /Adobe-Identity-UCS def\r/CMapType 2 def\r1 begincodespacerange\r<0000> <FFFF>\rendcodespacerange\r";
    // Codes of glyphs that stand for no character of their own have no entry.
    std::vector<std::size_t> mapped;
    for (std::size_t c = 1; c < font.Texts.size(); ++c)
      if (!font.Texts[c].empty()) mapped.push_back(c);
    for (std::size_t start = 0; start < mapped.size(); start += 100) {
      const std::size_t end = std::min(mapped.size(), start + 100);
      cmap += Int(static_cast<long long>(end - start)) + " beginbfchar\r";
      for (std::size_t k = start; k < end; ++k) {
        cmap += '<';
        PDFAppendUtf16Hex(cmap, static_cast<char32_t>(mapped[k]));
        cmap += "> <";
        for (char32_t ch : font.Texts[mapped[k]]) PDFAppendUtf16Hex(cmap, ch);
        cmap += ">\r";
      }
      cmap += "endbfchar\r";
    }
    cmap += "endcmap\rCMapName currentdict /CMap defineresource pop\rend\rend";
    newObject();
    write(Int(toUnicode) + " 0 obj\r<< /Length " + Int(static_cast<long long>(cmap.size())) + " >>\rstream\r\n" +
          cmap + "\rendstream\rendobj\r");

    std::string map(font.Gids.size() * 2, '\0');
    for (std::size_t c = 0; c < font.Gids.size(); ++c) {
      map[2 * c] = static_cast<char>(font.Gids[c] >> 8);
      map[2 * c + 1] = static_cast<char>(font.Gids[c] & 0xFF);
    }
    map = Deflate(map);
    newObject();
    write(Int(cidToGid) + " 0 obj\r<< /Length " + Int(static_cast<long long>(map.size())) +
          " /Filter /FlateDecode >>\rstream\r\n");
    write(map);
    write("\rendstream\rendobj\r");

    if (!program.empty()) {
      // Glyph numbers are kept in the subset, so its unused glyphs are empty entries that compress well.
      const std::string packed = Deflate(program);
      newObject();
      write(Int(file) + " 0 obj\r<< /Length " + Int(static_cast<long long>(packed.size())) + " /Length1 " +
            Int(static_cast<long long>(program.size())) + " /Filter /FlateDecode >>\rstream\r\n");
      write(packed);
      write("\rendstream\rendobj\r");
    }
    fontEntries += "/" + name + " " + Int(type0) + " 0 R ";
  }
}
