/*
 * Implements a scrolling board of cells that can be selected, rubber-banded and dragged to a new
 * place. The board owns the cells in m_clips, but only those near the view are its child controls;
 * LayoutClips detaches and re-places them after scrolling, resizing or a count change. A cell
 * passes its presses to the board, which holds the anchor, focus and fixed-cell pointers that
 * decide the selection. Band and move run on mouse messages plus a timer that scrolls at the
 * edges. The board reports a drop through OnMoveDrop and does not reorder the cells itself.
 */
#include "make/QuelBoard.h"

#include <QGuiApplication>
#include <algorithm>
#include <utility>

#include "gdi/Gdi.h"
#include "kqcontrols/KQScreenCursor.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/Application.h"
#include "vcl/ClassRegistry.h"
#include "vcl/DragDrop.h"
#include "views/QuelView.h"

namespace {

// Where a cell's body sits in its slot: kind 0 (a user's clip) and kind 1 (a fixed cell).
constexpr int kClipBodyTop = 16;
constexpr int kClipBodyHeight = 81;
constexpr int kFixedBodyTop = 7;
constexpr int kFixedBodyHeight = 99;
constexpr TRect kThumbRect{10, 27, 112, 86};
// Near the scrolling edges a drag or the rubber band scrolls this much every tick.
constexpr int kEdgeBand = 30;
constexpr int kAutoScrollStep = 30;
constexpr UINT kTickPeriod = 10;
constexpr std::uintptr_t kMoveTimer = 1;
constexpr std::uintptr_t kBandTimer = 2;
constexpr int kDropSearchStep = 10;
constexpr int kWheelLines = 3;
// TColor keeps red in its lowest byte, so this is pure red.
constexpr TColor kMarkerColor = TColor(0x0000FF);

TScreenCursor g_dragClipDown("DragClipDown");
TScreenCursor g_dragClipUp("DragClipUp");

// Counts from 1, so 0 is not handed out as an id.
std::uint64_t NextId() {
    static std::uint64_t id = 0;
    return ++id;
}

bool IsEmpty(const TRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// Rectangles that merely touch do not intersect, and an empty one meets nothing, so a band without
// width or height covers no cell.
bool Intersect(const TRect& a, const TRect& b) {
    return !IsEmpty(a) && !IsEmpty(b) && a.left < b.right && b.left < a.right && a.top < b.bottom &&
           b.top < a.bottom;
}

// Orders the corners, so the band may be dragged in any direction from its anchor.
TRect Normalized(QPoint a, QPoint b) {
    return TRect{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                 std::max(a.y(), b.y())};
}

int BodyTop(int kind) {
    return kind == 1 ? kFixedBodyTop : kClipBodyTop;
}

int BodyHeight(int kind) {
    return kind == 1 ? kFixedBodyHeight : kClipBodyHeight;
}

bool CtrlHeldNow() {
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

}  // namespace

// Rows round up: 7 cells in 3 columns take 2 full rows and a third one. There is at least one
// column, however narrow the board, which also keeps the divisions by Columns valid. Margin is
// half the leftover width, so the grid sits centred.
TQuelBoardMetrics CalcQuelBoardMetrics(int width, int count) {
    TQuelBoardMetrics metrics;
    metrics.Columns = std::max((width - 4) / kQuelCellWidth, 1);
    metrics.Margin = std::max((width - metrics.Columns * kQuelCellWidth) / 2, 0);
    const int cells = std::max(count, 0);
    metrics.Rows = cells / metrics.Columns + (cells % metrics.Columns != 0 ? 1 : 0);
    return metrics;
}

// ---- TQuelClip ----

TQuelClip::TQuelClip(TQuelBoard* board, int kind) : m_board(board), m_kind(kind), m_id(NextId()) {
    // A cell starts hidden and without a parent; LayoutClips gives it both once its slot is near
    // the view.
    SetVisible(false);
    SetBounds(0, 0, kQuelCellWidth, kQuelCellHeight);
}

TQuelClip::~TQuelClip() {
    // The board pointer must still be valid here, so cells have to be destroyed before the board's
    // members are.
    if (m_board->OnDeletion) m_board->OnDeletion(m_board, this);
}

// The early return matters beyond saving a repaint: ClipSelected may deselect another cell through
// this same method, and the unchanged state ends that chain. The flag is stored before the board
// is told, because ClipSelected reads it back.
void TQuelClip::SetSelected(bool value) {
    if (m_selected == value) return;
    m_selected = value;
    Invalidate();
    m_board->ClipSelected(this);
}

// While the focus cell is busy, the board ignores keys and swallows wheel turns, so the content
// does not shift under a press.
bool TQuelClip::IsBusy() const {
    return m_pressed || Dragging() || m_board->Moving() || AnyQuelButtonPressed(m_buttons);
}

TRect TQuelClip::BodyRect() const {
    return TRect{0, BodyTop(m_kind), kQuelCellWidth, BodyTop(m_kind) + BodyHeight(m_kind)};
}

TRect TQuelClip::ThumbRect() {
    return kThumbRect;
}

void TQuelClip::Paint() {
    TCanvas* canvas = Canvas();
    if (TSkinItemPart* part = m_board->CellPart(m_kind)) {
        TSkinItemState* state = part->GetState(m_selected ? 1 : 0);
        // A part without a selected state is drawn with its normal one. The owner's drawing then
        // goes over the skin, and the buttons over both.
        if (!state) state = part->GetState(0);
        if (state) state->Draw(canvas, BodyRect());
    }
    if (m_board->OnDrawItem) m_board->OnDrawItem(m_board, this, ThumbRect());
    for (const auto& button : m_buttons) button->Paint(canvas, QString());
}

bool TQuelClip::ButtonVisible(int) {
    return m_hot;
}

void TQuelClip::ButtonClicked(int tag) {
    if (m_board->OnItemBtnClk) m_board->OnItemBtnClk(m_board, this, tag);
}

TSkinItemPart* TQuelClip::ButtonPart(int tag) {
    int partId = -1;
    if (m_board->OnItemBtnPartId) m_board->OnItemBtnPartId(m_board, this, tag, partId);
    return BoardPart(m_board->SkinItem(), partId);
}

void TQuelClip::CMHitTest(TMessage& message) {
    const QPoint point(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    // Only the body takes the mouse. The strips above and below it in the slot fall through to the
    // board, where a press can start the rubber band.
    message.Result = QuelRectHolds(BodyRect(), point) ? 1 : 0;
}

void TQuelClip::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    m_board->TakeFocusOnPress();
    const bool twice = (shift & ssDouble) != 0;
    // A press on a button does not arm m_pressed, so it cannot turn into a drag, yet a single
    // press there still goes on to ClipMouseDown and selects the cell. The second press of a
    // double click stops before that call, on a button as on the body.
    if (!PressButtonAt(button, QPoint(x, y)) && button == mbLeft) {
        if (twice) {
            m_board->ClipDblClick(this);
            return;
        }
        m_pressed = true;
        m_pressPoint = QPoint(x, y);
    }
    if (button == mbLeft && twice) return;
    m_board->ClipMouseDown(this, button, shift);
}

void TQuelClip::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (m_pressed) {
        const int dx = std::abs(x - m_pressPoint.x());
        const int dy = std::abs(y - m_pressPoint.y());
        const bool far = dx >= GetSystemMetrics(SM_CXDRAG) || dy >= GetSystemMetrics(SM_CYDRAG);
        // Only a selected cell of kind 0 starts a move, once the mouse has gone the system drag
        // distance along either axis.
        if (far && m_kind == 0 && m_selected && !m_board->Moving()) {
            // Marks the press as already handled, so the release sent below leaves the selection
            // alone; otherwise ClipMouseUp would reduce it to this cell just before the move.
            m_board->m_pressChanged = true;
            // The board's move code works in board coordinates, and MoveTick may read this point
            // before the board gets a mouse move of its own.
            m_board->m_movePoint = QPoint(Left() + x, Top() + y);
            // Ends the cell's own press first, clearing m_pressed, before StartMove hands the
            // capture to the board.
            Perform(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
            m_board->StartMove();
        }
        return;
    }
    TrackQuelButtons(m_buttons, QPoint(x, y));
    Invalidate();
}

void TQuelClip::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    // A release that a button takes is finished there and does not reach the selection code.
    if (button != mbLeft || ReleaseQuelButtons(m_buttons, QPoint(x, y))) return;
    m_board->ClipMouseUp(this, shift);
}

// ---- the band and the marker ----

TCropFrame::TCropFrame(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 0, 0);
}

void TCropFrame::Paint() {
    Canvas()->DrawFocusRect(ClientRect());
}

TDragFrame::TDragFrame(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 0, 0);
}

void TDragFrame::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Brush().SetStyle(bsSolid);
    canvas->Brush().SetColor(kMarkerColor);
    canvas->FrameRect(ClientRect());
}

// ---- TQuelBoard ----

TQuelBoard::TQuelBoard(TComponent* owner) : TScrollControl(owner) {
    // The crop frame and the marker live as long as the board and are shown or hidden by their
    // bounds: an empty rectangle makes them invisible, though LayoutClips keeps both set to
    // visible.
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetTabStop(true);
    m_cropFrame = new TCropFrame(this);
    m_dragFrame = new TDragFrame(this);
    LoadSkin();
}

// The cells go before the windowed control's teardown, which would free its children itself; the
// owner may be half gone by now, so it hears of no deletion.
TQuelBoard::~TQuelBoard() {
    OnDeletion = {};
    OnSelectItem = {};
    OnSelectChange = {};
    m_anchor = m_focus = m_fixed = nullptr;
    m_clips.clear();
}

void TQuelBoard::SetSkinName(const QString& value) {
    if (value == m_skinName) return;
    m_skinName = value;
    LoadSkin();
}

void TQuelBoard::SetAcceptFiles(bool value) {
    if (value == m_acceptFiles) return;
    m_acceptFiles = value;
    // Registration needs a window. Without one the flag is only stored, and CreateWnd applies it,
    // also each time the window is made again.
    if (HandleAllocated()) DragAcceptFiles(Handle(), value);
}

void TQuelBoard::CreateWnd() {
    TScrollControl::CreateWnd();
    if (m_acceptFiles) DragAcceptFiles(Handle(), true);
}

// ---- cells ----

TQuelClip* TQuelBoard::AddClip(int kind) {
    m_clips.push_back(std::make_unique<TQuelClip>(this, kind));
    TQuelClip* clip = m_clips.back().get();
    ClipsChanged();
    return clip;
}

void TQuelBoard::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    TQuelClip* clip = Clips(index);
    // The anchor, focus and fixed pointers must let go of the cell before it dies, since later
    // presses and keys follow them without another check.
    ClipFreed(clip);
    clip->SetVisible(false);
    clip->SetParent(nullptr);
    // Out of the list before it is freed: OnDeletion sees the board without it.
    std::unique_ptr<TQuelClip> freed = std::move(m_clips[std::size_t(index)]);
    m_clips.erase(m_clips.begin() + index);
    freed.reset();
    ClipsChanged();
}

void TQuelBoard::Clear() {
    BeginUpdate();
    // Runs from the end, so erasing a cell does not shift the ones still to be deleted. The update
    // bracket leaves a single layout for the whole run.
    for (int i = Count() - 1; i >= 0; --i) Delete(i);
    EndUpdate();
}

void TQuelBoard::ClipFreed(TQuelClip* clip) {
    if (m_anchor == clip) m_anchor = nullptr;
    if (m_focus == clip) m_focus = nullptr;
    if (m_fixed == clip) m_fixed = nullptr;
}

void TQuelBoard::EndUpdate() {
    // Updates nest and only the outermost end lays out the board; an end without a begin is
    // ignored. Unlike ClipsChanged, this also brings the selection into view.
    if (m_updateCount == 0) return;
    if (--m_updateCount > 0) return;
    CalcMetrics();
    UpdateScrollBar();
    LayoutClips();
    ScrollToSelected();
}

// The rows follow the count too, so a cell added outside an update is laid out at once.
void TQuelBoard::ClipsChanged() {
    if (m_updateCount > 0) return;
    CalcMetrics();
    UpdateScrollBar();
    LayoutClips();
}

int TQuelBoard::IndexOf(const TQuelClip* clip) const {
    for (int i = 0; i < Count(); ++i)
        if (m_clips[std::size_t(i)].get() == clip) return i;
    return -1;
}

TQuelClip* TQuelBoard::Selected() const {
    // A selected kind 1 cell is tracked in m_fixed and comes first. The scan skips the first and
    // last cells, as the other selection loops do, and yields the lowest selected index.
    if (m_fixed) return m_fixed;
    for (int i = 1; i <= Count() - 2; ++i)
        if (Clips(i)->Selected()) return Clips(i);
    return nullptr;
}

// A selected first or last cell is not counted, so the result can be 0 while Selected returns a
// cell.
int TQuelBoard::SelCount() const {
    int count = 0;
    for (int i = 1; i <= Count() - 2; ++i) count += Clips(i)->Selected() ? 1 : 0;
    return count;
}

void TQuelBoard::ClearSelection() {
    for (int i = 1; i <= Count() - 2; ++i) Clips(i)->SetSelected(false);
    if (m_fixed) m_fixed->SetSelected(false);
}

void TQuelBoard::SelectAll() {
    for (int i = 1; i <= Count() - 2; ++i) Clips(i)->SetSelected(true);
}

// Leaves the first and last cells alone; a selected kind 1 cell is dropped by ClipSelected as soon
// as another cell's selection changes.
void TQuelBoard::DeselectOthers(const TQuelClip* keep) {
    for (int i = 1; i <= Count() - 2; ++i)
        if (Clips(i) != keep) Clips(i)->SetSelected(false);
}

// ---- metrics, scrolling and layout ----

bool TQuelBoard::Wrapped() const {
    return ScrollBar() && ScrollBar()->Kind() == sbVertical;
}

// With a vertical bar the cells wrap into rows and this is a height; otherwise they form one line
// and it is a width. The wrapped case reads m_metrics, so CalcMetrics has to run before
// UpdateScrollBar.
int TQuelBoard::ContentSize() const {
    return Wrapped() ? m_metrics.Rows * kQuelCellHeight : Count() * kQuelCellWidth;
}

int TQuelBoard::ViewSize() const {
    return Wrapped() ? Height() : Width();
}

int TQuelBoard::ScrollPosition() const {
    return ScrollBar() ? ScrollBar()->Position() : 0;
}

int TQuelBoard::MaxScroll() const {
    return std::max(ContentSize() - ViewSize(), 0);
}

// Returns the distance really moved, which is shorter than delta near the ends: from position 10,
// a delta of -30 gives -10. BandTick relies on this to keep its anchor in step.
int TQuelBoard::ScrollBy(int delta) {
    TKQScrollBar* bar = ScrollBar();
    if (!bar) return 0;
    const int before = bar->Position();
    bar->SetPosition(std::clamp(before + delta, 0, MaxScroll()));
    return bar->Position() - before;
}

void TQuelBoard::CalcMetrics() {
    m_metrics = CalcQuelBoardMetrics(Width(), Count());
}

void TQuelBoard::UpdateScrollBar() {
    FitBoardScrollBar(ScrollBar(), ContentSize(), ViewSize());
}

void TQuelBoard::LayoutClips() {
    // Walks backwards because clearing a parent takes the control out of the list being walked.
    // Windowed children, unlike the cells and frames, stay attached.
    for (int i = ControlCount() - 1; i >= 0; --i) {
        TControl* control = Controls(i);
        if (control->IsWindowed()) continue;
        control->SetVisible(false);
        control->SetParent(nullptr);
    }
    const int position = ScrollPosition();
    auto place = [this](TQuelClip* clip, int left, int top) {
        clip->SetBounds(left, top, kQuelCellWidth, kQuelCellHeight);
        clip->SetParent(this);
        clip->SetVisible(true);
    };
    // Without a scroll bar of either kind no cell is placed at all. Cells wholly before the view
    // are skipped, and the loop ends at the first one past it.
    if (ScrollBar() && !Wrapped()) {
        for (int i = 0; i < Count(); ++i) {
            const int left = i * kQuelCellWidth;
            if (left + kQuelCellWidth < position) continue;
            if (left > position + Width()) break;
            place(Clips(i), left - position, 0);
        }
    } else if (ScrollBar()) {
        const int columns = m_metrics.Columns;
        for (int row = 0; row < m_metrics.Rows; ++row) {
            const int top = row * kQuelCellHeight;
            if (top + kQuelCellHeight < position) continue;
            if (top > position + Height()) break;
            const int last = std::min((row + 1) * columns, Count());
            for (int index = row * columns; index < last; ++index)
                place(Clips(index), m_metrics.Margin + (index - row * columns) * kQuelCellWidth,
                      top - position);
        }
    }
    // The frames are attached after the cells, so they come later in the child order and paint
    // over them.
    m_cropFrame->SetParent(this);
    m_cropFrame->SetVisible(true);
    m_dragFrame->SetParent(this);
    m_dragFrame->SetVisible(true);
    Invalidate();
    if (OnLayout) OnLayout(this);
}

// Gives the body, not the whole slot, in view coordinates. It is computed from the index alone, so
// it also holds for cells that LayoutClips left detached: with 4 columns, index 9 is column 1 of
// row 2. A bad index or a missing bar gives an empty rectangle.
TRect TQuelBoard::GetClipRect(int index) const {
    if (!ScrollBar() || index < 0 || index >= Count()) return TRect{0, 0, 0, 0};
    const int position = ScrollPosition();
    int left = index * kQuelCellWidth - position;
    int top = 0;
    if (Wrapped()) {
        const int columns = m_metrics.Columns;
        left = m_metrics.Margin + (index % columns) * kQuelCellWidth;
        top = (index / columns) * kQuelCellHeight - position;
    }
    const int kind = Clips(index)->Kind();
    top += BodyTop(kind);
    return TRect{left, top, left + kQuelCellWidth, top + BodyHeight(kind)};
}

void TQuelBoard::ScrollToSelected() {
    TKQScrollBar* bar = ScrollBar();
    if (!bar) return;
    const auto first = std::find_if(m_clips.begin(), m_clips.end(),
                                    [](const auto& clip) { return clip->Selected(); });
    if (first == m_clips.end()) return;
    const TRect rect = GetClipRect(int(first - m_clips.begin()));
    const int position = bar->Position();
    const int lead = Wrapped() ? rect.top : rect.left;
    const int trail = Wrapped() ? rect.bottom : rect.right;
    const int view = ViewSize();
    // A cell that shows even partly counts as visible and causes no scrolling.
    if (trail > 0 && lead < view) return;
    // A cell past the end is aligned to the far edge, one before the start to the near edge. With
    // a view of 400 at position 0, a cell from 600 to 700 gives 300; at position 500, one from
    // -200 to -100 also gives 300.
    bar->SetPosition(trail > 0 ? trail + position - view : position + lead);
}

void TQuelBoard::Resize() {
    TScrollControl::Resize();
    // The column count follows the width, so the metrics come first; the bar's range and then the
    // layout depend on them.
    CalcMetrics();
    UpdateScrollBar();
    LayoutClips();
}

// The board places its children itself.
void TQuelBoard::AlignControls(TControl*, TRect&) {}

void TQuelBoard::ScrollBarChanged() {
    CalcMetrics();
    UpdateScrollBar();
    LayoutClips();
}

void TQuelBoard::ScrollPositionChanged() {
    LayoutClips();
}

void TQuelBoard::DoScroll(TScrollCode code, int& position) {
    TScrollControl::DoScroll(code, position);
    if (CanFocus()) SetFocus();
    // Holds the requested position to the last one that still fills the view.
    position = std::min(position, MaxScroll());
}

// Wheel turns add up to whole notches, so a touchpad's small deltas scroll too.
bool TQuelBoard::DoMouseWheel(TShiftState shift, int wheelDelta, QPoint mousePos) {
    if (TScrollControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    // Reported as handled, so the turn does nothing while a band or press is under way.
    if (m_bandActive || (m_focus && m_focus->IsBusy())) return true;
    TKQScrollBar* bar = ScrollBar();
    if (!bar) return false;
    // A change of direction drops the collected remainder, so turning back responds without first
    // cancelling it out.
    if ((m_wheelRest < 0) != (wheelDelta < 0)) m_wheelRest = 0;
    m_wheelRest += wheelDelta;
    // With a WHEEL_DELTA of 120, three turns of 50 add up to 150: one notch is used and 30 stays
    // for the next turn.
    const int notches = m_wheelRest / WHEEL_DELTA;
    m_wheelRest -= notches * WHEEL_DELTA;
    if (notches == 0) return true;
    const int step = notches * kWheelLines * bar->SmallChange();
    bar->SetPosition(std::clamp(bar->Position() - step, 0, MaxScroll()));
    return true;
}

// ---- selection ----

void TQuelBoard::TakeFocusOnPress() {
    if (CanFocus() && !Focused()) SetFocus();
}

void TQuelBoard::ClipMouseDown(TQuelClip* clip, TMouseButton button, TShiftState shift) {
    const bool ctrl = (shift & ssCtrl) != 0;
    // A right press on a selected cell keeps the whole selection; on an unselected one it selects
    // that cell alone.
    if (button == mbRight) {
        m_focus = m_anchor = clip;
        if (!clip->Selected()) {
            DeselectOthers(clip);
            clip->SetSelected(true);
        }
    } else if (button == mbLeft && !(shift & ssShift)) {
        m_focus = m_anchor = clip;
        if (clip->Selected()) {
            // A press on a selected cell changes nothing yet, because it may begin a drag of the
            // whole selection. ClipMouseUp makes the change if no move started.
            m_pressChanged = false;
            return;
        }
        // Ctrl adds to the selection only for kind 0.
        if (!(ctrl && clip->Kind() == 0)) DeselectOthers(clip);
        clip->SetSelected(true);
    } else if (button == mbLeft) {
        // Shift moves the focus but not the anchor, so successive Shift presses extend from the
        // same cell.
        m_focus = clip;
        if (clip->Kind() == 0 && !m_fixed) SelectRange(clip, ctrl);
    }
    m_pressChanged = true;
}

// A Shift press: the range from the anchor (cell 1 when there is none) to the clicked cell.
void TQuelBoard::SelectRange(TQuelClip* clip, bool ctrl) {
    if (!m_anchor && Count() > 1) m_anchor = Clips(1);
    if (!m_anchor) return;
    const int anchor = IndexOf(m_anchor);
    const int clicked = IndexOf(clip);
    const int low = std::min(anchor, clicked);
    const int high = std::max(anchor, clicked);
    // With Ctrl the cells between the two ends take the anchor's state, the clicked cell is
    // selected and everything outside stays as it was. For a selected anchor 2 and a click on 5,
    // cells 3 and 4 become selected; for an unselected anchor they are cleared.
    const bool anchorState = m_anchor->Selected();
    for (int i = 1; i <= Count() - 2; ++i) {
        TQuelClip* each = Clips(i);
        const bool inside = i >= low && i <= high;
        if (inside && !ctrl)
            each->SetSelected(true);
        else if (inside && i != anchor && i != clicked)
            each->SetSelected(anchorState);
        else if (!inside && !ctrl)
            each->SetSelected(false);
    }
    if (ctrl) clip->SetSelected(true);
}

void TQuelBoard::ClipMouseUp(TQuelClip* clip, TShiftState shift) {
    if (!clip->m_pressed) return;
    clip->m_pressed = false;
    // The press already changed the selection or became a move. Otherwise this is the postponed
    // half of a click on a selected cell: Ctrl removes it, a plain click leaves it as the only
    // one.
    if (m_pressChanged) return;
    if (shift & ssCtrl)
        clip->SetSelected(false);
    else
        DeselectOthers(clip);
}

void TQuelBoard::ClipDblClick(TQuelClip* clip) {
    if (OnDblClick) OnDblClick(this, clip);
}

// OnSelectItem runs at once for each changed cell, while OnSelectChange is posted. m_pending lets
// a single message stand for a run of changes, such as a whole SelectAll.
void TQuelBoard::ClipSelected(TQuelClip* clip) {
    const bool selected = clip->Selected();
    if (OnSelectItem) OnSelectItem(this, clip, selected);
    // Posting needs the window: made now unless the board is not placed on one yet.
    if (!m_silent && !m_pending && (HandleAllocated() || Parent())) {
        m_pending = true;
        PostMessage(Handle(), WM_SELECTIONCHANGED, 0, 0, mfPrivate);
    }
    // A selected fixed cell does not share the selection: a change in another cell drops it. This
    // enters ClipSelected again for the old cell, with m_fixed already empty.
    if (m_fixed && m_fixed != clip) {
        TQuelClip* fixed = std::exchange(m_fixed, nullptr);
        fixed->SetSelected(false);
    }
    // Has to come last, because the nested call above ends by setting m_fixed to null and would
    // wipe out a cell recorded earlier.
    if (clip->Kind() == 1) m_fixed = selected ? clip : nullptr;
}

void TQuelBoard::WMSelectionChanged(TMessage&) {
    // Cleared before the handler runs, so a selection change made inside it posts a fresh message.
    m_pending = false;
    if (OnSelectChange) OnSelectChange(this);
}

void TQuelBoard::KeyDown(WORD& key, TShiftState shift) {
    // Keys are dropped during a band or a press, before the inherited handling sees them.
    if (m_bandActive || (m_focus && m_focus->IsBusy())) return;
    TScrollControl::KeyDown(key, shift);
    if (key == 'A' && (shift & ssCtrl) && !(shift & ssShift)) SelectAll();
}

// ---- the rubber band ----

void TQuelBoard::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TakeFocusOnPress();
    TScrollControl::MouseDown(button, shift, x, y);
    if (button == mbRight) {
        ClearSelection();
        return;
    }
    if (button != mbLeft || (shift & ssDouble) || m_moving) return;
    // With Ctrl the existing selection stays and the band toggles cells on top of it.
    if (!(shift & ssCtrl)) ClearSelection();
    StartBand(QPoint(x, y));
}

void TQuelBoard::MouseMove(TShiftState shift, int x, int y) {
    TScrollControl::MouseMove(shift, x, y);
    const QPoint point(x, y);
    if (m_moving) {
        m_movePoint = point;
        // Within the edge bands the marker is left to MoveTick, which scrolls first and then looks
        // for the slot.
        if (AlongInside(point, kEdgeBand)) FindDropPosition(x, y);
        return;
    }
    if (!m_bandActive) return;
    m_bandPoint = point;
    if (AlongInside(point, 0)) SetBandRect(Normalized(m_bandAnchor, m_bandPoint));
}

void TQuelBoard::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TScrollControl::MouseUp(button, shift, x, y);
    if (button != mbLeft) return;
    if (m_moving) {
        EndMove();
        return;
    }
    if (m_bandActive) EndBand();
}

// Whether the point lies `inset` pixels or more inside both edges along the scrolling axis.
bool TQuelBoard::AlongInside(QPoint point, int inset) const {
    const int along = Wrapped() ? point.y() : point.x();
    return along >= inset && along <= ViewSize() - inset;
}

void TQuelBoard::StartBand(QPoint point) {
    m_bandActive = true;
    m_bandAnchor = m_bandPoint = point;
    // The timer keeps the band scrolling while the mouse rests outside the view and sends no
    // moves.
    if (HandleAllocated()) SetTimer(Handle(), kBandTimer, kTickPeriod);
}

void TQuelBoard::EndBand() {
    // Must be false before the band is emptied, or SetBandRect would see the cells as left and
    // undo the selection just made.
    m_bandActive = false;
    SetBandRect(TRect{0, 0, 0, 0});
    m_bandPoint = QPoint(0, 0);
    if (HandleAllocated()) KillTimer(Handle(), kBandTimer);
    for (int i = 1; i <= Count() - 2; ++i) Clips(i)->m_inBand = false;
}

// Cells the band comes to cover are selected (toggled with Ctrl held), cells it leaves are
// deselected (toggled back with Ctrl).
void TQuelBoard::SetBandRect(const TRect& rect) {
    m_cropFrame->SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (!m_bandActive) return;
    // The live key state is read because a call from the timer carries no shift state.
    const bool ctrl = CtrlHeldNow();
    for (int i = 1; i <= Count() - 2; ++i) {
        TQuelClip* clip = Clips(i);
        const bool covered = Intersect(GetClipRect(i), rect);
        // Acts only when coverage changes, so repeated calls do not toggle a cell again and again.
        // With Ctrl, a selected cell is deselected when the band reaches it and selected again
        // when the band leaves.
        if (covered == clip->m_inBand) continue;
        clip->m_inBand = covered;
        clip->SetSelected(ctrl ? !clip->Selected() : covered);
    }
}

void TQuelBoard::BandTick() {
    const int along = Wrapped() ? m_bandPoint.y() : m_bandPoint.x();
    int scrolled = 0;
    if (along < 0 && ScrollPosition() > 0)
        scrolled = ScrollBy(-kAutoScrollStep);
    else if (along > ViewSize())
        scrolled = ScrollBy(kAutoScrollStep);
    else
        return;
    // The anchor is tied to the content, so it moves against the scrolling: after a scroll of 30
    // an anchor at 100 becomes 70, and the band keeps covering the cells that left the view.
    if (Wrapped())
        m_bandAnchor.ry() -= scrolled;
    else
        m_bandAnchor.rx() -= scrolled;
    SetBandRect(Normalized(m_bandAnchor, m_bandPoint));
}

// ---- moving ----

void TQuelBoard::StartMove() {
    if (m_moving) return;
    if (OnStartMove) OnStartMove(this);
    // FindDropPosition stores 1 or more, so a 0 reaching OnMoveDrop means no slot was found during
    // the move.
    m_dragFrame->Index = 0;
    m_moving = true;
    if (HandleAllocated()) SetTimer(Handle(), kMoveTimer, kTickPeriod);
    SetCaptureControl(this);
}

void TQuelBoard::EndMove() {
    if (!m_moving) return;
    // Cleared before the capture is released, because losing the capture leads to
    // WMCaptureChanged, which would otherwise end the move a second time and report the drop
    // twice.
    m_moving = false;
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    if (HandleAllocated()) KillTimer(Handle(), kMoveTimer);
    const int index = m_dragFrame->Index;
    if (OnMoveDrop) OnMoveDrop(this, index);
    m_dragFrame->SetBounds(0, 0, 0, 0);
}

void TQuelBoard::MoveTick() {
    const int along = Wrapped() ? m_movePoint.y() : m_movePoint.x();
    if (along < kEdgeBand && ScrollPosition() > 0)
        ScrollBy(-kAutoScrollStep);
    else if (along > ViewSize() - kEdgeBand)
        ScrollBy(kAutoScrollStep);
    else
        return;
    // The content has shifted under a mouse that may be still, so the marker needs a new slot.
    FindDropPosition(m_movePoint.x(), m_movePoint.y());
}

// The first slot holding the point decides; when none does, the point walks left by a step,
// then, past the margin, back to its x one step higher, until a slot holds it. The walk ends at
// the top-left corner of the view.
void TQuelBoard::FindDropPosition(int x, int y) {
    if (Count() == 0 || !ScrollBar()) return;
    const int startX = x;
    for (;;) {
        x = std::max(x, m_metrics.Margin);
        y = std::max(y, 0);
        for (int i = 0; i < Count(); ++i) {
            const TRect body = GetClipRect(i);
            const int top = body.top - BodyTop(Clips(i)->Kind());
            // Takes the body offset back out, so the strips above and below the body also count as
            // part of the slot.
            const TRect slot{body.left, top, body.left + kQuelCellWidth, top + kQuelCellHeight};
            if (!QuelRectHolds(slot, QPoint(x, y))) continue;
            int index = i;
            int edge = slot.left;
            // The left half of a cell means before it, the right half after it: over cell 3 the
            // index is 3 or 4. The first cell takes drops only after it and the last one only
            // before it, so both keep their places.
            if (i == 0 || (i != Count() - 1 && x >= slot.left + kQuelCellWidth / 2)) {
                index = i + 1;
                edge = slot.right;
            }
            m_dragFrame->Index = index;
            m_dragFrame->SetBounds(edge - 1, slot.top, 2, kQuelCellHeight);
            return;
        }
        x -= kDropSearchStep;
        if (x >= m_metrics.Margin) continue;
        if (y == 0) return;
        x = startX;
        y -= kDropSearchStep;
    }
}

void TQuelBoard::WMTimer(TMessage& message) {
    // A tick that arrives after its mode has ended is passed to the inherited handling instead of
    // acting.
    if (message.WParam == kMoveTimer && m_moving) return MoveTick();
    if (message.WParam == kBandTimer && m_bandActive) return BandTick();
    TScrollControl::Dispatch(message);
}

// A capture taken away ends the move as a release would.
void TQuelBoard::WMCaptureChanged(TMessage& message) {
    TScrollControl::Dispatch(message);
    if (m_moving) EndMove();
}

// ---- cursors, drops and the skin ----

void TQuelBoard::WMSetCursor(TMessage& message) {
    const QPoint point = ScreenToClient(QCursor::pos());
    auto* clip = dynamic_cast<TQuelClip*>(ControlAtPos(point, false));
    TCursor cursor = crDefault;
    // A held cell of kind 0 keeps the pressed cursor wherever the mouse is; the other cursor shows
    // over a selected cell, except on its buttons.
    if (m_focus && m_focus->Kind() == 0 && m_focus->Pressed()) {
        cursor = g_dragClipDown.Number();
    } else if (clip && clip->Kind() == 0 && clip->Selected() &&
               !clip->ButtonAt(clip->ScreenToClient(QCursor::pos()))) {
        cursor = g_dragClipUp.Number();
    }
    if (cursor == crDefault) return TScrollControl::Dispatch(message);
    ::SetCursor(Screen->Cursors(cursor));
    message.Result = 1;
}

void TQuelBoard::WMDropFiles(TMessage& message) {
    auto* drop = reinterpret_cast<HDROP>(message.WParam);
    const QStringList files = DroppedFiles(drop);
    // DragFinish frees the drop's memory, so the names are collected first; the handler then runs
    // with the handle already released.
    DragFinish(drop);
    if (!files.isEmpty() && OnDropFiles) OnDropFiles(this, files);
}

void TQuelBoard::Paint() {
    TCanvas* canvas = Canvas();
    canvas->Brush().SetStyle(bsSolid);
    canvas->Brush().SetColor(Color());
    canvas->FillRect(ClientRect());
}

void TQuelBoard::LoadSkin() {
    // Emptied first, so no pointer from an earlier skin remains when the engine or the item is
    // missing. Part 0 serves kind 0 and part 1 serves kind 1; without a part, Paint skips the
    // cell's background.
    m_skinItem = nullptr;
    m_clipPart = nullptr;
    m_fixedPart = nullptr;
    if (TKQSkinEngine* engine = SkinEngine()) m_skinItem = engine->FindItem(m_skinName);
    if (m_skinItem) {
        m_clipPart = m_skinItem->GetPartByIndex(0);
        m_fixedPart = m_skinItem->GetPartByIndex(1);
    }
    Invalidate();
}

void TQuelBoard::CMSkinChanged(TMessage& message) {
    // The inherited handling goes first, then the item and its parts are looked up again under the
    // same name.
    TScrollControl::Dispatch(message);
    LoadSkin();
}

void RegisterQuelBoard() {
    RegisterClasses({ClassOf<TQuelBoard>()});
}
