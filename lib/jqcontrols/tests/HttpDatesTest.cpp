// HTTP dates: formatting, the three reading forms with their variants, zones and local time.
#include <gtest/gtest.h>

#include <string>

#include "jqcontrols/HttpDates.h"

namespace {

// 6 November 1994, 08:49:37 as a date-time.
constexpr double kRfcExample = 34644 + (8 * 3600 + 49 * 60 + 37) / 86400.0;
// Date-times count days, so a second is a fraction without an exact binary form. Comparisons of
// parsed times therefore allow a tenth of it.
constexpr double kSecond = 1 / 86400.0;

// Day 0 is 30 December 1899, and the fraction is the time of day, so 36526.5 is noon. The last
// check adds the machine's own offset before converting back, which makes it hold in any time
// zone.
TEST(HttpDates, FormatsWithCapitalDayNames) {
    EXPECT_EQ(FormatHttpDate(kRfcExample), "SUN, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(FormatHttpDate(0), "SAT, 30 Dec 1899 00:00:00 GMT");
    EXPECT_EQ(FormatHttpDate(36526.5), "SAT, 01 Jan 2000 12:00:00 GMT");
    EXPECT_EQ(LocalToHttpDate(kRfcExample + LocalTimeOffset()), FormatHttpDate(kRfcExample));
}

TEST(HttpDates, ReadsTheThreeFormsAndVariants) {
    struct Case {
        const char* text;
        double expected;
        // What ParseHttpDate must leave in its argument once the date has been taken off the
        // front; nullptr leaves that unchecked.
        const char* rest;
    };
    const double noon = 34644 + 0.5;
    // The zone is handed back, not applied: "+0200" gives the same time as GMT. 12 PM is noon and
    // 12 AM is midnight. The day name is not held against the date, as "Mon" passes for a Sunday.
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", kRfcExample, "GMT"},
        {"Sunday, 06-Nov-94 08:49:37 GMT", kRfcExample, "GMT"},
        {"Sun Nov  6 08:49:37 1994", kRfcExample, ""},
        {"Sun,06 Nov 1994 08:49:37 GMT", kRfcExample, "GMT"},
        {"  sun, 06 nov 1994 08:49:37 +0200", kRfcExample, "+0200"},
        {"06 Nov 1994 12:00:00 PM", noon, ""},
        {"06 Nov 1994 12:00:00 AM", 34644, ""},
        {"06 Nov 1994 01:00:00 PM", 34644 + 13 / 24.0, ""},
        // Two-digit years below 80 are this century's.
        {"Sun, 01-Jan-79 00:00:00 GMT", 65381, "GMT"},
        {"Tue, 01-Jan-80 00:00:00 GMT", 29221, "GMT"},
        {"Mon, 06 Nov 1994", 34644, ""},
        // What cannot be a date gives 0.
        {"Sun, 06 Foo 1994 08:49:37 GMT", 0, nullptr},
        {"Tue, 31 Feb 2023 00:00:00 GMT", 0, nullptr},
        {"Sun, 06 Nov 1994 25:00:00 GMT", 0, nullptr},
        {"Sun, 06 Nov 99999 08:49:37 GMT", 0, nullptr},
        {"", 0, nullptr},
        {"   ", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_NEAR(ParseHttpDate(text), c.expected, kSecond / 10);
        if (c.rest) {
            EXPECT_EQ(text, c.rest);
        }
    }
}

TEST(HttpDates, LocalTimeTakesTheZoneIntoAccount) {
    const double local = kRfcExample + LocalTimeOffset();
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994", "Sun, 06 Nov 1994 08:49:37 UTC"}) {
        SCOPED_TRACE(text);
        EXPECT_NEAR(HttpDateToLocal(text), local, kSecond / 10);
    }
    // A zone ahead of GMT means an earlier moment: 08:49:37 +0200 is 06:49:37 GMT, while -0130
    // makes it 10:19:37.
    EXPECT_NEAR(HttpDateToLocal("Sun, 06 Nov 1994 08:49:37 +0200"), local - 2 / 24.0, kSecond / 10);
    EXPECT_NEAR(HttpDateToLocal("Sun, 06 Nov 1994 08:49:37 -0130"), local + 1.5 / 24, kSecond / 10);
    // A failed parse stays exactly 0, without the local offset added, so callers can test for it
    // in any zone.
    EXPECT_EQ(HttpDateToLocal(""), 0);
    EXPECT_EQ(HttpDateToLocal("Sun, 06 Foo 1994 08:49:37 GMT"), 0);
}

// Offsets are fractions of a day, so -0530 is -5.5 / 24. Hours of 24 or minutes of 75 are refused
// with 0, which a caller can't tell from GMT.
TEST(HttpDates, ZoneOffsets) {
    EXPECT_DOUBLE_EQ(ParseZoneOffset("+0200"), 2 / 24.0);
    EXPECT_DOUBLE_EQ(ParseZoneOffset(" -0530 trailing"), -5.5 / 24);
    EXPECT_DOUBLE_EQ(ParseZoneOffset("+2400"), 0);
    EXPECT_DOUBLE_EQ(ParseZoneOffset("+0275"), 0);
    EXPECT_DOUBLE_EQ(ParseZoneOffset("GMT"), 0);
    EXPECT_DOUBLE_EQ(ParseZoneOffset(""), 0);
    EXPECT_DOUBLE_EQ(ParseZoneOffset("+"), 0);
}

// Names match only as three letters in any case, with Sunday as day 1; "Sept" and "Sunday" give 0.
TEST(HttpDates, NamesAndTokens) {
    EXPECT_EQ(MonthFromName("jan"), 1);
    EXPECT_EQ(MonthFromName("DEC"), 12);
    EXPECT_EQ(MonthFromName("Sept"), 0);
    EXPECT_EQ(DayFromName("sun"), 1);
    EXPECT_EQ(DayFromName("Sat"), 7);
    EXPECT_EQ(DayFromName("Sunday"), 0);

    std::string text = "a, b, c";
    // The last argument decides whether the token and its separator are removed from the text.
    // Without a separator the whole text is the token, and removing it leaves nothing.
    EXPECT_EQ(FetchToken(text, ", ", false), "a");
    EXPECT_EQ(text, "a, b, c");
    EXPECT_EQ(FetchToken(text, ", ", true), "a");
    EXPECT_EQ(text, "b, c");
    EXPECT_EQ(FetchToken(text, ";", true), "b, c");
    EXPECT_EQ(text, "");

    const std::vector<std::string> entries = {"Host", "Cookie", "host"};
    // With true the case must match, so "Host" at 0 is passed over and "host" at 2 is found.
    EXPECT_EQ(IndexOfText("host", entries, true), 2);
    EXPECT_EQ(IndexOfText("HOST", entries, false), 0);
    EXPECT_EQ(IndexOfText("Age", entries, false), -1);
}

TEST(HttpDates, NowIsTodayInLocalTime) {
    const double now = Now();
    EXPECT_GT(now, 45000);  // after 2023
    // The tolerance of 1e-9 days is about 86 microseconds.
    EXPECT_NEAR(LocalToGMT(now) + LocalTimeOffset(), now, 1e-9);
}

}  // namespace
