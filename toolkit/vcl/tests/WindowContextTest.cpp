// Window contexts (GetDC, GetWindowDC, GetDCEx with a clip region) and RedrawWindow.
#include <gtest/gtest.h>

#include <QRegion>

#include "AppFixture.h"
#include "vcltest/PaintedPanel.h"
#include "vcltest/QtPrinters.h"

namespace {

using WindowContextTest = vcltest::AppTest;
using Scene = vcltest::TPaintedScene;

TEST_F(WindowContextTest, RedrawWindowInvalidatesARegionARectangleOrTheWholeWindow) {
    Scene scene;
    const HWND window = scene.panel->Handle();
    // Two rectangles apart from each other. Their common bounds would be 60 x 50, so the exact
    // comparison below shows that the gap between them is not painted.
    HRGN region = CreateRectRgn(0, 0, 30, 10);
    HRGN more = CreateRectRgn(50, 40, 60, 50);
    CombineRgn(region, region, more, RGN_OR);
    const RECT rect{5, 5, 25, 15};

    // The region wins over the rectangle.
    EXPECT_TRUE(RedrawWindow(window, &rect, region, RDW_INVALIDATE | RDW_ERASE));
    // Without RDW_UPDATENOW the call only marks the area, and the paint waits for the loop.
    EXPECT_EQ(scene.panel->paints, 0);
    ASSERT_TRUE(scene.panel->Painted());
    // CreateRectRgn takes edges and QRegion a position and size, so (50, 40, 60, 50) becomes 10 x
    // 10 at (50, 40).
    EXPECT_EQ(scene.panel->painted, QRegion(0, 0, 30, 10) + QRegion(50, 40, 10, 10));

    scene.panel->Forget();
    EXPECT_TRUE(RedrawWindow(window, &rect, nullptr, RDW_INVALIDATE));
    ASSERT_TRUE(scene.panel->Painted());
    EXPECT_EQ(scene.panel->painted, QRegion(5, 5, 20, 10));

    scene.panel->Forget();
    EXPECT_TRUE(RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME));
    ASSERT_TRUE(scene.panel->Painted());
    EXPECT_EQ(scene.panel->painted, QRegion(0, 0, 80, 60));

    // Painting at once.
    scene.panel->Forget();
    EXPECT_TRUE(RedrawWindow(window, &rect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
    // Checked without running the loop, so the paint must have happened inside the call.
    EXPECT_EQ(scene.panel->paints, 1);

    EXPECT_FALSE(RedrawWindow(HandleFromNumber(4), nullptr, nullptr, RDW_INVALIDATE));
    DeleteObject(region);
    DeleteObject(more);
}

TEST_F(WindowContextTest, GetDCExClipsToARegionInScreenCoordinatesUntilReleased) {
    Scene scene;
    const HWND window = scene.panel->Handle();
    // The clip region is given in screen coordinates, so the window's place on the screen is added
    // to each edge.
    RECT place{};
    ASSERT_TRUE(GetWindowRect(window, &place));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT whole{0, 0, 80, 60};
    HDC dc = GetWindowDC(window);
    FillRect(dc, &whole, blue);
    ReleaseDC(window, dc);

    const DWORD flags = DCX_WINDOW | DCX_CACHE | DCX_INTERSECTRGN | DCX_USESTYLE;
    // In the window's own coordinates this is x 5 to 14 and y 6 to 9, as right and bottom are
    // exclusive.
    HRGN region = CreateRectRgn(place.left + 5, place.top + 6, place.left + 15, place.top + 10);
    dc = GetDCEx(window, region, flags);
    ASSERT_NE(dc, nullptr);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.bottom, 10);
    // The fill covers the whole window, so only the clip can keep the red inside the region.
    FillRect(dc, &whole, red);
    EXPECT_EQ(GetPixel(dc, 5, 6), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 15, 6), CLR_INVALID) << "outside the clip";
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    // The region handle is dead after the release, which is why the variable is filled anew below
    // without a DeleteObject.
    EXPECT_EQ(GetRgnBox(region, &box), RGN_ERROR) << "the context took the region over";

    const QImage shown = scene.panel->grab().toImage();
    EXPECT_EQ(shown.pixel(14, 9), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(4, 9), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(14, 10), qRgb(0, 0, 255));

    // With DCX_KEEPCLIPRGN the caller keeps it; without DCX_INTERSECTRGN it is not used.
    region = CreateRectRgn(place.left, place.top, place.left + 1, place.top + 1);
    dc = GetDCEx(window, region, flags | DCX_KEEPCLIPRGN);
    ReleaseDC(window, dc);
    EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);
    // Without DCX_INTERSECTRGN the box spans the full width of 80, and the region stays the
    // caller's to delete.
    dc = GetDCEx(window, region, DCX_WINDOW);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 80);
    ReleaseDC(window, dc);
    EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION);

    DeleteObject(region);
    DeleteObject(blue);
    DeleteObject(red);
}

// Taking and releasing work as a nested pair on one shared context: the inner GetDC starts with
// fresh settings, and its release brings the outer ones back.
TEST_F(WindowContextTest, AContextIsHandedOutFreshAndGivenBackAsItWas) {
    Scene scene;
    const HWND window = scene.panel->Handle();
    HDC dc = GetDC(window);
    SetWindowOrgEx(dc, 7, 8, nullptr);
    // The clip is in logical coordinates, after the origin has moved to (7, 8), so it covers 3 x 2
    // device pixels. GetClipBox answers in the same logical terms, hence the 10 further down.
    IntersectClipRect(dc, 7, 8, 10, 10);
    SetBkColor(dc, RGB(1, 2, 3));

    // A second context of the same window, while the first is out: fresh.
    HDC inner = GetDC(window);
    EXPECT_EQ(inner, dc) << "one picture, one context";
    POINT origin{};
    GetWindowOrgEx(inner, &origin);
    EXPECT_EQ(origin.x, 0);
    RECT box{};
    GetClipBox(inner, &box);
    EXPECT_EQ(box.right, 80);
    EXPECT_EQ(box.bottom, 60);
    // This release must come before the outer settings are read again, since both handles are the
    // same context.
    ReleaseDC(window, inner);

    // The first is as it was left, and released it is gone.
    GetWindowOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 7);
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 10);
    ReleaseDC(window, dc);
    dc = GetDC(window);
    GetWindowOrgEx(dc, &origin);
    EXPECT_EQ(origin.y, 0);
    EXPECT_NE(GetBkColor(dc), RGB(1, 2, 3));
    ReleaseDC(window, dc);
}

// The whole window is drawn blue, but only 10 x 10 is marked. The panel's white must cover the
// marked part and leave the blue elsewhere.
TEST_F(WindowContextTest, AnAreaMarkedForPaintingIsPaintedWhereAContextDrawingIsOnlyShown) {
    Scene scene;
    const HWND window = scene.panel->Handle();
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const RECT whole{0, 0, 80, 60};
    HDC dc = GetDC(window);
    FillRect(dc, &whole, blue);
    ReleaseDC(window, dc);
    const RECT marked{0, 0, 10, 10};
    InvalidateRect(window, &marked, true);
    ASSERT_TRUE(scene.panel->Painted());
    HDC picture = scene.panel->PaintDC();
    EXPECT_EQ(GetPixel(picture, 5, 5), RGB(255, 255, 255)) << "painted by the panel";
    EXPECT_EQ(GetPixel(picture, 20, 20), RGB(0, 0, 255)) << "the drawing, shown";
    DeleteObject(blue);
}

}  // namespace
