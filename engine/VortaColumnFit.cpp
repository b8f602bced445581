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

// The widths of one band's columns: their natural widths where these fit. Else the flexible columns
// give way first, sharing the room the others leave; where that is less than their narrowest, the
// other columns give way too, down to their narrowest widths.
void FitBand(const std::vector<TColumnFit>& columns, int available, TColumnBand& band) {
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

}  // namespace

std::vector<TColumnBand> FitColumns(const std::vector<TColumnFit>& columns, int available) {
  available = std::max(available, 1);
  std::vector<TColumnBand> bands(1);
  long long used = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int w = Narrowest(columns[i], available);
    if (!bands.back().empty() && used + w > available) {
      bands.emplace_back();
      used = 0;
      // The first column again, where it leaves room for this one.
      const int first = Narrowest(columns[0], available);
      if (static_cast<long long>(first) + w <= available) {
        bands.back().push_back(TFittedColumn{0, 0});
        used = first;
      }
    }
    bands.back().push_back(TFittedColumn{static_cast<int>(i), 0});
    used += w;
  }
  for (TColumnBand& band : bands) FitBand(columns, available, band);
  return bands;
}
