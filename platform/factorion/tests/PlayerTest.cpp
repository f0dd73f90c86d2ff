// The player engine on generated streams whose frames show their own numbers (as bars, white for
// a set bit), with the null sound output (QUELLARY_AUDIO=null), through a window host that keeps
// the frame sources instead of making windows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "TestStream.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/com/Guid.h"
#include "base/media/StreamInfo.h"
#include "factorion/Factorion.h"
#include "factorion/PlayerInterfaces.h"
#include "pixara/Pixara.h"
#include "testsupport/QueryAs.h"
#include "testsupport/ScratchFolder.h"

namespace {

using testsupport::QueryAs;
using testsupport::ScratchFolder;
using testsupport::WidePath;

// Drives the player from the test thread and checks what comes back on two paths. Frames go from a
// generated stream through a view's video pin to the frame source that FakeHost keeps, where
// ReadNumber turns the bars back into a number. Positions and the end go to Reports, whose lock
// and condition variable let a test wait for them. Tests usually empty Reports before an action,
// so that later waits and counts see that action alone. CutStream, GatedStream and StillStream
// wrap a generated stream to change its length, hold up a pull or stand still.
constexpr INT kBits = 8;  // bars of a frame's number, high bit on the left
// An upper bound only: the waits return as soon as their condition holds, so the full time is
// spent just when a test is failing.
constexpr auto kPatience = std::chrono::seconds(20);

// The number of the 25-a-second frame shown at `seconds`.
INT FrameAt(double seconds) {
    // The small addend keeps a position whose product lands a hair below a whole number from being
    // cut to the frame before. 1.03 s gives 25.75 and so frame 25.
    return static_cast<INT>(seconds * 25.0 + 1e-6);
}

ComPtr<CTestStream> NumberedFrames(INT width, INT height, INT count, double rate) {
    return CTestStream::Planar(width, height, count, rate, [width](INT frame, INT x, INT) {
        // In a frame 64 wide each bar covers 8 columns: x = 0 gives bit 7, x = 63 gives bit 0.
        // Frame 25 is 00011001, so the fourth, fifth and eighth bars are white. Only the low eight
        // bits are drawn, so frame 256 would look like frame 0.
        const INT bit = kBits - 1 - x * kBits / width;
        return Yuv{BYTE((frame >> bit) & 1 ? 235 : 16), 128, 128};
    });
}

// The number drawn into a frame that fills its view.
INT ReadNumber(const VideoFrameView& frame) {
    INT number = 0;
    for (INT bit = 0; bit < kBits; ++bit) {
        // The middle column of each bar, away from edges that scaling may blur: 4, 12, 20 and so
        // on up to 60 in a view 64 wide.
        const INT x = (2 * bit + 1) * frame.width / (2 * kBits);
        const std::uint8_t* pixel = frame.pixels + frame.height / 2 * frame.stride + x * 4;
        // The bars are black or white, so one colour byte is enough. The leftmost bar is read
        // first and is shifted up to become the high bit.
        number = number << 1 | (pixel[1] > 128 ? 1 : 0);
    }
    return number;
}

// Bounds as the window system lays them out.
struct TestBounds {
    std::int32_t left, top, right, bottom;
    // The cast relies on the four 32-bit fields standing in the order left, top, right, bottom.
    // The pointer refers to this object, so one taken from a temporary is good only until the end
    // of the full expression, which covers the CreateView calls below.
    const RECT* AsRect() const { return reinterpret_cast<const RECT*>(this); }
};

// A window host without windows: it keeps each frame window's source and counts repaints.
class FakeHost final : public IVideoWindowHost {
public:
    HRESULT CreateFrameWindow(HWND, const RECT* bounds, IVideoFrameSource* source,
                              HWND* window) override {
        if (!bounds || !source || !window) return E_INVALIDARG;
        TestBounds rect;
        std::memcpy(&rect, bounds, sizeof rect);
        // The source learns its size before the window is listed, and outside m_lock. Bounds of
        // {-5, 0, 100000, 100000} give 100005 x 100000.
        source->SetViewSize(rect.right - rect.left, rect.bottom - rect.top);
        std::lock_guard guard(m_lock);
        *window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(++m_made));
        // Handles come from a counter that is raised first, so the first is 1, none is null and a
        // destroyed window's handle is not given out again.
        m_sources[*window] = source;
        return S_OK;
    }
    void DestroyFrameWindow(HWND window) override {
        std::lock_guard guard(m_lock);
        m_sources.erase(window);
    }
    void Invalidate(HWND window) override {
        std::lock_guard guard(m_lock);
        // A repaint counts only while the window exists; calls for a destroyed or unknown handle
        // are ignored.
        if (m_sources.count(window)) ++m_invalidated;
    }
    bool IsWindow(HWND) override { return true; }
    HRESULT GetClientSize(HWND, std::int32_t*, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT SetBounds(HWND, const RECT*) override { return E_NOTIMPL; }
    HRESULT StartTimer(HWND, std::uint32_t, VideoWindowProc, void*) override { return E_NOTIMPL; }
    void StopTimer(HWND) override {}
    HRESULT CallOnWindowThread(VideoWindowProc proc, void* context, std::uint32_t) override {
        // Runs the call at once on the calling thread, as there is no window thread here.
        proc(context);
        return S_OK;
    }

    // Runs `read` on the frame the window would paint; false when it has none.
    bool ReadFrame(HWND window, const std::function<void(const VideoFrameView&)>& read) {
        // Held through the whole read, so DestroyFrameWindow cannot drop the source between
        // LockFrame and UnlockFrame. For the same reason `read` must not call a method of this
        // host that takes the lock.
        std::lock_guard guard(m_lock);
        auto found = m_sources.find(window);
        VideoFrameView frame{};
        // A source that refuses the lock gets no UnlockFrame, so the two calls stay paired.
        if (found == m_sources.end() || !found->second->LockFrame(&frame)) return false;
        read(frame);
        found->second->UnlockFrame();
        return true;
    }
    // The number the window shows; -1 without a frame.
    INT Shown(HWND window) {
        // Zero is a real frame number, so a missing frame needs a value of its own.
        INT number = -1;
        ReadFrame(window, [&](const VideoFrameView& frame) { number = ReadNumber(frame); });
        return number;
    }
    std::size_t Windows() {
        std::lock_guard guard(m_lock);
        return m_sources.size();
    }
    int Invalidated() {
        std::lock_guard guard(m_lock);
        return m_invalidated;
    }

private:
    std::mutex m_lock;
    std::map<HWND, IVideoFrameSource*> m_sources;
    int m_made = 0;
    int m_invalidated = 0;
};

// What the player reported, in order.
class Reports {
public:
    struct Entry {
        INT code;
        intptr_t what;
        double seconds;  // -1 without data
    };

    // Runs on whichever thread the player calls from. `user` is the Reports object given to
    // SetCallback, and it must live until the callback is removed or the player is gone.
    static INT Callback(void* user, INT code, intptr_t what, void* data) {
        auto* self = static_cast<Reports*>(user);
        std::lock_guard guard(self->m_lock);
        if (self->m_closed) ++self->m_late;
        // The value is copied during the call, so nothing here depends on how long `data` stays
        // valid.
        self->m_entries.push_back({code, what, data ? *static_cast<double*>(data) : -1.0});
        self->m_changed.notify_all();
        return 0;
    }

    std::vector<Entry> Take() {
        std::lock_guard guard(m_lock);
        // Moves the entries out and leaves the list empty in one step under the lock, so a report
        // arriving at the same time is either in the result or kept for the next call.
        return std::exchange(m_entries, {});
    }
    std::vector<double> Positions() {
        std::lock_guard guard(m_lock);
        std::vector<double> positions;
        for (const Entry& entry : m_entries)
            if (entry.what == PLAYER_REPORT_POSITION) positions.push_back(entry.seconds);
        return positions;
    }
    int Ends() {
        std::lock_guard guard(m_lock);
        int ends = 0;
        for (const Entry& entry : m_entries) ends += entry.what == PLAYER_REPORT_END;
        return ends;
    }
    // `done` runs with m_lock held, so it must look at the entries it is given and not call Ends
    // or Positions, which would lock again. The answer is false when kPatience runs out first.
    bool WaitFor(const std::function<bool(const std::vector<Entry>&)>& done) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, kPatience, [&] { return done(m_entries); });
    }
    bool WaitForEnd() {
        return WaitFor([](const std::vector<Entry>& entries) {
            // The end has to be the newest entry. An end left over from an earlier run would
            // satisfy this at once, which is why replaying tests call Take first.
            return !entries.empty() && entries.back().what == PLAYER_REPORT_END;
        });
    }
    bool WaitForPositions(std::size_t count) {
        return WaitFor([count](const std::vector<Entry>& entries) {
            std::size_t positions = 0;
            for (const Entry& entry : entries) positions += entry.what == PLAYER_REPORT_POSITION;
            return positions >= count;
        });
    }
    // Every callback from now on is late.
    void Close() {
        std::lock_guard guard(m_lock);
        m_closed = true;
    }
    int Late() {
        std::lock_guard guard(m_lock);
        return m_late;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Entry> m_entries;
    bool m_closed = false;
    int m_late = 0;
};

// A video stream over a long generated one that ends wherever the test says, any time.
class CutStream final : public IMediaStream, public CBaseObject {
public:
    CutStream(ComPtr<CTestStream> inner, std::size_t frames)
        : m_inner(std::move(inner)), m_frames(frames) {}
    // May be called while the engine is reading; the count is atomic, so each read sees either the
    // old or the new end.
    void SetFrames(std::size_t frames) { m_frames = frames; }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        return AnswerQueryInterface(iid, out,
                                    {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
    }
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT GetStreamInfo(IStreamInfo** info) override {
        if (!info) return E_INVALIDARG;
        StreamDesc desc = m_inner->Description();
        // Worked out afresh on each call, so the length follows SetFrames: at 25 a second, 25
        // frames give 1.0 s, 250 give 10.0 s and 5 give 0.2 s.
        desc.StreamLength = m_frames / desc.VideoInfo.FrameRate;
        ComPtr<CStreamInfo> made(new CStreamInfo());
        made->SetStreamDesc(&desc);
        return made->QueryInterface(IID_IStreamInfo, reinterpret_cast<void**>(info));
    }
    HRESULT SetFormat(INT) override { return E_NOTIMPL; }
    double Seek(double seconds, INT flag) override {
        // Rounds to the nearest frame and refuses one at or past the cut. With 25 frames at 25 a
        // second, 0.96 s gives 24.5 and passes, while 1.0 s gives 25.5 and is refused.
        if (seconds * m_inner->Description().VideoInfo.FrameRate + 0.5 >= m_frames) return -1.0;
        return m_inner->Seek(seconds, flag);
    }
    MediaSample* GetSample() override {
        return m_inner->Position() < m_frames ? m_inner->GetSample() : nullptr;
    }
    // The inner stream moves before the cut is checked, so the position has advanced even when the
    // answer is that no frame follows. GetSample then gives null by the same comparison.
    INT Next() override { return m_inner->Next() && m_inner->Position() < m_frames; }
    double Position() override { return m_inner->Position(); }

private:
    ComPtr<CTestStream> m_inner;
    std::atomic<std::size_t> m_frames;
};

// A video stream whose frames wait at a gate the test opens: an engine stuck in a pull.
class GatedStream final : public IMediaStream, public CBaseObject {
public:
    explicit GatedStream(ComPtr<CTestStream> inner) : m_inner(std::move(inner)) {}
    // Holds up pulls that start from now on; one that has already passed the gate is not called
    // back.
    void Close() {
        std::lock_guard guard(m_lock);
        m_open = false;
    }
    void Open() {
        {
            std::lock_guard guard(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // Meant for use after Close. With the gate open, GetSample raises and lowers m_waiting without
    // letting go of the lock, so the flag is seen here only when a pull is really held up.
    bool WaitForAPullAtTheGate() {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, kPatience, [this] { return m_waiting; });
    }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        return AnswerQueryInterface(iid, out,
                                    {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
    }
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT GetStreamInfo(IStreamInfo** info) override { return m_inner->GetStreamInfo(info); }
    HRESULT SetFormat(INT) override { return E_NOTIMPL; }
    double Seek(double seconds, INT flag) override { return m_inner->Seek(seconds, flag); }
    MediaSample* GetSample() override {
        std::unique_lock lock(m_lock);
        m_waiting = true;
        m_changed.notify_all();
        // The wait gives up the lock while blocked, which is what lets Open and
        // WaitForAPullAtTheGate get in. Seek, Next and the info calls do not pass the gate.
        m_changed.wait(lock, [this] { return m_open; });
        m_waiting = false;
        return m_inner->GetSample();
    }
    INT Next() override { return m_inner->Next(); }
    double Position() override { return m_inner->Position(); }

private:
    ComPtr<CTestStream> m_inner;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = true;
    bool m_waiting = false;
};

// A still picture's stream, as the media-file library hands one out: one frame at 25 a second,
// 0.05 s long, that every read gives; Next answers that no frame follows and moves nothing.
class StillStream final : public IMediaStream, public CBaseObject {
public:
    StillStream() : m_inner(NumberedFrames(64, 36, 1, 25.0)) {
        // One frame at 25 a second lasts 0.04 s, so the stated length is deliberately longer than
        // the frame; the range test uses stops on either side of it.
        m_inner->Description().StreamLength = 0.05;
    }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        return AnswerQueryInterface(iid, out,
                                    {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
    }
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT GetStreamInfo(IStreamInfo** info) override { return m_inner->GetStreamInfo(info); }
    HRESULT SetFormat(INT) override { return E_NOTIMPL; }
    // Any target answers 0.0, in line with Position: there is no second place to go to.
    double Seek(double, INT) override { return 0.0; }
    MediaSample* GetSample() override { return m_inner->GetSample(); }
    INT Next() override { return 0; }
    double Position() override { return 0.0; }

private:
    ComPtr<CTestStream> m_inner;
};

ComPtr<IMediaPlayer> MakePlayer() {
    ComPtr<IMediaPlayer> player;
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. On failure
    // the pointer stays empty and SetUp stops the test.
    EXPECT_EQ(JQCreateInstance(&CLSID_MediaPlayer, nullptr, 0, &IID_IMediaPlayer, player.PutVoid()),
              S_OK);
    return player;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the first view is created, since a view made without a host gets no
        // window.
        FCSetVideoWindowHost(&m_host);
        m_player = MakePlayer();
        ASSERT_TRUE(m_player);
        ASSERT_EQ(m_player->GetViewManager(m_views.Put()), S_OK);
    }
    void TearDown() override {
        // The view and the manager go before the player because the manager is an interface of the
        // player's own object and would keep it alive. The host is withdrawn last, so windows can
        // still be destroyed through it.
        m_view.Reset();
        m_views.Reset();
        m_player.Reset();
        FCSetVideoWindowHost(nullptr);
    }

    // A view of the given bounds showing `video`, `sound` as the player's sound, the reports
    // going to m_reports.
    void Open(IMediaStream* video, IMediaStream* sound, TestBounds bounds = {0, 0, 64, 36}) {
        // Video goes into the view and sound into the player itself. A failing ASSERT leaves only
        // this helper, not the test that called it.
        ASSERT_EQ(m_views->CreateView(nullptr, bounds.AsRect(), m_view.Put()), S_OK);
        if (video) {
            ASSERT_EQ(m_view->SetInput(PLAYER_VIEW_VIDEO_PIN, video), S_OK);
        }
        if (sound) {
            ASSERT_EQ(QueryAs<IAudioInput>(m_player.Get(), IID_IAudioInput)->SetInput(sound), S_OK);
        }
        ASSERT_EQ(m_player->SetCallback(&Reports::Callback, &m_reports), S_OK);
    }
    // Plays a stream that does not end in time for any test, until `reports` positions came.
    ComPtr<CTestStream> PlayEndlessFrames(std::size_t reports) {
        ComPtr<CTestStream> video = NumberedFrames(64, 36, 50, 25.0);
        // The numbers start over after 50 frames, so a late frame shows its index modulo 50.
        video->RepeatTo(100000);
        Open(video.Get(), nullptr);
        EXPECT_EQ(m_player->Play(), S_OK);
        EXPECT_TRUE(m_reports.WaitForPositions(reports));
        return video;
    }
    INT Shown() {
        // Stays null when the view has no window; the host then finds no source and the answer is
        // -1.
        HWND window = nullptr;
        m_view->GetWindow(&window);
        return m_host.Shown(window);
    }
    INT State() {
        INT state = -1;
        m_player->GetState(&state);
        return state;
    }
    double Position() {
        double seconds = -1.0;
        m_player->GetPosition(&seconds);
        return seconds;
    }
    double Duration() {
        double seconds = -1.0;
        // Also serves tests as a barrier: the call waits for the engine, so commands given before
        // it have been carried out when it returns.
        EXPECT_EQ(m_player->GetDuration(&seconds), S_OK);
        return seconds;
    }
    // Waits, within bounds, until the position passes `seconds`.
    bool WaitForPosition(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (Position() <= seconds) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    FakeHost m_host;
    Reports m_reports;
    ComPtr<IMediaPlayer> m_player;
    ComPtr<IPlayerViewMgr> m_views;
    ComPtr<IPlayerView> m_view;
};

}  // namespace

TEST(MediaPlayerFactory, MakesThePlayerWithItsInterfaces) {
    ComPtr<IUnknown> player;
    ASSERT_EQ(JQCreateInstance(&CLSID_MediaPlayer, nullptr, 0, &IID_IUnknown, player.PutVoid()),
              S_OK);
    // The player takes sound itself but has no video input of its own; video enters through its
    // views, so IVideoInput is among the refused ids below.
    for (const IID* iid : {&IID_IMediaPlayer, &IID_IAudioInput, &IID_IPlayerViewMgr}) {
        ComPtr<IUnknown> part;
        EXPECT_EQ(player.As(*iid, part), S_OK);
        EXPECT_TRUE(IsSameObject(player.Get(), part.Get()));
    }
    for (const IID* iid : {&IID_IAudioOutput, &IID_IVideoInput, &IID_IMediaStream}) {
        ComPtr<IUnknown> part;
        EXPECT_EQ(player.As(*iid, part), E_NOINTERFACE);
    }
}

TEST_F(PlayerTest, WithoutInputPlayDoesNothingAndTheLengthIsZero) {
    Open(nullptr, nullptr);
    EXPECT_EQ(m_player->Play(), S_FALSE);
    EXPECT_EQ(State(), PLAYER_STATE_STOPPED);
    EXPECT_EQ(Duration(), 0.0);
    EXPECT_EQ(m_player->GetDuration(nullptr), E_POINTER);
    EXPECT_EQ(m_player->Redraw(0), E_INVALIDARG);
    EXPECT_EQ(m_player->Unused14(), E_NOTIMPL);
}

TEST_F(PlayerTest, PausedSeekShowsTheFrameAndReportsOnceStoppedSeekOnlyShows) {
    ComPtr<CTestStream> video = NumberedFrames(64, 36, 50, 25.0);
    Open(video.Get(), nullptr);
    struct Case {
        double seconds;
        INT frame;
        double position;
    };
    // The position keeps the time asked for while the frame is the one that covers it: 1.03 s is
    // 25.75 frames and shows 25, 0.5 s is 12.5 and shows 12. A seek to 9.0 is held to the length,
    // 50 / 25 = 2.0 s, and shows the last frame, 49.
    const std::vector<Case> cases = {
        {1.0, 25, 1.0}, {1.03, 25, 1.03}, {0.5, 12, 0.5}, {0.0, 0, 0.0}, {9.0, 49, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ASSERT_EQ(m_player->Seek(c.seconds, 1), S_OK);
        EXPECT_EQ(Shown(), c.frame);
        EXPECT_DOUBLE_EQ(Position(), c.position);
    }
    EXPECT_TRUE(m_reports.Take().empty());  // stopped: never a report

    // Playing and pausing at once is the way into the paused state, in which a seek does report.
    ASSERT_EQ(m_player->Play(), S_OK);
    ASSERT_EQ(m_player->Pause(), S_OK);
    EXPECT_EQ(State(), PLAYER_STATE_PAUSED);
    // Drops whatever the short play reported, so that each seek below is counted alone.
    m_reports.Take();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ASSERT_EQ(m_player->Seek(c.seconds, 0), S_OK);
        EXPECT_EQ(Shown(), c.frame);
        const std::vector<Reports::Entry> reports = m_reports.Take();
        // Taken straight after the seek without waiting, so the report must have been made by the
        // time Seek returns.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].code, PLAYER_NOTIFY);
        EXPECT_EQ(reports[0].what, PLAYER_REPORT_POSITION);
        EXPECT_DOUBLE_EQ(reports[0].seconds, c.position);
    }
    EXPECT_EQ(State(), PLAYER_STATE_PAUSED);
    EXPECT_GT(m_host.Invalidated(), 0);
}

TEST_F(PlayerTest, EndStopsOnceKeepsTheLastFrameAndReplaysFromTheRangeStart) {
    ComPtr<CTestStream> video = NumberedFrames(64, 36, 10, 25.0);
    Open(video.Get(), nullptr);
    const auto playToTheEnd = [&](double firstPosition) {
        // Removes the end of the run before; otherwise WaitForEnd would return at once and Ends
        // would count two.
        m_reports.Take();
        ASSERT_EQ(m_player->Play(), S_OK);
        ASSERT_TRUE(m_reports.WaitForEnd());
        const std::vector<double> positions = m_reports.Positions();
        EXPECT_EQ(m_reports.Ends(), 1);
        ASSERT_FALSE(positions.empty());
        EXPECT_DOUBLE_EQ(positions.front(), firstPosition);
        // The ten frames start at 0.0 to 0.36 s. Accepting 0.28, frame 7, leaves room for two late
        // frames skipped on a slow machine.
        EXPECT_GE(positions.back(), 0.28);
        EXPECT_EQ(State(), PLAYER_STATE_STOPPED);
        // The last frame shown stays (a frame late by more than its length may be skipped).
        EXPECT_EQ(Shown(), FrameAt(positions.back()));
        EXPECT_DOUBLE_EQ(Position(), positions.back());
    };
    playToTheEnd(0.0);
    playToTheEnd(0.0);  // from the start again, never on its own
    // 0.2 s is frame 5, in the middle of the stream, so a replay from there cannot be confused
    // with one from the start.
    ASSERT_EQ(m_player->Seek(0.2, 1), S_OK);
    playToTheEnd(0.2);  // a seek in between: from there
}

// A still picture shows its one frame once and ends, in a range shorter than its frame, in its
// whole length and in a longer one: it never waits for a position that does not move.
TEST_F(PlayerTest, AStillPictureShowsItsOneFrameOnceAndEndsInAnyRange) {
    for (const double stop : {0.02, 0.05, 1.0}) {
        SCOPED_TRACE(stop);
        ComPtr<StillStream> still(new StillStream);
        Open(still.Get(), nullptr);
        ASSERT_EQ(m_player->SetRange(0.0, stop), S_OK);
        // Read after Open, so the difference below counts only the repaints of this range and this
        // play.
        const int before = m_host.Invalidated();
        m_reports.Take();
        ASSERT_EQ(m_player->Play(), S_OK);
        ASSERT_TRUE(m_reports.WaitForEnd());
        // Exactly one report at 0.0: a second would mean that the frame was shown again or the
        // clock's time was reported.
        EXPECT_EQ(m_reports.Positions(), std::vector<double>{0.0});
        EXPECT_EQ(m_reports.Ends(), 1);
        EXPECT_EQ(m_host.Invalidated() - before, 1) << "the frame is shown once";
        // The picture's number is 0, all bars black, which differs from the -1 of a window without
        // a frame.
        EXPECT_EQ(Shown(), 0);
        EXPECT_EQ(State(), PLAYER_STATE_STOPPED);
        ASSERT_EQ(m_views->RemoveView(1), S_OK);  // the next case counts its own view alone
    }
}

TEST_F(PlayerTest, RangeBoundsSeeksAndPlay) {
    struct Case {
        double start, stop;
        double seek;
        INT seekFrame;
        double lowest, highest;  // of the positions reported while playing
    };
    // The stream has 30 frames, 1.2 s. A seek to 0.1 in the range from 0.4 to 0.8 is raised to
    // 0.4, frame 10, and 3.0 is lowered to 0.8, frame 20. The stop is exclusive in play, so the
    // last position is frame 19 at 0.76. In the third row 0.1 s falls in frame 2, and play reports
    // that frame's own start, 0.08, not the time sought.
    const std::vector<Case> cases = {
        {0.4, 0.8, 0.1, 10, 0.4, 0.76},
        {0.4, 0.8, 3.0, 20, 0.4, 0.76},  // at the stop: play starts over at the start
        {0.8, 0.2, 0.1, 2, 0.08, 1.16},  // stop before start: the whole length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seek);
        ComPtr<CTestStream> video = NumberedFrames(64, 36, 30, 25.0);
        Open(video.Get(), nullptr);
        ASSERT_EQ(m_player->SetRange(c.start, c.stop), S_OK);
        ASSERT_EQ(m_player->Seek(c.seek, 1), S_OK);
        EXPECT_EQ(Shown(), c.seekFrame);
        m_reports.Take();
        ASSERT_EQ(m_player->Play(), S_OK);
        ASSERT_TRUE(m_reports.WaitForEnd());
        const std::vector<double> positions = m_reports.Positions();
        ASSERT_FALSE(positions.empty());
        EXPECT_DOUBLE_EQ(positions.front(), c.lowest);
        EXPECT_LE(positions.back(), c.highest + 1e-9);
        // Allows the last two frames to be skipped as late, 0.08 s at 25 a second, but not an
        // early end.
        EXPECT_GE(positions.back(), c.highest - 0.1);
        EXPECT_EQ(Shown(), FrameAt(positions.back()));
    }
}

TEST_F(PlayerTest, ReportsOnePerShownFrameAtMostTwentyFiveASecond) {
    ComPtr<CTestStream> video = NumberedFrames(64, 36, 40, 50.0);
    Open(video.Get(), nullptr);
    ASSERT_EQ(m_player->Play(), S_OK);
    ASSERT_TRUE(m_reports.WaitForEnd());
    const std::vector<double> positions = m_reports.Positions();
    ASSERT_GE(positions.size(), 2u);
    // Forty frames at 50 a second start at 0.0 to 0.78 s. Reports at least 0.04 s apart can number
    // 20 there, so 21 leaves one to spare.
    EXPECT_LE(positions.size(), 21u);  // 0.8 s of frames
    for (std::size_t at = 1; at < positions.size(); ++at)
        EXPECT_GE(positions[at] - positions[at - 1], 0.04 - 1e-9) << at;
}

TEST_F(PlayerTest, NoCallbackAfterItWasRemovedOrThePlayerReleased) {
    ComPtr<CTestStream> video = PlayEndlessFrames(2);
    ASSERT_EQ(m_player->SetCallback(nullptr, nullptr), S_OK);
    // Closed only after SetCallback has returned, so a callback still under way at that moment
    // would be counted as late.
    m_reports.Close();
    const double cleared = Position();
    // 0.2 s is five frames, enough for reports to have come if the old callback were still in use.
    ASSERT_TRUE(WaitForPosition(cleared + 0.2));  // frames went on being shown
    EXPECT_EQ(m_reports.Late(), 0);

    Reports second;
    ASSERT_EQ(m_player->SetCallback(&Reports::Callback, &second), S_OK);
    ASSERT_TRUE(second.WaitForPositions(2));
    // All three pointers have to go: the manager belongs to the player's object, so releasing
    // m_player alone would not end it. `second` is a local and must outlive the player's last
    // callback.
    m_view.Reset();
    m_views.Reset();
    m_player.Reset();  // joins the threads while playing
    second.Close();
    EXPECT_EQ(second.Late(), 0);
}

TEST_F(PlayerTest, DurationFollowsAStreamGrownAndCutWhilePlaying) {
    ComPtr<CTestStream> frames = NumberedFrames(64, 36, 50, 25.0);
    frames->RepeatTo(100000);
    ComPtr<CutStream> video(new CutStream(frames, 25));
    Open(video.Get(), nullptr);
    EXPECT_DOUBLE_EQ(Duration(), 1.0);
    ASSERT_EQ(m_player->Play(), S_OK);
    video->SetFrames(250);
    EXPECT_DOUBLE_EQ(Duration(), 10.0);
    // 1.2 s can be reached only if the engine asks for the length again while it plays instead of
    // keeping the 1.0 s it began with.
    ASSERT_TRUE(WaitForPosition(1.2));  // beyond the first length
    EXPECT_EQ(m_reports.Ends(), 0);
    video->SetFrames(5);  // below the position
    EXPECT_DOUBLE_EQ(Duration(), 0.2);
    ASSERT_TRUE(m_reports.WaitForEnd());
    EXPECT_EQ(m_reports.Ends(), 1);
    EXPECT_EQ(State(), PLAYER_STATE_STOPPED);
}

TEST_F(PlayerTest, SaveFrameWritesTheDisplaySizeAndFailsBeforeAFrame) {
    ComPtr<CTestStream> video = NumberedFrames(720, 480, 2, 25.0);
    // With 16:9 the picture is shown 16 x 480 / 9 = 853 wide, though it is coded 720 wide; the
    // saved file must have the shown size.
    video->Description().VideoInfo.xratio = 16;
    video->Description().VideoInfo.yratio = 9;
    Open(video.Get(), nullptr);
    ScratchFolder folder;
    const std::u16string path = WidePath(folder / "frame.png");
    SnapshotParams params{};
    params.format = SNAPSHOT_FORMAT_PNG;
    EXPECT_EQ(m_player->SaveFrame(&params, path.c_str()), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(folder / "frame.png"));
    EXPECT_EQ(m_player->SaveFrame(nullptr, path.c_str()), E_POINTER);
    SnapshotParams bitmap{};
    // A format other than PNG is refused as an argument, before the question of whether there is a
    // frame.
    bitmap.format = 1;
    EXPECT_EQ(m_player->SaveFrame(&bitmap, path.c_str()), E_INVALIDARG);

    // 0.04 s is frame 1, and the seek makes it the current frame without playing.
    ASSERT_EQ(m_player->Seek(0.04, 1), S_OK);
    ASSERT_EQ(m_player->SaveFrame(&params, path.c_str()), S_OK);
    PixImage* picture = PixCreate();
    ASSERT_TRUE(PixLoad(picture, path.c_str()));
    EXPECT_EQ(PixWidth(picture), 853);
    EXPECT_EQ(PixHeight(picture), 480);
    // Frame 1: only the rightmost bar is white.
    const std::uint8_t* row = PixBits(picture) + 240 * PixStride(picture);
    // Each bar is 853 / 8, about 106.6 pixels wide, so the last begins near column 746. Column 833
    // lies inside it and is white; column 693 lies in the bar before it and is black.
    EXPECT_GT(row[(853 - 20) * 4 + 1], 200);
    EXPECT_LT(row[(853 - 160) * 4 + 1], 50);
    PixFree(picture);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    EXPECT_EQ(files, 1u);  // no temporary file left
}

TEST_F(PlayerTest, SoundAloneDrivesTheClockToTheEnd) {
    // Five blocks of 800 frames at 8000 a second make 4000 / 8000 = 0.5 s.
    ComPtr<CTestStream> sound = CTestStream::Sound(
        8000, 2, 800, 5, [](INT frame, INT) { return static_cast<std::int16_t>(frame % 100); });
    Open(nullptr, sound.Get());
    EXPECT_DOUBLE_EQ(Duration(), 0.5);
    ASSERT_EQ(m_player->Play(), S_OK);
    ASSERT_TRUE(m_reports.WaitForEnd());
    EXPECT_EQ(m_reports.Ends(), 1);
    const std::vector<double> positions = m_reports.Positions();
    ASSERT_GE(positions.size(), 5u);
    for (std::size_t at = 1; at < positions.size(); ++at)
        EXPECT_GE(positions[at] - positions[at - 1], 0.04 - 1e-9) << at;
    EXPECT_LE(positions.back(), 0.5);
    // The final position comes from the sound's clock and may stop a little short of the end, but
    // must not run past it.
    EXPECT_GE(Position(), 0.45);
    EXPECT_LE(Position(), 0.5);
    EXPECT_EQ(State(), PLAYER_STATE_STOPPED);
}

TEST_F(PlayerTest, ANewInputWhilePlayingStopsAndResetsPositionAndRange) {
    ComPtr<CTestStream> first = PlayEndlessFrames(1);
    // Sets a range that the new input has to discard: had it stayed, the play below would end
    // before 0.8 s, while the second stream runs to frame 29 at 1.16 s.
    ASSERT_EQ(m_player->SetRange(0.4, 0.8), S_OK);
    ComPtr<CTestStream> second = NumberedFrames(64, 36, 30, 25.0);
    ASSERT_EQ(m_view->SetInput(PLAYER_VIEW_VIDEO_PIN, second.Get()), S_OK);
    EXPECT_EQ(State(), PLAYER_STATE_STOPPED);
    EXPECT_EQ(Position(), 0.0);
    m_reports.Take();
    ASSERT_EQ(m_player->Play(), S_OK);
    ASSERT_TRUE(m_reports.WaitForEnd());
    const std::vector<double> positions = m_reports.Positions();
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.front(), 0.0);
    EXPECT_GT(positions.back(), 0.8);  // the old range is gone
    EXPECT_EQ(Shown(), FrameAt(positions.back()));
}

TEST_F(PlayerTest, ViewsAreNumberedAndRemovedAndLetterboxTheirFrames) {
    // Luma 126 comes out as about 128 in the full range, (126 - 16) x 255 / 219, clearly apart
    // from the black of the bars.
    ComPtr<CTestStream> grey = CTestStream::Planar(64, 36, 1, 25.0, [](INT, INT, INT) {
        return Yuv{126, 128, 128};
    });
    Open(grey.Get(), nullptr, {0, 0, 64, 64});
    ComPtr<IPlayerView> second;
    ASSERT_EQ(m_views->CreateView(nullptr, TestBounds{0, 0, 32, 18}.AsRect(), second.Put()), S_OK);
    INT count = 0, index = 0;
    ASSERT_EQ(m_views->GetViewCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(second->GetIndex(&index), S_OK);
    EXPECT_EQ(index, 2);

    ComPtr<IPlayerView> huge;  // beyond any screen: it draws nothing
    ASSERT_EQ(m_views->CreateView(nullptr, TestBounds{-5, 0, 100000, 100000}.AsRect(), huge.Put()),
              S_OK);
    // One seek draws into each of the three views, so the oversized one has had its chance to
    // produce a frame before it is checked.
    ASSERT_EQ(m_player->Seek(0.0, 1), S_OK);
    HWND window = nullptr;
    ASSERT_EQ(huge->GetWindow(&window), S_OK);
    EXPECT_FALSE(m_host.ReadFrame(window, [](const VideoFrameView&) {}));
    // Views are numbered from 1 in the order they were made, so the huge one is 3 and removing it
    // leaves the other numbers alone.
    ASSERT_EQ(m_views->RemoveView(3), S_OK);
    ASSERT_EQ(m_view->GetWindow(&window), S_OK);
    // 64 x 36 in 64 x 64: bars of 14 rows above and below.
    ASSERT_TRUE(m_host.ReadFrame(window, [](const VideoFrameView& frame) {
        EXPECT_EQ(frame.width, 64);
        EXPECT_EQ(frame.height, 64);
        // The bars are (64 - 36) / 2 = 14 rows high, so rows 0 to 13 and 50 to 63 are black and 14
        // to 49 hold the picture. The rows tested are the ones on either side of both edges.
        for (INT y : {0, 13, 50, 63})
            EXPECT_EQ(frame.pixels[y * frame.stride + 4 * 32 + 1], 0) << y;
        for (INT y : {14, 32, 49})
            EXPECT_NEAR(frame.pixels[y * frame.stride + 4 * 32 + 1], 128, 3) << y;
    }));

    EXPECT_EQ(m_views->RemoveView(0), E_INVALIDARG);
    EXPECT_EQ(m_views->RemoveView(3), E_INVALIDARG);
    // Removing the first view moves the second down to number 1. The removed view lives on through
    // m_view, but has number 0 and takes no input.
    ASSERT_EQ(m_views->RemoveView(1), S_OK);
    ASSERT_EQ(second->GetIndex(&index), S_OK);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(m_view->GetIndex(&index), S_OK);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(m_view->SetInput(PLAYER_VIEW_VIDEO_PIN, grey.Get()), E_FAIL);
    EXPECT_EQ(m_host.Windows(), 1u);

    FCSetVideoWindowHost(nullptr);
    ComPtr<IPlayerView> windowless;
    ASSERT_EQ(m_views->CreateView(nullptr, TestBounds{0, 0, 32, 18}.AsRect(), windowless.Put()),
              S_OK);
    // A non-null start value shows that GetWindow writes null itself.
    window = reinterpret_cast<HWND>(std::uintptr_t{1});
    EXPECT_EQ(windowless->GetWindow(&window), S_FALSE);
    EXPECT_EQ(window, nullptr);
    // The windowless view was counted like any other and is number 2 here, after the renumbering
    // above.
    EXPECT_EQ(m_views->RemoveView(2), S_OK);
    EXPECT_EQ(m_host.Windows(), 1u);
}

TEST_F(PlayerTest, PauseFreezesTheClockAndResumeGoesOnFromThere) {
    ComPtr<CTestStream> video = PlayEndlessFrames(3);
    ASSERT_EQ(m_player->Pause(), S_OK);
    const double paused = Position();
    const INT frame = Shown();
    EXPECT_EQ(frame, FrameAt(paused) % 50);
    m_reports.Take();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // wall time the clock ignores
    EXPECT_TRUE(m_reports.Take().empty());
    // Compared exactly, as a frozen clock must give back the same value and not one that is merely
    // close.
    EXPECT_EQ(Position(), paused);
    EXPECT_EQ(m_player->Resume(), S_OK);
    ASSERT_TRUE(m_reports.WaitForPositions(1));
    const std::vector<double> positions = m_reports.Positions();
    EXPECT_GT(positions.front(), paused);
    // Less than the 0.3 s slept, so a clock that had gone on through the pause would fail here.
    EXPECT_LT(positions.front(), paused + 0.2);
    EXPECT_EQ(m_player->Resume(), S_FALSE);  // not paused
}

// The clock starts once the frame play opens with is made: however long that takes (a photo
// decoded, a clip decoded up to a seek), the frames after it are shown, not skipped as late.
TEST_F(PlayerTest, PlayAndASeekWhilePlayingRunTheClockOnceTheirFirstFrameIsMade) {
    ComPtr<GatedStream> video(new GatedStream(NumberedFrames(64, 36, 100, 25.0)));
    Open(video.Get(), nullptr);
    const auto secondPositionAfter = [&](const std::function<void()>& start) {
        m_reports.Take();
        // Closed before the start, so the first pull after it is held up and its cost is the
        // second slept below.
        video->Close();
        start();
        EXPECT_TRUE(video->WaitForAPullAtTheGate());
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the first frame takes a second
        video->Open();
        EXPECT_TRUE(m_reports.WaitForPositions(2));
        const std::vector<double> positions = m_reports.Positions();
        // With fewer than two positions the wait before it has already failed the test; the -1.0
        // only avoids reading past the end.
        return positions.size() < 2 ? -1.0 : positions[1] - positions[0];
    };
    const double afterPlay = secondPositionAfter([&] { EXPECT_EQ(m_player->Play(), S_OK); });
    // The next frame is normally 0.04 s on. Had the clock run through the held second, the frames
    // of that second would count as late and the gap would be about 1 s.
    EXPECT_LT(afterPlay, 0.5);
    const double afterSeek = secondPositionAfter([&] { EXPECT_EQ(m_player->Seek(2.0, 0), S_OK); });
    EXPECT_LT(afterSeek, 0.5);
}

TEST_F(PlayerTest, SoundLongerThanTheVideoCarriesPlayToItsEnd) {
    ComPtr<CTestStream> video = NumberedFrames(64, 36, 5, 25.0);
    ComPtr<CTestStream> sound =
        CTestStream::Sound(8000, 1, 800, 6, [](INT, INT) { return std::int16_t{0}; });
    Open(video.Get(), sound.Get());
    // The longer stream sets the length: the video lasts 5 / 25 = 0.2 s, the sound 6 x 800 / 8000
    // = 0.6 s.
    EXPECT_DOUBLE_EQ(Duration(), 0.6);
    ASSERT_EQ(m_player->Play(), S_OK);
    ASSERT_TRUE(m_reports.WaitForEnd());
    const std::vector<double> positions = m_reports.Positions();
    ASSERT_FALSE(positions.empty());
    EXPECT_GT(positions.back(), 0.5);
    EXPECT_EQ(Shown(), 4);  // the last frame stays while the sound goes on
    EXPECT_EQ(m_reports.Ends(), 1);
}

TEST_F(PlayerTest, RedrawShowsTheCurrentFrameAgainWithoutAReport) {
    ComPtr<CTestStream> video = NumberedFrames(64, 36, 50, 25.0);
    Open(video.Get(), nullptr);
    ASSERT_EQ(m_player->Redraw(PLAYER_REDRAW_CURRENT), S_OK);
    Duration();             // a command after it: the redraw has been carried out
    EXPECT_EQ(Shown(), 0);  // the frame of the position, though none was shown before
    ASSERT_EQ(m_player->Seek(0.8, 1), S_OK);
    // Read after the seek, whose own repaint must not be counted with the redraw's.
    const int repaints = m_host.Invalidated();
    ASSERT_EQ(m_player->Redraw(PLAYER_REDRAW_CURRENT), S_OK);
    Duration();
    EXPECT_EQ(m_host.Invalidated(), repaints + 1);
    EXPECT_EQ(Shown(), 20);
    EXPECT_DOUBLE_EQ(Position(), 0.8);
    EXPECT_TRUE(m_reports.Take().empty());
}

TEST_F(PlayerTest, ACommandTheEngineCannotTakeInTimeFailsAndIsWithdrawn) {
    ComPtr<GatedStream> video(new GatedStream(NumberedFrames(64, 36, 50, 25.0)));
    Open(video.Get(), nullptr);
    // Starts play well before the 1.2 s sought below, so the last check can tell whether that seek
    // was carried out.
    ASSERT_EQ(m_player->Seek(0.4, 1), S_OK);
    video->Close();
    ASSERT_EQ(m_player->Play(), S_OK);
    ASSERT_TRUE(video->WaitForAPullAtTheGate());
    EXPECT_EQ(m_player->Seek(1.2, 1), E_FAIL);  // after two seconds
    video->Open();
    // A later command: a seek still waiting in line would have been carried out once the gate
    // opened and would show in the position.
    ASSERT_EQ(m_player->Stop(), S_OK);
    EXPECT_LT(Position(), 1.2);  // the seek never ran
}

// Scrubbing seeks made while the engine is busy return at once; those it has not begun give way
// to the newest, which alone is shown and reported.
TEST_F(PlayerTest, ScrubbingSeeksTheEngineHasNotBegunGiveWayToTheNewest) {
    ComPtr<GatedStream> video(new GatedStream(NumberedFrames(64, 36, 50, 25.0)));
    Open(video.Get(), nullptr);
    // Seeks report only when the player is not stopped, so it is brought to the paused state
    // before the scrubbing starts.
    ASSERT_EQ(m_player->Play(), S_OK);
    ASSERT_EQ(m_player->Pause(), S_OK);
    m_reports.Take();
    video->Close();
    ASSERT_EQ(m_player->Seek(0.4, PLAYER_SEEK_SCRUB), S_OK);
    ASSERT_TRUE(video->WaitForAPullAtTheGate());  // the engine is making the frame at 0.4
    // All three return while the engine is held at 0.4, so 0.8 and 1.2 are replaced before it can
    // begin them.
    for (const double seconds : {0.8, 1.2, 1.6})
        ASSERT_EQ(m_player->Seek(seconds, PLAYER_SEEK_SCRUB), S_OK);
    video->Open();
    Duration();  // a waiting call: the seeks before it are done
    EXPECT_EQ(m_reports.Positions(), (std::vector<double>{0.4, 1.6}));
    // 1.6 s x 25 is frame 40.
    EXPECT_EQ(Shown(), 40);
    EXPECT_DOUBLE_EQ(Position(), 1.6);
}
