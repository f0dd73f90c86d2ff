// The list view's drag feedback: its drag cursors, the auto-scroll zones along the edges, the
// drop-target highlight, the insertion position between items and the caret that shows it.
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>

#include "kqcontrols/KQListItems.h"
#include "kqcontrols/KQListView.h"
#include "kqcontrols/KQScreenCursor.h"
#include "vcl/Application.h"
#include "vcl/Dispatcher.h"
#include "vcl/DragDrop.h"

namespace {

// Depth of the auto-scroll zones and the auto-scroll period.
constexpr int kZoneDepth = 40;
// In milliseconds, so a pointer resting in a zone scrolls about 40 times a second.
constexpr int kAutoScrollInterval = 25;
// The caret: its thickness across the bar, its distance from the item, its blink period and
// colour (inverted into the picture: white under it turns red).
constexpr int kCaretThickness = 8;
constexpr int kCaretGap = 5;
constexpr int kCaretBlinkInterval = 500;
// TColor keeps blue in the high byte and red in the low one, and the caret is combined by XOR:
// 0xFFFFFF ^ 0xFFFF00 = 0x0000FF, which is red.
constexpr TColor kCaretColor = TColor(0xFFFF00);

// The entries must stand in the order of TKQListViewCursor, whose values index this array. Being a
// local static, the array is built on the first call and not at program start.
std::array<TScreenCursor, 5>& ListViewCursors() {
    static std::array<TScreenCursor, 5> cursors{
        TScreenCursor("DragMultiIcon"), TScreenCursor("AutoScrollUp"),
        TScreenCursor("AutoScrollDown"), TScreenCursor("AutoScrollLeft"),
        TScreenCursor("AutoScrollRight")};
    return cursors;
}

// Runs a timer's step as a message handler would: an exception goes to the application.
template <typename Step>
void ConnectTimer(QTimer& timer, TControl* control, Step step) {
    QObject::connect(&timer, &QTimer::timeout, [control, step] {
        try {
            step();
        } catch (...) {
            // Qt does not support exceptions that leave a slot and pass through its event loop, so
            // nothing may escape from here.
            ApplicationHandleException(control, std::current_exception());
        }
    });
}

// The drag image of the running drag while it shows, else null.
TDragImageList* ShownDragImages() {
    TDragObject* object = CurrentDragObject();
    TDragImageList* images = object ? object->GetDragImages() : nullptr;
    // An image list that exists but is not dragging counts as none, so callers can hide and show
    // the result without further checks.
    return images && images->Dragging() ? images : nullptr;
}

}  // namespace

TCursor KQListViewCursor(TKQListViewCursor cursor) {
    return ListViewCursors()[std::size_t(cursor)].Number();
}

// What a drag over the view and the insertion caret keep between their steps.
struct TKQCustomListView::TDragFeedback {
    // The drag cursor chosen when this view's drag started.
    TCursor DragCursor = crDefault;
    // False until this view starts a drag of its own; until then DragCursor is not applied when
    // something is dragged over the view from elsewhere.
    bool CursorRemembered = false;
    // Auto-scrolling: the step and its timer.
    QPoint Step;
    // Whether the last drag position asked for scrolling. The timer's own state is separate:
    // without a window handle this can be true while the timer stands still.
    bool AutoScrolling = false;
    QTimer ScrollTimer;
    // The caret: made on its first showing; its bars, where it stands, whether it shows and in
    // which phase of its blink.
    bool CaretCreated = false;
    bool CaretVisible = false;
    // Flips with each blink while CaretVisible stays true; the caret is painted only when both are
    // set.
    bool BlinkOn = false;
    std::unique_ptr<TBitmap> Caret;
    QPoint CaretPos;
    // Survives hiding the caret, and is compared with the next index to tell whether the caret
    // moved to another item.
    int LastIndex = -1;
    QTimer BlinkTimer;
};

void TKQCustomListView::TDragFeedbackDeleter::operator()(TDragFeedback* feedback) const {
    delete feedback;
}

// Creates the state on first use. The const accessors and the paint code test m_drag instead, so
// that merely asking never creates it. The timers capture this view, and live inside the state it
// owns.
TKQCustomListView::TDragFeedback& TKQCustomListView::DragFeedback() {
    if (m_drag) return *m_drag;
    m_drag.reset(new TDragFeedback);
    m_drag->ScrollTimer.setInterval(kAutoScrollInterval);
    ConnectTimer(m_drag->ScrollTimer, this, [this] { AutoScrollStep(); });
    m_drag->BlinkTimer.setInterval(kCaretBlinkInterval);
    ConnectTimer(m_drag->BlinkTimer, this, [this] { BlinkInsertCaret(); });
    return *m_drag;
}

// ---- the drag

void TKQCustomListView::DoStartDrag(TDragObject*& dragObject) {
    TDragFeedback& drag = DragFeedback();
    drag.DragCursor = SelCount() < 2 ? crDrag : KQListViewCursor(TKQListViewCursor::DragMulti);
    drag.CursorRemembered = true;
    SetDragCursor(drag.DragCursor);
    TCustomControl::DoStartDrag(dragObject);
    // A new drag starts without a highlight left over from an earlier one.
    SetDropTarget(nullptr);
}

void TKQCustomListView::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    TCustomControl::DragOver(source, x, y, state, accept);
    TDragFeedback& drag = DragFeedback();
    // Called for its side effects too: it sets the cursor and, inside a zone, the scroll step that
    // the timer will use.
    const bool inZone = AutoScrollZone(x, y);
    // Has to follow AutoScrollZone, which may just have set a scroll arrow if the pointer left
    // through an edge zone.
    if (state == dsDragLeave && drag.CursorRemembered) SetDragCursor(drag.DragCursor);
    if (TDragImageList* images = ShownDragImages()) {
        if (inZone) {
            images->HideDragImage();
        } else {
            images->ShowDragImage();
        }
    }
    drag.AutoScrolling = inZone && state != dsDragLeave;
    SetAutoScroll(drag.AutoScrolling);
}

void TKQCustomListView::DoEndDrag(TObject* target, int x, int y) {
    TCustomControl::DoEndDrag(target, x, y);
    SetDropTarget(nullptr);
    // The timer repeats until it is stopped, so the end of the drag stops it whatever the last
    // position was.
    DragFeedback().AutoScrolling = false;
    SetAutoScroll(false);
}

void TKQCustomListView::CMDrag(TMessage& message) {
    // The inherited handling comes first because message.Result, read below, is its answer on
    // whether the drop is accepted.
    TCustomControl::Dispatch(message);
    const auto* record = reinterpret_cast<const TDragRec*>(message.LParam);
    if (!record) return;
    switch (TDragMessage(message.WParam)) {
        case dmDragMove: {
            const QPoint point = ScreenToClient(record->Pos);
            // A refused position clears the highlight, as does empty space where GetItemAt finds
            // no item.
            SetDropTarget(message.Result ? GetItemAt(point.x(), point.y()) : nullptr);
            return;
        }
        case dmDragLeave:
        case dmDragDrop:
            SetDropTarget(nullptr);
            return;
        default:
            return;
    }
}

void TKQCustomListView::SetDropTarget(TKQListItem* item) {
    TKQListItem* current = GetNextItem(nullptr, isDropHilited);
    // Drag moves come in quick succession; an unchanged target is left alone instead of being
    // switched off and on again.
    if (current == item) return;
    if (current) current->SetDropTarget(false);
    if (item) item->SetDropTarget(true);
}

void TKQCustomListView::DestroyWnd() {
    // Must run while the handle still exists: the caret is hidden through ShowInsertPosition,
    // which returns at once without one and would leave the blink timer running.
    DestroyInsertCaret();
    SetAutoScroll(false);
    TCustomControl::DestroyWnd();
}

// ---- auto-scrolling

bool TKQCustomListView::AutoScrollZone(int x, int y) {
    TDragFeedback& drag = DragFeedback();
    // Start from the plain drag cursor, so that a position outside the zones replaces an arrow set
    // by an earlier call.
    if (drag.CursorRemembered) SetDragCursor(drag.DragCursor);
    const auto zone = [](int at, int extent) {
        // With an extent of 300 the zones are everything below 40, negative positions included,
        // and 261 to 299. Positions at or past the extent are in neither.
        return at < kZoneDepth || (at < extent && extent - at < kZoneDepth);
    };
    // The step grows towards the edge and its sign gives the direction. With an extent of 300,
    // position 10 gives -30 and position 290 gives 30.
    const auto step = [](int at, int extent) {
        return at >= kZoneDepth ? at - extent + kZoneDepth : at - kZoneDepth;
    };
    if (m_iconOptions->Arrangement() == iaLeft) {
        if (!ScrollBarVisible(SB_HORZ) || !zone(x, ClientWidth())) return false;
        // The near edge is tested first, here and in step, so the arrow and the direction agree
        // even in a view under 80 pixels wide, where the zones overlap.
        const bool right = x >= kZoneDepth;
        SetDragCursor(KQListViewCursor(right ? TKQListViewCursor::AutoScrollRight
                                             : TKQListViewCursor::AutoScrollLeft));
        drag.Step = QPoint(step(x, ClientWidth()), 0);
        return true;
    }
    if (!ScrollBarVisible(SB_VERT) || !zone(y, ClientHeight())) return false;
    const bool bottom = y >= kZoneDepth;
    SetDragCursor(KQListViewCursor(bottom ? TKQListViewCursor::AutoScrollDown
                                          : TKQListViewCursor::AutoScrollUp));
    drag.Step = QPoint(0, step(y, ClientHeight()));
    return true;
}

void TKQCustomListView::SetAutoScroll(bool on) {
    // Starting needs a window, but stopping is let through without one.
    if (!HandleAllocated() && on) return;
    TDragFeedback& drag = DragFeedback();
    if (on) {
        // Starting an active QTimer begins its interval anew; drag moves arriving faster than
        // every 25 ms would then keep it from ever firing.
        if (!drag.ScrollTimer.isActive()) drag.ScrollTimer.start();
        return;
    }
    drag.ScrollTimer.stop();
    drag.AutoScrolling = false;
}

void TKQCustomListView::AutoScrollStep() {
    const QPoint step = DragFeedback().Step;
    // Once Scroll reports false the timer stops; the next DragOver inside a zone starts it again.
    if (!Scroll(step.x(), step.y())) SetAutoScroll(false);
}

bool TKQCustomListView::AutoScrolling() const {
    return m_drag && m_drag->AutoScrolling;
}

bool TKQCustomListView::AutoScrollRunning() const {
    return m_drag && m_drag->ScrollTimer.isActive();
}

QPoint TKQCustomListView::AutoScrollDelta() const {
    return m_drag ? m_drag->Step : QPoint();
}

// ---- the insertion position

int TKQCustomListView::InsertPos(int x, int y, bool& after) const {
    // Set before the early returns, so a result of -1 always comes with after as false.
    after = false;
    const int count = m_items->Count();
    if (count == 0) return -1;
    // Lines of cells in content coordinates: rows across, or columns where items flow down (the
    // report view is one column of rows).
    const bool down = ColumnsFirst() || m_viewStyle == vsReport;
    const int perLine = m_viewStyle == vsReport ? count : CellsPerLine();
    const TRect area = ItemArea();
    // Moves the point from client to content coordinates by taking off the item area's corner and
    // adding the scroll origin.
    const QPoint at(x - area.left + m_origin.x(), y - area.top + m_origin.y());
    const TRect firstCell = CellRect(0);
    const int across = down ? at.x() : at.y();
    const int lineDepth =
        down ? firstCell.right - firstCell.left : firstCell.bottom - firstCell.top;
    if (across < 0 || lineDepth <= 0) return -1;
    const int line = m_viewStyle == vsReport ? 0 : across / lineDepth;
    const int first = line * perLine;
    if (first >= count) return -1;
    const int last = std::min(count, first + perLine) - 1;
    // The item of the line whose centre is nearest along the line.
    int nearest = -1;
    int nearestDistance = 0;
    int nearestCentre = 0;
    // Not shifted by the origin, unlike across, because it is compared with the rectangles from
    // ItemRect.
    const int along = down ? y : x;
    for (int index = first; index <= last; ++index) {
        const TRect bounds = ItemRect(index, drBounds);
        const int centre =
            down ? (bounds.top + bounds.bottom) / 2 : (bounds.left + bounds.right) / 2;
        const int distance = std::abs(along - centre);
        // The strict comparison gives a tie to the lower index: between centres 50 and 150,
        // position 100 yields the first item with after true.
        if (nearest < 0 || distance < nearestDistance) {
            nearest = index;
            nearestDistance = distance;
            nearestCentre = centre;
        }
    }
    after = along > nearestCentre;
    return nearest;
}

// The caret's bars: a bar two pixels thick along the middle of a strip 8 pixels across, with
// ends tapering in three steps; in a bitmap that is black elsewhere (inverting black changes
// nothing).
void TKQCustomListView::ShowInsertPosition(int index, int flags, TDragImageList* dragImages) {
    if (!HandleAllocated()) return;
    TDragFeedback& drag = DragFeedback();
    // An index outside the items, such as -1, is the request to hide the caret.
    if (index < 0 || index >= m_items->Count()) {
        if (drag.CaretCreated && drag.CaretVisible) {
            drag.CaretVisible = false;
            drag.BlinkTimer.stop();
            Invalidate();
        }
        return;
    }
    const bool acrossRows = m_iconOptions->Arrangement() == iaLeft;
    // The bitmap is sized from item 0 and reused for every position until DestroyInsertCaret drops
    // it.
    if (!drag.CaretCreated) {
        const TRect first = ItemRect(0, acrossRows ? drSelectBounds : drBounds);
        const int length = acrossRows ? first.right - first.left : first.bottom - first.top;
        if (length <= 0) return;
        auto caret = std::make_unique<TBitmap>();
        caret->SetPixelFormat(pf32bit);
        caret->SetSize(acrossRows ? length : kCaretThickness,
                       acrossRows ? kCaretThickness : length);
        TCanvas* canvas = caret->Canvas();
        canvas->Brush().SetStyle(bsSolid);
        canvas->Brush().SetColor(clBlack);
        canvas->FillRect(Rect(0, 0, caret->Width(), caret->Height()));
        canvas->Brush().SetColor(kCaretColor);
        // (along from, across from, along to, across to), turned for the orientation.
        const auto fill = [&](int a0, int c0, int a1, int c1) {
            canvas->FillRect(acrossRows ? Rect(a0, c0, a1, c1) : Rect(c0, a0, c1, a1));
        };
        const int t = kCaretThickness;
        // For a length of 50 the columns 0, 1 and 2 are 8, 6 and 4 pixels high, mirrored at 49, 48
        // and 47; the bar then fills columns 3 to 46 in rows 3 and 4.
        for (int i = 0; i < 3; ++i) {
            fill(i, i, i + 1, t - i);
            fill(length - i - 1, i, length - i, t - i);
        }
        fill(3, 3, length - 3, 5);
        drag.Caret = std::move(caret);
        drag.CaretCreated = true;
    }
    const TRect bounds = ItemRect(index, drBounds);
    const TRect client = ClientRect();
    // Bit 0 of flags puts the caret behind the item instead of in front of it.
    const bool afterItem = flags & 1;
    QPoint position;
    if (acrossRows) {
        // The gap is dropped where it would cross the client edge: an item whose top is 3 gets its
        // caret at 3, not at -2.
        int top = bounds.top - kCaretGap;
        if (afterItem) {
            top = bounds.bottom + kCaretGap > client.bottom ? bounds.bottom
                                                            : bounds.bottom + kCaretGap;
        } else if (bounds.top < kCaretGap) {
            top = bounds.top;
        }
        position = QPoint(bounds.left, top);
    } else {
        int left = bounds.left - kCaretGap;
        if (afterItem) {
            left =
                bounds.right + kCaretGap > client.right ? bounds.right : bounds.right + kCaretGap;
        } else if (bounds.left < kCaretGap) {
            left = bounds.left;
        }
        position = QPoint(left, bounds.top);
    }
    // Taken before position and visibility change, since it must cover the old caret; it is empty
    // if none was showing.
    const TRect before = InsertCaretRect();
    drag.CaretPos = position;
    const bool moved = index != drag.LastIndex;
    bool imageHidden = false;
    // The drag image is taken off only when the caret goes to another item, and put back below
    // only if this call did hide it.
    if (moved && dragImages && dragImages->Dragging()) imageHidden = dragImages->HideDragImage();
    drag.CaretVisible = true;
    drag.BlinkOn = true;
    // Restarts a running timer as well, so a caret just placed stays lit for a full interval.
    drag.BlinkTimer.start();
    if (before.right > before.left) InvalidateRect(before);
    InvalidateRect(InsertCaretRect());
    if (imageHidden) {
        // Paints the invalidated areas now, while the drag image is away, instead of at some later
        // paint message.
        Update();
        dragImages->ShowDragImage();
    }
    drag.LastIndex = index;
}

void TKQCustomListView::DestroyInsertCaret() {
    if (!m_drag || !m_drag->CaretCreated) return;
    // Hiding works only while CaretCreated is set, so it comes before the bitmap and the flag are
    // cleared.
    ShowInsertPosition(-1, 0, nullptr);
    m_drag->Caret.reset();
    m_drag->CaretCreated = false;
}

TRect TKQCustomListView::InsertCaretRect() const {
    if (!m_drag || !m_drag->CaretVisible || !m_drag->Caret) return Rect(0, 0, 0, 0);
    const QPoint at = m_drag->CaretPos;
    return Rect(at.x(), at.y(), at.x() + m_drag->Caret->Width(), at.y() + m_drag->Caret->Height());
}

// The item the caret was last shown at, even if it has been hidden since; -1 if it has never been
// shown.
int TKQCustomListView::InsertCaretIndex() const {
    return m_drag ? m_drag->LastIndex : -1;
}

void TKQCustomListView::BlinkInsertCaret() {
    if (!m_drag || !m_drag->CaretVisible) return;
    m_drag->BlinkOn = !m_drag->BlinkOn;
    // Both phases need a repaint: one draws the caret, the other restores what lies under it.
    InvalidateRect(InsertCaretRect());
}

void TKQCustomListView::PaintInsertCaret(HDC dc) {
    if (!m_drag || !m_drag->CaretVisible || !m_drag->BlinkOn) return;
    const TRect rect = InsertCaretRect();
    // XOR drawing undoes itself when repeated, so this must run once per paint, over content that
    // has just been drawn.
    BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
           m_drag->Caret->Canvas()->Handle(), 0, 0, SRCINVERT);
}
