// Gyrette's soft-edge wipe: while entering, the title is uncovered from its left edge with a soft
// band fading out its leading edge; while leaving, it is covered from its left edge with a soft
// band fading in its trailing edge. Used by the turn renderer in mode SoftEdge.
#pragma once

#include "captionfx/EffectWeight.h"
#include "captionfx/PictureView.h"

// Copy columns shown, [from, to), and the soft band, [start, end), of a copy `width` pixels wide
// at the phase's weight g; the band is e = trunc(0.3 width) wide at most.
struct SoftEdgeBand {
    INT from = 0;
    INT to = 0;
    INT start = 0;
    INT end = 0;
};

// For the entering and the leaving phase (at rest the title is drawn whole).
SoftEdgeBand FindSoftEdgeBand(INT width, EffectPhase phase, long double g);

// Draws the shown columns of the copy with its top-left corner at frame position (x, y),
// clipped as the title blend is. With D = copy alpha / 255, times the band's ramp inside the
// band, each colour byte becomes trunc(D s + d (1 - D)), computed exactly, and a frame pixel of
// alpha 0 takes trunc(copy alpha x D); other frame alphas stay. No global opacity.
void WipeTitle(const PictureView& frame, const PictureView& copy, INT x, INT y,
               const SoftEdgeBand& band, EffectPhase phase);
