// The library's exports: the process-wide template manager and the rule for a usable theme folder,
// with its reason in words.
#include <new>

#include "KQTemplateMgrObj.h"
#include "TemplateValidity.h"
#include "base/com/Bstr.h"
#include "patternum/Patternum.h"
#include "win/codepage.h"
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

extern "C" HRESULT CheckTemplateFolder(LPCWSTR folder) {
    if (!folder) return E_POINTER;
    return win::GuardedCall([&] { return CheckTemplateFiles(folder); });
}

extern "C" HRESULT FindTemplateFault(LPCWSTR folder, BSTR* file) {
    if (!folder || !file) return E_POINTER;
    *file = nullptr;
    return win::GuardedCall([&] {
        std::u16string missing;
        const HRESULT usable = CheckTemplateFiles(folder, &missing);
        *file = Bstr(missing).Detach();
        return usable;
    });
}

extern "C" HRESULT ExplainTemplateFolder(LPCWSTR folder, BSTR* reason) {
    if (!folder || !reason) return E_POINTER;
    *reason = nullptr;
    Bstr file;
    const HRESULT usable = FindTemplateFault(folder, file.Put());
    return win::GuardedCall([&] {
        *reason = Bstr(TemplateFaultText(usable, file.View())).Detach();
        return usable;
    });
}
