// The library's one export: the process-wide template manager.
#include <new>

#include "KQTemplateMgrObj.h"
#include "patternum/Patternum.h"
#include "win/guard.h"

namespace {
// Holds one reference of its own: the manager lives until the process ends. A plain pointer
// rather than a holder, so that no static destructor releases it while the process exits.
CKQTemplateMgrObj* processManager = nullptr;
}  // namespace

extern "C" HRESULT CreateKQTemplateMgrInstance(void** out) {
    if (!out) return E_FAIL;
    return win::GuardedCall([&] {
        if (!processManager) {
            auto* created = new (std::nothrow) CKQTemplateMgrObj;
            if (!created) return E_OUTOFMEMORY;
            created->AddRef();
            processManager = created;
        }
        return processManager->QueryInterface(IID_IKQTemplateMgr, out);
    });
}
