/*
 * Checks the base behaviour of controls: lifetime under an owner and a parent, names and captions,
 * tab order, hit testing, scroll bars and painting. Owner and parent are separate links, and the
 * first tests destroy one side to see the other forget the controls. The painting tests share a
 * small scene of windowless and windowed children, drawn into a bitmap, shown by Qt or read from
 * the form's own picture. Windowless controls have no Qt picture and are drawn by their parent, so
 * several tests change a fill without marking it, to see which areas a paint reached.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWindow>
#include <vector>

#include "GdiFixtures.h"
#include "vcl/Controls.h"
#include "vcltest/QtPrinters.h"
#include "vcltest/WidgetTest.h"

namespace {

using ControlsTest = vcltest::WidgetTest;

// A component that records what it hears about other components' ends.
class TListener : public TComponent {
public:
    using TComponent::TComponent;
    // Holds addresses for comparison; the components may be gone by the time the list is read, so
    // they must not be dereferenced.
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
    // Lets the tests show the control and ask for its handle, which a plain TWinControl without a
    // parent refuses.
    bool ShowsWithoutParent() const override { return true; }
};

TEST_F(ControlsTest, OwnerFreedFirstTakesControlsOutOfTheirParents) {
    auto* owner = new TComponent(nullptr);
    TTopLevel parent(nullptr);
    auto* panel = new TWinControl(owner);
    auto* label = new TGraphicControl(owner);
    panel->SetParent(&parent);
    label->SetParent(panel);
    // A QPointer turns null when its object is destroyed, so it can be asked after the delete,
    // unlike the raw pointer.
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
    EXPECT_EQ(owner.FindComponent("child"), nullptr);
    // The windowless grandchild goes first (the child destroys its children), then the child.
    EXPECT_EQ(owner.removed, (std::vector<TComponent*>{graphic, child}));
}

// The caption follows as long as it equals the old name. "pnlOne" becomes "pnlTwo", but "Hello"
// differs from the name and stays. While loading, the name is not copied at all, leaving the
// caption to the form file.
TEST_F(ControlsTest, ACaptionThatIsTheNameFollowsTheName) {
    TWinControl control(nullptr);
    control.SetName("pnlOne");
    EXPECT_EQ(control.Caption(), "pnlOne");
    control.SetName("pnlTwo");
    EXPECT_EQ(control.Caption(), "pnlTwo");
    control.SetCaption("Hello");
    control.SetName("pnlThree");
    EXPECT_EQ(control.Caption(), "Hello");
    TWinControl loading(nullptr);
    loading.BeginLoading();
    loading.SetName("pnlLoaded");
    EXPECT_EQ(loading.Caption(), "");
}

// Visible is what the program asked for, Showing what came of it. Without a parent the request is
// kept, but no window is made.
TEST_F(ControlsTest, ControlWithoutParentIsNeverShown) {
    TWinControl control(nullptr);
    control.SetBounds(0, 0, 50, 20);
    control.Show();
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
        FAIL() << "no error";
    } catch (const EInvalidOperation& error) {
        EXPECT_EQ(error.Message(), "Control 'pnlLost' has no parent window");
    }
}

TEST_F(ControlsTest, TabOrderIsThePlaceAmongWindowedSiblings) {
    TTopLevel form(nullptr);
    form.SetBounds(0, 0, 100, 100);
    std::vector<TWinControl*> children;
    for (const char* name : {"a", "b", "c", "d"}) {
        auto* child = new TWinControl(&form);
        child->SetName(name);
        child->SetTabStop(true);
        child->SetParent(&form);
        children.push_back(child);
    }
    auto* label = new TGraphicControl(&form);
    label->SetParent(&form);
    // From a, b, c, d this gives d, a, b, c; moving a past the end then gives d, b, c, a. The
    // windowless label takes no place in the list.
    children[3]->SetTabOrder(0);
    children[0]->SetTabOrder(99);  // past the end: last
    const auto names = [&form] {
        QStringList list;
        for (TWinControl* control : form.TabOrderList()) list << control->Name();
        return list;
    };
    EXPECT_EQ(names(), (QStringList{"d", "b", "c", "a"}));
    EXPECT_EQ(children[1]->TabOrder(), 1);
    EXPECT_EQ(TWinControl(nullptr).TabOrder(), -1);

    form.Show();
    children[2]->SetTabStop(false);
    children[1]->SetEnabled(false);
    // From d: b is disabled, c is no tab stop, so a; and backwards from d round to a.
    EXPECT_EQ(form.FindNextControl(children[3], true, true, false), children[0]);
    // The search goes round at both ends: backwards from d, the first, it comes to a, the last,
    // and forwards from a it comes back to d.
    EXPECT_EQ(form.FindNextControl(children[3], false, true, false), children[0]);
    EXPECT_EQ(form.FindNextControl(children[0], true, true, false), children[3]);
    EXPECT_EQ(form.FindNextControl(nullptr, true, false, false), children[3]);
}

TEST_F(ControlsTest, ControlAtPosFindsTheTopmostVisibleEnabledControl) {
    TTopLevel form(nullptr);
    form.SetBounds(0, 0, 100, 100);
    auto* below = new TGraphicControl(&form);
    below->SetBounds(0, 0, 50, 50);
    below->SetParent(&form);
    auto* above = new TGraphicControl(&form);
    above->SetBounds(25, 25, 50, 50);
    above->SetParent(&form);
    auto* windowed = new TWinControl(&form);
    windowed->SetBounds(60, 60, 30, 30);
    windowed->SetParent(&form);
    auto* inner = new TGraphicControl(&form);
    inner->SetBounds(5, 5, 10, 10);
    inner->SetParent(windowed);

    // The point lies in both boxes, 0 to 50 and 25 to 75. The one given its parent later lies on
    // top and is found.
    EXPECT_EQ(form.ControlAtPos({30, 30}, false), above);
    EXPECT_EQ(form.ControlAtPos({10, 10}, false), below);
    EXPECT_EQ(form.ControlAtPos({50, 50}, false), above);
    EXPECT_EQ(form.ControlAtPos({75, 75}, false), nullptr);  // right and bottom edges excluded
    EXPECT_EQ(form.ControlAtPos({70, 70}, false), above);    // windowed ones not asked for
    EXPECT_EQ(form.ControlAtPos({70, 70}, false, true), windowed);
    // Points are in the form's coordinates: 66, 66 is 6, 6 inside the windowed control, where the
    // inner box spans 5 to 15.
    EXPECT_EQ(form.ControlAtPos({66, 66}, false, true, true), inner);
    above->SetEnabled(false);
    EXPECT_EQ(form.ControlAtPos({30, 30}, false), below);
    // The second argument lets disabled controls be found. A hidden one is passed over even then,
    // as the last check shows.
    EXPECT_EQ(form.ControlAtPos({30, 30}, true), above);
    above->SetVisible(false);
    EXPECT_EQ(form.ControlAtPos({30, 30}, true), below);
}

TEST_F(ControlsTest, ScrollInfoKeepsWindowsRulesAndTakesTheBarOffTheClientArea) {
    TTopLevel form(nullptr);
    form.SetBounds(0, 0, 100, 80);
    const HWND handle = form.Handle();
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 10;
    info.nPos = 95;  // beyond the last page: clamped to 99 - 10 + 1
    EXPECT_EQ(SetScrollInfo(handle, SB_VERT, &info, true), 90);
    EXPECT_TRUE(form.ScrollBarVisible(SB_VERT));
    // The bar takes 16 of the form's 100 pixels.
    EXPECT_EQ(form.ClientWidth(), 84);
    EXPECT_EQ(GetScrollPos(handle, SB_VERT), 90);
    // Returns the position before the call, 90. The new one, -4, is raised to the range's minimum
    // and read back as 0 below.
    EXPECT_EQ(SetScrollPos(handle, SB_VERT, -4, true), 90);
    SCROLLINFO read;
    read.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(handle, SB_VERT, &read));
    EXPECT_EQ(read.nPos, 0);
    EXPECT_EQ(read.nMax, 99);
    EXPECT_EQ(read.nPage, 10u);

    // A page that holds the whole range hides the bar and gives the strip back.
    info.fMask = SIF_PAGE;
    // The mask names the page alone, so the range 0 to 99 stays. It holds 100 units, fewer than
    // the page of 200.
    info.nPage = 200;
    SetScrollInfo(handle, SB_VERT, &info, true);
    EXPECT_FALSE(form.ScrollBarVisible(SB_VERT));
    EXPECT_EQ(form.ClientWidth(), 100);
    // Neither a bar number that does not exist nor a handle that belongs to no window is accepted.
    EXPECT_FALSE(GetScrollInfo(handle, 5, &read));
    EXPECT_FALSE(GetScrollInfo(HandleFromNumber(7), SB_VERT, &read));
}

// A top-level control that logs the codes of the WM_VSCROLL messages it receives.
class TScrollLogger : public TTopLevel {
public:
    using TTopLevel::TTopLevel;
    std::vector<int> Codes;

protected:
    // The family is compared along with the number, so a message of another family that has the
    // same number is not logged. The low word of WParam carries the scroll code.
    void Dispatch(TMessage& message) override {
        if (message.Family == mfWindow && message.Msg == WM_VSCROLL)
            Codes.push_back(LOWORD(message.WParam));
        TTopLevel::Dispatch(message);
    }
};

TEST_F(ControlsTest, AReplacedBarKeepsTheScrollStateAndEveryPressThatScrolledEndsTheScroll) {
    TScrollLogger form(nullptr);
    form.SetBounds(0, 0, 100, 200);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 10;
    info.nPos = 40;
    SetScrollInfo(form.Handle(), SB_VERT, &info, true);
    QPointer<QScrollBar> previous = form.ScrollBar(SB_VERT);
    auto* replacement = new QScrollBar(Qt::Vertical);
    form.SetScrollBarWidget(SB_VERT, replacement);
    EXPECT_TRUE(previous.isNull());
    ASSERT_EQ(form.ScrollBar(SB_VERT), replacement);
    EXPECT_EQ(replacement->parentWidget(), &form);
    // Qt's maximum is the last position and not the last unit, so the range's 99 becomes 99 - 10 +
    // 1 = 90.
    EXPECT_EQ(replacement->maximum(), 90);
    EXPECT_EQ(replacement->pageStep(), 10);
    EXPECT_EQ(replacement->value(), 40);
    EXPECT_TRUE(form.ScrollBarVisible(SB_VERT));
    EXPECT_EQ(replacement->geometry(), QRect(84, 0, 16, 200));

    // A press on the bottom arrow scrolls a line; its release ends the scroll. A press that did
    // not scroll (the right button) ends nothing.
    form.Show();
    const QPoint arrow(8, 197);
    // Both buttons go through the same press and release, and the log at the end has to hold the
    // left button's two codes alone.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(arrow),
                          QPointF(replacement->mapToGlobal(arrow)), button, button, Qt::NoModifier);
        QApplication::sendEvent(replacement, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(arrow),
                            QPointF(replacement->mapToGlobal(arrow)), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(replacement, &release);
    }
    EXPECT_EQ(form.Codes, (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));

    // Null puts a plain bar back, with the state.
    form.SetScrollBarWidget(SB_VERT, nullptr);
    QScrollBar* plain = form.ScrollBar(SB_VERT);
    ASSERT_NE(plain, nullptr);
    // Still 40 after the arrow press: the press sent WM_VSCROLL, and the logger did not answer it
    // by setting a new position.
    EXPECT_EQ(plain->value(), 40);
    EXPECT_TRUE(form.ScrollBarVisible(SB_VERT));
}

TEST_F(ControlsTest, PropertiesCarryTheVclNames) {
    TWinControl control(nullptr);
    // setProperty returns true just for a property declared in the class; an unknown name would be
    // added as a dynamic property and return false.
    EXPECT_TRUE(control.setProperty("Left", 7));
    EXPECT_TRUE(control.setProperty("Caption", QString("Hello")));
    EXPECT_TRUE(control.setProperty("Align", QVariant::fromValue(alClient)));
    EXPECT_EQ(control.Left(), 7);
    EXPECT_EQ(control.Caption(), "Hello");
    EXPECT_EQ(control.Align(), alClient);
    const QMetaObject* meta = control.metaObject();
    const QMetaProperty anchors = meta->property(meta->indexOfProperty("Anchors"));
    ASSERT_TRUE(anchors.isValid());
    EXPECT_TRUE(anchors.isFlagType());
    EXPECT_EQ(anchors.enumerator().keysToValue("akLeft|akBottom"), int(akLeft | akBottom));
    const QMetaProperty align = meta->property(meta->indexOfProperty("Align"));
    EXPECT_STREQ(align.enumerator().valueToKey(alRight), "alRight");
    EXPECT_TRUE(meta->indexOfProperty("TabOrder") >= 0);
    EXPECT_TRUE(meta->indexOfProperty("OnClick") >= 0);
    auto* margins = control.property("Margins").value<TMargins*>();
    // The property hands out the control's own margins object, not a copy, so the pointers are
    // equal.
    ASSERT_EQ(margins, control.Margins());
    EXPECT_EQ(margins->Left(), 3);
}

}  // namespace

namespace {

using PaintTest = vcltest::WidgetTest;

// A TColor keeps red in its lowest byte and blue in its third, so 0x0000FF is red and 0x00FFFF,
// red with green, is yellow.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kBlue = 0xFF0000;

// A windowless control that fills itself with one colour (changed without repainting, so that a
// paint shows where it reached).
class TFillBox : public TGraphicControl {
public:
    TFillBox(TComponent* owner, TColor fill) : TGraphicControl(owner), m_fill(fill) {}
    void SetFill(TColor fill) { m_fill = fill; }

protected:
    void Paint() override {
        HBRUSH brush = CreateSolidBrush(COLORREF(m_fill));
        const TRect client = ClientRect();
        FillRect(Canvas()->Handle(), &client, brush);
        DeleteObject(brush);
    }

private:
    TColor m_fill;
};

// The form is 60 by 40. The green box covers 10 to 30 both ways, and the panel hides its right
// half from 20 on. The transparent glass lies in the top right corner, with the small yellow box
// beneath it. `form` comes first because the others need it as their owner.
struct Scene {
    TTopLevel form{nullptr};
    TFillBox* under = new TFillBox(&form, kGreen);
    TWinControl* panel = new TWinControl(&form);
    TWinControl* glass = new TWinControl(&form);
    TFillBox* behindGlass = new TFillBox(&form, kYellow);

    Scene() {
        form.SetBounds(0, 0, 60, 40);
        form.SetColor(kRed);
        under->SetBounds(10, 10, 20, 20);
        under->SetParent(&form);
        panel->SetBounds(20, 10, 20, 20);  // over the right half of `under`
        panel->SetParent(&form);
        glass->SetBounds(40, 0, 20, 20);
        glass->SetTransparent(true);
        glass->SetParent(&form);
        behindGlass->SetBounds(45, 5, 5, 5);
        behindGlass->SetParent(&form);
    }
};

struct PixelCase {
    const char* what;
    int x, y;
    COLORREF expected;
};

// Two tests read this table, one from PaintTo and one from Qt, so both ways of drawing have to
// give the same picture. The points are chosen inside one region or just past an edge: 12, 30 is
// the first row below the green box.
const std::vector<PixelCase> kScenePixels = {
    {"the form's own colour", 5, 5, RGB(255, 0, 0)},
    {"a windowless child over its parent", 12, 12, RGB(0, 255, 0)},
    {"a windowed child above a windowless one, in the classic button face", 25, 15,
     RGB(212, 208, 200)},
    {"the windowless child's bottom edge is excluded", 12, 30, RGB(255, 0, 0)},
    {"a transparent child shows its parent", 42, 2, RGB(255, 0, 0)},
    {"and its parent's windowless children", 46, 6, RGB(255, 255, 0)},
    {"below the children the form again", 5, 35, RGB(255, 0, 0)},
};

TEST_F(PaintTest, PaintToDrawsParentsWindowlessChildrenThenWindowedOnes) {
    Scene scene;
    gditest::Canvas picture(60, -40, 32);
    scene.form.PaintTo(picture.Dc(), 0, 0);
    for (const PixelCase& c : kScenePixels) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetPixel(picture.Dc(), c.x, c.y), c.expected);
    }
}

TEST_F(PaintTest, QtShowsTheSamePicture) {
    Scene scene;
    scene.form.Show();
    EXPECT_TRUE(scene.panel->isVisible());
    EXPECT_FALSE(scene.under->isVisible());  // windowless: drawn by the form, never by Qt
    const QImage shown = scene.form.grab().toImage();
    for (const PixelCase& c : kScenePixels) {
        SCOPED_TRACE(c.what);
        // QRgb and COLORREF hold red and blue in opposite places, so the parts are taken out and
        // put together again before comparing.
        const QRgb pixel = shown.pixel(c.x, c.y);
        EXPECT_EQ(RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)), c.expected);
    }
}

TEST_F(PaintTest, DrawingThroughGetDcShowsWithoutRepainting) {
    Scene scene;
    scene.form.Show();
    // Paints the form once beforehand, so that a first paint does not cover the pixel set below.
    scene.form.grab();
    const HWND handle = scene.panel->Handle();
    HDC dc = GetDC(handle);
    ASSERT_NE(dc, nullptr);
    SetPixel(dc, 1, 1, RGB(1, 2, 3));
    EXPECT_EQ(ReleaseDC(handle, dc), 1);
    EXPECT_EQ(scene.panel->grab().toImage().pixel(1, 1), qRgb(1, 2, 3));
    // The next paint paints the control again.
    EXPECT_EQ(scene.panel->grab().toImage().pixel(1, 1), qRgb(212, 208, 200));
    EXPECT_EQ(ReleaseDC(handle, nullptr), 0);
}

TEST_F(PaintTest, UpdatePaintsTheAreasMarkedDueAndLeavesTheRestAsShown) {
    Scene scene;
    // Two more windowless boxes where no windowed child covers the form.
    auto* corner = new TFillBox(&scene.form, kGreen);
    corner->SetBounds(50, 32, 6, 6);
    corner->SetParent(&scene.form);
    auto* bystander = new TFillBox(&scene.form, kGreen);
    bystander->SetBounds(2, 32, 6, 6);
    bystander->SetParent(&scene.form);
    scene.form.Show();
    // The rounds are limited so that a platform that does not expose the window can't hang the
    // test.
    for (int round = 0; round < 100 && !scene.form.windowHandle()->isExposed(); ++round)
        QApplication::processEvents();
    QApplication::processEvents();
    // What the form painted last, where Qt shows it.
    const auto painted = [&scene](int x, int y) { return GetPixel(scene.form.PaintDC(), x, y); };
    ASSERT_EQ(painted(4, 34), RGB(0, 255, 0));
    // Changes the colours without marking anything. The form's picture stays green until a paint
    // reaches a box, and a blue pixel then shows where one did.
    for (TFillBox* box : {scene.under, corner, bystander}) box->SetFill(kBlue);
    // Two windowless children marked: both are painted at once, the third is not.
    scene.under->Invalidate();
    corner->Invalidate();
    scene.form.Update();
    EXPECT_EQ(painted(12, 12), RGB(0, 0, 255));
    EXPECT_EQ(painted(52, 34), RGB(0, 0, 255));
    EXPECT_EQ(painted(4, 34), RGB(0, 255, 0));
    EXPECT_EQ(painted(5, 5), RGB(255, 0, 0));  // the form around them
    // A repaint of one child shows it; with nothing marked Update paints the whole window.
    scene.under->SetFill(kYellow);
    scene.under->Repaint();
    EXPECT_EQ(painted(12, 12), RGB(255, 255, 0));
    EXPECT_EQ(painted(4, 34), RGB(0, 255, 0));
    // The third box has been blue since SetFill but was not painted until now. That it turns blue
    // here shows that the whole window was painted.
    scene.form.Update();
    EXPECT_EQ(painted(4, 34), RGB(0, 0, 255));
    // What Qt paints from its own queue of areas is no longer due.
    scene.form.InvalidateRect(TRect{0, 30, 10, 40});
    bystander->SetFill(kGreen);
    QApplication::processEvents();
    EXPECT_EQ(painted(4, 34), RGB(0, 255, 0));
    bystander->SetFill(kYellow);
    scene.under->SetFill(kGreen);
    // Paints the whole window again, because the area marked above was used up when Qt painted it.
    // Were it still due, just that corner would be painted and the box at 12, 12 would stay
    // yellow.
    scene.form.Update();
    EXPECT_EQ(painted(4, 34), RGB(255, 255, 0));
    EXPECT_EQ(painted(12, 12), RGB(0, 255, 0));
}

// A control's picture may take the memory of a picture freed before: it still starts black.
TEST_F(PaintTest, NewPictureStartsBlackInMemoryOfAFreedOne) {
    // Each round leaves its picture white when the form ends, and the next form of the same size
    // may be given that memory. The black pixels at the start then show that it was cleared.
    for (int round = 0; round < 3; ++round) {
        TTopLevel form{nullptr};
        form.SetBounds(0, 0, 600, 500);  // above the smallest picture whose memory is kept
        HDC dc = form.PaintDC();
        EXPECT_EQ(GetPixel(dc, 599, 499), RGB(0, 0, 0)) << "round " << round;
        EXPECT_EQ(GetPixel(dc, 300, 250), RGB(0, 0, 0)) << "round " << round;
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        const RECT whole{0, 0, 600, 500};
        FillRect(dc, &whole, white);
        DeleteObject(white);
        ASSERT_EQ(GetPixel(dc, 300, 250), RGB(255, 255, 255));
    }
}

// The memory a control's picture lies in, as its device context shows it.
const void* PictureMemory(TWinControl& control) {
    // The bitmap selected into the device context tells where its pixels lie. The struct starts
    // zeroed, so a failed GetObject gives null.
    BITMAP bitmap{};
    GetObject(GetCurrentObject(control.PaintDC(), OBJ_BITMAP), sizeof(bitmap), &bitmap);
    return bitmap.bmBits;
}

// A page the program hides gives its picture's memory to the page shown in its place, which
// takes it instead of fresh memory and paints itself there; shown again, the hidden page paints
// itself whole.
TEST_F(PaintTest, HiddenPageGivesItsPictureToThePageShownInItsPlace) {
    TTopLevel form{nullptr};
    // Pages above the smallest picture whose memory is kept, of a size no other test's is.
    form.SetBounds(0, 0, 613, 487);
    auto* first = new TWinControl(&form);
    auto* second = new TWinControl(&form);
    for (const auto& [page, colour] : {std::pair{first, kGreen}, std::pair{second, kBlue}}) {
        page->SetBounds(0, 0, 613, 487);
        page->SetColor(colour);
        page->SetParent(&form);
    }
    // Hidden before the form is shown, so that the first page is the one painted at the start.
    second->SetVisible(false);
    form.Show();
    ASSERT_EQ(first->grab().toImage().pixel(300, 250), qRgb(0, 255, 0));
    const void* memory = PictureMemory(*first);

    const struct {
        const char* what;
        TWinControl* hidden;
        TWinControl* shown;
        QRgb colour;
    } turns[] = {
        {"the second page replaces the first", first, second, qRgb(0, 0, 255)},
        {"the first page comes back", second, first, qRgb(0, 255, 0)},
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.what);
        // Hiding comes first: the memory has to be free by the time the other page needs a
        // picture.
        turn.hidden->SetVisible(false);
        turn.shown->SetVisible(true);
        const QImage picture = turn.shown->grab().toImage();
        EXPECT_EQ(PictureMemory(*turn.shown), memory);
        EXPECT_EQ(picture.pixel(300, 250), turn.colour);
        // The page's last pixel, at 613 - 1 and 487 - 1, shows that the painting covered the page
        // to its corner.
        EXPECT_EQ(picture.pixel(612, 486), turn.colour);
    }
}

TEST_F(PaintTest, PrintWithoutChildrenLeavesThemOut) {
    Scene scene;
    gditest::Canvas picture(60, -40, 32);
    // PRF_CHILDREN is left out, so the windowed panel is missing. At 25, 15 the green box comes
    // into view, and at 35, 15, right of the box, the form's red. Windowless children still
    // appear, as they are part of the form's own client area.
    scene.form.Perform(WM_PRINT, WPARAM(picture.Dc()), PRF_ERASEBKGND | PRF_CLIENT);
    EXPECT_EQ(GetPixel(picture.Dc(), 25, 15), RGB(0, 255, 0));  // `under`, no panel above it
    EXPECT_EQ(GetPixel(picture.Dc(), 35, 15), RGB(255, 0, 0));
}

}  // namespace
