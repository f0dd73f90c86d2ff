// The download pool and service against loopback servers: order and reuse per host, the limit of
// workers and the shared queue, cancelling, the states handed to handlers, idle workers, the
// once-a-day file check, exceptions inside tasks, and progress on the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "HttpFixtures.h"
#include "jqcontrols/HttpGet.h"
#include "jqcontrols/HttpThreadPool.h"
#include "jqcontrols/KQTCPProxy.h"
#include "kqcontrols/WideFileUtils.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestProxies.h"
#include "vcl/Dispatcher.h"

using httpfixtures::KeptResponse;
using httpfixtures::RequestPath;
using httpfixtures::Response;
using httpfixtures::ServeByRequest;
using httpfixtures::Url;
using testsupport::LoopbackServer;
using testsupport::Script;
using testsupport::ServerOptions;

namespace {

using Clock = std::chrono::steady_clock;

// Sends real requests through the process-wide download pool to loopback servers and checks what
// its handlers are told. Tests queue work with HttpGetXML, a THttpGet service or AddTask; workers
// do the transfers, and the reports reach a Recorder while the test's own thread runs its queue in
// PumpUntil or Pump. A test that slept instead of pumping would see no report. The pool outlives
// the single test, so the fixture sets its limits again before a test and clears the global proxy
// after it.
const std::string kList = "<Themes><Theme id=\"1\"/></Themes>";

// Runs the main thread's queue until `done` holds or five seconds pass.
bool PumpUntil(const std::function<bool()>& done) {
    // A steady clock, so a change of the system time neither shortens nor stretches the wait.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // The condition is tested before the deadline, so a result that arrives in the last slice
    // still counts, and a condition that already holds returns without running the queue.
    while (!done()) {
        if (Clock::now() > deadline) return false;
        // The short slice lets `done` be asked again even when nothing is queued, which a
        // condition such as a worker count of zero depends on.
        CheckSynchronize(std::chrono::milliseconds(10));
    }
    return true;
}

// Runs the queue for a fixed time with no condition. It serves tests that must show that nothing
// more arrives, or that a worker has had time to settle.
void Pump(std::chrono::milliseconds time) {
    const auto end = Clock::now() + time;
    while (Clock::now() < end) CheckSynchronize(std::chrono::milliseconds(10));
}

// Keeps what the pool's handlers report, checking that each runs on the main thread.
class Recorder : public TObject {
public:
    // The log is borrowed and may be null. Several recorders can share one, which then shows the
    // order of completion across them, so it must outlive them all.
    explicit Recorder(std::vector<std::string>* log = nullptr, std::string name = {})
        : m_log(log), m_name(std::move(name)) {}

    void XMLDone(TObject*, std::uint8_t state, IXMLDocument* document) {
        EXPECT_TRUE(IsMainThread());
        states.push_back(state);
        // An entry is added for failures too, as an empty string, so that roots[i] belongs to
        // states[i] when only XML tasks report here. The document is touched only when it is
        // present and the state is success.
        roots.push_back(document && state == htsSuccess
                            ? document->GetDocumentElement()->NodeName().toStdString()
                            : std::string());
        if (m_log) m_log->push_back(m_name);
    }
    void FileDone(TObject*, std::uint8_t state, const QString&) {
        EXPECT_TRUE(IsMainThread());
        states.push_back(state);
        if (m_log) m_log->push_back(m_name);
    }
    void Progress(TObject*, std::int64_t position, std::int64_t total) {
        EXPECT_TRUE(IsMainThread());
        progress.emplace_back(position, total);
    }

    // Builds a new event from the same object and method at each call. Handlers are compared by
    // those two parts, so an event built later can still cancel a task that was queued with an
    // earlier one.
    THttpXMLDoneEvent OnXML() { return THttpXMLDoneEvent(this, &Recorder::XMLDone); }
    THttpFileDoneEvent OnFile() { return THttpFileDoneEvent(this, &Recorder::FileDone); }
    THttpProgressEvent OnProgress() { return THttpProgressEvent(this, &Recorder::Progress); }

    // Wider than the std::uint8_t the handlers receive, so a failed comparison prints numbers
    // instead of characters.
    std::vector<int> states;
    std::vector<std::string> roots;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class HttpPool : public ::testing::Test {
protected:
    // Tests lower these limits on the shared pool and leave them so; setting all three here keeps
    // one test's values from reaching the next.
    void SetUp() override {
        THttpThreadPool& pool = GetHttpThreadPool();
        pool.IdleTimeout = 30000;
        pool.WorkerTimeout = 2000;
        pool.MaxWorkers = 10;
    }
    // Runs even when an ASSERT has ended the test early, so a proxy set by one test cannot
    // redirect the requests of the next.
    void TearDown() override { ProxySettings = TKQProxyInfo{}; }
};

TEST_F(HttpPool, TasksOfOneHostRunInOrderOnOneWorkerAndConnection) {
    LoopbackServer server(ServeByRequest([](const std::string& request) {
        // Turns the path into the root element: "/First" becomes "First" and the body "<First/>",
        // so the recorded roots show which answer arrived when.
        const std::string name = RequestPath(request).substr(1);
        return KeptResponse("<" + name + "/>");
    }));
    Recorder recorder;
    ASSERT_TRUE(HttpGetXML(Url(server, "/First"), recorder.OnXML()));
    ASSERT_TRUE(HttpGetXML(Url(server, "/Second"), recorder.OnXML()));
    // Read before the queue is run: the second task has joined the first one's worker although
    // nine more were allowed.
    EXPECT_EQ(GetHttpThreadPool().WorkerCount(), 1);
    ASSERT_TRUE(PumpUntil([&] { return recorder.states.size() == 2; }));
    EXPECT_EQ(recorder.states, (std::vector<int>{htsSuccess, htsSuccess}));
    EXPECT_EQ(recorder.roots, (std::vector<std::string>{"First", "Second"}));
    // One accepted connection for two answers means that the second request went over the kept
    // connection.
    EXPECT_EQ(server.Accepted(), 1);
}

// Ten servers, each with its own port and so its own host to the pool, use up MaxWorkers = 10
// before the eleventh request is queued.
TEST_F(HttpPool, AnEleventhHostWaitsUntilAWorkerIsFree) {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<LoopbackServer>> busy;
    std::vector<std::unique_ptr<Recorder>> recorders;
    for (int i = 0; i < 10; ++i) {
        // The pauses grow from 300 to 570 in steps of 30, so the workers become free one after
        // another and all are still busy when the eleventh task is added.
        busy.push_back(std::make_unique<LoopbackServer>(Script()
                                                            .ReceiveUntil("\r\n\r\n")
                                                            .Pause(300 + 30 * i)
                                                            .Send(KeptResponse(kList))
                                                            .HoldOpen()
                                                            .Handler()));
        // Held by pointer because the handlers keep the recorder's address, which must not change
        // when the vector grows.
        recorders.push_back(std::make_unique<Recorder>(&log, "busy"));
        HttpGetXML(Url(*busy.back(), "/"), recorders.back()->OnXML());
    }
    LoopbackServer eleventh(ServeByRequest([](const std::string&) { return KeptResponse(kList); }));
    Recorder waiting(&log, "eleventh");
    HttpGetXML(Url(eleventh, "/"), waiting.OnXML());
    EXPECT_EQ(GetHttpThreadPool().WorkerCount(), 10);
    ASSERT_TRUE(PumpUntil([&] { return log.size() == 11; }));
    // Only the first place is certain. Once one worker is free the eleventh host answers without a
    // pause, so it may well finish before the slower of the ten.
    EXPECT_NE(log.front(), "eleventh");
    EXPECT_EQ(waiting.states, std::vector<int>{htsSuccess});
}

// With a single worker, the second host's task cannot get its own and has to wait in the shared
// queue. The log proves that the worker takes it after the slow one, even though the slow server
// holds its connection open.
TEST_F(HttpPool, SharedTasksAreTakenByAWorkerBeforeItIdles) {
    GetHttpThreadPool().MaxWorkers = 1;
    LoopbackServer slow(Script()
                            .ReceiveUntil("\r\n\r\n")
                            .Pause(200)
                            .Send(KeptResponse(kList))
                            .HoldOpen()
                            .Handler());
    LoopbackServer other(ServeByRequest([](const std::string&) { return KeptResponse(kList); }));
    std::vector<std::string> log;
    Recorder first(&log, "slow");
    Recorder second(&log, "other");
    HttpGetXML(Url(slow, "/"), first.OnXML());
    HttpGetXML(Url(other, "/"), second.OnXML());
    ASSERT_TRUE(PumpUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"slow", "other"}));
    EXPECT_EQ(second.states, std::vector<int>{htsSuccess});
}

// Unlike the test before, the second task is added when the worker is already idle, so it must be
// woken for a host other than the one whose connection it keeps.
TEST_F(HttpPool, IdleWorkerKeepingAConnectionTakesAnotherHostWhenNoWorkerIsLeft) {
    GetHttpThreadPool().MaxWorkers = 1;
    // The first server keeps its connection for 15 seconds, far longer than the test waits.
    LoopbackServer kept(ServeByRequest([](const std::string&) { return KeptResponse(kList); }));
    LoopbackServer other(ServeByRequest([](const std::string&) { return KeptResponse(kList); }));
    Recorder first;
    Recorder second;
    HttpGetXML(Url(kept, "/"), first.OnXML());
    ASSERT_TRUE(PumpUntil([&] { return first.states.size() == 1; }));
    // The done report can arrive while the worker is still finishing the first task; this time
    // lets it go idle with the connection kept.
    Pump(std::chrono::milliseconds(100));
    HttpGetXML(Url(other, "/"), second.OnXML());
    ASSERT_TRUE(PumpUntil([&] { return second.states.size() == 1; }));
    EXPECT_EQ(second.states, std::vector<int>{htsSuccess});
}

TEST_F(HttpPool, CancellingByOwnerOrEitherHandlerDropsOnlyThoseTasks) {
    enum class Way { Owner, DoneHandler, ProgressHandler };
    for (const Way way : {Way::Owner, Way::DoneHandler, Way::ProgressHandler}) {
        testsupport::ScratchFolder scratch;
        LoopbackServer server(ServeByRequest([](const std::string& request) {
                                  // Holds the first task on the server for 800 ms, well past the
                                  // cancelling 200 ms after queueing, so one cancelled task is
                                  // running and two are still queued.
                                  if (RequestPath(request) == "/slow")
                                      std::this_thread::sleep_for(std::chrono::milliseconds(800));
                                  return KeptResponse(kList);
                              }),
                              ServerOptions{.maxConnections = 8});
        Recorder cancelled;
        Recorder kept;
        THttpGet service;
        const auto file = [&](const char* name) {
            return QString::fromStdString((scratch / name).string());
        };
        // The first runs (and waits on the server), the others queue behind it.
        service.GetFile(Url(server, "/slow"), {}, &cancelled, cancelled.OnFile(),
                        cancelled.OnProgress(), file("a"));
        service.GetXML(Url(server, "/list"), {}, cancelled.OnXML(), &cancelled);
        // The same URL as the cancelled task before it, with another handler and owner, so its
        // survival shows that tasks are told apart by those and not by address.
        service.GetXML(Url(server, "/list"), {}, kept.OnXML(), &kept);
        service.GetFile(Url(server, "/queued"), {}, &cancelled, cancelled.OnFile(),
                        cancelled.OnProgress(), file("b"));
        // A plain sleep without pumping: the first request gets under way, and no report can be
        // delivered before the cancelling.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        switch (way) {
            case Way::Owner:
                // One call covers the two file tasks and the XML task, as all three were queued
                // with this owner.
                service.CancelOwner(&cancelled);
                break;
            case Way::DoneHandler:
                // Two calls, because the file and XML handlers are different methods of the same
                // object and a key with a method matches just that method.
                service.CancelByDoneHandler(cancelled.OnFile().Method());
                service.CancelByDoneHandler(cancelled.OnXML().Method());
                break;
            case Way::ProgressHandler:
                service.CancelByProgressHandler(cancelled.OnFile().Method());
                service.CancelByProgressHandler(cancelled.OnXML().Method());
                break;
        }
        ASSERT_TRUE(PumpUntil([&] { return kept.states.size() == 1; }));
        // Whatever the cancelled tasks would have reported has had its time.
        Pump(std::chrono::milliseconds(300));
        EXPECT_TRUE(cancelled.states.empty()) << static_cast<int>(way);
        EXPECT_TRUE(cancelled.progress.empty()) << static_cast<int>(way);
        EXPECT_EQ(kept.states, std::vector<int>{htsSuccess}) << static_cast<int>(way);
    }
}

TEST_F(HttpPool, EmptyOrBrokenXmlFailsAndAStalledBodyTimesOut) {
    // Shorter than the server's pause of 500, so the stalled body runs into the worker's timeout
    // before the server closes the connection.
    GetHttpThreadPool().WorkerTimeout = 300;
    struct Case {
        std::string response;
        int state;
    };
    // A 200 status is not enough for success: an empty body and one that does not parse both fail.
    // The last case promises 100 bytes, sends the 8 of "<Themes>" and then stalls, which is
    // reported as a timeout and not as a failure.
    const Case cases[] = {
        {KeptResponse(kList), htsSuccess},
        {KeptResponse(""), htsFailure},
        {KeptResponse("not xml at all"), htsFailure},
        {Response("404 Not Found", {"Content-Length: 0"}), htsFailure},
        {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: Keep-Alive\r\n\r\n<Themes>",
         htsTimedOut},
    };
    for (const Case& c : cases) {
        LoopbackServer server(
            Script().ReceiveUntil("\r\n\r\n").Send(c.response).Pause(500).Handler());
        Recorder recorder;
        HttpGetXML(Url(server, "/"), recorder.OnXML());
        ASSERT_TRUE(PumpUntil([&] { return !recorder.states.empty(); })) << c.response;
        EXPECT_EQ(recorder.states.front(), c.state) << c.response;
    }
}

// Shows the whole life of a worker: the first task creates it, it ends after IdleTimeout without
// work, and the second task finds a count of zero and creates another, which makes two creations.
TEST_F(HttpPool, IdleWorkerEndsAndTheNextTaskMakesANewOne) {
    THttpThreadPool& pool = GetHttpThreadPool();
    pool.IdleTimeout = 200;
    int created = 0;
    struct Counter : TObject {
        int* count;
        void Created(TObject*) { ++*count; }
    } counter;
    counter.count = &created;
    pool.OnWorkerCreated = TNotifyEvent(&counter, &Counter::Created);
    // No keep-alive time: the worker closes the connection and idles only IdleTimeout.
    LoopbackServer server(
        ServeByRequest([](const std::string&) {
            return Response("200 OK", {"Content-Length: " + std::to_string(kList.size())}, kList);
        }),
        ServerOptions{.maxConnections = 4});
    Recorder recorder;
    HttpGetXML(Url(server, "/"), recorder.OnXML());
    // Waiting for the worker's end rather than for the report guarantees that the second request
    // cannot be served by the first worker.
    ASSERT_TRUE(PumpUntil([&] { return pool.WorkerCount() == 0; }));
    EXPECT_EQ(recorder.states, std::vector<int>{htsSuccess});
    HttpGetXML(Url(server, "/"), recorder.OnXML());
    ASSERT_TRUE(PumpUntil([&] { return recorder.states.size() == 2; }));
    EXPECT_EQ(created, 2);
    // The counter is a local of this test while the pool lives on, so the handler must be gone
    // before the test returns.
    pool.OnWorkerCreated = nullptr;
}

TEST_F(HttpPool, FileConfirmedTodayIsDoneWithoutARequest) {
    testsupport::ScratchFolder scratch;
    testsupport::WriteFileBytes(scratch / "themes.xml", kList);
    const QString file = QString::fromStdString((scratch / "themes.xml").string());
    // Sets just the second of the three times to now and leaves the others as they are; this is
    // what makes the file count as confirmed today.
    ASSERT_TRUE(SetFileTimes(file, std::nullopt, Now(), std::nullopt));
    // The answer differs from the file's content, so a request made by mistake would show in the
    // bytes as well as in the count of connections.
    LoopbackServer server(ServeByRequest([](const std::string&) { return KeptResponse("new"); }));
    Recorder recorder;
    THttpGet service;
    service.GetFile(Url(server, "/themes.xml"), {}, &recorder, recorder.OnFile(), {}, file);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.states.empty(); }));
    EXPECT_EQ(recorder.states.front(), htsSuccess);
    EXPECT_EQ(server.Accepted(), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(scratch / "themes.xml"), kList);
}

TEST_F(HttpPool, FileProgressArrivesOnTheMainThreadUpToTheTotal) {
    testsupport::ScratchFolder scratch;
    const std::string body(300000, 'f');
    LoopbackServer server(ServeByRequest([&](const std::string&) { return KeptResponse(body); }));
    Recorder recorder;
    THttpGet service;
    const QString file = QString::fromStdString((scratch / "package.bin").string());
    service.GetFile(Url(server, "/package.bin"), {}, &recorder, recorder.OnFile(),
                    recorder.OnProgress(), file);
    ASSERT_TRUE(PumpUntil([&] { return !recorder.states.empty(); }));
    EXPECT_EQ(recorder.states.front(), htsSuccess);
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(recorder.progress.empty());
    // The last report has to reach the full size, 300000 of 300000, and must have been delivered
    // by the time the done state is seen.
    EXPECT_EQ(recorder.progress.back(), std::make_pair(std::int64_t(300000), std::int64_t(300000)));
    EXPECT_EQ(testsupport::ReadFileBytes(scratch / "package.bin"), body);
}

// A file task's cap: a body over it fails the task and leaves no file; one at it arrives.
TEST_F(HttpPool, FileOverTheTasksCapFailsAndLeavesNoFile) {
    testsupport::ScratchFolder scratch;
    const std::string body(5000, 'c');
    LoopbackServer server(ServeByRequest([&](const std::string&) { return KeptResponse(body); }));
    Recorder recorder;
    // The body has 5000 bytes, so 4999 is one too few and 5000 just enough: the cap itself is
    // still allowed. Both tasks go to one host, which keeps their results in this order.
    for (const std::int64_t cap : {std::int64_t(4999), std::int64_t(5000)}) {
        const QString file = QString::fromStdString((scratch / std::to_string(cap)).string());
        auto* task = new THttpGetFileTask(Url(server, "/sample.wmv"), {}, file, &recorder,
                                          recorder.OnFile(), {});
        // Set before AddTask, because a worker may start on the task as soon as the pool has it.
        // Nothing here deletes the task afterwards.
        task->MaxBodySize = cap;
        GetHttpThreadPool().AddTask(task);
    }
    ASSERT_TRUE(PumpUntil([&] { return recorder.states.size() == 2; }));
    EXPECT_EQ(recorder.states, (std::vector<int>{htsFailure, htsSuccess}));
    EXPECT_FALSE(std::filesystem::exists(scratch / "4999"));
    EXPECT_EQ(testsupport::ReadFileBytes(scratch / "5000"), body);
}

TEST_F(HttpPool, ExceptionInsideATaskFailsItAndTheWorkerGoesOn) {
    testsupport::Socks5Behaviour refusing;
    // In SOCKS5 a method reply of 0xFF tells the client that none of its offered methods is
    // acceptable, so the connection fails during the greeting.
    refusing.forcedMethod = 0xFF;
    LoopbackServer proxy(testsupport::Socks5Proxy(refusing), ServerOptions{.maxConnections = 4});
    ProxySettings = TKQProxyInfo{2, proxy.Host(), proxy.Port(), {}, {}, {}};
    Recorder recorder;
    // The proxy refuses before a destination is named, so nothing needs to listen at this address.
    // Both URLs share a host and therefore a worker.
    HttpGetXML("http://127.0.0.1:9/first", recorder.OnXML());
    HttpGetXML("http://127.0.0.1:9/second", recorder.OnXML());
    ASSERT_TRUE(PumpUntil([&] { return recorder.states.size() == 2; }));
    EXPECT_EQ(recorder.states, (std::vector<int>{htsFailure, htsFailure}));
    // The worker that met the first exception is still there after the second, so neither ended
    // its thread.
    EXPECT_EQ(GetHttpThreadPool().WorkerCount(), 1);
}

TEST(HttpCancelKey, MatchesHandlersAsOwnersAndMethods) {
    Recorder a;
    Recorder b;
    // Only Data is set, which makes the key match any handler of that object whatever its method.
    TMethod owner;
    owner.Data = &a;
    EXPECT_TRUE(MatchHandler(owner, a.OnXML().Method()));
    EXPECT_FALSE(MatchHandler(owner, b.OnXML().Method()));
    EXPECT_TRUE(MatchHandler(a.OnXML().Method(), a.OnXML().Method()));
    EXPECT_FALSE(MatchHandler(a.OnXML().Method(), a.OnFile().Method()));
    EXPECT_FALSE(MatchHandler(a.OnXML().Method(), b.OnXML().Method()));
    // The reverse of an owner key: with the object cleared and the method kept, it matches that
    // method on any object.
    TMethod anyObject = a.OnXML().Method();
    anyObject.Data = nullptr;
    EXPECT_TRUE(MatchHandler(anyObject, b.OnXML().Method()));
    EXPECT_TRUE(IsEmptyKey(TMethod{}));
    // A task made for an owner belongs to it even when no handler is a method of it.
    TObject holder;
    // Made on the stack and never given to the pool, so no request is sent; only its ownership is
    // asked for.
    THttpTask task("http://127.0.0.1:9/", {}, nullptr, {}, &holder);
    TMethod holderKey;
    holderKey.Data = &holder;
    EXPECT_TRUE(task.IsOwnedBy(holderKey));
    EXPECT_FALSE(task.IsOwnedBy(owner));
    EXPECT_FALSE(task.IsOwnedBy(a.OnXML().Method()));
}

}  // namespace
