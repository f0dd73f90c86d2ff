// Binary blobs: base64 layout, decoding bounds, zlib blobs through the handle, and the thumbnail
// element read back into an IThumbnail.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/Base64.h"
#include "base/XmlBlob.h"
#include "base/XmlHandle.h"

namespace {

// Reserves what the null-output call asks for, then trims to the count really written.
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
    std::vector<BYTE> out(Base64DecodedCapacity(static_cast<INT>(exact.size())));
    const INT count =
        Base64Decode(out.data(), out.size(), exact.data(), static_cast<INT>(exact.size()));
    out.resize(static_cast<std::size_t>(count));
    return out;
}

// A repeatable pattern: 3, 10, 17 and so on, wrapping at 256.
std::vector<BYTE> Sequence(std::size_t count) {
    std::vector<BYTE> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>(i * 7 + 3);
    return bytes;
}

// A thumbnail that hands out a fixed picture and keeps what it is given.
class FakeThumbnail : public IThumbnail {
public:
    // Zero or negative sides give an empty pixel buffer but stay in the header, so tests can build
    // headers that must be refused.
    FakeThumbnail(INT width, INT height) {
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 32;
        pixels.resize(static_cast<std::size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) *
                      4);
        // For pictures below 251 bytes each value is different, so a shifted or swapped byte shows
        // in a comparison.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i % 251);
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // References are not counted, because the tests keep these objects on the stack.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    INT IsEmpty() override { return pixels.empty(); }
    HRESULT MakeFromSample(const MediaSample*) override { return E_NOTIMPL; }
    HRESULT SetPath(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT SetFromBitmap(const BITMAPINFOHEADER* given, const void* bits) override {
        ++setCalls;
        header = *given;
        const auto* bytes = static_cast<const BYTE*>(bits);
        // The byte count is taken from the given header, so the caller must have checked its sides
        // first.
        pixels.assign(bytes,
                      bytes + static_cast<std::size_t>(given->biWidth) * given->biHeight * 4);
        return S_OK;
    }
    HRESULT GetPath(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetBitmap(BITMAPINFOHEADER** outHeader, BYTE** outBits) override {
        *outHeader = &header;
        *outBits = withPixels ? pixels.data() : nullptr;
        return S_OK;
    }
    HRESULT GetSize(INT*, INT*) override { return E_NOTIMPL; }
    HRESULT SaveToFile(LPCWSTR) override { return E_NOTIMPL; }

    BITMAPINFOHEADER header{};
    std::vector<BYTE> pixels;
    // When false, GetBitmap hands out the header with null pixels.
    bool withPixels = true;
    // Lets a test prove that a refused element never reached the thumbnail.
    int setCalls = 0;
};

}  // namespace

// Sixty bytes fill one line of 80 characters, and even a full last line gets its break, which
// makes 82. The 61st byte opens a second line with four more characters and no break after them,
// which makes 86. The reserved size is 3 above the written size in each row.
TEST(Base64, EncodesInLinesOf80Characters) {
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
        // The 60-byte row already checks its break through the tail; here the break lies in the
        // middle of the text.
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

    // Padding may be short or absent, as QQ= and QQ show. A single character carries only 6 bits
    // and gives no byte. A character outside the alphabet counts as zero bits: in Q!== the Q is
    // 16, and 16 * 4 = 64 is '@'. Decoding also goes on after padding, so two joined texts give
    // the bytes of both.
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
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.text), c.bytes);
}

TEST(Base64, DecodingStopsAtTheOutputCapacity) {
    const std::u16string text = Encode(Sequence(30));
    // The buffer is one byte longer than the capacity passed below, so a write past the capacity
    // would change the last 0xEE.
    std::vector<BYTE> out(11, 0xEE);
    // Only whole groups of three are written, so a capacity of 10 yields 9 bytes. The decoder also
    // sets the byte behind them to zero.
    EXPECT_EQ(Base64Decode(out.data(), 10, text.data(), static_cast<INT>(text.size())), 9);
    EXPECT_EQ(out[9], 0);
    EXPECT_EQ(out[10], 0xEE);
}

TEST(XmlBlob, RoundTripsThroughTheHandle) {
    const std::vector<BYTE> bytes = Sequence(5000);
    CXmlHandle xml;
    xml.SetDocText(u"<r/>");
    // The position must be inside the root before the blob calls, so that Data is written and
    // looked up as its child.
    xml.FindElement();
    xml.EnterElement();
    ASSERT_TRUE(xml.WriteBlobByName(u"Data", bytes.data(), static_cast<DWORD>(bytes.size())));
    std::vector<BYTE> back(bytes.size());
    DWORD length = static_cast<DWORD>(back.size());
    ASSERT_TRUE(xml.ReadBlobByName(u"Data", back.data(), &length));
    EXPECT_EQ(length, bytes.size());
    EXPECT_EQ(back, bytes);

    // One byte too little makes the read fail; it does not return a shortened blob.
    length = static_cast<DWORD>(bytes.size() - 1);
    EXPECT_FALSE(xml.ReadBlobByName(u"Data", back.data(), &length)) << "buffer too small";
    EXPECT_FALSE(xml.ReadBlobByName(u"None", back.data(), &length));
    // Zero bytes cannot be written as a blob, although an empty element can be read as one.
    EXPECT_FALSE(xml.WriteBlobByName(u"Data", bytes.data(), 0));
}

TEST(XmlBlob, EmptyElementReadsAsNoBytes) {
    CXmlHandle xml;
    xml.SetDocText(u"<r><Data/></r>");
    xml.FindElement();
    xml.EnterElement();
    BYTE buffer[4];
    DWORD length = 4;
    // An empty element succeeds with length 0, unlike an absent one, which fails.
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
    // WriteBlob adds a further element on each call, even under a name already present.
    ASSERT_TRUE(xml.WriteBlob(u"B", first, 3));
    ASSERT_TRUE(xml.WriteBlob(u"B", second, 2));
    EXPECT_EQ(xml.CountElements(u"B"), 2);
    BYTE buffer[3];
    DWORD length = 3;
    // Brings the position back before the first child, so that the reads below meet the two blobs
    // in the order they were written.
    xml.ResetLevel();
    ASSERT_TRUE(xml.ReadBlob(u"B", buffer, &length));
    // The previous read replaced length with its own byte count, so the capacity has to be set
    // again before each read.
    length = 3;
    ASSERT_TRUE(xml.ReadBlob(u"B", buffer, &length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(buffer[0], 4);
}

TEST(XmlBlob, DamagedOrIncompressibleDataIsRefused) {
    BYTE buffer[64];
    DWORD length = sizeof buffer;
    // The base64 decoder does not reject odd characters, so the refusal comes from zlib.
    EXPECT_FALSE(DecodeBlobText(u"not a zlib stream", buffer, length));
    // Random bytes do not compress, and zlib adds a few bytes for each block it stores. Over a
    // megabyte this exceeds the 100 spare bytes. The fixed seed gives the same noise on each run.
    std::vector<BYTE> noise(1 << 20);
    std::mt19937 random(7);
    for (BYTE& b : noise) b = static_cast<BYTE>(random());
    std::u16string text;
    EXPECT_FALSE(EncodeBlobText(noise.data(), static_cast<DWORD>(noise.size()), text));
}

TEST(ThumbnailElement, RoundTripsHeaderAndPixels) {
    FakeThumbnail source(8, 6);
    std::u16string text;
    ASSERT_EQ(WriteThumbnailElement(u"ResThumbnail", &source, text), S_OK);
    EXPECT_EQ(text.rfind(u"<ResThumbnail>\r\n<ImageHeader>", 0), 0u);

    // The element is placed inside another document and taken out again, so the round trip covers
    // nesting as well.
    CXmlHandle list;
    list.SetDocText(u"<Item>\r\n</Item>");
    list.FindElement();
    list.EnterElement();
    ASSERT_TRUE(list.AddSubDocument(text.c_str()));
    ASSERT_TRUE(list.FindElement(u"ResThumbnail"));

    // Starts at a different size, so the 8 by 6 result can only come from the text.
    FakeThumbnail target(1, 1);
    ASSERT_EQ(ReadThumbnailElement(list.GetSubDocument(), &target), S_OK);
    EXPECT_EQ(target.header.biWidth, 8);
    EXPECT_EQ(target.header.biHeight, 6);
    EXPECT_EQ(target.pixels, source.pixels);
}

TEST(ThumbnailElement, PictureWithoutPixelsGetsNoImageData) {
    FakeThumbnail source(4, 4);
    source.withPixels = false;
    std::u16string text;
    ASSERT_EQ(WriteThumbnailElement(u"T", &source, text), S_OK);
    EXPECT_EQ(text.find(u"ImageData"), std::u16string::npos);
    FakeThumbnail target(1, 1);
    ASSERT_EQ(ReadThumbnailElement(text, &target), S_OK);
    // The header's 4 by 4 size gives 4 * 4 * 4 = 64 bytes.
    EXPECT_EQ(target.pixels, std::vector<BYTE>(64, 0)) << "missing pixels read as zeros";
}

TEST(ThumbnailElement, HeadersAreCheckedBeforeAnyBufferIsSized) {
    // Each row breaks a single rule and keeps the other fields acceptable, so a failure points to
    // one check.
    const struct {
        const char* label;
        INT width;
        INT height;
        WORD bits;
    } cases[] = {
        {"zero width", 0, 4, 32},   {"negative height", 4, -4, 32}, {"too wide", 16385, 1, 32},
        {"too high", 1, 16385, 32}, {"24 bits", 4, 4, 24},
    };
    for (const auto& c : cases) {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = c.width;
        header.biHeight = c.height;
        header.biBitCount = c.bits;
        CXmlHandle form;
        form.SetDocText(u"<T/>");
        form.FindElement();
        form.EnterElement();
        // No ImageData is added. Its absence is accepted by the reader, so E_FAIL can only come
        // from the header.
        ASSERT_TRUE(
            form.WriteBlob(u"ImageHeader", reinterpret_cast<BYTE*>(&header), sizeof header));
        FakeThumbnail target(1, 1);
        EXPECT_EQ(ReadThumbnailElement(form.GetDocText(), &target), E_FAIL) << c.label;
        EXPECT_EQ(target.setCalls, 0) << c.label;
        FakeThumbnail source(c.width, c.height);
        // The constructor sets 32 bits, so the row's depth is put in afterwards to give the writer
        // the same bad header.
        source.header.biBitCount = c.bits;
        std::u16string text;
        EXPECT_EQ(WriteThumbnailElement(u"T", &source, text), E_FAIL) << c.label;
    }
}

TEST(ThumbnailElement, PixelDataOfTheWrongSizeIsRefused) {
    FakeThumbnail source(4, 4);
    std::u16string text;
    ASSERT_EQ(WriteThumbnailElement(u"T", &source, text), S_OK);
    CXmlHandle form;
    form.SetDocString(text);
    form.FindElement();
    form.EnterElement();
    const BYTE shorter[10] = {};
    // Replaces the 64-byte pixel blob with one of 10 bytes. It still decompresses correctly, so
    // only the comparison with the header's size can refuse it.
    ASSERT_TRUE(form.WriteBlobByName(u"ImageData", shorter, sizeof shorter));
    FakeThumbnail target(1, 1);
    EXPECT_EQ(ReadThumbnailElement(form.GetDocText(), &target), E_FAIL);
    // An element that is never closed does not load as a document.
    EXPECT_EQ(ReadThumbnailElement(u"<T>", &target), E_FAIL);
    EXPECT_EQ(ReadThumbnailElement(text, nullptr), E_POINTER);
    EXPECT_EQ(target.setCalls, 0);
}
