// The classic look: DrawEdge's borders and the frame controls in the Windows 2000 colours, at
// pixels worked out by hand.
#include "GdiFixtures.h"

using gditest::Canvas;

namespace {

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

void ExpectPixels(const Canvas& canvas, const std::vector<Probe>& probes) {
    for (const Probe& probe : probes) {
        EXPECT_EQ(GetPixel(canvas.Dc(), probe.x, probe.y), probe.colour)
            << "at (" << probe.x << ", " << probe.y << ")";
    }
}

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
        UINT extraFlags = 0;
    };
    const EdgeCase cases[] = {
        {EDGE_RAISED, kFace, kDarkShadow, kHighlight, kShadow},
        {EDGE_SUNKEN, kShadow, kHighlight, kDarkShadow, kFace},
        {EDGE_ETCHED, kShadow, kHighlight, kHighlight, kShadow},
        {EDGE_BUMP, kFace, kDarkShadow, kDarkShadow, kFace},
        // Soft: the top-left colours of the outer and inner borders change places.
        {EDGE_RAISED, kHighlight, kDarkShadow, kFace, kShadow, BF_SOFT},
        {EDGE_SUNKEN, kDarkShadow, kHighlight, kShadow, kFace, BF_SOFT},
        {EDGE_ETCHED, kDarkShadow, kHighlight, kFace, kShadow, BF_SOFT},
    };
    for (const EdgeCase& edge : cases) {
        SCOPED_TRACE(testing::Message() << edge.edge << " flags " << edge.extraFlags);
        Canvas canvas(8, -8, 32);
        RECT rect{1, 1, 7, 7};
        ASSERT_TRUE(DrawEdge(Cleared(canvas).Dc(), &rect, edge.edge,
                             BF_RECT | BF_MIDDLE | edge.extraFlags));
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
    DrawEdge(Cleared(canvas).Dc(), &rect, EDGE_RAISED, BF_RECT | BF_FLAT | BF_ADJUST);
    ExpectPixels(canvas, {{0, 0, kShadow}, {5, 5, kShadow}, {1, 1, kFace}, {2, 2, kMagenta}});
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.top, 2);
    EXPECT_EQ(rect.right, 4);
    EXPECT_EQ(rect.bottom, 4);

    rect = RECT{0, 0, 6, 6};
    DrawEdge(Cleared(canvas).Dc(), &rect, EDGE_SUNKEN, BF_RECT | BF_MONO | BF_MIDDLE);
    ExpectPixels(canvas, {{0, 0, kBlack}, {5, 5, kBlack}, {1, 1, kWindow}, {3, 3, kWindow}});

    rect = RECT{0, 0, 6, 6};
    DrawEdge(Cleared(canvas).Dc(), &rect, EDGE_SUNKEN, BF_BOTTOM | BF_ADJUST);
    ExpectPixels(canvas, {{0, 5, kHighlight}, {5, 4, kFace}, {0, 0, kMagenta}, {0, 3, kMagenta}});
    EXPECT_EQ(rect.bottom, 4);
    EXPECT_EQ(rect.top, 0);
}

// Borders and faces are written only where the clip lets them and the bitmap has pixels.
TEST(Edges, BordersStayInsideTheClipAndTheBitmap) {
    Canvas canvas(8, -8, 32);
    HDC dc = Cleared(canvas).Dc();
    ExcludeClipRect(dc, 4, 0, 8, 3);
    RECT rect{1, 1, 7, 7};
    ASSERT_TRUE(DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT | BF_MIDDLE));
    SelectClipRgn(dc, nullptr);  // GetPixel reads only inside the clip
    ExpectPixels(canvas, {{1, 1, kFace},
                          {3, 1, kFace},
                          {4, 1, kMagenta},  // the top line's clipped part
                          {6, 2, kMagenta},  // the right line above the clip's edge
                          {6, 3, kDarkShadow},
                          {5, 5, kShadow},
                          {4, 4, kFace},
                          {5, 2, kMagenta}});

    Canvas small(4, -4, 32);
    rect = RECT{-3, -3, 20, 20};
    ASSERT_TRUE(DrawEdge(Cleared(small).Dc(), &rect, EDGE_SUNKEN, BF_RECT | BF_MIDDLE));
    ExpectPixels(small, {{0, 0, kFace}, {3, 3, kFace}});
}

TEST(Edges, DiagonalsRunCornerToCornerInTheColoursOfTheirEnd) {
    struct DiagonalCase {
        UINT flags;
        int width;
        int height;
        UINT edge;
        std::vector<Probe> probes;
    };
    const DiagonalCase cases[] = {
        // Up to the right in 6 x 6: outer (i, 5 - i) in the top-left shadow, the inner line a
        // pixel right of it in the top-left dark shadow, the last inner pixel outside.
        {BF_DIAGONAL_ENDTOPRIGHT,
         6,
         6,
         EDGE_SUNKEN,
         {{0, 5, kShadow},
          {2, 3, kShadow},
          {5, 0, kShadow},
          {1, 5, kDarkShadow},
          {3, 3, kDarkShadow},
          {5, 1, kDarkShadow},
          {0, 0, kMagenta},
          {5, 5, kMagenta},
          {0, 4, kMagenta}}},
        // Down to the right: the bottom-right colours, highlight outside, 3D light inside.
        {BF_DIAGONAL_ENDBOTTOMRIGHT,
         6,
         6,
         EDGE_SUNKEN,
         {{0, 0, kHighlight},
          {4, 4, kHighlight},
          {5, 5, kHighlight},
          {1, 0, kFace},
          {5, 4, kFace},
          {0, 1, kMagenta},
          {5, 0, kMagenta}}},
        // 8 x 4, one border: y = 3 - round(3 i / 7), halves away from the start.
        {BF_DIAGONAL_ENDTOPRIGHT,
         8,
         4,
         BDR_SUNKENOUTER,
         {{0, 3, kShadow},
          {1, 3, kShadow},
          {2, 2, kShadow},
          {3, 2, kShadow},
          {4, 1, kShadow},
          {5, 1, kShadow},
          {6, 0, kShadow},
          {7, 0, kShadow},
          {2, 3, kMagenta},
          {4, 2, kMagenta},
          {0, 0, kMagenta}}},
        // Up to the left from the bottom-right corner.
        {BF_DIAGONAL_ENDTOPLEFT,
         5,
         5,
         BDR_RAISEDOUTER,
         {{4, 4, kFace}, {2, 2, kFace}, {0, 0, kFace}, {4, 0, kMagenta}, {1, 0, kMagenta}}},
    };
    for (const DiagonalCase& diagonal : cases) {
        SCOPED_TRACE(diagonal.flags);
        Canvas canvas(diagonal.width, -diagonal.height, 32);
        RECT rect{0, 0, diagonal.width, diagonal.height};
        ASSERT_TRUE(DrawEdge(Cleared(canvas).Dc(), &rect, diagonal.edge,
                             diagonal.flags | BF_ADJUST | BF_MIDDLE));
        ExpectPixels(canvas, diagonal.probes);
        EXPECT_EQ(rect.right, diagonal.width) << "a diagonal adjusts nothing";
        EXPECT_EQ(rect.top, 0);
    }
}

TEST(FrameControls, PushButtonsAreRaisedAndSunkenWhenPushed) {
    Canvas canvas(10, -8, 32);
    RECT rect{0, 0, 10, 8};
    ASSERT_TRUE(DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON, DFCS_BUTTONPUSH));
    ExpectPixels(
        canvas,
        {{0, 0, kFace}, {1, 1, kHighlight}, {9, 7, kDarkShadow}, {8, 6, kShadow}, {4, 4, kFace}});
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    ExpectPixels(canvas, {{0, 0, kShadow}, {1, 1, kDarkShadow}, {9, 7, kHighlight}, {4, 4, kFace}});
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED);
    ExpectPixels(canvas, {{0, 0, kShadow}, {2, 2, kHighlight}, {3, 2, kFace}});
}

TEST(FrameControls, CheckBoxesDrawASunkenBoxAndTheirMark) {
    // A 13-pixel box centred in 17 x 15: it starts at (2, 1); its 9-pixel inside at (4, 3).
    Canvas canvas(17, -15, 32);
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
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE);
    ExpectPixels(canvas, {{4, 3, kFace}, {11, 4, kFace}});
}

TEST(FrameControls, AGreyCheckedThreeStateBoxHasACheckeredInsideAndAShadowMark) {
    // The 9-pixel inside at (4, 3); the mark from (5, 4).
    Canvas canvas(17, -15, 32);
    RECT rect{0, 0, 17, 15};
    ASSERT_TRUE(DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON,
                                 DFCS_BUTTONCHECK | DFCS_BUTTON3STATE | DFCS_CHECKED));
    ExpectPixels(canvas, {{2, 1, kShadow},
                          {3, 2, kDarkShadow},
                          {4, 3, kFace},       // x + y odd
                          {4, 4, kHighlight},  // x + y even
                          {12, 11, kFace},     // the last inside pixel, odd
                          {6, 6, kHighlight},  // a gap in the mark, even
                          {11, 4, kShadow},    // the mark's top right pixel
                          {7, 10, kShadow},    // its bottom pixel
                          {5, 6, kShadow}});
    // Unchecked, it is the plain box; inactive, the plain inactive mark.
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_BUTTON3STATE);
    ExpectPixels(canvas, {{4, 3, kWindow}, {4, 4, kWindow}, {11, 4, kWindow}});
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON,
                     DFCS_BUTTONCHECK | DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_INACTIVE);
    ExpectPixels(canvas, {{4, 3, kFace}, {4, 4, kFace}, {11, 4, kShadow}});
}

TEST(FrameControls, TransparentControlsKeepWhatLiesBehindTheirEdgesAndGlyph) {
    struct TransparentCase {
        UINT type;
        UINT state;
        std::vector<Probe> probes;
    };
    // The same places as the opaque tests above: 17 x 15 check boxes (inside from (4, 3), the
    // mark from (5, 4)), a 10 x 8 push button, a 12-pixel radio button, a menu check from (4, 4).
    const TransparentCase cases[] = {
        {DFC_BUTTON,
         DFCS_BUTTONCHECK | DFCS_CHECKED,
         {{2, 1, kShadow},
          {3, 2, kDarkShadow},
          {4, 3, kMagenta},
          {6, 6, kMagenta},
          {11, 4, kBlack}}},
        {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_PUSHED, {{2, 1, kShadow}, {8, 8, kMagenta}}},
        {DFC_BUTTON,
         DFCS_BUTTONCHECK | DFCS_BUTTON3STATE | DFCS_CHECKED,
         {{4, 3, kMagenta}, {4, 4, kMagenta}, {11, 4, kShadow}}},
        {DFC_BUTTON, DFCS_BUTTONPUSH, {{0, 0, kFace}, {1, 1, kHighlight}, {4, 4, kMagenta}}},
        {DFC_BUTTON,
         DFCS_BUTTONPUSH | DFCS_CHECKED,
         {{0, 0, kShadow}, {2, 2, kMagenta}, {3, 2, kMagenta}}},
        {DFC_BUTTON,
         DFCS_BUTTONRADIO | DFCS_CHECKED,
         {{5, 0, kShadow}, {3, 3, kMagenta}, {5, 5, kBlack}}},
        {DFC_MENU, DFCS_MENUCHECK, {{10, 4, kBlack}, {4, 4, kMagenta}, {0, 0, kMagenta}}},
    };
    for (const TransparentCase& control : cases) {
        SCOPED_TRACE(testing::Message() << control.type << " state " << control.state);
        Canvas canvas(17, -16, 32);
        RECT rect{0, 0, 17, 15};
        if (control.type == DFC_MENU) rect = RECT{0, 0, 16, 16};
        if ((control.state & DFCS_BUTTONPUSH) != 0) rect = RECT{0, 0, 10, 8};
        if ((control.state & DFCS_BUTTONRADIO) != 0) rect = RECT{0, 0, 12, 12};
        ASSERT_TRUE(DrawFrameControl(Cleared(canvas).Dc(), &rect, control.type,
                                     control.state | DFCS_TRANSPARENT));
        ExpectPixels(canvas, control.probes);
    }
}

TEST(FrameControls, RadioButtonsDrawTwoRingsAndADot) {
    // A 12-pixel circle at (0, 0).
    Canvas canvas(12, -12, 32);
    RECT rect{0, 0, 12, 12};
    ASSERT_TRUE(
        DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED));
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
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED);
    ExpectPixels(canvas, {{8, 10, kBlack}, {5, 7, kBlack}, {11, 7, kBlack}, {0, 0, kShadow}});
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_SCROLL, DFCS_SCROLLRIGHT | DFCS_INACTIVE);
    // Inactive: a shadow arrow over a highlight one moved a pixel down and right.
    ExpectPixels(canvas, {{9, 7, kShadow}, {10, 8, kHighlight}, {6, 4, kShadow}});
    EXPECT_FALSE(DrawFrameControl(canvas.Dc(), &rect, DFC_SCROLL, 4));
    EXPECT_FALSE(DrawFrameControl(canvas.Dc(), &rect, 9, 0));
}

std::vector<COLORREF> AllPixels(const Canvas& canvas, int width, int height) {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(canvas.Dc(), x, y));
    return pixels;
}

TEST(FrameControls, TheComboBoxButtonIsTheScrollDownButtonInEveryState) {
    // A 16-pixel button: the 7 x 4 down arrow from (4, 6), its tip at (7, 9).
    Canvas canvas(16, -16, 32);
    RECT rect{0, 0, 16, 16};
    ASSERT_TRUE(DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_SCROLL, DFCS_SCROLLCOMBOBOX));
    ExpectPixels(canvas, {{4, 6, kBlack},
                          {10, 6, kBlack},
                          {7, 9, kBlack},
                          {6, 9, kFace},
                          {3, 6, kFace},
                          {7, 5, kFace},
                          {0, 0, kFace},
                          {1, 1, kHighlight},
                          {15, 15, kDarkShadow}});
    for (const UINT state : {0u, UINT(DFCS_PUSHED), UINT(DFCS_INACTIVE), UINT(DFCS_FLAT)}) {
        SCOPED_TRACE(state);
        DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_SCROLL, DFCS_SCROLLDOWN | state);
        const std::vector<COLORREF> down = AllPixels(canvas, 16, 16);
        DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | state);
        EXPECT_EQ(AllPixels(canvas, 16, 16), down);
    }
    // Pushed: a flat shadow frame and the arrow a pixel down and right.
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_PUSHED);
    ExpectPixels(canvas, {{5, 7, kBlack}, {8, 10, kBlack}, {4, 6, kFace}, {0, 0, kShadow}});
}

TEST(FrameControls, TheSizeGripDrawsDiagonalsInTheBottomRightSquare) {
    // 20 x 12: the grip in the 12-pixel square from (8, 0); d = (19 - x) + (11 - y).
    Canvas canvas(20, -12, 32);
    RECT rect{0, 0, 20, 12};
    ASSERT_TRUE(DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_SCROLL, DFCS_SCROLLSIZEGRIP));
    ExpectPixels(canvas, {{19, 11, kFace},  // d = 0
                          {18, 11, kHighlight},
                          {19, 10, kHighlight},  // d = 1
                          {17, 11, kShadow},
                          {18, 10, kShadow},     // d = 2
                          {16, 11, kShadow},     // d = 3
                          {15, 11, kFace},       // d = 4
                          {14, 11, kHighlight},  // d = 5
                          {8, 11, kShadow},
                          {19, 0, kShadow},  // d = 11
                          {7, 11, kFace},    // outside the square
                          {18, 0, kFace},    // d = 12
                          {0, 0, kFace}});
}

TEST(FrameControls, MenuGlyphsAreBlackOnWhite) {
    struct MenuCase {
        UINT kind;
        std::vector<Probe> probes;
    };
    const MenuCase cases[] = {
        // The 7-pixel check mark from (4, 4).
        {DFCS_MENUCHECK,
         {{10, 4, kBlack}, {4, 6, kBlack}, {5, 6, kWindow}, {6, 10, kBlack}, {4, 4, kWindow}}},
        // The 6-pixel bullet from (5, 5).
        {DFCS_MENUBULLET,
         {{7, 5, kBlack}, {8, 5, kBlack}, {6, 5, kWindow}, {5, 7, kBlack}, {10, 8, kBlack}}},
        // The 4 x 7 arrow from (6, 4): its base in column 6, its tip at (9, 7).
        {DFCS_MENUARROW,
         {{6, 4, kBlack}, {6, 10, kBlack}, {9, 7, kBlack}, {9, 6, kWindow}, {7, 4, kWindow}}},
        // Pointing left: the tip at (6, 7), the base in column 9.
        {DFCS_MENUARROWRIGHT,
         {{6, 7, kBlack}, {9, 4, kBlack}, {9, 10, kBlack}, {6, 4, kWindow}, {6, 6, kWindow}}},
    };
    for (const MenuCase& menu : cases) {
        SCOPED_TRACE(menu.kind);
        Canvas canvas(16, -16, 32);
        RECT rect{0, 0, 16, 16};
        ASSERT_TRUE(DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_MENU, menu.kind));
        ExpectPixels(canvas, menu.probes);
        ExpectPixels(canvas, {{0, 0, kWindow}, {15, 15, kWindow}});
    }
    Canvas canvas(16, -16, 32);
    RECT rect{0, 0, 16, 16};
    EXPECT_FALSE(DrawFrameControl(canvas.Dc(), &rect, DFC_MENU, 3));
}

TEST(FrameControls, CaptionButtonsCarryTheirGlyph) {
    Canvas canvas(16, -14, 32);
    RECT rect{0, 0, 16, 14};
    ASSERT_TRUE(DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_CAPTION, DFCS_CAPTIONCLOSE));
    // An 8-pixel cross from (4, 3): its 2-pixel diagonals meet in rows 6 and 7.
    ExpectPixels(canvas, {{4, 3, kBlack},
                          {11, 3, kBlack},
                          {7, 6, kBlack},
                          {8, 6, kBlack},
                          {7, 3, kFace},
                          {0, 0, kFace}});
    DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_CAPTION, DFCS_CAPTIONMIN);
    ExpectPixels(canvas, {{4, 9, kBlack}, {9, 10, kBlack}, {4, 5, kFace}});
    // A 5 x 7 question mark in the 8-pixel square from (4, 3): its dot in the last row.
    ASSERT_TRUE(DrawFrameControl(Cleared(canvas).Dc(), &rect, DFC_CAPTION, DFCS_CAPTIONHELP));
    ExpectPixels(canvas, {{6, 3, kBlack},
                          {8, 3, kBlack},
                          {5, 4, kBlack},
                          {7, 9, kBlack},
                          {7, 8, kFace},
                          {5, 3, kFace},
                          {0, 0, kFace}});
    EXPECT_FALSE(DrawFrameControl(canvas.Dc(), &rect, DFC_CAPTION, DFCS_CAPTIONHELP + 1));
}

}  // namespace
