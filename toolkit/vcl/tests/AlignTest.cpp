#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "vcl/Controls.h"
#include "vcltest/WidgetTest.h"

namespace {

using AlignTest = vcltest::WidgetTest;

struct Bounds {
    int left, top, width, height;
    bool operator==(const Bounds&) const = default;
};

void PrintTo(const Bounds& b, std::ostream* out) {
    *out << "(" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << ")";
}

Bounds BoundsOf(const TControl* control) {
    return {control->Left(), control->Top(), control->Width(), control->Height()};
}

// A child as a case lists it: inserted in this order with these bounds, then aligned.
struct ChildSpec {
    TAlign align;
    Bounds bounds;
    bool visible = true;
    int margin = -1;   // >= 0: AlignWithMargins with this margin on every edge
    int maxWidth = 0;  // constraints, 0 for none
    int minWidth = 0;
    int maxHeight = 0;
    bool windowed = true;
};

struct AlignCase {
    const char* name;
    int padding;
    std::vector<ChildSpec> children;
    std::vector<Bounds> expected;
};

// A 200 x 100 parent with the children inserted one by one (each insertion aligns).
std::vector<Bounds> Arrange(const AlignCase& alignCase) {
    TWinControl parent(nullptr);
    parent.SetBounds(0, 0, 200, 100);
    parent.Padding()->SetBounds(alignCase.padding, alignCase.padding, alignCase.padding,
                                alignCase.padding);
    std::vector<TControl*> children;
    for (const ChildSpec& spec : alignCase.children) {
        TControl* child = spec.windowed ? static_cast<TControl*>(new TWinControl(&parent))
                                        : new TGraphicControl(&parent);
        child->SetBounds(spec.bounds.left, spec.bounds.top, spec.bounds.width, spec.bounds.height);
        child->SetVisible(spec.visible);
        if (spec.margin >= 0) {
            child->Margins()->SetBounds(spec.margin, spec.margin, spec.margin, spec.margin);
            child->SetAlignWithMargins(true);
        }
        child->Constraints()->SetMaxWidth(spec.maxWidth);
        child->Constraints()->SetMinWidth(spec.minWidth);
        child->Constraints()->SetMaxHeight(spec.maxHeight);
        child->SetAlign(spec.align);
        child->SetParent(&parent);
        children.push_back(child);
    }
    std::vector<Bounds> result;
    for (const TControl* child : children) result.push_back(BoundsOf(child));
    return result;
}

TEST_F(AlignTest, ChildrenTakeTheirEdgesByTheVclRules) {
    const std::vector<AlignCase> cases = {
        {"each edge, then the client gets the rest",
         0,
         {{alTop, {0, 0, 10, 10}},
          {alBottom, {0, 0, 10, 20}},
          {alLeft, {0, 0, 30, 10}},
          {alRight, {0, 0, 40, 10}},
          {alClient, {0, 0, 10, 10}}},
         {{0, 0, 200, 10},
          {0, 80, 200, 20},
          {0, 10, 30, 70},
          {160, 10, 40, 70},
          {30, 10, 130, 70}}},
        // A tie of Top: the control being aligned (the one just inserted) stays first.
        {"top tie goes to the control being aligned",
         0,
         {{alTop, {0, 0, 10, 10}}, {alTop, {0, 0, 10, 20}}},
         {{0, 20, 200, 10}, {0, 0, 200, 20}}},
        // The newcomer's Top 50 is below the first one's 0, so it follows it.
        {"top order by Top",
         0,
         {{alTop, {0, 0, 10, 10}}, {alTop, {0, 50, 10, 20}}},
         {{0, 0, 200, 10}, {0, 10, 200, 20}}},
        // The first sits at the bottom (bottom edge 100); the newcomer's bottom edge (20) is not
        // at or below it, so the first keeps the edge and the newcomer goes above it.
        {"bottom order by bottom edge",
         0,
         {{alBottom, {0, 0, 10, 10}}, {alBottom, {0, 0, 10, 20}}},
         {{0, 90, 200, 10}, {0, 70, 200, 20}}},
        // A bottom edge at or below the aligned control's goes before it, so on a tie the
        // other control keeps the outer place.
        {"bottom tie puts the other control outside",
         0,
         {{alBottom, {0, 0, 10, 10}}, {alBottom, {0, 90, 10, 10}}},
         {{0, 90, 200, 10}, {0, 80, 200, 10}}},
        {"right order by right edge",
         0,
         {{alRight, {0, 0, 30, 10}}, {alRight, {0, 0, 20, 10}}},
         {{170, 0, 30, 100}, {150, 0, 20, 100}}},
        {"left order by Left",
         0,
         {{alLeft, {100, 0, 30, 10}}, {alLeft, {0, 0, 20, 10}}},
         {{20, 0, 30, 100}, {0, 0, 20, 100}}},
        {"invisible controls take no space",
         0,
         {{alTop, {0, 0, 10, 10}, false}, {alClient, {0, 0, 10, 10}}},
         {{0, 0, 10, 10}, {0, 0, 200, 100}}},
        {"margins are part of the aligned control",
         0,
         {{alTop, {0, 0, 10, 10}, true, 3}, {alClient, {0, 0, 10, 10}}},
         {{3, 3, 194, 10}, {0, 16, 200, 84}}},
        {"padding shrinks the area",
         5,
         {{alLeft, {0, 0, 20, 10}}, {alClient, {0, 0, 10, 10}}},
         {{5, 5, 20, 90}, {25, 5, 170, 90}}},
        {"constraints clamp an aligned control and the rest follows its real size",
         0,
         {{alLeft, {0, 0, 10, 10}, true, -1, 0, 50}, {alClient, {0, 0, 10, 10}, true, -1, 100}},
         {{0, 0, 50, 100}, {50, 0, 100, 100}}},
        {"windowless controls align like windowed ones",
         0,
         {{alTop, {0, 0, 10, 15}, true, -1, 0, 0, 0, false}, {alClient, {0, 0, 10, 10}}},
         {{0, 0, 200, 15}, {0, 15, 200, 85}}},
    };
    for (const AlignCase& alignCase : cases) {
        SCOPED_TRACE(alignCase.name);
        EXPECT_EQ(Arrange(alignCase), alignCase.expected);
    }
}

struct AnchorCase {
    const char* name;
    TAnchors anchors;
    Bounds bounds;
    Bounds expected;
};

TEST_F(AlignTest, AnchorsFollowTheParentsNewClientSize) {
    // The parent goes from 200 x 100 to 300 x 150.
    const std::vector<AnchorCase> cases = {
        {"left top keeps its place", TAnchors(akLeft) | akTop, {20, 10, 50, 20}, {20, 10, 50, 20}},
        {"left right stretches",
         TAnchors(akLeft) | akTop | akRight,
         {20, 10, 50, 20},
         {20, 10, 150, 20}},
        {"right keeps its distance",
         TAnchors(akTop) | akRight,
         {20, 10, 50, 20},
         {120, 10, 50, 20}},
        {"top bottom stretches",
         TAnchors(akLeft) | akTop | akBottom,
         {20, 10, 50, 20},
         {20, 10, 50, 70}},
        {"bottom keeps its distance",
         TAnchors(akLeft) | akBottom,
         {20, 10, 50, 20},
         {20, 60, 50, 20}},
        // Centre (20 + 25) * 300 / 200 = 67.5, rounded away from zero to 68, less 25.
        {"no horizontal anchor keeps the centre proportional",
         TAnchors(akTop),
         {20, 10, 50, 20},
         {43, 10, 50, 20}},
        // Width 51: 51 div 2 = 25 on both sides of the formula.
        {"odd width halves by integer division",
         TAnchors(akTop),
         {20, 10, 51, 20},
         {43, 10, 51, 20}},
        {"no anchor at all keeps both centres", TAnchors(), {20, 10, 50, 20}, {43, 20, 50, 20}},
    };
    for (const AnchorCase& anchorCase : cases) {
        SCOPED_TRACE(anchorCase.name);
        TWinControl parent(nullptr);
        parent.SetBounds(0, 0, 200, 100);
        auto* child = new TWinControl(&parent);
        child->SetParent(&parent);
        child->SetAnchors(anchorCase.anchors);
        child->SetBounds(anchorCase.bounds.left, anchorCase.bounds.top, anchorCase.bounds.width,
                         anchorCase.bounds.height);
        parent.SetBounds(0, 0, 300, 150);
        EXPECT_EQ(BoundsOf(child), anchorCase.expected);
    }
}

// A control a form file made follows its anchors from the end of loading, before any window
// exists: a dialog that shrinks itself before it first shows keeps its buttons inside.
TEST_F(AlignTest, AControlLoadedFromAFileFollowsItsAnchorsBeforeItsParentHasAWindow) {
    TWinControl parent(nullptr);
    parent.SetBounds(0, 0, 200, 100);
    auto* child = new TWinControl(&parent);
    child->BeginLoading();
    child->SetParent(&parent);
    child->SetAnchors(TAnchors(akRight) | akBottom);
    child->SetBounds(120, 70, 50, 20);
    child->Loaded();
    parent.SetBounds(0, 0, 180, 80);
    EXPECT_FALSE(parent.HandleAllocated());
    EXPECT_EQ(BoundsOf(child), (Bounds{100, 50, 50, 20}));
}

TEST_F(AlignTest, AnchorsMeasureFromTheLastBoundsSetOutsideAlignment) {
    TWinControl parent(nullptr);
    parent.SetBounds(0, 0, 200, 100);
    auto* child = new TWinControl(&parent);
    child->SetParent(&parent);
    child->SetAnchors(TAnchors(akTop) | akRight);
    child->SetBounds(150, 0, 40, 10);  // 10 from the right edge
    parent.SetWidth(300);
    EXPECT_EQ(child->Left(), 250);
    child->SetLeft(200);  // now 60 from the right edge of 300
    parent.SetWidth(100);
    EXPECT_EQ(child->Left(), 0);
    parent.SetWidth(300);
    EXPECT_EQ(child->Left(), 200);
}

// Counts the alignment passes that reach it.
class TCountingParent : public TWinControl {
public:
    using TWinControl::TWinControl;
    int passes = 0;

protected:
    void AlignControls(TControl* control, TRect& rect) override {
        ++passes;
        TWinControl::AlignControls(control, rect);
    }
};

TEST_F(AlignTest, DisabledAlignmentRunsOnePassWhenEnabledAgain) {
    TCountingParent parent(nullptr);
    parent.SetBounds(0, 0, 200, 100);
    parent.passes = 0;
    parent.DisableAlign();
    parent.DisableAlign();
    std::vector<TWinControl*> children;
    for (int i = 0; i < 3; ++i) {
        auto* child = new TWinControl(&parent);
        child->SetParent(&parent);
        child->SetBounds(0, 0, 10, 10 + i);
        child->SetAlign(alTop);
        children.push_back(child);
    }
    parent.SetHeight(120);
    parent.EnableAlign();
    EXPECT_EQ(parent.passes, 0);
    EXPECT_EQ(children[0]->Width(), 10);
    parent.EnableAlign();
    EXPECT_EQ(parent.passes, 1);
    // A pass for the whole parent has no control first: ties keep the insertion order.
    EXPECT_EQ(BoundsOf(children[0]), (Bounds{0, 0, 200, 10}));
    EXPECT_EQ(BoundsOf(children[1]), (Bounds{0, 10, 200, 11}));
    EXPECT_EQ(BoundsOf(children[2]), (Bounds{0, 21, 200, 12}));
    parent.EnableAlign();  // unbalanced: nothing happens
    EXPECT_EQ(parent.passes, 1);
}

TEST_F(AlignTest, ConstraintsClampEverySetBounds) {
    TWinControl control(nullptr);
    control.Constraints()->SetMinWidth(30);
    control.Constraints()->SetMaxWidth(80);
    control.Constraints()->SetMaxHeight(40);
    const std::vector<std::pair<Bounds, Bounds>> cases = {
        {{0, 0, 10, 10}, {0, 0, 30, 10}},
        {{5, 6, 100, 100}, {5, 6, 80, 40}},
        {{0, 0, 50, 20}, {0, 0, 50, 20}},
        {{0, 0, -5, -5}, {0, 0, 30, 0}},
    };
    for (const auto& [asked, expected] : cases) {
        control.SetBounds(asked.left, asked.top, asked.width, asked.height);
        EXPECT_EQ(BoundsOf(&control), expected);
    }
    // A new limit applies to the present size at once; a minimum above the maximum lifts it.
    control.SetBounds(0, 0, 50, 20);
    control.Constraints()->SetMinWidth(90);
    EXPECT_EQ(control.Constraints()->MaxWidth(), 90);
    EXPECT_EQ(control.Width(), 90);
}

TEST_F(AlignTest, AutoSizeFitsTheChildrenAndPadding) {
    TWinControl parent(nullptr);
    parent.Padding()->SetBounds(0, 0, 4, 6);
    auto* child = new TWinControl(&parent);
    child->SetBounds(10, 20, 30, 40);
    child->SetParent(&parent);
    auto* hidden = new TGraphicControl(&parent);
    hidden->SetBounds(0, 0, 500, 500);
    hidden->SetVisible(false);
    hidden->SetParent(&parent);
    parent.SetAutoSize(true);
    EXPECT_EQ(BoundsOf(&parent), (Bounds{0, 0, 44, 66}));
    child->SetWidth(60);
    EXPECT_EQ(parent.Width(), 74);
}

}  // namespace
