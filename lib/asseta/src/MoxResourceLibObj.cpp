/*
 * Builds the resource managers, keeps them in one ordered list and hands them out by index.
 * Initialize finds the resource folder, then passes each manager's create result and folder to
 * AddManager, which appends only those that accept their folder. One mutex guards the list and the
 * initialised flag, so a long Initialize holds up GetCount and GetManager. ReleaseManagers empties
 * the list from the back, for Finalize and the destructor. Listener calls bypass the list and go
 * to the media-file library.
 */
#include "MoxResourceLibObj.h"

#include <optional>

#include "ResourceFolder.h"
#include "base/com/Guid.h"
#include "base/com/Trace.h"
#include "fxomat/Fxomat.h"
#include "kinetra/Kinetra.h"
#include "mediary/Mediary.h"
#include "overlet/Overlet.h"
#include "patternum/Patternum.h"
#include "scrivel/Scrivel.h"
#include "win/codepage.h"
#include "win/guard.h"

namespace fs = std::filesystem;

namespace {

std::u16string Wide(const fs::path& path, bool trailingSlash) {
    std::u16string text;
    win::DecodeUtf8(path.string(), text);
    if (trailingSlash && (text.empty() || text.back() != u'/')) text += u'/';
    return text;
}

// A manager made by a library's create function, as IMoxResourceMgr.
template <class Create>
HRESULT MakeManager(Create create, ComPtr<IMoxResourceMgr>& manager) {
    // This first reference is dropped on return, so only the one in manager remains. When the
    // create call fails, manager is left untouched.
    ComPtr<IUnknown> made;
    HRESULT result = create(made.PutVoid());
    if (SUCCEEDED(result)) result = made.As(IID_IMoxResourceMgr, manager);
    return result;
}

ComPtr<IEventHandle> MediaFileEvents() {
    ComPtr<IUnknown> manager;
    ComPtr<IEventHandle> events;
    if (SUCCEEDED(CreateAVFileResourceMgrInstance(manager.PutVoid())))
        manager.As(IID_IEventHandle, events);
    return events;
}

}  // namespace

CMoxResourceLibObj::~CMoxResourceLibObj() {
    ReleaseManagers();
}

HRESULT CMoxResourceLibObj::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_IMoxResourceLib))
        return HandOutInterface(static_cast<IMoxResourceLib*>(this), out);
    if (IsSameGuid(iid, IID_IEventHandle))
        return HandOutInterface(static_cast<IEventHandle*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CMoxResourceLibObj::Initialize() {
    return win::GuardedCall([&] {
        // The mutex is not recursive: a manager that called back into GetCount or GetManager from
        // its own Initialize, on this thread, would deadlock.
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_initialised) return S_FALSE;
        const fs::path beside = LibraryFolder();
        const std::optional<fs::path> folder = FindResourceFolder(beside / "Resource");
        if (!folder) {
            TRACE_LINE(u"no resource folder");
            return E_FAIL;
        }
        ComPtr<IMoxResourceMgr> manager;
        bool complete =
            AddManager(u"media files", manager,
                       MakeManager(CreateAVFileResourceMgrInstance, manager), *folder, true);
        // The &= evaluates its right side even when complete is already false, so one failed
        // manager does not keep the later ones from being made.
        complete &= AddManager(u"captions", manager, MakeManager(CreateScrivelInstance, manager),
                               *folder / "Caption");
        complete &=
            AddManager(u"effects", manager, MakeManager(CreateEffectMgrInstance, manager), *folder);
        complete &=
            AddManager(u"motions", manager, MakeManager(CreateMotionResMgrInstance, manager),
                       *folder / "Motion");
        complete &= AddSubPictureManagers(*folder, beside);
        complete &=
            AddManager(u"templates", manager, MakeManager(CreateKQTemplateMgrInstance, manager),
                       beside / "Templates");
        complete &= AddPhotoFrameManager(beside);
        // Set even when managers were left out: a further Initialize does not retry them until
        // Finalize has run.
        m_initialised = true;
        return complete ? S_OK : S_FALSE;
    });
}

bool CMoxResourceLibObj::AddManager(const char16_t* name, const ComPtr<IMoxResourceMgr>& manager,
                                    HRESULT made, const fs::path& folder, bool trailingSlash) {
    // The create result has to be checked as well as the pointer: Initialize reuses one pointer,
    // so after a failed create it still holds the previous manager, which would be added a second
    // time.
    if (FAILED(made) || !manager) {
        TRACE_LINE(u"the manager of %s cannot be made: %08X", name, made);
        return false;
    }
    const std::u16string path = Wide(folder, trailingSlash);
    const HRESULT initialised = manager->Initialize(path.c_str());
    if (FAILED(initialised)) {
        TRACE_LINE(u"the manager of %s refused %s: %08X", name, path.c_str(), initialised);
        return false;
    }
    m_managers.push_back(manager);
    return true;
}

bool CMoxResourceLibObj::AddSubPictureManagers(const fs::path& resources, const fs::path& beside) {
    ComPtr<IMoxResourceMgr> subPictures;
    bool complete =
        AddManager(u"sub-pictures", subPictures, MakeManager(CreateOverletInstance, subPictures),
                   resources / "SubPicture");
    ComPtr<ISubPicResourceMgr> own;
    ComPtr<IMaskResourceMgr> masks;
    ComPtr<IMoxResourceMgr> maskManager;
    // A sub-picture manager that was made but refused its folder is still asked for its masks.
    // Without one, E_FAIL makes AddManager trace and skip them.
    HRESULT made = subPictures ? subPictures.As(IID_ISubPicResourceMgr, own) : E_FAIL;
    if (SUCCEEDED(made)) made = own->GetMaskMgr(masks.Put());
    if (SUCCEEDED(made)) made = masks.As(IID_IMoxResourceMgr, maskManager);
    complete &= AddManager(u"masks", maskManager, made, beside / "Masks");
    return complete;
}

bool CMoxResourceLibObj::AddPhotoFrameManager(const fs::path& beside) {
    ComPtr<IMoxResourceMgr> frames;
    return AddManager(u"photo frames", frames, MakeManager(CreatePhotoFrameMgrInstance, frames),
                      beside / "PhotoFrame");
}

HRESULT CMoxResourceLibObj::Finalize() {
    return win::GuardedCall([&] {
        std::lock_guard<std::mutex> hold(m_lock);
        ReleaseManagers();
        m_initialised = false;
        return S_OK;
    });
}

// Callers hold m_lock, except the destructor. Going backwards clears the masks before the
// sub-picture manager they came from.
void CMoxResourceLibObj::ReleaseManagers() {
    while (!m_managers.empty()) {
        m_managers.back()->Clear();
        m_managers.pop_back();
    }
}

HRESULT CMoxResourceLibObj::GetCount(INT* count) {
    if (!count) return E_POINTER;
    std::lock_guard<std::mutex> hold(m_lock);
    *count = static_cast<INT>(m_managers.size());
    return S_OK;
}

HRESULT CMoxResourceLibObj::GetManager(INT index, IMoxResourceMgr** manager) {
    if (!manager) return E_POINTER;
    std::lock_guard<std::mutex> hold(m_lock);
    // The index is a position, not a type code: with all managers present, captions (type 2) are
    // at 1, and at 0 if media files were left out. An index that a Finalize has made stale since
    // GetCount also ends here.
    if (index < 0 || static_cast<std::size_t>(index) >= m_managers.size()) return E_INVALIDARG;
    return m_managers[static_cast<std::size_t>(index)].CopyTo(manager);
}

HRESULT CMoxResourceLibObj::Add(IEventListener* listener) {
    if (!listener) return E_FAIL;
    // The listener list is process-wide, so a manager fetched just for this call reaches it, even
    // before Initialize.
    const ComPtr<IEventHandle> events = MediaFileEvents();
    return events ? events->Add(listener) : E_FAIL;
}

HRESULT CMoxResourceLibObj::Remove(IEventListener* listener) {
    if (!listener) return E_FAIL;
    const ComPtr<IEventHandle> events = MediaFileEvents();
    return events ? events->Remove(listener) : E_FAIL;
}
