// The frame metadata file ("VideoData.flg") of a theme template: for every frame of the template's
// background video and every picture slot (group), whether the slot is shown, its opacity and its
// four corners. A 44-byte header is followed by 42-byte records, little-endian, packed.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct FlgPoint {
    float x;  // fraction of the frame's width
    float y;  // fraction of the frame's height
};

struct FlgHeader {
    char16_t magic[12];  // "QUELLARY", zero-terminated
    std::uint32_t version;
    std::uint32_t recordSize;
    float frameRate;
    std::uint32_t recordCount;
    std::uint16_t width;
    std::uint16_t height;
};

struct FlgRecord {
    std::uint32_t frame;      // frame of the background video, from 0
    std::uint16_t group;      // the picture slot (the template clip's "FrameID")
    std::int16_t visibility;  // FLG_HIDDEN or FLG_SHOWN
    std::uint16_t alpha;      // 0 to 255
    FlgPoint corners[4];      // top-left, top-right, bottom-left, bottom-right
};

#pragma pack(pop)

static_assert(sizeof(FlgHeader) == 44);
static_assert(offsetof(FlgHeader, version) == 24 && offsetof(FlgHeader, frameRate) == 32);
static_assert(offsetof(FlgHeader, recordCount) == 36 && offsetof(FlgHeader, height) == 42);
static_assert(sizeof(FlgRecord) == 42);
static_assert(offsetof(FlgRecord, visibility) == 6 && offsetof(FlgRecord, corners) == 10);

// The frame rates a file may give, in frames per second. The view refuses a file with any other
// (or with none, as a file shorter than its header): every time it tells is a frame number
// divided by the rate.
inline constexpr float FLG_MIN_FRAME_RATE = 1.0f;
inline constexpr float FLG_MAX_FRAME_RATE = 240.0f;

inline bool IsFlgFrameRate(float rate) {
    return rate >= FLG_MIN_FRAME_RATE && rate <= FLG_MAX_FRAME_RATE;  // false for NaN
}

inline constexpr std::int16_t FLG_HIDDEN = -1;
inline constexpr std::int16_t FLG_SHOWN = 0;
inline constexpr std::uint32_t FLG_VERSION = 1;

// A header for a new document: 25 fps, 1280 x 720, no records.
inline FlgHeader NewFlgHeader() {
    FlgHeader header{};
    const char16_t magic[] = u"QUELLARY";
    for (std::size_t i = 0; i < 8; ++i) header.magic[i] = magic[i];
    header.recordSize = sizeof(FlgRecord);
    header.frameRate = 25.0f;
    header.width = 1280;
    header.height = 720;
    return header;
}

// A record of the given frame with full opacity and the default corners.
inline FlgRecord NewFlgRecord(std::uint32_t frame, std::uint16_t group, std::int16_t visibility) {
    return FlgRecord{
        frame, group, visibility, 255, {{0.2f, 0.2f}, {0.8f, 0.2f}, {0.2f, 0.8f}, {0.8f, 0.8f}}};
}
