// The memo with a frame colour: its border pixels by BorderStyle, Ctl3D and BorderColor (also
// clNone over a parent's colour), Clear before and after its window exists, and a memo made by a
// form file.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DialogsFixture.h"
#include "StockTestSupport.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQMemo.h"
#include "kqcontrols/XMLReader.h"
#include "testsupport/ScratchFolder.h"

namespace dialogstest {
namespace {

using stocktest::TPixels;
using stocktest::TTestForm;

class MemoTest : public DialogsTest {};

// The compared memos share this size, so their rings cover the same pixels.
constexpr int kWidth = 60;
constexpr int kHeight = 40;

// The colours on the ring `inset` pixels inside the memo's edge.
std::set<COLORREF> RingColours(TWinControl& memo, int inset) {
    // Paints the memo into a bitmap of its own size and collects the colours along the four edges.
    // For 60 by 40 pixels and inset 1 this covers x 1 to 58 and y 1 to 38. Corners are met twice,
    // which the set absorbs. A result with one colour means that the whole ring has that colour.
    TPixels pixels(memo.Width(), memo.Height());
    memo.PaintTo(pixels.DC(), 0, 0);
    std::set<COLORREF> colours;
    const int right = memo.Width() - 1 - inset;
    const int bottom = memo.Height() - 1 - inset;
    for (int x = inset; x <= right; ++x) {
        colours.insert(pixels.At(x, inset));
        colours.insert(pixels.At(x, bottom));
    }
    for (int y = inset; y <= bottom; ++y) {
        colours.insert(pixels.At(inset, y));
        colours.insert(pixels.At(right, y));
    }
    return colours;
}

TEST_F(MemoTest, TheMemosBorderFollowsStyleCtl3DAndBorderColor) {
    const COLORREF frame = ColorToRGB(clWindowFrame);
    const COLORREF window = ColorToRGB(clWindow);
    struct Case {
        std::string name;
        TFormBorderStyle style;
        bool ctl3D;
        TColor borderColor;
        // The outer ring and the one inside it; empty: as the platform memo draws them.
        std::set<COLORREF> outer;
        std::set<COLORREF> inner;
    };
    // In the flat look the outer ring is always the window frame colour, and BorderColor paints
    // only the inner one; with clNone the inner ring shows the memo's background. In the 3D look
    // and without a border the red must not appear, so both sets are left empty.
    const std::vector<Case> cases = {
        {"flat, red frame", bsSingle, false, clRed, {frame}, {RGB(255, 0, 0)}},
        {"flat, default frame", bsSingle, false, clWindowFrame, {frame}, {frame}},
        {"flat, no frame colour", bsSingle, false, clNone, {frame}, {window}},
        {"3D", bsSingle, true, clRed, {}, {}},
        {"no border", bsNone, false, clRed, {}, {}},
    };
    TTestForm form(200, 100);
    for (const Case& c : cases) {
        auto* memo = new TKQMemo(&form);
        memo->SetParent(&form);
        memo->SetBounds(10, 10, kWidth, kHeight);
        memo->SetBorderStyle(c.style);
        memo->SetCtl3D(c.ctl3D);
        memo->SetBorderColor(c.borderColor);
        // The reference memo gets the same parent, bounds and style but no Ctl3D or BorderColor.
        // Each memo is painted into a bitmap of its own, so it does not matter that the two lie on
        // the same spot.
        TMemo plain(nullptr);
        plain.SetParent(&form);
        plain.SetBounds(10, 10, kWidth, kHeight);
        plain.SetBorderStyle(c.style);
        // An empty expectation is replaced by what the plain memo draws, which keeps the test
        // independent of the platform's border colours.
        const std::set<COLORREF> outer = c.outer.empty() ? RingColours(plain, 0) : c.outer;
        const std::set<COLORREF> inner = c.inner.empty() ? RingColours(plain, 1) : c.inner;
        EXPECT_EQ(RingColours(*memo, 0), outer) << c.name;
        EXPECT_EQ(RingColours(*memo, 1), inner) << c.name;
        // The text lies inside both rings whatever the border.
        EXPECT_EQ(memo->Editor()->geometry(), plain.Editor()->geometry()) << c.name;
        // Deleted here and not left to its owner, the form, so that each case starts without the
        // memo of the one before.
        delete memo;
    }
}

TEST_F(MemoTest, AFlatMemoRedrawsWhenItsLookChanges) {
    TTestForm form(200, 100);
    TKQMemo memo(nullptr);
    memo.SetParent(&form);
    memo.SetBounds(10, 10, kWidth, kHeight);
    memo.SetCtl3D(false);
    memo.SetBorderColor(clNone);
    memo.SetParentColor(true);
    // Set after ParentColor, so the memo has to follow a later change of its parent. With clNone
    // the inner ring shows that background, yellow.
    form.SetColor(clYellow);
    EXPECT_EQ(RingColours(memo, 1), std::set<COLORREF>{RGB(255, 255, 0)});
    memo.SetBorderColor(clLime);
    EXPECT_EQ(RingColours(memo, 1), std::set<COLORREF>{RGB(0, 255, 0)});
    memo.SetCtl3D(true);
    // Only the absence of lime is checked, since the colours of the 3D border are the platform's.
    EXPECT_EQ(RingColours(memo, 1).count(RGB(0, 255, 0)), 0U);
}

TEST_F(MemoTest, ClearEmptiesTheMemoOnlyOnceItsWindowExists) {
    TTestForm form(200, 100);
    TKQMemo memo(nullptr);
    memo.Lines()->Add(QStringLiteral("kept"));
    // Without a parent or a request for the handle, the memo has no window yet, and the line is
    // held by the memo alone.
    ASSERT_FALSE(memo.HandleAllocated());
    memo.Clear();
    // Clear did nothing, so lines set up before the window exists survive it.
    EXPECT_EQ(memo.Lines()->Count(), 1);
    // The parent comes first because the memo's window is created inside the parent's.
    memo.SetParent(&form);
    memo.HandleNeeded();
    ASSERT_TRUE(memo.HandleAllocated());
    memo.Clear();
    EXPECT_EQ(memo.Lines()->Count(), 0);
    EXPECT_TRUE(memo.Text().isEmpty());
}

TEST_F(MemoTest, AFormFileMakesAMemoWithItsFrameColour) {
    // The reader makes controls from the class names in the file, so TKQMemo has to be registered
    // before the file is read.
    RegisterControlClasses();
    testsupport::ScratchFolder folder;
    testsupport::WriteFileBytes(folder / "memo.xfm",
                                R"(<xform><TForm Name="frmMemo" Width="300" Height="200">
             <TKQMemo Name="meoNotes" Left="8" Top="8" Width="200" Height="100"
                      BorderColor="clRed" Ctl3D="False" ReadOnly="True"
                      ScrollBars="ssVertical"/>
           </TForm></xform>)");
    TForm form(nullptr);
    TComponent* root = &form;
    ASSERT_TRUE(ReadXFormFile(QString::fromStdString((folder / "memo.xfm").string()), root));
    auto* memo = dynamic_cast<TKQMemo*>(form.FindComponent(QStringLiteral("meoNotes")));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Parent(), &form);
    EXPECT_EQ(memo->BorderColor(), clRed);
    EXPECT_FALSE(memo->Ctl3D());
    EXPECT_TRUE(memo->ReadOnly());
    EXPECT_EQ(memo->ScrollBars(), ssVertical);
    // The file sets no BorderStyle, so this also shows that the default style together with Ctl3D
    // off gives the flat border.
    EXPECT_TRUE(memo->DrawsFlatBorder());
}

}  // namespace
}  // namespace dialogstest
