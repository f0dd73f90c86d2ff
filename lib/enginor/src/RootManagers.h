// The managers of the resource library root, found as the project bridge finds them: the first
// manager of a type. The engine never initialises the root; a root that was not initialised
// holds no manager.
#pragma once

#include "base/com/ComPtr.h"
#include "base/resource/ResourceInterfaces.h"

// The first manager of `type` (MoxResourceMgrType) the root holds; none when it holds none.
ComPtr<IMoxResourceMgr> RootManager(INT type);
