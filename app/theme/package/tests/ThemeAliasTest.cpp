/*
 * Checks the alias rules and the GUID comparison as pure text functions, without touching any
 * folder.
 */
#include <gtest/gtest.h>

#include "theme/package/ThemeAlias.h"

TEST(ThemeAlias, Table) {
    // The alias with an embedded NUL is built with an explicit length of 3; a plain literal would
    // end at "a" and be valid.
    const struct {
        std::string alias;
        bool valid;
    } cases[] = {
        {"Alpine & Lakes", true},
        {"Fr\xC3\xBChling", true},
        {"a.b", true},
        {std::string(255, 'a'), true},
        {"", false},
        {std::string(256, 'a'), false},
        {".hidden", false},
        {".", false},
        {"..", false},
        {"../Up", false},
        {"a/b", false},
        {"a\\b", false},
        {"a\tb", false},
        {std::string("a\0b", 3), false},
        {"a\x7F", false},
        {"\xC3", false},          // cut sequence
        {"\xC0\xAF", false},      // overlong "/"
        {"\xED\xA0\x80", false},  // surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidThemeAlias(c.alias), c.valid) << c.alias;
}

// Case is ignored but a space counts, and two empty texts do not match although they are equal.
TEST(ThemeAlias, SameGuid) {
    EXPECT_TRUE(SameTemplateGuid("{ABCDEF01-0000}", "{abcdef01-0000}"));
    EXPECT_FALSE(SameTemplateGuid("{ABCDEF01-0000}", "{ABCDEF02-0000}"));
    EXPECT_FALSE(SameTemplateGuid("{ABCDEF01-0000}", "{ABCDEF01-0000 }"));
    EXPECT_FALSE(SameTemplateGuid("", ""));
}
