/*
 * Turns script text into a list of typed commands and refuses a line whose words do not fit its
 * command. ParseShotsScript hands ParseShotsLine to the shared line parser; ParseShotsLine matches
 * a line against kPatterns, takes the verb at the same index of kVerbs, rearranges the words of a
 * `type` line and then lets CheckWords test the words against the lists below. A pattern settles
 * the shape of a line, the checks settle which words and ranges it may hold. Errors go through
 * RaiseScriptError with the script's line number, so a bad word is reported while parsing, before
 * the caller has the list. The word lists are constants; some are also read by position, so their
 * order matters.
 */
#include "ShotsScript.h"

#include <QRegularExpression>
#include <QStringList>
#include <array>

#include "vcl/Application.h"

namespace {

// The commands in the widget gallery's pattern words; the verbs in the same order.
constexpr auto kPatterns = std::to_array<const char*>({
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
    "rightclick BOARD NAMES",
    "rightclick NAME",
    "wait online N",
    "wait installed NAMES",
    "wait refused NAMES",
    "project",
    "sample play NAME",
    "sample comment NAMES",
    "sample NAME",
    "theme NAME",
    "files NAMES",
    "drop NAMES",
    "key NAME",
    "music NAMES",
    "play NAME",
    "seek NAME",
    "pause",
    "stop",
    "preview",
    "shot NAME",
    "click N",
    "click N NAME",
    "dblclick N",
    "expand",
    "next",
    "prev",
    "wait",
    "band N N",
    "band N N NAME",
    "drag N N NAME",
    "drag N N NAME hold MS",
    "scrub NAME NAME N",
    "edit N",
    "editor rotate NAME",
    "editor rotate NAME after MS",
    "editor flip NAME",
    "editor volume N",
    "editor effect N",
    "editor shot NAME",
    "editor crop",
    "editor ratio NAME",
    "editor strip N",
    "editor cut NAME NAME",
    "editor play NAME",
    "editor handle NAME DX DY",
    "editor move DX DY",
    "editor reset NAME",
    "editor NAME",
    "caption N",
    "type NAMES",
    "clearline N",
    "textkey NAME",
    "deactivate",
    "mode NAME",
    "profile NAMES",
    "quality NAME",
    "folder PATH",
    "labels",
    "create",
    "create NAMES",
    "leave NAME",
    "dvd",
    "dvd NAMES",
    "country N",
    "youtube NAMES",
    "text NAME",
    "fit",
    "thumb N",
    "window",
    "message NAME NAME",
    "box NAME NAME NAME",
    "border NAME DX DY",
    "header N N",
    "header N N N pace MS",
    "place L T",
    "manager NAME",
    "size N N",
    "size smallest",
    "waits",
});
// A verb stands twice where two patterns share it: `click N` and `click N NAME` both give Click.
// The command does not keep the pattern's index, so the forms can be told apart by their words
// alone. TypeBox has no row here, because SplitTypeLine sets it. A new pattern needs its verb
// inserted at the same position.
constexpr auto kVerbs = std::to_array<TShotsVerb>({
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
    TShotsVerb::BoardClick,
    TShotsVerb::BoardDblClick,
    TShotsVerb::BoardRightClick,
    TShotsVerb::PlayerRightClick,
    TShotsVerb::WaitOnline,
    TShotsVerb::WaitInstalled,
    TShotsVerb::WaitRefused,
    TShotsVerb::Project,
    TShotsVerb::SamplePlay,
    TShotsVerb::SampleComment,
    TShotsVerb::SampleClose,
    TShotsVerb::Theme,
    TShotsVerb::Files,
    TShotsVerb::Drop,
    TShotsVerb::Key,
    TShotsVerb::Music,
    TShotsVerb::Play,
    TShotsVerb::Seek,
    TShotsVerb::Pause,
    TShotsVerb::Stop,
    TShotsVerb::Preview,
    TShotsVerb::Shot,
    TShotsVerb::Click,
    TShotsVerb::Click,
    TShotsVerb::DblClick,
    TShotsVerb::Expand,
    TShotsVerb::Next,
    TShotsVerb::Prev,
    TShotsVerb::Wait,
    TShotsVerb::Band,
    TShotsVerb::Band,
    TShotsVerb::Drag,
    TShotsVerb::Drag,
    TShotsVerb::Scrub,
    TShotsVerb::Edit,
    TShotsVerb::EditorRotate,
    TShotsVerb::EditorRotate,
    TShotsVerb::EditorFlip,
    TShotsVerb::EditorVolume,
    TShotsVerb::EditorEffect,
    TShotsVerb::EditorShot,
    TShotsVerb::EditorCrop,
    TShotsVerb::EditorRatio,
    TShotsVerb::EditorStrip,
    TShotsVerb::EditorCut,
    TShotsVerb::EditorPlay,
    TShotsVerb::EditorHandle,
    TShotsVerb::EditorMove,
    TShotsVerb::EditorReset,
    TShotsVerb::EditorButton,
    TShotsVerb::Caption,
    TShotsVerb::TypeText,
    TShotsVerb::ClearLine,
    TShotsVerb::TextKey,
    TShotsVerb::Deactivate,
    TShotsVerb::Mode,
    TShotsVerb::Profile,
    TShotsVerb::Quality,
    TShotsVerb::Folder,
    TShotsVerb::Labels,
    TShotsVerb::Create,
    TShotsVerb::Create,
    TShotsVerb::Leave,
    TShotsVerb::Dvd,
    TShotsVerb::Dvd,
    TShotsVerb::Country,
    TShotsVerb::Youtube,
    TShotsVerb::Text,
    TShotsVerb::Fit,
    TShotsVerb::Thumb,
    TShotsVerb::Window,
    TShotsVerb::Message,
    TShotsVerb::Box,
    TShotsVerb::Border,
    TShotsVerb::Header,
    TShotsVerb::Header,
    TShotsVerb::Place,
    TShotsVerb::Manager,
    TShotsVerb::Size,
    TShotsVerb::Size,
    TShotsVerb::Waits,
});
// Catches a row missing from one table, but not two rows swapped within one: equal sizes say
// nothing about the order.
static_assert(kPatterns.size() == kVerbs.size(), "one verb for each pattern");

// MessageBoxAnswerOf uses a word's position here as an index into its own array, so a change of
// order or a new word must be made in both places. Like the other lists in this namespace it is
// built at program start, so parsing must not be called from another source file's static
// initialiser.
const QStringList kAnswers{"yes", "no", "cancel", "ok"};
const QStringList kMenus{"pmFiles", "pmHelp", "system"};
const QStringList kBoards{"qvTheme", "qvOnline", "qvProject"};
const QStringList kPlayers{"player"};
// The three settings lists split the words by form: flags stand alone, values need `=`, and an
// ending is accepted as the last word only.
const QStringList kSettingsFlags{"default", "reset"};
const QStringList kSettingsValues{"lang", "period", "temp", "shot"};
const QStringList kSettingsEndings{"ok", "cancel"};
const QStringList kPages{"theme", "make", "output", "themes", "projects"};
const QStringList kKeys{"Delete", "Space", "Ctrl+A"};
// `local` and `volume` need a second word, `default` and `popup` stand alone; CheckWords counts
// them.
const QStringList kMusicWords{"default", "local", "volume", "popup"};
const QStringList kClickWords{"ctrl", "shift", "right"};
const QStringList kSampleEndings{"ok", "close"};
const QStringList kDragSides{"before", "after"};
const QStringList kBandWords{"ctrl"};
const QStringList kRotations{"left", "right"};
const QStringList kFlips{"h", "v"};
const QStringList kBorderEdges{"left",    "right",    "top",        "bottom",
                               "topleft", "topright", "bottomleft", "bottomright"};
const QStringList kManagerRequests{"maximize", "restore"};
const QStringList kEditorButtons{"ok", "esc", "done", "cancelcrop"};
const QStringList kTextKeys{"Return", "Escape"};
const QStringList kCropRatios{"free", "16:9", "4:3", "none"};
const QStringList kCutHandles{"start", "end"};
// Narrower than kAnswers: `cancel` and `ok` are refused for `editor reset`.
const QStringList kResetAnswers{"yes", "no"};
const QStringList kQualities{"hd", "std"};

}  // namespace

// The crop handles in the order of their types (top-left 0 ... bottom-right 7).
const QStringList& CropHandleNames() {
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const QStringList names{"tl", "tm", "tr", "ml", "mr", "bl", "bm", "br"};
    return names;
}

namespace {

// Returns silently when the word is in the list. The comparison is exact and case-sensitive, so
// `Yes` is refused where `yes` is listed. The text in what becomes the start of the error message.
void CheckChoice(const QString& word, const QStringList& choices, const char* what, int line) {
    if (choices.contains(word)) return;
    // One arg call fills in the three texts together, so a script word that itself contains %1 is
    // shown as typed and not replaced again.
    RaiseScriptError(line, QStringLiteral("%1 must be one of %2, not '%3'")
                               .arg(QLatin1String(what), choices.join(u' '), word));
}

// `settings`: flags and NAME=VALUE words, then ok or cancel.
void CheckSettingsWords(const QStringList& words, int line) {
    // Needs at least one word, as last() may not be called on an empty list.
    CheckChoice(words.last(), kSettingsEndings, "the last settings word", line);
    // The bound leaves out the last word, which was checked above. With `settings ok` the loop
    // does not run at all, and the line is accepted.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        const QString& word = words[i];
        if (kSettingsFlags.contains(word)) continue;
        // Without a `=` section() gives back the whole word, so a bare `lang` passes this test and
        // is refused by the next one. `default=1` is no flag as a whole word and its name is no
        // value, so it is refused here.
        CheckChoice(word.section(u'=', 0, 0), kSettingsValues, "a settings value", line);
        if (!word.contains(u'=')) {
            RaiseScriptError(line, QStringLiteral("'%1' takes a value (%1=...)").arg(word));
        }
    }
}

// A time in seconds, not negative.
void CheckSeconds(const QString& word, int line) {
    bool ok = false;
    // The conversion must stand left of ok, because it is what sets ok. Testing ok is needed as
    // well: a word that is no number converts to 0.0, which would pass as a time.
    if (word.toDouble(&ok) >= 0.0 && ok) return;
    RaiseScriptError(line, QStringLiteral("'%1' is no time in seconds").arg(word));
}

// A share of a bar's width, from 0 to 1.
void CheckFraction(const QString& word, int line) {
    bool ok = false;
    const double value = word.toDouble(&ok);
    // Both ends are allowed, so 0 and 1 fit. As a failed conversion gives 0, ok has to be tested
    // too.
    if (ok && value >= 0.0 && value <= 1.0) return;
    RaiseScriptError(line, QStringLiteral("'%1' is no share of the bar from 0 to 1").arg(word));
}

// `pause=P:MS` (P % of the step, MS ms from 1 to 60000) or `cancel=P` (P from 0 to 100).
void CheckStepPoint(const QString& name, const QString& value, int line) {
    // The digit limits keep toInt within range and rule out signs: the largest texts that can
    // match are 999 and 99999. The numeric limits are tested afterwards.
    static const QRegularExpression pause(QStringLiteral("^(\\d{1,3}):(\\d{1,5})$"));
    static const QRegularExpression cancel(QStringLiteral("^(\\d{1,3})$"));
    const QRegularExpressionMatch match = (name == u"pause" ? pause : cancel).match(value);
    // `50:2000` gives 50 and 2000 and fits; `101:2000` fails on the percentage and `50:0` on the
    // time. The pattern for cancel has no second group, so the name is tested first: captured(2)
    // would be empty there, read as 0, and refuse each percentage.
    const bool fits = match.hasMatch() && match.captured(1).toInt() <= 100 &&
                      (name == u"cancel" ||
                       (match.captured(2).toInt() >= 1 && match.captured(2).toInt() <= 60000));
    if (fits) return;
    RaiseScriptError(
        line, name == u"pause"
                  ? QStringLiteral("pause takes P:MS (0-100 %, 1-60000 ms), not '%1'").arg(value)
                  : QStringLiteral("cancel takes a percentage 0-100, not '%1'").arg(value));
}

// `create`: NAME=VALUE words, each name once, each value one of its name's.
void CheckCreateWords(const QStringList& words, int line) {
    // Names already met on this line. A bare `create` has no words, skips the loop and is
    // accepted.
    QStringList seen;
    for (const QString& word : words) {
        const QString name = word.section(u'=', 0, 0);
        // Must come before the lookup of the values, since CreateOptionValues does not report an
        // unknown name but answers with the share sites.
        CheckChoice(name, CreateOptionNames(), "a create word", line);
        if (seen.contains(name))
            RaiseScriptError(line, QStringLiteral("%1= given twice").arg(name));
        seen << name;
        // Takes everything after the first `=`. A bare `finish` therefore has an empty value,
        // which is in no list and is refused below.
        const QString value = word.section(u'=', 1);
        // These two take numbers, not listed words, so they have to leave the loop before
        // CreateOptionValues is asked.
        if (name == u"pause" || name == u"cancel") {
            CheckStepPoint(name, value, line);
            continue;
        }
        // For `share=facebook,twitter` the two parts are checked one by one; a trailing comma
        // leaves an empty part, which is refused. The other names have their value checked whole,
        // so a comma in it is an error.
        const QStringList& values = CreateOptionValues(name);
        // share= takes a comma list of its values.
        for (const QString& part : name == u"share" ? value.split(u',') : QStringList{value})
            CheckChoice(part, values, qPrintable(name + QStringLiteral("'s value")), line);
    }
}

// `type`: a line number of the caption editor, or a box of the output page, then the text.
void SplitTypeLine(TShotsCommand& command) {
    // A reference, so the changes below reach the command itself.
    TScriptCommand& words = command.Words;
    if (words.Names.size() < 2)
        RaiseScriptError(words.Line, "type takes a line number or a box, and a text");
    bool number = false;
    // `type 2 Hello` arrives with the names 2 and Hello and leaves with the number 2 and the name
    // Hello. `type edtTitle Hello` keeps both names, the box first, and only its verb changes. A
    // first word that toInt cannot read, one too large for an int included, counts as a box.
    const int line = words.Names.front().toInt(&number);
    if (!number) {
        command.Verb = TShotsVerb::TypeBox;
        return;
    }
    // toInt accepts a sign, so -1 arrives here as a number and not as the name of a box.
    if (line < 0) RaiseScriptError(words.Line, "the caption editor's lines count from 0");
    // The number moves from the names to the numbers, which leaves only the text in Names.
    words.Numbers = {line};
    words.Names.removeFirst();
}

// `dvd`: NAME=VALUE words, each name once; label= and folder= take any text.
void CheckDvdWords(const QStringList& words, int line) {
    static const QStringList names{"label", "standard", "quality", "disc", "folder", "burn", "iso"};
    static const QStringList standards{"ntsc", "pal"};
    static const QStringList qualities{"0", "1", "2"};
    static const QStringList discs{"d5", "d9"};
    static const QStringList isos{"yes", "no"};
    // A capital letter with a colon, or `no`. `d:` and a path below the drive are refused.
    static const QRegularExpression drive(QStringLiteral("^([A-Z]:|no)$"));
    QStringList seen;
    for (const QString& word : words) {
        const QString name = word.section(u'=', 0, 0);
        // Cut at the first `=` only, so label=A=B keeps A=B as its text.
        const QString value = word.section(u'=', 1);
        CheckChoice(name, names, "a dvd word", line);
        if (seen.contains(name))
            RaiseScriptError(line, QStringLiteral("%1= given twice").arg(name));
        seen << name;
        // At most one of these tests applies to a word. A bare `standard` has an empty value and
        // is refused, while label and folder have no test and so pass with whatever value they
        // have.
        if (name == u"standard") CheckChoice(value, standards, "the standard", line);
        if (name == u"quality") CheckChoice(value, qualities, "the DVD quality", line);
        if (name == u"disc") CheckChoice(value, discs, "the disc", line);
        if (name == u"iso") CheckChoice(value, isos, "iso's value", line);
        if (name == u"burn" && !drive.match(value).hasMatch())
            RaiseScriptError(line,
                             QStringLiteral("burn takes a drive (X:) or no, not '%1'").arg(value));
    }
}

// `youtube`: NAME=VALUE words, each name once, account= and password-file= given.
void CheckYoutubeWords(const QStringList& words, int line) {
    static const QStringList names{"account", "password-file", "title", "tags", "private"};
    static const QStringList answers{"yes", "no"};
    QStringList seen;
    for (const QString& word : words) {
        const QString name = word.section(u'=', 0, 0);
        CheckChoice(name, names, "a youtube word", line);
        if (seen.contains(name))
            RaiseScriptError(line, QStringLiteral("%1= given twice").arg(name));
        seen << name;
        // The other names take free text, so their values are not looked at.
        if (name == u"private")
            CheckChoice(word.section(u'=', 1), answers, "private's value", line);
    }
    // Runs after the loop because the words may come in any order. It looks at the names met, not
    // at their values.
    if (!seen.contains(QStringLiteral("account")) ||
        !seen.contains(QStringLiteral("password-file")))
        RaiseScriptError(line, "youtube takes account= and password-file=");
}

// Runs after the pattern has matched and relies on it: front() and the fixed indexes need the
// words that the verb's pattern demands. A verb with a form that has no name, such as Click or
// Band, must test for an empty list first.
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
        case TShotsVerb::BoardClick:
        case TShotsVerb::BoardDblClick:
        case TShotsVerb::BoardRightClick:
            return CheckChoice(words.Names.front(), kBoards, "the board", words.Line);
        // `rightclick` with a single word; the form with a board and a text has its own verb
        // above.
        case TShotsVerb::PlayerRightClick:
            return CheckChoice(words.Names.front(), kPlayers, "the right click's place",
                               words.Line);
        case TShotsVerb::Key:
            return CheckChoice(words.Names.front(), kKeys, "the key", words.Line);
        case TShotsVerb::Music:
            CheckChoice(words.Names.front(), kMusicWords, "the music word", words.Line);
            // The count includes the music word itself: `music popup` has 1 name, `music volume
            // 50` has 2. What the second word holds is not examined here.
            if (words.Names.size() !=
                (words.Names.front() == u"default" || words.Names.front() == u"popup" ? 1 : 2))
                RaiseScriptError(words.Line, "music takes default, popup, local PATH or volume N");
            return;
        case TShotsVerb::Click:
            if (!words.Names.isEmpty())
                CheckChoice(words.Names.front(), kClickWords, "the click word", words.Line);
            return;
        case TShotsVerb::SampleClose:
            return CheckChoice(words.Names.front(), kSampleEndings, "the sample ending",
                               words.Line);
        case TShotsVerb::SamplePlay:
        case TShotsVerb::Play:
        case TShotsVerb::Seek:
            return CheckSeconds(words.Names.front(), words.Line);
        case TShotsVerb::Band:
            if (!words.Names.isEmpty())
                CheckChoice(words.Names.front(), kBandWords, "the band word", words.Line);
            return;
        case TShotsVerb::Drag:
            return CheckChoice(words.Names.front(), kDragSides, "the drag side", words.Line);
        // The names are the start and end seconds and the number is the count of steps. The two
        // times are not compared, so `scrub 5 2 10`, a drag backwards, is accepted.
        case TShotsVerb::Scrub:
            CheckSeconds(words.Names[0], words.Line);
            CheckSeconds(words.Names[1], words.Line);
            if (words.Numbers.front() < 1)
                RaiseScriptError(words.Line, "scrub takes 1 step or more");
            return;
        case TShotsVerb::EditorRotate:
            return CheckChoice(words.Names.front(), kRotations, "the rotation", words.Line);
        case TShotsVerb::EditorFlip:
            return CheckChoice(words.Names.front(), kFlips, "the flip", words.Line);
        // `editor` with one word from the button list. `editor crop` is not among these words, as
        // it has a pattern and a verb of its own.
        case TShotsVerb::EditorButton:
            return CheckChoice(words.Names.front(), kEditorButtons, "the editor button",
                               words.Line);
        case TShotsVerb::TextKey:
            return CheckChoice(words.Names.front(), kTextKeys, "the text key", words.Line);
        case TShotsVerb::EditorRatio:
            return CheckChoice(words.Names.front(), kCropRatios, "the crop ratio", words.Line);
        // The first name picks the handle, the second is where it goes: `editor cut end 0.5`
        // passes, `editor cut end 50` is refused as a share above 1.
        case TShotsVerb::EditorCut:
            CheckChoice(words.Names[0], kCutHandles, "the cut handle", words.Line);
            return CheckFraction(words.Names[1], words.Line);
        case TShotsVerb::EditorPlay:
            return CheckSeconds(words.Names.front(), words.Line);
        case TShotsVerb::EditorHandle:
            return CheckChoice(words.Names.front(), CropHandleNames(), "the crop handle",
                               words.Line);
        case TShotsVerb::EditorReset:
            return CheckChoice(words.Names.front(), kResetAnswers, "the reset answer", words.Line);
        case TShotsVerb::EditorVolume:
            if (words.Numbers.front() > 100)
                RaiseScriptError(words.Line, "the editor's volume goes from 0 to 100");
            return;
        case TShotsVerb::Mode:
            return CheckChoice(words.Names.front(), OutputModeNames(), "the output mode",
                               words.Line);
        case TShotsVerb::Quality:
            return CheckChoice(words.Names.front(), kQualities, "the quality", words.Line);
        case TShotsVerb::Create:
            return CheckCreateWords(words.Names, words.Line);
        case TShotsVerb::Dvd:
            return CheckDvdWords(words.Names, words.Line);
        case TShotsVerb::Youtube:
            return CheckYoutubeWords(words.Names, words.Line);
        // Rows count from 0, so 83 is the last one accepted and 84 is refused.
        case TShotsVerb::Country:
            if (words.Numbers.front() >= 84)
                RaiseScriptError(words.Line, "the country list has rows 0 to 83");
            return;
        case TShotsVerb::Recent:
            if (words.Numbers.front() < 1) RaiseScriptError(words.Line, "recent counts from 1");
            return;
        // Only the icon is checked; the text's key and the picture's name pass as they are.
        case TShotsVerb::Box:
            return CheckChoice(words.Names.front(), MessageBoxIconNames(), "the icon", words.Line);
        case TShotsVerb::Border:
            return CheckChoice(words.Names.front(), kBorderEdges, "the border", words.Line);
        case TShotsVerb::Manager:
            return CheckChoice(words.Names.front(), kManagerRequests, "the manager's request",
                               words.Line);
        // Verbs without a fixed choice of words or a range, such as Open, Shot or TypeBox, are
        // accepted as the pattern left them. Because of this label a compiler's usual switch
        // warning stays silent about a new verb, so one that needs a check has to be added by
        // hand.
        default:
            return;
    }
}

}  // namespace

const QStringList& OutputModeNames() {
    static const QStringList names{"file", "youtube", "dvd", "device"};
    return names;
}

const QStringList& MessageBoxIconNames() {
    static const QStringList names{"info", "warning", "error", "question"};
    return names;
}

// `pause` and `cancel` are options without a list of values; CheckStepPoint checks them instead.
const QStringList& CreateOptionNames() {
    static const QStringList names{"finish", "result", "share", "shutdown", "pause", "cancel"};
    return names;
}

// Meant for finish, result, share and shutdown. Any name other than the first, second and fourth
// of these gets the share sites, so the caller has to check the name beforehand and keep pause and
// cancel away.
const QStringList& CreateOptionValues(const QString& name) {
    static const QStringList finishes{"sound", "shutdown", "nothing"};
    static const QStringList results{"open", "close"};
    static const QStringList sites{"facebook", "twitter"};
    static const QStringList shutdowns{"now", "cancel"};
    if (name == u"finish") return finishes;
    if (name == u"shutdown") return shutdowns;
    return name == u"result" ? results : sites;
}

int MessageBoxAnswerOf(const QString& word) {
    // In the order of kAnswers: `cancel` is at index 2 there and gives IDCANCEL here.
    const std::array<int, 4> answers{IDYES, IDNO, IDCANCEL, IDOK};
    // The word must be one of kAnswers, as CheckWords ensures for an `answer` line. For another
    // word indexOf gives -1, which turns into a huge index far outside the array.
    return answers[std::size_t(kAnswers.indexOf(word))];
}

std::optional<TShotsCommand> ParseShotsLine(const QString& line, int lineNumber) {
    std::optional<TScriptMatch> match = MatchScriptLine(line, lineNumber, kPatterns);
    if (!match) return std::nullopt;
    // Pattern is an index into kPatterns and so into kVerbs. The words are moved out, so match
    // must not be used for them afterwards.
    TShotsCommand command{kVerbs[match->Pattern], std::move(match->Command)};
    // Has to come before CheckWords, because it may still change the verb and move a word into the
    // numbers.
    if (command.Verb == TShotsVerb::TypeText) SplitTypeLine(command);
    // Raises on a bad word, so a command that is returned has passed its checks.
    CheckWords(command);
    return command;
}

std::vector<TShotsCommand> ParseShotsScript(const QString& text) {
    // ParseShotsLine is called back for the lines with their numbers; its empty result is how a
    // blank line or a comment adds no command.
    return ParseScriptLines<TShotsCommand>(text, ParseShotsLine);
}
