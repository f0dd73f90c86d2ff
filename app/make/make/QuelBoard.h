// TQuelBoard: the make page's storyboard, a strip of cells (TQuelClip), one per project item, in
// order. The board knows nothing of projects: it holds cells, draws their bodies from the skin,
// asks its owner to draw each thumbnail (OnDrawItem) and reports selection, moves, file drops,
// clicks and deletions through its events. The make page fills it and acts on those events.
//
// Orientation follows the attached scroll bar: a horizontal bar gives one row scrolled sideways,
// a vertical bar wrapped rows scrolled up and down; without a bar nothing is laid out. Only the
// cells in view are parented to the board (they have no window of their own).
//
// Selection: the first and the last cell are fixed ends that never join a multi-selection,
// Ctrl+A, the rubber band or a Shift range; a kind-1 cell (a fixed template cell) is selected
// only alone and is never dragged. A burst of selection changes posts one WM_SELECTIONCHANGED to
// the board, which fires OnSelectChange once; while Silent is set no message is posted.
//
// Dragging the selected kind-0 cells: the board takes the mouse capture, scrolls near its edges
// (timer 1), shows the insertion marker (TDragFrame) and reports the insertion index through
// OnMoveDrop at the release. The rubber band (TCropFrame) scrolls the same way on timer 2.
//
// Skin: the item SkinName ("QuelBoard"): part 0 the body of a kind-0 cell, part 1 the body of a
// kind-1 cell (state 1 when selected), part 2 the overlay button a hovered cell shows.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "kqcontrols/KQScrollBar.h"
#include "views/QuelItemBtn.h"

class TKQClip;
class TQuelBoard;
class TQuelClip;
class TSkinItem;
class TSkinItemPart;

using TQBSelectItemEvent = TMethodEvent<void(TObject*, TQuelClip*, bool)>;
using TQBDrawItemEvent = TMethodEvent<void(TObject*, TQuelClip*, const TRect&)>;
using TQBDropFilesEvent = TMethodEvent<void(TObject*, const QStringList&)>;
using TQBItemBtnClkEvent = TMethodEvent<void(TObject*, TQuelClip*, int)>;
// Sender, Item, Tag, var SkinPartId (preset to -1).
using TQBItemBtnPartIdEvent = TMethodEvent<void(TObject*, TQuelClip*, int, int&)>;
using TQBMoveDropEvent = TMethodEvent<void(TObject*, int)>;
using TQBDeletedEvent = TMethodEvent<void(TObject*, TQuelClip*)>;
using TQBDblClickEvent = TMethodEvent<void(TObject*, TQuelClip*)>;

// The cell slot and the parts of a cell, in pixels.
inline constexpr int kQuelCellWidth = 122;
inline constexpr int kQuelCellHeight = 113;

// Columns, left margin and rows of a wrapped board `width` wide holding `count` cells. A board
// narrower than one cell still has one column.
struct TQuelBoardMetrics {
    int Columns = 1;
    int Margin = 0;
    int Rows = 0;
    friend bool operator==(const TQuelBoardMetrics&, const TQuelBoardMetrics&) = default;
};
TQuelBoardMetrics CalcQuelBoardMetrics(int width, int count);

// One cell: kind 0 a user's clip, kind 1 a fixed template cell (the opening or the closing).
// Only its body answers hit tests, so presses beside it reach the board (the rubber band).
class TQuelClip : public TQuelCell {
    Q_OBJECT
public:
    TQuelClip(TQuelBoard* board, int kind);
    // Fires the board's OnDeletion.
    ~TQuelClip() override;

    TQuelBoard* Board() const { return m_board; }
    int Kind() const { return m_kind; }
    // A number no other cell of the process ever had: work queued for a cell names it by this,
    // so a result for a cell freed meanwhile finds nothing.
    std::uint64_t Id() const { return m_id; }
    // The owner's clip wrapper; the board never touches it.
    TKQClip* Clip = nullptr;

    void SetSelected(bool value);
    bool Pressed() const { return m_pressed; }
    bool InBand() const { return m_inBand; }
    // Pressed, dragged, a board drag runs, or one of its buttons is held down.
    bool IsBusy() const;

    // The body (the skinned background and hit area) and the thumbnail, in cell coordinates.
    TRect BodyRect() const;
    static TRect ThumbRect();

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // Double-clicks are told to the board from MouseDown, where the point is known.
    void DblClick() override {}
    // A button shows while the mouse is over the cell; the board's owner answers the rest.
    bool ButtonVisible(int tag) override;
    void ButtonClicked(int tag) override;
    TSkinItemPart* ButtonPart(int tag) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_HITTEST, mfWindow, CMHitTest)
    END_MESSAGE_MAP(TQuelCell)

private:
    friend class TQuelBoard;
    void CMHitTest(TMessage& message);

    TQuelBoard* m_board;
    int m_kind;
    std::uint64_t m_id;
    bool m_pressed = false;
    QPoint m_pressPoint;
    bool m_inBand = false;
};

// The rubber band: a focus rectangle over its bounds; it lets the mouse through.
class TCropFrame : public TGraphicControl {
    Q_OBJECT
public:
    explicit TCropFrame(TComponent* owner);

protected:
    void Paint() override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_HITTEST, mfWindow, CMHitTest)
    END_MESSAGE_MAP(TGraphicControl)

private:
    void CMHitTest(TMessage& message) { message.Result = 0; }
};

// The insertion marker of a drag: a 2-pixel red frame at the slot edge where the cells would go,
// keeping the insertion index.
class TDragFrame : public TGraphicControl {
    Q_OBJECT
public:
    explicit TDragFrame(TComponent* owner);
    int Index = 0;

protected:
    void Paint() override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_HITTEST, mfWindow, CMHitTest)
    END_MESSAGE_MAP(TGraphicControl)

private:
    void CMHitTest(TMessage& message) { message.Result = 0; }
};

class TQuelBoard : public TScrollControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool AcceptFiles READ AcceptFiles WRITE SetAcceptFiles)
public:
    explicit TQuelBoard(TComponent* owner);
    // Frees the cells without telling OnDeletion (the owner may be going already): an owner that
    // keeps data per cell calls Clear first.
    ~TQuelBoard() override;

    QString SkinName() const { return m_skinName; }
    void SetSkinName(const QString& value);
    bool AcceptFiles() const { return m_acceptFiles; }
    void SetAcceptFiles(bool value);
    // While set, selection changes post no WM_SELECTIONCHANGED (OnSelectItem still fires).
    bool Silent() const { return m_silent; }
    void SetSilent(bool value) { m_silent = value; }

    // ---- owner operations ----
    // A new hidden cell at the end; outside an update the bar and the layout follow.
    TQuelClip* AddClip(int kind);
    // Frees the cell (nothing for an index out of range); its destructor fires OnDeletion after
    // the anchor, focus and fixed-cell references to it are cleared.
    void Delete(int index);
    // Frees every cell, the last first, inside an update.
    void Clear();
    void BeginUpdate() { ++m_updateCount; }
    // Closing the last update: metrics, scroll bar, layout, the first selected cell into view.
    void EndUpdate();
    int Count() const { return int(m_clips.size()); }
    TQuelClip* Clips(int index) const { return m_clips.at(std::size_t(index)).get(); }
    int IndexOf(const TQuelClip* clip) const;
    // The selected fixed cell, else the first selected middle cell, else null.
    TQuelClip* Selected() const;
    int SelectedIndex() const { return IndexOf(Selected()); }
    // Selected cells among positions 1 to Count-2.
    int SelCount() const;
    // Deselects positions 1 to Count-2 and the selected fixed cell.
    void ClearSelection();
    // Selects every middle cell (Ctrl+A).
    void SelectAll();
    TQuelClip* AnchorClip() const { return m_anchor; }
    TQuelClip* FocusClip() const { return m_focus; }
    TQuelClip* FixedClip() const { return m_fixed; }

    // ---- geometry ----
    // A vertical bar: wrapped rows; otherwise (horizontal bar or none) one row.
    bool Wrapped() const;
    const TQuelBoardMetrics& Metrics() const { return m_metrics; }
    int ContentSize() const;
    int ViewSize() const;
    // The scroll position (0 without a bar).
    int ScrollPosition() const;
    void CalcMetrics();
    void LayoutClips();
    // The body of cell `index` in board coordinates; empty without a bar or for a bad index.
    TRect GetClipRect(int index) const;
    void ScrollToSelected();

    // ---- moving ----
    // Fires OnStartMove, resets the marker's index to 0, starts timer 1 and takes the capture.
    void StartMove();
    // Lets the capture go, stops timer 1, fires OnMoveDrop with the marker's index, hides the
    // marker.
    void EndMove();
    bool Moving() const { return m_moving; }
    // Places the marker at the insertion point nearest (x, y) (board coordinates).
    void FindDropPosition(int x, int y);
    TDragFrame* DragFrame() const { return m_dragFrame; }

    // ---- rubber band ----
    bool BandActive() const { return m_bandActive; }
    TCropFrame* CropFrame() const { return m_cropFrame; }

    // ---- skin ----
    // Looks the skin item up and keeps parts 0 and 1; repaints.
    void LoadSkin();
    TSkinItem* SkinItem() const { return m_skinItem; }
    TSkinItemPart* CellPart(int kind) const { return kind == 1 ? m_fixedPart : m_clipPart; }

    TNotifyEvent OnSelectChange;
    TQBSelectItemEvent OnSelectItem;
    TQBDrawItemEvent OnDrawItem;
    TQBDropFilesEvent OnDropFiles;
    TQBItemBtnClkEvent OnItemBtnClk;
    TQBItemBtnPartIdEvent OnItemBtnPartId;
    TQBMoveDropEvent OnMoveDrop;
    TQBDeletedEvent OnDeletion;
    TQBDblClickEvent OnDblClick;
    TNotifyEvent OnStartMove;
    // After each layout: the cells in view are those now Visible.
    TNotifyEvent OnLayout;

protected:
    void Paint() override;
    void Resize() override;
    void CreateWnd() override;
    void AlignControls(TControl* control, TRect& rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, QPoint mousePos) override;
    void ScrollBarChanged() override;
    void ScrollPositionChanged() override;
    void DoScroll(TScrollCode code, int& position) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_SELECTIONCHANGED, mfPrivate, WMSelectionChanged)
    MESSAGE_HANDLER(WM_TIMER, mfWindow, WMTimer)
    MESSAGE_HANDLER(WM_CAPTURECHANGED, mfWindow, WMCaptureChanged)
    MESSAGE_HANDLER(WM_SETCURSOR, mfWindow, WMSetCursor)
    MESSAGE_HANDLER(WM_DROPFILES, mfWindow, WMDropFiles)
    MESSAGE_HANDLER(WM_GETDLGCODE, mfWindow, WMGetDlgCode)
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    END_MESSAGE_MAP(TScrollControl)

private:
    friend class TQuelClip;
    void WMSelectionChanged(TMessage& message);
    void WMTimer(TMessage& message);
    void WMCaptureChanged(TMessage& message);
    void WMSetCursor(TMessage& message);
    void WMDropFiles(TMessage& message);
    void WMGetDlgCode(TMessage& message) { message.Result = DLGC_WANTARROWS; }
    void CMSkinChanged(TMessage& message);

    // Cell input.
    void ClipMouseDown(TQuelClip* clip, TMouseButton button, TShiftState shift);
    void ClipMouseUp(TQuelClip* clip, TShiftState shift);
    void ClipSelected(TQuelClip* clip);
    void ClipDblClick(TQuelClip* clip);
    void ClipFreed(TQuelClip* clip);
    void SelectRange(TQuelClip* clip, bool ctrl);
    // Deselects every middle cell but `keep`.
    void DeselectOthers(const TQuelClip* keep);
    bool IsMiddle(int index) const { return index >= 1 && index <= Count() - 2; }
    void TakeFocusOnPress();

    // Bar, layout and scrolling.
    void UpdateScrollBar();
    void ClipsChanged();
    int MaxScroll() const;
    // Scrolls by `delta` within 0..MaxScroll(); the distance actually scrolled.
    int ScrollBy(int delta);

    // Rubber band.
    void StartBand(QPoint point);
    void EndBand();
    void SetBandRect(const TRect& rect);
    void BandTick();
    // Moving.
    void MoveTick();
    void FinishMove();
    bool AlongInside(QPoint point, int inset) const;

    QString m_skinName = QStringLiteral("QuelBoard");
    TSkinItem* m_skinItem = nullptr;
    TSkinItemPart* m_clipPart = nullptr;
    TSkinItemPart* m_fixedPart = nullptr;
    std::vector<std::unique_ptr<TQuelClip>> m_clips;
    TQuelClip* m_anchor = nullptr;
    TQuelClip* m_focus = nullptr;
    TQuelClip* m_fixed = nullptr;
    bool m_pressChanged = false;
    bool m_bandActive = false;
    QPoint m_bandAnchor;
    QPoint m_bandPoint;
    TCropFrame* m_cropFrame = nullptr;
    TDragFrame* m_dragFrame = nullptr;
    bool m_moving = false;
    QPoint m_movePoint;  // the mouse during a move, board coordinates
    int m_updateCount = 0;
    TQuelBoardMetrics m_metrics;
    bool m_pending = false;
    bool m_silent = false;
    bool m_acceptFiles = false;
    int m_wheelRest = 0;
};

// Makes the board known to form files and scripts.
void RegisterQuelBoard();
