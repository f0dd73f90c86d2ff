// The frame delays a GIF file stores, in hundredths of a second, read from its graphic control
// extensions: one per image, 0 for an image without one. The decoder rounds delays for showing;
// callers want the stored values.
#pragma once

#include <string_view>
#include <vector>

namespace gdiplus {

std::vector<int> GifFrameDelays(std::string_view bytes);

}  // namespace gdiplus
