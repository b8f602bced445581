// Previews of spreadsheet cell formats for the option pages: the sample cell of a format, the
// sample line of a border style, the 4 x 4 cells of a fill pattern, colour boxes of the 40-colour
// palette and a font sample; plus the small setters that the option pages apply to formats.
//
// The engine knows no widget toolkit. The drawing routines work on a TPreviewCanvas, which
// records what a paint box shows as a plain list of operations (lines, filled rectangles,
// framed rectangles, texts) with colours already resolved to RGB ($00BBGGRR). The wizard replays
// that list on its own painter and supplies the text measure of its fonts; without one the canvas
// uses a fixed measure proportional to the font size.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "VortaGraphics.h"
#include "XlsFormats.h"

// A rectangle in pixels; Right and Bottom lie just outside it.
struct TPreviewRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TPreviewRect&) const = default;
};

struct TPreviewSize {
  int Width = 0, Height = 0;
};

enum TPreviewBrushStyle { pbsSolid, pbsClear };

struct TPreviewPen {
  TColor Color = clBlack;
  int Width = 1;
};

struct TPreviewBrush {
  TColor Color = clWhite;
  TPreviewBrushStyle Style = pbsSolid;
};

enum TPreviewOpKind {
  pokLine,       // from (X1, Y1) to (X2, Y2) with the pen
  pokFillRect,   // the rectangle (X1, Y1)-(X2, Y2) filled with the brush colour, no frame
  pokRectangle,  // a frame in the pen from (X1, Y1) to (X2 - 1, Y2 - 1); filled inside when Filled
  pokText        // Text in Font with its top left corner at (X1, Y1); (X2, Y2) is the far corner
                 // of its measured box, which is filled first when Filled
};

// One drawing operation. Colours are RGB; Font.Color is the text colour.
struct TPreviewOp {
  TPreviewOpKind Kind = pokLine;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  TColor PenColor = clBlack;
  int PenWidth = 1;
  TColor BrushColor = clWhite;
  bool Filled = false;
  std::string Text;
  TFont Font;
};

// Width and height in pixels of a text in a font.
using TPreviewTextMeasure = std::function<TPreviewSize(const TFont& font, std::string_view text)>;

// A recording canvas with pen, brush, font and a current point, like a paint box's canvas.
class TPreviewCanvas {
public:
  explicit TPreviewCanvas(TPreviewTextMeasure measure = {});

  TPreviewPen Pen;
  TPreviewBrush Brush;
  TFont Font;  // "adobe-helvetica" 10, black, by default

  void MoveTo(int x, int y);
  void LineTo(int x, int y);  // records a line and moves the current point
  void FillRect(const TPreviewRect& r);
  void Rectangle(const TPreviewRect& r);
  void TextOut(int x, int y, std::string_view text);
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;
  TPreviewSize TextExtent(std::string_view text) const;

  const std::vector<TPreviewOp>& Ops() const { return ops_; }
  void Clear() { ops_.clear(); }

private:
  TPreviewTextMeasure measure_;
  int penX_ = 0, penY_ = 0;
  std::vector<TPreviewOp> ops_;
};

// A paint box: its size and the canvas it is drawn on.
struct TPreviewBox {
  int Width = 0;
  int Height = 0;
  TPreviewCanvas Canvas;

  TPreviewBox(int width, int height, TPreviewTextMeasure measure = {})
      : Width(width), Height(height), Canvas(std::move(measure)) {}
};

// ---------------------------------------------------------------------------------------------
// Font styles and format setters
// ---------------------------------------------------------------------------------------------

// Sets (on) or clears one style of a font: 0 bold, 1 italic, 2 underline, 3 strike-out; any other
// index changes nothing.
void SetFontStyle(TFont& font, int styleIndex, bool on);
// Sets or clears one TxlsFontStyle: 0 xfsBold, 1 xfsItalic, 2 xfsStrikeOut; any other index
// changes nothing.
void SetXlsFontStyle(TxlsFont& font, int styleIndex, bool on);
// The setters that the option pages apply to the format of a list item (the item's data); a
// missing format is left alone.
void SetItemFontStyle(TxlsFormat* itemFormat, int styleIndex, bool on);
void SetItemUnderline(TxlsFormat* itemFormat, TxlsFontUnderline underline);
void SetItemHorAlignment(TxlsFormat* itemFormat, TxlsHorizontalAlignment alignment);
void SetItemVertAlignment(TxlsFormat* itemFormat, TxlsVerticalAlignment alignment);

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

// The screen colour of a palette entry (a value outside the palette gives black).
TColor XlsColorToColor(TxlsColor color);
// Fills the whole box with the screen colour of the palette entry.
void PaintXlsColor(TPreviewBox& box, TxlsColor color);

// The pen width that shows a border style: 2 for the medium styles and bstSlantedDashDot, 3 for
// bstThick, 1 otherwise.
int XlsBorderPenWidth(TxlsBorderStyle style);
// The sample line of a border style across the rectangle, in the canvas's current pen colour;
// bstNone writes "None" centred. A style outside the enumeration draws nothing.
void DrawBorderStyle(TxlsBorderStyle style, TPreviewCanvas& canvas, const TPreviewRect& r);
// One 4 x 4 cell of a fill pattern at (x, y) with the current pen; ptNone, ptSolid and values
// outside the enumeration draw nothing.
void DrawPatternCell(TPreviewCanvas& canvas, TxlsPattern pattern, int x, int y);
// A white box with a black frame and "AaBbCc XxYyZz" centred in the font (in black unless
// useColor).
void DrawFontSample(const TFont& font, TPreviewBox& box, bool useColor);
// The sample cell of a format: the fill, the text "Aa Zz" placed by the alignment, and the four
// outer borders (the diagonals are not shown).
void DrawXlsFormatSample(TPreviewBox& box, const TxlsFormat& format);

// The sample texts.
inline constexpr std::string_view XlsFontSampleText = "AaBbCc XxYyZz";
inline constexpr std::string_view XlsFormatSampleText = "Aa Zz";
