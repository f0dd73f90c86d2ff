// The handle registry: ids count up and are never reused, so stale handles fail.
#include "GdiObjects.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace gdi {
namespace {

// Every drawing call looks its handles up: a hash table holds them, and a small direct-mapped
// table in front of it answers the few handles a paint uses over and over without hashing.
struct Registry {
    // Ids 256 apart share a slot: 0x1000 and 0x1100 both map to slot 0, while 0x1004 maps to slot
    // 1. The later lookup then replaces the earlier entry.
    static constexpr std::size_t kRecent = 64;
    // The pointer does not own its object, so an entry must be cleared before that object is
    // destroyed.
    struct Recent {
        std::uintptr_t id = 0;
        GdiObject* object = nullptr;
    };

    // Guards the members below. Register, Lookup and Unregister rely on the caller holding it, and
    // as it is not recursive, a function that locks must not call another that does.
    std::mutex lock;
    // Objects live behind unique_ptr, so their addresses stay put when the table rehashes and the
    // recent entries stay valid.
    std::unordered_map<std::uintptr_t, std::unique_ptr<GdiObject>> objects;
    std::array<Recent, kRecent> recent{};
    // Starting above zero keeps a null handle from ever naming an object.
    std::uintptr_t nextId = 0x1000;

    // Ids step by 4, so their low two bits carry nothing.
    Recent& RecentSlot(std::uintptr_t id) { return recent[(id >> 2) % kRecent]; }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

// The caller must keep the returned guard in a variable; the lock is released when it is
// destroyed.
std::unique_lock<std::mutex> LockRegistry() {
    return std::unique_lock(TheRegistry().lock);
}

void* Register(GdiObject object) {
    Registry& registry = TheRegistry();
    const std::uintptr_t id = registry.nextId;
    registry.nextId += 4;
    registry.objects.emplace(id, std::make_unique<GdiObject>(std::move(object)));
    return reinterpret_cast<void*>(id);
}

GdiObject* Lookup(const void* handle) {
    Registry& registry = TheRegistry();
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    Registry::Recent& slot = registry.RecentSlot(id);
    // Unused slots hold id 0, so the second test sends a null handle on to the table, which has no
    // such id.
    if (slot.id == id && id != 0) return slot.object;
    const auto found = registry.objects.find(id);
    if (found == registry.objects.end()) return nullptr;
    // Only successful lookups are remembered; an unknown handle leaves the slot alone.
    slot = {id, found->second.get()};
    return slot.object;
}

void Unregister(const void* handle) {
    Registry& registry = TheRegistry();
    const auto id = reinterpret_cast<std::uintptr_t>(handle);
    Registry::Recent& slot = registry.RecentSlot(id);
    // Without this, a later Lookup of the same handle would return a pointer to the destroyed
    // object.
    if (slot.id == id) slot = {};
    registry.objects.erase(id);
}

HBITMAP StockBitmap() {
    static const HBITMAP handle = [] {
        HBITMAP made = nullptr;
        NewBitmap(1, 1, 1, &made)->stock = true;
        return made;
    }();
    return handle;
}

// The first call registers the whole set of brushes, whichever index is asked for, so the caller
// must hold the registry lock.
HBRUSH StockBrush(int index) {
    static const HBRUSH white =
        static_cast<HBRUSH>(Register(SolidBrushObject(RGB(255, 255, 255), true)));
    static const HBRUSH black = static_cast<HBRUSH>(Register(SolidBrushObject(RGB(0, 0, 0), true)));
    static const HBRUSH hollow = [] {
        BrushObject brush = SolidBrushObject(0, true);
        brush.hollow = true;
        brush.style = BS_NULL;
        return static_cast<HBRUSH>(Register(std::move(brush)));
    }();
    static const std::vector<HBRUSH> systemColours = [] {
        std::vector<HBRUSH> brushes;
        for (int colour = 0; colour <= COLOR_MENUBAR; ++colour) {
            const DWORD value = SystemColour(colour);
            // A colour number without a colour still takes a place, as a null handle, so that
            // positions in the vector equal colour numbers.
            brushes.push_back(value == CLR_INVALID
                                  ? nullptr
                                  : static_cast<HBRUSH>(Register(SolidBrushObject(value, true))));
        }
        return brushes;
    }();
    switch (index) {
        case WHITE_BRUSH:
            return white;
        case BLACK_BRUSH:
            return black;
        case NULL_BRUSH:
            return hollow;
        default:
            break;
    }
    const int colour = index - kSystemColourBrushes;
    return colour >= 0 && colour < int(systemColours.size()) ? systemColours[std::size_t(colour)]
                                                             : nullptr;
}

// Returns null for an index that is not a pen, which GetStockObject uses to move on to the
// brushes.
HPEN StockPen(int index) {
    static const HPEN white =
        static_cast<HPEN>(Register(PenObject{PS_SOLID, 1, RGB(255, 255, 255), true}));
    static const HPEN black = static_cast<HPEN>(Register(PenObject{PS_SOLID, 1, 0, true}));
    static const HPEN none = static_cast<HPEN>(Register(PenObject{PS_NULL, 1, 0, true}));
    switch (index) {
        case WHITE_PEN:
            return white;
        case BLACK_PEN:
            return black;
        case NULL_PEN:
            return none;
        default:
            return nullptr;
    }
}

HFONT StockFont() {
    static const HFONT font = [] {
        FontObject object;
        object.stock = true;
        object.logFont.lfHeight = -11;  // 8 points at 96 dots per inch
        object.logFont.lfWeight = FW_NORMAL;
        object.logFont.lfCharSet = DEFAULT_CHARSET;
        const std::u16string_view face = u"MS Sans Serif";
        std::copy(face.begin(), face.end(), object.logFont.lfFaceName);
        return static_cast<HFONT>(Register(std::move(object)));
    }();
    return font;
}

namespace {

// A null buffer asks for the record's size. A buffer that is too small gets 0 and no partial copy.
template <typename Record>
int CopyRecord(const Record& record, int size, void* buffer) {
    if (buffer == nullptr) return int(sizeof(Record));
    if (size < int(sizeof(Record))) return 0;
    std::memcpy(buffer, &record, sizeof(Record));
    return int(sizeof(Record));
}

}  // namespace

// Tries the kinds in turn, since LookupAs gives null for an object of another kind; objects other
// than pens, brushes and fonts yield 0.
int LogicalRecordOf(HGDIOBJ object, int size, void* buffer) {
    if (const auto* pen = LookupAs<PenObject>(object)) {
        return CopyRecord(LOGPEN{pen->style, POINT{pen->width, 0}, pen->color}, size, buffer);
    }
    if (const auto* brush = LookupAs<BrushObject>(object)) {
        return CopyRecord(LOGBRUSH{brush->style, brush->color, brush->hatch}, size, buffer);
    }
    if (const auto* font = LookupAs<FontObject>(object))
        return CopyRecord(font->logFont, size, buffer);
    return 0;
}

}  // namespace gdi

using namespace gdi;

BOOL DeleteObject(HGDIOBJ object) {
    auto guard = LockRegistry();
    GdiObject* found = Lookup(object);
    if (found == nullptr || std::holds_alternative<DcObject>(*found) ||
        std::holds_alternative<IconObject>(*found)) {
        return FALSE;
    }
    if (auto* bitmap = std::get_if<BitmapObject>(found)) {
        // Tested before the selection, so deleting the stock bitmap reports success even while it
        // is selected.
        if (bitmap->stock) return TRUE;
        if (bitmap->selectedIn != nullptr) return FALSE;  // still selected into a context
    }
    // Kinds that have a stock member report it, and the rest count as deletable. A stock object is
    // kept, yet the call still returns TRUE.
    const bool stock = std::visit(
        [](const auto& item) {
            if constexpr (requires { item.stock; }) {
                return item.stock;
            } else {
                return false;
            }
        },
        *found);
    if (stock) return TRUE;
    Unregister(object);
    return TRUE;
}

HGDIOBJ GetStockObject(int index) {
    auto guard = LockRegistry();
    if (index == DEFAULT_GUI_FONT) return StockFont();
    if (HPEN pen = StockPen(index)) return pen;
    // System colour brushes are numbered from kSystemColourBrushes up and are refused here;
    // GetSysColorBrush hands them out.
    return index < kSystemColourBrushes ? StockBrush(index) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto guard = LockRegistry();
    return static_cast<HBRUSH>(Register(SolidBrushObject(color, false)));
}
