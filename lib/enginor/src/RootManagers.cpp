#include "RootManagers.h"

#include "asseta/Asseta.h"

ComPtr<IMoxResourceMgr> RootManager(INT type) {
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
