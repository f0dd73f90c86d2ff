// The manager downloads the setup the fake site offers into a private folder of the user's cache
// and hands it over only when it verifies with the manager's key; anything else leaves no file.
// Nothing is opened by the download itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <memory>
#include <string>

#include "TrustedSuite.h"
#include "UpdateSigner.h"
#include "jqcontrols/HttpTask.h"
#include "jqcontrols/SSLInterface.h"
#include "kqcontrols/WideFileUtils.h"
#include "testsupport/FakeVideoSite.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"
#include "update/LiveUpdateMgr.h"
#include "update/UpdateCheck.h"
#include "vcl/Dispatcher.h"

namespace {

using Clock = std::chrono::steady_clock;

// A wrong length is reported but does not stop the function, so the copy is limited to the shorter
// size and the remaining bytes stay zero.
TUpdateKey KeyOf(const std::string& raw) {
    TUpdateKey key{};
    EXPECT_EQ(raw.size(), key.size());
    std::copy_n(raw.begin(), std::min(raw.size(), key.size()), key.begin());
    return key;
}

// lstat looks at the path itself, so a symbolic link would not pass for its target. The mask drops
// the file type and keeps the permission, set-id and sticky bits.
mode_t ModeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// Keeps what the manager's handlers receive.
class Events : public TObject {
public:
    void Reply(TObject*, std::uint8_t state, TUpdateResponse*) {
        ++replies;
        replyOutcome = state;
    }
    // The file name is kept on failure too, so the tests can see that a refused setup hands over
    // none.
    void Done(TObject*, std::uint8_t state, const QString& file) {
        EXPECT_TRUE(IsMainThread());
        ++done;
        outcome = state;
        fileName = file;
    }
    // Later calls overwrite the values, so after the download they hold the last report.
    void Progress(TObject*, std::int64_t position, std::int64_t total) {
        ++progress;
        lastPosition = position;
        lastTotal = total;
    }

    int replies = 0, replyOutcome = 0, done = 0, outcome = 0, progress = 0;
    std::int64_t lastPosition = 0, lastTotal = 0;
    QString fileName;
};

// Runs the main thread's queue until `ready` or five seconds pass.
template <typename Ready>
bool RunUntil(Ready ready) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!ready()) {
        if (Clock::now() > deadline) return false;
        CheckSynchronize(std::chrono::milliseconds(10));
    }
    return true;
}

// Each test gets its own cache folder and a shell opener that only counts, so no setup is ever
// started and nothing is written to the user's real cache.
class SetupDownloadTest : public updatetest::TrustedSuite {
protected:
    void SetUp() override {
        // Has to be set before a test asks for UpdateDownloadRoot(), which is derived from the
        // user's cache folder.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(QString::fromStdString(m_cache.Path())));
        m_savedOpener = SetShellOpener([this](const std::string&) {
            ++m_opened;
            return true;
        });
    }
    // The opener is shared by the process, and the one set here captures this fixture, so it must
    // not outlive it.
    void TearDown() override { SetShellOpener(m_savedOpener); }

    // The setups left in the download folder.
    QStringList LeftOver() const {
        // Looks in the root and one level below, where CreateSetupFile puts its files. Empty setup
        // folders do not count, and a missing root gives an empty list.
        QStringList files;
        QDir root(UpdateDownloadRoot());
        for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& file : QDir(root.filePath(folder)).entryList(QDir::Files))
                files << folder + "/" + file;
        for (const QString& file : root.entryList(QDir::Files)) files << file;
        return files;
    }

    // Asks the site for its reply with `manager`.
    static void AskForReply(TLiveUpdateMgr& manager, const testsupport::FakeVideoSite& site,
                            Events& events) {
        const QString address =
            FormatUpdateUrl(QString::fromStdString(site.UpdateUrl()), "1001", "2.0.0.0", {});
        // A failed ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_TRUE(manager.Request(address, TUpdateResponseEvent(&events, &Events::Reply)));
        ASSERT_TRUE(RunUntil([&] { return events.replies > 0; }));
        ASSERT_EQ(events.replyOutcome, htsSuccess);
    }

    // The result tells only whether the download was started; how it ended arrives later through
    // Done.
    static bool Download(TLiveUpdateMgr& manager, Events& events) {
        return manager.Download(THttpFileDoneEvent(&events, &Events::Done),
                                THttpProgressEvent(&events, &Events::Progress));
    }

    testsupport::ScratchFolder m_cache;
    TShellOpener m_savedOpener;
    int m_opened = 0;
};

// The key comes from the fake site itself, so its signature verifies, and the file on disk has to
// match the served bytes exactly.
TEST_F(SetupDownloadTest, ASignedSetupIsHandedOverPrivateAndNotExecutable) {
    testsupport::FakeVideoSite site(*s_certificates);
    TLiveUpdateMgr manager(KeyOf(site.UpdatePublicKey()));
    Events events;
    AskForReply(manager, site, events);
    ASSERT_TRUE(Download(manager, events));
    ASSERT_TRUE(RunUntil([&] { return events.done > 0; }));
    EXPECT_EQ(events.outcome, htsSuccess);
    const QString file = events.fileName;
    ASSERT_TRUE(file.startsWith(UpdateDownloadRoot() + "/setup-")) << file.toStdString();
    EXPECT_TRUE(file.endsWith("/QuellarySetup-2.1.0.0.run"));
    EXPECT_EQ(testsupport::ReadFileBytes(file.toStdString()), site.SetupBytes());
    // 0600 has no execute bit, so the setup cannot be run directly from where it lies.
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(QFileInfo(file).absolutePath()), 0700u);
    EXPECT_EQ(events.lastTotal, std::int64_t(site.SetupBytes().size()));
    EXPECT_EQ(m_opened, 0);
    // The window opens it only after the user agreed.
    EXPECT_TRUE(OpenUpdateSetup(file));
    EXPECT_EQ(m_opened, 1);
}

// Each case departs from a good download in one point, so that point alone explains the refusal.
TEST_F(SetupDownloadTest, AnythingButTheSignedSetupIsRefusedAndLeavesNoFile) {
    const updatetest::UpdateSigner stranger;
    struct Case {
        const char* name;
        bool tamper;
        // Edits the reply after it has arrived and before the download starts; null leaves it as
        // the site sent it.
        void (*change)(TUpdateResponse&);
        bool wrongKey;
        std::uint8_t outcome;
    };
    // The changed digest and signature are well formed, 64 hex digits and 64 bytes, so they get
    // past the format checks and fail in the comparison itself. The missing setup fails as a
    // transfer and so ends in htsFailure, not in a refusal.
    const Case cases[] = {
        {"tampered setup", true, nullptr, false, kUpdateSetupRefused},
        {"other digest", false, [](TUpdateResponse& reply) { reply.ExeSha256 = QString(64, u'a'); },
         false, kUpdateSetupRefused},
        {"other signature", false,
         [](TUpdateResponse& reply) { reply.ExeSignature = QByteArray(64, 'x').toBase64(); }, false,
         kUpdateSetupRefused},
        {"no signature", false, [](TUpdateResponse& reply) { reply.ExeSignature.clear(); }, false,
         kUpdateSetupRefused},
        {"other version", false,
         [](TUpdateResponse& reply) {
             // Address, digest and signature stay valid here. The refusal comes from the version
             // alone, which is part of the signed text.
             reply.Versions.Clear();
             reply.Versions.Add("9.9", {});
         },
         false, kUpdateSetupRefused},
        {"wrong key", false, nullptr, true, kUpdateSetupRefused},
        {"missing setup", false,
         [](TUpdateResponse& reply) { reply.ExeUrl.replace(".run", ".none"); }, false, htsFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeVideoSite site(*s_certificates, {.tamperSetup = c.tamper});
        TLiveUpdateMgr manager(c.wrongKey ? stranger.PublicKey() : KeyOf(site.UpdatePublicKey()));
        Events events;
        AskForReply(manager, site, events);
        if (c.change) c.change(manager.Response());
        ASSERT_TRUE(Download(manager, events));
        ASSERT_TRUE(RunUntil([&] { return events.done > 0; }));
        EXPECT_EQ(events.outcome, c.outcome);
        EXPECT_TRUE(events.fileName.isEmpty());
        // Checked as soon as the handler has been called, so the file must be gone by the time the
        // failure is reported.
        EXPECT_EQ(LeftOver(), QStringList());
    }
    EXPECT_EQ(m_opened, 0);
}

// The refusal is immediate: Download returns false, no handler follows, and not even the download
// folder is created.
TEST_F(SetupDownloadTest, OnlyAnHttpsSetupAddressIsDownloaded) {
    TLiveUpdateMgr manager;
    Events events;
    for (const char* address : {"", "http://127.0.0.1:1/setup.run", "ftp://u.example/setup.run",
                                "file:///bin/sh", "not an address"}) {
        manager.Response().ExeUrl = QString::fromLatin1(address);
        EXPECT_FALSE(Download(manager, events)) << address;
    }
    CheckSynchronize(std::chrono::milliseconds(20));
    EXPECT_EQ(events.done, 0);
    EXPECT_FALSE(QFileInfo::exists(UpdateDownloadRoot()));
}

TEST_F(SetupDownloadTest, ACancelledDownloadCallsNoHandlerAndLeavesNoFile) {
    // The site answers slowly so that the download is still under way when it is cancelled.
    testsupport::FakeVideoSite site(*s_certificates, {.slowMilliseconds = 200});
    TLiveUpdateMgr manager(KeyOf(site.UpdatePublicKey()));
    Events events;
    AskForReply(manager, site, events);
    ASSERT_TRUE(Download(manager, events));
    // No queue has run since Download returned, so the file is created by the call itself and not
    // when the first data arrives.
    EXPECT_EQ(LeftOver().size(), 1);
    manager.CancelDownload();
    // Cancelling need not remove the file at once; it may take until the queue has run.
    EXPECT_TRUE(RunUntil([&] { return LeftOver().isEmpty(); }));
    // Waits 300 ms more, longer than the site's delay of 200 ms, so that a late completion would
    // be counted.
    const auto settle = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < settle) CheckSynchronize(std::chrono::milliseconds(10));
    EXPECT_EQ(events.done, 0);
    EXPECT_EQ(LeftOver(), QStringList());
}

}  // namespace
