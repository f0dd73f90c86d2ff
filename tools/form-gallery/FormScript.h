// The form gallery's scripts: one command per line (blank lines and lines starting with '#' hold
// none), words split and quoted as the widget gallery splits them (GalleryScript.h). Points are
// in window coordinates (the frame included); NAME is a form made by a `form` line.
//
//   form NAME W H Prop=Value...    a skinned form made without form files, client W x H, its
//                                  properties set by path, shown at (100, 100)
//   metrics NAME                   the frame's sizes, the window, the client and the buttons
//   hit NAME X Y                   the hit-test code at the point
//   region NAME X Y                whether the window's shape holds the point
//   drag NAME X Y DX DY            press at the point, 10 moves to DX, DY further on screen,
//                                  release
//   dblclick NAME X Y              a left double click at the point
//   click NAME BTN                 a click at the centre of a caption button (CloseButton,
//                                  MaxButton, MinButton, RestoreButton, CustomButton,
//                                  SysMenuIcon)
//   msgbox FLAGS ANSWER [noshow] TEXT   a message box answered after 300 ms
//   dialog ANSWER                  the base dialog, shown modally and answered after 300 ms
//   async MS true|false|throw      work of MS ms behind the wait window
//   shot NAME                      the window with its frame as DIR/NAME.png
//   drop FILE...                   the files dropped from outside on a panel accepting files
//   browse URL                     the web page control (on its own form) shows the address
//   follow N                       a click on the shown page's Nth link (from 0)
//   process MAX POS... [cancel|throw]   the progress window over an owner form, its bar's
//                                  maximum MAX moved to each POS, then closed by its Cancel
//                                  button, or left by an exception through its guard
//   errors N                       the error list of N made-up file names, answered with its
//                                  Close button after 300 ms
//
// ANSWER: Enter, Esc (keys to the focused control), Close (the window's close), A, B, C (a
// click on the first, second or third button).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

enum class TFormVerb {
    Form,
    Metrics,
    Hit,
    Region,
    Drag,
    DblClick,
    Click,
    MsgBox,
    Dialog,
    Async,
    Shot,
    Drop,
    Browse,
    Follow,
    Process,
    Errors,
};

struct TFormCommand {
    TFormVerb Verb = TFormVerb::Form;
    int Line = 0;
    // The command word, the words that are not numbers (names, answers, text) and the numbers,
    // each in the order the line gives them.
    QString Word;
    QStringList Names;
    std::vector<int> Numbers;
    // Prop=Value words of a `form` line: path and value.
    std::vector<std::pair<QString, QString>> Properties;
    // `msgbox ... noshow`.
    bool NoShow = false;
};

// The command of one line; none for a blank line or a comment. Raises EScriptError
// "line N: ..." for an unknown command, a bad word count, number or answer.
std::optional<TFormCommand> ParseFormLine(const QString& line, int lineNumber);
// Every command of a script, lines numbered from 1; stops at the first bad line.
std::vector<TFormCommand> ParseFormScript(const QString& text);
