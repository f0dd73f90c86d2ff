/*
 * Turns script text into typed commands, one line at a time. Each line's first word decides its
 * route: a word that opens one of the patterns here is matched against those patterns, and any
 * other goes to the widget gallery's parser and comes back under the Gallery verb. Key words are
 * parsed separately, on request.
 */
#include "ControlScript.h"

#include <QKeySequence>
#include <array>

namespace {

// The control gallery's own commands, in the widget gallery's pattern words; the verbs in the
// same order.
constexpr std::array<const char*, 14> kPatterns{{
    "key NAME KEYS",
    "press NAME",
    "press NAME DX DY",
    "release NAME",
    "release NAME DX DY",
    "move NAME DX DY",
    "hold NAME MS",
    "hold NAME MS DX DY",
    "set NAME PROPS",
    "get NAME NAMES",
    "deactivate",
    "fill NAME N",
    "parts NAME",
    "layout NAME",
}};
// Paired with kPatterns by index, so a new pattern needs its verb at the same position: "press a 3
// 4" fits pattern 2, and entry 2 is Press.
constexpr std::array<TControlVerb, 14> kVerbs{{
    TControlVerb::Key,
    TControlVerb::Press,
    TControlVerb::Press,
    TControlVerb::Release,
    TControlVerb::Release,
    TControlVerb::Move,
    TControlVerb::Hold,
    TControlVerb::Hold,
    TControlVerb::Set,
    TControlVerb::Get,
    TControlVerb::Deactivate,
    TControlVerb::Fill,
    TControlVerb::Parts,
    TControlVerb::Layout,
}};

// Compares the first word only, case-sensitively, so "move a" still counts as own despite its
// missing numbers.
bool IsOwnCommand(const QString& word) {
    for (const char* pattern : kPatterns) {
        if (QString::fromLatin1(pattern).section(u' ', 0, 0) == word) return true;
    }
    return false;
}

}  // namespace

std::optional<TKeyStroke> ParseKeyStroke(const QString& word) {
    // One character alone is typed text; with modifiers it is that character's key.
    if (word.size() < 2) return std::nullopt;
    const QKeySequence sequence = QKeySequence::fromString(word, QKeySequence::PortableText);
    // A comma-joined word such as "Ctrl+K,Ctrl+C" gives two strokes and so stays text.
    if (sequence.count() != 1) return std::nullopt;
    const QKeyCombination combination = sequence[0];
    const Qt::Key key = combination.key();
    if (key == Qt::Key_unknown || key == 0) return std::nullopt;
    return TKeyStroke{key, combination.keyboardModifiers()};
}

std::optional<TControlCommand> ParseControlLine(const QString& line, int lineNumber) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) return std::nullopt;
    if (!IsOwnCommand(SplitScriptWords(trimmed, lineNumber).front())) {
        return TControlCommand{TControlVerb::Gallery, *ParseScriptLine(trimmed, lineNumber)};
    }
    std::optional<TScriptMatch> match = MatchScriptLine(trimmed, lineNumber, kPatterns);
    const TControlVerb verb = kVerbs[match->Pattern];
    // The pattern alone doesn't guarantee a property, hence this check.
    if (verb == TControlVerb::Set && match->Command.Properties.empty()) {
        RaiseScriptError(lineNumber, QStringLiteral("set takes Prop=Value words"));
    }
    return TControlCommand{verb, std::move(match->Command)};
}

std::vector<TControlCommand> ParseControlScript(const QString& text) {
    return ParseScriptLines<TControlCommand>(text, ParseControlLine);
}
