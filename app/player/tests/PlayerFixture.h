// A player wrapper over the fake engine, its view on a panel of a shown form, and a recorder of
// the wrapper's and the crop object's events.
#pragma once

#include <QCoreApplication>
#include <memory>
#include <vector>

#include "AppFixture.h"
#include "FakeEngine.h"
#include "TestStream.h"
#include "player/MediaPlayer.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

// The handlers keep a pointer to this object, so it must outlive the player or at least its last
// event.
struct PlayerEvents {
    struct Report {
        double position;
        double duration;
    };
    std::vector<Report> positions;
    std::vector<Report> ends;
    int fullScreenChanges = 0;
    int spaces = 0;
    int cropBegins = 0;
    int cropChanges = 0;
    int cropChangings = 0;
    int cropEnds = 0;

    void Position(TObject*, double position, double duration) {
        positions.push_back({position, duration});
    }
    void End(TObject*, double position, double duration) { ends.push_back({position, duration}); }
    void FullScreenChanged(TObject*) { ++fullScreenChanges; }
    void Space(TObject*) { ++spaces; }
    void CropBegin(TObject*) { ++cropBegins; }
    void CropChange(TObject*) { ++cropChanges; }
    void CropChanging(TObject*) { ++cropChangings; }
    void CropEnd(TObject*) { ++cropEnds; }

    // Left to each test to call, because a player without OnPosition ignores reports, which is a
    // case of its own. Events from before the call, such as those of the player's creation, are
    // not counted.
    void Listen(TMediaPlayer& player) {
        player.OnPosition = TPlayerPositionEvent(this, &PlayerEvents::Position);
        player.OnEnd = TPlayerPositionEvent(this, &PlayerEvents::End);
        player.OnFullScreenChanged = TNotifyEvent(this, &PlayerEvents::FullScreenChanged);
        player.OnSpace = TNotifyEvent(this, &PlayerEvents::Space);
        TMPVCroper& croper = *player.Croper();
        croper.OnCropBegin = TNotifyEvent(this, &PlayerEvents::CropBegin);
        croper.OnCropChange = TNotifyEvent(this, &PlayerEvents::CropChange);
        croper.OnCropChanging = TNotifyEvent(this, &PlayerEvents::CropChanging);
        croper.OnCropEnd = TNotifyEvent(this, &PlayerEvents::CropEnd);
    }
};

class PlayerTest : public vcltest::AppTest {
protected:
    static constexpr int kViewWidth = 640;
    static constexpr int kViewHeight = 360;

    void SetUp() override {
        // The factory and Next() must both be set before the player is made, since its constructor
        // asks for the engine.
        TMediaPlayer::SetObjectFactory(&FakeEngine::Create);
        engine = ComPtr<FakeEngine>(new FakeEngine());
        FakeEngine::Next() = engine.Get();
        // Has no owner, so TearDown deletes it; the panel belongs to the form and goes with it.
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 800, 600);
        panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(0, 0, kViewWidth, kViewHeight);
        form->Show();
        player = std::make_unique<TMediaPlayer>(Rect(0, 0, kViewWidth, kViewHeight), panel);
        // The player holds its engine by now. Cleared so that another player made in the test
        // would not share it.
        FakeEngine::Next() = nullptr;
    }

    void TearDown() override {
        // The player goes first, while its engine, panel and event recorder still exist. Left to
        // the members' own destruction, `events` would go before the player, being declared after
        // it.
        player.reset();
        // Drops the fixture's reference before the form is deleted, so the engine can delete the
        // view while the panel is still there.
        engine.Reset();
        delete form;
        TMediaPlayer::SetObjectFactory(nullptr);
    }

    // A one-frame video stream of the coded size with the display aspect x:y.
    static ComPtr<CTestStream> Video(int width, int height, int aspectX = 0, int aspectY = 0) {
        ComPtr<CTestStream> stream = CTestStream::Planar(width, height, 1, 25.0, [](INT, INT, INT) {
            // Black in video range: luma 16, both colour parts at their middle, 128.
            return Yuv{16, 128, 128};
        });
        stream->Description().VideoInfo.xratio = aspectX;
        stream->Description().VideoInfo.yratio = aspectY;
        return stream;
    }

    // Delivers the messages posted so far.
    static void DeliverPosted() {
        // Posted events are delivered first, then whatever else waits, such as events from the
        // window system. Neither call waits for events still to come.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Needs a live player; a test that resets it takes this pointer beforehand.
    TControl* View() const { return FindControl(player->ViewHandle()); }

    // A reference of the fixture's own, so the log and the view can be looked at after the player
    // is destroyed.
    ComPtr<FakeEngine> engine;
    TForm* form = nullptr;
    TPanel* panel = nullptr;
    std::unique_ptr<TMediaPlayer> player;
    PlayerEvents events;
};
