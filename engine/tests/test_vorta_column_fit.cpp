// Fitting columns to a page: the widths and bands each set of rules gives.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "VortaColumnFit.h"

namespace {

// The bands as (column, width) pairs.
std::vector<std::vector<std::pair<int, int>>> Bands(const std::vector<TColumnFit>& columns, int available,
                                                    const TColumnFitRules& rules) {
  std::vector<std::vector<std::pair<int, int>>> r;
  for (const TColumnBand& band : FitColumns(columns, available, rules)) {
    r.emplace_back();
    for (const TFittedColumn& c : band) r.back().emplace_back(c.Column, c.Width);
  }
  return r;
}

TColumnFit Text(int natural, int minimum) { return TColumnFit{natural, minimum, true}; }
TColumnFit Number(int natural, int minimum) { return TColumnFit{natural, minimum, false}; }

TColumnFitRules Shares() { return {}; }
TColumnFitRules Proportional() {
  TColumnFitRules r;
  r.InProportion = true;
  return r;
}

struct FitCase {
  std::string name;
  std::vector<TColumnFit> columns;
  int available;
  TColumnFitRules rules;
  std::vector<std::vector<std::pair<int, int>>> bands;
};

class ColumnFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ColumnFit, GivesTheBandsAndWidthsOfItsRules) {
  const FitCase& c = GetParam();
  EXPECT_EQ(Bands(c.columns, c.available, c.rules), c.bands);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnFit,
    ::testing::Values(
        // Natural widths that fit are kept, whatever the rules.
        FitCase{"NaturalShares", {Number(100, 80), Text(300, 50)}, 400, Shares(), {{{0, 100}, {1, 300}}}},
        FitCase{"NaturalProportional", {Number(1000, 1000), Text(3000, 610)}, 4000, Proportional(),
                {{{0, 1000}, {1, 3000}}}},
        // The text columns grow from their narrowest by equal shares of the 200 the number leaves,
        // the one wanting less first: 50 + 30, 50 + 70.
        FitCase{"EqualShares", {Number(100, 80), Text(80, 50), Text(300, 50)}, 300, Shares(),
                {{{0, 100}, {1, 80}, {2, 120}}}},
        // In proportion to their natural widths: 6000 and 2000 share the 4000 the number leaves.
        FitCase{"InProportion", {Number(1000, 1000), Text(6000, 610), Text(2000, 610)}, 5000, Proportional(),
                {{{0, 1000}, {1, 3000}, {2, 1000}}}},
        // 1000 of 10000 would get 500, less than its narrowest: it keeps 610, the other the rest.
        FitCase{"InProportionNoneBelowItsNarrowest", {Text(9000, 610), Text(1000, 610)}, 5000, Proportional(),
                {{{0, 4390}, {1, 610}}}},
        // Narrowest widths beyond the page: bands at the narrowest, the first column again where it
        // leaves room, the numbers growing into what is left.
        FitCase{"BandsAtTheNarrowest", {Number(100, 100), Text(400, 150), Number(120, 100), Text(200, 150)}, 300,
                Shares(), {{{0, 100}, {1, 200}}, {{0, 100}, {2, 120}}, {{0, 100}, {3, 200}}}},
        // No columns: one empty band.
        FitCase{"NoColumns", {}, 1000, Proportional(), {{}}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

TEST(ColumnFit, OneBandWhereTheNarrowestWidthsFit) {
  const std::vector<TColumnFit> columns{Number(1000, 1000), Text(9000, 610), Text(700, 610)};
  EXPECT_TRUE(FitsOneBand(columns, 2220));
  EXPECT_FALSE(FitsOneBand(columns, 2219));
}

// A table fitted to a page: its orientation, bands with widths, and the number columns showing "###".
TColumnMeasure TextOf(int natural, int word, int caption = 0, int captionWord = 0) {
  TColumnMeasure m;
  m.Natural = natural;
  m.LongestWord = word;
  m.Caption = caption;
  m.CaptionWord = captionWord;
  return m;
}
TColumnMeasure NumberOf(int natural, int within = 0) {
  TColumnMeasure m;
  m.Natural = natural;
  m.Number = true;
  m.Fill = 30;
  m.Within = within;
  return m;
}
TColumnMeasure UserWidth(TColumnMeasure m, int width) {
  m.UserWidth = width;
  return m;
}
TColumnPage Page(int portrait, int landscape, bool mayTurn) { return TColumnPage{portrait, landscape, mayTurn, false}; }

struct TableCase {
  std::string name;
  std::vector<TColumnMeasure> columns;
  TColumnPage page;
  bool landscape;
  std::vector<std::vector<std::pair<int, int>>> bands;
  std::vector<char> filled;
};

class TableFit : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableFit, TurnsTheWidthsAndBandsItsMeasuresNeed) {
  const TableCase& c = GetParam();
  const TTableFit fit = FitTable(c.columns, c.page);
  EXPECT_EQ(fit.Landscape, c.landscape);
  std::vector<std::vector<std::pair<int, int>>> bands;
  for (const TColumnBand& band : fit.Bands) {
    bands.emplace_back();
    for (const TFittedColumn& f : band) bands.back().emplace_back(f.Column, f.Width);
  }
  EXPECT_EQ(bands, c.bands);
  EXPECT_EQ(fit.Filled, c.filled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableFit,
    ::testing::Values(
        TableCase{"NaturalWidthsUpright", {NumberOf(50), TextOf(100, 40)}, Page(300, 450, true), false,
                  {{{0, 50}, {1, 100}}}, {0, 0}},
        // The texts give way down to their longest words (80, 60), growing by equal shares of the 60 left.
        TableCase{"TextsNarrowedToTheirWordsUpright", {NumberOf(100), TextOf(400, 80), TextOf(300, 60)},
                  Page(300, 450, true), false, {{{0, 100}, {1, 110}, {2, 90}}}, {0, 0, 0}},
        // 100 + 3 x 90 is wider than the upright page: it turns, and the words keep whole.
        TableCase{"TurnsWhereTheWordsDoNotFitUpright",
                  {NumberOf(100), TextOf(400, 90), TextOf(400, 90), TextOf(400, 90)}, Page(300, 450, true), true,
                  {{{0, 100}, {1, 116}, {2, 117}, {3, 117}}}, {0, 0, 0, 0}},
        // The same where the page may not turn: bands upright, the first column in each.
        TableCase{"BandsUprightWhereThePageMayNotTurn",
                  {NumberOf(100), TextOf(400, 90), TextOf(400, 90), TextOf(400, 90)}, Page(300, 450, false), false,
                  {{{0, 100}, {1, 100}, {2, 100}}, {{0, 100}, {3, 200}}}, {0, 0, 0, 0}},
        // Turned and still too wide: bands that repeat the first column, no word broken.
        TableCase{"BandsTurnedRepeatTheFirstColumn",
                  {TextOf(60, 60), TextOf(400, 140), TextOf(400, 140), TextOf(400, 140), TextOf(400, 140),
                   TextOf(400, 140)},
                  Page(300, 450, true), true,
                  {{{0, 60}, {1, 195}, {2, 195}}, {{0, 60}, {3, 195}, {4, 195}}, {{0, 60}, {5, 390}}},
                  {0, 0, 0, 0, 0, 0}},
        // A word longer than a third of the page may break: the column keeps a third of it.
        TableCase{"WordsCappedAtAThirdOfThePage", {TextOf(1000, 500), TextOf(1000, 500), TextOf(1000, 500)},
                  Page(300, 450, false), false, {{{0, 100}, {1, 100}, {2, 100}}}, {0, 0, 0}},
        // A caption keeps its longest word (70) though its values are short; the others share the 20 left.
        TableCase{"CaptionsKeepTheirLongestWord",
                  {TextOf(20, 20, 70, 70), TextOf(400, 30), TextOf(400, 30), TextOf(400, 30), TextOf(400, 30),
                   TextOf(400, 30)},
                  Page(240, 450, false), false, {{{0, 70}, {1, 34}, {2, 34}, {3, 34}, {4, 34}, {5, 34}}},
                  {0, 0, 0, 0, 0, 0}},
        // A number that fits the page only alone is shown, in a band of its own.
        TableCase{"NumberThatFitsOnlyAloneIsShown", {NumberOf(100), NumberOf(280)}, Page(300, 450, false), false,
                  {{{0, 100}}, {{1, 280}}}, {0, 0}},
        // A number too wide for any page counts as "###": the band keeps id.
        TableCase{"NumberTooWideCountsAsFill", {NumberOf(40), NumberOf(2000), NumberOf(60)}, Page(300, 450, true),
                  false, {{{0, 40}, {1, 30}, {2, 60}}}, {0, 1, 0}},
        // ... or as the widest of its values that fits.
        TableCase{"NumberTooWideKeepsItsWidestThatFits", {NumberOf(40), NumberOf(2000, 120), NumberOf(60)},
                  Page(300, 450, true), false, {{{0, 40}, {1, 120}, {2, 60}}}, {0, 1, 0}},
        // Numbers at their types' limits in every column: each band still begins with the first.
        TableCase{"BandsOfNumbersKeepTheFirstColumn",
                  {NumberOf(40), NumberOf(2000, 200), NumberOf(2000, 200), NumberOf(2000, 200)},
                  Page(300, 450, true), true, {{{0, 40}, {1, 200}, {2, 200}}, {{0, 40}, {3, 200}}}, {0, 1, 1, 1}},
        // A number that fits only on the turned page turns it rather than showing "###".
        TableCase{"TurnsRatherThanHideANumber", {TextOf(50, 10), NumberOf(350)}, Page(300, 450, true), true,
                  {{{0, 50}, {1, 350}}}, {0, 0}},
        // A width the user set is kept; numbers wider than it show "###".
        TableCase{"UserWidthsAreKept", {UserWidth(NumberOf(80), 50), UserWidth(TextOf(200, 30), 70)},
                  Page(300, 450, true), false, {{{0, 50}, {1, 70}}}, {1, 0}},
        // Where there is no page (text files): the natural widths.
        TableCase{"NoPageKeepsNaturalWidths", {TextOf(12, 5, 4, 4), NumberOf(7), TextOf(0, 0, 3, 3)},
                  Page(INT_MAX, INT_MAX, false), false, {{{0, 12}, {1, 7}, {2, 3}}}, {0, 0, 0}},
        TableCase{"NoColumns", {}, Page(300, 450, true), false, {{}}, {}}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return info.param.name; });

TEST(TableFit, TellsWhichColumnsWrap) {
  const TTableFit fit = FitTable({NumberOf(100), TextOf(400, 80), TextOf(50, 20, 60, 30)}, Page(300, 450, false));
  EXPECT_EQ(fit.Widths, (std::vector<int>{100, 140, 60}));
  EXPECT_EQ(fit.Wraps, (std::vector<char>{0, 1, 0}));
}

}  // namespace
