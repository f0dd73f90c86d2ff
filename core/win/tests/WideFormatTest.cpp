/*
 * Pins down printf-style formatting into a caller's char16_t buffer: conversions, widths, odd
 * formats and truncation. The Format helper checks the returned length on each call; the capacity
 * test calls FormatWideString directly with tiny buffers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "win/wideformat.h"

namespace {

template <class... Args>
std::u16string Format(const char16_t* format, Args... args) {
    char16_t buffer[256];
    const int length = FormatWideString(buffer, 256, format, args...);
    // The string's size counts up to the first null, so the returned length must leave the
    // terminator out.
    EXPECT_EQ(std::u16string(buffer).size(), std::size_t(length));
    return buffer;
}

}  // namespace

TEST(FormatWideString, Conversions) {
    EXPECT_EQ(Format(u"%s(%u)_%s()_%s", u"X", 30u, u"C::Op", u"done"), u"X(30)_C::Op()_done");
    EXPECT_EQ(Format(u"%d|%d|%i", 0, -42, INT_MIN), u"0|-42|-2147483648");
    EXPECT_EQ(Format(u"%u", 4294967295u), u"4294967295");
    EXPECT_EQ(Format(u"%llu|%lld", 18446744073709551615ull, -5ll), u"18446744073709551615|-5");
    EXPECT_EQ(Format(u"%08X|%04X|%02X|%x", 0x1Au, 0xBEEFu, 0x7u, 0xABCu), u"0000001A|BEEF|07|abc");
    EXPECT_EQ(Format(u"%f|%.2f|%.0f", 1.5, -2.346, 2.6), u"1.500000|-2.35|3");
    EXPECT_EQ(Format(u"100%%|%c", int(u'\u00E9')), u"100%|\u00E9");
}

TEST(FormatWideString, WidthPrecisionAndFlags) {
    EXPECT_EQ(Format(u"[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42), u"[   42][42   ][00042][-0042]");
    EXPECT_EQ(Format(u"[%6s][%-6s][%.2s]", u"ab", u"ab", u"abcd"), u"[    ab][ab    ][ab]");
    EXPECT_EQ(Format(u"[%*d][%.*s]", 4, 7, 1, u"xyz"), u"[   7][x]");
    EXPECT_EQ(Format(u"[%.3d]", 7), u"[007]");
    // The h modifier keeps the low 16 bits: 65537 is 65536 + 1, so 1 is printed.
    EXPECT_EQ(Format(u"%hu", 65537u), u"1");
}

TEST(FormatWideString, NullStringAndUnknownConversion) {
    EXPECT_EQ(Format(u"<%s>", static_cast<const char16_t*>(nullptr)), u"<(null)>");
    // An unknown conversion is copied as it stands and uses up no argument, so %d still gets the
    // 3.
    EXPECT_EQ(Format(u"%q|%d", 3), u"%q|3");
    EXPECT_EQ(Format(u"tail %"), u"tail %");
}

TEST(FormatWideString, CutsToCapacityAndTerminates) {
    char16_t buffer[5];
    // The result counts the 4 units stored, without the terminator, where snprintf would answer
    // the full 8.
    EXPECT_EQ(FormatWideString(buffer, 5, u"%s", u"abcdefgh"), 4);
    EXPECT_EQ(std::u16string(buffer), u"abcd");

    char16_t one[1] = {u'x'};
    EXPECT_EQ(FormatWideString(one, 1, u"abc"), 0);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(FormatWideString(nullptr, 0, u"abc"), 0);
}
