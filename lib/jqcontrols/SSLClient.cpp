/*
 * Runs one TLS session over a non-blocking socket by calling the TLS library through its function
 * table. The constructor gets the table and a context, Connect makes the session and does the
 * handshake, and the transfers then work on that session. Library calls that may have to wait go
 * through Retry, which turns "want read" and "want write" into cancellable waits on the socket.
 * Without a table or context there is never a session, and the methods fail without calling the
 * library.
 */
#include "jqcontrols/SSLClient.h"

#include <chrono>

#include "jqcontrols/SSLInterface.h"
#include "win/codepage.h"
#include "win/debugoutput.h"

namespace {

using Clock = std::chrono::steady_clock;

// Turns a time-out of 0 or less into -1, which Retry takes as no limit; a plain 0 would tell Retry
// not to wait at all.
int LimitOf(int timeout) {
    return timeout > 0 ? timeout : -1;
}

}  // namespace

TSSLClient::TSSLClient(TTcpClientEx& socket, std::string host)
    : m_socket(socket), m_host(std::move(host)), m_ssl(LoadSSLFunctions()) {
    if (!m_ssl) return;
    if (m_ssl->LibraryStartup) m_ssl->LibraryStartup();
    m_method = m_ssl->ClientMethod();
    m_context = m_ssl->NewContext(m_method);
}

// The session is freed before the context it was made from.
TSSLClient::~TSSLClient() {
    Close();
    if (m_context) m_ssl->FreeContext(m_context);
}

std::string TSSLClient::ErrorText() const {
    if (!m_ssl) return "the TLS library could not be loaded";
    const char* text = m_ssl->LastErrorText(m_session);
    return text && *text ? text : "the TLS library gave no reason";
}

// Repeats `call` while it asks for the socket to become readable or writable, waiting for that
// within `milliseconds` in all (-1: no limit of its own).
template <typename Call>
int TSSLClient::Retry(int milliseconds, Call call) {
    // One deadline covers all rounds: if the first wait uses 12000 of 30000 milliseconds, the next
    // gets at most 18000. With 0 the call is still made once, but nothing is waited for.
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const int result = call();
        if (result != SealinkWantRead && result != SealinkWantWrite) return result;
        int left = -1;
        if (milliseconds >= 0) {
            left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count());
            if (left <= 0) return SealinkError;
        }
        // The direction follows what the library asked for, not the kind of transfer, since a TLS
        // read may need to write first. Time-out, cancel and failure all come back as
        // SealinkError.
        if (m_socket.Await(result == SealinkWantWrite, left) != TTcpClientEx::Wait::Ready) {
            return SealinkError;
        }
    }
}

bool TSSLClient::Connect() {
    // A session left by a failed handshake also blocks a second try until Close has freed it.
    if (!m_context || m_session) return false;
    m_session = m_ssl->NewSession(m_context);
    if (!m_session) return false;
    m_ssl->AttachSocket(m_session, m_socket.Handle());
    // The certificate is checked against this name, so the handshake does not start when the name
    // cannot be set.
    if (m_ssl->SetHost(m_session, m_host.c_str()) != 1) {
        LastResult = SealinkError;
    } else {
        const int limit = m_socket.ConnectTimeout > 0 ? m_socket.ConnectTimeout : kHandshakeTimeout;
        LastResult = Retry(limit, [this] { return m_ssl->Connect(m_session); });
    }
    if (LastResult > 0) return true;
    const std::string line = "TLS handshake with " + m_host + " failed: " + ErrorText() + "\n";
    OutputDebugStringW(win::Utf8ToUtf16(line).c_str());
    return false;
}

// One read, write or peek within the socket's `timeout`; a failure is kept in LastResult.
template <typename Call>
int TSSLClient::Transfer(int timeout, Call call) {
    if (!m_session) return SealinkError;
    const int result = Retry(LimitOf(timeout), call);
    if (result < 0) LastResult = result;
    return result;
}

int TSSLClient::Read(void* buffer, int count) {
    return Transfer(m_socket.ReceiveTimeout, [&] { return m_ssl->Read(m_session, buffer, count); });
}

int TSSLClient::Write(const void* buffer, int count) {
    return Transfer(m_socket.SendTimeout, [&] { return m_ssl->Write(m_session, buffer, count); });
}

int TSSLClient::Peek(void* buffer, int count) {
    return Transfer(m_socket.ReceiveTimeout, [&] { return m_ssl->Peek(m_session, buffer, count); });
}

int TSSLClient::Pending() const {
    return m_session ? m_ssl->Pending(m_session) : 0;
}

// A readable socket may carry only TLS records without application data (a session ticket, a
// key update): peek until decrypted bytes appear or the time is up.
bool TSSLClient::WaitForData(int milliseconds) {
    if (!m_session) return false;
    if (Pending() > 0) return true;
    char probe;
    // Negative becomes 0 because Retry would read it as no limit. Retry is called directly, not
    // through Transfer, so a wait that merely runs out is not recorded in LastResult. The peeked
    // byte stays for the next Read.
    const int result = Retry(milliseconds < 0 ? 0 : milliseconds,
                             [&] { return m_ssl->Peek(m_session, &probe, 1); });
    return result > 0;
}

// May be called repeatedly: the handle is cleared after the first time. The socket is not closed
// here.
void TSSLClient::Close() {
    if (!m_session) return;
    m_ssl->Shutdown(m_session);
    m_ssl->FreeSession(m_session);
    m_session = nullptr;
}
