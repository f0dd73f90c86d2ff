// TListBox (StdCtrls.h), in the classic look: its items (sorted or not), single or multiple
// selection, scrolling, mouse and keys, and its rows painted, or drawn by OnDrawItem.
#include <QApplication>
#include <algorithm>
#include <numeric>

#include "ClassicPaint.h"
#include "StockText.h"
#include "vcl/List.h"
#include "vcl/StdCtrls.h"

namespace {

constexpr int kBorder = 2;  // the sunken client edge
// The horizontal scroll of a line step, in pixels.
constexpr int kHorizontalLine = 8;

}  // namespace

// The list box's items: texts with their objects; each insertion and deletion tells the list box
// so its selection follows the items.
class TListBoxItems : public TStrings {
public:
    explicit TListBoxItems(TListBox& owner) : m_owner(owner) {}

    std::int32_t Count() const override { return std::int32_t(m_items.size()); }
    QString Get(std::int32_t index) const override { return At(index).text; }
    // The text changes in place: the object and the selection flag at this index stay as they are.
    void Put(std::int32_t index, const QString& text) override {
        At(index).text = text;
        m_owner.ItemsChanged();
    }
    TObject* GetObject(std::int32_t index) const override { return At(index).object; }
    void PutObject(std::int32_t index, TObject* object) override { At(index).object = object; }
    // A sorted list box puts the text after the equal ones already there.
    std::int32_t Add(const QString& text) override {
        std::int32_t index = Count();
        if (m_owner.Sorted()) {
            // The upper bound is the first item that sorts after the text: adding "b" to "a", "b",
            // "b", "c" gives index 3. This relies on the items already being in CompareStrings
            // order.
            const auto place = std::upper_bound(
                m_items.begin(), m_items.end(), text,
                [this](const QString& a, const Item& b) { return CompareStrings(a, b.text) < 0; });
            index = std::int32_t(place - m_items.begin());
        }
        Insert(index, text);
        return index;
    }
    void Insert(std::int32_t index, const QString& text) override {
        if (index < 0 || index > Count()) RaiseListIndexError(index);
        // The item goes in before the list box is told, because ItemInserted ends in ItemsChanged,
        // which reads the new Count() for the scroll range. Delete and Clear keep the same order.
        m_items.insert(m_items.begin() + index, Item{text, nullptr});
        m_owner.ItemInserted(index);
    }
    void Delete(std::int32_t index) override {
        // Called for its range check alone, which must come before the erase.
        At(index);
        m_items.erase(m_items.begin() + index);
        m_owner.ItemDeleted(index);
    }
    void Clear() override {
        m_items.clear();
        m_owner.ItemsCleared();
    }
    // The new order of the items, stable for equal texts: order[i] is the old index of the item
    // now at i.
    std::vector<int> Sort() {
        // Sorts indices rather than items, so the caller can carry its own per-item state along.
        // The list box is not notified here; SetSorted applies the returned order to the
        // selection.
        std::vector<int> order(m_items.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            return CompareStrings(m_items[std::size_t(a)].text, m_items[std::size_t(b)].text) < 0;
        });
        std::vector<Item> sorted;
        sorted.reserve(m_items.size());
        for (const int old : order) sorted.push_back(m_items[std::size_t(old)]);
        m_items = std::move(sorted);
        return order;
    }

private:
    struct Item {
        QString text;
        TObject* object = nullptr;
    };
    Item& At(std::int32_t index) {
        if (index < 0 || index >= Count()) RaiseListIndexError(index);
        return m_items[std::size_t(index)];
    }
    const Item& At(std::int32_t index) const {
        if (index < 0 || index >= Count()) RaiseListIndexError(index);
        return m_items[std::size_t(index)];
    }

    TListBox& m_owner;
    std::vector<Item> m_items;
};

TListBox::TListBox(TComponent* owner)
    : TCustomControl(owner), m_items(std::make_unique<TListBoxItems>(*this)) {
    // The list clicks when the user changes the selection, not on every release.
    SetControlStyle(ControlStyle() & ~csClickEvents);
    SetColor(clWhite);
    SetTabStop(true);
    setFocusPolicy(Qt::StrongFocus);
    SetBounds(0, 0, 121, 97);
}

// Defined here because the unique_ptr needs the complete TListBoxItems to destroy it, and that
// class exists in this source file alone.
TListBox::~TListBox() = default;

TStrings* TListBox::Items() const {
    return m_items.get();
}

void TListBox::Clear() {
    m_items->Clear();
}

// Any index out of range means no current item and is stored as -1. In single selection the flags
// follow the index; in multiple selection they stay untouched and just the current item and the
// anchor move. Click is not called, so a change from code stays silent, unlike SelectByUser.
void TListBox::SetItemIndex(int value) {
    if (value < 0 || value >= m_items->Count()) value = -1;
    if (!m_multiSelect) std::fill(m_selected.begin(), m_selected.end(), 0);
    if (value >= 0 && !m_multiSelect) m_selected[std::size_t(value)] = 1;
    m_itemIndex = value;
    m_anchor = value;
    if (value >= 0) MakeVisible(value);
    Invalidate();
}

void TListBox::SetMultiSelect(bool value) {
    if (m_multiSelect == value) return;
    m_multiSelect = value;
    // Switching in either direction keeps at most the current item selected, so single selection
    // does not start with several flags set.
    std::fill(m_selected.begin(), m_selected.end(), 0);
    if (m_itemIndex >= 0) m_selected[std::size_t(m_itemIndex)] = 1;
    Invalidate();
}

bool TListBox::Selected(int index) const {
    if (index < 0 || index >= m_items->Count()) RaiseListIndexError(index);
    return m_selected[std::size_t(index)] != 0;
}

void TListBox::SetSelected(int index, bool value) {
    if (index < 0 || index >= m_items->Count()) RaiseListIndexError(index);
    // In single selection the flag and the current item are one thing, so this goes through
    // SetItemIndex. Deselecting an item that is not the current one does nothing.
    if (!m_multiSelect) {
        if (value) {
            SetItemIndex(index);
        } else if (index == m_itemIndex) {
            SetItemIndex(-1);
        }
        return;
    }
    m_selected[std::size_t(index)] = value ? 1 : 0;
    Invalidate();
}

int TListBox::SelCount() const {
    if (!m_multiSelect) return -1;
    // The flags are stored as 0 or 1, which this count and the toggle in SelectByUser rely on.
    return int(std::count(m_selected.begin(), m_selected.end(), 1));
}

void TListBox::SetSorted(bool value) {
    if (m_sorted == value) return;
    m_sorted = value;
    // Turning sorting off leaves the items in their present order.
    if (!value) return;
    const std::vector<int> order = m_items->Sort();
    std::vector<char> selected(order.size());
    int itemIndex = -1;
    int anchor = -1;
    // Flags, current item and anchor are moved by old index, not by text, so equal texts keep
    // their own state. For "b", "a" the order is {1, 0}, and a current item 0 becomes 1.
    for (std::size_t now = 0; now < order.size(); ++now) {
        const int old = order[now];
        selected[now] = m_selected[std::size_t(old)];
        if (old == m_itemIndex) itemIndex = int(now);
        if (old == m_anchor) anchor = int(now);
    }
    m_selected = std::move(selected);
    m_itemIndex = itemIndex;
    m_anchor = anchor;
    Invalidate();
}

void TListBox::SetStyle(TListBoxStyle value) {
    if (m_style == value) return;
    m_style = value;
    Invalidate();
}

void TListBox::SetItemHeight(int value) {
    // The height must stay positive, since VisibleRows, ItemAtPos and Paint divide by it.
    if (value <= 0 || value == m_itemHeight) return;
    m_itemHeight = value;
    UpdateScrollBar();
    Invalidate();
}

int TListBox::VisibleRows() const {
    // Counts whole rows: a client height of 97 with 13-pixel items gives 93 / 13 = 7. The minimum
    // of 1 keeps the page size usable in a very low box.
    return std::max((ClientHeight() - 2 * kBorder) / m_itemHeight, 1);
}

void TListBox::SetTopIndex(int value) {
    // The last page stays full: with 20 items and 7 visible rows the highest top index is 13. If
    // all items fit, it is 0.
    value = std::clamp(value, 0, std::max(m_items->Count() - VisibleRows(), 0));
    if (value == m_topIndex) return;
    m_topIndex = value;
    UpdateScrollBar();
    Invalidate();
}

// Scrolls as little as possible: an item above the view becomes the top row, one below it the
// bottom row. With 7 rows, item 10 gives top index 4.
void TListBox::MakeVisible(int index) {
    if (index < m_topIndex) {
        SetTopIndex(index);
    } else if (index >= m_topIndex + VisibleRows()) {
        SetTopIndex(index - VisibleRows() + 1);
    }
}

// Rows are placed relative to the top index, so an item scrolled out of view gets a rectangle
// outside the client area. With top index 3 and 13-pixel rows, item 5 starts at 2 + 2 * 13 = 28.
TRect TListBox::ItemRect(int index) const {
    const int top = kBorder + (index - m_topIndex) * m_itemHeight;
    return TRect{kBorder - m_scrollLeft, top, ClientWidth() - kBorder, top + m_itemHeight};
}

int TListBox::RowsWidth() const {
    return std::max(ClientWidth() - 2 * kBorder, 0);
}

void TListBox::SetScrollWidth(int value) {
    value = std::max(value, 0);
    if (value == m_scrollWidth) return;
    m_scrollWidth = value;
    UpdateScrollBar();
    Invalidate();
}

void TListBox::SetScrollLeft(int value) {
    value = std::clamp(value, 0, std::max(m_scrollWidth - RowsWidth(), 0));
    if (value == m_scrollLeft) return;
    m_scrollLeft = value;
    UpdateScrollBar();
    Invalidate();
}

int TListBox::ItemAtPos(QPoint pos, bool existing) const {
    // Points in the top border are turned away here, because integer division rounds toward zero
    // and would count them as the top row.
    if (pos.x() < 0 || pos.x() >= ClientWidth() || pos.y() < kBorder) return -1;
    const int index = m_topIndex + (pos.y() - kBorder) / m_itemHeight;
    if (index < m_items->Count()) return index;
    // Below the last item the caller chooses: -1 for no item, or Count() as the position just past
    // the end.
    return existing ? -1 : m_items->Count();
}

void TListBox::ItemInserted(int index) {
    // m_selected runs parallel to the items, so it grows at the same index. The current item and
    // the anchor move up when they stand at or after it; -1 is below any index and stays.
    m_selected.insert(m_selected.begin() + index, 0);
    if (m_itemIndex >= index) ++m_itemIndex;
    if (m_anchor >= index) ++m_anchor;
    ItemsChanged();
}

void TListBox::ItemDeleted(int index) {
    m_selected.erase(m_selected.begin() + index);
    // Deleting the current item leaves none current rather than passing to a neighbour; later
    // indices move down by one. The anchor follows the same rule.
    if (m_itemIndex == index) {
        m_itemIndex = -1;
    } else if (m_itemIndex > index) {
        --m_itemIndex;
    }
    if (m_anchor == index) {
        m_anchor = -1;
    } else if (m_anchor > index) {
        --m_anchor;
    }
    ItemsChanged();
}

void TListBox::ItemsCleared() {
    m_selected.clear();
    m_itemIndex = -1;
    m_anchor = -1;
    m_topIndex = 0;
    ItemsChanged();
}

void TListBox::ItemsChanged() {
    // Fewer items or a taller box can leave the top index past the last full page, so it is
    // clamped before the scroll bar takes it over.
    m_topIndex = std::clamp(m_topIndex, 0, std::max(m_items->Count() - VisibleRows(), 0));
    UpdateScrollBar();
    Invalidate();
}

void TListBox::UpdateScrollBar() {
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive and the largest position is nMax - nPage + 1: for 20 items and 7 rows
    // 19 - 7 + 1 = 13, the same limit SetTopIndex uses.
    info.nMax = std::max(m_items->Count() - 1, 0);
    info.nPage = UINT(VisibleRows());
    info.nPos = m_topIndex;
    SetScrollInfo(SB_VERT, info, true);
    // Without a scroll width the horizontal bar is left alone, unless it is still showing; then it
    // needs the empty range set below.
    if (m_scrollWidth == 0 && !ScrollBarVisible(SB_HORZ)) return;
    m_scrollLeft = std::clamp(m_scrollLeft, 0, std::max(m_scrollWidth - RowsWidth(), 0));
    info.nMax = std::max(m_scrollWidth - 1, 0);
    info.nPage = UINT(RowsWidth());
    info.nPos = m_scrollLeft;
    SetScrollInfo(SB_HORZ, info, true);
}

// The horizontal codes are the vertical ones (line left is line up, the left end the top).
void TListBox::WMHScroll(TMessage& message) {
    switch (LOWORD(message.WParam)) {
        case SB_LINEUP:
            SetScrollLeft(m_scrollLeft - kHorizontalLine);
            break;
        case SB_LINEDOWN:
            SetScrollLeft(m_scrollLeft + kHorizontalLine);
            break;
        case SB_PAGEUP:
            SetScrollLeft(m_scrollLeft - RowsWidth());
            break;
        case SB_PAGEDOWN:
            SetScrollLeft(m_scrollLeft + RowsWidth());
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            SetScrollLeft(HIWORD(message.WParam));
            break;
        case SB_TOP:
            SetScrollLeft(0);
            break;
        case SB_BOTTOM:
            // Deliberately past the end; SetScrollLeft clamps it to the last position. SB_BOTTOM
            // in WMVScroll leans on SetTopIndex in the same way.
            SetScrollLeft(m_scrollWidth);
            break;
        default:
            break;
    }
    message.Result = 0;
}

void TListBox::WMVScroll(TMessage& message) {
    switch (LOWORD(message.WParam)) {
        case SB_LINEUP:
            SetTopIndex(m_topIndex - 1);
            break;
        case SB_LINEDOWN:
            SetTopIndex(m_topIndex + 1);
            break;
        case SB_PAGEUP:
            SetTopIndex(m_topIndex - VisibleRows());
            break;
        case SB_PAGEDOWN:
            SetTopIndex(m_topIndex + VisibleRows());
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            SetTopIndex(HIWORD(message.WParam));
            break;
        case SB_TOP:
            SetTopIndex(0);
            break;
        case SB_BOTTOM:
            SetTopIndex(m_items->Count());
            break;
        default:
            break;
    }
}

void TListBox::WMSize(TMessage& message) {
    // A new height changes how many rows fit: growing from 7 to 10 rows with 20 items pulls a top
    // index of 13 back to 10.
    ItemsChanged();
    TCustomControl::Dispatch(message);
}

// The common path for mouse and keys. An index outside the items, such as the -1 of a press on
// empty space, changes nothing. Single selection clicks when the item changes, multiple selection
// on each valid call.
void TListBox::SelectByUser(int index, TShiftState shift) {
    if (index < 0 || index >= m_items->Count()) return;
    if (!m_multiSelect) {
        const bool changed = index != m_itemIndex;
        SetItemIndex(index);
        if (changed) Click();
        return;
    }
    // Shift selects from the anchor to the item and leaves the anchor in place, so a further Shift
    // press pivots on the same item: with anchor 2, item 5 selects 2 to 5, then item 1 selects 1
    // to 2. Ctrl as well keeps the flags outside the range.
    if ((shift & ssShift) && m_anchor >= 0) {
        if (!(shift & ssCtrl)) std::fill(m_selected.begin(), m_selected.end(), 0);
        const auto [from, to] = std::minmax(m_anchor, index);
        for (int i = from; i <= to; ++i) m_selected[std::size_t(i)] = 1;
    } else if (shift & ssCtrl) {
        m_selected[std::size_t(index)] ^= 1;
        m_anchor = index;
    } else {
        std::fill(m_selected.begin(), m_selected.end(), 0);
        m_selected[std::size_t(index)] = 1;
        m_anchor = index;
    }
    m_itemIndex = index;
    MakeVisible(index);
    Invalidate();
    // Comes last, so a click handler sees the finished selection and current item.
    Click();
}

void TListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        if (CanFocus() && !Focused()) SetFocus();
        SelectByUser(ItemAtPos(QPoint(x, y), true), shift);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TListBox::KeyDown(WORD& key, TShiftState shift) {
    // The inherited handler runs first and takes the key by reference, so what it leaves there
    // decides the move.
    TCustomControl::KeyDown(key, shift);
    const int count = m_items->Count();
    if (count == 0) return;
    const int current = std::max(m_itemIndex, 0);
    int target = -1;
    switch (key) {
        case VK_UP:
            target = m_itemIndex < 0 ? 0 : current - 1;
            break;
        case VK_DOWN:
            target = m_itemIndex < 0 ? 0 : current + 1;
            break;
        case VK_PRIOR:
            // A page is one row less than the view, so one row stays in sight as context: with 7
            // rows, page down from item 3 goes to item 9.
            target = current - (VisibleRows() - 1);
            break;
        case VK_NEXT:
            target = current + (VisibleRows() - 1);
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = count - 1;
            break;
        default:
            return;
    }
    // Ctrl is removed because SelectByUser would toggle the target instead of selecting it; Shift
    // stays and extends the range. The clamp needs at least one item, which the early return
    // ensures.
    SelectByUser(std::clamp(target, 0, count - 1), shift & ~ssCtrl);
}

void TListBox::KeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    // Control characters pass on unchanged, and so does a key the inherited handler has set to 0.
    if (key < u' ' || m_items->Count() == 0) return;
    const bool goesOn =
        m_sinceTyped.isValid() && m_sinceTyped.elapsed() <= QApplication::keyboardInputInterval();
    m_typed = (goesOn ? m_typed : QString()) + QChar(key);
    m_sinceTyped.start();
    // One character typed again and again steps on from the selected item; more characters
    // narrow the choice from it.
    const bool stepping = m_typed.count(m_typed.front(), Qt::CaseInsensitive) == m_typed.size();
    const QString prefix = stepping ? m_typed.left(1) : m_typed;
    const int from = stepping ? m_itemIndex + 1 : std::max(m_itemIndex, 0);
    const int found = FindPrefix(prefix, from);
    if (found >= 0) SelectByUser(found, 0);
    // The character is consumed even when no item matches.
    key = 0;
}

int TListBox::FindPrefix(const QString& prefix, int from) const {
    const int count = m_items->Count();
    // Looks at each item once, starting at from and wrapping past the end, so from may equal the
    // count. It must not be negative. An empty list skips the loop and its modulo by zero.
    for (int step = 0; step < count; ++step) {
        const int index = (from + step) % count;
        if (m_items->Get(index).startsWith(prefix, Qt::CaseInsensitive)) return index;
    }
    return -1;
}

void TListBox::CMFontChanged(TMessage& message) {
    TCustomControl::Dispatch(message);
    // In the other styles the row height stays as set through SetItemHeight.
    if (m_style == lbStandard) SetItemHeight(stocktext::LineHeight(Font()->Handle()));
}

void TListBox::Paint() {
    const HDC dc = Canvas()->Handle();
    TRect rect = ClientRect();
    classic::Frame3D(dc, rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT), 1);
    classic::Frame3D(dc, rect, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT), 1);
    classic::FillSolid(dc, rect, ColorRef(Color()));
    // Keeps rows cut off at the bottom or shifted left by the horizontal scroll from painting over
    // the border.
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    // Rounds up, unlike VisibleRows, so a partly visible row is painted too: 93 pixels of 13-pixel
    // rows give 8, not 7.
    const int shownRows = (rect.bottom - rect.top + m_itemHeight - 1) / m_itemHeight;
    const int last = std::min(m_items->Count(), m_topIndex + shownRows);
    for (int index = m_topIndex; index < last; ++index) {
        TOwnerDrawState state = 0;
        if (m_selected[std::size_t(index)]) state |= odSelected;
        if (index == m_itemIndex && Focused()) state |= odFocused;
        if (!Enabled()) state |= odDisabled;
        DrawItem(index, ItemRect(index), state);
    }
}

void TListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
    if (m_style == lbOwnerDrawFixed && OnDrawItem) {
        // Whatever the handler changes in the device context, such as colours or clipping, is
        // undone before the next row. Without a handler this style falls through to the standard
        // drawing.
        const int saved = SaveDC(Canvas()->Handle());
        OnDrawItem(this, index, rect, state);
        RestoreDC(Canvas()->Handle(), saved);
        return;
    }
    const HDC dc = Canvas()->Handle();
    const bool selected = state & odSelected;
    if (selected) classic::FillSolid(dc, rect, GetSysColor(COLOR_HIGHLIGHT));
    const RECT text{rect.left + 2, rect.top, rect.right, rect.bottom};
    stocktext::Draw(dc, Font()->Handle(), m_items->Get(index), text,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                    selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorRef(Font()->Color()),
                    !(state & odDisabled));
    // Drawn last, as the highlight fill would otherwise cover it.
    if (state & odFocused) DrawFocusRect(dc, &rect);
}
