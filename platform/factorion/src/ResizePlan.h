// Where a resized frame comes from and where it goes: the part of the input picture that is
// scaled and the part of the output frame it fills. Pure geometry, for the resizer and its tests.
#pragma once

#include "win/comlite.h"

struct FrameRect {
    INT x = 0;
    INT y = 0;
    INT width = 0;
    INT height = 0;
    bool operator==(const FrameRect&) const = default;
};

struct ResizePlan {
    FrameRect source;  // inside the input picture
    FrameRect target;  // inside the output frame; the rest of the frame is black
};

// The plan for an input of inputWidth x inputHeight pixels shown at `displayAspect` (width over
// height of the displayed picture) in an output of outputWidth x outputHeight, by one of the
// RESIZE_STYLE_* styles. Fit keeps the display aspect at an even size and even centred offsets;
// fill covers the output and crops the input's centre at even offsets. All sizes are at least 1.
ResizePlan PlanResize(INT inputWidth, INT inputHeight, double displayAspect, INT outputWidth,
                      INT outputHeight, INT style);
