/*
 * Checks formatting, text comparison, scaled division, rounding and the tick counters, mostly from
 * tables of input and expected result. The tables stress the edges: halves, overflow, a zero
 * divisor, letters outside ASCII and arguments of the wrong type. Note that the two rounding rules
 * differ: MulDiv takes halves away from zero, Round takes them to the even neighbour.
 */
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <clocale>

#include "vcl/Exceptions.h"
#include "vcltest/QtPrinters.h"

namespace {

// expected is null in the table of formats that must raise, where it is not read.
struct FormatCase {
    const char16_t* format;
    std::initializer_list<TVarRec> arguments;
    const char16_t* expected;
};

TEST(Format, WritesEachSpecifierTheWayDelphiDoes) {
    // An index such as %0:s also moves the position for what follows, so the plain %s after it
    // takes argument 1, b. %*d takes its width from the arguments, here 4. A 32-bit -1 under %u
    // wraps to 4294967295.
    const FormatCase cases[] = {
        {u"List index out of bounds (%d)", {-1}, u"List index out of bounds (-1)"},
        {u"%5d|%-5d|%.3d", {42, 42, 7}, u"   42|42   |007"},
        {u"%u %x", {-1, 255}, u"4294967295 FF"},
        {u"%.8x", {0x1Au}, u"0000001A"},
        {u"Cannot open file \"%s\". %s",
         {u"/a b/c.xml", u"No such file"},
         u"Cannot open file \"/a b/c.xml\". No such file"},
        {u"%.2s|%s", {u"abcdef", u""}, u"ab|"},
        {u"%f %.1f %.0f", {1.005, 2.25, 2.5}, u"1.00 2.2 2"},
        {u"%n", {1234567.891}, u"1,234,567.89"},
        {u"%e", {1000.0}, u"1.00000000000000E+003"},
        {u"%1:s %0:s %s", {u"a", u"b"}, u"b a b"},
        {u"%*d%%", {4, 9}, u"   9%"},
        {u"%d", {9223372036854775807LL}, u"9223372036854775807"},
    };
    for (const FormatCase& item : cases) {
        EXPECT_EQ(Format(item.format, item.arguments), QString::fromUtf16(item.expected))
            << QString::fromUtf16(item.format).toStdString();
    }
}

TEST(Format, IgnoresTheUserLocale) {
    // Setting a locale answers null when it is not installed. German writes a decimal comma, so a
    // Format that followed the locale would give 3,25.
    const char* old = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!old) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(Format(u"%.2f", {3.25}), QStringLiteral("3.25"));
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

TEST(Format, RaisesForArgumentsThatDoNotFit) {
    // Numbers are not converted between kinds: an integer does not fit %f. Too few arguments, an
    // unknown letter and a specifier without its letter raise as well.
    const FormatCase cases[] = {
        {u"%d", {u"text"}, nullptr}, {u"%s", {3}, nullptr}, {u"%f", {3}, nullptr},
        {u"%d %d", {1}, nullptr},    {u"%q", {1}, nullptr}, {u"%5", {1}, nullptr},
    };
    for (const FormatCase& item : cases) {
        EXPECT_THROW(Format(item.format, item.arguments), EConvertError)
            << QString::fromUtf16(item.format).toStdString();
    }
}

TEST(SameText, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(SameText(QStringLiteral("btnOk"), QStringLiteral("BTNOK")));
    EXPECT_FALSE(SameText(QStringLiteral("\u00e9"), QStringLiteral("\u00c9")));
    EXPECT_FALSE(SameText(QStringLiteral("abc"), QStringLiteral("abcd")));
    EXPECT_LT(CompareText(QStringLiteral("abc"), QStringLiteral("ABD")), 0);
    EXPECT_GT(CompareText(QStringLiteral("b"), QStringLiteral("A")), 0);
}

TEST(MulDiv, RoundsHalfAwayFromZeroAndGivesMinusOneForNothing) {
    struct Case {
        std::int32_t value, numerator, denominator, expected;
    };
    // 7*3/2 is 10.5 and gives 11; -5*1/2 is -2.5 and gives -3. The product may exceed 32 bits, as
    // with 1000000*1000000, as long as the quotient fits. A zero divisor or a quotient that is too
    // large gives -1, which a caller cannot tell from a true -1.
    const Case cases[] = {
        {5, 1, 2, 3},    {-5, 1, 2, -3},         {5, -1, 2, -3},
        {7, 3, 2, 11},   {10, 96, 72, 13},       {1, 1, 0, -1},
        {0, 5, 3, 0},    {2147483647, 2, 1, -1}, {1000000, 1000000, 1000000, 1000000},
        {-7, -3, 2, 11}, {4, 1, 3, 1},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(MulDiv(item.value, item.numerator, item.denominator), item.expected)
            << item.value << "*" << item.numerator << "/" << item.denominator;
    }
}

TEST(Round, TakesHalvesToEven) {
    const std::pair<double, std::int64_t> cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},  {-0.5, 0},
                                                     {-1.5, -2}, {2.4999, 2}, {-2.6, -3}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(Round(value), expected) << value;
    // Far beyond the 64-bit range, so it raises instead of giving some wrapped number.
    EXPECT_THROW(Round(1e30), EConvertError);
}

TEST(GetTickCount, MovesForward) {
    const std::uint64_t first = GetTickCount64();
    EXPECT_GE(GetTickCount64(), first);
    EXPECT_EQ(GetTickCount(), static_cast<std::uint32_t>(GetTickCount64()) & 0xFFFFFFFFu);
}

}  // namespace
