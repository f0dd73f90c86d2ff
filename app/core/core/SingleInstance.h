// One running program per user: the first start holds an exclusive lock on a file in the user's
// runtime folder and listens on a local socket beside it; a later start finds the lock taken,
// hands its project path to the first through the socket and ends. The first answers a
// hand-over by closing the connection once it has read it; a first start that is stopped or
// hangs never does, and the later start tells the person so.
//
// Both names come from "Corvanta Quellary" (the maker's name, a blank, the product name) in the
// Qt runtime folder ($XDG_RUNTIME_DIR, which only the user may enter). The hand-over is one
// message: a 4-byte length (little-endian) and that many bytes of UTF-8, at most 4096; an empty
// path only asks to bring the first window forward.
//
// The first instance trusts nothing it receives: it accepts only a peer of its own user id and
// an absolute path of a project file that names an existing regular file, and never cuts a path.
// An accepted path goes to the registered main window as WM_OPENPROJECTFILE (wParam 0, lParam a
// process-local atom holding the path, which the receiver reads and deletes); everything else is
// logged and dropped. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "vcl/Handles.h"

class QLocalServer;
class QLocalSocket;

// Posted to the main window with a project path to open (lParam: the atom of the path).
inline constexpr UINT WM_OPENPROJECTFILE = 1731;

// The longest path the hand-over carries, in bytes of UTF-8.
inline constexpr int kMaxHandOverBytes = 4096;

// Posts WM_OPENPROJECTFILE (wParam 0, lParam a new atom holding `path`) to `window`; the atom is
// deleted again when the post fails. Answers whether it was posted.
bool PostOpenProjectFile(HWND window, const QString& path);

// The result of a later start's hand-over.
enum class THandOver {
    HandedOver,         // the running instance read it (and closed the connection)
    NoRunningInstance,  // nobody listens
    NotAnswering,       // a running instance took the connection but did not answer in time
};

// Why a received hand-over was refused (empty: accepted). Pure: checks the text and the file.
QString CheckHandOverPath(const QString& path);

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    TSingleInstance();
    ~TSingleInstance() override;

    // The lock file and socket names in the runtime folder.
    static QString LockPath();
    static QString ServerPath();

    // Takes the lock: true for the first instance, which then listens for later starts; false
    // when another instance holds it (or the runtime folder is unusable: then the program runs
    // as if alone, and Start answers true without listening).
    bool Start();
    bool IsListening() const;

    // Whether another instance holds the lock now.
    static bool IsRunning();
    // As a later start: hands `path` (made absolute by the caller) to the running instance,
    // retrying for two seconds while it is still starting and waiting as long for its answer.
    static THandOver HandOver(const QString& path);
    // Sends `payload` as it is, framed with its length (the test and tool form of a peer that
    // checks nothing), as HandOver does.
    static THandOver SendRaw(const QByteArray& payload);

    // The window that gets WM_OPENPROJECTFILE and is brought forward; none: accepted paths only
    // reach OnReceived.
    void SetMainWindow(HWND window) { m_mainWindow = window; }

    // Told of every accepted path (empty: only bring forward) and every refusal.
    std::function<void(const QString& path)> OnReceived;
    std::function<void(const QString& text, const QString& reason)> OnRefused;

private:
    void Accept();
    void Deliver(const QString& path);
    void Refuse(const QString& text, const QString& reason);

    int m_lock = -1;
    std::unique_ptr<QLocalServer> m_server;
    HWND m_mainWindow = nullptr;
};
