/*
 * Drives the player wrapper and reads what the fake engine logged, or lets the engine report and
 * watches the wrapper's events. A report goes from the engine's callback into a message posted to
 * the wrapper's notify handle and becomes an event when the queue is run, so tests look both
 * before and after delivery. The engine's state and failure flag are set by hand to steer the
 * wrapper. Making the wrapper already logs calls, so a test that looks at later ones clears the
 * log first. The last test has a factory that yields no engine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "PlayerFixture.h"

namespace {

using MediaPlayerTest = PlayerTest;

// Gives the first match, or calls.size() when the name is absent.
std::ptrdiff_t IndexOf(const std::vector<std::string>& calls, const std::string& name) {
    return std::find(calls.begin(), calls.end(), name) - calls.begin();
}

TEST_F(MediaPlayerTest, CreationRegistersTheCallbackThenPlaysAndStopsOnce) {
    // The whole log is compared, so an extra call fails the test as surely as a wrong order.
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"SetCallback", "Play", "Stop"}));
    EXPECT_EQ(engine->user, player.get());
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->Parent(), panel);
    // In the VCL a control without this style gets a double click as a plain click, and the full
    // screen toggle needs the double click.
    EXPECT_TRUE(View()->ControlStyle() & csDoubleClicks);
}

TEST_F(MediaPlayerTest, OperationsAnswerFalseWithoutStreams) {
    engine->calls.clear();
    EXPECT_FALSE(player->Play());
    EXPECT_FALSE(player->Pause());
    EXPECT_FALSE(player->Resume());
    EXPECT_FALSE(player->Stop());
    EXPECT_FALSE(player->Seek(0, 1.0));
    // The wrapper refuses by itself: the engine is not even asked.
    EXPECT_TRUE(engine->calls.empty());
}

TEST_F(MediaPlayerTest, OpenStreamsFeedsTheViewAndTheSoundThroughTheVolumeStage) {
    ComPtr<CTestStream> video = Video(320, 240);
    ComPtr<CTestStream> sound = CTestStream::Sound(48000, 2, 480, 4, [](INT, INT) { return 0; });
    ASSERT_TRUE(player->OpenStreams(video.Get(), sound.Get()));
    // Video reaches the view as the very stream that was opened.
    EXPECT_EQ(engine->videoInput.Get(), video.Get());
    ASSERT_TRUE(engine->audioInput);
    // Another stream object stands between the sound and the engine. The cast brings both sides to
    // the same interface type before the addresses are compared.
    EXPECT_NE(engine->audioInput.Get(), static_cast<IMediaStream*>(sound.Get()));
    EXPECT_TRUE(player->HasVideo());
    EXPECT_TRUE(player->HasAudio());
    EXPECT_DOUBLE_EQ(player->Duration(), 12.0);

    ASSERT_TRUE(player->OpenStreams(video.Get(), nullptr));
    // Opening without sound must also take away the input left by the previous opening.
    EXPECT_FALSE(engine->audioInput);
    EXPECT_FALSE(player->HasAudio());
}

TEST_F(MediaPlayerTest, ASeekBelowZeroSeeksToZero) {
    ASSERT_TRUE(player->OpenStreams(Video(320, 240).Get(), nullptr));
    ASSERT_TRUE(player->Seek(0, -2.0));
    ASSERT_EQ(engine->seeks.size(), 1u);
    EXPECT_EQ(engine->seeks[0], 0.0);
    EXPECT_EQ(player->Position(), 0.0);
}

TEST_F(MediaPlayerTest, AStoppedSeekReportsOnceAtOnceAndAPausedOneLeavesItToTheEngine) {
    events.Listen(*player);
    ASSERT_TRUE(player->OpenStreams(Video(320, 240).Get(), nullptr));
    // The engine is stopped here, so the event comes from within Seek, before the queue is run.
    // Running it afterwards shows that no second one was waiting.
    ASSERT_TRUE(player->Seek(0, 3.5));
    ASSERT_EQ(events.positions.size(), 1u);
    EXPECT_EQ(events.positions[0].position, 3.5);
    EXPECT_EQ(events.positions[0].duration, 12.0);
    DeliverPosted();
    EXPECT_EQ(events.positions.size(), 1u);

    // Set directly, without a Pause call. The fake does not report on its own, so the count stays
    // at 1 although Position() already answers 4.0.
    engine->state = PLAYER_STATE_PAUSED;
    ASSERT_TRUE(player->Seek(0, 4.0));
    EXPECT_EQ(events.positions.size(), 1u);
    EXPECT_EQ(player->Position(), 4.0);
}

TEST_F(MediaPlayerTest, AFailingEngineGivesFalseAndKeepsThePosition) {
    events.Listen(*player);
    ASSERT_TRUE(player->OpenStreams(Video(320, 240).Get(), nullptr));
    // Set only after the streams are open, so that what fails is the operations and not the
    // opening.
    engine->failing = true;
    EXPECT_FALSE(player->Play());
    EXPECT_FALSE(player->Pause());
    EXPECT_FALSE(player->Seek(0, 5.0));
    EXPECT_EQ(player->Position(), 0.0);
    EXPECT_TRUE(events.positions.empty());
}

TEST_F(MediaPlayerTest, EngineReportsReachTheMainThreadAsEvents) {
    events.Listen(*player);
    ASSERT_TRUE(player->OpenStreams(Video(320, 240).Get(), nullptr));
    std::thread engineThread([this] {
        engine->Report(PLAYER_REPORT_POSITION, 2.5);
        engine->Report(PLAYER_REPORT_END, 9.0);
    });
    // Joined before the position is read, so both reports have been made and the two threads do
    // not touch it at once.
    engineThread.join();
    // The callback stores the position at once, on the engine's thread; the events wait for the
    // main thread.
    EXPECT_EQ(player->Position(), 2.5);
    EXPECT_TRUE(events.positions.empty());
    // One position report and one end report give two position events, as the end is told as a
    // position too.
    ASSERT_TRUE(RunUntil([this] { return events.positions.size() == 2; }));
    EXPECT_EQ(events.positions[0].position, 2.5);
    // The end report carried 9.0, but its position is not taken over: both events still give 2.5.
    EXPECT_EQ(events.positions[1].position, 2.5);
    ASSERT_EQ(events.ends.size(), 1u);
    EXPECT_EQ(events.ends[0].position, 2.5);
    EXPECT_EQ(events.ends[0].duration, 12.0);
}

TEST_F(MediaPlayerTest, ReportsAreIgnoredWithoutOnPosition) {
    // Listen was not called, so OnPosition is empty: the report neither changes the position nor
    // posts a message.
    engine->Report(PLAYER_REPORT_POSITION, 2.5);
    EXPECT_EQ(player->Position(), 0.0);
    TMsg message;
    EXPECT_FALSE(PeekMessage(&message, player->NotifyHandle(), 0, 0, PM_NOREMOVE));
}

TEST_F(MediaPlayerTest, StaleReportsCanBeTakenOutBeforeDelivery) {
    events.Listen(*player);
    for (double position : {1.0, 1.5, 2.0}) engine->Report(PLAYER_REPORT_POSITION, position);
    TMsg message;
    ASSERT_TRUE(PeekMessage(&message, player->NotifyHandle(), WM_PLAYERNOTIFY, WM_PLAYERNOTIFY,
                            PM_NOREMOVE));
    EXPECT_EQ(message.wParam, WPARAM(PLAYER_REPORT_POSITION));
    // Takes out the waiting messages only. The position stays at 2.0, stored when the last of the
    // three reports was made.
    player->RemovePendingReports();
    EXPECT_FALSE(PeekMessage(&message, player->NotifyHandle(), 0, 0, PM_NOREMOVE));
    DeliverPosted();
    EXPECT_TRUE(events.positions.empty());
    EXPECT_EQ(player->Position(), 2.0);
}

TEST_F(MediaPlayerTest, DestroyingClearsTheCallbackBeforeAnythingElse) {
    ASSERT_TRUE(player->OpenStreams(Video(320, 240).Get(), nullptr));
    engine->calls.clear();
    player.reset();
    ASSERT_FALSE(engine->calls.empty());
    EXPECT_EQ(engine->calls.front(), "SetCallback(null)");
    // With the callback still set, the engine could report into a wrapper that is being taken
    // down.
    EXPECT_LT(IndexOf(engine->calls, "SetCallback(null)"), IndexOf(engine->calls, "Stop"));
    EXPECT_EQ(engine->callback, nullptr);
    EXPECT_EQ(engine->user, nullptr);
    // The one left is the fixture's; a higher count would mean that the wrapper kept a reference.
    EXPECT_EQ(engine->RefCount(), 1);
}

TEST_F(MediaPlayerTest, APaintOfTheViewRedrawsTheFrameUnlessPlaying) {
    TControl* view = View();
    view->Perform(WM_PAINT, 0, 0);
    EXPECT_EQ(engine->redraws, std::vector<INT>{PLAYER_REDRAW_CURRENT});
    // Now the paint must add nothing, so the list stays at the one redraw made while stopped.
    engine->state = PLAYER_STATE_PLAYING;
    view->Perform(WM_PAINT, 0, 0);
    EXPECT_EQ(engine->redraws.size(), 1u);

    engine->state = PLAYER_STATE_STOPPED;
    player.reset();
    // The view outlives the wrapper, since the engine owns it, so a later paint must no longer
    // reach the wrapper or the engine.
    view->Perform(WM_PAINT, 0, 0);
    EXPECT_EQ(engine->redraws.size(), 1u);
}

TEST_F(MediaPlayerTest, KeysOnTheViewReachTheHandlersUnlessTheMessageHookTakesThem) {
    struct Hook {
        std::vector<WORD> keys;
        bool swallow = false;
        void KeyDown(TObject*, WORD& key, TShiftState) { keys.push_back(key); }
        void Message(TMessage& message) {
            // A nonzero Result tells the wrapper that the hook has dealt with the message.
            if (swallow && message.Msg == WM_KEYDOWN) message.Result = 1;
        }
    } hook;
    events.Listen(*player);
    player->OnKeyDown = TPlayerKeyEvent(&hook, &Hook::KeyDown);
    player->OnMessage = TPlayerMessageEvent(&hook, &Hook::Message);
    View()->Perform(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(events.spaces, 1);
    hook.swallow = true;
    View()->Perform(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(events.spaces, 1);
    // OnKeyDown hears both presses, the swallowed one too; what the hook holds back is OnSpace.
    EXPECT_EQ(hook.keys, (std::vector<WORD>{VK_SPACE, VK_SPACE}));
}

TEST_F(MediaPlayerTest, RangeVolumeAndRedrawGoToTheEngineAndItsVolumeStage) {
    // No stream is open here: unlike play and seek, these calls work without one.
    EXPECT_TRUE(player->SetRange(1.0, 4.0));
    EXPECT_EQ(engine->rangeStart, 1.0);
    EXPECT_EQ(engine->rangeStop, 4.0);
    EXPECT_EQ(player->GetVolume(), 100);
    player->SetVolume(40);
    // The fake keeps no volume, so the value comes back from the real factory's volume stage.
    EXPECT_EQ(player->GetVolume(), 40);
    player->RefreshFrame();
    EXPECT_EQ(engine->redraws, std::vector<INT>{PLAYER_REDRAW_CURRENT});
}

using MediaPlayerWithoutEngine = vcltest::AppTest;

TEST_F(MediaPlayerWithoutEngine, EveryOperationAnswersFalse) {
    struct NoEngine {
        static HRESULT Create(const GUID*, IUnknown*, uint32_t, const GUID*, void** out) {
            *out = nullptr;
            return CLASS_E_CLASSNOTAVAILABLE;
        }
    };
    TMediaPlayer::SetObjectFactory(&NoEngine::Create);
    TMediaPlayer player(Rect(0, 0, 320, 180), nullptr);
    // The factory is static and would reach players made by later tests; here only the
    // construction needs it.
    TMediaPlayer::SetObjectFactory(nullptr);
    EXPECT_EQ(player.ViewHandle(), nullptr);
    EXPECT_FALSE(player.OpenStreams(nullptr, nullptr));
    EXPECT_FALSE(player.Play());
    EXPECT_FALSE(player.Seek(0, 1.0));
    EXPECT_FALSE(player.SetRange(0.0, 1.0));
    EXPECT_EQ(player.State(), PLAYER_STATE_STOPPED);
    EXPECT_EQ(player.GetVolume(), 0);
    SnapshotParams params{};
    params.format = SNAPSHOT_FORMAT_PNG;
    EXPECT_FALSE(player.SaveSnapshot(params, "/tmp/never.png"));
}

}  // namespace
