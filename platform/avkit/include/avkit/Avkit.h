// Avkit, the multimedia helper: its stream factory probes a media file into media information and
// makes the file's decoding streams (IMediaStreamFactory in base/resource/MediaFileInterfaces.h).
// Backed by FFmpeg: every container and codec that Debian's FFmpeg reads.
//
// The original library was reached by name; this is its one export.
#pragma once

#include "base/resource/MediaFileInterfaces.h"

#define AVKIT_API __attribute__((visibility("default")))

extern "C" {

// A new stream factory with one reference for the caller. E_POINTER for a null out-pointer,
// E_OUTOFMEMORY when it cannot be made.
AVKIT_API HRESULT CreateMediaStreamFactoryInstance(IMediaStreamFactory** factory);
}
