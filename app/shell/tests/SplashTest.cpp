// The splash window: its form, shape, texts and the hourglass while it shows.
#include <QGuiApplication>
#include <QScreen>

#include "EntryFixture.h"
#include "core/App.h"
#include "shell/SplashForm.h"
#include "vcl/Application.h"

namespace {

class SplashTest : public entrytest::AppEntryTest {
protected:
    // FreeSplash sits in the destructor so that it also runs when an ASSERT ends a test early. The
    // derived destructor comes before AppEntryTest's, so the window goes while the fixture beneath
    // it still stands.
    ~SplashTest() override { FreeSplash(); }
};

TEST_F(SplashTest, ShowsTheVersionAndRightsOnARoundedBorderlessWindowInTheScreensCentre) {
    ShowSplash();
    TfrmSplash* splash = SplashWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->Showing());
    EXPECT_TRUE(splash->Painted()) << "painted at once, before anything else is built";
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EXPECT_EQ(splash->BorderStyle(), bsNone);
    EXPECT_EQ(splash->ClientWidth(), 511);
    EXPECT_EQ(splash->ClientHeight(), 255);
    EXPECT_EQ(splash->frameGeometry().center(),
              QGuiApplication::primaryScreen()->geometry().center());
    // The picture covers the window; the labels show through to it with a white shadow.
    const TKQSkinImage& picture = *splash->imgSplash;
    EXPECT_EQ(QRect(picture.Left(), picture.Top(), picture.Width(), picture.Height()),
              QRect(0, 0, 511, 255));
    EXPECT_TRUE(splash->imgSplash->Stretch());
    EXPECT_EQ(splash->imgSplash->SkinName(), QStringLiteral("ImgSplash"));
    for (TKQLabel* label : {splash->lblVersion, splash->lblCopyright}) {
        EXPECT_TRUE(label->Transparent());
        EXPECT_EQ(label->ShadowFontColor(), TColor(0xFFFFFF));
    }
    EXPECT_EQ(splash->lblVersion->Caption(), QStringLiteral("Version ") + App->GetShortVersion());
    EXPECT_TRUE(splash->lblCopyright->Caption().startsWith(QStringLiteral("Copyright")));
    // Only the four corner pixels are cut off.
    const QRegion shape = splash->mask();
    // Pixels count from 0, so a window of 511 x 255 has its last column at 510 and its last row at
    // 254.
    for (QPoint corner : {QPoint(0, 0), QPoint(510, 0), QPoint(0, 254), QPoint(510, 254)})
        EXPECT_FALSE(shape.contains(corner));
    EXPECT_EQ(shape.boundingRect(), QRect(0, 0, 511, 255));
    // The first rectangle takes away columns 1 to 509 at full height, the second rows 1 to 253 at
    // full width. Only the four corner pixels lie outside both, so an empty remainder means that
    // the mask holds none of them.
    EXPECT_EQ(shape.subtracted(QRect(1, 0, 509, 255)).subtracted(QRect(0, 1, 511, 253)), QRegion());

    FreeSplash();
    EXPECT_EQ(SplashWindow(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    // A second call with no window left must do nothing, because the fixture's destructor calls
    // FreeSplash once more after this.
    FreeSplash();
}

TEST_F(SplashTest, TheGermanTextsReplaceTheFormFilesOnes) {
    // The language has to be in place before ShowSplash, since the captions are read right after
    // the window appears and no language change is sent to it.
    app->SetDefLanguage(QStringLiteral("DEU"));
    app->ApplyLanguage();
    ShowSplash();
    EXPECT_TRUE(SplashWindow()->lblVersion->Caption().startsWith(QStringLiteral("Version ")));
    EXPECT_TRUE(SplashWindow()->lblCopyright->Caption().contains(QStringLiteral("Rechte")));
}

}  // namespace
