/*
 * Turns a face's SFNT name table into one UTF-8 string. ReadFullName scores each record with
 * Preference, keeps the best and decodes only that one from big-endian UTF-16; with no usable
 * record the result is empty.
 */
#include "FontName.h"

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include "win/codepage.h"

namespace {

constexpr FT_UShort kFullNameId = 4;

// How well a name record serves: higher is better, 0 not at all (only UTF-16 records count).
int Preference(const FT_SfntName& name) {
    if (name.name_id != kFullNameId) return 0;
    if (name.platform_id == TT_PLATFORM_MICROSOFT &&
        (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4))
        return name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 3 : 2;
    if (name.platform_id == TT_PLATFORM_APPLE_UNICODE) return 1;
    return 0;
}

std::u16string DecodeUtf16BigEndian(const FT_Byte* bytes, FT_UInt length) {
    std::u16string text;
    text.reserve(length / 2);
    // Stopping at i + 1 < length keeps the second byte of each pair in range: a length of 5 gives
    // two units and drops the odd byte.
    for (FT_UInt i = 0; i + 1 < length; i += 2) {
        const auto unit = static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

}  // namespace

std::string ReadFullName(FT_Face face) {
    FT_SfntName best{};
    int bestPreference = 0;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
        const int preference = Preference(name);
        // Strictly greater, so the first of several equally ranked records wins.
        if (preference > bestPreference) {
            best = name;
            bestPreference = preference;
        }
    }
    if (bestPreference == 0) return {};
    return win::Utf16ToUtf8(DecodeUtf16BigEndian(best.string, best.string_len));
}
