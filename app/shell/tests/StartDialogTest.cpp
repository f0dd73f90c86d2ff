// The welcome window: the "do not show" box and the task-bar entry at start-up against from the
// menu, its button's caption, the start-up setting written afterwards, its rounded shape, and its
// player: a 640 x 360 view, double-click full screen off once shown, empty without the
// introduction's file (or with one that cannot be played), stopping at the end of play.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <memory>

#include "PlayerFrameFixture.h"
#include "ProgramDialogsFixture.h"
#include "core/Notifications.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQSkinButton.h"
#include "shell/StartForm.h"

namespace shelltest {
namespace {

TEST_F(ProgramDialogsTest, TheWelcomeWindowWritesWhetherItComesBack) {
    struct Case {
        bool atStartup;
        bool tick;
        Qt::Key key;
        bool expectedResult;
        bool expectedShowStart;
    };
    const Case cases[] = {
        {true, false, Qt::Key_Return, true, true},    {true, true, Qt::Key_Return, true, false},
        {true, false, Qt::Key_Escape, false, true},   {false, false, Qt::Key_Return, true, false},
        {false, false, Qt::Key_Escape, false, false},
    };
    for (const Case& c : cases) {
        SetShowStart(true);
        Later([&c] {
            auto* start = ShowingForm<TfrmStart>();
            ASSERT_NE(start, nullptr);
            EXPECT_EQ(start->cbNoShow->Visible(), c.atStartup);
            EXPECT_EQ(start->TaskIcon(), c.atStartup);
            EXPECT_EQ(start->btnOk->Caption(), c.atStartup
                                                   ? QStringLiteral("Skip")
                                                   : GetLangText(QStringLiteral("INF_BtnOK")));
            if (c.tick) start->cbNoShow->SetChecked(true);
            QTest::keyClick(start, c.key);
        });
        EXPECT_EQ(ShowStartDialog(c.atStartup), c.expectedResult) << c.atStartup << c.key;
        EXPECT_EQ(GetShowStart(), c.expectedShowStart) << c.atStartup << c.tick << c.key;
    }
}

// Welcome windows whose players run on the fake engine.
class WelcomePlayerTest : public ProgramDialogsTest {
protected:
    WelcomePlayerTest() { previous = TMediaPlayer::SetObjectFactory(&FakeEngine::Create); }
    ~WelcomePlayerTest() override { TMediaPlayer::SetObjectFactory(previous); }

    // A welcome window, shown, whose player runs on `engine`.
    std::unique_ptr<TfrmStart> ShowWelcome() {
        FakeEngine::Next() = engine.Get();
        std::unique_ptr<TfrmStart> start(CreateSkinned<TfrmStart>(Application));
        start->Show();
        FakeEngine::Next() = nullptr;
        return start;
    }

    ComPtr<FakeEngine> engine{new FakeEngine()};
    TMediaPlayer::TObjectFactory previous = nullptr;
};

TEST_F(WelcomePlayerTest, TheWelcomeWindowHoldsItsPlayerAndIsRounded) {
    std::unique_ptr<TfrmStart> start = ShowWelcome();
    EXPECT_EQ(start->ClientWidth(), 656);
    EXPECT_EQ(start->ClientHeight(), 449);
    EXPECT_EQ(start->SkinName(), QStringLiteral("EditorForm"));
    ASSERT_NE(start->fraPlayer, nullptr);
    EXPECT_EQ(start->fraPlayer->Parent(), start.get());
    EXPECT_EQ(start->fraPlayer->pnlPlayView->Width(), 640);
    EXPECT_EQ(start->fraPlayer->pnlPlayView->Height(), 360);
    EXPECT_LE(start->fraPlayer->Top() + start->fraPlayer->Height(), start->btnOk->Top());
    EXPECT_FALSE(start->btnCancel->Visible());
    EXPECT_TRUE(start->RegionSet());
}

TEST_F(WelcomePlayerTest, TheWelcomePlayerHidesWithoutAPlayableIntroduction) {
    // None at all, then a file of that name that is no video.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present);
        engine = ComPtr<FakeEngine>(new FakeEngine());
        if (present) {
            QFile file(App->ProgramFolder + TfrmStart::kWelcomeFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a video");
        }
        std::unique_ptr<TfrmStart> start = ShowWelcome();
        TMediaPlayer* player = start->fraPlayer->MediaPlayer();
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(RunUntil([&start] { return !start->fraPlayer->Visible(); }));
        EXPECT_FALSE(player->DblClickFullScreen());
        EXPECT_FALSE(player->StreamsOpened());
        EXPECT_EQ(std::count(engine->calls.begin(), engine->calls.end(), "Play"), 1);
        EXPECT_FALSE(start->fraPlayer->Visible()) << "no black player, no idle controls";
        EXPECT_TRUE(start->btnOk->Visible());
    }
}

TEST_F(WelcomePlayerTest, TheWelcomePlayerStopsAtTheEnd) {
    std::unique_ptr<TfrmStart> start = ShowWelcome();
    engine->duration = 4.0;
    ASSERT_TRUE(start->fraPlayer->OpenStreams(playertest::TestVideo().Get(), nullptr));
    start->fraPlayer->Play();
    engine->state = PLAYER_STATE_STOPPED;
    engine->Report(PLAYER_REPORT_END, 4.0);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(start->fraPlayer->ReplayPending());
    EXPECT_EQ(start->fraPlayer->btnPlay->Tag(), 0);
    EXPECT_EQ(engine->seeks.back(), 0.0);
    QTest::qWait(3 * TfraPlayer::kReplayDelayMs);
    EXPECT_EQ(std::count(engine->calls.begin(), engine->calls.end(), "Play"), 2);
}

}  // namespace
}  // namespace shelltest
