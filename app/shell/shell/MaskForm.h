// TfrmMask: the main window's dimming overlay, a frameless dark grey window (colour 3158064:
// red = green = blue = 48) at 127/255 opacity that covers the main window while a window of its
// own (the welcome dialog) shows above it. The main window owns it, keeps it on its own bounds
// and shows and hides it on WM_SHOWMASK and WM_HIDEMASK.
//
// Only a compositing manager blends a window into what lies below it: without one the overlay
// would be an opaque grey sheet that hides the main window, so it is not shown then.
#pragma once

#include <functional>

#include "vcl/Forms.h"

class TfrmMask : public TForm {
    Q_OBJECT
public:
    // Made with its form file.
    explicit TfrmMask(TComponent* owner);

    // Moves to the window's left and top when they differ, then shows without taking the focus;
    // nothing without a compositor.
    void ShowOver(TCustomForm* window);

    // Whether windows are blended (CompositorRunning); tests put their own answer here.
    std::function<bool()> Compositing;
};
