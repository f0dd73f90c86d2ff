/*
 * Holds the code tables and the lookups over them. The three Find functions share one template,
 * which raises the wanted code to upper case and searches the table from the start. The entries
 * returned point into constant tables, so they stay valid for the whole run and are not to be
 * freed.
 */
#include "EncoderCodes.h"

#include <string>

#include "factorion/EncParams.h"

namespace {

// Codes in these tables must be written in upper case, since a lookup converts only the code it is
// given. Several codes may name the same encoder.
constexpr VideoCodecEntry kVideoCodecs[] = {
    {MakeFourCC("H264"), "libx264", VideoFamily::Other},
    {MakeFourCC("AVC1"), "libx264", VideoFamily::Other},
    {MakeFourCC("X264"), "libx264", VideoFamily::Other},
    {MakeFourCC("MP2V"), "mpeg2video", VideoFamily::Mpeg2},
    {MakeFourCC("HMP2"), "mpeg2video", VideoFamily::Mpeg2},
    {MakeFourCC("MP1V"), "mpeg1video", VideoFamily::Mpeg1},
    {MakeFourCC("MP4V"), "mpeg4", VideoFamily::Other},
    {MakeFourCC("XVID"), "mpeg4", VideoFamily::Other},
    {MakeFourCC("DIVX"), "mpeg4", VideoFamily::Other},
    {MakeFourCC("FMP4"), "mpeg4", VideoFamily::Other},
    {MakeFourCC("WMV2"), "wmv2", VideoFamily::Other},
    {MakeFourCC("WMV1"), "wmv1", VideoFamily::Other},
};

// Three-letter codes are padded with a space, which is part of the code and must be there for a
// match.
constexpr AudioCodecEntry kAudioCodecs[] = {
    {MakeFourCC("AAC "), "aac"},        {MakeFourCC("MP4A"), "aac"},
    {MakeFourCC("AC3 "), "ac3"},        {MakeFourCC("MP3 "), "libmp3lame"},
    {MakeFourCC("LAME"), "libmp3lame"}, {MakeFourCC("WMA2"), "wmav2"},
    {MakeFourCC("MP2 "), "mp2"},        {MakeFourCC("PCM "), "pcm_s16le"},
};

constexpr ContainerEntry kContainers[] = {
    {MakeFourCC("AVC "), "mp4", ContainerKind::Video, true},
    {MakeFourCC("MP4 "), "mp4", ContainerKind::Video, true},
    {MakeFourCC("M4V "), "mp4", ContainerKind::Video, true},
    {MakeFourCC("3GP "), "3gp", ContainerKind::Video, false},
    {MakeFourCC("MOV "), "mov", ContainerKind::Video, false},
    {MakeFourCC("AVI "), "avi", ContainerKind::Video, false},
    {MakeFourCC("ASF "), "asf", ContainerKind::Video, false},
    {MakeFourCC("WMV "), "asf", ContainerKind::Video, false},
    {MakeFourCC("MPG "), "mpeg", ContainerKind::Video, false},
    {MakeFourCC("MPG2"), "dvd", ContainerKind::Authoring, false},
    {MakeFourCC("MP3 "), "mp3", ContainerKind::AudioOnly, false},
};

// Kept by hand beside the tables: an encoder newly named above has to be added here too, or
// EncoderNames will not list it.
constexpr const char* kEncoderNames[] = {"libx264",    "mpeg2video", "mpeg1video", "mpeg4",
                                         "wmv2",       "wmv1",       "aac",        "ac3",
                                         "libmp3lame", "wmav2",      "mp2",        "pcm_s16le"};

template <class Entry, std::size_t count>
const Entry* FindCode(const Entry (&table)[count], DWORD code) {
    // The code for none is turned away before the search.
    if (code == FOURCC_NONE) return nullptr;
    const DWORD wanted = UpperCaseCode(code);
    for (const Entry& entry : table)
        if (entry.code == wanted) return &entry;
    return nullptr;
}

}  // namespace

DWORD UpperCaseCode(DWORD code) {
    DWORD upper = 0;
    // Goes through the code byte by byte and changes ASCII letters only, so h264 becomes H264
    // while digits and padding spaces pass unchanged.
    for (int shift = 0; shift < 32; shift += 8) {
        BYTE character = BYTE(code >> shift);
        if (character >= 'a' && character <= 'z') character = BYTE(character - 'a' + 'A');
        upper |= DWORD(character) << shift;
    }
    return upper;
}

const VideoCodecEntry* FindVideoCodec(DWORD code) {
    return FindCode(kVideoCodecs, code);
}

const AudioCodecEntry* FindAudioCodec(DWORD code) {
    return FindCode(kAudioCodecs, code);
}

const ContainerEntry* FindContainer(DWORD code) {
    return FindCode(kContainers, code);
}

std::span<const char* const> EncoderNames() {
    return kEncoderNames;
}

std::u16string CodeText(DWORD code) {
    std::u16string text;
    // The lowest byte gives the first character. The text always has four characters, so code 0
    // reads as four question marks.
    for (int shift = 0; shift < 32; shift += 8) {
        const BYTE character = BYTE(code >> shift);
        text += (character >= 0x20 && character < 0x7F) ? char16_t(character) : u'?';
    }
    return text;
}
