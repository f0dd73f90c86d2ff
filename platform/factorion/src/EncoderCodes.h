// The four-character codes the converter understands, each with the FFmpeg encoder or muxer that
// makes it. Codes compare without regard to letter case. The converter opens its output from
// these tables, the parameter check corrects a record by them and the encoder set-up checks that
// the installed FFmpeg has every encoder named here.
#pragma once

#include <span>
#include <string>

#include "win/comlite.h"

enum class VideoFamily { Other, Mpeg1, Mpeg2 };

struct VideoCodecEntry {
    DWORD code;
    const char* encoder;  // FFmpeg encoder name
    VideoFamily family;
};

struct AudioCodecEntry {
    DWORD code;
    const char* encoder;
};

enum class ContainerKind {
    Video,      // video and sound
    AudioOnly,  // sound only: the video input is not read
    Authoring,  // a DVD program stream, muxed for authoring
};

struct ContainerEntry {
    DWORD code;
    const char* muxer;  // FFmpeg muxer name
    ContainerKind kind;
    bool indexFirst;  // MP4: the index before the media data
};

// The code with every letter in upper case.
DWORD UpperCaseCode(DWORD code);

// The entry of `code`; null for an unknown code (and for 0, which means "none").
const VideoCodecEntry* FindVideoCodec(DWORD code);
const AudioCodecEntry* FindAudioCodec(DWORD code);
const ContainerEntry* FindContainer(DWORD code);

// Every encoder the tables name, each once.
std::span<const char* const> EncoderNames();

// The code as its four characters, non-printing bytes as '?', for messages.
std::u16string CodeText(DWORD code);
