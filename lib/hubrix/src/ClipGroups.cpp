/*
 * Treats clips that belong together as one group, which can be cloned from a template, put on the
 * tracks, moved and taken off, and finds groups in a list by time, index or kind. AddClipToGroup
 * builds a group's bounds and attributes clip by clip, and CloneGroup uses it to make an instance.
 * InsertGroup and RemoveGroup share the `inserted` flag, so repeating either does nothing. The
 * content entry, background clip and seek offset are looked up on first use and then kept in the
 * group, so its entries should be complete before that.
 */
#include "ClipGroups.h"

#include <algorithm>

namespace {

bool HasCaptionContent(ClipGroup& group) {
    const GroupEntry* content = GetContentEntry(group);
    return content && content->clip->GetMediaType() == CLIP_CAPTION;
}

// The list's size stands for "not found", and callers test for it.
std::size_t PositionOfIndex(const GroupList& groups, INT groupIndex) {
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i]->groupIndex == groupIndex) return i;
    return groups.size();
}

// The first pool group (replaceable, with or without a caption placeholder) after the group of
// `groupIndex`, wrapping round to the front.
ClipGroup* NextPoolGroupOf(const GroupList& groups, INT groupIndex, bool caption) {
    if (groups.empty()) return nullptr;
    const std::size_t found = PositionOfIndex(groups, groupIndex);
    // With four groups and the index found at 2, the search visits 3, 0, 1, 2. The starting group
    // comes last, so it is returned when no other group fits. An unknown index starts at the
    // front.
    const std::size_t first = found < groups.size() ? found + 1 : 0;
    for (std::size_t step = 0; step < groups.size(); ++step) {
        ClipGroup& group = *groups[(first + step) % groups.size()];
        if (group.groupType != 1 || !GetContentEntry(group)) continue;
        if (HasCaptionContent(group) == caption) return &group;
    }
    return nullptr;
}

ClipGroup* CaptionGroupAt(ClipGroup* group) {
    if (!group || group->groupType != 1 || !HasCaptionContent(*group)) return nullptr;
    return group;
}

}  // namespace

INT ClipAttribute(IClip* clip, const WCHAR* name, INT fallback) {
    INT value = fallback;
    // Any answer other than S_OK counts as a missing attribute, whatever was written to `value`.
    if (clip->GetIntAttribute(name, &value) != S_OK) return fallback;
    return value;
}

LONGLONG TrimIn(IClip* clip) {
    LONGLONG value = 0;
    clip->GetTrimIn(&value);
    return value;
}

LONGLONG TrimOut(IClip* clip) {
    LONGLONG value = 0;
    clip->GetTrimOut(&value);
    return value;
}

// The order keeps the trim-in from passing the trim-out between the two calls. For a clip trimmed
// 0 to 5000 that is to become 8000 to 12000, the trim-out goes first, as 8000 lies beyond 5000.
void SetTrims(IClip* clip, LONGLONG trimIn, LONGLONG trimOut) {
    if (trimIn > TrimOut(clip)) {
        clip->SetTrimOut(trimOut);
        clip->SetTrimIn(trimIn);
        return;
    }
    clip->SetTrimIn(trimIn);
    clip->SetTrimOut(trimOut);
}

// The group's length is measured from its final start to the largest end, so that a clip that
// lowers the start later still counts the earlier clips' ends from there.
void AddClipToGroup(ClipGroup& group, IClip* clip, LONGLONG position, INT track) {
    // A group spanning 1000 to 3000 that gets a clip at 500 playing for 1000 then starts at 500,
    // still ends at 3000 and has length 2500.
    group.start = std::min(group.start, position);
    group.end = std::max(group.end, position + TrimOut(clip) - TrimIn(clip));
    group.length = std::max<LONGLONG>(group.length, group.end - group.start);
    // The index comes from the first clip alone, while the group type follows the latest clip that
    // carries one.
    if (group.entries.empty()) group.groupIndex = ClipAttribute(clip, kAttrGroupIndex, -1);
    group.groupType = ClipAttribute(clip, kAttrGroupType, group.groupType);
    group.entries.push_back({ComPtr<IClip>(clip), position, track});
    if (ClipAttribute(clip, kAttrContent, 0) == 1) group.contentType = clip->GetMediaType();
}

// Content and caption clips are left out of the copy. One clone that fails gives up the whole
// instance and returns null.
std::unique_ptr<ClipGroup> CloneGroup(ClipGroup& templateGroup) {
    auto instance = std::make_unique<ClipGroup>();
    for (const GroupEntry& entry : templateGroup.entries) {
        if (ClipAttribute(entry.clip.Get(), kAttrContent, 0) != 0) continue;
        if (entry.clip->GetMediaType() == CLIP_CAPTION) continue;
        ComPtr<IClip> copy;
        if (FAILED(entry.clip->Clone(copy.Put())) || !copy) return nullptr;
        AddClipToGroup(*instance, copy.Get(), entry.start, entry.track);
    }
    // Copied over what AddClipToGroup worked out, because the clips left out would otherwise be
    // missing from the bounds and could have been the one that set the index.
    instance->contentType = templateGroup.contentType;
    instance->start = templateGroup.start;
    instance->end = templateGroup.end;
    instance->length = templateGroup.length;
    instance->groupType = templateGroup.groupType;
    instance->groupIndex = templateGroup.groupIndex;
    // Points at the template group itself, which must therefore outlive any use of `source`.
    instance->source = &templateGroup;
    return instance;
}

// Null for an index outside the list; the group functions then skip that entry.
ITrack* TrackAt(const TrackList& tracks, INT index) {
    if (index < 0 || static_cast<std::size_t>(index) >= tracks.size()) return nullptr;
    return tracks[static_cast<std::size_t>(index)].Get();
}

void InsertGroup(ClipGroup& group, const TrackList& tracks) {
    if (group.inserted) return;
    for (const GroupEntry& entry : group.entries)
        if (ITrack* track = TrackAt(tracks, entry.track))
            track->InsertClip(entry.clip.Get(), entry.start);
    group.inserted = true;
}

void RemoveGroup(ClipGroup& group, const TrackList& tracks) {
    if (!group.inserted) return;
    for (const GroupEntry& entry : group.entries)
        if (ITrack* track = TrackAt(tracks, entry.track)) track->RemoveClip(entry.clip.Get());
    group.inserted = false;
}

// Entries and group keep their original starts, so repeated placing does not add up. In a group
// starting at 1000, an entry at 1500 placed for time 4000 goes to 4500.
void PlaceGroup(ClipGroup& group, LONGLONG time, const TrackList& tracks) {
    for (const GroupEntry& entry : group.entries)
        if (ITrack* track = TrackAt(tracks, entry.track))
            track->MoveClip(entry.clip.Get(),
                            std::max<LONGLONG>(0, entry.start + time - group.start));
}

void StampGroupId(ClipGroup& group, INT id) {
    for (const GroupEntry& entry : group.entries) entry.clip->SetIntAttribute(kAttrId, id);
}

// The outer optional tells that the search was made, the inner one whether it found anything, so a
// group without content is not searched again. The pointer leads into the group and lasts no
// longer than it.
const GroupEntry* GetContentEntry(ClipGroup& group) {
    if (!group.contentEntry) {
        group.contentEntry.emplace();
        for (const GroupEntry& entry : group.entries) {
            if (ClipAttribute(entry.clip.Get(), kAttrContent, 0) == 0) continue;
            *group.contentEntry = entry;
            break;
        }
    }
    return *group.contentEntry ? &**group.contentEntry : nullptr;
}

// Remembers its result as GetContentEntry does, including a null one.
ComPtr<IClip> GetFirstTrackClip(ClipGroup& group) {
    if (!group.firstTrackClip) {
        group.firstTrackClip.emplace();
        for (const GroupEntry& entry : group.entries) {
            if (entry.track != kBackgroundTrack) continue;
            *group.firstTrackClip = entry.clip;
            break;
        }
    }
    return *group.firstTrackClip;
}

LONGLONG GetSeekOffset(ClipGroup& group) {
    // -1 marks an offset not worked out yet. A seek position of 3200 in a group starting at 3000
    // gives 200.
    if (group.seekOffset != -1) return group.seekOffset;
    const GroupEntry* content = GetContentEntry(group);
    if (!content) return -1;
    group.seekOffset = ClipAttribute(content->clip.Get(), kAttrSeekPos, 0) - group.start;
    return group.seekOffset;
}

// The end is exclusive: where one group ends at 2000 and the next starts there, time 2000 belongs
// to the second. If groups overlap, the first in the list wins.
ClipGroup* FindGroupAt(const GroupList& groups, LONGLONG time) {
    for (const auto& group : groups)
        if (group->start <= time && time < group->start + group->length) return group.get();
    return nullptr;
}

ClipGroup* NextPoolGroup(const GroupList& templateGroups, INT groupIndex) {
    return NextPoolGroupOf(templateGroups, groupIndex, false);
}

ClipGroup* NextCaptionPoolGroup(const GroupList& templateGroups, INT groupIndex) {
    return NextPoolGroupOf(templateGroups, groupIndex, true);
}

// Looks only at the direct neighbour and does not wrap round. An unknown index gives null too,
// since its position is the list's size.
ClipGroup* CaptionGroupAfter(const GroupList& templateGroups, INT groupIndex) {
    const std::size_t found = PositionOfIndex(templateGroups, groupIndex);
    if (found + 1 >= templateGroups.size()) return nullptr;
    return CaptionGroupAt(templateGroups[found + 1].get());
}

ClipGroup* CaptionGroupBefore(const GroupList& templateGroups, INT groupIndex) {
    const std::size_t found = PositionOfIndex(templateGroups, groupIndex);
    if (found == 0 || found >= templateGroups.size()) return nullptr;
    return CaptionGroupAt(templateGroups[found - 1].get());
}

// An empty list passes.
bool ValidateGroups(const GroupList& templateGroups) {
    return std::all_of(templateGroups.begin(), templateGroups.end(), [](const auto& group) {
        return GetContentEntry(*group) && GetFirstTrackClip(*group);
    });
}

// Orders by type, then by start; groups equal in both keep their order. The neighbour lookups and
// `next` depend on this order, so the links are made after the sort and need making again if the
// list changes.
void SortTemplateGroups(GroupList& templateGroups) {
    std::stable_sort(templateGroups.begin(), templateGroups.end(),
                     [](const auto& a, const auto& b) {
                         if (a->groupType != b->groupType) return a->groupType < b->groupType;
                         return a->start < b->start;
                     });
    for (std::size_t i = 0; i < templateGroups.size(); ++i)
        templateGroups[i]->next =
            i + 1 < templateGroups.size() ? templateGroups[i + 1].get() : nullptr;
}
