/*
 * Adapts a TKQTCPClient to the body reader's receive interface, and reads a reply's head line by
 * line. The constructor saves the socket's receive time-out, each Receive overwrites it and the
 * destructor puts it back, so the connection must outlive the source.
 */
#include "jqcontrols/HttpConnectionSource.h"

#include <algorithm>

#include "AsciiText.h"

THttpConnectionSource::THttpConnectionSource(TKQTCPClient& connection)
    : m_connection(connection), m_savedTimeout(connection.Socket().ReceiveTimeout) {}

THttpConnectionSource::~THttpConnectionSource() {
    m_connection.Socket().ReceiveTimeout = m_savedTimeout;
}

int THttpConnectionSource::Receive(void* buffer, int count, int milliseconds) {
    // The socket takes 0 for no limit; the reader's 0 means not to wait.
    m_connection.Socket().ReceiveTimeout = std::max(milliseconds, 1);
    // Kept for PeerClosed, which tells a close (0) from a failure (negative).
    m_lastReceived = m_connection.Receive(buffer, count);
    return m_lastReceived;
}

bool THttpConnectionSource::Stalled() {
    TTcpClientEx& socket = m_connection.Socket();
    // The wait of 0 polls, so the answer describes this moment and must be asked for before the
    // connection is closed.
    return socket.Active() && !socket.Cancelled() &&
           socket.Await(false, 0) == TTcpClientEx::Wait::TimedOut;
}

bool ReadResponseHead(TKQTCPClient& connection, THttpResponseHeaders& headers, int timeout) {
    for (;;) {
        std::string line;
        if (!connection.ReadLn(line, timeout)) return false;
        if (line.empty()) break;
        if (!headers.Add(line)) return false;
    }
    // A response begins with its status line.
    if (headers.Empty()) return false;
    const std::string_view first = headers.Lines().front();
    return first.size() >= 5 && SameTextAscii(first.substr(0, 5), "HTTP/");
}
