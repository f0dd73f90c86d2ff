// The page control: its two error texts, which page TabIndex, ActivePage and the tab clicks show
// (with pages whose tab is hidden), page order, the tab layout on each side, the display
// rectangle and the tab strip, the skinned tab states and frame against the expected pictures,
// the classic look, Ctrl+Tab cycling, the change events and form files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "ButtonsFixture.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQPageControl.h"
#include "kqcontrols/KQSkinItems.h"
#include "kqcontrols/XMLReader.h"
#include "vcl/ClassRegistry.h"
#include "vcl/ExtCtrls.h"
#include "vcl/PropertyIndex.h"
#include "vcl/StdCtrls.h"

namespace {

using namespace buttonstest;

// Rectangles are compared as text so that a failed check prints both sets of coordinates: TRect{2,
// 2, 42, 22} becomes "(2,2,42,22)".
std::string Text(const TRect& r) {
    return QStringLiteral("(%1,%2,%3,%4)")
        .arg(r.left)
        .arg(r.top)
        .arg(r.right)
        .arg(r.bottom)
        .toStdString();
}

// Every handler below writes into fields of the fixture, so a test attaches the handlers it needs,
// drives the control and then reads the logs. The form comes from the base fixture and owns what
// MakePages makes.
class PageControlTest : public ButtonsTest {
public:
    // A page control on the form with `count` pages named p0, p1 ... captioned "" (so pictures
    // hold no text) and events logged.
    TKQPageControl* MakePages(int count, int width = 200, int height = 100) {
        auto* pages = new TKQPageControl(form);
        pages->SetName(QStringLiteral("pc"));
        pages->SetParent(form);
        pages->SetBounds(10, 10, width, height);
        for (int i = 0; i < count; ++i) {
            // The sheets are owned by the form, not by the page control; SetPageControl is what
            // makes them its pages, in the order of the calls.
            auto* sheet = new TKQTabSheet(form);
            sheet->SetName(QStringLiteral("p%1").arg(i));
            // In the VCL, naming a control can also set its caption, so the caption is emptied
            // after the name is set.
            sheet->SetCaption(QString());
            sheet->SetPageControl(pages);
        }
        // The handlers are attached after the sheets have been added, so adding pages leaves no
        // trace in the log.
        pages->OnChange = TNotifyEvent(this, &PageControlTest::Changed);
        pages->OnChanging = TTabChangingEvent(this, &PageControlTest::Changing);
        return pages;
    }
    void Changed(TObject*) { events.push_back("change"); }
    // The answer goes back through the reference: with allowChange false the control is told to
    // stay on its page.
    void Changing(TObject*, bool& allow) {
        events.push_back("changing");
        allow = allowChange;
    }
    // Perform hands the messages straight to the control, so no real mouse or hit test takes part.
    // The coordinates are the control's own client coordinates, x in the low word and y in the
    // high word.
    static void Click(TControl* control, int x, int y) {
        control->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        control->Perform(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // Clicks the middle of the tab: a tab at (82,2,122,22) is clicked at (102,12). The index
    // counts tabs, not pages, so hidden tabs shift it.
    static void ClickTab(TKQPageControl* pages, int tab) {
        const TRect r = pages->TabRect(tab);
        Click(pages, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The visible pages' names.
    static std::string Shown(TKQPageControl* pages) {
        // The names are joined, so comparing with "p2" checks at once that p2 is visible and that
        // no other page is; "" means no page is shown.
        std::string shown;
        for (int i = 0; i < pages->PageCount(); ++i)
            if (pages->Pages(i)->Visible()) shown += pages->Pages(i)->Name().toStdString();
        return shown;
    }
    // Walks the tabs rather than the pages, so a page whose tab is hidden is missing from the
    // result. With one-letter captions the string reads as the tab order.
    static std::string TabNames(TKQPageControl* pages) {
        std::string names;
        for (int i = 0; i < pages->TabCount(); ++i) names += pages->TabCaption(i).toStdString();
        return names;
    }

    // Answers image 0 whatever the tab, and notes which tab was asked about.
    void FirstImage(TObject*, int tab, int& image) {
        imageQuestions.push_back(tab);
        image = 0;
    }
    // One call of OnDrawTab, with the arguments as the control passed them.
    struct TDrawnTab {
        int index;
        TRect rect;
        bool active;
    };
    // Draws nothing on purpose, so an owner-drawn picture lacks the captions and can be compared
    // with an ordinary one.
    void DrawTab(TKQCustomTabControl*, int index, const TRect& rect, bool active) {
        drawnTabs.push_back({index, rect, active});
    }
    // Shares its name with the static helper that takes a TKQPageControl*. The argument type picks
    // the overload, and in a TNotifyEvent the handler's signature does.
    void Shown(TObject* sender) {
        // The cast is unchecked, so this handler may be attached to components alone; the tests
        // attach it to sheets.
        events.push_back("show " + static_cast<TComponent*>(sender)->Name().toStdString());
    }
    void Hidden(TObject* sender) {
        events.push_back("hide " + static_cast<TComponent*>(sender)->Name().toStdString());
    }

    // OnChanging, OnChange, OnShow and OnHide all write here, so the order across different events
    // can be checked. Tests with several steps clear it between them.
    std::vector<std::string> events;
    std::vector<int> imageQuestions;
    std::vector<TDrawnTab> drawnTabs;
    // What Changing answers; a test sets it to false to refuse a page change.
    bool allowChange = true;
};

// A sheet without a page control has no tab to highlight, and a page index has to name an existing
// place; both are refused with an exception whose exact text is checked.
TEST_F(PageControlTest, TheTwoErrorsCarryTheirTexts) {
    TKQTabSheet loose(nullptr);
    try {
        loose.SetHighlighted(true);
        // FAIL returns from the test and throws nothing here, so the catch below cannot swallow
        // it.
        FAIL() << "no exception";
    } catch (const EInvalidOperation& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("PageControl must first be assigned"));
    }
    TKQPageControl* pages = MakePages(3);
    // With three pages the valid places are 0 to 2. The list holds the first value past the end,
    // one far beyond it and one below zero; the text quotes the last valid index, 2.
    for (const int bad : {3, 7, -1}) {
        try {
            pages->Pages(1)->SetPageIndex(bad);
            FAIL() << "no exception for " << bad;
        } catch (const EListError& error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("%1 is an invalid PageIndex value.  PageIndex must be "
                                     "between 0 and 2")
                          .arg(bad));
        }
    }
    // The refused moves left the order alone: p1 is still page 1.
    EXPECT_EQ(pages->Pages(1)->Name(), QStringLiteral("p1"));
    // With a page control the highlight reaches the sheet's tab.
    pages->Pages(1)->SetHighlighted(true);
    EXPECT_TRUE(pages->TabHighlighted(1));
    EXPECT_FALSE(pages->TabHighlighted(0));
}

// TabIndex, ActivePage and ActivePageIndex are three ways to set one state, and each must show up
// in the others. Here every page has a tab, so tab and page numbers agree.
TEST_F(PageControlTest, TabIndexFromCodeShowsThatPageAtOnceWithoutEvents) {
    TKQPageControl* pages = MakePages(4);
    // Adding pages selects none of them: a fresh control has no active page, and -1 stands for no
    // tab.
    EXPECT_EQ(pages->ActivePage(), nullptr);
    EXPECT_EQ(pages->TabIndex(), -1);
    EXPECT_EQ(Shown(pages), "");
    pages->SetTabIndex(2);
    EXPECT_EQ(pages->ActivePage(), pages->Pages(2));
    EXPECT_EQ(pages->ActivePageIndex(), 2);
    EXPECT_EQ(Shown(pages), "p2");
    pages->SetActivePage(pages->Pages(0));
    EXPECT_EQ(pages->TabIndex(), 0);
    EXPECT_EQ(Shown(pages), "p0");
    pages->SetActivePageIndex(3);
    EXPECT_EQ(pages->TabIndex(), 3);
    EXPECT_EQ(Shown(pages), "p3");
    // Out of range shows none; a page of another control is ignored.
    pages->SetActivePageIndex(9);
    EXPECT_EQ(pages->ActivePage(), nullptr);
    EXPECT_EQ(pages->TabIndex(), -1);
    EXPECT_EQ(Shown(pages), "");
    pages->SetTabIndex(1);
    TKQTabSheet stranger(nullptr);
    // The stranger belongs to no page control, so the assignment is dropped and p1 stays active.
    pages->SetActivePage(&stranger);
    EXPECT_EQ(pages->ActivePage(), pages->Pages(1));
    // A TabIndex out of range changes nothing.
    pages->SetTabIndex(4);
    EXPECT_EQ(pages->TabIndex(), 1);
    // Covers every assignment above, the ignored ones included: OnChanging and OnChange belong to
    // changes by the user, as the click and key tests show.
    EXPECT_TRUE(events.empty());
}

TEST_F(PageControlTest, HiddenTabsMapTabsToTheVisiblePagesInOrder) {
    TKQPageControl* pages = MakePages(5);
    // Each caption is its page's index, so TabNames spells out which pages have tabs: with 0 and 2
    // hidden it gives "134".
    for (int i = 0; i < 5; ++i) pages->Pages(i)->SetCaption(QString::number(i));
    pages->Pages(0)->SetTabVisible(false);
    pages->Pages(2)->SetTabVisible(false);
    EXPECT_EQ(TabNames(pages), "134");
    struct Case {
        int tab;
        int page;
    };
    // Tabs 0, 1 and 2 stand for pages 1, 3 and 4. Tab 3 is the first past the end and -1 is no
    // tab, so both give -1.
    for (const Case c : {Case{0, 1}, Case{1, 3}, Case{2, 4}, Case{3, -1}, Case{-1, -1}})
        EXPECT_EQ(pages->PageIndexOfTab(c.tab), c.page) << "tab " << c.tab;
    // The way back: one tab, page 1's, comes before page 3's, so page 3 has tab 1. Page 2 has no
    // tab and answers -1.
    EXPECT_EQ(pages->Pages(3)->TabIndex(), 1);
    EXPECT_EQ(pages->Pages(2)->TabIndex(), -1);
    pages->SetTabIndex(1);
    EXPECT_EQ(pages->ActivePage(), pages->Pages(3));
    // A page without a tab can still be shown from code; no tab is selected then.
    pages->SetActivePage(pages->Pages(2));
    EXPECT_EQ(Shown(pages), "p2");
    EXPECT_EQ(pages->TabIndex(), -1);
    // Showing its tab again puts it in page order and selects it.
    pages->Pages(2)->SetTabVisible(true);
    EXPECT_EQ(TabNames(pages), "1234");
    // The tabs are now pages 1, 2, 3 and 4. Page 2 was active all along, so the selection moves to
    // its new tab, number 1.
    EXPECT_EQ(pages->TabIndex(), 1);
    // Cycling skips pages without a tab.
    pages->SelectNextPage(true);
    EXPECT_EQ(pages->ActivePage(), pages->Pages(3));
    // From page 3 the first step reaches page 4. The second wraps round and passes over page 0,
    // whose tab is hidden, to page 1; one step back from there wraps to page 4.
    pages->SelectNextPage(true);
    pages->SelectNextPage(true);
    EXPECT_EQ(pages->ActivePage(), pages->Pages(1));
    pages->SelectNextPage(false);
    EXPECT_EQ(pages->ActivePage(), pages->Pages(4));
}

TEST_F(PageControlTest, PageOrderMovesTabsAndRemovingTheActivePageShowsTheNext) {
    TKQPageControl* pages = MakePages(4);
    for (int i = 0; i < 4; ++i) pages->Pages(i)->SetCaption(QString::number(i));
    TKQTabSheet* p1 = pages->Pages(1);
    pages->SetActivePage(p1);
    // The index given is the place the page has after the move: taking 1 out of "0123" and putting
    // it at place 3 gives "0231". The selection follows the page, not the number, so TabIndex goes
    // from 1 to 3.
    p1->SetPageIndex(3);
    EXPECT_EQ(TabNames(pages), "0231");
    EXPECT_EQ(p1->PageIndex(), 3);
    EXPECT_EQ(pages->TabIndex(), 3);
    EXPECT_EQ(pages->ActivePageIndex(), 3);
    p1->SetPageIndex(0);
    EXPECT_EQ(TabNames(pages), "1023");
    EXPECT_EQ(pages->TabIndex(), 0);
    // A caption change renames the tab.
    p1->SetCaption(QStringLiteral("x"));
    EXPECT_EQ(TabNames(pages), "x023");
    // Removing the active page shows the next one; removing another keeps the active one.
    delete p1;
    EXPECT_EQ(pages->PageCount(), 3);
    EXPECT_EQ(pages->ActivePage(), pages->Pages(0));
    EXPECT_EQ(Shown(pages), "p0");
    EXPECT_EQ(pages->TabIndex(), 0);
    // The pages are now p0, p2 and p3, so index 2 is p3. Taking p0 out moves p3 to index 1, and
    // TabIndex must follow although the active page stays the same.
    pages->SetActivePageIndex(2);
    // Unlike the delete above, this takes the sheet out of the control without destroying it; the
    // form still owns it.
    pages->Pages(0)->SetPageControl(nullptr);
    EXPECT_EQ(TabNames(pages), "23");
    EXPECT_EQ(pages->ActivePage()->Name(), QStringLiteral("p3"));
    EXPECT_EQ(pages->TabIndex(), 1);
    // The page control's destruction leaves its pages without one.
    TKQTabSheet* kept = pages->Pages(0);
    // Moving the sheet to another parent also takes it out of the page control, so the count drops
    // from 2 to 1. It also has to be out before the control is deleted, as it is used afterwards.
    kept->SetParent(form);
    EXPECT_EQ(kept->PageControl(), nullptr);
    EXPECT_EQ(pages->PageCount(), 1);
    delete pages;
    // A sheet without a page control has page index -1.
    EXPECT_EQ(kept->PageIndex(), -1);
}

TEST_F(PageControlTest, TabsLieInRowsTwoPixelsInAndThePagesInsideTheRestInsetByFour) {
    // The expected rectangles are in the control's client coordinates, with right and bottom
    // exclusive.
    struct Case {
        TTabPosition position;
        bool multiLine;
        int width;
        int selected;
        std::vector<TRect> tabs;
        TRect display;
        TRect strip;
    };
    // With 40 x 20 tabs at the top, the row ends at 2 + 20 = 22 and the pages start 4 further on,
    // at 26; the other sides are inset by 4. At the left and right the 40 runs down and the 20
    // across. In a control 100 wide two tabs end at 82 and a third would end at 122, so it wraps,
    // and the second row moves the pages from 26 to 46.
    const Case cases[] = {
        {tpTop,
         false,
         200,
         0,
         {{2, 2, 42, 22}, {42, 2, 82, 22}, {82, 2, 122, 22}},
         {4, 26, 196, 96},
         {0, 0, 200, 25}},
        {tpBottom,
         false,
         200,
         0,
         {{2, 78, 42, 98}, {42, 78, 82, 98}, {82, 78, 122, 98}},
         {4, 4, 196, 74},
         {0, 65, 200, 100}},
        {tpLeft,
         false,
         200,
         0,
         {{2, 2, 22, 42}, {2, 42, 22, 82}, {2, 82, 22, 122}},
         {26, 4, 196, 96},
         {0, 0, 25, 100}},
        {tpRight,
         false,
         200,
         0,
         {{178, 2, 198, 42}, {178, 42, 198, 82}, {178, 82, 198, 122}},
         {4, 4, 174, 96},
         {165, 0, 200, 100}},
        // Two rows: the row with the selected tab lies next to the pane.
        {tpTop,
         true,
         100,
         0,
         {{2, 22, 42, 42}, {42, 22, 82, 42}, {2, 2, 42, 22}},
         {4, 46, 96, 96},
         {0, 0, 100, 45}},
        {tpTop,
         true,
         100,
         2,
         {{2, 2, 42, 22}, {42, 2, 82, 22}, {2, 22, 42, 42}},
         {4, 46, 96, 96},
         {0, 0, 100, 45}},
        {tpBottom,
         true,
         100,
         0,
         {{2, 58, 42, 78}, {42, 58, 82, 78}, {2, 78, 42, 98}},
         {4, 4, 96, 54},
         {0, 45, 100, 100}},
    };
    // MakePages gives the same names each time, so each case deletes its control before the next
    // one is made.
    for (const Case& c : cases) {
        TKQPageControl* pages = MakePages(3, c.width, 100);
        pages->SetTabWidth(40);
        pages->SetTabHeight(20);
        pages->SetTabPosition(c.position);
        pages->SetMultiLine(c.multiLine);
        pages->SetTabIndex(c.selected);
        // Names the case in each failure message, since all cases run through the same checks.
        const std::string label = "position " + std::to_string(int(c.position)) + " multi-line " +
                                  std::to_string(c.multiLine) + " selected " +
                                  std::to_string(c.selected);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Text(pages->TabRect(i)), Text(c.tabs[i])) << label << " tab " << i;
        EXPECT_EQ(Text(pages->DisplayRect()), Text(c.display)) << label;
        EXPECT_EQ(Text(pages->TabStripRect()), Text(c.strip)) << label;
        // The active page fills the display rectangle.
        EXPECT_EQ(Text(pages->ActivePage()->BoundsRect()), Text(c.display)) << label;
        const TRect& middle = c.tabs[1];
        // The first and last pixel of the tab must both hit it. In the first case these are (42,2)
        // and (81,21); tab 0 has its right edge at 42, so this also shows that the right edge is
        // exclusive.
        EXPECT_EQ(pages->IndexOfTabAt(middle.left, middle.top), 1) << label;
        EXPECT_EQ(pages->IndexOfTabAt(middle.right - 1, middle.bottom - 1), 1) << label;
        EXPECT_EQ(pages->IndexOfTabAt(c.display.left, c.display.top), -1) << label;
        delete pages;
    }
}

// The expected sizes are measured with the control's own font instead of being written as numbers,
// so the test holds whichever font is installed.
TEST_F(PageControlTest, TabSizesFollowTheCaptionTheImagesAndTheFont) {
    TKQPageControl* pages = MakePages(2);
    pages->Pages(0)->SetCaption(QStringLiteral("General"));
    pages->Pages(1)->SetCaption(QStringLiteral("W"));
    // The bitmap is there for its canvas, which measures text; its size does not matter.
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font().Assign(pages->Font());
    // The tab height comes from the height of "0" plus 6 and not from the caption, so all tabs are
    // equally high. The width is the caption's own width plus 12.
    const int height = measure.Canvas()->TextHeight(QStringLiteral("0")) + 6;
    const int general = measure.Canvas()->TextWidth(QStringLiteral("General")) + 12;
    const int w = measure.Canvas()->TextWidth(QStringLiteral("W")) + 12;
    EXPECT_EQ(Text(pages->TabRect(0)), Text(TRect{2, 2, 2 + general, 2 + height}));
    EXPECT_EQ(Text(pages->TabRect(1)), Text(TRect{2 + general, 2, 2 + general + w, 2 + height}));
    EXPECT_EQ(pages->DisplayRect().top, 2 + height + 4);
    // An image list adds its width and the 4-pixel gap.
    TCustomImageList images(form);
    images.SetWidth(16);
    images.SetHeight(16);
    pages->SetImages(&images);
    // 16 for the image and 4 for the gap make 20. The tab widens although its page was given no
    // image index.
    EXPECT_EQ(pages->TabRect(0).right, 2 + general + 20);
    pages->SetImages(nullptr);
    // Without tabs the pages take the whole client area inset by 4.
    for (int i = 0; i < 2; ++i) pages->Pages(i)->SetTabVisible(false);
    EXPECT_EQ(pages->RowCount(), 0);
    EXPECT_EQ(Text(pages->DisplayRect()), Text(TRect{4, 4, 196, 96}));
}

// A user's change runs in a fixed order: OnChanging may refuse it, then the page is switched, then
// OnChange reports it.
TEST_F(PageControlTest, ClicksAskOnChangingThenShowThePageThenTellOnChange) {
    TKQPageControl* pages = MakePages(3);
    pages->SetTabWidth(40);
    pages->SetTabHeight(20);
    pages->SetActivePageIndex(0);
    ClickTab(pages, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
    EXPECT_EQ(pages->ActivePageIndex(), 2);
    EXPECT_EQ(Shown(pages), "p2");
    // A refusal keeps everything; the selected tab and a disabled page's tab ask nothing.
    events.clear();
    allowChange = false;
    ClickTab(pages, 1);
    // After a refusal OnChange must not follow, so the log holds the question alone.
    EXPECT_EQ(events, std::vector<std::string>{"changing"});
    EXPECT_EQ(pages->ActivePageIndex(), 2);
    allowChange = true;
    events.clear();
    // Tab 2 is already selected and page 0 is disabled. Both clicks are dropped before OnChanging
    // is asked, so the log stays empty although allowChange is true again.
    ClickTab(pages, 2);
    pages->Pages(0)->SetEnabled(false);
    ClickTab(pages, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(pages->ActivePageIndex(), 2);
    // Outside the tabs nothing happens.
    Click(pages, 150, 10);
    Click(pages, 50, 60);
    EXPECT_TRUE(events.empty());
}

// The key press goes to an edit inside a page and must find its way up to the page control around
// it. The edits on pages 0 and 1 show where the focus lands; page 2 is left empty for the case
// with nothing to focus.
TEST_F(PageControlTest, CtrlTabCyclesThePagesFromAControlInsideAndMovesTheFocusAlong) {
    TKQPageControl* pages = MakePages(3);
    auto* first = new TEdit(form);
    first->SetParent(pages->Pages(0));
    auto* second = new TEdit(form);
    second->SetParent(pages->Pages(1));
    auto* outside = new TEdit(form);
    outside->SetParent(form);
    outside->SetBounds(220, 10, 60, 20);
    pages->SetActivePageIndex(0);
    // The form has to be shown first, as a control can't take the focus before that.
    ShowForm();
    first->SetFocus();
    ASSERT_TRUE(first->Focused());
    QTest::keyClick(first, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    // Cycling by key counts as a change by the user, so it raises the same two events as a click.
    EXPECT_EQ(events, (std::vector<std::string>{"changing", "change"}));
    EXPECT_TRUE(second->Focused());
    // Qt reports Tab with Shift held as Key_Backtab, so the backward step is sent with that key
    // and both modifiers.
    QTest::keyClick(second, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    EXPECT_TRUE(first->Focused());
    // A step back from page 0 wraps to the last page, 2.
    QTest::keyClick(first, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pages->ActivePageIndex(), 2);
    // Page 2 holds nothing to focus: the page control takes the focus.
    EXPECT_TRUE(pages->Focused());
    // From outside the page control Ctrl+Tab does not reach it.
    outside->SetFocus();
    QTest::keyClick(outside, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages->ActivePageIndex(), 2);
}

// The 37 x 33 picture at (left, top) of a shot.
QImage Cell(const QImage& shot, int left, int top) {
    return shot.copy(left, top, 37, 33);
}

// A TColor may stand for a system colour such as clBtnHighlight, so it is resolved first. The
// channels are then repacked because COLORREF and QRgb order them differently.
QRgb Rgb(TColor color) {
    const COLORREF c = ColorToRGB(color);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST_F(PageControlTest, SkinnedTabsShowNormalHotAndActiveStatesAsTheMouseMoves) {
    // The expected pictures of one tab in each state: 0 normal, 1 hot, 2 active. All three are
    // checked for before any is dereferenced.
    std::optional<QImage> looks[3];
    for (int state = 0; state < 3; ++state) {
        looks[state] = Oracle(QStringLiteral("TabControl(1)"), state, 37, 33);
        ASSERT_TRUE(looks[state]) << state;
    }
    // Empty captions: 37 x 29 tabs, drawn 2 pixels left, 2 up and 4 higher, so each fills a
    // 37 x 33 cell side by side from the left edge.
    TKQPageControl* pages = MakePages(3);
    // Tab 1 has the rectangle (39,2,76,31) and is drawn at (37,0,74,33), which is exactly the
    // second 37 x 33 cell.
    pages->SetTabWidth(37);
    pages->SetTabHeight(29);
    pages->SetActivePageIndex(1);
    ASSERT_NE(pages->SkinItem(), nullptr);
    EXPECT_FALSE(pages->LayoutB());
    ShowForm();
    // Where the mouse goes, the hot tab expected after it, and for each tab the index into looks
    // of the picture it must show.
    struct Step {
        int moveToTab;  // -1: the mouse leaves
        int hot;
        int states[3];
    };
    // Tab 1 is active throughout. The third step puts the mouse on it: HotTab reports 1, yet the
    // tab keeps its active picture, as active wins over hot.
    for (const Step& step : {Step{2, 2, {0, 2, 1}}, Step{0, 0, {1, 2, 0}}, Step{1, 1, {0, 2, 0}},
                             Step{-1, -1, {0, 2, 0}}}) {
        if (step.moveToTab >= 0) {
            // Three pixels in from the corner is well inside the tab and away from its shared
            // edges.
            const TRect r = pages->TabRect(step.moveToTab);
            pages->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 3, r.top + 3));
        } else {
            pages->Perform(CM_MOUSELEAVE, 0, 0);
        }
        EXPECT_EQ(pages->HotTab(), step.hot);
        const QImage shot = Shot(*pages);
        for (int tab = 0; tab < 3; ++tab)
            EXPECT_EQ(Differences(Cell(shot, 37 * tab, 0), *looks[step.states[tab]]), 0)
                << "mouse at " << step.moveToTab << " tab " << tab;
    }
}

TEST_F(PageControlTest, TheSkinnedFrameLiesRoundThePagesOneInFromTheTabs) {
    const std::optional<QImage> frame = Oracle(QStringLiteral("TabControl"), 0, 37, 33);
    ASSERT_TRUE(frame);
    // One tab 37 x 29: the frame is the client below row 32, 37 x 33; the tab's picture covers
    // its first row.
    TKQPageControl* pages = MakePages(1, 37, 65);
    pages->SetTabWidth(37);
    pages->SetTabHeight(29);
    // The cast gives both list elements the same type, which a braced list in a range-for needs.
    for (TKQTabSheet* active : {static_cast<TKQTabSheet*>(nullptr), pages->Pages(0)}) {
        pages->SetActivePage(active);
        const QImage shot = Shot(*pages);
        // Row 32 is left out because the tab's picture lies over it: row 33 of the shot is
        // compared with row 1 of the frame, for 32 rows.
        EXPECT_EQ(Differences(shot.copy(0, 33, 37, 32), frame->copy(0, 1, 37, 32)), 0)
            << (active ? "selected" : "none selected");
    }
}

// A skin with a red frame and a tab part that has the given states (green, blue, yellow).
void WriteTabSkin(const QString& folder, int tabStates, const char* secondName = "",
                  int frameStates = 1, bool frameFirst = true) {
    const QRgb colours[] = {qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    QImage picture(16, 8, QImage::Format_RGB32);
    // Makes four stripes, each 4 pixels wide: red for x 0 to 3, then green, blue and yellow. For x
    // = 9, 9 / 4 - 1 = 1 picks blue.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixel(x, y, x < 4 ? qRgb(255, 0, 0) : colours[std::min(x / 4 - 1, 2)]);
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/Tabs.bmp")));
    // State i of a part is the stripe number first + i. A tab part with first 1 and three states
    // gets Left 4, 8 and 12: green, blue and yellow.
    const auto part = [](int id, const char* name, int first, int count) {
        QByteArray xml = "<Part id=\"" + QByteArray::number(id) + "\" Name=\"" + name + "\">";
        for (int i = 0; i < count; ++i)
            xml += "<State Left=\"" + QByteArray::number(4 * (first + i)) +
                   "\" Top=\"0\" Width=\"4\" Height=\"8\"/>";
        return xml + "</Part>";
    };
    // The ids follow the order of the parts, 0 then 1. secondName goes to whichever part comes
    // second, be it frame or tab.
    QByteArray parts = frameFirst ? part(0, "", 0, frameStates) + part(1, secondName, 1, tabStates)
                                  : part(0, "", 1, tabStates) + part(1, secondName, 0, frameStates);
    // The file is closed when the helper returns, so the text is on disk before a test loads the
    // skin.
    QFile file(folder + QStringLiteral("/Controls.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Skin><Item name=\"TabControl\">"
        "<Graphic Name=\"Tabs.bmp\"/>" +
        parts + "</Item></Skin>");
}

TEST_F(PageControlTest, TheSelectedTabIsCutOutOfTheFrameAndMissingStatesDrawNothing) {
    // Made over the default skin; the changed skin reaches it.
    TKQPageControl* pages = MakePages(3);
    QTemporaryDir folder;
    // Two states give the tab green for normal and blue for hot; the active state, number 2, is
    // absent.
    WriteTabSkin(folder.path(), 2);
    UseSkinFolder(folder.path());
    // The control was made before the skin changed, so it has to be told; the broadcast goes
    // through the form that holds it.
    BroadcastSkinChanged(form);
    pages->SetTabWidth(40);
    pages->SetTabHeight(20);
    // White is none of the skin's colours, so a white pixel means that nothing was drawn there.
    pages->SetColor(clWhite);
    pages->SetActivePageIndex(1);
    ASSERT_FALSE(pages->LayoutB());
    const QImage shot = Shot(*pages);
    // Tabs at rows 0..23, 40 wide from x = 0; the frame from row 23 on.
    EXPECT_EQ(shot.pixel(20, 10), qRgb(0, 255, 0));
    EXPECT_EQ(shot.pixel(100, 10), qRgb(0, 255, 0));
    // The selected tab has no state 2: neither tab nor frame is drawn in its rectangle.
    EXPECT_EQ(shot.pixel(60, 10), qRgb(255, 255, 255));
    // Row 23 belongs both to the drawn tabs (rows 0 to 23) and to the frame (from 23 on). The
    // cut-out keeps the frame off it under the selected tab, and red begins at row 24.
    EXPECT_EQ(shot.pixel(60, 23), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(60, 24), qRgb(255, 0, 0));
    // x = 150 is right of the last tab, which ends at 120, so the frame's true first row can be
    // seen here.
    EXPECT_EQ(shot.pixel(150, 23), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(150, 22), qRgb(255, 255, 255));
    // Without a selected tab the frame is whole (and the tabs lie over it).
    pages->SetActivePage(nullptr);
    const QImage none = Shot(*pages);
    // With none selected, tab 1 has state 0 again and its green last row lies over the frame.
    EXPECT_EQ(none.pixel(60, 23), qRgb(0, 255, 0));
    EXPECT_EQ(none.pixel(150, 23), qRgb(255, 0, 0));
}

TEST_F(PageControlTest, LayoutBSwapsFrameAndTabWhenTheFirstPartHasTheTabStates) {
    struct Case {
        int firstStates;
        int secondStates;
        const char* secondName;
        bool layoutB;
    };
    // Three states in the first part and one in the second are enough for the swap. With three in
    // both, the second part's name decides, and "Frame" counts in any letter case. Two states in
    // the first part are too few.
    for (const Case& c :
         {Case{1, 3, "", false}, Case{3, 1, "", true}, Case{3, 3, "Frame", true},
          Case{3, 3, "FRAME", true}, Case{3, 3, "Pane", false}, Case{2, 1, "", false}}) {
        QTemporaryDir folder;
        // First part: the frame colours from red, else the tab colours from green.
        const bool tabFirst = c.firstStates > 1;
        // Case{3, 1} writes the tab part first with 3 states and the frame second with 1; Case{1,
        // 3} writes the frame first with 1 and the tab second with 3.
        WriteTabSkin(folder.path(), tabFirst ? c.firstStates : c.secondStates, c.secondName,
                     tabFirst ? c.secondStates : c.firstStates, !tabFirst);
        UseSkinFolder(folder.path());
        // Made after the skin is set, so no broadcast is needed here.
        TKQPageControl* pages = MakePages(2);
        EXPECT_EQ(pages->LayoutB(), c.layoutB)
            << c.firstStates << " " << c.secondStates << " " << c.secondName;
        // Normally part 0 is the frame and part 1 the tab; layout B exchanges the two.
        EXPECT_EQ(pages->FramePart(), pages->SkinItem()->GetPart(c.layoutB ? 1 : 0));
        EXPECT_EQ(pages->TabPart(), pages->SkinItem()->GetPart(c.layoutB ? 0 : 1));
        delete pages;
    }
}

TEST_F(PageControlTest, WithoutASkinItemTheClassicTabsRiseFromARaisedPane) {
    TKQPageControl* pages = MakePages(3);
    // A name that the skin does not have leaves SkinItem null, which is what switches the control
    // to the classic look.
    pages->SetSkinName(QStringLiteral("NoSuchItem"));
    ASSERT_EQ(pages->SkinItem(), nullptr);
    pages->SetTabWidth(40);
    pages->SetTabHeight(20);
    pages->SetActivePageIndex(1);
    const QImage shot = Shot(*pages);
    const QRgb face = Rgb(pages->Color());
    const QRgb white = Rgb(clBtnHighlight);
    // The pane from row 22: raised, light above and left, dark below and right.
    EXPECT_EQ(shot.pixel(150, 23), white);
    EXPECT_EQ(shot.pixel(1, 60), white);
    // The dark edge is two pixels wide: the darker colour on the outermost pixel, the shadow
    // colour one pixel in.
    EXPECT_EQ(shot.pixel(198, 98), Rgb(clBtnShadow));
    EXPECT_EQ(shot.pixel(199, 99), Rgb(cl3DDkShadow));
    // An unselected tab starts at row 2; the pane's edge runs on under it.
    EXPECT_EQ(shot.pixel(20, 1), face);
    EXPECT_EQ(shot.pixel(20, 3), white);
    EXPECT_EQ(shot.pixel(20, 23), white);
    // The selected tab is 2 larger on every side and covers the pane's edge under it.
    EXPECT_EQ(shot.pixel(60, 1), white);
    EXPECT_EQ(shot.pixel(41, 10), white);
    EXPECT_EQ(shot.pixel(60, 23), face);
}

// Where a picture differs from another: the bounding rectangle (empty when they are equal).
QRect ChangedArea(const QImage& a, const QImage& b) {
    // Starts empty and grows by one pixel at a time. Both pictures must have the same size, as b
    // is read at a's coordinates. QRect's bottom() is the last row included, not the one after it.
    QRect area;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) area |= QRect(x, y, 1, 1);
    return area;
}

// The darkest pixel in which two pictures differ.
QRgb Darkest(const QImage& a, const QImage& b) {
    // The colour returned is a's, so the picture with the text goes first. Smoothed edges of a
    // glyph are blends with the background, and for dark text on a lighter ground the darkest
    // pixel comes nearest to the font colour. Equal pictures give white.
    QRgb darkest = qRgb(255, 255, 255);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && qGray(a.pixel(x, y)) < qGray(darkest))
                darkest = a.pixel(x, y);
    return darkest;
}

// The largest difference in any one channel, so 0 means equal: (10,20,30) and (12,20,25) are 5
// apart.
int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

TEST_F(PageControlTest, TabContentIsCentredInTheStateFontColourWithTheImageFourPixelsBefore) {
    TKQPageControl* pages = MakePages(2);
    pages->SetTabWidth(80);
    pages->SetTabHeight(24);
    // Page 1 is active, so the loop below sees tab 0 in state 0 and tab 1 in state 2, each with a
    // font colour of its own.
    pages->SetActivePageIndex(1);
    const TSkinItemPart* tab = pages->TabPart();
    ASSERT_NE(tab, nullptr);
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font().Assign(pages->Font());
    const TSize extent = measure.Canvas()->TextExtent(QStringLiteral("Ab"));
    for (int index = 0; index < 2; ++index) {
        // Two shots, without and with the caption, differ in the text's pixels alone, whatever the
        // skin draws behind it.
        const QImage without = Shot(*pages);
        pages->Pages(index)->SetCaption(QStringLiteral("Ab"));
        const QImage with = Shot(*pages);
        // The caption is emptied again so that the next tab is measured against a picture without
        // text.
        pages->Pages(index)->SetCaption(QString());
        // The text rectangle: the tab drawn widened, 2 pixels down from its top.
        const TRect r = pages->TabRect(index);
        // Tab 0 at (2,2,82,26) gives a text rectangle 80 wide from x 0 and 26 high from y 2.
        const QRect text(r.left - 2, r.top, r.right - r.left, r.bottom - r.top + 2);
        const int x = text.left() + (text.width() - extent.cx) / 2;
        const int y = text.top() + (text.height() - extent.cy) / 2;
        const TTextMarks marks = MarksOf(with, without, QRect(x, y, extent.cx, extent.cy), 0);
        // Some pixels must have changed, or the caption was not drawn at all, and none may lie
        // outside the centred text rectangle.
        EXPECT_GT(marks.changed, 0) << index;
        EXPECT_EQ(marks.outside, 0) << index;
        // The text's core, its darkest pixel, is in the state's font colour.
        EXPECT_LE(
            Distance(Darkest(with, without), Rgb(tab->GetState(index == 1 ? 2 : 0)->Font.Color)), 8)
            << index;
    }
    // With images the image and the text are centred together, 4 pixels apart; the image is
    // the page's ImageIndex unless OnGetImageIndex answers.
    TCustomImageList images(form);
    images.SetWidth(8);
    images.SetHeight(8);
    // Image 0 becomes red and image 1 blue, so the colour seen on the tab tells which image was
    // drawn.
    for (const QRgb colour : {qRgb(255, 0, 0), qRgb(0, 0, 255)}) {
        QImage square(8, 8, QImage::Format_ARGB32);
        square.fill(colour);
        images.AddImage(square);
    }
    pages->SetImages(&images);
    pages->Pages(0)->SetImageIndex(1);
    pages->Pages(0)->SetCaption(QStringLiteral("Ab"));
    const TRect r = pages->TabRect(0);
    const int tabWidth = r.right - r.left;
    // Image, gap and text are centred as one block that is 8 + 4 wider than the text. With a text
    // 14 wide in the 80-wide tab, the image starts at 0 + (80 - 26) / 2 = 27.
    const int x = r.left - 2 + (tabWidth - (extent.cx + 8 + 4)) / 2;
    // For the 24-high tab at y 2 this is 2 + (24 + 2 - 8) / 2 = 11.
    const int y = r.top + (r.bottom - r.top + 2 - 8) / 2;
    QImage shot = Shot(*pages);
    // Two opposite corners are blue and the columns just left and right of the square are not,
    // which fixes its place and its width.
    EXPECT_EQ(shot.pixel(x, y), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(x + 7, y + 7), qRgb(0, 0, 255));
    EXPECT_NE(shot.pixel(x - 1, y + 3), qRgb(0, 0, 255));
    EXPECT_NE(shot.pixel(x + 8, y + 3), qRgb(0, 0, 255));
    pages->OnGetImageIndex = TTabGetImageEvent(this, &PageControlTest::FirstImage);
    shot = Shot(*pages);
    // The page still asks for image 1, blue; red shows that the handler's answer replaces it.
    EXPECT_EQ(shot.pixel(x + 3, y + 3), qRgb(255, 0, 0));
    EXPECT_EQ(imageQuestions.front(), 0);
}

TEST_F(PageControlTest, OwnerDrawHandsEachTabItsRectangleAndActiveFlagAfterTheSkinPart) {
    TKQPageControl* pages = MakePages(3);
    pages->SetTabWidth(40);
    pages->SetTabHeight(20);
    pages->SetActivePageIndex(2);
    for (int i = 0; i < 3; ++i) pages->Pages(i)->SetCaption(QStringLiteral("Tab"));
    // The reference picture, with the captions drawn by the control itself.
    const QImage drawn = Shot(*pages);
    pages->SetOwnerDraw(true);
    pages->OnDrawTab = TDrawTabEvent(this, &PageControlTest::DrawTab);
    const QImage owned = Shot(*pages);
    // Each paint hands over the three tabs in order.
    ASSERT_FALSE(drawnTabs.empty());
    // How often a shot paints the control is left open, so the check asks for whole rounds of
    // three tabs.
    ASSERT_EQ(drawnTabs.size() % 3, 0u);
    for (std::size_t call = 0; call < drawnTabs.size(); ++call) {
        const int i = int(call % 3);
        EXPECT_EQ(drawnTabs[call].index, i);
        // The handler gets the rectangle as drawn, not TabRect: tab 1 lies at (42,2,82,22) and is
        // handed over as (40,0,80,24).
        EXPECT_EQ(Text(drawnTabs[call].rect), Text(TRect{40 * i, 0, 40 * i + 40, 24}));
        EXPECT_EQ(drawnTabs[call].active, i == 2);
    }
    // The control drew the parts but no captions: only the caption pixels differ.
    const QRect changed = ChangedArea(drawn, owned);
    // A difference must exist, since the handler draws no text, but it has to stay within the
    // tabs' rows 0 to 23; the frame below is the same in both.
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_LT(changed.bottom(), 24);
}

TEST_F(PageControlTest, SheetsShowTheSkinnedControlBehindThemAndTheirColourWhenClassic) {
    TKQPageControl* pages = MakePages(2);
    TKQTabSheet* sheet = pages->Pages(0);
    sheet->SetColor(clRed);
    ShowForm();
    // The control's own picture (no page shown) where the page goes.
    const TRect d = pages->DisplayRect();
    // Taken before a page is active, so the control itself is seen where the sheet will lie.
    const QImage behind = Shot(*pages).copy(ToQRect(d));
    pages->SetActivePageIndex(0);
    // The sheet was set to red, yet it must match the control's picture: with a skin its own
    // colour is not used.
    EXPECT_EQ(Differences(Shot(*sheet), behind), 0);
    pages->SetSkinName(QStringLiteral("NoSuchItem"));
    const QImage plain = Shot(*sheet);
    EXPECT_EQ(plain.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(plain.pixel(plain.width() - 1, plain.height() - 1), qRgb(255, 0, 0));
    // BorderWidth keeps the sheet's children that far in.
    auto* child = new TPanel(form);
    child->SetParent(sheet);
    // alClient makes the panel fill the room the sheet leaves to its children, so its bounds show
    // the border on all four sides.
    child->SetAlign(alClient);
    sheet->SetBorderWidth(5);
    EXPECT_EQ(Text(child->BoundsRect()),
              Text(TRect{5, 5, sheet->Width() - 5, sheet->Height() - 5}));
}

TEST_F(PageControlTest, ShowingAndHidingPagesTellsOnShowAndOnHide) {
    TKQPageControl* pages = MakePages(2);
    for (int i = 0; i < 2; ++i) {
        pages->Pages(i)->OnShow = TNotifyEvent(this, &PageControlTest::Shown);
        pages->Pages(i)->OnHide = TNotifyEvent(this, &PageControlTest::Hidden);
    }
    pages->SetActivePageIndex(0);
    pages->SetActivePageIndex(1);
    // The first call has no earlier page to hide. In the second the new page is shown before the
    // old one is hidden, so there is no moment without a page.
    EXPECT_EQ(events, (std::vector<std::string>{"show p0", "show p1", "hide p0"}));
}

TEST_F(PageControlTest, PagesTornDownWithTheirFormTellNobody) {
    TKQPageControl* pages = MakePages(2);
    // The page is made active before the handlers are attached, so its OnShow is not logged and
    // anything in the log would come from the destruction.
    pages->SetActivePageIndex(1);
    for (int i = 0; i < 2; ++i) {
        pages->Pages(i)->OnShow = TNotifyEvent(this, &PageControlTest::Shown);
        pages->Pages(i)->OnHide = TNotifyEvent(this, &PageControlTest::Hidden);
    }
    delete form;
    // form is a field of the fixture, so it is cleared to leave no pointer to the deleted form.
    form = nullptr;
    // The streamed part is evaluated when the check fails, and then the log holds at least one
    // entry, so front() is valid.
    EXPECT_TRUE(events.empty()) << events.front();
}

TEST_F(PageControlTest, ArrowKeysOnTheFocusedControlSelectTheNeighbouringTab) {
    TKQPageControl* pages = MakePages(3);
    pages->SetActivePageIndex(0);
    ShowForm();
    pages->SetFocus();
    ASSERT_TRUE(pages->Focused());
    struct Step {
        Qt::Key key;
        int page;
        std::vector<std::string> events;
    };
    // Left and Up go back, Right and Down go forward. Unlike Ctrl+Tab the arrows do not wrap: Left
    // on page 0 and Right on page 2 change nothing and raise no event.
    const std::vector<std::string> changed{"changing", "change"};
    for (const Step& step : {Step{Qt::Key_Left, 0, {}}, Step{Qt::Key_Right, 1, changed},
                             Step{Qt::Key_Down, 2, changed}, Step{Qt::Key_Right, 2, {}},
                             Step{Qt::Key_Up, 1, changed}}) {
        // Cleared before each key, so each step is checked against its own events.
        events.clear();
        QTest::keyClick(pages, step.key);
        EXPECT_EQ(pages->ActivePageIndex(), step.page) << step.key;
        EXPECT_EQ(events, step.events) << step.key;
    }
}

TEST_F(PageControlTest, FormFilesMakePagesOfTheSheetsInsideAndSetTheActivePage) {
    // The reader makes components from the class names in the file, so the classes must be
    // registered before it runs.
    RegisterControlClasses();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("TForm.xfm"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"xfm(<xform><TForm Name="frmPages">
        <TKQPageControl Name="pcOutput" Left="8" Top="8" Width="300" Height="200"
                        ActivePage="tsTwo" TabPosition="tpBottom" SkinName="Tabs(2)">
          <TKQTabSheet Name="tsOne" Caption="One" Highlighted="True"/>
          <TKQTabSheet Name="tsTwo" Caption="Two" ImageIndex="3"/>
          <TKQTabSheet Name="tsThree" Caption="Three" TabVisible="False"/>
        </TKQPageControl>
      </TForm></xform>)xfm");
    // Closing writes out what is still buffered; the reader opens the file by its path and must
    // find all of it.
    file.close();
    TForm loaded(nullptr);
    TXMLReader reader;
    ASSERT_TRUE(reader.LoadFromFile(path));
    // Fills the form that already exists here, so the components are looked up on loaded
    // afterwards.
    reader.ReadRootComponent(&loaded);
    auto* pages = dynamic_cast<TKQPageControl*>(loaded.FindComponent(QStringLiteral("pcOutput")));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->PageCount(), 3);
    EXPECT_EQ(pages->Pages(0)->Name(), QStringLiteral("tsOne"));
    EXPECT_EQ(pages->Pages(2)->Name(), QStringLiteral("tsThree"));
    // The file names tsTwo on the page control's own tag, ahead of the sheets, so the name can be
    // resolved only once the sheets inside have been made.
    EXPECT_EQ(pages->ActivePage(), pages->Pages(1));
    EXPECT_EQ(pages->TabIndex(), 1);
    // tsThree is a page but has no tab, hence three pages and two tab captions.
    EXPECT_EQ(TabNames(pages), "OneTwo");
    EXPECT_TRUE(pages->TabHighlighted(0));
    EXPECT_EQ(pages->Pages(1)->ImageIndex(), 3);
    EXPECT_EQ(pages->TabPosition(), tpBottom);
    EXPECT_EQ(pages->SkinName(), QStringLiteral("Tabs(2)"));
    EXPECT_TRUE(pages->IsSkinNameStored());
    // This name differs from the usual item "TabControl" in letter case alone; it counts as the
    // default and need not be stored.
    pages->SetSkinName(QStringLiteral("tabcontrol"));
    EXPECT_FALSE(pages->IsSkinNameStored());
}

}  // namespace
