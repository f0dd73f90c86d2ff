// TKQTCPClient: one client connection as the HTTP client sees it: host and port, its socket
// (TTcpClientEx), a TLS session while TLS runs (TSSLClient), its proxy negotiator (TKQTCPProxy)
// and the block and line input and output the HTTP protocol code uses.
//
// A connection belongs to the thread that runs its HTTP client; only Cancel may be called from
// another thread (it ends the connection's present and next wait; the owner then closes).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "jqcontrols/KQTCPProxy.h"
#include "jqcontrols/SSLClient.h"
#include "jqcontrols/TcpClientEx.h"
#include "vcl/DateTime.h"
#include "vcl/Object.h"
#include "vcl/Stream.h"

class TKQTCPClient : public TObject {
public:
    // A line that grows past this without its terminator ends ReadLn with false and closes the
    // connection: a server must not make the program hold an endless line.
    static constexpr std::size_t kMaxLineLength = 64 * 1024;

    TKQTCPClient();
    ~TKQTCPClient();
    TKQTCPClient(const TKQTCPClient&) = delete;
    TKQTCPClient& operator=(const TKQTCPClient&) = delete;

    // An open connection is reused as it is. Otherwise connects (through the proxy) and starts
    // TLS when UseTLS is on; false, with the connection closed, when either fails.
    bool Connect();
    void Close();
    bool Connected() const { return m_socket.Connected(); }

    const std::string& Host() const { return m_host; }
    const std::string& Port() const { return m_port; }
    // A value different from the current one closes the connection first.
    void SetHost(const std::string& host);
    void SetPort(const std::string& port);

    bool UseTLS() const { return m_useTLS; }
    void SetUseTLS(bool on);
    bool StartTLS();
    void StopTLS();
    bool TLSActive() const { return m_tls != nullptr; }

    bool WaitForData(int milliseconds);
    // Bytes moved, 0 when the peer closed, negative on error.
    int Peek(void* buffer, int count);
    int Receive(void* buffer, int count);
    int Send(const void* buffer, int count);
    int SendText(const std::string& text, const std::string& terminator = "\r\n");
    // Sends the stream from its position in blocks of 512 bytes: the bytes sent, or the first
    // negative send result.
    int SendStream(TStream& stream);
    // Reads one line without its terminator, each wait at most `timeout` milliseconds. False
    // with what arrived so far when the peer closes or the time is up before the terminator.
    bool ReadLn(std::string& line, int timeout, const std::string& terminator = "\r\n");

    bool IsHTTPProxy() const { return m_proxy.Kind == 1; }
    bool UsesProxy() const { return m_proxy.Kind != 0; }

    // Any thread: aborts what the connection is doing; the owning thread then closes it.
    void Cancel() { m_socket.Cancel(); }

    TTcpClientEx& Socket() { return m_socket; }
    TKQTCPProxy& Proxy() { return m_proxy; }
    // The local date and time of the last Receive or Send (0 before the first).
    TDateTime LastActivity() const;

    // The socket's events, each naming this connection as its sender. With a proxy, OnConnect
    // comes after the proxy's negotiation; OnReceive and OnSend carry the bytes the connection
    // read or wrote (decrypted ones under TLS).
    TSocketErrorEvent OnError;
    TNotifyEvent OnDisconnect;
    TNotifyEvent OnConnect;
    TSocketDataEvent OnReceive;
    TSocketDataEvent OnSend;

private:
    friend class TKQTCPProxy;
    void RaiseConnect();
    void SocketError(TObject* sender, int error);
    void SocketConnect(TObject* sender);
    void SocketDisconnect(TObject* sender);
    void SocketReceive(TObject* sender, const void* buffer, int count);
    void SocketSend(TObject* sender, const void* buffer, int count);

    TTcpClientEx m_socket;
    std::unique_ptr<TSSLClient> m_tls;
    TKQTCPProxy m_proxy;
    std::string m_host;
    std::string m_port;
    bool m_useTLS = false;
    // Kept as a clock reading, which costs nothing per block; turned into a date when asked.
    std::chrono::system_clock::time_point m_lastActivity{};
};
