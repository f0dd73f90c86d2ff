// The list view under a drag: its drag cursors, the auto-scroll zones and their steps, the
// drop-target highlight, the insertion position and the caret that shows it.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "ListViewFixture.h"
#include "vcl/Application.h"
#include "vcl/DragDrop.h"

namespace listviewtest {
namespace {

using stocktest::TPixels;

// Treats a rectangle as hidden when its width or height is zero or negative. An all-zero rectangle
// counts too, since its right is not greater than its left.
bool Hidden(const TRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// Destroys a control's window (the control stays).
struct THandleAccess : TWinControl {
    // Naming the member through the derived class satisfies the access check for a protected
    // member. The resulting pointer still has the type of the base class that declares it, so it
    // can be applied to any TWinControl.
    static void Destroy(TWinControl* control) { (control->*(&THandleAccess::DestroyHandle))(); }
};

// Fixture for the drag tests. The helpers set up a known layout and feed the view drag events
// directly, so each test can compute coordinates by hand instead of moving a real mouse.
class ListViewDragTest : public ShownViewTest {
protected:
    // Icons 52 x 40 (the 48 x 36 image grown by 2) on a grid of `cx` x `cy`, no labels: the first
    // icon sits 2 pixels from the left and top edges.
    void Grid(TIconArrangement arrangement, int cx, int cy, int count) {
        view.SetHideLabels(true);
        view.IconOptions()->SetArrangement(arrangement);
        view.SetIconSpacing(cx, cy);
        Fill(count);
    }
    void SetClientSize(int width, int height) {
        // The border takes 2 pixels on each side, so 4 are added to each extent: a client width of
        // 338 needs bounds 342 wide. The two assertions after this confirm that the client area
        // came out as asked; a failure there ends this helper, not the calling test.
        view.SetBounds(10, 10, width + 4, height + 4);  // the sunken edge is 2 pixels
        ASSERT_EQ(view.ClientWidth(), width);
        ASSERT_EQ(view.ClientHeight(), height);
    }
    // Leaves exactly the given indices selected. Multi-select goes on first so that several items
    // can hold the selection together, and the old selection is cleared so that successive calls
    // do not add up. An empty list leaves nothing selected.
    void Select(const std::vector<int>& indices) {
        view.SetMultiSelect(true);
        view.ClearSelection();
        for (int index : indices) view.Items()->GetItem(index)->SetSelected(true);
    }
    // The view's start of a drag, without the drag manager.
    void StartDrag() {
        TDragObject* object = nullptr;
        view.DoStartDrag(object);
    }
    // Calls DragOver directly with the view as its own drag source. The accept answer is dropped,
    // because callers look only at the scroll state and the cursor. The highlight test goes
    // through CM_DRAG messages instead.
    void Over(int x, int y, TDragState state = dsDragMove) {
        bool accept = false;
        view.DragOver(&view, x, y, state, accept);
    }
};

TEST_F(ListViewDragTest, StartingADragOfSeveralItemsShowsTheMultipleItemCursor) {
    ShowAndFocus();
    Fill(4);
    const TCursor multi = KQListViewCursor(TKQListViewCursor::DragMulti);
    ASSERT_NE(multi, crDefault);
    EXPECT_NE(Screen->Cursors(multi), Screen->Cursors(crDefault));
    EXPECT_EQ(KQListViewCursor(TKQListViewCursor::DragMulti), multi);  // entered once
    struct TStartLog {
        TKQCustomListView* view;
        std::vector<TCursor> seen;
        // Notes the cursor at the moment the event fires, so the final comparison shows that it
        // was chosen before the handler ran and not afterwards.
        void Started(TObject*, TDragObject*&) { seen.push_back(view->DragCursor()); }
    } log{&view, {}};
    view.OnStartDrag = TStartDragEvent(&log, &TStartLog::Started);
    struct Case {
        std::vector<int> selected;
        TCursor cursor;
    };
    // None or one selected item gives crDrag, two or more give the multiple-item cursor. Single
    // selections follow multiple ones in the list, so a cursor left over from the previous drag
    // would be noticed.
    const std::vector<Case> cases = {
        {{}, crDrag}, {{1}, crDrag}, {{0, 2}, multi}, {{0, 1, 3}, multi}, {{2}, crDrag}};
    for (const Case& c : cases) {
        Select(c.selected);
        view.BeginDrag(false);
        EXPECT_EQ(view.DragCursor(), c.cursor) << c.selected.size();
        // The drag's own cursor comes back after a zone changed it.
        view.SetDragCursor(crHandPoint);
        // The centre lies in no scroll zone. Asking there returns false and also puts back the
        // cursor chosen at the start of the drag, replacing the hand set just before.
        EXPECT_FALSE(view.AutoScrollZone(view.ClientWidth() / 2, view.ClientHeight() / 2));
        EXPECT_EQ(view.DragCursor(), c.cursor);
        CancelDrag();
        // The next BeginDrag needs the previous drag to be over, so the loop stops here if some
        // control is still being dragged.
        ASSERT_EQ(DragControl(), nullptr);
    }
    std::vector<TCursor> expected;
    for (const Case& c : cases) expected.push_back(c.cursor);
    EXPECT_EQ(log.seen, expected);  // OnStartDrag already sees the chosen cursor
}

TEST_F(ListViewDragTest, AutoScrollZonesLieAlongTheEdgesTheViewScrollsAcross) {
    ShowAndFocus();
    // Eighty items overflow the client area in both arrangements; the scroll bar assertion in the
    // loop checks this for each case.
    Fill(80);
    // One start serves all the cases: it fixes the cursor, crDrag here, that the view returns to
    // whenever a point is outside a zone.
    StartDrag();
    const TCursor up = KQListViewCursor(TKQListViewCursor::AutoScrollUp);
    const TCursor down = KQListViewCursor(TKQListViewCursor::AutoScrollDown);
    const TCursor left = KQListViewCursor(TKQListViewCursor::AutoScrollLeft);
    const TCursor right = KQListViewCursor(TKQListViewCursor::AutoScrollRight);
    // A set drops duplicates, so a size of five means that all five cursors differ and the cursor
    // checks below can tell the directions apart.
    EXPECT_EQ(std::set<TCursor>({up, down, left, right, crDrag}).size(), 5u);
    // A coordinate from the near edge, from the far edge (negative: -1 is the last pixel) or
    // the middle.
    constexpr int middle = 10000;
    // With an extent of 300, 10 stays 10, -1 becomes 299, -40 becomes 260 and middle becomes 150.
    // The value of middle only has to lie beyond any real coordinate used in the table.
    const auto place = [](int at, int extent) {
        return at == middle ? extent / 2 : at < 0 ? extent + at : at;
    };
    struct Case {
        const char* name;
        TIconArrangement arrangement;
        int x;
        int y;
        bool inZone;
        QPoint step;
        TCursor cursor;
    };
    // A zone is 40 pixels deep and the step grows towards the edge. On the near side it is the
    // coordinate minus 40: 10 gives -30, 39 gives -1, and 40 is already outside. On the far side
    // of a 300 pixel extent, 299 gives 39, 261 gives 1, and 260 is outside.
    const std::vector<Case> cases = {
        {"10 pixels below the top", iaTop, middle, 10, true, {0, -30}, up},
        {"the top zone's inner border", iaTop, middle, 39, true, {0, -1}, up},
        {"the top edge", iaTop, middle, 0, true, {0, -40}, up},
        {"just below the top zone", iaTop, middle, 40, false, {}, crDrag},
        {"the bottom edge", iaTop, middle, -1, true, {0, 39}, down},
        {"the bottom zone's inner border", iaTop, middle, -39, true, {0, 1}, down},
        {"just above the bottom zone", iaTop, middle, -40, false, {}, crDrag},
        {"rows: the sides scroll nothing", iaTop, 5, middle, false, {}, crDrag},
        {"columns: 10 pixels from the left", iaLeft, 10, middle, true, {-30, 0}, left},
        {"columns: the right edge", iaLeft, -1, middle, true, {39, 0}, right},
        {"columns: the right zone's inner border", iaLeft, -39, middle, true, {1, 0}, right},
        {"columns: the middle", iaLeft, middle, middle, false, {}, crDrag},
        {"columns: the top scrolls nothing", iaLeft, middle, 5, false, {}, crDrag},
    };
    for (const Case& c : cases) {
        view.IconOptions()->SetArrangement(c.arrangement);
        ASSERT_TRUE(view.ScrollBarVisible(c.arrangement == iaTop ? SB_VERT : SB_HORZ));
        const int x = place(c.x, view.ClientWidth());
        const int y = place(c.y, view.ClientHeight());
        // This call has to come first: it works out the step and sets the cursor that the next two
        // checks read.
        EXPECT_EQ(view.AutoScrollZone(x, y), c.inZone) << c.name;
        if (c.inZone) {
            EXPECT_EQ(view.AutoScrollDelta(), c.step) << c.name;
        }
        EXPECT_EQ(view.DragCursor(), c.cursor) << c.name;
    }
}

TEST_F(ListViewDragTest, AViewWithoutTheScrollBarOfItsArrangementNeverAutoScrolls) {
    ShowAndFocus();
    // Four items fit in either arrangement, so neither scroll bar appears. The points below would
    // lie in a zone if the view could scroll that way.
    Fill(4);
    for (const TIconArrangement arrangement : {iaTop, iaLeft}) {
        view.IconOptions()->SetArrangement(arrangement);
        ASSERT_FALSE(view.ScrollBarVisible(SB_VERT));
        ASSERT_FALSE(view.ScrollBarVisible(SB_HORZ));
        for (const QPoint at : {QPoint(10, 10), QPoint(view.ClientWidth() - 1, 100),
                                QPoint(100, view.ClientHeight() - 1)}) {
            EXPECT_FALSE(view.AutoScrollZone(at.x(), at.y())) << at.x() << "," << at.y();
            // The same point is also sent through DragOver, which must not start the timer either.
            Over(at.x(), at.y());
            EXPECT_FALSE(view.AutoScrollRunning());
        }
    }
}

TEST_F(ListViewDragTest, DraggingOverAZoneRunsTheScrollUntilItLeavesOrCannotMove) {
    ShowAndFocus();
    Fill(80);
    StartDrag();
    // Scrolls down first so that the upward steps have room: the origin is 100 before the first
    // one.
    ASSERT_TRUE(view.Scroll(0, 100));
    const int middle = view.ClientWidth() / 2;
    Over(middle, 10);
    EXPECT_TRUE(view.AutoScrollRunning());
    EXPECT_TRUE(view.AutoScrolling());
    // Steps are made by hand, which keeps the result independent of the timer. At y = 10 the step
    // is -30, so the origin goes from 100 to 70.
    view.AutoScrollStep();
    EXPECT_EQ(view.ViewOrigin().y(), 70);
    // Moving within the zone changes the step while the scroll keeps running: y = 39 gives -1, so
    // 70 becomes 69.
    Over(middle, 39);
    view.AutoScrollStep();
    EXPECT_EQ(view.ViewOrigin().y(), 69);
    // Out of the zone: the drag's cursor again and no more scrolling.
    Over(middle, view.ClientHeight() / 2);
    EXPECT_FALSE(view.AutoScrollRunning());
    EXPECT_FALSE(view.AutoScrolling());
    EXPECT_EQ(view.DragCursor(), crDrag);
    // Leaving the view from inside a zone stops it too, with the drag's cursor back.
    Over(middle, 10);
    ASSERT_TRUE(view.AutoScrollRunning());
    // The point is still inside the zone, so it is the leave state and not the position that ends
    // the scroll.
    Over(middle, 10, dsDragLeave);
    EXPECT_FALSE(view.AutoScrollRunning());
    EXPECT_EQ(view.DragCursor(), crDrag);
    // A step that cannot move (the top reached) stops the timer.
    Over(middle, 0);
    view.AutoScrollStep();
    EXPECT_EQ(view.ViewOrigin().y(), 29);
    EXPECT_TRUE(view.AutoScrollRunning());
    // The first step of -40 took the origin from 69 to 29. This one can move only 29 pixels and
    // ends at 0, which still counts as a move; the third step moves nothing and stops the timer.
    view.AutoScrollStep();
    EXPECT_EQ(view.ViewOrigin().y(), 0);
    view.AutoScrollStep();
    EXPECT_FALSE(view.AutoScrollRunning());
    EXPECT_FALSE(view.AutoScrolling());
    // The end of the drag stops it as well.
    Over(middle, view.ClientHeight() - 1);
    ASSERT_TRUE(view.AutoScrollRunning());
    view.DoEndDrag(nullptr, 0, 0);
    EXPECT_FALSE(view.AutoScrollRunning());
}

TEST_F(ListViewDragTest, TheInsertPositionIsTheNearestItemOfTheLineAtThePoint) {
    ShowAndFocus();
    // Starts as true so that the check below shows the call writes false even when there are no
    // items.
    bool after = true;
    EXPECT_EQ(view.InsertPos(10, 10, after), -1);  // no items
    EXPECT_FALSE(after);
    // Icon centres: x = column * 56 + 28, y = row * 60 + 22.
    Grid(iaTop, 56, 60, 8);
    // 338 / 56 gives six columns and 220 / 60 gives three rows. Eight items therefore form rows
    // 0-5 and 6-7, or columns 0-2, 3-5 and 6-7.
    SetClientSize(338, 220);  // six to a row, or three to a column
    struct Case {
        const char* name;
        TIconArrangement arrangement;
        int x;
        int y;
        int index;
        bool after;
    };
    // The point first picks a line, then the nearest centre on it, then the side of that centre.
    // For (80, 20) the centres 28 and 84 compete; 84 is nearer and 80 lies before it, giving item
    // 1, not after. Row three would start at y = 120, so y = 125 finds no line and gives -1.
    const std::vector<Case> cases = {
        {"left of the first centre", iaTop, 10, 20, 0, false},
        {"right of the first centre", iaTop, 40, 20, 0, true},
        {"nearer the second", iaTop, 80, 20, 1, false},
        {"in the gap under the first row", iaTop, 30, 55, 0, true},
        {"second row, right of its last", iaTop, 90, 70, 7, true},
        {"far right of the second row", iaTop, 330, 100, 7, true},
        {"below the last row", iaTop, 10, 125, -1, false},
        {"columns: below the first centre", iaLeft, 20, 30, 0, true},
        {"columns: nearer the second", iaLeft, 20, 70, 1, false},
        {"columns: under the second column", iaLeft, 70, 210, 5, true},
        {"columns: the last, shorter column", iaLeft, 120, 210, 7, true},
        {"columns: past the last column", iaLeft, 170, 10, -1, false},
    };
    for (const Case& c : cases) {
        view.IconOptions()->SetArrangement(c.arrangement);
        // Seeded with the opposite of the expected answer, so a call that left the flag alone
        // would fail.
        after = !c.after;
        EXPECT_EQ(view.InsertPos(c.x, c.y, after), c.index) << c.name;
        EXPECT_EQ(after, c.after) << c.name;
    }
    // The lines follow scrolling: scrolled one row down, the first row is the second.
    view.IconOptions()->SetArrangement(iaTop);
    Fill(24);
    ASSERT_TRUE(view.Scroll(0, 60));
    // View y = 20 is content y = 80 after the scroll, inside the second row (60 to 119). Its first
    // item has the index of the items per line, which is asked for here because it depends on the
    // current client width.
    EXPECT_EQ(view.InsertPos(10, 20, after), view.GetItemsPerLine());
}

TEST_F(ListViewDragTest, TheCaretStandsBeforeOrAfterTheItemAndStaysInsideTheView) {
    ShowAndFocus();
    SetClientSize(338, 220);
    struct Case {
        const char* name;
        int index;
        bool after;
        QPoint at;
    };
    struct Arrangement {
        TIconArrangement arrangement;
        int cy;
        std::array<int, 2> size;
        std::vector<Case> cases;
    };
    // The first icon is (2, 2, 54, 42); a row has six icons, 56 apart, a column five, 44 apart.
    const std::vector<Arrangement> arrangements = {
        {iaTop,
         60,
         {8, 40},
         {{"an item 2 pixels from the left edge", 0, false, {2, 2}},
          {"5 pixels before an item", 1, false, {53, 2}},
          {"5 pixels after an item", 0, true, {59, 2}},
          {"after the row's last item at the client's right", 5, true, {334, 2}},
          {"the second row", 7, false, {53, 62}}}},
        {iaLeft,
         44,
         {52, 8},
         {{"an item 2 pixels from the top edge", 0, false, {2, 2}},
          {"5 pixels above an item", 1, false, {2, 41}},
          {"5 pixels below an item", 1, true, {2, 91}},
          {"below the column's last item at the client's bottom", 4, true, {2, 218}},
          {"the second column", 5, false, {58, 2}}}},
    };
    for (const Arrangement& a : arrangements) {
        view.Items()->Clear();
        Grid(a.arrangement, 56, a.cy, 10);
        // Each arrangement starts without the previous caret, whose bar has a different shape: 8 x
        // 40 for rows, 52 x 8 for columns.
        view.DestroyInsertCaret();
        for (const Case& c : a.cases) {
            view.ShowInsertPosition(c.index, c.after ? 1 : 0, nullptr);
            EXPECT_EQ(view.InsertCaretIndex(), c.index) << c.name;
            const TRect caret = view.InsertCaretRect();
            EXPECT_EQ(stocktest::Edges(caret),
                      (std::array<int, 4>{c.at.x(), c.at.y(), c.at.x() + a.size[0],
                                          c.at.y() + a.size[1]}))
                << c.name;
        }
    }
    // Hiding keeps the index last shown; an index past the items hides as -1 does.
    view.ShowInsertPosition(-1, 0, nullptr);
    EXPECT_TRUE(Hidden(view.InsertCaretRect()));
    // 5 is the index from the last case of the last arrangement.
    EXPECT_EQ(view.InsertCaretIndex(), 5);
    view.ShowInsertPosition(2, 0, nullptr);
    // There are ten items, so 10 is the first index past the end. The caret is shown at item 2
    // just before, so that there is something to hide.
    view.ShowInsertPosition(10, 0, nullptr);
    EXPECT_TRUE(Hidden(view.InsertCaretRect()));
}

// The caret inverts the picture under its bars with $FFFF00 (blue and green flipped) and
// blinks: every other step the picture is the view's own.
TEST_F(ListViewDragTest, TheCaretInvertsATaperedBarAndBlinks) {
    ShowAndFocus();
    SetClientSize(338, 220);
    Grid(iaTop, 56, 60, 8);
    view.ShowInsertPosition(1, 0, nullptr);
    const TRect caret = view.InsertCaretRect();
    ASSERT_EQ(stocktest::Edges(caret), (std::array<int, 4>{53, 2, 61, 42}));
    // PaintTo draws the whole window including its edge, so client coordinates are shifted by 2
    // when a pixel is read.
    const int border = 2;
    const auto paint = [&](TPixels& pixels) { view.PaintTo(pixels.DC(), 0, 0); };
    TPixels shown(view.Width(), view.Height());
    paint(shown);
    // One blink step turns the caret off, so the second picture is the view's own and serves as
    // the reference for the first.
    view.BlinkInsertCaret();
    TPixels plain(view.Width(), view.Height());
    paint(plain);
    // Along the bar (a, 0..39) and across it (c, 0..7): three tapering steps at each end, two
    // pixels in the middle.
    const auto onBar = [](int a, int c) {
        // Distance to the nearer end of the bar: a = 38 gives 1, the same as a = 1. Distances 0, 1
        // and 2 leave 8, 6 and 4 pixels across; from 3 on only the two middle pixels remain.
        const int fromEnd = std::min(a, 39 - a);
        if (fromEnd < 3) return c >= fromEnd && c < 8 - fromEnd;
        return c == 3 || c == 4;
    };
    std::vector<std::string> faults;
    int inverted = 0;
    for (int y = 0; y < view.ClientHeight(); ++y) {
        for (int x = 0; x < view.ClientWidth(); ++x) {
            const bool bar = x >= caret.left && x < caret.right && y >= caret.top &&
                             y < caret.bottom && onBar(y - caret.top, x - caret.left);
            // A COLORREF holds blue in the high byte, then green, then red, so this mask flips
            // blue and green and keeps red. Pixels outside the bar must be identical in both
            // pictures.
            const COLORREF expected = plain.At(border + x, border + y) ^ (bar ? 0xFFFF00u : 0u);
            if (bar) ++inverted;
            // Keeps at most five bad pixels, so a wholly wrong picture does not build a huge list.
            if (shown.At(border + x, border + y) != expected && faults.size() < 5)
                faults.push_back(std::to_string(x) + "," + std::to_string(y));
        }
    }
    // The message part is evaluated only on failure, when the list has an entry, so front() is not
    // called on an empty vector.
    EXPECT_TRUE(faults.empty()) << faults.front();
    // Each end has 18 pixels and the 34 steps between them have 2 each, 104 in all. This also
    // catches a bar that falls partly outside the scanned client area.
    EXPECT_EQ(inverted, 2 * (8 + 6 + 4) + 34 * 2);
    // White under the bar shows red.
    EXPECT_EQ(plain.At(border + 56, border + 22), RGB(255, 255, 255));
    // The pixel is 3 across and 20 along the bar, on its two-pixel middle part. White, 0xFFFFFF,
    // combined with the mask leaves 0x0000FF, which is pure red.
    EXPECT_EQ(shown.At(border + 56, border + 22), RGB(255, 0, 0));
    // The next step shows it again; hiding takes it away.
    view.BlinkInsertCaret();
    TPixels again(view.Width(), view.Height());
    paint(again);
    EXPECT_EQ(again.At(border + 56, border + 20), shown.At(border + 56, border + 20));
    view.ShowInsertPosition(-1, 0, nullptr);
    TPixels hidden(view.Width(), view.Height());
    paint(hidden);
    EXPECT_EQ(hidden.At(border + 56, border + 20), plain.At(border + 56, border + 20));
    // Shows that the sampled pixel really differs with and without the caret; otherwise the two
    // comparisons before it would prove nothing.
    EXPECT_NE(plain.At(border + 56, border + 20), shown.At(border + 56, border + 20));
}

TEST_F(ListViewDragTest, AnAcceptedDragHighlightsTheItemUnderItUntilItLeaves) {
    ShowAndFocus();
    Grid(iaTop, 56, 60, 8);
    struct TAccept {
        bool accept = true;
        void Over(TObject*, TObject*, int, int, TDragState, bool& answer) { answer = accept; }
    } target;
    view.OnDragOver = TDragOverEvent(&target, &TAccept::Over);
    TDragObject source;
    // Sends a drag message the way a drag manager would, with the position in screen coordinates,
    // so the OnDragOver handler gets to decide. The return value is the view's answer.
    const auto send = [&](TDragMessage message, QPoint at) {
        TDragRec record{view.ClientToScreen(at), &source, &view};
        return view.Perform(CM_DRAG, WPARAM(message), LPARAM(&record));
    };
    // Collects the captions of all the highlighted items, so a highlight left behind on an earlier
    // item would show up as a second entry.
    const auto highlighted = [&] {
        QStringList captions;
        for (TKQListItem* item : view.Items()->List()) {
            if (item->DropTarget()) captions << item->Caption();
        }
        return captions;
    };
    // The centres of the icons in columns 1 and 2 of the first row: 56 + 28 = 84 and 112 + 28 =
    // 140, at y = 22.
    const QPoint onItem1(84, 22);
    const QPoint onItem2(140, 22);
    // Entering is accepted, but the highlight comes only with the first move.
    EXPECT_EQ(send(dmDragEnter, onItem1), 1);
    EXPECT_TRUE(highlighted().isEmpty());
    send(dmDragMove, onItem1);
    EXPECT_EQ(highlighted(), QStringList{"I1"});
    send(dmDragMove, onItem2);
    EXPECT_EQ(highlighted(), QStringList{"I2"});
    // The icons of the first row end at y = 42 and those of the second begin at 62, so y = 50 hits
    // neither.
    send(dmDragMove, QPoint(84, 50));  // between the rows: nothing under the point
    EXPECT_TRUE(highlighted().isEmpty());
    // Highlights an item again so that the refused move that follows has something to take away.
    send(dmDragMove, onItem2);
    target.accept = false;
    send(dmDragMove, onItem1);
    EXPECT_TRUE(highlighted().isEmpty());
    target.accept = true;
    send(dmDragMove, onItem1);
    send(dmDragLeave, onItem1);
    EXPECT_TRUE(highlighted().isEmpty());
    // The leave cleared the highlight, so another move sets it again before the drop is tested.
    send(dmDragMove, onItem1);
    send(dmDragDrop, onItem1);
    EXPECT_TRUE(highlighted().isEmpty());
}

TEST_F(ListViewDragTest, DestroyingTheWindowTakesTheCaretAndStopsTheScroll) {
    ShowAndFocus();
    Fill(80);
    // Both the caret and the running scroll are set up and confirmed first, so the checks after
    // the window is destroyed show a real change.
    view.ShowInsertPosition(3, 0, nullptr);
    ASSERT_FALSE(Hidden(view.InsertCaretRect()));
    Over(view.ClientWidth() / 2, 10);
    ASSERT_TRUE(view.AutoScrollRunning());
    THandleAccess::Destroy(&view);
    ASSERT_FALSE(view.HandleAllocated());
    EXPECT_TRUE(Hidden(view.InsertCaretRect()));
    EXPECT_FALSE(view.AutoScrollRunning());
    // Without a window nothing starts.
    view.SetAutoScroll(true);
    // Switching auto-scroll on is ignored while no window is allocated, so the timer stays
    // stopped.
    EXPECT_FALSE(view.AutoScrollRunning());
}

}  // namespace
}  // namespace listviewtest
