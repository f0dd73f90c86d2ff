/*
 * Talks to a helper process over a Unix socket, one text line per request and one per reply.
 * SetIdentity must come before Connect, which opens the socket and registers the product; events
 * and queries first go through EnsureConnected, which checks that registration and renews it if
 * needed. Request is the common path: Exchange sends the line and waits for the answer, and a
 * failed exchange drops the connection. The helper may also send "closing" unasked, which is
 * caught between requests by ReadNotifications and during one by Exchange, and both lead to
 * ServerClosed.
 */
#include "core/ZEBProductClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "core/HelperProtocol.h"
#include "core/RegistryValues.h"

namespace {

// The limit for opening the connection, and again for each exchange, where sending and waiting for
// the reply share it.
constexpr std::chrono::milliseconds kCallTimeout{2000};

TZEBProductClient* g_client = nullptr;
int g_productId = 0;
QString g_version;

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Never negative, because poll takes a negative time-out as an endless wait.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until the socket is ready for `events` or the deadline passes.
bool WaitFor(int socket, short events, Clock::time_point deadline) {
    pollfd entry{socket, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, MillisecondsLeft(deadline));
        // An error or hang-up also counts as ready; the caller's next socket call finds out which
        // it was.
        if (ready > 0) return true;
        // After an interrupting signal the wait resumes with the time left, not with the full
        // time-out.
        if (ready == 0 || errno != EINTR) return false;
    }
}

// Connects to the helper's socket (non-blocking from then on); -1 when there is none, it does
// not accept within the time-out or it runs as another user.
int OpenHelperSocket() {
    const std::string path = HelperSocketPath();
    sockaddr_un address{};
    // A path that fills sun_path entirely is refused too: copy adds no terminator, so the zeroed
    // array must keep one byte for it.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return -1;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    const Clock::time_point deadline = Clock::now() + kCallTimeout;
    bool connected =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!connected && errno == EINPROGRESS && WaitFor(socket, POLLOUT, deadline)) {
        int error = 0;
        socklen_t size = sizeof error;
        // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
        connected = ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (!connected || !IsPeerOfUser(socket, ::getuid())) {
        ::close(socket);
        return -1;
    }
    return socket;
}

bool SendAll(int socket, const std::string& bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written =
            ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written > 0) {
            sent += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(socket, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Appends what the socket holds now to `received`: the count read, or -1 when the peer closed
// or the read failed (what came before is kept).
int ReadAvailable(int socket, std::string& received) {
    char buffer[4096];
    int total = 0;
    for (;;) {
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count > 0) {
            received.append(buffer, static_cast<std::size_t>(count));
            total += static_cast<int>(count);
            // Stops a peer that sends without pause from holding the loop and filling memory;
            // callers take out the whole lines and refuse an over-long rest.
            if (received.size() > 4 * kHelperLineCap) return total;
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return total;
        return -1;
    }
}

// Takes the first whole line out of `received` (its line feed and a carriage return before it
// dropped). Empty optional when no whole line is there yet.
std::optional<std::string> TakeLine(std::string& received) {
    // From "ok\r\nclo" the result is "ok", and "clo" stays for the next read to complete.
    const std::size_t end = received.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = received.substr(0, end);
    received.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// Switches the helper off in its own registry key, as a helper that cannot be started.
void SwitchHelperOff() {
    RegWriteInteger(HKEY_LOCAL_MACHINE, kHelperRegistryKey, QStringLiteral("OpenHelper"), 0);
}

}  // namespace

std::string HelperSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return std::string();
    return std::string(runtime) + "/quellary-helper";
}

bool IsPeerOfUser(int socket, uid_t uid) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == uid;
}

TZEBProductClient::TZEBProductClient() = default;

TZEBProductClient::~TZEBProductClient() {
    Disconnect();
}

TZEBProductClient* TZEBProductClient::Instance() {
    if (!g_client) {
        g_client = new TZEBProductClient();
        // The count is raised only on creation, not on each call, so callers do not owe a release
        // for every Instance.
        ++g_client->m_references;
    }
    return g_client;
}

TZEBProductClient* TZEBProductClient::Existing() {
    return g_client;
}

void TZEBProductClient::ReleaseInstance() {
    if (!g_client || g_client->m_references != 1) return;
    TZEBProductClient* client = g_client;
    --client->m_references;
    // The global is cleared before the delete, because the destructor still exchanges a request
    // and may run OnServerClosing; Existing already gives null then.
    g_client = nullptr;
    delete client;
}

void TZEBProductClient::SetIdentity(int productId, const QString& version) {
    g_productId = productId;
    g_version = version;
}

QStringList TZEBProductClient::Identity(const char* request) const {
    return {QLatin1String(request), QString::number(g_productId), g_version};
}

bool TZEBProductClient::Connect() {
    // Without an identity nothing is tried, and the helper is not switched off as it is after a
    // failed attempt.
    if (g_productId <= 0 || g_version.isEmpty()) return false;
    if (IsConnected()) return true;
    m_socket = OpenHelperSocket();
    THelperReply reply;
    if (m_socket < 0 || Request(Identity("register"), reply) != S_OK ||
        reply.kind != THelperReply::Ok) {
        Drop();
        SwitchHelperOff();
        return false;
    }
    // The notifier needs the main thread's event loop. Without it the connection still works, but
    // a "closing" is noticed only at the next call that reads the socket.
    if (QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        m_notifier = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            m_inNotifier = true;
            ReadNotifications();
            m_inNotifier = false;
        });
    }
    return true;
}

// S_OK does not promise a connection: a failed reconnect also ends here, so callers must test
// IsConnected afterwards. Only an error reply to the check is returned as a failure, and it leaves
// the connection as it is.
HRESULT TZEBProductClient::EnsureConnected() {
    ReadNotifications();
    THelperReply reply;
    if (IsConnected()) {
        if (Request(Identity("check"), reply) != S_OK) {
            // Forces the reconnect below even where Request failed without dropping the
            // connection, as it does for an over-long line.
            reply.kind = THelperReply::No;
        } else if (reply.kind == THelperReply::Error) {
            return reply.code;
        }
    }
    if (!IsConnected() || reply.kind != THelperReply::Yes) {
        Disconnect();
        Connect();
    }
    return S_OK;
}

bool TZEBProductClient::IsEnabled() {
    THelperReply reply;
    return EnsureConnected() == S_OK && IsConnected() &&
           Request(Identity("enabled"), reply) == S_OK && reply.kind == THelperReply::Yes;
}

HRESULT TZEBProductClient::SendEventFields(const QStringList& fields) {
    const HRESULT check = EnsureConnected();
    if (check != S_OK) return check;
    if (!IsConnected()) return HELPER_E_DISCONNECTED;
    THelperReply reply;
    const HRESULT sent = Request(fields, reply);
    if (sent != S_OK) return sent;
    if (reply.kind == THelperReply::Error) return reply.code;
    return reply.kind == THelperReply::Ok ? S_OK : HELPER_E_BAD_REPLY;
}

HRESULT TZEBProductClient::SendEvent(const QString& name) {
    return SendEventFields(Identity("event") << name);
}

HRESULT TZEBProductClient::SendEventValue(const QString& name, const QString& value) {
    return SendEventFields(Identity("event-value") << name << value);
}

// The result is ignored and a successful goodbye leaves the socket open; the "unregister" follows
// from Disconnect, at the latest in the destructor.
void TZEBProductClient::SayGoodbye() {
    ReadNotifications();
    THelperReply reply;
    if (IsConnected()) Request(Identity("goodbye"), reply);
}

void TZEBProductClient::Disconnect() {
    THelperReply reply;
    if (IsConnected()) Request(Identity("unregister"), reply);
    Drop();
}

void TZEBProductClient::Drop() {
    // Inside the notifier's own signal it goes once that has returned.
    if (m_notifier && m_inNotifier) {
        // Disabled at once, so that it cannot fire for the closed descriptor before its deferred
        // deletion.
        m_notifier->setEnabled(false);
        m_notifier.release()->deleteLater();
    }
    // The notifier goes before the socket is closed, since the system may give the descriptor's
    // number to another file.
    m_notifier.reset();
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    // Half a line of the old connection would otherwise be joined to the first reply of the next
    // one.
    m_received.clear();
}

void TZEBProductClient::ServerClosed() {
    // Cleared first, because Disconnect may run another Request, which tests this flag and would
    // come back here.
    m_closingSeen = false;
    if (OnServerClosing) OnServerClosing();
    Disconnect();
}

void TZEBProductClient::ReadNotifications() {
    if (!IsConnected()) return;
    const bool open = ReadAvailable(m_socket, m_received) >= 0;
    // Whole lines are handled before the closed state is looked at, so a "closing" sent just
    // before the hang-up still counts. Other lines are discarded: no request is waiting for them.
    while (const std::optional<std::string> line = TakeLine(m_received)) {
        if (*line == "closing") {
            ServerClosed();
            // ServerClosed has dropped the connection, so the values read above no longer apply.
            return;
        }
    }
    if (!open || m_received.size() > kHelperLineCap) Drop();
}

HRESULT TZEBProductClient::Request(const QStringList& fields, THelperReply& reply) {
    const std::string line = EncodeHelperLine(fields);
    // Refused before anything is sent, so the connection survives.
    if (line.size() > kHelperLineCap) return E_INVALIDARG;
    const HRESULT result = Exchange(line, reply);
    // After a time-out the reply could still arrive and be taken for the answer to the next
    // request, so the connection is not reused. The drop also precedes ServerClosed, which then
    // has no open socket to unregister on.
    if (result != S_OK) Drop();
    if (m_closingSeen) ServerClosed();
    return result;
}

// Sends one request line and waits for its reply line; a "closing" on the way is noted and
// fails the request.
HRESULT TZEBProductClient::Exchange(const std::string& line, THelperReply& reply) {
    const Clock::time_point deadline = Clock::now() + kCallTimeout;
    if (!SendAll(m_socket, line + '\n', deadline)) return HELPER_E_DISCONNECTED;
    bool open = true;
    for (;;) {
        // Buffered lines are tried before waiting, and before the closed state is tested, so a
        // reply that arrives together with the hang-up is still accepted.
        while (const std::optional<std::string> received = TakeLine(m_received)) {
            if (*received == "closing") {
                m_closingSeen = true;
                return HELPER_E_DISCONNECTED;
            }
            const std::optional<QStringList> replyFields = DecodeHelperLine(*received);
            const std::optional<THelperReply> parsed =
                replyFields ? ParseHelperReply(*replyFields) : std::nullopt;
            if (!parsed) return HELPER_E_BAD_REPLY;
            reply = *parsed;
            return S_OK;
        }
        // No line feed is left at this point, so the buffer is one unfinished line, already over
        // the cap.
        if (m_received.size() > kHelperLineCap) return HELPER_E_BAD_REPLY;
        if (!open) return HELPER_E_DISCONNECTED;
        if (!WaitFor(m_socket, POLLIN, deadline)) return HELPER_E_TIMEOUT;
        open = ReadAvailable(m_socket, m_received) >= 0;
    }
}
