// Memory device contexts of the 32-bit screen: the selected bitmap, brush, pen and font, colours,
// the window origin, the clip region, the stretch mode and the world transform, with
// SaveDC/RestoreDC.
#include "GdiObjects.h"

#include <utility>

namespace gdi {
namespace {

// Finds the state inside the registry's own object, so the pointer is for use while the caller
// holds the LockRegistry guard and before the context is unregistered. A null result stands for a
// handle that is no device context, and each function below turns it into its own failure value.
DcState* StateOf(HDC dc) {
    auto* context = LookupAs<DcObject>(dc);
    return context == nullptr ? nullptr : &context->state;
}

// Moves the selection of `dc` from its current bitmap to `next`; false when `next` is selected
// into another context.
bool MoveBitmapSelection(HDC dc, DcState& state, HBITMAP next) {
    auto* incoming = LookupAs<BitmapObject>(next);
    // Every check comes before the first change, so a false result leaves both bitmaps and the
    // state as they were. Stock bitmaps skip the owner test, which lets many contexts hold the
    // same one at once.
    if (incoming == nullptr ||
        (!incoming->stock && incoming->selectedIn != nullptr && incoming->selectedIn != dc)) {
        return false;
    }
    // The outgoing bitmap is released before the incoming one is claimed. When both are the same
    // bitmap, the opposite order would leave it selected but with selectedIn cleared, free for a
    // second context to take.
    if (auto* outgoing = LookupAs<BitmapObject>(state.bitmap);
        outgoing != nullptr && !outgoing->stock) {
        outgoing->selectedIn = nullptr;
    }
    if (!incoming->stock) incoming->selectedIn = dc;
    state.bitmap = next;
    return true;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

// The given context is just checked for validity; none of its settings are carried over. The new
// one starts with stock objects, and since a stock bitmap records no owner, its handle can be
// stored directly without MoveBitmapSelection.
HDC CreateCompatibleDC(HDC dc) {
    auto guard = LockRegistry();
    if (dc != nullptr && LookupAs<DcObject>(dc) == nullptr) return nullptr;
    DcObject context;
    context.state.bitmap = StockBitmap();
    context.state.brush = StockBrush(WHITE_BRUSH);
    context.state.pen = StockPen(BLACK_PEN);
    context.state.font = StockFont();
    return static_cast<HDC>(Register(std::move(context)));
}

BOOL DeleteDC(HDC dc) {
    auto guard = LockRegistry();
    DcState* state = StateOf(dc);
    if (state == nullptr) return FALSE;
    // The bitmap has to be released while the state can still be read, so before Unregister.
    // Otherwise selectedIn would go on naming the deleted context, and MoveBitmapSelection would
    // refuse the bitmap to others. Bitmaps held just by saved levels need no release, as their
    // mark was cleared when they were selected out.
    if (auto* bitmap = LookupAs<BitmapObject>(state->bitmap); bitmap != nullptr && !bitmap->stock) {
        bitmap->selectedIn = nullptr;
    }
    Unregister(dc);
    return TRUE;
}

// Answers are constants of the 32-bit, 96 dpi screen. Zero covers both an invalid context and an
// index not listed here.
int GetDeviceCaps(HDC dc, int index) {
    auto guard = LockRegistry();
    if (StateOf(dc) == nullptr) return 0;
    switch (index) {
        case PLANES:
            return 1;
        case BITSPIXEL:
            return 32;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        default:
            return 0;
    }
}

// The kind of the object behind the handle decides which slot of the state is replaced, and the
// handle that was in that slot is returned so that the caller can put it back later.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    auto guard = LockRegistry();
    DcState* state = StateOf(dc);
    GdiObject* found = Lookup(object);
    if (state == nullptr || found == nullptr) return nullptr;
    if (std::holds_alternative<BitmapObject>(*found)) {
        // Read before the move, which overwrites state->bitmap. Bitmaps can be refused, unlike the
        // other kinds, because they belong to one context at a time.
        const HBITMAP previous = state->bitmap;
        return MoveBitmapSelection(dc, *state, static_cast<HBITMAP>(object)) ? previous : nullptr;
    }
    if (std::holds_alternative<BrushObject>(*found))
        return std::exchange(state->brush, static_cast<HBRUSH>(object));
    if (std::holds_alternative<PenObject>(*found))
        return std::exchange(state->pen, static_cast<HPEN>(object));
    if (std::holds_alternative<FontObject>(*found))
        return std::exchange(state->font, static_cast<HFONT>(object));
    // Other kinds of object, such as regions, have no slot here; a clip region is set through
    // SelectClipRgn.
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    auto guard = LockRegistry();
    const DcState* state = StateOf(dc);
    if (state == nullptr) return nullptr;
    if (type == OBJ_BITMAP) return state->bitmap;
    if (type == OBJ_BRUSH) return state->brush;
    if (type == OBJ_PEN) return state->pen;
    if (type == OBJ_FONT) return state->font;
    return nullptr;
}

int SaveDC(HDC dc) {
    auto guard = LockRegistry();
    auto* context = LookupAs<DcObject>(dc);
    if (context == nullptr) return 0;
    // Copies the whole state, with objects as handles, and leaves the current selection alone. The
    // returned depth is the level number RestoreDC accepts, so the first save gives 1.
    context->saved.push_back(context->state);
    return int(context->saved.size());
}

BOOL RestoreDC(HDC dc, int level) {
    auto guard = LockRegistry();
    auto* context = LookupAs<DcObject>(dc);
    if (context == nullptr) return FALSE;
    const int depth = int(context->saved.size());
    // A negative level counts back from the newest save, a positive one names it directly. With
    // three saves, -1 gives 3 + -1 + 1 = 3 and -3 gives 1. Level 0 has to be refused by itself;
    // the range test then rejects the rest, such as -4, which gives 0.
    const int target = level < 0 ? depth + level + 1 : level;
    if (level == 0 || target < 1 || target > depth) return FALSE;
    DcState restored = context->saved[std::size_t(target - 1)];
    // Drops the restored level together with all saved after it: restoring level 2 of 3 leaves one
    // save.
    context->saved.resize(std::size_t(target - 1));
    // The saved bitmap is selected again when it still exists and is free; else the current stays.
    const HBITMAP savedBitmap = restored.bitmap;
    // The state keeps the bitmap that is really selected until MoveBitmapSelection runs, because
    // that function releases whatever state.bitmap names. With the saved handle already in place,
    // the current bitmap would stay marked as selected here. The result can be ignored, since a
    // refused move changes nothing.
    restored.bitmap = context->state.bitmap;
    context->state = restored;
    MoveBitmapSelection(dc, context->state, savedBitmap);
    return TRUE;
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
    auto guard = LockRegistry();
    DcState* state = StateOf(dc);
    if (state == nullptr) return FALSE;
    if (previous != nullptr) *previous = state->origin;
    // The clip region is kept in device pixels, so moving the origin does not move it; the origin
    // just changes how later window coordinates map to pixels.
    state->origin = POINT{x, y};
    return TRUE;
}

BOOL GetWindowOrgEx(HDC dc, POINT* origin) {
    auto guard = LockRegistry();
    const DcState* state = StateOf(dc);
    if (state == nullptr || origin == nullptr) return FALSE;
    *origin = state->origin;
    return TRUE;
}

BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* previous) {
    auto guard = LockRegistry();
    DcState* state = StateOf(dc);
    if (state == nullptr) return FALSE;
    if (previous != nullptr) *previous = state->origin;
    state->origin.x += dx;
    state->origin.y += dy;
    return TRUE;
}

namespace {

// Shared by the background and text setters, with the member pointer choosing the field. It takes
// no lock itself, so callers must hold the guard.
COLORREF ExchangeColour(HDC dc, COLORREF DcState::*member, COLORREF color) {
    DcState* state = StateOf(dc);
    if (state == nullptr) return CLR_INVALID;
    const COLORREF previous = state->*member;
    // Keeps the low 24 bits, so 0x02FF8000 is stored as 0xFF8000. A colour stored here therefore
    // can't be mistaken for CLR_INVALID when it is read back.
    state->*member = color & 0xFFFFFFu;
    return previous;
}

COLORREF ReadColour(HDC dc, COLORREF DcState::*member) {
    const DcState* state = StateOf(dc);
    return state == nullptr ? CLR_INVALID : state->*member;
}

// Classifies by the number of rectangles: none is NULLREGION, one is SIMPLEREGION, and an L shape,
// which needs two, is COMPLEXREGION.
int RegionKind(const QRegion& region) {
    if (region.isEmpty()) return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

COLORREF SetBkColor(HDC dc, COLORREF color) {
    auto guard = LockRegistry();
    return ExchangeColour(dc, &DcState::background, color);
}

COLORREF GetBkColor(HDC dc) {
    auto guard = LockRegistry();
    return ReadColour(dc, &DcState::background);
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    auto guard = LockRegistry();
    return ExchangeColour(dc, &DcState::text, color);
}

COLORREF GetTextColor(HDC dc) {
    auto guard = LockRegistry();
    return ReadColour(dc, &DcState::text);
}

int SetStretchBltMode(HDC dc, int mode) {
    auto guard = LockRegistry();
    DcState* state = StateOf(dc);
    // Modes outside the range are rejected with 0, the same value as for an invalid context, and
    // the current mode stays.
    if (state == nullptr || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    const int previous = state->stretchMode;
    state->stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC dc) {
    auto guard = LockRegistry();
    const DcState* state = StateOf(dc);
    return state == nullptr ? 0 : state->stretchMode;
}

int SetGraphicsMode(HDC dc, int mode) {
    auto guard = LockRegistry();
    DcState* state = StateOf(dc);
    if (state == nullptr || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
    // Leaving GM_ADVANCED is refused while a transform is in force. The caller has to change the
    // transform first, while the mode still lets SetWorldTransform through.
    if (mode == GM_COMPATIBLE && state->Transformed()) return 0;
    return std::exchange(state->graphicsMode, mode);
}

int GetGraphicsMode(HDC dc) {
    auto guard = LockRegistry();
    const DcState* state = StateOf(dc);
    return state == nullptr ? 0 : state->graphicsMode;
}

BOOL SetWorldTransform(HDC dc, const XFORM* transform) {
    auto guard = LockRegistry();
    DcState* state = StateOf(dc);
    if (state == nullptr || transform == nullptr || state->graphicsMode != GM_ADVANCED)
        return FALSE;
    state->transform = *transform;
    return TRUE;
}

BOOL GetWorldTransform(HDC dc, XFORM* transform) {
    auto guard = LockRegistry();
    const DcState* state = StateOf(dc);
    if (state == nullptr || transform == nullptr) return FALSE;
    *transform = state->transform;
    return TRUE;
}

int SelectClipRgn(HDC dc, HRGN region) {
    auto guard = LockRegistry();
    DcState* state = StateOf(dc);
    if (state == nullptr) return RGN_ERROR;
    // A null region removes the clip altogether, which differs from an empty region: without a
    // clip the whole bitmap can be drawn on, with an empty one nothing can.
    if (region == nullptr) {
        state->clip.reset();
        return SIMPLEREGION;
    }
    const auto* source = LookupAs<RegionObject>(region);
    if (source == nullptr) return RGN_ERROR;
    // The context keeps its own value of the region, taken as device pixels with no origin
    // subtracted. Later changes to the region object don't reach the clip.
    state->clip = source->region;
    return RegionKind(source->region);
}

int GetClipRgn(HDC dc, HRGN region) {
    auto guard = LockRegistry();
    const DcState* state = StateOf(dc);
    auto* target = LookupAs<RegionObject>(region);
    if (state == nullptr || target == nullptr) return -1;
    // Without a clip the result is 0 and the target region is left untouched; -1 is kept for
    // invalid handles.
    if (!state->clip) return 0;
    target->region = *state->clip;
    return 1;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    auto guard = LockRegistry();
    DcState* state = StateOf(dc);
    if (state == nullptr) return RGN_ERROR;
    // Window coordinates become device pixels by subtracting the origin: with origin (10, 20), the
    // box 15, 30, 40, 50 becomes a 25 x 20 rectangle at (5, 10). An empty or inverted box becomes
    // an empty rectangle, so the clip ends up set but empty and the result is NULLREGION.
    const QRect rect =
        right > left && bottom > top
            ? QRect(left - state->origin.x, top - state->origin.y, right - left, bottom - top)
            : QRect();
    const auto* bitmap = LookupAs<BitmapObject>(state->bitmap);
    // A context without a clip starts from its bitmap's bounds, so from this call on it has an
    // explicit clip and GetClipRgn reports 1.
    const QRegion current = state->clip.value_or(QRegion(
        0, 0, bitmap == nullptr ? 0 : bitmap->width, bitmap == nullptr ? 0 : bitmap->height));
    state->clip = current.intersected(rect);
    return RegionKind(*state->clip);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    auto guard = LockRegistry();
    DcState* state = StateOf(dc);
    if (state == nullptr) return RGN_ERROR;
    const auto* bitmap = LookupAs<BitmapObject>(state->bitmap);
    const QRegion current = state->clip.value_or(QRegion(
        0, 0, bitmap == nullptr ? 0 : bitmap->width, bitmap == nullptr ? 0 : bitmap->height));
    // Excluding nothing keeps the area as it is, yet still stores it, so the bitmap's bounds
    // become an explicit clip here too.
    if (right <= left || bottom <= top) {
        state->clip = current;
    } else {
        state->clip = current.subtracted(
            QRect(left - state->origin.x, top - state->origin.y, right - left, bottom - top));
    }
    return RegionKind(*state->clip);
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
    auto guard = LockRegistry();
    DcState* state = StateOf(dc);
    if (state == nullptr) return RGN_ERROR;
    // With no clip there is nothing to move, and the limit stays the bitmap itself.
    if (!state->clip) return SIMPLEREGION;
    state->clip->translate(dx, dy);
    return RegionKind(*state->clip);
}

int GetClipBox(HDC dc, RECT* box) {
    auto guard = LockRegistry();
    const DcState* state = StateOf(dc);
    const auto* bitmap = state == nullptr ? nullptr : LookupAs<BitmapObject>(state->bitmap);
    if (bitmap == nullptr || box == nullptr) return RGN_ERROR;
    // The clip may reach past the bitmap, for instance after OffsetClipRgn, so it is cut to the
    // pixels that exist before it is measured and classified.
    const QRegion visible = state->clip.value_or(QRegion(0, 0, bitmap->width, bitmap->height))
                                .intersected(QRect(0, 0, bitmap->width, bitmap->height));
    // The box goes back to window coordinates by adding the origin, with right and bottom
    // exclusive. They are built from left plus width because QRect::right() is the last column
    // inside. An unclipped 100 x 50 bitmap with origin (10, 20) gives 10, 20, 110, 70.
    const QRect bounds = visible.boundingRect();
    *box = visible.isEmpty() ? RECT{0, 0, 0, 0}
                             : RECT{bounds.left() + state->origin.x, bounds.top() + state->origin.y,
                                    bounds.left() + bounds.width() + state->origin.x,
                                    bounds.top() + bounds.height() + state->origin.y};
    return RegionKind(visible);
}

BOOL RectVisible(HDC dc, const RECT* rect) {
    auto guard = LockRegistry();
    const DcState* state = StateOf(dc);
    const auto* bitmap = state == nullptr ? nullptr : LookupAs<BitmapObject>(state->bitmap);
    if (bitmap == nullptr || rect == nullptr) return FALSE;
    // The reverse conversion to GetClipBox, window to device, then cut to the bitmap, so that a
    // rectangle wholly outside it is invisible even without a clip.
    const QRect area = QRect(rect->left - state->origin.x, rect->top - state->origin.y,
                             rect->right - rect->left, rect->bottom - rect->top)
                           .intersected(QRect(0, 0, bitmap->width, bitmap->height));
    if (area.isEmpty()) return FALSE;
    // One shared pixel is enough; the rectangle need not lie wholly inside the clip.
    return !state->clip || state->clip->intersects(area);
}
