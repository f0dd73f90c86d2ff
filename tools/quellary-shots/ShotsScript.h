// quellary-shots' scripts: one command per line against the program's main window, words split
// and quoted as the widget gallery splits them (GalleryScript.h); blank lines and lines starting
// with '#' hold none.
//
//   open PATH            the project file handed over as a later start hands it
//                        (WM_OPENPROJECTFILE)
//   action NAME          the main window's action of that name (alMain) runs
//   answer ANSWER        the next message box answers yes, no, cancel or ok without showing
//   file PATH            the next file or folder dialog answers PATH, or `cancel`
//   settings WORDS       the settings dialog opened by actSettings and driven by the words in
//                        their order: lang=ID, period=INDEX, temp=DIR, default, reset; the last
//                        word is ok or cancel
//   recent N             the file menu pops up and its Nth recent project (from 1) is clicked
//   modify               the project-changed message (1725) is posted to the window
//   menu NAME            the pop-up menu pmFiles or pmHelp pops up; its items are logged
//   ini SECTION KEY      the settings file's value is logged
//   close                the main window is closed (its questions take the queued answers);
//                        once it has closed, a further line is refused
//   page themes|projects the main window shows its theme page on that tab
//   boards               the theme page's boards are logged, item by item
//   click BOARD TAG TEXT the item of the board (qvTheme, qvOnline, qvProject) whose text is
//                        TEXT (the caption; on qvOnline the hint) is selected and its button
//                        TAG clicked (TAG 0: the item's body only)
//   dblclick BOARD TEXT  the same item is double-clicked
//   wait online N        up to 60 s for qvOnline to hold N items
//   wait installed TEXT  up to 60 s for qvTheme to hold the theme TEXT
//   wait refused TEXT    up to 60 s for the theme TEXT's package to be refused (it stays on
//                        qvOnline, its download ended)
//   project              the open project's theme and the window's page are logged
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "GalleryScript.h"

enum class TShotsVerb {
    Open,
    Action,
    Answer,
    File,
    Settings,
    Recent,
    Modify,
    Menu,
    Ini,
    Close,
    Page,
    Boards,
    Click,
    DblClick,
    WaitOnline,
    WaitInstalled,
    WaitRefused,
    Project,
};

struct TShotsCommand {
    TShotsVerb Verb = TShotsVerb::Open;
    // The line's words after the command word (names and numbers in order).
    TScriptCommand Words;
};

// The message box answer an `answer` word stands for (IDYES ...).
int MessageBoxAnswerOf(const QString& word);

// The command of one line; none for a blank line or a comment. Raises EScriptError "line N: ..."
// for an unknown command, missing or extra words, a bad answer, menu or settings word.
std::optional<TShotsCommand> ParseShotsLine(const QString& line, int lineNumber);
// Every command of a script, lines numbered from 1; stops at the first bad line.
std::vector<TShotsCommand> ParseShotsScript(const QString& text);
