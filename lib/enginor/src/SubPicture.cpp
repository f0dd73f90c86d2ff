/*
 * Makes the sub-picture kept in a clip's settings and moves its state in and out as text. Making
 * one looks up the library's manager afresh on each call, while describing and loading go through
 * the ISerialize of the sub-picture itself. Copying chains these steps: take the old text, make a
 * new sub-picture, load the text into it.
 */
#include "SubPicture.h"

#include "RootManagers.h"
#include "base/com/Bstr.h"
#include "base/com/Trace.h"

namespace {

// The sub-picture manager the resource library root holds (type 5); none when it holds none.
ComPtr<ISubPicResourceMgr> SubPictureManager() {
    ComPtr<ISubPicResourceMgr> subPictures;
    const ComPtr<IMoxResourceMgr> manager = RootManager(RESMGR_SUBPICTURES);
    if (manager) manager.As(IID_ISubPicResourceMgr, subPictures);
    return subPictures;
}

// Gives an empty pointer both for a null sub-picture and for one without ISerialize, so callers
// need a single test.
ComPtr<ISerialize> SerializeOf(ISubPicResource* subPicture) {
    ComPtr<ISerialize> serialize;
    if (subPicture) subPicture->QueryInterface(IID_ISerialize, serialize.PutVoid());
    return serialize;
}

}  // namespace

HRESULT MakeSubPicture(ClipSettings& settings) {
    const ComPtr<ISubPicResourceMgr> manager = SubPictureManager();
    if (!manager) {
        TRACE_LINE(u"the resource library root holds no sub-picture manager");
        return E_FAIL;
    }
    ComPtr<IMoxResource> made;
    HRESULT result = manager->CreateFromResource(settings.media.Get(), made.Put());
    ComPtr<ISubPicResource> subPicture;
    // Each step runs only if the one before succeeded, so no empty pointer is used. The settings
    // are written after the last check, so a failure leaves them untouched.
    if (SUCCEEDED(result)) result = made.As(IID_ISubPicResource, subPicture);
    if (SUCCEEDED(result)) result = subPicture->SetSizeRatio(1.0, 1.0);
    if (FAILED(result)) return result;
    INT width = 0;
    INT height = 0;
    subPicture->GetSourceSize(&width, &height);
    settings.subPicture = subPicture;
    settings.sourceWidth = width;
    settings.sourceHeight = height;
    return S_OK;
}

HRESULT CopySubPicture(ClipSettings& settings) {
    std::u16string description;
    // The text must be taken first, because MakeSubPicture overwrites settings.subPicture. If only
    // the final load fails, the settings already hold the new sub-picture.
    HRESULT result = DescribeSubPicture(settings.subPicture.Get(), description);
    if (SUCCEEDED(result)) result = MakeSubPicture(settings);
    if (SUCCEEDED(result)) result = LoadSubPicture(settings.subPicture.Get(), description);
    return result;
}

HRESULT DescribeSubPicture(ISubPicResource* subPicture, std::u16string& description) {
    const ComPtr<ISerialize> serialize = SerializeOf(subPicture);
    if (!serialize) return E_FAIL;
    Bstr text;
    const HRESULT saved = serialize->Save(text.Put(), 0);
    if (FAILED(saved)) return saved;
    description = text.Text();
    return S_OK;
}

HRESULT LoadSubPicture(ISubPicResource* subPicture, const std::u16string& description) {
    const ComPtr<ISerialize> serialize = SerializeOf(subPicture);
    if (!serialize) return E_FAIL;
    return serialize->Load(const_cast<char16_t*>(description.c_str()), 0);
}

HRESULT RefreshSubPicture(const ClipSettings& settings) {
    // A clip without a sub-picture has nothing to drop, which counts as success.
    return settings.subPicture ? settings.subPicture->Invalidate() : S_OK;
}
