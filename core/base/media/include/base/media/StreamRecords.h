// The records that streams hand over: the stream description StreamDesc with its VideoInfo and
// AudioInfo blocks, and the media sample MediaSample.
//
// VideoInfo, AudioInfo and StreamDesc cross binary boundaries and are stored in the media list,
// so they keep their exact size and offsets (checked below). MediaSample holds pointers: it keeps
// its field order in the natural 64-bit layout; copy it with sizeof.
#pragma once

#include <cstddef>

#include "win/bitmap.h"
#include "win/comlite.h"

// StreamDesc::StreamType
inline constexpr INT STREAM_TYPE_VIDEO = 2;
inline constexpr INT STREAM_TYPE_AUDIO = 3;
inline constexpr INT STREAM_TYPE_STILL_VIDEO = 5;  // a video made from one still picture

// MediaSample::kind and the video layouts
inline constexpr INT SAMPLE_KIND_VIDEO = 2;
inline constexpr INT SAMPLE_KIND_AUDIO = 3;
inline constexpr INT SAMPLE_LAYOUT_BITMAP = 0;
inline constexpr INT SAMPLE_LAYOUT_PLANAR = 1;
inline constexpr INT SAMPLE_PLANAR_FORMAT = 2;
inline constexpr INT SAMPLE_SPARE_BYTES = 512;  // after the planes of a planar frame
inline constexpr LONGLONG SAMPLE_TIME_UNSET = -1;

// Bits of VideoInfo::CapsFlag and AudioInfo::CapsFlag that make a media file unusable.
inline constexpr INT CAPS_UNUSABLE_MASK = 0x3;

struct VideoInfo {
    INT Width;
    INT Height;
    double FrameRate;
    INT TotalFrame;
    INT xratio;       // picture aspect, horizontal part (0 when unknown)
    INT yratio;       // picture aspect, vertical part (0 when unknown)
    INT Compression;  // FourCC of the sample format, characters in memory order
    INT BitsDepth;    // bits per pixel of the sample format (12 for planar 4:2:0)
    INT CapsFlag;
};
static_assert(sizeof(VideoInfo) == 40);
static_assert(offsetof(VideoInfo, FrameRate) == 8 && offsetof(VideoInfo, TotalFrame) == 16);
static_assert(offsetof(VideoInfo, Compression) == 28 && offsetof(VideoInfo, CapsFlag) == 36);

struct AudioInfo {
    INT SampleRate;
    INT Channels;
    INT Bitspersample;
    INT Bytespersecond;
    double Length;  // seconds
    INT CapsFlag;
    INT reserved;
};
static_assert(sizeof(AudioInfo) == 32);
static_assert(offsetof(AudioInfo, Length) == 16 && offsetof(AudioInfo, CapsFlag) == 24);

struct StreamDesc {
    INT StreamType;
    INT StreamID;
    INT FourCC;
    INT State;
    WCHAR Name[64];
    WCHAR Description[128];
    double StreamLength;  // seconds
    INT Bitrate;
    INT reserved1;
    ::VideoInfo VideoInfo;
    ::VideoInfo SourceVideoInfo;
    ::AudioInfo AudioInfo;
    LONGLONG ptsStart;   // 100-ns units
    LONGLONG ptsOffset;  // 100-ns units
    INT ExtraValue1;
    INT ExtraValue2;
    BYTE reserved2[8];
};
static_assert(sizeof(StreamDesc) == 560);
static_assert(offsetof(StreamDesc, Name) == 16 && offsetof(StreamDesc, Description) == 144);
static_assert(offsetof(StreamDesc, StreamLength) == 400 && offsetof(StreamDesc, Bitrate) == 408);
static_assert(offsetof(StreamDesc, VideoInfo) == 416 &&
              offsetof(StreamDesc, SourceVideoInfo) == 456);
static_assert(offsetof(StreamDesc, AudioInfo) == 496 && offsetof(StreamDesc, ptsStart) == 528);
static_assert(offsetof(StreamDesc, ptsOffset) == 536 && offsetof(StreamDesc, ExtraValue1) == 544);
static_assert(offsetof(StreamDesc, ExtraValue2) == 548);

// A video frame as planar YUV 4:2:0 (chroma halved both ways, studio range) with an optional
// alpha plane whose rows are `width` bytes apart.
struct PlanarFrame {
    INT layout;  // SAMPLE_LAYOUT_PLANAR
    INT format;  // SAMPLE_PLANAR_FORMAT
    BYTE* y;
    BYTE* u;
    BYTE* v;
    BYTE* alpha;  // null when the stream has no transparency
    INT width;
    INT height;
    INT yStride;
    INT uStride;
    INT vStride;
    INT reserved;
};

// A video frame as a 32-bit bottom-up bitmap, B, G, R, A per pixel.
struct BitmapFrame {
    INT layout;  // SAMPLE_LAYOUT_BITMAP
    BITMAPINFOHEADER header;
    BYTE* pixels;
};

// Interleaved PCM sound.
struct SoundBuffer {
    INT sampleRate;
    INT channels;
    INT bits;
    BYTE* data;
    INT length;    // bytes of valid data
    INT capacity;  // bytes in the buffer
};

// One sample of a stream, owned by the stream that returns it until the stream's next call.
struct MediaSample {
    INT kind;  // SAMPLE_KIND_VIDEO or SAMPLE_KIND_AUDIO
    INT reserved1;
    union {
        PlanarFrame planar;  // kind video, layout planar
        BitmapFrame bitmap;  // kind video, layout bitmap
        SoundBuffer sound;   // kind audio
    };
    LONGLONG time;   // 100-ns units, SAMPLE_TIME_UNSET when not set
    LONGLONG time2;  // the system's own streams write the same value as time
    INT duration;    // 100-ns units where the producer sets it, else 0
    INT reserved2;
};
static_assert(offsetof(PlanarFrame, layout) == 0 && offsetof(BitmapFrame, layout) == 0,
              "both video layouts start with the layout word");
static_assert(offsetof(MediaSample, planar) == 8);
static_assert(offsetof(MediaSample, time) < offsetof(MediaSample, time2));
static_assert(offsetof(MediaSample, time2) < offsetof(MediaSample, duration));
