// The text of the stock controls: their font (the stock GUI font, MS Sans Serif at 8 points),
// captions drawn with DrawText, their extents, and the embossed look of disabled text.
#pragma once

#include <QString>

#include "gdi/Gdi.h"
#include "vcl/StdCtrls.h"

namespace stocktext {

// The height of one line of text.
int LineHeight();
// The rectangle `text` needs with `format` when drawn from `rect`'s top-left (DT_CALCRECT).
RECT Measure(const QString& text, RECT rect, UINT format);
// Draws `text` in `rect` over the background; disabled text is drawn embossed (highlight one
// pixel down and right, shadow over it).
void Draw(HDC dc, const QString& text, RECT rect, UINT format, COLORREF color, bool enabled = true);
// The DrawText flags of an alignment.
UINT AlignmentFlags(TAlignment alignment);
// Whether `caption` marks `key` as its accelerator ("&x", compared without case; "&&" is a
// plain "&").
bool IsAccel(char16_t key, const QString& caption);

}  // namespace stocktext
