// Making clips: over a caller's resource (IEditService::CreateClip), as a clone, or from the
// settings a timeline file gave. The libraries behind the resources are called here, so none of
// these runs under the engine's lock.
#pragma once

#include "ClipSettings.h"
#include "EngineShared.h"

HRESULT CreateClipFromDesc(const EngineSharedPtr& shared, const ClipDesc& desc, IClip** clip);

// A clip with the settings' values, its own caption clone and, for pictures and videos, a new
// sub-picture of the same media loaded from the settings' one's description.
HRESULT CloneClip(const EngineSharedPtr& shared, ClipSettings settings, IClip** clip);

// A clip that takes the settings as they are.
HRESULT NewClip(const EngineSharedPtr& shared, ClipSettings settings, IClip** clip);

// Puts the media file under the settings: its length, and for pictures and videos a new
// sub-picture with the source's size. The sub-picture library's code when that cannot be made.
HRESULT AttachMediaFile(ClipSettings& settings, IAVFileResource* media);

// The file's length in milliseconds (0 when it is not known).
LONGLONG MediaFileLength(IAVFileResource* media);
