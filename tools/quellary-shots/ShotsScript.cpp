#include "ShotsScript.h"

#include <QStringList>
#include <array>

#include "vcl/Application.h"

namespace {

// The commands in the widget gallery's pattern words; the verbs in the same order.
constexpr std::array<const char*, 18> kPatterns{{
    "open PATH",
    "action NAME",
    "answer ANSWER",
    "file PATH",
    "settings NAMES",
    "recent N",
    "modify",
    "menu NAME",
    "ini SECTION KEY",
    "close",
    "page NAME",
    "boards",
    "click BOARD N NAMES",
    "dblclick BOARD NAMES",
    "wait online N",
    "wait installed NAMES",
    "wait refused NAMES",
    "project",
}};
constexpr std::array<TShotsVerb, 18> kVerbs{{
    TShotsVerb::Open,
    TShotsVerb::Action,
    TShotsVerb::Answer,
    TShotsVerb::File,
    TShotsVerb::Settings,
    TShotsVerb::Recent,
    TShotsVerb::Modify,
    TShotsVerb::Menu,
    TShotsVerb::Ini,
    TShotsVerb::Close,
    TShotsVerb::Page,
    TShotsVerb::Boards,
    TShotsVerb::Click,
    TShotsVerb::DblClick,
    TShotsVerb::WaitOnline,
    TShotsVerb::WaitInstalled,
    TShotsVerb::WaitRefused,
    TShotsVerb::Project,
}};

const QStringList kAnswers{"yes", "no", "cancel", "ok"};
const QStringList kMenus{"pmFiles", "pmHelp"};
const QStringList kPages{"themes", "projects"};
const QStringList kBoards{"qvTheme", "qvOnline", "qvProject"};
const QStringList kSettingsFlags{"default", "reset"};
const QStringList kSettingsValues{"lang", "period", "temp"};
const QStringList kSettingsEndings{"ok", "cancel"};

void CheckChoice(const QString& word, const QStringList& choices, const char* what, int line) {
    if (choices.contains(word)) return;
    RaiseScriptError(line, QStringLiteral("%1 must be one of %2, not '%3'")
                               .arg(QLatin1String(what), choices.join(u' '), word));
}

// `settings`: flags and NAME=VALUE words, then ok or cancel.
void CheckSettingsWords(const QStringList& words, int line) {
    CheckChoice(words.last(), kSettingsEndings, "the last settings word", line);
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        const QString& word = words[i];
        if (kSettingsFlags.contains(word)) continue;
        CheckChoice(word.section(u'=', 0, 0), kSettingsValues, "a settings value", line);
        if (!word.contains(u'=')) {
            RaiseScriptError(line, QStringLiteral("'%1' takes a value (%1=...)").arg(word));
        }
    }
}

void CheckWords(const TShotsCommand& command) {
    const TScriptCommand& words = command.Words;
    switch (command.Verb) {
        case TShotsVerb::Answer:
            return CheckChoice(words.Names.front(), kAnswers, "the answer", words.Line);
        case TShotsVerb::Menu:
            return CheckChoice(words.Names.front(), kMenus, "the menu", words.Line);
        case TShotsVerb::Settings:
            return CheckSettingsWords(words.Names, words.Line);
        case TShotsVerb::Page:
            return CheckChoice(words.Names.front(), kPages, "the page", words.Line);
        case TShotsVerb::Click:
        case TShotsVerb::DblClick:
            return CheckChoice(words.Names.front(), kBoards, "the board", words.Line);
        case TShotsVerb::Recent:
            if (words.Numbers.front() < 1) RaiseScriptError(words.Line, "recent counts from 1");
            return;
        default:
            return;
    }
}

}  // namespace

int MessageBoxAnswerOf(const QString& word) {
    const std::array<int, 4> answers{IDYES, IDNO, IDCANCEL, IDOK};
    return answers[std::size_t(kAnswers.indexOf(word))];
}

std::optional<TShotsCommand> ParseShotsLine(const QString& line, int lineNumber) {
    std::optional<TScriptMatch> match = MatchScriptLine(line, lineNumber, kPatterns);
    if (!match) return std::nullopt;
    TShotsCommand command{kVerbs[match->Pattern], std::move(match->Command)};
    CheckWords(command);
    return command;
}

std::vector<TShotsCommand> ParseShotsScript(const QString& text) {
    return ParseScriptLines<TShotsCommand>(text, ParseShotsLine);
}
