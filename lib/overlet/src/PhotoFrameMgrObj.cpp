/*
 * Keeps photo frames in the order they were added and finds them again by index or GUID text.
 * Making and listing are separate steps: CreateFromFile returns a frame that GetResource and
 * GetByGUID find only after the caller has passed it to Add.
 */
#include "PhotoFrameMgrObj.h"

#include "PhotoFrameResourceObj.h"
#include "ResourceList.h"
#include "base/com/Bstr.h"
#include "win/guard.h"

HRESULT CPhotoFrameMgrObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_IMoxResourceMgr, static_cast<IMoxResourceMgr*>(this)},
                                 {IID_IPhotoFrameMgr, static_cast<IPhotoFrameMgr*>(this)}});
}

HRESULT CPhotoFrameMgrObj::Initialize(LPCWSTR folder) {
    return folder ? S_OK : E_FAIL;
}

HRESULT CPhotoFrameMgrObj::Clear() {
    m_frames.clear();
    return S_OK;
}

HRESULT CPhotoFrameMgrObj::GetCount(INT* count) {
    return CountOf(m_frames, count);
}

HRESULT CPhotoFrameMgrObj::GetResource(INT index, IMoxResource** resource) {
    return ResourceAt(m_frames, index, resource);
}

HRESULT CPhotoFrameMgrObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = RESMGR_PHOTO_FRAMES;
    return S_OK;
}

// The empty folder argument leaves just the program's own frame folder to search besides the path
// as given. Detach passes the reference on to the caller.
HRESULT CPhotoFrameMgrObj::CreateFromFile(LPCWSTR path, IPhotoFrameResource** frame) {
    if (!path || !frame) return E_FAIL;
    return win::GuardedCall([&] {
        ComPtr<CPhotoFrameResourceObj> made =
            CPhotoFrameResourceObj::MakeFromFile(path, CPhotoFrameResourceObj::SearchFolders({}));
        if (!made) return E_FAIL;
        *frame = made.Detach();
        return S_OK;
    });
}

// Compares the text exactly, case included; the first match in list order wins.
HRESULT CPhotoFrameMgrObj::GetByGUID(LPCWSTR guid, IPhotoFrameResource** frame) {
    if (!guid || !frame) return E_FAIL;
    for (const ComPtr<IPhotoFrameResource>& listed : m_frames) {
        Bstr text;
        if (SUCCEEDED(listed->GetGUID(text.Put())) && text.View() == guid)
            return listed.CopyTo(frame);
    }
    return E_FAIL;
}

// No check for duplicates: a frame added twice is counted twice.
HRESULT CPhotoFrameMgrObj::Add(IPhotoFrameResource* frame) {
    if (!frame) return E_FAIL;
    return win::GuardedCall([&] {
        m_frames.emplace_back(frame);
        return S_OK;
    });
}
