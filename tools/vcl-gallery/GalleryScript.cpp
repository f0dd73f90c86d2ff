/*
 * Turns script text into command records by comparing each line with a table of word patterns, so
 * the shape of a command is data and not code. A line is trimmed, split into words and checked
 * against the patterns that share its first word; the fitting pattern then guides the conversion
 * of the words, and its index leads back to the verb. Errors in these steps leave through one
 * raising function that puts the line number in front. The parser keeps nothing from line to line
 * except tables that are built once and then only read.
 */
#include "GalleryScript.h"

#include <array>

#include "ToolSupport.h"
#include "vcl/Application.h"
#include "vcl/Graphics.h"

namespace {

// One form of a command: literal words in lower case, placeholders in upper case. A
// placeholder's kind follows from its name (see PlaceholderKind); PROPS takes the rest.
struct TGrammar {
    TScriptVerb Verb;
    const char* Pattern;
};

// The size has to match the rows: a larger one would leave entries with a null Pattern. The first
// fitting pattern wins, so forms of the same command must differ in a literal (fill, rect) or in
// the number of words (bounds).
constexpr std::array<TGrammar, 19> kGrammar{{
    {TScriptVerb::Form, "form W H"},
    {TScriptVerb::Control, "control CLASS NAME PARENT PROPS"},
    {TScriptVerb::PaintFill, "paint NAME fill L T R B COLOR"},
    {TScriptVerb::PaintRect, "paint NAME rect L T R B PEN BRUSH"},
    {TScriptVerb::Accept, "accept TARGET SOURCE"},
    {TScriptVerb::DragStart, "dragstart NAME"},
    {TScriptVerb::Resize, "resize W H"},
    {TScriptVerb::Top, "top NAME N"},
    {TScriptVerb::Bounds, "bounds"},
    {TScriptVerb::Bounds, "bounds NAME"},
    {TScriptVerb::Click, "click NAME"},
    {TScriptVerb::PressMove, "pressmove NAME DX DY"},
    {TScriptVerb::Drag, "drag SRC DST"},
    {TScriptVerb::DragEsc, "dragesc SRC DST"},
    {TScriptVerb::Hover, "hover NAME MS"},
    {TScriptVerb::Modal, "modal"},
    {TScriptVerb::ModalSync, "modalsync"},
    {TScriptVerb::PostFreed, "postfreed"},
    {TScriptVerb::Timer, "timer MS N"},
}};

enum class TWordKind { Literal, Name, Number, Colour, Properties, Names };

// The reserved placeholders are tested before the upper-case check, because W or PEN would
// otherwise pass for a Name. A misspelt placeholder such as WIDTH therefore becomes a Name without
// complaint.
TWordKind PlaceholderKind(const QString& word) {
    static const QStringList numbers{"W", "H", "L", "T", "R", "B", "N", "DX", "DY", "MS"};
    static const QStringList colours{"COLOR", "PEN", "BRUSH"};
    if (word == QLatin1String("PROPS")) return TWordKind::Properties;
    if (word == QLatin1String("NAMES")) return TWordKind::Names;
    if (numbers.contains(word)) return TWordKind::Number;
    if (colours.contains(word)) return TWordKind::Colour;
    if (word.front().isUpper()) return TWordKind::Name;
    return TWordKind::Literal;
}

// Patterns need single spaces: the split keeps empty parts, and PlaceholderKind reads the first
// character of each word.
QStringList PatternWords(const char* pattern) {
    return QString::fromLatin1(pattern).split(u' ');
}

// Whether the words have the shape of the pattern: the same literals in their places and as
// many words (any number from PROPS on, at least one from NAMES on).
bool Fits(const QStringList& pattern, const QStringList& words) {
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const TWordKind kind = PlaceholderKind(pattern[i]);
        if (kind == TWordKind::Properties) return true;  // any number of Prop=Value words
        if (kind == TWordKind::Names) return i < words.size();
        // The line ran out before the pattern did, as in "resize 10" against "resize W H".
        if (i >= words.size()) return false;
        if (kind == TWordKind::Literal && words[i] != pattern[i]) return false;
    }
    // Without PROPS or NAMES the counts must agree, which is how "bounds pnlA" passes over the
    // pattern "bounds" and reaches "bounds NAME".
    return words.size() == pattern.size();
}

// The range of a number placeholder: sizes keep the form's picture within memory, times stay
// within a minute, counts and z-order positions within 10000; coordinates (L T R B DX DY) take
// any whole number.
struct TNumberRange {
    const char* Placeholder;
    int Lowest;
    int Highest;
};
constexpr std::array<TNumberRange, 4> kNumberRanges{{
    {"W", 1, kMaxFormSide},
    {"H", 1, kMaxFormSide},
    {"MS", 0, 60000},
    {"N", 0, 10000},
}};

int ParseNumberWord(const QString& word, const QString& placeholder, int lineNumber) {
    int value = 0;
    if (!toolsupport::ParseNumber(word.toStdString(), value)) {
        // The two-argument arg() fills both places in one step, so a word that itself contains %1
        // is shown as written.
        RaiseScriptError(
            lineNumber,
            QStringLiteral("%1 must be a whole number, not '%2'").arg(placeholder, word));
    }
    // A placeholder without an entry passes unchecked. With W, 4096 is accepted, while 0 gives "W
    // must be from 1 to 4096, not 0".
    for (const TNumberRange& range : kNumberRanges) {
        if (placeholder != QLatin1String(range.Placeholder)) continue;
        if (value < range.Lowest || value > range.Highest) {
            RaiseScriptError(lineNumber, QStringLiteral("%1 must be from %2 to %3, not %4")
                                             .arg(placeholder)
                                             .arg(range.Lowest)
                                             .arg(range.Highest)
                                             .arg(value));
        }
    }
    return value;
}

int ParseColourWord(const QString& word, const QString& placeholder, int lineNumber) {
    try {
        return StringToColor(word);
    } catch (const EConvertError&) {
        RaiseScriptError(lineNumber,
                         QStringLiteral("%1 must be a colour, not '%2'").arg(placeholder, word));
    }
}

TScriptProperty ParsePropertyWord(const QString& word, int lineNumber) {
    const qsizetype equals = word.indexOf(u'=');
    // This catches both a missing sign (-1) and an empty path such as "=5" (0).
    if (equals <= 0) {
        RaiseScriptError(lineNumber, QStringLiteral("'%1' is not Property=Value").arg(word));
    }
    // Only the first sign separates: "Caption=a=b" gives the value "a=b", and "Caption=" gives an
    // empty value.
    return {word.left(equals), word.mid(equals + 1)};
}

// Expects words that Fits has accepted for this pattern. Literals leave no trace in the record,
// and colours join the numbers, so "paint p rect 8 8 72 59 clNavy clYellow" yields one name and
// six numbers, pen and brush last.
TScriptCommand BuildCommand(const QStringList& pattern, const QStringList& words, int lineNumber) {
    TScriptCommand command;
    command.Line = lineNumber;
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Words beyond the end of the pattern take its last placeholder, so the second and later
        // Prop=Value words still count as PROPS.
        const QString& placeholder = pattern[std::min(i, pattern.size() - 1)];
        switch (PlaceholderKind(placeholder)) {
            case TWordKind::Literal:
                break;
            case TWordKind::Name:
            case TWordKind::Names:
                command.Names << words[i];
                break;
            case TWordKind::Number:
                command.Numbers.push_back(ParseNumberWord(words[i], placeholder, lineNumber));
                break;
            case TWordKind::Colour:
                command.Numbers.push_back(ParseColourWord(words[i], placeholder, lineNumber));
                break;
            case TWordKind::Properties:
                command.Properties.push_back(ParsePropertyWord(words[i], lineNumber));
                break;
        }
    }
    return command;
}

}  // namespace

void RaiseScriptError(int lineNumber, const QString& message) {
    // The message goes in last, so a percent sign in it is not taken for a place to fill.
    throw EScriptError(QStringLiteral("line %1: %2").arg(lineNumber).arg(message));
}

QStringList SplitScriptWords(const QString& line, int lineNumber) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (const QChar character : line) {
        if (character == u'"') {
            quoted = !quoted;
            // An opening quote begins a word even if nothing follows, so "" gives an empty word
            // instead of none.
            inWord = true;
        } else if (character.isSpace() && !quoted) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += character;
            inWord = true;
        }
    }
    if (quoted) RaiseScriptError(lineNumber, QStringLiteral("a quote is left open"));
    if (inWord) words << word;
    return words;
}

std::optional<TScriptMatch> MatchScriptLine(const QString& line, int lineNumber,
                                            std::span<const char* const> patterns) {
    // Trimming also removes the carriage return that splitting at newlines leaves on Windows line
    // ends.
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) return std::nullopt;
    const QStringList words = SplitScriptWords(trimmed, lineNumber);
    QStringList forms;
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        const QStringList pattern = PatternWords(patterns[index]);
        // Compared exactly, so commands are case-sensitive. Only patterns with the same first word
        // enter the error text: "resize 10" reports "expected 'resize W H'", and a malformed
        // bounds line names both of its forms.
        if (pattern.front() != words.front()) continue;
        if (Fits(pattern, words))
            return TScriptMatch{index, BuildCommand(pattern, words, lineNumber)};
        forms << QStringLiteral("'%1'").arg(QString::fromLatin1(patterns[index]));
    }
    if (forms.isEmpty()) {
        RaiseScriptError(lineNumber, QStringLiteral("unknown command '%1'").arg(words.front()));
    }
    RaiseScriptError(lineNumber, QStringLiteral("expected %1").arg(forms.join(" or ")));
}

std::optional<TScriptCommand> ParseScriptLine(const QString& line, int lineNumber) {
    // Built once, in the order of kGrammar, so that the index in a match also selects the row that
    // holds the verb.
    static const std::vector<const char*> patterns = [] {
        std::vector<const char*> all;
        for (const TGrammar& grammar : kGrammar) all.push_back(grammar.Pattern);
        return all;
    }();
    std::optional<TScriptMatch> match = MatchScriptLine(line, lineNumber, patterns);
    if (!match) return std::nullopt;
    match->Command.Verb = kGrammar[match->Pattern].Verb;
    return std::move(match->Command);
}

std::vector<TScriptCommand> ParseScript(const QString& text) {
    return ParseScriptLines<TScriptCommand>(text, ParseScriptLine);
}

void RunScriptLine(int lineNumber, const std::function<void()>& work) {
    try {
        work();
    } catch (const EScriptError&) {
        throw;
    } catch (...) {
        RaiseScriptError(lineNumber, ExceptionMessage(std::current_exception()));
    }
    // Reached only when the work succeeded, so a refused command does not go on to handle messages
    // here.
    Application->ProcessMessages();
}
