// The pieces that connect the user interface to the desktop: the web page control (WebBrowser.h),
// the files of a drop from outside the program, and key replay into the focused window.
#pragma once

#include <QString>
#include <QStringList>

#include "vcl/DragDrop.h"
#include "web/WebBrowser.h"

// Adds the full path of every dropped file to `files` in drop order, finishes the drop and
// answers the number of names. A null handle gives 0.
int GetDropFiles(HDROP drop, QStringList& files);

// Replays a key script into the program's focused window as key events: sent one by one when
// `wait` is set, else posted. Answers false when a "{" has no "}" (the rest is not sent).
//
//   + ^ %      Shift, Ctrl, Alt down for the next key (or group)
//   ( )        a group: the held modifiers stay down for every key in it
//   ~          Enter
//   {NAME n}   a named key pressed n times; {x} the character x ({{} and {}} the braces)
//   other      the key that types the character
//
// {NUMLOCK} sends nothing: it flips the Num Lock state GetKeyState reports. A character no key
// types ("Invalid KeyName") and an unknown name ("Invalid Key Name", skipped) are reported in a
// message box titled "SendKeys"; so is a missing "}" ("No Close").
bool SendKeys(const QString& script, bool wait);
