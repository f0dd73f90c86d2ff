// The managers of the process's resource library root as its users find them: the first
// manager of a type (MoxResourceMgrType), the way the project bridge walks the root. The editing
// engine and the tools that build timelines look managers up through it.
#pragma once

#include "asseta/Asseta.h"
#include "base/com/ComPtr.h"

// The first manager of `type` the root holds; none when it holds none (it was not initialised).
inline ComPtr<IMoxResourceMgr> FindRootManager(INT type) {
    ComPtr<IMoxResourceLib> root;
    if (FAILED(CreateMoxResourceLibInstance(root.PutVoid())) || !root) return {};
    INT count = 0;
    root->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResourceMgr> manager;
        INT own = -1;
        if (SUCCEEDED(root->GetManager(index, manager.Put())) &&
            SUCCEEDED(manager->GetType(&own)) && own == type)
            return manager;
    }
    return {};
}
