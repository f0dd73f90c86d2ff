// The sample video window against the fake theme site over loopback TLS (its test authority
// trusted), with the default skin, the shipped English texts and the player's own engine (null
// sound output) on a video the test makes: the window's width without a comment page, the
// encoded theme name, how it closes and lights the main window again, the seek bar's thumb, a
// sample that cannot be played, a sample downloaded and played, and comments.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "AppFixture.h"
#include "TestMedia.h"
#include "core/Global.h"
#include "core/MainWindowMessages.h"
#include "core/MoxResourceLib.h"
#include "core/SysConfigs.h"
#include "factorion/FactorionLoader.h"
#include "jqcontrols/SSLInterface.h"
#include "kqcontrols/KQEdit.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQVideoTrackBar.h"
#include "kqcontrols/LanguageMgr.h"
#include "player/MediaPlayer.h"
#include "testsupport/FakeThemeSite.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"
#include "theme/PopupPlayer.h"
#include "vcl/Exceptions.h"
#include "vcl/Forms.h"
#include "vcl/StockClasses.h"
#include "vcl/VideoWindowHost.h"
#include "web/WebBrowser.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FakeThemeSite;

// The expected captions are looked up in the language that is selected now, so the checks compare
// with the language files and not with wording copied into the tests.
QString Text(const char* key) {
    return GetLangText(QLatin1String(key));
}

// The main window: it counts the masks it is asked to show and hide; on demand it shows the
// sample window when the mask comes, which makes showing it modally fail.
class TMaskedForm : public TForm {
public:
    using TForm::TForm;
    int shown = 0;
    int hidden = 0;
    bool spoil = false;

protected:
    // Both messages are counted first and then still handed to TForm, so the form's normal
    // handling is kept. The counts can be read as soon as the message has been processed.
    void WndProc(TMessage& message) override {
        if (message.Msg == WM_SHOWMASK) {
            ++shown;
            // With `spoil` false the loop ends before its first pass. With it true, a sample
            // window already on the screen list is made visible here, and the modal show that
            // follows the mask then raises EInvalidOperation.
            for (int i = 0; spoil && i < Screen->FormCount(); ++i) {
                if (auto* player = dynamic_cast<TfrmPopupPlayer*>(Screen->Forms(i))) player->Show();
            }
        }
        if (message.Msg == WM_HIDEMASK) ++hidden;
        TForm::WndProc(message);
    }
};

class SampleWindowTest : public vcltest::AppTest {
protected:
    // Runs once for all tests of the suite, because certificates, video and site are costly to
    // make. The order matters: the scratch folder holds the certificates and the theme, and the
    // site needs both of these.
    static void SetUpTestSuite() {
        s_scratch = std::make_unique<testsupport::ScratchFolder>();
        fs::create_directories(s_scratch->Path() / "certificates");
        s_certificates =
            std::make_unique<testsupport::TestCertificates>(s_scratch->Path() / "certificates");
        s_certificates->TrustTestAuthority();
        SetSSLLibraryPath(SEALINK_LIBRARY);
        const fs::path theme = s_scratch->Path() / "Lakes";
        fs::create_directories(theme);
        testsupport::WriteFileBytes(theme / "Template.ini",
                                    "<?xml version=\"1.0\"?>\n<Template><Alians>Lakes</Alians>"
                                    "<GUID>{1}</GUID></Template>\n");
        testmedia::VideoSpec video;
        // The 100 frames play for about 4 seconds, the length that the seek test checks and
        // calculates with.
        video.frames = 100;
        video.withSound = true;
        // WriteVideo returns an empty text on success, otherwise the reason, which the failed
        // check then prints. A failure leaves this function at once, before the site is started.
        ASSERT_EQ(testmedia::WriteVideo((theme / "Video.wmv").string(), video), "");
        testsupport::FakeThemeSiteOptions options{theme};
        options.lifetime = std::chrono::seconds(300);
        s_site = std::make_unique<FakeThemeSite>(*s_certificates, options);
    }
    // Taken down in reverse order: the site was given the certificates by reference, and these lie
    // in the scratch folder.
    static void TearDownTestSuite() {
        s_site.reset();
        s_certificates.reset();
        s_scratch.reset();
    }

    // Builds the surroundings a sample window needs: registered classes, skin, language, settings
    // and resources come first, the main window last. The settings lead to the fake site, so the
    // comment page address is formed from it.
    SampleWindowTest() {
        RegisterStockClasses();
        TKQSkinEngine& skin = *SkinEngine();
        skin.SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("SkinForm.xml"),
                             QStringLiteral("Player.xml"), QStringLiteral("Editor.xml")});
        skin.SetSkinFolder(QDir(QStringLiteral(SKIN_FOLDER)).absolutePath());
        skin.Reload();
        LoadLanguages(QStringLiteral(LANGUAGE_FOLDER "/*.xml"));
        SelectLanguage(QStringLiteral("ENG"));
        AppConfig.Init(QString::fromStdString((m_scratch / "Quellary.ini").string()),
                       QStringLiteral("System"));
        AppConfig.WriteString(QStringLiteral("Online"), QStringLiteral("ServiceUrl"),
                              QString::fromStdString(s_site->ServiceUrl()));
        // The test works on its own copy of the resources, so whatever is written there goes away
        // with m_scratch and leaves the program folder as it was.
        fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource", m_scratch / "Resource",
                 fs::copy_options::recursive);
        // Both variables are set before the resource library and the windows are created, so they
        // are already in force when those look for them.
        setenv("QUELLARY_RESOURCE_DIR", (m_scratch / "Resource").c_str(), 1);
        setenv("QUELLARY_AUDIO", "null", 1);
        ResourceLib = new TMoxResourceLib;
        SetFactorionWindowHost(&m_host);
        Application->CreateForm(m_main);
        m_main->SetBounds(0, 0, 1000, 600);
        // Creates the window handle without showing the form, so that it can receive the mask
        // messages.
        m_main->HandleNeeded();
    }
    // The members are destroyed after this body. The host pointer is therefore withdrawn while
    // m_host still exists, and the settings are dropped before the folder with their file is
    // deleted. Message box answers left over are removed so that the next test does not use them
    // up.
    ~SampleWindowTest() override {
        ClearMessageBoxAnswers();
        delete ResourceLib;
        ResourceLib = nullptr;
        SetFactorionWindowHost(nullptr);
        AppConfig = {};
    }

    // A sample window shown without a modal loop.
    std::unique_ptr<TfrmPopupPlayer> ShowWindow(std::int32_t zebId, const QString& video) {
        // The fields must be filled before InitDialog and Show, because the width, the comment
        // page and the video to open depend on them. The caller owns the window and can close it
        // early by resetting the pointer.
        std::unique_ptr<TfrmPopupPlayer> window(CreateSkinned<TfrmPopupPlayer>(Application));
        window->ZebId = zebId;
        window->Title = QStringLiteral("Alpine & Lakes");
        window->Video = video;
        window->DownloadFolder = Folder("cache/Alpine & Lakes");
        window->InitDialog();
        window->Show();
        return window;
    }
    QString Folder(const std::string& name) const {
        return QString::fromStdString((m_scratch / name).string());
    }
    QString LocalVideo() const {
        return QString::fromStdString((s_scratch->Path() / "Lakes" / "Video.wmv").string());
    }
    // Runs the loop until `done`, at most `seconds`.
    static bool WaitFor(const std::function<bool()>& done, int seconds = 15) {
        // The number of rounds is half the seconds, rounded up: 15 gives 8 rounds, 5 gives 3 and 3
        // gives 2. A condition that already holds runs no round, and it is asked once more at the
        // end so that a success in the last round counts.
        for (int i = 0; i < (seconds + 1) / 2 && !done(); ++i) RunUntil(done);
        return done();
    }

    static inline std::unique_ptr<testsupport::ScratchFolder> s_scratch;
    static inline std::unique_ptr<testsupport::TestCertificates> s_certificates;
    static inline std::unique_ptr<FakeThemeSite> s_site;
    // New for each test, unlike s_scratch. A sample downloaded by one test is therefore not found
    // in the cache folder of the next.
    testsupport::ScratchFolder m_scratch;
    TVideoWindowHost m_host;
    TMaskedForm* m_main = nullptr;
};

// A space becomes a plus sign; letters, digits and the marks in the third row stay as they are.
// Other characters turn into the lower-case hex of their UTF-8 bytes, so the accented e, being two
// bytes, gives %c3%a9.
TEST(SampleWindowText, UrlEncodingAndSampleNames) {
    const struct {
        QString text, encoded;
    } encodings[] = {
        {QStringLiteral("Alpine & Lakes"), QStringLiteral("Alpine+%26+Lakes")},
        {QStringLiteral("a+b=c/d?"), QStringLiteral("a%2bb%3dc%2fd%3f")},
        {QStringLiteral("!$'()*-.@_Az09"), QStringLiteral("!$'()*-.@_Az09")},
        {QStringLiteral("\u00e9\t~"), QStringLiteral("%c3%a9%09%7e")},
    };
    for (const auto& c : encodings) EXPECT_EQ(UrlEncode(c.text), c.encoded) << c.text.toStdString();
    // The extension comes from the last part of the path, with its case kept. The query's ".zip"
    // and the dot in the folder "x.y" do not count, and an unsuitable extension is dropped,
    // leaving the bare name.
    const struct {
        const char* address;
        const char* name;
    } names[] = {
        {"https://h/s/501.wmv?x=y.zip", "Sample.wmv"},
        {"https://h/a.MP4", "Sample.MP4"},
        {"https://h/a.mpeg4x", "Sample"},
        {"https://h/a.m-v", "Sample"},
        {"https://h/none", "Sample"},
        {"https://h/x.y/none", "Sample"},
    };
    for (const auto& c : names)
        EXPECT_EQ(SampleFileName(QLatin1String(c.address)), QLatin1String(c.name)) << c.address;
}

TEST_F(SampleWindowTest, WithoutAnIdTheCommentPageIsCutOff) {
    auto window = ShowWindow(0, LocalVideo());
    EXPECT_EQ(window->ClientWidth(), 555);
    EXPECT_TRUE(window->wbComment->LocationURL().isEmpty());
    // The second window is created and shown before the assignment destroys the first, so both
    // exist for a moment.
    window = ShowWindow(501, LocalVideo());
    // With an id the comment page adds 871 - 555 = 316 pixels to the width.
    EXPECT_EQ(window->ClientWidth(), 871);
    EXPECT_FALSE(window->btnCancel->Visible());
    const QString page = QString::fromStdString(s_site->CommentUrl()) +
                         QStringLiteral("?zeb_id=501&t_name=Alpine+%26+Lakes&email=");
    EXPECT_EQ(window->CommentPageUrl(), page);
    EXPECT_EQ(window->wbComment->LocationURL(), page);
    ASSERT_TRUE(WaitFor([&] { return window->wbComment->ReadyState() == wrsComplete; }));
    // The page shows the full name, so it arrived whole. An unencoded "&" would have ended the
    // t_name value after "Alpine ".
    EXPECT_TRUE(window->wbComment->Viewer().toPlainText().contains(
        QStringLiteral("Comments on Alpine & Lakes")));
}

// Shows the window modally and ends it in three ways. Whichever way it ends, the main window must
// get exactly one mask and one unmask message, also when an exception leaves ShowSamplePlayer.
TEST_F(SampleWindowTest, OkGivesTrueCloseGivesFalseAndTheMainWindowIsLitAgain) {
    enum class Way { Ok, CloseBox, Exception };
    for (const Way way : {Way::Ok, Way::CloseBox, Way::Exception}) {
        m_main->shown = m_main->hidden = 0;
        m_main->spoil = way == Way::Exception;
        // ShowSamplePlayer does not return until its window closes, so the action is queued
        // beforehand and runs inside the modal loop. In the Exception case neither branch applies
        // and the function does nothing.
        Later([way] {
            for (int i = 0; i < Screen->FormCount(); ++i) {
                auto* window = dynamic_cast<TfrmPopupPlayer*>(Screen->Forms(i));
                // The screen list also holds the main window, and a sample window on it need not
                // be visible; both are passed over.
                if (!window || !window->Showing()) continue;
                if (way == Way::Ok) window->btnOk->Click();
                if (way == Way::CloseBox) window->Close();
            }
        });
        // Stays false when the call throws, so the check on the result below fits all three ways.
        bool result = false;
        if (way == Way::Exception) {
            EXPECT_THROW(ShowSamplePlayer(0, QStringLiteral("T"), LocalVideo(), {}),
                         EInvalidOperation);
        } else {
            result = ShowSamplePlayer(0, QStringLiteral("T"), LocalVideo(), {});
        }
        EXPECT_EQ(result, way == Way::Ok) << int(way);
        EXPECT_EQ(m_main->shown, 1) << int(way);
        EXPECT_EQ(m_main->hidden, 1) << int(way);
    }
}

TEST_F(SampleWindowTest, TheDisplayFollowsTheDraggedThumbNotThePlayback) {
    auto window = ShowWindow(0, LocalVideo());
    ASSERT_TRUE(WaitFor([&] { return window->PlayState() == spsPlaying; }));
    EXPECT_EQ(window->lblStatus->Caption(), QString());
    EXPECT_EQ(window->btnPlay->SkinName(), QStringLiteral("BtnPause"));
    EXPECT_TRUE(window->btnStop->Enabled());
    const double duration = window->Player()->Duration();
    ASSERT_NEAR(duration, 4.0, 0.2);
    TKQVideoTrackBar* bar = window->vtbPlayer;
    // The handler is called directly in place of a mouse press. From here until the button is
    // released the display has to follow the thumb.
    bar->OnTrackButtonDown(bar);
    bar->SetPosition(bar->Max() * 3 / 4);
    // The position is rounded down to a whole number first and then turned back into seconds, just
    // as the bar holds it. For a 4 second video, three quarters of the bar give about 3 seconds.
    const QString thumbTime = FormatSeconds(duration * (bar->Max() * 3 / 4) / bar->Max()) +
                              QStringLiteral(" / ") + FormatSeconds(duration);
    EXPECT_EQ(window->lblDisplay->Caption(), thumbTime);
    QTest::qWait(300);  // progress ticks while the thumb is held change nothing
    EXPECT_EQ(window->lblDisplay->Caption(), thumbTime);
    EXPECT_EQ(bar->Position(), bar->Max() * 3 / 4);
    // Letting go ends the dragging, and the change event that follows passes the new position to
    // the player.
    bar->OnTrackButtonUp(bar);
    bar->OnChange(bar);
    EXPECT_FALSE(window->Seeking());
    // The limit of 0.7 lies a little below the 0.75 that was asked for, so a seek landing slightly
    // early still passes: 2.8 instead of 3 seconds.
    EXPECT_TRUE(WaitFor([&] { return window->Player()->Position() >= duration * 0.7; }, 3));
}

TEST_F(SampleWindowTest, ASampleThatCannotPlaySaysSoAndPlayOpensItAgain) {
    for (const std::string& address : {s_site->BrokenSampleUrl(), s_site->MissingSampleUrl()}) {
        // Two answers are needed, one for the message box of the first failure and one for that
        // after the play button is clicked.
        QueueMessageBoxAnswer(IDOK);
        QueueMessageBoxAnswer(IDOK);
        auto window = ShowWindow(0, QString::fromStdString(address));
        ASSERT_TRUE(WaitFor([&] { return window->PlayState() == spsFailed; })) << address;
        EXPECT_EQ(window->lblStatus->Caption(), Text("INF_PlaySampleFailed"));
        EXPECT_EQ(window->btnPlay->Hint(), Text("INF_Play"));
        EXPECT_FALSE(window->btnStop->Enabled());
        EXPECT_TRUE(window->OpenedFile().isEmpty());
        // Must stop the test when no box was shown, because front() on an empty list is undefined.
        ASSERT_EQ(AnsweredMessageBoxes().size(), 1U);
        EXPECT_EQ(AnsweredMessageBoxes().front().Text, Text("INF_PlaySampleFailed"));
        window->btnPlay->Click();
        // No message loop runs between the click and this check, so the click itself has to switch
        // to buffering.
        EXPECT_EQ(window->PlayState(), spsBuffering);
        EXPECT_EQ(window->lblStatus->Caption(), Text("INF_Buffering1"));
        ASSERT_TRUE(WaitFor([&] { return window->PlayState() == spsFailed; })) << address;
        EXPECT_EQ(AnsweredMessageBoxes().size(), 2U);
        // Empties the list of answered boxes, so the counts of 1 and 2 hold for the second address
        // as well.
        ClearMessageBoxAnswers();
    }
}

TEST_F(SampleWindowTest, AnOnlineSampleIsDownloadedThenPlayed) {
    auto window = ShowWindow(501, QString::fromStdString(s_site->SampleUrl(501)));
    ASSERT_TRUE(WaitFor([&] { return window->PlayState() == spsPlaying; }));
    // The file is named by SampleFileName and lies in the window's DownloadFolder; the id 501 from
    // the address does not appear in it.
    const QString file = Folder("cache/Alpine & Lakes/Sample.wmv");
    EXPECT_EQ(window->OpenedFile(), file);
    EXPECT_EQ(testsupport::ReadFileBytes(file.toStdString()), s_site->SampleBytes());
    ASSERT_TRUE(WaitFor([&] { return window->vtbPlayer->Position() > 0; }, 5));
    EXPECT_NE(window->lblDisplay->Caption(), QStringLiteral("00:00:00 / 00:00:00"));
    // With QUELLARY_SHOTS set to a folder, a picture of the window is saved there. The wait for
    // the comment page serves the picture alone, so its result is not checked.
    if (const char* shots = std::getenv("QUELLARY_SHOTS")) {
        WaitFor([&] { return window->wbComment->ReadyState() == wrsComplete; });
        QTest::qWait(1000);
        window->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/sample.png"));
    }
    // While the video plays, the same button pauses it, and its skin changes back to the play
    // symbol. Stopping afterwards also returns the seek bar to the start.
    window->btnPlay->Click();
    EXPECT_EQ(window->PlayState(), spsPaused);
    EXPECT_EQ(window->btnPlay->SkinName(), QStringLiteral("BtnPlay"));
    window->btnStop->Click();
    EXPECT_EQ(window->PlayState(), spsStopped);
    EXPECT_EQ(window->vtbPlayer->Position(), 0);
}

// A slow site: the status line shows the download's percentage; a window closed meanwhile
// leaves the download to end without it.
TEST_F(SampleWindowTest, ASlowDownloadShowsItsPercentage) {
    testsupport::FakeThemeSiteOptions options{s_scratch->Path() / "Lakes"};
    const std::size_t pieces = s_site->SampleBytes().size() / 8192 + 1;
    // Stretches the download to about 4 seconds, so that a percentage can be seen. A sample of
    // 100000 bytes gives 100000 / 8192 + 1 = 13 pieces and 4000 / 13 = 307 milliseconds; above 80
    // pieces the lower limit of 50 applies.
    options.slowMilliseconds = int(std::max<std::size_t>(50, 4000 / pieces));
    // Declared before the window, so it is destroyed after it. The settings still name the shared
    // site, so this server provides the video and not the comment page.
    FakeThemeSite slow(*s_certificates, options);
    auto window = ShowWindow(501, QString::fromStdString(slow.SampleUrl(502)));
    ASSERT_TRUE(WaitFor([&] { return window->PlayState() == spsBuffering; }));
    const QRegularExpression percentage(QStringLiteral("^Buffering: (\\d+)%$"));
    QRegularExpressionMatch shown;
    // The match is stored outside the function, so the number can be checked after the wait even
    // if the caption has changed by then.
    ASSERT_TRUE(WaitFor([&] {
        shown = percentage.match(window->lblStatus->Caption());
        return shown.hasMatch();
    }));
    EXPECT_LE(shown.captured(1).toInt(), 100);
    // Destroys the window in mid-download. The loop then runs for 200 milliseconds, so that
    // reports still on their way arrive while it is gone.
    window.reset();
    QTest::qWait(200);
    window = ShowWindow(501, QString::fromStdString(slow.SampleUrl(502)));
    // Allows 20 seconds instead of 15, because the slowed download has to end before playing
    // starts.
    EXPECT_TRUE(WaitFor([&] { return window->PlayState() == spsPlaying; }, 20));
}

TEST_F(SampleWindowTest, CommentsArePostedAndAFailedPostIsShown) {
    auto window = ShowWindow(501, LocalVideo());
    ASSERT_TRUE(WaitFor([&] { return window->wbComment->ReadyState() == wrsComplete; }));
    window->edtComment->SetText(QStringLiteral("Blue & calm"));
    window->edtComment->SetFocus();
    // The key goes to the widget that really has the focus, which may be one inside the edit
    // control. Return must send the comment and leave the window open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(window->Showing());
    // All three conditions are needed: the page is also complete before the comment is sent, and
    // an emptied field does not yet prove that the new page has arrived.
    ASSERT_TRUE(WaitFor([&] {
        return window->edtComment->Text().isEmpty() &&
               window->wbComment->ReadyState() == wrsComplete &&
               window->wbComment->Viewer().toPlainText().contains(QStringLiteral("Blue & calm"));
    }));
    const auto comments = s_site->Comments();
    ASSERT_FALSE(comments.empty());
    EXPECT_EQ(comments.back().fields,
              (std::vector<std::pair<std::string, std::string>>{
                  {"zeb_id", "501"}, {"t_name", "Alpine & Lakes"}, {"comment", "Blue & calm"}}));

    // The site answers this id with 404. The id is changed with the window already open, so
    // sending has to read it at that moment.
    window->ZebId = 999;
    window->edtComment->SetText(QStringLiteral("Lost"));
    window->btnSend->Click();
    ASSERT_TRUE(WaitFor([&] { return window->lblStatus->Caption() == Text("INF_CommentFailed"); }));
    // After a failed post the text stays in the field, so the user can send it again.
    EXPECT_EQ(window->edtComment->Text(), QStringLiteral("Lost"));
    EXPECT_EQ(s_site->Comments().back().status, 404);
}

}  // namespace
