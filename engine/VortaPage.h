// Page orientation shared by the exporters that lay out pages (RTF, PDF).
// The ordinal is stored in settings and option templates: keep the order.
#pragma once

#include <cstdint>
#include <utility>

enum TVortaPageOrientation : std::uint8_t { poPortrait = 0, poLandscape = 1 };

// Turns a page to the orientation `to` from the other one: width and height change places and the
// margins turn with the page (to landscape, the bottom margin becomes the left one, the left the
// top, the top the right and the right the bottom; back to portrait the other way round).
inline void TurnPage(TVortaPageOrientation to, int& width, int& height, int& marginLeft, int& marginRight,
                     int& marginTop, int& marginBottom) {
  std::swap(width, height);
  const int left = marginLeft, right = marginRight, top = marginTop, bottom = marginBottom;
  if (to == poLandscape) {
    marginLeft = bottom;
    marginRight = top;
    marginTop = left;
    marginBottom = right;
  } else {
    marginLeft = top;
    marginRight = bottom;
    marginTop = right;
    marginBottom = left;
  }
}
