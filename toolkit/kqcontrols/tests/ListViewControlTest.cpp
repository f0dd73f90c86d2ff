// The list view as a control: the cells of the four styles and their rectangles, painting of the
// visible cells only, scrolling, selection by mouse and keys, check boxes, custom draw, the
// progress column, column lines and caption editing.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ListViewFixture.h"
#include "vcl/StdCtrls.h"

#include <QTest>

namespace listviewtest {
namespace {

using stocktest::Edges;
using stocktest::TPixels;

// Returns left, top, right, bottom in that order as an array, which the tests can compare as a
// whole or by index: [1] is the top and [3] the bottom.
std::array<int, 4> RectOf(TKQListItem* item, TDisplayCode code) {
    return Edges(item->DisplayRect(code));
}

TEST_F(ShownViewTest, IconCellsFollowTheSpacingAndTheArrangement) {
    view.SetHideLabels(true);
    Fill(12);
    // Without a spacing of its own: the image plus 22 by the image plus 6 (no labels).
    EXPECT_EQ(view.ItemSpacing().cx, 48 + 22);
    EXPECT_EQ(view.ItemSpacing().cy, 36 + 6);
    view.SetIconSpacing(90, 60);
    // Read after the spacing is set, since the number of cells in a row and the row of an item
    // both follow from it.
    const int clientWidth = view.ClientWidth();
    struct Case {
        const char* name;
        TIconArrangement arrangement;
        int index;
        int column;
        int row;
    };
    // Whole cells only; a cell that would be cut at the right edge moves to the next row. That
    // makes item perRow the first one of the second row.
    const int perRow = clientWidth / 90;
    const std::vector<Case> cases = {
        {"first", iaTop, 0, 0, 0},
        {"along the row", iaTop, 1, 1, 0},
        {"next row", iaTop, perRow, 0, 1},
        {"left: down the column", iaLeft, 1, 0, 1},
        {"left: next column", iaLeft, (view.ClientHeight()) / 60, 1, 0},
    };
    for (const Case& c : cases) {
        view.IconOptions()->SetArrangement(c.arrangement);
        TKQListItem* item = view.Items()->GetItem(c.index);
        // The icon: the image grown by 2 on each side, centred in the cell, 2 pixels down.
        const int left = c.column * 90 + (90 - 52) / 2;
        // With the 48 by 36 image the icon is 52 by 40. Item 1 in the top arrangement is in column
        // 1, so its left edge is 90 + (90 - 52) / 2 = 109 and its right edge 161; an item in row 1
        // has its top at 62.
        const int top = c.row * 60 + 2;
        EXPECT_EQ(RectOf(item, drIcon), (std::array<int, 4>{left, top, left + 52, top + 40}))
            << c.name;
        // Labels are hidden, so the icon is all that the bounds have to enclose.
        EXPECT_EQ(RectOf(item, drBounds), RectOf(item, drIcon)) << c.name;
    }
    view.IconOptions()->SetArrangement(iaTop);
    EXPECT_EQ(view.GetItemsPerLine(), perRow);
}

TEST_F(ShownViewTest, IconLabelsShowTwoLinesUnlessTheItemHasTheFocus) {
    Fill(2);
    TKQListItem* item = view.Items()->GetItem(0);
    // Long enough to need more than two lines, otherwise the focused label could not become taller
    // than the shortened one.
    item->SetCaption(QStringLiteral("one two three four five six seven eight nine ten"));
    ShowAndFocus();
    const std::array<int, 4> icon = RectOf(item, drIcon);
    const std::array<int, 4> label = RectOf(item, drLabel);
    EXPECT_EQ(label[1], icon[3]) << "the label starts under the icon";
    // The height without the focus. Measuring it here matters, because giving the item the focus
    // changes the same rectangle.
    const int twoLines = label[3] - label[1];
    item->SetFocused(true);
    const std::array<int, 4> whole = RectOf(item, drLabel);
    EXPECT_GT(whole[3] - whole[1], twoLines) << "the focused item shows its whole caption";
    EXPECT_EQ(RectOf(item, drBounds)[3], whole[3]);
    // The item still has the focus; hiding the labels must win over showing the whole caption, so
    // the bounds shrink back to the icon.
    view.SetHideLabels(true);
    EXPECT_EQ(RectOf(item, drBounds), RectOf(item, drIcon));
}

TEST_F(ShownViewTest, ListAndReportCellsAreRows) {
    Fill(30);
    view.Columns()->Add()->SetWidth(120);
    view.Columns()->Add()->SetWidth(80);
    view.SetViewStyle(vsReport);
    EXPECT_EQ(view.ItemSpacing().cx, 1);
    const TRect first = view.Items()->GetItem(0)->DisplayRect(drBounds);
    const TRect second = view.Items()->GetItem(1)->DisplayRect(drBounds);
    // Taken from the distance between two rows rather than from one rectangle, so it is the real
    // step from row to row that the counts below divide by.
    const int rowHeight = second.top - first.top;
    EXPECT_GE(rowHeight, 17);
    ASSERT_NE(view.Header(), nullptr);
    EXPECT_TRUE(view.Header()->Visible());
    const int headerHeight = view.Header()->Height();
    EXPECT_EQ(headerHeight, view.Header()->LayoutHeight());
    EXPECT_EQ(first.top, headerHeight) << "rows start under the header";
    // The row is as wide as all columns together: 120 + 80.
    EXPECT_EQ(first.right - first.left, 200);
    // Only whole rows in the space under the header count. Leaving the header's height out of the
    // sum would give too many.
    EXPECT_EQ(view.GetItemsPerLine(), (view.ClientHeight() - headerHeight) / rowHeight);
    view.SetHeaderHeight(30);
    EXPECT_EQ(view.Header()->Height(), 30);
    EXPECT_EQ(view.Items()->GetItem(0)->DisplayRect(drBounds).top, 30);
    view.SetShowColumnHeaders(false);
    EXPECT_FALSE(view.Header()->Visible());
    EXPECT_EQ(view.Items()->GetItem(0)->DisplayRect(drBounds).top, 0);
    view.SetShowColumnHeaders(true);
    view.SetViewStyle(vsList);
    EXPECT_FALSE(view.Header()->Visible());
    const TRect listFirst = view.Items()->GetItem(0)->DisplayRect(drBounds);
    // The header is hidden in the list style, so the whole client height holds rows. Items 0 to
    // rows - 1 fill the first column, and the item with index rows is the first of the second.
    const int rows = view.ClientHeight() / rowHeight;
    const TRect nextColumn = view.Items()->GetItem(rows)->DisplayRect(drBounds);
    EXPECT_EQ(listFirst.top, 0);
    EXPECT_EQ(nextColumn.top, 0) << "the list fills columns";
    EXPECT_GT(nextColumn.left, listFirst.left);
    // A larger font makes higher rows and wider list columns.
    view.Font()->SetSize(view.Font()->Size() * 3);
    const TRect larger = view.Items()->GetItem(0)->DisplayRect(drBounds);
    EXPECT_GT(larger.bottom - larger.top, listFirst.bottom - listFirst.top);
    EXPECT_GT(larger.right - larger.left, listFirst.right - listFirst.left);
}

TEST_F(ShownViewTest, PaintVisitsTheVisibleCellsOnly) {
    Fill(1000);
    TSink sink;
    view.OnAdvancedCustomDrawItem = TKQLVAdvancedCustomDrawItemEvent(&sink, &TSink::DrawItem);
    ShowAndFocus();
    // Item 0 would normally come first in the painting order, so giving it the focus lets the
    // check below see that it is moved to the end.
    view.Items()->GetItem(0)->SetFocused(true);
    for (const bool scrolled : {false, true}) {
        if (scrolled) {
            ASSERT_TRUE(view.Scroll(0, 5000));
        }
        int visible = 0;
        const TRect client = view.ClientRect();
        for (TKQListItem* item : view.Items()->List()) {
            const TRect bounds = item->DisplayRect(drBounds);
            // Counts the cells that overlap the client area, independently of the view's own
            // choice. The comparisons are strict because right and bottom lie just outside a
            // rectangle, so a cell that merely touches the edge is not visible.
            visible += bounds.left < client.right && bounds.right > client.left &&
                       bounds.top < client.bottom && bounds.bottom > client.top;
        }
        sink.Log.clear();
        TPixels pixels(view.Width(), view.Height());
        view.PaintTo(pixels.DC(), 0, 0);
        // Log entries end with the stage, 0 before and 1 after the default painting. The space in
        // the filter keeps a caption such as I0 from matching, so each painted item is counted
        // once.
        const qsizetype prePaints = sink.Log.filter(QStringLiteral(" 0")).size();
        EXPECT_EQ(prePaints, visible) << scrolled;
        // After scrolling by 5000 item 0 is out of view and is not painted, so the order can be
        // checked in the first round only.
        if (!scrolled) {
            EXPECT_EQ(sink.Log.filter(QStringLiteral(" 0")).last(), QStringLiteral("item I0 0"))
                << "the focused item is painted last";
        }
        // Together with the limit below this keeps the comparison from passing on nothing: some
        // cells must be visible, but far fewer than the 1000 there are.
        EXPECT_GT(visible, 0);
        EXPECT_LT(visible, 40);
    }
}

TEST_F(ShownViewTest, ScrollAnswersWhetherTheViewMoved) {
    Fill(200);
    EXPECT_FALSE(view.Scroll(0, -10)) << "already at the top";
    EXPECT_TRUE(view.Scroll(0, 10));
    EXPECT_EQ(view.ViewOrigin().y(), 10);
    // A distance beyond the end is cut to what is left. The view still moves, so the answer is
    // true; the next call finds it at the end and gets false.
    EXPECT_TRUE(view.Scroll(0, 1000000));
    EXPECT_FALSE(view.Scroll(0, 1));
    EXPECT_FALSE(view.Scroll(10, 0)) << "the icon rows fit the width";
    view.Items()->GetItem(0)->MakeVisible(false);
    EXPECT_EQ(view.ViewOrigin().y(), 0);
    EXPECT_EQ(view.TopIndex(), 0);
    // The view is at the top again and could move down, as the second call showed, so the false
    // below is due to this setting alone.
    view.SetNoScroll(true);
    EXPECT_FALSE(view.Scroll(0, 10));
}

TEST_F(ShownViewTest, MouseSelectionFollowsThePlatform) {
    // Steps of one case build on each other: each starts with the selection, focus and anchor that
    // the previous step left.
    struct Step {
        int index;  // -1: empty space
        WPARAM keys;
        bool drag;  // moves 20 pixels before the release
        QStringList selected;
        int focused;
    };
    struct Case {
        const char* name;
        bool multiSelect;
        std::vector<Step> steps;
    };
    // In the fourth case I1 and I3 are selected when I1 is pressed. The view cannot yet know
    // whether a drag follows, so both stay selected. With a move they remain so after the release;
    // without one the release reduces the selection to I1.
    const std::vector<Case> cases = {
        {"click selects one", true, {{1, 0, false, {"I1"}, 1}, {2, 0, false, {"I2"}, 2}}},
        {"ctrl toggles",
         true,
         {{1, 0, false, {"I1"}, 1},
          {3, MK_CONTROL, false, {"I1", "I3"}, 3},
          {1, MK_CONTROL, false, {"I3"}, 1}}},
        {"shift extends from the anchor",
         true,
         {{1, 0, false, {"I1"}, 1}, {4, MK_SHIFT, false, {"I1", "I2", "I3", "I4"}, 4}}},
        {"a press on a selection keeps it until released undragged",
         true,
         {{1, 0, false, {"I1"}, 1},
          {3, MK_CONTROL, false, {"I1", "I3"}, 3},
          {1, 0, true, {"I1", "I3"}, 1},
          {1, 0, false, {"I1"}, 1}}},
        {"empty space clears", true, {{2, 0, false, {"I2"}, 2}, {-1, 0, false, {}, 2}}},
        {"single selection ignores ctrl",
         false,
         {{1, 0, false, {"I1"}, 1}, {3, MK_CONTROL, false, {"I3"}, 3}}},
    };
    Fill(6);
    ShowAndFocus();
    for (const Case& c : cases) {
        // The mode is set first, then the selection is cleared, so that no case begins with items
        // the previous one left selected.
        view.SetMultiSelect(c.multiSelect);
        view.ClearSelection();
        for (const Step& step : c.steps) {
            // Empty space is taken near the bottom right corner, which the six icons do not reach.
            const QPoint at = step.index < 0
                                  ? QPoint(view.ClientWidth() - 5, view.ClientHeight() - 5)
                                  : Centre(view.Items()->GetItem(step.index)->DisplayRect(drIcon));
            Press(at, step.keys);
            if (step.drag) {
                // Twenty pixels are enough to make the press a drag. The button flag is needed, as
                // a move without it would not look like one.
                view.Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x() + 20, at.y()));
            }
            Release(at + QPoint(step.drag ? 20 : 0, 0), step.keys);
            EXPECT_EQ(SelectedCaptions(view), step.selected) << c.name;
            // Checked with ASSERT because the next line uses the pointer. Clicking empty space
            // clears the selection but keeps the focus, so null is wrong there too.
            ASSERT_NE(view.ItemFocused(), nullptr) << c.name;
            EXPECT_EQ(view.ItemFocused()->Index(), step.focused) << c.name;
        }
    }
}

TEST_F(ShownViewTest, SelectionEventsTellEachChange) {
    Fill(3);
    view.SetMultiSelect(true);
    TSink sink;
    view.OnSelectItem = TKQLVSelectItemEvent(&sink, &TSink::SelectItem);
    ShowAndFocus();
    ClickItem(0);
    ClickItem(2);
    ClickItem(1, MK_CONTROL);
    // A plain click reports the item it deselects before the one it selects: I0 goes off, then I2
    // on. The click with Ctrl adds I1 and leaves I2 alone, so it makes a single entry.
    EXPECT_EQ(sink.Log, (QStringList{"select I0 1", "select I0 0", "select I2 1", "select I1 1"}));
    // OnChanging can refuse a change; OnChange tells each one made.
    sink.Log.clear();
    sink.Refused = QStringLiteral("I0");
    view.OnChanging = TKQLVChangingEvent(&sink, &TSink::Changing);
    view.OnChange = TKQLVChangeEvent(&sink, &TSink::Changed);
    // Both changes to I0 are refused. They must leave item and log untouched, although
    // OnSelectItem is still assigned and would report a selection.
    view.Items()->GetItem(0)->SetSelected(true);
    view.Items()->GetItem(0)->SetCaption(QStringLiteral("X"));
    EXPECT_FALSE(view.Items()->GetItem(0)->Selected());
    EXPECT_EQ(view.Items()->GetItem(0)->Caption(), QStringLiteral("I0"));
    view.Items()->GetItem(1)->SetCaption(QStringLiteral("J1"));
    // The entry shows the new caption, so OnChange runs after the change is made.
    EXPECT_EQ(sink.Log, QStringList{"change J1 0"});
}

TEST_F(ShownViewTest, ArrowsMoveOnTheGrid) {
    view.SetIconSpacing(90, 60);
    Fill(10);
    // The number of cells in a row depends on the client width, so the expected positions are
    // expressed through it instead of fixed numbers.
    const int perRow = view.ClientWidth() / 90;
    ASSERT_GE(perRow, 3);
    ShowAndFocus();
    struct Step {
        WORD key;
        int focused;
    };
    // Each key starts from where the previous one ended. Left at the start of the second row stays
    // there and does not wrap to the end of the first. Up in the first row and Right on the last
    // item do nothing either. All ten items fit on one page, so the page keys reach the last and
    // the first item.
    const std::vector<Step> steps = {
        {VK_RIGHT, 1}, {VK_DOWN, 1 + perRow}, {VK_LEFT, perRow}, {VK_LEFT, perRow}, {VK_UP, 0},
        {VK_UP, 0},    {VK_END, 9},           {VK_RIGHT, 9},     {VK_HOME, 0},      {VK_NEXT, 9},
        {VK_PRIOR, 0},
    };
    ClickItem(0);
    for (const Step& step : steps) {
        Key(step.key);
        ASSERT_NE(view.ItemFocused(), nullptr);
        EXPECT_EQ(view.ItemFocused()->Index(), step.focused) << step.key;
        // Without Shift or Ctrl the selection moves along with the focus, so exactly one item is
        // selected after every step.
        EXPECT_EQ(SelectedCaptions(view), QStringList{QStringLiteral("I%1").arg(step.focused)});
    }
}

TEST_F(ShownViewTest, ACheckBoxClickTogglesWithoutSelecting) {
    view.SetCheckboxes(true);
    view.Columns()->Add()->SetWidth(150);
    view.SetViewStyle(vsReport);
    Fill(3);
    view.Items()->GetItem(2)->SetShowCheckBox(false);
    ShowAndFocus();
    // Finds a point on the check box, which stands directly left of the icon: eight pixels out
    // from it and at half its height. The same point is used for item 2, which has no box there.
    auto boxOf = [&](int index) {
        const TRect icon = view.Items()->GetItem(index)->DisplayRect(drIcon);
        return QPoint(icon.left - 8, (icon.top + icon.bottom) / 2);
    };
    EXPECT_EQ(view.HitTest(boxOf(1)), lvhtOnStateIcon);
    Click(boxOf(1));
    EXPECT_TRUE(view.Items()->GetItem(1)->Checked());
    EXPECT_EQ(SelectedCaptions(view), QStringList());
    // The second press of a quick pair arrives as a double click. It must count as one more click
    // on the box, otherwise clicking fast would lose a toggle.
    view.Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(boxOf(1).x(), boxOf(1).y()));
    EXPECT_FALSE(view.Items()->GetItem(1)->Checked());
    EXPECT_EQ(SelectedCaptions(view), QStringList());
    // An item without its box: the click is an ordinary one.
    Click(boxOf(2));
    EXPECT_FALSE(view.Items()->GetItem(2)->Checked());
    EXPECT_EQ(SelectedCaptions(view), QStringList{"I2"});
    // With StateImages the platform's handling runs.
    view.SetStateImages(&small);
    // The same point no longer acts as a check box once StateImages is set: the mark stays off and
    // the click selects the item.
    Click(boxOf(0));
    EXPECT_FALSE(view.Items()->GetItem(0)->Checked());
    EXPECT_EQ(SelectedCaptions(view), QStringList{"I0"});
}

TEST_F(ShownViewTest, IsCustomDrawnAsksForTheAssignedEvents) {
    TSink sink;
    struct Case {
        const char* name;
        std::function<void()> assign;
        // Control, item, sub-item at pre-paint; then at post-paint.
        std::array<bool, 6> drawn;
    };
    // The plain item event answers for the control before painting only, while the advanced one
    // also does so afterwards. The sub-item event makes the item custom drawn before painting but
    // not after. The progress column needs no event and concerns sub-items alone.
    const std::vector<Case> cases = {
        {"none", [] {}, {false, false, false, false, false, false}},
        {"plain item",
         [&] { view.OnCustomDrawItem = TKQLVCustomDrawItemEvent(&sink, &TSink::PlainDrawItem); },
         {true, true, false, false, true, false}},
        {"advanced item",
         [&] {
             view.OnAdvancedCustomDrawItem =
                 TKQLVAdvancedCustomDrawItemEvent(&sink, &TSink::DrawItem);
         },
         {true, true, false, true, true, false}},
        {"advanced sub-item",
         [&] {
             view.OnAdvancedCustomDrawSubItem =
                 TKQLVAdvancedCustomDrawSubItemEvent(&sink, &TSink::DrawSubItem);
         },
         {true, true, true, true, false, true}},
        {"progress column in the report view",
         [&] {
             view.SetViewStyle(vsReport);
             view.SetProgressColumn(1);
         },
         {false, false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        // Assignments outlast their case, so everything a case can set is undone first, including
        // the style that the last one changes.
        view.OnCustomDrawItem = nullptr;
        view.OnAdvancedCustomDrawItem = nullptr;
        view.OnAdvancedCustomDrawSubItem = nullptr;
        view.SetProgressColumn(-1);
        view.SetViewStyle(vsIcon);
        c.assign();
        const std::array<bool, 6> drawn = {
            view.IsCustomDrawn(dtControl, cdPrePaint), view.IsCustomDrawn(dtItem, cdPrePaint),
            view.IsCustomDrawn(dtSubItem, cdPrePaint), view.IsCustomDrawn(dtControl, cdPostPaint),
            view.IsCustomDrawn(dtItem, cdPostPaint),   view.IsCustomDrawn(dtSubItem, cdPostPaint)};
        EXPECT_EQ(drawn, c.drawn) << c.name;
    }
}

TEST_F(ShownViewTest, CustomDrawRunsAtEachStageAndCanSkipTheDefault) {
    view.Columns()->Add()->SetWidth(100);
    view.Columns()->Add()->SetWidth(100);
    view.SetViewStyle(vsReport);
    Fill(1);
    view.Items()->GetItem(0)->SubItems()->Add(QStringLiteral("s"));
    TSink sink;
    view.OnAdvancedCustomDrawItem = TKQLVAdvancedCustomDrawItemEvent(&sink, &TSink::DrawItem);
    view.OnAdvancedCustomDrawSubItem =
        TKQLVAdvancedCustomDrawSubItemEvent(&sink, &TSink::DrawSubItem);
    TPixels pixels(view.Width(), view.Height());
    view.PaintTo(pixels.DC(), 0, 0);
    // The item's two stages enclose those of its cells, and the caption column is drawn as
    // sub-item 0. The last number is the stage, the one before it the column.
    EXPECT_EQ(sink.Log, (QStringList{"item I0 0", "sub I0 0 0", "sub I0 0 1", "sub I0 1 0",
                                     "sub I0 1 1", "item I0 1"}));
    sink.Log.clear();
    // The handler now asks to leave out the default painting. That also drops the item's own
    // second stage, so a single entry remains.
    sink.SkipDefault = true;
    view.PaintTo(pixels.DC(), 0, 0);
    EXPECT_EQ(sink.Log, QStringList{"item I0 0"}) << "skipping the item skips its cells";
}

TEST_F(ShownViewTest, TheProgressColumnDrawsABarForANumber) {
    view.Columns()->Add()->SetWidth(60);
    view.Columns()->Add()->SetWidth(101);
    view.SetViewStyle(vsReport);
    view.SetProgressColumn(1);
    view.SetProgLabelCenter(false);
    const COLORREF blue = RGB(0, 0, 255);
    struct Case {
        QString text;
        int filled;  // blue pixels across the bar, -1: no bar
    };
    // The column is 101 wide and a full bar fills about 99 pixels, so 70% gives roughly 69. A
    // number counts with or without the percent sign, but text that does not begin with one gets
    // no bar.
    const std::vector<Case> cases = {{QStringLiteral("70%"), 70},
                                     {QStringLiteral("45"), 45},
                                     {QStringLiteral("x70"), -1},
                                     {QStringLiteral("100%"), 99}};
    for (const Case& c : cases) {
        view.Items()->Clear();
        Fill(1);
        view.Items()->GetItem(0)->SubItems()->Add(c.text);
        TPixels pixels(view.Width(), view.Height());
        view.PaintTo(pixels.DC(), 0, 0);
        const TRect cell = view.SubItemRect(0, 1);
        // PaintTo draws the control with its border, while SubItemRect counts from the client
        // area. Each pixel position therefore needs the two border pixels added.
        const int border = 2;
        const int y = border + (cell.top + cell.bottom) / 2;
        int blues = 0;
        for (int x = cell.left; x < cell.right; ++x) blues += pixels.At(border + x, y) == blue;
        if (c.filled < 0) {
            EXPECT_EQ(blues, 0) << c.text.toStdString();
        } else {
            // Two pixels of tolerance take up rounding and the bar's own edge.
            EXPECT_NEAR(blues, c.filled, 2) << c.text.toStdString();
        }
    }
}

TEST_F(ShownViewTest, ColumnLinesSitAtEachColumnsLastPixelAndFollowScrolling) {
    view.Columns()->Add()->SetWidth(100);
    view.Columns()->Add()->SetWidth(150);
    // Makes the columns 550 pixels wide together, more than the client area, so that there is
    // something to scroll by 40.
    view.Columns()->Add()->SetWidth(300);
    view.SetViewStyle(vsReport);
    view.SetColLines(true);
    view.SetLinesColor(clRed);
    Fill(3);
    const COLORREF red = RGB(255, 0, 0);
    for (const int scroll : {0, 40}) {
        if (scroll) {
            ASSERT_TRUE(view.Scroll(scroll, 0));
        }
        TPixels pixels(view.Width(), view.Height());
        view.PaintTo(pixels.DC(), 0, 0);
        const int border = 2;
        // A line of pixels just above the bottom of the client area, so the column lines have to
        // run that far down to be found.
        const int y = border + view.ClientHeight() - 3;
        std::vector<int> lines;
        for (int x = 0; x < view.ClientWidth(); ++x) {
            if (pixels.At(border + x, y) == red) lines.push_back(x);
        }
        // The last pixels of the first two columns are 100 - 1 = 99 and 100 + 150 - 1 = 249. After
        // scrolling by 40 they must appear at 59 and 209.
        EXPECT_EQ(lines, (std::vector<int>{99 - scroll, 249 - scroll})) << scroll;
    }
}

TEST_F(ShownViewTest, TheOwnEditCommitsOnEnterAndDiscardsOnEscape) {
    Fill(3);
    TSink sink;
    // Changes the text inside the OnEdited handler, to show that the item takes what the handler
    // leaves in it. The log keeps the text as it was typed, without the mark.
    sink.Edited = [](TKQListItem*, QString& text) { text += QStringLiteral("!"); };
    view.OnEditing = TKQLVEditingEvent(&sink, &TSink::Editing);
    view.OnEdited = TKQLVEditedEvent(&sink, &TSink::EditedText);
    ShowAndFocus();
    ClickItem(1);
    // This is the code of F2, the usual key for editing the focused caption, so the click before
    // it is needed to choose the item.
    Key(VK_F1 + 1);
    ASSERT_TRUE(view.IsEditing());
    TWinControl* edit = view.EditControl();
    ASSERT_NE(edit, nullptr);
    const TRect label = view.Items()->GetItem(1)->DisplayRect(drLabel);
    EXPECT_EQ(edit->Left(), label.left + 3);
    EXPECT_EQ(edit->Top(), label.top);
    EXPECT_GE(edit->Height(), label.bottom - label.top);
    // Six hundred characters show that neither the edit nor the commit cuts a long caption.
    const QString longText(600, u'x');
    edit->SetCaption(longText);
    edit->Perform(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(view.IsEditing());
    // The edit's window is gone but the object must still be there, as the pointer is used after
    // the edit has ended.
    EXPECT_FALSE(edit->HandleAllocated());
    EXPECT_EQ(view.Items()->GetItem(1)->Caption(), longText + QStringLiteral("!"));
    EXPECT_EQ(sink.Log, (QStringList{"editing I1", "edited I1 " + longText}));

    sink.Log.clear();
    ASSERT_TRUE(view.EditCaption(2));
    view.EditControl()->SetCaption(QStringLiteral("gone"));
    view.EditControl()->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(view.Items()->GetItem(2)->Caption(), QStringLiteral("I2"));
    // Escape makes no "edited" entry: the event belongs to a commit, not to every end of an edit.
    EXPECT_EQ(sink.Log, QStringList{"editing I2"});

    sink.AllowEdit = false;
    EXPECT_FALSE(view.EditCaption(0));
    view.SetReadOnly(true);
    // Allowed again by the handler, so the refusal below can come from ReadOnly only.
    sink.AllowEdit = true;
    EXPECT_FALSE(view.EditCaption(0));
}

TEST_F(ShownViewTest, ACustomEditControlIsPlacedAndEndsWithTheEdit) {
    Fill(3);
    TEdit custom(&form);
    // The control is a child of the form and not of the view, so the view has to convert the
    // label's position into the form's coordinates, as the expectation below does through the
    // screen.
    custom.SetParent(&form);
    custom.SetBounds(0, 0, 10, 10);
    TEdit elsewhere(&form);
    elsewhere.SetParent(&form);
    elsewhere.SetBounds(0, 280, 50, 20);
    TSink sink;
    sink.EditControl = &custom;
    view.OnGetEditControl = TKQLVGetEditControlEvent(&sink, &TSink::GetEditControl);
    view.OnEdited = TKQLVEditedEvent(&sink, &TSink::EditedText);
    ShowAndFocus();
    ASSERT_TRUE(view.EditCaption(1));
    EXPECT_EQ(view.EditControl(), &custom);
    const TRect label = view.Items()->GetItem(1)->DisplayRect(drLabel);
    const QPoint origin =
        form.ScreenToClient(view.ClientToScreen(QPoint(label.left + 3, label.top)));
    EXPECT_EQ(custom.Left(), origin.x());
    EXPECT_EQ(custom.Top(), origin.y());
    EXPECT_GE(custom.Width(), label.right - label.left - 4);
    EXPECT_GE(custom.Height(), label.bottom - label.top);
    // The caption is loaded into a foreign control as well; its own text is replaced when the edit
    // begins.
    EXPECT_EQ(custom.Caption(), QStringLiteral("I1"));
    custom.SetCaption(QStringLiteral("kept"));
    custom.Perform(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(view.Items()->GetItem(1)->Caption(), QStringLiteral("kept"));
    // After the commit the control is hidden and its window released. It belongs to the test, so
    // the object itself stays and serves again for the next edit.
    EXPECT_FALSE(custom.HandleAllocated());
    EXPECT_FALSE(custom.Visible());

    // Focus going to another control cancels a custom edit.
    ASSERT_TRUE(view.EditCaption(2));
    custom.SetCaption(QStringLiteral("lost"));
    elsewhere.SetFocus();
    // Lets pending events run, so that the cancelling has happened whether the view does it at
    // once or through the event queue.
    QApplication::processEvents();
    EXPECT_FALSE(view.IsEditing());
    EXPECT_EQ(view.Items()->GetItem(2)->Caption(), QStringLiteral("I2"));
    EXPECT_FALSE(custom.HandleAllocated());

    // Deleting the edited item cancels the edit first.
    ASSERT_TRUE(view.EditCaption(0));
    view.Items()->Delete(0);
    EXPECT_FALSE(view.IsEditing());
    // One entry for three edits: neither losing the focus nor deleting the item commits anything.
    EXPECT_EQ(sink.Log, QStringList{"edited I1 kept"});
}

TEST_F(ShownViewTest, ImagesFollowTheStyleAndATransparentViewShowsItsParent) {
    Fill(1);
    TKQListItem* item = view.Items()->GetItem(0);
    item->SetImageIndex(0);
    item->SetSmallImageIndex(2);
    struct Case {
        TViewStyle style;
        int image;
    };
    // Only the icon style takes ImageIndex; the three others take SmallImageIndex. The two indexes
    // differ, so a mix-up shows.
    for (const Case& c :
         std::vector<Case>{{vsIcon, 0}, {vsSmallIcon, 2}, {vsList, 2}, {vsReport, 2}}) {
        view.SetViewStyle(c.style);
        TKQLVDispInfo info;
        view.GetDispInfo(item, info);
        EXPECT_EQ(info.Image, c.image) << int(c.style);
    }
    // The view is still in the report style here. A small index of -1 counts as not set, and the
    // item falls back to ImageIndex, which is 0.
    item->SetSmallImageIndex(-1);
    TKQLVDispInfo info;
    view.GetDispInfo(item, info);
    EXPECT_EQ(info.Image, 0);

    form.SetColor(clLime);
    view.SetColor(clWhite);
    const int border = 2;
    // A spot far from the single item, where nothing but the background is drawn. The border is
    // added because the picture includes it.
    const QPoint empty(border + view.ClientWidth() - 10, border + view.ClientHeight() - 10);
    for (const bool transparent : {false, true}) {
        view.SetTransparent(transparent);
        TPixels pixels(view.Width(), view.Height());
        view.PaintTo(pixels.DC(), 0, 0);
        EXPECT_EQ(pixels.At(empty.x(), empty.y()),
                  transparent ? RGB(0, 255, 0) : RGB(255, 255, 255));
    }
}

TEST_F(ShownViewTest, ShiftArrowsExtendTheSelectionAndCtrlSpaceToggles) {
    view.Columns()->Add()->SetWidth(150);
    view.SetViewStyle(vsReport);
    view.SetMultiSelect(true);
    Fill(6);
    ShowAndFocus();
    // The keys below are sent to the view's widget, and the focus they act on is the view's own,
    // so going on without it would only give misleading failures.
    ASSERT_TRUE(view.Focused());
    ClickItem(1);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(SelectedCaptions(view), (QStringList{"I1", "I2", "I3"}));
    // The range runs from the anchor I1 to the focus. Moving back from I3 to I2 shrinks it, and I3
    // is deselected.
    QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(SelectedCaptions(view), (QStringList{"I1", "I2"}));
    QTest::keyClick(&view, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(view.ItemFocused()->Index(), 4);
    EXPECT_EQ(SelectedCaptions(view), (QStringList{"I1", "I2"})) << "ctrl moves the focus only";
    // The focus was moved to I4 without touching the selection, so this adds I4 alone and leaves a
    // gap at I3.
    QTest::keyClick(&view, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(SelectedCaptions(view), (QStringList{"I1", "I2", "I4"}));
    // Without a modifier the selection is replaced: the focus goes from I4 to I5, and the earlier
    // items are dropped.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(SelectedCaptions(view), QStringList{"I5"});
}

TEST_F(ShownViewTest, TheBorderFollowsStyleCtl3DAndBorderColor) {
    view.SetColor(clYellow);
    const COLORREF yellow = RGB(255, 255, 0);
    struct Case {
        const char* name;
        TFormBorderStyle style;
        bool ctl3D;
        int band;
        COLORREF outer;  // the outermost ring, 0: the sunken edge's shadow
    };
    ShowAndFocus();
    // BorderColor is set in all three cases but shows only in the flat one. The sunken edge keeps
    // its own shadow colour, and with bsNone the band is 0 even though Ctl3D is on, so the
    // outermost pixel is already the client area.
    const std::vector<Case> cases = {
        {"flat", bsSingle, false, 1, RGB(255, 0, 0)},
        {"3D", bsSingle, true, 2, stocktest::kShadow},
        {"none", bsNone, true, 0, yellow},
    };
    for (const Case& c : cases) {
        view.SetBorderStyle(c.style);
        view.SetCtl3D(c.ctl3D);
        view.SetBorderColor(clRed);
        EXPECT_EQ(view.ClientWidth(), view.Width() - 2 * c.band) << c.name;
        // The widget's own picture: the band first, then the client area.
        const QImage shot = view.grab().toImage();
        // Turns a picture's pixel into a COLORREF, so that it can be compared with the table's
        // colours.
        auto at = [&](int x, int y) {
            const QRgb pixel = shot.pixel(x, y);
            return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
        };
        EXPECT_EQ(at(view.Width() / 2, 0), c.outer) << c.name;
        // The first pixel after the band must be background, which proves that the band is no
        // wider than expected.
        EXPECT_EQ(at(view.Width() / 2, c.band), yellow) << c.name;
    }
}

}  // namespace
}  // namespace listviewtest
