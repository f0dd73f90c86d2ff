/*
 * Checks how ownership and parenthood work together when controls are destroyed, and what a
 * control without a parent may do. Owner and parent are separate links, so the tests free each
 * side first and look at what the other still holds.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <vector>

#include "vcl/Controls.h"
#include "vcltest/QtPrinters.h"
#include "vcltest/WidgetTest.h"

namespace {

using ControlsTest = vcltest::WidgetTest;

// A component that records what it hears about other components' ends.
class TListener : public TComponent {
public:
    using TComponent::TComponent;
    // Kept as addresses to compare; the components may be gone by then and must not be
    // dereferenced.
    std::vector<TComponent*> removed;

protected:
    void Notification(TComponent* component, TOperation operation) override {
        if (operation == opRemove) removed.push_back(component);
        TComponent::Notification(component, operation);
    }
};

// A form stand-in: a windowed control that shows without a parent.
class TTopLevel : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    bool ShowsWithoutParent() const override { return true; }
};

TEST_F(ControlsTest, OwnerFreedFirstTakesControlsOutOfTheirParents) {
    auto* owner = new TComponent(nullptr);
    // On the stack and without an owner, so it outlives the owner and can be asked for its
    // children afterwards.
    TTopLevel parent(nullptr);
    auto* panel = new TWinControl(owner);
    auto* label = new TGraphicControl(owner);
    panel->SetParent(&parent);
    label->SetParent(panel);
    // A QPointer turns null when its object is destroyed, which proves the deletion without
    // touching freed memory.
    QPointer<TWinControl> watchPanel(panel);

    delete owner;

    EXPECT_TRUE(watchPanel.isNull());
    EXPECT_EQ(parent.ControlCount(), 0);
}

TEST_F(ControlsTest, ParentFreedFirstDestroysChildrenAndTheirOwnerForgetsThem) {
    TListener owner(nullptr);
    auto* parent = new TTopLevel(nullptr);
    auto* child = new TWinControl(&owner);
    child->SetName("Child");
    auto* graphic = new TGraphicControl(&owner);
    child->SetParent(parent);
    graphic->SetParent(child);

    delete parent;

    EXPECT_EQ(owner.ComponentCount(), 0);
    // Names match without regard to case, so "child" would find "Child" if it were still owned.
    EXPECT_EQ(owner.FindComponent("child"), nullptr);
    // The windowless grandchild goes first (the child destroys its children), then the child.
    EXPECT_EQ(owner.removed, (std::vector<TComponent*>{graphic, child}));
}

TEST_F(ControlsTest, ControlWithoutParentIsNeverShown) {
    TWinControl control(nullptr);
    control.SetBounds(0, 0, 50, 20);
    control.Show();
    // Visible holds the wish to be shown, Showing whether it really is; asking for the first must
    // not create a handle.
    EXPECT_TRUE(control.Visible());
    EXPECT_FALSE(control.Showing());
    EXPECT_FALSE(control.isVisible());
    EXPECT_FALSE(control.HandleAllocated());
}

TEST_F(ControlsTest, HandleWithoutParentWindowRaisesInvalidOperation) {
    TWinControl control(nullptr);
    control.SetName("pnlLost");
    try {
        control.Handle();
        // Reached only when Handle does not throw.
        FAIL() << "no error";
    } catch (const EInvalidOperation& error) {
        EXPECT_EQ(error.Message(), "Control 'pnlLost' has no parent window");
    }
}

}  // namespace
