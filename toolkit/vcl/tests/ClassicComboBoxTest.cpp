// The classic combo box: its frame, button and selected item at hand-computed pixels, the button
// pushed by the mouse, and Qt's editor and list placed where the control draws them.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "StockTestSupport.h"
#include "vcl/StdCtrls.h"
#include "vcltest/WidgetTest.h"

namespace {

using namespace stocktest;
using ClassicComboBoxTest = vcltest::WidgetTest;

constexpr COLORREF kDarkShadow = RGB(64, 64, 64);
constexpr COLORREF kHighlight = RGB(10, 36, 106);  // the classic selection colour
constexpr COLORREF kInvertedHighlight = RGB(245, 219, 149);

struct Probe {
    int x;
    int y;
    COLORREF colour;
};

void ExpectPixels(const TPixels& pixels, const std::vector<Probe>& probes) {
    for (const Probe& probe : probes)
        EXPECT_EQ(pixels.At(probe.x, probe.y), probe.colour) << probe.x << ", " << probe.y;
}

TComboBox* MakeCombo(TTestForm& form) {
    auto* combo = new TComboBox(&form);
    combo->SetParent(&form);
    for (const char* text : {"red", "green", "blue"}) combo->Items()->Add(text);
    return combo;
}

// 145 x 21: the 2-pixel edge, the 16 x 17 button at (127, 2), the text in (3, 3, 126, 18).
TEST_F(ClassicComboBoxTest, TheFrameAndTheButtonAreClassic) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form);
    EXPECT_EQ(Edges(combo->ButtonRect()), Edges(Rect(127, 2, 143, 19)));
    EXPECT_EQ(Edges(combo->TextRect()), Edges(Rect(3, 3, 126, 18)));
    TPixels pixels(145, 21);
    PaintInto(*combo, pixels);
    ExpectPixels(pixels, {
                             {0, 0, kShadow},      // the sunken edge, outside
                             {143, 0, kShadow},    //
                             {144, 20, kWhite},    //
                             {1, 1, kDarkShadow},  // and inside
                             {143, 10, kFace},     //
                             {4, 10, kWhite},      // the background of the text ("red")
                             {100, 10, kWhite},    //
                             {126, 10, kWhite},    //
                             {127, 2, kFace},      // the raised button
                             {128, 3, kWhite},     //
                             {142, 18, kDarkShadow},
                             {141, 17, kShadow},  //
                             {131, 8, kBlack},    // its 7 x 4 arrow from (131, 8)
                             {137, 8, kBlack},    //
                             {134, 11, kBlack},   // the tip
                             {133, 11, kFace},    //
                             {130, 8, kFace},     //
                         });

    // Pushed while the mouse holds it: a flat shadow frame, the arrow a pixel down and right.
    combo->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(135, 10));
    PaintInto(*combo, pixels);
    ExpectPixels(pixels, {{127, 2, kShadow},
                          {142, 18, kShadow},
                          {132, 9, kBlack},
                          {135, 12, kBlack},
                          {131, 8, kFace}});
    combo->Perform(WM_LBUTTONUP, 0, MAKELPARAM(135, 10));
    PaintInto(*combo, pixels);
    ExpectPixels(pixels, {{127, 2, kFace}, {131, 8, kBlack}});
    // A press on the text of an editable combo box does not push it.
    combo->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 10));
    PaintInto(*combo, pixels);
    ExpectPixels(pixels, {{127, 2, kFace}});
    combo->Perform(WM_LBUTTONUP, 0, MAKELPARAM(50, 10));

    // Disabled: an embossed grey arrow.
    combo->SetEnabled(false);
    PaintInto(*combo, pixels);
    ExpectPixels(pixels, {{131, 8, kShadow}, {138, 9, kWhite}, {134, 11, kShadow}});
}

TEST_F(ClassicComboBoxTest, OnScreenQtsEditorLeavesTheClassicPictureShowing) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form);
    form.Show();
    for (const TComboBoxStyle style : {csDropDown, csDropDownList}) {
        SCOPED_TRACE(int(style));
        combo->SetStyle(style);
        // What Qt shows: the control's picture with its Qt editor over it.
        const QImage shown = combo->grab().toImage();
        const struct {
            int x;
            int y;
            QRgb colour;
        } probes[] = {{0, 0, qRgb(128, 128, 128)},   {1, 1, qRgb(64, 64, 64)},
                      {127, 2, qRgb(212, 208, 200)}, {131, 8, qRgb(0, 0, 0)},
                      {134, 11, qRgb(0, 0, 0)},      {142, 18, qRgb(64, 64, 64)}};
        for (const auto& probe : probes)
            EXPECT_EQ(shown.pixel(probe.x, probe.y) & 0xFFFFFFu, probe.colour & 0xFFFFFFu)
                << probe.x << ", " << probe.y;
    }
}

// Whether some pixel of the rectangle is as dark as text (each channel below 100) or as light
// (each above 200); grey antialiased glyphs need not reach black or white.
enum class Ink { dark, light };
bool Shows(const TPixels& pixels, const TRect& rect, Ink ink) {
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const COLORREF colour = pixels.At(x, y);
            const bool dark =
                GetRValue(colour) < 100 && GetGValue(colour) < 100 && GetBValue(colour) < 100;
            const bool light =
                GetRValue(colour) > 200 && GetGValue(colour) > 200 && GetBValue(colour) > 200;
            if (ink == Ink::dark ? dark : light) return true;
        }
    }
    return false;
}

TEST_F(ClassicComboBoxTest, ADropDownListDrawsItsItemHighlightedWhileFocused) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form);
    combo->SetStyle(csDropDownList);
    combo->SetItemIndex(1);
    form.Show();
    form.activateWindow();
    TPixels pixels(145, 21);
    PaintInto(*combo, pixels);
    const TRect text = combo->TextRect();
    EXPECT_TRUE(Shows(pixels, text, Ink::dark)) << "the item's text";
    ExpectPixels(pixels, {{3, 3, kWhite}, {4, 10, kWhite}, {125, 17, kWhite}});

    QApplication::processEvents();
    combo->SetFocus();
    QApplication::processEvents();
    ASSERT_TRUE(combo->Focused());
    PaintInto(*combo, pixels);
    // The text rectangle in the selection colour, its frame dotted by the focus rectangle (the
    // pixels where x + y is even inverted), the text in white.
    ExpectPixels(pixels, {{3, 3, kInvertedHighlight},
                          {4, 3, kHighlight},
                          {3, 4, kHighlight},
                          {125, 17, kInvertedHighlight},  // the last pixel, 142 even
                          {124, 17, kHighlight},
                          {123, 17, kInvertedHighlight},
                          {4, 10, kHighlight},
                          {1, 10, kDarkShadow},
                          {126, 10, kWhite}});
    EXPECT_TRUE(Shows(pixels, Rect(4, 4, 125, 17), Ink::light)) << "the item's text";
    EXPECT_FALSE(Shows(pixels, Rect(4, 4, 125, 17), Ink::dark));

    // With no item there is no text, only the highlight.
    combo->SetItemIndex(-1);
    PaintInto(*combo, pixels);
    EXPECT_FALSE(Shows(pixels, Rect(4, 4, 125, 17), Ink::light));
}

void PressEditor(QWidget* editor, QPoint at) {
    SendMouse(editor, QEvent::MouseButtonPress, at);
}

TEST_F(ClassicComboBoxTest, QtsEditorAndListSitWhereTheControlDrawsThem) {
    TTestForm form;
    TComboBox* combo = MakeCombo(form);
    form.Show();
    // The line editor fills the text rectangle.
    const TRect text = combo->TextRect();
    EXPECT_EQ(combo->Editor()->lineEdit()->geometry(),
              QRect(text.left, text.top, text.right - text.left, text.bottom - text.top));
    // A press on the text of an editable combo box edits; one on the button drops the list and
    // pushes the button until the list closes.
    PressEditor(combo->Editor(), QPoint(50, 10));
    EXPECT_FALSE(combo->DroppedDown());
    PressEditor(combo->Editor(), QPoint(135, 10));
    EXPECT_TRUE(combo->DroppedDown());
    TPixels pixels(145, 21);
    PaintInto(*combo, pixels);
    EXPECT_EQ(pixels.At(127, 2), kShadow);
    combo->SetDroppedDown(false);
    EXPECT_FALSE(combo->DroppedDown());
    PaintInto(*combo, pixels);
    EXPECT_EQ(pixels.At(127, 2), kFace);

    // A drop-down list drops from a press anywhere on it.
    combo->SetStyle(csDropDownList);
    PressEditor(combo->Editor(), QPoint(20, 10));
    EXPECT_TRUE(combo->DroppedDown());
    PaintInto(*combo, pixels);
    EXPECT_EQ(pixels.At(127, 2), kShadow);
    combo->SetDroppedDown(false);
    PaintInto(*combo, pixels);
    EXPECT_EQ(pixels.At(127, 2), kFace);
}

}  // namespace
