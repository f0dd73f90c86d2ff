#include "PreviewVideo.h"

#include "base/resource/MediaFileInterfaces.h"
#include "mediary/Mediary.h"

IMoxResource* OpenPreviewVideo(const std::u16string& path) {
    IMoxResourceMgr* manager = nullptr;
    if (FAILED(CreateAVFileResourceMgrInstance(reinterpret_cast<void**>(&manager)))) return nullptr;
    IAVFileResourceMgr* mediaFiles = nullptr;
    const HRESULT asked =
        manager->QueryInterface(IID_IAVFileResourceMgr, reinterpret_cast<void**>(&mediaFiles));
    manager->Release();
    if (FAILED(asked)) return nullptr;
    IAVFileResource* video = nullptr;
    const HRESULT made = mediaFiles->CreateFromFile(path.c_str(), &video);
    mediaFiles->Release();
    if (FAILED(made) || !video) return nullptr;
    // Kept as the resource the template plays; the file resource's reference passes to it.
    return video;
}
