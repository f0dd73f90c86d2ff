// The classic look: DrawEdge's borders and the frame controls in the Windows 2000 colours, at
// pixels worked out by hand.
#include "GdiFixtures.h"

using gditest::Canvas;

namespace {

// Draws edges and frame controls into small 32-bit canvases and compares single pixels, read back
// with GetPixel, against positions worked out by hand. Before each drawing whose pixels are
// checked, Cleared paints the canvas magenta, a colour none of the controls use, so a magenta
// probe proves that a pixel was left alone and one canvas can serve several drawings. The probes
// sit mostly on corners and line ends, where a border or glyph that is one pixel off shows up.
constexpr COLORREF kFace = RGB(212, 208, 200);  // also the 3D light colour
constexpr COLORREF kHighlight = RGB(255, 255, 255);
constexpr COLORREF kShadow = RGB(128, 128, 128);
constexpr COLORREF kDarkShadow = RGB(64, 64, 64);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWindow = RGB(255, 255, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);  // what was there before

struct Probe {
    int x;
    int y;
    COLORREF colour;
};

// EXPECT_EQ carries on after a mismatch, so one run lists every wrong pixel with its position.
void ExpectPixels(const Canvas& canvas, const std::vector<Probe>& probes) {
    for (const Probe& probe : probes) {
        EXPECT_EQ(GetPixel(canvas.Dc(), probe.x, probe.y), probe.colour)
            << "at (" << probe.x << ", " << probe.y << ")";
    }
}

// 0xFF00FF reads the same with red and blue swapped, so it matches kMagenta in COLORREF and in
// pixel byte order alike. Returning the canvas lets the call sit inside the drawing call.
Canvas& Cleared(Canvas& canvas) {
    canvas.Fill32(0xFF00FF);
    return canvas;
}

TEST(Edges, OuterAndInnerBordersTakeTheClassicColours) {
    struct EdgeCase {
        UINT edge;
        COLORREF outerTopLeft;
        COLORREF outerBottomRight;
        COLORREF innerTopLeft;
        COLORREF innerBottomRight;
    };
    const EdgeCase cases[] = {
        {EDGE_RAISED, kFace, kDarkShadow, kHighlight, kShadow},
        {EDGE_SUNKEN, kShadow, kHighlight, kDarkShadow, kFace},
        {EDGE_ETCHED, kShadow, kHighlight, kHighlight, kShadow},
        {EDGE_BUMP, kFace, kDarkShadow, kDarkShadow, kFace},
    };
    for (const EdgeCase& edge : cases) {
        // Adds the edge value to failure messages, since all four cases share the same probes.
        SCOPED_TRACE(edge.edge);
        Canvas canvas(8, -8, 32);
        // Right and bottom are excluded, so the outer border lies on rows and columns 1 and 6, the
        // inner one on 2 and 5, and the middle fills 3 to 4. Pixels 0 and 7 must stay magenta.
        RECT rect{1, 1, 7, 7};
        ASSERT_TRUE(DrawEdge(Cleared(canvas).Dc(), &rect, edge.edge, BF_RECT | BF_MIDDLE));
        ExpectPixels(canvas, {{0, 0, kMagenta},
                              {1, 1, edge.outerTopLeft},
                              {5, 1, edge.outerTopLeft},
                              {1, 5, edge.outerTopLeft},
                              {6, 1, edge.outerBottomRight},  // the right line owns its corner
                              {1, 6, edge.outerBottomRight},  // and so does the bottom line
                              {6, 6, edge.outerBottomRight},
                              {2, 2, edge.innerTopLeft},
                              {4, 2, edge.innerTopLeft},
                              {5, 2, edge.innerBottomRight},
                              {2, 5, edge.innerBottomRight},
                              {3, 3, kFace},
                              {4, 4, kFace},
                              {7, 7, kMagenta}});
    }
}

TEST(Edges, FlatMonoPartialSidesAndAdjust) {
    Canvas canvas(6, -6, 32);
    RECT rect{0, 0, 6, 6};
    // Flat edges use one colour per ring, shadow outside and face inside. Without BF_MIDDLE the
    // centre at (2, 2) stays magenta. BF_ADJUST moves each side in by the two border pixels: 0
    // becomes 2 and 6 becomes 4.
    DrawEdge(Cleared(canvas).Dc(), &rect, EDGE_RAISED, BF_RECT | BF_FLAT | BF_ADJUST);
    ExpectPixels(canvas, {{0, 0, kShadow}, {5, 5, kShadow}, {1, 1, kFace}, {2, 2, kMagenta}});
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 4);
    EXPECT_EQ(rect.bottom, 4);

    // The previous call shrank the rectangle, so it has to be set again before the next drawing.
    rect = RECT{0, 0, 6, 6};
    DrawEdge(Cleared(canvas).Dc(), &rect, EDGE_SUNKEN, BF_RECT | BF_MONO | BF_MIDDLE);
    ExpectPixels(canvas, {{0, 0, kBlack}, {5, 5, kBlack}, {1, 1, kWindow}, {3, 3, kWindow}});

    rect = RECT{0, 0, 6, 6};
    // With the bottom side alone, the two lines are rows 5 and 4. The inner one reaches column 5
    // because no right border takes that corner, and just rect.bottom is adjusted.
    DrawEdge(Cleared(canvas).Dc(), &rect, EDGE_SUNKEN, BF_BOTTOM | BF_ADJUST);
    ExpectPixels(canvas, {{0, 5, kHighlight}, {5, 4, kFace}, {0, 0, kMagenta}, {0, 3, kMagenta}});
    EXPECT_EQ(rect.bottom, 4);
    EXPECT_EQ(rect.top, 0);
}

TEST(FrameControls, PushButtonsAreRaisedAndSunkenWhenPushed) {
    Canvas canvas(10, -8, 32);
    // The bottom right pixel is (9, 7) and the inner border's corner is (8, 6). The same rectangle
    // serves all three calls, so the test also relies on DrawFrameControl leaving it unchanged.
    RECT rect{0, 0, 10, 8};
    ASSERT_TRUE(DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON, DFCS_BUTTONPUSH));
    ExpectPixels(
        canvas,
        {{0, 0, kFace}, {1, 1, kHighlight}, {9, 7, kDarkShadow}, {8, 6, kShadow}, {4, 4, kFace}});
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    ExpectPixels(canvas, {{0, 0, kShadow}, {1, 1, kDarkShadow}, {9, 7, kHighlight}, {4, 4, kFace}});
    // A checked button is sunken like a pushed one, but its inside is patterned: the neighbours
    // (2, 2) and (3, 2) differ in colour.
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED);
    ExpectPixels(canvas, {{0, 0, kShadow}, {2, 2, kHighlight}, {3, 2, kFace}});
}

TEST(FrameControls, CheckBoxesDrawASunkenBoxAndTheirMark) {
    // A 13-pixel box centred in 17 x 15: it starts at (2, 1); its 9-pixel inside at (4, 3).
    Canvas canvas(17, -15, 32);
    // The box ends at (2 + 12, 1 + 12) = (14, 13). Two border pixels on each side leave 13 - 4 = 9
    // inside, and the 7-pixel mark is centred there with (9 - 7) / 2 = 1 pixel around it.
    RECT rect{0, 0, 17, 15};
    ASSERT_TRUE(
        DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
    // The 7-pixel mark starts at (5, 4): its top right pixel, its bottom pixel, a gap.
    ExpectPixels(canvas, {{1, 1, kMagenta},
                          {2, 1, kShadow},
                          {14, 13, kHighlight},
                          {3, 2, kDarkShadow},
                          {4, 3, kWindow},
                          {11, 4, kBlack},
                          {7, 10, kBlack},
                          {10, 4, kWindow},
                          {6, 6, kWindow}});
    // The inactive box has a face-coloured inside. (11, 4), black a moment ago, is now plain
    // because DFCS_CHECKED is not passed.
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE);
    ExpectPixels(canvas, {{4, 3, kFace}, {11, 4, kFace}});
}

TEST(FrameControls, RadioButtonsDrawTwoRingsAndADot) {
    // A 12-pixel circle at (0, 0).
    Canvas canvas(12, -12, 32);
    RECT rect{0, 0, 12, 12};
    ASSERT_TRUE(
        DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED));
    // The corner lies outside the circle and stays magenta. Columns and rows 5 and 6 are the
    // middle of 12, so the probes there cross both rings: shadow and dark shadow at the top left,
    // highlight and face at the bottom right. The dot includes (4, 5) but not (4, 4), so its
    // corners are cut.
    ExpectPixels(canvas, {{0, 0, kMagenta},
                          {5, 0, kShadow},
                          {6, 11, kHighlight},
                          {0, 5, kShadow},
                          {11, 6, kHighlight},
                          {5, 1, kDarkShadow},
                          {6, 10, kFace},
                          {3, 3, kWindow},
                          {5, 5, kBlack},
                          {6, 6, kBlack},
                          {4, 5, kBlack},
                          {4, 4, kWindow}});
}

TEST(FrameControls, ScrollArrowsPointTheirWayAndMoveWhenPushed) {
    // A 16-pixel button: a 7 x 4 arrow, its tip row at (16 - 4) / 2 = 6, columns 4 to 10.
    Canvas canvas(16, -16, 32);
    // The tip is in the middle column, 4 + 3 = 7, and the widest row is 6 + 4 - 1 = 9. Row 10,
    // just below the arrow, must be face again.
    RECT rect{0, 0, 16, 16};
    ASSERT_TRUE(DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_SCROLL, DFCS_SCROLLUP));
    ExpectPixels(canvas, {{7, 6, kBlack},
                          {6, 6, kFace},
                          {6, 7, kBlack},
                          {4, 9, kBlack},
                          {10, 9, kBlack},
                          {7, 10, kFace},
                          {0, 0, kFace},
                          {15, 15, kDarkShadow}});
    // Pushing moves the arrow one pixel right and down: the tip goes from (7, 9) to (8, 10), and
    // the wide row from row 6, columns 4 to 10, to row 7, columns 5 to 11.
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED);
    ExpectPixels(canvas, {{8, 10, kBlack}, {5, 7, kBlack}, {11, 7, kBlack}, {0, 0, kShadow}});
    // Sideways the arrow is 4 wide and 7 high, in columns 6 to 9 and rows 4 to 10, so its tip is
    // (9, 7) and the highlight copy's tip is (10, 8).
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_SCROLL, DFCS_SCROLLRIGHT | DFCS_INACTIVE);
    // Inactive: a shadow arrow over a highlight one moved a pixel down and right.
    ExpectPixels(canvas, {{9, 7, kShadow}, {10, 8, kHighlight}, {6, 4, kShadow}});
    // A scroll state of 4 and a control type of 9 must both be refused with FALSE. No pixels are
    // checked, so the canvas isn't cleared.
    EXPECT_FALSE(DrawFrameControl(canvas.Dc(), &rect, DFC_SCROLL, 4));
    EXPECT_FALSE(DrawFrameControl(canvas.Dc(), &rect, 9, 0));
}

TEST(FrameControls, CaptionButtonsCarryTheirGlyph) {
    Canvas canvas(16, -14, 32);
    // The cross is centred: (16 - 8) / 2 = 4 and (14 - 8) / 2 = 3, so its last column is 11. (7,
    // 3) lies between the upper arms and must stay face.
    RECT rect{0, 0, 16, 14};
    ASSERT_TRUE(DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_CAPTION, DFCS_CAPTIONCLOSE));
    // An 8-pixel cross from (4, 3): its 2-pixel diagonals meet in rows 6 and 7.
    ExpectPixels(canvas, {{4, 3, kBlack},
                          {11, 3, kBlack},
                          {7, 6, kBlack},
                          {8, 6, kBlack},
                          {7, 3, kFace},
                          {0, 0, kFace}});
    // The minimise glyph is a low bar, probed in rows 9 and 10; (4, 5) above it must be face.
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_CAPTION, DFCS_CAPTIONMIN);
    ExpectPixels(canvas, {{4, 9, kBlack}, {9, 10, kBlack}, {4, 5, kFace}});
}

}  // namespace
