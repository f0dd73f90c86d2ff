#include "kqcontrols/GPImageAnimator.h"

#include "vcl/Dispatcher.h"
#include "vcl/Thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>

class TGPAnimatorThread;

namespace {

constexpr int kTickHundredths = 5;
constexpr auto kTick = std::chrono::milliseconds(50);
// The 2025 message: apply the pending frames.
const auto kApplyPendingFrames = QEvent::Type(QEvent::User + 2025);

std::atomic<std::int64_t> g_idleMilliseconds{8000};

// The thread now animating, guarded by its lock; whoever clears it deletes the thread.
std::mutex g_threadLock;
TGPAnimatorThread* g_thread = nullptr;

bool SameHandlerCode(const TGPAnimatorEvent& a, const TGPAnimatorEvent& b) {
    return a.Method().Code == b.Method().Code;
}

// The main-thread object the thread posts the apply event to. A thread that goes detaches it
// first: events still queued for it then do nothing.
class FrameTarget : public QObject {
public:
    explicit FrameTarget(TGPAnimatorThread* thread) : m_thread(thread) {}
    void Detach() {
        std::lock_guard guard(m_lock);
        m_thread = nullptr;
    }
    // Whether the main thread is inside this object's event now.
    bool Handling() const { return m_handling; }

protected:
    bool event(QEvent* event) override;

private:
    std::recursive_mutex m_lock;
    TGPAnimatorThread* m_thread;
    std::atomic<bool> m_handling{false};
};

}  // namespace

class TGPAnimatorThread : public TThread {
public:
    TGPAnimatorThread() : TThread(true), m_target(std::make_unique<FrameTarget>(this)) {
        SetFreeOnTerminate(true);
        if (QCoreApplication* application = QCoreApplication::instance())
            m_target->moveToThread(application->thread());
    }

    ~TGPAnimatorThread() override {
        if (!Finished()) {
            Terminate();
            Signal();
            if (!Suspended()) WaitFor();
        }
        // The target lives in the main thread: deleted there unless it is inside its own event,
        // else by the main loop.
        m_target->Detach();
        const bool here = IsMainThread() && !m_target->Handling();
        if (!here && QCoreApplication::instance() != nullptr) m_target.release()->deleteLater();
    }

    void AddAnimator(std::unique_ptr<TGPImageAnimator> animator) {
        {
            std::unique_lock lock(m_listLock);
            RemoveMatching(animator->Image(), animator->Handler());
            m_animators.push_back(std::move(animator));
        }
        if (Suspended()) {
            Resume();
        } else {
            Signal();
        }
    }

    // Removes the image's animators for the handler; true when the list is then empty.
    bool RemoveImage(TGPImage* image, const TGPAnimatorEvent& handler) {
        std::unique_lock lock(m_listLock);
        RemoveMatching(image, handler);
        return m_animators.empty();
    }

    void ApplyPendingFrames() {
        if (!m_listPending.exchange(false)) return;
        std::vector<TGPImageAnimator*> changed;
        {
            std::shared_lock lock(m_listLock);
            for (const auto& animator : m_animators) {
                if (animator->Handler() && animator->ApplyPendingFrame())
                    changed.push_back(animator.get());
            }
        }
        for (TGPImageAnimator* animator : changed) animator->Handler()(animator);
    }

    // The thread is ending or has lost its place: nothing more may be added to it.
    bool Ending() const { return Terminated(); }

protected:
    void Execute() override {
        try {
            while (!Terminated()) {
                while (!Terminated() && HasAnimators()) {
                    TickAll();
                    if (Terminated()) break;
                    if (m_listPending.load()) PostApply();
                    std::this_thread::sleep_for(kTick);
                }
                if (Terminated() || !WaitForWork()) break;
            }
        } catch (...) {
            // A failing tick ends the animation; the next Animate makes a new thread.
        }
        Leave();
    }

private:
    void RemoveMatching(TGPImage* image, const TGPAnimatorEvent& handler) {
        std::erase_if(m_animators, [&](const std::unique_ptr<TGPImageAnimator>& animator) {
            return animator->Image() == image &&
                   (!handler || SameHandlerCode(animator->Handler(), handler));
        });
    }

    bool HasAnimators() {
        std::shared_lock lock(m_listLock);
        return !m_animators.empty();
    }

    void TickAll() {
        std::shared_lock lock(m_listLock);
        for (const auto& animator : m_animators) {
            if (Terminated()) return;
            if (animator->Tick()) m_listPending = true;
        }
    }

    void PostApply() {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::postEvent(m_target.get(), new QEvent(kApplyPendingFrames));
    }

    // Waits for a new animator; false when the thread is to end (still empty after the wait).
    bool WaitForWork() {
        {
            std::unique_lock lock(m_eventLock);
            m_event.wait_for(lock, std::chrono::milliseconds(g_idleMilliseconds.load()),
                             [&] { return m_signalled; });
            m_signalled = false;
        }
        if (HasAnimators()) return true;
        std::lock_guard global(g_threadLock);
        if (HasAnimators()) return true;
        GiveUpPlace();
        return false;
    }

    void Leave() {
        std::lock_guard global(g_threadLock);
        GiveUpPlace();
    }

    // With the global lock held: no Animate adds to this thread any more; it ends and, when it
    // still held the place, frees itself.
    void GiveUpPlace() {
        if (g_thread == this) g_thread = nullptr;
        Terminate();
    }

    void Signal() {
        std::lock_guard lock(m_eventLock);
        m_signalled = true;
        m_event.notify_all();
    }

    std::shared_mutex m_listLock;
    std::vector<std::unique_ptr<TGPImageAnimator>> m_animators;
    std::atomic<bool> m_listPending{false};
    std::mutex m_eventLock;
    std::condition_variable m_event;
    bool m_signalled = false;
    std::unique_ptr<FrameTarget> m_target;
};

namespace {

bool FrameTarget::event(QEvent* event) {
    if (event->type() != kApplyPendingFrames) return QObject::event(event);
    std::lock_guard guard(m_lock);
    m_handling = true;
    if (m_thread != nullptr && !m_thread->Ending()) m_thread->ApplyPendingFrames();
    m_handling = false;
    return true;
}

// The image's time frames and the delay property's bytes.
int TimeFrameCount(TGPImage& image) {
    UINT count = 0;
    image.CheckStatus(GdipImageGetFrameDimensionsCount(image.Native(), &count));
    if (count == 0) return 0;
    std::vector<GUID> dimensions(count);
    image.CheckStatus(GdipImageGetFrameDimensionsList(image.Native(), dimensions.data(), count));
    if (std::none_of(dimensions.begin(), dimensions.end(), [](const GUID& dimension) {
            return IsEqualGUID(dimension, FrameDimensionTime);
        })) {
        return 0;
    }
    UINT frames = 0;
    image.CheckStatus(GdipImageGetFrameCount(image.Native(), &FrameDimensionTime, &frames));
    return int(frames);
}

std::vector<BYTE> DelayPropertyBytes(TGPImage& image) {
    UINT size = 0;
    if (GdipGetPropertyItemSize(image.Native(), PropertyTagFrameDelay, &size) != Ok) return {};
    std::vector<std::uint64_t> buffer(size / 8 + 1);
    auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
    image.CheckStatus(GdipGetPropertyItem(image.Native(), PropertyTagFrameDelay, size, item));
    return CopyPropertyItem(*item).Value;
}

}  // namespace

bool TFrameClock::Tick() {
    timer += kTickHundredths;
    const int count = int(delays.size());
    if (count == 0 || (current >= 0 && current < count && timer < delays[std::size_t(current)]))
        return false;
    timer = 0;
    int next = current + 1;
    if (next < 0 || next >= count) next = 0;
    if (next == current) return false;
    current = next;
    return true;
}

std::vector<int> FrameDelaysFromProperty(const std::vector<BYTE>& value, int frameCount) {
    std::vector<int> delays(std::size_t(std::max(frameCount, 0)), 0);
    if (value.size() < delays.size() * 4) return delays;
    for (std::size_t index = 0; index < delays.size(); ++index) {
        std::int32_t delay;
        std::memcpy(&delay, value.data() + index * 4, 4);
        delays[index] = delay == 0 ? 10 : delay;
    }
    return delays;
}

TGPImageAnimator::TGPImageAnimator(TGPImage* image) : m_image(image) {
    if (image == nullptr) return;
    const int frames = TimeFrameCount(*image);
    m_animated = frames > 1;
    m_frameCount = m_animated ? frames : 1;
    m_delays = m_animated ? FrameDelaysFromProperty(DelayPropertyBytes(*image), frames)
                          : std::vector<int>(1, 0);
}

bool TGPImageAnimator::Tick() {
    if (m_image == nullptr || !m_animated) return false;
    TFrameClock clock{m_delays, m_current.load(), m_timer.load()};
    const bool changed = clock.Tick();
    m_timer = clock.timer;
    if (!changed) return false;
    m_current = clock.current;
    m_framePending = true;
    return true;
}

bool TGPImageAnimator::ApplyPendingFrame() {
    if (!m_framePending.exchange(false)) return false;
    // A failing selection is ignored: the frame is applied again with the next change.
    GdipImageSelectActiveFrame(m_image->Native(), &FrameDimensionTime, UINT(m_current.load()));
    return true;
}

TGPImageAnimator* TGPImageAnimator::Animate(TGPImage* image, TGPAnimatorEvent handler) {
    auto animator = std::make_unique<TGPImageAnimator>(image);
    StopAnimate(image, handler);
    if (!animator->Animated()) return nullptr;
    animator->m_handler = handler;
    TGPImageAnimator* playing = animator.get();
    std::lock_guard global(g_threadLock);
    // A thread that is ending takes nothing more: a new one plays the image.
    if (g_thread == nullptr || g_thread->Ending()) g_thread = new TGPAnimatorThread;
    g_thread->AddAnimator(std::move(animator));
    return playing;
}

void TGPImageAnimator::StopAnimate(TGPImage* image, TGPAnimatorEvent handler) {
    if (image == nullptr) return;
    TGPAnimatorThread* emptied = nullptr;
    {
        std::lock_guard global(g_threadLock);
        if (g_thread == nullptr || g_thread->Ending()) return;
        if (!g_thread->RemoveImage(image, handler)) return;
        emptied = g_thread;
        emptied->SetFreeOnTerminate(false);
        g_thread = nullptr;
    }
    delete emptied;
}

void SetAnimationIdleEnd(std::chrono::milliseconds idle) {
    g_idleMilliseconds = idle.count();
}

bool ImageAnimationRunning() {
    std::lock_guard global(g_threadLock);
    return g_thread != nullptr;
}

void StopImageAnimation() {
    TGPAnimatorThread* thread = nullptr;
    {
        std::lock_guard global(g_threadLock);
        thread = g_thread;
        g_thread = nullptr;
        if (thread != nullptr) thread->SetFreeOnTerminate(false);
    }
    delete thread;
}
