// What the frame's tests share: the default skin as the program preloads it, the shipped
// languages with English current, a host form and a frame on it whose player runs on the fake
// engine, with helpers that open streams and play the engine's part (reports, the end of play).
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <algorithm>
#include <memory>

#include "AppFixture.h"
#include "FakeEngine.h"
#include "TestStream.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/LanguageMgr.h"
#include "player/PlayerFrame.h"
#include "vcl/Forms.h"

namespace playertest {

// A frame of `owner`, its window made, whose player runs on `engine`.
inline TfraPlayer* MakeFrameOn(TComponent* owner, FakeEngine* engine) {
    FakeEngine::Next() = engine;
    TfraPlayer* frame = CreateSkinned<TfraPlayer>(owner);
    frame->HandleNeeded();
    FakeEngine::Next() = nullptr;
    return frame;
}

// A short video stream and a sound stream for OpenStreams.
inline ComPtr<CTestStream> TestVideo() {
    return CTestStream::Planar(64, 36, 1, 25.0, [](INT, INT, INT) { return Yuv{16, 128, 128}; });
}
inline ComPtr<CTestStream> TestSound() {
    return CTestStream::Sound(48000, 2, 480, 1, [](INT, INT) { return std::int16_t(0); });
}

class PlayerFrameFixture : public vcltest::AppTest {
protected:
    PlayerFrameFixture() {
        TKQSkinEngine& skin = *SkinEngine();
        skin.SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("SkinForm.xml"),
                             QStringLiteral("Player.xml")});
        skin.SetSkinFolder(QDir(QStringLiteral(SKIN_FOLDER)).absolutePath());
        skin.Reload();
        EXPECT_GE(LoadLanguages(QStringLiteral(LANGUAGE_FOLDER "/*.xml")), 2);
        EXPECT_TRUE(SelectLanguage(QStringLiteral("ENG")));
        previousFactory = TMediaPlayer::SetObjectFactory(&FakeEngine::Create);
        host = std::make_unique<TForm>(nullptr);
        host->SetBounds(0, 0, 720, 460);
        Remake();
    }
    ~PlayerFrameFixture() override {
        delete frame.data();
        host.reset();
        TMediaPlayer::SetObjectFactory(previousFactory);
    }

public:
    // A new frame on the host over a new engine.
    void Remake() {
        delete frame.data();
        engine = ComPtr<FakeEngine>(new FakeEngine());
        frame = MakeFrameOn(host.get(), engine.Get());
        // The wrapper's own play and stop while it was made are not the frame's.
        engine->calls.clear();
    }
    // Opens a video and a sound stream that last `seconds`.
    void Open(double seconds) {
        engine->duration = seconds;
        ASSERT_TRUE(frame->OpenStreams(TestVideo().Get(), TestSound().Get()));
    }
    // The engine's part: a position report, and the end of play (stopped, then reported).
    void Report(double seconds) { engine->Report(PLAYER_REPORT_POSITION, seconds); }
    void End() {
        engine->state = PLAYER_STATE_STOPPED;
        engine->Report(PLAYER_REPORT_END, engine->duration);
    }
    int Plays() const {
        return int(std::count(engine->calls.begin(), engine->calls.end(), "Play"));
    }
    // Delivers the reports the engine posted.
    static void Deliver() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    TMediaPlayer::TObjectFactory previousFactory = nullptr;
    ComPtr<FakeEngine> engine;
    std::unique_ptr<TForm> host;
    QPointer<TfraPlayer> frame;
};

}  // namespace playertest
