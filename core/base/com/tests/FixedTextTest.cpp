#include <gtest/gtest.h>

#include <array>

#include "base/com/FixedText.h"

TEST(FixedText, StoresCutTerminatedAndZeroFilled) {
    std::array<WCHAR, 6> field;
    field.fill(u'#');
    StoreFixedText(u"abc", field.data(), field.size());
    EXPECT_EQ((std::array<WCHAR, 6>{u'a', u'b', u'c', 0, 0, 0}), field);
    // "abcd" and a surrogate pair: the pair does not fit before the terminator and is left out.
    StoreFixedText(u"abcd\U0001F3AC", field.data(), field.size());
    EXPECT_EQ(FixedTextView(field.data(), field.size()), u"abcd");
    EXPECT_EQ(field[5], 0);
}

TEST(FixedText, StoresAFieldsOwnTextIntoIt) {
    std::array<WCHAR, 8> field{u'w', u'x', u'y', u'z', u'!', u'?', u'.', u'.'};  // no terminator
    StoreFixedText(FixedTextView(field.data(), field.size()), field.data(), field.size());
    EXPECT_EQ(FixedTextView(field.data(), field.size()), u"wxyz!?.");

    BSTR copy = nullptr;
    ASSERT_EQ(CopyFixedText(field.data(), field.size(), &copy), S_OK);
    EXPECT_EQ(std::u16string_view(copy, SysStringLen(copy)), u"wxyz!?.");
    SysFreeString(copy);
}
