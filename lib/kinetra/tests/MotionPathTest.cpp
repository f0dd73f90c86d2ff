// The path of a motion sampled on the 640 x 480 reference grid (GetPathPoints), and the edits
// that keep key frames and control points in step: SetSegment, InsertKeyFrame, DeleteKeyFrame
// and the 3-D items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "MotionFixtures.h"

using namespace motiontest;

namespace {

constexpr MotionPoint kUnwritten{-7.0f, -7.0f};

// GetPathPoints into an array pre-filled with a marker, so unwritten entries show.
std::vector<MotionPoint> Sample(CMotionResourceObj& motion, INT count) {
    std::vector<MotionPoint> points(count, kUnwritten);
    EXPECT_EQ(motion.GetPathPoints(count, points.data()), S_OK);
    return points;
}

bool Same(MotionPoint a, MotionPoint b) {
    return a.x == b.x && a.y == b.y;
}

// Equal to the six decimals a motion's text holds.
bool Near(MotionPoint a, MotionPoint b) {
    return std::abs(a.x - b.x) < 1e-6f && std::abs(a.y - b.y) < 1e-6f;
}

MotionSegment SegmentOf(CMotionResourceObj& motion, INT index) {
    MotionSegment segment{};
    EXPECT_EQ(motion.GetSegment(index, &segment), S_OK);
    return segment;
}

MotionRecipe ThreeKeyFrames() {
    MotionRecipe recipe;
    recipe.points = StraightPath({0.0f, 0.0f}, {0.5f, 0.5f});
    const std::vector<MotionPoint> second = StraightPath({0.5f, 0.5f}, {1.0f, 0.25f});
    recipe.points.insert(recipe.points.end(), second.begin() + 1, second.end());
    recipe.keyFrames = {KeyFrame(0.0f), KeyFrame(0.5f, 2.0f), KeyFrame(1.0f)};
    return recipe;
}

}  // namespace

// --- Sampling --------------------------------------------------------------------------------

TEST(MotionPath, RefusesNoArrayAndCountsBelowOne) {
    ComPtr<CMotionResourceObj> motion =
        NewMotion(TwoKeyFrames({0, 0}, {1, 1}, KeyFrame(0), KeyFrame(1)));
    MotionPoint point;
    EXPECT_EQ(motion->GetPathPoints(0, &point), E_FAIL);
    EXPECT_EQ(motion->GetPathPoints(5, nullptr), E_FAIL);
}

TEST(MotionPath, OneSampleOrOneKeyFrameWritesNothing) {
    ComPtr<CMotionResourceObj> twoKeys =
        NewMotion(TwoKeyFrames({0, 0}, {1, 1}, KeyFrame(0), KeyFrame(1)));
    EXPECT_TRUE(Same(Sample(*twoKeys.Get(), 1)[0], kUnwritten));

    MotionRecipe single = TwoKeyFrames({0, 0}, {1, 1}, KeyFrame(0), KeyFrame(1));
    single.keyFrames.resize(1);
    ComPtr<CMotionResourceObj> oneKey = NewMotion(single);
    for (const MotionPoint& point : Sample(*oneKey.Get(), 10)) EXPECT_TRUE(Same(point, kUnwritten));
}

// Key frames 0 and 1 with 101 samples: entries 0..99 at w = j / 100, on the grid; entry 100 is
// not written.
TEST(MotionPath, TwoKeyFramesSampleTheCurveOnTheGrid) {
    ComPtr<CMotionResourceObj> motion =
        NewMotion(TwoKeyFrames({0, 0}, {1, 1}, KeyFrame(0), KeyFrame(1)));
    const std::vector<MotionPoint> path = Sample(*motion.Get(), 101);
    struct Case {
        int entry;
        double x, y;
    };
    // The straight path runs from grid (0, 0) to (640, 480): x = (640 w + 0.5) / 640.
    for (const Case& c :
         {Case{0, 0.5 / 640, 0.5 / 480}, Case{50, 320.5 / 640, 240.5 / 480},
          Case{99, (CubicBezier(0.99, 0, 213, 427, 640) + 0.5) / 640, 475.7 / 480}}) {
        EXPECT_NEAR(path[c.entry].x, c.x, 1e-6) << c.entry;
        EXPECT_NEAR(path[c.entry].y, c.y, 1e-6) << c.entry;
    }
    EXPECT_TRUE(Same(path[100], kUnwritten));
}

// Key frames 0, 0.5 and 1 with 4 samples: the first segment writes entries 0 and 1 (w = 0 and
// 0.5), the second entries 1 and 2, its first point replacing entry 1.
TEST(MotionPath, SegmentBoundaryWithAHalfIsOverwrittenByTheNextSegment) {
    MotionRecipe recipe = ThreeKeyFrames();
    recipe.points[1] = {0.0f, 0.5f};  // bends the first segment, so its w = 0.5 is off the line
    ComPtr<CMotionResourceObj> motion = NewMotion(recipe);
    const std::vector<MotionPoint> path = Sample(*motion.Get(), 4);
    EXPECT_NEAR(path[0].x, 0.5 / 640, 1e-7);
    EXPECT_NEAR(path[1].x, 320.5 / 640, 1e-7);  // the second segment's start, not the curve
    EXPECT_NEAR(path[1].y, 240.5 / 480, 1e-7);
    EXPECT_NEAR(path[2].x, (CubicBezier(0.5, 320, 427, 533, 640) + 0.5) / 640, 1e-6);
    EXPECT_TRUE(Same(path[3], kUnwritten));
}

// Points that all fall on one grid point give that segment's first point as stored.
TEST(MotionPath, OneGridPointGivesTheStoredPoint) {
    MotionRecipe recipe =
        TwoKeyFrames({0.5001f, 0.2502f}, {0.5003f, 0.2504f}, KeyFrame(0), KeyFrame(1));
    ComPtr<CMotionResourceObj> motion = NewMotion(recipe);
    const std::vector<MotionPoint> path = Sample(*motion.Get(), 20);
    for (int j = 0; j < 19; ++j) EXPECT_TRUE(Same(path[j], recipe.points[0])) << j;
}

// Negative values truncate toward zero after the half is added: -0.1 x 640 + 0.5 = -63.5 -> -63.
TEST(MotionPath, PointsOutsideTheFrameArePlacedLikeAnyOther) {
    ComPtr<CMotionResourceObj> motion =
        NewMotion(TwoKeyFrames({-0.1f, 1.5f}, {0.5f, 0.5f}, KeyFrame(0), KeyFrame(1)));
    const std::vector<MotionPoint> path = Sample(*motion.Get(), 11);
    EXPECT_NEAR(path[0].x, -62.5 / 640, 1e-7);
    EXPECT_NEAR(path[0].y, 720.5 / 480, 1e-7);
}

// Times from a file are not checked; sampling still writes only inside the caller's array.
TEST(MotionPath, KeyFrameTimesPastTheEndNeverWriteOutsideTheArray) {
    MotionRecipe recipe = TwoKeyFrames({0, 0}, {1, 1}, KeyFrame(0), KeyFrame(1));
    recipe.keyFrames[1].KeyFrame = 3.0f;
    ComPtr<CMotionResourceObj> motion = NewMotion(recipe);
    std::vector<MotionPoint> guarded(14, kUnwritten);
    ASSERT_EQ(motion->GetPathPoints(10, guarded.data() + 2), S_OK);
    for (int j : {0, 1, 12, 13}) EXPECT_TRUE(Same(guarded[j], kUnwritten)) << j;
    EXPECT_FALSE(Same(guarded[11], kUnwritten));
}

// --- SetSegment ------------------------------------------------------------------------------

TEST(MotionEdit, SetSegmentAcceptsTheLimitsAndRefusesAnythingPastThem) {
    struct Case {
        const char* name;
        void (*change)(MotionSegment&);
        HRESULT expected;
    };
    const Case cases[] = {
        {"scale 50.0", [](MotionSegment& s) { s.B.scaleY = 50.0f; }, S_OK},
        {"alpha 0 and 100", [](MotionSegment& s) { s.A.alpha = 0, s.B.alpha = 100; }, S_OK},
        {"scale 50.01", [](MotionSegment& s) { s.A.scaleX = 50.01f; }, E_FAIL},
        {"negative scale", [](MotionSegment& s) { s.B.scaleX = -0.01f; }, E_FAIL},
        {"alpha 101", [](MotionSegment& s) { s.B.alpha = 101; }, E_FAIL},
        {"alpha -1", [](MotionSegment& s) { s.A.alpha = -1; }, E_FAIL},
        {"start time below 0", [](MotionSegment& s) { s.A.KeyFrame = -0.1f; }, E_FAIL},
        {"end time above 1", [](MotionSegment& s) { s.B.KeyFrame = 1.1f; }, E_FAIL},
        {"scale NaN",
         [](MotionSegment& s) { s.A.scaleY = std::numeric_limits<float>::quiet_NaN(); }, E_FAIL},
        {"point infinite",
         [](MotionSegment& s) { s.P[2].x = std::numeric_limits<float>::infinity(); }, E_FAIL},
    };
    for (const Case& c : cases) {
        ComPtr<CMotionResourceObj> motion = NewMotion(ThreeKeyFrames());
        MotionSegment segment = SegmentOf(*motion.Get(), 1);
        const MotionSegment before = segment;
        c.change(segment);
        segment.P[1] = {0.9f, 0.9f};
        EXPECT_EQ(motion->SetSegment(1, &segment), c.expected) << c.name;
        const MotionSegment after = SegmentOf(*motion.Get(), 1);
        if (c.expected == S_OK) {
            EXPECT_TRUE(Same(after.P[1], {0.9f, 0.9f})) << c.name;
        } else {
            EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0) << c.name;
        }
    }
}

TEST(MotionEdit, SetSegmentRefusesSegmentsThatDoNotExist) {
    ComPtr<CMotionResourceObj> motion = NewMotion(ThreeKeyFrames());
    MotionSegment segment = SegmentOf(*motion.Get(), 0);
    EXPECT_EQ(motion->SetSegment(-1, &segment), E_FAIL);
    EXPECT_EQ(motion->SetSegment(2, &segment), E_FAIL);
    EXPECT_EQ(motion->SetSegment(0, nullptr), E_FAIL);
    EXPECT_EQ(motion->GetSegment(2, &segment), E_FAIL);
    EXPECT_EQ(motion->GetSegment(0, nullptr), E_FAIL);
}

// The first and last key frames keep their times; the others take a new time only strictly
// between their neighbours, while scale, rotation, alpha and points are always replaced.
TEST(MotionEdit, SetSegmentChangesOnlyInnerTimesThatStayBetweenTheirNeighbours) {
    ComPtr<CMotionResourceObj> two =
        NewMotion(TwoKeyFrames({0, 0}, {1, 1}, KeyFrame(0), KeyFrame(1)));
    MotionSegment segment = SegmentOf(*two.Get(), 0);
    segment.A.KeyFrame = 0.3f;
    segment.B.KeyFrame = 0.7f;
    segment.B.rotate = 45;
    ASSERT_EQ(two->SetSegment(0, &segment), S_OK);
    EXPECT_EQ(SegmentOf(*two.Get(), 0).A.KeyFrame, 0.0f);
    EXPECT_EQ(SegmentOf(*two.Get(), 0).B.KeyFrame, 1.0f);
    EXPECT_EQ(SegmentOf(*two.Get(), 0).B.rotate, 45);

    ComPtr<CMotionResourceObj> three = NewMotion(ThreeKeyFrames());
    segment = SegmentOf(*three.Get(), 1);
    segment.A.KeyFrame = 1.0f;  // equal to the next key frame: kept silently
    segment.A.alpha = 40;
    ASSERT_EQ(three->SetSegment(1, &segment), S_OK);
    EXPECT_EQ(SegmentOf(*three.Get(), 1).A.KeyFrame, 0.5f);
    EXPECT_EQ(SegmentOf(*three.Get(), 1).A.alpha, 40);
    segment.A.KeyFrame = 0.6f;
    ASSERT_EQ(three->SetSegment(1, &segment), S_OK);
    EXPECT_EQ(SegmentOf(*three.Get(), 0).B.KeyFrame, 0.6f);
}

// Neighbouring segments share their end points.
TEST(MotionEdit, SetSegmentMovesTheSharedPointOfTheSegmentBefore) {
    ComPtr<CMotionResourceObj> motion = NewMotion(ThreeKeyFrames());
    MotionSegment segment = SegmentOf(*motion.Get(), 1);
    segment.P[0] = {0.4f, 0.6f};
    ASSERT_EQ(motion->SetSegment(1, &segment), S_OK);
    EXPECT_TRUE(Same(SegmentOf(*motion.Get(), 0).P[3], {0.4f, 0.6f}));
}

// --- Key frames ------------------------------------------------------------------------------

// Key frames 0 and 1, a split at 0.5 with 1000 samples: key frames 0, 0.5, 1 and seven points,
// the middle three equal to sample 500 of the old path; values interpolated and rounded.
TEST(MotionEdit, InsertKeyFrameSplitsTheSegmentAtTheSampledPoint) {
    MotionRecipe recipe = TwoKeyFrames({0.1f, 0.2f}, {0.9f, 0.7f}, KeyFrame(0, 1.0f, 0, 40),
                                       KeyFrame(1, 2.0f, 5, 100));
    recipe.points[1] = {0.1f, 0.9f};
    ComPtr<CMotionResourceObj> motion = NewMotion(recipe);
    const std::vector<MotionPoint> before = Sample(*motion.Get(), 1000);
    ASSERT_EQ(motion->InsertKeyFrame(0.5f, 1000), S_OK);

    INT count = 0;
    motion->GetKeyFrameCount(&count);
    ASSERT_EQ(count, 3);
    const MotionSegment first = SegmentOf(*motion.Get(), 0), second = SegmentOf(*motion.Get(), 1);
    EXPECT_EQ(first.B.KeyFrame, 0.5f);
    EXPECT_EQ(first.B.alpha, 70);
    EXPECT_EQ(first.B.rotate, 3);  // 2.5 with the half added, truncated
    EXPECT_FLOAT_EQ(first.B.scaleX, 1.5f);
    EXPECT_TRUE(Near(first.P[0], recipe.points[0]));
    EXPECT_TRUE(Near(first.P[1], recipe.points[1]));
    for (const MotionPoint& point : {first.P[2], first.P[3], second.P[1]})
        EXPECT_TRUE(Same(point, before[500]));
    EXPECT_TRUE(Near(second.P[2], recipe.points[2]));
    EXPECT_TRUE(Near(second.P[3], recipe.points[3]));
}

TEST(MotionEdit, InsertKeyFrameRefusesTimesOutsideTheGapsAndBadCounts) {
    struct Case {
        float time;
        INT samples;
        HRESULT expected;
    };
    for (const Case c :
         {Case{0.55f, 1000, E_FAIL}, Case{0.45f, 1000, E_FAIL}, Case{-0.2f, 1000, E_FAIL},
          Case{1.01f, 1000, E_FAIL}, Case{0.3f, 0, E_FAIL}, Case{0.3f, 1000, S_OK}}) {
        ComPtr<CMotionResourceObj> motion = NewMotion(ThreeKeyFrames());
        EXPECT_EQ(motion->InsertKeyFrame(c.time, c.samples), c.expected) << c.time;
        INT count = 0;
        motion->GetKeyFrameCount(&count);
        EXPECT_EQ(count, c.expected == S_OK ? 4 : 3) << c.time;
    }
}

TEST(MotionEdit, InsertKeyFrameAtOrAfterTheLastKeyFrameChangesNothing) {
    ComPtr<CMotionResourceObj> motion = NewMotion(ThreeKeyFrames());
    EXPECT_EQ(motion->InsertKeyFrame(1.0f, 1000), S_OK);
    INT count = 0;
    motion->GetKeyFrameCount(&count);
    EXPECT_EQ(count, 3);
}

// With very few samples the point taken would be one the sampler does not write: it is the
// path's end point, never an uninitialised value.
TEST(MotionEdit, InsertKeyFrameWithFewSamplesTakesTheEndPointForUnsampledEntries) {
    MotionRecipe recipe = TwoKeyFrames({0.1f, 0.1f}, {0.8f, 0.6f}, KeyFrame(0), KeyFrame(1));
    ComPtr<CMotionResourceObj> motion = NewMotion(recipe);
    ASSERT_EQ(motion->InsertKeyFrame(0.5f, 1), S_OK);
    EXPECT_TRUE(Near(SegmentOf(*motion.Get(), 1).P[0], recipe.points[3]));
}

TEST(MotionEdit, DeleteKeyFrameKeepsTheEndsAndUndoesASplit) {
    MotionRecipe recipe = TwoKeyFrames({0.1f, 0.2f}, {0.9f, 0.7f}, KeyFrame(0), KeyFrame(1));
    ComPtr<CMotionResourceObj> motion = NewMotion(recipe);
    ASSERT_EQ(motion->InsertKeyFrame(0.4f, 1000), S_OK);
    EXPECT_EQ(motion->DeleteKeyFrame(0), E_FAIL);
    EXPECT_EQ(motion->DeleteKeyFrame(2), E_FAIL);
    ASSERT_EQ(motion->DeleteKeyFrame(1), S_OK);
    const MotionSegment segment = SegmentOf(*motion.Get(), 0);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Near(segment.P[k], recipe.points[k])) << k;
    MotionSegment none;
    EXPECT_EQ(motion->GetSegment(1, &none), E_FAIL);
}

// --- 3-D items -------------------------------------------------------------------------------

TEST(MotionEdit, AddItemGoesBeforeTheFirstItemThatEndsByItsStart) {
    ComPtr<CMotionResourceObj> motion = NewMotion(ThreeKeyFrames());
    const ThreeDimenItem early{0.0, 0.5, {}, {}}, late{0.5, 1.0, {}, {}}, inside{0.2, 0.4, {}, {}};
    ASSERT_EQ(motion->AddItem(&early), S_OK);
    ASSERT_EQ(motion->AddItem(&late), S_OK);
    EXPECT_EQ(motion->AddItem(&inside), E_FAIL);
    EXPECT_EQ(motion->AddItem(nullptr), E_FAIL);
    INT count = 0;
    motion->GetItemCount(&count);
    ASSERT_EQ(count, 2);
    ThreeDimenItem item{};
    ASSERT_EQ(motion->GetItem(0, &item), S_OK);
    EXPECT_EQ(item.StartRatio, 0.5);
    EXPECT_EQ(motion->GetItem(2, &item), E_FAIL);
    EXPECT_EQ(motion->SetItem(-1, &item), E_FAIL);
    EXPECT_EQ(motion->DeleteItem(0), S_OK);
    EXPECT_EQ(motion->DeleteItem(1), E_FAIL);
    ASSERT_EQ(motion->GetItem(0, &item), S_OK);
    EXPECT_EQ(item.StartRatio, 0.0);
}

// A clone is a separate motion with the same data, name and GUID.
TEST(MotionEdit, CloneCopiesTheDataAndEditsStayInTheClone) {
    ComPtr<CMotionResourceObj> motion = NewMotion(ThreeKeyFrames());
    ComPtr<IMotionResource> clone;
    ASSERT_EQ(motion->Clone(clone.Put()), S_OK);
    EXPECT_EQ(motion->Clone(nullptr), E_FAIL);
    Bstr guid;
    clone->GetGUID(guid.Put());
    EXPECT_EQ(Narrow(guid), kGuidA);
    ASSERT_EQ(clone->DeleteKeyFrame(1), S_OK);
    INT count = 0;
    motion->GetKeyFrameCount(&count);
    EXPECT_EQ(count, 3);
}
