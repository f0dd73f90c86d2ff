/*
 * Measures and draws control captions with one font. Measuring uses a private memory context, so
 * sizes can be asked for without a window to paint on; drawing works on the caller's context and
 * puts its state back. Both pass format flags straight to DrawText, so equal flags lay text out
 * alike.
 */
#include "StockText.h"

#include "ClassicPaint.h"

namespace stocktext {

namespace {

HFONT Font() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// A context to measure text in, with the font selected. Main thread only, like painting.
HDC MeasureDC() {
    // Created on the first call and kept for the life of the process.
    static const HDC dc = [] {
        const HDC context = CreateCompatibleDC(nullptr);
        SelectObject(context, Font());
        return context;
    }();
    return dc;
}

void DrawIn(HDC dc, const QString& text, RECT rect, UINT format, COLORREF color) {
    SetTextColor(dc, color);
    DrawText(dc, reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()), &rect, format);
}

}  // namespace

int LineHeight() {
    TEXTMETRIC metrics{};
    GetTextMetrics(MeasureDC(), &metrics);
    return metrics.tmHeight;
}

RECT Measure(const QString& text, RECT rect, UINT format) {
    DrawText(MeasureDC(), reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()), &rect,
             format | DT_CALCRECT);
    return rect;
}

void Draw(HDC dc, const QString& text, RECT rect, UINT format, COLORREF color, bool enabled) {
    if (text.isEmpty()) return;
    // Font, background mode and text colour all change below; the matching RestoreDC returns the
    // caller's settings.
    const int saved = SaveDC(dc);
    SelectObject(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        DrawIn(dc, text, rect, format, color);
    } else {
        // The highlight goes first so the shadow text lies over it.
        DrawIn(dc, text, RECT{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1}, format,
               GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawIn(dc, text, rect, format, GetSysColor(COLOR_BTNSHADOW));
    }
    RestoreDC(dc, saved);
}

UINT AlignmentFlags(TAlignment alignment) {
    switch (alignment) {
        case taRightJustify:
            return DT_RIGHT;
        case taCenter:
            return DT_CENTER;
        case taLeftJustify:
            break;
    }
    return DT_LEFT;
}

bool IsAccel(char16_t key, const QString& caption) {
    // Stops one short of the end, so a trailing "&" marks nothing. The first single "&" decides:
    // "a&&b&c" has the accelerator c.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        const QChar next = caption[i + 1];
        if (next == u'&') {
            ++i;
            continue;
        }
        return next.toUpper() == QChar(key).toUpper();
    }
    return false;
}

}  // namespace stocktext
