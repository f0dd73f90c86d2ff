// Starting and stopping the library, the picture cache's exports and the text conversions.
#include <mutex>
#include <string>

#include "PictureCache.h"
#include "win/codepage.h"
#include "win/guard.h"

namespace {

// Held through the whole of a start or stop, the cache clearing included, so a start cannot slip
// in between the count reaching zero and the cache being emptied.
std::mutex g_startLock;
INT g_startCount = 0;

}  // namespace

extern "C" {

INT PixStartup() {
    std::lock_guard<std::mutex> hold(g_startLock);
    return ++g_startCount;
}

INT PixShutdown() {
    std::lock_guard<std::mutex> hold(g_startLock);
    // A stop without a matching start leaves the count at 0 instead of taking it to -1, so the
    // next start still returns 1.
    if (g_startCount == 0) return 0;
    // The cache is made on first use, which may run out of memory; then there is nothing to clear.
    if (--g_startCount == 0) win::GuardedCall([] { CPictureCache::Instance().Clear(); });
    return g_startCount;
}

PixImage* PixCacheGet(LPCWSTR path, INT width, INT height) {
    return win::GuardedCall<PixImage*>(nullptr, [&]() -> PixImage* {
        if (!path || !IsAllowedSize(width, height)) return nullptr;
        return CPictureCache::Instance().Get(path, width, height);
    });
}

INT PixCachePut(PixImage* image, INT width, INT height, LPCWSTR path) {
    return win::GuardedCall(0, [&] {
        PixelView view;
        // The picture must be 32-bit and exactly the size given; nothing is scaled to fit here.
        if (!path || !ViewOf32(image, view) || view.width != width || view.height != height)
            return 0;
        return CPictureCache::Instance().Put(path, view) ? 1 : 0;
    });
}

INT PixWideToAnsi(LPCWSTR text, char* buffer, INT capacity) {
    return win::GuardedCall(0, [&] {
        if (!text || !buffer || capacity < 1) return 0;
        const std::string utf8 = win::Utf16ToUtf8(text);
        // One place is held back for the terminator: a capacity of 10 passes a limit of 9.
        const std::size_t length = win::CutLength(utf8, static_cast<std::size_t>(capacity) - 1);
        utf8.copy(buffer, length);
        buffer[length] = 0;
        return static_cast<INT>(length);
    });
}

INT PixAnsiToWide(const char* text, WCHAR* buffer, INT capacity) {
    return win::GuardedCall(0, [&] {
        // The capacity counts bytes here, not characters: 7 bytes give 3 units, two for text and
        // one for the terminator, while 1 byte gives none and is refused.
        const INT units = capacity / 2;
        if (!text || !buffer || units < 1) return 0;
        const std::u16string utf16 = win::Utf8ToUtf16(text);
        const std::size_t length = win::CutLength(utf16, static_cast<std::size_t>(units) - 1);
        utf16.copy(buffer, length);
        buffer[length] = 0;
        return static_cast<INT>(length);
    });
}
}
