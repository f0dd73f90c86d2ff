#include "Layout.h"

#include <algorithm>
#include <cmath>

#include "base/com/Trace.h"

namespace {

bool Suits(const ClipGroup& group, const CKQClipObj& item) {
    return item.IsCaption() == (group.contentType == CLIP_CAPTION);
}

// Binds the item's sub-picture to its slot of the frame metadata from `firstFrame` on (null
// metadata: unbinds it) and records the binding's first frame on the item's clip, so that a
// project file keeps it for the engine; a clip that was never bound gets no attribute.
void SetFrameMetaData(CKQClipObj& item, IMetaDataResource* metadata, INT firstFrame = -1) {
    ComPtr<ISubPicResource> subPicture = item.SubPicture();
    if (!subPicture) return;
    subPicture->SetMetaData(metadata);
    IClip* clip = item.EngineClip();
    INT recorded = 0;
    if (metadata)
        clip->SetIntAttribute(kAttrMetaDataOffset, firstFrame);
    else if (clip->GetIntAttribute(kAttrMetaDataOffset, &recorded) == S_OK)
        clip->SetIntAttribute(kAttrMetaDataOffset, -1);
}

// Whether the group's next group is the instance of its template successor.
bool FollowsAsInTemplate(const ClipGroup& group) {
    return group.next && group.source && group.next->source == group.source->next;
}

// Moves the group out of `groups` (null when it is not there).
std::unique_ptr<ClipGroup> TakeGroup(GroupList& groups, const ClipGroup* wanted) {
    auto found = std::find_if(groups.begin(), groups.end(),
                              [wanted](const auto& group) { return group.get() == wanted; });
    if (found == groups.end()) return nullptr;
    std::unique_ptr<ClipGroup> group = std::move(*found);
    groups.erase(found);
    return group;
}

void TimeWithoutMetaData(CKQClipObj& item, ClipGroup& group, ClipGroup& source,
                         const GroupEntry& content) {
    LONGLONG slotLength = TrimOut(content.clip.Get()) - TrimIn(content.clip.Get());
    if (!item.IsCaption() && group.next) {
        const GroupEntry* nextContent =
            group.next->source ? GetContentEntry(*group.next->source) : nullptr;
        if (nextContent) slotLength += ClipAttribute(nextContent->clip.Get(), kAttrOvertime, 0);
        SetFrameMetaData(item, nullptr);
    }
    item.SetTiming(content.start - source.start, slotLength);
    item.ApplyGroup();
}

// The frame shown at a time, kept inside the range of frame numbers.
INT FrameAt(LONGLONG milliseconds, double frameRate) {
    const double frame = std::trunc(static_cast<double>(milliseconds) / 1000.0 * frameRate + 0.5);
    return static_cast<INT>(std::clamp(frame, 0.0, 2147483647.0));
}

// Where the frame shown at a time ends, in ms (rounded up, so it holds the whole frame).
LONGLONG EndOfFrameAt(LONGLONG milliseconds, double frameRate) {
    const double next = static_cast<double>(FrameAt(milliseconds, frameRate)) + 1.0;
    return static_cast<LONGLONG>(std::ceil(next * 1000.0 / frameRate));
}

// Times the item from the frame metadata; false (nothing changed) when the metadata never shows
// the placeholder's group or the template group has no background clip. The group's time range
// ends where its last shown frame begins; the item's slot runs to the end of that frame, so no
// frame shows the group's print without the item's photo on it.
bool TimeWithMetaData(IMetaDataFile* metadata, CKQClipObj& item, ClipGroup& group,
                      ClipGroup& source, const GroupEntry& content) {
    const ComPtr<IClip> background = GetFirstTrackClip(source);
    const INT frameId = ClipAttribute(content.clip.Get(), kAttrFrameId, 0);
    LONGLONG rangeStart = 0;
    LONGLONG rangeEnd = 0;
    const FlgHeader* header = nullptr;
    if (!background || FAILED(metadata->GetGroupTimeRange(frameId, &rangeStart, &rangeEnd)) ||
        FAILED(metadata->GetHeader(&header)) || !header) {
        TRACE_LINE(u"group %d is timed without frame metadata", group.groupIndex);
        return false;
    }
    const LONGLONG backgroundIn = TrimIn(background.Get());
    const LONGLONG offset = rangeStart - backgroundIn;
    const LONGLONG shownEnd = EndOfFrameAt(rangeEnd, header->frameRate);
    const LONGLONG slotEnd =
        FollowsAsInTemplate(group) ? shownEnd : std::min(shownEnd, TrimOut(background.Get()));
    const LONGLONG slotLength = std::max<LONGLONG>(0, slotEnd - rangeStart);
    item.SetTiming(offset, slotLength);
    item.ApplyGroup();
    const INT firstFrame = FrameAt(rangeStart, header->frameRate);
    const INT lastFrame = FrameAt(offset + slotLength + backgroundIn, header->frameRate);
    ComPtr<IMetaDataResource> resource;
    if (SUCCEEDED(metadata->CreateResource(firstFrame, lastFrame, resource.Put())) && resource) {
        resource->SetGroup(frameId);
        SetFrameMetaData(item, resource.Get(), firstFrame);
    }
    return true;
}

struct BackgroundRun {
    ComPtr<IClip> firstClip;  // the first item's own background clip
    LONGLONG end = 0;

    void Close() {
        if (!firstClip) return;
        firstClip->SetTrimOut(end);
        firstClip->SetActive(1);
        firstClip.Reset();
    }
};

}  // namespace

void Rebind(ProjectState& project, bool removal) {
    GroupList remaining = std::move(project.usedGroups);
    project.usedGroups.clear();
    GroupList taken;
    for (const ComPtr<CKQClipObj>& item : project.storyboard) {
        auto found = std::find_if(remaining.begin(), remaining.end(), [&item](const auto& group) {
            return Suits(*group, *item.Get());
        });
        if (found == remaining.end()) continue;
        item->Bind(found->get());
        taken.push_back(std::move(*found));
        remaining.erase(found);
    }
    // A group that an item kept (none suited it) stays the item's.
    for (const ComPtr<CKQClipObj>& item : project.storyboard)
        if (std::unique_ptr<ClipGroup> kept = TakeGroup(remaining, item->Group()))
            taken.push_back(std::move(kept));
    for (auto& group : remaining) {
        if (!removal) {
            project.usedGroups.push_back(std::move(group));
            continue;
        }
        RemoveGroup(*group, project.tracks);
    }
    ClipGroup* previous = nullptr;
    for (const ComPtr<CKQClipObj>& item : project.storyboard) {
        ClipGroup* group = item->Group();
        if (!group) continue;
        InsertGroup(*group, project.tracks);
        if (previous && previous != group) previous->next = group;
        group->next = nullptr;
        if (std::unique_ptr<ClipGroup> owned = TakeGroup(taken, group))
            project.usedGroups.push_back(std::move(owned));
        if (!item->IsPlaced()) item->Place(0, project.tracks);
        previous = group;
    }
}

void ComputeTiming(ProjectState& project, CKQClipObj& item) {
    ClipGroup* group = item.Group();
    ClipGroup* source = group ? group->source : nullptr;
    const GroupEntry* content = source ? GetContentEntry(*source) : nullptr;
    if (!content) return;
    const bool byMetaData = !item.IsCaption() && project.hasMetaData && project.metadata;
    if (byMetaData) {
        if (TimeWithMetaData(project.metadata.Get(), item, *group, *source, *content)) return;
        SetFrameMetaData(item, nullptr);
    }
    TimeWithoutMetaData(item, *group, *source, *content);
}

LONGLONG ApplyTimings(ProjectState& project) {
    LONGLONG time = 0;
    for (const ComPtr<CKQClipObj>& item : project.storyboard) {
        ComputeTiming(project, *item.Get());
        ClipGroup* group = item->Group();
        if (group) PlaceGroup(*group, time, project.tracks);
        item->Place(time, project.tracks);
        if (group) time += group->length;
    }
    MergeBackground(project);
    if (project.music) project.music->FitToLength(time);
    return time;
}

void MergeBackground(ProjectState& project) {
    BackgroundRun run;
    for (const ComPtr<CKQClipObj>& item : project.storyboard) {
        ClipGroup* group = item->Group();
        ClipGroup* source = group ? group->source : nullptr;
        const ComPtr<IClip> model = source ? GetFirstTrackClip(*source) : ComPtr<IClip>();
        const ComPtr<IClip> own = group ? GetFirstTrackClip(*group) : ComPtr<IClip>();
        if (!model || !own) {
            // Nothing to join: the item breaks the run and keeps its clips as they are.
            run.Close();
            continue;
        }
        if (!run.firstClip) {
            if (model->GetMediaType() == CLIP_COLOUR) return;
            run.firstClip = own;
        }
        run.end = TrimOut(model.Get());
        own->SetTrimOut(TrimIn(model.Get()));
        own->SetActive(0);
        if (!FollowsAsInTemplate(*group)) run.Close();
    }
    run.Close();
}
