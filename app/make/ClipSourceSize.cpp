/*
 * Asks a clip's picture resource for its source size and returns a default, invalid QSize when the
 * clip is null, a step fails or a side is not positive.
 */
#include "make/ClipSourceSize.h"

#include "base/com/ComPtr.h"
#include "enginor/EngineInterfaces.h"
#include "overlet/OverletInterfaces.h"

QSize ClipSourceSize(IClip* clip) {
    ComPtr<IMoxResource> resource;
    ComPtr<ISubPicResource> subPicture;
    if (!clip || FAILED(clip->GetResource(resource.Put())) || !resource ||
        FAILED(resource.As(IID_ISubPicResource, subPicture)) || !subPicture)
        return {};
    INT width = 0;
    INT height = 0;
    if (FAILED(subPicture->GetSourceSize(&width, &height)) || width <= 0 || height <= 0) return {};
    return {width, height};
}
