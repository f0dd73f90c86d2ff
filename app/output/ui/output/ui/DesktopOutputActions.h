// TDesktopOutputActions: the output actions on a Linux desktop.
// - Power off: logind's Manager.PowerOff with interactive true on the system bus, so polkit may
//   ask the user and logind honours inhibitors and the sessions of other users (never forced).
//   The answer's error, or why the bus could not be reached, is the reason of a refusal.
// - The finish chime: "Sounds/Finish.wav" of the program folder (16-bit PCM, made by the build)
//   played on a thread of its own through the player's sound output; without a sound server, or
//   when the file cannot be read, the window system's beep.
// - Showing a file: the session's file manager (org.freedesktop.FileManager1.ShowItems with the
//   file's URI) when one owns that bus name and answers; else the file's folder is opened.
// - Folders and addresses: opened by ShellOpen (core/LinkMgr.h: xdg-open with one argument);
//   only http and https addresses with a host are opened.
// Failures to show or open are written to the run's log and answered with their reason in the
// current language, for the caller to show; a refused power off is the caller's to log and show.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>
#include <thread>

#include "output/ui/OutputActions.h"

class TDesktopOutputActions : public TOutputActions {
public:
    // The system bus for logind and the session bus for the file manager, and the program
    // folder's chime.
    TDesktopOutputActions();
    // One bus for both services and a chime file of the caller's (tests).
    TDesktopOutputActions(const QDBusConnection& bus, const QString& soundFile);
    // Waits for a chime that is still playing.
    ~TDesktopOutputActions() override;

    bool PowerOff(QString& reason) override;
    void PlayFinishSound() override;
    bool ShowFile(const QString& path, QString& reason) override;
    bool OpenFolder(const QString& path, QString& reason) override;
    bool OpenUrl(const QString& url, QString& reason) override;

    // The chime's place in the program folder.
    static inline const QString kFinishSound = QStringLiteral("Sounds/Finish.wav");

private:
    QDBusConnection SystemBus() const;
    QDBusConnection SessionBus() const;
    bool ShowInFileManager(const QString& path);
    void WaitForSound();

    std::optional<QDBusConnection> m_bus;
    QString m_soundFile;
    std::thread m_sound;
};
