// Sealink over OpenSSL 3: contexts that always verify, sessions that must be told the server
// name, and results that tell a non-blocking caller what to wait for; and the file digest and
// signature check of downloaded files, over OpenSSL's EVP interface.
#include "sealink/Sealink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// The record behind a session handle. It owns the SSL object, which in turn owns the socket BIO,
// while the socket itself stays the caller's. LastErrorText hands out a pointer into lastError, so
// that pointer lasts only until the string is next changed.
struct Session {
    SSL* ssl = nullptr;
    bool hostSet = false;
    std::string lastError;
};

// Kept per thread because a failed NewContext or NewSession leaves no handle to store the reason
// in; the thread that saw the failure must be the one to ask for it.
thread_local std::string contextError;

// The socket under a session: OpenSSL's socket BIO, but moving bytes with send(MSG_NOSIGNAL) and
// recv, so a peer that has gone fails the write instead of raising SIGPIPE in the host program.
int SocketWrite(BIO* bio, const char* bytes, int count) {
    // A retry flag left from an earlier call would make SSL_get_error report a real failure as a
    // wait.
    BIO_clear_retry_flags(bio);
    const ssize_t sent = send(static_cast<int>(BIO_get_fd(bio, nullptr)), bytes,
                              static_cast<size_t>(count), MSG_NOSIGNAL);
    // An interrupted send is treated like a full socket buffer: the caller gets SealinkWantWrite
    // and repeats the call, so no loop is needed here.
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

int SocketRead(BIO* bio, char* buffer, int count) {
    BIO_clear_retry_flags(bio);
    const ssize_t got =
        recv(static_cast<int>(BIO_get_fd(bio, nullptr)), buffer, static_cast<size_t>(count), 0);
    // A result of 0, the peer's end of stream, is not marked for retry; otherwise a session on a
    // closed connection would be repeated for ever.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) BIO_set_retry_read(bio);
    return static_cast<int>(got);
}

int SocketPuts(BIO* bio, const char* text) {
    return SocketWrite(bio, text, static_cast<int>(std::strlen(text)));
}

// Made once and freed when the library is unloaded (the program unloads it to look for it
// again), so no method outlives the code its functions point into. Null when it cannot be made.
const BIO_METHOD* NoSignalSocket() {
    static const std::unique_ptr<BIO_METHOD, decltype(&BIO_meth_free)> method(
        [] {
            // The type joins a fresh index with the flags for an end-of-chain BIO that works on a
            // descriptor.
            BIO_METHOD* made =
                BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                             "socket without SIGPIPE");
            if (!made) return made;
            const BIO_METHOD* socket = BIO_s_socket();
            BIO_meth_set_write(made, SocketWrite);
            BIO_meth_set_read(made, SocketRead);
            BIO_meth_set_puts(made, SocketPuts);
            // Control, creation and destruction come from OpenSSL's socket BIO, so BIO_set_fd,
            // BIO_get_fd and the close flag work as they do there; only the moving of bytes
            // differs.
            BIO_meth_set_ctrl(made, BIO_meth_get_ctrl(socket));
            BIO_meth_set_create(made, BIO_meth_get_create(socket));
            BIO_meth_set_destroy(made, BIO_meth_get_destroy(socket));
            return made;
        }(),
        &BIO_meth_free);
    return method.get();
}

// Takes the oldest error in the thread's queue, usually the nearest to the cause, and drops the
// rest so that they cannot colour a later call. An empty queue gives an empty string.
std::string QueuedErrorText() {
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return {};
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

bool IsIpLiteral(const char* name) {
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, name, address) == 1 || inet_pton(AF_INET6, name, address) == 1;
}

// OpenSSL's own clean-up at exit is left out: it would run before the program's static
// objects are destroyed, so a download worker still ending then would use a torn-down library,
// and the per-thread states of workers ending after it would never be freed.
std::int32_t LibraryStartup() {
    return OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1 ? 1 : 0;
}

SealinkHandle ClientMethod() {
    return const_cast<SSL_METHOD*>(TLS_client_method());
}

SealinkHandle NewContext(SealinkHandle method) {
    ERR_clear_error();
    SSL_CTX* context = method ? SSL_CTX_new(static_cast<const SSL_METHOD*>(method)) : nullptr;
    if (!context) {
        contextError = method ? QueuedErrorText() : "no client method";
        return nullptr;
    }
    // With no callback, OpenSSL's own verdict stands, and a certificate that fails the check ends
    // the handshake.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // A context that lacks either the version floor or the trust store is freed here and never
    // reaches the caller.
    if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_default_verify_paths(context) != 1) {
        contextError = QueuedErrorText();
        SSL_CTX_free(context);
        return nullptr;
    }
    // After SealinkWantWrite the caller may repeat the write from another address, for instance
    // after its buffer was reallocated; without this mode OpenSSL would refuse the retry. The
    // bytes themselves must still be the same.
    SSL_CTX_set_mode(context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    return context;
}

void FreeContext(SealinkHandle context) {
    SSL_CTX_free(static_cast<SSL_CTX*>(context));
}

SealinkHandle NewSession(SealinkHandle context) {
    if (!context) return nullptr;
    ERR_clear_error();
    // SSL_new takes its own reference to the context, so a session stays usable after FreeContext.
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context));
    if (!ssl) {
        contextError = QueuedErrorText();
        return nullptr;
    }
    // The non-throwing form keeps an exception from crossing the C function table; the SSL object
    // has no owner yet and must be freed by hand.
    auto* session = new (std::nothrow) Session;
    if (!session) {
        SSL_free(ssl);
        return nullptr;
    }
    session->ssl = ssl;
    return session;
}

Session* AsSession(SealinkHandle handle) {
    return static_cast<Session*>(handle);
}

void FreeSession(SealinkHandle handle) {
    Session* session = AsSession(handle);
    if (!session) return;
    // This frees the attached BIO too but sends no closing alert; a caller that wants one calls
    // Shutdown first.
    SSL_free(session->ssl);
    delete session;
}

std::int32_t AttachSocket(SealinkHandle handle, std::int32_t fd) {
    Session* session = AsSession(handle);
    const BIO_METHOD* method = NoSignalSocket();
    if (!session || fd < 0 || !method) return 0;
    BIO* bio = BIO_new(method);
    if (!bio) return 0;
    // BIO_NOCLOSE leaves the descriptor open when the session is freed, so the caller has to close
    // it.
    BIO_set_fd(bio, fd, BIO_NOCLOSE);
    // One BIO serves both directions. SSL_set_bio takes over its single reference, so it must not
    // be freed here.
    SSL_set_bio(session->ssl, bio, bio);
    return 1;
}

std::int32_t SetHost(SealinkHandle handle, const char* name) {
    Session* session = AsSession(handle);
    if (!session) return 0;
    // Cleared before the new name is looked at: if a session had a good name and is then given an
    // empty one, Connect refuses it and does not fall back on the old name.
    session->hostSet = false;
    if (!name || !*name) {
        session->lastError = "no server name";
        return 0;
    }
    X509_VERIFY_PARAM* param = SSL_get0_param(session->ssl);
    // A "*" in a certificate name must be a whole label, so "f*.test" does not match "foo.test".
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    bool accepted;
    // An IP literal is checked against the certificate's addresses and is not sent as SNI, which
    // carries host names only.
    if (IsIpLiteral(name)) {
        accepted = X509_VERIFY_PARAM_set1_ip_asc(param, name) == 1;
    } else {
        accepted = SSL_set1_host(session->ssl, name) == 1 &&
                   SSL_set_tlsext_host_name(session->ssl, name) == 1;
    }
    if (!accepted) {
        session->lastError = "unusable server name";
        ERR_clear_error();
        return 0;
    }
    session->hostSet = true;
    return 1;
}

// Turns an OpenSSL result into ours and records why a failure failed.
std::int32_t Outcome(Session* session, int result) {
    if (result > 0) return result;
    switch (SSL_get_error(session->ssl, result)) {
        case SSL_ERROR_WANT_READ:
            return SealinkWantRead;
        case SSL_ERROR_WANT_WRITE:
            return SealinkWantWrite;
        case SSL_ERROR_ZERO_RETURN:
            return SealinkClosed;
        case SSL_ERROR_SYSCALL:
            // The callers set errno to 0 beforehand, so a 0 here means no system call failed and
            // the stream just ended.
            session->lastError = errno ? std::strerror(errno) : "connection closed without notice";
            ERR_clear_error();
            return SealinkError;
        default:
            break;
    }
    const long verdict = SSL_get_verify_result(session->ssl);
    // Fetched even when the verdict replaces it, because this also empties the error queue.
    std::string reason = QueuedErrorText();
    // The queue only says that verification failed, while the verdict names the cause, such as an
    // expired certificate.
    if (verdict != X509_V_OK) {
        reason =
            std::string("certificate verify failed: ") + X509_verify_cert_error_string(verdict);
    }
    session->lastError = reason.empty() ? "TLS failure" : reason;
    return SealinkError;
}

std::int32_t Connect(SealinkHandle handle) {
    Session* session = AsSession(handle);
    if (!session) return SealinkError;
    // Without a name OpenSSL would check the chain but not whom the certificate belongs to, so the
    // handshake is refused before a byte is sent.
    if (!session->hostSet) {
        session->lastError = "no server name set: the certificate cannot be checked";
        return SealinkError;
    }
    session->lastError.clear();
    ERR_clear_error();
    errno = 0;
    return Outcome(session, SSL_connect(session->ssl));
}

std::int32_t Write(SealinkHandle handle, const void* bytes, std::int32_t count) {
    Session* session = AsSession(handle);
    if (!session || count < 0 || (count > 0 && !bytes)) return SealinkError;
    // SSL_write leaves a count of 0 undefined, so it is answered here without calling it.
    if (count == 0) return 0;
    session->lastError.clear();
    ERR_clear_error();
    errno = 0;
    return Outcome(session, SSL_write(session->ssl, bytes, count));
}

using ReadFunction = int (*)(SSL*, void*, int);

// The common body of Read and Peek, which differ only in whether OpenSSL keeps the bytes for the
// next call. Unlike Write, it refuses a count of 0 as an error.
std::int32_t ReadWith(ReadFunction read, SealinkHandle handle, void* buffer, std::int32_t count) {
    Session* session = AsSession(handle);
    if (!session || count <= 0 || !buffer) return SealinkError;
    session->lastError.clear();
    ERR_clear_error();
    errno = 0;
    return Outcome(session, read(session->ssl, buffer, count));
}

std::int32_t Read(SealinkHandle handle, void* buffer, std::int32_t count) {
    return ReadWith(SSL_read, handle, buffer, count);
}

std::int32_t Peek(SealinkHandle handle, void* buffer, std::int32_t count) {
    return ReadWith(SSL_peek, handle, buffer, count);
}

std::int32_t Shutdown(SealinkHandle handle) {
    Session* session = AsSession(handle);
    if (!session) return 0;
    // The raw result is handed on without Outcome: 1 when both closing alerts have passed, 0 when
    // ours is sent but the peer's has not come, negative on failure.
    const int result = SSL_shutdown(session->ssl);
    ERR_clear_error();
    return result;
}

std::int32_t Pending(SealinkHandle handle) {
    Session* session = AsSession(handle);
    return session ? SSL_pending(session->ssl) : 0;
}

const char* LastErrorText(SealinkHandle handle) {
    Session* session = AsSession(handle);
    return session ? session->lastError.c_str() : contextError.c_str();
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::int32_t Sha256File(const char* path, std::uint8_t* out32) {
    if (!path || !out32) return 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Every step folds its result into `good`, so the code after a failure still reaches the close
    // and the clearing of the error queue.
    bool good = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    static constexpr std::size_t kBlock = 64 * 1024;
    const std::unique_ptr<unsigned char[]> block(good ? new (std::nothrow) unsigned char[kBlock]
                                                      : nullptr);
    good = good && block;
    while (good) {
        const ssize_t got = read(fd, block.get(), kBlock);
        if (got < 0 && errno == EINTR) continue;
        // 0 is the end of the file. A negative result is a failure, as with a directory, which
        // opens for reading but cannot be read.
        if (got <= 0) {
            good = got == 0;
            break;
        }
        good = EVP_DigestUpdate(context.get(), block.get(), static_cast<size_t>(got)) == 1;
    }
    close(fd);
    // The digest is finished in a local buffer and copied out last, so a late failure leaves the
    // caller's 32 bytes alone.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    good = good && EVP_DigestFinal_ex(context.get(), digest, &size) == 1 && size == 32;
    ERR_clear_error();
    if (!good) return 0;
    std::memcpy(out32, digest, 32);
    return 1;
}

std::int32_t VerifyEd25519(const std::uint8_t* publicKey32, const void* message,
                           std::int32_t length, const std::uint8_t* signature64) {
    // A null message is accepted at length 0, where it stands for an empty message.
    if (!publicKey32 || !signature64 || length < 0 || (length > 0 && !message)) return 0;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey32, 32), &EVP_PKEY_free);
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes the message itself: no digest is named, and the message goes in whole.
    const bool valid =
        key && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(), signature64, 64,
                         static_cast<const unsigned char*>(length > 0 ? message : ""),
                         static_cast<size_t>(length)) == 1;
    // A refused signature leaves errors in the thread's queue, which the next TLS call on this
    // thread could take for its own.
    ERR_clear_error();
    return valid ? 1 : 0;
}

}  // namespace

extern "C" SEALINK_API std::int32_t CreateSSLInterface(TSSLFunctions* table) {
    if (!table) return 0;
    *table = TSSLFunctions{};
    // The slots are plain pointers into this library, so a filled table is usable only while the
    // library stays loaded.
    table->LibraryStartup = LibraryStartup;
    table->ClientMethod = ClientMethod;
    table->NewContext = NewContext;
    table->FreeContext = FreeContext;
    table->NewSession = NewSession;
    table->FreeSession = FreeSession;
    table->AttachSocket = AttachSocket;
    table->Connect = Connect;
    table->Write = Write;
    table->Read = Read;
    table->Shutdown = Shutdown;
    table->Peek = Peek;
    table->SetHost = SetHost;
    table->Pending = Pending;
    table->LastErrorText = LastErrorText;
    table->Sha256File = Sha256File;
    table->VerifyEd25519 = VerifyEd25519;
    return 1;
}
