// A sub-picture's frames at 1080p beside the motion drawing alone, in the same run: a camera-like
// 12-megapixel photo pre-scaled to 1920x1080 the way a renderer caches it, cut by an oval mask,
// with a 6-pixel border and a shadow 10 pixels away blurred by 6, moved by the shipped "Slow zoom
// in" motion onto a 1080p frame; beside it, the same motion's DoMotion of the same picture onto
// the same frame, which is the part of the work a sub-picture without mask, border and shadow
// does. One thread each, each drawing into a frame it reuses, after a first frame that is not
// timed (it loads the mask and makes the caches). A masked sub-picture with a motion
// works in frame space: every frame moves the picture, then masks, borders and shadows the moved
// picture, so the whole pipeline runs per frame. Reported as time per frame. Run with
// scripts/bench OverletBench.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "BenchSupport.h"
#include "MaskResourceObj.h"
#include "SubPicResourceObj.h"
#include "base/com/Bstr.h"
#include "kinetra/Kinetra.h"
#include "pixara/Pixara.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kPhotoWidth = 4000, kPhotoHeight = 3000;
constexpr int kFrames = 100;
constexpr char16_t kSlowZoomIn[] = u"{CEE69BBB-01BB-406A-940B-122BCD800F3F}";
constexpr char kOvalMask[] = "/tmp/quellary-bench-oval-mask.png";

const OwnedPicture& CachedPicture() {
    static const OwnedPicture picture = [] {
        OwnedPicture photo = bench::CameraLikePhoto(kPhotoWidth, kPhotoHeight, 7);
        OwnedPicture cached = NewPicture(kWidth, kHeight);
        if (!PixScale(photo.get(), cached.get(), 1)) throw std::runtime_error("no scale");
        return cached;
    }();
    return picture;
}

// A 1280x720 white mask whose alpha is a centred oval, written once.
std::u16string OvalMask() {
    OwnedPicture mask = NewPicture(1280, 720);
    BYTE* pixels = PixBits(mask.get());
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            const double dx = (x + 0.5 - 640) / 600, dy = (y + 0.5 - 360) / 330;
            BYTE* pixel = pixels + (std::size_t(y) * 1280 + x) * 4;
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = dx * dx + dy * dy <= 1 ? 255 : 0;
        }
    std::u16string path(kOvalMask, kOvalMask + sizeof kOvalMask - 1);
    if (!PixSave(mask.get(), path.c_str())) throw std::runtime_error("no mask");
    return path;
}

ComPtr<IMotionResource> SlowZoomIn() {
    ComPtr<IMoxResourceMgr> manager;
    if (FAILED(CreateMotionResMgrInstance(manager.PutVoid()))) throw std::runtime_error("motions");
    const std::u16string root =
        (std::filesystem::path(QUELLARY_PROGRAM_FOLDER) / "Resource" / "Motion").u16string();
    manager->Initialize(root.c_str());
    INT count = 0;
    manager->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> resource;
        ComPtr<IMotionResource> motion;
        Bstr guid;
        if (SUCCEEDED(manager->GetResource(index, resource.Put())) &&
            SUCCEEDED(resource.As(IID_IMotionResource, motion)) &&
            SUCCEEDED(motion->GetGUID(guid.Put())) && guid.View() == kSlowZoomIn)
            return motion;
    }
    throw std::runtime_error("no Slow zoom in motion");
}

void SubPictureFrames(benchmark::State& state) {
    const OwnedPicture& picture = CachedPicture();
    ComPtr<CSubPicResourceObj> subPicture(new CSubPicResourceObj(80, 60));
    ComPtr<CMaskResourceObj> mask = CMaskResourceObj::MakeFromFile(OvalMask());
    if (FAILED(subPicture->SetMotion(SlowZoomIn().Get())) ||
        FAILED(subPicture->SetMask(mask.Get())))
        throw std::runtime_error("no sub-picture");
    subPicture->SetBorder(1, 6, 0, 100, 0xFFFFFF, 0xFFFFFF, 0);
    subPicture->SetShadow(1, 10, 6, 60, 0x000000, 7);
    OwnedPicture frame = NewPicture(kWidth, kHeight);
    PixFill(frame.get(), 0xFF000000);
    // The first frame loads and scales the mask and makes the caches; the frames after it are
    // what a running video pays.
    if (FAILED(subPicture->Render(frame.get(), picture.get(), 0, kFrames)))
        throw std::runtime_error("no first frame");
    int index = 0;
    for (auto _ : state) {
        if (FAILED(subPicture->Render(frame.get(), picture.get(), index, kFrames))) {
            state.SkipWithError("Render failed");
            break;
        }
        index = (index + 1) % kFrames;
    }
    bench::GoalMilliseconds(state, 8);
}

void MotionAloneFrames(benchmark::State& state) {
    const OwnedPicture& picture = CachedPicture();
    ComPtr<IMotionResource> motion = SlowZoomIn();
    OwnedPicture frame = NewPicture(kWidth, kHeight);
    PixFill(frame.get(), 0xFF000000);
    int index = 0;
    for (auto _ : state) {
        if (FAILED(motion->DoMotion(frame.get(), picture.get(), index, kFrames))) {
            state.SkipWithError("DoMotion failed");
            break;
        }
        index = (index + 1) % kFrames;
    }
    bench::Anchor(state, "DoMotion alone (Kinetra)");
}

}  // namespace

BENCHMARK(SubPictureFrames)->Name("SubPictureRender1080p/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(MotionAloneFrames)->Name("SubPictureRender1080p/anchor")->Unit(benchmark::kMillisecond);
