// The render cache of an image state: the state's nine-slice composed once at a target size and
// afterwards drawn with one unstretched blit in the state's transparency mode, where that gives
// exactly the pixels of drawing the cells one by one:
// - per-pixel alpha: the composed picture holds each cell's sampled source pixels and alpha 0
//   where no cell draws; cells must not overlap (a pixel blended twice differs) and the source is
//   a 32-bit section. A wholly visible 32-bit destination takes the blend in place, any other
//   through a copy of its rectangle, as the cells are drawn;
// - colour key: the cells must cover the target and none may shrink (a shrinking keyed stretch
//   combines masks), so that both draws write each sampled colour other than the key in one pass;
// - opaque: the cells must cover the target.
// The destination must be a 24- or 32-bit section other than the source. Each entry keeps a copy
// of the source rectangle's pixels and is used only while the image still holds them, so a later
// change of the shared image (another state making its alpha opaque, say) never shows a stale
// picture. At most two target sizes are kept per state.
#pragma once

#include "gdi/Gdi.h"
#include "vcl/Graphics.h"

#include <memory>
#include <optional>
#include <vector>

class TSkinItemState;

class TSkinRenderCache {
public:
    TSkinRenderCache();
    ~TSkinRenderCache();
    TSkinRenderCache(const TSkinRenderCache&) = delete;
    TSkinRenderCache& operator=(const TSkinRenderCache&) = delete;

    // Draws the state's image from `source` of `bitmap` into `target` (every piece; only the
    // part inside `clip` when one is given) from the cache, composing it first when this size is
    // new; nullopt when the cache does not apply and the caller draws directly. The answer is the
    // direct drawing's.
    std::optional<bool> Draw(HDC dc, const TRect& target, TSkinItemState& state, TBitmap* bitmap,
                             const TRect& source, const TRect* clip = nullptr);

    // How many of the kept sizes hold a composed picture.
    int Pictures() const;

    struct TEntry;

private:
    std::vector<std::unique_ptr<TEntry>> m_entries;  // the most recently used first
};

// TSkinItemState::Draw's image drawing through the state's render cache, made on first use: for
// every piece, the target of the stretched or centred fills (tiles are drawn directly), only its
// part inside `clip` when one is given (a progress bar's two sides draw their halves of one
// picture each); nullopt when the caller draws directly.
std::optional<bool> DrawSkinStateCached(TSkinItemState& state, HDC dc, const TRect& rect,
                                        bool noShrink, bool centre, const TRect* clip, int pieces,
                                        TBitmap* bitmap, const TRect& source);

// How many target sizes one state keeps.
inline constexpr int kSkinRenderCacheSize = 2;
