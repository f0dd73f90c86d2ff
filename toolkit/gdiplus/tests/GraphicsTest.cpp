// Graphics: clearing, filling with alpha, drawing through colour keys and colour matrices, and
// drawing on a device context's bitmap in its logical coordinates and clip, over its colour.
#include "GdiPlusFixtures.h"

#include <memory>

using namespace gdiplustest;

namespace {

// Checks what drawing leaves behind by comparing single pixels: a tiny image or a DIB section is
// drawn on, then read back and matched with colours worked out by hand. Images built by the
// helpers sit in holders that dispose of them when the test body ends, which is before the fixture
// shuts GDI+ down. Graphics, brushes and attributes are plain handles that the tests delete
// themselves. The context tests read the section's memory directly, so they also check the fourth
// byte of a pixel.
class Drawing : public Started {};

struct DisposeImage {
    void operator()(GpImage* image) const { GdipDisposeImage(image); }
};
using ImageHolder = std::unique_ptr<GpImage, DisposeImage>;

// With no buffer passed in, GDI+ allocates the pixels and they go away with the image; the pie
// test relies on their starting transparent.
ImageHolder NewImage(int width, int height) {
    GpBitmap* bitmap = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap),
              Ok);
    return ImageHolder(reinterpret_cast<GpImage*>(bitmap));
}

// The height is the pixel count divided by the width, so the count has to be a multiple of the
// width: two pixels at width 2 make one row.
ImageHolder ImageOf(const std::vector<ARGB>& pixels, int width) {
    ImageHolder image = NewImage(width, int(pixels.size()) / width);
    BitmapData data{};
    GdipBitmapLockBits(reinterpret_cast<GpBitmap*>(image.get()), nullptr, ImageLockModeWrite,
                       PixelFormat32bppARGB, &data);
    // Index 3 at width 2 lands in row 1, column 1; the row is found in bytes through Stride, the
    // column in whole pixels.
    for (std::size_t index = 0; index < pixels.size(); ++index) {
        const std::size_t y = index / width;
        reinterpret_cast<ARGB*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride)[index % width] =
            pixels[index];
    }
    // The written pixels are certain to be in the bitmap only once it is unlocked.
    GdipBitmapUnlockBits(reinterpret_cast<GpBitmap*>(image.get()), &data);
    return image;
}

}  // namespace

TEST_F(Drawing, ClearThenTranslucentFillBlendsOverIt) {
    ImageHolder image = NewImage(2, 1);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(image.get(), &graphics), Ok);
    ASSERT_EQ(GdipGraphicsClear(graphics, 0xFF000000), Ok);
    GpSolidFill* brush = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0x80FFFFFF, &brush), Ok);
    ASSERT_EQ(GdipFillRectangle(graphics, brush, 1, 0, 1, 1), Ok);
    GdipDeleteBrush(brush);
    GdipDeleteGraphics(graphics);
    const std::vector<ARGB> pixels = Pixels(image.get());
    EXPECT_EQ(pixels[0], 0xFF000000u);
    EXPECT_EQ(pixels[1] >> 24, 0xFFu);
    // White at alpha 0x80 over black gives 255 * 128 / 255 = 128; one step either way allows for
    // rounding.
    EXPECT_NEAR(int(pixels[1] & 0xFF), 128, 1);
}

TEST_F(Drawing, ColourKeyLeavesKeyedPixelsOutAndMatrixTurnsColoursGrey) {
    const ImageHolder source = ImageOf({0xFFFF0000, 0xFF00FF00}, 2);
    ImageHolder target = ImageOf({0xFF0000FF, 0xFF0000FF}, 2);
    GpImageAttributes* attributes = nullptr;
    ASSERT_EQ(GdipCreateImageAttributes(&attributes), Ok);
    // Equal low and high bounds key out exactly this green. The key is compared with the source
    // colour: after the matrix green would be grey 150 and match nothing.
    ASSERT_EQ(GdipSetImageAttributesColorKeys(attributes, ColorAdjustTypeDefault, TRUE, 0xFF00FF00,
                                              0xFF00FF00),
              Ok);
    // Rows are the inputs red, green, blue, alpha and the constant 1, columns the outputs; equal
    // weights across a row's first three columns make the outputs equal, hence grey.
    ColorMatrix grey{{{0.299f, 0.299f, 0.299f, 0, 0},
                      {0.587f, 0.587f, 0.587f, 0, 0},
                      {0.114f, 0.114f, 0.114f, 0, 0},
                      {0, 0, 0, 1, 0},
                      {0, 0, 0, 0, 1}}};
    ASSERT_EQ(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeDefault, TRUE, &grey,
                                                nullptr, ColorMatrixFlagsDefault),
              Ok);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(target.get(), &graphics), Ok);
    ASSERT_EQ(GdipDrawImageRectRectI(graphics, source.get(), 0, 0, 2, 1, 0, 0, 2, 1, UnitPixel,
                                     attributes, nullptr, nullptr),
              Ok);
    GdipDeleteGraphics(graphics);
    GdipDisposeImageAttributes(attributes);
    // Red 255 gives grey round(0.299 * 255) = 76; the keyed green pixel leaves blue showing.
    EXPECT_EQ(Pixels(target.get()), (std::vector<ARGB>{0xFF4C4C4C, 0xFF0000FF}));
}

TEST_F(Drawing, IndexedImagesGiveNoGraphics) {
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 0, PixelFormat8bppIndexed, nullptr, &bitmap), Ok);
    ImageHolder image(reinterpret_cast<GpImage*>(bitmap));
    GpGraphics* graphics = nullptr;
    // OutOfMemory is the answer to an indexed format here, not a sign of missing memory.
    EXPECT_EQ(GdipGetImageGraphicsContext(image.get(), &graphics), OutOfMemory);
    EXPECT_EQ(graphics, nullptr);
}

TEST_F(Drawing, DrawingOnAContextUsesItsOriginAndClip) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 6, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, section);
    // The origin goes first, since the clip calls below take logical coordinates and convert them
    // with the origin in force.
    SetWindowOrgEx(dc, 10, 0, nullptr);   // logical x 10 is pixel 0
    IntersectClipRect(dc, 10, 0, 15, 1);  // pixel 5 stays out
    ExcludeClipRect(dc, 12, 0, 13, 1);    // and pixel 2, inside the clip's bounds
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(dc, &graphics), Ok);
    const ImageHolder red = ImageOf({0xFFFF0000}, 1);
    // Logical 11 to 16 is pixels 1 to 5; the clip then takes away 5 and 2, which leaves 1, 3 and 4
    // red.
    ASSERT_EQ(GdipDrawImageRectI(graphics, red.get(), 11, 0, 5, 1), Ok);
    GdipDeleteGraphics(graphics);
    const auto* pixels = static_cast<const DWORD*>(bits);
    const std::vector<DWORD> drawn(pixels, pixels + 6);
    EXPECT_EQ(drawn, (std::vector<DWORD>{0u, 0xFFFF0000u, 0u, 0xFFFF0000u, 0xFFFF0000u, 0u}));
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(section);
}

TEST_F(Drawing, PictureOnAContextBlendsOverTheColourOfAGdiFill) {
    // A GDI fill leaves the fourth byte of a 32-bit bitmap at 0; the context's pixels are opaque
    // colour all the same, so a transparent picture leaves the fill showing, a translucent one
    // mixes with it, and what the picture touches becomes opaque.
    BITMAPINFO info{};
    info.bmiHeader =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, section);
    const HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    const RECT all{0, 0, 4, 1};
    FillRect(dc, &all, green);
    DeleteObject(green);
    // Three pixels over a context of four: the last one shows what drawing leaves untouched.
    QImage png(3, 1, QImage::Format_ARGB32);
    png.setPixel(0, 0, qRgba(255, 0, 0, 0));
    png.setPixel(1, 0, qRgba(255, 0, 0, 128));
    png.setPixel(2, 0, qRgba(0, 0, 255, 255));
    GpImage* picture = LoadBytes(Encoded(png, "PNG"));
    ASSERT_NE(picture, nullptr);
    const ImageHolder held(picture);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(dc, &graphics), Ok);
    ASSERT_EQ(GdipDrawImageRectI(graphics, picture, 0, 0, 3, 1), Ok);
    GdipDeleteGraphics(graphics);
    const auto* pixels = static_cast<const DWORD*>(bits);
    EXPECT_EQ(pixels[0], 0x0000C800u);
    EXPECT_EQ(pixels[1] >> 24, 0xFFu);
    // Red is 255 * 128 / 255 = 128, green what is left of the fill: 200 * 127 / 255 = 99.6.
    EXPECT_NEAR(int(pixels[1] >> 16 & 0xFF), 128, 1);
    EXPECT_NEAR(int(pixels[1] >> 8 & 0xFF), 100, 1);
    EXPECT_EQ(pixels[1] & 0xFF, 0u);
    EXPECT_EQ(pixels[2], 0xFF0000FFu);
    EXPECT_EQ(pixels[3], 0x0000C800u);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(section);
}

// A two-pixel texture (red, green) moved one pixel right starts with green at x 0; reset, with
// red. A quarter pie from twelve o'clock clockwise covers the top-right quarter only, and with
// antialiasing its round edge is blended.
TEST_F(Drawing, TextureTranslatesAndPieSweepsClockwise) {
    const ImageHolder tile = ImageOf({0xFFFF0000, 0xFF00FF00}, 2);
    GpTexture* texture = nullptr;
    ASSERT_EQ(GdipCreateTexture2I(tile.get(), WrapModeTile, 0, 0, 2, 1, &texture), Ok);
    ImageHolder strip = NewImage(2, 1);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(strip.get(), &graphics), Ok);
    // Position 0 now samples tile position -1, which wraps round to 1, the green pixel.
    ASSERT_EQ(GdipTranslateTextureTransform(texture, 1, 0, MatrixOrderAppend), Ok);
    ASSERT_EQ(GdipFillRectangle(graphics, texture, 0, 0, 2, 1), Ok);
    EXPECT_EQ(Pixels(strip.get()), (std::vector<ARGB>{0xFF00FF00, 0xFFFF0000}));
    ASSERT_EQ(GdipResetTextureTransform(texture), Ok);
    ASSERT_EQ(GdipFillRectangle(graphics, texture, 0, 0, 2, 1), Ok);
    EXPECT_EQ(Pixels(strip.get()), (std::vector<ARGB>{0xFFFF0000, 0xFF00FF00}));
    GdipDeleteGraphics(graphics);

    ImageHolder square = NewImage(40, 40);
    ASSERT_EQ(GdipGetImageGraphicsContext(square.get(), &graphics), Ok);
    GpSolidFill* white = nullptr;
    ASSERT_EQ(GdipCreateSolidFill(0xFFFFFFFF, &white), Ok);
    ASSERT_EQ(GdipSetSmoothingMode(graphics, SmoothingModeAntiAlias), Ok);
    // Angles run clockwise from three o'clock, so -90 is twelve; the centre is (20, 20) and the
    // radius 20.
    ASSERT_EQ(GdipFillPie(graphics, white, 0, 0, 40, 40, -90, 90), Ok);
    GdipDeleteGraphics(graphics);
    const std::vector<ARGB> pixels = Pixels(square.get());
    const auto alpha = [&](int x, int y) { return pixels[std::size_t(y * 40 + x)] >> 24; };
    EXPECT_EQ(alpha(30, 10), 0xFFu);  // top right
    EXPECT_EQ(alpha(10, 10), 0u);     // top left
    EXPECT_EQ(alpha(30, 30), 0u);     // bottom right
    int blended = 0;
    // Counts edge pixels of partial alpha in the pie's quarter; without antialiasing there would
    // be none.
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) blended += alpha(x, y) > 0 && alpha(x, y) < 0xFF;
    EXPECT_GT(blended, 10);
    GdipDeleteBrush(white);
    GdipDeleteBrush(texture);
}
