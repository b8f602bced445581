#include "XlsPreview.h"

#include <algorithm>
#include <initializer_list>

#include "text.h"

// ---------------------------------------------------------------------------------------------
// TPreviewCanvas
// ---------------------------------------------------------------------------------------------

namespace {

// Without a measure from the screen: characters half as wide as the font's pixel size, lines
// 1.2 times as high (at 96 pixels per inch).
TPreviewSize FixedMeasure(const TFont& font, std::string_view text) {
  const int points = font.Size > 0 ? font.Size : 10;
  const int pixels = points * 4 / 3;
  return {static_cast<int>(Utf8Length(text)) * pixels / 2, pixels * 6 / 5};
}

}  // namespace

TPreviewCanvas::TPreviewCanvas(TPreviewTextMeasure measure) : measure_(std::move(measure)) {
  Font.Name = "adobe-helvetica";
  Font.Size = 10;
  Font.Color = clBlack;
}

void TPreviewCanvas::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

void TPreviewCanvas::LineTo(int x, int y) {
  TPreviewOp op;
  op.Kind = pokLine;
  op.X1 = penX_;
  op.Y1 = penY_;
  op.X2 = x;
  op.Y2 = y;
  op.PenColor = ColorToRGB(Pen.Color, clBlack);
  op.PenWidth = Pen.Width;
  ops_.push_back(std::move(op));
  penX_ = x;
  penY_ = y;
}

void TPreviewCanvas::FillRect(const TPreviewRect& r) {
  TPreviewOp op;
  op.Kind = pokFillRect;
  op.X1 = r.Left;
  op.Y1 = r.Top;
  op.X2 = r.Right;
  op.Y2 = r.Bottom;
  op.BrushColor = ColorToRGB(Brush.Color, clWhite);
  op.Filled = true;
  ops_.push_back(std::move(op));
}

void TPreviewCanvas::Rectangle(const TPreviewRect& r) {
  TPreviewOp op;
  op.Kind = pokRectangle;
  op.X1 = r.Left;
  op.Y1 = r.Top;
  op.X2 = r.Right;
  op.Y2 = r.Bottom;
  op.PenColor = ColorToRGB(Pen.Color, clBlack);
  op.PenWidth = Pen.Width;
  op.BrushColor = ColorToRGB(Brush.Color, clWhite);
  op.Filled = Brush.Style == pbsSolid;
  ops_.push_back(std::move(op));
}

TPreviewSize TPreviewCanvas::TextExtent(std::string_view text) const {
  return measure_ ? measure_(Font, text) : FixedMeasure(Font, text);
}

int TPreviewCanvas::TextWidth(std::string_view text) const { return TextExtent(text).Width; }
int TPreviewCanvas::TextHeight(std::string_view text) const { return TextExtent(text).Height; }

void TPreviewCanvas::TextOut(int x, int y, std::string_view text) {
  const TPreviewSize size = TextExtent(text);
  TPreviewOp op;
  op.Kind = pokText;
  op.X1 = x;
  op.Y1 = y;
  op.X2 = x + size.Width;
  op.Y2 = y + size.Height;
  op.BrushColor = ColorToRGB(Brush.Color, clWhite);
  op.Filled = Brush.Style == pbsSolid;
  op.Text = std::string(text);
  op.Font.Assign(Font);
  op.Font.Color = ColorToRGB(Font.Color, clBlack);
  ops_.push_back(std::move(op));
  penX_ = x + size.Width;
  penY_ = y;
}

// ---------------------------------------------------------------------------------------------
// Font styles and format setters
// ---------------------------------------------------------------------------------------------

void SetFontStyle(TFont& font, int styleIndex, bool on) {
  static constexpr TFontStyle kStyles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  if (styleIndex < 0 || styleIndex > 3) return;
  font.SetStyle(kStyles[styleIndex], on);
}

void SetXlsFontStyle(TxlsFont& font, int styleIndex, bool on) {
  if (styleIndex < xfsBold || styleIndex > xfsStrikeOut) return;
  font.SetStyle(static_cast<TxlsFontStyle>(styleIndex), on);
}

void SetItemFontStyle(TxlsFormat* itemFormat, int styleIndex, bool on) {
  if (itemFormat) SetXlsFontStyle(itemFormat->Font(), styleIndex, on);
}

void SetItemUnderline(TxlsFormat* itemFormat, TxlsFontUnderline underline) {
  if (itemFormat) itemFormat->Font().Underline = underline;
}

void SetItemHorAlignment(TxlsFormat* itemFormat, TxlsHorizontalAlignment alignment) {
  if (itemFormat) itemFormat->Alignment().Horizontal = alignment;
}

void SetItemVertAlignment(TxlsFormat* itemFormat, TxlsVerticalAlignment alignment) {
  if (itemFormat) itemFormat->Alignment().Vertical = alignment;
}

// ---------------------------------------------------------------------------------------------
// Colours, border styles, patterns
// ---------------------------------------------------------------------------------------------

TColor XlsColorToColor(TxlsColor color) { return XlsScreenColor(color); }

void PaintXlsColor(TPreviewBox& box, TxlsColor color) {
  box.Canvas.Brush.Color = XlsColorToColor(color);
  box.Canvas.FillRect({0, 0, box.Width, box.Height});
}

int XlsBorderPenWidth(TxlsBorderStyle style) {
  switch (style) {
    case bstMedium:
    case bstMediumDashed:
    case bstMediumDashDot:
    case bstMediumDashDotDot:
    case bstSlantedDashDot:
      return 2;
    case bstThick:
      return 3;
    default:
      return 1;
  }
}

namespace {

bool ValidBorderStyle(TxlsBorderStyle style) {
  return static_cast<int>(style) >= 0 && static_cast<int>(style) < XlsBorderStyleCount;
}

void HorizontalLine(TPreviewCanvas& canvas, int x1, int x2, int y) {
  canvas.MoveTo(x1, y);
  canvas.LineTo(x2, y);
}

// A piece of a periodic sample line: offset within the period and its length.
struct TPiece {
  int Offset, Length;
};

// Repeats the pieces from x = 10 with the given period; each piece ends at e at the latest, and
// drawing stops after the first piece that reached e (so the last piece may run backwards when it
// starts beyond e).
void PeriodicSampleLine(TPreviewCanvas& canvas, std::initializer_list<TPiece> pieces, int period,
                        int e, int y) {
  for (int s = 10;; s += period) {
    for (const TPiece& p : pieces) {
      const int a = s + p.Offset;
      const int b = a + p.Length;
      HorizontalLine(canvas, a, std::min(b, e), y);
      if (b >= e) return;
    }
  }
}

}  // namespace

void DrawBorderStyle(TxlsBorderStyle style, TPreviewCanvas& canvas, const TPreviewRect& r) {
  if (!ValidBorderStyle(style)) return;
  canvas.Pen.Width = XlsBorderPenWidth(style);
  const int w = r.Right - r.Left;
  const int e = w - 10;
  const int y = (r.Top + r.Bottom) / 2;
  switch (style) {
    case bstNone: {
      const TPreviewSize size = canvas.TextExtent("None");
      canvas.TextOut((r.Left + r.Right - size.Width) / 2, (r.Top + r.Bottom - size.Height) / 2, "None");
      break;
    }
    case bstThin:
    case bstMedium:
    case bstThick:
      HorizontalLine(canvas, 10, e, y);
      break;
    case bstDouble:
      HorizontalLine(canvas, 10, e, y - 1);
      HorizontalLine(canvas, 10, e, y + 1);
      break;
    case bstDashed:
    case bstMediumDashed:
      PeriodicSampleLine(canvas, {{0, 7}}, 14, e, y);
      break;
    case bstDotted:
      PeriodicSampleLine(canvas, {{0, 3}}, 6, e, y);
      break;
    case bstHair:
      PeriodicSampleLine(canvas, {{0, 2}}, 4, e, y);
      break;
    case bstDashDot:
    case bstMediumDashDot:
    case bstSlantedDashDot:
      PeriodicSampleLine(canvas, {{0, 7}, {11, 3}}, 18, e, y);
      break;
    case bstDashDotDot:
    case bstMediumDashDotDot:
      PeriodicSampleLine(canvas, {{0, 7}, {11, 3}, {18, 3}}, 25, e, y);
      break;
  }
}

namespace {

struct TCellLine {
  int X1, Y1, X2, Y2;
};

// The lines of one 4 x 4 cell of each pattern, by ordinal.
const std::vector<TCellLine>& PatternLines(TxlsPattern pattern) {
  static const std::vector<TCellLine> kLines[XlsPatternCount] = {
      /* ptNone */ {},
      /* ptSolid */ {},
      /* ptChess */
      {{0, 0, 1, 0}, {2, 0, 3, 0}, {1, 1, 2, 1}, {3, 1, 4, 1}, {0, 2, 1, 2}, {2, 2, 3, 2}, {1, 3, 2, 3}, {3, 3, 4, 3}},
      /* ptWhiteSpots */ {{1, 0, 4, 0}, {0, 1, 2, 1}, {3, 1, 4, 1}, {1, 2, 4, 2}, {0, 3, 2, 3}, {3, 3, 4, 3}},
      /* ptBlackSpots */ {{0, 0, 1, 0}, {2, 1, 3, 1}, {0, 2, 1, 2}, {2, 3, 3, 3}},
      /* ptBoldHorizontal */ {{0, 0, 4, 0}, {0, 1, 4, 1}},
      /* ptBoldVertical */ {{0, 0, 0, 4}, {1, 0, 1, 4}},
      /* ptBoldDiagRight */ {{1, 0, 5, 4}, {0, 0, 4, 4}},
      /* ptBoldDiagLeft */ {{3, 0, -1, 4}, {4, 0, 0, 4}},
      /* ptBoldChess */ {{0, 0, 2, 0}, {0, 1, 2, 1}, {2, 2, 4, 2}, {2, 3, 4, 3}},
      /* ptRingMail */ {{0, 0, 4, 0}, {0, 1, 2, 1}, {2, 2, 4, 2}, {0, 3, 4, 3}},
      /* ptThinGorizontal */ {{0, 0, 4, 0}},
      /* ptThinVertical */ {{0, 0, 0, 4}},
      /* ptThinDiagLeft */ {{0, 0, 4, 4}},
      /* ptThinDiagRight */ {{4, 0, 0, 4}},
      /* ptCells */ {{0, 0, 4, 0}, {0, 0, 0, 4}},
      /* ptCrissCross */ {{0, 0, 4, 4}, {2, 0, 0, 2}},
      /* ptThinSpots */ {{0, 0, 1, 0}, {2, 2, 3, 2}},
      /* ptThinThinSpots */ {{0, 0, 1, 0}, {4, 2, 5, 2}},
  };
  static const std::vector<TCellLine> kNone;
  const int i = static_cast<int>(pattern);
  return i >= 0 && i < XlsPatternCount ? kLines[i] : kNone;
}

}  // namespace

void DrawPatternCell(TPreviewCanvas& canvas, TxlsPattern pattern, int x, int y) {
  for (const TCellLine& l : PatternLines(pattern)) {
    canvas.MoveTo(x + l.X1, y + l.Y1);
    canvas.LineTo(x + l.X2, y + l.Y2);
  }
}

// ---------------------------------------------------------------------------------------------
// Font sample and format sample
// ---------------------------------------------------------------------------------------------

void DrawFontSample(const TFont& font, TPreviewBox& box, bool useColor) {
  TPreviewCanvas& c = box.Canvas;
  c.Pen.Color = clBlack;
  c.Brush.Color = clWhite;
  c.Brush.Style = pbsSolid;
  c.Rectangle({0, 0, box.Width, box.Height});
  c.Font.Assign(font);
  if (!useColor) c.Font.Color = clBlack;
  const TPreviewSize size = c.TextExtent(XlsFontSampleText);
  c.TextOut((box.Width - size.Width) / 2, (box.Height - size.Height) / 2, XlsFontSampleText);
}

namespace {

// One border line of the sample cell from `from` to `to` along one axis (x for a horizontal
// line, y for a vertical one) at the fixed coordinate `at`.
void BorderSegment(TPreviewCanvas& c, bool horizontal, int at, int from, int to) {
  if (horizontal) {
    c.MoveTo(from, at);
    c.LineTo(to, at);
  } else {
    c.MoveTo(at, from);
    c.LineTo(at, to);
  }
}

// A border of the sample cell: a line from `from` to `to` at `at`; `inward` is the direction
// (+1 or -1) of the box's inside across the line, for the second line of a double border.
void DrawSampleBorder(TPreviewCanvas& c, const TxlsBorder& border, bool horizontal, int at, int from,
                      int to, int inward) {
  if (border.Style == bstNone || !ValidBorderStyle(border.Style)) return;
  c.Pen.Color = XlsColorToColor(border.Color);
  c.Pen.Width = XlsBorderPenWidth(border.Style);

  // Dots: drawn while the dot is shorter than what is left of the line.
  auto dots = [&](int length, int period) {
    for (int s = from; to - s > length; s += period) BorderSegment(c, horizontal, at, s, std::min(s + length, to));
  };
  // Dashes and dots: drawn while more than 5 pixels of the line are left; a piece ends at the
  // line's end at the latest, and a piece that would start beyond it is left out.
  auto dashes = [&](std::initializer_list<TPiece> pieces, int period) {
    for (int s = from; to - s > 5; s += period)
      for (const TPiece& p : pieces) {
        const int a = s + p.Offset;
        if (a >= to) break;
        BorderSegment(c, horizontal, at, a, std::min(a + p.Length, to));
      }
  };

  switch (border.Style) {
    case bstThin:
    case bstMedium:
    case bstThick:
      BorderSegment(c, horizontal, at, from, to);
      break;
    case bstDouble:
      BorderSegment(c, horizontal, at, from, to);
      BorderSegment(c, horizontal, at + 2 * inward, from, to);
      break;
    case bstDotted:
      dots(2, 5);
      break;
    case bstHair:
      dots(1, 3);
      break;
    case bstDashed:
    case bstMediumDashed:
      dashes({{0, 10}}, 15);
      break;
    case bstDashDot:
    case bstMediumDashDot:
    case bstSlantedDashDot:
      dashes({{0, 10}, {15, 2}}, 22);
      break;
    case bstDashDotDot:
    case bstMediumDashDotDot:
      dashes({{0, 10}, {15, 2}, {22, 2}}, 29);
      break;
    default:
      break;
  }
}

}  // namespace

void DrawXlsFormatSample(TPreviewBox& box, const TxlsFormat& format) {
  TPreviewCanvas& c = box.Canvas;
  const int w = box.Width, h = box.Height;

  // Fill: the background, covered with 4 x 4 cells of the pattern in the foreground colour.
  c.Brush.Style = pbsSolid;
  c.Brush.Color = XlsColorToColor(format.Fill().Background);
  c.FillRect({0, 0, w, h});
  c.Pen.Width = 1;
  c.Pen.Color = XlsColorToColor(format.Fill().Foreground);
  if (!PatternLines(format.Fill().Pattern).empty())
    for (int y = 0; y <= h - 4; y += 4)
      for (int x = 0; x <= w; x += 4) DrawPatternCell(c, format.Fill().Pattern, x, y);

  // Text: font, colour and styles of the format (underline is not shown), placed by alignment.
  const TxlsFont& xf = format.Font();
  c.Font.Name = xf.Name;
  c.Font.Size = xf.Size;
  c.Font.Charset = xf.Charset;
  c.Font.Color = XlsColorToColor(xf.Color);
  c.Font.Style = 0;
  c.Font.SetStyle(fsBold, xf.HasStyle(xfsBold));
  c.Font.SetStyle(fsItalic, xf.HasStyle(xfsItalic));
  c.Font.SetStyle(fsStrikeOut, xf.HasStyle(xfsStrikeOut));
  const TPreviewSize size = c.TextExtent(XlsFormatSampleText);
  int x = 5;
  switch (format.Alignment().Horizontal) {
    case halCenter: x = (w - size.Width) / 2; break;
    case halRight: x = w - size.Width - 5; break;
    default: break;  // general, left, fill
  }
  int y = h - size.Height - 5;  // bottom, and values outside the enumeration
  switch (format.Alignment().Vertical) {
    case valTop: y = 5; break;
    case valCenter: y = (h - size.Height) / 2; break;
    case valJustify: y = 0; break;
    default: break;
  }
  c.TextOut(x, y, XlsFormatSampleText);

  // Borders; the second line of a double border lies toward the inside of the box.
  const TxlsBorders& b = format.Borders();
  DrawSampleBorder(c, b.Top(), true, 2, 2, w - 2, +1);
  DrawSampleBorder(c, b.Bottom(), true, h - 2, 2, w - 2, -1);
  DrawSampleBorder(c, b.Left(), false, 2, 2, h - 2, +1);
  DrawSampleBorder(c, b.Right(), false, w - 2, 2, h - 2, -1);
}
