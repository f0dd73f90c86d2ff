// The photo view reordered by dragging its items with the mouse (through the drag manager, as a
// user drags), the insertion caret during such a drag, and files dropped on it from outside.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <string>
#include <vector>

#include "ListViewFixture.h"
#include "kqcontrols/KQPhotoView.h"
#include "vcl/Application.h"
#include "vcl/DragDrop.h"

namespace {

using listviewtest::Captions;
using listviewtest::SelectedCaptions;

// A rectangle counts as hidden when either side has collapsed, so a caret of zero width or zero
// height is enough.
bool Hidden(const TRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// Logs the view's order changes and answers drag-overs and dropped files as a test sets up.
struct TOrderSink {
    int OrderChanges = 0;
    // Over only ever clears accept. While Refuse is false, the answer the view worked out
    // beforehand stands.
    bool Refuse = false;
    QStringList Drops;
    QString Refused;  // the file name OnCheckAddFile turns away
    void OrderChanged(TObject*) { ++OrderChanges; }
    void Over(TObject*, TObject*, int, int, TDragState, bool& accept) {
        if (Refuse) accept = false;
    }
    void Dropped(TObject*, TObject*, int, int) { Drops << "dropped"; }
    // Matches the end of the path, so a bare file name is found under whatever temporary folder
    // holds it. Set Refused before attaching this handler: an unset name matches the end of every
    // path and would turn each file away.
    bool CheckAddFile(TObject*, const QString& path) { return !path.endsWith(Refused); }
};

class PhotoViewDragTest : public listviewtest::ListViewTest {
protected:
    // Builds a complete, shown view before each test, because the tests read item rectangles and
    // aim the mouse at them. Labels are hidden and both spacings fixed, so the gaps between items
    // don't depend on caption text.
    PhotoViewDragTest() {
        Application->Initialize();  // the drag manager watches the input
        view.SetParent(&form);
        view.SetBounds(0, 0, 400, 300);
        view.SetHideLabels(true);
        view.SetHorzSpacing(12);
        view.SetVertSpacing(8);
        view.SetMultiSelect(true);
        view.SetCanChangeOrder(true);
        view.OnOrderChange = TNotifyEvent(&sink, &TOrderSink::OrderChanged);
        listviewtest::AddItems(view, {"A", "B", "C", "D", "E", "F"});
        form.Show();
        // Runs the events that showing the form has queued, before a test asks for item positions.
        QApplication::processEvents();
    }
    // The body runs before the members are destroyed, so the thread is stopped while the view and
    // its items still exist.
    ~PhotoViewDragTest() override { view.Items()->StopThread(); }

    TRect Icon(int index) { return view.Items()->GetItem(index)->DisplayRect(drIcon); }
    // Mouse input as the window system gives it to the view (client coordinates).
    void Send(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        const QPoint local = at + QPoint(2, 2);  // the sunken edge
        // The event follows Qt's convention: a move names no changed button and reports the held
        // one in buttons, while a release names the left button but no longer lists it as held.
        QMouseEvent event(type, QPointF(local), view.mapToGlobal(QPointF(local)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        // sendEvent delivers before it returns, so a test can check the view's state on the very
        // next line.
        QApplication::sendEvent(&view, &event);
    }
    void Press(QPoint at) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void Move(QPoint to) { Send(QEvent::MouseMove, to, Qt::LeftButton); }
    void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    // Presses on the item's icon and moves past the threshold twice: once for the view to start
    // the drag, once for the drag manager to make it active.
    void StartDragging(int index) {
        // The helper returns void because ASSERT macros need that. A failed ASSERT leaves only
        // this function, not the test that called it. The mouse button stays down afterwards, so
        // the caller must finish with Release.
        const TRect icon = Icon(index);
        const QPoint start((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
        Press(start);
        Move(start + QPoint(8, 0));
        ASSERT_TRUE(view.Dragging());
        Move(start + QPoint(16, 0));
        ASSERT_TRUE(DragActive());
    }
    // A point a quarter (before) or three quarters (after) across the item's icon.
    QPoint Across(int index, bool after) {
        // Multiplying before dividing keeps the three-quarter point accurate: an icon 46 pixels
        // wide gives offsets of 11 and 34. The two points lie on either side of the middle, which
        // decides between inserting before and after.
        const TRect icon = Icon(index);
        const int width = icon.right - icon.left;
        return QPoint(icon.left + (after ? 3 * width / 4 : width / 4),
                      (icon.top + icon.bottom) / 2);
    }
    // Clears first, so what an earlier case left selected cannot join the next drag.
    void Select(const std::vector<int>& indices) {
        view.ClearSelection();
        for (int index : indices) view.Items()->GetItem(index)->SetSelected(true);
    }

    stocktest::TTestForm form{440, 340};
    TKQPhotoView view{nullptr};
    TOrderSink sink;
};

// Each case drags one item of a selection and checks order, selection, focus and caret. Dragged
// items keep their relative order: with B and D selected, dropping D before A gives BDACEF. A
// single item dropped back on its own place still reports one order change, but with every item
// selected none is reported.
TEST_F(PhotoViewDragTest, DraggingMovesTheSelectionToTheInsertionPosition) {
    struct Case {
        const char* name;
        std::vector<int> selected;  // besides the dragged item
        int from;
        int to;
        bool after;
        QString order;
        QString selection;
        int orderChanges;
    };
    const std::vector<Case> cases = {
        {"one item to after a later one", {}, 1, 3, true, "ACDBEF", "B", 1},
        {"one item to before an earlier one", {}, 3, 1, false, "ADBCEF", "D", 1},
        {"one item after the last", {}, 0, 5, true, "BCDEFA", "A", 1},
        {"the first before itself", {}, 0, 0, false, "ABCDEF", "A", 1},
        {"one item before its right neighbour", {}, 2, 3, false, "ABCDEF", "C", 1},
        {"two items before the first", {1}, 3, 0, false, "BDACEF", "BD", 1},
        {"two items after the last", {0}, 2, 5, true, "BDEFAC", "AC", 1},
        {"every item selected", {0, 1, 2, 4, 5}, 3, 0, false, "ABCDEF", "ABCDEF", 0},
    };
    for (const Case& c : cases) {
        // Each drop leaves the items reordered, so the list is rebuilt to make every case start
        // from ABCDEF.
        view.Items()->Clear();
        listviewtest::AddItems(view, {"A", "B", "C", "D", "E", "F"});
        sink.OrderChanges = 0;
        std::vector<int> selected = c.selected;
        // The dragged item has to be part of the selection, since the selection is what moves.
        selected.push_back(c.from);
        Select(selected);
        StartDragging(c.from);
        // Taken once, before the drop changes the layout, so that the move and the release hit the
        // same point.
        const QPoint drop = Across(c.to, c.after);
        Move(drop);
        Release(drop);
        EXPECT_FALSE(view.Dragging()) << c.name;
        EXPECT_EQ(Captions(view).join(""), c.order) << c.name;
        EXPECT_EQ(SelectedCaptions(view).join(""), c.selection) << c.name;
        EXPECT_EQ(sink.OrderChanges, c.orderChanges) << c.name;
        // Focus is checked only for a single item; with several selected the table does not say
        // which one should have it.
        if (c.selection.size() == 1) {
            EXPECT_EQ(view.ItemFocused()->Caption(), c.selection) << c.name;
        }
        EXPECT_TRUE(Hidden(view.InsertCaretRect())) << c.name;
    }
}

TEST_F(PhotoViewDragTest, ADropInTheGapBetweenItemsGoesAfterTheOneBeforeIt) {
    // Right of B's icon, in the spacing before C: nearest is C, before it; no item is there.
    const TRect b = Icon(1);
    const TRect c = Icon(2);
    // The extra pixel puts the point past the middle of the gap, which makes C the nearest icon
    // instead of B.
    const QPoint gap((b.right + c.left) / 2 + 1, (b.top + b.bottom) / 2);
    ASSERT_EQ(view.GetItemAt(gap.x(), gap.y()), nullptr);
    // Starts as true so that the check below proves InsertPos wrote false into it.
    bool after = true;
    ASSERT_EQ(view.InsertPos(gap.x(), gap.y(), after), 2);
    ASSERT_FALSE(after);
    Select({4});
    StartDragging(4);
    Move(gap);
    // InsertPos named this place "before item 2"; during the drag the same place is reported as
    // "after item 1". Dropping E there gives ABECDF.
    EXPECT_EQ(view.DropInsertPos(), 1);
    EXPECT_TRUE(view.DropInsertAfter());
    // The caret stands 5 pixels right of B's bounds.
    const TRect bounds = view.Items()->GetItem(1)->DisplayRect(drBounds);
    EXPECT_EQ(view.InsertCaretRect().left, bounds.right + 5);
    EXPECT_EQ(view.InsertCaretIndex(), 1);
    Release(gap);
    EXPECT_EQ(Captions(view).join(""), "ABECDF");
}

TEST_F(PhotoViewDragTest, NoInsertionPositionShowsWhileAutoScrolling) {
    // With the six letters this makes 66 items, more than the view can show at once, so there is
    // something to scroll.
    for (int i = 0; i < 60; ++i) view.Items()->Add()->SetCaption(QStringLiteral("X%1").arg(i));
    ASSERT_TRUE(view.ScrollBarVisible(SB_VERT));
    // An item of the third row, well away from the zones.
    const int dragged = 2 * view.GetItemsPerLine() + 1;
    // Kept because the drop changes the item's index, and the caption is then what identifies it.
    const QString caption = view.Items()->GetItem(dragged)->Caption();
    Select({dragged});
    StartDragging(dragged);
    Move(Across(dragged + 1, false));
    EXPECT_FALSE(view.AutoScrolling());
    EXPECT_EQ(view.DropInsertPos(), dragged + 1);
    EXPECT_EQ(view.InsertCaretIndex(), dragged + 1);
    EXPECT_FALSE(Hidden(view.InsertCaretRect()));
    // Into the bottom zone: scrolling, no position.
    const QPoint zone(Across(dragged + 1, false).x(), view.ClientHeight() - 10);
    // Ten pixels above the bottom edge lies inside the scrolling zone. The position and caret
    // shown a moment ago must both be withdrawn.
    Move(zone);
    EXPECT_TRUE(view.AutoScrolling());
    EXPECT_EQ(view.DropInsertPos(), -1);
    EXPECT_TRUE(Hidden(view.InsertCaretRect()));
    EXPECT_EQ(view.DragCursor(), KQListViewCursor(TKQListViewCursor::AutoScrollDown));
    // Dropped there, the item goes to the end.
    Release(zone);
    EXPECT_FALSE(view.AutoScrollRunning());
    EXPECT_EQ(view.Items()->GetItem(view.Items()->Count() - 1)->Caption(), caption);
    EXPECT_EQ(sink.OrderChanges, 1);
}

// Covers a drag that never starts, and drags that start but may not end in a move. The items are
// not rebuilt between cases, because each one must leave ABCDEF untouched.
TEST_F(PhotoViewDragTest, WithoutCanChangeOrderOrWithARefusingHandlerNothingMoves) {
    struct Case {
        const char* name;
        bool canChangeOrder;
        bool canDragPhoto;
        bool handler;
        bool dragStarts;
    };
    const std::vector<Case> cases = {
        {"neither reorder nor drag out", false, false, false, false},
        {"drag out only", false, true, false, true},
        {"an OnDragOver handler refuses", true, false, true, true},
    };
    for (const Case& c : cases) {
        view.SetCanChangeOrder(c.canChangeOrder);
        view.SetCanDragPhoto(c.canDragPhoto);
        sink.Refuse = c.handler;
        // An empty event detaches the handler, so the refusal of one case cannot leak into
        // another.
        view.OnDragOver = c.handler ? TDragOverEvent(&sink, &TOrderSink::Over) : TDragOverEvent();
        view.OnDragDrop = TDragDropEvent(&sink, &TOrderSink::Dropped);
        Select({1});
        const TRect icon = Icon(1);
        const QPoint start((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
        Press(start);
        Move(start + QPoint(8, 0));
        EXPECT_EQ(view.Dragging(), c.dragStarts) << c.name;
        Move(start + QPoint(16, 0));
        Move(Across(4, true));
        Release(Across(4, true));
        EXPECT_EQ(Captions(view).join(""), "ABCDEF") << c.name;
        EXPECT_EQ(sink.OrderChanges, 0) << c.name;
        // OnDragDrop stays silent as well: a refused drag must not be reported as a drop.
        EXPECT_TRUE(sink.Drops.isEmpty()) << c.name;
    }
}

TEST_F(PhotoViewDragTest, DroppedFilesAreAddedAtTheEndUnlessOnCheckAddFileRefuses) {
    QTemporaryDir folder;
    QStringList paths;
    for (const char* name : {"one.jpg", "two.png", "three.jpg"}) {
        paths << folder.filePath(QString::fromLatin1(name));
        QFile file(paths.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content is no picture on purpose: files are added by name here, without their
        // content being checked.
        file.write("not a picture");
    }
    // Sends the enter event and then the drop, as the window system would. The events only point
    // at the mime data, which is fine because both are delivered before the lambda returns.
    const auto drop = [&] {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    drop();  // not accepting files yet
    EXPECT_EQ(view.Items()->Count(), 6);
    view.SetAcceptDropFiles(true);
    drop();
    EXPECT_EQ(Captions(view).join(","), "A,B,C,D,E,F,one.jpg,two.png,three.jpg");
    // Six letters come first, so index 7 is the second dropped file.
    EXPECT_EQ(static_cast<TKQPhotoItem*>(view.Items()->GetItem(7))->FileName(), paths[1]);
    sink.Refused = "two.png";
    view.OnCheckAddFile = TCheckAddFileEvent(&sink, &TOrderSink::CheckAddFile);
    drop();
    // The same paths are dropped again and added again, not merged: 6 + 3 + 2 = 11, with two.png
    // turned away.
    EXPECT_EQ(view.Items()->Count(), 11);
    EXPECT_EQ(view.Items()->GetItem(9)->Caption(), "one.jpg");
    EXPECT_EQ(view.Items()->GetItem(10)->Caption(), "three.jpg");
}

}  // namespace
