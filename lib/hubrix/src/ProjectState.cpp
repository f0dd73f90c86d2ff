/*
 * Empties a project's state, leaving its timeline in place, and flattens a timeline's tracks into
 * a single list.
 */
#include "ProjectState.h"

void ProjectState::Clear() {
    for (const ComPtr<CKQClipObj>& item : storyboard) item->Unbind();
    templateGroups.clear();
    usedGroups.clear();
    defaultMusic.Reset();
    music.Reset();
    storyboard.clear();
    theme.Reset();
    tracks.clear();
    metadata.Reset();
}

TrackList BuildTrackList(ITimeline* timeline) {
    TrackList tracks;
    if (!timeline) return tracks;
    // Video goes first, so with two video and three audio tracks the audio starts at position 2.
    for (bool video : {true, false}) {
        ComPtr<ITrackList> list;
        const HRESULT hr =
            video ? timeline->GetVideoTracks(list.Put()) : timeline->GetAudioTracks(list.Put());
        INT count = 0;
        // A list that fails is passed over; the other is still collected.
        if (FAILED(hr) || !list || FAILED(list->GetCount(&count))) continue;
        for (INT index = 0; index < count; ++index) {
            ComPtr<ITrack> track;
            // A skipped track leaves no gap: later ones move down a position.
            if (list->GetTrack(index, track.Put()) == S_OK && track) tracks.push_back(track);
        }
    }
    return tracks;
}
