// The nine tracks of every timeline: index -> type 0: background; 1-3: picture; 4-5: caption;
// 6-7: music; 8: clip sound. The video list holds tracks 0-5, the audio list tracks 6-8.
#pragma once

#include "enginor/EngineInterfaces.h"

inline constexpr INT kTrackCount = 9;
inline constexpr INT kVideoTrackCount = 6;

inline constexpr INT TrackTypeAt(INT index) {
    if (index == 0) return TRACK_BACKGROUND;
    if (index <= 3) return TRACK_PICTURE;
    if (index <= 5) return TRACK_CAPTION;
    if (index <= 7) return TRACK_MUSIC;
    return TRACK_CLIP_SOUND;
}
