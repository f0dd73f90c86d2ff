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

// The panel renderer pixel by pixel in plain arithmetic: where a column meets the panel, then for
// every pixel the bilinear sample (the two source rows mixed first, then the two columns), the
// shade, and the anti-aliased cover over what lies below.
void DrawPanelPixelByPixel(const Picture& out, const Panel& panel, float focal) {
    const Picture& source = *panel.source;
    if (focal + panel.z0 < 1.0f || focal + panel.z1 < 1.0f) return;
    const float halfWidth = out.width * 0.5f, halfHeight = out.height * 0.5f;
    const float screen0 = panel.x0 * focal / (focal + panel.z0);
    const float screen1 = panel.x1 * focal / (focal + panel.z1);
    if (screen1 - screen0 < 1e-3f) return;
    const float left = screen0 + halfWidth, right = screen1 + halfWidth;
    const auto overlap = [](float p, float low, float high) {
        return std::clamp(std::min(p + 1.0f, high) - std::max(p, low), 0.0f, 1.0f);
    };
    const auto mix = [](unsigned p, unsigned q, unsigned w) {
        return (p * (256 - w) + q * w + 128) >> 8;
    };
    const float ex = panel.x1 - panel.x0, ez = panel.z1 - panel.z0;
    const std::int32_t col0 = std::max(0, static_cast<std::int32_t>(std::floor(left)));
    const std::int32_t col1 = std::min(out.width, static_cast<std::int32_t>(std::ceil(right)));
    for (std::int32_t x = col0; x < col1; ++x) {
        const float sx = std::clamp(x + 0.5f - halfWidth, screen0, screen1);
        const float along = ex - sx * ez / focal;
        const float s =
            std::fabs(along) < 1e-6f
                ? 0.0f
                : std::clamp((sx * (focal + panel.z0) / focal - panel.x0) / along, 0.0f, 1.0f);
        const float depth = (focal + panel.z0 + s * ez) / focal * source.height / panel.height;
        const float u = std::clamp(panel.u0 + s * (panel.u1 - panel.u0) - 0.5f, 0.0f,
                                   static_cast<float>(source.width - 1));
        const auto u0 = static_cast<std::int32_t>(u);
        const std::int32_t u1 = std::min(u0 + 1, source.width - 1);
        const auto uWeight = static_cast<unsigned>((u - u0) * 256 + 0.5f);
        const auto columnCover = static_cast<unsigned>(overlap(x, left, right) * 256 + 0.5f);
        const float half = panel.height * 0.5f * focal / (focal + panel.z0 + s * ez);
        const float top = halfHeight - half, bottom = halfHeight + half;
        for (std::int32_t y = 0; y < out.height; ++y) {
            if (y + 1 <= top || y >= bottom) continue;
            unsigned cover = columnCover;
            if (y < top || y + 1 > bottom) {
                cover = static_cast<unsigned>(cover * overlap(y, top, bottom) + 0.5f);
            }
            const float v =
                std::clamp((y + 0.5f - halfHeight) * depth + source.height * 0.5f - 0.5f, 0.0f,
                           static_cast<float>(source.height - 1));
            const auto row0 = static_cast<std::int32_t>(v);
            const std::int32_t row1 = std::min(row0 + 1, source.height - 1);
            const auto vWeight = static_cast<unsigned>((v - row0) * 256 + 0.5f);
            std::uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c) {
                const unsigned leftColumn = mix(Channel(source.Row(row0)[u0], c),
                                                Channel(source.Row(row1)[u0], c), vWeight);
                const unsigned rightColumn = mix(Channel(source.Row(row0)[u1], c),
                                                 Channel(source.Row(row1)[u1], c), vWeight);
                unsigned value = mix(leftColumn, rightColumn, uWeight);
                if (c < 3) value = (value * std::min(panel.shade, 256u) + 128) >> 8;
                value = mix(Channel(out.Row(y)[x], c), value, cover);
                pixel |= value << (8 * c);
            }
            out.Row(y)[x] = pixel;
        }
    }
}

// True when no channel of two pictures differs by more than one level and channels that differ
// at all are rare: rounding apart, the same picture; a weight off by one everywhere would show.
testing::AssertionResult SameBeyondRounding(const std::vector<std::uint32_t>& p,
                                            const std::vector<std::uint32_t>& q) {
    int largest = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            const int difference = std::abs(Channel(p[i], c) - Channel(q[i], c));
            largest = std::max(largest, difference);
            differing += difference != 0;
        }
    }
    if (largest <= 1 && differing * 100 <= p.size() * 4) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "channels differ by up to " << largest << ", "
                                       << differing << " of " << p.size() * 4 << " differ";
}

TEST(TransitionKit, PanelsMatchThePixelByPixelRendererWithEitherVectorWidth) {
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
    std::mt19937 random(5);
    const auto widths = WidestVectorWidth() == VectorWidth::k256
                            ? std::vector<VectorWidth>{VectorWidth::k128, VectorWidth::k256}
                            : std::vector<VectorWidth>{VectorWidth::k128};
    for (const VectorWidth width : widths) {
        LimitVectorWidth(width);
        for (const Case& c : cases) {
            TestPicture source = Noise(c.sourceWidth, c.sourceHeight, random());
            const TestPicture background = Noise(161, 91, random());
            TestPicture fast = background, expected = background;
            Panel panel = c.panel;
            panel.source = &source.picture;
            DrawPanel(fast.picture, panel, c.focal);
            DrawPanelPixelByPixel(expected.picture, panel, c.focal);
            EXPECT_TRUE(SameBeyondRounding(fast.pixels, expected.pixels))
                << c.label << ", " << (width == VectorWidth::k256 ? 256 : 128) << "-bit";
            EXPECT_NE(fast.pixels, background.pixels) << c.label;
        }
        // Random panels, some reaching past the frame or behind the camera plane.
        std::uniform_real_distribution<float> across(-200, 200), deep(-250, 400), unit(0, 1);
        for (int i = 0; i < 200; ++i) {
            TestPicture source = Noise(2 + random() % 300, 2 + random() % 200, random());
            TestPicture fast = Noise(161, 91, random()), expected = fast;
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
            DrawPanel(fast.picture, panel, 300);
            DrawPanelPixelByPixel(expected.picture, panel, 300);
            ASSERT_TRUE(SameBeyondRounding(fast.pixels, expected.pixels)) << "panel " << i;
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
