/*
 * Draws and runs a list control in four styles (icon, small icon, list and report) without a
 * native list behind it. An item has no stored position: CellRect works it out from the index in
 * content coordinates, ToClient shifts it by the scroll origin and the header band, and ItemRect
 * derives icon and label from that for painting, hit testing, editing and scrolling alike. Mouse
 * and keyboard lead to ChangeItemState, which asks, changes, repaints and reports. Changes that
 * move things go through ItemsChanged or ColumnsChanged, which refit the scroll bars. Measured
 * sizes are cached and must be dropped when font, images or texts change.
 */
#include "kqcontrols/KQListView.h"

#include <QStringView>
#include <algorithm>
#include <cmath>

#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQListItems.h"
#include "kqcontrols/KQNCScrollBar.h"
#include "kqcontrols/KQSkinDraw.h"
#include "vcl/ClassRegistry.h"

namespace {

// The icon styles' cell without a spacing of its own: the image with room round it and two
// label lines below.
constexpr int kIconCellExtraWidth = 22;
// ItemRect starts the icon rectangle 2 pixels below the cell's top and makes it 4 taller than the
// image, so these 6 pixels put its bottom exactly where the label lines start.
constexpr int kIconCellExtraHeight = 6;
// Images assumed when the view has no image list for its style.
constexpr int kLargeIconSize = 32;
// Serves the small-icon, list and report styles, which share SmallImages; even without an image
// list the rows and labels keep room for an image of this size.
constexpr int kSmallIconSize = 16;
// The small-icon style's cell: the image, a gap and this much of the label.
constexpr int kSmallIconLabelWidth = 100;
// The check box drawn without StateImages.
constexpr int kCheckBoxSize = 13;
// Captions whose wrapped size is kept before the cache starts again.
constexpr qsizetype kWrappedLabelLimit = 8192;
// Pixels one line step of a bar scrolls in the icon styles.
constexpr int kIconLineStep = 16;

// The function keys have consecutive virtual-key codes, so this is 112 + 1 = 113.
constexpr WORD kKeyF2 = VK_F1 + 1;

// The two grid styles, whose cells come from m_itemSpacing; report and list are laid out in rows
// of RowHeight instead.
bool IsIconStyle(TViewStyle style) {
    return style == vsIcon || style == vsSmallIcon;
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not intersect: rows at
// 0 to 17 and 17 to 34 are apart.
bool Intersects(const TRect& a, const TRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A reversed rectangle counts as empty too, so callers need not check the order of the edges.
bool IsEmpty(const TRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// Works on its own copy; the caller's rectangle stays as it was.
TRect Offset(TRect rect, int dx, int dy) {
    return Rect(rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
}

// An empty rectangle adds nothing, wherever it lies. That matters for hidden labels, which are
// empty rectangles at the icon's corner and must not stretch the item's bounds.
TRect Union(const TRect& a, const TRect& b) {
    if (IsEmpty(a)) return b;
    if (IsEmpty(b)) return a;
    return Rect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
}

// The integer at the start of a text: the whole text when it is a number, else the part before
// the first character that stops it ("45%" gives 45); none when no digit starts it.
bool LeadingNumber(const QString& text, int& value) {
    // A number too large for an int fails both conversions and is reported as no number.
    // PaintProgress relies on the result to choose between a bar and plain text.
    bool ok = false;
    value = text.toInt(&ok);
    if (ok) return true;
    // Takes one sign and the digits behind it: "-5 of 9" stops at 2 characters and gives -5. A
    // sign alone, as in "+x", passes the length test below but fails in toInt, so the answer is
    // still false.
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'-' || text[end] == u'+')) ++end;
    while (end < text.size() && text[end].isDigit()) ++end;
    if (end == 0) return false;
    value = text.left(end).toInt(&ok);
    return ok;
}

// Destroys another windowed control's handle (the control object stays).
struct THandleAccess : TWinControl {
    // DestroyHandle is not open to other classes. Naming it through a derived struct satisfies the
    // access check, and the member pointer can then be applied to a control of another class.
    static void Destroy(TWinControl* control) { (control->*(&THandleAccess::DestroyHandle))(); }
};

}  // namespace

// The caption edit in progress.
struct TKQCustomListView::TEditState {
    // Null means that no edit is running. IsEditing, FinishEdit and PlaceEditor go by this field,
    // not by Control.
    TKQListItem* Item = nullptr;
    // A QPointer, because a custom control belongs to someone else and may be destroyed in
    // mid-edit; it then reads as null and FinishEdit takes no text.
    QPointer<TWinControl> Control;
    // True when OnGetEditControl supplied the control. It changes the size rules in PlaceEditor
    // and makes a loss of focus cancel instead of accept.
    bool Custom = false;
    // The control's message method from before EditWndProc was hooked in. It has to be put back
    // before the control is let go.
    TWndMethod Previous;
    // The view's own edit, made on the first edit without a custom one.
    std::unique_ptr<TEdit> Own;
};

// What a press of the left button started.
struct TKQCustomListView::TMouseState {
    // Set for the left button only; MouseMove looks for a drag only while it is set.
    bool Pressed = false;
    // Stays set for the rest of the press once the mouse has moved far enough, even if it comes
    // back to the start.
    bool Dragged = false;
    // A press on a selected item keeps the selection until released undragged.
    int Pending = -1;
    // Where the button went down, in client coordinates; the drag distance is measured from here,
    // not from the last move.
    QPoint Start;
};

// Builds the helpers before the item list, since laying out and ending an edit read them. The
// default size, colour and border are set once the list exists, because the layout code asks it
// for its count.
TKQCustomListView::TKQCustomListView(TComponent* owner)
    : TCustomControl(owner),
      m_scrollBar(std::make_unique<TNCScrollBar>(this, SkinEngine())),
      m_columns(std::make_unique<TKQListColumns>(this)),
      m_groups(std::make_unique<TKQListGroups>(this)),
      m_workAreas(std::make_unique<TKQWorkAreas>()),
      m_iconOptions(std::make_unique<TKQIconOptions>(this)),
      m_edit(std::make_unique<TEditState>()),
      m_mouse(std::make_unique<TMouseState>()),
      m_measure(std::make_unique<TBitmap>()) {
    // The mouse stays captured while a button is held so that a release outside still ends a
    // press (the selection kept for a drag).
    SetControlStyle(ControlStyle() | csDisplayDragImage | csReflector);
    // One pixel is enough: the bitmap is never shown, only its canvas is used to measure text,
    // which also works before the view has a window.
    m_measure->SetSize(1, 1);
    // During construction this call reaches this class's CreateListItems, whatever a derived class
    // defines. RecreateItems builds the list again once the derived object exists.
    m_items.reset(CreateListItems());
    SetBounds(Left(), Top(), 250, 150);
    SetParentColor(false);
    SetColor(clWindow);
    SetTabStop(true);
    UpdateBorder();
    UpdateItemSpacing();
}

// The bars give the view's message method back before the view goes; the items go before the
// view's state they report to.
TKQCustomListView::~TKQCustomListView() {
    m_scrollBar.reset();
    // A custom edit control can outlive the view. Without its old message method back it would go
    // on calling EditWndProc in a destroyed object.
    if (m_edit->Control) m_edit->Control->WindowProc = m_edit->Previous;
    // With no edited item, ItemRemoving and EndEdit find nothing to finish while the items are
    // destroyed below.
    m_edit->Item = nullptr;
    // The columns are members and are destroyed after this body has run, so they are cut from the
    // view first.
    m_columns->SetOwner(nullptr);
    m_items.reset();
}

// ---- properties

void TKQCustomListView::SetBorderColor(TColor value) {
    if (m_borderColor == value) return;
    m_borderColor = value;
    if (HandleAllocated()) Invalidate();
}

void TKQCustomListView::SetBorderStyle(TFormBorderStyle value) {
    // Any style other than bsNone is stored as bsSingle, so the field holds just these two and
    // BorderWidth needs to test for one.
    if (value != bsNone) value = bsSingle;
    if (m_borderStyle == value) return;
    m_borderStyle = value;
    UpdateBorder();
}

// Makes a setter for a property whose change needs a repaint. The parameter type is taken from the
// member, so the two cannot drift apart, and setting the present value again causes no repaint.
#define KQLV_STORE_AND_INVALIDATE(Setter, member)            \
    void TKQCustomListView::Setter(decltype(member) value) { \
        if (member == value) return;                         \
        member = value;                                      \
        Invalidate();                                        \
    }

KQLV_STORE_AND_INVALIDATE(SetColLines, m_colLines)
KQLV_STORE_AND_INVALIDATE(SetRowLines, m_rowLines)
KQLV_STORE_AND_INVALIDATE(SetLinesColor, m_linesColor)
KQLV_STORE_AND_INVALIDATE(SetLinesWidth, m_linesWidth)
KQLV_STORE_AND_INVALIDATE(SetProgLabelCenter, m_progLabelCenter)
KQLV_STORE_AND_INVALIDATE(SetBorderSelect, m_borderSelect)
KQLV_STORE_AND_INVALIDATE(SetHideSelection, m_hideSelection)
KQLV_STORE_AND_INVALIDATE(SetGridLines, m_gridLines)
KQLV_STORE_AND_INVALIDATE(SetOwnerDraw, m_ownerDraw)
KQLV_STORE_AND_INVALIDATE(SetRowSelect, m_rowSelect)
#undef KQLV_STORE_AND_INVALIDATE

void TKQCustomListView::SetNoScroll(bool value) {
    if (m_noScroll == value) return;
    m_noScroll = value;
    // Scroll refuses to move from now on, so an origin left at, say, 200 would keep the first
    // items out of reach.
    if (value) m_origin = QPoint(0, 0);
    UpdateScrollBars();
    Invalidate();
}

// The busy animation is stored only: the view shows none of its own.
void TKQCustomListView::SetShowAnimate(bool value) {
    m_showAnimate = value;
}

void TKQCustomListView::SetOwnerDrawHeader(bool value) {
    if (m_ownerDrawHeader == value) return;
    m_ownerDrawHeader = value;
    if (m_header) m_header->Invalidate();
}

void TKQCustomListView::SetProgressColumn(int value) {
    // Column 0 holds the caption and cannot show a bar: PaintProgress reads sub-item text
    // m_progressColumn - 1. Zero and negative values therefore become -1, which means no progress
    // column.
    if (value <= 0) value = -1;
    if (m_progressColumn == value) return;
    m_progressColumn = value;
    Invalidate();
}

void TKQCustomListView::SetAllowColumnResize(bool value) {
    m_allowColumnResize = value;
}

void TKQCustomListView::SetHeaderHeight(int value) {
    if (m_headerHeight == value) return;
    m_headerHeight = value;
    // The header's height shifts the whole item area, so header, scroll range and rows are laid
    // out again. A negative height leaves the choice to the system height, as HeaderBottom shows.
    ColumnsChanged();
}

void TKQCustomListView::SetTransparent(bool value) {
    SetParentBackground(value);
    Invalidate();
}

void TKQCustomListView::SetCheckboxes(bool value) {
    if (m_checkboxes == value) return;
    m_checkboxes = value;
    // Check boxes widen items and can raise the rows, so the cached list column width and the
    // scroll range have to be worked out again, not just repainted.
    ItemsChanged();
}

void TKQCustomListView::SetMultiSelect(bool value) {
    if (m_multiSelect == value) return;
    m_multiSelect = value;
    if (value) return;
    // A single selection keeps the focused item's (or the first) selection only.
    TKQListItem* keep = ItemFocused() && ItemFocused()->Selected() ? ItemFocused() : Selected();
    // Deselecting goes through ChangeItemState, so the items that lose their selection are
    // reported like any other and OnChanging may refuse.
    for (TKQListItem* item : m_items->List()) {
        if (item != keep && item->Selected()) ChangeItemState(item, isSelected, false);
    }
}

void TKQCustomListView::SetShowColumnHeaders(bool value) {
    if (m_showColumnHeaders == value) return;
    m_showColumnHeaders = value;
    ColumnsChanged();
}

void TKQCustomListView::SetSortType(TSortType value) {
    if (m_sortType == value) return;
    m_sortType = value;
    // Sorting by data needs OnCompare, because AlphaSort without it compares captions. Changing to
    // stNone leaves the items in their present order.
    if (value == stText || value == stBoth || ((value == stData) && OnCompare)) AlphaSort();
}

void TKQCustomListView::SetViewStyle(TViewStyle value) {
    if (m_viewStyle == value) return;
    EndEdit(false);
    m_viewStyle = value;
    // An offset into the old style's layout means nothing in the new one, so the view starts at
    // the top left.
    m_origin = QPoint(0, 0);
    UpdateItemSpacing();
    ColumnsChanged();
}

// Links the list in `field` (hearing of its destruction); false when it was already there.
bool TKQCustomListView::LinkImages(TCustomImageList*& field, TCustomImageList* value) {
    if (field == value) return false;
    // The old list is released before the new one is linked, so its later destruction no longer
    // concerns the view for this field.
    if (field) field->RemoveFreeNotification(this);
    field = value;
    if (value) value->FreeNotification(this);
    return true;
}

void TKQCustomListView::SetLargeImages(TCustomImageList* value) {
    if (!LinkImages(m_largeImages, value)) return;
    // ItemsChanged does not recompute the cell size, so this must come first or the new images
    // would be laid out in the old cells.
    UpdateItemSpacing();
    ItemsChanged();
}

void TKQCustomListView::SetSmallImages(TCustomImageList* value) {
    if (!LinkImages(m_smallImages, value)) return;
    UpdateItemSpacing();
    ItemsChanged();
}

void TKQCustomListView::SetStateImages(TCustomImageList* value) {
    if (LinkImages(m_stateImages, value)) ItemsChanged();
}

void TKQCustomListView::SetGroupHeaderImages(TCustomImageList* value) {
    LinkImages(m_groupHeaderImages, value);
}

void TKQCustomListView::SetHideLabels(bool value) {
    if (m_hideLabels == value) return;
    m_hideLabels = value;
    UpdateItemSpacing();
    ItemsChanged();
}

void TKQCustomListView::SetIconSpacing(int cx, int cy) {
    // Zero stands for a computed cell size, for width and height separately; negative values are
    // taken as zero. SetIconSpacing(80, 0) fixes the width at 80 and leaves the height to
    // UpdateItemSpacing.
    m_iconSpacing = TSize{std::max(cx, 0), std::max(cy, 0)};
    UpdateItemSpacing();
    ItemsChanged();
}

void TKQCustomListView::SetUseSystemImageLists(bool value) {
    m_useSystemImageLists = value;
}

void TKQCustomListView::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    // Only removals matter. The image setters are called with null so that the layout falls back
    // to the default image sizes instead of just losing a pointer.
    if (operation != opRemove) return;
    if (component == m_largeImages) SetLargeImages(nullptr);
    if (component == m_smallImages) SetSmallImages(nullptr);
    if (component == m_stateImages) SetStateImages(nullptr);
    if (component == m_groupHeaderImages) SetGroupHeaderImages(nullptr);
    if (component == m_header) m_header = nullptr;
    // The edit is dropped without EndEdit, which would read the caption of the departing control
    // and destroy its handle.
    if (m_edit && m_edit->Control && component == m_edit->Control.data()) {
        m_edit->Control = nullptr;
        m_edit->Item = nullptr;
    }
}

// ---- window life

void TKQCustomListView::CreateWnd() {
    TCustomControl::CreateWnd();
    // The scroll bar helper needs the window that the base has just created. The bars are fitted
    // afterwards, when the client size is real.
    m_scrollBar->AttachControl(this, true);
    UpdateItemSpacing();
    UpdateScrollBars();
}

void TKQCustomListView::Loaded() {
    TCustomControl::Loaded();
    ColumnsChanged();
}

void TKQCustomListView::Resize() {
    TCustomControl::Resize();
    // Showing or hiding a bar resizes the client area and leads back here. UpdateScrollBars is
    // then still in its loop and measures again by itself.
    if (m_updatingBars) return;
    EndEdit(false);
    // While the form file is being read the widths are left as they come in; Loaded lays the
    // columns out once reading is over.
    if (!(ComponentState() & csReading)) m_columns->ShareAutoSizeWidths(ItemArea().right);
    ColumnsChanged();
}

void TKQCustomListView::UpdateBorder() {
    const int width = BorderWidth();
    // The inset takes the band out of the client area, so items and header start inside it at 0,
    // 0. WMNCPaint fills exactly this width.
    SetNonClientInset(Rect(width, width, width, width));
    if (HandleAllocated()) Invalidate();
}

int TKQCustomListView::BorderWidth() const {
    if (m_borderStyle == bsNone) return 0;
    return Ctl3D() ? 2 : 1;
}

// The band round the client area: the sunken edge, or with Ctl3D off a frame in BorderColor.
void TKQCustomListView::WMNCPaint(TMessage& message) {
    message.Result = 0;
    if (!HandleAllocated() || BorderWidth() == 0) return;
    // A window device context covers the band as well, with 0, 0 at the window's corner, not the
    // client area's. It must be released again below.
    HDC dc = GetWindowDC(Handle());
    RECT rect{0, 0, Width(), Height()};
    if (Ctl3D()) {
        DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT);
    } else {
        DrawBorderColors(dc, rect, clNone, false, m_borderColor);
    }
    ReleaseDC(Handle(), dc);
}

// Transparent: the parent's picture is painted in; otherwise Paint fills the background.
void TKQCustomListView::WMEraseBkgnd(TMessage& message) {
    if (Transparent()) return TCustomControl::Dispatch(message);
    // A nonzero result tells Windows that the background is done, which avoids a second fill and
    // the flicker that comes with it.
    message.Result = 1;
}

void TKQCustomListView::WMGetDlgCode(TMessage& message) {
    // Without these flags a dialog would use the arrow keys to move between controls, and KeyDown
    // would not see them.
    message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
}

// The band is two pixels with Ctl3D, one without.
void TKQCustomListView::CMCtl3DChanged(TMessage& message) {
    TCustomControl::Dispatch(message);
    UpdateBorder();
}

void TKQCustomListView::CMColorChanged(TMessage& message) {
    TCustomControl::Dispatch(message);
    Invalidate();
}

void TKQCustomListView::CMFontChanged(TMessage& message) {
    TCustomControl::Dispatch(message);
    // Everything measured in the old font goes before the layout calls below, since
    // UpdateItemSpacing asks LineHeight at once and would otherwise get the old value.
    m_measureFontValid = false;
    m_wrappedLabels.clear();
    m_lineHeight = -1;
    m_listColumnWidth = -1;
    UpdateItemSpacing();
    ColumnsChanged();
    if (m_header) m_header->Invalidate();
}

void TKQCustomListView::CMSkinChanged(TMessage& message) {
    TCustomControl::Dispatch(message);
    // The header looks its item up again on the same message and lays the view out when its
    // height changed; the rows repaint in any case.
    Invalidate();
}

// ---- layout

TSize TKQCustomListView::ImageSize(bool large) const {
    // Answers the image list's own size, or a square default when there is none, so cells keep a
    // sensible size without images.
    if (TCustomImageList* images = large ? m_largeImages : m_smallImages) {
        return TSize{images->Width(), images->Height()};
    }
    const int side = large ? kLargeIconSize : kSmallIconSize;
    return TSize{side, side};
}

// The large images belong to the icon style alone; small icon, list and report use the small ones.
TCustomImageList* TKQCustomListView::ImagesOfStyle() const {
    return m_viewStyle == vsIcon ? m_largeImages : m_smallImages;
}

// Texts are measured on a bitmap of our own in the control's font (taken again after a font
// change); the line height and the list style's column width are kept until what they depend
// on changes.
TSize TKQCustomListView::TextExtent(const QString& text) const {
    TCanvas* canvas = m_measure->Canvas();
    // The font is copied on the first measurement after a change, not on each call, because this
    // runs for many texts in one layout.
    if (!m_measureFontValid) {
        canvas->Font().Assign(Font());
        m_measureFontValid = true;
    }
    return canvas->TextExtent(text);
}

TSize TKQCustomListView::WrappedExtent(const QString& text, int width) const {
    // One size is kept per text, with the width it was wrapped for. A call with another width
    // misses and replaces the entry, so a change of cell size corrects itself without clearing the
    // cache.
    const auto found = m_wrappedLabels.constFind(text);
    if (found != m_wrappedLabels.constEnd() && found->Width == width) return found->Size;
    RECT calc{0, 0, width, 0};
    TextExtent(QString());  // the measuring canvas in the control's font
    HDC dc = m_measure->Canvas()->Handle();
    // DrawText works on the bare device context and knows nothing of the canvas, so the font is
    // selected by hand.
    SelectObject(dc, m_measure->Canvas()->Font().Handle());
    // An empty caption is measured as one space, which gives its label the height of a line
    // instead of nothing.
    const std::u16string units = text.isEmpty() ? u" " : text.toStdU16String();
    DrawText(dc, reinterpret_cast<const WCHAR*>(units.c_str()), int(units.size()), &calc,
             DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_CENTER | DT_NOPREFIX);
    const TSize size{int(calc.right - calc.left), int(calc.bottom - calc.top)};
    // The cache is emptied as a whole when full; the labels in view are soon measured again.
    if (m_wrappedLabels.size() >= kWrappedLabelLimit) m_wrappedLabels.clear();
    m_wrappedLabels.insert(text, TWrappedLabel{width, size});
    return size;
}

int TKQCustomListView::LineHeight() const {
    // The sample has a capital and a descender. A negative value means not measured yet, which is
    // what CMFontChanged puts back.
    if (m_lineHeight < 0) m_lineHeight = TextExtent(QStringLiteral("Wg")).cy;
    return m_lineHeight;
}

int TKQCustomListView::RowHeight() const {
    // The tallest of image, text line and state image or check box decides. With a 16-pixel image
    // and a 13-pixel line a row is 17 high, or 18 with grid lines. The added pixel keeps the
    // result above zero, which the divisions by it need.
    int height = std::max(ImageSize(false).cy, LineHeight());
    if (m_checkboxes || m_stateImages) {
        height = std::max(height, m_stateImages ? m_stateImages->Height() : kCheckBoxSize);
    }
    return height + 1 + (m_gridLines ? 1 : 0);
}

int TKQCustomListView::HeaderBottom() const {
    // The space the header takes at the top: none outside the report style or with headers off,
    // the header's own height once it exists, and until then the set or system height.
    if (m_viewStyle != vsReport || !m_showColumnHeaders) return 0;
    if (m_header) return m_header->LayoutHeight();
    return m_headerHeight >= 0 ? m_headerHeight : kSystemHeaderHeight;
}

TRect TKQCustomListView::ItemArea() const {
    TRect area = ClientRect();
    // In a very low window the header can be taller than the client area. The limit leaves an
    // empty item area then, not a reversed one.
    area.top = std::min(area.bottom, area.top + HeaderBottom());
    return area;
}

void TKQCustomListView::UpdateItemSpacing() {
    // Report and list do not use the spacing; the 1 by 1 is there so that nothing divides by zero.
    if (!IsIconStyle(m_viewStyle)) {
        m_itemSpacing = TSize{1, 1};
        return;
    }
    const TSize image = ImageSize(m_viewStyle == vsIcon);
    TSize cell;
    if (m_viewStyle == vsIcon) {
        // With 32-pixel images and 13-pixel lines an icon cell is 32 + 22 = 54 wide and 32 + 6 +
        // 26 = 64 high. Hidden labels take the two lines off.
        cell.cx = image.cx + kIconCellExtraWidth;
        cell.cy = image.cy + kIconCellExtraHeight + (m_hideLabels ? 0 : 2 * LineHeight());
    } else {
        // With 16-pixel images and a 13-pixel line a small-icon cell is 16 + 6 + 100 = 122 wide
        // and 16 + 4 = 20 high.
        cell.cx = image.cx + 6 + (m_hideLabels ? 0 : kSmallIconLabelWidth);
        cell.cy = std::max(image.cy, m_hideLabels ? 0 : LineHeight()) + 4;
    }
    // A spacing set by SetIconSpacing overrides the computed size, in each direction on its own.
    if (m_iconSpacing.cx > 0) cell.cx = m_iconSpacing.cx;
    if (m_iconSpacing.cy > 0) cell.cy = m_iconSpacing.cy;
    m_itemSpacing = cell;
}

int TKQCustomListView::GetItemsPerLine() {
    // Differs from CellsPerLine in the report style: here it is the number of whole rows that fit,
    // so a height of 150 with rows of 17 gives 8, while the layout there counts one item per line.
    UpdateItemSpacing();
    const TRect area = ItemArea();
    if (!IsIconStyle(m_viewStyle)) return std::max(1, (area.bottom - area.top) / RowHeight());
    if (m_iconOptions->Arrangement() == iaTop) {
        return std::max(1, (area.right - area.left) / std::max(1, int(m_itemSpacing.cx)));
    }
    return std::max(1, (area.bottom - area.top) / std::max(1, int(m_itemSpacing.cy)));
}

bool TKQCustomListView::ColumnsFirst() const {
    // True when items fill a column downwards before the next one starts to its right. Such a
    // layout grows sideways, so wheel, arrow keys and VisibleIndices swap their axes by this
    // answer.
    if (m_viewStyle == vsList) return true;
    return IsIconStyle(m_viewStyle) && m_iconOptions->Arrangement() == iaLeft;
}

int TKQCustomListView::CellsPerLine() const {
    // How many items follow one another before the layout starts a new line: a row, or a column
    // when ColumnsFirst holds. At least 1 even in a tiny window, because CellRect divides by it.
    const TRect area = ItemArea();
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    switch (m_viewStyle) {
        case vsReport:
            return 1;
        case vsList:
            return std::max(1, height / RowHeight());
        default:
            return ColumnsFirst() ? std::max(1, height / std::max(1, int(m_itemSpacing.cy)))
                                  : std::max(1, width / std::max(1, int(m_itemSpacing.cx)));
    }
}

int TKQCustomListView::ListColumnWidth() const {
    // Finding the widest caption means measuring every item, so the result is kept until a
    // caption, the font, the images or the set of items changes; -1 marks it as unknown.
    if (m_listColumnWidth >= 0) return m_listColumnWidth;
    int widest = 0;
    for (const TKQListItem* item : m_items->List()) {
        widest = std::max(widest, int(TextExtent(item->Caption()).cx));
    }
    // The image, a 2-pixel gap, the widest caption and 8 spare pixels: 16 + 2 + 60 + 8 = 86, and
    // 102 with check boxes.
    int width = ImageSize(false).cx + 2 + widest + 8;
    if (m_checkboxes || m_stateImages) width += m_stateImages ? m_stateImages->Width() : 16;
    m_listColumnWidth = width;
    return width;
}

TRect TKQCustomListView::CellRect(int index) const {
    const int perLine = CellsPerLine();
    const int line = index / perLine;
    const int along = index % perLine;
    switch (m_viewStyle) {
        case vsReport: {
            const int height = RowHeight();
            return Rect(0, index * height, ReportWidth(), (index + 1) * height);
        }
        case vsList: {
            const int width = ListColumnWidth();
            const int height = RowHeight();
            return Rect(line * width, along * height, (line + 1) * width, (along + 1) * height);
        }
        default: {
            const int cx = m_itemSpacing.cx;
            const int cy = m_itemSpacing.cy;
            const int column = ColumnsFirst() ? line : along;
            const int row = ColumnsFirst() ? along : line;
            return Rect(column * cx, row * cy, (column + 1) * cx, (row + 1) * cy);
        }
    }
}

// Content coordinates to client coordinates: the scroll origin off, the header's band below.
TRect TKQCustomListView::ToClient(TRect rect) const {
    // For example, under a 20-pixel header and scrolled down by 60, content row 100 appears at 100
    // + 20 - 60 = 60.
    const TRect area = ItemArea();
    return Offset(rect, area.left - m_origin.x(), area.top - m_origin.y());
}

TSize TKQCustomListView::ContentSize() const {
    const int count = m_items->Count();
    // An empty report keeps the width of its columns, so the header can still be scrolled
    // sideways.
    if (count == 0) return TSize{m_viewStyle == vsReport ? ReportWidth() : 0, 0};
    if (m_viewStyle == vsReport) return TSize{ReportWidth(), count * RowHeight()};
    // The last cell alone would give too small a size when the last line is short. With 10 items,
    // 4 to a row, item 9 ends at two cells' width, while item 3 at the end of the first row ends
    // at four.
    const TRect last = CellRect(count - 1);
    const int perLine = CellsPerLine();
    const TRect lineEnd = CellRect(std::min(count, perLine) - 1);
    return TSize{std::max(last.right, lineEnd.right), std::max(last.bottom, lineEnd.bottom)};
}

// The label under the icon (icon style, at most two lines unless the item is focused and the
// view has the focus) or beside the image (other styles).
TRect TKQCustomListView::LabelRect(int index, const TRect& icon, const TRect& cell) const {
    // Hidden labels become an empty rectangle, which Union ignores and PaintItem skips.
    if (m_hideLabels && IsIconStyle(m_viewStyle))
        return Rect(icon.left, icon.bottom, icon.left, icon.bottom);
    TKQListItem* item = m_items->GetItem(index);
    const QString caption = item ? item->Caption() : QString();
    if (m_viewStyle == vsIcon) {
        // The label keeps 1 pixel free at both sides of the cell and 2 more inside for the text.
        // In a 54-pixel cell text wraps at 48; a text 30 wide gets a label of 34, centred 10
        // pixels in.
        const int maxWidth = std::max(0, int(cell.right - cell.left) - 2);
        const TSize calc = WrappedExtent(caption, maxWidth - 4);
        const int lineHeight = LineHeight();
        int height = calc.cy;
        // Depends on the focus, so the same item has different rectangles before and after a focus
        // change. InvalidateItem allows for that.
        const bool whole = item && item->Focused() && Focused();
        if (!whole) height = std::min(height, 2 * lineHeight);
        const int width = std::min(maxWidth, int(calc.cx) + 4);
        const int left = cell.left + (cell.right - cell.left - width) / 2;
        return Rect(left, icon.bottom, left + width, icon.bottom + height + 2);
    }
    // Beside the image, the report label runs to the end of its column, while the other styles
    // stop at the text's width plus 4 or at the cell's edge.
    const int width = TextExtent(caption).cx + 4;
    const int right =
        m_viewStyle == vsReport ? cell.right : std::min(int(cell.right), icon.right + width);
    return Rect(icon.right, cell.top, std::max(icon.right, right), cell.bottom);
}

TRect TKQCustomListView::ItemRect(int index, TDisplayCode code) const {
    // An index outside the list gives an all-zero rectangle, so callers may pass the index of an
    // item that is gone.
    if (index < 0 || index >= m_items->Count()) return Rect(0, 0, 0, 0);
    TRect cell = CellRect(index);
    if (m_viewStyle == vsReport) {
        // The caption's column need not be the leftmost, since columns can be reordered. The cell
        // is narrowed to the column with order tag 0, wherever that now stands.
        const std::vector<TColumnSpan> columns = ReportColumns();
        for (const TColumnSpan& span : columns) {
            if (span.Index == 0) {
                cell.left = span.Left;
                cell.right = span.Left + span.Width;
            }
        }
    }
    cell = ToClient(cell);
    TRect icon;
    if (m_viewStyle == vsIcon) {
        const TSize image = ImageSize(true);
        // The icon rectangle is 2 pixels larger than the image on each side, which leaves room for
        // the selection frame that PaintItem draws.
        const int width = image.cx + 4;
        const int left = cell.left + (cell.right - cell.left - width) / 2;
        icon = Rect(left, cell.top + 2, left + width, cell.top + 2 + image.cy + 4);
    } else {
        // In the report style an indent moves the icon by whole image widths. Indent 2 with
        // 16-pixel images and a check box gives 2 + 32 + 16 = 50 pixels from the cell's left.
        int left = cell.left + 2;
        TKQListItem* item = m_items->GetItem(index);
        if (m_viewStyle == vsReport && item) left += item->Indent() * ImageSize(false).cx;
        if (m_checkboxes || m_stateImages) left += m_stateImages ? m_stateImages->Width() : 16;
        const TSize image = ImageSize(false);
        const int top = cell.top + (cell.bottom - cell.top - image.cy) / 2;
        icon = Rect(left, top, left + image.cx, top + image.cy);
    }
    const TRect label = LabelRect(index, icon, cell);
    switch (code) {
        case drIcon:
            return icon;
        case drLabel:
            return label;
        case drSelectBounds:
            // With RowSelect the whole row counts as selected, not just icon and label. CellRect
            // is taken afresh because cell was narrowed to the caption's column.
            if (m_viewStyle == vsReport && m_rowSelect) return ToClient(CellRect(index));
            return Union(icon, label);
        case drBounds:
        default:
            if (m_viewStyle == vsReport) return ToClient(CellRect(index));
            return Union(icon, label);
    }
}

TRect TKQCustomListView::SubItemRect(int index, int subItem) const {
    // The sub-item number is matched with the column's order tag, 0 being the caption, so the
    // answer follows a dragged column. Outside the report style, or when no column shows that
    // sub-item, it is an all-zero rectangle.
    if (m_viewStyle != vsReport || index < 0 || index >= m_items->Count()) return Rect(0, 0, 0, 0);
    const TRect row = ToClient(CellRect(index));
    for (const TColumnSpan& span : ReportColumns()) {
        if (span.Index == subItem) {
            return Rect(row.left + span.Left, row.top, row.left + span.Left + span.Width,
                        row.bottom);
        }
    }
    return Rect(0, 0, 0, 0);
}

// Finds the items whose bounds meet a client rectangle, in ascending order. Painting, hit testing
// and TopIndex all start here, so a list of thousands costs no more than the lines near the
// rectangle.
std::vector<int> TKQCustomListView::VisibleIndices(const TRect& rect) const {
    std::vector<int> indices;
    const int count = m_items->Count();
    if (count == 0) return indices;
    // Candidate lines from the rectangle in content coordinates, then an exact test per item.
    const TRect area = ItemArea();
    const TRect content = Offset(rect, m_origin.x() - area.left, m_origin.y() - area.top);
    int first = 0;
    int last = count - 1;
    if (m_viewStyle == vsReport) {
        const int height = RowHeight();
        first = std::max(0, int(content.top) / height);
        // The division may let in one row too many when the rectangle ends on a row's edge; the
        // exact test in the loop drops it.
        last = std::min(count - 1, int(content.bottom) / height);
    } else {
        const int perLine = CellsPerLine();
        const int step = m_viewStyle == vsList ? ListColumnWidth()
                         : ColumnsFirst()      ? int(m_itemSpacing.cx)
                                               : int(m_itemSpacing.cy);
        const int from = ColumnsFirst() ? content.left : content.top;
        const int to = ColumnsFirst() ? content.right : content.bottom;
        // Labels of the line before can reach into the rectangle (a focused item's whole label).
        const int firstLine = std::max(0, from / std::max(1, step) - 1);
        const int lastLine = std::max(0, to / std::max(1, step));
        first = std::min(count, firstLine * perLine);
        last = std::min(count - 1, (lastLine + 1) * perLine - 1);
    }
    for (int i = first; i <= last; ++i) {
        if (Intersects(ItemRect(i, drBounds), rect)) indices.push_back(i);
    }
    return indices;
}

void TKQCustomListView::UpdateScrollBars() {
    // ShowScrollBar changes the client size and can bring calls back in here through Resize; the
    // flag stops them.
    if (m_updatingBars) return;
    m_updatingBars = true;
    // Clears the flag on any way out, an exception included. If it stayed set, bars and resizing
    // would be dead from then on.
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{m_updatingBars};
    // One bar takes room from the other direction: a vertical bar narrows the area and may make a
    // horizontal one necessary. Three rounds bound the loop in case showing a bar changes the
    // layout back and forth.
    for (int pass = 0; pass < 3; ++pass) {
        const TRect area = ItemArea();
        const TSize content = ContentSize();
        const bool vertical = !m_noScroll && content.cy > area.bottom - area.top;
        const bool horizontal = !m_noScroll && content.cx > area.right - area.left;
        if (vertical == ScrollBarVisible(SB_VERT) && horizontal == ScrollBarVisible(SB_HORZ)) break;
        ShowScrollBar(SB_VERT, vertical);
        ShowScrollBar(SB_HORZ, horizontal);
    }
    // The visible area may have grown or the content shrunk, so the origin is brought back into
    // range before it is given to the bars as their position.
    ClampOrigin();
    const TRect area = ItemArea();
    const TSize content = ContentSize();
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive and Windows lets the thumb go up to nMax - nPage + 1. For content of
    // 500 in an area of 200 that is 499 - 200 + 1 = 300, the same limit as in ClampOrigin.
    info.nMax = std::max(0, int(content.cy) - 1);
    info.nPage = UINT(std::max(0, int(area.bottom - area.top)));
    info.nPos = m_origin.y();
    if (ScrollBarVisible(SB_VERT)) SetScrollInfo(SB_VERT, info, true);
    info.nMax = std::max(0, int(content.cx) - 1);
    info.nPage = UINT(std::max(0, int(area.right - area.left)));
    info.nPos = m_origin.x();
    if (ScrollBarVisible(SB_HORZ)) SetScrollInfo(SB_HORZ, info, true);
    if (m_header) m_header->Invalidate();
}

void TKQCustomListView::ClampOrigin() {
    const TRect area = ItemArea();
    const TSize content = ContentSize();
    // Content that fits gives a maximum of 0, which moves the view back to the start in that
    // direction.
    const int maxX = std::max(0, int(content.cx) - int(area.right - area.left));
    const int maxY = std::max(0, int(content.cy) - int(area.bottom - area.top));
    m_origin = QPoint(std::clamp(m_origin.x(), 0, maxX), std::clamp(m_origin.y(), 0, maxY));
}

// The one way to move the content by a distance; it answers whether anything moved. At either end
// the clamp undoes the step, and the answer is false without a repaint.
bool TKQCustomListView::Scroll(int dx, int dy) {
    if (m_noScroll) return false;
    // The editor is a child control placed over the label and would not move along with the
    // content.
    EndEdit(false);
    const QPoint before = m_origin;
    m_origin += QPoint(dx, dy);
    ClampOrigin();
    if (m_origin == before) return false;
    UpdateScrollBars();
    Invalidate();
    return true;
}

void TKQCustomListView::WMVScroll(TMessage& message) {
    const int area = ItemArea().bottom - ItemArea().top;
    const int line = m_viewStyle == vsReport    ? RowHeight()
                     : IsIconStyle(m_viewStyle) ? kIconLineStep
                                                : RowHeight();
    // The wanted origin is worked out as an absolute position and turned into a distance at the
    // end. Scroll clamps it, so SB_BOTTOM may simply aim at the full content height.
    int target = m_origin.y();
    switch (LOWORD(message.WParam)) {
        case SB_LINEUP:
            target -= line;
            break;
        case SB_LINEDOWN:
            target += line;
            break;
        case SB_PAGEUP:
            // A page is rounded down to whole lines, so that no row is cut differently after it:
            // an area of 105 with rows of 20 moves by 100. A view lower than one line still moves
            // by a line.
            target -= std::max(line, area - (area % line));
            break;
        case SB_PAGEDOWN:
            target += std::max(line, area - (area % line));
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            target = HIWORD(message.WParam);
            break;
        case SB_TOP:
            target = 0;
            break;
        case SB_BOTTOM:
            target = ContentSize().cy;
            break;
        // Other codes, such as the end-of-scroll notice, move nothing.
        default:
            return;
    }
    // Rounds down: a thumb at 47 with rows of 17 gives 34.
    if (m_viewStyle == vsReport && LOWORD(message.WParam) >= SB_THUMBPOSITION &&
        LOWORD(message.WParam) <= SB_THUMBTRACK) {
        target -= target % line;  // the report view scrolls by whole rows
    }
    Scroll(0, target - m_origin.y());
    message.Result = 0;
}

void TKQCustomListView::WMHScroll(TMessage& message) {
    const int area = ItemArea().right - ItemArea().left;
    // The list style moves by a whole column of items, the others by a fixed number of pixels. The
    // vertical code names are used here because Windows gives the horizontal ones the same values.
    const int line = m_viewStyle == vsList ? ListColumnWidth() : kIconLineStep;
    int target = m_origin.x();
    switch (LOWORD(message.WParam)) {
        case SB_LINEUP:
            target -= line;
            break;
        case SB_LINEDOWN:
            target += line;
            break;
        case SB_PAGEUP:
            target -= std::max(line, area);
            break;
        case SB_PAGEDOWN:
            target += std::max(line, area);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            target = HIWORD(message.WParam);
            break;
        case SB_TOP:
            target = 0;
            break;
        case SB_BOTTOM:
            target = ContentSize().cx;
            break;
        default:
            return;
    }
    Scroll(target - m_origin.x(), 0);
    message.Result = 0;
}

bool TKQCustomListView::DoMouseWheel(TShiftState shift, int wheelDelta, QPoint mousePos) {
    EndEdit(false);
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    // One notch is 120 units and gives three lines. Turning the wheel away from the user is
    // positive, hence the sign: the content goes back towards its start.
    const int lines = -wheelDelta / 120 * 3;
    const int step = m_viewStyle == vsReport || m_viewStyle == vsList ? RowHeight() : kIconLineStep;
    // Layouts that fill columns first grow sideways, so the wheel moves them sideways. Dividing
    // the list's column by 3 cancels the three lines, which makes one notch about one column.
    if (ColumnsFirst())
        return Scroll(lines * (m_viewStyle == vsList ? ListColumnWidth() / 3 : step), 0);
    return Scroll(0, lines * step);
}

void TKQCustomListView::MakeItemVisible(int index, bool partialOK) {
    if (index < 0 || index >= m_items->Count()) return;
    const TRect area = ItemArea();
    // The whole grid cell (and a label reaching past it) comes into view.
    const TRect bounds = Union(ItemRect(index, drBounds), ToClient(CellRect(index)));
    // The distance that brings one axis into view, or 0. An item larger than the area is aligned
    // at its start: with an area of 0 to 100 and an item from 30 to 150 the end would need 50, but
    // the smaller 30 keeps its beginning visible.
    auto shift = [&](int low, int high, int areaLow, int areaHigh) {
        const bool partlyIn = high > areaLow && low < areaHigh;
        if (partialOK && partlyIn) return 0;
        if (low < areaLow) return low - areaLow;
        if (high > areaHigh) return std::min(high - areaHigh, low - areaLow);
        return 0;
    };
    // The report style is not moved sideways, because a row is as wide as all columns together and
    // would keep jumping.
    const int dx =
        m_viewStyle == vsReport ? 0 : shift(bounds.left, bounds.right, area.left, area.right);
    const int dy = shift(bounds.top, bounds.bottom, area.top, area.bottom);
    if (dx || dy) Scroll(dx, dy);
}

int TKQCustomListView::TopIndex() const {
    // The lowest index in sight, partly visible items included, or -1 when none is.
    const std::vector<int> visible = VisibleIndices(ItemArea());
    return visible.empty() ? -1 : visible.front();
}

void TKQCustomListView::Arrange() {
    // Places follow from the index, so arranging means laying out again.
    ItemsChanged();
}

void TKQCustomListView::ItemsChanged() {
    // Dropped even while drawing is off, because the width can be asked for before the view draws
    // again. SetRedraw makes up for the skipped layout.
    m_listColumnWidth = -1;
    if (!m_redrawEnabled || !m_items) return;
    UpdateScrollBars();
    Invalidate();
}

// Column changes (a divider drag, a new order, a new header height) cancel a caption edit.
void TKQCustomListView::ColumnsChanged() {
    // There are times without an item list, in the constructor and in RecreateItems, and the
    // layout below cannot do without one.
    if (!m_items) return;
    EndEdit(false);
    // The header comes first: its height sets the item area that the scroll bars are then fitted
    // to.
    UpdateHeader();
    UpdateItemSpacing();
    UpdateScrollBars();
    Invalidate();
}

void TKQCustomListView::InvalidateItem(int index) {
    if (!m_redrawEnabled || !HandleAllocated()) return;
    TRect rect = ItemRect(index, drBounds);
    // When an item loses the focus its label shrinks to two lines, and the rectangle above is
    // already the small one. Eight more lines below the cell are repainted to wipe off what the
    // whole label covered.
    if (m_viewStyle == vsIcon)
        rect.bottom = std::max(rect.bottom, ToClient(CellRect(index)).bottom + LineHeight() * 8);
    InvalidateRect(rect);
}

void TKQCustomListView::SetRedraw(bool value) {
    if (m_redrawEnabled == value) return;
    m_redrawEnabled = value;
    // Layout and repainting were skipped while drawing was off, so they are done once here.
    if (value) ItemsChanged();
}

void TKQCustomListView::SortMarkChanged(TKQListColumn*) {}

bool TKQCustomListView::ShowsColumnHeader() const {
    return m_viewStyle == vsReport && m_showColumnHeaders;
}

void TKQCustomListView::InvalidateHeader() {
    if (m_header) m_header->Invalidate();
}

void TKQCustomListView::ColClick(TKQListColumn* column) {
    // A handler will often sort on this click, which would move the edited item away from under
    // its editor.
    EndEdit(false);
    if (OnColumnClick) OnColumnClick(this, column);
}

void TKQCustomListView::ColRightClick(TKQListColumn* column, TPoint point) {
    if (OnColumnRightClick) OnColumnRightClick(this, column, point);
}

void TKQCustomListView::ColumnDragged() {
    // The layout is brought up to date first, so that a handler sees the columns in their new
    // places.
    ColumnsChanged();
    if (OnColumnDragged) OnColumnDragged(this);
}

void TKQCustomListView::UpdateHeader() {
    if (!ShowsColumnHeader()) {
        if (m_header) m_header->Hide();
        return;
    }
    // Made when first needed, then merely hidden and shown. Notification clears the pointer when
    // the header is destroyed from elsewhere.
    if (!m_header) m_header = new TKQListHeader(this, this);
    const TRect client = ClientRect();
    m_header->Place(TRect{client.left, client.top, client.right, client.bottom});
    m_header->Show();
    m_header->Invalidate();
}

int TKQCustomListView::ShownColumnWidth(int index) const {
    if (index < 0 || index >= m_columns->Count()) return 0;
    const TKQListColumn* column = m_columns->Items(index);
    const int stored = column->StoredWidth();
    // A positive stored width is used as it is, and so is 0 on a column without AutoSize. What
    // remains is measured below on every call, over all items; FixAutomaticWidths can put plain
    // numbers in its place for a while.
    if (stored > 0 || (stored == 0 && !column->AutoSize())) return stored;
    // Automatic: the widest of the column's texts (and of its caption for -2).
    const int tag = column->OrderTag();
    int widest = 0;
    for (const TKQListItem* item : m_items->List()) {
        const QString text = tag == 0                           ? item->Caption()
                             : tag <= item->SubItems()->Count() ? item->SubItems()->Get(tag - 1)
                                                                : QString();
        widest = std::max(widest, int(TextExtent(text).cx));
    }
    // Texts 60 wide give a column of 72. The caption's column adds the image and its gap, 16 + 2,
    // for 90, and a check box brings it to 106.
    widest += 12;
    if (tag == 0) {
        widest += ImageSize(false).cx + 2;
        if (m_checkboxes || m_stateImages) widest += m_stateImages ? m_stateImages->Width() : 16;
    }
    if (stored == kColumnWidthFitHeader) {
        widest = std::max(widest, int(TextExtent(column->Caption()).cx) + 12);
    }
    return widest;
}

std::vector<int> TKQCustomListView::FixAutomaticWidths() {
    std::vector<int> saved;
    for (int i = 0; i < m_columns->Count(); ++i) {
        TKQListColumn* column = m_columns->Items(i);
        // Stored for every column, not just the automatic ones, so that positions in the vector
        // match column indices.
        saved.push_back(column->StoredWidth());
        if (column->HasAutomaticWidth()) column->SetWidth(ShownColumnWidth(i));
    }
    return saved;
}

void TKQCustomListView::RestoreAutomaticWidths(const std::vector<int>& widths) {
    // Negative entries mark the automatic widths, so columns with a fixed width keep what they
    // have now. Matching is by position, and columns added since then are left alone.
    for (int i = 0; i < m_columns->Count() && i < int(widths.size()); ++i) {
        if (widths[std::size_t(i)] < 0) m_columns->Items(i)->SetWidth(widths[std::size_t(i)]);
    }
}

int TKQCustomListView::ReportWidth() const {
    // Zero without columns. Rows are then empty rectangles, and Paint and HitTest find no items.
    int right = 0;
    for (const TColumnSpan& span : ReportColumns()) right = std::max(right, span.Left + span.Width);
    return right;
}

// The columns in the order the header shows them, each showing the text of its order tag.
std::vector<TKQCustomListView::TColumnSpan> TKQCustomListView::ReportColumns() const {
    std::vector<TColumnSpan> spans;
    int left = 0;
    for (int i = 0; i < m_columns->Count(); ++i) {
        const TKQListColumn* column = m_columns->Items(i);
        const int width = std::max(0, ShownColumnWidth(i));
        // Widths of 80, 50 and 70 give lefts of 0, 80 and 130. The order tag, not the position,
        // says which text the column shows: 0 for the caption, n for sub-item n - 1.
        spans.push_back(TColumnSpan{column->OrderTag(), left, width, column->ShownAlignment()});
        left += width;
    }
    return spans;
}

void TKQCustomListView::PaintHeader(HDC dc) {
    if (m_header && m_header->Visible()) m_header->PaintHeader(dc);
}

// ---- hit testing

TKQLVHitTest TKQCustomListView::HitTest(QPoint point, int* itemIndex) const {
    // Set before any return, so a caller reads -1 on every miss.
    if (itemIndex) *itemIndex = -1;
    const TRect area = ItemArea();
    if (point.x() < area.left || point.x() >= area.right || point.y() < area.top ||
        point.y() >= area.bottom) {
        return lvhtNowhere;
    }
    // VisibleIndices works on rectangles with exclusive edges, so a point is passed as one pixel.
    const TRect probe = Rect(point.x(), point.y(), point.x() + 1, point.y() + 1);
    const std::vector<int> candidates = VisibleIndices(probe);
    // Later items are painted over earlier ones: the last hit wins.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const int index = *it;
        auto inside = [&](const TRect& rect) {
            return point.x() >= rect.left && point.x() < rect.right && point.y() >= rect.top &&
                   point.y() < rect.bottom;
        };
        const TRect icon = ItemRect(index, drIcon);
        if (m_checkboxes || m_stateImages) {
            const int side = m_stateImages ? m_stateImages->Width() : 16;
            TRect state = m_viewStyle == vsIcon
                              ? Rect(icon.left - side, icon.bottom - side, icon.left, icon.bottom)
                              : Rect(icon.left - side, ToClient(CellRect(index)).top, icon.left,
                                     ToClient(CellRect(index)).bottom);
            if (inside(state)) {
                if (itemIndex) *itemIndex = index;
                return lvhtOnStateIcon;
            }
        }
        if (inside(icon)) {
            if (itemIndex) *itemIndex = index;
            return lvhtOnIcon;
        }
        if (inside(ItemRect(index, drLabel))) {
            if (itemIndex) *itemIndex = index;
            return lvhtOnLabel;
        }
        // The rest of a report row. Without RowSelect it answers lvhtOnItem, which GetItemAt and
        // MouseDown treat like empty space, so a click beside the caption's column clears the
        // selection.
        if (m_viewStyle == vsReport && inside(ItemRect(index, drBounds))) {
            if (itemIndex) *itemIndex = index;
            return m_rowSelect ? lvhtOnLabel : lvhtOnItem;
        }
    }
    return lvhtNowhere;
}

TKQListItem* TKQCustomListView::GetItemAt(int x, int y) const {
    int index = -1;
    const TKQLVHitTest hit = HitTest(QPoint(x, y), &index);
    return hit == lvhtNowhere || hit == lvhtOnItem ? nullptr : m_items->GetItem(index);
}

// ---- selection

bool TKQCustomListView::ChangeItemState(TKQListItem* item, TItemStateFlag state, bool value) {
    // The gate for state changes: nothing happens when the bit is already right, OnChanging may
    // refuse, then the bit is set, the item repainted and the change reported. False means
    // refused.
    if (item->GetState(state) == value) return true;
    if (!CanChange(item, ctState)) return false;
    // At most one item has the focus. The previous holder loses its bit directly, without
    // OnChanging or OnChange, so that it cannot refuse.
    if (state == isFocused && value) {
        for (TKQListItem* other : m_items->List()) {
            if (other != item && other->Focused()) {
                other->m_state &= ~TItemStates(isFocused);
                InvalidateItem(other->GetIndex());
            }
        }
    }
    // In a single selection the others are deselected first, by a nested call that raises their
    // events. It asks for false, so it does not come back into this branch.
    if (state == isSelected && value && !m_multiSelect) {
        for (TKQListItem* other : m_items->List()) {
            if (other != item && other->Selected()) ChangeItemState(other, isSelected, false);
        }
    }
    // Set before the events, so handlers that look at the item see the new state.
    item->m_state = value ? (item->m_state | state) : (item->m_state & ~TItemStates(state));
    InvalidateItem(item->GetIndex());
    Change(item, ctState);
    if (state == isSelected && OnSelectItem) OnSelectItem(this, item, value);
    return true;
}

// The first selected item in list order, which in a multiple selection need not be the one clicked
// last.
TKQListItem* TKQCustomListView::Selected() const {
    for (TKQListItem* item : m_items->List()) {
        if (item->Selected()) return item;
    }
    return nullptr;
}

void TKQCustomListView::SetSelected(TKQListItem* item) {
    // Clearing first makes this a single selection even with MultiSelect; null just clears it.
    ClearSelection();
    if (item) item->SetSelected(true);
}

int TKQCustomListView::SelCount() const {
    return int(std::count_if(m_items->List().begin(), m_items->List().end(),
                             [](const TKQListItem* item) { return item->Selected(); }));
}

TKQListItem* TKQCustomListView::ItemFocused() const {
    for (TKQListItem* item : m_items->List()) {
        if (item->Focused()) return item;
    }
    return nullptr;
}

void TKQCustomListView::SetItemFocused(TKQListItem* item) {
    // The item given takes the focus from its present holder; null leaves no item focused.
    if (item) {
        item->SetFocused(true);
    } else if (TKQListItem* focused = ItemFocused()) {
        focused->SetFocused(false);
    }
}

void TKQCustomListView::ClearSelection() {
    for (TKQListItem* item : m_items->List()) {
        if (item->Selected()) ChangeItemState(item, isSelected, false);
    }
}

void TKQCustomListView::SelectAll() {
    if (!m_multiSelect) return;
    for (TKQListItem* item : m_items->List()) ChangeItemState(item, isSelected, true);
}

TKQListItem* TKQCustomListView::GetNextItem(TKQListItem* start, TItemStates states) const {
    // The search begins behind the start item, so passing each answer back in walks through the
    // matches. Null starts at the first item.
    const int from = start ? start->GetIndex() + 1 : 0;
    for (int i = from; i < m_items->Count(); ++i) {
        TKQListItem* item = m_items->GetItem(i);
        // An item must have all the states asked for, not just one of them.
        if ((item->States() & states) == states) return item;
    }
    return nullptr;
}

void TKQCustomListView::SetFocusedIndex(int index) {
    if (TKQListItem* item = m_items->GetItem(index)) ChangeItemState(item, isFocused, true);
}

void TKQCustomListView::SelectOnly(int index) {
    // An index outside the list gives null, and then everything is deselected. An item that is
    // already selected stays so without an event.
    TKQListItem* keep = m_items->GetItem(index);
    for (TKQListItem* item : m_items->List()) {
        if (item != keep && item->Selected()) ChangeItemState(item, isSelected, false);
    }
    if (keep) ChangeItemState(keep, isSelected, true);
}

void TKQCustomListView::SelectRange(int from, int to, bool keepOthers) {
    // Without an anchor the range is the target item alone. The ends may come in either order: 5
    // and 2 select items 2 to 5.
    if (from < 0) from = to;
    const int low = std::min(from, to);
    const int high = std::max(from, to);
    for (int i = 0; i < m_items->Count(); ++i) {
        const bool inside = i >= low && i <= high;
        TKQListItem* item = m_items->GetItem(i);
        if (inside) {
            ChangeItemState(item, isSelected, true);
        } else if (!keepOthers && item->Selected()) {
            ChangeItemState(item, isSelected, false);
        }
    }
}

// Moves the focus by the keyboard or a click: Shift extends from the anchor (Ctrl keeping the
// rest), Ctrl alone only moves the focus, otherwise the item becomes the only selected one.
void TKQCustomListView::MoveFocus(int index, TShiftState shift) {
    if (index < 0 || index >= m_items->Count()) return;
    if (m_multiSelect && (shift & ssShift)) {
        // The anchor stays where it is, so repeated Shift steps grow or shrink one range. From
        // anchor 3, Shift+Down twice selects 3 to 5 and Shift+Up brings it back to 3 to 4.
        SelectRange(m_anchorIndex, index, (shift & ssCtrl) != 0);
    } else if (!(m_multiSelect && (shift & ssCtrl))) {
        SelectOnly(index);
        m_anchorIndex = index;
    }
    SetFocusedIndex(index);
    MakeItemVisible(index, false);
}

// Works out which index a navigation key leads to, without changing anything. The layout decides
// what the arrows mean: in columns-first layouts left and right jump a whole line and up and down
// step by one; in rows it is the other way round.
int TKQCustomListView::NeighbourIndex(int index, WORD key) const {
    const int count = m_items->Count();
    if (count == 0) return -1;
    // With no focused item any of these keys starts at the first one.
    if (index < 0) return 0;
    const int perLine = CellsPerLine();
    const bool columnsFirst = ColumnsFirst();
    const TRect area = ItemArea();
    // Items in one page: whole rows in the report, otherwise the lines that fit times the items
    // per line. An area of 150 with rows of 17 gives 8.
    int page = 1;
    if (m_viewStyle == vsReport) {
        page = std::max(1, int(area.bottom - area.top) / RowHeight());
    } else if (IsIconStyle(m_viewStyle) && !columnsFirst) {
        page =
            perLine * std::max(1, int(area.bottom - area.top) / std::max(1, int(m_itemSpacing.cy)));
    } else {
        page =
            perLine * std::max(1, int(area.right - area.left) /
                                      std::max(1, m_viewStyle == vsList ? ListColumnWidth()
                                                                        : int(m_itemSpacing.cx)));
    }
    int target = index;
    switch (key) {
        case VK_HOME:
            return 0;
        case VK_END:
            return count - 1;
        case VK_LEFT:
            if (m_viewStyle == vsReport) return index;
            // In rows the step stops at the row's start: with 4 to a row, Left on item 4 stays
            // there and does not go up to item 3.
            target = columnsFirst ? index - perLine : (index % perLine ? index - 1 : index);
            break;
        case VK_RIGHT:
            if (m_viewStyle == vsReport) return index;
            target = columnsFirst ? index + perLine : ((index + 1) % perLine ? index + 1 : index);
            break;
        // Report rows run on; the list's columns and the iaLeft grid stop at a column's ends.
        case VK_UP:
            if (m_viewStyle == vsReport) {
                target = index - 1;
            } else {
                target = columnsFirst ? (index % perLine ? index - 1 : index) : index - perLine;
            }
            break;
        case VK_DOWN:
            if (m_viewStyle == vsReport) {
                target = index + 1;
            } else {
                target =
                    columnsFirst ? ((index + 1) % perLine ? index + 1 : index) : index + perLine;
            }
            break;
        case VK_PRIOR:
            target = index - page;
            break;
        case VK_NEXT:
            target = index + page;
            break;
        default:
            return index;
    }
    // Only the page keys are cut to the first or last item; the arrows stay put when there is
    // nothing in their direction. With 10 items, 4 to a row, Down from item 7 would be 11, so it
    // remains 7, while a page down goes to 9.
    if (target < 0) return key == VK_PRIOR ? 0 : index;
    if (target >= count) return key == VK_NEXT ? count - 1 : index;
    return target;
}

void TKQCustomListView::KeyDown(WORD& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    // A handler called by the base can swallow the key by setting it to 0.
    if (key == 0) return;
    const int focused = ItemFocused() ? ItemFocused()->GetIndex() : -1;
    switch (key) {
        case kKeyF2:
            if (!m_readOnly && focused >= 0) EditCaption(focused);
            key = 0;
            return;
        case VK_SPACE:
            // Space has three uses: without Ctrl it toggles a check box drawn by the view, with
            // Ctrl it toggles the selection in a multiple selection, and otherwise it selects the
            // focused item as a click would.
            if (focused >= 0 && m_checkboxes && !m_stateImages && !(shift & ssCtrl)) {
                TKQListItem* item = m_items->GetItem(focused);
                item->SetChecked(!item->Checked());
            } else if (focused >= 0 && m_multiSelect && (shift & ssCtrl)) {
                TKQListItem* item = m_items->GetItem(focused);
                ChangeItemState(item, isSelected, !item->Selected());
                m_anchorIndex = focused;
            } else if (focused >= 0) {
                MoveFocus(focused, shift);
            }
            key = 0;
            return;
        case VK_LEFT:
        case VK_RIGHT:
            if (m_viewStyle == vsReport) {
                // Report rows have no neighbour to the side, so the keys move the view instead of
                // the focus.
                Scroll(key == VK_LEFT ? -kIconLineStep : kIconLineStep, 0);
                key = 0;
                return;
            }
            [[fallthrough]];
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT: {
            const int target = NeighbourIndex(focused, key);
            if (target >= 0) MoveFocus(target, shift);
            // Marks the key as used, even when the focus had nowhere to go.
            key = 0;
            return;
        }
        default:
            return;
    }
}

// ---- mouse

void TKQCustomListView::WndProc(TMessage& message) {
    // A click on an item's check box (drawn without StateImages) toggles it and does nothing
    // else: no focus, no selection, no drag.
    if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) && m_checkboxes &&
        !m_stateImages) {
        int index = -1;
        const QPoint point(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
        if (HitTest(point, &index) == lvhtOnStateIcon) {
            TKQListItem* item = m_items->GetItem(index);
            // An item whose box is switched off gets the click as an ordinary one.
            if (item && item->ShowCheckBox()) {
                item->SetChecked(!item->Checked());
                message.Result = 0;
                return;
            }
        }
    }
    TCustomControl::WndProc(message);
}

void TKQCustomListView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (CanFocus() && !Focused()) SetFocus();
    // Taking the focus above can already have ended the edit through the editor's WM_KILLFOCUS.
    // This covers an edit still open, for instance when the view had the focus itself.
    EndEdit(true);
    int index = -1;
    const TKQLVHitTest hit = HitTest(QPoint(x, y), &index);
    const bool onItem = hit != lvhtNowhere && hit != lvhtOnItem;
    m_mouse->Pressed = button == mbLeft;
    m_mouse->Dragged = false;
    m_mouse->Pending = -1;
    m_mouse->Start = QPoint(x, y);
    if (!onItem) {
        // A click on empty space clears the selection, but not with Ctrl or Shift held, when the
        // user is building one up.
        if (!(shift & (ssCtrl | ssShift))) ClearSelection();
    } else if (m_multiSelect && (shift & ssCtrl) && !(shift & ssShift)) {
        TKQListItem* item = m_items->GetItem(index);
        ChangeItemState(item, isSelected, !item->Selected());
        SetFocusedIndex(index);
        m_anchorIndex = index;
    } else if (m_items->GetItem(index)->Selected() && !(shift & ssShift)) {
        // Kept until the button comes up without a drag (a drag takes the whole selection).
        SetFocusedIndex(index);
        m_anchorIndex = index;
        // Only the left button arms the reduction to one item; a right click on a selected item
        // leaves the whole selection for a menu.
        if (button == mbLeft) m_mouse->Pending = index;
    } else {
        MoveFocus(index, shift);
    }
    // The base comes last, so its mouse handlers see the new selection and focus.
    TCustomControl::MouseDown(button, shift, x, y);
}

void TKQCustomListView::MouseMove(TShiftState shift, int x, int y) {
    if (m_mouse->Pressed && (shift & ssLeft) && !m_mouse->Dragged) {
        const QPoint moved = QPoint(x, y) - m_mouse->Start;
        // A drag starts at the fifth pixel in either direction, so a slightly unsteady click still
        // counts as one. It cancels the pending click, and the selection stays whole.
        if (std::abs(moved.x()) > 4 || std::abs(moved.y()) > 4) {
            m_mouse->Dragged = true;
            m_mouse->Pending = -1;
        }
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TKQCustomListView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        // The press was on a selected item and no drag followed, so now it acts as a plain click
        // and leaves that item alone selected.
        if (m_mouse->Pending >= 0 && !m_mouse->Dragged) SelectOnly(m_mouse->Pending);
        m_mouse->Pending = -1;
        m_mouse->Pressed = false;
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

// ---- painting

TCustomDrawState TKQCustomListView::DrawStateOf(TKQListItem* item) const {
    TCustomDrawState state = 0;
    if (item->Selected()) state |= cdsSelected;
    if (item->Focused()) state |= cdsFocused;
    if (item->Checked()) state |= cdsChecked;
    if (!Enabled()) state |= cdsDisabled;
    return state;
}

void TKQCustomListView::PaintWindow(HDC dc) {
    TCustomControl::PaintWindow(dc);
    // Drawn after everything else, so that no row paints over it.
    PaintInsertCaret(dc);
}

void TKQCustomListView::Paint() {
    TCanvas* canvas = Canvas();
    const TRect client = ClientRect();
    const TRect clip = canvas->ClipRect();
    canvas->Font().Assign(Font());
    if (!Transparent()) {
        canvas->Brush().SetColor(Color());
        canvas->Brush().SetStyle(bsSolid);
        canvas->FillRect(client);
    }
    bool paintItems = true;
    // A handler that answers false stops the items from being drawn; the background is already
    // there, and the post-paint stage below still runs.
    if (IsCustomDrawn(dtControl, cdPrePaint)) paintItems = CustomDraw(client, cdPrePaint);
    if (paintItems) {
        const TRect area = ItemArea();
        // The clipping keeps half-scrolled rows out of the header band. It is undone before the
        // column lines, which run the full height of the client area.
        const int saved = SaveDC(canvas->Handle());
        IntersectClipRect(canvas->Handle(), area.left, area.top, area.right, area.bottom);
        // Cut down to the part that needs repainting, so only items that touch it are drawn.
        TRect visible = area;
        visible.left = std::max(visible.left, clip.left);
        visible.top = std::max(visible.top, clip.top);
        visible.right = std::min(visible.right, clip.right);
        visible.bottom = std::min(visible.bottom, clip.bottom);
        // The focused item last: its whole label may reach over the cells below.
        int focused = -1;
        for (int index : VisibleIndices(visible)) {
            if (m_items->GetItem(index)->Focused()) {
                focused = index;
            } else {
                PaintItem(canvas, index);
            }
        }
        if (focused >= 0) PaintItem(canvas, focused);
        RestoreDC(canvas->Handle(), saved);
        if (m_viewStyle == vsReport && m_colLines) DrawColumnLines(canvas);
    }
    if (IsCustomDrawn(dtControl, cdPostPaint)) CustomDraw(client, cdPostPaint);
}

void TKQCustomListView::PaintCheckBox(TCanvas* canvas, const TRect& rect, bool checked) {
    // Centred in the space given: in a box 16 wide and 17 high it sits 1 pixel in and 2 down.
    const int left = rect.left + (rect.right - rect.left - kCheckBoxSize) / 2;
    const int top = rect.top + (rect.bottom - rect.top - kCheckBoxSize) / 2;
    RECT box{left, top, left + kCheckBoxSize, top + kCheckBoxSize};
    DrawFrameControl(canvas->Handle(), &box, DFC_BUTTON,
                     DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0));
}

void TKQCustomListView::PaintItem(TCanvas* canvas, int index) {
    TKQListItem* item = m_items->GetItem(index);
    const TCustomDrawState state = DrawStateOf(item);
    // Owner drawing replaces the whole row, custom-draw events, grid and row lines included, and
    // works in the report style only. Font and brush are set first as a starting point for the
    // handler and for DrawItem's own fallback.
    if (m_viewStyle == vsReport && m_ownerDraw) {
        TOwnerDrawState odState = 0;
        if (item->Selected()) odState |= odSelected;
        if (item->Focused() && Focused()) odState |= odFocused;
        canvas->Font().Assign(Font());
        canvas->Brush().SetColor(item->Selected() ? clHighlight : Color());
        if (item->Selected()) canvas->Font().SetColor(clHighlightText);
        DrawItem(item, ItemRect(index, drBounds), odState);
        return;
    }
    canvas->Font().Assign(Font());
    canvas->Brush().SetColor(Color());
    // A false answer ends the item here, without its post-paint stage.
    if (IsCustomDrawn(dtItem, cdPrePaint) && !CustomDrawItem(item, state, cdPrePaint)) return;
    if (m_viewStyle == vsReport) {
        PaintReportRow(canvas, index, state);
    } else {
        TKQLVDispInfo info;
        GetDispInfo(item, info);
        const TRect icon = ItemRect(index, drIcon);
        const TRect label = ItemRect(index, drLabel);
        // A selection is hidden without the focus if HideSelection is set, but a drop target is
        // highlighted in any case, since the focus may be elsewhere during a drag.
        const bool showSelected =
            (item->Selected() && (Focused() || !m_hideSelection)) || item->DropTarget();
        // Without the focus the highlight is grey, which shows that keys will not go to this view.
        const TColor selectColor = Focused() ? clHighlight : clBtnFace;
        const TColor selectText = Focused() ? clHighlightText : clWindowText;
        // The state image or check box left of the icon.
        if (info.StateImage >= 0 && (m_stateImages || info.ShowCheckBox)) {
            const int side = m_stateImages ? m_stateImages->Width() : 16;
            const TRect box =
                m_viewStyle == vsIcon
                    ? Rect(icon.left - side, icon.bottom - side, icon.left, icon.bottom)
                    : Rect(icon.left - side, icon.top, icon.left, icon.bottom);
            if (m_stateImages) {
                if (info.StateImage < m_stateImages->Count())
                    m_stateImages->Draw(canvas, box.left, box.top, info.StateImage, Enabled());
            } else {
                PaintCheckBox(canvas, box, info.StateImage == 1);
            }
        }
        TCustomImageList* images = ImagesOfStyle();
        // Undoes the 2-pixel margin that ItemRect put round the image in the icon style.
        const int imageLeft = m_viewStyle == vsIcon ? icon.left + 2 : icon.left;
        const int imageTop = m_viewStyle == vsIcon ? icon.top + 2 : icon.top;
        // An index past the end of the image list draws nothing, but its space stays reserved.
        if (images && info.Image >= 0 && info.Image < images->Count()) {
            images->Draw(canvas, imageLeft, imageTop, info.Image,
                         showSelected && !m_borderSelect ? dsSelected : dsNormal, itImage,
                         Enabled());
        }
        // Two nested one-pixel frames make a border 2 pixels thick inside the icon's margin. With
        // BorderSelect this stands in for the tinted image.
        if (showSelected && m_borderSelect && m_viewStyle == vsIcon) {
            canvas->Brush().SetColor(selectColor);
            canvas->FrameRect(icon);
            canvas->FrameRect(Rect(icon.left + 1, icon.top + 1, icon.right - 1, icon.bottom - 1));
        }
        if (!IsEmpty(label)) {
            if (showSelected) {
                canvas->Brush().SetColor(selectColor);
                canvas->Brush().SetStyle(bsSolid);
                canvas->FillRect(label);
                canvas->Font().SetColor(selectText);
            }
            // The text goes over the highlight just filled, so it must not paint a background of
            // its own.
            SetBkMode(canvas->Handle(), TRANSPARENT);
            RECT text{label.left + 2, label.top + 1, label.right - 2, label.bottom - 1};
            const std::u16string units = info.Text.toStdU16String();
            // The focused icon label wraps over as many lines as it needs, matching the taller
            // rectangle from LabelRect; the others end in an ellipsis.
            const UINT format =
                m_viewStyle == vsIcon
                    ? DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX |
                          (item->Focused() && Focused() ? 0 : DT_END_ELLIPSIS)
                    : DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
            HDC dc = canvas->Handle();
            SelectObject(dc, canvas->Font().Handle());
            SetTextColor(dc, ColorRef(canvas->Font().Color()));
            DrawText(dc, reinterpret_cast<const WCHAR*>(units.c_str()), int(units.size()), &text,
                     format);
            if (item->Focused() && Focused()) canvas->DrawFocusRect(label);
        }
    }
    if (IsCustomDrawn(dtItem, cdPostPaint)) CustomDrawItem(item, state, cdPostPaint);
}

// Paints a row column by column in the order shown, then the focus rectangle and the lines on top.
// Each column has its own custom-draw round, so one cell can be replaced while its neighbours are
// drawn normally.
void TKQCustomListView::PaintReportRow(TCanvas* canvas, int index, TCustomDrawState state) {
    TKQListItem* item = m_items->GetItem(index);
    const TRect row = ItemRect(index, drBounds);
    const bool showSelected =
        (item->Selected() && (Focused() || !m_hideSelection)) || item->DropTarget();
    const TColor selectColor = Focused() ? clHighlight : clBtnFace;
    const TColor selectText = Focused() ? clHighlightText : clWindowText;
    HDC dc = canvas->Handle();
    for (const TColumnSpan& span : ReportColumns()) {
        const TRect cell =
            Rect(row.left + span.Left, row.top, row.left + span.Left + span.Width, row.bottom);
        if (cell.right <= cell.left) continue;
        // Set afresh for each cell, because the highlight or a handler may have changed font and
        // brush for the one before.
        canvas->Font().Assign(Font());
        canvas->Brush().SetColor(Color());
        // A false answer skips just this cell. CustomDrawSubItem also answers false once it has
        // painted a progress bar, which keeps the text from being drawn over it.
        if (IsCustomDrawn(dtSubItem, cdPrePaint) &&
            !CustomDrawSubItem(item, span.Index, state, cdPrePaint)) {
            continue;
        }
        TKQLVDispInfo info;
        info.SubItem = span.Index;
        GetDispInfo(item, info);
        TRect textRect = cell;
        if (span.Index == 0) {
            const TRect icon = ItemRect(index, drIcon);
            if (info.StateImage >= 0 && (m_stateImages || info.ShowCheckBox)) {
                const int side = m_stateImages ? m_stateImages->Width() : 16;
                const TRect box = Rect(icon.left - side, row.top, icon.left, row.bottom);
                if (m_stateImages) {
                    if (info.StateImage < m_stateImages->Count())
                        m_stateImages->Draw(canvas, box.left, box.top, info.StateImage, Enabled());
                } else {
                    PaintCheckBox(canvas, box, info.StateImage == 1);
                }
            }
            if (m_smallImages && info.Image >= 0 && info.Image < m_smallImages->Count()) {
                m_smallImages->Draw(canvas, icon.left, icon.top, info.Image, Enabled());
            }
            // The caption starts after the icon, so indent, check box and image are already
            // counted in.
            textRect.left = icon.right;
        } else if (m_smallImages && info.Image >= 0 && info.Image < m_smallImages->Count()) {
            const int top = cell.top + (cell.bottom - cell.top - m_smallImages->Height()) / 2;
            m_smallImages->Draw(canvas, cell.left + 2, top, info.Image, Enabled());
            textRect.left += m_smallImages->Width() + 2;
        }
        // Without RowSelect only the caption's column is highlighted, and there just the text with
        // 8 spare pixels, not the whole cell.
        const bool highlight = showSelected && (m_rowSelect || span.Index == 0);
        if (highlight) {
            TRect fill = m_rowSelect ? cell : textRect;
            if (!m_rowSelect)
                fill.right = std::min(fill.right, fill.left + TextExtent(info.Text).cx + 8);
            canvas->Brush().SetColor(selectColor);
            canvas->Brush().SetStyle(bsSolid);
            canvas->FillRect(fill);
            canvas->Font().SetColor(selectText);
        }
        SetBkMode(dc, TRANSPARENT);
        RECT text{textRect.left + (span.Index == 0 ? 2 : 6), textRect.top, textRect.right - 6,
                  textRect.bottom};
        UINT align = span.Alignment == taRightJustify ? DT_RIGHT
                     : span.Alignment == taCenter     ? DT_CENTER
                                                      : DT_LEFT;
        // The caption stays at the left whatever its column's alignment, as it has to follow its
        // icon.
        if (span.Index == 0) align = DT_LEFT;
        const std::u16string units = info.Text.toStdU16String();
        SelectObject(dc, canvas->Font().Handle());
        SetTextColor(dc, ColorRef(canvas->Font().Color()));
        DrawText(dc, reinterpret_cast<const WCHAR*>(units.c_str()), int(units.size()), &text,
                 align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (IsCustomDrawn(dtSubItem, cdPostPaint))
            CustomDrawSubItem(item, span.Index, state, cdPostPaint);
    }
    if (item->Focused() && Focused()) {
        TRect focus = m_rowSelect ? row : ItemRect(index, drLabel);
        if (!m_rowSelect) {
            focus.right = std::min(focus.right, focus.left + TextExtent(item->Caption()).cx + 8);
        }
        canvas->DrawFocusRect(focus);
    }
    // The lines use the bottom pixel of the row, where RowHeight adds one for them, and the last
    // pixel of each column.
    if (m_gridLines) {
        canvas->Pen().SetColor(clBtnFace);
        canvas->Pen().SetWidth(1);
        canvas->MoveTo(row.left, row.bottom - 1);
        canvas->LineTo(row.right, row.bottom - 1);
        for (const TColumnSpan& span : ReportColumns()) {
            const int x = row.left + span.Left + span.Width - 1;
            canvas->MoveTo(x, row.top);
            canvas->LineTo(x, row.bottom);
        }
    }
    if (m_rowLines) {
        // A row line: the row's last pixel line across the columns in LinesColor.
        canvas->Pen().SetColor(m_linesColor);
        canvas->Pen().SetWidth(1);
        canvas->MoveTo(row.left, row.bottom - 1);
        canvas->LineTo(row.right, row.bottom - 1);
    }
}

void TKQCustomListView::DrawColumnLines(TCanvas* canvas) {
    const TRect client = ClientRect();
    // A width of 0 or less still draws, one pixel wide in the view's own colour. The lines fall on
    // the same pixels as the grid's column lines and come later, so they cover them.
    if (m_linesWidth <= 0) {
        canvas->Pen().SetColor(Color());
        canvas->Pen().SetWidth(1);
    } else {
        canvas->Pen().SetColor(m_linesColor);
        canvas->Pen().SetWidth(m_linesWidth);
    }
    for (const TColumnSpan& span : ReportColumns()) {
        // Positions are taken in client coordinates, so the horizontal scroll offset comes off;
        // the lines run past the last row to the bottom.
        const int x = span.Left + span.Width - m_origin.x() - 1;
        canvas->MoveTo(x, client.top);
        canvas->LineTo(x, client.bottom);
    }
    SetBkMode(canvas->Handle(), TRANSPARENT);
}

bool TKQCustomListView::PaintProgress(TCanvas* canvas, TKQListItem* item, int subItem,
                                      const TRect& cell) {
    // Column numbers count the caption as 0, sub-item texts do not: progress column 2 reads text
    // 1. An item with too few texts gets an ordinary empty cell.
    if (subItem != m_progressColumn || item->SubItems()->Count() < m_progressColumn) return false;
    int position = 0;
    // A text that does not start with a number is drawn as text. "45%" becomes a bar at 45 on a
    // scale from 0 to 100.
    if (!LeadingNumber(item->SubItems()->Get(m_progressColumn - 1), position)) return false;
    const int saved = SaveDC(canvas->Handle());
    DrawSkinProgress(canvas, cell, nullptr, position, 0, 100, m_progLabelCenter);
    RestoreDC(canvas->Handle(), saved);
    // The skin drawing may leave other settings behind, so background mode, font and brush are put
    // back for the cells that follow.
    SetBkMode(canvas->Handle(), TRANSPARENT);
    canvas->Font().Assign(Font());
    canvas->Brush().SetColor(Color());
    return true;
}

// ---- the new operations

void TKQCustomListView::GetImageIndex(TKQListItem* item) {
    if (OnGetImageIndex) OnGetImageIndex(this, item);
}

// Collects what one cell shows: text, image, state image or check box. Painting reads items
// through here, so handlers can supply images at the last moment.
void TKQCustomListView::GetDispInfo(TKQListItem* item, TKQLVDispInfo& info) {
    if (info.SubItem == 0) {
        info.Text = item->Caption();
        // Called before the image is read, so that a handler can still set the item's index for
        // this very painting.
        GetImageIndex(item);
        info.Image = item->SmallImageIndex() != -1 && m_viewStyle != vsIcon
                         ? item->SmallImageIndex()
                         : item->ImageIndex();
    } else {
        const int sub = info.SubItem - 1;
        const bool exists = sub < item->SubItems()->Count();
        // An item may have fewer texts than there are columns; the missing cells are empty and
        // have no image.
        info.Text = exists ? item->SubItems()->Get(sub) : QString();
        info.Image = exists ? item->SubItems()->ImageIndex(sub) : -1;
        if (exists && OnGetSubItemImage) OnGetSubItemImage(this, item, info.SubItem, info.Image);
    }
    // State images take the place of check boxes. Otherwise 1 means checked and 0 unchecked, and
    // -1 suppresses the box for an item that shows none.
    if (m_stateImages) {
        info.StateImage = item->StateIndex();
        info.ShowCheckBox = false;
    } else if (m_checkboxes && info.SubItem == 0) {
        info.StateImage = item->Checked() ? 1 : 0;
        info.ShowCheckBox = item->ShowCheckBox();
        if (!info.ShowCheckBox) info.StateImage = -1;
    }
    info.Indent = item->Indent();
    info.GroupID = item->GroupID();
}

TKQListItem* TKQCustomListView::CreateListItem() {
    return new TKQListItem(m_items.get());
}

TKQListItems* TKQCustomListView::CreateListItems() {
    return new TKQListItems(this);
}

void TKQCustomListView::RecreateItems() {
    EndEdit(false);
    // reset clears the pointer before it destroys the old list, so a call back into ItemsChanged
    // meanwhile finds no items and returns. The events attached to the view stay in force for the
    // new list.
    m_items.reset();
    m_items.reset(CreateListItems());
    ItemsChanged();
}

bool TKQCustomListView::CustomDraw(const TRect& rect, TCustomDrawStage stage) {
    bool defaultDraw = true;
    // The plain event is raised only before painting. The advanced one runs at every stage and
    // comes second, so before painting it has the last word.
    if (stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, rect, defaultDraw);
    if (OnAdvancedCustomDraw) OnAdvancedCustomDraw(this, rect, stage, defaultDraw);
    return defaultDraw;
}

bool TKQCustomListView::CustomDrawItem(TKQListItem* item, TCustomDrawState state,
                                       TCustomDrawStage stage) {
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDrawItem) OnCustomDrawItem(this, item, state, defaultDraw);
    if (OnAdvancedCustomDrawItem) OnAdvancedCustomDrawItem(this, item, state, stage, defaultDraw);
    return defaultDraw;
}

bool TKQCustomListView::CustomDrawSubItem(TKQListItem* item, int subItem, TCustomDrawState state,
                                          TCustomDrawStage stage) {
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDrawSubItem)
        OnCustomDrawSubItem(this, item, subItem, state, defaultDraw);
    if (OnAdvancedCustomDrawSubItem)
        OnAdvancedCustomDrawSubItem(this, item, subItem, state, stage, defaultDraw);
    // The bar comes after the handlers and only if they left default drawing on, so a handler can
    // replace it. False tells PaintReportRow that the cell is finished, and its post-paint stage
    // is skipped.
    if (defaultDraw && stage == cdPrePaint && m_viewStyle == vsReport && m_progressColumn != -1) {
        const int index = item->GetIndex();
        if (PaintProgress(Canvas(), item, subItem, SubItemRect(index, subItem))) return false;
    }
    return defaultDraw;
}

void TKQCustomListView::DoInfoTip(TKQListItem* item, QString& infoTip) {
    if (OnInfoTip) OnInfoTip(this, item, infoTip);
}

void TKQCustomListView::DrawItem(TKQListItem* item, const TRect& rect, TOwnerDrawState state) {
    if (OnDrawItem) {
        OnDrawItem(this, item, rect, state);
        return;
    }
    // Without a handler the row is filled with the colours PaintItem prepared and shows the
    // caption alone.
    TCanvas* canvas = Canvas();
    canvas->Brush().SetStyle(bsSolid);
    canvas->FillRect(rect);
    canvas->TextOut(rect.left + 2, rect.top, item->Caption());
}

bool TKQCustomListView::OwnerDataFetch(TKQListItem* item, TItemRequest) {
    if (!OnData) return false;
    OnData(this, item);
    return true;
}

int TKQCustomListView::OwnerDataFind(TItemFind find, const QString& findString,
                                     const TPoint& findPosition, int startIndex,
                                     TSearchDirection direction, bool wrap) {
    // Stays -1, not found, when there is no handler.
    int index = -1;
    if (OnDataFind)
        OnDataFind(this, find, findString, findPosition, startIndex, direction, wrap, index);
    return index;
}

bool TKQCustomListView::OwnerDataHint(int startIndex, int endIndex) {
    if (!OnDataHint) return false;
    OnDataHint(this, startIndex, endIndex);
    return true;
}

bool TKQCustomListView::OwnerDataStateChange(int startIndex, int endIndex, TItemStates oldState,
                                             TItemStates newState) {
    if (!OnDataStateChange) return false;
    OnDataStateChange(this, startIndex, endIndex, oldState, newState);
    return true;
}

bool TKQCustomListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) {
    const bool subItemEvents = OnCustomDrawSubItem || OnAdvancedCustomDrawSubItem;
    const bool itemEvents = OnCustomDrawItem || OnAdvancedCustomDrawItem;
    bool drawn = false;
    // Before painting, handlers for a smaller part also count for the larger ones around it: a
    // sub-item handler alone makes the item and the control ask too. That costs nothing, since a
    // stage without a handler of its own answers true.
    if (stage == cdPrePaint) {
        switch (target) {
            case dtSubItem:
                drawn = subItemEvents;
                break;
            case dtItem:
                drawn = itemEvents || subItemEvents;
                break;
            case dtControl:
                drawn = OnCustomDraw || OnAdvancedCustomDraw || itemEvents || subItemEvents;
                break;
        }
    } else {
        // After painting, only a handler for the item itself counts for items, and for the control
        // only the advanced events, since the plain ones are not raised at this stage.
        switch (target) {
            case dtSubItem:
                drawn = subItemEvents;
                break;
            case dtItem:
                drawn = itemEvents;
                break;
            case dtControl:
                drawn =
                    OnAdvancedCustomDraw || OnAdvancedCustomDrawItem || OnAdvancedCustomDrawSubItem;
                break;
        }
    }
    // The progress bar is painted inside CustomDrawSubItem, so that call has to be made even when
    // no handler is attached.
    if (target == dtSubItem && m_viewStyle == vsReport && m_progressColumn != -1) drawn = true;
    return drawn;
}

// ---- item notifications

bool TKQCustomListView::CanChange(TKQListItem* item, TItemChange change) {
    bool allow = true;
    // Silence means consent: without a handler, or with one that leaves the flag alone, the change
    // goes ahead.
    if (OnChanging) OnChanging(this, item, change, allow);
    return allow;
}

void TKQCustomListView::Change(TKQListItem* item, TItemChange change) {
    // The caption may have been the widest one, or may be now, so the list column has to be
    // measured again.
    if (change == ctText) m_listColumnWidth = -1;
    // For a state change ChangeItemState has already repainted the item.
    if (change != ctState) InvalidateItem(item->GetIndex());
    if (OnChange) OnChange(this, item, change);
}

void TKQCustomListView::InsertItem(TKQListItem* item) {
    if (OnInsert) OnInsert(this, item);
}

void TKQCustomListView::Delete(TKQListItem* item) {
    if (OnDeletion) OnDeletion(this, item);
}

bool TKQCustomListView::CanEdit(TKQListItem* item) {
    bool allow = true;
    if (OnEditing) OnEditing(this, item, allow);
    return allow;
}

void TKQCustomListView::Edit(TKQListItem* item, QString& text) {
    if (OnEdited) OnEdited(this, item, text);
}

bool TKQCustomListView::ItemsMoving() const {
    // The null check lets this be asked while the list is being replaced.
    return m_items && m_items->Moving();
}

void TKQCustomListView::SubItemChanged(TKQListItem* item, int) {
    InvalidateItem(item->GetIndex());
}

void TKQCustomListView::ItemRemoving(TKQListItem* item, bool notify) {
    // The editor would otherwise stay open with a pointer to an item about to go. The text is
    // dropped, since there is nothing left to store it in.
    if (m_edit->Item == item) EndEdit(false);
    // The anchor and the pending click are remembered as positions. If one names this item it is
    // forgotten, or a later item would be taken for it.
    if (item->GetIndex() == m_anchorIndex) m_anchorIndex = -1;
    if (m_mouse->Pending == item->GetIndex()) m_mouse->Pending = -1;
    // OnDeletion comes before the report that the selection is gone; a quiet removal raises
    // neither.
    if (notify) Delete(item);
    if (item->Selected() && OnSelectItem && notify) OnSelectItem(this, item, false);
}

// ---- sorting

void TKQCustomListView::AlphaSort() {
    if (OnCompare) {
        m_items->SortBy([this](TKQListItem* a, TKQListItem* b) {
            int compare = 0;
            OnCompare(this, a, b, 0, compare);
            // The handler writes a negative number when a belongs before b. The sort is stable, so
            // items it calls equal keep their order.
            return compare < 0;
        });
    } else {
        m_items->SortBy([](TKQListItem* a, TKQListItem* b) {
            // Compares by the rules of the user's locale, so accented letters sort where readers
            // expect them and not by character code.
            return QString::localeAwareCompare(a->Caption(), b->Caption()) < 0;
        });
    }
}

// Sorts by a function with the same sign rule as OnCompare. An empty function falls back on
// AlphaSort, so the answer is true either way.
bool TKQCustomListView::CustomSort(std::function<int(TKQListItem*, TKQListItem*)> compare) {
    if (!compare) {
        AlphaSort();
        return true;
    }
    m_items->SortBy([&compare](TKQListItem* a, TKQListItem* b) { return compare(a, b) < 0; });
    return true;
}

// ---- in-place editing

bool TKQCustomListView::IsEditing() const {
    return m_edit->Item != nullptr;
}

TKQListItem* TKQCustomListView::EditedItem() const {
    return m_edit->Item;
}

TWinControl* TKQCustomListView::EditControl() const {
    return m_edit->Item ? m_edit->Control.data() : nullptr;
}

// Opens the editor over an item's caption; false when the view is read-only, the item does not
// exist or OnEditing refuses. The editor's messages pass through EditWndProc until FinishEdit
// takes it off again.
bool TKQCustomListView::EditCaption(int index) {
    TKQListItem* item = m_items->GetItem(index);
    if (!item || m_readOnly) return false;
    // An edit still open elsewhere is ended first and its text accepted, so there is at most one
    // at a time.
    EndEdit(true);
    if (!CanEdit(item)) return false;
    // Must come before the new edit is recorded: scrolling calls EndEdit and would cancel it at
    // once. The label must also be in its final place before PlaceEditor measures it.
    MakeItemVisible(index, false);
    TWinControl* control = OnGetEditControl ? OnGetEditControl(this) : nullptr;
    m_edit->Custom = control != nullptr;
    if (!control) {
        if (!m_edit->Own) {
            // Made once and used again for later edits. It has no owner, so the unique_ptr alone
            // destroys it.
            m_edit->Own = std::make_unique<TEdit>(nullptr);
            m_edit->Own->SetVisible(false);
        }
        control = m_edit->Own.get();
        if (control->Parent() != this) control->SetParent(this);
        control->SetFont(Font());
    }
    m_edit->Item = item;
    m_edit->Control = control;
    // Saved before the hook replaces it; in the other order the editor would call itself without
    // end.
    m_edit->Previous = control->WindowProc;
    control->WindowProc = TWndMethod(this, &TKQCustomListView::EditWndProc);
    control->SetCaption(item->Caption());
    PlaceEditor();
    control->Show();
    control->BringToFront();
    if (control->CanFocus()) control->SetFocus();
    return true;
}

// Over the item's label, 3 pixels in; a custom control at least the label width less 4, every
// editor at least the label's height.
void TKQCustomListView::PlaceEditor() {
    TWinControl* control = m_edit->Control.data();
    if (!control || !m_edit->Item) return;
    const TRect label = ItemRect(m_edit->Item->GetIndex(), drLabel);
    int width = control->Width();
    int height = control->Height();
    if (m_edit->Custom) {
        // Never made narrower than its owner left it: a label 60 wide asks for at least 56, and a
        // control of 80 stays at 80.
        width = std::max(width, int(label.right - label.left) - 4);
    } else {
        // Leaves 16 pixels for typing: a 40-pixel caption in a 50-pixel label gives 56. The next
        // lines keep it within the client area, but the minimum of 40 comes last and wins.
        width =
            std::max(int(label.right - label.left), TextExtent(m_edit->Item->Caption()).cx + 16);
        width = std::min(width, std::max(0, int(ClientWidth() - label.left - 3)));
        width = std::max(width, 40);
    }
    height = std::max(height, int(label.bottom - label.top));
    if (!m_edit->Custom) height = std::max(LineHeight() + 6, int(label.bottom - label.top));
    QPoint at(label.left + 3, label.top);
    // A custom control may sit in another window, so the position is taken through screen
    // coordinates into that parent's own.
    if (control->Parent() && control->Parent() != this) {
        at = control->Parent()->ScreenToClient(ClientToScreen(at));
    }
    control->SetBounds(at.x(), at.y(), width, height);
}

void TKQCustomListView::EditWndProc(TMessage& message) {
    TWinControl* control = m_edit->Control.data();
    // A copy, because handling the message can end the edit, and FinishEdit resets the stored
    // method while it may still be in use.
    const TWndMethod previous = m_edit->Previous;
    switch (message.Msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Enter accepts and Escape cancels. The key is not passed on, because by then the
            // editor's window is gone.
            if (message.WParam == VK_RETURN || message.WParam == VK_ESCAPE) {
                EndEdit(message.WParam == VK_RETURN);
                message.Result = 0;
                return;
            }
            break;
        case WM_KILLFOCUS: {
            // Focus going outside the editor (and its children) ends the edit: a custom control
            // cancels, the view's own edit keeps the text.
            TWinControl* next = FindFocusedControl();
            const bool inside =
                next && control && (next == control || control->ContainsControl(next));
            // The control deals with its loss of focus first, while its window still exists. It
            // may end the edit by doing so, hence the check of Item in the next line.
            if (previous) previous(message);
            if (!inside && m_edit->Item) EndEdit(!m_edit->Custom);
            return;
        }
        default:
            break;
    }
    if (previous) previous(message);
}

void TKQCustomListView::EndEdit(bool accept) {
    FinishEdit(accept);
}

void TKQCustomListView::FinishEdit(bool accept) {
    TKQListItem* item = m_edit->Item;
    // Makes ending harmless when no edit is open, so scrolling, layout and mouse code can call
    // EndEdit without asking.
    if (!item) return;
    TWinControl* control = m_edit->Control.data();
    // A custom control freed during the edit leaves no text to take.
    if (!control) accept = false;
    // Read now, because the control's window is destroyed a few lines further on.
    QString text = control ? control->Caption() : QString();
    // Cleared before the control is touched. Hiding it moves the focus and can call back in here,
    // and that call must find no edit.
    m_edit->Item = nullptr;
    if (control) {
        // The old method goes back before Hide, so the WM_KILLFOCUS that follows no longer reaches
        // EditWndProc.
        control->WindowProc = m_edit->Previous;
        control->Hide();
        if (control->HandleAllocated()) THandleAccess::Destroy(control);
    }
    m_edit->Control = nullptr;
    m_edit->Previous = TWndMethod();
    // The item may have been removed while the control was being closed. IndexOf confirms that it
    // is still in the list before it is used.
    if (accept && m_items->IndexOf(item) >= 0) {
        // OnEdited gets the text by reference and may change it; what it leaves there becomes the
        // caption.
        Edit(item, text);
        item->SetCaption(text);
    }
    if (CanFocus() && control && control->Focused()) SetFocus();
    Invalidate();
}

// The view and the objects its form-file entries fill (the items with their "ItemData", the
// icon options, the groups and work areas).
void RegisterKQListView() {
    // Form files name their classes as text, so these must be registered before such a file is
    // read.
    RegisterClasses({ClassOf<TKQCustomListView>(), ClassOf<TKQListItems>(),
                     ClassOf<TKQIconOptions>(), ClassOf<TKQListGroups>(), ClassOf<TKQListGroup>(),
                     ClassOf<TKQWorkAreas>(), ClassOf<TKQWorkArea>()});
}
