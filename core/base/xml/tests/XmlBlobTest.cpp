// Binary blobs: base64 layout, decoding bounds and zlib blobs through the handle.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/xml/Base64.h"
#include "base/xml/XmlBlob.h"
#include "base/xml/XmlHandle.h"

namespace {

// These tests hold the blob code to exact results, from single base64 characters up to compressed
// data stored in an XML element. The helpers at the top do the buffer handling: encoding asks for
// a size with a null output, writes into a buffer of that size and then trims it to the count
// returned, while decoding trims its buffer in the same way. A fixed byte pattern supplies the
// input, so expected lengths and tails can be written as constants. The later tests go through a
// handle, which must have entered the root before a blob is written or read below it.
std::u16string Encode(const std::vector<BYTE>& bytes) {
    std::u16string text(static_cast<std::size_t>(
                            Base64Encode(static_cast<INT>(bytes.size()), bytes.data(), nullptr)),
                        0);
    text.resize(static_cast<std::size_t>(
        Base64Encode(static_cast<INT>(bytes.size()), bytes.data(), text.data())));
    return text;
}

// Decodes exactly `length` characters held in a buffer of that size, so a read past them fails
// under the address sanitizer.
std::vector<BYTE> Decode(std::u16string_view text) {
    std::vector<WCHAR> exact(text.begin(), text.end());
    // The capacity is computed from the character count alone, so it is an upper bound; the count
    // returned by the decoder gives the real size.
    std::vector<BYTE> out(Base64DecodedCapacity(static_cast<INT>(exact.size())));
    const INT count =
        Base64Decode(out.data(), out.size(), exact.data(), static_cast<INT>(exact.size()));
    out.resize(static_cast<std::size_t>(count));
    return out;
}

// Values run 3, 10, 17 and so on, wrapping modulo 256. As 7 is odd, no value repeats within 256
// bytes, so a shifted or swapped group shows up in a comparison.
std::vector<BYTE> Sequence(std::size_t count) {
    std::vector<BYTE> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>(i * 7 + 3);
    return bytes;
}

}  // namespace

TEST(Base64, EncodesInLinesOf80Characters) {
    // Sixty bytes fill one line: 60 / 3 * 4 = 80 characters plus the line break, 82 in all. One
    // more byte adds a padded group of four, giving 86. The size reported for a null output is 3
    // above the written length in these rows, which is why it can't serve as the text length.
    const struct {
        std::size_t bytes;
        std::size_t characters;
        std::u16string tail;
        INT reserved;
    } cases[] = {
        {0, 0, u"", 3},        {1, 4, u"==", 7},    {2, 4, u"o=", 7},
        {60, 82, u"\r\n", 85}, {61, 86, u"==", 89},
    };
    for (const auto& c : cases) {
        const std::vector<BYTE> bytes = Sequence(c.bytes);
        const std::u16string text = Encode(bytes);
        EXPECT_EQ(text.size(), c.characters) << c.bytes;
        EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail) << c.bytes;
        EXPECT_EQ(Base64Encode(static_cast<INT>(c.bytes), bytes.data(), nullptr), c.reserved);
        if (c.bytes > 60) {
            EXPECT_EQ(text.substr(80, 2), u"\r\n");
        }
        EXPECT_EQ(Decode(text), bytes) << c.bytes;
    }
}

TEST(Base64, DecodingSkipsLineBreaksAndNeverReadsPastTheLength) {
    const std::vector<BYTE> bytes = Sequence(200);
    std::u16string text = Encode(bytes);
    std::u16string flat;
    for (char16_t c : text)
        if (c != u'\r' && c != u'\n') flat += c;
    EXPECT_EQ(Decode(flat), bytes);
    EXPECT_EQ(Decode(text), bytes);

    // Padding is optional and may also occur between groups, after which decoding goes on. A lone
    // character carries only 6 bits and gives no byte. A character outside the alphabet counts as
    // zero bits: in "Q!==" the Q is 16, so the byte is 16 * 4 = 64, '@'.
    const struct {
        std::u16string text;
        std::vector<BYTE> bytes;
    } cases[] = {
        {u"QQ==", {'A'}},
        {u"QUI=", {'A', 'B'}},
        {u"QUJD", {'A', 'B', 'C'}},
        {u"QQ=", {'A'}},
        {u"QQ", {'A'}},
        {u"QUI", {'A', 'B'}},
        {u"Q", {}},
        {u"", {}},
        {u"====", {0}},
        {u"Q!==", {'@'}},
        {u"QQ==QUI=", {'A', 'A', 'B'}},
        {u"QUJDQ!==", {'A', 'B', 'C', '@'}},
        {u"QUJD\r\nQUJDQQ", {'A', 'B', 'C', 'A', 'B', 'C', 'A'}},
        {u"QU\r\nJDQUJD", {'A', 'B', 'C', 'A', 'B', 'C'}},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.text), c.bytes);
}

TEST(Base64, DecodingStopsAtTheOutputCapacity) {
    const std::u16string text = Encode(Sequence(30));
    // The extra eleventh byte is a guard behind the stated capacity of 10.
    std::vector<BYTE> out(11, 0xEE);
    // Only whole groups of three fit, so 9 bytes are decoded. The tenth byte is cleared (the
    // pattern would have put 66 there), and the guard must keep its value.
    EXPECT_EQ(Base64Decode(out.data(), 10, text.data(), static_cast<INT>(text.size())), 9);
    EXPECT_EQ(out[9], 0);
    EXPECT_EQ(out[10], 0xEE);
}

TEST(XmlBlob, RoundTripsThroughTheHandle) {
    const std::vector<BYTE> bytes = Sequence(5000);
    CXmlHandle xml;
    xml.SetDocText(u"<r/>");
    xml.FindElement();
    xml.EnterElement();
    ASSERT_TRUE(xml.WriteBlobByName(u"Data", bytes.data(), static_cast<DWORD>(bytes.size())));
    std::vector<BYTE> back(bytes.size());
    // The length works both ways: buffer size on entry, blob size on return. It therefore has to
    // be set again before another read.
    DWORD length = static_cast<DWORD>(back.size());
    ASSERT_TRUE(xml.ReadBlobByName(u"Data", back.data(), &length));
    EXPECT_EQ(length, bytes.size());
    EXPECT_EQ(back, bytes);

    length = static_cast<DWORD>(bytes.size() - 1);
    EXPECT_FALSE(xml.ReadBlobByName(u"Data", back.data(), &length)) << "buffer too small";
    EXPECT_FALSE(xml.ReadBlobByName(u"None", back.data(), &length));
    EXPECT_FALSE(xml.WriteBlobByName(u"Data", bytes.data(), 0));
}

TEST(XmlBlob, EmptyElementReadsAsNoBytes) {
    CXmlHandle xml;
    xml.SetDocText(u"<r><Data/></r>");
    xml.FindElement();
    xml.EnterElement();
    BYTE buffer[4];
    DWORD length = 4;
    // An element that exists but is empty succeeds with length 0, unlike a missing element, which
    // makes the read fail.
    ASSERT_TRUE(xml.ReadBlobByName(u"Data", buffer, &length));
    EXPECT_EQ(length, 0u);
}

TEST(XmlBlob, WritingOnwardFillsSuccessiveElements) {
    const BYTE first[] = {1, 2, 3};
    const BYTE second[] = {4, 5};
    CXmlHandle xml;
    xml.SetDocText(u"<r/>");
    xml.FindElement();
    xml.EnterElement();
    ASSERT_TRUE(xml.WriteBlob(u"B", first, 3));
    ASSERT_TRUE(xml.WriteBlob(u"B", second, 2));
    EXPECT_EQ(xml.CountElements(u"B"), 2);
    BYTE buffer[3];
    DWORD length = 3;
    // Writing left the position on the second element, so the search must go back to the start of
    // the level. Each read then moves on to the next B.
    xml.ResetLevel();
    ASSERT_TRUE(xml.ReadBlob(u"B", buffer, &length));
    length = 3;
    ASSERT_TRUE(xml.ReadBlob(u"B", buffer, &length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(buffer[0], 4);
}

TEST(XmlBlob, DamagedOrIncompressibleDataIsRefused) {
    BYTE buffer[64];
    DWORD length = sizeof buffer;
    EXPECT_FALSE(DecodeBlobText(u"not a zlib stream", buffer, length));
    std::vector<BYTE> noise(1 << 20);
    // The fixed seed yields the same noise on every run. Deflate can't shrink random bytes and
    // adds its own framing, so the result would outgrow the input.
    std::mt19937 random(7);
    for (BYTE& b : noise) b = static_cast<BYTE>(random());
    std::u16string text;
    EXPECT_FALSE(EncodeBlobText(noise.data(), static_cast<DWORD>(noise.size()), text));
}
