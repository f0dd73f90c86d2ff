/*
 * Pins the memory layout that callers can see. A BSTR is checked for the bytes before and after
 * its text, and its functions for null and overflowing input. GUIDs are checked for their version
 * bits and, byte by byte, for the order in which MakeGuid stores the fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "win/comlite.h"

TEST(Bstr, KeepsLengthPrefixAndTerminator) {
    BSTR text = SysAllocString(u"abc");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(SysStringByteLen(text), 6u);
    // The prefix counts bytes, not units: three units give 6.
    std::uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<char*>(text) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(text[3], 0);
    SysFreeString(text);
}

TEST(Bstr, LengthFormKeepsEmbeddedZerosAndZeroFillsWithoutText) {
    const char16_t source[] = {u'a', 0, u'b'};
    BSTR copy = SysAllocStringLen(source, 3);
    EXPECT_EQ(SysStringLen(copy), 3u);
    EXPECT_EQ(copy[2], u'b');
    SysFreeString(copy);

    BSTR blank = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(blank, nullptr);
    // Index 4 is the terminator after the four blank units.
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(blank[i], 0);
    SysFreeString(blank);
}

TEST(Bstr, NullIsHandledEverywhere) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, RefusesLengthWhoseByteCountOverflows) {
    // Two bytes per unit would make 0x1FFFFFFFE, more than 32 bits hold.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(CoCreateGuid, GivesDistinctVersion4Guids) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        GUID guid{};
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        EXPECT_EQ(guid.Data3 >> 12, 4);
        EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
        // The size is passed so that zero bytes do not end the key.
        seen.insert(std::string(reinterpret_cast<const char*>(&guid), sizeof guid));
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(CoCreateGuid(nullptr), E_POINTER);
}

TEST(MakeGuid, ReadsRegistryTextInWindowsLayout) {
    constexpr GUID guid = MakeGuid("59BB4034-843F-4385-A8EB-E6F35C5F73F7");
    static_assert(guid.Data1 == 0x59BB4034 && guid.Data2 == 0x843F && guid.Data3 == 0x4385);
    static_assert(guid.Data4[0] == 0xA8 && guid.Data4[1] == 0xEB && guid.Data4[7] == 0xF7);
    // The first three fields are little-endian; Data4 keeps the order of the text.
    const unsigned char bytes[16] = {0x34, 0x40, 0xBB, 0x59, 0x3F, 0x84, 0x85, 0x43,
                                     0xA8, 0xEB, 0xE6, 0xF3, 0x5C, 0x5F, 0x73, 0xF7};
    EXPECT_EQ(std::memcmp(&guid, bytes, 16), 0);
}
