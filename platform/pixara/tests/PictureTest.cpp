// The picture object: sizing, fields, filling, copying, conversion to 32 bits, the cache, the
// start-up count and the text conversions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PictureFixtures.h"

using namespace fixtures;

// Checks the picture library through its public calls, reading results both from return values and
// from raw header, colour table and pixel memory. Most pictures live in Picture handles, while raw
// pointers appear where a test calls PixFreeImage itself. MemoryPixel counts rows as they lie in
// memory and PixelAt from the top as shown, so the two differ for bottom-up pictures. The cache
// and the start-up count belong to the whole process, so tests that use them share state: cache
// tests keep to paths of their own, and the start-up test must leave the count at zero.
TEST(PixPicture, NewPictureIsEmptyAndRefusesPixelWork) {
    Picture picture(PixCreate());
    ASSERT_TRUE(picture);
    EXPECT_EQ(PixBits(picture.get()), nullptr);
    EXPECT_EQ(PixHeader(picture.get()), nullptr);
    EXPECT_EQ(PixWidth(picture.get()), 0);
    EXPECT_EQ(PixByteSize(picture.get()), 0);
    EXPECT_EQ(PixFill(picture.get(), 0xFF000000), 0);
    EXPECT_EQ(PixFill(nullptr, 0xFF000000), 0);
    PixFree(nullptr);
}

TEST(PixPicture, SetSizeGivesClearedBottomUpBitmapOfEachDepth) {
    struct Case {
        int width, height, bits, stride;
        bool colourTable;
    };
    // Strides are rows rounded up to a multiple of 4 bytes: 3 pixels of 24 bits need 9 bytes and
    // take 12, 5 of 8 bits take 8, and 9 of 1 bit need 2 bytes and take 4.
    for (const Case& c : std::vector<Case>{{3, 2, 32, 12, false},
                                           {3, 2, 24, 12, false},
                                           {5, 2, 8, 8, true},
                                           {9, 3, 1, 4, true}}) {
        Picture picture(PixCreate());
        ASSERT_TRUE(PixSetSize(picture.get(), c.width, c.height, c.bits)) << c.bits;
        EXPECT_EQ(PixWidth(picture.get()), c.width);
        EXPECT_EQ(PixHeight(picture.get()), c.height);
        EXPECT_EQ(PixBitCount(picture.get()), c.bits);
        EXPECT_EQ(PixStride(picture.get()), c.stride);
        EXPECT_EQ(PixByteSize(picture.get()), c.stride * c.height);
        const BITMAPINFOHEADER* header = PixHeader(picture.get());
        EXPECT_EQ(header->biSize, 40u);
        EXPECT_EQ(header->biPlanes, 1);
        EXPECT_EQ(header->biSizeImage, static_cast<DWORD>(c.stride * c.height));
        const std::vector<BYTE> zeros(c.stride * c.height, 0);
        EXPECT_EQ(std::memcmp(PixBits(picture.get()), zeros.data(), zeros.size()), 0);
        if (c.colourTable) {
            // The whole colour table is there to be filled by the caller.
            BYTE* table = reinterpret_cast<BYTE*>(PixHeader(picture.get()) + 1);
            // A depth of b bits has 2^b entries of 4 bytes: 1024 bytes at 8 bits, 8 bytes at 1
            // bit. An allocation without room for the full table would be overrun here.
            std::memset(table, 0x7F, 4u << c.bits);
        }
    }
}

TEST(PixPicture, SetSizeClearsPixelsOfAnUnchangedSize) {
    // Filled first, so that a resize which returned early for an equal size would leave the old
    // colour behind.
    Picture picture = SolidPicture(2, 2, 0xFF336699);
    ASSERT_TRUE(PixSetSize(picture.get(), 2, 2, 32));
    // Alpha is cleared as well: a new bitmap is fully transparent, not opaque black.
    EXPECT_EQ(MemoryPixel(picture.get(), 1, 1), (Rgba{0, 0, 0, 0}));
}

TEST(PixPicture, SetSizeRefusesUnusableSizesAndKeepsThePicture) {
    struct Case {
        int width, height, bits;
    };
    // Besides zero, negative and odd-depth values, two cases are too large: 65000 x 40000 at 4
    // bytes is 10.4 billion bytes, beyond 32-bit arithmetic, and 16385 x 16384 is one column more
    // than an exact 1 GiB.
    for (const Case& c : std::vector<Case>{{0, 0, 32},
                                           {0, 5, 32},
                                           {5, -1, 32},
                                           {65000, 40000, 32},
                                           {16385, 16384, 32},
                                           {4, 4, 7},
                                           {4, 4, 0}}) {
        Picture picture = SolidPicture(2, 3, 0xFF112233);
        EXPECT_EQ(PixSetSize(picture.get(), c.width, c.height, c.bits), 0)
            << c.width << "x" << c.height << "x" << c.bits;
        EXPECT_EQ(PixWidth(picture.get()), 2);
        EXPECT_EQ(PixHeight(picture.get()), 3);
        // Column 1 of row 2 is the last pixel in memory, so the old pixels must survive to their
        // end, not just the old size fields.
        EXPECT_EQ(MemoryPixel(picture.get(), 1, 2), (Rgba{0x11, 0x22, 0x33, 0xFF}));
    }
}

TEST(PixPicture, FillWritesTheColourAsBlueGreenRedAlpha) {
    Picture picture = SolidPicture(3, 2, 0x80102030);
    // Second row, third pixel: 12 + 8 = 20, the last pixel of the 24 bytes, so the fill has to
    // reach the end of the buffer.
    const BYTE* pixel = PixBits(picture.get()) + PixStride(picture.get()) + 8;
    EXPECT_EQ(pixel[0], 0x30);
    EXPECT_EQ(pixel[1], 0x20);
    EXPECT_EQ(pixel[2], 0x10);
    EXPECT_EQ(pixel[3], 0x80);
}

TEST(PixPicture, CopyTakesSizeDepthColourTableAndPixels) {
    Picture source(PixCreate());
    ASSERT_TRUE(PixSetSize(source.get(), 5, 3, 8));
    BYTE* table = reinterpret_cast<BYTE*>(PixHeader(source.get()) + 1);
    // Entries are 4 bytes each, so byte 4 is the blue of entry 1.
    table[4] = 200;
    // The last pixel of the last row: with a stride of 8 it lies at byte 2 * 8 + 4 = 20.
    PixBits(source.get())[PixStride(source.get()) * 2 + 4] = 1;
    // Larger and of another depth than the source, so size, depth and table all have to be
    // replaced.
    Picture target = SolidPicture(9, 9, 0xFFFFFFFF);
    ASSERT_TRUE(PixCopy(target.get(), source.get()));
    EXPECT_EQ(PixWidth(target.get()), 5);
    EXPECT_EQ(PixBitCount(target.get()), 8);
    EXPECT_EQ(reinterpret_cast<BYTE*>(PixHeader(target.get()) + 1)[4], 200);
    EXPECT_EQ(PixBits(target.get())[PixStride(target.get()) * 2 + 4], 1);
    EXPECT_NE(PixBits(target.get()), PixBits(source.get()));
}

TEST(PixPicture, CopyAndAssignRefuseWhatTheyCannotCopy) {
    Picture empty(PixCreate());
    Picture target = SolidPicture(2, 2, 0xFF000000);
    EXPECT_EQ(PixCopy(target.get(), empty.get()), 0);
    EXPECT_EQ(PixCopy(nullptr, target.get()), 0);
    EXPECT_EQ(PixWidth(target.get()), 2);
    Picture source = SolidPicture(4, 1, 0xFF00FF00);
    // Only the third argument differs from the accepted call below: with 1 the target keeps its
    // width of 2, with 0 it becomes the 4 x 1 source.
    EXPECT_EQ(PixAssign(target.get(), source.get(), 1, 1), 0);
    EXPECT_EQ(PixWidth(target.get()), 2);
    EXPECT_EQ(PixAssign(target.get(), source.get(), 0, 1), 1);
    EXPECT_EQ(PixelAt(target.get(), 3, 0), (Rgba{0, 255, 0, 255}));
}

TEST(PixPicture, FromBitmapCopiesBottomUpAndTopDownRows) {
    struct Case {
        int bits;
        int height;  // negative: top-down rows
    };
    for (const Case& c : std::vector<Case>{{32, 2}, {32, -2}, {24, 2}, {24, -2}}) {
        BITMAPINFOHEADER header{};
        header.biSize = 40;
        header.biWidth = 3;
        header.biHeight = c.height;
        header.biBitCount = static_cast<WORD>(c.bits);
        // Both depths give 12 bytes for 3 pixels: (96 + 31) / 32 and (72 + 31) / 32 are both 3
        // words of 4 bytes.
        const int stride = ((3 * c.bits + 31) / 32) * 4;
        std::vector<BYTE> pixels(stride * 2, 0);
        pixels[0] = 10;  // blue of the first pixel in memory
        pixels[1] = 20;
        pixels[2] = 30;
        Picture picture(PixFromBitmap(&header, pixels.data()));
        ASSERT_TRUE(picture) << c.bits << " " << c.height;
        EXPECT_EQ(PixBitCount(picture.get()), 32);
        EXPECT_EQ(PixHeight(picture.get()), 2);
        // Bottom-up: the first row in memory is the bottom row; top-down: the top row.
        const int y = c.height > 0 ? 1 : 0;
        // 24-bit pixels carry no alpha and come out opaque; 32-bit ones keep their fourth byte,
        // which is 0 here.
        const Rgba expected{30, 20, 10, static_cast<BYTE>(c.bits == 24 ? 255 : 0)};
        EXPECT_EQ(PixelAt(picture.get(), 0, y), expected) << c.bits << " " << c.height;
    }
}

TEST(PixPicture, FromBitmapRefusesOtherFormats) {
    std::vector<BYTE> pixels(64, 0);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 2;
    header.biHeight = 2;
    // Refused here although PixTo32 expands 16-bit pictures: this call takes a narrower set of
    // depths.
    header.biBitCount = 16;
    EXPECT_EQ(PixFromBitmap(&header, pixels.data()), nullptr);
    header.biBitCount = 32;
    header.biCompression = 1;
    EXPECT_EQ(PixFromBitmap(&header, pixels.data()), nullptr);
    header.biCompression = BI_RGB;
    // The buffer holds only 64 bytes, so the size has to be refused before any pixel is read.
    header.biWidth = 70000;
    header.biHeight = 70000;
    EXPECT_EQ(PixFromBitmap(&header, pixels.data()), nullptr);
    EXPECT_EQ(PixFromBitmap(nullptr, pixels.data()), nullptr);
}

TEST(PixPicture, To32ExpandsEveryDepth) {
    struct Case {
        int bits;
        // The leftmost pixel sits in the highest bits, so 0x80 at 1 bit and 0x10 at 4 bits both
        // select entry 1. At 16 bits the bytes form 0x7C1F, five bits a channel: red 31, green 0,
        // blue 31, widened to 255, 0, 255.
        BYTE firstByte, secondByte;
        // Zero means the full table for the depth.
        DWORD coloursUsed;
        Rgba expected;  // the first pixel
    };
    // Colour table entry 1 is (B 10, G 20, R 30); entry 0 is black.
    for (const Case& c : std::vector<Case>{
             {1, 0x80, 0, 0, {30, 20, 10, 255}},
             {4, 0x10, 0, 0, {30, 20, 10, 255}},
             {8, 0x01, 0, 0, {30, 20, 10, 255}},
             {8, 0x01, 0, 9999, {30, 20, 10, 255}},  // an oversized count is capped
             {8, 0x05, 0, 2, {0, 0, 0, 255}},        // an index past the used colours: black
             {16, 0x1F, 0x7C, 0, {255, 0, 255, 255}},
             {24, 0x01, 0x02, 0, {0, 2, 1, 255}},
         }) {
        Picture picture(PixCreate());
        ASSERT_TRUE(PixSetSize(picture.get(), 3, 2, c.bits));
        BITMAPINFOHEADER* header = PixHeader(picture.get());
        // Set after PixSetSize, which writes the header itself.
        header->biClrUsed = c.coloursUsed;
        if (c.bits <= 8) {
            BYTE* table = reinterpret_cast<BYTE*>(header + 1);
            table[4] = 10;
            table[5] = 20;
            table[6] = 30;
        }
        PixBits(picture.get())[0] = c.firstByte;
        PixBits(picture.get())[1] = c.secondByte;
        Picture converted(PixTo32(picture.get()));
        ASSERT_TRUE(converted) << c.bits;
        EXPECT_EQ(PixBitCount(converted.get()), 32);
        // The conversion returns a new picture and leaves the source at its own depth.
        EXPECT_EQ(PixBitCount(picture.get()), c.bits);
        EXPECT_EQ(MemoryPixel(converted.get(), 0, 0), c.expected) << c.bits;
    }
}

TEST(PixPicture, To32RefusesCompressedHeaders) {
    Picture picture(PixCreate());
    ASSERT_TRUE(PixSetSize(picture.get(), 4, 4, 8));
    PixHeader(picture.get())->biCompression = 1;  // run-length coded
    EXPECT_EQ(PixTo32(picture.get()), nullptr);
}

TEST(PixPicture, NewImageIsClearedAndFreeImageTakesAnyPicture) {
    PixImage* image = PixNewImage(4, 3, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(MemoryPixel(image, 3, 2), (Rgba{0, 0, 0, 0}));
    PixFreeImage(image);
    EXPECT_EQ(PixNewImage(0, 3, 0), nullptr);
    PixFreeImage(nullptr);
}

TEST(PixCache, GivesCopiesByPathAndSize) {
    Picture frame = SolidPicture(8, 6, 0xFF0000FF);
    ASSERT_TRUE(PixCachePut(frame.get(), 8, 6, u"/frames/oval.png"));
    // The size given must be the picture's own: 8 x 7 does not match 8 x 6.
    EXPECT_EQ(PixCachePut(frame.get(), 8, 7, u"/frames/oval.png"), 0);
    PixImage* cached = PixCacheGet(u"/frames/oval.png", 8, 6);
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(PixBits(cached), PixBits(frame.get()));
    EXPECT_EQ(MemoryPixel(cached, 7, 5), (Rgba{0, 0, 255, 255}));
    PixFill(cached, 0);  // a copy: the cache keeps its own
    // What the cache hands out belongs to the caller, who must free it.
    PixFreeImage(cached);
    Picture again(PixCacheGet(u"/frames/oval.png", 8, 6));
    EXPECT_EQ(MemoryPixel(again.get(), 0, 0), (Rgba{0, 0, 255, 255}));
    // Size is part of the key, and width and height are not interchangeable.
    EXPECT_EQ(PixCacheGet(u"/frames/oval.png", 6, 8), nullptr);
    EXPECT_EQ(PixCacheGet(u"/frames/other.png", 8, 6), nullptr);
}

TEST(PixCache, DropsTheLeastRecentlyUsedBeyondItsBudget) {
    // Four 16 MiB pictures fill the 64 MiB cache; a fifth pushes out the least recently used.
    Picture big = SolidPicture(2048, 2048, 0xFF000000);
    // Stored in this order, /a is the oldest. Smaller entries left by earlier tests are older
    // still and go first.
    for (const char16_t* path : {u"/a", u"/b", u"/c", u"/d"})
        ASSERT_TRUE(PixCachePut(big.get(), 2048, 2048, path));
    // Reading counts as use, which leaves /b as the oldest when /e arrives. The copy itself is not
    // needed.
    PixFreeImage(PixCacheGet(u"/a", 2048, 2048));  // /a is now the most recent
    ASSERT_TRUE(PixCachePut(big.get(), 2048, 2048, u"/e"));
    for (const char16_t* kept : {u"/a", u"/c", u"/d", u"/e"}) {
        Picture copy(PixCacheGet(kept, 2048, 2048));
        EXPECT_TRUE(copy);
    }
    EXPECT_EQ(PixCacheGet(u"/b", 2048, 2048), nullptr);
    // 4200 x 4200 x 4 is 70,560,000 bytes against a budget of 67,108,864. It is refused outright.
    Picture huge = SolidPicture(4200, 4200, 0xFF000000);  // alone larger than the cache
    EXPECT_EQ(PixCachePut(huge.get(), 4200, 4200, u"/huge"), 0);
}

TEST(PixLibrary, StaysUpUntilTheLastMatchingShutdown) {
    Picture frame = SolidPicture(2, 2, 0xFF000000);
    // Expects a count of zero beforehand, so a start left unmatched elsewhere in the process would
    // fail this.
    EXPECT_EQ(PixStartup(), 1);
    EXPECT_EQ(PixStartup(), 2);
    ASSERT_TRUE(PixCachePut(frame.get(), 2, 2, u"/kept"));
    EXPECT_EQ(PixShutdown(), 1);
    // This copy is freed at the end of the test, after the cache has been emptied, so it must not
    // depend on the cache's own storage.
    Picture stillCached(PixCacheGet(u"/kept", 2, 2));
    EXPECT_TRUE(stillCached);
    // Reaching zero empties the cache, as the next lookup shows.
    EXPECT_EQ(PixShutdown(), 0);
    EXPECT_EQ(PixCacheGet(u"/kept", 2, 2), nullptr);
    // The count stops at zero. Were it to fall to -1, the next PixStartup would return 0 instead
    // of 1.
    EXPECT_EQ(PixShutdown(), 0);  // unmatched
    EXPECT_EQ(PixStartup(), 1);
    EXPECT_EQ(PixShutdown(), 0);
}

TEST(PixText, ConvertsBetweenUtf16AndUtf8WithinTheBuffer) {
    struct Case {
        std::u16string wide;
        int capacity;
        std::string utf8;
    };
    for (const Case& c : std::vector<Case>{
             {u"Arial", 64, "Arial"},
             {u"/home/j\u00FCrgen/\u5199\u771F.jpg", 64,
              "/home/j\xC3\xBCrgen/\xE5\x86\x99\xE7\x9C\x9F.jpg"},
             {u"\u00E9t\u00E9", 3, "\xC3\xA9"},  // room for 2 bytes: one whole character
             {u"a\u00E9", 3, "a"},               // the second character would be cut
             {u"", 8, ""},
         }) {
        char utf8[64];
        const INT written = PixWideToAnsi(c.wide.c_str(), utf8, c.capacity);
        EXPECT_EQ(std::string(utf8), c.utf8);
        EXPECT_EQ(written, static_cast<INT>(c.utf8.size()));
    }
    WCHAR wide[8];
    // The capacity is in bytes here too, not in UTF-16 units: sizeof wide is 16, room for 8 units.
    EXPECT_EQ(PixAnsiToWide("Times", wide, sizeof wide), 5);
    EXPECT_EQ(std::u16string(wide), u"Times");
    EXPECT_EQ(PixAnsiToWide("Verdana Bold", wide, sizeof wide), 7);  // 8 units with terminator
    EXPECT_EQ(std::u16string(wide), u"Verdana");
    // 8 bytes hold 4 units, while two letters, a surrogate pair and the terminator need 5. The
    // pair is dropped whole rather than split.
    EXPECT_EQ(PixAnsiToWide("ab\xF0\x9F\x98\x80", wide, 8), 2);  // a pair would be cut
    EXPECT_EQ(std::u16string(wide), u"ab");
    EXPECT_EQ(PixAnsiToWide(nullptr, wide, 8), 0);
    EXPECT_EQ(PixWideToAnsi(u"x", nullptr, 8), 0);
    char tiny[1];
    // Room for the terminator alone: nothing is converted, but the buffer still ends up a valid
    // empty string.
    EXPECT_EQ(PixWideToAnsi(u"x", tiny, 1), 0);
    EXPECT_EQ(tiny[0], 0);
}

TEST(PixThreads, DifferentPicturesAndTheCacheWorkFromManyThreads) {
    constexpr int kThreads = 8, kRounds = 40;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &failures] {
            // A different opaque grey for each thread, from 0x000000 to 0x707070, so pixels taken
            // from another thread's picture would be noticed.
            const DWORD colour = 0xFF000000u | static_cast<DWORD>(t * 0x101010);
            Picture own = SolidPicture(64, 48, colour);
            Picture scaled(PixCreate());
            // PixScale fills a target that already has its size, and takes the source first;
            // PixRotate below takes the target first and may be given an empty one.
            PixSetSize(scaled.get(), 33, 21, 32);
            const std::u16string ownKey = u"/thread/" + std::u16string(1, u'a' + t);
            for (int round = 0; round < kRounds; ++round) {
                Picture turned(PixCreate());
                // The chain stops at the first call that fails. Angles run from 0 to 351 in steps
                // of 9.
                bool ok = PixScale(own.get(), scaled.get(), round % 2) &&
                          PixRotate(turned.get(), scaled.get(), round * 9.0) &&
                          PixCachePut(scaled.get(), 33, 21, ownKey.c_str()) &&
                          PixCachePut(own.get(), 64, 48, u"/shared");
                // Fetched every round even if a call above failed, so both handles are tested for
                // null before their pixels are read.
                Picture cached(PixCacheGet(ownKey.c_str(), 33, 21));
                Picture shared(PixCacheGet(u"/shared", 64, 48));
                // Scaling one solid colour gives the same colour, so any pixel of the cached copy
                // must match the thread's own picture.
                ok =
                    ok && cached && MemoryPixel(cached.get(), 5, 5) == MemoryPixel(own.get(), 0, 0);
                // Whoever stored it last, the shared entry is one whole picture of one colour.
                ok = ok && shared &&
                     MemoryPixel(shared.get(), 0, 0) == MemoryPixel(shared.get(), 63, 47);
                if (!ok) ++failures;
            }
        });
    // All threads must end before the count is read, since they hold a reference to it.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}
