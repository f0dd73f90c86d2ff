// The Ctrl key held down or let go where the program reads the live keyboard state: on an X
// server (the xcb platform) the server's own keyboard, through its XTest extension. On other
// platforms the state follows the modifiers of the input events themselves, so nothing is
// needed there.
#pragma once

// Presses (true) or releases (false) Ctrl at the X server; true when done or not needed, false
// on an X server the tool cannot reach this way.
bool HoldControlKey(bool down);
