/*
 * Paints the column header of a list view and turns mouse presses into width changes, sort clicks
 * and column moves. Painting and hit testing both work from the columns' shown widths, shifted by
 * the view's horizontal scroll position, so they agree with each other. A left press starts either
 * a resize (m_tracking) or a press on a section (m_pressed), and the latter ends as a click or,
 * past the drag threshold, as a move. The results go into the column collection, which tells the
 * view.
 */
#include "kqcontrols/KQListHeader.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gdi/Gdi.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/Application.h"
#include "vcl/Cursors.h"
#include "vcl/Messages.h"

namespace {

const QString kHeaderSkinName = QStringLiteral("Header");
// The caption's distance from the edge it is aligned to.
constexpr int kCaptionInset = 5;

}  // namespace

TKQListHeader::TKQListHeader(TComponent* owner, TKQListHeaderOwner* listView)
    : TCustomControl(owner), m_listView(listView), m_headerCanvas(std::make_unique<TCanvas>()) {
    SetControlStyle(ControlStyle() | csCaptureMouse);
    SetTabStop(false);
    if (auto* parent = dynamic_cast<TWinControl*>(listView)) SetParent(parent);
    LoadHeaderSkin();
}

TKQListHeader::~TKQListHeader() = default;

void TKQListHeader::LoadHeaderSkin() {
    TKQSkinEngine* engine = SkinEngine();
    m_skinItem = engine ? engine->FindItem(kHeaderSkinName) : nullptr;
    InvalidateHeader();
    const int height = LayoutHeight();
    if (height == m_skinnedHeight) return;
    // A negative height means none was measured yet: that load just records it, and later ones ask
    // the view for a new layout when the height differs.
    const bool known = m_skinnedHeight >= 0;
    m_skinnedHeight = height;
    if (known && m_listView) m_listView->ColumnsChanged();
}

bool TKQListHeader::Skinned() const {
    return m_skinItem && m_listView && m_listView->OwnerDrawHeader();
}

int TKQListHeader::LayoutHeight() const {
    const int wanted = m_listView ? m_listView->HeaderHeight() : -1;
    if (wanted >= 0) return wanted;
    const TSkinItemPart* part = Skinned() ? m_skinItem->GetPartByIndex(0) : nullptr;
    const TSkinItemState* state = part ? part->GetState(0) : nullptr;
    return state ? state->GetHeight() : kSystemHeaderHeight;
}

void TKQListHeader::Place(const TRect& area) {
    SetBounds(area.left, area.top, area.right - area.left, LayoutHeight());
}

// ---- geometry ----

int TKQListHeader::ShownWidth(int index) const {
    return m_listView->Columns()->ShownWidth(index);
}

TRect TKQListHeader::SectionRect(int index) const {
    const TKQListColumns* columns = m_listView ? m_listView->Columns() : nullptr;
    if (!columns || index < 0 || index >= columns->Count()) return TRect{0, 0, 0, 0};
    int left = -m_listView->HorzScrollPos();
    // With widths 100, 50 and 80 and a scroll position of 30, section 1 runs from 70 to 120.
    for (int before = 0; before < index; ++before) left += ShownWidth(before);
    return TRect{left, 0, left + ShownWidth(index), Height()};
}

int TKQListHeader::ColumnAt(int x) const {
    const TKQListColumns* columns = m_listView ? m_listView->Columns() : nullptr;
    if (!columns) return -1;
    int left = -m_listView->HorzScrollPos();
    for (int index = 0; index < columns->Count(); ++index) {
        const int right = left + ShownWidth(index);
        // Both ends count, so the edge shared by two sections belongs to the left one.
        if (x >= left && x <= right) return index;
        left = right;
    }
    return -1;
}

int TKQListHeader::DividerAt(int x) const {
    const TKQListColumns* columns = m_listView ? m_listView->Columns() : nullptr;
    if (!columns) return -1;
    int found = -1;
    int nearest = kDividerGrip;
    int right = -m_listView->HorzScrollPos();
    for (int index = 0; index < columns->Count(); ++index) {
        right += ShownWidth(index);
        const int distance = std::abs(x - right);
        // On equal distance the later column wins. A column of width 0 ends where its neighbour on
        // the left does, so this is what lets the user grip it and pull it open again.
        if (distance <= nearest) {
            found = index;
            nearest = distance;
        }
    }
    return found;
}

TCursor TKQListHeader::CursorAt(int x, int y) const {
    if (Tracking()) return crHSplit;
    if (y < 0 || y >= Height() || !m_listView || !m_listView->AllowColumnResize()) return crDefault;
    return DividerAt(x) >= 0 ? crHSplit : crDefault;
}

// ---- painting ----

void TKQListHeader::Paint() {
    PaintHeader(Canvas()->Handle());
}

void TKQListHeader::PaintHeader(HDC dc) {
    if (!m_listView) return;
    m_headerCanvas->SetHandle(dc);
    TCanvas* canvas = m_headerCanvas.get();
    const TRect header{0, 0, Width(), Height()};
    if (!Skinned()) {
        // The plain header's background: the button face under the raised sections.
        canvas->Brush().SetStyle(bsSolid);
        canvas->Brush().SetColor(clBtnFace);
        canvas->FillRect(header);
    }
    const TKQListColumns* columns = m_listView->Columns();
    const int count = columns ? columns->Count() : 0;
    if (count == 0) {
        // No sections: the whole header is the part after the last one.
        DrawSectionBack(canvas, header, false, false);
    }
    for (int index = 0; index < count; ++index) {
        DrawHeaderSection(canvas, index, SectionRect(index), header, index == 0,
                          index == count - 1);
    }
    if (m_columnDrag) {
        // Where the dragged column would go.
        const int x = EdgeX(NearestEdge(m_dragX));
        canvas->Brush().SetStyle(bsSolid);
        canvas->Brush().SetColor(clHighlight);
        canvas->FillRect(TRect{x - 1, header.top, x + 1, header.bottom});
    }
    // The canvas outlives this call and the device context is the caller's, so the handle is let
    // go here; an early return added above would skip this.
    m_headerCanvas->SetHandle(nullptr);
}

void TKQListHeader::DrawHeaderSection(TCanvas* canvas, int index, const TRect& section,
                                      const TRect& header, bool first, bool last) {
    // The skin state drawn for the section before has put its own font on the canvas, so the
    // header's font is set anew each time.
    canvas->Font().Assign(Font());
    DrawSectionBack(canvas, section, index == m_hot, index == m_pressed);
    DrawCaption(canvas, m_listView->Columns()->Items(index), section);
    if (last && section.right < header.right) {
        DrawSectionBack(canvas, TRect{section.right, header.top, header.right, header.bottom},
                        false, false);
    }
    // A divider ends at the given x and so lies over the end of the section before, which must be
    // painted already. That is why the sections are drawn from left to right and the dividers
    // after the backgrounds.
    if (!first) DrawDivider(canvas, section.left, section);
    if (last) DrawDivider(canvas, section.right, section);
}

void TKQListHeader::DrawSectionBack(TCanvas* canvas, const TRect& rect, bool hot, bool pressed) {
    TSkinItemPart* part = Skinned() ? m_skinItem->GetPartByIndex(0) : nullptr;
    TSkinItemState* state = part ? part->SelectState(true, hot, false, pressed) : nullptr;
    if (state) {
        state->Draw(canvas, rect);
        // The caption drawn next takes its font and colour from here, so the background has to
        // come first.
        state->Font.ApplyTo(canvas->Font());
        return;
    }
    TRect edge = rect;
    DrawEdge(canvas->Handle(), &edge, EDGE_RAISED, BF_RECT | BF_ADJUST);
}

void TKQListHeader::DrawCaption(TCanvas* canvas, TKQListColumn* column, const TRect& section) {
    const QString& caption = column->Caption();
    if (caption.isEmpty()) return;
    TRect text = section;
    UINT flags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    switch (column->Alignment()) {
        case taLeftJustify:
            text.left += kCaptionInset;
            flags |= DT_LEFT;
            break;
        case taRightJustify:
            text.right -= kCaptionInset;
            flags |= DT_RIGHT;
            break;
        case taCenter:
            flags |= DT_CENTER;
            break;
    }
    // DrawText works on the device context itself, so the font and colour are put there by hand,
    // with system colours turned into plain RGB first.
    const HDC dc = canvas->Handle();
    SelectObject(dc, canvas->Font().Handle());
    SetTextColor(dc, ColorToRGB(canvas->Font().Color()));
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, reinterpret_cast<const WCHAR*>(caption.utf16()), int(caption.size()), &text,
             flags);
}

void TKQListHeader::DrawDivider(TCanvas* canvas, int right, const TRect& section) {
    TSkinItemPart* part = Skinned() ? m_skinItem->GetPartByIndex(1) : nullptr;
    TSkinItemState* state = part ? part->GetState(0) : nullptr;
    if (!state) return;
    state->Draw(canvas, TRect{right - state->GetWidth(), section.top, right, section.bottom});
}

// ---- mouse ----

void TKQListHeader::SetHot(int index) {
    if (index == m_hot) return;
    m_hot = index;
    // Only a skin has a hot look.
    if (Skinned()) InvalidateHeader();
}

void TKQListHeader::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !m_listView) return;
    // The grip reaches into the sections on both sides, so the divider is asked first; with
    // resizing off, a press there does nothing, not even sort.
    const int divider = DividerAt(x);
    if (divider >= 0) {
        if (!m_listView->AllowColumnResize()) return;
        if (shift & ssDouble) return FitColumn(divider);
        m_tracking = divider;
        m_trackStartX = x;
        m_trackStartWidth = ShownWidth(divider);
        return;
    }
    const int column = ColumnAt(x);
    if (column < 0) return;
    m_pressed = column;
    m_pressX = x;
    m_columnDrag = false;
    InvalidateHeader();
}

void TKQListHeader::MouseMove(TShiftState shift, int x, int y) {
    TCustomControl::MouseMove(shift, x, y);
    if (!m_listView) return;
    if (!(shift & ssLeft)) {
        // The button came up elsewhere (the capture was taken away): the drag is over.
        EndPress();
    }
    if (Tracking()) {
        // Reckoned from the start of the drag, not from the last move, so limits met on the way
        // leave no drift: pressed at 100 on a width of 80, x 130 gives 110 and x 10 gives 0.
        m_listView->Columns()
            ->Items(m_tracking)
            ->SetWidth(std::max(0, m_trackStartWidth + x - m_trackStartX));
        return;
    }
    if (m_pressed >= 0 && m_listView->FullDrag() &&
        (m_columnDrag || std::abs(x - m_pressX) > Mouse->DragThreshold())) {
        m_columnDrag = true;
        m_dragX = x;
        InvalidateHeader();
    }
    SetHot(DividerAt(x) >= 0 ? -1 : ColumnAt(x));
}

void TKQListHeader::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (!m_listView) return;
    if (button == mbRight) {
        const int column = ColumnAt(x);
        if (column >= 0) {
            m_listView->ColRightClick(m_listView->Columns()->Items(column), TPoint{x, y});
        }
        return;
    }
    if (button != mbLeft) return;
    if (Tracking()) {
        // The end of the drag: the width within the column's limits.
        TKQListColumn* column = m_listView->Columns()->Items(m_tracking);
        int width = std::max(0, m_trackStartWidth + x - m_trackStartX);
        if (column->MaxWidth() > 0) width = std::min(width, column->MaxWidth());
        column->SetWidth(std::max(width, column->MinWidth()));
        m_tracking = -1;
        return;
    }
    const int pressed = m_pressed;
    m_pressed = -1;
    InvalidateHeader();
    if (pressed < 0) return;
    if (m_columnDrag) {
        m_columnDrag = false;
        return DropColumn(pressed, x);
    }
    // Just x is compared, so a release above or below the section still counts as a click.
    if (ColumnAt(x) != pressed || !m_listView->ColumnClick()) return;
    TKQListColumn* column = m_listView->Columns()->Items(pressed);
    m_listView->Columns()->SortByColumn(column);
    // The view hears of the click after the marks are set, so it can read the new sort direction
    // from the column.
    m_listView->ColClick(column);
}

// Widths already set by a resize stay, while a column move is dropped, because the order changes
// just in MouseUp.
void TKQListHeader::EndPress() {
    m_tracking = -1;
    m_columnDrag = false;
    if (m_pressed < 0) return;
    m_pressed = -1;
    InvalidateHeader();
}

void TKQListHeader::MouseLeave() {
    TCustomControl::MouseLeave();
    SetHot(-1);
}

void TKQListHeader::FitColumn(int index) {
    TKQListColumn* column = m_listView->Columns()->Items(index);
    // The automatic width makes the view work out the width from the contents; that number then
    // replaces it, so the column is a fixed one again and later text changes do not resize it. The
    // second call also applies the limits.
    column->SetWidth(kColumnWidthFitContents);
    column->SetWidth(m_listView->ShownColumnWidth(index));
}

int TKQListHeader::NearestEdge(int x) const {
    int edge = 0;
    int nearest = std::abs(x - SectionRect(0).left);
    for (int index = 0; index < m_listView->Columns()->Count(); ++index) {
        const int distance = std::abs(x - SectionRect(index).right);
        // Edge n lies before column n. Widths 100, 50 and 80 give edges at 0, 100, 150 and 230; x
        // 130 picks edge 2, and x 125, halfway, keeps the earlier edge 1.
        if (distance < nearest) {
            nearest = distance;
            edge = index + 1;
        }
    }
    return edge;
}

int TKQListHeader::EdgeX(int edge) const {
    return edge == 0 ? SectionRect(0).left : SectionRect(edge - 1).right;
}

void TKQListHeader::DropColumn(int from, int x) {
    TKQListColumns* columns = m_listView->Columns();
    const int edge = NearestEdge(x);
    // Taking the column out moves the places after it down by one: dragging column 0 to edge 2
    // puts it at index 1, so tags 0, 1, 2 become 1, 0, 2. The two edges of the column itself give
    // its old place.
    const int to = edge > from ? edge - 1 : edge;
    std::vector<int> order;
    for (int index = 0; index < columns->Count(); ++index) {
        order.push_back(columns->Items(index)->OrderTag());
    }
    const int moved = order[std::size_t(from)];
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, moved);
    columns->ApplyDisplayOrder(order);
    m_listView->ColumnDragged();
}

// ---- messages ----

void TKQListHeader::Dispatch(TMessage& message) {
    // Answered before the base class so that the control's own cursor is not set over the split
    // one; a result of 1 tells Windows that the cursor is done.
    if (message.Family == mfWindow && message.Msg == WM_SETCURSOR &&
        LOWORD(message.LParam) == HTCLIENT) {
        const QPoint point = ScreenToClient(Mouse->CursorPos());
        if (CursorAt(point.x(), point.y()) == crHSplit) {
            ::SetCursor(Screen->Cursors(crHSplit));
            message.Result = 1;
            return;
        }
    }
    TCustomControl::Dispatch(message);
    if (message.Family == mfToolkit && message.Msg == CM_SKINCHANGED) LoadHeaderSkin();
}
