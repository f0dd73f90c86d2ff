/*
 * Lets other threads have methods run on the main thread. Synchronize and Queue put a request in a
 * shared queue and wake the main thread, which empties the queue in CheckSynchronize; Synchronize
 * then blocks until its own request is done, while Queue returns at once. A call made on the main
 * thread skips the queue. One mutex guards the shared state, and methods, hooks and handlers are
 * called without holding it, so they may call back in here.
 */
#include "vcl/Dispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "journa/Journa.h"
#include "vcl/Exceptions.h"
#include "vcl/Object.h"
#include "vcl/SysUtils.h"

namespace {

// Taken during static initialisation, so the thread that runs it counts as the main thread.
const std::thread::id g_mainThread = std::this_thread::get_id();

// Shared by the queue and the waiting thread. The error is written before done is set under the
// mutex, so a waiter that sees done can read it.
struct SyncRequest {
    std::function<void()> method;
    bool waiting = false;
    bool done = false;
    std::exception_ptr error;
};

struct DispatcherState {
    std::mutex mutex;
    std::condition_variable requestDone;
    std::condition_variable syncEvent;
    // Remembers a signal sent while nobody waits, so the next wait returns at once.
    bool syncSignalled = false;
    std::deque<std::shared_ptr<SyncRequest>> queue;
    std::function<void()> wake;
    TExceptionHandler exceptionHandler;
};

DispatcherState& State() {
    static DispatcherState state;
    return state;
}

// The object in the application's thread that the default wake hook posts to. Every wake posts
// an event of its own (an application destroyed with events pending loses them, so a "one
// pending" flag could stay set for good); an event that finds the queue empty costs nothing.
class DispatchTarget : public QObject {
public:
    static const QEvent::Type kRunQueue;

protected:
    bool event(QEvent* event) override {
        if (event->type() != kRunQueue) return QObject::event(event);
        // Throws off the main thread, so the application object must live there.
        CheckSynchronize();
        return true;
    }
};

const QEvent::Type DispatchTarget::kRunQueue =
    static_cast<QEvent::Type>(QEvent::registerEventType());

void PostToApplication() {
    QCoreApplication* application = QCoreApplication::instance();
    // With no application the request stays queued until somebody calls CheckSynchronize.
    if (!application) return;
    static DispatchTarget* target = [application] {
        auto* made = new DispatchTarget;
        // The first wake may come from another thread, and Qt delivers events in the thread the
        // object belongs to.
        made->moveToThread(application->thread());
        return made;
    }();
    QCoreApplication::postEvent(target, new QEvent(DispatchTarget::kRunQueue));
}

void WakeMainThread() {
    std::function<void()> wake;
    {
        std::lock_guard lock(State().mutex);
        wake = State().wake;
    }
    if (wake) {
        wake();
    } else {
        PostToApplication();
    }
}

// On the main thread runs the method at once and answers null; elsewhere queues it, wakes the
// main thread and answers the request.
std::shared_ptr<SyncRequest> RunOrEnqueue(std::function<void()> method, bool waiting) {
    // Queueing here and then waiting would block the one thread that empties the queue. A method
    // run this way also overtakes requests already queued, and its exception goes straight to the
    // caller.
    if (IsMainThread()) {
        method();
        return nullptr;
    }
    auto request = std::make_shared<SyncRequest>();
    request->method = std::move(method);
    request->waiting = waiting;
    {
        std::lock_guard lock(State().mutex);
        State().queue.push_back(request);
    }
    // Reaches a main thread waiting inside CheckSynchronize, while WakeMainThread reaches one in
    // its event loop. Both come after the push, so the woken thread finds the request.
    SignalSyncEvent();
    WakeMainThread();
    return request;
}

void WaitForSyncEvent(std::chrono::milliseconds timeout) {
    std::unique_lock lock(State().mutex);
    State().syncEvent.wait_for(lock, timeout, [] { return State().syncSignalled; });
    State().syncSignalled = false;
}

void RunRequest(SyncRequest& request) {
    try {
        request.method();
    } catch (...) {
        // Nobody waits for a queued method, so its error goes to the application's handler; a
        // waiting caller gets its own back from Synchronize.
        if (!request.waiting) {
            ApplicationHandleException(nullptr, std::current_exception());
            return;
        }
        request.error = std::current_exception();
    }
}

}  // namespace

std::thread::id MainThreadID() {
    return g_mainThread;
}

bool IsMainThread() {
    return std::this_thread::get_id() == g_mainThread;
}

void SignalSyncEvent() {
    {
        std::lock_guard lock(State().mutex);
        State().syncSignalled = true;
    }
    State().syncEvent.notify_all();
}

void Synchronize(std::function<void()> method) {
    const auto request = RunOrEnqueue(std::move(method), true);
    if (!request) return;
    {
        std::unique_lock lock(State().mutex);
        State().requestDone.wait(lock, [&] { return request->done; });
    }
    if (request->error) std::rethrow_exception(request->error);
}

void Queue(std::function<void()> method) {
    RunOrEnqueue(std::move(method), false);
}

bool CheckSynchronize(std::chrono::milliseconds timeout) {
    if (!IsMainThread()) {
        throw EThread(
            QStringLiteral("CheckSynchronize called from a thread that is not the main thread"));
    }
    if (timeout.count() > 0) WaitForSyncEvent(timeout);
    std::deque<std::shared_ptr<SyncRequest>> pending;
    {
        std::lock_guard lock(State().mutex);
        // Taken out in one step so the methods run without the lock. Requests that arrive
        // meanwhile stay for the next call.
        pending.swap(State().queue);
    }
    for (const auto& request : pending) {
        RunRequest(*request);
        if (!request->waiting) continue;
        {
            // Under the mutex, so a waiter cannot test done and then miss the notification before
            // it sleeps.
            std::lock_guard lock(State().mutex);
            request->done = true;
        }
        // Wakes all waiters, since they share one condition and each tests its own request.
        State().requestDone.notify_all();
    }
    return !pending.empty();
}

// An empty function brings back the default, posting to the application.
void SetWakeMainThread(std::function<void()> wake) {
    std::lock_guard lock(State().mutex);
    State().wake = std::move(wake);
}

void SetApplicationExceptionHandler(TExceptionHandler handler) {
    std::lock_guard lock(State().mutex);
    State().exceptionHandler = std::move(handler);
}

void ApplicationHandleException(TObject* sender, std::exception_ptr error) {
    TExceptionHandler handler;
    {
        std::lock_guard lock(State().mutex);
        handler = State().exceptionHandler;
    }
    if (handler) {
        try {
            handler(sender, error);
            return;
        } catch (...) {
            // A handler that fails is reported as the default would, so the queue goes on.
        }
    }
    const QString senderName = sender ? sender->ClassName() : QStringLiteral("(none)");
    const QString line =
        Format(u"Unhandled exception in %s: %s", {senderName, ExceptionMessage(error)});
    // The line goes in as an argument, so a percent sign in the message is not read as a format.
    WriteTrace(u"%s", reinterpret_cast<const char16_t*>(line.utf16()));
}
