/*
 * Drives buttons, check boxes, radio buttons and scroll bars with simulated mouse, key and
 * dialog-key input as well as direct calls, then checks their state, painted pixels and events.
 * Make puts named controls on a parent, and TClicks records the name of each sender, so a test can
 * check the order of clicks as well as their number. Tests that send mouse input show the form
 * first. Tables of independent cases build a new form for each case, while the scrolling steps
 * share one bar and build on each other. Thumb positions are checked against a second bar that was
 * set straight to the expected values.
 */
#include <gtest/gtest.h>

#include "StockTestSupport.h"
#include "vcl/StdCtrls.h"
#include "vcltest/WidgetTest.h"

namespace {

using namespace stocktest;
using StockButtonsTest = vcltest::WidgetTest;
using Picture = std::vector<std::string>;

// One letter for each colour expected in a painted button, so that a whole face can be compared as
// rows of text.
const std::map<COLORREF, char> kLegend = {
    {kWhite, 'W'}, {kBlack, 'K'}, {kFace, 'F'}, {kShadow, 'S'}, {RGB(64, 64, 64), 'D'}};

// Counts the clicks of the controls it is attached to, by name.
struct TClicks {
    // Holds one entry per click in the order they came, so a control clicked twice is listed
    // twice.
    std::vector<std::string> seen;
    void Click(TObject* sender) {
        // The cast is unchecked; it holds because Attach takes only TControl objects, which are
        // components.
        seen.push_back(static_cast<TComponent*>(sender)->Name().toStdString());
    }
    // The control keeps a pointer to this object, so it must stay in place as long as clicks can
    // arrive.
    void Attach(TControl& control) { control.OnClick = TNotifyEvent(this, &TClicks::Click); }
};

template <class T>
T* Make(TWinControl& parent, const char* name, int left = 0, int top = 0) {
    // The parent is also the owner and frees the control, so the tests never delete what Make
    // returns.
    auto* control = new T(&parent);
    control->SetName(name);
    control->SetParent(&parent);
    control->SetLeft(left);
    control->SetTop(top);
    return control;
}

TEST_F(StockButtonsTest, ButtonFaceIsRaisedPressedAndFramedWhenDefault) {
    TTestForm form;
    auto* button = Make<TButton>(form, "btn");
    button->SetCaption("");
    button->SetBounds(0, 0, 7, 6);
    // Paints into a new buffer on every call, so each picture shows the button's state at that
    // moment with nothing left from the last one.
    const auto paint = [&] {
        TPixels pixels(7, 6);
        PaintInto(*button, pixels);
        return pixels.Picture(kLegend);
    };
    // White and dark grey outside, face and grey inside.
    EXPECT_EQ(paint(), (Picture{"WWWWWWD", "WFFFFSD", "WFFFFSD", "WFFFFSD", "WSSSSSD", "DDDDDDD"}));

    // The default button has a black frame around the face.
    button->SetDefault(true);
    // The frame takes one pixel on each side, so the raised edge moves inwards and the 7 x 6
    // button keeps a 5 x 4 face.
    EXPECT_EQ(paint(), (Picture{"KKKKKKK", "KWWWWDK", "KWFFSDK", "KWSSSDK", "KDDDDDK", "KKKKKKK"}));

    form.Show();
    SendMouse(button, QEvent::MouseButtonPress, QPoint(2, 2));
    EXPECT_TRUE(button->Pressed());
    // While pressed, the raised edge gives way to a plain grey line on all four sides; the black
    // frame of the default button stays.
    EXPECT_EQ(paint(), (Picture{"KKKKKKK", "KSSSSSK", "KSFFFSK", "KSFFFSK", "KSSSSSK", "KKKKKKK"}));
    // A release reports the buttons still held down afterwards, hence none.
    SendMouse(button, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::NoButton);
    EXPECT_FALSE(button->Pressed());
}

struct MouseStep {
    QEvent::Type type;
    QPoint pos;
};

// The steps are played in order on a new button; clicks is the total expected after the last one.
struct ClickCase {
    const char* what;
    std::vector<MouseStep> steps;
    int clicks;
};

TEST_F(StockButtonsTest, AButtonClicksOnAReleaseInsideAfterAPress) {
    const auto press = QEvent::MouseButtonPress;
    const auto move = QEvent::MouseMove;
    const auto release = QEvent::MouseButtonRelease;
    const auto dblclick = QEvent::MouseButtonDblClick;
    const ClickCase cases[] = {
        {"press and release", {{press, {5, 5}}, {release, {5, 5}}}, 1},
        {"release outside", {{press, {5, 5}}, {release, {80, 5}}}, 0},
        {"out and back", {{press, {5, 5}}, {move, {80, 5}}, {move, {6, 6}}, {release, {6, 6}}}, 1},
        {"release alone", {{release, {5, 5}}}, 0},
        // A quick second press is a second click, not a double click.
        {"double", {{press, {5, 5}}, {release, {5, 5}}, {dblclick, {5, 5}}, {release, {5, 5}}}, 2},
    };
    // Only where the release happens counts, provided a press came before it. In "out and back"
    // the mouse leaves to x = 80 but returns to (6, 6), so it gives 1 click, while a release at x
    // = 80 gives 0.
    for (const ClickCase& c : cases) {
        TTestForm form;
        auto* button = Make<TButton>(form, "btn", 10, 10);
        TClicks clicks;
        clicks.Attach(*button);
        form.Show();
        for (const MouseStep& step : c.steps)
            SendMouse(button, step.type, step.pos,
                      step.type == release || step.type == move ? Qt::NoButton : Qt::LeftButton);
        EXPECT_EQ(int(clicks.seen.size()), c.clicks) << c.what;
        // Holds for a release outside too: the button must come up even when it does not click.
        EXPECT_FALSE(button->Pressed()) << c.what;
    }
}

TEST_F(StockButtonsTest, SpaceClicksOnRelease) {
    TTestForm form;
    auto* button = Make<TButton>(form, "btn");
    TClicks clicks;
    clicks.Attach(*button);
    form.Show();
    // The key going down only presses the button; the click waits for the key to come up.
    SendKey(button, QEvent::KeyPress, Qt::Key_Space, " ");
    EXPECT_TRUE(button->Pressed());
    EXPECT_TRUE(clicks.seen.empty());
    SendKey(button, QEvent::KeyRelease, Qt::Key_Space, " ");
    EXPECT_EQ(clicks.seen, std::vector<std::string>{"btn"});
}

TEST_F(StockButtonsTest, DefaultAndCancelAnswerEnterAndEscape) {
    TTestForm form;
    auto* ok = Make<TButton>(form, "ok");
    auto* cancel = Make<TButton>(form, "cancel", 80);
    auto* other = Make<TButton>(form, "other", 160);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    TClicks clicks;
    // The third button is neither default nor cancel; it is attached so that a click wrongly sent
    // to it would show in the list.
    for (TButton* button : {ok, cancel, other}) clicks.Attach(*button);
    form.Show();

    // The result tells whether some control answered the key: 1 for Enter and Esc here, 0 for Tab,
    // which no button takes.
    EXPECT_EQ(form.Perform(CM_DIALOGKEY, VK_RETURN, 0), 1);
    EXPECT_EQ(form.Perform(CM_DIALOGKEY, VK_ESCAPE, 0), 1);
    EXPECT_EQ(form.Perform(CM_DIALOGKEY, VK_TAB, 0), 0);
    EXPECT_EQ(clicks.seen, (std::vector<std::string>{"ok", "cancel"}));

    // Nobody answers Enter without a default button, nor Esc without a cancel button.
    ok->SetDefault(false);
    cancel->SetCancel(false);
    EXPECT_EQ(form.Perform(CM_DIALOGKEY, VK_RETURN, 0), 0);
    EXPECT_EQ(form.Perform(CM_DIALOGKEY, VK_ESCAPE, 0), 0);
    // A disabled default button does not click.
    ok->SetDefault(true);
    ok->SetEnabled(false);
    EXPECT_EQ(form.Perform(CM_DIALOGKEY, VK_RETURN, 0), 0);
    // Still the two clicks from the first part, so none of the three later keys clicked anything.
    EXPECT_EQ(clicks.seen.size(), 2u);
}

TEST_F(StockButtonsTest, EnterTypedOnAnotherControlReachesTheDefaultButton) {
    TTestForm form;
    auto* ok = Make<TButton>(form, "ok");
    ok->SetDefault(true);
    auto* box = Make<TCheckBox>(form, "box", 0, 40);
    TClicks clicks;
    clicks.Attach(*ok);
    form.Show();
    // The key goes to the check box, which does not use Enter itself, so the click on ok shows
    // that it was passed on as a dialog key.
    Type(box, Qt::Key_Return, "\r");
    EXPECT_EQ(clicks.seen, std::vector<std::string>{"ok"});
}

TEST_F(StockButtonsTest, CheckBoxStepsThroughItsStatesAndClicksOnEveryChange) {
    struct Case {
        bool allowGrayed;
        // The states expected after each successive click, starting from an unchecked box.
        std::vector<TCheckBoxState> states;
    };
    const Case cases[] = {
        {false, {cbChecked, cbUnchecked, cbChecked}},
        {true, {cbGrayed, cbChecked, cbUnchecked, cbGrayed}},
    };
    for (const Case& c : cases) {
        TTestForm form;
        auto* box = Make<TCheckBox>(form, "box");
        box->SetAllowGrayed(c.allowGrayed);
        TClicks clicks;
        clicks.Attach(*box);
        form.Show();
        for (const TCheckBoxState expected : c.states) {
            SendMouse(box, QEvent::MouseButtonPress, QPoint(3, 3));
            SendMouse(box, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::NoButton);
            EXPECT_EQ(box->State(), expected) << "allow grayed " << c.allowGrayed;
        }
        // Every click changed the state, so there is one event for each: 3 without the grey state,
        // 4 with it.
        EXPECT_EQ(clicks.seen.size(), c.states.size());
    }
}

// Traced: the first SetChecked(true) clicks, the second changes nothing, going grey clicks, and
// SetChecked(false) clicks again, 3 in all. The last one counts although Checked() was already
// false, because the state still moves from grayed to unchecked.
TEST_F(StockButtonsTest, CheckedByTheProgramClicksOnlyOnAChange) {
    TTestForm form;
    auto* box = Make<TCheckBox>(form, "box");
    TClicks clicks;
    clicks.Attach(*box);
    box->SetChecked(true);
    box->SetChecked(true);
    box->SetState(cbGrayed);
    EXPECT_FALSE(box->Checked());
    box->SetChecked(false);
    EXPECT_EQ(clicks.seen.size(), 3u);
}

TEST_F(StockButtonsTest, RadioButtonsAreExclusiveWithinTheirParent) {
    TTestForm form;
    // Two plain containers make two separate groups: checking b1 must leave a1 alone, and checking
    // a3 must clear a1.
    auto* groupA = Make<TWinControl>(form, "groupA");
    auto* groupB = Make<TWinControl>(form, "groupB", 150);
    auto* a1 = Make<TRadioButton>(*groupA, "a1");
    auto* a2 = Make<TRadioButton>(*groupA, "a2", 0, 20);
    auto* a3 = Make<TRadioButton>(*groupA, "a3", 0, 40);
    auto* b1 = Make<TRadioButton>(*groupB, "b1");
    auto* box = Make<TCheckBox>(*groupA, "box", 0, 60);
    TClicks clicks;
    for (TRadioButton* radio : {a1, a2, a3, b1}) clicks.Attach(*radio);
    form.Show();

    a1->SetChecked(true);
    b1->SetChecked(true);
    box->SetChecked(true);
    SendMouse(a3, QEvent::MouseButtonPress, QPoint(3, 3));
    SendMouse(a3, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::NoButton);
    // Clicking the checked one again changes nothing and does not click.
    SendMouse(a3, QEvent::MouseButtonPress, QPoint(3, 3));
    SendMouse(a3, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::NoButton);

    EXPECT_FALSE(a1->Checked());
    EXPECT_FALSE(a2->Checked());
    EXPECT_TRUE(a3->Checked());
    EXPECT_TRUE(b1->Checked());
    EXPECT_TRUE(box->Checked());
    // Clearing a1 because a3 was checked raises no click for a1, and the second click on a3 adds
    // nothing.
    EXPECT_EQ(clicks.seen, (std::vector<std::string>{"a1", "b1", "a3"}));
    // Only the checked radio button is a tab stop.
    EXPECT_FALSE(a1->TabStop());
    EXPECT_TRUE(a3->TabStop());
}

struct ParamsCase {
    int pageSize;
    int position;
    int min;
    int max;
    int expectedPosition;
};

std::array<int, 4> ThumbOf(const TScrollBar& bar) {
    return Edges(bar.PartRect(TScrollBar::spThumb));
}

// Where the thumb of a bar like `bar` shows `position`.
std::array<int, 4> ThumbAt(const TScrollBar& bar, int position) {
    // The order of the calls matters. Changing the kind swaps width and height, so it comes before
    // the bounds, and a page that does not fit the range is refused, so the range comes before the
    // page size.
    TScrollBar settled(nullptr);
    settled.SetKind(bar.Kind());
    settled.SetBounds(0, 0, bar.Width(), bar.Height());
    settled.SetParams(position, bar.Min(), bar.Max());
    settled.SetPageSize(bar.PageSize());
    return ThumbOf(settled);
}

TEST_F(StockButtonsTest, ScrollBarKeepsItsPositionInsideTheRange) {
    // With a page, the highest position is max - page + 1, so that the last page ends at max: 100
    // - 10 + 1 = 91 for both 100 and 95. With page 0 or 1 it is max itself. A position below min
    // is raised to min, as 3 becomes 5 in the range 5..5.
    const ParamsCase cases[] = {
        {0, 50, 0, 100, 50},  {0, -5, 0, 100, 0}, {0, 500, 0, 100, 100}, {10, 100, 0, 100, 91},
        {10, 95, 0, 100, 91}, {0, 3, 5, 5, 5},    {1, 200, -50, 50, 50}, {20, -100, -50, 50, -50},
    };
    for (const ParamsCase& c : cases) {
        TTestForm form;
        auto* bar = Make<TScrollBar>(form, "bar");
        int changes = 0;
        struct TCounter {
            int& changes;
            void Changed(TObject*) { ++changes; }
        } counter{changes};
        bar->OnChange = TNotifyEvent(&counter, &TCounter::Changed);
        bar->SetPageSize(c.pageSize);
        bar->SetParams(c.position, c.min, c.max);
        EXPECT_EQ(bar->Position(), c.expectedPosition)
            << c.position << " in " << c.min << ".." << c.max << " page " << c.pageSize;
        // The bar starts at 0, so OnChange comes once if the position ends elsewhere and not at
        // all if it ends at 0.
        EXPECT_EQ(changes, c.expectedPosition != 0 ? 1 : 0);
        EXPECT_EQ(ThumbOf(*bar), ThumbAt(*bar, c.expectedPosition));
    }
}

TEST_F(StockButtonsTest, ScrollBarRefusesARangeItsPageDoesNotFit) {
    TTestForm form;
    auto* bar = Make<TScrollBar>(form, "bar");
    bar->SetParams(40, 0, 100);
    bar->SetPageSize(20);
    // Three refusals: min above max, a range of 0..10 for a page of 20, and a page of 500 in
    // 0..100. The values must be checked before any is stored, since all four settings are
    // compared with the old ones below.
    EXPECT_THROW(bar->SetParams(40, 10, 5), EInvalidOperation);
    EXPECT_THROW(bar->SetMax(10), EInvalidOperation);
    EXPECT_THROW(bar->SetPageSize(500), EInvalidOperation);
    EXPECT_EQ(bar->Min(), 0);
    EXPECT_EQ(bar->Max(), 100);
    EXPECT_EQ(bar->Position(), 40);
    EXPECT_EQ(bar->PageSize(), 20);
}

TEST_F(StockButtonsTest, ScrollingPassesOnScrollWhichMayMoveThePosition) {
    TTestForm form;
    auto* bar = Make<TScrollBar>(form, "bar");
    bar->SetParams(50, 0, 100);
    bar->SetSmallChange(3);
    bar->SetLargeChange(20);
    struct TLog {
        std::vector<std::pair<TScrollCode, int>> seen;
        // The position comes by reference: what the handler leaves in it is where the bar goes.
        // The log takes the proposed value before any snapping.
        void Scroll(TObject*, TScrollCode code, int& position) {
            seen.emplace_back(code, position);
            if (code == scTrack) position = position / 10 * 10;  // snaps while dragged
        }
    } log;
    bar->OnScroll = TScrollEvent(&log, &TLog::Scroll);
    struct Step {
        int key;
        TScrollCode code;
        int proposed;
        int position;
    };
    // Each step starts where the one before ended, beginning at 50, so the order of the rows
    // matters. Proposed values are already limited to the range: the third page down would reach
    // 93 + 20 = 113 and is passed as 100.
    const Step steps[] = {
        {Qt::Key_Right, scLineDown, 53, 53},    {Qt::Key_PageDown, scPageDown, 73, 73},
        {Qt::Key_PageDown, scPageDown, 93, 93}, {Qt::Key_PageDown, scPageDown, 100, 100},
        {Qt::Key_Left, scLineUp, 97, 97},       {Qt::Key_Home, scTop, 0, 0},
        {Qt::Key_End, scBottom, 100, 100},      {Qt::Key_PageUp, scPageUp, 80, 80},
        {Qt::Key_Down, scLineDown, 83, 83},     {Qt::Key_Up, scLineUp, 80, 80},
    };
    for (const Step& step : steps) {
        log.seen.clear();
        Type(bar, step.key);
        // Comparing the whole log also shows that each key raises exactly one event.
        EXPECT_EQ(log.seen, (std::vector<std::pair<TScrollCode, int>>{{step.code, step.proposed}}));
        EXPECT_EQ(bar->Position(), step.position);
        EXPECT_EQ(ThumbOf(*bar), ThumbAt(*bar, step.position));
    }
    log.seen.clear();
    // Dragging proposes 47; the handler's integer division makes it 47 / 10 * 10 = 40, and the bar
    // takes that.
    bar->Scroll(scTrack, 47);
    EXPECT_EQ(bar->Position(), 40);
}

TEST_F(StockButtonsTest, ScrollBarKindTurnsTheBar) {
    TTestForm form;
    auto* bar = Make<TScrollBar>(form, "bar");
    bar->SetBounds(0, 0, 121, 17);
    // Turning the bar swaps its sides, from 121 x 17 to 17 x 121. The arrow buttons stay 17 pixels
    // square, so the lower one starts at 121 - 17 = 104.
    bar->SetKind(sbVertical);
    EXPECT_EQ(bar->Width(), 17);
    EXPECT_EQ(bar->Height(), 121);
    EXPECT_EQ(Edges(bar->PartRect(TScrollBar::spLineUp)), (std::array<int, 4>{0, 0, 17, 17}));
    EXPECT_EQ(Edges(bar->PartRect(TScrollBar::spLineDown)), (std::array<int, 4>{0, 104, 17, 121}));
}

}  // namespace
