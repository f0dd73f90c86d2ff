// The caption text of the skinned buttons, check boxes and radio buttons: measured and drawn with
// DrawText in a font, on a clear background, leaving the device context as it was.
#pragma once

#include <QObject>
#include <QString>

#include "gdi/Gdi.h"
#include "vcl/Graphics.h"

namespace KQButtons {
Q_NAMESPACE

// Vertical placement of a button's content: top, bottom, centre (CalcButtonLayout's values).
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
Q_ENUM_NS(TVerticalAlignment)

}  // namespace KQButtons

using KQButtons::TVerticalAlignment;
using enum KQButtons::TVerticalAlignment;

// The size the text needs in `rect` with the DrawText flags (DT_CALCRECT is added).
inline TSize MeasureButtonText(HDC dc, HFONT font, const QString& text, const TRect& rect,
                               UINT flags) {
    const int saved = SaveDC(dc);
    SelectObject(dc, font);
    TRect measured = rect;
    DrawText(dc, reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()), &measured,
             flags | DT_CALCRECT);
    RestoreDC(dc, saved);
    return TSize{measured.right - measured.left, measured.bottom - measured.top};
}

// Draws the text in `rect` in the colour, on a clear background.
inline void DrawButtonText(HDC dc, HFONT font, TColor color, const QString& text, const TRect& rect,
                           UINT flags) {
    const int saved = SaveDC(dc);
    SelectObject(dc, font);
    SetTextColor(dc, ColorToRGB(color));
    SetBkMode(dc, TRANSPARENT);
    TRect area = rect;
    DrawText(dc, reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()), &area, flags);
    RestoreDC(dc, saved);
}
