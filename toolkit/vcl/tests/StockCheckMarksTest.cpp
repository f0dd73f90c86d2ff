#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
    // An empty white well, a black check in it, a grey check in a checkered well.
    EXPECT_EQ(MarkColours(*check), "W");
    check->SetState(cbChecked);
    EXPECT_EQ(MarkColours(*check), "KW");
    check->SetState(cbGrayed);
    EXPECT_EQ(MarkColours(*check), "SW");
    EXPECT_EQ(MarkColours(*radio), "W");
    radio->SetChecked(true);
    EXPECT_EQ(MarkColours(*radio), "KW");
}

TEST_F(StockCheckMarksTest, AGrayedCheckBoxDrawsTheThreeStateMark) {
    // The 97x17 box's 13-pixel mark at (0, 2); its 9-pixel well at (2, 4) to (10, 12).
    struct Pixel {
        int x, y;
        COLORREF colour;
    };
    struct Case {
        const char* name;
        bool enabled;
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        {"enabled: a checker of white (x + y even) and face, the check in shadow",
         true,
         {{2, 4, kWhite},
          {3, 4, kFace},
          {10, 12, kWhite},
          {4, 7, kFace},  // a gap in the check, x + y odd
          {9, 5, kShadow},
          {5, 11, kShadow},
          {3, 7, kShadow}}},
        {"disabled: the inactive mark, a face-coloured well",
         false,
         {{2, 4, kFace}, {3, 4, kFace}, {4, 7, kFace}, {9, 5, kShadow}, {5, 11, kShadow}}},
    };
    for (const Case& c : cases) {
        TTestForm form;
        auto* check = new TCheckBox(&form);
        check->SetParent(&form);
        check->SetAllowGrayed(true);
        check->SetState(cbGrayed);
        check->SetEnabled(c.enabled);
        TPixels pixels(check->Width(), check->Height());
        PaintInto(*check, pixels);
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(pixels.At(p.x, p.y), p.colour) << c.name << " at " << p.x << "," << p.y;
    }
}

}  // namespace
