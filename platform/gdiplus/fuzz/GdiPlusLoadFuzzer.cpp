// Any bytes through GdipLoadImageFromStream; every frame of what loads is selected and locked.
#include "gdiplus/GdiPlus.h"

#include <QByteArray>

#include <cstring>
#include <vector>

namespace {

// A read-only stream over the fuzzer's bytes.
class InputStream : public IStream {
public:
    InputStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        // No other interface is offered; the out pointer is cleared first, so the caller never
        // sees a stale one.
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    // Counting is not needed: the stream lives on the stack of LLVMFuzzerTestOneInput, so a
    // release must not delete it.
    ULONG Release() override { return 1; }
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        // Clamps to what is left, also after a seek past the end: of 10 bytes, position 8 and
        // count 4 move 2, and position 20 moves 10 - 10 = 0. A short read still answers S_OK; only
        // the count tells.
        const std::size_t moved = std::min<std::size_t>(count, size_ - std::min(position_, size_));
        if (moved > 0) std::memcpy(buffer, data_ + position_, moved);
        position_ += moved;
        if (read) *read = ULONG(moved);
        return S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return STG_E_CANTSAVE; }
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
        const LONGLONG base = origin == STREAM_SEEK_SET   ? 0
                              : origin == STREAM_SEEK_CUR ? LONGLONG(position_)
                                                          : LONGLONG(size_);
        // Only a position before the start is refused. One past the end is kept, and Read then
        // gives 0 bytes.
        if (base + move < 0) return STG_E_INVALIDFUNCTION;
        position_ = std::size_t(base + move);
        if (newPosition) *newPosition = position_;
        return S_OK;
    }
    HRESULT SetSize(ULONGLONG) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// An image that loaded must also give its frames: any refusal here traps, which libFuzzer records
// as a crash.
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
        // Steps by Stride in signed arithmetic, so a negative stride works too. For 3 x 2 pixels
        // with a stride of 12, last is Scan0 + 12 and the byte read is last[11], the 24th and
        // final one.
        const auto* last =
            static_cast<const BYTE*>(data.Scan0) + std::ptrdiff_t(data.Height - 1) * data.Stride;
        // The volatile sink keeps the compiler from dropping the read, which is what lets a
        // sanitizer notice a buffer that is too small.
        sink = sink ^ last[data.Width * 4 - 1];
        GdipBitmapUnlockBits(bitmap, &data);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Runs once per process, at the first input; GDI+ then stays up for all later inputs.
    static const bool started = [] {
        ULONG_PTR token = 0;
        GdiplusStartupInput input;
        return GdiplusStartup(&token, &input, nullptr) == Ok;
    }();
    if (!started) return 0;
    InputStream stream(data, size);
    GpImage* image = nullptr;
    if (GdipLoadImageFromStream(&stream, &image) == Ok) {
        LockEveryFrame(image);
        // The image goes before the stream it was loaded from, which lives until the return.
        GdipDisposeImage(image);
    }
    return 0;
}
