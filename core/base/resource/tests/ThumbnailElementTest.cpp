// The thumbnail element: written from an IThumbnail and read back into one, with hostile
// headers and pixel data of the wrong size refused.
#include <gtest/gtest.h>

#include <vector>

#include "base/resource/ThumbnailElement.h"
#include "base/xml/XmlHandle.h"

namespace {

// A thumbnail that hands out a fixed picture and keeps what it is given.
class FakeThumbnail : public IThumbnail {
public:
    FakeThumbnail(INT width, INT height) {
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 32;
        // Four bytes a pixel, so 8 by 6 gives 192. A zero or negative side counts as 0 and leaves
        // the buffer empty, which lets the tests build a picture with a bad header without asking
        // for a huge allocation.
        pixels.resize(static_cast<std::size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) *
                      4);
        // In an 8 by 6 picture the 192 bytes are all different (0 to 191), so a shifted or swapped
        // byte shows up in the comparison.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i % 251);
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The count is constant because the tests keep these objects on the stack; a release must not
    // destroy them.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    INT IsEmpty() override { return pixels.empty(); }
    HRESULT MakeFromSample(const MediaSample*) override { return E_NOTIMPL; }
    HRESULT SetPath(LPCWSTR) override { return E_NOTIMPL; }
    // Copies header and pixels, so the tests can inspect them after the reader's own buffers are
    // gone. The call count shows whether a refused element got this far.
    HRESULT SetFromBitmap(const BITMAPINFOHEADER* given, const void* bits) override {
        ++setCalls;
        header = *given;
        const auto* bytes = static_cast<const BYTE*>(bits);
        // The size comes from the header alone, so the caller must supply width * height * 4
        // readable bytes and positive sides.
        pixels.assign(bytes,
                      bytes + static_cast<std::size_t>(given->biWidth) * given->biHeight * 4);
        return S_OK;
    }
    HRESULT GetPath(BSTR*) override { return E_NOTIMPL; }
    // Lends pointers into this object; they hold until the next SetFromBitmap. Without pixels it
    // still succeeds, with a header and null bits.
    HRESULT GetBitmap(BITMAPINFOHEADER** outHeader, BYTE** outBits) override {
        *outHeader = &header;
        *outBits = withPixels ? pixels.data() : nullptr;
        return S_OK;
    }
    HRESULT GetSize(INT*, INT*) override { return E_NOTIMPL; }
    HRESULT SaveToFile(LPCWSTR) override { return E_NOTIMPL; }

    BITMAPINFOHEADER header{};
    std::vector<BYTE> pixels;
    bool withPixels = true;
    int setCalls = 0;
};

}  // namespace

TEST(ThumbnailElement, RoundTripsHeaderAndPixels) {
    FakeThumbnail source(8, 6);
    std::u16string text;
    ASSERT_EQ(WriteThumbnailElement(u"ResThumbnail", &source, text), S_OK);
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix.
    EXPECT_EQ(text.rfind(u"<ResThumbnail>\r\n<ImageHeader>", 0), 0u);

    CXmlHandle list;
    list.SetDocText(u"<Item>\r\n</Item>");
    list.FindElement();
    list.EnterElement();
    ASSERT_TRUE(list.AddSubDocument(text.c_str()));
    ASSERT_TRUE(list.FindElement(u"ResThumbnail"));

    // Starts at another size than the source, so the checks below pass only if the header and
    // pixels were replaced.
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
    // 4 * 4 pixels of 4 bytes make the 64 zeros.
    EXPECT_EQ(target.pixels, std::vector<BYTE>(64, 0)) << "missing pixels read as zeros";
}

TEST(ThumbnailElement, HeadersAreCheckedBeforeAnyBufferIsSized) {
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
        // The element is built by hand because the writer refuses these headers too, as the end of
        // the loop checks.
        CXmlHandle form;
        form.SetDocText(u"<T/>");
        form.FindElement();
        form.EnterElement();
        ASSERT_TRUE(
            form.WriteBlob(u"ImageHeader", reinterpret_cast<BYTE*>(&header), sizeof header));
        FakeThumbnail target(1, 1);
        EXPECT_EQ(ReadThumbnailElement(form.GetDocText(), &target), E_FAIL) << c.label;
        EXPECT_EQ(target.setCalls, 0) << c.label;
        FakeThumbnail source(c.width, c.height);
        // The constructor sets 32 bits, so the depth of the case has to be put in afterwards.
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
    // The header still says 4 by 4, which needs 64 bytes, while this blob unpacks to 10. Unlike
    // absent pixels, which read as zeros, a wrong length fails.
    ASSERT_TRUE(form.WriteBlobByName(u"ImageData", shorter, sizeof shorter));
    FakeThumbnail target(1, 1);
    EXPECT_EQ(ReadThumbnailElement(form.GetDocText(), &target), E_FAIL);
    EXPECT_EQ(ReadThumbnailElement(u"<T>", &target), E_FAIL);
    EXPECT_EQ(ReadThumbnailElement(text, nullptr), E_POINTER);
    // Covers the refused reads above: none of them handed a bitmap to the target.
    EXPECT_EQ(target.setCalls, 0);
}
