// The library's process-wide managers, each kept in its slot with a reference of the slot's own:
// the sub-picture manager and the photo-frame manager (handed out by the exports) and the mask
// manager (handed out by the sub-picture manager, dropped at its Clear).
#pragma once

#include "win/comlite.h"

namespace overlet {

// The manager as `iid` with a reference for the caller, made when missing (ProcessWide).
HRESULT HandOutSubPicManager(REFIID iid, void** out);
HRESULT HandOutPhotoFrameManager(REFIID iid, void** out);
HRESULT HandOutMaskManager(REFIID iid, void** out);

// Empties the mask manager's slot: the next request makes a new, empty one.
void DropMaskManager();
// Empties every slot (the library's unload).
void DropManagers();

}  // namespace overlet
