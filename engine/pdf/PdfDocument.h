// The PDF file writer: a PDF 1.3 document written straight onto an output stream, object by
// object. It knows pages with one content stream each, text in the fourteen standard Type 1
// fonts, straight lines, filled rectangles and two current colours. At the end it writes the
// outline root, the fonts, the resources, the page tree, the catalog, the cross-reference table
// and the trailer. Lines end with a carriage return alone, except the line of the keyword
// "stream", which ends with CR LF as the format requires.
//
// Numbers in the file always use "." whatever the locale. While a document exists the process's
// decimal separator is "." as well (a thousands separator "." becomes "," meanwhile, so the two
// never coincide); both are restored when the document is destroyed.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "VortaGraphics.h"
#include "properties.h"
#include "streams.h"

enum TPDFFontName : std::uint8_t {
  poHelvetica,
  poHelveticaBold,
  poHelveticaOblique,
  poHelveticaBoldOblique,
  poCourier,
  poCourierBold,
  poCourierOblique,
  poCourierBoldOblique,
  poTimesRoman,
  poTimesBold,
  poTimesItalic,
  poTimesBoldItalic,
  poSymbol,
  poZapfDingbats
};
constexpr int PDFFontNameCount = 14;

enum TPDFFontEncoding : std::uint8_t { poStandardEncoding, poWinAnsiEncoding, poMacRomanEncoding, poPDFDocEncoding };
constexpr int PDFFontEncodingCount = 4;

// "/BaseFont" name of a standard font ("Helvetica", "Helvetica-Bold", ...); "Helvetica" for a
// value outside the enumeration.
std::string PDFFontBaseName(TPDFFontName name);
// "/Encoding" name ("StandardEncoding", "WinAnsiEncoding", ...); "WinAnsiEncoding" outside.
std::string PDFFontEncodingName(TPDFFontEncoding encoding);

// One font choice: a standard font, its size, encoding and colour, and its resource name.
class TPDFFont : public TObject {
public:
  std::string ResourceName;  // "/Name" in the font object and the "Tf" operand; not published
  TPDFFontName BaseFont = poHelvetica;
  int FontSize = 10;  // points
  TPDFFontEncoding FontEncoding = poWinAnsiEncoding;
  TColor FontColor = 0;  // $00BBGGRR

  TPDFFont() = default;
  explicit TPDFFont(std::string resourceName) : ResourceName(std::move(resourceName)) {}
  // Copies all five fields from another TPDFFont; EAssignError from anything else.
  void Assign(const TObject& source);
  bool operator==(const TPDFFont& o) const {
    return ResourceName == o.ResourceName && BaseFont == o.BaseFont && FontSize == o.FontSize &&
           FontEncoding == o.FontEncoding && FontColor == o.FontColor;
  }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// A rectangle in whole points.
class TPDFBox : public TObject {
public:
  int Left = 0, Bottom = 0, Right = 0, Top = 0;
  TPDFBox() = default;
  TPDFBox(int left, int bottom, int right, int top) : Left(left), Bottom(bottom), Right(right), Top(top) {}
  // Copies the four values from another TPDFBox; EAssignError from anything else.
  void Assign(const TObject& source);
  bool operator==(const TPDFBox& o) const {
    return Left == o.Left && Bottom == o.Bottom && Right == o.Right && Top == o.Top;
  }
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// The glyph width of every byte of the encoding in the standard font, in thousandths of the font
// size: used for measuring and as the font's "/Widths" array (generated from the fonts' metrics,
// PdfFontWidths.cpp). A byte the encoding gives no glyph is 0.
const std::array<int, 256>& PDFFontWidths(TPDFFontName font, TPDFFontEncoding encoding);

// Sum over the text's bytes of size * width / 1000 in the font and encoding, truncated toward zero.
int PDFTextWidth(std::string_view text, int size, TPDFFontName font, TPDFFontEncoding encoding);
// The width of chars average characters of the font: size * chars * (the mean width of the
// printable ASCII characters) / 1000, truncated toward zero.
int PDFAverageWidth(int size, double chars, TPDFFontName font);

// The bytes of a literal string: "\", "(" and ")" preceded by a backslash, every other byte as is.
std::string PDFEscapeString(std::string_view bytes);
// Inverse of PDFEscapeString: a backslash followed by any byte gives that byte.
std::string PDFUnescapeString(std::string_view text);

// Appends the hexadecimal digits of cp in UTF-16 (four per unit; U+FFFD for what is no character).
void PDFAppendUtf16Hex(std::string& out, char32_t cp);

// A number in the file's form: fixed notation with the given number of decimals and "." as
// separator whatever the locale; never a negative zero.
std::string PDFNumber(double value, int decimals);

class TPDFFontSet;
class TPDFShaper;

// One glyph of a laid-out text, from left to right: a byte of the standard font's encoding (Font
// -1) or a code of an embedded font, its width in that font, the advance it takes and its offset,
// in thousandths of the size.
struct TPDFPlacedGlyph {
  int Font = -1;
  unsigned Code = 0;
  double Width = 0, Advance = 0, XOffset = 0, YOffset = 0;
  bool Missing = false;
};

class TPDFDocument : public TObject {
public:
  // stream: the output, not owned; the document neither opens nor closes it.
  explicit TPDFDocument(TStream& stream);
  ~TPDFDocument() override;
  TPDFDocument(const TPDFDocument&) = delete;
  TPDFDocument& operator=(const TPDFDocument&) = delete;

  // Clears pages, offsets and fonts, resets the numbering, line width, line spacing and colours,
  // and writes the file header.
  void BeginDoc();
  // Closes the open content stream, if any, and opens the next page's.
  void NewPage();
  // Closes the current content stream and writes its length object (nothing before a page).
  void EndPage();
  // Closes the last page and writes every object that follows the pages, the cross-reference
  // table and the trailer.
  void EndDoc();
  // Registers a font under its ResourceName (held by reference: it must live until EndDoc).
  // A name already present, compared without regard to case, raises "Font %s already exists".
  void AddFont(TPDFFont& font);

  // One text object in Font at the baseline (x, y). The bytes go between the parentheses
  // unchanged: encoding and escaping are the caller's.
  void TextOut(int x, int y, std::string_view text, TColor color);
  // One text object of a UTF-8 text in Font starting at the baseline (x, y): characters the font's
  // encoding holds are written as TextOut writes them (a text of only such characters gives exactly
  // TextOut's bytes); the others switch to embedded TrueType fonts (see PdfFonts.h), written at
  // EndDoc, shaped with HarfBuzz. A text with right-to-left characters is laid out in the order of
  // the Unicode bidirectional algorithm. A control character (U+0000-U+001F, U+007F) is drawn as
  // its control picture (U+2400 block). Each embedded glyph's ToUnicode entry holds the characters
  // it stands for (a ligature's or a letter's with its marks), and readers put right-to-left
  // glyphs back into the text's order: the text layer reads as the text.
  void TextOutText(int x, int y, std::string_view utf8, TColor color);
  // The width of a UTF-8 text in Font in points, truncated toward zero, as TextOutText draws it
  // (PDFTextWidth of its bytes when the font's encoding holds every character).
  int TextWidth(std::string_view utf8);
  // The same; laidOut: the text was laid out (a character Font's encoding lacks, as NeedsLayout).
  int TextWidth(std::string_view utf8, bool& laidOut);
  // The same, and the width of the text's widest word (the parts between blanks, each as TextWidth
  // gives it; 0 where there is none), in one scan where the font's encoding holds every character.
  int TextWidth(std::string_view utf8, bool& laidOut, int& widestWord);
  // The length in bytes of the longest beginning of a UTF-8 text whose TextWidth is at most width,
  // in whole characters (a character is never parted from the marks on it); 0 when not even the
  // first character fits.
  std::size_t FittingLength(std::string_view utf8, int width);
  // The same, with the width of that beginning in thousandths of a point as TextThousandths gives
  // it (-1 where it gives none, or where the widths in points decided).
  std::size_t FittingLength(std::string_view utf8, int width, std::int64_t& thousandths);
  // The width of a UTF-8 text in Font in thousandths of a point where every character is a byte of
  // Font's encoding, at a size of 1 to 1000 points in a font other than Symbol and ZapfDingbats,
  // and the text at most 4096 bytes long; -1 for any other. TextWidth is this divided by 1000 where
  // it is no whole point.
  std::int64_t TextThousandths(std::string_view utf8) const;
  // The text's first strong character is written from right to left (the direction of its paragraph).
  static bool StartsRightToLeft(std::string_view utf8);
  // From BeginBatch to EndBatch the document's bytes collect in memory and go to the stream in
  // larger pieces (the same bytes in the same order; always before anything that takes the
  // stream's position, such as a new page). EndBatch writes what is left.
  void BeginBatch();
  void EndBatch();
  // Characters drawn since BeginDoc that no installed font has (each occurrence counts).
  std::int64_t MissingGlyphCount() const { return missingGlyphs_; }

  // A text laid out by shaping, as one document hands it to a part (see NewPart).
  struct TLayout {
    std::string Key;  // the text, font and encoding laid out
    std::vector<TPDFPlacedGlyph> Glyphs;
    double Advance = 0;  // in thousandths of the size
    std::u32string Logical;  // the characters in their order, control characters as their pictures
  };
  // A part of this document's page content composed by another document, on another thread: it goes
  // on from a given state of the open page (BeginPart), writes into its own stream and is added to the
  // document in order by AppendPart, which gives its objects their offsets and writes the length of a
  // content stream it ends but did not begin. A part leaves the process's number format alone and never
  // shapes: a text its font's encoding does not hold must have been laid out by the document (LayOut)
  // and handed over with the part's other texts (TakeLayouts).
  static std::unique_ptr<TPDFDocument> NewPart(TMemoryStream& stream);
  // Whether drawing the text in Font takes a laid-out text (a character the encoding lacks).
  bool NeedsLayout(std::string_view utf8) const { return !InFont(utf8); }
  // Lays the text out in Font, as drawing it here would, and appends a copy to layouts.
  void LayOut(std::string_view utf8, std::vector<TLayout>& layouts);
  // Begins a part (emptying its stream): the open page goes on in font with the current colours and
  // line width given, and the next object is objNumber + 1.
  void BeginPart(const TPDFFont& font, TColor fillColor, TColor lineColor, double lineWidth, int objNumber);
  void TakeLayouts(std::vector<TLayout>& layouts);
  // Adds a part that went on from this document's present state: its bytes, pages and objects; the
  // current font, colours and open page are then the part's. std::logic_error where the part did not
  // begin from this state.
  void AppendPart(TPDFDocument& part);
  // From BeginClip to EndClip nothing is drawn outside the rectangle (a saved graphics state with
  // a clipping path). Colours set in between are lost at EndClip: set them before.
  void BeginClip(double x, double y, double w, double h);
  void EndClip();
  void DrawLine(TColor color, double x1, double y1, double x2, double y2);
  void FillRect(TColor color, double x, double y, double w, double h);
  // Write the colour operator, make the colour current and return the previous one.
  TColor SetLineColor(TColor color);
  TColor SetFillColor(TColor color);

  int ObjNumber() const { return objNumber_; }
  TPDFFont& Font() { return font_; }
  const TPDFFont& Font() const { return font_; }
  void SetFont(const TPDFFont& font) { font_.Assign(font); }
  double LineWidth = 1.0;
  double LineSpacing = 1.0;  // kept for the caller; the document's output does not use it
  TColor LineColor() const { return lineColor_; }
  TColor FillColor() const { return fillColor_; }
  TPDFBox& MediaBox() { return mediaBox_; }
  const TPDFBox& MediaBox() const { return mediaBox_; }
  void SetMediaBox(const TPDFBox& box) { mediaBox_.Assign(box); }
  TPDFBox& TrimBox() { return trimBox_; }
  const TPDFBox& TrimBox() const { return trimBox_; }
  void SetTrimBox(const TPDFBox& box) { trimBox_.Assign(box); }

  int PageCount() const { return static_cast<int>(pageContents_.size()); }
  // Per page, the reference of its content stream ("%d 0 R"), made when asked.
  std::vector<std::string> PageRefs() const;
  const std::vector<std::int64_t>& ObjectOffsets() const { return objectOffsets_; }
  TStream& Stream() const { return *stream_; }

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
  int NewObject();
  void WriteString(std::string_view s);
  void FlushBatch();
  std::int64_t StreamPosition();  // after the batch's bytes
  static constexpr std::size_t kBatchSize = 1 << 16;
  // A short text object is composed in the batch itself: of at most this many bytes of text, which
  // take at most twice as many escaped.
  static constexpr std::size_t kShortText = 512;
  static constexpr std::size_t kBatchRoom = kBatchSize + 2 * kShortText + 256;
  bool SymbolicFont() const { return font_.BaseFont == poSymbol || font_.BaseFont == poZapfDingbats; }
  // b, or -1 where Font draws no glyph for the byte b of its encoding (Symbol and ZapfDingbats).
  int GlyphByte(int b) const;
  // The byte of Font's encoding for the character at utf8[i], -1 when the encoding has none, the
  // font draws no glyph for it or the character is a control character; advances i past it.
  int NextByte(std::string_view utf8, std::size_t& i) const;
  std::int64_t Thousandths(std::string_view utf8) const;  // TextThousandths, inline for TextWidth
  // The width of the byte b of Font's encoding at Font's size (a table kept per font and size).
  double ByteWidth(unsigned char b) const { return byteWidths_[b]; }
  void UpdateByteWidths();
  bool ByteWidthsCurrent() const {
    return byteWidthsSize_ == font_.FontSize && byteWidthsFont_ == font_.BaseFont &&
           byteWidthsEncoding_ == font_.FontEncoding;
  }
  using TPlaced = TPDFPlacedGlyph;
  struct TPartTag {};
  TPDFDocument(TStream& stream, TPartTag);
  // Lays out a text that is not all in Font's encoding (the last one is kept), with the shaper's
  // order and shapes.
  const TLayout& Layout(std::string_view utf8);
  // Whether every character of the text is drawn with a byte of Font's encoding.
  bool InFont(std::string_view utf8) const;
  // The text objects of TextOutText, composed in text_ and written: one run of Font's bytes; the
  // runs of a laid-out text.
  void WriteFontRun(std::string_view begin, std::string_view position, std::string_view utf8);
  void WriteGlyphRuns(const TLayout& l, std::string_view begin, std::string_view position);
  // A run's font selection (Font's own: begin's; an embedded font's), after "BT" and before the
  // position for the first run.
  void SelectRunFont(int font, bool first, std::string_view begin, std::string_view position);
  // The glyphs [i, j) of one font: shown as they stand; placed with adjustments and a text rise.
  void AppendPlainGlyphs(const std::vector<TPlaced>& glyphs, std::size_t i, std::size_t j, int font);
  void AppendPlacedGlyphs(const std::vector<TPlaced>& glyphs, std::size_t i, std::size_t j, int font);
  // "BT", then the selection of Font ("/Name size Tf"), kept while Font's name and size stay.
  std::string_view PlainRunBegin();
  void NotePlainRun();  // makes those bytes for Font's name and size
  TPDFFontSet& FontSet();

  TStream* stream_;
  std::vector<int> pageContents_;  // per page, the object number of its content stream
  std::int64_t streamStart_ = 0;
  bool pageOpen_ = false;
  std::vector<std::int64_t> objectOffsets_;
  std::vector<std::pair<std::string, TPDFFont*>> fonts_;
  int objNumber_ = 0;
  TPDFFont font_;
  TColor lineColor_ = 0;
  TColor fillColor_ = 0;
  TPDFBox mediaBox_{0, 0, 612, 792};
  TPDFBox trimBox_{50, 50, 562, 742};
  std::unique_ptr<TPDFFontSet> fontSet_;
  std::unique_ptr<TPDFShaper> shaper_;
  std::int64_t missingGlyphs_ = 0;
  std::array<double, 256> byteWidths_{};
  int byteWidthsSize_ = -1;  // the font size byteWidths_ holds; -1: none yet
  TPDFFontName byteWidthsFont_ = poHelvetica;
  TPDFFontEncoding byteWidthsEncoding_ = poWinAnsiEncoding;
  TLayout layout_;
  std::string layoutKey_;  // Layout's key of the text asked for, reused
  // Texts laid out in this document, by their keys (short texts only, a bounded number).
  std::unordered_map<std::string, TLayout> keptLayouts_;
  bool batching_ = false;
  // The bytes collected since BeginBatch, not yet written: batched_ of kBatchRoom, fewer than
  // kBatchSize between writes.
  std::unique_ptr<char[]> batch_;
  std::size_t batched_ = 0;
  std::string text_;         // a text object being written, reused
  std::string plainRun_;     // PlainRunBegin's bytes for plainRunName_ at plainRunSize_
  std::string plainRunName_;
  int plainRunSize_ = 0;
  char savedDecimal_;
  std::string savedThousand_;
  // A part: where it began, and the length object of a content stream begun before it.
  bool part_ = false;
  int partFirstObject_ = 0;      // the object number before the part's first
  TColor partFill_ = 0, partLine_ = 0;  // the colours it began with
  int partLengthObject_ = 0;     // 0: none
  std::int64_t partStreamEnd_ = 0;  // where that stream's data end in the part
};
