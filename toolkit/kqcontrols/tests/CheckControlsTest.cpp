// The skinned check box and radio button: the mark against the skin's expected pictures, the
// classic mark without a skin, the caption beside it, auto-sizing, and their input through the
// form's window: clicks, Space, accelerators, the mouse buttons, and radio groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "ButtonsFixture.h"
#include "kqcontrols/KQCheckBox.h"
#include "kqcontrols/KQRadioButton.h"

namespace {

using namespace buttonstest;

// Smoothed text mixes with its background, so the pixel nearest to the font colour may still miss
// it by this much.
constexpr int kTextTolerance = 16;

// `state` numbers the skin picture as Oracle takes it: 0 normal, 1 hot, 2 pressed, 3 disabled.
// Whether the mark is checked is not part of the number; it selects the item name instead.
struct MarkCase {
    const char* what;
    bool radio;
    bool checked;
    int state;
};

// The shot is split into three areas with their own checks: the mark against the skin picture, the
// caption by comparing shots with and without it, and the rest against the plain background.
TEST_F(ButtonsTest, MarksShowTheirSkinPictureBesideTheCaption) {
    const MarkCase cases[] = {
        {"box unchecked", false, false, 0},       {"box checked hot", false, true, 1},
        {"box pressed", false, false, 2},         {"box checked disabled", false, true, 3},
        {"radio checked", true, true, 0},         {"radio hot", true, false, 1},
        {"radio checked pressed", true, true, 2}, {"radio disabled", true, false, 3},
    };
    // Made once for all cases. While it has the focus, no focus rectangle is drawn around the
    // caption under test.
    auto* other = Make<TButtonControl>("other", 200, 150);  // holds the focus
    for (const MarkCase& c : cases) {
        // The cast gives both branches of the conditional one type; pointers to two sibling
        // classes have no common type of their own.
        TKQCheckControl* control =
            c.radio ? static_cast<TKQCheckControl*>(Make<TKQRadioButton>("control", 20, 20))
                    : Make<TKQCheckBox>("control", 20, 20);
        control->SetCaption(QStringLiteral("Option"));
        control->SetChecked(c.checked);
        control->SetAutoSize(false);  // the same size without the caption
        ShowForm();
        other->SetFocus();
        ASSERT_NE(control->SkinItem(), nullptr) << c.what;
        if (c.state == 1) {
            // The pointer may still be where an earlier case left it. Moving it onto the bare form
            // first makes the next move a real entry into the control.
            QTest::mouseMove(form, QPoint(300, 190));
            QTest::mouseMove(control, QPoint(3, 3));
        }
        // Held through both shots and released at the end of the loop body, before the control is
        // deleted.
        if (c.state == 2) QTest::mousePress(control, Qt::LeftButton, {}, QPoint(3, 3));
        if (c.state == 3) control->SetEnabled(false);
        const auto [shot, bare] = ShotsWithAndWithoutCaption(*control);

        // The skin keeps the checked mark under the plain item name and the unchecked one under
        // the name with "(1)" added, so an unchecked box is looked up as "CheckBox(1)".
        const QString item = c.radio ? QStringLiteral("RadioButton") : QStringLiteral("CheckBox");
        const auto oracle =
            Oracle(c.checked ? item : item + QStringLiteral("(1)"), c.state, 13, 13);
        ASSERT_TRUE(oracle) << c.what;
        const QRect mark = ToQRect(control->LastMarkRect());
        // The mark sits at the left edge, centred in the height: a control 17 high has it at y =
        // (17 - 13) / 2 = 2.
        EXPECT_EQ(mark, QRect(0, (control->Height() - 13) / 2, 13, 13)) << c.what;
        // The picture is only 13 by 13, so it is laid over the shot at the mark's corner. The
        // empty rectangle excludes nothing, so the mark is compared in full.
        EXPECT_EQ(Differences(shot, *oracle, QRect(), mark.topLeft()), 0) << c.what;
        // Everything outside mark and caption is the parent's colour.
        QImage background(shot.size(), QImage::Format_RGB888);
        background.fill(Qt::white);
        const QRect caption = ToQRect(control->LastCaptionRect());
        // The mark's 13 pixels and a gap of 4 put the caption at x = 17.
        EXPECT_EQ(caption.left(), 13 + 4) << c.what;
        // United gives the bounding rectangle of the two, so the gap between mark and caption is
        // left out of this comparison too.
        EXPECT_EQ(Differences(background, shot, mark.united(caption)), 0) << c.what;
        const TTextMarks marks =
            MarksOf(shot, bare, caption, c.state == 3 ? qRgb(128, 128, 128) : qRgb(0, 0, 0));
        EXPECT_GT(marks.changed, 0) << c.what;
        EXPECT_EQ(marks.outside, 0) << c.what;
        EXPECT_LE(marks.nearest, kTextTolerance) << c.what;
        QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(3, 3));
        delete control;
    }
}

// The classic mark is drawn once more into a 13 by 13 picture and compared pixel by pixel. The
// same control then serves to check auto-sizing and the mirrored alignment.
TEST_F(ButtonsTest, WithoutSkinTheClassicMarkIsDrawnAndSizesTheControl) {
    for (const bool radio : {false, true}) {
        TKQCheckControl* control =
            radio ? static_cast<TKQCheckControl*>(Make<TKQRadioButton>("control", 20, 20))
                  : Make<TKQCheckBox>("control", 20, 20);
        control->SetSkinName(QStringLiteral("NoSuchItem"));
        control->SetCaption(QStringLiteral("Remember me"));
        control->SetChecked(true);
        ShowForm();
        ASSERT_EQ(control->SkinItem(), nullptr);
        const QImage shot = SettledShot(*control);

        TPixels expected(13, 13);
        TRect rect{0, 0, 13, 13};
        // The mark need not cover its whole square, and the corners around a round one show what
        // lies behind. The square therefore starts in the form's colour.
        FillRect(expected.DC(), &rect, HBRUSH(GetStockObject(WHITE_BRUSH)));  // the form's colour
        if (radio)
            DrawFrameControl(expected.DC(), &rect, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
        else
            DrawCheckBoxGlyph(control, expected.DC(), rect, false, true, false, false, true);
        int differing = 0;
        // The mark's place depends on the control's height, so the comparison starts from the
        // painted rectangle.
        const QPoint at = ToQRect(control->LastMarkRect()).topLeft();
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x) {
                const COLORREF color = expected.At(x, y);
                // The comparison yields 0 or 1, so `differing` counts the pixels that do not
                // match.
                differing += shot.pixel(at + QPoint(x, y)) !=
                             qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
            }
        EXPECT_EQ(differing, 0) << radio;

        // Auto-sized: 13 + 4 + the caption's width + 1 wide.
        TBitmap measure;
        // One pixel is enough: the bitmap only lends its canvas for measuring text, and nothing is
        // drawn on it. The control's font must be assigned first, or the widths would be those of
        // another font.
        measure.SetSize(1, 1);
        measure.Canvas()->Font().Assign(control->Font());
        // A caption 70 wide makes the control 13 + 4 + 70 + 1 = 88 wide.
        EXPECT_EQ(control->Width(), 13 + 4 + measure.Canvas()->TextWidth(control->Caption()) + 1)
            << radio;
        // The height is the text's plus 2 but at least the mark's: text 15 high gives 17, text 9
        // high gives 13.
        EXPECT_EQ(control->Height(),
                  std::max(13, measure.Canvas()->TextHeight(control->Caption()) + 2))
            << radio;
        // Caption on the left, mark at the right edge.
        control->SetAlignment(taLeftJustify);
        // The shot is taken for the paint it causes and its picture is dropped; the rectangles
        // checked next are those of the last paint.
        SettledShot(*control);
        EXPECT_EQ(control->LastMarkRect().right, control->Width()) << radio;
        EXPECT_EQ(control->LastCaptionRect().left, 0) << radio;
        delete control;
    }
}

// The form's focus cues are switched on and then off while the box keeps the focus, so the pixels
// counted in the top row change with the cues alone.
TEST_F(ButtonsTest, FocusedCaptionShowsItsFocusRectangleWhileFocusCuesShow) {
    auto* box = Make<TKQCheckBox>("box", 20, 20);
    box->SetCaption(QStringLiteral("Remember"));
    ShowForm();
    box->SetFocus();
    // Sends the form UIS_CLEAR, which shows the cues, or UIS_SET, which hides them, and counts the
    // pixels in the top row that are not white.
    const auto focusPixels = [&](WORD action) {
        form->Perform(WM_CHANGEUISTATE, MAKEWPARAM(action, UISF_HIDEFOCUS), 0);
        const QImage shot = SettledShot(*box);
        // The rectangle's top edge runs one pixel left of the caption over the full height's top.
        const TRect caption = box->LastCaptionRect();
        int count = 0;
        // `right` lies one past the caption, so the loop takes in one more pixel on either side: a
        // caption from 17 to 57 is scanned from 16 to 57.
        for (int x = caption.left - 1; x < caption.right + 1; ++x)
            count += shot.pixel(x, 0) != qRgb(255, 255, 255);
        return count;
    };
    EXPECT_GT(focusPixels(UIS_CLEAR), 0);
    EXPECT_TRUE(!box->HideFocus());
    // A count of 0 also shows that the text itself does not reach the top row, so the count above
    // came from the rectangle.
    EXPECT_EQ(focusPixels(UIS_SET), 0);
    EXPECT_TRUE(box->HideFocus());
}

// The shadow is checked first, at a fixed size. After that the box goes back to auto-sizing for
// the wrapping checks, which compare with the size noted at the start.
TEST_F(ButtonsTest, CheckBoxCaptionShadowAndWrappedSize) {
    auto* box = Make<TKQCheckBox>("box", 20, 20);
    box->SetCaption(QStringLiteral("Keep the originals"));
    ShowForm();
    const int lineHeight = box->Height();
    const int width = box->Width();

    // Auto-sizing would shrink the box when the caption is cleared below, and the shots could then
    // no longer be compared pixel by pixel.
    box->SetAutoSize(false);
    box->SetShadowColor(clRed);
    const QImage colourOnly = SettledShot(*box);
    box->SetShadow(true);
    const QImage shadowed = SettledShot(*box);
    box->SetShadow(false);
    const QImage plain = SettledShot(*box);
    EXPECT_EQ(Differences(colourOnly, plain), 0) << "no shadow until Shadow is on";
    box->SetCaption(QString());
    const QImage bare = SettledShot(*box);
    // Three shots go in, because a shadow lies partly under its own text: with the shadow, without
    // it, and without a caption. The red appears nowhere else in the box, so it marks the shadow.
    const TTextMarks marks = ShadowMarksOf(shadowed, plain, bare, qRgb(255, 0, 0));
    EXPECT_GT(marks.changed, 0);
    EXPECT_EQ(marks.outside, 0);
    EXPECT_LE(marks.nearest, kTextTolerance);

    // Wrapped at words inside a narrower box, the caption takes more lines: the box grows
    // taller and no wider.
    box->SetCaption(QStringLiteral("Keep the originals"));
    // The caption is back before auto-sizing is switched on, so the box returns to the width noted
    // at the start.
    box->SetAutoSize(true);
    EXPECT_EQ(box->Width(), width);
    box->SetWidth(60);
    box->SetWordWrap(true);
    EXPECT_GT(box->Height(), lineHeight);
    // Not an exact 60, since the longest wrapped line may be shorter than the room it has.
    EXPECT_LE(box->Width(), 60);
    // Without wrapping the box is expected at its first single-line size again; the width of 60
    // set in between leaves no trace.
    box->SetWordWrap(false);
    EXPECT_EQ(box->Width(), width);
    EXPECT_EQ(box->Height(), lineHeight);
}

// Counts the OnMouseDown calls of the controls it is attached to.
struct TMouseDowns {
    int count = 0;
    // Ignores its arguments, so presses of different mouse buttons count alike.
    void Down(TObject*, TMouseButton, TShiftState, int, int) { ++count; }
};

// One box goes through all cases in order, and each starts from the check state the one before it
// left. Reordering the cases would change the expected values.
TEST_F(ButtonsTest, CheckBoxTogglesOnClicksAndSpaceAndSilentlyOnItsAccelerator) {
    auto* box = Make<TKQCheckBox>("box", 20, 20);
    box->SetCaption(QStringLiteral("&Remember"));
    auto* other = Make<TButtonControl>("other", 20, 100);
    TClicks clicks;
    clicks.Attach(*box);
    TMouseDowns downs;
    box->OnMouseDown = TMouseEvent(&downs, &TMouseDowns::Down);
    ShowForm();

    // `checked` and `clicks` describe the box after the action. `clicks` is the running total and
    // not the number added by the case.
    struct Case {
        const char* what;
        std::function<void()> act;
        bool checked;
        int clicks;
    };
    // The total goes 1, 2, 3, 3, 3: the mouse and Space toggle with a click event, while the
    // accelerator and SetChecked change the state without one.
    const Case cases[] = {
        {"click", [&] { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(3, 3)); }, true, 1},
        {"released outside",
         [&] {
             // Unlike the push button, the check box is expected to toggle and to fire its click
             // even though the release lands far outside it.
             QTest::mousePress(box, Qt::LeftButton, {}, QPoint(3, 3));
             QTest::mouseMove(box, QPoint(200, 80));
             QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(200, 80));
         },
         false, 2},
        {"Space", [&] { QTest::keyClick(box, Qt::Key_Space); }, true, 3},
        {"accelerator",
         [&] {
             // The focus is moved away first, so that Alt+R has to find the box through the form
             // and the focus check after the loop means something.
             other->SetFocus();
             QTest::keyClick(other, Qt::Key_R, Qt::AltModifier);
         },
         false, 3},
        {"program", [&] { box->SetChecked(true); }, true, 3},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(box->Checked(), c.checked) << c.what;
        EXPECT_EQ(int(clicks.seen.size()), c.clicks) << c.what;
        EXPECT_FALSE(box->Pressed()) << c.what;
    }
    EXPECT_TRUE(box->Focused()) << "the accelerator focuses the box";
    // The left clicks above have already been counted, so the right press is measured against the
    // count so far.
    const int before = downs.count;
    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(downs.count, before + 1) << "a right press reaches OnMouseDown";
    EXPECT_TRUE(box->Checked()) << "a right click does not toggle";
}

// The radio button differs from the check box in three ways checked here: its accelerator does not
// check it, a right press does not reach OnMouseDown, and input on a checked one fires no click.
TEST_F(ButtonsTest, RadioButtonChecksOnClickOnlyWhenUnchecked) {
    auto* radio = Make<TKQRadioButton>("radio", 20, 20);
    radio->SetCaption(QStringLiteral("&Fast"));
    auto* other = Make<TButtonControl>("other", 20, 100);
    TClicks clicks;
    clicks.Attach(*radio);
    TMouseDowns downs;
    radio->OnMouseDown = TMouseEvent(&downs, &TMouseDowns::Down);
    ShowForm();

    other->SetFocus();
    QTest::keyClick(other, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(radio->Focused());
    EXPECT_FALSE(radio->Checked()) << "the accelerator only focuses";
    QTest::mouseClick(radio, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(downs.count, 0) << "no OnMouseDown for the right button";
    EXPECT_FALSE(radio->Checked());

    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(radio->Checked());
    EXPECT_EQ(downs.count, 1);
    EXPECT_EQ(clicks.seen.size(), 1u);
    // Space and clicks on a checked radio button change nothing and fire nothing.
    QTest::keyClick(radio, Qt::Key_Space);
    // The radio button is already checked, so the click total has to stay at 1 here.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(radio->Checked());
    EXPECT_EQ(clicks.seen.size(), 1u);

    // Unchecking from the program makes the next Space count again. The total rises from 1 to 2,
    // and that one click belongs to Space.
    radio->SetChecked(false);
    QTest::keyClick(radio, Qt::Key_Space);
    EXPECT_TRUE(radio->Checked());
    EXPECT_EQ(clicks.seen.size(), 2u);
}

// Checking a radio button clears the others that share both its parent and its GroupIndex. The set
// of checked names after each step shows how far that reaches.
TEST_F(ButtonsTest, RadioButtonsExcludeEachOtherWithinParentAndGroup) {
    auto* panelA = Make<TCustomControl>("panelA", 0, 0);
    auto* panelB = Make<TCustomControl>("panelB", 150, 0);
    struct Radio {
        const char* name;
        TWinControl* parent;
        int group;
    };
    // a4 shares the parent of a1 to a3 but not their group, and b1 shares their group but not
    // their parent, so each tests one half of the rule.
    const Radio layout[] = {{"a1", panelA, 0},
                            {"a2", panelA, 0},
                            {"a3", panelA, 0},
                            {"a4", panelA, 1},
                            {"b1", panelB, 0}};
    // The map is sorted by name, so the names collected below come out in the same order as the
    // expected lists.
    std::map<std::string, TKQRadioButton*> radios;
    int top = 0;
    for (const Radio& r : layout) {
        // `top` grows before it is passed on, so the radio buttons start at 20, 40, 60 and so on
        // and do not lie on top of each other.
        auto* radio = Make<TKQRadioButton>(r.name, 0, top += 20, r.parent);
        radio->SetGroupIndex(r.group);
        radios[r.name] = radio;
    }
    // Each checked once, so each has followed Checked with its TabStop.
    for (const Radio& r : layout) radios[r.name]->SetChecked(true);
    struct Case {
        const char* check;
        std::vector<std::string> checked;
    };
    // After the setup loop a3, a4 and b1 are checked. Checking a1 clears a3, checking a2 clears
    // a1, and checking a4, which is already checked, leaves a2 alone because of its other group.
    const Case cases[] = {
        {"a1", {"a1", "a4", "b1"}},
        {"a2", {"a2", "a4", "b1"}},
        {"a4", {"a2", "a4", "b1"}},
    };
    for (const Case& c : cases) {
        radios[c.check]->SetChecked(true);
        std::vector<std::string> checked;
        for (const auto& [name, radio] : radios) {
            if (radio->Checked()) checked.push_back(name);
            // The tab stop follows the check mark, so within a group Tab stops at the checked
            // radio button.
            EXPECT_EQ(radio->TabStop(), radio->Checked()) << name << " after " << c.check;
        }
        EXPECT_EQ(checked, c.checked) << c.check;
    }
}

}  // namespace
