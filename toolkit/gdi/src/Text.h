// Text inside the library: the Qt font of a context, its metrics, and drawing one line of text
// with grey-antialiased glyphs into a context's bitmap.
#pragma once

#include "GdiObjects.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace gdi {

// The font a context draws with and its measures in whole pixels.
struct TextFont {
    explicit TextFont(const QFont& qtFont)
        : font(qtFont), metrics(qtFont), ascent(metrics.ascent()), descent(metrics.descent()) {}
    int Height() const { return ascent + descent; }
    // The advance of `text`, remembered per font and text for the thread: shaping is the costly
    // part of laying out a label, and paints lay out the same labels again and again.
    int Width(const QString& text) const;

    QFont font;
    QFontMetrics metrics;
    int ascent;
    int descent;
};

// The context's selected font (its default when the selected one was deleted); nullopt when the
// context is invalid or no QGuiApplication runs.
std::optional<TextFont> FontOf(HDC dc);

// The text of a WCHAR buffer; `count` -1 reads up to the terminating 0.
std::optional<QString> TextOf(const WCHAR* text, int count);

// One line of text whose cell starts at the device point (x, y), clipped to the context's clip
// and to `bounds` (device pixels) when given. Characters whose index is in `underlined` get a
// 1-pixel line under them. The background is not painted.
void DrawLine(const Surface& surface, const TextFont& font, int x, int y, const QString& text,
              const std::optional<QRect>& bounds, const std::vector<int>& underlined = {});

// Fills a device rectangle with the context's background colour, clipped like DrawLine.
void FillBackground(const Surface& surface, const QRect& rect, const std::optional<QRect>& bounds);

// The lines DrawText shows for `text` in a rectangle `width` pixels wide: prefixes removed,
// breaks and ellipses applied, tabs left in. Empty when the context has no font.
std::vector<QString> ShownLines(HDC dc, const QString& text, int width, UINT format);

}  // namespace gdi
