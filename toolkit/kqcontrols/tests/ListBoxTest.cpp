// The list box with a frame colour: its border pixels by BorderStyle, Ctl3D and BorderColor, the
// printed frame with and without the non-client part, and a list box made by a form file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListBoxFixture.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQListBox.h"
#include "kqcontrols/XMLReader.h"
#include "testsupport/ScratchFolder.h"

namespace listboxtest {
namespace {

using stocktest::TPixels;
using stocktest::TTestForm;

// Each list box whose rings are measured here has this size, so ring 0 covers x 0 to 59 and y 0 to
// 39, and ring 1 covers x 1 to 58 and y 1 to 38.
constexpr int kWidth = 60;
constexpr int kHeight = 40;

// The outer and inner ring of the list box's picture, printed with `flags`.
std::pair<std::set<COLORREF>, std::set<COLORREF>> Rings(TWinControl& box, LPARAM flags) {
    // The bitmap is as large as the control, so the ring insets count from the control's own
    // edges.
    TPixels pixels(box.Width(), box.Height());
    box.Perform(WM_PRINT, WPARAM(pixels.DC()), flags);
    return {RingColours(pixels, box.Width(), box.Height(), 0),
            RingColours(pixels, box.Width(), box.Height(), 1)};
}

// PRF_NONCLIENT is left out; the non-client test adds it row by row, so its two prints of a box
// then differ in that flag alone.
constexpr LPARAM kScreen = PRF_ERASEBKGND | PRF_CLIENT;

TEST_F(ListBoxTest, TheBorderFollowsStyleCtl3DAndBorderColor) {
    const COLORREF frame = ColorToRGB(clWindowFrame);
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF yellow = RGB(255, 255, 0);
    struct Case {
        std::string name;
        TFormBorderStyle style;
        bool ctl3D;
        TColor borderColor;
        // The outer and inner ring; empty: as the platform list box draws them.
        std::set<COLORREF> outer;
        // An empty set can stand for "as the platform" because a ring of a 60 x 40 picture holds
        // at least one colour.
        std::set<COLORREF> inner;
    };
    // Yellow is the box's own colour, so {red}, {yellow} means a frame one pixel wide. With clNone
    // the frame falls back to the window-frame colour, bsDialog acts as bsSingle, and bsNone lets
    // yellow reach the edge whatever Ctl3D says. In 3D the red is ignored and the box must match
    // the plain one.
    const std::vector<Case> cases = {
        {"flat, red frame", bsSingle, false, clRed, {red}, {yellow}},
        {"flat, default frame", bsSingle, false, clWindowFrame, {frame}, {yellow}},
        {"flat, no frame colour", bsSingle, false, clNone, {frame}, {yellow}},
        {"3D", bsSingle, true, clRed, {}, {}},
        {"other styles are single", bsDialog, false, clRed, {red}, {yellow}},
        {"no border", bsNone, false, clRed, {yellow}, {yellow}},
        {"no border, 3D", bsNone, true, clRed, {yellow}, {yellow}},
    };
    TTestForm form(200, 100);
    for (const Case& c : cases) {
        TKQListBox box(nullptr);
        box.SetParent(&form);
        box.SetBounds(10, 10, kWidth, kHeight);
        box.SetColor(clYellow);
        box.SetBorderStyle(c.style);
        box.SetCtl3D(c.ctl3D);
        box.SetBorderColor(c.borderColor);
        // A stock list box of the same size and colour, with border style and Ctl3D left at their
        // defaults, supplies the rings for the rows with empty sets.
        TListBox plain(nullptr);
        plain.SetParent(&form);
        plain.SetBounds(10, 10, kWidth, kHeight);
        plain.SetColor(clYellow);
        const auto [plainOuter, plainInner] = Rings(plain, kScreen);
        const auto [outer, inner] = Rings(box, kScreen);
        EXPECT_EQ(outer, c.outer.empty() ? plainOuter : c.outer) << c.name;
        EXPECT_EQ(inner, c.inner.empty() ? plainInner : c.inner) << c.name;
        // Keeps the 3D row meaningful: if the plain box had an all-red edge too, a frame wrongly
        // drawn in BorderColor would still match it.
        EXPECT_NE(plainOuter, std::set<COLORREF>{red}) << c.name;
    }
}

TEST_F(ListBoxTest, PrintingTheNonClientPartFramesInBorderColorAndColor) {
    struct Case {
        std::string name;
        TColor color;
        TColor borderColor;
        bool ctl3D;
        LPARAM flags;
        // The expected rings; empty: as painted on the screen.
        std::set<COLORREF> outer;
        std::set<COLORREF> inner;
    };
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF lime = RGB(0, 255, 0);
    // With PRF_NONCLIENT the outer ring takes BorderColor and the inner one Color even in 3D,
    // where the screen picture ignores BorderColor. With clNone the outer ring stays as on the
    // screen; with clWindowFrame as Color the inner one does.
    const std::vector<Case> cases = {
        {"3D, non-client", clLime, clRed, true, kScreen | PRF_NONCLIENT, {red}, {lime}},
        {"flat, non-client", clLime, clRed, false, kScreen | PRF_NONCLIENT, {red}, {lime}},
        {"client only", clLime, clRed, true, kScreen, {}, {}},
        {"no border colour", clLime, clNone, true, kScreen | PRF_NONCLIENT, {}, {lime}},
        {"window-frame colour inside",
         clWindowFrame,
         clRed,
         true,
         kScreen | PRF_NONCLIENT,
         {red},
         {}},
    };
    TTestForm form(200, 100);
    for (const Case& c : cases) {
        TKQListBox box(nullptr);
        box.SetParent(&form);
        box.SetBounds(10, 10, kWidth, kHeight);
        box.SetColor(c.color);
        box.SetCtl3D(c.ctl3D);
        box.SetBorderColor(c.borderColor);
        // Checked again after both prints, because printing must leave double buffering switched
        // on.
        box.SetDoubleBuffered(true);
        // The reference is the same box printed first with the screen flags, so an empty set means
        // the row's flags change nothing on that ring.
        const auto [screenOuter, screenInner] = Rings(box, kScreen);
        const auto [outer, inner] = Rings(box, c.flags);
        EXPECT_EQ(outer, c.outer.empty() ? screenOuter : c.outer) << c.name;
        EXPECT_EQ(inner, c.inner.empty() ? screenInner : c.inner) << c.name;
        EXPECT_TRUE(box.DoubleBuffered()) << c.name;
    }
}

TEST_F(ListBoxTest, AHiddenListBoxPrintsItsFrameOnlyWhenVisibilityIsNotAsked) {
    TTestForm form(200, 100);
    TKQListBox box(nullptr);
    box.SetParent(&form);
    box.SetBounds(10, 10, kWidth, kHeight);
    box.SetBorderColor(clRed);
    box.SetVisible(false);
    TPixels pixels(kWidth, kHeight);
    box.Perform(WM_PRINTCLIENT, WPARAM(pixels.DC()), PRF_CLIENT | PRF_NONCLIENT);
    EXPECT_EQ(RingColours(pixels, kWidth, kHeight, 0), std::set<COLORREF>{RGB(255, 0, 0)});
    // A second bitmap, so that red left by the first print cannot be taken for a frame drawn by
    // this one.
    TPixels checked(kWidth, kHeight);
    box.Perform(WM_PRINTCLIENT, WPARAM(checked.DC()),
                PRF_CLIENT | PRF_NONCLIENT | PRF_CHECKVISIBLE);
    EXPECT_EQ(RingColours(checked, kWidth, kHeight, 0).count(RGB(255, 0, 0)), 0U);
}

TEST_F(ListBoxTest, TheFrameRedrawsWhenItsLookChanges) {
    TTestForm form(200, 100);
    TKQListBox box(nullptr);
    box.SetParent(&form);
    box.SetBounds(10, 10, kWidth, kHeight);
    box.SetCtl3D(false);
    // Each call paints into a new bitmap, so the ring shows only what this WM_PAINT drew with the
    // current properties.
    const auto outerRing = [&box] {
        TPixels pixels(kWidth, kHeight);
        box.Perform(WM_PAINT, WPARAM(pixels.DC()), 0);
        return RingColours(pixels, kWidth, kHeight, 0);
    };
    box.SetBorderColor(clLime);
    EXPECT_EQ(outerRing(), std::set<COLORREF>{RGB(0, 255, 0)});
    // Back in 3D the border colour no longer applies, so no lime pixel may remain on the outer
    // ring.
    box.SetCtl3D(true);
    EXPECT_EQ(outerRing().count(RGB(0, 255, 0)), 0U);
}

TEST_F(ListBoxTest, AFormFileMakesAListBoxWithItsFrame) {
    // Must come before the read, which has to make a TKQListBox from the class name in the file.
    RegisterControlClasses();
    testsupport::ScratchFolder folder;
    testsupport::WriteFileBytes(folder / "list.xfm",
                                R"(<xform><TForm Name="frmList" Width="300" Height="200">
             <TKQListBox Name="lstCountries" Left="8" Top="8" Width="200" Height="100"
                         BorderColor="clRed" BorderStyle="bsSingle" Ctl3D="False"/>
           </TForm></xform>)");
    TForm form(nullptr);
    TComponent* root = &form;
    ASSERT_TRUE(ReadXFormFile(QString::fromStdString((folder / "list.xfm").string()), root));
    auto* box = dynamic_cast<TKQListBox*>(form.FindComponent(QStringLiteral("lstCountries")));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Parent(), &form);
    EXPECT_EQ(box->BorderColor(), clRed);
    // Holds because the file gives both bsSingle and Ctl3D="False"; a 3D box would not use the
    // flat frame.
    EXPECT_TRUE(box->DrawsFlatBorder());
}

}  // namespace
}  // namespace listboxtest
