// TCanvas: its font, pen and brush selected into a device context before each drawing call, and
// the drawing calls themselves.
#include "vcl/Graphics.h"

// The handlers only mark a part as stale. A changed font, pen or brush reaches the context at the
// next drawing call that needs it, so several changes in a row cost one selection.
TCanvas::TCanvas(HDC dc) : m_handle(dc) {
    m_font.OnChange = TNotifyEvent(this, &TCanvas::FontChanged);
    m_pen.OnChange = TNotifyEvent(this, &TCanvas::PenChanged);
    m_brush.OnChange = TNotifyEvent(this, &TCanvas::BrushChanged);
}

// Must happen in the body, while m_font, m_pen and m_brush still exist.
TCanvas::~TCanvas() {
    Deselect();
}

// RequiredState runs before m_handle is read, so a context it sets through SetHandle is the one
// returned.
HDC TCanvas::Handle() {
    RequiredState();
    return m_handle;
}

// The same context keeps its selected objects. For another one, the old context gets its own
// objects back first, and the cleared m_valid makes the next drawing call select everything again.
void TCanvas::SetHandle(HDC dc) {
    if (dc == m_handle) return;
    Deselect();
    m_handle = dc;
}

// Puts the context's own objects back, so that it never holds a handle this canvas frees.
void TCanvas::Deselect() {
    if (m_handle == nullptr) return;
    // A null stock handle means that this kind of object was never selected here, so there is
    // nothing to put back.
    if (m_stockFont != nullptr) SelectObject(m_handle, m_stockFont);
    if (m_stockPen != nullptr) SelectObject(m_handle, m_stockPen);
    if (m_stockBrush != nullptr) SelectObject(m_handle, m_stockBrush);
    m_stockFont = m_stockPen = m_stockBrush = nullptr;
    m_valid = 0;
}

void TCanvas::FontChanged(TObject*) {
    m_valid &= ~unsigned(kFont);
}

void TCanvas::PenChanged(TObject*) {
    m_valid &= ~unsigned(kPen);
}

void TCanvas::BrushChanged(TObject*) {
    m_valid &= ~unsigned(kBrush);
}

// Selects those requested parts that are not valid yet and returns the context, or null without
// one. TextOut asks for font and brush, for example; if the font is still valid, just the brush is
// selected.
HDC TCanvas::Prepared(unsigned parts) {
    // Comes before m_valid is read, because a change of context resets m_valid.
    const HDC dc = Handle();
    if (dc == nullptr) return nullptr;  // a canvas without a context draws nothing
    const unsigned missing = parts & ~m_valid;
    if ((missing & kFont) != 0) {
        const HGDIOBJ previous = SelectObject(dc, m_font.Handle());
        // Only the first selection returns the context's own object. Later ones return an earlier
        // handle of this canvas, which must not be kept as the one to restore.
        if (m_stockFont == nullptr) m_stockFont = previous;
        SetTextColor(dc, ColorToRGB(m_font.Color()));
    }
    if ((missing & kPen) != 0) {
        const HGDIOBJ previous = SelectObject(dc, m_pen.Handle());
        if (m_stockPen == nullptr) m_stockPen = previous;
        SetROP2(dc, PenModeRop2(m_pen.Mode()));
    }
    if ((missing & kBrush) != 0) {
        const HGDIOBJ previous = SelectObject(dc, m_brush.Handle());
        if (m_stockBrush == nullptr) m_stockBrush = previous;
        const COLORREF colour = ColorToRGB(m_brush.Color());
        // Only a solid brush shows behind text and dash gaps.
        const bool solid = m_brush.Style() == bsSolid && m_brush.Bitmap() == nullptr;
        // Other brushes get the inverted colour as background, cut to 24 bits: 0x0000FF becomes
        // 0xFFFF00.
        SetBkColor(dc, solid ? colour : ~colour & 0xFFFFFFu);
        SetBkMode(dc, solid ? OPAQUE : TRANSPARENT);
    }
    m_valid |= parts;
    return dc;
}

// Drawing calls run this after preparing the context and before touching pixels, so a handler
// still finds the old picture; Changed follows once the drawing is done.
void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

TPoint TCanvas::PenPos() {
    TPoint position{0, 0};
    // Asking for no parts fetches the context without selecting anything, which is enough for
    // queries and moves.
    GetCurrentPositionEx(Prepared(0), &position);
    return position;
}

TRect TCanvas::ClipRect() {
    TRect box{0, 0, 0, 0};
    GetClipBox(Prepared(0), &box);
    return box;
}

void TCanvas::MoveTo(int x, int y) {
    MoveToEx(Prepared(0), x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    // The brush matters for lines too: it sets the background colour and mode that decide what
    // shows in the gaps of a dashed pen.
    const HDC dc = Prepared(kPen | kBrush);
    Changing();
    ::LineTo(dc, x, y);
    Changed();
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    const HDC dc = Prepared(kPen | kBrush);
    Changing();
    ::Rectangle(dc, left, top, right, bottom);
    Changed();
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    const HDC dc = Prepared(kPen | kBrush);
    Changing();
    ::Ellipse(dc, left, top, right, bottom);
    Changed();
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth,
                        int cornerHeight) {
    const HDC dc = Prepared(kPen | kBrush);
    Changing();
    ::RoundRect(dc, left, top, right, bottom, cornerWidth, cornerHeight);
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    const HDC dc = Prepared(kPen | kBrush);
    Changing();
    ::Polygon(dc, points.data(), int(points.size()));
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    const HDC dc = Prepared(kPen | kBrush);
    Changing();
    ::Polyline(dc, points.data(), int(points.size()));
    Changed();
}

void TCanvas::FillRect(const TRect& rect) {
    // The fill takes the brush as an argument and draws no outline, so the pen is not prepared.
    const HDC dc = Prepared(kBrush);
    Changing();
    ::FillRect(dc, &rect, m_brush.Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& rect) {
    const HDC dc = Prepared(kBrush);
    Changing();
    ::FrameRect(dc, &rect, m_brush.Handle());
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
    const HDC dc = Prepared(kBrush);
    Changing();
    ::DrawFocusRect(dc, &rect);
    Changed();
}

void TCanvas::TextOut(int x, int y, const QString& text) {
    const HDC dc = Prepared(kFont | kBrush);
    Changing();
    ::TextOut(dc, x, y, reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()));
    // Leaves the pen position at the end of the text, so that output can go on from PenPos: text
    // 40 wide drawn at x 10 leaves it at 50, with y unchanged.
    MoveToEx(dc, x + TextWidth(text), y, nullptr);
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const QString& text) {
    const HDC dc = Prepared(kFont | kBrush);
    Changing();
    // Under a solid brush the whole rectangle is filled behind the text, not just the character
    // cells. Clipping to the rectangle applies either way.
    const UINT options = ETO_CLIPPED | (GetBkMode(dc) == OPAQUE ? ETO_OPAQUE : 0);
    ExtTextOut(dc, x, y, options, &rect, reinterpret_cast<const WCHAR*>(text.utf16()),
               int(text.size()), nullptr);
    Changed();
}

TSize TCanvas::TextExtent(const QString& text) {
    TSize size{0, 0};
    GetTextExtentPoint32(Prepared(kFont), reinterpret_cast<const WCHAR*>(text.utf16()),
                         int(text.size()), &size);
    return size;
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    // A null or empty graphic draws nothing and raises no change events.
    if (graphic == nullptr || graphic->Empty()) return;
    // No part is selected here, as the graphic draws through the canvas it is given.
    Prepared(0);
    Changing();
    graphic->Draw(*this, Rect(x, y, x + graphic->Width(), y + graphic->Height()));
    Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (graphic == nullptr || graphic->Empty()) return;
    Prepared(0);
    Changing();
    graphic->Draw(*this, rect);
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
    // The raster operation in m_copyMode may combine the brush with the pixels, so the brush has
    // to be current. Rectangles of different sizes stretch the picture.
    const HDC dc = Prepared(kBrush);
    Changing();
    StretchBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top,
               source.Handle(), sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left,
               sourceRect.bottom - sourceRect.top, m_copyMode);
    Changed();
}

TColor TCanvas::Pixel(int x, int y) {
    return TColor(GetPixel(Prepared(0), x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    const HDC dc = Prepared(0);
    Changing();
    ::SetPixel(dc, x, y, ColorToRGB(color));
    Changed();
}
