// Overlet, the sub-picture library: picture-in-picture overlays (a picture or video inside the
// frame, with flip, colour key, mask, border, photo frame, shadow, glare and a motion or a
// placement quad), the mask library and the photo frames. The resource library root makes the
// managers through the two exports below, initialises them with its folders and hands them out
// by their type codes (5 sub-pictures, 6 masks through GetMaskMgr, 8 photo frames).
//
// Folders: the sub-picture root is "Resource/SubPicture" (its settings are read from
// "Resource/MoxResourceLib.xml"); the program folder holds "Masks/", "PhotoFrame/" and
// "PiPObject/Default.jpg" (the canvas of previews). Loading the library starts the image
// library; unloading it stops the image library again.
#pragma once

#include "overlet/OverletInterfaces.h"

#define OVERLET_API __attribute__((visibility("default")))

extern "C" {

// The process-wide sub-picture manager as IMoxResourceMgr, with one reference for the caller
// (query it for ISubPicResourceMgr). Every call answers the same manager. E_POINTER for a null
// out-pointer, E_OUTOFMEMORY when it cannot be made.
OVERLET_API HRESULT CreateOverletInstance(void** out);

// The process-wide photo-frame manager as IMoxResourceMgr (query it for IPhotoFrameMgr), as
// CreateOverletInstance.
OVERLET_API HRESULT CreatePhotoFrameMgrInstance(void** out);
}
