// libFuzzer target of a caption template's text form (the CaptionResource element with its title
// items) and of what uses what it reads: the input is loaded as a template, then saved, cloned,
// resized and drawn onto a small picture. Build with scripts/fuzz-build.
//
// The effect table holds one record for each name the shipped captions use, drawing nothing, so
// that items naming them load whole. The caption folder does not exist: backgrounds named with
// "$" and thumbnails are neither read nor written.
//
// Seed corpus: the shipped templates, one per file, made from the shell:
//   mkdir -p caption-seeds && awk '/<CaptionResource>/{n++} n{print > ("caption-seeds/" n ".xml")}
//     /<\/CaptionResource>/{n=n}' data/Resource/Caption/CaptionResource.xml
// and run: build-fuzz/fuzz/CaptionTemplateFuzzer -max_total_time=300 caption-corpus caption-seeds
#include <cstdint>
#include <string>
#include <vector>

#include "CaptionLibrary.h"
#include "CaptionResourceObj.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/com/FixedText.h"
#include "pixara/Pixara.h"

namespace {

void DrawNothing(PixImage*, PixImage*, const EffectParam*) {}

bool PrepareLibrary() {
    std::vector<CaptionEffectInfo> records;
    for (const char16_t* name : {u"Fade", u"FadeEx", u"Down Roll", u"Up Roll", u"Blurring",
                                 u"Right Insert", u"Left Phantom", u"SoftenEdge", u"None"}) {
        CaptionEffectInfo record{};
        StoreFixedText(name, record.Name, kCaptionEffectNameLength);
        record.Effect = DrawNothing;
        records.push_back(record);
    }
    CCaptionLibrary::AppendEffects(records);
    CCaptionLibrary::SetCaptionFolder(u"/nonexistent-quellary-caption-folder");
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool prepared = PrepareLibrary();
    (void)prepared;
    std::u16string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
    const ComPtr<CCaptionResourceObj> caption(new CCaptionResourceObj(8, 6));
    if (FAILED(caption->Load(text.data(), 0))) return 0;

    Bstr saved;
    caption->Save(saved.Put(), 0);
    ComPtr<ICaptionResource> copy;
    caption->Clone(copy.Put());
    caption->SetSize(64, 36);
    static PixImage* const frame = NewPicture(48, 27).release();
    for (UINT index : {0u, 5u, 10u}) caption->RenderFrame(frame, index, 10);
    caption->MakeThumbnail();
    caption->FreeImages();
    return 0;
}
