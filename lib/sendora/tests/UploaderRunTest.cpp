/*
 * Runs the uploader with no usable site and checks the exact list of reports, the log lines and
 * how a run ends. Reports arrive on the worker thread through a callback and are stored in a
 * Recorder, which the test thread reads after WaitForFinish or after destroying the object. For
 * pause and cancel, a callback pauses the run from inside its first report and signals a promise,
 * so the test acts on a run known to be paused.
 */
#include <gtest/gtest.h>

#include <future>
#include <utility>
#include <vector>

#include "SendoraTestSupport.h"
#include "sendora/Sendoraer.h"

using namespace sendora_test;

namespace {

using Reports = std::vector<std::pair<int, int>>;

// Pauses the uploader from its first report, so the worker waits at its next check point.
struct PausingUser {
    Sendoraer* object;
    Recorder recorder;
    std::promise<void> paused;
    // Set by the first report. A promise can be fulfilled once, and a second set_value would throw
    // on the worker thread.
    bool once = false;
};

BOOL PauseOnFirstReport(void* pUser, UploadReport* report) {
    auto* user = static_cast<PausingUser*>(pUser);
    RecordReport(&user->recorder, report);
    if (!user->once) {
        user->once = true;
        // The pause is requested before the promise is fulfilled, so a test that wakes from the
        // promise can rely on it.
        user->object->Pause();
        user->paused.set_value();
    }
    return TRUE;
}

BOOL WaitFromTheWorker(void* pUser, UploadReport* report) {
    auto* user = static_cast<PausingUser*>(pUser);
    RecordReport(&user->recorder, report);
    // This is the worker waiting for its own end, which would hang if the call really waited.
    user->object->WaitForFinish();
    return TRUE;
}

class UploaderRun : public ::testing::Test {
protected:
    void SetUp() override {
        Log().Clear();
        ASSERT_EQ(YTSetLogFunction(RecordLogLine), S_OK);
        ASSERT_EQ(YTCreateUploader(&m_object), S_OK);
        m_object->SetCallBack(&m_recorder, RecordReport);
    }
    void TearDown() override {
        // Null after a test has destroyed the object itself.
        if (m_object) {
            EXPECT_EQ(YTDestroyUploader(m_object), S_OK);
        }
    }
    // Starts a sign-in whose first report pauses it, and returns once it has.
    void StartPausedRun(PausingUser& user) {
        m_object->SetCallBack(&user, PauseOnFirstReport);
        m_object->StartLogin();
        // A future can be taken from a promise once, so a PausingUser serves a single paused run.
        user.paused.get_future().wait();
    }
    static void ExpectCanceledRun(PausingUser& user) {
        // The pause asked for in the RUNNING report takes hold at a later check point, so DONE of
        // the same stage still comes through. The cancel is then reported under that stage, and
        // STAGE_LOGIN never begins.
        EXPECT_EQ(user.recorder.Reports(), (Reports{{STAGE_OPENINTERNET, STATE_RUNNING},
                                                    {STAGE_OPENINTERNET, STATE_DONE},
                                                    {STAGE_OPENINTERNET, STATE_CANCELED}}));
        EXPECT_TRUE(Log().Logged(u"UploaderImpl::Process", u"User canceled uploading."));
    }

    Sendoraer* m_object = nullptr;
    Recorder m_recorder;
};

}  // namespace

const Reports kFailedSignIn{{STAGE_OPENINTERNET, STATE_RUNNING},
                            {STAGE_OPENINTERNET, STATE_DONE},
                            {STAGE_LOGIN, STATE_RUNNING},
                            {STAGE_LOGIN, STATE_FAILED}};

TEST_F(UploaderRun, RunWithoutServiceAddressesFailsTheSignIn) {
    // Signing in comes first in both kinds of run, so an upload fails with the same reports as a
    // plain sign-in. The second pass also shows that an object can run again after a failure.
    for (const bool upload : {false, true}) {
        m_recorder.Clear();
        Log().Clear();
        upload ? m_object->StartUpload() : m_object->StartLogin();
        m_object->WaitForFinish();
        EXPECT_EQ(m_recorder.Reports(), kFailedSignIn);
        EXPECT_TRUE(Log().Logged(u"CYouTubeHelper::Login", u"Start http request failed."));
        EXPECT_TRUE(Log().Logged(u"UploaderImpl::Process", u"Login failed."));
        EXPECT_STREQ(m_object->GetVideoUrl(), "");
    }
}

TEST_F(UploaderRun, UnreachableSiteFailsTheSignInWithoutLoggingThePassword) {
    m_object->SetAccount(u"someone@site.test", u"secret-password");
    m_object->SetRetry(2000, 1, 1);
    ASSERT_TRUE(m_object->SetServiceUrls(u"http://127.0.0.1:1/login", u"http://127.0.0.1:1/up"));
    m_object->StartUpload();
    m_object->WaitForFinish();
    // The list holds no STAGE_RETRYWAIT: a failed sign-in ends the run although a retry was
    // allowed.
    EXPECT_EQ(m_recorder.Reports(), kFailedSignIn);
    EXPECT_TRUE(Log().Logged(u"CYouTubeHelper::Login", u"Send http request failed."));
    for (const std::u16string& line : Log().LogLines())
        EXPECT_EQ(line.find(u"secret-password"), std::u16string::npos);
}

TEST_F(UploaderRun, CancelAndPauseWhileIdleDoNotHoldTheNextRun) {
    m_object->Cancel();
    // A pause carried into the next run would leave WaitForFinish blocked, and a carried cancel
    // would end the reports with STATE_CANCELED.
    m_object->Pause();
    m_object->StartLogin();
    m_object->WaitForFinish();
    EXPECT_EQ(m_recorder.Reports(), kFailedSignIn);
}

TEST_F(UploaderRun, CancelEndsAPausedRunAsCanceled) {
    PausingUser user{m_object, {}, {}, false};
    StartPausedRun(user);
    // Cancel must also release the pause, as nothing here calls Resume.
    EXPECT_NE(m_object->Cancel(), 0);
    m_object->WaitForFinish();
    ExpectCanceledRun(user);
}

// Destroying waits its grace period for the paused run, then cancels it and joins the thread.
TEST_F(UploaderRun, DestroyCancelsAndJoinsAPausedRun) {
    PausingUser user{m_object, {}, {}, false};
    StartPausedRun(user);
    EXPECT_EQ(YTDestroyUploader(m_object), S_OK);
    // Keeps TearDown from destroying the object a second time.
    m_object = nullptr;
    ExpectCanceledRun(user);
}

TEST_F(UploaderRun, WaitingFromTheWorkerReturnsAtOnce) {
    PausingUser user{m_object, {}, {}, false};
    m_object->SetCallBack(&user, WaitFromTheWorker);
    m_object->StartLogin();
    m_object->WaitForFinish();
    EXPECT_EQ(user.recorder.Reports(), kFailedSignIn);
    EXPECT_TRUE(
        Log().Logged(u"UploaderImpl::WaitForFinish", u"The worker cannot wait for itself."));
}
