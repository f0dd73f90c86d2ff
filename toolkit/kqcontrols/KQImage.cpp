/*
 * Shows a picture that can be zoomed, rotated, centred and scrolled by dragging. The zoomed size,
 * the scroll limit and the clamped scroll position are derived together in UpdateZoomedSize, and
 * the rotation matrix from them in UpdateRotation, so a change of picture, zoom or size runs them
 * in that order. Paint uses these stored values and works out only the picture's rectangle.
 * Scrolling moves the pixels already drawn and repaints just the strip that came free.
 */
#include "kqcontrols/KQImage.h"

#include <QPaintEvent>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQScreenCursor.h"
#include "vcl/Application.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Cursors.h"
#include "vcl/Dispatcher.h"
#include "vcl/SysUtils.h"

namespace {

// The hand cursors of a drag-scroll.
TScreenCursor g_handleDown("ImageHandleDown");
// The down cursor shows while a button is held, this one while the picture could be dragged.
TScreenCursor g_handleUp("ImageHandleUp");

// A side at a zoom in percent, rounded halves to even.
double ZoomedSide(int side, float zoom) {
    // A side of 5 at 50 percent is 2.5 and gives 2, a side of 7 is 3.5 and gives 4.
    return std::nearbyint(double(side) * zoom / 100.0);
}

// One axis of a zoom: the position that keeps the view centre, or centres an axis that starts
// to scroll.
int ZoomedPosition(int position, int client, int current, int next) {
    const int half = client / 2;
    const bool scrolled = current > client;
    // In a view of 100, going from 200 to 400 at position 50: the centre (50 + 50) doubles to 200,
    // less 50 gives 150. An axis that grew from 80 to 300 starts at (300 - 100) / 2 = 100, and one
    // that fits afterwards goes to 0.
    int result = scrolled && next > client ? MulDiv(half + position, next, current) - half : 0;
    if (!scrolled && next > client) result = MulDiv(next - client, 1, 2);
    return result;
}

}  // namespace

TKQImage::TKQImage(TComponent* owner)
    : TCustomControl(owner), m_picture(std::make_unique<TPicture>()) {
    SetControlStyle(ControlStyle() | csReplicatable);
    m_picture->OnChange = TNotifyEvent(this, &TKQImage::PictureChange);
    SetBounds(Left(), Top(), 105, 105);
}

TKQImage::~TKQImage() = default;

void TKQImage::PictureChange(TObject*) {
    UpdateZoomedSize();
    UpdateRotation();  // the view centre depends on whether the new picture scrolls
    PictureChanged();
}

void TKQImage::PictureChanged() {
    TGraphic* graphic = m_picture->Graphic();
    if (AutoSize() && graphic && !graphic->Empty()) AdjustSize();
    if (graphic && !dynamic_cast<TIcon*>(graphic)) graphic->SetTransparent(Transparent());
    RefreshCursor();
    Invalidate();
}

// Takes the member by reference so that the setters share one path; setting the same value again
// causes no repaint.
void TKQImage::SetOption(bool& option, bool value) {
    if (option == value) return;
    option = value;
    PictureChanged();
}

void TKQImage::SetCenter(bool value) {
    SetOption(m_center, value);
}

void TKQImage::SetProportional(bool value) {
    SetOption(m_proportional, value);
}

void TKQImage::SetStretch(bool value) {
    SetOption(m_stretch, value);
}

void TKQImage::SetTransparent(bool value) {
    if (value == Transparent()) return;
    TControl::SetTransparent(value);
    PictureChanged();
}

bool TKQImage::CanAutoSize(int& width, int& height) {
    // Without a picture automatic sizing is refused, so the control keeps its size and does not
    // shrink to nothing.
    if (m_picture->Width() <= 0 || m_picture->Height() <= 0) return false;
    width = m_picture->Width();
    height = m_picture->Height();
    return true;
}

void TKQImage::UpdateZoomedSize() {
    m_zoomed = QSize(int(ZoomedSide(m_picture->Width(), m_zoom)),
                     int(ZoomedSide(m_picture->Height(), m_zoom)));
    // The limit is how far the picture exceeds the view: 400 wide at 150 percent is 600, and in a
    // view of 250 that leaves 350. A position beyond a limit that has shrunk is pulled back.
    m_limit = QPoint(std::max(0, m_zoomed.width() - ClientWidth()),
                     std::max(0, m_zoomed.height() - ClientHeight()));
    m_scroll =
        QPoint(std::clamp(m_scroll.x(), 0, m_limit.x()), std::clamp(m_scroll.y(), 0, m_limit.y()));
}

void TKQImage::SetZoom(float value) {
    if (!std::isfinite(value) || value <= 0 || value == m_zoom) return;
    const double width = ZoomedSide(m_picture->Width(), value);
    const double height = ZoomedSide(m_picture->Height(), value);
    // Checked while still a double, so a huge zoom is refused before the conversion to int could
    // overflow.
    if (width > kMaxZoomedSide || height > kMaxZoomedSide) return;
    // Must run before UpdateZoomedSize, because it needs the old zoomed size to keep the view's
    // centre; that call then clamps the result.
    m_scroll = QPoint(ZoomedPosition(m_scroll.x(), ClientWidth(), m_zoomed.width(), int(width)),
                      ZoomedPosition(m_scroll.y(), ClientHeight(), m_zoomed.height(), int(height)));
    m_zoom = value;
    UpdateZoomedSize();
    RefreshCursor();
    ZoomChanged();
    Invalidate();
}

void TKQImage::SetRotation(float value) {
    if (value == m_rotation) return;
    if (value < 0) value += 360;
    // Tested again after the turn is added: -90 becomes 270, which may be the rotation already
    // set.
    if (value == m_rotation) return;
    m_rotation = value;
    UpdateRotation();
    Invalidate();
}

void TKQImage::ZoomChanged() {
    // The handler runs before the matrix is rebuilt, so a scroll it makes is included in the new
    // centre.
    if (OnZoomChange) OnZoomChange(this);
    UpdateRotation();
}

void TKQImage::DoScroll() {
    if (OnScroll) OnScroll(this);
}

// The centre is in picture coordinates along an axis that scrolls, and in view coordinates along
// one that fits.
QPoint TKQImage::GetViewCentre() const {
    QPoint centre(MulDiv(ClientWidth(), 1, 2), MulDiv(ClientHeight(), 1, 2));
    if (m_zoomed.width() > ClientWidth()) centre.rx() += m_scroll.x();
    if (m_zoomed.height() > ClientHeight()) centre.ry() += m_scroll.y();
    return centre;
}

void TKQImage::UpdateRotation() {
    const QPoint centre = GetViewCentre();
    const double angle = double(m_rotation) * std::numbers::pi / 180.0;
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    const double cx = centre.x();
    const double cy = centre.y();
    // Rotates about the centre, not the origin: the last two terms move the centre back to where
    // it was. For 90 degrees about (50, 50) they are 100 and 0, so (50, 50) maps to -50 + 100 = 50
    // and 50 + 0 = 50.
    m_transform = XFORM{float(cosine),
                        float(sine),
                        float(-sine),
                        float(cosine),
                        float(-cx * cosine + cy * sine + cx),
                        float(-cx * sine - cy * cosine + cy)};
    m_rotationCentre = centre;
}

void TKQImage::Resize() {
    TCustomControl::Resize();
    UpdateZoomedSize();
    UpdateRotation();
}

TRect TKQImage::DrawRect() const {
    TRect rect{0, 0, m_zoomed.width(), m_zoomed.height()};
    // Each axis is centred only if the picture fits along it: 200 in a view of 300 is shifted by
    // 50. An axis that overflows starts at 0 and is placed by the scroll position.
    if (m_center && ClientWidth() >= m_zoomed.width()) {
        const int dx = (ClientWidth() - m_zoomed.width()) / 2;
        rect.left += dx;
        rect.right += dx;
    }
    if (m_center && ClientHeight() >= m_zoomed.height()) {
        const int dy = (ClientHeight() - m_zoomed.height()) / 2;
        rect.top += dy;
        rect.bottom += dy;
    }
    return rect;
}

void TKQImage::Paint() {
    const HDC dc = Canvas()->Handle();
    const int saved = SaveDC(dc);
    if (m_rotation != 0) {
        // SetWorldTransform fails unless the context is in advanced mode first.
        SetGraphicsMode(dc, GM_ADVANCED);
        SetWorldTransform(dc, &m_transform);
    }
    DrawDesignFrame(this, Canvas());
    // Shifting the origin by the scroll position puts picture column 150 at the left edge when the
    // scroll is 150. The design frame is drawn before it and so does not scroll along.
    OffsetWindowOrgEx(dc, m_scroll.x(), m_scroll.y(), nullptr);
    SetStretchBltMode(dc, Scrollable() ? m_stretchMode : HALFTONE);
    TGraphic* graphic = m_picture->Graphic();
    auto* bitmap = dynamic_cast<TBitmap*>(graphic);
    const TRect rect = DrawRect();
    if (bitmap && !bitmap->Empty() && !bitmap->Transparent()) {
        // Drawn here rather than by the bitmap, which would choose its own stretch mode.
        StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   bitmap->Canvas()->Handle(), 0, 0, bitmap->Width(), bitmap->Height(), SRCCOPY);
    } else if (graphic && !graphic->Empty()) {
        Canvas()->StretchDraw(rect, graphic);
    }
    RestoreDC(dc, saved);
}

void TKQImage::paintEvent(QPaintEvent* event) {
    HRGN clip = nullptr;
    try {
        const HDC dc = PaintDC();
        // Painting is limited to the exposed region only while the buffer still has the size it
        // was last painted at; after a resize everything is drawn.
        if (m_paintedSize == size()) {
            clip = CreateRectRgn(0, 0, 0, 0);
            for (const QRect& rect : event->region()) {
                const HRGN part =
                    CreateRectRgn(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
                CombineRgn(clip, clip, part, RGN_OR);
                DeleteObject(part);
            }
            SelectClipRgn(dc, clip);
        }
        m_paintedSize = size();
        TCustomControl::paintEvent(event);
        SelectClipRgn(dc, nullptr);
    } catch (...) {
        // An exception must not pass out of a Qt event handler, so it goes to the application's
        // handler here.
        ApplicationHandleException(this, std::current_exception());
    }
    if (clip) DeleteObject(clip);
}

void TKQImage::ScrollBy(int dx, int dy) {
    // The step is cut to what the limit leaves: at 340 of 350, a step of 30 becomes 10. A step cut
    // to zero returns below without a repaint or OnScroll.
    dx = std::clamp(m_scroll.x() + dx, 0, m_limit.x()) - m_scroll.x();
    dy = std::clamp(m_scroll.y() + dy, 0, m_limit.y()) - m_scroll.y();
    if (dx == 0 && dy == 0) return;
    m_scroll += QPoint(dx, dy);
    if (HandleAllocated() && isVisible()) {
        // The picture kept in the control's buffer moves as the window's pixels do; what
        // became uncovered is painted at once.
        const HDC dc = PaintDC();
        BitBlt(dc, -dx, -dy, Width(), Height(), dc, 0, 0, SRCCOPY);
        scroll(-dx, -dy);
        QRegion uncovered;
        // Scrolling right frees a strip at the right edge, scrolling left one at the left: width
        // 100 and dx 10 repaint columns 90 to 99.
        if (dx != 0) uncovered += QRect(dx > 0 ? Width() - dx : 0, 0, std::abs(dx), Height());
        if (dy != 0) uncovered += QRect(0, dy > 0 ? Height() - dy : 0, Width(), std::abs(dy));
        repaint(uncovered);
    }
    DoScroll();
}

void TKQImage::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    m_dragScroll = m_scroll;
    m_dragPoint = QPoint(x, y);
    m_dragging = true;
    RefreshCursor();
}

int TKQImage::DragAxis(int& saved, int& pressed, int current, int limit) const {
    const int wanted = saved + pressed - current;
    const int position = std::clamp(wanted, 0, limit);
    // At the limit the drag starts over from the current point. Pressed at 100 with position 30, a
    // move to 150 wants -20 and gets 0; moving back to 140 then gives 10 at once, without first
    // making up the overshoot.
    if (position != wanted) {
        saved = position;
        pressed = current;
    }
    return position;
}

void TKQImage::MouseMove(TShiftState shift, int x, int y) {
    TCustomControl::MouseMove(shift, x, y);
    if (!m_dragging) return;
    QPoint next = m_scroll;
    if (m_limit.x() > 0) next.rx() = DragAxis(m_dragScroll.rx(), m_dragPoint.rx(), x, m_limit.x());
    if (m_limit.y() > 0) next.ry() = DragAxis(m_dragScroll.ry(), m_dragPoint.ry(), y, m_limit.y());
    if (next != m_scroll) ScrollBy(next.x() - m_scroll.x(), next.y() - m_scroll.y());
}

void TKQImage::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    m_dragging = false;
    RefreshCursor();
}

void TKQImage::WMSetCursor(TMessage& message) {
    // A cursor set on the control wins over the hands, and borders are left to the base because
    // only HTCLIENT qualifies.
    if (Cursor() == crDefault && Scrollable() && LOWORD(message.LParam) == HTCLIENT) {
        ::SetCursor(Screen->Cursors(m_dragging ? g_handleDown.Number() : g_handleUp.Number()));
        message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(message);
}

void TKQImage::RefreshCursor() {
    if (!HandleAllocated() || !underMouse()) return;
    // Windows asks for the cursor when the mouse moves; sending the message by hand changes it at
    // once on a press, a release or a new zoom while the mouse rests.
    Perform(WM_SETCURSOR, WPARAM(HandleNumber(Handle())), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void RegisterKQImage() {
    RegisterClass(ClassOf<TKQImage>());
}
