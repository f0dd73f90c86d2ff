// The octree quantizer and the Stucki ditherer: a 3 x 2 picture worked by hand, the one-pixel
// picture, transparent pixels, the colour count limits, and 64-bit channel sums.
#include "kqcontrols/Quantizer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<TGPBitmap> GreyPicture(const std::vector<int>& levels, int width,
                                       std::uint32_t alpha = 0xFF000000u) {
    const int height = int(levels.size()) / width;
    auto bitmap = std::make_unique<TGPBitmap>(width, height, PixelFormat32bppARGB);
    BitmapData data{};
    bitmap->CheckStatus(GdipBitmapLockBits(bitmap->NativeBitmap(), nullptr, ImageLockModeWrite,
                                           PixelFormat32bppARGB, &data));
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(ScanLine(data, y));
        for (int x = 0; x < width; ++x) {
            const auto level = std::uint32_t(levels[std::size_t(y * width + x)]);
            row[x] = alpha | level << 16 | level << 8 | level;
        }
    }
    GdipBitmapUnlockBits(bitmap->NativeBitmap(), &data);
    return bitmap;
}

std::vector<int> Indexes(TGPBitmap& bitmap) {
    BitmapData data{};
    bitmap.CheckStatus(GdipBitmapLockBits(bitmap.NativeBitmap(), nullptr, ImageLockModeRead,
                                          PixelFormat8bppIndexed, &data));
    std::vector<int> indexes;
    for (UINT y = 0; y < data.Height; ++y) {
        for (UINT x = 0; x < data.Width; ++x) indexes.push_back(ScanLine(data, int(y))[x]);
    }
    GdipBitmapUnlockBits(bitmap.NativeBitmap(), &data);
    return indexes;
}

std::vector<ARGB> Palette(TGPBitmap& bitmap) {
    INT size = 0;
    GdipGetImagePaletteSize(bitmap.Native(), &size);
    std::vector<std::uint64_t> block(std::size_t(size) / 8 + 1);
    auto* palette = reinterpret_cast<ColorPalette*>(block.data());
    GdipGetImagePalette(bitmap.Native(), palette, size);
    return std::vector<ARGB>(palette->Entries, palette->Entries + palette->Count);
}

}  // namespace

// Greys 0, 130, 255 over 255, 255, 120 with three colours of one bit: two leaves, the dark one
// (0 and 120: 60) and the light one (130, 255, 255, 255: 223). Worked by hand with divisor 42:
// row 0 left to right: 0 -> dark, error -60 spreads 8e = -480 to the next cell, so 130 reads
// 130 + (-480 + 21) / 42 = 120 -> dark; error +60 leaves +240 for 255 -> light (clamped 255).
// Row 1 right to left: the cell under the last pixel gathered -120 + 240 + 256 = 376, so 120
// reads 120 + 397 / 42 = 129 -> light; the two 255s stay light.
TEST(Quantizer, ThreeByTwoPictureDithersAsWorkedByHand) {
    auto picture = GreyPicture({0, 130, 255, 255, 255, 120}, 3);
    TOctreeQuantizer quantizer(3, 1);
    std::unique_ptr<TGPBitmap> indexed(quantizer.Quantize(picture.get()));
    ::PixelFormat format = 0;
    GdipGetImagePixelFormat(indexed->Native(), &format);
    EXPECT_EQ(format, PixelFormat8bppIndexed);
    EXPECT_EQ(Indexes(*indexed), (std::vector<int>{0, 0, 1, 1, 1, 1}));
    const std::vector<ARGB> palette = Palette(*indexed);
    ASSERT_EQ(palette.size(), 256u);
    EXPECT_EQ(palette[0], 0xFF3C3C3Cu);
    EXPECT_EQ(palette[1], 0xFFDFDFDFu);
    EXPECT_EQ(palette[3], 0xFF000000u) << "entry maximum colours is opaque black";
}

TEST(Quantizer, OnePixelPictureGivesItsColourAtEntryZero) {
    auto picture = GreyPicture({77}, 1);
    TOctreeQuantizer quantizer(255, 8);
    std::unique_ptr<TGPBitmap> indexed(quantizer.Quantize(picture.get()));
    EXPECT_EQ(Indexes(*indexed), std::vector<int>{0});
    const std::vector<ARGB> palette = Palette(*indexed);
    EXPECT_EQ(palette[0], 0xFF4D4D4Du);
    EXPECT_EQ(palette[255], 0xFF000000u);
}

TEST(Quantizer, TransparentBlackIsCountedAndMappedByItsChannels) {
    // (0, 0, 0, 0) and opaque white: two leaves; the transparent pixel maps to black's leaf.
    auto picture = std::make_unique<TGPBitmap>(2, 1, PixelFormat32bppARGB);
    BitmapData data{};
    GdipBitmapLockBits(picture->NativeBitmap(), nullptr, ImageLockModeWrite, PixelFormat32bppARGB,
                       &data);
    static_cast<std::uint32_t*>(data.Scan0)[0] = 0x00000000;
    static_cast<std::uint32_t*>(data.Scan0)[1] = 0xFFFFFFFF;
    GdipBitmapUnlockBits(picture->NativeBitmap(), &data);
    TOctreeQuantizer quantizer(255, 8);
    std::unique_ptr<TGPBitmap> indexed(quantizer.Quantize(picture.get()));
    EXPECT_EQ(Indexes(*indexed), (std::vector<int>{0, 1}));
    EXPECT_EQ(Palette(*indexed)[0], 0xFF000000u);
}

TEST(Quantizer, ColourCountsAndBitsAreChecked) {
    struct Case {
        int colors;
        int bits;
        const char* message;
    } cases[] = {
        {256, 8, "The number of colors should be less than 256"},
        {1, 8, "The number of colors should be at least 2"},
        {0, 8, "The number of colors should be at least 2"},
        {255, 0, "This should be between 1 and 8"},
        {255, 9, "This should be between 1 and 8"},
    };
    for (const Case& c : cases) {
        try {
            TOctreeQuantizer quantizer(c.colors, c.bits);
            ADD_FAILURE() << c.colors << " colours, " << c.bits << " bits accepted";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), QString::fromLatin1(c.message));
        }
    }
    // Two colours reduce a many-coloured picture to one leaf and end.
    std::vector<int> levels(64);
    for (int index = 0; index < 64; ++index) levels[std::size_t(index)] = index * 4;
    auto picture = GreyPicture(levels, 8);
    TOctreeQuantizer quantizer(2, 8);
    std::unique_ptr<TGPBitmap> indexed(quantizer.Quantize(picture.get()));
    EXPECT_EQ(Indexes(*indexed), std::vector<int>(64, 0));
}

TEST(Quantizer, ChannelSumsOfLargePicturesDoNotWrap) {
    // 9000 x 1000 white pixels sum to 9e6 x 255 > 2^31 per channel.
    TOctree octree(8);
    for (int index = 0; index < 9000 * 1000; ++index) octree.AddColor(0xFFFFFFFF);
    const std::vector<std::uint32_t> palette = octree.MakePalette(254);
    ASSERT_EQ(palette.size(), 1u);
    EXPECT_EQ(palette[0], 0xFFFFFFFFu);
}
