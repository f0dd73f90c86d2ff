/*
 * Pins down the text form, creation and comparison of GUIDs, and how a file name is cut from a
 * path.
 */
#include <gtest/gtest.h>

#include "base/com/FileName.h"
#include "base/com/Guid.h"

TEST(GuidToString, FormatsUpperCaseWithBraces) {
    EXPECT_EQ(GuidToString(GUID{}), u"{00000000-0000-0000-0000-000000000000}");
    // The group written 4b83 must come out as 4B83.
    constexpr GUID guid = MakeGuid("74278951-9755-4b83-BA52-6513900D98BF");
    EXPECT_EQ(GuidToString(guid), u"{74278951-9755-4B83-BA52-6513900D98BF}");
}

TEST(NewGuid, FillsAndReturnsTheSameGuid) {
    GUID first{};
    GUID second{};
    EXPECT_EQ(NewGuid(&first), &first);
    NewGuid(&second);
    EXPECT_FALSE(IsSameGuid(first, second));
    EXPECT_FALSE(IsSameGuid(first, GUID{}));
    // 32 hex digits, 4 hyphens and 2 braces make 38 units.
    EXPECT_EQ(GuidToString(first).size(), 38u);
}

TEST(IsSameGuid, ComparesAllSixteenBytes) {
    GUID a = MakeGuid("59BB4034-843F-4385-A8EB-E6F35C5F73F7");
    GUID b = a;
    EXPECT_TRUE(IsSameGuid(a, b));
    // Flips one bit of the last byte, which a comparison that stopped early would miss.
    b.Data4[7] ^= 1;
    EXPECT_FALSE(IsSameGuid(a, b));
}

TEST(GetFileNamePart, TakesTextAfterLastSlash) {
    struct Case {
        const char16_t* path;
        const char16_t* name;
    };
    // Only the forward slash separates, so a\b.xml stays whole, and a trailing slash leaves an
    // empty name.
    const Case cases[] = {
        {u"a/b/c.xml", u"c.xml"}, {u"c.xml", u"c.xml"}, {u"a\\b.xml", u"a\\b.xml"},
        {u"folder/", u""},        {u"", u""},           {u"/root.txt", u"root.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetFileNamePart(c.path), c.name);
}
