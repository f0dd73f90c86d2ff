// The timeline file (docs/timeline-format.md): what a timeline is as data, written and read
// without the engine's lock (both call the libraries behind the clips' resources).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ClipSettings.h"
#include "IntAttributes.h"
#include "TrackLayout.h"

// More clips than this make a file unreadable.
inline constexpr std::size_t kMostClipsInFile = 100000;

struct ClipEntry {
    LONGLONG position = 0;
    ClipSettings settings;
};

struct TimelineDescription {
    CIntAttributes attributes;
    std::array<std::vector<ClipEntry>, kTrackCount> tracks;
};

// Writes the file by a temporary file renamed over the old one. E_FAIL when a clip's resource
// cannot describe itself or the file cannot be written, E_DISK_FULL when the disk has no room
// for it (the old one is then left as it was).
HRESULT WriteTimelineFile(const std::u16string& path, const TimelineDescription& description);
// The text WriteTimelineFile writes. E_FAIL when a clip's resource cannot describe itself.
HRESULT TimelineFileText(const TimelineDescription& description, std::u16string& text);

// What reading reports as it goes: a media file that cannot be made a resource (its resolved
// full path, and the media-file manager's reason), before its clip is dropped; and a part of the
// file that cannot be read (a clip, a track, a timeline attribute), before it is dropped or the
// file refused: where it is (the offset of its element's "<" in the text the libraries' XML
// document reads from the file) and what is wrong there, in words for logs and tools.
struct TimelineReadReports {
    std::function<void(const std::u16string& path, HRESULT reason)> missingFile;
    std::function<void(std::int32_t offset, const std::u16string& why)> unreadPart;
};

// Reads the file into `description`. E_FAIL for a file that cannot be used at all (nothing is
// given then); S_OK when every clip was rebuilt; S_FALSE when some were dropped.
HRESULT ReadTimelineFile(const std::u16string& path, const TimelineReadReports& reports,
                         TimelineDescription& description);
// Reads the bytes of a timeline file already in memory as ReadTimelineFile reads the file at
// `path` (media paths in it are taken from that file's folder).
HRESULT ReadTimelineBytes(std::string_view bytes, const std::u16string& path,
                          const TimelineReadReports& reports, TimelineDescription& description);
