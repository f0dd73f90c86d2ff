/*
 * Shows profile categories in a column beside the items of the active one, as a drop-down or
 * embedded in a form. BuildItems fills a category, MeasureItems turns its items into m_rows, and
 * ItemRect maps those to client pixels for painting, hit tests and scrolling, so a changed list
 * must be measured before it is drawn. m_selectedId is the lasting selection, m_itemIndex its
 * place in the active category, m_focusIndex the row under the cursor or keys. ChooseItem ends a
 * user's choice: select, add to recent, close, report.
 */
#include "output/ui/ProfilePane.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "kqcontrols/KQAssociateSkinButton.h"
#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQNCScrollBar.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "kqcontrols/WndLessTimer.h"
#include "vcl/ClassRegistry.h"

namespace {

// Also stands for the scroll bar's width in IconColumns.
constexpr int kArrowButtonSize = 20;
// Wide enough for "Custom..." and its translations with the button's margin clear at both ends.
constexpr int kCustomButtonWidth = 64;
constexpr int kButtonGap = 4;
constexpr int kCategoryArrow = 6;
constexpr int kButtonArrow = 4;
constexpr TColor kArrowColor = 0;
constexpr TColor kDisabledArrowColor = 8421504;
constexpr TColor kDisabledTextColor = 8421504;
// What the category column adds to the widest title.
constexpr int kCategoryArrowSpace = 20;
// The category row height when titles and spacing give none.
constexpr int kDefaultRowHeight = 20;

enum class TArrow { Up, Down, Right };

// A filled arrow `size` pixels deep with its point toward `direction`, centred on (x, y).
void DrawArrow(TCanvas& canvas, TArrow direction, int x, int y, int size, TColor color) {
    canvas.Pen().SetColor(color);
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetWidth(1);
    // Line i is 2 x half + 1 pixels long, the longest at the base, the point one pixel.
    for (int i = 0; i < size; ++i) {
        const int half = size - 1 - i;
        const int along = i - size / 2;
        switch (direction) {
            case TArrow::Right:
                canvas.MoveTo(x + along, y - half);
                canvas.LineTo(x + along, y + half + 1);
                break;
            case TArrow::Up:
                canvas.MoveTo(x - half, y - along);
                canvas.LineTo(x + half + 1, y - along);
                break;
            case TArrow::Down:
                canvas.MoveTo(x - half, y + along);
                canvas.LineTo(x + half + 1, y + along);
                break;
        }
    }
}

// Text in the canvas's font and colour over what is there.
void DrawTextIn(TCanvas& canvas, const QString& text, TRect& rect, UINT flags) {
    const HDC dc = canvas.Handle();
    // DrawText works on the bare device context, so font, colour and background mode are set there
    // by hand. With DT_CALCRECT nothing is drawn and rect receives the measured size, which is why
    // it is a reference. DT_NOPREFIX shows an ampersand as it is.
    SelectObject(dc, canvas.Font().Handle());
    SetTextColor(dc, ColorToRGB(canvas.Font().Color()));
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()), &rect,
             flags | DT_NOPREFIX);
}

// The height `text` takes word-wrapped in `width` pixels.
int WrappedHeight(TCanvas& canvas, const QString& text, int width) {
    if (text.isEmpty()) return 0;
    // At least one pixel is kept, because a narrow pane can make the text width zero or negative.
    TRect rect{0, 0, std::max(width, 1), 0};
    DrawTextIn(canvas, text, rect, DT_WORDBREAK | DT_CALCRECT);
    return rect.bottom - rect.top;
}

void Fill(TCanvas& canvas, const TRect& rect, TColor color) {
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(color);
    canvas.FillRect(rect);
}

}  // namespace

TProfilePane::TProfilePane(TComponent* owner)
    : TCustomControl(owner),
      m_categories(this),
      m_items(this),
      m_extraItems(this),
      m_allCategory(std::make_unique<TProfileCategory>(this)),
      m_scrollBar(std::make_unique<TNCScrollBar>(this, SkinEngine())),
      m_hoverTimer(std::make_unique<TKQTimer>(nullptr)),
      m_measure(std::make_unique<TBitmap>()) {
    // One pixel is enough: the bitmap is there for its canvas, which measures text before the pane
    // has a window.
    m_measure->SetSize(1, 1);
    // This category is not part of m_categories; ActiveCategory falls back to it when the column
    // offers none.
    m_allCategory->Type = pctAll;
    m_extraItems.SetCustom(true);
    m_items.OnChange = TNotifyEvent(this, &TProfilePane::ListChanged);
    m_extraItems.OnChange = TNotifyEvent(this, &TProfilePane::ListChanged);
    // The timer runs only while a change of category is pending; MouseMove starts it.
    m_hoverTimer->SetEnabled(false);
    m_hoverTimer->SetInterval(kCategoryHoverDelay);
    m_hoverTimer->SetOnTimer(TNotifyEvent(this, &TProfilePane::HoverTimer));

    // The pane is both owner and parent of its buttons, so the raw pointers kept in the members
    // need no delete. The height is the same for all four; PlaceButtons and PlaceDeleteButton set
    // the positions later.
    auto makeButton = [this](int width, const QString& name) {
        auto* button = new TAssociateSkinButton(this);
        button->SetName(name);
        button->SetParent(this);
        button->SetBounds(0, 0, width, kArrowButtonSize);
        button->SetThemedFrame(true);
        return button;
    };
    m_deleteButton = makeButton(kArrowButtonSize, QStringLiteral("DeleteButton"));
    m_deleteButton->SetVisible(false);
    m_deleteButton->SetCaption(QStringLiteral("x"));
    m_deleteButton->OnClick = TNotifyEvent(this, &TProfilePane::DeleteClick);
    m_customButton = makeButton(kCustomButtonWidth, QStringLiteral("CustomButton"));
    m_customButton->SetCaption(QStringLiteral("Custom..."));
    m_cateUpButton = makeButton(kArrowButtonSize, QStringLiteral("CateUpButton"));
    m_cateDownButton = makeButton(kArrowButtonSize, QStringLiteral("CateDownButton"));
    for (TAssociateSkinButton* arrow : {m_cateUpButton, m_cateDownButton}) {
        arrow->SetCaption(QString());
        arrow->SetRepeatClk(true);
        arrow->OnPaint = TNotifyEvent(this, &TProfilePane::PaintArrowButton);
    }
    m_cateUpButton->OnClick = TNotifyEvent(this, &TProfilePane::CateUpClick);
    m_cateDownButton->OnClick = TNotifyEvent(this, &TProfilePane::CateDownClick);

    // The drop-down pane neither captures the mouse on its own nor takes double clicks (the
    // embedded pane gives them back).
    SetControlStyle(ControlStyle() & ~TControlStyle{csCaptureMouse | csDoubleClicks});
    SetDoubleBuffered(true);
    SetTabStop(false);
    // Reserves one pixel on each side outside the client area; WMNCPaint draws the border there.
    SetNonClientInset(TRect{1, 1, 1, 1});
    Constraints()->SetMinWidth(200);
    Constraints()->SetMinHeight(212);
    Constraints()->SetMaxWidth(640);
    SetBounds(Left(), Top(), 400, 200);
    SetVisible(false);
    ResolveSkins();
}

// The bar gives the pane's message method back before the pane goes.
// A pane going away closes without its event.
TProfilePane::~TProfilePane() {
    // Must come before the capture is released: losing the capture can lead to WMCaptureChanged
    // and Close, and this flag makes Close return without hiding the pane or firing OnClose.
    m_closing = true;
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    m_hoverTimer.reset();
    m_scrollBar.reset();
}

void TProfilePane::CreateWnd() {
    TCustomControl::CreateWnd();
    m_scrollBar->AttachControl(this, true);
    // The filter lets the pane see the button release that ends a press handed over by
    // PassPressToScrollBar.
    if (QScrollBar* bar = ScrollBar(SB_VERT)) bar->installEventFilter(this);
    RecalcLayout();
}

// ---- lists ----

void TProfilePane::LoadFromFiles(const QString& categoryFile, const QString& itemFile,
                                 const QString& extraItemFile) {
    m_categoryFile = categoryFile;
    m_itemFile = itemFile;
    m_extraItemFile = extraItemFile;
    m_categories.LoadFromFile(categoryFile, true);
    m_items.LoadFromFile(itemFile, true);
    m_extraItems.LoadFromFile(extraItemFile, true);
    // The old indexes mean nothing in the new lists. m_selectedId is kept, so SetCateIndex finds
    // the selected profile again if the first category holds it.
    m_cateIndex = -1;
    m_hoverCateIndex = -1;
    m_focusIndex = -1;
    m_itemIndex = -1;
    if (m_showCategory && m_categories.Count() > 0) {
        SetCateIndex(0);
    } else {
        m_allCategory->BuildItems();
    }
    RecalcLayout();
}

void TProfilePane::SetFourCCFilter(const QStringList& filter) {
    // The filter is held sorted and without duplicates, whatever order the caller used.
    m_fourCCFilter = filter;
    m_fourCCFilter.sort(Qt::CaseSensitive);
    m_fourCCFilter.removeDuplicates();
}

// A change of either list makes every category gather its items again when next shown.
void TProfilePane::ListChanged(TObject*) {
    for (auto walk = m_categories.GetEnumerator(); walk.MoveNext();) {
        walk.Current()->Built = false;
        walk.Current()->ResetLayout();
    }
    m_allCategory->Built = false;
    m_allCategory->ResetLayout();
    // The focus is a row number and could now point at another item. The active category is on
    // screen, so it is rebuilt at once rather than when next shown.
    m_focusIndex = -1;
    if (TProfileCategory* active = ActiveCategory()) active->BuildItems();
}

// Without an active category of the column (none, or no category holds the selected profile)
// the stand-alone "all" category shows.
TProfileCategory* TProfilePane::ActiveCategory() const {
    if (!m_showCategory || m_cateIndex < 0 || m_cateIndex >= m_categories.Count())
        return m_allCategory.get();
    return m_categories.Items(m_cateIndex);
}

void TProfilePane::LayoutAgain() {
    // Measuring comes first, since the scroll range is taken from the height it stores in the
    // category.
    MeasureItems();
    UpdateScrollRange();
    Invalidate();
}

// ---- selection ----

TProfileItem* TProfilePane::SelectedItem() const {
    // Id 0 means no selection. The custom list is searched first, so its item wins if both lists
    // know the id.
    if (m_selectedId == 0) return nullptr;
    if (TProfileItem* item = m_extraItems.FindById(m_selectedId)) return item;
    return m_items.FindById(m_selectedId);
}

void TProfilePane::SetItemIndex(int index) {
    TProfileCategory* category = ActiveCategory();
    // An index outside the list clears the selection instead of being ignored. OnSelection fires
    // in either case, even if nothing changed.
    if (!category || index < 0 || index >= category->Items.Count()) index = -1;
    m_itemIndex = index;
    m_selectedId = index >= 0 ? category->Items.Items(index)->EffectiveId() : 0;
    Invalidate();
    if (OnSelection) OnSelection(this);
}

void TProfilePane::SetSelectedId(int id) {
    if (id == m_selectedId) return;
    // Stored before the lookup, because SelectedItem reads it. An id that no list holds stays
    // stored, with m_itemIndex at -1.
    m_selectedId = id;
    TProfileItem* item = SelectedItem();
    // With the column hidden or the item unknown, the present category stays.
    const int index = item && m_showCategory ? CategoryIndexOf(item) : m_cateIndex;
    if (index != m_cateIndex) {
        if (index >= 0) {
            SetCateIndex(index);
        } else {
            // No category fits the item, so the stand-alone one takes over and the column shows no
            // highlight.
            m_cateIndex = -1;
            m_hoverCateIndex = -1;
        }
    }
    TProfileCategory* category = ActiveCategory();
    category->BuildItems();
    m_itemIndex = item ? category->Items.IndexOf(item) : -1;
    if (Showing()) {
        ScrollIntoView(m_itemIndex);
    } else {
        // Scrolling waits until the pane is shown, as its final size is not known yet. DropDownAt
        // or CMShowingChanged does it then and clears the flag.
        m_pendingScroll = true;
    }
    Invalidate();
    if (OnSelection) OnSelection(this);
}

void TProfilePane::SetCateIndex(int index) {
    if (!m_showCategory || index < 0 || index >= m_categories.Count()) return;
    m_cateIndex = index;
    // The hover index moves along, since it is the hovered row that PaintCategories highlights.
    m_hoverCateIndex = index;
    m_focusIndex = -1;
    m_itemIndex = -1;
    m_itemScroll = 0;
    TProfileCategory* category = m_categories.Items(index);
    category->BuildItems();
    // Has to be read before measuring, which sets LayoutDone. With AutoWidth a category shown for
    // the first time may hold names wider than the pane, so the whole layout runs and can widen
    // it; later visits just measure the rows again.
    const bool firstShow = !category->LayoutDone;
    if (TProfileItem* selected = SelectedItem()) m_itemIndex = category->Items.IndexOf(selected);
    if (firstShow && m_autoWidth) {
        RecalcLayout();
    } else {
        MeasureItems();
        UpdateScrollRange();
    }
    PlaceDeleteButton();
    Invalidate();
}

void TProfilePane::AddToRecent() {
    const int recentIndex = m_categories.IndexOfType(pctRecent);
    TProfileItem* item = SelectedItem();
    if (recentIndex < 0 || !item) return;
    TProfileCategory* recent = m_categories.Items(recentIndex);
    recent->BuildItems();
    TProfileItemList& list = recent->Items;
    const int at = list.IndexOf(item);
    // A profile already in the list moves to the front, so none appears twice. A new one is
    // inserted there, and the oldest entries beyond kRecentProfiles drop off the end.
    if (at >= 0) {
        list.Move(at, 0);
    } else {
        list.Insert(0, item);
        while (list.Count() > kRecentProfiles) list.Delete(list.Count() - 1);
    }
    recent->ResetLayout();
    if (recent == ActiveCategory()) {
        // The selected item has just become row 0 of the list on screen.
        m_itemIndex = 0;
        LayoutAgain();
    }
}

int TProfilePane::CategoryIndexOf(TProfileItem* item) const {
    // Custom items belong to the custom category whatever their categoryid says. If the wanted
    // category is missing, the one of type pctAll is used, and without that the result is -1.
    int index = m_extraItems.IndexOf(item) >= 0 ? m_categories.IndexOfType(pctCustom)
                                                : m_categories.IndexOfId(item->categoryid);
    if (index < 0) index = m_categories.IndexOfType(pctAll);
    return index;
}

void TProfilePane::ActivateSelectedCategory() {
    TProfileItem* item = SelectedItem();
    if (!item || !m_showCategory) return;
    // Brings the drop-down back to the selected item's category, even if another was being looked
    // at when it closed.
    const int index = CategoryIndexOf(item);
    if (index >= 0 && index != m_cateIndex) SetCateIndex(index);
    if (TProfileCategory* category = ActiveCategory()) m_itemIndex = category->Items.IndexOf(item);
}

void TProfilePane::DropDownAt(int x, int y, int height, int width) {
    // The window's creation lays out first, so the size asked for here is the one kept.
    HandleNeeded();
    // Done before the pane is shown, so it opens on the right category. Scrolling to the selected
    // row follows below, once the bounds are set.
    ActivateSelectedCategory();
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect desktop = screen->availableGeometry();
        const int right = desktop.x() + desktop.width();
        const int bottom = desktop.y() + desktop.height();
        // Moves the pane back by what sticks out: x = 1700 with a width of 400 on a desktop ending
        // at 1920 overshoots by 180, so x becomes 1520. The max calls come after that, so a pane
        // larger than the desktop shows its top-left corner.
        if (x + width > right) x -= x + width - right;
        if (y + height > bottom) y -= y + height - bottom;
        x = std::max(x, desktop.x());
        y = std::max(y, desktop.y());
    }
    if (IsDropDown() && !Parent()) {
        // The window must not take the focus, because the profile edit keeps it and passes the
        // keys on.
        const Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint |
                                      Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
        // Qt hides a widget when its window flags change, so they are set only if they differ.
        if (windowFlags() != flags) setWindowFlags(flags);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    SetBounds(x, y, width, height);
    if (!Visible()) {
        SetVisible(true);
        // With the capture, a press outside the pane also arrives in MouseDown, which closes the
        // pane. An embedded pane leaves the mouse alone.
        if (IsDropDown()) SetMouseCapture(true);
    }
    raise();
    if (m_pendingScroll) {
        m_pendingScroll = false;
        ScrollIntoView(m_itemIndex);
    }
    Invalidate();
}

void TProfilePane::Close() {
    // Hiding the pane releases the capture, which can lead back here through WMCaptureChanged. The
    // flag stops that second call, so OnClose fires once; it is cleared before the event, so a
    // handler may open the pane again.
    if (m_closing) return;
    m_closing = true;
    m_hoverTimer->SetEnabled(false);
    SetVisible(false);
    m_closing = false;
    if (OnClose) OnClose(this);
}

void TProfilePane::ChooseItem(int index) {
    TProfileCategory* category = ActiveCategory();
    if (!category || index < 0 || index >= category->Items.Count()) return;
    TProfileItem* item = category->Items.Items(index);
    // The handler gets allow by reference and has the last word: it can refuse an enabled item or
    // admit a disabled one.
    bool allow = item->Enabled;
    if (OnCanChange) OnCanChange(this, item, allow);
    if (!allow) return;
    // The order is fixed: AddToRecent needs the new selection, and the listeners get OnSelection,
    // then OnClose, then OnChange when the pane is already hidden.
    SetItemIndex(index);
    AddToRecent();
    Close();
    if (OnChange) OnChange(this);
}

bool TProfilePane::Deletable() const {
    const TProfileCategory* category = ActiveCategory();
    return category && (category->Type == pctRecent || category->Type == pctCustom);
}

void TProfilePane::DeleteFocusedItem() {
    TProfileCategory* category = ActiveCategory();
    if (!Deletable() || m_focusIndex < 0 || m_focusIndex >= category->Items.Count()) return;
    // Copied because the focus is cleared below, while the index is still needed to choose the
    // next selection.
    const int index = m_focusIndex;
    TProfileItem* item = category->Items.Items(index);
    const bool custom = category->Type == pctCustom;
    const bool wasSelected = index == m_itemIndex;
    // The category's list only refers to its items; the custom list owns the custom ones,
    // and a custom item lives until the event has seen it.
    category->Items.Delete(index);
    std::unique_ptr<TProfileItem> freed;
    if (custom && m_extraItems.IndexOf(item) >= 0) freed.reset(m_extraItems.Extract(item));
    if (OnDeleteItem) OnDeleteItem(this, category, item);
    freed.reset();
    SetFocusIndex(-1);
    // The row that moved into the gap becomes selected, or the new last row: deleting row 4 of
    // rows 0 to 4 selects row 3. An emptied category falls back to the first regular item, and
    // with none left the selection is cleared.
    if (wasSelected) {
        if (category->Items.Count() > 0) {
            SetItemIndex(std::min(index, category->Items.Count() - 1));
        } else if (m_items.Count() > 0) {
            SetSelectedId(m_items.Items(0)->EffectiveId());
        } else {
            SetItemIndex(-1);
        }
    } else if (m_itemIndex > index) {
        // A selected row below the deleted one has moved up by one. The profile itself is
        // unchanged, so no event is fired.
        --m_itemIndex;
    }
    category->ResetLayout();
    LayoutAgain();
    // The rows moved under a cursor that did not, so the focus is worked out again from where the
    // cursor is.
    const QPoint cursor = ScreenToClient(QCursor::pos());
    HitTest(cursor.x(), cursor.y(), true);
}

// ---- layout ----

TCanvas& TProfilePane::MeasureCanvas() {
    TCanvas& canvas = *m_measure->Canvas();
    // Set afresh for each use, because MeasureItems switches this shared canvas to bold and the
    // pane's font may have changed.
    canvas.Font().Assign(Font());
    return canvas;
}

void TProfilePane::MeasureCategories(int& wantedHeight) {
    m_cateTextWidth = 0;
    m_cateTextHeight = 0;
    if (!m_showCategory) {
        m_cateWidth = 0;
        // Without the column nothing asks for a height, so the present one is kept.
        wantedHeight = Height();
        return;
    }
    TCanvas& canvas = MeasureCanvas();
    wantedHeight = 2 * m_margin;
    for (auto walk = m_categories.GetEnumerator(); walk.MoveNext();) {
        const TSize extent = canvas.TextExtent(walk.Current()->title);
        int width = extent.cx;
        int height = extent.cy;
        if (m_cateIconWidth > 0) {
            width += m_cateIconWidth + m_iconSpacing;
            height = std::max(height, m_cateIconWidth);
        }
        m_cateTextWidth = std::max(m_cateTextWidth, width);
        m_cateTextHeight = std::max(m_cateTextHeight, height);
        // Adds one row per category. With a margin of 5, titles 14 high and a spacing of 6, three
        // categories give 10 + 3 x 20 = 70; the button row adds 20 more, and the minimum of 212
        // then decides.
        wantedHeight += m_cateTextHeight + m_categorySpacing;
    }
    m_cateRowHeight = m_cateTextHeight + m_categorySpacing;
    if (m_cateRowHeight <= 0) m_cateRowHeight = kDefaultRowHeight;
    // The column holds at least its row of buttons at the bottom, inside its margins.
    const int buttons = kCustomButtonWidth + kButtonGap + 2 * kArrowButtonSize;
    // The buttons need 64 + 4 + 2 x 20 = 108 pixels, which is the least inner width.
    m_cateWidth =
        2 * m_margin + std::max(m_cateTextWidth + kCategoryArrowSpace + m_cateTextHeight, buttons);
    wantedHeight += m_cateRowHeight;
    wantedHeight = std::max(wantedHeight, Constraints()->MinHeight());
}

TRect TProfilePane::ItemArea() const {
    const TRect client = ClientRect();
    // A hidden category column needs no test here, as MeasureCategories has set m_cateWidth to 0.
    // It must therefore run before this area is used.
    const int left = (m_showClass ? m_classWidth : 0) + m_cateWidth;
    return TRect{left + m_margin, client.top + m_margin, std::max(client.right - m_margin, left),
                 std::max(client.bottom - m_margin, client.top + m_margin)};
}

int TProfilePane::ItemTextIndent() const {
    // Used for measuring and painting alike; if the two differed, descriptions would wrap to more
    // or fewer lines than their rows have room for.
    return m_itemIconWidth + m_iconSpacing + 2;
}

int TProfilePane::IconColumns() const {
    const TRect area = ItemArea();
    // A spacing of 4 and icons of 48 give cells of 56, so an area of 300 pixels holds 5 columns.
    const int cellWidth = std::max(2 * m_itemSpacing + m_itemIconWidth, 1);
    int width = area.right - area.left;
    // Adds back the room the bar takes, so that its coming and going does not change the number of
    // columns and with it the height that decides whether the bar is needed.
    if (ScrollBarVisible(SB_VERT)) width += kArrowButtonSize;
    return std::max(width / cellWidth, 1);
}

// Fills m_rows with tops and heights counted from the start of the content, without scroll
// position or area offset; ItemRect adds those. It also stores the total height in the category,
// for the scroll range.
void TProfilePane::MeasureItems() {
    m_rows.clear();
    m_widestItem = 0;
    m_itemRowHeight = 0;
    TProfileCategory* category = ActiveCategory();
    if (!category) return;
    category->BuildItems();
    const int count = category->Items.Count();
    const TRect area = ItemArea();
    const int areaWidth = area.right - area.left;
    TCanvas& canvas = MeasureCanvas();
    if (m_viewStyle == vsLargeIcon) {
        // A font height can be negative in this toolkit's convention, so its absolute value is
        // taken.
        const int cellHeight =
            std::abs(Font()->Height()) + 2 * m_itemSpacing + m_itemIconWidth + m_iconSpacing;
        const int columns = IconColumns();
        // Rounds up to count a partly filled last row: 7 items in 3 columns give 9 / 3 = 3 rows.
        const int rows = (count + columns - 1) / columns;
        m_itemRowHeight = cellHeight;
        m_widestItem = areaWidth;
        for (int i = 0; i < count; ++i) m_rows.push_back({(i / columns) * cellHeight, cellHeight});
        category->LayoutHeight = rows * cellHeight;
        category->LayoutDone = true;
        return;
    }
    // The row width: the area, or with AutoWidth the widest bold name with its icon.
    TFont bold;
    bold.Assign(Font());
    bold.SetStyle(TFontStyles{fsBold});
    canvas.Font().Assign(&bold);
    // Two passes are needed: the width for wrapping descriptions is known only after the widest
    // name has been found. Names are measured in bold, as PaintItems draws them, and descriptions
    // in the plain font.
    int rowWidth = areaWidth;
    std::vector<int> nameHeights;
    for (int i = 0; i < count; ++i) {
        const TSize extent = canvas.TextExtent(category->Items.Items(i)->name);
        nameHeights.push_back(extent.cy);
        if (m_autoWidth) rowWidth = std::max(rowWidth, extent.cx + ItemTextIndent());
    }
    canvas.Font().Assign(Font());
    int top = 0;
    for (int i = 0; i < count; ++i) {
        const int description = WrappedHeight(canvas, category->Items.Items(i)->description,
                                              rowWidth - ItemTextIndent());
        // The taller of icon and text counts. An icon of 32, a name of 16, a description of 26 and
        // a spacing of 4 give max(32, 16 + 26 + 4) + 8 = 54. The 4 is the gap PaintItems leaves
        // under the name.
        const int height =
            std::max(m_itemIconWidth, nameHeights[std::size_t(i)] + description + 4) +
            2 * m_itemSpacing;
        m_rows.push_back({top, height});
        top += height;
        // The tallest row becomes the step of one scroll bar line in WMVScroll.
        m_itemRowHeight = std::max(m_itemRowHeight, height);
    }
    m_widestItem = rowWidth;
    category->LayoutHeight = top;
    category->LayoutDone = true;
}

int TProfilePane::ContentHeight() const {
    const TProfileCategory* category = ActiveCategory();
    return category ? category->LayoutHeight : 0;
}

void TProfilePane::RecalcLayout() {
    // SetBounds below leads to Resize, and without this flag the layout would run again inside
    // itself. Resize tests it too.
    if (m_layingOut) return;
    m_layingOut = true;
    int wantedHeight = Height();
    MeasureCategories(wantedHeight);
    if (!m_showClass) {
        // A hidden class column loses its width, because WMFormTranslated adds m_classWidth
        // without asking whether it is shown. Showing it again therefore starts at 60, not at an
        // earlier setting.
        m_classWidth = 0;
    } else if (m_classWidth == 0) {
        m_classWidth = 60;
    }
    int width = Width();
    MeasureItems();
    const TRect area = ItemArea();
    // Widens the pane by what the widest item lacks: 290 needed in an area of 250 turns a width of
    // 400 into 440. The width is not reduced here.
    if (m_autoWidth && m_widestItem > area.right - area.left)
        width += m_widestItem - (area.right - area.left);
    // In the designer the bounds stay as the user drew them.
    if (!(ComponentState() & csDesigning)) SetBounds(Left(), Top(), width, wantedHeight);
    // The new bounds changed the item area, so the rows are measured again before scroll range and
    // buttons rely on them.
    MeasureItems();
    UpdateScrollRange();
    PlaceButtons();
    m_layingOut = false;
    Invalidate();
}

void TProfilePane::UpdateScrollRange() {
    // Showing or hiding the bar changes the client width, which can wrap descriptions differently
    // and change the content height. A second pass then works with the new rows; there is no
    // third, so a bar that flips back and forth cannot keep this loop going.
    for (int pass = 0; pass < 2; ++pass) {
        const int clientWidth = ClientRect().right;
        const int page = std::max(ClientRect().bottom - 2 * m_margin, 0);
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = ContentHeight();
        info.nPage = UINT(page);
        info.nPos = m_itemScroll;
        SetScrollInfo(SB_VERT, info, true);
        ShowScrollBar(SB_VERT, page < ContentHeight());
        // Content of 500 in a page of 200 allows positions 0 to 300. A list that became shorter
        // pulls the position back.
        m_itemScroll = std::clamp(m_itemScroll, 0, std::max(ContentHeight() - page, 0));
        if (ClientRect().right == clientWidth) break;
        MeasureItems();
    }
}

void TProfilePane::SetItemScroll(int value) {
    const int page = std::max(ClientRect().bottom - 2 * m_margin, 0);
    value = std::clamp(value, 0, std::max(ContentHeight() - page, 0));
    if (value == m_itemScroll) return;
    m_itemScroll = value;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // Range and page are unchanged, so the position alone is sent. The delete button sits on a row
    // and has to move with it.
    info.fMask = SIF_POS;
    info.nPos = value;
    SetScrollInfo(SB_VERT, info, true);
    PlaceDeleteButton();
    Invalidate();
}

int TProfilePane::VisibleCateRows() const {
    if (!m_showCategory || m_cateRowHeight <= 0) return 0;
    const int columnHeight = ClientRect().bottom - 2 * m_margin;
    // Counts whole rows above the buttons. A client height of 212 with a margin of 5 leaves 202 -
    // 20 - 4 = 178 pixels, enough for 8 rows of 20.
    const int fit = (columnHeight - m_cateUpButton->Height() - 4) / m_cateRowHeight;
    return std::clamp(fit, 0, m_categories.Count());
}

void TProfilePane::SetCateScroll(int value) {
    // The last position puts the last category in the last visible row. An unchanged value is not
    // skipped, because PlaceButtons calls this with the current one to fit it to a new size and
    // update the arrows.
    const int highest = std::max(m_categories.Count() - VisibleCateRows(), 0) * m_cateRowHeight;
    value = std::clamp(value, 0, highest);
    m_cateScroll = value;
    m_cateUpButton->SetEnabled(value > 0);
    m_cateDownButton->SetEnabled(value < highest);
    Invalidate();
}

void TProfilePane::PlaceButtons() {
    const bool shown = m_showCategory;
    for (TAssociateSkinButton* button : {m_cateUpButton, m_cateDownButton})
        button->SetVisible(shown);
    // The custom button shows only where its click does something.
    m_customButton->SetVisible(shown && bool(m_customButton->OnClick));
    if (shown) {
        // Buttons are placed from the right edge leftwards. At the least column width, 118 with a
        // margin of 5, down lies at 93, up at 73 and the custom button at 73 - 4 - 64 = 5, exactly
        // on the left margin.
        const int columnRight = (m_showClass ? m_classWidth : 0) + m_cateWidth;
        const int top = ClientRect().bottom - m_margin - kArrowButtonSize;
        const int down = columnRight - m_margin - kArrowButtonSize;
        m_cateDownButton->SetBounds(down, top, kArrowButtonSize, kArrowButtonSize);
        m_cateUpButton->SetBounds(down - kArrowButtonSize, top, kArrowButtonSize, kArrowButtonSize);
        m_customButton->SetBounds(down - kArrowButtonSize - kButtonGap - kCustomButtonWidth, top,
                                  kCustomButtonWidth, kArrowButtonSize);
    }
    SetCateScroll(m_cateScroll);
    PlaceDeleteButton();
}

// Shown on the focused item of a recent or custom category.
void TProfilePane::PlaceDeleteButton() {
    // ItemRect gives an empty rectangle for an index without a row, which hides the button below.
    const TRect row = ItemRect(m_focusIndex);
    if (!Deletable() || m_focusIndex < 0 || row.right <= row.left) {
        m_deleteButton->SetVisible(false);
        return;
    }
    const int size = m_deleteButton->Width();
    if (m_viewStyle == vsLargeIcon) {
        m_deleteButton->SetBounds(row.right - size, row.top, size, m_deleteButton->Height());
    } else {
        // PaintItems shortens the focused name by the same 10 pixels plus the button's width, so
        // the two must change together.
        m_deleteButton->SetBounds(row.right - 10 - size,
                                  row.top + (row.bottom - row.top - m_deleteButton->Height()) / 2,
                                  size, m_deleteButton->Height());
    }
    m_deleteButton->SetVisible(true);
}

TRect TProfilePane::ItemRect(int index) const {
    if (index < 0 || index >= int(m_rows.size())) return TRect{0, 0, 0, 0};
    const TRect area = ItemArea();
    const TRowLayout& row = m_rows[std::size_t(index)];
    // A row at 120 in the content, scrolled by 50 under an area starting at 5, appears at 75. The
    // result is not clipped: scrolled rows can lie outside the item area, and callers have to test
    // for that.
    const int top = area.top + row.Top - m_itemScroll;
    if (m_viewStyle == vsLargeIcon) {
        const int cellWidth = std::max(2 * m_itemSpacing + m_itemIconWidth, 1);
        const int left = area.left + (index % IconColumns()) * cellWidth;
        return TRect{left, top, left + cellWidth, top + row.Height};
    }
    return TRect{area.left, top, area.left + m_widestItem, top + row.Height};
}

void TProfilePane::ScrollIntoView(int index) {
    const TRect row = ItemRect(index);
    if (row.bottom <= row.top) return;
    const TRect area = ItemArea();
    if (row.top < area.top) {
        SetItemScroll(m_itemScroll - (area.top - row.top));
    } else if (row.bottom > area.bottom) {
        // A row taller than the area is aligned by its top. With the area from 5 to 205 and a row
        // from 150 to 400, the bottom overshoots by 195 but the top may move by just 145, so 145
        // is used.
        SetItemScroll(m_itemScroll + std::min(row.bottom - area.bottom, row.top - area.top));
    }
}

void TProfilePane::Resize() {
    TCustomControl::Resize();
    // RecalcLayout is changing the bounds itself and measures afterwards.
    if (m_layingOut) return;
    MeasureItems();
    UpdateScrollRange();
    PlaceButtons();
}

// ---- properties ----

void TProfilePane::SetShowCategory(bool value) {
    if (value == m_showCategory) return;
    m_showCategory = value;
    m_allCategory->Built = false;
    m_allCategory->ResetLayout();
    // SetCateIndex refuses to work while the column is hidden, so m_showCategory must be set
    // before this call.
    if (value && m_cateIndex < 0 && m_categories.Count() > 0) SetCateIndex(0);
    RecalcLayout();
}

// Each of these values enters the column or row sizes, so a change runs the whole layout and not
// just a repaint.
#define PANE_LAYOUT_SETTER(Name, field)       \
    void TProfilePane::Set##Name(int value) { \
        if (value == field) return;           \
        field = value;                        \
        RecalcLayout();                       \
    }
PANE_LAYOUT_SETTER(CategorySpacing, m_categorySpacing)
PANE_LAYOUT_SETTER(ItemSpacing, m_itemSpacing)
PANE_LAYOUT_SETTER(CateIconWidth, m_cateIconWidth)
PANE_LAYOUT_SETTER(ItemIconWidth, m_itemIconWidth)
PANE_LAYOUT_SETTER(IconSpacing, m_iconSpacing)
PANE_LAYOUT_SETTER(Margin, m_margin)
PANE_LAYOUT_SETTER(ClassWidth, m_classWidth)
#undef PANE_LAYOUT_SETTER

void TProfilePane::SetShowClass(bool value) {
    if (value == m_showClass) return;
    m_showClass = value;
    RecalcLayout();
}

void TProfilePane::SetAutoWidth(bool value) {
    if (value == m_autoWidth) return;
    m_autoWidth = value;
    RecalcLayout();
}

void TProfilePane::SetViewStyle(TProfileViewStyle value) {
    if (value == m_viewStyle) return;
    m_viewStyle = value;
    RecalcLayout();
}

void TProfilePane::SetBorderColor(TColor value) {
    m_borderColor = value;
    Invalidate();
}

void TProfilePane::SetActiveCateColor(TColor value) {
    m_activeCateColor = value;
    Invalidate();
}

void TProfilePane::SetActiveItemColor(TColor value) {
    m_activeItemColor = value;
    Invalidate();
}

void TProfilePane::SetFocusItemColor(TColor value) {
    m_focusItemColor = value;
    Invalidate();
}

void TProfilePane::SetCateImagesSkin(const QString& value) {
    m_cateImagesSkin = value;
    ResolveSkins();
}

void TProfilePane::SetItemImagesSkin(const QString& value) {
    m_itemImagesSkin = value;
    ResolveSkins();
}

void TProfilePane::ResolveSkins() {
    TKQSkinEngine* engine = SkinEngine();
    // The images found here are kept between paints, unlike in the profile edit, so a skin change
    // must come through here before the next paint. Without a name or a match the pointer is null
    // and PaintIcon draws nothing.
    m_cateImages =
        engine && !m_cateImagesSkin.isEmpty() ? engine->FindItem(m_cateImagesSkin) : nullptr;
    m_itemImages =
        engine && !m_itemImagesSkin.isEmpty() ? engine->FindItem(m_itemImagesSkin) : nullptr;
    Invalidate();
}

// ---- hit test, mouse, keys ----

TRect TProfilePane::CateRowRect(int index) const {
    const int left = m_showClass ? m_classWidth : 0;
    const int top = m_margin + index * m_cateRowHeight - m_cateScroll;
    return TRect{left + m_margin, top, left + m_cateWidth - m_margin, top + m_cateRowHeight};
}

int TProfilePane::CategoryAt(int x, int y) const {
    if (!m_showCategory) return -1;
    // Takes the same range of rows as PaintCategories, so a row that is not painted, such as one
    // behind the buttons, cannot be hit.
    const int first = m_cateRowHeight > 0 ? m_cateScroll / m_cateRowHeight : 0;
    const int last = std::min(first + VisibleCateRows(), m_categories.Count());
    for (int index = first; index < last; ++index) {
        const TRect row = CateRowRect(index);
        if (x >= row.left && x < row.right && y >= row.top && y < row.bottom) return index;
    }
    return -1;
}

// Returns the item row at a point, or -1, and moves the highlight on the way: over a category it
// sets the hover index, over an item the focus. With select set, a point on neither clears the
// focus; MouseUp passes false so that a release beside the rows leaves it.
int TProfilePane::HitTest(int x, int y, bool select) {
    const TRect client = ClientRect();
    if (x < client.left || y < client.top || x >= client.right || y >= client.bottom) return -1;
    const int category = CategoryAt(x, y);
    if (category >= 0) {
        SetHoverCateIndex(category);
        return -1;
    }
    const TRect area = ItemArea();
    // Rows scrolled out of sight still have rectangles, so the area is tested before them.
    if (x >= area.left && x < area.right && y >= area.top && y < area.bottom) {
        for (int index = 0; index < int(m_rows.size()); ++index) {
            const TRect item = ItemRect(index);
            if (x >= item.left && x < item.right && y >= item.top && y < item.bottom) {
                SetFocusIndex(index);
                return index;
            }
        }
    }
    if (select) SetFocusIndex(-1);
    return -1;
}

void TProfilePane::SetFocusIndex(int index) {
    if (index == m_focusIndex) return;
    m_focusIndex = index;
    PlaceDeleteButton();
    Invalidate();
}

void TProfilePane::SetHoverCateIndex(int index) {
    if (index == m_hoverCateIndex) return;
    m_hoverCateIndex = index;
    Invalidate();
}

void TProfilePane::HoverTimerTick() {
    // Switched off first, so one rest of the cursor changes the category at most once.
    m_hoverTimer->SetEnabled(false);
    if (m_hoverCateIndex >= 0 && m_hoverCateIndex != m_cateIndex) SetCateIndex(m_hoverCateIndex);
}

void TProfilePane::HoverTimer(TObject*) {
    HoverTimerTick();
}

bool TProfilePane::HoverTimerRunning() const {
    return m_hoverTimer->Enabled();
}

void TProfilePane::MouseMove(TShiftState shift, int x, int y) {
    TCustomControl::MouseMove(shift, x, y);
    // A repeated message for the same point is ignored; otherwise a resting mouse would take back
    // a focus just set with the arrow keys.
    if (QPoint(x, y) == m_lastCursor) return;
    m_lastCursor = QPoint(x, y);
    const int item = HitTest(x, y, true);
    if (CategoryAt(x, y) >= 0) {
        // Off and on again restarts the delay, so the category changes only after the cursor has
        // rested for kCategoryHoverDelay.
        m_hoverTimer->SetEnabled(false);
        m_hoverTimer->SetEnabled(true);
    } else if (item >= 0) {
        // Reaching the items cancels the pending change and puts the highlight back on the active
        // category, so the cursor may cross other categories on its way. Over neither, a running
        // timer goes on.
        m_hoverTimer->SetEnabled(false);
        SetHoverCateIndex(m_cateIndex);
    }
}

void TProfilePane::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (IsDropDown() && GetCaptureControl() == this) {
        // The bar's geometry and rect() count from the window's corner, the mouse position from
        // the client area's, so the offset is added before comparing.
        const QPoint window = QPoint(x, y) + ClientOffset();
        // Tested before the outside check, since the bar needs its press passed on by hand while
        // the pane holds the capture.
        if (ScrollBarVisible(SB_VERT) && ScrollBar(SB_VERT)->geometry().contains(window)) {
            PassPressToScrollBar(window);
            return;
        }
        if (!rect().contains(window)) {
            Close();
            return;
        }
    }
    const int category = CategoryAt(x, y);
    if (category >= 0) {
        m_hoverTimer->SetEnabled(false);
        SetCateIndex(category);
        return;
    }
    // A press only remembers the row; the choice is made in MouseUp if the button is released over
    // the same one.
    m_pressedIndex = HitTest(x, y, true);
}

void TProfilePane::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    // Forgotten before anything else happens, so a release by another button or at another place
    // leaves no old press behind.
    const int pressed = std::exchange(m_pressedIndex, -1);
    if (pressed < 0 || button != mbLeft) return;
    if (HitTest(x, y, false) == pressed) ChooseItem(pressed);
}

// The press goes to the bar with the capture released; the bar's release takes it back.
void TProfilePane::PassPressToScrollBar(QPoint window) {
    QScrollBar* bar = ScrollBar(SB_VERT);
    // Must be set before the capture is released, or WMCaptureChanged would close the pane in the
    // middle of the press.
    m_passingToBar = true;
    SetCaptureControl(nullptr);
    const QPoint local = window - bar->geometry().topLeft();
    QMouseEvent press(QEvent::MouseButtonPress, local, bar->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
}

bool TProfilePane::eventFilter(QObject* watched, QEvent* event) {
    if (m_passingToBar && event->type() == QEvent::MouseButtonRelease &&
        watched == ScrollBar(SB_VERT)) {
        m_passingToBar = false;
        // A pane closed in the meantime must not take the mouse back. The event itself goes on to
        // the bar through the base class.
        if (Visible()) SetMouseCapture(true);
    }
    return TCustomControl::eventFilter(watched, event);
}

bool TProfilePane::DoMouseWheel(TShiftState shift, int wheelDelta, QPoint mousePos) {
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    const QPoint client = ScreenToClient(mousePos);
    const int columnLeft = m_showClass ? m_classWidth : 0;
    // Wheel steps move pixels, not rows: a delta of 120 scrolls 120 pixels towards the start. The
    // column's own scroll can thus stop between two rows.
    if (m_showCategory && client.x() >= columnLeft && client.x() < columnLeft + m_cateWidth) {
        SetCateScroll(m_cateScroll - wheelDelta);
    } else {
        SetItemScroll(m_itemScroll - wheelDelta);
    }
    return true;
}

void TProfilePane::KeyDown(WORD& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    TProfileCategory* category = ActiveCategory();
    const int count = category ? category->Items.Count() : 0;
    // The keys work in two places: with a focused row, up and down move among the items, otherwise
    // among the categories. Right enters the items and left leaves them. Handled keys are set to
    // 0, others return unchanged to the caller.
    switch (key) {
        case VK_RETURN:
            if (m_focusIndex >= 0) {
                ChooseItem(m_focusIndex);
            } else {
                Close();
            }
            break;
        case VK_ESCAPE:
            Close();
            break;
        case VK_LEFT:
            SetFocusIndex(-1);
            break;
        case VK_RIGHT:
            if (category && m_focusIndex < 0 && count > 0) {
                SetFocusIndex(0);
                ScrollIntoView(0);
            }
            break;
        case VK_UP:
        case VK_DOWN: {
            const int step = key == VK_UP ? -1 : 1;
            if (m_focusIndex >= 0) {
                SetFocusIndex(std::clamp(m_focusIndex + step, 0, count - 1));
                ScrollIntoView(m_focusIndex);
            } else if (m_showCategory && m_categories.Count() > 0) {
                // With no category active, m_cateIndex is -1 and both keys lead to the first one.
                SetCateIndex(std::clamp(m_cateIndex + step, 0, m_categories.Count() - 1));
            }
            break;
        }
        default:
            return;
    }
    key = 0;
}

// ---- buttons ----

void TProfilePane::CateUpClick(TObject*) {
    SetCateScroll(m_cateScroll - m_cateRowHeight);
}

void TProfilePane::CateDownClick(TObject*) {
    SetCateScroll(m_cateScroll + m_cateRowHeight);
}

void TProfilePane::DeleteClick(TObject*) {
    DeleteFocusedItem();
}

void TProfilePane::PaintArrowButton(TObject* sender) {
    auto* button = static_cast<TAssociateSkinButton*>(sender);
    const TColor color = button->Enabled() ? kArrowColor : kDisabledArrowColor;
    const int shift = button->Pressed() ? 1 : 0;
    // Both arrow buttons share this handler, so the sender decides the direction. A pressed button
    // draws its arrow one pixel further right and down.
    DrawArrow(*button->Canvas(), button == m_cateUpButton ? TArrow::Up : TArrow::Down,
              button->Width() / 2 + shift, button->Height() / 2 + shift, kButtonArrow, color);
}

// ---- painting ----

void TProfilePane::PaintIcon(TCanvas& canvas, TSkinItem* images, const QString& icon,
                             const TRect& box) {
    TSkinItemSlice* slice = images && !icon.isEmpty() ? images->GetSlice(icon) : nullptr;
    // A missing icon leaves its box blank; the text beside it keeps its place.
    if (!slice || slice->Empty()) return;
    TRect target{};
    FitRect(box, slice->Width(), slice->Height(), target, true, true, true);
    canvas.StretchDraw(target, slice);
}

void TProfilePane::Paint() {
    TCanvas& canvas = *Canvas();
    const TRect client = ClientRect();
    Fill(canvas, client, Color());
    canvas.Font().Assign(Font());
    if (m_showCategory) PaintCategories(canvas);
    if (m_showClass) PaintClasses(canvas);
    PaintItems(canvas);
    // The separators come last, so fills of the columns and rows cannot cover them.
    canvas.Pen().SetColor(m_borderColor);
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetWidth(1);
    if (m_showClass) {
        canvas.MoveTo(m_classWidth, client.top);
        canvas.LineTo(m_classWidth, client.bottom);
    }
    if (m_showCategory) {
        const int x = (m_showClass ? m_classWidth : 0) + m_cateWidth;
        canvas.MoveTo(x, client.top);
        canvas.LineTo(x, client.bottom);
    }
}

void TProfilePane::PaintCategories(TCanvas& canvas) {
    const int first = m_cateRowHeight > 0 ? m_cateScroll / m_cateRowHeight : 0;
    const int last = std::min(first + VisibleCateRows(), m_categories.Count());
    for (int index = first; index < last; ++index) {
        TProfileCategory* category = m_categories.Items(index);
        TRect row = CateRowRect(index);
        TColor text = Font()->Color();
        // The hovered row is coloured, not the active one. The two are the same unless the cursor
        // is over another category, as SetCateIndex sets both.
        if (index == m_hoverCateIndex) {
            Fill(canvas, row, m_activeCateColor);
            text = ContrastColor(m_activeCateColor);
        }
        TRect content = row;
        content.left += 2;
        if (m_cateIconWidth > 0) {
            const int top = row.top + (row.bottom - row.top - m_cateIconWidth) / 2;
            PaintIcon(
                canvas, m_cateImages, category->icon,
                TRect{content.left, top, content.left + m_cateIconWidth, top + m_cateIconWidth});
            content.left += m_cateIconWidth + m_iconSpacing;
        }
        // Keeps the title off the arrow, with the same space that MeasureCategories added to the
        // column.
        content.right -= kCategoryArrowSpace;
        canvas.Brush().SetStyle(bsClear);
        canvas.Font().SetColor(text);
        DrawTextIn(canvas, category->title, content, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        DrawArrow(canvas, TArrow::Right, row.right - kCategoryArrow - 2, (row.top + row.bottom) / 2,
                  kCategoryArrow, text);
    }
}

void TProfilePane::PaintClasses(TCanvas& canvas) {
    const int first = m_cateRowHeight > 0 ? m_cateScroll / m_cateRowHeight : 0;
    const int last = std::min(first + VisibleCateRows(), m_categories.Count());
    for (int start = first; start < last;) {
        const QString& className = m_categories.Items(start)->Class;
        // Neighbouring rows of one class share a block: classes A, A, B give one block over two
        // rows and one over a single row. An equal class further down starts a new block. Only
        // visible rows count, so the title stays centred while scrolling.
        int end = start + 1;
        while (end < last && m_categories.Items(end)->Class == className) ++end;
        TRect block{0, CateRowRect(start).top, m_classWidth, CateRowRect(end - 1).bottom};
        const std::uint32_t back = m_categories.Items(start)->BackColor;
        if (back != kNoBackColor) Fill(canvas, block, TColor(back));
        canvas.Brush().SetStyle(bsClear);
        canvas.Font().SetColor(Font()->Color());
        DrawTextIn(canvas, className, block,
                   DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        start = end;
    }
}

void TProfilePane::PaintItems(TCanvas& canvas) {
    TProfileCategory* category = ActiveCategory();
    if (!category) return;
    const TRect area = ItemArea();
    // The clip keeps partly scrolled rows out of the margins and the columns. RestoreDC at the end
    // takes it away again, so a new exit from this method has to pass that call.
    const int saved = SaveDC(canvas.Handle());
    IntersectClipRect(canvas.Handle(), area.left, area.top, area.right, area.bottom);
    TFont bold;
    bold.Assign(Font());
    bold.SetStyle(TFontStyles{fsBold});
    const bool deletable = Deletable();
    // Both limits are needed: ListChanged rebuilds the category without measuring, so for a while
    // there may be more rows than items or the reverse.
    for (int index = 0; index < int(m_rows.size()) && index < category->Items.Count(); ++index) {
        const TRect cell = ItemRect(index);
        if (cell.bottom <= area.top || cell.top >= area.bottom) continue;
        TProfileItem* item = category->Items.Items(index);
        // Compared by id, so the mark stays on the profile even if its row number has changed.
        const bool selected = m_selectedId != 0 && item->EffectiveId() == m_selectedId;
        if (selected) {
            Fill(canvas, cell, m_activeItemColor);
        } else if (index == m_focusIndex) {
            Fill(canvas, cell, m_focusItemColor);
        }
        // The selected row's text contrasts with its fill, as the hovered category's does.
        TColor text = item->Enabled ? Font()->Color() : kDisabledTextColor;
        if (selected && item->Enabled) text = ContrastColor(m_activeItemColor);
        canvas.Brush().SetStyle(bsClear);
        if (m_viewStyle == vsLargeIcon) {
            const int iconTop = cell.top + m_itemSpacing;
            PaintIcon(
                canvas, m_itemImages, item->icon,
                TRect{cell.left + m_itemSpacing, iconTop,
                      cell.left + m_itemSpacing + m_itemIconWidth, iconTop + m_itemIconWidth});
            TRect name{cell.left, iconTop + m_itemIconWidth + m_iconSpacing, cell.right,
                       cell.bottom};
            canvas.Font().Assign(Font());
            canvas.Font().SetColor(text);
            DrawTextIn(canvas, item->name, name, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            continue;
        }
        PaintIcon(canvas, m_itemImages, item->icon,
                  TRect{cell.left, cell.top + m_itemSpacing, cell.left + m_itemIconWidth,
                        cell.top + m_itemSpacing + m_itemIconWidth});
        const int textLeft = cell.left + ItemTextIndent();
        TRect name{textLeft, cell.top + m_itemSpacing / 2, cell.right, cell.bottom};
        if (deletable && index == m_focusIndex) name.right -= m_deleteButton->Width() + 10;
        canvas.Font().Assign(&bold);
        canvas.Font().SetColor(text);
        TRect measured = name;
        // Measured on a copy, because DT_CALCRECT changes its rectangle; the description then
        // starts 4 pixels below the name's real bottom.
        DrawTextIn(canvas, item->name, measured, DT_SINGLELINE | DT_CALCRECT);
        DrawTextIn(canvas, item->name, name, DT_SINGLELINE | DT_END_ELLIPSIS);
        if (item->description.isEmpty()) continue;
        TRect description{textLeft, measured.bottom + 4, cell.right, cell.bottom};
        canvas.Font().Assign(Font());
        canvas.Font().SetColor(text);
        DrawTextIn(canvas, item->description, description, DT_WORDBREAK);
    }
    RestoreDC(canvas.Handle(), saved);
}

// ---- messages ----

void TProfilePane::Dispatch(TMessage& message) {
    // The family is checked before the number, so toolkit and window messages are compared only
    // with their own kind.
    if (message.Family == mfToolkit) {
        if (message.Msg == WM_FORMTRANSLATED) return WMFormTranslated(message);
        if (message.Msg == CM_SKINCHANGED) {
            TCustomControl::Dispatch(message);
            ResolveSkins();
            return;
        }
    }
    // Buttons get their mouse messages before the pane handles any of them.
    if (message.Family == mfWindow && ForwardToChild(message)) return;
    if (message.Family == mfWindow) {
        switch (message.Msg) {
            case WM_VSCROLL:
                return WMVScroll(message);
            case WM_NCPAINT:
                return WMNCPaint(message);
            case WM_CAPTURECHANGED:
                return WMCaptureChanged(message);
            case WM_GETDLGCODE:
                // Asks for the arrows and the other keys, so that they reach KeyDown instead of
                // serving dialog navigation.
                message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS;
                return;
            case CM_HINTSHOW:
                return CMHintShow(message);
            case CM_SHOWINGCHANGED:
                TCustomControl::Dispatch(message);
                return CMShowingChanged(message);
            case CM_MOUSELEAVE:
                TCustomControl::Dispatch(message);
                // Forgets the last point, so that coming back at the same spot counts as a move in
                // MouseMove.
                m_lastCursor = QPoint(-1, -1);
                SetFocusIndex(-1);
                return;
            case CM_FONTCHANGED:
                TCustomControl::Dispatch(message);
                RecalcLayout();
                return;
            default:
                break;
        }
    }
    TCustomControl::Dispatch(message);
}

// While the drop-down pane holds the capture every mouse message comes to it: the windowless
// child under the cursor (a button) gets its own, and hears the mouse enter and leave.
bool TProfilePane::ForwardToChild(TMessage& message) {
    const bool mouse = message.Msg == WM_MOUSEMOVE || message.Msg == WM_LBUTTONDOWN ||
                       message.Msg == WM_LBUTTONUP || message.Msg == WM_LBUTTONDBLCLK;
    if (!mouse || GetCaptureControl() != this) return false;
    const QPoint at(GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam));
    TControl* child = ControlAtPos(at, false);
    // Leave goes to the old child before enter goes to the new one, as without a capture. Moving
    // onto bare pane sets m_mouseChild to null, so the button left behind loses its hover state.
    if (message.Msg == WM_MOUSEMOVE && child != m_mouseChild) {
        if (m_mouseChild) m_mouseChild->Perform(CM_MOUSELEAVE, 0, 0);
        m_mouseChild = child;
        if (child) child->Perform(CM_MOUSEENTER, 0, 0);
    }
    if (!child) return false;
    // The child expects its own coordinates: a point at (100, 190) over a button at (93, 187)
    // becomes (7, 3).
    const QPoint local = at - QPoint(child->Left(), child->Top());
    message.Result = child->Perform(message.Msg, message.WParam, MAKELPARAM(local.x(), local.y()));
    return true;
}

void TProfilePane::WMVScroll(TMessage& message) {
    const int code = LOWORD(message.WParam);
    const int page = std::max(ClientRect().bottom - 2 * m_margin, 0);
    switch (code) {
        case SB_LINEUP:
            SetItemScroll(m_itemScroll - m_itemRowHeight);
            break;
        case SB_LINEDOWN:
            SetItemScroll(m_itemScroll + m_itemRowHeight);
            break;
        case SB_PAGEUP:
            SetItemScroll(m_itemScroll - page);
            break;
        case SB_PAGEDOWN:
            SetItemScroll(m_itemScroll + page);
            break;
        case SB_TOP:
            SetItemScroll(0);
            break;
        case SB_BOTTOM:
            // Beyond the last position on purpose; SetItemScroll brings it back into range.
            SetItemScroll(ContentHeight());
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The 32-bit track position, whatever the range.
            SetItemScroll(ScrollInfo(SB_VERT).nTrackPos);
            break;
        default:
            break;
    }
    message.Result = 0;
}

void TProfilePane::WMNCPaint(TMessage& message) {
    message.Result = 0;
    // Without a window there is no border to draw, and asking for Handle() would create one.
    if (!HandleAllocated()) return;
    HDC dc = GetWindowDC(Handle());
    DrawBorderColors(dc, TRect{0, 0, Width(), Height()}, clNone, false, m_borderColor);
    ReleaseDC(Handle(), dc);
}

// Losing the capture closes the drop-down pane, except while a press goes to its scroll bar.
void TProfilePane::WMCaptureChanged(TMessage& message) {
    TCustomControl::Dispatch(message);
    // A pane already hidden has nothing to close.
    if (IsDropDown() && !m_passingToBar && Visible()) Close();
}

void TProfilePane::WMFormTranslated(TMessage& message) {
    TCustomControl::Dispatch(message);
    if (message.LParam == 0) return;
    // Items and categories change language before the layout measures their texts.
    m_items.ApplyLanguage();
    m_extraItems.ApplyLanguage();
    m_categories.ApplyLanguage();
    const int language = int(message.WParam);
    if (language != m_lastLanguage && m_autoWidth) {
        m_lastLanguage = language;
        int wanted = Height();
        MeasureCategories(wanted);
        // RecalcLayout widens the pane but does not narrow it, so a width made for longer names
        // would stay. In a new language the pane first goes back to its least width, which
        // RecalcLayout then extends as the new texts need. With the language unchanged the width
        // is left alone.
        SetBounds(Left(), Top(),
                  std::max(Constraints()->MinWidth(), m_cateWidth + m_classWidth + 2 * m_margin),
                  Height());
    }
    m_lastLanguage = language;
    RecalcLayout();
}

// In the large-icon view the focused item's description is the hint, at its cell's
// bottom-left corner, for as long as the cursor stays in the cell.
void TProfilePane::CMHintShow(TMessage& message) {
    if (m_viewStyle != vsLargeIcon) return TCustomControl::Dispatch(message);
    auto* info = reinterpret_cast<THintInfo*>(message.LParam);
    const TProfileCategory* category = ActiveCategory();
    if (!info || !category || m_focusIndex < 0 || m_focusIndex >= category->Items.Count()) {
        // A result of 1 suppresses the hint.
        message.Result = 1;
        return;
    }
    const TRect cell = ItemRect(m_focusIndex);
    info->HintStr = category->Items.Items(m_focusIndex)->description;
    info->HintPos = ClientToScreen(QPoint(cell.left, cell.bottom));
    info->CursorRect = cell;
    // Limits the hint to the width right of the columns.
    info->HintMaxWidth = ClientRect().right - (m_showClass ? m_classWidth : 0) - m_cateWidth;
    message.Result = info->HintStr.isEmpty() ? 1 : 0;
}

void TProfilePane::CMShowingChanged(TMessage&) {
    if (!Showing()) {
        // Covers a pane hidden in another way than through Close: it must not go on holding the
        // mouse while out of sight.
        if (GetCaptureControl() == this) SetCaptureControl(nullptr);
        return;
    }
    if (m_pendingScroll) {
        m_pendingScroll = false;
        ScrollIntoView(m_itemIndex);
    }
}

// Both the profile edit's constructor and its own registration call this, so it has to bear being
// run repeatedly.
void RegisterProfilePane() {
    RegisterClass(ClassOf<TProfilePane>());
}
