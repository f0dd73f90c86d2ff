/*
 * Paints a seek bar with a thumb and two cut buttons from skin parts and turns mouse drags into
 * values. LoadSkin caches the parts and a copy of their placements; painting and hit tests both
 * take the button rectangles from SlidingRect, so they agree on where a button lies. The mouse
 * handlers convert x to a value and go through the same setters as code does, and changes to
 * range, cuts or slide mode re-apply the position against the new limits. The part pointers come
 * from the engine, so Dispatch looks them up again when the skin changes.
 */
#include "kqcontrols/KQVideoTrackBar.h"

#include <algorithm>
#include <utility>

#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQSkinDraw.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"

namespace {

constexpr int kTrackPart = 0;
constexpr int kThumbPart = 1;
constexpr int kCutStartPart = 2;
constexpr int kCutEndPart = 3;

TRect ToRect(const TTrackRect& rect) {
    return TRect{rect.Left, rect.Top, rect.Right, rect.Bottom};
}

// Right and bottom are exclusive: 10 to 20 takes x 10 through 19, and the empty rectangle of a
// missing part takes nothing.
bool Contains(const TRect& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// The height of a state's image (its bitmap is read for it when it is one).
int StateImageHeight(TSkinItemState* state) {
    if (state == nullptr) return 0;
    if (state->Type == kStateImage) state->GetBitmap();
    return state->GetHeight();
}

}  // namespace

TKQVideoTrackBar::TKQVideoTrackBar(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(Left(), Top(), 360, 24);
    LoadSkin();
}

// ---- the skin ----

void TKQVideoTrackBar::SetSkinName(const QString& value) {
    if (value == m_skinName) return;
    m_skinName = value;
    m_item = nullptr;
    std::fill(std::begin(m_parts), std::end(m_parts), nullptr);
    LoadSkin();
}

bool TKQVideoTrackBar::IsSkinNameStored() const {
    return m_skinName != kDefaultSkinName;
}

void TKQVideoTrackBar::LoadSkin() {
    m_item = SkinEngine()->FindItem(m_skinName);
    for (int index = 0; index < 4; ++index) {
        m_parts[index] = m_item ? m_item->GetPartByIndex(index) : nullptr;
        // Zeroed first, so a part the new skin lacks does not keep the old skin's placement.
        m_partPos[index] = TTrackPartPos{};
        if (const TSkinItemPart* part = m_parts[index]) {
            const TSkinItemPos& pos = part->Position;
            m_partPos[index] = TTrackPartPos{pos.X, pos.Y, pos.X2, pos.Y2, pos.Width, pos.Height};
        }
    }
    Invalidate();
}

TSkinItemPart* TKQVideoTrackBar::Part(int index) const {
    return index >= 0 && index < 4 ? m_parts[index] : nullptr;
}

void TKQVideoTrackBar::Dispatch(TMessage& message) {
    TGraphicControl::Dispatch(message);
    if (message.Family == mfToolkit && message.Msg == CM_SKINCHANGED) LoadSkin();
}

// ---- the values ----

void TKQVideoTrackBar::SetPosition(int value) {
    // The inner max keeps clamp's lower bound from exceeding its upper one. With cuts 20 to 60 and
    // CutRangeSlide on, 75 becomes 60 and 10 becomes 20; should the cuts be out of order, the end
    // wins because it is applied last.
    value = std::clamp(value, m_min, std::max(m_min, m_max));
    if (m_cutRangeSlide) {
        value = std::max(value, m_cutStart);
        value = std::min(value, m_cutEnd);
    }
    if (value == m_position) return;
    if (PreviewPositionChange) {
        bool handled = false;
        PreviewPositionChange(this, value, handled);
        if (handled) return;
    }
    m_position = value;
    if (OnChanging) OnChanging(this);
    Invalidate();
}

void TKQVideoTrackBar::SetMin(int value) {
    if (value > m_max || value == m_min) return;
    m_min = value;
    m_cutStart = std::max(m_cutStart, value);
    // Raising Min from 0 to 30 takes a position of 20 to 30, with the usual preview and
    // OnChanging. The repaint below is still needed when the position stays, since the thumb's
    // place depends on the range.
    SetPosition(m_position);
    Invalidate();
}

void TKQVideoTrackBar::SetMax(int value) {
    if (value < m_min || value == m_max) return;
    m_max = value;
    m_cutEnd = std::min(m_cutEnd, value);
    SetPosition(m_position);
    Invalidate();
}

void TKQVideoTrackBar::Loaded() {
    // The inherited call must come first: while csLoading is set, the setters would only store the
    // values again. Each exchange empties its optional, so a second Loaded call does not apply it
    // twice.
    TGraphicControl::Loaded();
    if (const auto end = std::exchange(m_loadedCutEnd, std::nullopt)) SetCutEndPos(*end);
    if (const auto start = std::exchange(m_loadedCutStart, std::nullopt)) SetCutStartPos(*start);
}

void TKQVideoTrackBar::SetCutStartPos(int value) {
    if (ComponentState() & csLoading) {
        m_loadedCutStart = value;
        return;
    }
    // A start dragged past the end stops on it: with the end at 60, 75 becomes 60.
    value = std::min(value, m_cutEnd);
    if (value < m_min || value == m_cutStart) return;
    m_cutStart = value;
    SetPosition(m_position);
    if (OnCutRangeChanging) OnCutRangeChanging(this, cpCutStart);
    Invalidate();
}

void TKQVideoTrackBar::SetCutEndPos(int value) {
    if (ComponentState() & csLoading) {
        m_loadedCutEnd = value;
        return;
    }
    value = std::max(value, m_cutStart);
    // Unlike Position, a value past the limit is not clamped: 120 with Max 100 leaves the cut end
    // unchanged.
    if (value > m_max || value == m_cutEnd) return;
    m_cutEnd = value;
    // Position is re-applied before the event, so the handler sees the outcome.
    SetPosition(m_position);
    if (OnCutRangeChanging) OnCutRangeChanging(this, cpCutEnd);
    Invalidate();
}

void TKQVideoTrackBar::SetCutRangeSlide(bool value) {
    if (value == m_cutRangeSlide) return;
    m_cutRangeSlide = value;
    // Switching on pulls the position into the cut range; switching off leaves it. SetPosition
    // repaints if it moved.
    SetPosition(m_position);
}

void TKQVideoTrackBar::SetSlideVisible(bool value) {
    StoreAndRepaint(m_slideVisible, value);
}

void TKQVideoTrackBar::SetShowCuts(bool value) {
    StoreAndRepaint(m_showCuts, value);
}

void TKQVideoTrackBar::SetShowTicks(bool value) {
    StoreAndRepaint(m_showTicks, value);
}

void TKQVideoTrackBar::SetTickStyle(TTickStyle value) {
    StoreAndRepaint(m_tickStyle, value);
}

void TKQVideoTrackBar::SetTickColor(TColor value) {
    StoreAndRepaint(m_tickColor, value);
}

void TKQVideoTrackBar::SetCutRangeColor(TColor value) {
    StoreAndRepaint(m_cutRangeColor, value);
}

void TKQVideoTrackBar::SetTickStep(int value) {
    if (value <= 0 || value == m_tickStep) return;
    m_tickStep = value;
    Invalidate();
}

// ---- geometry ----

TTrackBarLayout TKQVideoTrackBar::Layout() const {
    return TTrackBarLayout{Width(), Height(), m_min, m_max};
}

// Null tells the geometry functions that the part is missing; index must be 0 to 3.
const TTrackPartPos* TKQVideoTrackBar::PartPos(int index) const {
    return m_parts[index] ? &m_partPos[index] : nullptr;
}

TRect TKQVideoTrackBar::SlidingRect(int index, int value) const {
    return ToRect(SlidingPartRect(Layout(), PartPos(index), value));
}

TRect TKQVideoTrackBar::GetThumbRect() const {
    return SlidingRect(kThumbPart, m_position);
}

TRect TKQVideoTrackBar::GetCutStartRect() const {
    return SlidingRect(kCutStartPart, m_cutStart);
}

TRect TKQVideoTrackBar::GetCutEndRect() const {
    return SlidingRect(kCutEndPart, m_cutEnd);
}

int TKQVideoTrackBar::PositionAtX(int x) const {
    return ::PositionAtX(Layout(), PartPos(kThumbPart), x);
}

int TKQVideoTrackBar::CutPositionAtX(int part, int x) const {
    // Indexes without a check, so part must be 2 or 3; a missing part passes zeros.
    return ::CutPositionAtX(Layout(), m_partPos[part], x);
}

// ---- painting ----

void TKQVideoTrackBar::Paint() {
    DrawDesignFrame(this, Canvas());
    PaintTrack();
    PaintTicks();
    PaintThumb();
    PaintCuts();
}

void TKQVideoTrackBar::PaintTrack() {
    TSkinItemPart* track = m_parts[kTrackPart];
    const bool twoStates = track && track->StateCount() >= 2;
    const TRect rect = ToRect(TrackRect(Layout(), twoStates ? &m_partPos[kTrackPart] : nullptr));
    DrawSkinProgress(Canvas(), rect, track, m_position, m_min, m_max, false);
}

void TKQVideoTrackBar::PaintTicks() {
    TSkinItemPart* track = m_parts[kTrackPart];
    if (!m_showTicks || !track) return;
    TCanvas* canvas = Canvas();
    canvas->Pen().SetColor(m_tickColor);
    canvas->Pen().SetStyle(psSolid);
    const TTrackBarLayout layout = Layout();
    const TTrackPartPos& pos = m_partPos[kTrackPart];
    const TTickColumn column = TickColumn(layout, pos, StateImageHeight(track->GetState(0)));
    const auto line = [&](int x) {
        canvas->MoveTo(x, column.Top);
        canvas->LineTo(x, column.Top + column.Length);
    };
    if (m_tickStyle == tkStandard) {
        // Values that share a column draw one line: the picture is the same and the work is
        // bounded by the width.
        for (const int x : TickColumnsX(layout, pos, m_tickStep)) line(x);
        return;
    }
    // Asks about each value even where several share a column, since the handler may answer
    // differently for each. With 3000 values over 300 pixels and step 1, about ten fall on one
    // column.
    ForEachTick(layout, pos, m_tickStep, [&](int x, int value) {
        if (DoDrawTick(TPoint{x, column.Top}, column.Length, value)) line(x);
    });
}

// index receives the tick's value, not its ordinal.
bool TKQVideoTrackBar::DoDrawTick(const TPoint& location, int maxTickHeight, int index) {
    return OnDrawTick ? OnDrawTick(this, location, maxTickHeight, index) : true;
}

void TKQVideoTrackBar::PaintThumb() {
    TSkinItemPart* thumb = m_parts[kThumbPart];
    if (!m_slideVisible || !thumb) return;
    if (TSkinItemState* state = thumb->SelectState(Enabled(), m_thumbHot, false, m_thumbDragging))
        state->Draw(Canvas(), GetThumbRect());
}

void TKQVideoTrackBar::PaintCuts() {
    TSkinItemPart* start = m_parts[kCutStartPart];
    TSkinItemPart* end = m_parts[kCutEndPart];
    if (!m_showCuts || !start || !end) return;
    const TRect startRect = GetCutStartRect();
    const TRect endRect = GetCutEndRect();
    if (TSkinItemState* state =
            start->SelectState(Enabled(), m_cutStartHot, false, m_cutStartDragging))
        state->Draw(Canvas(), startRect);
    if (TSkinItemState* state = end->SelectState(Enabled(), m_cutEndHot, false, m_cutEndDragging))
        state->Draw(Canvas(), endRect);
    if (m_cutRangeColor == clNone || (m_cutStart == m_min && m_cutEnd == m_max)) return;
    const TTrackPartPos& endPos = m_partPos[kCutEndPart];
    TCanvas* canvas = Canvas();
    canvas->Pen().SetColor(m_cutRangeColor);
    canvas->Pen().SetStyle(psSolid);
    // Both offsets come from the end part: with Width 10 and a start button at x 40, the line runs
    // from 50 to the end button's left edge, at half the button height.
    canvas->MoveTo(startRect.left + endPos.Width, startRect.top + endPos.Height / 2);
    canvas->LineTo(endRect.left, endRect.top + endPos.Height / 2);
}

// ---- the mouse ----

void TKQVideoTrackBar::SetFlag(bool& flag, bool value) {
    StoreAndRepaint(flag, value);
}

void TKQVideoTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    // Tested in this order, so the thumb wins where it overlaps a cut button. Pressing the thumb
    // leaves the position alone until the mouse moves.
    if (Contains(GetThumbRect(), x, y)) {
        SetFlag(m_thumbDragging, true);
        if (OnTrackButtonDown) OnTrackButtonDown(this);
    } else if (Contains(GetCutStartRect(), x, y)) {
        SetFlag(m_cutStartDragging, true);
        m_savedCutStart = m_cutStart;
        // A press at x 44 on a button starting at 40 gives grip 4; a later move to 90 then asks
        // for the value at 86, so the button does not jump.
        m_cutGrip = x - GetCutStartRect().left;
        if (OnCutButtonDown) OnCutButtonDown(this);
    } else if (Contains(GetCutEndRect(), x, y)) {
        SetFlag(m_cutEndDragging, true);
        m_savedCutEnd = m_cutEnd;
        m_cutGrip = x - GetCutEndRect().left;
        if (OnCutButtonDown) OnCutButtonDown(this);
    } else if (m_slideVisible) {
        SetFlag(m_thumbHot, true);
        SetFlag(m_thumbDragging, true);
        if (OnTrackButtonDown) OnTrackButtonDown(this);
        SetPosition(PositionAtX(x));
    }
}

void TKQVideoTrackBar::MouseMove(TShiftState shift, int x, int y) {
    // The position moves first, so the hot test below uses the thumb's new rectangle.
    if (m_thumbDragging) SetPosition(PositionAtX(x));
    SetFlag(m_thumbHot, Contains(GetThumbRect(), x, y));
    SetFlag(m_cutStartHot, Contains(GetCutStartRect(), x, y));
    SetFlag(m_cutEndHot, Contains(GetCutEndRect(), x, y));
    if (m_cutStartDragging) SetCutStartPos(CutPositionAtX(kCutStartPart, x - m_cutGrip));
    if (m_cutEndDragging) SetCutEndPos(CutPositionAtX(kCutEndPart, x - m_cutGrip));
    TGraphicControl::MouseMove(shift, x, y);
}

void TKQVideoTrackBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (m_thumbDragging) {
        // Cleared before the events, so their handlers read ThumbDragging() as false; the cut
        // flags stay set until the cut events are over.
        SetFlag(m_thumbDragging, false);
        if (OnTrackButtonUp) OnTrackButtonUp(this);
        if (OnChange) OnChange(this);
    }
    if (m_cutStartDragging) {
        // Dragging from 20 to 35 and back to 20 ends without OnCutRangeChange.
        if (m_cutStart != m_savedCutStart && OnCutRangeChange) OnCutRangeChange(this, cpCutStart);
        if (OnCutButtonUp) OnCutButtonUp(this);
    }
    if (m_cutEndDragging) {
        if (m_cutEnd != m_savedCutEnd && OnCutRangeChange) OnCutRangeChange(this, cpCutEnd);
        if (OnCutButtonUp) OnCutButtonUp(this);
    }
    SetFlag(m_cutStartDragging, false);
    SetFlag(m_cutEndDragging, false);
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TKQVideoTrackBar::MouseLeave() {
    TGraphicControl::MouseLeave();
    // Only the hot flags go: a drag outlives leaving the control and ends in MouseUp.
    SetFlag(m_thumbHot, false);
    SetFlag(m_cutStartHot, false);
    SetFlag(m_cutEndHot, false);
}

void RegisterKQVideoTrackBar() {
    RegisterClasses({ClassOf<TKQVideoTrackBar>()});
}
