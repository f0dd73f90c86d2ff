/*
 * Reaches the media-file and motion managers through their creation functions and turns failures
 * into empty pointers, so callers test the pointer rather than an HRESULT. OpenMediaFile builds on
 * MediaFileManager, while CloneOfMotion searches the motion list itself.
 */
#include "NeighbourManagers.h"

#include "base/com/Bstr.h"
#include "kinetra/Kinetra.h"

ComPtr<IAVFileResourceMgr> MediaFileManager() {
    ComPtr<IMoxResourceMgr> manager;
    ComPtr<IAVFileResourceMgr> media;
    if (SUCCEEDED(CreateAVFileResourceMgrInstance(manager.PutVoid())))
        manager.As(IID_IAVFileResourceMgr, media);
    return media;
}

ComPtr<IMoxResource> OpenMediaFile(const std::u16string& path) {
    ComPtr<IAVFileResourceMgr> media = MediaFileManager();
    ComPtr<IAVFileResource> file;
    ComPtr<IMoxResource> resource;
    if (media && !path.empty() && SUCCEEDED(media->CreateFromFile(path.c_str(), file.Put())) &&
        file)
        file.As(IID_IMoxResource, resource);
    return resource;
}

ComPtr<IMotionResource> CloneOfMotion(std::u16string_view guid) {
    ComPtr<IMoxResourceMgr> manager;
    if (FAILED(CreateMotionResMgrInstance(manager.PutVoid()))) return {};
    // Starts at 0 so that the loop does not run when GetCount fails without writing a count.
    INT count = 0;
    manager->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> resource;
        ComPtr<IMotionResource> motion;
        Bstr text;
        // An entry that fails at one of these steps is passed over, so it does not hide a later
        // match.
        if (FAILED(manager->GetResource(index, resource.Put())) ||
            FAILED(resource.As(IID_IMotionResource, motion)) ||
            FAILED(motion->GetGUID(text.Put())) || text.View() != guid)
            continue;
        ComPtr<IMotionResource> clone;
        // The first match ends the search; if its Clone yields nothing, the caller gets an empty
        // pointer.
        motion->Clone(clone.Put());
        return clone;
    }
    return {};
}
