#include "kqcontrols/KQSkinCache.h"

#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/ColorBlend.h"
#include "kqcontrols/KQSkinDraw.h"
#include "kqcontrols/KQSkinItems.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// A 24- or 32-bit section's pixels as its record gives them.
std::optional<TSectionView> DeepView(HBITMAP bitmap) {
    DIBSECTION record{};
    if (GetObject(bitmap, sizeof record, &record) != int(sizeof record) ||
        record.dsBm.bmBits == nullptr ||
        (record.dsBmih.biBitCount != 24 && record.dsBmih.biBitCount != 32)) {
        return std::nullopt;
    }
    TSectionView view;
    view.bits = static_cast<BYTE*>(record.dsBm.bmBits);
    view.width = record.dsBmih.biWidth;
    view.bottomUp = record.dsBmih.biHeight > 0;
    view.height = std::abs(record.dsBmih.biHeight);
    view.bitsPerPixel = record.dsBmih.biBitCount;
    return view;
}

TSkinMargins MarginsOf(const TBorderMargins& margins) {
    return TSkinMargins{margins.Left, margins.Right, margins.Top, margins.Bottom};
}

// Everything the composed picture depends on besides the source pixels: the image (handle and
// shape), the source rectangle, the target size, both margins and the transparency settings.
using TKey = std::array<std::intptr_t, 20>;

TKey KeyOf(HBITMAP bitmap, const TSectionView& view, const TRect& source, int width, int height,
           const TSkinItemState& state) {
    const TSkinItemPart& part = *state.Part;
    const TSkinMargins sm = MarginsOf(state.SourceMargins);
    const TSkinMargins dm = MarginsOf(state.DestMargins);
    return TKey{reinterpret_cast<std::intptr_t>(bitmap),
                view.width,
                view.height,
                view.bitsPerPixel,
                source.left,
                source.top,
                source.right,
                source.bottom,
                width,
                height,
                sm.Left,
                sm.Right,
                sm.Top,
                sm.Bottom,
                dm.Left,
                dm.Right,
                dm.Top,
                dm.Bottom,
                (std::intptr_t(part.Opaque) << 16) | (std::intptr_t(part.TransparentMode) << 8) |
                    std::intptr_t(state.Grayscale),
                std::intptr_t(std::uint32_t(part.TransparentColor))};
}

// The cells DrawSkinBitmap draws for slice code 0: the whole source stretched over the target
// when the source has no margins, else the nine-slice in the mode's order.
std::vector<TSkinCell> DirectCells(int width, int height, int sourceWidth, int sourceHeight,
                                   const TSkinMargins& sm, const TSkinMargins& dm, BYTE mode) {
    if (sm.Left == 0 && sm.Right == 0 && sm.Top == 0 && sm.Bottom == 0)
        return {TSkinCell{
            TSkinCellKind::Centre, {0, 0, width, height}, {0, 0, sourceWidth, sourceHeight}}};
    return SkinCells(width, height, SkinSlice(width, height, sourceWidth, sourceHeight, sm, dm, 0),
                     0, mode);
}

bool Draws(const TSkinCell& cell) {
    return cell.dest[2] > 0 && cell.dest[3] > 0 && cell.source[2] > 0 && cell.source[3] > 0;
}

// What DrawSkinBitmap answers for the cells on a destination the cache accepts: the keyed form
// answers its last cell's stretch, which fails for an empty one.
bool DirectAnswer(const std::vector<TSkinCell>& cells, BYTE mode) {
    if (mode != kSkinKeyed || cells.empty()) return true;
    const TSkinCell& last = cells.back();
    return last.dest[2] != 0 && last.dest[3] != 0 && last.source[2] >= 1 && last.source[3] >= 1;
}

// Whether one picture drawn without stretch gives the cells' pixels (see the header): no
// negative extent, every drawing cell inside the target and its source inside the image, no
// pixel drawn twice, no shrinking keyed cell, and the whole target covered unless blended.
bool Composable(const std::vector<TSkinCell>& cells, BYTE mode, int width, int height,
                const TRect& source, const TSectionView& image) {
    std::vector<BYTE> drawn(std::size_t(width) * std::size_t(height), 0);
    std::size_t covered = 0;
    for (const TSkinCell& cell : cells) {
        const auto& [x, y, w, h] = cell.dest;
        const auto& [sx, sy, sw, sh] = cell.source;
        if (w < 0 || h < 0 || sw < 0 || sh < 0) return false;
        if (!Draws(cell)) continue;
        const std::int64_t left = std::int64_t(source.left) + sx;
        const std::int64_t top = std::int64_t(source.top) + sy;
        if (x < 0 || y < 0 || x + std::int64_t(w) > width || y + std::int64_t(h) > height ||
            left < 0 || top < 0 || left + sw > image.width || top + sh > image.height) {
            return false;
        }
        if (mode == kSkinKeyed && (w < sw || h < sh)) return false;
        for (int row = y; row < y + h; ++row) {
            BYTE* mark = drawn.data() + std::size_t(row) * std::size_t(width) + std::size_t(x);
            if (std::any_of(mark, mark + w, [](BYTE b) { return b != 0; })) return false;
            std::fill(mark, mark + w, BYTE(1));
        }
        covered += std::size_t(w) * std::size_t(h);
    }
    if (covered == 0) return false;
    return mode == kSkinAlpha || covered == drawn.size();
}

// The rows of a rectangle inside a section, copied one after another.
std::vector<BYTE> PixelsOf(const TSectionView& view, const TRect& rect) {
    const TRect inside{std::clamp(rect.left, 0, view.width), std::clamp(rect.top, 0, view.height),
                       std::clamp(rect.right, 0, view.width),
                       std::clamp(rect.bottom, 0, view.height)};
    std::vector<BYTE> pixels;
    if (inside.right <= inside.left || inside.bottom <= inside.top) return pixels;
    const std::size_t bytes = std::size_t(view.bitsPerPixel / 8);
    const std::size_t rowBytes = std::size_t(inside.right - inside.left) * bytes;
    pixels.resize(rowBytes * std::size_t(inside.bottom - inside.top));
    for (int row = inside.top; row < inside.bottom; ++row)
        std::memcpy(pixels.data() + std::size_t(row - inside.top) * rowBytes,
                    view.Row(row) + std::size_t(inside.left) * bytes, rowBytes);
    return pixels;
}

bool SamePixels(const TSectionView& view, const TRect& rect, const std::vector<BYTE>& pixels) {
    const TRect inside{std::clamp(rect.left, 0, view.width), std::clamp(rect.top, 0, view.height),
                       std::clamp(rect.right, 0, view.width),
                       std::clamp(rect.bottom, 0, view.height)};
    if (inside.right <= inside.left || inside.bottom <= inside.top) return pixels.empty();
    const std::size_t rowBytes =
        std::size_t(inside.right - inside.left) * std::size_t(view.bitsPerPixel / 8);
    if (pixels.size() != rowBytes * std::size_t(inside.bottom - inside.top)) return false;
    for (int row = inside.top; row < inside.bottom; ++row) {
        if (std::memcmp(pixels.data() + std::size_t(row - inside.top) * rowBytes,
                        view.Row(row) + std::size_t(inside.left) * (view.bitsPerPixel / 8),
                        rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

// The rectangle the cells read, with the source rectangle.
TRect ReadRect(const std::vector<TSkinCell>& cells, const TRect& source) {
    TRect read = source;
    for (const TSkinCell& cell : cells) {
        if (!Draws(cell)) continue;
        read.left = std::min(read.left, source.left + cell.source[0]);
        read.top = std::min(read.top, source.top + cell.source[1]);
        read.right = std::max(read.right, source.left + cell.source[0] + cell.source[2]);
        read.bottom = std::max(read.bottom, source.top + cell.source[1] + cell.source[3]);
    }
    return read;
}

// A memory context with a bitmap selected, for the length of a scope.
class TSelected {
public:
    explicit TSelected(HBITMAP bitmap)
        : m_dc(CreateCompatibleDC(nullptr)), m_previous(SelectObject(m_dc, bitmap)) {}
    ~TSelected() {
        if (m_previous != nullptr) SelectObject(m_dc, m_previous);
        DeleteDC(m_dc);
    }
    TSelected(const TSelected&) = delete;
    TSelected& operator=(const TSelected&) = delete;
    HDC Dc() const { return m_dc; }
    bool Selected() const { return m_previous != nullptr; }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

HBITMAP NewSection(int width, int height, int bitsPerPixel) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{
        sizeof(BITMAPINFOHEADER), width, -height, 1, WORD(bitsPerPixel), BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

}  // namespace

// One target size: the composed picture selected in a context of its own, or nothing when the
// cells cannot be composed (remembered so that the check is not repeated every draw).
struct TSkinRenderCache::TEntry {
    TKey key{};
    TRect read{0, 0, 0, 0};
    std::vector<BYTE> pixels;  // the source image's pixels of `read` when composed
    HBITMAP picture = nullptr;
    HDC dc = nullptr;
    HGDIOBJ previous = nullptr;
    BYTE mode = kSkinOpaque;
    TColor keyColour = clNone;
    bool answer = true;

    TEntry() = default;
    TEntry(const TEntry&) = delete;
    TEntry& operator=(const TEntry&) = delete;
    ~TEntry() {
        if (dc != nullptr) {
            if (previous != nullptr) SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (picture != nullptr) DeleteObject(picture);
    }

    // Composes the cells of `bitmap`'s source rectangle (already the grey copy's, when grey) at
    // width x height; false when this cannot be exact.
    bool Compose(HBITMAP bitmap, const TRect& source, int width, int height,
                 const TSkinItemState& state) {
        const std::optional<TSectionView> image = DeepView(bitmap);
        if (!image || (mode == kSkinAlpha && image->bitsPerPixel != 32)) return false;
        const std::vector<TSkinCell> cells =
            DirectCells(width, height, source.right - source.left, source.bottom - source.top,
                        MarginsOf(state.SourceMargins), MarginsOf(state.DestMargins), mode);
        // One cell drawn at its own size is one blit already.
        if (cells.size() == 1 && cells[0].dest[2] == cells[0].source[2] &&
            cells[0].dest[3] == cells[0].source[3]) {
            return false;
        }
        if (!Composable(cells, mode, width, height, source, *image)) return false;
        read = ReadRect(cells, source);
        // 32 bits whatever the source: a 24-bit pixel copied in gets a fourth byte of 0, as it
        // gets copied or keyed onto a 32-bit destination, and a 24-bit destination drops it.
        picture = NewSection(width, height, 32);
        if (picture == nullptr) return false;
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, picture);
        if (previous == nullptr) return false;
        // Each sampled pixel is copied whole or converted as the cells' stretches convert it.
        SetStretchBltMode(dc, COLORONCOLOR);
        const TSelected from(bitmap);
        if (!from.Selected()) return false;
        for (const TSkinCell& cell : cells) {
            if (!Draws(cell)) continue;
            const auto& [x, y, w, h] = cell.dest;
            const auto& [sx, sy, sw, sh] = cell.source;
            StretchBlt(dc, x, y, w, h, from.Dc(), source.left + sx, source.top + sy, sw, sh,
                       SRCCOPY);
        }
        answer = DirectAnswer(cells, mode);
        return true;
    }

    // Draws the part `visible` of the picture placed over `target` as the cells would be drawn
    // clipped to it; false when the destination does not allow it.
    bool DrawOn(HDC dest, const TRect& target, const TRect& visible) const {
        const int x = visible.left;
        const int y = visible.top;
        const int width = visible.right - visible.left;
        const int height = visible.bottom - visible.top;
        const int fromX = visible.left - target.left;
        const int fromY = visible.top - target.top;
        switch (mode) {
            case kSkinOpaque:
                return width <= 0 || height <= 0 ||
                       BitBlt(dest, x, y, width, height, dc, fromX, fromY, SRCCOPY) != FALSE;
            case kSkinKeyed:
                return width <= 0 || height <= 0 ||
                       KeyedStretchBlt(dest, x, y, width, height, dc, fromX, fromY, width, height,
                                       keyColour);
            default:
                break;
        }
        if (width <= 0 || height <= 0) return true;
        const DWORD blend = BlendFunction(255, AC_SRC_ALPHA);
        if (WhollyVisibleArea(dest, RECT{x, y, x + width, y + height})) {
            AlphaBlendDIB(dest, x, y, width, height, dc, fromX, fromY, width, height, blend);
            return true;
        }
        // Blended on a copy of the destination's rectangle that is copied back, as the cells are.
        const HBITMAP under = NewSection(width, height, 32);
        if (under == nullptr) return false;
        {
            const TSelected scratch(under);
            if (scratch.Selected()) {
                BitBlt(scratch.Dc(), 0, 0, width, height, dest, x, y, SRCCOPY);
                AlphaBlendDIB(scratch.Dc(), 0, 0, width, height, dc, fromX, fromY, width, height,
                              blend);
                BitBlt(dest, x, y, width, height, scratch.Dc(), 0, 0, SRCCOPY);
            }
        }
        DeleteObject(under);
        return true;
    }
};

TSkinRenderCache::TSkinRenderCache() = default;
TSkinRenderCache::~TSkinRenderCache() = default;

int TSkinRenderCache::Pictures() const {
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const auto& entry) { return entry->picture != nullptr; }));
}

std::optional<bool> TSkinRenderCache::Draw(HDC dc, const TRect& target, TSkinItemState& state,
                                           TBitmap* bitmap, const TRect& source,
                                           const TRect* clip) {
    const int width = target.right - target.left;
    const int height = target.bottom - target.top;
    if (width <= 0 || height <= 0 || state.Part == nullptr || bitmap == nullptr)
        return std::nullopt;
    const TSkinItemPart& part = *state.Part;
    const BYTE mode = part.Opaque ? kSkinOpaque : part.TransparentMode;
    if (mode > kSkinAlpha) return std::nullopt;
    const HBITMAP handle = bitmap->Handle();
    const std::optional<TSectionView> image = DeepView(handle);
    if (!image) return std::nullopt;
    // The destination: a 24- or 32-bit section other than the image.
    TSectionView to;
    if (!ViewSection(dc, to) || (to.bitsPerPixel != 24 && to.bitsPerPixel != 32) ||
        to.bits == image->bits) {
        return std::nullopt;
    }
    const TKey key = KeyOf(handle, *image, source, width, height, state);
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&key](const auto& entry) { return entry->key == key; });
    if (found != m_entries.end() && (*found)->picture != nullptr &&
        !SamePixels(*image, (*found)->read, (*found)->pixels)) {
        m_entries.erase(found);  // the image changed under the picture: compose it again
        found = m_entries.end();
    }
    if (found == m_entries.end()) {
        auto entry = std::make_unique<TEntry>();
        entry->key = key;
        entry->mode = mode;
        entry->keyColour = part.TransparentColor;
        std::unique_ptr<TBitmap> grey;
        HBITMAP from = handle;
        TRect fromRect = source;
        if (state.Grayscale) {
            grey.reset(CopyBitmapPart(bitmap, source, part.TransparentMode));
            if (grey) {
                from = grey->Handle();
                fromRect = TRect{0, 0, source.right - source.left, source.bottom - source.top};
            }
        }
        if (!(state.Grayscale && !grey) && entry->Compose(from, fromRect, width, height, state)) {
            // A grey copy reads the whole source rectangle.
            if (state.Grayscale) entry->read = source;
            entry->pixels = PixelsOf(*image, entry->read);
        } else {
            entry = std::make_unique<TEntry>();  // remembered as not composable
            entry->key = key;
        }
        if (int(m_entries.size()) >= kSkinRenderCacheSize) m_entries.pop_back();
        m_entries.insert(m_entries.begin(), std::move(entry));
        found = m_entries.begin();
    } else if (found != m_entries.begin()) {
        std::rotate(m_entries.begin(), found, found + 1);
        found = m_entries.begin();
    }
    const TEntry& entry = **found;
    TRect visible = target;
    if (clip != nullptr) {
        visible = TRect{std::max(target.left, clip->left), std::max(target.top, clip->top),
                        std::min(target.right, clip->right), std::min(target.bottom, clip->bottom)};
    }
    if (entry.picture == nullptr || !entry.DrawOn(dc, target, visible)) {
        return std::nullopt;
    }
    return entry.answer;
}

std::optional<bool> DrawSkinStateCached(TSkinItemState& state, HDC dc, const TRect& rect,
                                        bool noShrink, bool centre, const TRect* clip, int pieces,
                                        TBitmap* bitmap, const TRect& source) {
    if (pieces != 0 || state.Part == nullptr) return std::nullopt;
    TRect target = rect;
    switch (state.Part->FillMode) {
        case kFillTile:
        case kFillHCenterTile:
        case kFillVCenterTile:
            if (!centre) return std::nullopt;
            [[fallthrough]];
        default:
            if (centre || state.Part->FillMode == kFillCenter) {
                const std::optional<TRect> centred = SkinCentredTarget(
                    rect, source.right - source.left, source.bottom - source.top, noShrink);
                if (!centred) return std::nullopt;
                target = *centred;
            }
            break;
    }
    if (!state.RenderCache) state.RenderCache = std::make_unique<TSkinRenderCache>();
    return state.RenderCache->Draw(dc, target, state, bitmap, source, clip);
}
