// TTcpClientEx: the TCP client socket under every connection of the main program's HTTP stack
// (TKQTCPClient owns one). A POSIX socket with the buffer sizes, time-outs, no-delay, linger and
// connect time-out of the program's socket component.
//
// The socket is non-blocking from its creation; every wait (connect, receive, send, readable)
// is a poll that also watches the connection's cancel event, so Cancel from any thread ends the
// wait at once. Cancel shuts the socket down but never closes it: only the owning thread closes
// the descriptor, so a cancel can never touch a descriptor number the system has handed out
// again. A cancel holds until the owner next calls Close.
//
// Time-outs are milliseconds; 0 means no limit of the socket's own (a cancel still ends the
// wait). Errors never raise: failed calls answer a negative count or false and go to OnError.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "vcl/Method.h"
#include "vcl/Object.h"

// procedure (Sender: TObject; SocketError: Integer) of object
using TSocketErrorEvent = TMethodEvent<void(TObject* sender, int error)>;
// procedure (Sender: TObject; Buf: PAnsiChar; var DataLen: Integer) of object
using TSocketDataEvent = TMethodEvent<void(TObject* sender, const void* buffer, int count)>;

class TTcpClientEx : public TObject {
public:
    // What a wait on the socket came to.
    enum class Wait { Ready, TimedOut, Cancelled, Failed };

    TTcpClientEx();
    ~TTcpClientEx();
    TTcpClientEx(const TTcpClientEx&) = delete;
    TTcpClientEx& operator=(const TTcpClientEx&) = delete;

    std::string RemoteHost;
    std::string RemotePort;

    int ConnectTimeout = 0;
    bool NoDelay = false;
    int SendTimeout = 0;
    // Socket buffer sizes; 0 (the default) keeps the system's own, which Linux sizes to the
    // connection as it runs. (The component's 8192 was its platform's default size; here a fixed
    // 8192 would cap the TCP window and slow every download several times over.)
    int SendBufferSize = 0;
    int ReceiveTimeout = 0;
    int ReceiveBufferSize = 0;
    bool LingerOn() const { return m_lingerOn; }
    int LingerSeconds() const { return m_lingerSeconds; }
    // Applied at once to an open socket, else when the next one is created.
    void SetLinger(bool on, int seconds);

    // Each event names the socket as its sender.
    TSocketErrorEvent OnError;
    TNotifyEvent OnConnect;
    TNotifyEvent OnDisconnect;
    TSocketDataEvent OnReceive;
    TSocketDataEvent OnSend;

    // Resolves RemoteHost and connects to the first of its addresses that answers within
    // ConnectTimeout; true when connected.
    bool Open();
    void Close();
    bool Active() const { return m_fd >= 0; }
    bool Connected() const { return m_fd >= 0 && m_connected; }
    int Handle() const { return m_fd; }

    // Block operations: bytes moved, 0 when the peer closed, -1 on error, time-out or cancel.
    int PeekBuf(void* buffer, int count);
    int ReceiveBuf(void* buffer, int count);
    int SendBuf(const void* buffer, int count);  // all bytes, or -1
    // True when within `milliseconds` the socket turns readable without an error condition.
    bool WaitForData(int milliseconds);

    // Waits until the socket is readable (or writable) for at most `milliseconds` (-1: no
    // limit). For layers over the socket (TLS) that need the cancellable wait.
    Wait Await(bool forWrite, int milliseconds);
    // Any thread: ends every present and next wait of this connection until Close.
    void Cancel();
    bool Cancelled() const { return m_cancelled.load(); }

private:
    int ConnectTo(const struct addrinfo& address, int milliseconds);
    void DropHandle();
    void ApplyOptions();
    void ApplyLinger();
    void CheckResult(int result);
    void ReportError(int error);
    int TransferWait(bool forWrite);

    int m_fd = -1;
    int m_cancelEvent = -1;
    bool m_connected = false;
    bool m_lingerOn = false;
    int m_lingerSeconds = 0;
    std::atomic<bool> m_cancelled{false};
    // Guards m_fd between the owner (create, close) and Cancel (shutdown).
    std::mutex m_handleLock;
};
