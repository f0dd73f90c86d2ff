/*
 * Gives a non-blocking TCP socket calls that wait, with time-outs and a cancel from another
 * thread. Open tries the resolved addresses in turn; transfers call the system first and wait only
 * when it would block. All those waits end in Await, which polls the socket together with an event
 * that Cancel signals. A cancel stays in force until Close clears it, so Open fails until then.
 * m_handleLock covers changes of m_fd, so that Cancel cannot hit a descriptor number that was
 * closed and given to something else.
 */
#include "jqcontrols/TcpClientEx.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, or -1 for no deadline.
int Remaining(const Clock::time_point* deadline) {
    if (!deadline) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

int NoLimitAsMinusOne(int milliseconds) {
    return milliseconds > 0 ? milliseconds : -1;
}

}  // namespace

// If no event can be made the field is -1, which poll ignores; a cancel then rests on the flag and
// the shutdown.
TTcpClientEx::TTcpClientEx() : m_cancelEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TTcpClientEx::~TTcpClientEx() {
    // Close drains the cancel event, so it has to run before the event is closed.
    Close();
    if (m_cancelEvent >= 0) close(m_cancelEvent);
}

// Without a socket the values are only stored, and ApplyOptions sets them on the next one.
void TTcpClientEx::SetLinger(bool on, int seconds) {
    m_lingerOn = on;
    m_lingerSeconds = seconds;
    if (m_fd >= 0) ApplyLinger();
}

void TTcpClientEx::ReportError(int error) {
    if (OnError) OnError(this, error);
}

// Reads errno, so it must directly follow the system call it checks. A refused option is reported
// but does not stop the connection.
void TTcpClientEx::CheckResult(int result) {
    if (result != 0) ReportError(errno);
}

void TTcpClientEx::ApplyLinger() {
    const linger value{m_lingerOn ? 1 : 0, m_lingerSeconds};
    CheckResult(setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &value, sizeof value));
}

// The options of a new socket, in the component's order. The send and receive time-outs are the
// waits of the block operations, not socket options, so they need nothing here.
void TTcpClientEx::ApplyOptions() {
    if (SendBufferSize > 0) {
        CheckResult(
            setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &SendBufferSize, sizeof SendBufferSize));
    }
    if (ReceiveBufferSize > 0) {
        CheckResult(
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferSize, sizeof ReceiveBufferSize));
    }
    const int noDelay = NoDelay ? 1 : 0;
    CheckResult(setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay));
    ApplyLinger();
}

// A negative time means no limit and 0 a single look. The deadline is fixed once, so a wait
// interrupted by a signal goes on with the time that is left.
TTcpClientEx::Wait TTcpClientEx::Await(bool forWrite, int milliseconds) {
    if (m_fd < 0) return Wait::Failed;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    const Clock::time_point* limit = milliseconds >= 0 ? &deadline : nullptr;
    for (;;) {
        if (m_cancelled) return Wait::Cancelled;
        pollfd entries[2] = {{m_fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0},
                             {m_cancelEvent, POLLIN, 0}};
        const int ready = poll(entries, 2, Remaining(limit));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Wait::Failed;
        // Cancel is tested before the time-out and readiness, because the shutdown in Cancel also
        // makes the socket look ready.
        if (entries[1].revents || m_cancelled) return Wait::Cancelled;
        if (ready == 0) return Wait::TimedOut;
        // An error or hang-up on the socket counts as Ready too; the caller's next system call
        // then returns the actual error.
        return entries[0].revents & POLLNVAL ? Wait::Failed : Wait::Ready;
    }
}

void TTcpClientEx::Cancel() {
    std::lock_guard lock(m_handleLock);
    m_cancelled = true;
    const std::uint64_t one = 1;
    if (write(m_cancelEvent, &one, sizeof one) < 0) {
        // The counter is only full after 2^64 - 2 cancels; the flag above holds the cancel anyway.
    }
    // Shut down, not closed: this wakes the owning thread while the descriptor stays its own to
    // close.
    if (m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
}

// Returns 0 or an errno value. After a failure m_fd still holds the socket, and Open drops it.
int TTcpClientEx::ConnectTo(const addrinfo& address, int milliseconds) {
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol);
    if (fd < 0) return errno;
    {
        // Published before connecting, so that a Cancel during the attempt finds the socket.
        std::lock_guard lock(m_handleLock);
        m_fd = fd;
    }
    ApplyOptions();
    if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    switch (Await(true, milliseconds)) {
        case Wait::Ready:
            break;
        case Wait::TimedOut:
            return ETIMEDOUT;
        case Wait::Cancelled:
            return ECANCELED;
        case Wait::Failed:
            return errno;
    }
    // Becoming writable only says that the attempt is over; a refused connection does so too, and
    // SO_ERROR tells the two apart.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

bool TTcpClientEx::Open() {
    if (m_fd >= 0) return m_connected;
    if (m_cancelled) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port has to be a number: "443" resolves, "https" does not.
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int resolved = getaddrinfo(RemoteHost.c_str(), RemotePort.c_str(), &hints, &found);
    if (resolved != 0) {
        // Resolver codes are not errno values, so they are reported as EHOSTUNREACH, except the
        // one that says errno holds the cause.
        ReportError(resolved == EAI_SYSTEM ? errno : EHOSTUNREACH);
        return false;
    }
    // Shared by all addresses and started after the name is resolved: with 10000 milliseconds, a
    // first address refused after 4000 leaves 6000 for the others.
    const auto deadline = Clock::now() + std::chrono::milliseconds(ConnectTimeout);
    const Clock::time_point* limit = ConnectTimeout > 0 ? &deadline : nullptr;
    int error = ENOTCONN;
    for (addrinfo* address = found; address && !m_cancelled; address = address->ai_next) {
        error = ConnectTo(*address, Remaining(limit));
        if (error == 0) break;
        DropHandle();
        // A spent deadline or a cancel would end the next address as well; other errors, such as a
        // refusal, move on to it.
        if (error == ETIMEDOUT || error == ECANCELED) break;
    }
    freeaddrinfo(found);
    if (error != 0 || m_fd < 0) {
        ReportError(error ? error : ECANCELED);
        return false;
    }
    m_connected = true;
    if (OnConnect) OnConnect(this);
    return true;
}

// Closes the socket without an event and without clearing a cancel, so Open can use it between two
// addresses.
void TTcpClientEx::DropHandle() {
    std::lock_guard lock(m_handleLock);
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    m_connected = false;
}

void TTcpClientEx::Close() {
    // Asked first, because DropHandle clears the state; a second Close therefore raises no second
    // OnDisconnect.
    const bool wasConnected = Connected();
    DropHandle();
    {
        // Event and flag are cleared under the lock Cancel sets them under, so a cancel is either
        // wholly forgotten or wholly kept. The event is non-blocking, so the read loop ends once
        // it is empty.
        std::lock_guard lock(m_handleLock);
        std::uint64_t drained;
        while (read(m_cancelEvent, &drained, sizeof drained) > 0) {
        }
        m_cancelled = false;
    }
    // Raised after the lock is released, with the socket already closed.
    if (wasConnected && OnDisconnect) OnDisconnect(this);
}

// After a would-block: waits for the transfer's direction within its time-out.
int TTcpClientEx::TransferWait(bool forWrite) {
    const int limit = NoLimitAsMinusOne(forWrite ? SendTimeout : ReceiveTimeout);
    switch (Await(forWrite, limit)) {
        case Wait::Ready:
            return 0;
        case Wait::TimedOut:
            return ETIMEDOUT;
        case Wait::Cancelled:
            return ECANCELED;
        case Wait::Failed:
            break;
    }
    return EBADF;
}

// The bytes stay in the socket, so OnReceive is not raised; ReceiveBuf raises it when they are
// really taken.
int TTcpClientEx::PeekBuf(void* buffer, int count) {
    if (m_fd < 0 || count < 0) return -1;
    for (;;) {
        const ssize_t got = recv(m_fd, buffer, static_cast<size_t>(count), MSG_PEEK);
        if (got >= 0) return static_cast<int>(got);
        if (errno == EINTR) continue;
        const int error = errno == EAGAIN ? TransferWait(false) : errno;
        if (error != 0) {
            ReportError(error);
            return -1;
        }
    }
}

int TTcpClientEx::ReceiveBuf(void* buffer, int count) {
    if (m_fd < 0 || count < 0) return -1;
    for (;;) {
        // After the shutdown in Cancel, recv returns 0 as if the peer had closed; this check
        // reports a cancel seen here as an error instead.
        if (m_cancelled) return -1;
        const ssize_t got = recv(m_fd, buffer, static_cast<size_t>(count), 0);
        if (got >= 0) {
            if (got > 0 && OnReceive) OnReceive(this, buffer, static_cast<int>(got));
            return static_cast<int>(got);
        }
        if (errno == EINTR) continue;
        const int error = errno == EAGAIN ? TransferWait(false) : errno;
        if (error != 0) {
            ReportError(error);
            return -1;
        }
    }
}

// Sends the whole block or returns -1: if 300 of 512 bytes go out, the next round sends the other
// 212. After -1 part of the block may already be sent. OnSend comes once, for the full block.
int TTcpClientEx::SendBuf(const void* buffer, int count) {
    if (m_fd < 0 || count < 0) return -1;
    const auto* bytes = static_cast<const char*>(buffer);
    int sent = 0;
    while (sent < count) {
        if (m_cancelled) return -1;
        const ssize_t done =
            send(m_fd, bytes + sent, static_cast<size_t>(count - sent), MSG_NOSIGNAL);
        if (done >= 0) {
            sent += static_cast<int>(done);
            continue;
        }
        if (errno == EINTR) continue;
        const int error = errno == EAGAIN ? TransferWait(true) : errno;
        if (error != 0) {
            ReportError(error);
            return -1;
        }
    }
    if (sent > 0 && OnSend) OnSend(this, buffer, sent);
    return sent;
}

bool TTcpClientEx::WaitForData(int milliseconds) {
    // Negative becomes 0, since Await would take it as no limit.
    if (Await(false, milliseconds < 0 ? 0 : milliseconds) != Wait::Ready) return false;
    pollfd entry{m_fd, POLLIN, 0};
    // Await does not tell data from a socket error, so a second poll without waiting looks for the
    // error. A close by the peer still gives true, and the next receive returns 0.
    poll(&entry, 1, 0);
    return (entry.revents & (POLLERR | POLLNVAL)) == 0;
}
