// libFuzzer target of a motion's text form and of everything that uses what it reads: the input
// is loaded as a motion (ISerialize::Load), then saved again, sampled, edited and drawn onto a
// small picture. Build with scripts/fuzz-build.
//
// Seed corpus: the shipped motions in their text form, made from the shell:
//   mkdir -p motion-seeds && for f in data/Resource/Motion/Template/*.xml; do
//     sed -e 's/<MoxMotion>//; s/<\/MoxMotion>//' \
//         -e 's/<Motion>/<Motion><MotionThumbFullPath>t.jpg<\/MotionThumbFullPath>/' \
//         "$f" > "motion-seeds/$(basename "$f")"; done
// and run: build-fuzz/fuzz/MotionTextFuzzer -max_total_time=300 motion-corpus motion-seeds
#include <cstdint>
#include <string>
#include <vector>

#include "MotionResourceObj.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "pixara/Pixara.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
    const ComPtr<CMotionResourceObj> motion(new CMotionResourceObj);
    if (FAILED(motion->Load(text.data(), 0))) return 0;

    Bstr saved;
    motion->Save(saved.Put(), 0);
    std::vector<MotionPoint> path(64);
    motion->GetPathPoints(static_cast<INT>(path.size()), path.data());
    static PixImage* const source = NewPicture(24, 16).release();
    static PixImage* const target = NewPicture(32, 20).release();
    PixFill(source, 0xFF336699);
    for (INT frame : {0, 7, 15}) motion->DoMotion(target, source, frame, 16);
    MotionSegment segment{};
    if (SUCCEEDED(motion->GetSegment(0, &segment))) motion->SetSegment(0, &segment);
    motion->InsertKeyFrame(0.5f, 100);
    motion->DeleteKeyFrame(1);
    return 0;
}
