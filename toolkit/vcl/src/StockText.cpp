/*
 * Measures and draws control text through DrawText, and maps a control's font, alignment and
 * accelerator marks to what Qt and GDI expect. Measuring goes through one shared memory context
 * that MeasureDC prepares with the wanted font, while Draw works on the caller's context and
 * restores its state. QtFont uses the same measuring context, so Qt editors get their size from
 * the metrics GDI reports.
 */
#include "StockText.h"

#include <algorithm>
#include <string>

#include "ClassicPaint.h"
#include "fontaliases/FontAliases.h"

namespace stocktext {

namespace {

// A context to measure text in with `font` selected (the stock GUI font when it is null). Main
// thread only, like painting.
HDC MeasureDC(HFONT font) {
    // One context serves every call and keeps the last font selected, so use the result before
    // calling MeasureDC again.
    static const HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font ? HGDIOBJ(font) : GetStockObject(DEFAULT_GUI_FONT));
    return dc;
}

void DrawIn(HDC dc, const QString& text, RECT rect, UINT format, COLORREF color) {
    SetTextColor(dc, color);
    DrawText(dc, reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()), &rect, format);
}

}  // namespace

int LineHeight(HFONT font) {
    // Zeroed first, so a failed metrics call gives a height of 0.
    TEXTMETRIC metrics{};
    GetTextMetrics(MeasureDC(font), &metrics);
    return metrics.tmHeight;
}

RECT Measure(HFONT font, const QString& text, RECT rect, UINT format) {
    DrawText(MeasureDC(font), reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()), &rect,
             format | DT_CALCRECT);
    return rect;
}

void Draw(HDC dc, HFONT font, const QString& text, RECT rect, UINT format, COLORREF color,
          bool enabled) {
    if (text.isEmpty()) return;
    const int saved = SaveDC(dc);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        DrawIn(dc, text, rect, format, color);
    } else {
        // The highlight goes first so that the shadow text covers it where they overlap. `color`
        // is not used for disabled text.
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
    // Stopping one short ignores a trailing "&" and handles an empty caption. In "A&&B&C" the pair
    // at 1 and 2 is skipped, and the "&" at 4 makes C the accelerator. The first single "&"
    // decides; later ones are not looked at.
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

QFont QtFont(TFont& font) {
    const std::string name = font.Name().toStdString();
    const std::string_view standIn = FaceForAlias(name);
    QFont result(standIn.empty() ? font.Name()
                                 : QString::fromUtf8(standIn.data(), qsizetype(standIn.size())));
    // The character height Gdi resolves the font to (a positive Height is a cell height).
    TEXTMETRIC metrics{};
    // Used only if the metrics call fails. Otherwise a cell of 16 with an internal leading of 3
    // gives 13 pixels.
    int pixels = font.Height() < 0 ? -font.Height() : font.Height();
    if (GetTextMetrics(MeasureDC(font.Handle()), &metrics))
        pixels = metrics.tmHeight - metrics.tmInternalLeading;
    // Qt requires a pixel size above zero.
    result.setPixelSize(std::max(pixels, 1));
    const TFontStyles style = font.Style();
    result.setBold(style.Contains(fsBold));
    result.setItalic(style.Contains(fsItalic));
    result.setUnderline(style.Contains(fsUnderline));
    result.setStrikeOut(style.Contains(fsStrikeOut));
    return result;
}

}  // namespace stocktext
