// Any bytes through GdipLoadImageFromStream; every frame of what loads is selected and locked.
#include "MemoryStream.h"
#include "gdiplus/GdiPlus.h"

namespace {

// An image that loaded must name its dimension, count its frames and lock each of them. A refusal
// traps, so the fuzzer sees a crash rather than a quiet return.
void LockEveryFrame(GpImage* image) {
    GUID dimension{};
    UINT frames = 0;
    if (GdipImageGetFrameDimensionsList(image, &dimension, 1) != Ok ||
        GdipImageGetFrameCount(image, &dimension, &frames) != Ok) {
        __builtin_trap();
    }
    for (UINT frame = 0; frame < frames; ++frame) {
        if (GdipImageSelectActiveFrame(image, &dimension, frame) != Ok) __builtin_trap();
        BitmapData data{};
        auto* bitmap = reinterpret_cast<GpBitmap*>(image);
        if (GdipBitmapLockBits(bitmap, nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data) !=
            Ok) {
            __builtin_trap();
        }
        volatile BYTE sink = 0;
        // Reads the last byte of the last row, the furthest a caller may go: 3x2 pixels with a
        // stride of 12 give offset 12 + 11 = 23.
        const auto* last =
            static_cast<const BYTE*>(data.Scan0) + std::ptrdiff_t(data.Height - 1) * data.Stride;
        sink = sink ^ last[data.Width * 4 - 1];
        // A bitmap holds one lock at a time, so skipping this would make the next frame's lock
        // answer WrongState.
        GdipBitmapUnlockBits(bitmap, &data);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Runs once per process and is never shut down, so later inputs reuse it.
    static const bool started = [] {
        ULONG_PTR token = 0;
        GdiplusStartupInput input;
        return GdiplusStartup(&token, &input, nullptr) == Ok;
    }();
    if (!started) return 0;
    gdiplustest::MemoryStream stream(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    GpImage* image = nullptr;
    if (GdipLoadImageFromStream(&stream, &image) == Ok) {
        LockEveryFrame(image);
        GdipDisposeImage(image);
    }
    return 0;
}
