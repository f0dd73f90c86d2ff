/*
 * Keeps a list of titles, each with a position, and draws them in list order, so a later title
 * lies over an earlier one. Titles are named by their place in the list, and deleting one moves
 * those behind it down by one index. Drawing goes either onto a caller's 32-bit picture or onto
 * the manager's own canvas, which needs a size first and is redrawn when a title reports a change.
 */
#include "TitleManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "win/guard.h"

CTitleManager::CTitleManager() : m_canvas(PixCreate()) {}

HRESULT CTitleManager::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_ITitleManager, static_cast<ITitleManager*>(this)}});
}

bool CTitleManager::ValidIndex(INT index) const {
    return index >= 0 && index < static_cast<INT>(m_titles.size());
}

INT CTitleManager::SetCanvasSize(INT width, INT height) {
    if (width <= 0 || height <= 0 || !m_canvas) return 0;
    // Asking for the present size keeps the canvas picture and what is drawn on it.
    if (width != m_canvasWidth || height != m_canvasHeight) {
        if (!PixSetSize(m_canvas.get(), width, height, 32)) return 0;
        m_canvasWidth = width;
        m_canvasHeight = height;
    }
    return 1;
}

INT CTitleManager::GetExtent(INT* width, INT* height) {
    return win::GuardedCall(0, [&] {
        if (!width || !height) return 0;
        INT widest = 0;
        // Measures the titles as if stacked, widest width and summed heights, without regard to
        // their positions. The sum is 64-bit and capped, so many tall titles cannot wrap to a
        // negative height.
        std::int64_t total = 0;
        for (TitleEntry& entry : m_titles) {
            INT w = 0, h = 0;
            entry.title->GetSize(&w, &h);
            widest = std::max(widest, w);
            total += h;
        }
        *width = widest;
        *height = static_cast<INT>(std::min<std::int64_t>(total, INT32_MAX));
        return 1;
    });
}

INT CTitleManager::AddTitle() {
    return win::GuardedCall(0, [&] {
        auto* title = new (std::nothrow) CVanTitle;
        if (!title) return 0;
        // The unique_ptr is made before the list grows, so the title is freed if growing throws.
        m_titles.push_back({std::unique_ptr<CVanTitle>(title), 0, 0});
        return 1;
    });
}

INT CTitleManager::GetTitleCount() {
    return static_cast<INT>(m_titles.size());
}

INT CTitleManager::DeleteTitle(INT index) {
    if (!ValidIndex(index)) return 0;
    m_titles.erase(m_titles.begin() + index);
    return 1;
}

INT CTitleManager::SetTitlePos(INT index, INT x, INT y) {
    if (!ValidIndex(index)) return 0;
    m_titles[static_cast<std::size_t>(index)].x = x;
    m_titles[static_cast<std::size_t>(index)].y = y;
    return 1;
}

INT CTitleManager::GetTitlePos(INT index, INT* x, INT* y) {
    if (!ValidIndex(index) || !x || !y) return 0;
    *x = m_titles[static_cast<std::size_t>(index)].x;
    *y = m_titles[static_cast<std::size_t>(index)].y;
    return 1;
}

INT CTitleManager::GetTitle(INT index, ITitle** out) {
    // The pointer is lent: the list goes on owning the title, and the pointer ends with
    // DeleteTitle or the manager.
    if (!ValidIndex(index) || !out) return 0;
    *out = m_titles[static_cast<std::size_t>(index)].title.get();
    return 1;
}

void CTitleManager::DrawTitles(PixImage* image) {
    for (TitleEntry& entry : m_titles) entry.title->Render(image, entry.x, entry.y);
}

void CTitleManager::RenderTo(PixImage* image) {
    win::GuardedCall([&] {
        if (!image || PixWidth(image) == 0 || PixHeight(image) == 0 || PixBitCount(image) != 32)
            return;
        DrawTitles(image);
    });
}

PixImage* CTitleManager::Render() {
    return win::GuardedCall(static_cast<PixImage*>(nullptr), [&]() -> PixImage* {
        if (m_canvasWidth == 0 || m_canvasHeight == 0) return nullptr;
        const bool changed =
            std::any_of(m_titles.begin(), m_titles.end(),
                        [](const TitleEntry& entry) { return entry.title->Changed(); });
        if (changed) {
            // Titles are blended over what the canvas holds, so the old drawing has to be wiped
            // first; that wipes unchanged titles too, which is why one change redraws them all.
            std::memset(PixBits(m_canvas.get()), 0,
                        static_cast<std::size_t>(PixByteSize(m_canvas.get())));
            DrawTitles(m_canvas.get());
        }
        return m_canvas.get();
    });
}

INT CTitleManager::IsEmpty() {
    // A manager without titles counts as empty, since all_of holds for an empty list.
    return std::all_of(m_titles.begin(), m_titles.end(),
                       [](const TitleEntry& entry) { return entry.title->GetText()[0] == 0; })
               ? 1
               : 0;
}
