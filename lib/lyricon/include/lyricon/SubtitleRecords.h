// The subtitle item model that ISubTitleDemux hands out and takes in: an item is one timed
// subtitle, its lines are SubtitleBlock records, and each line is made of SubtitleRun pieces of
// text with one style each.
//
// Layout (x86-64, natural alignment, checked below):
//   SubtitleClock   16 bytes: hours, minutes, seconds, fraction (int32 each).
//   SubtitleRun   2368 bytes: text 0 (1024 UTF-16 units), faceName 2048 (128 units), colour 2304,
//                             size 2308, styleFlags 2312, 52 reserved bytes 2316. No pointers.
//   SubtitleBlock   40 bytes: lineNumber 0, reserved 4 (four int32), runs 24 (pointer 24, count
//   32). SubtitleItem    56 bytes: number 0, timeForm 4, start 8, end 24, lines 40 (pointer 40,
//   count 48).
// A list is a pointer to the first element and an element count; a count of 0 may go with a null
// pointer. GetItem hands out a pointer to the stored item, whose lists belong to the subtitle
// object and stay valid until its item list changes. AddItem copies the caller's item with all its
// lines and runs, so the caller keeps and frees its own storage.
#pragma once

#include <cstddef>

#include "win/comlite.h"

// A time as written in the file. `fraction` holds the digits after the seconds read as a decimal
// integer: milliseconds in SRT files, hundredths of a second in SSA/ASS files.
struct SubtitleClock {
    INT hours;
    INT minutes;
    INT seconds;
    INT fraction;
};

// SubtitleRun::styleFlags
inline constexpr UINT SUBTITLE_STYLE_BOLD = 0x1;
inline constexpr UINT SUBTITLE_STYLE_ITALIC = 0x2;
inline constexpr UINT SUBTITLE_STYLE_UNDERLINE = 0x4;

inline constexpr std::size_t kSubtitleRunTextUnits = 1024;  // 1023 units and a terminator
inline constexpr std::size_t kSubtitleFaceUnits = 128;      // 127 units and a terminator

// A piece of a line with one style.
struct SubtitleRun {
    WCHAR text[kSubtitleRunTextUnits];
    WCHAR faceName[kSubtitleFaceUnits];
    INT colour;  // 0x00BBGGRR: red in the low byte
    INT size;
    UINT styleFlags;  // SUBTITLE_STYLE_*
    BYTE reserved[52];
};

// An owned list: `count` elements starting at `items`.
template <class Element>
struct SubtitleList {
    Element* items;
    INT count;
};

// One line of text.
struct SubtitleBlock {
    INT lineNumber;  // 1, 2, ... within an SRT item; 0 in SSA/ASS items
    INT reserved[4];
    SubtitleList<SubtitleRun> runs;
};

// SubtitleItem::timeForm
inline constexpr INT SUBTITLE_TIME_CLOCKS = 0;  // start and end are clocks; the readers make this
// Start and end in milliseconds: `start.hours` holds the start, `start.minutes` the end, and the
// rest of the time area is zero. The writers turn such times into clocks.
inline constexpr INT SUBTITLE_TIME_MILLISECONDS = 1;

// One timed subtitle.
struct SubtitleItem {
    INT number;
    INT timeForm;  // SUBTITLE_TIME_*
    SubtitleClock start;
    SubtitleClock end;
    SubtitleList<SubtitleBlock> lines;
};

static_assert(sizeof(SubtitleClock) == 16);
static_assert(sizeof(SubtitleRun) == 2368);
static_assert(offsetof(SubtitleRun, faceName) == 2048 && offsetof(SubtitleRun, colour) == 2304);
static_assert(offsetof(SubtitleRun, size) == 2308 && offsetof(SubtitleRun, styleFlags) == 2312);
static_assert(offsetof(SubtitleRun, reserved) == 2316);
static_assert(sizeof(SubtitleBlock) == 40 && offsetof(SubtitleBlock, runs) == 24);
static_assert(sizeof(SubtitleItem) == 56 && offsetof(SubtitleItem, start) == 8);
static_assert(offsetof(SubtitleItem, end) == 24 && offsetof(SubtitleItem, lines) == 40);
