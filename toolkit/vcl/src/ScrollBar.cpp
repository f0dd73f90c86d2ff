// TScrollBar (StdCtrls.h), in the classic look: its range and position, the places of its arrows,
// track and thumb, its painting, and scrolling by mouse (a held part repeats) and by keys.
#include <algorithm>

#include "ClassicPaint.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

namespace {

// The least length of a proportional thumb, so that a small page in a large range still leaves
// something to grab.
constexpr int kMinThumb = 8;
constexpr std::uintptr_t kRepeatTimer = 1;
// The pause before a held part first repeats, and between repeats.
constexpr UINT kFirstRepeat = 400;
constexpr UINT kRepeat = 50;

}  // namespace

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    setFocusPolicy(Qt::StrongFocus);
    SetColor(clBtnFace);
    SetBounds(0, 0, 121, 17);
}

void TScrollBar::SetKind(TScrollBarKind value) {
    if (m_kind == value) return;
    m_kind = value;
    // Turning the bar swaps its sides, 121 by 17 becoming 17 by 121. During loading the bounds are
    // left as they are.
    if (!(ComponentState() & csLoading)) SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

// The highest position that still shows a full page: for 0 to 99 with a page of 10 it is 90,
// covering 90 to 99. Without a page it is m_max.
int TScrollBar::LastPosition() const {
    return m_pageSize > 0 ? m_max - m_pageSize + 1 : m_max;
}

void TScrollBar::SetParams(int position, int min, int max) {
    // Checked before anything is stored, so a throw leaves the bar as it was.
    if (max < min || (m_pageSize > 0 && max - min + 1 < m_pageSize))
        throw EInvalidOperation("Scroll bar property out of range");
    m_min = min;
    m_max = max;
    const int clamped = std::clamp(position, m_min, std::max(LastPosition(), m_min));
    const bool changed = clamped != m_position;
    m_position = clamped;
    Invalidate();
    // OnChange runs last, when range and position already agree, and only if the position really
    // moved.
    if (changed) Change();
}

void TScrollBar::SetPageSize(int value) {
    value = std::max(value, 0);
    if (value == m_pageSize) return;
    if (value > m_max - m_min + 1) throw EInvalidOperation("Scroll bar property out of range");
    m_pageSize = value;
    // A larger page lowers LastPosition, so the position is clamped again: with 0 to 99 at
    // position 90, a page of 20 moves it to 80 and fires OnChange.
    SetParams(m_position, m_min, m_max);
}

void TScrollBar::SetLargeChange(int value) {
    m_largeChange = std::max(value, 1);
}

void TScrollBar::SetSmallChange(int value) {
    m_smallChange = std::max(value, 1);
}

void TScrollBar::Change() {
    if (OnChange) OnChange(this);
}

// OnScroll runs before the position is stored, so m_position still holds the old value then. The
// target is limited to m_max, not LastPosition: with 0 to 99 and a page of 10, scBottom passes 99.
// scEndScroll moves nothing but is still reported.
void TScrollBar::Scroll(TScrollCode code, int trackPosition) {
    int position = m_position;
    switch (code) {
        case scLineUp:
            position -= m_smallChange;
            break;
        case scLineDown:
            position += m_smallChange;
            break;
        case scPageUp:
            position -= m_largeChange;
            break;
        case scPageDown:
            position += m_largeChange;
            break;
        case scPosition:
        case scTrack:
            position = trackPosition;
            break;
        case scTop:
            position = m_min;
            break;
        case scBottom:
            position = m_max;
            break;
        case scEndScroll:
            break;
    }
    position = std::clamp(position, m_min, m_max);
    if (OnScroll) OnScroll(this, code, position);
    SetPosition(position);
}

// ---- geometry ----

TScrollBar::TLayout TScrollBar::Layout() const {
    TLayout layout{};
    const bool vertical = m_kind == sbVertical;
    layout.length = vertical ? Height() : Width();
    layout.thickness = vertical ? Width() : Height();
    // Arrows are square until the bar is too short for two. A 121 by 17 bar has arrows of 17 and a
    // track of 87; at a length of 20 they shrink to 10 and leave no track.
    layout.arrow = std::max(0, std::min(layout.thickness, layout.length / 2));
    const int track = layout.length - 2 * layout.arrow;
    const int range = LastPosition() - m_min;
    // A thumbLength of 0 means no thumb, which the other methods test for.
    if (!Enabled() || range <= 0) return layout;
    // With a page the thumb is proportional: a track of 87, a page of 10 and the range 0 to 99
    // give 9, as MulDiv rounds 8.7. Without one it is square.
    const int thumb = m_pageSize > 0
                          ? std::max(MulDiv(track, m_pageSize, m_max - m_min + 1), kMinThumb)
                          : layout.thickness;
    if (thumb > track) return layout;
    layout.thumbLength = thumb;
    // Spreads the positions over the room left beside the thumb. Continuing the example, position
    // 45 of 90 gives 17 + 39 = 56, and 90 gives 95, where the thumb ends at 104, right at the
    // second arrow.
    layout.thumbStart = layout.arrow + MulDiv(track - thumb, m_position - m_min, range);
    return layout;
}

TRect TScrollBar::PartRect(TPart part) const {
    const TLayout layout = Layout();
    const int thumbEnd = layout.thumbStart + layout.thumbLength;
    int from = 0;
    int to = 0;
    switch (part) {
        case spLineUp:
            to = layout.arrow;
            break;
        case spLineDown:
            from = layout.length - layout.arrow;
            to = layout.length;
            break;
        case spPageUp:
            // Without a thumb there is nothing to page towards, so both page parts are empty.
            if (layout.thumbLength == 0) break;
            from = layout.arrow;
            to = layout.thumbStart;
            break;
        case spPageDown:
            if (layout.thumbLength == 0) break;
            from = thumbEnd;
            to = layout.length - layout.arrow;
            break;
        case spThumb:
            from = layout.thumbStart;
            to = thumbEnd;
            break;
        case spNone:
            break;
    }
    // Empty parts contain no point, so PartAt cannot return them.
    if (to <= from) return Rect(0, 0, 0, 0);
    return m_kind == sbVertical ? Rect(0, from, layout.thickness, to)
                                : Rect(from, 0, to, layout.thickness);
}

TScrollBar::TPart TScrollBar::PartAt(QPoint point) const {
    // Right and bottom edges are excluded, so neighbouring parts never both claim a pixel.
    for (const TPart part : {spLineUp, spPageUp, spThumb, spPageDown, spLineDown}) {
        const TRect rect = PartRect(part);
        if (point.x() >= rect.left && point.x() < rect.right && point.y() >= rect.top &&
            point.y() < rect.bottom)
            return part;
    }
    return spNone;
}

int TScrollBar::AlongOf(QPoint point) const {
    return m_kind == sbVertical ? point.y() : point.x();
}

// An arrow is inactive at its end of the range and on a bar that is disabled or cannot scroll.
bool TScrollBar::ArrowActive(TPart part) const {
    if (!Enabled() || LastPosition() <= m_min) return false;
    return part == spLineUp ? m_position > m_min : m_position < LastPosition();
}

// ---- painting ----

void TScrollBar::PaintWindow(HDC dc) {
    const bool vertical = m_kind == sbVertical;
    for (const TPart arrow : {spLineUp, spLineDown}) {
        RECT rect = PartRect(arrow);
        UINT state = arrow == spLineUp ? (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT)
                                       : (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
        if (!ArrowActive(arrow)) state |= DFCS_INACTIVE;
        // A held arrow looks pressed only while the mouse is over it.
        if (m_held == arrow && m_over) state |= DFCS_PUSHED;
        DrawFrameControl(dc, &rect, DFC_SCROLL, state);
    }
    const TLayout layout = Layout();
    const RECT track = vertical ? Rect(0, layout.arrow, Width(), Height() - layout.arrow)
                                : Rect(layout.arrow, 0, Width() - layout.arrow, Height());
    classic::FillChecker(dc, track, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_BTNFACE));
    // The held page part is darkened over the finished track, and the thumb is drawn after both.
    if ((m_held == spPageUp || m_held == spPageDown) && m_over) {
        classic::FillChecker(dc, PartRect(m_held), GetSysColor(COLOR_3DDKSHADOW),
                             GetSysColor(COLOR_BTNSHADOW));
    }
    if (layout.thumbLength > 0) {
        RECT thumb = PartRect(spThumb);
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
}

// ---- mouse and keys ----

void TScrollBar::SetHeld(TPart part, bool over) {
    if (m_held == part && m_over == over) return;
    m_held = part;
    m_over = over;
    Invalidate();
}

void TScrollBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TWinControl::MouseDown(button, shift, x, y);
    // A further press is ignored while a part is held, so the hold in progress keeps its state.
    if (button != mbLeft || m_held != spNone) return;
    if (CanFocus() && !Focused()) SetFocus();
    m_mouse = QPoint(x, y);
    const TPart part = PartAt(m_mouse);
    if (part == spNone || ((part == spLineUp || part == spLineDown) && !ArrowActive(part))) return;
    SetHeld(part, true);
    if (part == spThumb) {
        // Keeps where the drag began. m_trackPosition starts at the current position, so releasing
        // without a move reports that position.
        m_dragFrom = AlongOf(m_mouse);
        m_dragThumb = Layout().thumbStart;
        m_trackPosition = m_position;
        return;
    }
    // The first step comes at once; the timer then waits the longer pause before repeating.
    StepHeldPart();
    m_repeating = false;
    SetTimer(Handle(), kRepeatTimer, kFirstRepeat);
}

void TScrollBar::MouseMove(TShiftState shift, int x, int y) {
    TWinControl::MouseMove(shift, x, y);
    if (m_held == spNone) return;
    m_mouse = QPoint(x, y);
    if (m_held != spThumb) {
        // Leaving the held part only pauses its repeating, and coming back resumes it.
        SetHeld(m_held, PartAt(m_mouse) == m_held);
        return;
    }
    // The thumb follows the mouse along the track; its place gives the position.
    const TLayout layout = Layout();
    // The pixels the thumb can travel: 121 - 34 - 9 = 78 in the example of Layout.
    const int free = layout.length - 2 * layout.arrow - layout.thumbLength;
    if (layout.thumbLength == 0 || free <= 0) return;
    // Moves by the mouse's distance from the press point, so the thumb does not jump to the
    // cursor. From 17, a drag of 26 pixels puts it at 43, and MulDiv(26, 90, 78) gives position
    // 30.
    const int thumb =
        std::clamp(m_dragThumb + AlongOf(m_mouse) - m_dragFrom, layout.arrow, layout.arrow + free);
    const int position = m_min + MulDiv(thumb - layout.arrow, LastPosition() - m_min, free);
    // Several pixels can map to one position, which is reported once.
    if (position == m_trackPosition) return;
    m_trackPosition = position;
    Scroll(scTrack, position);
}

void TScrollBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) EndScrolling();
    TWinControl::MouseUp(button, shift, x, y);
}

void TScrollBar::WMCaptureChanged(TMessage& message) {
    // Losing the capture ends the hold as a release does, since the button may then come up
    // elsewhere.
    EndScrolling();
    TWinControl::Dispatch(message);
}

// A held arrow scrolls a line; a held page part scrolls a page while the mouse is on it (the
// thumb moving under the mouse ends the paging).
void TScrollBar::StepHeldPart() {
    switch (m_held) {
        case spLineUp:
            Scroll(scLineUp);
            break;
        case spLineDown:
            Scroll(scLineDown);
            break;
        case spPageUp:
            Scroll(scPageUp);
            break;
        case spPageDown:
            Scroll(scPageDown);
            break;
        default:
            return;
    }
    // Handlers run inside Scroll and may have ended the hold, so m_held is read again. The hit
    // test is repeated because the thumb may now lie under a still mouse.
    if (m_held != spNone) SetHeld(m_held, PartAt(m_mouse) == m_held);
}

void TScrollBar::WMTimer(TMessage& message) {
    if (message.WParam != kRepeatTimer) {
        TWinControl::Dispatch(message);
        return;
    }
    if (m_held == spNone || m_held == spThumb) return;
    if (!m_repeating) {
        m_repeating = true;
        // Setting a timer with the same window and id replaces the first, longer interval.
        SetTimer(Handle(), kRepeatTimer, kRepeat);
    }
    if (m_over) StepHeldPart();
}

void TScrollBar::EndScrolling() {
    if (m_held == spNone) return;
    const TPart held = m_held;
    // Cleared before any handler runs, so a release followed by the capture change ends the
    // scrolling only once.
    SetHeld(spNone, false);
    if (HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
    // A drag reports its final place before scEndScroll; the other parts have already made their
    // steps.
    if (held == spThumb) Scroll(scPosition, m_trackPosition);
    Scroll(scEndScroll);
}

void TScrollBar::KeyDown(WORD& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // Read after the base class, which gets the key by reference and may change it. Both pairs of
    // arrow keys work whichever way the bar lies, and no scEndScroll follows.
    switch (key) {
        case VK_LEFT:
        case VK_UP:
            Scroll(scLineUp);
            break;
        case VK_RIGHT:
        case VK_DOWN:
            Scroll(scLineDown);
            break;
        case VK_PRIOR:
            Scroll(scPageUp);
            break;
        case VK_NEXT:
            Scroll(scPageDown);
            break;
        case VK_HOME:
            Scroll(scTop);
            break;
        case VK_END:
            Scroll(scBottom);
            break;
        default:
            return;
    }
}
