// Runs quellary-shots' script commands (ShotsScript.h) against the program's main window and logs
// what happened, one line each:
//
//   message KEY              a message box, by the language key of its text (the current
//                            language's strings, "%s"-style fields matching any text); a box
//                            without a queued answer shows and takes its default button
//   dialog CLASS             a modal window (not a message box nor the wait window); one the
//                            line does not drive is closed with Cancel, and a dialog of Qt's
//                            own (a file dialog without a queued answer) is rejected
//   menu NAME: A|B|...       the captions of the menu's visible items
//   ini SECTION KEY VALUE
//   closed yes|no            whether the main window closed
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
//   caption TEXT             after every line, once the window is idle again: its title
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
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

#include "ShotsScript.h"

class TfraMake;
class TfrmKQMain;
class TfrmMsgBox;
class TfrmSettings;
class TCustomForm;
class TPopupMenu;
class TQuelItem;
class TQuelView;
class TfraTheme;
class TfrmPopupPlayer;

class TShotsRunner {
public:
    // `shots` is the folder `shot` lines write to (none: they are refused).
    TShotsRunner(TfrmKQMain& window, const QString& shots = {});
    ~TShotsRunner();
    TShotsRunner(const TShotsRunner&) = delete;
    TShotsRunner& operator=(const TShotsRunner&) = delete;

    void Run(const std::vector<TShotsCommand>& commands);
    const QStringList& Log() const { return m_log; }

private:
    void Dispatch(const TShotsCommand& command);
    void RunAction(const QString& name);
    void RunSettings(const QStringList& words);
    void ClickRecent(int number);
    void LogMenu(const QString& name);
    void LogIni(const QString& section, const QString& key);
    void CloseWindow();
    // The theme page; refused when the window has none.
    TfraTheme& ThemePage();
    TQuelView* Board(const QString& name);
    // The board's item whose text is `text`; refused when none.
    TQuelItem* FindItem(TQuelView* board, const QString& text);
    void ShowThemePage(const QString& tab);
    void LogBoards();
    void ClickItem(const QString& board, int tag, const QString& text);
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
    void Shot(const QString& name);
    // Presses and releases a mouse button over the body of cell `index`.
    void ClickCell(int index, const QString& how, bool twice);
    void Wait(qint64 ms = 250);
    // The queued `sample` lines against the sample window that showed; what goes wrong is kept
    // for the line that showed the window, and the window is cancelled.
    void RunSampleLines(TfrmPopupPlayer& player);
    void SamplePlay(TfrmPopupPlayer& player, double seconds);
    void SampleComment(TfrmPopupPlayer& player, const QString& text);
    void LogMakePage();
    // Pops the menu up under its button, nothing chosen.
    void PopUp(TPopupMenu* menu);
    // Handles what is queued and the idle work until the window rests, then logs its caption.
    void Settle();

    // The watcher's tick: a message box or modal window that showed since the last one.
    void Watch();
    void Handle(TCustomForm& form);
    void AnswerShownBox(TfrmMsgBox& box);
    // The boxes answered from the queue since the last call, logged in order.
    void LogAnsweredBoxes();
    void LogMessage(const QString& text);

    QPointer<TfrmKQMain> m_window;
    QString m_shots;
    QStringList m_log;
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
    // Why the driver could not set the dialog up (it then cancelled the dialog).
    QString m_settingsError;
};
