#include <gtest/gtest.h>

#include <ostream>

#include <climits>

#include "RollPath.h"

namespace {

// A 4:3 frame (sector bounds at 54, 144, 234 and 324 degrees) with a 100 x 20 copy whose resting
// corner is (150, 160); the copy lies just above the frame from row 319 on.
constexpr RollScene kScene{400, 300, 100, 20, {150, 160}};

struct PathCase {
    const char* name;
    FramePoint rest;
    LONGLONG direction;
    FramePoint entry, exit;
};

// Test names show the case's name, not its bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class RollPathCases : public testing::TestWithParam<PathCase> {};

TEST_P(RollPathCases, RunFromBehindTheFrameToBeyondIt) {
    const PathCase& c = GetParam();
    RollScene scene = kScene;
    scene.rest = c.rest;
    const RollPath path = FindRollPath(scene, c.direction);
    EXPECT_EQ(path.entry, c.entry);
    EXPECT_EQ(path.exit, c.exit);
}

INSTANTIATE_TEST_SUITE_P(
    Sectors, RollPathCases,
    testing::Values(
        PathCase{"Right", {150, 160}, 0, {-100, 160}, {400, 160}},
        PathCase{"RightRising", {150, 160}, 30, {-100, 15}, {400, 304}},
        // Leaves through the bottom behind and the top ahead: both ends move along the line.
        PathCase{"RightSteep", {150, 160}, 40, {-40, 0}, {339, 319}},
        PathCase{"Up", {150, 160}, 90, {150, 0}, {150, 319}},
        PathCase{"UpLeaning", {150, 160}, 100, {178, 0}, {121, 319}},
        // Would leave the frame's top beyond its left side: held at the left side.
        PathCase{"UpLeaningFar", {20, 160}, 140, {210, 0}, {-100, 260}},
        PathCase{"Left", {150, 160}, 180, {400, 160}, {-100, 160}},
        PathCase{"LeftFalling", {150, 160}, 200, {400, 250}, {-100, 69}},
        PathCase{"Down", {150, 160}, 270, {150, 320}, {150, 0}},
        PathCase{"DownLeaning", {150, 160}, 300, {57, 320}, {242, 0}},
        PathCase{"WholeTurnsAreRemoved", {150, 160}, 720 + 90, {150, 0}, {150, 319}},
        PathCase{"NegativeIsNoSector", {150, 160}, -40, {0, 0}, {0, 0}},
        // A horizontal line never meets a row: the points stay where they are.
        PathCase{"HorizontalBelowFrame", {150, -5}, 0, {-100, -5}, {400, -5}},
        PathCase{"HorizontalAboveFrame", {150, 400}, 180, {400, 400}, {-100, 400}}),
    [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST(RollPath, VeryFlatFramesStillGiveFinitePoints) {
    // 10000 x 1: B is 0, so straight up falls in the rightward sector with an enormous tangent.
    const RollScene scene{10000, 1, 100, 20, {4950, 10}};
    const RollPath path = FindRollPath(scene, 90);
    EXPECT_EQ(path.entry, (FramePoint{4950, 0}));
    EXPECT_EQ(path.exit, (FramePoint{4950, 20}));
}

struct DirectionCase {
    INT angle, offset;
    LONGLONG direction;
};

TEST(RollPath, DirectionAddsOneTurnWhenNegative) {
    for (const DirectionCase& c :
         {DirectionCase{0, 90, 90}, DirectionCase{-100, 0, 260}, DirectionCase{-400, 180, 140},
          DirectionCase{-400, 0, -40}, DirectionCase{INT_MAX, 270, LONGLONG{INT_MAX} + 270},
          DirectionCase{INT_MIN, 0, LONGLONG{INT_MIN} + 360}})
        EXPECT_EQ(RollDirection(c.angle, c.offset), c.direction) << c.angle << " + " << c.offset;
}

}  // namespace
