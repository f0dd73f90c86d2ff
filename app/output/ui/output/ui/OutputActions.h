// TOutputActions: what the output flow asks of the desktop once an output is done: power the
// computer off, play the finish chime, show a result file in the file manager, open a folder or
// a web address. The progress window and the finish dialogs call them through OutputActions(),
// which answers the installed actions: the desktop's (TDesktopOutputActions) unless a test or a
// tool installed others (TRecordedOutputActions records instead of acting).
//
// Every action is called on the main thread.
#pragma once

#include <QString>
#include <memory>

class TOutputActions {
public:
    virtual ~TOutputActions() = default;

    // Asks the system to power the computer off, never forcing it (inhibitors and other users'
    // sessions are honoured). False with the reason when it was refused or could not be asked.
    virtual bool PowerOff(QString& reason) = 0;
    // The chime that tells the user an output is finished.
    virtual void PlayFinishSound() = 0;
    // Shows an existing file selected in its folder. False with the reason when nothing could
    // show it.
    virtual bool ShowFile(const QString& path, QString& reason) = 0;
    // Opens an existing folder. False with the reason when nothing could open it.
    virtual bool OpenFolder(const QString& path, QString& reason) = 0;
    // Opens an http or https address in the user's browser; other addresses are refused. False
    // with the reason when it was refused or nothing could open it.
    virtual bool OpenUrl(const QString& url, QString& reason) = 0;
};

// Whether `url` is an absolute http or https address with a host (what OpenUrl opens).
bool IsBrowserAddress(const QString& url);

// The installed actions (the desktop's until others are installed).
TOutputActions& OutputActions();
// Installs `actions` (null puts the desktop's back, made again when next asked for) and answers
// the ones it replaces (null when none were made yet).
std::unique_ptr<TOutputActions> SetOutputActions(std::unique_ptr<TOutputActions> actions);
