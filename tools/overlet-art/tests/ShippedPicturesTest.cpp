// The masks, photo frames and canvas the build drew into the program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "PictureProbe.h"

namespace {

namespace fs = std::filesystem;
using probe::Picture;

const fs::path kProgram = QUELLARY_PROGRAM_FOLDER;
constexpr int kWidth = 1280, kHeight = 720;

// The file names the mask folder's scan takes as masks: ".png" names other than thumbnails.
std::set<std::string> ScannedMasks(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool png = name.size() > 4 && name.ends_with(".png");
        if (png && !name.ends_with("Thumb.png")) names.insert(name);
    }
    return names;
}

struct MaskCase {
    const char* name;
    bool softEdge;
    bool mirroredTopToBottom;
};

const MaskCase kMasks[] = {
    {"Oval", false, true},    {"Heart", false, false},       {"Star", false, false},
    {"Rounded", false, true}, {"Soft Vignette", true, true},
};

TEST(ShippedMasks, TheFolderHoldsTheEmptyMaskAndEveryShapeWithItsThumbnail) {
    std::set<std::string> expected{"No Mask.png"};
    for (const MaskCase& mask : kMasks) {
        expected.insert(std::string(mask.name) + ".png");
        EXPECT_TRUE(
            fs::is_regular_file(kProgram / "Masks" / (std::string(mask.name) + "Thumb.png")))
            << mask.name;
    }
    EXPECT_EQ(ScannedMasks(kProgram / "Masks"), expected);
}

TEST(ShippedMasks, TheEmptyMaskKeepsTheWholePicture) {
    const Picture none(kProgram / "Masks" / "No Mask.png");
    ASSERT_TRUE(none.Loaded());
    EXPECT_EQ(none.Width(), kWidth);
    EXPECT_EQ(none.Height(), kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(none.Alpha(x, y), 255) << x << "," << y;
}

// The rows and columns the shape's alpha reaches: [left, right] x [top, bottom].
struct Extent {
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
};

Extent ExtentOf(const Picture& mask) {
    Extent extent;
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x)
            if (mask.Alpha(x, y) > 0) {
                extent.left = std::min(extent.left, x);
                extent.right = std::max(extent.right, x);
                extent.top = std::min(extent.top, y);
                extent.bottom = std::max(extent.bottom, y);
            }
    return extent;
}

// Pixels between transparent and opaque, against the alpha's total change from pixel to
// pixel (255 per pixel of edge crossed): 0 for a jagged edge, at most about one for an
// anti-aliased hard edge (less where straight edges fall on pixel boundaries), many for a soft
// edge.
double EdgeSoftness(const Picture& mask) {
    double partial = 0, change = 0;
    for (int y = 0; y + 1 < mask.Height(); ++y)
        for (int x = 0; x + 1 < mask.Width(); ++x) {
            const int a = mask.Alpha(x, y);
            partial += a > 0 && a < 255;
            change +=
                (std::abs(mask.Alpha(x + 1, y) - a) + std::abs(mask.Alpha(x, y + 1) - a)) / 255.0;
        }
    return partial / change;
}

TEST(ShippedMasks, AreWhiteShapesCentredInTheAlphaWithTransparentCorners) {
    for (const MaskCase& c : kMasks) {
        SCOPED_TRACE(c.name);
        const Picture mask(kProgram / "Masks" / (std::string(c.name) + ".png"));
        ASSERT_TRUE(mask.Loaded());
        ASSERT_EQ(mask.Width(), kWidth);
        ASSERT_EQ(mask.Height(), kHeight);
        for (auto [x, y] :
             {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
            EXPECT_EQ(mask.Alpha(x, y), 0) << "corner " << x << "," << y;
        EXPECT_EQ(mask.Alpha(kWidth / 2, kHeight / 2), 255);
        int unevenPixels = 0, notWhite = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const probe::Pixel p = mask.At(x, y);
                notWhite += p.r != 255 || p.g != 255 || p.b != 255;
                unevenPixels += std::abs(p.a - mask.Alpha(kWidth - 1 - x, y)) > 1;
                if (c.mirroredTopToBottom)
                    unevenPixels += std::abs(p.a - mask.Alpha(x, kHeight - 1 - y)) > 1;
            }
        EXPECT_EQ(notWhite, 0);
        EXPECT_EQ(unevenPixels, 0) << "the shape is not centred to the sub-pixel";
        const Extent extent = ExtentOf(mask);
        EXPECT_LE(std::abs(extent.top - (kHeight - 1 - extent.bottom)), 1)
            << "rows " << extent.top << " to " << extent.bottom;
        const double softness = EdgeSoftness(mask);
        if (c.softEdge) {
            EXPECT_GT(softness, 20);
        } else {
            EXPECT_GT(softness, 0.1);
            EXPECT_LT(softness, 1.6);
        }
    }
}

// The runs of opaque pixels met going once around a circle.
int OpaqueRunsAround(const Picture& mask, double cx, double cy, double radius) {
    constexpr int kSteps = 1440;
    std::vector<bool> inside;
    for (int i = 0; i < kSteps; ++i) {
        const double angle = 2 * M_PI * i / kSteps;
        inside.push_back(mask.Alpha(int(cx + radius * std::cos(angle)),
                                    int(cy + radius * std::sin(angle))) > 127);
    }
    int runs = 0;
    for (int i = 0; i < kSteps; ++i) runs += inside[i] && !inside[(i + kSteps - 1) % kSteps];
    return runs;
}

TEST(ShippedMasks, TheStarHasFivePointsOneOfThemUp) {
    const Picture star(kProgram / "Masks" / "Star.png");
    ASSERT_TRUE(star.Loaded());
    // Its centre is the centroid of the alpha, five times symmetric about it.
    double sum = 0, sumY = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            sum += star.Alpha(x, y);
            sumY += star.Alpha(x, y) * (y + 0.5);
        }
    const double cy = sumY / sum;
    const Extent extent = ExtentOf(star);
    const double outer = cy - extent.top;
    EXPECT_EQ(OpaqueRunsAround(star, kWidth / 2.0, cy, 0.7 * outer), 5);
    // The upper point is narrow: a little below it, the row is opaque only in the middle.
    const int row = extent.top + 20;
    EXPECT_EQ(star.Alpha(kWidth / 2, row), 255);
    EXPECT_EQ(star.Alpha(kWidth / 2 - 20, row), 0);
    // The lowest rows belong to the two lower points, apart from each other.
    EXPECT_EQ(star.Alpha(kWidth / 2, extent.bottom - 5), 0);
}

TEST(ShippedMasks, TheHeartHasTwoLobesAndATipBelow) {
    const Picture heart(kProgram / "Masks" / "Heart.png");
    ASSERT_TRUE(heart.Loaded());
    const Extent extent = ExtentOf(heart);
    const int height = extent.bottom - extent.top;
    // Near the top two lobes with a cleft between them.
    const int upper = extent.top + height / 20;
    EXPECT_EQ(heart.Alpha(kWidth / 2, upper), 0);
    EXPECT_EQ(heart.Alpha(kWidth / 2 - height / 4, upper), 255);
    EXPECT_EQ(heart.Alpha(kWidth / 2 + height / 4, upper), 255);
    // The tip: near the bottom only the middle is covered.
    const int lower = extent.bottom - height / 20;
    EXPECT_EQ(heart.Alpha(kWidth / 2, lower), 255);
    EXPECT_EQ(heart.Alpha(kWidth / 2 - height / 10, lower), 0);
    EXPECT_GT(extent.right - extent.left, height);  // wider than high, as hearts are drawn
}

TEST(ShippedMasks, ThumbnailsShowTheShapeLightOnDark) {
    for (const MaskCase& c : kMasks) {
        SCOPED_TRACE(c.name);
        const Picture thumb(kProgram / "Masks" / (std::string(c.name) + "Thumb.png"));
        ASSERT_TRUE(thumb.Loaded());
        ASSERT_EQ(thumb.Width(), 80);
        ASSERT_EQ(thumb.Height(), 60);
        int transparent = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) transparent += thumb.Alpha(x, y) != 255;
        EXPECT_EQ(transparent, 0);
        EXPECT_GT(thumb.At(40, 30).Luminance(), 200);
        EXPECT_LT(thumb.At(0, 0).Luminance(), 100);
        EXPECT_LT(thumb.At(79, 59).Luminance(), 100);
    }
}

TEST(ShippedPhotoFrames, AreOpaqueAroundTheEdgeAndTransparentInside) {
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(kProgram / "PhotoFrame")) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const Picture frame(entry.path());
        ASSERT_TRUE(frame.Loaded());
        ASSERT_EQ(frame.Width(), kWidth);
        ASSERT_EQ(frame.Height(), kHeight);
        ++frames;
        // Opaque along all four edges.
        constexpr int kRing = 24;
        int holes = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool ring = std::min({x, y, kWidth - 1 - x, kHeight - 1 - y}) < kRing;
                const bool middle = std::abs(x - kWidth / 2) < kWidth / 4 &&
                                    std::abs(y - kHeight / 2) < kHeight / 4;
                if (ring) holes += frame.Alpha(x, y) != 255;
                if (middle) holes += frame.Alpha(x, y) != 0;
            }
        EXPECT_EQ(holes, 0);
        // From each edge to the middle the alpha only falls: one opening, no stray spots.
        for (int x = 1; x <= kWidth / 2; ++x) {
            ASSERT_LE(frame.Alpha(x, kHeight / 2), frame.Alpha(x - 1, kHeight / 2)) << x;
            ASSERT_LE(frame.Alpha(kWidth - 1 - x, kHeight / 2),
                      frame.Alpha(kWidth - x, kHeight / 2));
        }
        for (int y = 1; y <= kHeight / 2; ++y) {
            ASSERT_LE(frame.Alpha(kWidth / 2, y), frame.Alpha(kWidth / 2, y - 1)) << y;
            ASSERT_LE(frame.Alpha(kWidth / 2, kHeight - 1 - y),
                      frame.Alpha(kWidth / 2, kHeight - y));
        }
    }
    EXPECT_GE(frames, 3);
}

TEST(ShippedCanvas, IsANeutralGradientLighterInTheMiddle) {
    const Picture canvas(kProgram / "PiPObject" / "Default.jpg");
    ASSERT_TRUE(canvas.Loaded());
    ASSERT_EQ(canvas.Width(), 640);
    ASSERT_EQ(canvas.Height(), 480);
    int coloured = 0, steps = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const probe::Pixel p = canvas.At(x, y);
            coloured += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 12;
            if (x > 0) steps += std::abs(p.Luminance() - canvas.At(x - 1, y).Luminance()) > 4;
        }
    EXPECT_EQ(coloured, 0);
    EXPECT_EQ(steps, 0);
    const int middle = canvas.At(320, 216).Luminance();
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}})
        EXPECT_GT(middle - canvas.At(x, y).Luminance(), 40);
}

}  // namespace
