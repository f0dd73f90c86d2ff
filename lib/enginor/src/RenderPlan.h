// RenderPlan: a snapshot of what a timeline plays, taken under the service's lock and used
// without it: every active clip of positive length with a copy of its settings, a reference to
// the clip (which keeps its objects), its render state, its track and position, plus the output
// format, the length and the revision the snapshot belongs to. The video and sound renderers
// both read it.
#pragma once

#include <cstdint>
#include <vector>

#include "ClipRenderState.h"
#include "ClipSettings.h"
#include "TimelineObj.h"

struct PlannedClip {
    INT track = 0;
    LONGLONG position = 0;
    LONGLONG length = 0;  // trim-out - trim-in
    ClipSettings settings;
    ComPtr<IClip> clip;
    ClipRenderStatePtr render;
    // The render state's revision the settings were copied at: what is made from them is kept
    // under it, never under a later one that newer settings own.
    std::uint64_t revision = 0;
};

struct RenderPlan {
    std::uint64_t revision = 0;
    OutputFormat format;
    LONGLONG length = 0;             // the timeline's length in ms
    std::vector<PlannedClip> clips;  // by track, then position (the tracks' order)
};

// The plan of the timeline now. Takes and releases the service's lock.
RenderPlan TakeRenderPlan(CTimelineObj& timeline);

// Whether the timeline changed since the plan was taken.
bool IsPlanCurrent(const RenderPlan& plan, const CTimelineObj& timeline);
