// The link between a picture or video clip and its slot of a theme's frame metadata, as a
// timeline file keeps it. The project service binds a photo's sub-picture to its slot when it lays
// a project out and records the binding on the clip in two integer attributes: "FrameID" (the
// slot's group in the metadata file) and "MetaDataOffset" (the background video's frame that the
// clip's first frame lies on; -1 once the binding is undone). Reading a file, the engine binds
// such clips again itself, so a project file renders the same without the project service.
// Files without "MetaDataOffset" leave their clips unbound, as before.
#pragma once

#include "TimelineFile.h"

inline constexpr const WCHAR* kAttrFrameId = u"FrameID";
inline constexpr const WCHAR* kAttrMetaDataOffset = u"MetaDataOffset";

// The frame metadata of a background video lies beside it under this name.
inline constexpr const char16_t* kFrameMetaDataFile = u"VideoData.flg";

// Binds the sub-picture of every visual clip that carries both attributes to its group of the
// frame metadata file beside the track-0 video showing at the clip's start. False when a clip
// that carries them cannot be bound (it then draws as an unbound clip).
bool LinkFrameMetaData(TimelineDescription& description);
