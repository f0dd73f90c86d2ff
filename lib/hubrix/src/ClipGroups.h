// Template clip groups: the clips of a theme template cut by their "GroupIndex" attribute, and
// the instances of those groups that carry a project. The template's groups are never placed in
// a timeline; instances are cloned from them, inserted into the project's tracks and moved to
// their place by the layout. All operations are internal to the project service.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/com/ComPtr.h"
#include "enginor/EngineInterfaces.h"

// Integer attributes of template and project clips.
inline constexpr const WCHAR* kAttrGroupIndex = u"GroupIndex";
inline constexpr const WCHAR* kAttrGroupType = u"GroupType";
inline constexpr const WCHAR* kAttrContent = u"Content";
inline constexpr const WCHAR* kAttrSeekPos = u"SeekPos";
inline constexpr const WCHAR* kAttrFrameId = u"FrameID";
inline constexpr const WCHAR* kAttrFrameWidth = u"FrameWidth";
inline constexpr const WCHAR* kAttrFrameHeight = u"FrameHeight";
inline constexpr const WCHAR* kAttrScale = u"Scale";
inline constexpr const WCHAR* kAttrCaptionPos = u"CaptionPos";
inline constexpr const WCHAR* kAttrOvertime = u"Overtime";
inline constexpr const WCHAR* kAttrDefault = u"Default";
inline constexpr const WCHAR* kAttrId = u"ID";
inline constexpr const WCHAR* kAttrMetaData = u"MetaData";
// On a photo's clip: the background video's frame its first frame lies on, where the layout bound
// it to its slot of the frame metadata (-1 once unbound).
inline constexpr const WCHAR* kAttrMetaDataOffset = u"MetaDataOffset";

// Track indexes the bridge relies on (the engine's first list, then its second).
inline constexpr INT kBackgroundTrack = 0;
inline constexpr INT kSecondMusicTrack = 6;
inline constexpr INT kMusicTrack = 7;
inline constexpr INT kClipSoundTrack = 8;

using TrackList = std::vector<ComPtr<ITrack>>;

// One clip of a group: the clip (owned), its position in the template timeline and its track.
struct GroupEntry {
    ComPtr<IClip> clip;
    LONGLONG start = 0;
    INT track = 0;
};

// A template group, or an instance of one.
struct ClipGroup {
    ClipGroup* source = nullptr;  // the template group of an instance; none in a template group
    ClipGroup* next = nullptr;    // the next group in template order / storyboard order
    std::vector<GroupEntry> entries;
    INT groupIndex = -1;
    LONGLONG start = 4294967295;  // the first clip added sets it
    LONGLONG length = 0;
    LONGLONG end = 0;  // largest clip end seen while adding clips
    INT groupType = 0;
    INT contentType = 0;  // media type of the placeholder ("Content" 1)
    bool inserted = false;
    // Caches, filled once per group.
    std::optional<std::optional<GroupEntry>> contentEntry;
    std::optional<ComPtr<IClip>> firstTrackClip;
    LONGLONG seekOffset = -1;
};

using GroupList = std::vector<std::unique_ptr<ClipGroup>>;

// An integer attribute of a clip, or `fallback` when the clip lacks it.
INT ClipAttribute(IClip* clip, const WCHAR* name, INT fallback);
LONGLONG TrimIn(IClip* clip);
LONGLONG TrimOut(IClip* clip);
// Sets both trims of a clip in the order the engine accepts (trim-in never above trim-out).
void SetTrims(IClip* clip, LONGLONG trimIn, LONGLONG trimOut);

void AddClipToGroup(ClipGroup& group, IClip* clip, LONGLONG position, INT track);
// A new instance of a template group over clones of its clips, without its placeholder and its
// captions; null when a clone cannot be made.
std::unique_ptr<ClipGroup> CloneGroup(ClipGroup& templateGroup);
void InsertGroup(ClipGroup& group, const TrackList& tracks);
void RemoveGroup(ClipGroup& group, const TrackList& tracks);
void PlaceGroup(ClipGroup& group, LONGLONG time, const TrackList& tracks);
void StampGroupId(ClipGroup& group, INT id);
const GroupEntry* GetContentEntry(ClipGroup& group);
ComPtr<IClip> GetFirstTrackClip(ClipGroup& group);
LONGLONG GetSeekOffset(ClipGroup& group);

ClipGroup* FindGroupAt(const GroupList& groups, LONGLONG time);
ClipGroup* NextPoolGroup(const GroupList& templateGroups, INT groupIndex);
ClipGroup* NextCaptionPoolGroup(const GroupList& templateGroups, INT groupIndex);
ClipGroup* CaptionGroupAfter(const GroupList& templateGroups, INT groupIndex);
ClipGroup* CaptionGroupBefore(const GroupList& templateGroups, INT groupIndex);
bool ValidateGroups(const GroupList& templateGroups);

// Stable sort by GroupType, then start; each group's next group becomes the one after it.
void SortTemplateGroups(GroupList& templateGroups);
// The track of `index`, or null when the list has no such track.
ITrack* TrackAt(const TrackList& tracks, INT index);
