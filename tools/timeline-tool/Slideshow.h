// A slideshow built through the editing engine as the project bridge would build one: photos on
// the first picture track, each shown `slideMs` and overlapping the next by `overlapMs` (the
// cross-fade), each moved by one of the shipped motions in turn, with a caption template's text
// over the first slide, and optionally a music file on the music track over the slideshow's length,
// fading out at its end. The README's demo and the engine's benchmark render it.
#pragma once

#include <string>
#include <vector>

#include "enginor/Enginor.h"

struct SlideshowSpec {
    std::vector<std::u16string> photos;  // absolute paths
    LONGLONG slideMs = 4000;
    LONGLONG overlapMs = 1000;
    std::u16string caption;  // the first caption template's first title; none when empty
    std::u16string music;    // absolute path of a sound file; none when empty
    LONGLONG musicFadeOutMs = 2000;
};

// Puts the slideshow on the timeline, which must be empty. Needs the initialised resource
// library root (media files, motions, captions). The engine's or a manager's code when a clip
// cannot be made.
HRESULT BuildSlideshow(IEditService* service, ITimeline* timeline, const SlideshowSpec& spec);
