// Kinetra, the motion library: pan, zoom, rotate and corner-warp motions identified by GUID, the
// shipped and the user's motions with their index file "MotionMgr.xml", and the drawing of frame
// i of n of a picture moved by a motion. Its one export hands out the process-wide manager.
//
// Loading the library starts the image library; unloading it stops the image library again.
#pragma once

#include "kinetra/MotionInterfaces.h"

#define KINETRA_API __attribute__((visibility("default")))

extern "C" {

// The process-wide motion manager as IMoxResourceMgr, with one reference for the caller (query
// it for IMotionResMgr). Every call answers the same manager. E_POINTER for a null out-pointer.
KINETRA_API HRESULT CreateMotionResMgrInstance(void** out);
}
