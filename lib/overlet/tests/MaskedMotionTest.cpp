// A masked sub-picture with a motion, its border and its shadow against the plain pipeline built
// here from the image library's own calls: the picture moved onto a clear frame-sized canvas,
// cut by the mask scaled to the frame, outlined, drawn over its outline, its silhouette blurred,
// then the shadow and the bordered picture drawn over the frame. Every pixel of every frame
// rendered must match that within one level per channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "MaskResourceObj.h"
#include "NeighbourManagers.h"
#include "OverletFixtures.h"
#include "SubPicKernels.h"
#include "SubPicResourceObj.h"

using namespace overlettest;

namespace {

// Renders a masked, moving sub-picture through CSubPicResourceObj and redraws the same frame with
// DrawReference, then compares the two pixel by pixel. Each Case gives one set of border and
// shadow settings, passed to the object's setters before Render and read directly by
// DrawReference. Both sides use the same motion object and start from equal backgrounds, so a
// difference can only come from the drawing. kFrames is the clip length given to both, which makes
// 99 the last index.
constexpr int kFrames = 100;

struct Case {
    const char* name;
    int pictureWidth, pictureHeight;  // the source; the frame is kFrameWidth x kFrameHeight
    bool border;
    // The alphas here and below are percentages from 0 to 100, while sizes, distance and blur are
    // passed on as they stand.
    INT borderSize, borderAlpha;
    // Colours keep their first channel in the low byte, the reverse of a pixel's order; Bgr
    // converts them.
    DWORD borderColour;
    bool shadow;
    INT distance, blur, shadowAlpha;
    DWORD shadowColour;
    INT direction;
    bool translucentFrame;
};

constexpr int kFrameWidth = 203, kFrameHeight = 117;

// A picture with detail everywhere, a band of translucent pixels and a fully transparent corner.
OwnedPicture DetailedPicture(int width, int height) {
    OwnedPicture picture = NewPicture(width, height);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            // Four bytes a pixel with the alpha last; the index is widened to size_t before it is
            // multiplied.
            BYTE* pixel = PixBits(picture.get()) + (std::size_t(row) * width + x) * 4;
            // The cast keeps the value modulo 256: at x 202, row 116 the sum 1358 becomes 78. The
            // sine on the next line stays between 28 and 228 and never wraps.
            pixel[0] = static_cast<BYTE>(x * 5 + row * 3);
            pixel[1] = static_cast<BYTE>(128 + 100 * std::sin(x * 0.21 + row * 0.13));
            pixel[2] = static_cast<BYTE>((x * row) ^ (x + 7 * row));
            // At 203 x 117 the band covers rows 40 to 57, its alpha rising from 0 at the left to
            // 249 at the right. The clear corner is x below 33 and row below 19; everything else
            // is opaque.
            pixel[3] = row > height / 3 && row < height / 2 ? static_cast<BYTE>(x * 251 / width)
                       : x < width / 6 && row < height / 6  ? 0
                                                            : 255;
        }
    return picture;
}

// The frame drawn on: a pattern, opaque or partly transparent.
OwnedPicture Background(bool translucent) {
    // The pattern depends on the position alone, so two calls give identical frames to draw on.
    // The translucent alpha wraps: at x 100, row 10 it is 310 & 255, which is 54.
    OwnedPicture frame = NewPicture(kFrameWidth, kFrameHeight);
    for (int row = 0; row < kFrameHeight; ++row)
        for (int x = 0; x < kFrameWidth; ++x)
            SetPixel(frame.get(), x, row,
                     (translucent ? DWORD((x * 3 + row) & 0xFF) << 24 : 0xFF000000) |
                         DWORD(x & 0xFF) << 16 | DWORD((row * 2) & 0xFF) << 8 | 0x40);
    return frame;
}

// An oval whose edge fades over a few pixels, as a soft mask does; white throughout.
OwnedPicture OvalMask(int width, int height) {
    OwnedPicture mask = NewPicture(width, height);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            // Distances are taken from pixel centres and divided by the oval's half-axes, so the
            // edge lies where their combined length is 1. For a 160 x 90 mask the half-axes are 72
            // and 37.8 pixels.
            const double dx = (x + 0.5 - width / 2.0) / (width * 0.45);
            const double dy = (row + 0.5 - height / 2.0) / (height * 0.42);
            // The factor 12 sets the fade: alpha is full one twelfth of the radius inside the
            // edge, which is 6 pixels along the wide axis of a 160-pixel mask.
            const double inside = (1 - std::sqrt(dx * dx + dy * dy)) * 12;
            const int alpha = static_cast<int>(std::clamp(inside, 0.0, 1.0) * 255);
            SetPixel(mask.get(), x, row, DWORD(alpha) << 24 | 0xFFFFFF);
        }
    return mask;
}

// Swaps the lowest and third bytes and drops the top one, leaving room for an alpha: 0x102030
// becomes 0x302010.
DWORD Bgr(DWORD colour) {
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// The pipeline, one plain step after another, onto `frame`.
void DrawReference(const Case& c, PixImage* frame, PixImage* picture, PixImage* mask,
                   IMotionResource* motion, int index) {
    const int width = PixWidth(frame), height = PixHeight(frame);
    OwnedPicture moved = NewPicture(width, height);
    // An ASSERT ends only this function. The caller still compares its frames, against whatever
    // was drawn up to that point.
    ASSERT_EQ(motion->DoMotion(moved.get(), picture, index, kFrames), S_OK);
    OwnedPicture scaledMask = NewPicture(width, height);
    // The mask is scaled to the frame and not to the picture, so it stays still while the picture
    // moves beneath it.
    ASSERT_TRUE(PixScale(mask, scaledMask.get(), 0));
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const DWORD pixel = PixelAt(moved.get(), x, row);
            const DWORD m = PixelAt(scaledMask.get(), x, row) >> 24;
            // Adding 1 to the picture's alpha keeps full values exact: 255 * 256 >> 8 is 255,
            // where 255 * 255 >> 8 would give 254. A transparent pixel stays 0, and 128 under 128
            // gives 64. The colour is left as it is.
            SetPixel(moved.get(), x, row,
                     (pixel & 0xFFFFFF) | ((m * ((pixel >> 24) + 1)) >> 8) << 24);
        }
    OwnedPicture bordered(PixCreate());
    // Points at the picture to be shadowed and drawn. It may switch to bordered, which is declared
    // outside the block below so that it lives long enough.
    PixImage* working = moved.get();
    if (c.border) {
        const DWORD colour = c.borderColour;
        // The outline is made fully opaque here, and the border's own alpha is applied in the loop
        // that follows.
        ASSERT_TRUE(PixOutline(bordered.get(), moved.get(), colour & 0xFF, colour >> 8 & 0xFF,
                               colour >> 16 & 0xFF, 255, c.borderSize));
        for (int row = 0; row < PixHeight(bordered.get()); ++row)
            for (int x = 0; x < PixWidth(bordered.get()); ++x) {
                const DWORD pixel = PixelAt(bordered.get(), x, row);
                // Rounds to the nearest level: an alpha of 128 at 70 percent is 89.6 and becomes
                // 90.
                const DWORD alpha =
                    static_cast<DWORD>(std::trunc((pixel >> 24) * (c.borderAlpha / 100.0) + 0.5));
                SetPixel(bordered.get(), x, row, (pixel & 0xFFFFFF) | alpha << 24);
            }
        // The picture goes on after the outline has been faded, so the border's alpha does not
        // weaken the picture. The offset by the border size puts it back in the middle of the
        // larger canvas.
        ASSERT_TRUE(PixDraw(bordered.get(), moved.get(), c.borderSize, c.borderSize, -1, -1, 0, 0,
                            100, 100));
        working = bordered.get();
    }
    // The result is centred, so a border makes the position negative: with 6 pixels on each side
    // of 203, (203 - 215) / 2 is -6. The picture inside then falls exactly where the motion put
    // it.
    const int x = (width - PixWidth(working)) / 2, row = (height - PixHeight(working)) / 2;
    if (c.shadow) {
        OwnedPicture silhouette = NewPicture(PixWidth(working), PixHeight(working));
        for (int r = 0; r < PixHeight(working); ++r)
            for (int column = 0; column < PixWidth(working); ++column) {
                // Whole-number division cuts the fraction off, unlike the rounding for the border:
                // 255 at 45 percent gives 114, not 115.
                const DWORD alpha = (PixelAt(working, column, r) >> 24) * c.shadowAlpha / 100;
                SetPixel(silhouette.get(), column, r, Bgr(c.shadowColour) | alpha << 24);
            }
        OwnedPicture shadow(PixCreate());
        ASSERT_TRUE(PixBlur(shadow.get(), silhouette.get(), c.blur));
        const subpic::Direction direction = subpic::ShadowDirection(c.direction);
        // Rows grow downwards while a positive y in the direction means up, hence the minus. The
        // shadow has to be drawn before the picture, which then covers it.
        ASSERT_TRUE(PixDrawOver(frame, shadow.get(), x + direction.x * c.distance,
                                row - direction.y * c.distance));
    }
    ASSERT_TRUE(PixDrawOver(frame, working, x, row));
}

class MaskedMotionTest : public ::testing::Test {
protected:
    SubPicFolder m_folder;
};

}  // namespace

TEST_F(MaskedMotionTest, FramesMatchThePlainPipelineWithinOneLevel) {
    const Case cases[] = {
        {"border and blurred shadow", kFrameWidth, kFrameHeight, true, 6, 100, 0xFFFFFF, true, 10,
         6, 60, 0x000000, 7, false},
        {"faint coloured border", kFrameWidth, kFrameHeight, true, 3, 70, 0x3366CC, true, 4, 2, 45,
         0x102030, 4, false},
        {"shadow without border", kFrameWidth, kFrameHeight, false, 0, 100, 0, true, 5, 0, 100,
         0x0000FF, 1, false},
        {"border without shadow", kFrameWidth, kFrameHeight, true, 4, 100, 0x00FF00, false, 0, 0, 0,
         0, 0, false},
        {"blur wider than the picture", kFrameWidth, kFrameHeight, true, 2, 100, 0xFFFFFF, true, 3,
         500, 80, 0x000000, 2, false},
        {"small picture", 120, 70, true, 5, 90, 0xFFFFFF, true, 7, 3, 60, 0x000000, 6, false},
        {"translucent frame", kFrameWidth, kFrameHeight, true, 6, 100, 0xFFFFFF, true, 10, 6, 60,
         0x000000, 5, true},
    };
    const fs::path maskFile = m_folder.Scratch() / "Oval.png";
    // The mask's size differs from the frame's, so both sides have to scale it. The sub-picture
    // loads it from the file written next, while the reference uses this copy in memory.
    OwnedPicture mask = OvalMask(160, 90);
    WritePicture(maskFile, mask.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedPicture picture = DetailedPicture(c.pictureWidth, c.pictureHeight);
        ComPtr<IMotionResource> motion = CloneOfMotion(kSlowZoomIn);
        ASSERT_TRUE(motion);
        // A new sub-picture for each case, so no border or shadow setting carries over from the
        // one before.
        ComPtr<CSubPicResourceObj> subPicture(new CSubPicResourceObj(80, 60));
        ComPtr<CMaskResourceObj> maskResource =
            CMaskResourceObj::MakeFromFile(testsupport::WidePath(maskFile));
        ASSERT_EQ(subPicture->SetMotion(motion.Get()), S_OK);
        ASSERT_EQ(subPicture->SetMask(maskResource.Get()), S_OK);
        // Both colour arguments get the same value, because the reference draws its border in a
        // single colour.
        subPicture->SetBorder(c.border, c.borderSize, 0, c.borderAlpha, c.borderColour,
                              c.borderColour, 0);
        subPicture->SetShadow(c.shadow, c.distance, c.blur, c.shadowAlpha, c.shadowColour,
                              c.direction);
        for (int index : {0, 37, 99}) {
            // Both sides draw over what is already there, so each index needs two fresh
            // backgrounds; reusing them would pile the frames up.
            OwnedPicture rendered = Background(c.translucentFrame);
            OwnedPicture expected = Background(c.translucentFrame);
            ASSERT_EQ(subPicture->Render(rendered.get(), picture.get(), index, kFrames), S_OK);
            DrawReference(c, expected.get(), picture.get(), mask.get(), motion.Get(), index);
            int worst = 0, worstX = 0, worstRow = 0;
            for (int row = 0; row < kFrameHeight; ++row)
                for (int x = 0; x < kFrameWidth; ++x) {
                    const DWORD a = PixelAt(rendered.get(), x, row);
                    const DWORD b = PixelAt(expected.get(), x, row);
                    // Covers all four channels, the alpha included, which matters for the
                    // translucent frame.
                    for (int shift = 0; shift < 32; shift += 8) {
                        // The channels are cast to int before subtracting, since an unsigned 3 - 4
                        // would wrap to a huge value.
                        const int difference =
                            std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
                        // Only a strictly larger difference replaces the last, so the position
                        // reported is the first one, row by row, with the worst value.
                        if (difference > worst) worst = difference, worstX = x, worstRow = row;
                    }
                }
            EXPECT_LE(worst, 1) << "frame " << index << " at " << worstX << ", " << worstRow;
        }
    }
}
