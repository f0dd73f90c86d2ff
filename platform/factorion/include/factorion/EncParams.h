// TEncParams: the encoder parameter record that the program's output page fills and the
// converter encodes from, with the four-character codes of its codecs and containers. Both sides
// include this header: the program hands the record's video part and audio part to the
// converter's encoder parameters (IMediaEncParam) as TEncStreamDesc descriptors and has the
// parameter check (ICheckEncParams) correct the whole record first.
//
// The record crosses into the converter byte for byte, so its size and offsets are fixed (checked
// below). Every byte not named is zero. The converter's own settings (picture aspect, GOP length,
// peak and floor of the bit rate) sit in the video part's reserved area; the parameter check fills
// them for DVD and they are zero otherwise (the encoder's defaults).
#pragma once

#include <cstddef>

#include "win/comlite.h"

// A four-character code: the text's first character in the lowest byte ("AAC " for "AAC").
consteval DWORD MakeFourCC(const char (&text)[5]) {
    return DWORD(BYTE(text[0])) | DWORD(BYTE(text[1])) << 8 | DWORD(BYTE(text[2])) << 16 |
           DWORD(BYTE(text[3])) << 24;
}

inline constexpr DWORD FOURCC_NONE = 0;  // no video, or no audio

struct TEncParams {
    // The video part, bytes 0..6247.
    DWORD VideoCodec;
    INT Width;
    INT Height;
    INT reserved12;
    double FrameRate;  // frames per second
    INT VideoBitrate;  // bits per second
    INT reserved28;
    INT reserved32;
    INT ResizeStyle;
    INT Interpolation;
    DWORD SourceFormat;  // "YV12"
    INT SourceBits;      // 12
    INT Formate;
    INT Norm;       // 1 PAL, 2 NTSC, 0 not given
    INT VideoCode;  // ENC_VIDEO_CODE_DVD for DVD output, else 0
    INT reserved64;
    INT AspectX;          // picture aspect, e.g. 16:9; 0 for square pixels
    INT AspectY;          //
    INT GopSize;          // frames between key frames; 0 for the encoder's default
    INT MaxVideoBitrate;  // bits per second; 0 for no peak limit
    INT MinVideoBitrate;  // bits per second; 0 for no floor (equal to the peak: a constant rate)
    BYTE videoReserved[6248 - 88];

    // The audio part, bytes 6248..12455.
    DWORD AudioCodec;
    INT SampleRate;  // samples per second
    INT Channels;
    INT AudioBitrate;  // bits per second
    INT reserved6264;
    INT reserved6268;
    INT BitsPerSample;  // 16
    BYTE audioReserved[12456 - 6276];

    BYTE reserved12456[8];
    DWORD Container;
    BYTE reserved12468[3644];
};

inline constexpr INT ENC_VIDEO_PART_OFFSET = 0;
inline constexpr INT ENC_VIDEO_PART_SIZE = 6248;
inline constexpr INT ENC_AUDIO_PART_OFFSET = 6248;
inline constexpr INT ENC_AUDIO_PART_SIZE = 6208;
inline constexpr INT ENC_VIDEO_CODE_DVD = 3;
inline constexpr INT ENC_NORM_PAL = 1;
inline constexpr INT ENC_NORM_NTSC = 2;
// The picture sides and frame rates the parameter check keeps: a side of ENC_MIN_SIDE to
// ENC_MAX_SIDE pixels, a rate above 0 and at most ENC_MAX_FRAME_RATE frames a second. It brings
// anything beyond them within them, so a caller that must not change what a person asked for
// refuses it first.
inline constexpr INT ENC_MIN_SIDE = 16;
inline constexpr INT ENC_MAX_SIDE = 4096;
inline constexpr double ENC_MAX_FRAME_RATE = 120.0;

static_assert(sizeof(TEncParams) == 16112);
static_assert(offsetof(TEncParams, Width) == 4 && offsetof(TEncParams, Height) == 8);
static_assert(offsetof(TEncParams, FrameRate) == 16 && offsetof(TEncParams, VideoBitrate) == 24);
static_assert(offsetof(TEncParams, ResizeStyle) == 36 && offsetof(TEncParams, Interpolation) == 40);
static_assert(offsetof(TEncParams, SourceFormat) == 44 && offsetof(TEncParams, SourceBits) == 48);
static_assert(offsetof(TEncParams, Formate) == 52 && offsetof(TEncParams, Norm) == 56);
static_assert(offsetof(TEncParams, VideoCode) == 60 && offsetof(TEncParams, AspectX) == 68);
static_assert(offsetof(TEncParams, AudioCodec) == ENC_AUDIO_PART_OFFSET);
static_assert(offsetof(TEncParams, SampleRate) == 6252 && offsetof(TEncParams, Channels) == 6256);
static_assert(offsetof(TEncParams, AudioBitrate) == 6260);
static_assert(offsetof(TEncParams, BitsPerSample) == 6272);
static_assert(offsetof(TEncParams, reserved12456) == ENC_AUDIO_PART_OFFSET + ENC_AUDIO_PART_SIZE);
static_assert(offsetof(TEncParams, Container) == 12464);

// One part of a TEncParams handed to IMediaEncParam::SetStreamParams: the part's codec, its size
// (ENC_VIDEO_PART_SIZE or ENC_AUDIO_PART_SIZE) and the part's bytes, which the receiver copies.
struct TEncStreamDesc {
    DWORD code;
    INT size;
    void* data;
};
static_assert(offsetof(TEncStreamDesc, size) == 4 && offsetof(TEncStreamDesc, data) == 8);
