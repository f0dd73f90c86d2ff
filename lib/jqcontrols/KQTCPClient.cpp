/*
 * Offers one byte-stream interface over a socket that may be reached through a proxy and may carry
 * TLS. Connect opens the connection through m_proxy and then, if asked for, the TLS session. From
 * then on m_tls decides the route: while it is set, waiting, peeking, reading and writing go
 * through the session, otherwise straight to the socket. ReadLn combines these steps to take one
 * line at a time off the stream.
 */
#include "jqcontrols/KQTCPClient.h"

#include <algorithm>

TKQTCPClient::TKQTCPClient() : m_proxy(*this) {
    m_socket.OnError = TSocketErrorEvent(this, &TKQTCPClient::SocketError);
    m_socket.OnDisconnect = TNotifyEvent(this, &TKQTCPClient::SocketDisconnect);
    m_socket.OnConnect = TNotifyEvent(this, &TKQTCPClient::SocketConnect);
    m_socket.OnReceive = TSocketDataEvent(this, &TKQTCPClient::SocketReceive);
    m_socket.OnSend = TSocketDataEvent(this, &TKQTCPClient::SocketSend);
    m_proxy.Assign(ProxySettings);
}

TKQTCPClient::~TKQTCPClient() {
    Close();
}

void TKQTCPClient::RaiseConnect() {
    if (OnConnect) OnConnect(this);
}

// Like the other socket handlers, passes the event on with this client as the sender, so listeners
// never see the inner socket.
void TKQTCPClient::SocketError(TObject*, int error) {
    if (OnError) OnError(this, error);
}

// Through a proxy the connection is made only when the negotiation has succeeded.
void TKQTCPClient::SocketConnect(TObject*) {
    if (m_proxy.Kind == 0) RaiseConnect();
}

void TKQTCPClient::SocketDisconnect(TObject*) {
    if (OnDisconnect) OnDisconnect(this);
}

void TKQTCPClient::SocketReceive(TObject*, const void* buffer, int count) {
    if (OnReceive) OnReceive(this, buffer, count);
}

void TKQTCPClient::SocketSend(TObject*, const void* buffer, int count) {
    if (OnSend) OnSend(this, buffer, count);
}

bool TKQTCPClient::Connect() {
    // An open connection is reused as it is, unless it was cancelled.
    if (m_socket.Active()) return !m_socket.Cancelled();
    if (!m_proxy.Connect(m_host, m_port)) return false;
    // TLS starts only once the proxy has connected. A failed handshake closes the socket, since
    // the next call would otherwise find it active and reuse it without TLS.
    if (m_useTLS && !StartTLS()) {
        Close();
        return false;
    }
    return true;
}

// The session works on m_socket, so it is dropped before the socket closes. m_useTLS is kept, so
// the next Connect starts TLS again.
void TKQTCPClient::Close() {
    m_tls.reset();
    m_socket.Close();
}

void TKQTCPClient::SetHost(const std::string& host) {
    if (host == m_host) return;
    // Connect reuses an active socket without looking at the host, so a connection to the old one
    // must not stay open.
    Close();
    m_host = host;
}

void TKQTCPClient::SetPort(const std::string& port) {
    if (port == m_port) return;
    Close();
    m_port = port;
}

void TKQTCPClient::SetUseTLS(bool on) {
    if (on == m_useTLS) return;
    m_useTLS = on;
    // Without a connection only the setting is stored, and Connect acts on it later.
    if (!m_socket.Active()) return;
    if (on) {
        m_useTLS = StartTLS();
    } else {
        StopTLS();
    }
}

bool TKQTCPClient::StartTLS() {
    if (m_tls) return true;
    if (!m_socket.Active()) return false;
    auto session = std::make_unique<TSSLClient>(m_socket, m_host);
    if (!session->Connect()) return false;
    // Stored only after the handshake succeeded, so a set m_tls means a session ready for use. On
    // failure the local pointer frees the session.
    m_tls = std::move(session);
    return true;
}

void TKQTCPClient::StopTLS() {
    m_tls.reset();
    m_useTLS = false;
}

bool TKQTCPClient::WaitForData(int milliseconds) {
    if (!m_socket.Active()) return false;
    if (m_tls) return m_tls->WaitForData(milliseconds);
    char probe;
    // A socket also becomes readable when the peer closes; the peek then returns no byte, so true
    // means that there is data to read.
    return m_socket.WaitForData(milliseconds) && m_socket.PeekBuf(&probe, 1) == 1;
}

int TKQTCPClient::Peek(void* buffer, int count) {
    return m_tls ? m_tls->Peek(buffer, count) : m_socket.PeekBuf(buffer, count);
}

TDateTime TKQTCPClient::LastActivity() const {
    // The default time point means that nothing has been sent or received yet.
    if (m_lastActivity == std::chrono::system_clock::time_point{}) return 0;
    // A TDateTime counts days, so the elapsed time is taken in units of 86400 seconds: 43200
    // seconds become 0.5.
    const std::chrono::duration<double, std::ratio<86400>> since =
        std::chrono::system_clock::now() - m_lastActivity;
    return Now() - since.count();
}

// Plain transfers raise OnReceive and OnSend through the socket's events; TLS ones here.
int TKQTCPClient::Receive(void* buffer, int count) {
    const int result = m_tls ? m_tls->Read(buffer, count) : m_socket.ReceiveBuf(buffer, count);
    if (m_tls && result > 0 && OnReceive) OnReceive(this, buffer, result);
    // Set whatever the result, so a read that fails or returns nothing also counts as activity.
    m_lastActivity = std::chrono::system_clock::now();
    return result;
}

int TKQTCPClient::Send(const void* buffer, int count) {
    const int result = m_tls ? m_tls->Write(buffer, count) : m_socket.SendBuf(buffer, count);
    if (m_tls && result > 0 && OnSend) OnSend(this, buffer, result);
    m_lastActivity = std::chrono::system_clock::now();
    return result;
}

int TKQTCPClient::SendText(const std::string& text, const std::string& terminator) {
    // Joined so that text and terminator go out in one Send; the returned count therefore includes
    // the terminator.
    const std::string whole = text + terminator;
    return Send(whole.data(), static_cast<int>(whole.size()));
}

int TKQTCPClient::SendStream(TStream& stream) {
    char block[512];
    int total = 0;
    for (;;) {
        const auto count = static_cast<int>(stream.Read(block, sizeof block));
        if (count <= 0) return total;
        const int sent = Send(block, count);
        // An error replaces the total, so the caller does not learn how much went out before it.
        if (sent < 0) return sent;
        if (sent == 0) return total;
        total += sent;
    }
}

bool TKQTCPClient::ReadLn(std::string& line, int timeout, const std::string& terminator) {
    line.clear();
    if (terminator.empty()) return false;
    char buffer[511];
    for (;;) {
        // The time-out applies to each wait, not to the whole line. On failure the line may hold a
        // partial text whose bytes have already left the stream.
        if (!WaitForData(timeout)) return false;
        const int peeked = Peek(buffer, sizeof buffer);
        if (peeked <= 0) return false;
        // The terminator may have begun in the bytes already on the line (split segments).
        const std::size_t carried = std::min(line.size(), terminator.size() - 1);
        const std::string window = line.substr(line.size() - carried) + std::string(buffer, peeked);
        const std::size_t at = window.find(terminator);
        const bool found = at != std::string::npos;
        // With terminator "\r\n", "AB\r" on the line and "\nCD" peeked, carried is 1, the window
        // is "\r\nCD" and at is 0, so 0 + 2 - 1 = 1 byte is taken and "CD" stays for the next
        // read. As carried is shorter than the terminator, at least one byte is always wanted.
        const int wanted = found ? static_cast<int>(at + terminator.size() - carried) : peeked;
        const int received = Receive(buffer, wanted);
        if (received <= 0) return false;
        line.append(buffer, static_cast<std::size_t>(received));
        // Fewer bytes than wanted may arrive; the loop then goes on and finds the terminator again
        // through the carried tail.
        if (found && received == wanted) {
            line.resize(line.size() - terminator.size());
            return true;
        }
        // Reached only while the line is incomplete. Closing keeps the unread rest from being
        // taken for the next line.
        if (line.size() > kMaxLineLength) {
            Close();
            return false;
        }
    }
}
