// Memory contexts: handles, selection, saved states, the screen's capabilities.
#include "GdiFixtures.h"

using gditest::Canvas;

namespace {

// Each call on a dead handle must fail with its own error value: FALSE, CLR_INVALID, 0 or null.
// The handle is kept in a variable after deletion on purpose, so that later calls can present it
// again.
TEST(Handles, StaleHandlesFailAndIdsAreNeverReused) {
    const HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(SaveDC(dc), 0);
    const HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    ASSERT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
    // GetObject with a null buffer normally reports the size needed, so 0 here comes from the dead
    // handle and not from the missing buffer.
    EXPECT_EQ(GetObject(bitmap, sizeof(BITMAP), nullptr), 0);
    // Creating an identical bitmap straight after the deletion is the likeliest moment for a
    // handle value to be handed out again. The checks below require a fresh value, different from
    // the dead bitmap's and also from the dead context's.
    const HBITMAP next = CreateBitmap(2, 2, 1, 32, nullptr);
    EXPECT_NE(next, bitmap);
    EXPECT_NE(static_cast<void*>(next), static_cast<void*>(dc));
    const HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    EXPECT_EQ(CreateCompatibleDC(dc), nullptr);
    DeleteObject(next);
    DeleteDC(other);
}

// A handle that is alive but of the wrong kind must be refused without harm to its object. The
// brush goes through two refused calls, and the final DeleteObject succeeds only if neither of
// them destroyed it.
TEST(Handles, AHandleOfAnotherKindIsRefused) {
    const HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(brush)));
    const HRGN region = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(GetObject(region, sizeof(BITMAP), nullptr), 0);  // regions have no record
    DeleteObject(region);
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(brush), brush), nullptr);
    EXPECT_TRUE(DeleteObject(brush));
}

TEST(Selection, ABitmapLivesInOneContextAndCannotBeDeletedWhileSelected) {
    const HDC first = CreateCompatibleDC(nullptr);
    const HDC second = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 4, 4);
    // The context's initial bitmap is kept because selecting it back is how the test bitmap is
    // released from this context later on.
    const HGDIOBJ stock = SelectObject(first, bitmap);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    // A refused deletion must also leave the selection as it was, which the next check confirms.
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetCurrentObject(first, OBJ_BITMAP), static_cast<HGDIOBJ>(bitmap));
    EXPECT_EQ(SelectObject(first, stock), static_cast<HGDIOBJ>(bitmap));
    EXPECT_NE(SelectObject(second, bitmap), nullptr);  // free again
    EXPECT_TRUE(DeleteDC(second));                     // deleting the context frees it too
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(first));
}

TEST(Selection, CompatibleBitmapsTakeTheSelectedBitmapsDepth) {
    const HDC dc = CreateCompatibleDC(nullptr);
    BITMAP info{};
    const HBITMAP mono = CreateCompatibleBitmap(dc, 3, 3);  // a new context holds a 1x1 mono bitmap
    ASSERT_EQ(GetObject(mono, sizeof(info), &info), int(sizeof(BITMAP)));
    EXPECT_EQ(info.bmBitsPixel, 1);
    // A null context stands for the screen here, hence 32 bits per pixel, while the same call on
    // the fresh memory context above gave 1.
    const HBITMAP screen = CreateCompatibleBitmap(nullptr, 3, 3);
    ASSERT_EQ(GetObject(screen, sizeof(info), &info), int(sizeof(BITMAP)));
    EXPECT_EQ(info.bmBitsPixel, 32);
    // Once the 32-bit bitmap is selected, the same context that produced a mono bitmap produces a
    // 32-bit one, so the depth follows the selection and is not fixed when the context is created.
    const HGDIOBJ previous = SelectObject(dc, screen);
    const HBITMAP colour = CreateCompatibleBitmap(dc, 3, 3);
    ASSERT_EQ(GetObject(colour, sizeof(info), &info), int(sizeof(BITMAP)));
    EXPECT_EQ(info.bmBitsPixel, 32);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    // The screen bitmap has to leave the context first, because DeleteObject fails on a selected
    // bitmap and the loop expects every deletion to succeed.
    SelectObject(dc, previous);
    for (const HBITMAP bitmap : {mono, screen, colour}) EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(dc);
}

TEST(Clipping, AnExcludedRectangleIsLeftOutOfTheClipInLogicalCoordinates) {
    Canvas canvas(6, -4, 32);
    const HDC dc = canvas.Dc();
    // With the origin at (1, 0), pixel x is logical x minus 1. The excluded rectangle, logical x
    // 2..3 and y 1..2, therefore covers pixels x 1..2 in the same rows; right and bottom edges are
    // exclusive.
    SetWindowOrgEx(dc, 1, 0, nullptr);
    EXPECT_EQ(ExcludeClipRect(dc, 2, 1, 4, 3), COMPLEXREGION);
    EXPECT_EQ(ExcludeClipRect(dc, 3, 3, 3, 4), COMPLEXREGION);  // empty: nothing changes
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Logical x 1..6 maps to pixels 0..5, the full width of the bitmap, so only the clip can keep
    // the fill out of a pixel.
    const RECT whole{1, 0, 7, 4};
    FillRect(dc, &whole, red);
    DeleteObject(red);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));
    // GetPixel gives CLR_INVALID for a clipped pixel, so the colour under the hole can be read
    // only after the clip is removed below.
    EXPECT_EQ(GetPixel(dc, 2, 1), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 3, 2), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 4, 2), RGB(255, 0, 0));
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 3, 2), RGB(0, 0, 0));  // pixel (2, 2) kept its colour
}

TEST(Clipping, ARectangleIsVisibleWhenItMeetsTheClipOnTheBitmap) {
    Canvas canvas(6, -4, 32);
    const HDC dc = canvas.Dc();
    SetWindowOrgEx(dc, 1, 0, nullptr);
    ExcludeClipRect(dc, 2, 1, 4, 3);  // a hole in logical x 2..3, y 1..2
    // Rectangles are logical and half-open. For example, {2, 1, 5, 3} adds logical x 4, which is
    // pixel 3 and outside the hole, so one visible column is enough. {6, 3, 7, 4} is pixel (5, 3),
    // the bottom right corner of the 6 by 4 bitmap.
    const struct {
        RECT rect;
        BOOL visible;
    } cases[] = {
        {{2, 1, 4, 3}, FALSE},  // the hole itself
        {{2, 1, 5, 3}, TRUE},   // one column beside the hole
        {{0, 0, 1, 4}, FALSE},  // left of the bitmap (logical x 1 is pixel 0)
        {{7, 0, 9, 4}, FALSE},  // right of it
        {{3, 3, 3, 4}, FALSE},  // empty
        {{6, 3, 7, 4}, TRUE},   // the last pixel
    };
    for (const auto& item : cases) {
        EXPECT_EQ(RectVisible(dc, &item.rect), item.visible)
            << item.rect.left << "," << item.rect.top << "," << item.rect.right << ","
            << item.rect.bottom;
    }
    EXPECT_FALSE(RectVisible(dc, nullptr));
}

TEST(SavedStates, RestoreBringsBackColoursOriginClipModeAndBitmap) {
    Canvas canvas(4, -4, 32);
    const HBITMAP other = CreateCompatibleBitmap(nullptr, 2, 2);
    // SaveDC returns the new depth of the stack. Level 1 holds the defaults; level 2, saved
    // further down, holds the changed colours, origin, clip and mode with the canvas bitmap still
    // selected.
    EXPECT_EQ(SaveDC(canvas.Dc()), 1);
    SetBkColor(canvas.Dc(), RGB(1, 1, 1));
    SetTextColor(canvas.Dc(), RGB(2, 2, 2));
    SetWindowOrgEx(canvas.Dc(), 5, 6, nullptr);
    // The origin is already (5, 6), so this logical rectangle is the single pixel (0, 0).
    IntersectClipRect(canvas.Dc(), 5, 6, 6, 7);
    SetStretchBltMode(canvas.Dc(), HALFTONE);
    EXPECT_EQ(SaveDC(canvas.Dc()), 2);
    SelectObject(canvas.Dc(), other);
    SetBkColor(canvas.Dc(), RGB(3, 3, 3));

    // A negative argument counts back from the newest state, so -1 restores level 2 and undoes
    // only the bitmap and the last background colour.
    ASSERT_TRUE(RestoreDC(canvas.Dc(), -1));
    EXPECT_EQ(GetBkColor(canvas.Dc()), RGB(1, 1, 1));
    EXPECT_EQ(GetCurrentObject(canvas.Dc(), OBJ_BITMAP), static_cast<HGDIOBJ>(canvas.Bitmap()));
    EXPECT_TRUE(DeleteObject(other));  // no longer selected

    // A positive argument names a level by its number, and restoring it also removes it from the
    // stack, which is why the same call fails at the end.
    ASSERT_TRUE(RestoreDC(canvas.Dc(), 1));
    EXPECT_EQ(GetBkColor(canvas.Dc()), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(canvas.Dc()), RGB(0, 0, 0));
    EXPECT_EQ(GetStretchBltMode(canvas.Dc()), BLACKONWHITE);
    POINT origin{};
    GetWindowOrgEx(canvas.Dc(), &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
    // A right and bottom of 4 need both the clip and the origin to be restored: with the origin
    // still at (5, 6), the whole bitmap would end at (9, 10).
    RECT box{};
    EXPECT_EQ(GetClipBox(canvas.Dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.bottom, 4);
    EXPECT_FALSE(RestoreDC(canvas.Dc(), 1));  // nothing saved any more
    EXPECT_FALSE(RestoreDC(canvas.Dc(), -1));
    EXPECT_FALSE(RestoreDC(canvas.Dc(), 0));
}

// A saved state does not count as a selection: the first bitmap can be deleted once the second has
// replaced it. The restore still succeeds, and because the saved bitmap is gone, the current one
// stays.
TEST(SavedStates, ASavedBitmapDeletedMeanwhileLeavesTheCurrentOneSelected) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP first = CreateCompatibleBitmap(nullptr, 1, 1);
    const HBITMAP second = CreateCompatibleBitmap(nullptr, 1, 1);
    const HGDIOBJ stock = SelectObject(dc, first);
    SaveDC(dc);
    SelectObject(dc, second);
    EXPECT_TRUE(DeleteObject(first));
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), static_cast<HGDIOBJ>(second));
    SelectObject(dc, stock);
    EXPECT_TRUE(DeleteObject(second));
    DeleteDC(dc);
}

// The out parameter receives the origin from before the call, and the offset is added to it: (3,
// 4) plus (-1, 2) gives (2, 6).
TEST(SavedStates, OriginsOffsetAndReportThePreviousValue) {
    Canvas canvas(2, -2, 32);
    POINT previous{};
    SetWindowOrgEx(canvas.Dc(), 3, 4, &previous);
    EXPECT_EQ(previous.x, 0);
    OffsetWindowOrgEx(canvas.Dc(), -1, 2, &previous);
    EXPECT_EQ(previous.x, 3);
    EXPECT_EQ(previous.y, 4);
    POINT now{};
    GetWindowOrgEx(canvas.Dc(), &now);
    EXPECT_EQ(now.x, 2);
    EXPECT_EQ(now.y, 6);
}

TEST(Clipping, ASelectedRegionIsACopyAndNullRemovesIt) {
    Canvas canvas(4, -1, 32);
    const HRGN region = CreateRectRgn(1, 0, 2, 1);
    EXPECT_EQ(SelectClipRgn(canvas.Dc(), region), SIMPLEREGION);
    DeleteObject(region);  // the context keeps its own copy
    const HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    const RECT all{0, 0, 4, 1};
    FillRect(canvas.Dc(), &all, brush);
    EXPECT_EQ(canvas.Pixel32(0, 0), 0u);
    // The stored pixel has red in bits 16 to 23, whereas RGB(255, 0, 0) puts it in the lowest
    // byte, so the expected value is not the brush's COLORREF.
    EXPECT_EQ(canvas.Pixel32(1, 0), 0x00FF0000u);
    EXPECT_EQ(SelectClipRgn(canvas.Dc(), nullptr), SIMPLEREGION);
    FillRect(canvas.Dc(), &all, brush);
    EXPECT_EQ(canvas.Pixel32(0, 0), 0x00FF0000u);
    // A deleted region is an error, unlike null, which is a valid request to drop the clip.
    EXPECT_EQ(SelectClipRgn(canvas.Dc(), region), RGN_ERROR);
    DeleteObject(brush);
}

TEST(Clipping, TheClipIsCopiedOutInPixelsAndNoneLeavesTheRegionAlone) {
    Canvas canvas(4, -2, 32);
    // The region starts out covering pixel (0, 0), so the checks can tell an untouched region from
    // one that was overwritten.
    const HRGN copy = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(GetClipRgn(canvas.Dc(), copy), 0);
    EXPECT_TRUE(PtInRegion(copy, 0, 0));  // untouched without a clip
    SetWindowOrgEx(canvas.Dc(), 1, 0, nullptr);
    IntersectClipRect(canvas.Dc(), 2, 0, 4, 2);  // pixels 1..2
    ExcludeClipRect(canvas.Dc(), 2, 1, 3, 2);    // less pixel (1, 1)
    // The result is 1 when a clip was copied, 0 when there is none and -1 on error. The copy
    // replaces the old contents, so (0, 0) is now outside, and its points are pixels, not logical
    // coordinates.
    EXPECT_EQ(GetClipRgn(canvas.Dc(), copy), 1);
    EXPECT_FALSE(PtInRegion(copy, 0, 0));
    EXPECT_TRUE(PtInRegion(copy, 1, 0));
    EXPECT_TRUE(PtInRegion(copy, 2, 1));
    EXPECT_FALSE(PtInRegion(copy, 1, 1));
    EXPECT_EQ(GetClipRgn(canvas.Dc(), nullptr), -1);
    DeleteObject(copy);
}

TEST(Clipping, AnOffsetMovesTheClipRegionAndLeavesAnUnclippedContextUnclipped) {
    Canvas canvas(4, -1, 32);
    const HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    const RECT all{0, 0, 4, 1};
    // Without a clip there is nothing to move. Had the bounds 0..3 been shifted as if they were a
    // clip, pixel 0 would stay unpainted by the fill below.
    EXPECT_EQ(OffsetClipRgn(canvas.Dc(), 2, 0), SIMPLEREGION);
    FillRect(canvas.Dc(), &all, brush);
    EXPECT_EQ(canvas.Pixel32(0, 0), 0x00FF0000u);
    // Clearing the first fill lets the second one show where the moved clip lies: pixel 0 shifted
    // by 2 leaves only pixel 2 to paint.
    canvas.Fill32(0);
    IntersectClipRect(canvas.Dc(), 0, 0, 1, 1);
    EXPECT_EQ(OffsetClipRgn(canvas.Dc(), 2, 0), SIMPLEREGION);
    FillRect(canvas.Dc(), &all, brush);
    EXPECT_EQ(canvas.Pixel32(0, 0), 0u);
    EXPECT_EQ(canvas.Pixel32(2, 0), 0x00FF0000u);
    EXPECT_EQ(OffsetClipRgn(nullptr, 1, 1), RGN_ERROR);
    DeleteObject(brush);
}

TEST(Brushes, HollowBrushesPaintNothingAndStockObjectsSurviveDeletion) {
    Canvas canvas(1, -1, 32);
    // A value that is neither black nor zero shows whether a fill wrote anything: the hollow brush
    // must leave it intact although FillRect reports success, and the black brush must turn it to
    // 0.
    canvas.Fill32(0x12345678u);
    const RECT all{0, 0, 1, 1};
    EXPECT_NE(FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
    EXPECT_EQ(canvas.Pixel32(0, 0), 0x12345678u);
    // Deleting a stock object reports success but has no effect, so the brush still paints
    // afterwards; an ordinary brush is gone after deletion and makes FillRect return 0.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_NE(FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(canvas.Pixel32(0, 0), 0u);
    const HBRUSH gone = CreateSolidBrush(RGB(1, 1, 1));
    DeleteObject(gone);
    EXPECT_EQ(FillRect(canvas.Dc(), &all, gone), 0);
}

}  // namespace
