// Cutmark, the scene library: its thumbnail extractor picks the frame of a video stream that
// stands for the video (IThumbExtractor in base/resource/MediaFileInterfaces.h).
//
// The original library was reached by ordinal; here it is exported by name:
//
//   ordinal   exported name
//   102       CreateThumbExtractor
#pragma once

#include "base/resource/MediaFileInterfaces.h"

#define CUTMARK_API __attribute__((visibility("default")))

extern "C" {

// A new thumbnail extractor with one reference for the caller. E_POINTER for a null out-pointer,
// E_OUTOFMEMORY when it cannot be made.
CUTMARK_API HRESULT CreateThumbExtractor(IThumbExtractor** extractor);
}
