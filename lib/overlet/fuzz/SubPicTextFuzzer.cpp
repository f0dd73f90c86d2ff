// libFuzzer target of a sub-picture's text form and of what uses what it reads: the input is
// loaded as a sub-picture (ISerialize::Load) over a source already present, so that no media file
// is opened, then saved again, cloned and drawn onto a small frame. The shipped motions are read
// from the build's program folder. Build with scripts/fuzz-build.
//
// Seed corpus: the text form of a sub-picture, for instance the one subpic-tool roundtrip prints
// for a saved sub-picture, or a Template.xml with its roots "xml" and "SubPicture" replaced by
// "SubPicResource"; run: build-fuzz/fuzz/SubPicTextFuzzer -max_total_time=300 corpus seeds
#include <cstdint>
#include <filesystem>
#include <string>

#include "SubPicResourceObj.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "kinetra/Kinetra.h"
#include "pixara/Pixara.h"

namespace {

// A still picture's resource that has nothing but a type and a name.
class NamedPicture : public IMoxResource {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT SetName(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT GetName(BSTR* name) override {
        *name = SysAllocString(u"picture");
        return S_OK;
    }
    HRESULT GetType(INT* type) override {
        *type = RESTYPE_IMAGE;
        return S_OK;
    }
    HRESULT GetThumbnail(IThumbnail**) override { return E_NOTIMPL; }
    HRESULT CreateMediaStream(IMediaStream**, IMediaStream**) override { return E_NOTIMPL; }
};

bool StartMotions() {
    ComPtr<IMoxResourceMgr> motions;
    if (FAILED(CreateMotionResMgrInstance(motions.PutVoid()))) return false;
    const std::u16string root =
        (std::filesystem::path(QUELLARY_PROGRAM_FOLDER) / "Resource" / "Motion").u16string();
    return SUCCEEDED(motions->Initialize(root.c_str()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = StartMotions();
    static NamedPicture source;
    if (!started) return 0;
    std::u16string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
    const ComPtr<CSubPicResourceObj> subPicture(new CSubPicResourceObj(8, 6));
    if (FAILED(subPicture->InitFromResource(&source)) || FAILED(subPicture->Load(text.data(), 0)))
        return 0;

    Bstr saved;
    subPicture->Save(saved.Put(), 0);
    ComPtr<ISubPicResource> clone;
    subPicture->Clone(clone.Put());
    static PixImage* const picture = NewPicture(24, 16).release();
    static PixImage* const frame = NewPicture(32, 20).release();
    PixFill(picture, 0xFF336699);
    for (INT index : {0, 7, 15}) subPicture->Render(frame, picture, index, 16);
    return 0;
}
