// A shown form with a white panel that records the parts of it its paints cover, for tests of
// invalidation and of the window contexts.
#pragma once

#include <QPaintEvent>
#include <QRegion>

#include "vcl/Forms.h"
#include "vcltest/RunLoop.h"

namespace vcltest {

class TPaintedPanel : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    QRegion painted;
    int paints = 0;

    void Forget() {
        painted = QRegion();
        paints = 0;
    }
    // Runs the loop until the panel has painted again.
    bool Painted() {
        return RunLoopUntil([this] { return paints > 0; });
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        painted += event->region();
        ++paints;
        TCustomControl::paintEvent(event);
    }
};

// The form at (100, 50) sized 200 x 150, the 80 x 60 panel at (10, 20) in it, both painted once.
struct TPaintedScene {
    TForm form{nullptr};
    TPaintedPanel* panel = new TPaintedPanel(&form);

    TPaintedScene() {
        form.SetBounds(100, 50, 200, 150);
        panel->SetBounds(10, 20, 80, 60);
        panel->SetColor(clWhite);
        panel->SetParent(&form);
        form.Show();
        panel->Painted();
        panel->Forget();
    }
};

}  // namespace vcltest
