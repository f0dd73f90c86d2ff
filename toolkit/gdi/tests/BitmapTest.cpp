// Bitmaps: sections and their memory, GetObject, GetDIBits and icons.
#include "GdiFixtures.h"

#include <algorithm>
#include <cstring>

using gditest::Canvas;
using gditest::SectionHeader;

namespace {

// The same top pixel is drawn into a one-column section of two rows, once per height sign, and
// then looked for in raw memory. A positive height stores the bottom row first, so the top row
// sits at index 1; a negative height puts it at index 0.
TEST(Sections, TheHeightSignDecidesTheRowOrderInMemory) {
    for (const int height : {2, -2}) {
        SCOPED_TRACE(height);
        const gditest::SectionInfo header = SectionHeader(1, height, 32);
        void* bits = nullptr;
        const HDC dc = CreateCompatibleDC(nullptr);
        const HBITMAP section =
            CreateDIBSection(dc, &header.info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bits, nullptr);
        const HGDIOBJ previous = SelectObject(dc, section);
        const HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0x7F));
        const RECT topRow{0, 0, 1, 1};
        FillRect(dc, &topRow, brush);
        const auto* memory = static_cast<const std::uint32_t*>(bits);
        // Blue is the lowest byte of a 32-bit pixel and a fill writes 0 in the fourth, so RGB(0,
        // 0, 0x7F) reads as 0x0000007F.
        EXPECT_EQ(memory[height > 0 ? 1 : 0], 0x0000007Fu);
        EXPECT_EQ(memory[height > 0 ? 0 : 1], 0u);
        // The old bitmap goes back first, so the section is not deleted while a context still
        // draws into it.
        SelectObject(dc, previous);
        DeleteObject(brush);
        DeleteObject(section);
        DeleteDC(dc);
    }
}

// Every depth, small and photo-sized, and again in memory the first ones filled and gave back.
TEST(Sections, ANewSectionStartsWithEveryByteZero) {
    // The second round is the real check for reused memory: by then each size and depth has been
    // filled with 0xA5 and freed once.
    for (int round = 0; round < 2; ++round) {
        for (const int bits : {1, 8, 24, 32}) {
            for (const int side : {3, 1500}) {
                SCOPED_TRACE(testing::Message() << round << " " << bits << " " << side);
                const gditest::SectionInfo header = SectionHeader(side, side, bits);
                void* memory = nullptr;
                const HBITMAP section =
                    CreateDIBSection(nullptr, &header.info, DIB_RGB_COLORS, &memory, nullptr, 0);
                ASSERT_NE(memory, nullptr);
                // Rows are padded to whole 32-bit words. Side 3 at 24 bits needs 72 bits, so (72 +
                // 31) / 32 = 3 words or 12 bytes a row, 36 in all. The padding is therefore
                // checked for zero too.
                const std::size_t bytes = std::size_t((side * bits + 31) / 32 * 4) * side;
                const auto* first = static_cast<const unsigned char*>(memory);
                EXPECT_TRUE(std::all_of(first, first + bytes, [](unsigned char b) { return !b; }));
                std::memset(memory, 0xA5, bytes);
                DeleteObject(section);
            }
        }
    }
}

TEST(Sections, BadHeadersMakeNoSection) {
    struct Case {
        const char* name;
        int width, height, bits;
        DWORD compression;
    };
    // The two size cases aim at arithmetic limits: 2^15 by 2^15 pixels of 4 bytes is 2^32 bytes,
    // and one row of 2^27 pixels is 2^32 bits, neither of which fits in 32 bits.
    const Case cases[] = {
        {"zero width", 0, 2, 32, BI_RGB},
        {"zero height", 2, 0, 32, BI_RGB},
        {"16 bits", 2, 2, 16, BI_RGB},
        {"compressed", 2, 2, 32, 3},
        {"too large", 1 << 15, 1 << 15, 32, BI_RGB},
        {"too wide", 1 << 27, 1, 32, BI_RGB},
    };
    for (const Case& item : cases) {
        gditest::SectionInfo header = SectionHeader(item.width, item.height, item.bits);
        header.info.bmiHeader.biCompression = item.compression;
        // Starts non-null so that the null expected below can only come from the call writing it.
        // The pointer is never read through.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, &header.info, DIB_RGB_COLORS, &bits, nullptr, 0),
                  nullptr)
            << item.name;
        EXPECT_EQ(bits, nullptr) << item.name;
    }
    EXPECT_EQ(CreateBitmap(2, 2, 1, 24, nullptr), nullptr);  // device-dependent: 1 or 32 bits only
}

TEST(Sections, ASectionOnTheCallersMemoryDrawsIntoItAndKeepsWhatItHeld) {
    std::uint32_t pixels[3 * 2] = {1, 2, 3, 4, 5, 6};
    // The section uses the array itself as its pixels, top row first: pixels[0..2] are row 0 and
    // pixels[3..5] row 1. The array must outlive the bitmap, which is deleted before the test
    // returns.
    HBITMAP bitmap = CreateTopDownSection32On(3, 2, pixels);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 2, 1), COLORREF(0x060000));  // pixel byte order: 6 is blue
    // Whitens column 1 of both rows, which is indexes 1 and 4; the other four values must come
    // through untouched.
    ASSERT_TRUE(PatBlt(dc, 1, 0, 1, 2, WHITENESS));
    const std::uint32_t expected[] = {1, 0xFFFFFF, 3, 4, 0xFFFFFF, 6};
    for (int index = 0; index < 6; ++index) EXPECT_EQ(pixels[index], expected[index]) << index;
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
    EXPECT_EQ(CreateTopDownSection32On(0, 2, pixels), nullptr);
    EXPECT_EQ(CreateTopDownSection32On(2, 2, nullptr), nullptr);
}

TEST(GetObjectRecords, SectionsGiveTheWholeRecordOthersTheBitmapPart) {
    struct Case {
        int width, height, bits;
        LONG stride;
        DWORD sizeImage;
    };
    // Stride and image size follow from padding rows to 4 bytes. 17 pixels of 1 bit take 17 bits,
    // padded to 4 bytes, and two rows make 8; 3 pixels of 24 bits take 9 bytes, padded to 12, and
    // make 24.
    const Case cases[] = {
        {3, -2, 32, 12, 24}, {3, 2, 24, 12, 24}, {3, 2, 8, 4, 8}, {17, -2, 1, 4, 8}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.bits);
        Canvas canvas(item.width, item.height, item.bits);
        DIBSECTION record{};
        ASSERT_EQ(GetObject(canvas.Bitmap(), sizeof(record), &record), int(sizeof(DIBSECTION)));
        EXPECT_EQ(record.dsBm.bmWidth, item.width);
        EXPECT_EQ(record.dsBm.bmHeight, std::abs(item.height));
        EXPECT_EQ(record.dsBm.bmWidthBytes, item.stride);
        EXPECT_EQ(record.dsBm.bmBitsPixel, item.bits);
        EXPECT_NE(record.dsBm.bmBits, nullptr);
        // The two parts differ on purpose: bmHeight is the absolute height, while biHeight keeps
        // the sign that tells the row order.
        EXPECT_EQ(record.dsBmih.biHeight, item.height);
        EXPECT_EQ(record.dsBmih.biSizeImage, item.sizeImage);
        BITMAP part{};
        EXPECT_EQ(GetObject(canvas.Bitmap(), sizeof(part), &part), int(sizeof(BITMAP)));
        EXPECT_EQ(part.bmBits, record.dsBm.bmBits);
    }
    const HBITMAP ddb = CreateBitmap(3, 2, 1, 32, nullptr);
    DIBSECTION record{};
    EXPECT_EQ(GetObject(ddb, sizeof(record), &record), int(sizeof(BITMAP)));
    EXPECT_EQ(record.dsBm.bmBits, nullptr);
    // The record was zeroed before the call, so a 0 here shows that nothing past the BITMAP part
    // was filled for a bitmap that is not a section.
    EXPECT_EQ(record.dsBmih.biSize, 0u);
    // A buffer one byte short of a BITMAP gets nothing, not a truncated record.
    EXPECT_EQ(GetObject(ddb, sizeof(BITMAP) - 1, &record), 0);
    DeleteObject(ddb);
}

TEST(GetDIBitsRows, TheQueryFillsTheHeaderAndRowsComeInTheAskedOrder) {
    Canvas canvas(2, -2, 32);
    canvas.Pixel32(0, 0) = 0x80AABBCCu;
    canvas.Pixel32(1, 1) = 0x00010203u;
    // Only biSize is set for the query. With no buffer and no lines asked for, GetDIBits describes
    // the bitmap in the header, and the height comes back positive although the canvas is
    // top-down, so the next call delivers rows bottom up.
    gditest::SectionInfo info{};
    info.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_NE(GetDIBits(canvas.Dc(), canvas.Bitmap(), 0, 0, nullptr, &info.info, DIB_RGB_COLORS),
              0);
    EXPECT_EQ(info.info.bmiHeader.biWidth, 2);
    EXPECT_EQ(info.info.bmiHeader.biHeight, 2);
    EXPECT_EQ(info.info.bmiHeader.biBitCount, 32);
    EXPECT_EQ(info.info.bmiHeader.biSizeImage, 16u);

    std::uint32_t rows[4]{};
    ASSERT_EQ(GetDIBits(canvas.Dc(), canvas.Bitmap(), 0, 2, rows, &info.info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(rows[1], 0x00010203u);  // bottom row first
    EXPECT_EQ(rows[2], 0x80AABBCCu);  // a 32-bit copy keeps the fourth byte

    std::uint8_t packed[16]{};
    info.info.bmiHeader.biBitCount = 24;
    info.info.bmiHeader.biHeight = -2;
    ASSERT_EQ(GetDIBits(canvas.Dc(), canvas.Bitmap(), 0, 2, packed, &info.info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.info.bmiHeader.biSizeImage, 16u);  // rows of 6 bytes padded to 8
    // Each pixel is stored blue, green, red. The top row starts at byte 0 with CC BB AA; the
    // second pixel of the bottom row starts at 8 + 3 = 11 with 03 02 01. The 0x80 of the fourth
    // byte has no place in 24 bits.
    const std::uint8_t expected[] = {0xCC, 0xBB, 0xAA, 0,    0,    0,    0, 0,
                                     0,    0,    0,    0x03, 0x02, 0x01, 0, 0};
    EXPECT_EQ(std::memcmp(packed, expected, sizeof(expected)), 0);

    info.info.bmiHeader.biHeight = 3;  // not the bitmap's height
    EXPECT_EQ(GetDIBits(canvas.Dc(), canvas.Bitmap(), 0, 2, packed, &info.info, DIB_RGB_COLORS), 0);
}

TEST(Icons, AnIconKeepsCopiesAndHandsOutNewOnes) {
    Canvas colour(2, 2, 32);
    const HBITMAP mask = CreateBitmap(2, 2, 1, 1, nullptr);
    colour.Pixel32(0, 0) = 0xFF112233u;
    ICONINFO info{TRUE, 0, 0, mask, colour.Bitmap()};
    const HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    DeleteObject(mask);  // the icon has its own copy
    // GetIconInfo hands out bitmaps that the caller owns, which is why both are deleted below,
    // separately from the icon.
    ICONINFO out{};
    ASSERT_TRUE(GetIconInfo(icon, &out));
    EXPECT_TRUE(out.fIcon);
    BITMAP part{};
    ASSERT_EQ(GetObject(out.hbmColor, sizeof(part), &part), int(sizeof(BITMAP)));
    EXPECT_EQ(part.bmBitsPixel, 32);
    ASSERT_EQ(GetObject(out.hbmMask, sizeof(part), &part), int(sizeof(BITMAP)));
    EXPECT_EQ(part.bmBitsPixel, 1);
    const HDC dc = CreateCompatibleDC(nullptr);
    gditest::SectionInfo query{};
    // The negative height asks for the top row first, so pixels[0] is the pixel set at (0, 0).
    query.info.bmiHeader = SectionHeader(2, -2, 32).info.bmiHeader;
    std::uint32_t pixels[4]{};
    ASSERT_EQ(GetDIBits(dc, out.hbmColor, 0, 2, pixels, &query.info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(pixels[0], 0xFF112233u);
    EXPECT_TRUE(DeleteObject(out.hbmColor));
    EXPECT_TRUE(DeleteObject(out.hbmMask));
    EXPECT_TRUE(DestroyIcon(icon));
    // Once destroyed, the handle is refused by both calls instead of reaching the old icon.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(GetIconInfo(icon, &out));
    DeleteDC(dc);
}

}  // namespace
