/*
 * Gets the media-file manager, asks it for its file interface and has that make a resource for the
 * path. A failure at any step gives an empty pointer, which CreateMediaStream answers with E_FAIL.
 */
#include "PreviewVideo.h"

#include "base/resource/MediaFileInterfaces.h"
#include "mediary/Mediary.h"

ComPtr<IMoxResource> OpenPreviewVideo(const std::u16string& path) {
    ComPtr<IMoxResourceMgr> manager;
    ComPtr<IAVFileResourceMgr> mediaFiles;
    if (FAILED(CreateAVFileResourceMgrInstance(manager.PutVoid())) ||
        FAILED(manager.As(IID_IAVFileResourceMgr, mediaFiles)))
        return nullptr;
    ComPtr<IAVFileResource> video;
    if (FAILED(mediaFiles->CreateFromFile(path.c_str(), video.Put())) || !video) return nullptr;
    // Kept as the resource the template plays.
    return ComPtr<IMoxResource>(video.Get());
}
