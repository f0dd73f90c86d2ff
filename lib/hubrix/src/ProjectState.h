// What makes up one open project: the timeline it lives in, its template with the template's
// clip groups, default music and frame metadata, the tracks, the storyboard items with their used
// groups, and the background music. The service builds a new project in a state of its own and
// lets it take over only when it is complete, so a failed load leaves the open project as it was.
#pragma once

#include "BkAudioClipObj.h"
#include "ClipGroups.h"
#include "KQClipObj.h"
#include "framelog/MetaDataInterfaces.h"
#include "patternum/Patternum.h"

struct ProjectState {
    ComPtr<ITimeline> timeline;
    ComPtr<IKQTemplate> theme;
    TrackList tracks;
    std::vector<ComPtr<CKQClipObj>> storyboard;
    ComPtr<IClip> defaultMusic;  // the template's music, "Default" = 1; null without music
    GroupList templateGroups;    // sorted by GroupType, then start
    GroupList usedGroups;        // in storyboard order after every rebind
    ComPtr<IMetaDataFile> metadata;
    ComPtr<CKQBkAudioClipObj> music;
    bool hasMetaData = false;  // the template timeline's "MetaData" is non-zero

    ProjectState() = default;
    ProjectState(ProjectState&&) = default;
    ProjectState& operator=(ProjectState&&) = default;
    ~ProjectState() { Clear(); }

    // Releases everything but the timeline and the metadata flag. Items are unbound first, so
    // that an item the program still holds never reaches a destroyed group.
    void Clear();
};

// The tracks of a timeline as one list: the first list's, then the second's (a track whose
// request fails is left out).
TrackList BuildTrackList(ITimeline* timeline);
