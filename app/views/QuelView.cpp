/*
 * Owns the board's cells, lays them out in a scrolled grid and keeps the selection, the wheel and
 * the skin. Only the cells of the rows in view have the board as parent; LayoutItems exchanges
 * them on each scroll, resize or change. AddItem and Delete refresh the scroll bar and the layout
 * but not the column and row counts. EndUpdate recalculates those too, so changes to the set of
 * cells belong between BeginUpdate and EndUpdate.
 */
#include "views/QuelView.h"

#include <algorithm>

#include "gdi/Gdi.h"
#include "journa/Journa.h"
#include "kqcontrols/GPObjects.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"

namespace {

constexpr int kFramePartId = 0;
constexpr int kProgressPartId = 4;
constexpr TColor kEmptyCaptionColor = TColor(0x00695A4F);  // RGB(79, 90, 105), the muted text

}  // namespace

// Width 700 with cells of 160 gives 4 columns, and the remaining 60 pixels a spacing of 15; 10
// cells then need 3 rows. When not even one cell fits, the struct's initial column count stays and
// must not be zero, as the rows are divided by it.
TQuelMetrics CalcQuelMetrics(int width, int itemWidth, int count) {
    TQuelMetrics metrics;
    if (itemWidth > 0 && width >= itemWidth) {
        metrics.Columns = width / itemWidth;
        metrics.Spacing = (width % itemWidth) / metrics.Columns;
    }
    const int items = std::max(count, 0);
    metrics.Rows = items / metrics.Columns + (items % metrics.Columns != 0 ? 1 : 0);
    return metrics;
}

// Half the spacing, rounded up, goes before the first column. With cells of 160 and a spacing of
// 15 the columns start at 8, 183, 358 and 533, and the last ends at 693 of 700.
int QuelColumnLeft(int column, int itemWidth, int spacing) {
    return column * (itemWidth + spacing) + (spacing - spacing / 2);
}

TQuelView::TQuelView(TComponent* owner) : TScrollControl(owner) {
    SetControlStyle(ControlStyle() | csAcceptsControls);
    LoadSkin();
}

// The cells go before the windowed control's teardown, which would free its children itself.
TQuelView::~TQuelView() {
    m_lastItem = nullptr;
    m_items.clear();
}

void TQuelView::SetSkinName(const QString& value) {
    if (value == m_skinName) return;
    m_skinName = value;
    LoadSkin();
}

void TQuelView::SetItemWidth(int value) {
    if (value == m_itemWidth || value <= 0) return;
    m_itemWidth = value;
    // The column count depends on the width, so it is renewed before the layout uses it. The
    // height has no part in it.
    CalcMetrics();
    ItemsChanged();
}

void TQuelView::SetItemHeight(int value) {
    // Zero must stay out: LayoutItems divides by the height.
    if (value == m_itemHeight || value <= 0) return;
    m_itemHeight = value;
    ItemsChanged();
}

// ---- cells ----

TQuelItem* TQuelView::AddItem(int group) {
    // The view keeps ownership; the pointer holds until the cell is deleted or the view goes.
    m_items.push_back(std::make_unique<TQuelItem>(this, group));
    TQuelItem* item = m_items.back().get();
    ItemsChanged();
    return item;
}

void TQuelView::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    TQuelItem* item = Items(index);
    // The wheel handler looks at the last pressed cell, so it must not keep a pointer to a freed
    // one.
    if (m_lastItem == item) m_lastItem = nullptr;
    item->SetVisible(false);
    m_items.erase(m_items.begin() + index);
    ItemsChanged();
}

void TQuelView::Remove(TQuelItem* item) {
    // A cell of another board gives index -1, which Delete ignores.
    Delete(IndexOf(item));
}

int TQuelView::IndexOf(const TQuelItem* item) const {
    for (int i = 0; i < Count(); ++i)
        if (m_items[std::size_t(i)].get() == item) return i;
    return -1;
}

// Only the outermost call does the work, and one without a matching BeginUpdate is ignored. The
// metrics come first because the layout reads them.
void TQuelView::EndUpdate() {
    if (m_updateCount == 0) return;
    if (--m_updateCount > 0) return;
    CalcMetrics();
    UpdateScrollBar();
    LayoutItems();
}

TQuelItem* TQuelView::Selected() const {
    for (const auto& item : m_items)
        if (item->Selected()) return item.get();
    return nullptr;
}

// Puts the deletion off to the receiver's message loop, so a cell can be removed in answer to its
// own click without being freed while its code still runs. The receiver is to hand LParam to
// DeletePosted.
void TQuelView::PostDelete(HWND receiver, TQuelItem* item) {
    if (!item || IndexOf(item) < 0) return;
    PostMessage(receiver, WM_ITEMNOTIFY, WPARAM(this), LPARAM(item->Serial()), mfPrivate);
}

bool TQuelView::DeletePosted(LPARAM serial) {
    const auto found = std::find_if(m_items.begin(), m_items.end(), [serial](const auto& item) {
        return item->Serial() == std::uint64_t(serial);
    });
    if (found == m_items.end()) {
        WriteTrace(u"[QuelView] dropped a posted deletion: the cell is gone");
        return false;
    }
    // The pair makes EndUpdate recalculate the rows, which Delete alone does not. If a deletion
    // was posted twice, the second finds no cell and ends above.
    BeginUpdate();
    Delete(int(found - m_items.begin()));
    EndUpdate();
    return true;
}

void TQuelView::ItemsChanged() {
    if (m_updateCount > 0) return;
    UpdateScrollBar();
    LayoutItems();
}

// ---- metrics, scrolling and layout ----

void TQuelView::CalcMetrics() {
    m_metrics = CalcQuelMetrics(CardWidth(), m_itemWidth, Count());
}

void TQuelView::SetReserve(int right, int top) {
    right = std::max(right, 0);
    top = std::max(top, 0);
    if (right == m_reservedRight && top == m_topMargin) return;
    m_reservedRight = right;
    m_topMargin = top;
    CalcMetrics();
    UpdateScrollBar();
    LayoutItems();
}

int TQuelView::ScrollPosition() const {
    return ScrollBar() ? ScrollBar()->Position() : 0;
}

int TQuelView::MaxScroll() const {
    return std::max(ContentSize() - ViewSize(), 0);
}

// First pulls the position back into the content: at 700, with a content of 1000 and a view of
// 400, it becomes 600. Content that fits disables the bar.
void FitBoardScrollBar(TKQScrollBar* bar, int contentSize, int viewSize) {
    if (!bar) return;
    if (contentSize - viewSize < bar->Position())
        bar->SetPosition(std::max(contentSize - viewSize, 0));
    const bool enabled = viewSize < contentSize;
    bar->SetEnabled(enabled);
    if (!enabled) return;
    // The page is zeroed first so that the new maximum is never set against an old, larger page.
    // Content 1000 and view 400 give maximum 999 and page 400, hence a last position of 999 - 400
    // + 1 = 600, the same as MaxScroll.
    bar->SetPageSize(0);
    bar->SetMax(contentSize - 1);
    bar->SetPageSize(viewSize);
}

void TQuelView::UpdateScrollBar() {
    FitBoardScrollBar(ScrollBar(), ContentSize(), ViewSize());
}

// Only the cells that come into view are parented and shown, and only those that leave it are
// hidden and unparented: a scroll by a row moves most of the shown cells and changes a row's.
void TQuelView::LayoutItems() {
    const int position = ScrollPosition();
    const int columns = m_metrics.Columns;
    // The view's top edge measured from the first row, negative while the top margin shows. With
    // position 300, margin 20, rows of 120 and a view of 400 it is 280: firstRow is 2, endRow is
    // 799 / 120 = 6, and row 2 is placed at 240 - 280 = -40.
    const int rowsTop = position - m_topMargin;
    const int firstRow = std::max(rowsTop, 0) / m_itemHeight;
    const int endRow = std::min(std::max(rowsTop + ViewSize() + m_itemHeight - 1, 0) / m_itemHeight,
                                m_metrics.Rows);
    // Both ends are held to the cell count, as the last row may be partly filled.
    const int first = std::min(firstRow * columns, Count());
    const int end = std::clamp(endRow * columns, first, Count());
    const auto inView = [&](const TControl* control) {
        for (int index = first; index < end; ++index)
            if (Items(index) == control) return true;
        return false;
    };
    // One alignment pass at the end instead of one for each cell changed.
    DisableAlign();
    // Runs backwards because unparenting takes the control out of the list being walked. Windowed
    // children are not cells and stay.
    for (int i = ControlCount() - 1; i >= 0; --i) {
        TControl* control = Controls(i);
        if (control->IsWindowed() || inView(control)) continue;
        control->SetVisible(false);
        control->SetParent(nullptr);
    }
    for (int index = first; index < end; ++index) {
        TQuelItem* item = Items(index);
        const int row = index / columns;
        const int left = QuelColumnLeft(index - row * columns, m_itemWidth, m_metrics.Spacing);
        item->SetBounds(left, row * m_itemHeight - rowsTop, m_itemWidth, m_itemHeight);
        if (item->Parent() != this) item->SetParent(this);
        item->SetVisible(true);
    }
    EnableAlign();
    Invalidate();
}

void TQuelView::Resize() {
    TScrollControl::Resize();
    CalcMetrics();
    UpdateScrollBar();
    LayoutItems();
}

void TQuelView::ScrollBarChanged() {
    // The bar is fitted first, since the layout takes its offset from the bar's position.
    UpdateScrollBar();
    LayoutItems();
}

void TQuelView::ScrollPositionChanged() {
    LayoutItems();
}

void TQuelView::DoScroll(TScrollCode code, int& position) {
    TScrollControl::DoScroll(code, position);
    if (CanFocus()) SetFocus();
    position = std::min(position, MaxScroll());
}

bool TQuelView::DoMouseWheel(TShiftState shift, int wheelDelta, QPoint mousePos) {
    if (TScrollControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    // Cells must not slide away under a drag or a held button.
    if (m_lastItem && m_lastItem->IsBusy()) return false;
    TKQScrollBar* bar = ScrollBar();
    if (!bar) return false;
    // One notch moves three small changes: with a small change of 20, a delta of -240 gives a step
    // of -120 and moves the position on by 120, held between 0 and MaxScroll.
    const int step = (wheelDelta / WHEEL_DELTA) * 3 * bar->SmallChange();
    bar->SetPosition(std::clamp(bar->Position() - step, 0, MaxScroll()));
    return true;
}

// ---- selection and focus ----

void TQuelView::TakeFocusOnPress() {
    if (CanFocus() && !Focused()) SetFocus();
}

void TQuelView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TakeFocusOnPress();
    TScrollControl::MouseDown(button, shift, x, y);
    SelectOnly(nullptr);
}

// Remembers the cell for the wheel check even if it was selected already; in that case the
// selection is left as it is.
void TQuelView::ItemPressed(TQuelItem* item) {
    TakeFocusOnPress();
    m_lastItem = item;
    if (!item->Selected()) SelectOnly(item);
}

// Null clears the selection. Only cells whose state changes repaint, as SetSelected ignores an
// equal value.
void TQuelView::SelectOnly(TQuelItem* item) {
    for (const auto& each : m_items) each->SetSelected(each.get() == item);
}

// ---- painting and skin ----

void TQuelView::Paint() {
    // The caption is a text for the empty board only.
    if (!m_items.empty() || Caption().isEmpty()) return;
    TRect rect = ClientRect();
    rect = TRect{rect.left + 5, rect.top + 5, rect.right + 5, rect.bottom + 5};
    Canvas()->Font().Assign(Font());
    DrawQuelText(Canvas(), rect, Caption(), kEmptyCaptionColor, DT_CENTER);
}

void TQuelView::LoadSkin() {
    // All pointers into the skin are dropped before the lookup, so a missing engine, item or part
    // leaves null, and the cells then draw without it.
    m_skinItem = nullptr;
    m_framePart = nullptr;
    m_progressPart = nullptr;
    m_progressBrush.reset();
    m_progressBrushRead = false;
    if (TKQSkinEngine* engine = SkinEngine()) m_skinItem = engine->FindItem(m_skinName);
    if (m_skinItem) {
        m_framePart = m_skinItem->GetPart(kFramePartId);
        m_progressPart = m_skinItem->GetPart(kProgressPartId);
    }
    Invalidate();
}

TGPTextureBrush* TQuelView::ProgressBrush() {
    if (m_progressBrushRead) return m_progressBrush.get();
    // Set before the attempt, so an unreadable picture is tried and logged once and not at every
    // paint; LoadSkin clears the mark.
    m_progressBrushRead = true;
    TKQSkinEngine* engine = SkinEngine();
    TSkinItemState* fill = m_progressPart ? m_progressPart->GetState(1) : nullptr;
    const TSkinImageRef* ref = m_progressPart ? m_progressPart->GetImageRef() : nullptr;
    if (engine && fill && ref && ref->HasImage() && !(ComponentState() & csDesigning)) {
        const QString path = engine->Reader()->ImagePath(ref->Name, ref->Folder);
        try {
            TGPBitmap picture(path);
            const TRect& cut = fill->GetImageRect();
            m_progressBrush =
                std::make_unique<TGPTextureBrush>(&picture, WrapModeTile, cut.left, cut.top,
                                                  cut.right - cut.left, cut.bottom - cut.top);
        } catch (const Exception&) {
            // Without a brush DrawProgress still draws the ring, just no filling.
            m_progressBrush.reset();
            WriteTrace(u"[QuelView] progress picture unreadable: %s",
                       reinterpret_cast<const char16_t*>(path.utf16()));
        }
    }
    return m_progressBrush.get();
}

void TQuelView::CMSkinChanged(TMessage& message) {
    TScrollControl::Dispatch(message);
    // The parts held so far belong to the previous skin and are looked up anew.
    LoadSkin();
}

void RegisterQuelView() {
    RegisterClasses({ClassOf<TQuelView>()});
}
