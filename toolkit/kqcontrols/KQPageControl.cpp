/*
 * Implements a tab strip control, a page control built on it, and the sheets that serve as its
 * pages. The base class keeps tabs in m_tabs and the selection in m_tabIndex, and computes tab
 * rectangles afresh through Layout(), which hit testing, alignment and both painters share. The
 * page control keeps all its sheets in m_pages, while m_tabs holds entries only for sheets whose
 * m_tabShowing is set, so page and tab indexes differ once a tab is hidden. User input goes
 * through SelectTabByUser(), which asks before it selects and then notifies. Setting the index or
 * page in code skips that question and the notification.
 */
#include "kqcontrols/KQPageControl.h"

#include <algorithm>

#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Forms.h"
#include "vcl/Handles.h"
#include "vcl/SysUtils.h"

namespace {

constexpr int kRowInset = 2;       // the tab rows start this far in from the edge
constexpr int kDisplayInset = 4;   // the display rectangle lies this far inside the pane
constexpr int kImageGap = 4;       // between a tab's image and its text
constexpr int kTabPadding = 12;    // added to a tab's content length
constexpr int kHeightPadding = 6;  // added to the font height

bool Horizontal(TTabPosition position) {
    return position == tpTop || position == tpBottom;
}

// A negative amount shrinks the rectangle, which is how the display rectangle and the sheet
// borders are made.
TRect Inflated(const TRect& rect, int by) {
    return TRect{rect.left - by, rect.top - by, rect.right + by, rect.bottom + by};
}

// Right and bottom edges are exclusive, so two tabs that share an edge never both claim the same
// point.
bool Contains(const TRect& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

}  // namespace

// ---- TKQCustomTabControl ----

TKQCustomTabControl::TKQCustomTabControl(TComponent* owner)
    : TCustomControl(owner), m_measure(std::make_unique<TBitmap>()) {
    // This bitmap is never shown. Its canvas serves only to measure text, so the layout does not
    // use the control's own canvas.
    m_measure->SetSize(1, 1);
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetTabStop(true);
    SetDoubleBuffered(false);
    SetBounds(0, 0, 289, 193);
    m_skinName.SetSkinName(QStringLiteral("TabControl"));
    LoadSkin();
}

TKQCustomTabControl::~TKQCustomTabControl() = default;

bool TKQCustomTabControl::IsSkinNameStored() const {
    // The default name is compared without regard to case, and a part id other than 0 also counts
    // as a change from the default.
    return m_skinName.ItemName.compare(u"TabControl", Qt::CaseInsensitive) != 0 ||
           m_skinName.PartId != 0;
}

void TKQCustomTabControl::SetSkinName(const QString& value) {
    if (value == SkinName()) return;
    m_skinName.SetSkinName(value);
    m_item = nullptr;
    LoadSkin();
}

// Looks the skin item up again and works out which of its parts is the frame and which holds the
// tabs. Without an engine or a matching item m_item stays null and Paint() takes the classic path.
// It runs on construction, on a name change, after loading and on a skin change.
void TKQCustomTabControl::LoadSkin() {
    TKQSkinEngine* engine = SkinEngine();
    m_item = engine ? engine->FindItem(m_skinName.ItemName) : nullptr;
    m_layoutB = false;
    TSkinItemPart* applied = nullptr;
    if (m_item && !m_item->Parts.empty()) {
        const auto& parts = m_item->Parts;
        // More than two states mark a part as tabs, since DrawTab() needs states 0 to 2. With 3
        // states in part 0 and 1 in part 1, m_layoutB becomes true, so part 0 draws the tabs and
        // part 1 the frame.
        const bool firstHasTabStates = parts.size() >= 2 && parts[0]->StateCount() > 2;
        m_layoutB =
            firstHasTabStates && (parts[1]->StateCount() < 3 ||
                                  parts[1]->Name.compare(u"Frame", Qt::CaseInsensitive) == 0);
        applied = firstHasTabStates ? parts[1].get() : parts[0].get();
    }
    if (applied) applied->ApplyTo(this);
    Invalidate();
    // The children are repainted too, because sheets over a skinned control show its picture as
    // their background.
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->Invalidate();
}

TSkinItemPart* TKQCustomTabControl::FramePart() const {
    return m_item ? m_item->GetPart(m_layoutB ? 1 : 0) : nullptr;
}

TSkinItemPart* TKQCustomTabControl::TabPart() const {
    return m_item ? m_item->GetPart(m_layoutB ? 0 : 1) : nullptr;
}

// Only the skinned painter draws a hot tab differently, so without a skin the index is kept but
// nothing is repainted.
void TKQCustomTabControl::SetHotTab(int index) {
    if (index == m_hotTab) return;
    m_hotTab = index;
    if (m_item) InvalidateTabs();
}

// Accepts -1 for no selection. Other values outside the tabs are ignored, which Layout() relies on
// when it uses m_tabIndex as a subscript. No event is raised here.
void TKQCustomTabControl::SetTabIndex(int value) {
    if (value < -1 || value >= TabCount() || value == m_tabIndex) return;
    m_tabIndex = value;
    // Multi-line rows move so that the selected one lies next to the pane.
    if (m_multiLine) LayoutChanged();
    Invalidate();
}

QString TKQCustomTabControl::TabCaption(int index) const {
    return index >= 0 && index < TabCount() ? m_tabs[index].Caption : QString();
}

bool TKQCustomTabControl::TabHighlighted(int index) const {
    return index >= 0 && index < TabCount() && m_tabs[index].Highlighted;
}

void TKQCustomTabControl::SetTabPosition(TTabPosition value) {
    if (value == m_tabPosition) return;
    m_tabPosition = value;
    LayoutChanged();
}

void TKQCustomTabControl::SetStyle(TTabStyle value) {
    if (value == m_style) return;
    m_style = value;
    Invalidate();
}

void TKQCustomTabControl::SetMultiLine(bool value) {
    if (value == m_multiLine) return;
    m_multiLine = value;
    LayoutChanged();
}

void TKQCustomTabControl::SetTabHeight(int value) {
    value = std::max(value, 0);
    if (value == m_tabHeight) return;
    m_tabHeight = value;
    LayoutChanged();
}

void TKQCustomTabControl::SetTabWidth(int value) {
    value = std::max(value, 0);
    if (value == m_tabWidth) return;
    m_tabWidth = value;
    LayoutChanged();
}

void TKQCustomTabControl::SetOwnerDraw(bool value) {
    if (value == m_ownerDraw) return;
    m_ownerDraw = value;
    Invalidate();
}

void TKQCustomTabControl::SetImages(TCustomImageList* value) {
    if (value == m_images) return;
    // The free notification makes the list report its destruction to Notification(), which then
    // drops the pointer. It has to move along with the pointer whenever the list is replaced.
    if (m_images) m_images->RemoveFreeNotification(this);
    m_images = value;
    if (m_images) m_images->FreeNotification(this);
    LayoutChanged();
}

void TKQCustomTabControl::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == m_images) {
        m_images = nullptr;
        LayoutChanged();
    }
}

void TKQCustomTabControl::InsertTab(int index, const QString& caption) {
    // An index past either end is moved to the nearest valid place, and TabCount() itself appends.
    index = std::clamp(index, 0, TabCount());
    m_tabs.insert(m_tabs.begin() + index, TTab{caption, false});
    // Keeps the same tab selected. With tab 1 selected, inserting at 0 or 1 makes it tab 2, while
    // inserting at 2 leaves it alone. A selection of -1 stays -1.
    if (m_tabIndex >= index) ++m_tabIndex;
    LayoutChanged();
}

void TKQCustomTabControl::DeleteTab(int index) {
    if (index < 0 || index >= TabCount()) return;
    m_tabs.erase(m_tabs.begin() + index);
    // Deleting the selected tab leaves nothing selected. No neighbour is chosen here; the page
    // control picks a successor itself in RemovePage().
    if (m_tabIndex == index)
        m_tabIndex = -1;
    else if (m_tabIndex > index)
        --m_tabIndex;
    if (m_hotTab >= TabCount()) m_hotTab = -1;
    LayoutChanged();
}

void TKQCustomTabControl::SetTabCaption(int index, const QString& caption) {
    if (index < 0 || index >= TabCount() || m_tabs[index].Caption == caption) return;
    m_tabs[index].Caption = caption;
    LayoutChanged();
}

void TKQCustomTabControl::SetTabHighlighted(int index, bool value) {
    if (index < 0 || index >= TabCount() || m_tabs[index].Highlighted == value) return;
    m_tabs[index].Highlighted = value;
    InvalidateTabs();
}

// Any change that can resize or move tabs ends here. The children must be aligned again because
// the display rectangle depends on the number of rows and their height.
void TKQCustomTabControl::LayoutChanged() {
    Invalidate();
    Realign();
}

// ---- layout ----

int TKQCustomTabControl::FontHeight() const {
    // The font is copied before each measurement, so a changed font is picked up without any
    // cached size to reset.
    m_measure->Canvas()->Font().Assign(Font());
    return m_measure->Canvas()->TextHeight(QStringLiteral("0"));
}

int TKQCustomTabControl::TextWidth(const QString& text) const {
    m_measure->Canvas()->Font().Assign(Font());
    return m_measure->Canvas()->TextWidth(text);
}

bool TKQCustomTabControl::ShowsImage(int imageIndex) const {
    return m_images && imageIndex >= 0 && imageIndex < m_images->Count();
}

// A fixed tab width overrides the content. Otherwise a caption 30 wide with a 16 wide image list
// gives 30 + 12 + 16 + 4 = 62.
int TKQCustomTabControl::TabLength(int index) const {
    if (m_tabWidth > 0) return m_tabWidth;
    int length = TextWidth(m_tabs[index].Caption) + kTabPadding;
    // The image question is asked of the control as it paints; the layout only needs to know
    // whether an image list gives the tab room for one.
    if (m_images) length += m_images->Width() + kImageGap;
    return length;
}

// Computes every tab rectangle from the current size, font and settings. Nothing is cached, so
// callers that need several rectangles should keep one result. With no tabs it returns early with
// no rectangles. For side tabs the row height is measured across the control and the tab length
// runs downwards.
TKQCustomTabControl::TLayout TKQCustomTabControl::Layout() const {
    TLayout layout;
    const int count = TabCount();
    if (count == 0) return layout;
    layout.RowHeight = m_tabHeight > 0 ? m_tabHeight : FontHeight() + kHeightPadding;
    const bool horizontal = Horizontal(m_tabPosition);
    const int extent = horizontal ? Width() : Height();
    // Positions along the row and the row of each tab.
    std::vector<int> starts(count), lengths(count), rows(count);
    int along = kRowInset;
    int row = 0;
    for (int i = 0; i < count; ++i) {
        lengths[i] = TabLength(i);
        // The first tab of a row never wraps, so a tab longer than the control still gets a place
        // and no row is left empty. With an extent of 100 and lengths of 40, tabs start at 2 and
        // 42; a third would end at 122, past 98, so it opens row 1 at 2.
        if (m_multiLine && along > kRowInset && along + lengths[i] > extent - kRowInset) {
            ++row;
            along = kRowInset;
        }
        starts[i] = along;
        rows[i] = row;
        along += lengths[i];
    }
    layout.Rows = row + 1;
    // Row 0 lies at the edge; the selected tab's row is moved next to the pane, the rows after
    // it following round.
    const int selectedRow = m_tabIndex >= 0 ? rows[m_tabIndex] : layout.Rows - 1;
    const int h = layout.RowHeight;
    layout.Rects.resize(count);
    for (int i = 0; i < count; ++i) {
        // Band 0 is at the outer edge and band Rows - 1 touches the pane. With three rows and row
        // 0 selected, row 0 gets 5 % 3 = 2, row 1 gets 6 % 3 = 0 and row 2 gets 7 % 3 = 1. With no
        // selection the last row counts as selected, so each row keeps its own number.
        const int band = (rows[i] - selectedRow + layout.Rows - 1 + layout.Rows) % layout.Rows;
        const int a0 = starts[i], a1 = starts[i] + lengths[i];
        TRect& r = layout.Rects[i];
        switch (m_tabPosition) {
            case tpTop:
                r = TRect{a0, kRowInset + band * h, a1, kRowInset + (band + 1) * h};
                break;
            case tpBottom:
                // Bands are counted inwards from the far edge here, so band 0 is the lowest row.
                r = TRect{a0, Height() - kRowInset - (band + 1) * h, a1,
                          Height() - kRowInset - band * h};
                break;
            case tpLeft:
                r = TRect{kRowInset + band * h, a0, kRowInset + (band + 1) * h, a1};
                break;
            case tpRight:
                r = TRect{Width() - kRowInset - (band + 1) * h, a0, Width() - kRowInset - band * h,
                          a1};
                break;
        }
    }
    return layout;
}

TRect TKQCustomTabControl::TabRect(int index) const {
    if (index < 0 || index >= TabCount()) return TRect{0, 0, 0, 0};
    return Layout().Rects[index];
}

// Returns the first tab that contains the point, or -1 for the gaps, the pane and an empty strip.
int TKQCustomTabControl::IndexOfTabAt(int x, int y) const {
    const TLayout layout = Layout();
    for (int i = 0; i < int(layout.Rects.size()); ++i)
        if (Contains(layout.Rects[i], x, y)) return i;
    return -1;
}

int TKQCustomTabControl::RowCount() const {
    return TabCount() == 0 ? 0 : Layout().Rows;
}

// The area left for children. With one row of height 20 on top of a control 193 high, the strip
// takes 22, so the area runs from 26 to 189. Painters inflate it by kDisplayInset to get back to
// the pane's outline.
TRect TKQCustomTabControl::DisplayRect() const {
    const TLayout layout = Layout();
    const int strip = layout.Rows == 0 ? 0 : kRowInset + layout.Rows * layout.RowHeight;
    TRect rect{0, 0, Width(), Height()};
    switch (m_tabPosition) {
        case tpTop:
            rect.top += strip;
            break;
        case tpBottom:
            rect.bottom -= strip;
            break;
        case tpLeft:
            rect.left += strip;
            break;
        case tpRight:
            rect.right -= strip;
            break;
    }
    rect = Inflated(rect, -kDisplayInset);
    // In a control too small for its tabs the sides would cross over, so the rectangle collapses
    // to an empty one instead.
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    return rect;
}

// Derived back from the display rectangle. For a strip of 22 in a height of 193, dh is 163 and the
// top strip ends at 193 - 163 - 5 = 25. That leaves 3 pixels beyond the row, enough for the
// selected tab, which is painted 2 pixels larger.
TRect TKQCustomTabControl::TabStripRect() const {
    const TRect display = DisplayRect();
    const int dw = display.right - display.left;
    const int dh = display.bottom - display.top;
    switch (m_tabPosition) {
        case tpTop:
            return TRect{0, 0, Width(), Height() - dh - 5};
        case tpBottom:
            return TRect{0, dh - 5, Width(), Height()};
        case tpLeft:
            return TRect{0, 0, Width() - dw - 5, Height()};
        case tpRight:
            return TRect{dw - 5, 0, Width(), Height()};
    }
    return TRect{0, 0, 0, 0};
}

void TKQCustomTabControl::InvalidateTabs() {
    InvalidateRect(TabStripRect());
}

void TKQCustomTabControl::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    // The inherited result is replaced, so a sheet aligned to the client area fills exactly the
    // display rectangle.
    rect = DisplayRect();
}

// ---- selection ----

bool TKQCustomTabControl::CanChange() {
    // Starts as true, so a control without a handler may always change.
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

void TKQCustomTabControl::Change() {
    if (OnChange) OnChange(this);
}

bool TKQCustomTabControl::CanShowTab(int) {
    return true;
}

int TKQCustomTabControl::GetImageIndex(int tabIndex) {
    // Without a handler, each tab shows the image that has its own index.
    int index = tabIndex;
    if (OnGetImageIndex) OnGetImageIndex(this, tabIndex, index);
    return index;
}

// The path shared by mouse and arrow keys. Range, current tab and CanShowTab() are checked before
// CanChange(), so OnChanging is asked only about a change that can go ahead. The notification
// follows once the index is set.
bool TKQCustomTabControl::SelectTabByUser(int index) {
    if (index < 0 || index >= TabCount() || index == m_tabIndex || !CanShowTab(index)) return false;
    if (!CanChange()) return false;
    SetTabIndex(index);
    Change();
    return true;
}

// ---- input ----

void TKQCustomTabControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    const int index = IndexOfTabAt(x, y);
    if (index < 0) return;
    // Focus is taken before the tab changes. Once it rests on the tab control, ChangeActivePage()
    // no longer finds it inside the old page and leaves it where it is.
    if (TabStop() && CanFocus() && !Focused()) SetFocus();
    SelectTabByUser(index);
}

void TKQCustomTabControl::MouseMove(TShiftState shift, int x, int y) {
    TCustomControl::MouseMove(shift, x, y);
    SetHotTab(IndexOfTabAt(x, y));
}

void TKQCustomTabControl::MouseLeave() {
    TCustomControl::MouseLeave();
    SetHotTab(-1);
}

void TKQCustomTabControl::KeyDown(WORD& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    int step = 0;
    if (key == VK_LEFT || key == VK_UP) step = -1;
    if (key == VK_RIGHT || key == VK_DOWN) step = 1;
    if (step == 0 || m_tabIndex < 0) return;
    // The selection does not wrap: a step before the first or past the last tab is refused. The
    // key is consumed even then, so it does nothing else.
    SelectTabByUser(m_tabIndex + step);
    key = 0;
}

void TKQCustomTabControl::Loaded() {
    TCustomControl::Loaded();
    LoadSkin();
}

void TKQCustomTabControl::CreateWnd() {
    TCustomControl::CreateWnd();
    // The low word holds the action and the high word the flags. The message needs a window
    // handle, so it follows the inherited call.
    Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
}

void TKQCustomTabControl::Dispatch(TMessage& message) {
    TCustomControl::Dispatch(message);
    if (message.Family == mfWindow && message.Msg == WM_GETDLGCODE) {
        // Asks the dialog manager to pass arrow keys on, without which KeyDown() would not see
        // them. The inherited call has run already, so its flags are kept and this one is added.
        message.Result |= DLGC_WANTARROWS;
        return;
    }
    if (message.Family == mfToolkit) {
        if (message.Msg == CM_SKINCHANGED) LoadSkin();
        return;
    }
    // Row height and tab lengths are measured from the font, so a new font means a new layout.
    if (message.Family == mfWindow && message.Msg == CM_FONTCHANGED) LayoutChanged();
}

// ---- painting ----

void TKQCustomTabControl::Paint() {
    if (m_item)
        PaintSkin();
    else
        PaintClassic();
}

void TKQCustomTabControl::PaintSkin() {
    TCanvas* canvas = Canvas();
    const HDC dc = canvas->Handle();
    if (m_tabIndex >= 0) {
        const TRect tab = TabRect(m_tabIndex);
        const int saved = SaveDC(dc);
        // The selected tab's area is cut out so that the frame's border does not show beneath it.
        // The offsets match those PaintTabs() gives a tab in a single row. The saved state has to
        // be restored before the tabs are drawn, or the selected one would be clipped away.
        ExcludeClipRect(dc, tab.left - 2, tab.top - 2, tab.right - 2, tab.bottom + 2);
        PaintFrame();
        RestoreDC(dc, saved);
    } else {
        PaintFrame();
    }
    PaintTabs();
}

void TKQCustomTabControl::PaintFrame() {
    TSkinItemPart* part = FramePart();
    TSkinItemState* state = part ? part->GetState(0) : nullptr;
    if (!state) return;
    // Takes back the display inset to get the pane, which is then cut by one pixel on the side
    // facing the tabs.
    TRect rect = Inflated(DisplayRect(), kDisplayInset);
    switch (m_tabPosition) {
        case tpTop:
            rect.top += 1;
            break;
        case tpBottom:
            rect.bottom -= 1;
            break;
        case tpLeft:
            rect.left += 1;
            break;
        case tpRight:
            rect.right -= 1;
            break;
    }
    if (rect.bottom - rect.top < 3) return;
    state->Draw(Canvas(), rect);
}

void TKQCustomTabControl::PaintTabs() {
    const TLayout layout = Layout();
    const int count = int(layout.Rects.size());
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i) order[i] = i;
    // Rows are painted from top to bottom, so where tabs overlap by a few pixels the lower row
    // covers the upper one.
    if (m_multiLine)  // stable: equal tops keep their order
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return layout.Rects[a].top < layout.Rects[b].top; });
    for (const int i : order) {
        const TRect& r = layout.Rects[i];
        // Each tab is moved 2 pixels back along the strip and grown by 2 above and below. Tabs at
        // 2 to 42 and 42 to 82 are drawn at 0 to 40 and 40 to 80. With multiple lines the right
        // edge stays, so neighbours overlap by 2.
        const TRect widened{r.left - 2, r.top - 2, m_multiLine ? r.right : r.right - 2,
                            r.bottom + 2};
        DrawTab(i, widened, i == m_tabIndex);
    }
}

void TKQCustomTabControl::DrawTab(int index, const TRect& rect, bool active) {
    TCanvas* canvas = Canvas();
    TSkinItemPart* part = TabPart();
    // State 2 is the selected tab, 1 the hot one and 0 the rest. Being selected wins over being
    // hot.
    const int stateIndex = active ? 2 : index == m_hotTab ? 1 : 0;
    TSkinItemState* state = part ? part->GetState(stateIndex) : nullptr;
    if (state) state->Draw(canvas, rect);
    // An owner-drawn tab still gets its skin background first; the handler replaces only the image
    // and text.
    if (m_ownerDraw) {
        DoDrawTab(index, rect, active);
        return;
    }
    canvas->Font().Assign(Font());
    if (state) {
        // The control's font is the base, and the skin changes only what it specifies: clNone
        // means no colour of its own.
        if (state->Font.Color != clNone) canvas->Font().SetColor(state->Font.Color);
        if (state->Font.StyleSet) canvas->Font().SetStyle(state->Font.Style);
    }
    DrawTabContent(index, rect);
}

void TKQCustomTabControl::DoDrawTab(int index, const TRect& rect, bool active) {
    if (OnDrawTab) OnDrawTab(this, index, rect, active);
}

void TKQCustomTabControl::DrawTabContent(int index, const TRect& rect) {
    TCanvas* canvas = Canvas();
    // Two pixels are taken off at the outer side, which moves the centred content one pixel
    // towards the pane.
    TRect text = rect;
    switch (m_tabPosition) {
        case tpTop:
            text.top += 2;
            break;
        case tpBottom:
            text.bottom -= 2;
            break;
        case tpLeft:
            text.left += 2;
            break;
        case tpRight:
            text.right -= 2;
            break;
    }
    const QString caption = TabCaption(index);
    const TSize extent = canvas->TextExtent(caption);
    // The image is asked for only if there is a list. An index outside the list, such as -1, shows
    // no image and leaves no gap.
    const int imageIndex = m_images ? GetImageIndex(index) : -1;
    const bool image = ShowsImage(imageIndex);
    const int imageWidth = image ? m_images->Width() : 0;
    const int imageHeight = image ? m_images->Height() : 0;
    const int gap = image ? kImageGap : 0;
    const int width = text.right - text.left;
    const int height = text.bottom - text.top;
    canvas->Brush().SetStyle(bsClear);
    // Side tabs centre the same way; their text is not turned.
    const int x = text.left + (width - (extent.cx + imageWidth + gap)) / 2;
    if (image) m_images->Draw(canvas, x, text.top + (height - imageHeight) / 2, imageIndex);
    canvas->TextOut(x + imageWidth + gap, text.top + (height - extent.cy) / 2, caption);
}

// Draws without a skin using the system's edges. Only the tsTabs style has a pane and tabs open on
// one side; in the other styles the selected tab looks pressed in, and unselected ones get a
// raised edge only with tsButtons.
void TKQCustomTabControl::PaintClassic() {
    TCanvas* canvas = Canvas();
    const HDC dc = canvas->Handle();
    const TLayout layout = Layout();
    const bool tabs = m_style == tsTabs;
    if (tabs) {
        TRect pane = Inflated(DisplayRect(), kDisplayInset);
        DrawEdge(dc, &pane, EDGE_RAISED, BF_RECT);
    }
    // The side of a tab that joins the pane is left open.
    UINT sides = BF_RECT;
    switch (m_tabPosition) {
        case tpTop:
            sides = BF_LEFT | BF_TOP | BF_RIGHT;
            break;
        case tpBottom:
            sides = BF_LEFT | BF_BOTTOM | BF_RIGHT;
            break;
        case tpLeft:
            sides = BF_LEFT | BF_TOP | BF_BOTTOM;
            break;
        case tpRight:
            sides = BF_TOP | BF_RIGHT | BF_BOTTOM;
            break;
    }
    const int count = int(layout.Rects.size());
    // The selected tab last: it is larger and covers the pane's edge under it.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count; ++i) {
            const bool active = i == m_tabIndex;
            // The first pass takes the unselected tabs and the second the selected one. With no
            // selection the second pass draws nothing.
            if (active != (pass == 1)) continue;
            TRect r = layout.Rects[i];
            if (tabs && active) r = Inflated(r, 2);
            canvas->Brush().SetStyle(bsSolid);
            canvas->Brush().SetColor(TabHighlighted(i) ? clHighlight : Color());
            canvas->FillRect(r);
            if (tabs)
                DrawEdge(dc, &r, EDGE_RAISED, sides);
            else if (active)
                DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
            else if (m_style == tsButtons)
                DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
            if (m_ownerDraw) {
                DoDrawTab(i, r, active);
                continue;
            }
            canvas->Font().Assign(Font());
            if (TabHighlighted(i)) canvas->Font().SetColor(clHighlightText);
            DrawTabContent(i, r);
        }
}

// ---- TKQTabSheet ----

TKQTabSheet::TKQTabSheet(TComponent* owner) : TWinControl(owner) {
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetAlign(alClient);
    // A sheet starts hidden and is shown by ChangeActivePage() when it becomes the active page.
    SetVisible(false);
}

TKQTabSheet::~TKQTabSheet() {
    // Leaves the list while the sheet's own fields still exist, because RemovePage() reads and
    // resets them.
    if (m_pageControl) m_pageControl->RemovePage(this);
}

void TKQTabSheet::SetPageControl(TKQPageControl* value) {
    if (value == m_pageControl) return;
    if (m_pageControl) m_pageControl->RemovePage(this);
    // The base version is called by name, since this class's SetParent() would lead back here. The
    // old control has released the sheet by now, and the new one lists it only after it has become
    // the parent.
    TWinControl::SetParent(value);
    if (value) value->InsertPage(this);
}

// Makes setting a parent and setting a page control the same thing, so a sheet cannot sit in a
// page control without being listed. Any other parent takes it out of the list.
void TKQTabSheet::SetParent(TWinControl* parent) {
    if (auto* pages = dynamic_cast<TKQPageControl*>(parent)) {
        SetPageControl(pages);
        return;
    }
    if (m_pageControl) m_pageControl->RemovePage(this);
    TWinControl::SetParent(parent);
}

int TKQTabSheet::PageIndex() const {
    if (!m_pageControl) return -1;
    const auto& pages = m_pageControl->m_pages;
    return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TKQTabSheet::SetPageIndex(int value) {
    if (!m_pageControl) return;
    const int last = m_pageControl->PageCount() - 1;
    // The limit is the last index, not the count, because MovePage() removes the sheet before it
    // inserts it again.
    if (value < 0 || value > last)
        throw EListError(
            Format(u"%d is an invalid PageIndex value.  PageIndex must be between 0 and %d",
                   {value, last}));
    m_pageControl->MovePage(this, value);
}

// Counts the sheets with a tab ahead of this one. With A, B and C where B has no tab, C has page
// index 2 but tab index 1. It goes by m_tabShowing, which tells whether the tab exists in m_tabs,
// and not by m_tabVisible, which is the wanted state.
int TKQTabSheet::TabIndex() const {
    if (!m_tabShowing || !m_pageControl) return -1;
    int index = 0;
    for (const TKQTabSheet* page : m_pageControl->m_pages) {
        if (page == this) return index;
        if (page->m_tabShowing) ++index;
    }
    return -1;
}

void TKQTabSheet::SetTabVisible(bool value) {
    if (value == m_tabVisible) return;
    m_tabVisible = value;
    if (m_pageControl) m_pageControl->UpdateTab(this);
}

void TKQTabSheet::SetHighlighted(bool value) {
    // While the form is being read the value is only stored, and TKQPageControl::Loaded() applies
    // it. Later a page control is required. If the tab is hidden, the index of -1 is ignored and
    // UpdateTab() applies the stored value when the tab returns.
    if (!(ComponentState() & (csReading | csLoading))) {
        if (!m_pageControl)
            throw EInvalidOperation(QStringLiteral("PageControl must first be assigned"));
        m_pageControl->SetTabHighlighted(TabIndex(), value);
    }
    m_highlighted = value;
}

void TKQTabSheet::SetImageIndex(int value) {
    if (value == m_imageIndex) return;
    m_imageIndex = value;
    // A repaint is enough, because the room for an image depends on the list and not on the index.
    if (m_pageControl && m_tabShowing) m_pageControl->InvalidateTabs();
}

void TKQTabSheet::SetBorderWidth(int value) {
    value = std::max(value, 0);
    if (value == m_borderWidth) return;
    m_borderWidth = value;
    Realign();
    Invalidate();
}

void TKQTabSheet::AdjustClientRect(TRect& rect) {
    TWinControl::AdjustClientRect(rect);
    rect = Inflated(rect, -m_borderWidth);
}

void TKQTabSheet::Dispatch(TMessage& message) {
    if (message.Family == mfWindow) switch (message.Msg) {
            case WM_ERASEBKGND:
                // Over a skinned page control the sheet shows the control's picture.
                if (m_pageControl && m_pageControl->SkinItem()) {
                    PaintParentBackground(reinterpret_cast<HDC>(message.WParam));
                    // A result of 1 tells Windows that the background has been erased, so it is
                    // not filled again.
                    message.Result = 1;
                    return;
                }
                break;
            case CM_TEXTCHANGED:
                TWinControl::Dispatch(message);
                // A sheet without a tab needs no update here, as UpdateTab() reads the caption
                // when it inserts the tab.
                if (m_pageControl && m_tabShowing)
                    m_pageControl->SetTabCaption(TabIndex(), Caption());
                return;
            case CM_ENABLEDCHANGED:
                TWinControl::Dispatch(message);
                if (m_pageControl) m_pageControl->InvalidateTabs();
                return;
            case CM_VISIBLECHANGED:
                TWinControl::Dispatch(message);
                // Pages shown or hidden while their owner tears them down tell nobody: the
                // handlers' objects may be half destroyed by then.
                if (ComponentState() & csDestroying) return;
                // WParam is nonzero when the sheet is shown and zero when it is hidden.
                if (message.WParam ? bool(OnShow) : bool(OnHide))
                    (message.WParam ? OnShow : OnHide)(this);
                return;
            default:
                break;
        }
    TWinControl::Dispatch(message);
}

// ---- TKQPageControl ----

TKQPageControl::TKQPageControl(TComponent* owner) : TKQCustomTabControl(owner) {
    // Runs once, with the first page control created, so that sheets can be found by class name
    // when a form is read.
    static const bool registered = [] {
        RegisterClasses({ClassOf<TKQTabSheet>()});
        return true;
    }();
    (void)registered;
    // Only pages are placed in a page control.
    SetControlStyle(ControlStyle() & ~csAcceptsControls);
}

TKQPageControl::~TKQPageControl() {
    // The sheets are detached first. A sheet destroyed after this finds no page control and so
    // does not call RemovePage() on an object that is going away.
    for (TKQTabSheet* page : m_pages) {
        page->m_pageControl = nullptr;
        page->m_tabShowing = false;
    }
    m_pages.clear();
    m_activePage = nullptr;
}

TKQTabSheet* TKQPageControl::Pages(int index) const {
    return index >= 0 && index < PageCount() ? m_pages[index] : nullptr;
}

int TKQPageControl::ActivePageIndex() const {
    return m_activePage ? m_activePage->PageIndex() : -1;
}

void TKQPageControl::SetActivePageIndex(int value) {
    SetActivePage(Pages(value));
}

// The reverse of TKQTabSheet::TabIndex(). With A, B and C where B has no tab, tab 1 is page 2. It
// returns -1 if no such tab exists.
int TKQPageControl::PageIndexOfTab(int tabIndex) const {
    if (tabIndex < 0) return -1;
    int tab = 0;
    for (int i = 0; i < PageCount(); ++i) {
        if (!m_pages[i]->m_tabShowing) continue;
        if (tab == tabIndex) return i;
        ++tab;
    }
    return -1;
}

// Walks up the parents from the focused control, so the control itself counts as inside. If the
// focus is in no control of the toolkit the answer is false.
bool TKQPageControl::FocusInside(const TWinControl* control) const {
    TWinControl* focused = FindControl(GetFocus());
    for (const TControl* c = focused; c; c = c->Parent())
        if (c == control) return true;
    return false;
}

// Swaps the visible sheet. Whether the focus is inside the old page is found out before anything
// is hidden, and the new page is shown before the old one goes, so the pane is not bare in
// between.
void TKQPageControl::ChangeActivePage(TKQTabSheet* page) {
    if (page == m_activePage) return;
    TKQTabSheet* old = m_activePage;
    const bool focusLeaves = old && FocusInside(old);
    if (page) {
        page->BringToFront();
        page->SetVisible(true);
    }
    m_activePage = page;
    if (old) old->SetVisible(false);
    if (focusLeaves) {
        // If the focus was in the old page it goes to the first tab stop in the new one, or to the
        // page control itself if there is none.
        TWinControl* first = page ? page->FindNextControl(nullptr, true, true, false) : nullptr;
        if (first)
            first->SetFocus();
        else if (CanFocus())
            SetFocus();
    }
}

// The central setter for pages. A sheet of another control is ignored, and null clears both page
// and tab. A page whose tab is hidden can be active; its tab index of -1 then leaves no tab
// selected.
void TKQPageControl::SetActivePage(TKQTabSheet* page) {
    if (page && page->PageControl() != this) return;
    // While the flag is set, SetTabIndex() moves only the tab and does not call back into here.
    // The guard resets it on every way out, including an exception.
    m_settingActivePage = true;
    struct TGuardEnd {
        bool& flag;
        ~TGuardEnd() { flag = false; }
    } end{m_settingActivePage};
    ChangeActivePage(page);
    // Switching pages can run OnShow and OnHide handlers. If one of them chose another page, that
    // page's tab must stay selected, so the index is set only if this page is still active.
    if (!page)
        TKQCustomTabControl::SetTabIndex(-1);
    else if (m_activePage == page)
        TKQCustomTabControl::SetTabIndex(page->TabIndex());
}

void TKQPageControl::SetTabIndex(int value) {
    TKQCustomTabControl::SetTabIndex(value);
    if (m_settingActivePage) return;
    // An index without a page, such as -1, leaves the active page as it is.
    if (TKQTabSheet* page = Pages(PageIndexOfTab(value))) SetActivePage(page);
}

void TKQPageControl::UpdateActivePage() {
    // With no tab selected nothing happens, which keeps an active page whose tab is hidden.
    if (TabIndex() >= 0) SetActivePage(Pages(PageIndexOfTab(TabIndex())));
}

void TKQPageControl::Change() {
    UpdateActivePage();
    TKQCustomTabControl::Change();
}

// A disabled sheet keeps its tab, but the user cannot select it.
bool TKQPageControl::CanShowTab(int index) {
    TKQTabSheet* page = Pages(PageIndexOfTab(index));
    return page && page->Enabled();
}

int TKQPageControl::GetImageIndex(int tabIndex) {
    // A handler takes precedence over the sheet's own image index.
    if (OnGetImageIndex) return TKQCustomTabControl::GetImageIndex(tabIndex);
    TKQTabSheet* page = Pages(PageIndexOfTab(tabIndex));
    return page ? page->ImageIndex() : -1;
}

// Goes round the pages from the current one and tries that one last, so it can return the current
// page if no other fits. Callers must compare the result with the page they passed in.
TKQTabSheet* TKQPageControl::FindNextPage(TKQTabSheet* current, bool goForward,
                                          bool checkTabVisible) const {
    const int count = PageCount();
    if (count == 0) return nullptr;
    int start = current ? current->PageIndex() : -1;
    // The start is chosen so that the first step lands on an end: with three pages, forward goes
    // from 2 to 0 and backward from 0 to 2.
    if (start < 0) start = goForward ? count - 1 : 0;
    int i = start;
    do {
        i = goForward ? (i + 1) % count : (i + count - 1) % count;
        TKQTabSheet* page = m_pages[i];
        if (!checkTabVisible || page->TabVisible()) return page;
    } while (i != start);
    return nullptr;
}

void TKQPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
    TKQTabSheet* page = FindNextPage(m_activePage, goForward, checkTabVisible);
    if (!page || page == m_activePage || !CanChange()) return;
    SetActivePage(page);
    // The page is already set, so the base version is called to raise the event without deriving
    // the page from the tab again.
    TKQCustomTabControl::Change();
}

void TKQPageControl::Loaded() {
    TKQCustomTabControl::Loaded();
    // Applies the highlights that SetHighlighted() could only store while the form was being read.
    for (TKQTabSheet* page : m_pages)
        if (page->m_tabShowing) SetTabHighlighted(page->TabIndex(), page->m_highlighted);
}

void TKQPageControl::Dispatch(TMessage& message) {
    if (message.Family == mfWindow && message.Msg == CM_DIALOGKEY && message.WParam == VK_TAB &&
        GetKeyState(VK_CONTROL) < 0 && FocusInside(this)) {
        SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
        message.Result = 1;
        return;
    }
    TKQCustomTabControl::Dispatch(message);
}

void TKQPageControl::InsertPage(TKQTabSheet* page) {
    // Listing the sheet and setting its back pointer must come before UpdateTab(), because the tab
    // index is worked out from both. The new page does not become active by itself.
    m_pages.push_back(page);
    page->m_pageControl = this;
    UpdateTab(page);
}

void TKQPageControl::RemovePage(TKQTabSheet* page) {
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end()) return;
    const bool wasActive = page == m_activePage;
    TKQTabSheet* next = nullptr;
    if (wasActive) {
        // The successor is looked up while the page is still listed. If the last of three pages is
        // removed, the search wraps to the first with a visible tab. Getting the page itself back
        // means there is no other.
        next = FindNextPage(page, true, true);
        if (next == page) next = nullptr;
        // Cleared now so that the later SetActivePage() does not treat the departing sheet as the
        // old page and try to hide it.
        m_activePage = nullptr;
    }
    if (page->m_tabShowing) {
        // The tab goes before the flag is cleared, since TabIndex() returns -1 once m_tabShowing
        // is false and DeleteTab() would then ignore it.
        DeleteTab(page->TabIndex());
        page->m_tabShowing = false;
    }
    m_pages.erase(std::find(m_pages.begin(), m_pages.end(), page));
    page->m_pageControl = nullptr;
    if (wasActive) SetActivePage(next);
}

// The index is the place in the list after removal: with A, B and C, moving A to 2 gives B, C, A.
// The tab is deleted under the old order and inserted under the new one, so both indexes fit the
// list at that moment.
void TKQPageControl::MovePage(TKQTabSheet* page, int index) {
    const bool showing = page->m_tabShowing;
    if (showing) {
        DeleteTab(page->TabIndex());
        page->m_tabShowing = false;
    }
    m_pages.erase(std::find(m_pages.begin(), m_pages.end(), page));
    m_pages.insert(m_pages.begin() + index, page);
    if (showing) UpdateTab(page);
    // Deleting the tab may have cleared the selection or moved it, so the active page's tab is
    // selected again without switching pages.
    if (page == m_activePage) {
        m_settingActivePage = true;
        TKQCustomTabControl::SetTabIndex(page->TabIndex());
        m_settingActivePage = false;
    }
}

// Brings the tab in line with the wanted m_tabVisible, and does nothing if it already is. Hiding
// the active page's tab clears the selection but leaves the page active and shown.
void TKQPageControl::UpdateTab(TKQTabSheet* page) {
    if (page->m_tabVisible == page->m_tabShowing) return;
    if (page->m_tabVisible) {
        // Set before the insertion because TabIndex() answers only for a showing tab. It counts
        // the showing sheets ahead of this one, which is exactly where the new tab belongs.
        page->m_tabShowing = true;
        InsertTab(page->TabIndex(), page->Caption());
        if (page->m_highlighted) SetTabHighlighted(page->TabIndex(), true);
        if (page == m_activePage) {
            m_settingActivePage = true;
            TKQCustomTabControl::SetTabIndex(page->TabIndex());
            m_settingActivePage = false;
        }
    } else {
        DeleteTab(page->TabIndex());
        page->m_tabShowing = false;
    }
}

void RegisterKQPageControl() {
    RegisterClasses({ClassOf<TKQPageControl>(), ClassOf<TKQTabSheet>()});
}
