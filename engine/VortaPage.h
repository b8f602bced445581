// Page orientation shared by the exporters that lay out pages (RTF, PDF).
// The ordinal is stored in settings and option templates: keep the order.
#pragma once

#include <cstdint>

enum TVortaPageOrientation : std::uint8_t { poPortrait = 0, poLandscape = 1 };
