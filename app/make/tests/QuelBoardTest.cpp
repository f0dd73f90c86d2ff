// The storyboard offscreen over the default skin.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <array>
#include <functional>
#include <set>
#include <vector>

#include "AppFixture.h"
#include "kqcontrols/KQScrollBar.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "make/QuelBoard.h"
#include "vcl/Forms.h"
#include "vcl/Handles.h"

namespace {

// Turns a rectangle into four plain numbers, which EXPECT_EQ can compare and print when they
// differ.
std::array<int, 4> Edges(const TRect& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Expected values are columns, margin and rows, in that order. Rows round up, so 5 cells in 2
// columns need 3 and 4 need 2. A width of 800 gives 796 div 122 = 6 columns and a margin of (800 -
// 732) div 2 = 34. Zero and negative widths still give one column, which keeps the row count from
// dividing by zero.
TEST(QuelBoardMetrics, ColumnsMarginAndRows) {
    const struct {
        int width, count;
        TQuelBoardMetrics expected;
    } cases[] = {
        {368, 5, {2, 62, 3}},  // (368 - 4) div 122 = 2, (368 - 244) div 2 = 62
        {368, 4, {2, 62, 2}}, {126, 1, {1, 2, 1}},
        {125, 3, {1, 1, 3}},  // no whole column: one anyway
        {100, 3, {1, 0, 3}},  // narrower than a cell: no negative margin
        {0, 2, {1, 0, 2}},    {-5, 2, {1, 0, 2}},
        {800, 0, {6, 34, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcQuelBoardMetrics(c.width, c.count), c.expected) << c.width << "/" << c.count;
}

// Remembers what the board tells its owner.
struct Owner {
    int selectChanges = 0;
    int selectItems = 0;
    // The insertion index of each finished move, in order; 0 is what a move without any drop
    // search reports.
    std::vector<int> drops;
    int starts = 0;
    // Compared as addresses and never dereferenced, since the board has given these cells up.
    std::vector<TQuelClip*> deleted;
    QStringList files;
    void SelectChange(TObject*) { ++selectChanges; }
    void SelectItem(TObject*, TQuelClip*, bool) { ++selectItems; }
    void MoveDrop(TObject*, int index) { drops.push_back(index); }
    void StartMove(TObject*) { ++starts; }
    void Deletion(TObject*, TQuelClip* clip) { deleted.push_back(clip); }
    void DropFiles(TObject*, const QStringList& list) { files += list; }
    // Hands the button's own tag back as its skin part, so a test picks the part by setting Tag.
    void PartId(TObject*, TQuelClip*, int tag, int& part) { part = tag; }
};

// A form with a board and a vertical bar beside it, wired to an Owner that records the events. The
// window stays hidden until a test calls Show; layout, selection by code and timer messages work
// without it.
class QuelBoardTest : public vcltest::AppTest {
protected:
    QuelBoardTest() {
        SkinEngine()->SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("Main.xml")});
        SkinEngine()->SetSkinFolder(QStringLiteral(SKIN_FOLDER));
        SkinEngine()->Reload();
        form->SetBounds(0, 0, 900, 600);
        bar = new TKQScrollBar(form);
        bar->SetParent(form);
        bar->SetKind(sbVertical);
        bar->SetBounds(820, 0, 17, 500);
        board = new TQuelBoard(form);
        board->SetParent(form);
        // 368 wide makes two columns of 122 with a margin of 62. The coordinates in the vertical
        // tests rest on this, so another width breaks them.
        board->SetBounds(0, 0, 368, 500);
        board->SetScrollBar(bar);
        // OnDropFiles and OnItemBtnPartId are left unset here. The tests that need them set them,
        // and the button test first relies on there being no part handler.
        board->OnSelectChange = TNotifyEvent(&owner, &Owner::SelectChange);
        board->OnSelectItem = TQBSelectItemEvent(&owner, &Owner::SelectItem);
        board->OnMoveDrop = TQBMoveDropEvent(&owner, &Owner::MoveDrop);
        board->OnStartMove = TNotifyEvent(&owner, &Owner::StartMove);
        board->OnDeletion = TQBDeletedEvent(&owner, &Owner::Deletion);
    }
    // The form owns the bar and the board, so they go with it. This happens before the members are
    // destroyed, so an event raised while the board goes still finds a live Owner.
    ~QuelBoardTest() override { delete form; }

    // The make page's shape: a fixed opening, `middle` user clips, a fixed closing.
    void Fill(int middle, int endKind = 1) {
        // One update around all the additions, so the layout waits for EndUpdate. The board ends
        // up with middle + 2 cells, and the user clips have the indexes 1 to middle.
        board->BeginUpdate();
        board->AddClip(endKind);
        for (int i = 0; i < middle; ++i) board->AddClip(0);
        board->AddClip(endKind);
        board->EndUpdate();
    }
    void Show() {
        form->Show();
        // A failed ASSERT in a helper leaves just the helper: the test is marked failed but goes
        // on running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // A point inside the body of cell `index`, `dx` from its left.
    QPoint Body(int index, int dx = 30) const {
        // The rectangle follows the scroll position, so take the point right before using it. A
        // point taken before a scroll may fall on another cell.
        const TRect rect = board->GetClipRect(index);
        return QPoint(rect.left + dx, rect.top + 20);
    }
    // Asks each cell instead of the board's own bookkeeping, so it also sees the end cells and
    // cells scrolled out of view.
    std::set<int> SelectedSet() const {
        std::set<int> selected;
        for (int i = 0; i < board->Count(); ++i)
            if (board->Clips(i)->Selected()) selected.insert(i);
        return selected;
    }
    // The board posts its selection change instead of sending it, so a test has to come through
    // here before it reads that counter.
    void Flush() {
        QCoreApplication::sendPostedEvents();
        Application->ProcessMessages();
    }
    // A move that keeps Ctrl down: sent, not spontaneous, so the live keyboard state stays as the
    // last press left it.
    void MoveWithCtrl(QPoint point) {
        QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(board->mapToGlobal(point)),
                         Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(board, &move);
    }

    TForm* form = new TForm(nullptr);
    TKQScrollBar* bar = nullptr;
    TQuelBoard* board = nullptr;
    Owner owner;
};

TEST_F(QuelBoardTest, WrappedBoardLaysOutAndHitTestsTheSameColumns) {
    Fill(5);  // 7 cells: 2 columns, 4 rows of 113
    // 4 rows of 113 make 452, which fits in the 500 high board, so the bar has nothing to scroll
    // and is disabled.
    EXPECT_EQ(board->Metrics(), (TQuelBoardMetrics{2, 62, 4}));
    EXPECT_EQ(board->ContentSize(), 4 * 113);
    EXPECT_FALSE(bar->Enabled());
    for (int i = 0; i < board->Count(); ++i) {
        TQuelClip* clip = board->Clips(i);
        EXPECT_EQ(clip->Parent(), board) << i;
        EXPECT_EQ(clip->Left(), 62 + (i % 2) * 122) << i;
        EXPECT_EQ(clip->Top(), (i / 2) * 113) << i;
    }
    // Bodies are smaller than their 113 high rows: kind 1 spans 7 to 106, kind 0 spans 16 to 97.
    // Cell 3 is in row 1, so its body runs from 113 + 16 = 129 to 113 + 97 = 210. Hit tests use
    // the body and not the whole row.
    EXPECT_EQ(Edges(board->GetClipRect(0)), Edges(TRect{62, 7, 184, 106}));     // kind 1
    EXPECT_EQ(Edges(board->GetClipRect(3)), Edges(TRect{184, 129, 306, 210}));  // kind 0
    EXPECT_EQ(board->ControlAtPos(QPoint(190, 130), false), board->Clips(3));
    EXPECT_EQ(board->ControlAtPos(QPoint(190, 125), false), nullptr);  // above its body
    EXPECT_EQ(board->ControlAtPos(QPoint(30, 130), false), nullptr);   // in the margin

    // Shorter: the bar scrolls; only rows in view are parented.
    board->SetHeight(200);
    EXPECT_TRUE(bar->Enabled());
    // Max is the last pixel and not the size: 452 - 1 = 451.
    EXPECT_EQ(bar->Max(), 4 * 113 - 1);
    EXPECT_EQ(bar->PageSize(), 200);
    // Cell 6 is in row 3, which starts at 339 and so lies below a 200 high view.
    EXPECT_EQ(board->Clips(6)->Parent(), nullptr);
    EXPECT_FALSE(board->Clips(6)->Visible());
    board->Clips(6)->SetSelected(true);
    board->ScrollToSelected();
    // 339 + 106 - 200 = 245. Row 0 ends at 113, above that position, so its cells lose their
    // parent.
    EXPECT_EQ(bar->Position(), 3 * 113 + 106 - 200);  // the fixed body's bottom at the bottom
    EXPECT_EQ(board->Clips(6)->Parent(), board);
    EXPECT_EQ(board->Clips(0)->Parent(), nullptr);
    // The earlier selection has to go first, so that cell 1 is the one selected cell to scroll to.
    board->Clips(6)->SetSelected(false);
    board->Clips(1)->SetSelected(true);
    board->ScrollToSelected();
    EXPECT_EQ(bar->Position(), 16);  // the body's top at the view's top

    // A cell added outside an update starts a new row at once.
    board->AddClip(0);
    EXPECT_EQ(board->Metrics().Rows, 4);
    board->AddClip(0);
    EXPECT_EQ(board->Metrics().Rows, 5);
    EXPECT_EQ(bar->Max(), 5 * 113 - 1);
}

TEST_F(QuelBoardTest, HorizontalBarGivesOneRowAndNoBarLaysOutNothing) {
    // The bar's kind decides the layout: vertical wraps into columns, horizontal gives a single
    // row. The bar is taken off before the cells are added, so the first checks see a board that
    // has cells but no layout.
    bar->SetKind(sbHorizontal);
    board->SetBounds(0, 0, 400, 120);
    board->SetScrollBar(nullptr);
    Fill(8);  // 10 cells
    EXPECT_EQ(board->Clips(0)->Parent(), nullptr);
    EXPECT_EQ(Edges(board->GetClipRect(0)), Edges(TRect{0, 0, 0, 0}));
    board->SetScrollBar(bar);
    EXPECT_EQ(board->ContentSize(), 10 * 122);
    EXPECT_EQ(bar->Max(), 10 * 122 - 1);
    EXPECT_EQ(bar->PageSize(), 400);
    // The view now covers 130 to 530 of the row. Cell 1 ends at 244 and is partly in, cell 4
    // starts at 488 and is partly in, cell 5 starts at 610 and is out. The lefts follow: 122 - 130
    // = -8 and 244 - 130 = 114.
    bar->SetPosition(130);
    std::vector<int> shown;
    for (int i = 0; i < board->Count(); ++i)
        if (board->Clips(i)->Parent() == board) shown.push_back(i);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(board->Clips(1)->Left(), -8);
    EXPECT_EQ(Edges(board->GetClipRect(2)), Edges(TRect{114, 16, 236, 97}));
    board->Clips(9)->SetSelected(true);
    board->ScrollToSelected();
    // Cell 9 is the last, so its right edge at 1220 is brought to the right edge of the view: 820.
    EXPECT_EQ(bar->Position(), 10 * 122 - 400);
}

// A press on cell `index`, `dx` from its left (a second press on a cell goes elsewhere in it, so
// the two are no double-click).
struct Press {
    int index;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    int dx = 30;
};

TEST_F(QuelBoardTest, PressesSelectAsTheRulesSay) {
    Fill(6);  // 0 and 7 fixed, 1..6 user clips
    // Eight cells need 4 rows, 452 high, so at 600 nothing scrolls and each press point lies on
    // the board.
    board->SetHeight(600);
    Show();
    const Qt::MouseButton L = Qt::LeftButton;
    const Qt::KeyboardModifiers none{}, shift{Qt::ShiftModifier}, ctrl{Qt::ControlModifier};
    const Qt::KeyboardModifiers both = shift | ctrl;
    // Each case is a row of clicks, and the last plain or Ctrl click sets the anchor. In the
    // longest one, Ctrl clicks select 1 to 4, then a second one on 4 drops it but leaves the
    // anchor there. Ctrl+Shift on 1 gives that unselected state to 2 and 3 between the ends, and 1
    // stays selected.
    const struct {
        const char* name;
        std::vector<Press> presses;
        std::set<int> expected;
    } cases[] = {
        {"Shift without an anchor starts at cell 1", {{4, L, shift}}, {1, 2, 3, 4}},
        {"Shift range replaces", {{4, L, none}, {2, L, shift}}, {2, 3, 4}},
        {"Shift on a fixed cell changes nothing", {{3, L, none}, {7, L, shift}}, {3}},
        {"Shift with a fixed cell selected changes nothing", {{0, L, none}, {3, L, shift}}, {0}},
        {"a fixed cell alone", {{2, L, none}, {3, L, ctrl}, {7, L, none}}, {7}},
        {"selecting a middle cell drops the fixed one", {{0, L, none}, {5, L, none}}, {5}},
        {"Ctrl adds", {{2, L, none}, {5, L, ctrl}}, {2, 5}},
        {"Ctrl on a selected cell drops it at the release",
         {{2, L, none}, {5, L, ctrl}, {2, L, ctrl, 70}},
         {5}},
        {"a plain click on a selected cell keeps only it",
         {{2, L, none}, {5, L, ctrl}, {5, L, none, 70}},
         {5}},
        {"Ctrl+Shift gives the range the anchor's state, ends apart",
         {{2, L, none}, {5, L, ctrl}, {3, L, both}},
         {2, 3, 4, 5}},
        {"Ctrl+Shift from an unselected anchor clears between the ends",
         {{1, L, none},
          {2, L, ctrl},
          {3, L, ctrl},
          {4, L, ctrl},
          {4, L, ctrl, 70},
          {1, L, both, 70}},
         {1}},
        {"right press selects an unselected cell alone",
         {{2, L, none}, {4, Qt::RightButton, none}},
         {4}},
        {"right press keeps a selection it falls in",
         {{2, L, none}, {4, L, ctrl}, {4, Qt::RightButton, none, 70}},
         {2, 4}},
    };
    for (const auto& c : cases) {
        // The cases share one board, so both the selection and the anchor must be reset. A
        // leftover anchor would turn the first case's range from cell 1 into another range.
        board->ClearSelection();
        QTest::mouseClick(board, Qt::LeftButton, {}, QPoint(5, 5));  // the board: no anchor
        for (const Press& p : c.presses)
            QTest::mouseClick(board, p.button, p.modifiers, Body(p.index, p.dx));
        EXPECT_EQ(SelectedSet(), c.expected) << c.name;
    }
}

TEST_F(QuelBoardTest, CtrlANeverSelectsTheEnds) {
    // Both ends are user clips here, which shows that Ctrl+A leaves them out for their position
    // and not for their kind.
    Fill(4, 0);  // user clips at both ends too
    Show();
    board->Clips(0)->SetSelected(true);
    // Key events need the focus; the click that normally gives it is not made in this test.
    board->SetFocus();
    QTest::keyClick(board, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedSet(), (std::set<int>{0, 1, 2, 3, 4}));  // the end stays as it was
    board->ClearSelection();
    board->Clips(0)->SetSelected(false);
    QTest::keyClick(board, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedSet(), (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(board->SelCount(), 4);
    board->ClearSelection();
    // With Shift held as well, the key is not taken as select all.
    QTest::keyClick(board, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(SelectedSet().empty());
}

TEST_F(QuelBoardTest, ABurstOfChangesGivesOneSelectChangeAndNoneWhenSilent) {
    Fill(20);
    // Filling the board may leave a notice waiting. It is delivered first and the counters are
    // zeroed after it, so the counts below belong to the loop alone.
    Flush();
    owner.selectChanges = owner.selectItems = 0;
    for (int i = 1; i <= 20; ++i) board->Clips(i)->SetSelected(true);
    EXPECT_EQ(owner.selectChanges, 0);  // posted, not sent
    Flush();
    EXPECT_EQ(owner.selectChanges, 1);
    // The two events differ: SelectItem comes once for each cell, SelectChange once for the whole
    // burst.
    EXPECT_EQ(owner.selectItems, 20);
    // Silence holds back SelectChange but not SelectItem, which goes on from 20 to 40. It is
    // switched off before the flush, so the count of 1 shows that nothing was posted meanwhile,
    // not that a posted notice was dropped later.
    board->SetSilent(true);
    for (int i = 1; i <= 20; ++i) board->Clips(i)->SetSelected(false);
    board->SetSilent(false);
    Flush();
    EXPECT_EQ(owner.selectChanges, 1);
    EXPECT_EQ(owner.selectItems, 40);
    EXPECT_EQ(board->Selected(), nullptr);
    EXPECT_EQ(board->SelectedIndex(), -1);
}

TEST_F(QuelBoardTest, BandSelectsTogglesWithCtrlAndScrollsAtTheEdge) {
    Fill(18);  // 20 cells, 10 rows
    board->SetHeight(200);
    Show();
    board->Clips(2)->SetSelected(true);
    // x = 10 is in the 62 wide margin, so the press hits no cell and starts a band.
    QTest::mousePress(board, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_TRUE(board->BandActive());
    EXPECT_TRUE(SelectedSet().empty());  // a press without Ctrl clears
    // The band reaches y = 150, past row 1's bodies at 129, and touches cells 0 to 3. The opening
    // cell is left out, as with Ctrl+A.
    QTest::mouseMove(board, QPoint(300, 150));
    EXPECT_EQ(SelectedSet(), (std::set<int>{1, 2, 3}));  // 0 is an end
    EXPECT_EQ(Edges(board->CropFrame()->BoundsRect()), Edges(TRect{10, 5, 300, 150}));
    QTest::mouseMove(board, QPoint(300, 100));  // row 1 (bodies from 129) left again
    EXPECT_EQ(SelectedSet(), (std::set<int>{1}));
    QTest::mouseMove(board, QPoint(300, 260));  // below the view: kept until the timer runs
    EXPECT_EQ(SelectedSet(), (std::set<int>{1}));
    // Timer 2 drives the band. Its message is delivered by hand, so the test need not wait. The
    // scroll of 30 carries the band's start along with the cells, from 5 to -25, while the mouse
    // end stays at 260. The bodies of cells 4 and 5 now start at 226 + 16 - 30 = 212 and are
    // covered.
    board->Perform(WM_TIMER, 2, 0);
    EXPECT_EQ(bar->Position(), 30);
    EXPECT_EQ(Edges(board->CropFrame()->BoundsRect()), Edges(TRect{10, -25, 300, 260}));
    EXPECT_EQ(SelectedSet(), (std::set<int>{1, 2, 3, 4, 5}));  // row 2's bodies from 196
    QTest::mouseRelease(board, Qt::LeftButton, {}, QPoint(300, 260));
    EXPECT_FALSE(board->BandActive());
    // The release clears the mark that the band covers a cell but keeps the selection it made.
    EXPECT_FALSE(board->Clips(3)->InBand());
    EXPECT_EQ(SelectedSet(), (std::set<int>{1, 2, 3, 4, 5}));

    // With Ctrl held the band toggles what it covers and leaves the rest.
    bar->SetPosition(0);
    // Leaves 1, 2 and 3 selected as the state the next band starts from.
    board->Clips(4)->SetSelected(false);
    board->Clips(5)->SetSelected(false);
    // This press puts Ctrl into the live keyboard state, which the sent moves do not touch. The
    // ASSERT before the release checks that it is still held.
    QTest::keyPress(board, Qt::Key_Control, Qt::ControlModifier);
    QTest::mousePress(board, Qt::LeftButton, Qt::ControlModifier, QPoint(12, 8));
    MoveWithCtrl(QPoint(300, 150));
    EXPECT_EQ(SelectedSet(), (std::set<int>{}));  // 1, 2, 3 toggled off
    // At x = 150 the band ends before the right column at 184. Cells 1 and 3 return to the state
    // they had before the band, while cell 2 is still covered and stays off. The toggle is
    // therefore worked out from the starting state and not from the last move.
    MoveWithCtrl(QPoint(150, 150));               // the right column left the band: back on
    EXPECT_EQ(SelectedSet(), (std::set<int>{1, 3}));
    ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    QTest::mouseRelease(board, Qt::LeftButton, Qt::ControlModifier, QPoint(150, 150));
    QTest::keyRelease(board, Qt::Key_Control, {});
    EXPECT_EQ(SelectedSet(), (std::set<int>{1, 3}));
}

TEST_F(QuelBoardTest, DropSearchFindsTheInsertionPoint) {
    Fill(5);  // 7 cells: 2 columns at 62 and 184, rows of 113
    // The index is where the cells would go in, and the marker stands one pixel left of a column
    // border: 61, 183 or 305. For x = 300, y = 150 the cell is 3; 300 is past its middle at 245,
    // so the index is 4, and the marker stays at that row's end instead of moving to the next
    // row's start. The end cells ignore the halves: nothing goes before the first or after the
    // last.
    const struct {
        const char* name;
        int x, y;
        int index, markerLeft;
    } cases[] = {
        {"anywhere on the first cell", 70, 50, 1, 183},
        {"right half of the first cell", 180, 100, 1, 183},
        {"left half of a middle cell", 190, 150, 3, 183},
        {"right half of a middle cell", 300, 150, 4, 305},
        {"right half of a left-column cell", 150, 260, 5, 183},
        {"anywhere on the last cell", 170, 3 * 113 + 50, 6, 61},
        {"below the last row, beside the last cell", 250, 480, 6, 61},
        {"in the margin", 10, 150, 2, 61},
    };
    for (const auto& c : cases) {
        // Called directly, with no drag running: the search needs just a point and leaves its
        // answer in the marker.
        board->FindDropPosition(c.x, c.y);
        TDragFrame* marker = board->DragFrame();
        EXPECT_EQ(marker->Index, c.index) << c.name;
        EXPECT_EQ(marker->Left(), c.markerLeft) << c.name;
        EXPECT_EQ(marker->Width(), 2) << c.name;
        EXPECT_EQ(marker->Height(), 113) << c.name;
    }
}

TEST_F(QuelBoardTest, DragMovesTheSelectionAndAQuickReleaseMovesNothing) {
    Fill(5);
    // 300 is less than the 452 of content, so a drag at the bottom edge has something to scroll.
    board->SetHeight(300);
    Show();
    // A drag moves the selection, so cell 2 is selected before it is pressed again.
    QTest::mouseClick(board, Qt::LeftButton, {}, Body(2));
    // Pressed, moved past the threshold, released at once: index 0, whatever came before.
    int dx = 20;
    auto quickDrag = [&] {
        // Each call presses 10 further along the cell, so that no press pairs with an earlier one
        // into a double-click.
        const QPoint start = Body(2, dx += 10);
        QTest::mousePress(board, Qt::LeftButton, {}, start);
        // The threshold lies between 3 and 4 pixels: at 3 the press may still be a click, at 4 the
        // move starts and the board takes the mouse capture.
        QTest::mouseMove(board, start + QPoint(3, 0));
        EXPECT_FALSE(board->Moving());
        QTest::mouseMove(board, start + QPoint(4, 0));
        EXPECT_TRUE(board->Moving());
        EXPECT_EQ(GetCaptureControl(), board);
        QTest::mouseRelease(board, Qt::LeftButton, {}, start + QPoint(4, 0));
    };
    quickDrag();
    EXPECT_EQ(owner.drops, std::vector<int>{0});
    EXPECT_EQ(owner.starts, 1);
    EXPECT_FALSE(board->Moving());
    EXPECT_NE(GetCaptureControl(), board);
    EXPECT_EQ(SelectedSet(), std::set<int>{2});  // the drag kept the selection

    // From here the drag goes on past its start, so the drop search runs and the release reports a
    // real index.
    QTest::mousePress(board, Qt::LeftButton, {}, Body(2, 80));
    QTest::mouseMove(board, Body(2, 90));
    QTest::mouseMove(board, QPoint(300, 150));  // right half of cell 3
    EXPECT_EQ(board->DragFrame()->Index, 4);
    // The search stops within 30 of the edge, from y = 270 on, so the marker keeps the last answer
    // until the timer has scrolled.
    QTest::mouseMove(board, QPoint(300, 290));  // within 30 of the bottom: no search
    EXPECT_EQ(board->DragFrame()->Index, 4);
    // Timer 1 belongs to the move. After scrolling by 30, y = 290 is 320 in the content, which is
    // row 2 (226 to 339), and x = 300 is right of cell 5's middle, so the index is 6.
    board->Perform(WM_TIMER, 1, 0);  // the edge scrolls and searches again
    EXPECT_EQ(bar->Position(), 30);
    EXPECT_EQ(board->DragFrame()->Index, 6);  // now over the right half of cell 5
    QTest::mouseRelease(board, Qt::LeftButton, {}, QPoint(300, 290));
    EXPECT_EQ(owner.drops, (std::vector<int>{0, 6}));
    // The marker is hidden by a width of 0.
    EXPECT_EQ(board->DragFrame()->Width(), 0);

    // The last move ended at 6; this one must report 0 again, so a new move may not inherit the
    // index of the one before.
    quickDrag();
    EXPECT_EQ(owner.drops, (std::vector<int>{0, 6, 0}));

    // A lost capture ends the move as a release.
    QTest::mousePress(board, Qt::LeftButton, {}, Body(2, 5));
    QTest::mouseMove(board, Body(2, 15));
    ASSERT_TRUE(board->Moving());
    // Taking the capture away finishes the move and reports a drop, with 0 because no search had
    // run. The mouse button is still down for Qt, so the release below closes the press.
    SetCaptureControl(nullptr);
    EXPECT_FALSE(board->Moving());
    EXPECT_EQ(owner.drops, (std::vector<int>{0, 6, 0, 0}));
    QTest::mouseRelease(board, Qt::LeftButton, {}, Body(2, 15));

    // A fixed cell is never dragged.
    QTest::mouseClick(board, Qt::LeftButton, {}, Body(0, 10));
    QTest::mousePress(board, Qt::LeftButton, {}, Body(0, 60));
    QTest::mouseMove(board, Body(0, 80));
    EXPECT_FALSE(board->Moving());
    QTest::mouseRelease(board, Qt::LeftButton, {}, Body(0, 80));
    EXPECT_EQ(owner.starts, 4);
}

TEST_F(QuelBoardTest, SmallWheelDeltasAddUpToWholeNotches) {
    Fill(18);
    board->SetHeight(200);
    // A full notch scrolls three small changes.
    const int notch = 3 * bar->SmallChange();
    ASSERT_GT(notch, 0);
    // The delta is the high word, and 120 makes a notch: three times -40 gives one. Then -100
    // alone moves nothing, but it is kept, and -20 more completes the second notch.
    for (int i = 0; i < 3; ++i) board->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, -40), 0);
    EXPECT_EQ(bar->Position(), notch);
    board->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, -100), 0);
    EXPECT_EQ(bar->Position(), notch);
    board->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, -20), 0);
    EXPECT_EQ(bar->Position(), 2 * notch);
    board->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, -100), 0);  // a turn back forgets the rest
    board->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 100), 0);
    EXPECT_EQ(bar->Position(), 2 * notch);
    // Twenty notches up are far more than the two scrolled, so the position stops at 0.
    board->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, 20 * WHEEL_DELTA), 0);
    EXPECT_EQ(bar->Position(), 0);
}

TEST_F(QuelBoardTest, DroppedFilesArriveWholeInDropOrder) {
    board->OnDropFiles = TQBDropFilesEvent(&owner, &Owner::DropFiles);
    board->SetAcceptFiles(true);
    Show();
    // The second path has a space and a letter outside ASCII, which a URL encodes; it must come
    // back decoded. The names are also out of order, so sorting them would show.
    const QStringList paths = {"/tmp/b.jpg", "/tmp/a b \u00e9.png", "/tmp/c.mp4"};
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // A drag enters before it drops, so both events are sent in that order. They hold a pointer to
    // data, which has to outlive them.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(board, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(board, &drop);
    EXPECT_EQ(owner.files, paths);
}

TEST_F(QuelBoardTest, ButtonsAskTheOwnerForTheirPartAndShowOnlyWhenHovered) {
    Fill(1);
    TQuelClip* clip = board->Clips(1);
    TQuelItemBtn* button = clip->AddButton(TRect{90, 70, 113, 93}, 2);
    EXPECT_EQ(button->SkinPart(), nullptr);  // no handler: part -1
    board->OnItemBtnPartId = TQBItemBtnPartIdEvent(&owner, &Owner::PartId);
    // A missing skin item would crash the next line, hence the ASSERT.
    ASSERT_NE(board->SkinItem(), nullptr);
    EXPECT_EQ(button->SkinPart(), board->SkinItem()->GetPartByIndex(2));
    EXPECT_NE(button->SkinPart(), nullptr);
    // The part is asked for anew at each call, so changing the tag has an effect without a repaint
    // or a new button.
    button->Tag = 9;
    EXPECT_EQ(button->SkinPart(), nullptr);  // out of range
    EXPECT_EQ(Edges(button->ShownRect()), Edges(TRect{0, 0, 0, 0}));
    Show();
    QTest::mouseMove(board, Body(1));
    EXPECT_TRUE(clip->Hot());
    // The rectangle is relative to the cell: it equals the one given to AddButton although cell 1
    // stands at 184. It depends on the hovering alone, as the tag is still the one without a part.
    EXPECT_EQ(Edges(button->ShownRect()), Edges(TRect{90, 70, 113, 93}));
}

// The board lays its cells out again under a resting mouse (a scroll, the player moving the
// selection): the cell that was hovered still hears the mouse leave, and its button goes.
TEST_F(QuelBoardTest, AHoveredCellLaidOutAgainStillLosesItsButtonWhenTheMouseLeaves) {
    // One row of 10 cells is 1220 wide in an 800 wide view, so the wheel has room to scroll in the
    // second case.
    bar->SetKind(sbHorizontal);
    board->SetBounds(0, 0, 800, 113);
    Show();
    const struct {
        const char* name;
        std::function<void()> layOut;
    } cases[] = {
        {"update",
         [this] {
             board->BeginUpdate();
             board->EndUpdate();
         }},
        {"wheel", [this] { board->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board->Clear();
        Fill(8);
        // The end cells get a button too, because the last loop reads Buttons(0) of every cell.
        for (int i = 0; i < board->Count(); ++i)
            board->Clips(i)->AddButton(TRect{99, 16, 122, 39}, 1);
        QTest::mouseMove(board, Body(1));
        TQuelClip* hovered = board->Clips(1);
        // Without this the test would pass for nothing: a cell that never was hot cannot stay hot.
        ASSERT_TRUE(hovered->Hot());
        c.layOut();
        // The mouse goes on to another cell, then off the board.
        QTest::mouseMove(board, Body(3));
        // Sent by hand to the board, so the real pointer plays no part. After it no cell may be
        // hot, neither the one laid out again nor the one visited last.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(board, &leave);
        Flush();
        for (int i = 0; i < board->Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(board->Clips(i)->Hot());
            EXPECT_EQ(Edges(board->Clips(i)->Buttons(0)->ShownRect()), Edges(TRect{0, 0, 0, 0}));
        }
    }
}

TEST_F(QuelBoardTest, DeletionForgetsTheCellAndTellsTheOwner) {
    Fill(3);
    Show();
    // The click makes cell 2 both the focus and the anchor. Both are pointers, so each would
    // dangle if the deletion did not reset it.
    QTest::mouseClick(board, Qt::LeftButton, {}, Body(2));
    TQuelClip* pressed = board->Clips(2);
    ASSERT_EQ(board->FocusClip(), pressed);
    board->Delete(2);
    EXPECT_EQ(owner.deleted, std::vector<TQuelClip*>{pressed});
    EXPECT_EQ(board->FocusClip(), nullptr);
    EXPECT_EQ(board->AnchorClip(), nullptr);
    EXPECT_EQ(board->Count(), 4);
    board->Delete(7);  // out of range: nothing
    EXPECT_EQ(board->Count(), 4);
    // The addresses are collected from the last cell to the first before Clear, as they cannot be
    // asked for afterwards. Clear has to report the deletions in this backward order.
    std::vector<TQuelClip*> order;
    for (int i = 3; i >= 0; --i) order.push_back(board->Clips(i));
    owner.deleted.clear();
    board->Clear();
    EXPECT_EQ(owner.deleted, order);
    EXPECT_EQ(board->Count(), 0);
    // With no cells there is no content to scroll, and the wheel message must still come back.
    board->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);  // empty: nothing breaks
}

}  // namespace
