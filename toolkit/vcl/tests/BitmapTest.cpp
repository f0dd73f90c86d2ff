// TBitmap: pixel formats and handles, scan lines, transparency, sharing, drawing and BMP files.
#include "vcl/Graphics.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// A bitmap of the format and size whose pixels are given as colours row by row.
void Paint(TBitmap& bitmap, TPixelFormat format, int width, int height,
           const std::vector<TColor>& colours) {
    // Format and size come first, so the canvas already has its final pixels when they are
    // written. The list must hold at least width * height entries, since the index is not checked:
    // in a bitmap 3 wide, pixel (1, 1) takes colours[4].
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.Canvas()->SetPixel(x, y, colours[std::size_t(y * width + x)]);
}

// Reads in the same row-by-row order that Paint writes, so the result compares directly with a
// colour list. Going through the canvas gives colours whatever the pixel format; an empty bitmap
// gives an empty list.
std::vector<TColor> PixelsOf(TBitmap& bitmap) {
    std::vector<TColor> colours;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) colours.push_back(bitmap.Canvas()->Pixel(x, y));
    return colours;
}

TEST(BitmapHandles, EachPixelFormatGivesItsKindOfBitmap) {
    struct Case {
        TPixelFormat format;
        int bits;
        bool section;
    };
    const Case cases[] = {{pf1bit, 1, true},
                          {pf8bit, 8, true},
                          {pf24bit, 24, true},
                          {pf32bit, 32, true},
                          {pfDevice, 32, false}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.bits);
        TBitmap bitmap;
        bitmap.SetPixelFormat(item.format);
        bitmap.SetSize(3, 2);
        EXPECT_EQ(bitmap.PixelFormat(), item.format);
        DIBSECTION record{};
        // GetObject fills the whole DIBSECTION for a DIB section but only a BITMAP for a
        // device-dependent bitmap, and returns the size it filled. dsBm is the first member, so
        // bmBitsPixel is valid either way, while dsBmih may be read only for a section.
        const int size = GetObject(bitmap.Handle(), sizeof(record), &record);
        EXPECT_EQ(size, item.section ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP)));
        EXPECT_EQ(record.dsBm.bmBitsPixel, item.bits);
        if (item.section) {
            EXPECT_EQ(record.dsBmih.biHeight, -2);  // top-down
        }
    }
    TBitmap bitmap;
    // The refused format leaves the bitmap as it was: still without a size and so without a
    // handle.
    EXPECT_THROW(bitmap.SetPixelFormat(pfCustom), EInvalidGraphic);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Handle(), nullptr);
}

TEST(BitmapHandles, SetHandleTakesOverAndReleaseHandleGivesBack) {
    // With no initial bits the contents are undefined, so the test looks only at format and size.
    const HBITMAP mono = CreateBitmap(4, 3, 1, 1, nullptr);
    TBitmap bitmap;
    bitmap.SetHandle(mono);
    EXPECT_EQ(bitmap.PixelFormat(), pf1bit);
    EXPECT_EQ(bitmap.Width(), 4);
    // Releasing returns the very handle that was set and empties the bitmap, so from here on the
    // test has to delete it.
    EXPECT_EQ(bitmap.ReleaseHandle(), mono);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_TRUE(DeleteObject(mono));  // ours again, and not selected anywhere
    // The handle no longer names a bitmap, and taking it over must raise.
    EXPECT_THROW(bitmap.SetHandle(mono), EInvalidGraphic);
}

TEST(ScanLines, RowsAreTopDownAndOutOfRangeRowsRaise) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(2, 3);
    // A 32-bit pixel is stored as 0x00RRGGBB, while a TColor made by RGB has red in its lowest
    // byte. So 0x00112233 reads back as RGB(0x11, 0x22, 0x33), and index 1 is x = 1.
    static_cast<std::uint32_t*>(bitmap.ScanLine(0))[1] = 0x00112233u;
    static_cast<std::uint32_t*>(bitmap.ScanLine(2))[0] = 0x00445566u;
    EXPECT_EQ(bitmap.Canvas()->Pixel(1, 0), TColor(RGB(0x11, 0x22, 0x33)));
    EXPECT_EQ(bitmap.Canvas()->Pixel(0, 2), TColor(RGB(0x44, 0x55, 0x66)));
    // With height 3 the valid rows are 0 to 2, so 3 and -1 are the nearest values outside on
    // either side.
    EXPECT_THROW(bitmap.ScanLine(3), EInvalidGraphicOperation);
    EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
    TBitmap device;
    device.SetSize(1, 1);
    // Row 0 exists here, so the exception is not about range: a bitmap left in its default format
    // offers no scan lines.
    EXPECT_THROW(device.ScanLine(0), EInvalidGraphicOperation);
}

TEST(Transparency, TheDefaultColourIsTheBottomLeftPixelAndTheMaskMarksIt) {
    TBitmap bitmap;
    const TColor key = RGB(255, 0, 255);
    const TColor other = RGB(1, 2, 3);
    // The rows are other, key, other above key, other, key. The bottom-left pixel is entry 3, the
    // key, while the top-left one is not, so taking the wrong corner would show.
    Paint(bitmap, pf24bit, 3, 2, {other, key, other, key, other, key});
    EXPECT_EQ(bitmap.TransparentMode(), tmAuto);
    EXPECT_EQ(bitmap.TransparentColor(), key);
    TBitmap mask;
    mask.SetHandle(CreateBitmap(3, 2, 1, 1, nullptr));
    {
        const HDC dc = CreateCompatibleDC(nullptr);
        // A bitmap can be selected into only one device context at a time, and the one it replaces
        // is kept to be put back below.
        const HGDIOBJ previous = SelectObject(dc, bitmap.MaskHandle());
        // A 1 marks a pixel of the key colour and reads back as white. Index 4 is pixel (1, 1),
        // which has the other colour, so its mask bit is 0 and reads as black.
        const int expected[] = {0, 1, 0, 1, 0, 1};
        for (int index = 0; index < 6; ++index) {
            EXPECT_EQ(GetPixel(dc, index % 3, index / 3),
                      expected[index] != 0 ? RGB(255, 255, 255) : RGB(0, 0, 0))
                << index;
        }
        // The mask must leave this context before the context is deleted, because a bitmap that is
        // still selected can't be deleted.
        SelectObject(dc, previous);
        DeleteDC(dc);
    }
    // Setting a colour also switches the mode to tmFixed. From then on the bottom-left pixel,
    // still the key, no longer decides.
    bitmap.SetTransparentColor(other);
    EXPECT_EQ(bitmap.TransparentMode(), tmFixed);
    EXPECT_EQ(bitmap.TransparentColor(), other);
    TBitmap empty;
    EXPECT_EQ(empty.TransparentColor(), clNone);
}

TEST(Sharing, AssignSharesUntilOneSideDraws) {
    TBitmap first;
    Paint(first, pf32bit, 2, 1, {RGB(255, 0, 0), RGB(255, 0, 0)});
    TBitmap second;
    second.Assign(&first);
    EXPECT_EQ(second.Width(), 2);
    EXPECT_EQ(second.PixelFormat(), pf32bit);
    // Drawing gives the second bitmap its own copy first. The first one stays red, and the
    // untouched pixel (1, 0) shows that the copy carried the old picture over.
    second.Canvas()->SetPixel(0, 0, RGB(0, 0, 255));
    EXPECT_EQ(first.Canvas()->Pixel(0, 0), TColor(RGB(255, 0, 0)));
    EXPECT_EQ(second.Canvas()->Pixel(0, 0), TColor(RGB(0, 0, 255)));
    EXPECT_EQ(second.Canvas()->Pixel(1, 0), TColor(RGB(255, 0, 0)));
    EXPECT_NE(first.Handle(), second.Handle());
}

TEST(Sizes, ResizingKeepsTheTopLeftAndFormatsConvert) {
    TBitmap bitmap;
    const TColor white = RGB(255, 255, 255);
    const TColor grey = RGB(128, 128, 128);
    Paint(bitmap, pf32bit, 2, 2, {white, grey, grey, white});
    // Going from 2 x 2 to 3 x 1 keeps white and grey of the top row, drops the bottom row and
    // fills the new third pixel with 0, black.
    bitmap.SetSize(3, 1);
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor>{white, grey, 0}));
    bitmap.SetPixelFormat(pf1bit);  // white becomes 1 (white), everything else 0 (black)
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor>{white, 0, 0}));
    bitmap.SetPixelFormat(pf24bit);
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor>{white, 0, 0}));
    // A zero size drops the picture but not the chosen format.
    bitmap.SetSize(0, 0);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
}

TEST(Drawing, BitmapsStretchColourOnColour) {
    TBitmap source;
    const TColor colours[] = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0)};
    Paint(source, pf32bit, 3, 1, {colours[0], colours[1], colours[2]});
    TBitmap dest;
    dest.SetPixelFormat(pf32bit);
    dest.SetSize(7, 1);
    dest.Canvas()->StretchDraw(Rect(0, 0, 7, 1), &source);
    // Each destination pixel takes the source pixel under its centre: x = 1 gives 9 div 14 = 0, x
    // = 2 gives 15 div 14 = 1 and x = 5 gives 33 div 14 = 2. No colours are mixed, so an average
    // such as RGB(15, 0, 0) would fail.
    const int picked[] = {0, 0, 1, 1, 1, 2, 2};  // ((2dx+1)*3) div 14
    for (int x = 0; x < 7; ++x) EXPECT_EQ(dest.Canvas()->Pixel(x, 0), colours[picked[x]]) << x;
    EXPECT_EQ(GetStretchBltMode(dest.Canvas()->Handle()), COLORONCOLOR);
}

TEST(Drawing, ACanvasSwitchedToAnotherContextDrawsThereUntilSwitchedBack) {
    TBitmap bitmap;
    Paint(bitmap, pf24bit, 2, 1, {clWhite, clWhite});
    TBitmap other;
    Paint(other, pf24bit, 2, 1, {clWhite, clWhite});
    TCanvas& canvas = *bitmap.Canvas();
    // The canvas's own context is fetched before the switch, since afterwards Handle would no
    // longer be the way to get it.
    const HDC own = canvas.Handle();
    canvas.SetHandle(other.Canvas()->Handle());
    canvas.SetPixel(0, 0, clRed);
    canvas.SetHandle(own);
    canvas.SetPixel(1, 0, clBlue);
    EXPECT_EQ(PixelsOf(other), (std::vector<TColor>{clRed, clWhite}));
    EXPECT_EQ(PixelsOf(bitmap), (std::vector<TColor>{clWhite, clBlue}));
}

TEST(Drawing, TransparentBitmapsLeaveTheDestinationUnderTheKey) {
    TBitmap source;
    const TColor key = RGB(0, 255, 0);
    const TColor ink = RGB(200, 10, 10);
    Paint(source, pf24bit, 2, 2, {ink, key, ink, key});  // bottom-left is ink: fix the key
    source.SetTransparentColor(key);
    source.SetTransparent(true);
    TBitmap dest;
    const TColor paper = RGB(7, 8, 9);
    Paint(dest, pf32bit, 4, 2, {paper, paper, paper, paper, paper, paper, paper, paper});
    // Doubling the width makes each source column cover two destination columns: ink lands on x =
    // 0 and 1, while the key columns leave the paper at x = 2 and 3.
    dest.Canvas()->StretchDraw(Rect(0, 0, 4, 2), &source);
    EXPECT_EQ(PixelsOf(dest),
              (std::vector<TColor>{ink, ink, paper, paper, ink, ink, paper, paper}));
}

TEST(BmpFiles, EveryFormatRoundTrips) {
    const TColor red = RGB(255, 0, 0);
    const TColor white = RGB(255, 255, 255);
    for (const TPixelFormat format : {pf1bit, pf8bit, pf24bit, pf32bit, pfDevice}) {
        SCOPED_TRACE(int(format));
        TBitmap bitmap;
        // One bit per pixel holds only black and white, so black stands in for red there.
        const TColor ink = format == pf1bit ? 0 : red;
        // A width of 5 makes the stored rows need padding to a multiple of 4 bytes: at 24 bits, 15
        // bytes become 16. The top and bottom rows differ, so a picture loaded upside down would
        // be noticed.
        Paint(bitmap, format, 5, 3,
              {ink, white, ink, white, ink, white, white, white, white, white, ink, ink, ink, ink,
               ink});
        TMemoryStream stream;
        bitmap.SaveToStream(stream);
        stream.SetPosition(0);
        TBitmap loaded;
        loaded.LoadFromStream(stream);
        // A BMP file can't record that a bitmap was device-dependent, so pfDevice comes back as
        // pf32bit.
        EXPECT_EQ(loaded.PixelFormat(), format == pfDevice ? pf32bit : format);
        EXPECT_EQ(PixelsOf(loaded), PixelsOf(bitmap));
    }
}

// A 2x2 24-bit BMP file, bottom-up unless the height is negative.
std::vector<std::uint8_t> SmallBmp(std::int32_t height) {
    // File header, info header and pixels: a row of two 24-bit pixels takes 6 bytes, padded to 8,
    // and two rows make 16. Fields not set below stay zero, among them the compression, where zero
    // means uncompressed.
    std::vector<std::uint8_t> file(14 + 40 + 16, 0);
    file[0] = 'B';
    file[1] = 'M';
    // The pixels start right after both headers: 14 + 40.
    file[10] = 54;
    // Header size, width and height, copied as little-endian values to offsets 14 to 25. The cast
    // keeps the bits of a negative height, so -2 is stored as 0xFFFFFFFE.
    const std::uint32_t header[] = {40, 2, std::uint32_t(height)};
    std::memcpy(file.data() + 14, header, sizeof(header));
    // Offset 26 holds the number of planes and offset 28 the bits per pixel.
    file[26] = 1;
    file[28] = 24;
    file[54] = 0xFF;  // first stored row, first pixel: blue
    return file;
}

void LoadBytes(TBitmap& bitmap, const std::vector<std::uint8_t>& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
    // Loading starts at the current position, so the stream goes back to the start of the bytes
    // just written.
    stream.SetPosition(0);
    bitmap.LoadFromStream(stream);
}

TEST(BmpFiles, StoredRowOrderFollowsTheHeightSign) {
    TBitmap bitmap;
    LoadBytes(bitmap, SmallBmp(2));
    EXPECT_EQ(bitmap.Canvas()->Pixel(0, 1),
              TColor(RGB(0, 0, 255)));  // bottom-up: stored first = bottom
    LoadBytes(bitmap, SmallBmp(-2));
    EXPECT_EQ(bitmap.Canvas()->Pixel(0, 0), TColor(RGB(0, 0, 255)));
}

TEST(BmpFiles, BadFilesRaiseAndKeepThePicture) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    // Offsets 18 and 22 hold width and height, 28 the bit count, 30 the compression. "Huge" sets
    // the top byte of the width, giving 0x40000002 pixels, whose row of 3 bytes each no longer
    // fits a signed 32-bit number.
    const Case cases[] = {
        {"magic", [](auto& file) { file[0] = 'X'; }},
        {"truncated rows", [](auto& file) { file.resize(file.size() - 1); }},
        {"16 bits", [](auto& file) { file[28] = 16; }},
        {"compressed", [](auto& file) { file[30] = 1; }},
        {"huge", [](auto& file) { file[18 + 3] = 0x40; }},
        {"too wide",
         [](auto& file) {
             // The width becomes 0x10000002. Its row is about 805 million bytes, which fits 32
             // bits, but the same row counted in bits does not. Height 1 keeps the total to that
             // single row.
             file[18 + 3] = 0x10;
             file[22] = 1;
         }},
        {"zero height", [](auto& file) { std::memset(file.data() + 22, 0, 4); }},
        {"offset past the end", [](auto& file) { file[10] = 200; }},
        {"empty", [](auto& file) { file.clear(); }},
    };
    // The same bitmap goes through all the cases, so a failed load that touched the picture would
    // show at once.
    TBitmap bitmap;
    Paint(bitmap, pf24bit, 1, 1, {RGB(9, 9, 9)});
    for (const Case& item : cases) {
        // Each case spoils a fresh valid file, so the damage doesn't add up.
        std::vector<std::uint8_t> file = SmallBmp(2);
        item.spoil(file);
        EXPECT_THROW(LoadBytes(bitmap, file), EInvalidGraphic) << item.name;
        EXPECT_EQ(bitmap.Canvas()->Pixel(0, 0), TColor(RGB(9, 9, 9))) << item.name;
    }
}

}  // namespace
