/*
 * Holds one slot for each process-wide manager and forwards hand-out and drop requests to it, so
 * the rest of the library never touches the slots directly.
 */
#include "OverletManagers.h"

#include "MaskResourceMgrObj.h"
#include "OverletObj.h"
#include "PhotoFrameMgrObj.h"
#include "base/com/ProcessWide.h"

namespace overlet {

namespace {

ProcessWide<COverletObj> g_subPictures;
ProcessWide<CPhotoFrameMgrObj> g_photoFrames;
ProcessWide<CMaskResourceMgrObj> g_masks;

}  // namespace

HRESULT HandOutSubPicManager(REFIID iid, void** out) {
    return g_subPictures.HandOut(iid, out);
}

HRESULT HandOutPhotoFrameManager(REFIID iid, void** out) {
    return g_photoFrames.HandOut(iid, out);
}

HRESULT HandOutMaskManager(REFIID iid, void** out) {
    return g_masks.HandOut(iid, out);
}

void DropMaskManager() {
    g_masks.Release();
}

// Releasing the sub-picture slot can run that manager's Clear, which itself calls DropMaskManager,
// so the mask slot may already be empty.
void DropManagers() {
    g_subPictures.Release();
    g_photoFrames.Release();
    g_masks.Release();
}

}  // namespace overlet
