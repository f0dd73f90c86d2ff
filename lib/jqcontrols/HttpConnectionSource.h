// THttpConnectionSource: a TKQTCPClient as the HTTP body reader sees it, and ReadResponseHead, the
// reading of a response's status line and header lines from a connection. Both HTTP clients of
// the program (THTTPClient and THttpExchange) read their replies through these.
#pragma once

#include "jqcontrols/HttpBodyReader.h"
#include "jqcontrols/HttpResponseHeaders.h"
#include "jqcontrols/KQTCPClient.h"

// Receives wait on the socket itself, for the reader's time-out, so a block that is already there
// costs one system call. The socket's own receive time-out is restored when the source ends.
class THttpConnectionSource : public THttpBodySource {
public:
    explicit THttpConnectionSource(TKQTCPClient& connection);
    ~THttpConnectionSource();
    THttpConnectionSource(const THttpConnectionSource&) = delete;
    THttpConnectionSource& operator=(const THttpConnectionSource&) = delete;

    int Receive(void* buffer, int count, int milliseconds) override;
    // True while the connection is open, not cancelled, and has nothing to read.
    bool Stalled() override;
    // Whether the last receive ended because the peer closed the connection (TLS: its closing
    // notice, which can come before the connection's own end).
    bool PeerClosed() const { return m_lastReceived == 0; }

private:
    TKQTCPClient& m_connection;
    const int m_savedTimeout;
    int m_lastReceived = -1;
};

// Reads header lines into `headers` (which the caller has cleared) up to the empty line that ends
// them, each wait at most `timeout` milliseconds. False when the connection closes, the time runs
// out, the block passes the headers' limits, or it does not begin with an "HTTP/" status line.
bool ReadResponseHead(TKQTCPClient& connection, THttpResponseHeaders& headers, int timeout);
