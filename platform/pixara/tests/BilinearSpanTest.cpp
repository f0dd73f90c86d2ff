// Turned, scaled and warped drawing samples the pixels that lie wholly inside the source four
// (SSE2) or eight (AVX2) at a time. On random pictures, maps, sizes that are no multiple of either
// width and every alignment of the target's rows, each width must draw the pixels of the
// one-pixel path (exactly for turning and scaling; within one level per channel for warping,
// whose one-pixel path mixes columns before rows), and touch nothing outside the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BilinearSpan.h"
#include "Transform.h"

namespace {

// What the source's alphas look like.
enum class Alphas { kOpaque, kRuns };

// A picture in a buffer of its own: its first pixel `offset` pixels into the buffer and `spare`
// more pixels at the end of each row, so that its rows start at every alignment.
struct Canvas {
    INT width, height, offset, spare;
    std::vector<std::uint32_t> words;

    Canvas(INT w, INT h, INT first, INT extra)
        : width(w),
          height(h),
          offset(first),
          spare(extra),
          words(static_cast<std::size_t>(w + extra) * h + first) {}
    PixelView View() {
        return {reinterpret_cast<BYTE*>(words.data() + offset), width, height,
                static_cast<std::ptrdiff_t>(width + spare) * 4};
    }
};

// Random colours everywhere; alphas 255, or in runs of 0, 255 and random values, so that groups
// of neighbouring pixels are opaque, transparent or mixed as in titles and photos.
void FillRandom(Canvas& canvas, Alphas alphas, std::mt19937& random) {
    std::uint32_t kind = 1;
    for (std::uint32_t& word : canvas.words) {
        if (alphas == Alphas::kRuns && random() % 5 == 0) kind = random() % 3;
        const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() & 0xFF;
        word = (random() & 0xFFFFFF) | alpha << 24;
    }
}

std::vector<win::VectorWidth> VectorWidths() {
    if (win::WidestVectorWidth() == win::VectorWidth::k256)
        return {win::VectorWidth::k128, win::VectorWidth::k256};
    return {win::VectorWidth::k128};
}

const char* NameOf(win::VectorWidth vector) {
    return vector == win::VectorWidth::k256 ? "AVX2" : "SSE2";
}

struct MapCase {
    double degrees;  // NaN for a random angle
    double scale;    // 0 for a random scale
};

TEST(DrawAffine, SamplesRunsAtEveryVectorWidthAsOnePixelAtATime) {
    static const MapCase kCases[] = {
        {0, 1},   {0, 1.3},   {0, 0.7}, {0, 2.75}, {0, 0},   {7.5, 1.08}, {90, 1.2},
        {180, 1}, {-33, 0.9}, {270, 0}, {0.01, 1}, {NAN, 0}, {NAN, 0},    {NAN, 1.5},
    };
    std::mt19937 random(29);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const win::VectorWidth vector : VectorWidths()) {
        for (const MapCase& c : kCases) {
            for (int trial = 0; trial < 8; ++trial) {
                const INT offset = trial;  // every alignment of eight pixels
                Canvas source(2 + random() % 40, 2 + random() % 25, random() % 4, random() % 3);
                FillRandom(source, trial % 2 ? Alphas::kRuns : Alphas::kOpaque, random);
                Canvas expected(1 + random() % 50, 1 + random() % 30, offset, 1 + random() % 5);
                FillRandom(expected, Alphas::kRuns, random);
                Canvas actual = expected;
                const double degrees = std::isnan(c.degrees) ? 360 * unit(random) : c.degrees;
                const double scale = c.scale > 0 ? c.scale : 0.4 + 3 * unit(random);
                const AffineMap map = TurnAndScale(
                    source.View(), degrees, expected.width * unit(random),
                    expected.height * unit(random), scale, scale * (0.8 + 0.4 * unit(random)));
                const std::uint32_t opacity = trial % 3 ? 255 : random() % 256;
                DrawAffine(expected.View(), source.View(), map, opacity, win::VectorWidth::kNone);
                DrawAffine(actual.View(), source.View(), map, opacity, vector);
                ASSERT_EQ(actual.words, expected.words)
                    << NameOf(vector) << " " << degrees << " degrees, scale " << scale
                    << ", opacity " << opacity << ", source " << source.width << "x"
                    << source.height << ", target " << expected.width << "x" << expected.height
                    << " at " << offset;
            }
        }
    }
}

TEST(ProjectRow, GivesEveryVectorWidthTheNumbersOfOnePixelAtATime) {
    std::mt19937 random(37);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (const win::VectorWidth vector : VectorWidths()) {
        for (int trial = 0; trial < 50; ++trial) {
            ProjectiveMap map;
            for (double& entry : map.m) entry = unit(random) * (trial % 5 == 0 ? 1e-3 : 100);
            // Now and then a row through the line the map sends to infinity.
            if (trial % 7 == 0) map.m[6] = map.m[7] = 0, map.m[8] = 1e-13;
            const INT first = static_cast<INT>(random() % 50),
                      count = static_cast<INT>(random() % 40);
            const double y = 0.5 + random() % 60;
            ProjectedRow expected, actual;
            ProjectRow(map, first, count, y, win::VectorWidth::kNone, expected);
            ProjectRow(map, first, count, y, vector, actual);
            ASSERT_EQ(actual.finite, expected.finite) << NameOf(vector) << " trial " << trial;
            for (INT k = 0; k < count; ++k) {
                if (!expected.finite[k]) continue;
                for (const auto field : {&ProjectedRow::u, &ProjectedRow::v, &ProjectedRow::halfU,
                                         &ProjectedRow::halfV})
                    ASSERT_EQ(std::memcmp(&(actual.*field)[k], &(expected.*field)[k], 8), 0)
                        << NameOf(vector) << " trial " << trial << " pixel " << k;
                ASSERT_EQ(actual.texelU[k], expected.texelU[k]) << NameOf(vector) << " " << k;
                ASSERT_EQ(actual.texelV[k], expected.texelV[k]) << NameOf(vector) << " " << k;
            }
        }
    }
}

// The largest difference of a byte of `actual` from the byte of `expected` at the same place.
int LargestByteDifference(const std::vector<std::uint32_t>& actual,
                          const std::vector<std::uint32_t>& expected) {
    int largest = 0;
    for (std::size_t i = 0; i < actual.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((actual[i] >> shift) & 0xFF);
            const int b = static_cast<int>((expected[i] >> shift) & 0xFF);
            largest = std::max(largest, std::abs(a - b));
        }
    return largest;
}

TEST(DrawProjective, SamplesRunsAtEveryVectorWidthWithinALevelOfOnePixelAtATime) {
    std::mt19937 random(31);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const win::VectorWidth vector : VectorWidths()) {
        for (int trial = 0; trial < 96; ++trial) {
            const INT offset = trial % 8;  // every alignment of eight pixels
            Canvas source(2 + random() % 40, 2 + random() % 25, random() % 4, random() % 3);
            FillRandom(source, trial % 2 ? Alphas::kRuns : Alphas::kOpaque, random);
            Canvas expected(1 + random() % 60, 1 + random() % 40, offset, 1 + random() % 5);
            FillRandom(expected, Alphas::kRuns, random);
            Canvas actual = expected;
            // A rectangle over most of the target with each corner moved a little.
            const double w = expected.width, h = expected.height;
            const double corners[8] = {0, 0, w, 0, w, h, 0, h};
            double quad[8];
            for (int k = 0; k < 8; ++k)
                quad[k] = corners[k] + (unit(random) - 0.5) * (k % 2 ? h : w) * 0.6;
            ProjectiveMap map;
            if (!QuadMap(source.View(), quad, map)) continue;
            const std::uint32_t opacity = trial % 3 ? 255 : random() % 256;
            DrawProjective(expected.View(), source.View(), quad, map, opacity,
                           win::VectorWidth::kNone);
            DrawProjective(actual.View(), source.View(), quad, map, opacity, vector);
            ASSERT_LE(LargestByteDifference(actual.words, expected.words), 1)
                << NameOf(vector) << " trial " << trial << ", opacity " << opacity << ", source "
                << source.width << "x" << source.height << ", target " << expected.width << "x"
                << expected.height << " at " << offset;
        }
    }
}

}  // namespace
