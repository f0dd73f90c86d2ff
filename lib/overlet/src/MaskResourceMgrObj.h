// CMaskResourceMgrObj: the process-wide mask manager. Its list holds the masks of a mask folder,
// the empty mask first: every "<name>.png" there but the "...Thumb.png" pictures (their
// thumbnails), with "No Mask.png" standing for the empty mask. The sub-picture manager hands it
// out (GetMaskMgr) and drops it at its Clear; the sub-picture reader makes saved masks again
// through CreateFromFile. Used from one thread (no lock).
#pragma once

#include <vector>

#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "overlet/OverletInterfaces.h"

class CMaskResourceMgrObj : public IMaskResourceMgr, public CBaseObject {
public:
    CMaskResourceMgrObj() = default;
    ~CMaskResourceMgrObj() override = default;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT Initialize(LPCWSTR folder) override;
    HRESULT Clear() override;
    HRESULT GetCount(INT* count) override;
    HRESULT GetResource(INT index, IMoxResource** resource) override;
    HRESULT GetType(INT* type) override;
    HRESULT CreateFromFile(LPCWSTR path, IMaskResource** mask) override;
    HRESULT Add(IMaskResource* mask) override;

private:
    static bool IsEmptyMask(IMaskResource* mask);

    std::vector<ComPtr<IMaskResource>> m_masks;
};
