// The fit check's rule, control kind by kind: a caption is reported when it needs more room than
// its control gives it (the room the log line names), and not when it fits.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <ostream>

#include "AppFixture.h"
#include "ShotsFit.h"
#include "kqcontrols/KQAssociateSkinButton.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQCheckBox.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQGroupBox.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQSkinButton.h"
#include "vcl/Forms.h"

namespace {

const QString kLong = QStringLiteral("Untertitel hinzufügen");
const QString kShort = QStringLiteral("OK");

// A control named "control" on the form, with the caption and bounds.
template <class T>
T* Make(TForm& form, const QString& caption, int left, int top, int width, int height) {
    auto* control = new T(&form);
    control->SetName(QStringLiteral("control"));
    control->SetParent(&form);
    control->SetCaption(caption);
    control->SetBounds(left, top, width, height);
    return control;
}

// A label of fixed size, its text word-wrapped or not.
TKQLabel* FixedLabel(TForm& form, const QString& caption, int width, int height, bool wrap) {
    auto* label = new TKQLabel(&form);
    label->SetName(QStringLiteral("control"));
    label->SetParent(&form);
    label->SetAutoSize(false);
    label->SetWordWrap(wrap);
    label->SetCaption(caption);
    label->SetBounds(10, 10, width, height);
    return label;
}

class ShotsFitTest : public vcltest::AppTest {
protected:
    ShotsFitTest() { form->SetBounds(0, 0, 400, 300); }
    ~ShotsFitTest() override { delete form; }

    // The check's lines for the shown form.
    QStringList Check() {
        form->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        return FitFindings(*form);
    }

    TForm* form = new TForm(nullptr);
};

struct FitCase {
    const char* what;
    // Makes the control named "control" on the form with the caption.
    std::function<void(TForm&, const QString&)> make;
    // The room the line names when the long caption is checked ("WxH" for lines).
    const char* room;
};

void PrintTo(const FitCase& fitCase, std::ostream* out) {
    *out << fitCase.what;
}

// The long caption is reported with the control's room, the short one is not.
class ShotsFitCases : public ShotsFitTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(ShotsFitCases, ALongCaptionIsReportedWithItsRoomAndAShortOneIsNot) {
    const FitCase& c = GetParam();
    c.make(*form, kLong);
    const QStringList lines = Check();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("^clipped TForm\\.control text=\"(.*)\" need=(\\d+)"
                                          "(x(\\d+))? have=(\\S+)$"))
            .match(lines.front());
    ASSERT_TRUE(line.hasMatch()) << lines.front().toStdString();
    EXPECT_EQ(line.captured(1), kLong);
    EXPECT_EQ(line.captured(5), QLatin1String(c.room));
    // What the caption needs exceeds the room in the dimension compared.
    const QStringList room = line.captured(5).split(u'x');
    if (room.size() == 2)
        EXPECT_GT(line.captured(4).toInt(), room[1].toInt());
    else
        EXPECT_GT(line.captured(2).toInt(), room[0].toInt());

    delete form->FindComponent(QStringLiteral("control"));
    c.make(*form, kShort);
    EXPECT_EQ(Check(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ShotsFitCases,
    ::testing::Values(
        // A label of fixed width gives its width.
        FitCase{
            "FixedLabel",
            [](TForm& form, const QString& caption) { FixedLabel(form, caption, 50, 14, false); },
            "50"},
        // An auto-sized label has what lies free to its right: here up to a sibling at 90.
        FitCase{"AutoSizedLabelBeforeASibling",
                [](TForm& form, const QString& caption) {
                    auto* icon = new TKQSkinButton(&form);
                    icon->SetParent(&form);
                    icon->SetBounds(90, 8, 24, 20);
                    Make<TKQLabel>(form, caption, 10, 10, 20, 14)->SetAutoSize(true);
                },
                "80"},
        // A word-wrapped label is measured by its lines at its width.
        FitCase{
            "WrappedLabel",
            [](TForm& form, const QString& caption) { FixedLabel(form, caption, 60, 20, true); },
            "60x20"},
        // A push button keeps its margin (4) clear at both edges.
        FitCase{"PushButton",
                [](TForm& form, const QString& caption) {
                    Make<TKQButton>(form, caption, 10, 10, 75, 25);
                },
                "67"},
        // A skin button with a glyph beside the caption gives less the glyph and the spacing.
        FitCase{"SkinButtonWithGlyph",
                [](TForm& form, const QString& caption) {
                    auto* button = Make<TKQSkinButton>(form, caption, 10, 10, 104, 28);
                    TBitmap glyph;
                    glyph.SetSize(20, 20);
                    button->Glyph()->Assign(&glyph);
                },
                "72"},
        // A small button keeps its margin (4) clear at both edges too.
        FitCase{"AssociateButton",
                [](TForm& form, const QString& caption) {
                    Make<TAssociateSkinButton>(form, caption, 10, 10, 60, 20);
                },
                "52"},
        // A check box gives its width less the mark (13) and the spacing (4).
        FitCase{"CheckBox",
                [](TForm& form, const QString& caption) {
                    auto* box = Make<TKQCheckBox>(form, caption, 10, 10, 60, 17);
                    box->SetAutoSize(false);
                },
                "43"},
        // A group box keeps 8 pixels at each end of its caption.
        FitCase{"GroupBox",
                [](TForm& form, const QString& caption) {
                    Make<TKQGroupBox>(form, caption, 10, 10, 60, 50);
                },
                "44"},
        // A drop-down list shows its current item from 3 pixels in up to its arrow button (19
        // wide with the edge at its right).
        FitCase{"DropDownList",
                [](TForm& form, const QString& caption) {
                    auto* combo = new TKQComboBox(&form);
                    combo->SetName(QStringLiteral("control"));
                    combo->SetParent(&form);
                    combo->SetStyle(csDropDownList);
                    combo->SetBounds(10, 10, 100, 22);
                    combo->Items()->Add(caption);
                    combo->SetItemIndex(0);
                },
                "78"}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.what); });

struct ContrastCase {
    const char* what;
    TColor text;
    bool bold;
    int height;  // the font's height in pixels
    bool logged;
    bool enabled = true;
};

void PrintTo(const ContrastCase& contrastCase, std::ostream* out) {
    *out << contrastCase.what;
}

// A label's text is reported when its colour hardly stands out from the form under it: below
// 4.5:1, or 3:1 for bold text 14 pixels high or more (grey 128 on white is about 3.9);
// a disabled label is not looked at.
class ShotsContrastCases : public ShotsFitTest,
                           public ::testing::WithParamInterface<ContrastCase> {};

TEST_P(ShotsContrastCases, ATextIsReportedWhenItStandsOutTooLittle) {
    const ContrastCase& c = GetParam();
    form->SetColor(clWhite);
    TKQLabel* label = Make<TKQLabel>(*form, kShort + kShort, 10, 10, 100, 30);
    label->SetTransparent(true);
    label->Font()->SetColor(c.text);
    label->Font()->SetHeight(-c.height);
    if (c.bold) label->Font()->SetStyle(TFontStyles{fsBold});
    label->SetEnabled(c.enabled);
    const QStringList lines = Check();
    if (!c.logged) {
        EXPECT_EQ(lines.join(u'\n').toStdString(), "");
        return;
    }
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral("^lowcontrast TForm\\.control ratio=(\\d+\\.\\d\\d)$"))
            .match(lines.front());
    ASSERT_TRUE(line.hasMatch()) << lines.front().toStdString();
    EXPECT_LT(line.captured(1).toDouble(), 4.5);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, ShotsContrastCases,
    ::testing::Values(ContrastCase{"Black", clBlack, false, 11, false},
                      ContrastCase{"PaleGrey", RGB(200, 200, 200), false, 11, true},
                      ContrastCase{"MidGrey", RGB(128, 128, 128), false, 11, true},
                      ContrastCase{"MidGreySmallBold", RGB(128, 128, 128), true, 11, true},
                      ContrastCase{"MidGreyLargeBold", RGB(128, 128, 128), true, 16, false},
                      ContrastCase{"PaleGreyLargeBold", RGB(200, 200, 200), true, 16, true},
                      // A disabled control's text is faint by design.
                      ContrastCase{"Disabled", clBlack, false, 11, false, false}),
    [](const ::testing::TestParamInfo<ContrastCase>& info) {
        return std::string(info.param.what);
    });

// A skin button without caption is reported when its middle draws nothing: here its skin is
// missing, so it draws no face either; a glyph in its middle, or a caption, is enough.
TEST_F(ShotsFitTest, ASkinButtonWithNeitherSignNorCaptionIsReported) {
    auto* button = Make<TKQSkinButton>(*form, QString(), 10, 10, 48, 30);
    button->SetSkinName(QStringLiteral("NoSuchItem"));
    EXPECT_EQ(Check(), QStringList{QStringLiteral("emptyglyph TForm.control skin=NoSuchItem")});
    TBitmap glyph;
    glyph.SetSize(12, 12);
    glyph.Canvas()->Brush().SetColor(clBlack);
    glyph.Canvas()->FillRect(TRect{2, 2, 10, 10});
    button->Glyph()->Assign(&glyph);
    EXPECT_EQ(Check(), QStringList());
    delete button;
    Make<TKQSkinButton>(*form, kShort, 10, 10, 48, 30)->SetSkinName(QStringLiteral("NoSuchItem"));
    EXPECT_EQ(Check(), QStringList());
}

// A label that shortens its text with an ellipsis is made to; a hidden control is not looked at.
TEST_F(ShotsFitTest, EllipsisLabelsAndHiddenControlsAreLeftAlone) {
    FixedLabel(*form, kLong, 50, 14, false)->SetEllipsisPosition(epEndEllipsis);
    auto* hidden = new TKQButton(form);
    hidden->SetParent(form);
    hidden->SetCaption(kLong);
    hidden->SetBounds(10, 40, 30, 25);
    hidden->SetVisible(false);
    EXPECT_EQ(Check(), QStringList());
}

// FORM.CONTROL names the form that owns the control, through the controls that own it, and
// controls inside panels are reached.
TEST_F(ShotsFitTest, LinesNameTheOwningFormThroughTheOwningControls) {
    auto* panel = Make<TKQPanel>(*form, QString(), 10, 10, 200, 100);
    panel->SetName(QStringLiteral("pnlTool"));
    auto* owned = new TAssociateSkinButton(panel);
    owned->SetName(QStringLiteral("CustomButton"));
    owned->SetParent(panel);
    owned->SetBounds(4, 4, 30, 20);
    owned->SetCaption(kLong);
    const QStringList lines = Check();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.front().startsWith(
        QStringLiteral("clipped TForm.pnlTool.CustomButton text=\"") + kLong + u'"'))
        << lines.front().toStdString();
}

}  // namespace
