// The text of the stock controls: captions drawn with DrawText in the control's font, their
// extents, the embossed look of disabled text, and the Qt font that matches a control's font for
// the Qt editors.
#pragma once

#include <QFont>
#include <QString>

#include "gdi/Gdi.h"
#include "vcl/StdCtrls.h"

namespace stocktext {

// The height of one line of text in `font`.
int LineHeight(HFONT font);
// The rectangle `text` needs in `font` with `format` when drawn from `rect`'s top-left
// (DT_CALCRECT).
RECT Measure(HFONT font, const QString& text, RECT rect, UINT format);
// Draws `text` in `font` and `color` in `rect` over the background; disabled text is drawn
// embossed (highlight one pixel down and right, shadow over it).
void Draw(HDC dc, HFONT font, const QString& text, RECT rect, UINT format, COLORREF color,
          bool enabled = true);
// The DrawText flags of an alignment.
UINT AlignmentFlags(TAlignment alignment);
// Whether `caption` marks `key` as its accelerator ("&x", compared without case; "&&" is a
// plain "&").
bool IsAccel(char16_t key, const QString& caption);
// The Qt font that draws as `font` does: its face through the stand-in table of faces the
// system does not ship, the pixel size its Height gives, its styles.
QFont QtFont(TFont& font);

}  // namespace stocktext
