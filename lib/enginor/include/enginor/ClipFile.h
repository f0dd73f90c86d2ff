// The media file a clip of a timeline reads, for telling whether an output would be written over
// a file the timeline uses (the project service, timeline-tool).
#pragma once

#include <string>

#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/resource/MediaFileInterfaces.h"
#include "enginor/EngineInterfaces.h"
#include "overlet/OverletInterfaces.h"

// The path of the media file `clip` plays: a sound clip's own media-file resource, or the source
// of a picture's or video's sub-picture; empty for a clip that reads no file (a caption, a
// colour).
inline std::u16string ClipMediaFile(IClip* clip) {
    ComPtr<IMoxResource> resource;
    if (!clip || FAILED(clip->GetResource(resource.Put())) || !resource) return {};
    ComPtr<IAVFileResource> file;
    if (FAILED(resource.As(IID_IAVFileResource, file))) {
        ComPtr<ISubPicResource> subPicture;
        ComPtr<IMoxResource> source;
        if (FAILED(resource.As(IID_ISubPicResource, subPicture)) ||
            FAILED(subPicture->GetSource(source.Put())) || !source ||
            FAILED(source.As(IID_IAVFileResource, file)))
            return {};
    }
    Bstr path;
    if (FAILED(file->GetFilePath(path.Put()))) return {};
    return path.Text();
}
