// The preview player frame over a fake engine: its layout, opening streams, the play button's
// two looks, the position bar moved by reports and seeking when the user moves it, dragging while
// playing, the volume, the end of play (stop, or play again after a pause that Stop, Pause,
// opening and destruction cancel) and the owner's callback; over the engine itself, the reports
// and the play button as the window shows it on every path.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "PlayerFrameFixture.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinImage.h"
#include "kqcontrols/KQVideoTrackBar.h"
#include "player/PlayerFrame.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/VideoWindowHost.h"

namespace playertest {
namespace {

class PlayerFrameTest : public PlayerFrameFixture {};

TEST_F(PlayerFrameTest, TheFrameIsLaidOutWithItsPlayerOnTheView) {
    EXPECT_EQ(frame->Parent(), host.get());
    EXPECT_EQ(frame->Width(), 689);
    EXPECT_EQ(frame->Height(), 426);
    EXPECT_FALSE(frame->imgFrame->Visible());
    EXPECT_EQ(frame->pnlPlayerBar->Height(), 36);
    EXPECT_EQ(frame->pnlPlayerBar->Align(), alBottom);
    // The view fills the panel inside its margin of 6, above the bar.
    EXPECT_EQ(frame->pnlPlayView->Width(), 689 - 12);
    EXPECT_EQ(frame->pnlPlayView->Height(), 426 - 12 - 36);
    EXPECT_GT(frame->vtbPlayer->ClientWidth(), 0);
    EXPECT_EQ(frame->vtbPlayer->Max(), frame->vtbPlayer->ClientWidth());
    EXPECT_EQ(frame->vtbVolume->Max(), 100);
    EXPECT_EQ(frame->vtbVolume->Position(), 50);
    EXPECT_FALSE(frame->btnVolume->Enabled());
    EXPECT_EQ(frame->btnVolume->SkinName(), QStringLiteral("ImgVolumeSign"));
    EXPECT_NE(frame->btnVolume->Part(), nullptr);
    EXPECT_EQ(frame->lblDisplay->Caption(), QStringLiteral("00:00:00 / 00:00:00"));
    EXPECT_EQ(frame->btnStop->Hint(), QStringLiteral("Stop"));
    EXPECT_EQ(frame->btnFullScreen->SkinName(), QStringLiteral("BtnFullScreen"));
    EXPECT_EQ(frame->btnFullScreen->Hint(), QStringLiteral("Full Screen"));
    ASSERT_NE(frame->MediaPlayer(), nullptr);
    EXPECT_TRUE(frame->MediaPlayer()->DblClickFullScreen());
    ASSERT_NE(engine->view, nullptr);
    EXPECT_EQ(engine->view->Parent(), frame->pnlPlayView);
}

TEST_F(PlayerFrameTest, OpeningWithBothStreamsAbsentFailsAndLeavesThePlayerAsItWas) {
    Open(10.0);
    frame->Play();
    IMediaStream* video = engine->videoInput.Get();
    EXPECT_FALSE(frame->OpenStreams(nullptr, nullptr));
    EXPECT_EQ(engine->state, PLAYER_STATE_PLAYING);
    EXPECT_EQ(engine->videoInput.Get(), video);
    EXPECT_EQ(frame->btnPlay->Tag(), 1);
}

TEST_F(PlayerFrameTest, OpeningStopsPlayDropsStaleReportsAndShowsTheWholeLength) {
    frame->vtbVolume->SetPosition(80);
    Open(3.0);
    frame->Play();
    Report(2.0);  // posted, not yet delivered
    engine->duration = 65.0;
    ASSERT_TRUE(frame->OpenStreams(TestVideo().Get(), nullptr));
    Deliver();
    EXPECT_EQ(engine->state, PLAYER_STATE_STOPPED);
    EXPECT_EQ(frame->Duration(), 65.0);
    EXPECT_EQ(engine->rangeStart, 0.0);
    EXPECT_EQ(engine->rangeStop, 65.0);
    EXPECT_EQ(frame->lblDisplay->Caption(), QStringLiteral("00:00:00 / 00:01:05"));
    EXPECT_EQ(frame->vtbVolume->Position(), frame->MediaPlayer()->GetVolume());
    EXPECT_EQ(frame->btnPlay->Tag(), 0);
}

TEST_F(PlayerFrameTest, ThePlayButtonShowsPlayOrPauseAsThePlayerGoes) {
    struct Look {
        qintptr tag;
        const char* skin;
        const char* hint;
    };
    const Look play{0, "BtnPlay", "Play"};
    const Look pause{1, "BtnPause", "Pause"};
    const auto expectLook = [this](const Look& look, int line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(frame->btnPlay->Tag(), look.tag);
        EXPECT_EQ(frame->btnPlay->SkinName(), QLatin1String(look.skin));
        EXPECT_EQ(frame->btnPlay->Hint(), QLatin1String(look.hint));
    };
    expectLook(play, __LINE__);
    // Nothing to play: the button keeps its play look.
    frame->btnPlayClick(frame->btnPlay);
    expectLook(play, __LINE__);

    Open(10.0);
    frame->vtbVolume->SetPosition(35);
    frame->btnPlayClick(frame->btnPlay);
    expectLook(pause, __LINE__);
    EXPECT_EQ(engine->state, PLAYER_STATE_PLAYING);
    EXPECT_EQ(frame->MediaPlayer()->GetVolume(), 35);
    frame->btnPlayClick(frame->btnPlay);
    expectLook(play, __LINE__);
    EXPECT_EQ(engine->state, PLAYER_STATE_PAUSED);
    // From pause, play resumes rather than starting anew.
    frame->btnPlayClick(frame->btnPlay);
    expectLook(pause, __LINE__);
    EXPECT_EQ(engine->state, PLAYER_STATE_PLAYING);
    EXPECT_EQ(Plays(), 1);

    Report(4.0);
    Deliver();
    engine->seeks.clear();
    frame->btnStopClick(frame->btnStop);
    expectLook(play, __LINE__);
    EXPECT_EQ(engine->state, PLAYER_STATE_PAUSED);
    EXPECT_EQ(engine->seeks, std::vector<double>{0.0});
    EXPECT_EQ(frame->vtbPlayer->Position(), 0);

    // The looks follow a language change.
    frame->btnPlayClick(frame->btnPlay);
    ASSERT_TRUE(SelectLanguage(QStringLiteral("DEU")));
    TranslateFrame(frame);
    EXPECT_EQ(frame->btnPlay->Hint(), GetLangText(QStringLiteral("INF_Pause")));
    EXPECT_EQ(frame->btnFullScreen->Hint(), GetLangText(QStringLiteral("INF_FullScreen")));
    EXPECT_EQ(frame->btnFullScreen->Hint(), QStringLiteral("Vollbild"));
}

TEST_F(PlayerFrameTest, SpaceInTheViewPlaysOrPausesOnlyWithALength) {
    frame->MediaPlayer()->OnSpace(frame->MediaPlayer());
    EXPECT_EQ(frame->btnPlay->Tag(), 0);
    Open(5.0);
    frame->MediaPlayer()->OnSpace(frame->MediaPlayer());
    EXPECT_EQ(engine->state, PLAYER_STATE_PLAYING);
    frame->MediaPlayer()->OnSpace(frame->MediaPlayer());
    EXPECT_EQ(engine->state, PLAYER_STATE_PAUSED);
}

TEST_F(PlayerFrameTest, ReportsMoveTheBarWithoutSeekingAndReachTheOwner) {
    struct Heard {
        TObject* sender;
        double position;
        double duration;
    };
    std::vector<Heard> heard;
    struct Listener {
        std::vector<Heard>* heard;
        void Position(TObject* sender, double position, double duration) {
            heard->push_back({sender, position, duration});
        }
    } listener{&heard};
    frame->OnPlayerPosition = TPlayerPositionEvent(&listener, &Listener::Position);
    Open(8.0);
    frame->Play();
    engine->seeks.clear();
    const int maximum = frame->vtbPlayer->Max();
    Report(2.0);
    Deliver();
    EXPECT_EQ(frame->vtbPlayer->Position(), int(std::nearbyint(2.0 * maximum / 8.0)));
    EXPECT_EQ(frame->lblDisplay->Caption(), QStringLiteral("00:00:02 / 00:00:08"));
    EXPECT_TRUE(engine->seeks.empty());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].sender, frame->MediaPlayer());
    EXPECT_EQ(heard[0].position, 2.0);
    EXPECT_EQ(heard[0].duration, 8.0);

    // A length of 0 puts the bar at its start.
    engine->duration = 0.0;
    frame->MediaPlayer()->GetDuration();
    Report(1.0);
    Deliver();
    EXPECT_EQ(frame->vtbPlayer->Position(), 0);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(PlayerFrameTest, MovingTheBarSeeksOnlyWhileThePlayerDoesNotPlay) {
    Open(20.0);
    const int maximum = frame->vtbPlayer->Max();
    frame->vtbPlayer->SetPosition(maximum / 2);
    ASSERT_EQ(engine->seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(engine->seeks[0], (maximum / 2) * 20.0 / maximum);
    // Stopped, the seek reported at once and the report put the bar there.
    EXPECT_EQ(frame->vtbPlayer->Position(), int(std::nearbyint(engine->seeks[0] * maximum / 20.0)));

    frame->Play();
    engine->seeks.clear();
    frame->vtbPlayer->SetPosition(maximum / 4);
    EXPECT_TRUE(engine->seeks.empty());
    EXPECT_EQ(frame->vtbPlayer->Position(), maximum / 4);
}

TEST_F(PlayerFrameTest, DraggingWhilePlayingPausesSeeksAsTheThumbMovesAndResumes) {
    Open(20.0);
    frame->Play();
    engine->seeks.clear();
    TKQVideoTrackBar* bar = frame->vtbPlayer;
    QWidget* surface = frame->pnlProgressBack;
    const QPoint origin(bar->Left(), bar->Top() + bar->Height() / 2);
    const int from = bar->Width() / 4;
    const int to = bar->Width() / 2;
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, origin + QPoint(from, 0));
    EXPECT_TRUE(frame->Dragging());
    EXPECT_EQ(engine->state, PLAYER_STATE_PAUSED);
    EXPECT_EQ(engine->seeks.size(), 1u);
    QTest::mouseMove(surface, origin + QPoint(to, 0));
    ASSERT_EQ(engine->seeks.size(), 2u);
    EXPECT_DOUBLE_EQ(engine->seeks[1], bar->PositionAtX(to) * 20.0 / bar->Max());
    // Paused, the engine reports the frame it sought and the thumb follows.
    Report(engine->seeks[1]);
    Deliver();
    EXPECT_EQ(bar->Position(), int(std::nearbyint(engine->seeks[1] * bar->Max() / 20.0)));
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, origin + QPoint(to, 0));
    EXPECT_FALSE(frame->Dragging());
    EXPECT_EQ(engine->state, PLAYER_STATE_PLAYING);

    // A drag of a paused player leaves it paused.
    frame->Pause();
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, origin + QPoint(from, 0));
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, origin + QPoint(from, 0));
    EXPECT_EQ(engine->state, PLAYER_STATE_PAUSED);
}

TEST_F(PlayerFrameTest, ABarWithoutWidthSeeksNowhere) {
    Open(20.0);
    frame->vtbPlayer->SetMax(0);
    engine->seeks.clear();
    TKQVideoTrackBar* bar = frame->vtbPlayer;
    const QPoint point(bar->Left() + bar->Width() / 2, bar->Top() + bar->Height() / 2);
    QTest::mousePress(frame->pnlProgressBack, Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(frame->pnlProgressBack, Qt::LeftButton, Qt::NoModifier, point);
    EXPECT_TRUE(engine->seeks.empty());
    EXPECT_EQ(bar->Position(), 0);
}

TEST_F(PlayerFrameTest, TheVolumeBarSetsTheVolumeAndSaysItInItsHint) {
    Open(5.0);
    frame->vtbVolume->SetPosition(30);
    EXPECT_EQ(frame->MediaPlayer()->GetVolume(), 30);
    EXPECT_EQ(frame->vtbVolume->Hint(), QStringLiteral("Volume: 30%"));
    ASSERT_TRUE(SelectLanguage(QStringLiteral("DEU")));
    frame->vtbVolume->SetPosition(0);
    EXPECT_EQ(frame->vtbVolume->Hint(), QStringLiteral("Lautstärke: 0%"));
}

TEST_F(PlayerFrameTest, WithoutAParentPlayStopsAtItsEnd) {
    Open(5.0);
    frame->SetParent(nullptr);
    frame->Play();
    Report(5.0);
    End();
    Deliver();
    EXPECT_FALSE(frame->ReplayPending());
    EXPECT_EQ(frame->btnPlay->Tag(), 0);
    EXPECT_EQ(engine->seeks.back(), 0.0);
    EXPECT_EQ(frame->vtbPlayer->Position(), 0);
    EXPECT_EQ(Plays(), 1);
}

TEST_F(PlayerFrameTest, ElsewhereThePreviewPlaysAgainAfterAShortPause) {
    Open(5.0);
    frame->Play();
    End();
    Deliver();
    EXPECT_TRUE(frame->ReplayPending());
    EXPECT_EQ(Plays(), 1);
    EXPECT_TRUE(RunUntil([this] { return Plays() == 2; }));
    EXPECT_EQ(engine->state, PLAYER_STATE_PLAYING);
    EXPECT_EQ(frame->btnPlay->Tag(), 1);
}

TEST_F(PlayerFrameTest, APlayAgainThatFailsShowsPlay) {
    Open(5.0);
    frame->Play();
    engine->failing = true;
    End();
    Deliver();
    EXPECT_TRUE(RunUntil([this] { return !frame->ReplayPending(); }));
    EXPECT_EQ(engine->state, PLAYER_STATE_STOPPED);
    EXPECT_EQ(frame->btnPlay->Tag(), 0);
    EXPECT_EQ(frame->btnPlay->SkinName(), QStringLiteral("BtnPlay"));
}

TEST_F(PlayerFrameTest, StopPauseOpeningAndDestructionCancelThePlayAgain) {
    struct Case {
        const char* name;
        void (*act)(PlayerFrameTest&);
    };
    const Case cases[] = {
        {"stop", [](PlayerFrameTest& t) { t.frame->Stop(); }},
        {"pause", [](PlayerFrameTest& t) { t.frame->Pause(); }},
        {"open", [](PlayerFrameTest& t) { t.Open(6.0); }},
        {"destroy", [](PlayerFrameTest& t) { delete t.frame.data(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Remake();
        Open(5.0);
        frame->Play();
        End();
        Deliver();
        ASSERT_TRUE(frame->ReplayPending());
        const int plays = Plays();
        c.act(*this);
        if (frame) {
            EXPECT_FALSE(frame->ReplayPending());
        }
        QTest::qWait(3 * TfraPlayer::kReplayDelayMs);
        EXPECT_EQ(Plays(), plays);
    }
}

TEST_F(PlayerFrameTest, OverTheEngineItselfThePreviewReportsAndPlaysAgainAfterItsEnd) {
    setenv("QUELLARY_AUDIO", "null", 1);
    TVideoWindowHost windowHost;
    SetFactorionWindowHost(&windowHost);
    TForm realHost(nullptr);
    realHost.SetBounds(0, 0, 720, 460);
    realHost.Show();
    struct Listener {
        double last = 0.0;
        int reports = 0;
        void Position(TObject*, double position, double) {
            last = position;
            ++reports;
        }
    } listener;
    // No engine given: the object factory makes its own.
    QPointer<TfraPlayer> real = MakeFrameOn(&realHost, nullptr);
    real->OnPlayerPosition = TPlayerPositionEvent(&listener, &Listener::Position);
    ComPtr<CTestStream> video = CTestStream::Planar(64, 36, 10, 25.0, [](INT frame, INT, INT) {
        return Yuv{BYTE(16 + frame * 20), 128, 128};
    });
    EXPECT_TRUE(real->OpenStreams(video.Get(), nullptr));
    EXPECT_NEAR(real->Duration(), 0.4, 0.05);
    real->Play();
    EXPECT_EQ(real->btnPlay->Tag(), 1);
    EXPECT_TRUE(RunUntil([&] { return real->ReplayPending(); }));
    EXPECT_GT(listener.reports, 0);
    EXPECT_GT(real->vtbPlayer->Position(), 0);
    // After the pause the preview plays again from the start.
    EXPECT_TRUE(
        RunUntil([&] { return !real->ReplayPending() && real->MediaPlayer()->IsPlaying(); }));
    real->Stop();
    EXPECT_FALSE(real->MediaPlayer()->IsPlaying());
    EXPECT_EQ(real->vtbPlayer->Position(), 0);
    delete real.data();
    SetFactorionWindowHost(nullptr);
    unsetenv("QUELLARY_AUDIO");
}

// The clock of the skin's fades, moved by hand.
std::uint64_t g_fadeNow = 100000;
std::uint64_t FadeNow() {
    return g_fadeNow;
}

// A frame over the engine itself, shown, whose play button is looked at as a person sees it:
// the window's picture, as the last paint left it.
class PlayButtonTest : public PlayerFrameFixture {
protected:
    PlayButtonTest() {
        setenv("QUELLARY_AUDIO", "null", 1);
        SetSkinTickSource(&FadeNow);
        SetFactorionWindowHost(&windowHost);
        shownHost = std::make_unique<TForm>(nullptr);
        shownHost->SetBounds(0, 0, 720, 460);
        shownHost->Show();
        // No engine given: the object factory makes its own.
        real = MakeFrameOn(shownHost.get(), nullptr);
        // Two seconds: long enough to look at the button between the steps of play.
        ComPtr<CTestStream> video = CTestStream::Planar(64, 36, 50, 25.0, [](INT frame, INT, INT) {
            return Yuv{BYTE(16 + frame * 4), 128, 128};
        });
        EXPECT_TRUE(real->OpenStreams(video.Get(), nullptr));
        Settle();
        // The two looks, each drawn at rest by the button itself.
        looks[0] = ButtonPicture();
        real->btnPlay->SetSkinName(QStringLiteral("BtnPause"));
        Settle();
        looks[1] = ButtonPicture();
        real->btnPlay->SetSkinName(QStringLiteral("BtnPlay"));
        Settle();
    }
    ~PlayButtonTest() override {
        delete real.data();
        shownHost.reset();
        SetFactorionWindowHost(nullptr);
        FreeAnimatorClock();
        SetSkinTickSource(nullptr);
        unsetenv("QUELLARY_AUDIO");
    }

    // Runs the fades `steps` clock ticks on, painting after each.
    static void Fade(int steps) {
        for (int i = 0; i < steps; ++i) {
            g_fadeNow += 100;
            if (TSkinAnimatorClock* clock = AnimatorClock()) clock->Tick();
            Deliver();
        }
    }
    // Lets every fade end and the window paint.
    static void Settle() { Fade(20); }

    QImage ButtonPicture() const {
        const QPixmap window = QGuiApplication::primaryScreen()->grabWindow(shownHost->winId());
        TControl* button = real->btnPlay;
        const QRect place(button->ClientToScreen(QPoint(0, 0)) - shownHost->mapToGlobal(QPoint()),
                          QSize(button->Width(), button->Height()));
        return window.toImage().copy(place).convertToFormat(QImage::Format_RGB32);
    }
    // The look the button shows: 0 play, 1 pause, -1 neither.
    int ShownLook() const {
        const QImage shown = ButtonPicture();
        for (int look = 0; look < 2; ++look)
            if (shown == looks[look]) return look;
        return -1;
    }
    // The button's look, tag and the player's state agree.
    void ExpectFollows(const char* path) const {
        SCOPED_TRACE(path);
        const bool playing = real->MediaPlayer()->IsPlaying();
        EXPECT_EQ(ShownLook(), playing ? 1 : 0);
        EXPECT_EQ(real->btnPlay->Tag(), playing ? 1 : 0);
    }
    // The mouse comes onto the control, clicks it and goes away: its hover fades out.
    // The window paints after each step, as it does between a person's moves.
    static void Click(TControl* control) {
        control->Perform(CM_MOUSEENTER, 0, 0);
        Fade(TSkinFadeAnimator::kFadeInSteps);
        control->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        Deliver();
        control->Perform(WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        Deliver();
        control->Perform(CM_MOUSELEAVE, 0, 0);
        Deliver();
    }

    TVideoWindowHost windowHost;
    std::unique_ptr<TForm> shownHost;
    QPointer<TfraPlayer> real;
    QImage looks[2];
};

TEST_F(PlayButtonTest, TheButtonShowsThePlayersStateOnEveryPathAndAClickDoesWhatItShows) {
    ASSERT_NE(looks[0], looks[1]);
    ExpectFollows("opened");
    // Play, and Stop clicked while the play button's hover still fades out.
    Click(real->btnPlay);
    Fade(2);
    ASSERT_TRUE(real->MediaPlayer()->IsPlaying());
    Click(real->btnStop);
    Settle();
    ExpectFollows("stop");
    EXPECT_FALSE(real->MediaPlayer()->IsPlaying());
    // It shows Play, so a click plays; then it shows Pause, so a click pauses.
    Click(real->btnPlay);
    Settle();
    ExpectFollows("play");
    EXPECT_TRUE(real->MediaPlayer()->IsPlaying());
    Click(real->btnPlay);
    Settle();
    ExpectFollows("pause");
    EXPECT_TRUE(real->MediaPlayer()->IsPaused());
    // A seek of the paused player (the position bar moved) leaves it paused.
    real->vtbPlayer->SetPosition(real->vtbPlayer->Max() / 2);
    Settle();
    ExpectFollows("seek");
    // Space in the view pauses while the button's hover fades out.
    Click(real->btnPlay);
    Fade(2);
    real->MediaPlayer()->OnSpace(real->MediaPlayer());
    Settle();
    ExpectFollows("space");
    EXPECT_TRUE(real->MediaPlayer()->IsPaused());
    // Played to its end, the preview plays again and the button shows Pause.
    Click(real->btnPlay);
    Settle();
    EXPECT_TRUE(RunUntil([this] { return real->ReplayPending(); }));
    EXPECT_TRUE(
        RunUntil([this] { return !real->ReplayPending() && real->MediaPlayer()->IsPlaying(); }));
    Deliver();
    ExpectFollows("end");
}

}  // namespace
}  // namespace playertest
