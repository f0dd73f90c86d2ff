#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <vector>

#include "AppFixture.h"
#include "vcl/Cursors.h"

namespace {

using ScreenCursorsTest = vcltest::AppTest;

// A loaded cursor: a 16 x 16 black picture without alpha made as a cursor (not an icon) with
// its hot spot at (3, 5); its mask leaves the right half transparent.
HCURSOR LoadTestCursor() {
    std::array<BYTE, 2 * 16> maskRows{};
    for (std::size_t row = 0; row < 16; ++row) maskRows[2 * row + 1] = 0xFF;
    const HBITMAP colour = CreateBitmap(16, 16, 1, 32, nullptr);
    const HBITMAP mask = CreateBitmap(16, 16, 1, 1, maskRows.data());
    const ICONINFO info{FALSE, 3, 5, mask, colour};
    const HCURSOR cursor = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return cursor;
}

TEST_F(ScreenCursorsTest, AddedCursorsTakeFreeNumbersBelowTheStockOnes) {
    std::vector<HCURSOR> loaded;
    for (int i = 0; i < 3; ++i) loaded.push_back(LoadTestCursor());
    // The stock numbers run down to crSizeAll (-22); the first free one lies below them.
    const int first = AddScreenCursor(loaded[0]);
    EXPECT_EQ(first, -23);
    EXPECT_EQ(Screen->Cursors(first), loaded[0]);
    const auto shape = QtCursor(Screen->Cursors(first));
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->hotSpot(), QPoint(3, 5));
    const QImage picture = shape->pixmap().toImage();
    EXPECT_EQ(picture.pixel(2, 2), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(picture.pixel(12, 2)), 0);

    // A number the program set itself is skipped; a released one is free again.
    Screen->SetCursors(-24, Screen->Cursors(crHandPoint));
    EXPECT_EQ(AddScreenCursor(loaded[1]), -25);
    Screen->SetCursors(first, nullptr);
    EXPECT_EQ(Screen->Cursors(first), Screen->Cursors(crDefault));
    EXPECT_EQ(AddScreenCursor(loaded[2]), first);
    // The stock entries are never taken.
    EXPECT_EQ(QtCursor(Screen->Cursors(crHourGlass))->shape(), Qt::WaitCursor);
    // A null handle stores nothing.
    EXPECT_EQ(AddScreenCursor(nullptr), crDefault);
    EXPECT_EQ(FindFreeCursorIndex(), -26);

    for (const int number : {-23, -24, -25}) Screen->SetCursors(number, nullptr);
    for (const HCURSOR cursor : loaded) DestroyIcon(cursor);
}

TEST_F(ScreenCursorsTest, WithEveryNegativeNumberTakenTheNumbersAbove0AreUsedThenNumber1) {
    const HCURSOR taken = Screen->Cursors(crHandPoint);
    for (int number = -23; number >= -32768; --number) Screen->SetCursors(number, taken);
    EXPECT_EQ(FindFreeCursorIndex(), 1);
    Screen->SetCursors(1, taken);
    Screen->SetCursors(2, taken);
    EXPECT_EQ(FindFreeCursorIndex(), 3);
    for (int number = 3; number <= 32767; ++number) Screen->SetCursors(number, taken);
    EXPECT_EQ(FindFreeCursorIndex(), 1) << "nothing free: number 1";
    Screen->SetCursors(-100, nullptr);
    EXPECT_EQ(FindFreeCursorIndex(), -100);
}

}  // namespace
