// Reading a region handle's rectangles.
#pragma once

#include "gdi/Gdi.h"

#include <vector>

// The rectangles of a region, in its own (pixel) coordinates; none for an empty or unknown one.
std::vector<RECT> RegionRects(HRGN region);
