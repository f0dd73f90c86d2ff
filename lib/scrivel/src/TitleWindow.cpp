#include "TitleWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// How many frames' pixels a canvas, and a window, may hold.
constexpr std::int64_t kFramesOfPixels = 2;
// How many times the frame's width and height together a canvas's width and height may be:
// a turned title is drawn from a picture as large as its turned bounding box, which grows with
// the square of that sum.
constexpr std::int64_t kFramesOfOutline = 3;
// Pixels kept beyond the frame on every side, for the blur of the "Blurring" animation (20
// pixels at most) and the neighbours a turned copy samples.
constexpr std::int64_t kMargin = 32;

// Twice the distance from `stand` (held within 0 .. size) to the far edge, the margin beyond.
std::int64_t Reach(std::int64_t size, std::int64_t stand) {
    const std::int64_t at = std::clamp<std::int64_t>(stand, 0, size);
    return 2 * (std::max(at, size - at) + kMargin);
}

// A length times a factor below 1, at least one pixel.
std::int64_t Shrunk(std::int64_t length, double factor) {
    return std::max<std::int64_t>(1,
                                  static_cast<std::int64_t>(static_cast<double>(length) * factor));
}

}  // namespace

TitleWindow FitTitleWindow(INT canvasWidth, INT canvasHeight, INT frameWidth, INT frameHeight,
                           INT standX, INT standY) {
    const std::int64_t w = std::max(canvasWidth, 0), h = std::max(canvasHeight, 0);
    const std::int64_t W = std::max(frameWidth, 0), H = std::max(frameHeight, 0);
    const std::int64_t most = kFramesOfPixels * W * H;
    if (w * h <= most && w + h <= kFramesOfOutline * (W + H))
        return {0, 0, canvasWidth, canvasHeight};
    std::int64_t width = std::min(w, Reach(W, standX));
    std::int64_t height = std::min(h, Reach(H, standY));
    if (width * height > most) {
        const double fit =
            std::sqrt(static_cast<double>(most) / static_cast<double>(width * height));
        width = Shrunk(width, fit);
        height = Shrunk(height, fit);
    }
    return {static_cast<INT>(w / 2 - width / 2), static_cast<INT>(h / 2 - height / 2),
            static_cast<INT>(width), static_cast<INT>(height)};
}
