/*
 * Holds helpers that controls share: fitting and layout arithmetic, classic GDI frames and glyphs,
 * window coordinate conversion, DPI scaling, and text and colour utilities. The functions stand
 * largely on their own and keep no state except a display resolution that is read once. Two small
 * guard classes put back a device context or a control's double buffering when their scope ends.
 * Border drawing runs from DrawWindowBorder, which obtains a window context, to DrawBorderColors,
 * which does the painting. Results mostly come back through reference parameters, so what happens
 * to them on failure matters to callers.
 */
#include "kqcontrols/KQCommon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "vcl/SysUtils.h"

namespace {

// How a glyph and a text share one axis of a button: the glyph before the text, after it, or
// each aligned on its own (the layout stacks them along the other axis).
enum class TAxisStack { GlyphFirst, GlyphLast, Apart };

// Where an item of `size` starts on an axis of `extent` aligned to its near edge (0), its far
// edge (1) or its centre (2).
int AlignedStart(int alignment, int extent, int size, int offset, int margin) {
    // The margin counts only at the edges, while the offset counts in all cases. With extent 100,
    // size 20, margin 4 and offset 1 the results are 5, 77 and 41.
    switch (alignment) {
        case 0:
            return margin + offset;
        case 1:
            return extent - size - margin + offset;
        default:
            return (extent - size) / 2 + offset;
    }
}

// Places glyph and text along one axis; an alignment outside 0-2 leaves both where they are.
// Stacked, the two with the spacing between them are aligned as one block.
void PlaceOnAxis(TAxisStack stack, int alignment, int extent, int glyph, int text, int offset,
                 int margin, int spacing, int& glyphPos, int& textPos) {
    if (alignment < 0 || alignment > 2) return;
    if (stack == TAxisStack::Apart) {
        glyphPos = AlignedStart(alignment, extent, glyph, offset, margin);
        textPos = AlignedStart(alignment, extent, text, offset, margin);
        return;
    }
    const bool glyphFirst = stack == TAxisStack::GlyphFirst;
    // The references bind to whichever output comes first, so one calculation serves both orders.
    int& first = glyphFirst ? glyphPos : textPos;
    int& second = glyphFirst ? textPos : glyphPos;
    const int firstSize = glyphFirst ? glyph : text;
    // Centred in 100 without offset, a glyph of 16, spacing 4 and text of 40 form a block of 60
    // that starts at 20. The text then starts at 40; with the text first, the glyph starts at 20 +
    // 40 + 4 = 64.
    first = AlignedStart(alignment, extent, glyph + spacing + text, offset, margin);
    second = first + firstSize + spacing;
}

// The pixels per inch of the display, read once.
int DisplayPixelsPerInch() {
    // The static local runs the lambda on first use only, so a resolution changed later is not
    // noticed.
    static const int pixelsPerInch = [] {
        HDC dc = CreateCompatibleDC(nullptr);
        const int value = GetDeviceCaps(dc, LOGPIXELSY);
        DeleteDC(dc);
        return value;
    }();
    return pixelsPerInch;
}

// The window's top-left corner on the screen.
bool WindowOrigin(HWND window, POINT& origin) {
    RECT place{};
    // On failure origin is left untouched, and the callers then leave their own result unchanged
    // as well.
    if (!GetWindowRect(window, &place)) return false;
    origin = POINT{place.left, place.top};
    return true;
}

// Keeps a windowed control's double buffering off while it lives.
class TDoubleBufferingOff {
public:
    // The initialiser reads the old setting before the body switches it off, so the destructor can
    // put back exactly that value.
    explicit TDoubleBufferingOff(TWinControl& control)
        : m_control(control), m_was(control.DoubleBuffered()) {
        m_control.SetDoubleBuffered(false);
    }
    ~TDoubleBufferingOff() { m_control.SetDoubleBuffered(m_was); }
    TDoubleBufferingOff(const TDoubleBufferingOff&) = delete;
    TDoubleBufferingOff& operator=(const TDoubleBufferingOff&) = delete;

private:
    TWinControl& m_control;
    bool m_was;
};

// Saves a device context's state and restores it when it ends.
class TSavedDC {
public:
    explicit TSavedDC(HDC dc) : m_dc(dc), m_level(SaveDC(dc)) {}
    // Restoring to the recorded level also undoes any deeper SaveDC that was left open in between.
    ~TSavedDC() { RestoreDC(m_dc, m_level); }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

private:
    HDC m_dc;
    int m_level;
};

void FrameWith(HDC dc, const TRect& rect, TColor color) {
    // The brush is created for this call and must be deleted here, or each frame drawn would use
    // up a GDI handle. FrameRect draws a border one unit wide inside the rectangle.
    HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Draws a classic button frame control with the states every one of them shares.
void DrawClassicButton(HDC dc, const TRect& rect, UINT kind, bool transparent, bool pressed,
                       bool enabled, bool checked) {
    UINT state = kind;
    if (transparent) state |= DFCS_TRANSPARENT;
    if (!enabled) state |= DFCS_INACTIVE;
    if (checked) state |= DFCS_CHECKED;
    if (pressed) state |= DFCS_PUSHED;
    // DrawFrameControl takes a rectangle it may write to, so it gets a copy of the constant one.
    RECT place = rect;
    DrawFrameControl(dc, &place, DFC_BUTTON, state);
}

}  // namespace

void FitRect(const TRect& source, int width, int height, TRect& result, bool center,
             bool keepAspect, bool force) {
    const int sourceWidth = source.right - source.left;
    const int sourceHeight = source.bottom - source.top;
    // Without force, a size is changed only if the aspect is to be kept and the source is too
    // small for it. A smaller picture keeps its size, and so does a larger one when keepAspect is
    // off.
    if (force || (keepAspect && (sourceWidth < width || sourceHeight < height))) {
        if (keepAspect && width > 0 && height > 0) {
            const double ratio = double(width) / double(height);
            if (height < width) {
                width = sourceWidth;
                height = int(Round(sourceWidth / ratio));
                // The width is filled first and the height checked after. In a 100 x 50 source,
                // 400 x 100 becomes 100 x 25; 300 x 200 would give 100 x 67, so it is recomputed
                // as 75 x 50.
                if (height > sourceHeight) {
                    width = int(Round(ratio * sourceHeight));
                    height = sourceHeight;
                }
            } else {
                // Square and tall sizes go the other way round, filling the height first: a forced
                // 10 x 10 in a 100 x 50 source becomes 50 x 50.
                width = int(Round(ratio * sourceHeight));
                height = sourceHeight;
                if (width > sourceWidth) {
                    width = sourceWidth;
                    height = int(Round(sourceWidth / ratio));
                }
            }
        } else {
            // Stretches to the whole source. A zero or negative width or height also ends up here
            // when the aspect is to be kept, which avoids dividing by zero.
            width = sourceWidth;
            height = sourceHeight;
        }
    }
    int left = source.left;
    int top = source.top;
    if (center) {
        // The difference is negative for an item larger than the source: 140 in 100 starts 20 to
        // the left, overhanging both sides equally.
        left += (sourceWidth - width) / 2;
        top += (sourceHeight - height) / 2;
    }
    // Written only at the end from local values, so result may be the same rectangle as source.
    result = TRect{left, top, left + width, top + height};
}

void CalcButtonLayout(TKQButtonLayout layout, int horizontalAlignment, int verticalAlignment,
                      int buttonWidth, int buttonHeight, int glyphWidth, int glyphHeight,
                      int textWidth, int textHeight, int offset, int margin, int spacing,
                      int& glyphX, int& glyphY, int& textX, int& textY) {
    // At most one axis is stacked; on the other, glyph and text are each aligned on their own. A
    // layout value outside the four leaves both axes that way.
    TAxisStack across = TAxisStack::Apart;
    TAxisStack down = TAxisStack::Apart;
    switch (layout) {
        case blGlyphLeft:
            across = TAxisStack::GlyphFirst;
            break;
        case blGlyphRight:
            across = TAxisStack::GlyphLast;
            break;
        case blGlyphTop:
            down = TAxisStack::GlyphFirst;
            break;
        case blGlyphBottom:
            down = TAxisStack::GlyphLast;
            break;
    }
    PlaceOnAxis(across, horizontalAlignment, buttonWidth, glyphWidth, textWidth, offset, margin,
                spacing, glyphX, textX);
    PlaceOnAxis(down, verticalAlignment, buttonHeight, glyphHeight, textHeight, offset, margin,
                spacing, glyphY, textY);
}

bool IsFocusRectShown(HWND window) {
    // The returned bits say what is hidden, so a clear bit means the cue is shown.
    return (SendMessage(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
}

bool IsAcceleratorShown(HWND window) {
    return (SendMessage(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) == 0;
}

bool KeyboardCuesOn() {
    return false;
}

void RedrawRectDifference(HWND window, const TRect& a, const TRect& b, UINT flags) {
    HRGN difference = CreateRectRgnIndirect(&a);
    HRGN taken = CreateRectRgnIndirect(&b);
    // Keeps what lies in a but not in b. If a spans 0 to 100 and b spans 0 to 60 at equal height,
    // only the strip from 60 to 100 is redrawn; areas found only in b are not.
    CombineRgn(difference, difference, taken, RGN_DIFF);
    RedrawWindow(window, nullptr, difference, flags);
    // RedrawWindow does not take over the region, so both regions are deleted here.
    DeleteObject(taken);
    DeleteObject(difference);
}

void PaintParentBackground(TControl* control, HDC dc) {
    if (control) control->PaintParentBackground(dc);
}

bool CopyScreenRect(HDC dc, const TRect& screenRect) {
    const int width = screenRect.right - screenRect.left;
    const int height = screenRect.bottom - screenRect.top;
    if (width <= 0 || height <= 0) return false;
    // The screen is chosen by the centre of the rectangle, so a rectangle across two monitors is
    // read from the one holding its middle.
    QScreen* screen =
        QGuiApplication::screenAt(QPoint(screenRect.left + width / 2, screenRect.top + height / 2));
    if (!screen) return false;
    const QRect area = screen->geometry();
    const QImage picture =
        screen->grabWindow(0, screenRect.left - area.x(), screenRect.top - area.y(), width, height)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) return false;
    void* bits = nullptr;
    HBITMAP section = CreateTopDownSection32(picture.width(), picture.height(), &bits);
    if (!section) return false;
    // Rows are copied one by one into a tightly packed section of 4 bytes per pixel. The section
    // is top-down, so row 0 of the image is also its first row.
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(static_cast<char*>(bits) + std::size_t(y) * std::size_t(picture.width()) * 4,
                    picture.constScanLine(y), std::size_t(picture.width()) * 4);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, section);
    // The picture lands at the origin of dc, not at its screen position, and its own size is used
    // instead of the requested one.
    const bool copied =
        BitBlt(dc, 0, 0, picture.width(), picture.height(), memory, 0, 0, SRCCOPY) != FALSE;
    // The old bitmap goes back in first, because a bitmap still selected into a context cannot be
    // deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(section);
    return copied;
}

void PrintChildControls(TWinControl* form, TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    for (int index = 0; index < form->ControlCount(); ++index) {
        TControl* child = form->Controls(index);
        // Only windowed children can take the message, and the cast to TWinControl below relies on
        // this test.
        if (!child->IsWindowed()) continue;
        if ((message.LParam & PRF_CHECKVISIBLE) && !child->Visible()) continue;
        // The guards live for one pass of the loop, so each child starts from the caller's origin
        // and clip region and not from those of the child before it.
        const TSavedDC saved(dc);
        const TDoubleBufferingOff unbuffered(*static_cast<TWinControl*>(child));
        // Moving the window origin by the negative position makes the child's own 0, 0 fall on its
        // place in the form: a child at 30, 10 draws its corner there. The clip set next is
        // therefore in the child's coordinates.
        OffsetWindowOrgEx(dc, -child->Left(), -child->Top(), nullptr);
        IntersectClipRect(dc, 0, 0, child->Width(), child->Height());
        // The child is also asked for its border and background, whatever flags the form's own
        // message carried.
        child->Perform(message.Msg, message.WParam,
                       message.LParam | PRF_NONCLIENT | PRF_ERASEBKGND);
    }
}

void DrawBorderColors(HDC dc, const TRect& rect, TColor innerColor, bool highlight,
                      TColor outerColor) {
    if (outerColor != clNone) FrameWith(dc, rect, outerColor);
    // Both values mean no inner frame, and the highlight is then left out too because it belongs
    // to that frame.
    if (innerColor == clNone || innerColor == clWindowFrame) return;
    const TRect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    FrameWith(dc, inner, innerColor);
    if (!highlight) return;
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(innerColor));
    HGDIOBJ previous = SelectObject(dc, pen);
    // The highlight is a second line inside the left and top sides. For a rectangle of 100 x 30 it
    // runs from 2, 27 up to 2, 2 and right towards 98, 2. LineTo leaves out its end point, so it
    // stops just before the inner frame's right side.
    MoveToEx(dc, inner.left + 1, inner.bottom - 2, nullptr);
    LineTo(dc, inner.left + 1, inner.top + 1);
    LineTo(dc, inner.right - 1, inner.top + 1);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

void DrawWindowBorder(HWND window, HRGN region, TColor innerColor, bool highlight,
                      TColor outerColor) {
    if (innerColor == clNone && outerColor == clNone) return;
    RECT place{};
    if (!GetWindowRect(window, &place)) return;
    HDC dc = GetWindowDCEx(window, region);
    if (!dc) return;
    // A window context has its origin at the window's corner, not the client area's, so the
    // rectangle starts at 0, 0 and only the size is taken from the screen position.
    DrawBorderColors(dc, TRect{0, 0, place.right - place.left, place.bottom - place.top},
                     innerColor, highlight, outerColor);
    ReleaseDC(window, dc);
}

void DrawFrameRect(TCanvas* canvas, const TRect& rect, int penWidth, bool rounded, TColor color) {
    const int width = std::max(penWidth, 1);
    TPen& pen = canvas->Pen();
    pen.SetColor(color);
    pen.SetWidth(width);
    pen.SetStyle(psSolid);
    // A solid wide pen is centred on the shape's edge; this puts its outer edge on the rectangle.
    const int before = width / 2;
    // A pen of 3 gives 1 and 1, so 0 to 100 becomes 1 to 99; a pen of 2 gives 1 and 0. The inside
    // is filled with the canvas's present brush, and the pen changes stay in place after the call.
    const int after = (width - 1) / 2;
    const TRect shape{rect.left + before, rect.top + before, rect.right - after,
                      rect.bottom - after};
    if (rounded) {
        canvas->RoundRect(shape.left, shape.top, shape.right, shape.bottom, 5, 5);
    } else {
        canvas->Rectangle(shape);
    }
}

void DrawFocusRectEx(HDC dc, const TRect& rect) {
    const TSavedDC saved(dc);
    // DrawFocusRect builds its dotted pattern from the context's text and background colours, so
    // black on white is set to get the same dots whatever the caller had selected.
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    DrawFocusRect(dc, &rect);
}

void DrawFocusRectEx(TCanvas* canvas, const TRect& rect) {
    DrawFocusRectEx(canvas->Handle(), rect);
}

void DrawCheckBoxGlyph(TControl*, HDC dc, const TRect& rect, bool transparent, bool checked,
                       bool pressed, bool, bool enabled) {
    DrawClassicButton(dc, rect, DFCS_BUTTONCHECK, transparent, pressed, enabled, checked);
}

void DrawPushButtonFrame(TControl*, HDC dc, const TRect& rect, bool transparent, bool, bool,
                         bool pressed, bool, bool enabled) {
    DrawClassicButton(dc, rect, DFCS_BUTTONPUSH, transparent, pressed, enabled, false);
}

HDC GetWindowDCEx(HWND window, HRGN region) {
    // Values 0 and 1 are not region handles; WM_NCPAINT passes 1 when the whole window needs
    // painting. Those get the plain window context, others one clipped to the region. The caller
    // has to release either with ReleaseDC.
    if (reinterpret_cast<std::uintptr_t>(region) > 1)
        return GetDCEx(window, region,
                       DCX_WINDOW | DCX_CACHE | DCX_INTERSECTRGN | DCX_USESTYLE | DCX_KEEPCLIPRGN);
    return GetWindowDC(window);
}

void DrawDesignFrame(TControl* control, TCanvas* canvas) {
    if (!(control->ComponentState() & csDesigning)) return;
    // Copies of pen and brush are kept so that the dashed, unfilled frame leaves the canvas as it
    // was found.
    TPen pen;
    pen.Assign(&canvas->Pen());
    TBrush brush;
    brush.Assign(&canvas->Brush());
    canvas->Pen().SetColor(clBlack);
    canvas->Pen().SetWidth(1);
    canvas->Pen().SetStyle(psDash);
    canvas->Brush().SetStyle(bsClear);
    canvas->Rectangle(0, 0, control->Width(), control->Height());
    canvas->Pen().Assign(&pen);
    canvas->Brush().Assign(&brush);
}

bool ClientToWindowRect(HWND window, TRect& rect) {
    POINT origin{};
    if (!WindowOrigin(window, origin)) return false;
    POINT client{0, 0};
    ClientToScreen(window, &client);
    // The distance between the client and window corners is the shift. A window at 200, 100 with
    // its client area at 208, 131 moves the rectangle by 8 and 31. On failure rect stays
    // unchanged.
    const int dx = client.x - origin.x;
    const int dy = client.y - origin.y;
    rect = TRect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    return true;
}

void ScreenToWindowPoint(HWND window, TPoint& point) {
    POINT origin{};
    // There is no return value, so when the window's place cannot be read the point simply keeps
    // its screen coordinates.
    if (!WindowOrigin(window, origin)) return;
    point = TPoint{point.x - origin.x, point.y - origin.y};
}

void WindowToScreenPoint(HWND window, TPoint& point) {
    POINT origin{};
    if (!WindowOrigin(window, origin)) return;
    point = TPoint{point.x + origin.x, point.y + origin.y};
}

int ScaleForDpi(int value) {
    const TScreen* screen = ExistingScreen();
    // MulDiv rounds to the nearest whole number: 5 at 120 pixels per inch is 6.25 and gives 6, and
    // 10 at 144 gives 15. The display is asked directly while there is no screen object.
    return MulDiv(value, screen ? screen->PixelsPerInch() : DisplayPixelsPerInch(), 96);
}

void GetIconSize(HICON icon, int& width, int& height) {
    // Set to zero before anything can fail, so a null icon or one without a colour bitmap reports
    // 0 x 0.
    width = 0;
    height = 0;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return;
    BITMAP bitmap{};
    if (info.hbmColor && GetObject(info.hbmColor, sizeof(bitmap), &bitmap) != 0) {
        width = bitmap.bmWidth;
        height = std::abs(bitmap.bmHeight);
    }
    // GetIconInfo creates both bitmaps for the caller, so they must be deleted here even if the
    // size could not be read.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
}

QString TrimZeroDecimals(const QString& text) {
    // Without a decimal point the zeros are significant, so "100" stays as it is.
    if (!text.contains(u'.')) return text;
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u'0' || text[end - 1] == u' ')) --end;
    // The point halts the loop above, so "3.00" is first cut to "3." and loses its point here,
    // while "12.50" ends as "12.5".
    if (end > 0 && text[end - 1] == u'.') --end;
    return text.left(end);
}

QString FormatFileSize(int precision, std::int64_t size) {
    if (size == 0) return QStringLiteral("0");
    // Small sizes are written as whole bytes and ignore the precision. A negative size also takes
    // this path.
    if (size < 1024) return QString::number(size) + u'B';
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
    std::size_t unit = 0;
    double value = double(size) / 1024;
    // Moves up a unit when the size reaches 2 to the power 20, 30 or 40, and stops at TB. The
    // comparison uses the exact integer, so 1048575 stays in KB and, rounded to two decimals,
    // reads "1024KB".
    while (unit < 3 && size >= (std::int64_t(1) << (10 * (unit + 2)))) {
        value /= 1024;
        ++unit;
    }
    // A negative precision means six decimals. The upper limit bounds the buffer, whose 32 extra
    // characters leave room for the integer digits and the point.
    if (precision < 0) precision = 6;
    precision = std::min(precision, 1000);
    std::string digits(std::size_t(precision) + 32, '\0');
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                       std::chars_format::fixed, precision);
    // std::to_chars writes no terminator, so the returned end sets the length. It also uses a
    // point in every locale, which TrimZeroDecimals depends on.
    digits.resize(std::size_t(written.ptr - digits.data()));
    return TrimZeroDecimals(QString::fromStdString(digits)) + QLatin1String(kUnits[unit]);
}

float Lightness(TColor color) {
    const COLORREF rgb = ColorToRGB(color);
    const int red = GetRValue(rgb);
    const int green = GetGValue(rgb);
    const int blue = GetBValue(rgb);
    const float largest = float(std::max({red, green, blue})) / 255.0f;
    const float smallest = float(std::min({red, green, blue})) / 255.0f;
    // The mean of the strongest and weakest channel, from 0 to 1. Pure red gives (1 + 0) / 2 =
    // 0.5.
    return (largest + smallest) / 2.0f;
}

TColor ContrastColor(TColor color) {
    // The middle value counts as light, so pure red gets black, while a grey of 127 comes to about
    // 0.498 and gets white.
    return Lightness(color) >= 0.5f ? clBlack : clWhite;
}
