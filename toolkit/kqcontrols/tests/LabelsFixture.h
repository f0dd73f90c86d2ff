// What the label and image tests share: a white stand-in form they paint into, the picture it
// paints, mouse input given straight to a control, and a click counter.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "StockTestSupport.h"
#include "kqcontrols/KQLabel.h"
#include "vcl/Graphics.h"

// Rectangles compared and printed in test expectations.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& rect, std::ostream* out) {
    *out << '(' << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom
         << ')';
}

namespace labelstest {

// The pixels a form painted, with the colour it was painted on.
class TInk {
public:
    TInk(const stocktest::TPixels& pixels, int width, int height, COLORREF background)
        : m_width(width), m_height(height), m_background(background) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) m_pixels.push_back(pixels.At(x, y));
    }

    // CLR_INVALID outside the picture.
    COLORREF At(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
        return m_pixels[std::size_t(y * m_width + x)];
    }
    bool Any() const { return !IsEmpty(Bounds()); }
    // The smallest rectangle holding every pixel that is not the background.
    TRect Bounds() const {
        return BoundsWhere([this](COLORREF pixel) { return pixel != m_background; });
    }
    bool Inside(const TRect& rect) const {
        const TRect ink = Bounds();
        return ink.left >= rect.left && ink.top >= rect.top && ink.right <= rect.right &&
               ink.bottom <= rect.bottom;
    }
    bool Has(TColor color) const { return !IsEmpty(BoundsOf(color)); }
    TRect BoundsOf(TColor color) const {
        const COLORREF wanted = ColorToRGB(color);
        return BoundsWhere([wanted](COLORREF pixel) { return pixel == wanted; });
    }
    friend bool operator==(const TInk& a, const TInk& b) { return a.m_pixels == b.m_pixels; }
    // The pixels that differ, for failure messages.
    std::string DifferencesFrom(const TInk& other) const {
        std::string text;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) != other.At(x, y))
                    text += std::to_string(x) + "," + std::to_string(y) + " ";
        return text;
    }

private:
    static bool IsEmpty(const TRect& rect) { return rect.right <= rect.left; }
    template <class Predicate>
    TRect BoundsWhere(Predicate wanted) const {
        TRect box{m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                if (!wanted(At(x, y))) continue;
                box = TRect{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                            std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
            }
        }
        return IsEmpty(box) ? TRect{0, 0, 0, 0} : box;
    }

    int m_width;
    int m_height;
    COLORREF m_background;
    std::vector<COLORREF> m_pixels;
};

struct TClicks : TObject {
    int count = 0;
    void Clicked(TObject*) { ++count; }
};

class LabelsTest : public vcltest::AppTest {
protected:
    static constexpr int kFormWidth = 260;
    static constexpr int kFormHeight = 120;

    LabelsTest() { form.SetColor(clWhite); }

    // A transparent label in a 16-pixel bold black font at (left, top), sized to its caption.
    TKQLabel* NewLabel(const QString& caption, int left = 8, int top = 8) {
        auto* label = new TKQLabel(&form);
        label->SetParent(&form);
        label->SetTransparent(true);
        label->Font()->SetHeight(-16);
        label->Font()->SetStyle({fsBold});
        label->Font()->SetColor(clBlack);
        label->SetLeft(left);
        label->SetTop(top);
        label->SetCaption(caption);
        return label;
    }

    TInk Paint() {
        stocktest::TPixels pixels(kFormWidth, kFormHeight);
        stocktest::PaintInto(form, pixels);
        return TInk(pixels, kFormWidth, kFormHeight, RGB(255, 255, 255));
    }

    static TRect LabelRect(const TControl* control) { return control->BoundsRect(); }
    static void MoveTo(TControl* control, int x, int y) {
        control->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    }
    static void ClickAt(TControl* control, int x, int y) {
        control->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        control->Perform(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    stocktest::TTestForm form{kFormWidth, kFormHeight};
};

}  // namespace labelstest
