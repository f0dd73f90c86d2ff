// The pieces of timeline-file text on their own: numbers and the layout of other libraries'
// descriptions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TimelineText.h"

namespace {

TEST(TimelineText, NumbersAreWholeDecimalTextsThatFit) {
    // The bounds are tried on both sides: 2147483647 fits and one more does not. Signs other than
    // a minus, spaces around the number, and digits outside ASCII such as the full-width one are
    // refused.
    const std::pair<std::u16string, bool> int32Cases[] = {
        {u"0", true},           {u"-7", true},   {u"2147483647", true}, {u"2147483648", false},
        {u"-2147483648", true}, {u"+1", false},  {u" 1", false},        {u"1 ", false},
        {u"0x10", false},       {u"1.5", false}, {u"", false},          {u"-", false},
        {u"\uFF11", false}};
    for (const auto& [text, good] : int32Cases) {
        // A value that no case parses to, so that a failed parse which wrote its result would be
        // noticed.
        std::int32_t value = 42;
        EXPECT_EQ(ParseDecimal(text, value), good) << std::string(text.begin(), text.end());
        if (!good) {
            EXPECT_EQ(value, 42) << "left alone";
        }
    }
    std::int64_t big = 0;
    // The type of the second argument sets the range, here 64 bits.
    EXPECT_TRUE(ParseDecimal(u"9223372036854775807", big));
    EXPECT_EQ(big, INT64_MAX);
    EXPECT_FALSE(ParseDecimal(u"9223372036854775808", big));
    EXPECT_EQ(DecimalText(std::int64_t{-9000000000}), u"-9000000000");
}

TEST(TimelineText, DescriptionsAreLaidOutOneElementPerLineWithTheirDataKept) {
    // Line breaks and indentation between elements are replaced, while text inside an element
    // without children is kept, even if it is only spaces. The XML declaration goes, and an empty
    // pair of tags is not shortened.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"<?xml version=\"1.0\"?>\r\n<A><B>x</B><C/></A>", u"<A>\r\n<B>x</B>\r\n<C/>\r\n</A>\r\n"},
        {u"<A>\n   <B>x</B>\n\n</A>\n", u"<A>\r\n<B>x</B>\r\n</A>\r\n"},
        {u"<A><T>  </T><E></E></A>", u"<A>\r\n<T>  </T>\r\n<E></E>\r\n</A>\r\n"},
        {u"<A><T> two\nlines \r\n</T></A>", u"<A>\r\n<T> two\nlines \r\n</T>\r\n</A>\r\n"},
        {u"<A x=\"1\"><!-- note --><B/></A>", u"<A x=\"1\">\r\n<!-- note -->\r\n<B/>\r\n</A>\r\n"},
        {u"", u""},
    };
    for (const auto& [given, laidOut] : cases) {
        EXPECT_EQ(DescriptionLines(given), laidOut) << std::string(given.begin(), given.end());
        // A description already laid out must come back unchanged, or each save of a loaded file
        // would differ from the one before.
        EXPECT_EQ(DescriptionLines(laidOut), laidOut) << "laid out again";
    }
}

}  // namespace
