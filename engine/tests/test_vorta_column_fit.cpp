// Fitting columns to a page: the widths and bands each set of rules gives.
#include <gtest/gtest.h>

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
  r.InProportion = r.CappedBands = true;
  r.BandMinimum = 610;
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
        // Capped bands: texts at most a quarter (1000), numbers what the first (a number, at most half)
        // leaves, every column at least 610; every band begins with the first column.
        FitCase{"CappedBands",
                {Number(2500, 2500), Text(5000, 610), Number(3500, 3500), Number(1500, 1500), Text(300, 610)}, 4000,
                Proportional(), {{{0, 2000}, {1, 1000}}, {{0, 2000}, {2, 2000}}, {{0, 2000}, {3, 1500}}, {{0, 2000}, {4, 610}}}},
        // No columns: one empty band.
        FitCase{"NoColumns", {}, 1000, Proportional(), {{}}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

TEST(ColumnFit, OneBandWhereTheNarrowestWidthsFit) {
  const std::vector<TColumnFit> columns{Number(1000, 1000), Text(9000, 610), Text(700, 610)};
  EXPECT_TRUE(FitsOneBand(columns, 2220));
  EXPECT_FALSE(FitsOneBand(columns, 2219));
}

}  // namespace
