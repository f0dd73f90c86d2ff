#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "StockTestSupport.h"
#include "vcl/StdCtrls.h"
#include "vcltest/WidgetTest.h"

namespace {

using namespace stocktest;
using StockCheckMarksTest = vcltest::WidgetTest;

// The colours inside the 13-pixel mark at the left of a check box or radio button, as a set of
// characters: 'W' white (the mark's well), 'K' black (the check or dot), 'S' grey shadow.
std::string MarkColours(TButtonControl& control) {
    TPixels pixels(control.Width(), control.Height());
    PaintInto(control, pixels);
    const int top = (control.Height() - 13) / 2;
    std::string found;
    for (int y = top + 2; y < top + 11; ++y) {
        for (int x = 2; x < 11; ++x) {
            const COLORREF colour = pixels.At(x, y);
            const char key = colour == kWhite ? 'W' : colour == kBlack ? 'K' : 'S';
            if (colour != kWhite && colour != kBlack && colour != kShadow) continue;
            if (found.find(key) == std::string::npos) found += key;
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(StockCheckMarksTest, CheckBoxesAndRadioButtonsDrawTheirMarkByState) {
    TTestForm form;
    auto* check = new TCheckBox(&form);
    check->SetParent(&form);
    check->SetAllowGrayed(true);
    auto* radio = new TRadioButton(&form);
    radio->SetParent(&form);
    radio->SetTop(30);
    // An empty white well, a black check in it, a grey check in an inactive (face-coloured) well.
    EXPECT_EQ(MarkColours(*check), "W");
    check->SetState(cbChecked);
    EXPECT_EQ(MarkColours(*check), "KW");
    check->SetState(cbGrayed);
    EXPECT_EQ(MarkColours(*check), "S");
    EXPECT_EQ(MarkColours(*radio), "W");
    radio->SetChecked(true);
    EXPECT_EQ(MarkColours(*radio), "KW");
}

}  // namespace
