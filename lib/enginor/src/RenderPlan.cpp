/*
 * Copies what the renderers need from the timeline in one hold of the engine lock, so drawing can
 * go on while the model changes. The revision stored with the copy later tells whether it is
 * outdated.
 */
#include "RenderPlan.h"

#include <algorithm>

#include "ClipObj.h"

RenderPlan TakeRenderPlan(CTimelineObj& timeline) {
    RenderPlan plan;
    EngineLock hold(timeline.Shared()->lock);
    plan.revision = timeline.Shared()->revision.load(std::memory_order_relaxed);
    plan.format = timeline.GetOutputFormat();
    for (INT index = 0; index < kTrackCount; ++index) {
        for (const PlacedClip& placed : timeline.TrackAt(index).Clips()) {
            CClipObj* clip = CClipObj::FromInterface(placed.clip.Get());
            // Skipped clips do not lengthen the plan either: an inactive clip at the very end
            // leaves the length at the last active one's end.
            if (!clip->IsActive() || clip->PlayLength() <= 0) continue;
            plan.length = std::max(plan.length, placed.position + clip->PlayLength());
            PlannedClip& planned = plan.clips.emplace_back();
            planned.track = index;
            planned.position = placed.position;
            planned.length = clip->PlayLength();
            planned.settings = clip->CopySettings(&planned.revision);
            planned.clip = placed.clip;
            planned.render = clip->RenderState();
        }
    }
    hold.unlock();
    return plan;
}

bool IsPlanCurrent(const RenderPlan& plan, const CTimelineObj& timeline) {
    // Compares one counter without taking the engine lock, cheap enough to ask for every frame.
    return plan.revision == timeline.Shared()->revision.load(std::memory_order_relaxed);
}
