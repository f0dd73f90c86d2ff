// What project-tool prints of an open project: the storyboard the program shows and the clips
// the bridge laid out on each track of the engine timeline.
#pragma once

#include "hubrix/Hubrix.h"

namespace projecttool {

// One line per storyboard item: index, media type, file, group index and type, group time and
// length, slot length, preview time and mark.
void PrintStoryboard(IHubrix* hubrix);
// Each track with its clips: kind, position, trims, the template attributes, and for sound clips
// the fades and the volume.
void PrintTracks(IHubrix* hubrix);

}  // namespace projecttool
