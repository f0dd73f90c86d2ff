// The shipped modules through the manager: the catalogue each offers, and what every one of
// their transitions must do whatever it draws: picture A at position 0, picture B at the last
// position, nothing written outside the output, smooth progress and refusal of unusable pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "morphis/Morphis.h"

namespace {

// Calls the exports directly instead of loading a copy of the library. Each test gets its own
// InitMorphis and DeInitMorphis, and a null log function is accepted.
class ShippedTransitions : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitMorphis(nullptr), 1); }
    void TearDown() override { DeInitMorphis(); }

    // Copies the records from index 1 on. Index 0 is the plain cut, which jumps at the half and
    // has no effect function, so it could not meet the tests below.
    static std::vector<TransitionInfo> Catalogue() {
        std::vector<TransitionInfo> records;
        for (std::int32_t index = 1; index < GetTransitionCount(); ++index) {
            TransitionInfo* info = nullptr;
            GetTransitionInfo(index, &info);
            records.push_back(*info);
        }
        return records;
    }
};

// A picture with guard bytes before it, after it and between its rows (a stride wider than the
// row), in either row order. Pixels get a varied pattern so that every effect changes them.
class GuardedPicture {
public:
    static constexpr std::uint8_t kGuard = 0xC7;
    static constexpr std::int32_t kGuardBytes = 64;

    // Each row is followed by 12 guard bytes, and 64 more lie on either side of the block: 37 x 23
    // gives rows of 160 bytes and a buffer of 160 * 23 + 128 = 3808. With bottomUp, row 0 lies
    // last in memory. The image points into m_bytes, so the object must outlive its use.
    GuardedPicture(std::int32_t width, std::int32_t height, bool bottomUp, std::uint32_t seed)
        : m_width(width), m_height(height), m_rowBytes(width * 4 + 12) {
        m_bytes.assign(std::size_t(m_rowBytes) * height + 2 * kGuardBytes, kGuard);
        std::uint8_t* first = m_bytes.data() + kGuardBytes;
        if (bottomUp) first += std::size_t(m_rowBytes) * (height - 1);
        m_image = {first, width, height, bottomUp ? -m_rowBytes : m_rowBytes, 0, 0};
        std::mt19937 random(seed);
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                const auto base = static_cast<std::uint32_t>((x * 7 + y * 13) * (seed + 1));
                // The alpha byte is forced to 0xFF. The seed feeds both the slope and the
                // generator, so different seeds give different pictures while a rerun gives the
                // same pixels.
                Pixel(x, y) = (base ^ random()) | 0xFF000000u;
            }
        }
    }

    const TransitionImage& Image() const { return m_image; }
    std::uint32_t& Pixel(std::int32_t x, std::int32_t y) {
        auto* row = static_cast<std::uint8_t*>(m_image.pixels) + std::ptrdiff_t(y) * m_image.stride;
        return reinterpret_cast<std::uint32_t*>(row)[x];
    }
    // Collects the pixels in picture order without the gaps, so pictures with opposite row orders
    // can be compared directly.
    std::vector<std::uint32_t> Pixels() {
        std::vector<std::uint32_t> pixels;
        for (std::int32_t y = 0; y < m_height; ++y) {
            for (std::int32_t x = 0; x < m_width; ++x) pixels.push_back(Pixel(x, y));
        }
        return pixels;
    }
    // Every byte outside the pixels still holds the guard value.
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < m_bytes.size(); ++i) {
            const std::ptrdiff_t offset = std::ptrdiff_t(i) - kGuardBytes;
            // Offsets count from the first row in memory, so one test serves both row orders. For
            // width 37, bytes 0 to 147 of each 160 are pixels and 148 to 159 are guard. The sign
            // is tested first because the leading guard has negative offsets.
            const bool inPixels = offset >= 0 && offset < std::ptrdiff_t(m_rowBytes) * m_height &&
                                  offset % m_rowBytes < m_width * 4;
            if (!inPixels && m_bytes[i] != kGuard) return false;
        }
        return true;
    }

private:
    std::int32_t m_width, m_height, m_rowBytes;
    std::vector<std::uint8_t> m_bytes;
    TransitionImage m_image{};
};

std::string NameOf(const TransitionInfo& info) {
    std::string name;
    for (const char16_t* c = info.name; *c; ++c) name += static_cast<char>(*c);
    return name + " (" + std::to_string(info.id) + ")";
}

// Averages the absolute difference over the four bytes of each pixel, so the result lies between 0
// and 255: single pixels that differ by 16 in one byte give 4. The bytes become int first because
// an unsigned subtraction would wrap. Both vectors must have the same, non-zero size.
double MeanDifference(const std::vector<std::uint32_t>& p, const std::vector<std::uint32_t>& q) {
    double sum = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        for (int c = 0; c < 32; c += 8) {
            sum += std::abs(int((p[i] >> c) & 0xFF) - int((q[i] >> c) & 0xFF));
        }
    }
    return sum / (p.size() * 4.0);
}

// The type index is asserted before it indexes perType. insert reports false for a value already
// present, which catches an ID or name used twice, even across types.
TEST_F(ShippedTransitions, EachTypeOffersARichCatalogueInItsOwnIdRange) {
    ASSERT_EQ(GetTransitionTypeCount(), 3);
    const std::int32_t least[] = {12, 12, 6};
    std::int32_t perType[3] = {};
    std::set<std::int32_t> ids;
    std::set<std::u16string> names;
    for (const TransitionInfo& info : Catalogue()) {
        const std::int32_t type = GetTransitionTypeIndexByID(info.id);
        ASSERT_GE(type, 0) << NameOf(info);
        ASSERT_LT(type, 3) << NameOf(info);
        EXPECT_GE(info.id, GetTransitionTypeBaseID(type));
        EXPECT_LT(info.id, GetTransitionTypeBaseID(type) + 300);
        EXPECT_NE(info.effect, nullptr) << NameOf(info);
        EXPECT_TRUE(ids.insert(info.id).second) << NameOf(info);
        EXPECT_TRUE(names.insert(info.name).second) << NameOf(info);
        EXPECT_GT(std::u16string(info.name).size(), 3u);
        ++perType[type];
    }
    for (int type = 0; type < 3; ++type) EXPECT_GE(perType[type], least[type]) << type;
}

// A and B have opposite row orders and the output must match each in turn, so an effect has to
// follow each picture's own stride. A total of 0 counts as finished and shows B.
TEST_F(ShippedTransitions, EveryTransitionStartsAtAAndEndsAtBExactly) {
    for (const TransitionInfo& info : Catalogue()) {
        for (const bool bottomUp : {false, true}) {
            GuardedPicture a(37, 23, bottomUp, 1), b(37, 23, !bottomUp, 2),
                out(37, 23, bottomUp, 3);
            const TransitionFrames frames{a.Image(), b.Image(), out.Image()};
            const TransitionParam param{info.id, info.param1, info.param2};
            ASSERT_NE(CalcTransitionEffect(&frames, &param, 0, 30), 0) << NameOf(info);
            EXPECT_EQ(out.Pixels(), a.Pixels()) << NameOf(info);
            ASSERT_NE(CalcTransitionEffect(&frames, &param, 30, 30), 0) << NameOf(info);
            EXPECT_EQ(out.Pixels(), b.Pixels()) << NameOf(info);
            ASSERT_NE(CalcTransitionEffect(&frames, &param, 0, 0), 0) << NameOf(info);
            EXPECT_EQ(out.Pixels(), b.Pixels()) << NameOf(info);
        }
    }
}

// For each transition this computes 6 sizes, 2 row orders, 2 parameter sets and 5 positions, 120
// frames in all. In the sizes with one row or column every pixel lies on an edge.
TEST_F(ShippedTransitions, NoTransitionWritesOutsideItsOutput) {
    struct Size {
        std::int32_t width, height;
    };
    const Size sizes[] = {{1, 1}, {2, 3}, {5, 1}, {1, 6}, {67, 41}, {160, 90}};
    for (const TransitionInfo& info : Catalogue()) {
        for (const Size& size : sizes) {
            for (const bool bottomUp : {false, true}) {
                GuardedPicture a(size.width, size.height, !bottomUp, 4);
                GuardedPicture b(size.width, size.height, bottomUp, 5);
                GuardedPicture out(size.width, size.height, bottomUp, 6);
                const TransitionFrames frames{a.Image(), b.Image(), out.Image()};
                // Parameters as shipped, and out of range (each kernel must fall back).
                for (const TransitionParam param :
                     {TransitionParam{info.id, info.param1, info.param2},
                      TransitionParam{info.id, -99999, 99999}}) {
                    for (const std::uint32_t position : {1u, 7u, 13u, 20u, 29u}) {
                        ASSERT_NE(CalcTransitionEffect(&frames, &param, position, 30), 0)
                            << NameOf(info);
                        ASSERT_TRUE(out.GuardsIntact()) << NameOf(info) << " " << size.width << "x"
                                                        << size.height << " at " << position;
                        ASSERT_TRUE(a.GuardsIntact() && b.GuardsIntact());
                    }
                }
            }
        }
    }
}

// The limits scale with the distance between A and B: if they are 80 apart, the frame one step
// from either end must be within 1.6 of that picture, and the middle frame more than 8 from both.
TEST_F(ShippedTransitions, EveryTransitionLeavesAAndReachesBWithoutAJump) {
    constexpr std::uint32_t kTotal = 2000;
    for (const TransitionInfo& info : Catalogue()) {
        GuardedPicture a(96, 54, false, 7), b(96, 54, false, 8), out(96, 54, false, 9);
        const TransitionFrames frames{a.Image(), b.Image(), out.Image()};
        const TransitionParam param{info.id, info.param1, info.param2};
        const double apart = MeanDifference(a.Pixels(), b.Pixels());
        ASSERT_NE(CalcTransitionEffect(&frames, &param, 1, kTotal), 0);
        EXPECT_LT(MeanDifference(out.Pixels(), a.Pixels()), apart * 0.02) << NameOf(info);
        ASSERT_NE(CalcTransitionEffect(&frames, &param, kTotal - 1, kTotal), 0);
        EXPECT_LT(MeanDifference(out.Pixels(), b.Pixels()), apart * 0.02) << NameOf(info);
        // Halfway the frame is neither picture.
        ASSERT_NE(CalcTransitionEffect(&frames, &param, kTotal / 2, kTotal), 0);
        EXPECT_GT(MeanDifference(out.Pixels(), a.Pixels()), apart * 0.1) << NameOf(info);
        EXPECT_GT(MeanDifference(out.Pixels(), b.Pixels()), apart * 0.1) << NameOf(info);
    }
}

TEST_F(ShippedTransitions, SlowTransitionsChangeTheFrameAtEveryStep) {
    // 64 pixels crossed in 1000 steps: an edge that moved by whole pixels would leave most
    // neighbouring frames identical.
    for (const TransitionInfo& info : Catalogue()) {
        // Whole-picture fades step by their weight only; pixels of the pixel dissolve switch.
        if (info.id <= 2 || info.id == 17) continue;
        GuardedPicture a(64, 36, false, 10), b(64, 36, false, 11), out(64, 36, false, 12);
        const TransitionFrames frames{a.Image(), b.Image(), out.Image()};
        const TransitionParam param{info.id, info.param1, info.param2};
        std::vector<std::uint32_t> previous;
        // Eleven frames give ten comparisons, as the first has no predecessor. An edge crossing 64
        // pixels in 1000 steps moves 0.064 pixel a step, so the change has to show in blended edge
        // pixels.
        for (std::uint32_t position = 480; position <= 490; ++position) {
            ASSERT_NE(CalcTransitionEffect(&frames, &param, position, 1000), 0);
            std::vector<std::uint32_t> pixels = out.Pixels();
            if (!previous.empty()) {
                EXPECT_NE(pixels, previous) << NameOf(info) << " " << position;
            }
            previous = std::move(pixels);
        }
    }
}

// The cases alter copies of the image descriptions, so out.Pixels() still reads with the original
// stride and can show at the end that none of the four calls changed the output.
TEST_F(ShippedTransitions, UnusablePicturesAreRefusedAndTheOutputKept) {
    for (const TransitionInfo& info : Catalogue()) {
        GuardedPicture a(8, 8, false, 1), b(8, 8, false, 2), out(8, 8, false, 3);
        GuardedPicture small(7, 8, false, 4);
        const std::vector<std::uint32_t> before = out.Pixels();
        const TransitionParam param{info.id, info.param1, info.param2};
        TransitionFrames mismatched{a.Image(), small.Image(), out.Image()};
        EXPECT_EQ(CalcTransitionEffect(&mismatched, &param, 3, 10), 0) << NameOf(info);
        TransitionFrames overlapping{a.Image(), b.Image(), out.Image()};
        overlapping.output.stride = 16;  // rows of 32 bytes 16 apart
        EXPECT_EQ(CalcTransitionEffect(&overlapping, &param, 3, 10), 0) << NameOf(info);
        TransitionFrames misaligned{a.Image(), b.Image(), out.Image()};
        misaligned.a.pixels = static_cast<std::uint8_t*>(misaligned.a.pixels) + 1;
        EXPECT_EQ(CalcTransitionEffect(&misaligned, &param, 3, 10), 0) << NameOf(info);
        TransitionFrames empty{a.Image(), b.Image(), out.Image()};
        // The three heights go to 0 together so that the sizes still agree and emptiness is the
        // one reason left to refuse.
        empty.a.height = empty.b.height = empty.output.height = 0;
        EXPECT_EQ(CalcTransitionEffect(&empty, &param, 3, 10), 0) << NameOf(info);
        EXPECT_EQ(out.Pixels(), before) << NameOf(info);
        EXPECT_TRUE(out.GuardsIntact());
    }
}

}  // namespace
