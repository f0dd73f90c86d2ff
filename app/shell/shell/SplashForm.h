// The splash window: the program's picture with its version and rights lines, shown while the
// main window is being built. It has no border, is centred on the screen and is shaped to a
// rectangle with slightly rounded corners; while it exists the screen shows the hourglass.
//
// The window system draws a window only once it has mapped and exposed it, which it reports
// through the event loop; the main window is built without one. So showing the splash waits, a
// bounded time and taking no user input, until the splash has painted itself.
#pragma once

#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQSkinImage.h"

class QEventLoop;

class TfrmSplash : public TSkinForm {
    Q_OBJECT
public:
    // The longest wait for the window system to let the splash paint.
    static constexpr int kPaintWaitMs = 1000;

    explicit TfrmSplash(TComponent* owner);

    // The handler the form file names: shapes and translates the window and fills in the
    // version ("INF_Version" followed by the short version) and the rights line.
    void SkinFormCreate(TObject* sender);
    // Shows the window and handles the window system's events (no user input, no sockets)
    // until it has painted itself, at most kPaintWaitMs.
    void ShowPainted();
    bool Painted() const { return m_painted; }

    TKQSkinImage* imgSplash = nullptr;
    TKQLabel* lblVersion = nullptr;
    TKQLabel* lblCopyright = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_painted = false;
    // The wait of ShowPainted while it runs.
    QEventLoop* m_paintWait = nullptr;
};

// Makes the splash window (owned by the application), sets the hourglass, shows the window and
// paints it at once.
void ShowSplash();
// Frees the splash window when it exists and puts the screen's cursor back.
void FreeSplash();
// The splash window while it exists, else null.
TfrmSplash* SplashWindow();
