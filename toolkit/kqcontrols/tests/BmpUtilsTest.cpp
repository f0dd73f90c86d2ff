// Regions from skin images, exact rectangle copies, clipped alpha writes, greyscale, and 32-bit
// bitmaps as GDI+ bitmaps.
#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/GPObjects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Each test builds a tiny bitmap whose pixels are known, runs one bitmap helper on it and reads
// the result back through scan lines, region data or GDI+. Most 32-bit pictures come from one
// builder, which takes pixels row by row from the top and derives the height from the list length,
// so that length should be a multiple of the width. Regions are examined by point, by rectangle
// list or by bounding box, and the test that receives one deletes it.
std::unique_ptr<TBitmap> Bitmap32(const std::vector<std::uint32_t>& pixels, int width) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(width, int(pixels.size()) / width);
    for (int y = 0; y < bitmap->Height(); ++y) {
        auto* row = static_cast<std::uint32_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < width; ++x) row[x] = pixels[std::size_t(y * width + x)];
    }
    return bitmap;
}

// The first GetRegionData call, without a buffer, returns the size needed and the second fills the
// block. Storing it as 64-bit words keeps the RGNDATA header aligned, and the extra word covers a
// size that is not a multiple of 8.
std::vector<RECT> RectanglesOf(HRGN region) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<std::uint64_t> block(size / 8 + 1);
    auto* data = reinterpret_cast<RGNDATA*>(block.data());
    GetRegionData(region, size, data);
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    return std::vector<RECT>(rects, rects + data->rdh.nCount);
}

bool Inside(HRGN region, int x, int y) {
    return PtInRegion(region, x, y) != FALSE;
}

// Pixels are 0xAARRGGBB. The first two differ only in alpha, so a colour test cannot tell them
// apart. Magenta has equal red and blue, so it reads the same in a COLORREF's opposite byte order.
constexpr std::uint32_t O = 0xFF336699;  // opaque
constexpr std::uint32_t T = 0x00336699;  // transparent by alpha
constexpr std::uint32_t K = 0xFFFF00FF;  // the key colour, magenta

}  // namespace

TEST(CreateRegionFromBitmap, AlphaOrKeyDecidesWhichPixelsAreCutOut) {
    // Rounded corners by alpha; one magenta pixel inside.
    auto bitmap = Bitmap32({T, O, O, T,  //
                            O, K, O, O,  //
                            T, O, O, O},
                           4);
    const HRGN byAlpha = CreateRegionFromBitmap(bitmap.get(), TRect{0, 0, 4, 3}, clNone);
    ASSERT_NE(byAlpha, nullptr);
    EXPECT_FALSE(Inside(byAlpha, 0, 0));
    EXPECT_FALSE(Inside(byAlpha, 3, 0)) << "a row ending transparent loses its last pixel";
    EXPECT_TRUE(Inside(byAlpha, 1, 1)) << "alpha mode ignores colours";
    EXPECT_TRUE(Inside(byAlpha, 3, 2)) << "an opaque last pixel after a transparent run stays";
    DeleteObject(byAlpha);

    const HRGN byKey =
        CreateRegionFromBitmap(bitmap.get(), TRect{0, 0, 4, 3}, TColor(RGB(255, 0, 255)));
    ASSERT_NE(byKey, nullptr);
    EXPECT_TRUE(Inside(byKey, 0, 0)) << "a key ignores alpha";
    EXPECT_FALSE(Inside(byKey, 1, 1));
    // Row 0 is one run, row 1 splits into two around the magenta pixel, and row 2 is one run: 1 +
    // 2 + 1 = 4.
    EXPECT_EQ(RectanglesOf(byKey).size(), 4u) << "whole runs, not single pixels";
    DeleteObject(byKey);

    // Relative to the rectangle's corner, which may reach past the bitmap.
    const HRGN part = CreateRegionFromBitmap(bitmap.get(), TRect{2, 1, 6, 3}, clNone);
    ASSERT_NE(part, nullptr);
    RECT box{};
    GetRgnBox(part, &box);
    EXPECT_EQ(box.left, 0);
    // The rectangle spans columns 2 to 5 but the bitmap ends after column 3, so a right edge of 4
    // means the columns beyond the bitmap count as part of the region.
    EXPECT_EQ(box.right, 4);
    DeleteObject(part);

    TBitmap mono;
    mono.SetPixelFormat(pf8bit);
    mono.SetSize(2, 2);
    EXPECT_EQ(CreateRegionFromBitmap(&mono, TRect{0, 0, 2, 2}, clNone), nullptr);
    EXPECT_EQ(CreateRegionFromBitmap(nullptr, TRect{0, 0, 2, 2}, clNone), nullptr);
    EXPECT_EQ(RegionDataSize(nullptr), 0u);
}

TEST(CopyBitmapRect, CopiesExactlyTheRectangleAtEveryDepth) {
    for (const TPixelFormat format : {pf1bit, pf8bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(int(format));
        TBitmap source;
        source.SetPixelFormat(format);
        source.SetSize(20, 3);
        const int depth = format == pf1bit ? 1 : format == pf8bit ? 8 : format == pf24bit ? 24 : 32;
        // Rows are padded to 32 bits: 20 pixels at 1 bit take 4 bytes, at 24 bits 60.
        const int rowBytes = ((20 * depth + 31) & ~31) / 8;
        for (int y = 0; y < 3; ++y) {
            auto* row = static_cast<BYTE*>(source.ScanLine(y));
            // Neighbouring bytes differ by 13 and rows by 71, modulo 256, so a copy shifted by a
            // byte or a row shows up.
            for (int i = 0; i < rowBytes; ++i) row[i] = BYTE(y * 71 + i * 13 + 1);
        }
        TBitmap dest;
        // Starts at column 9, which is not on a byte boundary at 1 bit.
        ASSERT_TRUE(CopyBitmapRect(&source, TRect{9, 1, 14, 3}, &dest));
        EXPECT_EQ(dest.Width(), 5);
        EXPECT_EQ(dest.Height(), 2);
        EXPECT_EQ(dest.PixelFormat(), format);
        for (int y = 0; y < 2; ++y) {
            const auto* from = static_cast<const BYTE*>(source.ScanLine(y + 1));
            const auto* to = static_cast<const BYTE*>(dest.ScanLine(y));
            for (int x = 0; x < 5; ++x) {
                // Bits are numbered from the left, highest bit of a byte first. At 1 bit, pixel 0
                // compares source bit 9 (byte 1, shift 6) with destination bit 0 (byte 0, shift
                // 7). Row padding in the copy is not compared.
                const int bit = (9 + x) * depth;
                for (int b = 0; b < depth; ++b) {
                    const int fromBit = bit + b;
                    const int toBit = x * depth + b;
                    ASSERT_EQ((from[fromBit / 8] >> (7 - fromBit % 8)) & 1,
                              (to[toBit / 8] >> (7 - toBit % 8)) & 1)
                        << "pixel " << x << " row " << y;
                }
            }
        }
    }
    TBitmap device;
    device.SetSize(2, 2);
    TBitmap dest;
    EXPECT_FALSE(CopyBitmapRect(&device, TRect{0, 0, 1, 1}, &dest)) << "device-dependent";
}

TEST(SetBitmapAlphaRect, WritesOnlyInsideTheBitmap) {
    auto bitmap = Bitmap32({O, O, O, O}, 2);
    // Clipped to the 2 x 2 bitmap, this leaves just the pixel at column 1, row 0, as right and
    // bottom are exclusive.
    SetBitmapAlphaRect(bitmap.get(), TRect{1, -5, 40, 1}, 0x12);
    EXPECT_EQ(static_cast<std::uint32_t*>(bitmap->ScanLine(0))[0], O);
    EXPECT_EQ(static_cast<std::uint32_t*>(bitmap->ScanLine(0))[1], 0x12336699u);
    EXPECT_EQ(static_cast<std::uint32_t*>(bitmap->ScanLine(1))[1], O);
    SetBitmapAlpha(bitmap.get(), 0x34);
    EXPECT_EQ(static_cast<std::uint32_t*>(bitmap->ScanLine(1))[0], 0x34336699u);
}

TEST(GrayscaleBitmap, WeightsAndKeyAndAlpha) {
    // Both pixels have alpha 0x80, so the second matches the key by colour alone.
    auto bitmap = Bitmap32({0x80FF0000, 0x80FF00FF}, 2);
    GrayscaleBitmap(bitmap.get(), TColor(RGB(255, 0, 255)));
    const auto* row = static_cast<const std::uint32_t*>(bitmap->ScanLine(0));
    EXPECT_EQ(row[0], 0x804D4D4Du) << "(255 x 77 + 128) shr 8 = 77, alpha kept";
    EXPECT_EQ(row[1], 0x80FF00FFu) << "the key colour stays";
}

TEST(HBitmapToGPBitmap, OnlyThirtyTwoBitBitmapsBecomeGdiPlusBitmapsWithTheirAlpha) {
    // One column of two rows exposes a vertical flip, and colour under zero alpha would be lost if
    // the pixels were premultiplied on the way.
    auto bitmap = Bitmap32({0x80112233, 0x00445566}, 1);
    TGPBitmap* converted = nullptr;
    ASSERT_TRUE(HBitmapToGPBitmap(bitmap->Handle(), converted));
    // The caller owns the converted bitmap, and the holder frees it when the test ends.
    std::unique_ptr<TGPBitmap> holder(converted);
    ARGB top = 0, bottom = 0;
    GdipBitmapGetPixel(converted->NativeBitmap(), 0, 0, &top);
    GdipBitmapGetPixel(converted->NativeBitmap(), 0, 1, &bottom);
    EXPECT_EQ(top, 0x80112233u);
    EXPECT_EQ(bottom, 0x00445566u);

    TBitmap rgb;
    rgb.SetPixelFormat(pf24bit);
    rgb.SetSize(2, 2);
    // This made-up address is only compared, never dereferenced. Unlike null, it shows that a
    // failed conversion leaves the output argument alone.
    auto* untouched = reinterpret_cast<TGPBitmap*>(0x1234);
    EXPECT_FALSE(HBitmapToGPBitmap(rgb.Handle(), untouched));
    EXPECT_EQ(untouched, reinterpret_cast<TGPBitmap*>(0x1234));
}
