// The column header of the skinned list view's report view: a child control of the view along
// the top of its rows, one section per column in collection order, scrolled with the view.
//
// With OwnerDrawHeader and a skin item "Header" it paints the item's part 0 (the section; state
// by pressed and hot) under each section and after the last one, and part 1 (the divider, as
// wide as its state 0) at the sections' edges; otherwise every section is a raised edge on the
// button face. Captions lie 5 pixels in from the side they are aligned to and end in an ellipsis
// when too long.
//
// The mouse: dragging a divider resizes the column on its left (within its MinWidth and
// MaxWidth) and a double click on it fits the column to its contents, both only while the view
// allows column resizing (else the cursor stays the arrow over dividers); a click on a section
// gives that column the next sort mark and clears the others' (with the view's ColumnClick);
// with FullDrag a section dragged to another place moves its column there, and the view hears
// OnColumnDragged once.
//
// The header asks its view for everything it shows through TKQListHeaderOwner; the view places
// it (Place), shows it in the report view, repaints it when its columns change and has it look
// its skin item up again once the view is read from a form file (LoadHeaderSkin); a skin change
// reaches the header itself.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "kqcontrols/KQListColumns.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

class TSkinItem;

// The height of a header without a skin item, or not painted from the skin.
inline constexpr int kSystemHeaderHeight = 20;
// How far either side of a section's right edge the divider can be taken.
inline constexpr int kDividerGrip = 4;

// What the header asks of its list view, beside what its columns ask.
class TKQListHeaderOwner : public TKQListColumnsOwner {
public:
    virtual TKQListColumns* Columns() const = 0;
    // The header is painted from the skin (else as plain raised sections).
    virtual bool OwnerDrawHeader() const = 0;
    // False: dividers can be neither dragged nor double-clicked.
    virtual bool AllowColumnResize() const = 0;
    // The height in pixels, -1 for the skin's (or the system's).
    virtual int HeaderHeight() const = 0;
    // Sections are buttons: a click sorts by the column.
    virtual bool ColumnClick() const = 0;
    // Sections can be dragged to another place.
    virtual bool FullDrag() const = 0;
    // How far the report view is scrolled to the right.
    virtual int HorzScrollPos() const = 0;
    // A click on the column's section (the sort marks are already set): OnColumnClick.
    virtual void ColClick(TKQListColumn* column) = 0;
    // A right click on the column's section at a point of the header: OnColumnRightClick.
    virtual void ColRightClick(TKQListColumn* column, TPoint point) = 0;
    // The columns took the order the user dragged them into: OnColumnDragged.
    virtual void ColumnDragged() = 0;

protected:
    ~TKQListHeaderOwner() = default;
};

class TKQListHeader : public TCustomControl {
    Q_OBJECT
public:
    // A header for `listView`, which also makes it its child. The skin item is looked up at once.
    TKQListHeader(TComponent* owner, TKQListHeaderOwner* listView);
    ~TKQListHeader() override;

    TKQListHeaderOwner* ListView() const { return m_listView; }
    // The skin item the header paints ("Header"), or null.
    TSkinItem* SkinItem() const { return m_skinItem; }
    // Looks the skin item up again and repaints; a new height makes the view lay out again.
    void LoadHeaderSkin();
    void InvalidateHeader() { Invalidate(); }

    // The height the header takes: HeaderHeight when not negative, else, painted from a skin
    // item, its part 0's first state's height, else kSystemHeaderHeight.
    int LayoutHeight() const;
    // Puts the header at the top of `area` (the view's rows area with the header), as wide.
    void Place(const TRect& area);

    // The section rectangle of the column at `index` (client coordinates, scrolled); empty
    // outside the columns.
    TRect SectionRect(int index) const;
    // The column whose section spans x (both edges included), or -1.
    int ColumnAt(int x) const;
    // The column whose right edge, within kDividerGrip, is nearest to x (the later one of two
    // as near), or -1.
    int DividerAt(int x) const;
    // The cursor over a point: the splitter over a divider the user may drag, else crDefault.
    TCursor CursorAt(int x, int y) const;

    // The column under the mouse and the one pressed, -1 when none.
    int HotSection() const { return m_hot; }
    int PressedSection() const { return m_pressed; }
    // Whether a divider drag or a column drag is running.
    bool Tracking() const { return m_tracking >= 0; }
    bool DraggingColumn() const { return m_columnDrag; }

    // Paints the whole header into `dc` at (0, 0).
    void PaintHeader(HDC dc);

protected:
    void Paint() override;
    void Dispatch(TMessage& message) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseLeave() override;

private:
    // The column's shown width (automatic widths as the view works them out), never negative.
    int ShownWidth(int index) const;
    // Whether the sections are drawn from the skin.
    bool Skinned() const;
    void DrawHeaderSection(TCanvas* canvas, int index, const TRect& section, const TRect& header,
                           bool first, bool last);
    // Part 0 in the state for (pressed, hot), whose font then applies to the caption; or the
    // raised edge.
    void DrawSectionBack(TCanvas* canvas, const TRect& rect, bool hot, bool pressed);
    void DrawCaption(TCanvas* canvas, TKQListColumn* column, const TRect& section);
    void DrawDivider(TCanvas* canvas, int right, const TRect& section);
    void SetHot(int index);
    // Forgets the press: no divider drag, no column drag, no pressed section.
    void EndPress();
    // Double click on a divider: the column fits its contents.
    void FitColumn(int index);
    // The section edge nearest to x: 0 before the first section, n after the n-th; and its x.
    int NearestEdge(int x) const;
    int EdgeX(int edge) const;
    // Ends the drag of column `from` at x: it moves to the section edge nearest to x.
    void DropColumn(int from, int x);

    TKQListHeaderOwner* m_listView = nullptr;
    TSkinItem* m_skinItem = nullptr;
    // LayoutHeight after the last skin look-up (-1 before the first).
    int m_skinnedHeight = -1;
    std::unique_ptr<TCanvas> m_headerCanvas;
    int m_hot = -1;
    int m_pressed = -1;
    // Divider drag: the column, the press's x and the column's width then.
    int m_tracking = -1;
    int m_trackStartX = 0;
    int m_trackStartWidth = 0;
    // Column drag: the press's x, and whether the mouse has gone far enough to drag.
    int m_pressX = 0;
    bool m_columnDrag = false;
    // The mouse's x during a column drag (a bar marks the edge the column would go to).
    int m_dragX = 0;
};
