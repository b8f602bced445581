// The PDF file writer.
#include "PdfDocument.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <fribidi.h>

#include "PdfFonts.h"
#include "PdfShaping.h"
#include "exceptions.h"
#include "format.h"
#include "locale.h"
#include "text.h"

// ----------------------------------------------------------------------------------------------
// Names and widths

namespace {

const char* const kFontNames[PDFFontNameCount] = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Courier",
    "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "Times-Roman",       "Times-Bold",
    "Times-Italic", "Times-BoldItalic", "Symbol",          "ZapfDingbats"};

const char* const kEncodingNames[PDFFontEncodingCount] = {"StandardEncoding", "WinAnsiEncoding", "MacRomanEncoding",
                                                          "PDFDocEncoding"};

}  // namespace

std::string PDFFontBaseName(TPDFFontName name) {
  const int i = static_cast<int>(name);
  return kFontNames[i >= 0 && i < PDFFontNameCount ? i : 0];
}

std::string PDFFontEncodingName(TPDFFontEncoding encoding) {
  const int i = static_cast<int>(encoding);
  return kEncodingNames[i >= 0 && i < PDFFontEncodingCount ? i : 1];
}

int PDFTextWidth(std::string_view text, int size, TPDFFontName font, TPDFFontEncoding encoding) {
  const std::array<int, 256>& widths = PDFFontWidths(font, encoding);
  double w = 0;
  for (unsigned char c : text) w += static_cast<double>(size) * widths[c] / 1000.0;
  return static_cast<int>(std::trunc(w));
}

int PDFAverageWidth(int size, double chars, TPDFFontName font) {
  // The average width of the printable ASCII characters each font has, per font (asked for every
  // row): all 95 in the text fonts; the symbol fonts have glyphs for some of them only.
  static const std::array<double, PDFFontNameCount> averages = [] {
    std::array<double, PDFFontNameCount> t{};
    for (int f = 0; f < PDFFontNameCount; ++f) {
      const std::array<int, 256>& widths = PDFFontWidths(static_cast<TPDFFontName>(f), poWinAnsiEncoding);
      double sum = 0;
      int count = 0;
      for (int c = 0x20; c < 0x7F; ++c) {
        const int w = widths[static_cast<std::size_t>(c)];
        sum += w;
        if (w > 0) ++count;
      }
      t[static_cast<std::size_t>(f)] = count > 0 ? sum / count : 0;
    }
    return t;
  }();
  const int i = static_cast<int>(font);
  const double average = i >= 0 && i < PDFFontNameCount ? averages[static_cast<std::size_t>(i)]
                                                        : averages[static_cast<std::size_t>(poHelvetica)];
  // Kept within a range no page coordinate sum can overflow, whatever width a setting asks for.
  const double w = std::trunc(static_cast<double>(size) * chars * average / 1000.0);
  return static_cast<int>(std::clamp(w, -1e8, 1e8));
}

// ----------------------------------------------------------------------------------------------
// Text conversion

namespace {

// Code points of the bytes 128-159 of Windows code page 1252 (0: not defined).
const char32_t kWinAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Code points of the bytes 128-255 of the PDF MacRomanEncoding (0: no glyph in that encoding;
// the mathematical characters of the Mac OS set are not part of it, and 219 is the currency sign).
const char32_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0,      0x00C6, 0x00D8, 0,      0x00B1, 0,      0,
    0x00A5, 0x00B5, 0,      0,      0,      0,      0,      0x00AA, 0x00BA, 0,      0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0,      0x0192, 0,      0,      0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0,      0x00FF, 0x0178, 0x2044,
    0x00A4, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0,      0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// The byte of code point cp in the encoding, or -1 when the encoding has no glyph for it.
int EncodeChar(char32_t cp, TPDFFontEncoding encoding) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  switch (encoding) {
    case poWinAnsiEncoding:
      if (cp >= 0xA0 && cp <= 0xFF) return static_cast<int>(cp);
      for (int i = 0; i < 32; ++i)
        if (kWinAnsiHigh[i] == cp) return 0x80 + i;
      return -1;
    case poMacRomanEncoding:
      for (int i = 0; i < 128; ++i)
        if (kMacRomanHigh[i] == cp) return 0x80 + i;
      return -1;
    case poPDFDocEncoding:  // not a font encoding: readers fall back to the font's standard one
    case poStandardEncoding:
    default:
      return -1;
  }
}

// Decodes the character at s[i] and advances i past it; a byte that does not start a valid
// UTF-8 sequence gives U+FFFD and advances by one.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const std::size_t len = Utf8CharLen(s, i);
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (len == 1) {
    ++i;
    return b0 < 0x80 ? b0 : 0xFFFD;
  }
  char32_t cp = b0 & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

}  // namespace

std::string PDFEscapeString(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  for (char c : bytes) {
    if (c == '\\' || c == '(' || c == ')') out += '\\';
    out += c;
  }
  return out;
}

std::string PDFUnescapeString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

namespace {

// Appends PDFNumber(value, decimals) to out.
void AppendInt(std::string& out, std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// The decimal digits of 0 to 999, their count last.
constexpr auto kSmallNumbers = [] {
  std::array<std::array<char, 4>, 1000> t{};
  for (int v = 0; v < 1000; ++v) {
    const int n = v >= 100 ? 3 : v >= 10 ? 2 : 1;
    std::array<char, 4>& d = t[static_cast<std::size_t>(v)];
    d[3] = static_cast<char>(n);
    for (int k = n - 1, x = v; k >= 0; --k, x /= 10) d[static_cast<std::size_t>(k)] = static_cast<char>('0' + x % 10);
  }
  return t;
}();

// Writes v at o in decimal and returns the end (room for 11 characters); the usual page
// coordinates, below 1000, from a table.
char* PutInt(char* o, int v) {
  if (v < 0 || v >= 1000) return std::to_chars(o, o + 11, v).ptr;
  const std::array<char, 4>& d = kSmallNumbers[static_cast<std::size_t>(v)];
  std::memcpy(o, d.data(), 3);
  return o + d[3];
}

// Whole and half points (the usual coordinates) are exact in binary: written directly, with one
// decimal, at o (room for 20 characters); false for any other value.
bool PutPoint(char*& o, double value) {
  if (!(std::fabs(value) < 1e15)) return false;
  const double twice = value * 2;
  if (twice != std::trunc(twice)) return false;
  const auto halves = static_cast<std::int64_t>(twice);
  if (halves < 0) *o++ = '-';
  const std::int64_t a = halves < 0 ? -halves : halves;
  o = a < 2000 ? PutInt(o, static_cast<int>(a / 2)) : std::to_chars(o, o + 17, a / 2).ptr;
  *o++ = '.';
  *o++ = a % 2 ? '5' : '0';
  return true;
}

void AppendNumber(std::string& out, double value, int decimals) {
  if (!std::isfinite(value)) value = 0;
  if (char point[20], *o = point; decimals == 1 && PutPoint(o, value)) {
    out.append(point, static_cast<std::size_t>(o - point));
    return;
  }
  char buf[352];  // the longest double in fixed notation with a few decimals fits
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  const char* first = buf;
  if (buf[0] == '-' && std::string_view(buf, r.ptr).find_first_not_of("-0.") == std::string_view::npos) ++first;
  out.append(first, static_cast<std::size_t>(r.ptr - first));
}


}  // namespace

std::string PDFNumber(double value, int decimals) {
  std::string s;
  AppendNumber(s, value, decimals);
  return s;
}

// ----------------------------------------------------------------------------------------------
// Font and box

void TPDFFont::Assign(const TObject& source) {
  const auto* f = dynamic_cast<const TPDFFont*>(&source);
  if (!f) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  if (f == this) return;
  ResourceName = f->ResourceName;
  BaseFont = f->BaseFont;
  FontSize = f->FontSize;
  FontEncoding = f->FontEncoding;
  FontColor = f->FontColor;
}

const TClassInfo& TPDFFont::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TPDFFont;
    TClassInfo ci("TPDFFont", &TObject::StaticClassInfo());
    ci.Add(MakeProp<C, int>(
        "BaseFont", TTypeKind::tkEnumeration, [](const C& o) { return static_cast<int>(o.BaseFont); },
        [](C& o, int v) {
          if (v >= 0 && v < PDFFontNameCount) o.BaseFont = static_cast<TPDFFontName>(v);
        }));
    ci.Add(MakeProp<C, int>("FontSize", TTypeKind::tkInteger, [](const C& o) { return o.FontSize; },
                            [](C& o, int v) { o.FontSize = v; }));
    ci.Add(MakeProp<C, int>(
        "FontEncoding", TTypeKind::tkEnumeration, [](const C& o) { return static_cast<int>(o.FontEncoding); },
        [](C& o, int v) {
          if (v >= 0 && v < PDFFontEncodingCount) o.FontEncoding = static_cast<TPDFFontEncoding>(v);
        }));
    ci.Add(MakeProp<C, TColor>("FontColor", TTypeKind::tkInteger, [](const C& o) { return o.FontColor; },
                               [](C& o, TColor v) { o.FontColor = v; }));
    return ci;
  }();
  return info;
}

void TPDFBox::Assign(const TObject& source) {
  const auto* b = dynamic_cast<const TPDFBox*>(&source);
  if (!b) throw EAssignError(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
  Left = b->Left;
  Bottom = b->Bottom;
  Right = b->Right;
  Top = b->Top;
}

const TClassInfo& TPDFBox::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TPDFBox;
    TClassInfo ci("TPDFBox", &TObject::StaticClassInfo());
    ci.Add(MakeProp<C, int>("Left", TTypeKind::tkInteger, [](const C& o) { return o.Left; },
                            [](C& o, int v) { o.Left = v; }));
    ci.Add(MakeProp<C, int>("Bottom", TTypeKind::tkInteger, [](const C& o) { return o.Bottom; },
                            [](C& o, int v) { o.Bottom = v; }));
    ci.Add(MakeProp<C, int>("Right", TTypeKind::tkInteger, [](const C& o) { return o.Right; },
                            [](C& o, int v) { o.Right = v; }));
    ci.Add(MakeProp<C, int>("Top", TTypeKind::tkInteger, [](const C& o) { return o.Top; },
                            [](C& o, int v) { o.Top = v; }));
    return ci;
  }();
  return info;
}

// ----------------------------------------------------------------------------------------------
// Document

namespace {

std::string Num(double v) { return PDFNumber(v, 1); }

// A colour component: one byte of the colour divided by 255, with two decimals.
std::string Component(TColor c, int shift) {
  return PDFNumber(static_cast<double>((static_cast<std::uint32_t>(c) >> shift) & 0xFF) / 255.0, 2);
}

std::string ColorOperands(TColor c) { return Component(c, 0) + " " + Component(c, 8) + " " + Component(c, 16); }

std::string Int(std::int64_t v) { return std::to_string(v); }

}  // namespace

TPDFDocument::TPDFDocument(TStream& stream) : stream_(&stream), batch_(std::make_unique<char[]>(kBatchRoom)) {
  TFormatSettings& fs = FormatSettings();
  savedDecimal_ = fs.DecimalSeparator;
  savedThousand_ = fs.ThousandSeparator;
  fs.DecimalSeparator = '.';
  if (fs.ThousandSeparator == ".") fs.ThousandSeparator = ",";
}

TPDFDocument::TPDFDocument(TStream& stream, TPartTag)
    : stream_(&stream), batch_(std::make_unique<char[]>(kBatchRoom)), part_(true) {}

std::unique_ptr<TPDFDocument> TPDFDocument::NewPart(TMemoryStream& stream) {
  return std::unique_ptr<TPDFDocument>(new TPDFDocument(stream, TPartTag{}));
}

TPDFFontSet& TPDFDocument::FontSet() {
  if (!fontSet_) fontSet_ = std::make_unique<TPDFFontSet>();
  return *fontSet_;
}

TPDFDocument::~TPDFDocument() {
  if (part_) return;
  TFormatSettings& fs = FormatSettings();
  fs.DecimalSeparator = savedDecimal_;
  fs.ThousandSeparator = savedThousand_;
}

const TClassInfo& TPDFDocument::StaticClassInfo() {
  static const TClassInfo info = [] {
    using C = TPDFDocument;
    TClassInfo ci("TPDFDocument", &TObject::StaticClassInfo());
    TPropInfo objNumber = MakeProp<C, int>("ObjNumber", TTypeKind::tkInteger, [](const C& o) { return o.ObjNumber(); },
                                           [](C&, int) {});
    objNumber.Set = nullptr;
    ci.Add(std::move(objNumber));
    ci.Add(MakeProp<C, TPDFFont*>(
        "Font", TTypeKind::tkClass, [](const C& o) { return const_cast<TPDFFont*>(&o.Font()); },
        [](C& o, TPDFFont* v) {
          if (v) o.SetFont(*v);
        }));
    ci.Add(MakeProp<C, double>("LineWidth", TTypeKind::tkFloat, [](const C& o) { return o.LineWidth; },
                               [](C& o, double v) { o.LineWidth = v; }));
    ci.Add(MakeProp<C, double>("LineSpacing", TTypeKind::tkFloat, [](const C& o) { return o.LineSpacing; },
                               [](C& o, double v) { o.LineSpacing = v; }));
    TPropInfo lineColor = MakeProp<C, TColor>("LineColor", TTypeKind::tkInteger,
                                              [](const C& o) { return o.LineColor(); }, [](C&, TColor) {});
    lineColor.Set = nullptr;
    ci.Add(std::move(lineColor));
    TPropInfo fillColor = MakeProp<C, TColor>("FillColor", TTypeKind::tkInteger,
                                              [](const C& o) { return o.FillColor(); }, [](C&, TColor) {});
    fillColor.Set = nullptr;
    ci.Add(std::move(fillColor));
    ci.Add(MakeProp<C, TPDFBox*>(
        "MediaBox", TTypeKind::tkClass, [](const C& o) { return const_cast<TPDFBox*>(&o.MediaBox()); },
        [](C& o, TPDFBox* v) {
          if (v) o.SetMediaBox(*v);
        }));
    ci.Add(MakeProp<C, TPDFBox*>(
        "TrimBox", TTypeKind::tkClass, [](const C& o) { return const_cast<TPDFBox*>(&o.TrimBox()); },
        [](C& o, TPDFBox* v) {
          if (v) o.SetTrimBox(*v);
        }));
    return ci;
  }();
  return info;
}

void TPDFDocument::WriteString(std::string_view s) {
  if (!batching_) {
    stream_->WriteBuffer(s.data(), s.size());
    return;
  }
  if (s.size() > kBatchRoom - batched_) {
    FlushBatch();
    if (s.size() >= kBatchSize) {
      stream_->WriteBuffer(s.data(), s.size());
      return;
    }
  }
  std::memcpy(batch_.get() + batched_, s.data(), s.size());
  batched_ += s.size();
  if (batched_ >= kBatchSize) FlushBatch();
}

void TPDFDocument::FlushBatch() {
  if (batched_ == 0) return;
  // Emptied also when the write fails: no byte is written twice.
  const std::size_t n = std::exchange(batched_, 0);
  stream_->WriteBuffer(batch_.get(), n);
}

void TPDFDocument::BeginBatch() { batching_ = true; }

void TPDFDocument::EndBatch() {
  batching_ = false;
  FlushBatch();
}

std::int64_t TPDFDocument::StreamPosition() {
  FlushBatch();
  return stream_->Position();
}

int TPDFDocument::NewObject() {
  ++objNumber_;
  objectOffsets_.push_back(StreamPosition());
  return objNumber_;
}

void TPDFDocument::BeginDoc() {
  pageContents_.clear();
  objectOffsets_.clear();
  fonts_.clear();
  if (fontSet_) fontSet_->Clear();
  keptLayouts_.clear();
  missingGlyphs_ = 0;
  pageOpen_ = false;
  objNumber_ = 0;
  LineWidth = 1.0;
  LineSpacing = 1.0;
  lineColor_ = 0;
  fillColor_ = 0;
  // Every write appends: offsets are positions in the stream.
  FlushBatch();
  stream_->Seek(0, TSeekOrigin::soEnd);
  WriteString("%PDF-1.3\r");
}

void TPDFDocument::NewPage() {
  EndPage();
  const int n = NewObject();
  pageContents_.push_back(n);
  // The keyword "stream" is the one place where a carriage return alone is not a valid line end:
  // the stream data must follow CR LF (or LF).
  WriteString(Int(n) + " 0 obj\r<< /Length " + Int(n + 1) + " 0 R >>\rstream\r\n");
  streamStart_ = StreamPosition();
  pageOpen_ = true;
}

void TPDFDocument::EndPage() {
  // Only an open content stream is closed, so closing twice writes nothing the second time.
  if (!pageOpen_) return;
  pageOpen_ = false;
  const std::int64_t end = StreamPosition();
  WriteString("endstream\rendobj\r");
  const int m = NewObject();
  if (part_ && streamStart_ < 0) {
    // The stream began before the part: AppendPart writes its length here.
    partLengthObject_ = m;
    partStreamEnd_ = end;
    return;
  }
  WriteString(Int(m) + " 0 obj\r" + Int(end - streamStart_) + " \rendobj\r");
}

void TPDFDocument::LayOut(std::string_view utf8, std::vector<TLayout>& layouts) {
  const TLayout& l = Layout(utf8);
  layouts.push_back({l.Key, l.Glyphs, l.Advance, {}});
}

void TPDFDocument::BeginPart(const TPDFFont& font, TColor fillColor, TColor lineColor, double lineWidth,
                             int objNumber) {
  batched_ = 0;
  stream_->SetSize(0);
  stream_->Seek(0, TSeekOrigin::soBeginning);
  pageContents_.clear();
  objectOffsets_.clear();
  keptLayouts_.clear();
  layout_ = TLayout{};
  missingGlyphs_ = 0;
  font_.Assign(font);
  fillColor_ = partFill_ = fillColor;
  lineColor_ = partLine_ = lineColor;
  LineWidth = lineWidth;
  objNumber_ = partFirstObject_ = objNumber;
  pageOpen_ = true;
  streamStart_ = -1;
  partLengthObject_ = 0;
  partStreamEnd_ = 0;
}

void TPDFDocument::TakeLayouts(std::vector<TLayout>& layouts) {
  for (TLayout& l : layouts) {
    std::string key = l.Key;
    keptLayouts_.insert_or_assign(std::move(key), std::move(l));
  }
  layouts.clear();
}

void TPDFDocument::AppendPart(TPDFDocument& part) {
  if (!part.part_ || part.partFirstObject_ != objNumber_ || part.partFill_ != fillColor_ ||
      part.partLine_ != lineColor_ || !(part.font_ == font_) || part.LineWidth != LineWidth || !pageOpen_)
    throw std::logic_error("a part of the document was composed from another state");
  part.FlushBatch();
  FlushBatch();
  const std::int64_t base = stream_->Position();
  const auto& bytes = static_cast<TMemoryStream&>(*part.stream_).Data();
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const int m = part.partLengthObject_;
  std::size_t inserted = 0;
  if (m > 0) {
    // The length object of the stream the part ended goes where the part left room for it.
    const auto at = static_cast<std::size_t>(part.objectOffsets_[static_cast<std::size_t>(m - part.partFirstObject_ - 1)]);
    const std::string length = Int(m) + " 0 obj\r" + Int(base + part.partStreamEnd_ - streamStart_) + " \rendobj\r";
    WriteString(all.substr(0, at));
    WriteString(length);
    WriteString(all.substr(at));
    inserted = length.size();
  } else {
    WriteString(all);
  }
  for (std::size_t k = 0; k < part.objectOffsets_.size(); ++k) {
    const int object = part.partFirstObject_ + 1 + static_cast<int>(k);
    objectOffsets_.push_back(base + part.objectOffsets_[k] + (m > 0 && object > m ? static_cast<std::int64_t>(inserted) : 0));
  }
  pageContents_.insert(pageContents_.end(), part.pageContents_.begin(), part.pageContents_.end());
  objNumber_ = part.objNumber_;
  pageOpen_ = part.pageOpen_;
  if (part.streamStart_ >= 0) streamStart_ = base + part.streamStart_ + static_cast<std::int64_t>(inserted);
  font_.Assign(part.font_);
  fillColor_ = part.fillColor_;
  lineColor_ = part.lineColor_;
  missingGlyphs_ += part.missingGlyphs_;
}

void TPDFDocument::AddFont(TPDFFont& font) {
  for (const auto& f : fonts_)
    if (SameText(f.first, font.ResourceName)) throw Exception(Format("Font %s already exists", {font.ResourceName}));
  fonts_.emplace_back(font.ResourceName, &font);
}

void TPDFDocument::EndDoc() {
  EndPage();

  const int o = NewObject();
  WriteString(Int(o) + " 0 obj\r<< /Type /Outlines\r/Count 0\r>>\rendobj\r");

  std::string fontEntries;
  for (const auto& [name, font] : fonts_) {
    std::string widths;
    widths.reserve(256 * 5);
    for (int w : PDFFontWidths(font->BaseFont, font->FontEncoding)) widths += Int(w) + " ";
    const int f = NewObject();
    WriteString(Int(f) + " 0 obj\r<< /Type /Font\r/Subtype /Type1\r/Name /" + name + "\r/BaseFont /" +
                PDFFontBaseName(font->BaseFont) + "\r/Encoding /" + PDFFontEncodingName(font->FontEncoding) +
                "\r/FirstChar 0\r/LastChar 255\r/Widths [" + widths + "]\r>>\rendobj\r");
    fontEntries += "/" + name + " " + Int(f) + " 0 R ";
  }
  if (fontSet_)
    fontSet_->WriteFonts([this] { return NewObject(); }, [this](std::string_view s) { WriteString(s); }, fontEntries);

  const int r = NewObject();
  WriteString(Int(r) + " 0 obj\r<< /Font <<" + fontEntries + " >> /ProcSet [ /PDF /Text ] >>\rendobj\r");

  // The lists that grow with the pages and objects go out in pieces, never held whole.
  std::string piece;
  auto put = [this, &piece](bool last) {
    if (!last && piece.size() < kBatchSize) return;
    WriteString(piece);
    piece.clear();
  };
  const int p = NewObject();
  piece = Int(p) + " 0 obj\r<< /Type /Pages\r/Count " + Int(static_cast<std::int64_t>(pageContents_.size())) + "\r/Kids [";
  for (std::size_t k = 0; k < pageContents_.size(); ++k) {
    AppendInt(piece, p + static_cast<std::int64_t>(k) + 1);
    piece += " 0 R ";
    put(false);
  }
  piece += "]\r>>\rendobj\r";
  put(true);

  auto box = [](const TPDFBox& b) {
    return Int(b.Left) + " " + Int(b.Bottom) + " " + Int(b.Right) + " " + Int(b.Top);
  };
  const std::string boxes = "\r/MediaBox [" + box(mediaBox_) + "]\r/TrimBox [" + box(trimBox_) + "]\r/Contents ";
  for (const int content : pageContents_) {
    const int page = NewObject();
    WriteString(Int(page) + " 0 obj\r<< /Type /Page\r/Parent " + Int(p) + " 0 R\r/Resources " + Int(r) + " 0 R" + boxes +
                Int(content) + " 0 R\r>>\rendobj\r");
  }

  const int c = NewObject();
  WriteString(Int(c) + " 0 obj\r<< /Type /Catalog \r/Pages " + Int(p) + " 0 R \r/Outlines " + Int(o) +
              " 0 R \r>>\rendobj\r");

  const std::int64_t x = StreamPosition();
  piece = "xref\r0 " + Int(objNumber_ + 1) + "\r0000000000 65535 f \r";
  for (std::int64_t off : objectOffsets_) {
    piece += Format("%10.10d", {static_cast<long long>(off)});
    piece += " 00000 n \r";
    put(false);
  }
  put(true);
  WriteString("trailer\r<< /Size " + Int(objNumber_ + 1) + "\r/Root " + Int(c) + " 0 R\r>>\rstartxref\r" + Int(x) +
              "\r%%EOF");
}

std::vector<std::string> TPDFDocument::PageRefs() const {
  std::vector<std::string> refs;
  for (const int content : pageContents_) refs.push_back(Int(content) + " 0 R");
  return refs;
}

void TPDFDocument::TextOut(int x, int y, std::string_view text, TColor color) {
  if (color != fillColor_) SetFillColor(color);
  std::string s = "BT\r/" + font_.ResourceName + " " + Int(font_.FontSize) + " Tf\r" + Int(x) + " " + Int(y) + " Td (";
  s.append(text);
  s += ") Tj\rET\r";
  WriteString(s);
}

void TPDFDocument::UpdateByteWidths() {
  const double size = font_.FontSize;
  const std::array<int, 256>& widths = PDFFontWidths(font_.BaseFont, font_.FontEncoding);
  for (std::size_t b = 0; b < 256; ++b) byteWidths_[b] = size * widths[b] / 1000.0;
  byteWidthsSize_ = font_.FontSize;
  byteWidthsFont_ = font_.BaseFont;
  byteWidthsEncoding_ = font_.FontEncoding;
}

inline int TPDFDocument::GlyphByte(int b) const {
  // Symbol and ZapfDingbats lack most glyphs their encoding names (a width of 0).
  if (b < 0 || !SymbolicFont()) return b;
  return PDFFontWidths(font_.BaseFont, font_.FontEncoding)[static_cast<std::size_t>(b)] != 0 ? b : -1;
}

inline int TPDFDocument::NextByte(std::string_view utf8, std::size_t& i) const {
  const auto c = static_cast<unsigned char>(utf8[i]);
  // Printable ASCII is the same byte in every encoding.
  if (c >= 0x20 && c < 0x7F) {
    ++i;
    return GlyphByte(c);
  }
  const char32_t cp = NextCodePoint(utf8, i);
  if (cp < 0x20 || cp == 0x7F) return -1;  // drawn as its control picture
  return GlyphByte(EncodeChar(cp, font_.FontEncoding));
}

namespace {

// Printable ASCII but the three bytes a literal string escapes: the bytes a text object takes as
// they stand.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x7F; ++c) t[static_cast<std::size_t>(c)] = c != '\\' && c != '(' && c != ')';
  return t;
}();

// Whether all eight bytes of w are such bytes: none below " ", none above "~", none "\\" and
// none "(" or ")" (these two differ in the lowest bit alone).
bool PlainWord(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
  const auto zeroByte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
  const std::uint64_t below = (w - ones * 0x20) & ~w & highs;
  const std::uint64_t above = ((w + ones * (0x7F - 0x7E)) | w) & highs;
  return (below | above | zeroByte(w ^ (ones * '\\')) | zeroByte((w | ones) ^ (ones * ')'))) == 0;
}

// The character a control character is drawn as: its control picture.
char32_t Drawn(char32_t cp) {
  if (cp < 0x20) return 0x2400 + cp;
  if (cp == 0x7F) return 0x2421;
  return cp;
}

// Appends a number of a TJ array: whole where it is whole, else with one decimal.
void AppendAdjustment(std::string& out, double v) {
  const double r = std::round(v * 10) / 10;
  if (r == std::trunc(r)) AppendInt(out, static_cast<std::int64_t>(r));
  else AppendNumber(out, r, 1);
}

}  // namespace

void PDFAppendUtf16Hex(std::string& out, char32_t cp) {
  static const char hex[] = "0123456789ABCDEF";
  auto unit = [&out](unsigned u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(u >> shift) & 15];
  };
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) cp = 0xFFFD;
  if (cp > 0xFFFF) {
    const char32_t v = cp - 0x10000;
    unit(0xD800 + (v >> 10));
    unit(0xDC00 + (v & 0x3FF));
  } else {
    unit(cp);
  }
}

namespace {

// Laid-out texts of at most this many bytes are kept, up to this many (then they are forgotten).
constexpr std::size_t kKeptLayoutBytes = 256;
constexpr std::size_t kKeptLayouts = 128;

}  // namespace

const TPDFDocument::TLayout& TPDFDocument::Layout(std::string_view utf8) {
  std::string& key = layoutKey_;
  key.assign(utf8);
  key += '\0';
  key += static_cast<char>(font_.BaseFont);
  key += static_cast<char>(font_.FontEncoding);
  if (key == layout_.Key) return layout_;
  // A text laid out before in this document has its glyphs' codes already: it is laid out alike.
  if (const auto kept = keptLayouts_.find(key); kept != keptLayouts_.end()) return kept->second;
  if (part_) throw std::logic_error("a text of a part of the document was not laid out for it");
  TLayout& l = layout_;
  l.Key = key;
  l.Glyphs.clear();
  l.Advance = 0;
  std::u32string& text = l.Logical;
  text.clear();
  for (std::size_t i = 0; i < utf8.size();) text += Drawn(NextCodePoint(utf8, i));
  if (text.empty()) return l;
  if (!shaper_) shaper_ = std::make_unique<TPDFShaper>();
  const TPDFFontEncoding encoding = font_.FontEncoding;
  shaper_->Lay(text, font_.BaseFont, [this, encoding](char32_t cp) { return GlyphByte(EncodeChar(cp, encoding)); },
               PDFFontWidths(font_.BaseFont, encoding), FontSet(), l.Glyphs);
  for (const TPlaced& g : l.Glyphs) l.Advance += g.Advance;
  if (utf8.size() <= kKeptLayoutBytes) {
    if (keptLayouts_.size() >= kKeptLayouts) keptLayouts_.clear();
    TLayout& kept = keptLayouts_[l.Key];
    kept.Key = l.Key;
    kept.Glyphs = l.Glyphs;
    kept.Advance = l.Advance;
  }
  return l;
}

inline std::int64_t TPDFDocument::Thousandths(std::string_view utf8) const {
  // A text of Font's bytes at a usual size: the widths are summed in whole thousandths.
  const int size = font_.FontSize;
  if (utf8.size() > 4096 || size <= 0 || size > 1000 || SymbolicFont()) return -1;
  const std::array<int, 256>& widths = PDFFontWidths(font_.BaseFont, font_.FontEncoding);
  std::int64_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c < 0x7F) {
      units += widths[c];
      ++i;
      continue;
    }
    const int b = NextByte(utf8, i);
    if (b < 0) return -1;
    units += widths[static_cast<std::size_t>(b)];
  }
  return units * size;
}

std::int64_t TPDFDocument::TextThousandths(std::string_view utf8) const { return Thousandths(utf8); }

int TPDFDocument::TextWidth(std::string_view utf8) {
  bool laidOut;
  return TextWidth(utf8, laidOut);
}

int TPDFDocument::TextWidth(std::string_view utf8, bool& laidOut) {
  laidOut = false;
  if (!ByteWidthsCurrent()) UpdateByteWidths();
  // Off a whole point the truncated sum in thousandths is the same as that of the widths in points
  // below (whose rounding errors stay far below a thousandth for these lengths and sizes); on a
  // whole point those decide, as their sum may lie just below it. A character Font does not draw
  // makes it a laid-out text.
  if (const std::int64_t thousandths = Thousandths(utf8); thousandths > 0 && thousandths % 1000 != 0)
    return static_cast<int>(thousandths / 1000);
  const int size = font_.FontSize;
  const bool symbolic = SymbolicFont();
  double width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c < 0x7F && !symbolic) {
      width += ByteWidth(c);
      ++i;
      continue;
    }
    const int b = NextByte(utf8, i);
    if (b < 0) {
      laidOut = true;
      return static_cast<int>(std::trunc(Layout(utf8).Advance * size / 1000.0));
    }
    width += ByteWidth(static_cast<unsigned char>(b));
  }
  return static_cast<int>(std::trunc(width));
}

int TPDFDocument::TextWidth(std::string_view utf8, bool& laidOut, int& widestWord) {
  widestWord = 0;
  // Each word on its own: where the text is laid out, or where a word's width lies on a whole point.
  const auto eachWord = [&] {
    for (std::size_t at = 0; at < utf8.size();) {
      std::size_t end = utf8.find(' ', at);
      if (end == std::string_view::npos) end = utf8.size();
      if (end > at) widestWord = std::max(widestWord, TextWidth(utf8.substr(at, end - at)));
      at = end + 1;
    }
  };
  const int size = font_.FontSize;
  bool wholePoint = false;  // a word's width lies on a whole point: measured on its own below
  if (utf8.size() <= 4096 && size > 0 && size <= 1000 && !SymbolicFont()) {
    // As Thousandths sums them, the text's and each word's widths at once; off a whole point the
    // truncated sum is TextWidth's.
    const std::array<int, 256>& widths = PDFFontWidths(font_.BaseFont, font_.FontEncoding);
    std::int64_t units = 0, word = 0;
    const auto endWord = [&] {
      if (word > 0) {
        const std::int64_t t = word * size;
        if (t % 1000 != 0) widestWord = std::max(widestWord, static_cast<int>(t / 1000));
        else wholePoint = true;
      }
      word = 0;
    };
    bool inFont = true;
    for (std::size_t i = 0; i < utf8.size();) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      int w;
      if (c >= 0x20 && c < 0x7F) {
        w = widths[c];
        ++i;
        if (c == ' ') {
          endWord();
          units += w;
          continue;
        }
      } else {
        const int b = NextByte(utf8, i);
        if (b < 0) {
          inFont = false;
          break;
        }
        w = widths[static_cast<std::size_t>(b)];
      }
      units += w;
      word += w;
    }
    if (inFont) {
      endWord();
      const std::int64_t thousandths = units * size;
      laidOut = false;
      const int width =
          thousandths > 0 && thousandths % 1000 != 0 ? static_cast<int>(thousandths / 1000) : TextWidth(utf8, laidOut);
      if (wholePoint) eachWord();
      return width;
    }
    widestWord = 0;
  }
  const int width = TextWidth(utf8, laidOut);
  eachWord();
  return width;
}

std::size_t TPDFDocument::FittingLength(std::string_view utf8, int width) {
  std::int64_t thousandths = 0;
  return FittingLength(utf8, width, thousandths);
}

std::size_t TPDFDocument::FittingLength(std::string_view utf8, int width, std::int64_t& thousandths) {
  thousandths = -1;
  if (!ByteWidthsCurrent()) UpdateByteWidths();
  // Characters of Font's encoding add their widths: at a usual size in whole thousandths, as
  // TextWidth sums them, where only a sum of exactly a whole point more than width leaves the
  // widths in points to decide.
  std::size_t i = 0;
  bool inPoints = true;
  if (const int size = font_.FontSize; utf8.size() <= 4096 && size > 0 && size <= 1000 && !SymbolicFont()) {
    const std::array<int, 256>& widths = PDFFontWidths(font_.BaseFont, font_.FontEncoding);
    const std::int64_t over = (static_cast<std::int64_t>(width) + 1) * 1000;
    std::int64_t units = 0;
    while (i < utf8.size()) {
      // Printable ASCII is its own byte.
      std::size_t next = i + 1;
      int b = static_cast<unsigned char>(utf8[i]);
      if (b < 0x20 || b >= 0x7F) {
        next = i;
        b = NextByte(utf8, next);
        if (b < 0) break;
      }
      units += widths[static_cast<std::size_t>(b)];
      if (units * size > over) {
        thousandths = (units - widths[static_cast<std::size_t>(b)]) * size;
        return i;
      }
      if (units * size == over) break;
      i = next;
    }
    if (i == utf8.size()) thousandths = units * size;
    inPoints = units * size == over;
    if (inPoints) i = 0;
  }
  double sum = 0;
  while (inPoints && i < utf8.size()) {
    std::size_t next = i;
    const int b = NextByte(utf8, next);
    if (b < 0) break;
    const double w = sum + ByteWidth(static_cast<unsigned char>(b));
    if (std::trunc(w) > width) return i;
    sum = w;
    i = next;
  }
  if (i == utf8.size()) return i;
  // A text laid out by shaping: the longest beginning that fits, found by halving among the places
  // where a character that is no mark begins (no more of them than the narrowest glyphs would fill).
  const int size = std::max(font_.FontSize, 1);
  const std::size_t most = static_cast<std::size_t>(std::max(width, 0)) * 1000 / (static_cast<std::size_t>(size) * 50) + 8;
  std::vector<std::size_t> starts;  // ends of the beginnings tried, ascending
  for (std::size_t k = 0; k < utf8.size() && starts.size() <= most;) {
    NextCodePoint(utf8, k);
    std::size_t peek = k;
    if (k < utf8.size() && PDFIsMark(NextCodePoint(utf8, peek))) continue;
    starts.push_back(k);
  }
  std::size_t lo = 0, hi = starts.size();  // starts[lo - 1] fits (none for 0); starts[hi] and beyond do not
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (TextWidth(utf8.substr(0, starts[mid])) <= width) lo = mid + 1;
    else hi = mid;
  }
  return lo == 0 ? 0 : starts[lo - 1];
}

bool TPDFDocument::StartsRightToLeft(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return false;
      ++i;
      continue;
    }
    const FriBidiCharType t = fribidi_get_bidi_type(NextCodePoint(utf8, i));
    if (FRIBIDI_IS_STRONG(t)) return FRIBIDI_IS_RTL(t);
  }
  return false;
}

inline std::string_view TPDFDocument::PlainRunBegin() {
  if (plainRun_.empty() || plainRunSize_ != font_.FontSize || plainRunName_ != font_.ResourceName)
    NotePlainRun();
  return plainRun_;
}

void TPDFDocument::NotePlainRun() {
  plainRunName_ = font_.ResourceName;
  plainRunSize_ = font_.FontSize;
  plainRun_ = "BT\r/";
  plainRun_ += plainRunName_;
  plainRun_ += ' ';
  AppendInt(plainRun_, plainRunSize_);
  plainRun_ += " Tf\r";
}

namespace {

// Long texts go out in pieces of about this size.
constexpr std::size_t kPiece = 1 << 16;

// Appends a byte of a literal string, escaped where it must be.
void AppendStringByte(std::string& s, char byte) {
  if (byte == '\\' || byte == '(' || byte == ')') s += '\\';
  s += byte;
}

// Appends the code of a glyph: a byte of a literal string (font < 0) or four hexadecimal digits.
void AppendGlyphCode(std::string& s, const TPDFPlacedGlyph& g, int font) {
  static const char hex[] = "0123456789ABCDEF";
  if (font < 0) {
    AppendStringByte(s, static_cast<char>(g.Code));
    return;
  }
  const char c[4] = {hex[(g.Code >> 12) & 15], hex[(g.Code >> 8) & 15], hex[(g.Code >> 4) & 15], hex[g.Code & 15]};
  s.append(c, 4);
}

}  // namespace

void TPDFDocument::TextOutText(int x, int y, std::string_view utf8, TColor color) {
  using namespace std::string_view_literals;
  if (!ByteWidthsCurrent()) UpdateByteWidths();
  if (color != fillColor_) SetFillColor(color);
  // A text in Font alone (or an empty one) is one run, which gives exactly TextOut's bytes.
  // "BT", Font's selection and the position, as the first run writes them.
  const std::string_view begin = PlainRunBegin();
  char where[48];
  char* e = PutInt(where, x);
  *e++ = ' ';
  e = PutInt(e, y);
  for (const char c : " Td "sv) *e++ = c;
  const std::string_view position(where, static_cast<std::size_t>(e - where));
  // A short text of Font's bytes (the usual cell) is composed in one piece in the batch (empty
  // unless a row is being collected), its bytes escaped where they must be; a character Font does
  // not draw leaves it to the runs below.
  constexpr std::string_view end = ") Tj\rET\r"sv;
  if (utf8.size() <= kShortText && !SymbolicFont() &&
      begin.size() + position.size() + 1 + 2 * utf8.size() + end.size() <= kBatchRoom - batched_) {
    char* const start = batch_.get() + batched_;
    char* o = start;
    o = std::copy(begin.begin(), begin.end(), o);
    o = std::copy(position.begin(), position.end(), o);
    *o++ = '(';
    bool inFont = true;
    for (std::size_t i = 0; i < utf8.size();) {
      std::size_t j = i;
      for (std::uint64_t w; j + 8 <= utf8.size() && (std::memcpy(&w, utf8.data() + j, 8), PlainWord(w));) j += 8;
      while (j < utf8.size() && kPlainBytes[static_cast<unsigned char>(utf8[j])]) ++j;
      std::memcpy(o, utf8.data() + i, j - i);
      o += j - i;
      i = j;
      if (i == utf8.size()) break;
      const int b = NextByte(utf8, i);
      if (b < 0) {
        inFont = false;
        break;
      }
      if (b == '\\' || b == '(' || b == ')') *o++ = '\\';
      *o++ = static_cast<char>(b);
    }
    if (inFont) {
      o = std::copy(end.begin(), end.end(), o);
      batched_ += static_cast<std::size_t>(o - start);
      if (!batching_ || batched_ >= kBatchSize) FlushBatch();
      return;
    }
  }
  text_.clear();
  if (InFont(utf8)) WriteFontRun(begin, position, utf8);
  else WriteGlyphRuns(Layout(utf8), begin, position);
  if (text_.capacity() > 2 * kPiece) std::string().swap(text_);
}

bool TPDFDocument::InFont(std::string_view utf8) const {
  const bool symbolic = SymbolicFont();
  for (std::size_t i = 0; i < utf8.size();) {
    if (kPlainBytes[static_cast<unsigned char>(utf8[i])] && !symbolic) ++i;
    else if (NextByte(utf8, i) < 0) return false;
  }
  return true;
}

void TPDFDocument::WriteFontRun(std::string_view begin, std::string_view position, std::string_view utf8) {
  // One run of Font's bytes, escaped.
  std::string& s = text_;
  s.append(begin);
  s.append(position);
  s += '(';
  for (std::size_t i = 0; i < utf8.size();) {
    if (s.size() >= kPiece) {
      WriteString(s);
      s.clear();
    }
    std::size_t j = i;
    const std::size_t end = std::min(utf8.size(), i + kPiece);
    while (j < end && kPlainBytes[static_cast<unsigned char>(utf8[j])]) ++j;
    s.append(utf8.data() + i, j - i);
    i = j;
    if (i >= end) continue;
    AppendStringByte(s, static_cast<char>(NextByte(utf8, i)));
  }
  s.append(") Tj\rET\r");
  WriteString(s);
}

void TPDFDocument::WriteGlyphRuns(const TLayout& l, std::string_view begin, std::string_view position) {
  // One run per stretch of glyphs in the same font: a string shown as it stands where every glyph
  // takes its own width, else an array with the adjustments that place the glyphs as shaped, and
  // a text rise for glyphs raised or lowered.
  std::string& s = text_;
  const std::vector<TPlaced>& glyphs = l.Glyphs;
  for (std::size_t i = 0; i < glyphs.size();) {
    if (s.size() >= kPiece) {
      WriteString(s);
      s.clear();
    }
    const int font = glyphs[i].Font;
    std::size_t j = i;
    bool plain = true;
    for (; j < glyphs.size() && glyphs[j].Font == font; ++j)
      plain = plain && glyphs[j].Advance == glyphs[j].Width && glyphs[j].XOffset == 0 && glyphs[j].YOffset == 0;
    SelectRunFont(font, i == 0, begin, position);
    if (plain) AppendPlainGlyphs(glyphs, i, j, font);
    else AppendPlacedGlyphs(glyphs, i, j, font);
    for (std::size_t k = i; k < j; ++k)
      if (glyphs[k].Missing) ++missingGlyphs_;
    i = j;
  }
  s.append("ET\r");
  WriteString(s);
}

void TPDFDocument::SelectRunFont(int font, bool first, std::string_view begin, std::string_view position) {
  std::string& s = text_;
  if (font < 0) {
    s.append(first ? begin : begin.substr(3));
  } else {
    if (first) s.append("BT\r");
    s += '/';
    s += TPDFFontSet::ResourceName(font);
    s += ' ';
    AppendInt(s, font_.FontSize);
    s.append(" Tf\r");
  }
  if (first) s.append(position);
}

void TPDFDocument::AppendPlainGlyphs(const std::vector<TPlaced>& glyphs, std::size_t i, std::size_t j, int font) {
  std::string& s = text_;
  s += font < 0 ? '(' : '<';
  for (std::size_t k = i; k < j; ++k) AppendGlyphCode(s, glyphs[k], font);
  s += font < 0 ? ')' : '>';
  s.append(" Tj\r");
}

void TPDFDocument::AppendPlacedGlyphs(const std::vector<TPlaced>& glyphs, std::size_t i, std::size_t j, int font) {
  std::string& s = text_;
  const double size = font_.FontSize;
  const char open = font < 0 ? '(' : '<', close = font < 0 ? ')' : '>';
  double rise = 0;
  for (std::size_t k = i; k < j;) {
    const double wanted = glyphs[k].YOffset;
    if (wanted != rise) {
      AppendAdjustment(s, wanted * size / 1000.0);
      s.append(" Ts\r");
      rise = wanted;
    }
    s += '[';
    for (; k < j && glyphs[k].YOffset == rise; ++k) {
      const TPlaced& g = glyphs[k];
      if (g.XOffset != 0) {
        AppendAdjustment(s, -g.XOffset);
        s += ' ';
      }
      s += open;
      AppendGlyphCode(s, g, font);
      s += close;
      if (const double after = g.Width + g.XOffset - g.Advance; std::fabs(after) >= 0.05) {
        s += ' ';
        AppendAdjustment(s, after);
      }
      s += ' ';
    }
    s.back() = ']';
    s.append(" TJ\r");
  }
  if (rise != 0) s.append("0 Ts\r");
}

void TPDFDocument::DrawLine(TColor color, double x1, double y1, double x2, double y2) {
  using namespace std::string_view_literals;
  if (color != lineColor_) SetLineColor(color);
  // A line between whole or half points, as it mostly is, is composed in one piece.
  char line[160];
  char* o = line;
  const auto put = [&o](double v, std::string_view after) {
    if (!PutPoint(o, v)) return false;
    o = std::copy(after.begin(), after.end(), o);
    return true;
  };
  if (put(x1, " "sv) && put(y1, " m \r"sv) && put(x2, " "sv) && put(y2, " l \r"sv) && put(LineWidth, " w \rS\r"sv)) {
    WriteString(std::string_view(line, static_cast<std::size_t>(o - line)));
    return;
  }
  std::string& s = text_;
  s.clear();
  AppendNumber(s, x1, 1);
  s += ' ';
  AppendNumber(s, y1, 1);
  s += " m \r";
  AppendNumber(s, x2, 1);
  s += ' ';
  AppendNumber(s, y2, 1);
  s += " l \r";
  AppendNumber(s, LineWidth, 1);
  s += " w \rS\r";
  WriteString(s);
}

void TPDFDocument::BeginClip(double x, double y, double w, double h) {
  WriteString("q\r" + Num(x) + " " + Num(y) + " " + Num(w) + " " + Num(h) + " re W n\r");
}

void TPDFDocument::EndClip() { WriteString("Q\r"); }

void TPDFDocument::FillRect(TColor color, double x, double y, double w, double h) {
  if (color != fillColor_) SetFillColor(color);
  WriteString(Num(x) + " " + Num(y) + " " + Num(w) + " " + Num(h) + " re f\r");
}

TColor TPDFDocument::SetLineColor(TColor color) {
  WriteString(ColorOperands(color) + " RG\r");
  const TColor prev = lineColor_;
  lineColor_ = color;
  return prev;
}

TColor TPDFDocument::SetFillColor(TColor color) {
  WriteString(ColorOperands(color) + " rg\r");
  const TColor prev = fillColor_;
  fillColor_ = color;
  return prev;
}
