// A player wrapper over the object factory's own engine with the null sound output, its view
// made by the program's window host on a panel of a shown form.
#pragma once

#include <cstdlib>
#include <memory>

#include "AppFixture.h"
#include "factorion/FactorionLoader.h"
#include "player/MediaPlayer.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/VideoWindow.h"
#include "vcl/VideoWindowHost.h"

class RealEngineFixture : public vcltest::AppTest {
protected:
    static constexpr int kViewWidth = 320;
    static constexpr int kViewHeight = 180;

    void SetUp() override {
        setenv("QUELLARY_AUDIO", "null", 1);
        SetFactorionWindowHost(&host);
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
        panel = new TPanel(form);
        panel->SetParent(form);
        panel->SetBounds(0, 0, kViewWidth, kViewHeight);
        form->Show();
        player = std::make_unique<TMediaPlayer>(Rect(0, 0, kViewWidth, kViewHeight), panel);
    }

    void TearDown() override {
        player.reset();
        delete form;
        SetFactorionWindowHost(nullptr);
    }

    TVideoWindowHost host;
    TForm* form = nullptr;
    TPanel* panel = nullptr;
    std::unique_ptr<TMediaPlayer> player;
};
