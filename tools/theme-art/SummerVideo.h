// The animated background of "Summer Holiday": warm lights drifting over a wooden table and, in
// each media group's part of the video, a print (white border, soft shadow) drifting across it.
// The frame metadata file gives, frame by frame, the corners of each print's photo area, so the
// program draws the user's photo exactly where the print lies.
#pragma once

#include <filesystem>
#include <optional>

#include "Canvas.h"
#include "Scenery.h"
#include "Themes.h"

namespace themeart {

inline constexpr int kTableFramesPerSecond = 25;
inline constexpr int kTableWidth = 640, kTableHeight = 360;

// Frames of the background video: the whole timeline, every group once.
int TableFrames(const Theme& theme);

// The print lying on the table in `frame`, with the slot (0-based) it belongs to; none between
// media groups.
struct SlotPrint {
    int slot;
    Print print;
};
std::optional<SlotPrint> PrintInFrame(const Theme& theme, int frame);

// Frame `frame` of the video over the still table.
Canvas TableFrame(const Theme& theme, const Canvas& table, int frame);

// Writes the frame metadata through the frame metadata library: one record per frame, the
// print's group ("FrameID" = slot + 1) with its photo's corners where a print lies, else a hidden
// record. False when the file cannot be written.
bool WriteFrameMetadata(const Theme& theme, const std::filesystem::path& path);

}  // namespace themeart
