// The resource grid offscreen over the default skin.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <array>
#include <vector>

#include "AppFixture.h"
#include "StockTestSupport.h"
#include "kqcontrols/KQScrollBar.h"
#include "kqcontrols/KQSkinEngine.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "views/ResView.h"

namespace {

std::array<int, 4> Edges(const TRect& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// The count is the largest n, but at least 1, for which n * (item + space) stays below the length;
// without an item length it is 1. Cell is length / count, Gap is cell less item, Margin is half of
// the pixels left over. For 338, 102 and 10: 3 * 112 = 336 fits and 4 * 112 = 448 doesn't, so
// there are 3 cells of 112 with a gap of 10 and a margin of (338 - 336) / 2 = 1.
TEST(ResAxis, CellsGapsAndMargins) {
    struct Case {
        const char* name;
        int length, item, space;
        TResAxis expected;
    };
    const Case cases[] = {
        {"two columns of 96 with no space asked", 193, 86, 0, {2, 96, 10, 0}},
        {"one fewer than the first count that reaches", 250, 102, 10, {2, 125, 23, 0}},
        {"an exact fit still drops one", 224, 102, 10, {1, 224, 122, 0}},
        {"the odd pixels split as margin", 338, 102, 10, {3, 112, 10, 1}},
        {"four columns", 500, 102, 10, {4, 125, 23, 0}},
        {"narrower than an item", 60, 102, 10, {1, 60, -42, 0}},
        {"no length at all", 0, 102, 10, {1, 0, -102, 0}},
        {"no item length", 50, 0, 0, {1, 50, 50, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalcResAxis(c.length, c.item, c.space), c.expected) << c.name;
}

// What the grid's owner is told.
struct Owner {
    std::vector<std::pair<TResItem*, bool>> selects;
    int selectChanges = 0;
    std::vector<TResItem*> edited;
    std::vector<TResItem*> doubleClicks;
    QStringList dropped;
    std::vector<TResItem*> panelEnters;
    int panelLeaves = 0;
    // What CreatePanel hands out; the test that sets it stays its owner.
    TWinControl* supplied = nullptr;
    std::vector<TWinControl*> givenBack;

    void Select(TObject*, TResItem* item, bool selected) { selects.emplace_back(item, selected); }
    void SelectChange(TObject*) { ++selectChanges; }
    void Edited(TObject*, TResItem* item) { edited.push_back(item); }
    void DoubleClick(TObject*, TResItem* item) { doubleClicks.push_back(item); }
    void Dropped(TObject*, const QStringList& files) { dropped = files; }
    TWinControl* CreatePanel(TObject*, TWinControl*, const TRect&) { return supplied; }
    void DestroyPanel(TObject*, TWinControl* window) { givenBack.push_back(window); }
    void PanelEnter(TObject*, TResItem* item) { panelEnters.push_back(item); }
    void PanelLeave(TObject*) { ++panelLeaves; }
};

// Pictures 80 wide make items of 86, and a grid 193 wide then has two columns of 96 with 5 pixels
// of gap before each item. The mouse positions, row counts and scroll limits in the tests rest on
// these sizes, so changing one here shifts them all.
class ResViewTest : public vcltest::AppTest {
protected:
    ResViewTest() {
        SkinEngine()->SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("Main.xml"),
                                      QStringLiteral("Editor.xml")});
        SkinEngine()->SetSkinFolder(QStringLiteral(SKIN_FOLDER));
        SkinEngine()->Reload();
        form->SetBounds(0, 0, 600, 400);
        bar = new TKQScrollBar(form);
        bar->SetKind(sbVertical);
        bar->SetParent(form);
        bar->SetBounds(500, 0, 17, 300);
        view = new TResView(form);
        view->SetParent(form);
        view->ItemParams()->SetImageWidth(80);
        view->ItemParams()->SetImageHeight(60);
        view->LayoutParams()->SetColSpace(0);
        view->SetBounds(0, 0, 193, 200);
        view->SetScrollBar(bar);
        view->OnSelectItem = TResSelectItemEvent(&owner, &Owner::Select);
        view->OnSelectChange = TNotifyEvent(&owner, &Owner::SelectChange);
        view->OnEdited = TResItemEvent(&owner, &Owner::Edited);
        view->OnDblClick = TResItemEvent(&owner, &Owner::DoubleClick);
    }
    // Frees the bar and the grid too, as the form owns them. Members die after this body, so owner
    // can still take events fired during the teardown.
    ~ResViewTest() override { delete form; }

    // With kind 0 an item takes the view's filter as its kind and is therefore visible. The update
    // pair joins the additions into one change.
    void Fill(int count, std::uint16_t kind = 0) {
        view->BeginUpdate();
        for (int i = 0; i < count; ++i)
            view->AddItem(kind)->SetCaption(QStringLiteral("Effect %1").arg(i));
        view->EndUpdate();
    }
    void Show() {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        QApplication::setActiveWindow(form);
    }
    // A view point inside an item: its picture's centre, or its caption's.
    QPoint Picture(int index) const {
        const TResItem* item = view->Items(index);
        const TRect r = item->GetImageRect();
        // The picture's rectangle is relative to the item, so Left and Top turn its centre into
        // view coordinates.
        return QPoint(item->Left() + (r.left + r.right) / 2, item->Top() + (r.top + r.bottom) / 2);
    }
    QPoint CaptionOf(int index) const {
        const TResItem* item = view->Items(index);
        const TRect r = item->GetCaptionRect();
        return QPoint(item->Left() + (r.left + r.right) / 2, item->Top() + (r.top + r.bottom) / 2);
    }
    std::vector<int> SelectedIndexes() const {
        std::vector<int> selected;
        for (int i = 0; i < view->Count(); ++i)
            if (view->Items(i)->Selected()) selected.push_back(i);
        return selected;
    }
    // Notices may wait in either queue, Qt's posted events or the application's messages, so both
    // are emptied before a test checks what arrived.
    void Settle() {
        QCoreApplication::sendPostedEvents();
        Application->ProcessMessages();
    }

    TForm* form = new TForm(nullptr);
    TKQScrollBar* bar = nullptr;
    TResView* view = nullptr;
    Owner owner;
};

// The borders take 3 pixels on each side, so a picture of 80 by 60 gets a box of 86 by 66; the
// height adds the text and 3 more. An outer border of 4 adds 2 pixels per side, which makes 90.
TEST_F(ResViewTest, ItemSizeFollowsPictureAndBorders) {
    const TItemParams* params = view->ItemParams();
    EXPECT_GT(params->TextHeight(), 0);
    EXPECT_EQ(params->ItemWidth(), 86);
    EXPECT_EQ(params->ItemHeight(), 66 + params->TextHeight() + 3);
    EXPECT_EQ(Edges(params->ImageBox()), Edges(TRect{0, 0, 86, 66}));
    EXPECT_EQ(Edges(params->ImageRect()), Edges(TRect{3, 3, 83, 63}));
    view->ItemParams()->SetOuterBorderWidth(4);
    EXPECT_EQ(view->ItemParams()->ItemWidth(), 90);
    EXPECT_NE(params->SkinPart(), nullptr);  // the default skin's "ResItem"
    view->ItemParams()->SetSkinName(QStringLiteral("NoSuchItem(2)"));
    EXPECT_EQ(params->SkinPart(), nullptr);
    view->ItemParams()->SetSkinName(QStringLiteral("ResItem"));
    SkinEngine()->Reload();  // the old parts go: the view looks its part up again
    BroadcastSkinChanged(form);
    EXPECT_EQ(params->SkinPart(), SkinEngine()->FindPart(QStringLiteral("ResItem"), 0));
}

// Items have the view as parent only while their row is laid out: with 2 visible rows of 2, these
// are items 0 to 3. The position counts rows and stops at 5 - 2 = 3, while the bar's Max is 4, the
// last row's index, so the bar can ask for more than the view grants.
TEST_F(ResViewTest, LaysOutOnlyTheRowsInViewAndScrollsByRows) {
    Fill(9);  // 2 columns of 96, 5 rows
    const int cell = view->Rows().Cell;
    EXPECT_EQ(view->Columns(), (TResAxis{2, 96, 10, 0}));
    EXPECT_EQ(view->TotalRows(), 5);
    ASSERT_EQ(view->Rows().Count, 2);
    EXPECT_TRUE(bar->Enabled());
    EXPECT_EQ(bar->Max(), 4);
    EXPECT_EQ(bar->PageSize(), 2);
    // Half the gap lies before each item: 96 + 10 / 2 = 101. Rows follow the same rule, with their
    // margin added.
    EXPECT_EQ(view->Items(1)->Left(), 96 + 5);
    EXPECT_EQ(view->Items(2)->Top(), cell + view->Rows().Margin + view->Rows().Gap / 2);
    for (int i = 0; i < view->Count(); ++i)
        EXPECT_EQ(view->Items(i)->Parent() == view, i < 4) << "item " << i;
    // Item 8 is in row 4. Position 3 is the smallest move that shows it, with rows 3 and 4 filling
    // the view, so item 5 in row 2 is hidden.
    view->EnsureVisible(view->Items(8));
    EXPECT_EQ(view->Position(), 3);
    EXPECT_EQ(bar->Position(), 3);
    EXPECT_TRUE(view->Items(8)->Visible());
    EXPECT_FALSE(view->Items(5)->Visible());
    view->EnsureVisible(view->Items(1));
    EXPECT_EQ(view->Position(), 0);
    bar->SetPosition(4);  // beyond TotalRows - VisibleRows
    EXPECT_EQ(view->Position(), 3);
}

// Turns add up to whole notches of 120, each worth one row. The two of -60 make one row, -240 two
// more. The next -120 meets the end at 3 but is used up all the same: if it were kept, the three
// turns of 40 would merely cancel it instead of scrolling back to 2.
TEST_F(ResViewTest, WheelScrollsByWholeNotches) {
    Fill(9);
    struct Turn {
        int delta, position;
    };
    for (const Turn& t : {Turn{-60, 0}, Turn{-60, 1}, Turn{-240, 3}, Turn{-120, 3}, Turn{40, 3},
                          Turn{40, 3}, Turn{40, 2}}) {
        view->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, t.delta), 0);
        EXPECT_EQ(view->Position(), t.position) << t.delta;
    }
}

TEST_F(ResViewTest, ClicksSelectWithShiftAndCtrl) {
    Fill(6);
    // The taller view brings the third row, items 4 and 5, within reach of the clicks.
    view->SetBounds(0, 0, 193, 400);
    view->SetMultiSelect(true);
    Show();
    struct Click {
        int index;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> selected;
    };
    // Each click starts from the selection the one before left, so the order counts. Shift on 4
    // takes the range from 1. Ctrl on 3 removes it and makes it the anchor. Shift with Ctrl on 0
    // then selects 0 itself and gives 1 and 2 the anchor's unselected state, while 4 and 5 lie
    // outside the range and stay.
    const Click clicks[] = {
        {1, {}, {1}},
        {4, Qt::ShiftModifier, {1, 2, 3, 4}},
        {5, Qt::ControlModifier, {1, 2, 3, 4, 5}},
        {3, Qt::ControlModifier, {1, 2, 4, 5}},  // a selected item: decided on release
        {0, Qt::ShiftModifier | Qt::ControlModifier, {0, 4, 5}},  // inside take 3's state
        {2, {}, {2}},
    };
    for (const Click& c : clicks) {
        QTest::mouseClick(view, Qt::LeftButton, c.modifiers, Picture(c.index));
        EXPECT_EQ(SelectedIndexes(), c.selected) << "click on " << c.index;
    }
    EXPECT_EQ(view->FocusedItem(), view->Items(2));
    // Delivers the notices still queued from the clicks, so the counter sees the burst alone.
    Settle();
    owner.selectChanges = 0;
    for (int i = 0; i < view->Count(); ++i) view->Items(i)->SetSelected(true);
    Settle();
    EXPECT_EQ(owner.selectChanges, 1);  // one notice for the whole burst
    view->SetMultiSelect(false);
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, Picture(5));
    EXPECT_EQ(SelectedIndexes(), std::vector<int>{5});
    owner.selects.clear();
    view->Items(3)->SetSelected(true);  // one selected item: the previous one goes
    EXPECT_EQ(SelectedIndexes(), std::vector<int>{3});
    // Two calls: the old item deselected and the new one selected.
    EXPECT_EQ(owner.selects.size(), 2u);
    // A right click on an unselected item selects it alone and moves the anchor there.
    QTest::mouseClick(view, Qt::RightButton, {}, Picture(1));
    EXPECT_EQ(SelectedIndexes(), std::vector<int>{1});
    EXPECT_EQ(view->Anchor(), view->Items(1));
    QTest::mouseDClick(view, Qt::LeftButton, {}, Picture(1));
    EXPECT_EQ(owner.doubleClicks, std::vector<TResItem*>{view->Items(1)});
}

TEST_F(ResViewTest, CtrlASelectsAllOnlyWithMultiSelect) {
    Fill(4);
    Show();
    QTest::mouseClick(view, Qt::LeftButton, {}, Picture(2));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedIndexes(), std::vector<int>{2});
    view->SetMultiSelect(true);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0, 1, 2, 3}));
    // Selecting all also moves the focus from the clicked item 2 to the first.
    EXPECT_EQ(view->FocusedItem(), view->Items(0));
}

TEST_F(ResViewTest, SecondClickOnACaptionRenames) {
    Fill(3);
    Show();
    QTest::mouseClick(view, Qt::LeftButton, {}, CaptionOf(1));
    // A rename opens after a delay; sending WM_TIMER by hand takes the place of waiting for it.
    // The item wasn't selected before this first click, so the tick opens no editor.
    view->Perform(WM_TIMER, kResRenameTimer, 0);
    EXPECT_FALSE(view->Edit()->Visible());  // the first click only selects
    QTest::mouseClick(view, Qt::LeftButton, {}, CaptionOf(1));
    view->Perform(WM_TIMER, kResRenameTimer, 0);
    ASSERT_TRUE(view->Edit()->Visible());
    EXPECT_EQ(view->RenameItem(), view->Items(1));
    EXPECT_EQ(view->Edit()->Text(), QStringLiteral("Effect 1"));
    view->Edit()->SetText(QStringLiteral("Glow"));
    // Typing goes straight into the caption, before Return confirms it; that is why Esc has to
    // restore the old text.
    EXPECT_EQ(view->Items(1)->Caption(), QStringLiteral("Glow"));
    QTest::keyClick(view->Edit()->Editor(), Qt::Key_Return);
    Settle();
    EXPECT_FALSE(view->Edit()->Visible());
    EXPECT_EQ(owner.edited, std::vector<TResItem*>{view->Items(1)});
    // Esc puts the caption back and tells nothing.
    QTest::mouseClick(view, Qt::LeftButton, {}, CaptionOf(1));
    view->Perform(WM_TIMER, kResRenameTimer, 0);
    ASSERT_TRUE(view->Edit()->Visible());
    view->Edit()->SetText(QStringLiteral("Blur"));
    QTest::keyClick(view->Edit()->Editor(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(view->Items(1)->Caption(), QStringLiteral("Glow"));
    EXPECT_EQ(owner.edited.size(), 1u);
}

// A plain click on one of several selected items narrows the selection to it. Read-only blocks
// just the rename, so even the timer tick leaves the editor hidden.
TEST_F(ResViewTest, ReadOnlySecondCaptionClickSelectsAloneWithoutRename) {
    Fill(3);
    view->SetMultiSelect(true);
    view->SetReadOnly(true);
    Show();
    QTest::mouseClick(view, Qt::LeftButton, {}, Picture(0));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, Picture(1));
    ASSERT_EQ(SelectedIndexes(), (std::vector<int>{0, 1}));
    QTest::mouseClick(view, Qt::LeftButton, {}, CaptionOf(1));
    view->Perform(WM_TIMER, kResRenameTimer, 0);
    EXPECT_EQ(SelectedIndexes(), std::vector<int>{1});
    EXPECT_FALSE(view->Edit()->Visible());
    EXPECT_EQ(view->RenameItem(), nullptr);
}

// Deleting the focused item hands the focus on without selecting the new one, so SelectedCount
// drops to 0. Deleting another item keeps the focus on the same object, although its index shifts
// from 1 to 0.
TEST_F(ResViewTest, DeletingMovesTheFocus) {
    Fill(3);
    EXPECT_EQ(view->FocusedItem(), view->Items(0));  // the first visible item
    TResItem* middle = view->Items(1);
    Show();
    QTest::mouseClick(view, Qt::LeftButton, {}, Picture(2));
    view->Delete(2);  // the focused last item: the previous one
    EXPECT_EQ(view->FocusedItem(), middle);
    EXPECT_EQ(view->SelectedCount(), 0);
    view->Delete(0);  // not the focused one
    EXPECT_EQ(view->FocusedItem(), middle);
    view->Delete(0);  // fewer than 2 left
    EXPECT_EQ(view->FocusedItem(), nullptr);
    EXPECT_EQ(view->ItemList().All.size(), 0u);
    view->Delete(5);  // out of range: nothing
}

// An item shows when its kind and the filter share a bit, so 0x0003 passes for 1 as well as for 2.
// Count and Items see the shown items, while ItemList().All holds hidden ones too.
TEST_F(ResViewTest, FilterShowsOnlyMatchingKinds) {
    view->BeginUpdate();
    TResItem* video = view->AddItem(0x0001);
    view->AddItem(0x0002);
    TResItem* both = view->AddItem(0x0003);
    view->AddItem(0);  // the filter at creation: $8000
    view->EndUpdate();
    EXPECT_EQ(view->Count(), 1);
    view->SetFilter(0x0001);
    ASSERT_EQ(view->Count(), 2);
    EXPECT_EQ(view->Items(0), video);
    EXPECT_EQ(view->Items(1), both);
    EXPECT_FALSE(view->ItemList().All[1]->Visible());
    // Under filter 2 the items 0x0002 and 0x0003 match and go, though the first was hidden before
    // the call. Those of kind 0x0001 and 0x8000 stay.
    view->Clear(0x0002);  // every visible item of kind 2, under the filter for the time
    EXPECT_EQ(view->ItemList().All.size(), 2u);
    EXPECT_EQ(view->Filter(), 0x0001);
    ASSERT_EQ(view->Count(), 1);
    EXPECT_EQ(view->Items(0), video);
}

TEST_F(ResViewTest, BandSelectsWhatItMeetsAndScrollsAtTheEdge) {
    Fill(9);
    view->SetMultiSelect(true);
    Show();
    const int below = view->Items(2)->Top() + 4;
    // x = 3 lies in the 5 pixels before item 0, so the press hits the background and can start a
    // band.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(3, 2));
    QTest::mouseMove(view, QPoint(120, below));
    EXPECT_TRUE(view->Banding());
    EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0, 1, 2, 3}));
    // Pulling the band back takes the selection from the items it no longer meets.
    QTest::mouseMove(view, QPoint(50, 20));
    EXPECT_EQ(SelectedIndexes(), std::vector<int>{0});
    // Below the view the timer scrolls a row per tick and the band keeps its start.
    QTest::mouseMove(view, QPoint(120, view->Height()));
    // After the tick rows 1 and 2 are in view. The band's start is tied to the content, not to a
    // spot of the view, so it now spans three rows, and items 0 and 1 stay selected although
    // scrolled out.
    view->Perform(WM_TIMER, kResBandTimer, 0);
    EXPECT_EQ(view->Position(), 1);
    EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(120, view->Height()));
    EXPECT_FALSE(view->Banding());
    EXPECT_EQ(Edges(view->Band()->BandRect), Edges(TRect{0, 0, 0, 0}));
    for (const auto& item : view->ItemList().All) EXPECT_FALSE(item->InBand);
    // A right press on the background deselects everything.
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(95, 2));
    EXPECT_EQ(view->SelectedCount(), 0);
}

TEST_F(ResViewTest, VeilDarkensADisabledViewAndLetsTheMouseThrough) {
    Fill(1);
    view->SetBoxBorderWidth(0);
    // Reads a painted pixel near the bottom right corner, away from the single item at the top
    // left. The border was set to 0 to keep it out of the sample.
    auto shade = [&] {
        stocktest::TPixels pixels(view->Width(), view->Height());
        view->PaintTo(pixels.DC(), 0, 0);
        return pixels.At(view->Width() - 2, view->Height() - 2);
    };
    EXPECT_EQ(shade(), RGB(255, 255, 255));
    view->SetEnabled(false);
    const COLORREF veiled = shade();
    // White under a half-covering black veil comes to about 128.
    EXPECT_NEAR(GetRValue(veiled), 128, 2);
    EXPECT_EQ(GetRValue(veiled), GetBValue(veiled));
    EXPECT_EQ(view->Veil()->Parent(), view);
    // The veil is a child of the view as well, yet a hit test still finds the item below it.
    EXPECT_EQ(view->ControlAtPos(Picture(0), true), view->Items(0));
}

// The view borrows the window: it becomes a child as wide as the hovered item's picture, with its
// WindowProc replaced. Switching UsePanel off restores the proc and hands the window to
// DestroyPanel. The test remains its owner and deletes it after that, once the view has let go.
TEST_F(ResViewTest, PanelWindowComesFromTheOwnerAndGoesBack) {
    Fill(2);
    Show();
    auto* supplied = new TCustomControl(nullptr);
    const TWndMethod ownProc = supplied->WindowProc;
    owner.supplied = supplied;
    view->OnCreatePanel = TResCreatePanelEvent(&owner, &Owner::CreatePanel);
    view->OnDestroyPanel = TResDestroyPanelEvent(&owner, &Owner::DestroyPanel);
    view->OnPanelEnter = TResItemEvent(&owner, &Owner::PanelEnter);
    view->OnPanelLeave = TNotifyEvent(&owner, &Owner::PanelLeave);
    view->SetUsePanel(true);
    QTest::mouseMove(view, Picture(1));
    ASSERT_EQ(view->Panel()->Window(), supplied);
    EXPECT_EQ(owner.panelEnters, std::vector<TResItem*>{view->Items(1)});
    EXPECT_EQ(supplied->Parent(), view);
    EXPECT_FALSE(supplied->WindowProc == ownProc);
    const TRect picture = view->Items(1)->GetImageRect();
    EXPECT_EQ(supplied->Width(), picture.right - picture.left);
    ASSERT_TRUE(RunUntil([&] { return supplied->Visible(); }));  // after a short pause
    // A press on the panel selects its item.
    QTest::mouseClick(supplied, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(view->Items(1)->Selected());
    // The panel and the items wait the full hint pause, and show no hint while pressed.
    for (TControl* control : {static_cast<TControl*>(supplied), (TControl*)view->Items(0)}) {
        // Starts at 1 so that a handler leaving the value alone fails the check.
        int pause = 1;
        control->Perform(CM_HINTSHOWPAUSE, 1, LPARAM(&pause));
        EXPECT_EQ(pause, Application->HintPause());
    }
    THintInfo info;
    // For CM_HINTSHOW a result of 0 lets the hint appear and a non-zero one suppresses it.
    EXPECT_EQ(supplied->Perform(CM_HINTSHOW, 0, LPARAM(&info)), 0);
    QTest::mousePress(supplied, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(supplied->Perform(CM_HINTSHOW, 0, LPARAM(&info)), 1);
    QTest::mouseRelease(supplied, Qt::LeftButton, {}, QPoint(5, 5));
    supplied->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_GE(owner.panelLeaves, 1);
    EXPECT_FALSE(supplied->Visible());
    view->SetUsePanel(false);
    EXPECT_EQ(owner.givenBack, std::vector<TWinControl*>{supplied});
    EXPECT_TRUE(supplied->WindowProc == ownProc);
    EXPECT_EQ(view->Panel()->Window(), nullptr);
    delete supplied;
}

TEST_F(ResViewTest, DroppedLocalFilesReachTheOwner) {
    view->OnDropFiles = TResDropFilesEvent(&owner, &Owner::Dropped);
    view->SetAcceptFiles(true);
    Show();
    QMimeData data;
    // The web address is left out, as it names no local file. The other two keep their order, and
    // the space in the second path comes through unescaped.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.png")),
                  QUrl(QStringLiteral("https://example.com/b.png")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/c d.mp4"))});
    // Qt passes a drop on to the widget that accepted the drag enter, so the enter event has to
    // come first.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    EXPECT_EQ(owner.dropped,
              (QStringList{QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/c d.mp4")}));
}

TEST_F(ResViewTest, DragShowsTheCountPictureBesideTheCursor) {
    Fill(3);
    view->SetMultiSelect(true);
    view->SetCanDrag(true);
    Show();
    QTest::mouseClick(view, Qt::LeftButton, {}, Picture(0));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, Picture(1));
    // Pressing an item already selected changes nothing yet, as a plain click narrows the
    // selection on release. The move of 12 pixels turns the press into a drag, and cancelling that
    // drops the pending decision, so both items stay selected.
    QTest::mousePress(view, Qt::LeftButton, {}, Picture(1));
    QTest::mouseMove(view, Picture(1) + QPoint(12, 0));
    ASSERT_TRUE(view->Dragging());
    TDragImageList* images = view->DragImages();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->Width(), view->ItemParams()->ItemWidth());
    // A negative hotspot lies outside the picture, which puts the picture 15 pixels right of and
    // below the cursor instead of under it.
    EXPECT_EQ(images->DragHotspot(), QPoint(-15, -15));
    CancelDrag();
    EXPECT_FALSE(view->Dragging());
    EXPECT_FALSE(view->Items(1)->Pressed);
    EXPECT_EQ(SelectedIndexes(), (std::vector<int>{0, 1}));  // the press decided nothing
}

}  // namespace
