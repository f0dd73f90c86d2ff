// The control gallery's scripts: the widget gallery's language (GalleryScript.h) with commands of
// its own for input and properties. Points are NAME's centre moved by DX, DY (client
// coordinates of the form):
//
//   key NAME KEYS            NAME takes the focus (when it can), then KEYS go to the form's
//                            window: a key with modifiers ("Return", "Ctrl+Return", "Alt+c",
//                            "Escape", "Space", "Up", "F4" ...) or else a text typed character
//                            by character
//   press NAME [DX DY]       the left button goes down at the point (a control that keeps the
//                            press until the button comes up, as a scroll bar's thumb does,
//                            gets the lines that follow while it waits; a script must then
//                            release the button)
//   release NAME [DX DY]     the left button goes up at the point
//   move NAME DX DY          the mouse moves to the point (a pressed button stays held)
//   hold NAME MS [DX DY]     pressed at the point for MS milliseconds of the event loop, released
//   set NAME Prop=Value...   published properties set by path (OnClick=log: logging clicks)
//   get NAME Prop...         published properties logged by path
//   deactivate               the application loses the activation
//   fill NAME N              a list's items or a memo's lines become N numbered texts; a theme
//                            board gets N cells with generated thumbnails and a text button
//   parts NAME               the geometry of NAME's bars or track logged (ControlRunner.h)
//   layout NAME              a theme board's metrics and shown cells logged (ControlRunner.h)
//
// Every other line is a widget gallery line.
#pragma once

#include <QString>
#include <Qt>
#include <optional>
#include <vector>

#include "GalleryScript.h"

enum class TControlVerb {
    Gallery,  // a widget gallery line
    Key,
    Press,
    Release,
    Move,
    Hold,
    Set,
    Get,
    Deactivate,
    Fill,
    Parts,
    Layout,
};

struct TControlCommand {
    TControlVerb Verb = TControlVerb::Gallery;
    // The line's words as the widget gallery reads them (for Gallery lines its own command).
    TScriptCommand Words;
};

// One keyboard key and the modifiers held.
struct TKeyStroke {
    Qt::Key Key = Qt::Key_unknown;
    Qt::KeyboardModifiers Modifiers;
};
// The key a KEYS word names: modifiers (Ctrl, Alt, Shift, Meta) joined by '+' to a named key or
// to one character ("Alt+c"), or a named key alone ("Return"); none for a word that is a text.
std::optional<TKeyStroke> ParseKeyStroke(const QString& word);

// The command of one line; none for a blank line or a comment. Raises EScriptError "line N: ..."
// for an unknown command, missing or extra words, a bad number.
std::optional<TControlCommand> ParseControlLine(const QString& line, int lineNumber);
// Every command of a script, lines numbered from 1; stops at the first bad line.
std::vector<TControlCommand> ParseControlScript(const QString& text);
