// The transition preview over a window host written here: a thread of its own stands for the
// program's window thread, and the host records the frame windows, timers and repaints the
// preview asks for. Timers never fire by themselves: a test runs one tick at a time, so frames
// are checked one by one. Each test loads a fresh copy of libMorphis.so whose only module is a
// fake that records, in the output's first two pixels, the position and total it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "MorphisCopy.h"
#include "morphis/Morphis.h"
#include "pixara/Pixara.h"
#include "win/rect.h"

namespace {

constexpr std::int64_t kSecond = 10000000;  // 100-ns units
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr TransitionParam kRecorder{0, 0, 0};  // the fake module's first transition
// The tests below expect picture A unchanged at frame 0 of this one and picture B unchanged at its
// end, so whole frames can be compared without the recorder's two marked pixels.
constexpr TransitionParam kCut{kTransitionNoneId, 0, 0};

// The program's window system as the preview sees it, with one window thread.
class FakeWindowHost final : public IVideoWindowHost {
public:
    // `source` and `timerContext` belong to the preview; the host only keeps the pointers.
    // StopTimer clears `timerRunning` alone, so the period and procedure stay readable afterwards,
    // and Tick goes by the flag.
    struct FrameWindow {
        HWND parent = nullptr;
        RECT bounds{};
        IVideoFrameSource* source = nullptr;
        int invalidations = 0;
        bool timerRunning = false;
        std::uint32_t periodMs = 0;
        VideoWindowProc timerProc = nullptr;
        void* timerContext = nullptr;
    };

    // A packed copy of a frame that stays valid after the source is unlocked. It is empty, with
    // width 0, when the source had no frame to give. At checks no range, so a caller that may hold
    // an empty one looks at the size first, as Recorded does.
    struct Shown {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<std::uint32_t> pixels;  // top row first
        std::uint32_t At(std::int32_t x, std::int32_t y) const {
            return pixels[std::size_t(y) * width + x];
        }
    };

    FakeWindowHost() : m_thread([this] { RunWindowThread(); }) {}
    // Clearing `m_blocked` lets a job left by Block finish; otherwise the join would wait for
    // good. The lock is dropped before the join because the window thread needs it to wake and to
    // drain its queue.
    ~FakeWindowHost() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
            m_blocked = false;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // A window of the program with a client area of width x height.
    HWND AddProgramWindow(std::int32_t width, std::int32_t height) {
        std::lock_guard lock(m_mutex);
        const HWND window = NewHandle();
        m_programWindows[window] = {width, height};
        return window;
    }
    // Changes only what GetClientSize answers from now on. Frame windows already made keep their
    // bounds, and their sources are not told.
    void ResizeProgramWindow(HWND window, std::int32_t width, std::int32_t height) {
        std::lock_guard lock(m_mutex);
        m_programWindows[window] = {width, height};
    }

    // Runs `work` on the window thread and waits for it.
    void Run(std::function<void()> work) {
        // Must not be called on the window thread, which would wait for a job only it can take.
        // While the thread is held by Block, this waits until another thread releases it.
        std::unique_lock lock(m_mutex);
        // Shared between the queue and this waiter: the window thread still marks the job done
        // after taking it off the queue.
        auto job = std::make_shared<Job>(Job{std::move(work)});
        m_jobs.push_back(job);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return job->done; });
    }

    // Holds the window thread until Release: calls from other threads are then not taken within
    // any bound, and the host withdraws them.
    void Block() {
        std::unique_lock lock(m_mutex);
        // Set under the same lock that queues the job, so CallOnWindowThread refuses from this
        // moment on, even if the window thread has not reached the job yet.
        m_blocked = true;
        auto job = std::make_shared<Job>(Job{[this] {
            std::unique_lock held(m_mutex);
            // Waiting gives up the mutex, so other threads can still read the records while the
            // window thread is held.
            m_changed.wait(held, [this] { return !m_blocked; });
        }});
        m_jobs.push_back(job);
        m_changed.notify_all();
    }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_blocked = false;
        }
        m_changed.notify_all();
        // The queue runs in order, so this empty job finishes only after the holding one has ended
        // and whatever was queued between them has run. On return the window thread is free again.
        Run([] {});
    }

    // One tick of the window's timer; false when it has none running.
    bool Tick(HWND window) {
        bool ticked = false;
        Run([&] {
            VideoWindowProc proc = nullptr;
            void* context = nullptr;
            {
                // The procedure is copied out and called without the lock: it calls back into the
                // host, for instance to repaint or stop the timer, and those methods take the same
                // non-recursive mutex.
                std::lock_guard lock(m_mutex);
                const auto found = m_frameWindows.find(window);
                if (found == m_frameWindows.end() || !found->second.timerRunning) return;
                proc = found->second.timerProc;
                context = found->second.timerContext;
            }
            proc(context);
            // Set even when the procedure has just stopped the timer, so the last tick of a run
            // still counts; the one after it answers false.
            ticked = true;
        });
        return ticked;
    }

    // What the window paints: its source's frame, read on the window thread.
    Shown ShownIn(HWND window) {
        Shown shown;
        Run([&] {
            IVideoFrameSource* source = nullptr;
            {
                // The handle must be that of a live frame window: `at` throws for any other, and
                // nothing on the window thread catches it.
                std::lock_guard lock(m_mutex);
                source = m_frameWindows.at(window).source;
            }
            VideoFrameView frame{};
            // A refused lock leaves `shown` empty and is not paired with UnlockFrame.
            if (!source->LockFrame(&frame)) return;
            shown.width = frame.width;
            shown.height = frame.height;
            for (std::int32_t y = 0; y < frame.height; ++y) {
                // Rows lie `stride` bytes apart, which need not equal width * 4, so each is copied
                // by itself and the result has no gaps.
                const auto* row = reinterpret_cast<const std::uint32_t*>(
                    frame.pixels + std::ptrdiff_t(y) * frame.stride);
                shown.pixels.insert(shown.pixels.end(), row, row + frame.width);
            }
            source->UnlockFrame();
        });
        return shown;
    }

    std::map<HWND, FrameWindow> FrameWindows() {
        std::lock_guard lock(m_mutex);
        return m_frameWindows;
    }
    // The one frame window there is (null when there is none or more).
    HWND OnlyFrameWindow() {
        std::lock_guard lock(m_mutex);
        return m_frameWindows.size() == 1 ? m_frameWindows.begin()->first : nullptr;
    }
    // A snapshot: what the preview does later does not show in it, so tests ask again after each
    // step. An unknown handle throws.
    FrameWindow Record(HWND window) {
        std::lock_guard lock(m_mutex);
        return m_frameWindows.at(window);
    }
    int WrongThreadCalls() {
        std::lock_guard lock(m_mutex);
        return m_wrongThreadCalls;
    }
    std::vector<std::uint32_t> CallTimeouts() {
        std::lock_guard lock(m_mutex);
        return m_callTimeouts;
    }
    int WithdrawnCalls() {
        std::lock_guard lock(m_mutex);
        return m_withdrawnCalls;
    }

    // IVideoWindowHost
    HRESULT CreateFrameWindow(HWND parent, const RECT* bounds, IVideoFrameSource* source,
                              HWND* window) override {
        HWND made = nullptr;
        {
            std::lock_guard lock(m_mutex);
            CheckWindowThread();
            if (!bounds || !source || !window || !IsWindowLocked(parent)) return E_INVALIDARG;
            made = NewHandle();
            // Sets the first three members; the rest keep their defaults, so a new window has no
            // timer and no repaints counted.
            m_frameWindows[made] = FrameWindow{parent, *bounds, source};
        }
        // Called with the lock released, so the source may call the host back, and before the
        // caller receives the handle. Bounds of {0, 0, 400, 300} give a view of 400 x 300.
        source->SetViewSize(bounds->right - bounds->left, bounds->bottom - bounds->top);
        *window = made;
        return S_OK;
    }
    // The timer goes with the record, so a later Tick answers false. An unknown handle is ignored.
    void DestroyFrameWindow(HWND window) override {
        std::lock_guard lock(m_mutex);
        CheckWindowThread();
        m_frameWindows.erase(window);
    }
    // Counts the request and paints nothing. It is the one window call here that may come from any
    // thread, so it makes no thread check.
    void Invalidate(HWND window) override {
        std::lock_guard lock(m_mutex);
        const auto found = m_frameWindows.find(window);
        if (found != m_frameWindows.end()) ++found->second.invalidations;
    }
    bool IsWindow(HWND window) override {
        std::lock_guard lock(m_mutex);
        CheckWindowThread();
        return IsWindowLocked(window);
    }
    HRESULT GetClientSize(HWND window, std::int32_t* width, std::int32_t* height) override {
        std::lock_guard lock(m_mutex);
        CheckWindowThread();
        // Only program windows have a client size here; asking for that of a frame window is an
        // error.
        const auto found = m_programWindows.find(window);
        if (found == m_programWindows.end() || !width || !height) return E_INVALIDARG;
        *width = found->second.first;
        *height = found->second.second;
        return S_OK;
    }
    HRESULT SetBounds(HWND window, const RECT* bounds) override {
        std::lock_guard lock(m_mutex);
        CheckWindowThread();
        const auto found = m_frameWindows.find(window);
        if (found == m_frameWindows.end() || !bounds) return E_INVALIDARG;
        // Only records the rectangle. Unlike CreateFrameWindow, it does not pass the new size on
        // to the source.
        found->second.bounds = *bounds;
        return S_OK;
    }
    HRESULT StartTimer(HWND window, std::uint32_t periodMs, VideoWindowProc proc,
                       void* context) override {
        std::lock_guard lock(m_mutex);
        CheckWindowThread();
        const auto found = m_frameWindows.find(window);
        // A period of 0 is refused, so a caller that works out 1000 / rate has to keep it at 1 or
        // more for rates above 1000.
        if (found == m_frameWindows.end() || periodMs < 1 || !proc) return E_INVALIDARG;
        // Starting a timer that already runs replaces its period, procedure and context; a window
        // has one timer at most.
        found->second.timerRunning = true;
        found->second.periodMs = periodMs;
        found->second.timerProc = proc;
        found->second.timerContext = context;
        return S_OK;
    }
    void StopTimer(HWND window) override {
        std::lock_guard lock(m_mutex);
        CheckWindowThread();
        const auto found = m_frameWindows.find(window);
        if (found != m_frameWindows.end()) found->second.timerRunning = false;
    }
    HRESULT CallOnWindowThread(VideoWindowProc proc, void* context,
                               std::uint32_t timeoutMs) override {
        // A call from the window thread itself runs at once, since queueing it would make the
        // thread wait for itself. Such calls leave no entry in `m_callTimeouts`.
        if (std::this_thread::get_id() == m_thread.get_id()) {
            proc(context);
            return S_OK;
        }
        std::unique_lock lock(m_mutex);
        m_callTimeouts.push_back(timeoutMs);
        // Answers at once instead of waiting out `timeoutMs`, which keeps the tests quick. The
        // procedure is never queued, so it cannot run later with a context its caller has given
        // up.
        if (m_blocked) {
            ++m_withdrawnCalls;
            return HRESULT_TIMEOUT;
        }
        auto job = std::make_shared<Job>(Job{[=] { proc(context); }});
        m_jobs.push_back(job);
        m_changed.notify_all();
        // Has no time limit: once queued, the call is waited for to its end, and `context` must
        // stay valid only that long.
        m_changed.wait(lock, [&] { return job->done; });
        return S_OK;
    }

private:
    // `done` is read and written under `m_mutex`.
    struct Job {
        std::function<void()> work;
        bool done = false;
    };

    void RunWindowThread() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            // Reached with an empty queue only when quitting, so jobs queued before the end still
            // run.
            if (m_jobs.empty()) return;
            const std::shared_ptr<Job> job = m_jobs.front();
            m_jobs.pop_front();
            // The job runs unlocked because it calls host methods that lock the mutex themselves.
            lock.unlock();
            job->work();
            lock.lock();
            job->done = true;
            // One condition variable serves waiters for new jobs, for finished jobs and for the
            // end of a block. Waking a single one could pick a thread whose condition still fails,
            // hence notify_all.
            m_changed.notify_all();
        }
    }

    // The caller holds `m_mutex`. Handles count up from 0x101 and are never null or used twice
    // within a host, so a test can tell a window made anew from the one before it.
    HWND NewHandle() { return reinterpret_cast<HWND>(std::uintptr_t(++m_lastHandle)); }
    // The caller holds `m_mutex`, which cannot be locked a second time; IsWindow is the locking
    // form. Frame windows count too, so one could serve as a parent.
    bool IsWindowLocked(HWND window) const {
        return m_programWindows.count(window) != 0 || m_frameWindows.count(window) != 0;
    }
    // Only counts, with `m_mutex` held by the caller, so a call on the wrong thread does not
    // disturb the run; TearDown expects the count to be 0.
    void CheckWindowThread() {
        if (std::this_thread::get_id() != m_thread.get_id()) ++m_wrongThreadCalls;
    }

    // Guards the members below except `m_thread`. It is never held while a job, a timer procedure
    // or a frame source runs, since those may call the host again.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Job>> m_jobs;
    bool m_quit = false;
    bool m_blocked = false;
    std::uintptr_t m_lastHandle = 0x100;
    std::map<HWND, std::pair<std::int32_t, std::int32_t>> m_programWindows;
    std::map<HWND, FrameWindow> m_frameWindows;
    int m_wrongThreadCalls = 0;
    int m_withdrawnCalls = 0;
    std::vector<std::uint32_t> m_callTimeouts;
    std::thread m_thread;  // last: starts once everything above is made
};

// A picture file of width x height: `top` over its upper half, `bottom` below.
void WritePicture(const fs::path& path, std::int32_t width, std::int32_t height, std::uint32_t top,
                  std::uint32_t bottom) {
    OwnedPicture picture = NewPicture(width, height);
    ASSERT_TRUE(picture);
    // Pixara keeps rows bottom-up: the first rows in memory are the picture's lower half.
    auto* pixels = reinterpret_cast<std::uint32_t*>(PixBits(picture.get()));
    for (std::int32_t row = 0; row < height; ++row) {
        // For a height of 600, memory rows 0 to 299 take `bottom` and 300 to 599 take `top`. With
        // an odd height the middle row falls to `top`.
        std::fill_n(pixels + std::size_t(row) * width, width, row < height / 2 ? bottom : top);
    }
    ASSERT_TRUE(PixSave(picture.get(), testsupport::WidePath(path).c_str()));
}

// Gives each test a bound but not yet initialised preview, a 400 x 300 program window and two
// pictures: A, red over green, and B, all blue. Both pictures have the window's 4:3 shape, so they
// fill it without black borders.
class TransitionPreview : public testing::Test {
protected:
    void SetUp() override {
        WritePicture(m_scratch / "a.png", 800, 600, kRed, kGreen);
        WritePicture(m_scratch / "b.png", 200, 150, kBlue, kBlue);
        m_pathA = testsupport::WidePath(m_scratch / "a.png");
        m_pathB = testsupport::WidePath(m_scratch / "b.png");
        m_morphis = std::make_unique<MorphisCopy>(Modules{{"Blendor.so", "FakeRecorder.so"}});
        ASSERT_EQ(EXPORT(*m_morphis, InitMorphis)(&KeepLogLine), 1);
        // Drops what InitMorphis logged, so tests that compare log lines see only the preview's
        // own.
        g_logLines.clear();
        // Bound before any test calls Init, because a preview made without a host keeps answering
        // 0 until DeInit.
        EXPORT(*m_morphis, SetTransitionPreviewHost)(&m_host);
        m_hostWindow = m_host.AddProgramWindow(400, 300);
    }
    // The preview goes first, while its host is still bound and can destroy the window. The thread
    // check follows so that it covers those calls too, and the library is unloaded last.
    void TearDown() override {
        EXPORT(*m_morphis, DeInitPreviewTransition)();
        EXPORT(*m_morphis, SetTransitionPreviewHost)(nullptr);
        EXPECT_EQ(m_host.WrongThreadCalls(), 0);
        m_morphis.reset();
    }

    std::int32_t Init() { return EXPORT(*m_morphis, InitPreviewTransition)(); }
    // A null `host` stands for the fixture's own window, so a null handle cannot be passed on
    // through this helper.
    std::int32_t Ready(std::uint32_t rate, HWND host = nullptr) {
        return EXPORT(*m_morphis, ReadyToPlayTransition)(host ? host : m_hostWindow,
                                                         m_pathA.c_str(), m_pathB.c_str(), rate);
    }
    std::int32_t Play(const TransitionParam& transition, std::int64_t duration) {
        return EXPORT(*m_morphis, PlayTransition)(&transition, duration);
    }
    std::int32_t Pause() { return EXPORT(*m_morphis, PauseTransition)(); }
    std::int32_t Stop() { return EXPORT(*m_morphis, StopTransition)(); }
    std::int32_t Seek(std::int64_t time) { return EXPORT(*m_morphis, SeekTransitionTo)(time); }

    // Init and Ready at `rate`; the frame window made.
    HWND ReadyWindow(std::uint32_t rate) {
        // EXPECT rather than ASSERT, which works only in functions returning void. Should a step
        // fail, the handle returned may be null.
        EXPECT_EQ(Init(), 1);
        EXPECT_EQ(Ready(rate), 1);
        return m_host.OnlyFrameWindow();
    }
    // The position and total the recording transition was last given, as the window shows them.
    std::pair<std::uint32_t, std::uint32_t> Recorded(HWND window) {
        // Reads the marks from the painted frame, so it also proves that the frame reached the
        // window. They mean something only after a recorder frame. An empty frame gives a pair of
        // ~0u, which no test expects.
        const FakeWindowHost::Shown shown = m_host.ShownIn(window);
        if (shown.pixels.size() < 2) return {~0u, ~0u};
        return {shown.At(0, 0), shown.At(1, 0)};
    }
    // Ticks the timer until it stops; the position of each tick.
    std::vector<std::uint32_t> TickToEnd(HWND window) {
        std::vector<std::uint32_t> positions;
        // The limit of 1000 ends the test if the timer never stops. The tick that stops it is
        // included, as its frame is read after the procedure returns.
        while (positions.size() < 1000 && m_host.Tick(window))
            positions.push_back(Recorded(window).first);
        return positions;
    }

    testsupport::ScratchFolder m_scratch;
    std::u16string m_pathA, m_pathB;
    FakeWindowHost m_host;
    HWND m_hostWindow = nullptr;
    std::unique_ptr<MorphisCopy> m_morphis;  // goes before the host
};

// Both ends are included: Range(0, 20) holds 21 values. `last` must be below the largest 32-bit
// value, or the loop would not end.
std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> values;
    for (std::uint32_t value = first; value <= last; ++value) values.push_back(value);
    return values;
}

TEST_F(TransitionPreview, AnswersZeroUntilBoundToMorphisAndAHost) {
    EXPORT(*m_morphis, SetTransitionPreviewHost)(nullptr);
    EXPECT_EQ(Init(), 0);
    EXPECT_EQ(Ready(20), 0);
    EXPORT(*m_morphis, SetTransitionPreviewHost)(&m_host);
    EXPECT_EQ(Init(), 0) << "the object made without a host stays until DeInit";
    EXPORT(*m_morphis, DeInitPreviewTransition)();

    EXPORT(*m_morphis, DeInitMorphis)();
    EXPECT_EQ(Init(), 0);
    ASSERT_EQ(EXPORT(*m_morphis, InitMorphis)(&KeepLogLine), 1);
    // Initialising Morphis again does not revive a preview made while it was closed; only the
    // DeInit below clears it.
    EXPECT_EQ(Init(), 0);
    EXPECT_EQ(Seek(0), 0);
    EXPECT_TRUE(m_host.FrameWindows().empty());
    EXPORT(*m_morphis, DeInitPreviewTransition)();

    EXPECT_EQ(Init(), 1);
    EXPECT_EQ(Init(), 1);
    EXPECT_EQ(Ready(20), 1);
}

TEST_F(TransitionPreview, ReadyDocksAChildWindowAtTheHostsClientSizeShowingBlack) {
    const HWND window = ReadyWindow(20);
    ASSERT_NE(window, nullptr);
    const FakeWindowHost::FrameWindow record = m_host.Record(window);
    EXPECT_EQ(record.parent, m_hostWindow);
    EXPECT_EQ(record.bounds.left, 0);
    EXPECT_EQ(record.bounds.top, 0);
    EXPECT_EQ(record.bounds.right, 400);
    EXPECT_EQ(record.bounds.bottom, 300);
    EXPECT_GE(record.invalidations, 1);
    EXPECT_FALSE(record.timerRunning);
    const FakeWindowHost::Shown shown = m_host.ShownIn(window);
    ASSERT_EQ(shown.width, 400);
    ASSERT_EQ(shown.height, 300);
    // Both pictures are loaded by now, yet the frame stays black until a Play or Seek asks for
    // one.
    EXPECT_EQ(shown.pixels, std::vector<std::uint32_t>(400 * 300, kBlack));
    EXPECT_TRUE(g_logLines.empty());
}

TEST_F(TransitionPreview, ReadyRefusesWhatItCannotPrepare) {
    ASSERT_EQ(Init(), 1);
    testsupport::WriteFileBytes(m_scratch / "broken.png", "\x89PNG\r\n\x1a\n broken");
    const std::u16string broken = testsupport::WidePath(m_scratch / "broken.png");
    const std::u16string missing = testsupport::WidePath(m_scratch / "missing.png");
    const HWND unknown = reinterpret_cast<HWND>(std::uintptr_t(0xDEAD));
    // The order of the cases matters. The unknown host leaves no window and no log line; the
    // second case gets as far as making the window, so the later ones log that it is already set.
    // A folder counts as a missing file, while a file that exists but cannot be read adds no line
    // of its own.
    struct Case {
        HWND host;
        std::u16string pathA, pathB;
        std::vector<std::u16string> lines;
    } cases[] = {
        {unknown, m_pathA, m_pathB, {}},
        {m_hostWindow, m_pathA, missing, {m_pathA + u" or " + missing + u" don't exist..."}},
        {m_hostWindow,
         m_scratch.Path().u16string(),
         m_pathB,
         {u"Allready set play transition window....",
          m_scratch.Path().u16string() + u" or " + m_pathB + u" don't exist..."}},
        {m_hostWindow, broken, m_pathB, {u"Allready set play transition window...."}},
    };
    for (const Case& c : cases) {
        g_logLines.clear();
        EXPECT_EQ(
            EXPORT(*m_morphis, ReadyToPlayTransition)(c.host, c.pathA.c_str(), c.pathB.c_str(), 20),
            0);
        EXPECT_EQ(g_logLines, c.lines);
    }
    EXPECT_EQ(EXPORT(*m_morphis, ReadyToPlayTransition)(m_hostWindow, nullptr, m_pathB.c_str(), 20),
              0);

    // The frame window was made for the known host, and the pictures of a good call replace the
    // black of none.
    const HWND window = m_host.OnlyFrameWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(m_host.ShownIn(window).width, 0) << "nothing to paint before a good call";
    ASSERT_EQ(Ready(20), 1);
    ASSERT_EQ(Play(kCut, 2 * kSecond), 1);
    ASSERT_EQ(Seek(0), 1);
    // Row 100 lies above the middle of the 300 rows, in A's red half.
    EXPECT_EQ(m_host.ShownIn(window).At(200, 100), kRed);
}

TEST_F(TransitionPreview, PicturesAreFittedCentredOnBlack) {
    // `drawn` is worked out by hand. 800 x 600 in 400 x 400 scales by 1/2 to 400 x 300, leaving 50
    // rows above and below. 600 x 800 in 400 x 300 scales by 3/8 to 225 x 300, and the left margin
    // of 87.5 is cut to 87.
    struct Case {
        std::int32_t pictureWidth, pictureHeight, windowWidth, windowHeight;
        RECT drawn;
    } cases[] = {
        {800, 600, 400, 400, {0, 50, 400, 350}},
        {600, 800, 400, 300, {87, 0, 312, 300}},
    };
    for (const Case& c : cases) {
        WritePicture(m_scratch / "a.png", c.pictureWidth, c.pictureHeight, kRed, kGreen);
        const HWND host = m_host.AddProgramWindow(c.windowWidth, c.windowHeight);
        ASSERT_EQ(Init(), 1);
        ASSERT_EQ(Ready(20, host), 1);
        ASSERT_EQ(Play(kCut, 2 * kSecond), 1);
        ASSERT_EQ(Seek(0), 1);  // the plain cut's first frame: picture A
        const FakeWindowHost::Shown shown = m_host.ShownIn(m_host.OnlyFrameWindow());
        ASSERT_EQ(shown.width, c.windowWidth);
        ASSERT_EQ(shown.height, c.windowHeight);
        const RECT& r = c.drawn;
        const std::int32_t middle = (r.top + r.bottom) / 2;
        for (std::int32_t y = 0; y < shown.height; ++y) {
            // Bilinear scaling blends the two halves in the rows next to where they meet.
            if (y >= middle - 2 && y < middle + 2) continue;
            for (std::int32_t x = 0; x < shown.width; ++x) {
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                const std::uint32_t expected = !inside ? kBlack : y < middle ? kRed : kGreen;
                ASSERT_EQ(shown.At(x, y), expected)
                    << "at " << x << "," << y << " in " << c.windowWidth << "x" << c.windowHeight;
            }
        }
        EXPORT(*m_morphis, DeInitPreviewTransition)();
    }
}

TEST_F(TransitionPreview, RateAndCountBeforeReadyAreTwentyAndForty) {
    ASSERT_EQ(Init(), 1);
    const HWND window = ReadyWindow(20);
    // 1.234 s at 20 frames per second is 24.68, cut down to frame 24. No Play has come yet, so the
    // total is the initial 40 and the transition shown is the recorder.
    ASSERT_EQ(Seek(12340000), 1);  // 1.234 s
    EXPECT_EQ(Recorded(window), std::make_pair(24u, 40u));
    EXPORT(*m_morphis, DeInitPreviewTransition)();

    // Play before Ready counts its frames at 20 per second; Ready keeps the count.
    ASSERT_EQ(Init(), 1);
    // 3 s at the initial 20 per second make 60 frames. After Ready(10) the seek to 2 s uses the
    // new rate and lands on frame 20, while the total stays 60.
    ASSERT_EQ(Play(kRecorder, 3 * kSecond), 1);
    ASSERT_EQ(Ready(10), 1);
    ASSERT_EQ(Seek(2 * kSecond), 1);
    EXPECT_EQ(Recorded(m_host.OnlyFrameWindow()), std::make_pair(20u, 60u));
}

TEST_F(TransitionPreview, PlayShowsFramesZeroThroughTheCountOnePerTick) {
    const HWND window = ReadyWindow(20);
    const int invalidations = m_host.Record(window).invalidations;
    // Only whole seconds count: 1.9 s is taken as 1 s, hence 20 frames and not 38.
    ASSERT_EQ(Play(kRecorder, 19000000), 1);  // 1.9 s: 20 frames
    EXPECT_EQ(m_host.Record(window).periodMs, 50u);
    EXPECT_EQ(TickToEnd(window), Range(0, 20));
    EXPECT_EQ(Recorded(window).second, 20u);
    // One repaint for each of the 21 ticks; Play itself adds none.
    EXPECT_EQ(m_host.Record(window).invalidations, invalidations + 21);

    // After the last frame, play starts again from frame 0.
    ASSERT_EQ(Play(kRecorder, 19000000), 1);
    EXPECT_EQ(TickToEnd(window), Range(0, 20));
}

TEST_F(TransitionPreview, UnderOneSecondOneTickShowsPictureBAndStops) {
    const HWND window = ReadyWindow(20);
    // Less than a whole second makes 0 frames, so position 0 is already the end and the first tick
    // shows B. Its 200 x 150 pixels are doubled to fill the window.
    ASSERT_EQ(Play(kCut, kSecond - 1), 1);
    ASSERT_TRUE(m_host.Tick(window));
    EXPECT_FALSE(m_host.Record(window).timerRunning);
    EXPECT_EQ(m_host.ShownIn(window).pixels, std::vector<std::uint32_t>(400 * 300, kBlue));
}

TEST_F(TransitionPreview, PauseKeepsTheFrameAndStopGoesBackToZero) {
    const HWND window = ReadyWindow(5);
    ASSERT_EQ(Play(kRecorder, kSecond), 1);  // frames 0 to 5, a tick every 200 ms
    EXPECT_EQ(m_host.Record(window).periodMs, 200u);
    for (int tick = 0; tick < 3; ++tick) ASSERT_TRUE(m_host.Tick(window));
    ASSERT_EQ(Pause(), 1);
    EXPECT_FALSE(m_host.Record(window).timerRunning);
    EXPECT_EQ(Recorded(window).first, 2u);
    ASSERT_EQ(Play(kRecorder, kSecond), 1);
    // The three ticks showed frames 0, 1 and 2, so play goes on with 3.
    EXPECT_EQ(TickToEnd(window), Range(3, 5));

    ASSERT_EQ(Play(kRecorder, kSecond), 1);
    ASSERT_TRUE(m_host.Tick(window));
    ASSERT_TRUE(m_host.Tick(window));
    ASSERT_EQ(Stop(), 1);
    EXPECT_FALSE(m_host.Record(window).timerRunning);
    EXPECT_EQ(Recorded(window).first, 0u);
    ASSERT_EQ(Play(kRecorder, kSecond), 1);
    // Two ticks had reached frame 1; after a pause play would go on with 2, but Stop makes it
    // start from 0.
    EXPECT_EQ(TickToEnd(window), Range(0, 5));
}

TEST_F(TransitionPreview, FramePositionsStayWithinTheCount) {
    // A seek before the start or past the end is held to 0 or the total, and a negative duration
    // counts as 0 frames. In the last row 1000 / 4000 ms would be 0, so the period is raised to 1,
    // and the huge count stops at 2147483647 instead of wrapping.
    struct Case {
        std::uint32_t rate;
        std::int64_t duration;
        std::int64_t seek;
        std::uint32_t position, total, periodMs;
    } cases[] = {
        {0, 2 * kSecond, kSecond, 20, 40, 50},  // rate 0 plays at 20 frames per second
        {20, 2 * kSecond, -kSecond, 0, 40, 50},
        {20, 2 * kSecond, 100 * kSecond, 40, 40, 50},
        {20, -5 * kSecond, kSecond, 0, 0, 50},
        {4000, INT64_MAX, INT64_MAX, 2147483647, 2147483647, 1},
    };
    for (const Case& c : cases) {
        const HWND window = ReadyWindow(c.rate);
        ASSERT_EQ(Play(kRecorder, c.duration), 1);
        EXPECT_EQ(m_host.Record(window).periodMs, c.periodMs) << c.rate;
        ASSERT_EQ(Pause(), 1);
        ASSERT_EQ(Seek(c.seek), 1);
        EXPECT_EQ(Recorded(window), std::make_pair(c.position, c.total)) << c.seek;
        EXPORT(*m_morphis, DeInitPreviewTransition)();
    }

    // A seek past the end: the next tick shows the last frame again and ends play.
    const HWND window = ReadyWindow(20);
    ASSERT_EQ(Play(kRecorder, 2 * kSecond), 1);
    ASSERT_EQ(Seek(100 * kSecond), 1);
    EXPECT_EQ(TickToEnd(window), std::vector<std::uint32_t>{40});
    ASSERT_EQ(Play(kRecorder, 2 * kSecond), 1);
    ASSERT_TRUE(m_host.Tick(window));
    EXPECT_EQ(Recorded(window).first, 0u);
}

TEST_F(TransitionPreview, SecondReadyWithTheSameHostKeepsTheFirstSize) {
    const HWND window = ReadyWindow(20);
    m_host.ResizeProgramWindow(m_hostWindow, 500, 500);
    g_logLines.clear();
    ASSERT_EQ(Ready(20), 1);
    EXPECT_EQ(g_logLines, std::vector<std::u16string>{u"Allready set play transition window...."});
    EXPECT_EQ(m_host.OnlyFrameWindow(), window);
    EXPECT_EQ(m_host.ShownIn(window).width, 400);
    EXPECT_EQ(m_host.ShownIn(window).height, 300);

    // Another host gets a window of its own at its size; the first one goes.
    const HWND other = m_host.AddProgramWindow(200, 100);
    g_logLines.clear();
    ASSERT_EQ(Ready(20, other), 1);
    EXPECT_TRUE(g_logLines.empty());
    // A handle here also shows that the first window is gone, since OnlyFrameWindow answers null
    // for two.
    const HWND moved = m_host.OnlyFrameWindow();
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, window);
    EXPECT_EQ(m_host.Record(moved).parent, other);
    EXPECT_EQ(m_host.ShownIn(moved).width, 200);
    EXPECT_EQ(m_host.ShownIn(moved).height, 100);
}

TEST_F(TransitionPreview, CallsTheWindowThreadDoesNotTakeInTimeAnswerZeroAndNeverRun) {
    const HWND window = ReadyWindow(20);
    // Half a second at 20 per second is frame 10, a position that a late Stop or Seek would
    // visibly change.
    ASSERT_EQ(Seek(kSecond / 2), 1);
    const HWND other = m_host.AddProgramWindow(200, 100);
    // If run late, these would leave traces: Ready another window, Play a total of 80 and a
    // running timer, Stop frame 0, Seek frame 20.
    const std::function<std::int32_t()> calls[] = {
        [&] { return Ready(20, other); }, [&] { return Play(kCut, 4 * kSecond); },
        [&] { return Stop(); },           [&] { return Pause(); },
        [&] { return Seek(kSecond); },
    };
    m_host.Block();
    for (const auto& call : calls) EXPECT_EQ(call(), 0);
    // Returns only after the queue has run, so a call wrongly left in it would have taken effect
    // before the checks below.
    m_host.Release();
    EXPECT_EQ(m_host.WithdrawnCalls(), 5);
    // Covers the calls that ReadyWindow and the first Seek made as well, not just the five refused
    // ones.
    for (const std::uint32_t timeout : m_host.CallTimeouts()) EXPECT_EQ(timeout, 2000u);

    // Nothing of them happened: same window, no timer, frame 10 of 40 of the recorder.
    EXPECT_EQ(m_host.OnlyFrameWindow(), window);
    EXPECT_FALSE(m_host.Record(window).timerRunning);
    EXPECT_EQ(Recorded(window), std::make_pair(10u, 40u));
    ASSERT_EQ(Seek(kSecond), 1);
    EXPECT_EQ(Recorded(window), std::make_pair(20u, 40u));
}

TEST_F(TransitionPreview, DeInitDestroysTheWindowOnItsThread) {
    const HWND window = ReadyWindow(20);
    ASSERT_EQ(Play(kRecorder, 2 * kSecond), 1);
    // On the window thread, a CallOnWindowThread made by DeInit runs directly; if it were queued,
    // this test would hang.
    m_host.Run([&] { EXPORT(*m_morphis, DeInitPreviewTransition)(); });
    EXPECT_TRUE(m_host.FrameWindows().empty());
    EXPECT_EQ(Seek(0), 0);
    EXPECT_EQ(Play(kRecorder, kSecond), 0);

    EXPECT_EQ(m_host.FrameWindows().count(window), 0u);

    const HWND again = ReadyWindow(20);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, window);
    EXPORT(*m_morphis, DeInitPreviewTransition)();
    EXPECT_TRUE(m_host.FrameWindows().empty());
}

TEST_F(TransitionPreview, DeInitWhileTheWindowThreadIsHeldRetiresThePreview) {
    const HWND window = ReadyWindow(20);
    ASSERT_EQ(Play(kRecorder, 2 * kSecond), 1);
    ASSERT_TRUE(m_host.Tick(window));
    m_host.Block();
    EXPORT(*m_morphis, DeInitPreviewTransition)();
    m_host.Release();

    // The window could not go; it keeps its last frame, and its next tick ends the timer
    // without computing another frame, even once Morphis is gone.
    EXPORT(*m_morphis, DeInitMorphis)();
    // Answers true because the timer was still running when DeInit gave up. The procedure and its
    // context must therefore outlive both that DeInit and DeInitMorphis.
    ASSERT_TRUE(m_host.Tick(window));
    EXPECT_FALSE(m_host.Record(window).timerRunning);
    // Still frame 0 from the tick before the block; another computed frame would have recorded 1.
    EXPECT_EQ(Recorded(window), std::make_pair(0u, 40u));
    EXPECT_EQ(Seek(0), 0);

    // The next DeInit, with the window thread free, destroys the window and frees the preview.
    EXPORT(*m_morphis, DeInitPreviewTransition)();
    EXPECT_TRUE(m_host.FrameWindows().empty());
}

}  // namespace
