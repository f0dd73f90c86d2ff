// The storyboard layout: binding the used clip groups to the storyboard items (Rebind) and laying
// the project out on its timeline (ApplyTimings): each item's group right after the previous one,
// the item's content timed inside its group, the template's background video joined across groups
// that follow each other as in the template, and the music fitted to the total length.
#pragma once

#include "ProjectState.h"

// Matches the used groups to the items by position, captions and media separately, and rebuilds
// the used groups in storyboard order. With `removal`, groups no item takes leave the tracks and
// are destroyed; without, they stay at the front of the list and in the tracks.
void Rebind(ProjectState& project, bool removal);
// Times, places and joins every item in storyboard order, then fits the music; the total length.
LONGLONG ApplyTimings(ProjectState& project);
// The item's offset inside its group and its slot length (from the frame metadata when the
// template has it), then ApplyGroup.
void ComputeTiming(ProjectState& project, CKQClipObj& item);
// Joins the background clips (track 0) of runs of items that follow each other as in the
// template into the first item's clip.
void MergeBackground(ProjectState& project);
