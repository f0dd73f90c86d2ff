// Printing a form (PaintTo, WM_PRINT with PRF_CHILDREN) draws the content of the Qt editors inside
// TEdit, TMemo and TComboBox over what the controls painted, without a caret.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <vector>

#include "StockTestSupport.h"
#include "vcl/StdCtrls.h"
#include "vcltest/WidgetTest.h"

namespace {

using namespace stocktest;
using EditorPrintTest = vcltest::WidgetTest;

bool Dark(COLORREF colour) {
    return GetRValue(colour) < 96 && GetGValue(colour) < 96 && GetBValue(colour) < 96;
}

bool Inside(const TRect& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

struct TDarkCount {
    int inside = 0;
    int outside = 0;
};

// The form's printed picture.
std::vector<COLORREF> Printed(TWinControl& form) {
    TPixels pixels(form.Width(), form.Height());
    form.PaintTo(pixels.DC(), 0, 0);
    std::vector<COLORREF> colours;
    for (int y = 0; y < form.Height(); ++y)
        for (int x = 0; x < form.Width(); ++x) colours.push_back(pixels.At(x, y));
    return colours;
}

// Counts the pixels dark in the form's print that are not dark in `before` (a print without the
// text), inside `area` and outside it.
TDarkCount CountNewlyDark(TWinControl& form, const std::vector<COLORREF>& before,
                          const TRect& area) {
    const std::vector<COLORREF> after = Printed(form);
    TDarkCount count;
    for (int y = 0; y < form.Height(); ++y) {
        for (int x = 0; x < form.Width(); ++x) {
            const std::size_t index = std::size_t(y * form.Width() + x);
            if (!Dark(after[index]) || Dark(before[index])) continue;
            ++(Inside(area, x, y) ? count.inside : count.outside);
        }
    }
    return count;
}

TRect Offset(TRect rect, const TControl& control) {
    return Rect(rect.left + control.Left(), rect.top + control.Top(), rect.right + control.Left(),
                rect.bottom + control.Top());
}

struct EditorCase {
    const char* name;
    // Makes the control on the form.
    std::function<TWinControl*(TTestForm&)> make;
    // The control's text area, in its client coordinates.
    std::function<TRect(TWinControl&)> textArea;
};

TRect InsideTheFrame(TWinControl& control) {
    return Rect(2, 2, control.Width() - 2, control.Height() - 2);
}

const EditorCase kEditors[] = {
    {"edit", [](TTestForm& form) -> TWinControl* { return new TEdit(&form); }, InsideTheFrame},
    {"memo", [](TTestForm& form) -> TWinControl* { return new TMemo(&form); }, InsideTheFrame},
    {"combo box", [](TTestForm& form) -> TWinControl* { return new TComboBox(&form); },
     [](TWinControl& control) { return static_cast<TComboBox&>(control).TextRect(); }},
};

// Makes the control with black text on white.
TWinControl* Place(TTestForm& form, const EditorCase& c, const QString& text) {
    TWinControl* control = c.make(form);
    control->SetParent(&form);
    control->SetBounds(20, 30, 150, 40);
    control->SetColor(clWhite);
    control->Font()->SetColor(clBlack);
    control->SetText(text);
    return control;
}

TEST_F(EditorPrintTest, APrintedFormShowsTheEditorsTextInsideTheirTextArea) {
    for (const EditorCase& c : kEditors) {
        // Printed before the form ever showed, and again while it shows.
        TTestForm form(200, 100);
        TWinControl* control = Place(form, c, "");
        const TRect area = Offset(c.textArea(*control), *control);
        for (const bool shown : {false, true}) {
            if (shown) form.Show();
            control->SetText("");
            const std::vector<COLORREF> empty = Printed(form);
            control->SetText("MMMM");
            const TDarkCount dark = CountNewlyDark(form, empty, area);
            EXPECT_GT(dark.inside, 20) << c.name << (shown ? " shown" : " never shown");
            EXPECT_EQ(dark.outside, 0) << c.name << (shown ? " shown" : " never shown");
        }
    }
}

TEST_F(EditorPrintTest, TheFocusedEditorPrintsWithoutACaretAndStaysWritable) {
    for (const EditorCase& c : kEditors) {
        TTestForm form(200, 100);
        TWinControl* control = Place(form, c, "");
        const std::vector<COLORREF> unfocused = Printed(form);
        form.Show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        control->SetFocus();
        QApplication::processEvents();
        ASSERT_TRUE(control->Focused()) << c.name;
        const TRect area = Offset(c.textArea(*control), *control);
        EXPECT_EQ(CountNewlyDark(form, unfocused, area).inside, 0) << c.name;
        // The editor still takes typing after the print.
        QTest::keyClicks(QApplication::focusWidget(), "ab");
        EXPECT_EQ(control->Text(), "ab") << c.name;
    }
}

TEST_F(EditorPrintTest, PrintingLeavesTheEditorsMouseCursor) {
    TTestForm form(200, 100);
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->Editor()->setCursor(Qt::PointingHandCursor);
    TPixels pixels(form.Width(), form.Height());
    form.PaintTo(pixels.DC(), 0, 0);
    EXPECT_EQ(edit->Editor()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(edit->ReadOnly());
}

}  // namespace
