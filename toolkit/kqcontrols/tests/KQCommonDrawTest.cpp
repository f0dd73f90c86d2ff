// The toolkit's drawing helpers, pixel by pixel: frames of any pen width, two-colour borders,
// focus rectangles, the classic check box and push button, the design-time frame, icon sizes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ImagingFixtures.h"
#include "kqcontrols/KQCommon.h"
#include "vcltest/WidgetTest.h"

namespace {

using imagingtest::Section;

constexpr COLORREF kBackground = RGB(255, 255, 255);
// Fills the sections of the button tests, where a pixel that still reads magenta is one the
// drawing left alone.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A picture written as rows of characters, each standing for the colour `colours` gives it.
using Picture = std::vector<std::string>;

// Turns the section into text, one character a pixel and one line a row, so that a failed
// comparison shows both pictures. GetPixel reads from the top row down whatever the section's row
// order. A colour missing from `colours` becomes '?', which no expected picture contains, so an
// unexpected colour can't go unnoticed.
std::string Drawn(const Section& section, const std::map<char, COLORREF>& colours) {
    std::string rows;
    for (int y = 0; y < section.Height(); ++y) {
        for (int x = 0; x < section.Width(); ++x) {
            const COLORREF pixel = GetPixel(section.Dc(), x, y);
            char name = '?';
            for (const auto& [character, colour] : colours)
                if (colour == pixel) name = character;
            rows += name;
        }
        rows += '\n';
    }
    return rows;
}

// Ends each row with a newline, the last one included, to give the same text layout as Drawn.
std::string Joined(const Picture& picture) {
    std::string rows;
    for (const std::string& row : picture) rows += row + '\n';
    return rows;
}

// Rows from the top, each from left to right. Two results can be compared directly if their
// sections have the same size.
std::vector<COLORREF> AllPixels(const Section& section) {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < section.Height(); ++y)
        for (int x = 0; x < section.Width(); ++x) pixels.push_back(GetPixel(section.Dc(), x, y));
    return pixels;
}

// COLORREF holds red in the low byte while a 32-bit section holds blue there, so the channels are
// put together anew: RGB(1, 2, 3) is stored as 0x010203. It writes to the section's memory,
// without a brush or other context state. The shifts assume the default depth of 32 bits.
void Clear(Section& section, COLORREF colour) {
    section.Fill(std::uint32_t(GetRValue(colour)) << 16 | std::uint32_t(GetGValue(colour)) << 8 |
                 GetBValue(colour));
}

// One outline to draw: the pen width, whether the corners are rounded, and the 14 x 12 picture it
// must give, with '#' for the frame and '.' for untouched background.
struct FrameCase {
    int width;
    bool rounded;
    Picture expected;
};

// Outlines of (1, 1, 13, 11) in a 14 x 12 picture: the outer edge is the rectangle whatever the
// width; rounded ones leave their corners out.
const FrameCase kFrames[] = {
    {1,
     false,
     {"..............", ".############.", ".#..........#.", ".#..........#.", ".#..........#.",
      ".#..........#.", ".#..........#.", ".#..........#.", ".#..........#.", ".#..........#.",
      ".############.", ".............."}},
    {2,
     false,
     {"..............", ".############.", ".############.", ".##........##.", ".##........##.",
      ".##........##.", ".##........##.", ".##........##.", ".##........##.", ".############.",
      ".############.", ".............."}},
    {3,
     false,
     {"..............", ".############.", ".############.", ".############.", ".###......###.",
      ".###......###.", ".###......###.", ".###......###.", ".############.", ".############.",
      ".############.", ".............."}},
    {4,
     false,
     {"..............", ".############.", ".############.", ".############.", ".############.",
      ".####....####.", ".####....####.", ".############.", ".############.", ".############.",
      ".############.", ".............."}},
    // Rounded: the 5 x 5 corners are those of the pen's centre line, so a wider pen's outer
    // corners grow with it (6, 7 and 8 pixels).
    {1,
     true,
     {"..............", "..##########..", ".#..........#.", ".#..........#.", ".#..........#.",
      ".#..........#.", ".#..........#.", ".#..........#.", ".#..........#.", ".#..........#.",
      "..##########..", ".............."}},
    {2,
     true,
     {"..............", "..##########..", ".############.", ".##........##.", ".##........##.",
      ".##........##.", ".##........##.", ".##........##.", ".##........##.", ".############.",
      "..##########..", ".............."}},
    {3,
     true,
     {"..............", "...########...", "..##########..", ".############.", ".###......###.",
      ".###......###.", ".###......###.", ".###......###.", ".############.", "..##########..",
      "...########...", ".............."}},
    {4,
     true,
     {"..............", "...########...", "..##########..", ".############.", ".############.",
      ".####....####.", ".####....####.", ".############.", ".############.", "..##########..",
      "...########...", ".............."}},
};

TEST(DrawFrameRect, TheOutlineLiesInsideTheRectangleForEveryWidth) {
    for (const FrameCase& frame : kFrames) {
        SCOPED_TRACE(testing::Message()
                     << "width " << frame.width << (frame.rounded ? " rounded" : ""));
        // The negative height asks for a top-down section. Drawn would read the same picture from
        // a bottom-up one.
        Section section(14, -12);
        Clear(section, kBackground);
        TCanvas canvas(section.Dc());
        // Without the clear brush the rectangle's inside would be filled, and the '.' pixels
        // within the frame would be lost.
        canvas.Brush().SetStyle(bsClear);
        DrawFrameRect(&canvas, TRect{1, 1, 13, 11}, frame.width, frame.rounded, clRed);
        EXPECT_EQ(Drawn(section, {{'.', kBackground}, {'#', RGB(255, 0, 0)}}),
                  Joined(frame.expected));
        // The helper sets the canvas pen and leaves it that way: width and colour are still those
        // of the frame afterwards. A caller that needs its old pen has to save it first.
        EXPECT_EQ(canvas.Pen().Width(), frame.width);
        EXPECT_EQ(canvas.Pen().Color(), clRed);
    }
}

TEST(DrawFrameRect, TheCanvasBrushFillsTheInside) {
    Section section(8, -6);
    Clear(section, kBackground);
    TCanvas canvas(section.Dc());
    // A dotted pen must not show in the frame. The helper switches it to solid, and the last check
    // shows that it stays solid after the call.
    canvas.Pen().SetStyle(psDot);
    canvas.Brush().SetColor(clBlue);
    // A frame 2 pixels wide in an 8 x 6 rectangle leaves 4 x 2 pixels inside, and these take the
    // blue of the canvas brush.
    DrawFrameRect(&canvas, TRect{0, 0, 8, 6}, 2, false, clLime);
    EXPECT_EQ(Drawn(section, {{'#', RGB(0, 255, 0)}, {'b', RGB(0, 0, 255)}}),
              Joined({"########", "########", "##bbbb##", "##bbbb##", "########", "########"}));
    EXPECT_EQ(canvas.Pen().Style(), psSolid);
}

TEST(DrawBorderColors, FramesInTwoColoursWithAnInnerHighlight) {
    // `inner` and `outer` colour the two nested frames; `highlight` asks for a second line in the
    // inner colour, just inside the inner frame along the top and left edges.
    struct BorderCase {
        const char* what;
        TColor inner;
        bool highlight;
        TColor outer;
        Picture expected;
    };
    // The outer frame runs along the rectangle's edge and the inner one a pixel further in. The
    // inner frame keeps that place when the outer colour is clNone, so a free margin remains. An
    // inner colour of clWindowFrame leaves out the highlight together with the inner frame.
    const BorderCase cases[] = {
        {"both colours with the highlight",
         clBlue,
         true,
         clBtnShadow,
         {"oooooooooo", "oiiiiiiiio", "oiiiiiiiio", "oii.....io", "oii.....io", "oii.....io",
          "oiiiiiiiio", "oooooooooo"}},
        {"both colours",
         clBlue,
         false,
         clBtnShadow,
         {"oooooooooo", "oiiiiiiiio", "oi......io", "oi......io", "oi......io", "oi......io",
          "oiiiiiiiio", "oooooooooo"}},
        {"no outer colour",
         clBlue,
         true,
         clNone,
         {"..........", ".iiiiiiii.", ".iiiiiiii.", ".ii.....i.", ".ii.....i.", ".ii.....i.",
          ".iiiiiiii.", ".........."}},
        {"the window frame colour draws no inner frame",
         clWindowFrame,
         true,
         clBtnShadow,
         {"oooooooooo", "o........o", "o........o", "o........o", "o........o", "o........o",
          "o........o", "oooooooooo"}},
        {"no colours",
         clNone,
         true,
         clNone,
         {"..........", "..........", "..........", "..........", "..........", "..........",
          "..........", ".........."}},
    };
    for (const BorderCase& border : cases) {
        SCOPED_TRACE(border.what);
        Section section(10, -8);
        Clear(section, kBackground);
        DrawBorderColors(section.Dc(), TRect{0, 0, 10, 8}, border.inner, border.highlight,
                         border.outer);
        // The letters stand for resolved colours: clBtnShadow must come out as the classic grey of
        // 128, 128, 128. Inner frame and highlight share a letter because they share a colour.
        EXPECT_EQ(
            Drawn(section, {{'.', kBackground}, {'o', RGB(128, 128, 128)}, {'i', RGB(0, 0, 255)}}),
            Joined(border.expected));
    }
}

TEST(DrawFocusRectEx, InvertsTheDottedFrameAndKeepsTheContextsColours) {
    Section section(6, -4);
    Clear(section, kBackground);
    // Two unusual colours, set so that the test can tell whether the helper puts the context's own
    // colours back. They must not tint the dots either, which come out as plain inverted white.
    SetBkColor(section.Dc(), RGB(1, 2, 3));
    SetTextColor(section.Dc(), RGB(4, 5, 6));
    DrawFocusRectEx(section.Dc(), TRect{0, 0, 6, 4});
    // The dots fall on the edge pixels whose x + y is even, such as (0, 0), (5, 1) and (1, 3), so
    // the pattern runs on around the corners.
    EXPECT_EQ(Drawn(section, {{'.', kBackground}, {'x', RGB(0, 0, 0)}}),
              Joined({"x.x.x.", ".....x", "x.....", ".x.x.x"}));
    EXPECT_EQ(GetBkColor(section.Dc()), RGB(1, 2, 3));
    EXPECT_EQ(GetTextColor(section.Dc()), RGB(4, 5, 6));
    // Through a canvas, a second time: the frame is gone again.
    TCanvas canvas(section.Dc());
    // Inverting the same pixels twice restores them. Code that shows and hides a focus frame this
    // way must therefore pair its calls with the same rectangle, or dots are left behind.
    DrawFocusRectEx(&canvas, TRect{0, 0, 6, 4});
    EXPECT_EQ(Drawn(section, {{'.', kBackground}}),
              Joined({"......", "......", "......", "......"}));
}

// What the classic frame control draws in a fresh 17 x 15 picture.
std::vector<COLORREF> FrameControlPixels(UINT state) {
    Section section(17, -15);
    Clear(section, kMagenta);
    RECT rect{0, 0, 17, 15};
    DrawFrameControl(section.Dc(), &rect, DFC_BUTTON, state);
    return AllPixels(section);
}

TEST(ClassicButtons, CheckBoxGlyphsPickTheFrameControlState) {
    struct CheckCase {
        // The first five are the helper's arguments in order; `state` is the frame control state
        // they must amount to.
        bool transparent, checked, pressed, hot, enabled;
        UINT state;
    };
    // Checked, pressed, disabled and transparent each add their own flag. Hot adds none: the
    // second and third rows differ in it and expect the same state.
    const CheckCase cases[] = {
        {false, false, false, false, true, DFCS_BUTTONCHECK},
        {false, true, false, false, true, DFCS_BUTTONCHECK | DFCS_CHECKED},
        {false, true, false, true, true, DFCS_BUTTONCHECK | DFCS_CHECKED},
        {false, false, true, true, true, DFCS_BUTTONCHECK | DFCS_PUSHED},
        {false, true, false, false, false, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE},
        {false, false, false, false, false, DFCS_BUTTONCHECK | DFCS_INACTIVE},
        {true, true, false, false, true, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_TRANSPARENT},
    };
    for (const CheckCase& check : cases) {
        SCOPED_TRACE(testing::Message() << "state " << std::hex << check.state);
        Section section(17, -15);
        Clear(section, kMagenta);
        // With a null first argument the glyph has to match DrawFrameControl pixel for pixel, so
        // the whole section is compared, including what lies around the box.
        DrawCheckBoxGlyph(nullptr, section.Dc(), TRect{0, 0, 17, 15}, check.transparent,
                          check.checked, check.pressed, check.hot, check.enabled);
        EXPECT_EQ(AllPixels(section), FrameControlPixels(check.state));
    }
    // A transparent box keeps what was under its well (the well starts at (4, 3)).
    Section section(17, -15);
    Clear(section, kMagenta);
    DrawCheckBoxGlyph(nullptr, section.Dc(), TRect{0, 0, 17, 15}, true, false, false, false, true);
    // (6, 6) lies inside the well and still shows the magenta, while (2, 1) is the grey of the
    // box's edge. Together they show that the box was drawn and just its well left open.
    EXPECT_EQ(GetPixel(section.Dc(), 6, 6), kMagenta);
    EXPECT_EQ(GetPixel(section.Dc(), 2, 1), RGB(128, 128, 128));
}

TEST(ClassicButtons, PushButtonFramesPickTheFrameControlState) {
    struct PushCase {
        // More arguments than the classic frame can express: the second row below sets isDefault,
        // focused and hot at once and still expects the plain DFCS_BUTTONPUSH.
        bool transparent, isDefault, focused, pressed, hot, enabled;
        UINT state;
    };
    const PushCase cases[] = {
        {false, false, false, false, false, true, DFCS_BUTTONPUSH},
        {false, true, true, false, true, true, DFCS_BUTTONPUSH},
        {false, false, false, true, false, true, DFCS_BUTTONPUSH | DFCS_PUSHED},
        {false, false, false, false, false, false, DFCS_BUTTONPUSH | DFCS_INACTIVE},
        {true, false, false, false, false, true, DFCS_BUTTONPUSH | DFCS_TRANSPARENT},
        {true, false, false, true, false, true, DFCS_BUTTONPUSH | DFCS_PUSHED | DFCS_TRANSPARENT},
    };
    for (const PushCase& push : cases) {
        SCOPED_TRACE(testing::Message() << "state " << std::hex << push.state);
        Section section(17, -15);
        Clear(section, kMagenta);
        // The comparison covers the whole 17 x 15 section, so a default or focus frame added
        // around the button would make the second case fail.
        DrawPushButtonFrame(nullptr, section.Dc(), TRect{0, 0, 17, 15}, push.transparent,
                            push.isDefault, push.focused, push.pressed, push.hot, push.enabled);
        EXPECT_EQ(AllPixels(section), FrameControlPixels(push.state));
    }
}

using DesignFrameTest = vcltest::WidgetTest;

// Makes SetDesigning public, so that a test can switch the design state by hand without a form
// designer.
class TDesignedControl : public TCustomControl {
public:
    using TComponent::SetDesigning;
    using TCustomControl::TCustomControl;
};

TEST_F(DesignFrameTest, DrawsADashedBlackFrameOnlyWhileDesigning) {
    TDesignedControl control(nullptr);
    control.SetBounds(0, 0, 40, 6);
    Section section(40, -6);
    Clear(section, kBackground);
    TCanvas canvas(section.Dc());
    // Pen and brush get colours that the frame doesn't use. This shows below that the helper draws
    // with its own settings and then restores the caller's.
    canvas.Pen().SetColor(clRed);
    canvas.Brush().SetColor(clBlue);
    DrawDesignFrame(&control, &canvas);
    // Outside design mode the helper must leave the canvas alone, so the 40 x 6 pixels are still
    // background.
    EXPECT_EQ(AllPixels(section), std::vector<COLORREF>(40 * 6, kBackground));

    control.SetDesigning(true);
    DrawDesignFrame(&control, &canvas);
    // Dashes of 18 pixels and gaps of 6 along the top edge; the clear brush leaves the inside.
    EXPECT_EQ(GetPixel(section.Dc(), 0, 0), RGB(0, 0, 0));
    // One period is 18 + 6 = 24 pixels: 0 to 17 are black, 18 to 23 keep the background, and the
    // next dash starts at 24. The gaps must be white, not the blue of the canvas brush.
    EXPECT_EQ(GetPixel(section.Dc(), 17, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(section.Dc(), 18, 0), kBackground);
    EXPECT_EQ(GetPixel(section.Dc(), 23, 0), kBackground);
    EXPECT_EQ(GetPixel(section.Dc(), 24, 0), RGB(0, 0, 0));
    // The bottom left corner belongs to the frame, which shows that the outline reaches the last
    // of the 6 rows. The pixel (5, 3) checked next lies inside and must not be filled.
    EXPECT_EQ(GetPixel(section.Dc(), 0, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(section.Dc(), 5, 3), kBackground);
    // Unlike DrawFrameRect, this helper gives the canvas back as it found it, so painting code can
    // call it without saving pen and brush.
    EXPECT_EQ(canvas.Pen().Color(), clRed);
    EXPECT_EQ(canvas.Pen().Style(), psSolid);
    EXPECT_EQ(canvas.Brush().Style(), bsSolid);
    EXPECT_EQ(canvas.Brush().Color(), clBlue);
}

TEST(GetIconSize, IsTheSizeOfTheColourBitmap) {
    const HBITMAP colour = CreateBitmap(16, 24, 1, 32, nullptr);
    const HBITMAP mask = CreateBitmap(16, 24, 1, 1, nullptr);
    // A colour icon has a mask and a colour bitmap of the same size, here 16 x 24. Width and
    // height differ so that swapped results would show.
    const ICONINFO coloured{TRUE, 0, 0, mask, colour};
    const HICON icon = CreateIconIndirect(&coloured);
    // A monochrome icon has no colour bitmap; its mask holds two halves one above the other, so 16
    // x 32 describes a 16 x 16 icon.
    const HBITMAP monoMask = CreateBitmap(16, 32, 1, 1, nullptr);
    const ICONINFO mono{TRUE, 0, 0, monoMask, nullptr};
    const HICON monoIcon = CreateIconIndirect(&mono);

    // -1 is no possible size, so a result that was never written can't pass for a real one.
    int width = -1, height = -1;
    GetIconSize(icon, width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 24);
    // Without a colour bitmap there is nothing to measure, and the answer is 0 x 0 rather than the
    // size of the mask. Callers must be ready for a valid icon that reports no size.
    GetIconSize(monoIcon, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // The previous call left zeros behind. Without this reset the null icon's zeros would prove
    // nothing.
    width = height = -1;
    GetIconSize(nullptr, width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    DestroyIcon(icon);
    DestroyIcon(monoIcon);
    // CreateIconIndirect copies the bitmaps it is given, so destroying the icons doesn't free
    // these three and the test has to delete them itself.
    for (const HBITMAP bitmap : {colour, mask, monoMask}) DeleteObject(bitmap);
}

}  // namespace
