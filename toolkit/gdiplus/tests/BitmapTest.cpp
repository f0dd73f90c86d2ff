// Bitmaps: new ones, locked pixels in each lock format, and the way to and from GDI bitmaps.
#include "GdiPlusFixtures.h"

#include <memory>

using namespace gdiplustest;

namespace {

class Bitmaps : public Started {};

// Lets the holder dispose of its bitmap even when a failing ASSERT leaves the test early.
struct DisposeBitmap {
    void operator()(GpBitmap* bitmap) const {
        GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
    }
};
using BitmapHolder = std::unique_ptr<GpBitmap, DisposeBitmap>;

// Stride 0 and no scan pointer leave the pixel memory to the library. EXPECT is used because
// ASSERT cannot appear in a function that returns a value; on failure the holder is simply empty.
BitmapHolder NewBitmap(int width, int height, PixelFormat format) {
    GpBitmap* bitmap = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, 0, format, nullptr, &bitmap), Ok);
    return BitmapHolder(bitmap);
}

// Only lends the pointer: the holder still owns the bitmap and must outlive its use.
GpImage* AsImage(const BitmapHolder& bitmap) {
    return reinterpret_cast<GpImage*>(bitmap.get());
}

}  // namespace

TEST_F(Bitmaps, NewBitmapsAreZeroFilledAndIndexedOnesGetTheColourCube) {
    BitmapHolder argb = NewBitmap(3, 2, PixelFormat32bppARGB);
    EXPECT_EQ(Pixels(AsImage(argb)), std::vector<ARGB>(6, 0));

    BitmapHolder indexed = NewBitmap(3, 2, PixelFormat8bppIndexed);
    INT size = 0;
    ASSERT_EQ(GdipGetImagePaletteSize(AsImage(indexed), &size), Ok);
    // Eight bytes for the palette's flags and count, then 256 entries of four bytes: 1032 in
    // total.
    ASSERT_EQ(size, 8 + 256 * 4);
    std::vector<BYTE> block(static_cast<std::size_t>(size));
    auto* palette = reinterpret_cast<ColorPalette*>(block.data());
    ASSERT_EQ(GdipGetImagePalette(AsImage(indexed), palette, size), Ok);
    EXPECT_EQ(palette->Entries[0], 0xFF000000u);
    EXPECT_EQ(palette->Entries[1], 0xFF000033u);   // blue steps fastest
    EXPECT_EQ(palette->Entries[6], 0xFF003300u);   // then green
    // Index 36 is one red step, 1 * 36 + 0 * 6 + 0, and a step is 51, or 0x33. Index 215 is the
    // last cube colour and 255 belongs to the black padding.
    EXPECT_EQ(palette->Entries[36], 0xFF330000u);  // then red
    EXPECT_EQ(palette->Entries[215], 0xFFFFFFFFu);
    EXPECT_EQ(palette->Entries[255], 0xFF000000u);
}

TEST_F(Bitmaps, LockFormatsGiveTheDocumentedBytes) {
    BitmapHolder bitmap = NewBitmap(2, 1, PixelFormat32bppARGB);
    BitmapData data{};
    const GpRect all{0, 0, 2, 1};
    ASSERT_EQ(
        GdipBitmapLockBits(bitmap.get(), &all, ImageLockModeWrite, PixelFormat32bppARGB, &data),
        Ok);
    auto* row = static_cast<ARGB*>(data.Scan0);
    // One half-transparent pixel and one fully clear pixel that still has colour, so the cases can
    // tell dropped alpha from premultiplied alpha.
    row[0] = 0x80FF4020;
    row[1] = 0x00102030;
    ASSERT_EQ(GdipBitmapUnlockBits(bitmap.get(), &data), Ok);

    // The bytes are listed in memory order: blue, green, red, then alpha. For the premultiplied
    // case alpha 0x80 halves each channel, so 0x40 becomes 64 * 128 / 255 = 32, or 0x20, and the
    // clear pixel becomes all zeros. The two RGB formats keep that pixel's colour, because they
    // ignore alpha instead of applying it.
    struct Case {
        PixelFormat format;
        std::vector<BYTE> bytes;
    } cases[] = {
        {PixelFormat32bppARGB, {0x20, 0x40, 0xFF, 0x80, 0x30, 0x20, 0x10, 0x00}},
        {PixelFormat32bppRGB, {0x20, 0x40, 0xFF, 0xFF, 0x30, 0x20, 0x10, 0xFF}},
        {PixelFormat32bppPARGB, {0x10, 0x20, 0x80, 0x80, 0, 0, 0, 0}},
        {PixelFormat24bppRGB, {0x20, 0x40, 0xFF, 0x30, 0x20, 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(GdipBitmapLockBits(bitmap.get(), &all, ImageLockModeRead, c.format, &data), Ok);
        const auto* bytes = static_cast<const BYTE*>(data.Scan0);
        EXPECT_EQ(std::vector<BYTE>(bytes, bytes + c.bytes.size()), c.bytes);
        EXPECT_EQ(data.PixelFormat, c.format);
        ASSERT_EQ(GdipBitmapUnlockBits(bitmap.get(), &data), Ok);
    }
}

TEST_F(Bitmaps, WritesThroughAConvertingLockReachTheBitmap) {
    BitmapHolder bitmap = NewBitmap(2, 2, PixelFormat32bppARGB);
    BitmapData data{};
    const GpRect corner{1, 1, 1, 1};
    ASSERT_EQ(
        GdipBitmapLockBits(bitmap.get(), &corner, ImageLockModeWrite, PixelFormat24bppRGB, &data),
        Ok);
    // Scan0 points at the locked corner, not at the bitmap's origin. The three bytes are blue,
    // green and red, so pixel (1,1) reads back as 0xFF030201 with full alpha, and the other three
    // must stay zero.
    auto* bytes = static_cast<BYTE*>(data.Scan0);
    bytes[0] = 1;
    bytes[1] = 2;
    bytes[2] = 3;
    ASSERT_EQ(GdipBitmapUnlockBits(bitmap.get(), &data), Ok);
    EXPECT_EQ(Pixels(AsImage(bitmap)), (std::vector<ARGB>{0, 0, 0, 0xFF030201}));
}

TEST_F(Bitmaps, BadLocksAreRefusedAndLeaveTheBitmapUsable) {
    BitmapHolder bitmap = NewBitmap(4, 4, PixelFormat32bppARGB);
    BitmapData data{};
    // Starts inside the bitmap but ends at column 2 + 3 = 5 of 4, so a partial overlap is refused
    // rather than clipped.
    const GpRect outside{2, 2, 3, 1};
    const GpRect empty{0, 0, 0, 1};
    const GpRect all{0, 0, 4, 4};
    EXPECT_EQ(
        GdipBitmapLockBits(bitmap.get(), &outside, ImageLockModeRead, PixelFormat32bppARGB, &data),
        InvalidParameter);
    EXPECT_EQ(
        GdipBitmapLockBits(bitmap.get(), &empty, ImageLockModeRead, PixelFormat32bppARGB, &data),
        InvalidParameter);
    EXPECT_EQ(
        GdipBitmapLockBits(bitmap.get(), &all, ImageLockModeRead, PixelFormat8bppIndexed, &data),
        InvalidParameter);
    // None of the refused calls may leave a lock behind, so there is nothing to unlock yet.
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap.get(), &data), WrongState);
    ASSERT_EQ(
        GdipBitmapLockBits(bitmap.get(), &all, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
    // A separate record is used so that the refused second lock cannot disturb the first one's
    // data, which is needed for the final unlock.
    BitmapData second{};
    EXPECT_EQ(
        GdipBitmapLockBits(bitmap.get(), &all, ImageLockModeRead, PixelFormat32bppARGB, &second),
        WrongState);
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap.get(), &data), Ok);
}

TEST_F(Bitmaps, BitmapFromAGdiBitmapDropsAlphaAndGdiBitmapFromABitmapComposesOverBackground) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    // The top bytes are 00 and 80, and both must come back as FF: the alpha of a GDI bitmap is
    // ignored, not copied.
    static_cast<DWORD*>(bits)[0] = 0x00112233;
    static_cast<DWORD*>(bits)[1] = 0x80445566;
    GpBitmap* made = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromHBITMAP(section, nullptr, &made), Ok);
    BitmapHolder fromGdi(made);
    // Deleted before the pixels are read, which proves that the new bitmap does not depend on the
    // section's memory.
    DeleteObject(section);
    EXPECT_EQ(Pixels(AsImage(fromGdi)), (std::vector<ARGB>{0xFF112233, 0xFF445566}));
    PixelFormat format = 0;
    GdipGetImagePixelFormat(AsImage(fromGdi), &format);
    EXPECT_EQ(format, PixelFormat32bppRGB);

    BitmapHolder translucent = NewBitmap(2, 1, PixelFormat32bppARGB);
    BitmapData data{};
    const GpRect all{0, 0, 2, 1};
    GdipBitmapLockBits(translucent.get(), &all, ImageLockModeWrite, PixelFormat32bppARGB, &data);
    static_cast<ARGB*>(data.Scan0)[0] = 0x00FF0000;  // clear: the background shows
    static_cast<ARGB*>(data.Scan0)[1] = 0xFFFF0000;  // opaque: the picture shows
    GdipBitmapUnlockBits(translucent.get(), &data);
    HBITMAP handle = nullptr;
    ASSERT_EQ(GdipCreateHBITMAPFromBitmap(translucent.get(), &handle, 0xFF0000FF), Ok);
    DIBSECTION record{};
    // GetObject fills the whole DIBSECTION only for a DIB section, so the returned size also
    // checks what kind of bitmap was made.
    ASSERT_EQ(GetObject(handle, sizeof record, &record), int(sizeof record));
    EXPECT_EQ(record.dsBmih.biBitCount, 32);
    // A negative height means the rows are stored top-down.
    EXPECT_LT(record.dsBmih.biHeight, 0);
    const auto* pixels = static_cast<const DWORD*>(record.dsBm.bmBits);
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    EXPECT_EQ(pixels[1], 0xFFFF0000u);
    DeleteObject(handle);
}
