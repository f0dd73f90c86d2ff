// The upload client: the percent and packing of reports, which report raises which event, reports
// from a worker arriving on the main thread, cancelling on free, the settings and texts handed to
// the uploader, the library's log lines, and a sign-in run of the real library.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/AppLog.h"
#include "journa/Journa.h"
#include "testsupport/ScratchFolder.h"
#include "upload/SendoraerEx.h"
#include "vcl/Dispatcher.h"
#include "vcltest/ApplicationTest.h"
#include "vcltest/RunLoop.h"

namespace {

using vcltest::RunLoopUntil;

// An uploader whose calls are recorded; StartUpload runs a worker that sends the reports it was
// given, then, when told to, blocks until it is cancelled.
struct FakeUploader : Sendoraer {
    // Handed back as the first argument of each report; the wrapper's callback casts it to the
    // wrapper.
    void* user = nullptr;
    SendoraCallBack callBack = nullptr;
    std::vector<std::string> calls;  // "Name" or "Name=argument|argument" (UTF-8)
    std::string videoUrl;
    std::vector<UploadReport> workerReports;
    // Keeps the run alive after its reports, so that a test can free the wrapper in the middle of
    // it.
    bool blockUntilCancelled = false;
    // Guards `cancelled` alone. The worker does not write to `calls`, so that list needs no lock.
    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
    std::thread worker;
    // True before any run, so that destroying an idle uploader is recorded as plain "Destroy".
    std::atomic<bool> workerEnded{true};

    // The first text follows "=", later ones "|": the texts a and b give "SetAccount=a|b". An
    // empty text still leaves its separator, as in "SetDescription=", while a call without texts
    // records the bare name.
    void Call(std::string name, std::initializer_list<LPCWSTR> texts = {}) {
        const char* separator = "=";
        for (LPCWSTR text : texts) {
            name += separator;
            name += QString::fromUtf16(text).toStdString();
            separator = "|";
        }
        calls.push_back(std::move(name));
    }
    // Destroying a std::thread that is still joinable ends the program, so a run nobody waited for
    // is joined here.
    ~FakeUploader() {
        if (worker.joinable()) worker.join();
    }
    // Calls back on the thread that runs it; the report lives only for the length of the call, so
    // the receiver has to take what it needs at once.
    void Report(UploadReport report) { callBack(user, &report); }

    void SetCallBack(void* pUser, SendoraCallBack fn) override { user = pUser, callBack = fn; }
    void SetDeveloperKey(LPCWSTR product, LPCWSTR key) override {
        Call("SetDeveloperKey", {product, key});
    }
    void SetAppName(LPCWSTR name) override { Call("SetAppName", {name}); }
    void SetRetry(std::int32_t, std::int32_t, std::int32_t) override { Call("SetRetry"); }
    void SetAccount(LPCWSTR name, LPCWSTR password) override {
        Call("SetAccount", {name, password});
    }
    void SetFileName(LPCWSTR path) override { Call("SetFileName", {path}); }
    void SetTitle(LPCWSTR text) override { Call("SetTitle", {text}); }
    void SetDescription(LPCWSTR text) override { Call("SetDescription", {text}); }
    void SetKeywords(LPCWSTR text) override { Call("SetKeywords", {text}); }
    void SetCategory(LPCWSTR text) override { Call("SetCategory", {text}); }
    void SetPrivate(std::int32_t flag) override { Call("SetPrivate=" + std::to_string(flag)); }
    const char* GetVideoUrl() override { return videoUrl.c_str(); }
    void StartLogin() override { Call("StartLogin"); }
    void StartUpload() override {
        Call("StartUpload");
        // Cleared before the thread starts; cleared afterwards, it could overwrite the true of a
        // worker that had already finished.
        workerEnded = false;
        // An earlier worker must have been joined by now, because assigning to a joinable
        // std::thread ends the program.
        worker = std::thread([this] {
            for (const UploadReport& report : workerReports) Report(report);
            if (blockUntilCancelled) {
                std::unique_lock lock(mutex);
                // The condition is checked before sleeping, so a Cancel that came before the
                // worker got here is not missed.
                wake.wait(lock, [this] { return cancelled; });
                // Sent after Cancel has returned or is about to, so the wrapper must still be able
                // to take a report while it waits.
                Report({STAGE_SENDDATA, STATE_CANCELED, 0, 0});
            }
            // Set last, after the final report, so true means that the worker sends nothing more.
            workerEnded = true;
        });
    }
    BOOL Pause() override { return Call("Pause"), TRUE; }
    BOOL Resume() override { return Call("Resume"), TRUE; }
    // Only asks the worker to stop and wakes it; the joining is left to WaitForFinish.
    BOOL Cancel() override {
        Call("Cancel");
        std::lock_guard lock(mutex);
        cancelled = true;
        wake.notify_all();
        return TRUE;
    }
    void WaitForFinish() override {
        // After the first join the thread is no longer joinable, so waiting again returns at once.
        // The wrapper's destructor does that when a test has already waited.
        if (worker.joinable()) worker.join();
        // Recorded after the join, so the name tells whether the worker was over when the wait
        // returned.
        Call(workerEnded ? "WaitForFinish" : "WaitForFinish while running");
    }
    BOOL SetServiceUrls(LPCWSTR login, LPCWSTR upload) override {
        Call("SetServiceUrls", {login, upload});
        return TRUE;
    }
    std::int32_t GetSiteRefusal(const char** reason) override {
        if (reason) *reason = "";
        return 0;
    }
};

// What the create function below hands out; null makes creation fail. It is global because the
// exports are plain functions and cannot carry a fixture with them.
FakeUploader* g_fake = nullptr;
// The log function the last wrapper registered, kept so that a test can call it as the library
// would.
SendoraLogFunction g_logFunction = nullptr;

// The entries stand in the order create, destroy, set log function, as in SendoraLibrary.
const TSendoraExports kFakeExports = {
    [](Sendoraer** object) -> HRESULT {
        *object = g_fake;
        return g_fake ? S_OK : E_FAIL;
    },
    [](Sendoraer* object) -> HRESULT {
        auto* fake = static_cast<FakeUploader*>(object);
        // Only records the call. The uploader belongs to the fixture, so its list can still be
        // read once the wrapper is gone.
        fake->Call(fake->workerEnded ? "Destroy" : "Destroy while running");
        return S_OK;
    },
    [](SendoraLogFunction log) -> HRESULT {
        g_logFunction = log;
        return S_OK;
    },
};

// Also searched for in the log of the sign-in run, where it must not appear.
const QString kKey = QStringLiteral("Kx9-secret_Developer_Key");

// The events a wrapper raised, with whether each ran on the main thread.
struct Events : TObject {
    std::vector<std::string> seen;
    bool allOnMainThread = true;

    void Note(std::string what) {
        // Once false it stays false, so one event on another thread is enough to fail the check at
        // the end of a test.
        allOnMainThread = allOnMainThread && IsMainThread();
        seen.push_back(std::move(what));
    }
    void Finished(TObject*) { Note("finished"); }
    void Login(TObject*) { Note("login"); }
    void Failed(TObject*) { Note("failed"); }
    void Canceled(TObject*) { Note("canceled"); }
    void Progress(std::int32_t percent) { Note("progress " + std::to_string(percent)); }

    // The wrapper's events point at this object, which must therefore be alive whenever the loop
    // delivers the wrapper's messages.
    void Bind(TSendoraerEx& wrapper) {
        wrapper.OnFinished = TNotifyEvent(this, &Events::Finished);
        wrapper.OnLogin = TNotifyEvent(this, &Events::Login);
        wrapper.OnFailed = TNotifyEvent(this, &Events::Failed);
        wrapper.OnCanceled = TNotifyEvent(this, &Events::Canceled);
        wrapper.OnProgress = TUploadProgressEvent(this, &Events::Progress);
    }
};

// The uploader is a member of the fixture, so it outlives the wrappers created in the test bodies
// and can be inspected after they are freed.
class SendoraerExTest : public vcltest::ApplicationTest {
protected:
    SendoraerExTest() { g_fake = &fake; }
    // Keeps a later test from being handed the uploader of a fixture that no longer exists.
    ~SendoraerExTest() override { g_fake = nullptr; }

    // The program's log goes to a file of the scratch folder while `run` runs; answers its text.
    template <class Run>
    std::string Logged(Run run) {
        const std::u16string path = (m_scratch / "log.txt").u16string();
        const std::int32_t handle = LogFileCreate(path.c_str(), -1, 0, 0);
        SetLogHandle(handle);
        // A wrapper created inside `run` is also freed there, so what is logged while it is freed
        // still lands in this file.
        run();
        // The log is detached from the handle before the handle is destroyed, and the file is read
        // only after that.
        SetLogHandle(0);
        LogFileDestroy(handle);
        return testsupport::ReadFileBytes(m_scratch / "log.txt");
    }

    FakeUploader fake;
    testsupport::ScratchFolder m_scratch;
};

// The cases cover a zero total with and without bytes sent, halves on both sides of an even number
// (62.5 gives 62), more sent than the total, and a ratio of 4000000000 to 1, whose percent is far
// beyond 32 bits.
TEST(SendoraerExReports, PercentRoundsHalvesToEvenAndStopsAt100) {
    const struct {
        std::uint32_t sent, total;
        std::int32_t percent;
    } cases[] = {
        {0, 0, 0},
        {7, 0, 0},
        {0, 8, 0},
        {1, 8, 12},
        {3, 8, 38},
        {5, 8, 62},
        {1, 3, 33},
        {2, 3, 67},
        {8, 8, 100},
        {9, 8, 100},
        {4000000000u, 1, 100},
        {4294967295u, 4294967295u, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UploadPercent(c.sent, c.total), c.percent) << c.sent << " of " << c.total;
}

TEST(SendoraerExReports, StateGoesInTheHighWordAndStageInTheLow) {
    EXPECT_EQ(PackUploadReport(STATE_FAILED, STAGE_SENDDATA), WPARAM(0x00030005));
    EXPECT_EQ(PackUploadReport(STATE_DONE, STAGE_ENDREQUEST), WPARAM(0x00010006));
    // 0x12345 loses its top digit and becomes 0x2345, and 0x10006 becomes 0x0006.
    EXPECT_EQ(PackUploadReport(0x12345, 0x10006), WPARAM(0x23450006)) << "low words only";
}

// Covers the reports that raise an event and those that must stay silent. Silence cannot be waited
// for, so the marker after each report shows that it has been passed over.
TEST_F(SendoraerExTest, EachReportRaisesItsEventOnTheMainThread) {
    const struct {
        std::int32_t state, stage;
        std::uint32_t sent, total;
        const char* event;  // empty: none
    } cases[] = {
        {STATE_DONE, STAGE_ENDREQUEST, 0, 0, "finished"},
        {STATE_DONE, STAGE_LOGIN, 0, 0, "login"},
        {STATE_RUNNING, STAGE_SENDDATA, 1, 8, "progress 12"},
        {STATE_RUNNING, STAGE_SENDDATA, 9, 8, "progress 100"},
        {STATE_RUNNING, STAGE_SENDDATA, 0, 0, "progress 0"},
        {STATE_FAILED, STAGE_CHECKFILE, 0, 0, "failed"},
        {STATE_FAILED, STAGE_LOGIN, 0, 0, "failed"},
        {STATE_FAILED, STAGE_SENDDATA, 3, 8, "failed"},
        {STATE_RUNNING, STAGE_LOGIN, 0, 0, ""},
        {STATE_CANCELED, STAGE_SENDDATA, 0, 0, "canceled"},
        {STATE_CANCELED, STAGE_LOGIN, 0, 0, "canceled"},
        {STATE_DONE, STAGE_SENDDATA, 0, 0, ""},
        {STATE_DONE, STAGE_CHECKFILE, 0, 0, ""},
        {STATE_WAITING, STAGE_RETRYWAIT, 0, 0, ""},
        {STATE_RUNNING, STAGE_ENDREQUEST, 0, 0, ""},
    };
    // Each report is sent from a worker, followed by a marker that raises "failed".
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        fake.workerReports.push_back({c.stage, c.state, c.sent, c.total});
        fake.workerReports.push_back({STAGE_CHECKFILE, STATE_FAILED, 0, 0});
        // A silent report adds nothing here; if it raised an event after all, an extra entry would
        // stand between two markers and the lists would differ.
        if (*c.event) expected.push_back(c.event);
        expected.push_back("failed");
    }
    TSendoraerEx wrapper({}, kFakeExports);
    Events events;
    events.Bind(wrapper);
    wrapper.StartUpload();
    // Joins the worker before the loop runs, so the events seen below come from messages that were
    // left in the queue.
    wrapper.WaitForFinish();
    // Posts arrive in order: once the last marker is in, every report is.
    ASSERT_TRUE(RunLoopUntil([&] { return events.seen.size() >= expected.size(); }));
    EXPECT_EQ(events.seen, expected);
    EXPECT_TRUE(events.allOnMainThread);
}

// The messages are sent, not posted, so the window procedure has run by the time each call returns
// and no loop is needed.
TEST_F(SendoraerExTest, TheProcedureReadsTheLowByteOfEachWord) {
    TSendoraerEx wrapper({}, kFakeExports);
    Events events;
    events.Bind(wrapper);
    // The low bytes are stage 6 and state 1, a finished request; the high bytes 0x01 and 0x02 must
    // not matter.
    SendMessage(wrapper.Handle(), WM_UPLOADPROGRESS, MAKEWPARAM(0x0106, 0x0201), 0);
    // Low bytes 5 and 2 are data being sent, and the percent 42 arrives through LParam unchanged.
    SendMessage(wrapper.Handle(), WM_UPLOADPROGRESS, MAKEWPARAM(0x0105, 0x0302), 42);
    // The words of a finished request under another message number raise nothing.
    SendMessage(wrapper.Handle(), WM_UPLOADPROGRESS + 1, MAKEWPARAM(6, 1), 0);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"finished", "progress 42"}));

    TSendoraerEx unbound({}, kFakeExports);  // events that are not set are skipped
    for (std::int32_t state : {STATE_DONE, STATE_RUNNING, STATE_FAILED})
        for (std::int32_t stage : {STAGE_LOGIN, STAGE_SENDDATA, STAGE_ENDREQUEST})
            SendMessage(unbound.Handle(), WM_UPLOADPROGRESS, PackUploadReport(state, stage), 1);
}

TEST_F(SendoraerExTest, FreeingTheWrapperCancelsTheRunAndWaitsForIt) {
    fake.workerReports = {{STAGE_LOGIN, STATE_DONE, 0, 0}, {STAGE_SENDDATA, STATE_RUNNING, 4, 8}};
    // The run cannot end by itself, so only the cancel made by the destructor lets the block below
    // finish.
    fake.blockUntilCancelled = true;
    Events events;
    {
        TSendoraerEx wrapper({}, kFakeExports);
        events.Bind(wrapper);
        wrapper.StartUpload();
        // Both reports are delivered first, so anything seen after the block would come from the
        // freed wrapper.
        ASSERT_TRUE(RunLoopUntil([&] { return events.seen.size() == 2; }));
        // Drops the calls of setting up and starting; what remains is what the destructor does.
        fake.calls.clear();
    }
    EXPECT_TRUE(fake.workerEnded);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"Cancel", "WaitForFinish", "Destroy"}));
    // The cancelled report was posted while the destructor waited. Running the loop now shows that
    // it no longer reaches an event.
    QCoreApplication::processEvents();
    // 4 of 8 bytes make 50 percent, and no "canceled" follows.
    EXPECT_EQ(events.seen, (std::vector<std::string>{"login", "progress 50"}));
}

TEST_F(SendoraerExTest, SettingsAndTextsReachTheUploaderUnchanged) {
    const TUploadService service{kKey, QStringLiteral("https://a.example/in"),
                                 QStringLiteral("https://b.example/up")};
    TSendoraerEx wrapper(service, kFakeExports);
    // The callback casts this pointer back to the wrapper, so it must be the wrapper's own
    // address.
    ASSERT_EQ(fake.user, &wrapper);
    // The product name is passed as an empty text, which is why "|" follows "=" directly.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{
                              "SetDeveloperKey=|Kx9-secret_Developer_Key",
                              "SetServiceUrls=https://a.example/in|https://b.example/up"}))
        << "nothing else is configured";
    fake.calls.clear();
    // Characters outside ASCII travel as UTF-16 and are recorded as UTF-8. The "|" in the password
    // is part of the text, not a separator of the record.
    wrapper.SetAccount(QStringLiteral("jörg@example"), QStringLiteral("p w|€"));
    wrapper.SetFileName(QStringLiteral("/tmp/Ünïcode video.mp4"));
    wrapper.SetTitle(QStringLiteral("Alps & <lakes>"));
    // A null QString must arrive as an empty text, since the record is built by reading through
    // the pointer.
    wrapper.SetDescription(QString());
    wrapper.SetKeywords(QStringLiteral("alps,summer"));
    wrapper.SetCategory(QStringLiteral("Travel"));
    // The flag is passed on as the number it is: -1 is not turned into 1.
    wrapper.SetPrivate(-1);
    wrapper.SetPrivate(0);
    wrapper.StartLogin();
    EXPECT_TRUE(wrapper.Pause());
    EXPECT_TRUE(wrapper.Resume());
    // One call of the wrapper gives two records, "Cancel" and "WaitForFinish".
    EXPECT_TRUE(wrapper.Cancel());
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{
                  "SetAccount=jörg@example|p w|€", "SetFileName=/tmp/Ünïcode video.mp4",
                  "SetTitle=Alps & <lakes>", "SetDescription=", "SetKeywords=alps,summer",
                  "SetCategory=Travel", "SetPrivate=-1", "SetPrivate=0", "StartLogin", "Pause",
                  "Resume", "Cancel", "WaitForFinish"}));
}

TEST_F(SendoraerExTest, TheVideoAddressIsReadAsUtf8) {
    TSendoraerEx wrapper({}, kFakeExports);
    EXPECT_EQ(wrapper.GetVideoUrl(), QString());
    // The address holds a two-byte and a three-byte UTF-8 sequence, which a reading as Latin-1
    // would turn into five characters.
    fake.videoUrl = "https://video.example/watch?v=caf\xC3\xA9_\xE2\x82\xAC";
    EXPECT_EQ(wrapper.GetVideoUrl(), QStringLiteral("https://video.example/watch?v=café_€"));
}

TEST_F(SendoraerExTest, WithoutAnUploaderEveryOperationDoesNothing) {
    // Must come before the wrapper is created, as the create function reads it in the constructor
    // and then answers E_FAIL.
    g_fake = nullptr;
    TSendoraerEx wrapper({kKey, {}, {}}, kFakeExports);
    wrapper.SetAccount(QStringLiteral("a"), QStringLiteral("b"));
    wrapper.StartUpload();
    EXPECT_FALSE(wrapper.Pause());
    EXPECT_FALSE(wrapper.Resume());
    EXPECT_FALSE(wrapper.Cancel());
    EXPECT_EQ(wrapper.GetVideoUrl(), QString());
    // The fixture's uploader still exists but was never handed out, so a recorded call would mean
    // it was reached by another way.
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(SendoraerExTest, LibraryLinesGoToTheLogAtLevelInfo) {
    const std::string log = Logged([] {
        TSendoraerEx wrapper({}, kFakeExports);
        ASSERT_NE(g_logFunction, nullptr);
        // Called directly, as the library would, with a line that brings its own CR LF.
        g_logFunction(u"Up.cpp(7) : Up::Run() - gr\u00FC\u00DFe\r\n");
    });
    // The literal is split before "e" because that letter is a hex digit and would otherwise be
    // read as part of the escape \x9F.
    EXPECT_NE(log.find("Info: YouTube log: Up.cpp(7) : Up::Run() - gr\xC3\xBC\xC3\x9F"
                       "e\r\n"),
              std::string::npos)
        << log;
}

// The library's worker cannot sign in without the site's addresses: the sign-in is reported
// running, then failed, which raises OnFailed alone; the key is never logged.
TEST_F(SendoraerExTest, ASignInOfTheLibraryWithoutTheSiteEndsInOnFailed) {
    Events events;
    const std::string log = Logged([&] {
        // Uses the real exports with a key but no addresses, so no server is needed for the
        // sign-in to fail.
        TSendoraerEx wrapper({kKey, {}, {}}, SendoraLibrary());
        events.Bind(wrapper);
        wrapper.SetAccount(QStringLiteral("someone"), QStringLiteral("secret"));
        wrapper.StartLogin();
        // The sign-in's running report comes before its failure and raises nothing.
        ASSERT_TRUE(RunLoopUntil([&] { return !events.seen.empty(); }));
    });
    // The running report that came first raised nothing, so the failure is the only entry.
    EXPECT_EQ(events.seen, std::vector<std::string>{"failed"});
    EXPECT_TRUE(events.allOnMainThread);
    EXPECT_NE(log.find("Info: YouTube log: "), std::string::npos) << log;
    EXPECT_NE(log.find("Login failed."), std::string::npos) << log;
    // Neither the developer key nor the password given above may turn up in the library's lines.
    EXPECT_EQ(log.find(kKey.toStdString()), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}

}  // namespace
