/*
 * Packs bytes into the base64 text of a zlib stream and unpacks such text again. Both directions
 * answer false on failure; an empty text decodes to 0 bytes, while encoding refuses an empty
 * input.
 */
#include "base/xml/XmlBlob.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "base/xml/Base64.h"
#include "base/xml/XmlHandle.h"

namespace {

constexpr DWORD kCompressionSlack = 100;

}  // namespace

bool EncodeBlobText(const BYTE* bytes, DWORD count, std::u16string& text) {
    text.clear();
    if (!bytes || count == 0 || count > 0x7FFFFFFFu - kCompressionSlack) return false;
    std::vector<BYTE> compressed(static_cast<std::size_t>(count) + kCompressionSlack);
    uLongf size = static_cast<uLongf>(compressed.size());
    if (compress2(compressed.data(), &size, bytes, count, 9) != Z_OK) return false;
    const INT characters = Base64Encode(static_cast<INT>(size), compressed.data(), nullptr);
    text.resize(static_cast<std::size_t>(characters));
    // The size query also counts the terminator and spare room: 3 bytes ask for 7 characters and
    // fill 4, so the text is cut to what was written.
    text.resize(static_cast<std::size_t>(
        Base64Encode(static_cast<INT>(size), compressed.data(), text.data())));
    return true;
}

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
    // length comes in as the capacity of buffer and is changed only on success.
    uLongf produced = length;
    if (uncompress(buffer, &produced, compressed.data(), static_cast<uLong>(size)) != Z_OK)
        return false;
    length = static_cast<DWORD>(produced);
    return true;
}
