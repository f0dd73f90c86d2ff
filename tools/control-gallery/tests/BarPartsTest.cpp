// The `parts` line of a window bar: orientation, length, arrow, scroll information and the thumb's
// span along the bar.
#include "BarParts.h"

#include <gtest/gtest.h>

namespace {

TEST(BarParts, ALineHoldsTheBarsValuesAndTheThumbsSpan) {
    struct TCase {
        bool vertical;
        int length;
        TScrollValues values;
        const char* line;
    };
    const TCase cases[] = {
        // 216 pixels, arrows 16: an 18-pixel thumb 83 pixels into the track at position 45.
        {true,
         216,
         {0, 99, 10, 45},
         "parts lstItems bar=v length=216 arrow=16 min=0 max=99 "
         "page=10 pos=45 thumb=99,117"},
        // A page covering the range: the thumb starts at the track and is a pixel short of it.
        {false,
         100,
         {0, 9, 10, 0},
         "parts lstItems bar=h length=100 arrow=16 min=0 max=9 "
         "page=10 pos=0 thumb=16,83"},
        // A bar shorter than two arrows: half the bar each, no track.
        {true,
         20,
         {-5, 5, 0, 0},
         "parts lstItems bar=v length=20 arrow=10 min=-5 max=5 page=0 "
         "pos=0 thumb=10,10"},
    };
    for (const TCase& c : cases) {
        const TScrollBarMetrics metrics = NonClientBarMetrics(c.length, 16, 16, c.values);
        EXPECT_EQ(BarPartsLine(QStringLiteral("lstItems"), c.vertical, c.length, c.values, metrics)
                      .toStdString(),
                  c.line);
    }
}

}  // namespace
