/*
 * Runs a scroll model of its own over the stock bar and turns presses, repeats and drags into
 * scroll messages the bar sends to itself. WMScroll answers them all: it works out a position,
 * lets DoScroll change it and stores it through SetParams, which updates the stock bar and the
 * metrics and then runs Change. While m_dragging is set the metrics belong to the drag, and
 * UpdateMetrics leaves them alone. A bar and its TScrollControl point at each other, so attaching,
 * detaching and destroying must keep both ends in step.
 */
#include "kqcontrols/KQScrollBar.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "kqcontrols/KQScrollBarPainter.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/Application.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Handles.h"
#include "vcl/SysUtils.h"

namespace {

// The system's scroll-bar sizes: the thickness of a horizontal bar, the arrow button's length
// along the bar and the thumb's length without a page; and the caret blink time, the first
// repeat delay of a held arrow or page.
constexpr int kSystemBarHeight = 16;
constexpr int kSystemArrowLength = 16;
constexpr int kSystemThumbLength = 16;
constexpr UINT kCaretBlinkTime = 530;

// The farthest a painted bar may reach.
constexpr int kMaxPaintExtent = 10000;

// The sum is made in 64 bits and then cut to the int range, so 2147483640 plus 80 gives 2147483647
// instead of overflowing.
int ClampedSum(int value, std::int64_t step) {
    return int(std::clamp<std::int64_t>(value + step, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}

// The zone of a part of the stock bar.
TScrollZone ZoneOfPart(TScrollBar::TPart part) {
    switch (part) {
        case TScrollBar::spLineUp:
            return szFirstArrow;
        case TScrollBar::spPageUp:
            return szPageBefore;
        case TScrollBar::spThumb:
            return szThumb;
        case TScrollBar::spPageDown:
            return szPageAfter;
        case TScrollBar::spLineDown:
            return szSecondArrow;
        case TScrollBar::spNone:
            break;
    }
    return szOutside;
}

}  // namespace

// ---- TKQScrollBar ----

TKQScrollBar::TKQScrollBar(TComponent* owner) : TScrollBar(owner) {
    SetControlStyle(ControlStyle() | csFramed | csDoubleClicks);
    SetTabStop(true);
    SetDoubleBuffered(true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    SetBounds(Left(), Top(), 121, kSystemBarHeight);
    SyncStockBar();
    LoadSkin();
}

TKQScrollBar::~TKQScrollBar() {
    StopRepeat();
    // The attached control lets go of the bar while it is still whole.
    if (TScrollControl* control = m_attached.data(); control && control->m_scrollBar == this) {
        // The reference is cleared before the call, so an override of ScrollBarChanged already
        // finds no bar.
        control->m_scrollBar = nullptr;
        control->ScrollBarChanged();
    }
}

QString TKQScrollBar::SkinName() const {
    return MakeSkinName(m_itemName, m_partId);
}

void TKQScrollBar::SetSkinName(const QString& value) {
    if (value == SkinName()) return;
    ParseSkinName(value, m_itemName, m_partId);
    LoadSkin();
}

bool TKQScrollBar::IsSkinNameStored() const {
    // Case does not count here: "scrollbar" with part id 0 is still the default name and is not
    // stored.
    return m_itemName.compare(kDefaultSkinName, Qt::CaseInsensitive) != 0 || m_partId != 0;
}

void TKQScrollBar::SetKind(TScrollBarKind value) {
    if (value == Kind()) return;
    TScrollBar::SetKind(value);
    // The parts differ by orientation (horizontal from 0, vertical from 7), so the first part has
    // to be applied again.
    LoadSkin();
}

void TKQScrollBar::LoadSkin() {
    TKQSkinEngine* engine = SkinEngine();
    // Without an engine or a matching item m_item becomes null, and from then on painting,
    // hit-testing and the mouse go to the stock bar.
    m_item = engine ? engine->FindItem(m_itemName) : nullptr;
    if (m_item) {
        if (TSkinItemPart* first = ScrollBarPart(m_item, Kind() == sbVertical, sbpFirstArrow)) {
            first->ApplyTo(this);
            SetTransparent(first->IsTransparent());
            if (Transparent()) SetDoubleBuffered(true);
        } else {
            SetDoubleBuffered(false);
        }
    }
    UpdateMetrics();
    Invalidate();
}

void TKQScrollBar::Loaded() {
    TScrollBar::Loaded();
    LoadSkin();
}

void TKQScrollBar::CMSkinChanged(TMessage& message) {
    TScrollBar::Dispatch(message);
    // m_item is a plain pointer into the skin, so it is looked up again after each skin change.
    LoadSkin();
}

// ---- the model ----

void TKQScrollBar::SetParams(int position, int min, int max) {
    // The check comes before any field is written, so a refused call leaves the model as it was.
    // To move 0..100 to 200..300 through the single setters, Max has to go first: Min 200 against
    // Max 100 throws.
    if (max < min || max < m_pageSize) throw EInvalidOperation("Scrollbar property out of range");
    position = std::clamp(position, min, max);
    const bool rangeChanged = min != m_min || max != m_max;
    const bool positionChanged = position != m_position;
    m_min = min;
    m_max = max;
    m_position = position;
    // During a drag m_trackPosition belongs to the thumb, and the closing SB_THUMBPOSITION still
    // needs it; a position set by a handler must not replace it.
    if (!m_dragging) m_trackPosition = position;
    SyncStockBar();
    UpdateMetrics();
    if (rangeChanged || positionChanged) Invalidate();
    // Change comes last because its handlers may set Position again and must find the model, stock
    // bar and metrics already in agreement.
    if (positionChanged) Change();
}

void TKQScrollBar::SetPageSize(int value) {
    value = std::max(value, 0);
    // The page is compared with Max alone, not with the length of the range: with Max 100 a page
    // of 99 is taken and 100 is ignored.
    if (value >= m_max || value == m_pageSize) return;
    m_pageSize = value;
    SyncStockBar();
    UpdateMetrics();
    Invalidate();
}

void TKQScrollBar::SyncStockBar() {
    // The stock bar keeps its position within Min..Max - PageSize + 1 and its page within the
    // range; it only draws and hit-tests from these, so a page too wide for it is left out.
    const bool syncing = m_syncing;
    // Mutes Change while the stock setters run, so that syncing does not reach OnChange. The
    // former value is put back at the end, which keeps an outer sync muted after a nested one.
    m_syncing = true;
    // The page goes to 0 first so that the old one does not limit the new position. With 0..100
    // and a page of 10 the stock bar stops at 91, while m_position may be 100.
    TScrollBar::SetPageSize(0);
    TScrollBar::SetParams(m_position, m_min, m_max);
    // Counted in 64 bits, since a range from the lowest to the highest int has more values than an
    // int can hold.
    const std::int64_t count = std::int64_t{m_max} - m_min + 1;
    if (count <= std::numeric_limits<int>::max())
        TScrollBar::SetPageSize(int(std::min<std::int64_t>(m_pageSize, count)));
    m_syncing = syncing;
}

void TKQScrollBar::Change() {
    if (m_syncing) return;
    if (OnChange) OnChange(this);
    if (m_attached) m_attached->ScrollPositionChanged();
}

void TKQScrollBar::DoScroll(TScrollCode code, int& position) {
    if (OnScroll) OnScroll(this, code, position);
    // The attached control is asked second, so it sees the position as OnScroll left it and has
    // the last word.
    if (m_attached) m_attached->DoScroll(code, position);
}

void TKQScrollBar::Scroll(TScrollCode code, int trackPosition) {
    if (code == scTrack || code == scPosition) m_trackPosition = trackPosition;
    SendScroll(code);
}

void TKQScrollBar::SendScroll(int code) {
    SendScrollMessage(Kind() == sbVertical ? WM_VSCROLL : WM_HSCROLL, code);
}

void TKQScrollBar::SendScrollMessage(UINT message, int code) {
    // The message has room for only 16 bits of the position: 70000 travels as 4464. WMScroll
    // therefore reads m_trackPosition itself and not the message.
    Perform(message, MAKEWPARAM(code, m_trackPosition & 0xFFFF), 0);
}

void TKQScrollBar::WMScroll(TMessage& message) {
    const int code = int(message.WParam & 0xFFFF);
    if (code > SB_ENDSCROLL) return;
    int position = m_position;
    switch (code) {
        case SB_LINEUP:
            position = ClampedSum(position, -std::int64_t{m_smallChange});
            break;
        case SB_LINEDOWN:
            position = ClampedSum(position, m_smallChange);
            break;
        case SB_PAGEUP:
            // A page step is PageSize when that is set, otherwise LargeChange.
            position = ClampedSum(position, -std::int64_t{m_pageSize ? m_pageSize : m_largeChange});
            break;
        case SB_PAGEDOWN:
            position = ClampedSum(position, m_pageSize ? m_pageSize : m_largeChange);
            break;
        case SB_TOP:
            position = m_min;
            break;
        case SB_BOTTOM:
            position = m_max;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            position = m_trackPosition;
            break;
        // SB_ENDSCROLL proposes the current position, so the handlers still hear of it although
        // nothing moves.
        default:
            break;
    }
    position = std::clamp(position, m_min, m_max);
    const int before = m_position;
    DoScroll(TScrollCode(code), position);
    // A handler that set Position itself wins over the proposal: from 40 a line down proposes 48,
    // but if OnScroll sets 60, the 48 is dropped. The end of a thumb drag is the exception and is
    // applied in either case. SetPosition clamps again, since a handler may have changed the
    // proposal.
    if (m_position == before || code == SB_THUMBPOSITION) SetPosition(position);
    message.Result = 0;
}

// ---- geometry and painting ----

void TKQScrollBar::UpdateMetrics() {
    // DragTo moves ThumbOffset along with the mouse; computing it from the position here would
    // make the thumb jump during the drag.
    if (m_dragging) return;
    const int length = Kind() == sbVertical ? Height() : Width();
    const TScrollValues values{m_min, m_max, m_pageSize, m_position};
    if (const auto metrics =
            ScrollBarMetrics(length, kSystemArrowLength, kSystemThumbLength, values))
        m_metrics = *metrics;
}

TScrollZone TKQScrollBar::ZoneAt(int x, int y) const {
    if (!Skinned()) return ZoneOfPart(PartAt(QPoint(x, y)));
    return ScrollZoneAt(m_metrics, Along(x, y));
}

void TKQScrollBar::Resize() {
    TScrollBar::Resize();
    UpdateMetrics();
}

void TKQScrollBar::PaintWindow(HDC dc) {
    if (!Skinned()) {
        TScrollBar::PaintWindow(dc);
        return;
    }
    const TRect rect = ClientRect();
    if (rect.right < 0 || rect.right > kMaxPaintExtent || rect.bottom < 0 ||
        rect.bottom > kMaxPaintExtent)
        return;
    UpdateMetrics();
    if (!m_fade) m_fade = std::make_unique<TControlSkinFadeAnimator>(this);
    m_fade->SetHotState(Enabled(), m_mouseInside, Focused(), m_pressedZone != szOutside);

    // A canvas over the paint's context for this paint (it puts the context's objects back).
    TCanvas canvas(dc);
    TSkinFadePaint paint(m_fade.get(), &canvas, rect);
    if (paint.Painting()) {
        const bool vertical = Kind() == sbVertical;
        TScrollBarPaintStates states;
        states.Enabled = Enabled();
        states.GripEnabled = Enabled();
        states.Hot = m_hotZone;
        states.Pressed = m_pressedZone;
        // A disabled bar shows no thumb, and neither does one whose metrics leave no place for it.
        states.ThumbShown =
            Enabled() &&
            ScrollBarParts(m_metrics, vertical, vertical ? Width() : Height()).ThumbShown;
        PaintSkinScrollBar(canvas.Handle(), m_item, rect, vertical, m_metrics, states);
    }
    paint.Commit();
}

// ---- the mouse ----

void TKQScrollBar::SetHotZone(TScrollZone zone) {
    // Mouse moves come through here constantly; only a change of zone is worth a repaint.
    if (zone == m_hotZone) return;
    m_hotZone = zone;
    Invalidate();
}

void TKQScrollBar::SetPressedZone(TScrollZone zone) {
    if (zone == m_pressedZone) return;
    m_pressedZone = zone;
    Invalidate();
}

void TKQScrollBar::StartRepeat(UINT delay) {
    m_repeatDelay = delay;
    // Arming the same id again replaces the running timer, which is how the first 530 ms delay
    // turns into the 50 ms pace.
    SetTimer(Handle(), kRepeatTimer, delay);
}

void TKQScrollBar::StopRepeat() {
    if (m_repeatDelay == 0) return;
    m_repeatDelay = 0;
    // Handle() could create a window just to stop a timer, hence the check.
    if (HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
}

void TKQScrollBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (!Skinned()) {
        TScrollBar::MouseDown(button, shift, x, y);
        return;
    }
    // Calls TWinControl directly, passing over the stock bar's own press handling, which would
    // scroll as well.
    TWinControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    if (CanFocus() && !Focused()) SetFocus();
    m_mouse = QPoint(x, y);
    UpdateMetrics();
    const TScrollZone zone = ZoneAt(x, y);
    SetPressedZone(zone);
    if (zone == szOutside) return;
    if (zone == szThumb) {
        const bool vertical = Kind() == sbVertical;
        if (ScrollBarParts(m_metrics, vertical, vertical ? Width() : Height()).ThumbShown)
            DragThumb(x, y);
        return;
    }
    const UINT message = Kind() == sbVertical ? WM_VSCROLL : WM_HSCROLL;
    // The zone's number is sent as the scroll code, so the arrow and page zones must keep the
    // values of SB_LINEUP, SB_LINEDOWN, SB_PAGEUP and SB_PAGEDOWN.
    SendScrollMessage(message, zone);
    if (m_repeatMessage == 0) {
        m_repeatMessage = message;
        StartRepeat(kCaretBlinkTime);
    }
}

void TKQScrollBar::MouseMove(TShiftState shift, int x, int y) {
    if (!Skinned()) {
        TScrollBar::MouseMove(shift, x, y);
        return;
    }
    TWinControl::MouseMove(shift, x, y);
    m_mouse = QPoint(x, y);
    if (m_dragging) DragTo(x, y);
    SetHotZone(ZoneAt(x, y));
}

void TKQScrollBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (!Skinned()) {
        TScrollBar::MouseUp(button, shift, x, y);
        return;
    }
    if (button == mbLeft) {
        if (m_dragging) {
            EndDrag();
        } else {
            StopRepeat();
            // The remembered message is cleared before sending, so a handler that pumps messages
            // cannot cause a second SB_ENDSCROLL.
            if (const UINT message = std::exchange(m_repeatMessage, 0))
                SendScrollMessage(message, SB_ENDSCROLL);
            SetPressedZone(szOutside);
        }
    }
    TWinControl::MouseUp(button, shift, x, y);
}

void TKQScrollBar::MouseEnter() {
    TScrollBar::MouseEnter();
    m_mouseInside = true;
    if (Skinned()) Invalidate();
}

void TKQScrollBar::MouseLeave() {
    TScrollBar::MouseLeave();
    m_mouseInside = false;
    if (!Skinned()) return;
    // Only the timer stops; m_repeatMessage stays, so releasing the button still sends
    // SB_ENDSCROLL.
    StopRepeat();
    SetHotZone(szOutside);
    Invalidate();
}

void TKQScrollBar::WMTimer(TMessage& message) {
    if (message.WParam != kRepeatTimer) {
        TScrollBar::Dispatch(message);
        return;
    }
    if (m_repeatMessage == 0 || ZoneAt(m_mouse.x(), m_mouse.y()) == szThumb) {
        StopRepeat();
        return;
    }
    SendScrollMessage(m_repeatMessage, m_pressedZone);
    // Checked again because the handlers may have let the button's release through, which clears
    // m_repeatMessage.
    if (m_repeatMessage != 0) StartRepeat(kRepeatInterval);
}

void TKQScrollBar::WMCaptureChanged(TMessage& message) {
    TScrollBar::Dispatch(message);
    if (m_dragging) EndDrag();
}

void TKQScrollBar::DestroyWnd() {
    StopRepeat();
    TScrollBar::DestroyWnd();
}

// ---- the thumb drag ----

void TKQScrollBar::DragThumb(int x, int y) {
    // Has to come before m_dragging is set, after which the metrics are frozen.
    UpdateMetrics();
    m_dragStartOffset = m_metrics.ThumbOffset;
    m_dragStartAlong = Along(x, y);
    m_lastSent = m_position;
    m_trackPosition = m_position;
    m_dragging = true;
    const HWND window = Handle();
    SetCapture(window);
    // The messages are pumped here until the button comes up (or the capture goes), so the
    // thumb follows the mouse while the caller waits; the capture is released on every way out.
    struct CaptureGuard {
        HWND window;
        ~CaptureGuard() {
            if (GetCapture() == window) ReleaseCapture();
        }
    } guard{window};
    // A handler run by the loop may delete the bar, so after each message it is reached only
    // through this pointer.
    QPointer<TKQScrollBar> self(this);
    try {
        while (self && self->m_dragging && !Application->Terminated()) Application->HandleMessage();
    } catch (...) {
        if (self) self->m_dragging = false;
        throw;
    }
    // Still dragging here means the application is terminating; the drag is closed in the usual
    // way.
    if (self && self->m_dragging) EndDrag();
}

void TKQScrollBar::DragTo(int x, int y) {
    const int travel = Along(x, y) - m_dragStartAlong;
    // Grabbed at 40 with the thumb at 30, a mouse at 65 gives travel 25 and offset 55; a mouse at
    // 5 would give -5 and is held at 0.
    const int offset = std::max(0, m_dragStartOffset + travel);
    const TScrollValues values{m_min, m_max, m_pageSize, m_position};
    const int position = ScrollBarDragPosition(m_metrics, values, offset);
    m_metrics.ThumbOffset = DraggedThumbOffset(m_metrics, m_dragStartOffset, travel);
    Invalidate();
    // The thumb has already moved on screen; the scroll message goes out only when the position is
    // due compared with the last one sent.
    if (!ThumbTrackDue(position, m_lastSent, m_smallChange, m_pageSize)) return;
    m_lastSent = position;
    m_trackPosition = position;
    SendScroll(SB_THUMBTRACK);
}

void TKQScrollBar::EndDrag() {
    if (!m_dragging) return;
    // Cleared first, so that losing the capture during the messages below does not end the drag
    // twice, and so that UpdateMetrics works again.
    m_dragging = false;
    SendScroll(SB_THUMBPOSITION);
    SendScroll(SB_ENDSCROLL);
    SetPressedZone(szOutside);
    UpdateMetrics();
    Invalidate();
}

// ---- TScrollControl ----

TScrollControl::TScrollControl(TComponent* owner) : TCustomControl(owner) {}

TScrollControl::~TScrollControl() {
    if (!m_scrollBar) return;
    if (m_scrollBar->m_attached == this) m_scrollBar->m_attached = nullptr;
    m_scrollBar->RemoveFreeNotification(this);
}

void TScrollControl::SetScrollBar(TKQScrollBar* value) {
    if (value == m_scrollBar) return;
    if (m_scrollBar) {
        // The bar may have been attached to another control since; its link is cut only if it
        // still points here.
        if (m_scrollBar->m_attached == this) m_scrollBar->m_attached = nullptr;
        m_scrollBar->RemoveFreeNotification(this);
    }
    m_scrollBar = value;
    if (value) {
        value->m_attached = this;
        value->FreeNotification(this);
    }
    ScrollBarChanged();
}

void TScrollControl::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    // The bar is going away: only the reference is dropped (the bar is no longer whole).
    if (operation != opRemove || component == nullptr ||
        component != static_cast<TComponent*>(m_scrollBar.data()))
        return;
    m_scrollBar = nullptr;
    ScrollBarChanged();
}

void RegisterKQScrollBar() {
    RegisterClasses({ClassOf<TKQScrollBar>(), ClassOf<TScrollControl>()});
}
