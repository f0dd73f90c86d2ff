// DibImage as a bitmap holder, and as a picture the image library works on in place.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/picture/DibImage.h"
#include "testsupport/ScratchFolder.h"

TEST(DibImage, CreateSizesTheBitmapAndClearsIt) {
    struct Case {
        INT width, height, bits, stride;
        DWORD imageSize;
        std::size_t tableBytes;
    };
    // The strides follow from rounding up to 4 bytes: 3 pixels of 24 bits give (72 + 31) / 8 = 12,
    // and 3 of 8 bits give 55 / 8 = 6, masked to 4. The tables take 4 bytes per colour, so 256
    // colours need 1024 bytes and 2 need 8.
    for (const Case& c : std::vector<Case>{{3, 2, 24, 12, 24, 0},
                                           {3, 2, 8, 4, 8, 1024},
                                           {3, 2, 32, 12, 24, 0},
                                           {17, 1, 1, 4, 4, 8}}) {
        DibImage image;
        EXPECT_TRUE(image.IsEmpty());
        ASSERT_EQ(image.Create(c.width, c.height, c.bits), 1);
        EXPECT_FALSE(image.IsEmpty());
        EXPECT_EQ(image.Stride(), c.stride) << c.bits;
        EXPECT_EQ(image.ImageSize(), c.imageSize) << c.bits;
        EXPECT_EQ(image.Header()->biSize, 40u);
        EXPECT_EQ(image.Header()->biPlanes, 1);
        EXPECT_EQ(image.BitCount(), c.bits);
        // The colour table follows the header and is cleared (the sanitizers check its room).
        const BYTE* table = reinterpret_cast<const BYTE*>(image.Header() + 1);
        for (std::size_t i = 0; i < c.tableBytes; ++i) ASSERT_EQ(table[i], 0);
        // The extra 4 covers the spare bytes Create allocates after the last row.
        for (DWORD i = 0; i < c.imageSize + 4; ++i) ASSERT_EQ(image.Pixels()[i], 0);
    }
}

TEST(DibImage, CreateWithTheSameSizeKeepsThePixels) {
    DibImage image;
    ASSERT_EQ(image.Create(4, 4, 32), 1);
    // The marker byte tells the two paths apart: it survives the early return for an equal size
    // and is gone once a new height brings a freshly cleared block.
    image.Pixels()[5] = 77;
    ASSERT_EQ(image.Create(4, 4, 32), 1);
    EXPECT_EQ(image.Pixels()[5], 77);
    ASSERT_EQ(image.Create(4, 5, 32), 1);
    EXPECT_EQ(image.Pixels()[5], 0);
}

TEST(DibImage, RefusesSizesThatCannotBeAPicture) {
    DibImage image;
    ASSERT_EQ(image.Create(2, 2, 32), 1);
    // These are a zero width, a negative height, 2.6 billion pixels and an unknown depth. The
    // width stays 2 after each, since a refusal must not release the bitmap already held.
    for (const auto& [width, height, bits] : std::vector<std::tuple<INT, INT, INT>>{
             {0, 2, 32}, {2, -2, 32}, {65000, 40000, 32}, {2, 2, 12}}) {
        EXPECT_EQ(image.Create(width, height, bits), 0);
        EXPECT_EQ(image.Width(), 2);
    }
    image.Free();
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Stride(), 0);
}

TEST(DibImage, IsAPictureTheImageLibraryResizesFillsLoadsAndFrees) {
    testsupport::ScratchFolder scratch;
    // Allocated with new because PixFree at the end destroys the object itself, not just its
    // pixels.
    auto* image = new DibImage;
    ASSERT_TRUE(PixSetSize(image, 6, 4, 32));
    EXPECT_EQ(image->Width(), 6);
    EXPECT_EQ(image->Stride(), 24);
    ASSERT_TRUE(PixFill(image, 0xFF123456));
    // The colour is 0xAARRGGBB and pixels are stored B, G, R, A, so byte 0 is 0x56 and byte 2 is
    // 0x12.
    EXPECT_EQ(image->Pixels()[0], 0x56);
    EXPECT_EQ(image->Pixels()[2], 0x12);

    const std::u16string path = u"" + std::filesystem::path(scratch / "dib.bmp").u16string();
    ASSERT_TRUE(PixSave(image, path.c_str()));
    DibImage loaded;
    ASSERT_TRUE(PixLoad(&loaded, path.c_str()));
    EXPECT_EQ(loaded.Width(), 6);
    EXPECT_EQ(loaded.Stride(), 24);
    // 24 bytes of stride times 4 rows compares the entire pixel block.
    EXPECT_EQ(std::memcmp(loaded.Pixels(), image->Pixels(), 24 * 4), 0);

    PixImage* scaled = PixCreate();
    ASSERT_TRUE(PixSetSize(scaled, 3, 2, 32));
    ASSERT_TRUE(PixScale(image, scaled, 1));
    // Byte 3 is the first pixel's alpha, which scaling an opaque picture must keep at 255.
    EXPECT_EQ(PixBits(scaled)[3], 0xFF);
    PixFree(scaled);
    PixFree(image);  // through the holder's own destructor
}
