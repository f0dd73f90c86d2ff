// Start-up and shut-down, and what every part shares: the started flag, the colour cube, the
// frame size limits.
#include "GdiPlusObjects.h"

#include <QImageReader>

#include <atomic>

namespace {

// Counts starts not yet matched by a shutdown, so the library stays started until the last user
// leaves.
std::atomic<int> g_starts{0};
// Begins at 1 because GdiplusShutdown ignores a token of 0.
std::atomic<ULONG_PTR> g_nextToken{1};

// Qt refuses to decode more than this many megabytes; our own limits are checked first.
constexpr int kDecoderAllocationLimitMb = 2048;

}  // namespace

namespace gdiplus {

bool Started() {
    return g_starts.load() > 0;
}

const QList<QRgb>& ColourCube() {
    static const QList<QRgb> cube = [] {
        QList<QRgb> colours;
        // The entry for levels r, g and b lands at r * 36 + g * 6 + b, the formula CubeIndex
        // relies on. The 216 colours are followed by 40 black entries.
        for (int red = 0; red < 6; ++red) {
            for (int green = 0; green < 6; ++green) {
                for (int blue = 0; blue < 6; ++blue)
                    colours.append(qRgb(red * 51, green * 51, blue * 51));
            }
        }
        while (colours.size() < 256) colours.append(qRgb(0, 0, 0));
        return colours;
    }();
    return cube;
}

bool FrameTooLarge(std::int64_t width, std::int64_t height, PixelFormat format) {
    if (width <= 0 || height <= 0) return false;
    if (width > kMaxFramePixels || height > kMaxFramePixels) return true;
    const std::int64_t pixels = width * height;
    // At least 32 bits a pixel are counted, since frames with fewer may be held as ARGB: 100 by
    // 100 at 24 bits counts as 40,000 bytes.
    const std::int64_t bytes = pixels * std::max(DepthOf(format), 32) / 8;
    return pixels > kMaxFramePixels || bytes > kMaxFrameBytes;
}

}  // namespace gdiplus

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                        GdiplusStartupOutput* output) {
    if (token == nullptr || input == nullptr) return InvalidParameter;
    if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
    if (input->SuppressBackgroundThread && output == nullptr) return InvalidParameter;
    if (output != nullptr) *output = GdiplusStartupOutput{nullptr, nullptr};
    // This limit is static in Qt and so applies to every QImageReader in the process.
    QImageReader::setAllocationLimit(kDecoderAllocationLimitMb);
    *token = g_nextToken.fetch_add(1);
    g_starts.fetch_add(1);
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
    if (token == 0) return;
    int starts = g_starts.load();
    // A failed exchange reloads `starts`, so the test for zero is repeated. A plain decrement
    // could take the count below zero after a surplus shutdown, and the next start would then not
    // register.
    while (starts > 0 && !g_starts.compare_exchange_weak(starts, starts - 1)) {
    }
}
