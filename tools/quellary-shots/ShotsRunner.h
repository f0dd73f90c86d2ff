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
//   caption TEXT             after every line, once the window is idle again: its title
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

#include "ShotsScript.h"

class TfrmKQMain;
class TfrmMsgBox;
class TfrmSettings;
class TCustomForm;
class TPopupMenu;

class TShotsRunner {
public:
    explicit TShotsRunner(TfrmKQMain& window);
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
    QStringList m_log;
    QTimer m_watcher;
    qsizetype m_answeredBoxes = 0;
    bool m_closed = false;
    // What the running `settings` line does with the dialog once it shows.
    std::function<void(TfrmSettings&)> m_settingsDriver;
    bool m_settingsShown = false;
    // Why the driver could not set the dialog up (it then cancelled the dialog).
    QString m_settingsError;
};
