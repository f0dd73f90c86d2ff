// TZEBProductClient: the client of the maker's helper application, which counts the product's
// starts, ends and usage events. The helper is a program of the same user listening on the local
// socket $XDG_RUNTIME_DIR/quellary-helper; requests and replies are lines
// (docs/helper-protocol.md). No helper ships with the program: without one, Connect answers false
// once (and switches the helper off in the registry values), and nothing is sent.
//
// One object per process, created on first use and released by the program's shutdown. Main
// thread only; every request waits at most 2 seconds for its reply.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "win/comlite.h"

class QSocketNotifier;

// Failure codes of the connection itself (a failure the helper reports comes as it sent it).
inline constexpr HRESULT HELPER_E_NOT_INSTALLED = static_cast<HRESULT>(0x80040154);  // no helper
inline constexpr HRESULT HELPER_E_DISCONNECTED = static_cast<HRESULT>(0x80010108);
inline constexpr HRESULT HELPER_E_TIMEOUT = static_cast<HRESULT>(0x800705B4);
inline constexpr HRESULT HELPER_E_BAD_REPLY = static_cast<HRESULT>(0x8000FFFF);

// The helper application's registry key (under HKEY_LOCAL_MACHINE).
inline const QString kHelperRegistryKey = QStringLiteral("Software\\Corvanta\\QuellaryHelper");

// The helper's socket: $XDG_RUNTIME_DIR/quellary-helper (empty without a runtime folder).
std::string HelperSocketPath();
// Whether the peer of a connected local socket runs as `uid`.
bool IsPeerOfUser(int socket, uid_t uid);

class TZEBProductClient {
public:
    // The object, created on first use.
    static TZEBProductClient* Instance();
    // The object when it exists, else null.
    static TZEBProductClient* Existing();
    // Frees the object when nothing else holds it (disconnecting first).
    static void ReleaseInstance();
    // The product identifier and version text every request carries.
    static void SetIdentity(int productId, const QString& version);

    // Connects and registers with the helper. False without an identity or when no helper of
    // this user answers; the latter writes OpenHelper=0 under the helper's registry key.
    bool Connect();
    // Whether the helper wants usage events (reconnecting first when needed).
    bool IsEnabled();
    // Send one usage event; answer S_OK or the failure code.
    HRESULT SendEvent(const QString& name);
    HRESULT SendEventValue(const QString& name, const QString& value);
    // Tells the helper the product ends; failures are ignored.
    void SayGoodbye();
    // Unregisters (failures ignored) and closes the connection.
    void Disconnect();
    bool IsConnected() const { return m_socket >= 0; }

    // Called when the helper says it is closing, before the client disconnects.
    std::function<void()> OnServerClosing;

    // Acts on what the helper sent while no request waited ("closing"); the main loop calls it
    // through a socket notifier, and each request first.
    void ReadNotifications();

private:
    TZEBProductClient();
    ~TZEBProductClient();

    // Reconnects when there is no connection, the helper answers "no" to the check or the check
    // fails on the way; a failure the check answers is returned.
    HRESULT EnsureConnected();
    // One request: S_OK with the reply, E_INVALIDARG for a request longer than a line may be, or
    // a failure of the connection (which is then dropped).
    HRESULT Request(const QStringList& fields, struct THelperReply& reply);
    HRESULT Exchange(const std::string& line, struct THelperReply& reply);
    HRESULT SendEventFields(const QStringList& fields);
    QStringList Identity(const char* request) const;
    // Closes the socket without a word to the helper.
    void Drop();
    void ServerClosed();

    int m_socket = -1;
    std::string m_received;  // bytes read past the last whole line
    bool m_closingSeen = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_inNotifier = false;
    int m_references = 0;
};
