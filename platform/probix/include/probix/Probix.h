// Probix, the media-information library: deep copies of media-information records. The media
// information objects keep the copy MFIClone makes for as long as they live and hand it back to
// MFIRelease, so a record's memory is always made and freed by this library.
//
// The original library was reached by name; these are its two operations.
#pragma once

#include "base/media/MediaInfoRecords.h"

#define PROBIX_API __attribute__((visibility("default")))

extern "C" {

// A new, independent copy of `record` with copies of its program, stream and sub-picture arrays.
// Null for a null record, for a record whose counts are negative or whose arrays are missing
// behind positive counts, and when memory runs out.
PROBIX_API MediaInfoRecord* MFIClone(const MediaInfoRecord* record);

// Frees a copy made by MFIClone; null is ignored.
PROBIX_API void MFIRelease(MediaInfoRecord* record);
}
