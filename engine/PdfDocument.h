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

// Width of every byte value in thousandths of the font size; one table for every font, used for
// measuring and as every font's "/Widths" array.
extern const std::array<int, 256> PDFCharWidths;

// Sum over the text's bytes of size * width / 1000, truncated toward zero.
int PDFTextWidth(std::string_view text, int size);
// The width of chars average characters: size * chars * (sum of all widths) / 256 / 1000,
// truncated toward zero.
int PDFAverageWidth(int size, double chars);

// The bytes of a literal string: "\", "(" and ")" preceded by a backslash, every other byte as is.
std::string PDFEscapeString(std::string_view bytes);
// Inverse of PDFEscapeString: a backslash followed by any byte gives that byte.
std::string PDFUnescapeString(std::string_view text);

// A number in the file's form: fixed notation with the given number of decimals and "." as
// separator whatever the locale; never a negative zero.
std::string PDFNumber(double value, int decimals);

class TPDFFontSet;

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
  // One text object of a UTF-8 text in Font at the baseline (x, y): characters the font's encoding
  // holds are written as TextOut writes them (a text of only such characters gives exactly
  // TextOut's bytes); the others switch to embedded TrueType fonts (see PdfFonts.h), written at
  // EndDoc. A line break (CR LF, CR or LF) and a tab are one blank.
  void TextOutText(int x, int y, std::string_view utf8, TColor color);
  // The width of a UTF-8 text in Font in points, truncated toward zero, as TextOutText draws it
  // (PDFTextWidth of its bytes when the font's encoding holds every character).
  int TextWidth(std::string_view utf8);
  // From BeginBatch to EndBatch the document's bytes collect in memory and go to the stream in
  // larger pieces (the same bytes in the same order; always before anything that takes the
  // stream's position, such as a new page). EndBatch writes what is left.
  void BeginBatch();
  void EndBatch();
  // Characters drawn since BeginDoc that no installed font has (each occurrence counts).
  std::int64_t MissingGlyphCount() const { return missingGlyphs_; }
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

  int PageCount() const { return static_cast<int>(pageRefs_.size()); }
  const std::vector<std::string>& PageRefs() const { return pageRefs_; }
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
  // One character of a text in Font: the byte of Font's encoding (Font -1) or the code of an
  // embedded font, and its width in points.
  struct TStep {
    int Font = -1;
    unsigned Code = 0;
    double Width = 0;
    bool Missing = false;
  };
  // The character at utf8[i] (a line break or a tab is one blank); advances i past it.
  TStep NextStep(std::string_view utf8, std::size_t& i);
  // The width of the byte b of Font's encoding at Font's size (a table kept per size).
  double ByteWidth(unsigned char b) const { return byteWidths_[b]; }
  void UpdateByteWidths();
  // "BT", then the selection of Font ("/Name size Tf"), kept while Font's name and size stay.
  std::string_view PlainRunBegin();
  void NotePlainRun();  // makes those bytes for Font's name and size
  TPDFFontSet& FontSet();

  TStream* stream_;
  std::vector<std::string> pageRefs_;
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
  std::int64_t missingGlyphs_ = 0;
  std::array<double, 256> byteWidths_{};
  int byteWidthsSize_ = -1;  // the font size byteWidths_ holds; -1: none yet
  bool batching_ = false;
  std::string batch_;        // the bytes collected since BeginBatch, not yet written
  std::string text_;         // a text object being written, reused
  std::string plainRun_;     // PlainRunBegin's bytes for plainRunName_ at plainRunSize_
  std::string plainRunName_;
  int plainRunSize_ = 0;
  char savedDecimal_;
  std::string savedThousand_;
};
