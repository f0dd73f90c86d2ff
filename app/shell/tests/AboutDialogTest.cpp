// The about box: its texts and links, the placement of the links under the description as long
// as the description's text makes it, the description's font for Japanese, its rounded shape,
// and the keys and clicks that close it.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ProgramDialogsFixture.h"
#include "core/Global.h"
#include "core/LinkMgr.h"
#include "gdi/Gdi.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/LanguageMgr.h"
#include "shell/AboutForm.h"

namespace shelltest {
namespace {

// A description long enough to wrap into several lines.
const QString kLongDescription = QStringLiteral("<frmAbout><lblDesc Caption=\"%1\"/></frmAbout>")
                                     .arg(QString(QStringLiteral("word ")).repeated(120));

// A click on the box in the middle of one of its controls.
void ClickOn(TfrmAbout& about, const TControl* control) {
    // Left and Top are used as they are, with no parent's offset added, so the point is right only
    // for controls placed directly on the box.
    const QPoint middle(control->Left() + control->Width() / 2,
                        control->Top() + control->Height() / 2);
    // The click goes to the box at that point and not to the control, so the box's own mouse
    // routing is exercised too.
    QTest::mouseClick(&about, Qt::LeftButton, {}, middle);
}

class AboutDialogTest : public ProgramDialogsTest {
protected:
    // The returned pointer deletes the box when it goes out of scope. Version and language must be
    // set before this call, because the tests read the texts straight after it.
    static std::unique_ptr<TfrmAbout> MakeAbout() {
        return std::unique_ptr<TfrmAbout>(CreateSkinned<TfrmAbout>(Application));
    }

    // Each link is measured from the actual bottom of the control above, so the check holds for
    // any description height. With a description at top 100 and height 40, the first link must be
    // at 152; if that link is 14 high, the next is at 172.
    static void ExpectLinksBelowTheDescription(const TfrmAbout& about) {
        EXPECT_EQ(about.lblMore->Top(), about.lblDesc->Top() + about.lblDesc->Height() + 12);
        EXPECT_EQ(about.lblHomePage->Top(), about.lblMore->Top() + about.lblMore->Height() + 6);
        EXPECT_EQ(about.lblProduct->Top(),
                  about.lblHomePage->Top() + about.lblHomePage->Height() + 4);
    }
};

TEST_F(AboutDialogTest, TheBoxShowsVersionRightsAndBothLinks) {
    app->FileVersion = QStringLiteral("3.1.4.1");
    auto about = MakeAbout();
    EXPECT_EQ(about->ClientWidth(), 494);
    EXPECT_EQ(about->ClientHeight(), 309);
    EXPECT_EQ(about->BorderStyle(), bsNone);
    EXPECT_EQ(about->lblVersion->Caption(), QStringLiteral("Version 3.1.4"));
    EXPECT_EQ(about->lblCopyright->Caption(), GetLangText(QStringLiteral("INF_CopyRight")));
    EXPECT_TRUE(about->lblCopyright->Caption().startsWith(QStringLiteral("Copyright")));
    EXPECT_EQ(about->lblHomePage->HyperLink(), GetHomePageUrl());
    EXPECT_EQ(about->lblProduct->HyperLink(), GetProductPageUrl());
    EXPECT_EQ(about->lblProduct->Caption(), QStringLiteral("Product Overview"));
    EXPECT_EQ(about->imgAbout->SkinName(), QStringLiteral("ImgAbout"));
    ExpectLinksBelowTheDescription(*about);
}

TEST_F(AboutDialogTest, ALongerDescriptionPushesTheLinksDown) {
    // The temporary box is gone after this line; only its height is kept, measured before the long
    // text replaces the description.
    const int shortHeight = MakeAbout()->lblDesc->Height();
    UseLanguage(QStringLiteral("TST"), {}, kLongDescription);
    auto about = MakeAbout();
    EXPECT_GT(about->lblDesc->Height(), 2 * shortHeight);
    // The width has to stay within 121 to 150, so the extra text shows up as height and not as a
    // wider label.
    EXPECT_LE(about->lblDesc->Width(), 150);
    EXPECT_GT(about->lblDesc->Width(), 120);
    ExpectLinksBelowTheDescription(*about);
}

TEST_F(AboutDialogTest, JapaneseGetsItsOwnDescriptionFont) {
    // A negative font height gives the character height in pixels, so -11 is a slightly smaller
    // font than -12.
    EXPECT_EQ(MakeAbout()->lblDesc->Font()->Height(), -12);
    UseLanguage(QStringLiteral("JPN"), {}, {});
    EXPECT_EQ(MakeAbout()->lblDesc->Font()->Height(), -11);
}

TEST_F(AboutDialogTest, EnterEscAndClicksBesideTheLinksCloseWithOk) {
    struct Case {
        std::string name;
        std::function<void(TfrmAbout&)> act;
    };
    // The returned action runs after this call has ended, so it holds its own copy of pick.
    const auto click = [](auto pick) {
        return [pick](TfrmAbout& about) { ClickOn(about, pick(about)); };
    };
    const std::vector<Case> cases = {
        {"Enter", [](TfrmAbout& a) { QTest::keyClick(&a, Qt::Key_Return); }},
        {"Esc", [](TfrmAbout& a) { QTest::keyClick(&a, Qt::Key_Escape); }},
        {"picture", click([](TfrmAbout& a) { return a.imgAbout; })},
        {"description", click([](TfrmAbout& a) { return a.lblDesc; })},
        {"learn more", click([](TfrmAbout& a) { return a.lblMore; })},
        {"rights", click([](TfrmAbout& a) { return a.lblCopyright; })},
    };
    for (const Case& c : cases) {
        auto about = MakeAbout();
        // The action is scheduled first because ShowModal does not return until the box closes.
        // The references it captures stay valid, since the box and the case outlive that call.
        Later([&] { c.act(*about); });
        EXPECT_EQ(about->ShowModal(), mrOk) << c.name;
    }
    // One check after the loop covers all the cases, as an address opened by any of them would
    // still be in the list.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AboutDialogTest, ALinkOpensItsPageAndKeepsTheBoxOpen) {
    Later([this] {
        // ShowAboutDialog makes its own box, so the action has to look it up while it is showing.
        auto* about = ShowingForm<TfrmAbout>();
        ASSERT_NE(about, nullptr);
        ClickOn(*about, about->lblProduct);
        EXPECT_EQ(opened, QStringList{GetProductPageUrl()});
        EXPECT_EQ(about->ModalResult(), mrNone);
        // The link left the box open, so the test must end the modal run itself, or
        // ShowAboutDialog would not return.
        about->SetModalResult(mrCancel);
    });
    EXPECT_FALSE(ShowAboutDialog());
}

// Without a browser to open it, a link says so over the box, with the reason, and the box stays.
TEST_F(AboutDialogTest, ALinkThatCannotBeOpenedSaysWhy) {
    openerStarts = false;
    for (const auto& [pick, address] : {std::pair{&TfrmAbout::lblHomePage, GetHomePageUrl()},
                                        std::pair{&TfrmAbout::lblProduct, GetProductPageUrl()}}) {
        // Clearing on each pass keeps the count at one and makes entry 0 this link's message.
        ClearMessageBoxAnswers();
        QueueMessageBoxAnswer(IDOK);
        Later([this, pick] {
            auto* about = ShowingForm<TfrmAbout>();
            ASSERT_NE(about, nullptr);
            // pick is a pointer to a member, so the same action serves both links on whichever box
            // is showing.
            ClickOn(*about, about->*pick);
            EXPECT_EQ(about->ModalResult(), mrNone);
            about->SetModalResult(mrCancel);
        });
        EXPECT_FALSE(ShowAboutDialog());
        ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
        EXPECT_EQ(AnsweredMessageBoxes()[0].Text,
                  FormatLangText(QStringLiteral("INF_CantOpenAddress"), {address}) + u'\n' +
                      GetLangText(QStringLiteral("INF_OpenerMissing")));
        EXPECT_EQ(AnsweredMessageBoxes()[0].Flags, UINT(MB_OK | MB_ICONWARNING));
    }
}

TEST_F(AboutDialogTest, TheBoxIsRounded) {
    auto about = MakeAbout();
    about->Show();
    EXPECT_TRUE(about->RegionSet());
}

TEST(FormRegion, ARoundedRegionCoversTheInsetRectangleLessItsCorners) {
    struct Case {
        int corner;
        int inset;
        RECT box;
        POINT cut;
    };
    // The region leaves out its last column and row, as the system's does.
    const Case cases[] = {{4, 1, {1, 1, 39, 29}, {1, 1}}, {6, 0, {0, 0, 40, 30}, {0, 0}}};
    // For the 40 x 30 size, inset 1 gives a box from 1,1 to 39,29 and inset 0 gives the full 0,0
    // to 40,30. The cut point is the box's top left pixel, which the rounding removes, while the
    // middles of the top and left edges stay inside.
    for (const Case& c : cases) {
        HRGN region = CreateRoundRegion(40, 30, c.corner, c.inset);
        RECT box{};
        GetRgnBox(region, &box);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        EXPECT_FALSE(PtInRegion(region, c.cut.x, c.cut.y));
        EXPECT_TRUE(PtInRegion(region, 20, c.box.top));
        EXPECT_TRUE(PtInRegion(region, c.box.left, 15));
        // The caller owns the region. The checks above do not stop the test when they fail, so
        // this line is still reached.
        DeleteObject(region);
    }
}

}  // namespace
}  // namespace shelltest
