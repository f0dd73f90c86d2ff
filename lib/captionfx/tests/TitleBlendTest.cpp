/*
 * Checks how a title picture is laid over a frame, from whole pictures down to single rows. The
 * picture tests call BlendTitle, which changes the frame in place, and compare the frame's bytes
 * with a copy taken or worked out beforehand. The one-pixel cases pin the mixing arithmetic to
 * hand-worked numbers. The row test takes BlendTitlePixel as its reference and holds BlendTitleRow
 * to it for both vector widths, so it proves that the two agree, while the arithmetic itself rests
 * on the value cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "CaptionFxFixtures.h"
#include "captionfx/TitleBlend.h"

namespace {

using fxtest::Bgra;

constexpr INT kW = 40, kH = 30, kTitleW = 8, kTitleH = 5;

struct Placement {
    // Also becomes part of the test's name, so it must be letters and digits only and unique
    // within its suite.
    const char* name;
    // x is the frame column of the title's left edge. y counts upwards and places the title's top
    // edge: at -1 the whole title already lies below the frame.
    INT x, y;
};

// Test names show the case's name, not its bytes.
void PrintTo(const Placement& c, std::ostream* os) {
    *os << c.name;
}

class OpaqueTitle : public testing::TestWithParam<Placement> {};

// At full opacity an opaque title replaces exactly the frame pixels it covers, clipped to the
// frame on every side.
TEST_P(OpaqueTitle, ReplacesCoveredPixelsOnly) {
    const Placement& p = GetParam();
    OwnedPicture frame = fxtest::SolidPicture(kW, kH, {10, 20, 30, 255});
    OwnedPicture title = fxtest::PatternPicture(kTitleW, kTitleH);
    // Must be worked out before the blend, which overwrites the frame it starts from.
    const auto expected = fxtest::WithOpaqueTitle(frame.get(), title.get(), p.x, p.y);
    BlendTitle(fxtest::View(frame.get()), fxtest::View(title.get()), p.x, p.y, 255);
    EXPECT_EQ(fxtest::Bytes(frame.get()), expected);
}

// The positions follow from the sizes: x = kW - 3 = 37 leaves the title's first 3 columns on frame
// columns 37 to 39, and x = -kTitleW + 1 = -7 leaves only its last column, on frame column 0.
INSTANTIATE_TEST_SUITE_P(
    Positions, OpaqueTitle,
    testing::Values(Placement{"Inside", 5, 20}, Placement{"OverLastColumn", kW - 3, 20},
                    Placement{"OverBottomRow", 5, 2}, Placement{"OnBottomRowOnly", 5, 0},
                    Placement{"OverTopRow", 5, kH + 2}, Placement{"OverLeftEdge", -3, 20},
                    Placement{"OverBottomRightCorner", kW - 1, 1},
                    Placement{"LargerThanNothing", -kTitleW + 1, kH + kTitleH - 1}),
    [](const testing::TestParamInfo<Placement>& info) { return info.param.name; });

class OutsideTitle : public testing::TestWithParam<Placement> {};

TEST_P(OutsideTitle, DrawsNothing) {
    const Placement& p = GetParam();
    OwnedPicture frame = fxtest::SolidPicture(kW, kH, {10, 20, 30, 255});
    OwnedPicture title = fxtest::PatternPicture(kTitleW, kTitleH);
    const auto before = fxtest::Bytes(frame.get());
    BlendTitle(fxtest::View(frame.get()), fxtest::View(title.get()), p.x, p.y, 255);
    EXPECT_EQ(fxtest::Bytes(frame.get()), before);
}

// The Just cases sit on the first position outside, where a clip test off by one would draw: x =
// 40 is one past the last column, and at x = -8 the title ends at column -1. FarAway guards the
// arithmetic: at 4 bytes a pixel, 1 << 29 columns are 2147483648 bytes, one more than a 32-bit INT
// holds.
INSTANTIATE_TEST_SUITE_P(
    Positions, OutsideTitle,
    testing::Values(Placement{"RightOfFrame", kW + 1, 20}, Placement{"JustRightOfFrame", kW, 20},
                    Placement{"LeftOfFrame", -kTitleW - 1, 20},
                    Placement{"JustLeftOfFrame", -kTitleW, 20}, Placement{"BelowFrame", 5, -1},
                    Placement{"AboveFrame", 5, kH + kTitleH + 1},
                    Placement{"JustAboveFrame", 5, kH + kTitleH - 1 + 1},
                    Placement{"FarAway", 1 << 29, -(1 << 29)}),
    [](const testing::TestParamInfo<Placement>& info) { return info.param.name; });

TEST(TitleBlend, TransparentTitlePixelsLeaveFrameUntouchedAtAnyOpacity) {
    OwnedPicture title = fxtest::SolidPicture(kTitleW, kTitleH, {200, 100, 50, 0});
    for (INT opacity : {0, 1, 128, 255}) {
        OwnedPicture frame = fxtest::PatternPicture(kW, kH);
        fxtest::SetPixel(frame.get(), 6, 10, {1, 2, 3, 0});  // transparent frame pixels too
        const auto before = fxtest::Bytes(frame.get());
        BlendTitle(fxtest::View(frame.get()), fxtest::View(title.get()), 4, 12, opacity);
        EXPECT_EQ(fxtest::Bytes(frame.get()), before) << "opacity " << opacity;
    }
}

struct BlendCase {
    Bgra title, frame;
    INT opacity;
    Bgra result;
};

class BlendValues : public testing::TestWithParam<BlendCase> {};

// The expected values follow title * q + frame * (1 - q) with q = title alpha / 255 * opacity /
// 255, alpha being mixed like a colour. In the first case blue is 200 * 0.50196 + 100 * 0.49804 =
// 150.196, cut to 150; rounding to nearest would turn the 149.80 of green into 150 and fail.
TEST_P(BlendValues, CutsTheExactMixTowardsZero) {
    const BlendCase& c = GetParam();
    OwnedPicture frame = fxtest::SolidPicture(1, 1, c.frame);
    OwnedPicture title = fxtest::SolidPicture(1, 1, c.title);
    BlendTitle(fxtest::View(frame.get()), fxtest::View(title.get()), 0, 0, c.opacity);
    EXPECT_EQ(fxtest::PixelAt(frame.get(), 0, 0), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, BlendValues,
    testing::Values(
        // q = 128 / 255: 150.196 -> 150, 149.80 -> 149, exactly 127 stays 127.
        BlendCase{{200, 100, 0, 255}, {100, 200, 255, 255}, 128, {150, 149, 127, 255}},
        // Half-transparent title over a transparent frame pixel: colour 128, alpha 64.25 -> 64.
        BlendCase{{255, 255, 255, 128}, {0, 0, 0, 0}, 255, {128, 128, 128, 64}},
        // A colour mixed with itself stays itself whatever the coverage.
        BlendCase{{200, 7, 255, 255}, {200, 7, 255, 255}, 77, {200, 7, 255, 255}},
        // Opacity 0: nothing changes.
        BlendCase{{255, 255, 255, 255}, {1, 2, 3, 4}, 0, {1, 2, 3, 4}}));

struct RowPath {
    const char* name;
    win::VectorWidth width;
};

void PrintTo(const RowPath& path, std::ostream* os) {
    *os << path.name;
}

// Random pixels with alphas in runs of transparent, opaque and translucent, as in titles.
std::vector<BYTE> RandomRow(int count, std::mt19937& random) {
    std::vector<BYTE> bytes(4 * static_cast<std::size_t>(count));
    int kind = 0;
    for (int i = 0; i < count; ++i) {
        // A new kind is drawn for about one pixel in five and may equal the old one, so runs last
        // 7 to 8 pixels on average. Vectors of one kind and vectors of mixed kinds both occur.
        if (random() % 5 == 0) kind = static_cast<int>(random() % 3);
        for (int c = 0; c < 3; ++c) bytes[4 * i + c] = static_cast<BYTE>(random());
        // Transparent pixels keep their random colours, so a path that lets such a colour through
        // shows up. A translucent alpha may be any byte, 0 and 255 included.
        bytes[4 * i + 3] = static_cast<BYTE>(kind == 0 ? 0 : kind == 1 ? 255 : random());
    }
    return bytes;
}

class TitleRows : public testing::TestWithParam<RowPath> {};

// Rows of every length up to a few vectors, at every byte offset from a 32-byte boundary of both
// rows, blend to exactly the bytes of the one-pixel rule.
TEST_P(TitleRows, GiveThePixelRuleAtEveryLengthAndAlignment) {
    if (GetParam().width > win::WidestVectorWidth()) GTEST_SKIP() << "the processor lacks AVX2";
    // The fixed seed gives the same rows on every run, so a failure can be repeated.
    std::mt19937 random(31);
    // Room for the longest row at the largest offset: 31 + 4 * 40 = 191 of 192 bytes. The
    // alignment makes each offset the true distance from a 32-byte boundary.
    alignas(32) BYTE frame[4 * 40 + 32], title[4 * 40 + 32];
    for (const std::uint32_t opacity : {255u, 200u, 128u, 1u})
        for (int count = 1; count <= 40; ++count)
            for (int offset = 0; offset < 32; ++offset) {
                const std::vector<BYTE> under = RandomRow(count, random);
                const std::vector<BYTE> over = RandomRow(count, random);
                // As 5 and 32 share no factor, the title's offset also takes each value from 0 to
                // 31 once. The two rows are equally aligned only at offsets 0, 8, 16 and 24;
                // elsewhere they differ, as with 7, which gives 35 % 32 = 3.
                const int titleOffset = (offset * 5) % 32;
                std::memcpy(frame + offset, under.data(), under.size());
                std::memcpy(title + titleOffset, over.data(), over.size());
                BlendTitleRow(frame + offset, title + titleOffset, count, opacity,
                              GetParam().width);
                // The reference starts from the untouched frame row, since BlendTitlePixel also
                // writes its result over the frame pixel.
                std::vector<BYTE> expected = under;
                for (int i = 0; i < count; ++i)
                    BlendTitlePixel(&expected[4 * i], &over[4 * i], opacity);
                ASSERT_EQ(std::vector<BYTE>(frame + offset, frame + offset + 4 * count), expected)
                    << "opacity " << opacity << ", " << count << " pixels at offset " << offset;
            }
}

INSTANTIATE_TEST_SUITE_P(Paths, TitleRows,
                         testing::Values(RowPath{"Sse2", win::VectorWidth::k128},
                                         RowPath{"Avx2", win::VectorWidth::k256}),
                         [](const testing::TestParamInfo<RowPath>& info) {
                             return info.param.name;
                         });

}  // namespace
