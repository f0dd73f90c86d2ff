// Fuzzes blob decoding: base64 text of any shape, damaged zlib streams, thumbnail elements with
// hostile headers, and the round trip of arbitrary bytes through a blob.
//
// Build: scripts/fuzz-build. Seed corpus (blob texts and thumbnail elements):
//   mkdir -p build-fuzz/corpus/blob && cd build-fuzz/corpus/blob
//   printf 'eNoLycgsVgCi4pzMvBQFAEXtBnE=' > text.b64
//   printf 'QQ==\r\nQQ=\r\nQQ\r\n====' > padding.b64
//   printf '<T><ImageHeader>eNpjYGBgAGIGRgYGZgYGBgCqWgKs</ImageHeader><ImageData/></T>' > thumb.xml
// Run: build-fuzz/fuzz/XmlBlobFuzzer -max_total_time=300 build-fuzz/corpus/blob
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/resource/ThumbnailElement.h"
#include "base/xml/Base64.h"
#include "base/xml/XmlBlob.h"
#include "base/xml/XmlHandle.h"

namespace {

// A thumbnail that takes any bitmap it is given and checks the pixel buffer is as large as the
// header says.
class FuzzThumbnail : public IThumbnail {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    INT IsEmpty() override { return 1; }
    HRESULT MakeFromSample(const MediaSample*) override { return E_NOTIMPL; }
    HRESULT SetPath(LPCWSTR) override { return S_OK; }
    HRESULT SetFromBitmap(const BITMAPINFOHEADER* header, const void* bits) override {
        const auto* bytes = static_cast<const volatile BYTE*>(bits);
        const std::size_t size = static_cast<std::size_t>(header->biWidth) * header->biHeight * 4;
        if (size) (void)bytes[size - 1];
        return S_OK;
    }
    HRESULT GetPath(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetBitmap(BITMAPINFOHEADER**, BYTE**) override { return E_FAIL; }
    HRESULT GetSize(INT*, INT*) override { return E_NOTIMPL; }
    HRESULT SaveToFile(LPCWSTR) override { return E_NOTIMPL; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input as text, in a buffer of exactly its length so any read past it is caught.
    std::vector<WCHAR> text(data, data + size);
    std::vector<BYTE> decoded(Base64DecodedCapacity(static_cast<INT>(size)));
    Base64Decode(decoded.data(), decoded.size(), text.data(), static_cast<INT>(size));
    std::vector<BYTE> small(7);
    Base64Decode(small.data(), small.size(), text.data(), static_cast<INT>(size));

    const std::u16string wide(text.begin(), text.end());
    for (DWORD capacity : {0u, 16u, 4096u}) {
        std::vector<BYTE> out(capacity);
        DWORD length = capacity;
        BYTE none = 0;
        DecodeBlobText(wide, capacity ? out.data() : &none, length);
        if (length > capacity) std::abort();
    }

    FuzzThumbnail thumbnail;
    ReadThumbnailElement(wide, &thumbnail);
    CXmlHandle xml;
    xml.SetDocString(u"<r>" + wide + u"</r>");
    DWORD length = 40;
    BYTE header[40];
    xml.FindElement(nullptr);
    xml.EnterElement();
    xml.ReadBlobByName(u"ImageHeader", header, &length);

    std::u16string blob;
    if (EncodeBlobText(data, static_cast<DWORD>(size), blob)) {
        std::vector<BYTE> back(size);
        DWORD restored = static_cast<DWORD>(size);
        if (!DecodeBlobText(blob, back.data(), restored) || restored != size ||
            (size && std::memcmp(back.data(), data, size) != 0))
            std::abort();
    }
    return 0;
}
