// Scrivel, the caption library: caption templates, their title items, the caption plug-ins'
// effect table and the preview stream. The resource library root makes its manager.
#pragma once

#include "scrivel/CaptionInterfaces.h"

#define SCRIVEL_API __attribute__((visibility("default")))

extern "C" {
// A new caption manager's IScrivel with one reference for the caller. E_POINTER for a null out,
// E_OUTOFMEMORY when it cannot be made.
SCRIVEL_API HRESULT CreateScrivelInstance(void** out);
}
