// The handle registry: ids count up and are never reused, so stale handles fail.
#include "GdiObjects.h"

#include <map>
#include <memory>

namespace gdi {
namespace {

// Maps handle values to heap-allocated objects for the whole process and implements the stock
// objects, brush creation and DeleteObject on top of that map. One mutex guards it all: the public
// functions take it first and then call the helpers, which don't lock. The mutex is not recursive,
// so code already holding it must use those helpers and not a public function. Stock objects are
// registered on first request and flagged, which is how DeleteObject knows to leave them in place.
struct Registry {
    std::mutex lock;
    std::map<std::uintptr_t, std::unique_ptr<GdiObject>> objects;
    std::uintptr_t nextId = 0x1000;
};

// Built on first use, so static initialisation order in other sources doesn't matter.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

std::unique_lock<std::mutex> LockRegistry() {
    return std::unique_lock(TheRegistry().lock);
}

// Ids start at 0x1000 and step by 4 (0x1000, 0x1004, ...), so none equals nullptr.
void* Register(GdiObject object) {
    Registry& registry = TheRegistry();
    const std::uintptr_t id = registry.nextId;
    registry.nextId += 4;
    registry.objects.emplace(id, std::make_unique<GdiObject>(std::move(object)));
    return reinterpret_cast<void*>(id);
}

// Null and stale handles both give nullptr. The pointer stays good while other objects come and
// go, until this id is unregistered.
GdiObject* Lookup(const void* handle) {
    Registry& registry = TheRegistry();
    const auto found = registry.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == registry.objects.end() ? nullptr : found->second.get();
}

void Unregister(const void* handle) {
    TheRegistry().objects.erase(reinterpret_cast<std::uintptr_t>(handle));
}

// The first call registers the bitmap, so the lock must already be held.
HBITMAP StockBitmap() {
    static const HBITMAP handle = [] {
        HBITMAP made = nullptr;
        NewBitmap(1, 1, 1, &made)->stock = true;
        return made;
    }();
    return handle;
}

// The first call registers all three brushes, whichever index is asked for.
HBRUSH StockBrush(int index) {
    static const HBRUSH white =
        static_cast<HBRUSH>(Register(BrushObject{RGB(255, 255, 255), false, true}));
    static const HBRUSH black =
        static_cast<HBRUSH>(Register(BrushObject{RGB(0, 0, 0), false, true}));
    static const HBRUSH hollow = static_cast<HBRUSH>(Register(BrushObject{0, true, true}));
    switch (index) {
        case WHITE_BRUSH:
            return white;
        case BLACK_BRUSH:
            return black;
        case NULL_BRUSH:
            return hollow;
        default:
            return nullptr;
    }
}

}  // namespace gdi

using namespace gdi;

BOOL DeleteObject(HGDIOBJ object) {
    auto guard = LockRegistry();
    GdiObject* found = Lookup(object);
    // Contexts and icons are refused here; they have DeleteDC and DestroyIcon.
    if (found == nullptr || std::holds_alternative<DcObject>(*found) ||
        std::holds_alternative<IconObject>(*found)) {
        return FALSE;
    }
    if (auto* bitmap = std::get_if<BitmapObject>(found)) {
        // Reports success but keeps the shared object.
        if (bitmap->stock) return TRUE;
        if (bitmap->selectedIn != nullptr) return FALSE;  // still selected into a context
    }
    if (auto* brush = std::get_if<BrushObject>(found); brush != nullptr && brush->stock)
        return TRUE;
    Unregister(object);
    return TRUE;
}

HGDIOBJ GetStockObject(int index) {
    auto guard = LockRegistry();
    return StockBrush(index);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto guard = LockRegistry();
    return static_cast<HBRUSH>(Register(BrushObject{color & 0xFFFFFFu, false, false}));
}
