#include "VortaColumnFit.h"

#include <algorithm>

namespace {

int Narrowest(const TColumnFit& c, int available) { return std::clamp(std::min(c.Natural, c.Minimum), 0, available); }

// Shares room among columns already at their narrowest widths: each may grow by up to its natural
// width; those wanting less than an equal share get what they want, the others equal shares.
void ShareGrowth(const std::vector<TColumnFit>& columns, std::vector<TFittedColumn*>& growing, long long room) {
  auto want = [&](const TFittedColumn* c) {
    return static_cast<long long>(columns[static_cast<std::size_t>(c->Column)].Natural) - c->Width;
  };
  std::stable_sort(growing.begin(), growing.end(),
                   [&](const TFittedColumn* a, const TFittedColumn* b) { return want(a) < want(b); });
  long long left = static_cast<long long>(growing.size());
  for (TFittedColumn* c : growing) {
    const long long share = room > 0 ? room / left : 0;
    const long long grow = std::min(want(c), share);
    c->Width += static_cast<int>(grow);
    room -= grow;
    --left;
  }
}

// Narrows the flexible columns in proportion to their natural widths so that they fill room; one
// that would get narrower than its narrowest width keeps that, and the others share what is left.
void ShareInProportion(const std::vector<TColumnFit>& columns, std::vector<TFittedColumn*>& flexible, long long room,
                       int available) {
  std::vector<bool> pinned(flexible.size(), false);
  auto fit = [&](std::size_t k) -> const TColumnFit& { return columns[static_cast<std::size_t>(flexible[k]->Column)]; };
  for (bool changed = true; changed;) {
    changed = false;
    long long rest = room, share = 0;
    for (std::size_t k = 0; k < flexible.size(); ++k) {
      if (pinned[k]) rest -= Narrowest(fit(k), available);
      else share += fit(k).Natural;
    }
    for (std::size_t k = 0; k < flexible.size(); ++k) {
      if (pinned[k]) continue;
      const long long w = share > 0 ? static_cast<long long>(fit(k).Natural) * rest / share : 0;
      if (w < Narrowest(fit(k), available)) {
        pinned[k] = true;
        changed = true;
      }
      flexible[k]->Width = static_cast<int>(w);
    }
  }
  for (std::size_t k = 0; k < flexible.size(); ++k)
    if (pinned[k]) flexible[k]->Width = Narrowest(fit(k), available);
}

// The widths of one band's columns: their natural widths where these fit. Else the flexible columns
// give way first, sharing the room the others leave; where that is less than their narrowest, the
// other columns give way too, down to their narrowest widths.
void FitBand(const std::vector<TColumnFit>& columns, int available, bool inProportion, TColumnBand& band) {
  long long natural = 0, fixedNatural = 0, flexibleNarrowest = 0;
  for (TFittedColumn& c : band) {
    const TColumnFit& f = columns[static_cast<std::size_t>(c.Column)];
    c.Width = std::min(f.Natural, available);
    natural += c.Width;
    if (f.Flexible) flexibleNarrowest += Narrowest(f, available);
    else fixedNatural += c.Width;
  }
  if (natural <= available) return;
  std::vector<TFittedColumn*> flexible, fixed;
  for (TFittedColumn& c : band) {
    const TColumnFit& f = columns[static_cast<std::size_t>(c.Column)];
    (f.Flexible ? flexible : fixed).push_back(&c);
  }
  if (fixedNatural + flexibleNarrowest <= available) {
    if (inProportion) {
      ShareInProportion(columns, flexible, available - fixedNatural, available);
      return;
    }
    for (TFittedColumn* c : flexible) c->Width = Narrowest(columns[static_cast<std::size_t>(c->Column)], available);
    ShareGrowth(columns, flexible, available - fixedNatural - flexibleNarrowest);
    return;
  }
  long long used = 0;
  for (TFittedColumn& c : band) {
    c.Width = Narrowest(columns[static_cast<std::size_t>(c.Column)], available);
    used += c.Width;
  }
  ShareGrowth(columns, fixed, available - used);
}

// Places the columns, at the given widths, in bands of at most `available`: a column that does not
// fit the band begins another, after the first column where that leaves room for it.
std::vector<TColumnBand> PlaceInBands(const std::vector<int>& widths, int available) {
  std::vector<TColumnBand> bands(1);
  long long used = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const int w = widths[i];
    if (!bands.back().empty() && used + w > available) {
      bands.emplace_back();
      used = 0;
      if (static_cast<long long>(widths[0]) + w <= available) {
        bands.back().push_back(TFittedColumn{0, 0});
        used = widths[0];
      }
    }
    bands.back().push_back(TFittedColumn{static_cast<int>(i), 0});
    used += w;
  }
  return bands;
}

}  // namespace

std::vector<TColumnBand> FitColumns(const std::vector<TColumnFit>& columns, int available,
                                    const TColumnFitRules& rules) {
  available = std::max(available, 1);
  std::vector<int> narrowest(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) narrowest[i] = Narrowest(columns[i], available);
  std::vector<TColumnBand> bands = PlaceInBands(narrowest, available);
  for (TColumnBand& band : bands) FitBand(columns, available, rules.InProportion, band);
  return bands;
}

bool FitsOneBand(const std::vector<TColumnFit>& columns, long long available) {
  long long total = 0;
  for (const TColumnFit& c : columns) total += std::max(0, std::min(c.Natural, c.Minimum));
  return total <= available;
}

int TColumnPage::NumberLimit() const { return std::max(Portrait, MayTurn ? Landscape : 0) / 2; }

namespace {

// The columns' natural and narrowest widths on a page `available` wide, and which number columns
// show "###" there.
struct TPrepared {
  std::vector<TColumnFit> Fit;
  std::vector<char> Filled;
  std::vector<int> Values;   // a number column: the width its shown values take
  std::vector<int> OneLine;  // the width its values and caption take on one line
};

TPrepared Prepare(const std::vector<TColumnMeasure>& columns, int available) {
  TPrepared r;
  const std::size_t n = columns.size();
  r.Fit.resize(n);
  r.Filled.assign(n, 0);
  r.Values.assign(n, 0);
  r.OneLine.assign(n, 0);
  const int third = std::max(available / 3, 1);
  for (std::size_t i = 0; i < n; ++i) {
    const TColumnMeasure& c = columns[i];
    TColumnFit& f = r.Fit[i];
    const int captionWord = std::min(std::max(c.CaptionWord, 0), third);
    if (c.UserWidth >= 0) {
      f.Natural = f.Minimum = c.UserWidth;
      r.Filled[i] = c.Number && c.Natural > c.UserWidth;
      r.Values[i] = c.Number ? std::min(c.Natural, c.UserWidth) : 0;
      r.OneLine[i] = std::max({c.Number ? r.Values[i] : c.Natural, c.Caption, 0});
      continue;
    }
    if (!c.Number) {
      f.Flexible = true;
      f.Natural = std::max({c.Natural, c.Caption, 0});
      const int word = std::max(std::min(std::max(c.LongestWord, 0), third), captionWord);
      f.Minimum = std::max(word, c.Least);
      r.OneLine[i] = f.Natural;
      continue;
    }
    // The widest a number can be: the page (a band of its own where it leaves no room for the first
    // column); the first column itself half of it where there are others.
    int limit = available;
    if (i == 0 && n > 1) limit /= 2;
    int values = std::max(c.Natural, 0);
    if (values > limit) {
      values = std::max(c.Within <= limit ? c.Within : 0, c.Fill);
      r.Filled[i] = c.Natural > values;
    }
    r.Values[i] = values;
    f.Minimum = std::max(values, captionWord);
    f.Natural = std::max({values, c.Caption, f.Minimum});
    r.OneLine[i] = f.Natural;
  }
  return r;
}

}  // namespace

TTableFit FitTable(const std::vector<TColumnMeasure>& columns, const TColumnPage& page) {
  TTableFit r;
  const int portrait = std::max(page.Portrait, 1);
  const int landscape = std::max(page.Landscape, 1);
  TPrepared use = Prepare(columns, portrait);
  if (page.MayTurn) {
    // The page turns where the columns do not fit it upright at their narrowest, or where a number
    // would show "###" upright but not turned.
    TPrepared turned = Prepare(columns, landscape);
    if (!FitsOneBand(use.Fit, portrait) || use.Filled != turned.Filled) {
      use = std::move(turned);
      r.Landscape = true;
    }
  }
  const int available = r.Landscape ? landscape : portrait;
  TColumnFitRules rules;
  rules.InProportion = page.InProportion;
  r.Bands = FitColumns(use.Fit, available, rules);
  const std::size_t n = columns.size();
  r.Widths.assign(n, 0);
  r.Wraps.assign(n, 0);
  std::vector<char> placed(n, 0);
  for (const TColumnBand& band : r.Bands)
    for (const TFittedColumn& c : band) {
      const std::size_t k = static_cast<std::size_t>(c.Column);
      if (c.Width < use.OneLine[k]) r.Wraps[k] = 1;
      // A number column narrower than its values (alone wider than the page).
      if (c.Width < use.Values[k]) use.Filled[k] = 1;
      if (placed[k]) continue;
      placed[k] = 1;
      r.Widths[k] = c.Width;
    }
  r.Filled = std::move(use.Filled);
  return r;
}
