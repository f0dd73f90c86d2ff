// What the X11 desktop offers the forms: a window manager that keeps window states (maximize,
// minimize) and a compositor that blends windows (fades, per-pixel alpha). WindowManagerRunning
// and CompositorRunning answer false on other platforms (offscreen, where the forms lay out and
// animate everything themselves).
#pragma once

// An EWMH window manager runs (the root window names its supporting window, which names itself).
bool WindowManagerRunning();
// A window asked to minimize or maximize takes that state: a window manager iconifies or
// maximizes it, or the platform is not X11 and keeps the state itself (offscreen). False on an X
// server without a window manager, where nobody does and the window would stay as it was, marked
// minimized or maximized.
bool WindowStatesKept();
// Whether the window manager has the X11 top-level window `window` maximised (both maximised
// states in its _NET_WM_STATE); false off X11.
bool ManagerMaximized(unsigned long window);
// A compositing manager owns the _NET_WM_CM_S<n> selection of the default screen.
bool CompositorRunning();
