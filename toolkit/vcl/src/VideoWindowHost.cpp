/*
 * Creates video frame windows inside existing controls and lets other threads ask for repaints or
 * run a call on the main thread. A shared table, keyed by handle number, ties each window to its
 * pending repaint and its timer. Invalidate posts to the main thread, which looks the number up
 * again before painting, so a window destroyed meanwhile is skipped. The table's mutex is not
 * recursive: methods release it before painting, running callbacks or calling another method that
 * takes it.
 */
#include "vcl/VideoWindowHost.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimerEvent>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "vcl/Dispatcher.h"
#include "vcl/VideoWindow.h"

// The frame windows by handle number. Worker threads reach only `repaintAsked` (under the lock);
// everything else is the main thread's.
struct TVideoWindowHost::TFrameWindows {
    struct TEntry {
        // Becomes null when the control is deleted elsewhere, for example with its parent.
        // FrameWindow and timerEvent then drop the entry.
        QPointer<TVideoWindow> window;
        bool repaintAsked = false;
        // 0 means no timer; startTimer also returns 0 on failure.
        int timer = 0;
        VideoWindowProc timerProc = nullptr;
        void* timerContext = nullptr;
    };
    std::mutex lock;
    std::unordered_map<std::uintptr_t, TEntry> entries;

    // Runs on the main thread for the post of an Invalidate.
    void ShowNewFrame(std::uintptr_t number) {
        QPointer<TVideoWindow> window;
        {
            std::lock_guard guard(lock);
            const auto found = entries.find(number);
            if (found == entries.end()) return;
            // Cleared before painting, so an Invalidate that arrives during the paint posts
            // another one instead of being lost.
            found->second.repaintAsked = false;
            window = found->second.window;
        }
        if (window) window->ShowNewFrame();
    }
};

namespace {

// A call handed to the main thread: withdrawn by the caller before it starts, or run to its end.
struct TWindowCall {
    // Waiting leads either to running and then done, or to withdrawn. Both exits from waiting are
    // taken under the lock, so only one side can win.
    enum TState { csWaiting, csRunning, csDone, csWithdrawn };
    std::mutex lock;
    std::condition_variable changed;
    TState state = csWaiting;

    bool Start() {
        std::lock_guard guard(lock);
        if (state == csWithdrawn) return false;
        state = csRunning;
        return true;
    }
    void Finish() {
        {
            std::lock_guard guard(lock);
            state = csDone;
        }
        changed.notify_all();
    }
};

}  // namespace

// Shared ownership lets a posted repaint use the table even after the host is gone.
TVideoWindowHost::TVideoWindowHost() : m_windows(std::make_shared<TFrameWindows>()) {}

TVideoWindowHost::~TVideoWindowHost() = default;

TVideoWindow* TVideoWindowHost::FrameWindow(HWND window) {
    std::lock_guard guard(m_windows->lock);
    const auto found = m_windows->entries.find(HandleNumber(window));
    if (found == m_windows->entries.end()) return nullptr;
    if (!found->second.window) {
        // Destroyed with its parent: the handle is gone for good.
        if (found->second.timer) killTimer(found->second.timer);
        m_windows->entries.erase(found);
        return nullptr;
    }
    return found->second.window.data();
}

HRESULT TVideoWindowHost::CreateFrameWindow(HWND parent, const RECT* bounds,
                                            IVideoFrameSource* source, HWND* window) {
    if (!bounds || !source || !window) return E_INVALIDARG;
    *window = nullptr;
    TWinControl* parentControl = FindControl(parent);
    if (!parentControl) return E_INVALIDARG;
    auto* made = new TVideoWindow(nullptr);
    try {
        made->SetBounds(bounds->left, bounds->top, bounds->right - bounds->left,
                        bounds->bottom - bounds->top);
        made->SetParent(parentControl);
        // The handle is asked for after SetParent, because a control without a parent may throw
        // here.
        const HWND handle = made->Handle();
        made->SetFrameSource(source);
        std::lock_guard guard(m_windows->lock);
        m_windows->entries[HandleNumber(handle)].window = made;
        *window = handle;
        return S_OK;
    } catch (...) {
        delete made;
        ApplicationHandleException(nullptr, std::current_exception());
        return E_FAIL;
    }
}

void TVideoWindowHost::DestroyFrameWindow(HWND window) {
    TVideoWindow* control = FrameWindow(window);
    if (!control) return;
    // Must come before the erase, since StopTimer finds the timer id through the entry.
    StopTimer(window);
    {
        std::lock_guard guard(m_windows->lock);
        m_windows->entries.erase(HandleNumber(window));
    }
    delete control;
}

void TVideoWindowHost::Invalidate(HWND window) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    const std::uintptr_t number = HandleNumber(window);
    {
        std::lock_guard guard(m_windows->lock);
        const auto found = m_windows->entries.find(number);
        // While a repaint is pending further requests are dropped: three calls before the main
        // thread gets to it cause one paint.
        if (found == m_windows->entries.end() || found->second.repaintAsked) return;
        found->second.repaintAsked = true;
    }
    QMetaObject::invokeMethod(
        application, [windows = m_windows, number] { windows->ShowNewFrame(number); },
        Qt::QueuedConnection);
}

bool TVideoWindowHost::IsWindow(HWND window) {
    return ::IsWindow(window);
}

HRESULT TVideoWindowHost::GetClientSize(HWND window, int32_t* width, int32_t* height) {
    RECT client{};
    if (!width || !height || !GetClientRect(window, &client)) return E_INVALIDARG;
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    return S_OK;
}

HRESULT TVideoWindowHost::SetBounds(HWND window, const RECT* bounds) {
    TVideoWindow* control = FrameWindow(window);
    if (!control || !bounds) return E_INVALIDARG;
    control->SetBounds(bounds->left, bounds->top, bounds->right - bounds->left,
                       bounds->bottom - bounds->top);
    return S_OK;
}

HRESULT TVideoWindowHost::StartTimer(HWND window, uint32_t periodMs, VideoWindowProc proc,
                                     void* context) {
    if (!proc || !FrameWindow(window)) return E_INVALIDARG;
    StopTimer(window);
    // startTimer takes an int, so 0 becomes 1 and 4294967295 becomes 2147483647 rather than a
    // negative period.
    const int period = int(std::clamp<uint32_t>(periodMs, 1, 0x7FFFFFFF));
    const int timer = startTimer(period, Qt::PreciseTimer);
    if (timer == 0) return E_FAIL;
    std::lock_guard guard(m_windows->lock);
    auto& entry = m_windows->entries[HandleNumber(window)];
    entry.timer = timer;
    entry.timerProc = proc;
    entry.timerContext = context;
    return S_OK;
}

void TVideoWindowHost::StopTimer(HWND window) {
    std::lock_guard guard(m_windows->lock);
    const auto found = m_windows->entries.find(HandleNumber(window));
    if (found == m_windows->entries.end() || found->second.timer == 0) return;
    killTimer(found->second.timer);
    found->second.timer = 0;
    found->second.timerProc = nullptr;
    found->second.timerContext = nullptr;
}

void TVideoWindowHost::timerEvent(QTimerEvent* event) {
    VideoWindowProc proc = nullptr;
    void* context = nullptr;
    {
        std::lock_guard guard(m_windows->lock);
        auto& entries = m_windows->entries;
        const auto found = std::find_if(entries.begin(), entries.end(), [event](const auto& entry) {
            return entry.second.timer == event->timerId();
        });
        if (found != entries.end() && found->second.window) {
            // Copied out so that the callback runs unlocked and may itself stop the timer or
            // destroy the window.
            proc = found->second.timerProc;
            context = found->second.timerContext;
        } else {
            // The window went with its parent.
            if (found != entries.end()) entries.erase(found);
            killTimer(event->timerId());
        }
    }
    if (!proc) return;
    try {
        proc(context);
    } catch (...) {
        ApplicationHandleException(nullptr, std::current_exception());
    }
}

HRESULT TVideoWindowHost::CallOnWindowThread(VideoWindowProc proc, void* context,
                                             uint32_t timeoutMs) {
    if (!proc) return E_INVALIDARG;
    // Queuing from the main thread would make it wait for itself. Here the timeout does not apply
    // and exceptions reach the caller directly.
    if (IsMainThread()) {
        proc(context);
        return S_OK;
    }
    // Shared with the queued lambda, which may still be waiting to run after this method has timed
    // out and returned.
    auto call = std::make_shared<TWindowCall>();
    Queue([call, proc, context] {
        if (!call->Start()) return;
        // Finish runs from a destructor so that a throwing proc still wakes the caller, which
        // would otherwise wait forever.
        struct TFinish {
            TWindowCall& call;
            ~TFinish() { call.Finish(); }
        } finish{*call};
        proc(context);
    });
    std::unique_lock guard(call->lock);
    const bool started = call->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        return call->state != TWindowCall::csWaiting;
    });
    if (!started) {
        // The lock is held again after wait_for, so the call cannot start between the check and
        // this line. When the lambda runs later, Start returns false and `context` is never
        // touched.
        call->state = TWindowCall::csWithdrawn;
        return HRESULT_TIMEOUT;
    }
    // The timeout limits only the wait for the start. With 50 ms, a proc that starts after 40 and
    // runs for 200 returns after about 240, so `context` stays valid while proc uses it.
    call->changed.wait(guard, [&] { return call->state == TWindowCall::csDone; });
    return S_OK;
}
