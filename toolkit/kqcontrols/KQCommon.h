// The skinned toolkit's free drawing and layout helpers, shared by the skin engine, the form
// frame and every skinned control: where a button puts its glyph and caption, fitting a picture
// into a rectangle, a parent's picture under a transparent control, printing child windows, focus
// rectangles, the classic check box and push button, borders and frames, window-coordinate
// conversions, screen-density scaling, file sizes as text and a colour that contrasts. They keep
// no state except the display density read once.
//
// The screen's cursor table helpers (FindFreeCursorIndex, AddScreenCursor) belong to the screen
// object and come with vcl/Application.h, included here.
//
// There are no visual styles on this platform: check boxes and push buttons draw the classic
// frame controls, and KeyboardCuesOn is false.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

#include "gdi/Gdi.h"
#include "vcl/Application.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/Handles.h"
#include "vcl/Messages.h"

namespace KQCommon {
Q_NAMESPACE

// Where a button's glyph lies relative to its caption.
enum TKQButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
Q_ENUM_NS(TKQButtonLayout)

}  // namespace KQCommon

using KQCommon::TKQButtonLayout;
using enum KQCommon::TKQButtonLayout;

// Fits a width x height box into `source`: when `force` is set, or `keepAspect` is set and the
// box does not fit, the box takes the source's width or height (keeping its aspect with
// `keepAspect` and both sides above 0, else the source's size). The result is the box at the
// source's top-left corner, or centred in it with `center`. Rounding is to the nearest integer,
// halves to even.
void FitRect(const TRect& source, int width, int height, TRect& result, bool center,
             bool keepAspect, bool force);

// Places a glyph and a caption inside a button of buttonWidth x buttonHeight: `offset` is added to
// every coordinate (1 while the button is pressed), `margin` keeps them off the aligned edges and
// `spacing` lies between them (0 when there is no caption or no glyph). Horizontal alignment is
// left 0, right 1, centre 2 (TAlignment's values); vertical alignment top 0, bottom 1, centre 2.
// An alignment outside 0-2 leaves the outputs of its axis unchanged.
void CalcButtonLayout(TKQButtonLayout layout, int horizontalAlignment, int verticalAlignment,
                      int buttonWidth, int buttonHeight, int glyphWidth, int glyphHeight,
                      int textWidth, int textHeight, int offset, int margin, int spacing,
                      int& glyphX, int& glyphY, int& textX, int& textY);

// From the window's user-interface state (WM_QUERYUISTATE): focus rectangles show unless
// UISF_HIDEFOCUS is set, accelerator underlines unless UISF_HIDEACCEL is set.
bool IsFocusRectShown(HWND window);
bool IsAcceleratorShown(HWND window);
// The desktop's setting to always show keyboard cues; this platform has none.
bool KeyboardCuesOn();

// Redraws (RedrawWindow with `flags`) the part of rectangle `a` that is not in rectangle `b`
// (client coordinates).
void RedrawRectDifference(HWND window, const TRect& a, const TRect& b, UINT flags);

// Paints the control's parent into `dc` at the control's offset, clipped to its bounds (see
// TControl::PaintParentBackground); nothing without a parent or while it is being destroyed.
void PaintParentBackground(TControl* control, HDC dc);

// Copies what the screen shows in `screenRect` to (0, 0) of `dc`; false when the screen gives no
// picture of it (no screen there, or a platform that cannot grab the screen).
bool CopyScreenRect(HDC dc, const TRect& screenRect);

// Prints the form's windowed children, bottom first, into the DC of a WM_PRINT `message`: each
// (visible, when the flags ask with PRF_CHECKVISIBLE) with its origin at the child's position,
// clipped to it, without double buffering, sent the message with PRF_NONCLIENT and
// PRF_ERASEBKGND added. The DC and the children are left as they were, also when a child's
// printing throws.
void PrintChildControls(TWinControl* form, TMessage& message);

// A one-pixel frame of `outerColor` around the rectangle (unless clNone); inside it, unless the
// inner colour is clNone or clWindowFrame, a frame of `innerColor` and, with `highlight`, a line
// of it along the left and top just inside that frame.
void DrawBorderColors(HDC dc, const TRect& rect, TColor innerColor, bool highlight,
                      TColor outerColor);
// DrawBorderColors on the whole window through GetWindowDCEx(window, region); nothing when both
// colours are clNone.
void DrawWindowBorder(HWND window, HRGN region, TColor innerColor, bool highlight,
                      TColor outerColor);

// A solid outline penWidth pixels wide in `color` whose outer edge is the rectangle (right and
// bottom exclusive), with 5 x 5 rounded corners when `rounded`; the inside is filled with the
// canvas's brush. Leaves the canvas's pen solid, penWidth wide and in `color`.
void DrawFrameRect(TCanvas* canvas, const TRect& rect, int penWidth, bool rounded, TColor color);

// A focus rectangle drawn with a white background and black text colour; the DC's state is kept.
void DrawFocusRectEx(HDC dc, const TRect& rect);
void DrawFocusRectEx(TCanvas* canvas, const TRect& rect);

// The classic check box (DFCS_BUTTONCHECK) in the rectangle: transparent (DFCS_TRANSPARENT) when
// `transparent`, inactive when not `enabled`, checked when `checked`, pushed when `pressed`. The
// control and `hot` choose themed looks, which this platform has not.
void DrawCheckBoxGlyph(TControl* control, HDC dc, const TRect& rect, bool transparent, bool checked,
                       bool pressed, bool hot, bool enabled);
// The classic push button (DFCS_BUTTONPUSH): transparent when `transparent`, inactive when not
// `enabled`, pushed when `pressed`. The control, `isDefault`, `focused` and `hot` choose themed
// looks, which this platform has not.
void DrawPushButtonFrame(TControl* control, HDC dc, const TRect& rect, bool transparent,
                         bool isDefault, bool focused, bool pressed, bool hot, bool enabled);

// For a region handle above 1, a context of the whole window clipped to the region (screen
// coordinates; GetDCEx with window, cache, intersect-region, use-style and keep-clip-region);
// for 0 or 1, the plain window context. Release it with ReleaseDC.
HDC GetWindowDCEx(HWND window, HRGN region);

// At design time (csDesigning) only: a black dashed rectangle (0, 0, Width, Height) with a clear
// brush; the canvas's pen and brush are kept.
void DrawDesignFrame(TControl* control, TCanvas* canvas);

// A client rectangle in coordinates from the window's top-left corner; false (and the rectangle
// unchanged) when the window has no rectangle.
bool ClientToWindowRect(HWND window, TRect& rect);
// Screen coordinates to and from coordinates from the window's top-left corner; nothing when the
// window has no rectangle.
void ScreenToWindowPoint(HWND window, TPoint& point);
void WindowToScreenPoint(HWND window, TPoint& point);

// value x pixels per inch / 96 (MulDiv): the screen object's pixels per inch, or, while there is
// no screen object, the display's, read once.
int ScaleForDpi(int value);

// The size of the icon's colour bitmap; (0, 0) for no icon or one without a colour bitmap.
void GetIconSize(HICON icon, int& width, int& height);

// Removes trailing '0' and ' ' characters from a text that holds a '.', then the '.' itself when
// it ends the text; a text without '.' is unchanged.
QString TrimZeroDecimals(const QString& text);
// "0"; below 1024 the count and "B"; else the size in KB, MB, GB (below 2^40) or TB with
// `precision` decimals (a negative precision means 6), trailing zero decimals trimmed, in the C
// locale: 1536 gives "1.5KB", 2048 "2KB".
QString FormatFileSize(int precision, std::int64_t size);

// The HSL lightness of a colour (system colours resolved): (largest + smallest component) / 2,
// components in 0..1.
float Lightness(TColor color);
// Black for a colour whose lightness is 0.5 or more, else white.
TColor ContrastColor(TColor color);
