// TKQCustomListView: the toolkit's list view, a control that paints itself through its Gdi
// buffer and scrolls with its window's own bars (skinned by a TNCScrollBar). It keeps its items
// (TKQListItems), columns (TKQListColumns, report view) and the layout of the four styles: icons
// on a grid (row by row for Arrangement iaTop, column by column for iaLeft), small icons, the
// list (columns of rows) and the report (rows under the column header).
//
// Every step a system list view would take through a message is a method here with the same
// effect: Scroll(dx, dy) moves the view (false when it cannot move), ItemRect answers the
// rectangles of DisplayRect, HitTest finds what lies under a point, EditCaption starts an in-place
// edit, and so on.
//
// The report view shows its columns' header (TKQListHeader) as a child along the top of its
// client area; the rows start under it and it scrolls sideways with them. The border is the
// window's band (SetNonClientInset): the sunken edge with Ctl3D, a one-pixel BorderColor frame
// without it, none with bsNone; Transparent is the parent-background flag.
//
// Selection follows the platform's list view: a click selects one item, Ctrl toggles, Shift
// extends from the anchor, a press on a selected item keeps the selection until the button is
// released without a drag; the arrows move on the grid, Home/End/PgUp/PgDn jump, F2 edits the
// focused item unless ReadOnly. Every state change of an item goes through OnChanging/OnChange,
// and a selection change fires OnSelectItem. With Checkboxes and no StateImages a click on an
// item's box toggles it and does nothing else (no focus, selection or drag).
//
// A caption is edited in the view's own TEdit, or in the control OnGetEditControl answers, placed
// over the label 3 pixels in: Enter accepts (OnEdited may change the text), Esc cancels, focus
// going elsewhere accepts for the own edit and cancels for a custom one; scrolling, the wheel,
// column changes and deleting the item cancel. Every edit ends with the control's handle
// destroyed; the control object stays its owner's.
//
// A drag over the view scrolls it when it comes near the edges, highlights the item it would
// drop on, and can show an insertion position between items (InsertPos) as a blinking caret
// (ShowInsertPosition), drawn by the view itself over its own picture.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "kqcontrols/KQListColumns.h"
#include "kqcontrols/KQListHeader.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"
#include "vcl/StdCtrls.h"

class TNCScrollBar;
class TKQCustomListView;
class TKQListItem;
class TKQListItems;
class TKQListGroups;
class TKQWorkAreas;
class TKQIconOptions;

namespace KQListViews {
Q_NAMESPACE
enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
Q_ENUM_NS(TViewStyle)
enum TSortType { stNone, stData, stText, stBoth };
Q_ENUM_NS(TSortType)
enum TIconArrangement { iaTop, iaLeft };
Q_ENUM_NS(TIconArrangement)
// The rectangles of an item DisplayRect answers.
enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
Q_ENUM_NS(TDisplayCode)
enum TItemChange { ctText, ctImage, ctState };
Q_ENUM_NS(TItemChange)
enum TCustomDrawTarget { dtControl, dtItem, dtSubItem };
Q_ENUM_NS(TCustomDrawTarget)
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
Q_ENUM_NS(TCustomDrawStage)
// What an owner-data item is asked for.
enum TItemRequestFlag { irText = 1, irImage = 2, irParam = 4, irState = 8, irIndent = 16 };
Q_ENUM_NS(TItemRequestFlag)
enum TItemFind { ifData, ifPartialString, ifExactString, ifNearest };
Q_ENUM_NS(TItemFind)
enum TSearchDirection { sdLeft, sdRight, sdAbove, sdBelow, sdAll };
Q_ENUM_NS(TSearchDirection)
enum THotTrackStyle { htHandPoint = 1, htUnderlineCold = 2, htUnderlineHot = 4 };
Q_ENUM_NS(THotTrackStyle)
}  // namespace KQListViews

using namespace KQListViews;

// The states an item can be in (isCut ... isActivating as bits).
enum TItemStateFlag : std::uint32_t {
    isNone = 0,
    isCut = 1u << 0,
    isDropHilited = 1u << 1,
    isFocused = 1u << 2,
    isSelected = 1u << 3,
    isActivating = 1u << 4,
};
using TItemStates = std::uint32_t;

// The state a custom-draw event is told about.
enum TCustomDrawStateFlag : std::uint32_t {
    cdsSelected = 1u << 0,
    cdsGrayed = 1u << 1,
    cdsDisabled = 1u << 2,
    cdsChecked = 1u << 3,
    cdsFocused = 1u << 4,
    cdsDefault = 1u << 5,
    cdsHot = 1u << 6,
    cdsMarked = 1u << 7,
    cdsIndeterminate = 1u << 8,
};
using TCustomDrawState = std::uint32_t;
using TItemRequest = std::uint32_t;
using THotTrackStyles = std::uint32_t;

// The list view's events, the item being an item of the view and the column one of its columns.
using TKQLVCustomDrawEvent = TMethodEvent<void(TKQCustomListView*, const TRect&, bool&)>;
using TKQLVAdvancedCustomDrawEvent =
    TMethodEvent<void(TKQCustomListView*, const TRect&, TCustomDrawStage, bool&)>;
using TKQLVCustomDrawItemEvent =
    TMethodEvent<void(TKQCustomListView*, TKQListItem*, TCustomDrawState, bool&)>;
using TKQLVAdvancedCustomDrawItemEvent =
    TMethodEvent<void(TKQCustomListView*, TKQListItem*, TCustomDrawState, TCustomDrawStage, bool&)>;
using TKQLVCustomDrawSubItemEvent =
    TMethodEvent<void(TKQCustomListView*, TKQListItem*, int, TCustomDrawState, bool&)>;
using TKQLVAdvancedCustomDrawSubItemEvent = TMethodEvent<void(
    TKQCustomListView*, TKQListItem*, int, TCustomDrawState, TCustomDrawStage, bool&)>;
using TKQLVChangeEvent = TMethodEvent<void(TObject*, TKQListItem*, TItemChange)>;
using TKQLVChangingEvent = TMethodEvent<void(TObject*, TKQListItem*, TItemChange, bool&)>;
using TKQLVColumnClickEvent = TMethodEvent<void(TObject*, TKQListColumn*)>;
using TKQLVColumnRClickEvent = TMethodEvent<void(TObject*, TKQListColumn*, TPoint)>;
using TKQLVCompareEvent = TMethodEvent<void(TObject*, TKQListItem*, TKQListItem*, int, int&)>;
using TKQLVDeletedEvent = TMethodEvent<void(TObject*, TKQListItem*)>;
using TKQLVDrawItemEvent =
    TMethodEvent<void(TKQCustomListView*, TKQListItem*, const TRect&, TOwnerDrawState)>;
using TKQLVEditedEvent = TMethodEvent<void(TObject*, TKQListItem*, QString&)>;
using TKQLVEditingEvent = TMethodEvent<void(TObject*, TKQListItem*, bool&)>;
using TKQLVNotifyEvent = TMethodEvent<void(TObject*, TKQListItem*)>;
using TKQLVSubItemImageEvent = TMethodEvent<void(TObject*, TKQListItem*, int, int&)>;
using TKQLVInfoTipEvent = TMethodEvent<void(TObject*, TKQListItem*, QString&)>;
using TKQLVSelectItemEvent = TMethodEvent<void(TObject*, TKQListItem*, bool)>;
// Answers the control that edits a caption in place of the list view's own edit, or null.
using TKQLVGetEditControlEvent = TMethodEvent<TWinControl*(TKQCustomListView*)>;
using TKQLVOwnerDataEvent = TMethodEvent<void(TObject*, TKQListItem*)>;
using TKQLVOwnerDataFindEvent = TMethodEvent<void(
    TObject*, TItemFind, const QString&, const TPoint&, int, TSearchDirection, bool, int&)>;
using TKQLVOwnerDataHintEvent = TMethodEvent<void(TObject*, int, int)>;
using TKQLVOwnerDataStateChangeEvent =
    TMethodEvent<void(TObject*, int, int, TItemStates, TItemStates)>;

// What the painter asks of an item for one cell (sub-item 0 is the caption): the list view's
// display information.
struct TKQLVDispInfo {
    int SubItem = 0;
    QString Text;
    int Image = -1;
    int StateImage = -1;  // -1: none; 0 and 1 the check box's states without StateImages
    bool ShowCheckBox = false;
    int Indent = 0;
    int GroupID = 0;
};

// What lies under a point of the client area.
enum TKQLVHitTest {
    lvhtNowhere,
    lvhtOnIcon,
    lvhtOnLabel,
    lvhtOnStateIcon,
    lvhtOnItem,  // the rest of an item's row (report view)
};

class TKQCustomListView : public TCustomControl, public TKQListHeaderOwner {
    Q_OBJECT
    Q_MOC_INCLUDE("kqcontrols/KQListItems.h")
    Q_PROPERTY(TColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(VclForms::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(bool ColLines READ ColLines WRITE SetColLines)
    Q_PROPERTY(bool RowLines READ RowLines WRITE SetRowLines)
    Q_PROPERTY(TColor LinesColor READ LinesColor WRITE SetLinesColor)
    Q_PROPERTY(int LinesWidth READ LinesWidth WRITE SetLinesWidth)
    Q_PROPERTY(bool NoScroll READ NoScroll WRITE SetNoScroll)
    Q_PROPERTY(bool ShowAnimate READ ShowAnimate WRITE SetShowAnimate)
    Q_PROPERTY(bool OwnerDrawHeader READ OwnerDrawHeader WRITE SetOwnerDrawHeader)
    Q_PROPERTY(bool ProgLabelCenter READ ProgLabelCenter WRITE SetProgLabelCenter)
    Q_PROPERTY(int ProgressColumn READ ProgressColumn WRITE SetProgressColumn)
    Q_PROPERTY(bool AllowColumnResize READ AllowColumnResize WRITE SetAllowColumnResize)
    Q_PROPERTY(int HeaderHeight READ HeaderHeight WRITE SetHeaderHeight)
    Q_PROPERTY(bool SysDoubleBuffered READ SysDoubleBuffered WRITE SetSysDoubleBuffered)
    Q_PROPERTY(bool BorderSelect READ BorderSelect WRITE SetBorderSelect)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
    Q_PROPERTY(bool Checkboxes READ Checkboxes WRITE SetCheckboxes)
    Q_PROPERTY(bool ColumnClick READ ColumnClick WRITE SetColumnClick)
    Q_PROPERTY(bool FlatScrollBars READ FlatScrollBars WRITE SetFlatScrollBars)
    Q_PROPERTY(bool FullDrag READ FullDrag WRITE SetFullDrag)
    Q_PROPERTY(bool GridLines READ GridLines WRITE SetGridLines)
    Q_PROPERTY(bool GroupView READ GroupView WRITE SetGroupView)
    Q_PROPERTY(bool HotTrack READ HotTrack WRITE SetHotTrack)
    Q_PROPERTY(int HotTrackStyles READ HotTrackStyles WRITE SetHotTrackStyles)
    Q_PROPERTY(int HoverTime READ HoverTime WRITE SetHoverTime)
    Q_PROPERTY(int AllocBy READ AllocBy WRITE SetAllocBy)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool OwnerData READ OwnerData WRITE SetOwnerData)
    Q_PROPERTY(bool OwnerDraw READ OwnerDraw WRITE SetOwnerDraw)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool RowSelect READ RowSelect WRITE SetRowSelect)
    Q_PROPERTY(bool ShowColumnHeaders READ ShowColumnHeaders WRITE SetShowColumnHeaders)
    Q_PROPERTY(bool ShowWorkAreas READ ShowWorkAreas WRITE SetShowWorkAreas)
    Q_PROPERTY(KQListViews::TSortType SortType READ SortType WRITE SetSortType)
    Q_PROPERTY(KQListViews::TViewStyle ViewStyle READ ViewStyle WRITE SetViewStyle)
    Q_PROPERTY(TKQListColumns* Columns READ Columns)
    Q_PROPERTY(TKQListItems* Items READ Items)
    Q_PROPERTY(TKQIconOptions* IconOptions READ IconOptions)
    Q_PROPERTY(TKQListGroups* Groups READ Groups)
    Q_PROPERTY(TCustomImageList* LargeImages READ LargeImages WRITE SetLargeImages)
    Q_PROPERTY(TCustomImageList* SmallImages READ SmallImages WRITE SetSmallImages)
    Q_PROPERTY(TCustomImageList* StateImages READ StateImages WRITE SetStateImages)
    Q_PROPERTY(
        TCustomImageList* GroupHeaderImages READ GroupHeaderImages WRITE SetGroupHeaderImages)
    Q_PROPERTY(TKQLVAdvancedCustomDrawEvent OnAdvancedCustomDraw MEMBER OnAdvancedCustomDraw)
    Q_PROPERTY(
        TKQLVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem MEMBER OnAdvancedCustomDrawItem)
    Q_PROPERTY(TKQLVAdvancedCustomDrawSubItemEvent OnAdvancedCustomDrawSubItem MEMBER
                   OnAdvancedCustomDrawSubItem)
    Q_PROPERTY(TKQLVCustomDrawEvent OnCustomDraw MEMBER OnCustomDraw)
    Q_PROPERTY(TKQLVCustomDrawItemEvent OnCustomDrawItem MEMBER OnCustomDrawItem)
    Q_PROPERTY(TKQLVCustomDrawSubItemEvent OnCustomDrawSubItem MEMBER OnCustomDrawSubItem)
    Q_PROPERTY(TKQLVChangeEvent OnChange MEMBER OnChange)
    Q_PROPERTY(TKQLVChangingEvent OnChanging MEMBER OnChanging)
    Q_PROPERTY(TKQLVColumnClickEvent OnColumnClick MEMBER OnColumnClick)
    Q_PROPERTY(TNotifyEvent OnColumnDragged MEMBER OnColumnDragged)
    Q_PROPERTY(TKQLVColumnRClickEvent OnColumnRightClick MEMBER OnColumnRightClick)
    Q_PROPERTY(TKQLVCompareEvent OnCompare MEMBER OnCompare)
    Q_PROPERTY(TKQLVOwnerDataEvent OnData MEMBER OnData)
    Q_PROPERTY(TKQLVOwnerDataFindEvent OnDataFind MEMBER OnDataFind)
    Q_PROPERTY(TKQLVOwnerDataHintEvent OnDataHint MEMBER OnDataHint)
    Q_PROPERTY(TKQLVOwnerDataStateChangeEvent OnDataStateChange MEMBER OnDataStateChange)
    Q_PROPERTY(TKQLVDeletedEvent OnDeletion MEMBER OnDeletion)
    Q_PROPERTY(TKQLVDeletedEvent OnInsert MEMBER OnInsert)
    Q_PROPERTY(TKQLVDrawItemEvent OnDrawItem MEMBER OnDrawItem)
    Q_PROPERTY(TKQLVEditedEvent OnEdited MEMBER OnEdited)
    Q_PROPERTY(TKQLVEditingEvent OnEditing MEMBER OnEditing)
    Q_PROPERTY(TKQLVNotifyEvent OnGetImageIndex MEMBER OnGetImageIndex)
    Q_PROPERTY(TKQLVSubItemImageEvent OnGetSubItemImage MEMBER OnGetSubItemImage)
    Q_PROPERTY(TKQLVInfoTipEvent OnInfoTip MEMBER OnInfoTip)
    Q_PROPERTY(TKQLVSelectItemEvent OnSelectItem MEMBER OnSelectItem)
    Q_PROPERTY(TKQLVGetEditControlEvent OnGetEditControl MEMBER OnGetEditControl)
    Q_PROPERTY(TNotifyEvent OnEmptyLabelClick MEMBER OnEmptyLabelClick)

public:
    explicit TKQCustomListView(TComponent* owner);
    ~TKQCustomListView() override;

    // Collections.
    TKQListItems* Items() const { return m_items.get(); }
    TKQListColumns* Columns() const override { return m_columns.get(); }
    TKQListGroups* Groups() const { return m_groups.get(); }
    TKQWorkAreas* WorkAreas() const { return m_workAreas.get(); }
    TKQIconOptions* IconOptions() const { return m_iconOptions.get(); }
    // The skinned bars of the window (made with the view over the global skin engine).
    TNCScrollBar* NCScrollBar() const { return m_scrollBar.get(); }

    // Properties this control adds.
    TColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(TColor value);
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    bool ColLines() const { return m_colLines; }
    void SetColLines(bool value);
    bool RowLines() const { return m_rowLines; }
    void SetRowLines(bool value);
    TColor LinesColor() const { return m_linesColor; }
    void SetLinesColor(TColor value);
    int LinesWidth() const { return m_linesWidth; }
    void SetLinesWidth(int value);
    bool NoScroll() const { return m_noScroll; }
    void SetNoScroll(bool value);
    bool ShowAnimate() const { return m_showAnimate; }
    void SetShowAnimate(bool value);
    // The header is painted from the skin (true) or as plain raised sections.
    bool OwnerDrawHeader() const override { return m_ownerDrawHeader; }
    void SetOwnerDrawHeader(bool value);
    bool ProgLabelCenter() const { return m_progLabelCenter; }
    void SetProgLabelCenter(bool value);
    // The report column drawn as a progress bar; 0 or less is stored as -1.
    int ProgressColumn() const { return m_progressColumn; }
    void SetProgressColumn(int value);
    // False: the user can neither drag nor double-click the header's dividers.
    bool AllowColumnResize() const override { return m_allowColumnResize; }
    void SetAllowColumnResize(bool value);
    // The header height in pixels; -1 takes the skin header part's height (20 without a skin).
    int HeaderHeight() const override { return m_headerHeight; }
    void SetHeaderHeight(int value);
    bool SysDoubleBuffered() const { return m_sysDoubleBuffered; }
    void SetSysDoubleBuffered(bool value) { m_sysDoubleBuffered = value; }
    bool BorderSelect() const { return m_borderSelect; }
    void SetBorderSelect(bool value);
    // The parent's background shows through (ParentBackground).
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool value);
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool value);

    // The platform list view's properties.
    bool Checkboxes() const { return m_checkboxes; }
    void SetCheckboxes(bool value);
    bool ColumnClick() const override { return m_columnClick; }
    void SetColumnClick(bool value) { m_columnClick = value; }
    bool FlatScrollBars() const { return m_flatScrollBars; }
    void SetFlatScrollBars(bool value) { m_flatScrollBars = value; }
    // Columns can be reordered by dragging their header sections.
    bool FullDrag() const override { return m_fullDrag; }
    void SetFullDrag(bool value) { m_fullDrag = value; }
    bool GridLines() const { return m_gridLines; }
    void SetGridLines(bool value);
    bool GroupView() const { return m_groupView; }
    void SetGroupView(bool value) { m_groupView = value; }
    bool HotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool value) { m_hotTrack = value; }
    int HotTrackStyles() const { return int(m_hotTrackStyles); }
    void SetHotTrackStyles(int value) { m_hotTrackStyles = THotTrackStyles(value); }
    int HoverTime() const { return m_hoverTime; }
    void SetHoverTime(int value) { m_hoverTime = value; }
    int AllocBy() const { return m_allocBy; }
    void SetAllocBy(int value) { m_allocBy = value; }
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool value);
    bool OwnerData() const { return m_ownerData; }
    void SetOwnerData(bool value) { m_ownerData = value; }
    bool OwnerDraw() const { return m_ownerDraw; }
    void SetOwnerDraw(bool value);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool value);
    bool ShowColumnHeaders() const { return m_showColumnHeaders; }
    void SetShowColumnHeaders(bool value);
    bool ShowWorkAreas() const { return m_showWorkAreas; }
    void SetShowWorkAreas(bool value) { m_showWorkAreas = value; }
    TSortType SortType() const { return m_sortType; }
    void SetSortType(TSortType value);
    TViewStyle ViewStyle() const { return m_viewStyle; }
    TCustomImageList* LargeImages() const { return m_largeImages; }
    void SetLargeImages(TCustomImageList* value);
    TCustomImageList* SmallImages() const { return m_smallImages; }
    void SetSmallImages(TCustomImageList* value);
    TCustomImageList* StateImages() const { return m_stateImages; }
    void SetStateImages(TCustomImageList* value);
    TCustomImageList* GroupHeaderImages() const { return m_groupHeaderImages; }
    void SetGroupHeaderImages(TCustomImageList* value);

    // Selection and focus.
    TKQListItem* Selected() const;
    void SetSelected(TKQListItem* item);
    int SelCount() const;
    TKQListItem* ItemFocused() const;
    void SetItemFocused(TKQListItem* item);
    void ClearSelection();
    void SelectAll();
    // The next item from `start` (exclusive; null: from the first) having all of `states`.
    TKQListItem* GetNextItem(TKQListItem* start, TItemStates states) const;

    // Items at points and rectangles (client coordinates).
    TKQListItem* GetItemAt(int x, int y) const;
    TKQLVHitTest HitTest(QPoint point, int* itemIndex = nullptr) const;
    // The rectangle of one part of the item at `index` in client coordinates; empty outside.
    TRect ItemRect(int index, TDisplayCode code) const;
    // The bounds of a sub-item cell in the report view (client coordinates).
    TRect SubItemRect(int index, int subItem) const;
    // Scrolls the item into view (partly visible counts as visible with partialOK).
    void MakeItemVisible(int index, bool partialOK);
    // The first fully or partly visible item, -1 without items.
    int TopIndex() const;
    // Scrolls the view by pixels (the report and list views by rows and columns of cells
    // as the platform does); false when nothing could move.
    bool Scroll(int dx, int dy);
    QPoint ViewOrigin() const { return m_origin; }
    // The size of all the items' cells together.
    TSize ContentSize() const;
    // Visible rows (report, list) or cells along a line (icons); at least 1.
    int GetItemsPerLine();
    // The item grid step (horizontal, vertical) of the icon styles; 1 x 1 in list and report.
    TSize ItemSpacing() const { return m_itemSpacing; }
    // Sets the icon spacing (0 or less: the default from the image size and the labels).
    void SetIconSpacing(int cx, int cy);
    // Whether captions are left out of the icon cells.
    bool HideLabels() const { return m_hideLabels; }
    void SetHideLabels(bool value);
    // The icon step worked out again from the images and the labels.
    void UpdateItemSpacing();
    // Arranges the icon cells again (auto arrange, icon options).
    void Arrange();

    // Sorting: by OnCompare, else the captions in the locale's order.
    void AlphaSort();
    bool CustomSort(std::function<int(TKQListItem*, TKQListItem*)> compare);

    // Editing a caption in place; false when the edit did not start.
    bool IsEditing() const;
    TKQListItem* EditedItem() const;
    TWinControl* EditControl() const;
    bool EditCaption(int index);
    // Ends the edit in progress, accepting its text or not.
    void EndEdit(bool accept);

    // Where the horizontal scroll of the report view stands (the header follows it).
    int HorzScrollPos() const override { return m_origin.x(); }
    // The header of the report view (null in other styles or without column headers).
    TKQListHeader* Header() const { return m_header; }
    // The client area under the header (the report view's rows).
    TRect RowsRect() const;
    // The columns changed (widths, order, count): the layout and the header follow.
    void ColumnsChanged() override;
    // The report view with its column header.
    bool ShowsColumnHeader() const override;
    // The column's width, an automatic one worked out: -1 fits its texts, -2 its texts and
    // its caption.
    int ShownColumnWidth(int index) const override;
    void InvalidateHeader() override;
    // Header clicks and drags: OnColumnClick, OnColumnRightClick, OnColumnDragged.
    void ColClick(TKQListColumn* column) override;
    void ColRightClick(TKQListColumn* column, TPoint point) override;
    void ColumnDragged() override;
    // Item and line layout; used by the collections when items come and go.
    void ItemsChanged();
    void InvalidateItem(int index);
    // Called by a column whose SortMark changed; nothing by default.
    void SortMarkChanged(TKQListColumn* column) override;
    // Whether the view redraws (off inside the items' update bracket).
    bool RedrawEnabled() const { return m_redrawEnabled; }
    void SetRedraw(bool value);
    // Whether system image lists stand in for missing ones.
    bool UseSystemImageLists() const { return m_useSystemImageLists; }
    void SetUseSystemImageLists(bool value);

    // Drag feedback. The view's drag cursor is crDrag for one selected item and the
    // "DragMultiIcon" cursor for more; near the edges the view scrolls across (40 pixels deep)
    // a drag over it shows the zone's arrow and scrolls every 25 ms by a step that grows from 1
    // pixel at the zone's inner border to 40 at the edge. An insertion position between items
    // shows as a blinking caret that inverts the view's picture under it.
    void DoStartDrag(TDragObject*& dragObject) override;
    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
    void DoEndDrag(TObject* target, int x, int y) override;
    // Whether a client point lies in an auto-scroll zone; sets the step and the zone's cursor
    // (the drag's own cursor outside the zones).
    bool AutoScrollZone(int x, int y);
    // Starts scrolling by the step every 25 ms (unless running), or stops it.
    void SetAutoScroll(bool on);
    // One step of the auto-scroll: the view scrolls by the step, or the scrolling stops when it
    // cannot move.
    void AutoScrollStep();
    bool AutoScrolling() const;
    bool AutoScrollRunning() const;
    QPoint AutoScrollDelta() const;
    // The insertion position at a client point: in the line of cells at the point (a row, or a
    // column where items flow down), the item nearest along the line, with `after` when the point
    // lies past its centre; -1 outside the lines.
    int InsertPos(int x, int y, bool& after) const;
    // Shows the caret of the insertion position before the item at `index` (after it with bit 0
    // of `flags`); -1 hides it. A drag image of `dragImages` is hidden while the caret moves.
    void ShowInsertPosition(int index, int flags, TDragImageList* dragImages);
    // Hides the insertion position and lets its caret go (the next showing makes it again).
    void DestroyInsertCaret();
    // The caret as shown: its rectangle (empty while hidden), the index last shown (-1 none),
    // and the blink (the 500 ms timer's step).
    TRect InsertCaretRect() const;
    int InsertCaretIndex() const;
    void BlinkInsertCaret();

    // Paints the header into `dc` (the header control's painting; the report view only).
    virtual void PaintHeader(HDC dc);

    // New operations, in their order.
    virtual void EditWndProc(TMessage& message);
    virtual void GetImageIndex(TKQListItem* item);
    virtual void GetDispInfo(TKQListItem* item, TKQLVDispInfo& info);
    virtual TKQListItem* CreateListItem();
    virtual TKQListItems* CreateListItems();
    virtual bool CustomDraw(const TRect& rect, TCustomDrawStage stage);
    virtual bool CustomDrawItem(TKQListItem* item, TCustomDrawState state, TCustomDrawStage stage);
    virtual bool CustomDrawSubItem(TKQListItem* item, int subItem, TCustomDrawState state,
                                   TCustomDrawStage stage);
    virtual void DoInfoTip(TKQListItem* item, QString& infoTip);
    virtual void DrawItem(TKQListItem* item, const TRect& rect, TOwnerDrawState state);
    virtual bool OwnerDataFetch(TKQListItem* item, TItemRequest request);
    virtual int OwnerDataFind(TItemFind find, const QString& findString, const TPoint& findPosition,
                              int startIndex, TSearchDirection direction, bool wrap);
    virtual bool OwnerDataHint(int startIndex, int endIndex);
    virtual bool OwnerDataStateChange(int startIndex, int endIndex, TItemStates oldState,
                                      TItemStates newState);
    virtual bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage);
    virtual void SetViewStyle(TViewStyle value);

    // Item notifications from the collection.
    virtual bool CanChange(TKQListItem* item, TItemChange change);
    virtual void Change(TKQListItem* item, TItemChange change);
    virtual void InsertItem(TKQListItem* item);
    virtual void Delete(TKQListItem* item);
    virtual bool CanEdit(TKQListItem* item);
    virtual void Edit(TKQListItem* item, QString& text);
    // Whether the collection is moving items (insertion and deletion events are quiet).
    bool ItemsMoving() const;
    // A sub-item text or image changed (column = its report column).
    void SubItemChanged(TKQListItem* item, int column);
    // The item is about to leave the list: an edit of it is cancelled, its focus and anchor
    // let go, and OnDeletion fires when `notify`.
    void ItemRemoving(TKQListItem* item, bool notify);
    // Replaces automatic (negative) column widths by the present ones and answers the old
    // values; RestoreAutomaticWidths puts them back.
    std::vector<int> FixAutomaticWidths();
    void RestoreAutomaticWidths(const std::vector<int>& widths);

    TKQLVAdvancedCustomDrawEvent OnAdvancedCustomDraw;
    TKQLVAdvancedCustomDrawItemEvent OnAdvancedCustomDrawItem;
    TKQLVAdvancedCustomDrawSubItemEvent OnAdvancedCustomDrawSubItem;
    TKQLVCustomDrawEvent OnCustomDraw;
    TKQLVCustomDrawItemEvent OnCustomDrawItem;
    TKQLVCustomDrawSubItemEvent OnCustomDrawSubItem;
    TKQLVChangeEvent OnChange;
    TKQLVChangingEvent OnChanging;
    TKQLVColumnClickEvent OnColumnClick;
    TNotifyEvent OnColumnDragged;
    TKQLVColumnRClickEvent OnColumnRightClick;
    TKQLVCompareEvent OnCompare;
    TKQLVOwnerDataEvent OnData;
    TKQLVOwnerDataFindEvent OnDataFind;
    TKQLVOwnerDataHintEvent OnDataHint;
    TKQLVOwnerDataStateChangeEvent OnDataStateChange;
    TKQLVDeletedEvent OnDeletion;
    TKQLVDeletedEvent OnInsert;
    TKQLVDrawItemEvent OnDrawItem;
    TKQLVEditedEvent OnEdited;
    TKQLVEditingEvent OnEditing;
    TKQLVNotifyEvent OnGetImageIndex;
    TKQLVSubItemImageEvent OnGetSubItemImage;
    TKQLVInfoTipEvent OnInfoTip;
    TKQLVSelectItemEvent OnSelectItem;
    TKQLVGetEditControlEvent OnGetEditControl;
    TNotifyEvent OnEmptyLabelClick;

    // A click on an item's check box is taken before the control's own mouse handling.
    void WndProc(TMessage& message) override;

protected:
    // Makes the item list again through CreateListItems: a descendant whose items are of its own
    // class calls it from its constructor (the base constructor only reaches the base's
    // CreateListItems).
    void RecreateItems();
    void CreateWnd() override;
    // The insert caret goes and the auto-scroll stops with the window.
    void DestroyWnd() override;
    void Loaded() override;
    void Paint() override;
    void PaintWindow(HDC dc) override;
    void Resize() override;
    void Notification(TComponent* component, TOperation operation) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, QPoint mousePos) override;
    // Draws the column lines over the report view.
    void DrawColumnLines(TCanvas* canvas);

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_HSCROLL, mfWindow, WMHScroll)
    MESSAGE_HANDLER(WM_VSCROLL, mfWindow, WMVScroll)
    MESSAGE_HANDLER(WM_ERASEBKGND, mfWindow, WMEraseBkgnd)
    MESSAGE_HANDLER(WM_NCPAINT, mfWindow, WMNCPaint)
    MESSAGE_HANDLER(WM_GETDLGCODE, mfWindow, WMGetDlgCode)
    MESSAGE_HANDLER(CM_CTL3DCHANGED, mfWindow, CMCtl3DChanged)
    MESSAGE_HANDLER(CM_COLORCHANGED, mfWindow, CMColorChanged)
    MESSAGE_HANDLER(CM_FONTCHANGED, mfWindow, CMFontChanged)
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    MESSAGE_HANDLER(CM_DRAG, mfWindow, CMDrag)
    END_MESSAGE_MAP(TCustomControl)

private:
    friend class TKQListItems;
    friend class TKQListItem;
    struct TEditState;
    struct TMouseState;

    void WMHScroll(TMessage& message);
    void WMVScroll(TMessage& message);
    void WMEraseBkgnd(TMessage& message);
    void WMNCPaint(TMessage& message);
    void WMGetDlgCode(TMessage& message);
    void CMCtl3DChanged(TMessage& message);
    void CMColorChanged(TMessage& message);
    void CMFontChanged(TMessage& message);
    void CMSkinChanged(TMessage& message);
    // The platform's drag notices, then the drop target under a drag that is accepted is
    // highlighted; leaving and dropping take the highlight away.
    void CMDrag(TMessage& message);

    // One report column as laid out: its column index (0 the caption), content left and width,
    // alignment, in display order.
    struct TColumnSpan {
        int Index = 0;
        int Left = 0;
        int Width = 0;
        TAlignment Alignment = taLeftJustify;
    };
    std::vector<TColumnSpan> ReportColumns() const;

    bool LinkImages(TCustomImageList*& field, TCustomImageList* value);

    // Layout.
    // Makes, places and shows the header in the report view with column headers, hides it
    // otherwise.
    void UpdateHeader();
    int BorderWidth() const;
    void UpdateBorder();
    // The client area inside the border band, less the header in the report view.
    TRect ItemArea() const;
    TSize ImageSize(bool large) const;
    TCustomImageList* ImagesOfStyle() const;
    int LineHeight() const;
    TSize TextExtent(const QString& text) const;
    // The size of the text word-wrapped and centred in `width` pixels (cached).
    TSize WrappedExtent(const QString& text, int width) const;
    int RowHeight() const;
    int ListColumnWidth() const;
    int ReportWidth() const;
    int HeaderBottom() const;
    // Cells along one line of the grid and whether lines run down (columns first).
    int CellsPerLine() const;
    bool ColumnsFirst() const;
    // The item's cell in content coordinates (before scrolling).
    TRect CellRect(int index) const;
    TRect ToClient(TRect rect) const;
    TRect LabelRect(int index, const TRect& icon, const TRect& cell) const;
    void UpdateScrollBars();
    void ClampOrigin();
    // Indices of the cells that meet the rectangle (client coordinates), in order.
    std::vector<int> VisibleIndices(const TRect& rect) const;

    // Painting.
    void PaintItem(TCanvas* canvas, int index);
    void PaintReportRow(TCanvas* canvas, int index, TCustomDrawState state);
    void PaintCheckBox(TCanvas* canvas, const TRect& rect, bool checked);
    bool PaintProgress(TCanvas* canvas, TKQListItem* item, int subItem, const TRect& cell);
    TCustomDrawState DrawStateOf(TKQListItem* item) const;

    // Selection.
    bool ChangeItemState(TKQListItem* item, TItemStateFlag state, bool value);
    void SetFocusedIndex(int index);
    void SelectOnly(int index);
    void SelectRange(int from, int to, bool keepOthers);
    void MoveFocus(int index, TShiftState shift);
    int NeighbourIndex(int index, WORD key) const;
    void ItemRemoved(TKQListItem* item);

    // In-place editing.
    void PlaceEditor();
    void FinishEdit(bool accept);

    // Drag feedback (made on first use).
    struct TDragFeedback;
    struct TDragFeedbackDeleter {
        void operator()(TDragFeedback* feedback) const;
    };
    TDragFeedback& DragFeedback();
    void SetDropTarget(TKQListItem* item);
    // Inverts the caret's bars into the painted picture while the caret shows.
    void PaintInsertCaret(HDC dc);

    std::unique_ptr<TNCScrollBar> m_scrollBar;
    std::unique_ptr<TKQListItems> m_items;
    std::unique_ptr<TKQListColumns> m_columns;
    std::unique_ptr<TKQListGroups> m_groups;
    std::unique_ptr<TKQWorkAreas> m_workAreas;
    std::unique_ptr<TKQIconOptions> m_iconOptions;
    std::unique_ptr<TEditState> m_edit;
    std::unique_ptr<TMouseState> m_mouse;
    std::unique_ptr<TDragFeedback, TDragFeedbackDeleter> m_drag;
    TKQListHeader* m_header = nullptr;
    std::unique_ptr<TBitmap> m_measure;
    mutable bool m_measureFontValid = false;
    mutable int m_lineHeight = -1;
    mutable int m_listColumnWidth = -1;
    // Wrapped label sizes by caption (the width they were measured at and the size), kept until
    // the font changes.
    struct TWrappedLabel {
        int Width = 0;
        TSize Size;
    };
    mutable QHash<QString, TWrappedLabel> m_wrappedLabels;
    bool m_updatingBars = false;

    TColor m_borderColor = clWindowFrame;
    TFormBorderStyle m_borderStyle = bsSingle;
    bool m_colLines = false;
    bool m_rowLines = false;
    TColor m_linesColor = TColor(0xEDEDED);
    int m_linesWidth = 1;
    bool m_noScroll = false;
    bool m_showAnimate = false;
    bool m_ownerDrawHeader = true;
    bool m_progLabelCenter = true;
    int m_progressColumn = -1;
    bool m_allowColumnResize = true;
    int m_headerHeight = -1;
    bool m_sysDoubleBuffered = true;
    bool m_borderSelect = true;
    bool m_hideSelection = true;
    bool m_checkboxes = false;
    bool m_columnClick = true;
    bool m_flatScrollBars = false;
    bool m_fullDrag = false;
    bool m_gridLines = false;
    bool m_groupView = false;
    bool m_hotTrack = false;
    THotTrackStyles m_hotTrackStyles = 0;
    int m_hoverTime = -1;
    int m_allocBy = 0;
    bool m_multiSelect = false;
    bool m_ownerData = false;
    bool m_ownerDraw = false;
    bool m_readOnly = false;
    bool m_rowSelect = false;
    bool m_showColumnHeaders = true;
    bool m_showWorkAreas = false;
    bool m_hideLabels = false;
    TSortType m_sortType = stNone;
    TViewStyle m_viewStyle = vsIcon;
    TCustomImageList* m_largeImages = nullptr;
    TCustomImageList* m_smallImages = nullptr;
    TCustomImageList* m_stateImages = nullptr;
    TCustomImageList* m_groupHeaderImages = nullptr;
    bool m_redrawEnabled = true;
    bool m_useSystemImageLists = false;
    TSize m_itemSpacing{1, 1};
    TSize m_iconSpacing{0, 0};
    QPoint m_origin{0, 0};
    int m_anchorIndex = -1;
};

// Registers the list view classes for form files (once).
void RegisterKQListView();

// The list view's own drag cursors, each entered into a free entry of the screen's cursor
// table on first use.
enum class TKQListViewCursor {
    DragMulti,
    AutoScrollUp,
    AutoScrollDown,
    AutoScrollLeft,
    AutoScrollRight
};
TCursor KQListViewCursor(TKQListViewCursor cursor);
