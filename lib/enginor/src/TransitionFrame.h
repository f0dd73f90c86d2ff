// The transitions between two overlapping clips of a track, computed by the transition manager:
// A' and B' are the canvas with the earlier, respectively the later clip drawn (both opaque),
// and the frame at `position` of `total` replaces the canvas. The manager is initialised once per
// process, when it lists no transition yet, with its log going to the trace line.
#pragma once

#include "ClipSettings.h"
#include "pixara/Pixara.h"

// `output` (of the size of both pictures) becomes the transition's frame. The transition is the
// later clip's, else the cross-fade (ID 0) with its own parameters. When the manager cannot
// compute it, the plain cut: A' before the middle, B' from it.
void ComputeTransitionFrame(PixImage* earlier, PixImage* later, PixImage* output,
                            const TransitionSettings& transition, INT position, INT total);
