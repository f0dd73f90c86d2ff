// The fit check's rule, control kind by kind: a caption is reported when it needs more room than
// its control gives it (the room the log line names), and not when it fits.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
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
#include "output/ui/ProfilePaneEx.h"
#include "vcl/Forms.h"
#include "views/QuelItem.h"
#include "views/QuelView.h"
#include "views/ResView.h"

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

// ---- texts that controls draw themselves ----

// The text a board's owner gives a card's buttons.
struct TCardButtonText {
    QString Text;
    void Give(TObject*, TQuelItem*, QString& text, int) { text = Text; }
};

// A card's button draws its text within its face less 2 pixels at either side.
TEST_F(ShotsFitTest, ACardButtonsTextIsCheckedAgainstItsButton) {
    TCardButtonText given{kLong};
    auto* board = Make<TQuelView>(*form, QString(), 0, 0, 300, 250);
    board->OnItemBtnDrawText = TQuelItemBtnTextEvent(&given, &TCardButtonText::Give);
    board->AddItem(0)->AddButton(TRect{10, 10, 61, 32}, 1);
    const QStringList lines = Check();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("clipped TForm.control.button1 text=\"") +
                                         kLong + QStringLiteral("\" need=")))
        << lines.front().toStdString();
    EXPECT_TRUE(lines.front().endsWith(QStringLiteral(" have=47"))) << lines.front().toStdString();
    given.Text = kShort;
    EXPECT_EQ(Check(), QStringList());
}

// Every item of a resource grid, in view or not, shows its caption as wide as the item (its
// picture and borders) less its padding of 8.
TEST_F(ShotsFitTest, EveryGridItemsCaptionIsCheckedAgainstTheItem) {
    auto* grid = Make<TResView>(*form, QString(), 0, 0, 200, 120);
    grid->ItemParams()->SetImageWidth(60);
    grid->BeginUpdate();
    for (int i = 0; i < 12; ++i) grid->AddItem(1)->SetCaption(i == 11 ? kLong : kShort);
    grid->EndUpdate();
    const QStringList lines = Check();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("clipped TForm.control.item text=\"") +
                                         kLong + u'"'))
        << lines.front().toStdString();
    EXPECT_TRUE(lines.front().endsWith(QStringLiteral(" have=58"))) << lines.front().toStdString();
}

// A profile chooser's row shows its bold name and its description broken into lines as wide as
// the row, as far as the chooser shows the row: a name that widens the rows past the widest
// chooser is cut, and so is the description broken at that width.
TEST_F(ShotsFitTest, AProfileRowsNameAndDescriptionAreCheckedAgainstTheShownRow) {
    const QString sentence = QStringLiteral("MP4 video with H.264 picture and AAC sound.");
    const QString description = QStringList{sentence, sentence, sentence, sentence}.join(u' ');
    QTemporaryDir folder;
    const auto write = [&folder](const char* name, const QString& text) {
        QFile file(folder.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return file.fileName();
    };
    const QString categories =
        write("profile.dat", QStringLiteral(R"(<Categories><category id="1" title="Video"/>)"
                                            "</Categories>"));
    for (const QString& name : {QString(90, u'W'), QStringLiteral("MP4")}) {
        SCOPED_TRACE(name.toStdString());
        const QString items =
            write("format.dat", QStringLiteral(R"(<Formats><FormatInfo id="1" categoryid="1">)"
                                               "<name>%1</name><description>%2</description>"
                                               "</FormatInfo></Formats>")
                                    .arg(name, description));
        auto* pane = Make<TProfilePaneEx>(*form, QString(), 0, 0, 300, 250);
        pane->SetShowCategory(false);
        pane->LoadFromFiles(categories, items, QString());
        pane->SetVisible(true);
        const QStringList lines = Check();
        delete pane;
        if (name == u"MP4") {
            EXPECT_EQ(lines.join(u'\n').toStdString(), "");
            continue;
        }
        ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(
            lines[0].startsWith(QStringLiteral("clipped TForm.control.name text=\"") + name))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith(
            QStringLiteral("clipped TForm.control.description text=\"") + description))
            << lines[1].toStdString();
    }
}

}  // namespace
