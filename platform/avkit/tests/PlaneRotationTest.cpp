#include <gtest/gtest.h>

#include <vector>

#include "PlaneRotation.h"

namespace {

// A 3 x 2 plane turned by each number of quarter turns, read row by row.
TEST(PlaneRotation, TurnsClockwise) {
    const std::vector<uint8_t> source = {1, 2, 3,  //
                                         4, 5, 6};
    struct Case {
        int turns;
        int width;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {0, 3, {1, 2, 3, 4, 5, 6}},
        {1, 2, {4, 1, 5, 2, 6, 3}},
        {2, 3, {6, 5, 4, 3, 2, 1}},
        {3, 2, {3, 6, 2, 5, 1, 4}},
    };
    for (const Case& c : cases) {
        // Strides wider than the rows: padding must be neither read nor written.
        std::vector<uint8_t> padded(2 * 5, 99);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) padded[y * 5 + x] = source[y * 3 + x];
        std::vector<uint8_t> target(3 * 4, 0);
        RotatePlane(padded.data(), 5, 3, 2, target.data(), 4, c.turns);
        std::vector<uint8_t> rows;
        const int height = 6 / c.width;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < c.width; ++x) rows.push_back(target[y * 4 + x]);
        EXPECT_EQ(rows, c.expected) << c.turns << " turns";
        for (int y = 0; y < height; ++y)
            for (int x = c.width; x < 4; ++x) EXPECT_EQ(target[y * 4 + x], 0) << c.turns;
    }
}

}  // namespace
