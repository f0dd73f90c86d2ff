// The picture viewer: zoom keeping the view centre, ignored zooms, rotation angles and transform,
// the stretch mode by scrolling, scrolling that repaints only the uncovered strips, drag-scrolling
// with its cursors.
#include "kqcontrols/KQImage.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QRegion>
#include <cmath>
#include <functional>
#include <limits>

#include "LabelsFixture.h"
#include "vcl/Cursors.h"

namespace {

using labelstest::LabelsTest;
using labelstest::TClicks;
using labelstest::TInk;

// Gives the picture a width x height bitmap whose pixel (x, y) has the colour `color(x, y)`.
void FillPicture(TPicture& picture, int width, int height,
                 const std::function<TColor(int, int)>& color) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap.Canvas()->SetPixel(x, y, color(x, y));
    picture.Assign(&bitmap);
}

TColor Gradient(int x, int y) {
    return TColor(RGB(BYTE(x * 3), BYTE(y * 5), 90));
}

// Records the regions Qt asks it to paint.
class TProbeImage : public TKQImage {
public:
    using TKQImage::TKQImage;
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        painted += event->region();
        TKQImage::paintEvent(event);
    }
};

class ImageTest : public LabelsTest {
protected:
    template <class T = TKQImage>
    T* NewImage(int width, int height, int pictureWidth, int pictureHeight) {
        auto* image = new T(&form);
        image->SetParent(&form);
        image->SetBounds(0, 0, width, height);
        FillPicture(*image->Picture(), pictureWidth, pictureHeight, Gradient);
        return image;
    }
};

TEST_F(ImageTest, ZoomKeepsThePointAtTheViewCentreOrCentresANewlyScrollingAxis) {
    TKQImage* image = NewImage(200, 100, 400, 300);
    EXPECT_EQ(image->ZoomedSize(), QSize(400, 300));
    EXPECT_EQ(image->ScrollLimit(), QPoint(200, 200));
    image->ScrollBy(50, 40);
    TClicks zooms;
    image->OnZoomChange = TNotifyEvent(&zooms, &TClicks::Clicked);
    image->SetZoom(200);
    // (100 + 50) * 800 / 400 - 100 and (50 + 40) * 600 / 300 - 50: the picture point (150, 90)
    // stays at the view centre.
    EXPECT_EQ(image->ScrollPos(), QPoint(200, 130));
    EXPECT_EQ(image->ZoomedSize(), QSize(800, 600));
    EXPECT_EQ(image->ScrollLimit(), QPoint(600, 500));
    EXPECT_EQ(zooms.count, 1);
    image->SetZoom(200);
    EXPECT_EQ(zooms.count, 1);
    image->SetZoom(25);  // 100 x 75 fits: no scrolling
    EXPECT_EQ(image->ScrollPos(), QPoint(0, 0));
    EXPECT_FALSE(image->Scrollable());

    // A picture that fits and then becomes larger is centred: (302 - 200) / 2 rounds up to 51.
    FillPicture(*image->Picture(), 151, 80, Gradient);
    image->SetZoom(100);
    image->SetZoom(200);
    EXPECT_EQ(image->ZoomedSize(), QSize(302, 160));
    EXPECT_EQ(image->ScrollPos(), QPoint(51, 30));
}

TEST_F(ImageTest, ZoomsThatAreNotFiniteNotPositiveOrTooLargeAreIgnored) {
    TKQImage* image = NewImage(200, 100, 400, 300);
    image->SetZoom(150);
    image->ScrollBy(20, 10);
    const QPoint position = image->ScrollPos();
    TClicks zooms;
    image->OnZoomChange = TNotifyEvent(&zooms, &TClicks::Clicked);
    for (const float zoom : {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 0.0f, -50.0f, 8200.0f}) {
        SCOPED_TRACE(zoom);
        image->SetZoom(zoom);
        EXPECT_EQ(image->Zoom(), 150.0f);
        EXPECT_EQ(image->ScrollPos(), position);
        EXPECT_EQ(image->ZoomedSize(), QSize(600, 450));
    }
    EXPECT_EQ(zooms.count, 0);
    image->SetZoom(8191);  // 400 x 81.91 = 32764 pixels still fit
    EXPECT_EQ(image->ZoomedSize().width(), 32764);
    EXPECT_EQ(zooms.count, 1);
}

TEST_F(ImageTest, RotationTurnsAboutTheViewCentre) {
    TKQImage* image = NewImage(200, 100, 400, 300);
    image->SetRotation(-90);
    EXPECT_EQ(image->Rotation(), 270.0f);
    image->SetRotation(90);
    EXPECT_EQ(image->RotationCentre(), QPoint(100, 50));
    const XFORM& turn = image->RotationTransform();
    EXPECT_NEAR(turn.eM11, 0, 1e-6);
    EXPECT_FLOAT_EQ(turn.eM12, 1);
    EXPECT_FLOAT_EQ(turn.eM21, -1);
    EXPECT_NEAR(turn.eM22, 0, 1e-6);
    EXPECT_FLOAT_EQ(turn.eDx, 150);  // -100 cos + 50 sin + 100
    EXPECT_FLOAT_EQ(turn.eDy, -50);  // -100 sin - 50 cos + 50
    // The centre moves with the scroll position once a zoom computes it again.
    image->ScrollBy(50, 40);
    image->SetZoom(101);
    image->SetZoom(100);
    EXPECT_EQ(image->RotationCentre(), QPoint(100, 50) + image->ScrollPos());

    // A quarter turn of a square picture, left half red and right half blue: red above, blue below.
    image->SetBounds(0, 0, 40, 40);
    FillPicture(*image->Picture(), 40, 40, [](int x, int) { return x < 20 ? clRed : clBlue; });
    image->SetRotation(90);
    const TInk ink = Paint();
    EXPECT_EQ(ink.BoundsOf(clRed), (TRect{0, 0, 40, 20}));
    EXPECT_EQ(ink.BoundsOf(clBlue), (TRect{0, 20, 40, 40}));
}

TEST_F(ImageTest, AScrollablePictureShrinksColourOnColourAndAFittingOneHalftone) {
    // Black and white columns shrunk to half: halftone averages them, colour-on-colour picks one.
    TKQImage* image = NewImage(100, 10, 80, 2);
    FillPicture(*image->Picture(), 80, 2, [](int x, int) { return x % 2 ? clWhite : clBlack; });
    image->SetZoom(50);
    const COLORREF halftone = Paint().At(5, 0);
    EXPECT_NE(halftone, ColorToRGB(clBlack));
    EXPECT_NE(halftone, ColorToRGB(clWhite));
    image->SetBounds(0, 0, 20, 10);
    ASSERT_TRUE(image->Scrollable());
    const COLORREF picked = Paint().At(5, 0);
    EXPECT_TRUE(picked == ColorToRGB(clBlack) || picked == ColorToRGB(clWhite));
}

TEST_F(ImageTest, ScrollByMovesThePaintedPixelsAndRepaintsOnlyTheUncoveredStrips) {
    auto* image = NewImage<TProbeImage>(60, 40, 120, 90);
    form.Show();
    ASSERT_TRUE(vcltest::RunLoopUntil([&] { return !image->painted.isEmpty(); }));
    image->painted = QRegion();
    // A mark in the kept part of the picture: moved, not painted over.
    const HDC buffer = image->PaintDC();
    SetPixel(buffer, 30, 20, RGB(1, 2, 3));
    TClicks scrolls;
    image->OnScroll = TNotifyEvent(&scrolls, &TClicks::Clicked);

    image->ScrollBy(10, 5);
    EXPECT_EQ(image->painted, QRegion(50, 0, 10, 40) + QRegion(0, 35, 60, 5));
    EXPECT_EQ(GetPixel(buffer, 20, 15), RGB(1, 2, 3));
    stocktest::TPixels fresh(60, 40);
    image->PaintTo(fresh.DC(), 0, 0);
    int differences = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) differences += GetPixel(buffer, x, y) != fresh.At(x, y);
    EXPECT_EQ(differences, 1);  // the mark
    EXPECT_EQ(scrolls.count, 1);

    // Deltas stop at the limits; nothing left to move paints nothing and tells nobody.
    image->ScrollBy(-100, 0);
    EXPECT_EQ(image->ScrollPos(), QPoint(0, 5));
    image->painted = QRegion();
    image->ScrollBy(-1, -10);
    EXPECT_EQ(image->ScrollPos(), QPoint(0, 0));
    EXPECT_EQ(image->painted, QRegion(0, 0, 60, 5));
    image->ScrollBy(-1, -1);
    EXPECT_EQ(scrolls.count, 3);
}

TEST_F(ImageTest, DraggingScrollsWithinTheLimitsAndShowsTheHandCursors) {
    TKQImage* image = NewImage(60, 40, 100, 50);  // limits (40, 10)
    const auto cursorAnswer = [image] {
        return image->Perform(WM_SETCURSOR, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    };
    ASSERT_EQ(cursorAnswer(), 1);
    const HCURSOR up = SetCursor(nullptr);
    image->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 20));
    EXPECT_TRUE(image->Dragging());
    ASSERT_EQ(cursorAnswer(), 1);
    const HCURSOR down = SetCursor(nullptr);
    EXPECT_NE(up, nullptr);
    EXPECT_NE(down, nullptr);
    EXPECT_NE(up, down);

    const auto moveTo = [image](int x, int y) {
        image->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        return image->ScrollPos();
    };
    EXPECT_EQ(moveTo(20, 17), QPoint(10, 3));
    EXPECT_EQ(moveTo(-50, 0), QPoint(40, 10));  // clamped at the limits
    EXPECT_EQ(moveTo(-45, 2), QPoint(35, 8));   // turning back answers at once
    image->Perform(WM_LBUTTONUP, 0, MAKELPARAM(-45, 2));
    EXPECT_FALSE(image->Dragging());
    EXPECT_EQ(moveTo(0, 0), QPoint(35, 8));

    // A picture that fits shows the control's own cursor.
    image->SetZoom(10);
    EXPECT_EQ(cursorAnswer(), 0);
}

TEST_F(ImageTest, AnEmptyPictureHasNoSizeAndDoesNotScroll) {
    auto* image = new TKQImage(&form);
    image->SetParent(&form);
    image->SetColor(clWhite);
    EXPECT_EQ(image->Width(), 105);
    EXPECT_EQ(image->ZoomedSize(), QSize(0, 0));
    image->ScrollBy(10, 10);
    EXPECT_EQ(image->ScrollPos(), QPoint(0, 0));
    image->SetZoom(400);
    EXPECT_EQ(image->Zoom(), 400.0f);
    EXPECT_FALSE(Paint().Any());
}

}  // namespace
