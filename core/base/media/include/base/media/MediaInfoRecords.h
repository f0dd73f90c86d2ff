// The flat media-information record of a probed media file: the container's description and one
// program record per program, each with arrays of stream descriptions (StreamDesc) and
// sub-picture stream records. The stream factory fills one when it probes a file, the
// media-information library (Probix) deep-copies and frees it (MFIClone, MFIRelease), and the
// media-information objects (CMediaInfo and its lists) are built from it.
//
// The records hold pointers, so they keep their field order in the natural 64-bit layout rather
// than the 32-bit sizes of the file-era layout; copy them with sizeof. Offsets (bytes):
//
//   MediaInfoRecord (4968)          ProgramInfoRecord (64)               SubPicStreamRecord (396)
//     0    FourCC                     0   Number                           0    SPType
//     4    FileName[512]              4   ID                               4    StreamID
//     1028 Description[1950]          8   MediaLength                      8    FourCC
//     4928 MediaLength                16  Bitrate                          12   szLang[64]
//     4936 Bitrate                    20  VideoStreamCount                 140  Description[128]
//     4940 ProgramCount               24  AudioStreamCount
//     4944 ProgramInfos               32  VideoStreams
//     4952 AVScanType                 40  AudioStreams
//     4956 reserved[8]                48  TimeStampReferenceStreamID
//                                     52  SubPicStreamCount
//                                     56  SubPicStreams
#pragma once

#include <cstddef>

#include "base/media/StreamRecords.h"
#include "win/comlite.h"

// SubPicStreamRecord::SPType
inline constexpr INT SUBPIC_TYPE_BITMAP = 1;  // pictures (DVD, Blu-ray, DVB sub-pictures)
inline constexpr INT SUBPIC_TYPE_TEXT = 2;    // text subtitles

// MediaInfoRecord::AVScanType
inline constexpr INT SCAN_TYPE_UNKNOWN = 0;
inline constexpr INT SCAN_TYPE_PROGRESSIVE = 1;
inline constexpr INT SCAN_TYPE_TOP_FIELD_FIRST = 2;
inline constexpr INT SCAN_TYPE_BOTTOM_FIELD_FIRST = 3;

// Capability flags of VideoInfo::CapsFlag and AudioInfo::CapsFlag set by the probe.
inline constexpr INT CAPS_CANNOT_SEEK = 0x1;
inline constexpr INT CAPS_LENGTH_UNKNOWN = 0x2;

struct SubPicStreamRecord {
    INT SPType;  // SUBPIC_TYPE_*
    INT StreamID;
    INT FourCC;
    WCHAR szLang[64];  // terminated
    WCHAR Description[128];
};
static_assert(sizeof(SubPicStreamRecord) == 396);
static_assert(offsetof(SubPicStreamRecord, szLang) == 12 &&
              offsetof(SubPicStreamRecord, Description) == 140);

struct ProgramInfoRecord {
    INT Number;
    INT ID;
    double MediaLength;  // seconds
    INT Bitrate;
    INT VideoStreamCount;
    INT AudioStreamCount;
    StreamDesc* VideoStreams;  // VideoStreamCount descriptions
    StreamDesc* AudioStreams;  // AudioStreamCount descriptions
    INT TimeStampReferenceStreamID;
    INT SubPicStreamCount;
    SubPicStreamRecord* SubPicStreams;  // SubPicStreamCount records
};
static_assert(sizeof(ProgramInfoRecord) == 64);
static_assert(offsetof(ProgramInfoRecord, MediaLength) == 8 &&
              offsetof(ProgramInfoRecord, Bitrate) == 16);
static_assert(offsetof(ProgramInfoRecord, VideoStreamCount) == 20 &&
              offsetof(ProgramInfoRecord, AudioStreamCount) == 24);
static_assert(offsetof(ProgramInfoRecord, VideoStreams) == 32 &&
              offsetof(ProgramInfoRecord, AudioStreams) == 40);
static_assert(offsetof(ProgramInfoRecord, TimeStampReferenceStreamID) == 48 &&
              offsetof(ProgramInfoRecord, SubPicStreamCount) == 52);
static_assert(offsetof(ProgramInfoRecord, SubPicStreams) == 56);

struct MediaInfoRecord {
    UINT FourCC;              // container code, characters in memory order
    WCHAR FileName[512];      // terminated
    WCHAR Description[1950];  // terminated
    double MediaLength;       // seconds
    INT Bitrate;
    INT ProgramCount;
    ProgramInfoRecord* ProgramInfos;  // ProgramCount records
    INT AVScanType;                   // SCAN_TYPE_*
    BYTE reserved[8];                 // zero
};
static_assert(sizeof(MediaInfoRecord) == 4968);
static_assert(offsetof(MediaInfoRecord, FileName) == 4 &&
              offsetof(MediaInfoRecord, Description) == 1028);
static_assert(offsetof(MediaInfoRecord, MediaLength) == 4928 &&
              offsetof(MediaInfoRecord, Bitrate) == 4936);
static_assert(offsetof(MediaInfoRecord, ProgramCount) == 4940 &&
              offsetof(MediaInfoRecord, ProgramInfos) == 4944);
static_assert(offsetof(MediaInfoRecord, AVScanType) == 4952 &&
              offsetof(MediaInfoRecord, reserved) == 4956);
