// CPhotoFrameMgrObj: the process-wide photo-frame manager (CreatePhotoFrameMgrInstance, manager
// type 8): a list of frames filled by Add, and the making of frames from picture files. Its
// Initialize reads nothing: the program lists frames itself. Used from one thread (plain
// reference count, no lock).
#pragma once

#include <vector>

#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "overlet/OverletInterfaces.h"

class CPhotoFrameMgrObj : public IPhotoFrameMgr, public CBaseObject {
public:
    CPhotoFrameMgrObj() = default;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT Initialize(LPCWSTR folder) override;
    HRESULT Clear() override;
    HRESULT GetCount(INT* count) override;
    HRESULT GetResource(INT index, IMoxResource** resource) override;
    HRESULT GetType(INT* type) override;
    HRESULT CreateFromFile(LPCWSTR path, IPhotoFrameResource** frame) override;
    HRESULT GetByGUID(LPCWSTR guid, IPhotoFrameResource** frame) override;
    HRESULT Add(IPhotoFrameResource* frame) override;

private:
    ~CPhotoFrameMgrObj() override = default;

    std::vector<ComPtr<IPhotoFrameResource>> m_frames;
};
