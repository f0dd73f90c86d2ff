// Drawing frame i of n of a picture moved by a motion (DoMotion and the placement behind it):
// segment and position within it, centre, scale, rotation, opacity, 3-D warps, failures that
// leave the target alone, and sub-pixel smoothness of slow pans and zooms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MotionFixtures.h"
#include "MotionFrame.h"

using namespace motiontest;

namespace {

constexpr DWORD kBlack = 0xFF000000;
constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kBlue = 0xFF0000FF;
constexpr DWORD kWhite = 0xFFFFFFFF;

MotionData DataOf(const MotionRecipe& recipe) {
    MotionData data;
    data.points = recipe.points;
    data.keyFrames = recipe.keyFrames;
    data.items = recipe.items;
    return data;
}

MotionFrame Place(const MotionRecipe& recipe, INT index, INT count, INT width = 200,
                  INT height = 60, INT sourceWidth = 200, INT sourceHeight = 60) {
    MotionFrame frame{};
    EXPECT_TRUE(PlaceMotionFrame(DataOf(recipe), index, count, width, height, sourceWidth,
                                 sourceHeight, frame));
    return frame;
}

// A black picture with white columns [first, first + width) for each first given.
OwnedPicture Stripes(INT width, INT height, std::initializer_list<INT> firsts, INT stripe = 4) {
    OwnedPicture picture = SolidImage(width, height, kBlack);
    for (const INT first : firsts)
        for (INT y = 0; y < height; ++y)
            for (INT x = first; x < first + stripe; ++x) SetPixel(picture.get(), x, y, kWhite);
    return picture;
}

// The brightness-weighted mean column (pixel centres at index + 0.5) of row y over [from, to).
double Centroid(PixImage* image, INT y, INT from, INT to) {
    double sum = 0, weighted = 0;
    for (INT x = from; x < to; ++x) {
        const double level = (PixelAt(image, x, y) >> 8) & 0xFF;
        sum += level;
        weighted += level * (x + 0.5);
    }
    return weighted / sum;
}

ThreeDimenItem Item(double start, double end, ThreeDimenCorners from, ThreeDimenCorners to) {
    return {start, end, from, to};
}

constexpr ThreeDimenCorners kWhole{0, 0, 1, 0, 1, 1, 0, 1};

}  // namespace

// --- Refusals and failures -------------------------------------------------------------------

TEST(DoMotion, FourFramesAreRefusedAndFiveAreDrawn) {
    ComPtr<CMotionResourceObj> motion =
        NewMotion(TwoKeyFrames({0.4f, 0.5f}, {0.6f, 0.5f}, KeyFrame(0), KeyFrame(1)));
    OwnedPicture source = SolidImage(200, 60, kRed), target = SolidImage(200, 60, kBlue);
    OwnedPicture before = SolidImage(200, 60, kBlue);
    EXPECT_EQ(motion->DoMotion(target.get(), source.get(), 0, 4), E_FAIL);
    EXPECT_TRUE(SamePixels(target.get(), before.get()));
    EXPECT_EQ(motion->DoMotion(target.get(), source.get(), -1, 10), E_FAIL);
    EXPECT_EQ(motion->DoMotion(target.get(), source.get(), 0, 5), S_OK);
    EXPECT_EQ(PixelAt(target.get(), 100, 30), kRed);
}

TEST(DoMotion, RefusesMissingPicturesAndMotionsWithoutSegments) {
    MotionRecipe recipe = TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0), KeyFrame(1));
    ComPtr<CMotionResourceObj> motion = NewMotion(recipe);
    OwnedPicture source = SolidImage(20, 20, kRed), target = SolidImage(20, 20, kBlue);
    OwnedPicture empty(PixCreate());
    EXPECT_EQ(motion->DoMotion(nullptr, source.get(), 0, 10), E_FAIL);
    EXPECT_EQ(motion->DoMotion(target.get(), nullptr, 0, 10), E_FAIL);
    EXPECT_EQ(motion->DoMotion(target.get(), empty.get(), 0, 10), E_FAIL);

    recipe.keyFrames.resize(1);
    EXPECT_EQ(NewMotion(recipe)->DoMotion(target.get(), source.get(), 0, 10), E_FAIL);
    // Key frames that end at 0.5: frames after the middle lie in no segment.
    recipe = TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0), KeyFrame(1));
    recipe.keyFrames[1].KeyFrame = 0.5f;
    EXPECT_EQ(NewMotion(recipe)->DoMotion(target.get(), source.get(), 8, 11), E_FAIL);
    EXPECT_EQ(PixelAt(target.get(), 10, 10), kBlue);
}

// A scale of 0 from a file cannot be drawn: the geometry fails, its trace line is written and
// the target stays as it was.
TEST(DoMotion, AGeometryFailureWritesItsLineAndLeavesTheTargetAlone) {
    TraceCapture trace;
    MotionRecipe recipe =
        TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0, 0.0f), KeyFrame(1, 0.0f));
    ComPtr<CMotionResourceObj> motion = NewMotion(recipe);
    OwnedPicture source = SolidImage(40, 30, kRed), target = SolidImage(40, 30, kBlue);
    EXPECT_EQ(motion->DoMotion(target.get(), source.get(), 2, 10), E_FAIL);
    EXPECT_EQ(PixelAt(target.get(), 20, 15), kBlue);
    EXPECT_EQ(trace.Count("MotionResourceObj("), 1);
    EXPECT_EQ(trace.Count("_CMotionResourceObj::DoMotion()_ImageGeometry Img Fail!"), 1);
}

// --- Placement -------------------------------------------------------------------------------

TEST(DoMotion, AnIndexPastTheEndIsTheLastFrame) {
    ComPtr<CMotionResourceObj> motion =
        NewMotion(TwoKeyFrames({0.3f, 0.4f}, {0.7f, 0.6f}, KeyFrame(0, 1.0f), KeyFrame(1, 1.5f)));
    OwnedPicture source = Stripes(200, 60, {50, 120});
    OwnedPicture last = SolidImage(200, 60, kBlack), past = SolidImage(200, 60, kBlack);
    ASSERT_EQ(motion->DoMotion(last.get(), source.get(), 19, 20), S_OK);
    ASSERT_EQ(motion->DoMotion(past.get(), source.get(), 30, 20), S_OK);
    EXPECT_TRUE(SamePixels(last.get(), past.get()));
    EXPECT_EQ(Place(TwoKeyFrames({0.3f, 0.4f}, {0.7f, 0.6f}, KeyFrame(0), KeyFrame(1)), 30, 20).u,
              1.0);
}

TEST(DoMotion, FramesAreFoundInTheirSegment) {
    MotionRecipe recipe = TwoKeyFrames({0.2f, 0.5f}, {0.8f, 0.5f}, KeyFrame(0), KeyFrame(1));
    recipe.keyFrames.insert(recipe.keyFrames.begin() + 1, KeyFrame(0.5f));
    const std::vector<MotionPoint> second = StraightPath({0.8f, 0.5f}, {0.2f, 0.5f});
    recipe.points.insert(recipe.points.end(), second.begin() + 1, second.end());
    struct Case {
        INT index;
        INT segment;
        double u;
    };
    for (const Case c : {Case{0, 0, 0.0}, Case{5, 0, 1.0}, Case{6, 1, 0.2}, Case{10, 1, 1.0}}) {
        const MotionFrame frame = Place(recipe, c.index, 11);
        EXPECT_EQ(frame.segment, c.segment) << c.index;
        EXPECT_DOUBLE_EQ(frame.u, c.u) << c.index;
    }
    // A second key frame less than half a frame after the first: frame 0 has u = 0.
    recipe.keyFrames[1].KeyFrame = 0.04f;
    EXPECT_EQ(Place(recipe, 0, 11).u, 0.0);
}

// The picture's centre goes to the path's point, x from the left and y from the top, unrounded.
TEST(DoMotion, ThePictureCentreFollowsThePathFromTheTopLeft) {
    ComPtr<CMotionResourceObj> motion =
        NewMotion(TwoKeyFrames({0.75f, 0.25f}, {0.75f, 0.25f}, KeyFrame(0), KeyFrame(1)));
    OwnedPicture source = SolidImage(200, 100, kBlack);
    for (INT y : {49, 50})
        for (INT x : {99, 100}) SetPixel(source.get(), x, y, kWhite);
    OwnedPicture target = SolidImage(200, 100, kBlue);
    ASSERT_EQ(motion->DoMotion(target.get(), source.get(), 3, 10), S_OK);
    for (INT y : {24, 25})
        for (INT x : {149, 150}) EXPECT_EQ(PixelAt(target.get(), x, y), kWhite) << x << "," << y;
    EXPECT_EQ(PixelAt(target.get(), 151, 25), kBlack);
    EXPECT_EQ(PixelAt(target.get(), 10, 90), kBlue);  // uncovered
}

// A motion that holds a full-size picture still reproduces it exactly: no half-pixel shift.
TEST(DoMotion, AStillFullSizePictureIsCopiedExactly) {
    ComPtr<CMotionResourceObj> motion =
        NewMotion(TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0), KeyFrame(1)));
    OwnedPicture source = SolidImage(64, 48, kBlack);
    for (INT y = 0; y < 48; ++y)
        for (INT x = 0; x < 64; ++x)
            SetPixel(source.get(), x, y,
                     0xFF000000u | ((x * 37 + y * 91) % 251) << 8 | (x * y) % 256);
    OwnedPicture target = SolidImage(64, 48, kBlue);
    ASSERT_EQ(motion->DoMotion(target.get(), source.get(), 4, 9), S_OK);
    EXPECT_TRUE(SamePixels(target.get(), source.get()));
}

// Control points equal to a thousandth of the frame put the centre on the first one, without
// evaluating the curve.
TEST(DoMotion, PointsEqualToAThousandthStayOnTheFirstPoint) {
    MotionRecipe recipe = TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0), KeyFrame(1));
    recipe.points = {{0.5f, 0.5f}, {0.5004f, 0.5f}, {0.5008f, 0.5f}, {0.5009f, 0.5f}};
    EXPECT_EQ(Place(recipe, 5, 11).centreX, 100.0f);
    recipe.points[3] = {0.502f, 0.5f};
    EXPECT_GT(Place(recipe, 5, 11).centreX, 100.05f);
}

// A source the size of the target is placed at centre - size / 2; a smaller one gets
// (W - w) / 2 added to x and (H - h) / 2 subtracted from y.
TEST(DoMotion, PlacementOfSourcesOfEverySize) {
    const MotionRecipe recipe = TwoKeyFrames({0.6f, 0.3f}, {0.6f, 0.3f}, KeyFrame(0), KeyFrame(1));
    const MotionFrame same = Place(recipe, 0, 10, 200, 60, 200, 60);
    EXPECT_DOUBLE_EQ(same.x, same.centreX - 100.0);
    EXPECT_DOUBLE_EQ(same.y, same.centreY - 30.0);
    const MotionFrame smaller = Place(recipe, 0, 10, 200, 60, 100, 40);
    EXPECT_DOUBLE_EQ(smaller.x, smaller.centreX - 100.0 + 50.0);
    EXPECT_DOUBLE_EQ(smaller.y, smaller.centreY - 30.0 - 10.0);
}

// --- Key-frame values ------------------------------------------------------------------------

TEST(DoMotion, AlphaIsRoundedThenClamped) {
    struct Case {
        INT from, to, index;
        INT alpha;
    };
    for (const Case c : {Case{100, 106, 1, 100}, Case{-20, 0, 0, 0}, Case{0, 100, 5, 50},
                         Case{0, 99, 5, 50}, Case{10, 20, 3, 13}}) {
        const MotionRecipe recipe = TwoKeyFrames(
            {0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0, 1, 0, c.from), KeyFrame(1, 1, 0, c.to));
        EXPECT_EQ(Place(recipe, c.index, 11).alpha, c.alpha) << c.from << ".." << c.to;
    }
}

// Alpha 100.6 is drawn as 100: the source replaces the target.
TEST(DoMotion, AlphaAboveAHundredDrawsFullyOpaque) {
    ComPtr<CMotionResourceObj> motion = NewMotion(
        TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0, 1, 0, 100), KeyFrame(1, 1, 0, 106)));
    OwnedPicture source = SolidImage(30, 20, kRed), target = SolidImage(30, 20, kBlue);
    ASSERT_EQ(motion->DoMotion(target.get(), source.get(), 1, 11), S_OK);
    EXPECT_EQ(PixelAt(target.get(), 15, 10), kRed);
}

TEST(DoMotion, ScaleAndRotationAreInterpolatedUnrounded) {
    const MotionRecipe recipe =
        TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0, 1.0f, -3), KeyFrame(1, 1.25f, 4));
    const MotionFrame frame = Place(recipe, 3, 11);
    EXPECT_DOUBLE_EQ(frame.rotation, -3 + 0.3 * 7);
    EXPECT_DOUBLE_EQ(frame.scaleX, 1.0 + 0.3 * 0.25);
}

// --- 3-D items -------------------------------------------------------------------------------

// An item spanning 0 to 0.5 warps frames 0 to 49 of 100 (ratio i / n), not frame 50.
TEST(DoMotion, ThreeDimenItemsHoldTheFramesOfTheirSpan) {
    MotionRecipe recipe = TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0), KeyFrame(1));
    const ThreeDimenCorners half{0, 0, 0.5, 0, 0.5, 1, 0, 1};
    recipe.items = {Item(0.0, 0.5, kWhole, half)};
    EXPECT_TRUE(Place(recipe, 0, 100).warped);
    EXPECT_TRUE(Place(recipe, 49, 100).warped);
    EXPECT_FALSE(Place(recipe, 50, 100).warped);
    const MotionFrame frame = Place(recipe, 25, 100, 200, 60, 100, 40);
    EXPECT_DOUBLE_EQ(frame.quad[2], 100 * (1 + 0.5 * (0.5 - 1)));  // right-bottom x, halfway
    EXPECT_DOUBLE_EQ(frame.quad[5], 40.0);
}

TEST(DoMotion, AWarpedPictureCoversOnlyItsQuad) {
    MotionRecipe recipe = TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0), KeyFrame(1));
    const ThreeDimenCorners leftHalf{0, 0, 0.5, 0, 0.5, 1, 0, 1};
    recipe.items = {Item(0.0, 1.0, leftHalf, leftHalf)};
    ComPtr<CMotionResourceObj> motion = NewMotion(recipe);
    OwnedPicture source = SolidImage(80, 40, kRed), target = SolidImage(80, 40, kBlue);
    ASSERT_EQ(motion->DoMotion(target.get(), source.get(), 2, 10), S_OK);
    EXPECT_EQ(PixelAt(target.get(), 20, 20), kRed);
    EXPECT_EQ(PixelAt(target.get(), 60, 20), kBlue);
}

// A quad folded flat shows nothing of the picture in that frame; the call still succeeds.
TEST(DoMotion, AFlatQuadDrawsNothing) {
    MotionRecipe recipe = TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0), KeyFrame(1));
    const ThreeDimenCorners flat{0.5, 0, 0.5, 0, 0.5, 1, 0.5, 1};
    recipe.items = {Item(0.0, 1.0, flat, flat)};
    ComPtr<CMotionResourceObj> motion = NewMotion(recipe);
    OwnedPicture source = SolidImage(80, 40, kRed), target = SolidImage(80, 40, kBlue);
    OwnedPicture before = SolidImage(80, 40, kBlue);
    EXPECT_EQ(motion->DoMotion(target.get(), source.get(), 2, 10), S_OK);
    EXPECT_TRUE(SamePixels(target.get(), before.get()));
}

// --- Smoothness --------------------------------------------------------------------------------

// A pan of 0.3 pixels per frame moves the picture by 0.3 pixels every frame, with no whole-pixel
// steps.
TEST(DoMotion, ASlowPanMovesTheSameFractionOfAPixelEveryFrame) {
    constexpr INT kWidth = 200, kFrames = 21;
    constexpr float kStep = 0.3f;
    const float travel = kStep * (kFrames - 1) / kWidth;
    ComPtr<CMotionResourceObj> motion = NewMotion(
        TwoKeyFrames({0.5f, 0.5f}, {0.5f + travel, 0.5f}, KeyFrame(0, 1.0f), KeyFrame(1, 1.0f)));
    OwnedPicture source = Stripes(kWidth, 40, {98});
    std::vector<double> positions;
    for (INT i = 0; i < kFrames; ++i) {
        OwnedPicture frame = SolidImage(kWidth, 40, kBlack);
        ASSERT_EQ(motion->DoMotion(frame.get(), source.get(), i, kFrames), S_OK);
        positions.push_back(Centroid(frame.get(), 20, 85, 120));
    }
    EXPECT_NEAR(positions[0], 100.0, 0.02);
    for (INT i = 1; i < kFrames; ++i) {
        EXPECT_NEAR(positions[i] - positions[i - 1], kStep, 0.02) << "frame " << i;
        EXPECT_NEAR(positions[i], 100.0 + kStep * i, 0.03) << "frame " << i;
    }
}

// A slow zoom grows the picture evenly about a centre that does not move: the distance between two
// stripes grows by the same amount every frame.
TEST(DoMotion, ASlowZoomGrowsEvenlyWithoutJitter) {
    constexpr INT kWidth = 200, kFrames = 21;
    constexpr double kGrowth = 80.0 * 0.1 / (kFrames - 1);  // pixels of distance per frame
    ComPtr<CMotionResourceObj> motion =
        NewMotion(TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0, 1.0f), KeyFrame(1, 1.1f)));
    OwnedPicture source = Stripes(kWidth, 40, {58, 138});
    double previous = 0;
    for (INT i = 0; i < kFrames; ++i) {
        OwnedPicture frame = SolidImage(kWidth, 40, kBlack);
        ASSERT_EQ(motion->DoMotion(frame.get(), source.get(), i, kFrames), S_OK);
        const double left = Centroid(frame.get(), 20, 40, 80);
        const double right = Centroid(frame.get(), 20, 120, 165);
        EXPECT_NEAR((left + right) / 2, 100.0, 0.02) << "frame " << i;
        EXPECT_NEAR(right - left, 80.0 + kGrowth * i, 0.1) << "frame " << i;
        if (i > 0) {
            EXPECT_NEAR(right - left - previous, kGrowth, 0.1) << "frame " << i;
        }
        previous = right - left;
    }
}

// Frames at full opacity are drawn straight onto the target: the pixels must be those of the
// picture drawn onto a clear canvas blended over the target, edges and translucent targets
// included.
TEST(DoMotion, FullOpacityGivesThePixelsOfABlendedCanvas) {
    const MotionRecipe recipe =
        TwoKeyFrames({0.45f, 0.55f}, {0.55f, 0.4f}, KeyFrame(0, 0.7f, -8), KeyFrame(1, 1.2f, 11));
    ComPtr<CMotionResourceObj> motion = NewMotion(recipe);
    OwnedPicture source = Stripes(90, 50, {10, 40, 70}, 7);
    for (INT y = 0; y < 50; y += 3) SetPixel(source.get(), 45, y, 0x80FF2020);  // translucent
    for (const INT index : {0, 4, 9}) {
        OwnedPicture target = SolidImage(120, 70, 0x600000FF),
                     expected = SolidImage(120, 70, 0x600000FF);
        ASSERT_EQ(motion->DoMotion(target.get(), source.get(), index, 10), S_OK);
        MotionFrame frame{};
        ASSERT_TRUE(PlaceMotionFrame(motion->Data(), index, 10, 120, 70, 90, 50, frame));
        ASSERT_EQ(frame.alpha, 100);
        OwnedPicture canvas = SolidImage(120, 70, 0);
        ASSERT_TRUE(PixDrawRotated(canvas.get(), source.get(), frame.rotation, frame.x, frame.y,
                                   frame.scaleX, frame.scaleY));
        ASSERT_TRUE(PixBlend(expected.get(), canvas.get(), 100));
        EXPECT_TRUE(SamePixels(target.get(), expected.get())) << "frame " << index;
    }
}

// A frame that fades blends the moved picture with its opacity.
TEST(DoMotion, AFadingFrameBlendsWithItsOpacity) {
    ComPtr<CMotionResourceObj> motion = NewMotion(
        TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0, 1, 0, 0), KeyFrame(1, 1, 0, 100)));
    OwnedPicture source = SolidImage(40, 20, 0xFFC80000), target = SolidImage(40, 20, 0xFF000000);
    ASSERT_EQ(motion->DoMotion(target.get(), source.get(), 5, 11), S_OK);  // alpha 50
    const DWORD red = (PixelAt(target.get(), 20, 10) >> 16) & 0xFF;
    EXPECT_NEAR(red, 100, 1);
}

// A picture scaled to less than two pixels either way is not drawn; the call succeeds.
TEST(DoMotion, APictureScaledBelowTwoPixelsIsLeftOut) {
    for (const float scale : {0.001f, 0.07f}) {
        ComPtr<CMotionResourceObj> motion = NewMotion(TwoKeyFrames(
            {0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0, scale, 0, 60), KeyFrame(1, scale, 0, 60)));
        OwnedPicture source = SolidImage(24, 16, kRed), target = SolidImage(32, 20, kBlue);
        EXPECT_EQ(motion->DoMotion(target.get(), source.get(), 3, 10), S_OK) << scale;
        EXPECT_EQ(PixelAt(target.get(), 16, 10), kBlue) << scale;
    }
    ComPtr<CMotionResourceObj> visible =
        NewMotion(TwoKeyFrames({0.5f, 0.5f}, {0.5f, 0.5f}, KeyFrame(0, 0.25f), KeyFrame(1, 0.25f)));
    OwnedPicture source = SolidImage(24, 16, kRed), target = SolidImage(32, 20, kBlue);
    ASSERT_EQ(visible->DoMotion(target.get(), source.get(), 3, 10), S_OK);
    EXPECT_EQ(PixelAt(target.get(), 16, 10), kRed);  // 6 x 4 pixels
}
