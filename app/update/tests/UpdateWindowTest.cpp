// The update window against the fake video site over loopback TLS (its test authority trusted),
// with the default skin and the shipped English texts: where a check ends (the offer with what
// is new, the latest version, a failure, nothing for a skipped version), skipping, downloading
// and opening the setup, and the page text and message boxes the window uses.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "AppFixture.h"
#include "core/SysConfigs.h"
#include "jqcontrols/SSLInterface.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WideFileUtils.h"
#include "testsupport/FakeVideoSite.h"
#include "testsupport/TestCertificates.h"
#include "update/LiveUpdate.h"
#include "update/UpdateCheck.h"
#include "update/UpdateMainForm.h"
#include "update/UpdateMessages.h"
#include "update/WBHelper.h"
#include "vcl/Dispatcher.h"
#include "vcl/StockClasses.h"

namespace {

using testsupport::FakeVideoSite;
using testsupport::FakeVideoSiteOptions;

const QString kSystem = QStringLiteral("System");

class UpdateWindowTest : public vcltest::AppTest {
protected:
    static void SetUpTestSuite() {
        // The certificates live in a folder shared by the whole suite, so they are made and
        // trusted once and not for each test.
        s_certificates = std::make_unique<testsupport::TestCertificates>(
            std::filesystem::path(s_folder.path().toStdString()));
        s_certificates->TrustTestAuthority();
        SetSSLLibraryPath(SEALINK_LIBRARY);
    }
    static void TearDownTestSuite() { s_certificates.reset(); }

    UpdateWindowTest() {
        RegisterStockClasses();
        // The preload list and the skin folder are set before Reload so that it works with them,
        // and the languages are loaded before one of them is selected.
        TKQSkinEngine& engine = *SkinEngine();
        engine.SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("SkinForm.xml")});
        engine.SetSkinFolder(QStringLiteral(SKIN_FOLDER));
        engine.Reload();
        LoadLanguages(QStringLiteral(LANGUAGE_FOLDER "/*.xml"));
        SelectLanguage(QStringLiteral("ENG"));
        // The settings file lies in this test's own temporary folder, so no test sees what another
        // one wrote.
        DefaultConfig.Init(scratch.filePath(QStringLiteral("LiveUpdate.ini")), kSystem);
        // Records the path instead of starting anything, so a test can tell whether and with what
        // a setup would have been opened.
        previousOpener = SetShellOpener([this](const std::string& argument) {
            opened.push_back(QString::fromStdString(argument));
            return true;
        });
    }
    // The body runs before the members are destroyed, so the window goes while the site, the
    // folder and the recorder still exist. The opener must be restored because the recorder
    // captures this fixture. The global settings are reset because their file vanishes with the
    // scratch folder.
    ~UpdateWindowTest() override {
        FreeUpdateMainForm();
        ClearMessageBoxAnswers();
        SetShellOpener(previousOpener);
        DefaultConfig = TConfig();
    }

    // Starts the site and points the settings at its update address.
    void StartSite(FakeVideoSiteOptions options = {}) {
        site = std::make_unique<FakeVideoSite>(*s_certificates, std::move(options));
        UseAddress(QString::fromStdString(site->UpdateUrl()));
    }
    static void UseAddress(const QString& url) {
        // The setting holds the address in scrambled form, so a plain one must not be written here
        // directly.
        DefaultConfig.WriteString(QStringLiteral("Http"), QStringLiteral("UpdateUrl"),
                                  ScrambleUpdateUrl(url));
    }
    // A check as the main window runs it, with the site's key for the setup.
    void Check(bool manual, const QString& version = QStringLiteral("2.0.0.0")) {
        CheckLiveUpdateEx(Application, manual, QStringLiteral("1001"), version, {});
        // A check may end without a window, and then there is no manager to give a key to. The key
        // is set before the event loop runs again, ahead of any download a test starts.
        if (TUpdateMainForm* window = UpdateMainForm()) {
            TUpdateKey key{};
            const std::string raw = site->UpdatePublicKey();
            // Copies no more than the key can hold; a shorter source leaves the remaining bytes
            // zero.
            std::memcpy(key.data(), raw.data(), std::min(raw.size(), key.size()));
            window->Manager().SetPublicKey(key);
        }
    }
    // Runs the loop and the main thread's queue until `done` or ten seconds pass.
    static bool WaitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the deadline, so one that already holds returns true at
        // once.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            CheckSynchronize(std::chrono::milliseconds(1));
            // Each pass handles Qt events for about five milliseconds. Both this loop and the
            // queue above have to be served, or network replies and calls from other threads would
            // not reach the window.
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }
    // Waits until the window reaches `page` (page 2 or 3); false when it closed instead.
    static bool WaitForPage(TUpdateMainForm::TUpdatePage page) {
        // A closed window ends the wait early, so a check that finishes without this page does not
        // cost the full ten seconds.
        WaitFor([page] { return !UpdateMainForm() || UpdateMainForm()->Page() == page; });
        // Looks again because the wait may also have ended by closing or by timeout. After true,
        // the window exists.
        return UpdateMainForm() && UpdateMainForm()->Page() == page;
    }
    static QString PageText() { return UpdateMainForm()->WhatNewWEB->Viewer().toPlainText(); }
    static QString Setting(const QString& section, const QString& key) {
        // A missing entry reads as empty text, which the tests use to show that nothing was
        // stored.
        return DefaultConfig.ReadString(section, key, {});
    }

    static inline QTemporaryDir s_folder;
    static inline std::unique_ptr<testsupport::TestCertificates> s_certificates;
    QTemporaryDir scratch;
    std::unique_ptr<FakeVideoSite> site;
    TShellOpener previousOpener;
    QStringList opened;
};

TEST_F(UpdateWindowTest, ManualCheckOffersTheNewerVersionWithWhatIsNew) {
    StartSite();
    Check(true);
    ASSERT_NE(UpdateMainForm(), nullptr);
    // A manual check shows its window at once, before any reply has arrived.
    EXPECT_TRUE(UpdateMainForm()->Showing());
    // Its own task-bar button (no owner window) and its icon.
    EXPECT_EQ(GetWindow(UpdateMainForm()->Handle(), GW_OWNER), nullptr);
    EXPECT_EQ(UpdateMainForm()->Icon()->Width(), 16);
    ASSERT_TRUE(WaitForPage(TUpdateMainForm::upWhatNew));
    TUpdateMainForm& window = *UpdateMainForm();
    EXPECT_TRUE(window.Showing());
    EXPECT_TRUE(window.WhatNewPanel->Visible());
    EXPECT_FALSE(window.CheckPanel->Visible());
    // A manual check does not offer to skip the version; the button appears for an automatic one.
    EXPECT_FALSE(window.btnSkipVersion->Visible());
    EXPECT_TRUE(window.btnSetup->Enabled());
    const QString text = PageText();
    EXPECT_TRUE(text.contains(GetLangText(QStringLiteral("INF_UpdateNewVersions"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Version 2.1.0.0:")));
    // A real tag would vanish from the plain text, so finding `<b>` in it shows that the service's
    // text was escaped.
    EXPECT_TRUE(text.contains(QStringLiteral("Captions show <b> & friends literally.")));
    EXPECT_TRUE(text.contains(QStringLiteral("First release on Linux.")));
    const auto requests = site->Requests();
    ASSERT_FALSE(requests.empty());
    // Product, version and extra text fill the address in this order; the empty last argument
    // still leaves its name in the query.
    EXPECT_EQ(requests.front().target, "/update?product=1001&version=2.0.0.0&extra=");
}

TEST_F(UpdateWindowTest, ChecksWithoutAnOfferEndOnTheInformationPage) {
    const struct {
        const char* name;
        QString version;
        bool reachable;
        const char* key;
    } cases[] = {
        {"latest version", QStringLiteral("2.1.0.0"), true, "INF_UpdateLastVersion"},
        {"newer than offered", QStringLiteral("3.0"), true, "INF_UpdateLastVersion"},
        {"service unreachable", QStringLiteral("2.0.0.0"), false, "INF_UpdateFaildToDownladXML"},
    };
    StartSite();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is expected to listen on port 1, so the connection fails. The address is not set
        // back afterwards, so this row has to stay last.
        if (!c.reachable) UseAddress(QStringLiteral("https://127.0.0.1:1/update?%s&%s&%s"));
        Check(true, c.version);
        ASSERT_TRUE(WaitForPage(TUpdateMainForm::upInformation));
        EXPECT_TRUE(UpdateMainForm()->Showing());
        EXPECT_TRUE(UpdateMainForm()->InformationPanel->Visible());
        EXPECT_EQ(UpdateMainForm()->lblInformation->Caption(), GetLangText(QLatin1String(c.key)));
    }
}

TEST_F(UpdateWindowTest, AutomaticCheckOfASkippedVersionNeverShowsTheWindow) {
    StartSite();
    DefaultConfig.WriteInteger(kSystem, QStringLiteral("UpdatePeriod"), 1);
    DefaultConfig.WriteString(kSystem, QStringLiteral("SkipVersion"), QStringLiteral("2.1.0.0"));
    Check(false);
    // The window object exists while the check runs, although it must not be shown.
    ASSERT_NE(UpdateMainForm(), nullptr);
    bool shown = false;
    // The condition doubles as an observer: it runs on every pass and remembers any moment at
    // which the window was visible, until the window is gone.
    ASSERT_TRUE(WaitFor([&shown] {
        if (UpdateMainForm() && UpdateMainForm()->Showing()) shown = true;
        return UpdateMainForm() == nullptr;
    }));
    EXPECT_FALSE(shown);
    // Exactly one request shows that the check did take place and that no setup was fetched.
    EXPECT_EQ(site->Requests().size(), 1u);
    // The default is 0, so a larger value means that the automatic check stored its time.
    EXPECT_GT(DefaultConfig.ReadDateTime(kSystem, QStringLiteral("LastUpdateTime"), 0), 0);
}

TEST_F(UpdateWindowTest, ManualCheckLeavesTheLastCheckTimeAlone) {
    StartSite();
    // The same period as in the automatic tests, so the missing time below comes from the check
    // being manual.
    DefaultConfig.WriteInteger(kSystem, QStringLiteral("UpdatePeriod"), 1);
    Check(true);
    ASSERT_TRUE(WaitForPage(TUpdateMainForm::upWhatNew));
    EXPECT_FALSE(DefaultConfig.ValueExists(kSystem, QStringLiteral("LastUpdateTime")));
}

TEST_F(UpdateWindowTest, SkippingAnAutomaticOfferKeepsTheVersion) {
    StartSite();
    DefaultConfig.WriteInteger(kSystem, QStringLiteral("UpdatePeriod"), 1);
    Check(false);
    ASSERT_TRUE(WaitForPage(TUpdateMainForm::upWhatNew));
    ASSERT_TRUE(UpdateMainForm()->Showing());
    ASSERT_TRUE(UpdateMainForm()->btnSkipVersion->Visible());
    UpdateMainForm()->btnSkipVersion->Click();
    // Clicking does not free the window at once; the loop has to run before it is gone.
    ASSERT_TRUE(WaitFor([] { return UpdateMainForm() == nullptr; }));
    // This is the same entry that the test of a skipped version writes by hand, so the next
    // automatic check would stay silent.
    EXPECT_EQ(Setting(kSystem, QStringLiteral("SkipVersion")), "2.1.0.0");
}

TEST_F(UpdateWindowTest, TheVerifiedSetupIsOpenedOnlyWhenTheUserAgrees) {
    StartSite();
    // Cancel has to come first: the recorded paths add up over both rounds, so the expected counts
    // are 0 and then 1.
    for (const int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        // Forgets the setup of the previous round; otherwise it would be opened again without a
        // download.
        DefaultConfig.EraseSection(QStringLiteral("DownloadedUpdate"));
        ClearMessageBoxAnswers();
        // The answer is queued before the click, since the box is answered from this queue and not
        // by a user.
        QueueMessageBoxAnswer(answer);
        Check(true);
        ASSERT_TRUE(WaitForPage(TUpdateMainForm::upWhatNew));
        UpdateMainForm()->btnSetup->Click();
        ASSERT_TRUE(WaitFor([] { return UpdateMainForm() == nullptr; }));
        ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
        EXPECT_EQ(AnsweredMessageBoxes().front().Caption, "Information");
        EXPECT_TRUE(AnsweredMessageBoxes().front().Text.contains(u"\r\n"));
        const QString file =
            Setting(QStringLiteral("DownloadedUpdate"), QStringLiteral("SetupFile"));
        // The setup stays on disk and in the settings after Cancel too, so agreeing later needs no
        // new download.
        ASSERT_FALSE(file.isEmpty());
        QFile setup(file);
        ASSERT_TRUE(setup.open(QIODevice::ReadOnly));
        EXPECT_EQ(setup.readAll().toStdString(), site->SetupBytes());
        EXPECT_EQ(Setting(QStringLiteral("DownloadedUpdate"), QStringLiteral("Version")),
                  "2.1.0.0");
        EXPECT_EQ(opened.size(), answer == IDOK ? 1 : 0);
    }
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(),
              Setting(QStringLiteral("DownloadedUpdate"), QStringLiteral("SetupFile")));

    // The setup kept from before still passes its check: it is opened without a download.
    const auto setupRequests = [this] {
        const auto requests = site->Requests();
        return std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.target.rfind("/setup/", 0) == 0;
        });
    };
    // Taken before the third check, so any further download would raise the later count.
    const auto downloads = setupRequests();
    QueueMessageBoxAnswer(IDOK);
    Check(true);
    ASSERT_TRUE(WaitForPage(TUpdateMainForm::upWhatNew));
    UpdateMainForm()->btnSetup->Click();
    ASSERT_TRUE(WaitFor([] { return UpdateMainForm() == nullptr; }));
    EXPECT_EQ(setupRequests(), downloads);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.back(), opened.front());
}

TEST_F(UpdateWindowTest, ClosingWhileDownloadingAsksFirst) {
    FakeVideoSiteOptions options;
    // Slows the site down so that the download is still running when the window is closed.
    options.slowMilliseconds = 300;
    StartSite(options);
    Check(true);
    ASSERT_TRUE(WaitForPage(TUpdateMainForm::upWhatNew));
    // Becomes null when the window is destroyed, where a plain pointer would dangle and could not
    // be tested.
    QPointer<TUpdateMainForm> window = UpdateMainForm();
    window->btnSetup->Click();
    ASSERT_TRUE(window->Downloading());
    EXPECT_EQ(window->Page(), TUpdateMainForm::upCheck);
    // No comes first because it leaves the window open for the second round.
    for (const int answer : {IDNO, IDYES}) {
        ClearMessageBoxAnswers();
        QueueMessageBoxAnswer(answer);
        window->Close();
        ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
        EXPECT_EQ(AnsweredMessageBoxes().front().Text,
                  GetLangText(QStringLiteral("INF_UpdateExit")));
        EXPECT_EQ(AnsweredMessageBoxes().front().Caption, "Confirm");
        // Yes hides the window at once, but the object lives on until the loop runs, so it can
        // still be asked here.
        EXPECT_EQ(window->Showing(), answer == IDNO);
    }
    ASSERT_TRUE(WaitFor([&window] { return window.isNull(); }));
    EXPECT_EQ(UpdateMainForm(), nullptr);
    // A download that was broken off leaves no setup in the settings.
    EXPECT_TRUE(Setting(QStringLiteral("DownloadedUpdate"), QStringLiteral("SetupFile")).isEmpty());
}

TEST_F(UpdateWindowTest, DownloadProgressShowsTheSizesAndTheShare) {
    // No site is needed: the loop is not run in this test, and the progress calls are made by
    // hand.
    UseAddress(QStringLiteral("https://127.0.0.1:1/update?%s&%s&%s"));
    std::unique_ptr<TUpdateMainForm> window(CreateSkinned<TUpdateMainForm>(Application));
    // No check has filled the reply, so the setup's address is supplied here before the download
    // starts.
    window->Manager().Response().ExeUrl = QStringLiteral("https://127.0.0.1:1/setup/Setup.run");
    window->StartDownload();
    ASSERT_EQ(window->Page(), TUpdateMainForm::upCheck);
    const QString downloading = GetLangText(QStringLiteral("INF_UpdateDownloading"));
    // Sizes count in steps of 1024, so 1536 bytes read 1.5KB. The share is cut to a whole percent:
    // 512 of 1536 is 33.3 and shows 33. The last row, 5 x 1024 x 1024 x 1024 bytes, does not fit
    // in 32 bits, so the sizes have to stay 64 bits wide throughout.
    const struct {
        std::int64_t done, total;
        const char* sizes;
        int position;
    } cases[] = {
        {0, 1000, "(downloaded 0B of 1000B)", 0},
        {512, 1536, "(downloaded 512B of 1.5KB)", 33},
        {3 << 20, 4 << 20, "(downloaded 3MB of 4MB)", 75},
        {5368709120, 5368709120, "(downloaded 5GB of 5GB)", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizes);
        window->DownloadProgress(nullptr, c.done, c.total);
        EXPECT_EQ(window->lblProgressMsg->Caption(), downloading + u' ' + QLatin1String(c.sizes));
        EXPECT_EQ(window->ProgressBar->Position(), c.position);
    }
    // A total of 0 gives nothing to divide by. The bar reads 100, which is also where the last row
    // left it.
    window->DownloadProgress(nullptr, 10, 0);
    EXPECT_EQ(window->ProgressBar->Position(), 100);
}

TEST_F(UpdateWindowTest, TheMarqueeBlockSlidesAcrossAndStartsAgain) {
    TMarqueeProgressBar bar(nullptr);
    bar.SetBounds(0, 0, 200, 16);
    bar.SetMarquee(true);
    ASSERT_TRUE(bar.Marquee());
    const int start = bar.MarqueeOffset();
    // The block starts to the left of the bar, outside its visible area.
    EXPECT_LT(start, 0);
    bar.StepMarquee();
    EXPECT_GT(bar.MarqueeOffset(), start);
    int steps = 1;
    // Steps until the offset falls back to its start. The limit of 1000 ends the loop if that does
    // not happen, and the check after it then fails.
    while (bar.MarqueeOffset() > start && steps < 1000) {
        bar.StepMarquee();
        ++steps;
    }
    EXPECT_EQ(bar.MarqueeOffset(), start);
    EXPECT_GT(steps, 100);
    bar.SetMarquee(false);
    EXPECT_FALSE(bar.Marquee());
}

TEST_F(UpdateWindowTest, ASetupThatFailsItsCheckIsNeitherKeptNorOpened) {
    FakeVideoSiteOptions options;
    // The site serves a setup that does not match what the reply says about it.
    options.tamperSetup = true;
    StartSite(options);
    Check(true);
    ASSERT_TRUE(WaitForPage(TUpdateMainForm::upWhatNew));
    UpdateMainForm()->btnSetup->Click();
    // The window stays open to report the failure, whereas after a good download it closes.
    ASSERT_TRUE(WaitForPage(TUpdateMainForm::upInformation));
    EXPECT_EQ(UpdateMainForm()->lblInformation->Caption(),
              GetLangText(QStringLiteral("INF_UpdateVerifyFailed")));
    EXPECT_TRUE(Setting(QStringLiteral("DownloadedUpdate"), QStringLiteral("SetupFile")).isEmpty());
    // The question whether to open the setup is not even asked when the check fails.
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateWindowTest, ThePageIsUtf16WithItsMarkAndTheBodyIn9Points) {
    const QByteArray bytes = UpdatePageBytes(QStringLiteral("<p>\u00e9</p>"));
    ASSERT_GE(bytes.size(), 2);
    // FF FE is the byte order mark of little-endian UTF-16. The length is given so that exactly
    // two bytes are compared.
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    // The decoder consumes the mark, so the expected text begins with the html tag. The accented
    // letter shows that text beyond ASCII survives.
    const QString page = QStringDecoder(QStringDecoder::Utf16LE)(bytes);
    EXPECT_EQ(page, QStringLiteral(
                        "<html>\r\n<head>\r\n<meta content=\"text/html; charset=unicode\" "
                        "http-equiv=\"content-type\" />\r\n<title></title>\r\n</head>\r\n"
                        "<body style=\"font-size:9pt\">\r\n<p>\u00e9</p></body>\r\n</html>\r\n"));
    // A null browser is reported as an error code and not dereferenced.
    EXPECT_EQ(ShowHtmlBody(nullptr, QStringLiteral("x")), E_POINTER);
    TWebBrowser browser(nullptr);
    EXPECT_EQ(ShowHtmlBody(&browser, QStringLiteral("<p>A &amp; B</p>")), S_OK);
    EXPECT_EQ(browser.Viewer().toPlainText().trimmed(), "A & B");
}

TEST_F(UpdateWindowTest, MessageBoxCaptionsFollowTheIcon) {
    // The caption depends on the icon bits alone; button bits such as MB_YESNO make no difference.
    // MB_OK is 0 and has no icon, so it gets the same caption as the information icon.
    const struct {
        UINT flags;
        const char* caption;
    } cases[] = {
        {MB_ICONWARNING, "Warning"},
        {MB_ICONERROR | MB_OKCANCEL, "Error"},
        {MB_ICONQUESTION | MB_YESNO, "Confirm"},
        {MB_ICONINFORMATION, "Information"},
        {MB_OK, "Information"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        ClearMessageBoxAnswers();
        // IDNO comes back even for boxes without a No button, so the result is the queued answer
        // passed on unchanged.
        QueueMessageBoxAnswer(IDNO);
        EXPECT_EQ(UpdateMessageBoxModal(QStringLiteral("text"), c.flags), IDNO);
        ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
        EXPECT_EQ(AnsweredMessageBoxes().front().Caption, c.caption);
        EXPECT_EQ(AnsweredMessageBoxes().front().Flags, c.flags);
    }
}

TEST_F(UpdateWindowTest, WithoutAnAddressAManualCheckSaysSoAndAnAutomaticOneIsSilent) {
    DefaultConfig.WriteInteger(kSystem, QStringLiteral("UpdatePeriod"), 1);
    // No address is set in this test. The one queued answer must be left over by the automatic
    // check and used by the manual one.
    QueueMessageBoxAnswer(IDOK);
    CheckLiveUpdateEx(Application, false, QStringLiteral("1001"), QStringLiteral("1.0"), {});
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
    CheckLiveUpdateEx(Application, true, QStringLiteral("1001"), QStringLiteral("1.0"), {});
    ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
    EXPECT_EQ(AnsweredMessageBoxes().front().Text,
              GetLangText(QStringLiteral("INF_LiveUpdateNotConfigured")));
    // Neither check creates a window when there is no address to ask.
    EXPECT_EQ(UpdateMainForm(), nullptr);
}

}  // namespace
