// The splash window: the program's picture with its version and rights lines, shown while the
// main window is being built. It has no border, is centred on the screen and is shaped to a
// rectangle with slightly rounded corners; while it exists the screen shows the hourglass.
#pragma once

#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQSkinImage.h"

class TfrmSplash : public TSkinForm {
    Q_OBJECT
public:
    explicit TfrmSplash(TComponent* owner);

    // The handler the form file names: shapes and translates the window and fills in the
    // version ("INF_Version" followed by the short version) and the rights line.
    void SkinFormCreate(TObject* sender);

    TKQSkinImage* imgSplash = nullptr;
    TKQLabel* lblVersion = nullptr;
    TKQLabel* lblCopyright = nullptr;
};

// Makes the splash window (owned by the application), sets the hourglass, shows the window and
// paints it at once.
void ShowSplash();
// Frees the splash window when it exists and puts the screen's cursor back.
void FreeSplash();
// The splash window while it exists, else null.
TfrmSplash* SplashWindow();
