/*
 * Plays a parsed script against the live main window and gathers a text log and pictures of what
 * happened. Run takes one command at a time: Dispatch carries it out through the program's own
 * actions, events or made-up input, then Settle lets queued work finish and logs the state
 * reached. A modal dialog holds Dispatch inside its own loop, so a timer (Watch) finds the dialog
 * from there and Handle drives it with lines stored beforehand. Failures inside a dialog are kept
 * in members and refused after the dialog has closed. The adding worker reports through a
 * mutex-guarded record.
 */
#include "ShotsRunner.h"

#include "GalleryFiles.h"

#include <QtTest/qtestmouse.h>
#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStyleHints>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "ShotsFit.h"
#include "ShotsKeyboard.h"
#include "ShotsRefusal.h"
#include "ShotsVideoHost.h"

#include "base/com/ComPtr.h"
#include "core/Global.h"
#include "core/KQClip.h"
#include "core/KQProj.h"
#include "core/KQResource.h"
#include "core/MoxResourceLib.h"
#include "core/Notifications.h"
#include "core/SingleInstance.h"
#include "core/SysConfigs.h"
#include "enginor/EngineInterfaces.h"
#include "fxomat/EffectInterfaces.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQEdit.h"
#include "kqcontrols/KQErrorInfo.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQPhotoView.h"
#include "kqcontrols/KQRadioButton.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQVideoTrackBar.h"
#include "kqcontrols/KQWaitForm.h"
#include "kqcontrols/KQWindowSystem.h"
#include "kqcontrols/LanguageItem.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/XmlElements.h"
#include "make/ClipThumbs.h"
#include "make/EditMedia.h"
#include "make/EditTextForm.h"
#include "make/MakeFrame.h"
#include "make/QuelBoard.h"
#include "output/ui/RecordedOutputActions.h"
#include "output/ui/frmConvert.h"
#include "output/ui/frmShare.h"
#include "output/ui/frmTurnOffComputer.h"
#include "player/MediaPlayer.h"
#include "player/PlayerFrame.h"
#include "shell/MainForm.h"
#include "shell/SettingsForm.h"
#include "shell/ShellDialogs.h"
#include "shell/ThemeMainPage.h"
#include "theme/PopupPlayer.h"
#include "theme/ThemePage.h"
#include "vcl/Exceptions.h"
#include "vcl/Menus.h"
#include "views/ResView.h"

namespace {

// The watcher looks for new windows this often (ms) while a line runs.
constexpr int kWatchInterval = 10;
// Rounds of queued messages and idle work a line gets to rest.
constexpr int kSettleRounds = 3;
// A line the window takes longer over than this is logged after `waits`.
constexpr double kSlowLineMs = 300.0;
// How long a state a line waits for (a folder listed, a clip playing, a comment posted, a
// thumbnail made) may take to come before the line is refused. The wait ends as soon as the state
// comes, so the bound is what a machine many times over-loaded needs, not what a quiet one does.
constexpr qint64 kStateWaitMs = 120000;
// Marks a window the watcher has handled.
const char* const kSeenProperty = "quellaryShotsSeen";
// The mouse of a drag, a band or a scrub moves at most this far at a time (pixels).
constexpr int kMouseStep = 10;
// A rubber band starts this far above a cell's body, on the board itself.
constexpr int kBesideBody = 4;
// A scrub moves the bar at 60 Hz.
constexpr auto kScrubPeriod = std::chrono::microseconds(16667);
// How long a scrub's last frames and an add's first thumbnail are waited for at most.
constexpr auto kScrubSettle = std::chrono::seconds(3);
constexpr auto kFirstThumbWait = std::chrono::seconds(5);
// The time between the two clicks of a double-click.
constexpr int kDoubleClickGapMs = 30;

// The `box` line's buttons and icon: OK with the information, warning or error icon, Yes and No
// with the question icon.
UINT MessageBoxFlagsOf(const QString& icon) {
    // The entries must stay in the order of MessageBoxIconNames(), because the name's index there
    // picks the flags here. An unknown name would give -1 and an index far outside the array, so
    // the word has to be one of those names before it arrives.
    const std::array<UINT, 4> flags{MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONWARNING,
                                    MB_OK | MB_ICONERROR, MB_YESNO | MB_ICONQUESTION};
    return flags[std::size_t(MessageBoxIconNames().indexOf(icon))];
}

// Whether the language text, its format fields ("%s", "%d", "%0:s" ...) matching any text, gives
// the message.
bool TextFits(const QString& entry, const QString& message) {
    // Built once and kept, as it runs for each language entry tried. The optional parts cover an
    // argument index, a minus sign, a width and a precision, so "%s", "%0:s", "%-5d" and "%.2f"
    // each match as one field.
    static const QRegularExpression field(QStringLiteral("%(\\d+:)?-?\\d*(\\.\\d+)?[sdxuefgnm]"));
    QString pattern;
    qsizetype from = 0;
    for (auto it = field.globalMatch(entry); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The text between two fields is escaped, so a dot or a bracket in a language string
        // stands for itself. "File %s (%d) failed" becomes the literal "File ", any text, the
        // literal " (", any text and the literal ") failed".
        pattern += QRegularExpression::escape(entry.mid(from, match.capturedStart() - from));
        pattern += QStringLiteral(".*");
        from = match.capturedEnd();
    }
    // What follows the last field is added here. An entry without fields comes to this line with
    // `from` still 0, so its whole text must equal the message. An entry made of nothing but "%s"
    // would fit whatever message is asked about.
    pattern += QRegularExpression::escape(entry.mid(from));
    // The pattern has to cover the whole message, or a short entry would fit longer messages that
    // merely contain it. The dot also matches line breaks, since a field may stand for text of
    // several lines.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption)
        .match(message)
        .hasMatch();
}

// The key of the current language's string that gives the message; "?" when none does.
QString LanguageKeyOf(const QString& message) {
    TLanguageItem* language = LanguageMgr()->Current();
    XmlPtr<IXMLElement> strings =
        language ? language->FindSection(QStringLiteral("Strings")) : XmlPtr<IXMLElement>();
    for (const XmlPtr<IXMLNode>& entry : ChildElements(strings.Get())) {
        // The first entry that fits wins, in the order of the language file, so of two strings
        // with the same text the earlier key is the one logged. WaitRefused searches the log for
        // such a key, so the key rather than the shown text must stay in the message lines.
        if (TextFits(entry->Text(), message)) return entry->NodeName();
    }
    return QStringLiteral("?");
}

// Carries out one `name=value` word in the open settings dialog. The word is split at its first
// equals sign, so a value may hold further ones: "temp=/tmp/a=b" sets the folder "/tmp/a=b". A
// name other than the four tested first falls through to the language list, where the value is
// looked up as a language id without regard to case.
void Settings(TfrmSettings& dialog, const QString& word) {
    const QString name = word.section(u'=', 0, 0);
    const QString value = word.section(u'=', 1);
    if (name == u"default") return dialog.btnDefault->Click();
    if (name == u"reset") return dialog.btnReset->Click();
    if (name == u"temp") return dialog.beTempFolder->SetText(value);
    if (name == u"period") return dialog.cbUpdateitem->SetItemIndex(value.toInt());
    TStrings* items = dialog.cbLanguage->Items();
    for (int i = 0; i < items->Count(); ++i) {
        auto* language = dynamic_cast<TLanguageItem*>(items->GetObject(i));
        if (!language || language->Id().compare(value, Qt::CaseInsensitive) != 0) continue;
        // The item is chosen first and the combo's change handler is then called directly, so the
        // dialog reacts with the new language already in place.
        dialog.cbLanguage->SetItemIndex(i);
        return dialog.cbLanguageChange(&dialog);
    }
    Refuse(QStringLiteral("no language %1 in the settings dialog").arg(value));
}

// The text an item shows: its caption, or the hint of an online theme.
QString ItemText(TQuelView* board, TQuelItem* item) {
    return board->Name() == u"qvOnline" ? item->Hint() : item->Caption();
}

// The installed theme whose folder has the name, or is the path; none when no theme fits.
std::unique_ptr<TKQTemplateResource> ThemeOf(const QString& name) {
    TKQTemplateMgr* templates = ResourceLib ? ResourceLib->TemplateMgr() : nullptr;
    if (!templates) return {};
    // Cleaning both paths lets a trailing slash or a "." in the script's path still match the
    // theme's folder. The bare folder name is compared as it was written.
    const QString path = QDir::cleanPath(name);
    for (INT index = 0; index < templates->GetCount(); ++index) {
        std::unique_ptr<TResourceBase> resource = templates->GetResource(index);
        auto* theme = dynamic_cast<TKQTemplateResource*>(resource.get());
        if (!theme) continue;
        const QString folder = QDir::cleanPath(theme->GetFolder());
        if (QFileInfo(folder).fileName() != name && folder != path) continue;
        // Ownership moves from the base-class pointer to one of the theme's own type. The old
        // owner must let go before the loop's pointer is destroyed, or it would free the theme
        // that is being returned. Themes that do not match are freed as the loop passes them.
        resource.release();
        return std::unique_ptr<TKQTemplateResource>(theme);
    }
    return {};
}

// A missing player is told apart from one at rest: "none" means there is no player, while
// "stopped" covers a player that is neither playing nor paused.
QString PlayerStateName(TMediaPlayer* player) {
    if (!player) return QStringLiteral("none");
    if (player->IsPlaying()) return QStringLiteral("playing");
    if (player->IsPaused()) return QStringLiteral("paused");
    return QStringLiteral("stopped");
}

QString Seconds(double value) {
    return QString::number(value, 'f', 2);
}

double MsBetween(std::chrono::steady_clock::time_point from,
                 std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

QString Ms(double value) {
    return QString::number(value, 'f', 1);
}

// The nearest-rank value at `fraction` (0 to 1) of the values; 0 for none.
double Percentile(std::vector<double> values, double fraction) {
    // The vector comes in by value, so sorting leaves the caller's order alone; Scrub asks for two
    // percentiles of the same latencies. With ten values, 0.5 gives rank 5 (index 4) and 0.95
    // gives ceil(9.5) = 10, the largest. A fraction of 0 would give rank 0, which the clamp lifts
    // to 1 so that the index stays in range.
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// The points after `from` up to `to`, at most `step` pixels apart along either axis.
std::vector<QPoint> MousePath(QPoint from, QPoint to, int step) {
    // From (0,0) to (25,-7) with a step of 10 the longer axis is 25, which rounds up to 3 steps:
    // (8,-2), (16,-4) and (25,-7). Multiplying before dividing makes the last point land exactly
    // on `to`. Equal points still give one step, so the path is never empty; the starting point
    // itself is not part of it.
    const QPoint delta = to - from;
    const int longest = std::max(std::abs(delta.x()), std::abs(delta.y()));
    const int steps = std::max(1, (longest + step - 1) / step);
    std::vector<QPoint> path;
    for (int i = 1; i <= steps; ++i)
        path.emplace_back(from.x() + delta.x() * i / steps, from.y() + delta.y() * i / steps);
    return path;
}

// A few pixels of the middle of a cell's thumbnail rectangle (clear of the flag corners), as the
// cell's canvas holds them.
std::vector<COLORREF> ThumbSample(TQuelClip& cell, const TRect& rect) {
    // Twelve points are read, at one to four fifths across and one to three quarters down. In a
    // rectangle 100 wide that is 20, 40, 60 and 80 pixels from its left. BoardDrawItem compares a
    // sample taken before the page draws with one taken after it to tell whether the picture
    // changed.
    constexpr int kColumns = 4;
    constexpr int kRows = 3;
    std::vector<COLORREF> sample;
    HDC dc = cell.Canvas()->Handle();
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            sample.push_back(
                GetPixel(dc, rect.left + (rect.right - rect.left) * column / (kColumns + 1),
                         rect.top + (rect.bottom - rect.top) * row / (kRows + 1)));
        }
    }
    return sample;
}

// Ctrl held down for the life of the guard where the program reads the live keyboard.
class TControlKeyHold {
public:
    // A guard made with false touches nothing. If the key cannot be held the constructor throws,
    // and as the object then never existed its destructor does not run, which is right because no
    // key is down.
    explicit TControlKeyHold(bool hold) : m_held(hold) {
        if (hold && !HoldControlKey(true))
            Refuse(QStringLiteral("Ctrl cannot be held on this X server (no XTest)"));
    }
    // Letting the key go here also covers a refusal thrown in the middle of a drag. Otherwise Ctrl
    // would stay down on the X server after the line had failed.
    ~TControlKeyHold() {
        if (m_held) HoldControlKey(false);
    }
    // A copy would release the key a second time, possibly while the first guard still needs it
    // held.
    TControlKeyHold(const TControlKeyHold&) = delete;
    TControlKeyHold& operator=(const TControlKeyHold&) = delete;

private:
    bool m_held;
};

}  // namespace

void Refuse(const QString& message) {
    // Leaves the current line by exception. Outside a dialog it travels up through Dispatch to
    // RunScriptLine; the code that drives dialogs catches it, keeps its text and refuses again
    // once the dialog's loop has ended.
    throw std::runtime_error(message.toStdString());
}

QPoint Centre(const TRect& rect) {
    return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// What the make page's adding worker reports, shared with it.
struct TShotsRunner::TAddWatch {
    // Guards all the fields below, which the adding worker writes and the main thread reads. The
    // record is held through a shared pointer, so a worker that is still adding keeps it alive
    // even when the runner has gone.
    std::mutex Lock;
    // Set when an add has ended and cleared by FinishAdd, so an add is logged once and a line that
    // added nothing logs no `add` line.
    bool Ran = false;
    QStringList Files;
    int Failed = 0;
    Clock::time_point Started;
    Clock::time_point Ended;
    // Reports not logged yet: the position shown and the file's name.
    std::vector<std::pair<int, QString>> Progress;
};

TShotsRunner::TShotsRunner(TfrmKQMain& window, const QString& shots, TShotsVideoHost* frames)
    : m_window(&window), m_shots(shots), m_frames(frames), m_add(std::make_shared<TAddWatch>()) {
    // The timer also fires inside the loops of modal dialogs. That is what lets a dialog opened by
    // Dispatch be answered while Dispatch is still waiting for it to close.
    m_watcher.setInterval(kWatchInterval);
    QObject::connect(&m_watcher, &QTimer::timeout, [this] { Watch(); });
    m_watcher.start();
    // Nothing the output asks of the desktop starts: it is logged instead.
    auto actions = std::make_unique<TRecordedOutputActions>();
    // The progress window's changes before the action are logged first.
    actions->OnAction = [this](const QString& line) {
        ObserveConvert();
        m_log << QStringLiteral("action ") + line;
    };
    // Installing the recording actions hands back the ones in force before, which are kept for the
    // destructor to restore.
    m_desktopActions = SetOutputActions(std::move(actions));
}

TShotsRunner::~TShotsRunner() {
    SetMenuRunner({});
    // The recording actions call back into this runner, so they must not stay installed after it.
    // Putting the former ones back also frees them.
    SetOutputActions(std::move(m_desktopActions));
    // The window outlives the runner: the page draws its cells itself again.
    if (m_hookedPage) m_hookedPage->QuelBoard->OnDrawItem = m_pageDrawItem;
}

void TShotsRunner::Run(const std::vector<TShotsCommand>& commands) {
    for (const TShotsCommand& command : commands) {
        // A `close` line that succeeded, or anything else that closed the window, stops the script
        // at the following line, which is the one the error names. A close the window turned down
        // leaves m_closed false and the script goes on.
        if (m_closed || !m_window || !m_window->Showing()) {
            RaiseScriptError(command.Words.Line, QStringLiteral("the main window is closed"));
        }
        RunTimed(command, [&] {
            RunScriptLine(command.Words.Line, [&] {
                // Hooked before each line because an earlier one may have brought a make page into
                // being. The add's marks are cleared here too, so that a thumbnail painted for the
                // previous line cannot count as this line's first one.
                HookMakePage();
                m_addStart.reset();
                m_firstThumb.reset();
                m_stallProbe.Start();
                Dispatch(command);
                // Errors met inside a file dialog are raised only now, when its loop has returned.
                // FinishAdd follows while the stall probe still runs, so the wait for the first
                // thumbnail is part of the measured time.
                CheckDialogErrors();
                FinishAdd();
                m_stallProbe.Stop();
            });
        });
        // Runs after the line and its timing, so the state logged for a line comes after whatever
        // the line logged itself. A refused line never gets here, since its exception has already
        // left the loop.
        Settle();
        if (m_fit && !m_closed && m_window) FitShownWindows();
    }
}

// Some verbs act at once, while others only store something for a window that a later line opens:
// a message box answer, the files for a file dialog, and the sample and media editor lines. Those
// must stand in the script ahead of the line that opens the window. Words and numbers are taken by
// position here, so each command must arrive with as many as its verb needs.
void TShotsRunner::Dispatch(const TShotsCommand& command) {
    const QStringList& names = command.Words.Names;
    switch (command.Verb) {
        case TShotsVerb::Open:
            PostOpenProjectFile(m_window->Handle(), names.front());
            return;
        case TShotsVerb::Action:
            return RunAction(names.front());
        case TShotsVerb::Answer:
            return QueueMessageBoxAnswer(MessageBoxAnswerOf(names.front()));
        case TShotsVerb::File:
            return names.front() == u"cancel" ? QueueDialogCancel()
                                              : QueueDialogAnswer(names.front());
        case TShotsVerb::Settings:
            return RunSettings(names);
        case TShotsVerb::Recent:
            return ClickRecent(command.Words.Numbers.front());
        case TShotsVerb::Modify:
            // The message is only queued here. The window receives it when messages are next
            // processed, at the latest in Settle, so the state logged for this line already shows
            // its effect.
            PostMessage(m_window->Handle(), WM_PROJECTCHANGED, 0, 0);
            return;
        case TShotsVerb::Menu:
            return LogMenu(names.front());
        case TShotsVerb::Ini:
            return LogIni(names[0], names[1]);
        case TShotsVerb::Close:
            return CloseWindow();
        case TShotsVerb::Boards:
            return LogBoards();
        case TShotsVerb::BoardClick:
            // Clicking an item's button may open the sample window, whose stored lines then run
            // before ClickItem returns. The error is cleared first so that an old failure cannot
            // fail this line. The words after the board's name are joined again because an item's
            // text may contain spaces.
            m_sampleError.clear();
            ClickItem(names.front(), command.Words.Numbers.front(), names.mid(1).join(u' '));
            if (!m_sampleError.isEmpty()) Refuse(m_sampleError);
            return;
        case TShotsVerb::BoardDblClick:
            return DblClickItem(names.front(), names.mid(1).join(u' '));
        case TShotsVerb::BoardRightClick:
            return RightClickItem(names.front(), names.mid(1).join(u' '));
        case TShotsVerb::PlayerRightClick:
            return RightClickPlayer();
        case TShotsVerb::WaitOnline: {
            const int count = command.Words.Numbers.front();
            return WaitFor(QStringLiteral("%1 online themes").arg(count),
                           [this, count] { return ThemePage().qvOnline->Count() == count; });
        }
        case TShotsVerb::WaitInstalled: {
            const QString text = names.join(u' ');
            return WaitFor(QStringLiteral("%1 installed").arg(text), [this, text] {
                TQuelView* board = ThemePage().qvTheme;
                for (int i = 0; i < board->Count(); ++i)
                    if (board->Items(i)->Caption() == text) return true;
                return false;
            });
        }
        case TShotsVerb::WaitRefused:
            return WaitRefused(names.join(u' '));
        case TShotsVerb::Project:
            return LogProject();
        case TShotsVerb::SamplePlay:
        case TShotsVerb::SampleComment:
        case TShotsVerb::SampleClose:
            m_sampleLines.push_back(command);
            return;
        case TShotsVerb::Theme:
            return OpenTheme(names.front());
        case TShotsVerb::Page:
            if (names.front() == u"themes" || names.front() == u"projects")
                return ShowThemePage(names.front());
            return ShowPage(names.front());
        case TShotsVerb::Files:
            // Kept until a file dialog takes it in ChooseFiles. A second `files` line before that
            // replaces the first choice rather than adding to it.
            m_fileChoice = names;
            return;
        case TShotsVerb::Drop:
            return Drop(names);
        case TShotsVerb::Key:
            return PressKey(names.front());
        case TShotsVerb::Music:
            return Music(names);
        case TShotsVerb::Play:
            return Play(names.front().toDouble());
        case TShotsVerb::Seek:
            return Seek(names.front().toDouble());
        case TShotsVerb::Pause:
            return MakePage().PausePlayer();
        case TShotsVerb::Stop:
            return MakePage().Player()->btnStop->Click();
        case TShotsVerb::Preview:
            return LogPreview();
        case TShotsVerb::Shot:
            return Shot(names.front());
        case TShotsVerb::Click:
            // value(0) gives an empty string when the line names no button or modifier, which
            // ClickCell treats as a plain left click.
            return ClickCell(command.Words.Numbers.front(), names.value(0), false);
        case TShotsVerb::DblClick:
            return ClickCell(command.Words.Numbers.front(), QString(), true);
        case TShotsVerb::Expand:
            return MakePage().btnExpandClick(nullptr);
        case TShotsVerb::Next:
            return MakePage().btnNextClick(nullptr);
        case TShotsVerb::Prev:
            return MakePage().btnPrevClick(nullptr);
        case TShotsVerb::Wait:
            return Wait();
        case TShotsVerb::Band:
            return Band(command.Words.Numbers[0], command.Words.Numbers[1], !names.isEmpty());
        case TShotsVerb::Drag:
            return Drag(command.Words.Numbers[0], command.Words.Numbers[1],
                        names.front() == u"after",
                        command.Words.Numbers.size() > 2 ? command.Words.Numbers[2] : 0);
        case TShotsVerb::Scrub:
            return Scrub(names[0].toDouble(), names[1].toDouble(), command.Words.Numbers.front());
        case TShotsVerb::Edit:
            // The double-click returns only when the modal editor has closed, so both results can
            // be read straight after it. m_editorShown tells a click that opened nothing from an
            // editor that ran without an error.
            m_editorError.clear();
            m_editorShown = false;
            ClickCell(command.Words.Numbers.front(), QString(), true);
            if (!m_editorError.isEmpty()) Refuse(m_editorError);
            if (!m_editorShown) Refuse(QStringLiteral("the media editor did not show"));
            return;
        case TShotsVerb::EditorRotate:
        case TShotsVerb::EditorFlip:
        case TShotsVerb::EditorVolume:
        case TShotsVerb::EditorEffect:
        case TShotsVerb::EditorShot:
        case TShotsVerb::EditorCrop:
        case TShotsVerb::EditorRatio:
        case TShotsVerb::EditorButton:
        case TShotsVerb::EditorStrip:
        case TShotsVerb::EditorCut:
        case TShotsVerb::EditorPlay:
        case TShotsVerb::EditorHandle:
        case TShotsVerb::EditorMove:
        case TShotsVerb::EditorReset:
            // Stored in script order and run together by RunEditorLines once an editor opens. An
            // `edit` line must therefore follow the lines meant for it.
            m_editorLines.push_back(command);
            return;
        case TShotsVerb::Caption:
            // This editor stays open after the line, unlike the media editor, so the typing lines
            // that follow can find it again through TextEditor(). The bounds of the main window
            // and the editor are logged one after the other so they can be compared.
            OpenTextEditor(command.Words.Numbers.front());
            if (!m_shots.isEmpty()) SavePicture(TextEditor(), QStringLiteral("caption"));
            LogBounds(*m_window);
            LogBounds(TextEditor());
            return LogTextEditor();
        case TShotsVerb::TypeText:
        case TShotsVerb::ClearLine:
        case TShotsVerb::TextKey:
        case TShotsVerb::Deactivate:
            DriveTextEditor(command);
            return LogTextEditor();
        case TShotsVerb::Mode:
            return OutputMode(names.front());
        case TShotsVerb::Profile:
            return ChooseProfile(names.join(u' '));
        case TShotsVerb::Quality:
            return OutputQuality(names.front() == u"hd");
        case TShotsVerb::Folder:
            return OutputFolder(names.front());
        case TShotsVerb::Labels:
            return LogOutputLabels();
        case TShotsVerb::Create:
            return CreateOutput(names);
        case TShotsVerb::TypeBox:
            return TypeInto(names.front(), names.mid(1).join(u' '));
        case TShotsVerb::Leave:
            return LeaveBox(names.front());
        case TShotsVerb::Dvd:
            return ChooseDvd(names);
        case TShotsVerb::Youtube:
            return ChooseSite(names);
        case TShotsVerb::Country:
            return AskCountry(command.Words.Numbers.front());
        case TShotsVerb::Text:
            return LogText(names.front());
        case TShotsVerb::Waits:
            // Takes effect from the next line on, since RunTimed looked at the flag before this
            // one was dispatched.
            m_waits = true;
            return;
        case TShotsVerb::Fit:
            m_fit = true;
            return FitShownWindows();
        case TShotsVerb::Thumb:
            return LogThumbnail(command.Words.Numbers.front());
        case TShotsVerb::Window:
            return LogWindow();
        case TShotsVerb::Message:
            return PictureMessageBox(names[0], names[1], MB_YESNO | MB_ICONQUESTION);
        case TShotsVerb::Box:
            return PictureMessageBox(names[1], names[2], MessageBoxFlagsOf(names[0]));
        case TShotsVerb::Border:
            DragBorder(names.front(), QPoint(command.Words.Numbers[0], command.Words.Numbers[1]));
            return LogWindow();
        case TShotsVerb::Header: {
            const std::vector<int>& numbers = command.Words.Numbers;
            // Two numbers are the point of a single double-click. With four, the third is how many
            // double-clicks to send and the fourth the milliseconds between them.
            const QPoint client(numbers[0], numbers[1]);
            if (numbers.size() == 2) {
                DoubleClickWindow(client, 1, 0);
            } else {
                DoubleClickWindow(client, numbers[2], numbers[3]);
            }
            return LogWindow();
        }
        case TShotsVerb::Manager:
            AskManager(names.front() == u"maximize");
            return LogWindow();
        case TShotsVerb::Place:
            m_window->SetBounds(command.Words.Numbers[0], command.Words.Numbers[1],
                                m_window->Width(), m_window->Height());
            return LogWindow();
        case TShotsVerb::Size:
            if (command.Words.Numbers.empty())
                return ResizeWindow(m_window->Constraints()->MinWidth(),
                                    m_window->Constraints()->MinHeight());
            return ResizeWindow(command.Words.Numbers[0], command.Words.Numbers[1]);
    }
}

void TShotsRunner::RunAction(const QString& name) {
    auto* action = dynamic_cast<TAction*>(m_window->FindComponent(name));
    // A component of that name counts only when it is an action of alMain; otherwise the make
    // page's own list is tried. A name found in both lists runs the main window's action, and an
    // action of some other list is refused.
    if (action && action->ActionList() == m_window->alMain) {
        action->Execute();
        return;
    }
    TMainPage* make = m_window->Page(kMakePage);
    auto* page = make ? dynamic_cast<TfraMake*>(make->Frame()) : nullptr;
    action = page ? dynamic_cast<TAction*>(page->FindComponent(name)) : nullptr;
    if (!action || action->ActionList() != page->alMake) {
        Refuse(QStringLiteral("no action %1 in alMain or alMake").arg(name));
    }
    action->Execute();
}

TfraMake& TShotsRunner::MakePage() const {
    TMainPage* make = m_window->Page(kMakePage);
    auto* page = make ? dynamic_cast<TfraMake*>(make->Frame()) : nullptr;
    if (!page) Refuse(QStringLiteral("the window has no make page"));
    return *page;
}

void TShotsRunner::OpenTheme(const QString& name) {
    const std::unique_ptr<TKQTemplateResource> theme = ThemeOf(name);
    if (!theme) Refuse(QStringLiteral("no installed theme %1").arg(name));
    // The theme is looked up before this call, so a misspelt name is refused with the current
    // project untouched. The new project must exist before the template can be opened in it.
    m_window->Commands()->NewProject();
    if (!m_window->Project() || !m_window->Project()->OpenTemplate(theme.get()))
        Refuse(QStringLiteral("the theme %1 cannot be opened").arg(name));
    m_window->ShowPage(kMakePage);
}

void TShotsRunner::ShowPage(const QString& name) {
    const QStringList pages{QStringLiteral("theme"), QStringLiteral("make"),
                            QStringLiteral("output")};
    // The position in the list is the page number, so "theme" is 0, "make" 1 and "output" 2. The
    // list has to follow the window's page order, and a name outside it would ask for page -1.
    m_window->ShowPage(int(pages.indexOf(name)));
}

void TShotsRunner::Drop(const QStringList& paths) {
    TfraMake& page = MakePage();
    // Logged before the files are handed over, while the index is still the place where they will
    // go. The board's drop handler is then called directly, without a drag by the window system.
    m_log << QStringLiteral("drop index=%1").arg(page.GetInsertIndex());
    BeginAdd();
    if (page.QuelBoard->OnDropFiles) page.QuelBoard->OnDropFiles(page.QuelBoard, paths);
}

void TShotsRunner::PressKey(const QString& key) {
    TfraMake& page = MakePage();
    // Three keys are known: Ctrl+A, Space and, for any other word, Delete. Both events go straight
    // to the board after it has taken the focus, and they carry their modifier with them, so the
    // live keyboard is not touched.
    const bool all = key == u"Ctrl+A";
    const int code = all ? Qt::Key_A : key == u"Space" ? Qt::Key_Space : Qt::Key_Delete;
    page.QuelBoard->SetFocus();
    QKeyEvent press(QEvent::KeyPress, code, all ? Qt::ControlModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(page.QuelBoard, &press);
    QKeyEvent release(QEvent::KeyRelease, code, all ? Qt::ControlModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(page.QuelBoard, &release);
}

void TShotsRunner::Music(const QStringList& words) {
    TfraMake& page = MakePage();
    if (words.front() == u"default") return page.btnDefaultMusicClick(nullptr);
    if (words.front() == u"popup") {
        // The picture is taken only when the click left the music panel visible and a folder for
        // pictures was given. Settling first lets the panel finish painting, and it also writes
        // the usual state lines ahead of the picture.
        page.btnMusicClick(nullptr);
        if (!m_shots.isEmpty() && page.pnlEditMusic->Visible()) {
            Settle();
            SavePicture(*page.pnlEditMusic, QStringLiteral("music"));
        }
        return;
    }
    if (words.front() == u"local") {
        // The choice has to be in place before the click, because the file dialog opens inside the
        // click and Watch cancels a file dialog that has no choice waiting.
        m_fileChoice = QStringList{words[1]};
        return page.btnLocalMusicClick(nullptr);
    }
    page.vtbVolume->SetPosition(words[1].toInt());
}

void TShotsRunner::Play(double seconds) {
    TfraMake& page = MakePage();
    // The seek comes first so that playing starts from the asked second. A preview that cannot
    // seek refuses the line before anything plays.
    Seek(seconds);
    page.Player()->Play();
}

void TShotsRunner::Seek(double seconds) {
    TMediaPlayer* player = MakePage().Player()->MediaPlayer();
    if (!player || !player->Seek(0, seconds)) Refuse(QStringLiteral("the preview cannot seek"));
}

// The display and the bar follow the player's reports, which its engine makes on a thread of its
// own: they are read once the display has caught up with the place the player was sent to.
void TShotsRunner::LogPreview() {
    TfraPlayer* preview = MakePage().Player();
    TMediaPlayer* player = preview->MediaPlayer();
    if (!player) Refuse(QStringLiteral("the preview has no player"));
    // Worked out afresh at each check, as the player's position may still move during the wait.
    // The text in the refusal message, by contrast, is the one wanted when the wait began.
    const auto wanted = [&] { return FormatPlayTimes(player->Position(), preview->Duration()); };
    WaitFor(
        QStringLiteral("the preview's time to show ") + wanted(),
        [&] { return preview->lblDisplay->Caption() == wanted(); }, kStateWaitMs);
    m_log << QStringLiteral("preview display=%1 bar=%2/%3")
                 .arg(preview->lblDisplay->Caption())
                 .arg(preview->vtbPlayer->Position())
                 .arg(preview->vtbPlayer->Max());
}

void TShotsRunner::Shot(const QString& name) {
    SavePicture(*m_window, name);
}

void TShotsRunner::LogThumbnail(int index) {
    TfraMake& page = MakePage();
    CellBody(index);  // refused when there is no such cell or it is out of view
    TQuelClip* cell = page.QuelBoard->Clips(index);
    WaitFor(
        QStringLiteral("the thumbnail of cell %1").arg(index),
        [&] {
            // All of these must hold together: an idle thumbnail maker alone does not say that
            // this cell has a picture, and an existing picture may still be the one from before a
            // change.
            return page.Thumbs()->Idle() && cell->Clip && cell->Clip->Thumbnail() &&
                   !cell->Clip->ThumbnailOutdated();
        },
        kStateWaitMs);
    // The picture above its bottom row of flags, where the page marks videos and captions and
    // writes a caption's text.
    constexpr int kFlagRow = 16;
    const TRect thumb = TQuelClip::ThumbRect();
    const QRect place(cell->Left() + thumb.left, cell->Top() + thumb.top, thumb.right - thumb.left,
                      thumb.bottom - thumb.top - kFlagRow);
    // A fixed pixel format comes before the hashing below, so equal pictures give equal bytes
    // whatever format the control was captured in. `place` is the cell's position on the board
    // plus the thumbnail's position in the cell.
    const QImage picture =
        ClientAreaPicture(*page.QuelBoard).copy(place).convertToFormat(QImage::Format_RGB32);
    // The number of different colours and the mean help to read a changed digest: a thumbnail
    // painted in one flat colour, for example, shows as colours=1.
    QSet<QRgb> colours;
    qint64 sums[3] = {0, 0, 0};
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            colours.insert(pixel);
            sums[0] += qRed(pixel);
            sums[1] += qGreen(pixel);
            sums[2] += qBlue(pixel);
        }
    }
    const qint64 count = qint64(picture.width()) * picture.height();
    // At 32 bits a pixel the rows need no padding, so the digest covers pixel data alone. The log
    // keeps its first 16 hexadecimal digits, which are 64 bits.
    const QByteArray pixels(reinterpret_cast<const char*>(picture.constBits()),
                            picture.sizeInBytes());
    m_log << QStringLiteral("thumb %1 sum=%2 colours=%3 mean=%4,%5,%6")
                 .arg(index)
                 .arg(QString::fromLatin1(
                     QCryptographicHash::hash(pixels, QCryptographicHash::Sha1).toHex().left(16)))
                 .arg(colours.size())
                 .arg(sums[0] / count)
                 .arg(sums[1] / count)
                 .arg(sums[2] / count);
}

void TShotsRunner::SavePicture(TWinControl& control, const QString& shotName) {
    SaveImage(ClientAreaPicture(control), shotName);
}

void TShotsRunner::SaveImage(const QImage& picture, const QString& shotName) {
    // Lines that picture a dialog on the side test m_shots themselves and skip the picture, so
    // this refusal is left for lines that ask for one outright.
    if (m_shots.isEmpty()) Refuse(QStringLiteral("shot needs --shots FOLDER"));
    QDir().mkpath(m_shots);
    // The suffix comes from the last successful `size` line: "main" is saved as
    // "main-1280x800.png" after a resize to 1280 x 800. Without a resize the name stays as the
    // script wrote it.
    const QString name = shotName + m_pictureSuffix;
    const QString file = QDir(m_shots).filePath(name + QStringLiteral(".png"));
    if (!picture.save(file)) Refuse(QStringLiteral("cannot write %1").arg(file));
    // A name saved twice overwrites its file but is listed once, so the list has one entry for
    // each file.
    if (!m_pictures.contains(name)) m_pictures << name;
}

void TShotsRunner::ClickCell(int index, const QString& how, bool twice) {
    TQuelBoard* board = MakePage().QuelBoard;
    const QPoint at = Centre(CellBody(index));
    const Qt::MouseButton button = how == u"right" ? Qt::RightButton : Qt::LeftButton;
    const Qt::KeyboardModifiers modifiers = how == u"ctrl"    ? Qt::ControlModifier
                                            : how == u"shift" ? Qt::ShiftModifier
                                                              : Qt::NoModifier;
    const QPointF local(at);
    const QPointF global(board->mapToGlobal(at));
    const auto send = [&](QEvent::Type type) {
        // Qt reports the buttons as they are after the event, so a release carries none while a
        // press carries its own button.
        QMouseEvent event(type, local, global, button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
        QCoreApplication::sendEvent(board, &event);
    };
    const auto click = [&] {
        send(QEvent::MouseButtonPress);
        send(QEvent::MouseButtonRelease);
        // Follows the order in which Qt delivers a real double-click: press, release,
        // double-click, release. As the events go directly to the board, Qt does not work out the
        // double-click from timing, so it must be sent explicitly.
        if (twice) {
            send(QEvent::MouseButtonDblClick);
            send(QEvent::MouseButtonRelease);
        }
    };
    // A right click's menu pops up, is logged and closes with nothing chosen.
    if (button == Qt::RightButton) return LogMenusOf(click);
    click();
}

// Gives the cell's rectangle in the board's coordinates, and refuses an index outside the board or
// a cell whose centre is scrolled out of view. The mouse lines depend on this, since a press at a
// hidden centre would land outside the board. Other methods call it for the refusal alone.
TRect TShotsRunner::CellBody(int index) const {
    TQuelBoard* board = MakePage().QuelBoard;
    if (index < 0 || index >= board->Count()) Refuse(QStringLiteral("no cell %1").arg(index));
    const TRect body = board->GetClipRect(index);
    if (!board->rect().contains(Centre(body)))
        Refuse(QStringLiteral("cell %1 is not in view").arg(index));
    return body;
}

void TShotsRunner::SendMouse(QWidget& widget, QPoint point, QEvent::Type type,
                             Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // A control without a window of its own gets its mouse from its parent, where it sits at
    // its Left and Top (its own widget is never placed).
    if (auto* control = dynamic_cast<TGraphicControl*>(&widget); control && control->Parent()) {
        // The point is shifted into the parent's coordinates and sent again from there. If the
        // parent is itself such a control the step repeats, until a widget with a window of its
        // own is reached.
        return SendMouse(*control->Parent(), point + QPoint(control->Left(), control->Top()), type,
                         button, modifiers);
    }
    QWidget* top = widget.window();
    QWindow* window = top->windowHandle();
    if (!window) Refuse(QStringLiteral("the window has no window of the window system"));
    // Time stamps go forward, and two presses are never close enough for a double-click.
    m_mouseTime =
        std::max(m_mouseTime + 1, qint64(QDateTime::currentMSecsSinceEpoch() & 0x3fffffff));
    if (type == QEvent::MouseButtonPress) {
        // With a double-click interval of 400 ms a press is stamped at least 401 ms after the
        // previous event, so two quick presses in a script stay two single clicks. The clock is
        // cut to 30 bits to fit an int; when it starts again from zero, the maximum above keeps
        // the stamps rising.
        m_mouseTime += QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
        // The held buttons are remembered between calls and updated before the event is sent. The
        // moves between a press and its release therefore report the button as down, which is what
        // makes them a drag.
        m_mouseButtons |= button;
    } else if (type == QEvent::MouseButtonRelease) {
        m_mouseButtons &= ~Qt::MouseButtons(button);
    }
    // Enters through the window, in both window and screen coordinates, so Qt finds the widget
    // under the mouse and applies its own mouse grab as it does for real input. ClickCell, which
    // sends its events straight to the board, takes the shorter way.
    qt_handleMouseEvent(window, QPointF(widget.mapTo(top, point)),
                        QPointF(widget.mapToGlobal(point)), m_mouseButtons, button, type, modifiers,
                        int(m_mouseTime));
}

void TShotsRunner::MoveMouse(QWidget& widget, QPoint from, QPoint to,
                             Qt::KeyboardModifiers modifiers) {
    for (const QPoint& point : MousePath(from, to, kMouseStep)) {
        // Messages are processed after each step so that the program answers the moves one by one.
        // Sent in one go, they would give it no chance to paint or scroll along the way.
        SendMouse(widget, point, QEvent::MouseMove, Qt::NoButton, modifiers);
        Application->ProcessMessages();
    }
}

void TShotsRunner::Band(int from, int to, bool ctrl) {
    TQuelBoard* board = MakePage().QuelBoard;
    const TRect start = CellBody(from);
    // Starting on the board just above the cell makes the gesture a rubber band; a press on the
    // cell's body, as in Drag, would take hold of the cell instead.
    const QPoint press((start.left + start.right) / 2, start.top - kBesideBody);
    const QPoint release = Centre(CellBody(to));
    const Qt::KeyboardModifiers modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    // Held from before the press until after the release, because Ctrl is needed in two places:
    // the events carry it as a modifier, and the guard sets it on the keyboard the program reads
    // live.
    const TControlKeyHold hold(ctrl);
    SendMouse(*board, press, QEvent::MouseMove, Qt::NoButton, modifiers);
    SendMouse(*board, press, QEvent::MouseButtonPress, Qt::LeftButton, modifiers);
    MoveMouse(*board, press, release, modifiers);
    SendMouse(*board, release, QEvent::MouseButtonRelease, Qt::LeftButton, modifiers);
}

void TShotsRunner::Drag(int from, int to, bool after, int holdMs) {
    TQuelBoard* board = MakePage().QuelBoard;
    const QPoint press = Centre(CellBody(from));
    const TRect target = CellBody(to);
    // Dropping a quarter of the way in puts the mouse clearly in one half of the target. For a
    // body from 100 to 180 the quarter is 20, so "after" drops at 160 and the other choice at 120.
    // Both cells are measured before the press, so both must be in view at the start.
    const int quarter = (target.right - target.left) / 4;
    const QPoint drop(after ? target.right - quarter : target.left + quarter, Centre(target).y());
    SendMouse(*board, press, QEvent::MouseMove);
    SendMouse(*board, press, QEvent::MouseButtonPress, Qt::LeftButton);
    MoveMouse(*board, press, drop);
    // The mouse rests on the target with the button still down while the program keeps running,
    // which gives time-driven reactions to a drag a chance to happen.
    if (holdMs > 0) Wait(holdMs);
    SendMouse(*board, drop, QEvent::MouseButtonRelease, Qt::LeftButton);
}

void TShotsRunner::Scrub(double from, double to, int steps) {
    if (!m_frames) Refuse(QStringLiteral("scrub needs the tool's frame timing"));
    TfraPlayer* player = MakePage().Player();
    TKQVideoTrackBar* bar = player->vtbPlayer;
    const double duration = player->Duration();
    if (duration <= 0.0 || bar->Max() <= 0 || !bar->Showing())
        Refuse(QStringLiteral("the preview has no position bar to scrub"));
    // The pixel whose bar position is nearest to the second.
    const auto xOf = [bar, duration](double seconds) {
        // The second becomes a bar position first: with a duration of 20 s and a Max of 1000,
        // second 5 is position 250. The bar's pixels are then searched for the one whose position
        // lies nearest, the leftmost winning a tie. Seconds past the end count as the end.
        const int wanted = int(std::lround(std::min(seconds, duration) * bar->Max() / duration));
        int best = 0;
        for (int x = 1; x < bar->Width(); ++x) {
            if (std::abs(bar->PositionAtX(x) - wanted) < std::abs(bar->PositionAtX(best) - wanted))
                best = x;
        }
        return best;
    };
    const int y = bar->Height() / 2;
    const int start = xOf(from);
    const int end = xOf(to);

    // A move is answered by the first frame drawn that was asked for after it.
    std::vector<Clock::time_point> moved;
    std::vector<double> latencies;
    std::size_t answered = 0;
    // Moves are kept in time order, so the loop can stop at the first one newer than the frame's
    // request, and one frame may answer several. With moves at 0, 16 and 33 ms, a frame asked for
    // at 20 and drawn at 45 gives latencies of 45 and 29 and leaves the third move waiting.
    m_frames->OnFrameDrawn = [&] {
        const Clock::time_point now = Clock::now();
        const Clock::time_point request = m_frames->LastFrameRequest();
        for (; answered < moved.size() && moved[answered] <= request; ++answered)
            latencies.push_back(MsBetween(moved[answered], now));
    };
    // The callback refers to local variables of this method, so it must be taken off on each way
    // out, a refusal included. Being declared after them, this object is destroyed before them.
    struct TForget {
        TShotsVideoHost* frames;
        ~TForget() { frames->OnFrameDrawn = nullptr; }
    } forget{m_frames};

    m_stallProbe.Start();
    SendMouse(*bar, QPoint(start, y), QEvent::MouseMove);
    SendMouse(*bar, QPoint(start, y), QEvent::MouseButtonPress, Qt::LeftButton);
    // The next step is timed from the schedule and not from when the last one finished. After a
    // slow step the following ones come at once until the 60 Hz rhythm is caught up, so a slow
    // program does not make the scrub easier for itself.
    Clock::time_point next = Clock::now() + kScrubPeriod;
    int x = start;
    for (int step = 1; step <= steps; ++step) {
        while (Clock::now() < next) {
            Application->ProcessMessages();
            QThread::usleep(200);
        }
        next += kScrubPeriod;
        const int previous = x;
        x = start + (end - start) * step / steps;
        // Taken before the move is sent, so the time the program spends handling the move is part
        // of its latency.
        const Clock::time_point now = Clock::now();
        SendMouse(*bar, QPoint(x, y), QEvent::MouseMove);
        // Only a move to another bar position asks for a new frame.
        if (bar->PositionAtX(x) != bar->PositionAtX(previous)) moved.push_back(now);
        Application->ProcessMessages();
    }
    const Clock::time_point last = Clock::now();
    // The button is still down here, and the release is sent only after this wait. The frames
    // counted are therefore those that the moves asked for.
    while (answered < moved.size() && Clock::now() - last < kScrubSettle) {
        Application->ProcessMessages();
        QThread::usleep(200);
    }
    const Clock::time_point gaveUp = Clock::now();
    // A move that never got its frame is counted up to the moment the wait was given up. Leaving
    // it out would make a scrub that lost frames look faster than one that drew them all.
    for (; answered < moved.size(); ++answered)
        latencies.push_back(MsBetween(moved[answered], gaveUp));
    SendMouse(*bar, QPoint(end, y), QEvent::MouseButtonRelease, Qt::LeftButton);
    m_stallProbe.Stop();
    // Reached when start and end fall on the same bar position: no move asked for a frame, and
    // there is nothing to take a median of.
    if (latencies.empty()) Refuse(QStringLiteral("the scrub did not move the position bar"));
    m_log << QStringLiteral("scrub median_ms=%1 p95_ms=%2 stall_ms=%3")
                 .arg(Ms(Percentile(latencies, 0.5)), Ms(Percentile(latencies, 0.95)),
                      Ms(m_stallProbe.StallMs()));
}

void TShotsRunner::ChooseFiles(QFileDialog& dialog) {
    // Takes the choice and leaves none behind, so a second dialog opened by the same line is
    // cancelled by Watch and does not get the same files. The caller must have seen a choice
    // waiting, since the value is read without a further test.
    const QStringList files = *std::exchange(m_fileChoice, std::nullopt);
    // The controls are found by the object names that Qt's own file dialog gives them. A dialog
    // without a visible name row cannot be typed into, and ends in the error below.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
    if (!name || !name->isVisible() || !open || !cancel) {
        // The error is stored rather than thrown because this runs from a timer inside the
        // dialog's loop, and an exception may not pass through Qt's event loop. CheckDialogErrors
        // raises it once the line is back in Run.
        m_dialogError = QStringLiteral("the file dialog has no name row to type into");
        return dialog.reject();
    }
    if (files == QStringList{QStringLiteral("cancel")}) return cancel->click();
    // The dialog goes to the first file's folder; names elsewhere are typed with their path.
    const QString folder = QFileInfo(files.front()).absolutePath();
    dialog.setDirectory(folder);
    QStringList typed;
    QStringList listed;
    for (const QString& file : files) {
        const QFileInfo info(file);
        const bool here = info.absolutePath() == folder;
        // Files in the dialog's folder are typed by name alone and the others with their full
        // path. Only the former are awaited in the list, as the others never appear there.
        typed << (here ? info.fileName() : info.absoluteFilePath());
        if (here) listed << info.fileName();
    }
    // As a user, the names are typed once the folder's files are listed, so what the dialog
    // makes of them (it picks them in the list too) does not hang on how fast it listed them.
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    QElapsedTimer listing;
    listing.start();
    // Ends as soon as the list shows all the names expected in it. If time runs out the names are
    // typed all the same, and whether the Open button becomes enabled then decides if the line
    // fails.
    while (list && listing.elapsed() < kStateWaitMs) {
        QStringList shown;
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
            shown << list->model()->index(row, 0, list->rootIndex()).data().toString();
        if (std::all_of(listed.begin(), listed.end(),
                        [&shown](const QString& file) { return shown.contains(file); }))
            break;
        Application->ProcessMessages();
        QThread::msleep(1);
    }
    name->setFocus();
    // One name is typed bare. Several are each put in quotes with a space between them, as in
    // "a.jpg" "b.jpg", which is how Qt's dialog tells one name from the next.
    name->setText(typed.size() == 1 ? typed.front()
                                    : u'"' + typed.join(QStringLiteral("\" \"")) + u'"');
    QElapsedTimer clock;
    clock.start();
    while (!open->isEnabled() && clock.elapsed() < kStateWaitMs) Application->ProcessMessages();
    if (!open->isEnabled()) {
        m_dialogError = QStringLiteral("the file dialog does not take %1").arg(name->text());
        return cancel->click();
    }
    // The add's clock starts just before the click that hands the files over, so the time spent
    // listing the folder and typing the names is not counted.
    BeginAdd();
    open->click();
    // An accepted dialog is hidden by the time the click returns. One still showing did not take
    // the names, and must be closed here or its loop would keep the line from ending.
    if (dialog.isVisible()) {
        m_dialogError = QStringLiteral("the file dialog did not accept %1").arg(name->text());
        dialog.reject();
    }
}

void TShotsRunner::CheckDialogErrors() {
    if (!m_dialogError.isEmpty()) Refuse(std::exchange(m_dialogError, QString()));
}

void TShotsRunner::HookMakePage() {
    TMainPage* make = m_window ? m_window->Page(kMakePage) : nullptr;
    auto* page = make ? dynamic_cast<TfraMake*>(make->Frame()) : nullptr;
    // A page already hooked is left alone. Hooking it again would store this runner's own handler
    // as the page's, and BoardDrawItem would then call itself without end.
    if (!page || m_hookedPage == page) return;
    m_hookedPage = page;
    m_pageDrawItem = page->QuelBoard->OnDrawItem;
    page->QuelBoard->OnDrawItem = TQBDrawItemEvent(this, &TShotsRunner::BoardDrawItem);
    // On the adding worker: what it was given, its progress reports and its end.
    page->MediaAdder = [adder = page->MediaAdder, watch = m_add](
                           TKQProj& project, IAddClipsParams* files, int index) {
        // Parameters of another kind go straight to the page's own adder and are not watched, so
        // such an add leaves no `add` line.
        auto* list = dynamic_cast<TAddClipsParams*>(files);
        if (!list) return adder(project, files, index);
        {
            const std::lock_guard lock(watch->Lock);
            watch->Files = list->Files();
            watch->Started = Clock::now();
        }
        // The page's own progress handler is moved into the new one and still called, after the
        // lock has been released, so that its work cannot hold up a main thread waiting for the
        // record.
        list->OnProgressEvent = [watch, shown = std::move(list->OnProgressEvent)](
                                    int handled, int count, const QString& file) {
            {
                const std::lock_guard lock(watch->Lock);
                // `handled` counts the files already done, so the first report has 0 and is logged
                // as position 1.
                watch->Progress.emplace_back(handled + 1, QFileInfo(file).fileName());
            }
            if (shown) shown(handled, count, file);
        };
        // A destructor records the end, so it is noted both when the adder returns and when it
        // throws. Ran is set under the same lock as the other results, and a reader that sees it
        // therefore sees them complete.
        struct TEnd {
            TAddWatch& watch;
            TAddClipsParams& list;
            ~TEnd() {
                const std::lock_guard lock(watch.Lock);
                watch.Ran = true;
                watch.Failed = int(list.FailedFiles().size());
                watch.Ended = Clock::now();
            }
        } end{*watch, *list};
        return adder(project, files, index);
    };
}

void TShotsRunner::BeginAdd() {
    // The probe is started again so that stalls are counted from the moment the files are handed
    // over, without the part of the line that came before.
    m_addStart = Clock::now();
    m_firstThumb.reset();
    m_stallProbe.Start();
}

void TShotsRunner::FlushAddProgress() {
    // The log belongs to the main thread, so the worker's reports wait in the record until they
    // are moved here. The watcher does this on each tick, which keeps them in order with the
    // dialogs logged meanwhile.
    const std::lock_guard lock(m_add->Lock);
    for (const auto& [position, name] : m_add->Progress)
        m_log << QStringLiteral("progress %1 %2").arg(position).arg(name);
    m_add->Progress.clear();
}

void TShotsRunner::FinishAdd() {
    FlushAddProgress();
    TAddWatch add;
    {
        const std::lock_guard lock(m_add->Lock);
        // The results are copied out so that the lock is free during the wait below. Painting a
        // cell there runs BoardDrawItem, which takes the same lock, and holding it here would
        // block the thread on itself.
        if (!m_add->Ran) return;
        m_add->Ran = false;
        add.Files = m_add->Files;
        add.Failed = m_add->Failed;
        add.Started = m_add->Started;
        add.Ended = m_add->Ended;
    }
    // Counted from BeginAdd when a file dialog or a drop started the add, and otherwise from when
    // the worker itself began.
    const Clock::time_point start = m_addStart.value_or(add.Started);
    // The first new cell may be painted once the line is over.
    const Clock::time_point limit = Clock::now() + kFirstThumbWait;
    // Given up after five seconds; first_thumb_ms is then logged as -1, which sets a thumbnail
    // never seen apart from a quick one.
    while (!m_firstThumb && Clock::now() < limit) {
        Application->ProcessMessages();
        QThread::msleep(1);
    }
    m_log << QStringLiteral(
                 "add files=%1 failed=%2 cells=%3 seconds=%4 first_thumb_ms=%5 "
                 "stall_ms=%6")
                 .arg(add.Files.size())
                 .arg(add.Failed)
                 .arg(MakePage().QuelBoard->Count())
                 .arg(QString::number(MsBetween(start, add.Ended) / 1000.0, 'f', 2),
                      m_firstThumb ? Ms(MsBetween(start, *m_firstThumb)) : QStringLiteral("-1"),
                      Ms(m_stallProbe.StallMs()));
    const std::lock_guard lock(m_add->Lock);
    // An empty list tells BoardDrawItem that there is no add to watch, so later paints skip the
    // sampling.
    m_add->Files.clear();
}

// The page draws the cell; when that put a thumbnail into a cell of the last add's files, the
// first such moment is the add's first thumbnail.
void TShotsRunner::BoardDrawItem(TObject* sender, TQuelClip* item, const TRect& rect) {
    // Sampling reads pixels twice for each cell drawn, so it is done only while an add's first
    // thumbnail is still missing. The lock is let go before the page draws.
    bool watching = !m_firstThumb;
    if (watching) {
        const std::lock_guard lock(m_add->Lock);
        watching = !m_add->Files.isEmpty();
    }
    const std::vector<COLORREF> before =
        watching ? ThumbSample(*item, rect) : std::vector<COLORREF>();
    if (m_pageDrawItem) m_pageDrawItem(sender, item, rect);
    // An unchanged sample means the cell was painted as before. A changed one counts only when the
    // cell's clip comes from a file of the add, so an old cell that is repainted differently does
    // not end the wait.
    if (!watching || ThumbSample(*item, rect) == before || !item->Clip) return;
    const std::lock_guard lock(m_add->Lock);
    if (m_add->Files.contains(item->Clip->GetSourceFile())) m_firstThumb = Clock::now();
}

void TShotsRunner::Wait(qint64 ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) Application->ProcessMessages();
}

void TShotsRunner::RunSampleLines(TfrmPopupPlayer& player) {
    // The lines are taken out of the store before they run, so they serve one sample window and
    // cannot be played again in the next.
    const std::vector<TShotsCommand> lines = std::exchange(m_sampleLines, {});
    for (const TShotsCommand& line : lines) {
        try {
            if (!player.Showing()) Refuse(QStringLiteral("the sample window is closed"));
            const QStringList& names = line.Words.Names;
            if (line.Verb == TShotsVerb::SamplePlay) {
                SamplePlay(player, names.front().toDouble());
            } else if (line.Verb == TShotsVerb::SampleComment) {
                SampleComment(player, names.join(u' '));
            } else if (names.front() == u"ok") {
                // Pressing OK or closing ends the window, and stored lines after that one are
                // dropped.
                return player.btnOk->Click();
            } else {
                return player.Close();
            }
        } catch (...) {
            // Keeps the number of the sample line itself. The refusal that follows comes from the
            // line that opened the window, whose number would otherwise be the only one named.
            m_sampleError = QStringLiteral("line %1: %2")
                                .arg(line.Words.Line)
                                .arg(ExceptionMessage(std::current_exception()));
            break;
        }
    }
    // A window still open after the last line or after a failure is cancelled. Its modal loop
    // would otherwise never return to Dispatch.
    if (player.Showing()) player.SetModalResult(mrCancel);
}

void TShotsRunner::SamplePlay(TfrmPopupPlayer& player, double seconds) {
    WaitFor(
        QStringLiteral("the sample to play"),
        [&player] { return player.PlayState() == spsPlaying; }, kStateWaitMs);
    Wait(qint64(seconds * 1000));
    if (!m_shots.isEmpty()) SavePicture(player, QStringLiteral("sample"));
    TMediaPlayer* video = player.Player();
    m_log << QStringLiteral("sample state=%1 position=%2 duration=%3 display=%4 client=%5,%6")
                 .arg(player.PlayState())
                 .arg(Seconds(video ? video->Position() : 0.0),
                      Seconds(video ? video->GetDuration() : 0.0), player.lblDisplay->Caption())
                 .arg(player.ClientWidth())
                 .arg(player.ClientHeight());
}

void TShotsRunner::SampleComment(TfrmPopupPlayer& player, const QString& text) {
    // Emptied first, so that a failure text left by an earlier comment is not taken for the
    // outcome of this one.
    player.lblStatus->SetCaption(QString());
    player.edtComment->SetText(text);
    player.btnSend->Click();
    // A post ends with the row emptied (sent) or the failure in the status line (which also
    // shows the sample's buffering meanwhile); a blank comment or a theme without a service id
    // posts nothing.
    const QString failed = Translate(QStringLiteral("INF_CommentFailed"));
    const auto hasFailed = [&player, &failed] { return player.lblStatus->Caption() == failed; };
    if (player.ZebId != 0 && !text.trimmed().isEmpty()) {
        WaitFor(
            QStringLiteral("the comment to be posted"),
            [&player, &hasFailed] { return player.edtComment->Text().isEmpty() || hasFailed(); },
            kStateWaitMs);
    }
    m_log << QStringLiteral("sample comment status=") + (hasFailed() ? failed : QString());
}

void TShotsRunner::RunEditorLines(TfrmEditMedia& editor) {
    // Noted before anything can fail, so that an error inside the editor is reported as that error
    // and not as an editor that did not show. Forgetting the last rotation lets the first one in
    // this editor go without a wait.
    m_editorShown = true;
    m_lastRotation.reset();
    const std::vector<TShotsCommand> lines = std::exchange(m_editorLines, {});
    try {
        LogBounds(editor);
        LogEditorClip(editor);
        for (const TShotsCommand& line : lines) {
            if (!editor.Showing()) Refuse(QStringLiteral("the media editor is closed"));
            try {
                RunEditorLine(editor, line);
            } catch (...) {
                // Refused again with the editor line's own number in front. The outer handler then
                // stores the text, since nothing may be thrown out of the dialog's loop.
                Refuse(QStringLiteral("line %1: %2")
                           .arg(line.Words.Line)
                           .arg(ExceptionMessage(std::current_exception())));
            }
            // A line that ended the dialog, such as OK or Esc, also ends the run: the clip is not
            // logged once more and the lines left over are dropped.
            if (editor.ModalResult() != mrNone) break;
            LogEditorClip(editor);
            if (m_fit) FitWindow(editor);
        }
    } catch (...) {
        m_editorError = ExceptionMessage(std::current_exception());
    }
    // Cancels an editor that no line has closed, whether the lines ran out or one failed. The
    // result logged after this is therefore that of the lines or mrCancel.
    if (editor.ModalResult() == mrNone) editor.SetModalResult(mrCancel);
    m_log << QStringLiteral("dialog closed result=%1").arg(editor.ModalResult());
}

void TShotsRunner::RunEditorLine(TfrmEditMedia& editor, const TShotsCommand& line) {
    const QString word = line.Words.Names.value(0);
    switch (line.Verb) {
        case TShotsVerb::EditorRotate:
            return EditorRotate(editor, word == u"right",
                                line.Words.Numbers.empty()
                                    ? std::nullopt
                                    : std::optional<int>(line.Words.Numbers.front()));
        case TShotsVerb::EditorFlip:
            return (word == u"h" ? editor.btnHorzFlip : editor.btnVertFlip)->Click();
        case TShotsVerb::EditorVolume:
            if (!editor.vtbVolume->Enabled()) Refuse(QStringLiteral("the clip has no sound"));
            return editor.vtbVolume->SetPosition(line.Words.Numbers.front());
        case TShotsVerb::EditorEffect: {
            const int index = line.Words.Numbers.front();
            if (index >= editor.rvEffect->Count())
                Refuse(QStringLiteral("the effect grid has no item %1").arg(index));
            // A grid with items may still be disabled, and selecting an item by code would then do
            // what a user could not, so the line is refused.
            if (!editor.rvEffect->Enabled()) Refuse(QStringLiteral("the effect grid is disabled"));
            return editor.rvEffect->Items(index)->SetSelected(true);
        }
        case TShotsVerb::EditorShot:
            // The editor's player draws a changed frame on its own time.
            Wait();
            return SavePicture(editor, word);
        case TShotsVerb::EditorCrop:
            return editor.btnCrop->Click();
        case TShotsVerb::EditorStrip:
            return EditorStrip(editor, line.Words.Numbers.front());
        case TShotsVerb::EditorCut:
            return EditorCut(editor, word == u"start", line.Words.Names[1].toDouble());
        case TShotsVerb::EditorPlay:
            return EditorPlay(editor, word.toDouble());
        case TShotsVerb::EditorHandle:
            return EditorCropDrag(editor, CropHandleNames().indexOf(word),
                                  QPoint(line.Words.Numbers[0], line.Words.Numbers[1]));
        case TShotsVerb::EditorMove:
            return EditorCropDrag(editor, std::nullopt,
                                  QPoint(line.Words.Numbers[0], line.Words.Numbers[1]));
        case TShotsVerb::EditorReset:
            return EditorReset(editor, word == u"yes");
        case TShotsVerb::EditorRatio: {
            TKQRadioButton* choice = word == u"free"   ? editor.rbCustomize
                                     : word == u"16:9" ? editor.rb16x9
                                     : word == u"4:3"  ? editor.rb4x3
                                                       : editor.rbNoCrop;
            if (!choice->Showing()) Refuse(QStringLiteral("the crop row is hidden"));
            return choice->Click();
        }
        default:
            break;
    }
    // Reached by the editor's button lines. The crop's two buttons must be showing to be pressed;
    // "ok" presses OK, and any other word sends Esc to the editor.
    if (word == u"done" || word == u"cancelcrop") {
        TKQButton* button = word == u"done" ? editor.btnApplyCrop : editor.btnCancelCrop;
        if (!button->Showing()) Refuse(QStringLiteral("the crop's buttons are hidden"));
        return button->Click();
    }
    if (word == u"ok") return editor.btnOk->Click();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&editor, &release);
    // Esc counts as done only when the dialog has a result, so a key press that the editor used
    // for something else is refused.
    if (editor.ModalResult() == mrNone) Refuse(QStringLiteral("Esc did not close the editor"));
}

void TShotsRunner::EditorRotate(TfrmEditMedia& editor, bool right, std::optional<int> afterMs) {
    TKQSkinButton* button = right ? editor.btnRotationR : editor.btnRotationL;
    if (!button->Enabled()) Refuse(QStringLiteral("the rotation buttons are disabled"));
    if (m_lastRotation) {
        // Without a number the wait is the editor's own rotation gap, so that rotations are spaced
        // as it expects. A script may ask for less or more: 100 lets the next click come just over
        // 100 ms after the last one. The loop runs while the time is at or before the due moment,
        // so the click falls strictly after it.
        const Clock::duration gap = afterMs ? Clock::duration(std::chrono::milliseconds(*afterMs))
                                            : Clock::duration(TfrmEditMedia::kRotationGap);
        const Clock::time_point due = *m_lastRotation + gap;
        while (Clock::now() <= due) {
            Application->ProcessMessages();
            QThread::msleep(1);
        }
    }
    m_lastRotation = Clock::now();
    button->Click();
}

void TShotsRunner::EditorStrip(TfrmEditMedia& editor, int item) {
    TKQPhotoView* strip = editor.pvMedia;
    if (item >= strip->Items()->Count())
        Refuse(QStringLiteral("the strip has no item %1").arg(item));
    // Scrolling comes first and is given time to take effect, because the item's rectangle read
    // next depends on where the strip is scrolled to.
    strip->MakeItemVisible(item, false);
    Application->ProcessMessages();
    const QPoint at = Centre(strip->ItemRect(item, drIcon));
    SendMouse(*strip, at, QEvent::MouseMove);
    SendMouse(*strip, at, QEvent::MouseButtonPress, Qt::LeftButton);
    SendMouse(*strip, at, QEvent::MouseButtonRelease, Qt::LeftButton);
    Application->ProcessMessages();
}

// The mark is gripped in its middle, as a hand grips it (a position thumb over it takes the
// press, which the script refuses), dragged until the cut it stands for is nearest to the share,
// and released; it keeps the point it was gripped at under the mouse.
void TShotsRunner::EditorCut(TfrmEditMedia& editor, bool start, double share) {
    TKQVideoTrackBar* bar = editor.vtbProgress;
    if (!bar->Showing() || !bar->ShowCuts() || bar->Max() <= 0)
        Refuse(QStringLiteral("the trim bar shows no cut marks"));
    // The numbers by which the bar's CutPositionAtX knows the two marks: 2 for the start mark and
    // 3 for the end mark.
    const int part = start ? 2 : 3;
    const TRect mark = start ? bar->GetCutStartRect() : bar->GetCutEndRect();
    const TRect thumb = bar->GetThumbRect();
    const QPoint press = Centre(mark);
    if (PtInRect(&thumb, POINT{press.x(), press.y()}))
        Refuse(QStringLiteral("the position thumb covers the cut mark"));
    // The share runs from 0 to 1 over the bar: 0.25 of a Max of 1000 is position 250. The loop
    // then looks for the pixel at which this mark would stand for the cut nearest to that.
    const int wanted = int(std::lround(share * bar->Max()));
    int target = 0;
    for (int x = 1; x < bar->Width(); ++x) {
        if (std::abs(bar->CutPositionAtX(part, x) - wanted) <
            std::abs(bar->CutPositionAtX(part, target) - wanted))
            target = x;
    }
    // The target is where the mark's left edge should come to lie, while the mouse holds its
    // middle. With the mark's left at 100, its middle at 104 and a target of 300, the button is
    // let go at 304.
    const QPoint release(target + press.x() - mark.left, press.y());
    SendMouse(*bar, press, QEvent::MouseMove);
    SendMouse(*bar, press, QEvent::MouseButtonPress, Qt::LeftButton);
    MoveMouse(*bar, press, release);
    SendMouse(*bar, release, QEvent::MouseButtonRelease, Qt::LeftButton);
    // The editor applies the trim rule once more from a posted message.
    Application->ProcessMessages();
}

void TShotsRunner::EditorPlay(TfrmEditMedia& editor, double seconds) {
    TMediaPlayer* player = editor.Player();
    if (!player || !editor.btnPlay->Enabled()) Refuse(QStringLiteral("the editor cannot play"));
    // One button both starts and stops, so it is clicked only when the clip is not playing yet.
    // The second test catches a click that started nothing.
    if (!player->IsPlaying()) editor.btnPlay->Click();
    if (!player->IsPlaying()) Refuse(QStringLiteral("the editor's clip did not start playing"));
    // Where it plays from: Play starts a cut from its start when the bar stood outside it.
    const double start = player->Position();
    Wait(std::llround(seconds * 1000.0));
    // A busy machine may take longer to show the first frames; the clip plays until it moved.
    WaitFor(
        QStringLiteral("the editor's clip to play"),
        [player, start] { return !player->IsPlaying() || player->Position() > start; },
        kStateWaitMs);
    // The clip may have reached its end during the wait. Clicking then would start it again, so
    // the button is pressed only while the clip still plays.
    if (player->IsPlaying()) editor.btnPlay->Click();
    m_log << QStringLiteral("play position=%1").arg(Seconds(player->Position()));
}

// The mouse travels on the view window, which stays where it is while the crop changes (a
// handle moves along with the mouse, so a path in its own coordinates would run ahead of the
// hand). A handle is pressed in the middle of the part that shows (a handle on the crop's edge
// sticks half out of the view, where it is cut off), the crop rectangle at its centre. Both
// travel in steps, as a hand would.
void TShotsRunner::EditorCropDrag(TfrmEditMedia& editor, std::optional<int> handle, QPoint by) {
    TMPVCroper* croper = editor.Player() ? editor.Player()->Croper() : nullptr;
    if (!croper || !croper->Visible()) Refuse(QStringLiteral("the crop rectangle is hidden"));
    QWidget* view = FindControl(croper->ViewWindow());
    if (!view) Refuse(QStringLiteral("the crop rectangle has no window to drag"));
    QPoint press = Centre(croper->WindowRect());
    // The whole rectangle is gripped at its centre unless a handle is named, in which case the
    // handle's visible middle is converted through screen coordinates into the view's.
    if (handle) {
        QWidget* grip = croper->Handler(*handle);
        if (!grip) Refuse(QStringLiteral("the crop handle has no window"));
        press =
            view->mapFromGlobal(grip->mapToGlobal(grip->visibleRegion().boundingRect().center()));
    }
    const QPoint release = press + by;
    SendMouse(*view, press, QEvent::MouseMove);
    SendMouse(*view, press, QEvent::MouseButtonPress, Qt::LeftButton);
    MoveMouse(*view, press, release);
    SendMouse(*view, release, QEvent::MouseButtonRelease, Qt::LeftButton);
    Application->ProcessMessages();
}

void TShotsRunner::EditorReset(TfrmEditMedia& editor, bool yes) {
    if (!editor.btnReset->Enabled()) Refuse(QStringLiteral("the reset button is disabled"));
    // An answer is queued only when the question will be asked; an unused one would wait and
    // answer some later message box. With the question turned off, "no" cannot be carried out, as
    // the click would reset at once, so it is refused.
    if (GetConfirmResetEffect()) {
        QueueMessageBoxAnswer(yes ? IDYES : IDNO);
    } else if (!yes) {
        Refuse(QStringLiteral("the reset asks nothing (its question was turned off)"));
    }
    editor.btnReset->Click();
}

namespace {

QRect BoundsOf(const TControl& control) {
    return QRect(control.Left(), control.Top(), control.Width(), control.Height());
}

// The editor's controls that its crop buttons cover, by name ("none" when they cover nothing):
// every shown control but the buttons, the view they float over and what lies under the whole
// view (the dialog's background picture).
QString CoveredByCropButtons(TfrmEditMedia& editor) {
    const QRect view = BoundsOf(*editor.pnlView);
    const QRect cancel = BoundsOf(*editor.btnCancelCrop);
    const QRect done = BoundsOf(*editor.btnApplyCrop);
    QStringList covered;
    for (int i = 0; i < editor.ControlCount(); ++i) {
        const TControl* control = editor.Controls(i);
        const QRect bounds = BoundsOf(*control);
        if (!control->Visible() || control == editor.pnlView || control == editor.btnCancelCrop ||
            control == editor.btnApplyCrop || bounds.contains(view))
            continue;
        if (bounds.intersects(cancel) || bounds.intersects(done)) covered << control->Name();
    }
    return covered.isEmpty() ? QStringLiteral("none") : covered.join(u',');
}

}  // namespace

void TShotsRunner::LogEditorClip(TfrmEditMedia& editor) {
    TKQClip* clip = editor.CurrentClip();
    IClip* engine = clip ? clip->EngineClip() : nullptr;
    if (!engine) Refuse(QStringLiteral("the media editor has no clip"));
    // Stays -1 when the clip is on no cell of the board, or when the editor has no board.
    int cell = -1;
    for (int i = 0; editor.Board && i < editor.Board->Count(); ++i) {
        if (editor.Board->Clips(i)->Clip == clip) cell = i;
    }
    ComPtr<IVideoClipProcessor> processor;
    engine->QueryInterface(IID_IVideoClipProcessor, processor.PutVoid());
    TCropRect crop;
    INT width = 0;
    INT height = 0;
    // Crop, frame size and effect id keep their zeros when the clip lacks the interface that would
    // supply them, so the log line has the same fields for each kind of clip.
    if (processor) {
        processor->GetCropRect(&crop.Left, &crop.Top, &crop.Right, &crop.Bottom);
        processor->GetFrameSize(&width, &height);
    }
    ComPtr<IClipCaption> caption;
    ComPtr<IEffectResource> effect;
    INT effectId = 0;
    if (SUCCEEDED(engine->QueryInterface(IID_IClipCaption, caption.PutVoid())) && caption &&
        SUCCEEDED(caption->GetEffect(effect.Put())) && effect)
        effect->GetEffectId(&effectId);
    LONGLONG trimIn = 0;
    LONGLONG trimOut = 0;
    engine->GetTrimIn(&trimIn);
    engine->GetTrimOut(&trimOut);
    const auto rect = [](const TCropRect& r) {
        return QStringLiteral("%1,%2,%3,%4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
    };
    const ClipOrientation orientation = editor.Orientation();
    const TClipEditState* state = editor.StateOf(clip);
    TAudioClip* audio = clip->AudioPart();
    m_log << QStringLiteral(
                 "clip %1 kind=%2 angle=%3 flip=%4 crop=%5 display=%6 ratio=%7 editing=%8 "
                 "cropped=%9 effect=%10 trim=%11,%12 slot=%13 volume=%14 frame=%15,%16")
                 .arg(cell)
                 .arg(clip->GetMediaType() == CLIP_VIDEO ? "video" : "photo")
                 .arg(orientation.Angle)
                 .arg(orientation.Flip)
                 .arg(rect(crop), rect(editor.DisplayCrop()))
                 .arg(editor.CropChoice())
                 .arg(state && state->CropEditing ? 1 : 0)
                 .arg(state && state->Cropped ? 1 : 0)
                 .arg(effectId)
                 .arg(trimIn)
                 .arg(trimOut)
                 .arg(clip->GetSlotLength())
                 .arg(audio ? audio->GetVolume() : 0)
                 .arg(width)
                 .arg(height);
    if (clip->GetMediaType() == CLIP_VIDEO) {
        const TKQVideoTrackBar* bar = editor.vtbProgress;
        m_log << QStringLiteral("cut start=%1 end=%2 max=%3 duration=%4")
                     .arg(bar->CutStartPos())
                     .arg(bar->CutEndPos())
                     .arg(bar->Max())
                     .arg(Seconds(editor.Duration()));
        // The frame shown once the engine has made the seeks asked for (a command that waits
        // is answered after them).
        TMediaPlayer* player = editor.Player();
        if (player) player->GetDuration();
        m_log << QStringLiteral("bar position=%1 time=%2 frame=%3")
                     .arg(bar->Position())
                     .arg(editor.lblDisplay->Caption())
                     .arg(Seconds(player ? player->Position() : 0.0));
        LogCutLine(editor);
    }
    if (editor.btnCancelCrop->Visible()) {
        m_log << QStringLiteral("cropbuttons cancel=%1,%2 done=%3,%4 covers=%5")
                     .arg(editor.btnCancelCrop->Left())
                     .arg(editor.btnCancelCrop->Top())
                     .arg(editor.btnApplyCrop->Left())
                     .arg(editor.btnApplyCrop->Top())
                     .arg(CoveredByCropButtons(editor));
    }
}

// The line between the cut marks as the play bar shows it: the colour of its middle pixel and of
// the ground two pixels above it. Nothing while the cut is the whole bar (no line is drawn).
void TShotsRunner::LogCutLine(TfrmEditMedia& editor) {
    const TKQVideoTrackBar* bar = editor.vtbProgress;
    if (!bar->ShowCuts() || (bar->CutStartPos() == bar->Min() && bar->CutEndPos() == bar->Max()))
        return;
    const TRect start = bar->GetCutStartRect();
    const TRect end = bar->GetCutEndRect();
    // The marks are in the bar's coordinates and the picture is of the panel, so the bar's own
    // position is added. With the start mark's right edge at 40 and the end mark's left edge at
    // 100, the point is 70 pixels into the bar.
    const QPoint middle(bar->Left() + (start.right + end.left) / 2,
                        bar->Top() + start.top + (end.bottom - end.top) / 2);
    const QImage shown = ClientAreaPicture(*editor.pnlPlayBar);
    const auto colour = [&](QPoint at) {
        return shown.valid(at) ? QColor(shown.pixel(at)).name() : QStringLiteral("none");
    };
    m_log << QStringLiteral("cutline colour=%1 ground=%2")
                 .arg(colour(middle), colour(middle - QPoint(0, 2)));
}

void TShotsRunner::LogBounds(const TCustomForm& form) {
    const TRect bounds = form.BoundsRect();
    const QPoint centre((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    // The screen holding the window's centre is used, so a window lying partly across two screens
    // is measured against one of them. When the centre is on no screen the primary one serves.
    QScreen* screen = QGuiApplication::screenAt(centre);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // The area's far edges are written as left plus width and top plus height, because QRect's
    // right() and bottom() name the last pixel inside. They can then be compared directly with the
    // window's, which lie one past the end.
    m_log << QStringLiteral("bounds %1 %2,%3,%4,%5 available %6,%7,%8,%9")
                 .arg(QString::fromLatin1(form.metaObject()->className()))
                 .arg(bounds.left)
                 .arg(bounds.top)
                 .arg(bounds.right)
                 .arg(bounds.bottom)
                 .arg(area.left())
                 .arg(area.top())
                 .arg(area.left() + area.width())
                 .arg(area.top() + area.height());
}

void TShotsRunner::OpenTextEditor(int cell) {
    TQuelBoard* board = MakePage().QuelBoard;
    // Called for its checks: the cell must exist and be in view before its caption button is used.
    // The handler is then called as the board would call it.
    CellBody(cell);
    if (!board->OnItemBtnClk) Refuse(QStringLiteral("the storyboard has no caption button"));
    board->OnItemBtnClk(board, board->Clips(cell), 0);
    // Remembered for LogTextEditor, which lists this cell's titles after each typing line.
    m_textCell = cell;
    m_textEditor = nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        auto* editor = dynamic_cast<TfrmEditText*>(Screen->Forms(i));
        if (editor && editor->Showing()) m_textEditor = editor;
    }
    if (!m_textEditor) Refuse(QStringLiteral("cell %1 opened no text editor").arg(cell));
}

TfrmEditText& TShotsRunner::TextEditor() {
    if (!m_textEditor || !m_textEditor->Showing()) Refuse(QStringLiteral("no text editor is open"));
    return *m_textEditor;
}

void TShotsRunner::DriveTextEditor(const TShotsCommand& command) {
    TfrmEditText& editor = TextEditor();
    const QStringList& names = command.Words.Names;
    if (command.Verb == TShotsVerb::Deactivate) {
        QEvent deactivate(QEvent::WindowDeactivate);
        // The event is sent by hand, so the editor sees its window lose activation without the
        // window system having to move the focus elsewhere.
        QCoreApplication::sendEvent(&editor, &deactivate);
        return Application->ProcessMessages();
    }
    if (command.Verb == TShotsVerb::TextKey) {
        // The key closes the editor, whose line may be gone before the key's release.
        const QPointer<QWidget> focused =
            editor.focusWidget() ? editor.focusWidget() : static_cast<QWidget*>(&editor);
        const int key = names.front() == u"Return" ? Qt::Key_Return : Qt::Key_Escape;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(focused, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        if (focused && focused->isVisible()) QCoreApplication::sendEvent(focused, &release);
        return;
    }
    const int index = command.Words.Numbers.front();
    TKQButtonEdit* line = editor.Line(index);
    if (!line) Refuse(QStringLiteral("the text editor has no line %1").arg(index));
    if (command.Verb == TShotsVerb::ClearLine) {
        if (line->OnButtonClick) line->OnButtonClick(line);
        return;
    }
    // Focus comes before the text, as when a user clicks a line and types, so that whatever the
    // editor does for the line in focus applies to the right one.
    if (line->CanFocus()) line->SetFocus();
    line->SetText(names.join(u' '));
}

void TShotsRunner::LogTextEditor() {
    // Lets the editor finish closing or resizing first, so that the log shows the outcome of the
    // line.
    Application->ProcessMessages();
    if (m_textEditor && m_textEditor->Showing()) {
        TfrmEditText& editor = *m_textEditor;
        m_log << QStringLiteral("texteditor lines=%1 height=%2 left=%3 top=%4 count=%5")
                     .arg(editor.LineCount())
                     .arg(editor.Height())
                     .arg(editor.Left())
                     .arg(editor.Top())
                     .arg(editor.lblCharCount->Caption());
    } else {
        m_log << QStringLiteral("texteditor closed");
    }
    TQuelBoard* board = MakePage().QuelBoard;
    // The cell's index is checked against the board as it is now, since the number of cells may
    // have changed after the editor opened. The titles are listed even when the editor has closed,
    // which shows what the clip kept.
    TKQClip* clip =
        m_textCell >= 0 && m_textCell < board->Count() ? board->Clips(m_textCell)->Clip : nullptr;
    TCaptionClip* caption = clip ? clip->CaptionPart() : nullptr;
    for (int k = 0; caption && k < caption->GetTitleCount(); ++k) {
        m_log << QStringLiteral("title %1 %2 %3")
                     .arg(m_textCell)
                     .arg(k)
                     .arg(caption->GetTitle(k)->GetText());
    }
}

void TShotsRunner::LogMakePage() {
    TMainPage* make = m_window ? m_window->Page(kMakePage) : nullptr;
    auto* page = make ? dynamic_cast<TfraMake*>(make->Frame()) : nullptr;
    // Nothing is logged while another page is in front, so lines about the board appear only when
    // the make page is visible.
    if (!page || !page->Visible()) return;
    TQuelBoard* board = page->QuelBoard;
    QStringList selected;
    QString kinds;
    QStringList order;
    for (int i = 0; i < board->Count(); ++i) {
        TQuelClip* cell = board->Clips(i);
        if (cell->Selected()) selected << QString::number(i);
        // The kinds are written one after another without a separator, in cell order. A cell
        // without a source file appears in the order list as "-", so that list keeps one entry for
        // each cell.
        kinds += QString::number(cell->Kind());
        const QString file = cell->Clip ? cell->Clip->GetSourceFile() : QString();
        order << (file.isEmpty() ? QStringLiteral("-") : QFileInfo(file).fileName());
    }
    m_log << QStringLiteral("board count=%1 selected=%2 kinds=%3 order=%4")
                 .arg(board->Count())
                 .arg(selected.join(u','), kinds, order.join(u','));
    TMediaPlayer* player = page->Player()->MediaPlayer();
    m_log << QStringLiteral("player state=%1 pos=%2 duration=%3")
                 .arg(PlayerStateName(player), Seconds(player ? player->Position() : 0.0),
                      Seconds(page->Player()->Duration()));
    m_log << QStringLiteral("info ") + page->lblBottom->Caption();
    TKQProj* project = page->Project();
    TBkAudioClip* music = project ? project->BkAudio() : nullptr;
    m_log << QStringLiteral("music %1 volume=%2 modified=%3")
                 .arg(page->lblMusicName->Caption())
                 .arg(music ? music->GetVolume() : 0)
                 .arg(project && project->IsModified() ? 1 : 0);
}

void TShotsRunner::RunSettings(const QStringList& words) {
    m_settingsShown = false;
    m_settingsError.clear();
    // Set before the action runs, because the dialog is modal: Handle calls this from inside the
    // dialog's loop, and Execute returns only when the dialog has closed. The words are copied
    // into it.
    m_settingsDriver = [this, words](TfrmSettings& dialog) {
        m_settingsShown = true;
        try {
            // The last word names the closing button and is left for the end. "period=1
            // shot=dialog ok" makes two steps and then presses OK.
            for (qsizetype i = 0; i + 1 < words.size(); ++i) {
                if (words[i].startsWith(u"shot="))
                    SavePicture(dialog, words[i].section(u'=', 1));
                else
                    Settings(dialog, words[i]);
            }
        } catch (...) {
            // Stored, as nothing may be thrown through the dialog's loop. Cancel then closes the
            // dialog, and the text is refused after Execute returns.
            m_settingsError = ExceptionMessage(std::current_exception());
            return dialog.btnCancel->Click();
        }
        (words.last() == u"ok" ? dialog.btnOk : dialog.btnCancel)->Click();
    };
    m_window->actSettings->Execute();
    // Removed so that a settings dialog opened by a later line is not driven by these words again;
    // Handle then cancels it like an unknown dialog.
    m_settingsDriver = nullptr;
    if (!m_settingsShown) Refuse(QStringLiteral("the settings dialog did not show"));
    if (!m_settingsError.isEmpty()) Refuse(m_settingsError);
}

void TShotsRunner::LogWindow() {
    WaitForSettledWindow();
    m_log << WindowLine();
}

// Describes the window as it is at this moment, without waiting. WaitForSettledWindow relies on
// that, as it puts this line into its refusal when the window never came to rest.
QString TShotsRunner::WindowLine() const {
    const bool frameless = m_window->windowFlags().testFlag(Qt::FramelessWindowHint);
    QString line =
        QStringLiteral("window left=%1 top=%2 width=%3 height=%4 maximized=%5 frameless=%6")
            .arg(m_window->Left())
            .arg(m_window->Top())
            .arg(m_window->Width())
            .arg(m_window->Height())
            .arg(m_window->WindowState() == wsMaximized ? "yes" : "no")
            .arg(frameless ? "yes" : "no");
    const std::optional<TServerWindow> server = ServerWindow(*m_window);
    // Without a server window to ask, the line ends here and has no `wm` or `available` part.
    if (!server) return line;
    const QRect area = m_window->screen()->availableGeometry();
    return line + QStringLiteral(" wm=%1 available=%2,%3,%4,%5")
                      .arg(!WindowManagerRunning() ? "none"
                           : server->Maximized     ? "yes"
                                                   : "no")
                      .arg(area.left())
                      .arg(area.top())
                      .arg(area.right() + 1)
                      .arg(area.bottom() + 1);
}

// The pointer moves only once the drag has been taken, by the window itself (on a bare X server)
// or by the window manager, which sizes the window from where the pointer is when it takes the
// drag: a move before that would be lost, and a release before it would leave the manager's drag
// running into the next line. The manager has sized the window as the last move asks (unless the
// window's limits stop it there) before the button is let go, and has let the pointer go before
// the next line.
void TShotsRunner::DragBorder(const QString& edge, QPoint by) {
    WaitForSettledWindow();
    const TRect before = m_window->BoundsRect();
    const auto along = [&edge](const char* low, const char* high, int from, int to) {
        // Grips the border just inside the window. Right and bottom lie one past the last pixel,
        // so minus 2 mirrors plus 1: from 100 to 900 the left border is taken at 101, the right
        // one at 898, and an axis the edge does not name at 500. A corner such as "topleft"
        // matches on both axes.
        if (edge.contains(QLatin1String(low))) return from + 1;
        if (edge.contains(QLatin1String(high))) return to - 2;
        return (from + to) / 2;
    };
    const QPoint start(along("left", "right", before.left, before.right),
                       along("top", "bottom", before.top, before.bottom));
    const TForeignPointerGrab manager(*m_window);
    // Worked out from the bounds before the drag begins. Once the window is being sized its bounds
    // move, and the offset would be added to a place already changed.
    const QRect sized = DraggedBounds(edge, by);
    const TServerDragWaits waits{
        [&] {
            WaitFor(QStringLiteral("the window or the window manager to take the border's drag"),
                    [&] { return manager.Held() || QWidget::mouseGrabber() == m_window; });
        },
        [this] { Wait(50); },
        [&] {
            // A size outside the limits never arrives exactly, so waiting for it would only run
            // into the time limit. Without the manager's grab the window sizes itself, and
            // WaitForSteadyWindow at the end covers that.
            if (!manager.Held() || !WithinLimits(sized.size())) return;
            WaitFor(QStringLiteral("the window manager to size the window"), [&] {
                const std::optional<TServerWindow> server = ServerWindow(*m_window);
                return server && server->Bounds == sized;
            });
        },
        [&] {
            // Let go outside the window, the window hears nothing of the manager's ungrab.
            if (!manager.Held()) return;
            WaitFor(QStringLiteral("the window manager to let the pointer go"),
                    [] { return !ServerPointerGrabbed(); });
        }};
    if (!DragServerPointer(start, start + by, 4, waits))
        Refuse(QStringLiteral("border needs the X server's pointer (xcb and XTest)"));
    WaitForSteadyWindow(QStringLiteral("the border's drag to end"));
}

QRect TShotsRunner::DraggedBounds(const QString& edge, QPoint by) const {
    // Only the named edges move: "right" dragged by (50, 30) widens the window by 50 and leaves
    // its height alone. Moving left or top changes the position and the size together.
    TRect bounds = m_window->BoundsRect();
    if (edge.contains(QLatin1String("left"))) bounds.left += by.x();
    if (edge.contains(QLatin1String("right"))) bounds.right += by.x();
    if (edge.contains(QLatin1String("top"))) bounds.top += by.y();
    if (edge.contains(QLatin1String("bottom"))) bounds.bottom += by.y();
    return QRect(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

bool TShotsRunner::WithinLimits(QSize size) const {
    const TSizeConstraints& limits = *m_window->Constraints();
    const auto within = [](int length, int least, int most) {
        // A maximum of 0 or less stands for no upper limit.
        return length >= least && (most <= 0 || length <= most);
    };
    return within(size.width(), limits.MinWidth(), limits.MaxWidth()) &&
           within(size.height(), limits.MinHeight(), limits.MaxHeight());
}

namespace {

// The mouse buttons let go over a window's widgets, and the double-clicks among the presses.
class TWindowClicks : public QObject {
public:
    explicit TWindowClicks(QWidget* window) : m_window(window) {
        // Installed on the application, so the events of all the window's child widgets are seen
        // wherever the click lands. The filter returns false throughout and so takes nothing away
        // from the program.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TWindowClicks() override { QCoreApplication::instance()->removeEventFilter(this); }

    int Releases() const { return m_releases; }
    int DoubleClicks() const { return m_doubleClicks; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const bool release = event->type() == QEvent::MouseButtonRelease;
        const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
        // The window system's window objects also receive mouse events and are not widgets; the
        // type test leaves them out, and it must come before the cast to a widget.
        if (!(release || doubleClick) || !object->isWidgetType() ||
            static_cast<QWidget*>(object)->window() != m_window)
            return false;
        ++(release ? m_releases : m_doubleClicks);
        return false;
    }

private:
    QWidget* m_window;
    int m_releases = 0;
    int m_doubleClicks = 0;
};

}  // namespace

// Each double-click is sent at a person's pace, the program not running meanwhile (the X server
// times the clicks); the program runs between double-clicks. The window has seen them all before
// it may settle, so that none of them is still on its way.
void TShotsRunner::DoubleClickWindow(QPoint client, int count, int paceMs) {
    WaitForSettledWindow();
    // Starts counting before the first click is sent, so no release can be missed.
    const TWindowClicks clicks(m_window);
    const QPoint at = m_window->ClientToScreen(client);
    for (int sent = 0; sent < count; ++sent) {
        if (sent > 0) Wait(paceMs);
        if (!DoubleClickServerPointer(at, kDoubleClickGapMs))
            Refuse(QStringLiteral("header needs the X server's pointer (xcb and XTest)"));
    }
    // A double-click has two releases, so three double-clicks are through after six. Only then is
    // the number of double-clicks meaningful: two slow clicks give the same releases but no
    // double-click.
    WaitFor(QStringLiteral("the window to see the %1 double-clicks").arg(count),
            [&] { return clicks.Releases() == 2 * count; });
    if (clicks.DoubleClicks() != count)
        Refuse(QStringLiteral("the window saw %1 of %2 double-clicks")
                   .arg(clicks.DoubleClicks())
                   .arg(count));
}

// The server's events reach the window through the event loop, the window's own following of
// the mouse or the window manager's: done once the mouse is let go and the window has kept its
// place, size and state for a while.
void TShotsRunner::WaitForSteadyWindow(const QString& what) {
    const auto state = [this] {
        const TRect bounds = m_window->BoundsRect();
        return std::array<int, 5>{int(bounds.left), int(bounds.top), int(bounds.right),
                                  int(bounds.bottom), int(m_window->WindowState())};
    };
    auto last = state();
    QElapsedTimer steady;
    steady.start();
    WaitFor(what, [&] {
        const auto now = state();
        // Any change, or a mouse still grabbed, starts the half second again. The wait ends after
        // 500 ms in which neither was seen.
        if (now != last || QWidget::mouseGrabber()) {
            last = now;
            steady.restart();
        }
        return steady.elapsed() > 500;
    });
}

// The window manager has done what it was asked before the window may settle.
void TShotsRunner::AskManager(bool maximize) {
    if (!AskManagerToMaximize(*m_window, maximize))
        Refuse(QStringLiteral("manager needs the X server (xcb and XTest)"));
    // Waits for the state the server reports, not the window's own, so a request the manager
    // ignores ends as a refusal when the time is up.
    WaitFor(QStringLiteral("the window manager's answer"), [&] {
        const std::optional<TServerWindow> server = ServerWindow(*m_window);
        return server && server->Maximized == maximize;
    });
}

bool TShotsRunner::WindowSettled() {
    // Settled means the window and the server agree. The tests go from a mouse still held or an
    // answer still due, through equal bounds, to an equal maximized state when a manager runs.
    // Last, the window must cover the screen's available area exactly when it is maximized.
    // Without a server window the first test is enough.
    if (QWidget::mouseGrabber() || m_window->AwaitsWindowManager()) return false;
    const std::optional<TServerWindow> server = ServerWindow(*m_window);
    if (!server) return true;
    if (!server->Shown || server->Bounds != m_window->geometry()) return false;
    const bool maximized = m_window->WindowState() == wsMaximized;
    if (WindowManagerRunning() && server->Maximized != maximized) return false;
    return server->Bounds.contains(m_window->screen()->availableGeometry()) == maximized;
}

void TShotsRunner::WaitForSettledWindow() {
    QElapsedTimer clock;
    clock.start();
    while (!WindowSettled()) {
        if (clock.elapsed() > kStateWaitMs)
            Refuse(QStringLiteral("gave up waiting for the window to settle: ") + WindowLine());
        Application->ProcessMessages();
        QThread::msleep(5);
    }
}

void TShotsRunner::ResizeWindow(int width, int height) {
    m_window->SetBounds(m_window->Left(), m_window->Top(), width, height);
    // The size is read only after the queued work has run, since the window or the window system
    // may correct it. This also logs the state at the new size, before Run settles once more.
    Settle();
    if (m_window->Width() != width || m_window->Height() != height)
        Refuse(QStringLiteral("the window kept %1 x %2")
                   .arg(m_window->Width())
                   .arg(m_window->Height()));
    // Set only when the window took the size, so a picture's name never claims a size the window
    // refused. It stays for later pictures until the next resize replaces it.
    m_pictureSuffix = QStringLiteral("-%1x%2").arg(width).arg(height);
}

void TShotsRunner::PictureMessageBox(const QString& key, const QString& name, unsigned flags) {
    if (m_shots.isEmpty()) Refuse(QStringLiteral("message needs --shots FOLDER"));
    const QString text = GetLangText(key);
    if (text.isEmpty()) Refuse(QStringLiteral("the language has no text %1").arg(key));
    // AnswerShownBox takes this name when the box appears and leaves it empty. A name still here
    // after the call means that no box was shown to be pictured.
    m_boxPicture = name;
    ShowAppMessageBox(m_window->Handle(), text, flags);
    if (!m_boxPicture.isEmpty()) Refuse(QStringLiteral("the message box did not show"));
}

void TShotsRunner::ClickRecent(int number) {
    // The menu is popped up first, as a user would do, and its recent items are read afterwards.
    // The script counts from 1 and the items from 0.
    PopUp(m_window->pmFiles);
    TMenuItem* recent = m_window->miOpenRecent;
    TMenuItem* item = number <= recent->Count() ? recent->Items(number - 1) : nullptr;
    if (!item || !item->Enabled()) {
        Refuse(QStringLiteral("the file menu has no recent project %1").arg(number));
    }
    item->Click();
}

void TShotsRunner::LogIni(const QString& section, const QString& key) {
    m_log << QStringLiteral("ini %1 %2 %3")
                 .arg(section, key, AppConfig.ReadString(section, key, QString()));
}

void TShotsRunner::LogText(const QString& name) {
    // The main window is searched first and then its pages in order, so the first control of that
    // name is the one logged.
    auto* control = dynamic_cast<TControl*>(m_window->FindComponent(name));
    for (int page = 0; !control && page < kPageCount; ++page) {
        if (TMainPage* shown = m_window->Page(page))
            control = dynamic_cast<TControl*>(shown->Frame()->FindComponent(name));
    }
    if (!control) Refuse(QStringLiteral("the window and its pages have no control %1").arg(name));
    m_log << QStringLiteral("text %1 %2").arg(name, control->Text());
}

void TShotsRunner::CloseWindow() {
    // Closing the main form ends the application's loop; the window stays until the end.
    m_window->Close();
    Application->ProcessMessages();
    // The window may ask a question on closing and stay open, in which case the log says "no" and
    // the script goes on. The boxes answered meanwhile are logged ahead of that line.
    m_closed = !m_window || !m_window->Showing() || Application->Terminated();
    LogAnsweredBoxes();
    m_log << QStringLiteral("closed %1").arg(m_closed ? "yes" : "no");
}

TfraTheme& TShotsRunner::ThemePage() {
    auto* page = dynamic_cast<TThemeMainPage*>(m_window->Page(kThemePage));
    if (!page) Refuse(QStringLiteral("the main window has no theme page"));
    return *page->ThemeFrame();
}

TQuelView* TShotsRunner::Board(const QString& name) {
    TfraTheme& page = ThemePage();
    if (name == u"qvTheme") return page.qvTheme;
    if (name == u"qvOnline") return page.qvOnline;
    // Any other name means the project board, so a board's name must have been checked before it
    // gets here.
    return page.qvProject;
}

TQuelItem* TShotsRunner::FindItem(TQuelView* board, const QString& text) {
    for (int i = 0; i < board->Count(); ++i) {
        if (ItemText(board, board->Items(i)) == text) return board->Items(i);
    }
    // Refuse never returns, which is why no value is returned after the loop. The text must match
    // exactly, and the first of several equal items is taken.
    Refuse(QStringLiteral("no item %1 on %2").arg(text, board->Name()));
}

void TShotsRunner::ShowThemePage(const QString& tab) {
    TfraTheme& page = ThemePage();
    m_window->ShowPage(kThemePage);
    page.SetPage(tab == u"projects" ? 1 : 0);
}

void TShotsRunner::LogBoards() {
    for (TQuelView* board : {ThemePage().qvTheme, ThemePage().qvOnline, ThemePage().qvProject}) {
        for (int i = 0; i < board->Count(); ++i) {
            TQuelItem* item = board->Items(i);
            auto* resource = static_cast<TResourceItem*>(item->Data);
            TKQTemplateResource* theme = TfraTheme::ThemeOf(resource);
            // An item without a resource is logged with progress=-1. A refused download also has a
            // negative progress, which is the sign WaitRefused looks for.
            m_log << QStringLiteral("item %1 %2 installed=%3 progress=%4 %5")
                         .arg(board->Name())
                         .arg(i)
                         .arg(theme && theme->IsValid() ? 1 : 0)
                         .arg(resource ? resource->Progress : -1)
                         .arg(ItemText(board, item));
        }
    }
}

void TShotsRunner::ClickItem(const QString& name, int tag, const QString& text) {
    TQuelView* board = Board(name);
    TQuelItem* item = FindItem(board, text);
    // Exactly this item is left selected, as after a plain click. A tag of 0 means the click was
    // on the item itself, so no button follows.
    for (int i = 0; i < board->Count(); ++i) board->Items(i)->SetSelected(board->Items(i) == item);
    if (tag == 0) return;
    // Remembers how long the log was before the download began. WaitRefused searches from here, so
    // a refusal logged for an earlier download is not taken for this one's.
    if (board == ThemePage().qvOnline) m_downloadMark = m_log.size();
    ThemePage().ClickItemButton(board, item, tag);
}

void TShotsRunner::DblClickItem(const QString& name, const QString& text) {
    TQuelView* board = Board(name);
    TQuelItem* item = FindItem(board, text);
    for (int i = 0; i < board->Count(); ++i) board->Items(i)->SetSelected(board->Items(i) == item);
    if (board->OnItemDblClick) board->OnItemDblClick(board, item);
}

void TShotsRunner::WaitFor(const QString& what, const std::function<bool()>& done, qint64 limitMs) {
    QElapsedTimer clock;
    clock.start();
    // The state is tested before anything else, so one already reached costs no time. Processing
    // messages keeps the watcher's timer alive, and dialogs that open during the wait are still
    // answered.
    while (!done()) {
        if (clock.elapsed() > limitMs) Refuse(QStringLiteral("gave up waiting for ") + what);
        Application->ProcessMessages();
        QThread::msleep(5);
    }
}

void TShotsRunner::WaitRefused(const QString& text) {
    WaitFor(QStringLiteral("%1 refused").arg(text), [this, text] {
        LogAnsweredBoxes();
        // The refusal message and the item's negative progress are both required, because either
        // may come first. Answered boxes reach the log only when LogAnsweredBoxes copies them, so
        // that is done again in each round.
        const bool told =
            m_log.indexOf(QStringLiteral("message INF_ThemeUnpackFailed"), m_downloadMark) >= 0;
        TQuelView* board = ThemePage().qvOnline;
        for (int i = 0; i < board->Count(); ++i) {
            auto* resource = static_cast<TResourceItem*>(board->Items(i)->Data);
            if (board->Items(i)->Hint() == text && resource) return told && resource->Progress < 0;
        }
        return false;
    });
}

void TShotsRunner::LogProject() {
    TKQProj* project = m_window->Project();
    m_log << QStringLiteral("project template=%1 page=%2")
                 .arg(project ? project->GetTemplateName() : QString())
                 .arg(m_window->CurrentPage());
}

void TShotsRunner::Rest() {
    // Work done in one round may queue more, which the next round picks up. The number of rounds
    // is fixed, so work that keeps queuing itself cannot hold the script here.
    for (int round = 0; round < kSettleRounds; ++round) {
        Application->ProcessMessages();
        Application->Idle();
    }
}

namespace {

// The first top-level window shown while it exists, and when.
class TFirstShownWindow : public QObject {
public:
    TFirstShownWindow() { QCoreApplication::instance()->installEventFilter(this); }
    ~TFirstShownWindow() override { QCoreApplication::instance()->removeEventFilter(this); }

    const QString& ClassName() const { return m_className; }
    std::chrono::steady_clock::time_point Time() const { return m_time; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // The class name doubles as the mark that a window was found, so later windows do not
        // replace the first. Child widgets also get show events and are passed over.
        if (m_className.isEmpty() && event->type() == QEvent::Show && object->isWidgetType() &&
            static_cast<QWidget*>(object)->isWindow()) {
            m_className = QString::fromLatin1(object->metaObject()->className());
            m_time = std::chrono::steady_clock::now();
        }
        return false;
    }

private:
    QString m_className;
    std::chrono::steady_clock::time_point m_time;
};

}  // namespace

void TShotsRunner::RunTimed(const TShotsCommand& command, const std::function<void()>& line) {
    if (!m_waits) return line();
    const TFirstShownWindow shown;
    // A probe of its own, because m_stallProbe is started and stopped within the line and again by
    // an add or a scrub.
    toolsupport::LoopLatencyProbe stalls;
    const Clock::time_point start = Clock::now();
    stalls.Start();
    line();
    // Resting inside the measured time counts the work the line only queued, such as a posted
    // message. A line that throws leaves without a `slow` entry.
    Rest();
    stalls.Stop();
    const double took = MsBetween(start, Clock::now());
    if (took <= kSlowLineMs) return;
    const QString window =
        shown.ClassName().isEmpty()
            ? QStringLiteral("no window")
            : QStringLiteral("%1 after %2 ms")
                  .arg(shown.ClassName(), QString::number(qRound(MsBetween(start, shown.Time()))));
    m_log << QStringLiteral("slow %1 ms stall_ms=%2, %3: line %4")
                 .arg(QString::number(qRound(took)), QString::number(qRound(stalls.StallMs())),
                      window, QString::number(command.Words.Line));
}

void TShotsRunner::Settle() {
    // Queued work goes first, then the boxes it brought up, then the caption and the make page, so
    // the state lines describe the window after everything before them has happened.
    Rest();
    LogAnsweredBoxes();
    if (m_window) m_log << QStringLiteral("caption ") + m_window->Caption();
    LogMakePage();
}

void TShotsRunner::FitShownWindows() {
    for (int i = 0; i < Screen->FormCount(); ++i) {
        if (TCustomForm* form = Screen->Forms(i); form->Showing()) FitWindow(*form);
    }
}

void TShotsRunner::FitWindow(TWinControl& window) {
    for (const QString& line : FitFindings(window)) {
        // The same finding would come back after each line while a window stays open, so it is
        // logged once in a run.
        if (m_fitFindings.contains(line)) continue;
        m_fitFindings.insert(line);
        m_log << line;
    }
}

void TShotsRunner::Watch() {
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        // Modal forms alone are handled, since they are the ones that hold up the line that opened
        // them. The text editor, which a script keeps open across lines, must not be closed here.
        if (!(form->FormState() & fsModal) || !form->Showing()) continue;
        if (form->property(kSeenProperty).toBool()) continue;
        // Marked before the handling is queued, or the next tick 10 ms later would queue it a
        // second time.
        form->setProperty(kSeenProperty, true);
        // Handled from a call of its own and not inside this timer's slot, because Qt does not
        // fire a timer again while its slot is running, and Handle may stay busy for many lines
        // that open further dialogs. With the form as context the call is dropped if the form is
        // destroyed first.
        QTimer::singleShot(0, form, [this, form] { Handle(*form); });
    }
    FlushAddProgress();
    ObserveConvert();
    // A dialog of Qt's own is closed unanswered, unless it is a file dialog a `files` line chose
    // for.
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog && !dialog->property(kSeenProperty).toBool()) {
        dialog->setProperty(kSeenProperty, true);
        m_log << QStringLiteral("dialog ") + QString::fromLatin1(dialog->metaObject()->className());
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (files && m_fileChoice)
            QTimer::singleShot(0, files, [this, files] { ChooseFiles(*files); });
        else
            QTimer::singleShot(0, dialog, &QDialog::reject);
    }
}

void TShotsRunner::Handle(TCustomForm& form) {
    // Message boxes come first because they have their own way of being answered. A wait form is
    // neither logged nor closed, so the work it stands for can go on.
    if (auto* box = dynamic_cast<TfrmMsgBox*>(&form)) return AnswerShownBox(*box);
    if (dynamic_cast<TWaitForm*>(&form)) return;
    // Boxes answered without being shown are logged before this dialog's own line, which keeps the
    // log in the order things happened.
    LogAnsweredBoxes();
    if (auto* errors = dynamic_cast<TfrmErrorInfo*>(&form)) {
        // Progress reported before the error list opened must appear ahead of it in the log.
        FlushAddProgress();
        m_log
            << QStringLiteral("errorlist %1 %2").arg(errors->CaptionKey).arg(errors->Texts.size());
        if (m_fit) FitWindow(form);
        if (!m_shots.isEmpty()) SavePicture(form, QStringLiteral("errorlist"));
        return form.SetModalResult(mrCancel);
    }
    m_log << QStringLiteral("dialog ") + QString::fromLatin1(form.metaObject()->className());
    if (m_fit) FitWindow(form);
    auto* settings = dynamic_cast<TfrmSettings*>(&form);
    if (settings && m_settingsDriver) return m_settingsDriver(*settings);
    if (auto* player = dynamic_cast<TfrmPopupPlayer*>(&form)) return RunSampleLines(*player);
    if (auto* editor = dynamic_cast<TfrmEditMedia*>(&form)) return RunEditorLines(*editor);
    // The progress window of a `create` line runs its output; ObserveConvert ends it.
    if (m_convert && dynamic_cast<TfrmConvert*>(&form)) return ObserveConvert();
    if (auto* share = dynamic_cast<TfrmShare*>(&form); share && m_convert)
        return AnswerShare(*share);
    if (auto* count = dynamic_cast<TfrmTurnOffComputer*>(&form); count && m_convert)
        return AnswerShutDown(*count);
    if (m_country) return AnswerCountry(form);
    // A dialog nobody knows how to answer is cancelled, since leaving it open would keep the line
    // that opened it from ever returning.
    form.SetModalResult(mrCancel);
}

void TShotsRunner::AnswerShownBox(TfrmMsgBox& box) {
    LogAnsweredBoxes();
    LogMessage(box.MessageText);
    if (m_fit) FitWindow(box);
    // The name is taken as the picture is made, so a box that follows this one is not pictured
    // under the same name, and PictureMessageBox can tell that its box appeared.
    if (!m_boxPicture.isEmpty()) PictureDialog(box, std::exchange(m_boxPicture, QString()));
    box.DefaultButton()->Click();
}

void TShotsRunner::LogAnsweredBoxes() {
    const QList<TAnsweredMessageBox>& boxes = AnsweredMessageBoxes();
    // The counter remembers how far the program's list has been copied, so a box is logged once
    // although this is called from many places.
    for (; m_answeredBoxes < boxes.size(); ++m_answeredBoxes) {
        LogMessage(boxes[m_answeredBoxes].Text);
    }
}

void TShotsRunner::LogMessage(const QString& text) {
    m_log << QStringLiteral("message ") + LanguageKeyOf(text);
}
