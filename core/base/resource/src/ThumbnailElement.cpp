/*
 * Stores a thumbnail as an XML element and restores it. Writing takes the bitmap from an
 * IThumbnail and puts its header and pixels into the named element as two blobs, ImageHeader and
 * ImageData; reading fetches both and hands them to SetFromBitmap. Both directions pass the header
 * through PixelBytes, so they accept the same formats and sizes.
 */
#include "base/resource/ThumbnailElement.h"

#include <utility>
#include <vector>

#include "base/xml/XmlBlob.h"
#include "base/xml/XmlHandle.h"

namespace {

constexpr DWORD kHeaderBytes = sizeof(BITMAPINFOHEADER);
// The header is stored as raw bytes, so its size is part of the stored form.
static_assert(kHeaderBytes == 40);

// The pixel bytes a header describes, or 0 when it is not a 32-bit picture of a sane size.
std::size_t PixelBytes(const BITMAPINFOHEADER& header) {
    if (header.biBitCount != 32) return 0;
    if (header.biWidth <= 0 || header.biWidth > kMaxThumbnailSide) return 0;
    if (header.biHeight <= 0 || header.biHeight > kMaxThumbnailSide) return 0;
    // The limits above bound this product. Rows of 4-byte pixels need no padding: 2 by 3 pixels
    // take 24 bytes.
    return static_cast<std::size_t>(header.biWidth) * static_cast<std::size_t>(header.biHeight) * 4;
}

}  // namespace

HRESULT WriteThumbnailElement(LPCWSTR name, IThumbnail* thumbnail, std::u16string& text) {
    // Cleared first so that a failure leaves no old text behind.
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
    // A thumbnail without pixels is still written, with its header alone.
    if (form.WriteBlob(u"ImageHeader", reinterpret_cast<const BYTE*>(header), kHeaderBytes) &&
        pixels) {
        form.ResetLevel();
        form.WriteBlob(u"ImageData", pixels, static_cast<DWORD>(pixelBytes));
    }
    text = form.GetDocText();
    return S_OK;
}

HRESULT ReadThumbnailElement(std::u16string text, IThumbnail* thumbnail) {
    if (!thumbnail) return E_POINTER;
    CXmlHandle form;
    if (!form.SetDocString(std::move(text)) || !form.FindElement() || !form.EnterElement())
        return E_FAIL;
    BITMAPINFOHEADER header{};
    DWORD headerLength = kHeaderBytes;
    if (!form.ReadBlobByName(u"ImageHeader", reinterpret_cast<BYTE*>(&header), &headerLength) ||
        headerLength != kHeaderBytes)
        return E_FAIL;
    const std::size_t pixelBytes = PixelBytes(header);
    if (pixelBytes == 0) return E_FAIL;
    // Zero-filled, so an element without ImageData yields an all-zero picture instead of an error.
    std::vector<BYTE> pixels(pixelBytes);
    form.ResetLevel();
    if (form.FindNextElement(u"ImageData")) {
        form.ResetLevel();
        DWORD pixelLength = static_cast<DWORD>(pixelBytes);
        // A blob of any length other than the one the header implies is refused.
        if (!form.ReadBlob(u"ImageData", pixels.data(), &pixelLength) || pixelLength != pixelBytes)
            return E_FAIL;
    }
    return thumbnail->SetFromBitmap(&header, pixels.data());
}
