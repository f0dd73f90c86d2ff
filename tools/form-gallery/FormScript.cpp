/*
 * Turns script text into TFormCommand values, checking each line's words against a table of
 * commands before anything is run. ParseFormScript splits the text and passes each line to
 * ParseFormLine, which skips blanks and comments, finds the row for the first word and lets Build
 * sort the remaining words into Numbers, Names and Properties. Handlers read those lists by index,
 * so the letters of a row also fix where each value ends up. Errors are raised with the line
 * number.
 */
#include "FormScript.h"

#include <array>
#include <utility>

#include "GalleryScript.h"
#include "ToolSupport.h"

namespace {

// A command's words after the first: N a name, I a whole number, A an answer, M an async mode,
// B a caption button, T a text (a file, an address), P any number of Prop=Value words, X any
// number of further words.
struct TFormGrammar {
    const char* Word;
    TFormVerb Verb;
    const char* Arguments;
};

// P and X work as the last letter alone, since Build looks for them at the end. The array's size
// must equal the number of rows, as missing rows would leave null words to compare with.
constexpr std::array<TFormGrammar, 16> kFormGrammar{{
    {"form", TFormVerb::Form, "NIIP"},
    {"metrics", TFormVerb::Metrics, "N"},
    {"hit", TFormVerb::Hit, "NII"},
    {"region", TFormVerb::Region, "NII"},
    {"drag", TFormVerb::Drag, "NIIII"},
    {"dblclick", TFormVerb::DblClick, "NII"},
    {"click", TFormVerb::Click, "NB"},
    {"msgbox", TFormVerb::MsgBox, "IAT"},
    {"dialog", TFormVerb::Dialog, "A"},
    {"async", TFormVerb::Async, "IM"},
    {"shot", TFormVerb::Shot, "N"},
    {"drop", TFormVerb::Drop, "TX"},
    {"browse", TFormVerb::Browse, "T"},
    {"follow", TFormVerb::Follow, "I"},
    {"process", TFormVerb::Process, "IIX"},
    {"errors", TFormVerb::Errors, "I"},
}};

const QStringList kProcessEndings{"cancel", "throw"};
const QStringList kAnswers{"Enter", "Esc", "Close", "A", "B", "C"};
const QStringList kModes{"true", "false", "throw"};
const QStringList kButtons{"SysMenuIcon",   "MinButton",   "MaxButton",
                           "RestoreButton", "CloseButton", "CustomButton"};

void CheckChoice(const QString& word, const QStringList& choices, const char* what, int line) {
    // The comparison is exact, case included, so `enter` is refused where `Enter` is accepted.
    if (!choices.contains(word)) {
        RaiseScriptError(line, QStringLiteral("%1 must be one of %2, not '%3'")
                                   .arg(QLatin1String(what), choices.join(u' '), word));
    }
}

int ParseInteger(const QString& word, int line) {
    int value = 0;
    if (!toolsupport::ParseNumber(word.toStdString(), value)) {
        RaiseScriptError(line, QStringLiteral("'%1' is not a whole number").arg(word));
    }
    return value;
}

// `process`: the further words are positions; the last one may say how the run ends.
void TakeProcessWords(TFormCommand& command, int line) {
    // Names is emptied here so that afterwards it holds the ending or nothing, which is what the
    // runner reads from its first place.
    const QStringList words = std::exchange(command.Names, {});
    for (qsizetype i = 0; i < words.size(); ++i) {
        // An ending counts in the last place alone. In `process 100 0 40 70 cancel` the 40 and 70
        // join the numbers 100 and 0, whereas `cancel` before a number would fail as not a whole
        // number.
        if (i + 1 == words.size() && kProcessEndings.contains(words[i])) {
            command.Names << words[i];
        } else {
            command.Numbers.push_back(ParseInteger(words[i], line));
        }
    }
}

TFormCommand Build(const TFormGrammar& grammar, QStringList words, int line) {
    TFormCommand command;
    command.Verb = grammar.Verb;
    command.Line = line;
    command.Word = words.takeFirst();
    const QString kinds = QString::fromLatin1(grammar.Arguments);
    // The optional word is removed before the count, so the rest fits "IAT" again. Requiring four
    // words keeps a three-word line whose text is itself "noshow" an ordinary message.
    if (command.Verb == TFormVerb::MsgBox && words.size() == 4 && words[2] == u"noshow") {
        command.NoShow = true;
        words.removeAt(2);
    }
    // An open letter may match no words at all, so it is left out of the required count: "NIIP"
    // needs three words and accepts more.
    const bool open = kinds.endsWith(u'P') || kinds.endsWith(u'X');
    const qsizetype fixed = open ? kinds.size() - 1 : kinds.size();
    if (words.size() < fixed || (!open && words.size() > fixed)) {
        RaiseScriptError(line, QStringLiteral("%1 takes %2 words").arg(command.Word).arg(fixed));
    }
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Words past the last letter keep using it, so in "NIIP" the sixth word is also a P.
        // Closed patterns have been counted already and do not get that far.
        const QChar kind = kinds[std::min(i, kinds.size() - 1)];
        const QString& word = words[i];
        if (kind == u'I') {
            command.Numbers.push_back(ParseInteger(word, line));
            continue;
        }
        if (kind == u'P') {
            const qsizetype equals = word.indexOf(u'=');
            // The first equals sign divides the word, so A=b=c gives A and "b=c". An empty value
            // passes, but an empty property name does not.
            if (equals <= 0) {
                RaiseScriptError(line, QStringLiteral("'%1' is not Property=Value").arg(word));
            }
            command.Properties.emplace_back(word.left(equals), word.mid(equals + 1));
            continue;
        }
        if (kind == u'A') CheckChoice(word, kAnswers, "the answer", line);
        if (kind == u'M') CheckChoice(word, kModes, "the result", line);
        if (kind == u'B') CheckChoice(word, kButtons, "the button", line);
        // Checked words and free ones share this list in the order written, so for `msgbox` the
        // answer is Names[0] and the text Names[1].
        command.Names << word;
    }
    if (command.Verb == TFormVerb::Process) TakeProcessWords(command, line);
    return command;
}

}  // namespace

std::optional<TFormCommand> ParseFormLine(const QString& line, int lineNumber) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) return std::nullopt;
    const QStringList words = SplitScriptWords(trimmed, lineNumber);
    for (const TFormGrammar& grammar : kFormGrammar) {
        if (words.front() == QLatin1String(grammar.Word)) {
            return Build(grammar, words, lineNumber);
        }
    }
    RaiseScriptError(lineNumber, QStringLiteral("unknown command '%1'").arg(words.front()));
}

std::vector<TFormCommand> ParseFormScript(const QString& text) {
    std::vector<TFormCommand> commands;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines count from 1, and blank and comment lines count too, so the numbers in errors and
        // picture names match the script as written.
        if (auto command = ParseFormLine(lines[i], int(i + 1))) {
            commands.push_back(std::move(*command));
        }
    }
    return commands;
}
