/*
 * Checks the conversion between calendar parts and TDateTime, a number whose whole part counts
 * days from 30 December 1899 and whose fraction is the time of day. The tests fix known values,
 * round trips and the refusal of impossible parts.
 */
#include "vcl/DateTime.h"

#include <gtest/gtest.h>

#include "vcl/Exceptions.h"

namespace {

TEST(TDateTime, CountsDaysFromTheEndOf1899) {
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526.0);
    // 18 of 24 hours is 0.75 of a day.
    EXPECT_DOUBLE_EQ(EncodeTime(18, 0, 0, 0), 0.75);
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 29), -1.0);
}

TEST(TDateTime, DecodesWhatItEncodes) {
    const TDateTimeParts cases[] = {
        {2026, 12, 13, 23, 59, 59, 999},
        {1601, 1, 1, 0, 0, 0, 0},
        {1899, 12, 29, 6, 0, 0, 0},
        {9999, 12, 31, 12, 30, 15, 500},
    };
    for (const TDateTimeParts& parts : cases) {
        const TDateTimeParts back = DecodeDateTime(EncodeDateTime(parts));
        EXPECT_EQ(back.year, parts.year);
        EXPECT_EQ(back.month, parts.month);
        EXPECT_EQ(back.day, parts.day);
        EXPECT_EQ(back.hour, parts.hour);
        EXPECT_EQ(back.minute, parts.minute);
        EXPECT_EQ(back.second, parts.second);
        EXPECT_EQ(back.millisecond, parts.millisecond);
    }
    // Delphi reads -1.25 as 29 December 1899, 06:00.
    EXPECT_EQ(DecodeDateTime(-1.25).hour, 6);
}

TEST(TDateTime, RefusesImpossibleParts) {
    TDateTime value = 5;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, value));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, value));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, value));
    // A failed Try call leaves its output argument as it was.
    EXPECT_EQ(value, 5);
    EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(1, 60, 0, 0), EConvertError);
}

}  // namespace
