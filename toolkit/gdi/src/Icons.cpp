// Icons: an icon keeps its own copies of the mask and colour bitmaps.
#include "GdiObjects.h"

namespace gdi {
namespace {

// A deep copy of a bitmap as a new top-down bitmap of the same depth and palette.
HBITMAP CopyBitmap(HBITMAP handle) {
    const auto* source = LookupAs<BitmapObject>(handle);
    if (source == nullptr) return nullptr;
    BitmapObject copy = *source;
    // A bottom-up source keeps its last row first, so it is flipped vertically to match bottomUp =
    // false below. Otherwise copy() is needed because a plain QImage copy shares its pixels.
    copy.memory = source->bottomUp ? source->memory.mirrored(false, true) : source->memory.copy();
    copy.bottomUp = false;
    copy.section = false;
    copy.stock = false;
    // No context has the new bitmap selected, even if the source is in use.
    copy.selectedIn = nullptr;
    return static_cast<HBITMAP>(Register(std::move(copy)));
}

}  // namespace
}  // namespace gdi

using namespace gdi;

HICON CreateIconIndirect(const ICONINFO* info) {
    auto guard = LockRegistry();
    // Both handles are checked before anything is copied, so a bad colour bitmap does not leave a
    // registered mask copy behind.
    if (info == nullptr || LookupAs<BitmapObject>(info->hbmMask) == nullptr ||
        (info->hbmColor != nullptr && LookupAs<BitmapObject>(info->hbmColor) == nullptr)) {
        return nullptr;
    }
    IconObject icon;
    icon.info = *info;
    icon.info.hbmMask = CopyBitmap(info->hbmMask);
    icon.info.hbmColor = info->hbmColor == nullptr ? nullptr : CopyBitmap(info->hbmColor);
    return static_cast<HICON>(Register(std::move(icon)));
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
    auto guard = LockRegistry();
    const auto* found = LookupAs<IconObject>(icon);
    if (found == nullptr || info == nullptr) return FALSE;
    *info = found->info;
    // The caller gets fresh copies to own, so destroying them does not affect the icon.
    info->hbmMask = CopyBitmap(found->info.hbmMask);
    info->hbmColor = found->info.hbmColor == nullptr ? nullptr : CopyBitmap(found->info.hbmColor);
    return TRUE;
}

BOOL DestroyIcon(HICON icon) {
    auto guard = LockRegistry();
    const auto* found = LookupAs<IconObject>(icon);
    if (found == nullptr) return FALSE;
    // The bitmaps go first because `found` points into the icon's own object.
    Unregister(found->info.hbmMask);
    Unregister(found->info.hbmColor);
    Unregister(icon);
    return TRUE;
}
