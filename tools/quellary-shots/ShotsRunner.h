// Runs quellary-shots' script commands (ShotsScript.h) against the program's main window and logs
// what happened, one line each:
//
//   message KEY              a message box, by the language key of its text (the current
//                            language's strings, "%s"-style fields matching any text); a box
//                            without a queued answer shows and takes its default button
//   dialog CLASS             a modal window (not a message box, the wait window nor the error
//                            list); one the line does not drive is closed with Cancel, and a
//                            dialog of Qt's own (a file dialog no `files` line chose for) is
//                            rejected
//   errorlist KEY N          the error list window, by the language key of its heading and its
//                            number of entries; it is closed
//   menu NAME: A|B|...       a pop-up menu as it shows (`menu`, right clicks): its items' texts
//                            without accelerator marks, "-" for a separator, a sub-menu's items
//                            in braces after its text, " [off]" after a greyed item; or
//   menu none                when a right click popped no menu up
//   ini SECTION KEY VALUE
//   closed yes|no            whether the main window closed
//   window left=L top=T width=W height=H frameless=yes|no
//                            (`window`) the main window's bounds and whether its Qt window is
//                            frameless (it draws its own frame)
//   item BOARD INDEX installed=0|1 progress=P TEXT
//                            an item of the theme page's boards (`boards`): whether its theme
//                            is usable, its download percentage (-1: none) and its text (the
//                            caption; on qvOnline the hint)
//   project template=NAME page=N
//                            the open project's theme and the window's page (`project`)
//   dialog TfrmPopupPlayer   the sample video window, then its queued `sample` lines:
//   sample state=N position=P duration=D display=TEXT client=W,H
//                            (`sample play`) the window's play state, the video's times in
//                            seconds, its time display and its client size
//   sample comment status=TEXT
//                            (`sample comment`) the status line once the post ended
//   dialog TfrmEditMedia     the media editor (`edit`), then after it showed and after each of
//                            its queued `editor` lines but the closing one:
//   clip I kind=photo|video angle=A flip=F crop=L,T,R,B display=L,T,R,B ratio=R editing=0|1
//        cropped=0|1 effect=ID trim=IN,OUT slot=S volume=V frame=W,H
//                            the clip being edited: its cell, its orientation, the processor's
//                            crop in source pixels, the shown crop and its ratio choice, whether
//                            the editor crops it now and has cropped it, its effect's id (0:
//                            none), its trims and slot length in engine time, its sound volume
//                            (0 without sound) and the processor's frame size
//   cut start=S end=E max=M duration=SECONDS
//                            (a video) the trim bar's cut range and maximum, and the length
//                            the editor's player gives
//   bar position=P time=TEXT frame=SECONDS
//                            (a video) the trim bar's position, the time display beside it and
//                            the position of the frame the player shows, once it is made
//   cropbuttons cancel=X,Y done=X,Y covers=NAME,...|none
//                            (while they show) where the crop's Cancel and Done buttons are,
//                            and the editor's controls they cover (not the view they float
//                            over, nor the background under the whole view)
//   dialog closed result=R   the editor's modal result as it closes
//   texteditor lines=N height=H left=L top=T count=TEXT
//                            after a `caption` line and the lines that drive its text editor:
//                            the editor's lines, height, place and count line, or
//   texteditor closed        once it has gone or hidden; then
//   title I K TEXT           the text of each title K of cell I's caption
//   caption TEXT             after every line, once the window is idle again: its title
//   clipped FORM.CONTROL text="..." need=W have=W
//                            (after `fit`) a caption that needs more room than its control
//                            gives it (ShotsFit.h), each finding once
//   profile id=ID NAME       (`profile`) the profile the chooser selected
//   label NAME TEXT          (`labels`) a visible label of the shown output mode
//   gauge MB D5|D9 ticks=X:MB,...
//                            (`labels` on DVD) the disc gauge's expected size, disc type and
//                            ticks (pixel position and value)
//   hint TEXT                (`type`, `dvd label=`) the hint the page showed for a refused key
//   tvstandard answer=N      (`country`) the TV-standard dialog's answer, 1 NTSC or 0 PAL
//   create mode=MODE duration=SECONDS
//                            (`create`) Create is clicked in this mode for a project this long;
//                            then, when the progress window shows (`dialog TfrmConvert`):
//   state N                  each state it takes (1 converting, 2 uploading, 3 DVD files,
//                            4 image file, 5 burning, 0 finished)
//   step TEXT                each step text it shows
//   progress STEP TOTAL      its step bar and total bar each time the step bar passes another
//                            tenth
//   pause P, resume, cancel P
//                            (`create pause=`, `cancel=`) the step's percentage where Pause or
//                            Cancel is clicked, and Resume clicked
//   url URL                  the address of the uploaded video the window shows
//   action poweroff|sound|open URL|show PATH|folder PATH
//                            what the output asked of the desktop (recorded: nothing starts)
//   convert result=ok|cancel steps=N previews=N seconds=S
//                            how the window ended, its steps, the previews it drew and the
//                            seconds from the Create click
//   output PATH bytes=N      the converter's output file, or `output none` when it is not there
//   text NAME TEXT           (`text`) a control's text
//   slow MS ms stall_ms=L, CLASS after MS ms: line N
//   slow MS ms stall_ms=L, no window: line N
//                            (after `waits`) a line the window took longer than 300 ms over,
//                            up to the end of what it left queued: the main thread's longest
//                            stall meanwhile, and the class of the first window that showed
//                            (the wait or progress window, a dialog) with the time it took to
//                            show
//
// and while the make page shows, after every line:
//
//   board count=N selected=I,... kinds=K... order=NAME,...
//                            the storyboard's cells: the selected positions, each cell's kind
//                            (0 a user's clip, 1 a theme's cell) and its media file's name ("-"
//                            for a caption)
//   player state=S pos=P duration=D
//                            the preview: stopped, playing or paused, and its times in seconds
//   info TEXT                the storyboard's information line
//   music NAME volume=V modified=0|1
//                            the music's shown name and volume, and whether the project changed
//   drop index=I             (drop lines) where the dropped files go
//   progress N NAME          each progress report of an add: the position the progress window
//                            shows and the file's name
//   add files=N failed=M cells=C seconds=S first_thumb_ms=F stall_ms=L
//                            after a line that added media: the files handed to the add, those
//                            it could not import, the storyboard's cells afterwards, the seconds
//                            from the start of the add (the file dialog's Open click, or the
//                            drop) to the end of its worker, the milliseconds until the first
//                            new cell was painted with its thumbnail (-1: none within 5 s) and
//                            the main thread's longest stall meanwhile
//   scrub median_ms=M p95_ms=P stall_ms=L
//                            (scrub lines) of the moves that moved the bar, the median and 95th
//                            percentile time from the move to the first frame drawn that was
//                            rendered after it (a move still unanswered 3 s after the last one
//                            counts the time waited), and the longest stall of the main thread
#pragma once

#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "LoopLatencyProbe.h"
#include "ShotsScript.h"
#include "make/QuelBoard.h"
#include "output/ui/OutputActions.h"

class TfraMake;
class TfrmKQMain;
class TfrmMsgBox;
class TfrmSettings;
class TCustomForm;
class TWinControl;
class TPopupMenu;
class TQuelItem;
class TQuelView;
class TfraTheme;
class TfrmPopupPlayer;
class TfrmEditMedia;
class TfrmEditText;
class TfraOutput;
class TfrmShare;
class TfrmTurnOffComputer;
class TExportJob;
class TOutput;
class TShotsVideoHost;
class QFileDialog;
class QImage;
class QMenu;
class QWidget;

class TShotsRunner {
public:
    // `shots` is the folder `shot` lines write to (none: they are refused); `frames` the window
    // host that times the preview's frames (none: `scrub` lines are refused).
    TShotsRunner(TfrmKQMain& window, const QString& shots = {}, TShotsVideoHost* frames = nullptr);
    ~TShotsRunner();
    TShotsRunner(const TShotsRunner&) = delete;
    TShotsRunner& operator=(const TShotsRunner&) = delete;

    void Run(const std::vector<TShotsCommand>& commands);
    const QStringList& Log() const { return m_log; }
    // The names of the pictures the lines wrote into the --shots folder, in the order first
    // written.
    const QStringList& Pictures() const { return m_pictures; }

private:
    void Dispatch(const TShotsCommand& command);
    void RunAction(const QString& name);
    void RunSettings(const QStringList& words);
    void ClickRecent(int number);
    void LogMenu(const QString& name);
    void LogIni(const QString& section, const QString& key);
    // The text of the control NAME of the main window or one of its pages; refused when none.
    void LogText(const QString& name);
    void CloseWindow();
    // Once the window has settled, its `window` line.
    void LogWindow();
    QString WindowLine() const;
    // The `message` and `box` lines' box (buttons and icon from `flags`), pictured as `name`
    // once it shows.
    void PictureMessageBox(const QString& key, const QString& name, unsigned flags);
    // The theme page; refused when the window has none.
    TfraTheme& ThemePage();
    TQuelView* Board(const QString& name);
    // The board's item whose text is `text`; refused when none.
    TQuelItem* FindItem(TQuelView* board, const QString& text);
    void ShowThemePage(const QString& tab);
    void LogBoards();
    void ClickItem(const QString& board, int tag, const QString& text);
    // Right-clicks the card on its picture as the mouse does (ShotsMenus.cpp).
    void RightClickItem(const QString& board, const QString& text);
    // Right-clicks the middle of the make page's preview as the mouse does.
    void RightClickPlayer();
    // Moves the mouse to `at` (in the widget's coordinates) and clicks the right button there,
    // logging the menu that pops up.
    void RightClick(QWidget& widget, QPoint at);
    void DblClickItem(const QString& board, const QString& text);
    // Handles messages until `done` answers true; refused after `limitMs`.
    void WaitFor(const QString& what, const std::function<bool()>& done, qint64 limitMs = 60000);
    void WaitRefused(const QString& text);
    void LogProject();
    // The make page's lines.
    TfraMake& MakePage() const;
    void OpenTheme(const QString& name);
    void ShowPage(const QString& name);
    void Drop(const QStringList& paths);
    void PressKey(const QString& key);
    void Music(const QStringList& words);
    void Play(double seconds);
    void Seek(double seconds);
    void LogPreview();
    void Shot(const QString& name);
    // Logs the thumbnail cell `index` draws once the thumbnails asked for are built.
    void LogThumbnail(int index);
    // Presses and releases a mouse button over the body of cell `index`.
    void ClickCell(int index, const QString& how, bool twice);
    // The body of cell `index` in board coordinates; refused when there is no such cell or it
    // is not in view.
    TRect CellBody(int index) const;
    // Mouse input handed to the window system's window of `widget` (the point in the widget's
    // coordinates), so that Qt's grabs, the board's capture and the control under the mouse
    // decide who gets it, as for a user's mouse.
    void SendMouse(QWidget& widget, QPoint point, QEvent::Type type,
                   Qt::MouseButton button = Qt::NoButton, Qt::KeyboardModifiers modifiers = {});
    // Moves the mouse from `from` to `to` at most 10 pixels at a time, the window handling what
    // each move caused before the next.
    void MoveMouse(QWidget& widget, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {});
    void Band(int from, int to, bool ctrl);
    void Drag(int from, int to, bool after, int holdMs);
    void Scrub(double from, double to, int steps);
    // The `files` choice typed into the shown file dialog, which is then accepted (or cancelled).
    void ChooseFiles(QFileDialog& dialog);
    // What a dialog driver could not do, refused for the line that opened the dialog.
    void CheckDialogErrors();
    // Puts the runner between the make page and its adding worker and cell drawing.
    void HookMakePage();
    // The user's step that starts an add (the Open click, the drop): the add's clocks start.
    void BeginAdd();
    // After a line: the `add` line when the line added media.
    void FinishAdd();
    void FlushAddProgress();
    void BoardDrawItem(TObject* sender, TQuelClip* item, const TRect& rect);
    void Wait(qint64 ms = 250);
    // The queued `sample` lines against the sample window that showed; what goes wrong is kept
    // for the line that showed the window, and the window is cancelled.
    void RunSampleLines(TfrmPopupPlayer& player);
    void SamplePlay(TfrmPopupPlayer& player, double seconds);
    void SampleComment(TfrmPopupPlayer& player, const QString& text);
    // The queued `editor` lines against the media editor that showed, as RunSampleLines.
    void RunEditorLines(TfrmEditMedia& editor);
    void RunEditorLine(TfrmEditMedia& editor, const TShotsCommand& line);
    void EditorRotate(TfrmEditMedia& editor, bool right, std::optional<int> afterMs);
    void EditorStrip(TfrmEditMedia& editor, int item);
    void EditorCut(TfrmEditMedia& editor, bool start, double share);
    void EditorPlay(TfrmEditMedia& editor, double seconds);
    // Drags crop handle `handle` (0-7), or the crop rectangle itself without one, by `by`.
    void EditorCropDrag(TfrmEditMedia& editor, std::optional<int> handle, QPoint by);
    void EditorReset(TfrmEditMedia& editor, bool yes);
    void LogEditorClip(TfrmEditMedia& editor);
    void LogCutLine(TfrmEditMedia& editor);
    // The form's bounds and the available area of the screen it lies on, as left,top,right,bottom.
    void LogBounds(const TCustomForm& form);
    // The main window's frame dragged at `edge` (a `border` word) by the X server's pointer, once
    // the window has settled (the pointer reaches only a window the server shows).
    void DragBorder(const QString& edge, QPoint by);
    // The main window's bounds once its `edge` has been dragged by `by`, its limits aside.
    QRect DraggedBounds(const QString& edge, QPoint by) const;
    // Whether the main window's size limits let it take `size`.
    bool WithinLimits(QSize size) const;
    // The main window's client point double-clicked `count` times by the X server's pointer,
    // `paceMs` between one click and the next, once the window has settled.
    void DoubleClickWindow(QPoint client, int count, int paceMs);
    // Handles messages until the main window has kept its place, size and state for a while
    // with no mouse grab left (the window manager's or the window's own handling of the server's
    // input has ended).
    void WaitForSteadyWindow(const QString& what);
    // The window manager asked to maximize or restore the main window, as a task bar asks it.
    void AskManager(bool maximize);
    // Handles messages until the main window has settled (WindowSettled), else refuses.
    void WaitForSettledWindow();
    // No mouse grab is left, the window awaits no answer of the window manager, the X server
    // shows the window (a window manager shows it once it has taken it, after the window asked)
    // where the window believes it is, where a window manager runs it has the window maximised
    // exactly when the window believes so, and the window covers the available area exactly when
    // it believes itself maximised.
    bool WindowSettled();
    // The main window made width x height; later pictures are named NAME-WxH.
    void ResizeWindow(int width, int height);
    // The caption text editor's lines.
    void OpenTextEditor(int cell);
    TfrmEditText& TextEditor();
    void DriveTextEditor(const TShotsCommand& command);
    void LogTextEditor();
    // The output page's lines (ShotsOutput.cpp).
    TfraOutput& OutputPage() const;
    // The output page, refused unless it shows mode `mode` (a TOutputType).
    TfraOutput& OutputPageIn(int mode) const;
    void OutputMode(const QString& name);
    void ChooseProfile(const QString& text);
    void OutputQuality(bool hd);
    void OutputFolder(const QString& folder);
    void LogOutputLabels();
    void CreateOutput(const QStringList& words);
    // Focuses the page's edit box, selects its text and types `text` key by key.
    void TypeInto(const QString& box, const QString& text);
    void LeaveBox(const QString& box);
    void ChooseDvd(const QStringList& words);
    void ChooseSite(const QStringList& words);
    void ChooseBurner(TfraOutput& page, const QString& drive);
    void AskCountry(int row);
    // The `country` line's answer to the TV-standard dialog that showed.
    void AnswerCountry(TCustomForm& form);
    // Runs the output page's converter under the progress window as the program does, watching
    // the window; true when it ended with OK.
    bool RunConvertWatched(TExportJob* job, TOutput* output);
    // Logs what the progress window changed since the last call, and once it has finished
    // clicks the result button the `create` line chose.
    void ObserveConvert();
    // The `create` line's pause or cancel once the step has come far enough.
    void InterruptStep();
    // The `create` line's answer to the share dialog: its sites' buttons, then OK.
    void AnswerShare(TfrmShare& dialog);
    // The `create` line's answer to the shut-down count-down.
    void AnswerShutDown(TfrmTurnOffComputer& dialog);
    // A dialog's picture with --shots (a failure is kept for the line that showed it).
    void PictureDialog(TWinControl& control, const QString& name);
    // The picture of `control` as NAME.png in the --shots folder.
    void SavePicture(TWinControl& control, const QString& name);
    void SaveImage(const QImage& picture, const QString& name);
    // With --shots, the menu's picture as it shows at `at` (screen), as menu-NAME.png.
    void PictureMenu(QMenu& menu, QPoint at, const QString& name);
    void LogMakePage();
    // Pops the menu up under its button, nothing chosen.
    void PopUp(TPopupMenu* menu);
    // Runs the input with every pop-up menu it pops up logged as shown and closed unchosen;
    // logs `menu none` when none popped up.
    void LogMenusOf(const std::function<void()>& input);
    // The main window's system menu opened as Alt+Space opens it, logged and closed.
    void LogSystemMenu();
    // Handles what is queued and the idle work until the window rests, then logs its caption.
    void Settle();
    // Handles what is queued and the idle work until the window rests.
    void Rest();
    // Runs the line and what it leaves queued; after `waits`, logs it when it took long.
    void RunTimed(const TShotsCommand& command, const std::function<void()>& line);
    // The `fit` check of the shown windows, and of one window; logs what it finds for the first
    // time.
    void FitShownWindows();
    void FitWindow(TWinControl& window);

    // The watcher's tick: a message box or modal window that showed since the last one.
    void Watch();
    void Handle(TCustomForm& form);
    void AnswerShownBox(TfrmMsgBox& box);
    // The boxes answered from the queue since the last call, logged in order.
    void LogAnsweredBoxes();
    void LogMessage(const QString& text);

    using Clock = std::chrono::steady_clock;
    struct TAddWatch;
    class TConvertWatch;

    QPointer<TfrmKQMain> m_window;
    QString m_shots;
    TShotsVideoHost* m_frames = nullptr;
    // The mouse buttons held and the time stamp of the last mouse event sent.
    Qt::MouseButtons m_mouseButtons;
    qint64 m_mouseTime = 0;
    // The files the next file dialog gets (`cancel`: it is cancelled), and what went wrong.
    std::optional<QStringList> m_fileChoice;
    QString m_dialogError;
    // The make page hooked, its own cell drawing, and what its adding worker reports.
    QPointer<TfraMake> m_hookedPage;
    TQBDrawItemEvent m_pageDrawItem;
    std::shared_ptr<TAddWatch> m_add;
    std::optional<Clock::time_point> m_addStart;
    std::optional<Clock::time_point> m_firstThumb;
    toolsupport::LoopLatencyProbe m_stallProbe;
    QStringList m_log;
    QStringList m_pictures;
    // Added to the names of the pictures once a `size` line has resized the window.
    QString m_pictureSuffix;
    // Whether a `fit` line has switched the check on, and its findings logged so far.
    bool m_fit = false;
    // Whether a `waits` line has switched the timing of the lines on.
    bool m_waits = false;
    QSet<QString> m_fitFindings;
    QTimer m_watcher;
    qsizetype m_answeredBoxes = 0;
    bool m_closed = false;
    // The log's length when the last download was started from qvOnline.
    qsizetype m_downloadMark = 0;
    // What the running `settings` line does with the dialog once it shows.
    std::function<void(TfrmSettings&)> m_settingsDriver;
    bool m_settingsShown = false;
    // The `sample` lines waiting for the next sample window, and why the last ones failed.
    std::vector<TShotsCommand> m_sampleLines;
    QString m_sampleError;
    // The `editor` lines waiting for the next media editor, why the last ones failed, whether
    // one showed for the running line, and when the last rotation was clicked.
    std::vector<TShotsCommand> m_editorLines;
    QString m_editorError;
    bool m_editorShown = false;
    std::optional<Clock::time_point> m_lastRotation;
    // The caption text editor the last `caption` line opened, and its cell.
    QPointer<TfrmEditText> m_textEditor;
    int m_textCell = -1;
    // Why the driver could not set the dialog up (it then cancelled the dialog).
    QString m_settingsError;
    // The picture name of the `message` line's box until it showed.
    QString m_boxPicture;
    // The progress window of the running `create` line (null when none runs), and the output
    // actions the recorded ones replaced.
    TConvertWatch* m_convert = nullptr;
    // The country row the next TV-standard dialog answers (none: it is cancelled).
    std::optional<int> m_country;
    std::unique_ptr<TOutputActions> m_desktopActions;
};
