/*
 * Packs binary data into XML text and back: bytes are compressed with zlib and the result is
 * written as base64. On top of that, a thumbnail becomes one element with a header blob and an
 * optional pixel blob, stored through CXmlHandle. Writing and reading derive the pixel size from
 * the header with the same check, so a header refused in one direction is refused in the other.
 */
#include "base/XmlBlob.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "base/Base64.h"
#include "base/XmlHandle.h"

namespace {

// Spare output room beyond the input size. Data that zlib makes larger by more than this cannot be
// encoded.
constexpr DWORD kCompressionSlack = 100;
constexpr DWORD kHeaderBytes = sizeof(BITMAPINFOHEADER);
static_assert(kHeaderBytes == 40);

// The pixel bytes a header describes, or 0 when it is not a 32-bit picture of a sane size.
std::size_t PixelBytes(const BITMAPINFOHEADER& header) {
    if (header.biBitCount != 32) return 0;
    if (header.biWidth <= 0 || header.biWidth > kMaxThumbnailSide) return 0;
    if (header.biHeight <= 0 || header.biHeight > kMaxThumbnailSide) return 0;
    // Rows of 32-bit pixels need no padding, so an 8 by 6 picture takes 8 * 6 * 4 = 192 bytes.
    return static_cast<std::size_t>(header.biWidth) * static_cast<std::size_t>(header.biHeight) * 4;
}

}  // namespace

bool EncodeBlobText(const BYTE* bytes, DWORD count, std::u16string& text) {
    text.clear();
    // The upper bound keeps count plus slack within a signed 32-bit INT, the type Base64Encode
    // takes.
    if (!bytes || count == 0 || count > 0x7FFFFFFFu - kCompressionSlack) return false;
    std::vector<BYTE> compressed(static_cast<std::size_t>(count) + kCompressionSlack);
    uLongf size = static_cast<uLongf>(compressed.size());
    if (compress2(compressed.data(), &size, bytes, count, 9) != Z_OK) return false;
    // With a null output the call returns a size to reserve, which can exceed what is written, so
    // the second call's result trims the text.
    const INT characters = Base64Encode(static_cast<INT>(size), compressed.data(), nullptr);
    text.resize(static_cast<std::size_t>(characters));
    text.resize(static_cast<std::size_t>(
        Base64Encode(static_cast<INT>(size), compressed.data(), text.data())));
    return true;
}

// On entry length is the buffer's capacity; on success it becomes the number of bytes produced,
// and on failure it is left as it was.
bool DecodeBlobText(std::u16string_view text, BYTE* buffer, DWORD& length) {
    if (!buffer) return false;
    if (text.empty()) {
        length = 0;
        return true;
    }
    if (text.size() > 0x7FFFFFFF) return false;
    const INT characters = static_cast<INT>(text.size());
    std::vector<BYTE> compressed(Base64DecodedCapacity(characters));
    const INT size = Base64Decode(compressed.data(), compressed.size(), text.data(), characters);
    uLongf produced = length;
    if (uncompress(buffer, &produced, compressed.data(), static_cast<uLong>(size)) != Z_OK)
        return false;
    length = static_cast<DWORD>(produced);
    return true;
}

HRESULT WriteThumbnailElement(LPCWSTR name, IThumbnail* thumbnail, std::u16string& text) {
    text.clear();
    if (!name || !thumbnail) return E_POINTER;
    BITMAPINFOHEADER* header = nullptr;
    BYTE* pixels = nullptr;
    if (FAILED(thumbnail->GetBitmap(&header, &pixels)) || !header) return E_FAIL;
    const std::size_t pixelBytes = PixelBytes(*header);
    if (pixelBytes == 0) return E_FAIL;
    CXmlHandle form;
    if (!form.SetElementDataByName(name, nullptr) || !form.EnterElement()) return E_FAIL;
    form.ResetLevel();
    // A thumbnail without pixels still succeeds and gives an element that holds the header alone.
    if (form.WriteBlob(u"ImageHeader", reinterpret_cast<const BYTE*>(header), kHeaderBytes) &&
        pixels) {
        form.ResetLevel();
        form.WriteBlob(u"ImageData", pixels, static_cast<DWORD>(pixelBytes));
    }
    text = form.GetDocText();
    return S_OK;
}

HRESULT ReadThumbnailElement(std::u16string_view text, IThumbnail* thumbnail) {
    if (!thumbnail) return E_POINTER;
    CXmlHandle form;
    if (!form.SetDocString(std::u16string(text)) || !form.FindElement() || !form.EnterElement())
        return E_FAIL;
    BITMAPINFOHEADER header{};
    DWORD headerLength = kHeaderBytes;
    if (!form.ReadBlobByName(u"ImageHeader", reinterpret_cast<BYTE*>(&header), &headerLength) ||
        headerLength != kHeaderBytes)
        return E_FAIL;
    // The size comes from stored text, so it is checked before it decides an allocation.
    const std::size_t pixelBytes = PixelBytes(header);
    if (pixelBytes == 0) return E_FAIL;
    // The buffer starts as zeros, which is what the thumbnail receives when there is no ImageData
    // element.
    std::vector<BYTE> pixels(pixelBytes);
    form.ResetLevel();
    if (form.FindNextElement(u"ImageData")) {
        form.ResetLevel();
        DWORD pixelLength = static_cast<DWORD>(pixelBytes);
        if (!form.ReadBlob(u"ImageData", pixels.data(), &pixelLength) || pixelLength != pixelBytes)
            return E_FAIL;
    }
    return thumbnail->SetFromBitmap(&header, pixels.data());
}
