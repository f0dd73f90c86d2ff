// The photo view as a drag source and target: reordering its items by dragging them inside the
// view, dragging them out, and files dropped on it from outside.
#include <algorithm>
#include <cstdlib>

#include "kqcontrols/KQPhotoView.h"
#include "vcl/Application.h"
#include "vcl/DragDrop.h"

// ---- starting a drag

void TKQCustomPhotoView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TKQCustomListView::MouseDown(button, shift, x, y);
    m_pressPoint = QPoint(x, y);
    m_pressed = true;
    m_pressDouble = shift & ssDouble;
}

void TKQCustomPhotoView::MouseMove(TShiftState shift, int x, int y) {
    TKQCustomListView::MouseMove(shift, x, y);
    if (!m_pressed || Dragging() || !(shift & ssLeft) || m_pressDouble) return;
    if (!(m_canChangeOrder || m_canDragPhoto) || DragMode() != dmManual) return;
    const int threshold = Mouse->DragThreshold();
    const QPoint moved = QPoint(x, y) - m_pressPoint;
    if (std::abs(moved.x()) > threshold || std::abs(moved.y()) > threshold)
        BeginDrag(false, threshold);
}

void TKQCustomPhotoView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    m_pressed = false;
    TKQCustomListView::MouseUp(button, shift, x, y);
}

// ---- over the view and dropped on it

// The list view's drag-over (auto-scroll) comes first without an OnDragOver handler, last with
// one, so that the handler sees the view's answer and can change it.
void TKQCustomPhotoView::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    if (!OnDragOver) TKQCustomListView::DragOver(source, x, y, state, accept);
    const TRect client = ClientRect();
    const bool inside =
        x >= client.left && x < client.right && y >= client.top && y < client.bottom;
    if (inside && Dragging() && m_canChangeOrder && source == this) {
        bool after = false;
        int position = InsertPos(x, y, after);
        // Between the items of a line the position is after the one before the point.
        if (!after && position > 0 && !GetItemAt(x, y)) {
            --position;
            after = true;
        }
        if (AutoScrolling()) position = -1;
        m_insertPos = position;
        m_insertAfter = after;
        TDragObject* object = CurrentDragObject();
        ShowInsertPosition(position, after ? 1 : 0, object ? object->GetDragImages() : nullptr);
        accept = true;
    }
    if (OnDragOver) TKQCustomListView::DragOver(source, x, y, state, accept);
}

void TKQCustomPhotoView::DragDrop(TObject* source, int x, int y) {
    if (source == this) {
        ShowInsertPosition(-1, 0, nullptr);
        if (m_canChangeOrder) MoveToInsertPos();
    }
    TKQCustomListView::DragDrop(source, x, y);
}

// One selected item moves on its own and is selected and focused where it lands; several move
// together (MoveSelected) keeping their order. A drop without an insertion position (outside the
// lines of items, or while auto-scrolling) moves them to the end. With every item selected
// nothing moves.
void TKQCustomPhotoView::MoveToInsertPos() {
    TKQPhotoList* items = Items();
    const int count = items->Count();
    const int selected = SelCount();
    if (selected == 0 || selected >= count) return;
    int target = m_insertPos < 0 ? -1 : m_insertPos + (m_insertAfter ? 1 : 0);
    if (selected == 1) {
        const int from = Selected()->Index();
        ClearSelection();
        if (target < 0 || target >= count) target = count;
        if (target >= from) --target;
        target = std::clamp(target, 0, count - 1);  // the first item dropped before itself
        items->Move(from, target);
        MakeItemVisible(target, false);
        TKQListItem* moved = items->GetItem(target);
        moved->SetSelected(true);
        moved->SetFocused(true);
    } else {
        items->BeginUpdate();
        items->MoveSelected(target);
        items->EndUpdate();
        if (target >= 0 && target < count) MakeItemVisible(target, false);
    }
    if (OnOrderChange) OnOrderChange(this);
    Invalidate();
}

void TKQCustomPhotoView::DoEndDrag(TObject* target, int x, int y) {
    TKQCustomListView::DoEndDrag(target, x, y);
    ShowInsertPosition(-1, 0, nullptr);
}

void TKQCustomPhotoView::WMDropFiles(TMessage& message) {
    TKQCustomListView::Dispatch(message);
    const auto drop = reinterpret_cast<HDROP>(message.WParam);
    struct TFinish {
        HDROP drop;
        ~TFinish() { DragFinish(drop); }
    } finish{drop};
    for (const QString& path : DroppedFiles(drop)) {
        if (!OnCheckAddFile || OnCheckAddFile(this, path)) Items()->AddFile(path);
    }
}
