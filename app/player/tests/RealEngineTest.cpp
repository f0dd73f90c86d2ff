// The wrapper over the object factory's own player engine, its views made by the program's window
// host, with the null sound output.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "RealEngineFixture.h"
#include "TestStream.h"
#include "testsupport/ScratchFolder.h"

namespace {

// Keeps the position of each report in order of arrival and drops the third argument, so a test
// can check both the values and how many came.
struct Reports {
    std::vector<double> positions;
    std::vector<double> ends;
    void Position(TObject*, double position, double) { positions.push_back(position); }
    void End(TObject*, double position, double) { ends.push_back(position); }
};

class RealEngineTest : public RealEngineFixture {
protected:
    void SetUp() override {
        // The base must run first, because it creates the player whose events are set below.
        RealEngineFixture::SetUp();
        player->OnPosition = TPlayerPositionEvent(&reports, &Reports::Position);
        player->OnEnd = TPlayerPositionEvent(&reports, &Reports::End);
    }

    // `count` frames at 25 a second.
    static ComPtr<CTestStream> Frames(int count) {
        return CTestStream::Planar(64, 36, count, 25.0, [](INT frame, INT, INT) {
            // The first plane's value steps by 8 and wraps: frame 24 gives 16 + 192 = 208, and
            // frame 25 starts again at 16.
            return Yuv{BYTE(16 + frame * 8 % 200), 128, 128};
        });
    }

    // Waits, without delivering anything, until a report is pending for the private window.
    bool ReportPending() const {
        TMsg message;
        // 400 looks, 5 ms apart, wait at least two seconds before giving up.
        for (int i = 0; i < 400; ++i) {
            // PM_NOREMOVE leaves the report in the queue, so the test can still check what becomes
            // of it.
            if (PeekMessage(&message, player->NotifyHandle(), WM_PLAYERNOTIFY, WM_PLAYERNOTIFY,
                            PM_NOREMOVE))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Gives a report that is still queued its chance to arrive, so that a list found empty
    // afterwards means something.
    static void DeliverPosted() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The player's events point here; TearDown destroys the player while this member still exists.
    Reports reports;
};

TEST_F(RealEngineTest, TheViewIsAFrameWindowOfTheHostOnThePanel) {
    TVideoWindow* view = host.FrameWindow(player->ViewHandle());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Parent(), panel);
    EXPECT_EQ(view->Width(), 320);
    EXPECT_EQ(view->Height(), 180);
    EXPECT_TRUE(view->ControlStyle() & csDoubleClicks);
    EXPECT_EQ(player->GetVolume(), 100);
}

TEST_F(RealEngineTest, SeeksClampBelowZeroAndReportAtOnceWhenStopped) {
    ASSERT_TRUE(player->OpenStreams(Frames(50).Get(), nullptr));
    // 50 frames at 25 a second last 2.0 seconds.
    EXPECT_DOUBLE_EQ(player->Duration(), 2.0);
    EXPECT_TRUE(player->IsStopped());

    // -2.0 is clamped to 0.0, and the report is there when Seek returns, with no delivery of
    // messages in between.
    ASSERT_TRUE(player->Seek(0, -2.0));
    ASSERT_EQ(reports.positions, std::vector<double>{0.0});
    ASSERT_TRUE(player->Seek(0, 1.2));
    EXPECT_EQ(reports.positions, (std::vector<double>{0.0, 1.2}));
    // The frame is saved after the seeks before it: the engine has taken them, and reported
    // nothing of its own.
    SnapshotParams params{};
    params.format = SNAPSHOT_FORMAT_PNG;
    const testsupport::ScratchFolder folder;
    const auto shot = folder / "seek.png";
    EXPECT_TRUE(player->SaveSnapshot(params, QString::fromStdString(shot.string())));
    EXPECT_TRUE(std::filesystem::exists(shot));
    DeliverPosted();
    EXPECT_EQ(reports.positions.size(), 2u);
    EXPECT_EQ(player->Position(), 1.2);
}

TEST_F(RealEngineTest, APausedSeekIsReportedByTheEngine) {
    ASSERT_TRUE(player->OpenStreams(Frames(50).Get(), nullptr));
    ASSERT_TRUE(player->Play());
    ASSERT_TRUE(player->Pause());
    EXPECT_TRUE(player->IsPaused());
    // Queued reports are removed and received ones cleared, so that what the short playback left
    // cannot pass for the answer to the seek.
    player->RemovePendingReports();
    DeliverPosted();
    reports.positions.clear();
    ASSERT_TRUE(player->Seek(0, 1.0));
    // Unlike a seek while stopped, this one has reported nothing by the time Seek returns.
    EXPECT_TRUE(reports.positions.empty());
    ASSERT_TRUE(RunUntil([this] { return !reports.positions.empty(); }));
    // The tolerance of 0.04 seconds is one frame at 25 a second.
    EXPECT_NEAR(reports.positions.back(), 1.0, 0.04);
}

TEST_F(RealEngineTest, PlayToTheEndFiresOnEndOnce) {
    ASSERT_TRUE(player->OpenStreams(Frames(8).Get(), nullptr));
    ASSERT_TRUE(player->Play());
    ASSERT_TRUE(RunUntil([this] { return !reports.ends.empty(); }));
    // One more delivery would bring in a second end report if one were queued.
    DeliverPosted();
    EXPECT_EQ(reports.ends.size(), 1u);
    EXPECT_TRUE(player->IsStopped());
    EXPECT_FALSE(reports.positions.empty());
}

TEST_F(RealEngineTest, StaleReportsAreTakenOutOfTheQueue) {
    ASSERT_TRUE(player->OpenStreams(Frames(50).Get(), nullptr));
    ASSERT_TRUE(player->Play());
    // A report must be waiting before Stop, or the empty list at the end would prove nothing.
    ASSERT_TRUE(ReportPending());
    ASSERT_TRUE(player->Stop());
    player->RemovePendingReports();
    DeliverPosted();
    EXPECT_TRUE(reports.positions.empty());
}

TEST_F(RealEngineTest, DestroyingWhilePlayingEndsTheReports) {
    ASSERT_TRUE(player->OpenStreams(Frames(50).Get(), nullptr));
    ASSERT_TRUE(player->Play());
    ASSERT_TRUE(ReportPending());
    // Read now, because the player is gone by the time the queue is checked.
    const HWND notify = player->NotifyHandle();
    player.reset();
    TMsg message;
    // The range 0 to 0 filters nothing, so no message of any kind may be left for that window.
    EXPECT_FALSE(PeekMessage(&message, notify, 0, 0, PM_NOREMOVE));
    DeliverPosted();
    EXPECT_TRUE(reports.positions.empty());
}

}  // namespace
