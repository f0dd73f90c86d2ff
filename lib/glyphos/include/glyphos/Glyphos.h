// Glyphos, the font and title renderer: lays out and draws styled multi-line titles with the
// system's fonts. The caption library makes one title manager per caption title item; the font
// list is the one process-wide library.
#pragma once

#include "glyphos/TitleInterfaces.h"

#define GLYPHOS_API __attribute__((visibility("default")))

extern "C" {

// A new title manager with one reference for the caller. E_POINTER for a null `out`,
// E_OUTOFMEMORY when it cannot be made.
GLYPHOS_API HRESULT CreateTitleManager(ITitleManager** out);

// The process-wide font library, started with the system fonts on first use, with one reference
// added for the caller. E_POINTER for a null `out`; E_OUTOFMEMORY when the font engine cannot
// start or the system has no font list.
GLYPHOS_API HRESULT GetFontLibrary(IFontLibrary** out);
}
