// The resource library root as the tools start it, as the program does: over
// $QUELLARY_RESOURCE_DIR when set, else the user's resource folder, either seeded from the shipped
// one. The tools include it beside asseta/Asseta.h's library.
#pragma once

#include "asseta/Asseta.h"
#include "base/com/ComPtr.h"

namespace toolsupport {

// False when the root cannot be made or has no resource folder.
inline bool InitializeResources() {
    ComPtr<IMoxResourceLib> root;
    return SUCCEEDED(CreateMoxResourceLibInstance(root.PutVoid())) && root &&
           SUCCEEDED(root->Initialize());
}

}  // namespace toolsupport
