// The media library (libAvkit.so, over FFmpeg) as the media-file library reaches it: loaded from
// the program folder when the first video or sound is opened, so that a process that only handles
// pictures never maps FFmpeg and its codecs.
#pragma once

#include "base/resource/MediaFileInterfaces.h"

// A new stream factory of the media library with one reference for the caller; E_FAIL (with a
// trace line) when the library cannot be loaded, else the library's own result.
HRESULT CreateStreamFactory(IMediaStreamFactory** factory);
