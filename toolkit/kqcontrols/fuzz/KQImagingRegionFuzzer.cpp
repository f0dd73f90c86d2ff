// Region building and stretching on any bytes: the first bytes choose the sizes, rectangles,
// margins, key and stretch mode; the rest are the pixels of a 32-bit bitmap. A region is made
// from the bitmap, rescaled to a target with margins, and the bitmap is stretched and drawn as a
// nine-slice skin into a target section.
#include "kqcontrols/BmpUtils.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    int Next(int low, int high) {
        const int value = m_position < m_size ? m_data[m_position++] : 0;
        return low + value % (high - low + 1);
    }
    std::uint32_t Pixel() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | std::uint32_t(Next(0, 255));
        return value;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    const int width = bytes.Next(1, 24);
    const int height = bytes.Next(1, 24);
    TBitmap bitmap;
    bitmap.SetPixelFormat(bytes.Next(0, 1) ? pf32bit : pf24bit);
    bitmap.SetSize(width, height);
    const int pixelBytes = bitmap.PixelFormat() == pf32bit ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < width * pixelBytes; ++x) row[x] = std::uint8_t(bytes.Next(0, 255));
    }
    const TRect source{bytes.Next(-4, 8), bytes.Next(-4, 8), bytes.Next(-4, 30),
                       bytes.Next(-4, 30)};
    const TColor key = bytes.Next(0, 1) ? clNone : TColor(bytes.Pixel() & 0xFFFFFF);
    const TSkinMargins sourceMargins{bytes.Next(-2, 12), bytes.Next(-2, 12), bytes.Next(-2, 12),
                                     bytes.Next(-2, 12)};
    const TSkinMargins destMargins{bytes.Next(-2, 12), bytes.Next(-2, 12), bytes.Next(-2, 12),
                                   bytes.Next(-2, 12)};
    const int targetWidth = bytes.Next(-3, 40);
    const int targetHeight = bytes.Next(-3, 40);
    if (RGNDATA* region = CreateRegionDataFromBitmap(&bitmap, source, key)) {
        StretchRegionData(region, source, sourceMargins, destMargins, targetWidth, targetHeight);
        if (const HRGN rebuilt = ExtCreateRegion(nullptr, RegionDataSize(region), region))
            DeleteObject(rebuilt);
        std::free(region);
    }
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(32, 32);
    const HDC dest = target.Canvas()->Handle();
    SetStretchBltMode(dest, bytes.Next(1, 4));
    const TRect rect{bytes.Next(-8, 40), bytes.Next(-8, 40), bytes.Next(-8, 40),
                     bytes.Next(-8, 40)};
    const TRect clip{bytes.Next(-8, 40), bytes.Next(-8, 40), bytes.Next(-8, 40),
                     bytes.Next(-8, 40)};
    DrawSkinBitmapHandle(dest, rect, bitmap.Handle(), source, sourceMargins, destMargins,
                         BYTE(bytes.Next(0, 3)), key, BYTE(bytes.Next(0, 8)),
                         bytes.Next(0, 1) ? &clip : nullptr);
    return 0;
}
