// What the X11 desktop offers the forms: a window manager that keeps window states (maximize)
// and a compositor that blends windows (fades, per-pixel alpha). Both answer false on other
// platforms (offscreen, where the forms lay out and animate everything themselves).
#pragma once

// An EWMH window manager runs (the root window names its supporting window).
bool WindowManagerRunning();
// A compositing manager owns the _NET_WM_CM_S<n> selection of the default screen.
bool CompositorRunning();
