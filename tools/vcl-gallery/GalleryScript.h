// The gallery's scripts: one command per line, parsed into TScriptCommand records that
// TGalleryRunner runs against the application. Blank lines and lines starting with '#' hold no
// command. Words are separated by spaces; double quotes keep spaces inside a word and are
// dropped (Caption="Two words"). The commands:
//
//   form W H                              the form frmGallery, client W x H, shown
//   control CLASS NAME PARENT Prop=Value...  a control made by class name and set by path
//   paint NAME fill L T R B COLOR         on the paint box's OnPaint: a filled rectangle
//   paint NAME rect L T R B PEN BRUSH     on OnPaint: Rectangle with that pen and brush
//   accept TARGET SOURCE                  TARGET's OnDragOver accepts drags from SOURCE
//   dragstart NAME                        NAME starts a drag (BeginDrag(False)) when pressed
//   resize W H                            the form's client size
//   top NAME N                            NAME's z-order place among its siblings of its kind
//                                         (windowed or not), 0 the bottom
//   bounds [NAME]                         logs the bounds of NAME, or of every control
//   click NAME                            a click at NAME's centre
//   pressmove NAME DX DY                  press at NAME's centre, move by DX, DY, release
//   drag SRC DST                          press at SRC's centre, move to DST's, release
//   dragesc SRC DST                       the same with Esc before the release
//   hover NAME MS                         the mouse rests at NAME's centre for MS ms
//   modal                                 a modal form whose OK button is clicked after 200 ms
//   modalsync                             a modal form a worker ends by Synchronize
//   postfreed                             posts to a panel that is freed in between
//   timer MS N                            a timer of MS ms runs until it ticked N times
//
// Colours are clXxx names or numbers as form files write them ($00BBGGRR or decimal). Sizes
// (W, H) run from 1 to kMaxFormSide, times (MS) from 0 to 60000, counts and positions (N) from 0
// to 10000.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "vcl/Exceptions.h"

// The largest width or height of the form and its controls, in pixels.
inline constexpr int kMaxFormSide = 4096;

// A bad line, or a command the application refused; the message names the line.
VCL_EXCEPTION_CLASS(EScriptError, Exception);

enum class TScriptVerb {
    Form,
    Control,
    PaintFill,
    PaintRect,
    Accept,
    DragStart,
    Resize,
    Top,
    Bounds,
    Click,
    PressMove,
    Drag,
    DragEsc,
    Hover,
    Modal,
    ModalSync,
    PostFreed,
    Timer,
};

struct TScriptProperty {
    QString Path;
    QString Value;
};

struct TScriptCommand {
    TScriptVerb Verb = TScriptVerb::Form;
    int Line = 0;
    // The names (classes, controls) in the order the line gives them.
    QStringList Names;
    // The numbers and colours in the order the line gives them.
    std::vector<int> Numbers;
    // Prop=Value words of a control line, in order.
    std::vector<TScriptProperty> Properties;
};

// The line's words: spaces separate them, double quotes keep spaces and are dropped. Raises
// EScriptError for a quote left open.
QStringList SplitScriptWords(const QString& line, int lineNumber);
// The command of one line; none for a blank line or a comment. Raises EScriptError
// "line N: ..." for an unknown command, missing or extra words, a bad number or colour.
std::optional<TScriptCommand> ParseScriptLine(const QString& line, int lineNumber);

// For galleries with commands of their own, written as patterns in the words above: literal
// words in lower case, placeholders in upper case (W H L T R B N DX DY MS numbers with the
// ranges above, COLOR PEN BRUSH colours, PROPS any number of Prop=Value words, NAMES one or more
// words, any other a word). The line's words go into a command whose Verb is left as it is.
struct TScriptMatch {
    std::size_t Pattern;  // the index of the pattern the line fits
    TScriptCommand Command;
};
// The first pattern the line fits; none for a blank line or a comment. Raises EScriptError as
// ParseScriptLine does when no pattern fits.
std::optional<TScriptMatch> MatchScriptLine(const QString& line, int lineNumber,
                                            std::span<const char* const> patterns);
// Every command of a script, lines numbered from 1; stops at the first bad line.
std::vector<TScriptCommand> ParseScript(const QString& text);
// The same with a gallery's own line parser (answering an optional Command for a line and its
// number).
template <class Command, class LineParser>
std::vector<Command> ParseScriptLines(const QString& text, LineParser parseLine) {
    std::vector<Command> commands;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (auto command = parseLine(lines[i], int(i + 1))) commands.push_back(std::move(*command));
    }
    return commands;
}

// "line N: message".
[[noreturn]] void RaiseScriptError(int lineNumber, const QString& message);

// Runs one command's work: an error it raises, other than a script error, becomes a script error
// of its line; then the messages the command queued are handled.
void RunScriptLine(int lineNumber, const std::function<void()>& work);
