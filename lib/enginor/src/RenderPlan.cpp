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
            if (!clip->IsActive() || clip->PlayLength() <= 0) continue;
            plan.length = std::max(plan.length, placed.position + clip->PlayLength());
            plan.clips.push_back({index, placed.position, clip->PlayLength(), clip->CopySettings(),
                                  placed.clip, clip->RenderState()});
        }
    }
    hold.unlock();
    return plan;
}

bool IsPlanCurrent(const RenderPlan& plan, const CTimelineObj& timeline) {
    return plan.revision == timeline.Shared()->revision.load(std::memory_order_relaxed);
}
