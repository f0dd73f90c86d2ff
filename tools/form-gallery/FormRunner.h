// Runs the form gallery's script commands (FormScript.h) against the skinned forms, the base
// dialog, the message box, the wait window, the progress window and the error list of the
// toolkit, with input made by QTest, and logs what happened:
//
//   screen work=L,T,W,H                                   first, the primary work area
//   metrics NAME frame=0|1 nc=L,T,R,B,C sys=L,T,R,B,C window=W,H client=L,T,W,H
//   button NAME BTN L,T,R,B visible=0|1 enabled=0|1       six lines after each metrics line
//   hit NAME X Y CODE
//   region NAME X Y 0|1
//   window NAME L T W H STATE visible=0|1                 after drag, dblclick and click
//   msgbox flags=F result=R noshow=0|1 client=W,H
//   dialog result=R
//   async result=0|1 shown=0|1
//   process position=P                                    the bar's position after each POS
//   process cancelled=0|1 ownerenabled=0|1                once the window's guard has ended
//   errors result=0|1 lines=N                             N: the memo's lines while it showed
//   dropped count=N lengths=a,b                           the files' path lengths, in order
//   browser ready=N text=TEXT                             the page's text on one line
//   follow N url=URL opened=URL|none                      the link and what went to the
//                                                         browser (recorded, not opened)
//
// With a shot folder, `shot NAME` writes NAME.png there, and the modal windows are pictured while
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "FormScript.h"

class TSkinForm;
class TCaptionButton;
class TWinControl;
class TWebBrowser;

class TFormRunner {
public:
    // `shotFolder` empty: no pictures. Without `answerModals` the user answers the modal
    // windows.
    explicit TFormRunner(QString shotFolder, bool answerModals = true);
    ~TFormRunner();
    TFormRunner(const TFormRunner&) = delete;
    TFormRunner& operator=(const TFormRunner&) = delete;

    void Run(const std::vector<TFormCommand>& commands);
    void Run(const TFormCommand& command);
    const QStringList& Log() const { return m_log; }

    // The window with its frame, as WM_PRINT paints it, saved as a PNG picture.
    static void Shoot(TWinControl& window, const QString& path);

private:
    void Dispatch(const TFormCommand& command);
    void MakeForm(const TFormCommand& command);
    void LogMetrics(const TFormCommand& command);
    void LogHit(const TFormCommand& command);
    void LogRegion(const TFormCommand& command);
    void Drag(const TFormCommand& command);
    void DoubleClick(const TFormCommand& command);
    void ClickButton(const TFormCommand& command);
    void RunMessageBox(const TFormCommand& command);
    void RunDialog(const TFormCommand& command);
    void RunWork(const TFormCommand& command);
    void RunProcess(const TFormCommand& command);
    void RunErrorList(const TFormCommand& command);
    void ShotOf(const TFormCommand& command);
    // DesktopCommands.cpp: drops from outside and the web page control.
    void Drop(const TFormCommand& command);
    void Browse(const TFormCommand& command);
    void Follow(const TFormCommand& command);
    // The form of the tool's own making (frmDrop, frmBrowser), made and shown on first use.
    TSkinForm& OwnForm(const QString& name);
    void LogWindow(const QString& name);

    TSkinForm& Form(const TFormCommand& command, const QString& name) const;
    // The picture path for a modal window of the line, or empty without a shot folder.
    QString ModalShotPath(const char* kind, int line) const;

    QString m_shotFolder;
    bool m_answerModals;
    std::map<QString, QPointer<TSkinForm>> m_forms;
    QStringList m_log;
    QPointer<TWebBrowser> m_browser;
    QString m_opened;
};

// The tour of window kinds: a skinned form, the base dialog, a message box, the wait window, the
// progress window and the error list, in turn (the script the tool runs alone); `pictured` adds
// the skinned form's picture.
QString WindowTourScript(bool pictured);
