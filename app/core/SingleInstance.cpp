/*
 * Lets one process act as the first instance and lets later starts pass it a project path. Start
 * takes a file lock and, while holding it, listens on a local socket; a start that does not get
 * the lock can use HandOver to send a length-prefixed message. The receiving side checks the
 * peer's user, collects the message and validates the path before Deliver raises the window and
 * posts the path to it.
 */
#include "core/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include "core/Global.h"
#include "vcl/Atoms.h"

namespace {

constexpr char kInstanceName[] = "Corvanta Quellary";
// How long a later start retries while the first is starting, and how long the first waits for
// a peer's whole message.
constexpr int kHandOverMilliseconds = 2000;

QString RuntimeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// Puts the payload length in front as four bytes, lowest first: 300 bytes give 2C 01 00 00. Read
// decodes the same order.
QByteArray Frame(const QByteArray& payload) {
    QByteArray message(4, '\0');
    const auto length = std::uint32_t(payload.size());
    for (int i = 0; i < 4; ++i) message[i] = char((length >> (8 * i)) & 0xFF);
    return message + payload;
}

// The peer's user id through the socket's credentials; false when it cannot be told.
bool PeerUid(qintptr descriptor, uid_t& uid) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    uid = credentials.uid;
    return true;
}

// One connection of a later start: collects the framed message, then checks and hands it on.
class THandOverReader : public QObject {
public:
    THandOverReader(QLocalSocket* socket, std::function<void(const QByteArray&)> done,
                    std::function<void(const QString&)> refused)
        : m_socket(socket), m_done(std::move(done)), m_refused(std::move(refused)) {
        // The socket goes from the server to the reader, so both are deleted together.
        m_socket->setParent(this);
        connect(m_socket, &QLocalSocket::readyRead, this, [this] { Read(); });
        connect(m_socket, &QLocalSocket::disconnected, this, [this] { Finish(); });
        // Limits the time for the whole message, however many pieces it comes in.
        QTimer::singleShot(kHandOverMilliseconds, this, [this] { Fail("no whole message"); });
        // Bytes may have arrived before readyRead was connected, and no further signal need come
        // for them.
        Read();
    }

private:
    void Read() {
        if (m_finished) return;
        m_buffer += m_socket->readAll();
        // The length stays -1 until all four prefix bytes are in, so a prefix split over several
        // reads is handled.
        if (m_length < 0 && m_buffer.size() >= 4) {
            std::uint32_t length = 0;
            for (int i = 0; i < 4; ++i)
                length |= std::uint32_t(std::uint8_t(m_buffer[i])) << (8 * i);
            m_buffer.remove(0, 4);
            // Checked before the length is stored, so an oversized message is refused without
            // waiting for its bytes.
            if (length > std::uint32_t(kMaxHandOverBytes)) return Fail("longer than 4096 bytes");
            m_length = qsizetype(length);
        }
        if (m_length < 0 || m_buffer.size() < m_length) return;
        if (m_buffer.size() > m_length) return Fail("more than one message");
        // Set before the callback and Close, because aborting the socket can signal the
        // disconnection and re-enter through Finish.
        m_finished = true;
        m_done(m_buffer);
        Close();
    }

    void Finish() {
        if (m_finished) return;
        // The last bytes may come together with the disconnection, so they are read before the
        // message is called incomplete.
        Read();
        if (!m_finished) Fail("incomplete message");
    }

    void Fail(const char* reason) {
        if (m_finished) return;
        m_finished = true;
        m_refused(QString::fromLatin1(reason));
        Close();
    }

    void Close() {
        // Closing the connection is the answer SendRaw waits for, whether the message was taken or
        // refused.
        m_socket->abort();
        // Deferred because this can run inside a signal of the socket, which is a child of the
        // reader.
        deleteLater();
    }

    QLocalSocket* m_socket;
    std::function<void(const QByteArray&)> m_done;
    std::function<void(const QString&)> m_refused;
    QByteArray m_buffer;
    qsizetype m_length = -1;
    bool m_finished = false;
};

}  // namespace

// Answers the reason for refusal, or an empty string when the path is acceptable. An empty path
// passes: it asks only for the window to come forward.
QString CheckHandOverPath(const QString& path) {
    if (path.isEmpty()) return {};
    if (!path.startsWith(QLatin1Char('/'))) return QStringLiteral("not an absolute path");
    if (!IsProjectFile(path)) return QStringLiteral("not a project file");
    struct stat info {};
    // Follows symbolic links, so a link to a regular file is accepted.
    if (stat(path.toUtf8().constData(), &info) != 0) return QStringLiteral("no such file");
    if (!S_ISREG(info.st_mode)) return QStringLiteral("not a regular file");
    return {};
}

bool PostOpenProjectFile(HWND window, const QString& path) {
    // A posted message carries only numbers, so the text travels as a global atom. It must outlive
    // this call when the post succeeds and is freed here when it fails.
    const ATOM atom = GlobalAddAtomW(reinterpret_cast<const char16_t*>(path.utf16()));
    if (!atom) return false;
    if (PostMessage(window, WM_OPENPROJECTFILE, 0, LPARAM(atom))) return true;
    GlobalDeleteAtom(atom);
    return false;
}

TSingleInstance::TSingleInstance() = default;

TSingleInstance::~TSingleInstance() {
    // Closing the server removes its socket file, so the lock is released afterwards. In the other
    // order a new first instance could lose the socket it had just created.
    if (m_server) m_server->close();
    if (m_lock >= 0) close(m_lock);
}

QString TSingleInstance::LockPath() {
    return RuntimeFolder() + QLatin1Char('/') + QLatin1String(kInstanceName) +
           QStringLiteral(".lock");
}

QString TSingleInstance::ServerPath() {
    return RuntimeFolder() + QLatin1Char('/') + QLatin1String(kInstanceName) +
           QStringLiteral(".socket");
}

// Answers false only when the lock cannot be taken. Without a runtime folder, lock file or server
// the program still starts, and IsListening tells whether paths can be received.
bool TSingleInstance::Start() {
    if (RuntimeFolder().isEmpty()) return true;
    QDir().mkpath(RuntimeFolder());
    // O_CLOEXEC keeps the descriptor out of programs started from here, which would otherwise hold
    // the lock after this one ends. O_NOFOLLOW makes the open fail if the path is a symbolic link.
    m_lock = open(LockPath().toUtf8().constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0) {
        WriteLog(QStringLiteral("Single instance: the lock file cannot be opened"), llWarning);
        return true;
    }
    if (flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        close(m_lock);
        m_lock = -1;
        return false;
    }
    // Whoever held the lock before is gone; a socket file it left is stale.
    QLocalServer::removeServer(ServerPath());
    m_server = std::make_unique<QLocalServer>();
    // Must precede listen, which applies the access rights when it creates the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(ServerPath())) {
        WriteLog(QStringLiteral("Single instance: cannot listen: ") + m_server->errorString(),
                 llWarning);
        // The lock is kept, so later starts still find an instance running.
        m_server.reset();
        return true;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] { Accept(); });
    return true;
}

bool TSingleInstance::IsListening() const {
    return m_server && m_server->isListening();
}

void TSingleInstance::Accept() {
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        uid_t uid = 0;
        if (!PeerUid(socket->socketDescriptor(), uid) || uid != getuid()) {
            Refuse(QString(), QStringLiteral("peer of another user"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Nothing keeps a pointer to the reader; it deletes itself when it closes.
        new THandOverReader(
            socket,
            [this](const QByteArray& bytes) {
                QStringDecoder decoder(
                    QStringDecoder::Utf8,
                    QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInvalidToNull);
                const QString text = decoder.decode(bytes);
                // Catches malformed UTF-8 as well as a real null character, which would cut the
                // path short in the C string given to stat.
                if (decoder.hasError() || text.contains(QChar(0)))
                    return Refuse(QString::fromLatin1(bytes.toPercentEncoding("/.")),
                                  QStringLiteral("not UTF-8 text"));
                const QString reason = CheckHandOverPath(text);
                if (!reason.isEmpty()) return Refuse(text, reason);
                Deliver(text);
            },
            [this](const QString& reason) { Refuse(QString(), reason); });
    }
}

void TSingleInstance::Deliver(const QString& path) {
    if (m_mainWindow && IsWindow(m_mainWindow)) {
        if (IsIconic(m_mainWindow))
            SendMessage(m_mainWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
        else
            SetActiveWindow(m_mainWindow);
        if (!path.isEmpty()) PostOpenProjectFile(m_mainWindow, path);
    }
    // Called even when there is no window to activate.
    if (OnReceived) OnReceived(path);
}

void TSingleInstance::Refuse(const QString& text, const QString& reason) {
    WriteLog(QStringLiteral("Single instance: refused [") + text + QStringLiteral("]: ") + reason,
             llWarning);
    if (OnRefused) OnRefused(text, reason);
}

// Tests the lock without creating the file. If the lock is obtained, nobody held it, and closing
// the descriptor gives it back.
bool TSingleInstance::IsRunning() {
    if (RuntimeFolder().isEmpty()) return false;
    const int probe = open(LockPath().toUtf8().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (probe < 0) return false;
    const bool held = flock(probe, LOCK_EX | LOCK_NB) != 0;
    close(probe);
    return held;
}

THandOver TSingleInstance::HandOver(const QString& path) {
    return SendRaw(path.toUtf8());
}

THandOver TSingleInstance::SendRaw(const QByteArray& payload) {
    if (RuntimeFolder().isEmpty()) return THandOver::NoRunningInstance;
    QDeadlineTimer deadline(kHandOverMilliseconds);
    const auto remaining = [&deadline] {
        // Qt's waits take a negative time as no limit, so at least 1 ms is passed.
        return int(std::max<qint64>(deadline.remainingTime(), 1));
    };
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(ServerPath());
        // Fails while the first instance holds the lock but is not yet listening, hence the retry
        // every 50 ms until the deadline.
        if (socket.waitForConnected(remaining())) break;
        if (deadline.hasExpired()) return THandOver::NoRunningInstance;
        QThread::msleep(50);
    }
    // The system takes the connection and the message even for a first instance that is
    // stopped; its answer is closing the connection once it has read the message.
    deadline.setRemainingTime(kHandOverMilliseconds);
    socket.write(Frame(payload));
    while (socket.state() != QLocalSocket::UnconnectedState) {
        if (deadline.hasExpired()) return THandOver::NotAnswering;
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(remaining());
        else
            socket.waitForDisconnected(remaining());
    }
    // Means that the connection was closed, not that the path was accepted: a refusal closes it
    // too.
    return THandOver::HandedOver;
}
