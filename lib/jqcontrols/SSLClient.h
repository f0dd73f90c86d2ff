// TSSLClient: one TLS session over one connected socket of a TKQTCPClient, made through the TLS
// library's function table (SSLInterface.h). It names the server it expects (sent as SNI and
// checked against the certificate by the library) and waits for its non-blocking socket through
// the socket's cancellable waits, so a handshake, read or write ends at its time-out or at a
// cancel.
#pragma once

#include <cstdint>
#include <string>

#include "jqcontrols/TcpClientEx.h"
#include "sealink/Sealink.h"
#include "vcl/Object.h"

class TSSLClient : public TObject {
public:
    // The handshake's limit when the socket has no connect time-out of its own: a server that
    // accepts and then says nothing must not hold the connection for ever.
    static constexpr int kHandshakeTimeout = 30000;

    // Loads the library when needed; without it the client has no context and Connect fails.
    TSSLClient(TTcpClientEx& socket, std::string host);
    ~TSSLClient();

    // Runs the handshake; false (with one trace line saying why) when it fails.
    bool Connect();
    // Bytes read, written or peeked; 0 when the peer closed TLS; negative on error, time-out or
    // cancel. Each waits for the socket within the socket's receive or send time-out.
    int Read(void* buffer, int count);
    int Write(const void* buffer, int count);
    int Peek(void* buffer, int count);
    // Decrypted bytes that can be read without waiting.
    int Pending() const;
    // Whether decrypted application data arrives within `milliseconds`.
    bool WaitForData(int milliseconds);
    void Close();

    std::int32_t LastResult = 0;

private:
    template <typename Call>
    int Retry(int milliseconds, Call call);
    template <typename Call>
    int Transfer(int timeout, Call call);
    std::string ErrorText() const;

    TTcpClientEx& m_socket;
    std::string m_host;
    const TSSLFunctions* m_ssl = nullptr;
    SealinkHandle m_method = nullptr;
    SealinkHandle m_context = nullptr;
    SealinkHandle m_session = nullptr;
};
