// TResView: a scrolling grid of resource thumbnails with captions (TResItem): single or multiple
// selection, a rubber band (TResCrop), renaming a caption in place (TResEdit), dragging the
// selection through the drag manager, files dropped from outside, a kind filter, a veil over a
// disabled view (TResCover) and an optional window over the hovered item's picture (TResPanel).
// The media editor's effect grid is one; its owner binds each item to a resource list entry
// (Data) and draws the pictures (OnDrawItem).
//
// Layout: as many columns as fit ItemWidth + ColSpace (one fewer than the first count that
// reaches the width, at least one), each column Width div Columns wide with the item centred;
// rows the same from the height. The scroll bar counts rows; only the rows in view are parented
// and shown. Items are added and deleted inside BeginUpdate / EndUpdate; EndUpdate lays out.
//
// The view posts itself WM_SELECTIONCHANGED once per burst of selection changes (OnSelectChange)
// and gets WM_EDITDONE from the rename edit when it loses the focus. Timer 1 steps the band's
// auto-scroll, timer 2 starts a rename.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "kqcontrols/KQScrollBar.h"
#include "vcl/DragDrop.h"
#include "vcl/StdCtrls.h"
#include "views/QuelItemBtn.h"

class TDragImageList;
class TResItem;
class TResView;
class TResourceItem;
class TSkinItemPart;

inline constexpr UINT WM_EDITDONE = 1124;
inline constexpr std::uintptr_t kResBandTimer = 1;
inline constexpr std::uintptr_t kResRenameTimer = 2;

using TResItemEvent = TMethodEvent<void(TObject*, TResItem*)>;
using TResSelectItemEvent = TMethodEvent<void(TObject*, TResItem*, bool)>;
using TResCompareEvent = TMethodEvent<void(TObject*, TResItem*, TResItem*, int&)>;
using TResDropFilesEvent = TMethodEvent<void(TObject*, const QStringList&)>;
using TResCreatePanelEvent = TMethodEvent<TWinControl*(TObject*, TWinControl*, const TRect&)>;
using TResDestroyPanelEvent = TMethodEvent<void(TObject*, TWinControl*)>;
using TResDragPanelEvent = TMethodEvent<void(TObject*, TResItem*, const TRect&, TCanvas*)>;
using TResEditKeyPressEvent = TMethodEvent<void(TObject*, char16_t&)>;

// One axis of the grid: how many cells fit `length` for items `itemLength` long with at least
// `space` between them, each cell's length, the gap inside a cell and the margin before the
// first.
struct TResAxis {
    int Count = 1;
    int Cell = 0;
    int Gap = 0;
    int Margin = 0;
    friend bool operator==(const TResAxis&, const TResAxis&) = default;
};
TResAxis CalcResAxis(int length, int itemLength, int space);

// How items look: picture size, border widths and colours, caption font and the skin part that
// draws the border. Every change tells the view, which lays itself out again.
class TItemParams : public TPersistent {
    Q_GADGET
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(int ImageWidth READ ImageWidth WRITE SetImageWidth)
    Q_PROPERTY(int ImageHeight READ ImageHeight WRITE SetImageHeight)
    Q_PROPERTY(TFont* Font READ Font)
    Q_PROPERTY(int InnerBorderWidth READ InnerBorderWidth WRITE SetInnerBorderWidth)
    Q_PROPERTY(int OuterBorderWidth READ OuterBorderWidth WRITE SetOuterBorderWidth)
    Q_PROPERTY(TColor NormalColor READ NormalColor WRITE SetNormalColor)
    Q_PROPERTY(TColor ActiveColor READ ActiveColor WRITE SetActiveColor)
public:
    static constexpr int CaptionPadding = 8;
    static constexpr int CaptionGap = 2;
    static constexpr int BottomGap = 1;

    explicit TItemParams(TResView* view);
    ~TItemParams() override;

    QString SkinName() const { return m_skinName; }
    void SetSkinName(const QString& value);
    int ImageWidth() const { return m_imageWidth; }
    void SetImageWidth(int value) { Change(m_imageWidth, value); }
    int ImageHeight() const { return m_imageHeight; }
    void SetImageHeight(int value) { Change(m_imageHeight, value); }
    TFont* Font() const { return m_font.get(); }
    int InnerBorderWidth() const { return m_inner; }
    void SetInnerBorderWidth(int value) { Change(m_inner, value); }
    int OuterBorderWidth() const { return m_outer; }
    void SetOuterBorderWidth(int value) { Change(m_outer, value); }
    TColor NormalColor() const { return m_normalColor; }
    void SetNormalColor(TColor value);
    TColor ActiveColor() const { return m_activeColor; }
    void SetActiveColor(TColor value);

    // The height of "fg" in the caption font.
    int TextHeight() const { return m_textHeight; }
    int ItemWidth() const { return m_imageWidth + 2 * (m_inner + m_outer); }
    int ItemHeight() const;
    // The border's box (item coordinates) and the picture inside it.
    TRect ImageBox() const;
    TRect ImageRect() const;
    // The skin part the name names, looked up again on a name or skin change; null for none.
    TSkinItemPart* SkinPart() const { return m_part; }
    void LoadSkin();

private:
    void Change(int& field, int value);
    void MeasureText();
    void FontChanged(TObject* sender);
    void Changed();

    TResView* m_view;
    QString m_skinName = QStringLiteral("ResItem");
    int m_imageWidth = 96;
    int m_imageHeight = 96;
    std::unique_ptr<TFont> m_font;
    int m_inner = 1;
    int m_outer = 2;
    TColor m_normalColor = TColor(0x00E3DFE0);  // RGB(224, 223, 227)
    TColor m_activeColor = TColor(0x00BFB4B2);  // RGB(178, 180, 191)
    int m_textHeight = 0;
    TSkinItemPart* m_part = nullptr;
};

// The least spaces between cells.
class TLayoutParams : public TPersistent {
    Q_GADGET
    Q_PROPERTY(int ColSpace READ ColSpace WRITE SetColSpace)
    Q_PROPERTY(int RowSpace READ RowSpace WRITE SetRowSpace)
public:
    explicit TLayoutParams(TResView* view) : m_view(view) {}
    int ColSpace() const { return m_colSpace; }
    void SetColSpace(int value);
    int RowSpace() const { return m_rowSpace; }
    void SetRowSpace(int value);

private:
    TResView* m_view;
    int m_colSpace = 10;
    int m_rowSpace = 10;
};

class TResItem : public TGraphicControl {
    Q_OBJECT
public:
    // A hidden item of `view`, which owns it.
    TResItem(TResView* view, std::uint16_t kind);
    ~TResItem() override;

    TResView* View() const { return m_view; }
    std::uint16_t Kind() const { return m_kind; }
    TResourceItem* Data() const { return m_data; }
    // Repaints when the data changes.
    void SetData(TResourceItem* value);
    bool Selected() const { return m_selected; }
    void SetSelected(bool value);
    bool InBand = false;
    bool Pressed = false;
    int PressX = 0;
    int PressY = 0;
    // The press was on the caption.
    bool OnCaption = false;
    // Pressed or dragged: no hint, no keys, no wheel.
    bool Busy() const { return Pressed || Dragging(); }

    // The picture and the caption's text rectangle, in item coordinates.
    TRect GetImageRect() const;
    TRect GetCaptionRect() const;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    void DblClick() override {}

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_HINTSHOW, mfWindow, CMHintShow)
    MESSAGE_HANDLER(CM_HINTSHOWPAUSE, mfWindow, CMHintShowPause)
    END_MESSAGE_MAP(TGraphicControl)

private:
    friend class TResView;
    void CMHintShow(TMessage& message) { message.Result = Busy() ? 1 : 0; }
    // Items sit side by side: moving between them waits the full pause, so hints do not flicker
    // from item to item.
    static void CMHintShowPause(TMessage& message);

    TResView* m_view;
    std::uint16_t m_kind;
    TResourceItem* m_data = nullptr;
    bool m_selected = false;
};

// Every item (All, owning) and the ones the filter lets through (Visible), in insertion order.
struct TResItemList {
    std::vector<std::unique_ptr<TResItem>> All;
    std::vector<TResItem*> Visible;
};

// A layer over the items that never takes the mouse, put on top by every layout.
class TResOverlay : public TGraphicControl {
    Q_OBJECT
public:
    explicit TResOverlay(TResView* view);

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_HITTEST, mfWindow, CMHitTest)
    END_MESSAGE_MAP(TGraphicControl)

    TResView* m_view;

private:
    void CMHitTest(TMessage& message) { message.Result = 0; }
};

// The rubber band: paints its rectangle over the items.
class TResCrop : public TResOverlay {
    Q_OBJECT
public:
    using TResOverlay::TResOverlay;
    TRect BandRect{0, 0, 0, 0};

protected:
    void Paint() override;
};

// The veil: black at alpha 127 over the whole client area of a disabled view.
class TResCover : public TResOverlay {
    Q_OBJECT
public:
    using TResOverlay::TResOverlay;

protected:
    void Paint() override;
};

// The rename edit: one centred line over the caption. Typing renames the item as it goes; Enter
// ends, Esc restores the caption first; other keys go to OnEditKeyPress. Losing the focus posts
// WM_EDITDONE to the view.
class TResEdit : public TEdit {
    Q_OBJECT
public:
    explicit TResEdit(TResView* view);

protected:
    int EditorEdge() const override { return 3; }
    void PaintWindow(HDC dc) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void Change() override;
    void DoExit() override;
    bool DoMouseWheel(TShiftState, int, QPoint) override { return true; }

private:
    TResView* m_view;
};

// The window over the hovered item's picture: the owner's (OnCreatePanel, its window procedure
// replaced while the panel holds it, given back through OnDestroyPanel) or a plain one of the
// panel's own. Presses on it act on its item; a drag from it starts the view's drag.
class TResPanel : public TObject {
public:
    explicit TResPanel(TResView* view);
    ~TResPanel() override;

    TWinControl* Window() const { return m_window; }
    TResItem* Item() const { return m_item; }
    bool Showing() const { return m_window && m_window->Visible(); }
    bool Busy() const { return m_pressed || (m_window && m_window->Dragging()); }
    // Places the window over the item's picture (making it on first use) and shows it.
    void ShowOver(TResItem* item);
    void Hide();
    // Gives the window back (or frees the panel's own).
    void Release();

private:
    void WindowProc(TMessage& message);

    TResView* m_view;
    QPointer<TWinControl> m_window;
    bool m_owned = false;
    TWndMethod m_previousProc;
    TResItem* m_item = nullptr;
    bool m_pressed = false;
    QPoint m_press;
    // A newly made window shows after a short pause.
    std::unique_ptr<QTimer> m_showTimer;
};

class TResView : public TScrollControl {
    Q_OBJECT
    Q_PROPERTY(TItemParams* ItemParams READ ItemParams)
    Q_PROPERTY(TLayoutParams* LayoutParams READ LayoutParams)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool AcceptFiles READ AcceptFiles WRITE SetAcceptFiles)
    Q_PROPERTY(bool UsePanel READ UsePanel WRITE SetUsePanel)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int BoxBorderWidth READ BoxBorderWidth WRITE SetBoxBorderWidth)
    Q_PROPERTY(TColor BoxBorderColor READ BoxBorderColor WRITE SetBoxBorderColor)
    Q_PROPERTY(bool CanDrag READ CanDrag WRITE SetCanDrag)
public:
    explicit TResView(TComponent* owner);
    ~TResView() override;

    TItemParams* ItemParams() const { return m_itemParams.get(); }
    TLayoutParams* LayoutParams() const { return m_layoutParams.get(); }
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool value);
    bool AcceptFiles() const { return m_acceptFiles; }
    void SetAcceptFiles(bool value);
    bool UsePanel() const { return m_usePanel; }
    void SetUsePanel(bool value);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    int BoxBorderWidth() const { return m_boxBorderWidth; }
    void SetBoxBorderWidth(int value);
    TColor BoxBorderColor() const { return m_boxBorderColor; }
    void SetBoxBorderColor(TColor value);
    bool CanDrag() const { return m_canDrag; }
    void SetCanDrag(bool value) { m_canDrag = value; }

    // A new hidden item of that kind (the filter for 0).
    TResItem* AddItem(std::uint16_t kind);
    // Deletes the visible item at the index; nothing for an index out of range.
    void Delete(int index);
    // Deletes every visible item of the kind (the current filter's for 0).
    void Clear(std::uint16_t kind = 0);
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int Count() const { return int(m_items.Visible.size()); }
    TResItem* Items(int index) const { return m_items.Visible.at(std::size_t(index)); }
    int IndexOf(const TResItem* item) const;
    const TResItemList& ItemList() const { return m_items; }
    int SelectedCount() const;
    TResItem* FirstSelected() const;
    std::uint16_t Filter() const { return m_filter; }
    void SetFilter(std::uint16_t kind);
    void EnsureVisible(TResItem* item);
    TResItem* FocusedItem() const { return m_focused; }
    TResItem* Anchor() const { return m_anchor; }

    // The layout metrics.
    const TResAxis& Columns() const { return m_columns; }
    const TResAxis& Rows() const { return m_rows; }
    int TotalRows() const { return m_totalRows; }
    int Position() const { return m_position; }
    void SetPosition(int row);
    // Where the visible item at the index stands, laid out or not (client coordinates).
    TRect ItemRect(int index) const;
    // Recomputes the metrics and the scroll bar, and lays the items out.
    void Relayout();

    bool Banding() const { return m_banding; }
    TResCrop* Band() const { return m_crop; }
    TResCover* Veil() const { return m_cover; }
    TResEdit* Edit() const { return m_edit; }
    TResPanel* Panel() const { return m_panel.get(); }
    TResItem* RenameItem() const { return m_renameItem; }
    TDragImageList* DragImages() const { return m_dragImages.get(); }

    TResCompareEvent OnCompare;  // kept for form files; the view sorts nothing
    TNotifyEvent OnSort;         // kept for form files; the view sorts nothing
    TResItemEvent OnDrawItem;
    TResDropFilesEvent OnDropFiles;
    TResItemEvent OnDblClick;  // the item, or null on the background
    TResSelectItemEvent OnSelectItem;
    TNotifyEvent OnSelectChange;
    TResCreatePanelEvent OnCreatePanel;
    TResDestroyPanelEvent OnDestroyPanel;
    TResItemEvent OnPanelEnter;
    TNotifyEvent OnPanelLeave;
    TResDragPanelEvent OnDragPanel;
    TResItemEvent OnEdited;
    TResEditKeyPressEvent OnEditKeyPress;

protected:
    void Paint() override;
    void Resize() override;
    void CreateWnd() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override {}
    void KeyDown(WORD& key, TShiftState shift) override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, QPoint mousePos) override;
    void DoEnter() override;
    void DoExit() override;
    void DoStartDrag(TDragObject*& dragObject) override;
    void DoEndDrag(TObject* target, int x, int y) override;
    void ScrollBarChanged() override { Relayout(); }
    void ScrollPositionChanged() override;
    void DoScroll(TScrollCode code, int& position) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_GETDLGCODE, mfWindow, WMGetDlgCode)
    MESSAGE_HANDLER(WM_TIMER, mfWindow, WMTimer)
    MESSAGE_HANDLER(WM_DROPFILES, mfWindow, WMDropFiles)
    MESSAGE_HANDLER(CM_ENABLEDCHANGED, mfWindow, CMEnabledChanged)
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    MESSAGE_HANDLER(WM_SELECTIONCHANGED, mfPrivate, WMSelectionChanged)
    MESSAGE_HANDLER(WM_EDITDONE, mfPrivate, WMEditDone)
    END_MESSAGE_MAP(TScrollControl)

private:
    friend class TItemParams;
    friend class TLayoutParams;
    friend class TResItem;
    friend class TResEdit;
    friend class TResPanel;

    void WMGetDlgCode(TMessage& message) { message.Result = DLGC_WANTARROWS; }
    void WMTimer(TMessage& message);
    void WMDropFiles(TMessage& message);
    void CMEnabledChanged(TMessage& message);
    void CMSkinChanged(TMessage& message);
    void WMSelectionChanged(TMessage& message);
    void WMEditDone(TMessage& message);

    void ParamsChanged();
    void CalcMetrics();
    void UpdateScrollBar();
    void LayoutItems();
    void ItemsChanged();
    int MaxPosition() const;
    void RebuildVisible();

    // Selection.
    void SetItemSelected(TResItem* item, bool value);
    void SelectOnly(TResItem* item);
    void SelectRange(TResItem* from, TResItem* to, bool ctrl);
    void SelectionChanged();
    // A press or release on an item (or on the panel over it), item coordinates.
    void ItemPressed(TResItem* item, TMouseButton button, TShiftState shift, int x, int y);
    void ItemMoved(TResItem* item, TShiftState shift, int x, int y);
    void ItemReleased(TResItem* item, TMouseButton button, TShiftState shift);
    bool KeysBlocked() const;
    void TakeFocus();

    // Band.
    void UpdateBand(TShiftState shift);
    void EndBand();
    void BandScrollStep();

    // Rename.
    void CancelRenameTimer();
    void StartRename();
    void PlaceEdit();
    void EndRename(bool restore);

    // Panel and drag.
    void HoverAt(TResItem* item, int x, int y);
    void PanelLeft();
    void BuildDragImage();

    std::unique_ptr<TItemParams> m_itemParams;
    std::unique_ptr<TLayoutParams> m_layoutParams;
    bool m_multiSelect = false;
    bool m_acceptFiles = false;
    bool m_usePanel = false;
    bool m_readOnly = false;
    int m_boxBorderWidth = 1;
    TColor m_boxBorderColor = TColor(0x00E3DFE0);  // RGB(224, 223, 227)
    bool m_canDrag = false;

    TResItemList m_items;
    std::uint16_t m_filter = 0x8000;
    TResItem* m_focused = nullptr;
    TResItem* m_anchor = nullptr;
    TResItem* m_single = nullptr;
    int m_updateCount = 0;
    TResItem* m_pendingEnsure = nullptr;
    TResAxis m_columns;
    TResAxis m_rows;
    int m_totalRows = 0;
    int m_position = 0;
    bool m_selectionPosted = false;
    int m_wheelRest = 0;
    // The press that waits for its release to decide.
    TResItem* m_undecided = nullptr;

    bool m_banding = false;
    QPoint m_bandStart;
    QPoint m_bandPoint;
    TShiftState m_bandShift = 0;

    TResItem* m_renameCandidate = nullptr;
    TResItem* m_renameItem = nullptr;
    QString m_renameBefore;

    TResCrop* m_crop = nullptr;
    TResCover* m_cover = nullptr;
    TResEdit* m_edit = nullptr;
    std::unique_ptr<TResPanel> m_panel;
    std::unique_ptr<TDragImageList> m_dragImages;
    std::unique_ptr<TDragObject> m_dragObject;
};

// Makes the view known to form files.
void RegisterResView();
