// Enginor, the editing engine: the edit service with its timelines, tracks and clips, and the
// timeline files of templates and projects (docs/timeline-format.md). The project bridge binds
// it by its two functions (ordinal -> name):
//   1 -> EngCreateEditService
//   2 -> EngSetTemplateLoading
// Captions come from the caption manager of the resource library root (asseta/Asseta.h), which
// the program initialises; the engine never initialises the root.
#pragma once

#include "enginor/EngineInterfaces.h"

#define ENGINOR_API __attribute__((visibility("default")))

extern "C" {
// A new edit service with one reference for the caller. E_POINTER for null, E_OUTOFMEMORY.
ENGINOR_API HRESULT EngCreateEditService(IEditService** service);
// 1 before and 0 after a template's timeline is loaded: meanwhile clips make no thumbnails.
// Process-wide; S_OK.
ENGINOR_API HRESULT EngSetTemplateLoading(INT loading);
}
