// Previews of spreadsheet formats: border-style samples, pattern cells, the sample cell of a
// format (fill, text placement and font, borders), the font sample, palette colour boxes and the
// font-style and format setters.
#include <gtest/gtest.h>

#include <vector>

#include "xls/XlsPreview.h"

namespace {

// Text measure of the tests: 6 pixels per character, the font size plus 2 for the height.
TPreviewSize TestMeasure(const TFont& font, std::string_view text) {
  // Width is 6 pixels per byte of the string, and the font size changes only the height. For
  // example, "Aa Zz" at size 10 measures 30 x 12.
  return {static_cast<int>(text.size()) * 6, font.Size + 2};
}

struct Seg {
  int x1, y1, x2, y2;
  // Defaulted equality lets whole lists of drawn and expected segments be compared in one
  // EXPECT_EQ.
  bool operator==(const Seg&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seg& s) {
  return os << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
}

// Keeps only line ops, in drawing order, dropping fills and text.
std::vector<Seg> Lines(const TPreviewCanvas& c) {
  std::vector<Seg> out;
  for (const TPreviewOp& op : c.Ops())
    if (op.Kind == pokLine) out.push_back({op.X1, op.Y1, op.X2, op.Y2});
  return out;
}

// The pointers refer into the canvas's op list and stay valid only while no further op is drawn.
std::vector<const TPreviewOp*> OpsOf(const TPreviewCanvas& c, TPreviewOpKind kind) {
  std::vector<const TPreviewOp*> out;
  for (const TPreviewOp& op : c.Ops())
    if (op.Kind == kind) out.push_back(&op);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DrawBorderStyle
// ---------------------------------------------------------------------------------------------

struct BorderStyleCase {
  TxlsBorderStyle style;
  int penWidth;
  int count;      // number of segments
  // The first and last segments drawn, in canvas coordinates.
  Seg first, last;
};

class BorderStyleSample : public testing::TestWithParam<BorderStyleCase> {};

// Rectangle from x 0 to 100 and y 0 to 20: the line ends at E = 90, at y = 10.
TEST_P(BorderStyleSample, SegmentsAndPenWidthOnAHundredPixelRectangle) {
  // For the rectangle 0..100 by 0..20, segments start at x 10 and end at E = 100 - 10 = 90, on the
  // middle line y = 10.
  const BorderStyleCase& tc = GetParam();
  TPreviewCanvas c(TestMeasure);
  c.Pen.Color = clRed;
  DrawBorderStyle(tc.style, c, {0, 0, 100, 20});
  std::vector<Seg> lines = Lines(c);
  ASSERT_EQ(static_cast<int>(lines.size()), tc.count);
  EXPECT_EQ(lines.front(), tc.first);
  EXPECT_EQ(lines.back(), tc.last);
  for (const TPreviewOp& op : c.Ops()) {
    EXPECT_EQ(op.Kind, pokLine);
    EXPECT_EQ(op.PenWidth, tc.penWidth);
    EXPECT_EQ(op.PenColor, clRed);  // the canvas's current pen colour
  }
}

// Pen widths: thin, double, dashed, dotted, hair, dash-dot and dash-dot-dot draw at 1, the medium
// kinds and slanted dash-dot at 2, thick at 3. Double draws lines one pixel above and below the
// middle. Dotted repeats 3 of every 6 pixels (14 dots, last 88 cut at 90). Hair repeats 2 of every
// 4 (21 segments, the last from 90 to 90).
INSTANTIATE_TEST_SUITE_P(
    Styles, BorderStyleSample,
    testing::Values(
        BorderStyleCase{bstThin, 1, 1, {10, 10, 90, 10}, {10, 10, 90, 10}},
        BorderStyleCase{bstMedium, 2, 1, {10, 10, 90, 10}, {10, 10, 90, 10}},
        BorderStyleCase{bstThick, 3, 1, {10, 10, 90, 10}, {10, 10, 90, 10}},
        BorderStyleCase{bstDouble, 1, 2, {10, 9, 90, 9}, {10, 11, 90, 11}},
        BorderStyleCase{bstDashed, 1, 7, {10, 10, 17, 10}, {94, 10, 90, 10}},
        BorderStyleCase{bstMediumDashed, 2, 7, {10, 10, 17, 10}, {94, 10, 90, 10}},
        BorderStyleCase{bstDotted, 1, 14, {10, 10, 13, 10}, {88, 10, 90, 10}},
        BorderStyleCase{bstHair, 1, 21, {10, 10, 12, 10}, {90, 10, 90, 10}},
        BorderStyleCase{bstDashDot, 1, 10, {10, 10, 17, 10}, {93, 10, 90, 10}},
        BorderStyleCase{bstMediumDashDot, 2, 10, {10, 10, 17, 10}, {93, 10, 90, 10}},
        BorderStyleCase{bstSlantedDashDot, 2, 10, {10, 10, 17, 10}, {93, 10, 90, 10}},
        BorderStyleCase{bstDashDotDot, 1, 10, {10, 10, 17, 10}, {85, 10, 90, 10}},
        BorderStyleCase{bstMediumDashDotDot, 2, 10, {10, 10, 17, 10}, {85, 10, 90, 10}}));

TEST(BorderStyleSample, DashedDrawsTheSegmentsOfEveryPeriodAndALastOneBackToTheEnd) {
  TPreviewCanvas c(TestMeasure);
  // Dashes of 7 every 14 pixels. The sixth ends at 87, short of E, so a seventh starts at 94 and
  // is drawn back to 90.
  DrawBorderStyle(bstDashed, c, {0, 0, 100, 20});
  EXPECT_EQ(Lines(c), (std::vector<Seg>{{10, 10, 17, 10}, {24, 10, 31, 10}, {38, 10, 45, 10}, {52, 10, 59, 10},
                                        {66, 10, 73, 10}, {80, 10, 87, 10}, {94, 10, 90, 10}}));
}

TEST(BorderStyleSample, DashDotDotRepeatsDashAndTwoDotsEveryTwentyFivePixels) {
  TPreviewCanvas c(TestMeasure);
  // Dash 7, gap 4, dot 3, gap 4, dot 3, gap 4 gives a period of 25, so the fourth period's dash at
  // 85 is cut at 90.
  DrawBorderStyle(bstDashDotDot, c, {0, 0, 100, 20});
  EXPECT_EQ(Lines(c), (std::vector<Seg>{{10, 10, 17, 10}, {21, 10, 24, 10}, {28, 10, 31, 10},
                                        {35, 10, 42, 10}, {46, 10, 49, 10}, {53, 10, 56, 10},
                                        {60, 10, 67, 10}, {71, 10, 74, 10}, {78, 10, 81, 10},
                                        {85, 10, 90, 10}}));
}

TEST(BorderStyleSample, LinesStartAtTenAndUseTheWidthWhereverTheRectangleLies) {
  TPreviewCanvas c(TestMeasure);
  // x depends only on the width: 150 - 50 = 100 gives 10 to 90 regardless of left 50. y is the
  // middle, (4 + 24) / 2 = 14.
  DrawBorderStyle(bstThin, c, {50, 4, 150, 24});
  EXPECT_EQ(Lines(c), (std::vector<Seg>{{10, 14, 90, 14}}));
}

TEST(BorderStyleSample, NoneWritesNoneCentredInTheCanvasFont) {
  TPreviewCanvas c(TestMeasure);
  // "None" is 4 characters, 24 wide, and 8 + 2 = 10 high. Centred in 20..120 x 0..20 it starts at
  // x 58, y 5.
  c.Font.Size = 8;  // text 24 x 10
  DrawBorderStyle(bstNone, c, {20, 0, 120, 20});
  ASSERT_EQ(c.Ops().size(), 1u);
  const TPreviewOp& t = c.Ops()[0];
  EXPECT_EQ(t.Kind, pokText);
  EXPECT_EQ(t.Text, "None");
  EXPECT_EQ(t.X1, (20 + 120 - 24) / 2);
  EXPECT_EQ(t.Y1, (0 + 20 - 10) / 2);
  EXPECT_EQ(t.Font.Size, 8);
}

TEST(BorderStyleSample, AStyleOutsideTheEnumerationDrawsNothing) {
  for (int v : {14, 15}) {  // beyond the enumeration, within the type
    TPreviewCanvas c(TestMeasure);
    // Values past the last style draw neither lines nor the "None" text.
    DrawBorderStyle(static_cast<TxlsBorderStyle>(v), c, {0, 0, 100, 20});
    EXPECT_TRUE(c.Ops().empty()) << v;
  }
}

TEST(BorderStyleSample, ANarrowRectangleStillEndsAfterOneSegment) {
  // E = 5 - 10 lies before the start: one segment back to E, no endless loop.
  for (int s = 1; s < XlsBorderStyleCount; ++s) {
    TPreviewCanvas c(TestMeasure);
    DrawBorderStyle(static_cast<TxlsBorderStyle>(s), c, {0, 0, 5, 10});
    const std::vector<Seg> lines = Lines(c);
    ASSERT_FALSE(lines.empty()) << s;
    EXPECT_LE(lines.size(), 2u) << s;
    EXPECT_EQ(lines.front().x2, -5) << s;
  }
}

// ---------------------------------------------------------------------------------------------
// DrawPatternCell
// ---------------------------------------------------------------------------------------------

TEST(PatternCell, LineCountsOfEveryPattern) {
  // Lines per 4-pixel cell for each pattern ordinal; the first two ordinals draw none.
  const int counts[XlsPatternCount] = {0, 0, 8, 6, 4, 2, 2, 2, 2, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2};
  for (int p = 0; p < XlsPatternCount; ++p) {
    TPreviewCanvas c(TestMeasure);
    DrawPatternCell(c, static_cast<TxlsPattern>(p), 0, 0);
    EXPECT_EQ(static_cast<int>(Lines(c).size()), counts[p]) << p;
  }
}

struct PatternCase {
  TxlsPattern pattern;
  std::vector<Seg> lines;  // relative to the cell
};

class PatternCellLines : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternCellLines, LinesAreDrawnRelativeToTheCellWithTheCurrentPen) {
  const PatternCase& tc = GetParam();
  TPreviewCanvas c(TestMeasure);
  c.Pen.Color = clBlue;
  c.Pen.Width = 1;
  // The cell's corner (8, 12) is added to every expected segment, so lines are drawn relative to
  // the corner passed in.
  DrawPatternCell(c, tc.pattern, 8, 12);
  std::vector<Seg> expected;
  for (Seg s : tc.lines) expected.push_back({s.x1 + 8, s.y1 + 12, s.x2 + 8, s.y2 + 12});
  EXPECT_EQ(Lines(c), expected);
  for (const TPreviewOp& op : c.Ops()) EXPECT_EQ(op.PenColor, clBlue);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternCellLines,
    testing::Values(
        PatternCase{ptChess, {{0, 0, 1, 0}, {2, 0, 3, 0}, {1, 1, 2, 1}, {3, 1, 4, 1},
                              {0, 2, 1, 2}, {2, 2, 3, 2}, {1, 3, 2, 3}, {3, 3, 4, 3}}},
        PatternCase{ptWhiteSpots, {{1, 0, 4, 0}, {0, 1, 2, 1}, {3, 1, 4, 1}, {1, 2, 4, 2}, {0, 3, 2, 3}, {3, 3, 4, 3}}},
        PatternCase{ptBoldDiagRight, {{1, 0, 5, 4}, {0, 0, 4, 4}}},
        PatternCase{ptBoldDiagLeft, {{3, 0, -1, 4}, {4, 0, 0, 4}}},
        PatternCase{ptThinDiagRight, {{4, 0, 0, 4}}},
        PatternCase{ptCrissCross, {{0, 0, 4, 4}, {2, 0, 0, 2}}},
        PatternCase{ptThinThinSpots, {{0, 0, 1, 0}, {4, 2, 5, 2}}},
        PatternCase{ptSolid, {}},
        PatternCase{static_cast<TxlsPattern>(19), {}},
        PatternCase{static_cast<TxlsPattern>(31), {}}));

// ---------------------------------------------------------------------------------------------
// DrawXlsFormatSample
// ---------------------------------------------------------------------------------------------

TEST(FormatSample, SolidYellowBackgroundGivesAYellowBoxWithTheTextAndNoPatternLines) {
  TxlsFormat f;
  f.Fill().Pattern = ptSolid;
  f.Fill().Background = clrYellow;
  TPreviewBox box(80, 24, TestMeasure);
  // A solid fill gives one fill of the whole box in the background colour, then text drawn on a
  // brush of the same colour, with no pattern lines.
  DrawXlsFormatSample(box, f);
  const auto& ops = box.Canvas.Ops();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].Kind, pokFillRect);
  EXPECT_EQ((TPreviewRect{ops[0].X1, ops[0].Y1, ops[0].X2, ops[0].Y2}), (TPreviewRect{0, 0, 80, 24}));
  EXPECT_EQ(ops[0].BrushColor, 0x00FFFF);  // yellow, $00BBGGRR
  EXPECT_EQ(ops[1].Kind, pokText);
  EXPECT_EQ(ops[1].Text, "Aa Zz");
  EXPECT_TRUE(ops[1].Filled);
  EXPECT_EQ(ops[1].BrushColor, 0x00FFFF);
}

TEST(FormatSample, PatternCellsCoverTheBoxInTheForegroundColourBeforeTheText) {
  TxlsFormat f;
  f.Fill().Pattern = ptThinGorizontal;
  f.Fill().Background = clrLightYellow;
  f.Fill().Foreground = clrDarkTeal;
  TPreviewBox box(20, 12, TestMeasure);
  // The order is background fill, then pattern cells at 4-pixel steps in the foreground colour
  // with pen width 1, then the text last so it lies on top.
  DrawXlsFormatSample(box, f);
  // Cells at y = 0, 4, 8 (y <= H - 4) and x = 0, 4, ..., 20 (x <= W).
  std::vector<Seg> expected;
  // Rows start at y 0 to H - 4 = 8, and columns at every x up to W = 20 inclusive: 3 rows of 6
  // cells, one horizontal line each, 18 lines.
  for (int y = 0; y <= 8; y += 4)
    for (int x = 0; x <= 20; x += 4) expected.push_back({x, y, x + 4, y});
  EXPECT_EQ(Lines(box.Canvas), expected);
  const auto& ops = box.Canvas.Ops();
  EXPECT_EQ(ops.front().Kind, pokFillRect);
  // clrLightYellow as $00BBGGRR: 0x99FFFF.
  EXPECT_EQ(ops.front().BrushColor, 0x99FFFF);
  EXPECT_EQ(ops.back().Kind, pokText);
  for (const TPreviewOp* op : OpsOf(box.Canvas, pokLine)) {
    EXPECT_EQ(op->PenColor, 0x663300);
    EXPECT_EQ(op->PenWidth, 1);
  }
}

struct PlacementCase {
  TxlsHorizontalAlignment hor;
  TxlsVerticalAlignment vert;
  int x, y;
};

class FormatSampleText : public testing::TestWithParam<PlacementCase> {};

// Box 100 x 30; "Aa Zz" measures 30 x 12 in a 10-point font.
TEST_P(FormatSampleText, PlacedByTheAlignment) {
  // A margin of 5 applies on the aligned side. Horizontally, left gives x 5, centre (100 - 30) / 2
  // = 35 and right 100 - 30 - 5 = 65. Vertically, top gives y 5, centre (30 - 12) / 2 = 9 and
  // bottom 30 - 12 - 5 = 13.
  const PlacementCase& tc = GetParam();
  TxlsFormat f;
  f.Alignment().Horizontal = tc.hor;
  f.Alignment().Vertical = tc.vert;
  TPreviewBox box(100, 30, TestMeasure);
  DrawXlsFormatSample(box, f);
  const auto texts = OpsOf(box.Canvas, pokText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->X1, tc.x);
  EXPECT_EQ(texts[0]->Y1, tc.y);
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, FormatSampleText,
    testing::Values(PlacementCase{halGeneral, valBottom, 5, 13}, PlacementCase{halLeft, valTop, 5, 5},
                    PlacementCase{halFill, valCenter, 5, 9}, PlacementCase{halCenter, valJustify, 35, 0},
                    PlacementCase{halRight, valBottom, 65, 13}, PlacementCase{halCenter, valCenter, 35, 9},
                    // an ordinal set unchecked through the property table: placed as general
                    PlacementCase{static_cast<TxlsHorizontalAlignment>(7), valBottom, 5, 13}));

TEST(FormatSample, TextUsesTheFormatsFontWithoutUnderline) {
  TxlsFormat f;
  f.Font().Name = "DejaVu Serif";
  f.Font().Size = 14;
  f.Font().Charset = 204;
  f.Font().Color = clrOrange;
  f.Font().Style = XlsStyleBit(xfsBold) | XlsStyleBit(xfsStrikeOut);
  f.Font().Underline = fulDouble;
  TPreviewBox box(100, 30, TestMeasure);
  // Underline is dropped from the sample font even when set; name, size, charset, colour, bold and
  // strikeout pass through.
  DrawXlsFormatSample(box, f);
  const auto texts = OpsOf(box.Canvas, pokText);
  ASSERT_EQ(texts.size(), 1u);
  const TFont& font = texts[0]->Font;
  EXPECT_EQ(font.Name, "DejaVu Serif");
  EXPECT_EQ(font.Size, 14);
  EXPECT_EQ(font.Charset, 204);
  EXPECT_EQ(font.Color, 0x0066FF);  // orange FF 66 00 as $00BBGGRR
  EXPECT_TRUE(font.HasStyle(fsBold));
  EXPECT_FALSE(font.HasStyle(fsItalic));
  EXPECT_TRUE(font.HasStyle(fsStrikeOut));
  EXPECT_FALSE(font.HasStyle(fsUnderline));
  // Measured in that font: 30 x 16, bottom alignment.
  EXPECT_EQ(texts[0]->Y1, 30 - 16 - 5);
  // The width stays 30 because TestMeasure ignores the font size for widths.
  EXPECT_EQ(texts[0]->X2 - texts[0]->X1, 30);
}

struct SampleBorderCase {
  const char* name;
  TxlsBorderSide side;
  TxlsBorderStyle style;
  int penWidth;
  std::vector<Seg> lines;
};

class FormatSampleBorder : public testing::TestWithParam<SampleBorderCase> {};

// Box 60 x 30: top y = 2, bottom y = 28, left x = 2, right x = 58; horizontal lines run from
// x 2 to 58, vertical ones from y 2 to 28.
TEST_P(FormatSampleBorder, LinesOfTheStyleInTheBordersColourAndWidth) {
  const SampleBorderCase& tc = GetParam();
  TxlsFormat f;
  f.Borders().Side(tc.side).Style = tc.style;
  f.Borders().Side(tc.side).Color = clrRed;
  TPreviewBox box(60, 30, TestMeasure);
  DrawXlsFormatSample(box, f);
  EXPECT_EQ(Lines(box.Canvas), tc.lines);
  for (const TPreviewOp* op : OpsOf(box.Canvas, pokLine)) {
    EXPECT_EQ(op->PenColor, 0x0000FF);
    EXPECT_EQ(op->PenWidth, tc.penWidth);
  }
}

// On the sample, dash styles use their own periods and draw only segments that fit before the far
// end; no segment is cut back as in DrawBorderStyle. Dashed has 10 on and 5 off, starting at 2,
// 17, 32 and 47, since 62 would pass 58. Dotted has 2 on and 3 off, so on the right side the dot
// at 27..29 would pass 28 and is left out.
INSTANTIATE_TEST_SUITE_P(
    Borders, FormatSampleBorder,
    testing::Values(
        SampleBorderCase{"TopThin", bsTop, bstThin, 1, {{2, 2, 58, 2}}},
        SampleBorderCase{"BottomMedium", bsBottom, bstMedium, 2, {{2, 28, 58, 28}}},
        SampleBorderCase{"LeftThick", bsLeft, bstThick, 3, {{2, 2, 2, 28}}},
        SampleBorderCase{"RightThin", bsRight, bstThin, 1, {{58, 2, 58, 28}}},
        SampleBorderCase{"TopDouble", bsTop, bstDouble, 1, {{2, 2, 58, 2}, {2, 4, 58, 4}}},
        SampleBorderCase{"BottomDouble", bsBottom, bstDouble, 1, {{2, 28, 58, 28}, {2, 26, 58, 26}}},
        SampleBorderCase{"LeftDouble", bsLeft, bstDouble, 1, {{2, 2, 2, 28}, {4, 2, 4, 28}}},
        SampleBorderCase{"RightDouble", bsRight, bstDouble, 1, {{58, 2, 58, 28}, {56, 2, 56, 28}}},
        SampleBorderCase{"TopDashed", bsTop, bstDashed, 1,
                         {{2, 2, 12, 2}, {17, 2, 27, 2}, {32, 2, 42, 2}, {47, 2, 57, 2}}},
        SampleBorderCase{"LeftMediumDashed", bsLeft, bstMediumDashed, 2, {{2, 2, 2, 12}, {2, 17, 2, 27}}},
        SampleBorderCase{"TopDashDot", bsTop, bstDashDot, 1,
                         {{2, 2, 12, 2}, {17, 2, 19, 2}, {24, 2, 34, 2}, {39, 2, 41, 2}, {46, 2, 56, 2}}},
        SampleBorderCase{"TopSlantedDashDot", bsTop, bstSlantedDashDot, 2,
                         {{2, 2, 12, 2}, {17, 2, 19, 2}, {24, 2, 34, 2}, {39, 2, 41, 2}, {46, 2, 56, 2}}},
        SampleBorderCase{"TopDashDotDot", bsTop, bstMediumDashDotDot, 2,
                         {{2, 2, 12, 2}, {17, 2, 19, 2}, {24, 2, 26, 2}, {31, 2, 41, 2}, {46, 2, 48, 2}, {53, 2, 55, 2}}},
        SampleBorderCase{"RightDotted", bsRight, bstDotted, 1,
                         {{58, 2, 58, 4}, {58, 7, 58, 9}, {58, 12, 58, 14}, {58, 17, 58, 19}, {58, 22, 58, 24}}},
        SampleBorderCase{"DiagonalsAreNotShown", bsDiagDown, bstThick, 3, {}},
        SampleBorderCase{"StyleOutsideTheEnumeration", bsTop, static_cast<TxlsBorderStyle>(15), 1, {}}),
    [](const testing::TestParamInfo<SampleBorderCase>& info) { return std::string(info.param.name); });

TEST(FormatSample, HairAndDottedTopBordersDotTheWholeLine) {
  struct {
    TxlsBorderStyle style;
    std::size_t count;
    Seg last;
  } cases[] = {{bstDotted, 11, {52, 2, 54, 2}}, {bstHair, 19, {56, 2, 57, 2}}};
  for (const auto& tc : cases) {
    TxlsFormat f;
    f.Borders().Top().Style = tc.style;
    TPreviewBox box(60, 30, TestMeasure);
    DrawXlsFormatSample(box, f);
    const std::vector<Seg> lines = Lines(box.Canvas);
    ASSERT_EQ(lines.size(), tc.count) << tc.style;
    EXPECT_EQ(lines.back(), tc.last) << tc.style;
    for (const Seg& s : lines) EXPECT_LE(s.x2, 58) << tc.style;
  }
}

TEST(FormatSample, AllFourBordersAreDrawnAfterTheTextTopBottomLeftRight) {
  TxlsFormat f;
  f.Borders().Top().Style = bstThin;
  f.Borders().Top().Color = clrRed;
  f.Borders().Bottom().Style = bstThin;
  f.Borders().Bottom().Color = clrGreen;
  f.Borders().Left().Style = bstThick;
  f.Borders().Left().Color = clrBlue;
  f.Borders().Right().Style = bstMedium;
  f.Borders().Right().Color = clrWhite;
  TPreviewBox box(40, 20, TestMeasure);
  DrawXlsFormatSample(box, f);
  const auto& ops = box.Canvas.Ops();
  // The six ops come in a fixed order: fill, text, then top, bottom, left and right borders.
  // Colours come out as $00BBGGRR, so clrRed is 0x0000FF and clrBlue 0xFF0000.
  ASSERT_EQ(ops.size(), 6u);
  EXPECT_EQ(ops[1].Kind, pokText);
  EXPECT_EQ((Seg{ops[2].X1, ops[2].Y1, ops[2].X2, ops[2].Y2}), (Seg{2, 2, 38, 2}));
  EXPECT_EQ(ops[2].PenColor, 0x0000FF);
  EXPECT_EQ((Seg{ops[3].X1, ops[3].Y1, ops[3].X2, ops[3].Y2}), (Seg{2, 18, 38, 18}));
  EXPECT_EQ(ops[3].PenColor, 0x008000);
  EXPECT_EQ((Seg{ops[4].X1, ops[4].Y1, ops[4].X2, ops[4].Y2}), (Seg{2, 2, 2, 18}));
  EXPECT_EQ(ops[4].PenColor, 0xFF0000);
  EXPECT_EQ(ops[4].PenWidth, 3);
  EXPECT_EQ((Seg{ops[5].X1, ops[5].Y1, ops[5].X2, ops[5].Y2}), (Seg{38, 2, 38, 18}));
  EXPECT_EQ(ops[5].PenColor, 0xFFFFFF);
  EXPECT_EQ(ops[5].PenWidth, 2);
}

TEST(FormatSample, ValuesOutsideTheirEnumerationsDrawNoPatternAndBlackColours) {
  TxlsFormat f;
  f.Fill().Pattern = static_cast<TxlsPattern>(31);
  f.Fill().Background = static_cast<TxlsColor>(63);
  f.Font().Color = static_cast<TxlsColor>(40);
  TPreviewBox box(40, 20, TestMeasure);
  // An out-of-range pattern draws no lines, and out-of-range colours fall back to clBlack for both
  // the fill and the text.
  DrawXlsFormatSample(box, f);
  const auto& ops = box.Canvas.Ops();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].BrushColor, clBlack);
  EXPECT_EQ(ops[1].Font.Color, clBlack);
}

// ---------------------------------------------------------------------------------------------
// Font sample, colour boxes, canvas
// ---------------------------------------------------------------------------------------------

TEST(FontSample, WhiteFramedBoxWithTheSampleCentredInTheFont) {
  TFont font;
  font.Name = "Courier";
  font.Size = 12;
  font.Color = clRed;
  font.Style = fsItalic | fsUnderline;
  for (bool useColor : {false, true}) {
    TPreviewBox box(200, 40, TestMeasure);
    // The box gets a black-framed white rectangle over its whole area, then the sample centred in
    // it. 13 characters at 6 pixels make 78, so x = 61; height 12 + 2 = 14, so y = 13. The text
    // takes the font's colour only when useColor is true, black otherwise.
    DrawFontSample(font, box, useColor);
    const auto& ops = box.Canvas.Ops();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].Kind, pokRectangle);
    EXPECT_EQ((TPreviewRect{ops[0].X1, ops[0].Y1, ops[0].X2, ops[0].Y2}), (TPreviewRect{0, 0, 200, 40}));
    EXPECT_EQ(ops[0].PenColor, clBlack);
    EXPECT_TRUE(ops[0].Filled);
    EXPECT_EQ(ops[0].BrushColor, clWhite);
    const TPreviewOp& t = ops[1];
    EXPECT_EQ(t.Text, "AaBbCc XxYyZz");
    EXPECT_EQ(t.X1, (200 - 13 * 6) / 2);
    EXPECT_EQ(t.Y1, (40 - 14) / 2);
    EXPECT_EQ(t.Font.Name, "Courier");
    EXPECT_EQ(t.Font.Style, fsItalic | fsUnderline);
    EXPECT_EQ(t.Font.Color, useColor ? clRed : clBlack);
  }
  EXPECT_EQ(font.Color, clRed);  // the caller's font is not changed
}

TEST(FontSample, ADefaultOrRoleColourIsShownAsFixedRgb) {
  TFont font;
  font.Name = "Courier";
  font.Size = 10;
  font.Color = clDefault;
  TPreviewBox box(100, 20, TestMeasure);
  // clDefault is resolved to black instead of being passed through.
  DrawFontSample(font, box, true);
  EXPECT_EQ(box.Canvas.Ops().back().Font.Color, clBlack);
}

TEST(XlsColorBoxes, EveryPaletteEntryFillsTheBoxWithItsScreenColour) {
  for (int i = 0; i < XlsColorCount; ++i) {
    const auto color = static_cast<TxlsColor>(i);
    TPreviewBox box(30, 8);
    // One fill of the whole box in the palette entry's screen colour. The box needs no measure
    // because no text is drawn.
    PaintXlsColor(box, color);
    ASSERT_EQ(box.Canvas.Ops().size(), 1u);
    const TPreviewOp& op = box.Canvas.Ops()[0];
    EXPECT_EQ(op.Kind, pokFillRect);
    EXPECT_EQ((TPreviewRect{op.X1, op.Y1, op.X2, op.Y2}), (TPreviewRect{0, 0, 30, 8}));
    EXPECT_EQ(op.BrushColor, XlsPalette(color).Color) << i;
    EXPECT_EQ(XlsColorToColor(color), XlsPalette(color).Color) << i;
  }
  EXPECT_EQ(XlsColorToColor(clrLightBlue), 0xFF6633);
  // Ordinal 40, one past the palette, converts to clBlack.
  EXPECT_EQ(XlsColorToColor(static_cast<TxlsColor>(40)), clBlack);
}

TEST(PreviewCanvas, WithoutAMeasureTextsGrowWithTheFontSize) {
  TPreviewCanvas c;
  // The built-in measure grows in both dimensions with the font size and counts characters, not
  // bytes.
  const TPreviewSize small = c.TextExtent("Aa Zz");
  c.Font.Size = 20;
  const TPreviewSize big = c.TextExtent("Aa Zz");
  EXPECT_GT(small.Width, 0);
  EXPECT_GT(small.Height, 0);
  EXPECT_GT(big.Width, small.Width);
  EXPECT_GT(big.Height, small.Height);
  EXPECT_EQ(c.TextWidth("Ä"), c.TextWidth("A"));  // characters, not bytes
}

TEST(PreviewCanvas, ClearBrushMakesTransparentTextAndEmptyRectangles) {
  TPreviewCanvas c(TestMeasure);
  c.Brush.Style = pbsClear;
  // With pbsClear, neither the rectangle nor the text background is filled.
  c.Rectangle({0, 0, 10, 10});
  c.TextOut(1, 2, "x");
  ASSERT_EQ(c.Ops().size(), 2u);
  EXPECT_FALSE(c.Ops()[0].Filled);
  EXPECT_FALSE(c.Ops()[1].Filled);
}

// ---------------------------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------------------------

TEST(FontStyleSetters, PlatformFontStylesByIndex) {
  const TFontStyles bits[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  for (int i = 0; i < 4; ++i) {
    TFont f;
    f.Style = fsItalic;
    // Indexes 0 to 3 select bold, italic, underline and strikeout. Clearing index 1, italic,
    // removes the style set before, leaving none.
    SetFontStyle(f, i, true);
    EXPECT_EQ(f.Style, fsItalic | bits[i]) << i;
    SetFontStyle(f, i, false);
    EXPECT_EQ(f.Style, i == 1 ? 0 : fsItalic) << i;
  }
  TFont f;
  f.Style = fsBold;
  // Indexes outside 0 to 3 change nothing.
  SetFontStyle(f, 4, true);
  SetFontStyle(f, -1, false);
  EXPECT_EQ(f.Style, fsBold);
}

TEST(FontStyleSetters, SpreadsheetFontStylesByIndex) {
  for (int i = 0; i < 3; ++i) {
    TxlsFont f;
    // Indexes 0 to 2 are the TxlsFontStyle ordinals; 3 and -1 are ignored.
    SetXlsFontStyle(f, i, true);
    EXPECT_EQ(f.Style, XlsStyleBit(static_cast<TxlsFontStyle>(i))) << i;
    SetXlsFontStyle(f, i, false);
    EXPECT_EQ(f.Style, 0) << i;
  }
  TxlsFont f;
  SetXlsFontStyle(f, 3, true);
  SetXlsFontStyle(f, -1, true);
  EXPECT_EQ(f.Style, 0);
}

TEST(FormatSetters, ChangeOnlyTheirAttributeOfTheItemsFormat) {
  TxlsFieldFormat f;
  f.FieldName = "price";
  f.Font().Color = clrRed;
  // Each item setter changes one attribute of the item's format, and index 1 is italic as with
  // SetFontStyle. Colour and field name stay as they were.
  SetItemFontStyle(&f, 1, true);
  SetItemUnderline(&f, fulDoubleAccounting);
  SetItemHorAlignment(&f, halRight);
  SetItemVertAlignment(&f, valTop);
  EXPECT_TRUE(f.Font().HasStyle(xfsItalic));
  EXPECT_EQ(f.Font().Underline, fulDoubleAccounting);
  EXPECT_EQ(f.Alignment().Horizontal, halRight);
  EXPECT_EQ(f.Alignment().Vertical, valTop);
  EXPECT_EQ(f.Font().Color, clrRed);
  EXPECT_EQ(f.FieldName, "price");

  // An item without a format is left alone.
  SetItemFontStyle(nullptr, 0, true);
  // A null item is accepted and ignored by every setter.
  SetItemUnderline(nullptr, fulSingle);
  SetItemHorAlignment(nullptr, halLeft);
  SetItemVertAlignment(nullptr, valCenter);
}
