// Asseta, the resource library root: it finds the resource folder, makes and initialises the
// resource managers of the libraries in a fixed order and hands them out by index. The program
// initialises the one process-wide root at start-up and finalises it at exit; the project bridge
// and the editing engine walk the same root for the managers they need (they never initialise
// it).
//
// The resource folder is $QUELLARY_RESOURCE_DIR when set, else the user's copy
// $XDG_DATA_HOME/Quellary/Resource/ ($HOME/.local/share when XDG_DATA_HOME is unset). Either is
// made when missing and seeded from the shipped Resource/ folder beside libAsseta.so: missing
// files are copied, and plug-in modules ("*.so") also when they differ from the shipped ones, so
// an update never runs an old plug-in. Files the user changed are otherwise kept.
//
// Managers, in this order (type code, library, what Initialize is given):
//   0 media files (Mediary, the resource folder with a trailing '/'),
//   2 captions (Scrivel, <folder>/Caption), 3 effects (Fxomat, the resource folder),
//   4 motions (Kinetra, <folder>/Motion), 5 sub-pictures (Overlet, <folder>/SubPicture),
//   6 masks (the sub-picture manager's mask manager, Masks/ beside libAsseta.so),
//   7 theme templates (Patternum, Templates/ beside libAsseta.so),
//   8 photo frames (Overlet, PhotoFrame/ beside libAsseta.so).
// There is no type 1: transitions are listed by the transition library itself.
#pragma once

#include "base/resource/ResourceInterfaces.h"
#include "win/comlite.h"

#define ASSETA_API __attribute__((visibility("default")))

inline constexpr IID IID_IMoxResourceLib = MakeGuid("1ABA829B-2EA0-4032-96B0-C36F4984F686");

// The root. It also answers IEventHandle, which adds and removes listeners of the media-file
// manager's process-wide list: a listener added before Initialize hears every listed media file
// that has gone missing (EVENT_MEDIA_FILE_MISSING). The root may be walked from any thread; its
// operations are serialised by a lock of its own.
struct IMoxResourceLib : IUnknown {
    // Finds (and seeds) the resource folder and initialises every manager. A manager that cannot
    // be made or initialised is left out with a trace line, and the answer is then S_FALSE.
    // E_FAIL when there is no resource folder (no manager is made); S_FALSE, changing nothing,
    // when the root is already initialised.
    virtual HRESULT Initialize() = 0;
    // Clears and releases the managers in the reverse order; the count becomes 0 and the root may
    // be initialised again. S_OK.
    virtual HRESULT Finalize() = 0;
    // The number of managers held (0 before Initialize). E_POINTER for null.
    virtual HRESULT GetCount(INT* count) = 0;
    // Manager `index` with a reference for the caller. E_POINTER for a null out-pointer,
    // E_INVALIDARG for an index outside 0..count-1; nothing is written then.
    virtual HRESULT GetManager(INT index, IMoxResourceMgr** manager) = 0;
};

extern "C" {
// The process-wide root (as IMoxResourceLib, void** for the callers that bind it by name) with a
// reference for the caller; every call answers the same root. E_POINTER for a null out-pointer,
// E_OUTOFMEMORY when it cannot be made.
ASSETA_API HRESULT CreateMoxResourceLibInstance(void** out);
}
