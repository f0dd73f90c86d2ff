// CMoxResourceLibObj: the process-wide resource library root (asseta/Asseta.h).
#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

#include "asseta/Asseta.h"
#include "base/com/ComPtr.h"
#include "base/com/Unknown.h"

class CMoxResourceLibObj : public scombase::CUnknown, public IMoxResourceLib, public IEventHandle {
public:
    CMoxResourceLibObj() : CUnknown(nullptr) {}
    ~CMoxResourceLibObj() override;

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // IMoxResourceLib
    HRESULT Initialize() override;
    HRESULT Finalize() override;
    HRESULT GetCount(INT* count) override;
    HRESULT GetManager(INT index, IMoxResourceMgr** manager) override;

    // IEventHandle: the media-file manager's listener list.
    HRESULT Add(IEventListener* listener) override;
    HRESULT Remove(IEventListener* listener) override;

private:
    // Makes the manager, initialises it with `folder` and appends it; false (with a trace line)
    // when either fails.
    bool AddManager(const char16_t* name, const ComPtr<IMoxResourceMgr>& manager, HRESULT made,
                    const std::filesystem::path& folder, bool trailingSlash = false);
    // The sub-picture library's managers: sub-pictures with their masks, and the photo frames.
    bool AddSubPictureManagers(const std::filesystem::path& resources,
                               const std::filesystem::path& beside);
    bool AddPhotoFrameManager(const std::filesystem::path& beside);
    void ReleaseManagers();

    std::mutex m_lock;
    bool m_initialised = false;
    std::vector<ComPtr<IMoxResourceMgr>> m_managers;
};
