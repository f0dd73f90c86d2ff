/*
 * Draws a scrolling window's two bars and its corner size grip from a skin and handles their mouse
 * input. TNCScrollBar installs the bar widgets, looks up the skin items and places the grip; bars
 * and grip reach the items through it, so once its Active() turns false the bars hand painting and
 * mouse events to QScrollBar. A press goes from mouse point to zone to slider action, and the
 * resulting slider change brings the repaint. Layout runs the other way: a bar that moves,
 * resizes, shows or hides calls OnLayoutChanged, and LayoutGrip answers by placing the grip and
 * setting the vertical bar's end reserve. Old bars have to be released before new ones are taken,
 * because they hold pointers back to the owner.
 */
#include "kqcontrols/KQNCScrollBar.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "kqcontrols/KQScrollBarPainter.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/Forms.h"

namespace {

// Bars longer or thicker than this are not drawn.
constexpr int kLargestBar = 10000;

// Paints a widget through a device context: `paint` draws the widget's whole rectangle into a
// 32-bit picture, which is then put on the widget.
template <class Paint>
void PaintThroughDC(QWidget* widget, Paint paint) {
    const int width = widget->width();
    const int height = widget->height();
    if (width <= 0 || height <= 0) return;
    // Four bytes per pixel leave no padding between rows, so the bitmap laid over these bits and
    // the pixel loop below can both treat the picture as one run of width * height values.
    QImage image(width, height, QImage::Format_RGB32);
    HBITMAP bitmap = CreateTopDownSection32On(width, height, image.bits());
    HDC dc = CreateCompatibleDC(nullptr);
    if (bitmap && dc) {
        // A bitmap cannot be deleted while it is selected into a device context, so the previous
        // one is kept and put back before the cleanup.
        const HGDIOBJ previous = SelectObject(dc, bitmap);
        paint(dc, TRect{0, 0, width, height});
        SelectObject(dc, previous);
        // The device context's fills leave the fourth byte 0; Qt's RGB32 wants it 0xFF.
        auto* pixel = reinterpret_cast<std::uint32_t*>(image.bits());
        for (auto* end = pixel + std::size_t(width) * std::size_t(height); pixel != end; ++pixel)
            *pixel |= 0xFF000000u;
        QPainter(widget).drawImage(0, 0, image);
    }
    // Each handle is checked on its own, since one can have been created when the other failed.
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
}

// The zone a part code stands for on its bar.
TScrollZone ZoneOfPart(int part) {
    // Page zones have no part code, so a hot or pressed page area comes out as szOutside and is
    // drawn in its normal state.
    switch (part) {
        case ncpLeftArrow:
        case ncpUpArrow:
            return szFirstArrow;
        case ncpRightArrow:
        case ncpDownArrow:
            return szSecondArrow;
        case ncpHorzThumb:
        case ncpVertThumb:
            return szThumb;
        default:
            return szOutside;
    }
}

TRect ToRect(const QRect& rect) {
    // QRect::right() is left + width - 1, while a TRect's right and bottom are exclusive, so the
    // edges are built from the size: x 10 with width 17 gives right 27, not 26.
    return TRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

bool IsEmptyRect(const TRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

}  // namespace

// ---- TSkinScrollBar ----

TSkinScrollBar::TSkinScrollBar(Qt::Orientation orientation, TNCScrollBar* owner, QWidget* parent)
    : QScrollBar(orientation, parent), m_owner(owner), m_repeat(new QTimer(this)) {
    // RepeatTick starts the timer again itself, which lets the first delay differ from the later
    // ones and lets a step that ends the press also end the repeat.
    m_repeat->setSingleShot(true);
    connect(m_repeat, &QTimer::timeout, this, &TSkinScrollBar::RepeatTick);
    // Without tracking, Qt sends moves only while a button is down, and the hot part could not
    // follow a hovering mouse.
    setMouseTracking(true);
}

TSkinScrollBar::~TSkinScrollBar() = default;

void TSkinScrollBar::SetScrollInfoSource(TWinControl* window, int bar) {
    // A guarded pointer: once the window is destroyed, Values() falls back to the slider's own
    // range and page.
    m_infoWindow = window;
    m_infoBar = bar;
    update();
}

bool TSkinScrollBar::Active() const {
    return m_owner && m_owner->Active();
}

void TSkinScrollBar::SetEndReserve(int pixels) {
    // A negative reserve counts as none. An unchanged one returns without a repaint, which matters
    // because LayoutGrip sets it on each layout change.
    pixels = std::max(pixels, 0);
    if (pixels == m_endReserve) return;
    m_endReserve = pixels;
    update();
}

int TSkinScrollBar::BarLength() const {
    // A vertical bar 200 high with a reserve of 17 lays its parts out over 183 pixels; a reserve
    // longer than the bar gives 0, not a negative length.
    return std::max((Vertical() ? height() : width()) - m_endReserve, 0);
}

int TSkinScrollBar::Thickness() const {
    return Vertical() ? width() : height();
}

TScrollValues TSkinScrollBar::Values() const {
    TScrollValues values;
    if (m_infoWindow) {
        const SCROLLINFO info = m_infoWindow->ScrollInfo(m_infoBar);
        values.Min = info.nMin;
        values.Max = info.nMax;
        // nPage is unsigned, so it is capped before the cast; a larger value would turn negative
        // as an int.
        values.Page = static_cast<int>(std::min<UINT>(info.nPage, 0x7FFFFFFF));
    } else {
        // A slider's maximum is the last position the page can start at.
        values.Min = minimum();
        values.Page = std::max(pageStep(), 0);
        // With minimum 0, maximum 90 and a page of 10 the range drawn is 0 to 99, the last page
        // covering 90 to 99. A page of 0 adds nothing. The sum is made in 64 bits because
        // maximum() can already be near the int limit.
        const std::int64_t last = std::int64_t{maximum()} + std::max(values.Page - 1, 0);
        values.Max = static_cast<int>(std::min<std::int64_t>(last, 0x7FFFFFFF));
    }
    // The slider position, unlike value(), also moves during a drag when the slider's tracking is
    // off.
    values.Position = sliderPosition();
    return values;
}

TScrollBarMetrics TSkinScrollBar::Metrics() const {
    // During a drag the metrics taken at the press stay in force and only the offset is replaced,
    // so a range that changes meanwhile does not resize the thumb under the mouse.
    if (m_tracking) {
        TScrollBarMetrics metrics = m_dragMetrics;
        metrics.ThumbOffset = m_dragOffset;
        return metrics;
    }
    const bool vertical = Vertical();
    // Both sizes are measured along the bar: heights for a vertical one, widths for a horizontal
    // one.
    const int arrow = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    const int thumb = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    return NonClientBarMetrics(BarLength(), arrow, thumb, Values());
}

int TSkinScrollBar::AlongOf(QPoint point) const {
    return Vertical() ? point.y() : point.x();
}

TScrollZone TSkinScrollBar::ZoneAt(int along) const {
    // The reserved end belongs to the grip, so a point there hits no part of the bar.
    if (along >= BarLength()) return szOutside;
    return ScrollZoneAt(Metrics(), along);
}

int TSkinScrollBar::PartAt(int along) const {
    return NonClientPartCode(ZoneAt(along), Vertical());
}

void TSkinScrollBar::SetHot(int part) {
    // Called on each mouse move; returning on the same part keeps moves within one part from
    // repainting.
    if (part == m_hot) return;
    m_hot = part;
    update();
}

void TSkinScrollBar::SetPressed(int part) {
    if (part == m_pressed) return;
    m_pressed = part;
    update();
}

int TSkinScrollBar::RepeatDelay() const {
    return m_repeat->isActive() ? m_repeat->interval() : 0;
}

void TSkinScrollBar::StartRepeat(int delay) {
    m_repeat->start(delay);
}

void TSkinScrollBar::StopRepeat() {
    m_repeat->stop();
    // Clearing the zone is also the signal that the press is over: mousePressEvent and RepeatTick
    // read it after a step to decide whether to start the timer.
    m_repeatZone = szOutside;
}

// The held zone scrolls again unless the thumb has reached the mouse.
void TSkinScrollBar::RepeatTick() {
    // A direct call can come while the timer is still pending; stopping it keeps that tick from
    // running as well.
    m_repeat->stop();
    if (m_repeatZone == szOutside || !Active()) {
        StopRepeat();
        return;
    }
    // Uses the last mouse point and the thumb's present place, so a held page stops once the thumb
    // arrives. Only the coordinate along the bar counts, and a point off the bar's end gives
    // szOutside, which lets the scrolling go on.
    if (ZoneAt(AlongOf(m_mouse)) == szThumb) {
        StopRepeat();
        return;
    }
    Step(m_repeatZone);
    // Step runs the slider's listeners, and one of them may deactivate the bar and so clear the
    // zone; the timer is then left stopped.
    if (m_repeatZone != szOutside) StartRepeat(kScrollRepeatInterval);
}

// One scroll of a zone as the slider's action: the window's hookup sends it as a line or page
// code, a scroll area scrolls by its step.
void TSkinScrollBar::Step(TScrollZone zone) {
    switch (zone) {
        case szFirstArrow:
            triggerAction(SliderSingleStepSub);
            break;
        case szSecondArrow:
            triggerAction(SliderSingleStepAdd);
            break;
        case szPageBefore:
            triggerAction(SliderPageStepSub);
            break;
        case szPageAfter:
            triggerAction(SliderPageStepAdd);
            break;
        default:
            break;
    }
}

// The thumb follows the mouse along the bar; a changed position goes out as a thumb-track
// action, an unchanged one only repaints.
void TSkinScrollBar::DragTo(QPoint point) {
    // The travel is measured from the press, not from the previous move, so rounding does not
    // build up. A press at 50 with the thumb at 40 and the mouse now at 65 passes on the offset 40
    // and a travel of 15.
    m_dragOffset =
        DraggedThumbOffset(m_dragMetrics, m_dragStartOffset, AlongOf(point) - m_dragStartAlong);
    // The geometry is the one frozen at the press, but the range is read afresh, so the position
    // fits the present scroll values.
    const int position = NonClientDragPosition(m_dragMetrics, Values(), m_dragOffset);
    // The slider is down here, so setting the position also reports it to listeners as a move.
    // Several pixels of travel can map to one position, and those are filtered out; the repaint
    // below still moves the thumb by them.
    if (position != sliderPosition()) setSliderPosition(position);
    update();
}

void TSkinScrollBar::EndPress() {
    StopRepeat();
    if (m_tracking) {
        // Cleared before setSliderDown(false), which emits sliderReleased: a listener asking for
        // Metrics() then gets live values and not the drag's frozen ones.
        m_tracking = false;
        setSliderDown(false);
    }
    SetPressed(ncpNone);
    update();
}

void TSkinScrollBar::Changed() {
    // Once inactive, the mouse events go to QScrollBar and the release would not reach EndPress,
    // so a press in progress is dropped here along with its timer, drag and part codes.
    if (!Active()) {
        StopRepeat();
        if (m_tracking) {
            m_tracking = false;
            setSliderDown(false);
        }
        m_hot = m_pressed = ncpNone;
    }
    update();
}

QSize TSkinScrollBar::sizeHint() const {
    QSize size = QScrollBar::sizeHint();
    if (Vertical())
        size.setWidth(GetSystemMetrics(SM_CXVSCROLL));
    else
        size.setHeight(GetSystemMetrics(SM_CYHSCROLL));
    return size;
}

void TSkinScrollBar::PaintTo(HDC dc, const TRect& rect) {
    TNCScrollBar* owner = m_owner;
    if (!owner) return;
    const bool vertical = Vertical();
    // The caller passes the whole bar, reserve included; the reserve is taken off the far end here
    // so that the grip's area is not painted over. The clamp keeps the rectangle from turning
    // inside out when the reserve exceeds the bar.
    TRect bar = rect;
    if (vertical)
        bar.bottom = std::max(bar.top, bar.bottom - m_endReserve);
    else
        bar.right = std::max(bar.left, bar.right - m_endReserve);
    if (bar.right - bar.left > kLargestBar || bar.bottom - bar.top > kLargestBar) return;
    owner->PaintBackground(dc, bar);
    const TScrollBarMetrics metrics = Metrics();
    const TScrollBarParts parts = ScrollBarParts(metrics, vertical, Thickness());
    TScrollBarPaintStates states;
    // Scrollable comes from the scroll range, whereas GripEnabled below follows the owner's
    // Enabled setting; the two are independent.
    states.Enabled = metrics.Scrollable;
    states.Hot = ZoneOfPart(m_hot);
    states.Pressed = ZoneOfPart(m_pressed);
    states.GripEnabled = owner->Enabled();
    states.ThumbShown = metrics.Scrollable && parts.ThumbShown;
    // The window bars find their parts by id and fit a glyph larger than its square into it.
    states.PartsById = true;
    states.ShrinkGlyphs = true;
    PaintSkinScrollBar(dc, owner->Item(), bar, vertical, metrics, states);
}

void TSkinScrollBar::sliderChange(SliderChange change) {
    QScrollBar::sliderChange(change);
    update();
}

void TSkinScrollBar::paintEvent(QPaintEvent* event) {
    if (!Active()) {
        QScrollBar::paintEvent(event);
        return;
    }
    // Qt does not support exceptions leaving an event handler, so a failing skin paint has to be
    // stopped here.
    try {
        PaintThroughDC(this, [this](HDC dc, const TRect& rect) { PaintTo(dc, rect); });
    } catch (...) {
        // A failing paint leaves the bar as it was.
    }
}

void TSkinScrollBar::mousePressEvent(QMouseEvent* event) {
    if (!Active()) {
        QScrollBar::mousePressEvent(event);
        return;
    }
    event->accept();
    // Other buttons are accepted but do nothing, and a press during a thumb drag or while a part
    // is held is ignored, so it cannot overwrite the drag's start values.
    if (event->button() != Qt::LeftButton || m_pressed != ncpNone || m_tracking) return;
    m_mouse = event->position().toPoint();
    const int along = AlongOf(m_mouse);
    const TScrollZone zone = ZoneAt(along);
    if (zone == szOutside) return;
    // Set before the scrollable test, so an arrow still takes its pressed code on a bar that
    // cannot scroll.
    SetPressed(NonClientPartCode(zone, Vertical()));
    const TScrollBarMetrics metrics = Metrics();
    // A bar whose page covers its range takes the press and does nothing with it.
    if (!metrics.Scrollable) return;
    if (zone == szThumb) {
        m_dragMetrics = metrics;
        m_dragStartOffset = m_dragOffset = metrics.ThumbOffset;
        m_dragStartAlong = along;
        // Set before setSliderDown(true), which emits sliderPressed, so that a listener already
        // sees the drag's metrics.
        m_tracking = true;
        setSliderDown(true);
        update();
        return;
    }
    // The zone is stored before the first step because that step may end the press; storing it
    // afterwards would bring a finished press back to life.
    m_repeatZone = zone;
    Step(zone);
    if (m_repeatZone != szOutside) StartRepeat(static_cast<int>(GetCaretBlinkTime()));
}

void TSkinScrollBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!Active()) {
        QScrollBar::mouseDoubleClickEvent(event);
        return;
    }
    // Qt delivers the second press of a quick pair as a double click. Handling it as a press makes
    // fast clicks on an arrow scroll once each.
    mousePressEvent(event);
}

void TSkinScrollBar::mouseMoveEvent(QMouseEvent* event) {
    if (!Active()) {
        QScrollBar::mouseMoveEvent(event);
        return;
    }
    event->accept();
    m_mouse = event->position().toPoint();
    if (m_tracking) {
        // A move without the left button means the release went elsewhere, so the drag ends
        // instead of sticking to the mouse.
        if (event->buttons() & Qt::LeftButton)
            DragTo(m_mouse);
        else
            EndPress();
        return;
    }
    // Also reached while an arrow or page is held; the point stored above is the one RepeatTick
    // tests against the thumb.
    SetHot(PartAt(AlongOf(m_mouse)));
}

void TSkinScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!Active()) {
        QScrollBar::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    m_mouse = event->position().toPoint();
    EndPress();
}

void TSkinScrollBar::leaveEvent(QEvent* event) {
    QScrollBar::leaveEvent(event);
    // A held part keeps its hot code although the mouse has left the bar.
    if (Active() && m_pressed == ncpNone) SetHot(ncpNone);
}

void TSkinScrollBar::resizeEvent(QResizeEvent* event) {
    QScrollBar::resizeEvent(event);
    // Leads to LayoutGrip, here and in the three handlers below. That moves the grip and sets the
    // reserve but does not change the bar's geometry, so the call does not loop. It is empty once
    // the bar has been released.
    if (OnLayoutChanged) OnLayoutChanged();
}

void TSkinScrollBar::moveEvent(QMoveEvent* event) {
    QScrollBar::moveEvent(event);
    if (OnLayoutChanged) OnLayoutChanged();
}

void TSkinScrollBar::showEvent(QShowEvent* event) {
    QScrollBar::showEvent(event);
    if (OnLayoutChanged) OnLayoutChanged();
}

void TSkinScrollBar::hideEvent(QHideEvent* event) {
    QScrollBar::hideEvent(event);
    if (OnLayoutChanged) OnLayoutChanged();
}

// ---- TSkinSizeGrip ----

TSkinSizeGrip::TSkinSizeGrip(TNCScrollBar* owner, QWidget* parent)
    : QWidget(parent), m_owner(owner) {
    // Clicking the grip leaves the focus where it was; a drag grabs the keyboard to receive Esc.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // LayoutGrip shows the grip once its place is known.
    hide();
}

bool TSkinSizeGrip::GlyphShown() const {
    if (!m_owner) return false;
    if (m_owner->AddSizeGrid()) return true;
    // The grip of a window whose corner is the bottom-right corner of a sizable form's client
    // area.
    const auto* form = qobject_cast<const TCustomForm*>(window());
    if (!form) return false;
    const TFormBorderStyle style = form->BorderStyle();
    if (style != bsSizeable && style != bsSizeToolWin) return false;
    // The point just past the last pixel, to match the client rectangle's exclusive edges. A 17 by
    // 17 grip at (383, 283) gives (400, 300), which is the corner of a 400 by 300 client area at
    // offset (0, 0).
    const QPoint corner = mapTo(window(), QPoint(width(), height()));
    const TRect client = form->ClientRect();
    const QPoint offset = form->ClientOffset();
    return corner == QPoint(client.right, client.bottom) + offset;
}

void TSkinSizeGrip::PaintTo(HDC dc, const TRect& rect) {
    if (!m_owner) return;
    // The item may be missing, or lack a part or state; each step passes null on, and the owner's
    // background is then painted instead. The same background steps in when the state's Draw
    // reports failure.
    const TSkinItem* item = m_owner->SizeGridItem();
    TSkinItemPart* background = item ? item->GetPart(0) : nullptr;
    TSkinItemState* state =
        background ? background->SelectState(true, m_hot, false, false) : nullptr;
    if (!state || !state->Draw(dc, rect)) m_owner->PaintBackground(dc, rect);
    if (!GlyphShown()) return;
    TSkinItemPart* glyph = item ? item->GetPart(1) : nullptr;
    TSkinItemState* glyphState = glyph ? glyph->GetState(0) : nullptr;
    if (glyphState) {
        const int width = glyphState->GetWidth();
        const int height = glyphState->GetHeight();
        glyphState->Draw(dc,
                         TRect{rect.right - width, rect.bottom - height, rect.right, rect.bottom});
        return;
    }
    // Without a skin glyph the system's own size grip is drawn. The call takes a non-const
    // rectangle, hence the copy.
    RECT frame = rect;
    DrawFrameControl(dc, &frame, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

void TSkinSizeGrip::paintEvent(QPaintEvent*) {
    try {
        PaintThroughDC(this, [this](HDC dc, const TRect& rect) { PaintTo(dc, rect); });
    } catch (...) {
        // A failing paint leaves the grip as it was.
    }
}

void TSkinSizeGrip::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || m_dragging || !m_owner) return;
    QWidget* target = m_owner->SizedWindow();
    if (!target) return;
    m_dragging = true;
    // Global coordinates, because the grip moves along with the corner it resizes and local ones
    // would shift under the mouse.
    m_dragStart = event->globalPosition().toPoint();
    m_startSize = target->size();
    setCursor(Qt::SizeFDiagCursor);
    // The grip has no focus, so without the grab Esc would go to another widget.
    grabKeyboard();
}

void TSkinSizeGrip::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!m_dragging) {
        // Covers AddSizeGrid being switched on while the mouse is already over the grip, when no
        // enter event follows.
        if (m_owner && m_owner->AddSizeGrid() && !m_hot) {
            m_hot = true;
            setCursor(Qt::SizeFDiagCursor);
            update();
        }
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        EndDrag();
        return;
    }
    // Total travel is added to the size at the press: 200 by 150 with a travel of (30, -10) asks
    // for 230 by 140. Neither side goes below 0.
    const QPoint travel = event->globalPosition().toPoint() - m_dragStart;
    m_owner->ResizeWindow(QSize(std::max(m_startSize.width() + travel.x(), 0),
                                std::max(m_startSize.height() + travel.y(), 0)));
}

void TSkinSizeGrip::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) EndDrag();
}

// Esc during a drag is the grip's: claimed before anyone takes it as a shortcut (a pop-up list's
// own Esc would close the pop-up).
bool TSkinSizeGrip::event(QEvent* event) {
    // Accepting the override makes Qt deliver Esc as an ordinary key press, and keyPressEvent then
    // ends the drag.
    if (event->type() == QEvent::ShortcutOverride && m_dragging &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TSkinSizeGrip::keyPressEvent(QKeyEvent* event) {
    if (m_dragging && event->key() == Qt::Key_Escape) {
        event->accept();
        EndDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TSkinSizeGrip::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    if (!m_owner || !m_owner->AddSizeGrid()) return;
    m_hot = true;
    setCursor(Qt::SizeFDiagCursor);
    // The grip takes over the hot look, so a bar part is not left hot beside it.
    for (int bar : {SB_HORZ, SB_VERT})
        if (TSkinScrollBar* scrollBar = m_owner->Bar(bar)) scrollBar->SetHot(ncpNone);
    update();
}

void TSkinSizeGrip::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // During a drag the mouse may run ahead of the grip; the hot state and cursor are kept until a
    // later leave.
    if (m_dragging || !m_hot) return;
    m_hot = false;
    unsetCursor();
    update();
}

// The size reached stays (also after Esc).
void TSkinSizeGrip::EndDrag() {
    // The button release that follows Esc comes here a second time and finds nothing to end.
    if (!m_dragging) return;
    m_dragging = false;
    releaseKeyboard();
    if (!m_hot) unsetCursor();
    if (m_owner) m_owner->RequestRepaint();
}

// ---- TNCScrollBar ----

TNCScrollBar::TNCScrollBar(TWinControl* owner, TKQSkinEngine* engine)
    : TSkinControl(owner, engine) {}

TNCScrollBar::~TNCScrollBar() {
    // The engine holds a raw pointer to this object and would otherwise call SkinChanged on it
    // after its destruction.
    if (Engine()) Engine()->RemoveListener(&TNCScrollBar::SkinChanged, this);
    ReleaseWidgets();
}

// The bars stay with their window as Qt's bars; the grip goes.
void TNCScrollBar::ReleaseWidgets() {
    for (auto& bar : m_bars) {
        if (!bar) continue;
        // The order matters: the callback captures this object and goes first, so clearing the
        // reserve cannot lead back here. The owner is cleared before Changed(), which then finds
        // the bar inactive and drops any press. Setting the pointer to null does not delete the
        // bar; it lives on in its window.
        bar->OnLayoutChanged = nullptr;
        bar->SetEndReserve(0);
        bar->m_owner = nullptr;
        bar->Changed();
        bar = nullptr;
    }
    delete m_grip.data();
    m_grip = nullptr;
}

void TNCScrollBar::AttachControl(TWinControl* control, bool liveThumb, QAbstractScrollArea* area) {
    m_liveThumb = liveThumb;
    if (!control) return;
    // The bar pointers clear themselves when their widgets are destroyed, so the same control with
    // a re-created window fails this test and gets new bars.
    if (Attached() && AttachedControl() == control && m_area == area && m_bars[0] && m_bars[1])
        return;
    // The old bars are let go while m_bars still points to them; Detached and TakeBars overwrite
    // those pointers. The items are resolved last so that Changed() reaches the new bars.
    ReleaseWidgets();
    Attach(control);
    m_area = area;
    TakeBars(control, area);
    ResolveItems();
}

void TNCScrollBar::AttachWindow(QAbstractScrollArea* window, bool liveThumb) {
    m_liveThumb = liveThumb;
    if (!window) return;
    // The same area may have been bound through a control before; that counts as another binding
    // and is undone.
    if (Attached() && !AttachedControl() && m_area == window && m_bars[0] && m_bars[1]) return;
    ReleaseWidgets();
    AttachHandle(window);
    m_area = window;
    TakeBars(nullptr, window);
    ResolveItems();
}

void TNCScrollBar::TakeBars(TWinControl* control, QAbstractScrollArea* area) {
    for (int bar : {SB_HORZ, SB_VERT}) {
        const Qt::Orientation orientation = bar == SB_VERT ? Qt::Vertical : Qt::Horizontal;
        // Created without a parent. A scroll area takes ownership of the bar it is given, deletes
        // its former one and copies that one's range and value to the new one.
        auto* scrollBar = new TSkinScrollBar(orientation, this);
        if (area) {
            if (bar == SB_VERT)
                area->setVerticalScrollBar(scrollBar);
            else
                area->setHorizontalScrollBar(scrollBar);
        } else {
            // Without an area the control must not be null; AttachControl returns early on a null
            // control, and AttachWindow always passes an area.
            control->SetScrollBarWidget(bar, scrollBar);
            scrollBar->SetScrollInfoSource(control, bar);
        }
        scrollBar->OnLayoutChanged = [this] { LayoutGrip(); };
        // SB_HORZ is 0 and SB_VERT is 1, so the bar codes serve as indexes into m_bars.
        m_bars[std::size_t(bar)] = scrollBar;
    }
    if (QWidget* host = Window()) m_grip = new TSkinSizeGrip(this, host);
    LayoutGrip();
}

void TNCScrollBar::SkinChanged(TObject* owner, TKQSkinEngine*, int stage) {
    // The owner is the object that ResolveItems registered together with this callback.
    auto* self = static_cast<TNCScrollBar*>(owner);
    if (stage == 0) {
        // The old skin is about to go: nothing of it may be drawn any more.
        self->m_item = nullptr;
        self->m_sizeGridItem = nullptr;
        return;
    }
    self->ResolveItems();
}

void TNCScrollBar::ResolveItems() {
    TKQSkinEngine* engine = Engine();
    if (engine) engine->AddListener(&TNCScrollBar::SkinChanged, this);
    // A null bar item makes Active() false and gives the bars back their Qt look. A null grip item
    // does not: the grip then falls back to the owner's background and the system glyph.
    m_item = engine ? engine->FindItem(m_skinName) : nullptr;
    m_sizeGridItem = engine ? engine->FindItem(m_sizeGridSkinName) : nullptr;
    Changed();
}

// The items belong to the engine: without it nothing is drawn from them.
bool TNCScrollBar::Active() const {
    return m_enabled && m_item != nullptr && Engine() != nullptr;
}

void TNCScrollBar::Changed() {
    for (auto& bar : m_bars)
        if (bar) bar->Changed();
    // After the bars, since the grip's visibility depends on the same Active() state and on which
    // bars are shown.
    LayoutGrip();
    if (m_grip) m_grip->update();
}

void TNCScrollBar::SetEnabled(bool value) {
    if (value == m_enabled) return;
    m_enabled = value;
    Changed();
}

void TNCScrollBar::SetAddSizeGrid(bool value) {
    if (value == m_addSizeGrid) return;
    m_addSizeGrid = value;
    Changed();
}

void TNCScrollBar::SetSkinName(const QString& value) {
    if (value == m_skinName) return;
    m_skinName = value;
    ResolveItems();
}

void TNCScrollBar::SetSizeGridSkinName(const QString& value) {
    if (value == m_sizeGridSkinName) return;
    m_sizeGridSkinName = value;
    ResolveItems();
}

namespace {

bool BarShown(const QScrollBar* bar, const QWidget* host) {
    // Visibility is asked relative to the host, so a bar counts as shown even before the host
    // itself is on screen.
    return bar && host && bar->isVisibleTo(host) && bar->width() > 0 && bar->height() > 0;
}

}  // namespace

bool TNCScrollBar::GripShown() const {
    if (!Active()) return false;
    const QWidget* host = Window();
    const bool vertical = BarShown(m_bars[SB_VERT], host);
    // A horizontal bar on its own gets no grip, with or without AddSizeGrid.
    return vertical && (m_addSizeGrid || BarShown(m_bars[SB_HORZ], host));
}

TRect TNCScrollBar::BarRect(int bar) const {
    const QWidget* host = Window();
    const TSkinScrollBar* scrollBar = m_bars[std::size_t(bar)];
    if (!BarShown(scrollBar, host)) return TRect{0, 0, 0, 0};
    const QPoint topLeft = scrollBar->mapTo(host, QPoint(0, 0));
    QRect rect(topLeft, scrollBar->size());
    // Leaves the grip's part out: a vertical bar of 17 by 200 with a reserve of 17 is reported 183
    // high.
    if (scrollBar->Vertical())
        rect.setHeight(std::max(rect.height() - scrollBar->EndReserve(), 0));
    else
        rect.setWidth(std::max(rect.width() - scrollBar->EndReserve(), 0));
    return ToRect(rect);
}

TRect TNCScrollBar::GripRect() const {
    if (!GripShown()) return TRect{0, 0, 0, 0};
    const QWidget* host = Window();
    const TSkinScrollBar* vertical = m_bars[SB_VERT];
    const QPoint verticalTop = vertical->mapTo(host, QPoint(0, 0));
    const TSkinScrollBar* horizontal = m_bars[SB_HORZ];
    // With both bars shown the grip takes its column from the vertical bar and its row from the
    // horizontal one, which is the corner where they meet.
    if (BarShown(horizontal, host)) {
        const QPoint horizontalTop = horizontal->mapTo(host, QPoint(0, 0));
        return ToRect(
            QRect(verticalTop.x(), horizontalTop.y(), vertical->width(), horizontal->height()));
    }
    // A square as high as the bar is wide off the bar's bottom, its top not above the bar's.
    const int side = std::min(vertical->width(), vertical->height());
    return ToRect(QRect(verticalTop.x(), verticalTop.y() + vertical->height() - side,
                        vertical->width(), side));
}

void TNCScrollBar::LayoutGrip() {
    TSkinScrollBar* vertical = m_bars[SB_VERT];
    const bool shown = GripShown();
    // Only a lone vertical bar shares its length with the grip. The reserve uses the same minimum
    // as the side in GripRect, so the two have to change together or a gap or overlap appears.
    const bool lone = shown && !BarShown(m_bars[SB_HORZ], Window());
    if (vertical)
        vertical->SetEndReserve(lone ? std::min(vertical->width(), vertical->height()) : 0);
    if (!m_grip) return;
    if (!shown) {
        m_grip->hide();
        return;
    }
    const TRect rect = GripRect();
    m_grip->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // A lone bar's grip lies over the end of the bar widget, so it has to be above it to be seen
    // and to get the mouse.
    m_grip->raise();
    m_grip->show();
}

// A list shown in a pop-up of its own (the combo box's drop-down list) fills the pop-up, so the
// grip sizes the pop-up and the list follows it.
QWidget* TNCScrollBar::SizedWindow() const {
    QWidget* window = Window();
    if (!window || AttachedControl()) return window;
    QWidget* top = window->window();
    return top != window && top->windowType() == Qt::Popup ? top : window;
}

void TNCScrollBar::ResizeWindow(QSize size) {
    // A control is resized through its bounds, keeping its left and top, so that its own record of
    // them stays in step; a plain widget is resized directly.
    if (TWinControl* control = AttachedControl()) {
        control->SetBounds(control->Left(), control->Top(), size.width(), size.height());
        control->Update();
        return;
    }
    if (QWidget* window = SizedWindow()) window->resize(size);
}

int TNCScrollBar::HotPart() const {
    // The horizontal bar is asked first and wins if both bars report a part.
    for (const auto& bar : m_bars)
        if (bar && bar->HotPart() != ncpNone) return bar->HotPart();
    return ncpNone;
}

int TNCScrollBar::PressedPart() const {
    for (const auto& bar : m_bars)
        if (bar && bar->PressedPart() != ncpNone) return bar->PressedPart();
    return ncpNone;
}

void TNCScrollBar::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TNCScrollBar*>(source);
    if (!other) {
        TSkinControl::Assign(source);
        return;
    }
    // The fields are copied directly so that the items are looked up once, not once per setter.
    // The live-thumb flag and the binding are not copied.
    m_enabled = other->m_enabled;
    m_addSizeGrid = other->m_addSizeGrid;
    m_skinName = other->m_skinName;
    m_sizeGridSkinName = other->m_sizeGridSkinName;
    ResolveItems();
}

TPublishedObject TNCScrollBar::Published() {
    return TPublishedObject{&staticMetaObject, this, false, this};
}

void TNCScrollBar::AfterMessage(TMessage& message) {
    TSkinControl::AfterMessage(message);
    // The base class handles the message first, then the items are looked up again.
    if (message.Family == mfToolkit && message.Msg == CM_SKINCHANGED) ResolveItems();
}

void TNCScrollBar::Detached() {
    // Only forgets the widgets and deletes nothing, unlike ReleaseWidgets.
    for (auto& bar : m_bars) bar = nullptr;
    m_grip = nullptr;
}

void TNCScrollBar::DoPaintNC(HDC dc) {
    // Brings the reserve and the grip's place up to date before they are used below.
    LayoutGrip();
    if (!Active()) return;
    for (int bar : {SB_HORZ, SB_VERT}) {
        const TRect rect = BarRect(bar);
        if (IsEmptyRect(rect)) continue;
        // BarRect leaves the reserve out and the bar's PaintTo takes it off itself, so it is added
        // back here. For a bar of 200 with reserve 17, BarRect gives 183, this makes 200, and
        // PaintTo draws 183; without it the bar would come out 17 short.
        TRect whole = rect;
        const TSkinScrollBar* scrollBar = m_bars[std::size_t(bar)];
        if (scrollBar->Vertical())
            whole.bottom += scrollBar->EndReserve();
        else
            whole.right += scrollBar->EndReserve();
        m_bars[std::size_t(bar)]->PaintTo(dc, whole);
    }
    const TRect grip = GripRect();
    if (m_grip && !IsEmptyRect(grip)) m_grip->PaintTo(dc, grip);
}

void TNCScrollBar::RequestRepaint() {
    // Only schedules repaints; Changed() is the one that also drops presses and lays out the grip.
    for (auto& bar : m_bars)
        if (bar) bar->update();
    if (m_grip) m_grip->update();
}
