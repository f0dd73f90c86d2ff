// The media editor's orientations: the crop mapping in every state, and every change of every
// state checked against the picture it makes of the one before.
#include <gtest/gtest.h>

#include <string>

#include "make/rules/ClipOrientation.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// A rectangle with no two coordinates alike, so two different mappings never agree on it.
constexpr TCropRect kCrop{10, 20, 100, 70};

std::string Name(const ClipOrientation& o) {
    return std::to_string(o.Angle) + "/" + std::to_string(o.Flip);
}

std::vector<ClipOrientation> AllStates() {
    std::vector<ClipOrientation> states;
    for (int angle : {0, 90, 270})
        for (int flip = 0; flip < 4; ++flip) states.push_back({angle, flip});
    return states;
}

// The display rectangle after the change turns or mirrors the displayed picture (of the size
// the state shows).
TCropRect ChangedOnScreen(const TCropRect& r, const ClipOrientation& state,
                          TOrientationChange change) {
    const int w = state.Angle == 0 ? kWidth : kHeight;
    const int h = state.Angle == 0 ? kHeight : kWidth;
    switch (change) {
        case ocRotateAnticlockwise:  // (x, y) -> (y, w - x)
            return {r.Top, w - r.Right, r.Bottom, w - r.Left};
        case ocRotateClockwise:  // (x, y) -> (h - y, x)
            return {h - r.Bottom, r.Left, h - r.Top, r.Right};
        case ocFlipHorizontal:
            return {w - r.Right, r.Top, w - r.Left, r.Bottom};
        case ocFlipVertical:
            return {r.Left, h - r.Bottom, r.Right, h - r.Top};
    }
    return r;
}

TEST(ClipOrientationTest, CropMapsToTheSourceInEveryState) {
    struct Case {
        ClipOrientation state;
        TCropRect source;
    };
    // (l, t, r, b) = (10, 20, 100, 70) on a 640 x 480 source.
    const Case cases[] = {
        {{0, 0}, {10, 20, 100, 70}},      {{0, 1}, {540, 20, 630, 70}},
        {{0, 2}, {10, 410, 100, 460}},    {{0, 3}, {540, 410, 630, 460}},
        {{90, 0}, {570, 10, 620, 100}},   {{90, 1}, {570, 380, 620, 470}},
        {{90, 2}, {20, 10, 70, 100}},     {{90, 3}, {20, 380, 70, 470}},
        {{270, 0}, {20, 380, 70, 470}},   {{270, 1}, {20, 10, 70, 100}},
        {{270, 2}, {570, 380, 620, 470}}, {{270, 3}, {570, 10, 620, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.state));
        EXPECT_EQ(c.state.DisplayToSource(kCrop, kWidth, kHeight), c.source);
        EXPECT_EQ(c.state.SourceToDisplay(c.source, kWidth, kHeight), kCrop);
    }
}

TEST(ClipOrientationTest, CropRoundTripsInEveryState) {
    const TCropRect source{3, 7, 611, 401};
    for (const ClipOrientation& state : AllStates()) {
        SCOPED_TRACE(Name(state));
        const TCropRect display = state.SourceToDisplay(source, kWidth, kHeight);
        EXPECT_EQ(display.Width() * display.Height(), source.Width() * source.Height());
        EXPECT_EQ(state.DisplayToSource(display, kWidth, kHeight), source);
        EXPECT_EQ(
            state.SourceToDisplay(state.DisplayToSource(kCrop, kWidth, kHeight), kWidth, kHeight),
            kCrop);
    }
}

TEST(ClipOrientationTest, EveryChangeShowsThePictureItMakesAndItsInverseUndoesIt) {
    for (const ClipOrientation& state : AllStates()) {
        for (int c = ocRotateAnticlockwise; c <= ocFlipVertical; ++c) {
            const auto change = static_cast<TOrientationChange>(c);
            const ClipOrientation after = state.Changed(change);
            SCOPED_TRACE(Name(state) + " change " + std::to_string(c) + " -> " + Name(after));
            ASSERT_TRUE(after.Known());
            // The same source area shows where the change moved it on screen.
            EXPECT_EQ(after.DisplayToSource(ChangedOnScreen(kCrop, state, change), kWidth, kHeight),
                      state.DisplayToSource(kCrop, kWidth, kHeight));
            // The inverse change gives the same picture back.
            const ClipOrientation back = after.Changed(InverseChange(change));
            EXPECT_EQ(back.DisplayToSource(kCrop, kWidth, kHeight),
                      state.DisplayToSource(kCrop, kWidth, kHeight))
                << "back at " << Name(back);
        }
    }
}

TEST(ClipOrientationTest, ChangesGiveTheirFixedPairs) {
    struct Case {
        ClipOrientation state;
        TOrientationChange change;
        ClipOrientation after;
    };
    const Case cases[] = {
        {{0, 0}, ocRotateAnticlockwise, {90, 0}}, {{0, 0}, ocRotateClockwise, {270, 0}},
        {{90, 0}, ocRotateAnticlockwise, {0, 3}}, {{270, 0}, ocFlipHorizontal, {90, 2}},
        {{90, 1}, ocRotateAnticlockwise, {0, 1}}, {{90, 2}, ocRotateAnticlockwise, {0, 2}},
        {{270, 3}, ocFlipVertical, {90, 2}},      {{90, 1}, ocRotateClockwise, {0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.state.Changed(c.change), c.after) << Name(c.state) << " change " << c.change;
}

TEST(ClipOrientationTest, UnknownOrientationsAreLeftAlone) {
    for (const ClipOrientation& odd :
         {ClipOrientation{180, 0}, ClipOrientation{0, 4}, ClipOrientation{90, -1}}) {
        SCOPED_TRACE(Name(odd));
        EXPECT_FALSE(odd.Known());
        EXPECT_EQ(odd.Changed(ocRotateAnticlockwise), odd);
        EXPECT_EQ(odd.Changed(ocFlipVertical), odd);
        EXPECT_EQ(odd.DisplayToSource(kCrop, kWidth, kHeight), kCrop);
        EXPECT_EQ(odd.SourceToDisplay(kCrop, kWidth, kHeight), kCrop);
    }
    EXPECT_EQ(ClipOrientation{}.Changed(static_cast<TOrientationChange>(7)), ClipOrientation{});
}

}  // namespace
