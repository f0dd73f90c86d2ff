// The shared kernels of the transition modules: blending arithmetic, the soft-wipe compositor's
// shortcuts, sub-pixel moves, perspective panels and the dissolve order. Where a fast kernel
// stands in for a plain one, the two are compared on random input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "transitionkit/Blend.h"
#include "transitionkit/DissolveOrder.h"
#include "transitionkit/Move.h"
#include "transitionkit/Panel.h"
#include "transitionkit/Wipe.h"

namespace {

using namespace transitionkit;

struct TestPicture {
    std::vector<std::uint32_t> pixels;
    Picture picture;

    TestPicture(std::int32_t width, std::int32_t height, std::uint32_t value = 0)
        : pixels(std::size_t(width) * height, value),
          picture{reinterpret_cast<std::uint8_t*>(pixels.data()), width, height, width * 4} {}
    // A copy views its own pixels.
    TestPicture(const TestPicture& other) : pixels(other.pixels), picture(other.picture) {
        picture.top = reinterpret_cast<std::uint8_t*>(pixels.data());
    }
    TestPicture& operator=(const TestPicture&) = delete;
    std::uint32_t& At(std::int32_t x, std::int32_t y) { return picture.Row(y)[x]; }
};

TestPicture Noise(std::int32_t width, std::int32_t height, std::uint32_t seed) {
    TestPicture picture(width, height);
    std::mt19937 random(seed);
    for (std::uint32_t& pixel : picture.pixels) pixel = random();
    return picture;
}

std::uint8_t Channel(std::uint32_t pixel, int c) {
    return static_cast<std::uint8_t>(pixel >> (8 * c));
}

TEST(TransitionKit, MixingRoundsEachChannelAndKeepsBothEnds) {
    std::mt19937 random(1);
    std::vector<std::uint32_t> a(257), b(257), row(257);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = random(), b[i] = random();
    for (unsigned weight = 0; weight <= kWeightOne; ++weight) {
        BlendRow(row.data(), a.data(), b.data(), 257, weight);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const std::uint32_t mixed = MixPixel(a[i], b[i], weight);
            ASSERT_EQ(row[i], mixed) << weight;
            for (int c = 0; c < 4; ++c) {
                const unsigned expected =
                    (Channel(a[i], c) * (256 - weight) + Channel(b[i], c) * weight + 128) >> 8;
                ASSERT_EQ(Channel(mixed, c), expected) << weight;
            }
        }
    }
    EXPECT_EQ(MixPixel(0x12345678u, 0x9ABCDEF0u, 0), 0x12345678u);
    EXPECT_EQ(MixPixel(0x12345678u, 0x9ABCDEF0u, 256), 0x9ABCDEF0u);
    std::vector<std::uint32_t> toColour(257);
    BlendRowWithColour(toColour.data(), a.data(), 0xFF102030u, 257, 256);
    EXPECT_EQ(toColour, std::vector<std::uint32_t>(257, 0xFF102030u));
    for (const std::uint32_t colour : {0xFF102030u, 0xFFFFFFFFu, 0x00000000u}) {
        for (unsigned weight = 0; weight <= kWeightOne; ++weight) {
            BlendRowWithColour(toColour.data(), a.data(), colour, 257, weight);
            for (std::size_t i = 0; i < a.size(); ++i) {
                ASSERT_EQ(toColour[i], MixPixel(a[i], colour, weight)) << weight << " " << i;
            }
        }
    }
}

// The compositor decides whole blocks without looking at their pixels; drawing every pixel the
// slow way must give the same frame.
template <class Shape>
void ExpectWipeMatchesPixelByPixel(const Shape& shape, const char* label) {
    const std::int32_t width = 203, height = 77;
    TestPicture a = Noise(width, height, 2), b = Noise(width, height, 3);
    TestPicture out(width, height), expected(width, height);
    const Frame frame{a.picture, b.picture, out.picture, width, height};
    const float band = BandWidth(120, shape.Slope());
    for (const double progress : {0.0, 0.05, 0.3, 0.5, 0.77, 0.97, 1.0}) {
        ComposeWipe(frame, shape, progress, band);
        const float front = static_cast<float>(progress) * (1.0f + band);
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                const float w = (front - shape.At(x + 0.5f, y + 0.5f)) * (256.0f / band);
                const auto weight = static_cast<unsigned>(std::clamp(w, 0.0f, 256.0f) + 0.5f);
                expected.At(x, y) = MixPixel(a.At(x, y), b.At(x, y), weight);
            }
        }
        ASSERT_EQ(out.pixels, expected.pixels) << label << " at " << progress;
    }
    ComposeWipe(frame, shape, 0.0, band);
    EXPECT_EQ(out.pixels, a.pixels) << label;
    ComposeWipe(frame, shape, 1.0, band);
    EXPECT_EQ(out.pixels, b.pixels) << label;
}

TEST(TransitionKit, WipeShortcutsAgreeWithPixelByPixelDrawing) {
    ExpectWipeMatchesPixelByPixel(LinearShape{1.0f / 203, 0, 0}, "left");
    ExpectWipeMatchesPixelByPixel(LinearShape{0, -1.0f / 77, 1}, "up");
    CentredShape<Norm::kRound> circle;
    circle.cx = 101.5f, circle.cy = 38.5f, circle.kx = circle.ky = 1.0f / 110;
    ExpectWipeMatchesPixelByPixel(circle, "circle");
    circle.c = 1, circle.sign = -1;
    ExpectWipeMatchesPixelByPixel(circle, "circle closing");
    CentredShape<Norm::kDiamond> diamond;
    diamond.cx = 101.5f, diamond.cy = 38.5f, diamond.kx = 1.0f / 203, diamond.ky = 1.0f / 77;
    ExpectWipeMatchesPixelByPixel(diamond, "diamond");
    CentredShape<Norm::kBox> doors;
    doors.cx = 101.5f, doors.cy = 38.5f, doors.kx = 2.0f / 203, doors.ky = 0;
    ExpectWipeMatchesPixelByPixel(doors, "doors");
}

TEST(TransitionKit, MovedPicturesLandAtSubPixelPositionsKeepingTheirLight) {
    // One lit column at x = 10 moved by fractions of a pixel: the light's centre follows exactly
    // and its sum stays the same.
    for (const double dx : {0.0, 0.25, 0.5, 3.125, -2.75, 7.99}) {
        TestPicture source(32, 4, 0xFF000000u), out(32, 4);
        for (std::int32_t y = 0; y < 4; ++y) source.At(10, y) = 0xFF0000C8u;  // blue 200
        DrawMoved(out.picture, source.picture, dx, 0.0, nullptr, {0, 0, 32, 4});
        double sum = 0, moment = 0;
        for (std::int32_t x = 0; x < 32; ++x) {
            const double blue = Channel(out.At(x, 2), 0);
            sum += blue, moment += blue * (x + 0.5);
        }
        EXPECT_NEAR(sum, 200.0, 1.0) << dx;
        EXPECT_NEAR(moment / sum, 10.5 + dx, 1.0 / 256 + 1e-6) << dx;
    }
}

TEST(TransitionKit, MovedPicturesMixWithTheBackgroundByCoveredArea) {
    // A white picture moved by (2.25, -1.5) over black: its edge pixels hold the covered share.
    TestPicture white(8, 6, 0xFFFFFFFFu), black(8, 6, 0xFF000000u), out(8, 6);
    DrawMoved(out.picture, white.picture, 2.25, -1.5, &black.picture, {0, 0, 8, 6});
    const auto grey = [&](std::int32_t x, std::int32_t y) { return Channel(out.At(x, y), 1); };
    EXPECT_EQ(grey(1, 2), 0);
    EXPECT_EQ(grey(2, 2), std::lround(255 * 0.75));  // column 2 covered from 2.25
    EXPECT_EQ(grey(5, 2), 255);
    EXPECT_EQ(grey(5, 4), std::lround(255 * 0.5));  // rows covered up to 4.5
    EXPECT_EQ(grey(2, 4), std::lround(255 * 0.75 * 0.5));
    EXPECT_EQ(grey(5, 5), 0);
    // Drawn over the output itself, the same.
    TestPicture inPlace(8, 6, 0xFF000000u);
    DrawMoved(inPlace.picture, white.picture, 2.25, -1.5, &inPlace.picture, {0, 0, 8, 6});
    EXPECT_EQ(inPlace.pixels, out.pixels);
}

TEST(TransitionKit, APanelInTheScreenPlaneCoversItsPixelsExactly) {
    TestPicture source = Noise(40, 30, 4), out(40, 30, 0);
    for (std::uint32_t& pixel : source.pixels) pixel |= 0xFF000000u;
    const Panel panel{&source.picture, 0, 40, -20, 0, 20, 0, 30, 256};
    DrawPanel(out.picture, panel, 80.0f);
    EXPECT_EQ(out.pixels, source.pixels);
}

TEST(TransitionKit, APanelFurtherAwayShrinksAboutTheCentre) {
    TestPicture source(40, 20, 0xFFFFFFFFu), out(40, 20, 0xFF000000u);
    // At depth = focal the panel appears at half size: columns 10..30, rows 5..15.
    const Panel panel{&source.picture, 0, 40, -20, 60, 20, 60, 20, 256};
    DrawPanel(out.picture, panel, 60.0f);
    for (std::int32_t y = 0; y < 20; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 5 && y < 15;
            ASSERT_EQ(out.At(x, y), inside ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    }
    // Seen from behind (edges swapped) it is not drawn.
    TestPicture untouched(40, 20, 0xFF000000u);
    DrawPanel(untouched.picture, Panel{&source.picture, 0, 40, 20, 60, -20, 60, 20, 256}, 60.0f);
    EXPECT_EQ(untouched.pixels, std::vector<std::uint32_t>(800, 0xFF000000u));
}

// The vector widths this processor runs, and the pixel-by-pixel path they stand in for.
std::vector<VectorWidth> EveryVectorWidth() {
    if (WidestVectorWidth() == VectorWidth::k256)
        return {VectorWidth::kNone, VectorWidth::k128, VectorWidth::k256};
    return {VectorWidth::kNone, VectorWidth::k128};
}

const char* NameOf(VectorWidth width) {
    return width == VectorWidth::kNone  ? "pixel by pixel"
           : width == VectorWidth::k128 ? "128-bit"
                                        : "256-bit";
}

std::uint32_t Grey(std::uint32_t level) {
    return 0xFF000000u | level * 0x010101u;
}

TEST(TransitionKit, ATurnedPanelIsForeshortenedAndSampledAlongItsLength) {
    // A 2 x 2 source, its left column white and its right column grey 0x40, on a 9 x 12 black
    // output with the camera 4 pixels before the screen. The panel, 9 pixels high, stands from
    // (x -2, depth 0) to (x 2, depth 4). Its near edge stays at screen x -2, its far edge (twice
    // as far from the camera) appears at 2 x 4 / 8 = 1: pixels 2.5 .. 5.5 of the output, whose
    // columns 2 and 5 it covers half.
    //
    // Seen through the centres of columns 2 .. 5 (screen x -2 .. 1) the panel lies at
    // s = (x + 2) / (4 - x) = 0, 1/5, 1/2, 1 of its length, at depth 4s = 0, 0.8, 2, 4, and is
    // 9 x 4 / (4 + depth) = 9, 7.5, 6, 4.5 pixels high about the middle row line 6. The source
    // column read there is 2s - 1/2: white, white, half white and half grey (0xA0), grey.
    TestPicture source(2, 2);
    source.At(0, 0) = source.At(0, 1) = Grey(0xFF);
    source.At(1, 0) = source.At(1, 1) = Grey(0x40);
    TestPicture out(9, 12, Grey(0));
    DrawPanel(out.picture, Panel{&source.picture, 0, 2, -2, 0, 2, 4, 9, 256}, 4.0f);

    // Per column: the colour, the rows touched, the cover of the first and last of them (shared
    // edge rows) and of the rows between, in 256ths.
    struct Column {
        std::int32_t x;
        std::uint32_t colour;
        std::int32_t firstRow, lastRow;
        unsigned edgeCover, innerCover;
    };
    const Column columns[] = {
        {2, Grey(0xFF), 1, 10, 64, 128},  // rows 1.5 .. 10.5, half the column
        {3, Grey(0xFF), 2, 9, 192, 256},  // rows 2.25 .. 9.75
        {4, Grey(0xA0), 3, 8, 256, 256},  // rows 3 .. 9
        {5, Grey(0x40), 3, 8, 32, 128},   // rows 3.75 .. 8.25, half the column
    };
    for (std::int32_t y = 0; y < 12; ++y) {
        for (std::int32_t x = 0; x < 9; ++x) {
            std::uint32_t expected = Grey(0);
            for (const Column& column : columns) {
                if (column.x != x || y < column.firstRow || y > column.lastRow) continue;
                const bool edge = y == column.firstRow || y == column.lastRow;
                expected =
                    MixPixel(Grey(0), column.colour, edge ? column.edgeCover : column.innerCover);
            }
            ASSERT_EQ(out.At(x, y), expected) << x << "," << y;
        }
    }
}

TEST(TransitionKit, APanelStretchedTwiceSamplesBilinearlyWithEveryVectorWidth) {
    // A 2 x 2 source (grey 0, 64 over 128, 192) on a 4 x 4 output in the screen plane: output
    // pixel (x, y) reads the source at (x / 2 - 1/4, y / 2 - 1/4), clamped to the source, so each
    // value below is the bilinear mix of the four source values there.
    TestPicture source(2, 2);
    source.At(0, 0) = Grey(0), source.At(1, 0) = Grey(64);
    source.At(0, 1) = Grey(128), source.At(1, 1) = Grey(192);
    const std::uint32_t expected[4][4] = {
        {0, 16, 48, 64},
        {32, 48, 80, 96},
        {96, 112, 144, 160},
        {128, 144, 176, 192},
    };
    for (const VectorWidth width : EveryVectorWidth()) {
        LimitVectorWidth(width);
        TestPicture out(4, 4, 0xFFFFFFFFu);
        DrawPanel(out.picture, Panel{&source.picture, 0, 2, -2, 0, 2, 0, 4, 256}, 100.0f);
        for (std::int32_t y = 0; y < 4; ++y) {
            for (std::int32_t x = 0; x < 4; ++x) {
                EXPECT_EQ(out.At(x, y), Grey(expected[y][x]))
                    << x << "," << y << ", " << NameOf(width);
            }
        }
    }
    LimitVectorWidth(WidestVectorWidth());
}

TEST(TransitionKit, VectorRunsDrawThePixelsOfThePixelByPixelPath) {
    struct Case {
        const char* label;
        std::int32_t sourceWidth, sourceHeight;
        Panel panel;  // source filled in below
        float focal;
    };
    // Output 161 x 91; the scene measured in its pixels, as the cube, page, card and zoom use it.
    const Case cases[] = {
        {"cube face turning away", 161, 91, {nullptr, 0, 161, -70, 30, 50, -40, 91, 256}, 320},
        {"cube face turning in", 161, 91, {nullptr, 0, 161, 40, -60, 75, 90, 91, 200}, 320},
        {"half page", 161, 91, {nullptr, 80.5f, 161, 0, 0, 60, -50, 91, 230}, 320},
        {"card near the camera", 161, 91, {nullptr, 0, 161, -120, -150, 110, 60, 91, 160}, 200},
        {"zoomed to a third", 161, 91, {nullptr, 0, 161, -80.5f, 322, 80.5f, 322, 91, 256}, 161},
        {"larger than the output", 161, 91, {nullptr, 0, 161, -150, -40, 150, -40, 91, 256}, 161},
        {"smaller source", 37, 23, {nullptr, 0, 37, -60, 10, 70, 40, 80, 256}, 300},
        {"larger source", 403, 250, {nullptr, 3, 397, -70, 20, 65, -30, 88, 180}, 300},
        {"two by two source", 2, 2, {nullptr, 0, 2, -50, 0, 50, 20, 60, 256}, 300},
        {"one column source", 1, 40, {nullptr, 0, 1, -30, 0, 30, 0, 70, 256}, 300},
        {"one row source", 40, 1, {nullptr, 0, 40, -30, 0, 30, 0, 70, 256}, 300},
    };
    // Draws the panel over `background` pixel by pixel and with `width`; both results.
    const auto drawBoth = [](const TestPicture& background, const Panel& panel, float focal,
                             VectorWidth width) {
        std::pair<TestPicture, TestPicture> drawn{background, background};
        LimitVectorWidth(VectorWidth::kNone);
        DrawPanel(drawn.first.picture, panel, focal);
        LimitVectorWidth(width);
        DrawPanel(drawn.second.picture, panel, focal);
        return drawn;
    };
    std::mt19937 random(5);
    for (const VectorWidth width : EveryVectorWidth()) {
        if (width == VectorWidth::kNone) continue;
        for (const Case& c : cases) {
            TestPicture source = Noise(c.sourceWidth, c.sourceHeight, random());
            const TestPicture background = Noise(161, 91, random());
            Panel panel = c.panel;
            panel.source = &source.picture;
            const auto [expected, vector] = drawBoth(background, panel, c.focal, width);
            EXPECT_EQ(vector.pixels, expected.pixels) << c.label << ", " << NameOf(width);
            EXPECT_NE(vector.pixels, background.pixels) << c.label;
        }
        // Random panels, some reaching past the frame or behind the camera plane.
        std::uniform_real_distribution<float> across(-200, 200), deep(-250, 400), unit(0, 1);
        for (int i = 0; i < 200; ++i) {
            TestPicture source = Noise(2 + random() % 300, 2 + random() % 200, random());
            const float u0 = unit(random) * source.picture.width;
            const Panel panel{&source.picture,
                              u0,
                              u0 + unit(random) * (source.picture.width - u0),
                              across(random),
                              deep(random),
                              across(random),
                              deep(random),
                              20 + unit(random) * 150,
                              static_cast<unsigned>(random() % 257)};
            const auto [expected, vector] = drawBoth(Noise(161, 91, random()), panel, 300, width);
            ASSERT_EQ(vector.pixels, expected.pixels) << "panel " << i << ", " << NameOf(width);
        }
    }
    LimitVectorWidth(WidestVectorWidth());
}

TEST(TransitionKit, DissolveRowsOfTurnsMatchTheTurnOfEachCell) {
    const DissolveOrder& order = DissolveOrder::Shared();
    std::vector<std::uint16_t> row(700);
    std::set<std::uint16_t> distinct;
    // Rows across tile and block borders; rows of fewer cells than a block and of several blocks.
    for (const std::uint32_t cellY : {0u, 1u, 255u, 256u, 257u, 1000u, 70000u}) {
        for (const std::uint32_t count : {1u, 200u, 256u, 257u, 700u}) {
            order.TurnRow(cellY, row.data(), count);
            for (std::uint32_t x = 0; x < count; ++x) {
                ASSERT_EQ(row[x], order.TurnOf(x, cellY)) << x << "," << cellY << " of " << count;
                distinct.insert(row[x]);
            }
        }
    }
    // The turns spread over the whole 16-bit range.
    EXPECT_GT(distinct.size(), 2500u);
    EXPECT_NE(order.TurnOf(0, 0), order.TurnOf(256, 0));
    EXPECT_NE(order.TurnOf(0, 0), order.TurnOf(0, 256));
}

TEST(TransitionKit, RowsOfWeightsMatchTheWeightOfEachValue) {
    std::vector<std::uint16_t> values(65536 + 5), weights(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint16_t>(i * 7);
    for (const auto& [front, perValue] :
         {std::pair{0.0f, 0.0039f}, {30000.5f, 0.0391f}, {65536.0f, 2.56f}, {72089.6f, 0.0391f}}) {
        WeightsOfValues(weights.data(), values.data(), static_cast<std::int32_t>(values.size()),
                        front, perValue);
        for (std::size_t i = 0; i < values.size(); ++i) {
            ASSERT_EQ(weights[i], WeightOf256ths((front - values[i]) * perValue))
                << values[i] << " at " << front;
        }
    }
}

TEST(TransitionKit, FloorWithoutABranchIsTheFloor) {
    std::mt19937 random(6);
    std::uniform_real_distribution<float> spread(-1e6f, 1e6f);
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 0.5f,
                                 -0.5f,
                                 1.0f,
                                 -1.0f,
                                 2.999999f,
                                 -2.999999f,
                                 std::nextafter(1.0f, 0.0f),
                                 std::nextafter(-1.0f, 0.0f),
                                 8388607.5f,
                                 -8388607.5f,
                                 16777217.0f,
                                 -2147483000.0f};
    for (int i = 0; i < 10000; ++i) values.push_back(spread(random) / (1 + i % 97));
    for (const float v : values) EXPECT_EQ(FloorOf(v), std::floor(v)) << v;
}

}  // namespace
