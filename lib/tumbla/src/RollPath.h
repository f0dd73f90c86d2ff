// The straight path of a rolling caption: the line through the title copy's resting place in a
// given direction, followed from where the copy has just left the frame behind the resting place
// (entry point) to where it has just left the frame ahead of it (exit point). Points are the
// copy's top-left corner in frame positions (column from the left edge, row from the bottom
// line). Pure geometry, used by the Tumbla renderer.
#pragma once

#include "win/comlite.h"

struct FramePoint {
    INT x = 0;
    INT y = 0;
    bool operator==(const FramePoint&) const = default;
};

struct RollPath {
    FramePoint entry;
    FramePoint exit;
};

// The frame (W x H), the working copy (w x h) and its resting place.
struct RollScene {
    INT frameWidth = 0;
    INT frameHeight = 0;
    INT copyWidth = 0;
    INT copyHeight = 0;
    FramePoint rest;
};

// The direction of an effect entry: ImageAngle plus the entry's offset, plus 360 once when the
// sum is negative (degrees, anticlockwise on screen; 0 moves right, 90 up).
LONGLONG RollDirection(INT imageAngle, INT offset);

// The path for a direction. The frame is split into four sectors at 90 - B degrees and its
// shifts by 90, 180 and 270, with B = trunc(atan(H / W)) in whole degrees; a direction still
// negative falls in no sector and gives entry and exit (0, 0).
RollPath FindRollPath(const RollScene& scene, LONGLONG direction);
