// TQuelView: the theme page's thumbnail board, a vertically scrolling grid of equal cells
// (TQuelItem). Cells are laid out in Columns = CardWidth div ItemWidth columns (one for a board
// narrower than a cell) with the remaining width shared out as Spacing, the first row at the top
// margin; only the rows in view are parented and shown. A child that floats over the board (the
// theme page's online panel) keeps the cells out of its place through the reserve: a band at the
// right that no column reaches, and the top margin. The metrics are recomputed on EndUpdate and on
// resizing, so callers add and delete cells inside BeginUpdate / EndUpdate.
//
// Skin: the item SkinName ("QuelView"): part 0 frames the thumbnail (state 1 when selected),
// part 4 is the download circle (state 0 its ring, state 1 the picture its pie is filled with).
#pragma once

#include <QPointer>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "kqcontrols/KQScrollBar.h"
#include "views/QuelItem.h"

class TGPTextureBrush;
class TSkinItem;
class TSkinItemPart;

using TQuelItemEvent = TMethodEvent<void(TObject*, TQuelItem*)>;
using TQuelDrawItemEvent = TMethodEvent<void(TObject*, TQuelItem*, const TRect&)>;
using TQuelItemBtnClkEvent = TMethodEvent<void(TObject*, TQuelItem*, int)>;
using TQuelItemBtnPartIdEvent = TMethodEvent<void(TObject*, TQuelItem*, int&, int)>;
using TQuelItemBtnTextEvent = TMethodEvent<void(TObject*, TQuelItem*, QString&, int)>;
using TQuelItemBtnVisibleEvent = TMethodEvent<void(TObject*, TQuelItem*, bool&, int)>;

// Columns, spacing and rows of a board `width` wide holding `count` cells `itemWidth` wide. A
// board narrower than one cell has one column and no spacing.
struct TQuelMetrics {
    int Columns = 1;
    int Spacing = 0;
    int Rows = 0;
    friend bool operator==(const TQuelMetrics&, const TQuelMetrics&) = default;
};
TQuelMetrics CalcQuelMetrics(int width, int itemWidth, int count);
// The left edge of column `column` with that spacing.
int QuelColumnLeft(int column, int itemWidth, int spacing);
// A board's bar follows its content and view sizes: the position comes back within the content,
// the bar is enabled only when the content is larger than the view, and then spans it.
void FitBoardScrollBar(TKQScrollBar* bar, int contentSize, int viewSize);

class TQuelView : public TScrollControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(int ItemWidth READ ItemWidth WRITE SetItemWidth)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(int ThumbWidth MEMBER ThumbWidth)
    Q_PROPERTY(int ThumbHeight MEMBER ThumbHeight)
    Q_PROPERTY(int ImageLeft MEMBER ImageLeft)
    Q_PROPERTY(int ImageTop MEMBER ImageTop)
    Q_PROPERTY(int ImageWidth MEMBER ImageWidth)
    Q_PROPERTY(int ImageHeight MEMBER ImageHeight)
public:
    explicit TQuelView(TComponent* owner);
    ~TQuelView() override;

    QString SkinName() const { return m_skinName; }
    void SetSkinName(const QString& value);
    int ItemWidth() const { return m_itemWidth; }
    void SetItemWidth(int value);
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int value);
    int ThumbWidth = 226;
    int ThumbHeight = 156;
    int ImageLeft = 6;
    int ImageTop = 6;
    int ImageWidth = 214;
    int ImageHeight = 120;
    int ThumbLeft() const { return (m_itemWidth - ThumbWidth) / 2; }
    int ThumbTop() const { return (m_itemHeight - ThumbHeight) / 2; }

    // A new hidden cell at the end.
    TQuelItem* AddItem(int group);
    // Frees the cell (forgetting it as LastItem); nothing for an index out of range.
    void Delete(int index);
    // The same by object; nothing when the board does not hold it.
    void Remove(TQuelItem* item);
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int Count() const { return int(m_items.size()); }
    TQuelItem* Items(int index) const { return m_items.at(std::size_t(index)).get(); }
    int IndexOf(const TQuelItem* item) const;
    // The first selected cell in list order, or null.
    TQuelItem* Selected() const;
    TQuelItem* LastItem() const { return m_lastItem; }

    // Asks `receiver` (a window whose WM_ITEMNOTIFY handler calls DeletePosted) to delete the
    // cell once the current handler has returned: the post names the board in WParam and the
    // cell's serial in LParam.
    void PostDelete(HWND receiver, TQuelItem* item);
    // A posted deletion: deletes the cell of that serial inside an update bracket when the board
    // still holds it; a post for a cell freed meanwhile is dropped. Whether a cell was deleted.
    bool DeletePosted(LPARAM serial);

    const TQuelMetrics& Metrics() const { return m_metrics; }
    int Columns() const { return m_metrics.Columns; }
    int Spacing() const { return m_metrics.Spacing; }
    int Rows() const { return m_metrics.Rows; }
    int ContentSize() const { return m_topMargin + m_metrics.Rows * m_itemHeight; }
    int ViewSize() const { return Height(); }
    // The cells keep `right` pixels free at the board's right and start `top` pixels down; the
    // layout follows at once when the reserve changes.
    void SetReserve(int right, int top);
    int ReservedRight() const { return m_reservedRight; }
    int TopMargin() const { return m_topMargin; }
    // The width the columns share: the board's width less the reserved band.
    int CardWidth() const { return std::max(Width() - m_reservedRight, 0); }
    // The scroll position (0 without a bar).
    int ScrollPosition() const;
    void CalcMetrics();
    void LayoutItems();
    // Looks the skin item up, keeps parts 0 and 4, forgets the circle's texture; repaints.
    void LoadSkin();
    TSkinItem* SkinItem() const { return m_skinItem; }
    TSkinItemPart* FramePart() const { return m_framePart; }
    TSkinItemPart* ProgressPart() const { return m_progressPart; }
    // The circle's texture, read from the skin's picture when a progress is first drawn after a
    // skin change (most boards never show one); null when the skin has none or it is unreadable.
    TGPTextureBrush* ProgressBrush();

    TQuelDrawItemEvent OnDrawItem;
    TQuelItemBtnClkEvent OnItemBtnClk;
    TQuelItemBtnPartIdEvent OnItemBtnPartId;
    TQuelItemBtnTextEvent OnItemBtnShowHint;
    TQuelItemBtnVisibleEvent OnItemBtnVisible;
    TQuelItemBtnTextEvent OnItemBtnDrawText;
    TQuelItemEvent OnItemDblClick;

protected:
    void Paint() override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, QPoint mousePos) override;
    void ScrollBarChanged() override;
    void ScrollPositionChanged() override;
    void DoScroll(TScrollCode code, int& position) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_GETDLGCODE, mfWindow, WMGetDlgCode)
    MESSAGE_HANDLER(CM_SKINCHANGED, mfToolkit, CMSkinChanged)
    END_MESSAGE_MAP(TScrollControl)

private:
    friend class TQuelItem;
    void WMGetDlgCode(TMessage& message) { message.Result = DLGC_WANTARROWS; }
    void CMSkinChanged(TMessage& message);
    // The scroll bar follows the content and view sizes.
    void UpdateScrollBar();
    // The scroll bar and the layout after the cells changed (not inside an update).
    void ItemsChanged();
    // Any button's press on the board or a cell focuses the board.
    void TakeFocusOnPress();
    // A press on a cell: the board takes the focus; the cell becomes LastItem and, unless it is
    // selected already, the only selected cell.
    void ItemPressed(TQuelItem* item);
    void SelectOnly(TQuelItem* item);
    int MaxScroll() const;

    QString m_skinName = QStringLiteral("QuelView");
    int m_itemWidth = 226;
    int m_itemHeight = 176;
    std::vector<std::unique_ptr<TQuelItem>> m_items;
    int m_updateCount = 0;
    int m_reservedRight = 0;
    int m_topMargin = 0;
    TQuelMetrics m_metrics;
    TQuelItem* m_lastItem = nullptr;
    TSkinItem* m_skinItem = nullptr;
    TSkinItemPart* m_framePart = nullptr;
    TSkinItemPart* m_progressPart = nullptr;
    std::unique_ptr<TGPTextureBrush> m_progressBrush;
    bool m_progressBrushRead = false;
};

// Makes the board known to form files and scripts.
void RegisterQuelView();
