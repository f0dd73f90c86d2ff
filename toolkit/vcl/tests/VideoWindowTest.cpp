// Frame windows and their host: what a player or a preview sees of the program's windows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "vcl/Forms.h"
#include "vcl/VideoWindow.h"
#include "vcl/VideoWindowHost.h"
#include "vcltest/QtPrinters.h"

namespace {

using VideoWindowTest = vcltest::AppTest;

// Pixel (x, y) of a test frame: red `tone`, green y, blue x.
COLORREF FrameColor(int x, int y, int tone) {
    // Each pixel's colour carries its own position, so a shifted or scaled frame fails the
    // comparison: FrameColor(17, 3, 50) is RGB(50, 3, 17). BYTE cuts to eight bits, so positions
    // stay distinct only up to 255.
    return RGB(BYTE(tone), BYTE(y), BYTE(x));
}

// QRgb and COLORREF keep red and blue at opposite ends, so a grabbed pixel is rebuilt channel by
// channel before it is compared with FrameColor or GetPixel.
COLORREF Shown(const QImage& image, QPoint point) {
    const QRgb pixel = image.pixel(point);
    return RGB(BYTE(qRed(pixel)), BYTE(qGreen(pixel)), BYTE(qBlue(pixel)));
}

// A source holding one frame whose rows are wider than the frame, so the stride counts.
class TTestSource : public IVideoFrameSource {
public:
    // The sizes told through SetViewSize, in order and with repeats, so a test can check both the
    // last size and how often one was told.
    std::vector<QSize> viewSizes;
    // Counts requests for a frame, refused ones included, so a wait for a repaint also ends when
    // the source has no frame.
    std::atomic<int> locks{0};
    int held = 0;  // frames locked and not yet unlocked

    void SetFrame(int width, int height, int tone) {
        m_width = width;
        m_height = height;
        // Eight spare white pixels end each row. A 40 pixel wide frame has a stride of 192 bytes,
        // not 160, so a reader that takes the width for the stride gets slanted rows and white
        // spots.
        m_rowPixels = width + 8;
        m_pixels.assign(std::size_t(m_rowPixels) * std::size_t(height), 0xFFFFFFFFu);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const COLORREF color = FrameColor(x, y, tone);
                // The buffer holds 0xAARRGGBB while a COLORREF is 0x00BBGGRR, so the channels are
                // taken out and put together again instead of copying the value.
                m_pixels[std::size_t(y) * m_rowPixels + x] =
                    0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) |
                    GetBValue(color);
            }
        }
    }
    void SetViewSize(int32_t width, int32_t height) override {
        viewSizes.emplace_back(width, height);
    }
    // Only a true answer raises `held`, so UnlockFrame must follow a successful lock and not a
    // refused one. The view points into m_pixels and holds until the next SetFrame, which refills
    // that buffer.
    bool LockFrame(VideoFrameView* frame) override {
        ++locks;
        if (m_width == 0) return false;
        ++held;
        *frame = VideoFrameView{reinterpret_cast<const uint8_t*>(m_pixels.data()), m_width,
                                m_height, m_rowPixels * 4};
        return true;
    }
    void UnlockFrame() override { --held; }

private:
    std::vector<std::uint32_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    int m_rowPixels = 0;
};

// Replaces a control's WindowProc as the player wrapper does, recording what passes it, and
// gives the previous one back when it goes.
struct TWindowProcHook {
    // Turns null when the control is destroyed first, which keeps the destructor from writing to a
    // control that is gone.
    QPointer<TControl> control;
    TWndMethod previous;
    std::vector<UINT> seen;
    std::function<void()> afterPaint;

    // `previous` is copied in the initializer list, before the body replaces WindowProc. Copied
    // afterwards it would name this hook, and WndProc would call itself without end.
    explicit TWindowProcHook(TControl& hooked) : control(&hooked), previous(hooked.WindowProc) {
        hooked.WindowProc = TWndMethod(this, &TWindowProcHook::WndProc);
    }
    ~TWindowProcHook() {
        if (control) control->WindowProc = previous;
    }
    // The control's WindowProc holds this object's address, so a copy would not be the hooked one,
    // yet its destructor would take the hook off.
    TWindowProcHook(const TWindowProcHook&) = delete;
    TWindowProcHook& operator=(const TWindowProcHook&) = delete;
    // The message is recorded first and then handed on. afterPaint runs once the previous
    // procedure has returned, so a repaint it asks for comes after the finished paint and not in
    // the middle of it.
    void WndProc(TMessage& message) {
        seen.push_back(message.Msg);
        previous(message);
        if (message.Msg == WM_PAINT && afterPaint) afterPaint();
    }
    int Count(UINT message) const { return int(std::count(seen.begin(), seen.end(), message)); }
};

// A shown form with a frame window at (10, 20) sized 60 x 50, painted once.
struct TScene {
    // Declared first and so destroyed last, after the form that is the parent of the frame window.
    TVideoWindowHost host;
    TForm form{nullptr};
    TTestSource source;
    HWND window = nullptr;

    // The source has no frame yet, so the first paint's lock is refused but still counted. Once
    // that paint and its followers have run, `locks` goes back to 0 and the tests can compare
    // exact counts.
    TScene() {
        form.SetBounds(100, 50, 200, 150);
        form.Show();
        // Right and bottom are exclusive: 70 - 10 gives a width of 60, and 70 - 20 a height of 50.
        const RECT bounds{10, 20, 70, 70};
        EXPECT_EQ(host.CreateFrameWindow(form.Handle(), &bounds, &source, &window), S_OK);
        EXPECT_TRUE(vcltest::RunLoopUntil([this] { return source.locks > 0; }));
        Settle();
        source.locks = 0;
    }
    // Looks the window up on each call. FrameWindow gives null once the window is destroyed, so
    // call this only while it lives.
    TVideoWindow& Control() { return *host.FrameWindow(window); }
    // Asks for a repaint and runs the loop until the source was asked for its frame.
    bool Repainted() {
        // Compares with the count at the start, so it works whatever `locks` holds. The Settle
        // afterwards lets surplus repaints run too, so that they show up in a test's exact count.
        const int before = source.locks;
        host.Invalidate(window);
        const bool done = vcltest::RunLoopUntil([&] { return source.locks > before; });
        Settle();
        return done;
    }
    // Runs what is queued (posts and the paints they ask for) a few rounds.
    static void Settle() {
        for (int round = 0; round < 4; ++round) QCoreApplication::processEvents();
    }
};

TEST_F(VideoWindowTest, FrameShowsUnscaledAtTheTopLeftAndBlackWhereItDoesNotReach) {
    struct TCase {
        int frameWidth, frameHeight;
        std::vector<QPoint> framed;  // pixels of the frame
        std::vector<QPoint> black;   // pixels the frame does not reach
    };
    // The points lie on both sides of each edge: a 40 x 30 frame ends at (39, 29), so (40, 0) and
    // (0, 30) are the first black ones. For 80 x 70, window pixel (59, 49) must be frame pixel
    // (59, 49), which scaling to fit would not give.
    const TCase cases[] = {
        {40, 30, {{0, 0}, {39, 29}, {17, 3}}, {{40, 0}, {0, 30}, {59, 49}, {45, 10}}},
        {80, 70, {{0, 0}, {59, 49}}, {}},  // larger than the window: cut, not scaled
        {60, 10, {{59, 9}}, {{0, 10}, {59, 49}}},
        {0, 0, {}, {{0, 0}, {59, 49}}},  // no frame yet
    };
    TScene scene;
    int tone = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameWidth << "x" << c.frameHeight);
        // The tones run 50, 90, 130, 170, so pixels left over from the case before have the wrong
        // red. None is 0, so even frame pixel (0, 0) differs from black.
        tone += 40;
        scene.source.SetFrame(c.frameWidth, c.frameHeight, tone);
        // The new-frame repaint draws into the window's picture.
        ASSERT_TRUE(scene.Repainted());
        HDC picture = scene.Control().PaintDC();
        for (const QPoint& p : c.framed)
            EXPECT_EQ(GetPixel(picture, p.x(), p.y()), FrameColor(p.x(), p.y(), tone))
                << testing::PrintToString(p);
        // In the last case the lock is refused, and the 60 x 10 frame drawn before it must still
        // give way to black.
        for (const QPoint& p : c.black)
            EXPECT_EQ(GetPixel(picture, p.x(), p.y()), 0u) << testing::PrintToString(p);
        // A paint of the control (WM_PAINT) draws the same.
        scene.Control().Invalidate();
        const QImage shown = scene.Control().grab().toImage();
        ASSERT_EQ(shown.size(), QSize(60, 50));
        for (const QPoint& p : c.framed)
            EXPECT_EQ(Shown(shown, p), FrameColor(p.x(), p.y(), tone)) << testing::PrintToString(p);
        for (const QPoint& p : c.black) EXPECT_EQ(Shown(shown, p), 0u) << testing::PrintToString(p);
        EXPECT_EQ(scene.source.held, 0) << "every locked frame is unlocked";
    }
}

// The worker is joined before the loop runs, so all 50 requests are waiting when the window thread
// first gets to them, and exactly one lock may follow.
TEST_F(VideoWindowTest, RepaintsAskedFromAWorkerBeforeTheWindowThreadRunsAreJoinedIntoOne) {
    TScene scene;
    scene.source.SetFrame(20, 20, 99);
    std::thread worker([&scene] {
        for (int i = 0; i < 50; ++i) scene.host.Invalidate(scene.window);
    });
    worker.join();
    ASSERT_TRUE(vcltest::RunLoopUntil([&] { return scene.source.locks > 0; }));
    // The wait above ends at the first lock. Running the rest of the queue gives a second repaint
    // the chance to spoil the exact count below.
    scene.Settle();
    EXPECT_EQ(scene.source.locks, 1);
    EXPECT_EQ(GetPixel(scene.Control().PaintDC(), 5, 6), FrameColor(5, 6, 99));
    // Once repainted, the next request repaints again.
    EXPECT_TRUE(scene.Repainted());
    EXPECT_EQ(scene.source.locks, 2);
}

// With the hook's afterPaint, a new-frame repaint that sent WM_PAINT would ask for another one,
// and so on without end. The exact counts show that this circle stays open.
TEST_F(VideoWindowTest, NewFrameRepaintBypassesWindowProcWhileExposesAndResizesPassIt) {
    TScene scene;
    scene.source.SetFrame(30, 30, 1);
    TWindowProcHook hook(scene.Control());
    // As the player wrapper does: every WM_PAINT asks for the current frame again.
    hook.afterPaint = [&scene] { scene.host.Invalidate(scene.window); };

    ASSERT_TRUE(scene.Repainted());
    EXPECT_EQ(hook.Count(WM_PAINT), 0);
    EXPECT_EQ(hook.Count(WM_ERASEBKGND), 0);
    EXPECT_EQ(scene.source.locks, 1);

    // An expose: one WM_PAINT, whose request for a frame ends in one repaint without a paint.
    scene.Control().Invalidate();
    // Lock 1 came from the repaint above, lock 2 comes from the WM_PAINT and lock 3 from the
    // request afterPaint makes. After settling, the count must still be 3.
    ASSERT_TRUE(vcltest::RunLoopUntil([&] { return scene.source.locks >= 3; }));
    scene.Settle();
    EXPECT_EQ(hook.Count(WM_PAINT), 1);
    EXPECT_EQ(scene.source.locks, 3);

    // A resize while a new-frame repaint is pending still paints through WindowProc, and the
    // source hears the new size.
    scene.host.Invalidate(scene.window);
    // From (10, 20) to (90, 80) makes 80 x 60, so (79, 59) below is the last pixel of the grown
    // picture.
    const RECT bigger{10, 20, 90, 80};
    EXPECT_EQ(scene.host.SetBounds(scene.window, &bigger), S_OK);
    ASSERT_TRUE(vcltest::RunLoopUntil([&] { return hook.Count(WM_PAINT) == 2; }));
    scene.Settle();
    EXPECT_EQ(hook.Count(WM_PAINT), 2);
    EXPECT_EQ(hook.Count(WM_SIZE), 1);
    EXPECT_EQ(scene.source.viewSizes.back(), QSize(80, 60));
    EXPECT_EQ(GetPixel(scene.Control().PaintDC(), 79, 59), 0u);
    EXPECT_EQ(GetPixel(scene.Control().PaintDC(), 29, 29), FrameColor(29, 29, 1));
}

TEST_F(VideoWindowTest, CreatingChecksItsArgumentsAndTellsTheSourceTheSizeOnce) {
    TVideoWindowHost host;
    TForm form{nullptr};
    form.SetBounds(0, 0, 120, 90);
    form.Show();
    TTestSource source;
    const RECT bounds{5, 5, 45, 35};
    HWND window = HandleFromNumber(1);
    struct TReceiver {
        void WndProc(TMessage&) {}
    } receiver;
    const HWND hidden = AllocateHWnd(TWndMethod(&receiver, &TReceiver::WndProc));
    struct TCase {
        HWND parent;
        const RECT* bounds;
        IVideoFrameSource* source;
        HWND* out;
    };
    // Each row spoils one argument, with the parent spoilt in two ways, so a refusal can be traced
    // to a single check.
    const TCase refused[] = {
        {hidden, &bounds, &source, &window},  // a hidden receiver is no parent
        {HandleFromNumber(8), &bounds, &source, &window},
        {form.Handle(), nullptr, &source, &window},
        {form.Handle(), &bounds, nullptr, &window},
        {form.Handle(), &bounds, &source, nullptr},
    };
    for (const TCase& c : refused)
        EXPECT_EQ(host.CreateFrameWindow(c.parent, c.bounds, c.source, c.out), E_INVALIDARG);
    EXPECT_TRUE(source.viewSizes.empty());

    ASSERT_EQ(host.CreateFrameWindow(form.Handle(), &bounds, &source, &window), S_OK);
    // Comparing the whole list also proves that the size was told once: 45 - 5 by 35 - 5.
    EXPECT_EQ(source.viewSizes, std::vector<QSize>{QSize(40, 30)});
    EXPECT_TRUE(host.IsWindow(window));
    EXPECT_TRUE(host.IsWindow(form.Handle()));
    EXPECT_EQ(GetParent(window), form.Handle());
    EXPECT_TRUE(IsWindowVisible(window));
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_EQ(host.GetClientSize(window, &width, &height), S_OK);
    EXPECT_EQ(QSize(width, height), QSize(40, 30));
    EXPECT_EQ(host.GetClientSize(form.Handle(), &width, &height), S_OK) << "any window";
    EXPECT_EQ(QSize(width, height), QSize(120, 90));
    EXPECT_EQ(host.GetClientSize(HandleFromNumber(8), &width, &height), E_INVALIDARG);
    EXPECT_EQ(host.SetBounds(form.Handle(), &bounds), E_INVALIDARG) << "not a frame window";
    EXPECT_EQ(host.SetBounds(window, nullptr), E_INVALIDARG);

    host.DestroyFrameWindow(window);
    EXPECT_FALSE(host.IsWindow(window));
    host.DestroyFrameWindow(window);  // unknown by now: nothing
    DeallocateHWnd(hidden);
}

// The worker's request is queued but not served when the window goes, because the loop has not run
// since. Neither that request nor the one made with the dead handle may reach the source.
TEST_F(VideoWindowTest, DestroyingWithRepaintsPendingNeverCallsTheSourceAgain) {
    TScene scene;
    scene.source.SetFrame(10, 10, 5);
    std::thread worker([&scene] { scene.host.Invalidate(scene.window); });
    worker.join();
    scene.host.DestroyFrameWindow(scene.window);
    scene.host.Invalidate(scene.window);
    scene.Settle();
    EXPECT_EQ(scene.source.locks, 0);
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_EQ(scene.host.GetClientSize(scene.window, &width, &height), E_INVALIDARG);

    // A frame window destroyed with its parent is forgotten as well.
    TTestSource other;
    // Held by pointer so that the form can be destroyed in mid-test. Its frame window then goes
    // without DestroyFrameWindow, and the host must notice by itself.
    auto parent = std::make_unique<TForm>(nullptr);
    parent->Show();
    const RECT bounds{0, 0, 10, 10};
    HWND orphan = nullptr;
    ASSERT_EQ(scene.host.CreateFrameWindow(parent->Handle(), &bounds, &other, &orphan), S_OK);
    scene.host.Invalidate(orphan);
    parent.reset();
    scene.host.Invalidate(orphan);
    scene.Settle();
    EXPECT_EQ(scene.host.FrameWindow(orphan), nullptr);
    EXPECT_FALSE(scene.host.IsWindow(orphan));
    EXPECT_EQ(scene.host.StartTimer(
                  orphan, 1, [](void*) {}, nullptr),
              E_INVALIDARG);
}

TEST_F(VideoWindowTest, CallOnWindowThreadRunsThereOrIsWithdrawnWhenItCannotStartInTime) {
    struct TCall {
        std::atomic<int> runs{0};
        std::thread::id thread;
        std::chrono::steady_clock::time_point holdUntil{};
        static void Run(void* context) {
            auto* call = static_cast<TCall*>(context);
            call->thread = std::this_thread::get_id();
            // Keeps the window thread busy until `holdUntil`. The default is the clock's epoch, so
            // calls that leave it alone do not wait.
            while (std::chrono::steady_clock::now() < call->holdUntil)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++call->runs;
        }
    };
    TVideoWindowHost host;

    // On the window thread: at once.
    TCall here;
    // A time-out of 0 does not matter here, as there is no other thread to wait for.
    EXPECT_EQ(host.CallOnWindowThread(&TCall::Run, &here, 0), S_OK);
    EXPECT_EQ(here.runs, 1);
    EXPECT_EQ(host.CallOnWindowThread(nullptr, &here, 0), E_INVALIDARG);

    // From a worker while the window thread runs its loop: on the window thread, waited for to
    // its end even when that comes after the time-out.
    TCall there;
    // A plain variable, written by the worker and read only after join. `returned` is atomic
    // because the loop polls it while the worker still runs.
    HRESULT answer = E_FAIL;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        // The call lasts 700 ms against a time-out of 500, so the limit passes while it is
        // running. S_OK shows that the time-out limits the start, not the end.
        there.holdUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
        answer = host.CallOnWindowThread(&TCall::Run, &there, 500);
        returned = true;
    });
    EXPECT_TRUE(vcltest::RunLoopUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(answer, S_OK);
    EXPECT_EQ(there.runs, 1);
    EXPECT_EQ(there.thread, std::this_thread::get_id());

    // The window thread blocked (here: joining the worker): withdrawn, and never run later.
    TCall blocked;
    std::thread caller([&] { answer = host.CallOnWindowThread(&TCall::Run, &blocked, 20); });
    caller.join();
    EXPECT_EQ(answer, HRESULT_TIMEOUT);
    // Runs the loop again, so a call that was still queued would now run and raise the count.
    TScene::Settle();
    EXPECT_EQ(blocked.runs, 0);
}

TEST_F(VideoWindowTest, TimersTickOnTheWindowThreadOnePerWindowAndMayEndTheirWindow) {
    TScene scene;
    struct TTicks {
        TVideoWindowHost* host;
        HWND window;
        int count = 0;
        int stopAt = 0;
        bool destroy = false;
        static void Tick(void* context) {
            auto* ticks = static_cast<TTicks*>(context);
            // Acts on exactly one tick. The count is raised before it is compared, so a stopAt of
            // 0 is never met and the timer goes on.
            if (++ticks->count != ticks->stopAt) return;
            if (ticks->destroy) {
                // The window ends inside its own timer's callback, so the host must cope with the
                // timer vanishing under the running tick.
                ticks->host->DestroyFrameWindow(ticks->window);
            } else {
                ticks->host->StopTimer(ticks->window);
            }
        }
    };
    TTicks replaced{&scene.host, scene.window};
    TTicks stopping{&scene.host, scene.window, 0, 2};
    EXPECT_EQ(scene.host.StartTimer(scene.window, 1, &TTicks::Tick, &replaced), S_OK);
    // Starting again replaces the window's timer.
    EXPECT_EQ(scene.host.StartTimer(scene.window, 0, &TTicks::Tick, &stopping), S_OK);
    // These two refused starts must leave the running timer alone: `stopping` still has to reach
    // its two ticks below.
    EXPECT_EQ(scene.host.StartTimer(scene.window, 1, nullptr, &stopping), E_INVALIDARG);
    EXPECT_EQ(scene.host.StartTimer(scene.form.Handle(), 1, &TTicks::Tick, &stopping),
              E_INVALIDARG);

    // A second frame window whose timer ends its window on the fifth tick.
    TTestSource otherSource;
    const RECT bounds{0, 0, 10, 10};
    HWND other = nullptr;
    ASSERT_EQ(scene.host.CreateFrameWindow(scene.form.Handle(), &bounds, &otherSource, &other),
              S_OK);
    TTicks ending{&scene.host, other, 0, 5, true};
    EXPECT_EQ(scene.host.StartTimer(other, 1, &TTicks::Tick, &ending), S_OK);
    ASSERT_TRUE(vcltest::RunLoopUntil([&] { return !scene.host.IsWindow(other); }));

    // A third keeps ticking long after the stopped one's last tick.
    TTestSource lastSource;
    HWND last = nullptr;
    ASSERT_EQ(scene.host.CreateFrameWindow(scene.form.Handle(), &bounds, &lastSource, &last), S_OK);
    TTicks running{&scene.host, last};
    EXPECT_EQ(scene.host.StartTimer(last, 1, &TTicks::Tick, &running), S_OK);
    // Twenty ticks serve as the measure of time. A replaced or stopped timer that still ran would
    // have raised its count by then.
    ASSERT_TRUE(vcltest::RunLoopUntil([&] { return running.count >= 20; }));
    EXPECT_EQ(replaced.count, 0);
    EXPECT_EQ(stopping.count, 2);
    EXPECT_EQ(ending.count, 5);
    // `running` and `lastSource` are destroyed before the scene and its host, so the timer and the
    // window that use them are ended first.
    scene.host.StopTimer(last);
    scene.host.DestroyFrameWindow(last);
}

TEST_F(VideoWindowTest, MouseKeysAndDoubleClicksReachWindowProc) {
    TScene scene;
    TWindowProcHook hook(scene.Control());
    QTest::mouseClick(&scene.Control(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseDClick(&scene.Control(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseMove(&scene.Control(), QPoint(8, 9));
    QTest::keyClick(&scene.Control(), Qt::Key_Space);
    // At least one each, not an exact count, as the click and the double-click both bring presses
    // and releases.
    for (const UINT message : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_KEYDOWN})
        EXPECT_GE(hook.Count(message), 1) << message;
}

TEST_F(VideoWindowTest, MovedIntoAnotherWindowItKeepsItsHandle) {
    TScene scene;
    TForm fullScreen{nullptr};
    fullScreen.SetBounds(0, 0, 300, 200);
    fullScreen.Show();
    TWindowProcHook hook(scene.Control());
    const UINT kPing = WM_USER + 5;
    // Posted without running the loop, so the message is still queued when the window changes its
    // parent.
    PostMessage(scene.window, kPing, 0, 0);

    // SetParent answers with the parent the window had before, or null when it refuses, as in the
    // two refused calls further down.
    EXPECT_EQ(::SetParent(scene.window, fullScreen.Handle()), scene.form.Handle());
    EXPECT_EQ(GetParent(scene.window), fullScreen.Handle());
    EXPECT_TRUE(IsWindowVisible(scene.window));
    scene.source.SetFrame(10, 10, 3);
    EXPECT_TRUE(scene.Repainted());
    EXPECT_EQ(GetPixel(scene.Control().PaintDC(), 9, 9), FrameColor(9, 9, 3));
    EXPECT_EQ(hook.Count(kPing), 1) << "a post made before the move arrives";

    EXPECT_EQ(::SetParent(scene.window, scene.form.Handle()), fullScreen.Handle());
    EXPECT_EQ(::SetParent(HandleFromNumber(8), scene.form.Handle()), nullptr);
    EXPECT_EQ(::SetParent(scene.form.Handle(), scene.window), nullptr) << "into its own child";
    // The refused move of the form into its own child has left the frame window's parent as it
    // was.
    EXPECT_EQ(GetParent(scene.window), scene.form.Handle());
}

}  // namespace
